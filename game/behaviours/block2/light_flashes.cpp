/*
 * Runs light effects that change over time: flashes that switch a class of light controllers on
 * and off, lights placed where rotating rays strike something, strobes that fill a view, and
 * flickering or cycling ambient colour. State lives in the objects the effects belong to, and the
 * updates move it on by the shared frame ticks or frame time. Results leave as ambient colour
 * requests, messages to the light controllers or fields written into child lights. A strobe also
 * raises a shared live count when spawned, which its destroy handlers lower again.
 */
#include <cmath>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/common/random.h"
#include "game/chardraw/model_emission.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/menus/screen_rects.h"
#include "game/modes/object_lists.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace fc = flash_controller;
namespace rl = ray_lights;
namespace sb = strobe;
namespace sw = strobe_spawner;
namespace fl = ambient_flicker;
namespace cc = colour_cycle;

// Shared with character drawing, which draws characters otherwise while
// any strobe lives.
constexpr vaddr strobe_live_count = emission_data::light_flag;

constexpr uint32_t flash_sound = 0x44B, flash_volume = 0x7D00, flash_pan = 0x40;
constexpr uint32_t white = 255, strobe_priority = 255, ambient_priority = 0;

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// Broadcasts only on a change. The owner's word remembers the last state sent and is compared for
// equality, so callers pass 0 or 1. Without the early return the message would go out on each lit
// frame.
void tell_lights(uint8_t* rdram, recomp_context* ctx, vaddr owner, uint32_t lit) {
    if (read_u32(rdram, owner + fc::owner_lit) == lit) return;
    fn::light_controllers_message(rdram, ctx, uint32_t{fc::light_type}, uint32_t{lit ? fc::lights_on : fc::lights_off},
                                  0u);
    write_u32(rdram, owner + fc::owner_lit, lit);
}

void go_dark(uint8_t* rdram, recomp_context* ctx, vaddr controller, vaddr owner) {
    store(rdram, controller, fc::look, fc::dark);
    if (read_u32(rdram, owner + fc::owner_lit) != 0) tell_lights(rdram, ctx, owner, 0);
}

// The countdown falls, so the branches are passed from the last to the first: from 330 up the
// level eases toward 1, from 329 to 300 it climbs in quarters, from 299 to 60 it fades in a
// straight line, and below 60 it flickers out. At 180 the fade gives 0.25 + 0.75 * 120 / 240 =
// 0.625; at 30 the result is 0 or 0.125 by a random bit.
float flash_level(uint8_t* rdram, recomp_context* ctx, int32_t t, float previous) {
    if (t < 60) return static_cast<float>(draw_u32(rdram, ctx) & 1) * (static_cast<float>(t) / 60.0f) * 0.25f;
    if (t < 300) return 0.25f + 0.75f * static_cast<float>(t - 60) / 240.0f;
    // The previous level comes back as a whole number of 255ths, so the stored values repeat as
    // 63, 126, 189, 252: 189 is about 0.741 and still climbs, 252 is past 0.75 and drops to a
    // quarter.
    if (t < 330) return previous > 0.75f ? 0.25f : previous + 0.25f;
    return previous + (1.0f - previous) * f32(rdram, fc::ease);
}

void ray_children_off(uint8_t* rdram, vaddr object) {
    for (uint32_t i = 0; i < rl::child_count; i++) {
        const vaddr child = read_u32(rdram, object + rl::children + 4 * i);
        const vaddr light = child != 0 ? read_u32(rdram, child + 0x14) : 0;
        if (light != 0) write_u8(rdram, light + rl::light_off, 1);
    }
}

void flicker(uint8_t* rdram, recomp_context* ctx, float low, float middle, float high, vaddr rate) {
    // The hold, target and level live in the object, so the drift carries on from frame to frame.
    // The level is read back after the call and used as the first colour channel; the other two
    // are bytes read from game data.
    const vaddr o = U32(ctx->r4);
    fn::random_drift(rdram, ctx, into(o + fl::hold), 10.0f, into(o + fl::target), low, middle, high, f32(rdram, rate),
                     into(o + fl::level));
    fn::ambient_color_request(rdram, ctx, static_cast<uint32_t>(trunc_w_s(read_f32(rdram, o + fl::level))),
                              uint32_t{read_u8(rdram, fl::ambient_colour + 1)},
                              uint32_t{read_u8(rdram, fl::ambient_colour + 2)}, ambient_priority);
}

// One frame of a flash controller.
void flash_step(uint8_t* rdram, recomp_context* ctx, vaddr controller, vaddr owner) {
    const int32_t t = load(rdram, controller, fc::countdown);
    if (t == 0) return go_dark(rdram, ctx, controller, owner);
    // Read before the new level is stored, since the two earliest phases of a flash build on it.
    const float previous = static_cast<float>(load(rdram, controller, fc::level)) / 255.0f;
    const float level = flash_level(rdram, ctx, t, previous);
    const int32_t ticks = read_s32(rdram, af::frame_ticks);
    // Clamped at 0, so a long frame cannot step past the end: with 1 left and 3 ticks the
    // countdown becomes 0 and the next call goes dark.
    store(rdram, controller, fc::countdown, ticks < t ? t - ticks : 0);
    store(rdram, controller, fc::level, trunc_w_s(level * 255.0f));
    // In the last 60 ticks the random bit can give 0. The controller then goes dark while its
    // countdown runs on, and the next level above 0 lights it again with another sound.
    if (level == 0.0f) return go_dark(rdram, ctx, controller, owner);
    // Tested before the look is set to lit, so the sound marks the change from dark and not each
    // lit frame.
    if (load(rdram, controller, fc::look) != fc::lit) {
        const uint32_t id = flash_sound + (draw_u32(rdram, ctx) & 7);
        fn::sound_play(rdram, ctx, id, flash_volume, flash_pan, 0u, 0u);
    }
    store(rdram, controller, fc::look, fc::lit);
    tell_lights(rdram, ctx, owner, 1);
}

} // namespace

RECOMP_FUNC void light_flash_controller_update(uint8_t* rdram, recomp_context* ctx) {
    flash_step(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
    ctx->r2 = 0;
}

RECOMP_FUNC void ray_lights_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // While off, the angles stand still and the child lights are switched off again on each
    // update.
    if ((load(rdram, o, rl::flags) & rl::on) == 0) return ray_children_off(rdram, o);
    const float dt = f32(rdram, af::frame_time);
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr a = o + rl::angles + 4 * i;
        write_f32(rdram, a, read_f32(rdram, a) + read_f32(rdram, o + rl::spin + 4 * i) * dt);
    }
    // Room for a 4 by 4 float matrix, a direction and four floats of hit data. The matrix is built
    // once, from the angles just advanced, and turns each child's ray.
    StackFrame frame(rdram, ctx, 64 + 12 + 16);
    const vaddr m = frame.at(0), dir = frame.at(64), hit = frame.at(76);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, o + rl::angles), read_f32(rdram, o + rl::angles + 4),
                        read_f32(rdram, o + rl::angles + 8));
    const Vec3 c = read_vec3(rdram, o + rl::centre);
    for (uint32_t i = 0; i < rl::child_count; i++) {
        const vaddr child = read_u32(rdram, o + rl::children + 4 * i);
        if (child == 0) continue;
        const Vec3 ray = read_vec3(rdram, rl::directions + 12 * i);
        fn::mtx_xform_point(rdram, ctx, ptr(m), ray.x, ray.y, ray.z, into(dir), into(dir + 4), into(dir + 8));
        const Vec3 d = read_vec3(rdram, dir);
        const bool struck = U32(fn::col_segment_test(rdram, ctx, c.x, c.y, c.z, d.x, d.y, d.z, nullptr, nullptr, into(hit), into(hit + 4),
                                                     into(hit + 8), into(hit + 12), nullptr, nullptr, 0.0f)) != 0;
        // A child whose light is gone has nothing to place.
        const vaddr light = read_u32(rdram, child + 0x14);
        if (light == 0) continue;
        if (!struck) {
            write_u8(rdram, light + rl::light_off, 1);
            continue;
        }
        write_u8(rdram, light + rl::light_off, 0);
        // The light keeps whole 16-bit coordinates; the fraction is dropped toward zero, so -12.7
        // becomes -12.
        write_u16(rdram, light + rl::light_x, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, hit))));
        write_u16(rdram, light + rl::light_y, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, hit + 4))));
        write_u16(rdram, light + rl::light_z, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, hit + 8))));
        // A product past 255 keeps its low byte.
        const float value = load(rdram, o, rl::level_factor) * read_f32(rdram, hit + 12);
        write_u8(rdram, light + rl::light_level, static_cast<uint8_t>(float_to_unsigned(value)));
    }
}

RECOMP_FUNC void ray_lights_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    // Messages 48 and 49 switch the rays on and off and carry a key, so only an object with that
    // key reacts. Message 50 replaces the three spin rates and the level factor, while 78 restores
    // the rates from game data but leaves the factor alone. 79 destroys the object without a key
    // test.
    switch (U32(ctx->r6) & 0xFF) {
        case 50:
            for (uint32_t i = 0; i < 3; i++) write_u32(rdram, o + rl::spin + 4 * i, read_u32(rdram, data + 4 * i));
            store(rdram, o, rl::level_factor, read_f32(rdram, data + 12));
            break;
        case 48:
            if (read_u32(rdram, data) == load(rdram, o, rl::owner_key)) store(rdram, o, rl::flags, load(rdram, o, rl::flags) | rl::on);
            break;
        case 49:
            if (read_u32(rdram, data) == load(rdram, o, rl::owner_key)) {
                store(rdram, o, rl::flags, static_cast<uint8_t>(load(rdram, o, rl::flags) & ~rl::on));
            }
            break;
        case 78:
            for (uint32_t i = 0; i < 3; i++) write_u32(rdram, o + rl::spin + 4 * i, read_u32(rdram, rl::reset_rates + 4 * i));
            break;
        case 79: fn::object_destroy(rdram, ctx, into(o)); break;
        default: break;
    }
}

RECOMP_FUNC void ray_lights_destroy_children(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    for (uint32_t i = 0; i < rl::child_count; i++) {
        const vaddr child = read_u32(rdram, o + rl::children + 4 * i);
        if (child != 0) fn::object_destroy(rdram, ctx, into(child));
    }
}

RECOMP_FUNC void ray_lights_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The children go first because their addresses are read from this object's memory.
    fn::ray_lights_destroy_children(rdram, ctx, ptr(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

RECOMP_FUNC void ray_lights_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::ray_lights_destroy_children(rdram, ctx, ptr(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void strobe_spawn(uint8_t* rdram, recomp_context* ctx) {
    const auto life = static_cast<int16_t>(U32(ctx->r4));
    // In the MIPS o32 convention floats that follow an integer first argument travel in the
    // integer registers, hence the bit casts; arguments from the fifth on are on the stack.
    const float on = bits_float(ctx->r5), off = bits_float(ctx->r6);
    const auto alpha_on = static_cast<uint8_t>(U32(ctx->r7));
    const auto alpha_off = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(int32_t{life}), 0xFFFFFFFFu,
                                                uint32_t{sb::update_handler}, uint32_t{sb::draw_handler}, 1u,
                                                uint32_t{sb::kind}, sb::payload_size, tag, group));
    // A failed spawn returns before the count is raised, so only strobes that exist are counted.
    if (o == 0) return;
    for (uint32_t i = 0; i < sb::payload_size / 4; i++) write_u32(rdram, o + 0x28 + 4 * i, 0);
    store(rdram, o, sb::state, uint8_t{0});
    store(rdram, o, sb::phase, 0.0f);
    store(rdram, o, sb::on_time, on);
    store(rdram, o, sb::off_time, off);
    store(rdram, o, sb::period, on + off);
    store(rdram, o, sb::alpha_on, alpha_on);
    store(rdram, o, sb::alpha_off, alpha_off);
    write_u8(rdram, strobe_live_count, static_cast<uint8_t>(read_u8(rdram, strobe_live_count) + 1));
}

RECOMP_FUNC void strobe_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // With 1 on and 2 off the period is 3: a phase of 2.5 plus a frame of 1 gives 3.5, wraps to
    // 0.5 and falls in the lit part. The subtraction repeats so that a frame longer than a period
    // still ends inside one.
    float phase = load(rdram, o, sb::phase) + f32(rdram, af::frame_time);
    const float period = load(rdram, o, sb::period);
    if (period < phase) {
        // A period of 0 or less cannot bring the phase back; one step then.
        do phase -= period;
        while (phase > period && period > 0.0f);
    }
    store(rdram, o, sb::phase, phase);
    if (phase <= load(rdram, o, sb::on_time)) {
        store(rdram, o, sb::state, uint8_t{1});
        fn::ambient_color_request(rdram, ctx, white, white, white, strobe_priority);
    } else {
        store(rdram, o, sb::state, uint8_t{0});
    }
}

RECOMP_FUNC void strobe_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), o = U32(ctx->r5);
    // The view index is the low half of the register, sign-extended, so 0xFFFF becomes -1.
    const auto view = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    const bool on = load(rdram, o, sb::state) == 1;
    const uint32_t alpha = on ? load(rdram, o, sb::alpha_on) : load(rdram, o, sb::alpha_off);
    const uint32_t grey = on ? 255 : 0;
    ctx->r2 = reg_of(fn::viewport_fill_rect(rdram, ctx, into(dl), alpha, grey, grey, grey, view));
}

RECOMP_FUNC void strobe_count_release(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    // Pairs with the increment in strobe_spawn: both destroy handlers call it once, before the
    // object goes.
    write_u8(rdram, strobe_live_count, static_cast<uint8_t>(read_u8(rdram, strobe_live_count) - 1));
}

RECOMP_FUNC void strobe_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // Copied out before the first call, since r4 is an argument register that a MIPS callee may
    // change.
    const vaddr o = U32(ctx->r4);
    fn::strobe_count_release(rdram, ctx);
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void strobe_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::strobe_count_release(rdram, ctx);
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

RECOMP_FUNC void strobe_spawner_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t left = load(rdram, o, sw::countdown) - read_s32(rdram, af::frame_ticks);
    store(rdram, o, sw::countdown, left);
    // Fires below 0, not at 0: 2 left minus 2 ticks waits one more frame.
    if (left >= 0) return;
    // A range of -1 in the payload yields the base (logged) instead of a trap.
    const auto life = static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, o, sw::life_base), load(rdram, o, sw::life_range)));
    // The new strobe takes over the spawner's own tag and group, read from bytes 0x0C and 0x01.
    fn::strobe_spawn(rdram, ctx, static_cast<uint32_t>(int32_t{life}), load(rdram, o, sw::on_time),
                     load(rdram, o, sw::off_time), uint32_t{load(rdram, o, sw::alpha_on)},
                     uint32_t{load(rdram, o, sw::alpha_off)}, uint32_t{read_u8(rdram, o + 0x0C)},
                     uint32_t{read_u8(rdram, o + 0x01)});
    // Drawn afresh whether or not the spawn succeeded; the overshoot below 0 is not carried over.
    store(rdram, o, sw::countdown, draw_range(rdram, ctx, load(rdram, o, sw::interval_base), load(rdram, o, sw::interval_range)));
}

RECOMP_FUNC void ambient_flicker_update_a(uint8_t* rdram, recomp_context* ctx) {
    flicker(rdram, ctx, 50.0f, 100.0f, 123.0f, fl::rate_a);
}

RECOMP_FUNC void ambient_flicker_update_b(uint8_t* rdram, recomp_context* ctx) {
    flicker(rdram, ctx, 86.0f, 170.0f, 255.0f, fl::rate_b);
}

RECOMP_FUNC void ambient_colour_cycle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    uint32_t channel[3];
    for (uint32_t c = 0; c < 3; c++) {
        const float s = fn::sinf(rdram, ctx, read_f32(rdram, o + cc::phase + 4 * c));
        // Base 128 with amplitude 100 swings between 28 and 228. The mask keeps the low byte, so
        // base plus amplitude has to stay under 256 for a smooth cycle: 128 + 200 = 328 would come
        // out as 72.
        const float value = s * read_f32(rdram, o + cc::amplitude + 4 * c) + read_f32(rdram, o + cc::base + 4 * c);
        channel[c] = float_to_unsigned(value) & 0xFF;
    }
    fn::ambient_color_request(rdram, ctx, channel[0], channel[1], channel[2], ambient_priority);
    const float dt = f32(rdram, af::frame_time);
    for (uint32_t c = 0; c < 3; c++) {
        const vaddr phase = o + cc::phase + 4 * c;
        const float next = read_f32(rdram, phase) + read_f32(rdram, o + cc::rate + 4 * c) * dt;
        write_f32(rdram, phase, fn::wrap_angle_360(rdram, ctx, next));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_flash_controller_update, 0x150C73E0, 0),
    GAME_FUNC(ambient_flicker_update_a, 0x150D149C, 0),
    GAME_FUNC(ambient_flicker_update_b, 0x150D1B40, 0),
    GAME_FUNC(ray_lights_update, 0x150D1C30, 0),
    GAME_FUNC(ray_lights_message, 0x150D1F6C, 0),
    GAME_FUNC(ray_lights_destroy_children, 0x150D2054, 0),
    GAME_FUNC(ray_lights_destroy_free, 0x150D20B0, 0),
    GAME_FUNC(ray_lights_destroy_retire, 0x150D20DC, 0),
    GAME_FUNC(strobe_spawn, 0x150D2110, 0),
    GAME_FUNC(strobe_update, 0x150D21CC, 0),
    GAME_FUNC(strobe_destroy_retire, 0x150D227C, 0),
    GAME_FUNC(strobe_destroy_free, 0x150D22A8, 0),
    GAME_FUNC(strobe_count_release, 0x150D22D4, 0),
    GAME_FUNC(strobe_draw, 0x150D22F4, 0),
    GAME_FUNC(strobe_spawner_update, 0x150D2374, 0),
    GAME_FUNC(ambient_colour_cycle_update, 0x150D2450, 0),
};
} // namespace

extern const FunctionTable light_flash_functions = functions;

} // namespace game
