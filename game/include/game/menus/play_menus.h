#pragma once
// The menus met during play: the pause menu (resume, quit, or restart a
// multiplayer round, each quit or restart confirmed) with the play-time and
// round clocks, and the end of a multiplayer round: the fade-out, the choice
// of where the game goes next and the results screen with its play-again or
// quit choice.
#include "game/kit.h"

namespace game {

namespace pause_state {
inline constexpr vaddr request = 0x800BEAC1;          // u8: 1 = pause; the frame routine copies it
inline constexpr vaddr flag = 0x800BEAC0;             // u8: not 0 while the game stands
inline constexpr vaddr rumble_stop = 0x800BEAC3;      // u8
inline constexpr vaddr controller = 0x800E0A98;       // u8: only it drives the menu
inline constexpr vaddr debounce = 0x8008FEEC;         // s8 frames without START or buttons
inline constexpr vaddr close_timer = 0x8008FEF0;      // s8 frames until the request clears
inline constexpr vaddr confirm = 0x8008FD98;          // s8: 0 no, 1 yes
inline constexpr vaddr stick_x = 0x8008FEF4, stick_y = 0x800E0A85;  // s8, remembered
inline constexpr vaddr play_seconds = 0x800BE3E8;     // word, kept in the save slot
inline constexpr vaddr play_tick_acc = 0x800E0A99;    // s8
inline constexpr vaddr short_menu = 0x8008FDB8;       // game data byte: resume only
} // namespace pause_state

namespace round_end_state {
inline constexpr vaddr argument = 0x800E0A86;         // s8: the last round_end's argument
inline constexpr vaddr results_stick = 0x8008FF3C;    // s8: controller 1's stick x last frame
inline constexpr vaddr results_rooms = 0x800AB7BC;    // game data: {room s16, entrance won, entrance lost}
inline constexpr uint32_t results_field = 7;          // game kind record: results room, -1 none, -2 on the spot
// Results screen states, in frontend::place_request.
inline constexpr uint8_t waiting = 0, place = 1, shown = 2, shown_from_page = 3, shown_after_tie = 4;
inline constexpr int32_t untouched_ticks = 2401;
} // namespace round_end_state

GAME_ROUTINE(pause_menu_update, 0x151DDC20, void());

// Fades the round out.
GAME_ROUTINE(round_end, 0x151E53E8, void(uint8_t argument));
GAME_ROUTINE(mp_round_finish, 0x151E4BD8, void());
GAME_ROUTINE(mp_results_screen, 0x151E43DC, void());
GAME_ROUTINE(results_page_direct, 0x151E2284, void());
GAME_ROUTINE(frontend_back_to_menu, 0x151E4E00, void());

} // namespace game
