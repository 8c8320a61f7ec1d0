/*
 * Colours a frame's draw calls for the debug views, counts its statistics and sets up the free
 * camera from a projection. updateCallColors walks framebuffer pairs, projections and calls once,
 * adding up the statistics and writing each call's debugColor along the way. The hovered indices
 * link it to the popup: a call marked through setHovered keeps the colour highlightCall gave it,
 * while the others are recoloured on each pass.
 */
#include "prism/debugger_inspector.h"

#include "prism/frame/workload.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/transform_math.h"

namespace Prism {

namespace {

namespace CallColor {
const float4 highlight{1.0f, 0.0f, 1.0f, 0.5f};
const float4 allNative{0.25f, 0.75f, 0.25f, 0.5f};
const float4 someNative{0.25f, 0.25f, 0.75f, 0.5f};
const float4 noNative{0.75f, 0.25f, 0.25f, 0.5f};
const float4 neutral{0.25f, 0.25f, 0.25f, 0.5f};
const float4 freeGroupBase{0.0f, 0.0f, 0.25f, 0.5f};
const float4 groupBase{0.25f, 0.0f, 0.0f, 0.5f};
} // namespace CallColor

// Grades a call by how many of its tiles have a native sampler: with 3 tiles, 3 give allNative, 1
// or 2 someNative and 0 noNative. A call without tiles is neutral, which the first test must
// settle, because 0 of 0 would otherwise count as all native.
float4 nativeSamplerColor(const DrawCall& call, const DrawData& data) {
    if (call.tileCount == 0) return CallColor::neutral;
    uint32_t native = 0;
    for (uint32_t i = 0; i < call.tileCount; i++) native += data.rdpTiles[call.tileIndex + i].nativeSampler != 0;
    if (native == call.tileCount) return CallColor::allNative;
    return native == 0 ? CallColor::noNative : CallColor::someNative;
}

// Calls without a group are neutral; calls matched by position get a blue
// shade of their world index, grouped calls a red shade of their group id,
// so a group keeps its colour from frame to frame.
float4 transformGroupColor(const DrawCall& call, const DrawData& data) {
    // A world index or group the lists do not hold counts as no group.
    const uint32_t world = call.minWorldMatrix;
    // UINT32_MAX stands for a missing group: it is below no list size, so the next lookup falls
    // through to id 0, the neutral colour.
    const uint32_t group = world < data.worldMatrixGroups.size() ? data.worldMatrixGroups[world] : UINT32_MAX;
    const uint32_t id = group < data.matrixGroups.size() ? data.matrixGroups[group].id : 0;
    if (id == 0) return CallColor::neutral;
    if (id == 0xFFFFFFFFu) {
        // The generator is seeded afresh from the index, so the same index yields the same shade
        // on every call. The group branch below does this with its id.
        uint32_t state = call.minWorldMatrix;
        const float r1 = nextRandomFloat(state) * 0.75f;
        const float r2 = nextRandomFloat(state) * 0.25f;
        return CallColor::freeGroupBase + float4{0.0f, r2, r1, 0.0f};
    }
    uint32_t state = id;
    const float r1 = nextRandomFloat(state) * 0.25f;
    const float r2 = nextRandomFloat(state) * 0.75f;
    return CallColor::groupBase + float4{r2, r1, 0.0f, 0.0f};
}

} // namespace

bool DebuggerInspector::isHovered(const CallIndices& call) const {
    return call == CallIndices{hoveredFramebufferPairIndex, hoveredProjectionIndex, hoveredCallIndex};
}

void DebuggerInspector::setHovered(const CallIndices& call) {
    hoveredFramebufferPairIndex = call.framebufferPairIndex;
    hoveredProjectionIndex = call.projectionIndex;
    hoveredCallIndex = call.callIndex;
}

void DebuggerInspector::highlightCall(Workload& workload, const CallIndices& call) {
    workload.fbPairs[call.framebufferPairIndex].projections[call.projectionIndex].drawCalls[call.callIndex].debugColor =
        packColorRGBA8(CallColor::highlight);
}

FrameStats DebuggerInspector::updateCallColors(Workload& workload) {
    const DrawData& data = workload.drawData;
    FrameStats stats;
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        FramebufferPair& pair = workload.fbPairs[p];
        // The comparison is made in signed 64 bits, so a negative view index matches no pair and
        // leaves the stored address as it was.
        if (int64_t(p) == viewFramebufferIndex) {
            viewFramebufferAddress = viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
        // The last pair counts as a sync whether or not it requires one: three pairs with no
        // syncRequired give 1.
        if (pair.syncRequired || p + 1 == workload.fbPairCount) stats.rdramSyncs++;
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection& projection = pair.projections[j];
            stats.drawCalls += projection.drawCallCount;
            for (uint32_t k = 0; k < projection.drawCallCount; k++) {
                DrawCall& call = projection.drawCalls[k];
                stats.triangles += call.triangleCount;
                // The hovered call keeps the highlight the popup gave it.
                if (isHovered({p, j, k})) continue;
                // The sampler view wins when both views are on. With neither, or for a call that
                // is not 3D in the group view, the colour is reset to 0, which also removes an old
                // highlight.
                if (viewNativeSamplers) {
                    call.debugColor = packColorRGBA8(nativeSamplerColor(call, data));
                } else if (viewTransformGroups && projection.is3D()) {
                    call.debugColor = packColorRGBA8(transformGroupColor(call, data));
                } else {
                    call.debugColor = 0;
                }
            }
        }
    }
    return stats;
}

void DebuggerInspector::setFreeCameraFromProjection(const Workload& workload, uint32_t pairIndex,
                                                    uint32_t projectionIndex) {
    const uint32_t t = workload.fbPairs[pairIndex].projections[projectionIndex].transformGroupIndex;
    FreeCamera& camera = freeCamera;
    camera.enabled = true;
    camera.sceneIndex = 0;
    camera.viewMatrix = workload.drawData.viewTransforms[t];
    // A singular view (a flattened or zero matrix) has no inverse to move by.
    if (!invertMatrix(camera.viewMatrix, camera.invViewMatrix)) camera.invViewMatrix = float4x4::identity();
    camera.projectionMatrix = workload.drawData.projTransforms[t];
    // The planes and the field of view are derived from the camera's projection matrix, so it must
    // be assigned first.
    camera.nearPlane = estimateNearPlane(camera.projectionMatrix);
    camera.farPlane = estimateFarPlane(camera.projectionMatrix);
    camera.fieldOfView = estimateFieldOfView(camera.projectionMatrix);
}

// The break leaves just the inner loop, so each pair contributes its first perspective projection
// and the last such pair sets the camera. With no perspective projection the camera is unchanged.
void DebuggerInspector::setFreeCameraFromWorkload(const Workload& workload) {
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            if (pair.projections[j].type == ProjectionType::Perspective) {
                setFreeCameraFromProjection(workload, p, j);
                break;
            }
        }
    }
}

} // namespace Prism
