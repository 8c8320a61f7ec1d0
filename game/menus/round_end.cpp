/*
 * Takes a finished multiplayer round to its results and on to a replay or the menus. round_end
 * stores the routine that follows the fade, and mp_round_finish then chooses between a results
 * room, results on the spot and the menu room. From there mp_results_screen is stepped by the
 * state kept in the place request byte: it starts the scene, waits, then fades the results in and
 * offers the choice. The signed results field of the match kind steers the whole path, and nearly
 * every routine here reads or writes the same state byte, so the order of those writes matters.
 */
#include <algorithm>

#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/play_menus.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/dialogue/speech.h"
#include "game/hud/time_displays.h"
#include "game/menus/frontend.h"
#include "game/modes/scene_player.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace m = match;
namespace re = round_end_state;

namespace {

constexpr vaddr overlay_alpha = 0x8008FDCC;      // s16
constexpr vaddr results_skip = 0x800C3C8C;       // u8: 2 leaves the wait at once
constexpr vaddr controller1_stick_x = 0x800BE91A;
constexpr vaddr title_format = 0x800AB8CC, title_rest_format = 0x800AB8D0, race_place_format = 0x800AB8D4,
                race_total_label = 0x800AB8E0, race_best_label = 0x800AB8E4, tie_format = 0x800AB8E8,
                one_human_format = 0x800AB8EC, one_human_result = 0x800AB8F0, team_format = 0x800AB8F4,
                team_won_format = 0x800AB8F8, again_format = 0x800AB8FC, quit_format = 0x800AB900,
                choice_title = 0x800AB904;
// 0x174 / 4 is 93, so first place takes text 94.
constexpr uint32_t place_texts = 0x174 / 4;  // first text of the places in the front-end bank
constexpr uint16_t button_a = 0x8000;
constexpr uint32_t toggle_sound = 0x62D;
constexpr int32_t race_kinds[] = {11, 12};
constexpr uint32_t sides = 4;

vaddr kind_record(uint8_t* rdram) { return match_kind_record(rdram); }
// Zero and up is a row of the results room table; -1 means no results and -2 means results without
// a change of room.
int32_t results_field(uint8_t* rdram) { return read_s8(rdram, kind_record(rdram) + re::results_field); }
bool team_play(uint8_t* rdram) { return read_s8(rdram, kind_record(rdram) + m::kind_team_layout) >= 0; }
// Without a front-end record the kind reads as 0, which callers then treat like a real kind 0.
int32_t game_kind(uint8_t* rdram) {
    const vaddr r = read_u32(rdram, fe::record);
    return r == 0 ? 0 : read_s8(rdram, r + m::game_kind);
}
bool race_kind(uint8_t* rdram) { return std::ranges::find(race_kinds, game_kind(rdram)) != std::end(race_kinds); }
// The team code passes a side here, going through side_of when it starts from a participant, while
// race_rows passes the participant's own index.
int32_t place_of(uint8_t* rdram, uint32_t i) { return read_s8(rdram, m::round_places + i); }
// The entry holds a controller number for a human and a negative value for anything else.
bool human(uint8_t* rdram, uint32_t i) { return read_s8(rdram, m::participant_table + i) >= 0; }
uint32_t side_of(uint8_t* rdram, uint32_t i) { return read_u8(rdram, m::player_team_table + i) & 15; }

// Two or more means a tie; callers ask this only in team play.
uint32_t sides_in_first_place(uint8_t* rdram) {
    uint32_t n = 0;
    for (uint32_t s = 0; s < sides; s++) n += place_of(rdram, s) == 1;
    return n;
}
void set_page(uint8_t* rdram, uint8_t page) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r != 0) write_u8(rdram, r + fr::mp_step, page);
}
void set_state(uint8_t* rdram, uint8_t state) { write_u8(rdram, fe::place_request, state); }
// Whoever played, the front end starts again with one player.
void back_to_one_player(uint8_t* rdram, recomp_context* ctx) {
    fn::controller_map_reset(rdram, ctx);
    write_u8(rdram, m::player_count, 1);
    write_u8(rdram, m::human_count, 1);
}

// A table row is a 16-bit room followed by the entrance for a win and the one for a loss. The
// results field must not be negative, or the row would lie before the table; mp_round_finish sets
// the state that leads here only when it is not.
void place_in_results_room(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entry = re::results_rooms + 4 * static_cast<uint32_t>(results_field(rdram));
    bool won = place_of(rdram, 0) == 1;
    if (game_kind(rdram) == 0) {
        won = false;
        // In kind 0 a first place for the side of any human counts as a win; in the others the
        // place at index 0 decides.
        for (uint32_t i = 0; i < m::participants; i++) won |= human(rdram, i) && place_of(rdram, side_of(rdram, i)) == 1;
    }
    const int32_t entrance = read_s8(rdram, entry + (won ? 2 : 3));
    fn::scene_start(rdram, ctx, static_cast<int32_t>(read_s16(rdram, entry)), entrance, 0, 0, 0);
    // Leaving the placing state at once keeps the next call from starting the scene again.
    set_state(rdram, re::waiting);
}

// Races: a row per human with its place, total time and best lap. The race
// tables hold two entries, so only the first two humans have a row.
void race_rows(uint8_t* rdram, recomp_context* ctx, const MenuText& text) {
    int32_t y = 72;
    for (uint32_t i = 0; i < m::race_entries; i++) {
        // Skipped before y moves on, so the rows close up without a gap.
        if (!human(rdram, i)) continue;
        const uint32_t place = static_cast<uint32_t>(place_of(rdram, i));
        text.print(88, y, 0x81, race_place_format, frontend_text(rdram, place_texts + place));
        fn::hud_print_time(rdram, ctx, 138, y, read_s32(rdram, m::race_total_time + 4 * i), 0x80);
        // The lap is read as signed 16 bits, so the 0xFFFF set at round start arrives as -1, the
        // same value an unset total time has.
        fn::hud_print_time(rdram, ctx, 188, y, static_cast<int32_t>(read_s16(rdram, m::race_best_lap + 2 * i)), 0x80);
        text.print(168, y, 0x80, race_total_label);
        text.print(214, y, 0x80, race_best_label);
        y += 18;
    }
}

void team_result(uint8_t* rdram, const MenuText& text) {
    uint32_t humans = 0;
    for (uint32_t i = 0; i < m::participants; i++) humans += human(rdram, i);
    // The tie has to be ruled out first, because the branches below name a single winner.
    if (sides_in_first_place(rdram) >= 2) {
        text.print(148, 50, 0x81, tie_format, 88);
    } else if (humans == 1) {
        text.print(118, 50, 0x81, one_human_format, 82);
        // With one human the text tells whether that player's side won, and the player is taken to
        // be participant 0.
        text.print(178, 50, 0x81, one_human_result, place_of(rdram, side_of(rdram, 0)) == 1 ? 86 : 87);
    } else {
        for (uint32_t s = 0; s < sides; s++) {
            // If no side holds first place, the loop ends with nothing printed.
            if (place_of(rdram, s) != 1) continue;
            const int32_t c = read_s8(rdram, m::team_colours + s);
            // Colour 2 gives text 78. Colour 4 starts further right, and so does the word after
            // it.
            text.print(c == 4 ? 125 : 113, 50, 0x81, team_format, 76 + c);
            text.print(c == 4 ? 204 : 183, 50, 0x81, team_won_format, 86);
            break;
        }
    }
}

// Play again or quit, by the stick; A or a long wait takes the choice.
void results_choice(uint8_t* rdram, recomp_context* ctx, const MenuText& text) {
    int32_t choice = read_s8(rdram, fe::menu_cursor);
    const int32_t before = read_s8(rdram, re::results_stick), x = read_s8(rdram, controller1_stick_x);
    // The position is stored on each call, so a held stick toggles the choice once, not once a
    // frame.
    if ((before >= -30 && x < -30) || (before < 31 && x >= 31)) {
        choice ^= 1;
        fn::sound_play(rdram, ctx, toggle_sound, 0x4650, 0x40, 0, 0);
    }
    write_u8(rdram, re::results_stick, static_cast<uint8_t>(x));
    text.print(83, 180, 1, again_format, choice == 0 ? 34 : 33);
    text.print(213, 180, 1, quit_format, choice == 1 ? 15 : 14);
    text.print(148, 180, 1, choice_title, 26);

    const bool pressed = (read_u16(rdram, fe::buttons) & button_a) != 0;
    // Without a press and before the time is up, the choice is just remembered for the next call.
    if (!pressed && read_s32(rdram, fe::room_timer) < re::untouched_ticks) {
        write_u8(rdram, fe::menu_cursor, static_cast<uint8_t>(choice));
        return;
    }
    if (read_u8(rdram, fe::cutscene_flag) == 1 && fn::voice_stream_get_state(rdram, ctx) == 1) {
        fn::voice_stream_set_volume(rdram, ctx, 0, 0x2DE0);
    }
    // Running out of time means quit, even with play again highlighted.
    if (!pressed) choice = 1;
    write_u8(rdram, fe::screen, fe::fade_out_screen);
    if (choice == 0) {
        // Must run before the count is cleared, since it reads from it how many entries to take
        // out. With the count at 0, game_round_start has nothing left to remove.
        match_drop_partner_entries(rdram);
        write_u8(rdram, m::removal_count, 0);
        write_u32(rdram, fe::deferred_action, fn::game_round_start.address);
    } else {
        set_page(rdram, 4);
        // Has to be read before the state is overwritten below. Results opened by
        // results_page_direct go straight to screen 3, replacing the fade set above, and need no
        // deferred routine.
        if (read_u8(rdram, fe::place_request) == re::shown_from_page) {
            write_u8(rdram, fe::screen, 3);
        } else {
            write_u32(rdram, fe::deferred_action, fn::frontend_back_to_menu.address);
        }
    }
    write_u8(rdram, fe::menu_cursor, static_cast<uint8_t>(choice));
    write_u8(rdram, fe::fade_speed, 8);
    set_state(rdram, re::waiting);
    back_to_one_player(rdram, ctx);
}

} // namespace

RECOMP_FUNC void round_end(uint8_t* rdram, recomp_context* ctx) {
    const int8_t argument = static_cast<int8_t>(ctx->r4);
    write_u32(rdram, fe::room_timer, 0);
    write_u8(rdram, fe::menu_cursor, 0);
    write_u8(rdram, m::participant_kinds, 0);
    // Outside multiplayer there are no results: the screen changes and nothing below applies.
    if (read_u8(rdram, m::multiplayer_room) == 0) {
        write_u8(rdram, fe::screen, 4);
        return;
    }
    write_u8(rdram, fe::screen, fe::fade_out_screen);
    write_u8(rdram, fe::fade_speed, 8);
    const int32_t field = results_field(rdram);
    // Only a field of -1 skips the results; it selects page 3 and the quit routine, while all
    // other values lead to mp_round_finish.
    set_page(rdram, field != -1 ? 4 : 3);
    write_u32(rdram, fe::deferred_action,
              field != -1 ? fn::mp_round_finish.address : fn::pause_quit_to_frontend.address);

    // Each human's shots go into its hit record (there are four).
    const vaddr record = read_u32(rdram, fe::record);
    // The hit records are 12 bytes each with the shots at +6, and game_round_start clears 48
    // bytes, so a fifth would run past them.
    const uint32_t humans = std::min<uint32_t>(read_u8(rdram, m::human_count), 4);
    for (uint32_t i = 0; record != 0 && i < humans; i++) {
        const vaddr state = read_u32(rdram, m::character_records + character_record::size * i + m::char_player_state);
        if (state != 0) write_u16(rdram, record + m::hit_records + 6 + 12 * i, read_u16(rdram, state + m::shots_fired));
    }
    // Clears bits 0x1000, 0x0800, 0x0400, 0x0080 and 0x0020 and keeps the rest.
    write_u16(rdram, m::rule_flags, read_u16(rdram, m::rule_flags) & 0xE35F);
    // Stored before the branch below because mp_round_finish reads it back.
    write_u8(rdram, re::argument, static_cast<uint8_t>(argument));
    if (field == -2) {
        // With results on the spot there is nothing to fade out for: the direct call replaces the
        // fade screen with the results screen. A nonzero argument drops the results and quits
        // instead.
        if (argument == 0) {
            fn::mp_round_finish(rdram, ctx);
        } else {
            write_u32(rdram, fe::deferred_action, fn::pause_quit_to_frontend.address);
            set_page(rdram, 3);
        }
    }
}

RECOMP_FUNC void mp_round_finish(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, fe::menu_cursor, 0);
    write_u8(rdram, pause_state::request, 0);
    write_u8(rdram, fe::startup_step, 0);
    write_u32(rdram, fe::room_timer, 0);
    // Clears bits 0x0800, 0x0400, 0x0080, 0x0010, 0x0004 and 0x0002.
    write_u16(rdram, m::rule_flags, read_u16(rdram, m::rule_flags) & 0xF369);
    // A tied round has no winner to place in a results room, so it is shown over the menu room
    // instead.
    const bool tie = team_play(rdram) && sides_in_first_place(rdram) >= 2;
    const int32_t field = results_field(rdram);
    int32_t room = fe::menu_room;
    if (field >= 0 && !tie) {
        write_u8(rdram, fe::screen, 6);
        set_state(rdram, re::place);
        room = read_s16(rdram, re::results_rooms + 4 * static_cast<uint32_t>(field));
    } else if (field == -2 && read_s8(rdram, re::argument) == 0) {
        // Results on the spot: no room change.
        write_u8(rdram, fe::screen, 6);
        set_state(rdram, re::shown);
        write_u16(rdram, m::rule_flags, 0);
        // Returning here also leaves the player counts alone; results_choice resets them once the
        // player has chosen.
        return;
    } else {
        write_u8(rdram, fe::screen, tie ? 6 : 3);
        if (tie) set_state(rdram, re::shown_after_tie);
    }
    frontend_request_room(rdram, ctx, room);
    back_to_one_player(rdram, ctx);
}

RECOMP_FUNC void mp_results_screen(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = read_u32(rdram, fe::record);
    const uint8_t state = read_u8(rdram, fe::place_request);
    if (state == re::place) {
        place_in_results_room(rdram, ctx);
        return;
    }
    if (!race_kind(rdram)) fn::frontend_fade_in_step(rdram, ctx);
    const MenuText text{rdram, ctx};
    // The range test depends on the numeric order of the states. Outside it the screen waits until
    // a button or the skip byte moves it on, and the overlay is cleared so the results fade in
    // from nothing.
    if (state < re::shown || state > re::shown_after_tie) {
        if (read_u16(rdram, fe::buttons) != 0 || read_u8(rdram, results_skip) == 2) {
            write_u16(rdram, overlay_alpha, 0);
            set_state(rdram, re::shown);
        }
    } else {
        // Gains 4 per tick, so it is full after 64 ticks, and stops at 255. The dialogue limit
        // below runs the other way: 55 here leaves 200 there.
        const int32_t alpha = std::min(read_s16(rdram, overlay_alpha) + 4 * read_s32(rdram, fe::frame_ticks), 255);
        write_u16(rdram, overlay_alpha, static_cast<uint16_t>(alpha));
        write_u8(rdram, fe::dialogue_text_limit, static_cast<uint8_t>(255 - alpha));
        const uint32_t a = static_cast<uint32_t>(alpha);
        text.colour({255, 255, 0}, a);
        text.print(148, 20, 0x81, title_format, 75);
        text.print_here(title_rest_format);
        text.colour({255, 255, 255}, a);
        text.pen(148, 50);
        if (state == re::shown_after_tie) {
            const vaddr camera = read_u32(rdram, fe::camera_records);
            if (camera != 0) write_u32(rdram, camera + 0x2C, 0x00080000);
        }
        // Free-for-all rounds that are not races get no result lines, just the title and the
        // choice.
        if (!team_play(rdram)) {
            if (race_kind(rdram)) race_rows(rdram, ctx, text);
        } else {
            team_result(rdram, text);
        }
        results_choice(rdram, ctx, text);
    }
    // Dropping the back bit keeps a press made on this screen from also acting as back in the
    // menus.
    if (record != 0) write_u16(rdram, record + fr::input, read_u16(rdram, record + fr::input) & ~menu_input::back);
}

RECOMP_FUNC void results_page_direct(uint8_t* rdram, recomp_context* ctx) {
    // The state holds this value just for the duration of the call, which is how results_choice
    // can tell that it was reached from a page. Afterwards it goes back to waiting, whatever was
    // chosen.
    set_state(rdram, re::shown_from_page);
    fn::frontend_fade_in_step(rdram, ctx);
    fn::mp_results_screen(rdram, ctx);
    set_state(rdram, re::waiting);
}

RECOMP_FUNC void frontend_back_to_menu(uint8_t* rdram, recomp_context* ctx) {
    // Cleared so that the next results start their fade at 0.
    write_u16(rdram, overlay_alpha, 0);
    fn::controller_map_reset(rdram, ctx);
    write_u8(rdram, fe::screen, 3);
    write_u8(rdram, fe::startup_step, 0);
    set_state(rdram, re::waiting);
    frontend_request_room(rdram, ctx, fe::menu_room);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(results_page_direct, 0x151E2284, 0),
    GAME_FUNC(mp_results_screen, 0x151E43DC, 0),
    GAME_FUNC(mp_round_finish, 0x151E4BD8, 0),
    GAME_FUNC(frontend_back_to_menu, 0x151E4E00, 0),
    GAME_FUNC(round_end, 0x151E53E8, 0),
};
} // namespace

extern const FunctionTable round_end_functions = functions;

} // namespace game
