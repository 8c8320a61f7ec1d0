/*
 * Runs three pages of the match set-up: the kind of game, its rules, and the number of computer
 * players. A page asks for another by writing a step to fe::screen_fade_request. On the following
 * updates setup_page_fade lowers the page's alpha, and once it reaches 0 it stores the step in the
 * frontend record and reports done, which is the page's one chance for parting work. The pages
 * share the record's input flags and take bits out of them, so the order of reading and clearing
 * matters.
 */
#include <algorithm>

#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/hud/text_queue.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace m = match;

namespace {

constexpr vaddr kind_title = 0x800AB844, rules_button = 0x800AB848, kind_line = 0x800AB84C, rules_title = 0x800AB850,
                computer_title = 0x800AB858, human_mark = 0x800AB85C, computer_mark = 0x800AB860;
constexpr uint32_t moved_sound = 1581, changed_sound = 1279, entered_sound = 1280;
// A station with exactly this many kinds shows them on a turning drum; with another count they are
// listed as lines.
constexpr int32_t drum_kinds = 5;

// Gives 0 when there is no record. The updates test for that before calling setup_page_fade, which
// does not test it again.
vaddr record_of(uint8_t* rdram) { return read_u32(rdram, fe::record); }
uint16_t input_of(uint8_t* rdram, vaddr r) { return read_u16(rdram, r + fr::input); }
void set_input(uint8_t* rdram, vaddr r, uint16_t flags) { write_u16(rdram, r + fr::input, flags); }
void clear_input(uint8_t* rdram, vaddr r, uint16_t bits) { set_input(rdram, r, input_of(rdram, r) & ~bits); }
void request(uint8_t* rdram, int8_t step) { write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(step)); }
int32_t station_count(uint8_t* rdram, int32_t s) { return read_u8(rdram, setup::station_kind_counts + static_cast<uint32_t>(s)); }
void sound(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint32_t volume) {
    fn::sound_play(rdram, ctx, id, volume, 64, 0, 0);
}

} // namespace

// Moves the page's alpha by 32 a tick, up with no request pending and down with one. At two ticks
// a frame a page goes 0, 64, 128, 192, 255 and fades out as 191, 127, 63, 0.
SetupPageFade setup_page_fade(uint8_t* rdram) {
    const vaddr r = record_of(rdram);
    const int8_t pending = read_s8(rdram, fe::screen_fade_request);
    const int32_t ticks = read_s32(rdram, fe::frame_ticks);
    int32_t a = read_u8(rdram, fe::screen_alpha);
    if (pending == setup::no_request) {
        a = std::min(a + 32 * ticks, 255);
        write_u8(rdram, fe::screen_alpha, static_cast<uint8_t>(a));
        return {a, pending, false};
    }
    // Back is dropped throughout the fade-out, so it cannot ask for a second page while one is
    // pending.
    clear_input(rdram, r, menu_input::back);
    a -= 32 * ticks;
    if (a > 0) {
        write_u8(rdram, fe::screen_alpha, static_cast<uint8_t>(a));
        return {a, pending, false};
    }
    write_u8(rdram, fe::screen_alpha, 0);
    // The step is stored only once the page is dark, so the old page goes on updating until then.
    // Resetting the request makes done true for a single update.
    write_u8(rdram, r + fr::mp_step, static_cast<uint8_t>(pending));
    request(rdram, setup::no_request);
    return {0, pending, true};
}

RECOMP_FUNC void game_kind_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram);
    if (r == 0) return;
    const int32_t station = read_s8(rdram, r + fr::in_view);
    // Stations without kinds have nothing to list (and nothing to wrap into).
    if (station <= 0 || station_count(rdram, station) == 0) return;
    const int32_t count = station_count(rdram, station);
    const uint32_t frontend_alpha = read_u8(rdram, fe::alpha);

    const SetupPageFade fade = setup_page_fade(rdram);
    if (fade.done) {
        // The rules page starts with its cursor on the first option and the changed flag clear, so
        // a visit that changes nothing leaves the preset alone.
        if (fade.request == setup::rules_step) {
            write_u8(rdram, screens::options_changed, 0);
            write_u8(rdram, fe::stick_repeat_block, 1);
            write_u8(rdram, fe::option_list_cursor, 0);
        }
        // The options are loaded on the way out, whatever page comes next, because by then the
        // kind is settled.
        fn::setup_preset_load(rdram, ctx);
        return;
    }
    uint32_t alpha = static_cast<uint32_t>(fade.alpha), title = frontend_alpha;
    if (fade.request != setup::no_request) {
        // On the way to the rules page the title keeps the frontend's alpha while the rest fades,
        // since that page prints its title at the same spot at full strength.
        if (fade.request != setup::rules_step) title = alpha;
    } else {
        alpha = (frontend_alpha * alpha) >> 8;
        // Multiplying two full alphas and shifting gives 255 * 255 >> 8 = 254, so this restores
        // the 255 that the input tests below wait for.
        if (alpha >= 254) alpha = 255;
    }
    write_u8(rdram, setup::computer_per_team, 0);
    write_u8(rdram, setup::team_balance, 0);
    write_u8(rdram, setup::figure_choice_on, 0);

    // Read after the fade step, which may have cleared back in the record.
    uint16_t input = input_of(rdram, r);
    const MenuText text{rdram, ctx};
    int32_t cursor = read_s8(rdram, fe::menu_cursor);
    if ((input & (menu_input::left | menu_input::right)) != 0) {
        // There are two places, the kinds at 0 and the rules button at 1, so left and right do the
        // same.
        cursor = cursor == 0 ? 1 : 0;
        write_u8(rdram, fe::menu_cursor, static_cast<uint8_t>(cursor));
        sound(rdram, ctx, moved_sound, 18000);
    }
    text.colour({255, 255, 255}, title);
    text.print(148, 126, 1, kind_title, 26);
    text.colour({255, 255, 255}, alpha);
    text.print(213, 126, 1, rules_button, cursor == 1 ? 28 : 27);

    float drum = read_f32(rdram, fe::option_arrow_phase);
    int32_t first = 0;
    // Kinds are numbered through all stations, so a station's first kind is the sum of the counts
    // before it: with 3 and 4 kinds in stations 1 and 2, station 3 starts at 7.
    for (int32_t s = 1; s < station; s++) first += station_count(rdram, s);
    int32_t k = read_s8(rdram, r + fr::kind_cursor);
    // A drum takes no new move until it is exactly at rest; a plain list takes one on any frame.
    if (alpha == 255 && cursor == 0 && (count != drum_kinds || drum == 0.0f)) {
        // Like the switch above, a move sounds: a diagonal from the rules
        // button sounds twice.
        if ((input & menu_input::up) != 0) {
            drum = 1.0f;
            k--;
            sound(rdram, ctx, moved_sound, 18000);
        } else if ((input & menu_input::down) != 0) {
            drum = -1.0f;
            k++;
            sound(rdram, ctx, moved_sound, 18000);
        }
        // In C++ the remainder of a negative number is negative, hence the added count: with five
        // kinds, -1 becomes 4 and 5 becomes 0. It also brings a cursor left over from a longer
        // station into range.
        k = ((k % count) + count) % count;
        write_u8(rdram, r + fr::kind_cursor, static_cast<uint8_t>(k));
        // The cursor counts within the station, the game kind over all stations. Both are stored
        // even without a move, so the kind is set as soon as the page is fully shown.
        write_u8(rdram, r + m::game_kind, static_cast<uint8_t>(k + first));
    }
    if (count != drum_kinds) {
        // Lines stand 28 apart, centred on 126, the height of the title: three kinds come at 98,
        // 126 and 154. The selected line uses the text entry after the kind's own name.
        for (int32_t i = 0; i < count; i++) {
            const vaddr kind = m::game_kind_table + m::kind_record_size * static_cast<uint32_t>(first + i);
            const int32_t name = read_s16(rdram, kind + setup::kind_name) + (i == k && cursor == 0 ? 1 : 0);
            // Each line goes on with the flags the rules button was printed with.
            text.pen(83, 140 - 14 * count + 28 * i);
            text.print_here(kind_line, name);
        }
    } else {
        // The drum starts at 1 or -1 and runs back towards 0 by elapsed ticks. Stopping at exactly
        // 0 matters, because the tests for a resting drum compare with 0.0f.
        const float step = static_cast<float>(read_s32(rdram, fe::frame_ticks)) * read_f32(rdram, setup::drum_return_speed);
        drum = drum > 0.0f ? std::max(drum - step, 0.0f) : std::min(drum + step, 0.0f);
        // A kind cannot be taken while the drum turns.
        if (cursor == 0 && drum != 0.0f) input &= ~menu_input::confirm;
    }
    write_f32(rdram, fe::option_arrow_phase, drum);

    if (alpha == 255 && (input & menu_input::confirm) != 0) {
        // Confirm wins when both are pressed, so back must not be left for a later reader of the
        // flags.
        input &= ~menu_input::back;
        if (cursor == 0) {
            request(rdram, setup::join_step);
            // Option 0 takes the place within the station, not the number over all stations.
            write_u8(rdram, match_option(0), static_cast<uint8_t>(k));
            const int8_t layout = read_s8(rdram, match_kind_record(rdram) + m::kind_team_layout);
            // A negative team layout picks a default figure from records of four bytes: -1 reads
            // offset 0 and -3 reads offset 8.
            const uint8_t figure = layout < 0 ? read_u8(rdram, setup::kind_default_figures + 4 * static_cast<uint32_t>(-1 - layout)) : 0;
            write_u8(rdram, setup::figure_kinds, figure);
            write_u8(rdram, fe::joined_count, 1);
        } else {
            request(rdram, setup::rules_step);
        }
    }
    set_input(rdram, r, input);
}

// The title is printed before the fade step and at full alpha, so it stays steady while the option
// list below it fades.
RECOMP_FUNC void rules_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram);
    if (r == 0) return;
    const MenuText text{rdram, ctx};
    text.colour({255, 255, 255}, 255);
    text.print(148, 126, 1, rules_title, 26);
    fn::text_set_flags(rdram, ctx, 0x81);

    const SetupPageFade fade = setup_page_fade(rdram);
    if (fade.done) {
        // Only a changed set-up is stored as the kind's preset.
        if (read_u8(rdram, screens::options_changed) != 0) fn::func_151E2404(rdram, ctx);
        write_u8(rdram, screens::options_changed, 0);
        return;
    }
    // Until the page is fully shown the flags are emptied, so neither the option list nor the back
    // test sees a press.
    if (fade.alpha != 255) set_input(rdram, r, 0);
    const uint32_t rule_set = read_u8(rdram, match_kind_record(rdram) + m::kind_rule_set);
    fn::func_151E3344(rdram, ctx, read_u32(rdram, m::rule_set_flags + 4 * rule_set), 1, 0, fade.alpha, 0);
    // The flags are read again here, after the option list has run, and not from an earlier copy.
    if ((input_of(rdram, r) & menu_input::back) != 0) request(rdram, setup::kind_step);
    clear_input(rdram, r, menu_input::back);
}

// Keeps the number of computer players within what the kind allows, then fills the participant
// slots after the humans. The slots of the humans are not written.
RECOMP_FUNC void computer_players_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram);
    if (r == 0) return;
    const SetupPageFade fade = setup_page_fade(rdram);
    if (fade.done) return;
    const uint32_t a = static_cast<uint32_t>(fade.alpha);
    const MenuText text{rdram, ctx};
    text.colour({255, 255, 255}, a);

    const vaddr kind = match_kind_record(rdram);
    const int32_t humans = std::clamp<int32_t>(read_s8(rdram, fe::joined_count), 1, 4);
    // The kind must have a negative team layout here: -1 selects the first row, -2 the second. A
    // limit row has four entries, one for each number of humans, so row 1 with three humans reads
    // offset 6.
    const uint32_t row = read_u8(rdram, setup::kind_limit_rows + static_cast<uint32_t>(-1 - read_s8(rdram, kind + m::kind_team_layout)));
    const int32_t most = read_s8(rdram, setup::participant_limits + 4 * row + static_cast<uint32_t>(humans - 1));
    int32_t count = read_s8(rdram, setup::computer_per_team);
    // Each change sounds where it is made: two humans changing the count in
    // one frame give two clicks.
    for (int32_t p = 0; p < humans; p++) {
        const int32_t c = read_s8(rdram, m::participant_table + static_cast<uint32_t>(p));
        // A human's slot holds a controller number from 0 to 3; anything else has no pad flags to
        // read.
        if (c < 0 || c > 3) continue;
        const uint16_t flags = read_u16(rdram, r + fr::pad_flags + 2 * static_cast<uint32_t>(c));
        if ((flags & (menu_input::up | menu_input::right)) != 0) {
            count++;
            // The count may run past the limit inside the loop, without a click, and is cut back
            // below.
            if (humans + count <= most) sound(rdram, ctx, changed_sound, 18000);
        }
        if ((flags & (menu_input::down | menu_input::left)) != 0) {
            count--;
            if (count >= 0) sound(rdram, ctx, changed_sound, 18000);
        }
        count = std::max(count, 0);
    }
    // There are at least two participants, so a lone human with a count of 0 gets one computer.
    // Two humans with a count of 5 and a limit of 4 end up with two computers.
    const int32_t total = std::max(std::min(humans + count, most), 2);
    count = total - humans;
    write_u8(rdram, setup::computer_per_team, static_cast<uint8_t>(count));
    for (int32_t i = humans; i < static_cast<int32_t>(m::participants); i++) {
        const uint32_t e = static_cast<uint32_t>(i);
        // The slots beyond the total are emptied again, which removes computers left from a higher
        // count.
        write_u8(rdram, m::participant_table + e, static_cast<uint8_t>(i < total ? m::computer : m::empty));
        if (i < total) write_u8(rdram, m::player_team_table + e, 0);
    }
    const uint16_t input = input_of(rdram, r);
    if (a == 255 && (input & menu_input::confirm) != 0) {
        write_u8(rdram, fe::screen, fe::fade_out_screen);
        write_u8(rdram, fe::fade_speed, 8);
        sound(rdram, ctx, entered_sound, 32000);
        // A kind whose preview is -1 goes straight to the round start.
        const bool preview = read_s8(rdram, kind + m::kind_preview) != -1;
        write_u32(rdram, fe::deferred_action, preview ? fn::game_kind_start.address : fn::game_round_start.address);
    }
    text.print(148, 85, 1, computer_title, 26);
    // Human marks are 26 wide and computer marks 20, and half the row lies left of 161. One human
    // and two computers start at 128 and end at 194.
    int32_t x = 161 - 13 * humans - 10 * count;
    for (int32_t i = 0; i < total; i++) {
        const int32_t c = read_s8(rdram, m::participant_table + static_cast<uint32_t>(i));
        text.pen(x, 130);
        if (c >= 0) {
            text.print_here(human_mark, c + 1);
            x += 26;
        } else {
            text.print_here(computer_mark, 5);
            x += 20;
        }
    }
    if (a == 255 && (input & menu_input::back) != 0) request(rdram, setup::join_step);
    clear_input(rdram, r, menu_input::back);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(game_kind_screen_update, 0x151E0424, 0),
    GAME_FUNC(rules_screen_update, 0x151E09DC, 0),
    GAME_FUNC(computer_players_screen_update, 0x151E1214, 0),
};
} // namespace

extern const FunctionTable setup_screen_functions = functions;

} // namespace game
