// Joint emitters (class 40): pieces along the path of a character's joint,
// its position, or a point in a double-buffered matrix of another object.
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/emitters.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace je = joint_emitter;
namespace jf = joint_emitter_flags;
namespace ed = emitter_data;
using emitter_kit::V3;

constexpr uint8_t dead_character = 8;  // class word of a character that died

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr emitter) {
    fn::object_destroy(rdram, ctx, into(emitter));
}

void set_flags(uint8_t* rdram, vaddr emitter, uint8_t bits) {
    // The flags are read again from the emitter, so bits changed since a caller took its own copy
    // are kept.
    store(rdram, emitter, je::flags, load(rdram, emitter, je::flags) | bits);
}

// The emitting point through a matrix, into out.
void point_in(uint8_t* rdram, recomp_context* ctx, vaddr emitter, vaddr matrix, vaddr out) {
    fn::joint_point_to_world(rdram, ctx, ptr(emitter + je::offset), into(out), ptr(matrix));
}

} // namespace

// Makes an emitter from the template in r4, with r5 extra payload bytes behind its body, and
// returns it in r2. The result is 0 if the object cannot be created or its character is already
// gone.
RECOMP_FUNC void joint_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const uint32_t payload = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const vaddr emitter = U32(fn::object_create(rdram, ctx, uint32_t{je::object_class}, group, payload + je::payload,
                                                static_cast<uint32_t>(heap::Align::mode1), tag,
                                                static_cast<uint32_t>(heap::Owner::level)));
    ctx->r2 = 0;
    if (emitter == 0) return;
    // The copy counts words, hence the division by 4. It covers only the template, and the payload
    // space is not filled here.
    copy_words(rdram, emitter + je::body, source, je::template_size / 4);
    if (load(rdram, emitter, je::flags) & jf::follow_joint) {
        const vaddr character = load(rdram, emitter, je::owner);
        if (emitter_kit::character_gone(rdram, character, load(rdram, emitter, je::owner_id))) {
            destroy(rdram, ctx, emitter);
            ctx->r2 = 0;
            return;
        }
        if (emitter_kit::pose_missing(rdram, character)) {
            set_flags(rdram, emitter, jf::no_trail);
        } else {
            // Storing the joint's present place lets the first update lay pieces along the path
            // from creation onwards. Without a pose there is no such place, so no_trail makes the
            // first update start from its own point.
            point_in(rdram, ctx, emitter, emitter_kit::joint_matrix(rdram, character, load(rdram, emitter, je::joint)),
                     emitter + je::last_position);
        }
    } else {
        // Both flags are set for every emitter that does not follow a joint, but only the matrix
        // branch of the update looks at wait_for_draw.
        set_flags(rdram, emitter, jf::no_trail | jf::wait_for_draw);
    }
    const float spread = load(rdram, emitter, je::spread);
    // The width is twice the spread, so a spread of 2 stores 0.25. The template's spread must not
    // be zero.
    store(rdram, emitter, je::inverse_width, 1.0f / (spread + spread));
    store(rdram, emitter, je::accumulator, 0.0f);
    ctx->r2 = reg_of(emitter);
}

// Finds the emitting point, works out how many pieces the path since the last update is due, emits
// them, and only then ends the emitter if its life or its condition says so. An emitter whose time
// runs out thus still emits in its last update.
RECOMP_FUNC void joint_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    // This copy decides the whole update; later writes go through the emitter's own field because
    // the routines called in between may change it.
    const uint8_t flags = load(rdram, emitter, je::flags);
    bool dead = (flags & jf::timed) &&
                effect_kit::count_life_down(rdram, emitter + je::life.offset, emitter_kit::frame_ticks(rdram));

    const vaddr character = load(rdram, emitter, je::owner);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x18);
    V3 point;
    // Tested first, so it wins if follow_joint is set as well.
    if (flags & jf::follow_position) {
        point = effect_kit::read_v3(rdram, character + character_record::pos);
    } else if (flags & jf::follow_joint) {
        const uint32_t class_word = load(rdram, character, character_record::class_word);
        if (class_word == dead_character ||
            emitter_kit::character_gone(rdram, character, load(rdram, emitter, je::owner_id))) {
            destroy(rdram, ctx, emitter);
            return;
        }
        // Without a pose nothing else happens, a death by lifetime included.
        if (emitter_kit::pose_missing(rdram, character)) {
            // When the pose comes back, the update starts afresh at the new point instead of
            // drawing a line of pieces across the gap.
            set_flags(rdram, emitter, jf::no_trail);
            return;
        }
        point_in(rdram, ctx, emitter, emitter_kit::joint_matrix(rdram, character, load(rdram, emitter, je::joint)), out);
        point = effect_kit::read_v3(rdram, out);
    } else {
        // Nothing else is done until joint_emitter_draw clears the flag, although a timed
        // emitter's life has already been counted down above.
        if (flags & jf::wait_for_draw) return;
        // The object's matrix is kept twice, and the frame parity selects the copy to use.
        const vaddr matrix = read_u8(rdram, frame_parity) != 0 ? load(rdram, emitter, je::matrix_odd)
                                                                 : load(rdram, emitter, je::matrix_even);
        point_in(rdram, ctx, emitter, matrix, out);
        point = effect_kit::read_v3(rdram, out);
    }

    // With no_trail the path has zero length, so this update emits for no distance covered.
    // Otherwise back runs from the new point to the old one.
    const V3 last = (flags & jf::no_trail) ? point : effect_kit::read_v3(rdram, emitter + je::last_position);
    const V3 back = last - point;
    float accumulator = emitter_kit::accumulate(rdram, load(rdram, emitter, je::accumulator),
                                                load(rdram, emitter, je::inverse_width), back.length(),
                                                load(rdram, emitter, je::rate));
    // During a cutscene whole pieces are thrown away and the remainder is kept, so 2.6 becomes 0.6
    // and no burst follows when the scene ends. A value of exactly 1 stays.
    if ((flags & jf::idle_in_cutscene) && read_u8(rdram, character_frame::scene_running) == 1) {
        while (accumulator > 1.0f) accumulator -= 1.0f;  // dropped, not emitted
    } else {
        const vaddr routine = read_u32(rdram, ed::joint_emit_routines + 4u * load(rdram, emitter, je::emit_kind));
        accumulator = emitter_kit::emit_along_path(rdram, ctx, accumulator, routine, point, back,
                                                   load(rdram, emitter, je::spread), emitter);
    }
    // The fraction left over carries into the next update, which keeps the spacing even across
    // frames.
    store(rdram, emitter, je::accumulator, accumulator);
    effect_kit::write_v3(rdram, emitter + je::last_position, point);
    // Clears only no_trail, now that last_position holds a valid point, and reads the field again
    // to keep anything the emit routine set.
    store(rdram, emitter, je::flags, load(rdram, emitter, je::flags) & ~jf::no_trail);

    const int8_t condition = load(rdram, emitter, je::condition);
    if (!dead && condition != -1) {
        // A condition of -1 means none. Otherwise the routine is asked after the emission, and a
        // result of 0 ends the emitter; it is not called if the lifetime has already run out.
        dead = call_address(rdram, ctx, emitter_kit::routine_at(rdram, ed::joint_conditions, condition), emitter) == 0;
    }
    if (dead) destroy(rdram, ctx, emitter);
}

// An emitter following matrices starts after the frame that first drew it:
// its matrices are filled by then.
RECOMP_FUNC void joint_emitter_draw(uint8_t* rdram, recomp_context* ctx) {
    // The emitter is in r5 here, not r4; the value in r4 is handed back unchanged in r2.
    const vaddr emitter = U32(ctx->r5);
    store(rdram, emitter, je::flags, load(rdram, emitter, je::flags) & ~jf::wait_for_draw);
    ctx->r2 = ctx->r4;
}

// Decides from the low byte of the message whether the emitter ends. Most cases compare both the
// owner's address and its id with the data, and the destruction waits until after the switch.
RECOMP_FUNC void joint_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), data = U32(ctx->r5);
    const vaddr owner_at = emitter + je::owner.offset, id_at = emitter + je::owner_id.offset;
    bool ends = false;
    switch (U32(ctx->r6) & 0xFF) {
    case 0:  // a character is removed
    case 3:  // a player character died
        ends = effect_kit::owner_matches(rdram, owner_at, id_at, data);
        break;
    case 17:  // a new emitter of the replaced kind is made for the character
        // Emitters of other kinds ignore this message, even when they belong to the same
        // character.
        ends = load(rdram, emitter, je::kind) == je::replaced_kind && effect_kit::owner_matches(rdram, owner_at, id_at, data);
        break;
    case 22:  // a new joint emitter is made for the character
        // Only the owner's address is compared here, not its id.
        ends = read_u32(rdram, owner_at) == read_u32(rdram, data);
        break;
    // The emitter lives on and its stored owner and id are updated instead.
    case 45: effect_kit::follow_exchanged_owner(rdram, owner_at, id_at, data); break;
    default: break;
    }
    if (ends) destroy(rdram, ctx, emitter);
}

// The kind selects the final routine, and je::kinds is passed along as the size of the table.
// Freeing works the same way with its own table.
RECOMP_FUNC void joint_emitter_destroy(uint8_t* rdram, recomp_context* ctx) {
    emitter_kit::run_kind_routine(rdram, ctx, ed::joint_destroy_routines, load(rdram, U32(ctx->r4), je::kind), je::kinds);
}

RECOMP_FUNC void joint_emitter_free(uint8_t* rdram, recomp_context* ctx) {
    emitter_kit::run_kind_routine(rdram, ctx, ed::joint_free_routines, load(rdram, U32(ctx->r4), je::kind), je::kinds);
}

// Passes its one argument on to the object system, as does the freeing wrapper after it, so both
// fit where a routine taking just the emitter is expected.
RECOMP_FUNC void destroy_retire_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::object_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void destroy_free_wrap_b(uint8_t* rdram, recomp_context* ctx) {
    fn::object_unlink_free(rdram, ctx, into(U32(ctx->r4)));
}

// Does nothing and leaves every register alone, so it can fill a table entry where a routine must
// exist but no piece is wanted.
RECOMP_FUNC void emit_nothing(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_effect_create, 0x1513418C, 0),
    GAME_FUNC(joint_emitter_update, 0x151342BC, 0),
    GAME_FUNC(joint_emitter_draw, 0x151346D0, 0),
    GAME_FUNC(destroy_retire_wrap, 0x151346EC, 0),
    GAME_FUNC(destroy_free_wrap_b, 0x1513470C, 0),
    GAME_FUNC(joint_emitter_destroy, 0x1513472C, 0),
    GAME_FUNC(joint_emitter_free, 0x1513477C, 0),
    GAME_FUNC(joint_emitter_message, 0x151347CC, 0),
    GAME_FUNC(emit_nothing, 0x151348F0, 0),
};
} // namespace

extern const FunctionTable joint_emitter_functions = functions;

} // namespace game
