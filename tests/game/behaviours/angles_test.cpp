/*
 * Calls the game's angle helpers through an emulated register context and checks what they leave
 * in registers or in emulated memory. A case first plants the data its routine reads, such as the
 * quarter cosine table, the wrap span word, a character record or a camera record, then calls the
 * routine and compares the result with numbers worked out by hand. Angles come in several units:
 * bytes with 256 to the turn, halfwords with 65536, degrees and radians. Where a routine hands
 * work to a neighbour, the neighbour is faked, and the test looks at the arguments it received or
 * at the outputs the routine makes itself.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/hud/angles.h"
#include "game/player/player_state.h"
#include "game/characters/turning.h"

namespace angles_test {

using namespace game;
using test::expect_vec_near;

constexpr float pi = std::numbers::pi_v<float>;

// Entry i of a table whose entries tell apart: 100 + i.
float marked(uint32_t i) { return 100.0f + static_cast<float>(i); }

// The table covers one quarter turn and the rest comes by mirroring and sign: 0 to 63 read entry
// a, 64 to 127 give minus entry 128 - a, 128 to 191 minus entry a - 128, and 192 to 255 plus entry
// 256 - a. Angle 65 thus gives minus entry 63, or -163.
TEST_F(ObjectHelpers, ByteAngleCosineReadsTheQuarterTableByQuadrant) {
    for (uint32_t i = 0; i <= 64; i++) write_f32(byte_cos_table + 4 * i, marked(i));
    struct Row {
        uint32_t angle;
        float expected;
    };
    const Row rows[] = {
        {0, marked(0)},     {63, marked(63)},    {64, -marked(64)},   {65, -marked(63)},  {127, -marked(1)},
        {128, -marked(0)},  {129, -marked(1)},   {191, -marked(63)},  {192, marked(64)}, {193, marked(63)},
        {255, marked(1)},   {256, marked(0)},    {0xFFFFFFFF, marked(1)},  // only the low 8 bits count
    };
    for (const Row& r : rows) {
        call(cos_byte_angle, r.angle);
        EXPECT_EQ(ctx.f0.fl, r.expected) << "angle " << r.angle;
    }
    // A quarter turn with a table ending in +0.0 gives -0.0: the sign is
    // flipped, not subtracted.
    write_f32(byte_cos_table + 4 * 64, 0.0f);
    call(cos_byte_angle, 64);
    EXPECT_TRUE(std::signbit(ctx.f0.fl));
}

TEST_F(ObjectHelpers, DirectionsFromByteAnglesFollowTheEffectConvention) {
    // Polar: x takes the sine (entry 64 at angle 0), z the cosine.
    for (uint32_t i = 0; i <= 64; i++) write_f32(byte_cos_table + 4 * i, marked(i));
    call(polar_to_xz, 0, float_bits(3.0f), scratch, scratch + 4);
    EXPECT_EQ(read_f32(scratch), 3.0f * marked(64));
    EXPECT_EQ(read_f32(scratch + 4), 3.0f * marked(0));

    // Planted only now: the marked entries are no cosines, and the directions below are checked as
    // true unit vectors scaled by 2.
    test::plant_game_maths(rdram);
    struct Row {
        int32_t yaw, pitch;
        std::array<float, 3> expected;
    };
    const Row rows[] = {
        {0, 0, {0, 0, 1}},      {64, 0, {1, 0, 0}},     {128, 0, {0, 0, -1}}, {0, 64, {0, -1, 0}},
        {0, -64, {0, 1, 0}},    {256 + 64, 0, {1, 0, 0}},
    };
    for (const Row& r : rows) {
        call(dir_from_angles, r.yaw, r.pitch, float_bits(2.0f), scratch);
        expect_vec_near(vec(scratch), {2 * r.expected[0], 2 * r.expected[1], 2 * r.expected[2]}, 1e-6f,
                        "yaw " + std::to_string(r.yaw) + " pitch " + std::to_string(r.pitch));
        // The 16-bit form reads only the low bytes too.
        call(dir_from_angles_s16, r.yaw | 0x7F00, r.pitch, float_bits(2.0f), scratch + 0x20);
        // Yaw 64 reaches the halfword form as 0x7F40, and so does 320, so a routine that used the
        // upper byte would miss this exact match.
        EXPECT_EQ(vec(scratch + 0x20), vec(scratch));
    }

    // Radian forms through the game's sine and cosine.
    ctx.f12.fl = pi / 2;
    ctx.f14.fl = 0.0f;
    // The two leading floats travel in f12 and f14, so the first two integer arguments are only
    // fillers that put the length and the output address in their places.
    call(dir_from_angles_rad, 0, 0, float_bits(1.0f), scratch);
    expect_vec_near(vec(scratch), {1, 0, 0}, 1e-6f, "yaw a quarter turn");
    ctx.f12.fl = pi;
    ctx.f14.fl = 4.0f;
    call(polar_to_xz_rad, 0, 0, scratch, scratch + 4);
    EXPECT_NEAR(read_f32(scratch), 0.0f, 1e-6f);
    EXPECT_NEAR(read_f32(scratch + 4), -4.0f, 1e-6f);
}

// A value above the span loses one span at a time and a negative one gains it, stopping as soon as
// it lies from 0 to the span inclusive: 1080 goes to 720, then 360, and stops; -720.25 goes to
// -360.25, -0.25 and 359.75.
TEST_F(ObjectHelpers, AngleWrapsStepOneSpanAtATime) {
    struct Row {
        float in, expected;
    };
    // Both ends reachable: a whole number of spans above 0 stays the span.
    const Row rows[] = {{360, 360}, {720, 360}, {1080, 360}, {-360, 0}, {-0.5f, 359.5f},
                        {360.5f, 0.5f}, {0, 0}, {-720.25f, 359.75f}};
    for (const Row& r : rows) {
        EXPECT_EQ(f(wrap_angle_360, r.in), r.expected) << r.in;
        EXPECT_EQ(f(wrap_angle_360b, r.in), r.expected) << r.in;
    }
    // The game's span is data; the b form keeps 360.
    write_f32(behaviour_angle_data::wrap_span, 100.0f);
    EXPECT_EQ(f(wrap_angle_360, 250.0f), 50.0f);
    EXPECT_EQ(f(wrap_angle_360b, 250.0f), 250.0f);

    const Row range_rows[] = {{-1, 9}, {10, 10}, {20, 10}, {0, 0}, {25, 5}};
    for (const Row& r : range_rows) {
        // The lower bound goes in r6 as float bits and is set again for each row, since a call is
        // free to change argument registers.
        ctx.r6 = float_bits(0.0f);
        EXPECT_EQ(f(wrap_float_range, r.in, 10.0f), r.expected) << r.in;
    }
    EXPECT_TRUE(std::isnan(f(wrap_angle_360b, std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(ObjectHelpers, WrapsOfInputsTheGameNeverEndsReturn) {
    const float inf = std::numeric_limits<float>::infinity();
    // Huge inputs are reduced in one step into the range; infinite ones and
    // empty spans come back as they are.
    for (float x : {1e30f, -1e30f, 3e9f, -8.5e9f}) {
        const float r = f(wrap_angle_360b, x);
        EXPECT_GE(r, 0.0f) << x;
        EXPECT_LE(r, 360.0f) << x;
    }
    EXPECT_EQ(f(wrap_angle_360b, inf), inf);
    EXPECT_EQ(f(wrap_angle_360b, -inf), -inf);
    write_f32(behaviour_angle_data::wrap_span, 0.0f);
    EXPECT_EQ(f(wrap_angle_360, 500.0f), 500.0f);
    write_f32(behaviour_angle_data::wrap_span, -360.0f);
    EXPECT_EQ(f(wrap_angle_360, 500.0f), 500.0f);
    ctx.r6 = float_bits(10.0f);
    EXPECT_EQ(f(wrap_float_range, 50.0f, 5.0f), 50.0f) << "upper end below the lower";
    // A tiny span would take 10^30 steps.
    ctx.r6 = float_bits(0.0f);
    const float r = f(wrap_float_range, 1.0f, 1e-30f);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1e-30f);
}

// Both angles are wrapped first, then a large difference is taken the short way round: -10 becomes
// 350, 350 - 10 is 340, and 360 - 340 gives 20.
TEST_F(ObjectHelpers, AngleDifferenceFoldsAtTheThreshold) {
    EXPECT_EQ(f(angle_difference, 350.0f, 10.0f), 20.0f);   // 340 folds to 360 - 340
    EXPECT_EQ(f(angle_difference, 10.0f, 100.0f), 90.0f);
    EXPECT_EQ(f(angle_difference, 360.0f, 0.0f), 0.0f);     // 360 stays 360 before the fold
    EXPECT_EQ(f(angle_difference, -10.0f, 10.0f), 20.0f);
    // Both angles wrap by the game's span word, not by 360: with a span of
    // 100, 350 becomes 50 and the difference 40 stays below the fold.
    write_f32(behaviour_angle_data::wrap_span, 100.0f);
    EXPECT_EQ(f(angle_difference, 350.0f, 10.0f), 40.0f);
}

TEST_F(ObjectHelpers, AnglesFromVectorInDegrees) {
    call(angles_from_vector, vec(scratch, 1, 0, 0), scratch + 0x10, scratch + 0x14);
    EXPECT_NEAR(read_f32(scratch + 0x10), 90.0f, 1e-4f);
    EXPECT_NEAR(read_f32(scratch + 0x14), 0.0f, 1e-4f);
    call(angles_from_vector, vec(scratch, 0, -1, 0), scratch + 0x10, scratch + 0x14);
    EXPECT_NEAR(read_f32(scratch + 0x14), 90.0f, 1e-4f) << "pointing down is a positive pitch";
    call(angles_from_vector, vec(scratch, 0, 0, -1), scratch + 0x10, 0);
    EXPECT_NEAR(read_f32(scratch + 0x10), 180.0f, 1e-4f);
}

// char_yaw_byte works on a signed difference: 0x0100 - 0x0300 is -0x200, whose upper part read
// with its sign is -2. Without a player state, 0xE000 gives 0xE0 and not a negative number.
TEST_F(ObjectHelpers, CharacterFacingsAsByteAngles) {
    const vaddr c = character_of_slot(3), ps = 0x80210000;
    store(rdram, c, character_record::yaw, 0x4080);
    EXPECT_EQ(call(byte_angle_from_halfword, c), 0x80u);          // 0x40 + a quarter turn
    store(rdram, c, character_record::yaw, 0xE000);
    EXPECT_EQ(call(byte_angle_from_halfword, c), 0x20u);          // wraps
    EXPECT_EQ(static_cast<int64_t>(call(char_yaw_byte, c)), 0xE0);
    // With a player state the aim turn counts, and the result may be negative.
    store(rdram, c, character_record::player_state, ps);
    store(rdram, c, character_record::yaw, 0x0100);
    store(rdram, ps, player_state::aim_turn, 0x0300);
    EXPECT_EQ(static_cast<int64_t>(call(char_yaw_byte, c)), -2);
}

// Without a state the yaw is the character's and the pitch is lean x 200, here -600. With one, the
// state's turn comes off: 0x1000 - 0x0200 = 0x0E00. Only the row with type 150 and the flag set
// uses the state's other pair: 0x1000 + 0x0040 for the yaw and 0x7F00 + 0x0400 for the pitch,
// which as a signed halfword is -32000.
TEST_F(ObjectHelpers, AimOffsetAheadPicksYawAndPitchBySource) {
    std::vector<std::array<uint32_t, 6>> aims;
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::vec_from_yaw16_pitch);
        aims.push_back({call.u32("yaw"), game::float_bits(call.f32("length")), game::float_bits(call.f32("pitch")),
                        call.address("x"), call.address("z"), call.address("y")});
    });
    const vaddr c = character_of_slot(0), ps = 0x80210000, out = scratch;
    store(rdram, c, character_record::yaw, 0x1000);
    store(rdram, c, character_record::lean, -3);
    struct Row {
        uint8_t type;
        bool with_state;
        uint8_t aim_flag;
        int16_t expected_yaw, expected_pitch;
    };
    write_u16(ps + 0x12, 0x0200);
    write_u16(ps + 0x80, 0x0040);
    write_u16(ps + 0x82, 0x7F00);
    const Row rows[] = {
        {7, false, 0, 0x1000, -600},
        {7, true, 1, 0x0E00, -600},
        {150, true, 0, 0x0E00, -600},
        {150, true, 1, 0x1040, static_cast<int16_t>(0x8300)},  // the state's pitch + 0x400, wrapped
    };
    for (const Row& r : rows) {
        aims.clear();
        store(rdram, c, character_record::type, r.type);
        store(rdram, c, character_record::player_state, r.with_state ? ps : 0);
        write_u8(ps + 0x7D, r.aim_flag);
        call(aim_offset_ahead, c, out, 0, 0, 0);
        ASSERT_EQ(aims.size(), 1u);
        EXPECT_EQ(static_cast<int16_t>(aims[0][0]), r.expected_yaw);
        EXPECT_EQ(bits_float(aims[0][1]), 2000.0f);
        // The factor is 360 / 65536, halfword units to degrees: -600 becomes about -3.296.
        EXPECT_EQ(bits_float(aims[0][2]), static_cast<float>(r.expected_pitch) * 0.0054931640625f);
        // x, then z, then y.
        EXPECT_EQ(aims[0][3], out);
        EXPECT_EQ(aims[0][4], out + 8);
        EXPECT_EQ(aims[0][5], out + 4);
    }
}

// The neighbour is silenced because the two up vectors are the routine's own work. They are 1000
// long, and the last argument, in radians, tilts the second one alone.
TEST_F(ObjectHelpers, AimUpVectorsTiltWithTheExtraPitch) {
    neighbours.fake(game::fn::vec_from_yaw16_pitch);
    const vaddr c = character_of_slot(0), up = scratch + 0x20, tilted = scratch + 0x40;
    store(rdram, c, character_record::yaw, 0x4000);  // a quarter turn
    store(rdram, c, character_record::lean, 0);
    store(rdram, c, character_record::player_state, 0);
    call(aim_offset_ahead, c, scratch, up, tilted, float_bits(pi / 2));
    expect_vec_near(vec(up), {0, 1000, 0}, 1e-3f, "level aim: straight up");
    expect_vec_near(vec(tilted), {0, 0, -1000}, 1e-3f, "tilted a quarter turn");
}

TEST_F(ObjectHelpers, ViewCamerasEyeAndYaw) {
    const vaddr records = 0x80300000;
    write_u32(camera_records, records);
    EXPECT_EQ(call(camera_eye_position, 2), reg_of(records + 2 * camera_record::size + 760));
    store(rdram, records + camera_record::size, camera_record::view_yaw, -90.0f);
    // -90 comes back as 270, but the wrap must act on a copy: the record's own yaw is read again
    // afterwards.
    call(camera_yaw_360, 1);
    EXPECT_EQ(ctx.f0.fl, 270.0f);
    EXPECT_EQ(load(rdram, records + camera_record::size, camera_record::view_yaw), -90.0f) << "left as it was";
}

} // namespace angles_test
