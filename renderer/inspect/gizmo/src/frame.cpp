// The gizmo frame: starting it, sorting the depth-sorted set, handing the
// batches out, merging contexts, and the visibility queries.
#include <algorithm>
#include <iterator>

#include "prism/gizmo/context.h"

namespace Prism {

namespace {

// Indexed by primitive kind, the same number that gives a list's place within its layer's group of
// three.
constexpr uint32_t kVerticesPer[3] = {3, 2, 1};

// first points into the vertex list being sorted, so it goes stale when that list is rewritten and
// has to be set again.
struct SortEntry {
    float key;
    GizmoVertex* first;
};

// Sort entries per primitive kind and the list each sorted list is rebuilt
// in before it is copied back: shared by every context and kept for the
// whole run, so a steady sorted scene stops allocating once they have grown.
struct SortScratch {
    GizmoArray<SortEntry> entries[3];
    GizmoArray<GizmoVertex> rebuilt[3];
};

// Shared without a lock, so two contexts must not sort at the same time on different threads.
SortScratch& sortScratch() {
    static SortScratch scratch;
    return scratch;
}

} // namespace

// True just for the frame in which the key goes from up to down; it compares the two snapshots
// that newFrame takes.
bool GizmoContext::wentDown(GizmoKey key) const {
    const int k = static_cast<int>(key);
    return keysHeldNow[k] && !keysHeldBefore[k];
}

// Empties the lists but keeps the layers, then takes in this frame's input. Pointers in batches
// from the previous frame are no longer valid afterwards.
void GizmoContext::newFrame() {
    primitiveMode = GizmoPrimitiveMode::None;
    primitive = GizmoNoPrimitive;
    for (auto& set : vertexLists)
        for (GizmoArray<GizmoVertex>* list : set) list->clear();
    drawBatches.clear();
    for (GizmoArray<GizmoTextItem>* list : textLists) list->clear();
    textBatches.clear();
    textBuffer.clear();
    sortedThisFrame = false;
    input.eyeDirection = normalize(input.eyeDirection);
    // The old state has to be saved before the new one overwrites it, or wentDown would see no
    // change.
    std::copy(std::begin(keysHeldNow), std::end(keysHeldNow), keysHeldBefore);
    std::copy(std::begin(input.keysHeld), std::end(input.keysHeld), keysHeldNow);

    activePlaneCount = 0;
    // Orthographic views skip plane 0, which setCullPlanes builds from the lower depth bound.
    // Planes with an infinite w are dropped, so the visibility tests do not work with them.
    for (int i = input.orthographic ? 1 : 0; i < 6; ++i)
        if (!gizmoIsInfinite(input.cullPlanes[i].w)) activePlanes[activePlaneCount++] = input.cullPlanes[i];

    const bool toolChanged = wentDown(GizmoKey::TranslateMode) || wentDown(GizmoKey::RotateMode) ||
                             wentDown(GizmoKey::ScaleMode);
    // When several of these keys go down in one frame, translate wins over rotate and rotate over
    // scale.
    if (wentDown(GizmoKey::TranslateMode)) transformTool = GizmoTool::Translate;
    else if (wentDown(GizmoKey::RotateMode)) transformTool = GizmoTool::Rotate;
    else if (wentDown(GizmoKey::ScaleMode)) transformTool = GizmoTool::Scale;
    // The hot or active handle may belong to the previous tool, so the interaction starts afresh.
    if (toolChanged) clearInteraction();
    if (wentDown(GizmoKey::ToggleLocal)) {
        localAxes = !localAxes;
        clearInteraction();
    }
}

// Builds the batches in drawing order: the unsorted set first, then the sorted one. Batches point
// straight into the lists and the text buffer, so add nothing more until they have been consumed.
void GizmoContext::endFrame() {
    for (uint32_t i = 0; i < vertexLists[0].size; ++i) {
        GizmoArray<GizmoVertex>& list = *vertexLists[0][i];
        // Undoes the layer * 3 + kind layout: list 7 is kind 1 of layer 2.
        if (!list.empty()) drawBatches.push_back({layerIds[i / 3], i % 3, list.data, list.size});
    }
    if (!sortedThisFrame) sortAndBatch();
    for (uint32_t i = 0; i < textLists.size; ++i) {
        GizmoArray<GizmoTextItem>& list = *textLists[i];
        if (!list.empty()) textBatches.push_back({layerIds[i], list.data, list.size, textBuffer.data});
    }
}

// Sorts each kind on its own, then merges the three sorted runs layer by layer into as few batches
// as the depth order allows.
void GizmoContext::sortAndBatch() {
    SortScratch& scratch = sortScratch();
    for (uint32_t layer = 0; layer < layerIds.size; ++layer) {
        // Each primitive keyed by its mean squared distance from the eye,
        // far first; the list is rebuilt in that order.
        for (uint32_t kind = 0; kind < 3; ++kind) {
            GizmoArray<SortEntry>& entries = scratch.entries[kind];
            GizmoArray<GizmoVertex>& list = *vertexLists[1][layer * 3 + kind];
            const uint32_t per = kVerticesPer[kind];
            // Cleared before the empty check, because the merge below reads these entries and
            // would otherwise pick up those of the previous layer.
            entries.clear();
            if (list.empty()) continue;
            // An incomplete primitive at the end of the list gets no entry and so drops out of the
            // rebuilt list.
            for (uint32_t v = 0; v + per <= list.size; v += per) {
                float key = 0;
                for (uint32_t j = 0; j < per; ++j) key += length2(list[v + j].position - input.eyePosition);
                entries.push_back({key / static_cast<float>(per), list.data + v});
            }
            std::sort(entries.begin(), entries.end(),
                      [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
            // Built apart from the list because the entries still point into it; writing in place
            // would overwrite vertices not yet copied.
            GizmoArray<GizmoVertex>& rebuilt = scratch.rebuilt[kind];
            rebuilt.clear();
            for (const SortEntry& entry : entries) rebuilt.append(entry.first, per);
            list.clear();
            list.append(rebuilt);
            // Entry e now sits at position e in the sorted list, so its pointer is moved there for
            // the merge.
            for (uint32_t e = 0; e < entries.size; ++e) entries[e].first = list.data + e * per;
        }

        // Merge the three kinds far to near; ties keep the current batch going.
        uint32_t heads[3] = {0, 0, 0};
        uint32_t kind = GizmoTriangles;
        bool first = true;
        for (;;) {
            int best = -1;
            for (uint32_t c = 0; c < 3; ++c) {
                // The scan starts at the current kind and the comparison is strict, so an equal
                // key does not force a new batch.
                const uint32_t k = (kind + c) % 3;
                if (heads[k] >= scratch.entries[k].size) continue;
                if (best < 0 || scratch.entries[k][heads[k]].key > scratch.entries[best][heads[best]].key)
                    best = static_cast<int>(k);
            }
            if (best < 0) break;
            // A change of kind opens a batch, and first opens one per layer so that no batch spans
            // two layers. Triangles keyed 9 and 4 with a line keyed 6 give three batches:
            // triangle, line, triangle.
            if (first || static_cast<uint32_t>(best) != kind)
                drawBatches.push_back({layerIds[layer], static_cast<uint32_t>(best),
                                       scratch.entries[best][heads[best]].first, 0});
            first = false;
            kind = static_cast<uint32_t>(best);
            // Extending by count works because consecutive entries of one kind lie next to each
            // other in the sorted list.
            drawBatches.back().vertexCount += kVerticesPer[best];
            ++heads[best];
        }
    }
    sortedThisFrame = true;
}

void GizmoContext::draw() {
    if (!input.batchCallback) return;
    // Finishes the frame itself if no batches have been built yet.
    if (drawBatches.empty()) endFrame();
    for (const GizmoDrawBatch& batch : drawBatches) input.batchCallback(&batch);
}

// Adds the other context's vertices and text to the layers with the same ids. Merge before
// endFrame, since batches built earlier do not cover what is appended.
void GizmoContext::appendContext(const GizmoContext& other) {
    for (uint32_t id : other.layerIds) {
        // Push and pop create a missing layer and leave the current one as it was.
        pushLayer(id);
        popLayer();
    }
    for (int set = 0; set < 2; ++set)
        for (uint32_t i = 0; i < other.vertexLists[set].size; ++i) {
            const uint32_t layer = layerIndex(other.layerIds[i / 3]);
            vertexLists[set][layer * 3 + i % 3]->append(*other.vertexLists[set][i]);
        }
    for (uint32_t i = 0; i < other.textLists.size; ++i) {
        // The size before the append is what shifts the copied offsets: with 100 characters
        // present, offset 12 becomes 112.
        const uint32_t base = textBuffer.size;
        textBuffer.append(other.textBuffer);
        GizmoArray<GizmoTextItem>& mine = *textLists[layerIndex(other.layerIds[i])];
        for (GizmoTextItem item : *other.textLists[i]) {
            item.offset += base;
            mine.push_back(item);
        }
    }
}

// Counts both the unsorted and the sorted set over the layers.
uint32_t GizmoContext::primitiveCount(GizmoPrimitive kind) const {
    uint32_t vertices = 0;
    for (uint32_t layer = 0; layer < layerIds.size; ++layer)
        for (const auto& set : vertexLists) vertices += set[layer * 3 + kind]->size;
    return vertices / kVerticesPer[kind];
}

uint32_t GizmoContext::textCount() const {
    uint32_t count = 0;
    for (const GizmoArray<GizmoTextItem>* list : textLists) count += list->size;
    return count;
}

// Sums the larger product per axis, which is the box corner furthest along the plane normal. With
// normal (1, 0, 0), w 5 and x from -1 to 2, reach is 2, and 2 - 5 is negative, so the box is
// hidden. A box outside near a frustum corner can still pass.
bool GizmoContext::isVisible(const GizmoVec3& boxMin, const GizmoVec3& boxMax) const {
    for (uint32_t i = 0; i < activePlaneCount; ++i) {
        const GizmoVec4& p = activePlanes[i];
        float reach = 0;
        for (int a = 0; a < 3; ++a) reach += gizmoMax(p[a] * boxMin[a], p[a] * boxMax[a]);
        if (reach - p.w < 0) return false;
    }
    return true;
}

bool GizmoContext::isVisible(const GizmoVec3& centre, float radius) const {
    for (uint32_t i = 0; i < activePlaneCount; ++i)
        if (dot(activePlanes[i].xyz(), centre) - activePlanes[i].w < -radius) return false;
    return true;
}

// Hidden when its vertices all lie behind one plane. Points and lines are given a radius from
// their pixel size, so a thick line just outside still counts. vertices must hold a whole
// primitive of this kind.
bool GizmoContext::isVisible(const GizmoVertex* vertices, GizmoPrimitive kind) const {
    const uint32_t count = kVerticesPer[kind];
    for (uint32_t i = 0; i < activePlaneCount; ++i) {
        bool inside = false;
        for (uint32_t v = 0; v < count && !inside; ++v) {
            const float radius =
                kind == GizmoTriangles ? 0.0f : worldSizeForPixels(vertices[v].position, vertices[v].size);
            inside = dot(activePlanes[i].xyz(), vertices[v].position) - activePlanes[i].w > -radius;
        }
        if (!inside) return false;
    }
    return true;
}

void GizmoContext::setCullPlanes(const GizmoMat4& m, bool clipDepthMinusOneToOne) {
    const GizmoVec4 r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
    // In the order near, far, top, right, bottom, left for a conventional depth range.
    const GizmoVec4 planes[6] = {clipDepthMinusOneToOne ? r3 + r2 : r2, r3 - r2, r3 - r1, r3 - r0, r3 + r1, r3 + r0};
    for (int i = 0; i < 6; ++i) {
        // The row sums give planes of the form n.p + w >= 0; negating w gives the n.p - w form of
        // the visibility tests. Dividing by the normal's length turns results into real distances,
        // which the radius comparisons need.
        const GizmoVec4 plane(planes[i].xyz(), -planes[i].w);
        input.cullPlanes[i] = plane / length(plane.xyz());
    }
}

} // namespace Prism
