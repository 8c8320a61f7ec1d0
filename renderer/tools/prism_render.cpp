// prism-render: builds a small scene in a console memory of its own and runs
// it through the display-list interpreter and the HLE state, so the
// renderer's work can be seen without a cartridge. The scene's microcode
// bytes are made up; a database row of the game's family makes them known.
//
//   prism-render --summary   one line per task: microcode family, framebuffer
//                            pairs, draw calls, vertices, triangles, warnings
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "game/gfx/display_list.h"
#include "osemu/rsp_task.h"
#include "prism/dl/display_list_processor.h"
#include "prism/rdp/state.h"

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
constexpr uint32_t TaskRecord = 0x00198000;
constexpr int Width = 320, Height = 240;

constexpr game::vaddr at(uint32_t physical) { return 0x80000000u + physical; }

// A fresh workload for every task.
struct SummaryWorkloads : Prism::WorkloadSource {
    Prism::Workload workload;
    Prism::Workload& writeWorkload() override { return workload; }
    uint32_t writeCursor() const override { return 0; }
};

void writeMatrix(uint8_t* rdram, uint32_t address, const float (&m)[4][4]) {
    for (int i = 0; i < 16; i++) {
        const int32_t fixed = int32_t(m[i / 4][i % 4] * 65536.0f);
        game::write_u16(rdram, at(address) + 2 * uint32_t(i), uint16_t(uint32_t(fixed) >> 16));
        game::write_u16(rdram, at(address) + 32 + 2 * uint32_t(i), uint16_t(fixed));
    }
}

void writeVertex(uint8_t* rdram, uint32_t address, int16_t x, int16_t y, uint32_t rgba) {
    const int16_t fields[6] = {x, y, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 6; k++) game::write_u16(rdram, at(address) + 2 * k, uint16_t(fields[k]));
    game::write_u32(rdram, at(address) + 12, rgba);
}

// The microcode's made-up bytes, the scene's data and its display list.
void buildScene(uint8_t* rdram) {
    for (uint32_t i = 0; i < UcodeTextSize; i++) game::write_u8(rdram, at(UcodeText + i), uint8_t(i * 7 + 1));
    for (uint32_t i = 0; i < UcodeDataSize; i++) game::write_u8(rdram, at(UcodeData + i), uint8_t(i * 13 + 5));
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

    DisplayListWriter out(rdram, at(SceneList));
    constexpr uint32_t fillCycle = 3u << 20, copyCycle = 2u << 20;
    constexpr uint32_t lastX = (Width - 1) << 2, lastY = (Height - 1) << 2;
    out.put(dl::scissor(0, 0, 0, Width << 2, Height << 2));
    // Clear the depth image, then fill the colour image.
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, DepthImage));
    out.put(dl::other_mode(fillCycle, 0));
    out.put(0xF7000000, 0xFFFCFFFC);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    out.put(dl::pipe_sync());
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, ColorImage));
    out.put(0xFE000000, DepthImage);
    out.put(0xF7000000, 0xF801F801);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    // A 16 x 16 texture drawn 1:1 in copy mode.
    out.put(dl::pipe_sync());
    out.put(dl::other_mode(copyCycle, 0));
    out.put(dl::texture_image(dl::fmt_rgba, dl::size_16b, 16, Texture));
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 0, 0, 7));
    out.put(dl::load_sync());
    out.put(dl::load_block(7, 16 * 16 - 1));
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 4, 0, 0));
    out.put(dl::tile_size(0, 0, 0, 15 << 2, 15 << 2));
    dl::texture_rectangle(out, 0, 32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 4 << 10, 1 << 10);
    // A z-buffered, shaded triangle.
    out.put(dl::pipe_sync());
    out.put(dl::other_mode(0, 0x30));
    const uint8_t shade[16] = {15, 15, 31, 4, 7, 7, 7, 4, 15, 15, 31, 4, 7, 7, 7, 4};
    out.put(dl::combine_inputs(shade));
    out.put(dl::geometry_mode(0, 0x00200005));
    out.put(0xDC080008, Viewport);
    out.put(dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, Projection));
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, ModelView));
    out.put(dl::vertex(3, 0, Vertices));
    out.put(dl::triangle(0, 1, 2));
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
}

OSTask sceneTask() {
    OSTask task{};
    task.type = osemu::graphics_task_type;
    task.ucode = at(UcodeText);
    task.ucode_size = UcodeTextSize;
    task.ucode_data = at(UcodeData);
    task.ucode_data_size = UcodeDataSize;
    task.data_ptr = at(SceneList);
    return task;
}

int runSummary() {
    std::vector<uint8_t> memory(RamSize);
    uint8_t* rdram = memory.data();
    buildScene(rdram);
    Prism::GBIDatabase::addMicrocode(rdram, UcodeText, UcodeTextSize, UcodeData, UcodeDataSize,
                                     Prism::GBIDatabase::findVersion("F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)"));

    uint32_t miRegister = 0;
    SummaryWorkloads workloads;
    Prism::NullTextureCache textures;
    Prism::UserConfiguration userConfig;
    userConfig.developerMode = true;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    Prism::DisplayListInterpreter interpreter;
    Prism::State state(rdram, RamSize, &miRegister, nullptr);
    Prism::StateSetup stateSetup;
    stateSetup.interpreter = &interpreter;
    stateSetup.workloadQueue = &workloads;
    stateSetup.textureCache = &textures;
    stateSetup.userConfig = &userConfig;
    stateSetup.emulatorConfig = &emulatorConfig;
    stateSetup.enhancementConfig = &enhancementConfig;
    state.setup(stateSetup);
    interpreter.setState(&state);

    Prism::DisplayListProcessorSetup setup;
    setup.state = &state;
    setup.interpreter = &interpreter;
    Prism::DisplayListProcessor processor(setup);

    // The game sends the same scene in two frames: the second task reuses
    // the identified microcode.
    const OSTask task = sceneTask();
    std::memcpy(rdram + TaskRecord, &task, sizeof task);
    for (uint32_t n = 0; n < 2; n++) {
        workloads.workload.begin(n + 1);
        processor.sendDisplayList(*reinterpret_cast<const OSTask*>(rdram + TaskRecord));
        const Prism::Workload& w = workloads.workload;
        uint32_t drawCalls = 0;
        for (uint32_t p = 0; p < w.fbPairCount; p++) drawCalls += w.fbPairs[p].drawCallCount;
        const char* family = interpreter.gbi != nullptr ? Prism::gbiUCodeName(interpreter.gbi->ucode) : "unknown";
        std::printf("task %u: %s, %u pairs, %u draw calls, %zu vertices, %zu triangles, %zu warnings\n", n, family,
                    w.fbPairCount, drawCalls, w.drawData.worldIndices.size(), w.drawData.faceIndices.size() / 3,
                    w.debuggerWarnings.size());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--summary") == 0) return runSummary();
    std::fprintf(stderr, "usage: prism-render --summary\n");
    return 2;
}
