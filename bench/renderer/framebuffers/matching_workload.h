#pragma once
// The synthetic game frame the matching and render-processor benchmarks
// share: 5,000 draw calls, 1,000 world transforms (half paired by id with
// vertex deltas, half by draw-call order with a scrolling tile each) and
// 50,000 vertices, under a camera that moves with `time`.
#include "prism/frame/workload.h"
#include "prism/transform_math.h"

namespace benchwork {

using namespace Prism;

constexpr uint32_t drawCalls = 5000;
constexpr uint32_t worlds = 1000;
constexpr uint32_t verticesPerWorld = 50;

inline void buildFrame(Workload& w, uint64_t id, float time) {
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

} // namespace benchwork
