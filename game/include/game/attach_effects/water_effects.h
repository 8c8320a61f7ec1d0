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

// Bubbles: (position, velocity, tag, group) -> effect or 0.
GAME_ROUTINE(bubble_spawn, 0x15159890, uint32_t(uint32_t position, uint32_t velocity, uint32_t a2, uint32_t a3));
// (x f12, y f14, z in a2, ignored, sp: object whose tag and group it takes).
GAME_ROUTINE(bubble_spawn_at, 0x15159BB0, uint32_t(FloatReg a0, FloatReg a1, uint32_t z, uint32_t a3, Ptr object));
// (effect, previous position) -> 1 keep, 0 end.
GAME_ROUTINE(bubble_rise_update, 0x15159594, uint32_t(Out e, Ptr previous));
GAME_ROUTINE(bubble_wobble, 0x151596BC, uint32_t(Out e));
// (position, velocity, acceleration, damping, contact or 0, size, life, alpha, variant, tag, group).
GAME_ROUTINE(bubble_spawn_damped, 0x1515A238, uint32_t(Ptr position, Ptr velocity, float a2, float a3, Ptr contact, float w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t tag, uint32_t group));
GAME_ROUTINE(bubble_wobble_damped, 0x1515A60C, uint32_t(Out e));
GAME_ROUTINE(bubble_rise_damped_update, 0x1515A78C, uint32_t(Out e, Ptr previous));

// Emitters (handler objects) and their particles.
GAME_ROUTINE(disc_stream_emitter_update, 0x15159C08, void(uint32_t h));
GAME_ROUTINE(disc_stream_particle_update, 0x1515A11C, uint32_t(Out e));
GAME_ROUTINE(bubble_emitter_update, 0x1515AB88, float(Ptr h));
// (entity, ignored).
GAME_ROUTINE(entity_bubble_region_create, 0x1515A974, void(Ptr entity));
// (region object, point, top height f32 in a2, ignored).
GAME_ROUTINE(region_bubble_emitter_spawn, 0x1515AA84, uint32_t(Ptr region, Ptr point, uint32_t top));

// Camera water hooks (viewport).
GAME_ROUTINE(camera_water_hook_above, 0x1515BA10, void());
GAME_ROUTINE(camera_water_hook_under, 0x1515BA1C, void(uint32_t a0));
GAME_ROUTINE(camera_water_hook_surface_quiet, 0x1515BA48, void());
GAME_ROUTINE(camera_water_hook_surface, 0x1515BA54, uint32_t(uint32_t a0));
GAME_ROUTINE(camera_water_hook_dive, 0x1515BA80, void(uint32_t a0));
GAME_ROUTINE(camera_water_hook_dive_b, 0x1515BAAC, void(uint32_t a0));
GAME_ROUTINE(camera_bubble_column_spawn, 0x1515AF90, void(uint32_t a0));
GAME_ROUTINE(bubble_column_update, 0x1515B21C, void(uint32_t h));
GAME_ROUTINE(lens_drops_spawn, 0x1515B674, uint32_t(uint32_t a0));
// (drop) -> 1.
GAME_ROUTINE(lens_drop_update, 0x1515B994, uint32_t(Out d));
// (drop, data, message).
GAME_ROUTINE(lens_drop_message, 0x1515B62C, void(Ptr d, Ptr data, uint32_t a2));
GAME_ROUTINE(lens_drops_clear, 0x1515B5F4, void(uint32_t a0));

} // namespace game
