// Tracers: short glowing streaks that fly straight, opaque at the head and
// clear at the tail, ending where their path met the world; and the trigger
// volley that sweeps a stream of them at the player from a point in the room.
#include <cmath>

#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/random_effects.h"
#include "game/gfx/matrix.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/effects/decals.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace td = tracer_data;
namespace tr = tracer;
namespace vd = volley_data;

// Both tracer_move and tracer_volley_update read this float, so tracer speeds, shot rates and
// sweep speeds are all amounts per unit of this time.
constexpr vaddr frame_time = 0x800BE9A4;

// The draw comes back in the float register f0, not as a C++ return value, so it has to be read
// before another call overwrites the register.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
void set_vec(uint8_t* rdram, vaddr at, const Vec3& v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
}
void clear(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) write_u8(rdram, at + k, 0);
}
void copy_bytes(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) write_u8(rdram, to + k, read_u8(rdram, from + k));
}
// Tells which side of a plane p lies on. The plane passes through the hit point, at right angles
// to the hit point's own position vector. With hit (100, 0, 0), p at x = 40 gives 60 * 100, so 1,
// and p at x = 130 gives -30 * 100, so -1. A point exactly on the plane counts as 1. Callers
// compare two results with each other, so a change of sign means the plane was crossed.
float side_of(const Vec3& hit, const Vec3& p) { return dot3(sub3(hit, p), hit) < 0.0f ? -1.0f : 1.0f; }

// A routine of one of the volley's tables; 0 past the table's end.
vaddr table_routine(uint8_t* rdram, vaddr table, int32_t index, int32_t count) {
    // Indexes come from signed bytes, so the -1 that means "none" fails the first test instead of
    // reading in front of the table. Index 2 reads the word at table + 8.
    return index >= 0 && index < count ? read_u32(rdram, table + 4 * U32(index)) : 0;
}

// A point on the segment between a box's two corners.
void box_point(uint8_t* rdram, recomp_context* ctx, vaddr box, vaddr out) {
    // The draw is taken before the address check, so the random sequence advances by one even when
    // the box is rejected. In that case out keeps what the caller had put there.
    const float t = draw_unit(rdram, ctx);
    if (!in_ram(box, 24)) return;
    // One t serves all three axes, which keeps the point on the diagonal instead of spreading it
    // through the box. With corners at 10 and 30 and t = 0.25 the coordinate is 15.
    for (uint32_t k = 0; k < 3; k++) {
        const float a = f(rdram, box + 4 * k), b = f(rdram, box + 12 + 4 * k);
        write_f32(rdram, out + 4 * k, a + t * (b - a));
    }
}

} // namespace

// Builds a sprite template and a hit block on the stack, optionally tests the path against the
// world once, and then creates the effect object. The collision result is stored in the object, so
// later updates need no further collision test. Returns the object's address in r2, or 0 when none
// could be made.
RECOMP_FUNC void tracer_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = arg_word(rdram, ctx, 0), direction = arg_word(rdram, ctx, 1);
    // These three are floats carried as raw words. They are stored bit for bit and read back as
    // floats by the move and quad routines, so they must not be converted here.
    const uint32_t speed = arg_word(rdram, ctx, 2), half_width = arg_word(rdram, ctx, 3), length = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const uint32_t test = arg_word(rdram, ctx, 7) & 0xFF, alpha = arg_word(rdram, ctx, 8) & 0xFF;
    const uint32_t life = arg_word(rdram, ctx, 9) & 0xFFFF;
    // Kept signed so that -1, which the volley passes, stays outside the handler table when
    // tracer_move looks it up.
    const auto on_hit = static_cast<int8_t>(arg_word(rdram, ctx, 10));
    StackFrame frame(rdram, ctx, sprite_template::size + tr::hit_block_size + 8);
    // One stack frame holds three things in a row: the template, the hit block and the word that
    // receives the hit object's index.
    const vaddr t = frame.at(0), block = frame.at(sprite_template::size), object_index = block + tr::hit_block_size;
    clear(rdram, t, sprite_template::size + tr::hit_block_size);
    write_u8(rdram, t, 65);
    write_u16(rdram, t + 0x02, 0x2301);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(life));
    write_u8(rdram, t + 0x13, 255);
    write_u32(rdram, t + 0x14, half_width);
    write_u32(rdram, t + 0x18, length);
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(rdram, t + 0x1C + 4 * k, read_u32(rdram, start + 4 * k));
        write_u32(rdram, t + 0x28 + 4 * k, read_u32(rdram, direction + 4 * k));
    }
    write_u32(rdram, t + 0x38, speed);
    write_u32(rdram, t + 0x40, 1);
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(alpha));
    write_u8(rdram, t + 0x45, 255);
    // The tr:: field offsets count from the start of the object. Subtracting tr::hit_block turns
    // them into offsets within the stack copy.
    write_f32(rdram, block + tr::side - tr::hit_block, 1.0f);
    write_u8(rdram, block + tr::on_hit - tr::hit_block, static_cast<uint8_t>(on_hit));
    if (test != 0) {
        const Vec3 s = read_vec3(rdram, start), d = read_vec3(rdram, direction);
        const vaddr hit = block + tr::hit_point - tr::hit_block;
        write_u32(rdram, object_index, 0);
        const bool found = fn::col_segment_test(rdram, ctx, s.x, s.y, s.z, d.x, d.y, d.z,
                                                into(block + tr::triangle - tr::hit_block),
                                                into(block + tr::corners - tr::hit_block), into(hit), into(hit + 4), into(hit + 8), nullptr,
                                                into(object_index), nullptr, 0.0f) != 0;
        // A hit counts when the object it belongs to also passes the flag test. Otherwise bit 0 of
        // the block stays clear and tracer_move skips its hit check entirely.
        if (found && fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, object_index)) != 0) {
            write_u8(rdram, block, 1);
            // Remembers the side the tracer starts on; tracer_move compares against it to notice
            // that the hit point has been passed.
            write_f32(rdram, block + tr::side - tr::hit_block, side_of(read_vec3(rdram, hit), s));
        }
    }
    // Two separate draws set the two mirror bits, giving 0 to 3. An odd first draw and an even
    // second one give 2.
    uint32_t mirror = (draw_u32(rdram, ctx) & 1) != 0 ? 2 : 0;
    if ((draw_u32(rdram, ctx) & 1) != 0) mirror += 1;
    const vaddr object = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(t), 15u, 21u, 0u, 15u, mirror, tr::hit_block_size, tag,
                                                          group));
    // The block can be copied only once the object exists. The same tr::hit_block_size was given
    // to the create call, and the copy has to stay within that size.
    if (object != 0) fn::memcpy(rdram, ctx, into(object + tr::hit_block), ptr(block), tr::hit_block_size);
    ctx->r2 = reg_of(object);
}

// Advances the tracer by one update. The result in r2 is 1 while nothing was crossed. After
// crossing it is the on-hit routine's signed byte, or 0 when the index names no routine.
RECOMP_FUNC void tracer_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    int32_t result = 1;
    // The position is read before the on-hit routine runs, and the new position is computed from
    // this copy. A position written by that routine is therefore overwritten, while a changed
    // direction or speed takes effect at once, since both are read after it.
    const Vec3 p = read_vec3(rdram, o + tr::position);
    // Comparing floats with != is exact here, because both sides are 1.0 or -1.0. The flag bit is
    // tested first, as the stored point and side mean nothing without a hit.
    if ((read_u8(rdram, o + tr::hit_block) & 1) != 0 &&
        side_of(read_vec3(rdram, o + tr::hit_point), p) != f(rdram, o + tr::side)) {
        // Past the hit point: the on-hit routine says whether it flies on.
        const auto index = static_cast<int8_t>(read_u8(rdram, o + tr::on_hit));
        const vaddr routine = table_routine(rdram, td::hit_handlers, index, td::hit_handler_count);
        result = routine != 0 ? static_cast<int8_t>(U32(call_address(rdram, ctx, routine, o))) : 0;
    }
    // Each component: the direction times the speed, then times the frame time.
    const Vec3 d = read_vec3(rdram, o + tr::direction);
    const float speed = f(rdram, o + tr::speed), t = f(rdram, frame_time);
    set_vec(rdram, o + tr::position, {p.x + d.x * speed * t, p.y + d.y * speed * t, p.z + d.z * speed * t});
    ctx->r2 = static_cast<gpr>(result);
}

// Builds the streak as a quad turned towards the camera of the given view, in scratch memory kept
// for that view. Returns the vertices in r2, or 0 when no scratch could be had.
RECOMP_FUNC void tracer_build_quad(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5) & 0xFFFF;
    StackFrame frame(rdram, ctx, 8);
    const vaddr result = frame.at(0), fresh = frame.at(4);
    fn::frame_scratch_get(rdram, ctx, into(o + tr::scratch_slots), view, 64u, into(result), into(fresh));
    const vaddr buffer = read_u32(rdram, result);
    ctx->r2 = 0;
    if (buffer == 0) return;
    // A fresh block is filled in both of its 64-byte halves. The loop at the end writes bytes 0 to
    // 7 and byte 15 of each vertex, so bytes 8 to 14 have to come from the template.
    if (read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, o + tr::scratch_slots + 4 * (static_cast<int16_t>(view) & 3));
        fn::memcpy(rdram, ctx, into(block), ptr(o + tr::vertex_template), 64u);
        fn::memcpy(rdram, ctx, into(block + 64), ptr(o + tr::vertex_template), 64u);
    }
    // The position is the head and the tail trails behind it. With the head at x = 500, direction
    // 1 and length 300, the tail is at x = 200.
    const Vec3 h = read_vec3(rdram, o + tr::position), d = read_vec3(rdram, o + tr::direction);
    const float length = f(rdram, o + tr::length);
    const Vec3 t = {h.x - d.x * length, h.y - d.y * length, h.z - d.z * length};
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, static_cast<uint32_t>(static_cast<int16_t>(view))) +
                                          camera_record::eye.offset);
    const Vec3 th = sub3(t, h);
    const Vec3 mid = {h.x + th.x * 0.5f, h.y + th.y * 0.5f, h.z + th.z * 0.5f};
    // The cross product is at right angles to both the streak and the line from the eye to its
    // middle, so widening along it shows the quad's broad side to the viewer.
    Vec3 w = cross3(th, sub3(mid, eye));
    const float squared = dot3(w, w);
    if (squared == 0.0f) {
        w = {0.0f, 0.0f, 0.0f};  // seen end on: a quad of no width
    } else {
        // Scales w to the length half_width, so the finished quad is twice that wide. The zero
        // case is split off above because this division would fail there.
        const float k = f(rdram, o + tr::half_width) / fast_vec3_length_of(rdram, ctx, w);
        w = {w.x * k, w.y * k, w.z * k};
    }
    const uint8_t alpha = read_u8(rdram, o + tr::alpha);
    // The corners run round the outline: head, tail, tail, head. The alpha sits on the two head
    // corners and 0 on the two tail corners, so interpolation between the vertices makes the fade.
    const struct {
        Vec3 at;
        uint8_t alpha;
    } corners[4] = {{{h.x - w.x, h.y - w.y, h.z - w.z}, alpha},
                    {{t.x - w.x, t.y - w.y, t.z - w.z}, 0},
                    {{t.x + w.x, t.y + w.y, t.z + w.z}, 0},
                    {{h.x + w.x, h.y + w.y, h.z + w.z}, alpha}};
    for (uint32_t k = 0; k < 4; k++) {
        const vaddr v = buffer + 16 * k;
        // Vertex coordinates are 16-bit integers cut towards zero, so 12.7 becomes 12 and -12.7
        // becomes -12.
        write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(corners[k].at.x)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(corners[k].at.y)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(corners[k].at.z)));
        write_u16(rdram, v + 6, 0);
        write_u8(rdram, v + 15, corners[k].alpha);
    }
    ctx->r2 = reg_of(buffer);
}

// Caps the alpha at 32 times the remaining life over the last 8 units. It can lower the alpha but
// not raise it: a tracer with alpha 170 is untouched at life 6 (192), drops to 160 at life 5 and
// to 32 at life 1. Starting below 8 keeps the product within a byte, since 8 * 32 would be 256.
RECOMP_FUNC void tracer_fade_tail(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t life = read_s16(rdram, o + tr::life);
    // A life already below 0 ends the tracer this update; it fades to 0.
    if (life < 8 && life * 32 < read_u8(rdram, o + tr::alpha)) write_u8(rdram, o + tr::alpha, static_cast<uint8_t>(life < 0 ? 0 : life * 32));
    ctx->r2 = 1;
}

// Puts a decal on the surface the tracer hit, using the corners and the point stored by
// tracer_spawn, so it needs a tracer whose path test found something. It returns 0, which
// tracer_move hands on as its own result when it calls this as the on-hit routine.
RECOMP_FUNC void tracer_hit_mark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 40);
    const vaddr t = frame.at(0);
    clear(rdram, t, 40);
    write_u32(rdram, t, 1);
    write_u16(rdram, t + 0x04, 100);
    write_u8(rdram, t + 0x06, 58);
    write_u8(rdram, t + 0x10, 255);
    write_u8(rdram, t + 0x11, 255);
    write_u8(rdram, t + 0x15, 255);
    write_u32(rdram, t + 0x18, 0x00130001);
    // A random angle from 0 to 255 keeps neighbouring marks from looking alike.
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    fn::decal_on_surface_at(rdram, ctx, ptr(t), 0u, 0u, ptr(o + tr::corners), read_f32(rdram, o + tr::hit_point),
                            read_f32(rdram, o + tr::hit_point + 4), read_f32(rdram, o + tr::hit_point + 8), 50.0f,
                            50.0f, angle, 0u, 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                            uint32_t{read_u8(rdram, o + 0x01)});
    ctx->r2 = 0;
}

// Starts a volley from one 16-byte preset. The entry holds a chance, three signed routine indexes
// (source, target, sweep), the tracer life range and the path-test switch. The routines fill stack
// buffers, from which a payload is put together and copied into a new object for
// tracer_volley_update to run on.
RECOMP_FUNC void script_handler_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t index = U32(ctx->r7) & 0xFF;
    if (character == 0) return;
    if (read_u8(rdram, vd::cutscene_flag) == 1 && read_u8(rdram, vd::cutscene_kind) == 9) return;
    if (index >= vd::preset_count) return;  // past the preset table
    const vaddr e = vd::presets + 16 * index;
    // The preset's first float is the chance of firing: with 0.25, a draw of 0.3 leaves without a
    // volley.
    if (!(draw_unit(rdram, ctx) < f(rdram, e))) return;
    const auto source_index = static_cast<int8_t>(read_u8(rdram, e + 4));
    const auto target_index = static_cast<int8_t>(read_u8(rdram, e + 5));
    const auto sweep_index = static_cast<int8_t>(read_u8(rdram, e + 6));
    // The source routine is looked up before the target routine is called, so a preset without a
    // valid source leaves before any of its routines has run.
    const vaddr source_routine = table_routine(rdram, vd::source_routines, source_index, vd::source_count);
    if (source_routine == 0) return;
    StackFrame frame(rdram, ctx, 24 + 12 + vd::payload_size);
    const vaddr target = frame.at(0), source = frame.at(12), d = frame.at(24), payload = frame.at(36);
    // The zeros matter later. A target index of -1 leaves the target at the origin, a source
    // routine may return without writing its point, and a sweep index of -1 leaves the sweep
    // angles, speeds and amplitudes at 0.
    clear(rdram, frame.at(0), 36 + vd::payload_size);
    if (target_index != -1) {
        const vaddr routine = table_routine(rdram, vd::target_routines, target_index, vd::target_count);
        if (routine == 0) return;
        call_address(rdram, ctx, routine, target, character);
    }
    call_address(rdram, ctx, source_routine, source);
    const Vec3 diff = sub3(read_vec3(rdram, target), read_vec3(rdram, source));
    // Without any horizontal distance there is no heading to aim along, so the volley is dropped
    // even when the heights differ.
    if (diff.x == 0.0f && diff.z == 0.0f) return;
    set_vec(rdram, d, diff);
    if (sweep_index != -1) {
        const vaddr routine = table_routine(rdram, vd::sweep_routines, sweep_index, vd::sweep_count);
        if (routine == 0) return;
        call_address(rdram, ctx, routine, source, target, d, payload);
    }
    namespace vp = volley;
    // These fields are filled after the sweep routine, so they replace anything it may have left
    // in them.
    write_f32(rdram, payload + vp::time, 0.0f);
    write_f32(rdram, payload + vp::rate, draw_unit(rdram, ctx) * f(rdram, vd::rate_scale) + f(rdram, vd::rate_scale + 4));
    write_f32(rdram, payload + vp::credit, 0.0f);
    copy_bytes(rdram, payload + vp::source, source, 12);
    // A draw of 0.5 gives 200 before scaling. The speed is picked once here and shared by every
    // tracer of the volley.
    write_f32(rdram, payload + vp::speed, (draw_unit(rdram, ctx) * 100.0f + 150.0f) * f(rdram, vd::speed_scale));
    write_u16(rdram, payload + vp::life_base, read_u16(rdram, e + 8));
    write_u16(rdram, payload + vp::life_span, read_u16(rdram, e + 10));
    write_u8(rdram, payload + vp::test, read_u8(rdram, e + 12));
    // The object's lifetime starts at 30 and grows with the draw: 0.5 gives 65.
    const uint32_t lifetime = U32(trunc_w_s(draw_unit(rdram, ctx) * 70.0f + 30.0f));
    const vaddr object = U32(fn::spawn_simple_object_nq(rdram, ctx, lifetime, 0xFFFFFFFFu, 15u, 1u, 11u,
                                                        vd::payload_size, 255u, 1u));
    if (object != 0) copy_bytes(rdram, object + vd::payload_offset, payload, vd::payload_size);
}

// Fires tracers at a steady average rate whatever the frame time. Each update adds rate * time to
// a credit, each tracer costs 1, and the remainder is kept for the next update. The phases and the
// stored time change only in updates that fire.
RECOMP_FUNC void tracer_volley_update(uint8_t* rdram, recomp_context* ctx) {
    namespace vp = volley;
    const vaddr o = U32(ctx->r4), p = o + vd::payload_offset;
    const float ft = f(rdram, frame_time);
    float credit = f(rdram, p + vp::credit) + f(rdram, p + vp::rate) * ft;
    write_f32(rdram, p + vp::credit, credit);
    // Exactly 1 is not enough to fire. A credit of 3.5 fires at 3.5, 2.5 and 1.5 and carries 0.5
    // over.
    if (!(credit > 1.0f)) return;
    const float c0 = credit, time = f(rdram, p + vp::time);
    // Dividing by the credit spreads the update's sweep over its shots, so they fan out instead of
    // sharing one direction. A yaw advance of 0.7 with credit 3.5 gives 0.2 per shot.
    const float time_step = (time + ft) / c0, yaw_step = f(rdram, p + vp::yaw_speed) * ft / c0,
                pitch_step = f(rdram, p + vp::pitch_speed) * ft / c0;
    float running = time + ft, a = f(rdram, p + vp::yaw_phase), b = f(rdram, p + vp::pitch_phase);
    StackFrame frame(rdram, ctx, 16);
    const vaddr dir = frame.at(0);
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    do {
        const float yaw = f(rdram, p + vp::base_yaw) + fn::sinf(rdram, ctx, a) * f(rdram, p + vp::yaw_amplitude);
        const float pitch =
            f(rdram, p + vp::base_pitch) + fn::sinf(rdram, ctx, b) * f(rdram, p + vp::pitch_amplitude);
        fn::dir_from_angles_rad(rdram, ctx, yaw, pitch, 5.0f, into(dir));
        // The draws are put into locals first because C++ does not fix the order in which call
        // arguments are evaluated. Drawing inside the call could change which value gets which
        // number.
        const float f1 = draw_unit(rdram, ctx), f2 = draw_unit(rdram, ctx);
        const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
        const float scale = f(rdram, vd::size_scale);
        // A span of -1 would divide by zero: no spread then.
        const int32_t span = int32_t{read_s16(rdram, p + vp::life_span)} + 1;
        // A stored span of 9 makes the divisor 10 and adds 0 to 9 to the base life.
        const int32_t life = read_s16(rdram, p + vp::life_base) + (span > 0 ? static_cast<int32_t>(r2 % U32(span)) : 0);
        // The alpha lies between 170 and 255 and so fits its byte. The on-hit index of -1 names no
        // routine, so tracer_move reports 0 once such a tracer passes its hit point.
        fn::tracer_spawn(rdram, ctx, ptr(p + vp::source), ptr(dir), read_f32(rdram, p + vp::speed),
                         (f1 * 300.0f + 100.0f) * scale, (f2 * 700.0f + 300.0f) * scale, tag, group,
                         read_u8(rdram, p + vp::test), 170 + r1 % 86, life, -1);
        a += yaw_step;
        b += pitch_step;
        running -= time_step;
        credit -= 1.0f;
    } while (credit > 1.0f);
    write_f32(rdram, p + vp::credit, credit);
    // The phases are wrapped once after the loop, which stops them from growing without limit from
    // one update to the next.
    const float upper = f(rdram, vd::phase_wrap);
    const auto wrapped = [&](float x) { return fn::wrap_float_range(rdram, ctx, x, upper, 0.0f); };
    write_f32(rdram, p + vp::yaw_phase, wrapped(a));
    write_f32(rdram, p + vp::pitch_phase, wrapped(b));
    write_f32(rdram, p + vp::time, running);
}

RECOMP_FUNC void volley_source_two_boxes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr box = read_u32(rdram, draw_unit(rdram, ctx) < f(rdram, vd::first_box_chance) ? vd::boxes : vd::boxes + 4);
    box_point(rdram, ctx, box, out);
}

RECOMP_FUNC void volley_source_two_volumes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    // The low bit of the draw picks one of two pointers. If that pointer is 0, out keeps the zeros
    // script_handler_object cleared it to.
    const vaddr volume = read_u32(rdram, vd::volumes + 4 * (draw_u32(rdram, ctx) & 1));
    if (volume == 0) return;  // nobody set the volume up: no point
    fn::func_1514470C(rdram, ctx, ptr(volume), into(out));
}

RECOMP_FUNC void volley_source_six_boxes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr box = read_u32(rdram, vd::six_boxes + 4 * (draw_u32(rdram, ctx) % 6));
    box_point(rdram, ctx, box, out);
}

// Picks a point near the character when an attachment of kind 22 is found, and the character's own
// position otherwise, so a target is written either way.
RECOMP_FUNC void volley_target_attachment(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 8);
    const vaddr found = frame.at(0);
    write_u32(rdram, found, 0);
    const Vec3 at = read_vec3(rdram, c + 0x14);
    const bool has = fn::char_attachment_find_kind(rdram, ctx, ptr(read_u32(rdram, c + 0x2F4)), 22u, into(found)) != 0;
    const vaddr node = read_u32(rdram, found);
    if (!has || node == 0) {
        set_vec(rdram, out, at);
        return;
    }
    // The point lies on a level ring of random radius, 80 plus up to 100. The ring's centre is the
    // character's position moved by -80 times the vector v and raised by 100.
    const float r = draw_unit(rdram, ctx) * 100.0f + 80.0f;
    const uint32_t g = draw_u32(rdram, ctx) & 0xFF;
    const auto byte_cos = [&](uint32_t angle) {
        fn::cos_byte_angle(rdram, ctx, angle);
        return ctx->f0.fl;
    };
    // A full turn is 256 steps, so the cosine 64 steps back is the sine. With g = 64, sg is 1 and
    // cg is 0, and the whole radius goes along x.
    const float sg = byte_cos((g - 64) & 0xFF), cg = byte_cos(g);
    const Vec3 v = read_vec3(rdram, read_u32(rdram, node + 0x10) + 0x38);
    set_vec(rdram, out, {at.x + v.x * -80.0f + sg * r, at.y + v.y * -80.0f + 100.0f, at.z + v.z * -80.0f + cg * r});
}

RECOMP_FUNC void volley_target_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5);
    copy_bytes(rdram, out, c + 0x14, 12);
}

// Fills the first eight floats of the payload as two interleaved sets: offsets 0, 8, 16 and 24
// serve the horizontal sweep, 4, 12, 20 and 28 the vertical one. Both base angles come from the
// source-to-target vector.
RECOMP_FUNC void volley_sweep_wide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r6), o = U32(ctx->r7);
    const Vec3 v = read_vec3(rdram, d);
    write_f32(rdram, o, fn::atan2f_positive(rdram, ctx, v.x, v.z));
    write_f32(rdram, o + 8, draw_unit(rdram, ctx) * f(rdram, vd::wide));
    write_f32(rdram, o + 16, draw_unit(rdram, ctx) * f(rdram, vd::wide + 4));
    write_f32(rdram, o + 24, draw_unit(rdram, ctx) * 0.5f);
    // With the horizontal distance as first argument the angle is measured from straight up, so a
    // level shot gives a quarter turn before the table value is taken off.
    write_f32(rdram, o + 4,
              fn::atan2f_positive(rdram, ctx, std::sqrt(v.x * v.x + v.z * v.z), v.y) - f(rdram, vd::wide + 8));
    write_f32(rdram, o + 12, draw_unit(rdram, ctx) * f(rdram, vd::wide + 12));
    write_f32(rdram, o + 20, draw_unit(rdram, ctx) * f(rdram, vd::wide + 16));
    write_f32(rdram, o + 28, draw_unit(rdram, ctx) * 0.5f);
}

// Uses the same layout as volley_sweep_wide, but takes just the heading from the vector. The
// vertical base angle is a table constant, so the target's height does not affect the sweep.
RECOMP_FUNC void volley_sweep_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r6), o = U32(ctx->r7);
    const Vec3 v = read_vec3(rdram, d);
    const vaddr k = vd::fixed;
    write_f32(rdram, o, fn::atan2f_positive(rdram, ctx, v.x, v.z));
    write_f32(rdram, o + 8, f(rdram, k));
    write_f32(rdram, o + 16, draw_unit(rdram, ctx) * f(rdram, k + 4));
    write_f32(rdram, o + 24, draw_unit(rdram, ctx) * f(rdram, k + 8));
    write_f32(rdram, o + 4, f(rdram, k + 12));
    write_f32(rdram, o + 12, f(rdram, k + 16));
    write_f32(rdram, o + 20, draw_unit(rdram, ctx) * f(rdram, k + 20));
    write_f32(rdram, o + 28, draw_unit(rdram, ctx) * f(rdram, k + 24));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(tracer_spawn, 0x150E5FD0, 0),
    GAME_FUNC(tracer_move, 0x150E6230, 0),
    GAME_FUNC(tracer_build_quad, 0x150E63A0, 0),
    GAME_FUNC(tracer_fade_tail, 0x150E679C, 0),
    GAME_FUNC(tracer_hit_mark, 0x150E67D0, 0),
    GAME_FUNC(script_handler_object, 0x150E68B0, 0),
    GAME_FUNC(tracer_volley_update, 0x150E6B84, 0),
    GAME_FUNC(volley_source_two_boxes, 0x150E6E34, 0),
    GAME_FUNC(volley_source_two_volumes, 0x150E6ED8, 0),
    GAME_FUNC(volley_source_six_boxes, 0x150E6F18, 0),
    GAME_FUNC(volley_target_attachment, 0x150E6FAC, 0),
    GAME_FUNC(volley_target_character, 0x150E70CC, 0),
    GAME_FUNC(volley_sweep_wide, 0x150E70EC, 0),
    GAME_FUNC(volley_sweep_fixed, 0x150E71E4, 0),
};
} // namespace

extern const FunctionTable tracer_functions = functions;

} // namespace game
