#pragma once
// What a character shows when it is hit (one of four hit kinds by type and
// state) and when it breaks apart (a sound with a ribbon that owns it, a
// start burst of chunks, and the piece generator of its debris class).
#include "game/record_view.h"

namespace game {

namespace break_apart_data {
inline constexpr uint8_t break_joint = 12;
inline constexpr uint16_t sound_id = 0x4FE;
// Start-burst descriptor floats.
inline constexpr vaddr chunk_parameter = 0x800A4830, chunk_parameter_range = 0x800A4834;
inline constexpr vaddr chunk_gravity = 0x800A4838, chunk_gravity_range = 0x800A483C;
inline constexpr vaddr chunk_floor_test = 0x800A4840;
inline constexpr float smaller_pieces = 0.6f;  // class 15's scale
} // namespace break_apart_data

// The chunk descriptor of the start burst.
namespace chunk_burst {
inline constexpr uint32_t size = 0x44;
inline constexpr uint32_t point = 0x00;
inline constexpr RecordField<float> parameter{0x0C}, parameter_range{0x10}, gravity{0x14}, gravity_range{0x18};
inline constexpr RecordField<float> speed{0x1C}, speed_range{0x20};
inline constexpr RecordField<int16_t> count{0x24}, count_range{0x26}, parts{0x28}, parts_range{0x2A};
inline constexpr RecordField<int16_t> timer{0x2C}, timer_range{0x2E}, alpha{0x30}, alpha_range{0x32};
inline constexpr RecordField<uint8_t> kind{0x34};
inline constexpr RecordField<float> floor_test{0x38};
inline constexpr RecordField<int16_t> fade_start{0x3C}, fade_rate{0x3E};
inline constexpr RecordField<uint32_t> light_word{0x40};
} // namespace chunk_burst

GAME_ROUTINE(func_15137610, 0x15137610, void(PtrOrNull character, PtrOrNull from, PtrOrNull to, PtrOrNull direction, uint8_t tag, int32_t group));
// With the class's piece generator, or the generic one.
GAME_ROUTINE(func_15138C80, 0x15138C80, void(Ptr character, uint8_t tag, int32_t group));
GAME_ROUTINE(char_break_apart_simple, 0x15138BC0, void(Ptr character, uint8_t tag, int32_t group));
// -> 1, or 0 without usable joint matrices.
GAME_ROUTINE(break_apart_point, 0x151380B4, uint8_t(Ptr character, uint8_t cls, OutTo<float[3]> point));
GAME_ROUTINE(break_apart_sound_effect, 0x15138120, void(Ptr character, uint8_t cls, uint8_t joint_flag));
GAME_ROUTINE(break_apart_debris_burst, 0x151382E0, void(Ptr point, uint8_t cls, Ptr contact, uint8_t tag, int32_t group));

} // namespace game
