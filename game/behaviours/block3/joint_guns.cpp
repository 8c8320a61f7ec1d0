// A gun fixed to a joint shoots along the line between two points of that
// joint; a glow puts a light and a following sprite at a joint point. Both
// leave the same short muzzle light.
#include "game/behaviours/block3/joint_guns.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/collision/segment_test.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace gd = joint_gun_data;

constexpr uint32_t char_type = 0x004, char_flags = 0x094, joint_matrices = 0x1D4, state_counter = 0x2EC;

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
// The value comes back in f0, so it is read straight after the call.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The muzzle light at a point: the duration draw, then the range draw.
void muzzle_light(uint8_t* rdram, recomp_context* ctx, vaddr point, uint32_t duration_base, uint32_t duration_mod,
                  uint32_t range_base, uint32_t range_mod, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr t = frame.at(0), at = frame.at(8);
    // The low half of the word is the duration: base 4 and modulus 5 give 4 to 8. The modulus must
    // not be zero, here or for the range.
    write_u32(rdram, t, 0x03FF0000u | ((duration_base + draw_u32(rdram, ctx) % duration_mod) & 0xFFFF));
    write_u32(rdram, t + 4, 0);
    // The light takes whole-number coordinates, so the fractions are cut off toward zero.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, at + 4 * k, U32(trunc_w_s(read_f32(rdram, point + 4 * k))));
    const uint32_t range = range_base + draw_u32(rdram, ctx) % range_mod;
    fn::light_at_position(rdram, ctx, ptr(t), ptr(at), range, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
}

// The five draws of a following sprite, in their order.
struct SpriteDraws {
    float c1, c2;
    uint32_t r1, r2;
    float c3;
};
// All five numbers are drawn even when a caller ignores one, as char_gun_fire_h and
// char_joint_glow do with r2. Leaving one out would shift the random sequence for whatever draws
// next.
SpriteDraws sprite_draws(uint8_t* rdram, recomp_context* ctx) {
    SpriteDraws d{};
    d.c1 = draw_unit(rdram, ctx);
    d.c2 = draw_unit(rdram, ctx);
    d.r1 = draw_u32(rdram, ctx);
    d.r2 = draw_u32(rdram, ctx);
    d.c3 = draw_unit(rdram, ctx);
    return d;
}

// The two sizes are written to a stack frame because the spawn call takes them through a pointer.
void follow_sprite(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr o1, vaddr o2, float first,
                   float second, uint32_t anim, uint32_t colour, float third, vaddr point, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr sizes = frame.at(0);
    write_f32(rdram, sizes, first);
    write_f32(rdram, sizes + 4, second);
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint, ptr(o1), ptr(o2), ptr(sizes), anim, colour, third, ptr(point), 255u, 0u, 0xFFFFu, tag,
                            group);
}

// (c1 x [b] + [b + 4]) x [b + 8]: the second size value of every gun sprite.
float second_size(uint8_t* rdram, const SpriteDraws& d, vaddr b) {
    return (d.c1 * f(rdram, b) + f(rdram, b + 4)) * f(rdram, b + 8);
}

// The shot of a gun: two draws for its look, one unused, then the trace.
struct ShotLook {
    // streak_spread and travel_factor are addresses of floats in game memory; the other float
    // fields hold their values directly.
    float speed, size_scale, size_base;
    vaddr streak_spread;  // 0: streak_scale
    float streak_scale, streak_base, miss;
    uint32_t chance, impact_kind, hit_value;
    vaddr travel_factor;
};
// Traces a shot from m along direction, which the callers pass unnormalized, and returns the
// result of the trace. The first draw scales the size and the second the streak: with scale 19 and
// base 38, a draw of 0.5 gives 47.5.
uint32_t fire(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr m, vaddr direction, const ShotLook& s, uint32_t tag,
              uint32_t group) {
    const float ra = draw_unit(rdram, ctx), rb = draw_unit(rdram, ctx);
    // The call stays because it advances the random sequence that the light and the sprite draw
    // from afterwards.
    draw_u32(rdram, ctx);  // drawn and not used
    const float spread = s.streak_spread != 0 ? f(rdram, s.streak_spread) : s.streak_scale;
    return U32(fn::ray_hit_trace(rdram, ctx, ptr(m), ptr(direction), nullptr, nullptr, 0u, nullptr, s.speed, read_f32(rdram, s.travel_factor),
                                 s.size_scale * ra + s.size_base, rb * spread + s.streak_base, s.miss, 255u, ptr(c), 1u, 1u,
                                 0u, s.chance, 0u, 1u, s.impact_kind, s.hit_value, 0.0f, 255u, 0xFFFFFFFFu, 0u, tag,
                                 group));
}

} // namespace

// Fires one of two guns along the line from its muzzle point to its aim point. It returns the
// trace result, or 0 when the character, gun number or matrices are missing or invalid, or the
// state counter is still below ready_count.
RECOMP_FUNC void char_gun_fire_h(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t gun = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (c == 0 || gun >= 2) return;
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    if (joints == 0 || read_s32(rdram, c + state_counter) < gd::ready_count) return;

    const uint32_t joint = read_u8(rdram, gd::gun_joints + gun);
    const vaddr o1 = gd::muzzle_offsets + 12 * gun, o2 = gd::aim_offsets + 12 * gun;
    StackFrame frame(rdram, ctx, 48);
    const vaddr lists = frame.at(0), m = frame.at(16), a = frame.at(28);
    // The list holds two source pointers followed by two destination pointers, so a single call
    // converts both points with the same joint matrix.
    write_u32(rdram, lists, o1);
    write_u32(rdram, lists + 4, o2);
    write_u32(rdram, lists + 8, m);
    write_u32(rdram, lists + 12, a);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 8), ptr(joints + 64 * joint), 2u);
    // From here on a holds the vector from muzzle to aim point and no longer a position.
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, a + 4 * k, read_f32(rdram, a + 4 * k) - read_f32(rdram, m + 4 * k));

    const uint32_t shot = fire(rdram, ctx, c, m, a,
                               {150.0f, 19.0f, 38.0f, gd::streak_spread, 0.0f, 149.0f, 50.0f, 8, 0, 0x000A0038,
                                gd::travel_factor},
                               tag, group);
    muzzle_light(rdram, ctx, m, 4, 5, 80, 51, tag, group);
    const SpriteDraws d = sprite_draws(rdram, ctx);
    // The animation number is 8 to 10, and the last size-like value runs from 2000 to 4000.
    follow_sprite(rdram, ctx, c, joint, o1, o2, (d.c2 * f(rdram, gd::sprite_a) + 628.0f) * f(rdram, gd::sprite_a + 4),
                  second_size(rdram, d, gd::sprite_b), 8 + d.r1 % 3, 255, 2000.0f * d.c3 + 2000.0f, m, tag, group);
    // The calls above share the same context, so the result is written after the last of them,
    // where they cannot overwrite it.
    ctx->r2 = shot;
}

// Lights one of four slots on one of two sides of a character, without firing a shot. Characters
// of type 35 use a second set of joints and offsets.
RECOMP_FUNC void char_joint_glow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t side = U32(ctx->r5) & 0xFF, slot = U32(ctx->r6) & 0xFF, tag = U32(ctx->r7) & 0xFF,
                   group = arg_word(rdram, ctx, 4);
    if (c == 0 || slot >= 4 || side >= 2) return;
    const uint32_t v = read_u8(rdram, c + char_type) == 35 ? 1 : 0;
    // The side's mask is a single byte, so just the low eight flag bits can suppress the glow.
    // Type 35 skips this test.
    if (v == 0 && (read_u8(rdram, gd::glow_side_masks + side) & read_u32(rdram, c + char_flags)) != 0) return;
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    if (joints == 0) return;
    const uint32_t joint = read_u8(rdram, gd::glow_joints + 2 * v + side);
    // A variant takes 96 bytes, a slot 24 and a side 12, so variant 1, slot 2, side 1 is at 96 +
    // 48 + 12 = 156. The limits on slot and side above keep the offset within its variant.
    const uint32_t at = 96 * v + 24 * slot + 12 * side;
    const vaddr o1 = gd::glow_offsets + at, o2 = gd::glow_second_offsets + at;
    StackFrame frame(rdram, ctx, 24);
    const vaddr lists = frame.at(0), p = frame.at(8);
    write_u32(rdram, lists, o1);
    write_u32(rdram, lists + 4, p);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 4), ptr(joints + 64 * joint), 1u);
    muzzle_light(rdram, ctx, p, 4, 5, 80, 51, tag, group);
    const SpriteDraws d = sprite_draws(rdram, ctx);
    const vaddr sa = gd::glow_sprite_a;
    follow_sprite(rdram, ctx, c, joint, o1, o2, (d.c2 * f(rdram, sa) + f(rdram, sa + 4)) * f(rdram, sa + 8),
                  second_size(rdram, d, gd::glow_sprite_b), 8 + d.r1 % 6, 255,
                  d.c3 * f(rdram, gd::glow_third) + f(rdram, gd::glow_third + 4), p, tag, group);
}

// Aims along a line fixed to joint 2 but fires from the gun's own joint. If the line hits
// something, the shot is directed from the muzzle to a scattered point near that hit; if not, it
// runs parallel to the line. The result is that of the trace, or 0 when the shot is refused.
RECOMP_FUNC void char_gun_fire_c(uint8_t* rdram, recomp_context* ctx) {
    namespace gc = gun_c_data;
    const vaddr c = U32(ctx->r4);
    const uint32_t gun = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (c == 0 || gun >= 2) return;
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    if (joints == 0) return;

    StackFrame frame(rdram, ctx, 96);
    const vaddr lists = frame.at(0), a = frame.at(16), b = frame.at(28), m = frame.at(40), h = frame.at(52),
                dir = frame.at(64), ox = frame.at(76), oz = frame.at(80);
    write_u32(rdram, lists, gc::aim_a);
    write_u32(rdram, lists + 4, gc::aim_b);
    write_u32(rdram, lists + 8, a);
    write_u32(rdram, lists + 12, b);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 8), ptr(joints + 64 * 2), 2u);
    const uint32_t joint = read_u8(rdram, gc::gun_joints + gun);
    const vaddr o1 = gc::muzzle_offsets + 12 * gun, o2 = gc::second_offsets + 12 * gun;
    // The first two list entries are reused for one source and one destination, now that both aim
    // points have been converted.
    write_u32(rdram, lists, o1);
    write_u32(rdram, lists + 4, m);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 4), ptr(joints + 64 * joint), 1u);
    float d[3];
    for (uint32_t k = 0; k < 3; k++) d[k] = read_f32(rdram, b + 4 * k) - read_f32(rdram, a + 4 * k);

    ctx->f12.fl = read_f32(rdram, a);
    ctx->f14.fl = read_f32(rdram, a + 4);
    // The test starts at the first aim point and spans the vector to the second. The hit
    // coordinates go to h, which is read only when the test reports a hit.
    const bool hit = fn::col_segment_test(rdram, ctx, read_f32(rdram, a), read_f32(rdram, a + 4),
                                          read_f32(rdram, a + 8), d[0], d[1], d[2], nullptr, nullptr, into(h), into(h + 4), into(h + 8), nullptr, nullptr, nullptr,
                                          0.0f) != 0;
    if (hit) {
        // Scatters the hit point horizontally by up to 80 at a random angle, leaving its height
        // alone; a draw of 0.5 moves it by 40.
        const uint32_t angle = draw_u32(rdram, ctx) % 256;
        const float u = draw_unit(rdram, ctx);
        fn::polar_to_xz(rdram, ctx, angle, 80.0f * u, into(ox), into(oz));
        write_f32(rdram, h, read_f32(rdram, h) + read_f32(rdram, ox));
        write_f32(rdram, h + 8, read_f32(rdram, h + 8) + read_f32(rdram, oz));
        // Measuring from the muzzle makes the shot converge on the aimed spot, though the muzzle
        // lies off the aiming line.
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, dir + 4 * k, read_f32(rdram, h + 4 * k) - read_f32(rdram, m + 4 * k));
    } else {
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, dir + 4 * k, d[k]);
    }
    const uint32_t shot =
        fire(rdram, ctx, c, m, dir, {130.0f, 18.0f, 29.0f, 0, 400.0f, 262.0f, 100.0f, 0, 3, 26, gc::travel_factor}, tag,
             group);
    muzzle_light(rdram, ctx, m, 3, 3, 90, 13, tag, group);
    const SpriteDraws s = sprite_draws(rdram, ctx);
    // Here the animation number is 6 to 11, and r2 varies the colour value from 193 to 244.
    follow_sprite(rdram, ctx, c, joint, o1, o2, (s.c2 * f(rdram, gc::sprite_a) + 968.0f) * f(rdram, gc::sprite_a + 4),
                  second_size(rdram, s, gc::sprite_b), 6 + s.r1 % 6, 193 + s.r2 % 52,
                  s.c3 * f(rdram, gc::third_spread) + 4000.0f, m, tag, group);
    ctx->r2 = shot;
}

// Returns 1 for a character of one of the listed types, provided it is not the excluded one and
// its first word is not zero. The null test comes before any read through the pointer.
RECOMP_FUNC void char_target_kind_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), excluded = U32(ctx->r5);
    ctx->r2 = 0;
    if (c == excluded || c == 0 || read_u32(rdram, c) == 0) return;
    switch (read_u8(rdram, c + char_type)) {
    case 0: case 1: case 2: case 3: case 4: case 40: case 119: ctx->r2 = 1; return;
    default: return;
    }
}

RECOMP_FUNC void shot_hit_surface_effects(uint8_t* rdram, recomp_context* ctx) {
    fn::surface_hit_effects(rdram, ctx, ptr(U32(ctx->r4)), 1.0f, 1.0f, 1.0f, 0.0f, 255u, 255u, 255u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_gun_fire_c, 0x150EBEC0, 0),
    GAME_FUNC(char_target_kind_test, 0x150EC3D4, 0),
    GAME_FUNC(shot_hit_surface_effects, 0x150EC45C, 0),
    GAME_FUNC(char_gun_fire_h, 0x150F03F8, 0),
    GAME_FUNC(char_joint_glow, 0x150F16DC, 0),
};
} // namespace

extern const FunctionTable joint_gun_functions = functions;

} // namespace game
