#pragma once
// Console addresses of routines and data other subsystems own that the
// dialogue boxes and the voice stream reach through the function registry.
#include "game/kit.h"

namespace game::dialogue_at {

inline constexpr vaddr sinf = 0x15047D60;        // (f12 radians) -> f0
inline constexpr vaddr powf = 0x1504A400;        // (f12 x, f14 y) -> f0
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

namespace game::dialogue_at {

// The audio library: (pole-filter record, f rate bits) rebuilds the
// coefficients; (f current, f target, samples, &fraction) -> ramp rate;
// (volume, samples, rate, fraction) -> the ramp's volume after the samples.
inline constexpr vaddr filter_compute_coefs = 0x1001CF38;
inline constexpr vaddr audio_get_rate = 0x10020E18;
inline constexpr vaddr audio_get_volume = 0x10021028;
inline constexpr vaddr audio_pan_gain_table = 0x8002BC10;  // 128 s16: left gain of pan p is entry p
inline constexpr vaddr audio_output_mode1_flag = 0x800428C1;
inline constexpr vaddr audio_output_mode3_flag = 0x800428C2;
inline constexpr uint32_t room_keeping_speech = 0x35;

} // namespace game::dialogue_at

namespace game::dialogue_at {

// Object lists, text, sprites and views the dialogue boxes use.
inline constexpr vaddr object_create = 0x15167A68;   // (class, group, size, align mode, sp: tag, heap owner)
inline constexpr vaddr object_destroy = 0x1516972C;  // (object)
inline constexpr vaddr cosf = 0x15047C00;            // (f12 radians) -> f0
inline constexpr vaddr text_measure = 0x150428D4;    // (text, &width, &height, &depth)
inline constexpr vaddr text_draw = 0x150417AC;       // (end, f x, f y, text, r, g, b, a, f sx, f sy, count) -> end
inline constexpr vaddr sprite_draw = 0x15094F70;     // (end, header, frame, instance, sp: tmem, tile, s, clamp, load) -> end
inline constexpr vaddr sprite_draw_scaled = 0x15095A48;  // (end, instance, f x, f y) -> end
inline constexpr vaddr view_project_point = 0x1501A764;  // (view, f x, f y, f z, &sx, &sy, &depth)
inline constexpr vaddr voice_stream_get_state = 0x151F2CDC;

} // namespace game::dialogue_at
