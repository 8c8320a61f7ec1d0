/*
 * Creates a lit effect that flies under gravity and drag, turns at a steady rate and fades. The
 * spawn routine fills a template on the stack, creates the effect from it, then writes the motion
 * values into extra space at the effect's end. The motion callback advances velocity, position and
 * angles there, and the matrix callback turns the same position, angles and scale into a
 * fixed-point matrix.
 */
#include "game/emitters/lit_tumbler.h"

#include "game/attach_effects/lit_kit.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"
#include "game/attach_effects/lit_effects.h"

namespace game {

namespace {

namespace lt = lit_tumbler;
namespace ltd = lit_tumbler_data;

// The 68-byte lit-effect template (template offsets).
namespace tumbler_template {
inline constexpr uint32_t size = 68;
inline constexpr uint32_t model = 0x00, callbacks = 0x01, life = 0x04, look = 0x06, position = 0x38;
inline constexpr uint32_t colours = 0x28;
} // namespace tumbler_template

constexpr uint32_t position_at = 0x48;  // the effect's position

Vec3 add3(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 times(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

} // namespace

RECOMP_FUNC void lit_tumbler_spawn(uint8_t* rdram, recomp_context* ctx) {
    namespace tt = tumbler_template;
    // Entries 0, 1, 3 and 4 are addresses of three-word vectors; 2, 5 and 6 are copied as raw
    // words and read later as scale, gravity and drag.
    uint32_t a[13];
    for (unsigned i = 0; i < 13; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 0x20 + tt::size + 4);
    const vaddr t = frame.at(0x20);
    zero_words(rdram, t, (tt::size + 4) / 4);
    write_u8(rdram, t + tt::model, static_cast<uint8_t>(a[7]));
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + tt::callbacks + i, 1);
    write_u16(rdram, t + tt::life, static_cast<uint16_t>(a[8]));
    // The low byte of argument 9 picks the table, and one random bit picks one of its two entries.
    const vaddr looks = (a[9] & 0xFF) != 0 ? ltd::looks_paired : ltd::looks;
    const uint32_t pick = U32(fn::rand_u32(rdram, ctx)) & 1;
    write_u8(rdram, t + tt::look, static_cast<uint8_t>(read_u32(rdram, looks + 4 * pick)));
    const uint32_t words[] = {0x00220205, 0x00040600, 1, 74, 128, 32};
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, t + 0x0C + 4 * i, words[i]);
    write_u8(rdram, t + 0x25, 7);
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, t + tt::colours + i, 0xFF);
    write_u8(rdram, t + 0x35, 2);
    copy_words(rdram, t + tt::position, a[0], 3);
    // Argument 10 is added to the tail size, so a caller can reserve more bytes of its own with
    // the effect.
    const vaddr e = U32(fn::lit_dl_effect_create(rdram, ctx, ptr(t), lt::lights, 255u, 1u, a[10] + lt::tail_size,
                                                 a[11] & 0xFF, a[12]));
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    // The motion fields can be filled only now that the effect exists; a failed creation has
    // already returned with 0 in r2.
    store(rdram, e, lt::fade_start, lt::fade_ticks);
    write_u16(rdram, e + lt::fade_start + 2, 0);
    store(rdram, e, lt::fade_step, lt::fade_per_tick);
    copy_words(rdram, e + lt::angles, a[1], 3);
    write_u32(rdram, e + lt::scale, a[2]);
    copy_words(rdram, e + lt::velocity, a[3], 3);
    copy_words(rdram, e + lt::spin, a[4], 3);
    write_u32(rdram, e + lt::gravity, a[5]);
    write_u32(rdram, e + lt::drag, a[6]);
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void lit_tumbler_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::lit_dl_cb_fade(rdram, ctx, into(e));
    const float dt = read_f32(rdram, emitters_at::frame_time);
    // The old velocity is kept because the position step needs both ends of the frame.
    const Vec3 v0 = read_vec3(rdram, e + lt::velocity);
    Vec3 v = v0;
    v.y += load(rdram, e, lt::gravity) * dt;
    const float drag = load(rdram, e, lt::drag);
    // Drag multiplies once per whole tick, not by frame time: 0.9 over two ticks leaves 0.81. With
    // zero ticks the velocity is not damped.
    for (int32_t i = 0, ticks = read_s32(rdram, emitters_at::frame_ticks); i < ticks; i++) v = times(v, drag);
    write_vec3(rdram, e + lt::velocity, v);
    const float recip = read_f32(rdram, emitters_at::frame_time_inverse);
    // When recip is the inverse of dt, this moves by the average of old and new speed. From 10 to
    // 6 with dt = 2 and recip = 0.5, it gives (10 - 2) * 2 = 16.
    auto step = [&](float old, float now) { return (old + 0.5f * (now - old) * recip * dt) * dt; };
    const Vec3 p = read_vec3(rdram, e + position_at);
    write_vec3(rdram, e + position_at, {p.x + step(v0.x, v.x), p.y + step(v0.y, v.y), p.z + step(v0.z, v.z)});
    // Spin does not change here, so a plain rate times time is enough.
    write_vec3(rdram, e + lt::angles, add3(read_vec3(rdram, e + lt::angles), times(read_vec3(rdram, e + lt::spin), dt)));
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_tumbler_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), e = U32(ctx->r5);
    const float s = load(rdram, e, lt::scale);
    // One stored scale serves all three axes, so the model keeps its proportions.
    const float scales[3] = {s, s, s};
    const FloatMatrix m = lit_kit::posed(rdram, ctx, e + lt::angles, read_vec3(rdram, e + position_at), scales);
    lit_kit::to_fixed(rdram, ctx, m, out);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_tumbler_spawn, 0x1518A3C0, 564),
    GAME_FUNC(lit_tumbler_motion, 0x1518A5F4, 800),
    GAME_FUNC(lit_tumbler_matrix, 0x1518A914, 252),
};
} // namespace

extern const FunctionTable lit_tumbler_functions = functions;

} // namespace game
