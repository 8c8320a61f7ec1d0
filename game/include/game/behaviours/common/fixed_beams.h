#pragma once
// Sprites built like the entity beams but from fixed data: one room's four
// orange beams between fixed world points, and a character's glow made of
// a handler object holding the character, a sprite and a white light.
#include "game/kit.h"

namespace game {

namespace fixed_beam_data {
inline constexpr vaddr tail_widths = 0x800964C0;   // two floats: tail +0x00/+0x04, +0x08/+0x0C
inline constexpr vaddr block_floats = 0x800964C8;  // four floats of the extra block
inline constexpr vaddr tail_floats = 0x800964E0;   // five floats: tail +0x10 .. +0x20
inline constexpr uint32_t beam_count = 4;
inline constexpr uint32_t template_flags = 0x000D2012;
inline constexpr uint8_t beam_behaviour = 32;
} // namespace fixed_beam_data

namespace char_glow_data {
inline constexpr vaddr glow_point = 0x800A5480;     // three floats: the sprite's start and end
inline constexpr vaddr motion_table = 0x800A4AA0;   // the default animation table
inline constexpr vaddr tail_floats = 0x80096508;    // 0x80096508 .. 0x80096524
inline constexpr uint32_t template_flags = 0x40EC0000;
inline constexpr uint8_t glow_sprite = 95, update_handler = 84, kind = 52;
} // namespace char_glow_data

// The glow's handler object payload (object offsets).
namespace char_glow {
inline constexpr uint32_t character = 0x28, id = 0x2C, sprite = 0x30, light = 0x34;
} // namespace char_glow

GAME_ROUTINE(room_beam_sprites, 0x150113E0, void());
GAME_ROUTINE(char_glow_attach, 0x1501175C, void(Ptr character, uint8_t tag, uint32_t group));

} // namespace game
