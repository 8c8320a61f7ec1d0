#pragma once
// The HUD of one frame: the projection of its 3-D elements, then in a
// single-player room the clock, the radar, the health meter, the air meter,
// the bubbles and the host's counter; in a multiplayer room the
// multiplayer HUD instead. A HUD that would pass the frame's display-list
// limit is dropped for that frame.
#include "game/characters/character_record.h"
#include "game/kit.h"

namespace game {

namespace hud_draw_state {
inline constexpr vaddr current_room = 0x800BE9F0;     // s32
inline constexpr vaddr multiplayer_mode = 0x800BE616;  // u8
inline constexpr vaddr persp_norm = 0x800D2454;       // u16
inline constexpr vaddr projection = 0x800D23D0;       // fixed matrix
inline constexpr vaddr cutscene_flag = 0x800C35EA;    // u8
inline constexpr vaddr radar_enabled = 0x8008CD00;    // u8
inline constexpr vaddr layout_scale_x = 0x8008FE1C;   // float
inline constexpr vaddr frame_display_lists = 0x800BE9C8;
inline constexpr vaddr frame_display_list_limit = 0x800BEBA4;
inline constexpr int32_t frontend_room = 29;
} // namespace hud_draw_state

// The clock.
namespace hud_clock {
inline constexpr vaddr enabled = 0x800D2458;  // u8
inline constexpr vaddr value = 0x800D2450;    // s32, 1/30 s
inline constexpr vaddr model = 0x800D2448;    // word
inline constexpr vaddr block = 0x800D244C;    // word: two fixed matrices
inline constexpr uint32_t first_digit_asset = 4525;
} // namespace hud_clock

// The radar.
namespace hud_radar {
inline constexpr vaddr human_player_count = 0x8008FD90;  // s8
inline constexpr vaddr participant_count = 0x8008FD8C;   // s8
inline constexpr vaddr viewports = 0x800BE628;           // word
inline constexpr vaddr camera_records = 0x800DBFF0;      // word
inline constexpr vaddr characters = 0x800CC2D0;
inline constexpr vaddr colours = 0x800AB62C;             // 3 bytes per colour
inline constexpr uint32_t image = 3315;
// Game data floats.
inline constexpr vaddr scale = 0x8009DE7C, scale_one_view = 0x8009DE84, spread = 0x8009DE80;
inline constexpr vaddr disc_size = 0x8009DE88, disc_step = 0x8009DE8C, turn_to_radians = 0x8009DE90;
} // namespace hud_radar

// HudSizeTable: S[0..32] (s16) and the step, as built on the stack.
inline constexpr uint32_t hud_size_table_bytes = 33 * 2 + 2 + 4;
void hud_size_table_build(uint8_t* rdram, vaddr table, vaddr step_out);

GAME_ROUTINE(hud_draw, 0x1508FD38, Ptr(Out dl));
GAME_ROUTINE(hud_element_enable, 0x15093818, void(int32_t on));
GAME_ROUTINE(hud_clock_draw, 0x150938BC, Ptr(Out dl));
GAME_ROUTINE(hud_radar_draw, 0x15093B58, Ptr(Out dl, int32_t step, Ptr sizes, int32_t mode_bits, int32_t form));

} // namespace game
