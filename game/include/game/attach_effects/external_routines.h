#pragma once
// Console addresses of routines and globals other subsystems own that the
// character attachment lists, their handlers, the motion tracker, the spawn
// patterns, sprite handlers, bursts and the textured quad reach through the
// function registry.
#include "game/kit.h"

namespace game::attach_at {

// Object lists.

// Dynamic lights.

// Kernel and standard library.
inline constexpr vaddr sinf = 0x15047D60;

// Model instances, effect assets and matrices.

// Lit objects and their light sets.

// Attached emitters.


// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;      // float: this frame's time step
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr frame_time_inv = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0

// Shared maths.
inline constexpr vaddr polar_to_xz = 0x15143874;

// Effect system: sprites, particles, sprite frames and colours.
inline constexpr vaddr vertex_shading_table = 0x800A4AA0;    // game data: the standard sprite shading

// Object lists, lit objects and lit chunks, level objects, floors and rays.

// Streaks, lit model effects and lit tumblers of this subsystem and the emitters.

// Other effect families.

// Render-state cache.

// Debris effects.

// Ranged sprays.
inline constexpr vaddr ranged_spray_angles = 0x151A2A14;
inline constexpr vaddr ranged_spray_vector = 0x151A2AD4;

// Bursts of this subsystem built beside these routines.


// Start-up effects, set-ups, the trigger marker, screen template effects,
// water watchers, bubbles, attached emitters and spawn-by-type handlers.
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr fade_level = 0x1517EF00;

} // namespace game::attach_at
