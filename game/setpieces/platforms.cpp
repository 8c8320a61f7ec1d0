/*
 * Moves four kinds of platform, taking the object's address from r4 and its settings from the
 * packed params word. What must last between updates sits in the object's own update_state words,
 * laid out differently by each handler. The starting place is saved there before the object first
 * moves, because the position is overwritten in place. The step lift and the shuttle also record
 * each update's movement in pos_change.
 */
#include "game/setpieces/platforms.h"

#include <algorithm>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/hud/trig.h"

namespace game {

using setpieces::Object;

namespace {

constexpr uint32_t y_at = dbobj::pos + 2;

// The home height kept in +0x7C; 0 is "not taken", so a home of 0 is taken
// again every frame.
int32_t take_home(const Object& o) {
    if (o.s32(dbobj::update_state_a) == 0) o.u32(dbobj::update_state_a, U32(int32_t{o.s16(y_at)}));
    return o.s32(dbobj::update_state_a);
}

float sin_of(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::sinf(rdram, ctx, radians);
}

} // namespace

// Params holds the depth in its low half and the rate per tick in its high half. The depth is
// tested before the move, so the last step may pass it: depth 100 at rate 30 and one tick per
// update stops 120 below home.
RECOMP_FUNC void sink_on_trigger_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const int32_t home = take_home(o);
    const int32_t y = o.s16(y_at), ticks = setpieces::frame_ticks(rdram);
    if (o.player_on()) {
        const int32_t depth = static_cast<int16_t>(o.params()), rate = static_cast<int16_t>(o.params() >> 16);
        if (home - y < depth) o.s16(y_at, low32(int64_t{y} - int64_t{rate} * ticks));
        return;
    }
    const float back = static_cast<float>(home - y) * read_f32(rdram, platform_data::sink_return_rate) *
                       static_cast<float>(ticks);
    o.s16(y_at, setpieces::trunc(static_cast<float>(y) + back));
}

// The sign of the counter c is the phase: above zero the lift travels out or waits at the target,
// below zero it waits at home, and zero means idle at home or travelling back. The player matters
// only when it is idle, so stepping off midway does not end a run.
RECOMP_FUNC void step_lift_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const int32_t entry_y = o.s16(y_at);
    const int32_t home = take_home(o);
    const uint32_t p = o.params();
    const int32_t target = static_cast<int16_t>(p), steps = (p >> 16) & 0xFF, pause = p >> 24;
    // Without steps the travel cannot be divided: the lift stays where it is.
    if (steps == 0) {
        o.s16(dbobj::pos_change + 2, 0);
        return;
    }
    // Integer division drops the remainder, and the snap onto the target makes up for it. From 0
    // to 100 in 3 steps gives 33, so the lift passes 33, 66 and 99 and lands in a fourth update.
    const int32_t step = (target - home) / steps;
    const bool rising = target > home;
    int32_t y = entry_y, c = o.s32(dbobj::update_state);
    if (c == 0) {
        if (y == home) {
            if (o.player_on()) c = pause + 1;
        } else {
            const int32_t next = y - step;
            if (rising ? next > home : next < home) {
                y = next;
            } else {
                y = home;
                // The c++ below uses up the extra one in this same update, leaving pause further
                // updates at rest.
                c = -(pause + 1);
            }
        }
    }
    if (c > 0) {
        const int32_t next = y + step;
        if (rising ? next < target : next > target) {
            y = next;
            // Refilled while moving, so the countdown starts on arrival. With pause 2, arrival
            // leaves 2, two more updates reach 0, and the next one starts back.
            c = pause + 1;
        } else {
            y = target;
            c--;
        }
    }
    if (c < 0) c++;
    o.s16(y_at, y);
    o.u32(dbobj::update_state, U32(c));
    o.s16(dbobj::pos_change + 2, y - entry_y);
}

// The timer t runs up to standing, then through the window, and then shakes and drops the
// platform. Until that last stretch it advances only while the player is on. With standing 30,
// window 20 and one tick per update, an unbroken stay starts the shake at t = 51 and the fall at t
// = 61.
RECOMP_FUNC void crumbling_platform_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const uint32_t p = o.params();
    const int32_t depth = static_cast<int32_t>(p & 0xFF) * 16, window = static_cast<int8_t>(p >> 8),
                  rate = static_cast<int8_t>(p >> 16), standing = static_cast<int8_t>(p >> 24);
    const int32_t ticks = setpieces::frame_ticks(rdram);
    const bool on = o.player_on();
    int32_t t = o.s32(dbobj::update_state);
    if (on) t += ticks;
    if (t <= standing) {
        if (!on && t != 0) t = standing;  // a touch arms the platform
    } else if (t <= standing + window) {
        // Stepping off skips to the end of the window, so the next touch starts the shake.
        if (!on) t = standing + window;
    } else {
        if (!on) t += ticks;
        const int32_t since = t - standing - window;
        if (o.s32(dbobj::update_state_b) == 0) {
            const float a = static_cast<float>(since) * read_f32(rdram, platform_data::crumble_shake_rate);
            o.f32(dbobj::angles, -3.0f * sin_of(rdram, ctx, 2.0f * a));
            o.f32(dbobj::angles + 8, 2.0f * sin_of(rdram, ctx, 3.0f * a));
            if (static_cast<float>(since) > 10.0f) {
                // Home is taken on the first falling update, before the height changes, and
                // cleared again on restore.
                const int32_t home = take_home(o);
                const int32_t y = low32(int64_t{o.s16(y_at)} - int64_t{rate} * ticks);
                o.s16(y_at, y);
                if (home - static_cast<int16_t>(y) > depth) {
                    o.u32(dbobj::update_state_b, 1);
                    o.u8(dbobj::collision_flags, (o.u8(dbobj::collision_flags) & ~0x61u) | 0x20);
                }
            }
        } else {
            const vaddr first_player = setpiece_at::character_records;
            const float dx = read_f32(rdram, first_player + 0x14) - static_cast<float>(o.s16(dbobj::pos));
            const float dz = read_f32(rdram, first_player + 0x1C) - static_cast<float>(o.s16(dbobj::pos + 4));
            // The limit is compared with a squared distance, so it must be stored squared. Only x
            // and z count; the height difference plays no part.
            if (dx * dx + dz * dz > read_f32(rdram, platform_data::crumble_restore_distance)) {
                o.s16(y_at, o.s32(dbobj::update_state_a));
                o.u32(dbobj::update_state_a, 0);
                o.u8(dbobj::collision_flags, (o.u8(dbobj::collision_flags) & ~0x61u) | 0x01);
                o.u32(dbobj::update_state_b, 0);
                t = 0;
            }
        }
    }
    o.u32(dbobj::update_state, U32(t));
}

namespace {

struct Point {
    int32_t x, y, z;
    bool operator==(const Point&) const = default;
};

Point position(const Object& o) { return {o.s16(dbobj::pos), o.s16(dbobj::pos + 2), o.s16(dbobj::pos + 4)}; }

void place(const Object& o, const Point& p) {
    o.s16(dbobj::pos, p.x);
    o.s16(dbobj::pos + 2, p.y);
    o.s16(dbobj::pos + 4, p.z);
}

// The shuttle's run: home and far point, progress and phase, its sound.
struct Shuttle {
    uint8_t* rdram;
    recomp_context* ctx;
    Point home, far;
    int32_t sound_id;
    uint32_t handle;

    // Progress p of 255 along the line, with the fraction of the direction.
    Point at(int32_t p, vaddr fraction) const {
        const float f = read_f32(rdram, fraction);
        const auto axis = [&](int32_t h, int32_t e) {
            return setpieces::trunc(static_cast<float>(h) + static_cast<float>(e - h) * static_cast<float>(p) * f);
        };
        return {axis(home.x, far.x), axis(home.y, far.y), axis(home.z, far.z)};
    }

    void start_sound(const Point& from) {
        if (sound_id == 0 || handle != 0) return;
        handle = U32(fn::sound_play_3d_impl(rdram, ctx, 0u, U32(sound_id), 32767u, 0u, 0u, 0u, U32(from.x), U32(from.y),
                                            U32(from.z), 200u, 1000u)) &
                 0xFFFF;
    }

    void stop_sound(const Point& from) {
        // The wait calls this on each update; the cleared handle lets the stop sound play only
        // once per run.
        if (handle == 0) return;
        fn::sound_stop(rdram, ctx, handle);
        handle = 0;
        fn::sound_play_3d(rdram, ctx, U32(platform_data::shuttle_stop_sound), 0x5000u, 0u, 0u, 0u, U32(from.x),
                          U32(from.y), U32(from.z), 200u, 1000u);
    }
};

} // namespace

// Three words carry the state: home x and y in update_state_a; home z, the signed counter c and
// the progress byte in update_state; the sound number and its handle in update_state_b. The sign
// of c means the same as in the step lift.
RECOMP_FUNC void shuttle_platform_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const Point entry = position(o);
    if (o.u32(dbobj::update_state_a) == 0) {
        o.u32(dbobj::update_state_a, (U32(entry.x) << 16) | (U32(entry.y) & 0xFFFF));
        o.u32(dbobj::update_state, U32(entry.z) & 0xFFFF);
    }
    const uint32_t hxy = o.u32(dbobj::update_state_a), hz = o.u32(dbobj::update_state);
    const uint32_t p = o.params(), sound = o.u32(dbobj::update_state_b);
    const Point home{static_cast<int16_t>(hxy >> 16), static_cast<int16_t>(hxy), static_cast<int16_t>(hz)};
    const auto far_axis = [](int32_t h, uint32_t offset) {
        // The offset is a signed byte in units of 64, so -2 puts the far point 128 below home on
        // that axis.
        return int32_t{static_cast<int16_t>(h + static_cast<int8_t>(offset) * 64)};
    };
    Shuttle s{rdram, ctx, home,
              {far_axis(home.x, p), far_axis(home.y, p >> 24), far_axis(home.z, p >> 8)},
              static_cast<int16_t>(sound), sound >> 16};
    const uint32_t divisor = (p >> 16) & 0xFF;
    // Progress gained per update, out of 255. A divisor of 10 gives 25, so ten updates reach 250
    // and the eleventh is clamped to 255. Divisors 0 and 1 cover the run at once.
    const int32_t step =
        divisor <= 1 ? 255 : static_cast<int32_t>(std::min(truncation_to_unsigned(255.0f / static_cast<float>(divisor)), 255u));
    int32_t c = static_cast<int8_t>(hz >> 16), progress = hz >> 24;
    if (c == 0) {
        if (entry == home) {
            if (o.player_on()) c = 100;
        } else {
            progress -= step;
            if (progress > 0) {
                s.start_sound(entry);
                place(o, s.at(progress, platform_data::shuttle_back_fraction));
            } else {
                progress = 0;
                c = -100;
                s.stop_sound(entry);
                place(o, home);
            }
        }
    }
    if (c > 0) {
        c--;
        if (progress < 255) {
            progress = std::min(progress + step, 255);
            // Held at 100 while moving, so the wait begins only after arrival, and the stop sound
            // comes one update later.
            c = 100;
            s.start_sound(entry);
            place(o, s.at(progress, platform_data::shuttle_out_fraction));
        } else {
            s.stop_sound(entry);
            place(o, s.far);
        }
    }
    if (c < 0) c++;
    // Cutting c to one byte keeps the sign bits of a negative count out of the progress byte above
    // it.
    o.u32(dbobj::update_state, (hz & 0xFFFF) | ((U32(c) & 0xFF) << 16) | (U32(progress) << 24));
    const Point now = position(o);
    o.s16(dbobj::pos_change, now.x - entry.x);
    o.s16(dbobj::pos_change + 2, now.y - entry.y);
    o.s16(dbobj::pos_change + 4, now.z - entry.z);
    o.u32(dbobj::update_state_b, (s.handle << 16) | (sound & 0xFFFF));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sink_on_trigger_update, 0x151152A8, 192),
    GAME_FUNC(crumbling_platform_update, 0x15115368, 600),
    GAME_FUNC(step_lift_update, 0x151155C0, 412),
    GAME_FUNC(shuttle_platform_update, 0x1511575C, 1712),
};
} // namespace

extern const FunctionTable platform_functions = functions;

} // namespace game
