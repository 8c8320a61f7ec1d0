#pragma once
// Tiny synthetic workloads for game-frame matching: cameras, world
// transforms with their vertices, pairs, projections and draw calls, and a
// frame loop that swaps the two game-frame records as the workload thread
// does.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "prism/framebuffers/game_frame_matcher.h"
#include "prism/transform_math.h"

namespace prismtest {

using namespace Prism;

// The group id of a transform matched by position rather than by id.
inline constexpr uint32_t ByPosition = 0xFFFFFFFFu;

inline float4x4 at(float x, float y = 0.0f, float z = 0.0f) { return translationMatrix({x, y, z, 1.0f}); }

inline MatrixGroup group(uint32_t id, uint8_t order = 0) {
    MatrixGroup g;
    g.id = id;
    g.order = order;
    return g;
}

struct WorkloadBuilder {
    Workload& w;

    explicit WorkloadBuilder(Workload& workload, uint64_t id = 1) : w(workload) {
        w.begin(id);
        w.resetDrawData();
    }

    uint32_t addGroup(const MatrixGroup& g) {
        w.drawData.matrixGroups.push_back(g);
        return uint32_t(w.drawData.matrixGroups.size() - 1);
    }
    // A transform group: view and projection of a camera in group `g`.
    uint32_t camera(const float4x4& view, uint32_t g, const float4x4& projection = float4x4::identity()) {
        DrawData& d = w.drawData;
        d.viewTransforms.push_back(view);
        d.projTransforms.push_back(projection);
        d.viewProjTransforms.push_back(mul(view, projection));
        d.viewProjMatrixGroups.push_back(g);
        return uint32_t(d.viewTransforms.size() - 1);
    }
    // A world transform in group `g` owning the given vertices (x, y, z and
    // s, t per vertex).
    uint32_t world(const float4x4& m, uint32_t g, const std::vector<float>& positions = {},
                   const std::vector<float>& texcoords = {}) {
        DrawData& d = w.drawData;
        const uint32_t index = uint32_t(d.worldTransforms.size());
        d.worldTransforms.push_back(m);
        d.worldMatrixGroups.push_back(g);
        d.worldVertexStarts.push_back(uint32_t(d.worldIndices.size()));
        const size_t vertices = positions.size() / 3;
        d.positionFloats.insert(d.positionFloats.end(), positions.begin(), positions.end());
        d.velocityFloats.resize(d.positionFloats.size(), 0.0f);
        std::vector<float> tc = texcoords;
        tc.resize(vertices * 2, 0.0f);
        d.texcoordFloats.insert(d.texcoordFloats.end(), tc.begin(), tc.end());
        d.texcoordVelocityFloats.resize(d.texcoordFloats.size(), 0.0f);
        d.worldIndices.insert(d.worldIndices.end(), vertices, uint16_t(index));
        return index;
    }
    // A pair drawing depth when `depth` is set.
    FramebufferPair& pair(uint32_t colorAddress = 0x100000, uint32_t depthAddress = 0x200000) {
        w.addFramebufferPair(colorAddress, 0, 2, 320, depthAddress);
        return w.fbPairs[w.fbPairCount - 1];
    }
    void projection(uint32_t transforms, uint32_t type = ProjectionType::Perspective) {
        w.fbPairs[w.fbPairCount - 1].addProjection(transforms, type);
    }
    DrawCall& draw(uint16_t minWorld, uint16_t maxWorld, bool depth = true, uint32_t combiner = 0x1234) {
        DrawCall call;
        call.minWorldMatrix = minWorld;
        call.maxWorldMatrix = maxWorld;
        call.colorCombinerL = combiner;
        call.triangleCount = 2;
        call.otherModeL = depth ? 0x30 : 0;
        FramebufferPair& p = w.fbPairs[w.fbPairCount - 1];
        p.addDrawCall(call);
        Projection& last = p.projections[p.projectionCount - 1];
        return last.drawCalls[last.drawCallCount - 1];
    }
};

// Four workload slots, the matcher and the workload thread's record swap:
// each step builds the slot's game frame into the current record and, when
// matching, pairs it with the previous record.
struct MatchingLoop {
    std::array<Workload, 4> workloads;
    GameFrameMatcher matcher;
    uint32_t current = 1;
    uint32_t previous = 0;
    MatchFlags flags;

    WorkloadBuilder build(uint32_t slot, uint64_t id = 1) { return WorkloadBuilder(workloads[slot], id); }

    const WorkloadMatch& step(uint32_t slot, bool match = true) {
        std::swap(current, previous);
        const uint32_t indices[] = {slot};
        matcher.buildGameFrame(matcher.frames[current], workloads, indices);
        flags = {};
        if (match) {
            flags = matcher.matchWorkloads(matcher.frames[current], nullptr, workloads, matcher.frames[previous],
                                           nullptr);
        }
        return matcher.frames[current].workloadMatches[slot];
    }
    GameFrame& frame() { return matcher.frames[current]; }
};

} // namespace prismtest
