#pragma once
// Event handlers that make the current character's body emit something at a
// joint: joint sprays (each described by a JointSprayParams block built in
// the handler's own stack frame), class-11 objects launched from
// points around it, glowing sprites that follow a joint with a short light,
// flashes, debris bursts and a light at its feet. Sizes, lifetimes and
// brightness are drawn from the game's one generator in a fixed order.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(func_1506F1A8, 0x1506F1A8, void(uint8_t not_read_a));  // joint 12
GAME_ROUTINE(func_1506F54C, 0x1506F54C, void(uint8_t not_read_a));  // joint 13, with its init routine
GAME_ROUTINE(func_15070898, 0x15070898, void(uint8_t not_read_a));  // joint 9, payload flag 0x20

// Class-11 launchers.
GAME_ROUTINE(func_1506F8F0, 0x1506F8F0, void(uint8_t not_read_a));
GAME_ROUTINE(func_1506F9C0, 0x1506F9C0, void(uint8_t not_read_a));
GAME_ROUTINE(func_1506FA90, 0x1506FA90, void(uint8_t not_read_a));
GAME_ROUTINE(func_1506FD30, 0x1506FD30, void(uint8_t not_read_a));

GAME_ROUTINE(char_feet_light, 0x15070224, void(uint8_t not_read_a));
// A ground flash whose source is the character that delivers the
// current one's hits, else the character itself.
GAME_ROUTINE(char_ground_flash_cue, 0x15070C40, void(uint8_t b));
GAME_ROUTINE(func_15070CDC, 0x15070CDC, void(uint8_t not_read_a));
GAME_ROUTINE(func_15070D00, 0x15070D00, void(uint8_t not_read_a));
GAME_ROUTINE(joint1_glow_cue, 0x15070D24, void(uint8_t not_read_a));
// Joint 1 when b is non-zero, else joint 2; with a rumble and a view shake.
GAME_ROUTINE(joint_glow_shake_cue, 0x15070F60, void(uint8_t b));
GAME_ROUTINE(func_15071230, 0x15071230, void(uint8_t not_read_a));
GAME_ROUTINE(func_15071254, 0x15071254, void(uint8_t not_read_a));
GAME_ROUTINE(random_joint_flash_cue, 0x150718E4, void(uint8_t not_read_a));
GAME_ROUTINE(joint15_debris_cue, 0x15071A64, void(uint8_t not_read_a));
GAME_ROUTINE(joint7_debris_cue, 0x15071B18, void(uint8_t not_read_a));

} // namespace game
