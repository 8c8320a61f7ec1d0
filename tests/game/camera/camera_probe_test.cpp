// The eye probe, orbit input, exclusion circles and the near-target swing;
// the eye-placing modes; the view build and its hooks.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "camera_fixture.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/gfx/matrix.h"
#include "game/host_hooks.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"
#include "game/hud/collision_probe.h"
#include "game/hud/matrices.h"
#include "game/kernel/segment_library.h"
#include "game/scripting/level_object_commands.h"
#include "support/hook_recorder.h"
#include "support/matrix_constants.h"

namespace camera_probe_test {

using game::float_bits;
using game::vaddr;
using namespace test;

class CameraProbe : public CameraFixture {
protected:
    // One snapshot per probe call. The switches come from global bytes. The other fields come from
    // the scratch record whose address the probe passes in r7.
    struct Seen {
        uint8_t set1, set2, option_a, option_b, option_c;
        uint32_t kind, camera, untouched_word;
        float x, y, z, floor;
    };
    // The base set-up runs first because the writes and the fake below go into the memory and call
    // table it prepares.
    void SetUp() override {
        CameraFixture::SetUp();
        write_u8(game::camera_data::col_set_enable + 1, 1);
        write_u8(game::camera_data::col_set_enable + 2, 1);
        // 7 and 9 are values the probe does not use itself in these tests, where it sets the
        // options to 0 or 1. Reading 7 and 9 afterwards therefore proves the old bytes were put
        // back, which a starting value of 0 could not show.
        write_u8(game::camera_data::probe_option_b, 7);
        write_u8(game::camera_data::probe_option_c, 9);
        neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rd, recomp_context* c) {
            const vaddr scratch = static_cast<uint32_t>(c->r7);
            seen.push_back({game::read_u8(rd, game::camera_data::col_set_enable + 1),
                            game::read_u8(rd, game::camera_data::col_set_enable + 2),
                            game::read_u8(rd, game::camera_data::probe_option_a),
                            game::read_u8(rd, game::camera_data::probe_option_b),
                            game::read_u8(rd, game::camera_data::probe_option_c),
                            game::load(rd, scratch, chr::class_word), game::load(rd, scratch, chr::camera),
                            game::read_u32(rd, scratch + 0x100), game::load(rd, scratch, chr::pos[0]),
                            game::load(rd, scratch, chr::pos[1]), game::load(rd, scratch, chr::pos[2]),
                            game::load(rd, scratch, chr::floor_y)});
            if (push_to) {
                game::store(rd, scratch, chr::pos[0], (*push_to)[0]);
                game::store(rd, scratch, chr::pos[1], (*push_to)[1]);
                game::store(rd, scratch, chr::pos[2], (*push_to)[2]);
            }
            c->r2 = push_to ? 1 : 0;
        });
        // Stale bytes where the probe's frame will lie.
        for (vaddr a = stack_top - 0x800; a < stack_top; a += 4) write_u32(a, 0xDEADBEEF);
    }
    // Grows by one entry per probe call in call order, so seen[1] is the second call since the
    // last clear. Clearing the neighbours' call list does not clear it.
    std::vector<Seen> seen;
    // Empty means every probe misses. Once set, it holds for all later probes of the test until it
    // is changed.
    std::optional<std::array<float, 3>> push_to;
};

// The expected sizes show which input wins. At distance 600 the plain size is 70 by 140, but
// condition bit 0x10 brings it down to 20 by 72. At 300, bit 0x800 or room 49 with aim kind 3
// replaces the plain 30 by 60.
TEST_F(CameraProbe, TheProbeSizeFollowsTheCameraAndSnapsOnReset) {
    const vaddr c = camera(0);
    // A nonzero reset count makes the probe take its target size at once. Otherwise the size would
    // only spring towards it and exact comparison would fail.
    put(c, cam::reset_count, 1);
    const struct {
        float distance;
        uint32_t conditions, room;
        uint8_t aim_kind;
        float radius, height;
    } cases[] = {{300, 0, 0, 0, 30, 60}, {600, 0, 0, 0, 70, 140}, {600, 0x10, 0, 0, 20, 72},
                 {300, 0x800, 0, 0, 20, 40}, {300, 0, 49, 3, 20, 50}};
    // Each row writes all four inputs, so no row inherits a condition bit, room or aim kind from
    // the one before it.
    for (const auto& k : cases) {
        put(c, cam::follow_distance, k.distance);
        put(c, cam::condition_flags, k.conditions);
        put(c, cam::aim_kind, k.aim_kind);
        write_u32(game::current_room, k.room);
        run(game::camera_eye_probe, c);
        EXPECT_EQ(get(c, cam::probe_radius), k.radius) << k.distance << " " << k.conditions;
        EXPECT_EQ(get(c, cam::probe_height), k.height);
    }
}

// The rows of the aim look state, in their order: a close character that
// moved, a strafing player, a close character, the plain look states, any
// other state; the wide rows let the tether's option stand.
TEST_F(CameraProbe, TheLookStateRowsInTheirOrderAndTheWideOption) {
    const vaddr c = camera(0), ch = get(c, cam::followed);
    // Mode bit 0x100 is the aiming mode, in which the look state picks the probe's size. Distance
    // 300 is the one that gives the plain 30 by 60 in the size test.
    put(c, cam::mode_flags, 0x100);
    put(c, cam::follow_distance, 300.0f);
    put_vec(ch, chr::pos, 12.0f, 0.0f, -7.0f);
    // Rows that satisfy two conditions fix the order. "Strafing before close" is close and
    // standing still, which by itself gives the wide 25 by 30, yet it expects 20 by 20 because
    // strafing is tested first.
    const struct {
        const char* what;
        int16_t look;
        uint8_t close, strafed;
        bool moved;
        float radius, height;
        uint8_t option_c;
    } cases[] = {
        {"close and moved", 0, 1, 1, true, 20, 20, 1},
        {"strafing before close", 1, 1, 1, false, 20, 20, 1},
        {"strafing", 3, 0, 1, true, 20, 20, 1},
        {"close, still: wide", 3, 1, 0, false, 25, 30, 0},
        {"plain look state", 1, 0, 0, true, 30, 60, 1},
        {"aiming", 2, 1, 1, true, 20, 20, 1},
        {"aiming, still", 2, 0, 0, false, 20, 20, 1},
    };
    for (const auto& k : cases) {
        put(c, cam::aim_look_state, k.look);
        put(ch, chr::bounce_flag, k.close);
        put(state(0), ps::strafed, k.strafed);
        // The character stands at x 12, z -7. A previous x of 11 counts as movement and 12 does
        // not, while z matches in both cases, so only x decides here.
        put(c, cam::target_prev_pos[0], k.moved ? 11.0f : 12.0f);
        put(c, cam::target_prev_pos[2], -7.0f);
        // After the clear, seen[0] belongs to the resetting pass and seen[1] to the pass without a
        // reset.
        seen.clear();
        // The first pass resets so the size can be read at its target. The options are read from a
        // second pass with the count at 0.
        put(c, cam::reset_count, 1);
        run(game::camera_eye_probe, c);
        EXPECT_EQ(get(c, cam::probe_radius), k.radius) << k.what;
        EXPECT_EQ(get(c, cam::probe_height), k.height) << k.what;
        // Not resetting: the option follows the tether and the wide flag.
        put(c, cam::reset_count, 0);
        run(game::camera_eye_probe, c);
        ASSERT_EQ(seen.size(), 2u) << k.what;
        EXPECT_EQ(seen[1].option_c, k.option_c) << k.what;
        // The character's bounce flag passes through to option b unchanged, 0 or 1, whichever row
        // chose the size.
        EXPECT_EQ(seen[1].option_b, k.close) << k.what;
    }
    // A moved z alone counts as moved.
    put(c, cam::aim_look_state, 0);
    // The previous x now matches and only z differs, -6 against -7. The result must be the size of
    // the close-and-moved row, 20, so the movement test has to look at both axes.
    put(ch, chr::bounce_flag, 1);
    put(state(0), ps::strafed, 0);
    put(c, cam::target_prev_pos[0], 12.0f);
    put(c, cam::target_prev_pos[2], -6.0f);
    put(c, cam::reset_count, 1);
    run(game::camera_eye_probe, c);
    EXPECT_EQ(get(c, cam::probe_radius), 20.0f);
}

// Off a reset the probe size springs towards its target, and a miss eases
// the collision factor back towards 1.
TEST_F(CameraProbe, TheSizeSpringsAndAMissEasesTheFactor) {
    const vaddr c = camera(0);
    put(c, cam::follow_distance, 300.0f);
    put(c, cam::probe_radius, 50.0f);
    put(c, cam::probe_height, 10.0f);
    put(c, cam::collision_ease, 0.2f);
    put(c, cam::time_step, 0.125f);
    // The fake returns 0 and moves nothing, so the size stays at 50 by 10. The test reads what the
    // springs were asked to do, not where they arrive.
    neighbours.fake(game::fn::spring_approach, 0);
    run(game::camera_eye_probe, c);
    const auto springs = neighbours.calls_to(game::fn::spring_approach);
    ASSERT_EQ(springs.size(), 2u);
    const struct {
        game::vaddr value, velocity;
        float target;
    } expected[] = {{c + cam::probe_radius, c + cam::probe_radius_velocity, 30.0f},
                    {c + cam::probe_height, c + cam::probe_height_velocity, 60.0f}};
    for (size_t i = 0; i < 2; i++) {
        // Words 0 and 2 of the call are the addresses of the value and of its velocity. Checking
        // both catches a radius spring that is paired with the height's velocity, or the reverse.
        EXPECT_EQ(springs[i].raw().args[0], expected[i].value) << i;
        EXPECT_EQ(springs[i].raw().args[2], expected[i].velocity) << i;
        EXPECT_EQ(springs[i].f32("target"), expected[i].target) << i;
        EXPECT_EQ(springs[i].f32("gain"), 4.0f) << i;
        EXPECT_EQ(springs[i].f32("response"), 6.0f) << i;
        EXPECT_EQ(springs[i].f32("dt"), 0.125f) << i;
    }
    // With no push position set the probe misses, so the factor closes a quarter of its gap to 1:
    // 0.2 + 0.8 x 0.25 = 0.4.
    EXPECT_FLOAT_EQ(get(c, cam::collision_ease), 0.2f + (1.0f - 0.2f) * 0.25f);
}

TEST_F(CameraProbe, TheStandInIsZeroedAndTheSwitchesComeBack) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 10.0f, 20.0f, 30.0f);
    put(c, cam::reference_height, 5.0f);
    run(game::camera_eye_probe, c);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, 45u);
    EXPECT_EQ(seen[0].camera, c);
    EXPECT_EQ(seen[0].untouched_word, 0u) << "no stale stack bytes in the stand-in";
    EXPECT_EQ(seen[0].x, 10.0f);
    EXPECT_EQ(seen[0].z, 30.0f);
    EXPECT_EQ(seen[0].floor, 5.0f);
    EXPECT_EQ(seen[0].set2, 1);
    EXPECT_EQ(seen[0].option_a, 1);
    EXPECT_EQ(seen[0].option_b, 0);
    // From here on the globals are read after the call. Set 2 and option a must be back at 1 and
    // 0, and options b and c at the set-up's 7 and 9.
    EXPECT_EQ(read_u8(game::camera_data::col_set_enable + 2), 1);
    EXPECT_EQ(read_u8(game::camera_data::probe_option_a), 0);
    EXPECT_EQ(read_u8(game::camera_data::probe_option_b), 7);
    EXPECT_EQ(read_u8(game::camera_data::probe_option_c), 9);
    EXPECT_EQ(get(c, cam::probe_missed), 1);

    write_u32(game::current_room, 55);
    // Room 55 and behaviour bit 0x10000 are set together, and both collision sets are then off
    // during the call. Both bytes read 1 again afterwards, so switching a set off lasts for the
    // one probe only.
    put(c, cam::behaviour_flags, 0xE | 0x10000);
    run(game::camera_eye_probe, c);
    EXPECT_EQ(seen[1].set2, 0) << "room 55 probes without set 2";
    EXPECT_EQ(seen[1].set1, 0);
    EXPECT_EQ(read_u8(game::camera_data::col_set_enable + 1), 1);
    EXPECT_EQ(read_u8(game::camera_data::col_set_enable + 2), 1);
}

TEST_F(CameraProbe, AHitMovesTheEyeAndKeepsItAboveTheFloor) {
    const vaddr c = camera(0);
    // Every floor query answers 100 through the output pointer in r6.
    neighbours.fake(game::fn::col_find_floor, [](uint8_t* rd, recomp_context* ctx) {
        game::write_f32(rd, static_cast<uint32_t>(ctx->r6), 100.0f);
    });
    // The pushed height of 120 is only 20 above the floor of 100, closer than the 40 the eye must
    // keep, so the eye ends at 100 + 40 = 140 and not at 120.
    push_to = {{1.0f, 120.0f, 3.0f}};
    // The previous eye differs from the current one on each axis, so the arguments checked below
    // show which of the two the probe starts from.
    put_vec(c, cam::eye_prev, 4.0f, 5.0f, 6.0f);
    run(game::camera_eye_probe, c);
    const auto probe = neighbours.calls_to(game::fn::char_col_probe_sets).back();
    EXPECT_EQ((std::array{probe.f32("x"), probe.f32("y"), probe.f32("z")}), (std::array{4.0f, 5.0f, 6.0f}))
        << "the probe starts at the last eye";
    const auto floor = neighbours.calls_to(game::fn::col_find_floor).back();
    EXPECT_EQ((std::array{floor.f32("x"), floor.f32("y"), floor.f32("z")}), (std::array{1.0f, 120.0f, 3.0f}))
        << "the floor under the moved eye";
    EXPECT_EQ(floor.f32("y_ref"), 5.0f) << "the start-of-frame eye's height";
    EXPECT_EQ(floor.f32("not_read_b"), 120.0f);
    EXPECT_EQ(floor.u32("no_fallback"), 1u);
    EXPECT_EQ(get(c, cam::eye[0]), 1.0f);
    EXPECT_EQ(get(c, cam::eye[1]), 140.0f) << "40 above the floor found";
    EXPECT_EQ(get(c, cam::probe_missed), 0);
    EXPECT_EQ(get(c, cam::collision_ease), 0.5f);

    put(c, cam::mode_flags, 0x100);
    // The fake still reports a hit at height 120, but in the aiming mode the eye's height must
    // survive it.
    put(c, cam::eye[1], 77.0f);
    run(game::camera_eye_probe, c);
    EXPECT_EQ(get(c, cam::eye[1]), 77.0f) << "aiming keeps the mode's height";
    // The calls were not cleared between the runs, so a count of 1 means the aiming run asked for
    // no floor.
    EXPECT_EQ(neighbours.count(game::fn::col_find_floor), 1u);

    put(c, cam::mode_flags, 0x40);
    run(game::camera_eye_probe, c);
    // Two entries stand for the two earlier runs. The run in tether mode must add none, even
    // though the fake is still ready to report a hit.
    EXPECT_EQ(seen.size(), 2u) << "the tether skips the probe";
}

TEST_F(CameraProbe, TheFreeCameraHookRunsFirstAndTheProbeReadsTheRecordAfresh) {
    const vaddr c = camera(0);
    test::HookRecorder free_camera(game::hooks::free_camera_update, [](uint8_t* rd, recomp_context* ctx) {
        game::store(rd, static_cast<uint32_t>(ctx->r4), cam::eye[0], 64.0f);
    });
    run(game::camera_eye_probe, c);
    ASSERT_EQ(free_camera.count(), 1u);
    EXPECT_EQ(seen[0].x, 64.0f);
}

// Reads the orbit's turn from the arguments of the rotation call, so the tests can check the angle
// without depending on the rotated position.
class CameraOrbit : public CameraFixture {
protected:
    // Argument 2 is the angle, passed as raw bits in an integer word, so it is reinterpreted and
    // not converted.
    float last_turn() { return game::bits_float(last_arg(game::fn::vec3_rotate_y_about, 2)); }
};

TEST_F(CameraOrbit, HoldingCRightBuildsUpToTenAndFourDegreesAFrame) {
    const vaddr c = camera(0);
    hold(0, 0x1);
    // One frame from rest adds 0.5 to the speed, as the hook test below shows. At that rate 20
    // frames reach 10, so 25 frames also prove that the speed stops there. The turn is 0.4 of the
    // speed: 10 x 0.4 = 4 degrees.
    for (int frame = 0; frame < 25; frame++) run(game::camera_orbit_input, c);
    EXPECT_EQ(get(c, cam::orbit_speed), 10.0f);
    EXPECT_EQ(last_turn(), 4.0f);
    // The held counter goes on counting frames after the speed has reached its limit.
    EXPECT_EQ(get(c, cam::orbit_held), 25);
    EXPECT_EQ(last_arg(game::fn::vec3_rotate_y_about, 1), c + cam::target_point);

    hold(0, 0);
    // One frame after release the speed falls from 10 to 9 and the turn follows it: 9 x 0.4 = 3.6.
    // The eye goes on turning while the speed runs down.
    run(game::camera_orbit_input, c);
    EXPECT_EQ(get(c, cam::orbit_speed), 9.0f) << "decays by the factor x frame time";
    EXPECT_FLOAT_EQ(last_turn(), 3.6f);
}

TEST_F(CameraOrbit, TheTurnHooksInvertAndScale) {
    const vaddr c = camera(0);
    hold(0, 0x1);
    // This hook works on the stored turn input, with the camera record in r16. It must run before
    // the speed is built from that input, or the speed below would be +0.5.
    test::HookRecorder invert(game::hooks::aim_invert_turning, [](uint8_t* rd, recomp_context* ctx) {
        const vaddr cam_record = static_cast<uint32_t>(ctx->r16);
        game::store(rd, cam_record, cam::turn_input, -game::load(rd, cam_record, cam::turn_input));
    });
    // This hook changes the angle in f18 only. The speed therefore stays at -0.5 while the turn
    // becomes -0.5 x 0.4 x 2 = -0.4.
    test::HookRecorder scale(game::hooks::aim_scale_turn_a, [](uint8_t*, recomp_context* ctx) { ctx->f18.fl *= 2.0f; });
    test::HookRecorder note(game::hooks::free_camera_note_follow);
    run(game::camera_orbit_input, c);
    EXPECT_EQ(get(c, cam::orbit_speed), -0.5f);
    EXPECT_EQ(last_turn(), -0.4f);
    EXPECT_EQ(note.count(), 1u);
    EXPECT_EQ(static_cast<vaddr>(note.calls()[0].r16), c);

    put(c, cam::turn_lock, 1);
    // Clears the neighbours' recorded calls but not the hook recorders, which is why the note
    // count goes on to 2 below.
    neighbours.clear_calls();
    run(game::camera_orbit_input, c);
    EXPECT_EQ(neighbours.count(game::fn::vec3_rotate_y_about), 0u);
    EXPECT_EQ(note.count(), 2u) << "the note runs on every call";
}

TEST_F(CameraOrbit, ExclusionCirclesPushTheEyeToTheRim) {
    const vaddr c = camera(0);
    put_vec(c, cam::exclusion_centre, 0.0f, 50.0f, 0.0f);
    put(c, cam::exclusion_radius, 100.0f);
    put(c, cam::yaw, 33.0f);
    put(c, cam::exclusion_request, 1);
    // The eye is exactly one radius from the centre, the boundary case. The yaw is still copied
    // and the request still consumed, but the centre keeps its height of 50 because nothing is
    // pushed.
    put_vec(c, cam::eye, 100.0f, 20.0f, 0.0f);
    run(game::camera_avoid_circle, c);
    EXPECT_EQ(get(c, cam::eye[0]), 100.0f) << "on the rim: not pushed";
    EXPECT_EQ(get(c, cam::exclusion_yaw), 33.0f);
    EXPECT_EQ(get(c, cam::exclusion_request), 0);
    EXPECT_EQ(get(c, cam::exclusion_centre[1]), 50.0f);

    // The request has to be raised again because the call above cleared it.
    put(c, cam::exclusion_request, 1);
    // The eye is now halfway to the rim along x and is moved out to x 100 with its own height of
    // 20 kept. A push also flattens the centre, so its y becomes 0.
    put_vec(c, cam::eye, 50.0f, 20.0f, 0.0f);
    put_vec(c, cam::target_point, 0.0f, 0.0f, 400.0f);
    run(game::camera_avoid_circle, c);
    EXPECT_FLOAT_EQ(get(c, cam::eye[0]), 100.0f);
    EXPECT_EQ(get(c, cam::eye[1]), 20.0f);
    EXPECT_NEAR(get(c, cam::eye[2]), 0.0f, 1e-4f);
    EXPECT_EQ(get(c, cam::exclusion_centre[1]), 0.0f);
    // The distance runs from the new rim point (100, 0, 0) to the target (0, 0, 400), about 412.3,
    // and not from the place where the eye was before.
    EXPECT_NEAR(read_f32(game::camera_data::exclusion_distance), std::sqrt(100.0f * 100.0f + 400.0f * 400.0f), 1e-2f);

    // With no request pending the shared distance is set to 0, so a later reader does not see the
    // last push's 412.3.
    put(c, cam::exclusion_request, 0);
    run(game::camera_avoid_circle, c);
    EXPECT_EQ(read_f32(game::camera_data::exclusion_distance), 0.0f);
}

// The rim point off the axes: centre (10, 50, -20) of radius 100, the eye at
// (40, 20, 20), 50 from it, so u = (0.6, 0, 0.8) and P = (70, 0, 60).
class CameraExclusion : public CameraOrbit {
protected:
    static constexpr float to_degrees = 180.0f / std::numbers::pi_v<float>;
    void SetUp() override {
        CameraOrbit::SetUp();
        c = camera(0);
        put_vec(c, cam::exclusion_centre, 10.0f, 50.0f, -20.0f);
        put(c, cam::exclusion_radius, 100.0f);
        // The call clears the request and moves the eye, so a test that runs the routine more than
        // once has to set both again.
        put(c, cam::exclusion_request, 1);
        put_vec(c, cam::eye, 40.0f, 20.0f, 20.0f);
    }
    // The yaw the game's routine gives a vector: atan2(-x, -z) in [0, 360).
    static float yaw_of(float x, float z) {
        // The signs make a vector along -z yaw 0 and one along -x yaw 90. atan2 returns -180 to
        // 180, so negative results go up by one turn.
        const float a = std::atan2(-x, -z) * to_degrees;
        return a < 0.0f ? a + 360.0f : a;
    }
    // The target 300 from P along the yaw theta.
    void target_along(float theta) {
        // Subtracting the sine and cosine matches the sign rule of yaw_of, so the line from P to
        // the target has exactly the yaw theta. The height of 33 is there to show that the routine
        // flattens the target before using it.
        const float r = theta / to_degrees;
        put_vec(c, cam::target_point, 70.0f - 300.0f * std::sin(r), 33.0f, 60.0f - 300.0f * std::cos(r));
    }
    vaddr c = 0;
};

TEST_F(CameraExclusion, TheRimPointIsTheScaledDirectionAndTheTargetLineTheDelta) {
    // Takes the vector from r4, the scale's bits from r5 and the output address from r6. Halving
    // the reach proves that the eye is placed from this call's output and not from a second
    // calculation of the rim.
    neighbours.fake(game::fn::vec3_scale, [](uint8_t* rd, recomp_context* x) {
        // A replacement that halves the reach.
        const game::Vec3 v = game::read_vec3(rd, static_cast<uint32_t>(x->r4));
        const float s = game::bits_float(static_cast<uint32_t>(x->r5)) * 0.5f;
        game::write_vec3(rd, static_cast<uint32_t>(x->r6), {v.x * s, v.y * s, v.z * s});
    });
    // The fake hands the call on to the real routine, so the results stay true while each call's
    // arguments are recorded.
    neighbours.fake(game::fn::vec3_delta, [](uint8_t* rd, recomp_context* x) { game::vec3_delta(rd, x); });
    target_along(yaw_of(0.6f, 0.8f) - 180.0f + 90.0f);
    run(game::camera_avoid_circle, c);
    const auto scale = neighbours.calls_to(game::fn::vec3_scale);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0].f32("s"), 100.0f) << "u times the radius";
    const auto u = scale[0].held<float>("v", 3);
    EXPECT_NEAR(u[0], 0.6f, 1e-6f);
    EXPECT_EQ(u[1], 0.0f);
    EXPECT_NEAR(u[2], 0.8f, 1e-6f);
    const auto delta = neighbours.calls_to(game::fn::vec3_delta);
    ASSERT_EQ(delta.size(), 2u) << "the direction's own, then T - P";
    const auto from = delta[1].held<float>("a", 3), to = delta[1].held<float>("b", 3);
    // With the halved scale the rim point is centre + u x 50, so x is 10 + 30 = 40 and z is -20 +
    // 40 = 20. The true P at (70, 60) would mean the line did not start at the scaled point.
    EXPECT_NEAR(from[0], 40.0f, 1e-4f) << "from the rim point the replaced scale gave";
    EXPECT_NEAR(from[2], 20.0f, 1e-4f);
    EXPECT_EQ((std::array{to[0], to[1], to[2]}), (std::array{get(c, cam::target_point[0]), 0.0f,
                                                             get(c, cam::target_point[2])}))
        << "to the flattened target";
    // The eye stands where the replaced scale put the rim: centre + u x 50.
    EXPECT_NEAR(get(c, cam::eye[0]), 10.0f + 30.0f, 1e-4f);
    EXPECT_EQ(get(c, cam::eye[1]), 20.0f);
    EXPECT_NEAR(get(c, cam::eye[2]), -20.0f + 40.0f, 1e-4f);
}

TEST_F(CameraExclusion, ARimPointNearTheTargetLineSwingsAwayByFiveDegrees) {
    // The direction u has yaw 216.87, so the opposite direction, from P back to the centre, is
    // about 36.87. The turns in the table are measured from there.
    const float a1 = yaw_of(0.6f, 0.8f) - 180.0f;  // from the centre's side of P
    const struct {
        float turn;     // a2 - a1
        float degrees;  // 0: no swing
    } cases[] = {{10.0f, -5.0f}, {-10.0f, 5.0f}, {34.0f, -5.0f}, {-60.0f, 0.0f}, {120.0f, 0.0f}};
    for (const auto& k : cases) {
        neighbours.clear_calls();
        put(c, cam::exclusion_request, 1);
        put_vec(c, cam::eye, 40.0f, 20.0f, 20.0f);
        target_along(a1 + k.turn);
        run(game::camera_avoid_circle, c);
        // The stored yaw is brought into one turn: 36.87 - 60 = -23.13 is expected as 336.87,
        // while 36.87 - 10 = 26.87 stays as it is.
        EXPECT_NEAR(get(c, cam::exclusion_yaw), a1 + k.turn < 0.0f ? a1 + k.turn + 360.0f : a1 + k.turn, 1e-3f)
            << k.turn;
        EXPECT_NEAR(read_f32(game::camera_data::exclusion_distance), 300.0f, 1e-3f) << k.turn;
        const auto turns = neighbours.calls_to(game::fn::vec3_rotate_y_about);
        // A swing of 0 in the table means no rotation call at all, not a call with angle 0.
        if (k.degrees == 0.0f) {
            EXPECT_TRUE(turns.empty()) << k.turn;
            continue;
        }
        ASSERT_EQ(turns.size(), 1u) << k.turn;
        // The size is 5 degrees however close the line is. Only the sign follows the side the
        // target line lies on.
        EXPECT_EQ(turns[0].f32("angle"), k.degrees) << k.turn;
        EXPECT_EQ(turns[0].raw().args[1], c + cam::exclusion_centre) << "about the centre";
    }
}

TEST_F(CameraOrbit, TheNearSwingStartsOnlyOutsideOrbitAndTether) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 0.0f, 30.0f);
    put(c, cam::yaw, 100.0f);
    // 0x80 is the orbit mode and 0x40 the tether. Both leave bit 2 of the placement flags clear,
    // so the step routine has nothing to run.
    for (uint32_t mode : {0x80u, 0x40u}) {
        put(c, cam::mode_flags, mode);
        put(c, cam::swing_progress, 1.0f);
        run(game::camera_near_swing_start, c);
        EXPECT_EQ(get(c, cam::placement_flags) & 2, 0u) << mode;
    }
    put(c, cam::mode_flags, 1);
    run(game::camera_near_swing_start, c);
    EXPECT_EQ(get(c, cam::placement_flags) & 2, 2u);
    // Starting the swing replaces the 1.0 left from the loop above with 0.25, the share already
    // closed by the first frame.
    EXPECT_EQ(get(c, cam::swing_progress), 0.25f);
    // The swing starts twice 45 degrees off the yaw and closes a share of
    // what is left at each step, the share its progress.
    const float first = get(c, cam::swing_yaw);
    // Twice 45 is 90 degrees, and the first share of 0.25 leaves 67.5. The absolute value accepts
    // a start on either side of the yaw.
    EXPECT_EQ(std::fabs(first - 100.0f), 90.0f * 0.75f);
    run(game::camera_near_swing_step, c);
    // The second step closes half of what is left, 67.5 down to 33.75. The share is therefore
    // raised before it is applied, because the start left it at 0.25.
    EXPECT_EQ(get(c, cam::swing_yaw), first + (100.0f - first) * 0.5f);
    // Two more steps end the swing and drop its flag, which fits shares of 0.75 and then 1.
    for (int frame = 0; frame < 2; frame++) run(game::camera_near_swing_step, c);
    EXPECT_EQ(get(c, cam::placement_flags) & 2, 0u);
}

class CameraModes : public CameraFixture {};

TEST_F(CameraModes, PivotWhileAimingOnlyPlaces) {
    const vaddr c = camera(0);
    // Target kind 4 is the aiming case. The moving flag and a previous look-at 50 away would
    // otherwise give the pivot something to turn by, so an unchanged yaw shows that the turn was
    // skipped.
    put(c, cam::target_kind, 4);
    put(c, cam::yaw, 45.0f);
    put(c, cam::target_moving, 1);
    put_vec(c, cam::lookat_prev, -50.0f, 0.0f, 0.0f);
    run(game::camera_mode_pivot, c);
    EXPECT_EQ(get(c, cam::yaw), 45.0f);
    EXPECT_EQ(get(c, cam::pivot_factor), 0.0f);
    // The segment test is used as the mark of a placement: one call means the eye was placed once,
    // although no turn was made.
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 1u) << "placed";

    put(c, cam::target_kind, 0);
    // Hands over to the real spring, so the factor really moves while the calls are still
    // recorded.
    neighbours.fake(game::fn::spring_approach, [](uint8_t* r, recomp_context* x) { game::spring_approach(r, x); });
    neighbours.clear_calls();
    run(game::camera_mode_pivot, c);
    EXPECT_GT(get(c, cam::pivot_factor), 0.0f) << "the factor eases toward 0.5";
    std::vector<test::DeclaredCall> pivot;
    // Other values may go through the same spring routine in one call of this mode, so the
    // factor's spring is picked out by the address of the value it moves.
    for (const test::DeclaredCall& d : neighbours.calls_to(game::fn::spring_approach)) {
        if (d.address("value") == c + cam::pivot_factor) pivot.push_back(d);
    }
    ASSERT_EQ(pivot.size(), 1u);
    EXPECT_EQ(pivot[0].address("velocity"), c + cam::pivot_velocity);
    EXPECT_EQ((std::vector<float>{pivot[0].f32("target"), pivot[0].f32("gain"), pivot[0].f32("response")}),
              (std::vector<float>{0.5f, 1.0f, 2.0f}))
        << "a spring of gain 1 and response 2";
}

// Behind mode turns the yaw toward behind the character with a spring whose
// stiffness and damping the situation chooses, first match winning; an
// auto-turning player in a multiplayer room or with a scoped kind turns
// straight to facing - 180.
TEST_F(CameraModes, BehindModeChoosesItsTurnSpringByTheSituation) {
    using namespace game::camera_data;
    const vaddr c = camera(0), ch = character(0), s = state(0);
    constexpr float damping = 1.25f, damping_b21 = 1.75f;
    // The two dampings come from game data, so the test plants two different numbers there. The
    // rate passed to the spring then tells which of the two cells was read.
    write_f32(behind_damping, damping);
    write_f32(behind_damping_b21, damping_b21);
    write_f32(look_angle_scale, 0.5f);
    // The yaw spring does nothing and returns 0. Only its arguments matter here: word 1 is the
    // target, word 3 the gain and word 4 the rate.
    neighbours.fake(game::fn::angle_spring_approach, 0);
    struct Case {
        const char* name;
        uint32_t kind, behaviour, conditions;
        uint16_t held;
        bool multiplayer, shortened, strafed;
        // Facing 200 gives the plain target 200 - 180 = 20. While R looks, the look angle takes
        // off 10 x 0.5 = 5, leaving 15. The aiming kinds take the quarter turn from 20, which
        // gives -70, or 290 within one turn. Kind 9 alone keeps 290 but gets the plain spring, so
        // the target and the spring are chosen separately.
        float target, gain, rate;
    } cases[] = {
        {"plain", 0, 0xE, 0, 0, false, false, false, 20.0f, 0.75f, damping},
        {"R look held", 0, 0xE, 0x10, 0x10, false, false, false, 15.0f, 4.0f, 6.0f},
        {"probe shortened", 0, 0xE, 0, 0, false, true, false, 20.0f, 4.0f, 6.0f},
        {"kind 9 in multiplayer", 9, 0xE, 0, 0, true, false, false, 290.0f, 2.0f, 6.0f},
        {"kind 9 alone", 9, 0xE, 0, 0, false, false, false, 290.0f, 0.75f, damping},
        {"kind 18", 18, 0xE, 0, 0, false, false, false, 290.0f, 2.0f, 6.0f},
        {"bit 21", 0, 0x20000E, 0, 0, false, false, false, 20.0f, 1.0f, damping_b21},
        {"kind 59 auto turn", 59, 0xE, 0, 0, false, false, true, 20.0f, 5.0f, 8.0f},
    };
    // Every input is written again for each row, so a row differs from the plain one only by what
    // its table entry says.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(c, cam::mode_flags, 0x8);
        put(c, cam::reset_count, 0);
        put(c, cam::aim_kind, k.kind);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::condition_flags, k.conditions);
        put(c, cam::probe_shortened, k.shortened ? 1 : 0);
        write_u8(multiplayer_flag, k.multiplayer ? 1 : 0);
        hold(0, k.held);
        put(ch, chr::facing, 200.0f);
        put(ch, chr::held, 10u << 16);  // look angle 10, taken while R looks
        put(s, ps::aim_turn, 0x4000);   // a quarter turn, taken by the aiming kinds
        // For kind 59 this flag starts the auto turn. Its target stays 20, so the quarter turn
        // planted above does not enter into it.
        put(s, ps::strafed, k.strafed ? 1 : 0);
        call(game::camera_mode_behind, c, 0);
        EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 1)), k.target);
        EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 3)), k.gain);
        EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 4)), k.rate);
    }

    // In slow motion the yaw does not turn at all.
    const size_t springs = neighbours.count(game::fn::angle_spring_approach);
    write_u8(time_divisor, 2);
    put(c, cam::aim_kind, 0);
    put(s, ps::strafed, 0);
    call(game::camera_mode_behind, c, 0);
    EXPECT_EQ(neighbours.count(game::fn::angle_spring_approach), springs);
    // The divisor goes back to 0 because the checks that follow need the yaw to turn again.
    write_u8(time_divisor, 0);

    // A multiplayer auto turn eases its stiffness and damping toward 5 and 8.
    write_u8(multiplayer_flag, 1);
    put(s, ps::strafed, 1);
    // Starting below both targets makes the easing visible. The spring must receive the eased
    // values and not the targets 5 and 8, unlike the kind 59 row, which passes 5 and 8 at once.
    put(c, cam::behind_stiffness, 1.0f);
    put(c, cam::behind_damping, 2.0f);
    call(game::camera_mode_behind, c, 0);
    EXPECT_EQ(get(c, cam::behind_stiffness_target), 5.0f);
    EXPECT_EQ(get(c, cam::behind_damping_target), 8.0f);
    EXPECT_GT(get(c, cam::behind_stiffness), 1.0f);
    EXPECT_GT(get(c, cam::behind_damping), 2.0f);
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 1)), 20.0f);
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 3)), get(c, cam::behind_stiffness));
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 4)), get(c, cam::behind_damping));

    // The root key's angle turns the target with it: 200 + 45 - 180.
    write_u8(multiplayer_flag, 0);
    put(s, ps::strafed, 0);
    // The angle is a 16-bit fraction of a turn, so 0x2000 is an eighth of it, 45 degrees, just as
    // 0x4000 above is a quarter.
    put(ch, chr::root_key_angle, 0x2000);
    call(game::camera_mode_behind, c, 0);
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::angle_spring_approach, 1)), 65.0f);
}

TEST_F(CameraModes, TheTetherNeedsFixedPointsAndHoldsTheEyeWithinItsLength) {
    const vaddr c = camera(0);
    put(c, cam::mode_flags, 0x40);
    put_vec(c, cam::tether_anchor_source, 0.0f, 100.0f, 0.0f);
    put(c, cam::tether_length, 500.0f);
    put_vec(c, cam::lookat, 100.0f, 0.0f, 100.0f);
    // The first run has no fixed points. Comparing the whole record, and not just the eye, shows
    // that the mode returns before it writes any field of the camera.
    const RecordSnapshot before = snapshot(c);
    run(game::camera_mode_tether, c);
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
    EXPECT_TRUE(neighbours.calls().empty());

    // With points present the aim look state alone must stop the mode, so the snapshot is taken
    // again after that state is written.
    write_u16(game::camera_data::fixed_point_count, 2);
    put(c, cam::aim_look_state, 1);
    const RecordSnapshot aiming = snapshot(c);
    run(game::camera_mode_tether, c);
    EXPECT_TRUE(snapshot(c).changed_since(aiming).empty()) << "nor while aiming";

    put(c, cam::aim_look_state, 0);
    // On a reset the eye goes straight to the anchor at (0, 100, 0). The look-at is about 173.2
    // from the anchor, inside the length of 500, so nothing pulls the eye away from it.
    put(c, cam::reset_count, 1);
    run(game::camera_mode_tether, c);
    EXPECT_EQ(get(c, cam::eye[0]), 0.0f);
    EXPECT_EQ(get(c, cam::eye[1]), 100.0f);
    EXPECT_EQ(get(c, cam::eye_prev[2]), 0.0f);
    EXPECT_EQ(get(c, cam::behind_damping), 2.0f);

    // A look-at past the tether's length draws the eye out towards it by the excess.
    put(c, cam::tether_length, 100.0f);
    put(c, cam::reset_count, 1);
    run(game::camera_mode_tether, c);
    // With length 100 the distance of 173.2 is 73.2 too long. The eye moves that far along the
    // line to the look-at, and x and z each cover 100 out of 173.2 of it: 100 x 73.2 / 173.2,
    // about 42.3.
    const float d = 100.0f * std::sqrt(3.0f), pulled = 100.0f * (d - 100.0f) / d;
    EXPECT_NEAR(get(c, cam::eye[0]), pulled, 1e-3);
    EXPECT_NEAR(get(c, cam::eye[2]), pulled, 1e-3);
}

TEST_F(CameraModes, TheFlyCameraIgnoresSmallDeflections) {
    const vaddr c = camera(0);
    put(c, cam::yaw, 90.0f);
    put_vec(c, cam::eye, 1.0f, 2.0f, 3.0f);
    // 4 on either side of centre is still ignored, and both stick axes are tested together. The
    // cast stores -4 as its two's complement byte, which the game reads back as signed.
    for (int8_t stick : {int8_t{4}, int8_t{-4}, int8_t{0}}) {
        write_bytes(pads + 2, {static_cast<uint8_t>(stick), static_cast<uint8_t>(stick)});
        run(game::camera_debug_fly, c);
        EXPECT_EQ(get(c, cam::yaw), 90.0f) << int{stick};
        EXPECT_EQ(get(c, cam::eye[0]), 1.0f);
        EXPECT_EQ(get(c, cam::eye[2]), 3.0f);
    }
    // The floor is probed under the eye, the eye's height the reference.
    const auto probe = neighbours.calls_to(game::fn::col_probe_surfaces).back();
    EXPECT_EQ(probe.f32("x"), 1.0f);
    EXPECT_EQ(probe.f32("y"), 2.0f);
    EXPECT_EQ(probe.f32("z"), 3.0f);
    EXPECT_EQ(probe.f32("y_ref"), 2.0f);
    // These are the output addresses the probe writes through. A swap between them would put a
    // triangle or surface into the wrong cell, and the last word is 0 because no set is asked for.
    EXPECT_EQ(probe.words({"tri_out", "corners_out", "upper_out", "surface_out", "set_out"}),
              (std::vector<uint32_t>{c + cam::floor_probe_cells[1], c + cam::floor_probe_cells[2],
                                     c + cam::surface_height, c + cam::floor_probe_cells[0], 0}))
        << "the eye's cells and surface, no set";
    write_bytes(pads + 2, {40, 0});
    run(game::camera_debug_fly, c);
    // Only x is deflected, so the yaw turns from 90 to 89.5 while a centred y adds no movement.
    EXPECT_EQ(get(c, cam::yaw), 90.0f - 0.25f * 2.0f);

    // Speeds build up while held and drop when released.
    hold(0, 0x8);
    run(game::camera_debug_fly, c);
    run(game::camera_debug_fly, c);
    // The step is written only after two frames with the button held. The speed of 1.5 read after
    // the third frame is thus a single step added to a speed that was still 0.
    write_f32(game::camera_data::fly_up_step, 1.5f);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(read_f32(game::camera_data::fly_vertical_speeds), 1.5f);
    // Releasing the button clears the speed in one frame, with no run-down as in the orbit.
    hold(0, 0);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(read_f32(game::camera_data::fly_vertical_speeds), 0.0f);
}

// Track mode turns the yaw along the look-at's last step, then places as
// pivot mode; C-down holds the yaw.
TEST_F(CameraModes, TrackingTurnsAlongTheLookAtsLastStepUnlessCDownIsHeld) {
    const vaddr c = camera(0);
    write_f32(game::camera_data::track_radians, 0.5f);
    // The yaw as pivot mode finds it.
    float yaw_at_pivot = 0, radians_at_pivot = 0;
    // Captures both yaws on entry and then runs the real pivot. The pivot can turn the yaw itself,
    // so reading the record after the call would mix the two effects.
    neighbours.fake(game::fn::camera_mode_pivot, [&](uint8_t* r, recomp_context* cx) {
        yaw_at_pivot = game::load(r, c, cam::yaw);
        radians_at_pivot = game::load(r, c, cam::yaw_radians);
        game::camera_mode_pivot(r, cx);
    });
    // The yaw of a vector over x and z, as the game's own routine gives it.
    const auto yaw_of = [&](float x, float z) {
        const vaddr v = 0x80231000;
        for (uint32_t i = 0; i < 3; i++) write_f32(v + 4 * i, std::array<float, 3>{x, 0.0f, z}[i]);
        call(game::yaw_deg_of_vec, v);
        return ctx.f0.fl;
    };
    struct Case {
        uint16_t held;
        // The eye is at the origin and the look-at at (100, 0, 0). A previous z of 100 makes the
        // step back (0, 0, 100), so the sum is the vector (100, 0, 100). A previous z of 0 means
        // no step and leaves (100, 0, 0).
        float prev_z, yaw;
    } const cases[] = {{0x4, 100.0f, 10.0f}, {0, 100.0f, yaw_of(100.0f, 100.0f)}, {0, 0.0f, yaw_of(100.0f, 0.0f)}};
    for (const auto& [held, prev_z, yaw] : cases) {
        SCOPED_TRACE(testing::Message() << held << " " << prev_z);
        put_vec(c, cam::eye, 0.0f, 0.0f, 0.0f);
        put_vec(c, cam::lookat, 100.0f, 0.0f, 0.0f);
        put_vec(c, cam::lookat_prev, 100.0f, 0.0f, prev_z);
        hold(0, held);
        put(c, cam::yaw, 10.0f);
        neighbours.clear_calls();
        // -1 is a marker that the routine would not produce here. With C-down held it must still
        // be there, which shows that the radians are left alone along with the yaw.
        put(c, cam::yaw_radians, -1.0f);
        run(game::camera_mode_track_lookat, c);
        EXPECT_NEAR(yaw_at_pivot, yaw, 1e-3f) << "the look-at's way plus its step back";
        // The radians are the new yaw times the planted factor of 0.5, so the pivot must find them
        // already in step with the degrees.
        EXPECT_NEAR(radians_at_pivot, held == 0 ? yaw * 0.5f : -1.0f, 1e-3f);
        EXPECT_EQ(neighbours.count(game::fn::camera_mode_pivot), 1u);
    }
}

TEST_F(CameraModes, PointOfInterestUnderCDownAndWithBehaviourBit30) {
    const vaddr c = camera(0), point = 0x80230000;
    // A decay of 0.5 takes the offset from 10 to 5 in one call. Under C-down it must still be 10.
    write_f32(game::camera_data::poi_decay, 0.5f);
    write_f32(point, 100.0f);
    write_f32(point + 8, 100.0f);
    put(c, cam::poi, point);
    struct Case {
        uint16_t held;
        uint32_t behaviour;
        float offset, height_target;
        size_t placements;
    } const cases[] = {
        {0x4, 0xE, 10.0f, 7.0f, 1},          // C-down: pivot mode, the offset not decayed
        {0, 0xE, 5.0f, 7.0f, 1},
        {0, 0x4000000E, 5.0f, 30.0f, 2},     // placed again, 30 above
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.held << " " << k.behaviour);
        hold(0, k.held);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::poi_yaw_offset, 10.0f);
        put(c, cam::height_offset_target, 7.0f);
        neighbours.clear_calls();
        run(game::camera_mode_point_of_interest, c);
        EXPECT_EQ(get(c, cam::poi_yaw_offset), k.offset);
        EXPECT_EQ(get(c, cam::height_offset_target), k.height_target);
        // Each placement makes one segment test. Behaviour bit 30 gives two, the second made with
        // the height offset target raised from 7 to 30.
        EXPECT_EQ(neighbours.count(game::fn::col_segment_test), k.placements);
    }
}

// Away from a reset the tethered eye springs toward its target and the
// floor is asked for under it, the override taking the surface's place.
TEST_F(CameraModes, TheTetheredEyeSpringsAndFindsItsFloor) {
    const vaddr c = camera(0);
    write_u16(game::camera_data::fixed_point_count, 2);
    // The value that means no override is itself read from game data. Planting the same number as
    // the no-surface mark makes the first row a camera without an override.
    write_f32(game::camera_data::no_override, camera_planted::no_surface);
    put(c, cam::mode_flags, 0x40);
    put_vec(c, cam::tether_anchor_source, 0.0f, 100.0f, 0.0f);
    put(c, cam::tether_length, 500.0f);
    put_vec(c, cam::lookat, 100.0f, 0.0f, 100.0f);
    struct Case {
        uint32_t behaviour;
        float override_height, surface;
        size_t triangle_asks;
    } const cases[] = {
        {0xE, camera_planted::no_surface, camera_planted::no_surface, 1},
        {0xE, 77.0f, 77.0f, 1},
        {0x40000E, camera_planted::no_surface, camera_planted::no_surface, 0},  // always the full probe
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.override_height);
        put(c, cam::behaviour_flags, k.behaviour);
        put_vec(c, cam::eye, 50.0f, 100.0f, 0.0f);
        // Velocities left by the previous row would carry the eye on, so each row starts at rest.
        for (uint32_t i = 0; i < 3; i++) put(c, cam::eye_velocity[i], 0.0f);
        put(c, cam::surface_override, k.override_height);
        put(c, cam::surface_height, camera_planted::no_surface);
        neighbours.clear_calls();
        run(game::camera_mode_tether, c);
        // The eye starts at x 50 and the anchor is at 0. A position strictly between them shows a
        // spring step, neither a jump to the anchor nor a standstill.
        EXPECT_GT(get(c, cam::eye[0]), 0.0f) << "on its way to the anchor";
        EXPECT_LT(get(c, cam::eye[0]), 50.0f);
        const auto asks = neighbours.calls_to(game::fn::col_tri_height_at);
        ASSERT_EQ(asks.size(), k.triangle_asks);
        // Behaviour bit 0x400000 skips the triangle query, so that row has no arguments to look
        // at.
        if (!asks.empty()) {
            EXPECT_EQ(asks[0].f32("x"), get(c, cam::eye[0])) << "under the moved eye";
        }
        // The full probe runs once in every row. The triangle query is only an extra attempt
        // before it and does not replace it here.
        EXPECT_EQ(neighbours.count(game::fn::col_probe_surfaces), 1u);
        EXPECT_EQ(get(c, cam::surface_height), k.surface);
    }
}

// The fly camera: D-pad down freezes it; C-down and C-up, A and B, and Z
// with C-left or C-right build their speeds, each capped.
TEST_F(CameraModes, TheFlyCameraFreezesAndFliesByItsButtons) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0);
    // Each step has its own value, so a speed or angle in the table below can come from only one
    // of these cells.
    const std::pair<vaddr, float> steps[] = {{cd::fly_down_step, 2.0f}, {cd::fly_up_step, 1.5f}, {cd::fly_idle_step, 5.0f},
                                             {cd::fly_pitch_down, 3.0f}, {cd::fly_pitch_up, 4.0f}, {cd::fly_tilt_left, 0.5f},
                                             {cd::fly_tilt_right, 0.25f}, {cd::fly_strafe_left, 6.0f}};
    for (const auto& [at, value] : steps) write_f32(at, value);
    // Movement is the speed times the frame's ticks, so 2 here doubles each distance while the
    // stored speed still grows by a single step.
    write_u32(cd::raw_frame_ticks, 2);
    put(c, cam::yaw, 30.0f);
    put_vec(c, cam::eye, 0.0f, 50.0f, 0.0f);

    hold(0, 0x4);
    // D-pad down is a toggle that acts on the press. C-down is held at the same time to show that
    // the freeze stops movement a button is asking for.
    press(c, 0x400);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(get(c, cam::eye[1]), 50.0f) << "frozen: nothing moves";
    EXPECT_EQ(get(c, cam::frozen_yaw), 30.0f);
    EXPECT_EQ(get(c, cam::view_yaw), 30.0f);
    // A second press releases the camera in the same frame: the speed becomes 2 and two ticks
    // lower the eye from 50 to 46.
    press(c, 0x400);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(get(c, cam::eye[1]), 50.0f - 2.0f * 2) << "free again: C-down sinks by its speed";
    // Clears the press, or each of the runs below would toggle the freeze again.
    press(c, 0);

    // Some rows run into a limit. From 85, B would reach 85 + 4 x 2 = 93 and stops at 89.5. With
    // C-up held too, the tilt speed grows by 1.5, and 44.9 + 1.5 x 0.25 = 45.275 stops at 45.
    // C-left with Z uses the idle step of 5 and tilts by 5 x 0.5 = 2.5.
    struct Case {
        const char* name;
        uint16_t held;
        float pitch, roll, pitch_after, roll_after;
        float r, q, w;  // the speeds kept, starting from 0
    } const cases[] = {
        {"A pitches down", 0x8000, 10.0f, 0.0f, 10.0f - 3.0f * 2, 0.0f, 0.0f, 3.0f, 0.0f},
        {"B pitches up to the limit", 0x4000, 85.0f, 0.0f, 89.5f, 0.0f, 0.0f, 4.0f, 0.0f},
        {"Z and C-left tilt left", 0x2002, 0.0f, 0.0f, 0.0f, -5.0f * 0.5f, 0.0f, 0.0f, 5.0f},
        {"Z and C-right tilt right with C-up's step", 0x2009, 0.0f, 44.9f, 0.0f, 45.0f, 1.5f, 0.0f, 1.5f},
        {"Z alone", 0x2000, 0.0f, 3.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The speeds live in game data shared between frames, so a row would otherwise start with
        // the speed the previous one built up.
        for (vaddr speeds : {cd::fly_vertical_speeds, cd::fly_pitch_speeds, cd::fly_strafe_speeds}) write_f32(speeds, 0.0f);
        hold(0, k.held);
        put(c, cam::pitch, k.pitch);
        put(c, cam::roll, k.roll);
        run(game::camera_debug_fly, c);
        EXPECT_FLOAT_EQ(get(c, cam::pitch), k.pitch_after);
        EXPECT_FLOAT_EQ(get(c, cam::roll), k.roll_after);
        EXPECT_EQ(read_f32(cd::fly_vertical_speeds), k.r);
        EXPECT_EQ(read_f32(cd::fly_pitch_speeds), k.q);
        EXPECT_EQ(read_f32(cd::fly_strafe_speeds), k.w);
    }
    // Z alone stops the tilt's speed.
    write_f32(cd::fly_strafe_speeds, 7.0f);
    hold(0, 0x2000);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(read_f32(cd::fly_strafe_speeds), 0.0f);
    // The speeds are capped: vertical 40, pitch 8, strafe 100.
    write_f32(cd::fly_vertical_speeds, 39.0f);
    write_f32(cd::fly_pitch_speeds, 7.0f);
    write_f32(cd::fly_strafe_speeds, 99.0f);
    hold(0, 0x8000 | 0x8 | 0x2);
    run(game::camera_debug_fly, c);
    EXPECT_EQ(read_f32(cd::fly_vertical_speeds), 40.0f);
    EXPECT_EQ(read_f32(cd::fly_pitch_speeds), 8.0f);
    EXPECT_EQ(read_f32(cd::fly_strafe_speeds), 100.0f);
}

TEST_F(CameraModes, BehindTakesAStoredYawOnceOnAReset) {
    const vaddr c = camera(0);
    put(c, cam::mode_flags, 0x8);
    put(c, cam::reset_count, 1);
    // The stored yaw differs from the one the facing gives, so the first call shows which source
    // was used. The stored eye height goes into the previous eye along with it.
    put(state(0), ps::stored_yaw, 123.0f);
    put(state(0), ps::stored_eye[1], 77.0f);
    call(game::camera_mode_behind, c, 0);
    EXPECT_EQ(get(c, cam::yaw), 123.0f);
    EXPECT_EQ(get(c, cam::eye_prev[1]), 77.0f);
    // Taking the stored yaw marks it as empty with the same value that stands for no surface.
    // Without that mark the second call would take 123 again instead of 200 - 180 = 20.
    EXPECT_EQ(get(state(0), ps::stored_yaw), camera_planted::no_surface);
    put(character(0), chr::facing, 200.0f);
    call(game::camera_mode_behind, c, 0);
    EXPECT_EQ(get(c, cam::yaw), 20.0f) << "then behind the character";
}

TEST_F(CameraModes, FramingAllPlayersSpreadAlongXOnly) {
    const vaddr c = camera(0);
    write_u8(game::character_data::player_count, 3);
    // The bounds start inside out, the minimum far above the maximum, so the first player's
    // position replaces both.
    write_f32(game::camera_data::min_extent, 100000.0f);
    write_f32(game::camera_data::max_extent, -100000.0f);
    for (uint32_t i = 0; i < 3; i++) put_vec(character(i), chr::pos, 100.0f * i, 0.0f, 0.0f);
    run(game::camera_frame_all_players, c);
    EXPECT_EQ(get(c, cam::lookat[0]), 200.0f);
    EXPECT_EQ(get(c, cam::eye[0]), 200.0f + 800.0f);
    EXPECT_EQ(get(c, cam::eye[1]), 150.0f + 200.0f);
}

TEST_F(CameraModes, TheOrbitPlacesTheEyeOnASphereWithSharedPitchMemory) {
    const vaddr c = camera(0), ch = character(0);
    const float to_radians = std::numbers::pi_v<float> / 180.0f;
    put(c, cam::mode_flags, 0x80);
    put(c, cam::reset_count, 1);
    // 20 is more than 10 away from the remembered pitch, so it is accepted and written to the
    // shared memory. At 300 away the eye is about 281.9 out and 102.6 up.
    put(ch, chr::pitch, 20.0f);
    run(game::camera_mode_orbit, c);
    EXPECT_NEAR(get(c, cam::eye[0]), 300.0f * std::cos(20.0f * to_radians), 1e-2f);
    EXPECT_NEAR(get(c, cam::eye[1]), 300.0f * std::sin(20.0f * to_radians), 1e-2f);
    EXPECT_EQ(read_f32(game::camera_data::orbit_pitch_memory), 20.0f);

    // A pitch within 10 of the remembered one is ignored, for every camera.
    set_views(2);
    put(camera(1), cam::mode_flags, 0x80);
    put(camera(1), cam::reset_count, 1);
    // 27 is only 7 from the 20 that the first camera left behind. The second camera must therefore
    // use 20, which gives 150 x sin 20, about 51.3.
    put(character(1), chr::pitch, 27.0f);
    hold(1, 0x10);
    run(game::camera_mode_orbit, camera(1));
    EXPECT_NEAR(get(camera(1), cam::eye[1]), 150.0f * std::sin(20.0f * to_radians), 1e-2f) << "R held: 150 away";

    // Never nearer than 120 nor lower than the base height + 30.
    put(ch, chr::pitch, 0.0f);
    write_f32(game::camera_data::orbit_pitch_memory, 0.0f);
    // At pitch 0 a distance of 50 would put the eye at x 50 and height 0. The limits move it to
    // 120 and to 200 + 30 = 230.
    put(c, cam::follow_distance, 50.0f);
    put(c, cam::base_height, 200.0f);
    run(game::camera_mode_orbit, c);
    EXPECT_NEAR(get(c, cam::eye[0]), 120.0f, 1e-3f);
    EXPECT_EQ(get(c, cam::eye[1]), 230.0f);
    EXPECT_EQ(get(c, cam::height_setting), 30.0f) << "above the reference, here the base height";
}

TEST_F(CameraModes, APointOfInterestTurnsTheCameraToFaceIt) {
    const vaddr c = camera(0);
    const vaddr point = 0x80220000;
    put(c, cam::mode_flags, 0x400);
    put(c, cam::reset_count, 1);
    put_vec(c, cam::eye, 0.0f, 0.0f, 300.0f);
    put(c, cam::poi, point);
    // The eye looks from +z, so a point towards -z is straight ahead at yaw 0. A point on +x gives
    // 270 and one on -x gives 90, the same sign rule as the game's vector yaw.
    const struct {
        float x, z, yaw;
    } cases[] = {{0, -100, 0}, {100, 0, 270}, {-100, 0, 90}};
    for (const auto& k : cases) {
        write_f32(point, k.x);
        write_f32(point + 8, k.z);
        run(game::camera_mode_point_of_interest, c);
        EXPECT_NEAR(get(c, cam::yaw), k.yaw, 1e-3f) << k.x << " " << k.z;
    }
    // A point straight above the look-at: the yaw to the look-at, then the
    // pivot, which stays put while the look-at does.
    write_f32(point, 0.0f);
    write_f32(point + 8, 0.0f);
    // The runs above have moved the eye, so it is put back on the z axis before the direction from
    // it is tested.
    put_vec(c, cam::eye, 0.0f, 0.0f, 300.0f);
    put(c, cam::yaw, 33.0f);
    run(game::camera_mode_point_of_interest, c);
    EXPECT_EQ(get(c, cam::yaw), 0.0f);
}

// A point of interest off the axes on either side of the look-at: the yaw
// from the arcsine of its x share with each side's own factor, the decayed
// offset added, brought into one turn.
TEST_F(CameraModes, APointOfInterestOffTheAxesTakesEachSidesFactorAndTheOffset) {
    using namespace game::camera_data;
    const vaddr c = camera(0), point = 0x80220000;
    // The two factors are close to degrees per radian but differ, so using the wrong side's factor
    // shifts the yaw by about 0.64 degrees, far more than the tolerance of 0.01.
    write_f32(poi_degrees_a, 57.0f);
    write_f32(poi_degrees_b, 58.0f);
    write_f32(poi_decay, 0.25f);
    put(c, cam::mode_flags, 0x400);
    put(c, cam::poi, point);
    // The points are 100 from the look-at with 60 of it along x, hence the share of 0.6. The
    // offset loses a quarter before it is added: 12 x 0.75 = 9.
    const float left = std::asin(-0.6f), right = std::asin(0.6f), offset = 12.0f * 0.75f;
    // Worked out, the rows expect about 225.7, 152.3 and 331.7. The last one comes out at -37.3 +
    // 9 = -28.3 before a full turn is added.
    const struct {
        float x, z, yaw;
    } cases[] = {
        {60, 80, 270.0f - left * 57.0f - 90.0f + offset},
        {-60, 80, 270.0f - right * 57.0f - 90.0f + offset},
        {60, -80, left * 58.0f + 90.0f - 90.0f + offset + 360.0f},  // below 0: a turn up
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.z);
        put(c, cam::reset_count, 1);
        put(c, cam::poi_yaw_offset, 12.0f);
        put_vec(c, cam::lookat, 0.0f, 0.0f, 0.0f);
        put_vec(c, cam::eye, 0.0f, 0.0f, 300.0f);
        write_f32(point, k.x);
        write_f32(point + 8, k.z);
        run(game::camera_mode_point_of_interest, c);
        EXPECT_NEAR(get(c, cam::yaw), k.yaw, 1e-2f);
    }
}

// Pivot mode: the factor's target by the situation, and the yaw turned by
// the sprung factor's share of the look-at's step as seen from the eye.
TEST_F(CameraModes, PivotTurnsByTheSprungShareOfTheLookAtsStep) {
    const vaddr c = camera(0);
    // Placement, height and follow are emptied out, because each could move the eye or the yaw
    // after the turn. What is left is the pivot's own arithmetic.
    neighbours.fake(game::fn::camera_place_collide);
    neighbours.fake(game::fn::camera_height_update);
    neighbours.fake(game::fn::camera_follow_update);
    const auto yaw_of = [&](float x, float z) {
        const vaddr v = 0x80231000;
        write_f32(v, x), write_f32(v + 4, 0.0f), write_f32(v + 8, z);
        call(game::yaw_deg_of_vec, v);
        return ctx.f0.fl;
    };
    // From the eye the look-at moves from yaw 225 to about 258.7, a step of 33.7. The wrap keeps
    // the step on the short way round should the two yaws lie on either side of 0.
    float step = yaw_of(100.0f, 20.0f) - yaw_of(100.0f, 100.0f);
    if (step > 180.0f) step -= 360.0f;
    if (step <= -180.0f) step += 360.0f;
    const struct {
        int16_t moving;
        uint32_t behaviour;
        // Behind offsets of 180 and 270 both give 0.5 and 200 gives 0.75, so the stronger pull
        // applies between those two ends and not at them. Behaviour bit 0x100000 gives 0.75 with
        // an offset of 0.
        float behind, target;
    } cases[] = {{0, 0xE, 200, 0.0f}, {1, 0x10000E, 0, 0.75f}, {1, 0xE, 200, 0.75f},
                 {1, 0xE, 270, 0.5f}, {1, 0xE, 180, 0.5f},      {1, 0xE, 100, 0.5f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.moving << " " << k.behaviour << " " << k.behind);
        put(c, cam::target_moving, k.moving);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::behind_yaw_offset, k.behind);
        // 0.3 lies between the target 0 and the targets 0.5 and 0.75, so the direction the factor
        // moves in shows which way it was pulled.
        put(c, cam::pivot_factor, 0.3f);
        put(c, cam::pivot_velocity, 0.0f);
        put(c, cam::yaw, 30.0f);
        put_vec(c, cam::eye, 0.0f, 0.0f, 0.0f);
        put_vec(c, cam::lookat_prev, 100.0f, 0.0f, 100.0f);
        put_vec(c, cam::lookat, 100.0f, 0.0f, 20.0f);
        run(game::camera_mode_pivot, c);
        EXPECT_EQ(get(c, cam::pivot_target), k.target);
        const float factor = get(c, cam::pivot_factor);
        EXPECT_NE(factor, 0.3f) << "sprung toward its target";
        EXPECT_EQ(factor < 0.3f, k.target < 0.3f);
        // The yaw is turned with the factor as it stands after the spring. With the 0.3 from
        // before the call the result would be off.
        EXPECT_NEAR(get(c, cam::yaw), 30.0f + step * factor, 1e-4f);
    }
}

// Away from the character's facing the orbit angle is the camera's yaw less
// the game's offset: the eye along its cosine in x and against its sine in z.
TEST_F(CameraModes, TheOrbitAngleFollowsTheYawOffTheAxes) {
    const vaddr c = camera(0);
    neighbours.fake(game::fn::camera_follow_update);
    // The offset is taken from the yaw in radians: 0.7 - 0.2 = 0.5. The eye then stands at about x
    // 273.3 and z -123.8.
    write_f32(game::camera_data::orbit_yaw_back, 0.2f);
    put(c, cam::mode_flags, 0x80);
    put(c, cam::reset_count, 1);
    put(c, cam::yaw_radians, 0.7f);
    put_vec(c, cam::lookat, 10.0f, 0.0f, 20.0f);
    // A base height of -100 puts the lowest allowed eye at -70, well below this orbit, so that
    // limit plays no part.
    put(c, cam::base_height, -100.0f);
    run(game::camera_mode_orbit, c);
    EXPECT_NEAR(get(c, cam::orbit_angle), 0.5f, 1e-6f);
    EXPECT_NEAR(get(c, cam::eye[0]), 10.0f + 300.0f * std::cos(0.5f), 1e-2f);
    EXPECT_NEAR(get(c, cam::eye[2]), 20.0f - 300.0f * std::sin(0.5f), 1e-2f);
}

// Builds the expected matrices with the game's own matrix routines in a scratch area of game
// memory. The view can then be compared bit for bit, with the same fixed-point rounding on both
// sides.
class CameraView : public CameraFixture {
protected:
    static constexpr vaddr expected = 0x80230000;
    static constexpr vaddr expected_record = 0x80230100;
    static constexpr vaddr factor = 0x80230200;

    // Degrees turn: the rotations the view multiplies on are not all the identity.
    void SetUp() override {
        CameraFixture::SetUp();
        plant_matrix_constants(rdram);
    }
    // The expected matrix times a factor built by `build`.
    template <typename Build>
    void times(Build build) {
        // The factor is built first and then multiplied onto the right of the expected matrix,
        // which is also the output. The order of successive calls matters, since these products do
        // not commute.
        build();
        call(game::util_mtx_fixed_concat, expected, factor, expected);
    }

    // Copies the 64 bytes of a fixed-point matrix as 32 halfwords: 16 integer halves, followed by
    // 16 fraction halves. The copy stays valid when a later run overwrites the matrix.
    std::array<uint16_t, 32> matrix(vaddr m) {
        std::array<uint16_t, 32> out;
        for (uint32_t i = 0; i < 32; i++) out[i] = read_u16(m + 2 * i);
        return out;
    }
    // Leaves the look-at matrix in the expected slot as well as returning it, so further factors
    // can be multiplied on. The up vector is (0, 1, 0).
    std::array<uint16_t, 32> look_at(const std::array<float, 3>& e, const std::array<float, 3>& l) {
        call(game::mtx_look_at_reflect, expected, expected_record, float_bits(e[0]), float_bits(e[1]), float_bits(e[2]),
             float_bits(l[0]), float_bits(l[1]), float_bits(l[2]), float_bits(0.0f), float_bits(1.0f), float_bits(0.0f));
        return matrix(expected);
    }
};

TEST_F(CameraView, TheMatrixIsTheLookAtOfEyeAndTarget) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 100.0f, 200.0f, 300.0f);
    put_vec(c, cam::lookat, 0.0f, 50.0f, 0.0f);
    put(c, cam::reset_count, 1);
    // With the parity at 1 the matrix is written 0x100 further on than in the tests that leave the
    // parity alone.
    write_u8(game::frame_parity, 1);
    run(game::camera_compute_view, c);
    EXPECT_EQ(matrix(matrices + 0x100), look_at({100, 200, 300}, {0, 50, 0}));
    EXPECT_EQ(get(state(0), ps::aim_eye[2]), 300.0f);
    EXPECT_EQ(get(c, cam::saved_eye[0]), 100.0f);
    EXPECT_EQ(get(c, cam::saved_lookat[1]), 50.0f);
}

// The roll of the 0x40000 view and the shake's offset are multiplied on
// after the look-at, each about its own axis.
TEST_F(CameraView, RollAndShakeOffsetFollowTheLookAt) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 100.0f, 200.0f, 300.0f);
    put_vec(c, cam::lookat, 0.0f, 50.0f, 0.0f);
    put_vec(c, cam::target_point, 0.0f, 50.0f, 0.0f);  // what the 0x40000 view looks at
    put(c, cam::reset_count, 1);
    // With a time step of 0 the roll spring cannot move, so the view is built with exactly 30
    // degrees.
    put(c, cam::time_step, 0.0f);
    put(c, cam::mode_flags, 0x40000);
    put(c, cam::roll, 30.0f);
    run(game::camera_compute_view, c);
    // Called for the matrix it leaves in the expected slot, the base that the roll is then
    // multiplied onto.
    look_at({100, 200, 300}, {0, 50, 0});
    times([&] { call(game::mtx_from_angles_fixed, factor, float_bits(0.0f), float_bits(0.0f), float_bits(30.0f)); });
    EXPECT_EQ(matrix(matrices), matrix(expected)) << "look-at x roll about z";

    put(c, cam::mode_flags, 0x8);
    run(game::camera_compute_view, c);
    // Saves the view as it is without a shake. The second comparison starts from this copy, so it
    // tests the shake alone and needs no knowledge of the rest of the view.
    const auto unshaken = matrix(matrices);
    write_f32(game::camera_data::view_shake_offsets, 5.0f);
    run(game::camera_compute_view, c);
    for (uint32_t i = 0; i < 32; i++) write_u16(expected + 2 * i, unshaken[i]);
    times([&] { call(game::mtx_translate_fixed, factor, float_bits(5.0f), float_bits(0.0f), float_bits(0.0f)); });
    EXPECT_EQ(matrix(matrices), matrix(expected)) << "then the shake's offset along x";
}

TEST_F(CameraView, ARewrittenLookAtInTheFrameIsUsed) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 100.0f, 200.0f, 300.0f);
    test::HookRecorder place(game::hooks::free_camera_place, [](uint8_t* rd, recomp_context* ctx) {
        const vaddr sp = static_cast<uint32_t>(ctx->r29);
        // Checks the frame layout the hook depends on. The eye lies at sp + 0xEC and the look-at
        // just before it at sp + 0xE0, so a shifted frame would fail here before the writes below
        // go astray.
        EXPECT_EQ(game::read_f32(rd, sp + 0xEC + 8), 300.0f);
        game::write_f32(rd, sp + 0xE0, 7.0f);
        game::write_f32(rd, sp + 0xE4, 8.0f);
        game::write_f32(rd, sp + 0xE8, 9.0f);
    });
    run(game::camera_compute_view, c);
    EXPECT_EQ(place.count(), 1u);
    EXPECT_EQ(static_cast<vaddr>(place.calls()[0].r16), c);
    EXPECT_EQ(get(state(0), ps::aim_lookat[1]), 8.0f);
    EXPECT_EQ(matrix(matrices), look_at({100, 200, 300}, {7, 8, 9}));
    // The aim runs from the aim's eye towards its look point: its heading
    // is the eye-to-look-point line's (the kick then sets its pitch).
    const float dx = get(state(0), ps::aim_lookat[0]) - get(state(0), ps::aim_eye[0]);
    const float dz = get(state(0), ps::aim_lookat[2]) - get(state(0), ps::aim_eye[2]);
    const float ax = get(state(0), ps::aim_direction[0]), az = get(state(0), ps::aim_direction[2]);
    // Guards the divisions below. Both headings are divided by their horizontal length, because
    // the kick changes the pitch and with it how much of the aim's length is horizontal.
    ASSERT_GT(std::hypot(ax, az), 0.0f);
    EXPECT_NEAR(ax / std::hypot(ax, az), dx / std::hypot(dx, dz), 1e-3f);
    EXPECT_NEAR(az / std::hypot(ax, az), dz / std::hypot(dx, dz), 1e-3f);
}

// Outside the aim view the side and height offsets ease on their own
// springs, then move eye and look-at alike: across the view by the side
// offset (two game-data angles off the view yaw), up by the height offset,
// and by the extra x and z offsets; both are written back.
TEST_F(CameraView, TheOffsetsEaseOnTheirOwnSpringsAndMoveEyeAndLookAt) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 100.0f, 200.0f, 300.0f);
    put_vec(c, cam::lookat, 10.0f, 50.0f, 20.0f);
    put(c, cam::mode_flags, 0x8);
    put(c, cam::side_offset, 12.0f);
    put(c, cam::side_offset_target, 30.0f);
    put(c, cam::height_offset, 7.0f);
    put(c, cam::height_offset_target, -9.0f);
    put(c, cam::aim_side_x, 3.0f);
    put(c, cam::aim_side_z, -4.0f);
    put(c, cam::view_yaw_radians, 0.9f);
    write_f32(cd::view_side_a, 0.3f);
    write_f32(cd::view_side_b, -0.2f);
    neighbours.fake(game::fn::spring_approach, 0);  // the offsets stay where they are
    run(game::camera_compute_view, c);

    const auto springs = neighbours.calls_to(game::fn::spring_approach);
    // Later springs may follow in the same call, so only the first two are pinned, in the order
    // side and then height.
    ASSERT_GE(springs.size(), 2u);
    EXPECT_EQ(springs[0].address("value"), c + cam::side_offset.offset);
    EXPECT_EQ(springs[0].address("velocity"), c + cam::side_offset_velocity.offset);
    EXPECT_EQ(springs[0].words({"target", "gain", "response"}), (std::vector<uint32_t>{
        std::bit_cast<uint32_t>(30.0f), std::bit_cast<uint32_t>(0.75f), std::bit_cast<uint32_t>(1.5f)}));
    EXPECT_EQ(springs[1].address("value"), c + cam::height_offset.offset);
    EXPECT_EQ(springs[1].address("velocity"), c + cam::height_offset_velocity.offset);
    EXPECT_EQ(springs[1].words({"target", "gain", "response"}), (std::vector<uint32_t>{
        std::bit_cast<uint32_t>(-9.0f), std::bit_cast<uint32_t>(0.75f), std::bit_cast<uint32_t>(2.5f)}));

    // The two angles enter differently: the sine takes 0.9 - 0.3 and the cosine 0.9 - (-0.2). That
    // gives 12 x sin 0.6, about 6.78, and 12 x cos 1.1, about 5.44, so the eye moves to roughly
    // (109.8, 207, 301.4).
    const float sx = 12.0f * std::sin(0.9f - 0.3f), sz = 12.0f * std::cos(0.9f + 0.2f);
    const std::array<float, 3> eye{100.0f + 3.0f + sx, 207.0f, 300.0f - 4.0f + sz};
    const std::array<float, 3> at{10.0f + 3.0f + sx, 57.0f, 20.0f - 4.0f + sz};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(get(c, cam::eye[i]), eye[i], 1e-3f) << "eye, axis " << i;
        EXPECT_NEAR(get(c, cam::lookat[i]), at[i], 1e-3f) << "look-at, axis " << i;
        EXPECT_EQ(get(state(0), ps::aim_eye[i]), get(c, cam::eye[i])) << "the view's eye is published";
        EXPECT_EQ(get(state(0), ps::aim_lookat[i]), get(c, cam::lookat[i]));
    }
    // The eye is saved before the offsets are added. Saving the shifted 207 would let the height
    // offset of 7 be added again on top of itself in a later frame.
    EXPECT_EQ(get(c, cam::saved_eye[1]), 200.0f) << "the committed eye is the one before the offsets";
}

TEST_F(CameraView, TheRecoilScalesByHalfOfOnePlusTheZoom) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 0.0f, 100.0f);
    put(c, cam::time_step, 0.0f);  // the roll spring stands still
    const struct {
        float zoom, roll;
    } cases[] = {{1.0f, 8.0f}, {0.5f, 6.0f}, {0.0f, 4.0f}};
    for (const auto& k : cases) {
        // The zoom is read from the viewport. The recoil of 8 is scaled by (1 + zoom) / 2, so a
        // zoom of 0.5 gives 8 x 0.75 = 6 and a zoom of 0 still leaves 4.
        write_f32(viewport_array + 0x84, k.zoom);
        // Both are written again for each row: the kick is added onto the roll, and the recoil
        // angle itself decays during the call.
        put(c, cam::roll, 0.0f);
        put(c, cam::recoil_roll, 8.0f);
        run(game::camera_compute_view, c);
        EXPECT_EQ(get(c, cam::roll), k.roll) << k.zoom;
    }
}

// Looking through the aim view, a kick steps through its kind's table;
// otherwise it decays, faster through the aim view.
TEST_F(CameraView, AFirstPersonKickStepsThroughItsTable) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0), table = 0x80231000;
    put_vec(c, cam::eye, 0.0f, 0.0f, 100.0f);
    put(c, cam::time_step, 0.0f);
    // The tables are found through an array of 4-byte addresses, so offset 4 is kind 1. The counts
    // are laid out the same way.
    write_u32(cd::recoil_tables + 4, table);
    write_u32(cd::recoil_counts + 4, 3);
    for (uint32_t i = 0; i < 3; i++) {
        // A step takes 24 bytes, with its three angles from 0xC on. Step 2 adds 0.5, 1.5 and 2.5
        // to the starting 1, 2 and 3, which gives the first row's 1.5, 3.5 and 5.5.
        write_f32(table + 24 * 2 + 0xC + 4 * i, 0.5f + static_cast<float>(i));
        write_f32(table + 24 * 3 + 0xC + 4 * i, 100.0f);  // past the count: never read
    }
    write_f32(cd::recoil_decay_aim, 0.5f);
    write_f32(cd::recoil_decay, 0.25f);
    struct Case {
        const char* name;
        uint8_t aiming, state, frame;
        std::array<float, 3> after;  // roll, pitch, yaw from 1, 2, 3
    } const cases[] = {
        {"the table's third step", 1, 2, 2, {1.5f, 3.5f, 5.5f}},
        {"past the table", 1, 2, 3, {1.0f, 2.0f, 3.0f}},
        {"decaying in the aim view", 1, 1, 0, {0.5f, 1.0f, 1.5f}},
        {"decaying outside it", 0, 2, 2, {0.75f, 1.5f, 2.25f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(state(0), ps::aim_requested, k.aiming);
        put(c, cam::recoil_state, k.state);
        put(c, cam::recoil_kind, 5);  // kind 1 by its low two bits
        put(c, cam::recoil_frame, k.frame);
        put(c, cam::recoil_roll, 1.0f);
        put(c, cam::recoil_pitch, 2.0f);
        put(c, cam::recoil_yaw, 3.0f);
        put(c, cam::roll, 0.0f);
        run(game::camera_compute_view, c);
        EXPECT_EQ((std::array{get(c, cam::recoil_roll), get(c, cam::recoil_pitch), get(c, cam::recoil_yaw)}), k.after);
    }
}

// A kick started outside the aim view steps through its table and ends
// there, adding none of its entries: the angles only decay.
TEST_F(CameraView, AKickOutsideTheAimViewStillAdvancesAndEnds) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0), table = 0x80231000;
    put_vec(c, cam::eye, 0.0f, 0.0f, 100.0f);
    put(c, cam::time_step, 0.0f);
    write_u32(cd::recoil_tables + 4, table);
    write_u32(cd::recoil_counts + 4, 3);
    // Fills the table with 40 and upwards, so a single entry added by mistake would swamp angles
    // that start at 1, 2 and 4.
    for (uint32_t i = 0; i < 18; i++) write_f32(table + 0xC + 4 * i, 40.0f + static_cast<float>(i));
    write_f32(cd::recoil_decay, 0.25f);
    put(state(0), ps::aim_requested, 0);
    put(c, cam::recoil_roll, 1.0f);
    put(c, cam::recoil_pitch, 2.0f);
    put(c, cam::recoil_yaw, 4.0f);
    call(game::camera_recoil_start, c, 1);
    const struct {
        uint8_t state, frame;
    } frames[] = {{2, 0}, {2, 2}, {0, 4}};  // two ticks a frame, three entries
    // The first frame leaves the counter at 0 and each later one adds two ticks. At 4 it is past
    // the three entries, so the state falls back to 0.
    for (const auto& f : frames) {
        run(game::camera_compute_view, c);
        EXPECT_EQ(get(c, cam::recoil_state), f.state);
        EXPECT_EQ(get(c, cam::recoil_frame), f.frame);
    }
    // Three decays by a quarter leave 0.75 cubed, 0.421875, of each angle. These are exact binary
    // fractions, which is why plain equality holds.
    EXPECT_EQ((std::array{get(c, cam::recoil_roll), get(c, cam::recoil_pitch), get(c, cam::recoil_yaw)}),
              (std::array{0.421875f, 0.84375f, 1.6875f}))
        << "three frames of decay by a quarter";
}

// Through the aim view the shake turns the view as well as moving it.
TEST_F(CameraView, AFirstPersonShakeTurnsThenMovesTheView) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 100.0f, 200.0f, 300.0f);
    put_vec(c, cam::lookat, 0.0f, 50.0f, 0.0f);
    put(c, cam::reset_count, 1);
    put(c, cam::time_step, 0.0f);
    put(state(0), ps::aim_requested, 1);
    // The six floats are three offsets followed by three angles: 5 along x and 30 degrees about z.
    const float shake[6] = {5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f};
    for (uint32_t i = 0; i < 6; i++) write_f32(game::camera_data::view_shake_offsets + 4 * i, shake[i]);
    run(game::camera_compute_view, c);
    const vaddr turn = 0x80230300;
    look_at({100, 200, 300}, {0, 50, 0});
    call(game::mtx_from_angles_fixed, turn, float_bits(0.0f), float_bits(0.0f), float_bits(30.0f));
    call(game::mtx_translate_fixed, factor, float_bits(5.0f), float_bits(0.0f), float_bits(0.0f));
    // The turn and the offset are combined first and the look-at is multiplied by their product.
    // With the two the other way round, the offset would itself be turned by the 30 degrees.
    call(game::util_mtx_fixed_concat, turn, factor, factor);
    call(game::util_mtx_fixed_concat, expected, factor, expected);
    EXPECT_EQ(matrix(matrices), matrix(expected)) << "look-at x (the shake's turn x its offset)";
}

TEST_F(CameraView, ReduceMotionSpringsTheSwayToNothing) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 0.0f, 100.0f);
    put(c, cam::reset_count, 1);
    put(c, cam::condition_flags, 0x1);
    // Puts the eye 10 below the surface. The reset count makes the amplitude arrive at its target
    // in a single call, with no springing.
    put(c, cam::eye[1], -10.0f);
    put(c, cam::surface_height, 0.0f);
    run(game::camera_sway_apply, c);
    EXPECT_EQ(get(c, cam::sway_amplitude), camera_planted::sway_still);

    test::HookRecorder no_sway(game::hooks::reduce_motion_no_sway, [](uint8_t*, recomp_context* ctx) { ctx->f2.fl = 0.0f; });
    run(game::camera_sway_apply, c);
    ASSERT_EQ(no_sway.count(), 1u);
    // The recorder holds the registers as they were before the hook's own change. It therefore
    // shows the game's target in f2, while the amplitude below follows the 0 that the hook put
    // there.
    EXPECT_EQ(no_sway.calls()[0].f2.fl, camera_planted::sway_still);
    EXPECT_EQ(no_sway.calls()[0].r8, 1) << "t0 holds the reset byte";
    EXPECT_EQ(get(c, cam::sway_amplitude), 0.0f);
}

TEST_F(CameraView, TheWord8000PutsTheKickRotationOnTwice) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 0.0f, 100.0f);
    put(c, cam::time_step, 0.0f);
    put(c, cam::mode_flags, 0x8000);
    put(c, cam::recoil_yaw, 10.0f);
    // A yaw of 10 put on twice must equal a yaw of 20 put on once. The second run uses plain mode
    // 0x8 with the doubled angle as the reference.
    run(game::camera_compute_view, c);
    const auto twice = matrix(matrices);
    put(c, cam::mode_flags, 0x8);
    put(c, cam::recoil_yaw, 20.0f);
    run(game::camera_compute_view, c);
    const auto once_doubled = matrix(matrices);
    for (uint32_t i = 0; i < 16; i++) {
        // Joins each integer half to its fraction half, 16 places further on, into one 16.16
        // value. Comparing the halves separately would fail where a tiny difference carries into
        // the integer part.
        const int32_t a = (static_cast<int16_t>(twice[i]) << 16) | twice[16 + i];
        const int32_t b = (static_cast<int16_t>(once_doubled[i]) << 16) | once_doubled[16 + i];
        // Two fixed-point products round differently from one, so 64 units are allowed, about
        // 0.001 in 16.16.
        EXPECT_NEAR(a, b, 64) << i;
    }
}

} // namespace camera_probe_test
