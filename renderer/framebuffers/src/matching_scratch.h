#pragma once
// The game-frame matcher's per-thread scratch. Every list is emptied before
// use and keeps its storage, and sorting uses std::sort with an explicit
// sequence number where insertion order must break ties, so a steady frame
// allocates nothing.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "prism/framebuffers/game_frame_matcher.h"

namespace Prism::matching {

// One draw call under its key, with what pairing reads of it copied out of
// the (large) draw-call record; `sequence` keeps equal keys in the order
// they were added.
struct KeyedDrawCall {
    uint64_t key = 0;
    uint32_t sequence = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    uint32_t faceIndicesStart = 0;
    uint16_t minWorld = 0;
    uint16_t worldCount = 0;
    bool texGen = false; // lighting and texture generation both on
    bool byOrder = false;
    bool tiled = false;
    bool tilesByHash = false;
};

struct Candidate {
    uint32_t current = 0;
    uint32_t previous = 0;
    float cost = 0.0f;
    uint32_t sequence = 0;
};

using IndexPair = std::pair<uint32_t, uint32_t>;

// An entry of a pair set: the current index in the high half and the
// previous one in the low half, so that sorting orders by the current and
// then by the previous index.
using PackedPair = uint64_t;
inline PackedPair packPair(uint32_t current, uint32_t previous) { return uint64_t(current) << 32 | previous; }
inline uint32_t pairCurrent(PackedPair p) { return uint32_t(p >> 32); }
inline uint32_t pairPrevious(PackedPair p) { return uint32_t(p); }

struct Scratch {
    std::vector<BufferUpload> uploads;
    std::vector<IndexPair> currentGroups;  // (group id, world index), sorted
    std::vector<IndexPair> previousGroups;
    std::vector<uint32_t> currentIds;      // an id's transforms when the counts differ
    std::vector<uint32_t> previousIds;
    std::vector<Candidate> sceneCandidates;
    std::vector<bool> currentScenesUsed;
    std::vector<bool> previousScenesUsed;
    std::vector<KeyedDrawCall> currentKeys;
    std::vector<KeyedDrawCall> previousKeys;
    std::vector<PackedPair> orderPairs;
    std::vector<PackedPair> tilePairs;
    std::vector<PackedPair> lookAtPairs;
    std::vector<Candidate> worldCandidates;
    std::vector<float> previousWorld; // world-space positions of one transform
    std::vector<float> currentWorld;
};

Scratch& scratch();

// The matrix group of entry `index` of a group-index list; an index outside
// the lists reads as ungrouped (never matched).
inline const MatrixGroup& groupAt(const DrawData& data, const std::vector<uint32_t>& groupIndices, uint32_t index) {
    static const MatrixGroup ungrouped{.id = 0};
    if (index >= groupIndices.size() || groupIndices[index] >= data.matrixGroups.size()) return ungrouped;
    return data.matrixGroups[groupIndices[index]];
}

inline const MatrixGroup& worldGroup(const DrawData& data, uint32_t world) {
    return groupAt(data, data.worldMatrixGroups, world);
}

inline const Projection& projectionOf(std::span<const Workload> workloads, const ProjectionIndex& e) {
    return workloads[e.workloadIndex].fbPairs[e.pairIndex].projections[e.projectionIndex];
}

// Sorts by cost, equal costs in the order they were appended.
void sortCandidates(std::vector<Candidate>& candidates);
// Sorts and drops repeated pairs.
void sortUnique(std::vector<PackedPair>& pairs);

} // namespace Prism::matching
