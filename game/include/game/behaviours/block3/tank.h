#pragma once
// The tracked vehicles (types 40 and 119): angle helpers, the shell's aim
// error, the sight mark, the tread scroll, the end routines, the driving
// update and its turret step.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

namespace tank_data {
inline constexpr vaddr multiplayer_flag = 0x800BE616;  // byte
inline constexpr vaddr pad_pointers = 0x800BE728;      // word: four pad record pointers
inline constexpr vaddr controller_pads = 0x800BE748;   // 6-byte pad records
inline constexpr vaddr pad_pressed = 0x800BE710;       // u16 per controller
inline constexpr vaddr gunner_table = 0x800E0BCE;      // s8 per driver 0, 1
inline constexpr vaddr current_char_slot = 0x800C3E78; // byte
inline constexpr vaddr player_count = 0x8008FD8C;      // s8
inline constexpr vaddr char_contact_mask = 0x800CC268; // word
inline constexpr vaddr current_buttons = 0x800CC288;   // word
inline constexpr vaddr shell_constants = 0x800A1590;   // seven floats, game data
inline constexpr vaddr drive_constants = 0x800A15AC;   // four floats, game data
inline constexpr vaddr turret_constants = 0x800A15BC;  // thirteen floats, game data

inline constexpr uint32_t players = 4;
inline constexpr uint32_t slots = 25;
} // namespace tank_data

// Vehicle PlayerState fields of the turret.
namespace tank_turret {
inline constexpr uint32_t pitch = 0x1B8;       // float, degrees, [-20, 80]
inline constexpr uint32_t yaw = 0x1BC;         // float, degrees, [0, 360]
inline constexpr uint32_t target = 0x129;      // s8: computer aim target slot, negative none
inline constexpr uint32_t aim_error = 0x12A;   // s8
} // namespace tank_turret

// -> b - a in (-180, 180] degrees.
GAME_ROUTINE(angle_delta_signed, 0x150ED1D0, float(FloatReg a, FloatReg b));
// -> facing minus direction to the target.
GAME_ROUTINE(char_facing_offset_to, 0x150ED234, float(Ptr character, Ptr target));
// -> the aim error.
GAME_ROUTINE(shell_aim_error, 0x150ED298,
             float(Ptr character, float elevation, float target_x, float target_y, float target_z, float range_offset));
// Marks the viewports that look through its sight.
GAME_ROUTINE(tank_sight_mark, 0x150ED578, void(Out character));
GAME_ROUTINE(tank_tread_scroll, 0x150ED638, void(Ptr character, int32_t first, int32_t second));
GAME_ROUTINE(tank_driver_release, 0x150EEC84, void(Out character));
GAME_ROUTINE(tank_wreck_update, 0x150EEDA8, void(Out character));
GAME_ROUTINE(tank_update, 0x150ED748, void(Out vehicle));

// The turret's step of tank_update: controller k, driver slot s, driven by
// pad, driver alive.
void tank_turret_aim_step(uint8_t* rdram, recomp_context* ctx, vaddr vehicle, uint32_t k, uint32_t s, bool driven,
                          bool alive);

// The pad record of controller n through the pad pointers, 0 for n above 3.
vaddr tank_pad_of(uint8_t* rdram, uint32_t n);

} // namespace game
