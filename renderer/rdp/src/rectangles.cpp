// Fill and texture rectangles and the RDP's own triangles: each rectangle
// becomes a draw call of two triangles over a unit-square template, raw
// triangles arrive in screen space and share a draw call while nothing
// changes; both widen the framebuffer pair's scissor and drawn areas.
#include <algorithm>
#include <cmath>

#include "prism/host_values.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// The order is top left, top right, bottom left, then bottom right, top right, bottom left.
// drawRect appends its texture coordinates in this same order, so the two must change together.
constexpr float rectTemplate[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};

// A texture coordinate `pixels` whole pixels into the rectangle, in texels:
// the step is s5.10 per pixel and the start s10.5.
float texelAt(int32_t pixels, int16_t step, int16_t start) {
    // Four times the pixel count, times the step, has 12 fraction bits, and shifting the start by
    // 7 brings its 5 bits to the same scale. Ten pixels at a step of 1024 from 0 give 40960 >> 7 =
    // 320, and 320 / 32 = 10 texels.
    return float((pixels * 4 * int32_t(step) + (int32_t(start) << 7)) >> 7) / 32.0f;
}

// The pair's scissor grows even when the geometry falls outside it, while the drawn areas take
// just the part inside. The depth area grows only for draws that update depth.
void mergeDrawnArea(FramebufferPair& pair, const FixedRect& scissor, const FixedRect& drawn, bool zUpdate) {
    if (scissor.isNull()) return;
    pair.scissorRect.merge(scissor);
    const FixedRect inside = scissor.intersection(drawn);
    if (inside.isNull()) return;
    pair.drawColorRect.merge(inside);
    if (zUpdate) pair.drawDepthRect.merge(inside);
}

// Called after flushIfChanged, so that the zeros land in the call about to receive geometry and
// not in one still waiting to be flushed.
void setScreenSpaceTransform(DrawCall& call) {
    call.index16 = 0;
    call.transformIndex = 0;
    call.minWorldMatrix = 0;
    call.maxWorldMatrix = 0;
}

} // namespace

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) { fillRectWithAlign(ulx, uly, lrx, lry, rectAlign); }

void RDP::fillRectWithAlign(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& alignment) {
    // Equal corners pass, because copy and fill modes count the lower-right pixel as covered: 40
    // to 40 becomes 40 to 43 below, one pixel wide.
    if (lrx < ulx || lry < uly) return;
    // A rectangle leaving at most two pixels free at the sides of a wide
    // window is widened to the whole colour image.
    const int32_t w4 = int32_t(colorImage.width) * 4;
    // The right edge has four more quarter pixels of slack than the scissor's, since a fill names
    // its last pixel. At a width of 320, 1268 to 1279 qualifies; in copy or fill mode it becomes
    // 1276, which the rounding below turns into 1279.
    if (host_values::wider_than_4_3.load(std::memory_order_relaxed) != 0 && colorImage.width != 0 &&
        ulx >= 1 && ulx <= 8 && lrx >= w4 - 12 && lrx < w4) {
        ulx = 0;
        lrx = otherMode.copyOrFill() ? w4 - 4 : w4;
    }
    if (otherMode.copyOrFill()) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, alignment);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip) {
    texRectWithAlign(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::texRectWithAlign(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                           int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& alignment) {
    DrawCall& call = state->drawCall;
    // The fields are compared first, so that rectangles using the same tile do not mark the
    // texture as changed.
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != 1) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = 1;
        markChanged(DrawAttributeTexture);
    }
    // Copy mode moves four pixels at a time and its horizontal step is given per four pixels, so
    // 4096 becomes 1024, one texel per pixel. The vertical step is per row already.
    if (otherMode.cycleType() == 2) {
        lrx |= 3;
        lry |= 3;
        dsdx = int16_t(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, alignment);
}

// Fixes the rectangle's final edges, books its area on the current pair, and appends two triangles
// and their tile bounds. The edges are in quarter pixels, and the lower-right ones have already
// been rounded by the caller where the mode needs it.
void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                   bool flip, const ExtendedAlignment& alignment) {
    // Copy and fill start on whole pixels. This is done before the offsets are added, so an offset
    // can still move the edge by a fraction.
    if (otherMode.copyOrFill()) {
        ulx &= ~3;
        uly &= ~3;
    }
    ulx += alignment.ulxOffset;
    uly += alignment.ulyOffset;
    lrx += alignment.lrxOffset;
    lry += alignment.lryOffset;
    const FixedRect scissor = scissorStack.top().rect;
    // A fill ending at 1279 under a scissor ending at 1280 is thus drawn to 1280. The tests on ulx
    // and uly keep the snap from turning a rectangle beyond the scissor inside out, and the 64-bit
    // difference cannot overflow.
    if (!scissor.isNull() && state->fixRectLRWithScissor()) {
        // A lower-right edge within a pixel of the scissor's lands on it.
        if (std::abs(int64_t(scissor.lrx) - lrx) <= 4 && ulx < scissor.lrx) lrx = scissor.lrx;
        if (std::abs(int64_t(scissor.lry) - lry) <= 4 && uly < scissor.lry) lry = scissor.lry;
    }
    lrx = applyOrigin(lrx, alignment.lrxOrigin);
    ulx = applyOrigin(ulx, alignment.ulxOrigin);
    const FixedRect rect(ulx, uly, lrx, lry);
    // An empty rectangle leaves before checkImageChanges, so it neither closes a pair nor flushes
    // a draw call.
    if (rect.isEmpty()) return;

    // This may open a new pair, so it has to come before currentPair(); otherwise the area would
    // be booked on the old images.
    checkImageChanges();
    // A draw call holds one rectangle with its steps and origins, so unlike triangles no two
    // rectangles share a call.
    state->flushDrawCall();
    {
        FramebufferPair& pair = state->currentPair();
        if (!pair.isLastProjection(0, ProjectionType::Rectangle)) pair.addProjection(0, ProjectionType::Rectangle);
        mergeDrawnArea(pair, scissor, rect, otherMode.zUpdate());
    }
    const bool changed = state->flushIfChanged();
    DrawCall& call = state->drawCall;
    // Screen-space geometry has no world transform of its own: the range
    // left by an earlier triangle call would place its material lights.
    setScreenSpaceTransform(call);
    call.rect = rect;
    call.rectDsdx = dsdx;
    call.rectDtdy = dtdy;
    call.rectOrigins[0] = alignment.ulxOrigin;
    call.rectOrigins[1] = alignment.lrxOrigin;
    call.scissorAlignMode = scissorAlignMode;
    // The attributes are updated after the rectangle's own fields have been written to the call.
    if (changed) state->updateDrawCallAttributes();

    DrawData& data = state->workload().drawData;
    for (const auto& corner : rectTemplate) data.triPositionFloats.insert(data.triPositionFloats.end(), {corner[0], corner[1], 0.0f, 1.0f});
    // Six vertices with four colour components. Positions, colours and texture coordinates must
    // gain the same number of vertices, as they are parallel arrays.
    data.triColorFloats.insert(data.triColorFloats.end(), 6 * 4, 0.0f);

    const int32_t width = int32_t(rect.width(true, true));
    const int32_t height = int32_t(rect.height(true, true));
    // A rectangle starting between rows samples one row further on.
    const float tOffset = (uly & 3) != 0 ? float(int32_t(dtdy) >> 5) / 32.0f : 0.0f;
    const float s0 = float(s) / 32.0f, t0 = float(t) / 32.0f + tOffset;
    // When flipped, s advances down the rectangle and t across it, so each step is multiplied by
    // the other dimension, and corners b and c swap their coordinates below.
    const float s1 = texelAt(flip ? height : width, dsdx, s);
    const float t1 = texelAt(flip ? width : height, dtdy, t) + tOffset;
    const float2 a{s0, t0}, d{s1, t1};
    const float2 b = flip ? float2{s0, t1} : float2{s1, t0};
    const float2 c = flip ? float2{s1, t0} : float2{s0, t1};
    for (const float2& uv : {a, b, c, d, b, c}) data.triTexcoordFloats.insert(data.triTexcoordFloats.end(), {uv.x, uv.y});
    call.triangleCount += 2;

    // Tile bounds should cover just the texels that can be seen. If the scissor starts 10 pixels
    // inside the rectangle, with s at 0 and a step of 1024, the bounds start at texel 10.
    if (!scissor.isNull() && !scissor.fullyContains(rect)) {
        const FixedRect inside = scissor.intersection(rect);
        // The triangles are already in the draw call by now; a rectangle wholly outside the
        // scissor just adds nothing to the tile bounds.
        if (inside.isNull()) return;
        const int32_t dl = inside.left(true) - rect.left(true), dt = inside.top(true) - rect.top(true);
        const int32_t dr = inside.right(true) - rect.left(true), db = inside.bottom(true) - rect.top(true);
        updateTileSampleBounds(texelAt(flip ? dt : dl, dsdx, s), texelAt(flip ? dl : dt, dtdy, t) + tOffset);
        updateTileSampleBounds(texelAt(flip ? db : dr, dsdx, s), texelAt(flip ? dr : db, dtdy, t) + tOffset);
    } else {
        updateTileSampleBounds(s0, t0);
        updateTileSampleBounds(s1, t1);
    }
}

// Takes three vertices per triangle from arrays the caller has already put in screen space. The
// call is flushed on a new image, another kind of projection or a changed attribute; otherwise the
// triangles join the pending call.
void RDP::drawTriangles(uint32_t count, const float4* positions, const float2* texcoords, const float4* colors,
                        uint8_t tile, uint8_t levels) {
    DrawCall& call = state->drawCall;
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != levels + 1) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = uint8_t(levels + 1);
        markChanged(DrawAttributeTexture);
    }
    checkImageChanges();
    if (!state->currentPair().isLastProjection(0, ProjectionType::Triangle)) {
        // The pending call belongs to the earlier projection, so it is flushed before the new one
        // is added.
        state->flushDrawCall();
        state->currentPair().addProjection(0, ProjectionType::Triangle);
    }
    const bool changed = state->flushIfChanged();
    setScreenSpaceTransform(call);
    if (changed) state->updateDrawCallAttributes();

    DrawData& data = state->workload().drawData;
    const uint32_t vertexCount = count * 3;
    FixedRect bounds;
    for (uint32_t v = 0; v < vertexCount; v++) {
        const float4& p = positions[v];
        data.triPositionFloats.insert(data.triPositionFloats.end(), {p.x, p.y, p.z, p.w});
        data.triTexcoordFloats.insert(data.triTexcoordFloats.end(), {texcoords[v].x, texcoords[v].y});
        data.triColorFloats.insert(data.triColorFloats.end(), {colors[v].x, colors[v].y, colors[v].z, colors[v].w});
        // Upper-left bounds keep quarter pixels and lower-right ones round up to a whole pixel: x
        // = 10.3 gives 41 on the left and 44 on the right. The area may be slightly too large on
        // that side but does not cut off a partly covered pixel.
        bounds.ulx = std::min(bounds.ulx, int32_t(4.0f * p.x));
        bounds.uly = std::min(bounds.uly, int32_t(4.0f * p.y));
        bounds.lrx = std::max(bounds.lrx, int32_t(4.0f * std::ceil(p.x)));
        bounds.lry = std::max(bounds.lry, int32_t(4.0f * std::ceil(p.y)));
    }
    call.triangleCount += count;
    mergeDrawnArea(state->currentPair(), scissorStack.top().rect, bounds, otherMode.zUpdate());
}

void RDP::updateTileSampleBounds(float s, float t) {
    DrawCall& call = state->drawCall;
    std::vector<DrawCallTile>& tiles = state->workload().drawData.drawTiles;
    const int32_t sLow = int32_t(s), tLow = int32_t(t);
    const int32_t sHigh = int32_t(std::ceil(s)), tHigh = int32_t(std::ceil(t));
    // The end is held to the size of the tile list, so a call whose range reaches past it updates
    // just the tiles that exist.
    const size_t end = std::min<size_t>(size_t(call.tileIndex) + call.tileCount, tiles.size());
    for (size_t i = call.tileIndex; i < end; i++) {
        DrawCallTile& tile = tiles[i];
        tile.minS = std::min(tile.minS, sLow);
        tile.minT = std::min(tile.minT, tLow);
        tile.maxS = std::max(tile.maxS, sHigh);
        tile.maxT = std::max(tile.maxT, tHigh);
    }
}

} // namespace Prism
