/*
 * Reads and changes the per-player stat records held in game memory, with arguments arriving in
 * the context's registers and results left in r2. Callers pick a field or an operation by number,
 * so one getter and one setter cover the whole record. The tick sends each selected character's
 * life through that same setter, which keeps the health in the record in step with the character.
 * Giving an item and reading the mode byte work on character records instead.
 */
#include "game/characters/player_stats.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/game_modes.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/attacks.h"

namespace game {

using namespace player_stats;
namespace cr = character_record;

namespace {

// Player numbers 0..15 have a record; every other number reads as none and
// changes nothing (the game guards only 255 and above).
bool has_record(int32_t player) { return player >= 0 && player < static_cast<int32_t>(record_count); }

// Values follow position, from 0 for set_setup to 11 for take_counter. They arrive as plain
// numbers in r5, so the order must not change.
enum Op : int32_t {
    set_setup,
    set_second,
    set_lives,
    add_lives,
    take_lives,
    set_health,
    add_health,
    take_health,
    set_fifth,
    set_counter,
    add_counter,
    take_counter,
};

} // namespace

// r2 is cleared before any check, so a bad player number or an unknown field reads as 0.
RECOMP_FUNC void func_150859AC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t player = static_cast<int16_t>(ctx->r4);
    const int32_t field = static_cast<int16_t>(ctx->r5);
    ctx->r2 = 0;
    if (!has_record(player)) return;
    const vaddr r = player_stats_of(static_cast<uint32_t>(player));
    switch (field) {
    // The answer is the player's bit itself, not 0 or 1: an active player 3 gives 8.
    case 0: ctx->r2 = read_u16(rdram, players_active_mask) & (1u << player); break;
    case 1: ctx->r2 = reg_of(load(rdram, r, setup_code)); break;
    case 2: ctx->r2 = reg_of(load(rdram, r, second_word)); break;
    // Lives and health are signed, so they are widened with their sign before filling the 64-bit
    // register.
    case 3: ctx->r2 = static_cast<gpr>(static_cast<int64_t>(load(rdram, r, lives))); break;
    case 4: ctx->r2 = static_cast<gpr>(static_cast<int64_t>(load(rdram, r, health))); break;
    case 5: ctx->r2 = load(rdram, r, fifth_value); break;
    case 6: ctx->r2 = reg_of(load(rdram, r, counter)); break;
    default: break;
    }
}

// Applies one operation to one field; an unknown player or operation changes nothing. The plain
// set operations store the value without the limits that the add and take ones apply.
RECOMP_FUNC void func_15085710(uint8_t* rdram, recomp_context* ctx) {
    const int32_t player = static_cast<int16_t>(ctx->r4);
    const int32_t op = static_cast<int16_t>(ctx->r5);
    const uint32_t value = U32(ctx->r6);
    if (!has_record(player)) return;
    const vaddr r = player_stats_of(static_cast<uint32_t>(player));
    // While this option bit is set, setting lives stores 6 whatever the value and taking lives
    // does nothing, but adding still works.
    const bool lives_kept = (read_u16(rdram, play_options) & 1) != 0;
    // The clamps read the stored field back: a byte that wrapped past 127
    // is negative and stays as it is.
    switch (op) {
    case set_setup: store(rdram, r, setup_code, value); break;
    case set_second: store(rdram, r, second_word, value); break;
    case set_lives: store(rdram, r, lives, lives_kept ? 6 : value); break;
    case add_lives:
        store(rdram, r, lives, load(rdram, r, lives) + value);
        // 95 lives plus 10 is stored as 105, then cut to 100.
        if (load(rdram, r, lives) > 100) store(rdram, r, lives, 100);
        break;
    case take_lives:
        if (!lives_kept) store(rdram, r, lives, load(rdram, r, lives) - value);
        break;
    case set_health: store(rdram, r, health, value); break;
    case add_health:
        store(rdram, r, health, load(rdram, r, health) + value);
        if (load(rdram, r, health) > 99) store(rdram, r, health, 99);
        break;
    case take_health:
        store(rdram, r, health, load(rdram, r, health) - value);
        if (load(rdram, r, health) < 0) store(rdram, r, health, 0);
        break;
    case set_fifth: store(rdram, r, fifth_value, value); break;
    case set_counter: store(rdram, r, counter, value); break;
    case add_counter:
        // The counter stops growing only when multiplayer is active and the match is over; either
        // one alone still lets it grow.
        if (read_u8(rdram, mode_data::multiplayer_active) == 0 || read_s8(rdram, mp_match_over) == 0) {
            store(rdram, r, counter, load(rdram, r, counter) + value);
        }
        break;
    case take_counter:
        store(rdram, r, counter, load(rdram, r, counter) - value);
        // The cast makes an underflow visible: 3 minus 5 wraps to 0xFFFFFFFE, reads as -2 and
        // becomes 0.
        if (static_cast<int32_t>(load(rdram, r, counter)) < 0) store(rdram, r, counter, 0u);
        break;
    default: break;
    }
}

// Bits 0 to 3 of r4 choose the players. Nothing is copied while a lost life is pending, so the
// recorded health keeps its earlier value.
RECOMP_FUNC void player_stats_tick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mask = U32(ctx->r4) & 0xFFFF;
    if (read_u8(rdram, life_lost_pending) != 0) return;
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t n = 0; n < 4; n++) {
        if (mask & (1u << n)) fn::func_15085710(rdram, ctx, n, uint32_t{set_health},
                                                uint32_t{load(rdram, character_of_slot(n), cr::life)});
    }
}

RECOMP_FUNC void player_mode_byte(uint8_t* rdram, recomp_context* ctx) {
    // Only players carry a state block; any other character answers 0.
    const vaddr state = load(rdram, U32(ctx->r4), cr::player_state);
    ctx->r2 = state != 0 ? load(rdram, state, player_state::mode_byte) : 0;
}

RECOMP_FUNC void char_give_item(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t item = U32(ctx->r5) & 0xFFFF;
    const uint8_t flag = static_cast<uint8_t>(ctx->r6);
    if (read_u8(rdram, mode_data::multiplayer_active) != 0) return;
    // A character at life 0 stays there, so an item cannot revive it. This comes before the item
    // 10 exit, so life is set to 7 even when the item is not passed on.
    if (load(rdram, c, cr::life) != 0) store(rdram, c, cr::life, 7);
    if (flag != 0 && item == 10) return;
    StackFrame frame(rdram, ctx, 24);
    fn::func_1507DF10(rdram, ctx, into(c), item);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_give_item, 0x15081E0C, 0),
    GAME_FUNC(player_mode_byte, 0x15085420, 0),
    GAME_FUNC(func_15085710, 0x15085710, 0),
    GAME_FUNC(func_150859AC, 0x150859AC, 0),
    GAME_FUNC(player_stats_tick, 0x15085ABC, 0),
};
} // namespace

extern const FunctionTable player_stats_functions = functions;

} // namespace game
