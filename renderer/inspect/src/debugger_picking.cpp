// Right-click picking of the draw calls under the cursor and the popup that
// lists them.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "prism/debugger_inspector.h"
#include "prism/frame/workload.h"
#include "prism/transform_math.h"

namespace Prism {

namespace {

// OpenPopup and BeginPopup must use the same string at the same level of ImGui's id stack, or the
// popup never appears.
constexpr const char* PopupId = "##popupCallindices";

const char* projectionTypeName(uint32_t type) {
    switch (type) {
    case ProjectionType::Perspective: return "Perspective";
    case ProjectionType::Orthographic: return "Orthographic";
    case ProjectionType::Rectangle: return "Rectangle";
    case ProjectionType::Triangle: return "Triangle";
    default: return "Unknown";
    }
}

// Vertex i of a non-indexed triangle list (x, y, z, w), or false when the
// list does not reach it.
bool triangleVertex(const DrawData& data, uint64_t i, float4& out) {
    // Vertex i needs floats 4i to 4i + 3, so vertex 2 requires a list of at least 12. The 64-bit
    // index keeps the multiplication from wrapping.
    if ((i + 1) * 4 > data.triPositionFloats.size()) return false;
    const float* f = &data.triPositionFloats[i * 4];
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

// Screen position of the vertex at face index n of an indexed call.
bool indexedVertex(const DrawData& data, uint64_t n, float4& out) {
    // Both steps are checked: the face index must exist, and the vertex it names must have a
    // screen position.
    if (n >= data.faceIndices.size() || data.faceIndices[n] >= data.screenPositions.size()) return false;
    out = data.screenPositions[data.faceIndices[n]];
    return true;
}

// The depth of the call's first triangle that covers the cursor with a
// depth in 0..1; false when none does.
bool triangleCallDepth(const DrawData& data, const DrawCall& call, bool indexed, const float2& cursor, float& depth) {
    for (uint32_t t = 0; t < call.triangleCount; t++) {
        float4 v[3];
        bool found = true;
        for (uint32_t i = 0; i < 3; i++) {
            found = found && (indexed ? indexedVertex(data, uint64_t(call.faceIndicesStart) + 3 * t + i, v[i])
                                      : triangleVertex(data, uint64_t(call.triPositionStart) + 3 * t + i, v[i]));
        }
        // A vertex outside the lists ends the search for the whole call, since the triangles after
        // it lie further along the same list.
        if (!found) return false;
        const float2 uv = barycentricCoordinates(cursor, v[0], v[1], v[2]);
        // Written as a negated test so that NaN coordinates, which a triangle without area can
        // produce, count as a miss.
        if (!(uv.x >= 0.0f && uv.y >= 0.0f && uv.x + uv.y <= 1.0f)) continue;
        // Interpolates depth across the triangle: vertex depths 0.2, 0.4 and 0.6 at uv (0.5, 0.25)
        // give 0.2 + 0.1 + 0.1 = 0.4.
        const float z = v[0].z + (v[1].z - v[0].z) * uv.x + (v[2].z - v[0].z) * uv.y;
        if (z >= 0.0f && z <= 1.0f) {
            depth = z;
            return true;
        }
    }
    return false;
}

} // namespace

std::string DebuggerInspector::framebufferPairLabel(uint32_t pairIndex) {
    return "Framebuffers #" + std::to_string(pairIndex);
}

std::string DebuggerInspector::projectionLabel(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex) {
    return std::string(projectionTypeName(workload.fbPairs[pairIndex].projections[projectionIndex].type)) + " #" +
           std::to_string(projectionIndex);
}

uint32_t DebuggerInspector::totalDrawCalls(const Workload& workload) {
    uint32_t total = 0;
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) total += pair.projections[j].drawCallCount;
    }
    return total;
}

// The indices are checked from the outside in, because each one is needed to reach the count that
// bounds the next.
bool DebuggerInspector::isValidCall(const Workload& workload, const CallIndices& call) {
    if (call.framebufferPairIndex >= workload.fbPairCount) return false;
    const FramebufferPair& pair = workload.fbPairs[call.framebufferPairIndex];
    return call.projectionIndex < pair.projectionCount &&
           call.callIndex < pair.projections[call.projectionIndex].drawCallCount;
}

std::vector<PickedCall> DebuggerInspector::callsUnderCursor(const Workload& workload, const float2& cursor) {
    const DrawData& data = workload.drawData;
    // Rectangles are stored in quarter pixels, so the cursor is scaled and rounded to match: 10.3
    // becomes 41. Triangles are tested against the unscaled cursor.
    const int32_t xq = int32_t(std::lround(cursor.x * 4.0f));
    const int32_t yq = int32_t(std::lround(cursor.y * 4.0f));
    const uint32_t total = totalDrawCalls(workload);
    std::vector<PickedCall> hits;
    uint32_t counter = 0;
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            const Projection& projection = pair.projections[j];
            // The counter advances for every call, not just rectangles, so it gives the call's
            // place in the whole frame.
            for (uint32_t k = 0; k < projection.drawCallCount; k++, counter++) {
                const DrawCall& call = projection.drawCalls[k];
                float depth = 0.0f;
                bool hit;
                if (projection.type == ProjectionType::Rectangle) {
                    // Later rectangles are drawn over earlier ones: nearer.
                    hit = call.rect.contains(xq, yq);
                    // With 4 calls in total the depths run 1.0, 0.75, 0.5, 0.25. They stay within
                    // the 0 to 1 range of triangle depths, so both kinds sort together. The total
                    // cannot be 0 inside this loop.
                    depth = 1.0f - float(counter) / float(total);
                } else {
                    hit = triangleCallDepth(data, call, projection.is3D(), cursor, depth);
                }
                if (hit) hits.push_back({{p, j, k}, depth});
            }
        }
    }
    std::sort(hits.begin(), hits.end(), [](const PickedCall& a, const PickedCall& b) { return a.depth < b.depth; });
    // A call is listed once, at its nearest depth.
    const auto key = [](const CallIndices& c) { return std::tuple(c.framebufferPairIndex, c.projectionIndex, c.callIndex); };
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    // insert reports false for a key already present, and that entry is removed. The sort has to
    // come first, as it makes the entry that is kept the nearest one.
    std::erase_if(hits, [&](const PickedCall& hit) { return !seen.insert(key(hit.indices)).second; });
    return hits;
}

void DebuggerInspector::pickCallUnderCursor(Workload& workload, const float2& cursor) {
    const std::vector<PickedCall> hits = callsUnderCursor(workload, cursor);
    // A click that hits nothing leaves the current list as it is and opens no popup.
    if (hits.empty()) return;
    popupCalls.clear();
    for (const PickedCall& hit : hits) popupCalls.push_back(hit.indices);
    ImGui::OpenPopup(PopupId);
}

// Draws the popup and returns true when a call was clicked, otherwise the current revealSelection.
bool DebuggerInspector::drawCallIndicesPopup(Workload& workload) {
    // The hover is cleared on every run and set again below if the cursor is still on an entry, so
    // updateCallColors stops keeping a highlight once the cursor leaves.
    clearHovered();
    if (!ImGui::BeginPopup(PopupId)) {
        popupCalls.clear();
        return revealSelection;
    }
    for (const CallIndices& call : popupCalls) {
        // The frame may have changed under an open popup.
        if (!isValidCall(workload, call)) continue;
        const std::string label = framebufferPairLabel(call.framebufferPairIndex) + " - " +
                                  projectionLabel(workload, call.framebufferPairIndex, call.projectionIndex) +
                                  " - Call #" + std::to_string(call.callIndex);
        const bool clicked = ImGui::Selectable(label.c_str());
        if (ImGui::IsItemHovered()) {
            highlightCall(workload, call);
            // Marking the call as hovered makes updateCallColors skip it, so the highlight written
            // just before survives the recolouring.
            setHovered(call);
        }
        if (clicked) {
            selectCall(call);
            ImGui::CloseCurrentPopup();
            // EndPopup is due on every path after BeginPopup has returned true, including this
            // early return, and must not be called when it returned false.
            ImGui::EndPopup();
            return true;
        }
    }
    ImGui::EndPopup();
    return revealSelection;
}

} // namespace Prism
