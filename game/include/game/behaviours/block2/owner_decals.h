#pragma once
// Two companions an owner object keeps under and on its character for as
// long as it refreshes them every frame: a coloured, flickering decal on
// the floor and a joint effect that releases smoke-like puffs. A companion
// not refreshed in a frame reports so to its class and fades out; one that
// ends clears its slot in the owner. Two variants differ in their slots,
// sizes and game-data constants.
#include "game/record_view.h"

namespace game {

namespace owner_companions {
inline constexpr RecordField<uint32_t> character{0x18};
inline constexpr uint32_t floor_contact = 0x34;
inline constexpr RecordField<float> floor_height{0x34};
inline constexpr RecordField<uint32_t> floor_triangle{0x38};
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

// Variant A and variant B: (owner); (owner) -> decal or 0; (decal) -> 1 or
// 0 refreshed; (decal) -> 0; (owner); (character, owner) -> joint effect or
// 0; (x, y f12/f14, z, vx, sp: vy, vz, joint effect); (joint effect) -> 1 or
// 0 refreshed; (joint effect), twice.
#define GAME_OWNER_COMPANION_ROUTINES(v)                                   \
    RECOMP_FUNC void owner_decal_refresh_##v(uint8_t* rdram, recomp_context* ctx);  \
    RECOMP_FUNC void owner_decal_create_##v(uint8_t* rdram, recomp_context* ctx);   \
    RECOMP_FUNC void owner_decal_flicker_##v(uint8_t* rdram, recomp_context* ctx);  \
    RECOMP_FUNC void owner_decal_release_##v(uint8_t* rdram, recomp_context* ctx);  \
    RECOMP_FUNC void joint_puffs_refresh_##v(uint8_t* rdram, recomp_context* ctx);  \
    RECOMP_FUNC void joint_puffs_create_##v(uint8_t* rdram, recomp_context* ctx);   \
    RECOMP_FUNC void joint_puff_spawn_##v(uint8_t* rdram, recomp_context* ctx);     \
    RECOMP_FUNC void joint_puffs_alive_##v(uint8_t* rdram, recomp_context* ctx);    \
    RECOMP_FUNC void joint_puffs_destroy_retire_##v(uint8_t* rdram, recomp_context* ctx); \
    RECOMP_FUNC void joint_puffs_destroy_free_##v(uint8_t* rdram, recomp_context* ctx);
GAME_OWNER_COMPANION_ROUTINES(a)
GAME_OWNER_COMPANION_ROUTINES(b)
#undef GAME_OWNER_COMPANION_ROUTINES

} // namespace game
