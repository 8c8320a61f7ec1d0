#pragma once
// Water effects: rising and damped bubbles (templated effects of kind 2
// with per-frame callbacks), the emitters that send them and disc streams,
// bubble regions of level entities, and what a view's camera gets when it
// stays under water (bubble columns), surfaces (lens drops) or dives.
#include "game/kit.h"

namespace game {

namespace bubble_tail {
inline constexpr uint32_t at = 0xA8, size = 40, damped_size = 36;
inline constexpr uint32_t base = 0x00, phase_x = 0x04, phase_y = 0x05, speed_x = 0x06, speed_y = 0x07;
inline constexpr uint32_t amp_x = 0x08, amp_y = 0x0C, max_rise = 0x10, drift_scale = 0x14;
inline constexpr uint32_t drift_phase_x = 0x18, drift_phase_z = 0x19, drift_speed_x = 0x1A, drift_speed_z = 0x1B;
inline constexpr uint32_t drift_x = 0x1C, drift_z = 0x20, top = 0x24;
// The damped bubble's tail.
inline constexpr uint32_t d_drift_phase_x = 0x10, d_drift_phase_z = 0x11, d_drift_speed_x = 0x12, d_drift_speed_z = 0x13;
inline constexpr uint32_t d_drift_x = 0x14, d_drift_z = 0x18, d_damping = 0x1C, d_top = 0x20;
} // namespace bubble_tail

namespace lens_drop {
inline constexpr uint32_t tail = 0x70, tail_size = 24;
inline constexpr uint32_t view = 0x00, acceleration = 0x04, speed = 0x08, base = 0x0C, stretch = 0x10;
inline constexpr uint32_t message_clear = 11;
} // namespace lens_drop

// Bubbles.
GAME_ROUTINE(bubble_spawn, 0x15159890, PtrOrNull(Ptr position, Ptr velocity, uint8_t tag, uint32_t group));
// The bubble takes the object's tag and group.
GAME_ROUTINE(bubble_spawn_at, 0x15159BB0, PtrOrNull(FloatReg x, FloatReg y, float z, uint32_t not_read_a, Ptr object));
// -> 1 keep, 0 end.
GAME_ROUTINE(bubble_rise_update, 0x15159594, uint8_t(Out effect, Ptr previous));
GAME_ROUTINE(bubble_wobble, 0x151596BC, uint8_t(Out effect, Ptr previous));
GAME_ROUTINE(bubble_spawn_damped, 0x1515A238, PtrOrNull(Ptr position, Ptr velocity, float acceleration, float damping, PtrOrNull contact, float size, int16_t lifetime, uint8_t alpha, uint8_t variant, uint8_t tag, uint32_t group));
GAME_ROUTINE(bubble_wobble_damped, 0x1515A60C, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(bubble_rise_damped_update, 0x1515A78C, uint8_t(Out effect, Ptr previous));

// Emitters (handler objects) and their particles.
GAME_ROUTINE(disc_stream_emitter_update, 0x15159C08, void(Out emitter));
GAME_ROUTINE(disc_stream_particle_update, 0x1515A11C, uint8_t(Out effect, Ptr previous));
GAME_ROUTINE(bubble_emitter_update, 0x1515AB88, void(Out emitter));
GAME_ROUTINE(entity_bubble_region_create, 0x1515A974, void(Ptr entity, uint32_t not_read_a));
GAME_ROUTINE(region_bubble_emitter_spawn, 0x1515AA84, void(Ptr region, Ptr point, float top, uint8_t not_read_a));

// Camera water hooks.
GAME_ROUTINE(camera_water_hook_above, 0x1515BA10, void(int16_t view));
GAME_ROUTINE(camera_water_hook_under, 0x1515BA1C, void(int16_t view));
GAME_ROUTINE(camera_water_hook_surface_quiet, 0x1515BA48, void(int16_t view));
GAME_ROUTINE(camera_water_hook_surface, 0x1515BA54, void(int16_t view));
GAME_ROUTINE(camera_water_hook_dive, 0x1515BA80, void(int16_t view));
GAME_ROUTINE(camera_water_hook_dive_b, 0x1515BAAC, void(int16_t view));
GAME_ROUTINE(camera_bubble_column_spawn, 0x1515AF90, void(int16_t view));
GAME_ROUTINE(bubble_column_update, 0x1515B21C, void(Out column));
GAME_ROUTINE(lens_drops_spawn, 0x1515B674, void(int16_t view));
// -> 1.
GAME_ROUTINE(lens_drop_update, 0x1515B994, uint32_t(Out drop));
GAME_ROUTINE(lens_drop_message, 0x1515B62C, void(Out drop, Ptr data, uint8_t message));
GAME_ROUTINE(lens_drops_clear, 0x1515B5F4, void(int16_t view));

} // namespace game
