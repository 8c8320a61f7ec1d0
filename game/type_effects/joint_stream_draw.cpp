/*
 * Draws the ribbons that trail behind joints, and moves, fades, spawns and shapes the sparks that
 * go with them. The three ribbon routines share one plan: walk a ring of points from newest to
 * oldest, write two vertices per point into a per-view scratch block, and append a quad to the
 * display list for each step. Each returns the new list position in r2, or the position it was
 * given when it draws nothing. The spark routines work on a single spark with two moving ends:
 * move and fade change its stored state, and the vertex routines turn that state into four
 * corners. The stream's spawner turns a fractional debt of sparks into sprite effects whose ends
 * start at two neighbouring points of the ring.
 */
#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/behaviours/common/lit_objects.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/type_effects/joint_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/sphere_visibility.h"

namespace game {

namespace {
namespace js = joint_stream;
namespace jp = joint_stream_point;
namespace jd = joint_stream_data;
namespace sk = stream_spark;
namespace lo = lit_object;

constexpr vaddr frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8, frame_ticks = 0x800BE9E4;
// Drag and shrink run once per elapsed tick; a corrupt tick count must not
// spin the frame away.
constexpr int32_t most_ticks = 1024;
constexpr uint32_t camera_eye = 0x2F8;
constexpr vaddr texture_lut_mode = 0x800D2C9C, band_texture = 0x800915B0;
// The two edges lie 0x7C0 (1984) apart, the same span the trail's band uses between its 1984 and
// 0.
constexpr int16_t plus_t = 0x47C0, minus_t = 0x4000;
constexpr vaddr trail_sprite = 0x80090CD4;  // entry 31 of the sprite table
constexpr vaddr yaw_sines = 0x800DD1D8, yaw_cosines = 0x800DD1E8;  // per view

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The side across d and the eye line, of the given length; points that
// coincide give no side at all. The stream's band measures the cross
// product through vec3_length, its sparks in place (no length service is
// theirs), the chain's through fast_vec3_length.
Vec3 side_scaled(Vec3 c, float measured, float length) {
    // The zero test avoids dividing by zero and collapses the pair onto its centre. Otherwise the
    // cross product is rescaled: one measuring 50 with a wanted length of 10 is multiplied by 0.2.
    return measured == 0.0f ? Vec3{0, 0, 0} : scale(c, length / measured);
}
Vec3 side_of(Vec3 d, Vec3 to_eye, float length) {
    const Vec3 c = cross(d, to_eye);
    return side_scaled(c, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), length);
}
Vec3 band_side_of(uint8_t* rdram, recomp_context* ctx, Vec3 d, Vec3 to_eye, float length) {
    const Vec3 c = cross(d, to_eye);
    return side_scaled(c, vec3_length_of(rdram, ctx, c), length);
}
Vec3 chain_side_of(uint8_t* rdram, recomp_context* ctx, Vec3 d, Vec3 to_eye, float length) {
    const Vec3 c = cross(d, to_eye);
    return side_scaled(c, fast_vec3_length_of(rdram, ctx, c), length);
}

Vec3 eye_of(uint8_t* rdram, int16_t view) {
    // The camera record table is reached through a pointer held in memory, so it is read afresh on
    // each call, and the view picks the record.
    return read_vec3(rdram, read_u32(rdram, camera_records) + camera_record::size * U32(view) + camera_eye);
}

// Writes only the first eight bytes of a vertex. The spark routines depend on this: the texture
// coordinates and colour behind them stay as the template left them. Fractions are cut toward zero
// and the low 16 bits kept, so coordinates must lie within -32768 to 32767.
void put_position(uint8_t* rdram, vaddr v, Vec3 p) {
    write_u16(rdram, v + 0, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
    write_u16(rdram, v + 6, 0);
}

// A full 16-byte vertex: position, s and t, then white with the given alpha. The colour of a
// ribbon therefore has to come from the render state, while the vertices carry only its fading.
void put_vertex(uint8_t* rdram, vaddr v, Vec3 p, int16_t s, int16_t t, uint8_t alpha) {
    put_position(rdram, v, p);
    write_u16(rdram, v + 8, static_cast<uint16_t>(s));
    write_u16(rdram, v + 10, static_cast<uint16_t>(t));
    write_u32(rdram, v + 12, 0xFFFFFF00u | alpha);
}

// One phase step is 64 units of s, so a full turn of 256 steps is 0x4000. The added 256 starts the
// range at 16384 and ends it at 32704, which leaves room to lower a pair by a whole turn without
// going negative.
int16_t s_of(uint8_t phase) { return static_cast<int16_t>((int32_t{phase} + 256) * 64); }

// Product of two byte scales. Dividing by 256 and not 255 means two full values give 254: 255 *
// 255 >> 8.
uint8_t alpha_of(uint8_t* rdram, vaddr p) {
    return static_cast<uint8_t>((int32_t{load(rdram, p, jp::alpha)} * load(rdram, p, jp::life)) >> 8);
}

// A circular buffer of points. next is the slot after the newest point, so the newest is at
// wrap(next - 1), and walking back from there ends at oldest. capacity must be at least 1, because
// wrap divides by it.
struct Ring {
    vaddr points;
    int count, oldest, next, capacity;
    vaddr at(int i) const { return points + js::point_size * U32(i); }
    // The remainder of a negative number is negative or zero in C++, hence the second step: with
    // capacity 8, -1 gives -1, then 7.
    int wrap(int i) const { return ((i % capacity) + capacity) % capacity; }
};

} // namespace

// Builds the stream's band in one backward walk over the ring. A front pair is written first, then
// every point adds a pair and a quad joining it to the pair before. Nothing is added to the list
// until the scratch block is in hand, so every early return can give back the original position.
RECOMP_FUNC void joint_stream_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // Nothing drawn: the list goes on where it was.
    const auto unchanged = [&] { ctx->r2 = reg_of(list); };
    const int capacity = load(rdram, s, lo::part_count);
    Ring r{load(rdram, s, lo::parts), read_u8(rdram, s + lo::live), read_u8(rdram, s + lo::first_part),
           read_u8(rdram, s + lo::end_part), capacity > 0 ? capacity : 1};
    // The walk ends on reaching the oldest slot, so both indices must be reduced into the ring's
    // range; an oldest outside it would never be met.
    r.oldest %= r.capacity;
    r.next %= r.capacity;
    // A single point draws nothing, even when a live head could serve as the other end.
    if (r.count < 2) return unchanged();
    const vaddr t = load(rdram, s, lo::tail);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), flag = frame.at(0x34);
    // Cleared first, so the read after the call gives zero unless a block was stored there.
    write_u32(rdram, out, 0);
    // Two vertices for each slot plus ten: one pair of the ten is the front pair, and the other
    // four pairs are spare for copies made where the texture wraps. A ring of 8 gets 26 vertices.
    const uint32_t room = U32(r.capacity) * 2 + 10;  // vertices the block holds
    fn::frame_scratch_get(rdram, ctx, into(s + lo::scratch_slots), int32_t{view}, room * dl_vertex::size, into(out), nullptr);
    const vaddr block = read_u32(rdram, out);
    if (block == 0) return unchanged();
    write_u8(rdram, flag, 1);
    vaddr dl = list;
    // Each state call returns the list position after its own commands, and the next must start
    // from it. Dropping one of these assignments would let later commands overwrite earlier ones.
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(band_texture), 0u, 0u, 256u, 256u, 0u, 4u, nullptr,
                                into(flag), 3u));
    const uint32_t grey = load(rdram, t, js::grey);
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), grey, grey, grey, 255u, into(flag)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 1u, 0x00160600u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 11u, into(flag)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, texture_lut_mode) | 0x00082CA0u, 0x005049D8u,
                                  into(flag)));

    const Vec3 eye = eye_of(rdram, view);
    int index = r.wrap(r.next - 1);
    Vec3 f;
    float width;
    uint8_t phase;
    vaddr sp = r.at(index);
    // With a live head the band starts at the stream's own position and the newest point is the
    // first one behind it. Without one the newest point itself is the front, so one point fewer
    // remains to be drawn.
    const bool from_head = (load(rdram, s, lo::flags) & js::live_head) != 0;
    // The points drawn after the front pair; wrap copies only take room
    // that those points leave free.
    const int points_drawn = from_head ? r.count : r.count - 1;
    if (from_head) {
        f = read_vec3(rdram, s + lo::position);
        width = load(rdram, t, js::size);
        // The head has no phase of its own and borrows the newest point's, so the texture does not
        // advance across the first quad.
        phase = load(rdram, sp, jp::phase);
    } else {
        const vaddr fp = sp;
        f = read_vec3(rdram, fp + jp::pos);
        phase = load(rdram, fp, jp::phase);
        index = r.wrap(index - 1);
        sp = r.at(index);
        // Position and phase were taken from the newest point, but the width comes from the point
        // behind it, as does the front pair's alpha below.
        width = load(rdram, sp, jp::size);
    }
    vaddr v = block;
    const vaddr end = block + room * dl_vertex::size;
    {
        // The front pair needs a direction before any quad exists, so it is taken from the first
        // point behind it. If the two coincide, the side is zero and both vertices land on the
        // front position.
        const Vec3 side = band_side_of(rdram, ctx, sub(f, read_vec3(rdram, sp + jp::pos)), sub(f, eye), width);
        const uint8_t alpha = alpha_of(rdram, sp);
        put_vertex(rdram, v, add(f, side), s_of(phase), plus_t, alpha);
        put_vertex(rdram, v + dl_vertex::size, sub(f, side), s_of(phase), minus_t, alpha);
        v += 2 * dl_vertex::size;
    }
    // Created only after the last state call, since it continues from the position that call
    // returned.
    DisplayListWriter w(rdram, dl);
    uint8_t previous = phase;
    for (int drawn = 0; drawn < points_drawn; drawn++) {
        const Vec3 p = read_vec3(rdram, sp + jp::pos);
        const uint8_t here = load(rdram, sp, jp::phase), alpha = alpha_of(rdram, sp);
        // The direction is that of the segment just covered, from the point in front to this one,
        // while the view line is this point's own. The pair turns toward the eye at each point, so
        // the band twists along its length.
        const Vec3 side = band_side_of(rdram, ctx, sub(f, p), sub(p, eye), load(rdram, sp, jp::size));
        put_vertex(rdram, v, add(p, side), s_of(here), plus_t, alpha);
        put_vertex(rdram, v + dl_vertex::size, sub(p, side), s_of(here), minus_t, alpha);
        v += 2 * dl_vertex::size;
        // The address is that of the previous pair, with this point's pair directly after it. The
        // two must be neighbours in the block, which is why a wrap writes a fresh copy behind
        // them.
        w.put(0x01004008, v - 4 * dl_vertex::size);
        w.put(0x05000204, 0);
        w.put(0x05020604, 0);
        // The phase wrapped between the two points: this quad ends a texture
        // turn lower, and copies with the unlowered s start the next one.
        const uint32_t still_to_draw = U32(points_drawn - drawn - 1);
        // Phases fall toward older points, so a rise marks a wrap. From phase 10 to 250, s would
        // jump from 17024 to 32384; lowered by 0x4000 it ends at 16000, six steps below a turn's
        // start. The copy keeps 32384 for the next quad. The size test counts the copy plus one
        // pair for every point still to come, so a copy is skipped before it could crowd out a
        // point.
        if (previous < here && v + 2 * dl_vertex::size * (1 + still_to_draw) <= end) {
            for (uint32_t i = 0; i < 2 * dl_vertex::size; i += 4) write_u32(rdram, v + i, read_u32(rdram, v - 2 * dl_vertex::size + i));
            for (vaddr q : {v - 2 * dl_vertex::size, v - dl_vertex::size}) {
                write_u16(rdram, q + 8, static_cast<uint16_t>(read_u16(rdram, q + 8) - 0x4000));
            }
            v += 2 * dl_vertex::size;
        }
        // Stops at the oldest point even if the live count claims more, so stale slots are not
        // drawn.
        if (index == r.oldest) break;
        f = p;
        previous = here;
        index = r.wrap(index - 1);
        sp = r.at(index);
    }
    ctx->r2 = reg_of(w.position());
}

// The trail's band: flat to the camera's yaw, faded at both ends by the
// tail's ramps, which compound in the points' alpha scale bytes.
RECOMP_FUNC void func_1519D9F4(uint8_t* rdram, recomp_context* ctx) {
    namespace jt = joint_trail;
    namespace tp = joint_trail_point_field;
    const vaddr trail = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // Nothing drawn: the list goes on where it was.
    const auto unchanged = [&] { ctx->r2 = reg_of(list); };
    const int capacity = std::max<int>(load(rdram, trail, lo::part_count), 1);
    Ring r{load(rdram, trail, lo::parts), read_u8(rdram, trail + lo::live), read_u8(rdram, trail + lo::first_part),
           read_u8(rdram, trail + lo::end_part), capacity};
    r.oldest %= r.capacity;
    r.next %= r.capacity;
    // A full ring would make next equal to oldest, which the ramps read as empty, so at most
    // capacity - 1 points count as live.
    r.count = std::min(r.count, r.capacity - 1);
    if (r.count < 2) return unchanged();
    auto at = [&](int i) { return r.points + jt::point_size * U32(i); };
    const vaddr t = load(rdram, trail, lo::tail);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), flag = frame.at(0x34);
    write_u32(rdram, out, 0);
    const uint32_t room = U32(r.capacity) * 2 + 10;
    fn::frame_scratch_get(rdram, ctx, into(trail + lo::scratch_slots), int32_t{view}, room * dl_vertex::size, into(out), nullptr);
    const vaddr block = read_u32(rdram, out);
    if (block == 0) return unchanged();
    const uint8_t state = load(rdram, t, jt::state);
    // Overwrites alpha from the oldest point forward: with step 32 the values are 0, 32, 64 and so
    // on. Length 0 means the ramp runs up to next. The level is a byte, so the ramp keeps rising
    // only while its last value stays below 256. This must come before the newest-end fade, whose
    // results it would otherwise erase.
    if (state & jt::soft_start) {
        const uint8_t length = load(rdram, t, jt::draw_bytes[0]), step = load(rdram, t, jt::draw_bytes[1]);
        uint8_t level = 0;
        int index = r.oldest;
        for (int n = 0; (length == 0 || n < length) && index != r.next; n++) {
            store(rdram, at(index), tp::alpha, level);
            level = static_cast<uint8_t>(level + step);
            index = r.wrap(index + 1);
        }
    }
    // Multiplies what is stored, starting with level 0 at the newest point. Where both ramps meet
    // they combine: a stored 64 at level 32 becomes 64 * 32 >> 8 = 8. The walk stops before
    // touching the slot at next, which holds no live point.
    if (state & jt::fade_newest) {
        const uint8_t length = load(rdram, t, jt::draw_bytes[2]), step = load(rdram, t, jt::draw_bytes[3]);
        uint8_t level = 0;
        int index = r.wrap(r.next - 1);
        for (int n = 0; (length == 0 || n < length) && n < r.capacity; n++) {
            store(rdram, at(index), tp::alpha, static_cast<uint8_t>((load(rdram, at(index), tp::alpha) * level) >> 8));
            level = static_cast<uint8_t>(level + step);
            index = r.wrap(index - 1);
            if (index == r.next) break;
        }
    }
    write_u8(rdram, flag, 1);
    vaddr dl = list;
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(trail_sprite), 0u, 0u, 0u, 0u, 31u, 0u, nullptr, into(flag), 3u));
    const uint32_t grey = load(rdram, t, jt::draw_byte);
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), grey, grey, grey, 255u, into(flag)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 6u, into(flag)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 1u, 0x00160600u));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, texture_lut_mode) | 0x00082CA0u, 0x005049D8u,
                                  into(flag)));
    // The sideways direction is (c, 0, -sn), so the band's width stays level whatever way the
    // trail runs. With c = 1 and sn = 0 it lies purely along x.
    const float c = read_f32(rdram, yaw_cosines + 4 * U32(view)), sn = read_f32(rdram, yaw_sines + 4 * U32(view));
    struct Pair {
        Vec3 p;
        float w;
        uint8_t alpha, column;
    };
    auto pair_of = [&](vaddr q) {
        const auto a = static_cast<uint8_t>((int32_t{load(rdram, q, tp::alpha)} * load(rdram, q, tp::life)) >> 8);
        return Pair{read_vec3(rdram, q + tp::pos), load(rdram, q, tp::size), a, load(rdram, q, tp::phase)};
    };
    auto put_pair = [&](vaddr v, const Pair& q) {
        // No offset of 256 here, unlike the stream, so a column lowered at a wrap goes below zero:
        // 250 gives 16000, then -384.
        const auto s_col = static_cast<int16_t>(int32_t{q.column} * 64);
        put_vertex(rdram, v, {q.p.x + c * q.w, q.p.y, q.p.z - sn * q.w}, s_col, 1984, q.alpha);
        put_vertex(rdram, v + dl_vertex::size, {q.p.x - c * q.w, q.p.y, q.p.z + sn * q.w}, s_col, 0, q.alpha);
    };
    int index = r.wrap(r.next - 1);
    Pair n = pair_of(at(index));
    const bool from_anchor = (load(rdram, trail, lo::flags) & jt::live_head) != 0;
    // The anchor replaces only the position; width, alpha and column remain the newest point's.
    // The index stays on the newest point, so the first segment runs from the anchor to it.
    // Without an anchor the walk starts one point further back.
    if (from_anchor) n.p = read_vec3(rdram, trail + lo::position);
    else index = r.wrap(index - 1);
    const int segments = from_anchor ? r.count : r.count - 1;
    vaddr v = block;
    const vaddr end = block + room * dl_vertex::size;
    put_pair(v, n);
    DisplayListWriter w(rdram, dl);
    for (int drawn = 0; drawn < segments; drawn++) {
        const Pair o = pair_of(at(index));
        put_pair(v + 2 * dl_vertex::size, o);
        w.put(0x01004008, v);
        w.put(0x05000204, 0);
        w.put(0x05020604, 0);
        v += 2 * dl_vertex::size;
        const uint32_t still_to_draw = U32(segments - drawn - 1);
        // Here v already points at the pair just written, so the room needed is that pair, its
        // copy and one pair per remaining segment: hence 2, where the stream, standing past its
        // pair, uses 1. Afterwards v rests on the unlowered copy, from which the next quad starts.
        if (n.column < o.column && v + 2 * dl_vertex::size * (2 + still_to_draw) <= end) {
            for (uint32_t i = 0; i < 2 * dl_vertex::size; i += 4) write_u32(rdram, v + 2 * dl_vertex::size + i, read_u32(rdram, v + i));
            for (vaddr q : {v, v + dl_vertex::size}) write_u16(rdram, q + 8, static_cast<uint16_t>(read_u16(rdram, q + 8) - 0x4000));
            v += 2 * dl_vertex::size;
        }
        n = o;
        index = r.wrap(index - 1);
    }
    ctx->r2 = reg_of(w.position());
}

namespace {
constexpr vaddr view_matrices = 0x800D9C10, multiplayer_active = 0x800BE616;
constexpr uint32_t viewport_size = 384;
constexpr vaddr chain_texture = 0x80091064, chain_mode_a = 0x800A4AE0, chain_mode_b = 0x800A4AE4;
constexpr vaddr chain_far = 0x800A8AF4;
constexpr int16_t chain_wrap_drop = static_cast<int16_t>(0x8000);
} // namespace

// A camera-facing ribbon from the head (or newest point) to the oldest
// point; quads share their middle vertices except where the scroll wraps.
RECOMP_FUNC void joint_chain_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace jc = joint_chain;
    namespace sh = joint_chain_shape_fields;
    const vaddr c = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // Nothing drawn: the list goes on where it was.
    const auto unchanged = [&] { ctx->r2 = reg_of(list); };
    const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
    // The live count is read as signed, so a negative one falls into the test below and draws
    // nothing. The cap of capacity - 1 keeps the walk from reaching the slot at next.
    const int count = std::min<int>(read_s8(rdram, c + lo::live), capacity - 1);
    const int next = read_u8(rdram, c + lo::end_part) % capacity;
    const vaddr points = load(rdram, c, lo::parts);
    // Index 0 is the newest point and count - 1 the oldest. With next 0 and capacity 8, newest(0)
    // is slot 7.
    auto newest = [&](int i) { return points + jc::point_size * U32((((next - 1 - i) % capacity) + capacity) % capacity); };
    if (count < 2) return unchanged();
    const vaddr t = load(rdram, c, lo::tail);
    const uint8_t flags = load(rdram, t, jc::flags);
    const uint8_t hidden = sh::hide_when_state | jc::state_nibble_15;
    // Both bits must be set for the chain to be hidden, and only while the multiplayer byte is
    // zero.
    if ((flags & hidden) == hidden && read_u8(rdram, multiplayer_active) == 0) return unchanged();
    if (flags & jc::placed_unseen) {
        // The test volume is built from the two end points alone; points between them are not
        // consulted. For ends (0, 100, 0) and (30, 0, 40) with head width 5, the centre is (15,
        // 50, 20), across is 50 and up is 110.
        const Vec3 a = read_vec3(rdram, newest(0)), b = read_vec3(rdram, newest(count - 1));
        const Vec3 mid = scale(add(a, b), 0.5f);
        const float across = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
        const float up = std::fabs(a.y - b.y) + 2.0f * load(rdram, t, jc::head_width);
        const vaddr record = read_u32(rdram, viewports) + viewport_size * U32(int32_t{view});
        if (fn::sphere_in_view(rdram, ctx, ptr(record), ptr(view_matrices + 64 * U32(int32_t{view})), mid.x, mid.y,
                               mid.z, across, up, read_f32(rdram, chain_far)) == 0) {
            return unchanged();
        }
    }
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), flag = frame.at(0x34);
    write_u32(rdram, out, 0);
    // 32 bytes hold one pair of vertices, so this is a pair per slot and five more for the front
    // pair and wrap copies.
    const uint32_t bytes = U32(capacity) * 32 + 160;
    fn::frame_scratch_get(rdram, ctx, into(c + lo::scratch_slots), int32_t{view}, bytes, into(out), nullptr);
    const vaddr block = read_u32(rdram, out);
    if (block == 0) return unchanged();
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));
    write_u8(rdram, flag, 1);
    vaddr dl = list;
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(chain_texture), 0u, 0u, 0u, 0u, 107u, 0u, nullptr, into(flag),
                                3u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 76u, into(flag)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, texture_lut_mode) | 0x00082CA0u,
                                  read_u32(rdram, chain_mode_b) | read_u32(rdram, chain_mode_a), into(flag)));

    struct End {
        Vec3 p;
        float w, tc;
        uint8_t alpha;
    };
    auto end_of = [&](vaddr q) {
        return End{read_vec3(rdram, q), read_f32(rdram, q + sh::half_width), read_f32(rdram, q + sh::texture_at),
                   read_u8(rdram, q + sh::alpha_at)};
    };
    // Takes the segment direction from the caller because an end alone does not know it. A shared
    // middle pair is therefore angled by the segment in front of it, not by the one behind.
    auto put_end = [&](vaddr v, const End& e, Vec3 u) {
        const Vec3 n = chain_side_of(rdram, ctx, u, sub(e.p, eye), e.w);
        const auto s_at = static_cast<int16_t>(trunc_w_s(e.tc));
        put_vertex(rdram, v, add(e.p, n), s_at, plus_t, e.alpha);
        put_vertex(rdram, v + dl_vertex::size, sub(e.p, n), s_at, minus_t, e.alpha);
    };
    int i = 0;
    End a;
    // With a live head, the head is the front end and the newest point is the first to be joined
    // to it, so i stays 0. Otherwise the newest point is the front and the loop starts at the
    // second.
    if (load(rdram, c, lo::flags) & joint_chain_shape_fields::live_head) {
        a = End{read_vec3(rdram, c + lo::position), load(rdram, t, jc::head_width), load(rdram, t, jc::fresh_scroll),
                load(rdram, t, sh::alpha)};
    } else {
        a = end_of(newest(0));
        i = 1;
    }
    const vaddr last = block + bytes;
    vaddr v = block;
    DisplayListWriter w(rdram, dl);
    bool first = true;
    for (; i < count; i++) {
        const End b = end_of(newest(i));
        const Vec3 u = sub(a.p, b.p);
        // The front pair waits until the first segment is known, since its side depends on that
        // direction. The loop always runs at least once, because count is 2 or more.
        if (first) {
            put_end(v, a, u);
            v += 2 * dl_vertex::size;
            first = false;
        }
        // Strips stop at the end of their block.
        if (v + 2 * dl_vertex::size > last) break;
        put_end(v, b, u);
        v += 2 * dl_vertex::size;
        w.put(0x01004008, v - 4 * dl_vertex::size);
        w.put(0x05000204, 0);
        w.put(0x05020604, 0);
        // The coordinate grows toward older points, so a fall marks a wrap. Subtracting 0x8000 in
        // 16 bits is the same as adding it: after -1000, a value of -32000 becomes 768, and the
        // copy starts the next quad at -32000. The test covers only the copy itself; if later
        // points run out of room, the check above ends the strip.
        if (b.tc < a.tc && v + 2 * dl_vertex::size <= last) {
            for (uint32_t k = 0; k < 2 * dl_vertex::size; k += 4) write_u32(rdram, v + k, read_u32(rdram, v - 2 * dl_vertex::size + k));
            for (vaddr q : {v - 2 * dl_vertex::size, v - dl_vertex::size}) {
                write_u16(rdram, q + 8, static_cast<uint16_t>(read_u16(rdram, q + 8) - static_cast<uint16_t>(chain_wrap_drop)));
            }
            v += 2 * dl_vertex::size;
        }
        a = b;
    }
    ctx->r2 = reg_of(w.position());
}

// Drag acts once per call and on x and z only, while y takes gravity undamped. The position moves
// by the updated velocity: x speed 10 with drag 0.9 and a time step of 0.5 becomes 9 and moves
// 4.5.
RECOMP_FUNC void stream_spark_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    const float dt = read_f32(rdram, frame_time), gravity = load(rdram, k, sk::gravity);
    for (auto [vel, pos, drag] : {std::tuple{sk::vel_a, sk::end_a, sk::drag_a}, std::tuple{sk::vel_b, sk::end_b, sk::drag_b}}) {
        Vec3 v = read_vec3(rdram, k + vel);
        const float d = load(rdram, k, drag);
        v = {v.x * d, v.y + gravity * dt, v.z * d};
        write_vec3(rdram, k + vel, v);
        write_vec3(rdram, k + pos, add(read_vec3(rdram, k + pos), scale(v, dt)));
    }
    ctx->r2 = 1;
}

// Returns the address of four corners in r2, or 0 when no block was available.
RECOMP_FUNC void stream_spark_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr out = frame.at(0x20), fresh = frame.at(0x24);
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(k + sk::scratch_slots), int32_t{view}, 64u, into(out), into(fresh));
    const vaddr v = read_u32(rdram, out);
    ctx->r2 = 0;
    if (v == 0) return;
    // A fresh block holds none of the constant vertex data yet. Both 64-byte halves are filled
    // from the spark's template, because afterwards only positions are written.
    if (read_u8(rdram, fresh) != 0) {
        const vaddr both = read_u32(rdram, k + sk::scratch_slots + 4 * U32(view));
        for (uint32_t half = 0; half < 2; half++) {
            for (uint32_t i = 0; i < 64; i += 4) write_u32(rdram, both + 64 * half + i, read_u32(rdram, k + sk::vertex_template + i));
        }
    }
    const Vec3 a = read_vec3(rdram, k + sk::end_a), b = read_vec3(rdram, k + sk::end_b);
    // Only a fraction of the distance from end a to end b is drawn, so the fading routines shorten
    // a spark by lowering this value. At 0.25 the far edge sits a quarter of the way along.
    const Vec3 e = add(a, scale(sub(b, a), load(rdram, k, sk::fraction)));
    const Vec3 eye = eye_of(rdram, view);
    const float half = load(rdram, k, sk::half_width);
    // The second direction is reversed, so s2 points opposite to s1. Adding and subtracting then
    // lists the corners around the outline of the quad instead of crossing over between the ends.
    const Vec3 s1 = side_of(sub(e, a), sub(a, eye), half), s2 = side_of(sub(a, e), sub(e, eye), half);
    put_position(rdram, v, add(a, s1));
    put_position(rdram, v + dl_vertex::size, sub(a, s1));
    put_position(rdram, v + 2 * dl_vertex::size, add(e, s2));
    put_position(rdram, v + 3 * dl_vertex::size, sub(e, s2));
    ctx->r2 = reg_of(v);
}

namespace {
namespace cs = chain_spark;

// A negative tick count becomes 0, which leaves drag and shrink without effect for that call.
int32_t ticks_of(uint8_t* rdram) { return std::clamp(read_s32(rdram, frame_ticks), 0, most_ticks); }

// Both ends fall and slow by their own drags; the positions move on the
// parabola of the tick-averaged acceleration.
void chain_spark_step(uint8_t* rdram, vaddr k) {
    const float dt = read_f32(rdram, frame_time), inverse = read_f32(rdram, frame_time_inverse);
    const float gravity = load(rdram, k, cs::gravity);
    const int32_t ticks = ticks_of(rdram);
    for (auto [vel, pos, drag] : {std::tuple{cs::vel_a, sk::end_a.offset, cs::drag_a}, std::tuple{cs::vel_b, sk::end_b.offset, cs::drag_b}}) {
        const Vec3 u = read_vec3(rdram, k + vel);
        Vec3 v{u.x, u.y + gravity * dt, u.z};
        const float d = load(rdram, k, drag);
        // Repeated once per tick and applied to all three axes, including the gravity just added.
        // Speed 10 with drag 0.5 over two ticks becomes 2.5.
        for (int32_t i = 0; i < ticks; i++) v = scale(v, d);
        write_vec3(rdram, k + vel, v);
        const Vec3 acc = scale(sub(v, u), inverse);
        write_vec3(rdram, k + pos, add(read_vec3(rdram, k + pos), add(scale(u, dt), scale(acc, 0.5f * dt * dt))));
    }
}
} // namespace

RECOMP_FUNC void chain_spark_move(uint8_t* rdram, recomp_context* ctx) {
    chain_spark_step(rdram, U32(ctx->r4));
    ctx->r2 = 1;
}

// Shrinks width and drawn length once per elapsed tick, then caps alpha as the life runs out.
RECOMP_FUNC void chain_spark_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    const float shrink = load(rdram, k, cs::shrink);
    for (int32_t i = ticks_of(rdram); i > 0; i--) {
        // Each pass keeps 1 - shrink of the value: 8 with shrink 0.25 becomes 6, then 4.5 after
        // two ticks.
        for (auto f : {sk::half_width, sk::fraction}) store(rdram, k, f, load(rdram, k, f) - load(rdram, k, f) * shrink);
    }
    const int16_t life = load(rdram, k, sk::life);
    if (life < load(rdram, k, cs::fade_below)) {
        // A life already below zero fades to nothing rather than wrapping bright.
        const int32_t limit = std::max(int32_t{life} * load(rdram, k, cs::fade_step), 0);
        // Alpha is only ever lowered here, so a spark that is already dim does not brighten when
        // the fade begins. With step 32 and life 5, an alpha of 255 drops to 160 while one of 100
        // stays. The comparison also ensures the limit fits in a byte.
        if (limit < int32_t{load(rdram, k, sk::alpha)}) store(rdram, k, sk::alpha, static_cast<uint8_t>(limit));
    }
    ctx->r2 = 1;
}

// Unlike the stream's spark, one side vector serves both ends, so the two long edges stay parallel
// and the width is even.
RECOMP_FUNC void chain_spark_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr out = frame.at(0x20), fresh = frame.at(0x24), origin = frame.at(0x28), dir = frame.at(0x34),
                eye_at = frame.at(0x40), q_at = frame.at(0x4C);
    write_u32(rdram, out, 0);
    write_u8(rdram, fresh, 0);
    fn::frame_scratch_get(rdram, ctx, into(k + sk::scratch_slots), int32_t{view}, 64u, into(out), into(fresh));
    const vaddr v = read_u32(rdram, out);
    ctx->r2 = 0;
    if (v == 0) return;
    if (read_u8(rdram, fresh) != 0) {
        const vaddr both = read_u32(rdram, k + sk::scratch_slots + 4 * U32(view));
        for (uint32_t half = 0; half < 2; half++) fn::memcpy(rdram, ctx, into(both + 64 * half), ptr(k + sk::vertex_template), 64u);
    }
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));
    const Vec3 e0 = read_vec3(rdram, k + sk::end_a);
    const Vec3 span = scale(sub(read_vec3(rdram, k + sk::end_b), e0), load(rdram, k, sk::fraction));
    const Vec3 e1 = add(e0, span);
    // The segment routine takes addresses, so its inputs are placed in the stack frame, where its
    // answer is also read back.
    write_vec3(rdram, origin, e0);
    write_vec3(rdram, dir, span);
    write_vec3(rdram, eye_at, eye);
    fn::segment_closest_point(rdram, ctx, ptr(origin), ptr(dir), ptr(eye_at), into(q_at), into(0u));
    // The view line runs from the eye to the point the segment routine returned, not to either
    // end. A zero span gives no side, and all four corners then fall on e0.
    const Vec3 n = chain_side_of(rdram, ctx, span, sub(read_vec3(rdram, q_at), eye), load(rdram, k, sk::half_width));
    put_position(rdram, v, add(e0, n));
    put_position(rdram, v + dl_vertex::size, sub(e0, n));
    // The signs swap at the far end to keep the corners in order around the outline.
    put_position(rdram, v + 2 * dl_vertex::size, sub(e1, n));
    put_position(rdram, v + 3 * dl_vertex::size, add(e1, n));
    ctx->r2 = reg_of(v);
}

// Shrinks once per call, whatever the number of ticks. During the fade, alpha is set outright
// rather than capped, and only the low byte is kept, so life times fade_step has to stay within 0
// to 255.
RECOMP_FUNC void spark_damp_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    const float factor = load(rdram, k, sk::shrink);
    for (auto f : {sk::half_width, sk::fraction}) store(rdram, k, f, load(rdram, k, f) - load(rdram, k, f) * factor);
    const int16_t life = load(rdram, k, sk::life);
    if (life < load(rdram, k, sk::fade_below)) {
        store(rdram, k, sk::alpha, static_cast<uint8_t>(int32_t{life} * load(rdram, k, sk::fade_step)));
    }
    ctx->r2 = 1;
}

// Each call adds the rate to the debt and pays it off in whole sparks. The debt is stored before
// the early returns, so sparks that cannot be made now are carried to a later call.
RECOMP_FUNC void joint_stream_spark_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int i = static_cast<int>(U32(ctx->r5));
    const vaddr t = load(rdram, s, lo::tail);
    const int capacity = std::max<int>(load(rdram, s, lo::part_count), 1);
    const vaddr points = load(rdram, s, lo::parts);
    float owed = load(rdram, t, js::spark_owed) + load(rdram, t, js::spark_rate);
    store(rdram, t, js::spark_owed, owed);
    if (i < 0 || i >= capacity) return;
    store(rdram, points + js::point_size * U32(i), jp::sparked, 1);
    const int j = i + 1 >= capacity ? 0 : i + 1;
    // A spark needs a neighbour after point i; when that slot is the next one to be filled, there
    // is none. Writing the test as a negated comparison also returns when the debt is not a
    // number.
    if (!(owed > 1.0f) || j == read_u8(rdram, s + lo::end_part)) return;
    const vaddr pi = points + js::point_size * U32(i), pj = points + js::point_size * U32(j);
    const vaddr style = jd::spark_styles + 12 * U32(load(rdram, t, js::spark_kind));
    StackFrame frame(rdram, ctx, 0x30 + sk::template_size + sk::tail_size);
    const vaddr tmpl = frame.at(0x30), tail = tmpl + sk::template_size;
    // The tail sits directly behind the template in the frame, so one loop clears both and fields
    // not set below are zero.
    for (uint32_t o = 0; o < sk::template_size + sk::tail_size; o += 4) write_u32(rdram, tmpl + o, 0);
    // k1..k5 follow k6..k10 in game data.
    auto k = [&](uint32_t n) {
        return read_f32(rdram, n <= 5 ? jd::spark_factors + 4 * (n - 1) : jd::spark_limits + 4 * (n - 6));
    };
    const float a = read_f32(rdram, style), b = read_f32(rdram, style + 4);
    write_f32(rdram, tail + 0x00, a * k(1));
    write_f32(rdram, tail + 0x04, a * k(2));
    // The midpoint of the two values before it. It is copied into the template further down, as is
    // the one at 0x18, so the tail has to be filled first.
    write_f32(rdram, tail + 0x08, (a * k(1) + a * k(2)) * 0.5f);
    write_f32(rdram, tail + 0x0C, b * k(3));
    write_f32(rdram, tail + 0x10, b * k(4));
    write_f32(rdram, tail + 0x14, b * k(5));
    write_f32(rdram, tail + 0x18, (b * k(3) + b * k(4)) * 0.5f);
    write_f32(rdram, tail + 0x20, k(6));
    write_f32(rdram, tail + 0x24, k(7));
    // Velocities and positions are paired: the newer point j supplies the first of each and point
    // i the second, so the two ends of a spark travel with their own points.
    write_vec3(rdram, tail + 0x30, read_vec3(rdram, pj + jp::vel));
    write_vec3(rdram, tail + 0x3C, read_vec3(rdram, pi + jp::vel));
    write_f32(rdram, tail + 0x48, load(rdram, t, js::gravity));
    write_f32(rdram, tail + 0x4C, k(8));
    write_f32(rdram, tail + 0x50, k(9));
    write_f32(rdram, tail + 0x54, k(10));
    write_u16(rdram, tail + 0x58, 8);
    write_u16(rdram, tail + 0x5A, 32);
    const uint32_t sprite = (U32(fn::rand_u32(rdram, ctx)) & 1) != 0 ? 20u : 19u;
    write_u8(rdram, tmpl + 0x00, static_cast<uint8_t>(sprite));
    write_u16(rdram, tmpl + 0x02, 769);
    write_u32(rdram, tmpl + 0x0C, static_cast<uint32_t>(trunc_w_s((k(6) + k(7)) * 0.5f)));
    write_u8(rdram, tmpl + 0x13, 104);
    write_f32(rdram, tmpl + 0x14, read_f32(rdram, tail + 0x08));
    write_f32(rdram, tmpl + 0x18, read_f32(rdram, tail + 0x18));
    write_f32(rdram, tmpl + 0x34, 1.0f);
    write_f32(rdram, tmpl + 0x38, 0.0f);
    write_f32(rdram, tmpl + 0x3C, 1.0f);
    write_u32(rdram, tmpl + 0x40, 0x40000001u);
    write_u8(rdram, tmpl + 0x44, 255);
    write_u8(rdram, tmpl + 0x45, 255);
    const float radius = load(rdram, pj, jp::size) * read_f32(rdram, jd::spark_radius);
    const int16_t life_min = read_s16(rdram, style + 8), life_range = read_s16(rdram, style + 10);
    // Stops at a debt of 1 or less, not at 0: a debt of 2.5 makes two sparks and leaves 0.5, while
    // exactly 2 makes one and leaves 1. The template is reused, with only the positions and the
    // life changing between sparks.
    while (owed > 1.0f) {
        const uint32_t theta = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
        const uint32_t phi = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
        auto sine = [&](uint32_t angle) {
            // The result comes back in f0, which the next call overwrites, so it is read at once.
            // Angles are bytes with 256 steps to a turn, and the mask brings 10 - 64 round to 202.
            fn::cos_byte_angle(rdram, ctx, angle & 0xFF);
            return ctx->f0.fl;
        };
        const float sp = sine(phi);
        // Subtracting 64 is a quarter turn, which pairs each wave with its companion and puts the
        // offset on a sphere of the given radius. Both ends receive the same offset, so the spark
        // starts parallel to the segment between its points.
        const Vec3 offset{radius * sp * sine(theta - 64), -radius * sine(phi - 64), radius * sp * sine(theta)};
        write_vec3(rdram, tmpl + 0x1C, add(read_vec3(rdram, pj + jp::pos), offset));
        write_vec3(rdram, tmpl + 0x28, add(read_vec3(rdram, pi + jp::pos), offset));
        // The added 1 makes the range inclusive and keeps the divisor above zero. With a minimum
        // of 10 and a range of 5, lives run from 10 to 15.
        const uint32_t draw = U32(fn::rand_u32(rdram, ctx)) % (U32(static_cast<uint16_t>(life_range)) + 1);
        write_u16(rdram, tmpl + 0x04, static_cast<uint16_t>(life_min + static_cast<int32_t>(draw)));
        const uint32_t flips = (U32(fn::rand_u32(rdram, ctx)) & 1) | 2;
        // No end routine: a sprite's selector byte 0 is none (255 would
        // index the end-routine table past its end when the spark expires).
        const vaddr made = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(tmpl), sk::move_routine, sk::fade_routine, 0u,
                                                            sk::sprite_kind, flips, sk::tail_size, 255u, 0u));
        // The tail is copied only into a spark that was really created. The debt falls by one
        // either way, so a run of failed creations still ends the loop.
        if (made != 0) {
            for (uint32_t o = 0; o < sk::tail_size; o += 4) write_u32(rdram, made + sk::tail + o, read_u32(rdram, tail + o));
        }
        owed -= 1.0f;
    }
    store(rdram, t, js::spark_owed, owed);
}

namespace {
// Pairs each routine above with the numbers it is registered under; a new routine needs its own
// entry to be part of the table.
const GameFunction functions[] = {
    GAME_FUNC(joint_stream_draw, 0x15197148, 2224),
    GAME_FUNC(stream_spark_move, 0x15197AB4, 264),
    GAME_FUNC(spark_damp_fade, 0x15197BBC, 84),
    GAME_FUNC(stream_spark_vertices, 0x15197C10, 1092),
    GAME_FUNC(joint_stream_spark_spawn, 0x15198110, 1120),
    GAME_FUNC(joint_chain_draw, 0x1519B4B8, 2404),
    GAME_FUNC(chain_spark_move, 0x1519C26C, 632),
    GAME_FUNC(chain_spark_fade, 0x1519C4E4, 136),
    GAME_FUNC(chain_spark_vertices, 0x1519C56C, 932),
    GAME_FUNC(func_1519D9F4, 0x1519D9F4, 2048),
};
} // namespace

// A const at namespace scope is private to its source by default, so extern is what lets other
// sources link to the table.
extern const FunctionTable joint_stream_draw_functions = functions;

} // namespace game
