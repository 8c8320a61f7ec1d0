#pragma once
// The game's own front end: one record and a set of global bytes, driven
// once a frame by the screen of the station the carousel camera has in view.
// It starts up over five frames (keyboard models, save-slot and settings
// reads), asks for the options until they are read, turns the four
// controllers into menu input flags, changes screens through a fade-out and
// a deferred action, picks its texts from one message bank at a time and
// takes the game back from play.
#include "game/kit.h"

namespace game {

// FrontEndRecord, at 0x800E0AF0 once entered.
namespace frontend_record {
inline constexpr vaddr home = 0x800E0AF0;
inline constexpr uint32_t turn_progress = 0x00, turn_speed = 0x04;    // floats
inline constexpr uint32_t flight = 0x08, flight_speed = 0x0C;         // floats
inline constexpr uint32_t look_weight = 0x10, look_offset = 0x14;     // float, 3 floats
inline constexpr uint32_t input = 0x20;                               // u16: controller 1's flags
inline constexpr uint32_t pad_flags = 0x22;                           // 4 x u16
inline constexpr uint32_t switch_phase = 0x2A, station = 0x2B, in_view = 0x2C, in_view_raw = 0x2D;  // s8
inline constexpr uint32_t stick_x = 0x2E, stick_y = 0x32, repeat_x = 0x36, repeat_y = 0x3A;  // 4 x s8
inline constexpr uint32_t group = 0x3E, mp_step = 0x3F, mp_prev_step = 0x40, kind_cursor = 0x41;
inline constexpr uint32_t turn_request = 0x43, turn_after_flight = 0x44;
} // namespace frontend_record

// Menu input flag bits.
namespace menu_input {
inline constexpr uint16_t up = 0x01, down = 0x02, left = 0x04, right = 0x08;
inline constexpr uint16_t confirm = 0x10, back = 0x20, c_left = 0x40, c_right = 0x80;
} // namespace menu_input

namespace frontend {
inline constexpr vaddr record = 0x8008FDD4;              // word: the FrontEndRecord, 0 before entry
inline constexpr vaddr screen = 0x800E0B94;              // u8
inline constexpr vaddr prev_screen = 0x800E0B95;         // u8
inline constexpr vaddr fade_level = 0x800E0B96;          // u8: 0 clear .. 255 black
inline constexpr vaddr fade_speed = 0x8008FD74;          // u8: 255 follows the iris
inline constexpr vaddr deferred_action = 0x800E0A88;     // word: routine screen 7 runs once black
inline constexpr vaddr input_lock = 0x8008FE28;          // s8 frames without buttons
inline constexpr vaddr buttons = 0x800E0B9A;             // u16
inline constexpr vaddr startup_step = 0x8008FDA4;        // u8, 5 = done
inline constexpr vaddr options_loaded = 0x8008FE30;      // s8
inline constexpr vaddr place_request = 0x8008FD80;       // u8
inline constexpr vaddr removal_count = 0x8008FD70;       // s8
inline constexpr vaddr stick_repeat_block = 0x8008FDDC;  // s8 bits
inline constexpr vaddr notice_timer = 0x8008FEFC;        // s16
inline constexpr vaddr alpha = 0x800E0A94;               // u8
inline constexpr vaddr screen_alpha = 0x800E0A95;        // u8
inline constexpr vaddr screen_fade_request = 0x800E0A96;  // s8, -1 none
inline constexpr vaddr music = 0x800E0A97;               // u8
inline constexpr vaddr options_page = 0x8008FEF8;        // s8
inline constexpr vaddr chosen_slot = 0x8008FDA8;         // s8
inline constexpr vaddr menu_cursor = 0x8008FE2C;         // s8
inline constexpr vaddr option_list_cursor = 0x8008FE34;  // u8
inline constexpr vaddr option_scroll = 0x8008FE38, option_scroll_speed = 0x8008FE3C, option_arrow_phase = 0x8008FDE8;
inline constexpr vaddr option_arrow_row = 0x8008FDE4;    // s8
inline constexpr vaddr joined_count = 0x8008FE40;        // s8
inline constexpr vaddr participant_table = 0x8008FE44;   // 16 x s8
inline constexpr vaddr player_team_table = 0x800E0C00;   // 16 x s8
inline constexpr vaddr brightness = 0x8008FDD0;          // float: 1 - level / 255
inline constexpr vaddr pulse = 0x800E0B97;               // u8
inline constexpr vaddr pulse_falling = 0x800E0B98;       // u8
inline constexpr vaddr flag = 0x800E0A8C;                // u8
inline constexpr vaddr dialogue_text_limit = 0x800E0BDC;  // u8
inline constexpr vaddr mode_request_flag = 0x800D2E40;   // u8, cleared before every room request
inline constexpr vaddr cutscene_skip = 0x8008FD84;       // u8
inline constexpr vaddr cutscene_word = 0x8008FE24;       // word
// Game data: the per-screen routine tables and the option limits.
inline constexpr vaddr screen_routines = 0x8008FDEC;
inline constexpr vaddr view_routines = 0x8008FFC0;
inline constexpr vaddr overlay_routines = 0x8008FFF4;
inline constexpr vaddr group1_screens = 0x800AB570;
// The options block and its limits (23 checked bytes).
inline constexpr vaddr options = 0x800E0BE0;
inline constexpr vaddr options_default = 0x8008FE54;
inline constexpr vaddr options_min = 0x8008FE6C;
inline constexpr vaddr options_max = 0x8008FE84;
inline constexpr uint32_t checked_options = 23;

// Neighbours' state read here.
inline constexpr vaddr pad_state = 0x800BE918;    // 4 x 6 bytes: buttons, stick x, stick y
inline constexpr vaddr pad_pressed = 0x800BE930;  // 4 x u16
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr room_timer = 0x800E0A90;   // s32 ticks on this screen
inline constexpr vaddr run_phase = 0x8003C8E0;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr camera_records = 0x800DBFF0;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr tv_type = 0x80000300;      // 0 PAL, 1 NTSC, 2 MPAL
inline constexpr vaddr first_character = 0x800CC2D0;

// Screens and rooms.
inline constexpr uint8_t fade_out_screen = 7;
inline constexpr int32_t menu_room = 29, title_room = 33, entry_room = 37;
} // namespace frontend

// Message banks.
namespace frontend_bank {
inline constexpr vaddr number = 0x800E0BD3;       // s8, 0 = none
inline constexpr vaddr block = 0x800E0BD4;        // word
inline constexpr vaddr texts = 0x800E0BD8;        // word: string index
inline constexpr vaddr extra = 0x8008FDD8;        // word: bank 1's second block
inline constexpr vaddr extra_texts = 0x800E0B88;  // word: its 80-entry index
inline constexpr vaddr language = 0x800BEAAB;     // u8
inline constexpr vaddr language_option = 0x800E0BEA;  // s8, option byte 10
inline constexpr uint32_t extra_entries = 80;
inline constexpr uint32_t asset_group = 28;
} // namespace frontend_bank

// Options 0..22 take their defaults (bytes 23..27 are left alone).
inline void frontend_copy_option_defaults(uint8_t* rdram) {
    for (uint32_t i = 0; i < frontend::checked_options; i++) {
        write_u8(rdram, frontend::options + i, read_u8(rdram, frontend::options_default + i));
    }
}
// Every room the front end asks for: game mode 6 at entrance 0, after the
// request flag is cleared.
void frontend_request_room(uint8_t* rdram, recomp_context* ctx, int32_t room);

// Start-up, frame routine and return (the menu screens' state machine).
GAME_ROUTINE(func_151DE8F0, 0x151DE8F0, void());
GAME_ROUTINE(frontend_init, 0x151DD970, void());
GAME_ROUTINE(frontend_setup_validate, 0x151DD9E4, void());
GAME_ROUTINE(intro_room_update, 0x151DE6D4, void());
GAME_ROUTINE(frontend_fade_clear, 0x151DE81C, void());
GAME_ROUTINE(frontend_return, 0x151DE7D4, void());
GAME_ROUTINE(frontend_request_return, 0x151DE85C, void());
GAME_ROUTINE(pause_quit_to_frontend, 0x151DDBA0, void());
GAME_ROUTINE(frontend_noop, 0x151DE8E8, void());

// Entry, the per-frame draw and the fades.
GAME_ROUTINE(frontend_enter, 0x151E50C8, void());
GAME_ROUTINE(frontend_draw, 0x151E51EC, void());
GAME_ROUTINE(frontend_fade_in_step, 0x151E530C, void());
GAME_ROUTINE(frontend_fade_out_step, 0x151E4EE8, void());
GAME_ROUTINE(frontend_pulse_step, 0x151E55A8, void());
GAME_ROUTINE(frontend_timed_page, 0x151E4E64, void());
GAME_ROUTINE(frontend_press_to_menu, 0x151E4DD8, void());
GAME_ROUTINE(intro_page_update, 0x151E4264, void());
GAME_ROUTINE(frontend_goto_screen10, 0x151E4DC4, void());

// Texts and the frame hooks.
GAME_ROUTINE(frontend_messages_load, 0x151E6964, void(int32_t bank));
GAME_ROUTINE(frontend_message_reset, 0x151E6BFC, void());
GAME_ROUTINE(frontend_overlay_text, 0x151E84B0, Ptr(Out list));
GAME_ROUTINE(frontend_view_hook, 0x151E8620, Ptr(Out list));
GAME_ROUTINE(frontend_sound_mode_apply, 0x151E7E9C, void());

// The carousel camera.
GAME_ROUTINE(frontend_carousel_update, 0x151E6C1C, void(uint32_t index));
GAME_ROUTINE(frontend_scenery_set, 0x151E7DC0, void());

// Panels over the scene and the fade fill.
GAME_ROUTINE(demo_overlay_view, 0x151EC1F0, Ptr(Out list));
GAME_ROUTINE(pulse_panel_view, 0x151ED09C, Ptr(Out list));
GAME_ROUTINE(frontend_fade_fill, 0x151ED1E0, Ptr(Out list));

} // namespace game
