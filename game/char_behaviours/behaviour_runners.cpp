// The two interpreters that drive characters: animation events as an
// animation passes their times, and move scripts a step at a time. Event
// lists and moves are cartridge data; a move that would park the game or run
// without end is held with one "[game]" line instead.
#include <cstdio>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace behaviour_frame;
namespace cr = character_record;

namespace {

// Walks two kinds of data stream for a character and turns their entries into calls through tables
// of handler addresses. The place in each stream is kept in the character record, not in a local,
// so a handler can move it or swap the stream, and the loops reload it after the call. Parameters
// travel through fixed memory words written just before the call. The event walk stops at an entry
// later than the given time; the move walk stops once a handler leaves a wait in the timer.
constexpr uint8_t events_off_state = 4;   // life state whose events never run
constexpr uint32_t state_wait_anim_end = 0x4;
constexpr uint32_t state_then_anim_end = 0x400;
// Bounds the filter and key scans, so a list without its end marker stops after 256 entries.
constexpr uint32_t max_list = 256;
constexpr uint32_t max_step_elements = 10000;

// The event loop compares this value before and after a handler to learn whether the handler
// changed the animation.
vaddr anim_data_of(uint8_t* rdram, vaddr c) {
    const vaddr a = load(rdram, c, cr::anim_state);
    return a == 0 ? 0 : load(rdram, a, anim_state::data_key);
}

bool kind_filtered_in(uint8_t* rdram, uint8_t kind) {
    for (uint32_t i = 0; i < max_list; i++) {
        const uint8_t k = read_u8(rdram, anim_event_kind_filter + i);
        if (k == 0) return false;
        if (k == kind) return true;
    }
    return false;
}

// The move of a key in one list; 1 when found (the move may be 0).
bool search_keys(uint8_t* rdram, vaddr list, uint8_t key, vaddr& move) {
    // The key is compared before the zero script that ends the list, so the end entry can match
    // too. That returns true with a move of 0, which find_move reports and replaces.
    for (uint32_t i = 0; i < max_list && in_ram(list + move_key_entry::size * i, move_key_entry::size); i++) {
        const vaddr e = list + move_key_entry::size * i;
        if (load(rdram, e, move_key_entry::key) == key) {
            move = load(rdram, e, move_key_entry::script);
            return true;
        }
        if (load(rdram, e, move_key_entry::script) == 0) return false;
    }
    return false;
}

// The type's own list is searched first and the default list only on a miss. A type out of range,
// or one without a list, gets the fallback at once, with no message and no look at the default
// list.
vaddr find_move(uint8_t* rdram, uint8_t key) {
    const vaddr c = read_u32(rdram, current_character);
    const uint8_t type = load(rdram, c, cr::type);
    const vaddr table = type < type_count ? read_u32(rdram, char_type_anim_tables + 4 * type) : 0;
    const vaddr keys = table != 0 && in_ram(table - 16, 4) ? read_u32(rdram, table - 16) : 0;
    if (keys == 0) return move_fallback;
    vaddr move = 0;
    if (!search_keys(rdram, keys, key, move) && !search_keys(rdram, move_keys_default, key, move)) {
        std::fprintf(stderr, "[game] character type %u has no move for key %u; it runs the fallback move\n", type, key);
        return move_fallback;
    }
    if (move == 0) {
        std::fprintf(stderr, "[game] character type %u: the move list ends at key %u; it runs the fallback move\n", type, key);
        return move_fallback;
    }
    return move;
}

// Leaves the script position on the offending byte and sets a timer value that char_move_advance
// does not count down.
void hold_move(uint8_t* rdram, vaddr c, vaddr pos, const char* why) {
    std::fprintf(stderr, "[game] character type %u, move key %u: %s at %08X; the move holds\n", load(rdram, c, cr::type),
                 load(rdram, c, cr::default_key), why, pos);
    store(rdram, c, cr::move_timer, hold_timer);
}

} // namespace

RECOMP_FUNC void char_anim_events_run(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float time = bits_float(ctx->r5);
    const uint8_t filter = static_cast<uint8_t>(U32(ctx->r6));
    ctx->f0.fl = 0.0f;
    if (load(rdram, c, cr::sub_kind) == events_off_state) return;
    StackFrame frame(rdram, ctx, 0x30);
    write_f32(rdram, anim_event_result, 0.0f);
    // A time before the stored frame means the animation went back, so its events start over: with
    // frame 20 stored and time 2 passed, the index returns to 0.
    if (time < load(rdram, c, cr::anim_frame)) store(rdram, c, cr::anim_event_next, 0);
    write_u32(rdram, anim_event_continue, 1);
    float working = time;
    for (bool first = true;; first = false) {
        // Reloaded on each pass, because a handler may have put another event list in place.
        const vaddr list = load(rdram, c, cr::anim_events);
        if (list == 0) break;
        const vaddr e = list + anim_event::size * load(rdram, c, cr::anim_event_next);
        if (!in_ram(e, anim_event::size)) break;
        const float at = load(rdram, e, anim_event::time);
        // Times must ascend in the list: one later event stops the walk and holds back all that
        // follow it.
        if (at > working) break;
        // A handler that clears the flag ends the walk here. Its own event has already been
        // stepped past, so it does not run again on the next call.
        if (!first && read_u32(rdram, anim_event_continue) == 0) break;
        if (at >= never_runs) break;
        const uint32_t param = load(rdram, e, anim_event::param);
        // The same 32 bits go to both places, so a handler can read its parameter as an integer or
        // as a float.
        write_u32(rdram, current_command_word, param);
        write_u32(rdram, current_command_float, param);
        const vaddr before = anim_data_of(rdram, c);
        // An event muted here or by the filter still advances the index: it is used up, not put
        // off until later.
        if (read_u8(rdram, cutscene_flag) == 0 || read_u8(rdram, cutscene_events_on) != 0) {
            uint8_t kind = load(rdram, e, anim_event::kind);
            if (filter != 0 && !kind_filtered_in(rdram, kind)) kind = 0;
            if (kind != 0 && kind < anim_event_kinds) {
                call_address(rdram, ctx, read_u32(rdram, anim_event_handlers + 4 * kind), static_cast<uint32_t>(kind));
            }
        }
        // With the animation unchanged, the index moves on from whatever the handler left in it.
        // After a change it is left alone, since it now belongs to the new list, and the walk goes
        // on at the new animation's own frame.
        if (anim_data_of(rdram, c) == before) {
            store(rdram, c, cr::anim_event_next, load(rdram, c, cr::anim_event_next) + 1);
        } else {
            const vaddr a = load(rdram, c, cr::anim_state);
            if (a != 0) working = load(rdram, a, anim_state::frame);
        }
    }
    ctx->f0.fl = read_f32(rdram, anim_event_result);
}

RECOMP_FUNC void char_type_find_move(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(find_move(rdram, static_cast<uint8_t>(U32(ctx->r5))));
}

RECOMP_FUNC void move_operand_word(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(read_u32(rdram, move_operand)); }

RECOMP_FUNC void func_1507BB20(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    (void)ctx;
}

// The default move is looked up through current_character, not through the argument, so both must
// name the same character when the script is 0.
RECOMP_FUNC void char_move_advance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    uint16_t timer = load(rdram, c, cr::move_timer);
    if (timer != 0 && load(rdram, c, cr::move_script) != 0) {
        // The timer is unsigned, so overshooting wraps: 1 less a step of 3 gives 65534. The test
        // against expired treats such high values as run out.
        if (timer != hold_timer) timer = static_cast<uint16_t>(timer - read_s16(rdram, char_frame_step));
        store(rdram, c, cr::move_timer, timer);
        if (timer < expired && timer != 0) return;
        store(rdram, c, cr::move_timer, 0);
        const uint32_t state = load(rdram, c, cr::state_flags);
        // The timed wait turns into a wait for the animation's end. The timer is reloaded because
        // the loop below runs while it is 0.
        if ((state & state_then_anim_end) != 0) {
            store(rdram, c, cr::state_flags, (state & ~state_then_anim_end) | state_wait_anim_end);
            store(rdram, c, cr::move_timer, anim_end_timer);
        }
    }
    if (load(rdram, c, cr::move_script) == 0) {
        store(rdram, c, cr::move_script, U32(fn::char_type_find_move(rdram, ctx, 0u, load(rdram, c, cr::default_key))));
        store(rdram, c, cr::move_timer, 0);
    }
    for (uint32_t n = 0; load(rdram, c, cr::move_timer) == 0; n++) {
        const vaddr pos = load(rdram, c, cr::move_script);
        if (n == max_step_elements) return hold_move(rdram, c, pos, "10,000 instructions ran without a wait");
        if (!in_ram(pos, instruction_size)) return hold_move(rdram, c, pos, "the move runs outside console RAM");
        const uint8_t b = read_u8(rdram, pos);
        // A marker is one byte long and has no operand. It still counts towards the limit, so a
        // long run of markers cannot spin forever.
        if (b >= first_marker) {
            store(rdram, c, cr::move_script, pos + 1);
            continue;
        }
        if (b >= move_opcodes) return hold_move(rdram, c, pos, "an opcode beyond the handler table");
        // Copied bytewise because one-byte markers can leave an instruction at an odd address.
        for (uint32_t i = 0; i < 4; i++) write_u8(rdram, move_operand + i, read_u8(rdram, pos + 1 + i));
        call_address(rdram, ctx, read_u32(rdram, move_op_handlers + 4 * b));
        // Added to the position as the handler left it, so a handler that jumps has to store its
        // target less instruction_size.
        store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) + instruction_size);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_anim_events_run, 0x1506AD30, 0),
    GAME_FUNC(move_operand_word, 0x1507A3E8, 0),
    GAME_FUNC(char_type_find_move, 0x1507BB28, 0),
    GAME_FUNC(func_1507BB20, 0x1507BB20, 0),
    GAME_FUNC(char_move_advance, 0x1507BC14, 0),
};
} // namespace

extern const FunctionTable behaviour_runner_functions = functions;

} // namespace game
