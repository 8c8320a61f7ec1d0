// View shakes on the real object lists with a sine, a phase wrap into 2 pi
// and the camera's eye faked: channels, soft stops, the offsets they add,
// the refusals, the presets with their envelope and the distance falloff.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect_objects_fixture.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/lights/external_routines.h"
#include "game/lights/view_shake.h"
#include "support/library_copies.h"

namespace view_shake_test {

using game::vaddr;
namespace vs = game::view_shake;
namespace at = game::lights_at;

constexpr float two_pi = 6.2831855f;
// The test plants two_pi at this address and the faked wrap reads it back, so both sides work with
// the same period.
constexpr vaddr period = 0x800A56A4;
constexpr vaddr params = 0x80500000, cameras = 0x80510000, character = 0x80530000, state = 0x80531000;
constexpr vaddr source = 0x80540000, eye = 0x80541000;

// make() splits these pairs: amplitudes go to params + 8 and speeds to params + 0x20, six floats
// each. A Channel left out of the braces is zeroed, and a speed of 0 makes it idle.
struct Channel {
    float amplitude, speed;
};

// Tests build a shake with make(), run view_shake_update and read the sums through offset(). The
// shake keeps the 56-byte block at +0x10, so its amplitudes lie at +0x18 and its speeds at +0x30.
// The running phases follow at +0x48, and one first-half byte per channel at +0x60.
class ViewShake : public test::EffectObjectsFixture {
protected:
    void SetUp() override {
        EffectObjectsFixture::SetUp();
        write_f32(period, two_pi);
        // A half wave is pi for each channel unless a test plants its own thresholds.
        for (uint32_t i = 0; i < 6; i++) write_f32(vs::half_thresholds + 4 * i, two_pi / 2);
        // The host's sine stands behind the game's call, so expected values written with std::sin
        // come from the same function.
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        // The comparison is strict, so a phase equal to the period stays as it is. 7.0 comes back
        // as about 0.717. The period must be above 0 or the loops would not end, which is why
        // SetUp plants it first.
        neighbours.fake(game::fn::wrap_angle_360, [](uint8_t* r, recomp_context* c) {
            const float p = game::read_f32(r, period);
            float x = c->f12.fl;
            while (x > p) x -= p;
            while (x < 0) x += p;
            c->f0.fl = x;
        });
        // The fake answers with the address of a vector, so a test moves the camera by writing
        // three floats at eye.
        neighbours.fake(game::fn::camera_eye_position, eye);
        neighbours.fake(game::fn::vec3_length, [](uint8_t* r, recomp_context* c) {
            const vaddr p = U32(c->r4);
            const float x = game::read_f32(r, p), y = game::read_f32(r, p + 4), z = game::read_f32(r, p + 8);
            c->f0.fl = std::sqrt(x * x + y * y + z * z);
        });
        write_u32(at::camera_records, cameras);
    }

    // A parameter block: flags, routines, countdown, viewport and channels.
    vaddr make(std::array<Channel, 6> channels, uint8_t viewport = 0, uint8_t flags = 0, int8_t continue_routine = -1,
               int8_t scale_routine = -1, int16_t countdown = 300) {
        // The countdown is a big-endian halfword at +4: 300 is 0x012C, stored as 0x01 then 0x2C. A
        // routine index of -1 becomes 0xFF, which stands for no routine.
        write_bytes(params, {flags, static_cast<uint8_t>(continue_routine), static_cast<uint8_t>(scale_routine), 0,
                             static_cast<uint8_t>(countdown >> 8), static_cast<uint8_t>(countdown), viewport, 0});
        for (uint32_t i = 0; i < 6; i++) {
            write_f32(params + 8 + 4 * i, channels[i].amplitude);
            write_f32(params + 0x20 + 4 * i, channels[i].speed);
        }
        // The same params block is rewritten on each call. Several shakes can still live side by
        // side, because create copies the block into the object.
        return U32(call(game::view_shake_create, params, 0u, 3u, 0u));
    }
    // Each viewport owns six floats, 24 bytes, so viewport 1's channel 5 is at offsets + 44.
    // Shakes in the same viewport share these sums.
    float offset(uint32_t viewport, uint32_t channel) { return read_f32(vs::offsets + 24 * viewport + 4 * channel); }
    bool alive(vaddr shake) {
        for (vaddr o : list(0, vs::object_class)) {
            if (o == shake) return true;
        }
        return false;
    }
    // Consecutive values differ from one another, so a value copied to the wrong slot shows up in
    // the comparison.
    void plant_game_floats(vaddr from, uint32_t count, float first) {
        for (uint32_t i = 0; i < count; i++) write_f32(from + 4 * i, first + static_cast<float>(i));
    }
};

TEST_F(ViewShake, CreateCopiesTheBlockAndStartsEveryChannelInItsFirstHalf) {
    // The amplitudes and speeds are twelve different numbers, so swapped or shifted fields can't
    // pass the word-by-word comparison below.
    const vaddr shake = make({{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}}, 2, vs::counted, 0, 1, 40);
    ASSERT_NE(shake, 0u);
    // 16 bytes of header, 56 of block, 24 of phases and 6 half bytes make 102, and the block is
    // 104 long.
    EXPECT_EQ(game::heap::data_size(rdram, shake), 104u);
    EXPECT_EQ(read_u8(shake), vs::object_class);
    for (uint32_t i = 0; i < 56; i += 4) EXPECT_EQ(read_u32(shake + 0x10 + i), read_u32(params + i)) << i;
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(read_f32(shake + 0x48 + 4 * i), 0.0f);
        EXPECT_EQ(read_u8(shake + 0x60 + i), 1u);
    }
}

TEST_F(ViewShake, RefusedForAHeldCameraOrAViewportPastTheFour) {
    // The refusal hangs on a chain of pointers: camera record 1, its character at +0x3D0, that
    // character's player state, and the byte at +0x198 there. The byte alone is changed
    // afterwards, to show that it decides.
    write_u32(cameras + 2464 * 1 + 0x3D0, character);
    write_u32(character + game::character_record::player_state, state);
    write_u8(state + 0x198, 1);
    EXPECT_EQ(make({{{1, 1}}}, 1), 0u);
    EXPECT_NE(make({{{1, 1}}}, 0), 0u);
    write_u8(state + 0x198, 0);
    EXPECT_NE(make({{{1, 1}}}, 1), 0u);
    // 4 is the first index past the four viewports and 255 the largest the byte can hold.
    EXPECT_EQ(make({{{1, 1}}}, 4), 0u);
    EXPECT_EQ(make({{{1, 1}}}, 255), 0u);
    // The two accepted calls account for both entries, so the refused ones left no object behind.
    EXPECT_EQ(list(0, vs::object_class).size(), 2u);
}

TEST_F(ViewShake, ChannelsAddAmplitudeTimesSineIntoTheirViewport) {
    write_f32(frame_time, 0.5f);
    // A phase advances by speed times frame time before its sine is taken: channel 0 reaches 0.5,
    // and channel 5, at speed 2, reaches 1.0.
    const vaddr a = make({{{2, 1}, {4, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 2}}}, 1);
    const vaddr b = make({{{10, 1}}}, 1);
    const vaddr other = make({{{100, 1}}}, 2);
    for (vaddr s : {a, b, other}) call(game::view_shake_update, s);
    // Two shakes share viewport 1, so their shares add up: 12 times sin(0.5), about 5.75. The
    // third shake's 100 must not leak in from viewport 2.
    EXPECT_FLOAT_EQ(offset(1, 0), 2 * std::sin(0.5f) + 10 * std::sin(0.5f));
    EXPECT_EQ(offset(1, 1), 0.0f);  // speed 0 adds nothing, whatever its amplitude
    EXPECT_FLOAT_EQ(offset(1, 5), 3 * std::sin(1.0f));
    EXPECT_FLOAT_EQ(offset(2, 0), 100 * std::sin(0.5f));
    EXPECT_EQ(offset(0, 0), 0.0f);
    EXPECT_EQ(read_f32(a + 0x4C), 0.0f);  // the idle channel's phase stays

    call(game::view_shake_offsets_clear);
    write_u32(vs::offsets + 96, 0x12345678);
    for (uint32_t i = 0; i < 96; i += 4) EXPECT_EQ(read_u32(vs::offsets + i), 0u) << i;
    EXPECT_EQ(read_u32(vs::offsets + 96), 0x12345678u);
}

// Each channel judges its half by its own threshold.
TEST_F(ViewShake, EachChannelHasItsOwnHalfWaveThreshold) {
    // The values lie on alternate sides of the phase 0.5 reached below. Channel 0 has passed 0.4
    // and leaves its first half, while channel 1 is still short of 0.6. A threshold shared between
    // channels would break the alternating result.
    const float thresholds[6] = {0.4f, 0.6f, 0.3f, 0.7f, 0.45f, 0.55f};
    for (uint32_t i = 0; i < 6; i++) write_f32(vs::half_thresholds + 4 * i, thresholds[i]);
    write_f32(frame_time, 0.5f);
    const vaddr shake = make({{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}});
    call(game::view_shake_update, shake);  // every phase now 0.5
    std::array<uint32_t, 6> first{};
    for (uint32_t i = 0; i < 6; i++) first[i] = read_u8(shake + 0x60 + i);
    EXPECT_EQ(first, (std::array<uint32_t, 6>{0, 1, 0, 1, 0, 1}));
}

TEST_F(ViewShake, AllChannelsIdleEndsOnTheFirstUpdate) {
    // The amplitudes are not 0, so it is the speeds that make these channels idle. No stop is
    // requested: a shake with nothing left to move ends by itself.
    const vaddr shake = make({{{5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}}});
    call(game::view_shake_update, shake);
    EXPECT_FALSE(alive(shake));
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(offset(0, i), 0.0f);
}

// The sine is 0 at pi and at the full period, so halting at a crossing ends the movement near rest
// instead of cutting it off at a swing's peak.
TEST_F(ViewShake, AStoppingChannelHaltsWhereItCrossesItsHalfWave) {
    struct Case {
        const char* name;
        float phase;  // before the update; speed 1 a frame, threshold pi
        uint8_t first_half;
        bool halts;
        float phase_after;
    };
    // With a step of 1, 3.0 becomes 4.0 and passes pi, while 6.0 becomes 7.0 and wraps to about
    // 0.717, back under the threshold. Both halt. 2.0 and 5.0 stay within their halves and run on.
    const Case cases[] = {
        {"first half climbing to the threshold", 3.0f, 1, true, 0.0f},
        {"first half, still below it", 1.0f, 1, false, 2.0f},
        {"second half wrapping past the period", 6.0f, 0, true, 0.0f},
        {"second half, not yet wrapped", 4.0f, 0, false, 5.0f},
    };
    for (const Case& c : cases) {
        const vaddr shake = make({{{1, 1}}});
        // Phase and half byte are planted together because the update judges a crossing against
        // the stored half. A pair that disagrees would look like a crossing.
        write_f32(shake + 0x48, c.phase);
        write_u8(shake + 0x60, c.first_half);
        // The stop is a request. The channel halts in a later update, and the shake ends once no
        // channel is running.
        call(game::view_shake_stop, shake);
        call(game::view_shake_update, shake);
        EXPECT_EQ(alive(shake), !c.halts) << c.name;
        EXPECT_FLOAT_EQ(read_f32(shake + 0x48), c.phase_after) << c.name;
        // +0x30 is channel 0's speed. Halting sets it to 0, which makes the channel idle from then
        // on.
        EXPECT_EQ(read_f32(shake + 0x30), c.halts ? 0.0f : 1.0f) << c.name;
        if (c.halts) { EXPECT_EQ(offset(0, 0), 0.0f) << c.name; }
        // The offsets accumulate across updates, so they are cleared before the next case. A shake
        // that halted has already ended, and the others are destroyed here.
        call(game::view_shake_offsets_clear);
        if (!c.halts) call(game::object_destroy, shake);
    }
}

TEST_F(ViewShake, CountdownAndContinueRoutineRequestTheStop) {
    gpr answer = 1;
    // The routine captures answer by reference, so one planted table entry can reply differently
    // in each case.
    const vaddr keep_going = routine([&](uint8_t*, recomp_context* c) { c->r2 = answer; });
    write_u32(vs::continue_table, keep_going);
    // Two ticks pass per update: a countdown of 2 lands on 0 and runs on, while 1 lands on -1 and
    // requests the stop.
    write_u32(frame_ticks, 2);
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t continue_routine;
        int16_t countdown;
        gpr answer;
        bool stopping;
    };
    // In the last case the answer is 0, which would request the stop if routine 1 were called.
    // Running on shows that an index past the table is ignored.
    const Case cases[] = {
        {"a countdown landing on 0 runs on", vs::counted, -1, 2, 1, false},
        {"below 0 it stops", vs::counted, -1, 1, 1, true},
        {"an uncounted countdown is never counted", 0, -1, 1, 1, false},
        {"the continue routine answering 0", 0, 0, 300, 0, true},
        {"a continue routine past the table", 0, 1, 300, 0, false},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        // At speed 0.1 the phase stays well short of pi, so a requested stop can't halt the
        // channel in this update. The shake is still there for its flag to be read.
        const vaddr shake = make({{{1, 0.1f}}}, 0, c.flags, c.continue_routine, -1, c.countdown);
        call(game::view_shake_update, shake);
        EXPECT_EQ((read_u8(shake + 0x10) & vs::stopping) != 0, c.stopping) << c.name;
        // The halfword is read as signed, so a countdown that went below 0 compares as -1 and not
        // as 65535.
        EXPECT_EQ(static_cast<int16_t>(read_u16(shake + 0x14)), c.flags ? c.countdown - 2 : c.countdown) << c.name;
        call(game::object_destroy, shake);
    }
}

TEST_F(ViewShake, ScaleRoutineScalesEveryChannel) {
    const vaddr scaling = routine([](uint8_t*, recomp_context* c) { c->f0.fl = 0.7f; });
    write_u32(vs::scale_table, scaling);
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t scale_routine;
        float scale;
    };
    // Scaling needs both the flag and a routine index. With either one missing the factor stays 1.
    const Case cases[] = {
        {"scaled", vs::scaled, 0, 0.7f},
        {"scaled without a routine", vs::scaled, -1, 1.0f},
        {"a routine without the flag", 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        // An earlier shake's share is only added to; the product is taken
        // in its written order (the two groupings differ at these values).
        const vaddr shake = make({{{5.1f, 1}}}, 0, c.flags, -1, c.scale_routine);
        write_f32(vs::offsets, 2.9f);
        call(game::view_shake_update, shake);
        const float share = std::sin(1.0f) * 5.1f * c.scale;
        // The comparison is exact on purpose: EXPECT_FLOAT_EQ would accept the other grouping's
        // rounding. Scaled, the share is about 3.00, giving 5.90 in all.
        EXPECT_EQ(offset(0, 0), 2.9f + share) << c.name;
        call(game::view_shake_offsets_clear);
        call(game::object_destroy, shake);
    }
}

TEST_F(ViewShake, PresetKindsBuildTheirShakes) {
    // Kind 8 is refused with 0, and the list stays empty.
    EXPECT_EQ(call(game::func_15164F0C, 8u, 0u, 0u, 0u, 0u), 0u);
    EXPECT_TRUE(list(0, vs::object_class).empty());

    plant_game_floats(0x800A6B78, 3, 100.0f);  // kind 0's angles
    plant_game_floats(0x800A6B84, 6, 200.0f);  // and speeds
    const vaddr shake = U32(call(game::func_15164F0C, 0u, 1u, 0u, 9u, 1u));
    ASSERT_NE(shake, 0u);
    EXPECT_EQ(list(1, vs::object_class), std::vector<vaddr>{shake});
    EXPECT_EQ(read_u8(shake + 0x0C), 9u);
    // The 160 extra bytes start at +0x68: twelve ramp-in rates, twelve ramp-out rates at +0x98,
    // twelve full values at +0xC8, then three times and the elapsed time at +0xF8.
    EXPECT_EQ(game::heap::data_size(rdram, shake), 104u + 160u);
    EXPECT_EQ((std::array<uint32_t, 4>{read_u8(shake + 0x10), read_u8(shake + 0x11), read_u8(shake + 0x12), read_u8(shake + 0x16)}),
              (std::array<uint32_t, 4>{vs::scaled, 0, 0xFF, 1}));
    EXPECT_EQ(read_u16(shake + 0x14), 300u);
    // Amplitudes and speeds start at 0, with their targets kept at +0xC8 for the envelope to raise
    // them to.
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(read_f32(shake + 0x18 + 4 * i), 0.0f);
    // In order: the amplitudes of channels 0 to 2, those of 3 to 5 from the first planted table,
    // then six speeds from the second. A ramp-in of 6 gives the first value a rate of 10 / 6,
    // about 1.67.
    const float full[12] = {10, 4, 7, 100, 101, 102, 200, 201, 202, 203, 204, 205};
    for (uint32_t i = 0; i < 12; i++) {
        EXPECT_EQ(read_f32(shake + 0xC8 + 4 * i), full[i]) << i;
        EXPECT_FLOAT_EQ(read_f32(shake + 0x68 + 4 * i), full[i] * (1.0f / 6)) << i;
    }
    // The ramp-out rates keep the value order 3-5, 0-2, 9-11, 6-8.
    const uint32_t order[12] = {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8};
    // Slot 0 holds value 3's rate, 100 / 48, and slot 3 holds value 0's, 10 / 48. Code that reads
    // these rates has to apply the same reordering.
    for (uint32_t slot = 0; slot < 12; slot++) {
        EXPECT_FLOAT_EQ(read_f32(shake + 0x98 + 4 * slot), full[order[slot]] * (1.0f / 48)) << slot;
    }
    // Ramp-in, hold and ramp-out times, then the elapsed time, which starts at 0.
    EXPECT_EQ((std::array<float, 4>{read_f32(shake + 0xF8), read_f32(shake + 0xFC), read_f32(shake + 0x100), read_f32(shake + 0x104)}),
              (std::array<float, 4>{6, 17, 48, 0}));

    // Kinds 5 and 6 carry the source and the distance scale; kind 4 scale routine 0.
    for (uint32_t i = 0; i < 24; i += 4) write_u32(source + i, 0xA0 + i);
    // The source adds 24 bytes at +0x108, which takes the block from 264 to 288.
    for (uint32_t kind : {4u, 5u, 6u}) {
        const vaddr s = U32(call(game::func_15164F0C, kind, 0u, source, 0u, 0u));
        ASSERT_NE(s, 0u) << kind;
        EXPECT_EQ(read_u8(s + 0x12), kind == 4 ? 0u : 1u) << kind;
        EXPECT_EQ(game::heap::data_size(rdram, s), kind == 4 ? 264u : 288u) << kind;
        if (kind != 4) {
            for (uint32_t i = 0; i < 24; i += 4) EXPECT_EQ(read_u32(s + 0x108 + i), 0xA0 + i) << kind;
        }
    }
}

// The blocks a shake is made from go in, and the offsets are cleared, through
// memcpy and bzero.
TEST_F(ViewShake, BlocksAreCopiedAndTheOffsetsClearedByTheLibrary) {
    test::watch_library_copies(neighbours);
    for (uint32_t i = 0; i < 24; i += 4) write_u32(source + i, 0xA0 + i);
    vaddr made = 0;
    struct Case {
        const char* what;
        std::function<void()> run;
        // The expected calls name addresses inside the new shake, so they are built by a function
        // that runs after the shake has been made.
        std::function<std::vector<std::string>()> want;
    };
    using test::library_copy, test::library_clear, test::on_stack;
    const Case cases[] = {
        {"create: the parameter block", [&] { made = make({{{1, 2}}}); },
         [&] { return std::vector<std::string>{library_copy(made + 0x10, params, 56)}; }},
        {"offsets clear: 96 bytes", [&] { call(game::view_shake_offsets_clear); },
         [&] { return std::vector<std::string>{library_clear(vs::offsets, 96)}; }},
        {"preset kind 5: the block, the envelope, then the source",
         [&] { made = U32(call(game::func_15164F0C, 5u, 0u, source, 0u, 0u)); },
         [&] {
             return std::vector<std::string>{library_copy(made + 0x10, on_stack, 56), library_copy(made + 0x68, on_stack, 160),
                                             library_copy(made + 0x108, source, 24)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier calls are dropped so that each case compares its own copies, in order.
        neighbours.clear_calls();
        c.run();
        EXPECT_EQ(test::library_copies(neighbours, stack_top), c.want());
    }
}

TEST_F(ViewShake, PresetWithoutARampMakesNoShake) {
    constexpr vaddr preset = 0x80520000;
    for (uint32_t i = 0; i < 12; i++) write_f32(preset + 4 * i, 1.0f);
    // The rates are full values divided by the ramp times, so a ramp of 0 has no finite rate.
    // Either ramp being 0 is enough for a refusal.
    for (std::array<float, 3> times : {std::array<float, 3>{0, 5, 5}, std::array<float, 3>{5, 5, 0}}) {
        // The three times follow the twelve values, at +48.
        for (uint32_t i = 0; i < 3; i++) write_f32(preset + 48 + 4 * i, times[i]);
        EXPECT_EQ(call(game::view_shake_from_preset, preset, 0u, 0xFFu, 0u, 0u, 0u), 0u);
    }
    EXPECT_TRUE(list(0, vs::object_class).empty());
}

TEST_F(ViewShake, EnvelopeSwellsHoldsAndFades) {
    const vaddr shake = U32(call(game::func_15164F0C, 1u, 0u, 0u, 0u, 0u));  // full amplitude x 20, y 19, z 53
    ASSERT_NE(shake, 0u);
    struct Step {
        float frame_time;
        gpr going_on;
        float amplitude_x;  // 20 full, in 3, hold 5, out 30
    };
    // The elapsed time grows by each step's frame time: 0.5, 3, 8, 23, then 38, which is 3 + 5 +
    // 30 and ends the envelope. At 23 the fade is 15 frames in, so x is 20 - 10 = 10, and the last
    // step leaves it there.
    const Step steps[] = {
        {0.5f, 1, 20.0f / 3 * 0.5f},        // the first frame: rate x frame_time
        {2.5f, 1, 20.0f},                   // elapsed = ramp-in: full values
        {5.0f, 1, 20.0f},                   // elapsed = ramp-in + hold: ramp-out at t = 0
        {15.0f, 1, 20.0f - 20.0f / 30 * 15},
        {15.0f, 0, 20.0f - 20.0f / 30 * 15},  // over: values left as they were
    };
    for (const Step& s : steps) {
        write_f32(frame_time, s.frame_time);
        // The envelope is called directly, without an update, so these checks see its writes
        // alone. The message prints the elapsed time.
        EXPECT_EQ(call(game::view_shake_envelope, shake), s.going_on) << read_f32(shake + 0x104);
        EXPECT_FLOAT_EQ(read_f32(shake + 0x18), s.amplitude_x) << read_f32(shake + 0x104);
    }
    // Kind 1 leaves channels 3 and 4 idle.
    EXPECT_EQ(read_f32(shake + 0x24), 0.0f);
    EXPECT_EQ(read_f32(shake + 0x3C), 0.0f);
    EXPECT_EQ(read_f32(shake + 0x40), 0.0f);
}

TEST_F(ViewShake, DistanceFalloffFromTheViewportsEye) {
    // The point lies off every axis from the eye, (3, 4, 12) x k away, so
    // the distance is 13 k only when all three differences count.
    const float eye_at[3] = {100, -40, 30}, way[3] = {3, 4, 12};
    for (uint32_t i = 0; i < 3; i++) write_f32(eye + 4 * i, eye_at[i]);
    const vaddr shake = make({{{1, 1}}}, 3);
    struct Case {
        float k;
        float factor;
    };
    // Near 208, span 247, factor 0.004: the edges d = near and d = near + span.
    const Case cases[] = {{4, 1.0f}, {16, 1.0f}, {20, 1.0f - 52 * 0.004f}, {35, 1.0f - 247 * 0.004f}, {36, 0.0f}};
    for (const Case& c : cases) {
        // The eye's position is added in, so a distance measured from the origin would give the
        // wrong factor.
        for (uint32_t i = 0; i < 3; i++) write_f32(source + 4 * i, eye_at[i] + way[i] * c.k);
        write_f32(source + 0x0C, 208);     // near
        write_f32(source + 0x10, 247);     // span
        write_f32(source + 0x14, 0.004f);  // factor
        for (uint32_t i = 0; i < 24; i += 4) write_u32(shake + 0x108 + i, read_u32(source + i));
        call(game::view_shake_distance_scale, shake);
        EXPECT_FLOAT_EQ(ctx.f0.fl, c.factor) << 13 * c.k;
    }
    // The eye is asked for with the viewport stored in the shake, 3 here, and not with a fixed
    // one.
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_eye_position).at(0).u32("viewport"), 3u);
}

} // namespace view_shake_test
