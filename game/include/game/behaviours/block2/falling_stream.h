#pragma once
// The falling stream: a lit object pouring a ribbon of falling parts from a
// wobbling source down to a floor height, where it throws debris, puffs and
// surface marks and plays impact sounds. Kind 0 is the held item's pour
// (kind 5 in room 49), kinds 1 to 4 the room-10 set piece's streams, which
// start 100 ticks after their piece asks for them.
#include "game/record_view.h"

namespace game {

namespace falling_stream {
inline constexpr uint32_t tail_size = 288, tail_written = 284, part_size = 24;
inline constexpr int32_t kind = 5;
inline constexpr uint8_t handlers = 4;  // first and second update, draw
inline constexpr uint16_t from_source = 0x02;  // the ribbon starts at the source base
inline constexpr uint32_t kinds = 6;
inline constexpr uint32_t setpiece_character = 6;
inline constexpr int16_t start_delay = 100;
inline constexpr int8_t delayed_expire = 2;
} // namespace falling_stream

namespace fall_part {
inline constexpr uint32_t size = 24;
inline constexpr uint32_t position = 0x00;
inline constexpr RecordField<float> y{0x04}, fall_speed{0x0C}, half_width{0x10};
inline constexpr RecordField<int16_t> alpha{0x14};
inline constexpr RecordField<uint8_t> phase{0x16};
} // namespace fall_part

namespace fall_tail {
inline constexpr RecordField<float> wobble_x{0x00};
inline constexpr RecordField<uint8_t> phase_x{0x04};
inline constexpr RecordField<int16_t> phase_x_range{0x06};
inline constexpr RecordField<float> wobble_z{0x08};
inline constexpr RecordField<uint8_t> phase_z{0x0C};
inline constexpr RecordField<int16_t> phase_z_range{0x0E};
inline constexpr RecordField<float> source_x{0x10}, source_z{0x14}, pull{0x18}, rate{0x1C}, owed{0x20}, floor{0x24};
inline constexpr RecordField<uint8_t> grey{0x28}, new_alpha{0x29};
inline constexpr RecordField<float> width_base{0x2C}, width_swing{0x30};
inline constexpr RecordField<uint8_t> width_phase{0x34};
inline constexpr RecordField<int16_t> width_phase_range{0x36};
inline constexpr RecordField<float> new_speed{0x38};
inline constexpr RecordField<uint8_t> phase_step{0x3C};
inline constexpr RecordField<int16_t> phase_step_range{0x3E};
inline constexpr RecordField<uint8_t> next_phase{0x40}, texture_set{0x41}, modes{0x42}, texture_axis{0x60};
// Source puffs.
inline constexpr RecordField<float> source_puff_rate{0x64}, source_puff_owed{0x68}, source_puff_radius{0x6C};
inline constexpr RecordField<int16_t> source_pitch{0x70}, source_pitch_range{0x72};
inline constexpr RecordField<float> source_speed{0x74}, source_speed_range{0x78};
inline constexpr RecordField<int16_t> source_w28{0x7C}, source_w22{0x7E};
inline constexpr RecordField<float> source_w22_range{0x80};
inline constexpr RecordField<int16_t> source_b2a{0x84}, source_b2a_range{0x86}, source_size{0x88};
inline constexpr RecordField<float> source_size_range{0x8C};
inline constexpr RecordField<uint32_t> source_word{0x90}, source_h0e{0x94};
inline constexpr RecordField<int8_t> source_b1f{0x98};
// Debris.
inline constexpr RecordField<float> debris_rate{0x9C}, debris_owed{0xA0}, debris_radius{0xA4};
inline constexpr RecordField<int16_t> debris_pitch{0xA8}, debris_pitch_range{0xAA};
inline constexpr RecordField<float> debris_speed{0xAC}, debris_speed_range{0xB0};
inline constexpr RecordField<float> debris_sixth{0xB4}, debris_sixth_range{0xB8};
inline constexpr RecordField<float> debris_scale{0xBC}, debris_scale_range{0xC0};
inline constexpr RecordField<int16_t> debris_kind{0xC4}, debris_seventh{0xC6}, debris_seventh_range{0xC8};
// Floor puffs.
inline constexpr RecordField<float> floor_puff_rate{0xCC}, floor_puff_owed{0xD0}, floor_puff_radius{0xD4};
inline constexpr RecordField<int16_t> floor_pitch{0xD8}, floor_pitch_range{0xDA};
inline constexpr RecordField<float> floor_speed{0xDC}, floor_speed_range{0xE0};
inline constexpr RecordField<int16_t> floor_w28{0xE4}, floor_w22{0xE6}, floor_w22_range{0xE8};
inline constexpr RecordField<int16_t> floor_b2a{0xEA}, floor_b2a_range{0xEC}, floor_size{0xEE};
inline constexpr RecordField<float> floor_size_range{0xF0};
inline constexpr RecordField<uint32_t> floor_word{0xF4}, floor_h0e{0xF8};
inline constexpr RecordField<int8_t> floor_b1f{0xFC};
// Surface marks and sound.
inline constexpr RecordField<float> mark_height{0x100}, mark_rate{0x104}, mark_owed{0x108};
inline constexpr RecordField<float> mark_size{0x10C}, mark_size_range{0x110};
inline constexpr RecordField<uint8_t> sound_ticks{0x114};
inline constexpr RecordField<int16_t> sound{0x116}, emit_ticks{0x118};
} // namespace fall_tail

namespace falling_stream_data {
inline constexpr vaddr texture_sets = 0x80090B60;  // 12-byte rows
inline constexpr vaddr othermodes = 0x800A4AC8;    // 8-byte entries
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;
inline constexpr vaddr debris_spin = 0x800A0CF0, emit_threshold = 0x800A0CF4;
inline constexpr vaddr view_yaw_sin = 0x800DD1D8, view_yaw_cos = 0x800DD1E8;  // floats per view
} // namespace falling_stream_data

GAME_ROUTINE(func_150DBD70, 0x150DBD70, PtrOrNull(uint8_t kind));
// A 100-tick simple object that starts the piece's stream.
GAME_ROUTINE(setpiece_fall_stream_start, 0x150DDED0, void(Ptr piece));
// Its countdown ran out: the stream of its payload kind.
GAME_ROUTINE(fall_stream_delayed_expire, 0x150DDF88, void(Ptr object));
// -> 1.
GAME_ROUTINE(fall_stream_emit_update, 0x150DCEA0, uint32_t(Out stream));
GAME_ROUTINE(fall_stream_drop_update, 0x150DC558, uint32_t(Out stream));
GAME_ROUTINE(fall_stream_ribbon_draw, 0x150DD640, Ptr(Out stream, Out dl, int16_t view));

} // namespace game
