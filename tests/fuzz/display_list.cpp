// Display lists as a mod's code or a damaged list may hand the renderer: a
// graphics task of one of the microcodes the game's tasks use (or a raw RDP
// command list) runs the input, with the RSP's and the RDP's state kept on
// the CPU and no device. The input's first byte picks the microcode; the rest
// is the list, at 0x10000, and the data its commands point at, the same bytes
// again at 0x100000 (matrices, vertices, textures, segment tables and further
// lists). Each input starts from zeroed console memory and a new state; the
// walk must stay inside console memory and end within its command budget.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "prism/dl/display_list_processor.h"
#include "prism/rdp/state.h"
#include "prism/texture_cache_interface.h"
#include "zeroed_memory.h"

namespace {

constexpr uint32_t ram_size = 8u << 20;
constexpr uint32_t list_at = 0x10000, data_at = 0x100000, room = 0x40000;
constexpr uint32_t ucode_bytes = 0x200, ucode_data_bytes = 0x100;

// The microcodes whose command sets the input may use; the last choice is a
// raw RDP command list.
constexpr std::array<std::string_view, 6> versions = {
    "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)", "F3DEX2.fifo 2.08", "2.0D, 04-01-96 (F3D SDK 2.0E)",
    "F3DEX 1.23", "S2DEX2.fifo 2.04", "S2DEX 1.07",
};

uint32_t text_of(size_t k) { return 0x1000 + 0x400 * uint32_t(k); }
uint32_t data_of(size_t k) { return 0x4000 + 0x200 * uint32_t(k); }

// Bytes unique to each microcode, by which the database knows it.
void plant_microcodes(uint8_t* ram) {
    for (size_t k = 0; k < versions.size(); k++) {
        for (uint32_t i = 0; i < ucode_bytes; i++) ram[text_of(k) + i] = uint8_t(i * 7 + 1 + 29 * k);
        for (uint32_t i = 0; i < ucode_data_bytes; i++) ram[data_of(k) + i] = uint8_t(i * 13 + 5 + 31 * k);
    }
}

// Console memory, with no access past its end; the microcodes are made
// known once, by their bytes.
struct Console {
    fuzz::ZeroedMemory memory{ram_size + 0x10000, ram_size};
    Console() {
        plant_microcodes(memory.data());
        for (size_t k = 0; k < versions.size(); k++) {
            Prism::GBIDatabase::addMicrocode(memory.data(), text_of(k), ucode_bytes, data_of(k), ucode_data_bytes,
                                             Prism::GBIDatabase::findVersion(versions[k]));
        }
    }
};

// The renderer's side of one task, made anew for each input: what one list
// leaves (frame buffers met at its images, loaded microcode) never reaches
// the next.
struct Renderer {
    uint32_t mi_register = 0;
    Prism::AlternatingWorkloads workloads;
    Prism::NullTextureCache textures;
    Prism::UserConfiguration user_config;
    Prism::EmulatorConfiguration emulator_config;
    Prism::EnhancementConfiguration enhancement_config;
    Prism::State state;
    Prism::DisplayListInterpreter interpreter;
    std::unique_ptr<Prism::DisplayListProcessor> processor;

    explicit Renderer(uint8_t* memory) : state(memory, ram_size, &mi_register, nullptr) {
        Prism::StateSetup setup;
        setup.workloadQueue = &workloads;
        setup.textureCache = &textures;
        setup.userConfig = &user_config;
        setup.emulatorConfig = &emulator_config;
        setup.enhancementConfig = &enhancement_config;
        setup.interpreter = &interpreter;
        state.setup(setup);
        interpreter.setState(&state);
        // A budget of its own: one scaled-background command alone loads and
        // draws a strip for every few lines of its frame.
        interpreter.commandBudget = 1u << 12;
        interpreter.ucodeDumpPath.clear();
        Prism::DisplayListProcessorSetup processor_setup;
        processor_setup.state = &state;
        processor_setup.interpreter = &interpreter;
        processor = std::make_unique<Prism::DisplayListProcessor>(processor_setup);
        workloads.writeWorkload().begin(1);
    }

    void run(uint8_t choice, uint32_t size) {
        const size_t k = choice % (versions.size() + 1);
        if (k == versions.size()) {
            processor->processDisplayLists(state.rdram, list_at, list_at + size, false);
            return;
        }
        OSTask task{};
        task.ucode = 0x80000000u + text_of(k);
        task.ucode_data = 0x80000000u + data_of(k);
        task.data_ptr = 0x80000000u + list_at;
        processor->sendDisplayList(task);
    }
};

Console& console() {
    static Console c;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > room) return 0;
    const Console& c = console();
    c.memory.clear();
    plant_microcodes(c.memory.data());
    std::copy(data + 1, data + size, c.memory.data() + list_at);
    std::copy(data + 1, data + size, c.memory.data() + data_at);
    Renderer(c.memory.data()).run(data[0], uint32_t(size - 1));
    return 0;
}
