#pragma once
// prism-render's scene: a small display list of the game's microcode family
// (a filled 320 x 240 image, a copy-mode texture rectangle, a z-buffered
// shaded triangle, a lit object with generated texture coordinates) and a
// background of the sprite microcode, built in a console memory of its own;
// the State and interpreter that run them, and the graphics device and
// workload thread that draw them. The scene's microcode bytes are made up;
// database rows of the game's family and of the sprite microcode make them
// known.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "osemu/rsp_task.h"
#include "prism/dl/display_list_processor.h"
#include "prism/rdp/state.h"

namespace prism_scene {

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

// The game's task: the microcode's made-up bytes, the scene's data and its
// display list.
void buildScene(uint8_t* rdram);
// The sprite microcode's task: a 64 x 32 background copied in one strip.
void buildBackground(uint8_t* rdram);
// The scene's model turned by `angle` about the view axis.
void writeTurnedModel(uint8_t* rdram, float angle);

// A graphics task of the scene: its microcode and its display list.
struct SceneTask {
    uint32_t text, data, list;
    const char* version;
};
extern const SceneTask SceneTasks[2];

OSTask osTask(const SceneTask& scene);

// The console memory with both tasks' data and display lists, and the State
// and interpreter that run them. The workloads go to `setup.workloadQueue`
// (by default a queue that only keeps them).
struct SceneRun {
    SceneRun();
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    // Runs both tasks, calling `done(n)` after task n. The first call sets
    // the State up; later calls run the tasks again on the same State, as
    // the game's next frame would.
    template <typename Done>
    void run(Done done) {
        if (!begun) begin();
        for (uint32_t n = 0; n < 2; n++) {
            sendTask(n);
            done(n);
        }
    }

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

private:
    void begin();
    void sendTask(uint32_t n);

    bool begun = false;
    std::unique_ptr<Prism::DisplayListProcessor> processor;
};

// The scene drawn on a graphics device through submission and render to
// RAM, as the application does, while the workload thread draws each
// submitted frame again for a 16:9 output.
class DeviceScene {
public:
    // `deviceName` empty: the first device. No device (or none of that
    // name): `valid()` is false and `error()` says why.
    explicit DeviceScene(const std::string& deviceName);
    ~DeviceScene();
    DeviceScene(const DeviceScene&) = delete;
    DeviceScene& operator=(const DeviceScene&) = delete;

    bool valid() const;
    // "no usable graphics device", or the named device missing (with the
    // devices there are); `status()` is 1 or 2 for them.
    const std::string& error() const;
    int status() const;

    // One frame: both tasks, then a wait until the workload thread has drawn
    // them.
    void frame();
    // Ends the workload thread; the console memory keeps the last frame.
    void finish();

    const std::vector<uint8_t>& memory() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

} // namespace prism_scene
