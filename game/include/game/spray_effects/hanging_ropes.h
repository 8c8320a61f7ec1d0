#pragma once
// Hanging ropes: a strand of 20 nodes hanging from a fixed anchor that sways
// under a simple gravity and smoothing model, carries a rider who pushes it,
// gets a push when the rider lets go, creaks when it moves fast and is drawn
// as a textured four-sided tube. Its node and vertex buffers are level
// blocks, released with the rope at the level change. Also the rope rider,
// the small object that hands its character to the hang routine.
#include "game/record_view.h"

namespace game {

#define GAME_HANGING_ROPE_FIELDS(X)                                     \
    X(id, 0x10, uint8_t, 1)                                             \
    X(top, 0x14, float, 3)                                              \
    X(bottom, 0x20, float, 3)         /* only y is used */              \
    X(length, 0x2C, float, 1)                                           \
    X(inverse_length, 0x34, float, 1)                                   \
    X(nodes, 0x38, uint32_t, 1)       /* 20 RopeNodes */                \
    X(segment, 0x3C, float, 1)                                          \
    X(sprite, 0x40, uint16_t, 1)                                        \
    X(node_count, 0x42, uint8_t, 1)                                     \
    X(rider, 0x44, uint32_t, 1)       /* the CharacterRecord, 0 none */ \
    X(vertices, 0x48, uint32_t, 1)    /* 2 halves x 20 rows x 4 vertices */ \
    X(push, 0x4C, float, 1)           /* release push, 0 none */        \
    X(push_angle, 0x50, uint8_t, 1)                                     \
    X(push_node, 0x51, uint8_t, 1)                                      \
    X(cooldown, 0x52, int16_t, 1)     /* ticks before it can be grabbed */ \
    X(creak, 0x54, uint16_t, 1)       /* SoundHandle, 0 none */

namespace hanging_rope {
inline constexpr uint32_t size = 0x58, template_size = 36, template_at = 0x10;
inline constexpr uint8_t node_count_value = 20;
inline constexpr uint32_t node_size = 24, row_bytes = 64;
inline constexpr uint32_t class_in_room_44 = 78, class_elsewhere = 47;
GAME_HANGING_ROPE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_HANGING_ROPE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace hanging_rope

// A node: position, then its displacement of the last frame.
namespace rope_node {
inline constexpr uint32_t position = 0x00, velocity = 0x0C;
} // namespace rope_node

#define GAME_ROPE_RIDER_FIELDS(X)           \
    X(one, 0x10, uint32_t, 1)               \
    X(zero, 0x14, uint32_t, 1)              \
    X(id_test, 0x18, uint8_t, 1)            \
    X(owner, 0x1C, uint32_t, 1)             \
    X(owner_id, 0x20, uint8_t, 1)           \
    X(owner_slot, 0x24, uint32_t, 1)        \
    X(hang_offset, 0x28, float, 1)

namespace rope_rider {
inline constexpr uint32_t size = 0x30, object_class = 48;
GAME_ROPE_RIDER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ROPE_RIDER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace rope_rider

namespace hanging_rope_data {
inline constexpr vaddr current_room = 0x800BE9F0;  // s32
inline constexpr vaddr sprites = 0x80090B60;       // 12-byte entries: width at +6, height at +8
inline constexpr vaddr swing_factor = 0x800A9278, push_decay = 0x800A927C, damping = 0x800A9280;
inline constexpr vaddr room57_x_limit = 0x800A9284, smoothing = 0x800A9288;  // the last a double
inline constexpr vaddr palette_mode = 0x800D2C9C;
inline constexpr uint32_t creak_first = 1287, creak_count = 9;
inline constexpr vaddr rope_classes = 0x800A9270;   // two class words
inline constexpr vaddr grab_distance = 0x800A9290;  // squared
inline constexpr vaddr release_push = 0x800A9294;
} // namespace hanging_rope_data

GAME_ROUTINE(hanging_rope_create, 0x151ACBD4, PtrOrNull(Ptr source, uint32_t tail));
GAME_ROUTINE(rope_update, 0x151AD174, void(Out rope));
GAME_ROUTINE(rope_draw, 0x151AD92C, Ptr(Out dl, Ptr rope, uint32_t not_read_a));

// char_id_is_one: -> 1 (and 1 in the byte) for id 1.
GAME_ROUTINE(rope_rider_create, 0x151ACA60, PtrOrNull(Ptr character, float offset, uint32_t tail));
GAME_ROUTINE(char_id_is_one, 0x151ACB38, uint32_t(Ptr character, OutTo<uint8_t> out));
GAME_ROUTINE(rope_rider_update, 0x151ACB60, void(Ptr rider));
GAME_ROUTINE(rope_rider_message, 0x151ACB94, void(Out rider, Ptr data, uint8_t code));

// Holding a rope: taking hold, letting go, the hold parameter t, keeping
// the character on the rope, the rope of an id.
GAME_ROUTINE(rope_grab_from_entity, 0x151AE06C, void(Out character, Ptr entity));
GAME_ROUTINE(rope_grab, 0x151AE0E4, void(Out character, uint8_t id));
GAME_ROUTINE(rope_release, 0x151AE264, void(Ptr character));
GAME_ROUTINE(rope_height_param, 0x151AE2BC, void(Out out, Ptr rope, float not_read_a, float y, float not_read_b));
GAME_ROUTINE(rope_hang_update, 0x151AE3A8, void(Ptr rider));
GAME_ROUTINE(rope_find_by_id, 0x151AE590, PtrOrNull(uint8_t id));
GAME_ROUTINE(rope_message, 0x151AE640, void(Out rope, Ptr data, uint8_t code));

} // namespace game
