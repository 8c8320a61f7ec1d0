#pragma once
// A room's animated surface points, built once at room entry: the room's
// fifteen groups (sprite id and placement flags) loaded from the cartridge,
// each group set up from its type record, every collision face whose
// attribute word names a group handed to the builder its row and variant
// choose, and the groups' texture data located for the per-frame code.
// The point and group records are the framework's (anim_surfaces.h).
#include "game/kit.h"

namespace game {

namespace anim_surface_setup_data {
inline constexpr vaddr room_groups = 0x800BE4A0;       // 15 x {u16 type (255 none), u16 flags}
inline constexpr uint32_t groups = 15;
inline constexpr uint32_t room_groups_size = 60;
inline constexpr vaddr parity_groups = 0x800DDC00;     // bit per group: the phase follows the parity argument
inline constexpr vaddr group_pair_bytes = 0x800DDC20;  // two bytes per group
inline constexpr vaddr group_pair_source = 0x80095CC4; // game data: byte per group
inline constexpr vaddr group_scroll = 0x800BE438;      // s16 s, t per group
inline constexpr vaddr group_faces = 0x800BE478;       // u16 per group
inline constexpr vaddr alternation = 0x800BE430;       // u16: bit per group
inline constexpr uint32_t capacity_offset = 0x18;      // u16 of the level-info header
inline constexpr uint32_t still_phase = 60;
inline constexpr uint32_t phases = 60;
inline constexpr uint32_t always_prepared_type = 59;
inline constexpr uint32_t group_asset_dir = 12, group_asset_leaf = 10;
inline constexpr uint32_t texture_asset_dir = 0;
inline constexpr uint32_t texture_records_size = 240, texture_area_size = 1560;
// Builders' game data.
inline constexpr vaddr density_tables = 0x80082D80;    // word per density: float count, then (dx, dz) pairs
inline constexpr vaddr pattern_pairs = 0x80095C64;     // (u, v) float pairs
// The plane plane_from_points leaves: n x = e.
inline constexpr vaddr plane = 0x800CC210;
inline constexpr uint32_t centre_sound = 77, centre_sound_limit = 62;
// Rooms that build nothing (29), or only with the preload flag (6).
inline constexpr uint32_t bare_room = 29, preload_room = 6;
} // namespace anim_surface_setup_data

// The room's group list loaded; the texture records and area cleared.
GAME_ROUTINE(anim_surface_room_load, 0x1500ABA0, void(uint32_t room));
GAME_ROUTINE(anim_surface_reset, 0x1500BE68, void());
GAME_ROUTINE(scatter_draw_state_reset, 0x1500BE40, void(uint32_t not_read_a));
GAME_ROUTINE(scatter_slot_configure, 0x1500AD84, void(uint32_t slot, uint16_t sprite, uint16_t flags));
GAME_ROUTINE(scatter_slots_load, 0x1500AC14, void());
GAME_ROUTINE(anim_surface_points_build, 0x1500BEC0, void());
// -> the next index (a random range of 0: none).
GAME_ROUTINE(anim_surface_point_write, 0x1500AF08,
             uint32_t(uint32_t n, uint32_t group, uint32_t shade, int16_t x, int16_t y, int16_t z,
                      uint32_t random_range, uint8_t variant, uint32_t parity));
// Builders -> the next point index.
GAME_ROUTINE(anim_surface_fill_pattern, 0x1500B1F4,
             uint32_t(int16_t parameter, uint8_t variant, uint32_t group, uint32_t shade, uint32_t count, Ptr face));
GAME_ROUTINE(scatter_face_fill, 0x1500B3B0,
             uint32_t(int16_t density, uint8_t kind, uint32_t slot, uint32_t variant, uint32_t count, Ptr face));
GAME_ROUTINE(anim_surface_fill_centre, 0x1500B714,
             uint32_t(int16_t parameter, uint8_t variant, uint32_t group, uint32_t shade, uint32_t count, Ptr face));
GAME_ROUTINE(scatter_face_pattern, 0x1500B8F4,
             uint32_t(int16_t points, uint8_t kind, uint32_t slot, uint32_t variant, uint32_t count, Ptr face));
GAME_ROUTINE(anim_surface_fill_fixed_8, 0x1500BAB8,
             uint32_t(int16_t parameter, uint8_t variant, uint32_t group, uint32_t shade, uint32_t count, Ptr face));
GAME_ROUTINE(anim_surface_fill_fixed_33, 0x1500BC7C,
             uint32_t(int16_t parameter, uint8_t variant, uint32_t group, uint32_t shade, uint32_t count, Ptr face));

} // namespace game
