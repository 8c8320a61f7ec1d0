// prism-render: builds a small scene in a console memory of its own and runs
// it through the display-list interpreter and the HLE state, so the
// renderer's work can be seen without a cartridge (the scene is
// prism_scene.h's).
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
//   prism-render --frames N [--device NAME]
//                            draws the scene as above N times on one renderer
//                            state (after one untimed frame) and prints the
//                            frames per second, the time a frame and the
//                            process's CPU time a frame
//   prism-render --window [--seconds N] [--developer]
//                            drives both tasks through the renderer context
//                            in a window, as the graphics thread would: the
//                            scene's task (its triangle turning) and the
//                            sprite background at 30 Hz, screen updates at
//                            60 Hz; ends after N
//                            seconds or when the window is closed; with
//                            --capture OUT.png it writes the image presented
//                            after one whole turn of the triangle as a PNG at
//                            the framebuffer's size and ends
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "hostui/prism_context.h"
#include "prism/host_values.h"
#include "prism_scene.h"

namespace {

using namespace prism_scene;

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

// Written beside the target first, then renamed over it; a failure leaves
// no temporary file.
bool writePng(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    const std::string temporary = path + ".tmp";
    if (stbi_write_png(temporary.c_str(), int(width), int(height), 4, pixels.data(), int(width * 4)) != 0 &&
        std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

int runDraw(const std::string& out, const std::string& deviceName) {
    std::vector<uint8_t> pixels;
    {
        DeviceScene scene(deviceName);
        if (!scene.valid()) {
            std::fprintf(stderr, "prism-render: %s\n", scene.error().c_str());
            return scene.status();
        }
        scene.frame();
        scene.finish();
        pixels = widenRGBA16(scene.memory(), ColorImage, Width, Height);
    }
    if (!writePng(out, pixels, Width, Height)) {
        std::fprintf(stderr, "prism-render: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s: %dx%d RGBA16 at 0x%08X\n", out.c_str(), Width, Height, ColorImage);
    return 0;
}

// The process's CPU time in seconds: every thread's, the workload thread's too.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The scene drawn `frames` times on one renderer state, after one frame that
// is not timed (it makes the pipelines, targets and buffers the others
// reuse); each frame waits for the workload thread as the game's next one
// waits for its display.
int runFrames(uint64_t frames, const std::string& deviceName) {
    DeviceScene scene(deviceName);
    if (!scene.valid()) {
        std::fprintf(stderr, "prism-render: %s\n", scene.error().c_str());
        return scene.status();
    }
    scene.frame();
    using Clock = std::chrono::steady_clock;
    const double cpuStart = processSeconds();
    const Clock::time_point start = Clock::now();
    for (uint64_t n = 0; n < frames; n++) scene.frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuSeconds = processSeconds() - cpuStart;
    scene.finish();
    std::printf("%llu frames in %.3f s: %.1f frames per second, %.3f ms a frame, %.3f ms of CPU a frame\n",
                static_cast<unsigned long long>(frames), seconds, double(frames) / seconds,
                1e3 * seconds / double(frames), 1e3 * cpuSeconds / double(frames));
    return 0;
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
    // Both tasks, as the PNG has them: the game's scene, then the sprite
    // background; each with a task record of its own.
    std::vector<uint8_t> memory(RamSize);
    buildScene(memory.data());
    buildBackground(memory.data());
    for (uint32_t n = 0; n < std::size(SceneTasks); n++) {
        const SceneTask& scene = SceneTasks[n];
        Prism::GBIDatabase::addMicrocode(memory.data(), scene.text, UcodeTextSize, scene.data, UcodeDataSize,
                                         Prism::GBIDatabase::findVersion(scene.version));
        const OSTask task = osTask(scene);
        std::memcpy(memory.data() + TaskRecord + n * sizeof(OSTask), &task, sizeof task);
    }
    const osemu::ViRegisters vi = sceneVI();

    int status = 0;
    {
        hostui::renderer::ContextOptions options;
        options.viRegisters = &vi;
        options.rdramSize = RamSize;
        // Console presentation: a retrace shows the frame once both its tasks
        // are drawn (presented early, it would appear after the first).
        hostui::renderer::PrismContext context(memory.data(), recomp::WindowHandle{window, 0}, 0, developer, options);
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
                    for (uint32_t n = 0; n < std::size(SceneTasks); n++) {
                        context.send_display_list(
                            reinterpret_cast<OSTask*>(memory.data() + TaskRecord + n * sizeof(OSTask)));
                    }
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
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--frames") == 0) {
        char* end = nullptr;
        const unsigned long long frames = std::strtoull(argv[2], &end, 10);
        if (argv[2][0] < '1' || argv[2][0] > '9' || *end != '\0' || frames > 100000000ULL) {
            std::fprintf(stderr, "prism-render: --frames takes a count from 1 to 100000000\n");
            return 2;
        }
        if (argc == 3) return runFrames(frames, "");
        if (std::strcmp(argv[3], "--device") == 0) return runFrames(frames, argv[4]);
    }
    if (argc == 2 && argv[1][0] != '-') return runDraw(argv[1], "");
    if (argc == 4 && argv[1][0] != '-' && std::strcmp(argv[2], "--device") == 0) return runDraw(argv[1], argv[3]);
    std::fprintf(stderr, "usage: prism-render --summary | prism-render OUT.png [--device NAME] | "
                         "prism-render --frames N [--device NAME] | "
                         "prism-render --window [--seconds N] [--developer] [--capture OUT.png]\n");
    return 2;
}
