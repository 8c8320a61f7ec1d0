// The small creators effect code all over the game shares: a randomly
// turned and mirrored mark fitted to a surface, a handler object carrying a
// position and an emission credit, and the stopped tremor-timer object.
#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/gfx/leaf_maths.h"
#include "game/effects/decals.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {


constexpr uint32_t template_size = 40;
constexpr int16_t no_lifetime = -1;
constexpr uint32_t untimed_ticks = 300;
constexpr uint32_t payload_offset = 0x28;
constexpr uint32_t emitter_payload_size = 16;

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

} // namespace

// (size f12, template byte, triangle, position, sp: lifetime, lit, seventh,
// three template bytes, tag, group) -> decal or 0.
RECOMP_FUNC void splat_random_on_surface(uint8_t* rdram, recomp_context* ctx) {
    // Word 0 is the size, in f12.
    uint32_t a[12] = {};
    for (uint32_t i = 1; i < 12; i++) a[i] = arg_word(rdram, ctx, i);
    const float size = ctx->f12.fl;
    const vaddr triangle = a[2], position = a[3];
    const int16_t lifetime = static_cast<int16_t>(a[4]);
    const bool lit = (a[5] & 0xFF) != 0, seventh = (a[6] & 0xFF) != 0;

    StackFrame frame(rdram, ctx, template_size);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < template_size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00049300u | (lit ? 0x400u : 0u) | (lifetime != no_lifetime ? 1u : 0u));
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(lifetime == no_lifetime ? 300 : lifetime + 20));
    write_u8(rdram, t + 0x06, 79);
    write_u8(rdram, t + 0x10, a[1] & 0xFF);
    write_u8(rdram, t + 0x11, 255);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x12 + i, a[7 + i] & 0xFF);
    write_u8(rdram, t + 0x15, 255);
    write_u8(rdram, t + 0x17, 6);
    write_u32(rdram, t + 0x18, seventh ? 0x00480002u : 0x00480001u);
    write_u16(rdram, t + 0x22, 20);
    write_u16(rdram, t + 0x24, 12);

    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    ctx->r2 = reg_of(fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(triangle), read_f32(rdram, position),
                                          read_f32(rdram, position + 4), read_f32(rdram, position + 8), size, size,
                                          r1 & 0xFF, (r2 & 1) | ((r3 & 1) << 1), lit ? 3u : 0u, lit ? 255u : 0u, 0u,
                                          a[10] & 0xFF, a[11]));
}

// (position, lifetime, tag, group): the payload of the flash-cloud emitter.
RECOMP_FUNC void simple_object_with_payload(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(U32(ctx->r5));
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const bool timed = lifetime != no_lifetime;
    // The payload is built in the frame first and copied in once the object exists.
    StackFrame frame(rdram, ctx, emitter_payload_size);
    const vaddr payload = frame.at(0);
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, payload + 4 * k, read_u32(rdram, position + 4 * k));
    write_f32(rdram, payload + 12, 0.0f);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx,
                                                timed ? uint32_t{static_cast<uint16_t>(lifetime)} : untimed_ticks,
                                                0xFFFFFFFFu, 40u, 0xFFFFFFFFu, timed ? 1u : 0u, 0u, emitter_payload_size,
                                                tag, group));
    if (o != 0) fn::memcpy(rdram, ctx, into(o + payload_offset), ptr(payload), emitter_payload_size);
}

// The stopped tremor timer: a float 10.0 as its payload.
RECOMP_FUNC void handler_object_53(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, untimed_ticks, 0xFFFFFFFFu, 53u, 0xFFFFFFFFu, 0u, 0u, 4u,
                                                255u, 1u));
    if (o != 0) write_f32(rdram, o + payload_offset, 10.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(splat_random_on_surface, 0x150E7FEC, 0),
    GAME_FUNC(simple_object_with_payload, 0x150E83AC, 0),
    GAME_FUNC(handler_object_53, 0x150E8854, 0),
};
} // namespace

extern const FunctionTable surface_spawner_functions = functions;

} // namespace game
