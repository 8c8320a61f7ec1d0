#pragma once
// The beam entities' set-up handler: one attached sprite drawn from the
// entity's position 500 units ahead along its orientation, coloured and
// sized from the entity, with a behaviour its beam kind (word +0x1C) picks.
#include "game/kit.h"

namespace game {

namespace beam_sprite_data {
inline constexpr vaddr look_sprites = 0x8009658C;  // words by look type (byte +0x18): the sprite index
inline constexpr vaddr look_words = 0x800965A0;    // words by look type: the draw word - 3; also kinds 9-12
inline constexpr vaddr kind_bytes_1_4 = 0x800965B0;  // words by kind
inline constexpr vaddr kind_bytes_5_7 = 0x80096580;  // three words
inline constexpr vaddr tail_factor = 0x800965D4;
inline constexpr vaddr tail_floats = 0x800965D8;     // tail +0x10, +0x14, +0x20
inline constexpr vaddr kind8_block = 0x80096630;     // three floats
inline constexpr vaddr tied_reach = 0x8009663C;      // its magnitude, kinds 13-18
inline constexpr vaddr tied_object_ids = 0x80082E98;  // six id bytes, kinds 13-18
inline constexpr uint32_t beam_reach = 500;
inline constexpr uint32_t base_flags = 0x004D2006, depth_tested = 0x10, region_tied = 0x01000000, may_draw = 0x2;
} // namespace beam_sprite_data

GAME_ROUTINE(func_150130B4, 0x150130B4, uint32_t(Out entity));

} // namespace game
