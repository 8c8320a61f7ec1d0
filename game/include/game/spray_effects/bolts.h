#pragma once
// Class-45 bolts: a jagged chain of points from a start to an end point,
// its inner points thrown sideways by midpoint displacement and thrown
// again at random intervals, drawn as one camera-facing textured ribbon.
// What a bolt follows, whether it lives and what its removal and messages
// do come from small hook tables of game data picked by bytes of the
// object. The joint-anchored bolt (kind 2) springs from a character's joint
// and runs out until it strikes the level.
#include "game/record_view.h"

namespace game {

// The 80-byte block a bolt is made from, as the object holds it (block
// offset + 0x10).
#define GAME_BOLT_FIELDS(X)                                                        \
    X(life, 0x10, int16_t, 1)          /* ticks, counted with flag bit 0 */          \
    X(point_count, 0x12, int16_t, 1)   /* end points included, 2 or more */          \
    X(interval_base, 0x14, float, 1)   /* regeneration, frame-time units */          \
    X(interval_range, 0x18, float, 1)                                                \
    X(flags, 0x1C, uint8_t, 1)                                                       \
    X(amplitude, 0x20, float, 1)                                                     \
    X(colour, 0x24, uint8_t, 4)        /* the draw's environment colour */           \
    X(half_width, 0x28, float, 1)                                                    \
    X(first_condition, 0x2C, int8_t, 1)   /* -1 none */                              \
    X(second_condition, 0x2D, int8_t, 1)                                             \
    X(start, 0x30, float, 3)                                                         \
    X(end, 0x3C, float, 3)                                                           \
    X(up, 0x48, float, 3)              /* unit vector across the bolt */             \
    X(length, 0x54, float, 1)                                                        \
    X(side_scale, 0x58, float, 1)                                                    \
    X(kind, 0x5C, uint8_t, 1)          /* picks removal, release, message hooks */   \
    X(tail, 0x60, uint32_t, 1)                                                       \
    X(points, 0x64, uint32_t, 1)                                                     \
    X(timer, 0x68, float, 1)                                                         \
    X(scratch_slots, 0x6C, uint32_t, 4)                                              \
    X(scratch_size, 0x7C, uint32_t, 1)

namespace bolt {
inline constexpr uint32_t object_class = 45, block_size = 80, block_at = 0x10, header = 0x80;
inline constexpr uint32_t point_size = 24;
inline constexpr uint8_t counts_down = 0x01, visible = 0x02;
inline constexpr int8_t no_condition = -1;
inline constexpr int16_t subdivide_depth = 100;
GAME_BOLT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_BOLT_FIELDS(GAME_RECORD_FIELD_INFO)};
// A point: local across, up, along; then world x, y, z.
inline constexpr uint32_t local = 0x00, world = 0x0C;
constexpr uint32_t scratch_bytes(uint32_t n) { return 64 * n + 320; }
} // namespace bolt

// Game data: the hook tables (4-byte routine addresses, 0 = none), the
// ribbon's sprite and render-mode words, and the joint bolt's amplitude.
namespace bolt_data {
inline constexpr vaddr first_conditions = 0x8008F940, second_conditions = 0x8008F948;
inline constexpr uint32_t first_entries = 2, second_entries = 1;
inline constexpr vaddr removal_hooks = 0x8008F94C, release_hooks = 0x8008F958, message_hooks = 0x8008F964;
inline constexpr uint32_t kind_entries = 3;
inline constexpr vaddr sprite = 0x80090D70;  // entry 44 of the 12-byte sprite table
inline constexpr uint32_t sprite_index = 44;
inline constexpr vaddr othermode_high = 0x800D2C9C, othermode_low_a = 0x800A4AE4, othermode_low_b = 0x800A4AE0;
inline constexpr vaddr joint_amplitude = 0x800A8DE0;
inline constexpr int16_t texture_span = 960;  // 30 texels in 1/32-texel units
} // namespace bolt_data

// The 40-byte tail of a joint-anchored bolt.
#define GAME_JOINT_BOLT_TAIL_FIELDS(X)                                 \
    X(owner, 0x00, uint32_t, 1)        /* CharacterRecord */           \
    X(owner_id, 0x04, uint8_t, 1)                                      \
    X(offset, 0x08, float, 3)          /* start, in the joint's frame */ \
    X(joint, 0x14, uint8_t, 1)                                         \
    X(reference, 0x18, float, 3)       /* added to the owner's position */ \
    X(caller_byte, 0x24, uint8_t, 1)                                   \
    X(state, 0x25, uint8_t, 1)         /* bit 0: the end is locked */

namespace joint_bolt_tail {
inline constexpr uint32_t size = 40;
inline constexpr uint8_t locked = 0x01;
inline constexpr int8_t aim_condition = 1;
inline constexpr uint8_t kind = 2;
inline constexpr int16_t unlimited_life = 300;
GAME_JOINT_BOLT_TAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_BOLT_TAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_bolt_tail

GAME_ROUTINE(class45_effect_create, 0x151A7950, PtrOrNull(Ptr params, uint32_t tail, uint8_t tag, uint32_t group));
// Life, conditions, regeneration and the world points.
GAME_ROUTINE(bolt_update, 0x151A7A90, void(Out bolt));
GAME_ROUTINE(bolt_draw, 0x151A7D6C, Ptr(Out dl, Out bolt, int16_t view));
// Midpoint displacement.
GAME_ROUTINE(bolt_subdivide, 0x151A8340, void(Ptr bolt, int16_t first, int16_t last, float amplitude, int16_t depth));
// The four scratch blocks handed back.
GAME_ROUTINE(bolt_release_scratch, 0x151A8560, void(Ptr bolt));
// The kind's removal (or release) hook, the scratch, then retire (or free).
GAME_ROUTINE(bolt_destroy, 0x151A8584, void(Out bolt));
GAME_ROUTINE(bolt_free, 0x151A85D4, void(Out bolt));
// To the kind's message hook (kinds 3 and up as 0).
GAME_ROUTINE(bolt_message, 0x151A8A20, void(Ptr bolt, Ptr data, uint8_t code));

// life -1: none; base and range: the regeneration interval; reference 0:
// (0, 0, 0); condition: the second condition index; extra: tail bytes
// beyond the 40. -> the bolt or 0.
GAME_ROUTINE(joint_bolt_spawn, 0x151A8624, PtrOrNull(PtrOrNull owner, Ptr offset, uint8_t joint, int16_t life, float base, float range, Ptr colour, float half_width, PtrOrNull reference, uint8_t not_read_a, uint8_t tail_byte, int8_t condition, uint32_t extra, uint8_t tag, uint32_t group));
// -> 0 when the owner is gone, else 1: the start follows the joint,
// the end is searched for until it strikes the level.
GAME_ROUTINE(joint_bolt_aim, 0x151A87F8, uint32_t(Out bolt));
// Message 0 ends it with its owner, 45 hands it over.
GAME_ROUTINE(joint_bolt_message, 0x151A8A78, void(Out bolt, Ptr data, uint8_t code));

} // namespace game
