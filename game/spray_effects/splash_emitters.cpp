/*
 * Throws splash droplets from an emitter object and runs each droplet until it reaches the ground.
 * splash_emitter_update finds the emitter's position, calls splash_droplet_spawn for a batch of
 * droplets, and then takes the elapsed ticks off the emitter's lifetime. The spawn routine
 * randomises direction and speed and builds a sprite object from a template on the stack.
 * splash_droplet_update handles size, fading and landing, where one variant may leave a floor
 * decal or play a sound. The emitter's tag and group pass down to its droplets and on to their
 * decals.
 */
#include "game/spray_effects/splash_emitters.h"

#include <algorithm>

#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/audio/positioned_sounds.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/sprite_particles/floor_decals.h"

namespace game {

namespace {

namespace se = splash_emitter;
namespace sp = splash_droplet;
namespace so = sprite_object;
namespace sd = splash_data;

// fade_height is tied to the factor of 4 in splash_droplet_update: the greatest faded height, 63,
// gives an alpha of 252, while a height of 64 would give 256 and wrap to 0 in a byte.
constexpr int32_t droplet_time = 400, droplet_gravity = -160, fade_height = 64;

RefusalLog followed_log("splash emitter following a point outside console RAM: its fixed point is used");

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, character_frame::frame_ticks); }

// base + (U % range - range / 2), the remainder unsigned. The vertical and
// direction ranges are never 0 in the emitters' data; one that is stops the
// game at the remainder's division, as the console's code does.
int32_t spread(uint8_t* rdram, recomp_context* ctx, int32_t base, int32_t range) {
    // With base 100 and range 50 the remainder is 0 to 49, so the result runs from 75 to 124. A
    // range of 1 always gives the base itself.
    const uint32_t drawn = draw_u32(rdram, ctx);
    if (range == 0) do_break(fn::splash_droplet_spawn.address);
    return low32(int64_t{base} + int64_t{drawn % U32(range)} - (range >> 1));
}

int16_t half(int32_t v) { return static_cast<int16_t>(v); }

} // namespace

RECOMP_FUNC void effect_class7_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[16];
    for (unsigned i = 0; i < 16; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr e = U32(fn::object_create(rdram, ctx, se::object_class, a[15], se::object_size, 0u, a[14] & 0xFF, 1u));
    // Set before the null test so that the caller gets 0 when no object could be made.
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    store(rdram, e, se::followed, a[13]);
    store(rdram, e, se::preset, static_cast<uint8_t>(a[0]));
    store(rdram, e, se::variant, static_cast<uint8_t>(a[1]));
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, e + se::fixed.offset + 2 * i, static_cast<uint16_t>(a[2 + i]));
    // The order must match argument words 5 to 12, since the loop below pairs them by index:
    // vertical_base takes word 5 and lifetime word 12.
    const RecordField<int16_t> halves[] = {se::vertical_base, se::vertical_range, se::horizontal_base,
                                           se::horizontal_range, se::end_size, se::size, se::per_frame, se::lifetime};
    for (uint32_t i = 0; i < 8; i++) store(rdram, e, halves[i], half(static_cast<int32_t>(a[5 + i])));
}

RECOMP_FUNC void splash_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    int32_t point[3];
    const vaddr followed = load(rdram, e, se::followed);
    // Three floats, 12 bytes in all, must lie in RAM before they are read. The followed point is
    // fetched anew on each update and never written over the fixed one, which stays as the
    // fallback.
    const bool follows = followed != 0 && in_ram(followed, 12);
    if (followed != 0 && !follows) followed_log.report();
    for (uint32_t i = 0; i < 3; i++) {
        point[i] = follows ? half(trunc_w_s(read_f32(rdram, followed + 4 * i)))
                           : read_s16(rdram, e + se::fixed.offset + 2 * i);
    }
    const uint32_t preset = load(rdram, e, se::preset), variant = load(rdram, e, se::variant);
    const int32_t vb = load(rdram, e, se::vertical_base), vr = load(rdram, e, se::vertical_range);
    const int32_t hb = load(rdram, e, se::horizontal_base), hr = load(rdram, e, se::horizontal_range);
    const int32_t end_size = load(rdram, e, se::end_size), size = load(rdram, e, se::size);
    const uint32_t tag = load(rdram, e, listed_object::tag), group = load(rdram, e, listed_object::group);
    auto throw_droplets = [&](int32_t count, int32_t vbase, int32_t vrange) {
        for (int32_t i = 0; i < count; i++) {
            fn::splash_droplet_spawn(rdram, ctx, preset, variant, point[0], point[1], point[2], U32(-80), 0.0f, 360u,
                                     vbase, vrange, hb, hr, se::start_radius, end_size, size, tag, group);
        }
    };
    // The count is per update and is not scaled by the elapsed ticks; zero or a negative count
    // throws none here.
    throw_droplets(load(rdram, e, se::per_frame), vb, vr);
    // Four faster ones every frame, however many the emitter asks for.
    throw_droplets(se::fast_droplets, vb * 3 / 2, vr * 2);
    // Tested after the throwing, so the last update still throws droplets, and a remainder of
    // exactly 0 lives on for one more. A lifetime of 10 at 2 ticks an update gives six updates.
    const int32_t left = load(rdram, e, se::lifetime) - ticks(rdram);
    if (left < 0) {
        fn::object_destroy(rdram, ctx, into(e));
        return;
    }
    store(rdram, e, se::lifetime, half(left));
}

RECOMP_FUNC void splash_droplet_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[17];
    for (unsigned i = 0; i < 17; i++) a[i] = arg_word(rdram, ctx, i);
    const uint32_t preset = a[0] & 0xFF, variant = a[1] & 0xFF;
    const int32_t x = static_cast<int16_t>(a[2]), y = static_cast<int16_t>(a[3]), z = static_cast<int16_t>(a[4]);
    const float direction = bits_float(a[6]);
    const auto s16 = [&](unsigned n) { return int32_t{static_cast<int16_t>(a[n])}; };
    // Random values are drawn in a fixed order: direction, horizontal speed, vertical speed,
    // wobble phase. Moving one of these lines would give each use a different number from the
    // sequence.
    const int32_t angle_offset = spread(rdram, ctx, 0, s16(7));
    // The factor from game data is applied to an angle in degrees. With the emitter's direction of
    // 0 and range of 360, the offset is -180 to 179, so the sum covers 0 to 359.
    const float theta = (direction + 180.0f + static_cast<float>(angle_offset)) * read_f32(rdram, sd::degree_factor);
    const float s = fn::sinf(rdram, ctx, theta);
    const float c = fn::cosf(rdram, ctx, theta);
    // A horizontal range of 0 counts as 1.
    const float h = static_cast<float>(spread(rdram, ctx, s16(10), s16(11) == 0 ? 1 : s16(11)));
    const float radius = static_cast<float>(s16(12));
    // The droplet starts on a circle around the point. The same sine and cosine scale its
    // horizontal speed below, so a positive speed carries it straight outwards.
    const int16_t sx = half(trunc_w_s(static_cast<float>(x) + radius * s));
    const int16_t sz = half(trunc_w_s(static_cast<float>(z) + radius * c));
    const int32_t v = spread(rdram, ctx, s16(8), s16(9));
    const uint8_t phase = static_cast<uint8_t>(draw_u32(rdram, ctx));
    const int32_t size = s16(14);

    StackFrame frame(rdram, ctx, so::template_size);
    const vaddr t = frame.at(0), o = listed_object::payload;  // object offset n is template offset n - o
    // Cleared first so that template fields not named in the block below are 0 and not old stack
    // contents.
    zero_words(rdram, t, so::template_size / 4);
    const bool brown = variant == sp::brown;
    write_u32(rdram, t, read_u32(rdram, sd::sprite_entries + 4 * preset));
    // Height starts at y + 1 while the ground is y. The update counts a droplet as landed unless
    // it is above its ground, so without the extra unit one that had not yet moved would end at
    // once.
    fill_block(rdram, t,
               {block_half(sp::end_size.offset - o, s16(13)), block_half(sp::ground.offset - o, y),
                block_word(sp::variant.offset - o, variant), block_half(so::frame_pos.offset - o, 0),
                block_half(so::frame_speed.offset - o, 256), block_half(so::pos.offset - o, sx),
                block_half(so::pos.offset + 2 - o, y + 1), block_half(so::pos.offset + 4 - o, sz),
                block_half(so::speed_x.offset - o, trunc_w_s(h * s)), block_half(so::speed_z.offset - o, trunc_w_s(h * c)),
                block_half(sp::wobble_size.offset - o, size), block_byte(so::kind.offset - o, 0),
                block_half(so::speed_y.offset - o, v), block_half(so::gravity.offset - o, droplet_gravity),
                block_half(so::width.offset - o, size), block_half(so::height.offset - o, size),
                block_half(so::lifetime.offset - o, droplet_time), block_byte(so::fade.offset - o, 0),
                block_byte(sp::wobble_phase.offset - o, phase), block_byte(0x2C, brown ? 104 : 255),
                block_byte(0x2D, brown ? 56 : 255), block_byte(0x2E, brown ? 16 : 255), block_byte(0x2F, 255),
                block_half(so::flags.offset - o, 0)});
    ctx->r2 = reg_of(fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, U32(-1), a[15] & 0xFF, a[16]));
}

RECOMP_FUNC void splash_droplet_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    if (!in_ram(d, sp::end)) return;
    const uint32_t variant = load(rdram, d, sp::variant);
    const int32_t n = ticks(rdram);
    if (variant == sp::wobbles) {
        // The phase wraps at 256 by narrowing to a byte and advances with elapsed ticks. The
        // wobble size below is instead multiplied by its decay once per update, whatever the tick
        // count.
        const auto phase = static_cast<uint8_t>(load(rdram, d, sp::wobble_phase) + 6 * n);
        store(rdram, d, sp::wobble_phase, phase);
        const int16_t a = half(trunc_w_s(load(rdram, d, sp::wobble_size) * read_f32(rdram, sd::wobble_decay)));
        store(rdram, d, sp::wobble_size, a);
        fn::byte_angle_sinf(rdram, ctx, uint32_t{phase});
        // The result is left in f0, so it has to be saved before the cosine call replaces it.
        const float sine = ctx->f0.fl;
        fn::byte_angle_cosf(rdram, ctx, uint32_t{phase});
        const float cosine = ctx->f0.fl;
        const auto fa = static_cast<float>(a);
        // Adding 3 keeps the factor between 2 and 4, so the sine cannot turn the width negative or
        // bring it to 0. Width and height follow sine and cosine, so one swells a quarter turn
        // apart from the other.
        store(rdram, d, so::width, half(trunc_w_s((sine + 3.0f) * fa * read_f32(rdram, sd::wobble_scale_a))));
        store(rdram, d, so::height, half(trunc_w_s((cosine + 3.0f) * fa * read_f32(rdram, sd::wobble_scale_b))));
    } else {
        const int32_t first = load(rdram, d, so::width), end_size = load(rdram, d, sp::end_size);
        if (first != end_size) {
            // Shrinks by 4 per tick and stops at end_size: from 40 towards 10 at 2 ticks, the
            // sizes are 32, 24, 16, 10. A droplet that starts smaller than end_size jumps to it in
            // one step.
            const int16_t next = half(std::max(first - 4 * n, end_size));
            store(rdram, d, so::width, next);
            store(rdram, d, so::height, next);
        }
    }
    const int32_t x = read_s16(rdram, d + so::pos.offset), y = read_s16(rdram, d + so::pos.offset + 2);
    const int32_t z = read_s16(rdram, d + so::pos.offset + 4), g = load(rdram, d, sp::ground);
    if (y > g) {
        // A droplet still rising is not faded, even close to the ground; only a falling one loses
        // alpha as it nears it.
        if (load(rdram, d, so::speed_y) >= 0) return;
        if (y - g < fade_height) store(rdram, d, sp::alpha, static_cast<uint8_t>((y - g) * 4));
        return;
    }
    // Landing zeroes the lifetime and does not destroy the object here, as its tag and group are
    // still read below.
    store(rdram, d, so::lifetime, int16_t{0});
    if (variant != sp::marks) return;
    const uint32_t tag = load(rdram, d, listed_object::tag), group = load(rdram, d, listed_object::group);
    const float fx = static_cast<float>(x), fg = static_cast<float>(g), fz = static_cast<float>(z);
    // 64 of 256 values pass, one landing in four. The sound has its own draw, at 15 in 256, so a
    // landing can give both, either or neither.
    if ((draw_u32(rdram, ctx) & 0xFF) < 64) {
        fn::floor_decal_create(rdram, ctx, fx, fg, fz, 10u, 0u, 19u, 0.0f, 0u, 50u, 15u, 256u, 0u, tag, group);
    }
    if ((draw_u32(rdram, ctx) & 0xFF) < 15) {
        draw_u32(rdram, ctx);  // drawn and not used, as the splash always has
        fn::sound_play_3d(rdram, ctx, sd::splash_sound, 5000u, 0u, 0u, 0u, x, g, z, 500u, 2000u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(splash_droplet_spawn, 0x151B9690, 0),
    GAME_FUNC(splash_droplet_update, 0x151B9964, 0),
    GAME_FUNC(effect_class7_create, 0x151B9BF0, 0),
    GAME_FUNC(splash_emitter_update, 0x151B9CB0, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files link to the table.
extern const FunctionTable splash_emitter_functions = functions;

} // namespace game
