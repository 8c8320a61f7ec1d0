#pragma once
// A toy game in the shape of translated code, standing in for the game's
// boot: its entry starts an idle thread, which starts the main thread and
// then idles in pause_self; the main thread waits for retraces, reads a block
// of the cartridge by DMA and writes it to the EEPROM block by block. Every
// console-library call goes through the routine entered at the game's
// address for it, as the game's own code does.
#include <cstdint>
#include <vector>

#include "game/kit.h"
#include "game/sections.h"

namespace toy {

// One code section holding the three routines.
inline constexpr game::SectionLayout section = {0x1000, 0x80000400, 0x400, 0};
inline constexpr game::vaddr entry = 0x80000400;
extern const game::FunctionTable functions;

// What the main thread leaves behind, in console memory.
namespace result {
inline constexpr game::vaddr done = 0x80100180;           // 1 once the EEPROM is written
inline constexpr game::vaddr retraces = 0x80100184;       // retrace messages received
inline constexpr game::vaddr probe = 0x80100188;          // the EEPROM probe's answer
inline constexpr game::vaddr main_priority = 0x8010018C;  // as the main thread reads it
inline constexpr game::vaddr dma_message = 0x80100190;    // the DMA's completion message
inline constexpr game::vaddr io_message = 0x80100080;     // the DMA request record
inline constexpr game::vaddr read_back = 0x80100140;      // EEPROM block 2 read back
} // namespace result

// The DMA reads `block_count` EEPROM blocks' worth from this cartridge offset,
// and block i is written from its i-th 8 bytes.
inline constexpr uint32_t cartridge_offset = 0x1000;
inline constexpr uint32_t block_count = 4;
inline constexpr int32_t main_thread_priority = 10;
inline constexpr int32_t main_thread_id = 3;

// Registers the toy's section and the game's console-library bindings with
// the runtime and loads them, as the start path does for the game.
void register_sections();

// A synthetic cartridge image for the toy.
std::vector<uint8_t> make_image();

// The entry, as the start path runs it: on the calling host thread, with a
// stack of its own.
void run_entry(uint8_t* rdram);

} // namespace toy
