/*
 * Builds sprites and effects with some of their look and motion drawn at random. The create
 * routines share one path: draw the random values, fill a template in a stack frame, pass it to
 * the create call and, where a tail is used, copy that tail into the new object. Each leaves the
 * object's address in r2, or 0 when nothing was made. The two step routines later work from the
 * tail and the current frame's ticks. The order of the draws is part of the behaviour, since
 * moving one changes the value that each later draw gets.
 */
#include "game/debris_effects/random_effects.h"

#include <algorithm>
#include <optional>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/pickers.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace st = sprite_template;
namespace et = effect_template;
namespace bt = burst_sprite_tail;
namespace wt = wobble_tail;
namespace ss = splat_sprite_tail;
namespace rd = random_effect_data;

// Offsets into the finished effect object, not into its template; the wobble step works on these
// fields directly.
constexpr uint32_t effect_velocity = 0x58, effect_offset = 0x4C;  // templated effect fields
constexpr uint32_t sprite_flag_word = 0x58;  // the sprite's copy of its template flags
constexpr uint32_t timed_flag = 1u << 0, mirror_x_flag = 1u << 6, mirror_y_flag = 1u << 7;
constexpr uint32_t effect_kind_82 = 1;
// In effect_burst_random and splat_sprite_create a lifetime of -1 clears the timed flag, and the
// template then gets 300 as its lifetime, so the marker itself is not stored there.
constexpr int16_t untimed = -1, untimed_ticks = 300;

// Takes exactly two draws whatever the outcome, y first and x second, so a caller uses up a fixed
// number of random values. Low bits of 1 then 0 give 0x80, 0 then 1 give 0x40, and two ones give
// 0xC0.
uint32_t mirror_flags(uint8_t* rdram, recomp_context* ctx) {
    uint32_t flags = (draw_u32(rdram, ctx) & 1) ? mirror_y_flag : 0;
    if (draw_u32(rdram, ctx) & 1) flags |= mirror_x_flag;
    return flags;
}

// The two callers turn the answer into different bits, 0x40000000 for a sprite template and
// 0x800000 for an effect template, because the flag words are laid out differently.
bool bright(uint8_t* rdram, uint8_t material) { return read_u8(rdram, rd::bright_material + material) != 0; }

// What differs between the sprite templates of this file.
struct SpriteLook {
    uint8_t look;
    uint16_t draw_word;
    int16_t lifetime;
    float size;
    // An address in game memory of three words; they are copied when the template is filled, not
    // referred to later.
    vaddr position;
    uint32_t flags;
    uint8_t fade_level, blend, primitive_mode, environment_mode;
    int16_t fade_start, fade_step;
};

void fill_sprite_template(uint8_t* rdram, vaddr t, const SpriteLook& s) {
    // Clearing the whole block first gives 0 to every field not stored below. The block lies in a
    // stack frame and would otherwise carry old stack contents into the create call.
    zero_words(rdram, t, st::size / 4);
    store(rdram, t, st::look, s.look);
    store(rdram, t, st::draw_word, s.draw_word);
    store(rdram, t, st::lifetime, s.lifetime);
    store(rdram, t, st::colour[3], 255);
    store(rdram, t, st::width, s.size);
    store(rdram, t, st::length, s.size);
    copy_words(rdram, t + st::first_point, s.position, 3);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + st::unit_scale + 4 * i, 1.0f);
    store(rdram, t, st::flags, s.flags);
    store(rdram, t, st::fade_level, s.fade_level);
    store(rdram, t, st::blend, s.blend);
    store(rdram, t, st::primitive_mode, s.primitive_mode);
    store(rdram, t, st::environment_mode, s.environment_mode);
    store(rdram, t, st::view_mask, 255);
    store(rdram, t, st::fade_start, s.fade_start);
    store(rdram, t, st::fade_step, s.fade_step);
}

// What differs between the effect templates of this file; the colours are
// filled before.
struct EffectLook {
    uint8_t combiner, alpha, animation;
    int16_t timer, fade_start, fade_rate, resize_start;
    float resize_factor, size;
    // Both are addresses of three words in game memory; effect_template_random_b passes
    // rd::still_vector as the velocity.
    vaddr position, velocity;
    float vertical_acceleration;
    uint32_t flags;
    uint8_t colour_mode_a, colour_mode_b;
};

// Does not clear the block: callers zero it and write the colours beforehand, and a clear in here
// would wipe them. Of the colours only the two alphas are stored, so red, green and blue stay as
// the caller left them.
void fill_effect_template(uint8_t* rdram, vaddr t, const EffectLook& e) {
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x009F0600u);
    store(rdram, t, et::combiner, e.combiner);
    store(rdram, t, et::render_mode, 3);
    store(rdram, t, et::timer, e.timer);
    store(rdram, t, et::colour_a_alpha, 255);
    store(rdram, t, et::colour_b_alpha, e.alpha);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, e.animation);
    store(rdram, t, et::fade_start, e.fade_start);
    store(rdram, t, et::fade_rate, e.fade_rate);
    store(rdram, t, et::resize_start, e.resize_start);
    store(rdram, t, et::resize_factor, e.resize_factor);
    store(rdram, t, et::width, e.size);
    store(rdram, t, et::height, e.size);
    copy_words(rdram, t + et::position, e.position, 3);
    copy_words(rdram, t + et::draw_offset, rd::still_vector, 3);
    copy_words(rdram, t + et::velocity, e.velocity, 3);
    store(rdram, t, et::vertical_acceleration, e.vertical_acceleration);
    store(rdram, t, et::flags, e.flags);
    store(rdram, t, et::colour_mode_a, e.colour_mode_a);
    store(rdram, t, et::colour_mode_b, e.colour_mode_b);
    // A default that effect_template_random_b replaces with -1 afterwards; such an override has to
    // follow the fill or it is lost.
    store(rdram, t, et::update_callback, 5);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::min_screen_size, 1000);
    store(rdram, t, et::max_screen_size, 1000.0f);
}

// r x scale + offset with one rand_unit draw; the pair of floats is game data.
float drawn_between(uint8_t* rdram, recomp_context* ctx, vaddr factors) {
    // The scale comes first in memory and the offset four bytes later: a pair of 4 and 2 with a
    // draw of 0.25 gives 3.
    return draw_unit(rdram, ctx) * read_f32(rdram, factors) + read_f32(rdram, factors + 4);
}

} // namespace

// Takes material, size, shade and position in registers, then lit, tag and group as stack words.
// They are read before the frame is opened, while the stack pointer is still the caller's.
RECOMP_FUNC void sprite_burst_random(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t material = static_cast<uint8_t>(ctx->r4), shade = static_cast<uint8_t>(ctx->r6);
    const float size = bits_float(ctx->r5);
    const vaddr position = U32(ctx->r7);
    const bool lit = (arg_word(rdram, ctx, 4) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    ctx->r2 = 0;
    // When the picker yields no look the routine ends with 0 in r2, before a template is built or
    // the tail's values are drawn.
    const std::optional<uint8_t> look = run_table_picker(rdram, ctx, PickerTable::sprite_looks, material);
    if (!look) return;
    StackFrame frame(rdram, ctx, st::size + bt::size);
    const vaddr t = frame.at(0), tail = frame.at(st::size);
    const uint32_t flags = 0x0CDC0009u | (bright(rdram, material) ? 0x40000000u : 0u);
    fill_sprite_template(rdram, t,
                         {*look, static_cast<uint16_t>(lit ? 0x3B03 : 0x2203), 100, size, position, flags, shade, 255,
                          0, 7, 32, 7});
    zero_words(rdram, tail, bt::size / 4);
    // The remainder limits the pace to 6, 7 or 8: a draw of 10 leaves 1 and gives 7.
    store(rdram, tail, bt::pace, 6 + draw_u32(rdram, ctx) % 3);
    store(rdram, tail, bt::scalar_a, drawn_between(rdram, ctx, rd::burst_tail_factors));
    store(rdram, tail, bt::scalar_b, drawn_between(rdram, ctx, rd::burst_tail_factors + 8));
    // Only the low bit is random. With 2 added below, the create call receives either 2 or 3.
    const uint32_t mirror = draw_u32(rdram, ctx) & 1;
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(rd::sprite_motion), 0u, 20u, 0u, 14u, mirror | 2,
                                                      lit ? 3u : 0u, lit ? 255u : 0u, bt::size, tag, group));
    // The create call is told only the size of the tail, so the contents follow here. The test
    // matters because an address of 0 would send the copy to a bare offset in low memory.
    if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + bt::object_offset), ptr(tail), bt::size);
    ctx->r2 = reg_of(sprite);
}

// The fourteen words are, in order: colour set, position address, velocity address, size, resize
// factor, drag, vertical acceleration, lifetime, alpha, fade start, fade rate, wobble switch, tag
// and group. Floats arrive as raw bits, and the narrow values use only the low part of their word.
RECOMP_FUNC void effect_burst_random(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (uint32_t i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const uint8_t colour_set = a[0] & 0xFF;
    const float size = bits_float(a[3]), drag = bits_float(a[5]);
    const int16_t lifetime = static_cast<int16_t>(a[7]);
    const bool wobbles = (a[11] & 0xFF) != 0;
    ctx->r2 = 0;
    // Tested before the first draw, so a colour set outside the table leaves the random sequence
    // untouched and returns 0.
    if (!index_in_picker_table(PickerTable::colour_sets, colour_set)) return;

    StackFrame frame(rdram, ctx, et::size + wt::size);
    const vaddr t = frame.at(0), tail = frame.at(et::size);
    zero_words(rdram, tail, wt::size / 4);
    // These two bits steer effect_random_wobble_step: 1 turns the wobble on, 2 the damping. A drag
    // of exactly 1.0 would change nothing, so it leaves the second bit clear and saves the call on
    // each step.
    store(rdram, tail, wt::flags, (wobbles ? 1 : 0) | (drag != 1.0f ? 2 : 0));
    store(rdram, tail, wt::drag, drag);
    if (wobbles) {
        // Gives a speed from -3 to 3 for each axis: a draw of 12 leaves 5 and gives 2. The cast
        // comes before the subtraction because an unsigned 0 - 3 would wrap. An axis that draws 0
        // keeps its phase at 0 and does not swing.
        for (uint32_t i = 0; i < 3; i++) store(rdram, tail, wt::speed[i], static_cast<int32_t>(draw_u32(rdram, ctx) % 7) - 3);
        for (uint32_t i = 0; i < 3; i++) {
            const float k = read_f32(rdram, rd::wobble_amplitudes + 4 * i);
            // The swing lies between one and two times k, scaled by the effect's size: with k = 2,
            // a draw of 0.5 and size 10 it is 30.
            store(rdram, tail, wt::amplitude[i], (draw_unit(rdram, ctx) * k + k) * size);
        }
    } else {
        copy_words(rdram, tail + wt::amplitude, rd::still_vector, 3);
    }

    zero_words(rdram, t, et::size / 4);
    // Writes the colours into the template, so it has to run after the clear and before the
    // template is used; its result is not needed because the index was tested above.
    run_table_picker(rdram, ctx, PickerTable::colour_sets, colour_set, t);
    const bool timed = lifetime != untimed;
    uint32_t flags = 0x84CE06u | (timed ? timed_flag : 0) | (wobbles ? 0x1000u : 0);
    flags |= mirror_flags(rdram, ctx);
    fill_effect_template(rdram, t,
                         {81, static_cast<uint8_t>(a[8]), 108, timed ? lifetime : untimed_ticks,
                          static_cast<int16_t>(a[9]), static_cast<int16_t>(a[10]), timed ? lifetime : int16_t{1},
                          bits_float(a[4]), size, a[1], a[2], bits_float(a[6]), flags, 8, 6});
    const vaddr effect =
        U32(fn::effect_from_template(rdram, ctx, ptr(t), effect_kind_82, nullptr, wt::size, a[12] & 0xFF, a[13]));
    if (effect != 0) fn::memcpy(rdram, ctx, into(effect + wt::object_offset), ptr(tail), wt::size);
    ctx->r2 = reg_of(effect);
}

// Each step writes the draw offset afresh as amplitude times sine instead of adding to it, so the
// wobble swings about the effect's own position and cannot drift away. Damping acts separately on
// the velocity.
RECOMP_FUNC void effect_random_wobble_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), tail = effect + wt::object_offset;
    const uint8_t flags = load(rdram, tail, wt::flags);
    if (flags & 2) fn::vec3_damp_xz_per_tick(rdram, ctx, into(effect + effect_velocity),
                                             read_f32(rdram, tail + wt::drag));
    if (flags & 1) {
        const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
        for (uint32_t i = 0; i < 3; i++) {
            // The phase is a byte in which 256 steps make a full turn, and the cast does the
            // wrapping in both directions: 250 with speed 3 over 4 ticks gives 262, stored as 6,
            // while 2 with speed -3 over 2 ticks gives 252.
            const uint8_t phase = static_cast<uint8_t>(load(rdram, tail, wt::phase[i]) + load(rdram, tail, wt::speed[i]) * ticks);
            store(rdram, tail, wt::phase[i], phase);
            // The table routine is a cosine: a - 64 turns it into the sine.
            write_f32(rdram, effect + effect_offset + 4 * i,
                      load(rdram, tail, wt::amplitude[i]) * sine_of_byte_angle(rdram, ctx, phase));
        }
    }
    ctx->r2 = 1;
}

// The plain variant: white colours, no velocity, no tail and no update callback. Randomness enters
// only through the mirroring, while the animation is looked up by material.
RECOMP_FUNC void effect_template_random_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const float size = bits_float(ctx->r5);
    const uint8_t alpha = static_cast<uint8_t>(ctx->r6), material = arg_word(rdram, ctx, 4) & 0xFF;
    const int16_t lifetime = static_cast<int16_t>(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, et::size / 4);
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, t, et::colour_a[i], 255);
        store(rdram, t, et::colour_b[i], 255);
    }
    uint32_t flags = 0x1C201u | (bright(rdram, material) ? 0x800000u : 0u);
    flags |= mirror_flags(rdram, ctx);
    fill_effect_template(rdram, t,
                         {68, alpha, read_u8(rdram, rd::material_effect_looks + material), lifetime, 4, 63, 1, 1.0f,
                          size, position, rd::still_vector, 0.0f, flags, 6, 8});
    // Has to come after fill_effect_template, which stores 5 here. The 5 must not remain, as this
    // effect is created with a tail size of 0.
    store(rdram, t, et::update_callback, -1);
    ctx->r2 = reg_of(fn::effect_from_template(rdram, ctx, ptr(t), effect_kind_82, nullptr, 0u, tag, group));
}

// Takes material, size, growth and shade in registers, then lifetime, triangle address and
// position address as stack words. A lifetime of -1 makes an untimed splat with the timed flag
// clear and a growth of 1.0.
RECOMP_FUNC void splat_sprite_create(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t material = static_cast<uint8_t>(ctx->r4), shade = static_cast<uint8_t>(ctx->r7);
    const float size = bits_float(ctx->r5), growth = bits_float(ctx->r6);
    const int16_t lifetime = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const vaddr triangle = arg_word(rdram, ctx, 5), position = arg_word(rdram, ctx, 6);
    ctx->r2 = 0;
    if (!index_in_picker_table(PickerTable::mark_looks, material)) return;
    const bool timed = lifetime != untimed;
    StackFrame frame(rdram, ctx, st::size + ss::size);
    const vaddr t = frame.at(0), tail = frame.at(st::size);
    zero_words(rdram, tail, ss::size / 4);
    // Each pace is 2 to 6: a draw of 13 leaves 3 and gives 5.
    store(rdram, tail, ss::pace_a, 2 + draw_u32(rdram, ctx) % 5);
    store(rdram, tail, ss::pace_b, 2 + draw_u32(rdram, ctx) % 5);
    store(rdram, tail, ss::drift_a, drawn_between(rdram, ctx, rd::splat_drift_factors) * size);
    store(rdram, tail, ss::drift_b, drawn_between(rdram, ctx, rd::splat_drift_factors + 8) * size);
    store(rdram, tail, ss::current_size, size);
    store(rdram, tail, ss::growth, timed ? growth : 1.0f);
    store(rdram, tail, ss::material, material);

    // The index test at the top is what allows the result to be dereferenced without a check.
    const uint8_t look = *run_table_picker(rdram, ctx, PickerTable::mark_looks, material);
    const int16_t fade_start = timed ? std::min<int16_t>(lifetime, 255) : int16_t{1};
    // A lifetime of 0 is outside the contract: the fade step's division
    // meets it and the game stops at the division's break.
    if (lifetime == 0) do_break(fn::splat_sprite_create.address);
    // Spreads the 255 fade levels over the lifetime, rounding down: 60 ticks give a step of 4.
    // From 256 ticks on the division would give 0 and no fade at all, so the step is held at 1.
    const int16_t fade_step = !timed ? int16_t{255} : lifetime >= 256 ? int16_t{1} : static_cast<int16_t>(255 / lifetime);
    fill_sprite_template(rdram, t,
                         {look, 3, timed ? lifetime : untimed_ticks, size, position, timed ? 0x0CDC0009u : 0x0CDC0008u,
                          shade, 255, 4, 5, fade_start, fade_step});
    // Drawn into locals first because C++ does not fix the order in which call arguments are
    // evaluated. The sum of the first two low bits is 0, 1 or 2, with 1 twice as likely as either
    // end.
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx), u3 = draw_u32(rdram, ctx);
    const vaddr sprite = U32(fn::sprite_effect_create_b(rdram, ctx, ptr(t), nullptr, 14u, 19u, 0u, (u1 & 1) + (u2 & 1), u3 & 0xFF,
                                                        500.0f, 500.0f, nullptr, ptr(triangle), 0u, ss::size, 255u, 0u));
    if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + ss::object_offset), ptr(tail), ss::size);
    ctx->r2 = reg_of(sprite);
}

// Advances only the size kept in the tail, and only for timed splats; the flag tested is the
// sprite's copy of the one chosen at creation.
RECOMP_FUNC void splat_sprite_grow_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + ss::object_offset;
    if (read_u32(rdram, sprite + sprite_flag_word) & timed_flag) {
        const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
        float grown = load(rdram, tail, ss::current_size);
        // Growth is a factor per tick, so it compounds and does not depend on the frame rate: size
        // 10 with growth 1.1 over 2 ticks becomes 12.1. Zero ticks leave the size as it was.
        for (int32_t i = 0; i < ticks; i++) grown *= load(rdram, tail, ss::growth);
        store(rdram, tail, ss::current_size, grown);
    }
    ctx->r2 = 1;
}

namespace {
// Sizes run to the next routine of the game's code.
const GameFunction functions[] = {
    GAME_FUNC(splat_sprite_create, 0x151DA08C, 732),
    GAME_FUNC(splat_sprite_grow_step, 0x151DA6A8, 80),
    GAME_FUNC(sprite_burst_random, 0x151DAB58, 584),
    GAME_FUNC(effect_burst_random, 0x151DB5D0, 940),
    GAME_FUNC(effect_random_wobble_step, 0x151DB97C, 300),
    GAME_FUNC(effect_template_random_b, 0x151DC034, 556),
};
} // namespace

// The extern is needed because a const at namespace scope is otherwise private to its source file
// in C++.
extern const FunctionTable random_effect_functions = functions;

} // namespace game
