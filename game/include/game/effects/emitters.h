#pragma once
// Emitters: invisible objects that spawn effect pieces along the path of a
// moving point. A joint emitter (class 40) follows a character's joint, its
// position or a double-buffered matrix; a tracked-point emitter (class 42)
// reads a point through three float pointers; a ribbon emitter (class 41)
// sweeps a segment fixed in a joint's frame, on and off in cycles.
#include "game/record_view.h"

namespace game {

// Offsets from the start of a joint emitter; the 48-byte template is
// copied to +0x10.
namespace joint_emitter {
inline constexpr uint8_t object_class = 40;
inline constexpr uint32_t body = 0x10, template_size = 48, payload = 0x58;
inline constexpr RecordField<uint32_t> matrix_odd{0x10};   // used while frame_parity is nonzero
inline constexpr RecordField<uint32_t> matrix_even{0x14};  // used while frame_parity is zero
inline constexpr RecordField<uint8_t> owner_id{0x18};
inline constexpr RecordField<uint32_t> owner{0x1C};
inline constexpr RecordField<uint8_t> joint{0x20};
inline constexpr uint32_t offset = 0x24;  // 3 floats in the joint's frame
inline constexpr RecordField<float> spread{0x30};
inline constexpr RecordField<float> rate{0x34};
inline constexpr RecordField<int16_t> life{0x38};
inline constexpr RecordField<uint8_t> flags{0x3A};
inline constexpr RecordField<uint8_t> emit_kind{0x3B};
inline constexpr RecordField<int8_t> condition{0x3C};
inline constexpr RecordField<uint8_t> kind{0x3D};
inline constexpr uint32_t last_position = 0x40;  // 3 floats
inline constexpr RecordField<float> inverse_width{0x4C};  // 1 / (2 × spread)
inline constexpr RecordField<float> accumulator{0x50};
inline constexpr uint8_t kinds = 10;
inline constexpr uint8_t replaced_kind = 5;  // the kind message 17 ends
} // namespace joint_emitter

namespace joint_emitter_flags {
inline constexpr uint8_t follow_position = 0x01, follow_joint = 0x02, timed = 0x04, no_trail = 0x08,
                         wait_for_draw = 0x10, idle_in_cutscene = 0x20;
}

// Offsets from the start of a tracked-point emitter; the 28-byte template
// is copied to +0x10.
namespace tracked_emitter {
inline constexpr uint8_t object_class = 42;
inline constexpr uint32_t body = 0x10, template_size = 28, payload = 0x40;
inline constexpr uint32_t point = 0x10;  // three words: pointers to x, y and z
inline constexpr RecordField<float> spread{0x1C};
inline constexpr RecordField<float> rate{0x20};
inline constexpr RecordField<int16_t> life{0x24};
inline constexpr RecordField<uint8_t> flags{0x26};
inline constexpr RecordField<uint8_t> emit_kind{0x27};
inline constexpr RecordField<uint8_t> message_mode{0x28};
inline constexpr RecordField<int8_t> condition{0x29};
inline constexpr uint32_t last_position = 0x2C;
inline constexpr RecordField<float> inverse_width{0x38};
inline constexpr RecordField<float> accumulator{0x3C};
inline constexpr uint8_t owner_messages = 1;  // the payload begins with {character, id byte}
inline constexpr uint8_t no_messages = 2;
} // namespace tracked_emitter

namespace tracked_emitter_flags {
inline constexpr uint8_t timed = 0x01, first_update = 0x02, has_condition = 0x04;
}

// Offsets from the start of a ribbon emitter; the 60-byte template is
// copied to +0x18.
namespace ribbon_emitter {
inline constexpr uint8_t object_class = 41;
inline constexpr uint32_t body = 0x18, template_size = 60, payload = 0x80;
inline constexpr RecordField<uint32_t> active{0x10};  // bit 0: emitting allowed
inline constexpr RecordField<uint32_t> reserved{0x14};
inline constexpr RecordField<uint8_t> owner_id{0x18};
inline constexpr RecordField<uint32_t> owner{0x1C};
inline constexpr RecordField<uint8_t> joint{0x20};
inline constexpr uint32_t point_a = 0x24, point_b = 0x30;  // in the joint's frame
inline constexpr RecordField<uint8_t> flags{0x3C};
inline constexpr RecordField<int16_t> on_period{0x3E};
inline constexpr RecordField<int16_t> off_period{0x40};
inline constexpr RecordField<int16_t> life{0x42};
inline constexpr RecordField<uint16_t> sound{0x44};
inline constexpr RecordField<int8_t> restart{0x46};
inline constexpr RecordField<int8_t> emit{0x47};
inline constexpr RecordField<int8_t> value_routine{0x48};
inline constexpr RecordField<float> rate{0x4C};
inline constexpr RecordField<uint8_t> kind{0x50};
inline constexpr RecordField<int8_t> condition{0x51};
inline constexpr RecordField<int16_t> phase{0x54};
inline constexpr uint32_t last_a = 0x58, last_b = 0x64;  // world
inline constexpr RecordField<float> accumulator{0x70};
inline constexpr RecordField<float> value{0x74};
inline constexpr RecordField<float> time{0x78};
inline constexpr uint8_t kinds = 6;
inline constexpr uint8_t timed = 0x02;  // flags: the life counts down
} // namespace ribbon_emitter

// Routine tables and constants in game data.
namespace emitter_data {
inline constexpr vaddr joint_emit_routines = 0x80089A70;
inline constexpr vaddr joint_conditions = 0x80089AA0;
inline constexpr vaddr joint_destroy_routines = 0x80089AAC;
inline constexpr vaddr joint_free_routines = 0x80089AD4;
inline constexpr vaddr tracked_emit_routines = 0x80089AFC;
inline constexpr vaddr tracked_conditions = 0x80089B18;
inline constexpr vaddr ribbon_restart_routines = 0x80089B1C;
inline constexpr vaddr ribbon_emit_routines = 0x80089B38;
inline constexpr vaddr ribbon_value_routines = 0x80089B5C;
inline constexpr vaddr ribbon_conditions = 0x80089B6C;
inline constexpr vaddr ribbon_destroy_routines = 0x80089B70;
inline constexpr vaddr ribbon_free_routines = 0x80089B88;
inline constexpr vaddr spawned_spread = 0x800A461C;  // float: type_spawn_class42's spread
inline constexpr vaddr spawned_rate = 0x800A4620;    // float: and its rate
inline constexpr vaddr fixed_value_scale = 0x800A45B4;
inline constexpr uint8_t spawned_emit_kind = 5;
} // namespace emitter_data

// Joint emitters.
GAME_ROUTINE(joint_effect_create, 0x1513418C, PtrOrNull(Ptr source, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_emitter_update, 0x151342BC, void(Out emitter));
GAME_ROUTINE(joint_emitter_draw, 0x151346D0, Ptr(Ptr dl, Out emitter, uint32_t view));
GAME_ROUTINE(joint_emitter_message, 0x151347CC, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(joint_emitter_destroy, 0x1513472C, void(Out emitter));
GAME_ROUTINE(joint_emitter_free, 0x1513477C, void(Out emitter));
GAME_ROUTINE(destroy_retire_wrap, 0x151346EC, void(Out object));
GAME_ROUTINE(destroy_free_wrap_b, 0x1513470C, void(Out object));
GAME_ROUTINE(emit_nothing, 0x151348F0, void());

// Tracked-point emitters.
GAME_ROUTINE(effect_class42_create, 0x15134908, PtrOrNull(OutTo<uint8_t[28]> source, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(tracked_emitter_update, 0x151349D0, void(Out emitter));
GAME_ROUTINE(tracked_emitter_message, 0x15134C98, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(emit_nothing_b, 0x15134CD4, void());
GAME_ROUTINE(type_spawn_class42, 0x15136A50, PtrOrNull(Ptr x, Ptr y, Ptr z, int16_t lifetime, uint8_t tag, uint32_t group));

// Ribbon emitters.
GAME_ROUTINE(effect_class41_create, 0x15134DAC, PtrOrNull(Ptr source, uint32_t payload));
GAME_ROUTINE(ribbon_emitter_update, 0x15134E48, void(Out emitter));
GAME_ROUTINE(ribbon_emitter_destroy, 0x1513532C, void(Out emitter));
GAME_ROUTINE(ribbon_emitter_free, 0x151353A8, void(Out emitter));
GAME_ROUTINE(destroy_retire_wrap_c, 0x151352EC, void(Out object));
GAME_ROUTINE(destroy_free_wrap_c, 0x1513530C, void(Out object));
GAME_ROUTINE(ribbon_emitter_message, 0x15135480, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(ribbon_message_kind1, 0x151355B8, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(ribbon_message_kind2, 0x1513555C, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(joint_two_points_to_world, 0x15135424, void(Ptr matrix, Ptr point_a, Ptr point_b, Out out_a, Out out_b));
GAME_ROUTINE(ribbon_set_value_one, 0x15135658, uint32_t(Out emitter));
GAME_ROUTINE(ribbon_value_fixed, 0x15135670, float());

} // namespace game
