#pragma once
// Twin guns (a right gun, side 0, and a left gun, side 1): one shot, the
// shot's end callback and target filter, and the auto-fire object that
// keeps a gun firing with the rider's shot count, rumble and view shake.
#include "game/kit.h"

namespace game {

namespace twin_gun_data {
inline constexpr vaddr joints = 0x800A1DD0;          // a joint byte per side
inline constexpr vaddr muzzle = 0x800A1DD4;          // 12 bytes per side from here on
inline constexpr vaddr flash = 0x800A1DEC;
inline constexpr vaddr second_aiming = 0x800A1E04;
inline constexpr vaddr third = 0x800A1E1C;
inline constexpr vaddr joints_35 = 0x800A1E34;       // type 35's own tables
inline constexpr vaddr muzzle_35 = 0x800A1E38;
inline constexpr vaddr second_35 = 0x800A1E50;
inline constexpr vaddr flash_35 = 0x800A1E50;
inline constexpr vaddr second_aiming_35 = 0x800A1E68;
inline constexpr vaddr third_35 = 0x800A1E80;
inline constexpr vaddr hit_scale = 0x800A1E98;
inline constexpr vaddr sprite_sizes = 0x800A1E9C;    // fraction spread, base; width spread, base; companion base
inline constexpr vaddr shake_values = 0x800A1EB0;    // three amplitudes, six angular speeds
} // namespace twin_gun_data

// The auto-fire object: a SimpleObject of kind 37 with its payload at +0x28.
namespace autofire {
inline constexpr uint32_t payload = 0x28, payload_size = 32;
inline constexpr uint32_t gun = 0x00, gun_id = 0x04, time = 0x08, side = 0x0C, no_rider = 0x0D, shake = 0x10,
                          rumble = 0x14, camera = 0x16, rider = 0x18, rider_id = 0x1C, gun_check = 0x1D;
} // namespace autofire

GAME_ROUTINE(gun_fire_shot, 0x150FB8C0,
             void(Ptr gun, uint8_t side, float lateness, uint8_t no_rider, uint8_t tag, int32_t group));
// The tracer's end callback.
GAME_ROUTINE(shot_hit_effects, 0x150FC368, void(Ptr tracer));
// -> 0 for types 18, 35, 115 and 138; the shooter and the word are not read.
GAME_ROUTINE(shot_target_type_ok, 0x150FC930, uint32_t(Ptr candidate, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(shake_object_spawn, 0x150FC438, void(Ptr gun, PtrOrNull rider, uint8_t no_rider, uint8_t gun_check));
GAME_ROUTINE(autofire_update, 0x150FC614, void(Out object));
// 0 a character leaves, 45 two swap identities.
GAME_ROUTINE(autofire_message, 0x150FC818, void(Out object, Ptr argument, uint8_t code));
GAME_ROUTINE(autofire_release_shake, 0x150FC974, void(Ptr object));
GAME_ROUTINE(autofire_destroy_retire, 0x150FC9A4, void(Out object));
GAME_ROUTINE(autofire_destroy_free, 0x150FC9D0, void(Out object));

} // namespace game
