// Tracked-point emitters (class 42): pieces along the path of a point read
// through three float pointers every frame.
#include "game/debris_effects/console_blocks.h"
#include "game/effects/emitters.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace te = tracked_emitter;
namespace tf = tracked_emitter_flags;
namespace ed = emitter_data;
using emitter_kit::V3;

// Template offsets (the object holds the template at +0x10).
namespace tt {
// Each value is the object's own field offset less te::body, so a field has one definition and the
// block copy in effect_class42_create puts it where the update reads it.
inline constexpr uint32_t spread = te::spread.offset - te::body, rate = te::rate.offset - te::body,
                          life = te::life.offset - te::body, flags = te::flags.offset - te::body,
                          emit_kind = te::emit_kind.offset - te::body, message_mode = te::message_mode.offset - te::body,
                          condition = te::condition.offset - te::body;
}

// The emitter holds three addresses, 4 bytes apart, and each is followed afresh on every call. The
// x, y and z floats need not lie together, but they must stay readable for as long as the emitter
// lives.
V3 tracked_point(uint8_t* rdram, vaddr emitter) {
    float p[3];
    for (uint32_t axis = 0; axis < 3; axis++) p[axis] = read_f32(rdram, read_u32(rdram, emitter + te::point + 4 * axis));
    return {p[0], p[1], p[2]};
}

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr emitter) {
    fn::object_destroy(rdram, ctx, into(emitter));
}

} // namespace

// The caller's template keeps the first-update flag it is given here: a
// template used again makes an emitter that also starts without a trail.
RECOMP_FUNC void effect_class42_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const uint32_t payload = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const vaddr emitter = U32(fn::object_create(rdram, ctx, uint32_t{te::object_class}, group, payload + te::payload,
                                                static_cast<uint32_t>(heap::Align::mode1), tag,
                                                static_cast<uint32_t>(heap::Owner::level)));
    // The result is 0 until the emitter is complete, so a failed creation returns 0 and leaves the
    // caller's template unchanged.
    ctx->r2 = 0;
    if (emitter == 0) return;
    // The flag has to be set before the copy, since the copy is what carries it into the emitter.
    write_u8(rdram, source + tt::flags, read_u8(rdram, source + tt::flags) | tf::first_update);
    copy_words(rdram, emitter + te::body, source, te::template_size / 4);
    // The pointers are read from the emitter itself, so this can only follow the copy above.
    effect_kit::write_v3(rdram, emitter + te::last_position, tracked_point(rdram, emitter));
    const float spread = load(rdram, emitter, te::spread);
    // One over twice the spread: a spread of 8 gives 1/16 = 0.0625. The template's spread must be
    // non-zero for a finite factor.
    store(rdram, emitter, te::inverse_width, 1.0f / (spread + spread));
    store(rdram, emitter, te::accumulator, 0.0f);
    ctx->r2 = reg_of(emitter);
}

RECOMP_FUNC void tracked_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    // The point is sampled once, before the condition routine runs, so the path and the stored
    // position use the same value even if that routine moves the floats.
    const V3 point = tracked_point(rdram, emitter);
    const int8_t condition = load(rdram, emitter, te::condition);
    // The condition is signed: the byte 0xFF reads as -1, which means no routine even when the
    // flag is set. Otherwise a routine returning 0 ends the emitter before it lays anything more.
    if ((load(rdram, emitter, te::flags) & tf::has_condition) && condition != -1 &&
        call_address(rdram, ctx, emitter_kit::routine_at(rdram, ed::tracked_conditions, condition), emitter) == 0) {
        destroy(rdram, ctx, emitter);
        return;
    }
    // Read again because the condition routine was given the emitter and may have changed its
    // flags.
    const uint8_t flags = load(rdram, emitter, te::flags);
    if (flags & tf::first_update) {
        store(rdram, emitter, te::flags, flags & ~tf::first_update);
    } else {
        // This runs from the present point back to the previous one, so the pieces are laid from
        // the point along its trail. Its length is the distance moved since the last update.
        const V3 back = effect_kit::read_v3(rdram, emitter + te::last_position) - point;
        float accumulator = emitter_kit::accumulate(rdram, load(rdram, emitter, te::accumulator),
                                                    load(rdram, emitter, te::inverse_width), back.length(),
                                                    load(rdram, emitter, te::rate));
        // The kind indexes a table of 4-byte routine addresses and is not range-checked, so it
        // must name an existing entry.
        const vaddr routine = read_u32(rdram, ed::tracked_emit_routines + 4u * load(rdram, emitter, te::emit_kind));
        accumulator = emitter_kit::emit_along_path(rdram, ctx, accumulator, routine, point, back,
                                                   load(rdram, emitter, te::spread), emitter);
        // What emit_along_path hands back is the starting value for the next update's
        // accumulation.
        store(rdram, emitter, te::accumulator, accumulator);
    }
    // Written on both paths, and only after emission, which still needed the old position.
    effect_kit::write_v3(rdram, emitter + te::last_position, point);
    // Life is counted last, so an emitter still lays its pieces in the update that ends it.
    if ((load(rdram, emitter, te::flags) & tf::timed) &&
        effect_kit::count_life_down(rdram, emitter + te::life.offset, emitter_kit::frame_ticks(rdram))) {
        destroy(rdram, ctx, emitter);
    }
}

RECOMP_FUNC void tracked_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    if (load(rdram, emitter, te::message_mode) != te::owner_messages) return;
    fn::trail_spray_message(rdram, ctx, into(emitter), ptr(U32(ctx->r5)), U32(ctx->r6));
}

RECOMP_FUNC void emit_nothing_b(uint8_t*, recomp_context*) {}

// A timed emitter of kind 5 following three floats, with the spread and
// rate of game data; it ignores messages.
RECOMP_FUNC void type_spawn_class42(uint8_t* rdram, recomp_context* ctx) {
    // These are addresses of floats, not coordinates; tracked_point follows them on every update.
    const vaddr x = U32(ctx->r4), y = U32(ctx->r5), z = U32(ctx->r6);
    const int16_t life = static_cast<int16_t>(U32(ctx->r7));
    const uint32_t tag = arg_word(rdram, ctx, 4), group = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x18 + te::template_size);
    const vaddr t = frame.at(0x18);
    write_u32(rdram, t, x);
    write_u32(rdram, t + 4, y);
    write_u32(rdram, t + 8, z);
    // Spread and rate move as raw words, which keeps their float bits unchanged.
    write_u32(rdram, t + tt::spread, read_u32(rdram, ed::spawned_spread));
    write_u32(rdram, t + tt::rate, read_u32(rdram, ed::spawned_rate));
    write_u16(rdram, t + tt::life, static_cast<uint16_t>(life));
    write_u8(rdram, t + tt::flags, tf::timed | tf::has_condition);
    write_u8(rdram, t + tt::emit_kind, ed::spawned_emit_kind);
    write_u8(rdram, t + tt::message_mode, te::no_messages);
    write_u8(rdram, t + tt::condition, 0xFF);
    write_u16(rdram, t + tt::condition + 1, 0);
    // The 0 asks for no payload beyond the class's own, and a failed creation comes back as 0.
    ctx->r2 = reg_of(fn::effect_class42_create(rdram, ctx, into(t), 0u, tag, group));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class42_create, 0x15134908, 0),
    GAME_FUNC(tracked_emitter_update, 0x151349D0, 0),
    GAME_FUNC(tracked_emitter_message, 0x15134C98, 0),
    GAME_FUNC(emit_nothing_b, 0x15134CD4, 0),
    GAME_FUNC(type_spawn_class42, 0x15136A50, 0),
};
} // namespace

extern const FunctionTable tracked_emitter_functions = functions;

} // namespace game
