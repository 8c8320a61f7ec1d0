// prism-render: builds a small scene in a console memory of its own and runs
// it through the display-list interpreter and the HLE state, so the
// renderer's work can be seen without a cartridge. The scene's microcode
// bytes are made up; database rows of the game's family and of the sprite
// microcode make them known.
//
//   prism-render --summary   one line per task (the game's scene, then a
//                            sprite background): microcode family, framebuffer
//                            pairs, draw calls, vertices, triangles, warnings
//   prism-render OUT.png [--device NAME]
//                            draws both tasks on the graphics device (the
//                            first, or the one named as rhi-info takes it)
//                            into the console memory and writes the colour
//                            image left there as a PNG; the workload thread
//                            draws each frame again for a 16:9 output
//   prism-render --window [--seconds N] [--developer]
//                            drives the game's scene through the renderer
//                            context in a window, as the graphics thread
//                            would: a task at 30 Hz with its triangle
//                            turning, screen updates at 60 Hz; ends after N
//                            seconds or when the window is closed; with
//                            --capture OUT.png it writes the image presented
//                            after one whole turn of the triangle as a PNG at
//                            the framebuffer's size and ends
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "game/gfx/display_list.h"
#include "hostui/prism_context.h"
#include "osemu/rsp_task.h"
#include "prism/dl/display_list_processor.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/host_values.h"
#include "prism/frame/queue_worker.h"
#include "prism/rdp/queue_workload_source.h"
#include "prism/rdp/state.h"
#include "prism/texture_cache.h"
#include "rhi/vulkan.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_library.h"

namespace {

using game::DisplayListWriter;
namespace dl = game::dl;

constexpr uint32_t RamSize = 8u << 20;
constexpr uint32_t UcodeText = 0x00001000, UcodeTextSize = 0x1390;
constexpr uint32_t UcodeData = 0x00003000, UcodeDataSize = 0x420;
constexpr uint32_t SceneList = 0x00010000;
constexpr uint32_t ColorImage = 0x00100000, DepthImage = 0x00140000;
constexpr uint32_t Texture = 0x00180000;
constexpr uint32_t Viewport = 0x00190000, Projection = 0x00190100, ModelView = 0x00190140;
constexpr uint32_t Vertices = 0x00190200;
constexpr uint32_t LitVertices = 0x00190300, Lights = 0x00190400;
constexpr uint32_t TaskRecord = 0x00198000;
constexpr uint32_t SpriteText = 0x00005000, SpriteData = 0x00007000;
constexpr uint32_t BackgroundList = 0x00020000, BackgroundRecord = 0x00020800;
constexpr uint32_t BackgroundImage = 0x001A0000;
constexpr int Width = 320, Height = 240;

constexpr game::vaddr at(uint32_t physical) { return 0x80000000u + physical; }

void writeMatrix(uint8_t* rdram, uint32_t address, const float (&m)[4][4]) {
    for (int i = 0; i < 16; i++) {
        const int32_t fixed = int32_t(m[i / 4][i % 4] * 65536.0f);
        game::write_u16(rdram, at(address) + 2 * uint32_t(i), uint16_t(uint32_t(fixed) >> 16));
        game::write_u16(rdram, at(address) + 32 + 2 * uint32_t(i), uint16_t(fixed));
    }
}

void writeBytes(uint8_t* rdram, uint32_t address, uint32_t size, uint8_t factor, uint8_t offset) {
    for (uint32_t i = 0; i < size; i++) game::write_u8(rdram, at(address + i), uint8_t(i * factor + offset));
}

// A light of the game's microcode: colour, direction, intensity, position.
void writeLight(uint8_t* rdram, uint32_t address, uint8_t grey, int8_t dx, int8_t dy, int8_t dz) {
    for (uint32_t k = 0; k < 3; k++) game::write_u8(rdram, at(address + k), grey);
    const int8_t direction[3] = {dx, dy, dz};
    for (uint32_t k = 0; k < 3; k++) game::write_u8(rdram, at(address + 8 + k), uint8_t(direction[k]));
    game::write_u8(rdram, at(address + 12), 16);
}

void writeVertex(uint8_t* rdram, uint32_t address, int16_t x, int16_t y, uint32_t rgba) {
    const int16_t fields[6] = {x, y, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 6; k++) game::write_u16(rdram, at(address) + 2 * k, uint16_t(fields[k]));
    game::write_u32(rdram, at(address) + 12, rgba);
}

// The game's task: the microcode's made-up bytes, the scene's data and its
// display list.
void buildScene(uint8_t* rdram) {
    writeBytes(rdram, UcodeText, UcodeTextSize, 7, 1);
    writeBytes(rdram, UcodeData, UcodeDataSize, 13, 5);
    for (uint32_t i = 0; i < 16 * 16; i++) game::write_u16(rdram, at(Texture + 2 * i), uint16_t(i * 0x0101 | 1));
    const int16_t viewport[8] = {Width * 2, -Height * 2, 511, 0, Width * 2, Height * 2, 511, 0};
    for (uint32_t k = 0; k < 8; k++) game::write_u16(rdram, at(Viewport) + 2 * k, uint16_t(viewport[k]));
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float scale[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
    writeMatrix(rdram, Projection, identity);
    writeMatrix(rdram, ModelView, scale);
    writeVertex(rdram, Vertices, -60, -50, 0xFF0000FF);
    writeVertex(rdram, Vertices + 16, 60, -50, 0x00FF00FF);
    writeVertex(rdram, Vertices + 32, 0, 70, 0x0000FFFF);
    // A lit object: normals in the colour bytes, a main light, an ambient
    // light and the two look-at directions of its texture generation.
    writeVertex(rdram, LitVertices, -90, 60, 0x7F0000FF);
    writeVertex(rdram, LitVertices + 16, -30, 60, 0x007F00FF);
    writeVertex(rdram, LitVertices + 32, -60, 100, 0x00007FFF);
    writeLight(rdram, Lights, 0, 127, 0, 0);        // look-at x
    writeLight(rdram, Lights + 48, 0, 0, 127, 0);   // look-at y
    writeLight(rdram, Lights + 96, 200, 0, 0, 127); // main light
    writeLight(rdram, Lights + 144, 64, 0, 0, 0);   // ambient light

    DisplayListWriter out(rdram, at(SceneList));
    constexpr uint32_t fillCycle = 3u << 20, copyCycle = 2u << 20;
    // RGB dither "none" throughout: the write-back dithers the whole image by
    // the mode most draws chose, and the copied texels must come back as
    // they are.
    constexpr uint32_t noDither = 3u << 6;
    constexpr uint32_t lastX = (Width - 1) << 2, lastY = (Height - 1) << 2;
    out.put(dl::scissor(0, 0, 0, Width << 2, Height << 2));
    // Clear the depth image, then fill the colour image.
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, DepthImage));
    out.put(dl::other_mode(fillCycle | noDither, 0));
    out.put(0xF7000000, 0xFFFCFFFC);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    out.put(dl::pipe_sync());
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, ColorImage));
    out.put(0xFE000000, DepthImage);
    out.put(0xF7000000, 0xF801F801);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    // A 16 x 16 texture drawn 1:1 in copy mode; its 32-byte rows are four
    // texture-memory words.
    out.put(dl::pipe_sync());
    out.put(dl::other_mode(copyCycle | noDither, 0));
    out.put(dl::texture_image(dl::fmt_rgba, dl::size_16b, 16, Texture));
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 0, 0, 7));
    out.put(dl::load_sync());
    game::DlCommand load = dl::load_block(7, 16 * 16 - 1);
    load.w1 |= 2048 / 4;
    out.put(load);
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 4, 0, 0));
    out.put(dl::tile_size(0, 0, 0, 15 << 2, 15 << 2));
    dl::texture_rectangle(out, 0, 32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 4 << 10, 1 << 10);
    // A z-buffered, shaded triangle.
    out.put(dl::pipe_sync());
    out.put(dl::other_mode(noDither, 0x30));
    const uint8_t shade[16] = {15, 15, 31, 4, 7, 7, 7, 4, 15, 15, 31, 4, 7, 7, 7, 4};
    out.put(dl::combine_inputs(shade));
    out.put(dl::geometry_mode(0, 0x00200005));
    out.put(0xDC080008, Viewport);
    out.put(dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, Projection));
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, ModelView));
    out.put(dl::vertex(3, 0, Vertices));
    out.put(dl::triangle(0, 1, 2));
    // The lit, texture-generated object (lighting and generation bits).
    constexpr uint32_t lightingBits = (1u << 17) | (1u << 18);
    out.put(dl::geometry_mode(0xFFFFFF, lightingBits));
    out.put(dl::move_word(2, 0, 48));
    for (uint32_t k = 0; k < 4; k++) out.put(0xDC000000 | ((48 * k) << 5) | 10, Lights + 48 * k);
    out.put(dl::vertex(3, 0, LitVertices));
    out.put(dl::triangle(0, 1, 2));
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
}

// The sprite microcode's task: a 64 x 32 background copied in one strip.
void buildBackground(uint8_t* rdram) {
    writeBytes(rdram, SpriteText, UcodeTextSize, 5, 3);
    writeBytes(rdram, SpriteData, UcodeDataSize, 11, 9);
    for (uint32_t i = 0; i < 64 * 32; i++) game::write_u16(rdram, at(BackgroundImage + 2 * i), uint16_t(i * 3 | 1));
    const uint16_t record[16] = {0, 64 << 2, 100 << 2, 64 << 2, 0, 32 << 2, 80 << 2, 32 << 2};
    for (uint32_t k = 0; k < 8; k++) game::write_u16(rdram, at(BackgroundRecord) + 2 * k, record[k]);
    game::write_u32(rdram, at(BackgroundRecord) + 16, BackgroundImage);
    game::write_u8(rdram, at(BackgroundRecord) + 22, uint8_t(dl::fmt_rgba));
    game::write_u8(rdram, at(BackgroundRecord) + 23, uint8_t(dl::size_16b));
    game::write_u16(rdram, at(BackgroundRecord) + 28, 64 << 2); // tmemW
    game::write_u16(rdram, at(BackgroundRecord) + 30, 32 << 2); // tmemH: the whole image

    DisplayListWriter out(rdram, at(BackgroundList));
    out.put(dl::scissor(0, 0, 0, Width << 2, Height << 2));
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, ColorImage));
    out.put(dl::other_mode(2u << 20, 0)); // copy mode
    out.put(0x0A000000, BackgroundRecord);
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
}

// A graphics task of the scene: its microcode and its display list.
struct SceneTask {
    uint32_t text, data, list;
    const char* version;
};
constexpr SceneTask SceneTasks[] = {
    {UcodeText, UcodeData, SceneList, "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)"},
    {SpriteText, SpriteData, BackgroundList, "S2DEX2.fifo 2.04"},
};

OSTask osTask(const SceneTask& scene) {
    OSTask task{};
    task.type = osemu::graphics_task_type;
    task.ucode = at(scene.text);
    task.ucode_size = UcodeTextSize;
    task.ucode_data = at(scene.data);
    task.ucode_data_size = UcodeDataSize;
    task.data_ptr = at(scene.list);
    return task;
}

// The console memory with both tasks' data and display lists, and the State
// and interpreter that run them.
struct SceneRun {
    std::vector<uint8_t> memory = std::vector<uint8_t>(RamSize);
    uint32_t miRegister = 0;
    Prism::AlternatingWorkloads workloads;
    Prism::NullTextureCache noTextures;
    Prism::UserConfiguration userConfig;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    Prism::DisplayListInterpreter interpreter;
    Prism::State state{memory.data(), RamSize, &miRegister, nullptr};
    Prism::StateSetup setup;

    SceneRun() {
        uint8_t* rdram = memory.data();
        buildScene(rdram);
        buildBackground(rdram);
        for (const SceneTask& scene : SceneTasks) {
            Prism::GBIDatabase::addMicrocode(rdram, scene.text, UcodeTextSize, scene.data, UcodeDataSize,
                                             Prism::GBIDatabase::findVersion(scene.version));
        }
        userConfig.developerMode = true;
        setup.interpreter = &interpreter;
        setup.workloadQueue = &workloads;
        setup.textureCache = &noTextures;
        setup.userConfig = &userConfig;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
    }

    // Sets the State up and runs the tasks, calling `done(n)` after task n.
    template <typename Done>
    void run(Done done) {
        state.setup(setup);
        state.workload().begin(state.workloadCounter++); // the tasks' workloads are numbered from 0
        interpreter.setState(&state);
        Prism::DisplayListProcessorSetup processorSetup;
        processorSetup.state = &state;
        processorSetup.interpreter = &interpreter;
        Prism::DisplayListProcessor processor(processorSetup);
        for (uint32_t n = 0; n < std::size(SceneTasks); n++) {
            const OSTask task = osTask(SceneTasks[n]);
            std::memcpy(memory.data() + TaskRecord, &task, sizeof task);
            processor.sendDisplayList(*reinterpret_cast<const OSTask*>(memory.data() + TaskRecord));
            done(n);
        }
    }
};

int runSummary() {
    SceneRun scene;
    scene.run([&](uint32_t n) {
        const Prism::Workload& w = scene.workloads.submitted();
        uint32_t drawCalls = 0;
        for (uint32_t p = 0; p < w.fbPairCount; p++) drawCalls += w.fbPairs[p].drawCallCount;
        const Prism::GBI* gbi = scene.interpreter.gbi;
        const char* family = gbi != nullptr ? Prism::gbiUCodeName(gbi->ucode) : "unknown";
        std::printf("task %u: %s, %u pairs, %u draw calls, %zu vertices, %zu triangles, %zu warnings\n", n, family,
                    w.fbPairCount, drawCalls, w.drawData.worldIndices.size(), w.drawData.faceIndices.size() / 3,
                    w.debuggerWarnings.size());
    });
    return 0;
}

// The RGBA16 image at `address`, each 5-bit channel widened to 8 bits and the
// coverage bit to an opaque or clear alpha. Console memory keeps 32-bit
// words in host order: a halfword lies at its address XOR 2.
std::vector<uint8_t> widenRGBA16(const std::vector<uint8_t>& memory, uint32_t address, uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint32_t i = 0; i < width * height; i++) {
        const uint32_t a = (address + 2 * i) ^ 2;
        const uint16_t v = uint16_t(memory[a] | (memory[a + 1] << 8));
        const uint8_t channels[3] = {uint8_t((v >> 11) & 31), uint8_t((v >> 6) & 31), uint8_t((v >> 1) & 31)};
        for (uint32_t c = 0; c < 3; c++) pixels[4 * i + c] = uint8_t((channels[c] << 3) | (channels[c] >> 2));
        pixels[4 * i + 3] = (v & 1) != 0 ? 255 : 0;
    }
    return pixels;
}

// Written beside the target first, then renamed over it.
bool writePng(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    const std::string temporary = path + ".tmp";
    if (stbi_write_png(temporary.c_str(), int(width), int(height), 4, pixels.data(), int(width * 4)) == 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int runDraw(const std::string& out, const std::string& deviceName) {
    rhi::VulkanInterfaceOptions options;
    options.windowSurfaces = false;
    auto renderInterface = rhi::CreateVulkanInterface(options);
    // A device asked for by name is that device: drawing on another one
    // would pass off its picture as the named one's.
    if (renderInterface && !deviceName.empty()) {
        const std::vector<std::string> names = renderInterface->getDeviceNames();
        if (std::find(names.begin(), names.end(), deviceName) == names.end()) {
            std::string known;
            for (const std::string& name : names) known += (known.empty() ? "'" : ", '") + name + "'";
            std::fprintf(stderr, "prism-render: no graphics device is named '%s' (the devices: %s)\n",
                         deviceName.c_str(), known.empty() ? "none" : known.c_str());
            return 2;
        }
    }
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice(deviceName) : nullptr;
    if (!device) {
        std::fprintf(stderr, "prism-render: no usable graphics device\n");
        return 1;
    }
    rhi::RenderMultisampling singleSample;
    singleSample.sampleCount = 1;
    {
        Prism::QueueWorker worker(device.get(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
        Prism::QueueWorker textureWorker(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
        Prism::QueueWorker copyWorker(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        Prism::ShaderLibrary library(false, false);
        library.setupCommonShaders(renderInterface.get(), device.get());
        library.setupMultisamplingShaders(renderInterface.get(), device.get(), singleSample);
        Prism::RasterShaderCache shaders(1, 2);
        shaders.setup(device.get(), renderInterface->getCapabilities().shaderFormat, &library, singleSample);
        shaders.getUbershader()->waitForPipelineCreation();
        std::array<std::unique_ptr<Prism::BufferUploader>, 3> uploaders;
        for (auto& uploader : uploaders) uploader = std::make_unique<Prism::BufferUploader>(device.get());
        Prism::TextureCache textures(&textureWorker, &copyWorker, 1, &library);

        // The workload thread draws each submitted frame again at the output
        // size, as the application's does: a 16:9 output widens the scene's
        // views, which FENNIK_PRISM_FBLOG shows as "[proj N]" lines.
        Prism::QueueSharedState shared;
        Prism::UserConfiguration output;
        output.aspectRatio = Prism::UserConfiguration::AspectRatio::Manual;
        output.aspectTarget = 16.0 / 9.0;
        output.idleWorkActive = false;
        shared.setUserConfig(output, false);
        Prism::QueueWorker workloadWorker(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        std::array<std::unique_ptr<Prism::BufferUploader>, 3> queueUploaders;
        for (auto& uploader : queueUploaders) uploader = std::make_unique<Prism::BufferUploader>(device.get());
        Prism::WorkloadQueue queue;
        Prism::WorkloadQueue::External queueSetup;
        queueSetup.device = device.get();
        queueSetup.workloadWorker = &workloadWorker;
        queueSetup.uploaderA = queueUploaders[0].get();
        queueSetup.uploaderB = queueUploaders[1].get();
        queueSetup.uploaderC = queueUploaders[2].get();
        queueSetup.sharedState = &shared;
        queueSetup.shaderCache = &shaders;
        queueSetup.textureCache = &textures;
        queueSetup.shaderLibrary = &library;
        queue.setup(queueSetup);
        Prism::QueueWorkloadSource workloadSource(queue);

        SceneRun scene;
        scene.setup.workloadQueue = &workloadSource;
        scene.setup.device = device.get();
        scene.setup.framebufferGraphicsWorker = &worker;
        scene.setup.shaderLibrary = &library;
        for (size_t k = 0; k < uploaders.size(); k++) scene.setup.bufferUploaders[k] = uploaders[k].get();
        scene.setup.rasterShaderCache = &shaders;
        scene.setup.textureCache = &textures;
        scene.setup.renderTextureCache = &textures;
        scene.run([](uint32_t) {});
        queue.waitForWorkloadId(scene.state.workloadStampCounter);
        queue.syncWithThread();
        queue.shutdown();

        const std::vector<uint8_t> pixels = widenRGBA16(scene.memory, ColorImage, Width, Height);
        if (!writePng(out, pixels, Width, Height)) {
            std::fprintf(stderr, "prism-render: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    std::printf("wrote %s: %dx%d RGBA16 at 0x%08X\n", out.c_str(), Width, Height, ColorImage);
    return 0;
}

// The scene's model turned by `angle` about the view axis.
void writeTurnedModel(uint8_t* rdram, float angle) {
    const float c = 0.01f * std::cos(angle), s = 0.01f * std::sin(angle);
    const float turned[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
    writeMatrix(rdram, ModelView, turned);
}

// The video registers showing the scene's 320 x 240 16-bit colour image.
osemu::ViRegisters sceneVI() {
    osemu::ViRegisters vi{};
    vi.status = 2;
    vi.origin = ColorImage + Width * 2;
    vi.width = Width;
    vi.h_start = 0x006C02EC;
    vi.v_start = 0x002501FF;
    vi.x_scale = 0x200;
    vi.y_scale = 0x400;
    return vi;
}

// The retrace whose presented image --capture writes.
constexpr uint64_t CaptureRetrace = 252;
// Where --capture writes the presented image; empty: no capture.
std::string capturePath;
std::atomic<bool> captureWritten{false};

// Runs on the present thread with the image the window is about to show.
void writeCapture(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch, bool sixteenBit) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* row = pixels + size_t(y) * rowPitch;
        for (uint32_t i = 0; i < width * 4; i++) {
            // 16-bit channels keep their high byte (little-endian: the second).
            rgba[size_t(y) * width * 4 + i] = sixteenBit ? row[2 * i + 1] : row[i];
        }
        for (uint32_t x = 0; x < width; x++) rgba[(size_t(y) * width + x) * 4 + 3] = 255;
    }
    if (!writePng(capturePath, rgba, width, height)) {
        std::fprintf(stderr, "prism-render: cannot write %s\n", capturePath.c_str());
    }
    captureWritten.store(true);
}

int runWindow(double seconds, bool developer) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "prism-render: no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("prism-render", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                          SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        std::fprintf(stderr, "prism-render: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::vector<uint8_t> memory(RamSize);
    buildScene(memory.data());
    Prism::GBIDatabase::addMicrocode(memory.data(), UcodeText, UcodeTextSize, UcodeData, UcodeDataSize,
                                     Prism::GBIDatabase::findVersion(SceneTasks[0].version));
    const OSTask task = osTask(SceneTasks[0]);
    std::memcpy(memory.data() + TaskRecord, &task, sizeof task);
    const osemu::ViRegisters vi = sceneVI();

    int status = 0;
    {
        hostui::renderer::ContextOptions options;
        options.viRegisters = &vi;
        options.rdramSize = RamSize;
        hostui::renderer::PrismContext context(memory.data(), recomp::WindowHandle{window, 0}, 2, developer, options);
        if (!context.is_valid()) {
            std::fprintf(stderr, "prism-render: the renderer did not set up (%d)\n", context.get_setup_result());
            status = 1;
        } else {
            using Clock = std::chrono::steady_clock;
            constexpr auto Retrace = std::chrono::microseconds(16667);
            const Clock::time_point start = Clock::now();
            Clock::time_point next = start;
            bool open = true;
            for (uint64_t retrace = 0; open; retrace++) {
                SDL_Event event;
                while (SDL_PollEvent(&event) != 0) open = open && event.type != SDL_QUIT;
                const auto elapsed = Clock::now() - start;
                if (!capturePath.empty()) {
                    // A capture ends the run once written; a slow device may
                    // take longer than the seconds given to get there.
                    if (captureWritten.load() || elapsed >= std::chrono::seconds(120)) break;
                } else if (seconds > 0 && elapsed >= std::chrono::duration<double>(seconds)) {
                    break;
                }
                // After one whole turn of the model (126 game frames of 0.05
                // rad) the scene stands as in the PNG: that image is captured.
                if (!capturePath.empty() && retrace == CaptureRetrace) {
                    Prism::host_values::frame_capture_callback.store(writeCapture);
                    Prism::host_values::frame_capture_requested.store(1);
                }
                if (retrace % 2 == 0) {
                    writeTurnedModel(memory.data(), float(retrace / 2) * 0.05f);
                    context.send_display_list(reinterpret_cast<OSTask*>(memory.data() + TaskRecord));
                }
                context.update_screen();
                next += Retrace;
                std::this_thread::sleep_until(next);
            }
            context.shutdown();
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--window") == 0) {
        double seconds = 0;
        bool developer = false;
        for (int i = 2; i < argc; i++) {
            if (std::strcmp(argv[i], "--developer") == 0) {
                developer = true;
            } else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc) {
                capturePath = argv[++i];
            } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
                char* end = nullptr;
                seconds = std::strtod(argv[++i], &end);
                if (*end != '\0' || !(seconds > 0)) {
                    std::fprintf(stderr, "prism-render: --seconds takes a positive number\n");
                    return 2;
                }
            } else {
                std::fprintf(stderr, "usage: prism-render --window [--seconds N] [--developer] [--capture OUT.png]\n");
                return 2;
            }
        }
        const int status = runWindow(seconds, developer);
        if (status == 0 && !capturePath.empty() && !captureWritten.load()) {
            std::fprintf(stderr, "prism-render: no image was presented to capture\n");
            return 1;
        }
        return status;
    }
    if (argc == 2 && std::strcmp(argv[1], "--summary") == 0) return runSummary();
    if (argc == 2 && argv[1][0] != '-') return runDraw(argv[1], "");
    if (argc == 4 && argv[1][0] != '-' && std::strcmp(argv[2], "--device") == 0) return runDraw(argv[1], argv[3]);
    std::fprintf(stderr, "usage: prism-render --summary | prism-render OUT.png [--device NAME] | "
                         "prism-render --window [--seconds N] [--developer] [--capture OUT.png]\n");
    return 2;
}
