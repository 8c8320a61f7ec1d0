#pragma once
// Hooks of a character's effect holder (the class-46 water watcher, which
// game data gives hooks per character type and event): step rings and
// water splashes, the wake arms' start and stop, a flickering surface mark,
// a point trail, a status effect and the trails' notice. Each takes the
// holder; the splash emitter's emission callback and the mark's own two
// hooks are here too.
#include "game/record_view.h"

namespace game {

#define GAME_EFFECT_HOLDER_FIELDS(X)                                   \
    X(group, 0x01, uint8_t, 1)                                         \
    X(tag, 0x0C, uint8_t, 1)                                           \
    X(character, 0x18, uint32_t, 1)                                    \
    X(character_id, 0x1C, uint8_t, 1)                                  \
    X(contact, 0x34, uint8_t, 36)     /* the hooks' floor cache */     \
    X(contact_height, 0x34, float, 1)                                  \
    X(contact_triangle, 0x38, int16_t, 9)                              \
    X(contact_flags, 0x50, uint8_t, 1)                                 \
    X(mark, 0x70, uint32_t, 1)        /* the surface mark, 0 none */

namespace effect_holder {
GAME_EFFECT_HOLDER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_EFFECT_HOLDER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace effect_holder

// The 32-byte tail of a surface mark, at the decal's +0xB0.
#define GAME_MARK_FLICKER_FIELDS(X)                  \
    X(holder, 0xB0, uint32_t, 1)                     \
    X(keep, 0xB4, uint8_t, 1)                        \
    X(target_min, 0xB8, float, 1)                    \
    X(target_range, 0xBC, float, 1)                  \
    X(target, 0xC0, float, 1)                        \
    X(ticks, 0xC4, int16_t, 1)                       \
    X(ticks_min, 0xC6, int16_t, 1)                   \
    X(ticks_range, 0xC8, int16_t, 1)                 \
    X(approach, 0xCC, float, 1)

namespace mark_flicker {
inline constexpr uint32_t tail = 0xB0, tail_size = 32;
inline constexpr uint32_t template_flags = 0x18, rate = 0x24;  // decal offsets
inline constexpr uint8_t flicker_hook = 7, detach_hook = 1;
GAME_MARK_FLICKER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MARK_FLICKER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace mark_flicker

namespace holder_hook_data {
inline constexpr vaddr step_thresholds = 0x800A8F74;  // 8 floats, one per step-ring hook
inline constexpr vaddr step_ring_v5_threshold = 0x800A9D70;
inline constexpr vaddr splash_rate = 0x800A8F94;
inline constexpr vaddr splash_floats = 0x800A8F98;    // lift, spread, spread scale
inline constexpr vaddr mark_threshold = 0x800A8FE0, mark_rate = 0x800A8FE4, mark_approach = 0x800A8FE8;
inline constexpr vaddr splash_ring_threshold = 0x800A8FEC;
inline constexpr vaddr look_colours = 0x800AB414;     // 3 bytes per room effect variant
inline constexpr uint32_t trail_class = 32, trail_notice = 12, wake_announce = 10;
} // namespace holder_hook_data

// Step-ring hooks.
GAME_ROUTINE(step_ring_v3, 0x151A99D0, void(Out holder));
GAME_ROUTINE(step_ring_v3_loud, 0x151A9AA4, void(Out holder));
GAME_ROUTINE(step_ring_v1_loud, 0x151A9BA0, void(Out holder));
GAME_ROUTINE(step_ring_v1_splash, 0x151A9CA0, void(Out holder));
GAME_ROUTINE(step_ring_v2_loud, 0x151A9DC0, void(Out holder));
GAME_ROUTINE(step_ring_v2_splash, 0x151A9EC0, void(Out holder));
GAME_ROUTINE(step_ring_v4, 0x151A9FC8, void(Out holder));
GAME_ROUTINE(step_ring_v4_b, 0x151AA09C, void(Out holder));
GAME_ROUTINE(step_ring_v5_loud, 0x151AE6B0, void(Out holder));
GAME_ROUTINE(surface_splash_ring, 0x151AB1C4, void(Out holder));
// A 30-tick splash emitter at joint 1 on ground that takes marks.
GAME_ROUTINE(joint_splash_start, 0x151AA264, void(Ptr character, Ptr contact));
// Emission callback.
GAME_ROUTINE(joint_splash_emit, 0x151AA30C, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));
// Wake events.
GAME_ROUTINE(empty_callback_d, 0x151AA170, void(uint32_t not_read_a));
GAME_ROUTINE(wake_start_event, 0x151AA17C, void(Out holder));
GAME_ROUTINE(wake_stop_event, 0x151AA1D0, void(Ptr holder));
GAME_ROUTINE(wake_stop_event_b, 0x151AA1F0, void(Ptr holder));
GAME_ROUTINE(wake_start_event_b, 0x151AA210, void(Out holder));
// The surface mark: the holder's hook, the decal's per-frame hook (-> 1
// while kept) and end hook (-> 0).
GAME_ROUTINE(surface_mark_keep, 0x151AADF8, void(Out holder));
GAME_ROUTINE(surface_mark_flicker, 0x151AB090, uint32_t(Out decal));
GAME_ROUTINE(surface_mark_detach, 0x151AB180, uint32_t(Out decal));
// Trail, status and notice hooks.
GAME_ROUTINE(char_status_effect_4, 0x151AB828, void(Ptr holder));
GAME_ROUTINE(func_151AB854, 0x151AB854, void(Ptr holder));         // a point trail
GAME_ROUTINE(empty_callback, 0x151AB920, void(uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(char_trails_notify, 0x151ABE00, void(Ptr character));  

} // namespace game
