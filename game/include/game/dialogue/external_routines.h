#pragma once
// Console addresses of data other subsystems own that the dialogue boxes and
// the voice stream read. Their routines are called through their
// declarations.
#include "game/kit.h"

namespace game::dialogue_at {

inline constexpr vaddr current_room = 0x800BE9F0;

// The audio library: the synthesizer record's word +0x24 is the DMA-routine
// factory, (&scratch word) -> DMA routine (cartridge address, bytes, 0) ->
// physical address of RAM holding them, or 0.
inline constexpr vaddr audio_synth = 0x8002BA44;
inline constexpr uint32_t synth_dma_factory = 0x24;

inline constexpr vaddr audio_pan_gain_table = 0x8002BC10;  // 128 s16: left gain of pan p is entry p
inline constexpr vaddr audio_output_mode1_flag = 0x800428C1;
inline constexpr vaddr audio_output_mode3_flag = 0x800428C2;
inline constexpr uint32_t room_keeping_speech = 0x35;

} // namespace game::dialogue_at
