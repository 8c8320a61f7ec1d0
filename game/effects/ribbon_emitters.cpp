// Ribbon emitters (class 41): a segment fixed in a character joint's frame
// sweeps a band of pieces while it moves, in cycles of emission and rest.
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/emitters.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/handler_objects.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace re = ribbon_emitter;
namespace ed = emitter_data;
using emitter_kit::V3;

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr emitter) {
    fn::object_destroy(rdram, ctx, into(emitter));
}

// The two ends in world space, into out_a and out_b.
void ends_to_world(uint8_t* rdram, recomp_context* ctx, vaddr emitter, vaddr character, vaddr out_a, vaddr out_b) {
    // The end points are stored relative to a joint, so the matrix is looked up from the
    // character's current pose on each call; the emitter's own copies of the points are only read.
    fn::joint_two_points_to_world(rdram, ctx,
                                  ptr(emitter_kit::joint_matrix(rdram, character, load(rdram, emitter, re::joint))),
                                  ptr(emitter + re::point_a), ptr(emitter + re::point_b), into(out_a), into(out_b));
}

// A nonzero result counts as yes. The index goes to the table unchecked here, so callers test for
// -1, which means no routine, before they call.
bool runs(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr emitter) {
    return call_address(rdram, ctx, emitter_kit::routine_at(rdram, table, index), emitter) != 0;
}

// Pieces between the last segment and the joint's segment now, spread
// evenly over the stretch the accumulator covers.
void emit_band(uint8_t* rdram, recomp_context* ctx, vaddr emitter, vaddr character) {
    const int8_t value = load(rdram, emitter, re::value_routine);
    // With -1 the stored value stays as it was. Otherwise the routine leaves its result in f0,
    // which has to be stored before another call can overwrite that register.
    if (value != -1) {
        call_address(rdram, ctx, emitter_kit::routine_at(rdram, ed::ribbon_value_routines, value), emitter);
        store(rdram, emitter, re::value, ctx->f0.fl);
    }
    const float frame_time = emitter_kit::frame_time(rdram);
    // The accumulator counts pieces due, fractions included: 0.5 left over, a rate of 2 and a
    // frame time of 1 give 2.5.
    float accumulator = load(rdram, emitter, re::accumulator) + load(rdram, emitter, re::rate) * frame_time;
    // Exactly 1 is not enough to emit. Below the limit the last ends stay put, so the next band
    // starts from where the previous one stopped.
    if (accumulator > 1.0f) {
        // The share of the path that one piece takes. At 2.5 it is 0.4: pieces go out at 0 and 0.4
        // of the path, the ends stop at 0.8, and the 0.5 left in the accumulator stands for the
        // remaining 0.2.
        const float f = 1.0f / accumulator;
        float time = load(rdram, emitter, re::time) + frame_time;
        // Time shrinks by the same share, so earlier pieces get the larger time. With a time of 1
        // and 2.5 pieces due, the two pieces get 1 and 0.6, and 0.2 is kept for the next band.
        const float time_step = time * f;
        // a, b, velocity of a, velocity of b, new a, new b.
        StackFrame frame(rdram, ctx, 0x18 + 6 * 12);
        // The first 0x18 bytes are room for the six argument words of the routine call below; the
        // six vectors of 12 bytes each follow.
        const vaddr a_at = frame.at(0x18), b_at = a_at + 12, va_at = a_at + 24, vb_at = a_at + 36, new_a = a_at + 48,
                    new_b = a_at + 60;
        ends_to_world(rdram, ctx, emitter, character, new_a, new_b);
        V3 a = effect_kit::read_v3(rdram, emitter + re::last_a), b = effect_kit::read_v3(rdram, emitter + re::last_b);
        const float inverse = read_f32(rdram, character_frame::frame_time_inverse);
        const V3 path_a = effect_kit::read_v3(rdram, new_a) - a, path_b = effect_kit::read_v3(rdram, new_b) - b;
        // The velocities are written once and shared by the whole band, unlike the positions,
        // which are written again for each piece.
        effect_kit::write_v3(rdram, va_at, path_a * inverse);
        effect_kit::write_v3(rdram, vb_at, path_b * inverse);
        const V3 step_a = path_a * f, step_b = path_b * f;
        const vaddr routine = emitter_kit::routine_at(rdram, ed::ribbon_emit_routines, load(rdram, emitter, re::emit));
        while (accumulator > 1.0f) {
            // Without a routine the loop still steps, so the ends, the time and the accumulator
            // move on as if pieces had been made.
            if (routine != 0) {
                // The routine gets addresses in game memory, while the running ends are local.
                // What it writes to these two vectors is therefore replaced before the next piece.
                effect_kit::write_v3(rdram, a_at, a);
                effect_kit::write_v3(rdram, b_at, b);
                call_address(rdram, ctx, routine, a_at, b_at, va_at, vb_at, float_bits(time), emitter);
            }
            a = a + step_a;
            b = b + step_b;
            time -= time_step;
            accumulator -= 1.0f;
        }
        // The ends kept are those the loop reached, not the joint's segment now; the leftover in
        // the accumulator matches the gap between them.
        effect_kit::write_v3(rdram, emitter + re::last_a, a);
        effect_kit::write_v3(rdram, emitter + re::last_b, b);
        store(rdram, emitter, re::time, time);
    }
    // Stored outside the test, so that a slow rate can add up over several frames until a piece is
    // due.
    store(rdram, emitter, re::accumulator, accumulator);
}

// Ends the emitter; with an owned sound the sound stops first.
void end_ribbon(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    const vaddr emitter = U32(ctx->r4);
    if (const uint16_t sound = load(rdram, emitter, re::sound)) {
        fn::sound_stop(rdram, ctx, uint32_t{sound});
        // Clearing the handle keeps a second pass through here from stopping a sound that is no
        // longer this emitter's.
        store(rdram, emitter, re::sound, 0);
        // The call used r4 for the sound handle. The per-kind routine takes the emitter from that
        // register, so it is put back.
        ctx->r4 = reg_of(emitter);
    }
    emitter_kit::run_kind_routine(rdram, ctx, table, load(rdram, emitter, re::kind), re::kinds);
}

} // namespace

// Every ribbon is a character effect (tag 255, group 0).
RECOMP_FUNC void effect_class41_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const uint32_t payload = U32(ctx->r5);
    // The second argument is the extra size this ribbon needs beyond the fixed payload.
    const vaddr emitter = U32(fn::object_create(rdram, ctx, uint32_t{re::object_class}, 0u, payload + re::payload,
                                                static_cast<uint32_t>(heap::Align::mode1), 0xFFu,
                                                static_cast<uint32_t>(heap::Owner::level)));
    // The result is null when the object could not be made; the emitter replaces it only after all
    // fields are set.
    ctx->r2 = 0;
    if (emitter == 0) return;
    // The copy has to come before the stores below: the rest period read for the phase arrives
    // with the template.
    copy_words(rdram, emitter + re::body, source, re::template_size / 4);
    store(rdram, emitter, re::active, 1u);
    store(rdram, emitter, re::reserved, 0u);
    // Starting at the very end of a rest makes the first tick begin a cycle. With a rest of 30 the
    // phase goes from -30 to -31, which is past the limit, and the last ends are filled in before
    // a band can read them.
    store(rdram, emitter, re::phase, -load(rdram, emitter, re::off_period));
    store(rdram, emitter, re::accumulator, 0.0f);
    store(rdram, emitter, re::value, 0.0f);
    store(rdram, emitter, re::time, 0.0f);
    ctx->r2 = reg_of(emitter);
}

RECOMP_FUNC void ribbon_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), character = load(rdram, emitter, re::owner);
    // A dead character (class word 8) still carries its ribbons.
    bool dead = emitter_kit::character_gone(rdram, character, load(rdram, emitter, re::owner_id));
    // With the active bit clear, only the check for a missing character is left running: no phase,
    // no condition and no life countdown.
    if (load(rdram, emitter, re::active) & 1) {
        // Without a pose there is no joint matrix to use, so the cycle pauses at its present
        // phase.
        if (!dead && !emitter_kit::pose_missing(rdram, character)) {
            int32_t phase = load(rdram, emitter, re::phase) - emitter_kit::frame_ticks(rdram);
            // A positive phase emits, and zero down to minus the rest period is rest. With periods
            // 10 and 5 and one tick per update, phases 10 to 1 emit, 0 to -5 rest, and -6 starts
            // again at 10.
            if (phase < -int32_t{load(rdram, emitter, re::off_period)}) {
                // A new cycle: no band across the rest.
                phase = load(rdram, emitter, re::on_period);
                ends_to_world(rdram, ctx, emitter, character, emitter + re::last_a, emitter + re::last_b);
                const int8_t restart = load(rdram, emitter, re::restart);
                // A refusal by the restart routine ends the emitter; the phase of -1 also keeps a
                // band from going out in this update.
                if (restart != -1 && !runs(rdram, ctx, ed::ribbon_restart_routines, restart, emitter)) {
                    dead = true;
                    phase = -1;
                }
            }
            store(rdram, emitter, re::phase, phase);
            if (phase > 0) emit_band(rdram, ctx, emitter, character);
        }
        // The condition is asked during rest and without a pose too, as long as the active bit is
        // set.
        const int8_t condition = load(rdram, emitter, re::condition);
        if (condition != -1 && !runs(rdram, ctx, ed::ribbon_conditions, condition, emitter)) dead = true;
        if ((load(rdram, emitter, re::flags) & re::timed) &&
            effect_kit::count_life_down(rdram, emitter + re::life.offset, emitter_kit::frame_ticks(rdram))) {
            dead = true;
        }
    }
    // The reasons to end are gathered and acted on here, after the routines above have finished
    // with the emitter's fields.
    if (dead) destroy(rdram, ctx, emitter);
}

// Does the same as ribbon_emitter_free but with another table, so both ways of ending stop the
// owned sound before the kind's routine runs.
RECOMP_FUNC void ribbon_emitter_destroy(uint8_t* rdram, recomp_context* ctx) {
    end_ribbon(rdram, ctx, ed::ribbon_destroy_routines);
}

RECOMP_FUNC void ribbon_emitter_free(uint8_t* rdram, recomp_context* ctx) {
    end_ribbon(rdram, ctx, ed::ribbon_free_routines);
}

// The ribbons' own copies of the plain per-kind routines.
RECOMP_FUNC void destroy_retire_wrap_c(uint8_t* rdram, recomp_context* ctx) {
    fn::object_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void destroy_free_wrap_c(uint8_t* rdram, recomp_context* ctx) {
    fn::object_unlink_free(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void ribbon_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // The owner is updated before the kind's routine is called, so owner checks there compare
    // against the new character.
    if (message == 45) {
        effect_kit::follow_exchanged_owner(rdram, emitter + re::owner.offset, emitter + re::owner_id.offset, data);
    }
    switch (load(rdram, emitter, re::kind)) {
    // The kind routines get the full message word and mask it to its low byte themselves.
    case 1: fn::ribbon_message_kind1(rdram, ctx, into(emitter), ptr(data), U32(ctx->r6)); break;
    case 2: fn::ribbon_message_kind2(rdram, ctx, into(emitter), ptr(data), U32(ctx->r6)); break;
    default:
        if (message == 0 &&
            effect_kit::owner_matches(rdram, emitter + re::owner.offset, emitter + re::owner_id.offset, data)) {
            destroy(rdram, ctx, emitter);
        }
        break;
    }
}

// Kind 1: removed, the emitter ends; a player's death only stops it
// emitting, and it stays until its character is gone.
RECOMP_FUNC void ribbon_message_kind1(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    if ((message != 0 && message != 3) ||
        !effect_kit::owner_matches(rdram, emitter + re::owner.offset, emitter + re::owner_id.offset, data)) {
        return;
    }
    if (message == 0) destroy(rdram, ctx, emitter);
    else store(rdram, emitter, re::active, load(rdram, emitter, re::active) & ~1u);
}

// Kind 2: removed, or new kind-2 ribbons are about to be made (18).
RECOMP_FUNC void ribbon_message_kind2(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // The owner has to match for both messages, so ribbons of other characters ignore them.
    if ((message == 0 || message == 18) &&
        effect_kit::owner_matches(rdram, emitter + re::owner.offset, emitter + re::owner_id.offset, data)) {
        destroy(rdram, ctx, emitter);
    }
}

// The joint routine takes lists of point addresses.
RECOMP_FUNC void joint_two_points_to_world(uint8_t* rdram, recomp_context* ctx) {
    const vaddr matrix = U32(ctx->r4);
    // Four arguments come in registers; the second output address is the fifth and is read from
    // the stack.
    const uint32_t points[2] = {U32(ctx->r5), U32(ctx->r6)}, outputs[2] = {U32(ctx->r7), arg_word(rdram, ctx, 4)};
    // Room for the callee's arguments, then two lists of two addresses each, 8 bytes apiece.
    StackFrame frame(rdram, ctx, 0x18 + 16);
    const vaddr point_list = frame.at(0x18), output_list = point_list + 8;
    for (uint32_t i = 0; i < 2; i++) {
        write_u32(rdram, point_list + 4 * i, points[i]);
        write_u32(rdram, output_list + 4 * i, outputs[i]);
    }
    // The matrix is first in this routine's arguments but third in the callee's.
    fn::joint_points_to_world(rdram, ctx, ptr(point_list), ptr(output_list), ptr(matrix), 2u);
}

RECOMP_FUNC void ribbon_set_value_one(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), re::value, 1.0f);
    // The 1 reads as success to a caller that tests the result as runs does.
    ctx->r2 = 1;
}

RECOMP_FUNC void ribbon_value_fixed(uint8_t* rdram, recomp_context* ctx) {
    const int32_t level = S32(fn::arg5_passthrough(rdram, ctx, 0u, 0x800A3FB4u, 0u, 2000u, 1000u));
    // The result is left in f0, where emit_band picks up what a value routine returns; the
    // emitter's address is not used.
    ctx->f0.fl = static_cast<float>(level) * read_f32(rdram, ed::fixed_value_scale);
}

namespace {
// Pairs each routine with the game address it is reached by, which is how addresses read from game
// tables lead to these functions.
const GameFunction functions[] = {
    GAME_FUNC(effect_class41_create, 0x15134DAC, 0),
    GAME_FUNC(ribbon_emitter_update, 0x15134E48, 0),
    GAME_FUNC(destroy_retire_wrap_c, 0x151352EC, 0),
    GAME_FUNC(destroy_free_wrap_c, 0x1513530C, 0),
    GAME_FUNC(ribbon_emitter_destroy, 0x1513532C, 0),
    GAME_FUNC(ribbon_emitter_free, 0x151353A8, 0),
    GAME_FUNC(joint_two_points_to_world, 0x15135424, 0),
    GAME_FUNC(ribbon_emitter_message, 0x15135480, 0),
    GAME_FUNC(ribbon_message_kind2, 0x1513555C, 0),
    GAME_FUNC(ribbon_message_kind1, 0x151355B8, 0),
    GAME_FUNC(ribbon_set_value_one, 0x15135658, 0),
    GAME_FUNC(ribbon_value_fixed, 0x15135670, 0),
};
} // namespace

extern const FunctionTable ribbon_emitter_functions = functions;

} // namespace game
