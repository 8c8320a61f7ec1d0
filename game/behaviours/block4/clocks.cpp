// Clocks. The time is kept in ticks on the minute hand's record; the hour
// hand is the record after it. Strikes are tested on the seconds counter, so
// they come one a second however many ticks a frame takes.
#include "game/behaviours/block4/clocks.h"

#include "game/behaviours/block4/external_routines.h"
#include "game/frame.h"
#include "game/kernel/scheduler.h"
#include "game/tables.h"
#include "game/framework/weather.h"
#include "game/gfx/dbobj.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace cs = clock_scenery;

void sound(uint8_t* rdram, recomp_context* ctx, vaddr o, int32_t id, uint32_t volume, uint32_t flags) {
    fn::object_sound_update(rdram, ctx, into(o), static_cast<uint32_t>(id), volume, 200u, 1000u, flags);
}

// There are 3600 ticks to a minute. The remainder takes the sign of the time, so -7200 ticks gives
// -2 and is lifted to 58.
int32_t minute_of(int32_t time) {
    int32_t m = (time / 3600) % 60;
    return m < 0 ? m + 60 : m;
}

} // namespace

RECOMP_FUNC void weather_run_callback(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15179008(rdram, ctx, 0u);
}

RECOMP_FUNC void clock_hands_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), hour_hand = o + cs::next_record;
    int32_t time = read_s32(rdram, o + cs::time);
    const uint32_t saved = read_u32(rdram, cs::saved_stat_word);
    // Seeds the clock once. While the saved word is zero, time_set stays clear and the test is
    // made again on the next update.
    if (read_s32(rdram, o + cs::time_set) == 0 && saved != 0) {
        // The saved word counts three-minute steps.
        write_u32(rdram, o + cs::time_set, 1);
        // The remainder by 43200 seconds, twelve hours, comes before the change to ticks. A saved
        // word of 20 gives 3600 seconds, or 216000 ticks: one o'clock.
        time = static_cast<int32_t>(((saved * 180u) % 43200u) * 60u);
    }
    // Taken after the seeding, so the jump to the saved time does not itself count as passing a
    // quarter.
    const int32_t old_minute = minute_of(time);
    time += read_s32(rdram, frame_ticks);
    if (time >= cs::half_day) time -= cs::half_day;
    write_u32(rdram, o + cs::time, U32(time));
    const int32_t seconds = time / 60;
    // The whole-number division moves the hour hand in five-minute steps of 2.5 degrees. At 3:07
    // the time is 11220 seconds, step 37, so 92.5 degrees.
    const float hour_angle = static_cast<float>(seconds / 300) * 2.5f;
    const int32_t minute = minute_of(time);
    if (minute != old_minute && minute / 15 != old_minute / 15) {
        int32_t n = 1;
        // On the hour the count comes from the hand, 90 degrees giving 3 and 0 giving 12. The
        // other quarters strike once.
        if (((minute / 15) & 3) == 0) {
            n = static_cast<int32_t>(hour_angle / 30.0f);
            if (n == 0) n = 12;
        }
        write_u32(rdram, o + cs::chimes, U32(n));
        // Seconds counted up from zero cannot equal -1, so the first strike comes in this same
        // update.
        write_u32(rdram, o + cs::last_chime, 0xFFFFFFFFu);
    }
    const int32_t pending = read_s32(rdram, o + cs::chimes);
    if (pending > 0 && seconds != read_s32(rdram, o + cs::last_chime)) {
        write_u32(rdram, o + cs::last_chime, U32(seconds));
        write_u32(rdram, o + cs::chimes, U32(pending - 1));
        sound(rdram, ctx, o, cs::strike_sound, 0x7FFF, 12);
    }
    write_f32(rdram, o + cs::hand_width, 5.0f);
    write_f32(rdram, hour_hand + cs::hand_width, 5.0f);
    write_f32(rdram, hour_hand + cs::hand_angle, -hour_angle);
    write_f32(rdram, o + cs::hand_angle, -(static_cast<float>(minute) * 6.0f));
}

RECOMP_FUNC void clock_pendulum_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    float phase = read_f32(rdram, o + cs::phase) +
                  read_f32(rdram, cs::phase_rate) * static_cast<float>(read_s32(rdram, frame_ticks)) / 60.0f;
    write_f32(rdram, o + cs::phase, phase);
    const float angle = fn::cosf(rdram, ctx, phase) * 10.0f;
    // The step is the old swing less the new one, so it has to be written before the swing is
    // replaced.
    write_f32(rdram, o + cs::swing_step, read_f32(rdram, o + cs::swing) - angle);
    write_f32(rdram, o + cs::swing, angle);
    // State 0 waits for the tick and state 1 for the tock. One update makes at most one change of
    // state.
    if (read_s32(rdram, o + cs::pendulum_state) == 0) {
        if (phase >= read_f32(rdram, cs::tick_mark)) {
            write_u32(rdram, o + cs::pendulum_state, 1);
            sound(rdram, ctx, o, cs::tick_sound, 12000, 4);
        }
    } else if (phase >= read_f32(rdram, cs::tock_mark)) {
        // Carries the part of the phase beyond the mark into the next swing, so uneven frames do
        // not shift the beat.
        write_f32(rdram, o + cs::phase, phase - read_f32(rdram, cs::tock_mark));
        write_u32(rdram, o + cs::pendulum_state, 0);
        sound(rdram, ctx, o, cs::tock_sound, 12000, 4);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(weather_run_callback, 0x1510AA20, 36),
    GAME_FUNC(clock_hands_update, 0x1510AA44, 916),
    GAME_FUNC(clock_pendulum_update, 0x1510ADD8, 264),
};
} // namespace

extern const FunctionTable clock_scenery_functions = functions;

} // namespace game
