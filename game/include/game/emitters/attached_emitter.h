#pragma once
// Attached emitters: class-33 objects that ride on a character and keep up
// to 100 child sprites on it, around one point or on the joints of its
// skeleton. The kind (1..18) fixes the duration, the timing rule, a
// follow-up and the setting set; every update picks a setting of game data
// by the owner's model selector and animation, moves the attached children,
// releases those whose time is up into free flight and spawns new ones.
// The children's looks, motion, size and quads are routines of their own.
#include "game/record_view.h"

namespace game {

#define GAME_ATTACHED_EMITTER_FIELDS(X)                                                     \
    X(flags, 0x10, uint32_t, 1)          /* bit 0 active */                                 \
    X(word_14, 0x14, uint32_t, 1)                                                           \
    X(owner, 0x18, uint32_t, 1)          /* CharacterRecord */                              \
    X(owner_id, 0x1C, uint8_t, 1)                                                           \
    X(timer, 0x1E, int16_t, 1)           /* ticks */                                        \
    X(timed, 0x20, uint8_t, 1)           /* bit 0 the timer runs */                         \
    X(expiry, 0x21, int8_t, 1)           /* emitter_expiry_routines index, -1 none */       \
    X(setting_set, 0x22, uint8_t, 1)                                                        \
    X(accumulator, 0x24, float, 1)                                                          \
    X(attached, 0x28, int32_t, 1)        /* children in slots */                            \
    X(last_mode, 0x2C, uint8_t, 1)       /* 2 world, 4 skeleton; bit 0 cleared; 8 new */    \
    X(last_placement, 0x2D, uint8_t, 1)                                                     \
    X(scale_link, 0x30, uint32_t, 1)     /* SpawnLink or 0 */                               \
    X(scale, 0x34, float, 1)                                                                \
    X(point, 0x38, float, 3)                                                                \
    X(slots, 0x48, uint8_t, 2400)

namespace attached_emitter_object {
inline constexpr uint32_t object_class = 33;
inline constexpr uint32_t group = 1;
inline constexpr uint32_t size = 2540;
inline constexpr uint32_t owner_block_size = 12;
inline constexpr uint32_t slot_count = 100;
inline constexpr uint32_t slot_size = 24;
inline constexpr uint8_t mode_world = 2, mode_skeleton = 4, cleared = 1, fresh_object = 8;
GAME_ATTACHED_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ATTACHED_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace attached_emitter_object

// One child slot (offsets in the slot).
namespace emitter_child_slot {
inline constexpr uint32_t child = 0x00, life = 0x04, offset = 0x08, link = 0x14;
} // namespace emitter_child_slot

namespace emitter_data {
inline constexpr vaddr emitter_set_configs = 0x8008D5E0;      // 16 words
inline constexpr vaddr emitter_expiry_routines = 0x8008D628;  // 2 words
inline constexpr vaddr emitter_child_looks = 0x8008D620;      // 2 words
inline constexpr vaddr scale_factor = 0x800A7B5C;             // float
inline constexpr vaddr effect_listed_class = 0x800A74D4;      // word: the class listed_class_broadcast reaches
inline constexpr vaddr view_current = 0x80082FA4;             // word
inline constexpr uint32_t looks = 2, expiry_routines = 2;
inline constexpr int16_t no_emitter_type = 150;               // owners of this type get no emitter
inline constexpr uint32_t message_by_id = 73;
} // namespace emitter_data

// The children's tail (offsets from the child's +0x110).
namespace emitter_child_tail {
inline constexpr uint32_t at = 0x110, size = 88;
inline constexpr uint32_t width_a = 0x00, width_b = 0x04, width_target = 0x08;
inline constexpr uint32_t height_a = 0x0C, height_b = 0x10, height_flare = 0x14, height_target = 0x18;
inline constexpr uint32_t width_count = 0x1C, height_count = 0x1E;
inline constexpr uint32_t rate_a = 0x20, rate_b = 0x24, rate_target = 0x28, rate_count = 0x2C;
inline constexpr uint32_t velocity = 0x30, gravity = 0x3C, damping = 0x40, shrink = 0x44;
inline constexpr uint32_t fade_start = 0x48, alpha_step = 0x4A, trail = 0x4C, lean = 0x50, templ = 0x54;
} // namespace emitter_child_tail

GAME_ROUTINE(func_1518D1C0, 0x1518D1C0, PtrOrNull(PtrOrNull owner, int16_t kind, int16_t duration, uint8_t purge, uint8_t tag));
GAME_ROUTINE(attached_emitter_update, 0x1518D6E0, void(Out emitter));
GAME_ROUTINE(attached_emitter_clear, 0x1518E308, void(Out emitter));
GAME_ROUTINE(attached_emitter_clear_wrap, 0x1518E37C, void(Out emitter, uint8_t set));
GAME_ROUTINE(attached_emitter_create, 0x1518E3C4, PtrOrNull(Ptr block, uint8_t tag));
GAME_ROUTINE(attached_emitter_release, 0x1518E4A0, void(Out emitter));
GAME_ROUTINE(attached_emitter_destroy_retire, 0x1518E4CC, void(Out emitter));
GAME_ROUTINE(attached_emitter_destroy_free, 0x1518E4F8, void(Out emitter));
// -> non-zero: destroy it now.
GAME_ROUTINE(attached_emitter_expire_to_kind3, 0x1518E66C, uint8_t(Out emitter));
GAME_ROUTINE(attached_emitter_expire_to_kind4, 0x1518E6D4, uint8_t(Out emitter));
GAME_ROUTINE(listed_class_broadcast, 0x1518F45C, void(PtrOrNull data, uint8_t message));
GAME_ROUTINE(attached_emitter_message, 0x1518F49C, void(Out emitter, Ptr data, uint8_t message));

// Children: looks (template, flip*, r*, g*, b*, a*, halfword*); motion and
// size (sprite) -> 1; quads (sprite, view) -> vertices or 0.
GAME_ROUTINE(emitter_child_look_dark, 0x1518E524, void(Out templ, Out flips, Out red, Out green, Out blue, Out alpha, Out halfword));
GAME_ROUTINE(emitter_child_look_tinted, 0x1518E5D8, void(Out templ, Out flips, Out red, Out green, Out blue, Out alpha, Out halfword));
GAME_ROUTINE(emitter_child_quad_lean, 0x1518E73C, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(emitter_child_quad_streak, 0x1518EB10, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(emitter_child_drift_trail, 0x1518EF54, uint32_t(Out sprite));
GAME_ROUTINE(emitter_child_drift, 0x1518F058, uint32_t(Out sprite));
GAME_ROUTINE(emitter_child_shrink, 0x1518F108, uint32_t(Out sprite));
GAME_ROUTINE(emitter_child_shrink_height, 0x1518F15C, uint32_t(Out sprite));
GAME_ROUTINE(emitter_child_flicker, 0x1518F1A0, uint32_t(Out sprite));
GAME_ROUTINE(emitter_child_settle, 0x1518F384, uint32_t(Out sprite));

} // namespace game
