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
RECOMP_FUNC void spawn_simple_object(uint8_t* rdram, recomp_context* ctx);
// (timer, expire, update, flags, sp: kind, payload size, tag, group): no draw.
RECOMP_FUNC void spawn_simple_object_nq(uint8_t* rdram, recomp_context* ctx);
// The class routines: (object); (list, object, view) -> list; (object, data, message).
RECOMP_FUNC void simple_object_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void simple_object_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void simple_object_message(uint8_t* rdram, recomp_context* ctx);
// The class destroy and free routines: the kind's routine of the destroy or
// free table, with every argument passed on (a kind of 74 or more as 0).
RECOMP_FUNC void simple_object_kind_hook_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void simple_object_kind_hook_b(uint8_t* rdram, recomp_context* ctx);
// (object): its scratch blocks handed back; the slots keep their values.
RECOMP_FUNC void simple_object_release_scratch(uint8_t* rdram, recomp_context* ctx);
// (object): the scratch released, then retired (class 1) or unlinked and freed.
RECOMP_FUNC void simple_object_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void simple_object_destroy_free(uint8_t* rdram, recomp_context* ctx);
// (data, message): to both groups of the two classes game data lists.
RECOMP_FUNC void broadcast_event(uint8_t* rdram, recomp_context* ctx);

// Kind 50: the marker's attachment nodes go with it.
RECOMP_FUNC void char_timer_detach(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_timer_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_timer_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_timer_message(uint8_t* rdram, recomp_context* ctx);

// (data, message, owner word address, owner id address, sp: object): message 0
// ends the object when the departing character is its owner, message 45
// hands it to the other character of a swap.
RECOMP_FUNC void effect_message_default(uint8_t* rdram, recomp_context* ctx);
// (character A, character B): message 45 to every object of classes 2..103.
RECOMP_FUNC void broadcast_all_code45(uint8_t* rdram, recomp_context* ctx);
// (a0..a3 ignored, sp: value) -> value: the tuning-value stubs.
RECOMP_FUNC void arg5_passthrough(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arg5_passthrough_b(uint8_t* rdram, recomp_context* ctx);

} // namespace game
