// Command-word setters and state cues of the current character.
#include "game/char_behaviours/command_setters.h"

#include "game/char_behaviours/owned_characters.h"
#include "game/char_behaviours/player_handlers.h"
#include "game/characters/anim_state.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace command_setters;

namespace {

// Handlers that take no arguments of their own: they find the current character and the command
// word in fixed memory, then change a field of the character, of its animation state or of its
// player state, or pass the word on to another routine. A character without the state a cue needs
// is left as it is. Because the target is read from that shared memory, first_owned_command_run
// can aim a command at another character by swapping the current one for the length of a call.
constexpr uint16_t look_mode_field = 0x0007, head_look = 0x0100;

// The word is narrowed to the field's type on the way in, so an integer field keeps the low bits:
// 0x1234 leaves 0x34 in a byte.
template <typename T>
void set_low(uint8_t* rdram, RecordField<T> f) {
    store(rdram, current(rdram), f, word(rdram));
}

// The AnimState's playback rate, or nothing for a character without one.
vaddr anim_state_of(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::anim_state); }

void hit(uint8_t* rdram, recomp_context* ctx) { fn::func_1507F640(rdram, ctx); }

// The PlayerState of the current character; 0 lets a player-only cue do nothing.
vaddr current_player_state(uint8_t* rdram) { return player_state_of(rdram, current(rdram)); }

} // namespace

// The word is both the table index and the routine's argument. An index past the table or an empty
// entry does nothing.
RECOMP_FUNC void command_routine_call(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram);
    if (w >= command_count) return;
    const vaddr routine = read_u32(rdram, command_routine_table + 4 * w);
    if (routine != 0) call_address(rdram, ctx, routine, w);
}

RECOMP_FUNC void first_owned_command_run(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr owned = U32(fn::char_first_owned(rdram, ctx, ptr(c)));
    if (owned == 0) return;
    // The routine finds its character through this word, so the owned one has to be in place
    // before the call.
    write_u32(rdram, behaviour_frame::current_character, owned);
    fn::command_routine_call(rdram, ctx, 0);
    // Put back so that handlers run after this one act on the owner again. The command word stays
    // the same throughout.
    write_u32(rdram, behaviour_frame::current_character, c);
}

RECOMP_FUNC void func_15071E20(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::wobble_b); }
RECOMP_FUNC void func_15071E3C(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::wobble_c); }

// Characters without a player state are skipped; for a player the word goes along as the second
// argument.
RECOMP_FUNC void func_15071F54(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (player_state_of(rdram, c) != 0) fn::player_mark_dying(rdram, ctx, ptr(c), word(rdram));
}

RECOMP_FUNC void func_15071F80(uint8_t* rdram, recomp_context*) {
    // Tests for exactly 1, whereas the event runner takes any nonzero flag as a cutscene.
    if (read_u8(rdram, behaviour_frame::cutscene_flag) != 1) return;
    const vaddr c = current(rdram);
    store(rdram, c, chr::event_index, load(rdram, c, chr::event_index) + 1);
}

RECOMP_FUNC void func_15071FB0(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // An exact comparison: the hold stays for any height other than 0, however small.
    if (load(rdram, c, chr::height_above_floor) == 0.0f) store(rdram, c, chr::event_hold, 0);
}

RECOMP_FUNC void func_150721A4(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram);
    // The word packs three bytes that are passed out of order: 0x00FF2010 gives 0xFF, then 0x10,
    // then 0x20. Bits 24 and above are dropped.
    fn::char_fade(rdram, ctx, into(current(rdram)), (w >> 16) & 0xFF, w & 0xFF, (w >> 8) & 0xFF, 0u);
}

RECOMP_FUNC void func_1507233C(uint8_t* rdram, recomp_context*) {
    // The word lists the bits to leave clear, and all others are set. Bit 0 is added to the list,
    // so it always ends up clear: 0x6 stores 0xFFFFFFF8, and 0 stores 0xFFFFFFFE.
    store(rdram, current(rdram), chr::hidden_parts, ~(word(rdram) | 1));
}
RECOMP_FUNC void func_15072360(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Clears just the bits in the word and leaves the rest: 0xE with a word of 0x6 becomes 0x8.
    // The next handler sets bits in the same way. Neither treats bit 0 specially.
    store(rdram, c, chr::hidden_parts, load(rdram, c, chr::hidden_parts) & ~word(rdram));
}
RECOMP_FUNC void func_15072388(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, chr::hidden_parts, load(rdram, c, chr::hidden_parts) | word(rdram));
}

RECOMP_FUNC void func_150727AC(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The word is read as signed, so a negative one gives a negative rate. The record keeps the
    // result even when there is no animation state to receive it.
    const float v = static_cast<float>(static_cast<int32_t>(word(rdram))) * read_f32(rdram, anim_speed_factor);
    store(rdram, c, cr::anim_rate, v);
    const vaddr a = anim_state_of(rdram, c);
    if (a != 0) store(rdram, a, anim_state::rate, v);
}

RECOMP_FUNC void func_150729B4(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::held_value); }

RECOMP_FUNC void func_15072DA0(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The low three bits are replaced and those above them kept: 0x0105 with a word of 2 becomes
    // 0x0102, head_look included.
    store(rdram, c, chr::look_mode, (load(rdram, c, chr::look_mode) & ~look_mode_field) | word(rdram));
}

RECOMP_FUNC void func_15072DD8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    fn::char_attach(rdram, ctx, into(c), word(rdram), 1.0f, 0u);
    const vaddr p = player_state_of(rdram, c);
    // Moves on from 1 alone; other states stay as they are after the attach. The detach handler
    // below returns to 0 from any state.
    if (p != 0 && load(rdram, p, ps::held_state) == 1) store(rdram, p, ps::held_state, 2);
}

RECOMP_FUNC void func_15072E38(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    fn::char_detach(rdram, ctx, ptr(c), word(rdram));
    const vaddr p = player_state_of(rdram, c);
    if (p != 0) store(rdram, p, ps::held_state, 0);
}

RECOMP_FUNC void func_15072E7C(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::event_hold); }

RECOMP_FUNC void func_15072E98(uint8_t* rdram, recomp_context*) {
    const vaddr a = anim_state_of(rdram, current(rdram));
    if (a != 0) {
        // Scales the running rate, so repeats build up: 1.0 halved twice is 0.25. The rate in the
        // character record is not touched.
        store(rdram, a, anim_state::rate,
              load(rdram, a, anim_state::rate) * read_f32(rdram, behaviour_frame::current_command_float));
    }
}

RECOMP_FUNC void func_15072EC0(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr a = anim_state_of(rdram, c);
    // A rate equal to the limit keeps the hold; it has to be below.
    if (a != 0 && load(rdram, a, anim_state::rate) < read_f32(rdram, behaviour_frame::current_command_float)) {
        store(rdram, c, chr::event_hold, 0);
    }
}

RECOMP_FUNC void func_15072EF4(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::busy); }
RECOMP_FUNC void func_15073054(uint8_t* rdram, recomp_context*) { set_low(rdram, chr::move_param_22e); }

RECOMP_FUNC void func_150730A4(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, chr::motion_a_mode, 3);
    // The timer takes the low byte of the word: 0x12C, or 300, is stored as 44.
    store(rdram, c, cr::motion_a_timer, word(rdram) & 0xFF);
}

RECOMP_FUNC void func_150730D0(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint16_t mode = load(rdram, c, chr::look_mode);
    // Only 1 sets the bit; 0, 2 and any other word clear it.
    store(rdram, c, chr::look_mode, word(rdram) == 1 ? mode | head_look : mode & ~head_look);
}

RECOMP_FUNC void func_150729D0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = current_player_state(rdram);
    if (p == 0) return;
    // Written before the two calls, so both run with the field already at 1.
    store(rdram, p, ps::pstate_08, 1);
    fn::char_set_base_expression(rdram, ctx, into(current(rdram)), 21u);
    fn::player_hit_release(rdram, ctx, 0);
}

RECOMP_FUNC void func_15072A14(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = current_player_state(rdram);
    if (p == 0) return;
    // Cleared first, so the routine behind hit runs with the field at 0. The next handler does the
    // same with two other fields.
    store(rdram, p, ps::pstate_66, 0);
    hit(rdram, ctx);
}

RECOMP_FUNC void func_15072A40(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = current_player_state(rdram);
    if (p == 0) return;
    store(rdram, p, ps::byte_19b, 0);
    store(rdram, p, ps::held_weapon, 0);
    hit(rdram, ctx);
}

namespace {
// Rows come from the list in the header, so a setter missing from that list is not registered at
// its address.
#define GAME_COMMAND_HANDLER_ROW(name, address) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {
    GAME_FUNC(command_routine_call, 0x15071D38, 0),
    GAME_FUNC(first_owned_command_run, 0x15071D78, 0),
    GAME_COMMAND_SETTERS(GAME_COMMAND_HANDLER_ROW)
};
#undef GAME_COMMAND_HANDLER_ROW
} // namespace

extern const FunctionTable command_setter_functions = functions;

} // namespace game
