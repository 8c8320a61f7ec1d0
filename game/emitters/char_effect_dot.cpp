/*
 * Handles the damage-over-time side of character effects and the messages that tie an effect to
 * its characters. The update turns elapsed ticks into periodic hits on the owner, credited to the
 * attacker stored in the effect, and the release clears the matching byte in the owner's player
 * state. Messages either go on to a routine chosen by the effect's caller number or keep the
 * attacker correct when two character records change places. The release notice tells listening
 * objects that a character is going away.
 */
#include "game/emitters/char_effect_dot.h"

#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/bound_groups.h"
#include "game/emitters/attached_emitter.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ce = char_effect;
namespace dt = dot_tail;
namespace cd = char_effect_data;

// The records form one array, so an attacker's slot number is its distance from this base divided
// by the record size.
constexpr vaddr character_records = 0x800CC2D0;
constexpr uint32_t character_slots = 26;
constexpr uint32_t char_id = 0x3B, char_player_state = 0x31C;
// Player state bytes the effect keeps up.
constexpr uint32_t ps_guard = 0x84, ps_guard_timer = 0x46, ps_dot_on = 0x1AC;

// Returns 0 if the owner or its state pointer is outside RAM. The range checked ends at ps_dot_on,
// the highest state byte used here, so callers need to test for 0 alone.
vaddr player_state_of(uint8_t* rdram, vaddr owner) {
    if (!in_ram(owner, character_record::size)) return 0;
    const vaddr ps = read_u32(rdram, owner + char_player_state);
    return in_ram(ps, ps_dot_on + 1) ? ps : 0;
}

} // namespace

RECOMP_FUNC void char_effect_message_relay(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    // The family's own owner test ends the effect of the named character, so
    // a replacement of that routine is reached here as well.
    if (message == cd::owner_gone) fn::bound_group_owner_gone(rdram, ctx, into(e), ptr(data));
    // The caller number picks one word from a table of routine addresses; a zero entry means that
    // caller wants no messages.
    const vaddr routine = read_u32(rdram, cd::caller_messages + 4 * load(rdram, e, ce::caller));
    if (routine != 0) call_address(rdram, ctx, routine, e, data, message);
}

RECOMP_FUNC void char_effect_dot_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const int32_t period = load(rdram, e, dt::period);
    int32_t acc = low32(int64_t{load(rdram, e, dt::accumulator)} + read_s32(rdram, emitters_at::frame_ticks));
    const vaddr owner = load(rdram, e, ce::owner), attacker = load(rdram, e, dt::attacker);
    // A period of 0 or less would never leave the loop; an attacker that is
    // no character hits nobody.
    const bool hits = attacker >= character_records && attacker < character_records + character_record::size * character_slots;
    // Several hits can fall in one update and the remainder carries over: with period 30, 25
    // stored and 40 new ticks, 65 gives two hits and leaves 5.
    while (period > 0 && acc >= period) {
        if (hits) {
            fn::char_hit_from_object(rdram, ctx, into(owner), dt::hit_flags, 0u,
                                     (attacker - character_records) / character_record::size);
        }
        acc -= period;
    }
    store(rdram, e, dt::accumulator, acc);
    const vaddr ps = player_state_of(rdram, owner);
    // Rewritten on each update while the guard byte is 0, so the timer cannot run down during the
    // effect.
    if (ps != 0 && read_u8(rdram, ps + ps_guard) == 0) write_u16(rdram, ps + ps_guard_timer, 1000);
    ctx->r2 = 1;
}

RECOMP_FUNC void char_effect_dot_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ps = player_state_of(rdram, load(rdram, U32(ctx->r4), ce::owner));
    if (ps != 0) write_u8(rdram, ps + ps_dot_on, 0);
}

// The data holds two record addresses, and an attacker found on either side moves to the other.
// With the pair A and B, attacker A becomes B and B becomes A; a third character is left alone.
RECOMP_FUNC void char_effect_dot_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != cd::owner_handed_over) return;
    const vaddr old_record = read_u32(rdram, data), new_record = read_u32(rdram, data + 4);
    const vaddr attacker = load(rdram, e, dt::attacker);
    if (old_record == attacker) {
        store(rdram, e, dt::attacker, new_record);
    } else if (new_record == attacker) {
        store(rdram, e, dt::attacker, old_record);
    }
}

RECOMP_FUNC void char_effects_release_notice(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, c);
    // The whole word is cleared first because just its first byte receives the id; the other three
    // would otherwise hold stack leftovers.
    write_u32(rdram, data + 4, 0);
    write_u8(rdram, data + 4, in_ram(c, character_record::size) ? read_u8(rdram, c + char_id) : 0);
    fn::broadcast_class_list_b(rdram, ctx, ptr(data), uint32_t{cd::owner_gone});
    fn::listed_class_broadcast(rdram, ctx, ptr(data), uint32_t{cd::emitters_go});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_effect_message_relay, 0x15190550, 108),
    GAME_FUNC(char_effect_dot_update, 0x151905BC, 264),
    GAME_FUNC(char_effect_dot_release, 0x151906C4, 28),
    GAME_FUNC(char_effect_dot_message, 0x151906E0, 76),
    GAME_FUNC(char_effects_release_notice, 0x1519072C, 68),
};
} // namespace

extern const FunctionTable char_effect_dot_functions = functions;

} // namespace game
