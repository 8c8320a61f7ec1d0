/*
 * Plays the effects of something heavy hitting the ground at an object's position. It starts a
 * camera shake, looks for the floor near the object, and then adds rumble and an expanding ring at
 * the resulting point. Only if a floor was found does it go on to lay a cracked decal in four
 * quarters and spawn two rings of pieces. The decal and one of those rings are tinted by the
 * ground colour at the point's z. The work areas all lie in one stack frame at fixed offsets, so
 * enlarging one means moving those after it.
 */
#include "game/behaviours/block2/heavy_impact.h"

#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/block2/shock_ring.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/debris_effects/rumble.h"
#include "game/hud/floor_contact.h"
#include "game/debris_effects/landing.h"
#include "game/effects/decals.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace hd = heavy_impact_data;
namespace st = shock_ring_template;

// Clears whole words, so a size that is not a multiple of four is rounded up and writes past the
// end of the area.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

// A full ring of `count` pieces of spawn kind `kind` at radius r round p.
void ring(uint8_t* rdram, recomp_context* ctx, const Vec3& p, float radius, uint32_t count, uint32_t kind, vaddr colour) {
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, 0u, 255u, count, kind, 0u, 0.0f, colour, 255u);
}

// The impact ring: 13 segments over 101 ticks, rising over the first 13,
// sinking over the last 19, throwing rim spawns of index 1 and knocking
// characters with hook 0.
void impact_ring(uint8_t* rdram, recomp_context* ctx, vaddr t, const Vec3& p) {
    zero(rdram, t, st::size);
    write_vec3(rdram, t + st::centre.offset, p);
    store(rdram, t, st::flags, st::counts_down);
    store(rdram, t, st::end_test, int8_t{-1});
    store(rdram, t, st::growth, read_f32(rdram, hd::ring_growth));
    store(rdram, t, st::segments, 13);
    store(rdram, t, st::life, int16_t{101});
    const float height = read_f32(rdram, hd::ring_height);
    // The life counts down from 101, so the ramp covers the 13 ticks above 88. Adding height / 13
    // on each of them reaches the full height; the fade removes height / 19 over the last 19.
    store(rdram, t, st::ramp_in_above, int16_t{88});
    store(rdram, t, st::ramp_in_rate, height / 13.0f);
    store(rdram, t, st::fade_below, int16_t{19});
    store(rdram, t, st::fade_rate, height / 19.0f);
    store(rdram, t, st::density, read_f32(rdram, hd::ring_density));
    store(rdram, t, st::spawn_callback, int8_t{1});
    store(rdram, t, st::hook, int8_t{0});
    fn::shock_ring_create(rdram, ctx, ptr(t), 0u, 255u, 1u);
}

} // namespace

RECOMP_FUNC void heavy_ground_impact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x110);
    const vaddr contact = frame.at(0x20), point = frame.at(0x48), tint = frame.at(0x58), rgb = frame.at(0x64);
    const vaddr colours = frame.at(0x68), t = frame.at(0x90), ring_t = frame.at(0xC0);
    zero(rdram, contact, floor_contact::size);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const vaddr camera = read_u32(rdram, hd::camera_records) + read_u32(rdram, hd::shake_camera_index) * camera_record::size;
    fn::camera_shake_start(rdram, ctx, ptr(camera), 7u, 1u);

    const Vec3 at_c = read_vec3(rdram, c + 0x14);
    Vec3 p{at_c.x, at_c.y + 100.0f, at_c.z};
    write_vec3(rdram, point, p);
    // The search starts 100 above the object and reaches down to 300 below it. On a hit, the first
    // float of contact is the floor height; otherwise the height stored in the object at 0x180 is
    // used.
    const bool on_floor = U32(fn::floor_find_cached(rdram, ctx, ptr(point), 0u, at_c.y - 300.0f, into(contact))) != 0;
    p.y = on_floor ? read_f32(rdram, contact) : read_f32(rdram, c + 0x180);
    // The point is written again with the final height because the rumble and the later ring spawn
    // read it from memory.
    write_vec3(rdram, point, p);

    const GroundTint g = ground_tint_bytes(rdram, ctx, p.z, tint);
    fn::rumble_at_position(rdram, ctx, ptr(point), 500.0f, 5000.0f, 0.0002f, 12u, 15u, 255u, 0u);
    impact_ring(rdram, ctx, ring_t, p);
    // Without a floor there is nothing to lay the decal on, so only the shake, the rumble and the
    // impact ring take place.
    if (!on_floor) return;

    // Angles here are bytes, 256 to a full turn, and the final mask wraps the result. A halfword
    // of 0x4000 has a high byte of 64, which gives -128 and so a yaw of 128.
    const uint32_t yaw = (0u - 64u - ((U32(read_u16(rdram, c + 0x7A)) >> 8) & 0xFF)) & 0xFF;
    // half runs from 176 for a draw of 0 to 224 for a draw of 1.
    const float half = (96.0f * draw_unit(rdram, ctx) + 352.0f) * 0.5f;
    // Taking the cosine a quarter turn (64) earlier gives the sine, so a and b are half times the
    // cosine and sine of yaw.
    const float a = half * cosine_of_byte_angle(rdram, ctx, yaw), b = half * cosine_of_byte_angle(rdram, ctx, yaw - 64);
    ground_tint_corners(rdram, colours, g);
    zero(rdram, t, decal_template::size);
    write_u32(rdram, t + 0x00, 0x701);
    write_u16(rdram, t + 0x04, hd::crack_life);
    // Drawn once before the loop, so the four quarters share one value from 180 to 220 and match
    // each other.
    write_u8(rdram, t + 0x10, static_cast<uint8_t>(180 + draw_u32(rdram, ctx) % 41));
    const uint8_t bytes[] = {255, 255, 255, 255, 255, 0, 6};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x11 + i, bytes[i]);
    write_u32(rdram, t + 0x18, 0x00260001);
    // The four quarter images tile a square of side 4 x half round the point.
    // Each centre adds its two terms to the point one at a time: (p + A) - B
    // is not p + (A - B) in floats.
    struct Signs {
        float xa, xb, za, zb;
    };
    // For yaw 0 and half 200, a is 200 and b is 0, so the centres lie at (200, 200), (200, -200),
    // (-200, 200) and (-200, -200) from the point.
    const Signs centres[4] = {{1, -1, 1, 1}, {1, 1, -1, 1}, {-1, -1, 1, -1}, {-1, 1, -1, -1}};
    for (uint32_t i = 0; i < 4; i++) {
        const Signs& s = centres[i];
        write_u16(rdram, t + 0x06, hd::crack_images[i]);
        fn::decal_create_flat(rdram, ctx, ptr(t), ptr(colours), hd::crack_handler, 0u, p.x + s.xa * a + s.xb * b,
                              p.y + 10.0f, p.z + s.za * a + s.zb * b, half, half, yaw, 0u, 0u, 255u, 0u);
    }
    fn::type_spawn_ring_spawn(rdram, ctx, ptr(point));
    // The call above makes random draws of its own, so moving it below these lines would change
    // the count and radius of both rings.
    const uint32_t count = 10 + draw_u32(rdram, ctx) % 21;
    const float radius = 150.0f + 81.0f * draw_unit(rdram, ctx);
    write_u8(rdram, rgb, g.r);
    write_u8(rdram, rgb + 1, g.g);
    write_u8(rdram, rgb + 2, g.b);
    ring(rdram, ctx, p, radius, count, hd::dust_ring_kind, rgb);
}

RECOMP_FUNC void type_spawn_ring_spawn(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p = read_vec3(rdram, U32(ctx->r4));
    const uint32_t count = 10 + draw_u32(rdram, ctx) % 21;
    const float radius = 170.0f + 59.0f * draw_unit(rdram, ctx);
    ring(rdram, ctx, p, radius, count, hd::burst_ring_kind, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(heavy_ground_impact, 0x150CA150, 0),
    GAME_FUNC(type_spawn_ring_spawn, 0x150CA930, 0),
};
} // namespace

extern const FunctionTable heavy_impact_functions = functions;

} // namespace game
