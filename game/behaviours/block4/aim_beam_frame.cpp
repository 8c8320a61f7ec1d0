// The aim beam each frame: the end point from the player's aim ray or a ray
// towards the far point, the parts moved there and shown by hit kind, the
// wandering width, texture scroll and brightness, and the two hand-made
// quads (the strip facing the viewer, the spot flat on the hit triangle)
// written into per-viewport frame scratch.
#include <cmath>

#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/common/random.h"
#include "game/characters/attacks.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/trig.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace ab = aim_beam;
namespace se = sprite_effect;
namespace et = effect_template;

constexpr vaddr frame_time = 0x800BE9A4, cutscene_flag = 0x800C35EA;
// PlayerState fields.
constexpr uint32_t player_state = 0x31C, aim_ray = 0xB0, first_person_aim = 0x197;
// LightRecord fields.
constexpr uint32_t light_record = 0x14, light_off = 0x09, light_position = 0x0E, light_radius = 0x2F;
constexpr float unaimed_length = 2000.0f, spot_pull_back = 20.0f, spot_pull_from = 40.0f;
constexpr int16_t strip_t = 1984;

Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Changes bit 0 alone; the other bits of the byte are kept.
void set_bit(uint8_t* rdram, vaddr at, bool on) {
    write_u8(rdram, at, static_cast<uint8_t>(on ? read_u8(rdram, at) | 1 : read_u8(rdram, at) & ~1u));
}
float sine(uint8_t* rdram, recomp_context* ctx, float radians) { return fn::sinf(rdram, ctx, radians); }
float wrapped(uint8_t* rdram, recomp_context* ctx, float degrees) {
    return fn::wrap_angle_360(rdram, ctx, degrees);
}

// Whether the beam's own camera shows the view while its character aims in
// first person (or is gone): the parts by the muzzle stay out of that view.
bool hidden_in_own_view(uint8_t* rdram, vaddr beam, uint32_t view) {
    const vaddr bt = beam + ab::tail;
    if (view != load(rdram, bt, ab::own_camera)) return false;
    const vaddr c = load(rdram, bt, ab::character);
    if (c == 0) return true;
    const vaddr player = read_u32(rdram, c + player_state);
    return player != 0 && read_u8(rdram, player + first_person_aim) != 0;
}

// A quad's 64-byte block for the view; a fresh block gets the template
// vertices in both halves.
vaddr quad_block(uint8_t* rdram, recomp_context* ctx, vaddr sprite, uint32_t view) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr out = frame.at(0), fresh = frame.at(4);
    // Cleared first, so that a request which writes nothing back reads as "no block".
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(sprite + se::scratch), view, 64u, into(out), into(fresh));
    const vaddr v = read_u32(rdram, out);
    // The template supplies whatever the vertex writers leave alone: bytes 12 to 15 for the beam
    // strip, and bytes 8 to 15, texture coordinates included, for the spot.
    if (v != 0 && read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, sprite + se::scratch + 4 * view);
        for (uint32_t i = 0; i < 64; i += 4) {
            write_u32(rdram, block + i, read_u32(rdram, sprite + se::quad + i));
            write_u32(rdram, block + 64 + i, read_u32(rdram, sprite + se::quad + i));
        }
    }
    return v;
}

void put_vertex(uint8_t* rdram, vaddr v, Vec3 p) {
    write_u16(rdram, v + 0, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
    write_u16(rdram, v + 6, 0);
}

// The texture offset kept in the game's window; a value the loop could
// never bring back (huge or not a number) restarts at the window's start.
float wrapped_offset(float x, float upper) {
    // The bound also limits the work below: 16777216 / 65536 is 256, so climbing back from the
    // lowest accepted value takes at most 256 rounds. With an upper limit of 32000, an offset of
    // 40000 becomes -25536.
    if (!std::isfinite(x) || std::fabs(x) > 16777216.0f) return -32768.0f;
    while (x > upper) x -= 65536.0f;
    while (x < -32768.0f) x += 65536.0f;
    return x;
}

} // namespace

// Finds where the beam starts and ends, then moves the spot, target marker, light, flare and ray
// to match and switches them on or off. Returns 0 when the character is gone, and 1 otherwise,
// even when the beam is dark.
RECOMP_FUNC void aim_beam_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), bt = beam + ab::tail;
    const vaddr c = load(rdram, bt, ab::character);
    ctx->r2 = 0;
    // The id is compared as well as the first word, so a record that now carries another id is not
    // mistaken for the beam's owner.
    if (read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, bt, ab::id)) return;
    const vaddr spot = load(rdram, bt, ab::spot), controller = load(rdram, bt, ab::light), flare = load(rdram, bt, ab::flare),
                ray = load(rdram, bt, ab::ray), target = load(rdram, bt, ab::target);
    const vaddr light = controller != 0 ? read_u32(rdram, controller + light_record) : 0;
    const vaddr joints = read_u32(rdram, c + 0x1D4);
    // 0 means no end point and a dark beam, 1 puts the spot on a surface, and 2 or 3 shows the
    // target marker instead. With the aim ray, this is the ray's own kind.
    uint32_t hit = 0;
    bool lit = true;
    StackFrame frame(rdram, ctx, 48);
    // The frame holds a 12-byte vector, the 18 bytes of a triangle (nine 16-bit coordinates) and,
    // from offset 32, a word for the segment test to write to.
    const vaddr far_at = frame.at(0), triangle = frame.at(12), word = frame.at(32);
    const bool hidden = read_u8(rdram, cutscene_flag) == 1 && (read_u8(rdram, c + 0x74) & 0x0F) == 0x0F;
    Vec3 d{};
    if (joints != 0 && !hidden) {
        const vaddr m = joints + 64 * uint32_t{load(rdram, bt, ab::joint)};
        // The start goes straight into the sprite's position. It is therefore already updated when
        // the search for an end point fails.
        fn::joint_point_to_world(rdram, ctx, ptr(bt + ab::start_local), into(beam + se::position), ptr(m));
        const Vec3 start = read_vec3(rdram, beam + se::position);
        const vaddr player = read_u32(rdram, c + player_state);
        if (load(rdram, bt, ab::flags) & ab::aim_mode) {
            // A character without a PlayerState has no aim ray: its beam stays dark.
            if (player != 0) {
                const vaddr r = player + aim_ray;
                if (const uint8_t kind = load(rdram, r, ray_hit::kind)) {
                    // In the beam and ray sprites the se::angles field holds the end point, not a
                    // rotation. The drawing code reads it back that way.
                    write_vec3(rdram, beam + se::angles, read_vec3(rdram, r + ray_hit::point));
                    store(rdram, bt, ab::length, load(rdram, r, ray_hit::distance));
                    for (uint32_t i = 0; i < 18; i += 2) write_u16(rdram, triangle + i, read_u16(rdram, r + ray_hit::triangle.offset + i));
                    d = minus(read_vec3(rdram, beam + se::angles), start);
                    hit = kind;
                } else {
                    store(rdram, bt, ab::length, unaimed_length);
                    // Without a hit the beam runs 2000 times the ray's direction: from z = 100
                    // along (0, 0, 1) it ends at z = 2100. The stored length matches this only for
                    // a direction of length 1.
                    d = scaled(read_vec3(rdram, r + ray_hit::direction), unaimed_length);
                    write_vec3(rdram, beam + se::angles, plus(start, d));
                    // Kind 2 keeps the beam itself active, while lit = false holds back the spot,
                    // the target marker and the light, as there is nothing at the end to mark.
                    hit = 2;
                    lit = false;
                }
            }
        } else {
            fn::joint_point_to_world(rdram, ctx, ptr(bt + ab::far_local), into(far_at), ptr(m));
            const Vec3 toward = minus(read_vec3(rdram, far_at), start);
            const vaddr end = beam + se::angles;
            // The test runs from the start to the far point. If nothing lies between them, hit
            // stays 0 and the beam goes dark.
            if (U32(fn::col_segment_test(rdram, ctx, start.x, start.y, start.z, toward.x, toward.y, toward.z, into(word),
                                         into(triangle), into(end), into(end + 4), into(end + 8), nullptr, nullptr, nullptr, 0.0f)) != 0) {
                d = minus(read_vec3(rdram, end), start);
                // far_at is no longer needed as a point, so it is reused to pass the vector to the
                // length routine, which leaves its result in f0.
                write_vec3(rdram, far_at, d);
                fn::vec3_length(rdram, ctx, ptr(far_at));
                store(rdram, bt, ab::length, ctx->f0.fl);
                hit = 1;
            }
        }
    }
    // Every part is switched off together, so none of them stays behind at an old place. The 1 in
    // r2 is the same result as for a lit beam, so the beam can come back in a later update.
    if (hit == 0) {
        store(rdram, bt, ab::flags, static_cast<uint8_t>(load(rdram, bt, ab::flags) & ~ab::active));
        if (spot) set_bit(rdram, spot + ab::spot_flags, false);
        if (flare) set_bit(rdram, flare + ab::flare_flags, false);
        if (ray) set_bit(rdram, ray + ab::ray_flags, false);
        if (target) set_bit(rdram, target + ab::target_flags, false);
        if (light) write_u8(rdram, light + light_off, 1);
        ctx->r2 = 1;
        return;
    }
    store(rdram, bt, ab::flags, static_cast<uint8_t>(load(rdram, bt, ab::flags) | ab::active));
    const Vec3 start = read_vec3(rdram, beam + se::position), end = read_vec3(rdram, beam + se::angles);
    const float length = load(rdram, bt, ab::length);
    if (spot) {
        const bool on = hit == 1 && lit;
        set_bit(rdram, spot + ab::spot_flags, on);
        if (on) {
            // Pulls the spot 20 units back along the beam so that it stands clear of the surface.
            // With d = (100, 0, 0) and length 100 it moves by 20 in x. At 40 units or less the end
            // point is used as it is, so the spot cannot be pulled back past the start.
            write_vec3(rdram, spot + se::position, length > spot_pull_from ? minus(end, scaled(d, spot_pull_back / length)) : end);
            // beam_spot_vertices needs this triangle later to lay the quad flat on the surface.
            for (uint32_t i = 0; i < 18; i += 2) write_u16(rdram, spot + ab::spot_triangle + i, read_u16(rdram, triangle + i));
        }
    }
    if (target) {
        const bool on = (hit == 2 || hit == 3) && lit;
        set_bit(rdram, target + ab::target_flags, on);
        if (on) write_vec3(rdram, target + 0x10 + et::position, end);
    }
    if (light) {
        write_u16(rdram, light + light_position, static_cast<uint16_t>(trunc_w_s(end.x)));
        write_u16(rdram, light + light_position + 2, static_cast<uint16_t>(trunc_w_s(end.y)));
        write_u16(rdram, light + light_position + 4, static_cast<uint16_t>(trunc_w_s(end.z)));
        // The light's byte is an "off" switch, so its sense is the reverse of lit.
        write_u8(rdram, light + light_off, lit ? 0 : 1);
    }
    if (flare) {
        write_vec3(rdram, flare + 0x10 + et::position, start);
        set_bit(rdram, flare + ab::flare_flags, true);
        const float w = load(rdram, bt, ab::half_width);
        // The two factors come from beam_flare_pulse. Multiplying them by the beam's half width
        // makes the flare grow and shrink with the beam.
        write_f32(rdram, flare + 0x10 + et::width.offset, read_f32(rdram, flare + ab::flare_tail) * w);
        write_f32(rdram, flare + 0x10 + et::height.offset, read_f32(rdram, flare + ab::flare_tail + 4) * w);
    }
    if (ray) {
        write_vec3(rdram, ray + se::position, start);
        write_vec3(rdram, ray + se::angles, end);
        set_bit(rdram, ray + ab::ray_flags, true);
        store(rdram, ray, se::flags, load(rdram, ray, se::flags) & ~0x4u);
    }
    ctx->r2 = 1;
}

// Gives the beam its unsteady look. Timers pick new random aims for scroll speed and alpha, and
// the current values close a fixed fraction of the gap on each call: from 0 towards 8 with easing
// 0.25 they go to 2, then 3.5. The half width eases towards its aim in the same way, but that aim
// is not changed here.
RECOMP_FUNC void aim_beam_animate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), bt = beam + ab::tail;
    const float ft = read_f32(rdram, frame_time);
    auto f = [&](RecordField<float> field) { return load(rdram, bt, field); };
    auto set = [&](RecordField<float> field, float v) { store(rdram, bt, field, v); };
    set(ab::swing_phase, wrapped(rdram, ctx, f(ab::swing_phase) + f(ab::swing_speed) * ft));
    set(ab::texture_offset, wrapped_offset(f(ab::texture_offset) + f(ab::scroll_speed) * ft, read_f32(rdram, ab::offset_limit)));
    set(ab::scroll_timer, f(ab::scroll_timer) - ft);
    // A new aim is spread evenly around zero, so the texture can scroll either way: with range 10,
    // a draw of 0.75 gives 5 and a draw of 0.25 gives -5.
    if (f(ab::scroll_timer) < 0.0f) {
        set(ab::scroll_timer, draw_unit(rdram, ctx) * f(ab::scroll_period));
        set(ab::scroll_aim, draw_unit(rdram, ctx) * 2.0f * f(ab::scroll_range) - f(ab::scroll_range));
    }
    set(ab::scroll_speed, f(ab::scroll_speed) + (f(ab::scroll_aim) - f(ab::scroll_speed)) * f(ab::scroll_easing));
    set(ab::half_width, f(ab::half_width) + (f(ab::half_width_aim) - f(ab::half_width)) * f(ab::half_width_easing));
    const vaddr spot = load(rdram, bt, ab::spot), flare = load(rdram, bt, ab::flare), controller = load(rdram, bt, ab::light),
                target = load(rdram, bt, ab::target);
    if (spot) {
        // One draw sets both half sizes, so the spot flickers from call to call but stays square,
        // and it follows the beam's width.
        const float size = (draw_unit(rdram, ctx) * read_f32(rdram, ab::spot_scale) + read_f32(rdram, ab::spot_base)) * f(ab::half_width);
        store(rdram, spot, se::half_width, size);
        store(rdram, spot, se::half_height, size);
    }
    set(ab::alpha_timer, f(ab::alpha_timer) - ft);
    // The alpha aim is the base plus a random part of the range. Unlike the scroll aim, it is not
    // centred on zero.
    if (f(ab::alpha_timer) < 0.0f) {
        set(ab::alpha_timer, draw_unit(rdram, ctx) * f(ab::alpha_period));
        set(ab::alpha_aim, draw_unit(rdram, ctx) * f(ab::alpha_range) + f(ab::alpha_base));
    }
    set(ab::alpha, f(ab::alpha) + (f(ab::alpha_aim) - f(ab::alpha)) * f(ab::alpha_easing));
    // The same byte goes to the beam, the spot and the flare, so they brighten and dim together.
    const uint8_t a = static_cast<uint8_t>(float_to_unsigned(f(ab::alpha)));
    store(rdram, beam, se::alpha_level, a);
    if (spot) store(rdram, spot, se::alpha_level, a);
    if (flare) store(rdram, flare + 0x10, et::colour_b_alpha, a);
    if (controller) {
        if (const vaddr light = read_u32(rdram, controller + light_record)) {
            // The two low bits add 0 to 3, so the stored value jumps between 2 and 5.
            write_u8(rdram, light + light_radius, static_cast<uint8_t>(2 + (draw_u32(rdram, ctx) & 3)));
        }
    }
    if (target) {
        // The marker's size flickers from 120 upwards by as much as 10 and, unlike the spot's,
        // does not depend on the beam's width.
        const float size = draw_unit(rdram, ctx) * 10.0f + 120.0f;
        write_f32(rdram, target + 0x10 + et::width.offset, size);
        write_f32(rdram, target + 0x10 + et::height.offset, size);
    }
    ctx->r2 = 1;
}

// Computes the flare's two size factors, each as base + swing * sine(phase). The tail holds five
// pairs of floats in a row: factor, base, swing, phase and speed. aim_beam_update turns the
// factors into the flare's width and height.
RECOMP_FUNC void beam_flare_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = U32(ctx->r4) + ab::flare_tail;
    const float ft = read_f32(rdram, frame_time);
    for (uint32_t k = 0; k < 2; k++) {
        const vaddr factor = tail + 4 * k, base = tail + 0x08 + 4 * k, swing = tail + 0x10 + 4 * k, phase = tail + 0x18 + 4 * k;
        write_f32(rdram, factor, read_f32(rdram, base) + read_f32(rdram, swing) * sine(rdram, ctx, read_f32(rdram, phase)));
    }
    // The phases move on after both factors are done, so the factors stored by this call belong to
    // the phases as they stood on entry.
    for (uint32_t k = 0; k < 2; k++) {
        const vaddr phase = tail + 0x18 + 4 * k, speed = tail + 0x20 + 4 * k;
        write_f32(rdram, phase, wrapped(rdram, ctx, read_f32(rdram, phase) + read_f32(rdram, speed) * ft));
    }
    ctx->r2 = 1;
}

// Builds the beam as a strip that faces the viewer. Returns its vertices in r2, or 0 when nothing
// is to be drawn in this view.
RECOMP_FUNC void aim_beam_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), bt = beam + ab::tail;
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    ctx->r2 = 0;
    // Both visibility checks come before the scratch request, so a beam that is not drawn takes no
    // block.
    if (hidden_in_own_view(rdram, beam, view)) return;
    if ((load(rdram, bt, ab::flags) & ab::active) == 0) return;
    const vaddr v = quad_block(rdram, ctx, beam, view);
    // Called routines return their results in r2 as well, so it has to be cleared again after
    // quad_block.
    ctx->r2 = 0;
    if (v == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, view)));
    const Vec3 s = read_vec3(rdram, beam + se::position), end = read_vec3(rdram, beam + se::angles);
    const float length = load(rdram, bt, ab::length), cap = read_f32(rdram, ab::drawn_cap);
    Vec3 e = end;
    float drawn = length;
    if (length > cap) {
        // Each coordinate times the cap, then divided by the length, as the
        // game groups it: a reciprocal taken first can land a unit short.
        const Vec3 full = minus(end, s);
        e = {s.x + full.x * cap / length, s.y + full.y * cap / length, s.z + full.z * cap / length};
        // The texture has to span the shortened strip. With the full length here, the pattern
        // would be squeezed whenever the cap applies.
        drawn = cap;
    }
    const Vec3 d = minus(e, s);
    StackFrame frame(rdram, ctx, 48);
    const vaddr s_at = frame.at(0), d_at = frame.at(12), eye_at = frame.at(24), q_at = frame.at(36);
    write_vec3(rdram, s_at, s);
    write_vec3(rdram, d_at, d);
    write_vec3(rdram, eye_at, eye);
    write_vec3(rdram, q_at, s);
    // The strip is turned according to the point of the beam nearest the eye. This gives a usable
    // sight line even when the viewer stands beside a long beam.
    fn::segment_closest_point(rdram, ctx, ptr(s_at), ptr(d_at), ptr(eye_at), into(q_at), into(0u));
    const Vec3 qe = minus(read_vec3(rdram, q_at), eye);
    const Vec3 n{d.y * qe.z - d.z * qe.y, d.z * qe.x - d.x * qe.z, d.x * qe.y - d.y * qe.x};
    const float nn = n.x * n.x + n.y * n.y + n.z * n.z;
    // n is at right angles to both the beam and the sight line, and this scales it to the half
    // width. When the eye lies on the beam's own line the product is zero, and the strip gets no
    // width instead of a division by zero.
    const Vec3 w = nn == 0.0f ? Vec3{0.0f, 0.0f, 0.0f} : scaled(n, load(rdram, bt, ab::half_width) / std::sqrt(nn));
    const float rate = load(rdram, bt, ab::texture_rate) +
                       load(rdram, bt, ab::texture_swing) * sine(rdram, ctx, load(rdram, bt, ab::swing_phase));
    const float offset = load(rdram, bt, ab::texture_offset);
    int32_t s0 = trunc_w_s(offset), s1 = trunc_w_s(offset + drawn * rate);
    // Texture coordinates must fit in signed 16 bits. Both ends are moved by the same multiple of
    // 8192, which keeps their distance: 30000 and 40000 become -27344 and -17344, both shifted by
    // 7 * 8192.
    if (s1 >= 32768 || s0 < -32768) {
        const int32_t whole = ((s0 % 8192) + 8192) % 8192;
        // The difference is taken in 64 bits because subtracting two extreme 32-bit values could
        // overflow.
        s1 = static_cast<int32_t>(static_cast<int64_t>(whole) + (static_cast<int64_t>(s1) - s0) - 32768);
        s0 = whole - 32768;
    }
    // The corners run round the strip: two at the end with s1, then two at the start with s0. t
    // goes from 0 on one long edge to strip_t on the other.
    const struct {
        Vec3 at;
        int32_t s;
        int16_t t;
    } corners[4] = {{plus(e, w), s1, 0}, {minus(e, w), s1, strip_t}, {minus(s, w), s0, strip_t}, {plus(s, w), s0, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        put_vertex(rdram, v + 16 * i, corners[i].at);
        write_u16(rdram, v + 16 * i + 8, static_cast<uint16_t>(corners[i].s));
        write_u16(rdram, v + 16 * i + 10, static_cast<uint16_t>(corners[i].t));
    }
    ctx->r2 = reg_of(v);
}

// Lays the spot as a rectangle along two directions taken from the stored hit triangle. Returns
// the vertices, or 0 when the spot is off, no scratch is available or the triangle yields no
// directions.
RECOMP_FUNC void beam_spot_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr spot = U32(ctx->r4);
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    const vaddr v = quad_block(rdram, ctx, spot, view);
    ctx->r2 = 0;
    if (v == 0 || (read_u8(rdram, spot + ab::spot_flags) & 1) == 0) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr u_at = frame.at(0), e_at = frame.at(12);
    if (fn::triangle_normal(rdram, ctx, ptr(spot + ab::spot_triangle), into(u_at), into(e_at), nullptr) == 0) {
        ctx->r2 = 0;
        return;
    }
    // Both directions are brought to length 1 first, so the size of the spot depends on its half
    // width and half height and not on the size of the triangle.
    fn::vec3_normalize(rdram, ctx, ptr(u_at), into(u_at), nullptr, nullptr);
    fn::vec3_normalize(rdram, ctx, ptr(e_at), into(e_at), nullptr, nullptr);
    const Vec3 u = scaled(read_vec3(rdram, u_at), load(rdram, spot, se::half_width));
    const Vec3 e = scaled(read_vec3(rdram, e_at), load(rdram, spot, se::half_height));
    const Vec3 p = read_vec3(rdram, spot + se::position);
    // The four corners go round the outline: (-u, +e), (+u, +e), (+u, -e), (-u, -e). Another order
    // would make the quad's edges cross.
    put_vertex(rdram, v, plus(minus(p, u), e));
    put_vertex(rdram, v + 16, plus(plus(p, u), e));
    put_vertex(rdram, v + 32, minus(plus(p, u), e));
    put_vertex(rdram, v + 48, minus(minus(p, u), e));
    ctx->r2 = reg_of(v);
}

RECOMP_FUNC void beam_flare_visible(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flare = U32(ctx->r4), beam = read_u32(rdram, flare + ab::flare_beam);
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    // The flare is hidden along with the beam in the owner's first-person view. Without a beam to
    // ask, its own flag decides alone.
    ctx->r2 = beam != 0 && hidden_in_own_view(rdram, beam, view) ? 0 : read_u8(rdram, flare + ab::flare_flags) & 1;
}

RECOMP_FUNC void beam_target_visible(uint8_t* rdram, recomp_context* ctx) {
    // The marker sits at the far end of the beam, so there is no own-view test here: the flag set
    // by aim_beam_update decides for every view.
    ctx->r2 = read_u8(rdram, U32(ctx->r4) + ab::target_flags) & 1;
}

RECOMP_FUNC void beam_ray_visible(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ray = U32(ctx->r4), beam = read_u32(rdram, ray + ab::ray_beam);
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    // Follows the same rule as the flare, so the ray and the flare disappear from the owner's view
    // together.
    ctx->r2 = beam != 0 && hidden_in_own_view(rdram, beam, view) ? 0 : read_u8(rdram, ray + ab::ray_flags) & 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(aim_beam_update, 0x15101378, 1612),
    GAME_FUNC(aim_beam_vertices, 0x151019C4, 1420),
    GAME_FUNC(beam_spot_vertices, 0x15101F50, 860),
    GAME_FUNC(aim_beam_animate, 0x151022AC, 840),
    GAME_FUNC(beam_flare_pulse, 0x151025F4, 200),
    GAME_FUNC(beam_flare_visible, 0x1510281C, 104),
    GAME_FUNC(beam_target_visible, 0x15102884, 40),
    GAME_FUNC(beam_ray_visible, 0x151028AC, 116),
};
} // namespace

extern const FunctionTable aim_beam_frame_functions = functions;

} // namespace game
