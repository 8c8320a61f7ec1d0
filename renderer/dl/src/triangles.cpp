// Triangles: culling, the draw call they join, their face indices and the
// screen areas they mark; the depth branches and the vertex tests.
#include <algorithm>
#include <cmath>

#include "handler_support.h"

namespace Prism {
namespace {

// Appends triangles to the workload: resolves vertex slots to list indices, closes the open draw
// call when its projection, texture state or other attributes no longer fit, stores the face and
// grows the framebuffer pair's areas. These steps share the draw data filled earlier by the vertex
// loads and one open draw call, so flushes must come before a triangle is written to that call.
// The vertex tests wrap the same path in a mode switch with a change mark on both sides. The
// branches read the transformed vertices and move the display list cursor.
int32_t roundHalfAway(float v) { return int32_t(std::lround(v)); }

// A screen edge in quarter pixels, truncated toward zero; false when 32-bit
// integers cannot hold it (a vertex at or next to w = 0).
bool quarterPixels(float v, int32_t& out) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The upper bound is exclusive because 2147483648 is exact as a float but one more than
    // int32_t holds.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return false;
    out = int32_t(v);
    return true;
}

} // namespace

// With raw false the three numbers are slots, looked up in vertexIndices; with raw true they
// already are indices into the workload's lists. An unusable one returns before any state has
// changed.
void RSP::drawIndexedTriangle(uint32_t a, uint32_t b, uint32_t c, bool raw) {
    const uint32_t g = geometryMode();
    // Without the second test an empty mask would compare 0 with 0 and drop every triangle.
    if ((g & cullBothMask) == cullBothMask && cullBothMask != 0) return;
    DrawData& data = state->workload().drawData;
    uint32_t indices[3] = {a, b, c};
    // Exchanging the outer vertices reverses the winding, so the one sign test further down serves
    // both culling directions. Screen points (0,0), (0,10), (10,0) give an area of 100 there;
    // swapped they give -100.
    if ((g & cullBothMask) == cullFrontValue) std::swap(indices[0], indices[2]);
    for (uint32_t& index : indices) {
        if (!raw) {
            if (index >= VertexSlots) return;
            index = vertexIndices[index];
        }
        // A slot loaded in an earlier frame points at no vertex of this one.
        if (index >= data.worldIndices.size()) return;
    }

    RDP& rdp = *state->rdp;
    rdp.checkImageChanges();
    const uint32_t type = currentProjectionType();
    if (!state->currentPair().isLastProjection(curViewProjIndex, type)) {
        state->flushDrawCall();
        addCurrentProjection(type);
    }
    DrawCall& call = state->drawCall;
    if (call.textureOn != texture.on || call.textureTile != texture.tile || call.textureLevels != texture.levels) {
        state->flushDrawCall(); // the finished call keeps its own texture state
        call.textureOn = texture.on;
        call.textureTile = texture.tile;
        call.textureLevels = texture.levels;
        state->setDrawAttributeChanged(DrawAttributeTexture);
    }
    if (state->flushIfChanged()) state->updateDrawCallAttributes();
    // Tested after the flushes above, which may leave an empty call. Both ends of the matrix range
    // start from a real index, so values of an earlier call cannot widen it.
    if (call.triangleCount == 0) {
        call.faceIndicesStart = uint32_t(data.faceIndices.size());
        // The range of world transforms the call's own vertices use: frame
        // matching pairs calls by it.
        call.minWorldMatrix = data.worldIndices[indices[0]];
        call.maxWorldMatrix = call.minWorldMatrix;
    }

    if (!raw) {
        // modifyVertex reads these bits and copies a marked slot's vertex before changing it. Raw
        // indices name no slot, so they mark none.
        for (uint32_t slot : {a, b, c}) usedVertexBits.set(slot);
    }
    for (uint32_t index : indices) {
        const float* tc = &data.texcoordFloats[size_t(index) * 2];
        rdp.updateTileSampleBounds(tc[0], tc[1]);
        data.faceIndices.push_back(index);
        const uint16_t world = data.worldIndices[index];
        call.minWorldMatrix = std::min(call.minWorldMatrix, world);
        call.maxWorldMatrix = std::max(call.maxWorldMatrix, world);
    }

    // Facing decides just the marked screen area: a triangle that fails the test is still stored
    // and counted, which keeps faceIndices and triangleCount in step.
    bool visible = true;
    if ((g & cullBothMask) != 0) {
        const float4& p0 = data.screenPositions[indices[0]];
        const float4& p1 = data.screenPositions[indices[1]];
        const float4& p2 = data.screenPositions[indices[2]];
        const float area = (p1.y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p1.x - p0.x);
        // Zero area passes, so the triangle of one repeated vertex that the vertex tests draw can
        // still mark its spot.
        visible = area >= 0.0f;
    }
    if (visible) mergeTriangleRect(indices);
    call.triangleCount++;
}

void RSP::mergeTriangleRect(const uint32_t (&indices)[3]) {
    const FixedRect& scissor = state->rdp->scissorStack.top().rect;
    if (scissor.isNull()) return;
    FramebufferPair& pair = state->currentPair();
    // Merged before the vertices are looked at, so the scissor area grows even when the triangle
    // ends up marking nothing.
    pair.scissorRect.merge(scissor);

    const DrawData& data = state->workload().drawData;
    FixedRect triangle;
    for (uint32_t index : indices) {
        const float4& p = data.screenPositions[index];
        int32_t left, top, right, bottom;
        // Left and top keep quarter pixels while right and bottom are first raised to a whole
        // pixel: x = 10.3 gives left 41 and right 44.
        if (!quarterPixels(p.x * 4.0f, left) || !quarterPixels(p.y * 4.0f, top) ||
            !quarterPixels(std::ceil(p.x) * 4.0f, right) || !quarterPixels(std::ceil(p.y) * 4.0f, bottom)) {
            return; // such a vertex has no place on the screen
        }
        triangle.ulx = std::min(triangle.ulx, left);
        triangle.uly = std::min(triangle.uly, top);
        triangle.lrx = std::max(triangle.lrx, right);
        triangle.lry = std::max(triangle.lry, bottom);
    }
    const RSPViewport& v = viewportStack[size_t(viewportStackSize - 1)];
    const int32_t x1 = roundHalfAway((v.translate.x - clipRatios[0] * v.scale.x) * 4.0f);
    const int32_t y1 = roundHalfAway((v.translate.y - clipRatios[1] * v.scale.y) * 4.0f);
    const int32_t x2 = roundHalfAway((v.translate.x - clipRatios[2] * v.scale.x) * 4.0f);
    const int32_t y2 = roundHalfAway((v.translate.y - clipRatios[3] * v.scale.y) * 4.0f);
    // Sorting the corners lets ratios and scales have either sign. Translate 160, scale 160 and
    // ratios 1 and -1 give edges at 0 and 1280 quarter pixels.
    const FixedRect viewport(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    const FixedRect inside = viewport.intersection(scissor);
    // std::clamp needs a lower bound not above its upper one, which takes a width of at least 4
    // here. With inside from 0 to 1280, a triangle from 1300 to 1340 becomes 1276 to 1280. The y
    // edges are not clamped.
    if (!inside.isNull() && inside.lrx - inside.ulx > 3) {
        // A triangle beside the viewport still marks a one-pixel strip in it.
        triangle.ulx = std::clamp(triangle.ulx, inside.ulx, inside.lrx - 4);
        triangle.lrx = std::clamp(triangle.lrx, inside.ulx + 4, inside.lrx);
    }
    const FixedRect drawn = inside.intersection(scissor.intersection(triangle));
    if (drawn.isNull()) return;
    pair.drawColorRect.merge(drawn);
    if ((otherMode().low & 0x20) != 0) pair.drawDepthRect.merge(drawn);
}

void RSP::vertexTestZ(uint32_t slot) {
    if (slot >= VertexSlots) return;
    vertexTestMode = 1;
    // Kept as a list index, not a slot, so drawVertexTestTriangle still draws this vertex if the
    // slot is reloaded in between.
    vertexTestIndex = vertexIndices[slot];
    state->setDrawAttributeChanged(DrawAttributeVertexTest);
    drawIndexedTriangle(slot, slot, slot, false);
    // Reached even when the triangle was rejected, so the mode cannot leak into later triangles;
    // the mark after it separates them from the test.
    vertexTestMode = 0;
    state->setDrawAttributeChanged(DrawAttributeVertexTest);
}

void RSP::drawVertexTestTriangle() {
    vertexTestMode = 2;
    state->setDrawAttributeChanged(DrawAttributeVertexTest);
    drawIndexedTriangle(vertexTestIndex, vertexTestIndex, vertexTestIndex, true);
    vertexTestMode = 0;
    state->setDrawAttributeChanged(DrawAttributeVertexTest);
}

bool RSP::branchForced() const {
    const EnhancementConfiguration* enhancements = state->ext.enhancementConfig;
    return forceBranch != 0 || (enhancements != nullptr && enhancements->f3dexForceBranch);
}

void RSP::takeBranch(uint32_t target, const DisplayList*& cursor) {
    jumpTo(*state, cursor, segmentedToPhysical(target));
}

// A forced branch is taken before the slot is looked at and needs no valid vertex. Otherwise a
// slot without a vertex in this workload leaves the cursor where it is.
void RSP::branchZ(uint32_t target, uint32_t slot, uint32_t value, const DisplayList*& cursor) {
    if (branchForced()) {
        takeBranch(target, cursor);
        return;
    }
    const DrawData& data = state->workload().drawData;
    if (slot >= VertexSlots || vertexIndices[slot] >= data.transformedPositions.size()) return;
    const uint32_t n = vertexIndices[slot];
    // The w test covers vertices at or behind the eye, whose divided z means nothing. value is
    // 16.16 fixed point: 0x02000000 is 512, so the branch is taken for a screen z below 0.5.
    if (data.transformedPositions[n].w <= 0.0f || float(value) / 65536.0f > data.screenPositions[n].z * 1024.0f) {
        takeBranch(target, cursor);
    }
}

void RSP::branchW(uint32_t target, uint32_t slot, uint32_t value, const DisplayList*& cursor) {
    if (branchForced()) {
        takeBranch(target, cursor);
        return;
    }
    const DrawData& data = state->workload().drawData;
    if (slot >= VertexSlots || vertexIndices[slot] >= data.transformedPositions.size()) return;
    // Compares whole units of w, without the 16.16 scaling of branchZ; an equal w does not branch.
    if (float(value) > data.transformedPositions[vertexIndices[slot]].w) takeBranch(target, cursor);
}

} // namespace Prism
