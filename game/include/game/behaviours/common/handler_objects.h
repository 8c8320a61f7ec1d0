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

// (timer, expire, update, draw, sp: flags, kind, payload size, tag, group)
// -> the object (payload not cleared) or 0.
GAME_ROUTINE(spawn_simple_object, 0x15149130, uint32_t(uint32_t timer, uint32_t expire, uint32_t update, uint32_t draw, uint32_t w4, uint32_t w5, uint32_t payload, uint32_t tag, uint32_t group));
// (timer, expire, update, flags, sp: kind, payload size, tag, group): no draw.
GAME_ROUTINE(spawn_simple_object_nq, 0x151491F4, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group));
// The class routines: (object); (list, object, view) -> list; (object, data, message).
GAME_ROUTINE(simple_object_update, 0x15149264, void(Out object));
GAME_ROUTINE(simple_object_draw, 0x15149490, uint32_t(uint32_t a0, Ptr object, uint32_t a2));
GAME_ROUTINE(simple_object_message, 0x15149434, void(Ptr a0));
// The class destroy and free routines: the kind's routine of the destroy or
// free table, with every argument passed on (a kind of 74 or more as 0).
GAME_ROUTINE(simple_object_kind_hook_a, 0x15149394, void(uint32_t a0));
GAME_ROUTINE(simple_object_kind_hook_b, 0x151493E4, void(uint32_t a0));
// (object): its scratch blocks handed back; the slots keep their values.
GAME_ROUTINE(simple_object_release_scratch, 0x15149318, void(uint32_t a0));
// (object): the scratch released, then retired (class 1) or unlinked and freed.
GAME_ROUTINE(simple_object_destroy_retire, 0x1514933C, void(uint32_t a0));
GAME_ROUTINE(simple_object_destroy_free, 0x15149368, void(uint32_t a0));
// (data, message): to both groups of the two classes game data lists.
GAME_ROUTINE(broadcast_event, 0x151494E0, void(uint32_t a0, uint32_t a1));

// Kind 50: the marker's attachment nodes go with it.
GAME_ROUTINE(char_timer_detach, 0x15141970, void(Ptr marker));
GAME_ROUTINE(char_timer_destroy, 0x15141990, void(Ptr marker));
GAME_ROUTINE(char_timer_free, 0x151419B0, void(Ptr marker));
GAME_ROUTINE(char_timer_message, 0x151419D0, void(Ptr marker, Ptr a1, uint32_t a2));

// (data, message, owner word address, owner id address, sp: object): message 0
// ends the object when the departing character is its owner, message 45
// hands it to the other character of a swap.
GAME_ROUTINE(effect_message_default, 0x15149514, void(Ptr a0, uint32_t a1, Ptr a2, Ptr a3, Ptr object));
// (character A, character B): message 45 to every object of classes 2..103.
GAME_ROUTINE(broadcast_all_code45, 0x15146508, void(Ptr a, Ptr b));
// (a0..a3 ignored, sp: value) -> value: the tuning-value stubs.
GAME_ROUTINE(arg5_passthrough, 0x151422DC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
GAME_ROUTINE(arg5_passthrough_b, 0x151422F8, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));

} // namespace game
