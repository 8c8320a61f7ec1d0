#pragma once
// Puffs blown around a character by two short-lived simple objects (side
// puffs beside its feet, carried by its kind-22 attachment's velocity, and
// puffs thrown sideways from points around joint 1), and the dispatcher that
// runs a character's surface routine for the ground below it.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 12-byte payload at +0x28 of both emitters.
namespace char_puff_emitter {
inline constexpr RecordField<uint32_t> character{0x28};
inline constexpr RecordField<uint8_t> id{0x2C};
inline constexpr RecordField<float> accumulator{0x30};
inline constexpr RecordField<uint8_t> tag{0x0C}, group{0x01};
inline constexpr uint32_t payload_size = 12;
inline constexpr uint8_t side_kind = 16, side_update = 20, joint_kind = 22, joint_update = 24;
inline constexpr int16_t side_lifetime = 35;
} // namespace char_puff_emitter

namespace puff_data {
inline constexpr vaddr surface_routines = 0x8008F860;  // per type group a table of routine words, game data
inline constexpr vaddr side_rate_extra = 0x800A8180, side_rate_scale = 0x800A8184, side_speed = 0x800A8190;
inline constexpr vaddr joint_rate_extra = 0x800A8194, joint_rate_scale = 0x800A8198;
inline constexpr vaddr joint_speed_a = 0x800A81A4, joint_speed_b = 0x800A81A8;
inline constexpr uint8_t handed_over = 45;
} // namespace puff_data

GAME_ROUTINE(char_surface_effect, 0x15192800, void(PtrOrNull character, uint32_t not_read_a));
GAME_ROUTINE(func_151928B0, 0x151928B0, uint32_t(Ptr character, OutTo<uint32_t> group));  // -> 0/1
GAME_ROUTINE(char_side_puffs_create, 0x15192920, void(PtrOrNull character));
GAME_ROUTINE(char_side_puffs_update, 0x151929A4, void(Out object));
GAME_ROUTINE(type_spawn_handler_b, 0x15192D48, PtrOrNull(PtrOrNull character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_joint_puffs_update, 0x15192DF0, void(Out object));
GAME_ROUTINE(char_puffs_message_a, 0x15193234, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(char_puffs_message_b, 0x151932E0, void(Out object, Ptr data, uint8_t message));

} // namespace game
