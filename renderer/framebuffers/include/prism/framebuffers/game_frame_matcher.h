#pragma once
// Game-frame matching: which camera, world matrix, texture tile and look-at
// of the current game frame continues which one of the previous game frame,
// so that frames drawn between two game frames can move them part of the
// way. Transforms pair by the ids the extended matrix-group command gives
// them, or by draw calls that look alike in both frames; per-vertex position
// and texture-coordinate changes of matched transforms are written into the
// workload and uploaded for the vertex passes.
//
// Runs on the workload thread only. Its scratch is per thread and keeps its
// storage, so a steady game allocates nothing here.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/workload_queue.h"
#include "prism/framebuffers/transform_interpolation.h"
#include "prism/preset_scene.h"

namespace Prism {

// Which per-vertex deltas a workload received in this pass.
struct VertexDeltaFlags {
    bool velocitiesChanged = false;
    bool texcoordVelocitiesChanged = false;

    void merge(const VertexDeltaFlags& other) {
        velocitiesChanged |= other.velocitiesChanged;
        texcoordVelocitiesChanged |= other.texcoordVelocitiesChanged;
    }
    bool any() const { return velocitiesChanged || texcoordVelocitiesChanged; }
};

struct TransformMatch {
    TransformInterpolation interpolation;
    uint32_t prevIndex = 0;
    bool matched = false; // unmatched transforms are drawn as given
};

// Tile coordinates in the order uls, ult, lrs, lrt.
struct TileMatch {
    std::array<float, 4> deltas{};
    std::array<float, 4> bases{};
    bool valid = false;
};

struct LookAtMatch {
    float4 xDelta;
    float4 yDelta;
    bool valid = false;
};

struct ProjectionIndex {
    uint32_t workloadIndex = 0;
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
};

using Scene = std::vector<ProjectionIndex>;

// Scenes in order behind a live count; emptied scenes keep their storage.
class SceneList {
public:
    std::span<const Scene> scenes() const { return {storage.data(), count}; }
    size_t size() const { return count; }
    const Scene& operator[](size_t i) const { return storage[i]; }
    void clear();
    Scene& append();
    Scene& at(size_t i) { return storage[i]; }

private:
    std::vector<Scene> storage;
    size_t count = 0;
};

// What one workload slot of the current frame continues.
struct WorkloadMatch {
    std::vector<TransformMatch> viewProjMatches; // per transform group
    std::vector<TransformMatch> worldMatches;    // per world transform
    std::vector<TileMatch> tileMatches;          // per RDP tile
    std::vector<LookAtMatch> lookAtMatches;      // per look-at
    // Elements of the previous workload already taken.
    std::vector<bool> prevWorldUsed;
    std::vector<bool> prevTilesUsed;
    std::vector<bool> prevLookAtsUsed;
    uint32_t prevWorkloadIndex = 0;
    bool hasPrevious = false;

    // Empties every list (keeping storage) and clears the link.
    void clear();
};

struct GameFrame {
    PresetScene presetScene;
    std::vector<WorkloadMatch> workloadMatches; // one per workload slot
    SceneList perspectiveScenes;
    SceneList orthographicScenes;
    std::vector<uint32_t> workloadIndices;
    // Set by a matching pass; a frame never matched offers no states to
    // carry over and no transforms to interpolate towards.
    bool matched = false;

    bool anyFreeCameraActive(const WorkloadQueue& queue) const;
};

// The three distances a world-transform pair is ranked by.
struct TransformMatchCost {
    static constexpr float Unset = 3.4028235e38f;
    float translationDistance = Unset;
    float rotationDifference = Unset;
    float screenDistance = Unset;
    bool valid = false; // false when one of the two is mirrored
};

// The state of one matching pass.
struct MatchContext {
    std::span<Workload> workloads;
    GameFrame& current;
    GameFrame& previous;
    std::array<VertexDeltaFlags, 4> flags{}; // per workload slot
    bool tilesInterpolated = false;
    bool lookAtsInterpolated = false;
};

// a mod b in [0, b); a when b is 0.
int32_t positiveModulo(int32_t a, int32_t b);

class GameFrameMatcher final : public GameFrameMatching {
public:
    // The two game-frame records the workload queue numbers 0 and 1.
    std::array<GameFrame, 2> frames;

    GameFrameMatcher();

    // GameFrameMatching: records live here, workloads in the queue, the
    // velocity uploads go through the queue's uploaderB.
    void buildGameFrame(WorkloadQueue& queue, uint32_t record, const std::vector<uint32_t>& workloads) override;
    MatchFlags matchWorkloads(WorkloadQueue& queue, uint32_t currentRecord, uint32_t previousRecord) override;

    void buildGameFrame(GameFrame& frame, std::span<Workload> workloads, std::span<const uint32_t> indices);
    // Pairs `current` with `previous` and returns what the frames drawn
    // between them need. Without an uploader the deltas are written but not
    // uploaded.
    MatchFlags matchWorkloads(GameFrame& current, QueueWorker* worker, std::span<Workload> workloads,
                              GameFrame& previous, BufferUploader* uploader);

    // The velocity uploads the last pass on this thread queued.
    static std::span<const BufferUpload> lastUploads();

    static TransformMatchCost transformMatchCost(const float4x4& current, const float4x4& currentViewProj,
                                                 const float4x4& previous, const float4x4& previousViewProj,
                                                 const TransformMatch* previousMatch);
    // The previous frame's record of a workload when that frame was matched.
    static const WorkloadMatch* previousRecord(const GameFrame& previous, uint32_t slot);

    // Two projections can share a scene: the same pair, or pairs drawing the
    // same colour image (and the same depth image unless one uses none).
    static bool pairsCompatible(std::span<const Workload> workloads, const ProjectionIndex& a,
                                const ProjectionIndex& b);
    static bool isSameScene(std::span<const Workload> workloads, const Scene& scene, const ProjectionIndex& entry);
    // (group id, world index) of the world transforms that pair by id, by
    // id and then index.
    static void indexTransformGroups(const Workload& workload, std::vector<std::pair<uint32_t, uint32_t>>& out);

    // Pairs scenes by their view and projection distance, cheapest first.
    static void matchScenes(MatchContext& context, const SceneList& current, const SceneList& previous);
    // Cameras, then world transforms by draw-call order, tiles and look-ats.
    static void matchProjections(MatchContext& context, const Scene& current, const Scene& previous);
    static uint64_t drawCallKey(const DrawCall& drawCall, uint32_t transformHash);

    // Records that world transform `ci` of `current` continues `pi` of
    // `previous` and writes the vertex deltas of the pair. `exactPair`:
    // paired one to one, not chosen by cost among unequal counts.
    static void matchTransforms(Workload& current, const Workload& previous, WorkloadMatch& record,
                                const WorkloadMatch* previousRecord, uint32_t ci, uint32_t pi,
                                VertexDeltaFlags& flags, bool exactPair);
    // Pairs each current transform of an id with its cheapest previous one.
    static void matchTransformGroup(Workload& current, const Workload& previous, WorkloadMatch& record,
                                    const WorkloadMatch* previousRecord, std::span<const uint32_t> currentIndices,
                                    std::span<const uint32_t> previousIndices, VertexDeltaFlags& flags);

    // Each position (x, y, z, 1) as a row vector times the matrix; x, y, z
    // of each result into `out`.
    static void transformPositions(const float* positions, size_t count, const float4x4& matrix,
                                   std::vector<float>& out);

private:
    // Light records each slot's projections last received, so a repeated
    // workload's rebuild replaces them instead of appending them again.
    struct AppendedLights {
        uint64_t workloadId = 0;
        uint32_t count = 0;
        bool valid = false;
    };
    std::array<AppendedLights, 4> appendedLights{};

    void appendSceneLights(GameFrame& frame, std::span<Workload> workloads);
};

} // namespace Prism
