// Tracer shots and trail particles. A tracer shot traces its path once when
// fired, then a fast particle flies along it, striking the characters in its
// way, and lays a pulsing quad every 70 units; a trail particle follows a
// moving source and lays one every 20. The quads grow and shrink on a sine
// and fade out by their own time left.
#include "game/behaviours/block4/tracer_shots.h"

#include <algorithm>

#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/characters/attacks.h"

namespace game {

namespace {

namespace tsd = tracer_shot_data;
namespace ts = tracer_shot;

// Read as a float: the time the current frame covers. Ages, times left and the phase of a pulse
// are counted in its unit, so the 27.0f life in lay_pulse is in that unit too.
constexpr vaddr frame_time = 0x800BE9A4;
// Object offsets of a particle: its template sits at +0x10.
constexpr uint32_t p_angles = 0x20, p_position = 0x38, p_velocity = 0x44, p_shooter = 0x7C, p_sound = 0x88,
                   p_tail = 0x170;

float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
// The game function leaves its float in f0, so the register is read at once, before another call
// can overwrite it.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
void clear(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) write_u8(rdram, at + k, 0);
}
void copy_bytes(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) write_u8(rdram, to + k, read_u8(rdram, from + k));
}
void set3(uint8_t* rdram, vaddr at, float x, float y, float z) {
    write_f32(rdram, at, x);
    write_f32(rdram, at + 4, y);
    write_f32(rdram, at + 8, z);
}

// The look of one pulsing quad: where its alpha and pulse come from.
struct PulseLook {
    // These are addresses of floats, not values. lay_pulse reads alpha_scale once for the first
    // alpha and copies the other four into the sprite's tail, where sprite_pulse_update finds
    // them.
    vaddr alpha_scale, phase, phase_speed, base, amplitude;
};

// A pulsing quad at a trail point with its 44-byte tail; one that cannot be
// made is left out.
void lay_pulse(uint8_t* rdram, recomp_context* ctx, vaddr at, vaddr right, vaddr up, float age, const PulseLook& look,
               uint32_t tag, uint32_t group) {
    // Template and tail share one stack block that ends with this call, so the tail must be copied
    // into the sprite before returning.
    StackFrame frame(rdram, ctx, sprite_template::size + pulse_sprite_tail::size);
    const vaddr t = frame.at(0), tail = frame.at(sprite_template::size);
    clear(rdram, t, sprite_template::size);
    write_u8(rdram, t, 122);
    write_u16(rdram, t + 0x02, 0x4404);
    write_u16(rdram, t + 0x04, 10);
    write_u32(rdram, t + 0x10, 0xFFFFFFFF);
    copy_bytes(rdram, t + 0x1C, at, 12);
    copy_bytes(rdram, t + 0x28, tsd::pulse_angles, 12);
    set3(rdram, t + 0x34, 1.0f, 1.0f, 1.0f);
    write_u32(rdram, t + 0x40, 0x00CC0008);
    // A quad's 27 units of life count from when the source passed its point, not from when the
    // quad is made. Laid with an age of 3 it starts with 24 left, so quads made in the same frame
    // still fade one after another.
    const float left = 27.0f - age;
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(truncation_to_unsigned(left * f(rdram, look.alpha_scale))));
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 6);
    write_u8(rdram, t + 0x4C, 0xFF);
    // Tail layout, shared with sprite_pulse_update and sprite_axis_quad_vertices: right at 0, up
    // at 0x0C, time left at 0x18, phase at 0x1C, phase speed at 0x20, base at 0x24, amplitude at
    // 0x28. That makes 44 bytes; a field moved here must move in both readers.
    copy_bytes(rdram, tail, right, 12);
    copy_bytes(rdram, tail + 0x0C, up, 12);
    write_f32(rdram, tail + 0x18, left);
    write_u32(rdram, tail + 0x1C, read_u32(rdram, look.phase));
    write_u32(rdram, tail + 0x20, read_u32(rdram, look.phase_speed));
    write_u32(rdram, tail + 0x24, read_u32(rdram, look.base));
    write_u32(rdram, tail + 0x28, read_u32(rdram, look.amplitude));
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(tsd::corner_colours), 36u, 0u, 0u, 33u, 0u, 0u, 0u,
                                                      pulse_sprite_tail::size, tag, group));
    // The create call is given just the size of the tail, so its content goes in afterwards, at
    // +0x110 of the new sprite.
    if (sprite != 0) copy_bytes(rdram, sprite + 0x110, tail, pulse_sprite_tail::size);
}

// A particle template of the trail and the projectile: the fields they share.
void particle_base(uint8_t* rdram, vaddr t, vaddr scale) {
    // This wipes the whole template, so callers must fill in position, life and their other fields
    // after particle_base, not before. The scale argument is the address of one float, used for
    // both size fields.
    clear(rdram, t, particle_template::size);
    write_f32(rdram, t + 0x00, 1.0f);
    write_f32(rdram, t + 0x04, 1.0f);
    write_u32(rdram, t + 0x08, read_u32(rdram, scale));
    write_u32(rdram, t + 0x0C, read_u32(rdram, scale));
    set3(rdram, t + 0x1C, 1.0f, 1.0f, 1.0f);
    copy_bytes(rdram, t + 0x40, tsd::pulse_angles, 12);
    write_u16(rdram, t + 0x56, 47);
    write_u8(rdram, t + 0x60, 255);
    write_u16(rdram, t + 0x72, 1);
    write_u16(rdram, t + 0x74, 255);
}

// Quads and flashes take over the tag and group bytes of the particle that makes them.
uint32_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x0C); }
uint32_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x01); }

} // namespace

RECOMP_FUNC void sprite_pulse_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), tail = s + 0x110;
    const float t = f(rdram, frame_time);
    // The alpha is taken from the time left before this frame is subtracted, so a new quad is
    // drawn at its full starting time first.
    write_u8(rdram, s + 0x5C, static_cast<uint8_t>(float_to_unsigned(f(rdram, tail + 0x18) * f(rdram, tsd::pulse_alpha_scale))));
    // The half size swings around base by amplitude. A tracer shot gives the same value for both,
    // so its quads run from 0 when the sine is -1 to twice that value when it is 1.
    const float half = f(rdram, tail + 0x24) + f(rdram, tail + 0x28) * fn::sinf(rdram, ctx, f(rdram, tail + 0x1C));
    write_f32(rdram, s + 0x2C, half);
    write_f32(rdram, s + 0x30, half);
    // The phase moves on after it has been used, and wrapping keeps it small however long the quad
    // lives.
    write_f32(rdram, tail + 0x1C,
              fn::wrap_angle_360(rdram, ctx, f(rdram, tail + 0x1C) + f(rdram, tail + 0x20) * t));
    const float left = f(rdram, tail + 0x18) - t;
    write_f32(rdram, tail + 0x18, left);
    // The sprite ends once its time is below zero; with exactly 0 left it still gets one more
    // frame.
    ctx->r2 = left < 0.0f ? 0 : 1;
}

RECOMP_FUNC void sprite_axis_quad_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // The corners are built from the right and up axes stored in the tail, so the quad stays
    // square to the path it was laid on. The second argument is passed through untouched.
    ctx->r2 = reg_of(fn::quad_from_axes(rdram, ctx, into(s), ptr(s + 0x110), ptr(s + 0x11C), U32(ctx->r5)));
}

RECOMP_FUNC void impact_ring_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Each initialiser finishes before the next begins, so r1 is drawn first. Written as two calls
    // inside one argument list, their order would be open and the random sequence could change.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    // With both draws at 0.5 the ring gets 10.5 and 105. The constant written as bits is about
    // 0.5119.
    fn::particle_ring_spawn(rdram, ctx, ptr(at), 9.0f + 3.0f * r1, std::bit_cast<float>(0x3F030C35u), 70.0f + 70.0f * r2,
                            0.0f, tag, group);
    fn::light_flash_random_b(rdram, ctx, ptr(at), tag, group);
}

// The source is 24 bytes, a position followed by angles. Its address is kept in the particle and
// read again on each update, so that memory must outlive the particle.
RECOMP_FUNC void type_spawn_particle_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const uint32_t life = U32(ctx->r5) & 0xFFFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, particle_template::size + 4);
    const vaddr t = frame.at(0);
    particle_base(rdram, t, tsd::trail_scale);
    copy_bytes(rdram, t + 0x10, source + 12, 12);
    copy_bytes(rdram, t + 0x28, source, 12);
    write_u32(rdram, t + 0x50, 0x980);
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(life));
    write_u8(rdram, t + 0x61, 20);
    const vaddr p = U32(fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 180u, tag, group));
    if (p == 0) return;
    // The tail starts with the source address, then the next trail point at +4 and the age at
    // +0x10. Starting the trail point at the source's present position means the first quad waits
    // for real movement.
    write_u32(rdram, p + p_tail, source);
    copy_bytes(rdram, p + p_tail + 4, source, 12);
    write_f32(rdram, p + p_tail + 0x10, 0.0f);
}

namespace {
// One frame of a trail particle: it follows its source and lays the quads
// its travel has earned.
void trail_step(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    const vaddr tail = p + p_tail, source = read_u32(rdram, tail);
    copy_bytes(rdram, p + p_position, source, 12);
    copy_bytes(rdram, p + p_angles, source + 12, 12);
    StackFrame frame(rdram, ctx, 48);
    const vaddr delta = frame.at(0), length = frame.at(12), right = frame.at(16), up = frame.at(28);
    // The gap runs from the next trail point to the particle, so it needs the position copied from
    // the source just above. Distance left over from earlier frames is included.
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, delta + 4 * k, f(rdram, p + p_position + 4 * k) - f(rdram, tail + 4 + 4 * k));
    // The age is the time since the source was at the trail point. It is stored before the early
    // returns, so frames that lay nothing still count.
    float age = f(rdram, tail + 0x10) + f(rdram, frame_time);
    write_f32(rdram, tail + 0x10, age);
    // A source that has not left the trail point gives no direction, and the step ends here with
    // the age kept. Otherwise delta becomes a unit vector and length holds the distance.
    if (fn::vec3_normalize(rdram, ctx, ptr(delta), into(delta), into(length), nullptr) == 0) return;
    const float step[3] = {f(rdram, delta) * 20.0f, f(rdram, delta + 4) * 20.0f, f(rdram, delta + 8) * 20.0f};
    float count = f(rdram, length) * f(rdram, tsd::trail_per_unit);
    // Beyond this test count is above 1, so the division below cannot meet a zero.
    if (count <= 1.0f) return;
    // The age is shared evenly over the distance. If trail_per_unit is 1/20, a gap of 70 gives a
    // count of 3.5; with an age of 7 each step takes 2, the three quads get ages 7, 5 and 3, and
    // 10 units with an age of 1 carry over.
    const float time_step = age / count;
    fn::vec3_perpendicular_basis(rdram, ctx, ptr(delta), into(right), into(up));
    const PulseLook look{tsd::trail_alpha_scale, tsd::trail_phase, tsd::trail_phase_speed, tsd::trail_base,
                         tsd::trail_amplitude};
    while (count > 1.0f) {
        // The quad is laid before the point moves on, so the oldest point comes first and gets the
        // largest age.
        lay_pulse(rdram, ctx, tail + 4, right, up, age, look, tag_of(rdram, p), group_of(rdram, p));
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, tail + 4 + 4 * k, f(rdram, tail + 4 + 4 * k) + step[k]);
        count -= 1.0f;
        age -= time_step;
    }
    write_f32(rdram, tail + 0x10, age);
}
} // namespace

RECOMP_FUNC void particle_trail_update(uint8_t* rdram, recomp_context* ctx) {
    trail_step(rdram, ctx, U32(ctx->r4));
    ctx->r2 = 1;  // the particle ends by its life
}

RECOMP_FUNC void tracer_shot_fire(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[20];
    // The twenty words are read before the stack frame is made or a game function is called, since
    // both work on the same ctx that the arguments come from.
    for (unsigned n = 0; n < 20; n++) a[n] = arg_word(rdram, ctx, n);
    const vaddr start = a[0], direction = a[1], aim_point = a[2], aim_direction = a[3];
    const bool aim_unit = (a[4] & 0xFF) != 0;
    const uint32_t tag = a[18] & 0xFF, group = a[19];
    StackFrame frame(rdram, ctx, ts::size + particle_template::size + 40);
    const vaddr tail = frame.at(0), t = frame.at(ts::size), dir = t + particle_template::size, angles = dir + 12;
    clear(rdram, tail, ts::size);
    vaddr plain = 0, aim_dir = 0;
    // An aim line, given as point and direction together, wins over the plain direction, which is
    // then ignored. A vector that cannot be normalised ends the call before anything is spawned.
    if (aim_point != 0 && aim_direction != 0) {
        aim_dir = aim_direction;
        // A set aim_unit promises that the aim direction already has length 1, so it is used where
        // it lies.
        if (!aim_unit) {
            if (fn::vec3_normalize(rdram, ctx, ptr(aim_direction), into(dir), nullptr, nullptr) == 0) return;
            aim_dir = dir;
        }
    } else {
        if (direction != 0) {
            if (fn::vec3_normalize(rdram, ctx, ptr(direction), into(dir), nullptr, nullptr) == 0) return;
            plain = dir;
        }
        if (aim_unit) aim_dir = aim_direction;
    }
    // Bit 0 asks for a flash at the end, bit 1 for striking characters on the way, and bit 2
    // changes one argument of that cast. Arguments of 1, 0 and 1 give 5.
    write_u8(rdram, tail + ts::flags, static_cast<uint8_t>((a[11] & 1) | ((a[12] & 1) << 1) | ((a[13] & 1) << 2)));
    write_u8(rdram, tail + ts::filter, static_cast<uint8_t>(a[15]));
    write_u32(rdram, tail + ts::stored, a[14]);
    // The trace fills in the tail: the direction, distance and time left used from here on come
    // from it, and it may also change the flags. If it returns 0 no shot is made.
    if (fn::ray_trace_segment(rdram, ctx, ptr(a[5]), into(tail), ptr(start), ptr(plain), into(tail + ts::time_left),
                              bits_float(a[7]), a[10] & 0xFF, ptr(aim_point), ptr(aim_dir), into(tail + ts::flags), 1u,
                              bits_float(a[8]), ptr(a[9]), a[15], a[12] & 0xFF, a[13] & 0xFF, 0u, a[17] & 0xFF) == 0) {
        return;
    }
    const vaddr unit = tail + ts::ray_direction;
    // The path is straight, so one pair of axes worked out here serves the quads of the whole
    // flight.
    if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(unit), into(tail + ts::right), into(tail + ts::up)) == 0) return;
    const float time_factor = bits_float(a[7]), speed = bits_float(a[6]);
    // The time factor is time per unit of distance, so this is the time taken over 70 units. It
    // fits the motion when the factor is one over the speed: a speed of 140 and a factor of 1/140
    // give 0.5.
    write_f32(rdram, tail + ts::age_step, 70.0f * time_factor);
    copy_bytes(rdram, tail + ts::next_trail, start, 12);
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, tail + ts::trail_step + 4 * k, f(rdram, unit + 4 * k) * 70.0f);
    write_f32(rdram, tail + ts::speed, speed);
    // A path longer than 150 gets the end flash even if the caller did not ask for it; a shorter
    // one keeps the flags it has.
    if (f(rdram, tail + ts::ray_distance) > 150.0f) write_u8(rdram, tail + ts::flags, read_u8(rdram, tail + ts::flags) | 1);

    particle_base(rdram, t, tsd::shot_scale);
    // The two results land in swapped slots, the second one first, because the template takes them
    // in that order. The third angle stays 0 from the clearing.
    fn::angles_from_vector(rdram, ctx, ptr(unit), into(angles + 4), into(angles));
    write_u32(rdram, t + 0x10, read_u32(rdram, angles));
    write_u32(rdram, t + 0x14, read_u32(rdram, angles + 4));
    copy_bytes(rdram, t + 0x28, start, 12);
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x34 + 4 * k, f(rdram, unit + 4 * k) * speed);
    write_u32(rdram, t + 0x50, 0x120);
    write_u16(rdram, t + 0x54, 300);
    write_u8(rdram, t + 0x61, 19);
    write_u32(rdram, t + 0x6C, a[9]);
    // The shooter's id byte goes along with its address, or 0 when there is no shooter.
    write_u8(rdram, t + 0x70, a[9] != 0 ? read_u8(rdram, a[9] + 0x3B) : 0);
    if (const uint32_t sound = a[16]; sound != 0) {
        // The sound starts before the particle exists because its handle travels in the template,
        // at +0x78. That becomes +0x88 of the particle, where tracer_shot_update reads it to move
        // the sound along.
        const uint32_t handle = U32(fn::sound_play_3d(rdram, ctx, sound, 18000u, U32(-500), 0u, 0xFFFFFFFFu,
                                                      U32(trunc_w_s(f(rdram, start))),
                                                      U32(trunc_w_s(f(rdram, start + 4))),
                                                      U32(trunc_w_s(f(rdram, start + 8))), 1000u, 2000u));
        write_u32(rdram, t + 0x78, handle);
    }
    const vaddr p = U32(fn::particle_spawn(rdram, ctx, ptr(t), 0u, 0u, nullptr, ts::size, tag, group));
    if (p != 0) copy_bytes(rdram, p + p_tail, tail, ts::size);
}

RECOMP_FUNC void tracer_shot_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), tail = p + p_tail;
    const float ft = f(rdram, frame_time);
    // The last step is cut to the time left, so the shot stops at the end of its traced path. With
    // a frame of 2 and 0.5 left, it moves for 0.5.
    const float dt = std::min(ft, f(rdram, tail + ts::time_left));
    const uint32_t tag = tag_of(rdram, p), group = group_of(rdram, p);
    if (const uint32_t handle = read_u32(rdram, p + p_sound); handle != 0) {
        fn::sound_update_pan(rdram, ctx, handle, U32(trunc_w_s(f(rdram, p + p_position))) & 0xFFFF,
                             U32(trunc_w_s(f(rdram, p + p_position + 4))) & 0xFFFF,
                             U32(trunc_w_s(f(rdram, p + p_position + 8))) & 0xFFFF);
    }
    const float step = f(rdram, tail + ts::speed) * dt;
    const uint8_t flags = read_u8(rdram, tail + ts::flags);
    int32_t result = 1;
    if ((flags & 2) != 0) {
        StackFrame frame(rdram, ctx, ray_hit::size);
        const vaddr hit = frame.at(0);
        clear(rdram, hit, ray_hit::size);
        const vaddr shooter = read_u32(rdram, p + p_shooter);
        const auto value = [&](vaddr at) { return read_f32(rdram, at); };
        const vaddr start = p + p_position, direction = tail + ts::ray_direction;
        // The cast covers just this frame's step and starts from the position before the move, so
        // casts of successive frames join end to end. Moving the particle first would leave a gap.
        // The filter byte is sign-extended, so 255 goes out as -1.
        fn::ray_cast_world_chars(rdram, ctx, ptr(shooter), value(start), value(start + 4), value(start + 8),
                             value(direction), value(direction + 4), value(direction + 8), into(hit), step, 1u, 0u,
                     (flags & 4) == 0 ? 1u : 0u, static_cast<uint32_t>(static_cast<int8_t>(read_u8(rdram, tail + ts::filter))),
                     0u, 0u);
        if (load(rdram, hit, ray_hit::kind) >= 2) {
            fn::char_take_hit_effects(rdram, ctx, into(read_u32(rdram, hit)), ptr(shooter), ptr(hit + 0x08), ptr(hit + 0x20),
                                      ptr(hit), 26u, ptr(tail + ts::ray_direction), tag, group);
            if ((flags & 1) != 0) fn::impact_ring_flash(rdram, ctx, ptr(hit + 0x08), tag, group);
            // The shot ends here, but the code below still moves it and lays the quads earned by
            // this step.
            result = 0;
        }
    }
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(rdram, p + p_position + 4 * k, f(rdram, p + p_position + 4 * k) + f(rdram, p + p_velocity + 4 * k) * dt);
    }
    // A shot that has struck a character skips this, so it cannot flash a second time at the end
    // of its path. The flash here uses the position after the move.
    if (result == 1) {
        const float left = f(rdram, tail + ts::time_left) - ft;
        write_f32(rdram, tail + ts::time_left, left);
        if (left <= 0.0f) {
            result = 0;
            if ((flags & 1) != 0) fn::impact_ring_flash(rdram, ctx, ptr(p + p_position), tag, group);
        }
    }
    float distance = f(rdram, tail + ts::distance) + step, age = f(rdram, tail + ts::age) + dt;
    float n = distance * f(rdram, tsd::shot_per_unit);
    // The size is passed as both base and amplitude, which lets the quads shrink to nothing at the
    // low point of the sine.
    const PulseLook look{tsd::shot_alpha_scale, tsd::shot_phase, tsd::shot_phase_speed, tsd::shot_size, tsd::shot_size};
    // If shot_per_unit is 1/70, a distance of 200 gives n of about 2.86: two quads are laid and 60
    // units stay for the next frame. The age drops by age_step per quad, so later points get
    // younger quads.
    while (n > 1.0f) {
        lay_pulse(rdram, ctx, tail + ts::next_trail, tail + ts::right, tail + ts::up, age, look, tag, group);
        distance -= 70.0f;
        age -= f(rdram, tail + ts::age_step);
        for (uint32_t k = 0; k < 3; k++) {
            write_f32(rdram, tail + ts::next_trail + 4 * k,
                      f(rdram, tail + ts::next_trail + 4 * k) + f(rdram, tail + ts::trail_step + 4 * k));
        }
        n -= 1.0f;
    }
    write_f32(rdram, tail + ts::distance, distance);
    write_f32(rdram, tail + ts::age, age);
    // 1 keeps the shot alive, and 0 ends it after a strike or at the end of its time.
    ctx->r2 = static_cast<gpr>(result);
}

namespace {
// Each row ties a function to its game address. A new function needs its own row to be part of the
// exported table.
const GameFunction functions[] = {
    GAME_FUNC(tracer_shot_fire, 0x150F7470, 0),
    GAME_FUNC(tracer_shot_update, 0x150F78B4, 0),
    GAME_FUNC(sprite_pulse_update, 0x150F7E20, 0),
    GAME_FUNC(sprite_axis_quad_vertices, 0x150F7F58, 0),
    GAME_FUNC(impact_ring_flash, 0x150F7F8C, 0),
    GAME_FUNC(type_spawn_particle_a, 0x150F802C, 0),
    GAME_FUNC(particle_trail_update, 0x150F81BC, 0),
};
} // namespace

// A const at namespace scope is private to its file unless declared extern, and this table has to
// be reachable from others.
extern const FunctionTable tracer_shot_functions = functions;

} // namespace game
