// The entity-to-entity particle stream. A data latch lets only one stream
// object ever be made; with no particle kinds in the data the stream makes
// nothing (its units are used up all the same) rather than divide by zero.
#include "game/behaviours/block4/entity_stream.h"

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/scripting/level_entity.h"
#include "game/tables.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/common/entities.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace es = entity_stream;
namespace ed = entity_stream_data;
namespace so = simple_object;

constexpr vaddr frame_time = 0x800BE9A4;

} // namespace

RECOMP_FUNC void handler_object_script(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF, group = U32(ctx->r5);
    if (read_u8(rdram, ed::spawned_flag) != 0) return;
    const vaddr records = read_u32(rdram, room_data::entities);
    // Built aside because the object does not exist yet, and copied in below once it does.
    const StagedTail payload(rdram, ctx, so::payload, es::payload_size);
    store(rdram, payload.block(), es::source, records + level_entity::size * es::source_entity);
    store(rdram, payload.block(), es::target, records + level_entity::size * es::target_entity);
    store(rdram, payload.block(), es::accumulator, 0.0f);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, U32(-1), U32(es::update_index), U32(-1), 0u,
                                                uint32_t{es::kind}, es::payload_size, tag, group));
    if (o == 0) return;
    // Set only after the object was made, so a refused spawn leaves the way open for another try.
    write_u8(rdram, ed::spawned_flag, 1);
    payload.copy_into(rdram, ctx, o);
}

RECOMP_FUNC void entity_stream_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    // Fractions of a particle carry over between frames. With 0.4 left and 2.0 added, the loop
    // runs at 2.4 and 1.4 and leaves 0.4; exactly 1.0 waits for the next frame.
    float acc = load(rdram, p, es::accumulator) +
                (read_f32(rdram, ed::rate) + draw_unit(rdram, ctx) * read_f32(rdram, ed::rate_range)) *
                    read_f32(rdram, frame_time);
    const uint32_t kinds = read_u8(rdram, ed::kind_count);
    StackFrame frame(rdram, ctx, 24);
    const vaddr from = frame.at(0), to = frame.at(12);
    for (; acc > 1.0f; acc -= 1.0f) {
        if (kinds == 0) continue;
        // Both ends are worked out again for each particle from the stored entity records.
        fn::func_1514470C(rdram, ctx, ptr(load(rdram, p, es::source)), into(from));
        fn::func_1514470C(rdram, ctx, ptr(load(rdram, p, es::target)), into(to));
        const uint32_t kind = (draw_u32(rdram, ctx) % kinds) & 0xFF;
        // A draw from 0 to 1 gives 30 to 55. The draws stand in separate statements, which fixes
        // the order in which they use up the random sequence.
        const float speed = draw_unit(rdram, ctx) * 25.0f + 30.0f;
        const float r = draw_unit(rdram, ctx);
        const uint32_t v = draw_u32(rdram, ctx) % 3;
        // The table holds two bytes a kind, of which the second is used, and the scale table one
        // float a kind: kind 3 reads byte 7 here and offset 12 there.
        const uint32_t sprite = read_u8(rdram, read_u32(rdram, ed::kind_bytes) + 2 * kind + 1);
        const float scale = (r * 1.0f + 1.0f) * read_f32(rdram, read_u32(rdram, ed::kind_scales) + 4 * kind);
        fn::helix_particle_spawn(rdram, ctx, ptr(from), ptr(to), sprite, speed, 1.0f / speed, scale, 1u, 750 + v,
                                 uint32_t{read_u8(rdram, o + 0x0C)}, uint32_t{read_u8(rdram, o + 0x01)});
    }
    store(rdram, p, es::accumulator, acc);
}

// Two codes end the stream. spawned_flag is left set, so handler_object_script still refuses to
// make another afterwards.
RECOMP_FUNC void entity_stream_message(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (code == es::end_a || code == es::end_b) fn::object_destroy(rdram, ctx, into(U32(ctx->r4)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(handler_object_script, 0x150FAA40, 172),
    GAME_FUNC(entity_stream_update, 0x150FAAEC, 504),
    GAME_FUNC(entity_stream_message, 0x150FACE4, 68),
};
} // namespace

extern const FunctionTable entity_stream_functions = functions;

} // namespace game
