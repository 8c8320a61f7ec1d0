#pragma once
// The hanging lamp: a swinging body and beam (asset effects of class 84
// carrying a LampSwingState in their tails) and a light controller that
// puts its light where the beam meets the world.
#include "game/modes/scene_player.h"
#include "game/record_view.h"

namespace game {

// LampSwingState, the 36-byte tail of each lamp part.
namespace lamp_swing {
inline constexpr uint32_t size = 36;
inline constexpr RecordField<float> angle_x{0x00}, angle_z{0x04}, phase_a{0x08}, phase_b{0x0C}, height{0x10};
inline constexpr RecordField<int32_t> spawn_index{0x14};
inline constexpr RecordField<uint8_t> hold{0x18};
inline constexpr RecordField<int32_t> timer{0x1C};
inline constexpr RecordField<uint8_t> on{0x20};
inline constexpr int32_t no_spawn = 999;
inline constexpr float rest_height = 226.0f;
} // namespace lamp_swing

namespace lamp_data {
inline constexpr vaddr body_rates = 0x800A2470;  // 4 floats: phase rates, swing sizes
inline constexpr vaddr beam_rates = 0x800A2480;
inline constexpr vaddr body_scale = 0x800A2490, light_scale = 0x800A2494, beam_scale = 0x800A2498;
inline constexpr vaddr eye_guard = 0x800A249C, beam_u_factor = 0x800A24A0, beam_t_factor = 0x800A24A4;
inline constexpr vaddr hold_classes = 0x80088C50, toggle_classes = 0x80088C58;  // 2 class words each
inline constexpr vaddr room_spawn_records = 0x800C3958;  // pointer to 68-byte records, +4 their y
inline constexpr uint32_t body_path = 427, beam_path = 428, path_first = 9;
inline constexpr int8_t beam_shown = 4, beam_hidden = 2;
inline constexpr uint8_t message_hold = 29, message_toggle = 30;
inline constexpr float beam_length = 1108.0f;
inline constexpr uint32_t beam_vertices = 16;
} // namespace lamp_data

GAME_ROUTINE(lamp_create, 0x15108850, void(Ptr light));
// Update kinds -> 1.
GAME_ROUTINE(lamp_swing_update, 0x15108AB4, uint32_t(Out part));
GAME_ROUTINE(lamp_swing_update_lit, 0x15108C38, uint32_t(Out part));
GAME_ROUTINE(lamp_attach_timer, 0x15108B80, void(Out part));
GAME_ROUTINE(lamp_hang_height, 0x15108BC0, void(Out part));
// Draw kinds -> 1.
GAME_ROUTINE(lamp_body_predraw, 0x15108D24, uint32_t(Out part, int16_t view));
GAME_ROUTINE(lamp_beam_predraw, 0x15109120, uint32_t(Out part, int16_t view));
// Light controller kind -> 1.
GAME_ROUTINE(lamp_light_follow, 0x15108E10, uint32_t(Ptr controller));
GAME_ROUTINE(lamp_message, 0x15109064, void(Out part, Ptr record, uint8_t code));
// Messages 29 and 30 to every lamp.
GAME_ROUTINE(type_spawn_broadcast29, 0x15108FFC, void(int32_t index, int32_t ticks, uint8_t hold));
GAME_ROUTINE(type_spawn_broadcast30, 0x151090DC, void());

} // namespace game
