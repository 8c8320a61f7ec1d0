/*
 * Produces a spray in three stages: an emitter spawns a source, the source lays ribbons at a
 * random rate, and the ribbons animate until their life runs out. Emitters fire from a countdown
 * or on a message, and both ways go through spawn_from. A source or ribbon has its private data
 * built in a stack frame first and copied in once the object exists. Per view,
 * spray_ribbon_vertices turns a ribbon into a quad facing the camera, using the offsets that
 * spray_ribbon_update left in it.
 */
#include "game/behaviours/block2/spray_emitters.h"

#include <cmath>

#include "../common/sprite_templates.h"
#include "game/debris_effects/random_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"

namespace game {

namespace {

namespace se = spray_emitter;
namespace ss = spray_source;
namespace sr = spray_ribbon;
namespace sd = spray_emitter_data;
using sprite_templates::SpriteTemplate;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// Used twice in emit_ribbon, for the template's first alpha and for the factor spray_ribbon_update
// multiplies by, so the fade has no jump at its start. A life of 10 gives alpha 90.
constexpr float alpha_per_life = 9.0f;

struct Shape {
    Vec3 point;
    float radius, height;
};
// The shape is five consecutive signed 16-bit numbers: a point at bytes 0, 2 and 4, the radius at
// 6 and the height at 8.
Shape shape_at(uint8_t* rdram, vaddr s) {
    const auto h = [&](uint32_t o) { return static_cast<float>(read_s16(rdram, s + o)); };
    return {{h(0), h(2), h(4)}, h(6), h(8)};
}

// The bytes at 0x0C and 0x01 arrive in spray_source_spawn as tag and group. emit_ribbon reads the
// same two offsets from the source for its ribbons.
void spawn_from(uint8_t* rdram, recomp_context* ctx, vaddr emitter) {
    fn::spray_source_spawn(rdram, ctx, ptr(load(rdram, emitter, se::shape)), ptr(emitter + se::matrix),
                           uint32_t{read_u8(rdram, emitter + 0x0C)}, uint32_t{read_u8(rdram, emitter + 0x01)});
}

// Lays one ribbon from the shape's point to a point on a circle of the shape's radius and height,
// taken at the source's current angle. Only the circle point goes through the source's matrix; the
// start is used as stored.
void emit_ribbon(uint8_t* rdram, recomp_context* ctx, vaddr source, float life) {
    const Shape shape = shape_at(rdram, load(rdram, source, ss::shape));
    // The frame holds x and z in its first 8 bytes, the transformed point in the next 12, then the
    // template from byte 20 and the tail directly behind it. The sizes in this sum must match the
    // offsets below.
    StackFrame frame(rdram, ctx, 8 + 12 + sprite_template::size + sr::tail_size);
    const vaddr x = frame.at(0), z = frame.at(4), q = frame.at(8);
    const vaddr templ = frame.at(20), tail = frame.at(20 + sprite_template::size);
    fn::polar_to_xz_rad(rdram, ctx, load(rdram, source, ss::angle), shape.radius, into(x), into(z));
    fn::mtx_xform_point(rdram, ctx, ptr(source + ss::matrix), read_f32(rdram, x), shape.height, read_f32(rdram, z),
                        into(q), into(q + 4), into(q + 8));

    SpriteTemplate t;
    t.look = 89;
    t.behaviour = 0;
    t.draw_word = 0x5A03;
    t.lifetime = 22;
    const vaddr colour = source + ss::colour;
    t.rgba = {read_u8(rdram, colour), read_u8(rdram, colour + 1), read_u8(rdram, colour + 2), 255};
    // A draw of 0.5 gives a width of 62.5.
    t.width = draw_unit(rdram, ctx) * 25.0f + 50.0f;
    t.length = 1.0f;
    t.start = shape.point;
    t.end = read_vec3(rdram, q);
    t.flags = 0x026C0000;
    t.modes = {static_cast<uint8_t>(float_to_unsigned(alpha_per_life * life)), 255, 0, 6};
    sprite_templates::write_sprite_template(rdram, templ, t);
    write_u8(rdram, templ + 0x4C, 255);

    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    // Each draw advances the shared generator, so the order of these statements decides which
    // value gets which number. With draws of 0.5 the centres are 0 and 4096 and the amplitudes
    // 1152.
    const float centre_a = draw_unit(rdram, ctx) * 1024.0f - 512.0f;
    const float centre_b = draw_unit(rdram, ctx) * 1024.0f + 3584.0f;
    const float amplitude_a = draw_unit(rdram, ctx) * 768.0f + 768.0f;
    const float amplitude_b = draw_unit(rdram, ctx) * 768.0f + 768.0f;
    const float rate_a = (draw_unit(rdram, ctx) * 80.0f + 50.0f) * f(sd::phase_scale_a);
    const float rate_b = (draw_unit(rdram, ctx) * 80.0f + 50.0f) * f(sd::phase_scale_b);
    // The order here is the tail's memory layout. The centres stand twice, as centres and as the
    // first offsets, which agrees with phases starting at 0, where the sine adds nothing.
    const float values[12] = {centre_a, centre_b, centre_a, centre_b, amplitude_a, amplitude_b,
                              0.0f,     0.0f,     rate_a,   rate_b,   life,        alpha_per_life};
    for (uint32_t i = 0; i < 12; i++) write_f32(rdram, tail + 4 * i, values[i]);
    const vaddr ribbon = U32(fn::sprite_effect_create(rdram, ctx, ptr(templ), ptr(sd::animation), 0u,
                                                      uint32_t{sr::update_callback}, 0u, uint32_t{sr::vertex_callback},
                                                      0u, 0u, 0u, sr::tail_size,
                                                      uint32_t{read_u8(rdram, source + 0x0C)},
                                                      uint32_t{read_u8(rdram, source + 0x01)}));
    // The tail lives in this call's stack frame, so it has to be copied before returning. If no
    // ribbon was created, the values are simply dropped.
    if (ribbon != 0) fn::memcpy(rdram, ctx, into(ribbon + sr::tail), ptr(tail), sr::tail_size);
}

} // namespace

// Fires at most once per call, when the countdown falls below zero. A countdown of 3 less 3 ticks
// is 0 and still waits; 2 more ticks make it -2 and it fires. The overshoot is not carried into
// the next interval, which is drawn afresh.
RECOMP_FUNC void spray_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    if (!(load(rdram, emitter, se::flags) & se::armed)) return;
    // The subtraction is done in 64 bits and cut to 32, so extreme values wrap instead of
    // overflowing a signed integer.
    const int32_t left = low32(int64_t{load(rdram, emitter, se::countdown)} - S32(read_u32(rdram, frame_ticks)));
    store(rdram, emitter, se::countdown, left);
    if (left >= 0) return;
    spawn_from(rdram, ctx, emitter);
    // A range of -1 in the data yields the base instead of dividing by zero.
    store(rdram, emitter, se::countdown,
          draw_range(rdram, ctx, load(rdram, emitter, se::interval_base), load(rdram, emitter, se::interval_range)));
}

// A matching message spawns at once, whether or not the emitter is armed, and leaves the countdown
// as it was.
RECOMP_FUNC void spray_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), data = U32(ctx->r5);
    // The data address is read only after the message number has matched, since other messages may
    // carry something else there.
    if ((U32(ctx->r6) & 0xFF) != se::start_message || read_u8(rdram, data) != load(rdram, emitter, se::id)) return;
    spawn_from(rdram, ctx, emitter);
}

// Fills a payload with random rate, direction, start angle and colour, then hands it to a new
// object run by spray_source_update. The matrix is copied by value, so later changes to the
// emitter's matrix do not reach sources already spawned.
RECOMP_FUNC void spray_source_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shape = U32(ctx->r4), matrix = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    StackFrame frame(rdram, ctx, ss::payload_size);
    const vaddr p = frame.at(0);
    // Field offsets are counted from the start of the object, but the frame holds only the
    // payload, so the payload's own offset is taken off.
    const auto field = [&](auto rf) { return decltype(rf){rf.offset - ss::payload}; };
    // Payload fields that are not stored below reach the object as zero.
    zero_words(rdram, p, ss::payload_size / 4);
    store(rdram, p, field(ss::shape), shape);
    store(rdram, p, field(ss::angle), 2.0f * draw_unit(rdram, ctx) * f(sd::half_turn));
    const float rate = draw_unit(rdram, ctx) * f(sd::rate_range) + f(sd::rate_base);
    store(rdram, p, field(ss::rate), rate);
    // This is the time between two emissions; the update steps age back by it.
    store(rdram, p, field(ss::inverse_rate), 1.0f / rate);
    float step = draw_unit(rdram, ctx) * f(sd::step_range) + f(sd::step_base);
    // The low bit of a draw picks the direction in which the angle turns.
    if (draw_u32(rdram, ctx) & 1) step = -step;
    store(rdram, p, field(ss::step), step);
    fn::memcpy(rdram, ctx, into(p + ss::matrix - ss::payload), ptr(matrix), 64u);
    // Three colours of three bytes each are available: a draw of 7 leaves remainder 1 and selects
    // the bytes from offset 3.
    const vaddr colour = sd::colours + 3 * (draw_u32(rdram, ctx) % 3);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, p + ss::colour - ss::payload + i, read_u8(rdram, colour + i));
    const int32_t timer = draw_range(rdram, ctx, 100, 100);
    const vaddr source = U32(fn::spawn_simple_object(rdram, ctx, timer, -1, int32_t{ss::update_handler}, -1, 1u, 0u,
                                                     ss::payload_size, tag, group));
    if (source != 0) fn::memcpy(rdram, ctx, into(source + ss::payload), ptr(p), ss::payload_size);
}

// Turns elapsed time into whole emissions and carries the fraction over. At rate 24 and a dt of
// 0.0625 the accumulator gains 1.5, so one ribbon is laid and 0.5 stays; the next frame reaches
// 2.0, lays one and leaves 1.0, which waits because the test is strict.
RECOMP_FUNC void spray_source_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const float dt = read_f32(rdram, frame_time);
    float accumulator = load(rdram, source, ss::accumulator) + load(rdram, source, ss::rate) * dt;
    store(rdram, source, ss::accumulator, accumulator);
    store(rdram, source, ss::age, load(rdram, source, ss::age) + dt);
    while (accumulator > 1.0f) {
        // A life of zero or less lays no ribbon, but the angle, age and accumulator still advance,
        // so the loop ends all the same.
        const float life = ss::emitting_age - load(rdram, source, ss::age);
        if (life > 0.0f) emit_ribbon(rdram, ctx, source, life);
        store(rdram, source, ss::angle, load(rdram, source, ss::angle) + load(rdram, source, ss::step));
        // Age and accumulator both grow with dt and both step back by one emission here. When a
        // frame owes several ribbons, the earliest therefore gets the shortest life, and each
        // later one lives one interval longer.
        store(rdram, source, ss::age, load(rdram, source, ss::age) - load(rdram, source, ss::inverse_rate));
        accumulator -= 1.0f;
        store(rdram, source, ss::accumulator, accumulator);
    }
}

// Swings the two offsets around their centres as sine waves and shortens the life. The result in
// r2 is 1 while life remains and 0 once it is used up.
RECOMP_FUNC void spray_ribbon_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4);
    const float dt = read_f32(rdram, frame_time);
    // Wrapping keeps the phase small, so a long-lived ribbon does not lose precision in the sine.
    const float phase_a = fn::wrap_angle_360(rdram, ctx,
                                             load(rdram, ribbon, sr::phase_a) + load(rdram, ribbon, sr::phase_rate_a) * dt);
    const float phase_b = fn::wrap_angle_360(rdram, ctx,
                                             load(rdram, ribbon, sr::phase_b) + load(rdram, ribbon, sr::phase_rate_b) * dt);
    store(rdram, ribbon, sr::phase_a, phase_a);
    store(rdram, ribbon, sr::phase_b, phase_b);
    store(rdram, ribbon, sr::offset_a,
          fn::sinf(rdram, ctx, phase_a) * load(rdram, ribbon, sr::amplitude_a) + load(rdram, ribbon, sr::centre_a));
    store(rdram, ribbon, sr::offset_b,
          fn::sinf(rdram, ctx, phase_b) * load(rdram, ribbon, sr::amplitude_b) + load(rdram, ribbon, sr::centre_b));
    const float life = load(rdram, ribbon, sr::life) - dt;
    store(rdram, ribbon, sr::life, life);
    // Lives above 28.3 give alphas past 255: the low byte is kept.
    store(rdram, ribbon, sr::alpha, static_cast<uint8_t>(float_to_unsigned(load(rdram, ribbon, sr::alpha_factor) * life)));
    ctx->r2 = life > 0.0f ? 1 : 0;
}

// Builds the ribbon's four vertices for one view and returns their block, or 0 if there is no
// scratch block. The side vector is perpendicular to both the ribbon and the line of sight, so the
// quad shows its full width to that view's camera.
RECOMP_FUNC void spray_ribbon_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 8 + 36);
    // Two words for the outputs come first, followed by three vectors of 12 bytes at 8, 20 and 32,
    // which fill the 44 bytes.
    const vaddr block_word = frame.at(0), fresh = frame.at(4), d_at = frame.at(8), e_at = frame.at(20), n_at = frame.at(32);
    fn::frame_scratch_get(rdram, ctx, into(ribbon + sr::scratch_slots), static_cast<uint32_t>(view), 64u, into(block_word),
                          into(fresh));
    const vaddr block = read_u32(rdram, block_word);
    ctx->r2 = 0;
    if (block == 0) return;
    // The vertex writer below sets only the first ten of a vertex's 16 bytes. The other six come
    // from this copy, so a fresh block must be filled before it is used.
    if (read_u8(rdram, fresh) != 0) {
        // Both halves of the double block start as the base quad.
        const vaddr first = read_u32(rdram, ribbon + sr::scratch_slots + 4 * static_cast<uint32_t>(view));
        for (vaddr half : {first, first + 64}) fn::memcpy(rdram, ctx, into(half), ptr(ribbon + sr::base_quad), 64u);
    }
    const Vec3 p = read_vec3(rdram, ribbon + sr::end_p), q = read_vec3(rdram, ribbon + sr::end_q);
    const Vec3 d = sub3(q, p);
    const Vec3 m{p.x + d.x * 0.5f, p.y + d.y * 0.5f, p.z + d.z * 0.5f};
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(view))));
    write_vec3(rdram, d_at, d);
    // The sight line is taken to the ribbon's midpoint, so one side vector serves both ends.
    write_vec3(rdram, e_at, sub3(m, eye));
    fn::fast_vec3_cross(rdram, ctx, ptr(d_at), ptr(e_at), into(n_at));
    Vec3 n = read_vec3(rdram, n_at);
    const float squared = dot3(n, n);
    // Ends in line with the eye have no side: the ribbon is a line.
    if (squared == 0.0f) {
        n = {0.0f, 0.0f, 0.0f};
    } else {
        // Scaled by the half width, then divided by the length: forming
        // half width / length first rounds the corners otherwise.
        const float w = load(rdram, ribbon, sr::half_width), length = std::sqrt(squared);
        n = {n.x * w / length, n.y * w / length, n.z * w / length};
    }
    const auto vertex = [&](uint32_t i, const Vec3& at, float offset) {
        const vaddr v = block + 16 * i;
        // Coordinates are cut towards zero and kept as 16-bit integers: -3.7 becomes -3.
        write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(at.x)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(at.y)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(at.z)));
        write_u16(rdram, v + 6, 0);
        write_u16(rdram, v + 8, static_cast<uint16_t>(trunc_w_s(offset)));
    };
    const float a = load(rdram, ribbon, sr::offset_a), b = load(rdram, ribbon, sr::offset_b);
    // The corners run round the quad: p and q on one side, then q and p on the other. Both corners
    // at q take offset a and both at p take b, so the offset changes along the ribbon and not
    // across it.
    vertex(0, sub3(p, n), b);
    vertex(1, sub3(q, n), a);
    vertex(2, {q.x + n.x, q.y + n.y, q.z + n.z}, a);
    vertex(3, {p.x + n.x, p.y + n.y, p.z + n.z}, b);
    ctx->r2 = reg_of(block);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spray_emitter_update, 0x150D26F0, 0),
    GAME_FUNC(spray_source_spawn, 0x150D278C, 0),
    GAME_FUNC(spray_source_update, 0x150D2924, 0),
    GAME_FUNC(spray_ribbon_vertices, 0x150D2D6C, 0),
    GAME_FUNC(spray_ribbon_update, 0x150D317C, 0),
    GAME_FUNC(spray_emitter_message, 0x150D32FC, 0),
};
} // namespace

extern const FunctionTable spray_emitter_functions = functions;

} // namespace game
