/*
 * Spends a player's charges on two kinds of special action, chosen by a numeric code. Codes 48 and
 * 49 start a timer and play a voice sound, while 50 and 51 throw an object, 51 being the long
 * throw. A character with a player state needs a positive charge count before anything happens.
 */
#include "game/behaviours/block2/special_items.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/scripting/races.h"
#include "game/char_behaviours/launched_items.h"

namespace game {

namespace cr = character_record;
using namespace special_item_data;

namespace {

constexpr uint32_t voiced_sound = 1576;
constexpr uint32_t thrown_kind = 13;
constexpr uint32_t no_mover = 0xFFFFFFFF;

void use_charge(uint8_t* rdram, vaddr ps) {
    write_u8(rdram, ps + charges, static_cast<uint8_t>(read_s8(rdram, ps + charges) - 1));
}

// A type-4 character thrown along the facing; a long throw lives longer,
// shares no state block and follows the thrower's path.
void throw_item(uint8_t* rdram, recomp_context* ctx, vaddr c, bool long_throw) {
    const vaddr thrown = U32(fn::func_1506C460(rdram, ctx, load(rdram, c, cr::facing), 310.0f, 0.0f, 0.0f,
                                               long_throw ? 60u : 30u, thrown_kind, 0.0f, 1.0f, nullptr, 1u,
                                               long_throw ? 0u : 1u));
    if (thrown == 0) return;
    // Slot numbers are stored one higher, so slot 0 becomes 1.
    store(rdram, thrown, cr::target, read_u8(rdram, current_char_slot) + 1);
    if (!long_throw) return;
    store(rdram, thrown, cr::path_step, -1);
    const uint32_t from = U32(fn::path_mover_of_char(rdram, ctx, ptr(c)));
    // Either mover can be missing; the thrown object then keeps its plain launch and no path is
    // copied.
    if (from == no_mover) return;
    const uint32_t to = U32(fn::path_mover_start(rdram, ctx, ptr(thrown)));
    if (to != no_mover) fn::path_mover_define(rdram, ctx, from, to);
}

} // namespace

RECOMP_FUNC void player_special_action_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t code = U32(ctx->r5);
    const vaddr ps = load(rdram, c, cr::player_state);
    // This test keeps use_charge from taking the signed count below zero. Without a player state,
    // codes 50 and 51 still work and cost nothing.
    if (ps != 0 && read_s8(rdram, ps + charges) <= 0) return;
    switch (code) {
    case 48:
    case 49:
        if (ps == 0) return;
        write_u16(rdram, ps + action_timer, 120);
        use_charge(rdram, ps);
        fn::sound_play_character_voice(rdram, ctx, voiced_sound, into(c), 32767u, 500u, 1000u);
        return;
    case 50:
    case 51:
        throw_item(rdram, ctx, c, code == 51);
        if (ps != 0) use_charge(rdram, ps);
        return;
    default: return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_special_action_effect, 0x150D7790, 0),
};
} // namespace

// A const at namespace scope is private to its source file in C++; extern makes the table linkable
// from outside.
extern const FunctionTable special_item_functions = functions;

} // namespace game
