// Sprites lying on a surface: the creators that make a sprite effect with
// the surface builder and store the quad's two half-axes from the collision
// triangle under it, and the axes themselves.
#include <bit>

#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/gfx/shadows.h"
#include "game/modes/object_lists.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace ss = surface_sprite;
using effect_kit::V3;
using effect_kit::read_v3;
using effect_kit::write_v3;

constexpr float lift = 0.5f;  // keeps the gradient-mode quad off the ground

struct Basis {
    float s, c, w, h;
};

// Spans the triangle's plane: A in the plane across an edge, B along it.
bool triangle_basis(uint8_t* rdram, recomp_context* ctx, vaddr axes, const Basis& b, vaddr packed) {
    // The game reads the packed triangle unchecked; a missing one gives no basis.
    if (packed == 0) return false;
    StackFrame frame(rdram, ctx, 40);
    const vaddr in_plane = frame.at(0), edge = frame.at(12), normal = frame.at(24);
    if (U32(fn::triangle_normal(rdram, ctx, ptr(packed), into(in_plane), into(edge), into(normal))) == 0) return false;
    for (vaddr v : {in_plane, edge}) {
        if (U32(fn::vec3_normalize(rdram, ctx, ptr(v), into(v), nullptr, nullptr)) == 0) return false;
    }
    const V3 a = read_v3(rdram, in_plane), e = read_v3(rdram, edge);
    write_v3(rdram, axes, (a * b.s + e * b.c) * b.w);
    write_v3(rdram, axes + 12, (e * b.s - a * b.c) * b.h);
    return true;
}

// Follows the plane y = g1 x + g2 z + d: each axis leans with the slope.
// Each product p takes its own factor k = 1 / √(1 + g²), formed from p as
// |p| / √(p² + (p g)²), and its terms are p k across and (p g) k up.
bool gradient_basis(uint8_t* rdram, recomp_context* ctx, vaddr axes, const Basis& b, vaddr pointer, vaddr packed) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr g1_at = frame.at(0), g2_at = frame.at(4);
    if (U32(fn::tri_plane_gradients(rdram, ctx, ptr(pointer), ptr(packed), into(g1_at), into(g2_at))) == 0) return false;
    const float g1 = read_f32(rdram, g1_at), g2 = read_f32(rdram, g2_at);
    using effect_kit::along_slope;
    const effect_kit::SlopeLeg hc = along_slope(b.h * b.c, g1), hs = along_slope(b.h * b.s, g2);
    const effect_kit::SlopeLeg ws = along_slope(b.w * b.s, g1), wc = along_slope(b.w * b.c, g2);
    write_v3(rdram, axes, V3{hc.offset, hc.rise + hs.rise + lift, hs.offset});
    write_v3(rdram, axes + 12, V3{ws.offset, ws.rise - wc.rise + lift, -wc.offset});
    return true;
}

} // namespace

RECOMP_FUNC void sprite_spawn_at(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[17];
    for (unsigned i = 0; i < 17; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr colours = a[1] != 0 ? a[1] : sprite_data::default_colors;
    const vaddr object = U32(fn::sprite_effect_create(rdram, ctx, ptr(a[0]), ptr(colours), a[2], a[3], a[4],
                                                      ss::builder, a[5], a[11], a[12], a[14] + ss::axes_size, a[15],
                                                      a[16]));
    ctx->r2 = 0;
    if (object == 0) return;
    if (fn::sprite_surface_axes(rdram, ctx, into(object + ss::first_axis), a[6], std::bit_cast<float>(a[7]),
                                std::bit_cast<float>(a[8]), ptr(a[9]), ptr(a[10]), a[13]) != 0) {
        ctx->r2 = reg_of(object);
        return;
    }
    fn::object_destroy(rdram, ctx, into(object));
    ctx->r2 = 0;
}

RECOMP_FUNC void sprite_effect_create_b(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[15];
    for (unsigned i = 0; i < 15; i++) a[i] = arg_word(rdram, ctx, i);
    ctx->r2 = reg_of(fn::sprite_spawn_at(rdram, ctx, ptr(a[0]), ptr(a[1]), a[2], a[3], a[4], a[5], a[6],
                                         std::bit_cast<float>(a[7]), std::bit_cast<float>(a[8]), ptr(a[9]), ptr(a[10]),
                                         0u, 0u, a[11], a[12], a[13], a[14]));
}

RECOMP_FUNC void sprite_surface_axes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr axes = U32(ctx->r4);
    const uint32_t angle = U32(ctx->r5);
    const float w = arg_float(rdram, ctx, 2), h = arg_float(rdram, ctx, 3);
    const vaddr pointer = arg_word(rdram, ctx, 4), packed = arg_word(rdram, ctx, 5);
    const uint8_t mode = arg_word(rdram, ctx, 6) & 0xFF;
    using effect_kit::byte_angle_cos;
    const Basis b{byte_angle_cos(rdram, ctx, angle), byte_angle_cos(rdram, ctx, angle - 64), w, h};
    const bool written =
        mode == 0 ? triangle_basis(rdram, ctx, axes, b, packed) : gradient_basis(rdram, ctx, axes, b, pointer, packed);
    ctx->r2 = written ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_spawn_at, 0x1513D594, 0),
    GAME_FUNC(sprite_effect_create_b, 0x1513D668, 0),
    GAME_FUNC(sprite_surface_axes, 0x1513D6FC, 0),
};
} // namespace

extern const FunctionTable sprite_surface_functions = functions;

} // namespace game
