/*
 * Shows one save slot and lets the player continue, start afresh or erase it. The menu cursor
 * doubles as the page's state: 0 and 1 choose between continuing and erasing, 2 and 3 answer the
 * erase question. Texts are printed with the cursor as it stood before confirm is handled, so a
 * confirmed change shows on the next update. Continuing starts a fade and a load request, while
 * erasing asks the save service and also rewrites the summary in memory.
 */
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

// SaveSlotSummary, 16 bytes per slot, filled by the save service.
constexpr vaddr summaries = 0x800BE3F8;
constexpr uint32_t summary_size = 16, play_time = 0x0, counter = 0x4, empty_mark = 0x8, room = 0xC, record_index = 0xE;
constexpr uint32_t slots = 3, first_slot_screen = 3;
// A counter at the cap is shown as a round million instead of its stored value.
constexpr int32_t counter_cap = 32000, counter_shown_at_cap = 1000000;
constexpr vaddr saved_room = 0x800BE3DF, saved_entrance = 0x800BE3E0, saved_total = 0x800BE3E4;
constexpr vaddr resume_marker = 0x800BE3DC, resume_flag = 0x80082BC0;
constexpr uint8_t erased_room = 41, erased_summary_room = 24;
// Game data formats of the screen's lines.
constexpr vaddr counter_format = 0x800AB814, time_format = 0x800AB818, title_format = 0x800AB828,
                choice_format = 0x800AB82C, question_format = 0x800AB830, empty_format = 0x800AB834,
                erase_format = 0x800AB838, yes_format = 0x800AB83C, no_format = 0x800AB840;
constexpr uint32_t moved_sound = 1581, entered_sound = 1280;
// The order matters: values below answer_no belong to the menu and the others to the question, and
// the tests below compare on that basis.
constexpr uint8_t cont = 0, erase = 1, answer_no = 2, answer_yes = 3;

constexpr Rgb slot_colours[slots] = {{32, 85, 255}, {120, 255, 22}, {255, 55, 55}};

} // namespace

RECOMP_FUNC void slot_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    // The slot screens are numbers 3 to 5, giving slots 0 to 2.
    const int32_t s = read_s8(rdram, r + fr::in_view) - static_cast<int32_t>(first_slot_screen);
    // Only the three slot screens have a summary to show.
    if (s < 0 || s >= static_cast<int32_t>(slots)) return;
    const MenuText screen{rdram, ctx};
    const vaddr summary = summaries + summary_size * static_cast<uint32_t>(s);
    const uint32_t alpha = read_u8(rdram, fe::alpha);
    uint16_t input = read_u16(rdram, r + fr::input);
    const bool press = (input & menu_input::confirm) != 0;
    uint8_t cursor = read_u8(rdram, fe::menu_cursor);
    uint32_t sound = 0;

    if ((input & (menu_input::left | menu_input::right)) != 0) {
        // The xor swaps 0 and 1, so a sideways move stays within the menu or within the question.
        cursor = cursor < answer_no ? cursor ^ 1 : (cursor == answer_no ? answer_yes : answer_no);
        sound = moved_sound;
    }
    screen.pen(148, 70);
    const bool empty = read_s32(rdram, summary + empty_mark) == -1;
    // An empty slot offers nothing to erase, so the cursor is held on continue, which also closes
    // a question left open.
    if (empty) cursor = cont;

    screen.colour(slot_colours[s], alpha);
    if (!empty) {
        const int32_t v = read_s32(rdram, summary + counter);
        if (v == counter_cap) {
            // The seven digits are printed at three quarters size; the scale is set back before
            // the time is printed.
            screen.scale(0.75f);
            screen.print(112, 53, 0, counter_format, counter_shown_at_cap);
        } else {
            screen.print(112, 51, 0, counter_format, v);
        }
        screen.scale(1.0f);
        const int32_t t = read_s32(rdram, summary + play_time);
        // The time is in seconds: 3725 prints as 1, 2 and 5 for hours, minutes and seconds.
        screen.print(164, 51, 0, time_format, t / 3600, (t / 60) % 60, t % 60);
    }
    screen.colour({255, 255, 255}, alpha);
    if (!empty) {
        screen.print(148, 175, 1, title_format, 26);
        screen.pen(88, 175);
        // The choices use neighbouring text entries for their plain and highlighted forms.
        if (cursor < answer_no) screen.print_here(choice_format, cursor == cont ? 23 : 22);
        if (cursor >= answer_no) screen.print(148, 145, 1, question_format, 25);
    } else {
        screen.print(148, 110, 1, empty_format, 49);
    }
    screen.pen(208, 175);
    if (cursor < answer_no) {
        if (!empty) screen.print_here(erase_format, cursor != cont ? 25 : 24);
        if (press && cursor == cont) {
            write_u8(rdram, fe::screen, fe::fade_out_screen);
            write_u32(rdram, fe::deferred_action, fn::game_resume_saved.address);
            write_u8(rdram, fe::fade_speed, 3);
            write_u8(rdram, fe::chosen_slot, static_cast<uint8_t>(s));
            write_u16(rdram, resume_marker, 0xFFFF);
            write_u8(rdram, resume_flag, 0);
            // An empty slot's -1 starts a new game instead.
            fn::load_request(rdram, ctx, static_cast<int32_t>(read_s8(rdram, summary + record_index)));
            sound = entered_sound;
        } else if (press && cursor == erase) {
            // The question opens on no, so pressing confirm twice returns to the menu without
            // erasing.
            cursor = answer_no;
            sound = entered_sound;
        }
    } else {
        screen.print(108, 175, 1, yes_format, cursor == answer_yes ? 32 : 31);
        screen.print(188, 175, 1, no_format, cursor == answer_no ? 30 : 29);
        if (press && cursor == answer_yes) {
            cursor = cont;
            fn::save_erase_request(rdram, ctx, s);
            // The saved values and the summary are set by hand to those of an erased slot, so the
            // page need not wait for the erase request to be carried out.
            write_u8(rdram, saved_room, erased_room);
            write_u8(rdram, saved_entrance, 0);
            write_u32(rdram, saved_total, 0);
            fn::game_progress_clear(rdram, ctx);
            write_u8(rdram, summary + room, erased_summary_room);
            write_u32(rdram, summary + counter, 0);
            // This is the -1 that the empty test above looks for, so the slot shows as empty on
            // the next update.
            write_u32(rdram, summary + empty_mark, 0xFFFFFFFF);
            write_u8(rdram, fe::startup_step, 0);
            sound = entered_sound;
        } else if (press && cursor == answer_no) {
            cursor = erase;
            sound = entered_sound;
        } else if ((input & menu_input::back) != 0) {
            // Back counts as no, but makes no sound of its own.
            cursor = erase;
        }
        // B only leaves the question, not the screen.
        input &= ~menu_input::back;
        // Written back only while the question is open. In the menu the back flag stays set for
        // whoever handles leaving the screen.
        write_u16(rdram, r + fr::input, input);
    }
    write_u8(rdram, fe::menu_cursor, cursor);
    // One sound is played per update: a confirm replaces the sound of a move made in the same
    // frame.
    if (sound != 0) fn::sound_play(rdram, ctx, sound, 18000, 64, 0, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(options_screen_update, 0x151DF1BC, 0),
    GAME_FUNC(chapter_screen_update, 0x151DF574, 0),
    GAME_FUNC(slot_screen_update, 0x151DFF38, 0),
    GAME_FUNC(func_151E3344, 0x151E3344, 0),
    GAME_FUNC(frontend_script_exit, 0x151E8214, 0),
    GAME_FUNC(credits_screen_update, 0x151E82B8, 0),
    GAME_FUNC(credits_end_update, 0x151E83E8, 0),
    GAME_FUNC(credits_page_view, 0x151EB96C, 0),
    GAME_FUNC(notice_sequence_view, 0x151EBB50, 0),
    GAME_FUNC(late_prompt_view, 0x151EC178, 0),
};
} // namespace

extern const FunctionTable one_player_screen_functions = functions;

} // namespace game
