/*
 * Records a workload as nested lists: framebuffer pairs hold projections, and projections hold
 * draw calls. A new draw goes to the pair's last projection, updating flags and scissor unions on
 * the way, and later queries read these to decide whether a pair can be shown, which area it drew
 * and whether a projection spans the picture. Entries are reused after a reset, so the counts, not
 * the list sizes, tell which are valid. Vertex, matrix and tile data sit apart in flat lists, with
 * ranges marking what was added since the last mark. Rectangles are in quarter pixels.
 */
#include "prism/frame/workload.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "prism/frame/reusable_list.h"

namespace Prism {
namespace {

// Blender selectors of one cycle in the other-mode low word (bits 16-31):
// `1a` is the first alpha factor (3: zero), `2a` the second colour (2: blend
// colour) and `2b` the second alpha factor (1: memory alpha). The first
// colour's selector (bits 30-31, 28-29) does not matter once its factor is
// zero.
struct BlenderCycle {
    int shift1a, shift2a, shift2b;
};
// Each selector of the first cycle sits two bits above the same selector of the second.
constexpr BlenderCycle blenderCycles[2] = {{26, 22, 18}, {24, 20, 16}};

uint32_t selector(uint32_t otherModeL, int shift) { return (otherModeL >> shift) & 3; }

std::atomic<uint32_t> gameFrameHint{0};

} // namespace

void DrawData::reset() {
    const auto clear = [](auto&... lists) { (lists.clear(), ...); };
    // A list missing here would carry its entries into the next workload and shift the indices of
    // new ones.
    clear(positionFloats, velocityFloats, texcoordFloats, texcoordVelocityFloats, normalColorBytes, viewProjIndices,
          worldIndices, fogIndices, lightIndices, lightCounts, lookAtIndices, faceIndices, modifyPositions,
          transformedPositions, screenPositions, rdpParams, drawExtraParams, renderParams, viewTransforms,
          projTransforms, viewProjTransforms, adjustedViewTransforms, adjustedProjTransforms,
          adjustedViewProjTransforms, savedViewTransforms, savedProjTransforms, savedViewProjTransforms,
          worldTransforms, prevWorldTransforms, invTWorldTransforms, interpWorldTransforms, rdpTiles, interpRdpTiles,
          gpuTiles, drawTiles, rspViewports, clipRatios, viewportOrigins, rspFogs, rspLights, rspLookAts,
          interpLookAts, loadOperations, triPositionFloats, triTexcoordFloats, triColorFloats, lightPositions,
          lightBases, lightNormals, pixelLightSets, matrixGroups, worldMatrixGroups, viewProjMatrixGroups,
          worldSegmentedAddresses, worldPhysicalAddresses, worldVertexStarts, matrixAddresses);

    // Index 0 of every per-transform-group and per-world list is neutral.
    clipRatios.push_back({1, 1, -1, -1});
    rspViewports.push_back({{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
    for (auto* list : {&viewTransforms, &projTransforms, &viewProjTransforms, &worldTransforms})
        list->push_back(float4x4::identity());
    pixelLightSets.emplace_back();
    matrixGroups.emplace_back();
    for (auto* list : {&worldMatrixGroups, &viewProjMatrixGroups, &worldSegmentedAddresses, &worldPhysicalAddresses,
                       &worldVertexStarts})
        list->push_back(0);
    // This origin is not 0x800, so projectionViewportRect turns down group 0 while the entry keeps
    // its neutral value.
    viewportOrigins.push_back(0);
    texcoordWrap = {DefaultTexcoordWrap, DefaultTexcoordWrap};
}

bool DrawCall::textureStateEquals(const DrawCall& other) const {
    static_assert(offsetof(DrawCall, otherModeH) - offsetof(DrawCall, colorCombinerL) == 12,
                  "the four words are one 16-byte block");
    // The first comparison reads 16 bytes on from colorCombinerL, through otherModeH. Moving a
    // field into or out of that block changes what counts as equal.
    return std::memcmp(&colorCombinerL, &other.colorCombinerL, 16) == 0 &&
           std::memcmp(&rdpParams, &other.rdpParams, sizeof(RDPParams)) == 0;
}

// Old entries stay in drawCalls; drawCallCount alone says how many are valid, and addDrawCall
// overwrites the rest.
void Projection::reset() {
    type = 0;
    transformGroupIndex = 0;
    drawCallCount = 0;
    scissorRect.reset();
    sceneLights.clear();
    lights.clear();
}

void Projection::addDrawCall(const DrawCall& drawCall) {
    drawCallCount++;
    makeRoomForEntries(drawCalls, drawCallCount);
    drawCalls[drawCallCount - 1] = drawCall;
    // A draw with a null scissor is counted but leaves the union as it was.
    if (!drawCall.scissor.isNull()) scissorRect.merge(drawCall.scissor);
}

// Addresses, format and width are not cleared here; addFramebufferPair sets them right after this
// call. Old projections stay in their list and are reset when addProjection hands them out again.
void FramebufferPair::reset() {
    displayListAddress = 0;
    displayListCounter = 0;
    flushReason = 0;
    flags = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = depthWrite = syncRequired = colorFormatChanged = depthFormatChanged = false;
    // Starts true because addDrawCall can only turn it off, whereas the depth flags start false
    // and are only turned on. A pair without draws therefore reads as fill-only.
    fillRectOnly = true;
    ditherCounters = {};
    scissorRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    fbDiscards.clear();
    startFbOperations.clear();
    endFbOperations.clear();
}

uint32_t FramebufferPair::addProjection(uint32_t transformGroupIndex, uint32_t type) {
    projectionCount++;
    makeRoomForEntries(projections, projectionCount);
    Projection& projection = projections[projectionCount - 1];
    // The slot may still hold a projection recorded before the pair was last reset.
    projection.reset();
    projection.transformGroupIndex = transformGroupIndex;
    projection.type = type;
    return projectionCount - 1;
}

bool FramebufferPair::isLastProjection(uint32_t transformGroupIndex, uint32_t type) const {
    // Without this test the index of the last projection would wrap below zero.
    if (projectionCount == 0) return false;
    const Projection& last = projections[projectionCount - 1];
    return last.transformGroupIndex == transformGroupIndex && last.type == type;
}

// Needs at least one projection in the pair, as the draw joins the last one.
void FramebufferPair::addDrawCall(const DrawCall& drawCall) {
    Projection& last = projections[projectionCount - 1];
    last.addDrawCall(drawCall);
    depthRead |= (drawCall.otherModeL & 0x10) != 0;
    depthWrite |= (drawCall.otherModeL & 0x20) != 0;
    fillRectOnly = fillRectOnly && last.type == ProjectionType::Rectangle && drawCall.cycleType() == 3;
    drawCallCount++;
    // Bits 6-7 of the high mode word pick one of four counters.
    ditherCounters[(drawCall.otherModeH >> 6) & 3]++;
}

// Returns false only for a pair whose single draw is a rectangle with a blender cycle that drops
// the first colour and weights the blend colour by memory alpha. Pairs with no draws, or with
// several, pass at once.
bool FramebufferPair::isPresentable() const {
    if (drawCallCount != 1) return true;
    for (uint32_t p = 0; p < projectionCount; p++) {
        const Projection& projection = projections[p];
        if (projection.type != ProjectionType::Rectangle || projection.drawCallCount == 0) continue;
        const DrawCall& call = projection.drawCalls[0];
        const uint32_t cycle = call.cycleType();
        uint32_t blendedCycles = cycle == 1 ? 2 : (cycle == 0 ? 1 : 0);
        // Without this bit the last cycle is not examined: a two-cycle draw checks only the first
        // entry of blenderCycles, and a one-cycle draw checks none.
        if ((call.otherModeL & 0x4000) == 0) {
            if (blendedCycles == 0) continue;
            blendedCycles--;
        }
        for (uint32_t c = 0; c < blendedCycles; c++) {
            const BlenderCycle& b = blenderCycles[c];
            if (selector(call.otherModeL, b.shift1a) == 3 && selector(call.otherModeL, b.shift2a) == 2 &&
                selector(call.otherModeL, b.shift2b) == 1)
                return false;
        }
    }
    return true;
}

// Merges the scissors of the projections that do more than fill, and returns that area only if it
// is a plausible part of the picture; otherwise the whole scissor union is the answer.
FixedRect FramebufferPair::computeDrawColorRect() const {
    if (scissorRect.isNull()) return scissorRect;
    FixedRect drawn;
    bool skippedFills = false;
    for (uint32_t p = 0; p < projectionCount; p++) {
        const Projection& projection = projections[p];
        if (projection.scissorRect.isNull()) continue;
        bool onlyFills = projection.type == ProjectionType::Rectangle && projection.drawCallCount > 0;
        // Stops at the first draw that is not a fill. A projection without draws never counts as
        // fills, so its scissor is merged.
        for (uint32_t c = 0; onlyFills && c < projection.drawCallCount; c++) onlyFills = projection.drawCalls[c].cycleType() == 3;
        if (onlyFills) {
            skippedFills = true;
            continue;
        }
        drawn.merge(projection.scissorRect);
    }
    if (skippedFills && !drawn.isNull()) {
        const FixedRect& s = scissorRect;
        // Widened to 64 bits so that the 4-pixel slack and the products below cannot overflow at
        // extreme coordinates.
        const bool nearRight = int64_t(drawn.lrx) >= int64_t(s.lrx) - 16;
        const bool nearLeft = int64_t(drawn.ulx) <= int64_t(s.ulx) + 16;
        const bool coversEnough = (int64_t(drawn.lrx) - drawn.ulx) * 10 >= (int64_t(s.lrx) - s.ulx) * 4;
        // The area must touch exactly one side and cover at least 40% of the width. In a scissor
        // of 0 to 1280, drawing 640 to 1280 qualifies (6400 >= 5120), but 960 to 1280 does not
        // (3200).
        if (nearRight != nearLeft && coversEnough) return drawn;
    }
    return scissorRect;
}

const char* flushReasonText(uint32_t reason) {
    switch (reason) {
    case 1: return "The next framebuffer pair samples from this color image.";
    case 2: return "The next framebuffer pair samples from this depth image.";
    case 3: return "The color image was changed.";
    case 4: return "The depth image was changed.";
    case 5: return "All display lists were processed.";
    default: return "No valid reason provided.";
    }
}

Workload::Workload() { reset(); }

void Workload::begin(uint64_t workloadId) {
    reset();
    // Set after the reset, which clears the id.
    id = workloadId;
}

void Workload::reset() {
    ditherNoiseStrength = 1.0f;
    id = 0;
    fbPairCount = 0;
    fbPairsSubmitted = 0;
    refreshRate = 0;
    submissionIndex = 0;
    testZIndexCount = 0;
    drawCallCounter = 0;
    loadOperationCount = 0;
    debuggerWarnings.clear();
    s2dGroups.clear();
    lightRecords.clear();
    texturePool.releaseAll();
    rdramChangeSet.reset();
    // The first pair exists and is clean even while fbPairCount is 0.
    makeRoomForEntries(fbPairs, 1);
    fbPairs[0].reset();
    resetDrawData();
    drawRanges = {};
    resetVertexOutputs();
    resetWorldOutputs();
}

// Reuses the last pair if it is still empty, so that switching images without drawing leaves no
// empty pairs behind. Returns true only when a pair was added.
bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                                  uint32_t depthAddress) {
    const bool reuse = fbPairCount > 0 && fbPairs[fbPairCount - 1].isEmpty();
    if (!reuse) {
        fbPairCount++;
        makeRoomForEntries(fbPairs, fbPairCount);
    } else {
        // A reused pair is open again, even when it had been submitted.
        fbPairsSubmitted = std::min(fbPairsSubmitted, fbPairCount - 1);
    }
    FramebufferPair& pair = fbPairs[fbPairCount - 1];
    pair.reset();
    pair.colorWidth = colorWidth;
    pair.colorSiz = colorSiz;
    pair.depthAddress = depthAddress;
    pair.colorAddress = colorAddress;
    pair.colorFmt = colorFmt;
    return !reuse;
}

void Workload::updateDrawDataCounts() {
    size_t index = 0;
    // Lists and ranges are matched by position alone, so the visiting order must be the same on
    // each call.
    drawData.forEachCountedList([&](const auto& list) { drawRanges[index++].end = list.size(); });
}

void Workload::resetDrawDataRanges() {
    // Opens an empty range at the current end. If a list held 10 entries and grows to 14, the next
    // updateDrawDataCounts makes the range 10 to 14.
    for (DrawRange& range : drawRanges) range.start = range.end;
}

void Workload::resetVertexOutputs() {
    for (OutputBuffer* output : {&outputBuffers.screenPosBuffer, &outputBuffers.texcoordBuffer, &outputBuffers.colorBuffer})
        output->producedBytes = 0;
}

void Workload::resetWorldOutputs() {
    for (OutputBuffer* output : {&outputBuffers.worldPosBuffer, &outputBuffers.worldNormBuffer, &outputBuffers.worldVelBuffer})
        output->producedBytes = 0;
}

// Computes the clip area of a transform group in quarter pixels. With the neutral ratios 1 and -1,
// a translate and scale of 160 give edges (160 - 160) * 4 = 0 and (160 + 160) * 4 = 1280. A group
// missing from either list returns false and leaves rect alone.
bool Workload::viewportClipRect(uint32_t group, FixedRect& rect) const {
    if (group >= drawData.rspViewports.size() || group >= drawData.clipRatios.size()) return false;
    const RSPViewport& vp = drawData.rspViewports[group];
    const ClipRatios& c = drawData.clipRatios[group];
    const auto edge = [](float translate, int16_t ratio, float scale) {
        return int32_t(std::lroundf((translate - float(ratio) * scale) * 4.0f));
    };
    const int32_t x0 = edge(vp.translate.x, c[0], vp.scale.x);
    const int32_t y0 = edge(vp.translate.y, c[1], vp.scale.y);
    const int32_t x1 = edge(vp.translate.x, c[2], vp.scale.x);
    const int32_t y1 = edge(vp.translate.y, c[3], vp.scale.y);
    // A negative scale swaps the edges, so they are sorted here.
    rect = FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    return true;
}

bool Workload::projectionViewportRect(const Projection& projection, FixedRect& rect) const {
    if (projection.type != ProjectionType::Perspective || projection.scissorRect.isNull()) return false;
    const uint32_t g = projection.transformGroupIndex;
    FixedRect clip;
    if (g >= drawData.viewportOrigins.size() || !viewportClipRect(g, clip)) return false;
    rect = projection.scissorRect.intersection(clip);
    // By now rect is already written, even when the result is false, so callers may use it only on
    // true.
    return !rect.isEmpty() && drawData.viewportOrigins[g] == 0x800;
}

// Tells whether a perspective view wider than it is high reaches both sides of the drawn area,
// give or take 40 pixels, alone or together with other views on the same rows.
bool Workload::projectionCoversWidth(const FramebufferPair& pair, const Projection& projection) const {
    constexpr int64_t rowSlack = 16;   // 4 pixels
    constexpr int64_t widthSlack = 160; // 40 pixels
    FixedRect a;
    if (!projectionViewportRect(projection, a)) return false;
    FixedRect reference = pair.computeDrawColorRect();
    // Falls back to the projection's own scissor when the pair has no drawn area to measure
    // against.
    if (reference.isNull()) reference = projection.scissorRect;
    if (int32_t(a.width(true, true)) <= int32_t(a.height(true, true))) return false;
    const auto spans = [&](int64_t left, int64_t right) {
        return left <= reference.ulx + widthSlack && right >= reference.lrx - widthSlack;
    };
    if (spans(a.ulx, a.lrx)) return true;

    int64_t left = a.ulx, right = a.lrx;
    bool counted = false;
    for (uint32_t p = 0; p < pair.projectionCount; p++) {
        FixedRect b;
        if (!projectionViewportRect(pair.projections[p], b)) continue;
        // Only views whose top and bottom lie within 4 pixels of this one may extend it sideways.
        if (std::llabs(int64_t(b.uly) - a.uly) > rowSlack || std::llabs(int64_t(b.lry) - a.lry) > rowSlack) continue;
        // The loop also meets the projection itself, which must not count as a partner. Views at 0
        // to 640 and 640 to 1280 set this and together span a 1280-wide reference, though neither
        // does alone.
        if (std::llabs(int64_t(b.ulx) - a.ulx) > rowSlack || std::llabs(int64_t(b.lrx) - a.lrx) > rowSlack) counted = true;
        left = std::min<int64_t>(left, b.ulx);
        right = std::max<int64_t>(right, b.lrx);
    }
    return counted && spans(left, right);
}

bool Workload::findMatchingProjection(uint32_t colorAddress, const FixedRect& rect) const {
    constexpr int64_t slack = 16;
    // The difference is taken in 64 bits, since two distant 32-bit edges could overflow.
    const auto near = [](int32_t a, int32_t b) { return std::llabs(int64_t(a) - b) <= slack; };
    for (uint32_t i = 0; i < fbPairCount; i++) {
        const FramebufferPair& pair = fbPairs[i];
        if (pair.colorAddress != colorAddress) continue;
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Projection& projection = pair.projections[p];
            FixedRect b;
            if (!projectionViewportRect(projection, b)) continue;
            // All four edges must be within 4 pixels before the costlier width test, which walks
            // the pair's projections again.
            if (near(b.ulx, rect.ulx) && near(b.uly, rect.uly) && near(b.lrx, rect.lrx) && near(b.lry, rect.lry) &&
                projectionCoversWidth(pair, projection))
                return true;
        }
    }
    return false;
}

void setGameFrameHint(uint32_t address) { gameFrameHint.exchange(address); }

// The relaxed load delivers the address alone and orders no other memory, so it must not be used
// to signal that other data is ready.
uint32_t getGameFrameHint() { return gameFrameHint.load(std::memory_order_relaxed); }

} // namespace Prism
