/*
 * Keeps the two-bit states of set pieces in step within a group. setpiece_link_update runs for one
 * piece and its command: a piece not yet in the table is added and given a starting state, while a
 * known one in state 1 or 2 pushes that state onto others of its group. The table lives in game
 * memory as a count and 8-byte entries of object address and group, and setpiece_links_clear
 * empties it by zeroing the count alone.
 */
#include "game/gfx/setpiece_links.h"

#include "game/characters/character_record.h"
#include "game/gfx/dbobj.h"

namespace game {

namespace {

constexpr uint32_t player_group = 0x11B;  // byte of the player's PlayerState
constexpr uint8_t state_bits = 0x03;
constexpr uint8_t selective = 0x04;       // takes a state only from a piece that has this bit too

vaddr entry(uint32_t i) { return setpiece_links + 8 * i; }

// A negative count reads as 0 and one above the capacity as the capacity, so loops over the
// entries stay inside the table.
uint32_t entries(uint8_t* rdram) {
    const int32_t n = read_s32(rdram, setpiece_link_count);
    return n < 0 ? 0 : n > static_cast<int32_t>(setpiece_link_capacity) ? setpiece_link_capacity : static_cast<uint32_t>(n);
}

// The player's set-piece group; none while the player has no state record.
bool player_in_group(uint8_t* rdram, int32_t g) {
    const vaddr state = load(rdram, character_of_slot(0), character_record::player_state);
    return state != 0 && read_s8(rdram, state + player_group) == g;
}

uint8_t link_state(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + dbobj::set_up_byte) & state_bits; }

// The state a piece takes from its behaviour's command on its first call.
uint8_t first_state(uint8_t* rdram, vaddr o, bool players_group, uint32_t cmd, uint8_t s) {
    const bool f = (read_u8(rdram, o + dbobj::set_up_byte) & selective) != 0;
    // The two shifts sign-extend the low 10 bits, giving -512 to 511: 0x3FF becomes -1.
    const float start = static_cast<float>(static_cast<int32_t>(read_u32(rdram, o + dbobj::routine_params) << 22) >> 22);
    if (!players_group) {
        if (cmd == 0 || cmd == 2) return 0;
        if (cmd == 3) return f ? 0 : 3;
        return s;
    }
    // With the player in the group, commands 0 and 3 also set the piece's angle, so this is more
    // than a lookup.
    switch (cmd) {
        case 0:
            write_f32(rdram, o + dbobj::angles + 4, start);
            return s >= 2 ? 1 : s;
        case 1: return 3;
        case 2: return 2;
        case 3:
            write_f32(rdram, o + dbobj::angles + 4, start);
            if (s <= 1) return f ? s : 3;
            return f ? 1 : s;
        default: return s;
    }
}

} // namespace

RECOMP_FUNC void setpiece_links_clear(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    write_u32(rdram, setpiece_link_count, 0);
}

RECOMP_FUNC void setpiece_link_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint32_t cmd = U32(ctx->r5);
    const uint32_t n = entries(rdram);
    bool first = true;
    for (uint32_t i = 0; i < n && first; i++) first = read_u32(rdram, entry(i)) != o;
    // Bits 16 to 23 as a signed byte; a negative group takes no part in linking, though the piece
    // is still listed.
    const int32_t g = static_cast<int8_t>(read_u32(rdram, o + dbobj::routine_params) >> 16);
    if (first) {
        // With the table full, a new piece keeps its state and links to nothing.
        if (n >= setpiece_link_capacity) return;
        write_u32(rdram, entry(n), o);
        write_u32(rdram, entry(n) + 4, static_cast<uint32_t>(g));
        write_u32(rdram, setpiece_link_count, n + 1);
    }
    uint8_t s = link_state(rdram, o);
    if (g >= 0 && first) {
        s = first_state(rdram, o, player_in_group(rdram, g), cmd, s);
    } else if (g >= 0 && (s == 1 || s == 2)) {
        const bool sender_selective = (read_u8(rdram, o + dbobj::set_up_byte) & selective) != 0;
        for (uint32_t i = 0; i < entries(rdram); i++) {
            const vaddr other = read_u32(rdram, entry(i));
            if (other == o || read_s32(rdram, entry(i) + 4) != g) continue;
            const uint8_t bits = read_u8(rdram, other + dbobj::set_up_byte);
            const uint8_t t = bits & state_bits;
            // State 1 passes over pieces in state 0, and state 2 over pieces in state 3. A sender
            // in state 2 thus turns a 0 or 1 into 2 but leaves a 3 alone.
            if (((bits & selective) != 0 && !sender_selective) || (s == 1 && t == 0) || (s == 2 && t == 3)) continue;
            write_u8(rdram, other + dbobj::set_up_byte, static_cast<uint8_t>((bits & ~state_bits) | s));
        }
    }
    // Replaces the two state bits only, so the selective bit and the rest of the byte survive.
    write_u8(rdram, o + dbobj::set_up_byte, static_cast<uint8_t>((read_u8(rdram, o + dbobj::set_up_byte) & ~state_bits) | s));
}

RECOMP_FUNC void update_pass_stub(uint8_t* rdram, recomp_context* ctx) {}

// The attached lights' routines: they hand the list back and read none of
// the other words their callers pass.
// contract: 6 words -> v0
RECOMP_FUNC void draw_stub_a(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    ctx->r2 = ctx->r4;
}

// contract: 5 words -> v0
RECOMP_FUNC void draw_stub_b(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    ctx->r2 = ctx->r4;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(setpiece_links_clear, 0x1511F980, 0),
    GAME_FUNC(setpiece_link_update, 0x1511F990, 0),
    GAME_FUNC(update_pass_stub, 0x1511FC20, 0),
    GAME_FUNC(draw_stub_a, 0x1511FC2C, 0),
    GAME_FUNC(draw_stub_b, 0x1511FC44, 0),
};
} // namespace

extern const FunctionTable setpiece_link_functions = functions;

} // namespace game
