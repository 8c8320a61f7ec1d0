/*
 * Prepares the camera matrices of a game frame for drawing between two game states, blending
 * matched cameras and correcting projections for a wider target. processProjections first copies
 * the original matrices into the adjusted and saved lists, then replaces the entries used by the
 * perspective and orthographic scenes. Adjusted entries use the current weight and saved ones the
 * previous weight. addUploads must come after it, since it uploads from the adjusted list using
 * the original list's count.
 */
#include <cmath>

#include "prism/fb_log.h"
#include "prism/framebuffers/render_processors.h"
#include "prism/transform_math.h"

namespace Prism {

namespace {

constexpr uint16_t NoViewportOrigin = 2048;

// The source of one camera's in-between matrices.
struct InterpolationSource {
    // Points into the game frame's match records, and stays null when findSource fails.
    const TransformMatch* match = nullptr;
    float4x4 view;
    float4x4 projection;
};

// Succeeds only when the camera has a match whose index is valid in both previous matrix lists. An
// enabled camera override turns blending off for the whole workload, not just for the overridden
// scene.
bool findSource(const RenderProcessorParams& params, uint32_t w, uint32_t t, InterpolationSource& source) {
    const Workload& workload = params.workloads[w];
    if (params.previousGameFrame == nullptr || workload.cameraOverride.enabled) return false;
    const WorkloadMatch& record = params.gameFrame->workloadMatches[w];
    if (!record.hasPrevious || t >= record.viewProjMatches.size() || !record.viewProjMatches[t].matched) return false;
    const TransformMatch& match = record.viewProjMatches[t];
    const DrawData& previous = params.workloads[record.prevWorkloadIndex].drawData;
    if (match.prevIndex >= previous.viewTransforms.size() || match.prevIndex >= previous.projTransforms.size())
        return false;
    source = {&match, previous.viewTransforms[match.prevIndex], previous.projTransforms[match.prevIndex]};
    return true;
}

// The blend of two views through their inverses (camera placements); the
// current view when one of the three inverses does not exist.
float4x4 interpolateViewInverse(const TransformInterpolation& state, const float4x4& v0, const float4x4& v1, float w) {
    float4x4 i0, i1, result;
    if (!invertMatrix(v0, i0) || !invertMatrix(v1, i1)) return v1;
    if (!invertMatrix(state.interpolate(i0, i1, w, true), result)) return v1;
    return result;
}

float4x4 lerpElements(const float4x4& a, const float4x4& b, float w) {
    float4x4 r;
    for (int i = 0; i < 4; i++) r[i] = a[i] + (b[i] - a[i]) * w;
    return r;
}

float4x4 dividedElements(const float4x4& m, float d) {
    float4x4 r;
    for (int i = 0; i < 4; i++) r[i] = m[i] / d;
    return r;
}

// The aspect decision of one projection: whether to widen it and about
// which normalised x.
struct AspectDecision {
    // Taken from the matrix group: 0 leaves the choice to the geometry, 2 adjusts, and other
    // values leave the projection as it is.
    uint32_t mode = 0;
    bool adjust = false;
    float centre = 0.0f;
};

AspectDecision decideAspect(const Workload& workload, const FramebufferPair& pair, const Projection& projection) {
    const DrawData& d = workload.drawData;
    const uint32_t t = projection.transformGroupIndex;
    AspectDecision decision;
    // A missing group gets the list's size as its index, which fails the next check and gives mode
    // 0.
    const uint32_t group = t < d.viewProjMatrixGroups.size() ? d.viewProjMatrixGroups[t] : d.matrixGroups.size();
    decision.mode = group < d.matrixGroups.size() ? d.matrixGroups[group].aspect : 0;
    if (decision.mode != 0) {
        decision.adjust = decision.mode == 2;
        return decision;
    }

    FixedRect s = projection.scissorRect;
    if (projection.is3D()) {
        FixedRect clip;
        if (!workload.viewportClipRect(t, clip)) return decision;
        s = s.intersection(clip);
    }
    if (s.isEmpty()) return decision;

    FixedRect reference = pair.computeDrawColorRect();
    if (reference.isNull()) reference = projection.scissorRect;
    // Rectangles are in quarter pixels, so 160 allows 40 pixels of border per side. The 64-bit
    // sums cannot overflow at extreme edges.
    const bool covers = int64_t(s.ulx) <= int64_t(reference.ulx) + 160 && int64_t(s.lrx) >= int64_t(reference.lrx) - 160;
    const bool wider = s.width(true, true) > s.height(true, true);
    const uint16_t origin = t < d.viewportOrigins.size() ? d.viewportOrigins[t] : NoViewportOrigin;
    const bool full = int64_t(s.lrx) - s.ulx >= int64_t(pair.colorWidth) * 4 - 32;

    if (origin == NoViewportOrigin && covers && wider) {
        decision.adjust = true;
        // A view within 8 pixels of the full image width is adjusted about the middle, so the
        // centre stays 0.
        if (full) return decision;
    } else if (origin == NoViewportOrigin && !full && workload.findMatchingProjection(pair.colorAddress, s)) {
        decision.adjust = true;
    } else {
        return decision;
    }
    if (projection.is3D() && t < d.rspViewports.size()) {
        const RSPViewport& vp = d.rspViewports[t];
        // Turns the middle of the visible area into the viewport's normalised x; 0.125 halves the
        // sum and converts quarter pixels. An area from 0 to 640 with translate and scale 160
        // gives (80 - 160) / 160 = -0.5. A near-zero scale keeps 0 and avoids the division.
        if (std::abs(vp.scale.x) > 0.001f) decision.centre = ((s.ulx + s.lrx) * 0.125f - vp.translate.x) / vp.scale.x;
    }
    return decision;
}

// Sets the log's frame before asking whether logging is active, so the call changes log state even
// when it returns false.
bool projectionLogEnabled(uint64_t workloadId) {
    fbLogSetFrame(workloadId, "proj");
    return fbLogActive();
}

} // namespace

// Scales x by c about the normalised position b, working on the x and w columns of a row-vector
// matrix. With c 0.75 and b -0.5, a point at -0.5 stays put and one at 0.5 moves to 0.25. With c 1
// the matrix is unchanged.
void adjustProjectionAspect(float4x4& m, float c, float b) {
    for (int i = 0; i < 4; i++) {
        m[i][0] = b != 0.0f ? c * m[i][0] + (1.0f - c) * b * m[i][3] : c * m[i][0];
    }
}

// Recovers the near and far planes from a perspective matrix and returns their midpoint. For
// m[2][2] = -1.5 and m[3][2] = -5 they are 2 and 10, so the result is 6. The output may be written
// even when the function returns false, so callers must check the result.
bool projectionMidDepth(const float4x4& m, float& out) {
    if (m[2][3] != -1.0f) return false;
    if (std::abs(m[2][2] - 1.0f) < 1e-6f || std::abs(m[2][2] + 1.0f) < 1e-6f) return false;
    const float nearPlane = m[3][2] / (m[2][2] - 1.0f);
    const float farPlane = m[3][2] / (m[2][2] + 1.0f);
    out = (nearPlane + farPlane) * 0.5f;
    return std::isfinite(out) && nearPlane > 0.0f && farPlane > nearPlane;
}

void ProjectionProcessor::processProjections(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        DrawData& d = params.workloads[w].drawData;
        // Transforms that no scene refers to, or that are skipped later, keep these copies as
        // their final matrices.
        d.adjustedViewTransforms = d.viewTransforms;
        d.savedViewTransforms = d.viewTransforms;
        d.adjustedProjTransforms = d.projTransforms;
        d.savedProjTransforms = d.projTransforms;
        d.adjustedViewProjTransforms = d.viewProjTransforms;
        d.savedViewProjTransforms = d.viewProjTransforms;
    }
    const SceneList* lists[] = {&params.gameFrame->perspectiveScenes, &params.gameFrame->orthographicScenes};
    for (const SceneList* list : lists) {
        // The scene index restarts at 0 for the second list, so it identifies a scene only
        // together with the projection type.
        for (size_t i = 0; i < list->size(); i++) processSceneProjections(params, (*list)[i], i);
    }
}

void ProjectionProcessor::processSceneProjections(const RenderProcessorParams& params, const Scene& scene,
                                                  size_t sceneIndex) {
    for (const ProjectionIndex& entry : scene) {
        Workload& workload = params.workloads[entry.workloadIndex];
        const FramebufferPair& pair = workload.fbPairs[entry.pairIndex];
        const Projection& projection = pair.projections[entry.projectionIndex];
        const uint32_t t = projection.transformGroupIndex;
        DrawData& d = workload.drawData;
        if (projection.scissorRect.isNull()) continue;
        if (t >= d.viewTransforms.size() || t >= d.projTransforms.size() || t >= d.viewProjTransforms.size()) continue;

        InterpolationSource source;
        const bool interpolated = findSource(params, entry.workloadIndex, t, source);
        const AspectDecision aspect = decideAspect(workload, pair, projection);
        const bool usableScale = params.aspectRatioScale > 0.0f && std::isfinite(params.aspectRatioScale);
        // The inverse of the widening, so a scale of 1.333 narrows x to 0.75. A zero, negative or
        // non-finite scale leaves the projection alone.
        const float c = aspect.adjust && usableScale ? 1.0f / params.aspectRatioScale : 1.0f;
        const float b = aspect.centre;

        if (projectionLogEnabled(workload.id)) {
            const FixedRect& ps = projection.scissorRect;
            const FixedRect& qs = pair.scissorRect;
            fbLogPrint("[proj %llu] scene %zu pair %u proj %u type %d transforms %u aspectMode %u: projScissor "
                       "(%d,%d)-(%d,%d) pairScissor (%d,%d)-(%d,%d) -> adjustAspectRatio %d interpolated %d",
                       (unsigned long long)workload.id, sceneIndex, entry.pairIndex, entry.projectionIndex,
                       int32_t(projection.type), t, aspect.mode, ps.ulx, ps.uly, ps.lrx, ps.lry, qs.ulx, qs.uly,
                       qs.lrx, qs.lry, int(aspect.adjust), int(interpolated));
        }

        float4x4& view = d.adjustedViewTransforms[t];
        float4x4& proj = d.adjustedProjTransforms[t];
        float4x4& prevView = d.savedViewTransforms[t];
        float4x4& prevProj = d.savedProjTransforms[t];
        // Starts again from the originals, because several projections can share a transform and
        // would otherwise have the correction applied twice.
        view = d.viewTransforms[t];
        proj = d.projTransforms[t];
        d.adjustedViewProjTransforms[t] = d.viewProjTransforms[t];
        const FreeCamera& camera = workload.cameraOverride;
        if (camera.enabled && projection.type == ProjectionType::Perspective &&
            size_t(uint32_t(camera.sceneIndex)) == sceneIndex) {
            view = camera.viewMatrix;
            proj = camera.projectionMatrix;
        }
        adjustProjectionAspect(proj, c, b);

        float4x4 p0 = source.projection;
        const bool lerpProjection =
            interpolated && (source.match->interpolation.interpolateTranslation ||
                             source.match->interpolation.interpolateRotation);
        if (interpolated) {
            const TransformInterpolation& state = source.match->interpolation;
            // The previous projection gets the same correction, so the blend does not drift
            // between corrected and uncorrected shapes.
            adjustProjectionAspect(p0, c, b);
            // Copies are needed because view and proj refer to the list entries overwritten below,
            // while the second blend still needs the unblended values.
            const float4x4 v1 = view, p1 = proj;
            if (state.decompose) {
                view = state.interpolate(source.view, v1, params.weight, true);
                prevView = state.interpolate(source.view, v1, params.prevWeight, true);
            } else {
                view = interpolateViewInverse(state, source.view, v1, params.weight);
                prevView = interpolateViewInverse(state, source.view, v1, params.prevWeight);
            }
            if (lerpProjection) {
                proj = lerpElements(p0, p1, params.weight);
                prevProj = lerpElements(p0, p1, params.prevWeight);
            } else {
                // With neither translation nor rotation blended, both results use the current
                // projection.
                prevProj = p1;
            }
        } else {
            // Without a match, the saved matrices equal the adjusted ones, so the camera shows no
            // motion.
            prevView = view;
            prevProj = proj;
        }
        d.adjustedViewProjTransforms[t] = mul(view, proj);
        d.savedViewProjTransforms[t] = mul(prevView, prevProj);

        // Small 8-bit targets blend the whole transform with depth
        // normalised, so that their depth-sorted effects stay in place.
        if (lerpProjection && pair.colorWidth == 64 && pair.colorSiz == 1 &&
            projection.type == ProjectionType::Perspective) {
            float dx = 0.0f, dy = 0.0f;
            // Begins from the original projection, as proj may already be blended.
            float4x4 y = d.projTransforms[t];
            // p0 is already corrected for aspect, but that changes only the x column, so its depth
            // is unaffected. If either depth fails, the products computed above stand.
            if (projectionMidDepth(p0, dx) && projectionMidDepth(y, dy)) {
                adjustProjectionAspect(y, c, b);
                // Dividing a whole matrix by one number leaves projected positions alone, but
                // brings both matrices to a comparable w before they are blended element by
                // element.
                const float4x4 a = dividedElements(mul(source.view, p0), dx);
                const float4x4 bm = dividedElements(mul(d.viewTransforms[t], y), dy);
                d.adjustedViewProjTransforms[t] = lerpElements(a, bm, params.weight);
                d.savedViewProjTransforms[t] = lerpElements(a, bm, params.prevWeight);
            }
        }
    }
}

void ProjectionProcessor::addUploads(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        Workload& workload = params.workloads[w];
        DrawData& d = workload.drawData;
        addUpload(d.adjustedViewProjTransforms.data(), d.viewProjTransforms.size(), sizeof(float4x4),
                  workload.drawBuffers[DrawBufferSlot::ViewProjTransforms]);
    }
}

} // namespace Prism
