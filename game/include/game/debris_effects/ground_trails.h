#pragma once
// Ground trails: a follower (handler object of kind 72) samples a point of a
// character every tick and, while the character moves steadily on suitable
// ground, keeps a lit trail (type 19) that lays a flat strip behind it,
// widening toward the character and fading toward its far end. A stop
// releases the trail, which fades out over 40 ticks on its own; the next
// good sample starts a new one.
#include "game/record_view.h"

namespace game {

// The follower's payload (object offsets).
namespace ground_trail_follower {
inline constexpr uint8_t kind = 72, update = 95;
inline constexpr uint32_t payload_size = 56;
inline constexpr RecordField<uint32_t> character{0x28};
inline constexpr RecordField<uint8_t> character_id{0x2C};
inline constexpr RecordField<uint32_t> trail{0x30};
inline constexpr uint32_t previous = 0x34, current = 0x40, move = 0x4C;
inline constexpr RecordField<float> move_length{0x58};
inline constexpr RecordField<uint8_t> getter{0x5C};
inline constexpr float longest_move = 300.0f;
} // namespace ground_trail_follower

namespace ground_trail {
inline constexpr int32_t kind = 19;
inline constexpr uint8_t capacity = 25;
inline constexpr uint32_t point_size = 40, payload_size = 32;
inline constexpr uint16_t flags = 0x36, attached = 0x02, sampled = 0x04, released = 0x08;
inline constexpr uint8_t second_stage = 17, third_stage = 6, draw = 18;
inline constexpr int16_t fade_ticks = 40;
inline constexpr uint8_t wide_type = 37;
} // namespace ground_trail

// The trail's payload (offsets from the payload).
namespace ground_trail_payload {
inline constexpr RecordField<uint32_t> follower{0x00};
inline constexpr RecordField<float> texel{0x04};
inline constexpr RecordField<uint8_t> alpha{0x08};
inline constexpr RecordField<float> max_length{0x0C}, far_width{0x10}, growth{0x14}, alpha_factor{0x18}, scale{0x1C};
} // namespace ground_trail_payload

namespace ground_trail_point {
inline constexpr RecordField<float> length{0x0C}, inverse{0x10}, texel{0x18}, half_width{0x1C};
inline constexpr RecordField<uint8_t> alpha{0x14};
inline constexpr RecordField<float> unit_x{0x20}, unit_z{0x24};
} // namespace ground_trail_point

namespace ground_trail_data {
inline constexpr vaddr getters = 0x8008FC30;        // word table: (character, out) -> 1 valid
inline constexpr vaddr joint_offsets = 0x800AAF9C;  // 12 bytes each
inline constexpr vaddr zero_vector = 0x800A5480;
inline constexpr vaddr texel_per_length = 0x800AB0A8, min_mitre = 0x800AB0AC;
inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr texture_record = 0x80091430, othermode_words = 0x800A4AD0, texture_lookup_mode = 0x800D2C9C;
inline constexpr uint32_t texture_number = 188, combiner = 76, geometry_set = 0x00220005, geometry_clear = 0x001D0600;
inline constexpr uint32_t othermode_high = 0x00082CA0;
inline constexpr float texel_span = 8192.0f;
} // namespace ground_trail_data

// The follower; kind: the getter index.
GAME_ROUTINE(ground_trail_follower_create, 0x151D0F60, void(Ptr character, uint8_t kind, uint8_t tag, uint32_t group));
// The getters -> 1 valid, 0 not.
GAME_ROUTINE(anchor_point_floor, 0x151D1074, uint32_t(Ptr character, Out out));
GAME_ROUTINE(body_point_0, 0x151D10A4, uint32_t(Ptr character, Out out));
GAME_ROUTINE(anchor_point_root_joint_1, 0x151D10C4, uint32_t(Ptr character, Out out));
// -> 0 without joint matrices.
GAME_ROUTINE(anchor_point_root_joint, 0x151D10E4, uint32_t(Ptr character, Out out, uint8_t n));
// The follower's update and destroy forms.
GAME_ROUTINE(ground_trail_controller_update, 0x151D1138, void(Out controller));
GAME_ROUTINE(ground_trail_controller_destroy_retire, 0x151D1388, void(Out controller));
GAME_ROUTINE(ground_trail_controller_destroy_free, 0x151D13B4, void(Out controller));
// The running trail let go to fade out, both links cleared.
GAME_ROUTINE(ground_trail_release, 0x151D13E0, void(Out follower));
GAME_ROUTINE(ground_trail_release_wrap, 0x151D1368, void(Out follower));
// A trail at its current point.
GAME_ROUTINE(ground_trail_create, 0x151D1448, void(Out follower));
// The trail's stages -> 1 and draw -> the list.
GAME_ROUTINE(ground_trail_update, 0x151D15D0, uint32_t(Out trail));
GAME_ROUTINE(ground_trail_shape_step, 0x151D197C, uint32_t(Out trail));
GAME_ROUTINE(ground_trail_draw, 0x151D1C98, Ptr(Out trail, Out dl, int16_t view));
// The follower's link to it cleared, when the follower still holds it.
GAME_ROUTINE(ground_trail_unlink_follower, 0x151D223C, void(Ptr trail));

} // namespace game
