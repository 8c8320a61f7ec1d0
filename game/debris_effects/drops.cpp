/*
 * Creates falling drops that wobble in size, updates them and runs emitters that release them at
 * random intervals. drop_effect_create picks a look, fills an effect template and attaches a tail
 * with the drop's own state, which drop_wobble_step later reads and advances. drop_effect_update
 * wobbles the drop first and then runs the landing step. The emitter counts down in its payload
 * and calls drop_effect_create when the count falls below zero.
 */
#include "game/debris_effects/drops.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/effects/template_effects.h"
#include "game/debris_effects/landing.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace et = effect_template;
namespace dt = drop_tail;

constexpr uint32_t drop_flags = 0xC206;  // vertical acceleration, movement, fade, bits 14 and 15
constexpr uint32_t timed_flag = 1u << 0;
constexpr uint32_t mirror_x_flag = 1u << 6, mirror_y_flag = 1u << 7;
constexpr uint32_t lit_flag = 1u << 16, bright_flag = 1u << 23;
constexpr uint32_t drop_effect_kind = 1;  // class 82
// Added to the requested lifetime and also used as the fade start, so the fade does not eat into
// the requested time: 35 ticks become a timer of 53, of which the last 18 fade. At rate 14 that
// covers 18 * 14 = 252 levels.
constexpr int16_t fade_ticks = 18;

// Takes the argument words of drop_effect_create unchanged: a[0] and a[1] are addresses of
// three-word vectors, and a[3] holds float bits that are copied as they are.
void fill_template(uint8_t* rdram, vaddr t, const uint32_t (&a)[16], uint8_t animation, uint32_t mirror, float size) {
    const uint8_t kind = a[2] & 0xFF;
    const bool untimed = static_cast<int16_t>(a[4]) == drop_data::untimed, lit = (a[10] & 0xFF) != 0;
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, lit ? 68 : 34);
    store(rdram, t, et::render_mode, 3);
    // An untimed drop still gets a timer value, but timed_flag is left out of its flags below, and
    // its fade start and rate are set to 1 and 255.
    store(rdram, t, et::timer, untimed ? 300 : static_cast<int16_t>(a[4]) + fade_ticks);
    store(rdram, t, et::colour_a_alpha, 255);
    store(rdram, t, et::colour_b_alpha, a[5]);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, animation);
    store(rdram, t, et::fade_start, untimed ? 1 : fade_ticks);
    store(rdram, t, et::fade_rate, untimed ? 255 : 14);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    copy_words(rdram, t + et::position, a[0], 3);
    copy_words(rdram, t + et::draw_offset, drop_data::draw_offset, 3);
    copy_words(rdram, t + et::velocity, a[1], 3);
    write_u32(rdram, t + et::vertical_acceleration, a[3]);
    uint32_t flags = drop_flags | mirror | (untimed ? 0 : timed_flag) | (lit ? lit_flag : 0);
    if (read_u8(rdram, drop_data::bright_kind + kind) != 0) flags |= bright_flag;
    store(rdram, t, et::flags, flags);
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 8);
    store(rdram, t, et::update_callback, (a[7] & 0xFF) != 0 ? 33 : 34);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::max_screen_size, read_f32(rdram, drop_data::max_screen_size));
}

} // namespace

RECOMP_FUNC void drop_effect_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[16];
    for (uint32_t i = 0; i < 16; i++) a[i] = arg_word(rdram, ctx, i);
    const uint8_t kind = a[2] & 0xFF;
    const std::optional<uint8_t> look = run_table_picker(rdram, ctx, PickerTable::sprite_looks, kind);
    // With no look for this kind the function returns 0 before it draws another random number or
    // takes stack space.
    if (!look) {
        ctx->r2 = 0;
        return;
    }
    const uint8_t animation = *look;
    // Random draws stand in separate statements so that their order is fixed; swapping two would
    // give each the other's number.
    uint32_t mirror = (draw_u32(rdram, ctx) & 1) ? mirror_y_flag : 0;
    if (draw_u32(rdram, ctx) & 1) mirror |= mirror_x_flag;
    float size = bits_float(a[6]);
    // Adjusted before the template and the tail are filled, so width, height, base size and both
    // wobble amplitudes all follow the new size.
    if (animation == 64 || animation == 103) size *= read_f32(rdram, drop_data::large_look_factor);

    StackFrame frame(rdram, ctx, et::size + dt::size);
    const vaddr t = frame.at(0), tail = frame.at(et::size);
    fill_template(rdram, t, a, animation, mirror, size);

    zero_words(rdram, tail, dt::size / 4);
    store(rdram, tail, dt::base_size, size);
    store(rdram, tail, dt::phase1, draw_u32(rdram, ctx));
    store(rdram, tail, dt::phase2, draw_u32(rdram, ctx));
    // The remainder is 0 to 5, so the speed is 5 to 10 phase units per tick.
    store(rdram, tail, dt::speed1, 5 + draw_u32(rdram, ctx) % 6);
    store(rdram, tail, dt::speed2, 5 + draw_u32(rdram, ctx) % 6);
    // The amplitude is a fraction of the size: a draw of 0.4 adds 0.1 of the size to the fixed
    // share.
    const float width_amp = (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, drop_data::width_amplitude)) * size;
    store(rdram, tail, dt::width_amplitude, width_amp);
    const float height_amp = (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, drop_data::height_amplitude)) * size;
    store(rdram, tail, dt::height_amplitude, height_amp);
    write_u32(rdram, tail + dt::splat_scale, a[8]);
    write_u32(rdram, tail + dt::splash_scale, a[9]);
    store(rdram, tail, dt::kind, kind);
    // Bit 0 is inverted: it is set when the low byte of a[12] is zero, and it makes
    // drop_wobble_step leave the size alone. Bit 1 follows a[13] directly.
    store(rdram, tail, dt::flags, ((a[12] & 0xFF) == 0 ? 1 : 0) | ((a[13] & 0xFF) != 0 ? 2 : 0));

    const vaddr object = U32(fn::effect_from_template(rdram, ctx, ptr(t), drop_effect_kind, ptr(a[11]), dt::size, a[14] & 0xFF,
                                                      a[15]));
    if (object != 0) fn::memcpy(rdram, ctx, into(object + dt::object_offset), ptr(tail), dt::size);
    ctx->r2 = reg_of(object);
}

// The second word its callers hand on, the effect's earlier position, is not read.
// contract: 2 words -> v0
RECOMP_FUNC void drop_wobble_step(uint8_t* rdram, recomp_context* ctx) {
    // The live object holds the template layout from offset 0x10, so et::width here is the field
    // that fill_template set.
    const vaddr tail = U32(ctx->r4) + dt::object_offset, t = U32(ctx->r4) + 0x10;
    ctx->r2 = 1;
    if (load(rdram, tail, dt::flags) & 1) return;
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    // Phases are kept to one byte, where 256 is a full turn: phase 250 with speed 10 for one tick
    // becomes 260 - 256 = 4.
    const uint8_t phase1 = static_cast<uint8_t>(load(rdram, tail, dt::phase1) + load(rdram, tail, dt::speed1) * ticks);
    const uint8_t phase2 = static_cast<uint8_t>(load(rdram, tail, dt::phase2) + load(rdram, tail, dt::speed2) * ticks);
    store(rdram, tail, dt::phase1, phase1);
    store(rdram, tail, dt::phase2, phase2);
    const float base = load(rdram, tail, dt::base_size);
    // Subtracting 64, a quarter turn, makes the cosine a sine of the phase. At phase 0 the width
    // equals the base size, and it swings by at most the amplitude to either side.
    store(rdram, t, et::width,
          base + load(rdram, tail, dt::width_amplitude) * cosine_of_byte_angle(rdram, ctx, (phase1 - 64) & 0xFF));
    store(rdram, t, et::height,
          base + load(rdram, tail, dt::height_amplitude) * cosine_of_byte_angle(rdram, ctx, (phase2 - 64) & 0xFF));
    ctx->r2 = 1;
}

RECOMP_FUNC void drop_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr drop = U32(ctx->r4), previous = U32(ctx->r5);
    // The wobble runs first, so the landing step works on the new size; a zero result would skip
    // landing.
    if (fn::drop_wobble_step(rdram, ctx, into(drop), ptr(previous)) == 0) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = reg_of(fn::effect_land_step(rdram, ctx, into(drop), ptr(previous))) != 0 ? 1 : 0;
}

RECOMP_FUNC void drop_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), payload = object + 0x28;
    const int16_t left =
        static_cast<int16_t>(read_s16(rdram, payload) - read_s32(rdram, character_frame::frame_ticks));
    write_u16(rdram, payload, static_cast<uint16_t>(left));
    // Zero still waits: at one tick per call, a count of 30 releases its drop on the 31st call.
    if (left >= 0) return;
    const float r = draw_unit(rdram, ctx);
    const float fall = r * read_f32(rdram, drop_data::emitter_fall_scale) + read_f32(rdram, drop_data::emitter_fall_offset);
    // Gives 35 to 75 ticks, as the remainder is 0 to 40.
    const uint32_t lifetime = 35 + draw_u32(rdram, ctx) % 41;
    // The draw-offset vector doubles as the starting velocity. The 1 after the null pointer keeps
    // the wobble on, and the 0 after it leaves tail bit 1 clear.
    fn::drop_effect_create(rdram, ctx, ptr(payload + 0x08), ptr(drop_data::draw_offset),
                           uint32_t{read_u8(rdram, payload + 0x16)}, fall, lifetime,
                           uint32_t{read_u8(rdram, payload + 0x14)}, read_f32(rdram, payload + 0x04), 0u, 1.0f, 1.0f,
                           uint32_t{read_u8(rdram, payload + 0x15)}, nullptr, 1u, 0u,
                           uint32_t{read_u8(rdram, object + 0x0C)}, uint32_t{read_u8(rdram, object + 0x01)});
    // The next wait is 30 to 140 ticks, counted from now; any overshoot below zero is dropped.
    write_u16(rdram, payload, static_cast<uint16_t>(30 + draw_u32(rdram, ctx) % 111));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(drop_effect_create, 0x151D9014, 992),
    GAME_FUNC(drop_effect_update, 0x151D93F4, 92),
    GAME_FUNC(drop_wobble_step, 0x151D9450, 228),
    GAME_FUNC(drop_emitter_update, 0x151D9EB0, 272),
};
} // namespace

extern const FunctionTable drop_functions = functions;

} // namespace game
