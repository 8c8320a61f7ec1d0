/*
 * Animates scenery objects in four ways: flying off with spin and fade, bobbing on three sines,
 * swinging between two angles, and fading with distance from the camera. Each handler takes its
 * object in r4 and keeps its state in the object's own fields, so the word at 0x7C is an asset
 * pair index, a phase or a target speed depending on the handler. The first three scale their
 * movement by the frame's ticks, while tuning floats come from tables in game data.
 */
#include <cmath>

#include "game/behaviours/block3/room_scenery.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/hud/angles.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;
using setpieces::Object;

constexpr uint32_t fall_acceleration = 0x3C, velocity = 0x5A, spin = 0x60, word_a = 0x7C, word_b = 0x80, word_c = 0x84;
constexpr uint32_t flying = 3, overlay_group = 12;

float datum(uint8_t* rdram, vaddr base, uint32_t i) { return read_f32(rdram, base + 4 * i); }

// The phase counts eighths of a 256-step angle, so 2048 units make a full turn: phase 512 gives
// 64, a quarter turn. The mask keeps negative phases in range too, and the result comes back in
// f0.
float byte_sin(uint8_t* rdram, recomp_context* ctx, int32_t phase) {
    fn::byte_angle_sinf(rdram, ctx, U32(phase >> 3) & 0xFF);
    return ctx->f0.fl;
}

void fly(const Object& o, int32_t t) {
    const float ticks = static_cast<float>(t);
    for (uint32_t k = 0; k < 3; k++) {
        o.f32(dbobj::angles + 4 * k, setpieces::wrap_once_360(o.f32(dbobj::angles + 4 * k) + o.f32(spin + 4 * k) * ticks));
    }
    // The vertical speed changes before the position does, so this frame already moves at the new
    // speed: 100 with acceleration 3 over 2 ticks becomes 94 and moves 188.
    o.s16(velocity + 2, o.s16(velocity + 2) - o.s32(fall_acceleration) * t);
    for (uint32_t k = 0; k < 3; k++) o.s16(dbobj::pos + 2 * k, o.s16(dbobj::pos + 2 * k) + o.s16(velocity + 2 * k) * t);
    // One unit of opacity is lost per tick, so a full 255 lasts 255 ticks. At the end the opacity
    // byte keeps its last value and the flag alone marks the object.
    const int32_t r = int32_t{o.u8(dbobj::opacity)} - t;
    if (r <= 0) {
        o.u8(dbobj::no_collision, 1);  // gone: neither updated nor drawn
    } else {
        o.u8(dbobj::opacity, U32(r));
    }
}

} // namespace

RECOMP_FUNC void dbobj_fly_off_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.state() == flying) fly(o, setpieces::frame_ticks(rdram));
    // The overlays are added whether or not the object is flying. The top bit of the model id is
    // masked off before the comparison.
    if ((read_u16(rdram, o.at + dbobj::model_id) & 0x7FFF) != overlay_group) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr size = frame.at(0);
    for (uint32_t k = 0; k < 2; k++) {
        // The object's word picks an 8-byte pair: pair 3 reads its assets at offsets 24 and 28.
        const uint32_t asset = read_u32(rdram, sd::fly_off_asset_pairs + 8 * o.u32(word_a) + 4 * k);
        // Cleared for each load, so the second asset never starts with the first one's size.
        write_u32(rdram, size, 0);
        const vaddr base = U32(fn::asset_load_inflate(rdram, ctx, asset, into(size), 3, 0));
        if (base == 0 || base == assets::NULL_ASSET) continue;  // nothing loaded: no override
        // The first asset serves segments 4 and 5, the second 6 and 7. The higher of each two
        // points at the last 0x200 bytes of the inflated data, which is why the size is needed.
        fn::segment_override_add(rdram, ctx, o.at, ptr(base), ptr(base + read_u32(rdram, size) - 0x200), 4 + 2 * k, 5 + 2 * k);
    }
}

RECOMP_FUNC void dbobj_bob_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr f = sd::bob_floats;
    // All three sines use the phases as stored; they advance afterwards, for the next call.
    o.s16(dbobj::pos + 2, setpieces::trunc(byte_sin(rdram, ctx, o.s32(word_a)) * datum(rdram, f, 0) + datum(rdram, f, 1)));
    o.f32(dbobj::angles + 0, byte_sin(rdram, ctx, o.s32(word_b)) * datum(rdram, f, 2));
    o.f32(dbobj::angles + 8, byte_sin(rdram, ctx, o.s32(word_c)) * datum(rdram, f, 3));
    const int32_t t = setpieces::frame_ticks(rdram);
    // At 2048 units a turn, 12, 16 and 24 units a tick give cycles of about 171, 128 and 85 ticks.
    // Overflow of the 32-bit phase causes no jump, because 2048 divides 2^32.
    o.u32(word_a, U32(low32(int64_t{o.s32(word_a)} + 12 * int64_t{t})));
    o.u32(word_b, U32(low32(int64_t{o.s32(word_b)} + 16 * int64_t{t})));
    o.u32(word_c, U32(low32(int64_t{o.s32(word_c)} + 24 * int64_t{t})));
}

RECOMP_FUNC void dbobj_swing_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr f = sd::swing_floats;
    float speed = o.f32(spin + 4);
    // The angle moves with the speed left by the previous call; the speed worked out below takes
    // effect next time.
    const float rotation = o.f32(dbobj::angles + 4) + speed * static_cast<float>(setpieces::frame_ticks(rdram));
    o.f32(dbobj::angles + 4, rotation);
    float target = o.f32(word_a);
    // The target changes only outside 11..55. In between, the stored one is carried over, so the
    // object keeps being driven the same way until it passes a bound.
    if (rotation < 11.0f) {
        target = datum(rdram, f, 0);
    } else if (rotation > 55.0f) {
        target = -datum(rdram, f, 1);
    }
    o.f32(word_a, target);
    // The speed steps toward the target by a fixed amount per call, not per tick, with separate
    // steps for rising and falling. The clamps make it settle exactly on the target.
    if (speed < target) {
        speed += datum(rdram, f, 2);
        if (speed > target) speed = target;
    } else if (speed > target) {
        speed -= datum(rdram, f, 3);
        if (speed < target) speed = target;
    }
    o.f32(spin + 4, speed);
}

RECOMP_FUNC void dbobj_distance_fade(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // No view offset is added, so the distance is measured from view 0's eye whichever view is
    // drawn.
    const vaddr eye = read_u32(rdram, sd::camera_records) + sd::camera_eye;
    float s = 0.0f;
    for (uint32_t k = 0; k < 3; k++) {
        const float d = read_f32(rdram, eye + 4 * k) - static_cast<float>(o.s16(dbobj::pos + 2 * k));
        s += d * d;
    }
    const float d = std::sqrt(s), near = datum(rdram, sd::fade_floats, 0), far = datum(rdram, sd::fade_floats, 1);
    uint32_t opacity = 0;
    // The order protects the division: it is reached only with near < d < far, where far - near is
    // above 0. With near 100 and far 300, a distance of 150 gives 255 - 0.25 * 255 = 191.25,
    // stored as 191.
    if (d <= near) {
        opacity = 255;
    } else if (d < far) {
        opacity = U32(setpieces::trunc(255.0f - (d - near) * (1.0f / (far - near)) * 255.0f));
    }
    o.u8(dbobj::opacity, opacity);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_fly_off_update, 0x150DE458, 0),
    GAME_FUNC(dbobj_bob_update, 0x150DE6D8, 0),
    GAME_FUNC(dbobj_swing_update, 0x150DFCA8, 0),
    GAME_FUNC(dbobj_distance_fade, 0x150E05F8, 0),
};
} // namespace

extern const FunctionTable scenery_motion_functions = functions;

} // namespace game
