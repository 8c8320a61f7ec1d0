// Building a game frame (its scenes and scene lights) and the matching pass:
// world transforms by id, then the scenes, then the velocity uploads.
#include "prism/framebuffers/game_frame_matcher.h"

#include <algorithm>

#include "matching_scratch.h"
#include "prism/frame/workload_ring.h"
#include "prism/transform_math.h"

namespace Prism {

namespace matching {

// One instance per thread, so matching reuses its vectors without locking. Functions on the same
// thread share it, and a callee that refills a vector its caller is still reading would break the
// caller.
Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

// Cheapest first. std::sort does not keep the order of equal elements, so sequence breaks ties and
// makes the result the same on every run.
void sortCandidates(std::vector<Candidate>& candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.sequence < b.sequence;
    });
}

// std::unique removes only neighbouring duplicates, so the sort must come first: 5, 3, 5 becomes
// 3, 5, 5 and then 3, 5.
void sortUnique(std::vector<PackedPair>& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

} // namespace matching

namespace {

using matching::projectionOf;

// A workload's index is also its slot in workloadMatches and in the change flags, so workload
// indices must stay below this count.
constexpr uint32_t SlotCount = WorkloadRing::Size;
static_assert(SlotCount == 4);

} // namespace

// Empties the scenes in use but keeps the objects in storage, so later frames can fill them again
// without allocating.
void SceneList::clear() {
    for (size_t i = 0; i < count; i++) storage[i].clear();
    count = 0;
}

// Scenes beyond count were emptied by clear, so a reused one comes back as empty as a new one.
Scene& SceneList::append() {
    if (count == storage.size()) storage.emplace_back();
    return storage[count++];
}

// Resetting hasPrevious matters most: previousRecord then reports no match for this slot, and the
// remaining fields go unread there.
void WorkloadMatch::clear() {
    viewProjMatches.clear();
    worldMatches.clear();
    tileMatches.clear();
    lookAtMatches.clear();
    prevWorldUsed.clear();
    prevTilesUsed.clear();
    prevLookAtsUsed.clear();
    prevWorkloadIndex = 0;
    hasPrevious = false;
}

// One workload with the override enabled is enough; a frame without workloads gives false.
bool GameFrame::anyFreeCameraActive(const WorkloadQueue& queue) const {
    return std::any_of(workloadIndices.begin(), workloadIndices.end(),
                       [&](uint32_t w) { return queue.workloads[w].cameraOverride.enabled; });
}

// The result takes the sign of b, unlike the % operator: -1 and 8 give 7, while 5 and -3 give -1.
// A zero b returns a unchanged instead of dividing by zero.
int32_t positiveModulo(int32_t a, int32_t b) {
    if (b == 0) return a;
    const int32_t r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// The records exist before the first build, so a frame that was never built can still be indexed
// by slot.
GameFrameMatcher::GameFrameMatcher() {
    for (GameFrame& frame : frames) frame.workloadMatches.resize(SlotCount);
}

void GameFrameMatcher::buildGameFrame(WorkloadQueue& queue, uint32_t record, const std::vector<uint32_t>& workloads) {
    buildGameFrame(frames[record], queue.workloads, workloads);
}

MatchFlags GameFrameMatcher::matchWorkloads(WorkloadQueue& queue, uint32_t currentRecord, uint32_t previousRecord) {
    return matchWorkloads(frames[currentRecord], queue.ext.workloadWorker, queue.workloads, frames[previousRecord],
                          queue.ext.uploaderB);
}

// Tells whether two framebuffer pairs draw to the same place: address, format, pixel size and
// width of the colour image must all agree.
bool GameFrameMatcher::pairsCompatible(std::span<const Workload> workloads, const ProjectionIndex& a,
                                       const ProjectionIndex& b) {
    if (a.workloadIndex == b.workloadIndex && a.pairIndex == b.pairIndex) return true;
    const FramebufferPair& p = workloads[a.workloadIndex].fbPairs[a.pairIndex];
    const FramebufferPair& q = workloads[b.workloadIndex].fbPairs[b.pairIndex];
    if (p.colorAddress != q.colorAddress || p.colorFmt != q.colorFmt || p.colorSiz != q.colorSiz ||
        p.colorWidth != q.colorWidth) {
        return false;
    }
    // Depth addresses count only when both pairs use depth. A pair that neither reads nor writes
    // it, such as a flat overlay, can join one that does, whatever its depth address holds.
    const bool eitherWithoutDepth = !(p.depthRead || p.depthWrite) || !(q.depthRead || q.depthWrite);
    return eitherWithoutDepth || p.depthAddress == q.depthAddress;
}

// Compares with the scene's first entry alone, so small differences cannot add up along a chain of
// entries. The scene must not be empty; buildGameFrame ensures this by adding an entry to each
// scene as soon as it is appended.
bool GameFrameMatcher::isSameScene(std::span<const Workload> workloads, const Scene& scene,
                                   const ProjectionIndex& entry) {
    const ProjectionIndex& first = scene.front();
    if (!pairsCompatible(workloads, first, entry)) return false;
    const DrawData& a = workloads[entry.workloadIndex].drawData;
    const DrawData& b = workloads[first.workloadIndex].drawData;
    const uint32_t ta = projectionOf(workloads, entry).transformGroupIndex;
    const uint32_t tb = projectionOf(workloads, first).transformGroupIndex;
    constexpr float SameMatrix = 1e-6f;
    // Both the view and the projection matrix must agree within the tolerance, so two cameras that
    // share a framebuffer still form separate scenes.
    return matrixDistance(a.viewTransforms[ta], b.viewTransforms[tb]) <= SameMatrix &&
           matrixDistance(a.projTransforms[ta], b.projTransforms[tb]) <= SameMatrix;
}

// Sorts every perspective and orthographic projection of the given workloads into scenes, in
// drawing order. Calling it again on the same frame replaces the former contents, including its
// match records.
void GameFrameMatcher::buildGameFrame(GameFrame& frame, std::span<Workload> workloads,
                                      std::span<const uint32_t> indices) {
    // Until matchWorkloads runs on this frame, previousRecord must not hand out its records to a
    // later one.
    frame.matched = false;
    frame.perspectiveScenes.clear();
    frame.orthographicScenes.clear();
    frame.workloadIndices.assign(indices.begin(), indices.end());
    for (uint32_t w : indices) {
        const Workload& workload = workloads[w];
        for (uint32_t p = 0; p < workload.fbPairCount; p++) {
            const FramebufferPair& pair = workload.fbPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount; j++) {
                const uint32_t type = pair.projections[j].type;
                // Other projection types join no scene, and so take no part in scene matching or
                // scene lights.
                if (type != ProjectionType::Perspective && type != ProjectionType::Orthographic) continue;
                SceneList& list =
                    type == ProjectionType::Perspective ? frame.perspectiveScenes : frame.orthographicScenes;
                const ProjectionIndex entry{w, p, j};
                // The first scene that fits takes the entry; if none does, s ends at list.size()
                // and a new scene is appended.
                size_t s = 0;
                while (s < list.size() && !isSameScene(workloads, list[s], entry)) s++;
                Scene& scene = s < list.size() ? list.at(s) : list.append();
                scene.push_back(entry);
            }
        }
    }
    frame.presetScene = PresetScene{};
    // Needs the finished perspective scenes, because it walks them to find the projections that
    // get lights.
    appendSceneLights(frame, workloads);
    frame.workloadMatches.resize(SlotCount);
    for (WorkloadMatch& match : frame.workloadMatches) match.clear();
}

void GameFrameMatcher::appendSceneLights(GameFrame& frame, std::span<Workload> workloads) {
    // A repeated workload comes back with the projections the last build
    // already gave its lights: take those off first so counts stay put.
    for (uint32_t w : frame.workloadIndices) {
        Workload& workload = workloads[w];
        AppendedLights& appended = appendedLights[w];
        // The id must match as well as the slot: a new workload in a reused slot has lights of its
        // own, and trimming those would lose them.
        if (appended.valid && appended.workloadId == workload.id) {
            for (uint32_t p = 0; p < workload.fbPairCount; p++) {
                FramebufferPair& pair = workload.fbPairs[p];
                for (uint32_t j = 0; j < pair.projectionCount; j++) {
                    Projection& projection = pair.projections[j];
                    if (projection.type != ProjectionType::Perspective) continue;
                    // Added lights sit at the end, so shortening the list removes just those. Five
                    // lights with 2 appended keep 3; the min stops the unsigned subtraction from
                    // wrapping when fewer are left than were appended.
                    const size_t keep = projection.lights.size() - std::min<size_t>(appended.count,
                                                                                    projection.lights.size());
                    projection.lights.resize(keep);
                }
            }
        }
        // Notes the number about to be added to each perspective projection below, which the next
        // build of the same workload will take off again.
        appended = {workload.id, uint32_t(workload.lightRecords.size()), true};
    }
    for (const Scene& scene : frame.perspectiveScenes.scenes()) {
        for (const ProjectionIndex& e : scene) {
            Workload& workload = workloads[e.workloadIndex];
            std::vector<ProjectionLight>& lights =
                workload.fbPairs[e.pairIndex].projections[e.projectionIndex].lights;
            // Each projection receives the light records of its own workload, not those of the
            // other workloads in its scene.
            lights.insert(lights.end(), workload.lightRecords.begin(), workload.lightRecords.end());
        }
    }
}

// Gives (id, transform index) pairs sorted by id and then by index, the form matchById needs for
// its parallel walk. Ids 0 and 0xFFFFFFFF are skipped, as are groups with a nonzero order, so
// those transforms get no match by id.
void GameFrameMatcher::indexTransformGroups(const Workload& workload, std::vector<std::pair<uint32_t, uint32_t>>& out) {
    out.clear();
    const DrawData& data = workload.drawData;
    for (uint32_t k = 0; k < data.worldTransforms.size(); k++) {
        const MatrixGroup& group = matching::worldGroup(data, k);
        if (group.id == 0 || group.id == 0xFFFFFFFFu || group.order != 0) continue;
        out.emplace_back(group.id, k);
    }
    std::sort(out.begin(), out.end());
}

// Fetches what the previous frame itself matched for this slot, which lets matching look one frame
// further back. Null means there is no such history: that frame was not matched, the slot is out
// of range, or the workload had no partner.
const WorkloadMatch* GameFrameMatcher::previousRecord(const GameFrame& previous, uint32_t slot) {
    if (!previous.matched || slot >= previous.workloadMatches.size()) return nullptr;
    const WorkloadMatch& record = previous.workloadMatches[slot];
    return record.hasPrevious ? &record : nullptr;
}

namespace {

// Walks both sorted id indices together; an id present on both sides pairs
// one to one when the counts agree, else by cost.
void matchById(Workload& current, const Workload& previous, WorkloadMatch& record, const WorkloadMatch* earlier,
               VertexDeltaFlags& flags) {
    matching::Scratch& s = matching::scratch();
    GameFrameMatcher::indexTransformGroups(current, s.currentGroups);
    GameFrameMatcher::indexTransformGroups(previous, s.previousGroups);
    // These refer to the scratch vectors, so nothing called inside the loop may refill
    // currentGroups or previousGroups. The id lists passed to matchTransformGroup are separate
    // vectors for that reason.
    const auto& a = s.currentGroups;
    const auto& b = s.previousGroups;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t id = a[i].first;
        if (id != b[j].first) {
            (id < b[j].first ? i : j)++;
            continue;
        }
        size_t iEnd = i, jEnd = j;
        while (iEnd < a.size() && a[iEnd].first == id) iEnd++;
        while (jEnd < b.size() && b[jEnd].first == id) jEnd++;
        // With equal counts the index order decides: an id on current transforms 3 and 9 and
        // previous ones 2 and 8 pairs 3 with 2 and 9 with 8. If the previous side had only 2,
        // order could not tell which of the two it belongs to, so the whole group is matched
        // together.
        if (iEnd - i == jEnd - j) {
            for (size_t k = 0; k < iEnd - i; k++) {
                GameFrameMatcher::matchTransforms(current, previous, record, earlier, a[i + k].second,
                                                  b[j + k].second, flags, true);
            }
        } else {
            s.currentIds.clear();
            s.previousIds.clear();
            for (size_t k = i; k < iEnd; k++) s.currentIds.push_back(a[k].second);
            for (size_t k = j; k < jEnd; k++) s.previousIds.push_back(b[k].second);
            GameFrameMatcher::matchTransformGroup(current, previous, record, earlier, s.currentIds, s.previousIds,
                                                  flags);
        }
        // Moves both sides past the finished id, so no transform is offered twice.
        i = iEnd;
        j = jEnd;
    }
}

// Each changed list is uploaded whole, from element 0 to its end, rather than by altered range.
// Clearing first means that uploads is empty when nothing changed, instead of repeating the last
// frame's entries.
void queueVelocityUploads(std::span<Workload> workloads, const std::array<VertexDeltaFlags, SlotCount>& flags,
                          std::vector<BufferUpload>& uploads) {
    uploads.clear();
    for (uint32_t slot = 0; slot < std::min<size_t>(SlotCount, workloads.size()); slot++) {
        DrawData& data = workloads[slot].drawData;
        if (flags[slot].velocitiesChanged) {
            uploads.push_back(drawListUpload(workloads[slot], DrawRangeIndex::VelocityFloats,
                                             {0, data.velocityFloats.size()}));
        }
        if (flags[slot].texcoordVelocitiesChanged) {
            uploads.push_back(drawListUpload(workloads[slot], DrawRangeIndex::TexcoordVelocityFloats,
                                             {0, data.texcoordVelocityFloats.size()}));
        }
    }
}

} // namespace

// Expects both frames to have been built. The work is ordered: records are sized and ids matched
// for every workload pair, then scenes are matched, and the velocity uploads are gathered last,
// once the change flags are final.
MatchFlags GameFrameMatcher::matchWorkloads(GameFrame& current, QueueWorker* worker, std::span<Workload> workloads,
                                            GameFrame& previous, BufferUploader* uploader) {
    MatchFlags result;
    result.previousMatched = previous.matched;
    current.matched = true;
    MatchContext context{workloads, current, previous};

    // Workloads pair up by their position in each frame. If one frame has more, the extra ones
    // stay unpaired, and in the current frame their records keep hasPrevious false from the build.
    for (size_t i = 0; i < current.workloadIndices.size() && i < previous.workloadIndices.size(); i++) {
        const uint32_t w = current.workloadIndices[i];
        const uint32_t v = previous.workloadIndices[i];
        Workload& W = workloads[w];
        const Workload& V = workloads[v];
        const DrawData& wd = W.drawData;
        const DrawData& vd = V.drawData;
        WorkloadMatch& record = current.workloadMatches[w];
        record.prevWorkloadIndex = v;
        record.hasPrevious = true;
        // Match lists are sized by the current workload and the used flags by the previous one,
        // because a match is stored per current item while the flag marks a previous item as
        // taken.
        record.viewProjMatches.assign(wd.viewProjTransforms.size(), TransformMatch{});
        record.worldMatches.assign(wd.worldTransforms.size(), TransformMatch{});
        record.tileMatches.assign(wd.rdpTiles.size(), TileMatch{});
        record.lookAtMatches.assign(wd.rspLookAts.size(), LookAtMatch{});
        record.prevWorldUsed.assign(vd.worldTransforms.size(), false);
        record.prevTilesUsed.assign(vd.rdpTiles.size(), false);
        record.prevLookAtsUsed.assign(vd.rspLookAts.size(), false);
        matchById(W, V, record, previousRecord(previous, v), context.flags[w]);
    }

    // Both passes come after the loop, when every paired record has its sizes and its matches by
    // id. Perspective and orthographic scenes are matched only among their own kind.
    matchScenes(context, current.perspectiveScenes, previous.perspectiveScenes);
    matchScenes(context, current.orthographicScenes, previous.orthographicScenes);
    result.interpolateTiles = context.tilesInterpolated;
    result.processInterpolated = context.lookAtsInterpolated;

    std::vector<BufferUpload>& uploads = matching::scratch().uploads;
    queueVelocityUploads(workloads, context.flags, uploads);
    // uploadsPending is set only when something was handed to the uploader. Without an uploader
    // the list is still filled, and lastUploads can return it.
    if (!uploads.empty() && uploader != nullptr) {
        uploader->submit(worker, uploads);
        result.uploadsPending = true;
    }
    return result;
}

// Refers to the calling thread's scratch, so it must be called on the thread that ran
// matchWorkloads. The span holds until the next match on that thread refills the list.
std::span<const BufferUpload> GameFrameMatcher::lastUploads() { return matching::scratch().uploads; }

} // namespace Prism
