#include "game/behaviours/block2/death_explosion.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

namespace ed = death_explosion_data;
namespace ea = death_explosion_at;

RECOMP_FUNC void death_explosion_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const float r = draw_unit(rdram, ctx);
    const uint32_t u = draw_u32(rdram, ctx);
    call_address(rdram, ctx, ea::particle_ring_spawn, q, float_bits(r * 4.0f + 15.0f), ed::ring_growth_bits,
                 float_bits(static_cast<float>(u % 56 + 200)), float_bits(0.0f), tag, group);
}

RECOMP_FUNC void death_explosion_spray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx), r3 = draw_unit(rdram, ctx);
    call_address(rdram, ctx, ea::particle_spray_simple, q, float_bits(r1 * 3.0f + 8.0f),
                 float_bits(r2 * read_f32(rdram, ed::spray_scale) + read_f32(rdram, ed::spray_base)),
                 float_bits(r3 * 50.0f + 100.0f), tag, group);
}

RECOMP_FUNC void death_explosion_decal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), h = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const float r = draw_unit(rdram, ctx);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    ctx->f12.fl = r * 100.0f + 150.0f;  // the decal's size travels in f12
    call_address(rdram, ctx, ea::random_decal_b, float_bits(ctx->f12.fl), u1 % 71 + 130, t, h, u2 % 31 + 50, 0u,
                 1u, tag, group);
}

RECOMP_FUNC void death_explosion_flash(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t view = U32(ctx->r4) & 0xFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    call_address(rdram, ctx, ea::flash_overlay_create, 255u, 255u, 255u, u1 % 56 + 200, u2 % 6 + 25, view, tag, group);
}

RECOMP_FUNC void ranged_burst_desc_fill(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), out = U32(ctx->r5);
    write_u32(rdram, b + 0x00, 6);
    write_u32(rdram, b + 0x04, 3);
    const float floats[] = {read_f32(rdram, ed::speed_min), read_f32(rdram, ed::speed_range), 150.0f, 105.0f, 396.0f, 612.0f};
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, b + 0x14 + 4 * i, floats[i]);
    write_u32(rdram, b + 0x2C, 4);
    write_u32(rdram, b + 0x30, 3);
    const float pass[] = {25.0f, read_f32(rdram, ed::pass_b), -2.0f, read_f32(rdram, ed::pass_d)};
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, b + 0x34 + 4 * i, pass[i]);
    const int16_t halves[] = {20, 30, 100, 100, 12, 20};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, b + 0x44 + 2 * i, static_cast<uint16_t>(halves[i]));
    const bool few = static_cast<int32_t>(read_u32(rdram, ed::last_view_index)) < 2 &&
                     static_cast<int8_t>(read_u8(rdram, ed::player_count)) < 8;
    write_u8(rdram, b + 0x50, few ? 0 : 0xFF);
    write_f32(rdram, out, read_f32(rdram, ed::out_value));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(death_explosion_ring, 0x150D6388, 0),
    GAME_FUNC(death_explosion_spray, 0x150D6434, 0),
    GAME_FUNC(ranged_burst_desc_fill, 0x150D64E8, 0),
    GAME_FUNC(death_explosion_decal, 0x150D65F0, 0),
    GAME_FUNC(death_explosion_flash, 0x150D66A4, 0),
};
} // namespace

extern const FunctionTable death_explosion_functions = functions;

} // namespace game
