// The arc effect (class 64): creation, the per-frame step, the Bezier
// sampler and the jitter of the inner points, the camera-facing ribbon, and
// the teardown the destroy and free handlers share. The curve is sampled
// again only when a per-frame callback has moved the ends; the jagged points
// change on their own timer, so between re-jitters the drawn shape holds.
#include <cmath>
#include <utility>

#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/random.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ae = arc_effect;
namespace as = arc_sample;
namespace ad = arc_data;

// Address of the word arc_update subtracts from the lifetime and the re-jitter timer, so both are
// measured in its unit.
constexpr vaddr frame_ticks = 0x800BE9E4;

constexpr uint32_t ribbon_geometry_set = 0x00200005, ribbon_geometry_clear = 0x001F0600;
constexpr uint32_t ribbon_combine = 68, ribbon_othermode_high = 0x00082CA0, ribbon_texture_load = 3;
// Picks a pair of words, 8 bytes a pair, from the render mode table; arc_draw combines the two.
constexpr uint32_t ribbon_render_mode = 1;
// The release and message tables hold the four kinds in use, back to back:
// a kind beyond them would take a neighbouring table's routine.
constexpr uint32_t kind_count = 4;

// An out-of-range kind gives zero, just as an empty slot does, so callers have one case to test.
// Kind 3 reads the word at offset 12; kind 4 reads nothing.
vaddr kind_callback(uint8_t* rdram, vaddr table, uint32_t kind) {
    return kind < kind_count ? read_u32(rdram, table + 4 * kind) : 0;
}

Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// The weights as the game evaluates them: single precision, products left
// to right.
float b0(float t) { return (1.0f - t) * (1.0f - t) * (1.0f - t); }
float b1(float t) { return 3.0f * t * (1.0f - t) * (1.0f - t); }
float b2(float t) { return 3.0f * t * t * (1.0f - t); }
float b3(float t) { return t * t * t; }
// These are the derivatives of b0 to b3 and weight the same control points to give the tangent.
// They add up to 0: at t 0.5 they are -0.75, -0.75, 0.75 and 0.75.
float d0(float t) { return -3.0f * (1.0f - t) * (1.0f - t); }
float d1(float t) { return 9.0f * t * t - 12.0f * t + 3.0f; }
float d2(float t) { return -9.0f * t * t + 6.0f * t; }
float d3(float t) { return 3.0f * t * t; }

int32_t samples_of(uint8_t* rdram, vaddr arc) { return load(rdram, arc, ae::samples); }
vaddr samples_at(vaddr arc) { return arc + ae::first_sample; }
// The points follow the last sample, so their address depends on the sample count. Changing the
// count of a living arc would move them over other data. There are two more points than samples,
// for the ends.
vaddr points_at(uint8_t* rdram, vaddr arc) {
    return arc + ae::first_sample + ae::sample_size * U32(samples_of(rdram, arc));
}

// Copies whole words, so the byte count should be a multiple of 4; the vectors copied here take
// 12.
void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

// A fresh draw each time, so the shape does not change at a fixed beat.
int16_t rejitter_interval(uint8_t* rdram, recomp_context* ctx, vaddr arc) {
    return static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, arc, ae::rejitter_min),
                                           load(rdram, arc, ae::rejitter_range)));
}

// Samples the inside of the curve only; the ends are left to jitter_points, which copies them
// exactly. With 3 samples the step is 0.25 and t runs through 0.25, 0.5 and 0.75. Each sample
// keeps its position, its tangent and two directions across the curve. With no samples the arc is
// a straight line from p0 to p3.
void sample_curve(uint8_t* rdram, recomp_context* ctx, vaddr arc) {
    const int32_t n = samples_of(rdram, arc);
    if (n <= 0) return;
    const Vec3 p0 = read_vec3(rdram, arc + ae::p0), p1 = read_vec3(rdram, arc + ae::p1),
               p2 = read_vec3(rdram, arc + ae::p2), p3 = read_vec3(rdram, arc + ae::p3);
    const float step = load(rdram, arc, ae::t_step);
    float t = step;
    // t grows by repeated addition, so its rounding builds up along the curve; k * step could give
    // slightly different values.
    for (int32_t k = 0; k < n; k++, t += step) {
        const vaddr s = samples_at(arc) + ae::sample_size * U32(k);
        store(rdram, s, as::t, t);
        // The weights come from their own routines, so a replacement of one
        // shapes every arc.
        const float w0 = fn::bezier_b0(rdram, ctx, t), w1 = fn::bezier_b1(rdram, ctx, t);
        const float w2 = fn::bezier_b2(rdram, ctx, t), w3 = fn::bezier_b3(rdram, ctx, t);
        const float v0 = fn::bezier_d0(rdram, ctx, t), v1 = fn::bezier_d1(rdram, ctx, t);
        const float v2 = fn::bezier_d2(rdram, ctx, t), v3 = fn::bezier_d3(rdram, ctx, t);
        write_vec3(rdram, s + as::pos, plus(plus(plus(scale(p0, w0), scale(p1, w1)), scale(p2, w2)), scale(p3, w3)));
        write_vec3(rdram, s + as::tangent, plus(plus(plus(scale(p0, v0), scale(p1, v1)), scale(p2, v2)), scale(p3, v3)));
        // When no basis can be made from the tangent, zero directions are stored. jitter_points
        // then adds nothing, and the point stays on the curve.
        if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(s + as::tangent), into(s + as::perp1), into(s + as::perp2)) == 0) {
            write_vec3(rdram, s + as::perp1, {0.0f, 0.0f, 0.0f});
            write_vec3(rdram, s + as::perp2, {0.0f, 0.0f, 0.0f});
        }
    }
}

// Rebuilds all the points that arc_draw joins up. The first and last are exact copies of p0 and
// p3, so the arc stays pinned at both ends while the inner points jump. It needs the samples that
// sample_curve leaves behind.
void jitter_points(uint8_t* rdram, recomp_context* ctx, vaddr arc) {
    const int32_t n = samples_of(rdram, arc);
    const vaddr points = points_at(rdram, arc);
    copy_words(rdram, points, arc + ae::p0, 12);
    copy_words(rdram, points + ae::point_size * U32(n + 1), arc + ae::p3, 12);
    const float jitter = load(rdram, arc, ae::jitter);
    StackFrame frame(rdram, ctx, 8);
    const vaddr u_at = frame.at(0), v_at = frame.at(4);
    for (int32_t i = 1; i <= n; i++) {
        // The angle is drawn before the distance, and each inner point uses one of each, so the
        // order decides which random value goes where.
        const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
        const float r = draw_unit(rdram, ctx) * jitter;
        fn::polar_to_xz(rdram, ctx, angle, r, into(u_at), into(v_at));
        const float u = read_f32(rdram, u_at), v = read_f32(rdram, v_at);
        // Points are numbered from the fixed start and samples from the first inner position, so
        // point 1 uses sample 0.
        const vaddr s = samples_at(arc) + ae::sample_size * U32(i - 1);
        // Turns the flat offset into one across the curve at this sample, which keeps the point
        // from sliding along it.
        const Vec3 across = plus(scale(read_vec3(rdram, s + as::perp1), u), scale(read_vec3(rdram, s + as::perp2), v));
        write_vec3(rdram, points + ae::point_size * U32(i), plus(read_vec3(rdram, s + as::pos), across));
    }
}

// The arc's band: three vertices a point (the two sides and the point
// itself, s 0, 512 and 1024 across), each point after the first joined to
// the one before by a six-vertex load and four triangles. Vertices go into
// the arc's scratch half and never past the bytes it was sized for.
class ArcRibbon {
public:
    // Bytes that one point of the line takes up in the scratch memory.
    static constexpr uint32_t triple = 3 * dl_vertex::size;

    ArcRibbon(uint8_t* rdram, vaddr scratch, uint32_t bytes, Vec3 eye, float half_width, vaddr dl)
        : rdram_(rdram), next_(scratch), end_(scratch + bytes), eye_(eye), half_width_(half_width), dl_(rdram, dl) {}

    // Point p with d its direction along the line; the side order keeps one
    // side of the band on one edge whichever way d points.
    bool add(Vec3 p, Vec3 d, float threshold, bool first) {
        // Tested before anything is written, so a point goes in with all three vertices or not at
        // all. next_ never passes end_, so the unsigned difference cannot wrap.
        if (end_ - next_ < triple) return false;
        const Vec3 o = offset(p, d, threshold);
        // arc_draw passes the first direction forwards along the line and the later ones
        // backwards, which flips the sign of the offset. Swapping the sides for the first point
        // cancels that; otherwise the first stretch of the band would cross over itself.
        const Vec3 a = first ? plus(p, o) : minus(p, o), c = first ? minus(p, o) : plus(p, o);
        vertex(a, 0);
        vertex(p, 512);
        vertex(c, 1024);
        if (!first) {
            // next_ is already past the new vertices, so two triples back is the start of the
            // previous point's. Slots 0 to 2 are then the previous point and 3 to 5 the new one,
            // with 1 and 4 on the middle line.
            dl_.put(dl::vertex(6, 0, next_ - 2 * triple));
            // The first two triangles fill the strip between one side and the middle line, the
            // last two the strip on the other side.
            dl_.put(dl::triangle(0, 1, 3));
            dl_.put(dl::triangle(1, 4, 3));
            dl_.put(dl::triangle(1, 2, 5));
            dl_.put(dl::triangle(1, 5, 4));
        }
        return true;
    }
    vaddr display_list() const { return dl_.position(); }

private:
    // Across the plane of the line and the eye; a point seen along its line
    // keeps all three vertices on itself.
    Vec3 offset(Vec3 p, Vec3 d, float threshold) const {
        // The cross product of the line's direction and the view direction is at right angles to
        // both, so the band turns its broad side to the eye.
        const Vec3 e = minus(p, eye_);
        const Vec3 c{d.y * e.z - e.y * d.z, d.z * e.x - e.z * d.x, d.x * e.y - e.x * d.y};
        const float cc = c.x * c.x + c.y * c.y + c.z * c.z;
        // Written as a negated comparison so that a NaN also gives the zero offset. The threshold
        // keeps a nearly zero length out of the division below.
        if (!(cc > threshold)) return {0.0f, 0.0f, 0.0f};
        // Brings the cross product to the length half_width_ in one step. For (0, 0, 4) and a half
        // width of 2, cc is 16, the factor 0.5 and the result (0, 0, 2).
        return scale(c, half_width_ / std::sqrt(cc));
    }
    // Coordinates are cut towards zero to whole units and stored in 16 bits: 10.9 becomes 10 and
    // -10.9 becomes -10.
    void vertex(Vec3 v, int16_t s) {
        write_u16(rdram_, next_ + 0, static_cast<uint16_t>(trunc_w_s(v.x)));
        write_u16(rdram_, next_ + 2, static_cast<uint16_t>(trunc_w_s(v.y)));
        write_u16(rdram_, next_ + 4, static_cast<uint16_t>(trunc_w_s(v.z)));
        write_u16(rdram_, next_ + 8, static_cast<uint16_t>(s));
        write_u16(rdram_, next_ + 10, 0);
        next_ += dl_vertex::size;
    }

    uint8_t* rdram_;
    // next_ is where the next vertex goes and end_ is one past the last usable byte.
    vaddr next_, end_;
    Vec3 eye_;
    float half_width_;
    DisplayListWriter dl_;
};

} // namespace

// Builds an arc from a parameter block and returns it in r2, or zero on failure. extra_size asks
// for bytes at the end of the object for the caller's own use. The order matters: parameters, then
// step, then samples, then points, each read by the one after.
RECOMP_FUNC void arc_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4);
    const uint32_t extra_size = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const int32_t n = load(rdram, params, arc_params::samples);
    // Covers the early returns for a bad count and for a failed allocation.
    ctx->r2 = 0;
    // A negative count would size the object below its own fixed fields.
    if (n < 0) return;
    const uint32_t size = ae::size(U32(n), extra_size);
    const vaddr arc = U32(fn::object_create(rdram, ctx, ae::object_class, group, size, 1u, tag, 1u));
    if (arc == 0) return;
    // The arc works from its own copy of the parameters. The sample count comes with it, and the
    // sampler and the point address both read it there.
    fn::memcpy(rdram, ctx, into(arc + ae::params), ptr(params), arc_params::size);
    // The size without extra bytes is also the offset at which they start. If none were asked for,
    // this address is the end of the object and must not be written through.
    store(rdram, arc, ae::extra, arc + ae::size(U32(n), 0));
    // n inner samples cut the curve into n + 1 steps: 3 samples give 0.25, and 0 samples give 1
    // without a division by zero.
    store(rdram, arc, ae::t_step, 1.0f / static_cast<float>(n + 1));
    store(rdram, arc, ae::rejitter_timer, rejitter_interval(rdram, ctx, arc));
    fn::arc_sample_curve(rdram, ctx, into(arc));
    fn::arc_jitter_points(rdram, ctx, into(arc));
    // Both slots start out empty; zero is what arc_update and arc_release take as no glow.
    store(rdram, arc, ae::start_glow, 0u);
    store(rdram, arc, ae::end_glow, 0u);
    fn::bzero(rdram, ctx, into(arc + ae::scratch), 16);
    // The 96 bytes are for the two end points, three 16-byte vertices each; the product covers the
    // n points between them.
    store(rdram, arc, ae::vertex_bytes, static_cast<int32_t>(ae::vertex_bytes_per_point * U32(n) + 96));

    namespace et = effect_template;
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, 0x44);
    store(rdram, t, et::render_mode, 4);
    store(rdram, t, et::timer, 300);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + et::colour_a + i, 255);
    // Gives the glows the colour and alpha that arc_draw uses for the ribbon.
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + et::colour_b + i, read_u8(rdram, arc + ae::color + i));
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 43);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    // The glow grows with the ribbon: twice the half width gives twice the size. Width and height
    // are equal.
    const float glow = load(rdram, arc, ae::half_width) * read_f32(rdram, ad::glow_size_scale) * 200.0f;
    store(rdram, t, et::width, glow);
    store(rdram, t, et::height, glow);
    copy_words(rdram, t + et::draw_offset, ad::glow_offset, 12);
    copy_words(rdram, t + et::velocity, ad::glow_offset, 12);
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::max_screen_size, read_f32(rdram, ad::glow_max_size));
    // One template serves both ends. Only the position and the flags are written again for the
    // second glow; the rest carries over.
    for (const auto& [end, slot] : {std::pair{ae::p0, ae::start_glow}, std::pair{ae::p3, ae::end_glow}}) {
        copy_words(rdram, t + et::position, arc + end, 12);
        const uint32_t mirror_s = draw_u32(rdram, ctx), mirror_t = draw_u32(rdram, ctx);
        store(rdram, t, et::flags, (mirror_s != 0 ? effect_flags::mirror_x : 0u) | (mirror_t != 0 ? effect_flags::mirror_y : 0u));
        store(rdram, arc, slot, U32(fn::effect_from_template(rdram, ctx, ptr(t), 0u, nullptr, 0u, tag, group)));
    }
    ctx->r2 = reg_of(arc);
}

// Runs the per-frame callback first, so that ends it moves are sampled and passed to the glows in
// the same update. Lifetime and re-jitter timer follow, both lowered by the same tick count.
RECOMP_FUNC void arc_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr resample = frame.at(0);
    // The callback sets this byte to ask for new samples. It is cleared here because the stack
    // holds leftovers and there may be no callback.
    write_u8(rdram, resample, 0);
    // Signed, so that -1 can stand for no callback; other values index the table.
    const int8_t cb = load(rdram, arc, ae::frame_cb);
    if (cb != -1) {
        const vaddr callback = read_u32(rdram, ad::frame_callbacks + 4 * U32(static_cast<int32_t>(cb)));
        // The destroyed arc stays readable until the retired list is swept,
        // so the steps below still run on it this update.
        if (callback != 0 && call_address(rdram, ctx, callback, arc, resample) == 0) {
            // A callback that returns zero ends the arc.
            fn::object_destroy(rdram, ctx, into(arc));
        }
    }
    const int32_t ticks = read_s32(rdram, frame_ticks);
    if (load(rdram, arc, ae::flags) & arc_params::counts_down) {
        const int16_t left = static_cast<int16_t>(load(rdram, arc, ae::lifetime) - ticks);
        store(rdram, arc, ae::lifetime, left);
        // The arc ends below zero, not at it: with 2 left and 2 ticks an update it survives this
        // one at 0 and ends in the next at -2.
        if (left < 0) fn::object_destroy(rdram, ctx, into(arc));
    }
    // Only the samples change here. The ribbon is drawn from the points, so it takes up the new
    // curve at the next re-jitter.
    if (read_u8(rdram, resample) != 0) fn::arc_sample_curve(rdram, ctx, into(arc));
    const int16_t timer = static_cast<int16_t>(load(rdram, arc, ae::rejitter_timer) - ticks);
    store(rdram, arc, ae::rejitter_timer, timer);
    if (timer < 0) {
        fn::arc_jitter_points(rdram, ctx, into(arc));
        // Starts from a new draw; the amount by which the timer ran past zero is dropped.
        store(rdram, arc, ae::rejitter_timer, rejitter_interval(rdram, ctx, arc));
    }
    // Keeps each glow on its end of the arc, using the current ends even when the ribbon has not
    // been re-jittered yet.
    if (const vaddr g = load(rdram, arc, ae::start_glow)) copy_words(rdram, g + 0x40, arc + ae::p0, 12);
    if (const vaddr g = load(rdram, arc, ae::end_glow)) copy_words(rdram, g + 0x40, arc + ae::p3, 12);
}

// These four are the callable forms of the local helpers, with the arc in r4. arc_create and
// arc_update sample and jitter through them, so a replacement takes effect there too.
RECOMP_FUNC void arc_samples(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(samples_at(U32(ctx->r4))); }
RECOMP_FUNC void arc_points(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(points_at(rdram, U32(ctx->r4))); }
RECOMP_FUNC void arc_sample_curve(uint8_t* rdram, recomp_context* ctx) { sample_curve(rdram, ctx, U32(ctx->r4)); }
RECOMP_FUNC void arc_jitter_points(uint8_t* rdram, recomp_context* ctx) { jitter_points(rdram, ctx, U32(ctx->r4)); }

// t arrives in f12 and the weight leaves in f0, the calling convention's registers for a float
// argument and result.
RECOMP_FUNC void bezier_b0(uint8_t*, recomp_context* ctx) { ctx->f0.fl = b0(ctx->f12.fl); }
RECOMP_FUNC void bezier_b1(uint8_t*, recomp_context* ctx) { ctx->f0.fl = b1(ctx->f12.fl); }
RECOMP_FUNC void bezier_b2(uint8_t*, recomp_context* ctx) { ctx->f0.fl = b2(ctx->f12.fl); }
RECOMP_FUNC void bezier_b3(uint8_t*, recomp_context* ctx) { ctx->f0.fl = b3(ctx->f12.fl); }
RECOMP_FUNC void bezier_d0(uint8_t*, recomp_context* ctx) { ctx->f0.fl = d0(ctx->f12.fl); }
RECOMP_FUNC void bezier_d1(uint8_t*, recomp_context* ctx) { ctx->f0.fl = d1(ctx->f12.fl); }
RECOMP_FUNC void bezier_d2(uint8_t*, recomp_context* ctx) { ctx->f0.fl = d2(ctx->f12.fl); }
RECOMP_FUNC void bezier_d3(uint8_t*, recomp_context* ctx) { ctx->f0.fl = d3(ctx->f12.fl); }

// Adds the ribbon to the display list given in r4 and returns the list's new end in r2. Vertices
// are rebuilt at each draw because the band depends on where this view's eye is.
RECOMP_FUNC void arc_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr arc = U32(ctx->r5);
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    const uint32_t bytes = U32(load(rdram, arc, ae::vertex_bytes));
    StackFrame frame(rdram, ctx, 8);
    const vaddr out = frame.at(0), sync = frame.at(4);
    // Cleared so that a request that gets no memory reads as zero below.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(arc + ae::scratch), view, bytes, into(out), nullptr);
    const vaddr scratch = read_u32(rdram, out);
    // Without scratch memory nothing is drawn and the caller gets its list back unchanged.
    ctx->r2 = reg_of(dl);
    if (scratch == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, view)));

    // The texture, colour, combine and other-mode calls below share this byte, so each sees what
    // the one before left in it.
    write_u8(rdram, sync, 1);
    // Each state call returns the new end of the list, which has to be handed to the next;
    // dropping one would let later commands overwrite it.
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(ad::ribbon_texture), 0u, 0u, 0u, 0u, ad::ribbon_texture_index,
                                0u, nullptr, into(sync), ribbon_texture_load));
    const vaddr c = arc + ae::color;
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), uint32_t{read_u8(rdram, c)}, uint32_t{read_u8(rdram, c + 1)},
                                  uint32_t{read_u8(rdram, c + 2)}, uint32_t{read_u8(rdram, c + 3)}, into(sync)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), ribbon_geometry_set, ribbon_geometry_clear));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), ribbon_combine, into(sync)));
    const vaddr mode = ad::render_modes + 8 * ribbon_render_mode;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, ad::texture_tlut_mode) | ribbon_othermode_high,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    const int32_t n = samples_of(rdram, arc);
    const vaddr points = points_at(rdram, arc);
    const float half_width = load(rdram, arc, ae::half_width);
    ArcRibbon ribbon(rdram, scratch, bytes, eye, half_width, dl);
    auto point = [&](int32_t j) { return read_vec3(rdram, points + ae::point_size * U32(j)); };
    // The first point has none before it, so its direction looks ahead to point 1. That point is
    // there even with no samples, as the end of the arc.
    if (n >= 0 && ribbon.add(point(0), minus(point(1), point(0)), read_f32(rdram, ad::first_point_threshold), true)) {
        const float later = read_f32(rdram, ad::later_point_threshold);
        // Runs up to n + 1, the copy of p3. With 3 samples the points are 0 to 4 and the band has
        // 4 stretches.
        for (int32_t j = 1; j <= n + 1; j++) {
            // When the scratch memory is full the band stops short, and what was already added is
            // still drawn.
            if (!ribbon.add(point(j), minus(point(j - 1), point(j)), later, false)) break;
        }
    }
    ctx->r2 = reg_of(ribbon.display_list());
}

// The part of the teardown shared by both destroy handlers. The kind's callback goes first, while
// the arc's extra bytes and glows are still there; for a chain's arc it frees the chain to start
// another. The glows and the scratch memory follow.
RECOMP_FUNC void arc_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4);
    const vaddr release = kind_callback(rdram, ad::release_callbacks, load(rdram, arc, ae::kind));
    if (release != 0) call_address(rdram, ctx, release, arc);
    if (const vaddr g = load(rdram, arc, ae::start_glow)) fn::object_destroy(rdram, ctx, into(g));
    if (const vaddr g = load(rdram, arc, ae::end_glow)) fn::object_destroy(rdram, ctx, into(g));
    fn::frame_scratch_release(rdram, ctx, ptr(arc + ae::scratch));
}

// Releases first, since that reads the arc's fields, then retires the arc. A retired arc stays
// readable until the sweep, which arc_update relies on after destroying its own arc.
RECOMP_FUNC void arc_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4);
    fn::arc_release(rdram, ctx, into(arc));
    fn::object_retire(rdram, ctx, into(arc));
}

// For when the arc is to go at once: it is unlinked and freed, so nothing may read it afterwards.
RECOMP_FUNC void arc_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4);
    fn::arc_release(rdram, ctx, into(arc));
    fn::object_unlink_free(rdram, ctx, into(arc));
}

// The arc's kind picks the handler, which gets the arc, the data and the code cut to one byte.
// Without a handler the message is dropped.
RECOMP_FUNC void arc_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr handler = kind_callback(rdram, ad::message_callbacks, load(rdram, arc, ae::kind));
    if (handler != 0) call_address(rdram, ctx, handler, arc, data, code);
}

namespace {
// Rows are in address order, not in the order of the code above: each address plus its length
// gives the next, as 0x15105CE0 plus 940 is 0x1510608C.
const GameFunction functions[] = {
    GAME_FUNC(arc_create, 0x15105CE0, 940),
    GAME_FUNC(arc_update, 0x1510608C, 340),
    GAME_FUNC(arc_samples, 0x151061E0, 12),
    GAME_FUNC(arc_points, 0x151061EC, 40),
    GAME_FUNC(arc_sample_curve, 0x15106214, 672),
    GAME_FUNC(bezier_b0, 0x151064B4, 40),
    GAME_FUNC(bezier_b1, 0x151064DC, 52),
    GAME_FUNC(bezier_b2, 0x15106510, 48),
    GAME_FUNC(bezier_b3, 0x15106540, 24),
    GAME_FUNC(bezier_d0, 0x15106558, 44),
    GAME_FUNC(bezier_d1, 0x15106584, 56),
    GAME_FUNC(bezier_d2, 0x151065BC, 48),
    GAME_FUNC(bezier_d3, 0x151065EC, 36),
    GAME_FUNC(arc_jitter_points, 0x15106610, 424),
    GAME_FUNC(arc_draw, 0x151067B8, 1728),
    GAME_FUNC(arc_release, 0x15106E78, 128),
    GAME_FUNC(arc_destroy_retire, 0x15106EF8, 44),
    GAME_FUNC(arc_destroy_free, 0x15106F24, 44),
    GAME_FUNC(arc_message, 0x15106F50, 72),
};
} // namespace

// Needs extern for use from other source files, because const alone would keep it local.
extern const FunctionTable arc_effect_functions = functions;

} // namespace game
