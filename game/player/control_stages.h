#pragma once
// The values the stages of the player's control routine hand each other in
// one call, and the stages themselves.
#include <algorithm>
#include <cmath>

#include "../characters/motion_calls.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/frame.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"

namespace game::control {

namespace cr = character_record;
namespace ps = player_state;

inline constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10, c_up = 0x8;

struct ControlFrame {
    vaddr r = 0, p = 0, pad = 0;
    uint16_t heading = 0;  // relative to the camera while steering, absolute after
    float speed = 0.0f;
    int8_t lean = 0;
    uint32_t request = 0;  // animation id for the locomotion chooser; 0 none
    uint8_t turn_rate = 12;
    bool restore_pad = false;
    uint16_t entry_heading = 0;
    uint8_t pad_copy[6] = {};
    uint16_t buttons = 0;  // the buttons in effect this frame
    uint8_t saved_kind = 0;
    float water_change = 0.0f;
    float x0 = 0.0f, z0 = 0.0f;  // the position before the floor stage
};

// The controller record of the player being updated.
inline int8_t stick_x(uint8_t* rdram, const ControlFrame& f) { return read_s8(rdram, f.pad + 2); }
inline int8_t stick_y(uint8_t* rdram, const ControlFrame& f) { return read_s8(rdram, f.pad + 3); }
inline uint16_t pad_buttons(uint8_t* rdram, const ControlFrame& f) { return read_u16(rdram, f.pad); }
inline bool held(uint8_t* rdram, const ControlFrame& f, uint16_t b) { return pad_buttons(rdram, f) & b; }
inline uint32_t pressed(uint8_t* rdram) { return read_u32(rdram, control_data::pad_pressed); }
inline uint16_t camera_yaw(uint8_t* rdram) { return static_cast<uint16_t>(read_u32(rdram, frame_pass_data::camera_yaw16)); }
inline void block(uint8_t* rdram, uint32_t bits) {
    write_u32(rdram, frame_pass_data::input_block_flags, read_u32(rdram, frame_pass_data::input_block_flags) | bits);
}
// Stick, buttons and this frame's presses all zero.
void blank_input(uint8_t* rdram, const ControlFrame& f);
// A camera whose mode word is not the locked 0x100.
bool camera_free(uint8_t* rdram, vaddr r);
// The level entity of a ladder byte (index + 1 in bits 0-6); 0 when the
// entity table does not hold it.
vaddr ladder_entity(uint8_t* rdram, uint8_t ladder);
float stick_magnitude(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f);
void die(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t kind);

void steering_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f);
void movement_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f);
void floor_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f);
void ledge_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f);

} // namespace game::control
