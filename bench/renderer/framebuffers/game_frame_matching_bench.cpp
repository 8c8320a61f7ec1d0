// Game-frame matching of two synthetic game frames of 5,000 draw calls,
// 1,000 world transforms (half paired by id with vertex deltas, half by
// draw-call order with a scrolling tile each) and 50,000 vertices, against
// one hash pass over the positions and texture coordinates of both frames
// (what the deltas cost at the least). Reports the allocations of a warm
// pass, which must be none.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <array>

#include "prism/framebuffers/game_frame_matcher.h"
#include "prism/transform_math.h"
#include "support/allocation_counter.h"

namespace {

using namespace Prism;

constexpr uint32_t drawCalls = 5000;
constexpr uint32_t worlds = 1000;
constexpr uint32_t verticesPerWorld = 50;

void buildFrame(Workload& w, uint64_t id, float time) {
    w.begin(id);
    DrawData& d = w.drawData;
    MatrixGroup byId;
    byId.id = 1;
    byId.order = 0;
    byId.vert = 1;
    MatrixGroup byOrder;
    byOrder.tile = 1;
    d.viewTransforms.push_back(translationMatrix({0, 0, -time, 1}));
    d.projTransforms.push_back(float4x4::identity());
    d.viewProjTransforms.push_back(d.viewTransforms.back());
    d.viewProjMatrixGroups.push_back(0);
    for (uint32_t k = 1; k <= worlds; k++) {
        const bool paired = k % 2 == 0;
        byId.id = k;
        d.matrixGroups.push_back(paired ? byId : byOrder);
        d.worldTransforms.push_back(translationMatrix({float(k), time, 0, 1}));
        d.worldMatrixGroups.push_back(uint32_t(d.matrixGroups.size() - 1));
        d.worldVertexStarts.push_back(uint32_t(d.worldIndices.size()));
        for (uint32_t v = 0; v < verticesPerWorld; v++) {
            d.positionFloats.insert(d.positionFloats.end(), {float(v), float(v % 7) + time * 0.01f, 0.0f});
            d.texcoordFloats.insert(d.texcoordFloats.end(), {float(v % 10), float(v / 10)});
            d.worldIndices.push_back(uint16_t(k));
        }
        RDPTile tile;
        tile.masks = 32;
        tile.uls = time * 4.0f;
        d.rdpTiles.push_back(tile);
        d.drawTiles.emplace_back();
    }
    d.velocityFloats.assign(d.positionFloats.size(), 0.0f);
    d.texcoordVelocityFloats.assign(d.texcoordFloats.size(), 0.0f);
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.fbPairs[0].addProjection(1, ProjectionType::Perspective);
    for (uint32_t n = 0; n < drawCalls; n++) {
        const uint32_t k = 1 + n % worlds;
        DrawCall call;
        call.minWorldMatrix = call.maxWorldMatrix = uint16_t(k);
        // Materials repeat, meshes mostly differ.
        call.colorCombinerL = n % 64;
        call.triangleCount = 8 + k % 200;
        call.otherModeL = 0x30;
        call.tileIndex = k - 1;
        call.tileCount = 1;
        w.fbPairs[0].addDrawCall(call);
    }
}

struct Fixture {
    std::array<Workload, 4> workloads;
    GameFrameMatcher matcher;
    uint32_t step = 0;

    Fixture() {
        buildFrame(workloads[0], 1, 0.0f);
        buildFrame(workloads[1], 2, 1.0f);
    }
    // Matches the other slot against the last one, as alternate game frames.
    void matchNext() {
        const uint32_t current = step % 2, previous = 1 - current;
        const uint32_t slot[] = {current};
        matcher.buildGameFrame(matcher.frames[current], workloads, slot);
        matcher.matchWorkloads(matcher.frames[current], nullptr, workloads, matcher.frames[previous], nullptr);
        step++;
    }
};

void BM_HashReference(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t slot : {0u, 1u}) {
            const DrawData& d = f.workloads[slot].drawData;
            for (uint32_t k = 0; k < worlds; k++) {
                sum += XXH3_64bits(d.positionFloats.data() + k * verticesPerWorld * 3, verticesPerWorld * 12);
                sum += XXH3_64bits(d.texcoordFloats.data() + k * verticesPerWorld * 2, verticesPerWorld * 8);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_MatchGameFrames(benchmark::State& state) {
    Fixture f;
    // Each record is warm once it has been matched.
    for (int warmUp = 0; warmUp < 3; warmUp++) f.matchNext();
    const size_t before = bench::allocation_count();
    f.matchNext();
    state.counters["warm_pass_allocations"] = double(bench::allocation_count() - before);
    for (auto _ : state) f.matchNext();
}

BENCHMARK(BM_HashReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchGameFrames)->Unit(benchmark::kMicrosecond);

} // namespace
