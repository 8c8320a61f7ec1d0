/*
 * Creates, shapes, draws and removes ribbons, each a chain of points strung between two endpoints.
 * An update asks a hook for each endpoint and then has a shape hook lay out the chain; drawing
 * asks a colour hook for its settings and turns the chain into a band facing the camera. The hooks
 * are chosen by indices kept in the ribbon and looked up in tables in console memory. An endpoint
 * or shape hook that returns 0 gets the ribbon destroyed. Pending bits hold the shape back until
 * the endpoints are known, and the rebuild bit makes the spring shape start afresh.
 */
#include "game/spray_effects/ribbons.h"

#include <cmath>

#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {
namespace rb = ribbon;
namespace rt = ribbon_template;
namespace rp = ribbon_point;
namespace jt = joint_pair_tail;
namespace rd = ribbon_data;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// The two message codes ribbon_joint_pair_message acts on; it ignores other codes.
constexpr uint32_t removed = 0, exchanged = 45;

void set_flags(uint8_t* rdram, vaddr r, uint8_t bits) { store(rdram, r, rb::flags, static_cast<uint8_t>(load(rdram, r, rb::flags) | bits)); }
void clear_flags(uint8_t* rdram, vaddr r, uint8_t bits) {
    store(rdram, r, rb::flags, static_cast<uint8_t>(load(rdram, r, rb::flags) & ~bits));
}

// The routine a hook table names, or 0 for no hook: an index outside the
// table, or a zero entry, is no hook rather than a jump through stray data.
vaddr hook_of(uint8_t* rdram, vaddr table, uint32_t entries, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= entries) return 0;
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

// A kept character: its slot still holds a character with the id it had.
bool character_valid(uint8_t* rdram, vaddr c, uint8_t id) {
    // The range test has to stay first, because the two loads after it read through c.
    return in_ram(c, cr::size) && load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::id) == id;
}

float game_sin(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float game_cos(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }

// The endpoints' chord seen in its vertical plane: the midpoint, the
// horizontal unit vector, and the chord's run and rise within the plane.
struct Chord {
    Vec3 mid;
    float ux, uz, along, rise;
};

// False when the endpoints lie within the threshold of one vertical line:
// the plane is undefined and the shape leaves the chain alone.
bool chord_of(uint8_t* rdram, vaddr r, float threshold, Chord& out) {
    const Vec3 s = read_vec3(rdram, r + 0x14), e = read_vec3(rdram, r + 0x20);
    const Vec3 d = sub3(e, s);
    // One horizontal difference must exceed the threshold; this is what keeps h from being 0 in
    // the divisions below.
    if (!(std::fabs(d.x) > threshold) && !(std::fabs(d.z) > threshold)) return false;
    out.mid = {s.x + 0.5f * d.x, s.y + 0.5f * d.y, s.z + 0.5f * d.z};
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    out.ux = d.x / h;
    out.uz = d.z / h;
    // Projects each endpoint, taken from the midpoint, onto the horizontal unit vector. From (0,
    // 0, 0) to (6, 2, 8), h is 10, the unit vector is (0.6, 0.8), the ends project to 5 and -5,
    // and so along is 10 and rise is 2.
    const float end_along = (e.x - out.mid.x) * out.ux + (e.z - out.mid.z) * out.uz;
    const float start_along = (s.x - out.mid.x) * out.ux + (s.z - out.mid.z) * out.uz;
    out.along = end_along - start_along;
    out.rise = (e.y - out.mid.y) - (s.y - out.mid.y);
    return true;
}

// The half-ellipse below the chord: semi-axis a along it, b across it.
struct Hang {
    Chord chord;
    // c and s are the cosine and sine of the chord's tilt, its run and rise divided by its length.
    float a, b, c, s;
};

// False when the ribbon is too short for the chord: the chain is then the
// straight line.
bool hang_of(uint8_t* rdram, vaddr r, const Chord& chord, Hang& out) {
    const float d2 = chord.along * chord.along + chord.rise * chord.rise;
    const float d = std::sqrt(d2);
    // The square of half the chord, to be compared with length_squared. A run of 8 and a rise of 6
    // give d = 10 and q = 25; a length_squared of 169 then yields a = 5 and b = 12, while one of
    // 16 is too short.
    const float q = 0.25f * d2;
    const float l2 = load(rdram, r, rb::length_squared);
    if (l2 < q) return false;
    out = {chord, 0.5f * d, std::sqrt(l2 - q), chord.along / d, chord.rise / d};
    return true;
}

// Gives the point at angle phi: 0 is the ribbon's second endpoint and pi the first, so the chain
// runs the opposite way to ribbon_shape_line. On a level chord, half of pi lies b below the
// midpoint.
Vec3 hang_point(uint8_t* rdram, recomp_context* ctx, const Hang& h, float phi) {
    const float x = h.a * game_cos(rdram, ctx, phi), y = h.b * game_sin(rdram, ctx, phi);
    const float w = x * h.c - y * h.s;
    return {w * h.chord.ux + h.chord.mid.x, (x * h.s - y * h.c) + h.chord.mid.y, w * h.chord.uz + h.chord.mid.z};
}

// Lays the chain along the x axis with y and z at 0. Each x comes from its index, not from a
// running sum: first 100 and step 5 put point 3 at 115. Velocities are left as they were.
void place_points_on_x(uint8_t* rdram, vaddr r, float first, float step) {
    for (uint32_t k = 0; k < rb::point_count; k++) {
        write_vec3(rdram, rb::point_at(r, k) + rp::position.offset, {first + static_cast<float>(k) * step, 0.0f, 0.0f});
    }
    clear_flags(rdram, r, rb::rebuild);
}

// The colour hooks' outputs, one word slot each on the draw's stack.
enum ColourOut : uint32_t {
    // The order is a contract: put_colour fills its words in it, and ribbon_draw passes its slots
    // and reads them back by it. The last name is the count, 13.
    geometry_set, geometry_clear, prim_r, prim_g, prim_b, prim_a, env_r, env_g, env_b, env_a, extra_high,
    render_mode, combine, colour_outputs
};

struct Colour {
    uint32_t set, clear, prim[4], env[4], extra;
    uint8_t mode, combine;
};

constexpr Colour default_colour{0x00220005, 0x00040600, {255, 255, 255, 255}, {255, 255, 255, 255}, 0, 5, 43};

// The hook's 13 output pointers, read before any stack frame of its own.
struct ColourOutputs {
    vaddr at[colour_outputs];
};

ColourOutputs colour_outputs_of(uint8_t* rdram, const recomp_context* ctx) {
    ColourOutputs o{};
    // Argument 0 is the ribbon itself, so the outputs begin at argument 1.
    for (uint32_t i = 0; i < colour_outputs; i++) o.at[i] = arg_word(rdram, ctx, 1 + i);
    return o;
}

void put_colour(uint8_t* rdram, const ColourOutputs& o, const Colour& c) {
    const uint32_t words[] = {c.set,    c.clear,  c.prim[0], c.prim[1], c.prim[2], c.prim[3],
                              c.env[0], c.env[1], c.env[2],  c.env[3],  c.extra};
    for (uint32_t i = 0; i < 11; i++) {
        // A pointer outside memory loses just its own output; the others are still written.
        if (in_ram(o.at[i], 4)) write_u32(rdram, o.at[i], words[i]);
    }
    // The last two outputs are single bytes at the start of their slots, and ribbon_draw reads
    // them back as bytes. A whole word written here would put the value at the slot's far end.
    if (in_ram(o.at[render_mode], 1)) write_u8(rdram, o.at[render_mode], c.mode);
    if (in_ram(o.at[combine], 1)) write_u8(rdram, o.at[combine], c.combine);
}

// The band runs its texture along t, from s 0 on the plus side to 960 on
// the minus side, with the ribbons' pink vertex colour.
constexpr StripTexture ribbon_texture{0, 960, false, 0, false, false, 0.0f, 0.0f, false, false, rd::vertex_colour};

} // namespace

RECOMP_FUNC void ribbon_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const float scale = bits_float(ctx->r5);
    const uint32_t tail = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x20);
    // The caller's tail bytes are allocated directly behind the ribbon, where the endpoint and
    // colour hooks keep the characters they follow.
    const vaddr r = U32(fn::object_create(rdram, ctx, rb::object_class, group, rb::size + tail, 1u, tag, 1u));
    ctx->r2 = reg_of(r);
    // Creation can fail; the caller then gets 0 and nothing is written.
    if (r == 0) return;
    for (uint32_t i = 0; i < rt::size; i += 4) write_u32(rdram, r + rb::template_at + i, read_u32(rdram, source + i));
    // No points are placed here, so the ribbon must not be drawn until its hidden bits have been
    // cleared.
    set_flags(rdram, r, rb::hidden);
    const float f = load(rdram, r, rb::length);
    // Derived once from the length and later compared with the square of half the chord. Code that
    // changes the length afterwards must refresh this and the texture step too.
    store(rdram, r, rb::length_squared, 2.0f * f * f / read_f32(rdram, rd::length_divisor));
    // Texture advance per point, scaled by 4096 and cut to a whole number: length 20 with scale
    // 0.5 gives 40960.
    store(rdram, r, rb::texture_step, trunc_w_s(f * scale * 4096.0f));
    // The object's slots must start empty, because drawing hands them to frame_scratch_get and
    // release hands them back.
    for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, r + rb::scratch_slots.offset + i, 0);
    ctx->r2 = reg_of(r);
}

// Counts down the lifetime, then asks the endpoints, then the shape. Refusals are only noted along
// the way and acted on at the very end, so the hooks do not run on a ribbon this routine has
// already destroyed.
RECOMP_FUNC void ribbon_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    bool refused = false, expired = false;
    if (load(rdram, r, rb::flags) & rb::timed) {
        const int32_t left = int32_t{load(rdram, r, rb::lifetime)} - S32(read_u32(rdram, frame_ticks));
        store(rdram, r, rb::lifetime, static_cast<int16_t>(left));
        // Only a negative remainder expires. With 2 ticks a frame, a lifetime of 4 goes to 2 and
        // then 0, and the ribbon ends on the next update at -2.
        expired = refused = left < 0;
    }
    if (!expired) {
        // Both endpoints are asked even when the first refuses.
        const int32_t ends[2] = {load(rdram, r, rb::first_hook), load(rdram, r, rb::second_hook)};
        for (uint32_t which = 0; which < 2; which++) {
            // An end without a hook keeps the position it already has.
            if (ends[which] == rb::no_hook) continue;
            const vaddr hook = hook_of(rdram, rd::endpoint_hooks, rd::endpoint_entries, ends[which]);
            const vaddr point = r + (which == 0 ? rb::start.offset : rb::end.offset);
            // The last argument tells the hook which end it serves, 1 for the first and 0 for the
            // second. An index that names no routine is passed over and does not count as a
            // refusal.
            if (hook != 0 && U32(call_address(rdram, ctx, hook, r, point, which == 0 ? 1u : 0u)) == 0) refused = true;
        }
        if (load(rdram, r, rb::flags) & (rb::first_pending | rb::second_pending)) {
            // While an end is unknown the old chain is out of date. Marking it makes the spring
            // shape place its points afresh later instead of swinging them over from stale
            // positions.
            set_flags(rdram, r, rb::rebuild);
        } else {
            const vaddr shape = hook_of(rdram, rd::shape_hooks, rd::shape_entries, load(rdram, r, rb::shape_hook));
            if (shape != 0 && U32(call_address(rdram, ctx, shape, r)) == 0) refused = true;
        }
    }
    // Has to stay last, since r may no longer be a ribbon after this call.
    if (refused) fn::object_destroy(rdram, ctx, into(r));
}

RECOMP_FUNC void ribbon_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), r = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // The early returns hand back the list unchanged, so the caller can go on appending to it.
    ctx->r2 = reg_of(list);
    if (load(rdram, r, rb::flags) & rb::hidden) return;
    StackFrame frame(rdram, ctx, 0x40 + 4 * colour_outputs);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34), colour = frame.at(0x40);
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(r + rb::scratch_slots.offset), static_cast<uint32_t>(int32_t{view}),
                          rd::scratch_bytes, into(out), nullptr);
    const vaddr scratch = read_u32(rdram, out);
    // The call before this runs on the same register context, so the result is set again after it.
    ctx->r2 = reg_of(list);
    // Without scratch memory for this view the band is left out of this draw.
    if (scratch == 0) return;
    const vaddr camera = read_u32(rdram, rd::camera_records) + camera_record::size * static_cast<uint32_t>(int32_t{view});
    const Vec3 eye = read_vec3(rdram, camera + rd::camera_eye);

    const vaddr hook = hook_of(rdram, rd::colour_hooks, rd::colour_entries, load(rdram, r, rb::colour_hook));
    if (hook == 0) return;
    // Outputs the hook leaves alone, or skips because of a bad pointer, then read as 0.
    for (uint32_t i = 0; i < colour_outputs; i++) write_u32(rdram, colour + 4 * i, 0);
    auto slot = [&](uint32_t i) { return colour + 4 * i; };
    const gpr shown = call_address(rdram, ctx, hook, r, slot(0), slot(1), slot(2), slot(3), slot(4), slot(5), slot(6),
                                   slot(7), slot(8), slot(9), slot(10), slot(11), slot(12));
    ctx->r2 = reg_of(list);
    // A colour hook can return 0 to keep the band from being drawn.
    if (U32(shown) == 0) return;
    auto word = [&](uint32_t i) { return read_u32(rdram, slot(i)); };

    // One byte shared by address among the state setters that take it, so it has to be set before
    // the first of them.
    write_u8(rdram, sync, 1);
    vaddr dl = list;
    // The setters return the list's new end. Passing dl from one to the next keeps the commands in
    // order and stops a later one from overwriting an earlier one.
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), word(geometry_set), word(geometry_clear)));
    dl =
        U32(fn::rs_set_env_color(rdram, ctx, into(dl), word(env_r), word(env_g), word(env_b), word(env_a), into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, word(prim_r), word(prim_g), word(prim_b), word(prim_a),
                                   into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), uint32_t{read_u8(rdram, slot(combine))}, into(sync)));
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(rd::sprite), 0u, 0u, 0u, 0u, rd::sprite_index, 0u, nullptr,
                                into(sync), 3u));
    // Entries are pairs of words, 8 bytes apart, joined with OR below: mode 5 starts at byte 40.
    const vaddr mode = rd::render_modes + 8 * uint32_t{read_u8(rdram, slot(render_mode))};
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl),
                                  word(extra_high) | 0x00080000u | read_u32(rdram, rd::palette_mode) | 0x2CA0u,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    CameraFacingStrip strip(rdram, ctx, scratch, rd::scratch_bytes, eye, dl, ribbon_texture);
    const int32_t step = load(rdram, r, rb::texture_step);
    Vec3 before = read_vec3(rdram, rb::point_at(r, 0));
    for (uint32_t k = 0; k < rb::point_count; k++) {
        const Vec3 p = read_vec3(rdram, rb::point_at(r, k));
        // The first pair leans along the first segment.
        const Vec3 d = k == 0 ? sub3(read_vec3(rdram, rb::point_at(r, 1)), p) : sub3(p, before);
        // The texture position is a 64-bit product cut to its low 32 bits, so a large step wraps
        // as console arithmetic does. A step of 40960 puts point 3 at 122880.
        strip.add({p, d, load(rdram, r, rb::half_width), 0, 255, 0, static_cast<float>(low32(int64_t{step} * k))});
        before = p;
    }
    // The strip has added its own commands, so the list now ends where the strip says it does.
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void ribbon_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Messages go by the ribbon's kind; a kind without an entry ignores them.
    const vaddr hook = hook_of(rdram, rd::message_hooks, rd::kind_entries, load(rdram, r, rb::kind));
    if (hook != 0) call_address(rdram, ctx, hook, r, data, code);
}

// Gives up what the ribbon holds but does not free the ribbon itself, so the kind's destroy hook
// can still read its fields and tail.
RECOMP_FUNC void ribbon_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    fn::frame_scratch_release(rdram, ctx, ptr(r + rb::scratch_slots.offset));
    const vaddr hook = hook_of(rdram, rd::destroy_hooks, rd::kind_entries, load(rdram, r, rb::kind));
    if (hook != 0) call_address(rdram, ctx, hook, r);
}

RECOMP_FUNC void ribbon_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Must come before the unlinking, because release reads the ribbon's slots, kind and tail.
    fn::ribbon_release(rdram, ctx, into(r));
    fn::object_unlink_free(rdram, ctx, into(r));
}

// Takes the same two steps as ribbon_destroy, under an entry point of its own.
RECOMP_FUNC void ribbon_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    fn::ribbon_release(rdram, ctx, into(r));
    fn::object_unlink_free(rdram, ctx, into(r));
}

RECOMP_FUNC void ribbon_shape_line(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const Vec3 s = read_vec3(rdram, r + rb::start.offset), e = read_vec3(rdram, r + rb::end.offset);
    const Vec3 k = read_vec3(rdram, rd::line_steps);
    // The factors are fractions of the span for each axis. The last point meets the end only if a
    // factor is 1 / (point_count - 1), so they depend on the number of points.
    const Vec3 step{(e.x - s.x) * k.x, (e.y - s.y) * k.y, (e.z - s.z) * k.z};
    Vec3 p = s;
    for (uint32_t i = 0; i < rb::point_count; i++) {
        if (i != 0) p = {p.x + step.x, p.y + step.y, p.z + step.z};
        write_vec3(rdram, rb::point_at(r, i) + rp::position.offset, p);
        // A spring ribbon that falls back to this line then starts from rest when it can hang
        // again.
        write_vec3(rdram, rb::point_at(r, i) + rp::velocity.offset, {0.0f, 0.0f, 0.0f});
    }
    clear_flags(rdram, r, rb::rebuild);
    ctx->r2 = 1;
}

// Leaves the flags alone: a ribbon of this shape is shown only once
// something else clears its rebuild bit.
RECOMP_FUNC void ribbon_shape_arc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // An arc that cannot be built is no refusal: 1 keeps the ribbon alive, and the points stay
    // where they were.
    ctx->r2 = 1;
    Chord ch;
    if (!chord_of(rdram, r, read_f32(rdram, rd::arc_threshold), ch)) return;
    const float theta = fn::atan2f_positive(rdram, ctx, ch.rise, ch.along);
    // Half the chord's length, so the chord is the circle's diameter: a run of 8 and a rise of 6
    // give a radius of 5.
    const float radius = 0.5f * std::sqrt(ch.along * ch.along + ch.rise * ch.rise);
    const float step = read_f32(rdram, rd::arc_step);
    float angle = theta - read_f32(rdram, rd::arc_start);
    for (uint32_t k = 0; k < rb::point_count; k++, angle += step) {
        const float across = radius * game_cos(rdram, ctx, angle);
        const float up = radius * game_sin(rdram, ctx, angle);
        // The circle lies in the chord's vertical plane, so the distance across is split over x
        // and z by the horizontal unit vector.
        write_vec3(rdram, rb::point_at(r, k), {across * ch.ux + ch.mid.x, up + ch.mid.y, across * ch.uz + ch.mid.z});
    }
    // Set again because the sine and cosine calls in the loop use the same registers.
    ctx->r2 = 1;
}

// Leaves the flags alone outside its straight-line fallback, as the arc does.
RECOMP_FUNC void ribbon_shape_hang(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    ctx->r2 = 1;
    Chord ch;
    if (!chord_of(rdram, r, read_f32(rdram, rd::hang_threshold), ch)) return;
    Hang h;
    // The straight line also clears the rebuild bit and zeroes the velocities.
    if (!hang_of(rdram, r, ch, h)) {
        fn::ribbon_shape_line(rdram, ctx, into(r));
        return;
    }
    const float step = read_f32(rdram, rd::hang_step);
    for (uint32_t k = 0; k < rb::point_count; k++) {
        write_vec3(rdram, rb::point_at(r, k), hang_point(rdram, ctx, h, static_cast<float>(k) * step));
    }
    ctx->r2 = 1;
}

// Hangs the chain like ribbon_shape_hang, but lets the points lag behind their targets and swing
// back. Each path leaves the rebuild bit cleared: directly for an undefined chord, through the
// straight line for a short ribbon, and after the loop otherwise.
RECOMP_FUNC void ribbon_shape_spring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    ctx->r2 = 1;
    Chord ch;
    Hang h;
    if (!chord_of(rdram, r, read_f32(rdram, rd::spring_threshold), ch)) {
        clear_flags(rdram, r, rb::rebuild);
        return;
    }
    if (!hang_of(rdram, r, ch, h)) {
        fn::ribbon_shape_line(rdram, ctx, into(r));
        return;
    }
    // Read once before the loop and cleared after it, so all points of one pass are treated alike.
    const bool rebuild = load(rdram, r, rb::flags) & rb::rebuild;
    const bool camera_moving = read_u32(rdram, rd::camera_timers) != 0;
    const float step = read_f32(rdram, rd::spring_step), kf = load(rdram, r, rb::spring_factor),
                ka = load(rdram, r, rb::spring_gain), dt = read_f32(rdram, frame_time);
    for (uint32_t k = 0; k < rb::point_count; k++) {
        const float phi = static_cast<float>(k) * step;
        const Vec3 target = hang_point(rdram, ctx, h, phi);
        const vaddr p = rb::point_at(r, k);
        if (rebuild || camera_moving) {
            write_vec3(rdram, p + rp::position.offset, target);
            // A rebuild starts the points at rest and takes precedence. If only the camera timer
            // is running, they take the camera's velocity, which the spring carries on from when
            // the timer stops.
            write_vec3(rdram, p + rp::velocity.offset, rebuild ? Vec3{0.0f, 0.0f, 0.0f} : read_vec3(rdram, rd::camera_velocity));
            continue;
        }
        // The pull towards the target is weighted by sin(phi): nothing at
        // the first point, most in the middle of the chain.
        const Vec3 old = read_vec3(rdram, p + rp::position.offset), v = read_vec3(rdram, p + rp::velocity.offset);
        const float sine = game_sin(rdram, ctx, phi);
        const float off[3] = {((old.x - target.x) * sine) * kf, ((old.y - target.y) * sine) * kf,
                              ((old.z - target.z) * sine) * kf};
        const float tgt[3] = {target.x, target.y, target.z}, vel[3] = {v.x, v.y, v.z};
        float pos[3], nv[3];
        for (int i = 0; i < 3; i++) {
            // The pull is back towards the target only if spring_gain is negative. With an offset
            // of 5, a gain of -20, no velocity and dt 0.1, acc is -100, the point lands at target
            // + 4.5 and its velocity becomes -10.
            const float acc = off[i] * ka;
            pos[i] = (tgt[i] + off[i]) + vel[i] * dt + 0.5f * acc * (dt * dt);
            // The position above uses the old velocity, so both come from the state at the start
            // of the frame.
            nv[i] = vel[i] + acc * dt;
        }
        write_vec3(rdram, p + rp::position.offset, {pos[0], pos[1], pos[2]});
        write_vec3(rdram, p + rp::velocity.offset, {nv[0], nv[1], nv[2]});
    }
    // Cleared only now that the points have valid positions and velocities to continue from.
    clear_flags(rdram, r, rb::rebuild);
    ctx->r2 = 1;
}

RECOMP_FUNC void ribbon_shape_x_line(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Only the x of either endpoint counts; their heights and depths are ignored.
    const float sx = load(rdram, r, rb::start), ex = read_f32(rdram, r + rb::end.offset);
    place_points_on_x(rdram, r, sx, (ex - sx) * read_f32(rdram, rd::x_line_step));
    ctx->r2 = 1;
}

RECOMP_FUNC void ribbon_shape_fixed_line(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Needs no endpoints: the line starts at x = -1000 and its length follows from the step alone.
    place_points_on_x(rdram, r, -1000.0f, read_f32(rdram, rd::fixed_line_step));
    ctx->r2 = 1;
}

// Puts the first end at the kept character's position and the second at a fixed height above the
// world origin.
RECOMP_FUNC void ribbon_end_char_origin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), out = U32(ctx->r5);
    const bool first = U32(ctx->r6) != 0;
    const vaddr tail = r + rb::tail;
    if (first) {
        const vaddr c = load(rdram, tail, jt::first);
        if (!character_valid(rdram, c, load(rdram, tail, jt::first_id))) {
            set_flags(rdram, r, rb::first_pending | rb::second_pending);
            // Returning 0 makes ribbon_update destroy the ribbon once its character is gone.
            ctx->r2 = 0;
            return;
        }
        write_vec3(rdram, out, read_vec3(rdram, c + cr::pos.offset));
        // Each end clears only its own bit, so the shape waits until both have been answered.
        clear_flags(rdram, r, rb::first_pending);
    } else {
        write_vec3(rdram, out, {0.0f, read_f32(rdram, rd::origin_height), 0.0f});
        clear_flags(rdram, r, rb::second_pending);
    }
    ctx->r2 = 1;
}

// Finds one end of a ribbon tied to joints of two characters. Both characters are checked
// whichever end is asked for, so losing either one refuses the ribbon. A result of 0 means
// refused; 1 means placed or still waiting, which the pending bits tell apart.
RECOMP_FUNC void ribbon_joint_pair_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), tail = U32(ctx->r5), out = U32(ctx->r6);
    const bool first = U32(ctx->r7) != 0;
    const vaddr a = load(rdram, tail, jt::first), b = load(rdram, tail, jt::second);
    // Stands as the refusal for the bare returns below.
    ctx->r2 = 0;
    // A pointer outside memory is a character that is gone, read no further.
    if (!in_ram(a, cr::size) || !in_ram(b, cr::size)) return;
    if (load(rdram, a, cr::joints) == 0 || load(rdram, b, cr::joints) == 0) {
        // Not posed this frame: wait with both ends pending.
        set_flags(rdram, r, rb::first_pending | rb::second_pending);
        ctx->r2 = 1;
        return;
    }
    if (!character_valid(rdram, a, load(rdram, tail, jt::first_id)) ||
        !character_valid(rdram, b, load(rdram, tail, jt::second_id))) {
        return;
    }
    clear_flags(rdram, r, first ? rb::first_pending : rb::second_pending);
    const vaddr c = first ? a : b;
    const uint32_t joint = first ? load(rdram, tail, jt::first_joint) : load(rdram, tail, jt::second_joint);
    const vaddr offset = tail + (first ? jt::first_offset.offset : jt::second_offset.offset);
    StackFrame frame(rdram, ctx, 0x18);
    // Joint matrices lie 64 bytes apart, so joint 3 is at byte 192. The offset is given relative
    // to the joint and comes out as a world position.
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(load(rdram, c, cr::joints) + 64 * joint));
    ctx->r2 = 1;
}

RECOMP_FUNC void ribbon_end_joint_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Adds the tail's address to the endpoint hook's arguments, as the shared routine takes it
    // separately.
    fn::ribbon_joint_pair_point(rdram, ctx, into(r), ptr(r + rb::tail), into(U32(ctx->r5)), U32(ctx->r6));
}

RECOMP_FUNC void ribbon_joint_pair_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // A removal is read as a 4-byte pointer and an id byte, hence 5 bytes; an exchange needs 10.
    // Shorter data at the edge of memory is ignored.
    if ((code != removed && code != exchanged) || !in_ram(data, code == removed ? 5 : 10)) return;
    const vaddr tail = r + rb::tail;
    // A removal the first endpoint names destroys the ribbon, and with it its
    // block: the second endpoint is not read again, so it is destroyed once.
    const bool first_removed = code == removed && (load(rdram, tail, jt::first) == read_u32(rdram, data) ||
                                                   load(rdram, tail, jt::first_id) == read_u8(rdram, data + 4));
    // The match is worked out before this call because the tail may be gone once the helper has
    // run.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(tail + jt::first.offset),
                                    into(tail + jt::first_id.offset), into(r));
    if (first_removed) return;
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(tail + jt::second.offset),
                                    into(tail + jt::second_id.offset), into(r));
}

RECOMP_FUNC void ribbon_owner_slot_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr tail = r + rb::tail;
    const vaddr owner = load(rdram, tail, jt::owner);
    if (owner == 0) return;
    // The owner keeps its ribbons in an array of 4-byte pointers: slot 2 is 8 bytes past the
    // first.
    const vaddr slot = owner + jt::owner_slots + 4 * uint32_t{load(rdram, tail, jt::owner_slot)};
    // Only this ribbon's own slot is cleared: a slot the owner has already
    // filled again keeps its new ribbon.
    if (in_ram(slot, 4) && read_u32(rdram, slot) == r) write_u32(rdram, slot, 0);
}

RECOMP_FUNC void ribbon_colour_default(uint8_t* rdram, recomp_context* ctx) {
    put_colour(rdram, colour_outputs_of(rdram, ctx), default_colour);
    // 1 tells ribbon_draw to go ahead with the band.
    ctx->r2 = 1;
}

// A character in a tint mode lends the band its tint colour and level;
// otherwise the band is coloured exactly as by default.
RECOMP_FUNC void ribbon_colour_tint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Taken before the stack frame below is opened, because most of these arguments are on the
    // caller's stack.
    const ColourOutputs outputs = colour_outputs_of(rdram, ctx);
    const vaddr c = load(rdram, r + rb::tail, jt::first);
    Colour colour = default_colour;
    if (in_ram(c, cr::size) && (load(rdram, c, cr::tint_mode) & 1)) {
        StackFrame frame(rdram, ctx, 0x30);
        const vaddr tint = frame.at(0x18);
        // An output the tint routine does not write is then 0, not a leftover from the stack.
        for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, tint + i, 0);
        fn::func_1502EC34(rdram, ctx, ptr(c), into(tint), into(tint + 4), into(tint + 8), into(tint + 12));
        // The level fills the three environment channels while the tint colour goes to the
        // primitive colour; both alphas stay at 255.
        const uint32_t level = read_u32(rdram, tint + 12);
        colour = {0x00200005, 0x00060600,
                  {read_u32(rdram, tint), read_u32(rdram, tint + 4), read_u32(rdram, tint + 8), 255},
                  {level, level, level, 255}, 0x00100000, 5, 47};
    }
    put_colour(rdram, outputs, colour);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ribbon_owner_slot_clear, 0x151B2950, 36),
    GAME_FUNC(ribbon_end_joint_pair, 0x151B2FA0, 48),
    GAME_FUNC(ribbon_joint_pair_message, 0x151B3040, 112),
    GAME_FUNC(ribbon_create, 0x151B30B0, 212),
    GAME_FUNC(ribbon_update, 0x151B3184, 324),
    GAME_FUNC(ribbon_draw, 0x151B32C8, 1900),
    GAME_FUNC(ribbon_message, 0x151B3A34, 72),
    GAME_FUNC(ribbon_shape_line, 0x151B3A7C, 628),
    GAME_FUNC(ribbon_shape_arc, 0x151B3CF0, 568),
    GAME_FUNC(ribbon_end_char_origin, 0x151B3F28, 180),
    GAME_FUNC(ribbon_shape_hang, 0x151B3FDC, 712),
    GAME_FUNC(ribbon_shape_spring, 0x151B42A4, 1332),
    GAME_FUNC(ribbon_joint_pair_point, 0x151B47D8, 260),
    GAME_FUNC(ribbon_shape_x_line, 0x151B48DC, 176),
    GAME_FUNC(ribbon_colour_default, 0x151B498C, 136),
    GAME_FUNC(ribbon_colour_tint, 0x151B4A14, 356),
    GAME_FUNC(ribbon_shape_fixed_line, 0x151B4B78, 164),
    GAME_FUNC(ribbon_release, 0x151B4C1C, 80),
    GAME_FUNC(ribbon_destroy, 0x151B4C6C, 44),
    GAME_FUNC(ribbon_free, 0x151B4C98, 56),
};
} // namespace

extern const FunctionTable ribbon_functions = functions;

} // namespace game
