#pragma once
// Two companions an owner object keeps under and on its character for as
// long as it refreshes them every frame: a coloured, flickering decal on
// the floor and a joint effect that releases smoke-like puffs. A companion
// not refreshed in a frame reports so to its class and fades out; one that
// ends clears its slot in the owner. Two variants differ in their slots,
// sizes and game-data constants.
#include "game/hud/floor_contact.h"
#include "game/record_view.h"

namespace game {

namespace owner_companions {
inline constexpr RecordField<uint32_t> character{0x18};
inline constexpr uint32_t floor_contact = 0x34;  // a FloorContact in place
inline constexpr RecordField<float> floor_height{floor_contact + game::floor_contact::height};
// The contact's packed triangle, 18 bytes in place: handed on by its address.
inline constexpr uint32_t floor_triangle = floor_contact + game::floor_contact::triangle;
} // namespace owner_companions

// The decal's tail at +0xB0.
namespace owner_decal {
inline constexpr uint32_t tail = 0xB0, tail_size = 32;
inline constexpr RecordField<uint32_t> owner{0xB0};
inline constexpr RecordField<uint8_t> refreshed{0xB4};
inline constexpr RecordField<float> target_min{0xB8}, target_range{0xBC}, target{0xC0};
inline constexpr RecordField<int16_t> ticks{0xC4}, interval_min{0xC6}, interval_range{0xC8};
inline constexpr RecordField<float> approach{0xCC};
inline constexpr RecordField<int32_t> intensity{0x24};
inline constexpr RecordField<uint32_t> fade_flags{0x18};
} // namespace owner_decal

// The joint effect's tail at +0x58.
namespace joint_puffs {
inline constexpr uint32_t tail = 0x58, tail_size = 12;
inline constexpr RecordField<uint32_t> owner{0x58};
inline constexpr RecordField<uint8_t> refreshed{0x5C};
inline constexpr RecordField<float> floor_height{0x60};
inline constexpr uint32_t puff_tail_size = 40;
} // namespace joint_puffs

namespace owner_decal_data {
inline constexpr vaddr colours = 0x800AB414;  // three bytes per room variant
} // namespace owner_decal_data

// Variant A and variant B. The flicker and the alive callbacks give 1 when
// refreshed this frame, else 0; the release gives 0.
GAME_ROUTINE(owner_decal_refresh_a, 0x150C5DC0, void(Out owner));
GAME_ROUTINE(owner_decal_create_a, 0x150C6460, PtrOrNull(Out owner));
GAME_ROUTINE(owner_decal_flicker_a, 0x150C5E0C, uint32_t(Out decal));
GAME_ROUTINE(owner_decal_release_a, 0x150C5EFC, uint32_t(Out decal));
GAME_ROUTINE(joint_puffs_refresh_a, 0x150C5F40, void(Out owner));
GAME_ROUTINE(joint_puffs_create_a, 0x150C5F94, PtrOrNull(Ptr character, Out owner));
GAME_ROUTINE(joint_puff_spawn_a, 0x150C60D8, void(FloatReg x, FloatReg y, float z, float vx, float vy, float vz, Ptr joint_effect));
GAME_ROUTINE(joint_puffs_alive_a, 0x150C63EC, uint32_t(Out joint_effect));
GAME_ROUTINE(joint_puffs_destroy_retire_a, 0x150C6410, void(Out joint_effect));
GAME_ROUTINE(joint_puffs_destroy_free_a, 0x150C6438, void(Out joint_effect));
GAME_ROUTINE(owner_decal_refresh_b, 0x150C66F0, void(Out owner));
GAME_ROUTINE(owner_decal_create_b, 0x150C6D90, PtrOrNull(Out owner));
GAME_ROUTINE(owner_decal_flicker_b, 0x150C673C, uint32_t(Out decal));
GAME_ROUTINE(owner_decal_release_b, 0x150C682C, uint32_t(Out decal));
GAME_ROUTINE(joint_puffs_refresh_b, 0x150C6870, void(Out owner));
GAME_ROUTINE(joint_puffs_create_b, 0x150C68C4, PtrOrNull(Ptr character, Out owner));
GAME_ROUTINE(joint_puff_spawn_b, 0x150C6A08, void(FloatReg x, FloatReg y, float z, float vx, float vy, float vz, Ptr joint_effect));
GAME_ROUTINE(joint_puffs_alive_b, 0x150C6D1C, uint32_t(Out joint_effect));
GAME_ROUTINE(joint_puffs_destroy_retire_b, 0x150C6D40, void(Out joint_effect));
GAME_ROUTINE(joint_puffs_destroy_free_b, 0x150C6D68, void(Out joint_effect));

} // namespace game
