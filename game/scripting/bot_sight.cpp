// Bot sight links: which players see which, refreshed a few pairs per call
// (the three nearest unlinked bots of every human, then a round robin over
// all pairs), and the cursors that walk the bot and human slots.
#include "game/scripting/bot_board.h"

#include <cmath>

#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/collision/segment_test.h"
#include "game/scripting/room_markers.h"
#include "bot_kit.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr uint32_t bot_flag = 0x84, standing_height = 0x114, kind_byte = 0x75;
constexpr uint32_t head_point = 0x1A4, group_byte = 0x128;
constexpr uint32_t looks_from_above = 31;
constexpr uint32_t nearest_count = 3, max_skipped_pairs = 64;

struct Point {
    float x, y, z;
};

// A character without a player state counts as no bot, so eye treats it like a human.
bool is_bot(uint8_t* rdram, vaddr c) {
    const vaddr ps = player_state_of(rdram, c);
    return ps != 0 && read_u8(rdram, ps + bot_flag) != 0;
}

Point position(uint8_t* rdram, vaddr c) {
    return {read_f32(rdram, c + 0x14), read_f32(rdram, c + 0x18), read_f32(rdram, c + 0x1C)};
}

// Where x looks from when it looks at y.
Point eye(uint8_t* rdram, vaddr x, vaddr y) {
    Point p = position(rdram, x);
    if (is_bot(rdram, x)) {
        const vaddr ps = player_state_of(rdram, x);
        // Bots look from three quarters of their standing height: a height of 100 puts the eye 75
        // above the position. Kind 9 lowers it by 50.
        p.y += 0.75f * static_cast<float>(read_s16(rdram, ps + standing_height));
        if ((read_u8(rdram, ps + kind_byte) & 0x7F) == 9) p.y -= 50.0f;
    } else if (read_u32(rdram, x) == looks_from_above) {
        p.y += 80.0f;
    } else if (is_bot(rdram, y) && read_s16(rdram, head_aim_times + 2 * U32(int32_t{read_s8(rdram, bot_level)})) != -1) {
        // The head point replaces the whole position instead of raising it. It applies when a
        // human faces a bot and the head aim time for the current bot level is not -1, so the same
        // human can have different eyes for different partners.
        p = {static_cast<float>(read_s16(rdram, x + head_point)), static_cast<float>(read_s16(rdram, x + head_point + 2)),
             static_cast<float>(read_s16(rdram, x + head_point + 4))};
    } else {
        p.y += 40.0f;
    }
    return p;
}

// Links are kept at both ends. For slots 2 and 5 with shift 16, slot 2 gets bit 21 and slot 5 gets
// bit 18. The upper half records a clear line, the lower half a clear line that also crosses no
// marker barrier.
void set_bits(uint8_t* rdram, vaddr b, uint32_t a, uint32_t c, uint32_t shift) {
    const vaddr ma = slot_field(b, board::sight_mask, a), mc = slot_field(b, board::sight_mask, c);
    write_u32(rdram, ma, read_u32(rdram, ma) | (1u << (c + shift)));
    write_u32(rdram, mc, read_u32(rdram, mc) | (1u << (a + shift)));
}

// Bits are only ever added by the sight test, so both halves must be cleared at both ends before a
// pair is tested again; otherwise a lost link would stay.
void clear_pair(uint8_t* rdram, vaddr b, uint32_t a, uint32_t c) {
    const vaddr ma = slot_field(b, board::sight_mask, a), mc = slot_field(b, board::sight_mask, c);
    write_u32(rdram, ma, read_u32(rdram, ma) & ~((1u << c) | (1u << (c + 16))));
    write_u32(rdram, mc, read_u32(rdram, mc) & ~((1u << a) | (1u << (a + 16))));
}

// The three nearest bots of human h that are not linked to it yet, on
// another team; a bot that last aimed at h counts at half its distance.
void link_nearest_bots(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t h) {
    struct Entry {
        int32_t slot;
        float distance;
    } near[nearest_count];
    // All distances here are squared, and the start value acts as the search limit: a bot at or
    // beyond it is not entered.
    for (Entry& e : near) e = {-1, read_f32(rdram, sight_search_start)};
    const vaddr hc = character_of_slot(h);
    const uint32_t seen = read_u32(rdram, slot_field(b, board::sight_mask, h));
    for (uint32_t c = humans(rdram); c < participants(rdram); c++) {
        if (read_s32(rdram, slot_field(b, board::team, c)) == read_s32(rdram, slot_field(b, board::team, h))) continue;
        if (seen & ((1u << c) | (1u << (c + 16)))) continue;
        const vaddr cc = character_of_slot(c);
        float dx = read_f32(rdram, cc + 0x14) - read_f32(rdram, hc + 0x14);
        float dz = read_f32(rdram, cc + 0x1C) - read_f32(rdram, hc + 0x1C);
        if (read_s32(rdram, slot_field(b, board::last_target, c)) == static_cast<int32_t>(h)) {
            // Halving both parts quarters the squared distance: 600 along one axis counts as 90000
            // instead of 360000.
            dx *= 0.5f;
            dz *= 0.5f;
        }
        const float e = dx * dx + dz * dz;
        // Besides dropping bots farther than the third entry, this test ends the search below: the
        // last entry is known to be greater than e, so the index cannot run past the array.
        if (!(e < near[nearest_count - 1].distance)) continue;
        uint32_t at = 0;
        while (near[at].distance <= e) at++;
        // Entries move from the back so that none is overwritten before it is copied; the farthest
        // one falls out.
        for (uint32_t k = nearest_count - 1; k > at; k--) near[k] = near[k - 1];
        near[at] = {static_cast<int32_t>(c), e};
    }
    for (const Entry& e : near) {
        if (e.slot < 0) continue;
        clear_pair(rdram, b, h, U32(e.slot));
        fn::bot_sight_test_pair(rdram, ctx, S32(h), e.slot);
    }
}

// Advances the pair cursor; pairs of players out of the match or of one
// group are skipped (and left unlinked), at most 64 in a row.
void round_robin_step(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int32_t n = read_s8(rdram, participant_count);
    const uint16_t out = read_u16(rdram, players_out);
    for (uint32_t steps = 1;; steps++) {
        uint8_t i = read_u8(rdram, b + board::pair_i), j = static_cast<uint8_t>(read_u8(rdram, b + board::pair_j) + 1);
        // The cursor walks pairs with i below j. For four players it goes 0-1, 0-2, 0-3, 1-2, 1-3,
        // 2-3 and back to 0-1.
        if (j >= n) {
            i = static_cast<uint8_t>(i + 1);
            if (i >= n - 1) i = 0;
            j = static_cast<uint8_t>(i + 1);
        }
        write_u8(rdram, b + board::pair_i, i);
        write_u8(rdram, b + board::pair_j, j);
        // Slots past the board's arrays are refused.
        if (i >= slots || j >= slots) return;
        // Clearing comes before the skip check, which is why skipped pairs end up unlinked.
        clear_pair(rdram, b, i, j);
        // The limit ends the loop when every pair would be skipped. The 64th pair goes on to the
        // sight test without the skip check.
        if (steps >= max_skipped_pairs) break;
        const bool skipped = (out & ((1u << i) | (1u << j))) != 0 ||
                             read_u8(rdram, character_of_slot(i) + group_byte) == read_u8(rdram, character_of_slot(j) + group_byte);
        if (!skipped) break;
    }
    const int32_t i = read_u8(rdram, b + board::pair_i), j = read_u8(rdram, b + board::pair_j);
    fn::bot_sight_test_pair(rdram, ctx, i, j);
}

} // namespace

// Tests the line between the eyes of two slots and sets their link bits at both ends. It never
// clears any, so the callers here run clear_pair first.
RECOMP_FUNC void bot_sight_test_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    const uint32_t a = U32(ctx->r4), c = U32(ctx->r5);
    if (b == 0 || a >= slots || c >= slots) return;
    const vaddr ca = U32(fn::char_by_placement_index(rdram, ctx, a & 0xFFFF0FFF));
    const vaddr cc = U32(fn::char_by_placement_index(rdram, ctx, c & 0xFFFF0FFF));
    if (ca == 0 || cc == 0 || !in_ram(ca, character_record::size) || !in_ram(cc, character_record::size)) return;
    const Point ea = eye(rdram, ca, cc), ec = eye(rdram, cc, ca);
    const float dx = ec.x - ea.x, dy = ec.y - ea.y, dz = ec.z - ea.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    StackFrame frame(rdram, ctx, 16);
    const bool hit = fn::col_segment_test(rdram, ctx, ea.x, ea.y, ea.z, dx, dy, dz, nullptr, nullptr, into(frame.at(0)),
                                          into(frame.at(4)), into(frame.at(8)), into(frame.at(12)), nullptr, nullptr,
                                          0.0f) != 0;
    // A hit beyond the other eye does not block: with the eyes 250 apart, a hit at 300 still
    // leaves the line clear. The output is read only after a hit.
    const bool clear = !hit || d < read_f32(rdram, frame.at(12));
    if (!clear) return;
    if (!(fn::marker_barrier_crossing(rdram, ctx, ea.x, ea.y, ea.z, dx, dz) > 0.0f)) set_bits(rdram, b, a, c, 0);
    set_bits(rdram, b, a, c, 16);
}

// Refreshes links and returns the sight mask of the slot in r4. The count in r5 is the number of
// round robin steps; zero skips all testing and just reads the mask. No board or a slot out of
// range gives 0.
RECOMP_FUNC void bot_sight_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    const uint32_t q = U32(ctx->r4);
    const int32_t n = S32(ctx->r5);
    ctx->r2 = 0;
    if (b == 0 || q >= slots) return;
    if (n != 0) {
        for (uint32_t h = 0; h < humans(rdram); h++) link_nearest_bots(rdram, ctx, b, h);
        for (int32_t k = 0; k < n; k++) round_robin_step(rdram, ctx, b);
    }
    ctx->r2 = reg_of(read_u32(rdram, slot_field(b, board::sight_mask, q)));
}

// Returns the next bot still in the match, or -1 if there is none. The search starts after the
// cursor and tries the cursor's own slot last: with three participants and the cursor at 2, it
// tries 0, 1 and 2.
RECOMP_FUNC void bot_next_slot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    ctx->r2 = -1;
    if (b == 0) return;
    const int32_t n = std::min<int32_t>(read_s8(rdram, participant_count), slots);
    const uint16_t out = read_u16(rdram, players_out);
    int8_t c = read_s8(rdram, b + board::player_cursor);
    for (int32_t k = 0; k < n; k++) {
        c = static_cast<int8_t>(c + 1);
        // The negative check also catches the signed byte wrapping from 127 to -128.
        if (c >= n || c < 0) c = 0;
        const vaddr rec = character_of_slot(U32(int32_t{c}));
        if (read_u32(rdram, rec) != 0 && is_bot(rdram, rec) && !(out & (1u << c))) {
            write_u8(rdram, b + board::player_cursor, static_cast<uint8_t>(c));
            ctx->r2 = c;
            return;
        }
    }
    write_u8(rdram, b + board::player_cursor, static_cast<uint8_t>(c));
}

// Steps through the human slots by count alone, without checking whether a player is out. Without
// a board it returns 0, which callers cannot tell from slot 0.
RECOMP_FUNC void human_next_slot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    ctx->r2 = 0;
    if (b == 0) return;
    int8_t c = static_cast<int8_t>(read_s8(rdram, b + board::human_cursor) + 1);
    if (c >= read_s8(rdram, human_player_count)) c = 0;
    write_u8(rdram, b + board::human_cursor, static_cast<uint8_t>(c));
    ctx->r2 = c;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_sight_test_pair, 0x1508C1A4, 0),
    GAME_FUNC(bot_sight_update, 0x1508C5B8, 0),
    GAME_FUNC(bot_next_slot, 0x1508C9CC, 0),
    GAME_FUNC(human_next_slot, 0x1508CA88, 0),
};
} // namespace

extern const FunctionTable bot_sight_functions = functions;

} // namespace game
