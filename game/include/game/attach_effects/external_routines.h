#pragma once
// Console addresses of routines and globals other subsystems own that the
// character attachment lists, their handlers and the motion tracker reach
// through the function registry.
#include "game/kit.h"

namespace game::attach_at {

// Object lists.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, tag, heap policy)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, message, owner word, id byte, object)

// Dynamic lights.
inline constexpr vaddr light_remove = 0x1515F10C;  // (light record)

// Attached emitters.
inline constexpr vaddr attached_emitter_clear = 0x1518E308;       // (emitter): its child effects go
inline constexpr vaddr attached_emitter_clear_wrap = 0x1518E37C;  // (emitter, mode): clears on a change of mode

// Frame timing.
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr frame_time_inv = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0

} // namespace game::attach_at
