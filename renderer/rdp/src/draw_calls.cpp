// Draw-call building: flushing the draw call into the current framebuffer
// pair, copying the changed attributes into the next one, its tiles, and
// the S2D command groups.
#include <algorithm>
#include <climits>

#include "prism/rdp/state.h"

namespace Prism {
namespace {

// The fields of one combiner cycle: colour a, b, c, d and alpha a, b, c, d.
struct CombinerCycle {
    // Both arrays are indexed by input position, so entry 2 is the multiply input c;
    // cycleReadsTexel relies on that order.
    uint32_t color[4];
    uint32_t alpha[4];
};

// Unpacks one cycle from the 64-bit combine value, whose low word is w0 and high word is w1. The
// inputs of the two cycles are interleaved across both words, so neither cycle can be had by one
// shift. Any cycle other than 0 yields the second one.
CombinerCycle combinerCycle(uint64_t combine, uint32_t cycle) {
    const uint32_t w0 = uint32_t(combine), w1 = uint32_t(combine >> 32);
    auto bits = [](uint32_t word, unsigned shift, unsigned width) { return (word >> shift) & ((1u << width) - 1); };
    if (cycle == 0) {
        return {{bits(w0, 20, 4), bits(w1, 28, 4), bits(w0, 15, 5), bits(w1, 15, 3)},
                {bits(w0, 12, 3), bits(w1, 12, 3), bits(w0, 9, 3), bits(w1, 9, 3)}};
    }
    return {{bits(w0, 5, 4), bits(w1, 24, 4), bits(w0, 0, 5), bits(w1, 6, 3)},
            {bits(w1, 21, 3), bits(w1, 3, 3), bits(w1, 18, 3), bits(w1, 0, 3)}};
}

// Inputs 1 and 2 are TEXEL0 and TEXEL1 everywhere; the multiply input has
// their alpha variants at 8 and 9.
bool cycleReadsTexel(const CombinerCycle& c, uint32_t texel) {
    // For texel 1 this looks for the value 2 in all eight inputs and then for 9 in colour c alone;
    // 8 and 9 in another position do not count as texel reads.
    for (uint32_t i = 0; i < 4; i++) {
        if (c.color[i] == 1 + texel || c.alpha[i] == 1 + texel) return true;
    }
    return c.color[2] == 8 + texel;
}

} // namespace

// Answers whether the draw samples the given texel. Cycle type 2 takes texel 0 whatever the
// combiner says, and type 3 takes none. Type 0 runs a single cycle, set up by the second cycle's
// fields. With two cycles the texel names swap in the second one, so texel 0 is also in use when
// cycle 1 names TEXEL1, hence the texel ^ 1.
bool combinerUsesTexel(uint64_t combine, OtherMode otherMode, uint32_t texel, bool distinguishOneCycle) {
    const uint32_t cycleType = otherMode.cycleType();
    if (cycleType == 2) return texel == 0;
    if (cycleType == 3) return false;
    // Without the distinction, a one-cycle draw reports any texel it reads as texel 0 and never
    // reports texel 1. A combiner that names only TEXEL1 therefore still counts as using a single
    // tile in updateDrawCallTiles.
    if (cycleType == 0 && !distinguishOneCycle) {
        if (texel == 1) return false;
        const CombinerCycle c = combinerCycle(combine, 1);
        return cycleReadsTexel(c, 0) || cycleReadsTexel(c, 1);
    }
    if (cycleType == 0) return cycleReadsTexel(combinerCycle(combine, 1), texel);
    return cycleReadsTexel(combinerCycle(combine, 0), texel) || cycleReadsTexel(combinerCycle(combine, 1), texel ^ 1);
}

// Texels have 4096 bytes, or half of that when a palette occupies the upper half or when RGBA32
// splits each texel across both halves.
bool tileExceedsTMEM(const DrawCallTile& t, uint16_t width, uint16_t height, int32_t tlutMode) {
    const uint64_t limit = (t.tile.isRGBA32() || tlutMode != 0) ? 2048 : 4096;
    const uint64_t rows = height > 0 ? height - 1u : 0u;
    const uint64_t bytes = uint64_t(t.tile.line) * 8 * rows + ((uint64_t(width) << std::min<uint32_t>(t.tile.siz, 2)) >> 1);
    return bytes > limit;
}

// Codes 1 to 9 combine three S modes with three T modes, modes 2 and 3 sharing one. S mode 1 with
// T mode 0 gives 6 - 2 = 4. Zero is left to mean that no native sampler matches the tile.
uint32_t nativeSamplerCode(const TileDescriptor& tile) {
    // An axis without a mask has no size to wrap at, so it is treated as clamped.
    const uint32_t modeS = (tile.cms | (tile.masks == 0 ? ClampFlag : 0)) & 3;
    const uint32_t modeT = (tile.cmt | (tile.maskt == 0 ? ClampFlag : 0)) & 3;
    // A clamped, masked axis samples like the native sampler only when its
    // clamp range is exactly the mask size.
    auto clampMatchesMask = [](uint32_t mode, uint8_t mask, uint16_t lo, uint16_t hi) {
        if ((mode & ClampFlag) == 0 || mask == 0) return true;
        // Tile edges carry two fraction bits and the upper edge is inclusive: lo 0 and hi 124 give
        // 31 + 1 - 0 = 32 texels, which matches mask 5.
        return int64_t(hi >> 2) + 1 - int64_t(lo >> 2) == (int64_t(1) << std::min<uint8_t>(mask, 31));
    };
    if (!clampMatchesMask(modeS, tile.masks, tile.uls, tile.lrs) || !clampMatchesMask(modeT, tile.maskt, tile.ult, tile.lrt)) {
        return 0;
    }
    static constexpr int32_t base[4] = {3, 6, 9, 9};
    static constexpr int32_t offset[4] = {-2, -1, 0, 0};
    return uint32_t(base[modeS] + offset[modeT]);
}

float textureShiftScale(uint8_t shift) {
    shift &= 15;
    // Shifts 0 to 10 divide the coordinate and 11 to 15 multiply it: shift 1 gives 0.5, shift 11
    // gives 32 and shift 15 gives 2.
    if (shift <= 10) return 1.0f / float(1u << shift);
    return float(1u << (16 - shift));
}

// A true result means that attributes had changed, not that a call was added, since flushDrawCall
// does nothing without triangles. The change marks stay set for updateDrawCallAttributes to act
// on.
bool State::flushIfChanged() {
    if (!drawStatus.hasChanges()) return false;
    flushDrawCall();
    return true;
}

// Files the pending triangles as one draw call and then resets just the per-call fields. The
// attribute values stay in drawCall, which is what lets updateDrawCallAttributes copy only what
// changed. With no triangles everything stays pending, including the texture loads counted so far.
void State::flushDrawCall() {
    if (drawCall.triangleCount == 0) return;
    Workload& w = workload();
    FramebufferPair& pair = currentPair();
    drawCall.cullBothMask = rsp->cullBothMask;
    drawCall.drawCallConstant = rsp->drawCallConstant;
    drawCall.noNearClipping = rsp->noNearClipping;
    // The marks were last cleared by updateDrawCallAttributes, so they hold what changed after
    // this call's values were copied, not what sets it apart from the call before.
    drawCall.changedAttributes = drawStatus;
    drawCall.workloadIndex = w.drawCallCounter++;
    if (pair.projectionCount > 0) {
        pair.addDrawCall(drawCall);
        Projection& projection = pair.projections[pair.projectionCount - 1];
        if (s2dCommandGroup.key != 0) {
            // The group's first call fixes its starting position; later ones only raise the count.
            // The index is taken after addDrawCall, so it names the call just added.
            if (s2dCommandGroup.drawCallCount == 0) {
                s2dCommandGroup.pairIndex = w.fbPairCount - 1;
                s2dCommandGroup.projectionIndex = pair.projectionCount - 1;
                s2dCommandGroup.drawCallIndex = projection.drawCallCount - 1;
            }
            s2dCommandGroup.drawCallCount++;
        }
        if (lightsActive) {
            const bool skipPointLights = rsp->pointLighting && (rsp->geometryMode() & 0x400000) != 0;
            // The ambient light sits directly after the other lights: with lightCount 2, entries 0
            // and 1 are added and entry 2 is accumulated as ambient. The cap keeps that extra
            // entry below MaxLights.
            const uint32_t count = std::min<uint32_t>(rsp->lightCount, RSP::MaxLights - 1);
            for (uint32_t i = 0; i < count; i++) projection.sceneLights.addLight(rsp->lights[i].data(), skipPointLights);
            projection.sceneLights.accumulateAmbient(rsp->lights[count].data());
        }
    }
    // Mode 1 starts the counting and mode 2 stops it, and the calls carrying those modes are not
    // counted themselves. Each call in between adds three indices per triangle, so 10 triangles
    // add 30.
    if (drawCall.vertexTestMode == 1) vertexTestCounting = true;
    else if (drawCall.vertexTestMode == 2) vertexTestCounting = false;
    else if (vertexTestCounting) w.testZIndexCount += 3 * drawCall.triangleCount;

    // Zeroing triangleCount makes a second flush do nothing, and zeroing loadCount lets
    // updateDrawCallTiles gather the loads of the next call from scratch.
    drawCall.rectDsdx = 0;
    drawCall.rectDtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
    drawCall.index16 = 0xFFFF;
    drawCall.transformIndex = 0;
    drawCall.triangleCount = 0;
}

void State::resetDrawCall() {
    drawCall = DrawCall();
    // The fresh DrawCall holds none of the current state, so its attributes are marked changed for
    // the next update to copy them in again.
    drawStatus = DrawStatus(0x0FFFFFFF);
}

// Run this only after the pending triangles were flushed, or they would be drawn with the new
// values. The texture fields textureLevels, textureTile and textureOn are not copied here, yet the
// tile update reads them from drawCall, so they must be set beforehand.
void State::updateDrawCallAttributes() {
    const DrawStatus changed = drawStatus;
    const RDP& r = *rdp;
    auto xy = [](const float4& v) { return float2{v.x, v.y}; };
    if (changed.isChanged(DrawAttributeCombine)) {
        drawCall.colorCombinerL = uint32_t(r.combineStack.top());
        drawCall.colorCombinerH = uint32_t(r.combineStack.top() >> 32);
    }
    if (changed.isChanged(DrawAttributeOtherMode)) {
        drawCall.otherModeL = r.otherMode.low;
        drawCall.otherModeH = r.otherMode.high;
    }
    if (changed.isChanged(DrawAttributeGeometryMode)) drawCall.geometryMode = rsp->geometryMode();
    if (changed.isChanged(DrawAttributePrimColor)) {
        drawCall.rdpParams.primColor = r.primColorStack.top().color;
        drawCall.rdpParams.primLOD = xy(r.primColorStack.top().lod);
    }
    if (changed.isChanged(DrawAttributePrimDepth)) drawCall.rdpParams.primDepth = xy(r.primDepthStack.top());
    if (changed.isChanged(DrawAttributeEnvColor)) drawCall.rdpParams.envColor = r.envColorStack.top();
    if (changed.isChanged(DrawAttributeFogColor)) drawCall.rdpParams.fogColor = r.fogColorStack.top();
    if (changed.isChanged(DrawAttributeFillColor)) drawCall.fillColor = r.fillColorStack.top();
    if (changed.isChanged(DrawAttributeBlendColor)) drawCall.rdpParams.blendColor = r.blendColorStack.top();
    if (changed.isChanged(DrawAttributeConvert)) std::copy(r.convertK.begin(), r.convertK.end(), drawCall.rdpParams.convertK);
    if (changed.isChanged(DrawAttributeChromaKey)) {
        drawCall.rdpParams.keyCenter = {r.keyCenter.x, r.keyCenter.y, r.keyCenter.z};
        drawCall.rdpParams.keyScale = {r.keyScale.x, r.keyScale.y, r.keyScale.z};
    }
    if (changed.isChanged(DrawAttributeScissor)) {
        const ScissorLevel& level = r.scissorStack.top();
        drawCall.scissor = level.rect;
        drawCall.scissorMode = level.mode;
        drawCall.scissorOrigins[0] = level.ulxOrigin;
        drawCall.scissorOrigins[1] = level.lrxOrigin;
    }
    // The combiner and the other mode decide how many tiles are sampled and how, so a change to
    // either rebuilds the tiles even when the texture state is the same.
    if (changed.isChanged(DrawAttributeTexture) || changed.isChanged(DrawAttributeCombine) ||
        changed.isChanged(DrawAttributeOtherMode)) {
        updateDrawCallTiles();
    }
    if (changed.isChanged(DrawAttributeLights)) lightsActive = rsp->lightCount > 0;
    if (changed.isChanged(DrawAttributeObjRenderMode)) drawCall.objRenderMode = rsp->objRenderMode;
    if (changed.isChanged(DrawAttributeVertexTest)) {
        drawCall.vertexTestMode = rsp->vertexTestMode;
        drawCall.vertexTestIndex = rsp->vertexTestIndex;
    }
    if (changed.isChanged(DrawAttributeExtendedFlags)) drawCall.extendedFlags = r.extendedFlags;
    drawStatus.clearChanges();
}

// Appends a new range to rdpTiles and drawTiles, which must stay the same length because one
// tileIndex addresses both. Ranges of earlier calls are left untouched.
void State::updateDrawCallTiles() {
    Workload& w = workload();
    DrawData& data = w.drawData;
    const OtherMode mode = rdp->otherMode;
    const uint64_t combine = rdp->combineStack.top();
    uint32_t count;
    // With this mode bit set, the call takes one tile per texture level. Otherwise reading texel 1
    // calls for two tiles even if texel 0 goes unread, because texel 1 is found at offset 1 in the
    // range.
    if ((mode.high & 0x10000) != 0) count = drawCall.textureLevels;
    else if (combinerUsesTexel(combine, mode, 1, false)) count = 2;
    else count = combinerUsesTexel(combine, mode, 0, false) ? 1 : 0;
    drawCall.tileCount = count;
    // A call without tiles still names where its (empty) range would start:
    // the texture resolution walks the tiles up to each call's range end,
    // so a range left from an earlier call (of this workload or the last
    // one) would hand later pairs' tiles over before their pair is set up.
    drawCall.tileIndex = uint32_t(data.rdpTiles.size());
    if (count > 0) {
        const uint32_t first = drawCall.tileIndex;
        data.rdpTiles.resize(first + count);
        data.drawTiles.resize(first + count);
        const uint32_t tlutMode = mode.high & 0xC000;
        for (uint32_t i = 0; i < count; i++) {
            // Descriptor numbers wrap at eight: textureTile 6 with three tiles uses 6, 7 and 0.
            const uint32_t descriptorIndex = (drawCall.textureTile + i) & 7;
            const TileDescriptor& d = rdp->tiles[descriptorIndex];
            DrawCallTile& t = data.drawTiles[first + i];
            RDPTile& g = data.rdpTiles[first + i];
            t = DrawCallTile();
            g = RDPTile();
            // A descriptor without a line length keeps its default, invalid entry instead of being
            // dropped, so later tiles keep their offsets.
            if (d.line == 0) continue;
            const bool rgba32 = d.isRGBA32();
            const uint32_t siz = d.siz & 3;
            t.tile = d;
            t.valid = 1;
            t.tlutMode = tlutMode;
            t.tmemStride = uint16_t(uint32_t(d.line) << (4 - siz + (rgba32 ? 1 : 0)));

            // The sampled extent is the smaller of the clamp range and the mask size, with 0xFFFF
            // for a bound that does not apply. A range of 0 to 124 gives 32 texels, and mask 4
            // cuts that to 16. An inverted range yields 1, so the height - 1 further down cannot
            // wrap around.
            auto sampleSize = [](uint8_t cm, uint8_t mask, uint16_t lo, uint16_t hi) {
                const bool clamps = (cm & ClampFlag) != 0 || mask == 0;
                const int32_t clampSize = clamps ? std::max(1, (int32_t(hi) - int32_t(lo) + 4) / 4) : 0xFFFF;
                const int32_t maskSize = mask != 0 ? int32_t(1) << std::min<uint8_t>(mask, 15) : 0xFFFF;
                return uint16_t(std::min({clampSize, maskSize, 0xFFFF}));
            };
            t.sampleWidth = sampleSize(d.cms, d.masks, d.uls, d.lrs);
            t.sampleHeight = sampleSize(d.cmt, d.maskt, d.ult, d.lrt);
            t.exceedsTMEM = tileExceedsTMEM(t, t.sampleWidth, t.sampleHeight, int32_t(tlutMode)) ? 1 : 0;

            g.fmt = d.fmt;
            g.siz = d.siz;
            g.stride = int32_t(d.line) * 8;
            g.address = int32_t(d.tmem) * 8;
            g.palette = d.palette;
            g.masks = d.masks != 0 ? int32_t(1) << std::min<uint8_t>(d.masks, 15) : 0;
            g.maskt = d.maskt != 0 ? int32_t(1) << std::min<uint8_t>(d.maskt, 15) : 0;
            g.shifts = textureShiftScale(d.shifts);
            g.shiftt = textureShiftScale(d.shiftt);
            g.uls = d.uls, g.ult = d.ult, g.lrs = d.lrs, g.lrt = d.lrt;
            g.cms = (d.cms & 3) | (d.masks == 0 ? ClampFlag : 0);
            g.cmt = (d.cmt & 3) | (d.maskt == 0 ? ClampFlag : 0);
            // With texturing off, the range shrinks to its upper-left corner and both axes clamp,
            // so all coordinates land on the same texel.
            if (drawCall.textureOn == 0) {
                g.lrs = g.uls;
                g.lrt = g.ult;
                g.cms |= ClampFlag;
                g.cmt |= ClampFlag;
            }

            // The texture-memory words the tile can sample.
            const uint32_t limit = rgba32 ? 256 : 512;
            // Palettes and RGBA32 leave 256 words for addressing texels, so the start is folded
            // into the lower half.
            uint32_t start = (rgba32 || tlutMode != 0) ? (d.tmem & 0xFF) : d.tmem;
            uint32_t end = start + (((uint32_t(t.sampleHeight) - 1) * d.line +
                                     ((uint32_t(t.sampleWidth) << std::min<uint32_t>(siz, 2)) >> 4)) & 0x1FFFFFFF);
            // A range running past the limit is widened to the whole usable memory: start 300 plus
            // 256 words would end at 556, so 0 to 512 is checked instead.
            if (end > limit) {
                start = 0;
                end = limit;
            }
            const TextureSource source =
                framebufferManager.checkTextureSource(start, end, t.tmemStride, d.siz, d.fmt, tlutMode != 0, d.palette);
            t.readsGPUFramebuffer = source.readsWorkloadFramebuffer ? 1 : 0;
            // A tile copy takes the place of the decoded texture: its id goes where the hash
            // would, and the native sampler is turned off. A palette forces reinterpretation even
            // when the source itself does not ask for it.
            if (copyWithGPU() && source.tileCopyId != 0 && source.width > 0) {
                t.textureHash = source.tileCopyId;
                t.servedByTileCopy = 1;
                t.tileCopyWidth = uint16_t(source.width);
                t.tileCopyHeight = uint16_t(source.height);
                t.reinterpret = (source.reinterpret || tlutMode != 0) ? 1 : 0;
                t.reinterpretSiz = source.siz;
                t.reinterpretFmt = source.fmt;
                g.nativeSampler = 0;
            } else {
                t.textureHash = rdp->tileTextureHashes[descriptorIndex];
                if (t.readsGPUFramebuffer) currentPair().syncRequired = true;
                g.nativeSampler = nativeSamplerCode(d);
            }
        }
    }
    // Adds the loads recorded since the last update, then counts back from the end to find the
    // first. With 7 loads, 4 of them seen before, the call gets count 3 and index 4; if two more
    // arrive before the flush, the count becomes 5 and the index stays 4.
    const uint32_t loads = uint32_t(data.loadOperations.size());
    drawCall.loadCount += loads - w.loadOperationCount;
    drawCall.loadIndex = loads - drawCall.loadCount;
    w.loadOperationCount = loads;
}

void State::beginS2DCommandGroup(uint64_t key) {
    if (key == s2dCommandGroup.key) return;
    // The pending triangles were gathered under the previous key, so they have to be flushed
    // before the count and key change.
    flushDrawCall();
    s2dCommandGroup.drawCallCount = 0;
    s2dCommandGroup.key = key;
}

void State::flushS2DCommandGroup() {
    if (s2dCommandGroup.key == 0) return;
    // This flush may add the group's last or only call, so it must precede the count check and run
    // while the key is still set. A group that drew nothing is not recorded.
    flushDrawCall();
    if (s2dCommandGroup.drawCallCount > 0) {
        const S2DCommandGroup& g = s2dCommandGroup;
        workload().s2dGroups.push_back({g.pairIndex, g.projectionIndex, g.drawCallIndex, g.drawCallCount, g.key});
    }
    s2dCommandGroup.key = 0;
}

} // namespace Prism
