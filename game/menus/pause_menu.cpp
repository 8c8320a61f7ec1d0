/*
 * Runs the pause menu and the clocks that depend on it, one step per call of pause_menu_update. A
 * step counts down the debounce, may raise a pause request, advances the play time and round
 * clock, and then stops early while the menu is closing or the game is not paused. Otherwise it
 * reads the stick, draws the menu and finally acts on the buttons. Cursor, answer and last stick
 * position live in game memory between calls. The pause flag itself is only read here; opening and
 * closing work through the request byte.
 */
#include <algorithm>

#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/play_menus.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/framework/save_records.h"
#include "game/menus/screen_fades.h"

namespace game {

namespace fe = frontend;
namespace ps = pause_state;

namespace {

constexpr vaddr real_ticks = 0x800BEA08;
constexpr vaddr cutscene_stage = 0x800C35E8, cutscene_hold = 0x800C3683;
constexpr vaddr current_script = 0x800D2E48;
constexpr vaddr overlay_alpha = 0x8008FDCC;  // halfword; its low byte
constexpr vaddr clock_format = 0x800AB7D4, resume_only_format = 0x800AB7DC, title_format = 0x800AB7E0,
                resume_format = 0x800AB7E4, restart_question = 0x800AB7E8, quit_question = 0x800AB7EC,
                restart_format = 0x800AB7F0, quit_format = 0x800AB7F4, yes_format = 0x800AB7F8,
                no_format = 0x800AB7FC;
constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_start = 0x1000;
constexpr uint32_t moved_sound = 1581, entered_sound = 1280;
constexpr int32_t paused_script = 199, cutscene_room = 24, short_menu_room = 34;

// A stick crossing +-30 from inside; held to one side it crosses once.
bool stick_edge(int32_t before, int32_t now) { return (before < 31 && now >= 31) || (before >= -30 && now < -30); }

struct PadNow {
    int32_t x, y;
};
PadNow pad_stick(uint8_t* rdram, uint32_t controller) {
    const vaddr pad = fe::pad_state + 6 * controller;
    return {read_s8(rdram, pad + 2), read_s8(rdram, pad + 3)};
}

// In the one room and stage tested here a running fade does not block pausing, and the fade
// routine is not even called. The hold byte still blocks in any cutscene.
bool pausing_blocked(uint8_t* rdram, recomp_context* ctx) {
    const bool cutscene = read_u8(rdram, fe::cutscene_flag) == 1;
    const bool held_scene = cutscene && read_s32(rdram, fe::current_room) == cutscene_room &&
                            read_u8(rdram, cutscene_stage) == 1;
    if (!held_scene && fn::fade_all_views_active(rdram, ctx) != 0) return true;
    return cutscene && read_u8(rdram, cutscene_hold) != 0;
}

void close_menu(uint8_t* rdram) {
    // Closing is delayed: pause_menu_update counts 5 down to 4, 3, 2, 1 and drops the request on
    // reaching 1, so the fourth update after this one ends the pause. The debounce runs longer,
    // which keeps the same press from opening the menu again.
    write_u8(rdram, ps::close_timer, 5);
    write_u8(rdram, ps::debounce, 10);
}

void try_open(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, match::last_view_index);
    const uint32_t out = read_u16(rdram, match::players_out);
    // The lowest numbered controller pressing start wins and becomes the one that steers the menu.
    // A player whose bit is set in the out mask cannot pause.
    for (int32_t c = 0; c <= last && c < 4; c++) {
        const uint32_t pad = static_cast<uint32_t>(c);
        if ((read_u16(rdram, fe::pad_pressed + 2 * pad) & button_start) == 0 || (out >> pad & 1) != 0) continue;
        write_u8(rdram, ps::request, 1);
        write_u8(rdram, ps::rumble_stop, 1);
        write_u8(rdram, ps::controller, static_cast<uint8_t>(pad));
        write_u8(rdram, fe::menu_cursor, 0);
        // Remembering the current position keeps a stick already held sideways from moving the
        // cursor on the first menu step.
        write_u8(rdram, ps::stick_x, static_cast<uint8_t>(pad_stick(rdram, pad).x));
        write_u8(rdram, ps::debounce, 10);
        return;
    }
}

void count_play_time(uint8_t* rdram) {
    int32_t acc = read_s8(rdram, ps::play_tick_acc) + read_s32(rdram, fe::frame_ticks);
    // At most one second is taken per call, so a frame must stay under 60 ticks. With 58 stored
    // and 3 new ticks, one second is added and 1 is carried.
    if (acc >= 60) {
        acc -= 60;
        write_u32(rdram, ps::play_seconds, read_u32(rdram, ps::play_seconds) + 1);
    }
    write_u8(rdram, ps::play_tick_acc, static_cast<uint8_t>(acc));
}

// A timed multiplayer round loses the real ticks of each unpaused frame and
// shows what is left as minutes and seconds.
void run_round_clock(uint8_t* rdram, const MenuText& text) {
    // A frame longer than what is left ends at 0 rather than below it.
    const int32_t left = std::max(read_s32(rdram, match::round_time_left) - read_s32(rdram, real_ticks), 0);
    write_u32(rdram, match::round_time_left, static_cast<uint32_t>(left));
    const int32_t s = left / 60;
    text.colour({255, 255, 255}, 255);
    // The clock holds 60 ticks a second: 11100 left is 185 seconds, shown as 3 and 5. With a
    // single view it sits near the bottom, otherwise at height 100.
    text.print(135, read_s32(rdram, match::last_view_index) == 0 ? 198 : 100, 0x80, clock_format, s / 60, s % 60);
}

} // namespace

RECOMP_FUNC void pause_menu_update(uint8_t* rdram, recomp_context* ctx) {
    const MenuText text{rdram, ctx};
    write_u8(rdram, fe::fade_level, 0);
    const bool blocked = pausing_blocked(rdram, ctx);
    const bool short_menu = read_s32(rdram, fe::current_room) == short_menu_room || read_u8(rdram, ps::short_menu) != 0;
    if (read_s8(rdram, ps::debounce) > 0) write_u8(rdram, ps::debounce, static_cast<uint8_t>(read_s8(rdram, ps::debounce) - 1));

    // Sampled before try_open, which raises just the request, so the menu cannot be drawn in the
    // step that opens it unless the flag was already set.
    const bool paused = read_u8(rdram, ps::flag) != 0;
    if (!paused && read_u8(rdram, ps::request) == 0 && read_s8(rdram, ps::debounce) == 0 && !blocked) try_open(rdram);
    if (!paused && read_s32(rdram, current_script) != paused_script) count_play_time(rdram);

    const bool multiplayer = read_u8(rdram, match::multiplayer_room) != 0;
    // Testing the request rather than the flag stops the round clock as soon as a pause is asked
    // for.
    if (multiplayer && read_u8(rdram, ps::request) == 0 &&
        read_s8(rdram, match_option(match::opt_time_limit)) >= match::timed_minimum) {
        run_round_clock(rdram, text);
    }
    // While closing, the menu is neither drawn nor steered.
    if (read_s8(rdram, ps::close_timer) > 0) {
        const int8_t t = static_cast<int8_t>(read_s8(rdram, ps::close_timer) - 1);
        write_u8(rdram, ps::close_timer, static_cast<uint8_t>(t));
        if (t < 2) write_u8(rdram, ps::request, 0);
        return;
    }
    if (!paused) return;

    const uint32_t controller = read_u8(rdram, ps::controller) & 3;
    // During the debounce all buttons read as released, but the stick still moves the cursor.
    const uint16_t buttons = read_s8(rdram, ps::debounce) != 0 ? 0 : read_u16(rdram, fe::pad_pressed + 2 * controller);
    write_u16(rdram, fe::buttons, buttons);

    // Cursor values below items are menu entries: 0 resume, then quit, or restart and quit in
    // multiplayer. Values from items up are questions: items itself asks about restarting,
    // anything above it about quitting.
    const int32_t items = multiplayer ? 3 : 2;
    const int32_t base = multiplayer ? -36 : 5;
    int32_t cursor = read_s8(rdram, fe::menu_cursor);
    int32_t confirm = read_s8(rdram, ps::confirm);
    uint32_t sound = 0;

    const PadNow stick = pad_stick(rdram, controller);
    const int32_t before_x = read_s8(rdram, ps::stick_x), before_y = read_s8(rdram, ps::stick_y);
    if (cursor < items) {
        if (stick_edge(before_x, stick.x)) {
            // Sideways movement goes from resume to entry 1 and from any other entry back to
            // resume. Restart and quit are told apart by the vertical test that follows.
            cursor = cursor == 0 ? 1 : 0;
            sound = moved_sound;
        }
        if (multiplayer && cursor != 0 && stick_edge(before_y, stick.y)) {
            cursor = cursor == 1 ? 2 : 1;
            sound = moved_sound;
        }
    } else if (stick_edge(before_x, stick.x)) {
        confirm ^= 1;
        sound = moved_sound;
    }
    write_u8(rdram, ps::stick_x, static_cast<uint8_t>(stick.x));
    write_u8(rdram, ps::stick_y, static_cast<uint8_t>(stick.y));

    const int32_t y0 = base + 115;
    text.colour({255, 255, 255}, read_u16(rdram, overlay_alpha) & 0xFF);
    if (short_menu) {
        // Pinning the cursor to 0 before the buttons are handled means A can only resume here; the
        // questions stay out of reach.
        cursor = 0;
        text.print(148, y0, 1, resume_only_format, 13);
    } else {
        text.print(148, y0, 1, title_format, 26);
        if (cursor < items) text.print(213, y0, 1, resume_format, cursor == 0 ? 13 : 12);
        text.pen(148, base + 85);
        if (cursor == items) text.print_here(restart_question, 50);
        if (cursor > items) text.print_here(quit_question, 51);
    }
    text.pen(83, y0);
    if (cursor < items && !short_menu) {
        if (multiplayer) {
            text.print(83, base + 99, 1, restart_format, cursor == 1 ? 34 : 33);
            text.print(83, base + 130, 1, quit_format, cursor == 2 ? 15 : 14);
        } else {
            text.print(83, y0, 1, quit_format, cursor == 1 ? 15 : 14);
        }
    }
    if (cursor >= items) {
        // With confirm 1 the texts are 32 and 29, with 0 they are 31 and 30, so one value switches
        // both answers in opposite directions.
        text.print(108, y0, 1, yes_format, 31 + confirm);
        text.print(188, y0, 1, no_format, 30 - confirm);
    }

    // Buttons act after drawing, so a change of entry shows in the next step.
    if (cursor < items) {
        // B always closes; A closes on resume and opens the question elsewhere.
        if ((buttons & (button_start | button_b)) != 0 || (cursor == 0 && (buttons & button_a) != 0)) {
            close_menu(rdram);
        } else if ((buttons & button_a) != 0) {
            // A question opens on no, so pressing A twice by accident does not quit.
            confirm = 0;
            // Multiplayer turns 1 into 3 and 2 into 4; otherwise 1 becomes 3, which is above items
            // and so the quit question. In both cases taking 2 off returns to the entry it came
            // from.
            cursor += items - 1 + (multiplayer ? 0 : 1);
            sound = entered_sound;
        }
    } else if ((buttons & button_a) != 0 && confirm == 1) {
        write_u8(rdram, fe::screen, fe::fade_out_screen);
        write_u32(rdram, fe::deferred_action, fn::pause_quit_to_frontend.address);
        write_u8(rdram, fe::fade_speed, 8);
        const vaddr record = read_u32(rdram, fe::record);
        if (multiplayer) {
            if (record != 0) write_u8(rdram, record + frontend_record::mp_step, 4);
            if (cursor == items) {
                write_u8(rdram, match::round_restart_flag, 1);
                // Replaces the quit address stored above; the restart flag makes game_round_start
                // take the partner entries out first.
                write_u32(rdram, fe::deferred_action, fn::game_round_start.address);
            }
        } else if (read_s8(rdram, fe::chosen_slot) >= 0) {
            fn::save_request(rdram, ctx, static_cast<int32_t>(read_s8(rdram, fe::chosen_slot)));
        }
        cursor = 0;
        write_u8(rdram, match::participant_kinds, 0);
        sound = entered_sound;
    } else if ((buttons & button_a) != 0) {
        cursor -= 2;
        sound = entered_sound;
    } else if ((buttons & button_b) != 0) {
        cursor -= 2;
    }
    write_u8(rdram, fe::menu_cursor, static_cast<uint8_t>(cursor));
    write_u8(rdram, ps::confirm, static_cast<uint8_t>(confirm));
    if (sound != 0) fn::sound_play(rdram, ctx, sound, 24000, 64, 0, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(pause_menu_update, 0x151DDC20, 0),
};
} // namespace

extern const FunctionTable pause_menu_functions = functions;

} // namespace game
