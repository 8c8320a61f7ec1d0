/*
 * Prepares a multiplayer round from the chosen options and starts its room. game_kind_start either
 * shows a preview scene first or goes straight to game_round_start, which clears the last round's
 * state, turns the rule set and options into rule words, adds partners, counts the participants
 * and gives out character kinds and sides. The participant table and the team table run in
 * parallel, so entries have to move in both. The removal count remembers how many entries the
 * partners take up, so that a later restart can remove them again.
 */
#include <algorithm>

#include "game/kernel/standard_library.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/kit.h"
#include "game/framework/script_progress.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"

namespace game {

namespace m = match;

namespace {

constexpr vaddr character_choices = 0x800AB57C;  // game data, 8-byte records: +6 kind
constexpr uint32_t choice_size = 8, choice_kind = 6;
constexpr vaddr chosen_characters = 0x800E0B90, characters_chosen = 0x800E0B8C;
constexpr vaddr arena_entry_table = 0x800AB7A4;  // game data: room s16, two entrances
constexpr vaddr view_counts = 0x8008FF37;        // game data: by participant count
constexpr vaddr pause_request = 0x800BEAC1, game_paused = 0x800BEAC0;
constexpr vaddr saved_total = 0x800BE3E4;
constexpr vaddr extra_rule = 0x800D23A8, side_rule = 0x800E0BD0;
constexpr vaddr stats_byte = 0x800D2130, stats_half = 0x800D2132, first_kind = 0x8008FD7C;
constexpr int8_t partner_default = 8;

constexpr uint32_t untimed_rule = 0x00000004, timed = 0x00000008, side_rule_bit = 0x00020000,
                   flag_rule_bit = 0x00040000, extra_rule_bit = 0x00080000;

// Zero and up is a human's controller number; negative values are not human, and one of them marks
// an empty entry.
int8_t participant(uint8_t* rdram, uint32_t i) { return read_s8(rdram, m::participant_table + i); }
int8_t side(uint8_t* rdram, uint32_t i) { return read_s8(rdram, m::player_team_table + i); }
int8_t option(uint8_t* rdram, uint32_t k) { return read_s8(rdram, match_option(k)); }
void set_kind(uint8_t* rdram, uint32_t i, int32_t kind) {
    write_u8(rdram, m::participant_kinds + i, static_cast<uint8_t>(kind));
}
uint8_t game_kind(uint8_t* rdram) {
    const vaddr r = read_u32(rdram, frontend::record);
    return r == 0 ? 0 : read_u8(rdram, r + m::game_kind);
}

// Moves entries from+1.. of both participant tables to to.., for count entries.
void move_entries(uint8_t* rdram, int32_t to, int32_t from, int32_t count) {
    for (vaddr table : {m::participant_table, m::player_team_table}) {
        // The direction keeps overlapping ranges intact. Moving three entries from 0 to 1 has to
        // copy entry 2 first, or entry 0 would be repeated over the others.
        if (to < from) {
            for (int32_t i = 0; i < count; i++) write_u8(rdram, table + to + i, read_u8(rdram, table + from + i));
        } else {
            for (int32_t i = count - 1; i >= 0; i--) write_u8(rdram, table + to + i, read_u8(rdram, table + from + i));
        }
    }
}


// Humans who picked a character get it first; everyone after them gets a kind from the game kind,
// the side and the default. The first matching branch decides, so kinds 7, 2 and 8 never reach the
// rules based on the default.
void give_character_kinds(uint8_t* rdram, recomp_context* ctx, int8_t default_kind) {
    uint32_t chosen = 0;
    if (read_u8(rdram, characters_chosen) != 0 && participant(rdram, 0) >= 0) {
        // Stops at the first entry that is not human, so chosen characters apply to an unbroken
        // run from entry 0.
        while (chosen < 4 && participant(rdram, chosen) >= 0) {
            const uint8_t choice = read_u8(rdram, chosen_characters + chosen);
            set_kind(rdram, chosen, read_s8(rdram, character_choices + choice_size * choice + choice_kind));
            chosen++;
        }
    }
    const uint8_t kind = game_kind(rdram);
    for (uint32_t i = chosen; i < m::participants; i++) {
        int32_t k = default_kind;
        if (kind == 7) {
            if (participant(rdram, i) < -1) k = m::left_out_kind;
        } else if (kind == 2) {
            if (side(rdram, i) == 0) k = m::left_out_kind;
        } else if (kind == 8) {
            // Side 0 draws a random kind from 17 to 32, with one random number used per entry; the
            // other sides share kind 3.
            k = side(rdram, i) != 0 ? 3 : 17 + static_cast<int32_t>(fn::rand_u32(rdram, ctx) & 15);
        } else if (side(rdram, i) != 0 && default_kind == 4) {
            k = 3;
        } else if (participant(rdram, i) < -1 && default_kind == m::left_out_kind) {
            // Spreads the entries over kinds 12 to 15: entry 5 gets 13.
            k = 12 + static_cast<int32_t>(i & 3);
        }
        set_kind(rdram, i, k);
    }
}

// In free-for-all every participant plays for itself: a human on its
// controller's side, the others on the lowest sides still free.
void give_own_sides(uint8_t* rdram, int32_t count) {
    // With entries 0, 2, -1, -1 the humans take sides 0 and 2 and the others 1 and 3. Only sides
    // used by earlier entries are known, so humans have to come before the others for the sides to
    // stay distinct.
    uint32_t used = 0;
    int32_t next = 0;
    for (int32_t i = 0; i < count; i++) {
        int32_t s = participant(rdram, i);
        if (s < 0) {
            s = next;
            while (s < 31 && (used >> s & 1) != 0) s++;
            next = s + 1;
        }
        used |= 1u << (s & 31);
        write_u8(rdram, m::player_team_table + i, static_cast<uint8_t>(s));
    }
}

} // namespace

// Undoes the insertion made by mp_partner_slots. With a count of 2 the table holds two humans, two
// partners and then the rest, and entries 4 to 15 move down to 2. The count itself is left for the
// caller to clear.
void match_drop_partner_entries(uint8_t* rdram) {
    const int32_t n = read_s8(rdram, m::removal_count);
    if (n > 0 && n < 16 - n) move_entries(rdram, n, 2 * n, 16 - 2 * n);
}

RECOMP_FUNC void game_round_start(uint8_t* rdram, recomp_context* ctx) {
    // A limit below the minimum means untimed; writing 0 back lets the later tests treat it as
    // none.
    if (option(rdram, m::opt_time_limit) < m::timed_minimum) write_u8(rdram, match_option(m::opt_time_limit), 0);
    // The partner entries a restart found are taken out again.
    if (read_u8(rdram, m::round_restart_flag) != 0) match_drop_partner_entries(rdram);
    write_u8(rdram, m::round_restart_flag, 0);
    write_u8(rdram, m::removal_count, 0);
    fn::game_progress_clear(rdram, ctx);
    write_u32(rdram, saved_total, 0);

    const vaddr record = read_u32(rdram, frontend::record);
    if (record != 0) {
        fn::bzero(rdram, ctx, into(record + m::hit_records), 48);
        fn::bzero(rdram, ctx, into(record + m::scores), 32);
    }
    fn::bzero(rdram, ctx, into(m::death_tally), 32);
    write_u8(rdram, pause_request, 0);
    write_u8(rdram, game_paused, 0);
    write_u8(rdram, frontend::screen, 0);
    // Reads as -1, which makes the pause menu skip its save request.
    write_u8(rdram, frontend::chosen_slot, 0xFF);
    for (uint32_t c = 1; c < 4; c++) write_u8(rdram, m::controller_map + c, 0xFF);

    const vaddr kind = match_kind_record(rdram);
    const int16_t room = read_s16(rdram, kind + m::kind_room);
    write_u8(rdram, m::free_for_all, read_s8(rdram, kind + m::kind_team_layout) < 0 ? 1 : 0);
    // One rule set number indexes three tables, of 4-byte flags and 2-byte rule flags and options.
    const uint32_t r = read_u8(rdram, kind + m::kind_rule_set);
    const uint32_t flags = read_u32(rdram, m::rule_set_flags + 4 * r);
    uint16_t rule_flags = read_u16(rdram, m::rule_set_rule_flags + 2 * r);
    uint16_t rule_options = read_u16(rdram, m::rule_set_options + 2 * r) | 1;

    write_u8(rdram, extra_rule, (flags & extra_rule_bit) != 0 ? option(rdram, m::opt_extra_rule) : 0);
    // The option is in minutes at 60 ticks a second: 5 gives 18000. A rule set without the timed
    // bit ignores the option.
    const int32_t time_left = (flags & timed) != 0 ? option(rdram, m::opt_time_limit) * 3600 : 0;
    write_u32(rdram, m::round_time_left, static_cast<uint32_t>(time_left));
    write_u8(rdram, side_rule, (flags & side_rule_bit) != 0 ? option(rdram, m::opt_side_rule) : 2);
    // Without a time limit this takes back the option bit set above.
    if ((flags & untimed_rule) != 0 && time_left == 0) {
        rule_flags |= 0x0002;
        rule_options &= ~1u;
    }
    if ((rule_flags & 0x0080) != 0) rule_flags |= 0x1000;
    if ((flags & flag_rule_bit) != 0 && option(rdram, m::opt_flag_rule) != 0) rule_flags |= 0x0020;
    // A timed round trades bit 0x0100 for 0x0200, so the two are not left set together by this
    // step.
    if ((rule_flags & 0x0100) != 0 && time_left != 0) rule_flags = (rule_flags & ~0x0100) | 0x0200;
    write_u16(rdram, m::rule_flags, rule_flags);
    write_u16(rdram, m::rule_options, rule_options);

    write_u8(rdram, m::start_lives, option(rdram, m::opt_lives));
    write_u8(rdram, stats_byte, 3);
    write_u8(rdram, m::start_byte, 0);
    write_u16(rdram, stats_half, 0);
    write_u8(rdram, m::start_score, option(rdram, m::opt_score_target));
    // Overrides the lives option just stored: a timed round is meant to end by the clock, not by
    // running out of lives.
    if (option(rdram, m::opt_time_limit) >= m::timed_minimum) write_u8(rdram, m::start_lives, 99);

    const int8_t default_kind = read_s8(rdram, kind + m::kind_default_character);
    if (default_kind == partner_default) {
        // All kinds are filled in before the partners are added, because mp_partner_slots then
        // overwrites the kinds of the entries it inserts. It also has to run before the count
        // below, which must include them.
        for (uint32_t i = 0; i < m::participants; i++) set_kind(rdram, i, partner_default);
        write_u8(rdram, m::removal_count, static_cast<uint8_t>(fn::mp_partner_slots(rdram, ctx, nullptr)));
    }

    // Entry 0 is taken as present without a test. The loops below run to count, so the entries in
    // use must be packed from the start of the table.
    int32_t count = 1;
    uint32_t present = 1;
    for (uint32_t c = 1; c < m::participants; c++) {
        if (participant(rdram, c) == m::empty) continue;
        if (c < 4) write_u8(rdram, m::controller_map + c, static_cast<uint8_t>(participant(rdram, c)));
        count++;
        present |= 1u << c;
    }
    write_u8(rdram, m::participant_count, static_cast<uint8_t>(count));
    // Partner rounds already have their kinds from above and would lose them here.
    if (default_kind != partner_default) give_character_kinds(rdram, ctx, default_kind);
    write_u8(rdram, m::start_mode, 2);

    int32_t humans = 0;
    uint8_t human_sides = 0;
    for (int32_t i = 0; i < count; i++) {
        if (participant(rdram, i) < 0) continue;
        humans++;
        // One bit per side with a human on it: side 2 sets 0x04.
        human_sides |= static_cast<uint8_t>(1u << (side(rdram, i) & 7));
    }
    write_u8(rdram, m::player_count, static_cast<uint8_t>(count));
    write_u8(rdram, m::human_count, static_cast<uint8_t>(humans));
    write_u8(rdram, m::human_sides, human_sides);
    write_u8(rdram, m::humans_in_play, static_cast<uint8_t>(humans));
    write_u8(rdram, m::players_in_play, static_cast<uint8_t>(count));

    fn::bzero(rdram, ctx, into(m::last_attacker), S32(m::participants));
    for (uint32_t i = 0; i < m::participants; i++) {
        // 0xFF and 0 both stand for no place yet, in their own tables.
        write_u8(rdram, m::fixed_places + i, 0xFF);
        write_u8(rdram, m::round_places + i, 0);
    }
    write_u8(rdram, m::round_winner, 0xFF);
    // Places are given out from the bottom up starting at this number: four sides in team play, or
    // the number of participants in free-for-all.
    write_u8(rdram, m::next_bottom_place, 4);
    if (read_s8(rdram, m::free_for_all) != 0) {
        write_u8(rdram, m::next_bottom_place, static_cast<uint8_t>(count));
        give_own_sides(rdram, count);
    }
    // The race tables hold two entries; the words after them are others'.
    for (uint32_t i = 0; i < m::race_entries; i++) {
        write_u16(rdram, m::race_best_lap + 2 * i, 0xFFFF);
        write_u32(rdram, m::race_total_time + 4 * i, 0xFFFFFFFF);
    }
    write_u32(rdram, m::saved_scores, 0);
    write_u8(rdram, m::round_over, 0);
    write_u8(rdram, frontend::mode_request_flag, 0);
    // Copied this late because the kinds are settled only after the partner and character steps.
    write_u8(rdram, first_kind, read_u8(rdram, m::participant_kinds));
    fn::func_1501C730(rdram, ctx, 6, static_cast<int32_t>(room), 0,
                      static_cast<int32_t>(read_s8(rdram, view_counts + count)), present);
}

// Works in two modes. Given a list, it writes the controller numbers that could join and leaves
// the match tables unchanged; given 0, it inserts the partners into them. r2 returns the number of
// humans, or 0 when partners do not apply.
RECOMP_FUNC void mp_partner_slots(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = static_cast<vaddr>(ctx->r4);
    if (list == 0) {
        write_u8(rdram, m::partner_of, 0);
        write_u8(rdram, m::partner_of + 1, 0);
    }
    ctx->r2 = 0;
    if (read_s8(rdram, match_kind_record(rdram) + m::kind_default_character) != partner_default ||
        option(rdram, m::opt_partners) == 0) {
        return;
    }
    uint32_t used = 0;
    int32_t humans = 0;
    for (uint32_t e = 0; e < 4; e++) {
        const int8_t c = participant(rdram, e);
        if (c < 0) continue;
        used |= 1u << (c & 3);
        humans++;
    }
    const uint32_t connected = read_u8(rdram, m::controllers_present);
    // Two humans are the most that can have partners, and at least one unused controller has to be
    // connected.
    if (humans >= 3 || (connected & ~used & 15) == 0) return;
    int32_t available[4];
    int32_t found = 0;
    for (int32_t k = 0; k < 4; k++) {
        // A single human needs a partner controller that is really connected. With two humans any
        // unused number is taken: humans on 0 and 1 get 2 and 3 even if just one of those is
        // connected.
        if ((used >> k & 1) == 0 && (humans != 1 || (connected >> k & 1) != 0)) available[found++] = k;
    }
    found = std::min(found, humans);
    if (list != 0) {
        for (int32_t i = 0; i < found; i++) write_u32(rdram, list + 4 * i, static_cast<uint32_t>(available[i]));
    } else {
        // Opens a gap as wide as the number of humans right behind them. For two humans, entries 2
        // to 13 move to 4 to 15 and the last two fall off the end.
        move_entries(rdram, 2 * humans, humans, 16 - 2 * humans);
        for (int32_t i = 0; i < found; i++) {
            const uint32_t entry = static_cast<uint32_t>(humans + i);
            write_u8(rdram, m::participant_table + entry, static_cast<uint8_t>(available[i]));
            // Partner i joins the side of human i, so the humans have to fill the first entries in
            // order.
            write_u8(rdram, m::player_team_table + entry, static_cast<uint8_t>(side(rdram, i)));
            write_u8(rdram, m::partner_of + i, static_cast<uint8_t>(entry));
            set_kind(rdram, entry, m::partner_kind);
        }
    }
    // This is the width of the gap, which game_round_start stores as the removal count.
    ctx->r2 = static_cast<gpr>(humans);
}

RECOMP_FUNC void game_kind_start(uint8_t* rdram, recomp_context* ctx) {
    const int8_t preview = read_s8(rdram, match_kind_record(rdram) + m::kind_preview);
    // A negative value means no preview scene, and the round starts at once.
    if (preview < 0) {
        fn::game_round_start(rdram, ctx);
        return;
    }
    // Rows are 4 bytes: a 16-bit room and two entrances, chosen by whether participant 0 is on
    // side 0.
    const vaddr entry = arena_entry_table + 4 * preview;
    const int8_t entrance = read_s8(rdram, entry + (side(rdram, 0) != 0 ? 3 : 2));
    fn::scene_start(rdram, ctx, static_cast<int32_t>(read_s16(rdram, entry)), static_cast<int32_t>(entrance), 0, 0, 0);
    write_u8(rdram, frontend::place_request, 1);
    write_u8(rdram, frontend::screen, 5);
    // The preview runs with one player; game_round_start works out the real counts from the tables
    // later.
    write_u8(rdram, m::player_count, 1);
    write_u8(rdram, m::human_count, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(mp_partner_slots, 0x151E24F0, 0),
    GAME_FUNC(game_round_start, 0x151E2834, 0),
    GAME_FUNC(game_continue_task, 0x151E30C4, 0),
    GAME_FUNC(game_resume_saved, 0x151E327C, 0),
    GAME_FUNC(game_kind_start, 0x151E4314, 0),
};
} // namespace

extern const FunctionTable round_start_functions = functions;

} // namespace game
