// The camera hooks of block 3: the water distance, the state-9 view and the
// room flags, the four fades, the owner view, the flyer and held-item views
// with their script switches; each on a planted camera with the script
// answers scripted and the camera's services real.
#include "camera_view_hook_fixture.h"
#include "game/behaviours/block3/camera_hooks.h"
#include "game/hud/angles.h"
#include "game/scripting/task_progress.h"

namespace camera_hooks_block3_test {

using game::vaddr;
using namespace test;
namespace data = game::block3_camera_data;

constexpr vaddr c = CameraHooks::camera_under_test;

uint32_t flags(uint8_t* rdram) { return game::load(rdram, c, cam::behaviour_flags); }
void room(uint8_t* rdram, uint32_t r) { game::write_u32(rdram, 0x800BE9F0, r); }
// The four values differ from each other and from what the views write. A later expect_distances
// therefore proves that the hook wrote all four again, and a follow distance still at 3 proves
// that it wrote none.
void scramble_distances(uint8_t* rdram) {
    game::store(rdram, c, cam::height_setting, 1.0f);
    game::store(rdram, c, cam::default_height_setting, 2.0f);
    game::store(rdram, c, cam::follow_distance, 3.0f);
    game::store(rdram, c, cam::height_offset_target, 4.0f);
}
// One height stands for two fields, because the views under test set the current height and its
// default as a pair.
void expect_distances(uint8_t* rdram, float height, float distance, float raised) {
    EXPECT_EQ(game::load(rdram, c, cam::height_setting), height);
    EXPECT_EQ(game::load(rdram, c, cam::default_height_setting), height);
    EXPECT_EQ(game::load(rdram, c, cam::follow_distance), distance);
    EXPECT_EQ(game::load(rdram, c, cam::height_offset_target), raised);
}
// The tables hold one 4-byte entry per fade. Fade i gets question word 0x4070 + i and output word
// 0x4080 + i, so a mixed-up index shows in the script calls. Velocities and targets are not
// planted here; a test that depends on them writes its own.
void plant_fades(uint8_t* rdram) {
    for (uint32_t i = 0; i < data::fade_count; i++) {
        game::write_f32(rdram, data::fade_values + 4 * i, 255.0f);
        game::write_u32(rdram, data::fade_questions + 4 * i, 0x4070 + i);
        game::write_u32(rdram, data::fade_outputs + 4 * i, 0x4080 + i);
    }
}
float fade_value(uint8_t* rdram, uint32_t i) { return game::read_f32(rdram, data::fade_values + 4 * i); }
// A set bounce flag with action_hold at zero selects the flight view. A nonzero busy value makes
// the hook pass over that view even though the flag is still up.
void fly(uint8_t* rdram, bool on, uint8_t busy = 0) {
    game::store(rdram, game::character_of_slot(0), chr::bounce_flag, on ? 1 : 0);
    game::store(rdram, game::character_of_slot(0), chr::action_hold, busy);
}

TEST_F(CameraHooks, WaterBringsTheCameraCloserAndLeavingItReappliesPresetThreeWhileTheDistanceHolds) {
    // The distance written in water and the one compared after it are two
    // floats of game data.
    write_f32(data::water_distance, 150.0f);
    // 165 must differ from the 150 above, otherwise the test could not tell which of the two
    // floats the hook compares on leaving the water.
    write_f32(data::water_distance_left, 165.0f);
    // The start word is 0x4013. Of it 0x10 and 0x2 survive, 0x4000 and 0x1 go and 0x1000 is added,
    // which gives 0x1012.
    put(c, cam::behaviour_flags, 0x4000u | 0x11u | 0x2u);
    store(rdram, character(0), chr::water, 2);
    call(game::camera_water_distance_hook, c, 7);
    EXPECT_EQ(flags(rdram), 0x1012u) << "0x4000 and 4 cleared, 0x1010 set";
    EXPECT_EQ(get(c, cam::follow_distance), 150.0f);

    store(rdram, character(0), chr::water, 0);
    // Preset 1 is planted so that a wrongly applied preset 3 would show: the follow distance is
    // still 150 here and the comparison is with 165.
    put(c, cam::distance_preset, 1);
    call(game::camera_water_distance_hook, c, 7);
    EXPECT_EQ(get(c, cam::distance_preset), 1) << "the in-water distance is not the one compared";
    EXPECT_EQ(get(c, cam::follow_distance), 150.0f);

    put(c, cam::follow_distance, 165.0f);
    call(game::camera_water_distance_hook, c, 7);
    // Out of the water 0x1010 is dropped from 0x1012 and 4 is set; the 0x2 planted at the start is
    // still there, hence 0x6.
    EXPECT_EQ(flags(rdram), 0x6u);
    EXPECT_EQ(get(c, cam::distance_preset), 3);
    EXPECT_EQ(get(c, cam::follow_distance), camera_planted::presets[3][0]) << "the preset was applied";

    // Applying preset 3 replaced the 165 that triggered it, so the comparison now fails. That is
    // what lets a preset chosen afterwards stand instead of being forced back to 3 each frame.
    put(c, cam::distance_preset, 2);
    call(game::camera_water_distance_hook, c, 7);
    EXPECT_EQ(get(c, cam::distance_preset), 2) << "the preset changed the distance: not applied again";
}

TEST_F(CameraHooks, StateNinePushesSlotZeroOnceAndHoldsItsDistancesEveryFrame) {
    room(rdram, 30);
    // Kind 9 in aim_kind is what the hook takes as its state 9; any other value used in these
    // tests counts as having left it.
    put(c, cam::aim_kind, 9);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    EXPECT_EQ(get(c, cam::distance_preset), 1);
    EXPECT_EQ(get(c, cam::allowed_presets), 3);
    // Only the view's own bits are compared, because the same hook also changes other flags by
    // room. 0x00300000 must be set and 4 cleared.
    EXPECT_EQ(flags(rdram) & 0x00300004u, 0x00300000u);
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);
    // Word 0x4044 carries the state of the view to the script: 1 while it holds, 0 once it has
    // ended.
    EXPECT_EQ(last_told(0x4044), (std::vector<uint32_t>{1}));

    // Slot 0 already used: nothing is pushed again, the distances still are written.
    scramble_distances(rdram);
    // A second push would put the preset back to 1, so a surviving 2 shows that the used slot
    // stopped it.
    put(c, cam::distance_preset, 2);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::distance_preset), 2);
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);

    // Leaving the state pops slot 0 while the camera is still in mode 8.
    put(c, cam::aim_kind, 0);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 0);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    // The view's 125 and 220 must be gone after the pop, replaced by the heights and distances of
    // the mode the camera returns to.
    EXPECT_EQ(get(c, cam::height_setting), 110.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 300.0f);
    EXPECT_EQ(last_told(0x4044), (std::vector<uint32_t>{0}));
}

TEST_F(CameraHooks, StateNineLeavesABlockedCameraAndPopsOnlyFromModeEight) {
    put(c, cam::aim_kind, 9);
    // Mode flag 0x100 blocks the camera. No slot is taken and the scrambled distance of 3 stays,
    // yet the raise target goes from 4 to 0: a refused view still levels the camera.
    put(c, cam::mode_flags, 0x100u);
    scramble_distances(rdram);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 0);
    EXPECT_EQ(get(c, cam::follow_distance), 3.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);

    put(c, cam::mode_flags, 1u);
    // The mode is back to an unblocked 1, so the running shot is the only thing left that can
    // refuse the push.
    put(c, cam::shot_active, 1u);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 0) << "a running shot blocks the push";

    put(c, cam::shot_active, 0u);
    call(game::camera_script_flags_hook, c, 0);
    ASSERT_EQ(get(c, cam::save_slot_used[0]), 1);
    put(c, cam::aim_kind, 0);
    // Another mode is written over the pushed one while slot 0 is still in use. Popping now would
    // overwrite a mode this view did not set, so the slot has to stay used.
    put(c, cam::mode_flags, 0x80u);
    call(game::camera_script_flags_hook, c, 0);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 1) << "mode flags other than 8 keep the slot";
}

TEST_F(CameraHooks, RoomsThirtyFortySevenAndTwentySevenTakeTheirFlagsFromScriptQuestions) {
    // In room 30 a false 0x4042 sets bit 31 and a true one clears it, while 0x4044 swaps bit 8 for
    // 0x20001010. With only 0x4044 true, 0x8 becomes 0x80000000 + 0x20001010 = 0xA0001010. Room 27
    // sets 0x200 from 0x406E and bit 31 from 0x406F, room 47 drops bit 31 without asking, and room
    // 12 changes nothing.
    const struct {
        uint32_t room;
        std::vector<std::pair<uint32_t, uint32_t>> true_questions;  // word, argument
        uint32_t before, after;
    } cases[] = {
        {30, {}, 0x20001010u, 0x80000008u},
        {30, {{0x4042, 0x9000}}, 0x80000000u, 0x8u},
        {30, {{0x4044, 0x2000}}, 0x8u, 0xA0001010u},
        {47, {}, 0x80000006u, 0x6u},
        {27, {{0x406E, 0x9000}}, 0x80000000u, 0x200u},
        {27, {{0x406F, 0x9000}}, 0x200u, 0x80000000u},
        {12, {{0x406E, 0x9000}, {0x4042, 0x9000}}, 0x80000206u, 0x80000206u},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.room);
        // Answers of one case must not reach the next, and the check for an empty call list below
        // needs the earlier calls gone.
        forget_script();
        room(rdram, k.room);
        for (auto [w, a] : k.true_questions) answer_question(w, a, 1);
        put(c, cam::behaviour_flags, k.before);
        call(game::camera_script_flags_hook, c, k.room);
        EXPECT_EQ(flags(rdram), k.after) << std::hex << flags(rdram);
        // Rooms other than 30 and 27 must not reach the script at all, which room 12 shows even
        // with two questions ready to answer yes.
        if (k.room != 30 && k.room != 27) {
            EXPECT_TRUE(script_calls.empty());
        }
    }
}

TEST_F(CameraHooks, FlagTwentyFollowsItsQuestion) {
    call(game::camera_script_flag20_hook, c);
    EXPECT_EQ(flags(rdram), 0xEu);
    // A negative answer counts as yes, so the hook tests for nonzero and not for 1 or for a
    // positive value. The planted 0xE becomes 0xE + 0x20 = 0x2E.
    answer_question(0x403E, 0x2000, -1);
    call(game::camera_script_flag20_hook, c);
    EXPECT_EQ(flags(rdram), 0x2Eu);
}


// Each fade springs with its own velocity, stiffness 4 and damping 6 and
// the camera's time step: the values and velocities are those the spring
// itself gives from the same start (the velocities differ, so a swapped
// stiffness and damping or another fade's velocity shows).
TEST_F(CameraHooks, EachFadeSpringsWithItsOwnVelocityStiffnessFourAndDampingSix) {
    plant_fades(rdram);
    // All starts and velocities differ, so reading a neighbour's entry gives a different result
    // for every fade.
    const float values[4] = {255.0f, 240.0f, 200.0f, 192.5f}, velocities[4] = {-30.0f, 12.0f, -7.5f, 41.0f};
    for (uint32_t i = 0; i < data::fade_count; i++) {
        write_f32(data::fade_values + 4 * i, values[i]);
        write_f32(data::fade_velocities + 4 * i, velocities[i]);
    }
    put(c, cam::time_step, 0.05f);
    // Fades 0 and 2 get a yes and head for 192; fades 1 and 3 get none and head for 255. Both
    // targets are thus covered in one call.
    answer_question(0x4070, 0x9000, 1);
    answer_question(0x4072, 0x9000, 1);
    call(game::camera_fade_query_hook, c);
    // The comparison spring runs on copies at these two addresses, because the hook has already
    // moved the values and velocities in the fade tables.
    constexpr vaddr scratch_value = 0x80270000, scratch_velocity = 0x80270004;
    for (uint32_t i = 0; i < data::fade_count; i++) {
        SCOPED_TRACE(i);
        const float target = i == 0 || i == 2 ? 192.0f : 255.0f;
        write_f32(scratch_value, values[i]);
        write_f32(scratch_velocity, velocities[i]);
        game::fn::spring_approach(rdram, &ctx, game::into(scratch_value), target, game::into(scratch_velocity), 4.0f,
                                  6.0f, 0.05f);
        // Exact equality is right here: the same function on the same floats gives the same bits.
        // A tolerance could hide a slightly wrong constant or time step.
        EXPECT_EQ(fade_value(rdram, i), read_f32(scratch_value));
        EXPECT_EQ(read_f32(data::fade_velocities + 4 * i), read_f32(scratch_velocity));
    }
}

TEST_F(CameraHooks, AnAnswerSpringsItsValueTowardOneNinetyTwoAndSetsTheFlags) {
    plant_fades(rdram);
    // Word 0x4071 belongs to fade 1, so only the second entry, 4 bytes into each table, may move.
    // Fade 0 has to stay at exactly 255.
    answer_question(0x4071, 0x9000, 1);
    answer_question(0x403D, 0x2000, 1);
    put(c, cam::behaviour_flags, 0u);
    call(game::camera_fade_query_hook, c);
    EXPECT_EQ(read_f32(data::fade_targets + 4), 192.0f);
    EXPECT_EQ(read_f32(data::fade_targets), 255.0f);
    EXPECT_LT(fade_value(rdram, 1), 255.0f);
    EXPECT_GT(fade_value(rdram, 1), 192.0f) << "the value moves at the spring's pace, never jumps";
    EXPECT_EQ(fade_value(rdram, 0), 255.0f);
    EXPECT_EQ(flags(rdram), 0x00021010u) << "bit 31 dropped by the last answer";
    for (uint32_t i = 0; i < 4; i++) {
        // The output is the value cut toward zero and then reduced to its low byte, so 254.9 would
        // go out as 254 and not as 255.
        const uint32_t expected = static_cast<uint32_t>(static_cast<int32_t>(fade_value(rdram, i))) & 0xFF;
        EXPECT_EQ(last_told(0x4080 + i), (std::vector<uint32_t>{18, expected})) << i;
    }
    EXPECT_EQ(last_told(0x4080), (std::vector<uint32_t>{18, 255}));
}

TEST_F(CameraHooks, WithNoAnswerTheFlagsDropAndTheOutputKeepsItsLowEightBits) {
    plant_fades(rdram);
    put(c, cam::behaviour_flags, 0x80021010u | 0x6u);
    // Fade 2 starts above the range of a byte. The output is masked and not clamped: a whole value
    // of 300, which is 0x12C, would go out as 0x2C = 44.
    write_f32(data::fade_values + 8, 300.5f);
    write_f32(data::fade_values + 12, 192.0f);
    // Fade 3 rests at its old target of 192. It can only rise if the hook writes the target back
    // to 255 when the question gets no yes.
    write_f32(data::fade_targets + 12, 192.0f);
    call(game::camera_fade_query_hook, c);
    // Only the two named bits leave 0x80021016; 0x10 stays although the answered case sets it
    // together with them.
    EXPECT_EQ(flags(rdram), 0x80000016u) << "0x1000 and 0x20000 cleared; bit 31 set again by the last answer";
    const int32_t whole = static_cast<int32_t>(fade_value(rdram, 2));
    // Without a value still above 255 after the step, the mask check that follows would hold even
    // for code that does not mask.
    ASSERT_GT(whole, 255);
    EXPECT_EQ(last_told(0x4082)[1], static_cast<uint32_t>(whole) & 0xFF);
    EXPECT_GT(fade_value(rdram, 3), 192.0f) << "drifts back toward 255";
}

TEST_F(CameraHooks, TheOwnerViewFollowsTheOwnerThroughSlotThree) {
    write_f32(data::owner_view_distance, 900.0f);
    // These three script answers together switch the view on. The 0xBB answer is the one turned
    // off further down to end it.
    answer(0x2006, {0xB7}, 0x5);
    answer(0x2005, {0xBC}, 1);
    answer(0x2000, {0xBB}, 1);
    // The owner byte counts from one: 4 selects character(3).
    store(rdram, character(0), chr::owner, 4);
    put(c, cam::behaviour_flags, 0x2u);
    call(game::camera_owner_view_update, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    EXPECT_EQ(get(c, cam::followed), character(3));
    EXPECT_EQ(flags(rdram), 0x01100004u);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x10u, 0x10u);
    expect_distances(rdram, 320.0f, 900.0f, 180.0f);
    EXPECT_EQ(read_u32(data::owner_view_on), 1u);
    // The order is part of the check: 0x405C comes last when the view is taken and first when it
    // is given back.
    EXPECT_EQ(told_words(), (std::vector<uint32_t>{0x405D, 0x405E, 0x405F, 0x4060, 0x4061, 0x405C}));
    EXPECT_EQ(last_told(0x405C), (std::vector<uint32_t>{0}));
    EXPECT_EQ(last_told(0x4061), (std::vector<uint32_t>{1}));

    // Already on: the push fails and only the held values come again.
    scramble_distances(rdram);
    // Three fields are planted to separate the two paths. The profile and the on word are written
    // on every frame of the view, while the followed character is set only by a successful push
    // and so keeps character(1).
    put(c, cam::view_profile, 7);
    write_u32(data::owner_view_on, 0);
    put(c, cam::followed, character(1));
    call(game::camera_owner_view_update, c);
    EXPECT_EQ(get(c, cam::followed), character(1));
    expect_distances(rdram, 320.0f, 900.0f, 180.0f);
    EXPECT_EQ(get(c, cam::view_profile), 0);
    EXPECT_EQ(read_u32(data::owner_view_on), 1u);

    // The conditions end: slot 3 restored, the camera follows its own record.
    script_calls.clear();
    answer(0x2000, {0xBB}, 0);
    answer_question(0x4040, 0x9000, 1);
    call(game::camera_owner_view_update, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    // The camera goes back to character(0), its own record, and not to the character(1) that the
    // test planted in between.
    EXPECT_EQ(get(c, cam::followed), character(0));
    EXPECT_EQ(get(c, cam::condition_flags) & 0x10u, 0u);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    EXPECT_EQ(read_u32(data::owner_view_on), 0u);
    EXPECT_EQ(told_words(), (std::vector<uint32_t>{0x405C, 0x405D, 0x405E, 0x405F, 0x4060, 0x4061}));
    EXPECT_EQ(last_told(0x4061), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(flags(rdram) & 0x80u);
}

TEST_F(CameraHooks, AnOwnerViewWithoutAnOwnerOrWithABadOwnerByteKeepsTheFollowedCharacter) {
    // The 0x2000 word answers for both 0xBC and 0xBB here, with no answer scripted for 0x2006 or
    // 0x2005. This combination switches the view on as well.
    answer(0x2000, {0xBC}, 1);
    answer(0x2000, {0xBB}, 1);
    // Since the byte counts from one, 0 means no owner. 27 and 255 are not accepted as character
    // numbers, and none of the three may turn into an address.
    for (uint8_t owner : {0, 27, 255}) {
        SCOPED_TRACE(owner);
        // Slot 3 has to be free again on each pass. With the slot still used the push would fail,
        // and the followed character would stay for that reason instead of because of the owner
        // byte.
        call(game::camera_pop_mode, c, 3);
        put(c, cam::followed, character(0));
        store(rdram, character(0), chr::owner, owner);
        call(game::camera_owner_view_update, c);
        EXPECT_EQ(get(c, cam::save_slot_used[3]), 1) << "the view is still taken";
        EXPECT_EQ(get(c, cam::followed), character(0));
        EXPECT_EQ(get(c, cam::follow_distance), read_f32(data::owner_view_distance));
    }
}

TEST_F(CameraHooks, OwnerViewConditionsOnABlockedCameraRaiseTheSwitchesOnly) {
    answer(0x2000, {0xBC}, 1);
    answer(0x2000, {0xBB}, 1);
    put(c, cam::mode_flags, 0x100u);
    scramble_distances(rdram);
    call(game::camera_owner_view_update, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
    EXPECT_EQ(get(c, cam::follow_distance), 3.0f);
    // 0x405C is missing from this list: with the push refused, only the other five switches go
    // out.
    EXPECT_EQ(told_words(), (std::vector<uint32_t>{0x405D, 0x405E, 0x405F, 0x4060, 0x4061}));

    // Conditions false, nothing saved: no restore, the flag commands and 0x4040 still run.
    script_calls.clear();
    put(c, cam::mode_flags, 1u);
    answer(0x2000, {0xBB}, 0);
    call(game::camera_owner_view_update, c);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    // All six switches go out, 0x405C included, even though slot 3 held nothing to restore.
    EXPECT_EQ(told_words().size(), 6u);
    EXPECT_TRUE(asked(0x4040));
}

TEST_F(CameraHooks, TheSecondFlagHookTakesTwoBitsFromItsQuestionAndAlwaysClearsEight) {
    // 0x1018 covers both rules in one word: with no yes the question takes away 0x1010, and 8 goes
    // whatever the answer is. The second half starts from 8 alone and ends at 0x1010.
    put(c, cam::behaviour_flags, 0x1018u);
    call(game::func_150EC4B0, c);
    EXPECT_EQ(flags(rdram), 0u);
    answer_question(0x4023, 0x2000, 1);
    put(c, cam::behaviour_flags, 0x8u);
    call(game::func_150EC4B0, c);
    EXPECT_EQ(flags(rdram), 0x1010u);
}

TEST_F(CameraHooks, TheScriptSwitchesGoOutInOrderAndThreeWaitForTheirProgressBit) {
    // The ungated list is the fourteen words 0x4016 to 0x4023 followed by 0x405D and 0x405F,
    // sixteen in all. The gated three are added at the end later, which also fixes their place in
    // the order.
    std::vector<uint32_t> words;
    for (uint32_t w = 0x4016; w <= 0x4023; w++) words.push_back(w);
    words.push_back(0x405D);
    words.push_back(0x405F);
    call(game::camera_script_switches, c, 1);
    EXPECT_EQ(told_words(), words) << "no progress block yet: the gated three stay quiet";
    EXPECT_EQ(last_told(0x4016), (std::vector<uint32_t>{1}));

    constexpr vaddr progress = 0x80260000;
    // The hook reaches the progress bytes through a pointer, so the block's address must be in
    // place before any bit in it can count.
    write_u32(game::task_progress::progress_bits, progress);
    write_u8(progress + data::progress_switch_byte, 0xF7);
    script_calls.clear();
    call(game::camera_script_switches, c, 1);
    EXPECT_EQ(told_words(), words) << "every bit of the byte but bit 3: still quiet";

    // Bit 3 alone opens the gate. The call passes 0 this time, which shows that the switches carry
    // the argument and not a constant 1.
    write_u8(progress + data::progress_switch_byte, 0x8);
    script_calls.clear();
    call(game::camera_script_switches, c, 0);
    for (uint32_t w = 0x4063; w <= 0x4065; w++) words.push_back(w);
    EXPECT_EQ(told_words(), words);
    EXPECT_EQ(last_told(0x4065), (std::vector<uint32_t>{0}));
}


TEST_F(CameraHooks, FlightPushesTheCloseViewOnceAndHoldsItsValues) {
    fly(rdram, true);
    put(c, cam::behaviour_flags, 0x6u);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 0x80u);
    // Both planted bits, 2 and 4, are cleared and 0x00300400 is set. The item view differs here:
    // it keeps 2 and does not set 0x400.
    EXPECT_EQ(flags(rdram), 0x00300400u);
    EXPECT_EQ(get(c, cam::distance_preset), 1);
    expect_distances(rdram, 29.0f, 200.0f, -19.0f);
    EXPECT_EQ(last_told(0x4016), (std::vector<uint32_t>{1}));

    // Slot 3 is in use by now, so the values can only come back if the hook writes them apart from
    // the push.
    scramble_distances(rdram);
    call(game::camera_flyer_hook, c);
    expect_distances(rdram, 29.0f, 200.0f, -19.0f);
}

TEST_F(CameraHooks, FlightSnapsOnlyWhenMoreThanOneAndAHalfDistancesBehind) {
    fly(rdram, true);
    put_vec(character(0), chr::pos, 10.0f, 20.0f, 30.0f);
    // The flight view follows at 200, so the limit is 1.5 * 200 = 300. Exactly 300 does not snap,
    // 300.5 does, and a missed probe forbids the snap at the same distance.
    const struct {
        float distance;
        uint8_t probe_missed;
        bool snaps;
    } cases[] = {{300.0f, 0, false}, {300.5f, 0, true}, {300.5f, 1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        // The eye goes back to the origin on each pass, since a snap from an earlier case would
        // otherwise be read as one of this case.
        put_vec(c, cam::eye, 0.0f, 0.0f, 0.0f);
        put(c, cam::distance, k.distance);
        put(c, cam::probe_missed, k.probe_missed);
        call(game::camera_flyer_hook, c);
        EXPECT_EQ(get(c, cam::eye[0]), k.snaps ? 10.0f : 0.0f);
    }
}

TEST_F(CameraHooks, ABusyFlyerFallsBackToTheItemViewWhichKeepsTheFlightViewsSlot) {
    fly(rdram, true);
    call(game::camera_flyer_hook, c);
    ASSERT_EQ(get(c, cam::mode_flags), 0x80u);
    fly(rdram, true, 4);
    // An almost transparent character is planted to show that the fallback view makes it fully
    // opaque again.
    store(rdram, character(0), chr::alpha, 3);
    put(c, cam::aim_kind, data::item_view_kind);
    put(c, cam::view_profile, 5);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(load(rdram, character(0), chr::alpha), 255);
    EXPECT_EQ(get(c, cam::mode_flags), 0x80u) << "slot 3 already holds the first view's saved mode";
    // The refused push does not stop the item view's distances: they replace the flight view's 29,
    // 200 and -19.
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);
    EXPECT_EQ(get(c, cam::view_profile), 0);

    // Restore: slot 3 gives back the mode from before both views.
    put(c, cam::aim_kind, 0);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(last_told(0x4016), (std::vector<uint32_t>{0}));
}

TEST_F(CameraHooks, TheItemViewPushesWithoutApplyingThePreset) {
    put(c, cam::aim_kind, data::item_view_kind);
    put(c, cam::follow_distance, 77.0f);
    put(c, cam::behaviour_flags, 0x6u);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    // 0x6 loses 4, keeps 2 and gains 0x00300000.
    EXPECT_EQ(flags(rdram), 0x00300002u);
    EXPECT_EQ(get(c, cam::distance_preset), 1);
    EXPECT_EQ(get(c, cam::allowed_presets), 3);
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);
}

TEST_F(CameraHooks, RestorePopsSlotThreeOnlyFromAViewsModeFlags) {
    // Slot 3 is filled by a direct push with a mode of neither view, as another user of the same
    // slot could do. A pop here would take that user's mode away.
    call(game::camera_push_mode, c, 0x20u, 0u, 0u, 3u);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1) << "mode flags 0x20 are no view of this hook";
    // The mode is now one of the hook's own, so the running shot is the only reason left to keep
    // the slot.
    put(c, cam::mode_flags, 8u);
    put(c, cam::shot_active, 1u);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1) << "a running shot keeps the slot";
    put(c, cam::shot_active, 0u);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
}

TEST_F(CameraHooks, RestoreReappliesThePresetOnlyWhileItIsStillOne) {
    // No view was pushed here, so the preset step does not depend on a pop. Preset 1 is the one
    // the views set; it moves on to 2 and brings that preset's distance. Preset 3 was chosen
    // elsewhere and must keep the planted 5.
    for (int16_t preset : {1, 3}) {
        SCOPED_TRACE(preset);
        put(c, cam::distance_preset, preset);
        put(c, cam::follow_distance, 5.0f);
        call(game::camera_flyer_hook, c);
        EXPECT_EQ(get(c, cam::distance_preset), preset == 1 ? 2 : 3);
        EXPECT_EQ(get(c, cam::follow_distance), preset == 1 ? camera_planted::presets[2][0] : 5.0f);
    }
}

TEST_F(CameraHooks, ABlockedCameraGetsTheSwitchesAndTheQueriesButNoView) {
    fly(rdram, true);
    put(c, cam::mode_flags, 0x100u);
    scramble_distances(rdram);
    answer_question(0x405A, 0x9000, 1);
    answer_question(0x405F, 0x2000, 1);
    call(game::camera_flyer_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
    EXPECT_EQ(get(c, cam::follow_distance), 3.0f);
    EXPECT_EQ(last_told(0x4016), (std::vector<uint32_t>{1}));
    // The planted 0xE gains 0x10 from 0x405F and bit 31 from 0x405A: 0x8000001E.
    EXPECT_EQ(flags(rdram), 0x8000001Eu);

    answer_question(0x405A, 0x9000, 0);
    answer_question(0x405E, 0x9000, 1);
    call(game::camera_flyer_hook, c);
    // Bit 31 goes with its question and 0x405E brings 0x10000. The 0x405F answer still stands, so
    // 0x10 remains.
    EXPECT_EQ(flags(rdram), 0x0001001Eu);
}

TEST_F(CameraHooks, TheItemHookUsesSlotZeroAndAsksItsSecondQuestionOnlyAfterTheFirst) {
    put(c, cam::aim_kind, data::item_view_kind);
    // A yes to 0x4054 alone raises bit 31. A yes to 0x405E as well takes it away again, so the
    // second question works as a veto.
    answer_question(0x4054, 0x9000, 1);
    call(game::camera_item59_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);
    EXPECT_EQ(last_told(0x405C), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(flags(rdram) & 0x80000000u);

    scramble_distances(rdram);
    answer_question(0x405E, 0x9000, 1);
    call(game::camera_item59_hook, c);
    expect_distances(rdram, 125.0f, 220.0f, 30.0f);
    EXPECT_FALSE(flags(rdram) & 0x80000000u);

    script_calls.clear();
    put(c, cam::aim_kind, 0);
    answer_question(0x4054, 0x9000, 0);
    call(game::camera_item59_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 0);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(last_told(0x405C), (std::vector<uint32_t>{0}));
    // With the first question at no, the veto must not be asked at all. The call list was cleared
    // above so that the earlier 0x405E calls do not count.
    EXPECT_FALSE(asked(0x405E));
}

TEST_F(CameraHooks, TheItemHookOnABlockedCameraLevelsTheView) {
    put(c, cam::aim_kind, data::item_view_kind);
    put(c, cam::shot_active, 1u);
    scramble_distances(rdram);
    call(game::camera_item59_hook, c);
    EXPECT_EQ(get(c, cam::save_slot_used[0]), 0);
    EXPECT_EQ(get(c, cam::follow_distance), 3.0f);
    // The raise target goes from the scrambled 4 to 0 while the distance keeps its 3, as with a
    // refused state-9 view.
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
}

} // namespace camera_hooks_block3_test
