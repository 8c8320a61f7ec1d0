// The compute probe run on the software device: specialised by our
// specialiser (with and without folding) it must write exactly the words the
// driver writes when it specialises the untouched program itself.
#include <algorithm>
#include <cstring>
#include <string>

#include "gpu_fixture.h"
#include "shaders/embedded_spirv.h"
#include "shaders/spirv_module.h"
#include "shaders/spirv_specializer.h"

namespace {

using namespace rhi;
using Prism::SpecConstantValue;
using Prism::SpirvModule;
using Prism::SpirvSpecializer;

constexpr uint32_t invocationCount = 64;
constexpr uint32_t wordsPerInvocation = 4;
constexpr uint32_t outputSize = invocationCount * wordsPerInvocation * 4;
constexpr uint32_t unwritten = 0xDEADBEEF;

// Where two output buffers first part, for a readable failure.
std::string firstDifference(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected) {
    if (actual.size() != expected.size()) return "sizes differ";
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (at.first == actual.end()) return "";
    const size_t index = static_cast<size_t>(at.first - actual.begin());
    return testing::PrintToString(*at.first) + " where the driver wrote " + testing::PrintToString(*at.second) +
           ", invocation " + std::to_string(index / wordsPerInvocation) + " word " +
           std::to_string(index % wordsPerInvocation);
}

class SpecializedDispatchTest : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Prism::EmbeddedSpirv* probe = Prism::findEmbeddedSpirv("specialize_probe.comp");
        ASSERT_NE(probe, nullptr);
        program.assign(probe->words.begin(), probe->words.end());
        ASSERT_TRUE(module.parse(program.data(), program.size() * 4));

        // Inputs spread over the whole range, so that half are negative as
        // ints and the signed division and the shifts see high bits.
        input = device->createBuffer(RenderBufferDesc::UploadBuffer(invocationCount * 4, RenderBufferFlag::STORAGE));
        filler = device->createBuffer(RenderBufferDesc::UploadBuffer(outputSize));
        output = device->createBuffer(RenderBufferDesc::DefaultBuffer(outputSize, RenderBufferFlag::UNORDERED_ACCESS));
        readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(outputSize));
        ASSERT_TRUE(input && filler && output && readback);
        auto* inputs = static_cast<uint32_t*>(input->map());
        for (uint32_t i = 0; i < invocationCount; i++) inputs[i] = i * 0x9E3779B9u + (i & 7);
        input->unmap();
        auto* fill = static_cast<uint32_t*>(filler->map());
        std::fill_n(fill, outputSize / 4, unwritten);
        filler->unmap();

        RenderDescriptorSetBuilder setBuilder;
        setBuilder.begin();
        const uint32_t inputIndex = setBuilder.addStructuredBuffer(0);
        const uint32_t outputIndex = setBuilder.addReadWriteStructuredBuffer(1);
        setBuilder.end();
        set = device->createDescriptorSet(setBuilder.getDesc());
        ASSERT_TRUE(set);
        set->setBuffer(inputIndex, input.get());
        set->setBuffer(outputIndex, output.get());
        RenderPipelineLayoutBuilder layoutBuilder;
        layoutBuilder.begin();
        layoutBuilder.addDescriptorSet(setBuilder);
        layoutBuilder.end();
        layout = device->createPipelineLayout(layoutBuilder.getDesc());
        ASSERT_TRUE(layout);
    }

    // The kit's objects go before the device the base class destroys.
    void TearDown() override {
        if (device) device->waitIdle();
        set.reset();
        layout.reset();
        input.reset();
        filler.reset();
        output.reset();
        readback.reset();
        GpuTest::TearDown();
    }

    // Builds a pipeline from `words` with the given native specialization,
    // runs one invocation per input and returns the output buffer.
    std::vector<uint32_t> dispatch(const std::vector<uint32_t>& words, const std::vector<RenderSpecConstant>& constants) {
        auto shader = device->createShader(words.data(), words.size() * 4, "CSMain", RenderShaderFormat::SPIRV);
        EXPECT_TRUE(shader);
        if (!shader) return {};
        RenderComputePipelineDesc desc;
        desc.pipelineLayout = layout.get();
        desc.computeShader = shader.get();
        desc.specConstants = constants;
        auto pipeline = device->createComputePipeline(desc);
        EXPECT_TRUE(pipeline);
        if (!pipeline) return {};

        list->begin();
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier::Access(output.get(), RenderBufferAccess::WRITE));
        list->copyBuffer(output.get(), filler.get());
        list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier::Access(output.get(), RenderBufferAccess::WRITE));
        list->setPipeline(pipeline.get());
        list->setComputePipelineLayout(layout.get());
        list->setComputeDescriptorSet(set.get(), 0);
        list->dispatch(invocationCount, 1, 1);
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier::Access(output.get(), RenderBufferAccess::READ));
        list->copyBuffer(readback.get(), output.get());
        list->end();
        executeAndWait(list.get());

        const auto* mapped = static_cast<const uint32_t*>(readback->map());
        std::vector<uint32_t> result(mapped, mapped + outputSize / 4);
        readback->unmap();
        return result;
    }

    std::vector<uint32_t> program;
    SpirvModule module;
    std::unique_ptr<RenderBuffer> input, filler, output, readback;
    std::unique_ptr<RenderDescriptorSet> set;
    std::unique_ptr<RenderPipelineLayout> layout;
};

TEST_F(SpecializedDispatchTest, OurSpecializationWritesWhatTheDriversDoes) {
    struct Case {
        uint32_t selectMode;
        uint32_t switchMode;
        bool writeQuotient;
        int32_t divisor;
    };
    const Case cases[] = {
        {0, 0, false, 1},  // the defaults
        {3, 1, true, 7},   // first if side; a switch case that also sets a second value
        {7, 5, true, -3},  // last if side; a shared case label; signed division
        {2, 6, true, 1},   // shift side; the other label of the shared case
        {9, 9, false, 0},  // switch default; a division by zero left in a dead branch
        {5, 0, true, -1},  // shift by the largest mode below the xor side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "select " << c.selectMode << " switch " << c.switchMode << " quotient "
                                        << c.writeQuotient << " divisor " << c.divisor);
        const uint32_t divisor = static_cast<uint32_t>(c.divisor);
        const std::vector<RenderSpecConstant> native{
            {0, c.selectMode}, {1, c.switchMode}, {2, c.writeQuotient ? 1u : 0u}, {3, divisor}};
        const std::vector<uint32_t> expected = dispatch(program, native);
        ASSERT_EQ(expected.size(), outputSize / 4);
        for (uint32_t i = 0; i < invocationCount; i++) {
            // The word that echoes the constants shows the driver took them.
            ASSERT_EQ(expected[i * wordsPerInvocation + 3], c.selectMode + c.switchMode * 16) << "invocation " << i;
        }

        const std::vector<SpecConstantValue> values{
            {0, {c.selectMode}}, {1, {c.switchMode}}, {2, {c.writeQuotient ? 1u : 0u}}, {3, {divisor}}};
        for (const bool optimize : {true, false}) {
            SCOPED_TRACE(optimize ? "folded" : "substituted only");
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(SpirvSpecializer::specialize(module, values.data(), uint32_t(values.size()), bytes, optimize));
            std::vector<uint32_t> words(bytes.size() / 4);
            std::memcpy(words.data(), bytes.data(), words.size() * 4);
            EXPECT_EQ(firstDifference(dispatch(words, {}), expected), "");
        }
    }
}

} // namespace
