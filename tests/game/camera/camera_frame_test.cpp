// The frame pass, the per-camera step's gates, the mode step, the input
// steps, the special views and the blend back to follow; the angles and the
// automatic offsets.
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include "camera_fixture.h"
#include "game/hud/angles.h"
#include "game/camera/camera.h"
#include "game/collision/probe.h"
#include "game/gfx/leaf_maths.h"
#include "game/host_hooks.h"
#include "game/menus/frontend.h"
#include "game/scripting/level_object_commands.h"
#include "support/hook_recorder.h"

namespace camera_frame_test {

using game::vaddr;
using namespace test;

// Adds nothing to the shared fixture. It gives the frame, input, view and blend tests a suite name
// of their own, apart from the CameraAngles suite further down.
class CameraFrame : public CameraFixture {};

TEST_F(CameraFrame, AnAbsentPlayersCameraDoesNotAdvanceButViewZeroAlwaysRuns) {
    set_views(2);
    present[0] = false;
    present[1] = false;
    // The snapshot is taken before the pass, so an empty difference afterwards proves that no
    // field of camera 1's record was written, not merely that its time step stood still.
    const RecordSnapshot second = snapshot(camera(1));
    call(game::cameras_update_all);
    EXPECT_TRUE(snapshot(camera(1)).changed_since(second).empty());
    // The tests run at two ticks a frame, and the step is that count over 60. The same two ticks
    // explain the cool-down going from 3 to 1 and the blend losing 2 a frame further down.
    EXPECT_FLOAT_EQ(get(camera(0), cam::time_step), 2.0f / 60.0f);
    EXPECT_EQ(neighbours.count(game::fn::camera_input_filter), 1u) << "only view 0 stepped";
    EXPECT_EQ(read_u32(game::camera_data::camera_frame_counter), 1u);

    // Player 0 is still absent here. The second pass steps view 0 all the same and view 1 as well,
    // so the running count goes from 1 to 1 + 2 = 3.
    present[1] = true;
    call(game::cameras_update_all);
    EXPECT_EQ(neighbours.count(game::fn::camera_input_filter), 3u);
}

TEST_F(CameraFrame, AFreezeHoldsTheFrozenModeInSlotFiveUntilTheNextUnfrozenFrame) {
    const vaddr c = camera(0);
    test::HookRecorder view_built(game::hooks::aim_place_camera_behind);
    write_u8(game::camera_data::freeze_flag, 1);
    // A profile other than 0 is needed: if entering the frozen mode cleared the field, a starting
    // value of 0 would hide it.
    put(c, cam::view_profile, 2);
    call(game::cameras_update_all);
    EXPECT_EQ(get(c, cam::mode_flags), 0x2000u);
    EXPECT_EQ(get(c, cam::target_kind), 0u) << "the frozen mode has no target";
    EXPECT_EQ(get(c, cam::view_profile), 2) << "the frozen mode keeps the view profile";
    EXPECT_EQ(get(c, cam::save_slot_used[5]), 1);
    EXPECT_EQ(view_built.count(), 1u) << "the view is still built";
    EXPECT_EQ(neighbours.count(game::fn::camera_input_filter), 0u) << "nothing else of the camera runs";

    // One unfrozen pass has to do both jobs: release slot 5 and bring the former mode back, then
    // run the ordinary camera step. The filter count going from 0 to 1 within this single call
    // shows that no frame is lost in between.
    write_u8(game::camera_data::freeze_flag, 0);
    call(game::cameras_update_all);
    EXPECT_EQ(get(c, cam::save_slot_used[5]), 0);
    EXPECT_EQ(get(c, cam::mode), 0);
    EXPECT_EQ(neighbours.count(game::fn::camera_input_filter), 1u);
}

// The mode word is compared whole, not bit by bit. 0x100 and 0x1 each run a step alone, yet 0x101
// runs none, and 0x88 runs none although it contains 0x8. Code that adds a flag to a mode word
// therefore also switches its step off.
TEST_F(CameraFrame, TheModeStepRunsOnlyForExactModeWords) {
    const vaddr c = camera(0);
    const struct {
        uint32_t flags;
        vaddr step;  // the neighbour that proves the step ran; 0 none
    } cases[] = {{0x100, game::fn::camera_aim_step.address},  {0x800000, game::fn::camera_rail_update.address}, {0x1, game::fn::col_find_floor.address},
                 {0x800, game::fn::col_find_floor.address},   {0x2, game::fn::col_find_floor.address},
                 {0x8, game::fn::col_find_floor.address},     {0x400, game::fn::col_find_floor.address},       {0x101, 0},
                 {0x2000, 0},                   {0x0, 0},                          {0x88, 0}};
    for (const auto& k : cases) {
        // Earlier rows reach the same neighbours, col_find_floor above all, so without clearing
        // the list a row could pass on the calls of the row before it.
        neighbours.clear_calls();
        put(c, cam::mode_flags, k.flags);
        run(game::camera_run_mode_step, c);
        if (k.step == 0) {
            // For a word without a step, not one neighbour call is allowed. The other branch asks
            // only that the step's neighbour was reached, since how often a step calls it is not
            // the point here.
            EXPECT_TRUE(neighbours.calls().empty()) << std::hex << k.flags;
        } else {
            EXPECT_GE(neighbours.count(k.step), 1u) << std::hex << k.flags;
        }
    }
}

// Bit 0x1 turns by 1 and bit 0x2 by -1, and with both pressed (0x3) bit 0x1 wins. The turn is read
// only while behaviour bit 0x2 is set, which 0xE has and 0xC lacks, and while the lock is 0.
TEST_F(CameraFrame, CButtonTurnsReadThePressesOfTheFrame) {
    const vaddr c = camera(0);
    const struct {
        uint16_t pressed;
        uint32_t behaviour, lock;
        int32_t turn;
    } cases[] = {{0x3, 0xE, 0, 1}, {0x2, 0xE, 0, -1}, {0x1, 0xE, 0, 1}, {0x3, 0xE, 1, 7}, {0x3, 0xC, 0, 7}, {0x0, 0xE, 0, 7}};
    for (const auto& k : cases) {
        // 7 is a value that neither turn writes, so finding it afterwards means the field was left
        // alone. A frame without a press also leaves it: the function does not reset the input to
        // 0.
        put(c, cam::turn_input, 7);
        press(c, k.pressed);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::turn_lock, k.lock);
        run(game::camera_turn_input_read, c);
        EXPECT_EQ(get(c, cam::turn_input), k.turn) << k.pressed << " " << k.behaviour << " " << k.lock;
    }
}

// The mask is read by bit number, so 0xE allows presets 1, 2 and 3. From 3 the next one down is 2.
// From 2 with 0x9, preset 1 is not allowed and bit 0 is not used, so the search comes round to 3.
// With 0x8 or 0 the preset stays at 3 but the cool-down of 20 still starts. From preset 1 with 0xE
// nothing happens, and the cool-down stays at 0.
TEST_F(CameraFrame, CUpStepsDownThroughTheAllowedPresets) {
    const vaddr c = camera(0);
    const struct {
        int16_t preset, allowed;
        int16_t after;
        int32_t cooldown;
    } cases[] = {{3, 0xE, 2, 20}, {2, 0xE, 1, 20}, {3, 0x8, 3, 20}, {3, 0x0, 3, 20}, {2, 0x9, 3, 20}, {1, 0xE, 1, 0}};
    for (const auto& k : cases) {
        put(c, cam::distance_preset, k.preset);
        put(c, cam::allowed_presets, k.allowed);
        // A row that cycles leaves 20 here, which would block the cycle of the next row.
        put(c, cam::cycle_cooldown, 0);
        press(c, 0x8);
        run(game::camera_distance_cycle, c);
        EXPECT_EQ(get(c, cam::distance_preset), k.after) << k.preset << " " << k.allowed;
        EXPECT_EQ(get(c, cam::cycle_cooldown), k.cooldown);
    }
    // The cool-down counts frame ticks and blocks the cycle meanwhile.
    put(c, cam::distance_preset, 3);
    put(c, cam::allowed_presets, 0xE);
    put(c, cam::cycle_cooldown, 3);
    // Two ticks come off per call and the count stops at 0 instead of going below it: 3, then 1,
    // then 0. The call that reaches 0 does not cycle yet, so the preset is still 3 at the end.
    run(game::camera_distance_cycle, c);
    EXPECT_EQ(get(c, cam::cycle_cooldown), 1);
    run(game::camera_distance_cycle, c);
    EXPECT_EQ(get(c, cam::cycle_cooldown), 0);
    EXPECT_EQ(get(c, cam::distance_preset), 3);
}

TEST_F(CameraFrame, SpecialViewsTakeTheFrameInPriorityOrder) {
    const vaddr c = camera(0);
    put(c, cam::mode_flags, 0x40000);
    // The scale is read out of the viewport's own entry at this offset. 1.5 is written there so
    // that the value handed to the perspective call can be traced to it.
    write_f32(viewport_array + 0x84, 1.5f);
    run(game::camera_frame_step, c);
    const auto view = neighbours.calls_to(game::fn::view_set_perspective).back();
    EXPECT_FLOAT_EQ(view.f32("scale"), 1.5f) << "the viewport's scale";
    EXPECT_FLOAT_EQ(view.f32("near"), 0.0f) << "the near plane of the view, outside the aim mode";
    EXPECT_EQ(neighbours.count(game::fn::camera_aim_toggle), 0u) << "the cutscene view ends the step";
    // The button filter has already run when the cutscene view takes the frame, while the aim
    // toggle comes later and is skipped. The view ends the step, but not the input handling before
    // it.
    EXPECT_EQ(neighbours.count(game::fn::camera_input_filter), 1u);
    // The view first clears the bits in 0x4F and then sets those in 0x2680. All of 0xE lies within
    // 0x4F, so the word ends as exactly 0x2680.
    EXPECT_EQ(get(c, cam::behaviour_flags), (0xEu & ~0x4Fu) | 0x2680u);

    neighbours.clear_calls();
    // The aim mode's bit is set as well, to show that the carousel view is chosen first: it
    // returns 1, and the aim view step is not even asked.
    put(c, cam::mode_flags, 0x80000 | 0x100);
    EXPECT_EQ(run(game::camera_special_views, c), 1);
    EXPECT_EQ(neighbours.count(game::fn::frontend_carousel_update), 1u);
    EXPECT_EQ(neighbours.count(game::fn::camera_aim_view_step), 0u);

    neighbours.clear_calls();
    // With no special bit set, the answer of the aim view step becomes the answer of the whole
    // function. The first run returns 0 and lets the frame go on; with the neighbour faked to
    // return 1, the frame is taken.
    put(c, cam::mode_flags, 0x1);
    EXPECT_EQ(run(game::camera_special_views, c), 0);
    EXPECT_EQ(neighbours.count(game::fn::camera_aim_view_step), 1u);
    neighbours.fake(game::fn::camera_aim_view_step, 1);
    EXPECT_EQ(run(game::camera_special_views, c), 1);
}

// The views that take the frame before any mode, in their order, and a
// blend running instead of them.
TEST_F(CameraFrame, SpecialViewBitsInTheirOrder) {
    const vaddr c = camera(0);
    size_t framed = 0;
    neighbours.fake(game::fn::camera_frame_all_players, [&](uint8_t* r, recomp_context* cx) {
        framed++;
        game::camera_frame_all_players(r, cx);
    });
    struct Case {
        uint32_t flags;
        size_t close_behind, all_players, stub;
    } const cases[] = {
        {0x100000, 1, 0, 0}, {0x300000, 1, 0, 0}, {0x200000, 0, 1, 0}, {0x600000, 0, 1, 0}, {0x400000, 0, 0, 1},
    };
    // Where two bits are set the lower one decides: 0x300000 holds 0x100000 and 0x200000 and gives
    // the close view, and 0x600000 holds 0x200000 and 0x400000 and frames all players. Each row
    // also checks that the other views and the aim view step stay out.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        neighbours.clear_calls();
        framed = 0;
        put(c, cam::mode_flags, k.flags);
        EXPECT_EQ(run(game::camera_special_views, c), 1);
        EXPECT_EQ(neighbours.count(game::fn::camera_close_behind_view), k.close_behind);
        EXPECT_EQ(framed, k.all_players);
        EXPECT_EQ(neighbours.count(game::fn::camera_mode_400000_stub), k.stub);
        EXPECT_EQ(neighbours.count(game::fn::camera_aim_view_step), 0u);
    }
    // A running blend takes the frame: no view, and the frame goes on.
    neighbours.fake(game::fn::camera_blend_update, [](uint8_t*, recomp_context* cx) { cx->r2 = 1; });
    neighbours.clear_calls();
    // The same word gave the close view and a result of 1 in the first row above. Only the blend's
    // answer, returned in r2, has changed, so the blend must be asked before the view bits are
    // looked at.
    put(c, cam::mode_flags, 0x100000);
    EXPECT_EQ(run(game::camera_special_views, c), 0);
    EXPECT_EQ(neighbours.count(game::fn::camera_close_behind_view), 0u);
}

// The shot update runs once a frame, before the room handler with
// behaviour bit 27 and after the aim toggle without it, never with bit 10;
// a reset frame runs the mode step twice more and the late passes again.
TEST_F(CameraFrame, TheStepsRunInTheirOrderWithTheExtraPassesOfAReset) {
    const vaddr c = camera(0);
    const vaddr shot = game::fn::camera_shot_update.address, room = game::fn::camera_room_handler.address,
                toggle = game::fn::camera_aim_toggle.address, water = game::fn::camera_underwater_mode_update.address;
    const struct {
        uint32_t behaviour;
        std::vector<vaddr> order;
    } cases[] = {{0x0800000E, {shot, room, toggle, water}},
                 {0x0000000E, {room, toggle, shot, water}},
                 {0x0800040E, {room, toggle, water}},
                 {0x0000040E, {room, toggle, water}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.behaviour);
        put(c, cam::behaviour_flags, k.behaviour);
        // Kept at 0 so that the passes a reset adds do not mix into the order being recorded.
        put(c, cam::reset_count, 0);
        neighbours.clear_calls();
        run(game::camera_frame_step, c);
        std::vector<vaddr> order;
        // Only the four steps of interest are kept from the call list. Their order among
        // themselves is fixed by this test, while calls to other neighbours in between do not
        // disturb it.
        for (const auto& call : neighbours.calls()) {
            if (call.vram == shot || call.vram == room || call.vram == toggle || call.vram == water) order.push_back(call.vram);
        }
        // The last two rows agree although only one of them has bit 27: bit 10 takes the shot
        // update out altogether, whatever bit 27 says about its place.
        EXPECT_EQ(order, k.order);
    }
    put(c, cam::behaviour_flags, 0xEu);
    // In this mode every run of the mode step goes through camera_aim_step, which makes the runs
    // countable: 1 normally, 1 + 2 = 3 on a reset frame. The occlusion update stands for the late
    // passes, once and then twice.
    put(c, cam::mode_flags, 0x100u);
    for (const auto& [reset, steps, late] : {std::tuple{0, 1u, 1u}, std::tuple{1, 3u, 2u}}) {
        SCOPED_TRACE(reset);
        put(c, cam::reset_count, reset);
        neighbours.clear_calls();
        run(game::camera_frame_step, c);
        EXPECT_EQ(neighbours.count(game::fn::camera_aim_step), steps);
        EXPECT_EQ(neighbours.count(game::fn::camera_occlusion_update), late);
    }
}

// The aim kind follows the player's weapon except while leaving the aim and
// in the aim mode before its look; the view angles ease by the game's
// factor, or take their targets on a reset frame.
TEST_F(CameraFrame, TheAimKindAndTheViewAnglesOfTheFrame) {
    const vaddr c = camera(0);
    put(state(0), ps::action_kind, 7);
    const struct {
        uint32_t mode;
        int16_t look;
        uint8_t kind;
    } cases[] = {{0x1, 0, 7}, {0x1, 3, 4}, {0x100, 0, 4}, {0x100, 2, 7}, {0x100, 3, 4}};
    // The player's kind is 7 and the camera starts each row with 4, so 7 means the kind was copied
    // and 4 that it was held. Look state 3 holds it in either mode, look state 0 only in mode
    // 0x100, and look state 2 in that mode lets it follow again.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.mode << " " << k.look);
        put(c, cam::mode_flags, k.mode);
        put(c, cam::aim_look_state, k.look);
        put(c, cam::aim_kind, 4);
        run(game::camera_frame_step, c);
        EXPECT_EQ(get(c, cam::aim_kind), k.kind);
    }
    write_f32(game::camera_data::view_angle_ease, 0.25f);
    put(c, cam::mode_flags, 0x1u);
    // Without a reset each angle goes a quarter of the way to its target: 2 + (10 - 2) x 0.25 = 4
    // and -4 + (-6 + 4) x 0.25 = -4.5. With a reset both land on 10 and -6 in one frame, whatever
    // the factor.
    for (const auto& [reset, a, b] : {std::tuple{0, 4.0f, -4.5f}, std::tuple{1, 10.0f, -6.0f}}) {
        SCOPED_TRACE(reset);
        put(c, cam::reset_count, reset);
        // The frame step writes both angles, so their starting values have to be put back for each
        // row.
        put(c, cam::view_angle_a, 2.0f), put(c, cam::view_angle_a_target, 10.0f);
        put(c, cam::view_angle_b, -4.0f), put(c, cam::view_angle_b_target, -6.0f);
        run(game::camera_frame_step, c);
        EXPECT_EQ(get(c, cam::view_angle_a), a);
        EXPECT_EQ(get(c, cam::view_angle_b), b);
    }
}

TEST_F(CameraFrame, ADyingPlayersAskedForViewEnds) {
    const vaddr c = camera(0);
    // Both conditions are needed. A dying player who asked for no view, or a living one who did,
    // leaves camera_aim_view_exit uncalled.
    for (const auto& [dying, asked, exits] : {std::tuple{1, 1, 1u}, {1, 0, 0u}, {0, 1, 0u}}) {
        SCOPED_TRACE(testing::Message() << dying << " " << asked);
        put(state(0), ps::death_phase, static_cast<uint8_t>(dying));
        put(state(0), ps::aim_requested, static_cast<uint8_t>(asked));
        neighbours.clear_calls();
        run(game::camera_frame_step, c);
        EXPECT_EQ(neighbours.count(game::fn::camera_aim_view_exit), exits);
    }
}

TEST_F(CameraFrame, ABlendRunsFromTZeroToOneOverItsTicks) {
    const vaddr c = camera(0);
    // State 1 is a blend that has yet to start: its first update takes the starting values and
    // sets the remaining count from the length. State 2 is a blend already under way.
    put(c, cam::blend_state, 1);
    put(c, cam::blend_length, 30);
    // Offsets behind the target that differ in yaw and pitch: the blend
    // eases from none to the pair it takes at its start.
    const float e[5] = {0.5f, 0.25f, 0.1f, 0.05f, 3.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(game::camera_data::offset_profiles + 4 * i, e[i]);
    write_f32(game::camera_data::pitch_offset_factor, 0.2f);
    write_f32(game::camera_data::yaw_offset_factor, 0.3f);
    put(c, cam::behind_yaw_offset, 40.0f);
    const vaddr out = 0x80220000;
    // With output addresses given, the function hands the pair back there. It is worked out before
    // the blend starts, to be compared with the pair the blend stores for itself.
    call(game::camera_auto_offsets_update, c, out, out + 4);
    const float start_yaw_offset = read_f32(out), start_pitch_offset = read_f32(out + 4);
    // If the two were equal, a blend that stored yaw and pitch the wrong way round would still
    // pass.
    ASSERT_NE(start_yaw_offset, start_pitch_offset);
    std::vector<float> ts;
    // The limit of 20 only keeps a blend that never ends from hanging the test; the count checked
    // below is 16.
    for (int frame = 0; frame < 20 && get(c, cam::blend_state) != 0; frame++) {
        EXPECT_NE(run(game::camera_blend_update, c), 0);
        ts.push_back(get(c, cam::blend_t));
    }
    // 30 ticks at two a frame give updates that begin with 30, 28 and so on down to 2 remaining,
    // which makes 15, and one more that begins with 0 and reaches t = 1.
    ASSERT_EQ(ts.size(), 16u);
    // t comes from the ticks left before the update takes its own two off, so the first frame
    // draws the start itself at t = 0, and the fifteenth has t = 1 - 2 / 30.
    for (size_t k = 0; k < 15; k++) EXPECT_EQ(ts[k], 1.0f - static_cast<float>(30 - 2 * k) / 30.0f) << k;
    EXPECT_EQ(ts[15], 1.0f) << "the frame that starts with 0 remaining";
    EXPECT_FLOAT_EQ(get(c, cam::blend_yaw_offset), start_yaw_offset);
    EXPECT_FLOAT_EQ(get(c, cam::blend_pitch_offset), start_pitch_offset);
    EXPECT_EQ(get(c, cam::blend_length), 0);
    EXPECT_TRUE(get(c, cam::behaviour_flags) & 0x8) << "the periodic snap comes on";
    // Once the state is back to 0 the function returns 0, which tells the caller that the frame is
    // free for the views and modes again.
    EXPECT_EQ(run(game::camera_blend_update, c), 0);
}

// A blend two thirds of the way: the distance and height the placement
// reads, the look-at, the yaw and the automatic offsets are each that far
// from their start to their end; a negative end yaw gives the yaw offset
// behind the target one turn up.
TEST_F(CameraFrame, MidBlendEveryValueIsTheSameShareOfTheWay) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0), ch = character(0);
    // In state 2 the update uses the stored start values as they are. In state 1 it would take
    // fresh ones and overwrite those put in below.
    put(c, cam::blend_state, 2);
    put(c, cam::blend_length, 30);
    put(c, cam::blend_remaining, 10);
    const float t = 1.0f - 10.0f / 30.0f;
    put(c, cam::blend_start_distance, 100.0f);
    put(c, cam::follow_distance, 260.0f);
    put(c, cam::blend_start_height, 40.0f);
    put(c, cam::height_setting, 100.0f);
    put(c, cam::blend_start_yaw, 350.0f);
    put(c, cam::blend_end_yaw, -30.0f);
    put(c, cam::blend_yaw_offset, 12.0f);
    put(c, cam::blend_pitch_offset, -6.0f);
    put_vec(c, cam::blend_start, 6.0f, 0.0f, 15.0f);
    put_vec(ch, chr::pos, 60.0f, 0.0f, -90.0f);
    // With t = 2/3 the expected results are: distance 100 + 160t = 206.67, height 40 + 60t = 80,
    // look-at x 6 + 54t = 42, look-at z 15 - 105t = -55, yaw offset 8 and pitch offset -4.
    EXPECT_EQ(run(game::camera_blend_update, c), 1);

    EXPECT_EQ(get(c, cam::blend_t), t);
    EXPECT_FLOAT_EQ(read_f32(cd::blend_distance), 100.0f + (260.0f - 100.0f) * t);
    EXPECT_FLOAT_EQ(read_f32(cd::blend_height), 40.0f + (100.0f - 40.0f) * t);
    EXPECT_FLOAT_EQ(get(c, cam::lookat[0]), 6.0f + (60.0f - 6.0f) * t);
    EXPECT_FLOAT_EQ(get(c, cam::lookat[2]), 15.0f + (-90.0f - 15.0f) * t);
    EXPECT_EQ(get(c, cam::behind_yaw_offset), 330.0f) << "-30 brought up by a turn";
    // The difference is taken the short way round, -20 degrees and not the -380 between the raw
    // 350 and -30, which gives 350 - 13.33 = 336.67. The radians field must follow in the same
    // update, as the next check shows.
    EXPECT_NEAR(get(c, cam::yaw), 350.0f - 20.0f * t, 1e-3f) << "the short way from 350 to 330";
    EXPECT_NEAR(get(c, cam::yaw_radians), get(c, cam::yaw) * std::numbers::pi_v<float> / 180.0f, 1e-5f);
    EXPECT_FLOAT_EQ(get(c, cam::auto_yaw_offset), 12.0f * t);
    EXPECT_FLOAT_EQ(get(c, cam::auto_pitch_offset), -6.0f * t);
    // t was worked out from 10 remaining, and the two ticks come off afterwards. Taking them off
    // first would put every value of this frame one step too far along.
    EXPECT_EQ(get(c, cam::blend_remaining), 8) << "less the frame's two ticks";
    EXPECT_EQ(get(c, cam::blend_state), 2);
}

TEST_F(CameraFrame, AZeroLengthBlendEndsAtOnceAndAResetCancelsOne) {
    const vaddr c = camera(0);
    put(character(0), chr::pos[0], 40.0f);
    put(c, cam::blend_state, 1);
    // A length of 0 would turn 1 - remaining / length into 0 / 0, which is not a number. The
    // expected result is a finished blend: t is exactly 1 and the state returns to 0 within the
    // one call.
    put(c, cam::blend_length, 0);
    EXPECT_NE(run(game::camera_blend_update, c), 0);
    EXPECT_EQ(get(c, cam::blend_t), 1.0f);
    EXPECT_EQ(get(c, cam::blend_state), 0);
    EXPECT_EQ(get(c, cam::lookat[0]), 40.0f) << "t = 1 puts the look-at at the end point";

    put(c, cam::blend_state, 2);
    put(c, cam::blend_length, 30);
    // A pending reset beats a running blend. The update drops state and length and returns 0
    // without placing anything, so the look-at keeps its 5 instead of moving towards the character
    // at 40.
    put(c, cam::reset_count, 1);
    put(c, cam::lookat[0], 5.0f);
    EXPECT_EQ(run(game::camera_blend_update, c), 0);
    EXPECT_EQ(get(c, cam::blend_state), 0);
    EXPECT_EQ(get(c, cam::blend_length), 0);
    EXPECT_EQ(get(c, cam::lookat[0]), 5.0f);
}

TEST_F(CameraFrame, TheFrameFinishCountsTheResetDownAfterTheView) {
    const vaddr c = camera(0);
    put(c, cam::reset_count, 2);
    test::HookRecorder smoothing(game::hooks::camera_follow_smoothing);
    std::vector<int> seen_by_view;
    // The callback reads the counter at the moment the view is placed. It sees 2 and then 1, the
    // values before each countdown, so code that builds the view can still tell that this is a
    // reset frame.
    test::HookRecorder view(game::hooks::aim_place_camera_behind, [&](uint8_t*, recomp_context*) {
        seen_by_view.push_back(get(c, cam::reset_count));
    });
    run(game::camera_view_finish, c);
    EXPECT_EQ(get(c, cam::reset_count), 1);
    run(game::camera_view_finish, c);
    EXPECT_EQ(get(c, cam::reset_count), 0);
    EXPECT_EQ(seen_by_view, (std::vector<int>{2, 1})) << "counted down after the view";
    EXPECT_EQ(smoothing.count(), 2u);
    // r4 carries the first argument, so this checks that the smoothing hook is handed the camera
    // itself.
    EXPECT_EQ(static_cast<vaddr>(smoothing.calls()[0].r4), c);
}

// Also adds nothing to the shared fixture. Its tests call the angle, automatic offset and wobble
// functions directly instead of going through the frame step.
class CameraAngles : public CameraFixture {};

TEST_F(CameraAngles, PitchAndViewYawFromEyeAndLookAt) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 100.0f, 100.0f);
    put_vec(c, cam::lookat, 0.0f, 0.0f, 0.0f);
    put(c, cam::auto_yaw_offset, 30.0f);
    test::HookRecorder raise(game::hooks::free_camera_raise_pitch);
    run(game::camera_angles_update, c);
    // The eye is 100 above the look-at and 100 away from it along the ground, hence 45 degrees,
    // and looking down counts as negative.
    EXPECT_NEAR(get(c, cam::pitch), -45.0f, 1e-3f);
    EXPECT_EQ(get(c, cam::yaw), 0.0f) << "looking along -z";
    // The view yaw is the yaw less the automatic yaw offset, kept within one turn: 0 - 30 = -30
    // becomes 330.
    EXPECT_EQ(get(c, cam::view_yaw), 330.0f);
    EXPECT_EQ(raise.count(), 1u);
    EXPECT_NEAR(get(c, cam::view_dir[1]), std::sin(45.0f * std::numbers::pi_v<float> / 180.0f), 1e-5f);

    // A yaw of 10 with an automatic yaw offset of 30: -20 wraps to 340.
    put_vec(c, cam::lookat, -100.0f * std::sin(0.17453292f), 100.0f, 100.0f - 100.0f * std::cos(0.17453292f));
    // The look-at now lies 100 units away at the eye's own height, turned 10 degrees from -z
    // towards -x. Yaw therefore grows towards -x.
    run(game::camera_angles_update, c);
    EXPECT_NEAR(get(c, cam::yaw), 10.0f, 1e-3f);
    EXPECT_NEAR(get(c, cam::view_yaw), 340.0f, 1e-3f);
}

TEST_F(CameraAngles, TheViewDirectionFromPitchAndYaw) {
    const vaddr c = camera(0);
    put(c, cam::pitch_radians, 0.4f);
    put(c, cam::yaw_radians, 1.2f);
    // Only the radian fields are given, so these are what the basis is built from. The vector
    // points from the look-at back to the eye: at yaw 0 the camera looks along -z and z comes out
    // positive, and a downward, negative pitch gives a positive y.
    run(game::camera_update_basis, c);
    EXPECT_NEAR(get(c, cam::view_dir[0]), std::sin(1.2f) * std::cos(0.4f), 1e-5f);
    EXPECT_NEAR(get(c, cam::view_dir[1]), -std::sin(0.4f), 1e-5f);
    EXPECT_NEAR(get(c, cam::view_dir[2]), std::cos(1.2f) * std::cos(0.4f), 1e-5f);
}

TEST_F(CameraAngles, TheRaisePitchHookMayRewriteThePitch) {
    const vaddr c = camera(0);
    put_vec(c, cam::eye, 0.0f, 100.0f, 100.0f);
    test::HookRecorder raise(game::hooks::free_camera_raise_pitch, [](uint8_t* rdram, recomp_context* ctx) {
        game::store(rdram, static_cast<vaddr>(ctx->r4), cam::pitch, -10.0f);
    });
    // The -10 survives, so the hook runs after the pitch has been computed and nothing writes the
    // field over it. The hook finds the camera in r4.
    run(game::camera_pitch_to_target, c);
    EXPECT_EQ(get(c, cam::pitch), -10.0f);
}

TEST_F(CameraAngles, AResetSnapsTheAutomaticOffsets) {
    const vaddr c = camera(0);
    // A profile is five floats, 20 bytes, so this is the address of profile 1, matching the
    // view_profile set below.
    const vaddr profile = game::camera_data::offset_profiles + 20;
    const float e[5] = {0.5f, 0.25f, 0.1f, 0.05f, 3.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(profile + 4 * i, e[i]);
    // All six factors get the same value, so this test does not depend on which pair of yaw
    // factors is chosen. That choice has its own test below.
    for (game::vaddr a : {game::camera_data::pitch_offset_factor, game::camera_data::yaw_offset_factor_snap,
                          game::camera_data::yaw_offset_factor, game::camera_data::pitch_speed_factor,
                          game::camera_data::yaw_speed_factor_snap, game::camera_data::yaw_speed_factor}) {
        write_f32(a, 0.2f);
    }
    put(c, cam::view_profile, 1);
    put(c, cam::behind_yaw_offset, 40.0f);
    put(c, cam::reset_count, 1);
    const vaddr out = 0x80220000;
    // The first call asks for the pair through output addresses and serves as the reference. The
    // second passes 0 for both, and because a reset is pending the camera's own offsets must equal
    // the pair at once and lose their velocities.
    call(game::camera_auto_offsets_update, c, out, out + 4);
    const float yaw = read_f32(out), pitch = read_f32(out + 4);
    ASSERT_NE(yaw, 0.0f);
    ASSERT_NE(pitch, 0.0f);
    // Speeds left over from an earlier spring would carry the offsets off their snapped values on
    // later frames, so they start at 5 here to show that the reset clears them.
    put(c, cam::auto_yaw_velocity, 5.0f);
    put(c, cam::auto_pitch_velocity, 5.0f);
    call(game::camera_auto_offsets_update, c, 0, 0);
    EXPECT_EQ(get(c, cam::auto_yaw_offset), yaw);
    EXPECT_EQ(get(c, cam::auto_pitch_offset), pitch);
    EXPECT_EQ(get(c, cam::auto_yaw_velocity), 0.0f);
    EXPECT_EQ(get(c, cam::auto_pitch_velocity), 0.0f);

    // Easing out under the tether mode leaves the profile index at 0.
    put(c, cam::mode_flags, 0x40);
    put(c, cam::aim_look_state, 2);
    call(game::camera_auto_offsets_update, c, 0, 0);
    EXPECT_EQ(get(c, cam::view_profile), 0);
}

// The automatic offsets from the yaw offset behind the target: the pitch
// part folds it about 90 degrees, the yaw part into [-90, 90]; the running
// speed adds its own share. A result handed back (or snapped) takes the
// first pair of yaw factors, a sprung pitch the second.
TEST_F(CameraAngles, TheAutomaticOffsetsFoldTheYawOffsetAndChooseTheirFactors) {
    using namespace game::camera_data;
    const vaddr c = camera(0), ch = character(0);
    const vaddr profile = offset_profiles + 20;
    const float e0 = 0.5f, e1 = 0.25f, e2 = 0.1f, e3 = 0.05f, e4 = 3.0f;
    for (uint32_t i = 0; const float v : {e0, e1, e2, e3, e4}) write_f32(profile + 4 * i++, v);
    // All the factors differ, so a term that picks up the wrong one gives a different sum.
    const float po = 0.2f, ps_ = 0.01f, k_snap = 0.3f, k2_snap = 0.02f, k = 0.4f, k2 = 0.03f;
    write_f32(pitch_offset_factor, po);
    write_f32(pitch_speed_factor, ps_);
    write_f32(yaw_offset_factor_snap, k_snap);
    write_f32(yaw_speed_factor_snap, k2_snap);
    write_f32(yaw_offset_factor, k);
    write_f32(yaw_speed_factor, k2);
    put(c, cam::view_profile, 1);
    put(ch, chr::speed, 50.0f);  // the speed term stops at 30
    const float s = 30.0f;
    const vaddr out = 0x80220000;
    const struct {
        float behind, d, g;
    } cases[] = {{40.0f, -50.0f, 40.0f}, {250.0f, 20.0f, -70.0f}, {300.0f, -30.0f, -60.0f}};
    // d, the pitch part, is the angle less 90 for 40 (-50) and 270 less the angle for 250 and 300
    // (20 and -30). g, the yaw part, is 40 as it stands, then 180 - 250 = -70 and 300 - 360 = -60.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.behind);
        put(c, cam::behind_yaw_offset, row.behind);
        call(game::camera_auto_offsets_update, c, out, out + 4);
        // For 40 degrees the pitch is -50 x 0.2 x 0.5 + 50 x 30 x 0.01 x 0.1 + 3 = -5 + 1.5 + 3 =
        // -0.5, and the yaw is -(40 x 0.3 x 0.25) - (40 x 30 x 0.02 x 0.05) = -3 - 1.2 = -4.2.
        EXPECT_FLOAT_EQ(read_f32(out + 4), row.d * po * e0 - row.d * s * ps_ * e2 + e4);
        EXPECT_FLOAT_EQ(read_f32(out), -(row.g * k_snap * e1) - (row.g * s * k2_snap * e3));
    }

    // Sprung: the pitch and yaw springs (1.5, 2.5) get their targets, the
    // yaw with the second factors; aiming zeroes the pitch and stiffens the
    // yaw spring to (6, 9).
    neighbours.fake(game::fn::spring_approach, 0);
    for (const bool aiming : {false, true}) {
        SCOPED_TRACE(aiming);
        put(c, cam::mode_flags, aiming ? 0x100 : 0x1);
        put(c, cam::behind_yaw_offset, 40.0f);
        neighbours.clear_calls();
        call(game::camera_auto_offsets_update, c, 0, 0);
        // The pitch spring is called first and the yaw spring second. The list is read by
        // position, and the address checks confirm which field each call works on.
        const auto springs = neighbours.calls_to(game::fn::spring_approach);
        ASSERT_EQ(springs.size(), 2u);
        const test::DeclaredCall &pitch = springs[0], &yaw = springs[1];
        EXPECT_EQ(pitch.address("value"), c + cam::auto_pitch_offset.offset);
        EXPECT_FLOAT_EQ(pitch.f32("target"), aiming ? 0.0f : -50.0f * po * e0 + 50.0f * s * ps_ * e2 + e4);
        EXPECT_EQ(pitch.f32("gain"), 1.5f);
        EXPECT_EQ(pitch.f32("response"), 2.5f);
        EXPECT_EQ(yaw.address("value"), c + cam::auto_yaw_offset.offset);
        // With the second pair of factors the same 40 degrees gives -4 - 1.8 = -5.8, not the -4.2
        // of the snapped case. Aiming changes the stiffness of this spring but not its target.
        EXPECT_FLOAT_EQ(yaw.f32("target"), -(40.0f * k * e1) - (40.0f * s * k2 * e3));
        EXPECT_EQ(yaw.f32("gain"), aiming ? 6.0f : 1.5f);
        EXPECT_EQ(yaw.f32("response"), aiming ? 9.0f : 2.5f);
    }
}

// A running wobble: the phase steps by twice a random 0..2 times its speed
// and the frame time, wrapping at its period; the wobble angle eases to
// 4 sin(phase); the eye turns about the look-at, then the look-at about the
// eye, by (1, 20) times the angle, or (4, 4) in the fly-through.
TEST_F(CameraAngles, ARunningWobbleTurnsEyeThenLookAt) {
    namespace cd = game::camera_data;
    const vaddr c = camera(0);
    write_f32(cd::wobble_speed, 0.25f);
    write_f32(cd::wobble_period, 1.0f);
    write_f32(cd::wobble_ease, 0.5f);
    write_f32(cd::wobble_scale, 0.1f);
    write_f32(cd::frame_time, 1.5f);
    const struct {
        const char* what;
        uint32_t mode, conditions, draw;
        float phase, after, eye_share, lookat_share;
    } cases[] = {
        {"condition bit 3", 0x1, 0x8, 7, 0.2f, 0.2f + 2 * 0.25f * 1.5f, 1.0f, 20.0f},
        {"fly-through, past the period", 0x80000, 0, 5, 0.1f, 0.1f + 4 * 0.25f * 1.5f - 1.0f, 4.0f, 4.0f},
    };
    // The random draw is reduced modulo 3. A draw of 7 gives 1, so the phase goes 0.2 + 0.75 =
    // 0.95, still inside the period of 1. A draw of 5 gives 2, so it goes 0.1 + 1.5 = 1.6 and
    // wraps to 0.6.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        put(c, cam::mode_flags, k.mode);
        put(c, cam::condition_flags, k.conditions);
        put(c, cam::wobble_phase, k.phase);
        put(c, cam::roll, 0.3f);
        neighbours.fake(game::fn::rand_u32, k.draw);
        neighbours.clear_calls();
        run(game::camera_wobble_update, c);
        EXPECT_NEAR(get(c, cam::wobble_phase), k.after, 1e-5f);
        // The sine takes the phase after its step, not before. The roll then covers half the
        // distance from 0.3 to that result, as the ease is 0.5.
        const float roll = 0.3f + (4.0f * std::sin(get(c, cam::wobble_phase)) - 0.3f) * 0.5f;
        EXPECT_NEAR(get(c, cam::roll), roll, 1e-5f);
        const auto turns = neighbours.calls_to(game::fn::vec3_rotate_y_about);
        ASSERT_EQ(turns.size(), 2u);
        EXPECT_EQ(turns[0].address("point"), c + cam::eye.offset);
        // The first turn writes the eye in place, and the second uses that same field as its
        // centre. Doing them the other way round would turn each point about a different position.
        EXPECT_EQ(turns[0].address("centre"), c + cam::lookat.offset);
        EXPECT_EQ(turns[0].address("out"), c + cam::eye.offset);
        EXPECT_NEAR(turns[0].f32("angle"), get(c, cam::roll) * 0.1f * k.eye_share, 1e-5f);
        EXPECT_EQ(turns[1].address("point"), c + cam::lookat.offset);
        EXPECT_EQ(turns[1].address("centre"), c + cam::eye.offset);
        EXPECT_EQ(turns[1].address("out"), c + cam::lookat.offset);
        EXPECT_NEAR(turns[1].f32("angle"), get(c, cam::roll) * 0.1f * k.lookat_share, 1e-5f);
    }
}

TEST_F(CameraAngles, AWobbleSwitchedOffWithPhaseZeroDoesNothing) {
    const vaddr c = camera(0);
    const RecordSnapshot before = snapshot(c);
    run(game::camera_wobble_update, c);
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
    EXPECT_EQ(neighbours.count(game::fn::vec3_rotate_y_about), 0u);
    // With the switch off, a phase that is not yet 0 keeps the wobble alive: it runs down by the
    // decay, and both turns are still made, so the picture does not jerk to a stop.
    put(c, cam::wobble_phase, 1.0f);
    write_f32(game::camera_data::wobble_decay, 0.5f);
    run(game::camera_wobble_update, c);
    EXPECT_EQ(get(c, cam::wobble_phase), 0.5f);
    EXPECT_EQ(neighbours.count(game::fn::vec3_rotate_y_about), 2u);
}

} // namespace camera_frame_test
