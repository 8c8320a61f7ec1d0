#pragma once
// A character burnt up where it stands: a red pulsing class-86 sprite at its
// feet that follows it, tints it and throws flash bursts off it, grows,
// holds and shrinks over 50 units of frame time, with a red light and, on a
// floor, a flat floor sprite; the final hit, sound, rumble, shake and floor
// marks come once as it starts to shrink.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 92-byte tail (offsets from the tail start at object +0x110).
namespace burn_tail {
inline constexpr uint32_t at = 0x110, size = 92;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr RecordField<float> size_factor{0x08}, remaining{0x0C}, pulse{0x10};
inline constexpr RecordField<float> s_low{0x14}, s_high{0x18}, wave1{0x1C}, wave2{0x20};
inline constexpr RecordField<uint32_t> light{0x24}, floor_sprite{0x28};
inline constexpr RecordField<float> flash_acc{0x2C};
inline constexpr uint32_t floor = 0x30;  // FloorContact copy: height, then the triangle at +0x34
inline constexpr RecordField<float> floor_height{0x30};
inline constexpr uint32_t floor_triangle = 0x34;
inline constexpr RecordField<uint16_t> sound{0x54}, sound_b{0x56};
inline constexpr RecordField<uint8_t> finished{0x58}, on_floor{0x59};
} // namespace burn_tail

namespace burn_data {
inline constexpr vaddr pulse_start = 0x800A1F30, wave1_start = 0x800A1F34, wave2_start = 0x800A1F38;
inline constexpr vaddr sprite_height = 0x800A1F3C;
inline constexpr vaddr flash_rate = 0x800A1F40, flash_rate_range = 0x800A1F44;
inline constexpr vaddr grow_scale = 0x800A1F48, shrink_scale = 0x800A1F4C;
inline constexpr vaddr pulse_speed = 0x800A1F50, wave1_speed = 0x800A1F54, wave2_speed = 0x800A1F58;
inline constexpr vaddr wave1_scale = 0x800A1F5C, wave1_base = 0x800A1F60, wave2_base = 0x800A1F64;
inline constexpr vaddr floor_scale = 0x800A1F68;
inline constexpr vaddr corner_colours = 0x800A1EEC;
inline constexpr uint8_t update_index = 43, vertex_index = 36;
inline constexpr uint32_t start_sound = 1694, end_sound = 1693;
} // namespace burn_data

GAME_ROUTINE(char_burn_command, 0x150FCFD4, void(Out character, uint8_t tag, int32_t group));
// -> 1 keep, 0 end.
GAME_ROUTINE(burn_sprite_update, 0x150FD514, uint32_t(Out sprite));
GAME_ROUTINE(burn_sprite_message, 0x150FDB0C, void(Out sprite, Ptr argument, uint8_t code));
// -> the four vertices or 0.
GAME_ROUTINE(burn_sprite_vertices, 0x150FDBA0, PtrOrNull(Out sprite, int16_t view));
// The light, the floor sprite and the sounds go; then retire or free.
GAME_ROUTINE(burn_sprite_release, 0x150FDC2C, void(Ptr sprite));
GAME_ROUTINE(burn_sprite_destroy_retire, 0x150FDCAC, void(Out sprite));
GAME_ROUTINE(burn_sprite_destroy_free, 0x150FDCD8, void(Out sprite));

} // namespace game
