#pragma once
// A State with its display-list interpreter over the console fixture's
// memory, synthetic microcode bytes made known to the database as a chosen
// version, display lists written with the game's writer, and a recording
// handler that tests place at a free opcode to see which commands ran.
#include <memory>
#include <vector>

#include "game/gfx/display_list.h"
#include "prism/dl/display_list_interpreter.h"
#include "support/renderer_kit.h"

namespace test {

// Physical addresses of the planted microcode.
inline constexpr uint32_t ucode_text = 0x1000;
inline constexpr uint32_t ucode_data = 0x3000;
inline constexpr const char* game_ucode = "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)";
inline constexpr const char* f3dex2_ucode = "F3DEX2.fifo 2.08";
// The opcode the recording handler takes; no family uses it.
inline constexpr uint8_t record_opcode = 0x40;
// The end of a list in the F3DEX2 families.
inline constexpr uint32_t G_ENDDL = 0xDF000000;

// Each microcode at its own place: a task whose text and data are where the
// last task's were keeps that task's microcode.
struct Ucode {
    const char* version;
    uint32_t text;
};

class DisplayListFixture : public StateFixture {
public:
    // Plants bytes unique to the version at (text, data) and adds their rows
    // to the database; tests over a State of their own use it too.
    static void plant_microcode(uint8_t* rdram, const char* version, uint32_t text, uint32_t data);

protected:
    void SetUp() override;

    // Plants the version's bytes and loads them as a task's microcode.
    void use_microcode(const char* version, uint32_t text = ucode_text, uint32_t data = ucode_data);
    // An identity matrix at 0x20000 and 32 vertices at 0x21000, vertex i at
    // (i, i * i, 0).
    void write_geometry();
    // A writer at a physical address.
    game::DisplayListWriter list(uint32_t physical) { return game::DisplayListWriter(rdram, 0x80000000u + physical); }
    void run(uint32_t physical);
    // The recording handler at record_opcode of the current microcode.
    void install_recorder();

    Prism::DisplayListInterpreter& interpreter() { return *dl; }
    std::unique_ptr<Prism::DisplayListInterpreter> dl;
    static std::vector<uint32_t> recorded; // w1 of each recorded command
};

} // namespace test
