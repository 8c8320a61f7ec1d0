// The renderer context on an SDL window on the software device, as the
// runtime's graphics thread drives it: set-up, launcher frames, screen
// updates, settings changes and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "gpu_fixture.h"
#include "hostui/graphics_settings.h"
#include "hostui/prism_context.h"
#include "hostui/texture_pack_mods.h"
#include "hostui/texture_pack_actions.h"
#include "prism/texture_cache.h"
#include "support/temp_folder.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/workload_queue.h"
#include "prism/frame/workload_renderer.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/rdp/state.h"
#include "shaders/raster_shader_cache.h"
#include "support/tool_run.h"
#include "sdl_window_fixture.h"

#include <stb/stb_image.h>

namespace {

using hostui::renderer::PrismContext;
using osemu::renderer::GraphicsConfig;

constexpr uint32_t Frames[2] = {0x80700000, 0x80725800};
constexpr uint32_t FrameBytes = 320 * 240 * 2;
constexpr uint16_t FillColour = 0xF801; // red, coverage set

struct CountingNeighbours : hostui::renderer::ContextNeighbours {
    int hooks = 0;
    std::vector<bool> msaaAvailability;
    std::filesystem::path prompts;
    std::filesystem::path prompt_pack_folder() override { return prompts; }
    void set_render_hooks() override { hooks++; }
    void update_msaa_availability(bool supported) override { msaaAvailability.push_back(supported); }
    int64_t mod_order_index(const std::string&) override { return -1; }
    std::filesystem::path mod_folder(const std::string&) override { return {}; }
};

class PrismContextTest : public rhitest::SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        osemu::renderer::set_graphics_config(GraphicsConfig{});
        options.neighbours = &neighbours;
        options.viRegisters = &vi;
        options.interfaceFactory = [this](Prism::UserConfiguration::GraphicsAPI) {
            return rhitest::createValidatedInterface(log, true);
        };
    }
    void TearDown() override {
        context.reset();
        for (const std::string& message : log.take()) ADD_FAILURE() << "validation: " << message;
        SdlWindowTest::TearDown();
    }

    void create(bool developerMode = false) {
        context = std::make_unique<PrismContext>(rdram.data(), recomp::WindowHandle{window, 1}, 2, developerMode, options);
    }
    // The VI showing the 16-bit 320 x 240 framebuffer at `address`.
    void showFramebuffer(uint32_t address) {
        vi = {};
        vi.status = 2;
        vi.origin = (address & 0xFFFFFF) + 640;
        vi.width = 320;
        vi.h_start = 0x006C02EC;
        vi.v_start = 0x002501FF;
        vi.x_scale = 0x200;
        vi.y_scale = 0x400;
    }
    uint16_t halfword(uint32_t address) const {
        uint16_t value;
        std::memcpy(&value, rdram.data() + (address ^ 2), 2);
        return value;
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(hostui::renderer::ContextOptions{}.rdramSize);
    osemu::ViRegisters vi{};
    CountingNeighbours neighbours;
    hostui::renderer::ContextOptions options;
    rhitest::ValidationLog log;
    std::unique_ptr<PrismContext> context;
};

TEST_F(PrismContextTest, ApplicationSetupWithoutAnInterfaceFailsAndLeavesAnInvalidContext) {
    options.interfaceFactory = [](Prism::UserConfiguration::GraphicsAPI) { return nullptr; };
    options.triedDevices = [] { return std::string("the loader of the test"); };
    testing::internal::CaptureStderr();
    create();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Unable to initialize graphics API.\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Falling back"), std::string::npos) << errors;
    EXPECT_FALSE(context->is_valid());
    EXPECT_EQ(context->get_setup_result(), int32_t(Prism::SetupResult::GraphicsAPINotFound));
    EXPECT_EQ(context->get_setup_detail(), "the loader of the test");
    // The automatic choice tried Vulkan alone: nothing falls back.
    EXPECT_EQ(context->get_graphics_api(), int32_t(osemu::renderer::GraphicsApi::Vulkan));
    EXPECT_EQ(neighbours.hooks, 1) << "the hooks are installed before set-up";
    EXPECT_TRUE(neighbours.msaaAvailability.empty());
}

TEST_F(PrismContextTest, ApplicationSetupOnTheSoftwareDeviceFillsBothLauncherFramesAndShutsDown) {
    create();
    ASSERT_TRUE(context->is_valid());
    Prism::Application& app = *context->application();
    EXPECT_EQ(context->get_setup_result(), 0);
    EXPECT_TRUE(app.enhancementConfig.f3dexForceBranch);
    EXPECT_TRUE(app.enhancementConfig.textureScaleLOD);
    EXPECT_EQ(app.enhancementConfig.presentationMode, Prism::EnhancementConfiguration::PresentationMode::PresentEarly);
    ASSERT_EQ(neighbours.msaaAvailability.size(), 1u);
    EXPECT_EQ(neighbours.msaaAvailability[0], hostui::renderer::get_sample_positions_supported());
    EXPECT_EQ(app.state->workload().id, 0u) << "the first workload is begun with its own id";
    EXPECT_EQ(app.state->rdramSize, recomp::memory_map::host_display_lists_end - recomp::memory_map::window_start)
        << "the game's lists branch into the host's display lists above its RAM";

    // Both frames hold a pattern that the fills must replace everywhere.
    for (uint32_t frame : Frames) {
        for (uint32_t k = 0; k < FrameBytes; k++) rdram[(frame & 0xFFFFFF) + k] = uint8_t(k * 7 + 3);
    }
    app.state->rdp->setFillColor(uint32_t(FillColour) << 16 | FillColour);
    for (int n = 0; n < 120; n++) {
        const uint32_t frame = Frames[n % 2];
        context->send_dummy_workload(frame);
        showFramebuffer(frame);
        context->update_screen();
    }
    app.workloadQueue->waitForWorkloadId(app.state->workloadStampCounter);
    app.workloadQueue->syncWithThread();
    for (uint32_t frame : Frames) {
        const uint32_t base = frame & 0xFFFFFF;
        uint32_t wrong = 0;
        for (uint32_t k = 0; k < FrameBytes; k += 2) wrong += halfword(base + k) != FillColour;
        EXPECT_EQ(wrong, 0u) << std::hex << "pixels of the frame at 0x" << frame << " not filled";
    }
    EXPECT_GE(app.state->workloadCounter, 121u);
    context->shutdown();
}

// The microcode log of a set-up renderer writes its dump with the
// renderer's other files, in its data folder, not in the working folder the
// program happens to run in.
TEST_F(PrismContextTest, TheMicrocodeDumpGoesIntoTheRenderersDataFolder) {
    test::TempFolder data, work;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string previous_xdg = xdg != nullptr ? xdg : "";
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    create();
    if (xdg != nullptr) setenv("XDG_DATA_HOME", previous_xdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(context->is_valid());
    Prism::Application& app = *context->application();
    EXPECT_EQ(app.paths.dataPath, data / "prism");

    const std::filesystem::path previous_folder = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    setenv("PRISM_UCODE_LOG", "", 1);
    app.interpreter->loadMicrocode(0x1000, 0x3000, true);
    unsetenv("PRISM_UCODE_LOG");
    std::filesystem::current_path(previous_folder);
    ASSERT_TRUE(std::filesystem::exists(data / "prism" / "ucode.bin"));
    EXPECT_EQ(std::filesystem::file_size(data / "prism" / "ucode.bin"), 8192u);
    EXPECT_FALSE(std::filesystem::exists(work / "ucode.bin"));
    context->shutdown();
}

// The software device as one that reports custom sample positions: every
// call reaches it, and graphics pipelines can be made slow to create.
class SamplePositionsDevice : public rhi::RenderDevice {
public:
    explicit SamplePositionsDevice(std::unique_ptr<rhi::RenderDevice> inner) : inner_(std::move(inner)) {
        capabilities_ = inner_->getCapabilities();
        capabilities_.sampleLocations = true;
    }
    std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType type) override {
        return inner_->createCommandQueue(type);
    }
    std::unique_ptr<rhi::RenderDescriptorSet> createDescriptorSet(const rhi::RenderDescriptorSetDesc& desc) override {
        return inner_->createDescriptorSet(desc);
    }
    std::unique_ptr<rhi::RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                                    rhi::RenderShaderFormat format) override {
        return inner_->createShader(data, size, entryPointName, format);
    }
    std::unique_ptr<rhi::RenderSampler> createSampler(const rhi::RenderSamplerDesc& desc) override {
        return inner_->createSampler(desc);
    }
    std::unique_ptr<rhi::RenderPipeline> createComputePipeline(const rhi::RenderComputePipelineDesc& desc) override {
        return inner_->createComputePipeline(desc);
    }
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc& desc) override {
        std::unique_ptr<rhi::RenderPipeline> pipeline = inner_->createGraphicsPipeline(desc);
        // A slow driver: whoever needs the pipeline must wait for it.
        if (slowPipelines) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return pipeline;
    }
    std::unique_ptr<rhi::RenderPipelineLayout> createPipelineLayout(const rhi::RenderPipelineLayoutDesc& desc) override {
        return inner_->createPipelineLayout(desc);
    }
    std::unique_ptr<rhi::RenderCommandFence> createCommandFence() override { return inner_->createCommandFence(); }
    std::unique_ptr<rhi::RenderCommandSemaphore> createCommandSemaphore() override {
        return inner_->createCommandSemaphore();
    }
    std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc& desc) override {
        return inner_->createBuffer(desc);
    }
    std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc& desc) override {
        return inner_->createTexture(desc);
    }
    std::unique_ptr<rhi::RenderFramebuffer> createFramebuffer(const rhi::RenderFramebufferDesc& desc) override {
        return inner_->createFramebuffer(desc);
    }
    std::unique_ptr<rhi::RenderQueryPool> createQueryPool(uint32_t queryCount) override {
        return inner_->createQueryPool(queryCount);
    }
    std::unique_ptr<rhi::RenderPool> createPool(const rhi::RenderPoolDesc& desc) override {
        return inner_->createPool(desc);
    }
    const rhi::RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const rhi::RenderDeviceDescription& getDescription() const override { return inner_->getDescription(); }
    uint32_t getSampleCountsSupported(rhi::RenderFormat format) const override {
        return inner_->getSampleCountsSupported(format);
    }
    void waitIdle() const override { inner_->waitIdle(); }

    static inline std::atomic<bool> slowPipelines{false};

private:
    std::unique_ptr<rhi::RenderDevice> inner_;
    rhi::RenderDeviceCapabilities capabilities_;
};

class SamplePositionsInterface : public rhi::RenderInterface {
public:
    explicit SamplePositionsInterface(std::unique_ptr<rhi::RenderInterface> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<rhi::RenderDevice> createDevice(const std::string& preferred) override {
        std::unique_ptr<rhi::RenderDevice> device = inner_->createDevice(preferred);
        return device ? std::make_unique<SamplePositionsDevice>(std::move(device)) : nullptr;
    }
    const rhi::RenderInterfaceCapabilities& getCapabilities() const override { return inner_->getCapabilities(); }
    std::vector<std::string> getDeviceNames() const override { return inner_->getDeviceNames(); }

private:
    std::unique_ptr<rhi::RenderInterface> inner_;
};

// A change of sampling on a device with sample positions: the specialised
// shaders built for the old sample count are dropped and compile again when
// their descriptions come again, and the new ubershaders exist before the
// change returns.
TEST_F(PrismContextTest, AMultisamplingChangeCompilesEveryShaderAgainAndWaitsForTheUbershaders) {
    options.interfaceFactory = [this](Prism::UserConfiguration::GraphicsAPI) -> std::unique_ptr<rhi::RenderInterface> {
        std::unique_ptr<rhi::RenderInterface> inner = rhitest::createValidatedInterface(log, true);
        return inner ? std::make_unique<SamplePositionsInterface>(std::move(inner)) : nullptr;
    };
    create();
    ASSERT_TRUE(context->is_valid());
    Prism::Application& app = *context->application();
    Prism::RasterShaderCache& cache = *app.rasterShaderCache;
    Prism::ShaderDescription description;
    description.ccL = 0xFFFE793C; // the texture times the shade
    description.ccH = 0xFC121824;
    cache.submit(description);
    cache.compileQueued();
    ASSERT_NE(cache.getSpecializedShader(description), nullptr);
    ASSERT_EQ(cache.failedCompileCount(), 0u);

    SamplePositionsDevice::slowPipelines = true;
    app.updateMultisampling();
    SamplePositionsDevice::slowPipelines = false;
    // Read only once the creation threads are done, which the change must
    // have waited for.
    const Prism::RasterShaderUber& uber = *cache.getUbershader();
    EXPECT_EQ(std::count(uber.pipelines.begin(), uber.pipelines.end(), nullptr), 0);
    EXPECT_NE(uber.ditherNoiseAddPipeline, nullptr);
    EXPECT_EQ(cache.getSpecializedShader(description), nullptr);
    EXPECT_EQ(cache.specializedShaderCount(), 0u);
    cache.submit(description);
    cache.compileQueued();
    EXPECT_NE(cache.getSpecializedShader(description), nullptr) << "the description is compiled again";
    context->shutdown();
}

// The render targets dropped for a new sample count take the framebuffer
// renderers' dummy textures with them (the workload thread's and the one
// that renders frames into console memory): the next frame makes them again
// with the new count, which the pipelines it binds them for were built for.
TEST_F(PrismContextTest, AMultisamplingChangeMakesTheRenderersDummyTexturesAgainWithTheNewCount) {
    options.interfaceFactory = [this](Prism::UserConfiguration::GraphicsAPI) -> std::unique_ptr<rhi::RenderInterface> {
        std::unique_ptr<rhi::RenderInterface> inner = rhitest::createValidatedInterface(log, true);
        return inner ? std::make_unique<SamplePositionsInterface>(std::move(inner)) : nullptr;
    };
    create();
    ASSERT_TRUE(context->is_valid());
    Prism::Application& app = *context->application();
    const auto* workloads = dynamic_cast<const Prism::WorkloadRenderer*>(app.workloadQueue->ext.frameRenderer);
    ASSERT_NE(workloads, nullptr);
    ASSERT_NE(app.state->framebufferRenderer, nullptr);
    const Prism::FramebufferRenderer* renderers[] = {&workloads->pairRenderer(), app.state->framebufferRenderer.get()};
    const auto frame = [&](uint32_t address) {
        context->send_dummy_workload(address);
        app.workloadQueue->waitForWorkloadId(app.state->workloadStampCounter);
        app.workloadQueue->syncWithThread();
    };
    const auto samples = [](const rhi::RenderTexture* texture) {
        return texture != nullptr ? texture->getDesc().multisampling.sampleCount : 0u;
    };
    frame(Frames[0]);
    for (const Prism::FramebufferRenderer* renderer : renderers) {
        EXPECT_EQ(samples(renderer->dummyColor()), 1u);
        EXPECT_EQ(samples(renderer->dummyDepth()), 1u);
    }

    app.userConfig.antialiasing = Prism::UserConfiguration::Antialiasing::MSAA4X;
    app.updateMultisampling();
    for (const Prism::FramebufferRenderer* renderer : renderers) {
        EXPECT_EQ(renderer->dummyColor(), nullptr);
        EXPECT_EQ(renderer->dummyDepth(), nullptr);
    }
    frame(Frames[1]);
    for (const Prism::FramebufferRenderer* renderer : renderers) {
        EXPECT_EQ(samples(renderer->dummyColor()), 4u);
        EXPECT_EQ(samples(renderer->dummyDepth()), 4u);
    }
    context->shutdown();
}

// The button prompts' pack, written and asked for at the UI's first frame,
// before the renderer exists, is loaded with the first display list: its
// pictures stand for the markers from the game's first frame on.
TEST_F(PrismContextTest, APackReloadAskedForBeforeTheRendererIsTakenWithTheFirstDisplayList) {
    test::TempFolder prompts;
    test::write_text(prompts / "prism.json", R"({"configuration": {"hashVersion": 5}, "textures": [)"
                                             R"({"path": "textures/a", "hashes": {"prism": "0000000000000001"}}]})");
    neighbours.prompts = prompts.path();
    hostui::renderer::take_texture_pack_actions();
    hostui::renderer::trigger_texture_pack_update();
    create();
    ASSERT_TRUE(context->is_valid());
    Prism::TextureCache& cache = *context->application()->textureCache;
    EXPECT_TRUE(cache.replacementPackStatus().sources.empty());
    OSTask task{};
    context->send_display_list(&task);
    const Prism::ReplacementPackStatus status = cache.replacementPackStatus();
    ASSERT_EQ(status.sources.size(), 1u);
    EXPECT_EQ(status.sources[0].path, prompts.path());
    EXPECT_EQ(status.entryCount, 1u);
    context->shutdown();
}

TEST_F(PrismContextTest, BridgeMappingUpdatesApplyOnlyChangesOrRequestsAndPushWithDiscardWhenTheImageChanges) {
    create();
    ASSERT_TRUE(context->is_valid());
    Prism::QueueSharedState& shared = *context->application()->sharedState;
    const auto pushed = [&] {
        std::lock_guard lock(shared.mainMutex);
        const bool changed = shared.userConfigChanged;
        shared.userConfigChanged = false;
        return changed;
    };
    const auto discarded = [&] {
        std::lock_guard lock(shared.mainMutex);
        return shared.userConfigDiscard;
    };
    // The workload thread may take the set-up's push at any time; wait
    // until it did, so only this test's pushes are seen.
    context->application()->workloadQueue->syncWithThread();
    pushed();

    GraphicsConfig previous;
    GraphicsConfig next = previous;
    EXPECT_FALSE(context->update_config(previous, next));
    EXPECT_FALSE(pushed());

    hostui::renderer::request_config_update();
    EXPECT_TRUE(context->update_config(previous, next));
    EXPECT_TRUE(pushed());
    EXPECT_FALSE(discarded());

    next.rr_manual_value = 120;
    EXPECT_TRUE(context->update_config(previous, next));
    EXPECT_TRUE(pushed());
    EXPECT_FALSE(discarded());
    EXPECT_EQ(context->application()->userConfig.refreshRateTarget, 120);

    previous = next;
    next.msaa_option = 2; // multisampling follows; the software device has no sample positions
    EXPECT_TRUE(context->update_config(previous, next));
    EXPECT_TRUE(pushed());
    EXPECT_TRUE(discarded());
    context->shutdown();
}

} // namespace

namespace {

// The channels of a block of the picture that are not its RGBA16 texels
// widened to 8 bits, within a step's rounding: texel(i) for pixel i of the
// block, row by row.
struct Block {
    int x, y, width, height;
};
template <class Texel>
uint32_t wrong_texels(const stbi_uc* pixels, int image_width, Block block, Texel texel) {
    uint32_t wrong = 0;
    for (int i = 0; i < block.width * block.height; i++) {
        const uint16_t value = texel(i);
        const stbi_uc* p = pixels + ((block.y + i / block.width) * image_width + block.x + i % block.width) * 4;
        for (int c = 0; c < 3; c++) {
            const int v = (value >> (11 - 5 * c)) & 31;
            wrong += std::abs(int(p[c]) - ((v << 3) | (v >> 2))) > 4 ? 1 : 0;
        }
    }
    return wrong;
}

// The tool drives its scene through the context in a window of its own and
// ends by itself.
class PrismRenderWindow : public rhitest::SdlWindowTest {};

TEST_F(PrismRenderWindow, RunsTheSceneForTheGivenSecondsAndExitsCleanly) {
    test::TempFolder folder;
    const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {"--window", "--seconds", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Device Name: "), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("[rhi]"), std::string::npos) << run.err;
}

// The window shows what the PNG holds: the image presented after one turn
// of the model has the copy-mode rectangle's and the sprite background's
// texels where the PNG has them.
TEST_F(PrismRenderWindow, ThePresentedImageHoldsTheRectangleAndTheBackground) {
    test::TempFolder folder;
    const test::ToolRun run = test::run_tool(
        folder, PRISM_RENDER_TOOL, {"--window", "--capture", (folder / "window.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    int shown_width = 0, shown_height = 0, channels = 0;
    stbi_uc* shown = stbi_load((folder / "window.png").c_str(), &shown_width, &shown_height, &channels, 4);
    ASSERT_NE(shown, nullptr);
    // The capture is the size the window shows the 320 x 240 image at, each
    // console pixel enlarged to a block: read the centre of each block.
    const int width = 320, height = 240;
    ASSERT_GE(shown_width, width);
    ASSERT_EQ(shown_width * height, shown_height * width) << "the image's own proportions";
    std::vector<stbi_uc> console(size_t(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const int sx = (2 * x + 1) * shown_width / (2 * width), sy = (2 * y + 1) * shown_height / (2 * height);
            std::copy_n(shown + (size_t(sy) * shown_width + sx) * 4, 4, console.data() + (size_t(y) * width + x) * 4);
        }
    }
    stbi_image_free(shown);
    const stbi_uc* pixels = console.data();
    // Texel i of the 16 x 16 texture is i * 0x0101 | 1, 5 bits a channel;
    // the framebuffer may round the widening differently by a step.
    EXPECT_EQ(wrong_texels(pixels, width, {32, 32, 16, 16}, [](int i) { return uint16_t(i * 0x0101 | 1); }), 0u)
        << "rectangle texel channels that differ";
    // The sprite background's 64 x 32 block at (100, 80), as in the PNG:
    // texel i is i * 3 | 1.
    EXPECT_EQ(wrong_texels(pixels, width, {100, 80, 64, 32}, [](int i) { return uint16_t(i * 3 | 1); }), 0u)
        << "background texel channels that differ";
    // The fill colour beside them.
    const stbi_uc* fill = pixels + (10 * width + 300) * 4;
    EXPECT_GT(fill[0], 240);
    EXPECT_LT(fill[1], 16);
}

TEST(PrismRenderWindowArguments, ASecondsValueThatIsNotAPositiveNumberIsRefused) {
    test::TempFolder folder;
    for (const char* value : {"0", "-1", "two"}) {
        const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {"--window", "--seconds", value});
        EXPECT_EQ(run.status, 2) << value;
    }
    EXPECT_EQ(test::run_tool(folder, PRISM_RENDER_TOOL, {"--window", "--capture"}).status, 2);
}

} // namespace

namespace {

TEST(ApplicationDataFolder, AFolderThatCannotBeCreatedPrintsOneLineAndLeavesNoDataFolder) {
    test::TempFolder folder;
    const std::filesystem::path file = folder / "taken";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Prism::ApplicationConfiguration configuration;
    configuration.detectDataPath = false;
    configuration.appPath = file / "prism";
    testing::internal::CaptureStderr();
    Prism::Application app(Prism::Application::Core{}, configuration);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("Unable to create the data folder"), std::string::npos) << errors;
    EXPECT_TRUE(app.paths.isEmpty());
    EXPECT_TRUE(app.paths.configurationPath.empty());
}

} // namespace
