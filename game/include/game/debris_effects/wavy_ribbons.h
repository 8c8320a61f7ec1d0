#pragma once
// Wavy ribbons (streaks): a lit ribbon that records where a character or
// another effect object has been, keeps its newest stretch up to a random
// length and ripples sideways with a wave growing toward its tail; and the
// body break-apart burst whose flying pieces each trail one.
#include "game/record_view.h"

namespace game {

namespace wavy_ribbon {
inline constexpr int32_t kind = 17;
inline constexpr uint8_t capacity = 25;
inline constexpr uint32_t point_size = 40, payload_size = 40;
inline constexpr uint16_t flags = 0x10, sampled = 0x04;
inline constexpr uint8_t second_stage = 15, third_stage = 3, draw = 15;
inline constexpr float side_scale = 51.0f;
// The carrier's word holding its ribbon.
inline constexpr uint32_t carrier_ribbon = 0xA8;
} // namespace wavy_ribbon

// The payload (offsets from the payload).
namespace wavy_ribbon_payload {
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr RecordField<uint32_t> anchor{0x08};  // its position at +0x40
inline constexpr RecordField<float> side_x{0x0C}, side_z{0x10}, unit_x{0x14}, unit_z{0x18};
inline constexpr RecordField<uint8_t> bits{0x1C};
inline constexpr RecordField<float> max_length{0x20}, wave_phase{0x24};
inline constexpr uint8_t side_set = 0x01, mitred = 0x02;
} // namespace wavy_ribbon_payload

namespace wavy_ribbon_point {
inline constexpr RecordField<float> length{0x0C}, inverse{0x10}, wave{0x14};
inline constexpr RecordField<float> side_x{0x18}, side_z{0x1C}, unit_x{0x20}, unit_z{0x24};
} // namespace wavy_ribbon_point

namespace wavy_ribbon_data {
inline constexpr vaddr phase_turn = 0x800AB008, min_move = 0x800AB00C, min_mitre = 0x800AB010;
inline constexpr vaddr phase_per_length = 0x800AB014, amplitude_per_length = 0x800AB018;
inline constexpr vaddr phase_per_time = 0x800AB01C;
inline constexpr vaddr texture_lookup_mode = 0x800D2C9C, othermode_words = 0x800A4AD0;
inline constexpr uint32_t combiner = 84, geometry_set = 0x00200005, geometry_clear = 0x001F0600;
inline constexpr uint32_t othermode_high = 0x00082CA0;
} // namespace wavy_ribbon_data

namespace body_break_data {
inline constexpr vaddr offset_a = 0x800AAF84, offset_b = 0x800AAF90, zero_vector = 0x800A5480;
inline constexpr vaddr spread = 0x800AB06C;
inline constexpr vaddr spray_speed = 0x800AB070, spray_size = 0x800AB078, spray_float = 0x800AB080;
inline constexpr vaddr chunk_size = 0x800AB088, chunk_speed = 0x800AB090;
inline constexpr vaddr piece_max_screen = 0x800AB098, piece_accel = 0x800AB09C, piece_speed = 0x800AB0A4;
inline constexpr uint32_t joint = 2;
} // namespace body_break_data

// flag: mitred.
GAME_ROUTINE(streak_create, 0x151CEAAC, PtrOrNull(PtrOrNull character, PtrOrNull followed, uint8_t flag, uint8_t tag, uint32_t group));
// -> 1: the anchor's +0x40 point, else the owner's position.
GAME_ROUTINE(ribbon_anchor_position, 0x151CEC10, uint32_t(OutTo<float[3]> out, PtrOrNull owner, PtrOrNull anchor));
// The stages -> 0 ends it.
GAME_ROUTINE(wavy_ribbon_record_step, 0x151CEC54, uint32_t(Out ribbon));
GAME_ROUTINE(wavy_ribbon_trim_wave_step, 0x151CF120, uint32_t(Out ribbon));
// The draw -> the list, and the message.
GAME_ROUTINE(func_151CF380, 0x151CF380, Ptr(Out streak, Out dl, int16_t view));
GAME_ROUTINE(func_151CF844, 0x151CF844, void(Out object, Ptr data, uint8_t code));
// Spray, chunks and 5 to 10 pieces with ribbons.
GAME_ROUTINE(body_break_burst, 0x151D09A8, void(Ptr character, uint8_t tag, uint32_t group));
// Its ribbon destroyed; then the carrier retired or freed.
GAME_ROUTINE(destroy_companion_ribbon, 0x151D0ED8, void(Ptr carrier));
GAME_ROUTINE(ribbon_carrier_destroy_retire, 0x151D0F08, void(Out carrier));
GAME_ROUTINE(ribbon_carrier_destroy_free, 0x151D0F34, void(Out carrier));

} // namespace game
