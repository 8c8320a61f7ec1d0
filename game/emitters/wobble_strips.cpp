/*
 * Simulates strips of 40 points as damped chains that characters press down, and bends an object's
 * vertices to the result. The update asks the push routine how hard each present character loads
 * each inner point, then runs three substeps over the force, velocity and displacement kept in the
 * strip's point buffer. The deform routine reads those displacements, held in sixteenths of a
 * model unit, and writes bent vertices. Push and deform both turn a z along the strip into a point
 * position through the same routine, so load and shape line up.
 */
#include "game/emitters/wobble_strips.h"

#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/framework/state_resets.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/audio/positioned_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace wk = wobble_strip_kind;
namespace wp = wobble_point;
namespace sd = state_data;

constexpr vaddr character_records = 0x800CC2D0;
// Only the first four character records can press on a strip; wobble_strip_push refuses a higher
// index.
constexpr uint32_t pushers = 4;
// Character record fields the strip reads.
constexpr uint32_t char_x = 0x14, char_y = 0x18, char_z = 0x1C, char_lift = 0x28, char_anim = 0x84;
constexpr int16_t stomp_anim = 75;           // pushes twice as hard
constexpr float hard_give = -30.0f;          // a point sinking faster than this sounds
constexpr uint32_t last = wp::count - 1;     // points 0 and 39 are the fixed ends

// The strip's kind parameters, its carrying object and its point buffer, or
// nothing when the strip index, the object index or the buffer is bad.
struct Strip {
    // strip_of may have filled some of these even when it returns false, so read them only after a
    // true result.
    vaddr params = 0, object = 0, points = 0;
    uint8_t kind = 0;
};

bool strip_of(uint8_t* rdram, uint32_t i, Strip& s) {
    if (i >= read_u8(rdram, sd::wobble_strip_count) || i >= sd::wobble_strip_capacity) return false;
    // The strip picks a kind and the kind picks the parameters, so strips of one kind share their
    // object and their sound countdown; only the point buffer belongs to the strip.
    s.kind = read_u8(rdram, sd::wobble_strip_kinds + i);
    s.params = sd::wobble_strip_params + wk::size * s.kind;
    s.points = read_u32(rdram, sd::wobble_strip_points + 4 * i);
    const int32_t object = load(rdram, s.params, wk::object);
    if (object < 0 || static_cast<uint32_t>(object) >= read_u32(rdram, dbobj_count)) return false;
    s.object = read_u32(rdram, dbobjs) + dbobj::size * static_cast<uint32_t>(object);
    // Both ranges are tested here once; the callers index the points and the object without
    // testing again.
    return in_ram(s.points, sd::wobble_strip_points_size) && in_ram(s.object, dbobj::size);
}

float displacement(uint8_t* rdram, vaddr points, uint32_t k) {
    return load(rdram, points + wp::size * k, wp::displacement);
}

vaddr character(uint32_t c) { return character_records + character_record::size * c; }

} // namespace

// Gives a fractional point position from 0 to 39 in f0. With a z_scale of -0.0078125, z = -64
// gives 40 * -64 = -2560 and then position 20.
RECOMP_FUNC void wobble_strip_point_at(uint8_t* rdram, recomp_context* ctx) {
    const int32_t z = S32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    Strip s;
    // Set before the lookup, so a bad strip answers 0 and not whatever f0 held.
    ctx->f0.fl = 0.0f;
    if (!strip_of(rdram, i, s)) return;
    const float p = load(rdram, s.params, wk::z_scale) * static_cast<float>(low32(40 * int64_t{z}));
    // A NaN scale reads as 0, so callers never index past the 40 points.
    ctx->f0.fl = !(p > 0.0f) ? 0.0f : p > 39.0f ? 39.0f : p;
}

// Answers in r2 how hard character c presses point k of strip i. The lift and height tests come
// first and need no matrix; only a character that passes them is turned into the strip's own axes
// for the bounds test.
RECOMP_FUNC void wobble_strip_push(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4), k = U32(ctx->r5), i = U32(ctx->r6);
    ctx->r2 = 0;
    Strip s;
    if (c >= pushers || k >= wp::count || !strip_of(rdram, i, s)) return;
    const vaddr ch = character(c);
    if (read_f32(rdram, ch + char_lift) > 3.0f) return;
    // Sixteenths become units here: a displacement of -160 under an object at y 200 puts the point
    // at 190, so characters from -110 to 490 pass.
    const float h = displacement(rdram, s.points, k) * 0.0625f + static_cast<float>(read_s16(rdram, s.object + dbobj::pos + 2));
    const float y = read_f32(rdram, ch + char_y);
    if (y < h - 300.0f || y > h + 300.0f) return;
    StackFrame frame(rdram, ctx, 0x20 + 64 + 12);
    const vaddr m = frame.at(0x20), out = frame.at(0x20 + 64);
    // Turning by +yaw brings a world offset into the strip's axes. wobble_strip_deform turns by
    // -yaw to go back, so the two signs must stay opposite.
    fn::mtx_from_angles(rdram, ctx, into(m), 0.0f, static_cast<float>(load(rdram, s.params, wk::yaw)), 0.0f);
    const float dx = read_f32(rdram, ch + char_x) - static_cast<float>(read_s16(rdram, s.object + dbobj::pos));
    const float dz = read_f32(rdram, ch + char_z) - static_cast<float>(read_s16(rdram, s.object + dbobj::pos + 4));
    fn::mtx_xform_point(rdram, ctx, ptr(m), dx, 0.0f, dz, into(out), into(out + 4), into(out + 8));
    const float lx = read_f32(rdram, out), lz = read_f32(rdram, out + 8);
    // In its own axes the strip runs from z = 0 down to z_bound and from x = 0 up to x_bound; a
    // character exactly on an edge still presses.
    if (lz > 0.0f || lz < static_cast<float>(load(rdram, s.params, wk::z_bound)) || lx < 0.0f ||
        lx > static_cast<float>(load(rdram, s.params, wk::x_bound))) {
        ctx->r2 = 0;  // set again after the matrix calls
        return;
    }
    const int32_t j = trunc_w_s(fn::wobble_strip_point_at(rdram, ctx, trunc_w_s(lz), i));
    const int32_t push = load(rdram, s.params, wk::push);
    const int32_t kk = static_cast<int32_t>(k);
    // A push of -70 gives -70 at the character's point and -40 at the two beside it. The division
    // truncates toward zero, so -10 gives -5 there.
    ctx->r2 = kk == j ? push : (kk == j + 1 || kk == j - 1) ? (push * 4) / 7 : 0;
}

// Gathers the loads once per strip and applies the same loads in all three substeps. Points 0 and
// 39 are read but never written, which anchors the chain.
RECOMP_FUNC void wobble_strip_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const uint32_t strips = read_u8(rdram, sd::wobble_strip_count);
    for (uint32_t i = 0; i < strips && i < sd::wobble_strip_capacity; i++) {
        Strip s;
        if (!strip_of(rdram, i, s)) continue;
        int32_t a[wp::count] = {};
        uint32_t pusher = 0;  // character + 1 of the last push that was not 0
        for (uint32_t k = 1; k < last; k++) {
            for (uint32_t c = 0; c < pushers; c++) {
                if (read_u32(rdram, character(c)) == 0) continue;
                int32_t push = S32(fn::wobble_strip_push(rdram, ctx, c, k, i));
                if (read_s16(rdram, character(c) + char_anim) == stomp_anim) push *= 2;
                if (push != 0) pusher = c + 1;
                a[k] += push;
            }
        }
        const float bias = load(rdram, s.params, wk::bias), damping = load(rdram, s.params, wk::damping);
        bool hard = false;
        for (int substep = 0; substep < 3; substep++) {
            for (uint32_t k = 1; k < last; k++) {
                const vaddr p = s.points + wp::size * k;
                const float d = load(rdram, p, wp::displacement);
                // Each neighbour's difference is truncated on its own: 10.9 and -10.2 give 10 - 10
                // = 0, while truncating after the sum would differ for other pairs.
                const int32_t n = trunc_w_s(displacement(rdram, s.points, k - 1) - d) +
                                  trunc_w_s(displacement(rdram, s.points, k + 1) - d);
                const float force = static_cast<float>(n) + bias + static_cast<float>(a[k]);
                store(rdram, p, wp::force, force);
                float v = (load(rdram, p, wp::velocity) + force) * damping;
                // Small velocities snap to 0, so the strip comes to rest and does not creep.
                if (v < 1.0f && v > -1.0f) v = 0.0f;
                store(rdram, p, wp::velocity, v);
            }
            // Displacements move only after all velocities are known. In a single loop, point k
            // would feel the new place of point k - 1 and the old place of point k + 1.
            for (uint32_t k = 1; k < last; k++) {
                const vaddr p = s.points + wp::size * k;
                const float v = load(rdram, p, wp::velocity);
                store(rdram, p, wp::displacement, load(rdram, p, wp::displacement) + v);
                if (pusher != 0 && v < hard_give) hard = true;
            }
            const vaddr countdown = s.params + wk::sound_countdown.offset;
            // With nobody pressing the countdown clears, so the next hard press sounds at once.
            if (pusher == 0) write_u8(rdram, countdown, 0);
            if (hard && read_u8(rdram, countdown) == 0) {
                // Gives 180 to 243, which fits the byte.
                write_u8(rdram, countdown,
                         static_cast<uint8_t>((U32(fn::rand_u32(rdram, ctx)) & 63) + 180));
                // Masking with 8 leaves 0 or 8, so kinds 2 and 3 play 0x507 or 0x50F.
                const uint32_t id = s.kind == 2 || s.kind == 3
                                        ? 0x507 + (U32(fn::rand_u32(rdram, ctx)) & 8)
                                        : 15;
                // The hard flag is set only when there is a pusher, so the subtraction cannot go
                // below 0 here.
                const vaddr ch = character(pusher - 1);
                fn::sound_play_3d(rdram, ctx, id, 24000u, 0u, 0u, 0u, U32(trunc_w_s(read_f32(rdram, ch + char_x))),
                                  U32(trunc_w_s(read_f32(rdram, ch + char_y))),
                                  U32(trunc_w_s(read_f32(rdram, ch + char_z))), 300u, 800u);
            } else if (!hard && read_u8(rdram, countdown) != 0) {
                // This runs per substep: with frame_ticks at 2, three quiet substeps take 200 down
                // to 194. The clamp keeps a negative result from wrapping to a large byte.
                const int32_t left = read_u8(rdram, countdown) - read_s32(rdram, emitters_at::frame_ticks);
                write_u8(rdram, countdown, static_cast<uint8_t>(left < 0 ? 0 : left));
            }
        }
    }
}

// Starts from the source vertices each time, so bends do not add up between calls; the frame
// parity picks which of two buffers is written.
RECOMP_FUNC void wobble_strip_deform(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    if (!in_ram(m, dbobj::size)) return;
    const uint32_t i = read_u32(rdram, m + dbobj::routine_params);
    Strip s;
    if (!strip_of(rdram, i, s)) return;
    StackFrame frame(rdram, ctx, 0x20 + 64 + 12);
    const vaddr r = frame.at(0x20), out = frame.at(0x20 + 64);
    fn::mtx_from_angles(rdram, ctx, into(r), 0.0f, -static_cast<float>(load(rdram, s.params, wk::yaw)), 0.0f);
    const vaddr dst = read_u32(rdram, m + dbobj::vertex_buffers + 4 * (read_u8(rdram, emitters_at::frame_parity) & 1));
    const vaddr src = read_u32(rdram, m + dbobj::source_vertices);
    const float mx = static_cast<float>(read_s16(rdram, m + dbobj::pos));
    const float my = static_cast<float>(read_s16(rdram, m + dbobj::pos + 2));
    const float mz = static_cast<float>(read_s16(rdram, m + dbobj::pos + 4));
    for (uint32_t v = 0; v < read_u16(rdram, s.object + dbobj::vertex_count); v++) {
        // Only the three 16-bit coordinates of the 16-byte target vertex are written; its other
        // bytes keep their values.
        const vaddr sv = src + 16 * v, dv = dst + 16 * v;
        if (!in_ram(sv, 16) || !in_ram(dv, 16)) return;
        const int16_t sx = read_s16(rdram, sv), sy = read_s16(rdram, sv + 2), sz = read_s16(rdram, sv + 4);
        const float p = fn::wobble_strip_point_at(rdram, ctx, int32_t{sz}, i);
        const uint32_t k = static_cast<uint32_t>(trunc_w_s(p));
        // At position 39 the next point is 39 again, so the blend stays inside the buffer.
        const uint32_t k2 = k + 1 >= wp::count ? last : k + 1;
        const float f = p - static_cast<float>(k);
        const float h = displacement(rdram, s.points, k) * (1.0f - f) + displacement(rdram, s.points, k2) * f;
        // The shift rounds down: a height of 40 adds 2, while -40 takes away 3.
        const float y = static_cast<float>(sy + (trunc_w_s(h) >> 4));
        fn::mtx_xform_point(rdram, ctx, ptr(r), static_cast<float>(sx), y, static_cast<float>(sz), into(out),
                            into(out + 4), into(out + 8));
        write_u16(rdram, dv, static_cast<uint16_t>(trunc_w_s(mx + read_f32(rdram, out))));
        write_u16(rdram, dv + 2, static_cast<uint16_t>(trunc_w_s(my + read_f32(rdram, out + 4))));
        write_u16(rdram, dv + 4, static_cast<uint16_t>(trunc_w_s(mz + read_f32(rdram, out + 8))));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(wobble_strip_update, 0x151827D0, 1164),
    GAME_FUNC(wobble_strip_deform, 0x15182C5C, 764),
    GAME_FUNC(wobble_strip_point_at, 0x15182F58, 132),
    GAME_FUNC(wobble_strip_push, 0x15182FDC, 692),
};
} // namespace

extern const FunctionTable wobble_strip_functions = functions;

} // namespace game
