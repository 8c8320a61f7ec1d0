#pragma once
// How the player moves: whether he is in a ground-movement animation or
// swimming under water (read by the input filters and the air meter), the
// longer breath and the slower tail spin, and the ledge grab that catches the
// edge he walks or falls off.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// The player's record (the first character record) and the fields these
// hooks use, as offsets from its start.
namespace player {
inline constexpr uint32_t record = 0x800CC2D0;
inline constexpr uint32_t x = 0x14, y = 0x18, z = 0x1C;
inline constexpr uint32_t vertical_speed = 0x20;
inline constexpr uint32_t gravity = 0x24;
inline constexpr uint32_t tail_spin = 0x28;
inline constexpr uint32_t fall_word_a = 0x3C, fall_word_b = 0x44, fall_word_c = 0x1F4;
inline constexpr uint32_t facing_degrees = 0x40;
inline constexpr uint32_t facing = 0x76; // u16, 65,536 steps per turn
inline constexpr uint32_t animation = 0x84;
inline constexpr uint32_t air = 0xB2; // u16; 1,561 is out of air
inline constexpr uint32_t movement = 0x100; // byte: 1 on the ground
inline constexpr uint32_t water_surface = 0x118;
inline constexpr uint32_t ground_height = 0x180;
inline constexpr uint32_t fall_start = 0x1CC; // also the hold's top
} // namespace player

bool is_ground_animation(uint16_t animation);
bool is_underwater_excluded_animation(uint16_t animation);

// Per VI, first step of the capture step: the ground and underwater flags,
// and what the air meter shows. Reads game RAM only.
void swim_state_tick(uint8_t* rdram);
// Any thread.
bool player_ground_flag();
bool player_underwater();

// What the air meter reads: published at every VI, and the room timer when
// the game last drew its own meter (-1: never). Any thread.
struct AirMeterInputs {
    uint16_t air = 0;
    bool paused = false;
    uint8_t alpha = 0;
    int32_t room_timer = 0;
    bool hiding_animation = false;
    int32_t drawn_at = -1;
};
AirMeterInputs air_meter_inputs();
void publish_air_meter_inputs(const AirMeterInputs& inputs); // all but drawn_at
void publish_air_meter_drawn(int32_t room_timer);

// The player's air update, before the frame step (t5) is added to the air
// counter (t4); s0 = the character. Slows the counter with longer breath.
void longer_breath_scale(uint8_t* rdram, recomp_context* ctx);
// Per VI: the slower fall of the tail spin.
void longer_tail_spin_fix(uint8_t* rdram);

// The ledge grab: the search's front end (a3 = character, t0 = the surface
// flags a top needs), its triangle test (f2 = the flatness threshold), the
// movement routine's edge check (s0 = character), and once per game frame the
// safety net that lets go of a hold that keeps slipping.
void ledge_grab_search(uint8_t* rdram, recomp_context* ctx);
void ledge_grab_min_factor(uint8_t* rdram, recomp_context* ctx);
void ledge_grab_check(uint8_t* rdram, recomp_context* ctx);
void ledge_grab_safety_net(uint8_t* rdram, recomp_context* ctx);

// Puts the movement hooks into the game's hook slots.
void install_movement_hooks();

// Tests only: every flag, timer and ledge state back to its start.
void reset_swimming();
void reset_ledge_grab();

} // namespace fennik
