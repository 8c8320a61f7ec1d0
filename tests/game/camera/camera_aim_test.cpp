// The aim camera: R entering and leaving the aim mode frame by frame, the
// aim distances and entry targets by weapon kind, the aim step's turning,
// limits and publishing, and the registers each host hook point hands over.
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "camera_fixture.h"
#include "game/camera/camera.h"
#include "game/hud/trig.h"
#include "game/characters/visibility.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "support/hook_recorder.h"

namespace camera_aim_test {

using game::vaddr;
using namespace test;

// Runs the aim camera's routines against seeded memory: a test puts camera, character and player
// state fields, calls the toggle, begin, step, release or distance routine, and compares the
// fields that come out. The look state ties the routines together: 0 is no aim, 1 entering, 2
// aiming and 3 leaving. A played frame runs the toggle first and the aim step after it, since the
// toggle opens and closes the mode whose look the step carries forward. Calls that leave the
// camera are faked and recorded, so tests can count them and read their arguments. Hook recorders
// capture the registers at the host's hook points and may change them to show that the routine
// takes the change up.
constexpr uint16_t R = 0x0010, Z = 0x2000;
// Degrees per unit of stick per tick, written to both stick rate constants. A step covers 2 ticks,
// so a stick of 10 turns 10 x 0.1 x 2 = 2 degrees.
constexpr float stick_rate = 0.1f;

// Shared ground for the aim tests. SetUp fills the constants the aim code reads from memory with
// plain values, mostly 1 or true degree factors, so that expected results can be worked out by
// hand; a test that cares about one constant overwrites it afterwards.
class CameraAim : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        using namespace game::camera_data;
        // The degree to radian factor. The game keeps a separate constant for each use, and all
        // get the same value here, so a test that must tell two of them apart has to change one
        // itself, as the reset test does with aim_begin_radians.
        const float radians = std::numbers::pi_v<float> / 180.0f;
        for (vaddr a : {aim_begin_radians, aim_enter_distance_radians, aim_enter_height_radians,
                        aim_enter_reset_radians, aim_enter_radians, aim_reset_radians, aim_distance_radians,
                        aim_height_radians, aim_yaw_radians, scope_facing_radians}) {
            write_f32(a, radians);
        }
        for (uint32_t i = 0; i < 4; i++) write_f32(scope_direction_radians + 4 * i, radians);
        for (uint32_t i = 0; i < 3; i++) {
            // Three pairs, 8 bytes apart: a factor, then its phase 4 bytes later. With the phases
            // at zero the aim point follows the plain sine and cosine of the angles.
            write_f32(aim_point_factors + 8 * i, radians);
            write_f32(aim_point_factors + 8 * i + 4, 0.0f);
        }
        // Six equal dampings hide which spring reads which slot; the damping test gives each slot
        // its own value for that reason.
        for (uint32_t i = 0; i < 6; i++) write_f32(aim_dampings + 4 * i, 9.0f);
        write_f32(aim_threshold_in, 1.0f);
        write_f32(aim_threshold_out, 1.0f);
        write_f32(aim_probe_extent, 500.0f);
        write_f32(aim_kind3_pitch, 1.0f);
        write_f32(aim_stick_rate, stick_rate);
        write_f32(aim_stick_rate_plain, stick_rate);
        // Scales of 1 leave the aim turn and the recoil unchanged, so recoil counter 0x0300 counts
        // as exactly 3 degrees.
        write_f32(aim_turn_scale, 1.0f);
        write_f32(aim_recoil_scale, 1.0f);
        write_f32(aim_recoil_keep, 1.0f);
        write_f32(aim_leave_threshold, 5.0f);
        // Faked so that fades, overlay starts and the event that ends them are recorded as calls
        // instead of running.
        neighbours.fake(game::fn::char_fade);
        neighbours.fake(game::fn::camera_mode_overlays_start);
        neighbours.fake(game::fn::broadcast_event33_all);
        enter(game::fn::camera_aim_step.address, game::camera_aim_step);
        enter(game::fn::camera_aim_toggle.address, game::camera_aim_toggle);

        c = camera(0), ch = character(0), s = state(0);
        // The eye stands 300 in front of the look-at point along z at the same height, and the
        // character faces 90. The common entry yaw of 270 follows from that facing: 90 - 180 =
        // -90, wrapped to 270.
        put_vec(c, cam::eye, 0, 50, 300);
        put_vec(c, cam::eye_prev, 0, 50, 300);
        put_vec(c, cam::lookat, 0, 50, 0);
        put(ch, chr::facing, 90.0f);
    }

    // Writes the signed stick bytes that follow the 16-bit button word of the first pad. The cast
    // keeps the two's complement pattern, so -10 is stored as 0xF6.
    void stick(int8_t x, int8_t y) {
        write_u8(pads + 2, static_cast<uint8_t>(x));
        write_u8(pads + 3, static_cast<uint8_t>(y));
    }
    // The camera already aiming with kind k, its turn on entry done.
    void aiming(uint8_t kind) {
        // The fields a finished entry leaves, put directly so that a test need not run the 30
        // entry frames first. R has to be held as well, or the release check would end the look on
        // the first step.
        put(c, cam::mode_flags, 0x100);
        put(c, cam::aim_kind, kind);
        put(c, cam::aim_look_state, 2);
        put(c, cam::aim_turn_on_entry, 1);
        hold(0, R);
    }
    // Rebuilds the fixture inside a test so that a table row does not inherit fields from the row
    // before. It must come first in the row, because it discards whatever was put earlier and
    // restores the default constants.
    void fresh() {
        TearDown();
        SetUp();
    }
    void toggle() { run(game::camera_aim_toggle, c); }
    void aim_step() { run(game::camera_aim_step, c); }

    // Addresses of the first camera, character and player state, valid only after SetUp has filled
    // them in.
    vaddr c = 0, ch = 0, s = 0;
};

// One frame of input and what the toggle leaves.
struct ToggleFrame {
    // Held and pressed are separate inputs: held goes to the pad, pressed to the camera's own
    // record of new presses. Keeping them apart lets a frame hold R without a fresh press.
    uint16_t held, pressed;
    uint8_t life;
    uint32_t mode_flags;
    int16_t look;
};

TEST_F(CameraAim, OnlyAFreshPressOnAnAllowedFrameEntersAim) {
    // Given a value of its own before entry, so that the last check can tell a kept profile from
    // one that was overwritten.
    put(c, cam::view_profile, 2);
    const ToggleFrame frames[] = {
        {R, R, 0, 1, 0},      // refused: the character is dead
        {R, 0, 6, 1, 0},      // R still held, no new press
        {0, 0, 6, 1, 0},      // let go
        {R, R, 6, 0x100, 1},  // a fresh press enters
        {R, 0, 6, 0x100, 1},  // holding keeps it
    };
    // State carries over from frame to frame on purpose. Frame 0 presses R with life 0 and is
    // refused; frame 1 has life 6 and R still held but no press, and must stay at mode 1, which
    // shows that a refused press is not remembered.
    for (size_t f = 0; f < std::size(frames); f++) {
        hold(0, frames[f].held);
        press(c, frames[f].pressed);
        put(ch, chr::life, frames[f].life);
        toggle();
        EXPECT_EQ(get(c, cam::mode_flags), frames[f].mode_flags) << "frame " << f;
        EXPECT_EQ(get(c, cam::aim_look_state), frames[f].look) << "frame " << f;
    }
    EXPECT_EQ(get(c, cam::target_kind), 4u) << "the aim mode's kind";
    EXPECT_EQ(get(c, cam::view_profile), 2) << "the aim mode keeps the view profile";
}

TEST_F(CameraAim, ATakenAimSlotStartsNothing) {
    // Slot 1 is the one the aim mode is saved in. The press is otherwise valid, so the occupied
    // slot is the only reason to refuse, and the timer staying at 0 instead of 60 shows that the
    // begin routine did not run.
    put(c, cam::save_slot_used[1], 1);
    hold(0, R);
    press(c, R);
    toggle();
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::aim_look_state), 0);
    EXPECT_EQ(get(c, cam::aim_timer), 0) << "no aim begin";
}

TEST_F(CameraAim, RefusalsKeepTheCameraAsItIs) {
    const struct {
        const char* why;
        // Applies one refusing condition on top of the neutral state the loop restores.
        std::function<void()> set;
    } cases[] = {
        {"mode bit 7", [&] { put(c, cam::mode_flags, 0x81); }},
        {"behaviour bit 24", [&] { put(c, cam::behaviour_flags, 0x0100000E); }},
        {"in the air", [&] { put(ch, chr::floor_dist, 20.0f); }},
        {"carried", [&] { put(ch, chr::owner, 3); }},
        {"busy with an unscoped kind", [&] { put(ch, chr::action_hold, 4); }},
        {"running in movement mode 1", [&] { put(s, ps::movement_mode, 0x21), put(ch, chr::speed, 16.0f); }},
        {"contact hook", [&] { put(s, ps::contact_hook, 1); }},
    };
    for (const auto& k : cases) {
        // Undoes the conditions of the previous case, so that one reason at a time is tested.
        // Without this a later case could pass because of a condition left over from an earlier
        // one.
        put(c, cam::mode_flags, 1), put(c, cam::behaviour_flags, 0xE);
        put(ch, chr::floor_dist, 0.0f), put(ch, chr::owner, 0), put(ch, chr::action_hold, 0);
        put(ch, chr::speed, 0.0f), put(s, ps::movement_mode, 0), put(s, ps::contact_hook, 0);
        k.set();
        hold(0, R);
        press(c, R);
        toggle();
        // Compared with the aim mode rather than with 1, because the first case starts from 0x81
        // and keeps that.
        EXPECT_NE(get(c, cam::mode_flags), 0x100u) << k.why;
        EXPECT_EQ(get(c, cam::aim_look_state), 0) << k.why;
    }
}

// For the scoped kind the body's yaw of 0 is in 16-bit units, 65536 to a turn: 0 - 0x1000 + 0xC000
// = 0xB000, and 45056 x 360 / 65536 = 247.5 degrees.
TEST_F(CameraAim, EntryTargetsAndDistancesByKind) {
    const struct {
        uint8_t kind;
        uint32_t room;
        float yaw, pitch, height_target, side;
    } cases[] = {
        {0, 1, 270, 0, 25, 0},       // facing - 180
        {15, 1, 315, 27, 10, 0},     // facing + 225, pitch 27
        {52, 1, 270, 0, 80, 7},      // the wanted side offset is kept
        {59, 65, 247.5f, 0, -12, -28},  // scoped: the body's yaw less the aim turn
        {59, 1, 247.5f, 0, 5, 0},
    };
    for (const auto& k : cases) {
        fresh();
        write_u32(game::current_room, k.room);
        put(c, cam::aim_kind, k.kind);
        put(c, cam::wanted_side_offset, 7.0f);
        put(ch, chr::yaw, 0);  // facing 90
        put(s, ps::aim_turn, 0x1000);
        // Taken just before the run so that the check below counts only the starts this row
        // causes.
        const size_t overlays = neighbours.count(game::fn::camera_mode_overlays_start);
        // The begin routine has to save this 300 as the entry distance before it sets the follow
        // distance to 110. In the opposite order the entry distance would read 110 and leaving the
        // aim could not restore the old view.
        put(c, cam::follow_distance, 300.0f);
        put(c, cam::distance, 300.0f);
        run(game::camera_aim_begin, c);
        EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), k.yaw) << int(k.kind);
        EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), k.pitch) << int(k.kind);
        EXPECT_FLOAT_EQ(get(c, cam::height_offset_target), k.height_target) << int(k.kind);
        EXPECT_FLOAT_EQ(get(c, cam::wanted_side_offset), k.side) << int(k.kind);
        // Entry uses 110 for each kind in the table; the kind's own distance comes with the aiming
        // frames, for example 75 for kind 5.
        EXPECT_FLOAT_EQ(get(c, cam::aim_distance), 110.0f) << "entry distance, kind " << int(k.kind);
        EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 110.0f);
        EXPECT_FLOAT_EQ(get(c, cam::aim_entry_distance), 300.0f);
        EXPECT_EQ(get(c, cam::aim_look_state), 1);
        EXPECT_EQ(get(c, cam::aim_timer), 60);
        EXPECT_EQ(neighbours.count(game::fn::camera_mode_overlays_start) - overlays, k.kind == 59 ? 1u : 0u)
            << "scoped kinds start their overlays";
    }
}

// Follows one aim from press to popped slot with the routines in frame order. The look state
// should go 0, 1, 2, 3 and back to 0, and the mode itself ends only at the toggle after that.
TEST_F(CameraAim, PressHoldReleaseRunsTheWholeLook) {
    put(c, cam::aim_kind, 5);
    put(c, cam::follow_distance, 300.0f);
    hold(0, R);
    press(c, R);
    toggle();
    ASSERT_EQ(get(c, cam::aim_look_state), 1);
    // R stays held but is no longer a new press, as on the frames after a real button press.
    press(c, 0);
    // 60 ticks of entry at 2 ticks a frame; the frame the timer runs out
    // ends the step before the closing stages.
    int frames = 0;
    // The frame limit ends the loop if the look never leaves the entering state, so that a failure
    // shows up as a wrong count and not as a hang.
    while (get(c, cam::aim_look_state) == 1 && frames < 100) {
        // A marker the closing stages would overwrite with the yaw in radians. It is put again
        // before each frame, so the value seen after the loop speaks for the expiry frame alone.
        put(c, cam::yaw_radians, -1.0f);
        toggle();
        aim_step();
        frames++;
    }
    // The timer starts at 60 and loses 2 a step: 60 / 2 = 30 frames.
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(get(c, cam::aim_look_state), 2);
    EXPECT_EQ(get(c, cam::yaw_radians), -1.0f) << "no closing stages on the expiry frame";
    EXPECT_EQ(get(s, ps::aim_look), 1);

    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_distance), 75.0f) << "the kind's distance from the first aiming frame";

    // Releasing R moves the look to leaving and sets the distance to 200 first. The 300 saved at
    // entry comes back only once the yaw has returned to where the aim began.
    hold(0, 0);
    toggle();
    aim_step();
    EXPECT_EQ(get(c, cam::aim_look_state), 3);
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 200.0f) << "released";
    // Puts the camera at its entry yaw by hand, so that the return is complete on the next step
    // whatever the springs would need.
    put(c, cam::yaw, get(c, cam::aim_entry_yaw));
    toggle();
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 300.0f) << "back at the entry yaw: the entry distance";
    EXPECT_EQ(get(c, cam::aim_look_state), 0);
    // The step above ended the look but left the aim mode on. This toggle sees look state 0, pops
    // the saved mode 1 and frees the slot.
    toggle();
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "the aim slot is popped";
    EXPECT_EQ(get(c, cam::save_slot_used[1]), 0);
    EXPECT_EQ(get(c, cam::occlusion_idle), 1);
    EXPECT_EQ(get(c, cam::depth_row_countdown), 2);
}

TEST_F(CameraAim, ReleaseRestoresDistanceAndHeightAtOnce) {
    aiming(5);
    // The entry profile is stored as a float and has to come back as the integer profile 3.
    put(c, cam::aim_entry_profile, 3.0f);
    hold(0, 0);
    run(game::camera_aim_release_check, c);
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 200.0f);
    EXPECT_FLOAT_EQ(get(c, cam::height_setting), 100.0f);
    EXPECT_EQ(get(c, cam::view_profile), 3);
    EXPECT_EQ(get(c, cam::aim_look_state), 3);
    const auto fades = neighbours.calls_to(game::fn::char_fade);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].words({"command", "level", "speed", "view"}),
              (std::vector<uint32_t>{2, 255, 32, static_cast<uint32_t>(get(c, cam::camera_index))}))
        << "the followed character fades in on this camera's view";

    // Slot 1 holds the mode lying under the aim. With 0x40 there the release skips the leaving
    // state, going from 2 straight to 0, and clears the stiffness, which starts at 40 so that the
    // clearing can be seen.
    put(c, cam::saved_mode_flags[1], 0x40);
    put(c, cam::entity_kind, 15);
    put(c, cam::rail_eye_stiffness, 40.0f);
    // Back to aiming, since the first release left the look at 3.
    put(c, cam::aim_look_state, 2);
    run(game::camera_aim_release_check, c);
    EXPECT_EQ(get(c, cam::aim_look_state), 0) << "under the tether mode the look ends at once";
    EXPECT_EQ(get(c, cam::rail_eye_stiffness), 0.0f);
}

// Yaw and yaw target differ, 33 against 10, so the published value shows which one was read. The
// kept pitch of 750 is published as 750 - 2 x 360 = 30.
TEST_F(CameraAim, KindThirteenOnlyPublishes) {
    aiming(13);
    put(c, cam::yaw, 33.0f);
    put(c, cam::aim_yaw_target, 10.0f);
    put(c, cam::aim_pitch, 750.0f);
    // A strong stick that would move the targets of another kind; here the yaw target has to stay
    // at 10.
    stick(100, 100);
    HookRecorder camera_update(game::hooks::aim_camera_update);
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), 10.0f);
    EXPECT_FLOAT_EQ(get(s, ps::aim_yaw), 33.0f);
    EXPECT_EQ(get(s, ps::aim_pitch), 30.0f) << "the pitch it keeps, published less its whole turns";
    EXPECT_EQ(camera_update.count(), 0u);
}

TEST_F(CameraAim, KindFiftyTwoTurnsTwiceAndKeepsItsPitchNarrow) {
    const struct {
        uint8_t kind;
        float turned;
    } cases[] = {{5, 2.0f}, {52, 4.0f}};  // stick 10 x rate 0.1 x 2 ticks per step
    // Stick to the right lowers the yaw target: kind 5 goes from 100 to 98, kind 52 from 100 to
    // 96.
    for (const auto& k : cases) {
        fresh();
        aiming(k.kind);
        put(c, cam::aim_yaw_target, 100.0f);
        stick(10, 100);
        aim_step();
        EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), 100.0f - k.turned) << int(k.kind);
    }
    // The loop ends on kind 52, so this is its upper limit. Stick 100 up is worth 100 x 0.1 x 2 =
    // 20 degrees, cut to 15; the opposite stick below is cut to -5.
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), 15.0f);
    stick(0, -100);
    put(c, cam::aim_pitch_target, 0.0f);
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), -5.0f);
}

TEST_F(CameraAim, ScopedPitchFloorDependsOnMultiplayer) {
    // The target starts at -40 and a full stick down is worth -127 x 0.1 x 2 = -25.4, so the sum
    // of -65.4 lies under both floors. In single player even the starting value is below the floor
    // and is lifted to -20.
    for (const auto& [multiplayer, floor] : {std::pair{0, -20.0f}, std::pair{1, -45.0f}}) {
        fresh();
        aiming(9);
        write_u8(game::camera_data::multiplayer_flag, multiplayer);
        put(c, cam::aim_pitch_target, -40.0f);
        stick(0, -127);
        aim_step();
        EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), floor) << "multiplayer " << multiplayer;
    }
}

TEST_F(CameraAim, PublishedPitchIsFoldedWhileTheCameraKeepsItsTurn) {
    // One pitch below level written as a large angle, one small and one past half a turn. Folding
    // takes off a turn above 180, so 350 becomes -10 and 190 becomes -170, while 10 stays; the
    // camera's own pitch keeps the range from 0 up to 360.
    for (float pitch : {350.0f, 10.0f, 190.0f}) {
        aiming(5);
        put(c, cam::aim_pitch_target, pitch);
        put(c, cam::aim_pitch, pitch);
        stick(0, 0);
        write_u8(game::camera_data::multiplayer_flag, 1);
        aim_step();
        const float published = get(s, ps::aim_pitch);
        EXPECT_GE(published, -180.0f);
        EXPECT_LE(published, 180.0f);
        EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_folded), published) << pitch;
        EXPECT_GE(get(c, cam::aim_pitch), 0.0f);
        EXPECT_LT(get(c, cam::aim_pitch), 360.0f);
        // Despite its name, length sums the squares; the root is taken where it is used. The
        // assertion after the loop keeps the division away from a zero vector.
        float d[3], length = 0.0f;
        for (uint32_t i = 0; i < 3; i++) {
            d[i] = get(s, ps::aim_lookat[i]) - get(s, ps::aim_eye[i]);
            length += d[i] * d[i];
        }
        ASSERT_GT(length, 1.0f);
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_NEAR(get(s, ps::aim_direction[i]), d[i] / std::sqrt(length), 1e-4)
                << "the published direction runs from the eye to the look-at point, axis " << i;
        }
    }
}

TEST_F(CameraAim, StickLatchHoldsOneDirectionUntilCleared) {
    aiming(5);
    // This differs from what aiming() puts. With the flag at 1, kind 5 turns by 2 for the same
    // sideways stick in the kind 52 test; with 0 the right stick is latched and has no effect.
    put(c, cam::aim_turn_on_entry, 0);
    put(c, cam::aim_yaw_target, 100.0f);
    stick(10, 0);
    aim_step();
    EXPECT_EQ(get(c, cam::aim_stick_latch), 1u);
    EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), 100.0f) << "right reads as centred";
    stick(-10, 0);
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), 102.0f) << "left still turns";
    // A missed probe is what clears the latch here; the stick is still held to the left.
    put(c, cam::probe_missed, 1);
    aim_step();
    EXPECT_EQ(get(c, cam::aim_stick_latch), 0u);
}

// The room matters for some kinds only. Kind 18 stands at 180 in room 60 but 75 in room 65, while
// kind 59 uses 106 in both and 75 in room 1.
TEST_F(CameraAim, DistancesByKindAndRoom) {
    const struct {
        uint8_t kind;
        uint32_t room;
        float height_target, distance, side;
        // Whether the kind adds bit 0x80 to the behaviour flags.
        bool flag_80;
    } rows[] = {
        {0, 1, 25, 90, 0, false},    {52, 1, 80, 350, 7, false},  {59, 60, -12, 106, -28, false},
        {59, 65, -12, 106, -28, false}, {59, 1, 5, 75, 0, false}, {2, 1, 10, 135, 0, true},
        {10, 1, 10, 135, 0, true},   {19, 1, 10, 135, 0, true},   {18, 60, 10, 180, 0, false},
        {18, 65, 5, 75, 0, false},   {15, 1, 10, 480, 0, false},  {56, 1, 5, 110, 0, false},
        {21, 1, 25, 110, 0, false},  {7, 1, 5, 75, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int{r.kind} << " in room " << r.room);
        write_u32(game::current_room, r.room);
        put(c, cam::aim_kind, r.kind);
        // The side offset and flags are put back for each row, since the routine writes them. The
        // 7 survives for kind 52 alone, and starting the flags at 1 shows that 0x80 is added
        // without losing bit 0.
        put(c, cam::wanted_side_offset, 7.0f);
        put(c, cam::behaviour_flags, 0x1u);
        run(game::camera_aim_set_distance, c);
        EXPECT_FLOAT_EQ(get(c, cam::height_offset_target), r.height_target);
        EXPECT_FLOAT_EQ(get(c, cam::aim_distance), r.distance);
        EXPECT_FLOAT_EQ(get(c, cam::wanted_side_offset), r.side);
        EXPECT_EQ(get(c, cam::behaviour_flags), r.flag_80 ? 0x81u : 0x1u);
    }
}

TEST_F(CameraAim, BeginResumesTheLastAimAndTakesARailShotsEntry) {
    put(c, cam::aim_kind, 5);
    put(c, cam::aim_resume, 1);
    put(c, cam::aim_resume_yaw, 100.0f);
    put(c, cam::aim_resume_pitch, -12.0f);
    put(c, cam::rail_shot_active, 1);
    // Two different heights, so that the check can tell that under a rail shot the entry height is
    // taken from the eye height, 44, and not from the height setting, 99.
    put(c, cam::eye_height, 44.0f);
    put(c, cam::height_setting, 99.0f);
    // Eye and look-at point are 30 and 40 apart on x and z and level in y, which makes the
    // distance exactly 50.
    put_vec(c, cam::eye, 30, 50, 40);
    put_vec(c, cam::lookat, 0, 50, 0);
    run(game::camera_aim_begin, c);
    EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), 270.0f + 100.0f) << "the resumed turn is not wrapped again";
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), -12.0f);
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch), -12.0f);
    EXPECT_FLOAT_EQ(get(c, cam::aim_entry_distance), 50.0f) << "the rail shot's own distance, eye to look-at";
    EXPECT_FLOAT_EQ(get(c, cam::aim_entry_height), 44.0f);
}

// A reset frame places the aim at once: at the entry, while entering and
// while aiming, each with its own turn factor.
TEST_F(CameraAim, ResetFramesSnapToTheEntryPose) {
    const float radians = std::numbers::pi_v<float> / 180.0f;
    // The yaw is the one expected after the snap. At the entry it is the unwrapped 90 - 180 = -90,
    // while the look steps give 270 for kind 5 and the facing itself, 90, for the special aim of
    // kind 26 with trigger 66.
    struct Case {
        const char* name;
        int16_t look;
        uint8_t kind, trigger;
        float yaw;
    } const cases[] = {
        {"the entry, a special aim too", 0, 26, 66, -90},
        {"entering", 1, 5, 0, 270},
        {"entering a special aim", 1, 26, 66, 90},
        {"aiming", 2, 5, 0, 270},
        {"aiming a special aim", 2, 26, 66, 90},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        // Four times the usual factor, so that the entry's radians can be told from those of the
        // other stages: -90 degrees has to come out as a full negative turn, not a quarter.
        write_f32(game::camera_data::aim_begin_radians, 4 * radians);
        write_u8(game::camera_data::trigger_kind, k.trigger);
        put(c, cam::reset_count, 1);
        put(c, cam::aim_kind, k.kind);
        // Offsets away from their targets, so that finding them equal afterwards proves a snap and
        // not a matching start.
        put(c, cam::side_offset, 1.0f);
        put(c, cam::height_offset, 2.0f);
        // Stands in for the surface probe and answers through the pointer the routine passed. The
        // address is looked up inside the fake because it is known only once the call has been
        // made.
        neighbours.fake(game::fn::col_probe_surfaces, [this](uint8_t* r, recomp_context*) {
            game::write_f32(r, neighbours.last(game::fn::col_probe_surfaces).address("floor_out"), 12.5f);
        });
        if (k.look == 0) {
            run(game::camera_aim_begin, c);
        } else {
            aiming(k.kind);
            put(c, cam::aim_turn_on_entry, 0);  // no entry turn after the snap
            put(c, cam::aim_look_state, k.look);
            put(c, cam::aim_timer, 0);
            put(c, cam::aim_pitch, 30.0f);
            put(c, cam::aim_pitch_target, 10.0f);
            aim_step();
            EXPECT_FLOAT_EQ(get(c, cam::aim_entry_reference), 12.5f) << "the floor under the eye";
        }
        EXPECT_FLOAT_EQ(get(c, cam::yaw), k.yaw);
        EXPECT_FLOAT_EQ(get(c, cam::side_offset), get(c, cam::side_offset_target));
        EXPECT_FLOAT_EQ(get(c, cam::height_offset), get(c, cam::height_offset_target));
        if (k.look == 0) {
            EXPECT_FLOAT_EQ(get(c, cam::yaw_radians), k.yaw * 4 * radians);
        }
        if (k.look == 2) {
            EXPECT_FLOAT_EQ(get(c, cam::aim_pitch), 10.0f) << "the pitch at its target";
            // The camera stands back by the cosine of the pitch and rises by its sine.
            const float dist = get(c, cam::aim_distance);
            // For kind 5 at distance 75 and pitch 10 the camera stands about 73.9 back and 13.0
            // up, with 0.75 of slack.
            EXPECT_NEAR(get(c, cam::follow_distance), dist * std::cos(10.0f * radians), 0.01f * dist);
            EXPECT_NEAR(get(c, cam::height_setting), dist * std::sin(10.0f * radians), 0.01f * dist);
        }
    }
}

// The closing step's side offsets, snapped on a reset frame: for the side
// kinds the sine and cosine of the yaw less their own phases, times -35, or
// times -3 of the yaw target under condition bit 1; other kinds none.
TEST_F(CameraAim, ClosingSideOffsetsTurnWithTheYawForTheSideKinds) {
    const struct {
        uint8_t kind;
        uint32_t conditions;
        // by_target matters only where sided is true. The last row sets condition bit 1 for a kind
        // without side offsets, to show that the bit alone does not produce any.
        bool sided, by_target;
    } cases[] = {
        {18, 0x1, true, false}, {2, 0x3, true, true}, {52, 0x2, true, true},
        {19, 0x2, true, true},  {5, 0x2, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.kind));
        fresh();
        // Unequal phases, so that swapping the x and z constants would change the result.
        write_f32(game::camera_data::aim_side_phase_x, 0.25f);
        write_f32(game::camera_data::aim_side_phase_z, 0.75f);
        aiming(k.kind);
        put(c, cam::aim_look_state, 0);  // no look step: the closing step alone moves the camera
        put(c, cam::yaw, 33.0f);         // off the axes, so that sin(a - p) and sin(a + p) differ
        put(c, cam::reset_count, 1);
        put(c, cam::aim_yaw_target, 12.5f);
        put(c, cam::condition_flags, k.conditions);
        // Nonzero start values, so that kind 5 has to clear the offsets actively to pass.
        put(c, cam::aim_side_x, 4.0f);
        put(c, cam::aim_side_z, 6.0f);
        aim_step();
        const float a = get(c, cam::yaw) * read_f32(game::camera_data::aim_yaw_radians);
        // Guards the test itself: near an axis the sine or cosine is close to zero and a wrong
        // sign of the phase could go unnoticed. At 33 degrees the product is about 0.46.
        ASSERT_GT(std::abs(std::sin(a) * std::cos(a)), 0.1f) << a;
        // The yaw target is read after the step, so the expected offset uses the value the routine
        // ended with. At 12.5 it gives 12.5 x -3 = -37.5.
        const float side = !k.sided ? 0.0f : k.by_target ? get(c, cam::aim_yaw_target) * -3.0f : -35.0f;
        ASSERT_TRUE(!k.by_target || side != 0.0f);
        // Exact equality works because the expected value goes through the game's own sine and
        // cosine with the same float operations in the same order.
        EXPECT_EQ(get(c, cam::aim_side_x), game::fn::sinf(rdram, &ctx, a - 0.25f) * side);
        EXPECT_EQ(get(c, cam::aim_side_z), game::fn::cosf(rdram, &ctx, a - 0.75f) * side);
    }
}

// What the opening steps set by kind before every look state but leaving.
TEST_F(CameraAim, KindValuesBeforeTheLook) {
    // The floats are the values expected after one step. Where one equals the seed put in the
    // loop, 9, 111, 33, 20 or 1, the row states that the step leaves that field alone.
    struct Case {
        const char* name;
        uint8_t kind, trigger, shortened;
        int16_t look;
        float height_target, side_target, distance, pitch_target, pitch, yaw_target;
    } const cases[] = {
        {"kind 13 lifts the camera", 13, 0, 0, 0, 100, 9, 111, 33, 20, 1},
        {"kind 3 looks down from afar", 3, 0, 0, 0, 9, 0, 350, 15, 20, 1},
        {"kind 3 with a shortened probe", 3, 0, 1, 0, 9, 0, 350, 15, 10, 1},
        {"the special aim at the facing", 26, 66, 0, 0, 18, 60, 250, 33, 20, 90},
        {"kind 26", 26, 0, 0, 0, 35, 100, 250, 33, 20, 1},
        {"any other kind by its distance row", 7, 0, 0, 0, 5, 0, 75, 33, 20, 1},
        {"kind 42 keeps everything", 42, 0, 0, 0, 9, 9, 111, 33, 20, 1},
        {"nothing while leaving", 13, 0, 0, 3, 9, 9, 111, 33, 20, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // There is no fresh() here, so the loop has to write each field the rows depend on; one
        // left out would carry over from the previous kind.
        write_u8(game::camera_data::trigger_kind, k.trigger);
        put(c, cam::aim_kind, k.kind);
        put(c, cam::aim_look_state, k.look);
        put(c, cam::aim_timer, 60);
        put(c, cam::height_offset_target, 9.0f);
        put(c, cam::side_offset_target, 9.0f);
        put(c, cam::aim_distance, 111.0f);
        put(c, cam::aim_pitch_target, 33.0f);
        put(c, cam::aim_pitch, 20.0f);
        put(c, cam::aim_yaw_target, 1.0f);
        put(c, cam::probe_shortened, k.shortened);
        // Has an effect only when probe_shortened is set: kind 3's pitch then drops from 20 to 10,
        // and without the flag it stays at 20.
        put(c, cam::shortened_distance, 0.5f);
        aim_step();
        EXPECT_FLOAT_EQ(get(c, cam::height_offset_target), k.height_target);
        EXPECT_FLOAT_EQ(get(c, cam::side_offset_target), k.side_target);
        EXPECT_FLOAT_EQ(get(c, cam::aim_distance), k.distance);
        EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), k.pitch_target);
        EXPECT_FLOAT_EQ(get(c, cam::aim_pitch), k.pitch);
        EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), k.yaw_target);
    }
    // A shortened probe never turns kind 3's pitch below level.
    put(c, cam::aim_kind, 3);
    put(c, cam::aim_look_state, 0);
    put(c, cam::probe_shortened, 1);
    put(c, cam::aim_pitch, -20.0f);
    put(c, cam::shortened_distance, 0.5f);
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch), 0.0f);
}

TEST_F(CameraAim, ScopedKindsStartTheirEffectsOnceAndOthersEndThem) {
    aiming(9);
    // Two steps but one start expected: aim_effects_on remembers that the overlays are running and
    // keeps the second step from starting them again.
    aim_step();
    aim_step();
    const auto starts = neighbours.calls_to(game::fn::camera_mode_overlays_start);
    ASSERT_EQ(starts.size(), 1u) << "started once";
    EXPECT_EQ(starts[0].address("camera"), c);
    EXPECT_EQ(starts[0].u32("mode"), 9u);
    EXPECT_EQ(get(c, cam::aim_effects_on), 1);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 0u);

    // Changing to an unscoped kind ends the effects with one broadcast and clears the flag, so the
    // step after it sends nothing more.
    put(c, cam::aim_kind, 5);
    aim_step();
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 1u);
    EXPECT_EQ(get(c, cam::aim_effects_on), 0);
    aim_step();
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 1u);

    // Letting go of R ends them too.
    put(c, cam::aim_effects_on, 1);
    hold(0, 0);
    run(game::camera_aim_release_check, c);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 2u);
    EXPECT_EQ(get(c, cam::aim_effects_on), 0);
}

TEST_F(CameraAim, EntryWithoutATurnAimsAtOnce) {
    aiming(5);
    // Entering with half the timer left. As no turn is asked for, one step goes to aiming without
    // waiting for the timer, which still drops from 30 to 28.
    put(c, cam::aim_look_state, 1);
    put(c, cam::aim_timer, 30);
    put(c, cam::aim_turn_on_entry, 0);
    put(c, cam::yaw, 45.0f);
    // The same marker as in the full look test, with the opposite outcome: here the closing steps
    // run in the step that changes the state, and overwrite it.
    put(c, cam::yaw_radians, -1.0f);
    aim_step();
    EXPECT_EQ(get(c, cam::aim_look_state), 2);
    EXPECT_EQ(get(s, ps::aim_look), 1);
    EXPECT_EQ(get(c, cam::aim_timer), 28) << "its timer still counted";
    EXPECT_FLOAT_EQ(get(c, cam::yaw_radians), 45.0f * std::numbers::pi_v<float> / 180.0f) << "the closing steps run";
}

// Leaving restores the entry distance and height; the reference height
// comes from the aim's entry over a surface, else from the floor.
TEST_F(CameraAim, LeavingTakesTheReferenceFromTheSurfaceOrTheFloor) {
    // The entry reference of 33 is used if condition bit 0x40 is set or the probe reports a
    // nonzero upper surface. Only when both are absent does the floor at -6 count.
    struct Case {
        uint32_t conditions;
        float surface, reference;
    } const cases[] = {{0, 0.0f, -6.0f}, {0x40, 0.0f, 33.0f}, {0, 8.0f, 33.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.conditions << " " << k.surface);
        fresh();
        aiming(5);
        put(c, cam::aim_look_state, 3);
        put(c, cam::aim_timer, 30);
        put(c, cam::aim_turn_on_entry, 0);
        put(c, cam::aim_entry_distance, 250.0f);
        put(c, cam::aim_entry_height, 70.0f);
        put(c, cam::aim_entry_reference, 33.0f);
        put(c, cam::condition_flags, k.conditions);
        put(ch, chr::floor_y, -6.0f);
        // Installed after fresh(), which builds the fixture anew. Capturing the row by reference
        // is sound because the step that calls the fake runs within the same turn of the loop.
        neighbours.fake(game::fn::col_probe_surfaces, [this, &k](uint8_t* r, recomp_context*) {
            game::write_f32(r, neighbours.last(game::fn::col_probe_surfaces).address("upper_out"), k.surface);
        });
        aim_step();
        EXPECT_EQ(get(c, cam::aim_look_state), 0);
        EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 250.0f);
        EXPECT_FLOAT_EQ(get(c, cam::height_setting), 70.0f);
        EXPECT_FLOAT_EQ(get(c, cam::reference_height), k.reference);
    }
}

TEST_F(CameraAim, HookPointsHandOverTheirRegisters) {
    aiming(52);
    put(c, cam::aim_yaw_target, 100.0f);
    put(c, cam::aim_pitch_target, 10.0f);
    stick(10, 10);
    HookRecorder reset(game::hooks::free_camera_request_reset_all);
    // The recorder keeps the registers as they were before this callback. The record therefore
    // shows the routine's own 100 - 2 = 98, while the callback turns it into 102, the value the z
    // hook then receives.
    HookRecorder look_y(game::hooks::aim_look_y_hook, [](uint8_t*, recomp_context* x) { x->f6.fl = x->f8.fl + x->f18.fl; });
    HookRecorder look_z(game::hooks::aim_look_z_hook);
    // The routine offers 10 + 2 = 12 and the callback answers 8.
    HookRecorder look_x(game::hooks::aim_look_x_hook, [](uint8_t*, recomp_context* x) { x->f10.fl = x->f6.fl - x->f8.fl; });
    // Writes the pitch target after the x hook has chosen 8, so the 12 found at the end can only
    // have come from here and shows that the routine does not go on with an older copy.
    HookRecorder update(game::hooks::aim_look_update, [this](uint8_t*, recomp_context*) {
        put(c, cam::aim_pitch_target, 12.0f);
    });
    HookRecorder camera_update(game::hooks::aim_camera_update, [this](uint8_t*, recomp_context*) {
        put(c, cam::yaw, 77.0f);
    });
    // s0 is a register a MIPS routine must preserve for its caller. The step holds the camera
    // address in it while the look update hook runs, so the old value has to be put back on
    // return.
    const gpr s0 = ctx.r16 = 0x1234;
    aim_step();
    EXPECT_EQ(ctx.r16, s0) << "s0 is the caller's again";
    ASSERT_EQ(reset.count(), 1u);
    ASSERT_EQ(look_y.count(), 1u);
    EXPECT_FLOAT_EQ(look_y.calls()[0].f6.fl, 98.0f);
    EXPECT_FLOAT_EQ(look_y.calls()[0].f8.fl, 100.0f);
    EXPECT_FLOAT_EQ(look_y.calls()[0].f18.fl, 2.0f);
    ASSERT_EQ(look_z.count(), 1u);
    EXPECT_FLOAT_EQ(look_z.calls()[0].f4.fl, 102.0f) << "the y hook's choice was stored";
    EXPECT_FLOAT_EQ(look_z.calls()[0].f18.fl, 100.0f);
    EXPECT_FLOAT_EQ(look_z.calls()[0].f10.fl, 2.0f);
    ASSERT_EQ(look_x.count(), 1u);
    EXPECT_FLOAT_EQ(look_x.calls()[0].f10.fl, 12.0f);
    EXPECT_FLOAT_EQ(look_x.calls()[0].f6.fl, 10.0f);
    ASSERT_EQ(update.count(), 1u);
    // The look update hook depends on these registers: the camera in s0, the address of the aim
    // point in r8 and the aim kind in r2.
    EXPECT_EQ(U32(update.calls()[0].r16), c);
    EXPECT_EQ(U32(update.calls()[0].r8), c + cam::aim_point);
    EXPECT_EQ(update.calls()[0].r2, 52);
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), 12.0f) << "read again after the look update";
    ASSERT_EQ(camera_update.count(), 1u);
    EXPECT_EQ(U32(camera_update.calls()[0].r8), c + cam::aim_point);
    EXPECT_FLOAT_EQ(get(s, ps::aim_yaw), 77.0f) << "published from what the camera update left";
}

TEST_F(CameraAim, TurnRateHooksRunOnTheirBranches) {
    // Two cases, one for each branch: a scoped kind takes the normal rate, and kind 5 under
    // condition bit 1 the fast one. Checking normal again at the end shows that the second step
    // did not pass both hooks.
    HookRecorder normal(game::hooks::aim_turn_rate_normal);
    HookRecorder fast(game::hooks::aim_turn_rate_fast);
    aiming(9);
    aim_step();
    EXPECT_EQ(normal.count(), 1u);
    aiming(5);
    put(c, cam::condition_flags, 0x2);
    aim_step();
    EXPECT_EQ(fast.count(), 1u);
    EXPECT_EQ(normal.count(), 1u);
}

TEST_F(CameraAim, KindFiftySixPitchFollowsTheRecoilWhileZIsHeld) {
    aiming(56);
    // After aiming(), which holds R alone and would drop Z again.
    hold(0, R | Z);
    write_u8(game::camera_data::multiplayer_flag, 1);
    put(c, cam::aim_pitch_target, 10.0f);
    put(c, cam::aim_recoil_last, 4.0f);
    // The high byte counts whole degrees of recoil: 0x0300 is 768 / 256 = 3.
    put(s, ps::recoil_counter, 0x0300);
    aim_step();
    EXPECT_FLOAT_EQ(get(c, cam::aim_pitch_target), 11.0f);  // 10 + 4 - 3
    EXPECT_FLOAT_EQ(get(c, cam::aim_recoil_last), 3.0f);
    // The surface probe stands at the eye, its height the reference.
    const auto probe = neighbours.last(game::fn::col_probe_surfaces);
    EXPECT_EQ((std::vector<float>{probe.f32("x"), probe.f32("y"), probe.f32("z"), probe.f32("y_ref")}),
              (std::vector<float>{0.0f, 50.0f, 300.0f, 50.0f}));
    // The last kick less the new one is one term of the sum: the target plus
    // the last kick first comes out a step lower.
    write_f32(game::camera_data::aim_recoil_scale, 0.37f);
    write_f32(game::camera_data::aim_recoil_keep, 0.83f);
    put(c, cam::aim_pitch_target, 10.3f);
    put(c, cam::aim_recoil_last, 4.1f);
    put(s, ps::recoil_counter, 0x0500);
    aim_step();
    // Compared exactly, because EXPECT_FLOAT_EQ allows a few float steps and would accept the sum
    // taken in the wrong order.
    EXPECT_EQ(get(c, cam::aim_pitch_target), 12.550000190734863f);
    EXPECT_EQ(get(c, cam::aim_recoil_last), 4.150000095367432f);
}

// The aim point lies the aim distance along the yaw and pitch, each sine
// or cosine with its own factor and phase.
TEST_F(CameraAim, TheAimPointTakesEachAxisFactorAndPhase) {
    using namespace game::camera_data;
    const float radians = std::numbers::pi_v<float> / 180.0f;
    // All factors and phases differ, so an axis that used another one's pair would miss its
    // expected value.
    const float factor[3] = {radians, 0.5f * radians, 0.75f * radians}, phase[3] = {0.1f, 0.2f, 0.3f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(aim_point_factors + 8 * i, factor[i]);
        write_f32(aim_point_factors + 8 * i + 4, phase[i]);
    }
    aiming(5);
    write_u8(multiplayer_flag, 1);
    stick(0, 0);
    put(c, cam::reset_count, 1);  // the camera takes its targets: yaw and pitch as put
    put(c, cam::aim_pitch_target, 20.0f);
    // Away from the origin, to show that the aim point is measured from the look-at point.
    put_vec(c, cam::lookat, 7.0f, 50.0f, -9.0f);
    float yaw = 0.0f, pitch = 0.0f;  // as the aim point reads them, after the springs
    // Reads yaw and pitch at the hook, after the springs have moved them, so that the expected
    // point is built from the angles the routine uses there.
    HookRecorder followed_targets(game::hooks::aim_camera_update, [&](uint8_t* r, recomp_context*) {
        yaw = game::load(r, c, cam::yaw), pitch = game::load(r, c, cam::aim_pitch);
    });
    aim_step();
    ASSERT_EQ(followed_targets.count(), 1u);
    const float dist = get(c, cam::aim_distance);
    ASSERT_EQ(pitch, 20.0f);
    ASSERT_EQ(dist, 75.0f);
    EXPECT_NEAR(get(c, cam::aim_point[0]), std::sin(yaw * factor[0] + phase[0]) * dist + 7.0f, 1e-3f);
    // With pitch 20 the angle is 20 x 0.5 degrees plus 0.2 radians, about 0.3745, so the height
    // comes out near 0.3658 x 75 + 50 = 77.4.
    EXPECT_NEAR(get(c, cam::aim_point[1]), std::sin(pitch * factor[1] + phase[1]) * dist + 50.0f, 1e-3f);
    EXPECT_NEAR(get(c, cam::aim_point[2]), std::cos(yaw * factor[2] + phase[2]) * dist - 9.0f, 1e-3f);
}

// Each aim spring takes its own damping: yaw, pitch, side and height for a
// weapon, yaw and pitch with their own pair for the bare hands.
TEST_F(CameraAim, EachAimSpringTakesItsOwnDamping) {
    const float dampings[] = {9.1f, 9.2f, 9.3f, 9.4f, 9.5f, 9.6f};
    for (uint32_t i = 0; i < 6; i++) write_f32(game::camera_data::aim_dampings + 4 * i, dampings[i]);
    // These fakes pass the call on to the real routines: the arguments are recorded, yet the
    // springs still move the camera.
    neighbours.fake(game::fn::angle_spring_approach, [](uint8_t* r, recomp_context* cx) { game::angle_spring_approach(r, cx); });
    neighbours.fake(game::fn::spring_approach, [](uint8_t* r, recomp_context* cx) { game::spring_approach(r, cx); });
    // The gain and damping of the first spring on a field, 0 when none.
    const auto spring_on = [&](vaddr field) {
        for (vaddr routine : {game::fn::angle_spring_approach.address, game::fn::spring_approach.address}) {
            for (const auto& call : neighbours.calls_to(routine)) {
                if (call.args[0] == field) return std::pair{std::bit_cast<float>(call.args[3]), std::bit_cast<float>(call.stack[0])};
            }
        }
        return std::pair{0.0f, 0.0f};
    };
    // Given as bit patterns so that the gains can be compared exactly.
    const float weapon = std::bit_cast<float>(0x407A3D71u), hands = std::bit_cast<float>(0x4089999Au);
    const struct {
        uint8_t kind;
        std::pair<float, float> yaw, pitch, side, height;  // side and height none for the bare hands
    } cases[] = {{5, {weapon, 9.1f}, {weapon, 9.2f}, {weapon, 9.3f}, {weapon, 9.4f}},
                 {0, {hands, 9.5f}, {hands, 9.6f}, {}, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.kind));
        aiming(k.kind);
        stick(0, 0);
        // Drops the calls of the previous kind; spring_on returns the first match and would
        // otherwise report the old one.
        neighbours.clear_calls();
        aim_step();
        EXPECT_EQ(spring_on(c + cam::yaw), k.yaw);
        EXPECT_EQ(spring_on(c + cam::aim_pitch), k.pitch);
        if (k.kind != 0) {
            EXPECT_EQ(spring_on(c + cam::side_offset), k.side);
            EXPECT_EQ(spring_on(c + cam::height_offset), k.height);
        }
    }
}

// A scoped weapon aims where the body turns less the aim turn, a quarter
// turn back; with condition bit 1 the aim turn is scaled first.
TEST_F(CameraAim, TheBodysYawGivesTheAimYawForScopesAndConditionBitOne) {
    // Half scale, so that the rows tell the two paths apart: the scoped kind ignores it, and kind
    // 5 under condition bit 1 applies it to the aim turn.
    write_f32(game::camera_data::aim_turn_scale, 0.5f);
    // Worked in 16-bit angle units of 360 / 65536 degrees. The first row gives 4096 - 12288 +
    // 49152 = 40960, or 225 degrees. The second gives 126976, or 697.5, and loses one turn to
    // become 337.5. With the scale, the third gives 8192 - 2048 + 49152 = 55296, or 303.75.
    const struct {
        uint8_t kind;
        uint32_t conditions;
        uint16_t yaw;
        int16_t turn;
        float target;
    } cases[] = {
        {9, 0, 0x1000, 0x3000, (0x1000 - 0x3000 + 0xC000) * 0.0054931640625f},
        {9, 0, 0xF000, -0x4000, (0xF000 + 0x4000 + 0xC000) * 0.0054931640625f - 360.0f},
        {5, 0x2, 0x2000, 0x1000, (8192.0f - 4096.0f * 0.5f + 49152.0f) * 0.0054931640625f},
        {5, 0x2, 0xF000, -0x1000, (61440.0f + 4096.0f * 0.5f + 49152.0f) * 0.0054931640625f - 360.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " " << k.yaw << " " << k.turn);
        aiming(k.kind);
        put(c, cam::condition_flags, k.conditions);
        put(ch, chr::yaw, k.yaw);
        put(s, ps::aim_turn, k.turn);
        aim_step();
        EXPECT_FLOAT_EQ(get(c, cam::aim_yaw_target), k.target);
    }
}

TEST_F(CameraAim, ScopeViewWithoutTheCamera) {
    put(ch, chr::pos[0], 10.0f), put(ch, chr::pos[1], 20.0f), put(ch, chr::pos[2], 30.0f);
    // 5 below the current height, so that the character's rise since the last position shows up in
    // the eye height.
    put(ch, chr::prev_pos[1], 15.0f);
    put(s, ps::aim_height, 40);
    // R is held in both rounds, so the kind decides: 9 opens the scope look and 5 does not.
    for (const auto& [kind, look] : {std::pair{9, 1}, std::pair{5, 0}}) {
        put(s, ps::action_kind, kind);
        write_u16(pads, R);
        call(game::aim_scope_view_from_char, ch, pads);
        EXPECT_EQ(get(s, ps::aim_look), look) << kind;
    }
    // The loop ended on kind 5, so the scoped kind is put back before the view is checked.
    put(s, ps::action_kind, 9);
    call(game::aim_scope_view_from_char, ch, pads);
    // 20 from the position, 30 with the aim height at 40, and 20 - 15 = 5 of movement since the
    // last position.
    EXPECT_FLOAT_EQ(get(s, ps::aim_eye[1]), 20.0f + 30.0f + 5.0f);
    // The look-at point lies 100 ahead of the character's z of 30.
    EXPECT_NEAR(get(s, ps::aim_lookat[2]), 130.0f, 1e-3);  // facing 90: straight along +z
}

} // namespace camera_aim_test
