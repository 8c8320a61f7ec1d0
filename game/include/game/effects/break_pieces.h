#pragma once
// What a character breaks into: two to four parts drawn with the sprites of
// its debris class, staying on the body or flying off; the small particle
// bursts at a point; the burst of class pieces thrown from the body; and the
// full break-apart that leaves remains on the floor and finishes the
// character.
#include "game/record_view.h"

namespace game {

// The range descriptor of the particle bursts; the grouped burst adds a
// floor-contact chance and a landing routine.
namespace particle_ranges {
inline constexpr uint32_t size = 0x3C, grouped_size = 0x44;
inline constexpr RecordField<int32_t> count{0x00}, count_range{0x04};
inline constexpr uint32_t position = 0x08;
inline constexpr RecordField<int16_t> yaw{0x14}, yaw_range{0x16}, pitch{0x18}, pitch_range{0x1A};
inline constexpr RecordField<float> speed{0x1C}, speed_range{0x20}, gravity{0x24}, gravity_range{0x28};
inline constexpr RecordField<int16_t> life{0x2C}, life_range{0x2E};
inline constexpr RecordField<float> size_base{0x30}, size_range{0x34}, spin{0x38};
inline constexpr RecordField<float> floor_chance{0x3C};
inline constexpr RecordField<uint8_t> landing{0x40};
} // namespace particle_ranges

// The payload of a class piece, counted down by message 69; once below
// zero the piece's life counts down again.
namespace piece_countdown {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<int32_t> count{0x00};
inline constexpr RecordField<int16_t> team_value{0x04};  // class 1 only
inline constexpr RecordField<uint8_t> six{0x06};
inline constexpr RecordField<int32_t> three{0x08};
inline constexpr uint8_t message = 69;
inline constexpr int32_t start = 4;
} // namespace piece_countdown

namespace break_pieces_data {
inline constexpr uint8_t joint = 12;  // every part is placed in this joint's frame
inline constexpr uint32_t staying_flags = 0x00101900, flying_flags = 0x001039E9, body_flags = 0x000039E9;
inline constexpr uint8_t staying_variant = 5, class_piece_variant = 6;
inline constexpr uint16_t extra_piece_sprite = 72;
inline constexpr uint32_t templated_effect_factor = 0x3F736BE3;  // 0.950865
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr uint32_t floorless_room = 60;  // class 19 pieces never land here
inline constexpr uint8_t floorless_class = 19;
} // namespace break_pieces_data

// (character, point, FloorContact, tag, sp: group).
RECOMP_FUNC void break_pieces_four(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void break_pieces_three(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void break_pieces_two(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void break_pieces_burst_only(uint8_t* rdram, recomp_context* ctx);
// (character, point, extra piece byte, FloorContact, sp: tag, group).
RECOMP_FUNC void break_pieces_four_extra(uint8_t* rdram, recomp_context* ctx);
// (character, point, scale bits, FloorContact, sp: tag, group).
RECOMP_FUNC void break_pieces_scaled(uint8_t* rdram, recomp_context* ctx);
// (character, point, set 0/1, FloorContact, sp: tag, group).
RECOMP_FUNC void break_pieces_two_sets(uint8_t* rdram, recomp_context* ctx);
// (character, point, class, FloorContact, sp: tag, group): one body piece
// and the extra pieces of classes 4, 5 and 6.
RECOMP_FUNC void break_pieces_generic(uint8_t* rdram, recomp_context* ctx);
// (point, tag, group).
RECOMP_FUNC void break_point_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void small_piece_burst(uint8_t* rdram, recomp_context* ctx);

// (centre, sprites, size factors, count, sp: scale bits, class, landing
// routine, character, FloorContact, tag, group).
RECOMP_FUNC void class_piece_burst(uint8_t* rdram, recomp_context* ctx);
// (particle, data, message byte).
RECOMP_FUNC void piece_countdown_message(uint8_t* rdram, recomp_context* ctx);
// (character or 0, tag, group).
RECOMP_FUNC void char_break_apart_full(uint8_t* rdram, recomp_context* ctx);

} // namespace game
