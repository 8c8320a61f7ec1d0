/*
 * Two update handlers that together spray tracer shots. The first counts down on a generator
 * object, and once the count drops below zero it fills a burst block on the stack with partly
 * random values, spawns a simple object and copies the block into its payload. The second works on
 * that payload each time it runs: it turns a fire rate into whole shots and swings the aim along
 * two sine waves. The burst offsets are the contract between the two, so both must change
 * together.
 */
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/shot_trace.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace sd = shot_data;

constexpr uint32_t payload = 0x28;  // after the simple-object header
// The last field, flight, starts at 0x40 and takes four bytes, so the block ends at 0x44, which is
// 68.
constexpr uint32_t burst_size = 68;

// The generator's fields (payload offsets).
namespace generator {
inline constexpr uint32_t origin = 0x00, countdown = 0x04, interval_min = 0x08, interval_range = 0x0C, life_min = 0x10,
                          life_range = 0x12, rate_min = 0x14, rate_range = 0x18, yaw = 0x1C, pitch = 0x20,
                          amplitude = 0x24, phase_rate = 0x28, speed = 0x2C, time_scale = 0x30, flight = 0x34;
}
// A burst's fields (payload offsets).
namespace burst {
inline constexpr uint32_t yaw = 0x00, pitch = 0x04, yaw_amplitude = 0x08, pitch_amplitude = 0x0C, yaw_phase = 0x10,
                          pitch_phase = 0x14, yaw_rate = 0x18, pitch_rate = 0x1C, carry = 0x20, rate = 0x24,
                          accumulator = 0x28, origin = 0x2C, speed = 0x38, time_scale = 0x3C, flight = 0x40;
}

float phase_wrapped(uint8_t* rdram, recomp_context* ctx, float phase) {
    return fn::wrap_angle_360(rdram, ctx, phase);
}

} // namespace

RECOMP_FUNC void tracer_burst_generator_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), q = object + payload;
    // Subtracting in 64 bits and cutting back to 32 avoids signed overflow. A count of exactly 0
    // still waits: 3 left minus 3 ticks gives 0 and returns, and the next tick fires.
    const int32_t left = low32(int64_t{read_s32(rdram, q + generator::countdown)} - read_s32(rdram, sd::frame_ticks));
    write_u32(rdram, q + generator::countdown, static_cast<uint32_t>(left));
    if (left >= 0) return;
    StackFrame frame(rdram, ctx, burst_size + 4);
    const vaddr b = frame.at(0);
    // The carry and the accumulator are not set below and rely on this zero, as does the origin
    // when its pointer is outside RAM.
    zero_words(rdram, b, burst_size / 4);
    const float amplitude = read_f32(rdram, q + generator::amplitude);
    write_f32(rdram, b + burst::yaw_amplitude, draw_unit(rdram, ctx) * amplitude);
    write_f32(rdram, b + burst::pitch_amplitude, draw_unit(rdram, ctx) * amplitude);
    write_f32(rdram, b + burst::yaw_phase, draw_unit(rdram, ctx) * read_f32(rdram, sd::phase_span_yaw));
    write_f32(rdram, b + burst::pitch_phase, draw_unit(rdram, ctx) * read_f32(rdram, sd::phase_span_pitch));
    write_f32(rdram, b + burst::rate,
              draw_unit(rdram, ctx) * read_f32(rdram, q + generator::rate_range) + read_f32(rdram, q + generator::rate_min));
    write_u32(rdram, b + burst::yaw, read_u32(rdram, q + generator::yaw));
    write_u32(rdram, b + burst::pitch, read_u32(rdram, q + generator::pitch));
    write_u32(rdram, b + burst::yaw_rate, read_u32(rdram, q + generator::phase_rate));
    write_u32(rdram, b + burst::pitch_rate, read_u32(rdram, q + generator::phase_rate));
    const vaddr origin = read_u32(rdram, q + generator::origin);
    // Six bytes cover the three 16-bit coordinates. They are copied as floats, so the burst keeps
    // the position the origin had at the spawn even if that moves later.
    if (in_ram(origin, 6)) {
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, b + burst::origin + 4 * i, static_cast<float>(read_s16(rdram, origin + 2 * i)));
    }
    write_u32(rdram, b + burst::speed, read_u32(rdram, q + generator::speed));
    write_u32(rdram, b + burst::time_scale, read_u32(rdram, q + generator::time_scale));
    write_u32(rdram, b + burst::flight, read_u32(rdram, q + generator::flight));
    const int16_t life = static_cast<int16_t>(
        draw_range(rdram, ctx, read_s16(rdram, q + generator::life_min), read_s16(rdram, q + generator::life_range)));
    const vaddr spawned = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(life), 0xFFFFFFFFu, 43u,
                                                      0xFFFFFFFFu, 1u, 0u, burst_size,
                                                      uint32_t{read_u8(rdram, object + 0x0C)},
                                                      uint32_t{read_u8(rdram, object + 0x01)}));
    if (spawned != 0) fn::memcpy(rdram, ctx, into(spawned + payload), ptr(b), burst_size);
    // Drawn again whether or not the spawn worked, so a failed burst is skipped, not retried on
    // the next update. The overshoot below zero is dropped.
    write_u32(rdram, q + generator::countdown,
              static_cast<uint32_t>(draw_range(rdram, ctx, read_s32(rdram, q + generator::interval_min),
                                               read_s32(rdram, q + generator::interval_range))));
}

RECOMP_FUNC void tracer_burst_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), p = object + payload;
    const float ft = read_f32(rdram, sd::frame_time);
    float acc = read_f32(rdram, p + burst::accumulator) + read_f32(rdram, p + burst::rate) * ft;
    write_f32(rdram, p + burst::accumulator, acc);
    if (!(acc > 1.0f)) return;
    // Spreads the elapsed time over the shots. With acc 2.5, k is 0.4 and two shots fire, at acc
    // 2.5 and 1.5. They get h and 0.6h, and the last 0.2h goes back into carry beside the
    // accumulator's 0.5. An accumulator of exactly 1.0 does not fire.
    const float k = 1.0f / acc;
    float h = read_f32(rdram, p + burst::carry) + ft;
    const float dh = h * k;
    const float d_yaw = read_f32(rdram, p + burst::yaw_rate) * ft * k, d_pitch = read_f32(rdram, p + burst::pitch_rate) * ft * k;
    float yaw_phase = read_f32(rdram, p + burst::yaw_phase), pitch_phase = read_f32(rdram, p + burst::pitch_phase);
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    StackFrame frame(rdram, ctx, 16);
    const vaddr direction = frame.at(0);
    while (acc > 1.0f) {
        const float yaw = read_f32(rdram, p + burst::yaw) +
                          fn::sinf(rdram, ctx, yaw_phase) * read_f32(rdram, p + burst::yaw_amplitude);
        const float pitch = read_f32(rdram, p + burst::pitch) + fn::sinf(rdram, ctx, pitch_phase) *
                                                                    read_f32(rdram, p + burst::pitch_amplitude);
        ctx->f12.fl = yaw;
        ctx->f14.fl = pitch;
        fn::dir_from_angles_rad(rdram, ctx, yaw, pitch, 5.0f, into(direction));
        // The draws are made in statements of their own because C++ does not fix the order in
        // which call arguments are evaluated. Inside the call, the random order could change with
        // the compiler. The remainder by 56 keeps the value passed below between 200 and 255.
        const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
        const uint32_t r3 = draw_u32(rdram, ctx);
        fn::ray_hit_trace(rdram, ctx, ptr(p + burst::origin), ptr(direction), nullptr, nullptr, 0u, nullptr, read_f32(rdram, p + burst::speed),
                          read_f32(rdram, p + burst::time_scale), 55.0f + 40.0f * r1, 250.0f + 300.0f * r2,
                          read_f32(rdram, p + burst::flight), 200 + r3 % 56, nullptr, 0u, 0u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu,
                          0u, h, 255u, 0xFFFFFFFFu, 0u, tag, group);
        acc -= 1.0f;
        yaw_phase += d_yaw;
        pitch_phase += d_pitch;
        h -= dh;
    }
    write_f32(rdram, p + burst::accumulator, acc);
    write_f32(rdram, p + burst::yaw_phase, phase_wrapped(rdram, ctx, yaw_phase));
    write_f32(rdram, p + burst::pitch_phase, phase_wrapped(rdram, ctx, pitch_phase));
    write_f32(rdram, p + burst::carry, h);
}

namespace {
// Each entry gives a function, its address and its length in bytes: 0x151C4644 plus 476 is
// 0x151C4820, where the second one begins.
const GameFunction functions[] = {
    GAME_FUNC(tracer_burst_generator_update, 0x151C4644, 476),
    GAME_FUNC(tracer_burst_update, 0x151C4820, 656),
};
} // namespace

// A const at namespace scope is private to its source file unless it is declared extern.
extern const FunctionTable tracer_burst_functions = functions;

} // namespace game
