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
RECOMP_FUNC void bubble_spawn(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14, z in a2, ignored, sp: object whose tag and group it takes).
RECOMP_FUNC void bubble_spawn_at(uint8_t* rdram, recomp_context* ctx);
// (effect, previous position) -> 1 keep, 0 end.
RECOMP_FUNC void bubble_rise_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bubble_wobble(uint8_t* rdram, recomp_context* ctx);
// (position, velocity, acceleration, damping, contact or 0, size, life, alpha, variant, tag, group).
RECOMP_FUNC void bubble_spawn_damped(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bubble_wobble_damped(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bubble_rise_damped_update(uint8_t* rdram, recomp_context* ctx);

// Emitters (handler objects) and their particles.
RECOMP_FUNC void disc_stream_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void disc_stream_particle_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bubble_emitter_update(uint8_t* rdram, recomp_context* ctx);
// (entity, ignored).
RECOMP_FUNC void entity_bubble_region_create(uint8_t* rdram, recomp_context* ctx);
// (region object, point, top height f32 in a2, ignored).
RECOMP_FUNC void region_bubble_emitter_spawn(uint8_t* rdram, recomp_context* ctx);

// Camera water hooks (viewport).
RECOMP_FUNC void camera_water_hook_above(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_water_hook_under(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_water_hook_surface_quiet(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_water_hook_surface(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_water_hook_dive(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_water_hook_dive_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_bubble_column_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bubble_column_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void lens_drops_spawn(uint8_t* rdram, recomp_context* ctx);
// (drop) -> 1.
RECOMP_FUNC void lens_drop_update(uint8_t* rdram, recomp_context* ctx);
// (drop, data, message).
RECOMP_FUNC void lens_drop_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void lens_drops_clear(uint8_t* rdram, recomp_context* ctx);

} // namespace game
