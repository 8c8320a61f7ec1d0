#pragma once
// Event handlers that make the current character's body emit something at a
// joint: joint sprays (each described by a JointSprayParams block built in
// the handler's own stack frame), class-11 objects launched from
// points around it, glowing sprites that follow a joint with a short light,
// flashes, debris bursts and a light at its feet. Sizes, lifetimes and
// brightness are drawn from the game's one generator in a fixed order.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void func_1506F1A8(uint8_t* rdram, recomp_context* ctx);  // joint 12
RECOMP_FUNC void func_1506F54C(uint8_t* rdram, recomp_context* ctx);  // joint 13, with its init routine
RECOMP_FUNC void func_15070898(uint8_t* rdram, recomp_context* ctx);  // joint 9, payload flag 0x20

// Class-11 launchers.
RECOMP_FUNC void func_1506F8F0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1506F9C0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1506FA90(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1506FD30(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void char_feet_light(uint8_t* rdram, recomp_context* ctx);
// (byte): a ground flash whose source is the character that delivers the
// current one's hits, else the character itself.
RECOMP_FUNC void char_ground_flash_cue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15070CDC(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15070D00(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint1_glow_cue(uint8_t* rdram, recomp_context* ctx);
// (b): joint 1 when b is non-zero, else joint 2; with a rumble and a view shake.
RECOMP_FUNC void joint_glow_shake_cue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15071230(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15071254(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void random_joint_flash_cue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint15_debris_cue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint7_debris_cue(uint8_t* rdram, recomp_context* ctx);

} // namespace game
