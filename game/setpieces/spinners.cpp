/*
 * Turns, bobs and settles objects, each handler working on the object in r4. Phases and turning
 * angles advance by frame ticks, while the eased dip and the approach to a target speed go by
 * updates. Old values are read before they are overwritten, because the change fields need the
 * difference.
 */
#include "game/setpieces/spinners.h"

#include <cmath>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/hud/trig.h"
#include "game/collision/dynamic_meshes.h"

namespace game {

using setpieces::Object;

namespace {

// Phase units of the bob: 65536 to the turn, as radians.
constexpr float bob_phase_to_radians = 0.0054931640625f;

float cos_of(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::cosf(rdram, ctx, radians);
}

// One spin step about an axis: the rate is the high halfword of the
// parameter word in 1/256 degree per tick.
void spin(uint8_t* rdram, recomp_context* ctx, uint32_t angle, uint32_t step_field) {
    const Object o{rdram, U32(ctx->r4)};
    // The rate is signed, so a negative one turns the other way. A rate of 512 over 2 ticks gives
    // 1024 / 256 = 4 degrees.
    const int32_t rate = static_cast<int16_t>(o.params() >> 16);
    const float step = static_cast<float>(low32(int64_t{rate} * setpieces::frame_ticks(rdram))) * 0.00390625f;
    o.f32(step_field, step);
    o.f32(angle, setpieces::wrap_once_360(o.f32(angle) + step));
}

} // namespace

RECOMP_FUNC void spin_angle_update(uint8_t* rdram, recomp_context* ctx) {
    spin(rdram, ctx, dbobj::angles + 8, dbobj::angle_change + 8);
}

RECOMP_FUNC void spin_angle_update_y(uint8_t* rdram, recomp_context* ctx) {
    spin(rdram, ctx, dbobj::angles + 4, dbobj::angle_change + 4);
}

RECOMP_FUNC void spin_angle_update_x(uint8_t* rdram, recomp_context* ctx) {
    spin(rdram, ctx, dbobj::angles, dbobj::angle_change);
}

// The stored y stays the centre of the swing and only height_offset varies, so rounding cannot
// build up in the position.
RECOMP_FUNC void bob_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const float y = static_cast<float>(o.s16(dbobj::pos + 2));
    // Must come before height_offset is overwritten. With y = 100 and the offset going from 2.6 to
    // 4.2, old is 102 and the change is 104.2 - 102, cut to 2.
    const int32_t old = setpieces::trunc(y + o.f32(dbobj::height_offset));
    const float amplitude = static_cast<float>(static_cast<int16_t>(o.params()));
    const int32_t phase = o.s32(dbobj::update_state_a);
    const float offset = amplitude * cos_of(rdram, ctx, static_cast<float>(phase) * bob_phase_to_radians);
    o.f32(dbobj::height_offset, offset);
    const uint32_t step = o.params() >> 16;
    o.u32(dbobj::update_state_a, U32(phase) + step * U32(setpieces::frame_ticks(rdram)));
    o.s16(dbobj::pos_change + 2, setpieces::trunc((y + offset) - static_cast<float>(old)));
}

// Two separate phases drive height and tilt. From low to high, the parameter bytes are bob height,
// tilt size, bob phase step and tilt phase step.
RECOMP_FUNC void rock_bob_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const uint32_t p = o.params();
    const float old_x = o.f32(dbobj::angles);
    const int32_t phase1 = o.s32(dbobj::update_state_a), phase2 = o.s32(dbobj::update_state);
    const float bob = cos_of(rdram, ctx, static_cast<float>(phase1) * read_f32(rdram, spinner_data::rock_phase1_scale));
    o.f32(dbobj::height_offset, bob * static_cast<float>(p & 0xFF));
    const float rock = cos_of(rdram, ctx, static_cast<float>(phase2) * read_f32(rdram, spinner_data::rock_phase2_scale));
    // The factor is 360 / 256, so a tilt byte of 64 swings up to 90 degrees either way.
    const float x = rock * (static_cast<float>((p >> 8) & 0xFF) * 1.40625f);
    o.f32(dbobj::angles, x);
    const uint32_t ticks = U32(setpieces::frame_ticks(rdram));
    o.u32(dbobj::update_state_a, U32(phase1) + ((p >> 16) & 0xFF) * ticks);
    o.u32(dbobj::update_state, U32(phase2) + (p >> 24) * ticks);
    o.s16(dbobj::pos_change + 2, 0);
    o.f32(dbobj::angle_change, x - old_x);
}

// Puts the object at the collision height under its x and z, plus a dip that eases down while the
// player is on and back towards zero otherwise. The dip is kept in the parameter word, which is
// therefore running state here and not a setting.
RECOMP_FUNC void ground_follow_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const int32_t y0 = o.s16(dbobj::pos + 2);
    const float x = static_cast<float>(o.s16(dbobj::pos)), z = static_cast<float>(o.s16(dbobj::pos + 4));
    fn::col_height_dynamic(rdram, ctx, x, static_cast<float>(y0), z);
    // The height comes back in register f0, so it is read before another call can replace it.
    const float h = ctx->f0.fl;
    o.f32(dbobj::update_state_a, h);
    int32_t dip = o.s32(dbobj::routine_params);
    // When the surface is more than 200 units away, the old dip is not carried over to the new
    // height.
    if (std::fabs(h - static_cast<float>(y0)) > 200.0f) dip = 0;
    if (!o.player_on()) {
        dip = setpieces::trunc(static_cast<float>(dip) +
                               static_cast<float>(0 - dip) * read_f32(rdram, spinner_data::dip_release_rate));
    } else {
        const vaddr first_player = setpiece_at::character_records;
        const int32_t target = read_u16(rdram, first_player + 0x84) == 75 ? -40 : -20;
        dip = setpieces::trunc(static_cast<float>(dip) +
                               static_cast<float>(target - dip) * read_f32(rdram, spinner_data::dip_press_rate));
    }
    o.u32(dbobj::routine_params, U32(dip));
    const int32_t y = setpieces::trunc(h + static_cast<float>(dip));
    o.s16(dbobj::pos + 2, y);
    o.s16(dbobj::pos_change + 2, y - y0);
}

// Here angle_change is the current speed per tick, and the three floats from update_state_a are
// the target speeds. The parameter word / 256 is the speed change per update; ticks scale the turn
// but not that change.
RECOMP_FUNC void spin_rate_approach_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const float d = static_cast<float>(o.s32(dbobj::routine_params)) * 0.00390625f;
    const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
    for (uint32_t a = 0; a < 3; a++) {
        const uint32_t speed_at = dbobj::angle_change + 4 * a, target_at = dbobj::update_state_a + 4 * a;
        float speed = o.f32(speed_at);
        const float target = o.f32(target_at);
        if (speed < target) {
            // Stops exactly on the target instead of swinging around it: with d = 0.5, a speed of
            // 1.8 becomes 2 for a target of 2.
            speed = speed + d >= target ? target : speed + d;
        } else if (speed > target) {
            speed = speed - d <= target ? target : speed - d;
        }
        o.f32(speed_at, speed);
        o.f32(dbobj::angles + 4 * a, setpieces::wrap_once_360(o.f32(dbobj::angles + 4 * a) + speed * ticks));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spin_angle_update, 0x151150BC, 160),
    GAME_FUNC(spin_angle_update_y, 0x1511515C, 160),
    GAME_FUNC(spin_angle_update_x, 0x151151FC, 160),
    GAME_FUNC(ground_follow_update, 0x1511617C, 344),
    GAME_FUNC(bob_update, 0x151162D4, 236),
    GAME_FUNC(rock_bob_update, 0x151163C0, 332),
    GAME_FUNC(spin_rate_approach_update, 0x15116D7C, 296),
};
} // namespace

extern const FunctionTable spinner_functions = functions;

} // namespace game
