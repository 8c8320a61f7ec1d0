/*
 * Answers small questions about the match, such as player counts and sides, and works out whether
 * a multiplayer round has ended. The round check gathers its counts and record into one struct,
 * then hands it to a free-for-all or a team routine, which writes places and a winner to game
 * memory. Places fixed for those who dropped out last between calls, are counted down from a
 * shared bottom place and win over computed ones. Once the round-over byte is set, later checks
 * return at once and leave places and winner alone.
 */
#include <algorithm>

#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"

namespace game {

namespace m = match;

// With no front-end record the kind falls back to 0, the first table entry. A kind of 3 gives the
// table address plus three record sizes, so the stored kind must lie within the table.
vaddr match_kind_record(uint8_t* rdram) {
    const vaddr r = read_u32(rdram, frontend::record);
    const uint8_t kind = r == 0 ? 0 : read_u8(rdram, r + m::game_kind);
    return m::game_kind_table + m::kind_record_size * kind;
}

RECOMP_FUNC void mp_free_for_all(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = static_cast<gpr>(read_s8(rdram, m::free_for_all));
}

RECOMP_FUNC void mp_player_setting(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = static_cast<int32_t>(ctx->r4);
    // With both bytes zero the controller index itself is the answer; otherwise the side comes
    // from the team table.
    if (read_u8(rdram, m::multiplayer_room) == 0 && read_u8(rdram, frontend::screen) == 0) {
        ctx->r2 = static_cast<gpr>(index);
        return;
    }
    // A controller index out of the table has no side.
    const int8_t side = index >= 0 && index < static_cast<int32_t>(m::participants)
                            ? read_s8(rdram, m::player_team_table + index)
                            : 0;
    // A negative table entry gives 0, the same answer as an index outside the table.
    ctx->r2 = side < 0 ? 0 : side;
}

RECOMP_FUNC void mp_active_player_count(uint8_t* rdram, recomp_context* ctx) {
    const int8_t players = read_s8(rdram, m::player_count);
    const int8_t humans = read_s8(rdram, m::human_count);
    // The full count is given only with the view switch on and fewer than five players. With 4
    // players and 2 humans the answer is then 4; with 6 players it is the human count.
    ctx->r2 = static_cast<gpr>(read_u8(rdram, match_option(m::opt_view_switch)) != 0 && players < 5 ? players : humans);
}

RECOMP_FUNC void controller_map_reset(uint8_t* rdram, recomp_context* ctx) {
    for (uint8_t i = 0; i < 4; i++) write_u8(rdram, m::controller_map + i, i);
}

RECOMP_FUNC void frontend_flag_clear(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, frontend::flag) != 0) write_u8(rdram, frontend::flag, 0);
}

RECOMP_FUNC void frontend_record_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, frontend::record);
    if (r == 0) return;
    // The first 32 bytes are cleared as eight floats. The bytes and the halfword below are picked
    // out singly, so the record's other fields keep their values.
    for (uint32_t f = 0; f < 8; f++) write_f32(rdram, r + 4 * f, 0.0f);
    for (uint32_t b : {0x2Au, 0x2Bu, 0x3Eu, 0x3Fu, 0x41u, 0x43u, 0x44u}) write_u8(rdram, r + b, 0);
    write_u16(rdram, r + frontend_record::input, 0);
}

namespace {

constexpr vaddr path_movers = 0x800872A0;  // word: 132-byte records
constexpr uint32_t path_mover_size = 132, mover_place = 0x2A, mover_lap_place = 0x29;
constexpr int8_t no_place = 0x7F;

struct Round {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr record;
    int32_t players, humans;

    // A value of -1 means that no place has been fixed yet.
    int8_t fixed(int32_t i) const { return read_s8(rdram, m::fixed_places + i); }
    void set_place(int32_t i, int8_t place) const { write_u8(rdram, m::round_places + i, static_cast<uint8_t>(place)); }
    int16_t score(int32_t i) const { return read_s16(rdram, record + m::scores + 2 * i); }
    bool partner(int32_t i) const { return read_s8(rdram, m::participant_kinds + i) == m::partner_kind; }
    bool out(int32_t i) const { return (read_u16(rdram, m::players_out) >> i & 1) != 0; }
    vaddr character(int32_t i) const { return m::character_records + character_record::size * i; }
    // A character without a player state counts as having fired no shots.
    int16_t shots(int32_t i) const {
        const vaddr ps = read_u32(rdram, character(i) + m::char_player_state);
        return ps == 0 ? 0 : read_s16(rdram, ps + m::shots_fired);
    }
    int32_t stat(int32_t player, int32_t field) const {
        return static_cast<int32_t>(fn::func_150859AC(rdram, ctx, player, field));
    }
    // Fixes the place of a player or side that dropped out, counting down.
    void drop_out(int32_t i) const {
        // With 4 as the next bottom place, the first to drop out is fixed at 4 and the next one at
        // 3. Callers test for -1 first, so nobody is given two places.
        const int8_t next = read_s8(rdram, m::next_bottom_place);
        write_u8(rdram, m::fixed_places + i, static_cast<uint8_t>(next));
        write_u8(rdram, m::next_bottom_place, static_cast<uint8_t>(next - 1));
    }
};

bool free_for_all_over(const Round& r, bool over) {
    uint8_t* rdram = r.rdram;
    const int8_t kill_target = read_s8(rdram, match_option(m::opt_kill_target));
    // Stays at -1 until someone reaches the target, so the bonus in value() then goes to every
    // score of -1 or more and leaves their order unchanged.
    int16_t reached = -1;
    for (int32_t i = 0; i < r.players; i++) {
        if (kill_target != 0 && r.score(i) >= kill_target) {
            reached = kill_target;
            over = true;
        }
        // Runs before the places are worked out, so a player who has just dropped out is already
        // fixed below. Of two who drop out in the same call, the lower index takes the worse
        // place.
        if (r.out(i) && r.fixed(i) == -1) r.drop_out(i);
    }
    write_u8(rdram, m::round_winner, 0xFF);
    const int32_t partners = read_s8(rdram, m::removal_count);
    // The removal count comes off both totals. Three in play with two to remove leaves one, which
    // ends the round.
    if (read_s8(rdram, m::players_in_play) - partners < 2 || read_s8(rdram, m::humans_in_play) - partners <= 0) {
        over = true;
    }
    // Under this rule flag places come from the path movers instead of scores, and the score
    // ranking below is skipped. A fixed place still comes first, then the mover's place, then its
    // lap place.
    if ((read_u16(rdram, m::rule_flags) & 0x80) != 0) {
        const vaddr movers = read_u32(rdram, path_movers);
        for (int32_t i = 0; i < r.humans; i++) {
            int8_t place = r.fixed(i);
            if (place == -1) {
                const vaddr mover = movers + path_mover_size * i;
                place = read_s8(rdram, mover + mover_place);
                if (place == no_place) place = read_s8(rdram, mover + mover_lap_place);
            }
            r.set_place(i, place);
        }
        return over;
    }
    // A score at or above the reached target is worth 1000 more; deaths count
    // against it, all in 16 bits.
    auto value = [&](int32_t i) {
        const int16_t s = r.score(i);
        // With a target of 10, a player with 10 points and 2 deaths is worth 1008, while one with
        // 9 points and no deaths is worth 9.
        return static_cast<int16_t>(s + (s >= reached ? 1000 : 0) - read_s16(rdram, m::death_tally + 2 * i));
    };
    const int32_t last_view = read_s32(rdram, m::last_view_index);
    // Only humans are given places here, but they are ranked against all players who are neither
    // partners nor fixed.
    for (int32_t i = 0; i < r.humans; i++) {
        if (r.partner(i)) continue;
        if (r.fixed(i) != -1) {
            r.set_place(i, r.fixed(i));
            continue;
        }
        int8_t place = 1;
        for (int32_t j = 0; j < r.players; j++) {
            if (j == i || r.fixed(j) != -1 || r.partner(j)) continue;
            const int16_t vi = value(i), vj = value(j);
            const int16_t si = r.shots(i), sj = r.shots(j);
            // Equal values go to the player with fewer shots. If shots are equal too, a lower
            // index ranks ahead only when it lies past the last view index. With that index at 1,
            // players 0 and 1 can share a place, but player 2 beats player 3.
            if (vi < vj || (vi == vj && sj < si) || (vi == vj && si == sj && j < i && j > last_view)) place++;
        }
        r.set_place(i, place);
    }
    return over;
}

bool team_play_over(const Round& r, bool over) {
    uint8_t* rdram = r.rdram;
    int32_t score_sum[4] = {}, stats_sum[4] = {}, side_stat[4] = {}, shot_sum[4] = {};
    for (int32_t i = 0; i < r.players; i++) {
        const uint8_t s = read_u8(rdram, r.character(i) + m::char_side);
        if (s >= 4) continue;  // a side outside the four tallies counts nowhere
        score_sum[s] += r.score(i);
        const int32_t lives = r.stat(i, 3);  // read before field 4, in the routine's order
        stats_sum[s] += 6 * lives + r.stat(i, 4);
        // Assigned rather than added, because the query is given the side number and not the
        // player's.
        side_stat[s] = r.stat(s, 6);
        shot_sum[s] += r.shots(i);
    }
    const uint8_t kind = read_u8(rdram, r.record + m::game_kind);
    // The main ranking figure, which the kind may replace. Kinds not named below keep the side
    // statistic and a target of 0, so no target ends their round.
    const int32_t* x = side_stat;
    int32_t target = 0;
    if (kind == 0) {
        target = read_s8(rdram, match_option(m::opt_score_target));
    } else if (kind == 2 || kind == 8 || kind == 10) {
        target = read_s8(rdram, match_option(m::opt_team_target));
    } else if (kind == 9) {
        x = read_s8(rdram, match_option(m::opt_time_limit)) >= m::timed_minimum ? score_sum : stats_sum;
    }
    // The tallies hold four sides, so a larger team count is cut down to fit.
    const int32_t teams = std::min<int32_t>(read_s8(rdram, m::team_count), 4);
    if (target > 0) {
        for (int32_t s = 0; s < teams; s++) {
            if (x[s] >= target) {
                over = true;
                // If several sides have reached the target, the highest-numbered one is left as
                // the winner.
                write_u8(rdram, m::round_winner, static_cast<uint8_t>(s));
            }
        }
    }
    for (int32_t s = 0; s < teams; s++) {
        if (r.fixed(s) != -1) {
            r.set_place(s, r.fixed(s));
            continue;
        }
        int8_t place = 1;
        for (int32_t t = 0; t < teams; t++) {
            if (t == s || r.fixed(t) != -1) continue;
            // Sides are ranked by the chosen figure, then by score, then by fewer shots. Two sides
            // equal in all three share a place: both get 1 and a third side behind them gets 3.
            if (x[s] < x[t] || (x[s] == x[t] && score_sum[s] < score_sum[t]) ||
                (x[s] == x[t] && score_sum[s] == score_sum[t] && shot_sum[t] < shot_sum[s])) {
                place++;
            }
        }
        r.set_place(s, place);
    }
    uint32_t marked = 0;
    for (int32_t i = 0; i < r.players; i++) {
        if (!r.partner(i) && !r.out(i)) marked |= 1u << (read_u8(rdram, r.character(i) + m::char_side) & 3);
    }
    const uint8_t human_sides = read_u8(rdram, m::human_sides);
    int32_t in_play = 0, humans_in_play = 0;
    // Covers all four sides, so one with nobody left in play is fixed even if it lies beyond the
    // team count. The places above are already written, so a place fixed here shows from a later
    // check.
    for (int32_t s = 0; s < 4; s++) {
        if ((marked >> s & 1) != 0) {
            in_play++;
            if ((human_sides >> s & 1) != 0) humans_in_play++;
        } else if (r.fixed(s) == -1) {
            r.drop_out(s);
        }
    }
    // Comes after the target test, so it replaces a winner set there when too few sides remain.
    if (humans_in_play == 0 || in_play < 2) {
        over = true;
        write_u8(rdram, m::round_winner, 0xFF);
    }
    return over;
}

} // namespace

RECOMP_FUNC void func_151E565C(uint8_t* rdram, recomp_context* ctx) {
    if (read_s8(rdram, m::round_over) != 0) {
        ctx->r2 = 1;
        return;
    }
    bool over = false;
    if (read_s8(rdram, match_option(m::opt_time_limit)) >= m::timed_minimum && read_s32(rdram, m::round_time_left) <= 0) {
        write_u8(rdram, m::round_winner, 0xFF);
        over = true;
    }
    // Counts are clamped because they bound loops over per-player tables; a negative count becomes
    // 0 and the loops do nothing.
    const Round round{rdram, ctx, read_u32(rdram, frontend::record),
                      std::clamp<int32_t>(read_s8(rdram, m::player_count), 0, m::participants),
                      std::clamp<int32_t>(read_s8(rdram, m::human_count), 0, m::participants)};
    // Both routines can set the flag but never clear it, so a round ended by the clock stays
    // ended.
    over = read_s8(rdram, m::free_for_all) != 0 ? free_for_all_over(round, over) : team_play_over(round, over);
    write_u8(rdram, m::round_over, over ? 1 : 0);
    ctx->r2 = over ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_record_clear, 0x151E5034, 0),
    GAME_FUNC(controller_map_reset, 0x151E557C, 0),
    GAME_FUNC(frontend_flag_clear, 0x151E562C, 0),
    GAME_FUNC(mp_free_for_all, 0x151E564C, 0),
    GAME_FUNC(func_151E565C, 0x151E565C, 0),
    GAME_FUNC(mp_player_setting, 0x151E5F64, 0),
    GAME_FUNC(mp_active_player_count, 0x151E5FAC, 0),
};
} // namespace

extern const FunctionTable match_state_functions = functions;

} // namespace game
