/*
 * Creates, steps and messages objects of one class whose behaviour is chosen by small indices kept
 * in the object's head. Creation copies the caller's template into that head; afterwards the
 * update, the scheduler pass and the message entry each read an index of their own from it and
 * call the console routine found in the matching table. Objects end through the update, either
 * when a timed one runs out or when its routine returns 0.
 */
#include "game/lights/class52.h"

#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/lights/external_routines.h"
#include "game/lights/routine_table.h"
#include "game/modes/object_lists.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"

namespace game {

namespace c52 = class52;

namespace {

RoutineTable kind_routines("class-52 update-kind table", c52::kind_table, c52::kinds);
RoutineTable pass_routines("class-52 pass table", c52::pass_table, c52::passes);
RoutineTable message_routines("class-52 message table", c52::message_table, c52::messages);

void end_object(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::object_destroy(rdram, ctx, into(object));
}

// Whether the gates of flags let the pass handler run now.
bool pass_allowed(uint8_t* rdram, recomp_context* ctx, uint8_t flags) {
    // Both gates are opt-in, so an object with neither flag passes without a call being made. The
    // fade level is asked for only once the iris has reported clear.
    if ((flags & c52::not_in_cutscene) && read_u8(rdram, lights_at::cutscene_flag) == 1) return false;
    if (flags & c52::only_while_clear) {
        if (U32(fn::iris_is_clear(rdram, ctx, 0u)) == 0) return false;
        if (U32(fn::fade_level(rdram, ctx, 0u)) != 0) return false;
    }
    return true;
}

} // namespace

RECOMP_FUNC void light_class52_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const uint32_t size = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // The caller's size counts only the bytes behind the head, so the head is added here. A failed
    // creation skips the copy and hands 0 back in r2.
    const vaddr object = U32(fn::object_create(rdram, ctx, c52::object_class, group, size + c52::head_size, 1u, tag, 1u));
    if (object != 0) {
        fn::memcpy(rdram, ctx, into(object + c52::template_at), ptr(templ), c52::template_size);
    }
    ctx->r2 = reg_of(object);
}

// Runs on the scheduler's thread between two steps of the main thread: the
// walk's cursor sits above any the main thread holds, so both stay valid.
RECOMP_FUNC void class52_scheduler_pass(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = U32(ctx->r4);
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        object_walk(rdram, ctx, group, c52::object_class, [&](vaddr object) {
            const uint8_t flags = load(rdram, object, c52::flags);
            // The flag is used up by the pass that sees it: the object sits out this one pass,
            // before its gates are asked, and can run again in the next.
            if (flags & c52::skip_next_pass) {
                store(rdram, object, c52::flags, flags & ~c52::skip_next_pass);
                return;
            }
            const int8_t kind = load(rdram, object, c52::pass_kind);
            if (kind == -1 || !pass_allowed(rdram, ctx, flags)) return;
            if (const vaddr handler = pass_routines.routine(rdram, kind)) call_address(rdram, ctx, handler, object, word);
        });
    }
}

RECOMP_FUNC void light_class52_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (load(rdram, object, c52::flags) & c52::timed) {
        // The object ends only below zero. With 2 left and 2 ticks in the frame, 0 is stored and
        // the object still runs; the next frame with a tick ends it.
        const int16_t left = static_cast<int16_t>(load(rdram, object, c52::lifetime) -
                                                  read_s32(rdram, character_frame::frame_ticks));
        store(rdram, object, c52::lifetime, left);
        if (left < 0) return end_object(rdram, ctx, object);
    }
    const int8_t kind = load(rdram, object, c52::update_kind);
    if (kind == -1) return;
    const vaddr routine = kind_routines.routine(rdram, kind);
    // The test for 0 comes first so that a kind without a routine keeps its object alive instead
    // of counting as a routine that returned 0.
    if (routine != 0 && call_address(rdram, ctx, routine, object) == 0) end_object(rdram, ctx, object);
}

RECOMP_FUNC void light_class52_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // The table is indexed by the object's message_type, not by the message number; the number
    // goes on as the third argument for the routine to sort out.
    if (const vaddr routine = message_routines.routine(rdram, load(rdram, object, c52::message_type))) {
        call_address(rdram, ctx, routine, object, data, message);
    }
}

RECOMP_FUNC void light_block_tuning_defaults(uint8_t* rdram, recomp_context* ctx) {
    struct Tuning {
        int32_t min, max, fallback;
    };
    static constexpr Tuning tunings[5] = {{-2000, 2000, 0}, {-2000, 2000, 0}, {0, 2000, 500}, {0, 2000, 500},
                                          {0, 65536, 65536}};
    const vaddr block = U32(ctx->r4) + c52::payload;
    for (uint32_t slot = 0; slot < 5; slot++) {
        const Tuning& t = tunings[slot];
        const int32_t value = static_cast<int32_t>(fn::arg5_passthrough(rdram, ctx, slot, 0u, U32(t.min), U32(t.max),
                                                                      U32(t.fallback)));
        // Slots 0 to 3 become scaled floats, while slot 4 stays an integer. A 500 returned for
        // slot 2 is stored at block offset 8 as 500 times the third scale.
        if (slot < 4) {
            write_f32(rdram, block + 4 * slot, static_cast<float>(value) * read_f32(rdram, c52::tuning_scales + 4 * slot));
        } else {
            write_u32(rdram, block + 4 * slot, U32(value));
        }
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class52_scheduler_pass, 0x1515FDA0, 468),
    GAME_FUNC(light_class52_create, 0x1515FF74, 120),
    GAME_FUNC(light_class52_update, 0x1515FFEC, 164),
    GAME_FUNC(light_class52_message, 0x15160090, 72),
    GAME_FUNC(light_block_tuning_defaults, 0x151600D8, 412),
};
} // namespace

extern const FunctionTable class52_functions = functions;

} // namespace game
