#pragma once
// Controller rumble objects (class 63), their start gate and the rumble and
// view shake that fade with a view camera's distance from a world position.
#include "game/record_view.h"

namespace game {

namespace rumble_data {
inline constexpr uint32_t object_class = 63;
inline constexpr vaddr frontend_screen = 0x800E0B94;   // byte: non-zero while a front-end screen shows
inline constexpr vaddr pause_bytes = 0x800BEAC0;       // 4 bytes: active, requested, release count, start pressed
inline constexpr vaddr last_view_index = 0x80082FA0;   // s32: highest view, negative for none
inline constexpr vaddr motor_stop_request = 0x800E0A00;  // byte: the controller service stops every motor
inline constexpr vaddr controller_of_player = 0x80084060;  // byte per player: 4 or more = none
inline constexpr vaddr pack_of_controller = 0x800BE944;    // byte per controller: non-zero = rumble pack
inline constexpr vaddr class_list = 0x800AB300;            // game data: the rumble class for broadcasts
inline constexpr vaddr strength_handlers = 0x8008FCC0;     // game data: routine addresses by index
inline constexpr int8_t strength_handler_count = 4;        // up to the look-picker table
inline constexpr uint32_t halt_message = 88;
inline constexpr uint32_t end_message = 71;
inline constexpr uint32_t players = 4;
} // namespace rumble_data

// The 8-byte descriptor a caller hands rumble_start, copied to +0x0E.
namespace rumble_descriptor {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<uint8_t> flags{0x00};  // bit 0: timed
inline constexpr RecordField<int16_t> duration{0x02};
inline constexpr RecordField<uint8_t> strength{0x04};
inline constexpr RecordField<uint8_t> mask{0x05};
inline constexpr RecordField<int8_t> handler{0x06};  // -1 = none
} // namespace rumble_descriptor

namespace rumble_object {
inline constexpr uint32_t header_size = 24;
inline constexpr uint32_t descriptor = 0x0E;
inline constexpr RecordField<uint8_t> flags{0x0E};
inline constexpr RecordField<int16_t> duration{0x10};
inline constexpr RecordField<uint8_t> strength{0x12};
inline constexpr RecordField<uint8_t> mask{0x13};
inline constexpr RecordField<int8_t> handler{0x14};
inline constexpr RecordField<uint8_t> sent_strength{0x16};
inline constexpr uint32_t block = 0x18;  // the caller's block
} // namespace rumble_object

// Where an event happened and how its effect fades with a camera's distance:
// full level up to near, off beyond near + span, 1 - (d - near) x slope between.
namespace falloff_block {
inline constexpr RecordField<float> x{0x00};
inline constexpr RecordField<float> y{0x04};
inline constexpr RecordField<float> z{0x08};
inline constexpr RecordField<float> near{0x0C};
inline constexpr RecordField<float> span{0x10};
inline constexpr RecordField<float> slope{0x14};
inline constexpr RecordField<uint8_t> view{0x18};  // rumble blocks only
inline constexpr uint32_t shake_size = 24;
inline constexpr uint32_t rumble_size = 28;
} // namespace falloff_block

// -> 1 when the first masked player, in order 0..3, that has no
// controller or has a pack, has a pack.
GAME_ROUTINE(rumble_any_pack_in_mask, 0x151D87E0, uint32_t(uint8_t mask));
// -> the new RumbleObject, or 0 when
// refused (front end, pause, no pack, a masked view faded or under an iris).
GAME_ROUTINE(rumble_start, 0x151D8868, PtrOrNull(Ptr descriptor, uint32_t block_size, uint8_t tag, uint32_t group));
// Class-63 handlers.
GAME_ROUTINE(rumble_object_update, 0x151D8A24, void(Out object));
GAME_ROUTINE(rumble_object_stop, 0x151D8B24, void(Ptr object));
GAME_ROUTINE(rumble_object_destroy, 0x151D8B88, void(Out object));
GAME_ROUTINE(rumble_object_free, 0x151D8BB4, void(Out object));
// 88 and 71 destroy the object.
GAME_ROUTINE(msg_destroy_on_88_or_71, 0x151D8D5C, void(Out object, Ptr data, uint8_t code));
// Strength handler 0: the strength from its own position block.
GAME_ROUTINE(rumble_strength_by_distance, 0x151D8BE0, void(Out object));
GAME_ROUTINE(rumble_distance_strength, 0x151D8C00, void(Out object, Ptr block));
// To every rumble object.
GAME_ROUTINE(rumble_class_broadcast, 0x151D8DB4, void(Ptr data, uint8_t code));
GAME_ROUTINE(rumble_halt_all, 0x151D8DE8, void());
// One distance-faded rumble per view, all of one duration; minimum and
// range in ticks. Callers also hand a tag byte and a group, which are not
// read: the rumbles always get tag 0xFF and group 0.
GAME_ROUTINE(rumble_at_position, 0x151D5404, void(Ptr position, float near, float span, float slope, int16_t minimum, int16_t range, uint8_t not_read_a, uint32_t not_read_b));
// One shake per view.
GAME_ROUTINE(view_shake_at_position, 0x151D5334, void(Ptr position, float near, float span, float slope, uint8_t kind, uint8_t tag, uint32_t group));

} // namespace game
