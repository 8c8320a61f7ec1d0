/*
 * Turns one framebuffer pair of a workload into draw records holding pipelines, clip-space
 * placement and scissors, squeezing content where a wider target would distort it.
 * layoutFramebufferPair builds a short-lived PairLayout whose run() fixes the scale factors and
 * the aspect decision, collects the narrow 3D areas on the same colour image, and then walks the
 * projections in order. Those steps must keep that order, because the later ones read what the
 * earlier ones stored. The open vertex test, the running index destination and the count of
 * processed calls carry over from one projection to the next.
 */
#include "prism/framebuffers/pair_layout.h"

#include <algorithm>
#include <cmath>

#include "prism/fb_log.h"
#include "prism/framebuffers/color_packing.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_adoption.h"

namespace Prism {

// Origins count in 1024ths of the width W, and e blends from the centre (0) to the origin itself
// (1). With W 320, origin 256 and e 0.5 the anchor is 80 * 0.5 + 160 * 0.5 = 120. NoOrigin or
// above gives the centre whatever e is.
float originAnchor(uint32_t origin, uint32_t W, float e) {
    if (origin >= NoOrigin) return float(W) * 0.5f;
    return float((origin * W) / 1024) * e + float(W / 2) * (1.0f - e);
}

namespace {

// The scissor's integer anchor: rounded when the origin anchors, else the
// integer half width.
int32_t scissorAnchor(uint32_t origin, uint32_t W, float e) {
    return origin < NoOrigin ? int32_t(std::lroundf(originAnchor(origin, W, e))) : int32_t(W / 2);
}

// Pulls an edge towards the anchor, then converts it to target pixels; an edge on the anchor is
// only scaled. Edge 0 with anchor 160, stretch 0.75 and scale 2 lands at (-160 * 0.75 + 160) * 2 =
// 80.
float stretchedEdge(int32_t edge, float anchor, float stretch, float scale) {
    return ((float(edge) - anchor) * stretch + anchor) * scale;
}

} // namespace

// The two sides may have different anchors, so a rectangle can be pinned left on one side and
// right on the other. Misalignment is subtracted only from a side that has an origin.
rhi::RenderRect scaleRectToScissor(const FixedRect& rect, float2 scale, uint32_t W, float stretch, float e,
                                   int32_t misalignment, uint32_t leftOrigin, uint32_t rightOrigin) {
    if (rect.isNull()) return {0, 0, 0, 0};
    const float cl = float(scissorAnchor(leftOrigin, W, e));
    const float cr = float(scissorAnchor(rightOrigin, W, e));
    // Left rounds down and right rounds up, so a partly covered column stays inside the scissor.
    // The vertical edges round to nearest instead.
    int32_t x0 = int32_t(std::floor(stretchedEdge(rect.left(true), cl, stretch, scale.x)));
    int32_t x1 = int32_t(std::ceil(stretchedEdge(rect.right(true), cr, stretch, scale.x)));
    const int32_t y0 = int32_t(std::lroundf(float(rect.top(true)) * scale.y));
    const int32_t y1 = int32_t(std::lroundf(float(rect.bottom(true)) * scale.y));
    // Anchored edges snap to the vertical scale's pixel grid. A scale below
    // one half would round to a zero step: such edges stay where they are.
    const int32_t q = std::max<int32_t>(1, int32_t(std::lroundf(scale.y)));
    // The remainder is taken before the misalignment comes off, so the shift is measured from the
    // grid. With q 3 and misalignment 1, an edge at 100 goes to 99 and then to 98.
    if (leftOrigin < NoOrigin) x0 = x0 - (x0 % q) - misalignment;
    if (rightOrigin < NoOrigin) x1 = x1 - (x1 % q) - misalignment;
    return {x0, y0, x1, y1};
}

// Keeps the edges in float and snaps with the exact vertical scale, where the scissor uses the
// rounded one. At scale.y 2.5 an anchored edge at 101 snaps to 100 here, but to 99 in the scissor,
// whose step is 3. scale.y must not be zero, since fmod would then give NaN.
rhi::RenderViewport scaleRectToViewport(const FixedRect& rect, float2 scale, uint32_t W, float stretch, float e,
                                        float misalignment, uint32_t leftOrigin, uint32_t rightOrigin) {
    const float cl = originAnchor(leftOrigin, W, e);
    const float cr = originAnchor(rightOrigin, W, e);
    float x0 = std::roundf(stretchedEdge(rect.left(true), cl, stretch, scale.x));
    float x1 = std::roundf(stretchedEdge(rect.right(true), cr, stretch, scale.x));
    const float y0 = std::roundf(float(rect.top(true)) * scale.y);
    const float y1 = std::roundf(float(rect.bottom(true)) * scale.y);
    if (leftOrigin < NoOrigin) x0 = x0 - std::fmod(x0, scale.y) - misalignment;
    if (rightOrigin < NoOrigin) x1 = x1 - std::fmod(x1, scale.y) - misalignment;
    // The size comes from the snapped edges, so the right side stays where it was rounded to.
    return {x0, y0, x1 - x0, y1 - y0, 0.0f, 1.0f};
}

// Intersects the two after widening the viewport to whole pixels. Areas that do not meet give a
// left greater than the right (or a top greater than the bottom), not a zero rectangle.
rhi::RenderRect clampScissorToViewport(const rhi::RenderViewport& viewport, const rhi::RenderRect& scissor) {
    return {std::max(int32_t(std::floor(viewport.x)), scissor.left), std::max(int32_t(std::floor(viewport.y)), scissor.top),
            std::min(int32_t(std::ceil(viewport.x + viewport.width)), scissor.right),
            std::min(int32_t(std::ceil(viewport.y + viewport.height)), scissor.bottom)};
}

// The scale is how much wider the target is than the source, and applies only when the scissor's
// shape is within 10% of the source's. A 4:3 source on a 16:9 target gives 1.333. A forced scale
// above 1 takes precedence for scissors within 10% of 4:3. Zero height gives ratio 0, which
// matches neither, so the scale stays 1.
AspectDecision decideAspect(const FixedRect& scissor, const PairLayoutParams& params) {
    AspectDecision d;
    const int32_t width = scissor.right(true) - scissor.left(false);
    const int32_t height = scissor.bottom(true) - scissor.top(false);
    d.ratio = height != 0 ? float(width) / float(height) : 0.0f;
    d.sourceMatch = std::fabs(d.ratio / params.sourceAspectRatio - 1.0f) < 0.1f;
    if (params.forcedAspectRatioScale > 1.0f && std::fabs(d.ratio / 1.3333334f - 1.0f) < 0.1f) {
        d.aspectRatioScale = params.forcedAspectRatioScale;
        d.forced = true;
    } else {
        d.aspectRatioScale = d.sourceMatch ? params.targetAspectRatio / params.sourceAspectRatio : 1.0f;
    }
    return d;
}

// Computes the clip edges in quarter pixels. Translate 160, scale 160 and factors -1 and 1 give
// edges 1280 and 0; the min and max put them in order whatever the signs of factor and scale. An
// index outside either list gives a default rectangle.
FixedRect transformViewportRect(const DrawData& data, uint32_t transformIndex) {
    if (transformIndex >= data.rspViewports.size() || transformIndex >= data.clipRatios.size()) return FixedRect();
    const RSPViewport& vp = data.rspViewports[transformIndex];
    const ClipRatios& f = data.clipRatios[transformIndex];
    const auto edge = [](float translate, int16_t factor, float scale) {
        return int32_t(std::lroundf((translate - float(factor) * scale) * 4.0f));
    };
    const int32_t x0 = edge(vp.translate.x, f[0], vp.scale.x), y0 = edge(vp.translate.y, f[1], vp.scale.y);
    const int32_t x1 = edge(vp.translate.x, f[2], vp.scale.x), y1 = edge(vp.translate.y, f[3], vp.scale.y);
    return FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

namespace {

uint32_t originOf(const DrawData& data, uint32_t transformIndex) {
    return transformIndex < data.viewportOrigins.size() ? data.viewportOrigins[transformIndex] : NoOrigin;
}

// Prefers the specialized shader, and falls back to the ubershader variant for the same depth
// compare, depth update and coverage state. take() is asked only once a pipeline exists, and a
// refusal there also leads to the fallbacks. The result is null without a cache or without an
// ubershader.
const rhi::RenderPipeline* pipelineFor(const RasterShaderCache* cache, const RenderParams& rp, const PairLayoutParams& p) {
    if (cache == nullptr) return nullptr;
    const ShaderDescription description{rp.ccL, rp.ccH, rp.omL, rp.omH, rp.flags};
    if (!p.ubershadersOnly) {
        const RasterShader* shader = cache->getSpecializedShader(description);
        if (shader != nullptr && shader->pipeline && (p.adoption == nullptr || p.adoption->take(shader->drawnBy))) {
            return shader->pipeline.get();
        }
        if (p.adoption != nullptr && p.adoption->limited()) {
            ShaderDescription other = description;
            // Only the native filtering flag differs, so the counterpart shader can stand in for
            // the refused one ahead of the ubershader, provided drewBefore accepts it.
            other.flags ^= ShaderDescription::FlagNativeFiltering;
            const RasterShader* before = cache->getSpecializedShader(other);
            if (before != nullptr && before->pipeline && p.adoption->drewBefore(before->drawnBy)) {
                return before->pipeline.get();
            }
        }
    }
    const RasterShaderUber* uber = cache->getUbershader();
    if (uber == nullptr) return nullptr;
    const RasterShader::PipelineCreation state = RasterShader::pipelineStateFor(description, {});
    return uber->pipelineFor(state.zCmp, state.zUpd, state.cvgAdd);
}

// True when the rectangle reaches both sides of the pair's scissor, touching included. Against 0
// to 1280, a rectangle from 4 to 1280 does not span.
bool spansHorizontally(const FixedRect& pairScissor, const FixedRect& rect) {
    return !(pairScissor.ulx < rect.ulx || rect.lrx < pairScissor.lrx);
}

// A 3D area narrower than the colour image, with its horizontal centre in the same quarter-pixel
// units. Rectangles drawn inside it are anchored to that centre.
struct WideRect {
    FixedRect rect;
    int32_t centre;
};

// Holds references to the workload, parameters and output, so it must not outlive the call that
// creates it.
class PairLayout {
public:
    PairLayout(const Workload& workload, uint32_t pairIndex, bool hasColorTarget, const PairLayoutParams& params,
               const RasterShaderCache* cache, const PairLayoutOutput& output)
        : w(workload), data(workload.drawData), pair(workload.fbPairs[pairIndex]), pairIndex(pairIndex),
          hasColorTarget(hasColorTarget), p(params), cache(cache), out(output) {}

    void run();

private:
    void collectWideRects();
    void layoutProjection(uint32_t projectionIndex);
    void layoutFill(const DrawCall& call, DrawRecord& record) const;
    void layoutRectangle(const DrawCall& call, DrawRecord& record) const;

    const Workload& w;
    const DrawData& data;
    const FramebufferPair& pair;
    uint32_t pairIndex;
    bool hasColorTarget;
    const PairLayoutParams& p;
    const RasterShaderCache* cache;
    const PairLayoutOutput& out;

    AspectDecision aspect;
    float a = 1.0f; // 1 / aspectRatioScale
    // F is the framebuffer width in target pixels at the horizontal scale, B the same width at the
    // vertical scale, H the target height and X half the spare width. W 320 with scales 4 and 3
    // gives F 1280, B 960 and X 160.
    float F = 0, B = 0, H = 0, X = 0;
    uint32_t W = 0;
    uint32_t P = 0; // colour image width
    bool logging = false;
    std::vector<WideRect> wideRects;
    // Record index of the open vertex test, or -1. It is an index and not a pointer because
    // records are appended while the test is open.
    int32_t activeVertexTest = -1;
    // Next free slot among the indices that vertex tests write. It never restarts within the pair,
    // so later tests do not overlap earlier ones.
    uint32_t destinationIndex = 0;
    uint32_t processed = 0;

    // Per projection.
    float2 screenScale{1.0f, 1.0f};
    float2 screenOffset;
    float stretch3D = 1.0f;
    rhi::RenderViewport projectionViewport;
};

void PairLayout::run() {
    W = p.framebufferWidth;
    P = pair.colorWidth;
    F = p.resolutionScale.x * float(W);
    B = p.resolutionScale.y * float(W);
    H = float(p.targetHeight);
    X = F / 2 - B / 2;
    aspect = decideAspect(pair.scissorRect, p);
    a = 1.0f / aspect.aspectRatioScale;

    const uint64_t frame = fbLogFrameNumber();
    logging = fbLogActive();
    if (logging) {
        const FixedRect& s = pair.scissorRect;
        fbLogPrint("[%s %llu] renderer pair %u: scissorRect (%d,%d)-(%d,%d) ratio %.4f vs source %.4f -> adjustRatio %d "
                   "aspectRatioScale %.4f, fb %ux%u target %ux%u misalign %.1f",
                   fbLogTag(), (unsigned long long)frame, pairIndex, s.ulx, s.uly, s.lrx, s.lry, aspect.ratio,
                   p.sourceAspectRatio, aspect.sourceMatch ? 1 : 0, aspect.aspectRatioScale, p.framebufferWidth,
                   p.framebufferHeight, p.targetWidth, p.targetHeight, p.horizontalMisalignment);
    }
    collectWideRects();
    // The limit covers the whole pair: processed is not reset between projections.
    for (uint32_t i = 0; i < pair.projectionCount && processed < p.drawCallLimit; i++) layoutProjection(i);
}

// Looks through all pairs of the workload that share this colour address, not just the current
// one, because a rectangle here may belong over a 3D view drawn in another pair. Only perspective
// areas without an origin qualify.
void PairLayout::collectWideRects() {
    for (uint32_t i = 0; i < w.fbPairCount; i++) {
        const FramebufferPair& other = w.fbPairs[i];
        if (other.colorAddress != pair.colorAddress) continue;
        for (uint32_t j = 0; j < other.projectionCount; j++) {
            const Projection& projection = other.projections[j];
            if (projection.type != ProjectionType::Perspective || projection.scissorRect.isNull()) continue;
            const uint32_t t = projection.transformGroupIndex;
            const FixedRect r = projection.scissorRect.intersection(transformViewportRect(data, t));
            if (r.isEmpty() || originOf(data, t) != NoOrigin || !w.projectionCoversWidth(other, projection)) continue;
            // Quarter pixels: the area must fall short of the image width by more than 8 pixels.
            // For a 320 pixel image the width must be below 1248.
            if (int64_t(r.lrx) - r.ulx < int64_t(P) * 4 - 32) wideRects.push_back({r, (r.ulx + r.lrx) / 2});
        }
    }
}

void PairLayout::layoutProjection(uint32_t projectionIndex) {
    const Projection& projection = pair.projections[projectionIndex];
    // Calls of a skipped projection add no records and do not count towards the draw limit.
    if (projection.scissorRect.isNull()) return;
    screenScale = {1.0f, 1.0f};
    // Clip space is 2 units across F pixels, so 1 / F is half a pixel; y points up, hence the
    // minus sign.
    screenOffset = {1.0f / F, -1.0f / H};
    stretch3D = a;
    const uint32_t t = projection.transformGroupIndex;
    const uint32_t o = originOf(data, t);
    const float2 scale = p.resolutionScale;
    const float e = p.extendedAspectPercentage;

    if (projection.is3D()) {
        const FixedRect v = transformViewportRect(data, t);
        const FixedRect r = projection.scissorRect.intersection(v);
        FixedRect d = pair.computeDrawColorRect();
        if (d.isNull()) d = projection.scissorRect;
        // The slack of 160 is 40 pixels on either side, so a view with modest borders still counts
        // as covering the drawn area.
        const bool covers = !r.isEmpty() && r.ulx <= d.ulx + 160 && d.lrx - 160 <= r.lrx;
        const bool horizontal = !r.isEmpty() && r.width(true, true) > r.height(true, true);
        bool useWideViewport = o == NoOrigin && covers && horizontal;
        // A narrower view can still be widened when the workload has a matching projection on the
        // same colour image; otherwise it would be squeezed as an inset.
        if (!useWideViewport && o == NoOrigin && !r.isEmpty() && int64_t(r.lrx) - r.ulx < int64_t(P) * 4 - 32)
            useWideViewport = w.findMatchingProjection(pair.colorAddress, r);
        if (logging) {
            const FixedRect& s = projection.scissorRect;
            fbLogPrint("[%s %llu] renderer pair %u proj %u type %d transforms %u calls %u: projScissor (%d,%d)-(%d,%d) "
                       "viewport&scissor (%d,%d)-(%d,%d) origin %u -> covers %d horizontal %d useWideViewport %d",
                       fbLogTag(), (unsigned long long)fbLogFrameNumber(), pairIndex, projectionIndex,
                       int32_t(projection.type), t, projection.drawCallCount, s.ulx, s.uly, s.lrx, s.lry, r.ulx, r.uly,
                       r.lrx, r.lry, o, covers ? 1 : 0, horizontal ? 1 : 0, useWideViewport ? 1 : 0);
        }
        if (useWideViewport) {
            stretch3D = 1.0f;
        } else {
            // Squeezes the picture back to its own proportions, for example 960 / 1280 = 0.75. A
            // forced aspect uses its own factor, which need not equal B / F.
            screenScale.x = aspect.forced ? a : B / F;
            // Slides the squeezed picture towards its origin. With F 1280, X 160 and e 1, origin 0
            // gives -160 / 640 = -0.25, so a picture 0.75 wide spans -1 to 0.5 and sits at the
            // left edge; origin 512 gives 0. With e 0 it stays centred.
            if (o < NoOrigin) screenOffset.x = ((float(o) * X / 512.0f * e + (1.0f - e) * X) - X) / (F / 2) + 1.0f / F;
        }
        projectionViewport = scaleRectToViewport(v, scale, W, stretch3D, e, 0.0f, o, o);
    }

    for (uint32_t c = 0; c < projection.drawCallCount && processed < p.drawCallLimit; c++, processed++) {
        const DrawCall& call = projection.drawCalls[c];
        // A processed call adds one entry here, one record and one group entry, whichever branch
        // it takes. Even the call that ends a vertex test does so, which keeps the lists in step.
        out.renderIndices.push_back({call.workloadIndex, call.faceIndicesStart, call.tileIndex, call.tileCount, call.debugColor});
        const uint32_t recordIndex = uint32_t(out.records.size());
        DrawRecord& record = out.records.emplace_back();
        // A fill rectangle is a clear of its rectangle; a fill-mode
        // triangle draws its own pixels.
        if (call.cycleType() == 3 && projection.type == ProjectionType::Rectangle) {
            layoutFill(call, record);
        } else if (call.vertexTestMode == 1) {
            record.kind = DrawRecord::VertexTest;
            // Reading starts after the call's own first triangle, hence the + 3. The index count
            // starts at 0 and grows with the tested 3D draws that follow.
            record.vertexTest = {scale, call.vertexTestIndex, call.faceIndicesStart + 3, destinationIndex, 0};
            activeVertexTest = int32_t(recordIndex);
        } else if (call.vertexTestMode == 2) {
            activeVertexTest = -1;
        } else {
            record.renderParams = renderParamsOf(data, call);
            record.pipeline = pipelineFor(cache, record.renderParams, p);
            record.triangleCount = call.triangleCount;
            const bool tested = activeVertexTest >= 0;
            record.flags = tested ? DrawRecord::FlagVertexTestIndices : 0;
            if (projection.is3D()) {
                record.kind = DrawRecord::Indexed3D;
                // A tested draw reads the indices its test writes, not the original ones. After a
                // first test starting at 0, draws of 10 and 4 triangles start at 0 and 30, and the
                // next test begins at 42.
                record.start = tested ? destinationIndex : call.faceIndicesStart;
                record.screenScale = screenScale;
                record.screenOffset = screenOffset;
                // The stretched scissor can reach past the viewport, so it is cut to it.
                record.scissor = clampScissorToViewport(
                    projectionViewport, scaleRectToScissor(call.scissor, scale, W, stretch3D, e, 0, call.scissorOrigins[0],
                                                           call.scissorOrigins[1]));
                if (tested) {
                    out.records[size_t(activeVertexTest)].vertexTest.indexCount += 3 * call.triangleCount;
                    destinationIndex += 3 * call.triangleCount;
                }
            } else if (projection.type == ProjectionType::Triangle) {
                record.kind = DrawRecord::ScreenTriangles;
                record.start = call.triPositionStart;
                record.screenScale = screenScale;
                record.screenOffset = screenOffset;
                // There is no viewport clamp here: projectionViewport is set only by 3D
                // projections and may still hold an earlier one's.
                record.scissor = scaleRectToScissor(call.scissor, scale, W, a, e, 0, call.scissorOrigins[0],
                                                    call.scissorOrigins[1]);
            } else if (projection.type == ProjectionType::Rectangle) {
                layoutRectangle(call, record);
            }
        }
        out.group.push_back(recordIndex);
    }
}

void PairLayout::layoutFill(const DrawCall& call, DrawRecord& record) const {
    record.kind = DrawRecord::FillClear;
    // A debug colour wins over both fill interpretations. Without a colour target the fill value
    // is read as a depth.
    if (call.debugColor != 0) record.clearValue = unpackRGBA8(call.debugColor);
    else if (!hasColorTarget) record.clearValue = {decodeN64Depth(uint16_t(call.fillColor)), 0.0f, 0.0f, 0.0f};
    else record.clearValue = fillColorValue(call.fillColor, pair.colorSiz);

    // A fill across the whole pair scissor keeps its full width, so it also clears the areas
    // beside squeezed content. Narrower fills are squeezed like the content around them.
    const bool stretched = !spansHorizontally(pair.scissorRect, call.rect);
    const float stretch = stretched ? a : 1.0f;
    const int32_t misalignment = stretched ? int32_t(p.horizontalMisalignment) : 0;
    const float e = p.extendedAspectPercentage;
    rhi::RenderRect rect = scaleRectToScissor(call.rect, p.resolutionScale, W, stretch, e, misalignment,
                                              call.rectOrigins[0], call.rectOrigins[1]);
    if (!call.scissor.isNull()) {
        const rhi::RenderRect s = scaleRectToScissor(call.scissor, p.resolutionScale, W, stretch, e, misalignment,
                                                     call.scissorOrigins[0], call.scissorOrigins[1]);
        rect.top = std::max(rect.top, s.top);
        rect.bottom = std::min(rect.bottom, s.bottom);
        // The scissor trims the sides only when it is more than 4 pixels short of the image on at
        // least one side; top and bottom are trimmed in either case.
        if (call.scissor.ulx > 16 || int64_t(call.scissor.lrx) < int64_t(P) * 4 - 16) {
            rect.left = std::max(rect.left, s.left);
            rect.right = std::min(rect.right, s.right);
        }
    }
    record.clearRect = rect;
}

// Reads record.renderParams for the noise test, so the caller must fill them in first.
void PairLayout::layoutRectangle(const DrawCall& call, DrawRecord& record) const {
    record.kind = DrawRecord::Rectangles;
    record.start = call.triPositionStart;
    const FixedRect& ps = pair.scissorRect;
    const float e = p.extendedAspectPercentage;
    bool tileCopy = false;
    for (uint32_t i = 0; i < call.tileCount && call.tileIndex + i < data.drawTiles.size(); i++)
        tileCopy = tileCopy || data.drawTiles[call.tileIndex + i].servedByTileCopy != 0;
    const bool noOrigins = call.rectOrigins[0] == NoOrigin && call.rectOrigins[1] == NoOrigin;
    const bool spans = noOrigins && spansHorizontally(ps, call.rect);
    const uint32_t mode = call.scissorAlignMode;
    // Mode 2 forces the squeeze and modes 1 and 3 prevent it. In other modes, tile copies and
    // rectangles spanning the pair keep their full width.
    const bool stretched = (!tileCopy && !spans && mode != 1 && mode != 3) || mode == 2;
    const float stretch = stretched ? a : 1.0f;
    const float misalignment = stretched ? p.horizontalMisalignment : 0.0f;

    uint32_t origins[2] = {call.rectOrigins[0], call.rectOrigins[1]};
    if (noOrigins && stretch != 1.0f && !wideRects.empty() && P != 0) {
        for (const WideRect& wide : wideRects) {
            if (!wide.rect.fullyContains(call.rect)) continue;
            // Converts the centre from quarter pixels to 1024ths of the image width. For a 320
            // pixel image, a centre of 960 (pixel 240) becomes 768. The first area that contains
            // the rectangle decides.
            const long anchored = std::lround(double(wide.centre) * 1024.0 / double(P * 4));
            // Clamping comes before the conversion to unsigned, where a negative centre would wrap
            // to a huge origin.
            origins[0] = origins[1] = uint32_t(std::clamp<long>(anchored, 0, 1024));
            break;
        }
    }
    // A scissor within 4 pixels of both sides of the pair's is left unsqueezed, so it does not cut
    // rectangles that reach further out.
    const bool scissorSpans = call.scissorOrigins[0] == NoOrigin && call.scissorOrigins[1] == NoOrigin &&
                              call.scissor.ulx <= ps.ulx + 16 && call.scissor.lrx >= ps.lrx - 16;

    const rhi::RenderViewport vp =
        scaleRectToViewport(call.rect, p.resolutionScale, W, stretch, e, misalignment, origins[0], origins[1]);
    float x = vp.x, width = vp.width;
    const bool touchesLeft = call.rect.ulx <= ps.ulx + 16;
    const bool touchesRight = ps.lrx - 16 <= call.rect.lrx;
    // An untextured rectangle touching just one side is extended to that side, so squeezing leaves
    // no gap. With W 320, scale 4 and stretch 0.75, pixels 0 to 100 would cover 160 to 460;
    // extended, they cover 0 to 460.
    if (noOrigins && origins[0] == NoOrigin && stretch != 1.0f && call.tileCount == 0 && touchesLeft != touchesRight) {
        const rhi::RenderViewport full = scaleRectToViewport(ps, p.resolutionScale, W, 1.0f, e, 0.0f, NoOrigin, NoOrigin);
        if (!touchesLeft) {
            width = full.x + full.width - vp.x;
        } else {
            x = full.x;
            width = vp.x + vp.width - full.x;
        }
    }
    float y = vp.y, height = vp.height;
    if (mode == 3 && !call.scissor.isNull()) {
        // The factor 0.125 halves the sum and turns quarter pixels into pixels. Mode 3 is not
        // squeezed, so its height grows about the scissor's centre instead: with centre 360 and
        // scale 4/3, y 180 and height 360 become 120 and 480.
        const float centre = float(call.scissor.uly + call.scissor.lry) * 0.125f * p.resolutionScale.y;
        height = vp.height * aspect.aspectRatioScale;
        y = (vp.y - centre) * aspect.aspectRatioScale + centre;
    }
    record.screenScale = {width / F, height / H};
    // The offset is the rectangle's centre in clip space plus half a pixel. With F 1280, x 0 and
    // width 640 the centre is (320 - 640) / 640 = -0.5.
    record.screenOffset = {((width * 0.5f + x) - F / 2) / (F / 2) + 1.0f / F, (H / 2 - (height * 0.5f + y)) / (H / 2) - 1.0f / H};
    if (p.postBlendNoise) {
        const bool noise = (record.renderParams.omH & 0xC0) == 0x80 && (record.renderParams.omL & 0x30) == 0;
        if (noise) record.flags |= DrawRecord::FlagNoise;
        if (p.postBlendNoiseNegativeOnly) record.flags |= DrawRecord::FlagNoiseDarkenOnly;
    }
    // Uses the call's own scissor origins, not the anchor borrowed from a 3D area above.
    record.scissor = scaleRectToScissor(call.scissor, p.resolutionScale, W, scissorSpans ? 1.0f : stretch, e,
                                        scissorSpans ? 0 : int32_t(misalignment), call.scissorOrigins[0],
                                        call.scissorOrigins[1]);
}

} // namespace

// Appends to the output lists without clearing them. pairIndex must be a valid index into the
// workload's pairs, as it is not checked.
void layoutFramebufferPair(const Workload& workload, uint32_t pairIndex, bool hasColorTarget,
                           const PairLayoutParams& params, const RasterShaderCache* shaderCache,
                           const PairLayoutOutput& output) {
    PairLayout(workload, pairIndex, hasColorTarget, params, shaderCache, output).run();
}

} // namespace Prism
