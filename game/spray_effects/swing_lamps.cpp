/*
 * Hangs a swinging lamp at a preset position, with a light that follows its tip and a halo beam.
 * Spawning makes the lamp particle, then a light controller that remembers it, then the beam, and
 * stops early if the lamp or the controller cannot be made. The step callback advances the swing
 * angle kept in the particle's tail. The matrix callback and the light follower both build their
 * matrix from that angle through one helper, so the drawn lamp and its light agree. A kick drives
 * the swing up for a while, after which the step eases it back to rest.
 */
#include "game/spray_effects/swing_lamps.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/angles.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/halos.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace sl = swing_lamp;
namespace lb = lamp_light_block;
namespace sd = swing_lamp_data;
namespace pt = particle_template;

constexpr uint32_t lamp_template_size = pt::size;
constexpr uint32_t lamp_flags = 0x900, lamp_region_flag = 0x400, beam_flags = 0x01CD2006;
constexpr int16_t life = 300;
constexpr uint8_t beam_sprite = 105;
// The tip drop is in the lamp's own units and goes through its scaled matrix: at a height scale of
// 2 the tip hangs 300 from the pivot. The other two are used unscaled by that matrix.
constexpr float tip_drop = -150.0f, beam_length = 500.0f, beam_stretch = 65.0f;

RefusalLog preset_log("swing lamp preset outside 0..5: no lamp");

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

// Still the lamp this block was made for: a listed particle of the lamp's
// sprite running the swing step. Once it is gone (or its block reused) the
// light stops following it.
bool is_lamp(uint8_t* rdram, vaddr p) {
    // The address is range-checked before it is read, and the class is checked before the body,
    // because the body fields have meaning just for the two particle classes.
    if (!in_ram(p, sl::end)) return false;
    const uint8_t cls = load(rdram, p, listed_object::class_no);
    if (cls != particle::class_default && cls != particle::class_flagged) return false;
    const vaddr body = p + particle::body;
    return load(rdram, body, pt::sprite) == sl::sprite && load(rdram, body, pt::motion) == sl::step_callback;
}

// The beam's counterpart of is_lamp. Its range also covers the two points that
// swing_lamp_light_follow writes at 0x34 and 0x40.
bool is_beam(uint8_t* rdram, vaddr s) {
    return in_ram(s, 0x170) && load(rdram, s, listed_object::class_no) == sprite_effect::class_86;
}

// The lamp's float matrix: the swing about z, rows scaled by the lamp's
// size and its position as the translation.
FloatMatrix lamp_matrix(uint8_t* rdram, recomp_context* ctx, vaddr lamp) {
    StackFrame frame(rdram, ctx, 64);
    fn::mtx_from_angles(rdram, ctx, into(frame.at(0)), 0.0f, 0.0f, load(rdram, lamp, sl::angle));
    FloatMatrix m = read_float_matrix(rdram, frame.at(0));
    const vaddr body = lamp + particle::body;
    const float sx = load(rdram, body, pt::width), sy = load(rdram, body, pt::height);
    // Scaling the rows applies the size before the rotation, so the lamp keeps its shape at any
    // swing angle. Row 1, its own vertical, takes the height; the other two take the width.
    for (int col = 0; col < 3; col++) {
        m.at(0, col) *= sx;
        m.at(1, col) *= sy;
        m.at(2, col) *= sx;
    }
    const Vec3 p = read_vec3(rdram, body + pt::position);
    m.at(3, 0) = p.x;
    m.at(3, 1) = p.y;
    m.at(3, 2) = p.z;
    return m;
}

void fill_lamp(uint8_t* rdram, vaddr t, vaddr position, float size, vaddr region) {
    // Cleared first, so the list below names just the fields that are not zero.
    zero_words(rdram, t, lamp_template_size / 4);
    fill_block(rdram, t,
               {block_float(0x00, 1.0f), block_float(0x04, 1.0f), block_float(0x08, size), block_float(0x0C, size),
                block_float(0x1C, 1.0f), block_float(0x20, 1.0f), block_float(0x24, 1.0f),
                block_word(0x50, lamp_flags | (region != 0 ? lamp_region_flag : 0)), block_half(0x54, life),
                block_half(0x56, sl::sprite), block_word(0x5C, region), block_byte(0x60, 255),
                block_byte(0x61, sl::step_callback), block_byte(0x68, sl::matrix_callback), block_byte(0x6A, 2),
                block_half(0x72, 1), block_half(0x74, 255)});
    copy_words(rdram, t + pt::position, position, 3);
}

// Fills two blocks for one halo_create call: the sprite template in t and the fixed part of the
// halo tail in follow.
void fill_beam(uint8_t* rdram, vaddr t, vaddr follow, vaddr position, float size, vaddr region) {
    zero_words(rdram, t, sprite_template::size / 4);
    fill_block(rdram, t,
               {block_byte(0x00, beam_sprite), block_byte(0x01, 3), block_half(0x02, 0x3403), block_half(0x04, life),
                block_word(0x10, 0xFFFFFFFF), block_float(0x14, 100.0f), block_float(0x18, 100.0f),
                block_float(0x34, 1.0f), block_float(0x38, 1.0f), block_float(0x3C, 1.0f), block_word(0x40, beam_flags),
                block_byte(0x44, 255), block_byte(0x45, 255), block_byte(0x46, 0), block_byte(0x47, 6),
                block_word(0x48, region), block_byte(0x4C, 255)});
    copy_words(rdram, t + 0x1C, position, 3);
    copy_words(rdram, t + 0x28, position, 3);
    // Overwrites the y just copied, so this line must come after the copy. The second point ends
    // up straight below the first: a lamp at y 800 gives a far end at 300.
    write_f32(rdram, t + 0x2C, read_f32(rdram, position + 4) - beam_length);

    zero_words(rdram, follow, halo_tail::fixed_size / 4);
    // Both beam sizes grow with the lamp's size, and each is written twice to fill a pair of
    // fields.
    const float a = size * k(rdram, sd::beam_size_a), b = size * k(rdram, sd::beam_size_b);
    fill_block(rdram, follow,
               {block_float(0x00, a), block_float(0x04, a), block_float(0x08, b), block_float(0x0C, b),
                block_float(0x10, k(rdram, sd::beam_word_10)), block_float(0x14, 0.25f), block_float(0x48, 1.0f),
                block_byte(0x59, -1)});
    copy_words(rdram, follow + 0x18, sd::beam_words_18, 3);
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, follow + 0x24 + 4 * i, 0xFFFFFFFF);
}

} // namespace

RECOMP_FUNC void swing_lamp_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr light = U32(ctx->r4);
    const uint32_t preset = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // Refused and logged before the preset is used as an index. The position table has 12 bytes an
    // entry and the size table 4, so preset 2 reads at 24 and at 8.
    if (preset >= sd::presets) return preset_log.report();
    const vaddr position = sd::positions + 12 * preset;
    const float size = read_f32(rdram, sd::sizes + 4 * preset);

    StackFrame frame(rdram, ctx, sl::tail_size + lamp_template_size);
    const vaddr state = frame.at(0), t = frame.at(sl::tail_size);
    const float rest_amplitude = k(rdram, sd::rest_amplitude), rest_speed = k(rdram, sd::rest_speed);
    // A random starting phase keeps lamps that are spawned together from swinging in step.
    const float phase = draw_unit(rdram, ctx) * k(rdram, sd::phase_spread);
    zero_words(rdram, state, sl::tail_size / 4);
    // The state block is built on the stack as an image of the particle's tail, which begins at
    // the angle field. Subtracting that field's offset makes the others relative to the image, and
    // the copy back to lamp + o undoes it.
    const uint32_t o = sl::angle.offset;
    fill_block(rdram, state,
               {block_float(sl::amplitude.offset - o, rest_amplitude), block_float(sl::phase.offset - o, phase),
                block_float(sl::phase_speed.offset - o, rest_speed),
                block_float(sl::rest_amplitude.offset - o, rest_amplitude),
                block_float(sl::rest_phase_speed.offset - o, rest_speed)});

    fn::col_select_set(rdram, ctx, 0u);
    const vaddr region = U32(fn::coltree_find_region(rdram, ctx, trunc_w_s(read_f32(rdram, position)),
                                                     trunc_w_s(read_f32(rdram, position + 8))));
    fill_lamp(rdram, t, position, size, region);
    const vaddr lamp = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, sl::tail_size, tag, group));
    if (lamp == 0) return;
    // The tail can be filled only now, since the particle did not exist before. swing_lamp_step
    // reads these fields, so they must be in place before its first call.
    copy_words(rdram, lamp + o, state, sl::tail_size / 4);

    const vaddr controller =
        create_light_controller(rdram, ctx, {0, lb::follow_routine, life, lb::channel}, light, lb::size, tag, group);
    // Without a controller the lamp stays and swings, but has neither a following light nor a
    // beam.
    if (controller == 0) return;
    store(rdram, controller, lb::lamp, lamp);
    // Zero means no beam to the follower. It holds until creation succeeds, and a failed creation
    // stores zero again.
    store(rdram, controller, lb::beam, 0u);
    // Kept so the follower can take the lamp's size back out of the distance to its tip. The
    // preset sizes must not be zero.
    store(rdram, controller, lb::inverse_size, 1.0f / size);

    StackFrame beam_frame(rdram, ctx, sprite_template::size + halo_tail::fixed_size);
    const vaddr beam_template = beam_frame.at(0), follow = beam_frame.at(sprite_template::size);
    fill_beam(rdram, beam_template, follow, position, size, region);
    const vaddr beam = U32(fn::halo_create(rdram, ctx, ptr(follow), halo_tail::fixed_size, into(beam_template), 0u, 0u, 0u,
                                           0u, U32(-1), tag, group));
    // The follower reads the beam from here, both to move it and to destroy it once the lamp has
    // gone.
    store(rdram, controller, lb::beam, beam);
}

// Moves the swing on by one frame: the phase first, then the angle from the new phase, and last
// the amplitude and speed. The angle therefore uses the amplitude left by the previous call.
RECOMP_FUNC void swing_lamp_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(p, sl::end)) return;
    const float dt = frame_time(rdram);
    // The phase wraps at 360 while the sine reads it as radians: the swing
    // jumps a little at each wrap, as the lamps always have.
    const float phase = fn::wrap_angle_360(rdram, ctx, load(rdram, p, sl::phase) + load(rdram, p, sl::phase_speed) * dt);
    store(rdram, p, sl::phase, phase);
    // Both are read before either is changed, so the two updates below start from the values this
    // frame's angle was made with.
    const float amplitude = load(rdram, p, sl::amplitude), speed = load(rdram, p, sl::phase_speed);
    store(rdram, p, sl::angle, fn::sinf(rdram, ctx, phase) * amplitude);
    const float kick = load(rdram, p, sl::kick_time);
    // While a kick is running, amplitude and speed climb by their ramps times the frame time. With
    // a frame time of 1 and a kick time of 3 this branch runs three times before the easing takes
    // over.
    if (kick > 0.0f) {
        store(rdram, p, sl::kick_time, kick - dt);
        store(rdram, p, sl::phase_speed, speed + load(rdram, p, sl::speed_ramp) * dt);
        store(rdram, p, sl::amplitude, amplitude + load(rdram, p, sl::amplitude_ramp) * dt);
    } else {
        // Each call closes the same share of the remaining distance to rest. If q were 0.1, an
        // amplitude of 30 resting at 10 would go to 28, then 26.2, slowing as it gets near.
        const float q = k(rdram, sd::relax);
        store(rdram, p, sl::phase_speed, speed + (load(rdram, p, sl::rest_phase_speed) - speed) * q);
        store(rdram, p, sl::amplitude, amplitude + (load(rdram, p, sl::rest_amplitude) - amplitude) * q);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void swing_lamp_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), lamp = U32(ctx->r5);
    ctx->r2 = 1;
    if (!in_ram(lamp, sl::end) || !in_ram(out, 64)) return;
    const FloatMatrix m = lamp_matrix(rdram, ctx, lamp);
    StackFrame frame(rdram, ctx, 64);
    // The conversion reads its source from game memory, so the matrix is written to the stack
    // frame first.
    write_float_matrix(rdram, frame.at(0), m);
    fn::mtx_to_fixed(rdram, ctx, ptr(frame.at(0)), into(out));
    ctx->r2 = 1;
}

RECOMP_FUNC void swing_lamp_light_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const vaddr lamp = load(rdram, controller, lb::lamp), beam = load(rdram, controller, lb::beam);
    const vaddr light = load(rdram, controller, light_controller::light);
    // The lamp never ends by itself; when something removes it, its beam
    // goes too and the controller ends (a 0 answer).
    if (!is_lamp(rdram, lamp)) {
        // The stored address is checked before the destroy, because the beam may have ended
        // earlier and its block may now hold another object.
        if (beam != 0 && is_beam(rdram, beam)) fn::object_destroy(rdram, ctx, into(beam));
        store(rdram, controller, lb::beam, 0u);
        ctx->r2 = 0;
        return;
    }
    const FloatMatrix m = lamp_matrix(rdram, ctx, lamp);
    StackFrame frame(rdram, ctx, 64 + 12);
    const vaddr mtx = frame.at(0), tip = frame.at(64);
    write_float_matrix(rdram, mtx, m);
    // Carries the point 150 below the pivot through the swing and the scale. Hanging straight with
    // a height scale of 1, the tip is exactly 150 under the lamp's position.
    fn::mtx_xform_point(rdram, ctx, ptr(mtx), 0.0f, tip_drop, 0.0f, into(tip), into(tip + 4), into(tip + 8));
    const Vec3 t = read_vec3(rdram, tip);
    // The light keeps its position as three whole 16-bit numbers, six bytes in a row, hence the
    // range and the truncation.
    if (in_ram(light, light_position::x + 6)) {
        write_u16(rdram, light + light_position::x, static_cast<uint16_t>(trunc_w_s(t.x)));
        write_u16(rdram, light + light_position::x + 2, static_cast<uint16_t>(trunc_w_s(t.y)));
        write_u16(rdram, light + light_position::x + 4, static_cast<uint16_t>(trunc_w_s(t.z)));
    }
    if (beam != 0) {
        if (!is_beam(rdram, beam)) {
            // A beam that has ended is forgotten, and the light goes on following the lamp without
            // it.
            store(rdram, controller, lb::beam, 0u);
        } else {
            const vaddr body = lamp + particle::body;
            const float f = load(rdram, body, pt::height) * beam_stretch;
            // The pivot-to-tip distance grows with the lamp's size, and the inverse size cancels
            // that. For size 2 the distance is 300 and 300 * 0.5 gives 150, the same as for size
            // 1, before beam_reach is applied.
            const float g = load(rdram, controller, lb::inverse_size) * k(rdram, sd::beam_reach);
            const Vec3 p = read_vec3(rdram, body + pt::position);
            const Vec3 d{(p.x - t.x) * g, (p.y - t.y) * g, (p.z - t.z) * g};
            const Vec3 head{p.x + d.x * f, p.y + d.y * f, p.z + d.z * f};
            // Both end points are rewritten on each call, along the line through pivot and tip, so
            // the beam turns with the lamp instead of staying upright as it was created.
            write_vec3(rdram, beam + 0x34, head);
            write_vec3(rdram, beam + 0x40,
                       {head.x + d.x * beam_length, head.y + d.y * beam_length, head.z + d.z * beam_length});
        }
    }
    ctx->r2 = 1;
}

// Sets the timer and the ramps and leaves the motion to swing_lamp_step. A kick during a kick
// restarts the timer, while amplitude and speed carry on from where they are.
RECOMP_FUNC void swing_lamp_kick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (!in_ram(p, sl::end)) return;
    store(rdram, p, sl::kick_time, sl::kick_length);
    store(rdram, p, sl::amplitude_ramp, k(rdram, sd::kick_amplitude_ramp));
    store(rdram, p, sl::speed_ramp, k(rdram, sd::kick_speed_ramp));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(swing_lamp_spawn, 0x151B8DB0, 0),
    GAME_FUNC(swing_lamp_step, 0x151B9214, 0),
    GAME_FUNC(swing_lamp_matrix, 0x151B9310, 0),
    GAME_FUNC(swing_lamp_light_follow, 0x151B9408, 0),
    GAME_FUNC(swing_lamp_kick, 0x151B9660, 0),
};
} // namespace

extern const FunctionTable swing_lamp_functions = functions;

} // namespace game
