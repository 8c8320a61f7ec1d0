/*
 * Runs the front end as a set of numbered screens. frontend_draw blanks locked input, loads the
 * text bank, calls the current screen's routine through a table, then updates the room timer and
 * notes a change of screen. To leave with a fade, a page stores an action address and switches to
 * the fade-out screen; frontend_fade_out_step calls that action once the fade is complete. Fade,
 * pulse and timer steps are scaled by frame_ticks, so their pace follows elapsed ticks and not the
 * number of calls.
 */
#include <algorithm>

#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/kit.h"
#include "game/dialogue/speech.h"
#include "game/framework/script_progress.h"
#include "game/hud/text_queue.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/modes/game_modes.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

constexpr uint32_t drawing_phase = 0x08000000;
// Game data: the iris fade's closure threshold and its two speeds.
constexpr vaddr iris_fade_closure = 0x800ABA2C;
constexpr vaddr iris_fade_speed_early = 0x800ABA30;
constexpr vaddr iris_fade_speed_late = 0x800ABA34;

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, fe::frame_ticks); }

// The action is a game address, not a host pointer, because frontend_fade_out_step later runs it
// through call_address. At speed 8 a fade from 0 reaches 255 after 32 ticks.
void go_to_screen7(uint8_t* rdram, vaddr action) {
    write_u8(rdram, fe::screen, fe::fade_out_screen);
    write_u32(rdram, fe::deferred_action, action);
    write_u8(rdram, fe::fade_speed, 8);
}

// The bank a screen's texts come from.
uint32_t bank_of_screen(uint8_t screen) { return screen == 0 ? 2 : screen == 8 ? 4 : 1; }

} // namespace

void frontend_request_room(uint8_t* rdram, recomp_context* ctx, int32_t room) {
    write_u8(rdram, fe::mode_request_flag, 0);
    fn::func_1501C730(rdram, ctx, 6, room, 0, 0, 1);
}

RECOMP_FUNC void frontend_enter(uint8_t* rdram, recomp_context* ctx) {
    frontend_copy_option_defaults(rdram);
    write_u32(rdram, fe::room_timer, 0);
    fn::frontend_message_reset(rdram, ctx);
    // A record that is already set is neither replaced nor cleared here, so its contents carry
    // over when the front end is entered again.
    if (read_u32(rdram, fe::record) == 0) {
        write_u32(rdram, fe::record, frontend_record::home);
        fn::frontend_record_clear(rdram, ctx);
    }
    fn::game_progress_clear(rdram, ctx);
    write_u8(rdram, fe::screen, 11);
    frontend_request_room(rdram, ctx, fe::entry_room);
    write_u8(rdram, fe::prev_screen, 11);
}

RECOMP_FUNC void frontend_draw(uint8_t* rdram, recomp_context* ctx) {
    // Remembered before the routine runs, because the routine may write a new screen number and
    // the comparison below needs the old one.
    const uint8_t s = read_u8(rdram, fe::screen);
    write_u32(rdram, fe::run_phase, drawing_phase);
    write_u8(rdram, fe::dialogue_text_limit, 255);
    fn::text_set_flags(rdram, ctx, 0x81);
    write_u16(rdram, fe::buttons, read_u16(rdram, fe::pad_pressed));
    // Counts calls, not ticks: a lock of 2 hides the buttons from the screen routine on this call
    // and the next. The clearing has to follow the copy from pad_pressed, which would otherwise
    // bring the buttons back.
    if (const int8_t lock = read_s8(rdram, fe::input_lock); lock != 0) {
        write_u8(rdram, fe::input_lock, static_cast<uint8_t>(lock - 1));
        write_u16(rdram, fe::buttons, 0);
    }
    fn::frontend_messages_load(rdram, ctx, bank_of_screen(s));
    call_address(rdram, ctx, read_u32(rdram, fe::screen_routines + 4 * read_u8(rdram, fe::screen)));
    const uint8_t now = read_u8(rdram, fe::screen);
    // While the fade-out screen is current the timer stands still and prev_screen is kept, so
    // anything timed by the room holds its state during the fade.
    if (now != fe::fade_out_screen) {
        write_u32(rdram, fe::room_timer, static_cast<uint32_t>(read_s32(rdram, fe::room_timer) + ticks(rdram)));
        if (now != s) {
            write_u8(rdram, fe::prev_screen, s);
            // Zeroed after the ticks were added, so the new screen's first call sees a timer of
            // exactly 0.
            write_u32(rdram, fe::room_timer, 0);
        }
    }
    write_u32(rdram, fe::run_phase, 0);
}

RECOMP_FUNC void frontend_fade_in_step(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, fe::screen) == 2) return;
    // The level drops towards 0 without wrapping: 255 at speed 8 with 2 ticks becomes 239.
    if (const int32_t level = read_u8(rdram, fe::fade_level); level != 0) {
        write_u8(rdram, fe::fade_level,
                 static_cast<uint8_t>(std::max(level - ticks(rdram) * read_u8(rdram, fe::fade_speed), 0)));
    }
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0 || read_u8(rdram, r + fr::station) != 0) return;
    const float flight = read_f32(rdram, r + fr::flight);
    // Moving away from station 0 replaces the level just computed. The second half of the flight
    // darkens the screen: 0.75 gives 131, and the cap of 255 is reached shortly before 1.0.
    if (read_f32(rdram, r + fr::flight_speed) > 0.0f && flight > 0.5f) {
        write_u8(rdram, fe::fade_level, static_cast<uint8_t>(std::min(trunc_w_s((flight - 0.5f) * 524.0f), 255)));
    }
}

RECOMP_FUNC void frontend_fade_out_step(uint8_t* rdram, recomp_context* ctx) {
    const int32_t level = read_u8(rdram, fe::fade_level);
    const uint8_t speed = read_u8(rdram, fe::fade_speed);
    // Uses the level from before this call's step: level 51 gives a brightness of 0.8.
    write_f32(rdram, fe::brightness, 1.0f - static_cast<float>(level) / 255.0f);
    bool complete;
    // Speed 255 is a marker for the iris fade, not a rate. In that mode fade_level counts ticks
    // once the iris has closed past the threshold, and the count also selects the iris speed, with
    // the change at 85.
    if (speed == 255) {
        const float closure = read_f32(rdram, iris_state::closure);
        int32_t next = level;
        if (closure > read_f32(rdram, iris_fade_closure)) {
            next = (level + ticks(rdram)) & 0xFF;
            write_u8(rdram, fe::fade_level, static_cast<uint8_t>(next));
            write_f32(rdram, iris_state::speed,
                      read_f32(rdram, next < 85 ? iris_fade_speed_early : iris_fade_speed_late));
        }
        // Both conditions are needed: the iris must be fully closed and the count must have
        // reached 110.
        complete = closure >= 1.0f && next >= 110;
    } else if (level == 255) {
        // The call that raises the level to 255 does not finish the fade; the next one does, so
        // the action runs one call later.
        complete = true;
    } else {
        write_u8(rdram, fe::fade_level, static_cast<uint8_t>(std::min(level + ticks(rdram) * speed, 255)));
        complete = false;
    }
    if (!complete) return;
    // State is settled before the action is called, so whatever the action writes to these fields
    // stands. Resetting the speed also ends the iris mode.
    write_u8(rdram, fe::fade_level, 255);
    write_u8(rdram, fe::fade_speed, 8);
    write_f32(rdram, fe::brightness, 1.0f);
    call_address(rdram, ctx, read_u32(rdram, fe::deferred_action));
}

RECOMP_FUNC void frontend_pulse_step(uint8_t* rdram, recomp_context* ctx) {
    const bool falling = read_u8(rdram, fe::pulse_falling) != 0;
    int32_t v = read_u8(rdram, fe::pulse) + (falling ? -8 : 8) * ticks(rdram);
    if (v > 255) {
        // Reflects the overshoot instead of clamping it, which keeps the rhythm even: 250 plus 8
        // is 258 and becomes 252, now falling. The lower end mirrors in the same way, -4 becoming
        // 4.
        v = 510 - v;
        write_u8(rdram, fe::pulse_falling, 1);
    } else if (v < 0) {
        v = -v;
        write_u8(rdram, fe::pulse_falling, 0);
    }
    write_u8(rdram, fe::pulse, static_cast<uint8_t>(v));
}

RECOMP_FUNC void frontend_timed_page(uint8_t* rdram, recomp_context* ctx) {
    fn::frontend_fade_in_step(rdram, ctx);
    fn::frontend_pulse_step(rdram, ctx);
    // After 1200 ticks a button press is simulated, so the timeout leaves by the same path as a
    // real press.
    if (read_s32(rdram, fe::room_timer) >= 1201) write_u16(rdram, fe::buttons, read_u16(rdram, fe::buttons) | 0x8000);
    if (read_u16(rdram, fe::buttons) != 0) go_to_screen7(rdram, fn::frontend_back_to_menu.address);
}

RECOMP_FUNC void frontend_press_to_menu(uint8_t* rdram, recomp_context* ctx) {
    if ((read_u16(rdram, fe::buttons) & 0x8020) != 0) write_u8(rdram, fe::screen, 4);
}

RECOMP_FUNC void intro_page_update(uint8_t* rdram, recomp_context* ctx) {
    // A pending placement uses up one whole call: the request is cleared and neither the fade nor
    // the buttons are handled.
    if (read_u8(rdram, fe::place_request) != 0) {
        write_u8(rdram, fe::place_request, 0);
        return;
    }
    fn::frontend_fade_in_step(rdram, ctx);
    const bool cutscene = read_u8(rdram, fe::cutscene_flag) == 1;
    // Only a cutscene waits for a button. With the flag at any other value the page goes straight
    // on to the fade.
    if (read_u16(rdram, fe::buttons) == 0 && cutscene) return;
    if (cutscene && U32(fn::voice_stream_get_state(rdram, ctx)) == 1) {
        fn::voice_stream_set_volume(rdram, ctx, 0, 0x2DE0);
    }
    // The round does not start here; its address is stored and called when the fade-out completes.
    go_to_screen7(rdram, fn::game_round_start.address);
}

RECOMP_FUNC void frontend_goto_screen10(uint8_t* rdram, recomp_context* ctx) { write_u8(rdram, fe::screen, 10); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(intro_page_update, 0x151E4264, 0),
    GAME_FUNC(frontend_goto_screen10, 0x151E4DC4, 0x14),
    GAME_FUNC(frontend_press_to_menu, 0x151E4DD8, 0x28),
    GAME_FUNC(frontend_timed_page, 0x151E4E64, 0x84),
    GAME_FUNC(frontend_fade_out_step, 0x151E4EE8, 0x14C),
    GAME_FUNC(frontend_enter, 0x151E50C8, 0x124),
    GAME_FUNC(frontend_draw, 0x151E51EC, 0x120),
    GAME_FUNC(frontend_fade_in_step, 0x151E530C, 0),
    GAME_FUNC(frontend_pulse_step, 0x151E55A8, 0),
};
} // namespace

extern const FunctionTable frontend_entry_functions = functions;

} // namespace game
