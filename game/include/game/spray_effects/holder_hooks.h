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

// Step-ring hooks: (holder).
RECOMP_FUNC void step_ring_v3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v3_loud(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v1_loud(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v1_splash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v2_loud(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v2_splash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v4_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void step_ring_v5_loud(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void surface_splash_ring(uint8_t* rdram, recomp_context* ctx);
// (character, FloorContact): a 30-tick splash emitter at joint 1 on ground
// that takes marks.
RECOMP_FUNC void joint_splash_start(uint8_t* rdram, recomp_context* ctx);
// Emission callback: (x, y, z, dx, sp: dy, dz, emitter).
RECOMP_FUNC void joint_splash_emit(uint8_t* rdram, recomp_context* ctx);
// Wake events: (holder).
RECOMP_FUNC void empty_callback_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wake_start_event(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wake_stop_event(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wake_stop_event_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wake_start_event_b(uint8_t* rdram, recomp_context* ctx);
// The surface mark: the holder's hook, the decal's per-frame hook (-> 1
// while kept) and end hook (-> 0).
RECOMP_FUNC void surface_mark_keep(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void surface_mark_flicker(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void surface_mark_detach(uint8_t* rdram, recomp_context* ctx);
// Trail, status and notice hooks.
RECOMP_FUNC void char_status_effect_4(uint8_t* rdram, recomp_context* ctx);  // (holder)
RECOMP_FUNC void func_151AB854(uint8_t* rdram, recomp_context* ctx);         // (holder): a point trail
RECOMP_FUNC void empty_callback(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_trails_notify(uint8_t* rdram, recomp_context* ctx);    // (character)

} // namespace game
