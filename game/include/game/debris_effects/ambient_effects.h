#pragma once
// Small ambient effects: sprite callbacks that wobble a sprite and throw
// small effects off a ring around it, pulse its scales or stand it upright
// facing the camera; drops that fall from the ceiling over a level entity;
// and short-lived handler objects started on floors near a camera.
#include "game/record_view.h"

namespace game {

// The ring emitter's tail at sprite +0x128.
namespace ring_emitter {
inline constexpr uint32_t tail = 0x128;
inline constexpr RecordField<uint8_t> phase1{tail + 0x00}, phase2{tail + 0x01};
inline constexpr RecordField<int8_t> speed1{tail + 0x02}, speed2{tail + 0x03};
inline constexpr RecordField<float> width_amplitude{tail + 0x04}, height_amplitude{tail + 0x08};
inline constexpr RecordField<float> accumulator{tail + 0x0C}, base{tail + 0x10};
inline constexpr RecordField<uint8_t> kind{tail + 0x18};
} // namespace ring_emitter

// The scale pulse's tail at sprite +0x110.
namespace scale_pulse {
inline constexpr uint32_t tail = 0x110;
inline constexpr RecordField<uint8_t> phase{tail + 0x00};
inline constexpr RecordField<int8_t> speed{tail + 0x01};
inline constexpr RecordField<float> x_amplitude{tail + 0x04}, y_amplitude{tail + 0x08};
} // namespace scale_pulse

// The sprite fields these callbacks use.
namespace callback_sprite {
inline constexpr RecordField<float> width{0x2C}, length{0x30};
inline constexpr uint32_t position = 0x34;
inline constexpr RecordField<float> x_scale{0x4C}, y_scale{0x50};
inline constexpr uint32_t vertices = 0xC0, scratch_slots = 0x100, quad_bytes = 64;
} // namespace callback_sprite

namespace sprite_callback_data {
inline constexpr vaddr rate_base = 0x800AB480, rate_random = 0x800AB484, size_per_factor = 0x800AB488;
inline constexpr vaddr resize_offset = 0x800AB48C, resize_scale = 0x800AB490, fall_scale = 0x800AB494;
inline constexpr vaddr pulse_y_base = 0x800AB4B0;
inline constexpr vaddr yaw_sines = 0x800DD1D8, yaw_cosines = 0x800DD1E8;
} // namespace sprite_callback_data

// The drip emitter's payload (SimpleObject +0x28).
namespace drip_emitter {
inline constexpr RecordField<uint32_t> entity{0x28};
inline constexpr RecordField<float> rate{0x2C}, accumulator{0x30};
inline constexpr RecordField<uint32_t> leaf{0x34};
inline constexpr uint32_t contact = 0x38;
inline constexpr uint32_t template_size = 88;
} // namespace drip_emitter

namespace drip_data {
inline constexpr vaddr rate_base = 0x800AAFF0, rate_random = 0x800AAFF4, rate_scale = 0x800AAFF8;
inline constexpr vaddr fall_base = 0x800AAFFC, fall_random = 0x800AB000, time_scale = 0x800AB004;
inline constexpr vaddr motion = 0x800A4AA0;
inline constexpr vaddr spawn_chance = 0x800AB020, degrees_to_radians = 0x800AB024;
inline constexpr vaddr floor_cache = 0x800D9860;
} // namespace drip_data

GAME_ROUTINE(sprite_ring_emitter_update, 0x151DA368, uint32_t(Out sprite));  // -> 1
GAME_ROUTINE(sprite_scale_pulse, 0x151DADA0, uint32_t(Out sprite));          // -> 1
GAME_ROUTINE(upright_billboard_quad, 0x151DAE28, PtrOrNull(Out sprite, int16_t view));      // -> vertices or 0
GAME_ROUTINE(ceiling_drip_emitter_update, 0x151CE6D0, void(Out emitter));
GAME_ROUTINE(drip_fall_step, 0x151CEA20, uint32_t(Out sprite));  // -> 1
GAME_ROUTINE(view_relative_handler_spawn, 0x151CF898, void(Ptr character, float start_height, float lowest));

} // namespace game
