#pragma once
// The controllers once per frame: ports to player slots, buttons pressed
// since the last frame for the game and for the menus, the stick's dead
// zone, recorded demo input, and the rumble motors' pulse patterns. Also the
// controller timer that asks for the next read and the save service that
// runs right after each read.
#include "game/kit.h"

namespace game {

namespace pad_state {
inline constexpr vaddr port_of_player = 0x80084060;     // 4 bytes; 4 or more: none
inline constexpr vaddr controller_read_done = 0x80084064;
inline constexpr vaddr eeprom_probe_result = 0x80084068;
inline constexpr vaddr status = 0x800BE2C0;             // 4 bytes per port: u16 type, status, error
inline constexpr vaddr queue_slots = 0x800BE2D0;        // 8 words
inline constexpr vaddr game_previous = 0x800BE700;      // u16 per player
inline constexpr vaddr menu_previous = 0x800BE708;
inline constexpr vaddr game_pressed = 0x800BE710;
inline constexpr vaddr buttons_before = 0x800BE718;
inline constexpr vaddr injected = 0x800BE720;           // u16 per port
inline constexpr vaddr controller_state_ptr = 0x800BE728;
inline constexpr vaddr controller_count = 0x800BE72C;
inline constexpr vaddr pad_table = 0x800BE730;          // 4 pointers
inline constexpr vaddr connected = 0x800BE740;          // bit per port
inline constexpr vaddr game_pads = 0x800BE748;          // 6 bytes per player
inline constexpr vaddr motor_records = 0x800BE760;      // 104 bytes per port
inline constexpr uint32_t motor_record_size = 104;
inline constexpr vaddr controller_queue = 0x800BE900;
inline constexpr vaddr menu_pads = 0x800BE918;
inline constexpr vaddr menu_pressed = 0x800BE930;
inline constexpr vaddr rumble_reprobe = 0x800BE938;
inline constexpr vaddr rumble_request = 0x800BE93C;     // byte per port
inline constexpr vaddr rumble_previous = 0x800BE940;
inline constexpr vaddr rumble_present = 0x800BE944;
inline constexpr vaddr rumble_running = 0x800BE948;
inline constexpr vaddr rumble_phase = 0x800BE950;       // float per port
inline constexpr vaddr rumble_on = 0x800BE960;
inline constexpr vaddr rumble_off = 0x800BE970;
inline constexpr vaddr rumble_period = 0x800BE980;
inline constexpr vaddr queue_message = 0x800BE990;
inline constexpr vaddr si_event_message = 0x800BE9E0;
inline constexpr vaddr controllers_started = 0x8002AAE4;
inline constexpr vaddr player_count = 0x8008FD90;       // s8
inline constexpr vaddr frontend_screens = 0x800E0B94;   // two bytes; 2: the demo screen
inline constexpr vaddr rumble_hold = 0x800BEAC0;        // four bytes that freeze the motors
inline constexpr vaddr rumble_stop_request = 0x800BEAC3;
inline constexpr vaddr rumble_stop_byte = 0x800E0A00;
inline constexpr vaddr frame_time = 0x800BE9A4;
inline constexpr vaddr frame_ticks_word = 0x800BE9E4;
inline constexpr vaddr current_room_word = 0x800BE9F0;
inline constexpr vaddr controller_timer = 0x800BE6E0;
inline constexpr vaddr scheduler_queue = 0x8003B218;
inline constexpr vaddr count_rate = 0x8002BD10;         // u64
inline constexpr vaddr strength_spread = 0x80096960;    // float, game data
inline constexpr vaddr demo_table = 0x800E0A70;
inline constexpr vaddr demo_index = 0x800E0A74;
inline constexpr vaddr demo_surplus = 0x800E0BD2;
inline constexpr uint32_t demo_last = 499;
inline constexpr uint32_t frontend_room = 29;
inline constexpr uint32_t start_button = 0x1000;
inline constexpr uint32_t controller_read_message = 6;
} // namespace pad_state

// -> the pad pointer table.
GAME_ROUTINE(controller_queue_setup, 0x150061B0, Ptr());
GAME_ROUTINE(controller_start, 0x15006234, void());
// Returns at once; the queue set-up calls it last.
GAME_ROUTINE(func_15007644, 0x15007644, void());
// -> the pad pointer table.
GAME_ROUTINE(controller_update, 0x1501BBB8, Ptr());
GAME_ROUTINE(rumble_pulse_start, 0x1501C0F0, void(uint8_t player, float on, float off));
GAME_ROUTINE(rumble_stop, 0x1501C17C, void(uint8_t player));
GAME_ROUTINE(rumble_stop_all, 0x1501C53C, void());
GAME_ROUTINE(rumble_update, 0x1501C1B0, void());
GAME_ROUTINE(controller_timer_start, 0x1501BB20, void());
// Strength 0..8.
GAME_ROUTINE(rumble_pulse_set, 0x1501C010, void(uint8_t player, uint8_t strength));
GAME_ROUTINE(demo_input_playback, 0x151DD8C0, void());
// The save service: one pending request per call.
GAME_ROUTINE(func_1501C57C, 0x1501C57C, void());

// A stick reading with the dead zone applied.
int8_t stick_dead_zone(int8_t v);

} // namespace game
