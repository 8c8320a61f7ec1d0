#pragma once
// Globals the per-frame character passes share: the frame's timing, the
// scene flags that gate what code outside a scene may do to its cast, and
// the character being processed.
#include "game/kit.h"

namespace game::character_frame {

inline constexpr vaddr frame_ticks8 = 0x800BE9A0;          // byte: whole frame steps of two ticks
inline constexpr vaddr frame_time = 0x800BE9A4;            // float: ticks x 0.5
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;    // float: 1 / frame_time, 0 when that is 0
inline constexpr vaddr frame_ticks = 0x800BE9E4;           // word: whole 60 Hz ticks of this frame
inline constexpr vaddr time_divisor = 0x800BEA0C;          // byte: nonzero holds every animation still
inline constexpr vaddr scene_running = 0x800C35EA;         // byte per player slot: 1 while a scene runs
inline constexpr vaddr scene_cast_lock = 0x800C3638;       // byte: set while a scene owns its cast
inline constexpr vaddr scene_free_play = 0x800C3654;       // byte per player slot
inline constexpr vaddr scene_event_permission = 0x800C365E;  // byte per pass index
inline constexpr vaddr current_command_word = 0x800D1580;  // sound or command word for cue routines
inline constexpr vaddr multiplayer_active = 0x800BE616;    // byte
inline constexpr vaddr play_options = 0x8008FDBC;          // u16

} // namespace game::character_frame
