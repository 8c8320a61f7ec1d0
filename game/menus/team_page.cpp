/*
 * Runs the team page, where humans change sides and set how many computers join. An update counts
 * the humans on each team, applies their pads, derives a common team size within the layout's
 * limits, shifts it by the balance, and fills the free participant slots with computers. The lists
 * are printed last, from the tables just written. A participant's index is the same in the
 * participant table and the team table, with humans first, and the slots after them are rebuilt on
 * each update that is not the end of a fade.
 */
#include <algorithm>
#include <array>

#include "game/frame.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/setup_screens.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace m = match;

namespace {

constexpr vaddr title_format = 0x800AB864, human_format = 0x800AB880, partner_format = 0x800AB884,
                computer_format = 0x800AB88C;
constexpr vaddr footer_formats[] = {0x800AB890, 0x800AB894, 0x800AB898};
constexpr uint32_t click_sound = 0x4FF, start_sound = 0x500;
constexpr uint32_t max_teams = 4, layout_size = 12;

// Team names: a colour index with a name of its own, else a numbered one.
constexpr struct {
    // The first match with a team's colour index gives its format and text entry; colours not
    // listed here get a number instead.
    int32_t colour;
    vaddr format;
    int32_t text;
} named_colours[] = {{4, 0x800AB868, 9}, {5, 0x800AB86C, 8}, {7, 0x800AB870, 10}, {8, 0x800AB874, 11}, {9, 0x800AB878, 52}};
constexpr vaddr numbered_team_format = 0x800AB87C;

struct Layout {
    // The smallest and largest values are totals over all teams, not sizes of one. A nonzero fixed
    // value is the size the second team is held to and the limit on humans for each team but the
    // first.
    int32_t teams, smallest, largest, fixed;
    std::array<int32_t, max_teams> limit;
};

// Besides returning the layout, this stores the team count and colours in the match tables. A
// layout record has the team count in byte 0, sizes in bytes 1 to 3 for up to two humans and 4 to
// 6 for more, the fixed size in byte 7 and colours from byte 8.
Layout read_layout(uint8_t* rdram, int32_t humans) {
    const int8_t k = read_s8(rdram, match_kind_record(rdram) + m::kind_team_layout);
    // Kinds with a negative layout fall back to the first record.
    const vaddr l = setup::team_layouts + layout_size * static_cast<uint32_t>(std::max<int8_t>(k, 0));
    const uint32_t sizes = humans < 3 ? 1 : 4;
    Layout out{};
    // Two or four teams in the game data; anything else keeps to the four
    // the tables hold, and at least one.
    out.teams = std::clamp<int32_t>(read_s8(rdram, l), 1, max_teams);
    out.smallest = read_s8(rdram, l + sizes);
    out.largest = read_s8(rdram, l + sizes + 1);
    const int32_t base = read_s8(rdram, l + sizes + 2);
    out.fixed = read_s8(rdram, l + 7);
    out.limit = {base, out.fixed != 0 ? out.fixed : base, out.fixed != 0 ? out.fixed : base, out.fixed != 0 ? out.fixed : base};
    write_u8(rdram, m::team_count, static_cast<uint8_t>(out.teams));
    for (uint32_t t = 0; t < max_teams; t++) write_u8(rdram, m::team_colours + t, read_u8(rdram, l + 8 + t));
    return out;
}

// The mask keeps the result inside the arrays of four, whatever the table holds: 0xFF gives 3.
uint32_t side_of(uint8_t* rdram, int32_t i) { return read_u8(rdram, m::player_team_table + static_cast<uint32_t>(i)) & (max_teams - 1); }

} // namespace

RECOMP_FUNC void frontend_team_page(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const SetupPageFade fade = setup_page_fade(rdram);
    if (fade.done) return;
    const uint32_t a = static_cast<uint32_t>(fade.alpha);
    const bool shown = a == 255;
    const int32_t humans = std::clamp<int32_t>(read_s8(rdram, fe::joined_count), 0, m::participants);
    const Layout layout = read_layout(rdram, humans);

    std::array<int32_t, max_teams> members{};
    for (int32_t i = 0; i < humans; i++) members[side_of(rdram, i)]++;
    // Slots after the humans are emptied first; the fill loop below claims again those it needs.
    for (uint32_t i = static_cast<uint32_t>(humans); i < m::participants; i++) write_u8(rdram, m::participant_table + i, 0xFF);

    int32_t computers = read_s8(rdram, setup::computer_per_team);
    uint32_t sound = 0;
    for (int32_t i = 0; shown && i < humans; i++) {
        const int32_t c = read_s8(rdram, m::participant_table + static_cast<uint32_t>(i));
        if (c < 0 || c > 3) continue;
        const uint16_t f = read_u16(rdram, r + fr::pad_flags + 2 * static_cast<uint32_t>(c));
        if ((f & 0x0F) != 0) sound = click_sound;
        const uint32_t from = side_of(rdram, i);
        int32_t side = static_cast<int32_t>(from);
        if ((f & menu_input::right) != 0) side++;
        if ((f & menu_input::left) != 0) side--;
        // Down adds a computer and up takes one away.
        if ((f & menu_input::down) != 0) computers++;
        if ((f & menu_input::up) != 0) computers--;
        // Going below zero is undone, and its click is cancelled.
        if (computers < 0) {
            computers = 0;
            sound = 0;
        }
        // The mask wraps the side and works only for a team count that is a power of two: with two
        // teams -1 becomes 1, with four teams 4 becomes 0.
        const uint32_t to = static_cast<uint32_t>(side) & static_cast<uint32_t>(layout.teams - 1);
        // A full team keeps the human where it was.
        if (to != from && members[to] < layout.limit[to]) {
            // The counts change at once, so the next human in the loop sees them, and two cannot
            // both take a team's last place.
            members[from]--;
            members[to]++;
            write_u8(rdram, m::player_team_table + static_cast<uint32_t>(i), static_cast<uint8_t>(to));
        }
    }

    // The common size starts from the team with the most humans: with two humans against one and
    // one computer added, it is 3.
    int32_t size = std::max(1, *std::max_element(members.begin(), members.begin() + layout.teams)) + computers;
    while (size * layout.teams < layout.smallest) {
        size++;
        computers++;
    }
    // Each step takes a computer away along with the size: two teams of 5 under a limit of 8
    // become two of 4. The test on size ends the loop even if the limit is below zero.
    while (size * layout.teams > layout.largest && size > 0) {
        size--;
        computers = std::max(computers - 1, 0);
    }
    write_u8(rdram, m::team_size, static_cast<uint8_t>(size));
    // With a common size of 1 the fixed team shrinks to one member as well.
    const int32_t fixed = layout.fixed != 0 && size == 1 ? 1 : layout.fixed;
    std::array<int32_t, max_teams> wanted{size, fixed != 0 ? fixed : size, size, size};

    const uint16_t input = read_u16(rdram, r + fr::input);
    if (layout.teams == 2) {
        int32_t balance = read_s8(rdram, setup::team_balance);
        const bool pressed = shown && (input & (menu_input::c_left | menu_input::c_right)) != 0;
        // C-left moves the balance towards team 0, and wins if both buttons are down.
        if (pressed) balance += (input & menu_input::c_left) != 0 ? 1 : -1;
        if (humans >= 3) balance = 0;
        // Tested before the clamp, so a press past the end of the range makes no click.
        if (pressed && balance >= -size && balance <= size) sound = click_sound;
        balance = std::clamp(balance, -size, size);
        write_u8(rdram, setup::team_balance, static_cast<uint8_t>(balance));
        // Team 1 gives the balance to team 0, down to one member and never
        // above its fixed size when it has one.
        const int32_t team_one_most = fixed != 0 ? std::max(fixed, 1) : 8;
        // With size 3 and no fixed size, a balance of 1 gives teams of 4 and 2, and a balance of 3
        // gives 6 and 1.
        wanted[0] = std::clamp(size + balance, 1, 8);
        wanted[1] = std::clamp(wanted[1] - balance, 1, team_one_most);
    }
    const int32_t width = 296 / layout.teams;
    // Centre of a team's column: 74 and 222 for two teams, and 37, 111, 185 and 259 for four.
    auto column = [&](uint32_t k) { return width / 2 + static_cast<int32_t>(k) * width; };

    int32_t n = humans;
    for (uint32_t k = 0; k < static_cast<uint32_t>(layout.teams); k++) {
        // Teams are filled in order, and n runs on from the humans. If the slots run out, later
        // teams stay short; afterwards n is the number of participants in use.
        for (; members[k] < wanted[k] && n < static_cast<int32_t>(m::participants); members[k]++, n++) {
            write_u8(rdram, m::participant_table + static_cast<uint32_t>(n), static_cast<uint8_t>(m::computer));
            write_u8(rdram, m::player_team_table + static_cast<uint32_t>(n), static_cast<uint8_t>(k));
        }
    }
    // Stored after the size limits were applied, so presses beyond them do not pile up.
    write_u8(rdram, setup::computer_per_team, static_cast<uint8_t>(computers));

    if (shown && (input & menu_input::confirm) != 0) {
        write_u8(rdram, fe::screen, fe::fade_out_screen);
        write_u32(rdram, fe::deferred_action, fn::game_kind_start.address);
        write_u8(rdram, fe::fade_speed, 8);
        sound = start_sound;
    } else if (shown && (input & menu_input::back) != 0) {
        write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(setup::join_step));
    }
    // Taken from the record again, so just the back bit changes there.
    write_u16(rdram, r + fr::input, read_u16(rdram, r + fr::input) & ~menu_input::back);

    const MenuText text{rdram, ctx};
    text.colour({255, 255, 0}, a);
    text.pen(148, layout.teams == 4 ? 152 : 120);
    text.print_here(title_format, 26);
    for (uint32_t k = 0; k < static_cast<uint32_t>(layout.teams); k++) {
        const int32_t c = read_s8(rdram, m::team_colours + k);
        const vaddr rgb = setup::team_colour_records + 3 * static_cast<uint32_t>(c);
        text.colour({read_u8(rdram, rgb), read_u8(rdram, rgb + 1), read_u8(rdram, rgb + 2)}, a);
        text.pen(column(k), 80);
        vaddr format = numbered_team_format;
        // Colours 0 to 3 use text entries 89 to 92 and the higher ones start again from c + 76, so
        // colour 6 uses 82.
        int32_t name = c < 4 ? c + 89 : c + 76;
        for (const auto& named : named_colours) {
            if (named.colour == c) {
                format = named.format;
                name = named.text;
            }
        }
        text.print_here(format, name);
    }

    StackFrame frame(rdram, ctx, 0x20);
    // The partner routine takes a game address, so its four result words lie on the game's stack.
    // They are cleared first, so a word it leaves alone reads as 0.
    const vaddr partners = frame.at(0x10);
    for (uint32_t w = 0; w < 4; w++) write_u32(rdram, partners + 4 * w, 0);
    const int32_t partnered = S32(fn::mp_partner_slots(rdram, ctx, into(partners)));

    text.colour({255, 255, 255}, a);
    std::array<int32_t, max_teams> row{110, 110, 110, 110}, offset{};
    // With as many participants as teams the marks stand centred in their columns. An offset of 0
    // never moves down a row, so it suits a team with one member.
    for (uint32_t k = 0; k < max_teams; k++) offset[k] = n == layout.teams ? 0 : read_s8(rdram, setup::member_offsets + k);
    for (int32_t i = 0; i < n; i++) {
        const uint32_t k = side_of(rdram, i);
        text.pen(column(k) + offset[k], row[k]);
        // Marks alternate from side to side, and the row drops when the offset turns negative:
        // starting from -12, two marks share row 110 and the next two row 134.
        offset[k] = -offset[k];
        if (offset[k] < 0) row[k] += 24;
        const int32_t c = read_s8(rdram, m::participant_table + static_cast<uint32_t>(i));
        if (c >= 0) {
            text.print_here(human_format, c + 1);
            // There are partner words for the first four slots only.
            if (partnered != 0 && i < 4) text.print_here(partner_format, read_s32(rdram, partners + 4 * static_cast<uint32_t>(i)) + 1);
        } else {
            text.print_here(computer_format, 5);
        }
    }
    if (sound != 0) fn::sound_play(rdram, ctx, sound, sound == click_sound ? 0x4650 : 0x7D00, 0x40, 0, 0);
    if (layout.teams == 2) {
        text.print(148, 180, 0x81, footer_formats[0], 58);
        text.print(123, 180, 0x81, footer_formats[1], 59);
        text.print(173, 180, 0x81, footer_formats[2], 60);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_team_page, 0x151E1744, 0),
};
} // namespace

extern const FunctionTable team_page_functions = functions;

} // namespace game
