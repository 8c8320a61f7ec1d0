// Glint emitters and the glints' update callback. The ring's angle is
// worked out in degrees but handed to the landed polar routine, which reads
// radians: the value goes as computed, so glints land where that routine
// puts them (a known quirk kept, not a conversion added here).
#include "game/behaviours/block4/glints.h"

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"

namespace game {

namespace {

namespace ge = glint_emitter;
namespace gs = glint_state;
namespace gd = glint_data;
namespace et = effect_template;
namespace so = simple_object;

constexpr vaddr frame_time = 0x800BE9A4;
// The frame number sits in the upper 16 bits, so these are frames 1 and 2.
constexpr int32_t frame_1 = 0x10000, frame_2 = 0x20000;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// Builds an effect template and the glint's own state on the stack, creates the effect, then
// copies the state into its payload. When the effect is refused, that glint is simply lost.
void spawn_glint(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    const vaddr ring = load(rdram, o + so::payload, ge::ring);
    StackFrame frame(rdram, ctx, et::size + gs::size + 8);
    const vaddr t = frame.at(0), tail = frame.at(et::size), xz = tail + gs::size;
    const float s = 30.0f + draw_unit(rdram, ctx) * 20.0f, a = s * k(rdram, gd::phase_scale);
    // life counts down while whole stays, so glint_update can get the age as whole less life.
    // phase_a and phase_b are the distances from either end of the life at which the frame
    // changes.
    store(rdram, tail, gs::life, s);
    store(rdram, tail, gs::whole, s);
    store(rdram, tail, gs::phase_a, a);
    store(rdram, tail, gs::phase_b, a * 0.5f);
    store(rdram, tail, gs::flash, 0.0f);
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    const float width = 600.0f + draw_unit(rdram, ctx) * 500.0f;
    store(rdram, t, et::width, width);
    store(rdram, t, et::height, width * 0.5f);
    const float angle = 2.0f * k(rdram, gd::half_arc) * draw_unit(rdram, ctx);
    // The ring record is a run of 16-bit numbers: centre x, y and z, radius, height range. A y of
    // 100, a range of 40 and a draw of 0.5 put the glint at 120.
    const float radius = static_cast<float>(read_s16(rdram, ring + 6));
    fn::polar_to_xz_rad(rdram, ctx, angle, radius, into(xz), into(xz + 4));
    const float y = static_cast<float>(read_s16(rdram, ring + 2)) + draw_unit(rdram, ctx) * static_cast<float>(read_s16(rdram, ring + 8));
    write_vec3(rdram, t + et::position, {static_cast<float>(read_s16(rdram, ring)) + read_f32(rdram, xz), y,
                                         static_cast<float>(read_s16(rdram, ring + 4)) + read_f32(rdram, xz + 4)});
    store(rdram, t, et::flags, 0xC000u | ((draw_u32(rdram, ctx) & 1) != 0 ? effect_flags::mirror_x : 0u));
    // Gives an alpha from 128 to 255.
    store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(128 + (draw_u32(rdram, ctx) & 127)));
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x009F0600u);
    store(rdram, t, et::combiner, 83);
    store(rdram, t, et::render_mode, 16);
    store(rdram, t, et::timer, 300);
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + et::colour_a.offset + i, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 116);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, gd::update_callback);
    store(rdram, t, et::expire_callback, -1);
    // The same -1 is what glint_update puts back here when a flash ends.
    store(rdram, t, et::draw_callback, -1);
    const vaddr made = U32(fn::effect_from_template(rdram, ctx, ptr(t), 2u, nullptr, gs::size, uint32_t{read_u8(rdram, o + 0x0C)},
                                                    uint32_t{read_u8(rdram, o + 0x01)}));
    if (made == 0) return;
    for (uint32_t i = 0; i < gs::size; i += 4) write_u32(rdram, made + template_effect::payload + i, read_u32(rdram, tail + i));
}

} // namespace

// Units are used up even while emitting is off, so switching on does not release a saved-up burst:
// 2.4 falls to 0.4 either way.
RECOMP_FUNC void glint_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    float acc = load(rdram, p, ge::accumulator) +
                (k(rdram, gd::rate) + draw_unit(rdram, ctx) * k(rdram, gd::rate_range)) * k(rdram, frame_time);
    const bool emitting = (load(rdram, p, ge::flags) & 1) != 0;
    for (; acc > 1.0f; acc -= 1.0f) {
        if (emitting) spawn_glint(rdram, ctx, o);
    }
    store(rdram, p, ge::accumulator, acc);
}

// Picks the frame from life and age, runs a flash if one is on, and otherwise shortens the life.
// r2 is 1 while the glint goes on and 0 once its life has run below zero.
RECOMP_FUNC void glint_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4), t = g + template_effect::body, s = g + template_effect::payload;
    const float life = load(rdram, s, gs::life), age = load(rdram, s, gs::whole) - life;
    const float a = load(rdram, s, gs::phase_a), b = load(rdram, s, gs::phase_b);
    int32_t frame = frame_2;
    // The frames rise and fall the same way at both ends of the life. With a at 10 and b at 5, an
    // age of 3 gives frame 0, 7 gives frame 1 and the middle gives frame 2.
    if (life < b || age < b) {
        frame = 0;
    } else if (life < a || age < a) {
        frame = frame_1;
    }
    store(rdram, t, et::frame_position, frame);
    const float dt = k(rdram, frame_time);
    float flash = load(rdram, s, gs::flash);
    // This branch returns before life is touched, so a glint does not age during a flash.
    if (flash != 0.0f) {
        const float edge = k(rdram, gd::flash_edge);
        // The first and last stretch of the flash, each as long as edge, show frame 0 without the
        // draw callback; draw_check is set between them.
        if (flash < edge || gs::flash_length - flash < edge) {
            store(rdram, t, et::frame_position, 0);
            store(rdram, t, et::draw_callback, int8_t{-1});
        } else {
            store(rdram, t, et::draw_callback, gd::draw_check);
        }
        flash -= dt;
        // Has to become exactly zero, since the test above takes a negative value for a flash
        // still running.
        if (flash < 0.0f) {
            flash = 0.0f;
            store(rdram, t, et::draw_callback, int8_t{-1});
        }
        store(rdram, s, gs::flash, flash);
        ctx->r2 = 1;
        return;
    }
    const float left = life - dt;
    store(rdram, s, gs::life, left);
    if (left < 0.0f) {
        ctx->r2 = 0;
        return;
    }
    // The chance is taken once per update, and the random number is drawn only in frame 2.
    if (frame == frame_2 && draw_unit(rdram, ctx) < k(rdram, gd::flash_chance)) store(rdram, s, gs::flash, gs::flash_length);
    ctx->r2 = 1;
}

// Switches bit 0 alone, leaving the other flag bits and the accumulator as they were.
RECOMP_FUNC void glint_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4) + so::payload;
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const uint8_t flags = load(rdram, p, ge::flags);
    if (code == ge::on) store(rdram, p, ge::flags, static_cast<uint8_t>(flags | 1));
    if (code == ge::off) store(rdram, p, ge::flags, static_cast<uint8_t>(flags & ~1));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(glint_emitter_update, 0x151082D0, 904),
    GAME_FUNC(glint_update, 0x15108658, 420),
    GAME_FUNC(glint_emitter_message, 0x151087FC, 84),
};
} // namespace

extern const FunctionTable glint_functions = functions;

} // namespace game
