#pragma once
// Console addresses of routines and data other subsystems own that the
// spray, remains and lit-prop effects reach through the function registry.
#include "game/kit.h"

namespace game::spray_at {

inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;

// Effect creators and their pieces.
inline constexpr vaddr effect_from_template = 0x15130280;     // (template, kind, FloorContact, tail size, tag, group)
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;     // 12 words -> sprite or 0
inline constexpr vaddr sprite_quad_beam_turned = 0x1513FA70;  // (sprite, viewport) -> vertex block or 0
inline constexpr vaddr effect_class42_create = 0x15134908;    // (block, payload size, tag, group) -> piece or 0
inline constexpr vaddr effect_spray_random = 0x151A26EC;      // 17 words
inline constexpr vaddr dir_from_angles = 0x15143794;          // (yaw, pitch byte angles, length f32, out)

// This subsystem's own, reached by address (the handler tables of game data
// name them by index).
inline constexpr vaddr tracer_sprite_spawn = 0x151B8400;
inline constexpr vaddr tracer_sprite_follow = 0x151B85AC;
inline constexpr vaddr tracer_sprite_quad = 0x151B863C;
inline constexpr vaddr projectile_trail_piece = 0x151B8668;
inline constexpr vaddr projectile_trail_droplet = 0x151B86F4;
inline constexpr vaddr projectile_flash_spawn = 0x151B8908;

} // namespace game::spray_at
