#pragma once
// The task select screen: the game's task records as a scrolling, centred
// list of names over the game picture, with a button combination that
// clears the whole game progress.
#include "game/kit.h"

namespace game {

namespace task_select {
inline constexpr vaddr selected = 0x80084498;       // u8, kept across rooms
inline constexpr vaddr scroll_dir = 0x80084488;     // s32: 1 up, -1 down, 0 none
inline constexpr vaddr clear_timer = 0x8008448C;    // s32 ticks
inline constexpr vaddr blink_timer = 0x80084490;    // s8
inline constexpr vaddr blink_phase = 0x80084494;    // u8
inline constexpr vaddr stick_timer = 0x80084484;    // s16 frames
inline constexpr vaddr scroll_offset = 0x800C6850;  // float -11..11
inline constexpr vaddr setup_list = 0x800859A0;     // game data display list
inline constexpr vaddr clear_text = 0x80098930, header_text = 0x80098944, blink_text = 0x80098948,
                       empty_text = 0x8008449C;
inline constexpr vaddr pad_new_buttons = 0x800BE710;  // u16 per pad
inline constexpr vaddr pad_records = 0x800BE728;      // word: table of pad record addresses
inline constexpr vaddr screen_width = 0x800BE620;
inline constexpr uint32_t max_rows = 19;
inline constexpr int32_t still_open = -2, cancelled = -1;
} // namespace task_select

// -> -2 open, -1 cancelled, or the chosen task record.
GAME_ROUTINE(task_menu_draw, 0x1503FB40, int32_t(Out list_end, uint16_t cancel, uint16_t confirm));
// The stick as repeated single steps.
GAME_ROUTINE(stick_repeat_dir, 0x1503F9F0, void(int16_t pad, OutTo<int16_t> x, OutTo<int16_t> y));
GAME_ROUTINE(task_select_reset, 0x1503FB08, void());

} // namespace game
