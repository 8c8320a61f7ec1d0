#pragma once
// The audio library's heap, a bump allocator that never frees; the in-place
// relocation of the bank and sequence files loaded from the cartridge; and
// the start of the players' tremolo and vibrato oscillators, which take
// their records from a pool made once at start-up.
#include "game/kit.h"

namespace game {

// An empty heap over [base, base + length).
GAME_ROUTINE(audio_heap_init, 0x10012820, void(Out heap, uint32_t base, uint32_t length));
// The next free address, the heap advanced by count × size rounded up to 16; 0 and nothing changed when that
// does not fit. File and line are not used.
GAME_ROUTINE(audio_heap_alloc, 0x10012834, PtrOrNull(uint32_t not_read_a, uint32_t not_read_b, Out heap, uint32_t count, uint32_t size));

// The sound bank asset comes in three parts: the bank file (loaded), the
// instrument and sound records (part 1, loaded on demand) and the samples
// (part 2, read from the cartridge). Offsets in the files become console
// addresses; references to records still in the cartridge stay load tokens,
// moved by (part 1's ROM address with its low three bits cleared) << 5.
// Every sequence offset += base.
GAME_ROUTINE(seq_file_relocate, 0x100128D0, void(Out file, uint32_t base));
// A file of revision 0x4231 only; each bank offset becomes an address and the bank is relocated.
GAME_ROUTINE(bank_file_relocate, 0x10012934, void(Out file, uint32_t part2, uint32_t part1));
// (bank, base, part-2 address, part-1 address), once per bank: its
// percussion and instrument 0 become addresses and are relocated, the other
// instruments stay tokens, moved.
GAME_ROUTINE(bank_relocate, 0x10012A28, void(Out bank, uint32_t base, uint32_t part2, uint32_t part1));
// (instrument, part-1 address), once: the first sound token is moved.
GAME_ROUTINE(percussion_relocate, 0x10012B84, void(Out instrument, uint32_t part1));
// (instrument, part-1 address), once: every sound token is moved. No
// document gives this routine's console address, so it is called directly.
RECOMP_FUNC void sound_list_relocate(uint8_t* rdram, recomp_context* ctx);
// (sound, base, sample base), once: envelope, key map and wave table become
// addresses; the wave table is relocated.
GAME_ROUTINE(sound_relocate, 0x10012C5C, void(Out sound, uint32_t base, uint32_t sample_base));
// (wave table, base, sample base), every time it is called: the sample
// address moves by the sample base, codebook and loop by base.
GAME_ROUTINE(wavetable_relocate, 0x10012CFC, void(Out table, uint32_t base, uint32_t sample_base));

// Microseconds to the first step (delay × 16,384), 0 without a delay or a free oscillator. Kind 1 (tremolo)
// writes its centre level as a float to the value, kind 0x80 (vibrato) 1.0.
GAME_ROUTINE(osc_start, 0x10012E04, uint32_t(Out record, Out value, uint8_t kind, uint8_t rate, uint8_t depth, uint8_t delay, uint8_t not_read_a));
// (n, a byte) -> f0 = the vibrato step ratio (game data) to the power n.
// Called directly: no document gives its console address.
RECOMP_FUNC void osc_depth_ratio(uint8_t* rdram, recomp_context* ctx);

} // namespace game
