#pragma once
// Generic handler objects: listed objects with a lifetime and a few routines
// picked by small indices into game-data tables (expire, update, draw) and a
// kind byte that picks their destroy, free and message routines. Also the
// shared end forms every behaviour family's destroy and free routines finish
// with, and the owner-tracking message handling effect objects fall back on.
#include "game/record_view.h"

namespace game {

namespace simple_object {
inline constexpr uint32_t header_size = 0x28;
inline constexpr RecordField<uint8_t> flags{0x0D};
inline constexpr RecordField<int16_t> timer{0x0E};
inline constexpr RecordField<int8_t> expire{0x10}, update{0x11}, draw{0x12};  // -1 = none
inline constexpr RecordField<uint8_t> kind{0x13};
inline constexpr uint32_t scratch_slots = 0x14;  // four frame-scratch blocks
inline constexpr uint32_t payload = 0x28;
inline constexpr uint8_t counts_down = 0x01, second_class = 0x02;
inline constexpr uint8_t object_class = 35, object_class_b = 95;
} // namespace simple_object

namespace simple_object_data {
inline constexpr vaddr expire_handlers = 0x8008A4C0;  // 10 routines: (object)
inline constexpr vaddr update_handlers = 0x8008A4E8;  // 98 routines: (object)
inline constexpr vaddr draw_handlers = 0x8008A670;    // 6 routines: (list, object, view) -> list
inline constexpr vaddr kind_destroy = 0x8008A688;     // 74 routines: (object)
inline constexpr vaddr kind_free = 0x8008A7B0;        // 74 routines: (object)
inline constexpr vaddr kind_message = 0x8008A8D8;     // 74 routines or 0: (object, data, message)
inline constexpr vaddr event_classes = 0x800A5770;    // two class words
inline constexpr uint32_t expire_count = 10, update_count = 98, draw_count = 6, kind_count = 74;
} // namespace simple_object_data

// The payload of kind 50: a lingering footstep effect's marker on a character.
namespace char_timer_marker {
inline constexpr uint8_t kind = 50;
inline constexpr RecordField<int32_t> effect{0x28};
inline constexpr RecordField<uint32_t> character{0x2C};
inline constexpr RecordField<uint8_t> id{0x30};
} // namespace char_timer_marker

// -> the object (payload not cleared) or 0; an index of -1 is none.
GAME_ROUTINE(spawn_simple_object, 0x15149130,
             PtrOrNull(int16_t timer, int8_t expire, int8_t update, int8_t draw, uint8_t flags, uint8_t kind,
                       int32_t payload_size, uint8_t tag, uint32_t group));
// spawn_simple_object with no draw routine.
GAME_ROUTINE(spawn_simple_object_nq, 0x151491F4,
             PtrOrNull(int16_t timer, int8_t expire, int8_t update, uint8_t flags, uint8_t kind, int32_t payload_size,
                       uint8_t tag, uint32_t group));
// The class routines; the draw -> the display list after the object.
GAME_ROUTINE(simple_object_update, 0x15149264, void(Out object));
GAME_ROUTINE(simple_object_draw, 0x15149490, Ptr(Out list, Ptr object, int16_t viewport));
GAME_ROUTINE(simple_object_message, 0x15149434, void(Ptr object, PtrOrNull data, uint8_t message));
// The class destroy and free routines: the kind's routine of the destroy or
// free table, with every argument passed on (a kind of 74 or more as 0)
// -> the kind's routine's result.
GAME_ROUTINE(simple_object_kind_hook_a, 0x15149394, uint32_t(Ptr object, Words further));
GAME_ROUTINE(simple_object_kind_hook_b, 0x151493E4, uint32_t(Ptr object, Words further));
// Its scratch blocks handed back; the slots keep their values.
GAME_ROUTINE(simple_object_release_scratch, 0x15149318, void(Ptr object));
// The scratch released, then retired (class 1) or unlinked and freed.
GAME_ROUTINE(simple_object_destroy_retire, 0x1514933C, void(Out object));
GAME_ROUTINE(simple_object_destroy_free, 0x15149368, void(Ptr object));
// To both groups of the two classes game data lists.
GAME_ROUTINE(broadcast_event, 0x151494E0, void(PtrOrNull data, uint8_t message));

// Kind 50: the marker's attachment nodes go with it.
GAME_ROUTINE(char_timer_detach, 0x15141970, void(Ptr marker));
GAME_ROUTINE(char_timer_destroy, 0x15141990, void(Out marker));
GAME_ROUTINE(char_timer_free, 0x151419B0, void(Ptr marker));
GAME_ROUTINE(char_timer_message, 0x151419D0, void(Out marker, PtrOrNull data, uint8_t message));

// Message 0 ends the object when the departing character is its owner,
// message 45 hands it to the other character of a swap.
GAME_ROUTINE(effect_message_default, 0x15149514,
             void(PtrOrNull data, uint8_t message, Out owner, Out owner_id, Out object));
// Message 45 to every object of classes 2..103.
GAME_ROUTINE(broadcast_all_code45, 0x15146508, void(Ptr character_a, Ptr character_b));
// The tuning-value stubs -> the value.
GAME_ROUTINE(arg5_passthrough, 0x151422DC,
             uint32_t(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d,
                      uint32_t value));
GAME_ROUTINE(arg5_passthrough_b, 0x151422F8,
             uint32_t(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d,
                      uint32_t value));

} // namespace game
