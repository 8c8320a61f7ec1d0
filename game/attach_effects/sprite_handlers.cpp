/*
 * Changes sprites a step at a time: each handler takes a sprite's address in r4, adjusts its
 * sizes, frame speed, height or alpha in place, and leaves a result in r2. That result is 1 except
 * in sprite_rise_shrink, which gives 0 once the sprite has become small. The targets, timers and
 * rates live in the sprite itself, so progress carries over from call to call. sprite_grow_in also
 * swaps the sprite's handler kinds when its growth is finished.
 */
#include "game/attach_effects/sprite_handlers.h"

#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace sh = sprite_handler_fields;
namespace sd = sprite_handler_data;

float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }
int32_t frame_ticks(uint8_t* rdram) { return read_s32(rdram, character_frame::frame_ticks); }

// Counts a tick timer down; true when it ran below 0.
bool timer_ran_out(uint8_t* rdram, vaddr sprite, RecordField<int16_t> timer) {
    // The test is for below 0, so a timer of 5 at one tick a call runs out on the sixth call. It
    // keeps running out on later calls until the caller sets it again.
    const int16_t left = static_cast<int16_t>(load(rdram, sprite, timer) - frame_ticks(rdram));
    store(rdram, sprite, timer, left);
    return left < 0;
}

// Closes a fixed share of the gap per call, whatever the frame time: from 10 towards 20 with an
// easing of 0.25 the value goes to 12.5, then to 14.375.
void ease_toward(uint8_t* rdram, vaddr sprite, RecordField<float> value, RecordField<float> target, vaddr easing) {
    const float v = load(rdram, sprite, value);
    store(rdram, sprite, value, v + (load(rdram, sprite, target) - v) * read_f32(rdram, easing));
}

// Over the last 16 ticks of life the byte falls with it, never rising.
void fade_last_16(uint8_t* rdram, vaddr sprite, vaddr byte) {
    const int32_t life = load(rdram, sprite, se::life);
    if (life >= 16) return;
    // Below 16 ticks the product is at most 240 and fits a byte. A life of 8 caps the byte at 128:
    // 200 drops to 128, while 100 stays.
    const int32_t n = life * 16;
    if (n < read_u8(rdram, byte)) write_u8(rdram, byte, static_cast<uint8_t>(n));
}

// The factor is the share taken off per call, so 0.25 turns a half size of 40 into 30.
void shrink_sizes(uint8_t* rdram, vaddr sprite, float factor) {
    const float y = load(rdram, sprite, se::half_height);
    store(rdram, sprite, se::half_height, y - y * factor);
    const float x = load(rdram, sprite, se::half_width);
    store(rdram, sprite, se::half_width, x - x * factor);
}

} // namespace

// Height, width and frame speed flicker independently. Each has a timer that picks a new random
// target when it runs out, and each is eased towards its current target on every call, whether or
// not the timer ran out.
RECOMP_FUNC void sprite_flicker_ticks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (timer_ran_out(rdram, s, sh::size_y_timer)) {
        store(rdram, s, sh::size_y_timer, draw_u32(rdram, ctx) % 6);
        // Three targets in four fall in the lower band. With low 10, middle 20 and high 40, those
        // lie between 10 and 20 and the rest between 20 and 40.
        const bool lower_band = (draw_u32(rdram, ctx) & 3) != 0;
        const float r = draw_unit(rdram, ctx);
        const float low = load(rdram, s, sh::size_y_low), middle = load(rdram, s, sh::size_y_middle);
        store(rdram, s, sh::size_y_target,
              lower_band ? low + r * (middle - low) : middle + r * (load(rdram, s, sh::size_y_high) - middle));
    }
    ease_toward(rdram, s, se::half_height, sh::size_y_target, sd::flicker_y_easing);
    if (timer_ran_out(rdram, s, sh::size_x_timer)) {
        store(rdram, s, sh::size_x_timer, draw_u32(rdram, ctx) % 17);
        const float r = draw_unit(rdram, ctx), b = load(rdram, s, sh::size_x_b);
        store(rdram, s, sh::size_x_target, b + r * (load(rdram, s, sh::size_x_a) - b));
    }
    ease_toward(rdram, s, se::half_width, sh::size_x_target, sd::flicker_x_easing);
    if (timer_ran_out(rdram, s, sh::speed_timer)) {
        store(rdram, s, sh::speed_timer, draw_u32(rdram, ctx) % 15);
        const float r = draw_unit(rdram, ctx), b = load(rdram, s, sh::speed_b);
        store(rdram, s, sh::speed_target, b + r * (load(rdram, s, sh::speed_a) - b));
    }
    const int32_t speed = load(rdram, s, se::frame_speed);
    const float pull =
        (load(rdram, s, sh::speed_target) - static_cast<float>(speed)) * read_f32(rdram, sd::flicker_speed_easing);
    // The pull is cut to a whole number, so the speed rests once the pull is smaller than 1 either
    // way. The sum is taken in 64 bits and its low 32 kept, which avoids signed overflow.
    store(rdram, s, se::frame_speed, low32(int64_t{speed} + trunc_w_s(pull)));
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_grow_in(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    uint8_t state = load(rdram, s, sh::state);
    // Stays true only if both sizes have arrived, be it on this call or an earlier one.
    bool done = true;
    struct Channel {
        uint8_t bit;
        RecordField<float> size, target;
        vaddr easing, reach;
    };
    const Channel channels[] = {
        {sh::size_x_reached, se::half_width, sh::size_x_target, sd::grow_x_easing, sd::grow_x_reach},
        {sh::size_y_reached, se::half_height, sh::size_y_target, sd::grow_y_easing, sd::grow_y_reach}};
    for (const Channel& c : channels) {
        // A size that has arrived keeps its bit in the state and is not eased again.
        if (state & c.bit) continue;
        ease_toward(rdram, s, c.size, c.target, c.easing);
        // Easing by a share only creeps up on the target, so arrival is judged against a fraction
        // of it: with a target of 100 and a reach of 0.95, any size above 95 counts.
        if (load(rdram, s, c.target) * read_f32(rdram, c.reach) < load(rdram, s, c.size)) {
            state |= c.bit;
            store(rdram, s, sh::state, state);
        } else {
            done = false;
        }
    }
    if (done) {
        // Motion, end and builder are handed back as they stand; the second kind becomes
        // grown_kind.
        fn::sprite_set_handler_kinds(rdram, ctx, into(s), uint32_t{load(rdram, s, se::motion)}, uint32_t{sh::grown_kind},
                                     uint32_t{load(rdram, s, se::end)}, uint32_t{load(rdram, s, se::builder)});
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_shrink_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    shrink_sizes(rdram, s, load(rdram, s, sh::shrink));
    const int32_t life = load(rdram, s, se::life);
    // This sets the level outright instead of capping it. With a start of 10 and a step of 25, a
    // life of 9 gives 225 and a life of 1 gives 25.
    if (life < load(rdram, s, sh::fade_start)) store(rdram, s, se::alpha_level, life * load(rdram, s, sh::fade_step));
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_rise_shrink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    shrink_sizes(rdram, s, load(rdram, s, sh::rise_shrink));
    const float ft = frame_time(rdram), a = load(rdram, s, sh::rate), v = load(rdram, s, sh::rise_speed);
    const vaddr y_at = s + se::position + 4;
    // Movement under constant acceleration, using the speed from before this step, which is why
    // the speed is updated afterwards. With v = 10, a = -4 and ft = 0.5 the sprite moves 4.5 and
    // the speed becomes 8.
    write_f32(rdram, y_at, read_f32(rdram, y_at) + (v * ft + 0.5f * a * ft * ft));
    store(rdram, s, sh::rise_speed, v + a * ft);
    // Either half size falling below 10 is enough to return 0, judged after this call's shrink.
    ctx->r2 = load(rdram, s, se::half_width) < 10.0f || load(rdram, s, se::half_height) < 10.0f ? 0 : 1;
}

// Only sprites whose creator linked an object use this handler; without a
// link there is nothing to fade.
RECOMP_FUNC void sprite_fade_linked(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), linked = load(rdram, s, sh::link);
    // The sprite's own life drives the fade, but the byte that falls is in the linked object.
    if (linked != 0) fade_last_16(rdram, s, linked + sh::linked_alpha);
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_grow_rate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // The same field that sprite_rise_shrink reads as an acceleration is a growth per unit of
    // frame time here. Both half sizes gain the same amount, so their difference is kept, not
    // their proportion.
    const float g = load(rdram, s, sh::rate) * frame_time(rdram);
    store(rdram, s, se::half_width, load(rdram, s, se::half_width) + g);
    store(rdram, s, se::half_height, load(rdram, s, se::half_height) + g);
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_fade_out_16(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fade_last_16(rdram, s, s + se::alpha_level);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_flicker_ticks, 0x1514A19C, 484), GAME_FUNC(sprite_grow_in, 0x1514A380, 280),
    GAME_FUNC(sprite_shrink_fade, 0x1514A498, 84),    GAME_FUNC(sprite_rise_shrink, 0x1514AF74, 192),
    GAME_FUNC(sprite_fade_linked, 0x1514B844, 56),    GAME_FUNC(sprite_grow_rate, 0x1514B87C, 52),
    GAME_FUNC(sprite_fade_out_16, 0x1514B8B0, 52),
};
} // namespace

extern const FunctionTable sprite_handler_functions = functions;

} // namespace game
