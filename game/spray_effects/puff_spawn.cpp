/*
 * Builds a puff from a zeroed stack template, has the effect created from it, then writes six ramp
 * numbers into the new effect's tail. The two hooks work from such numbers and the remaining
 * lifetime: both fade and shrink the puff, and the first also watches for the moment to switch its
 * look and store hook 1. The second shades on every call.
 */
#include "game/spray_effects/puff_spawn.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace ps = puff_spawn;
namespace pd = puff_spawn_data;

constexpr vaddr frame_ticks = 0x800BE9E4;

// The ramp the spawner leaves in the tail: switch start, colour step, fade
// start, fade step, shrink start, shrink rate.
constexpr int16_t ramp[6] = {16, 15, 13, 19, 17, -24};

// The fade and the shrink both hooks share; t is the remaining lifetime.
void fade_and_shrink(uint8_t* rdram, vaddr e, int32_t t) {
    // With the spawner's ramp the fade begins at t = 12 with 12 * 19 = 228, so the product fits
    // the byte.
    if (t < load(rdram, e, ps::fade_start)) store(rdram, e, ps::alpha, static_cast<uint8_t>(t * load(rdram, e, ps::fade_step)));
    if (t < load(rdram, e, ps::shrink_start)) {
        // The spawner's rate is negative, so adding the step shrinks: two ticks give -24 * 2 = -48
        // on both sizes.
        const float step = static_cast<float>(load(rdram, e, ps::shrink_rate) * read_s32(rdram, frame_ticks));
        for (uint32_t i = 0; i < 2; i++) {
            const vaddr s = e + ps::sizes.offset + 4 * i;
            write_f32(rdram, s, read_f32(rdram, s) + step);
        }
    }
}

void shade(uint8_t* rdram, vaddr e, int32_t t) {
    store(rdram, e, ps::shade, static_cast<uint8_t>(t * load(rdram, e, ps::colour_step)));
}

} // namespace

RECOMP_FUNC void puff_effect_spawn(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const Vec3 d{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr owner = arg_word(rdram, ctx, 6);
    // The owner's tag byte is all the puff takes from it; without one there
    // is nobody to file the puff under.
    if (!in_ram(owner, 0x10)) return;
    StackFrame frame(rdram, ctx, 0xA0);
    const vaddr t = frame.at(0x20);
    // Bytes the game leaves unset are zero here rather than stack leftovers.
    for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x1401);
    // The unsigned remainder keeps this halfword within 15 to 19.
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(15 + draw_u32(rdram, ctx) % 5));
    constexpr uint8_t colours[] = {138, 0, 0, 255, 0, 0, 0, 255, 255, 39};
    for (uint32_t i = 0; i < sizeof colours; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    constexpr int16_t shorts[] = {1, 255, 1};
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, t + 0x1E + 2 * i, static_cast<uint16_t>(shorts[i]));
    write_f32(rdram, t + 0x24, 1.0f);
    // One draw serves both size words, so the puff starts with equal sizes.
    const float size = 500.0f + draw_unit(rdram, ctx) * 50.0f;
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30, p);
    const float k = read_f32(rdram, pd::speed) * read_f32(rdram, pd::inverse_frame_time);
    // The negated vector sends the puff against the direction passed in.
    write_vec3(rdram, t + 0x48, {-d.x * k, -d.y * k, -d.z * k});
    write_f32(rdram, t + 0x54, 0.0f);
    uint32_t flags = 13;
    // Two separate draws settle these bits, so the flags end as 0x0D, 0x4D, 0x8D or 0xCD.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x60, 1);
    write_u8(rdram, t + 0x61, 1);
    write_u8(rdram, t + 0x62, 0);
    write_u8(rdram, t + 0x63, 0xFF);
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 0u, pd::tail_size,
                                                     uint32_t{read_u8(rdram, owner + 0x0C)}, 1u));
    // With no usable effect there is no tail to write, so the ramp is dropped.
    if (!in_ram(e, ps::end)) return;
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, e + pd::tail + 2 * i, static_cast<uint16_t>(ramp[i]));
}

RECOMP_FUNC void puff_effect_hook_first(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    // Set before the range check, so the hook returns 1 on every path.
    ctx->r2 = 1;
    if (!in_ram(e, ps::end)) return;
    const int32_t t = load(rdram, e, ps::remaining);
    fade_and_shrink(rdram, e, t);
    // With a switch start of 16 the change first happens at t = 15, where the shade is 15 * 15 =
    // 225.
    if (t >= load(rdram, e, ps::switch_start)) return;
    store(rdram, e, ps::hook, int8_t{1});
    write_u8(rdram, e + ps::modes.offset, 2);
    write_u8(rdram, e + ps::modes.offset + 1, 2);
    store(rdram, e, ps::look, uint16_t{0x5203});
    shade(rdram, e, t);
}

RECOMP_FUNC void puff_effect_hook_second(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(e, ps::end)) return;
    const int32_t t = load(rdram, e, ps::remaining);
    fade_and_shrink(rdram, e, t);
    shade(rdram, e, t);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(puff_effect_spawn, 0x151A4638, 0x204),
    GAME_FUNC(puff_effect_hook_first, 0x151A483C, 0xC4),
    GAME_FUNC(puff_effect_hook_second, 0x151A4900, 0x9C),
};
} // namespace

extern const FunctionTable puff_spawn_functions = functions;

} // namespace game
