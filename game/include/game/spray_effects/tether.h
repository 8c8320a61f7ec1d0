#pragma once
// The tether watcher binds a character to the character of id 1 with
// ribbons: while the latter is carried by the first in link mode 1, three
// ribbons join their joints; otherwise two tinted ribbons loop on the first
// character and a joint strip, one camera-facing quad on one joint, closes
// them. Every switch replaces the whole set.
#include "game/record_view.h"

namespace game {

#define GAME_TETHER_WATCHER_FIELDS(X)                                  \
    X(a, 0x00, uint32_t, 1)                                            \
    X(a_id, 0x04, uint8_t, 1)                                          \
    X(b, 0x08, uint32_t, 1)        /* the character of id 1 */         \
    X(b_id, 0x0C, uint8_t, 1)                                          \
    X(state, 0x0D, uint8_t, 1)     /* 0 new, 1 carried, 2 apart */     \
    X(ribbons, 0x10, uint32_t, 3)  /* slots 0..2, 0 empty */           \
    X(strip, 0x1C, uint32_t, 1)    /* slot 3 */

namespace tether_watcher {
inline constexpr uint32_t size = 32;
inline constexpr uint8_t kind = 18, update_handler = 22;
GAME_TETHER_WATCHER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TETHER_WATCHER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace tether_watcher

#define GAME_JOINT_STRIP_FIELDS(X)                          \
    X(character, 0x00, uint32_t, 1)                         \
    X(character_id, 0x04, uint8_t, 1)                       \
    X(joint, 0x05, uint8_t, 1)                              \
    X(first_offset, 0x08, float, 3)                         \
    X(second_offset, 0x14, float, 3)                        \
    X(half_width, 0x20, float, 1)                           \
    X(owner, 0x24, uint32_t, 1)   /* the watcher, 0 none */

namespace joint_strip {
inline constexpr uint32_t size = 40;
inline constexpr uint8_t kind = 19;
GAME_JOINT_STRIP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_STRIP_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_strip

// Game data: the joints' local offsets and the springs of the two sets.
namespace tether_data {
inline constexpr vaddr a_offsets[2] = {0x800AA320, 0x800AA32C};
inline constexpr vaddr carried_offsets[3] = {0x800AA338, 0x800AA344, 0x800AA350};
inline constexpr vaddr b_loop_end = 0x800AA35C;
inline constexpr vaddr loop_offsets[2] = {0x800AA368, 0x800AA374};
inline constexpr vaddr carried_spring = 0x800AA380, loop_spring = 0x800AA388;  // gain, factor
} // namespace tether_data

// Starts the watcher.
GAME_ROUTINE(tether_watcher_spawn, 0x151B2060, void(PtrOrNull a));
GAME_ROUTINE(tether_watcher_update, 0x151B2100, void(Out watcher));
// -> 1 B carried by A in mode 1, else 2.
GAME_ROUTINE(tether_state_of, 0x151B22F4, uint32_t(Ptr watcher));
GAME_ROUTINE(tether_children_destroy, 0x151B222C, void(Ptr watcher));
GAME_ROUTINE(tether_children_destroy_call, 0x151B220C, void(Ptr watcher));
GAME_ROUTINE(tether_build_state1, 0x151B2348, void(Out watcher));
GAME_ROUTINE(tether_build_state2, 0x151B2690, void(Out watcher));
GAME_ROUTINE(tether_watcher_message, 0x151B2F04, void(Out watcher, Ptr data, uint8_t code));
GAME_ROUTINE(tether_watcher_destroy, 0x151B229C, void(Out watcher));
GAME_ROUTINE(tether_watcher_free, 0x151B22C8, void(Out watcher));

// Kind 19: draw, message, unhook, destroy, free.
GAME_ROUTINE(joint_strip_draw, 0x151B2974, Ptr(Out dl, Out strip, int16_t view));
GAME_ROUTINE(joint_strip_message, 0x151B2EC4, void(Out strip, Ptr data, uint8_t code));
GAME_ROUTINE(joint_strip_unhook, 0x151B2FD0, void(Ptr strip));
GAME_ROUTINE(joint_strip_destroy, 0x151B2FE8, void(Out strip));
GAME_ROUTINE(joint_strip_free, 0x151B3014, void(Out strip));

} // namespace game
