#pragma once
// The single-player HUD's animated state, advanced once a frame before it is
// drawn: the 3-D health meter (up to six pieces that slide in on a change,
// fly off when health is lost and grow when it is gained, with a spring
// shake), the rising air bubbles and the 3-D air meter shown under water.
#include "game/kit.h"

namespace game {

namespace hud_state {
// Health meter.
inline constexpr vaddr piece_scale = 0x800D2410;     // float[6]: 0.0 when added, 1.0 settled
inline constexpr vaddr meter_pos = 0x800D2428;       // float[3]: only x slides
inline constexpr vaddr meter_shake = 0x800D2438;     // float[3]: elements 0 and 2 animated
inline constexpr vaddr meter_timer = 0x800D2444;     // s32 ticks shown; 240 on a change
inline constexpr vaddr pieces_drawn = 0x800D2456;    // u8, 0..6
inline constexpr vaddr health_shown = 0x800D2457;    // u8: the health the meter has caught up with
inline constexpr vaddr flying_pieces = 0x800D245C;   // word: newest HudFlyingPiece first
inline constexpr vaddr piece_model = 0x800D2588;     // word: display list of effect asset 184
inline constexpr vaddr piece_matrices = 0x800D2590;  // 6 x 2 fixed matrices, 128 bytes a piece
inline constexpr vaddr shake_velocity = 0x800D2890;  // float[3]
inline constexpr uint32_t max_pieces = 6;
inline constexpr int32_t shown_ticks = 240;
inline constexpr uint32_t lost_sound = 422;
inline constexpr uint32_t piece_asset = 184;
// Game data: hidden and shown positions (s16 x, y, z), the shake, slide
// and growth factors, the pieces' offsets (s16 x, y, z each) and the
// front-end picture's depth offset.
inline constexpr vaddr hidden_pos = 0x8009DCB4;
inline constexpr vaddr shown_pos = 0x8009DCBA;
inline constexpr vaddr shake_damping = 0x8009DD04;
inline constexpr vaddr shake_spring = 0x8009DD08;
inline constexpr vaddr slide_out_min = 0x8009DD0C;
inline constexpr vaddr slide_out_factor = 0x8009DD10;
inline constexpr vaddr growth_first = 0x8009DD14;
inline constexpr vaddr growth_rest = 0x8009DD18;
inline constexpr vaddr piece_offsets = 0x8009DC90;
inline constexpr vaddr frontend_depth = 0x8009DD1C;
inline constexpr vaddr overlay_alpha = 0x8008FDCC;  // halfword; its low byte

// Air bubbles: six 16-byte records and the birth timer.
inline constexpr vaddr bubbles = 0x800D2460;
inline constexpr uint32_t bubble_count = 6;
inline constexpr uint32_t bubble_size = 16;
inline constexpr vaddr bubble_timer = 0x800D24C0;

// The air meter record (192 bytes).
inline constexpr vaddr air_meter = 0x800D24C8;
inline constexpr uint32_t air_model_asset = 185;
// Game data: blend, drop and sway speeds, blend margins and image ids.
inline constexpr vaddr air_blend_speed = 0x8009DD28;
inline constexpr vaddr air_drop_speed = 0x8009DD2C;
inline constexpr vaddr air_margin_below = 0x8009DD30;
inline constexpr vaddr air_margin_above = 0x8009DD34;
inline constexpr vaddr air_sway_steady = 0x8009DD38;
inline constexpr vaddr air_sway_kick = 0x8009DD3C;
inline constexpr vaddr air_image_a = 0x8009025A;
inline constexpr vaddr air_image_b = 0x80090262;
inline constexpr vaddr air_image_c = 0x80090266;
inline constexpr vaddr air_image_d = 0x8009026E;
inline constexpr vaddr air_image_e = 0x80090272;
// Game data: the drawn meter's scale and its x and z in the HUD projection,
// and how far the bubbles' wobble widens them and makes them taller.
inline constexpr vaddr air_draw_scale = 0x8009DD40;
inline constexpr vaddr air_draw_x = 0x8009DD44;
inline constexpr vaddr air_draw_z = 0x8009DD48;
inline constexpr vaddr bubble_wobble_x = 0x8009DD24;
inline constexpr vaddr bubble_wobble_y = 0x8009DD20;

// The player character's fields the meters read.
inline constexpr vaddr player = 0x800CC2D0;
inline constexpr uint32_t health = 0x1CA;          // u8
inline constexpr uint32_t water_state = 0xAD;      // u8: non-zero in water
inline constexpr uint32_t underwater_ticks = 0xB2;  // u16

inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr frame_parity = 0x800BE9C0;
} // namespace hud_state

// HudFlyingPiece (184 bytes).
namespace flying_piece {
inline constexpr uint32_t next = 0x80;
inline constexpr uint32_t position = 0x84;  // float x, y, z
inline constexpr uint32_t velocity = 0x90;
inline constexpr uint32_t angles = 0x9C;
inline constexpr uint32_t spin = 0xA8;
inline constexpr uint32_t life = 0xB4;  // u8 ticks
inline constexpr uint32_t size = 184;
} // namespace flying_piece

// HudBubble (16 bytes).
namespace bubble {
inline constexpr uint32_t x = 0x0, y = 0x2, centre = 0x4, size = 0x6, amplitude = 0x8, timer = 0xA;
inline constexpr uint32_t speed = 0xC, state = 0xD, sway = 0xE, wobble = 0xF;
} // namespace bubble

// HudAirMeter.
namespace air {
inline constexpr uint32_t model = 0x80;      // word: first display list
inline constexpr uint32_t vertices = 0x84;   // 2 words, per frame parity
inline constexpr uint32_t base = 0x8C;       // word: 10-byte entries
inline constexpr uint32_t target = 0x90;     // word: 10-byte entries
inline constexpr uint32_t blend = 0x94, blend_speed = 0x98, fill = 0x9C;
inline constexpr uint32_t drop = 0xA0, drop_speed = 0xA4, sway = 0xA8, sway_speed = 0xAC;
inline constexpr uint32_t images = 0xB0;     // 4 x u16
inline constexpr uint32_t kick_timer = 0xB8;  // s16
inline constexpr uint32_t active = 0xBA;     // u8: 255 shown, also the alpha
inline constexpr uint32_t vertex_count = 0xBB;
} // namespace air

GAME_ROUTINE(hud_meters_update, 0x1508F0A4, void());
GAME_ROUTINE(hud_health_meter_update, 0x1508F0D4, void());
GAME_ROUTINE(hud_health_piece_launch, 0x1508F7BC, void());
GAME_ROUTINE(hud_health_segment_add, 0x1508F9C4, void());
// Mode 0 the HUD meter, 1 the front end's picture.
GAME_ROUTINE(hud_health_meter_draw, 0x150900F0, Ptr(Out dl, uint32_t mode));
GAME_ROUTINE(hud_reset, 0x1508F060, void());
GAME_ROUTINE(hud_bubbles_update, 0x1508F9F4, void());
GAME_ROUTINE(hud_air_meter_update, 0x1509093C, void());
GAME_ROUTINE(hud_air_meter_draw, 0x150911F4, Ptr(Out dl));
GAME_ROUTINE(hud_bubbles_draw, 0x15090630, Ptr(Out dl));

} // namespace game
