// The shader library on the software device: every record builds without a
// validation message, multisampled records follow the sample count, the
// graphics records draw into targets of their formats, the samplers
// address as their names say, and the console depth table holds the
// device's depth of every word.
#include <cmath>
#include <cstring>

#include "library_fixture.h"
#include "shaders/embedded_spirv.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/target_formats.h"

namespace {

using namespace Prism;
using prismtest::multisampling;
using rhi::RenderFormat;

using Member = LibraryPipeline ShaderLibrary::*;

// Expected to stay empty in every library built here, since the device reports no ray tracing.
const Member rayTracingRecords[] = {&ShaderLibrary::raytracingBuffers, &ShaderLibrary::raytracingOutput};
// These read a multisampled input. They are built the first time a library is set up for more than
// one sample, and a later change to one sample leaves them in place.
const Member perSampleCountRecords[] = {&ShaderLibrary::depthFromColorMS, &ShaderLibrary::colorFromDepthMS,
                                        &ShaderLibrary::msaaResolve};
// Built for every sample count, one included.
const Member otherMultisamplingRecords[] = {&ShaderLibrary::ramChangesDrawColor, &ShaderLibrary::ramChangesDrawDepth,
                                            &ShaderLibrary::vertexTestZ,         &ShaderLibrary::vertexTestZMS,
                                            &ShaderLibrary::depthFromColor,      &ShaderLibrary::colorFromDepth};
const Member commonRecords[] = {
    &ShaderLibrary::bicubicScaling,   &ShaderLibrary::boxFilter,          &ShaderLibrary::compose,
    &ShaderLibrary::changeCountClear, &ShaderLibrary::ramToChangesCompare, &ShaderLibrary::ramToChanges,
    &ShaderLibrary::reinterpret,      &ShaderLibrary::colorToRam,          &ShaderLibrary::depthToRam,
    &ShaderLibrary::depthToRamMS,     &ShaderLibrary::textureFilter,       &ShaderLibrary::histogramAverage,
    &ShaderLibrary::histogramClear,   &ShaderLibrary::histogramSet,        &ShaderLibrary::idle,
    &ShaderLibrary::luminanceHistogram, &ShaderLibrary::rspModify,         &ShaderLibrary::rspProcess,
    &ShaderLibrary::rspSmoothNormal,  &ShaderLibrary::rspWorld,            &ShaderLibrary::textureDecode,
    &ShaderLibrary::textureCopy,      &ShaderLibrary::viLinear,            &ShaderLibrary::viNearest,
    &ShaderLibrary::viPixelScaling,   &ShaderLibrary::colorToRamRGBA16,    &ShaderLibrary::colorToRamRGBA16Pairs,
    &ShaderLibrary::depthToRamPairs,  &ShaderLibrary::colorToRamRGBA16Wide, &ShaderLibrary::depthToRamWide};

// The lists add up to 2 + 3 + 6 + 30 = 41. A record added to or taken from a list has to change
// this number as well, so an entry cannot drop out of the tests unnoticed.
static_assert(std::size(rayTracingRecords) + std::size(perSampleCountRecords) + std::size(otherMultisamplingRecords) +
                  std::size(commonRecords) ==
              41);

// A record counts as built only with both its pipeline and its layout; one that was skipped has
// neither, and a half-filled one is reported as not built.
bool built(const ShaderLibrary& library, Member member) {
    return (library.*member).pipeline != nullptr && (library.*member).pipelineLayout != nullptr;
}

// Keeps what the tests draw with alive and records the draws. A test calls input() for each
// texture a record reads, writes it into a descriptor set, then calls draw(), which moves the
// noted inputs to their layout, creates the targets and waits for the device.
class ShaderLibraryTest : public prismtest::LibraryGpuTest {
protected:
    // Empties every member that owns device objects, so a new owning member needs a line here too.
    void releaseTestObjects() override {
        other.reset();
        targets.clear();
        framebuffers.clear();
    }

    // A texture the record reads, in shader-read layout.
    rhi::RenderTexture* input(const rhi::RenderTextureDesc& desc) {
        // The texture is owned by targets and only noted in inputs. It is not yet in shader-read
        // layout when this returns: the next draw() records that transition, so input() has to
        // come before the draw that reads the texture. The returned pointer stays good while
        // targets grows, because only the owning pointers move, not the textures.
        targets.push_back(device->createTexture(desc));
        inputs.push_back(targets.back().get());
        return targets.back().get();
    }

    // Draws the record's full-screen triangle into fresh targets of these
    // formats, with `set` (when given) as set 0; the validation layer
    // reports any mismatch with the pipeline.
    void draw(const LibraryPipeline& record, RenderFormat color, RenderFormat depth = RenderFormat::UNKNOWN,
              uint32_t samples = 1, DescriptorSetHolder* set = nullptr) {
        rhi::RenderFramebufferDesc desc;
        std::vector<rhi::RenderTextureBarrier> barriers;
        for (rhi::RenderTexture* texture : inputs) barriers.push_back({texture, rhi::RenderTextureLayout::SHADER_READ});
        // Cleared once their barriers are collected, so each input is moved to shader-read by one
        // draw only and a later draw does not repeat it.
        inputs.clear();
        // Colour and depth targets take the same size and sample count, as attachments of one
        // framebuffer must.
        targets.push_back(device->createTexture(rhi::RenderTextureDesc::ColorTarget(8, 8, color, multisampling(samples))));
        desc.colorAttachments.push_back(targets.back().get());
        barriers.push_back({targets.back().get(), rhi::RenderTextureLayout::COLOR_WRITE});
        // UNKNOWN stands for no depth attachment, which suits records that write colour alone.
        if (depth != RenderFormat::UNKNOWN) {
            targets.push_back(device->createTexture(rhi::RenderTextureDesc::DepthTarget(8, 8, depth, multisampling(samples))));
            desc.depthAttachment = targets.back().get();
            barriers.push_back({targets.back().get(), rhi::RenderTextureLayout::DEPTH_WRITE});
        }
        framebuffers.push_back(device->createFramebuffer(desc));
        list->begin();
        // The inputs and the fresh targets change layout in one call, ahead of the framebuffer
        // being set, so the draw finds every texture in the layout it needs.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setFramebuffer(framebuffers.back().get());
        list->setPipeline(record.pipeline.get());
        list->setGraphicsPipelineLayout(record.pipelineLayout.get());
        if (set != nullptr) list->setGraphicsDescriptorSet(set->get(), 0);
        list->setViewports(rhi::RenderViewport{0, 0, 8, 8});
        list->setScissors(rhi::RenderRect{0, 0, 8, 8});
        // Three vertices and no vertex buffer: the vertex shader has to make the triangle from the
        // vertex index.
        list->drawInstanced(3, 1, 0, 0);
        list->end();
        // Waiting here lets callers keep their descriptor sets as locals, which are destroyed soon
        // after draw() returns.
        executeAndWait(list.get());
    }

    // Draws a conversion record from a 4-sample source.
    void drawFromMultisampled(const LibraryPipeline& record, bool depthSource, RenderFormat depth, uint32_t samples) {
        // The source has four samples whatever the target has; the samples argument applies to the
        // targets alone.
        const auto desc = depthSource
                              ? rhi::RenderTextureDesc::DepthTarget(8, 8, RenderFormat::D32_FLOAT, multisampling(4))
                              : rhi::RenderTextureDesc::ColorTarget(8, 8, colorTargetFormat(false), multisampling(4));
        RenderTargetCopyDescriptorSet set(device.get());
        set.get()->setTexture(set.gInput, input(desc), rhi::RenderTextureLayout::SHADER_READ);
        // There is a colour target in both directions; depth decides whether a depth target joins
        // it, as the record that writes depth needs.
        draw(record, colorTargetFormat(false), depth, samples, &set);
    }

    // The library a test builds for itself, beside the fixture's own one-sample library.
    std::unique_ptr<ShaderLibrary> other;
    std::vector<std::unique_ptr<rhi::RenderTexture>> targets;
    std::vector<std::unique_ptr<rhi::RenderFramebuffer>> framebuffers;
    // Not owned: textures noted by input() and waiting for the next draw() to transition them.
    std::vector<rhi::RenderTexture*> inputs;
};

TEST_F(ShaderLibraryTest, EveryRecordBuildsForOneAndFourSamplesWithoutRayTracing) {
    // The ray tracing expectations below hold only on such a device, so the test stops here on any
    // other.
    ASSERT_FALSE(device->getCapabilities().raytracing);
    // The fixture's library was built for one sample: the records that read
    // a multisampled input stay empty.
    for (Member m : commonRecords) EXPECT_TRUE(built(*library, m));
    for (Member m : otherMultisamplingRecords) EXPECT_TRUE(built(*library, m));
    for (Member m : perSampleCountRecords) EXPECT_FALSE(built(*library, m));
    for (Member m : rayTracingRecords) EXPECT_FALSE(built(*library, m));

    for (bool usesHDR : {false, true}) {
        other = makeLibrary(usesHDR, 4);
        for (Member m : commonRecords) EXPECT_TRUE(built(*other, m)) << usesHDR;
        for (Member m : otherMultisamplingRecords) EXPECT_TRUE(built(*other, m)) << usesHDR;
        for (Member m : perSampleCountRecords) EXPECT_TRUE(built(*other, m)) << usesHDR;
        for (Member m : rayTracingRecords) EXPECT_FALSE(built(*other, m)) << usesHDR;
        // Released inside the loop, so that messages raised while it is destroyed are already in
        // the log when it is read below.
        other.reset();
    }
    // Each message becomes a failure of its own, so one run shows them all.
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

TEST_F(ShaderLibraryTest, MultisampledRecordsAreKeptForOneSampleAndRebuiltForMore) {
    other = makeLibrary(false, 4);
    std::vector<const rhi::RenderPipeline*> fourSamples;
    // These pointers serve only to tell whether a pipeline is still the same object; they are
    // compared and never followed.
    for (Member m : perSampleCountRecords) fourSamples.push_back((other.get()->*m).pipeline.get());
    // Despite its name this is the pipeline built for four samples, noted before the change to
    // one.
    const rhi::RenderPipeline* singleDraw = other->ramChangesDrawColor.pipeline.get();

    other->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling(1));
    for (size_t i = 0; i < std::size(perSampleCountRecords); i++)
        EXPECT_EQ((other.get()->*perSampleCountRecords[i]).pipeline.get(), fourSamples[i]) << i;
    EXPECT_NE(other->ramChangesDrawColor.pipeline.get(), singleDraw) << "the other records follow every change";

    // Built for four samples still: they draw into 4-sample targets.
    drawFromMultisampled(other->depthFromColorMS, false, RenderFormat::D32_FLOAT, 4);
    // The depth is the source here, so no depth target is attached and the result goes to colour.
    drawFromMultisampled(other->colorFromDepthMS, true, RenderFormat::UNKNOWN, 4);
    RenderTargetTextureDescriptorSet resolveSet(device.get());
    resolveSet.get()->setTexture(resolveSet.gInput,
                                 input(rhi::RenderTextureDesc::ColorTarget(8, 8, colorTargetFormat(false), multisampling(4))),
                                 rhi::RenderTextureLayout::SHADER_READ);
    // The only multisampled record drawn into a one-sample target: it reads four samples and
    // writes one. It also takes a different descriptor set type, so the helper above does not fit.
    draw(other->msaaResolve, colorTargetFormat(false), RenderFormat::UNKNOWN, 1, &resolveSet);

    // One sample first, then four: built then, for four samples.
    for (Member m : perSampleCountRecords) EXPECT_FALSE(built(*library, m));
    library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling(4));
    for (Member m : perSampleCountRecords) EXPECT_TRUE(built(*library, m));
    // Drawing shows that the pipeline was made for four samples, which a pointer that is merely
    // set would not.
    drawFromMultisampled(library->colorFromDepthMS, true, RenderFormat::UNKNOWN, 4);
}

TEST_F(ShaderLibraryTest, GraphicsRecordsDrawIntoTargetsOfTheirFormats) {
    for (bool usesHDR : {false, true}) {
        other = makeLibrary(usesHDR, 1);
        // The sources take the format that goes with usesHDR, so each record is drawn with both
        // kinds of input. No pixel is read back; the draws are there for the validation layer to
        // compare formats.
        const RenderFormat color = colorTargetFormat(usesHDR);
        // Presentation always goes to the swap chain's format.
        for (auto [record, samplers] : {std::pair{&other->viLinear, &other->linearSamplers},
                                        std::pair{&other->viNearest, &other->nearestSamplers},
                                        std::pair{&other->viPixelScaling, &other->linearSamplers}}) {
            // Each record gets a sampler from the set paired with it above: only viNearest takes
            // the nearest one, and viPixelScaling shares the linear set.
            VIRendererDescriptorSet shown(samplers->borderBorder.get(), device.get());
            shown.get()->setTexture(shown.gInput, input(rhi::RenderTextureDesc::ColorTarget(8, 8, color)),
                                    rhi::RenderTextureLayout::SHADER_READ);
            draw(*record, RenderFormat::B8G8R8A8_UNORM, RenderFormat::UNKNOWN, 1, &shown);
        }
        {
            RenderTargetTextureDescriptorSet copySource(device.get());
            copySource.get()->setTexture(copySource.gInput, input(rhi::RenderTextureDesc::ColorTarget(8, 8, color)),
                                         rhi::RenderTextureLayout::SHADER_READ);
            // A copy keeps its format, so the target follows usesHDR like the source.
            draw(other->textureCopy, color, RenderFormat::UNKNOWN, 1, &copySource);
        }
        {
            ComposeDescriptorSet lighting(other->linearSamplers.clampClamp.get(), device.get());
            rhi::RenderTexture* image = input(rhi::RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM));
            // One image fills every texture slot, so none is left unwritten. As input() was called
            // once, it also gets a single barrier however many slots use it.
            for (uint32_t index : lighting.textures) lighting.get()->setTexture(index, image, rhi::RenderTextureLayout::SHADER_READ);
            // The composed target is 32-bit float whether or not usesHDR is set.
            draw(other->compose, RenderFormat::R32G32B32A32_FLOAT, RenderFormat::UNKNOWN, 1, &lighting);
        }
        other.reset();
    }
}

TEST_F(ShaderLibraryTest, IdleDispatchesWithNoSetsAndNoPushConstants) {
    list->begin();
    list->setPipeline(library->idle.pipeline.get());
    list->setComputePipelineLayout(library->idle.pipelineLayout.get());
    list->dispatch(1, 1, 1);
    list->end();
    executeAndWait(list.get());
}

// The device's depth of each console depth word, read at set-up: one entry
// a word (slope bits aside), in the words' order (depths grow with the word:
// a row or column read out of place breaks the order), each the word's
// depth up to the last bit of the device's division.
TEST_F(ShaderLibraryTest, ConsoleDepthsHoldEveryWordsDepthInTheWordsOrder) {
    const std::vector<float>& depths = library->consoleDepths;
    // A depth word has 16 bits and its two lowest are left out, which leaves 14 bits: 0x4000, or
    // 16384, entries.
    ASSERT_EQ(depths.size(), 0x4000u);
    EXPECT_EQ(depths.front(), 0.0f);
    EXPECT_EQ(depths.back(), 1.0f);
    for (uint32_t i = 0; i < depths.size(); i++) {
        // The index becomes a word by putting the two low bits back as zeros: entry 1 is word 4,
        // and the last, 0x3FFF, is word 0xFFFC, which still fits in 16 bits.
        const float host = decodeN64Depth(uint16_t(i << 2));
        // The tolerance is the gap from the host's value to the next float above it, so it grows
        // with the value: 2^-24 at 0.5 and 2^-23 at 1.0. Stepping towards 2 and not 1 keeps the
        // gap above zero for the last word, whose depth is 1.0.
        EXPECT_LE(std::fabs(depths[i] - host), std::nextafter(host, 2.0f) - host) << "word " << (i << 2);
        // The first entry has nothing before it. The comparison is strict, so two words sharing
        // one depth fail as well.
        if (i > 0) {
            EXPECT_GT(depths[i], depths[i - 1]) << "word " << (i << 2);
        }
    }
}

// Each sampler reads a 2 x 2 texture at two points past its right edge and
// two past its bottom edge, one row of a target a sampler.
TEST_F(ShaderLibraryTest, SamplersWrapMirrorClampOrGiveOpaqueBlackAsNamed) {
    using Color = std::array<uint8_t, 4>;
    const Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    // Texels: red | green on the first row, blue | white on the second.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The values index alongU and alongV, so the order here must match theirs. At 1.25 Wrap reads
    // 0.25, the centre of the first texel, and at 1.75 it reads 0.75, the second; Mirror reads
    // them the other way round; Clamp stays on the last texel. Each point falls on a texel centre,
    // so linear filtering blends nothing in and one table serves both sampler sets.
    enum Mode { Wrap, Mirror, Clamp, Border };
    // What the first row (along U) or column (along V) gives at 1.25 and 1.75.
    const std::array<Color, 2> alongU[] = {{red, green}, {green, red}, {green, green}, {black, black}};
    // The same rules down the first column, where red lies above blue.
    const std::array<Color, 2> alongV[] = {{red, blue}, {blue, red}, {blue, blue}, {black, black}};
    // Ties a sampler, as a pointer to member, to the modes its name promises, so one table can be
    // applied to both sets.
    struct Row {
        std::unique_ptr<rhi::RenderSampler> SamplerSet::*member;
        Mode u, v;
    };
    const Row rows[] = {
        {&SamplerSet::wrapWrap, Wrap, Wrap},       {&SamplerSet::wrapMirror, Wrap, Mirror},
        {&SamplerSet::wrapClamp, Wrap, Clamp},     {&SamplerSet::mirrorWrap, Mirror, Wrap},
        {&SamplerSet::mirrorMirror, Mirror, Mirror}, {&SamplerSet::mirrorClamp, Mirror, Clamp},
        {&SamplerSet::clampWrap, Clamp, Wrap},     {&SamplerSet::clampMirror, Clamp, Mirror},
        {&SamplerSet::clampClamp, Clamp, Clamp},   {&SamplerSet::borderBorder, Border, Border},
    };
    // Linear comes first, so it fills the upper half of the target; the failure message below
    // relies on this order.
    const SamplerSet* sets[] = {&library->linearSamplers, &library->nearestSamplers};
    // Ten samplers in each of two sets give 20 rows.
    constexpr uint32_t rowCount = 2 * std::size(rows);

    rhi::RenderTexture* texture = input(rhi::RenderTextureDesc::Texture2D(2, 2, 1, RenderFormat::R8G8B8A8_UNORM));
    // This test records its own barriers and never calls draw(), so the noted input is dropped.
    inputs.clear();
    // Room for two rows of 256 bytes each.
    auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(512));
    auto* mapped = static_cast<uint8_t*>(upload->map());
    std::memcpy(mapped, texels, 8);
    // The second row starts at byte 256 because the copy below is given a row width of 64 texels
    // of 4 bytes. Only the first 8 bytes of a row, two texels, are used.
    std::memcpy(mapped + 256, texels + 8, 8);
    upload->unmap();
    // Four pixels wide, one for each sample point, and one row high for each sampler.
    targets.push_back(device->createTexture(rhi::RenderTextureDesc::ColorTarget(4, rowCount, RenderFormat::R8G8B8A8_UNORM)));
    rhi::RenderTexture* target = targets.back().get();
    framebuffers.push_back(device->createFramebuffer({{target}}));

    rhi::RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    // The indices returned by the builder are kept for filling the sets later. Texture and sampler
    // are separate entries, so the texture stays the same while the sampler changes from row to
    // row.
    const uint32_t textureIndex = setBuilder.addTexture(0);
    const uint32_t samplerIndex = setBuilder.addRange(rhi::RenderDescriptorRangeType::SAMPLER, 1);
    setBuilder.end();
    rhi::RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    const EmbeddedSpirv* fullScreen = findEmbeddedSpirv("library/fullscreen.vert");
    // The words are read just below, so a missing shader has to end the test here.
    ASSERT_NE(fullScreen, nullptr);
    auto vertexShader = device->createShader(fullScreen->words.data(), fullScreen->words.size_bytes(), "VSMain",
                                             rhi::RenderShaderFormat::SPIRV);
    auto pixelShader = loadTestShader("sample_points.frag", "PSMain");
    rhi::RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.vertexShader = vertexShader.get();
    pipelineDesc.pixelShader = pixelShader.get();
    pipelineDesc.renderTargetCount = 1;
    pipelineDesc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    auto pipeline = device->createGraphicsPipeline(pipelineDesc);

    // One set for each draw, all kept until the device has finished. Rewriting a single set while
    // recording would change the sampler under draws already recorded.
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> descriptorSets;
    list->begin();
    // The texture has to be a copy destination for the upload and can move to shader-read only
    // after it, so its two barriers stand on either side of the copy.
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::COPY_DEST));
    list->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(texture),
                            rhi::RenderTextureCopyLocation::PlacedFootprint(upload.get(), RenderFormat::R8G8B8A8_UNORM, 2, 2, 1, 64));
    const rhi::RenderTextureBarrier toDraw[] = {{texture, rhi::RenderTextureLayout::SHADER_READ},
                                                {target, rhi::RenderTextureLayout::COLOR_WRITE}};
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, toDraw, 2);
    list->setFramebuffer(framebuffers.back().get());
    list->setPipeline(pipeline.get());
    list->setGraphicsPipelineLayout(layout.get());
    int32_t row = 0;
    for (const SamplerSet* set : sets) {
        for (const Row& r : rows) {
            descriptorSets.push_back(device->createDescriptorSet(setBuilder.getDesc()));
            descriptorSets.back()->setTexture(textureIndex, texture, rhi::RenderTextureLayout::SHADER_READ);
            descriptorSets.back()->setSampler(samplerIndex, (set->*r.member).get());
            list->setGraphicsDescriptorSet(descriptorSets.back().get(), 0);
            // A viewport one row high squeezes the full-screen triangle onto this sampler's row,
            // so every row sees the same four points across.
            list->setViewports(rhi::RenderViewport{0, float(row), 4, 1});
            // The rectangle takes right and bottom edges, unlike the viewport, which takes width
            // and height; hence row + 1 and not 1.
            list->setScissors(rhi::RenderRect{0, row, 4, row + 1});
            list->drawInstanced(3, 1, 0, 0);
            row++;
        }
    }
    list->end();
    executeAndWait(list.get());

    const std::vector<uint8_t> pixels = readTexture(target);
    for (uint32_t y = 0; y < rowCount; y++) {
        // The rows repeat for the second set: y = 13 gives entry 3, mirrorWrap, from the nearest
        // samplers.
        const Row& r = rows[y % std::size(rows)];
        // The first two pixels step past the right edge and the last two past the bottom. For
        // mirrorWrap that is green, red, then red, blue.
        const Color expected[4] = {alongU[r.u][0], alongU[r.u][1], alongV[r.v][0], alongV[r.v][1]};
        for (uint32_t p = 0; p < 4; p++) {
            // Pixels are packed four to a row with four bytes each: row 13, point 2, channel 1 is
            // byte (13 * 4 + 2) * 4 + 1 = 217. A difference of 2 in 255 is let through for
            // filtering and rounding.
            for (uint32_t c = 0; c < 4; c++)
                EXPECT_NEAR(pixels[(y * 4 + p) * 4 + c], expected[p][c], 2)
                    << (y < std::size(rows) ? "linear" : "nearest") << " sampler " << y % std::size(rows) << " point " << p;
        }
    }
}

} // namespace
