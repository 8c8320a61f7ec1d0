// The full sync: the workload of one frame is completed (tiles validated,
// draw calls given their shader description, flags, parameters and
// materials, textures resolved, draw data uploaded) and handed to the
// workload thread; the next workload begins and the frame's extended state
// ends.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "prism/dl/display_list_interpreter.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "prism/format_string.h"
#include "prism/framebuffers/rsp_processors.h"
#include "prism/host_values.h"
#include "prism/rdp/render_to_ram.h"
#include "prism/rdp/state.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/raster_shader_uber.h"

namespace Prism {
namespace {

// A mask of 0 gives no power-of-two size to wrap at, so such an axis counts as clamped even when
// the clamp flag is off.
bool clamps(uint8_t mode, uint8_t mask) { return (mode & ClampFlag) != 0 || mask == 0; }

// How many texels along one axis a tile can sample: the recorded sample
// bounds (the whole range when nothing was recorded) relative to the tile's
// origin, cut by its clamp and mask.
int64_t sampledExtent(int32_t minCoord, int32_t maxCoord, uint8_t shift, uint16_t lo, uint16_t hi, bool clamped,
                      uint8_t mask) {
    // With nothing recorded (min above max) these limits stay in place, and only the clamp and the
    // mask below cut them. The 64-bit type leaves room for the subtraction of the origin.
    int64_t low = INT_MIN, high = INT_MAX;
    if (minCoord <= maxCoord) {
        const float scale = textureShiftScale(shift);
        // The tile origin is in quarter texels, hence the shift by 2. With a scale of 1, lo = 8
        // and recorded bounds 2 to 20, low becomes 0 and high becomes 18.
        low = int64_t(std::trunc(float(minCoord) * scale)) - (lo >> 2);
        high = int64_t(std::trunc(std::ceil(float(maxCoord) * scale))) - (lo >> 2);
    }
    if (clamped) {
        low = std::max<int64_t>(low, 0);
        // The tile span is in quarter texels and rounds up: lo 0 with hi 124 gives 31, hi 125
        // gives 32. If hi lies below lo the result goes negative, which toSampleSize() later turns
        // into 0.
        high = std::min<int64_t>(high, (int64_t(hi) - lo + 3) >> 2);
    }
    // The caller passes clamped as true whenever the mask is 0, so high has already been cut by
    // the tile's own bounds here.
    if (mask == 0) return high;
    const int64_t maskSize = int64_t(1) << std::min<uint8_t>(mask, 15);
    // A negative low, possible only without clamp, wraps round to the far end of the mask, so the
    // whole mask size counts as sampled. With mask 5 that is 32 texels, however small high is.
    return low < 0 ? maskSize : std::min(high, maskSize);
}

// Clamping before the cast keeps a negative extent at 0 and a huge one at 65535; a bare cast would
// wrap both into unrelated sizes.
uint16_t toSampleSize(int64_t extent) { return uint16_t(std::clamp<int64_t>(extent, 0, 0xFFFF)); }

// Builds the material a draw call has before any preset touches it. applyMaterials() writes the
// result over call.material, so whatever has to survive from the old material, here
// enabledAttributes, must be copied across.
MaterialDescription defaultMaterial(const State& state, const DrawCall& call) {
    MaterialDescription m;
    m.rspLightDiffuseMix = state.lightDiffuseMixOverride ? state.lightDiffuseMix : 0.0f;
    m.uvDetailScale = 1.0f;
    m.reflectionFresnelFactor = 1.0f;
    m.specularColor = {0.5f, 0.5f, 0.5f};
    m.specularExponent = 5.0f;
    m.solidAlphaMultiplier = 1.0f;
    m.shadowAlphaMultiplier = 1.0f;
    m.shadowRayBias = 1.0f;
    m.lightGroupMaskBits = 0xFFFFFFFFu;
    m.enabledAttributes = call.material.enabledAttributes;
    // Bits 10 and 11 of the low mode word are the depth mode, 3 meaning decal. The decal test
    // comes first, so a decal with neither depth compare nor depth update still keeps its light
    // groups.
    if (((call.otherModeL >> 10) & 3) == 3) {
        // Decals sit on what they decorate.
        m.depthOrderBias = 0.02f;
        m.depthDecalBias = 0.02f;
    } else if ((call.otherModeL & 0x30) == 0) {
        // Without depth the call is an overlay: lit by itself, by no group.
        m.selfLight = {1.0f, 1.0f, 1.0f};
        m.lightGroupMaskBits = 0;
    }
    return m;
}

} // namespace

// Squeezes full-width perspective views horizontally by dividing part of their view-projection
// matrices by factor, which must not be 0. The matrices are changed in place and the originals go
// to saved with their index; the caller has to write them back once the frame is drawn.
void narrowWidePauseProjections(Workload& w, float factor, std::vector<SavedMatrix>& saved) {
    saved.clear();
    DrawData& d = w.drawData;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        const FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            const Projection& projection = pair.projections[j];
            const uint32_t t = projection.transformGroupIndex;
            if (projection.type != ProjectionType::Perspective || projection.scissorRect.isNull()) continue;
            // The one group index is checked against all four arrays before any is read, since
            // nothing here guarantees that they have equal length. The origin test comes last
            // because it already reads an element.
            if (t >= d.rspViewports.size() || t >= d.clipRatios.size() || t >= d.viewportOrigins.size() ||
                t >= d.viewProjTransforms.size() || d.viewportOrigins[t] != 2048) {
                continue;
            }
            const RSPViewport& v = d.rspViewports[t];
            const ClipRatios& c = d.clipRatios[t];
            // Scissor rectangles are in quarter pixels, so the viewport edges are converted to the
            // same unit: 160.25 pixels become 641.
            auto quarters = [](float value) { return int32_t(std::lround(value * 4.0f)); };
            const int32_t x0 = quarters(v.translate.x - c[0] * v.scale.x), y0 = quarters(v.translate.y - c[1] * v.scale.y);
            const int32_t x1 = quarters(v.translate.x - c[2] * v.scale.x), y1 = quarters(v.translate.y - c[3] * v.scale.y);
            const FixedRect reference = projection.scissorRect;
            // The clip ratios and the viewport scale can put either edge first, so min and max
            // order the corners before the intersection.
            const FixedRect area =
                FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)).intersection(reference);
            // A 3D view spanning the picture's width (within 40 pixels each side).
            const bool spans = !area.isEmpty() && area.ulx <= reference.ulx + 160 && area.lrx >= reference.lrx - 160;
            if (!spans || area.width(true, true) <= area.height(true, true)) continue;
            // Several projections may share one transform group. Narrowing it again would divide
            // by the factor twice (1.5 would act as 2.25) and would save an already narrowed
            // matrix as the original.
            if (std::any_of(saved.begin(), saved.end(), [t](const SavedMatrix& m) { return m.first == t; })) continue;
            float4x4& m = d.viewProjTransforms[t];
            saved.emplace_back(t, m);
            // Translation sits in row 3, so column 0 of the rows produces the clip-space x.
            // Dividing it alone leaves y, depth and w as they were: with factor 1.5, an x of 0.9
            // becomes 0.6.
            for (uint32_t row = 0; row < 4; row++) m[row][0] /= factor;
        }
    }
}

// Packs into one word all that selects the shader variant of a call. completeDrawCalls() passes it
// through shaderParamsOf() into both the description queued for the shader cache and the render
// parameters, so a changed bit position affects both. It reads exceedsTMEM from the draw tiles, so
// validateTiles() must have run first.
uint32_t composeShaderFlags(const DrawCall& call, uint32_t projectionType, const DrawData& data,
                            const BlenderAnalysis& blender, const ShaderFlagInputs& in) {
    const bool is3D = projectionType == ProjectionType::Perspective || projectionType == ProjectionType::Orthographic;
    const bool rectangle = projectionType == ProjectionType::Rectangle;
    const bool lod = (call.otherModeH & 0x10000) != 0;
    const OtherMode mode{call.otherModeL, call.otherModeH};
    const uint64_t combine = (uint64_t(call.colorCombinerH) << 32) | call.colorCombinerL;
    const uint32_t filterOverride = (call.extendedFlags >> 1) & 3;
    uint32_t flags = 0;
    if (rectangle) flags |= 1u << 0;
    // Calls that are not 3D get bits 1 and 3 whatever their clipping and geometry modes say,
    // because those modes are only consulted for 3D projections.
    if (!is3D || (call.noNearClipping & 1) != 0) flags |= 1u << 1;
    if (is3D && (call.geometryMode & call.cullBothMask) != 0) flags |= 1u << 2;
    if (!is3D || (call.geometryMode & call.drawCallConstant) != 0) flags |= 1u << 3;
    // Native filtering is used when three-point filtering is off in the configuration, when the
    // call's override is 2, or when the override is 1 and the call's texture filter is bilinear
    // (value 2 in bits 12 and 13).
    if (!in.threePointFiltering || filterOverride == 2 || (filterOverride == 1 && ((call.otherModeH >> 12) & 3) == 2)) {
        flags |= ShaderDescription::FlagNativeFiltering;
    }
    flags |= (uint32_t(blender.fastPathKind) & 3) << 5;

    // The sum is done in size_t so it cannot wrap at 32 bits, then cut to the array. With 10
    // tiles, tileIndex 12 and tileCount 2, end and first both become 10 and the tile section is
    // skipped.
    const size_t end = std::min<size_t>(size_t(call.tileIndex) + call.tileCount, data.rdpTiles.size());
    const size_t first = std::min<size_t>(call.tileIndex, end);
    if (first < end) {
        const RDPTile& a = data.rdpTiles[first];
        bool differ = false;
        // Tiles are compared only with LOD on, when one call may sample any of them. If they
        // disagree in wrap mode or format, bit 7 is set and the per-tile bits 9 to 16 and 19 to 26
        // stay 0.
        for (size_t i = first + 1; i < end && lod; i++) {
            const RDPTile& t = data.rdpTiles[i];
            differ = differ || t.cms != a.cms || t.cmt != a.cmt || t.fmt != a.fmt || t.siz != a.siz;
        }
        if (differ) {
            flags |= 1u << 7;
        } else {
            // Without LOD the second texture has a tile of its own, if the call has one. With LOD
            // the tiles agree at this point, so the first stands for both. A cms of 2 in the first
            // tile sets 2 << 9, which is 1024.
            const RDPTile& b = (end - first > 1 && !lod) ? data.rdpTiles[first + 1] : a;
            flags |= (uint32_t(a.cms) & 3) << 9 | (uint32_t(a.cmt) & 3) << 11;
            flags |= (uint32_t(b.cms) & 3) << 13 | (uint32_t(b.cmt) & 3) << 15;
            flags |= (uint32_t(a.nativeSampler) & 15) << 19 | (uint32_t(b.nativeSampler) & 15) << 23;
        }
        for (size_t i = first; i < end && i < data.drawTiles.size(); i++) {
            if (data.drawTiles[i].exceedsTMEM != 0) flags |= 1u << 8;
        }
    }
    const bool oneCycle = call.cycleType() == 0;
    if (combinerUsesTexel(combine, mode, 0, oneCycle)) flags |= 1u << 17;
    if (combinerUsesTexel(combine, mode, 1, oneCycle)) flags |= 1u << 18;
    // Everything but rectangles is upscaled. A rectangle needs the setting All, or ScaledOnly
    // together with a texel step other than one, or bit 0 of its extended flags.
    const bool upscale = !rectangle || in.upscale2D == UserConfiguration::Upscale2D::All ||
                         (in.upscale2D == UserConfiguration::Upscale2D::ScaledOnly && !call.rectHasUnitTexelStep()) ||
                         (call.extendedFlags & 1) != 0;
    if (upscale) flags |= 1u << 27;
    if (lod && (in.scaleLOD || (call.extendedFlags & 8) != 0)) flags |= 1u << 28;
    if (in.highPrecisionColor) flags |= 1u << 29;
    flags |= (uint32_t(in.sampleCountShift) & 3) << 30;
    return flags;
}

// Settles for each valid tile whether a tile copy, texture memory or the slow path serves it.
// completeDrawCalls() relies on servedByTileCopy and exceedsTMEM as left here, so this has to come
// first. Developer mode only adds warnings and does not change the outcome.
void State::validateTiles(Workload& w) {
    const bool developer = developerMode();
    auto tileWarning = [&](uint32_t index, const char* text) {
        w.debuggerWarnings.push_back({1, formatString("Texture tile #%u: %s", index, text), index});
    };
    std::vector<DrawCallTile>& tiles = w.drawData.drawTiles;
    for (uint32_t i = 0; i < tiles.size(); i++) {
        DrawCallTile& t = tiles[i];
        if (t.valid == 0) continue;
        const TileDescriptor& d = t.tile;
        const bool clampS = clamps(d.cms, d.masks), clampT = clamps(d.cmt, d.maskt);
        if (developer && clampS && d.uls > d.lrs) {
            tileWarning(i, "The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
                           "coordinate. Only one column of pixels can be used.");
        }
        if (developer && clampT && d.ult > d.lrt) {
            tileWarning(i, "The tile uses vertical clamp, but the top coordinate is a higher value than the bottom "
                           "coordinate. Only one row of pixels can be used.");
        }
        if (t.servedByTileCopy == 0 && t.exceedsTMEM == 0) continue;
        const int64_t extentS = sampledExtent(t.minS, t.maxS, d.shifts, d.uls, d.lrs, clampS, d.masks);
        const int64_t extentT = sampledExtent(t.minT, t.maxT, d.shiftt, d.ult, d.lrt, clampT, d.maskt);
        if (t.servedByTileCopy != 0) {
            // The copy must cover the sampled extent on both axes. If it does, the TMEM limit no
            // longer matters, since the texels come from the copy.
            if (extentS <= t.tileCopyWidth && extentT <= t.tileCopyHeight) {
                t.exceedsTMEM = 0;
            } else {
                // The copy is smaller than what the tile samples: texture
                // memory serves it, so the copy's id is no texture hash.
                t.servedByTileCopy = 0;
                t.textureHash = 0;
            }
        }
        // A tile recorded as larger than 4096 on an axis is measured again by what it can really
        // sample. If the new size fits TMEM the flag is dropped, and the call can take the fast
        // path after all.
        if (t.exceedsTMEM != 0 && (t.sampleWidth > 4096 || t.sampleHeight > 4096)) {
            t.sampleWidth = toSampleSize(extentS);
            t.sampleHeight = toSampleSize(extentT);
            t.exceedsTMEM = tileExceedsTMEM(t, t.sampleWidth, t.sampleHeight, int32_t(t.tlutMode)) ? 1 : 0;
        }
        if (developer && t.exceedsTMEM != 0) {
            tileWarning(i, "The tile can sample more bytes than what TMEM can hold due to using a big mask or big clamp "
                           "coordinates. Unable to provide a fast path for texture sampling.");
        }
    }
}

// Walks pairs, projections and calls in drawing order and appends exactly one entry per call to
// rdpParams and renderParams. applyMaterials() walks the same way for drawExtraParams, so one call
// index fits all three arrays; skipping an entry for some call would shift all later ones.
void State::completeDrawCalls(Workload& w) {
    DrawData& data = w.drawData;
    uint64_t faceCounter = w.drawRanges[DrawRangeIndex::FaceIndices].start;
    // The range counts floats while the counter counts vertices of four floats each: a start of 48
    // floats is vertex 12.
    uint64_t rawCounter = w.drawRanges[DrawRangeIndex::TriPositionFloats].start / 4;
    ShaderFlagInputs inputs;
    if (ext.userConfig != nullptr) {
        inputs.threePointFiltering = ext.userConfig->threePointFiltering;
        inputs.upscale2D = ext.userConfig->upscale2D;
    }
    inputs.scaleLOD = ext.enhancementConfig != nullptr && ext.enhancementConfig->textureScaleLOD;
    inputs.highPrecisionColor = ext.highPrecisionColor;
    inputs.sampleCountShift = sampleCountShift;
    const bool developer = developerMode();
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection& projection = pair.projections[j];
            for (uint32_t c = 0; c < projection.drawCallCount; c++) {
                DrawCall& call = projection.drawCalls[c];
                // 3D calls draw through face indices and the rest from raw positions, so each kind
                // advances its own counter. A call of two triangles moves its counter by 6 and
                // leaves the other alone.
                if (projection.is3D()) {
                    call.faceIndicesStart = uint32_t(faceCounter);
                    faceCounter += 3 * uint64_t(call.triangleCount);
                } else {
                    call.triPositionStart = uint32_t(rawCounter);
                    rawCounter += 3 * uint64_t(call.triangleCount);
                }
                const uint64_t otherMode = (uint64_t(call.otherModeH) << 32) | call.otherModeL;
                const BlenderAnalysis blender = analyzeBlender(otherMode);
                if (developer && !blender.fastPathPossible && blender.fastPathKind == 0) {
                    w.debuggerWarnings.push_back(
                        {2, "Unable to provide a fast rendering path for blender with non-standard behavior. The render "
                            "mode might not be intentional.", p, j, c});
                }
                const RenderParams params =
                    shaderParamsOf(call, composeShaderFlags(call, projection.type, data, blender, inputs));
                for (uint32_t i = call.tileIndex; i < call.tileIndex + call.tileCount && i < data.drawTiles.size(); i++) {
                    const DrawCallTile& t = data.drawTiles[i];
                    // Texels taken straight from a framebuffer on the GPU need the earlier pairs
                    // finished first. A tile copy avoids that, but validateTiles() may have just
                    // rejected the copy, in which case the sync is needed again.
                    if (t.readsGPUFramebuffer != 0 && t.servedByTileCopy == 0) pair.syncRequired = true;
                }
                // Fill rectangles are clears. A fill-mode triangle draws with
                // its fill colour in the primitive colour's place (the
                // combiner is off in fill mode).
                const bool fillRectangle = call.cycleType() == 3 && projection.type == ProjectionType::Rectangle;
                if (!fillRectangle && ext.rasterShaderCache != nullptr) {
                    ext.rasterShaderCache->submit({params.ccL, params.ccH, params.omL, params.omH, params.flags});
                }
                RDPParams& rdpParams = data.rdpParams.emplace_back(call.rdpParams);
                // The replacement goes into the copy just appended, not into the call, so
                // applyMaterials() still places lights with the call's own primitive colour.
                if (call.cycleType() == 3) rdpParams.primColor = fillColorValue(call.fillColor, pair.colorSiz);
                data.renderParams.push_back(params);
            }
        }
    }
}

// Collects the enabled preset lights once per workload, then gives each call its default material
// and lays the matching presets over it.
void State::applyMaterials(Workload& w) {
    for (const auto& [name, preset] : lightPresets) {
        if (!preset.enabled) continue;
        for (const LightPresetLight& light : preset.lights) {
            if (light.enabled) w.lightRecords.push_back(light.record);
        }
    }
    DrawData& data = w.drawData;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection& projection = pair.projections[j];
            for (uint32_t c = 0; c < projection.drawCallCount; c++) {
                DrawCall& call = projection.drawCalls[c];
                call.material = defaultMaterial(*this, call);
                const std::span<const uint32_t> matches =
                    drawCallPresets.matchDrawCall(PresetDrawCallQuery(call, data), materialPresets.presetMap);
                if (!matches.empty()) {
                    MaterialLightPlacement placement{{}, call.rdpParams.primColor, call.rdpParams.envColor};
                    if (call.minWorldMatrix < data.worldTransforms.size()) {
                        const float4x4& m = data.worldTransforms[call.minWorldMatrix];
                        placement.translation = {m[3][0], m[3][1], m[3][2]};
                    }
                    bool interpolationEnabled = true;
                    // All matches work on the same material and share interpolationEnabled, so the
                    // order of the match list matters.
                    for (uint32_t index : matches) {
                        applyMaterialPreset(drawCallPresets.materialList[index], lightPresets, placement, call.material,
                                            interpolationEnabled, w.lightRecords);
                    }
                }
                // Pushed for calls without a match too, which keeps the array in step with the
                // call index.
                data.drawExtraParams.push_back(call.material);
            }
            if (projection.type == ProjectionType::Perspective && estimateMainLight) {
                projection.lights.push_back(projection.sceneLights.estimateMainLight(mainLightIntensity, mainLightDistance));
            }
        }
    }
}

// Shows a finished framebuffer without waiting for the game's own screen update, if its address,
// width and pixel size match a video mode seen before. Pairs are walked from last to first, and at
// most one screen update is made.
void State::presentEarly(const Workload& w) {
    thread_local std::vector<uint32_t> seen;
    seen.clear();
    for (uint32_t p = w.fbPairCount; p-- > 0;) {
        const FramebufferPair& pair = w.fbPairs[p];
        if (std::find(seen.begin(), seen.end(), pair.colorAddress) != seen.end()) continue;
        // Recorded before the presentable test on purpose: the last pair at an address speaks for
        // it, so an earlier pair there is not shown even when the last one cannot be.
        seen.push_back(pair.colorAddress);
        if (!pair.isPresentable()) continue;
        for (const VIHistory::Entry& entry : viHistory.entries) {
            if (entry.vi.framebufferAddress() == pair.colorAddress && entry.vi.viewRect()[0] == pair.colorWidth &&
                entry.vi.pixelSizeCode() == pair.colorSiz) {
                updateScreen(entry.vi, true);
                return;
            }
        }
    }
}

// Decides whether submitWorkload() draws the frame itself. The four objects it needs come first,
// so even a game's override cannot turn it on without them. An override of 0xFF means none was
// given; then the configuration decides, and a missing configuration counts as yes.
bool State::renderToRam() const {
    if (ext.framebufferGraphicsWorker == nullptr || !framebufferRenderer || !rspProcessor ||
        ext.renderTextureCache == nullptr) {
        return false;
    }
    if (extendedRenderToRamOverride != 0xFF) return extendedRenderToRamOverride != 0;
    return ext.emulatorConfig == nullptr || ext.emulatorConfig->framebufferRenderToRAM;
}

void State::stampWorkload(Workload& w, bool repeat) {
    w.submissionIndex = ++workloadStampCounter;
    w.presentId = presentStampCounter;
    w.paused = repeat;
    const DebuggerInspector& d = debuggerInspector;
    w.debugLimits = {d.viewDepthBuffer ? 1 : 0, d.viewFramebufferIndex, d.viewFramebufferAddress, d.viewDrawCallIndex,
                     d.interpolationWeight};
    w.cameraOverride = d.freeCamera;
}

// Returns the per-frame extended values to their defaults; 0xFFFF and 0xFF stand for "not set".
// submitWorkload() reads several of them for the frame being completed, so this must stay at its
// end.
void State::resetExtendedFrameValues() {
    extendedRefreshRate = 0xFFFF;
    extendedRenderToRamOverride = 0xFF;
    extendedTextureScale = 1.0f;
    extendedOrigin = {8092.0f, 8092.0f, 0.0f, 0.0f};
    extendedRdramAddressing = false;
    vertexTestCounting = false;
    rsp->resetExtended();
    rdp->resetExtended();
}

// Completes the current workload in a fixed order: flush what is pending, validate tiles, describe
// calls, upload, resolve textures, draw here or leave that to the workload thread, then stamp and
// advance the queue. Everything written to w has to happen before the write cursor advances, as
// the other thread may take the workload from then on.
void State::submitWorkload() {
    flushDrawCall();
    submitFramebufferPair(5);
    Workload& w = workload();
    if (hasPendingFramebufferOperations()) {
        // Framebuffer operations travel with a pair. A frame that drew nothing has none, so an
        // empty one is made from the current colour and depth images to carry them.
        if (w.fbPairCount == 0) {
            w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz,
                                 rdp->colorImage.width, rdp->depthAddress);
        }
        movePendingFramebufferOperations(w.fbPairs[w.fbPairCount - 1]);
    }
    w.ditherNoiseStrength = extendedTextureScale;

    validateTiles(w);
    completeDrawCalls(w);

    QueueWorker* worker = ext.framebufferGraphicsWorker;
    DrawData& data = w.drawData;
    const bool toRam = renderToRam();
    const float widePause = host_values::wide_pause_factor.load(std::memory_order_relaxed);
    thread_local std::vector<SavedMatrix> savedMatrices;
    // The vector outlives the call, and the narrowing below is conditional. Without this clear,
    // matrices saved in an earlier frame would be written into this one.
    savedMatrices.clear();
    // Has to precede the upload, which would otherwise carry the full-width matrices. When the
    // workload thread draws the frame, the matrices stay untouched.
    if (toRam && widePause > 1.0f) narrowWidePauseProjections(w, widePause, savedMatrices);

    data.gpuTiles.resize(data.drawTiles.size());
    // Both starts are read before resetDrawDataRanges() below; they are where texture resolving
    // begins for this workload.
    const uint32_t loadStart = uint32_t(w.drawRanges[DrawRangeIndex::LoadOperations].start);
    const uint32_t tileStart = uint32_t(w.drawRanges[DrawRangeIndex::RDPTiles].start);
    w.updateDrawDataCounts();
    if (worker != nullptr && ext.bufferUploaders[0] != nullptr) {
        w.uploadDrawData(worker, ext.bufferUploaders[0]);
        w.createDrawBuffers(worker);
        if (ext.bufferUploaders[1] != nullptr) uploadWorkloadTransforms(w, worker, ext.bufferUploaders[1]);
    }
    if (toRam) {
        w.resetVertexOutputs();
        rspProcessor->bindDrawBuffers({&data, &w.drawBuffers, &w.outputBuffers, 0.0f, 1.0f});
    }
    w.resetDrawDataRanges();

    uint32_t loadCursor = loadStart, tileCursor = tileStart;
    if (toRam) {
        // The frame is drawn now: the ubershaders must be ready. The compile
        // threads of the specialised shaders keep running.
        if (ext.rasterShaderCache != nullptr && ext.rasterShaderCache->getUbershader() != nullptr) {
            ext.rasterShaderCache->getUbershader()->waitForPipelineCreation();
            // A run that must repeat never draws a description before its
            // own program exists.
            if (host_values::compile_shaders_before_ram_frames.load(std::memory_order_relaxed) != 0) {
                ext.rasterShaderCache->compileQueued();
            }
        }
        RenderToRamPass pass(*this, w, tileStart, widePause);
        pass.prepareTargets();
        // Matched by the decrement further down. Both depend on toRam, which is fixed for the
        // whole call, so the counter stays balanced.
        ext.renderTextureCache->incrementLockCounter();
        pass.beginBatch();
        for (uint32_t p = 0; p < w.fbPairCount; p++) {
            FramebufferPair& pair = w.fbPairs[p];
            // Without GPU copies this replaces what completeDrawCalls() found: every pair but the
            // first waits for the ones before it.
            if (!copyWithGPU()) pair.syncRequired = p != 0;
            if (pair.syncRequired) {
                // The argument is an exclusive end, so the pairs before p are drawn here. Only
                // then are the textures of pair p resolved, which may depend on what those pairs
                // drew.
                pass.renderPairs(p);
                pass.beginBatch();
            }
            resolvePairTextures(w, pair, loadCursor, tileCursor);
            pass.endPendingTile = tileCursor;
        }
        pass.renderPairs(w.fbPairCount);
        // Puts the full-width matrices back before the workload is handed on, so later readers do
        // not see the narrowed ones.
        for (const SavedMatrix& saved : savedMatrices) data.viewProjTransforms[saved.first] = saved.second;
    } else {
        // The workload thread draws the frame once the uploads are done.
        for (uint32_t p = 0; p < w.fbPairCount; p++) resolvePairTextures(w, w.fbPairs[p], loadCursor, tileCursor);
        if (worker != nullptr) {
            std::array<BufferUploader*, 2> uploaders{ext.bufferUploaders[0], ext.bufferUploaders[1]};
            QueueWorkerExecution recording(worker);
            // One loop per phase, so the barriers of both uploaders are recorded before any copy,
            // and all copies before the closing barriers.
            for (BufferUploader* u : uploaders) {
                if (u != nullptr) u->recordPreCopyBarriers(worker);
            }
            for (BufferUploader* u : uploaders) {
                if (u != nullptr) u->recordCopies(worker);
            }
            for (BufferUploader* u : uploaders) {
                if (u != nullptr) u->recordPostCopyBarriers(worker);
            }
            for (BufferUploader* u : uploaders) {
                if (u != nullptr) u->waitForIdle();
            }
        }
        // The cache shows a texture only once it is uploaded, and the
        // workload thread takes the cache as it finds it: the textures this
        // frame queued must be there before the frame is handed on.
        if (ext.renderTextureCache != nullptr) ext.renderTextureCache->waitForUploads();
    }

    if (ext.textureCache != nullptr && ext.textureCache->evict(workloadCounter, releasedTextureHashes)) {
        textureDump.forgetHashes(releasedTextureHashes);
        releasedTextureHashes.clear();
    }
    if (toRam) {
        ext.renderTextureCache->decrementLockCounter();
        framebufferManager.resetTracking({rdram, rdramSize});
        framebufferRenderer->nextPass();
        rdramCheckPending = true;
    }

    const uint32_t hint = getGameFrameHint();
    // A hint of 0 means the game gave none, and it stays 0 instead of being translated into an
    // address.
    w.gameFrameHint = hint != 0 ? rdp->physicalAddress(hint) : 0;
    w.refreshRate = extendedRefreshRate != 0xFFFF ? extendedRefreshRate : viHistory.gameRefreshRate();
    if (lastScreenUpdate.visible()) {
        const std::array<uint32_t, 2> view = lastScreenUpdate.viewRect();
        w.viSize.width = view[0];
        w.viSize.height = view[1];
    }
    displayListTimer.end();
    displayListTimer.addToHistory();
    updateScreenTimer.addToHistory();
    updateScreenTimer.reset();
    // Taken before the cursor advances, so it names the slot of the workload being completed.
    lastWorkloadCursor = ext.workloadQueue->writeCursor();
    inspectorPanel();

    applyMaterials(w);

    stampWorkload(w, false);
    ext.workloadQueue->advanceWriteCursor();
    displayListTimer.reset();
    displayListTimer.start();

    if (presentEarlyMode() && w.fbPairCount > 0) presentEarly(w);

    // workload() is called afresh because w still refers to the workload just handed on.
    workload().begin(workloadCounter++);
    // The draw call outlives its workload, but its tile range indexes the
    // one just handed on: the next call finds its tiles in the new one even
    // when no texture, combiner or mode command comes before it.
    drawStatus.setChanged(DrawAttributeTexture);
    framebufferManager.nextFrame();
    // Heights and dither counts describe one workload: the next one's
    // synchronisation and dither choice start from nothing.
    framebufferManager.resetFramebufferUsage();
    clearExtendedGBIMode();
    resetExtendedFrameValues();
}

} // namespace Prism
