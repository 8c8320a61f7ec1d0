// A burst of 25 to 35 pale streaks from a piece of movable scenery: points
// on an arc in the object's own space, turned into the world with it; each
// streak starts at one and flies away from the arc's centre.
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace ssd = scenery_streak_data;

inline constexpr uint32_t tail_size = 4;
inline constexpr uint32_t base_flags = 0x0080CE07;
inline constexpr float arc_radius = 114.0f, arc_x = 111.0f, arc_y = -90.0f;

// Writes the fields that are the same for the whole burst. The caller's loop sets the rest before
// each spawn, including 0x1B, the byte just past the seven colours at 0x14 to 0x1A.
void fill_template(uint8_t* rdram, vaddr t) {
    zero_words(rdram, t, effect_template::size / 4);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x5103);
    const uint8_t colours[] = {231, 231, 182, 255, 158, 158, 98};
    for (uint32_t i = 0; i < sizeof colours; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 108);
    write_u16(rdram, t + 0x1E, 25);
    write_u16(rdram, t + 0x20, 10);
    write_u32(rdram, t + 0x24, read_u32(rdram, ssd::gravity));
    const uint8_t tail_bytes[] = {8, 6, 16, 255, 255};
    for (uint32_t i = 0; i < sizeof tail_bytes; i++) write_u8(rdram, t + 0x60 + i, tail_bytes[i]);
}

} // namespace

RECOMP_FUNC void scenery_streak_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint32_t n = draw_u32(rdram, ctx) % 11 + 25;
    // The extra point is the arc's centre, so it goes through the same rotation as the starts.
    // With n = 25 this is 26 points of 12 bytes, 312 in all.
    const uint32_t bytes = (n + 1) * 12;
    // A burst is left out while the heap runs low.
    const heap::Request request{bytes, heap::Owner::level, heap::Align::mode1, heap::Direction::lowest,
                                heap::Policy::refuse_when_low};
    const vaddr local = heap::alloc_block(rdram, ctx, request);
    // The second block is asked for only once the first is held, so world being zero covers both
    // failures and a lone local block is given back.
    const vaddr world = local != 0 ? heap::alloc_block(rdram, ctx, request) : 0;
    if (world == 0) {
        if (local != 0) heap::free(rdram, ctx, local);
        return;
    }
    StackFrame frame(rdram, ctx, 0x20 + 8 + effect_template::size);
    const vaddr xz = frame.at(0x20), t = frame.at(0x28);
    const float a = read_f32(rdram, ssd::arc_angle);
    // A draw u gives the angle a + u * a, so the arc begins at a and a draw of 1 would reach 2a.
    for (uint32_t i = 0; i < n; i++) {
        // The angle is in degrees; the routine takes it as it comes.
        const float angle = draw_unit(rdram, ctx) * a + a;
        ctx->f12.fl = angle;
        ctx->f14.fl = arc_radius;
        fn::polar_to_xz_rad(rdram, ctx, angle, arc_radius, into(xz), into(xz + 4));
        // The routine yields x and z only. The arc is therefore flat in object space, at height
        // arc_y, and shifted along x by arc_x.
        write_vec3(rdram, local + 12 * i, {read_f32(rdram, xz) + arc_x, arc_y, read_f32(rdram, xz + 4)});
    }
    write_vec3(rdram, local + 12 * n, {arc_x, arc_y, 0.0f});
    fn::point_rotate_by_angles_b(rdram, ctx, ptr(object), ptr(local), into(world), n + 1);
    fill_template(rdram, t);
    const float k = read_f32(rdram, ssd::speed_scale);
    const Vec3 centre = read_vec3(rdram, world + 12 * n);
    for (uint32_t i = 0; i < n; i++) {
        // Bits 6 and 7 are set by two separate coin flips; with both set the word is 0x0080CEC7.
        uint32_t flags = base_flags & ~0xC0u;
        flags |= (draw_u32(rdram, ctx) & 1) << 7;
        flags |= (draw_u32(rdram, ctx) & 1) << 6;
        write_u32(rdram, t + 0x58, flags);
        const float speed = (draw_unit(rdram, ctx) * 202.0f + 250.0f) * k;
        // Ranges from 25 to 50 and goes into two template fields, which must hold the same value.
        const uint16_t life = static_cast<uint16_t>(draw_u32(rdram, ctx) % 26 + 25);
        write_u16(rdram, t + 0x0A, life);
        write_u16(rdram, t + 0x22, life);
        const float length = draw_unit(rdram, ctx) * 105.0f + 150.0f;
        write_f32(rdram, t + 0x28, length);
        write_f32(rdram, t + 0x2C, length);
        const Vec3 start = read_vec3(rdram, world + 12 * i);
        write_vec3(rdram, t + 0x30, start);
        // The offset from the centre is not normalised, so it gives the direction and also scales
        // the speed: a start twice as far out leaves twice as fast.
        write_vec3(rdram, t + 0x48, {(start.x - centre.x) * speed, (start.y - centre.y) * speed, (start.z - centre.z) * speed});
        write_f32(rdram, t + 0x54, (draw_unit(rdram, ctx) * 880.0f + 13.0f) * k);
        // A remainder of 0 to 175 plus 80 gives 80 to 255, which just fits the byte.
        write_u8(rdram, t + 0x1B, static_cast<uint8_t>(draw_u32(rdram, ctx) % 176 + 80));
        // One template serves the whole burst, rewritten in place between spawns. A spawn that
        // returns zero is skipped and the loop goes on.
        const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, tail_size, tag, group));
        if (e != 0) write_u32(rdram, e + 0xA8, read_u32(rdram, ssd::tail_value));
    }
    heap::free(rdram, ctx, world);
    heap::free(rdram, ctx, local);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scenery_streak_burst, 0x1518CD20, 1184),
};
} // namespace

extern const FunctionTable scenery_streak_functions = functions;

} // namespace game
