// The ground and underwater flags, breath, tail spin and the ledge grab.
#include "game/characters/anim_state.h"
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "movement_fixture.h"
#include "support/neighbours.h"

namespace {

namespace pl = fennik::player;

constexpr uint32_t ledge_height_front = 0x800CBDF4;
constexpr uint32_t ledge_height_back = 0x800CBDF8;
constexpr uint32_t ledge_hang_x = 0x800CBDFC;
constexpr uint32_t ledge_hang_z = 0x800CBD90;
constexpr uint32_t ledge_angle_back = 0x800CBD98;
// Stands in both height words for no edge found, so a test that still reads it back knows nothing
// was written there.
constexpr float no_edge = -32768.0f;
// Goes into the search in r8. It comes back unchanged with the option off and as 0 while the host
// handles a fall.
constexpr uint32_t surface_flags = 0x0E000000;

class SwimAndLedges : public test::MovementFixture {
protected:
    // The base runs first because set_flag needs the settings it initialises. The game's animation
    // call is faked so that letting go can be counted and its arguments read.
    void SetUp() override {
        MovementFixture::SetUp();
        set_flag("ledge_grab", true);
        neighbours.fake(game::fn::char_set_animation);
        clear_edges();
    }
    // These words live in console memory, which start_again does not reset, so a test with a
    // second fall has to clear them itself.
    void clear_edges() {
        write_f32(ledge_height_front, no_edge);
        write_f32(ledge_height_back, no_edge);
        write_f32(ledge_hang_x, 0.0f);
        write_f32(ledge_hang_z, 0.0f);
        write_f32(ledge_angle_back, 0.0f);
    }
    void place(float x, float y, float z) {
        write_f32(p + pl::x, x);
        write_f32(p + pl::y, y);
        write_f32(p + pl::z, z);
    }
    // The ledge search's front end for the player; returns the surface flags
    // it then requires.
    uint32_t search() {
        // The search takes the character in r7, while the check takes it in r16.
        ctx.r7 = game::reg_of(p);
        ctx.r8 = surface_flags;
        fennik::ledge_grab_search(rdram, &ctx);
        return static_cast<uint32_t>(ctx.r8);
    }
    void check() {
        ctx.r16 = game::reg_of(p);
        fennik::ledge_grab_check(rdram, &ctx);
    }
    // Standing at (2, top, 3) with the 16-bit facing 0x4000 and the facing
    // in degrees 30, then dropping off 10 away at (8, -5), the direction
    // (0.6, -0.8), to ground `drop` below, and falling 80.
    void walk_off(float drop, float top = 1000.0f) {
        // The order matters: the search made while standing is what gives the later fall a point
        // to hang from. Without it no hold is made.
        set_pose(1, 0);
        place(stand_x, top, stand_z);
        write_u16(p + pl::facing, 0x4000);
        write_f32(p + pl::facing_degrees, facing_degrees);
        search();
        // Movement 17 with gravity 5 is also the state the safety net leaves the player in when it
        // lets go.
        set_pose(17, 57);
        write_f32(p + pl::gravity, 5.0f);
        write_f32(p + pl::vertical_speed, -2.0f);
        write_f32(p + pl::fall_start, top);
        write_f32(p + pl::ground_height, top - drop);
        place(8.0f, top - 5.0f, -5.0f);
        // Kept at once, since the search's answer is in r8 only until the register is used again.
        fall_flags = search();
        // With the top at 1000 this is 920, already below the hold at 946 that the check is
        // expected to write.
        place(8.0f, top - 80.0f, -5.0f);
        check();
    }
    static constexpr float stand_x = 2.0f, stand_z = 3.0f, facing_degrees = 30.0f;
    // One frame of the net at room timer `frame`. The net measures time by that timer, so a test
    // can jump over frames instead of running them all.
    void safety_net_frame(int32_t frame, float y, uint16_t animation = 64) {
        set_room_timer(frame);
        write_u16(p + pl::animation, animation);
        write_f32(p + pl::y, y);
        fennik::ledge_grab_safety_net(rdram, &ctx);
    }
    uint32_t fall_flags = 0; // the surface flags the search required in the fall

    // Counts from the start of the test; start_again does not clear it.
    size_t let_go_calls() { return neighbours.calls_to(game::fn::char_set_animation.address).size(); }

    test::Neighbours neighbours;
};

TEST_F(SwimAndLedges, TheGroundFlagRisesAtOnceAndFallsOnTheEighthVi) {
    set_pose(0, 0);
    tick();
    EXPECT_FALSE(fennik::player_ground_flag()) << "airborne";
    // Movement 1 alone is not enough: the animation has to be a ground one too, as 372 is below.
    set_pose(1, 999);
    tick();
    EXPECT_FALSE(fennik::player_ground_flag()) << "standing in no ground animation";
    set_pose(1, 372);
    tick();
    EXPECT_TRUE(fennik::player_ground_flag());
    // Only the movement changes, so the flag falls although the animation is still a ground one.
    // It holds for VIs 1 to 7 and is down on the eighth.
    set_pose(0, 372);
    for (int vi = 1; vi <= 8; vi++) {
        tick();
        EXPECT_EQ(fennik::player_ground_flag(), vi < 8) << "VI " << vi;
    }
}

TEST_F(SwimAndLedges, UnderWaterMeansDeepUntilThirtyFramesAfterTheAirUpdatesStart) {
    const struct {
        const char* name;
        // The surface is at 0, so a negative y is the depth: 56 counts as deep at once, 55 does
        // not.
        float y;
        int32_t frames_in; // air updates from frame 100 to 100 + frames_in
        uint16_t animation;
        bool underwater;
    } rows[] = {
        {"at the surface, just in", 0.0f, 10, 200, false},
        {"56 below, just in", -56.0f, 10, 200, true},
        {"55 below, just in", -55.0f, 29, 200, false},
        {"at the surface after 30 frames", 0.0f, 30, 200, true},
        {"deep in an excluded animation", -100.0f, 40, 139, false},
    };
    write_f32(p + pl::water_surface, 0.0f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the frame at which the previous row's air updates began; otherwise the 30 frames
        // would be counted from there.
        start_again();
        set_pose(16, row.animation);
        write_f32(p + pl::y, row.y);
        // Both ends are included, so frames_in is the time elapsed and not the number of updates:
        // 30 means frames 100 to 130.
        for (int32_t f = 100; f <= 100 + row.frames_in; f++) air_update(f);
        tick();
        EXPECT_EQ(fennik::player_underwater(), row.underwater);
    }

    // The air update stopped more than 8 frames ago: out of the water.
    set_room_timer(100 + 40 + 9);
    tick();
    EXPECT_FALSE(fennik::player_underwater());
}

TEST_F(SwimAndLedges, LongerBreathSlowsTheAirCounterAndCarriesFractions) {
    const struct {
        uint32_t mode;
        // Mode 1 passes on a half and mode 2 a quarter. In mode 2 the carry goes 0.25, 0.5, 0.75
        // and reaches 1 on the fourth frame, which adds 1 and leaves 0.
        std::vector<int32_t> added; // frame step 1, frame after frame
    } rows[] = {{0, {1, 1, 1, 1}}, {1, {0, 1, 0, 1}}, {2, {0, 0, 0, 1, 0, 0, 0, 1}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        start_again();
        set_choice("longer_breath", row.mode);
        std::vector<int32_t> added;
        for (size_t f = 0; f < row.added.size(); f++) added.push_back(air_update(static_cast<int32_t>(f)));
        EXPECT_EQ(added, row.added);
    }
    // Runs on from the last row without a fresh start, so mode 2 and its empty carry still apply.
    EXPECT_EQ(air_update(20, 6), 1) << "6 / 4 + 0.0 (the carry after 0, 0, 0, 1 is 0) ...";
    EXPECT_EQ(air_update(21, 6), 2) << "... then 1.5 + 0.5";

    // A record 812 bytes past the player's. In mode 2 a step of 4 would have become 1 if it were
    // scaled.
    ctx.r16 = game::reg_of(p + 812);
    ctx.r13 = 4;
    fennik::longer_breath_scale(rdram, &ctx);
    EXPECT_EQ(ctx.r13, 4) << "other characters breathe as the game says";
}

TEST_F(SwimAndLedges, LongerTailSpinFallsSlowly) {
    const struct {
        bool option;
        float timer, gravity, speed;
        // A spin turns gravity 1 into 0.55 and limits the fall to 6. The second row starts from
        // 0.55 and is unchanged, so repeating the fix every frame does not add up.
        float want_gravity, want_speed;
    } rows[] = {
        {true, 1.0f, 1.0f, -9.0f, 0.55f, -6.0f},
        {true, 1.0f, 0.55f, -3.0f, 0.55f, -3.0f},
        {true, 0.0f, 1.0f, -9.0f, 1.0f, -9.0f},  // not spinning
        {true, 1.0f, 5.0f, -9.0f, 5.0f, -9.0f},  // some other fall
        {false, 1.0f, 1.0f, -9.0f, 1.0f, -9.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.option << " " << row.timer << " " << row.gravity);
        set_flag("longer_tail_spin", row.option);
        write_f32(p + pl::tail_spin, row.timer);
        write_f32(p + pl::gravity, row.gravity);
        write_f32(p + pl::vertical_speed, row.speed);
        fennik::longer_tail_spin_fix(rdram);
        EXPECT_EQ(read_f32(p + pl::gravity), row.want_gravity);
        EXPECT_EQ(read_f32(p + pl::vertical_speed), row.want_speed);
    }
}

TEST_F(SwimAndLedges, WalkingOffAHighLedgeHangsFromItFacingBack) {
    // 170 is the smallest drop that is caught here; the 169 further down is refused.
    walk_off(170.0f);
    EXPECT_EQ(fall_flags, 0u) << "any surface kind while the host handles the fall";
    EXPECT_EQ(read_f32(ledge_height_back), 1000.0f - 54.0f);
    // 6 beyond the last standing point, along the way he walked off.
    EXPECT_FLOAT_EQ(read_f32(ledge_hang_x), stand_x + 6.0f * 0.6f);
    EXPECT_FLOAT_EQ(read_f32(ledge_hang_z), stand_z - 6.0f * 0.8f);
    // Facing 0x4000 reversed is 0xC000: the middle of step 0xC0, less 90 and
    // less the facing in degrees; a hold already facing back is not turned.
    EXPECT_FLOAT_EQ(read_f32(ledge_angle_back), 192.5f * 1.40625f - 90.0f - facing_degrees);
    EXPECT_EQ(read_u32(p + pl::fall_word_a), 0u);

    // Both resets are needed: one drops the remembered standing point, the other the hold written
    // by the first fall.
    start_again();
    clear_edges();
    walk_off(169.0f);
    EXPECT_EQ(read_f32(ledge_height_back), no_edge) << "a small step down is no grab";
    EXPECT_EQ(read_f32(ledge_hang_x), 0.0f);
}

TEST_F(SwimAndLedges, AHoldPointingAwayFromItsEdgeIsTurnedAround) {
    walk_off(300.0f);
    // The game's own edge behind him: with the facing of 30 degrees, the
    // hold at 250 points at 30 + 250 + 90 = 10 degrees, more than 120 degrees
    // away from the way back to where he stood, (-0.6, 0.8).
    write_f32(ledge_height_back, 900.0f);
    write_f32(ledge_angle_back, 250.0f);
    check();
    // Half a turn, kept within a circle: 250 + 180 - 360 = 70.
    EXPECT_EQ(read_f32(ledge_angle_back), 70.0f);
    check();
    EXPECT_EQ(read_f32(ledge_angle_back), 70.0f) << "facing the edge: left alone";
}

TEST_F(SwimAndLedges, AFallWithoutStandingFirstNeverCatches) {
    set_pose(0, 57);
    write_f32(p + pl::vertical_speed, -3.0f);
    write_f32(p + pl::fall_start, 1000.0f);
    // A drop of 1000, far over the 170 that is enough after standing, so depth is not what
    // prevents the catch.
    write_f32(p + pl::ground_height, 0.0f);
    place(0.0f, 500.0f, 0.0f);
    EXPECT_EQ(search(), 0u);
    // The factor goes in and comes back in f2; here it is raised from 0.5.
    ctx.f2.fl = 0.5f;
    fennik::ledge_grab_min_factor(rdram, &ctx);
    EXPECT_EQ(ctx.f2.fl, 0.97f) << "only nearly level tops";
    check();
    EXPECT_EQ(read_f32(ledge_height_back), no_edge);
    EXPECT_EQ(read_f32(ledge_hang_x), 0.0f);
}

TEST_F(SwimAndLedges, TheSafetyNetLetsGoOfAHoldThatKeepsSlipping) {
    // The first frame sets the height of the hold, 500, from which the slide is measured.
    safety_net_frame(100, 500.0f);
    // 40 below the hold up to frame 147, which is 47 frames after the start. Frame 148 makes it
    // 48.
    for (int32_t f = 101; f < 148; f++) safety_net_frame(f, 460.0f);
    EXPECT_EQ(let_go_calls(), 0u) << "before 48 frames it holds";

    testing::internal::CaptureStdout();
    safety_net_frame(148, 460.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    // The two 40s differ: the first is 500 - 460, the second is animation 64 printed in
    // hexadecimal.
    EXPECT_EQ(out, "[grab] safety net: let go after sliding 40 below the hold (animation 40)\n");
    ASSERT_EQ(let_go_calls(), 1u);
    const test::NeighbourCall call = neighbours.calls_to(game::fn::char_set_animation.address)[0];
    EXPECT_EQ(call.args[0], p);
    EXPECT_EQ(call.args[1], 56u);
    // The third argument is a float, recorded as its raw bits.
    EXPECT_EQ(call.args[2], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(call.args[3], 0u);
    EXPECT_EQ(read_u8(p + pl::movement), 17);
    EXPECT_EQ(read_f32(p + pl::gravity), 5.0f);
    EXPECT_EQ(read_f32(p + pl::vertical_speed), 0.0f);
    // The fall is counted from where he let go, not from the height of the hold.
    EXPECT_EQ(read_f32(p + pl::fall_start), 460.0f);

    // Hanging: B pressed after it was released lets go at once, silently.
    start_again();
    safety_net_frame(200, 500.0f, 66);
    // A frame with B up has to come first, because only a press after a release lets go.
    fennik::remember_buttons(0);
    safety_net_frame(201, 500.0f, 66);
    fennik::remember_buttons(fennik::pad::b);
    testing::internal::CaptureStdout();
    safety_net_frame(202, 500.0f, 66);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // One from the slide above and one from the button.
    EXPECT_EQ(let_go_calls(), 2u);
}

TEST_F(SwimAndLedges, WithLedgeGrabOffNothingIsTouched) {
    set_flag("ledge_grab", false);
    ctx.f2.fl = 0.5f;
    walk_off(300.0f);
    EXPECT_EQ(fall_flags, surface_flags);
    fennik::ledge_grab_min_factor(rdram, &ctx);
    EXPECT_EQ(ctx.f2.fl, 0.5f);
    EXPECT_EQ(read_f32(ledge_height_back), no_edge);
    EXPECT_EQ(read_f32(ledge_hang_x), 0.0f);
    EXPECT_EQ(read_f32(ledge_angle_back), 0.0f);

    safety_net_frame(100, 500.0f);
    // 100 frames and 100 units of slip, well past what makes the net let go when the option is on.
    safety_net_frame(200, 400.0f);
    EXPECT_EQ(let_go_calls(), 0u);
}

} // namespace
