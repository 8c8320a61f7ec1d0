#pragma once
// A character's short glow: two streaks and two halos held on joint 1 by a
// 70-tick carrier, with a rumble and a following white light.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The carrier, a SimpleObject of kind 51 (payload offsets).
namespace glow_carrier {
inline constexpr uint8_t kind = 51;
inline constexpr int8_t update_index = 77;
inline constexpr uint32_t payload_size = 24;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr uint32_t streaks = 0x08, halos = 0x10;  // two sprite pointers each, 0 not made
inline constexpr uint32_t joint = 1;
inline constexpr int16_t shrink_ticks = 10;
inline constexpr uint32_t streak_tail_size = 92, halo_tail_size = 120, halo_block = 0x60;
inline constexpr uint32_t streak_bits = 0x58;  // bit 0: the points are valid this frame
inline constexpr uint8_t streak_update = 37, streak_vertex = 29, halo_update = 42;
} // namespace glow_carrier

namespace glow_data {
inline constexpr vaddr streak_float = 0x800A1D7C;
inline constexpr vaddr halo_floats = 0x800A1D80;  // five floats
inline constexpr vaddr halo_size = 0x800A1D94;
inline constexpr vaddr light_offset = 0x800A1CC0;
inline constexpr vaddr joint_points = 0x800A1CCC;  // four local points, 12 bytes apart
} // namespace glow_data

GAME_ROUTINE(char_sprite_rumble_light, 0x150F9BB0, void(Ptr character, uint8_t tag, int32_t group));
// Update index 77.
GAME_ROUTINE(glow_carrier_update, 0x150FA1B8, void(Out carrier));

} // namespace game
