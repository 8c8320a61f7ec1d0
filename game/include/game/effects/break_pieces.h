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
inline constexpr float templated_effect_factor = __builtin_bit_cast(float, 0x3F736BE3u);  // 0.950865
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr uint32_t floorless_room = 60;  // class 19 pieces never land here
inline constexpr uint8_t floorless_class = 19;
} // namespace break_pieces_data

GAME_ROUTINE(break_pieces_four, 0x1513A6E0, void(Ptr character, Ptr point, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_three, 0x15139D74, void(Ptr character, Ptr point, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_two, 0x1513B0F8, void(Ptr character, Ptr point, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_burst_only, 0x1513A594, void(Ptr character, Ptr point, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_four_extra, 0x15138E98, void(Ptr character, Ptr point, uint8_t extra_piece, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_scaled, 0x15139768, void(Ptr character, Ptr point, float scale, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_pieces_two_sets, 0x1513ABB8, void(Ptr character, Ptr point, uint8_t set, Ptr contact, uint8_t tag, int32_t group));
// One body piece and the extra pieces of classes 4, 5 and 6.
GAME_ROUTINE(break_pieces_generic, 0x15138424, void(Ptr character, Ptr point, uint8_t cls, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(break_point_burst, 0x1513A5E0, void(Ptr point, uint8_t tag, int32_t group));
GAME_ROUTINE(small_piece_burst, 0x1513A48C, void(Ptr point, uint8_t tag, int32_t group));

GAME_ROUTINE(class_piece_burst, 0x1513A24C,
             void(Ptr centre, Ptr sprites, Ptr size_factors, int32_t count, float scale, uint8_t cls, uint8_t landing,
                  Ptr character, Ptr contact, uint8_t tag, int32_t group));
GAME_ROUTINE(piece_countdown_message, 0x1513B0B8, void(Out object, PtrOrNull payload, uint8_t message));
GAME_ROUTINE(char_break_apart_full, 0x1513783C, void(OutOrNull character, uint8_t tag, int32_t group));

} // namespace game
