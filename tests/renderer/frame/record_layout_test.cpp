// The host records and the GLSL blocks the GPU programs declare for them
// agree field by field: a compute program reads one of each record, filled
// with distinct values, and writes every field back.
#include <cstring>
#include <fstream>

#include "gpu_fixture.h"
#include "prism/frame/draw_records.h"

namespace {

using namespace Prism;

// Gives each field the next distinct value and notes the word the program
// must write for it.
struct Fields {
    // One 32-bit word per scalar, in the order the fields were visited; its size also sets the
    // size of the output buffer.
    std::vector<uint32_t> expected;
    // Starts at 1 and is shared by the three scalar types: a first float gets 1.25, a second uint
    // 0x10002, a third int -3, so no field expects a zero word.
    uint32_t next = 1;

    void operator()(uint32_t& v) { v = 0x10000 + next++, expected.push_back(v); }
    void operator()(int32_t& v) { v = -int32_t(next++), expected.push_back(uint32_t(v)); }
    void operator()(float& v) {
        // The quarter is exact in binary and would be lost if either side treated the field as an
        // integer. The program's words are raw bits, hence the memcpy.
        v = float(next++) + 0.25f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        expected.push_back(bits);
    }
    // The comma fold runs left to right, so the argument order becomes the word order. A single
    // argument goes to the non-template overload of its type, which each field type therefore
    // needs: this template would only call itself again.
    template <typename... T>
    void operator()(T&... fields) { ((*this)(fields), ...); }
    void operator()(float2& v) { (*this)(v.x, v.y); }
    void operator()(float3& v) { (*this)(v.x, v.y, v.z); }
    void operator()(float4& v) { (*this)(v.x, v.y, v.z, v.w); }
    void operator()(uint2& v) { (*this)(v.x, v.y); }
};

class WorkloadRecordLayout : public rhitest::GpuTest {
protected:
    void releaseDeviceObjects() override { buffers.clear(); }

    // Copies the raw bytes, padding included, so the program sees exactly the host layout. T must
    // be trivially copyable, and later changes to the record don't reach the buffer.
    template <typename T>
    void addRecord(const T& record) {
        auto buffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(sizeof(T), rhi::RenderBufferFlag::STORAGE));
        std::memcpy(buffer->map(), &record, sizeof(T));
        buffer->unmap();
        buffers.push_back(std::move(buffer));
    }

    // The index of a buffer is also its binding: the records in the order they were added, then
    // the output as the last one.
    std::vector<std::unique_ptr<rhi::RenderBuffer>> buffers;
};

TEST_F(WorkloadRecordLayout, ComputeProgramReadsEveryFieldWhereTheHostPutIt) {
    // Fills the records through one counter. The program has to write its words in this same
    // sequence, so a field added here needs its counterpart at the same place there.
    Fields f;
    RDPParams rdp;
    f(rdp.primColor, rdp.primLOD, rdp.primDepth, rdp.envColor, rdp.fogColor, rdp.blendColor, rdp.keyCenter, rdp.keyScale);
    for (int32_t& k : rdp.convertK) f(k);
    RenderParams render;
    f(render.ccL, render.ccH, render.omL, render.omH, render.flags);
    RDPTile tile;
    f(tile.fmt, tile.siz, tile.stride, tile.address, tile.palette, tile.masks, tile.maskt, tile.shifts, tile.shiftt,
      tile.uls, tile.ult, tile.lrs, tile.lrt, tile.cms, tile.cmt, tile.nativeSampler);
    GPUTile gpu;
    f(gpu.ulScale, gpu.tcScale, gpu.texelShift, gpu.texelMask, gpu.textureIndex, gpu.textureDimensions, gpu.flags,
      gpu.neighbourRight, gpu.neighbourDown, gpu.neighbourPad);
    RSPViewport viewport;
    f(viewport.scale, viewport.translate);
    RSPFog fog;
    f(fog.mul, fog.offset);
    RSPLight light;
    f(light.posDir, light.col, light.colc, light.kc, light.kl, light.kq);
    RSPLookAt lookAt;
    f(lookAt.x, lookAt.y);
    FLNOPixelLightSet lightSet;
    // The padding members get values too, which pins the start of the light array.
    f(lightSet.count, lightSet.pad0, lightSet.pad1, lightSet.pad2);
    for (FLNOPixelLight& l : lightSet.lights) f(l.posCa, l.col, l.dir);
    RSPProcessCB process;
    f(process.vertexStart, process.vertexCount, process.prevFrameWeight, process.curFrameWeight);
    RSPModifyCB modify;
    f(modify.modifyCount);
    RSPVertexTestZCB vertexTest;
    f(vertexTest.resolutionScale, vertexTest.vertexIndex, vertexTest.srcIndexStart, vertexTest.dstIndexStart,
      vertexTest.indexCount);
    RSPSmoothNormalCB smoothNormal;
    f(smoothNormal.indexStart, smoothNormal.indexCount);

    // Runs after the filling because the bytes are copied now. The order fixes the bindings: rdp
    // is 0, smoothNormal is 12.
    addRecord(rdp), addRecord(render), addRecord(tile), addRecord(gpu), addRecord(viewport), addRecord(fog);
    addRecord(light), addRecord(lookAt), addRecord(lightSet), addRecord(process), addRecord(modify);
    addRecord(vertexTest), addRecord(smoothNormal);
    const uint64_t outputBytes = f.expected.size() * 4;
    buffers.push_back(device->createBuffer(
        rhi::RenderBufferDesc::ReadbackBuffer(outputBytes, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS)));

    rhi::RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    // Stops one short of the end: of 14 buffers, 0 to 12 are read-only records and 13 is the
    // output.
    for (uint32_t b = 0; b + 1 < buffers.size(); b++) setBuilder.addStructuredBuffer(b);
    const uint32_t output = setBuilder.addReadWriteStructuredBuffer(uint32_t(buffers.size() - 1));
    setBuilder.end();
    auto set = device->createDescriptorSet(setBuilder.getDesc());
    for (uint32_t i = 0; i <= output; i++) set->setBuffer(i, buffers[i].get());
    rhi::RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());

    std::ifstream file(RHI_TEST_SHADER_DIR "/record_fields.comp.spv", std::ios::binary);
    const std::vector<char> spirv((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(spirv.empty());
    auto shader = device->createShader(spirv.data(), spirv.size(), "CSMain", rhi::RenderShaderFormat::SPIRV);
    rhi::RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_TRUE(set && layout && shader && pipeline);

    list->begin();
    list->setPipeline(pipeline.get());
    list->setComputePipelineLayout(layout.get());
    list->setComputeDescriptorSet(set.get(), 0);
    list->dispatch(1, 1, 1);
    list->end();
    executeAndWait(list.get());

    const auto* words = static_cast<const uint32_t*>(buffers.back()->map());
    // Copied out so that the buffer is unmapped before an assertion can leave the test.
    const std::vector<uint32_t> written(words, words + f.expected.size());
    buffers.back()->unmap();
    // Stops at the first mismatch, since one shifted field can spoil the words after it too. Word
    // 0 is the first component of primColor.
    for (size_t i = 0; i < f.expected.size(); i++) ASSERT_EQ(written[i], f.expected[i]) << "word " << i;
}

} // namespace
