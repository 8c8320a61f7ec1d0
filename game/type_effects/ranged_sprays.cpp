/*
 * Emits a burst of short-lived sprite pieces whose velocity and size change step by step from the
 * first piece to the last. Two entries, one given a vector and one given angles, gather their
 * arguments into a shared word layout and pass it to the spawner. The spawner draws random values
 * for each piece and calls the routine that fills an effect template and creates the object. What
 * a piece needs later is kept in a tail behind the object, where the per-piece hook reads it to
 * fade and damp the piece.
 */
#include "game/type_effects/ranged_sprays.h"

#include <algorithm>

#include "game/attach_effects/burst_kit.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"

namespace game {

namespace {

namespace et = effect_template;
namespace pt = spray_piece_tail;
namespace rd = ranged_spray_data;

constexpr uint32_t piece_flags = 0x0080D207;
constexpr uint32_t piece_kind = 1;  // class 82
// Must stay equal to the number of Spawn names: line_mode is 21, so 22 words. It sizes the arrays
// that those names index.
constexpr uint32_t spawn_arguments = 22;

// Only the low 16 bits count, read as signed, so 0 and negative values become 1. The results are
// used as divisors of 255.
int16_t at_least_one(uint32_t word) { return std::max<int16_t>(static_cast<int16_t>(word), 1); }

// The array holds effect_spray_random's arguments in order. Words 0 to 2 are addresses of
// three-word vectors, which are copied into the template, so the caller may reuse its vectors
// afterwards.
void fill_piece_template(uint8_t* rdram, vaddr t, const uint32_t (&a)[17], int16_t fade, int16_t fade_step,
                         uint32_t mirror) {
    // Has to come before the stores, because it clears the whole template and leaves zero in the
    // fields not set below.
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, 0x52);
    store(rdram, t, et::render_mode, 0x03);
    store(rdram, t, et::timer, a[6]);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_a + i, static_cast<uint8_t>(a[12 + i]));
    store(rdram, t, et::colour_a_alpha, 255);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_b + i, 255);
    store(rdram, t, et::colour_b_alpha, a[7]);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, rd::piece_sprite);
    store(rdram, t, et::fade_start, fade);
    store(rdram, t, et::fade_rate, fade_step);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    // The size is already float bits, so it is written as a plain word. Using it for both sides
    // makes the piece square.
    write_u32(rdram, t + et::width, a[5]);
    write_u32(rdram, t + et::height, a[5]);
    copy_words(rdram, t + et::position, a[0], 3);
    copy_words(rdram, t + et::draw_offset, a[1], 3);
    copy_words(rdram, t + et::velocity, a[2], 3);
    write_u32(rdram, t + et::vertical_acceleration, a[4]);
    store(rdram, t, et::flags, piece_flags | mirror);
    store(rdram, t, et::colour_mode_a, 7);
    store(rdram, t, et::colour_mode_b, 2);
    store(rdram, t, et::update_callback, rd::piece_hook);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::sub_kind, 2);
}

// The argument words of ranged_spray_spawn.
enum Spawn : uint32_t {
    // The first two words are addresses. The length, size, spread, damping and gravity words hold
    // float bits, and the life and alpha words are read as signed 16-bit values.
    origin,
    line_vector,
    yaw,
    pitch,
    length,
    size_base,
    size_per_t,
    count,
    spread,
    damping,
    gravity_base,
    gravity_range,
    life_base,
    life_range,
    alpha_base,
    alpha_range,
    fade_ticks,
    fade_out_ticks,
    event_index,
    tag,
    group,
    line_mode
};

} // namespace

// Creates one piece from 17 argument words and returns 0 whether or not a piece was obtained.
RECOMP_FUNC void effect_spray_random(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[17];
    for (uint32_t i = 0; i < 17; i++) a[i] = arg_word(rdram, ctx, i);
    const int16_t fade = at_least_one(a[8]), fade_out = at_least_one(a[9]);
    // Two separate draws choose the mirroring, so a piece can be flipped on x, on y, on both or on
    // neither.
    uint32_t mirror = (draw_u32(rdram, ctx) & 1) ? effect_flags::mirror_x : 0;
    if (draw_u32(rdram, ctx) & 1) mirror |= effect_flags::mirror_y;
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    fill_piece_template(rdram, t, a, fade, static_cast<int16_t>(255 / fade), mirror);
    const vaddr piece = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), piece_kind, pt::size, a[15] & 0xFF, a[16]));
    // With no piece there is no tail to write, and the call ends quietly.
    if (piece != 0) {
        const vaddr tail = piece + pt::object_offset;
        // Integer division rounds down: 20 ticks give a step of 12.
        const int16_t fade_out_step = static_cast<int16_t>(255 / fade_out);
        write_u32(rdram, tail + pt::damping, a[3]);
        store(rdram, tail, pt::fade_out_ticks_copy, fade_out);
        store(rdram, tail, pt::fade_out_step_copy, fade_out_step);
        store(rdram, tail, pt::fade_out_ticks, fade_out);
        store(rdram, tail, pt::fade_out_step, fade_out_step);
        store(rdram, tail, pt::trigger_life, a[10]);
        store(rdram, tail, pt::event_index, a[11]);
        store(rdram, tail, pt::spare, 0);
    }
    ctx->r2 = 0;
}

// The piece's event routine table has no known address, so the one-shot
// event is not fired; the fade and the damping run as they should.
RECOMP_FUNC void spray_piece_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4), previous = U32(ctx->r5);
    const vaddr t = piece + template_effect::body, tail = piece + pt::object_offset;
    const int32_t life = load(rdram, t, et::timer);
    // At or above the limit the intensity is left alone. Below it the timer sets the intensity
    // directly: with 20 ticks and a step of 12, a timer of 19 gives 228 and 5 gives 60.
    if (life < load(rdram, tail, pt::fade_out_ticks)) {
        store(rdram, t, et::intensity, life * load(rdram, tail, pt::fade_out_step));
    }
    ctx->r2 = fn::vec3_damp_wrap(rdram, ctx, into(piece), ptr(previous));
}

// Makes count pieces in one call. The fraction t grows by 1/count per piece, and both the velocity
// and the size depend on it.
RECOMP_FUNC void ranged_spray_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[spawn_arguments];
    for (uint32_t i = 0; i < spawn_arguments; i++) a[i] = arg_word(rdram, ctx, i);
    const bool along_vector = (a[line_mode] & 0xFF) == 0;
    // The shorter of the two fades is added to every life: a drawn life of 30 with fades of 10 and
    // 20 gives 40.
    const int16_t hold = std::min(static_cast<int16_t>(a[fade_ticks]), static_cast<int16_t>(a[fade_out_ticks]));
    const int32_t n = static_cast<int32_t>(a[count]);
    // Leaves before the division by n. A negative count gets past this test, but the loop then
    // runs no turns.
    if (n == 0) return;
    // With four pieces t is 0, 0.25, 0.5 and 0.75, so the last piece stops one step short of 1.
    const float step = 1.0f / static_cast<float>(n);
    float t = 0.0f;
    StackFrame frame(rdram, ctx, 40);
    const vaddr offset = frame.at(0), velocity = frame.at(12), colours = frame.at(24);
    for (int32_t i = 0; i < n; i++) {
        const int16_t life = static_cast<int16_t>(
            draw_range(rdram, ctx, static_cast<int16_t>(a[life_base]), static_cast<int16_t>(a[life_range])));
        // The draws stand in separate statements because C++ does not fix the order in which call
        // arguments are evaluated, and a changed order would give different pieces from the same
        // random sequence.
        const uint32_t yaw_byte = draw_u32(rdram, ctx) & 0xFF;
        const uint32_t pitch_byte = draw_u32(rdram, ctx) & 0xFF;
        const float reach = draw_unit(rdram, ctx) * bits_float(a[spread]);
        fn::dir_from_angles(rdram, ctx, yaw_byte, pitch_byte, reach, into(offset));
        if (along_vector) {
            fn::ranged_offset_vector(rdram, ctx, ptr(a[line_vector]), a[yaw], a[pitch], bits_float(a[length]), t,
                                     into(velocity));
        } else {
            fn::ranged_offset_angles(rdram, ctx, ptr(a[line_vector]), a[yaw], a[pitch], bits_float(a[length]), t,
                                     into(velocity));
        }
        copy_bytes(rdram, colours, rd::spray_colors, 12);
        // The 12 bytes are four colours of three bytes each: a draw ending in 2 selects bytes 6, 7
        // and 8.
        const vaddr colour = colours + 3 * (draw_u32(rdram, ctx) & 3);
        const float gravity = draw_unit(rdram, ctx) * bits_float(a[gravity_range]) + bits_float(a[gravity_base]);
        // Drawn before the trigger but used after it. Moving this draw into the pick call would
        // swap the two draws.
        const uint32_t r = draw_u32(rdram, ctx);
        const int16_t trigger = draw_unit(rdram, ctx) < read_f32(rdram, rd::event_chance) ? rd::trigger_at : -1;
        const uint32_t alpha = burst_kit::pick(r, static_cast<uint32_t>(int32_t{static_cast<int16_t>(a[alpha_base])}),
                                               static_cast<uint32_t>(int32_t{static_cast<int16_t>(a[alpha_range])}));
        // Size is linear in t: a base of 10 and 8 per t give 14 at t 0.5.
        const float size = bits_float(a[size_base]) + bits_float(a[size_per_t]) * t;
        fn::effect_spray_random(rdram, ctx, ptr(a[origin]), ptr(offset), ptr(velocity), bits_float(a[damping]), gravity, size,
                                static_cast<uint32_t>(int32_t{static_cast<int16_t>(life + hold)}), alpha & 0xFF,
                                a[fade_ticks], a[fade_out_ticks], static_cast<uint32_t>(int32_t{trigger}),
                                a[event_index], uint32_t{read_u8(rdram, colour)}, uint32_t{read_u8(rdram, colour + 1)},
                                uint32_t{read_u8(rdram, colour + 2)}, a[tag] & 0xFF, a[group]);
        t += step;
    }
}

// A line routine given no vector moves the pieces by nothing.
RECOMP_FUNC void ranged_offset_vector(uint8_t* rdram, recomp_context* ctx) {
    // Takes the same argument layout as ranged_offset_angles but leaves the yaw, pitch and length
    // words unread.
    const vaddr vector = U32(ctx->r4), out = arg_word(rdram, ctx, 5);
    // The first piece gets the full vector and later ones less: (4, 0, 8) at t 0.25 becomes (3, 0,
    // 6).
    const float keep = 1.0f - arg_float(rdram, ctx, 4);
    const Vec3 v = vector != 0 ? read_vec3(rdram, vector) : Vec3{0.0f, 0.0f, 0.0f};
    write_vec3(rdram, out, {v.x * keep, v.y * keep, v.z * keep});
}

// Ignores the vector argument. The length shrinks as t grows, so 8 at t 0.25 becomes 6 along the
// given angles.
RECOMP_FUNC void ranged_offset_angles(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t yaw = U32(ctx->r5), pitch = U32(ctx->r6);
    const float length = bits_float(ctx->r7), t = arg_float(rdram, ctx, 4);
    const vaddr out = arg_word(rdram, ctx, 5);
    fn::dir_from_angles(rdram, ctx, yaw, pitch, length * (1.0f - t), into(out));
}

namespace {
// ranged_spray_spawn with its argument words as the two entries gather them.
void spawn(uint8_t* rdram, recomp_context* ctx, const uint32_t (&w)[spawn_arguments]) {
    // The order must follow the Spawn names, since the callee reads its arguments by those
    // indexes. bits_float turns the stored words back into float arguments.
    fn::ranged_spray_spawn(rdram, ctx, ptr(w[origin]), ptr(w[line_vector]), w[yaw], w[pitch], bits_float(w[length]),
                           bits_float(w[size_base]), bits_float(w[size_per_t]), w[count], bits_float(w[spread]),
                           bits_float(w[damping]), bits_float(w[gravity_base]), bits_float(w[gravity_range]),
                           w[life_base], w[life_range], w[alpha_base], w[alpha_range], w[fade_ticks], w[fade_out_ticks],
                           w[event_index], w[tag], w[group], w[line_mode]);
}
} // namespace

// Takes 20 arguments. Arguments 1 to 19 move up one place, to yaw through group, because
// line_vector is filled with 0 here.
RECOMP_FUNC void ranged_spray_angles(uint8_t* rdram, recomp_context* ctx) {
    uint32_t words[spawn_arguments];
    words[origin] = arg_word(rdram, ctx, 0);
    words[line_vector] = 0;
    for (uint32_t i = 1; i < 20; i++) words[i + 1] = arg_word(rdram, ctx, i);
    words[line_mode] = 1;
    spawn(rdram, ctx, words);
}

// Takes 18 arguments. Arguments 2 to 17 move up three places, to size_base through group, past the
// yaw, pitch and length that the vector mode does not use.
RECOMP_FUNC void ranged_spray_vector(uint8_t* rdram, recomp_context* ctx) {
    uint32_t words[spawn_arguments];
    words[origin] = arg_word(rdram, ctx, 0);
    words[line_vector] = arg_word(rdram, ctx, 1);
    words[yaw] = 0;
    words[pitch] = 0;
    words[length] = float_bits(0.0f);
    for (uint32_t i = 2; i < 18; i++) words[i + 3] = arg_word(rdram, ctx, i);
    words[line_mode] = 0;
    spawn(rdram, ctx, words);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_spray_random, 0x151A26EC, 628), GAME_FUNC(spray_piece_hook, 0x151A2960, 180),
    GAME_FUNC(ranged_spray_angles, 0x151A2A14, 192), GAME_FUNC(ranged_spray_vector, 0x151A2AD4, 176),
    GAME_FUNC(ranged_offset_vector, 0x151A2B84, 76), GAME_FUNC(ranged_offset_angles, 0x151A2BD0, 84),
    GAME_FUNC(ranged_spray_spawn, 0x151A2C24, 744),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable ranged_spray_functions = functions;

} // namespace game
