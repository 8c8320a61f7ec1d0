// Bot target choice: whom the current slot attacks (weighing how near it
// stands in each enemy's own list, its random preference and its last
// target), targets spread over a whole team, and the fire timing against
// the last target by range.
#include "game/scripting/bot_board.h"

#include <optional>

#include "game/kit.h"
#include "bot_kit.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr vaddr preference_weight = 0x8009DA64, last_target_factor = 0x8009DA60, far_range = 0x8009DA8C;
constexpr vaddr fire_limits_by_range = 0x80087320;  // s16, three per bot level
constexpr int32_t no_target_cost = 10000000;
constexpr uint32_t aimed_at = 0x129, accuracy_flag = 0x12A;
constexpr uint32_t fire_press = 97, fire_button = 0x2000;

// The distance at which slot s stands in slot t's sorted list, if it does.
std::optional<int32_t> list_distance(uint8_t* rdram, vaddr b, uint32_t t, uint32_t s) {
    for (uint32_t k = 0; k < slots; k++) {
        const int32_t e = read_s32(rdram, b + board::target_list + 64 * t + 4 * k);
        // Each list has a stride of 64 bytes, or 16 words, and ends early at -1. The distance sits
        // at the same position in a parallel table.
        if (e == -1) break;
        if (U32(e) == s) return read_s32(rdram, b + board::target_dist + 64 * t + 4 * k);
    }
    return std::nullopt;
}

void choose(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int32_t cur_word = read_s32(rdram, b + board::current_slot);
    const uint32_t n = board_slots(rdram, b);
    fn::bot_sight_update(rdram, ctx, 0u, n < 9 ? 1u : 4u);
    fn::bot_rank_targets(rdram, ctx);
    // The sight and ranking calls come before this check, so they run even when the current slot
    // is out of range; only the choice is skipped.
    if (cur_word < 0 || U32(cur_word) >= slots) return;
    const uint32_t cur = U32(cur_word);
    int32_t best = no_target_cost, chosen = -1;
    for (uint32_t t = 0; t < n; t++) {
        if (slot_word(rdram, b, board::vital, t) <= 0 || t == cur) continue;
        // The search is in the enemy's list for the current slot, not the other way round. An
        // enemy that doesn't list this slot is no candidate.
        const std::optional<int32_t> l = list_distance(rdram, b, t, cur);
        if (!l) continue;
        float w = static_cast<float>(read_u8(rdram, b + board::preference + 16 * cur + t)) * read_f32(rdram, preference_weight);
        if (slot_word(rdram, b, board::last_target, cur) == S32(t)) w *= read_f32(rdram, last_target_factor);
        // The lowest score wins: distance 600 with weight 1.5 scores 900 and loses to distance 800
        // with weight 1.0. On a tie the lower slot number stays chosen.
        const int32_t score = trunc_w_s(static_cast<float>(*l) * w);
        if (score < best) {
            best = score;
            chosen = S32(t);
        }
    }
    set_slot_word(rdram, b, board::target_slot, cur, chosen);
    // The stored distance is measured afresh, because best holds a weighted score. Without a
    // target the word keeps 10000000, which reads as very far.
    set_slot_word(rdram, b, board::target_distance, cur,
                  chosen != -1 ? trunc_w_s(horizontal_distance(rdram, cur, U32(chosen))) : best);
}

// Members in modes 2 and 3 choose first; every member sent after an enemy
// doubles that enemy's cost for the members after it.
void spread_team(uint8_t* rdram, vaddr b) {
    const int32_t cur = read_s32(rdram, b + board::current_slot);
    if (cur < 0 || U32(cur) >= slots) return;
    const uint32_t n = board_slots(rdram, b);
    const int32_t g = slot_word(rdram, b, board::team, U32(cur));
    uint8_t sent[slots] = {};
    // The counts in sent carry over from the first pass to the second, so the ordinary members see
    // the costs already raised by modes 2 and 3.
    for (bool special_pass : {true, false}) {
        for (uint32_t t = 0; t < n; t++) {
            const int32_t mode = slot_word(rdram, b, board::mode_state, t);
            if (slot_word(rdram, b, board::team, t) != g || (mode == 2 || mode == 3) != special_pass) continue;
            int32_t best = no_target_cost, chosen = -1;
            for (uint32_t a = 0; a < n; a++) {
                if (slot_word(rdram, b, board::vital, a) <= 0 || slot_word(rdram, b, board::team, a) == g) continue;
                const std::optional<int32_t> l = list_distance(rdram, b, a, t);
                if (!l) continue;
                // With two members already sent, an enemy at distance 500 costs 500 << 2 = 2000,
                // so an unclaimed one at 1500 is taken first.
                const int32_t cost = low32(int64_t{*l} << std::min<uint8_t>(sent[a], 31));
                if (cost < best) {
                    best = cost;
                    chosen = S32(a);
                }
            }
            if (chosen != -1) sent[chosen]++;
            // Unlike choose, this stores the raised cost itself: the 2000 of a twice-claimed enemy
            // at 500, not the 500.
            set_slot_word(rdram, b, board::target_distance, t, best);
            set_slot_word(rdram, b, board::target_slot, t, chosen);
        }
    }
}

int32_t fire_tick(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t s) {
    const int32_t t = slot_word(rdram, b, board::last_target, s);
    const vaddr ps = player_state_of(rdram, character_of_slot(s));
    // This is written before the range check, so a last target of -1 reaches the player state as
    // 255.
    if (ps != 0) write_u8(rdram, ps + aimed_at, static_cast<uint8_t>(t));
    if (t < 0 || U32(t) >= slots) return 0;
    const float d = horizontal_distance(rdram, s, U32(t));
    // The far limit is tested first; distances up to and including 2000 give the last column.
    const uint32_t range = d > read_f32(rdram, far_range) ? 0 : d > 2000.0f ? 1 : 2;
    // A level's row is three halfwords, or 6 bytes: level 2 in column 1 is read 12 + 2 = 14 bytes
    // into the table.
    const int32_t limit = read_s16(rdram, fire_limits_by_range + 6 * U32(int32_t{read_s8(rdram, bot_level)}) + 2 * range);
    if (slot_word(rdram, b, board::fire_timer, s) > limit) {
        // The timer restarts even when the sight test below fails, so a blocked shot is not kept
        // for the next tick but waits out the interval again.
        set_slot_word(rdram, b, board::fire_timer, s, 0);
        // The upper half of the sight mask is tested: target 3 needs bit 19.
        if (U32(slot_word(rdram, b, board::sight_mask, s)) & (1u << (U32(t) + 16))) {
            fn::char_command_send(rdram, ctx, s, fire_press, fire_button);
        }
    }
    // The timer is read again, so this covers both a restart just above and a timer that was
    // already 0. With a threshold of 70, a draw of 0.85 gives 85 and sets the flag.
    if (slot_word(rdram, b, board::fire_timer, s) == 0 && ps != 0) {
        write_u8(rdram, ps + accuracy_flag, 0);
        if (trunc_w_s(100.0f * fn::rand_unit(rdram, ctx)) > level_s8(rdram, wobble_thresholds)) write_u8(rdram, ps + accuracy_flag, 1);
    }
    // The answer 1 means there was a valid last target, not that a shot was fired.
    return 1;
}

} // namespace

RECOMP_FUNC void bot_choose_target(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr b = current_board(rdram)) choose(rdram, ctx, b);
    ctx->r2 = 0;
}

RECOMP_FUNC void bot_team_targets(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr b = current_board(rdram)) spread_team(rdram, b);
    ctx->r2 = 0;
}

RECOMP_FUNC void bot_fire_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    const uint32_t s = U32(ctx->r4);
    // The slot is compared as unsigned, so a negative argument fails the range check and answers
    // 0.
    ctx->r2 = b != 0 && s < slots ? fire_tick(rdram, ctx, b, s) : 0;
}

// contract: 1 word -> v0
RECOMP_FUNC void bot_command_nop(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_choose_target, 0x1508B9BC, 0),
    GAME_FUNC(bot_team_targets, 0x1508BF14, 0),
    GAME_FUNC(bot_command_nop, 0x1508C194, 0),
    GAME_FUNC(bot_fire_tick, 0x1508D850, 0),
};
} // namespace

extern const FunctionTable bot_target_functions = functions;

} // namespace game
