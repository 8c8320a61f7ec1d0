// The vertex-processing passes on the software device against the formulas
// they implement, and what binding and recording add to a command list.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "framebuffer_gpu_fixture.h"
#include "prism/framebuffers/rsp_processors.h"
#include "recording_command_list.h"

namespace {

using Prism::float2;
using Prism::float3;
using Prism::float4;
using Prism::float4x4;

// Notes the group count of every dispatch.
struct DispatchLog : rhitest::RecordingCommandList {
    // One entry per dispatch, in order, so an empty list means nothing was dispatched.
    std::vector<uint32_t> groups;
    // The base class still gets the full call; only x goes into the log, so a test that cares
    // about y or z would not see them here.
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        RecordingCommandList::dispatch(x, y, z);
        groups.push_back(x);
    }
};

// Laid out for row vectors: the translation sits in the last row and the scale multiplies all
// three axes. For 30 degrees and scale 2 the first row is about (1.732, 1, 0, 0).
float4x4 rotationZ(float degrees, float scale, float3 translate) {
    const float r = degrees * 3.14159265f / 180.0f, c = std::cos(r) * scale, s = std::sin(r) * scale;
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, scale, 0}, {translate.x, translate.y, translate.z, 1}}};
}

// With w at 0 a matrix's translation row adds nothing, so the result behaves as a direction or a
// colour.
float4 xyz0(float3 v) { return {v.x, v.y, v.z, 0.0f}; }
// The matrix times the column vector (d, 0): the transpose's row product.
float4 direction(const float4x4& m, float4 d) {
    // For a row vector n, dot(n * M, d) equals dot(n, M * d). Carrying a light or look-at
    // direction through this product therefore lets the normal stay untransformed.
    return {Prism::dot3(m[0], d), Prism::dot3(m[1], d), Prism::dot3(m[2], d), 0.0f};
}
float4 normalized(float4 v) {
    // A zero vector comes back unchanged instead of dividing by zero. The length covers x, y and z
    // only, so callers pass w as 0 or set it afterwards.
    const float len = Prism::length3(v);
    return len > 0.0f ? v / len : v;
}

// pos holds the viewport-mapped x, y and z with the clip-space w in its last component. col holds
// lit or vertex rgb, with fog or vertex alpha.
struct Processed {
    float4 pos;
    float2 tc;
    float4 col;
};

// The process program's formulas for vertex v, on the CPU.
Processed referenceProcess(const Prism::DrawData& d, uint32_t v, float curWeight) {
    // The share of the velocity to undo. At weight 0.75 a quarter is taken back: position (3, -2,
    // 40) with velocity (1, 2, -3) becomes (2.75, -2.5, 40.75). Weight 1 leaves the vertex where
    // it is.
    const float back = 1.0f - curWeight;
    const float4x4& VP = d.viewProjTransforms[d.viewProjIndices[v]];
    const float4x4& W = d.worldTransforms[d.worldIndices[v]];
    // The same bytes are read as signed for the normal and as unsigned for the colour: byte 196 is
    // -60 here. The result is not renormalised, so its length may differ from 1.
    const auto s8 = [&](int c) { return float(int8_t(d.normalColorBytes[4 * v + c])); };
    const float4 n = float4{s8(0), s8(1), s8(2), 0.0f} * (1.0f / 127.0f);
    const float4 p{d.positionFloats[3 * v], d.positionFloats[3 * v + 1], d.positionFloats[3 * v + 2], 1.0f};
    const float4 e{d.velocityFloats[3 * v], d.velocityFloats[3 * v + 1], d.velocityFloats[3 * v + 2], 0.0f};
    // Row-vector order: world first, then view-projection. The velocity has w 0, so stepping back
    // keeps the position's w at 1.
    float4 c = Prism::mul(Prism::mul(p - e * back, W), VP);

    float alpha = d.normalColorBytes[4 * v + 3] / 255.0f;
    // Fog indices are one-based; 0 means no fog and keeps the vertex's own alpha.
    if (d.fogIndices[v] > 0) {
        const Prism::RSPFog& fog = d.rspFogs[d.fogIndices[v] - 1];
        // Depth below zero counts as zero before the divide. Vertex 1 of the first test has clip z
        // 78.8 and w 80, so 0.985 * 900 - 100 = 786.5, which over 255 clamps to alpha 1 in place
        // of 40/255.
        alpha = std::clamp((std::max(c.z, 0.0f) / c.w * fog.mul + fog.offset) / 255.0f, 0.0f, 1.0f);
    }
    float2 tc{d.texcoordFloats[2 * v], d.texcoordFloats[2 * v + 1]};
    // Packed as index << 2 with two flags: bit 0 turns texture coordinate generation on, bit 1
    // selects the acos form. 5 is entry 1 without acos, 3 is entry 0 with it.
    const uint32_t L = d.lookAtIndices[v];
    if ((L & 1) == 0) {
        // Only coordinates that are not generated are stepped back by their velocity: (12, 34)
        // with velocity (4, -8) at weight 0.75 gives (11, 36).
        tc = {tc.x - d.texcoordVelocityFloats[2 * v] * back, tc.y - d.texcoordVelocityFloats[2 * v + 1] * back};
    } else {
        const Prism::RSPLookAt& la = d.rspLookAts[L >> 2];
        // The clamp matters for acos, which returns NaN outside -1 to 1; an unnormalised normal or
        // rounding can push the dot product past that.
        const float gx = std::clamp(Prism::dot3(n, normalized(direction(W, xyz0(la.x)))), -1.0f, 1.0f);
        const float gy = std::clamp(Prism::dot3(n, normalized(direction(W, xyz0(la.y)))), -1.0f, 1.0f);
        // Both forms map -1 to 0, 0 to 512 and 1 to about 1024, but differ in between: one is
        // linear in the angle, the other in the cosine.
        const auto gen = [L](float g) { return (L & 2) != 0 ? std::acos(-g) * 325.9493f : (g + 1.0f) * 512.0f; };
        // The vertex's own coordinates act as scales here, with 65536 meaning 1, so 32768 halves
        // the generated value and 131072 doubles it.
        tc = {tc.x / 65536.0f * gen(gx), tc.y / 65536.0f * gen(gy)};
    }
    float4 rgb = float4{float(d.normalColorBytes[4 * v]), float(d.normalColorBytes[4 * v + 1]),
                        float(d.normalColorBytes[4 * v + 2]), 0.0f} / 255.0f;
    // The count includes the ambient entry, which is the last of the vertex's range whatever its
    // bytes say. A count of 1 gives ambient only, and 0 keeps the vertex colour.
    const uint32_t k = d.lightCounts[v], i0 = d.lightIndices[v];
    if (k > 0) {
        float4 acc = xyz0(d.rspLights[i0 + k - 1].col);
        for (uint32_t i = i0; i < i0 + k - 1; i++) {
            const Prism::RSPLight& l = d.rspLights[i];
            if (l.kc == 0) {
                // A surface facing away gives a negative dot product, which is held at 0 so that
                // the light cannot darken the sum.
                acc = acc + xyz0(l.col) * std::max(Prism::dot3(n, normalized(direction(W, xyz0(l.posDir)))), 0.0f);
                continue;
            }
            // The distance to a point light is taken from the position before any velocity step,
            // unlike the clip position above.
            const float4 q = Prism::mul(p, W);
            float4 delta = xyz0(l.posDir) - float4{q.x, q.y, q.z, 0.0f};
            // z squared counts twice, so the vector divided by r is generally shorter than 1: an
            // offset along z alone ends up about 0.707 long.
            const float r = std::sqrt(delta.x * delta.x + delta.y * delta.y + 2 * delta.z * delta.z);
            // At zero distance the offset stays zero, so the dot product and the light's
            // contribution are zero too, with no division by zero.
            if (r > 0.0f) delta = delta / r;
            // The transformed direction is not normalised, so the world matrix's scale affects the
            // result. The factor 4 makes any dot product from 0.25 up count as full intensity.
            const float a = std::clamp(Prism::dot3(n, direction(W, delta)) * 4.0f, 0.0f, 1.0f);
            const float den =
                0.0625f * float(l.kc) + 0.5f + (float(l.kl) / 32768.0f) * r + (float(l.kq) / 524288.0f) * (r * r);
            // The remainder only changes reciprocals that reach the modulus: a denominator of 0.8
            // gives 1.25, which wraps to about 0.25, while denominators of 1 or more pass through.
            acc = acc + xyz0(l.col) * (a * std::fmod(1.0f / den, 1.0000009536743164f));
        }
        rgb = {std::min(acc.x, 1.0f), std::min(acc.y, 1.0f), std::min(acc.z, 1.0f), 0.0f};
    }
    // Only an exact zero is replaced, before the divides below, and the small value is also what
    // ends up in the output w.
    if (c.w == 0.0f) c.w = 0.000001f;
    const Prism::RSPViewport& vp = d.rspViewports[d.viewProjIndices[v]];
    // Viewports share the view-projection index, so the two lists must stay parallel. y is negated
    // because screen y runs downwards: with scale and translation (160, 120), normalised (0.5,
    // 0.25) lands at (240, 90).
    const float4 s{c.x / c.w * vp.scale.x + vp.translate.x, c.y / -c.w * vp.scale.y + vp.translate.y,
                   c.z / c.w * vp.scale.z + vp.translate.z, c.w};
    return {s, tc, {rgb.x, rgb.y, rgb.z, alpha}};
}

void expectNear(float gpu, float cpu, const char* what, uint32_t v) {
    // The tolerance is absolute up to magnitude 1 and relative beyond it: 0.0001 for a value of
    // 0.5, 0.064 for 640.
    EXPECT_NEAR(gpu, cpu, 1e-4f * std::max(1.0f, std::fabs(cpu))) << what << " of vertex " << v;
}

class RspVertexProcessorsTest : public prismtest::FramebufferGpuTest {
protected:
    // One vertex of the fixture.
    struct Vertex {
        float3 pos, vel;
        float2 tc, tcVel;
        uint8_t col[4];
        int8_t norm[3];
        // The defaults select entry 0 of the matrix lists, no fog and no texture coordinate
        // generation; with lightCount 0 the light index is not used.
        uint16_t viewProj = 0, world = 0, fog = 0, lightIndex = 0, lookAt = 0;
        uint8_t lightCount = 0;
    };

    // Appends to every per-vertex array at once, which keeps them in step: vertex v starts at 3 *
    // v, 2 * v or 4 * v depending on the array.
    void addVertex(const Vertex& x) {
        Prism::DrawData& d = workload->drawData;
        d.positionFloats.insert(d.positionFloats.end(), {x.pos.x, x.pos.y, x.pos.z});
        d.velocityFloats.insert(d.velocityFloats.end(), {x.vel.x, x.vel.y, x.vel.z});
        d.texcoordFloats.insert(d.texcoordFloats.end(), {x.tc.x, x.tc.y});
        d.texcoordVelocityFloats.insert(d.texcoordVelocityFloats.end(), {x.tcVel.x, x.tcVel.y});
        // Colour and normal share the bytes: a lit vertex keeps its normal there.
        d.normalColorBytes.insert(d.normalColorBytes.end(), {x.col[0], x.col[1], x.col[2], x.col[3]});
        // The normal replaces the first three colour bytes, lit or not, so only col[3] survives.
        // Colour {1, 2, 3, 4} with normal {0, 0, 127} is stored as 0, 0, 127, 4.
        for (int i = 0; i < 3; i++) d.normalColorBytes[d.normalColorBytes.size() - 4 + i] = uint8_t(x.norm[i]);
        d.viewProjIndices.push_back(x.viewProj);
        d.worldIndices.push_back(x.world);
        d.fogIndices.push_back(x.fog);
        d.lightIndices.push_back(x.lightIndex);
        d.lightCounts.push_back(x.lightCount);
        d.lookAtIndices.push_back(x.lookAt);
    }
    // The matrix lists the render processors upload (the transform and
    // projection processing), into their draw-buffer slots.
    void uploadMatrices(std::initializer_list<std::pair<const std::vector<float4x4>*, uint32_t>> lists) {
        std::vector<Prism::BufferUpload> entries;
        for (const auto& [list, slot] : lists) {
            Prism::BufferUpload& e = entries.emplace_back();
            // This is a pointer into the caller's list, so the list must stay alive and unresized
            // until the upload is through.
            e.source = list->data();
            e.range = {0, list->size()};
            e.stride = sizeof(float4x4);
            e.bufferFlags = rhi::RenderBufferFlag::STORAGE;
            e.destination = &workload->drawBuffers[slot];
        }
        uploader->submit(worker.get(), entries);
        Prism::QueueWorkerExecution execution(worker.get());
        recordUploads();
    }
    // `count` plain vertices.
    void addPlainVertices(uint32_t count) {
        // x equals the loop index, and there are no lights, fog or velocity. A count of 0 adds
        // nothing, which the binding test's table relies on.
        for (uint32_t i = 0; i < count; i++) addVertex({{float(i), 1, 2}, {}, {}, {}, {1, 2, 3, 4}, {0, 0, 127}});
    }

    // Binds and records the process pass, then runs it.
    void process(Prism::RSPProcessor& processor, float curWeight) {
        // The fixed 0.5 differs from the weights the tests pass as curWeight, so a pass that
        // picked the wrong one would miss the reference wherever there is velocity.
        processor.bindDrawBuffers({&workload->drawData, &workload->drawBuffers, &workload->outputBuffers, 0.5f, curWeight});
        Prism::QueueWorkerExecution execution(worker.get());
        processor.recordCommands(worker.get(), library.get(), workload->outputBuffers);
    }
    // What binding and recording put on a recording list.
    DispatchLog recordOnly(Prism::RSPProcessor& processor) {
        DispatchLog log;
        std::unique_ptr<rhi::RenderCommandList> real = std::move(worker->commandList);
        // The smart pointer holds a stack object for the duration of the recording. It has to be
        // released, not reset, before the real list goes back, or it would delete the local log.
        worker->commandList.reset(&log);
        processor.bindDrawBuffers({&workload->drawData, &workload->drawBuffers, &workload->outputBuffers, 1.0f, 1.0f});
        processor.recordCommands(worker.get(), library.get(), workload->outputBuffers);
        (void)worker->commandList.release();
        worker->commandList = std::move(real);
        return log;
    }
};

TEST_F(RspVertexProcessorsTest, ProcessGivesTheFormulasScreenPositionsTexcoordsAndColours) {
    Prism::DrawData& d = workload->drawData;
    // The third row's last 1 copies z into clip w, so the divide is a true perspective one. With z
    // = 80 the result is z 78.8 and w 80.
    d.viewProjTransforms.push_back({{{1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -2, 0}}});
    d.rspViewports[0] = {{160, 120, 0.5f}, {160, 120, 0.5f}};
    // Added alongside the second view-projection matrix, since vertices that use index 1 look up
    // both lists with it.
    d.rspViewports.push_back({{320, 240, 0.5f}, {320, 240, 0.5f}});
    d.worldTransforms.push_back(rotationZ(30, 2, {10, 20, 30}));
    d.rspFogs.push_back({900.0f, -100.0f});
    // Directional (kc 0), point (attenuation bytes) and the ambient last.
    d.rspLights.push_back({{0.3f, 0.5f, 0.8f}, {0.6f, 0.2f, 0.1f}, {}, 0, 0, 0});
    d.rspLights.push_back({{40, 60, 90}, {0.5f, 0.9f, 0.3f}, {}, 8, 20, 3});
    d.rspLights.push_back({{}, {0.1f, 0.15f, 0.2f}, {}, 0, 0, 0});
    d.rspLookAts.push_back({{1, 0, 0}, {0, 1, 0}});
    d.rspLookAts.push_back({{0.6f, 0.8f, 0}, {0, 0.6f, 0.8f}});

    addVertex({{3, -2, 40}, {1, 2, -3}, {12, 34}, {4, -8}, {200, 100, 50, 77}, {0, 0, 127}, 1, 1});
    // Fogged, and lit by entries 0 and 1: the second is last in the range, so its colour serves as
    // the ambient term and its attenuation is ignored.
    addVertex({{-5, 7, 25}, {}, {1, 2}, {}, {10, 20, 30, 40}, {90, 0, 90}, 1, 1, 1, 0, 0, 2});
    // Covers the cosine form of generated coordinates with scales 1 and 0.5, and the point light
    // followed by the ambient.
    addVertex({{2, 2, 60}, {}, {65536, 32768}, {}, {0, 0, 0, 255}, {0, 127, 0}, 1, 1, 0, 1, (1 << 2) | 1, 2});
    // Covers the acos form and the full run of directional, point and ambient lights.
    addVertex({{-1, 4, 30}, {}, {65536, 131072}, {}, {5, 5, 5, 5}, {50, -60, 80}, 1, 1, 0, 0, 3, 3});
    addVertex({{0.5f, 0.25f, 0.75f}, {}, {7, 8}, {}, {1, 2, 3, 4}, {-30, 40, 100}, 0, 0, 0, 0, 0, 0});
    // Modifications: vertex 4's x and y (-3.25, 10.5 pixels), vertex 3's depth.
    d.modifyPositions = {4 * 2, (uint32_t(uint16_t(-13)) << 16) | 42u, 3 * 2 + 1, 0x8000u};
    uploadWorkload();
    uploadMatrices({{&d.viewProjTransforms, Prism::DrawBufferSlot::ViewProjTransforms},
                    {&d.worldTransforms, Prism::DrawBufferSlot::WorldTransforms}});

    Prism::RSPProcessor processor(worker.get());
    process(processor, 0.75f);
    const auto& out = workload->outputBuffers;
    const auto pos = readBack<float4>(out.screenPosBuffer.buffer.get(), 5);
    const auto tc = readBack<float2>(out.texcoordBuffer.buffer.get(), 5);
    const auto col = readBack<float4>(out.colorBuffer.buffer.get(), 5);
    for (uint32_t v = 0; v < 5; v++) {
        Processed ref = referenceProcess(d, v, 0.75f);
        // The reference knows nothing of modifications, so they are patched in. Screen x and y are
        // signed quarter pixels packed in one word: -13 / 4 = -3.25 in the high half, 42 / 4 =
        // 10.5 in the low half.
        if (v == 4) ref.pos.x = -3.25f, ref.pos.y = 10.5f;
        // An odd modification index addresses depth, as a fraction of 65536: 0x8000 gives 0.5.
        if (v == 3) ref.pos.z = 0.5f;
        for (int c = 0; c < 4; c++) expectNear(pos[v][c], ref.pos[c], "position", v);
        expectNear(tc[v].x, ref.tc.x, "s", v);
        expectNear(tc[v].y, ref.tc.y, "t", v);
        for (int c = 0; c < 4; c++) expectNear(col[v][c], ref.col[c], "colour", v);
    }
    // The fixture reaches every branch: fog, clamped light sums, both texgens.
    EXPECT_NE(col[1].w, 40 / 255.0f);
    EXPECT_GT(col[2].y, 0.0f);
}

// The attenuation's fraction wraps at just above 1: at this distance the
// denominator with r squared first is 1 - 14 x 2^-24 (the light shows), with
// (kq x 2^-19 x r) x r it would be one step lower, where the fraction wraps
// to 0 (the light vanishes), fused last add or not.
TEST_F(RspVertexProcessorsTest, PointLightAttenuationSquaresTheDistanceFirst) {
    Prism::DrawData& d = workload->drawData;
    // The position is given by its bits because the test depends on the last place of r, about
    // 112.9. With kc 1 and kq 18 the denominator is 0.0625 + 0.5 plus about 0.4375, just under 1.
    d.rspLights.push_back({{std::bit_cast<float>(0x42E1C543u), 0, 0}, {0.5f, 0.25f, 0.125f}, {}, 1, 0, 18});
    d.rspLights.push_back({{}, {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0});
    // The normal points straight at the light, so the angle factor saturates at 1 and only the
    // attenuation decides the colour.
    addVertex({{0, 0, 0}, {}, {}, {}, {0, 0, 0, 255}, {127, 0, 0}, 0, 0, 0, 0, 0, 2});
    uploadWorkload();
    uploadMatrices({{&d.viewProjTransforms, Prism::DrawBufferSlot::ViewProjTransforms},
                    {&d.worldTransforms, Prism::DrawBufferSlot::WorldTransforms}});

    Prism::RSPProcessor processor(worker.get());
    process(processor, 1.0f);
    const float4 col = readBack<float4>(workload->outputBuffers.colorBuffer.buffer.get(), 1)[0];
    const Processed ref = referenceProcess(d, 0, 1.0f);
    // With the light, red is about 0.1 + 0.5 = 0.6; without it, 0.1. This keeps the comparison
    // below from passing with both sides dark.
    EXPECT_GT(ref.col.x, 0.55f) << "the reference sees the light";
    for (int c = 0; c < 3; c++) expectNear(col[c], ref.col[c], "colour", 0);
}

TEST_F(RspVertexProcessorsTest, WorldGivesPositionsNormalsAndVelocities) {
    Prism::DrawData& d = workload->drawData;
    d.worldTransforms.push_back(rotationZ(45, 1.5f, {1, 2, 3}));
    addVertex({{1, 2, 3}, {0.5f, -1, 2}, {}, {}, {0, 0, 0, 0}, {0, 0, 0}, 0, 1});
    addVertex({{-4, 0, 8}, {1, 1, 1}, {}, {}, {0, 0, 0, 0}, {10, -20, 30}, 0, 1});
    addVertex({{0, 0, 0}, {}, {}, {}, {0, 0, 0, 0}, {0, 100, 0}, 0, 0});
    uploadWorkload();
    // The previous and inverse-transposed matrices come from the transform
    // processing; planted here.
    const std::vector<float4x4> prev = {float4x4::identity(), rotationZ(40, 1.4f, {0, 2, 3})};
    // For a rotation with uniform scale the inverse transpose is the same rotation with the
    // reciprocal scale. Translation is left out, as normals have w 0.
    const std::vector<float4x4> invT = {float4x4::identity(), rotationZ(45, 1.0f / 1.5f, {})};
    uploadMatrices({{&d.worldTransforms, Prism::DrawBufferSlot::WorldTransforms},
                    {&prev, Prism::DrawBufferSlot::PrevWorldTransforms},
                    {&invT, Prism::DrawBufferSlot::InvTWorldTransforms}});

    Prism::RSPWorldProcessor world(worker.get());
    world.bindInterpolationBuffers({&d, &workload->drawBuffers, &workload->outputBuffers, 0.25f, 0.5f});
    EXPECT_EQ(world.worldConstants().curFrameWeight, 0.25f) << "the weights swap for this pass";
    {
        // The inner scope ends the execution before the buffers are read back.
        Prism::QueueWorkerExecution execution(worker.get());
        world.recordCommands(worker.get(), library.get(), workload->outputBuffers);
    }
    const auto& out = workload->outputBuffers;
    const auto pos = readBack<float4>(out.worldPosBuffer.buffer.get(), 3);
    const auto norm = readBack<float4>(out.worldNormBuffer.buffer.get(), 3);
    const auto vel = readBack<float4>(out.worldVelBuffer.buffer.get(), 3);
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t w = d.worldIndices[v];
        const float4 p{d.positionFloats[3 * v], d.positionFloats[3 * v + 1], d.positionFloats[3 * v + 2], 1.0f};
        const float4 e{d.velocityFloats[3 * v], d.velocityFloats[3 * v + 1], d.velocityFloats[3 * v + 2], 0.0f};
        // A current weight of 0.25 takes back 0.75 of the velocity: vertex 0 goes from (1, 2, 3)
        // to (0.625, 2.75, 1.5) before the world matrix.
        const float4 now = Prism::mul(p - e * 0.75f, d.worldTransforms[w]);
        // The previous position uses the other weight, 0.5, and the previous matrix, so vertex 0
        // enters it as (0.75, 2.5, 2).
        const float4 before = Prism::mul(p - e * 0.5f, prev[w]);
        const float4 n{float(int8_t(d.normalColorBytes[4 * v])), float(int8_t(d.normalColorBytes[4 * v + 1])),
                       float(int8_t(d.normalColorBytes[4 * v + 2])), 0.0f};
        // A zero normal, as on vertex 0, is expected as (0, 0, 0, 1) and never goes through a
        // normalisation. Other normals get w 1 as well.
        float4 normal{0, 0, 0, 1};
        if (n.x != 0 || n.y != 0 || n.z != 0) {
            normal = normalized(Prism::mul(n, invT[w]));
            normal.w = 1.0f;
        }
        for (int c = 0; c < 4; c++) {
            expectNear(pos[v][c], now[c], "position", v);
            // Velocity is the difference of the two world positions; both have w 1, so its w is 0.
            expectNear(vel[v][c], (now - before)[c], "velocity", v);
            expectNear(norm[v][c], normal[c], "normal", v);
        }
    }
}

TEST_F(RspVertexProcessorsTest, BindingsTakeConsecutiveVertexRangesAndDispatchOnlyWhatIsNew) {
    addPlainVertices(65);
    uploadWorkload();
    Prism::RSPProcessor processor(worker.get());

    struct Step {
        uint32_t addVertices, modifications;
        bool reset;
        // The vertex range expected in the process constants after the step's bind.
        uint32_t start, count;
        std::vector<uint32_t> groups;
    } steps[] = {
        {0, 0, false, 0, 65, {2}},     // 65 vertices: two groups, no modifications
        {0, 0, false, 65, 0, {}},      // nothing new: bound, nothing dispatched
        {3, 1, false, 65, 3, {1, 1}},  // the next range, then the modify pass
        {0, 0, true, 0, 68, {2}},      // after a reset from vertex 0
    };
    // Steps share one processor and workload, so each expected start depends on the steps before
    // it and their order matters.
    for (const Step& step : steps) {
        addPlainVertices(step.addVertices);
        // Each modification takes two words, an index and a value. The list is replaced on every
        // step, so the last step has none and expects a single dispatch.
        workload->drawData.modifyPositions.assign(2 * step.modifications, 0);
        if (step.addVertices != 0 || step.modifications != 0) uploadWorkload();
        // Rewinds the outputs, so the next bind covers all 65 + 3 vertices again; 68 still fits in
        // two groups.
        if (step.reset) workload->resetVertexOutputs();
        const DispatchLog log = recordOnly(processor);
        EXPECT_EQ(processor.processConstants().vertexStart, step.start);
        EXPECT_EQ(processor.processConstants().vertexCount, step.count);
        EXPECT_EQ(log.groups, step.groups) << "starting at " << step.start;
    }
    // Eight bytes per float2 for 68 vertices, 544 in all: the reset discarded the earlier count,
    // and the empty second bind added nothing.
    EXPECT_EQ(workload->outputBuffers.texcoordBuffer.producedBytes, 68u * 8);
}

} // namespace
