// The staged scenery break (kind 56). Every step scales by the number of
// characters working at it anywhere in the level; with none, nothing moves.
// A stage whose DbObject the level lacks is skipped: no switch is written
// for it and its sounds play at the origin.
#include "game/behaviours/block4/stage_break.h"

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/lights/view_shake.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {

namespace sb = stage_break;
namespace sd = stage_break_data;
namespace so = simple_object;
namespace cr = character_record;
namespace pt = particle_template;
namespace et = effect_template;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr vaddr zero_angles = 0x800A5480;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// Counts the character slots whose type, animation halfword and byte at +0x222 all match. The
// count multiplies both the timer steps and the effect gains, so two workers double the pace.
uint32_t workers(uint8_t* rdram) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < character_data::searched_slots; i++) {
        const vaddr c = character_data::character_records + cr::size * i;
        if (load(rdram, c, cr::type) == sb::worker_type && read_u16(rdram, c + 0x84) == sb::worker_animation &&
            read_u8(rdram, c + 0x222) == 0) {
            n++;
        }
    }
    return n;
}

// Returns 0 for a stage number out of range as well as for an empty entry, so callers need just
// one null test.
vaddr stage_object(uint8_t* rdram, vaddr p, uint32_t stage) {
    return stage < sb::stage_count ? read_u32(rdram, p + sb::stages + 4 * stage) : 0;
}

// Writing 1 switches the stage's object off and 0 switches it on; a null object is passed over.
void switch_stage(uint8_t* rdram, vaddr p, uint32_t stage, uint8_t off) {
    if (const vaddr d = stage_object(rdram, p, stage)) write_u8(rdram, d + sd::dbobj_switch, off);
}

// Uses the stage stored at the moment of the call, so a caller that also advances the stage
// decides by its order which object is heard. The position is three signed halfwords, widened with
// their sign before being passed as words.
void sound_at_stage(uint8_t* rdram, recomp_context* ctx, vaddr p, uint32_t id) {
    const vaddr d = stage_object(rdram, p, load(rdram, p, sb::stage));
    const auto at = [&](uint32_t i) { return d != 0 ? U32(int32_t{read_s16(rdram, d + 0x10 + 2 * i)}) : 0u; };
    fn::sound_play_3d(rdram, ctx, id, 24000u, 0u, 0u, U32(-1), at(0), at(1), at(2), 500u, 1000u);
}

// Builds the descriptor on the stack and passes on two bytes of the object, at +0x0C and +0x01,
// the same pair the flashes receive as tag and group.
void rumble(uint8_t* rdram, recomp_context* ctx, vaddr o, int16_t duration, uint8_t strength) {
    namespace rd = rumble_descriptor;
    StackFrame frame(rdram, ctx, rd::size);
    const vaddr d = frame.at(0);
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    store(rdram, d, rd::flags, uint8_t{1});
    store(rdram, d, rd::duration, duration);
    store(rdram, d, rd::strength, strength);
    store(rdram, d, rd::mask, uint8_t{1});
    store(rdram, d, rd::handler, int8_t{-1});
    fn::rumble_start(rdram, ctx, ptr(d), 0u, uint32_t{read_u8(rdram, o + 0x0C)}, uint32_t{read_u8(rdram, o + 0x01)});
}

// A point of the half ring; its byte angle is returned.
int32_t arc_point(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr out) {
    // Bit 0 of the options mirrors the arc by negating the angle.
    const int32_t s = (load(rdram, p, sb::options) & 1) != 0 ? -1 : 1;
    // The draw gives -220 to -95 before the sign is applied, or 95 to 220 when mirrored: 126 steps
    // of a 256-step turn.
    const int32_t angle = static_cast<int16_t>((static_cast<int32_t>(draw_u32(rdram, ctx) % 126) - 220) * s);
    // This call writes x and z relative to the centre, so the centre must be added afterwards. The
    // height starts from a fixed 30 and takes nothing from the object.
    fn::polar_to_xz(rdram, ctx, U32(angle), load(rdram, p, sb::radius), into(out), into(out + 8));
    write_f32(rdram, out + 4, 30.0f + 150.0f * draw_unit(rdram, ctx));
    write_f32(rdram, out, read_f32(rdram, out) + load(rdram, p, sb::centre_x));
    write_f32(rdram, out + 8, read_f32(rdram, out + 8) + load(rdram, p, sb::centre_z));
    return angle;
}

void direction(uint8_t* rdram, recomp_context* ctx, int32_t yaw, int32_t pitch, float speed, vaddr out) {
    fn::dir_from_angles(rdram, ctx, U32(yaw), U32(pitch), speed, into(out));
}

// Spawns a batch of 5 to 11 particles from one arc point. The template is filled once, and the
// loop overwrites just the fields that differ between particles.
void particles(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    // The frame is two words larger than the template because the clearing loop below runs one
    // word past pt::size.
    StackFrame frame(rdram, ctx, pt::size + 8);
    const vaddr t = frame.at(0);
    const uint32_t count = 5 + draw_u32(rdram, ctx) % 7;
    for (uint32_t i = 0; i < pt::size + 4; i += 4) write_u32(rdram, t + i, 0);
    // Taking 7 off here and adding 0 to 15 in the loop spreads the yaw from 7 below the arc angle
    // to 8 above it.
    const int32_t base = arc_point(rdram, ctx, p, t + pt::position) - 7;
    store(rdram, t, pt::radius, 1.0f);
    store(rdram, t, pt::rebound, 1.0f);
    write_vec3(rdram, t + pt::scale, {1.0f, 1.0f, 1.0f});
    store(rdram, t, pt::flags, 0x39E8u);
    store(rdram, t, pt::sprite, uint16_t{134});
    store(rdram, t, pt::alpha, 255);
    store(rdram, t, pt::motion, 8);
    store(rdram, t, pt::light_mode, 2);
    store(rdram, t, pt::fade_start, 12);
    store(rdram, t, pt::fade_factor, 21);
    // A run of floats: scale base and range, spin base and range, then gravity range and base.
    const vaddr q = sd::particle_scale;
    for (uint32_t n = 0; n < count; n++) {
        store(rdram, t, pt::life, static_cast<int16_t>(35 + (draw_u32(rdram, ctx) & 15)));
        const float scale = k(rdram, q) + draw_unit(rdram, ctx) * k(rdram, q + 4);
        store(rdram, t, pt::width, scale);
        store(rdram, t, pt::height, scale);
        for (uint32_t a = 0; a < 3; a++) write_f32(rdram, t + pt::angles + 4 * a, 360.0f * draw_unit(rdram, ctx));
        const int32_t yaw = base + static_cast<int32_t>(draw_u32(rdram, ctx) & 15);
        // Gives a pitch from -63 to -27.
        const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 37) - 63;
        direction(rdram, ctx, yaw, pitch, 10.0f + 8.0f * draw_unit(rdram, ctx), t + pt::velocity);
        write_f32(rdram, t + pt::spin, k(rdram, q + 8) + draw_unit(rdram, ctx) * k(rdram, q + 12));
        write_f32(rdram, t + pt::spin + 4, 0.0f);
        write_f32(rdram, t + pt::spin + 8, k(rdram, q + 8) + draw_unit(rdram, ctx) * k(rdram, q + 12));
        // The gravity pair is stored the other way round from the scale and spin pairs: its base
        // is at +20 and its range at +16.
        store(rdram, t, pt::gravity, k(rdram, q + 20) + draw_unit(rdram, ctx) * k(rdram, q + 16));
        fn::particle_spawn(rdram, ctx, ptr(t), 3u, 1u, nullptr, 0u, 255u, 1u);
    }
}

// Works like the particle batch, with 7 to 19 textured pieces thrown from one arc point through a
// shared template.
void pieces(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    const uint32_t count = 7 + draw_u32(rdram, ctx) % 13;
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    // With the 0 to 8 added in the loop, the yaw stays within 4 steps either side of the arc
    // angle.
    const int32_t base = arc_point(rdram, ctx, p, t + et::position) - 4;
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x009F0600u);
    store(rdram, t, et::combiner, 68);
    store(rdram, t, et::render_mode, 4);
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + et::colour_a.offset + i, 255);
    store(rdram, t, et::animation, 134);
    store(rdram, t, et::fade_start, 8);
    store(rdram, t, et::fade_rate, 31);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + et::draw_offset + i, read_u32(rdram, zero_angles + i));
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 5);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
    for (uint32_t n = 0; n < count; n++) {
        store(rdram, t, et::timer, static_cast<int16_t>(30 + draw_u32(rdram, ctx) % 21));
        // The largest result is 100 + 155 = 255, which just fits the byte; a wider range would
        // wrap to a faint alpha.
        store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 156));
        const float size = 70.0f + 110.0f * draw_unit(rdram, ctx);
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        // Flags start again from the constant for each piece, so mirror bits drawn for the
        // previous one don't carry over. The two draws give four possible orientations.
        uint32_t flags = 0x0001C207;
        if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_y;
        if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_x;
        store(rdram, t, et::flags, flags);
        const int32_t yaw = base + static_cast<int32_t>(draw_u32(rdram, ctx) % 9);
        const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) & 7) - 16;
        direction(rdram, ctx, yaw, pitch, 6.0f + 10.0f * draw_unit(rdram, ctx), t + et::velocity);
        store(rdram, t, et::vertical_acceleration,
              k(rdram, sd::piece_gravity) + draw_unit(rdram, ctx) * k(rdram, sd::piece_gravity + 4));
        fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, 255u, 1u);
    }
}

// Makes a single burst per call. The frame holds two three-float vectors, the position at 0 and
// the direction at 12.
void burst(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr at = frame.at(0), dir = frame.at(12);
    const int32_t a = arc_point(rdram, ctx, p, at);
    const int32_t yaw = a - 4 + static_cast<int32_t>(draw_u32(rdram, ctx) % 9);
    const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) & 7) - 16;
    direction(rdram, ctx, yaw, pitch, 4.0f + 6.0f * draw_unit(rdram, ctx), dir);
    // These draws go into named locals because C++ doesn't fix the order in which call arguments
    // are evaluated; drawn inside the call, the random values could land in different parameters.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t k1 = draw_u32(rdram, ctx), k2 = draw_u32(rdram, ctx);
    const vaddr f = sd::burst_floats;  // grow, tail, gravity range, gravity base
    fn::effect_burst_random(rdram, ctx, 8u, ptr(at), ptr(dir), 200.0f + 200.0f * r1, read_f32(rdram, f), read_f32(rdram, f + 4),
                            k(rdram, f + 12) + r2 * k(rdram, f + 8), 35 + k1 % 21, 100 + k2 % 121, 50u, 5u, 0u, 255u,
                            1u);
}

// Returns how many spawns this frame earns, usually with a fraction: a base of 0.2 plus a drawn
// 0.1, at frame time 1 with 2 workers, gives 0.6.
float stream_gain(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b, uint32_t n) {
    return (k(rdram, a) + draw_unit(rdram, ctx) * k(rdram, b)) * k(rdram, frame_time) * static_cast<float>(n);
}

} // namespace

// The key goes in the first word, where the pulse branch of stage_break_message reads it. The
// message lives in this stack frame, so it's valid only until the broadcast returns.
RECOMP_FUNC void stage_break_pulse_send(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t key = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 8);
    write_u32(rdram, frame.at(0), key);
    fn::broadcast_event(rdram, ctx, ptr(frame.at(0)), sb::pulse);
}

RECOMP_FUNC void stage_break_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload, data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Other event codes are dropped here, and the data address is checked for 8 bytes before
    // either branch reads through it.
    if ((code != sb::finish && code != sb::pulse) || !in_ram(data, 8)) return;
    if (code == sb::finish) {
        // Finish messages are matched by the id byte at +4, while pulses are matched by the whole
        // key word at +0.
        if (read_u8(rdram, data + 4) != load(rdram, p, sb::id)) return;
        // Jumps straight to the end state with no sound or rumble. Storing the last stage also
        // stops the stage timer in later steps.
        for (uint32_t s = 0; s < sb::last_stage; s++) switch_stage(rdram, p, s, 1);
        switch_stage(rdram, p, sb::last_stage, 0);
        store(rdram, p, sb::stage, static_cast<uint8_t>(sb::last_stage));
        return;
    }
    if (read_u32(rdram, data) == load(rdram, p, sb::key)) fn::stage_break_step(rdram, ctx, into(o));
}

// Advances one break by a frame: first the stage timer, then the rumble timer, then the four
// effect streams. With no workers it returns before touching the timers or the stored fractions,
// so work resumes where it stopped.
RECOMP_FUNC void stage_break_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    const uint32_t n = workers(rdram);
    if (n == 0) return;
    // Two frame ticks with three workers take 6 off both timers.
    const int32_t ticks = static_cast<int32_t>(read_u32(rdram, frame_ticks) * n);
    // Once the last stage is reached this block is skipped, but rumbles and effects go on while
    // anyone works.
    if (load(rdram, p, sb::stage) < sb::last_stage) {
        const int16_t timer = static_cast<int16_t>(load(rdram, p, sb::stage_timer) - ticks);
        store(rdram, p, sb::stage_timer, timer);
        // A timer at exactly 0 waits for another step. The overshoot is dropped when the timer is
        // refilled, so one step advances at most one stage.
        if (timer < 0) {
            // Played before the stage changes, so it comes from the object about to be switched
            // off. The ids run from 691 to 693.
            sound_at_stage(rdram, ctx, p, 691 + draw_u32(rdram, ctx) % 3);
            const uint32_t stage = load(rdram, p, sb::stage);
            switch_stage(rdram, p, stage, 1);
            store(rdram, p, sb::stage, static_cast<uint8_t>(stage + 1));
            // The enclosing test keeps the stage below the last one, so stage + 1 is at most
            // sb::last_stage.
            switch_stage(rdram, p, stage + 1, 0);
            fn::func_15164F0C(rdram, ctx, 7u, 0u, nullptr, uint32_t{read_u8(rdram, o + 0x0C)},
                              uint32_t{read_u8(rdram, o + 0x01)});
            rumble(rdram, ctx, o, 25, 8);
            store(rdram, p, sb::stage_timer, static_cast<int16_t>(70 + draw_u32(rdram, ctx) % 31));
        }
    }
    const int16_t rumble_left = static_cast<int16_t>(load(rdram, p, sb::rumble_timer) - ticks);
    store(rdram, p, sb::rumble_timer, rumble_left);
    if (rumble_left < 0) {
        // Drawn in its own statement so that the duration, 10 to 30, takes its random value before
        // the strength, 1 to 4.
        const int16_t duration = static_cast<int16_t>(10 + draw_u32(rdram, ctx) % 21);
        rumble(rdram, ctx, o, duration, static_cast<uint8_t>(1 + (draw_u32(rdram, ctx) & 3)));
        sound_at_stage(rdram, ctx, p, 1750 + (draw_u32(rdram, ctx) & 3));
        // The next rumble comes after 150 to 300 ticks, which pass faster with more workers.
        store(rdram, p, sb::rumble_timer, static_cast<int16_t>(150 + draw_u32(rdram, ctx) % 151));
    }
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    StackFrame frame(rdram, ctx, 16);
    const vaddr at = frame.at(0);
    // The stored value carries the unspent fraction between steps. With 0.7 kept and 1.6 gained,
    // 2.3 spawns two flashes and leaves 0.3; exactly 1.0 is held over.
    float acc = load(rdram, p, sb::flashes) + stream_gain(rdram, ctx, sd::flash_rate, sd::flash_range, n);
    for (; acc > 1.0f; acc -= 1.0f) {
        arc_point(rdram, ctx, p, at);
        fn::flash_burst_spawn(rdram, ctx, ptr(at), tag, group);
    }
    store(rdram, p, sb::flashes, acc);
    // Particles use the flashes' base rate with their own range, so a change to sd::flash_rate
    // alters both streams.
    acc = load(rdram, p, sb::particles) + stream_gain(rdram, ctx, sd::flash_rate, sd::particle_range, n);
    for (; acc > 1.0f; acc -= 1.0f) particles(rdram, ctx, p);
    store(rdram, p, sb::particles, acc);
    acc = load(rdram, p, sb::pieces) + stream_gain(rdram, ctx, sd::piece_rate, sd::piece_range, n);
    for (; acc > 1.0f; acc -= 1.0f) pieces(rdram, ctx, p);
    store(rdram, p, sb::pieces, acc);
    acc = load(rdram, p, sb::bursts) + stream_gain(rdram, ctx, sd::burst_rate, sd::burst_range, n);
    for (; acc > 1.0f; acc -= 1.0f) burst(rdram, ctx, p);
    store(rdram, p, sb::bursts, acc);
}

// Finishes two breaks with one command. The pair number picks two neighbouring id bytes, so pair 3
// reads bytes 6 and 7, and each id is broadcast in its own message.
RECOMP_FUNC void stage_break_finish_command(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pair = U32(ctx->r4) & 0xFF;
    StackFrame frame(rdram, ctx, 8);
    for (uint32_t i = 0; i < 2; i++) {
        // Clearing both words on each pass leaves the id byte as the one value set in the message.
        write_u32(rdram, frame.at(0), 0);
        write_u32(rdram, frame.at(4), 0);
        write_u8(rdram, frame.at(4), read_u8(rdram, sd::pair_ids + 2 * pair + i));
        fn::broadcast_event(rdram, ctx, ptr(frame.at(0)), sb::finish);
    }
}

// Does nothing itself, but both destroy routines call it before handing the object to the simple
// object code.
RECOMP_FUNC void stage_break_release(uint8_t*, recomp_context*) {}

RECOMP_FUNC void stage_break_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // The address is copied out of r4 first, since the registers in ctx are shared with the
    // routines called next.
    const vaddr object = U32(ctx->r4);
    fn::stage_break_release(rdram, ctx);
    fn::simple_object_destroy_retire(rdram, ctx, into(object));
}

RECOMP_FUNC void stage_break_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::stage_break_release(rdram, ctx);
    fn::simple_object_destroy_free(rdram, ctx, ptr(object));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stage_break_pulse_send, 0x150F884C, 48),
    GAME_FUNC(stage_break_message, 0x150F887C, 176),
    GAME_FUNC(stage_break_step, 0x150F892C, 3572),
    GAME_FUNC(stage_break_finish_command, 0x150F9720, 104),
    GAME_FUNC(stage_break_release, 0x150F9788, 12),
    GAME_FUNC(stage_break_destroy_retire, 0x150F9794, 44),
    GAME_FUNC(stage_break_destroy_free, 0x150F97C0, 44),
};
} // namespace

extern const FunctionTable stage_break_functions = functions;

} // namespace game
