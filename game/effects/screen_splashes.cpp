// Screen splashes: the generator of a blot with its droplets, the blot's
// spread and run down the screen, and the falling drip.
#include "game/effects/screen_splashes.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/attach_effects/screen_template.h"
#include "effect_kit.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace se = screen_effect;
namespace ss = screen_splash;
namespace sd = screen_splash_data;

// Tuning constants are read from game memory at each use instead of being copied into the code.
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
float r(uint8_t* rdram, recomp_context* ctx) { return draw_unit(rdram, ctx); }
bool coin(uint8_t* rdram, recomp_context* ctx) { return (draw_u32(rdram, ctx) & 1) != 0; }
// The low bit of one draw picks between two neighbouring bytes, so the table entry must be at
// least two bytes long.
uint8_t pick_of_pair(uint8_t* rdram, recomp_context* ctx, vaddr pair) {
    return read_u8(rdram, pair + (draw_u32(rdram, ctx) & 1));
}

// What the blot and its droplets share. The template is addressed as the
// object it becomes: the field offsets are object offsets.
struct Look {
    // Alpha goes into the fourth byte of the first colour and fade_level into its own field; the
    // second colour's fourth byte stays 255.
    uint8_t alpha, fade_level;
};

void fill_template(uint8_t* rdram, vaddr object, float x, float y, float sx, float sy, uint8_t sprite, int16_t life,
                   uint16_t flags, int16_t fade_start, int16_t fade_factor, uint8_t overlap, Look look,
                   uint32_t other_b) {
    // The buffer is reused for one splash after another, so it is cleared first. The blot's third
    // mode word, set after its fill, would otherwise carry over into the droplets.
    for (uint32_t i = 0; i < se::template_size; i += 4) write_u32(rdram, object + se::body + i, 0);
    store(rdram, object, se::x, x);
    store(rdram, object, se::y, y);
    store(rdram, object, se::scale_x, sx);
    store(rdram, object, se::scale_y, sy);
    store(rdram, object, se::sprite, sprite);
    store(rdram, object, se::lifetime, life);
    store(rdram, object, se::flags, flags);
    store(rdram, object, se::fade_start, fade_start);
    store(rdram, object, se::fade_factor, fade_factor);
    store(rdram, object, se::overlap_kind, overlap);
    // Both colours start as white; only the first colour's alpha comes from the caller.
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, object + se::colour_a + i, 255);
        write_u8(rdram, object + se::colour_b + i, 255);
    }
    write_u8(rdram, object + se::colour_a + 3, look.alpha);
    write_u8(rdram, object + se::colour_b + 3, 255);
    store(rdram, object, se::fade_level, look.fade_level);
    store(rdram, object, se::render_mode, 7u);
    store(rdram, object, se::combiner, uint8_t{60});
    store(rdram, object, se::other_bits_b, other_b);
    store(rdram, object, se::prim_blend, uint8_t{0});
    store(rdram, object, se::env_blend, uint8_t{9});
}

uint16_t mirror_bits(uint8_t* rdram, recomp_context* ctx, bool second) {
    uint16_t flags = se::timed | se::fades;
    if (coin(rdram, ctx)) flags |= se::mirror_a;
    // The second coin is tossed only when that mirror is allowed, so the number of random draws
    // depends on the sprite chosen.
    if (second && coin(rdram, ctx)) flags |= se::mirror_b;
    return flags;
}

} // namespace

RECOMP_FUNC void type_spawn_template_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr centre = U32(ctx->r4);
    // These three floats arrive as raw bits in integer registers and are reinterpreted, not
    // converted.
    const float s = bits_float(ctx->r5), gravity = bits_float(ctx->r6), stretch = bits_float(ctx->r7);
    const Look look{static_cast<uint8_t>(arg_word(rdram, ctx, 4)), static_cast<uint8_t>(arg_word(rdram, ctx, 5))};
    const auto spreading = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const auto life = static_cast<int16_t>(arg_word(rdram, ctx, 7));
    const auto fade_start = static_cast<int16_t>(arg_word(rdram, ctx, 8));
    const auto fade_factor = static_cast<int16_t>(arg_word(rdram, ctx, 9));
    const uint32_t tag = arg_word(rdram, ctx, 10) & 0xFF, group = arg_word(rdram, ctx, 11);
    const float x0 = read_f32(rdram, centre), y0 = read_f32(rdram, centre + 4);

    // Each draw advances the random sequence, so the order of these statements decides which value
    // gets which number. A draw of 0.5 makes the first factor 150.
    const float growth = (100.0f + 100.0f * r(rdram, ctx)) * s * k(rdram, sd::growth);
    // Speed is proportional to the centre's own coordinate: at x0 = -20 a draw of 0.5 gives -60
    // before the constant, and a blot at 0 does not move sideways at all.
    const float speed_x = 6.0f * r(rdram, ctx) * x0 * k(rdram, sd::speed_x);
    const float speed_y = 6.0f * r(rdram, ctx) * y0 * k(rdram, sd::speed_y);
    const uint8_t sprite = pick_of_pair(rdram, ctx, sd::blot_sprites);
    const uint16_t flags = mirror_bits(rdram, ctx, sprite == sd::sprite_with_second_mirror);

    StackFrame frame(rdram, ctx, se::template_size + 4);
    // The address is moved back by the body offset, so that object offsets land inside the
    // template buffer. Only fields from the body onward may be used through it.
    const vaddr object = frame.at(0) - se::body, overlap = frame.at(se::template_size);
    fill_template(rdram, object, x0, y0, s, s, sprite, life, flags, fade_start, fade_factor, 2, look, 128);
    store(rdram, object, se::other_bits_c, 32u);
    write_u32(rdram, overlap, read_u32(rdram, sd::overlap_kinds));
    const vaddr blot = U32(fn::effect_template_create(rdram, ctx, ptr(frame.at(0)), uint32_t{sd::blot_routine},
                                                      ptr(overlap), 1u, ss::payload_size, tag, group));
    ctx->r2 = reg_of(blot);
    // Without a blot there are no droplets either, and the result is null.
    if (blot == 0) return;
    // The motion values are not in the template, so they can be written only once the object
    // exists.
    store(rdram, blot, ss::spreading, spreading);
    store(rdram, blot, ss::growth, growth);
    store(rdram, blot, ss::speed_x, speed_x);
    store(rdram, blot, ss::speed_y, speed_y);
    store(rdram, blot, ss::gravity, gravity);
    store(rdram, blot, ss::stretch, stretch);

    // The count is a float and the loop needs more than 1 left: 3.5 gives three droplets, 3.0
    // gives two, and 1 or less gives none.
    float n = (300.0f * r(rdram, ctx) + 100.0f) * s * k(rdram, sd::droplet_count);
    // Both scales are drawn once, outside the loop, so the droplets of a splash share one size.
    // The square of s makes a splash of half the scale throw droplets a quarter as large.
    const float scale_x = (120.0f * r(rdram, ctx) + 80.0f) * s * s * k(rdram, sd::droplet_scale_x);
    const float scale_y = (120.0f * r(rdram, ctx) + 80.0f) * s * s * k(rdram, sd::droplet_scale_y);
    for (; n > 1.0f; n -= 1.0f) {
        const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
        const float distance = (300.0f * r(rdram, ctx) + k(rdram, sd::droplet_distance_base)) * s *
                               k(rdram, sd::droplet_distance);
        const float x = x0 + distance * effect_kit::byte_angle_cos(rdram, ctx, angle);
        // A full turn is 256 steps, so a cosine taken 64 steps back is the sine. The mask wraps a
        // negative angle: 10 becomes 202.
        const float y = y0 + distance * effect_kit::byte_angle_cos(rdram, ctx, (angle - 64) & 0xFF);
        const uint8_t droplet_sprite = pick_of_pair(rdram, ctx, sd::droplet_sprites);
        fill_template(rdram, object, x, y, scale_x, scale_y, droplet_sprite, 50, mirror_bits(rdram, ctx, true), 16,
                      15, 3, look, 64);
        // The result is not looked at; a droplet that cannot be made is left out and the loop goes
        // on.
        fn::effect_template_create(rdram, ctx, ptr(frame.at(0)), 0u, nullptr, 0u, 0u, tag, group);
    }
    // The droplet calls return through the same register, so the blot is set as the result again.
    ctx->r2 = reg_of(blot);
}

RECOMP_FUNC void screen_splash_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr blot = U32(ctx->r4);
    const float dt = emitter_kit::frame_time(rdram);
    float x = load(rdram, blot, se::x), y = load(rdram, blot, se::y);
    float sx = load(rdram, blot, se::scale_x), sy = load(rdram, blot, se::scale_y);
    const float vx = load(rdram, blot, ss::speed_x), vy = load(rdram, blot, ss::speed_y);
    const int16_t spreading = load(rdram, blot, ss::spreading);
    if (spreading > 0) {
        // The whole update still spreads when the count runs out within it: 2 with three ticks
        // becomes -1, and the run down starts at the next update.
        store(rdram, blot, ss::spreading, static_cast<int16_t>(spreading - emitter_kit::frame_ticks(rdram)));
        x += vx * dt;
        y += vy * dt;
        const float grow = load(rdram, blot, ss::growth) * dt;
        sx += grow;
        sy += grow;
    } else {
        const float g = load(rdram, blot, ss::gravity);
        // The old speed and half the acceleration term move the blot before the speed is updated.
        // With speed 2, gravity 4 and a step of 0.5, y gains 1.5 and the speed becomes 4.
        y += vy * dt + g * dt * dt * 0.5f;
        store(rdram, blot, ss::speed_y, vy + g * dt);
        // The sideways speed no longer moves the blot but still sets how fast it grows. The
        // absolute value makes blots from the left and right halves grow alike.
        const float grow = std::fabs(vx) * load(rdram, blot, ss::stretch) * dt;
        sx += grow;
        sy += grow;
    }
    store(rdram, blot, se::x, x);
    store(rdram, blot, se::y, y);
    store(rdram, blot, se::scale_x, sx);
    store(rdram, blot, se::scale_y, sy);
    // The result is 1 while both coordinates lie within -200 to 200, limits included, and 0 once
    // either is outside.
    ctx->r2 = x > 200.0f || x < -200.0f || y > 200.0f || y < -200.0f ? 0 : 1;
}

RECOMP_FUNC void screen_drip_fall(uint8_t* rdram, recomp_context* ctx) {
    const vaddr drip = U32(ctx->r4);
    const float dt = emitter_kit::frame_time(rdram);
    // Speed and stretch rate are raised first and then used for this step, unlike the splash,
    // which moves with its old speed.
    const float speed = load(rdram, drip, screen_drip::speed) + 0.125f * dt;
    const float stretch = load(rdram, drip, screen_drip::stretch_rate) + k(rdram, sd::drip_stretch) * dt;
    store(rdram, drip, screen_drip::speed, speed);
    store(rdram, drip, screen_drip::stretch_rate, stretch);
    const float y = load(rdram, drip, se::y) + speed * dt;
    store(rdram, drip, se::y, y);
    store(rdram, drip, se::scale_y, load(rdram, drip, se::scale_y) + stretch * dt);
    ctx->r2 = 0;
    // Below the limit the drip reports its end with 0; position and scale are already stored,
    // while alpha keeps its last value.
    if (y > 130.0f) return;
    const int32_t alpha = int32_t{load(rdram, drip, se::alpha)} - 2 * emitter_kit::frame_ticks(rdram);
    // The test comes before the store because a negative value would wrap in the byte and turn the
    // drip bright again. From 255 at one tick per update, alpha reaches 1 after 127 updates and
    // the next one ends the drip.
    if (alpha < 0) return;
    store(rdram, drip, se::alpha, static_cast<uint8_t>(alpha));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(screen_drip_fall, 0x15134CEC, 0),
    GAME_FUNC(type_spawn_template_pair, 0x151356D4, 0),
    GAME_FUNC(screen_splash_move, 0x15135BF8, 0),
};
} // namespace

extern const FunctionTable screen_splash_functions = functions;

} // namespace game
