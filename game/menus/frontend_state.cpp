/*
 * Updates the menu room once per call. func_151DE8F0 first advances the staged loading, then
 * handles a pending scene start, turns raw pads into menu input flags, and finally runs the screen
 * for the station in view or the multiplayer step. The order matters: the notice and the screens
 * read flags built earlier in the same call, and a scene start or a cutscene returns before any
 * screen runs. The camera's flight decides between resetting the menu state and running a screen.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/menus/frontend.h"
#include "game/kit.h"
#include "game/audio/music_handlers.h"
#include "game/framework/save_records.h"
#include "game/hud/text_queue.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "game/modes/scene_player.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

constexpr int32_t startup_steps = 5;
constexpr int32_t repeat_first = 51, repeat_next = 40;  // ticks: first repeat after 51, then every 11

// Screen routines of each group: group 0 by the station in view, from
// station 1 (stations 0 and 6 run none), group 1 by the multiplayer step.
using Screen = RoutineOf<void()>;
constexpr Screen group0_screens[5] = {fn::options_screen_update, fn::chapter_screen_update, fn::slot_screen_update,
                                      fn::slot_screen_update, fn::slot_screen_update};
constexpr Screen group1_screens[6] = {fn::game_kind_screen_update, fn::frontend_team_page, fn::rules_screen_update,
                                      fn::results_page_direct, fn::join_screen_update,
                                      fn::computer_players_screen_update};

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, fe::frame_ticks); }

// Issues one load request per call: steps 0 to 3 pass their number to load_request, and step 4
// asks for the multiplayer settings. At step 5 the sequence is over, and the options are requested
// on each call until they are marked as loaded.
void run_startup_step(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t step = read_u8(rdram, fe::startup_step);
    if (step < startup_steps) {
        if (step == 0) {
            fn::code_keys_load(rdram, ctx);
            fn::save_slots_reset_info(rdram, ctx);
            fn::frontend_scenery_set(rdram, ctx);
            fn::frontend_figures_forget(rdram, ctx);
        }
        if (step < 4) {
            fn::load_request(rdram, ctx, step);
        } else {
            fn::mp_settings_load_request(rdram, ctx);
        }
        write_u8(rdram, fe::startup_step, static_cast<uint8_t>(step + 1));
    } else if (read_s8(rdram, fe::options_loaded) == 0) {
        fn::frontend_options_load_request(rdram, ctx);
    }
}

void face_first_camera(uint8_t* rdram) { write_u32(rdram, read_u32(rdram, fe::camera_records) + 0x2C, 0x00080000); }

void compact_participants(uint8_t* rdram) {
    const int32_t n = read_s8(rdram, fe::removal_count);
    if (n == 0) return;
    // Entries n to 2n - 1 are dropped and the later ones move down by n. With n = 2, entries 4 to
    // 15 move to 2 to 13, while 14 and 15 keep their old values. From n = 8 on there is nothing
    // left to move.
    if (n > 0 && n < 16 - n) {
        // Source and destination overlap, so the copy must run upwards; running down would
        // overwrite entries before they were read.
        for (int32_t k = 0; k <= 15 - 2 * n; k++) {
            for (vaddr table : {fe::participant_table, fe::player_team_table}) {
                // Both tables share one index per participant, so they have to shift together.
                write_u8(rdram, table + n + k, read_u8(rdram, table + 2 * n + k));
            }
        }
    }
    write_u8(rdram, fe::removal_count, 0);
}

// A held stick repeats: the timer passes 51 ticks, restarts at 40, and the
// remembered position forgets the push so the next frame sees a new edge.
void repeat(uint8_t* rdram, vaddr remembered, vaddr timer, bool blocked) {
    const int8_t v = read_s8(rdram, remembered);
    if (v >= -49 && v <= 49) {
        write_u8(rdram, timer, 0);
        return;
    }
    // A blocked stick keeps its remembered push, so it gives no new edge until it has returned to
    // the centre.
    if (blocked) return;
    const int32_t t = read_s8(rdram, timer) + ticks(rdram);
    if (t >= repeat_first) {
        write_u8(rdram, timer, repeat_next);
        // The next call then sees a move from 0 to the held position, which build_input_flags
        // reports as a fresh push.
        write_u8(rdram, remembered, 0);
    } else {
        write_u8(rdram, timer, static_cast<uint8_t>(t));
    }
}

void build_input_flags(uint8_t* rdram, vaddr r) {
    const bool fading = read_u8(rdram, fe::fade_level) != 0;
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr px_at = r + fr::stick_x + i, py_at = r + fr::stick_y + i;
        uint16_t flags = 0;
        // During a fade no flags are raised and the remembered sticks are zeroed, so a stick still
        // held when the fade ends counts as a new push.
        if (fading) {
            write_u8(rdram, px_at, 0);
            write_u8(rdram, py_at, 0);
        } else {
            const int8_t px = read_s8(rdram, px_at), py = read_s8(rdram, py_at);
            const int8_t x = read_s8(rdram, fe::pad_state + 6 * i + 2), y = read_s8(rdram, fe::pad_state + 6 * i + 3);
            // A direction is flagged only when the stick crosses from inside the threshold of 50:
            // -30 then -60 gives down, but -60 then -70 gives nothing.
            if (py >= -49 && y <= -50) flags |= menu_input::down;
            if (py <= 49 && y >= 50) flags |= menu_input::up;
            if (px >= -49 && x <= -50) flags |= menu_input::left;
            if (px <= 49 && x >= 50) flags |= menu_input::right;
            const uint16_t pressed = read_u16(rdram, fe::pad_pressed + 2 * i);
            if ((pressed & 0x9000) != 0) flags |= menu_input::confirm;
            if ((pressed & 0x4000) != 0) flags |= menu_input::back;
            if ((pressed & 0x0002) != 0) flags |= menu_input::c_left;
            if ((pressed & 0x0001) != 0) flags |= menu_input::c_right;
            // Stored after the comparisons above, which need the previous position.
            write_u8(rdram, py_at, static_cast<uint8_t>(y));
            write_u8(rdram, px_at, static_cast<uint8_t>(x));
        }
        write_u16(rdram, r + fr::pad_flags + 2 * i, flags);
        const uint8_t block = read_u8(rdram, fe::stick_repeat_block);
        // Centring the stick sideways lifts this pad's block. Each pad has its own bit, so the
        // others keep theirs.
        if (const int8_t x = read_s8(rdram, px_at); x >= -49 && x <= 49) {
            write_u8(rdram, fe::stick_repeat_block, static_cast<uint8_t>(block & ~(1u << i)));
        }
        // The block applies to sideways repeats only; up and down always repeat.
        repeat(rdram, px_at, r + fr::repeat_x + i, (block >> i & 1) != 0);
        repeat(rdram, py_at, r + fr::repeat_y + i, false);
    }
    // Menus that read the single input field follow the first pad alone.
    write_u16(rdram, r + fr::input, read_u16(rdram, r + fr::pad_flags));
}

// The notice fades in, holds at full opacity until confirmed, then fades out.
void timed_notice(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    int32_t t = read_s16(rdram, fe::notice_timer);
    if (t <= 0) return;
    // The timer counts down, so the highest values are the fade-in and the lowest the fade-out.
    t -= ticks(rdram);
    if (t >= 61) {
        int32_t a;
        if (t >= 181) {
            // Fade-in: t = 211 gives 7, t = 200 gives 95 and t = 180 is fully opaque.
            a = std::max(255 - (t - 180) * 8, 0);
        } else {
            a = std::min((t - 60) * 8, 255);
            // Snapping back to 140 on each call is what holds the notice. Below 121 this no longer
            // applies and the timer runs out.
            if (a == 255 && t >= 121) t = 140;
        }
        // 120 lies just below the hold, so the notice stays opaque for a moment and then fades,
        // with t = 70 giving 80.
        if (r != 0 && (read_u16(rdram, r + fr::input) & menu_input::confirm) != 0) t = 120;
        // Without a text bank the notice is not printed, but its timer still advances.
        const vaddr texts = read_u32(rdram, frontend_bank::texts);
        if (texts != 0) {
            // Three quarters of the computed alpha are used, so a full 255 prints at 192.
            fn::text_colour(rdram, ctx, 255, 50, 50, a - (a >> 2));
            fn::print_text(rdram, ctx, 148, 192, 0x81, ptr(read_u32(rdram, texts + 0x23C)));
        }
    }
    write_u16(rdram, fe::notice_timer, static_cast<uint16_t>(t));
}

// Runs on each update while the flight is below one half, so a screen always begins with fresh
// cursors, scroll and participants. Only participant 0 starts with 0, matching the joined count of
// 1; the other entries get 0xFF.
void reset_menu_state(uint8_t* rdram, vaddr r) {
    write_u8(rdram, fe::screen_fade_request, 0xFF);
    write_u8(rdram, fe::screen_alpha, 255);
    write_u8(rdram, r + fr::mp_step, 0);
    write_u8(rdram, r + fr::kind_cursor, 0);
    write_u8(rdram, fe::joined_count, 1);
    for (uint32_t i = 0; i < 16; i++) {
        write_u8(rdram, fe::participant_table + i, i == 0 ? 0 : 0xFF);
        write_u8(rdram, fe::player_team_table + i, 0);
    }
    write_u8(rdram, fe::menu_cursor, 0);
    write_u8(rdram, fe::option_list_cursor, 0);
    for (vaddr f : {fe::option_scroll, fe::option_scroll_speed, fe::option_arrow_phase}) write_f32(rdram, f, 0.0f);
    write_u8(rdram, fe::option_arrow_row, 0);
}

void run_station_screen(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    const int8_t group = read_s8(rdram, r + fr::group);
    if (group == 0) {
        const int8_t station = read_s8(rdram, r + fr::in_view);
        // Looking at any other station sends the options screen back to its first page.
        if (station != 1) write_u8(rdram, fe::options_page, 0);
        // The range test guards the table index: stations 0 and 6 run no screen, and station 1
        // uses entry 0.
        if (station >= 1 && station <= 5) group0_screens[station - 1](rdram, ctx);
    } else if (group == 1) {
        write_u8(rdram, fe::chosen_slot, 0xFF);
        const int8_t step = read_s8(rdram, r + fr::mp_step);
        if (step >= 0 && step < 6) group1_screens[step](rdram, ctx);
    }
}

} // namespace

RECOMP_FUNC void func_151DE8F0(uint8_t* rdram, recomp_context* ctx) {
    run_startup_step(rdram, ctx);
    // Comes after the startup step, so loading goes on even in the call that only starts the
    // scene.
    if (read_u8(rdram, fe::place_request) != 0) {
        face_first_camera(rdram);
        fn::scene_start(rdram, ctx, read_u32(rdram, fe::current_room), 1, 0, 0, 0);
        write_u8(rdram, fe::place_request, 0);
        return;
    }
    compact_participants(rdram);
    // Read after run_startup_step, so the call that issues the fifth request already counts as
    // started.
    const bool started = read_u8(rdram, fe::startup_step) == startup_steps;
    if (started) fn::frontend_fade_in_step(rdram, ctx);

    const vaddr r = read_u32(rdram, fe::record);
    if (r != 0) build_input_flags(rdram, r);

    if (read_u8(rdram, fe::cutscene_flag) == 1) {
        write_u32(rdram, fe::cutscene_word, 0);
        if (read_s32(rdram, fe::room_timer) < 1350 && read_u16(rdram, fe::pad_pressed) != 0) {
            write_u8(rdram, fe::cutscene_skip, 1);
        }
        // The menu stays idle during a cutscene; a press before tick 1350 only sets the skip flag.
        return;
    }
    timed_notice(rdram, ctx, r);
    face_first_camera(rdram);
    fn::sound_post_request(rdram, ctx, 4, r != 0 ? read_s8(rdram, r + fr::group) : 0);
    if (r == 0 || !started) return;

    // Saved before the screens run, so a change of step they make can be seen by comparison.
    write_u8(rdram, r + fr::mp_prev_step, read_u8(rdram, r + fr::mp_step));
    const float flight = read_f32(rdram, r + fr::flight);
    // Zero up to the middle of the flight, 128 at 0.75 and capped at 255 on arrival.
    write_u8(rdram, fe::alpha, static_cast<uint8_t>(std::clamp(trunc_w_s((flight - 0.5f) * 512.0f), 0, 255)));
    if (flight >= 0.5f) {
        // Until the flight is complete the screen already runs and can be steered, but confirm is
        // removed so nothing is chosen on the way.
        if (flight < 1.0f) write_u16(rdram, r + fr::input, read_u16(rdram, r + fr::input) & ~menu_input::confirm);
        run_station_screen(rdram, ctx, r);
    } else {
        reset_menu_state(rdram, r);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_151DE8F0, 0x151DE8F0, 0),
};
} // namespace

extern const FunctionTable frontend_state_functions = functions;

} // namespace game
