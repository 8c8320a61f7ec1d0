#pragma once
// Console addresses of routines and data other subsystems own that the
// dialogue boxes and the voice stream reach through the function registry.
#include "game/kit.h"

namespace game::dialogue_at {

inline constexpr vaddr sinf = 0x15047D60;        // (f12 radians) -> f0
inline constexpr vaddr asset_load = 0x1502B5C8;  // (status word or 0, n, path...) -> block or 0
inline constexpr vaddr current_room = 0x800BE9F0;

// The audio library: the synthesizer record's word +0x24 is the DMA-routine
// factory, (&scratch word) -> DMA routine (cartridge address, bytes, 0) ->
// physical address of RAM holding them, or 0.
inline constexpr vaddr audio_synth = 0x8002BA44;
inline constexpr uint32_t synth_dma_factory = 0x24;

// The speech decoder's entry points.
inline constexpr vaddr speech_decoder_open = 0x151F85C4;        // (handle, reader, length) -> state or 0
inline constexpr vaddr speech_decoder_next_frame = 0x151F86B0;  // (state, &block, &channels) -> non-zero

} // namespace game::dialogue_at
