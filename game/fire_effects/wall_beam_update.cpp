// Wall beams, frame to frame: the blink cycle, texture wobble, light and
// entity switching, the end emitters' look flip and the brightness pulse;
// the camera-facing quad of one view; the hum and glow gates.
#include <cmath>

#include "game/fire_effects/wall_beams.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/gfx/leaf_maths.h"
#include "wall_beam_kit.h"

namespace game {

namespace {

using namespace wall_beam_kit;
namespace wb = wall_beam;
namespace wd = wall_beam_data;

constexpr uint32_t light_record = 0x14, light_off = 0x09;  // LightController, LightRecord
constexpr uint32_t entity_state = 0x14;
constexpr uint32_t emitter_flags = 0x60;
// Offsets in the beam object. The quad template is four vertices of 16 bytes, so it fills 0xC0 up
// to 0x100, where the table of scratch pointers, one word per view, begins.
constexpr uint32_t half_width = 0x30, end_a = 0x34, end_b = 0x40, fade_level = 0x5C, quad = 0xC0, scratch = 0x100;
constexpr uint32_t region_views = 0x02;
// A look-flip clock that data or a long frame has run far ahead is not
// stepped one turn at a time for ever.
constexpr int flip_steps_max = 4096;

float sine(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::fast_sinf(rdram, ctx, radians);
}
float wrapped(uint8_t* rdram, recomp_context* ctx, float degrees) {
    return fn::wrap_angle_360(rdram, ctx, degrees);
}

// The light stays alive while the beam is dark; a byte in its record turns it off and on. A beam
// without a light, or a controller without a record, is left alone.
void set_light_off(uint8_t* rdram, vaddr w, uint8_t off) {
    const vaddr controller = load(rdram, w, wb::light);
    if (controller == 0) return;
    const vaddr light = read_u32(rdram, controller + light_record);
    if (light != 0) write_u8(rdram, light + light_off, off);
}

// Changes the look bits alone and keeps the emitter's other flags.
void set_look_flag(uint8_t* rdram, vaddr emitter, bool set) {
    if (emitter == 0) return;
    const uint32_t f = read_u32(rdram, emitter + emitter_flags);
    write_u32(rdram, emitter + emitter_flags, set ? f | wb::emitter_look_flag : f & ~wb::emitter_look_flag);
}

} // namespace

// Settles the on bit first, because the wobble, light, entity and look flip below all depend on
// it. The result is 1 on every path, so a beam is ended by its break and not from here.
RECOMP_FUNC void wall_beam_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), w = payload_of(beam);
    const float dt = read_f32(rdram, wd::frame_time);
    uint8_t flags = load(rdram, w, wb::flags);
    if (flags & wb::blink) {
        const int32_t period = load(rdram, w, wb::period);
        // A period of 0 (or one that wrapped below 0) never lets the beam on.
        if (period <= 0) {
            flags &= static_cast<uint8_t>(~wb::on);
        } else {
            // The sum is made in 64 bits and cut to 32, so it wraps instead of overflowing. With
            // period 60 and on_time 20, a timer of 58 plus 5 ticks is 63, wraps to 3 and turns the
            // beam on. The modulo relies on the check above for a period that is not 0.
            int32_t timer = low32(int64_t{load(rdram, w, wb::timer)} + read_s32(rdram, wd::frame_ticks));
            if (timer >= period) timer %= period;
            store(rdram, w, wb::timer, static_cast<int16_t>(timer));
            const bool on = timer < load(rdram, w, wb::on_time);
            flags = static_cast<uint8_t>(on ? flags | wb::on : flags & ~wb::on);
        }
        store(rdram, w, wb::flags, flags);
    }
    const bool on = (flags & wb::on) != 0;
    const vaddr entity = load(rdram, w, wb::entity);
    if (on) {
        // The phases move only while the beam is on, so the texture picks up where it stopped.
        // Each s value swings around its base by at most its wobble.
        const float pb = wrapped(rdram, ctx, load(rdram, w, wb::phase_b) + load(rdram, w, wb::phase_speed_b) * dt);
        store(rdram, w, wb::phase_b, pb);
        const float pa = wrapped(rdram, ctx, load(rdram, w, wb::phase_a) + load(rdram, w, wb::phase_speed_a) * dt);
        store(rdram, w, wb::phase_a, pa);
        store(rdram, w, wb::s_b, sine(rdram, ctx, pb) * load(rdram, w, wb::wobble_b) + load(rdram, w, wb::s_b_base));
        store(rdram, w, wb::s_a, sine(rdram, ctx, pa) * load(rdram, w, wb::wobble_a) + load(rdram, w, wb::s_a_base));
        set_light_off(rdram, w, 0);
        // Going on resets the entity's state only for a beam that can be touched, whereas going
        // off marks the entity done for either sort.
        if (entity != 0 && (flags & wb::touch_live)) write_u8(rdram, entity + entity_state, 0);
    } else {
        set_light_off(rdram, w, 1);
        if (entity != 0) write_u8(rdram, entity + entity_state, wall_beam_entity::state_done);
    }

    float clock = load(rdram, w, wb::flip_clock) + read_f32(rdram, wd::flip_rate) * dt;
    uint8_t flip = load(rdram, w, wb::flip);
    int steps = 0;
    // Each turn above 1 flips the look once. A clock that reaches 2.3 takes two steps, ends near
    // 0.3 and shows the same look as before. While the beam is off the clock still runs down but
    // the look is held.
    for (; clock > 1.0f && steps < flip_steps_max; steps++) {
        if (on) flip ^= 1;
        clock -= 1.0f;
    }
    // Reached when the step limit cut the loop short; it drops the backlog instead of carrying it
    // into the next frame.
    if (clock > 1.0f) clock = 1.0f;
    store(rdram, w, wb::flip_clock, clock);
    store(rdram, w, wb::flip, flip);
    // The second and third emitters of each end get opposite looks: with flip at 1 the third has
    // the flag and the second does not. The first emitter is not touched.
    for (const uint32_t end : {wb::emitters_a.offset, wb::emitters_b.offset}) {
        set_look_flag(rdram, read_u32(rdram, w + end + 4), flip != 1);
        set_look_flag(rdram, read_u32(rdram, w + end + 8), flip == 1);
    }

    if (flags & wb::pulse) {
        // The level uses the phase from before this frame's advance, and swings up to 112.5 either
        // side of the centre. This runs whether the beam is on or off.
        const float v = sine(rdram, ctx, load(rdram, w, wb::pulse_phase)) * 112.5f + read_f32(rdram, wd::pulse_centre);
        write_u8(rdram, beam + fade_level, static_cast<uint8_t>(truncation_to_unsigned(v)));
        store(rdram, w, wb::pulse_phase,
              wrapped(rdram, ctx, load(rdram, w, wb::pulse_phase) + load(rdram, w, wb::pulse_speed) * dt));
    }
    ctx->r2 = 1;
}

// Answers with the address of four finished vertices for the given view, or 0 when there is
// nothing to draw.
RECOMP_FUNC void wall_beam_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), w = payload_of(beam);
    const int16_t view = static_cast<int16_t>(ctx->r5);
    // Nothing to draw in this view: v0 = 0.
    const auto none = [&] { ctx->r2 = 0; };
    const uint8_t flags = load(rdram, w, wb::flags);
    if (!(flags & wb::on)) return none();
    if (flags & wb::region_culled) {
        // View 2 tests bit 4 of a region's halfword. One visible region out of the two is enough,
        // and a null region counts as unseen, so a culled beam with no regions is not drawn.
        const uint32_t bit = 1u << (static_cast<uint32_t>(view) & 31);
        const auto seen = [&](vaddr region) { return region != 0 && (read_u16(rdram, region + region_views) & bit) != 0; };
        if (!seen(load(rdram, w, wb::region_a)) && !seen(load(rdram, w, wb::region_b))) return none();
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0), fresh = frame.at(4), closest = frame.at(8);
    write_u32(rdram, out, 0);
    write_u8(rdram, fresh, 0);
    fn::frame_scratch_get(rdram, ctx, into(beam + scratch), static_cast<uint32_t>(int32_t{view}), 64u, into(out), into(fresh));
    const vaddr half = read_u32(rdram, out);
    if (half == 0) return none();
    // A fresh block gets the template twice, once per 64-byte half. The loop below writes just the
    // first 10 bytes of each vertex, so the other 6 have to come from this copy.
    if (read_u8(rdram, fresh) != 0 && view >= 0) {
        const vaddr block = read_u32(rdram, beam + scratch + 4 * static_cast<uint32_t>(view));
        copy(rdram, block, beam + quad, 64);
        copy(rdram, block + 64, beam + quad, 64);
    }
    const vaddr eye_at = U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view})));
    const Vec3 eye = read_vec3(rdram, eye_at);
    const Vec3 a = read_vec3(rdram, beam + end_a), b = read_vec3(rdram, beam + end_b);
    const Vec3 dir = minus(b, a);
    write_vec3(rdram, closest, a);
    write_vec3(rdram, closest + 12, dir);
    fn::segment_closest_point(rdram, ctx, ptr(beam + end_a), ptr(closest + 12), ptr(eye_at), into(closest), into(0u));
    const Vec3 v = minus(read_vec3(rdram, closest), eye);
    // The cross product of the beam's direction and the line from the eye to the nearest point of
    // the beam. It is at right angles to both, so a quad widened along it faces the camera.
    const Vec3 n{dir.y * v.z - v.y * dir.z, dir.z * v.x - v.z * dir.x, dir.x * v.y - v.x * dir.y};
    Vec3 o{0.0f, 0.0f, 0.0f};
    // When the eye is in line with the beam the product is 0; the offset then stays 0 and the quad
    // has no width, which avoids a division by zero. Otherwise a beam along (100, 0, 0) seen along
    // (0, 0, -50) gives (0, 5000, 0), and a half width of 8 makes the offset (0, 8, 0).
    if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) {
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        o = scaled(n, read_f32(rdram, beam + half_width) / length);
    }
    const uint32_t s_b = trunc_half(load(rdram, w, wb::s_b)), s_a = trunc_half(load(rdram, w, wb::s_a));
    // The corners run round the quad, b, a, a, b, and must keep the template's vertex order, since
    // the rest of each vertex comes from there.
    const struct {
        Vec3 p;
        uint32_t s;
    } corners[4] = {{minus(b, o), s_b}, {minus(a, o), s_a}, {add(a, o), s_a}, {add(b, o), s_b}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr vx = half + 16 * i;
        write_u16(rdram, vx + 0, static_cast<uint16_t>(trunc_half(corners[i].p.x)));
        write_u16(rdram, vx + 2, static_cast<uint16_t>(trunc_half(corners[i].p.y)));
        write_u16(rdram, vx + 4, static_cast<uint16_t>(trunc_half(corners[i].p.z)));
        write_u16(rdram, vx + 6, 0);
        write_u16(rdram, vx + 8, static_cast<uint16_t>(corners[i].s));
    }
    ctx->r2 = reg_of(half);
}

// Called for the hum's sound slot, whose word at 0x18 is the beam's payload. While the beam is off
// it clears the halfword that the seventh argument points at; otherwise it changes nothing.
RECOMP_FUNC void wall_beam_hum_gate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = read_u32(rdram, U32(ctx->r4) + 0x18), id = arg_word(rdram, ctx, 6);
    if (w != 0 && !(load(rdram, w, wb::flags) & wb::on) && id != 0) write_u16(rdram, id, 0);
    ctx->r2 = 0;
}

RECOMP_FUNC void wall_beam_glow_visible(uint8_t* rdram, recomp_context* ctx) {
    // The beam pointer is tested before its payload is read, so a glow without a beam is simply
    // not visible.
    const vaddr beam = read_u32(rdram, U32(ctx->r4) + wb::glow_beam);
    ctx->r2 = beam != 0 && (load(rdram, payload_of(beam), wb::flags) & wb::on) ? 1 : 0;
}

namespace {
// The rows run in address order, and each address plus its length reaches the next function or the
// gap before it.
const GameFunction functions[] = {
    GAME_FUNC(wall_beam_vertices, 0x151C7E98, 1080),
    GAME_FUNC(wall_beam_update, 0x151C82D0, 932),
    GAME_FUNC(wall_beam_hum_gate, 0x151C87AC, 52),
    GAME_FUNC(wall_beam_glow_visible, 0x151C96DC, 48),
};
} // namespace

extern const FunctionTable wall_beam_update_functions = functions;

} // namespace game
