#pragma once
// The one-player front-end screens and the ending: the options screen with
// its presenter, the option list editor, the code keyboard, the chapter and
// task screen, and the credits with their neighbouring timed texts.
#include "game/kit.h"

namespace game {

namespace screens {
// The options screen and its list editor.
inline constexpr vaddr menu_options_max = 0x8008FE84;
inline constexpr vaddr options_changed = 0x8008FDE0;      // u8
inline constexpr vaddr value_flash = 0x800E0A82;          // s16, -255..255
inline constexpr vaddr value_prev = 0x800E0A84;           // s8
inline constexpr vaddr option_items = 0x800AB64C;         // game data: item records
inline constexpr vaddr player_code_mode = 0x800BE9EC;     // u8, from code bits 22 and 23
inline constexpr uint32_t presenter_id = 9;
// The code keyboard.
inline constexpr vaddr code_bits = 0x800E9D00;            // word
inline constexpr vaddr code_keys = 0x80090138;            // word: 30 key entries, 0 until loaded
inline constexpr vaddr code_entry_block = 0x800E0C7C;     // word: the 424-byte block
inline constexpr vaddr code_column = 0x800E0C80, code_row = 0x800E0C81, code_press = 0x800E0C82;
inline constexpr vaddr code_length = 0x800E0C83, code_repeats = 0x800E0C84;  // s8
inline constexpr uint32_t code_block_size = 424, typed_word = 0x00, previous_word = 0x20, key_entries = 0x40;
inline constexpr uint32_t key_count = 30, key_entry_size = 12, first_key_asset = 453;
// The chapter screen.
inline constexpr vaddr continue_chapter = 0x8008FF00;     // s8
inline constexpr vaddr continue_task = 0x8008FF04;        // u8, 0xFF none
inline constexpr vaddr continue_direction = 0x8008FF2C;   // s8
inline constexpr vaddr continue_cursor = 0x8008FDB0;      // s8
inline constexpr vaddr continue_prev_cursor = 0x8008FF28; // s8
inline constexpr vaddr continue_scroll = 0x8008FF24;      // s8
inline constexpr vaddr continue_pulse = 0x8008FF30;       // u8
inline constexpr vaddr chapter_colours = 0x8008FF08;      // game data: 9 x rgb
inline constexpr vaddr chapter_task_counts = 0x800AB804;  // game data: 9 x s8
inline constexpr uint32_t chapters = 9;
// The ending.
inline constexpr vaddr credits_page = 0x800E0A80;         // s16
inline constexpr vaddr overlay_alpha = 0x8008FDCC;        // s16
inline constexpr vaddr level_exit_request = 0x800D2E43;   // u8
inline constexpr int16_t credits_starting = -2, credits_done = -1;
} // namespace screens

// The presenter (the character of id 9) starts the move of this key; the
// character, or 0 when the room has none.
vaddr presenter_gesture(uint8_t* rdram, recomp_context* ctx, uint8_t key);
void presenter_speech(uint8_t* rdram, recomp_context* ctx, uint32_t line);

// Screen 1 of group 0: the option list and the code page.
GAME_ROUTINE(options_screen_update, 0x151DF1BC, void());
// Screen 2 of group 0.
GAME_ROUTINE(chapter_screen_update, 0x151DF574, void());
GAME_ROUTINE(func_151E3344, 0x151E3344, void(uint32_t mask, uint32_t ring, uint32_t arrows, uint32_t alpha, uint32_t highlight));

// The code keyboard: loaded once per entry; drawn every view.
GAME_ROUTINE(code_keys_load, 0x151EDF4C, void());
GAME_ROUTINE(code_entry_update, 0x151EE184, Ptr(Out list));
// Clears the accepted-code bits once at start-up.
GAME_ROUTINE(frontend_word_clear, 0x151EEFF0, void());

// The ending: the final cut scene's hook, screens 8 and 9.
GAME_ROUTINE(frontend_script_exit, 0x151E8214, void());
GAME_ROUTINE(credits_screen_update, 0x151E82B8, void());
GAME_ROUTINE(credits_end_update, 0x151E83E8, void());
GAME_ROUTINE(credits_page_view, 0x151EB96C, Ptr(Ptr list));
GAME_ROUTINE(notice_sequence_view, 0x151EBB50, Ptr(Out list));
GAME_ROUTINE(late_prompt_view, 0x151EC178, Ptr(Ptr list));

} // namespace game
