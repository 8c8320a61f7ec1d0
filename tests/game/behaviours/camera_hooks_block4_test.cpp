// The camera hooks of block 4: flag 31, the rail, the script flag hook, the
// room flags, the close follow and the view of player state 9; and the
// ambient-light switch. Planted cameras, scripted answers, the camera's
// services, the springs and the player stats real.
#include "camera_view_hook_fixture.h"
#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/player_stats.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"
#include "game/behaviours/block4/camera_externals.h"
#include "game/lights/lights.h"

namespace camera_hooks_block4_test {

using game::vaddr;
using namespace test;
namespace data = game::block4_camera_data;

constexpr vaddr c = CameraHooks::camera_under_test;
// The three bits 0x80000000, 0x40000000 and 0x1000 are raised and dropped together by the rail
// hook.
constexpr uint32_t on_rail = 0xC0001000;

uint32_t flags(uint8_t* rdram) { return game::load(rdram, c, cam::behaviour_flags); }

TEST_F(CameraHooks, FlagThirtyOneMirrorsQuestion401C) {
    // The closing 0 follows two yes answers, so the bit has to be cleared and not merely left
    // unset. -1 shows that any nonzero answer counts.
    for (int64_t answer_value : {0, 1, -1, 0}) {
        answer_question(0x401C, 0x9000, answer_value);
        call(game::camera_script_bit31_hook, c);
        EXPECT_EQ(flags(rdram), answer_value != 0 ? 0x8000000Eu : 0xEu) << answer_value;
    }
}

TEST_F(CameraHooks, TheRailLetsGoWhenItsConditionFailsOrTheFollowedCharacterIsDead) {
    put(c, cam::behaviour_flags, on_rail | 0x6u);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(flags(rdram), 0x6u);
    // Word 0x4003 serves both as a question and as a command. Letting go must send no command.
    EXPECT_TRUE(calls_of(0x4003, 'B').empty());

    answer_question(0x4003, 0x2000, 1);
    // The script now says yes, so the life of zero is the only reason to let go.
    store(rdram, character(0), chr::life, 0);
    put(c, cam::behaviour_flags, on_rail);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(flags(rdram), 0u);
    // One question from each of the two hook calls makes two. A third entry would mean that a
    // command went out for the dead character.
    EXPECT_EQ(calls_of(0x4003).size(), 2u) << "the condition is asked before the life is read";
}

TEST_F(CameraHooks, TheRailPlaceRunsFromZeroBeforeItsStartToOneAtFourThirdsOfItsLength) {
    answer_question(0x4003, 0x2000, 1);
    write_f32(data::rail_start, 100.0f);
    write_f32(data::rail_end, 400.0f);  // along x, 300 long
    write_f32(data::rail_depth_scale, 1000.0f);
    write_f32(data::rail_depth_base, 5.0f);
    // The place is (x - 100) / (300 * 4/3), held between 0 and 1, and the depth is place * 1000 +
    // 5. For x = 250 that is 150 / 400 = 0.375, so 380. At 40 the place would be negative and is
    // held at 0, and from 500 on it is held at 1.
    const struct {
        float x;
        int32_t depth;
    } cases[] = {{40.0f, 5}, {100.0f, 5}, {250.0f, 380}, {500.0f, 1005}, {900.0f, 1005}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.x);
        put_vec(c, cam::target_point, k.x, 50.0f, -30.0f);
        call(game::camera_rail_hook, c);
        EXPECT_EQ(flags(rdram) & on_rail, on_rail);
        EXPECT_EQ(last_told(0x4003), (std::vector<uint32_t>{3, 0, static_cast<uint32_t>(-20), static_cast<uint32_t>(k.depth)}));
        // 294 is the follow distance while no side test holds; with either side it is 220.
        EXPECT_EQ(get(c, cam::follow_distance), 294.0f);
    }
    // A rail off the axes: every coordinate of the camera's offset from the
    // start counts.
    const float start[3] = {100.0f, 20.0f, -10.0f}, end[3] = {300.0f, 120.0f, 190.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(data::rail_start + 4 * i, start[i]);
        write_f32(data::rail_end + 4 * i, end[i]);
    }
    // The rail's direction is (200, 100, 200), of length 300. The first point is (121, 61, 121)
    // from the start: the dot product 54500 over 300 is 181.67, over 400 is 0.454, so the depth is
    // 459. The second offset (200, 10, 70) gives 55000 and 463. Leaving out any axis changes both
    // results.
    const struct {
        float x, y, z;
        int32_t depth;
    } slanted[] = {{221.0f, 81.0f, 111.0f, 459}, {300.0f, 30.0f, 60.0f, 463}};
    for (const auto& k : slanted) {
        put_vec(c, cam::target_point, k.x, k.y, k.z);
        call(game::camera_rail_hook, c);
        EXPECT_EQ(last_told(0x4003)[3], static_cast<uint32_t>(k.depth)) << k.x;
    }
}

TEST_F(CameraHooks, ARailOfNoLengthPutsEveryCameraAtItsStart) {
    answer_question(0x4003, 0x2000, 1);
    write_f32(data::rail_depth_scale, 1000.0f);
    write_f32(data::rail_depth_base, 5.0f);
    // Start and end coincide, so the camera 70 units away has no direction to be measured along.
    // The place must come out as 0, which leaves only the base depth of 5, and not as the result
    // of a division by zero.
    put_vec(c, cam::target_point, 70.0f, 0.0f, 0.0f);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(last_told(0x4003)[3], 5u);
}

TEST_F(CameraHooks, TheRailSideIsTheFirstSideTestThatHolds) {
    answer_question(0x4003, 0x2000, 1);
    // The operand order matters, as the answers are matched on the whole list: the left side
    // counts up from 0x4040, the right side counts down from 0x4047.
    const std::vector<uint32_t> left = {0xAC, 0x4040, 0x4041, 0x4042, 0x4043};
    const std::vector<uint32_t> right = {0xAC, 0x4047, 0x4046, 0x4045, 0x4044};
    // Both sides hold at once, so the result shows which is asked first. Left wins and sends -900.
    answer(0x2000, left, 1);
    answer(0x2000, right, 1);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(last_told(0x4003)[1], static_cast<uint32_t>(-900));
    EXPECT_EQ(get(c, cam::follow_distance), 220.0f);
    ASSERT_EQ(calls_of(0x2000).size(), 1u) << "the second side is not asked";
    EXPECT_EQ(calls_of(0x2000)[0].operands, left);

    answer(0x2000, left, 0);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(last_told(0x4003)[1], 900u);
    EXPECT_EQ(get(c, cam::follow_distance), 220.0f);
}

TEST_F(CameraHooks, TheRailYawSpringsAwayFromTheAimAndAZeroAimGivesMinusOneEighty) {
    answer_question(0x4003, 0x2000, 1);
    write_f32(data::rail_yaw_radians, 0.5f);
    // The fake spring leaves the yaw at 40, which makes the arguments and the conversion that
    // follows exact to check.
    neighbours.fake(game::fn::angle_spring_approach, 0);
    // The aim's yaw, less a half turn, is the target.
    neighbours.fake(game::fn::yaw_deg_of_vec, 37.25f);
    put(c, cam::yaw, 40.0f);
    put(c, cam::time_step, 0.25f);
    call(game::camera_rail_hook, c);
    EXPECT_EQ(neighbours.last(game::fn::yaw_deg_of_vec).address("v"), game::block4_camera_at::aim_dot_vector);
    ASSERT_EQ(neighbours.count(game::fn::angle_spring_approach), 1u);
    EXPECT_EQ(last_arg(game::fn::angle_spring_approach.address, 0), c + cam::yaw);
    // The target is passed on as -142.75, without being brought into another range first.
    EXPECT_EQ(game::bits_float(last_arg(game::fn::angle_spring_approach.address, 1)), 37.25f - 180.0f);
    EXPECT_EQ(last_arg(game::fn::angle_spring_approach.address, 2), c + cam::behind_yaw_velocity);
    // 8 and 10 differ, so a swap of these two neighbouring arguments would show.
    EXPECT_EQ(game::bits_float(last_arg(game::fn::angle_spring_approach.address, 3)), 8.0f);
    EXPECT_EQ(game::bits_float(last_arg(game::fn::angle_spring_approach.address, 4)), 10.0f);
    EXPECT_EQ(game::bits_float(last_arg(game::fn::angle_spring_approach.address, 5)), 0.25f);
    // The conversion uses the factor from game data, planted as 0.5: 40 * 0.5 = 20. It is taken
    // from the yaw after the spring has run.
    EXPECT_EQ(get(c, cam::yaw_radians), 20.0f);

    // The real spring turns the yaw toward the target, -180 for a zero aim.
    enter(game::fn::yaw_deg_of_vec.address, game::yaw_deg_of_vec);
    // The real functions take the place of the fakes from here on, so the rest of the test checks
    // the movement itself.
    enter(game::fn::angle_spring_approach.address, game::angle_spring_approach);
    put(c, cam::behind_yaw_velocity, 0.0f);
    put(c, cam::time_step, 1.0f / 30.0f);
    // From 150 the short way to -180 is 30 degrees upward across the wrap, so the yaw must rise. A
    // spring that ignored the wrap would pull it down through zero.
    put(c, cam::yaw, 150.0f);
    call(game::camera_rail_hook, c);
    EXPECT_GT(get(c, cam::yaw), 150.0f);
    EXPECT_LT(get(c, cam::yaw), 180.0f);
}

TEST_F(CameraHooks, TheScriptFlagHookRaisesTheViewOnItsAnswer) {
    // The other flag bits are kept: only 0x80 and 0x08 switch.
    put(c, cam::behaviour_flags, 0x01000280u);
    call(game::camera_script_flag_hook, c);
    EXPECT_EQ(flags(rdram), 0x01000208u);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    // An answer of 2 counts as yes, like any other nonzero value. The yes swaps 8 for 0x80 and
    // lifts the raise target from 0 to 85.
    answer_question(0x4025, 0x2000, 2);
    call(game::camera_script_flag_hook, c);
    EXPECT_EQ(flags(rdram), 0x01000280u);
    EXPECT_EQ(get(c, cam::height_offset_target), 85.0f);
}

TEST_F(CameraHooks, TheAmbientSwitchTurnsItsHandlerAndAsksForBlackOrWhite) {
    namespace so = game::simple_object;
    namespace lg = game::light_globals;
    constexpr vaddr object = 0x80270000;
    // The order of the cases matters, because the object's update value is carried from one to the
    // next. 77 sets it to 30, also when repeated; 76 and 79 put it back to -1 and ask for channel
    // 0 or 255; 78 only puts it back; 80 and 75 leave the -1 they find.
    const struct {
        uint8_t code;
        int8_t update_after;
        bool lights;
        uint8_t channel;
    } cases[] = {{77, 30, false, 0}, {77, 30, false, 0}, {76, -1, true, 0}, {78, -1, false, 0},
                 {77, 30, false, 0}, {79, -1, true, 255}, {80, -1, false, 0}, {75, -1, false, 0}};
    store(rdram, object, so::update, -1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        write_u32(lg::ambient_set_flag, 0);
        // 9 is neither of the two channel values the switch asks for, so an unchanged 9 proves
        // that no colour was written.
        write_bytes(lg::ambient_color, {9, 9, 9});
        write_u8(lg::ambient_priority, 254);
        call(game::ambient_switch_message, object, 0u, k.code);
        EXPECT_EQ(load(rdram, object, so::update), k.update_after);
        EXPECT_EQ(read_u32(lg::ambient_set_flag), k.lights ? 1u : 0u);
        EXPECT_EQ(read_u8(lg::ambient_color + 1), k.lights ? k.channel : 9);
    }
}

TEST_F(CameraHooks, RoomFlagsAskTheirQuestionsWithTheViewReference) {
    set_views(3);
    const vaddr view2 = camera(2);
    // The low digits carry the view number: view 2 asks with 0x9002. Using a view other than 0
    // exposes code that asks with a fixed 0x9000.
    const uint32_t ref = 0x9002;
    // In room 48 a yes to 0x403C spares 0x403D. In room 45 a yes to 0x4053 skips 0x4054, 0x4056
    // and 0x4057, and any yes in that group gives 0x20000000. Bit 31 needs a yes to 0x4059, which
    // is asked with 0x9000 even for view 2; a yes to 0x4058 alone leaves it cleared.
    const struct {
        uint32_t room;
        std::vector<std::pair<uint32_t, uint32_t>> true_questions;
        uint32_t before, after;
        std::vector<uint32_t> asked;
    } cases[] = {
        {52, {{0x406D, ref}}, 0u, 0x200u, {0x406D}},
        {52, {{0x406D, 0x9000}}, 0x200u, 0u, {0x406D}},
        {48, {{0x403D, ref}}, 0u, 0x200u, {0x403C, 0x403D}},
        {48, {{0x403C, ref}}, 0u, 0x200u, {0x403C}},
        {45, {{0x4053, ref}}, 0u, 0x20000000u, {0x4053, 0x4058, 0x4059}},
        {45, {{0x4057, ref}, {0x4059, 0x9000}}, 0u, 0xA0000000u, {0x4053, 0x4054, 0x4056, 0x4057, 0x4058, 0x4059}},
        {45, {{0x4058, ref}}, 0xA0000000u, 0u, {0x4053, 0x4054, 0x4056, 0x4057, 0x4058, 0x4059}},
        {12, {{0x406D, ref}}, 0xA0000200u, 0xA0000200u, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.room);
        forget_script();
        write_u32(0x800BE9F0, k.room);
        for (auto [w, a] : k.true_questions) answer_question(w, a, 1);
        put(view2, cam::behaviour_flags, k.before);
        call(game::camera_room_script_flags, view2);
        EXPECT_EQ(get(view2, cam::behaviour_flags), k.after) << std::hex << get(view2, cam::behaviour_flags);
        std::vector<uint32_t> words;
        for (const ScriptCall& s : script_calls) words.push_back(s.word);
        // Comparing the whole list in order catches a question asked needlessly, which the flags
        // alone would not show.
        EXPECT_EQ(words, k.asked);
    }
}

TEST_F(CameraHooks, RoomFlagsMirrorAFollowedCharacterInShallowWater) {
    // Only a water value of 1 sets the flag. 2 comes straight after it, so the bit also has to be
    // cleared again and not just left alone.
    for (uint8_t water : {1, 2, 0}) {
        store(rdram, character(0), chr::water, water);
        call(game::camera_room_script_flags, c);
        EXPECT_EQ(flags(rdram) & 0x01000000u, water == 1 ? 0x01000000u : 0u) << int(water);
    }
}

TEST_F(CameraHooks, CloseFollowHoldsItsValuesUnlessAnEntitylessShotRuns) {
    // A shot holds the values back only when entity_kind is 0. With kind 5 the same running shot
    // does not stop the writes.
    const struct {
        uint32_t entity_kind, shot;
        bool writes;
    } cases[] = {{0, 0, true}, {0, 1, false}, {5, 1, true}, {5, 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.entity_kind << " " << k.shot);
        put(c, cam::entity_kind, k.entity_kind);
        put(c, cam::shot_active, k.shot);
        put(c, cam::follow_distance, 3.0f);
        put(c, cam::height_offset_target, 4.0f);
        put(c, cam::default_height_setting, 5.0f);
        call(game::camera_close_follow, c);
        EXPECT_EQ(get(c, cam::follow_distance), k.writes ? 370.0f : 3.0f);
        EXPECT_EQ(get(c, cam::height_setting), k.writes ? 117.0f : 0.0f);
        EXPECT_EQ(get(c, cam::default_height_setting), k.writes ? 117.0f : 5.0f) << "the pair is set together";
        EXPECT_EQ(get(c, cam::height_offset_target), k.writes ? 77.0f : 4.0f);
        // The height starts each later case at 0, the value expected when nothing is written;
        // otherwise the 117 of the case before would remain.
        put(c, cam::height_setting, 0.0f);
    }
}

TEST_F(CameraHooks, CloseFollowSnapsOnlyWhenSlowAndMoreThanOneAndAHalfDistancesBehind) {
    put_vec(character(0), chr::pos, 10.0f, 20.0f, 30.0f);
    // The limit is 1.5 * 370 = 555 and must be exceeded. The speed must be below 50: 49.9 snaps
    // and 50 does not. The comparison is signed, so -5 counts as slow.
    const struct {
        float distance, speed;
        uint8_t probe_missed;
        bool snaps;
    } cases[] = {{555.0f, 0.0f, 0, false}, {555.5f, 49.9f, 0, true}, {555.5f, 50.0f, 0, false},
                 {555.5f, 10.0f, 1, false}, {900.0f, -5.0f, 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " " << k.speed);
        put_vec(c, cam::eye, 0.0f, 0.0f, 0.0f);
        put(c, cam::distance, k.distance);
        put(c, cam::probe_missed, k.probe_missed);
        store(rdram, character(0), chr::speed, k.speed);
        call(game::camera_close_follow, c);
        EXPECT_EQ(get(c, cam::eye[2]), k.snaps ? 30.0f : 0.0f);
    }
}

// Ties slot 0's character to a player number and puts the state into that player's stats record. A
// number with no record, such as 255, is still stored on the character but its state is dropped,
// which keeps the write inside the table.
class StateNine {
public:
    static void set(uint8_t* rdram, uint32_t player, uint32_t state) {
        game::store(rdram, game::character_of_slot(0), chr::player, player);
        if (player < game::player_stats::record_count) {
            game::store(rdram, game::player_stats_of(player), game::player_stats::setup_code, state);
        }
    }
};

TEST_F(CameraHooks, PlayerStateNineRestoresSlotTwoThenPushesSlotThreeOnce) {
    enter(game::fn::func_150859AC.address, game::func_150859AC);
    // The turn is faked so that its calls can be counted: it belongs to the push and must not
    // repeat on later frames.
    neighbours.fake(game::fn::camera_yaw_behind_target);
    put(c, cam::view_profile, 6);
    put(c, cam::behaviour_flags, 0x6u);
    // Slot 2 is filled first with mode 0x20, so the hook has something to restore before it pushes
    // its own view.
    call(game::camera_push_mode, c, 0x20u, 0u, 0u, 2u);
    put(c, cam::aim_look_state, 2);
    StateNine::set(rdram, 2, 9);
    call(game::camera_player_state_view, c);
    EXPECT_EQ(get(c, cam::save_slot_used[2]), 0);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
    // Without the restore first, slot 3 would have saved 0x20, and popping it later would bring
    // back the wrong mode.
    EXPECT_EQ(get(c, cam::saved_mode_flags[3]), 1u) << "slot 2's mode was restored before the push";
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    EXPECT_EQ(get(c, cam::view_profile), 6) << "the restored target word goes back unchanged";
    // 0x6 loses 4, keeps 2 and gains 0x01300000.
    EXPECT_EQ(flags(rdram), 0x01300002u);
    EXPECT_EQ(get(c, cam::aim_look_state), 0);
    ASSERT_EQ(neighbours.calls_to(game::fn::camera_yaw_behind_target).size(), 1u) << "turned behind with the push";
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_yaw_behind_target)[0].address("camera"), c);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x800u, 0x800u);
    EXPECT_EQ(get(c, cam::height_setting), 150.0f);
    EXPECT_EQ(get(c, cam::default_height_setting), 150.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 340.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), -6.0f);

    // Slot 3 already used: no second push, the values are written again.
    put(c, cam::follow_distance, 1.0f);
    put(c, cam::height_offset_target, 1.0f);
    // The push set this field to 0, so a 2 that survives the next call shows that no second push
    // took place.
    put(c, cam::aim_look_state, 2);
    call(game::camera_player_state_view, c);
    EXPECT_EQ(get(c, cam::aim_look_state), 2);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_yaw_behind_target).size(), 1u) << "no second turn";
    EXPECT_EQ(get(c, cam::follow_distance), 340.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), -6.0f);

    // Leaving the state drops the bit and keeps the pushed mode.
    StateNine::set(rdram, 2, 4);
    call(game::camera_player_state_view, c);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x800u, 0u);
    EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
}

TEST_F(CameraHooks, PlayerIndex255ReadsAsStateZeroAndTheQuestionsStillRun) {
    enter(game::fn::func_150859AC.address, game::func_150859AC);
    // The 9 passed here is not stored anywhere, since player 255 has no stats record. The hook
    // must treat such a player as being in state 0 and not read past the table.
    StateNine::set(rdram, 255, 9);
    put(c, cam::condition_flags, 0x801u);
    // Either question sets 0x10000, and 0x401B is asked only after a no to 0x401A, which the call
    // counts of 1 and 2 show. The first two cases set the bit and the third has to clear it again.
    const struct {
        int64_t a, b;
        bool on;
        size_t asked;
    } cases[] = {{1, 0, true, 1}, {0, 1, true, 2}, {0, 0, false, 2}, {-1, 1, true, 1}};
    for (const auto& k : cases) {
        forget_script();
        answer_question(0x401A, 0x9000, k.a);
        answer_question(0x401B, 0x9000, k.b);
        call(game::camera_player_state_view, c);
        // The planted 0x801 loses only the view's 0x800; the unrelated bit 1 has to survive.
        EXPECT_EQ(get(c, cam::condition_flags), 0x1u);
        EXPECT_EQ(get(c, cam::save_slot_used[3]), 0);
        EXPECT_EQ(flags(rdram) & 0x10000u, k.on ? 0x10000u : 0u);
        EXPECT_EQ(script_calls.size(), k.asked);
    }
}

} // namespace camera_hooks_block4_test
