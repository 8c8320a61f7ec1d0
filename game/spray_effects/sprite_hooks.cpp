/*
 * Updates sprite objects in rdram: one routine builds the four corners of an upright quad turned
 * to a view, and the others grow the sprite or fade it out. They share the sprite's size, scale
 * and alpha fields, take its address in r4 and answer in r2. A rejected address gives 0 from the
 * quad builder and 1 from the other two.
 */
#include "game/spray_effects/sprite_hooks.h"

#include <algorithm>

#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/debris_effects/frame_scratch.h"

namespace game {

namespace {
namespace hs = hooked_sprite;

// Drops the fraction towards zero, so 12.9 becomes 12 and -12.9 becomes -12.
int16_t coordinate(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

void put_vertex(uint8_t* rdram, vaddr v, float x, float y, float z) {
    write_u16(rdram, v, static_cast<uint16_t>(coordinate(x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(coordinate(y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(coordinate(z)));
    write_u16(rdram, v + hs::vertex_flag, 0);
}
} // namespace

RECOMP_FUNC void billboard_quad_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    // No vertices this frame: v0 = 0.
    const auto none = [&] { ctx->r2 = 0; };
    if (!in_ram(sprite, hs::end)) return none();
    StackFrame frame(rdram, ctx, 8);
    const vaddr out = frame.at(0), fresh = frame.at(4);
    // Cleared first, so a call that supplies no buffer reads back as 0.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(sprite + hs::scratch_slots.offset), int32_t{view}, hs::quad_bytes, into(out),
                          into(fresh));
    const vaddr v = read_u32(rdram, out);
    if (v == 0) return none();
    // A new buffer starts both halves from the template, so the half the
    // next frame builds holds the texture coordinates and colours too.
    if (read_u8(rdram, fresh) != 0) {
        // The slot holds the start of the double buffer, while v may point at either half.
        const vaddr both = read_u32(rdram, sprite + hs::scratch_slots.offset + 4 * static_cast<uint32_t>(view));
        for (uint32_t half = 0; half < 2; half++)
            copy_words(rdram, both + hs::quad_bytes * half, sprite + hs::vertex_template, hs::quad_bytes / 4);
    }
    const auto slot = static_cast<uint32_t>(view);
    const float s = read_f32(rdram, view_yaw::sines + 4 * slot), c = read_f32(rdram, view_yaw::cosines + 4 * slot);
    const float w = load(rdram, sprite, hs::width) * load(rdram, sprite, hs::width_scale);
    const float h = load(rdram, sprite, hs::height) * load(rdram, sprite, hs::height_scale);
    const Vec3 p = read_vec3(rdram, sprite + hs::position);
    // The position is the middle of the bottom edge: w reaches to each side and h goes up. With s
    // = 0, c = 1, w = 10, h = 20 at the origin, the corners are (10, 0), (-10, 0), (-10, 20) and
    // (10, 20).
    put_vertex(rdram, v, p.x + c * w, p.y, p.z - s * w);
    put_vertex(rdram, v + dl_vertex::size, p.x - c * w, p.y, p.z + s * w);
    put_vertex(rdram, v + 2 * dl_vertex::size, p.x - c * w, p.y + h, p.z + s * w);
    put_vertex(rdram, v + 3 * dl_vertex::size, p.x + c * w, p.y + h, p.z - s * w);
    ctx->r2 = reg_of(v);
}

RECOMP_FUNC void grow_by_rate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(sprite, hs::end)) return;
    // Here width_scale acts as a growth rate, and the same step is added to both width and height.
    const float step = load(rdram, sprite, hs::width_scale) * read_f32(rdram, character_frame::frame_time);
    store(rdram, sprite, hs::width, load(rdram, sprite, hs::width) + step);
    store(rdram, sprite, hs::height, load(rdram, sprite, hs::height) + step);
}

RECOMP_FUNC void fade_last16(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(sprite, hs::end)) return;
    const int32_t left = load(rdram, sprite, hs::ticks_left);
    // A count already below zero fades the sprite out at once.
    const int32_t v = left < 16 ? std::max(left * 16, 0) : 255;
    // Alpha is only ever lowered, so a sprite that is already fainter stays so. With 15 ticks left
    // the limit is 240, with 1 it is 16.
    if (v < load(rdram, sprite, hs::alpha)) store(rdram, sprite, hs::alpha, static_cast<uint8_t>(v));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(billboard_quad_build, 0x151AC810, 0),
    GAME_FUNC(grow_by_rate, 0x151AC9EC, 0),
    GAME_FUNC(fade_last16, 0x151ACA20, 0),
};
} // namespace

extern const FunctionTable sprite_hook_functions = functions;

} // namespace game
