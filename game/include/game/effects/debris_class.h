#pragma once
// What a character breaks into: the debris class of its type, the key of
// every break-up effect, and the break-up effects of one character chosen
// by flags (pieces, splat rays, pieces scattered on the floor, a spray).
#include "game/record_view.h"

namespace game {

namespace debris_class {
inline constexpr uint8_t none = 99;
// Classes whose surface effects use their own mark kind, and which spray.
inline constexpr bool wet(uint8_t c) { return c == 2 || c == 15 || c == 18; }
inline constexpr bool sprays(uint8_t c) { return c == 2 || c == 15; }
inline constexpr uint8_t fewer_by_type = 4;  // class whose types other than 22 get fewer pieces
inline constexpr uint8_t full_count_type = 22;
} // namespace debris_class

namespace debris_class_data {
// Per-class game data, indexed by class.
inline constexpr vaddr piece_counts = 0x800A3F14;   // word
inline constexpr vaddr burst_bytes = 0x800A3F64;    // word, low byte used
inline constexpr vaddr piece_sprites = 0x80089A20;  // pointer to a word list
inline constexpr vaddr piece_size_factors = 0x800A3C30;  // float list shared by all classes
inline constexpr vaddr info = 0x800A3FD8;           // 16-byte records
inline constexpr uint32_t info_size = 16;
inline constexpr uint32_t info_offset = 0x00;       // three floats from joint 12
inline constexpr RecordField<int16_t> info_body_sprite{0x0C};
inline constexpr RecordField<uint8_t> info_mode{0x0E};
inline constexpr uint8_t mode_pieces_only = 2;
inline constexpr vaddr splat_ray_length = 0x800A4630;
inline vaddr info_of(uint8_t c) { return info + info_size * c; }
} // namespace debris_class_data

// The ray-splat descriptor the break-up hands to the splat rays.
namespace ray_splats {
inline constexpr uint32_t size = 0x30;
inline constexpr RecordField<uint32_t> count{0x00}, extra{0x04};
inline constexpr uint32_t point = 0x08;
inline constexpr RecordField<int16_t> yaw{0x14}, yaw_range{0x16}, pitch{0x18}, pitch_range{0x1A};
inline constexpr RecordField<float> length{0x1C}, size_base{0x20}, size_range{0x24};
inline constexpr RecordField<int16_t> life{0x28}, life_range{0x2A};
inline constexpr RecordField<uint8_t> kind{0x2C};
} // namespace ray_splats

// -> the character's debris class, or 99.
GAME_ROUTINE(func_15134070, 0x15134070, uint8_t(Ptr character));
GAME_ROUTINE(char_debris_effects, 0x15136C3C, void(PtrOrNull character, uint8_t splats, uint8_t scatter, uint8_t pieces, uint8_t spray, uint8_t fewer_pieces, uint8_t tag, uint32_t group));

} // namespace game
