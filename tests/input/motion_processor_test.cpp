// The motion processor on synthetic sensor streams: a pad lying still with a
// gyro bias, a pad turning, samples that must not count.
#include "hostinput/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace motion_processor_test {

using namespace hostinput;

constexpr auto kAutomatic = AutoCalibrationFlags::StillDetect | AutoCalibrationFlags::GravityAssist;
constexpr Vec3 kFlat{0.0f, 1.0f, 0.0f}; // accelerometer of a pad lying flat, in g
constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};

void feed(MotionProcessor& p, Vec3 g, Vec3 a, float dt) { p.process_sample(g.x, g.y, g.z, a.x, a.y, a.z, dt); }

void expect_near(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Lies still long enough for gravity to settle on (0, -1, 0) and the bias to
// be learnt as zero.
MotionProcessor settled_processor() {
    MotionProcessor p(kAutomatic);
    for (int i = 0; i < 3000; ++i) feed(p, {}, kFlat, 0.01f);
    return p;
}

TEST(MotionProcessor, ANewProcessorPassesTheRawGyro) {
    MotionProcessor p(kAutomatic);
    EXPECT_EQ(p.offset(), Vec3{});
    EXPECT_EQ(p.gravity_magnitude(), 1.0f);
    feed(p, {3.0f, -4.0f, 5.0f}, kFlat, 0.01f);
    EXPECT_EQ(p.calibrated_gyro(), (Vec3{3.0f, -4.0f, 5.0f}));
    EXPECT_EQ(p.accelerometer(), kFlat);
}

TEST(MotionProcessor, SamplesThatChangeNothing) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vec3 g, a;
        float dt;
    };
    const Case cases[] = {
        {"six zeros", {}, {}, 0.01f},
        {"a NaN gyro", {nan, 1.0f, 0.0f}, kFlat, 0.01f},
        {"an infinite accelerometer", {1.0f, 0.0f, 0.0f}, {0.0f, inf, 0.0f}, 0.01f},
        {"a NaN time step", {1.0f, 0.0f, 0.0f}, kFlat, nan},
    };
    for (const Case& c : cases) {
        MotionProcessor p = settled_processor();
        feed(p, {20.0f, 0.0f, 0.0f}, kFlat, 0.01f);
        const Vec3 gyro = p.calibrated_gyro(), gravity = p.gravity(), offset = p.offset();
        const Quaternion orientation = p.orientation();

        feed(p, c.g, c.a, c.dt);
        EXPECT_EQ(p.calibrated_gyro(), gyro) << c.name;
        EXPECT_EQ(p.gravity(), gravity) << c.name;
        EXPECT_EQ(p.offset(), offset) << c.name;
        EXPECT_EQ(p.orientation(), orientation) << c.name;
        feed(p, {}, kFlat, 0.01f);
        EXPECT_TRUE(std::isfinite(p.orientation().w) && std::isfinite(p.gravity().y)) << c.name;
    }
}

// A pad lying still with a biased, slightly noisy gyro: the first calibration
// comes with the first sample that finds 10 samples and 2 s in the window,
// and the offset is then the window's mean gyro.
TEST(MotionProcessor, FirstCalibrationTakesTheStillWindowsMean) {
    const Vec3 bias{1.5f, -2.0f, 0.75f};
    struct Case {
        float dt;
        int calibrating_sample;
    };
    for (Case c : {Case{0.25f, 10}, Case{0.125f, 16}}) {
        MotionProcessor p(kAutomatic);
        Vec3 sum;
        for (int i = 1; i <= c.calibrating_sample; ++i) {
            float noise = i % 2 ? 0.05f : -0.05f;
            Vec3 g{bias.x + noise, bias.y - noise, bias.z + noise};
            sum = {sum.x + g.x, sum.y + g.y, sum.z + g.z};
            feed(p, g, kFlat, c.dt);
            if (i < c.calibrating_sample) {
                ASSERT_FALSE(p.is_calibrated()) << "dt " << c.dt << " sample " << i;
                ASSERT_EQ(p.calibrated_gyro(), g) << "dt " << c.dt << " sample " << i;
            }
        }
        EXPECT_TRUE(p.is_calibrated()) << "dt " << c.dt;
        const float n = static_cast<float>(c.calibrating_sample);
        expect_near(p.offset(), {sum.x / n, sum.y / n, sum.z / n}, 1e-5f, "offset is the window mean");
        EXPECT_FLOAT_EQ(p.gravity_magnitude(), 1.0f);
    }
}

TEST(MotionProcessor, AGyroRangeBeyondToleranceStartsStillnessOver) {
    MotionProcessor p(kAutomatic);
    const Vec3 bias{0.5f, 0.25f, -1.0f};
    for (int i = 0; i < 12; ++i) feed(p, bias, kFlat, 0.125f); // judged still, 1.5 s: not yet calibrating
    ASSERT_FALSE(p.is_calibrated());
    feed(p, {bias.x + 50.0f, bias.y, bias.z}, kFlat, 0.125f);

    int samples = 0;
    while (!p.is_calibrated() && samples < 100) {
        feed(p, bias, kFlat, 0.125f);
        ++samples;
    }
    EXPECT_EQ(samples, 16) << "a fresh window needs its own 2 s";
    EXPECT_EQ(p.offset(), bias);
}

TEST(MotionProcessor, AtRestGravityConvergesAndLandsExactly) {
    MotionProcessor p(kAutomatic);
    feed(p, {}, kFlat, 0.01f);
    EXPECT_NEAR(p.gravity().y, -0.001f, 1e-6f) << "the first step moves at the shaken rate";

    float previous_error = 2.0f;
    int landed = 0;
    for (int i = 2; i <= 3000 && !landed; ++i) {
        feed(p, {}, kFlat, 0.01f);
        const Vec3 g = p.gravity();
        const float error = std::hypot(g.x - kDown.x, g.y - kDown.y, g.z - kDown.z);
        ASSERT_LE(error, previous_error) << "sample " << i;
        previous_error = error;
        if (g == kDown) landed = i;
    }
    ASSERT_GT(landed, 0) << "gravity never reached (0, -1, 0)";
    for (int i = 0; i < 100; ++i) {
        feed(p, {}, kFlat, 0.01f);
        ASSERT_EQ(p.gravity(), kDown) << "after landing, sample " << i;
    }
}

TEST(MotionProcessor, WithoutAnAccelerometerGravityOnlyTurnsWithTheGyro) {
    MotionProcessor p = settled_processor();
    ASSERT_EQ(p.gravity(), kDown);
    // A quarter turn about Z in one second, with no accelerometer reading.
    for (int i = 0; i < 100; ++i) feed(p, {0.0f, 0.0f, 90.0f}, {}, 0.01f);
    expect_near(p.gravity(), {-1.0f, 0.0f, 0.0f}, 1e-4f, "gravity turned by the rotation alone");
}

// With only gravity assistance an existing bias is refined while the pad
// moves slightly: axes across gravity follow the gyro, the axis along
// gravity keeps its estimate.
TEST(MotionProcessor, GravityAssistRefinesTheAxesAcrossGravity) {
    const Vec3 drift{2.0f, -1.0f, 3.0f};
    const auto assisted = [&](MotionProcessor p, const char* what) {
        p.set_auto_calibration(AutoCalibrationFlags::GravityAssist);
        for (int i = 0; i < 2000; ++i) feed(p, drift, {0.0f, i % 2 ? 1.0001f : 1.0f, 0.0f}, 0.01f);
        expect_near(p.offset(), {drift.x, 0.0f, drift.z}, 1e-3f, what);
        EXPECT_TRUE(p.is_calibrated()) << what;
    };
    MotionProcessor settled = settled_processor();
    ASSERT_EQ(settled.offset(), Vec3{});
    assisted(settled, "a bias learnt lying still");
    // A processor that has never calibrated learns its first bias this way too.
    assisted(MotionProcessor{}, "no bias yet");
}

// Gravity assistance learns only from readings that tell it something: an
// accelerometer repeating its last reading exactly adds its time to the
// next sample, and a gyro that changes faster than the change limit is
// turning for real, not drifting.
TEST(MotionProcessor, GravityAssistLearnsNothingFromRepeatedReadingsOrAChangingGyro) {
    const Vec3 drift{2.0f, -1.0f, 3.0f};
    struct Case {
        const char* what;
        Vec3 (*gyro)(int);
        float (*up)(int);
    };
    const Case cases[] = {
        {"a repeated accelerometer reading", [](int) { return Vec3{2.0f, -1.0f, 3.0f}; }, [](int) { return 1.0f; }},
        {"a gyro speeding up", [](int i) { return Vec3{2.0f + 10.0f * static_cast<float>(i), -1.0f, 3.0f}; },
         [](int i) { return i % 2 ? 1.0001f : 1.0f; }},
    };
    for (const Case& c : cases) {
        MotionProcessor p = settled_processor();
        p.set_auto_calibration(AutoCalibrationFlags::GravityAssist);
        for (int i = 0; i < 2000; ++i) feed(p, c.gyro(i), {0.0f, c.up(i), 0.0f}, 0.01f);
        // (The smoothed gyro takes a sample or two to see the change.)
        expect_near(p.offset(), {}, 0.05f, c.what);
    }
    // Repeats end at the next new reading, which learns over their time as
    // well as its own: as a stream without the repeats and with longer steps.
    MotionProcessor repeating = settled_processor(), stepping = settled_processor();
    repeating.set_auto_calibration(AutoCalibrationFlags::GravityAssist);
    stepping.set_auto_calibration(AutoCalibrationFlags::GravityAssist);
    for (int group = 0; group < 20; ++group) {
        for (float up : {1.0001f, 1.0f, 1.0f, 1.0f}) feed(repeating, drift, {0.0f, up, 0.0f}, 0.01f);
        feed(stepping, drift, {0.0f, 1.0001f, 0.0f}, group == 0 ? 0.01f : 0.03f);
        feed(stepping, drift, {0.0f, 1.0f, 0.0f}, 0.01f);
    }
    EXPECT_GT(repeating.offset().x, 0.1f) << "learning under way";
    expect_near(repeating.offset(), stepping.offset(), 1e-5f, "repeats lend their time to the next reading");
}

// One sample with no accelerometer turns the orientation by the sample's
// speed, |w| x pi / 180 radians per second, for its time step: at this |w|
// (247) the speed differs in its last bit from |w| / (180 / pi).
TEST(MotionProcessor, OneSampleTurnsByItsSpeedInRadians) {
    const Vec3 w{57.0f, -76.0f, 228.0f};
    const float dt = 0.25f;
    const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    const float half = length * std::numbers::pi_v<float> / 180.0f * dt * 0.5f;
    const float s = std::sin(half);
    const Quaternion q{std::cos(half), w.x / length * s, w.y / length * s, w.z / length * s};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);

    MotionProcessor p;
    feed(p, w, {}, dt);
    EXPECT_EQ(p.orientation(), (Quaternion{q.w / n, q.x / n, q.y / n, q.z / n}));
}

TEST(MotionProcessor, OffLeavesTheBiasAlone) {
    MotionProcessor p;
    for (int i = 0; i < 500; ++i) feed(p, {1.0f, 1.0f, 1.0f}, kFlat, 0.01f);
    EXPECT_EQ(p.offset(), Vec3{});
    EXPECT_EQ(p.calibrated_gyro(), (Vec3{1.0f, 1.0f, 1.0f}));
}

TEST(PlayerSpaceGyro, PitchIsXAndYawFollowsGravity) {
    struct Case {
        const char* name;
        Vec3 gyro, gravity;
        PlayerGyro expected;
    };
    const Case cases[] = {
        {"pure X rotation", {12.0f, 0.0f, 0.0f}, kDown, {12.0f, 0.0f}},
        {"about Y with gravity along Y", {0.0f, 30.0f, 0.0f}, kDown, {0.0f, 30.0f}},
        {"the other way", {0.0f, -30.0f, 0.0f}, kDown, {0.0f, -30.0f}},
        {"no gravity yet", {0.0f, 30.0f, 0.0f}, {}, {0.0f, 0.0f}},
        {"tilted: relaxed world yaw", {0.0f, 10.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 7.05f}},
        {"never more than the Y-Z rate", {0.0f, 3.0f, 4.0f}, {0.0f, -1.0f, -1.0f}, {0.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        PlayerGyro turn = player_space_gyro(c.gyro, c.gravity, 1.41f);
        EXPECT_FLOAT_EQ(turn.pitch, c.expected.pitch) << c.name;
        EXPECT_FLOAT_EQ(turn.yaw, c.expected.yaw) << c.name;
    }
}

} // namespace motion_processor_test
