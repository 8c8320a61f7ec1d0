/*
 * Computes sprite colours, animation positions and drifting values, and writes them through
 * addresses supplied by the caller. The two blend routines share blend_colour and differ in their
 * mode table and in what a fade row yields. sprite_anim_advance keeps no state of its own; the
 * caller's speed and position words carry it from call to call. The palette and drift routines
 * take random draws, so changing the number or order of draws changes the values they pick.
 */
#include "game/behaviours/common/sprite_colours.h"

#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"

namespace game {

using namespace sprite_colour_data;

namespace {

// Where each part of a blend mode's colour comes from.
enum class Rgb : uint8_t { zero, fade, first, second };
enum class Alpha : uint8_t { zero, first, second, product };
struct Blend {
    Rgb rgb;
    Alpha alpha;
};

// Modes past a table's end take its last row.
constexpr Blend prim_blends[] = {
    {Rgb::zero, Alpha::zero}, {Rgb::zero, Alpha::second}, {Rgb::second, Alpha::second}, {Rgb::fade, Alpha::zero}};
// The row number is the mode. There are 15 rows, so mode 15 and above use row 14.
constexpr Blend env_blends[] = {
    {Rgb::zero, Alpha::zero},     {Rgb::fade, Alpha::zero},     {Rgb::first, Alpha::first},
    {Rgb::first, Alpha::first},   {Rgb::fade, Alpha::product},  {Rgb::fade, Alpha::product},
    {Rgb::first, Alpha::second},  {Rgb::zero, Alpha::second},   {Rgb::zero, Alpha::first},
    {Rgb::fade, Alpha::second},   {Rgb::second, Alpha::second}, {Rgb::second, Alpha::first},
    {Rgb::zero, Alpha::second},   {Rgb::first, Alpha::zero},    {Rgb::fade, Alpha::product}};

// Fade rows: the primitive colour scales the first colour by the level,
// the environment colour is the level itself.
template <size_t N>
void blend_colour(uint8_t* rdram, recomp_context* ctx, const Blend (&table)[N], bool fade_scales_first) {
    // The registers hold the output addresses for red, green, blue and alpha. Argument words 4 to
    // 7 are the first colour, 8 to 11 the second, 12 the fade level and 13 the mode, each cut to
    // its low byte.
    const vaddr out[4] = {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    uint32_t first[4], second[4];
    for (unsigned i = 0; i < 4; i++) {
        first[i] = arg_word(rdram, ctx, 4 + i) & 0xFF;
        second[i] = arg_word(rdram, ctx, 8 + i) & 0xFF;
    }
    const uint32_t fade = arg_word(rdram, ctx, 12) & 0xFF;
    const uint32_t mode = arg_word(rdram, ctx, 13) & 0xFF;
    const Blend b = table[mode < N ? mode : N - 1];
    for (unsigned i = 0; i < 3; i++) {
        uint32_t v = 0;
        switch (b.rgb) {
            case Rgb::zero: v = 0; break;
            // The shift divides by 256, not 255, so a full fade still darkens slightly: 255 * 255
            // >> 8 is 254.
            case Rgb::fade: v = fade_scales_first ? (first[i] * fade) >> 8 : fade; break;
            case Rgb::first: v = first[i]; break;
            case Rgb::second: v = second[i]; break;
        }
        // Outputs are halfwords, although the values stay within 0 to 255.
        write_u16(rdram, out[i], static_cast<uint16_t>(v));
    }
    const uint32_t alpha = b.alpha == Alpha::zero     ? 0
                           : b.alpha == Alpha::first  ? first[3]
                           : b.alpha == Alpha::second ? second[3]
                                                      : (first[3] * second[3]) >> 8;
    write_u16(rdram, out[3], static_cast<uint16_t>(alpha));
}

} // namespace

// Primitive colour: with mode 3, a first red of 200 and a fade of 128 give a red of 100 and an
// alpha of 0.
RECOMP_FUNC void func_151441A4(uint8_t* rdram, recomp_context* ctx) {
    blend_colour(rdram, ctx, prim_blends, true);
}

// Environment colour: a fade row writes the same level to red, green and blue, which makes a grey.
RECOMP_FUNC void func_151442FC(uint8_t* rdram, recomp_context* ctx) {
    blend_colour(rdram, ctx, env_blends, false);
}

// Moves a 16.16 position by speed times frame_ticks and applies the end rule chosen by the mode
// bits. The bits are tested in a fixed order, so finish wins over hold_end, and hold_end over
// bounce. With none of the bits for that end set, the position loops.
RECOMP_FUNC void sprite_anim_advance(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sprite = U32(ctx->r4) & 0xFF;
    const vaddr speed_at = U32(ctx->r5), position_at = U32(ctx->r6);
    const uint32_t mode = U32(ctx->r7) & 0xFF;
    const uint32_t frames = read_u8(rdram, effect_sprites + 12 * sprite + sprite_frame_count);
    // The last position still inside the final frame: 4 frames give 262143, which is frame 3 with
    // a full fraction.
    const int32_t last = low32(int64_t{frames} * 65536 - 1);
    int32_t speed = read_s32(rdram, speed_at);
    int64_t position = read_s32(rdram, position_at) + int64_t{speed} * read_s32(rdram, frame_ticks);
    position = low32(position);
    ctx->r2 = 0;
    // Without frames (last -1) the game's wrap loops never end: the position
    // holds frame 0.
    if (position > last) {
        if (mode & anim_end::finish) {
            // Position and speed are left past the end here; the 1 in r2 is what tells the caller
            // that the animation has run out.
            ctx->r2 = 1;
        } else if (mode & anim_end::hold_end) {
            speed = 0;
            position = last;
        } else if (mode & anim_end::bounce) {
            // Reflects the overshoot: with 4 frames, 262243 is 100 past the end and becomes
            // 262043, with the speed reversed.
            position = last - position % last;
            speed = low32(-int64_t{speed});
        } else if (last > 0) {
            while (position > last) position -= last;
        } else {
            position = 0;
        }
    } else if (position < 0) {
        // Deliberately empty: the position stays negative and the speed is kept. It must be tested
        // first, or the other bits would pull the position back.
        if (mode & anim_end::free_below) {
        } else if (mode & anim_end::hold_start) {
            speed = 0;
            position = 0;
        } else if (mode & anim_end::bounce) {
            // The minus applies before the remainder, so -100 becomes 100 and the sprite moves
            // forward again.
            position = -position % last;
            speed = low32(-int64_t{speed});
        } else if (last > 0) {
            while (position < 0) position += last;
        } else {
            position = 0;
        }
    }
    write_u32(rdram, speed_at, U32(speed));
    write_u32(rdram, position_at, U32(low32(position)));
}

RECOMP_FUNC void random_palette_color(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4) & 0xFF;
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    // The low two bits choose one of four 3-byte colours in a 12-byte set. Set 2, colour 3 starts
    // at offset 33.
    const uint32_t colour = draw_u32(rdram, ctx) & 3;
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, out[i], read_u8(rdram, palette_sets + 12 * set + 3 * colour + i));
}

// Eases a value towards a target and picks a new target whenever the timer drops below zero.
// Timer, target and value live with the caller and must persist between calls.
RECOMP_FUNC void random_drift(uint8_t* rdram, recomp_context* ctx) {
    const vaddr timer_at = U32(ctx->r4), target_at = U32(ctx->r6);
    // The first argument is an integer, so the calling convention passes these floats as raw bits
    // in integer registers.
    const float period = bits_float(ctx->r5), low = bits_float(ctx->r7);
    const float middle = arg_float(rdram, ctx, 4), high = arg_float(rdram, ctx, 5), rate = arg_float(rdram, ctx, 6);
    const vaddr value_at = arg_word(rdram, ctx, 7);
    float timer = read_f32(rdram, timer_at) - read_f32(rdram, behaviours_at::frame_time);
    write_f32(rdram, timer_at, timer);
    if (timer < 0.0f) {
        timer = draw_unit(rdram, ctx) * period;
        write_f32(rdram, timer_at, timer);
        // Three times in four a target in the low band, else in the high one.
        const bool low_band = (draw_u32(rdram, ctx) & 3) != 0;
        // The draw is spread across the chosen band: with low 10, middle 20, high 50 and a draw of
        // 0.5, the target is 15 or 35.
        const float spread = draw_unit(rdram, ctx);
        write_f32(rdram, target_at, low_band ? low + spread * (middle - low) : middle + spread * (high - middle));
    }
    const float value = read_f32(rdram, value_at);
    // The step is a share of the remaining distance per call, not scaled by frame time. With rate
    // 0.1, a value of 0 heading for 10 goes to 1, then 1.9.
    write_f32(rdram, value_at, value + (read_f32(rdram, target_at) - value) * rate);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(random_palette_color, 0x151429E0, 0),
    GAME_FUNC(sprite_anim_advance, 0x1514401C, 0),
    GAME_FUNC(func_151441A4, 0x151441A4, 0),
    GAME_FUNC(func_151442FC, 0x151442FC, 480),
    GAME_FUNC(random_drift, 0x151467A4, 0),
};
} // namespace

extern const FunctionTable sprite_colour_functions = functions;

} // namespace game
