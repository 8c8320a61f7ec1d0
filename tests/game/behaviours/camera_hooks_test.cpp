// The behaviour blocks' camera hooks on CameraFixture cameras with the real
// camera services: script answers scripted, the commands issued and the
// values written pinned; and the camera frame running the hooks through the
// level's routine table with the real command calls.
#include <cmath>

#include "camera_hook_fixture.h"
#include "game/behaviours/block1/camera_hooks.h"
#include "game/behaviours/block2/camera_hooks.h"
#include "game/behaviours/block3/camera_tint.h"
#include "game/camera/camera.h"
#include "game/framework/level_info.h"
#include "game/framework/state_resets.h"
#include "game/hud/angles.h"
#include "game/scripting/task_progress.h"

namespace camera_hooks_test {

using game::vaddr;
using namespace test;

// Scripted answers: {word, operands...} and the answer.
using Answers = std::vector<std::pair<std::vector<uint32_t>, int32_t>>;

// Tests here share one pattern: plant bytes in the camera and character records, set the script's
// answers, run a hook on camera 0, then read back the record, the list of commands issued and the
// counts of follow and preset calls. The hook is run directly by run_hook, or by the camera frame
// once level_routine_scene and plant have pointed the routine table at it.
class CameraHooks : public CameraHookFixture {
protected:
    // Only these answers, every other question answering 0.
    void script(const Answers& list) {
        // Answers otherwise pile up over a test, so the table-driven tests clear them before each
        // row. An entry {{0x2000, 0xBB}, 1} makes the question 0x2000 with the operand 0xBB answer
        // 1.
        answers.clear();
        for (const auto& [w, a] : list) answer(w[0], std::vector<uint32_t>(w.begin() + 1, w.end()), a);
    }
    static constexpr vaddr progress = 0x80230000;

    void SetUp() override {
        CameraHookFixture::SetUp();
        c = camera(0);
        // The game reaches the progress bits through a pointer, so the pointer is planted here and
        // set_progress_bit writes behind it.
        write_u32(game::task_progress::progress_bits, progress);
    }
    // The owner byte is one more than the character's index: 4 names character(3), and 0 means
    // nobody owns the player.
    void own_player(uint8_t owner_byte) { write_u8(character(0) + chr::owner, owner_byte); }
    // Bit n lives in byte n / 8 at position n % 8, so bit 39 is the top bit of byte 4 and bit 10
    // is bit 2 of byte 1. The old byte is kept, so several bits can be set one after another.
    void set_progress_bit(int32_t n) { write_u8(progress + (n >> 3), read_u8(progress + (n >> 3)) | (1 << (n & 7))); }
    // This marks the slot as used and saves nothing in it. A test that pops such a slot gets back
    // whatever the saved fields hold, and must plant them if the restored values matter.
    void take_slot(uint32_t slot) { put(c, cam::save_slot_used[slot], 1); }
    bool slot_used(uint32_t slot) { return get(c, cam::save_slot_used[slot]) != 0; }
    vaddr followed() { return get(c, cam::followed); }
    uint32_t behaviour() { return get(c, cam::behaviour_flags); }
    void run_hook(recomp_func_t* hook) { call(hook, c, 0); }

    // The carrier shot's floats and its code question A(0x2006; 183) -> 0x21.
    void carrier_scene() {
        write_f32(game::block1_camera_data::carrier_setting, 333.0f);
        write_f32(game::block1_camera_data::carrier_distance, 444.0f);
        // The answer is the code for the next question: 0x21 combined with 0x2000 gives the word
        // 0x2021 that carried() answers. Changing one means changing the other.
        answer(0x2006, {183}, 0x21);
        put(character(0), chr::facing, 90.0f);
        put(character(3), chr::facing, 90.0f);
    }
    void carried(bool on) { answer(0x2021, {188}, on ? 1 : 0); }

    // The camera frame with the level's routine-table entry 3 and the real
    // command calls, their dispatcher-table entries answering.
    static constexpr vaddr header = 0x80231000;
    // The header byte written here is an index into the routine table, and plant() writes the
    // entry with the same index. The two threes must stay equal or the frame would run some other
    // entry.
    void level_routine_scene() {
        fake_dispatchers();
        enter(game::fn::camera_room_handler.address, game::camera_room_handler);
        write_u32(game::state_data::level_info_header, header);
        write_u8(header + game::level_info_field::camera_handler, 3);
    }
    // Table entries are four-byte addresses, so entry 3 sits 12 bytes in. It can be replaced
    // between frames to run another hook on the same camera.
    void plant(vaddr hook) { write_u32(game::camera_data::room_camera_handlers + 4 * 3, hook); }
    void frame() { run(game::camera_frame_step, c); }

    vaddr c = 0;
};

// --- Owner follow: the level camera routines ---------------------------------

TEST_F(CameraHooks, OwnerFollowPushesSlotEightFollowsTheOwnerAndPopsBackToThePlayer) {
    own_player(4);
    // The shot is on for an answer other than -1; the 5 has no further meaning here, and 0 turns
    // the similar follow toggle on as well.
    answer(0x2000, {0xBB}, 5);
    run_hook(game::level_camera_modes_sync);
    EXPECT_TRUE(slot_used(8));
    EXPECT_EQ(followed(), character(3));
    EXPECT_NE(behaviour() & 0x01000000u, 0u);

    // Pushed already: later frames find the slot taken and do nothing more.
    run_hook(game::level_camera_modes_sync);
    // The count is still one after two runs, which shows that the follow call depends on the push
    // succeeding and is not repeated while the slot is held.
    EXPECT_EQ(follows(), 1u);

    // With -1 the hook pops slot 8 and makes a second follow call, this time for the player, which
    // brings the count to two.
    answer(0x2000, {0xBB}, -1);
    run_hook(game::level_camera_modes_sync);
    EXPECT_FALSE(slot_used(8));
    EXPECT_EQ(followed(), character(0));
    EXPECT_EQ(follows(), 2u);
    EXPECT_EQ(behaviour(), 0xEu) << "the flags saved with the mode, bit 24 not cleared by the hook";
}

TEST_F(CameraHooks, PresetShotSetsBit24WhenAnsweredEvenWhenThePushIsSkippedOrRefused) {
    const struct {
        uint32_t mode_flags;
        bool slot0_taken;
        bool pushed;
    } cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
    set_progress_bit(39);  // no owner-follow shot
    // The three cases are a push that goes through, a mode the push is skipped for, and a slot
    // already taken. Bit 24 must be set in all of them, while the preset and bit 2 change just in
    // the first.
    for (const auto& k : cases) {
        put(c, cam::mode_flags, k.mode_flags);
        // The start value 0xE has bit 2 set and bit 24 clear, so both the bit the push clears and
        // the bit the answer sets can be seen to change.
        put(c, cam::behaviour_flags, 0xE);
        put(c, cam::distance_preset, 1);
        put(c, cam::save_slot_used[0], k.slot0_taken ? 1 : 0);
        // The answer 0x12 combined with 0x2000 makes 0x2012, which is passed as an operand of the
        // next question rather than as its word.
        answer(0x2014, {0xB7}, 0x12);
        answer(0x2000, {0x95, 0x2012}, 1);
        run_hook(game::level_camera_modes_sync);
        EXPECT_NE(behaviour() & 0x01000000u, 0u) << k.mode_flags << k.slot0_taken;
        // A preset of 3 shows that the push went through; 1 is the value planted above, left
        // alone.
        EXPECT_EQ(get(c, cam::distance_preset), k.pushed ? 3 : 1) << k.mode_flags << k.slot0_taken;
        EXPECT_EQ(behaviour() & 0x4u, k.pushed ? 0u : 0x4u);
        EXPECT_EQ(behaviour() & 0x4000u, 0u) << "bit 14 is cleared every call";
    }
    // The preset pop clears bit 24 and re-applies the preset.
    answer(0x2000, {0x95, 0x2012}, 0);
    // The last case left slot 0 marked as taken. Emptying it means the next run finds nothing to
    // pop even though its question now answers 0.
    put(c, cam::save_slot_used[0], 0);
    put(c, cam::mode_flags, 1);
    run_hook(game::level_camera_modes_sync);
    // The count is taken after one run without a shot, so whatever earlier cases applied is left
    // out. From here the idle run adds nothing, the push one and the pop two, which makes three.
    const size_t applied = presets_applied();
    run_hook(game::level_camera_modes_sync);  // nothing to pop
    // Bit 24 is set before the push, so it is saved with the mode and comes back with the pop. The
    // check that it ends up clear therefore holds only if the hook clears it after popping.
    put(c, cam::behaviour_flags, 0x0100000E);
    answer(0x2000, {0x95, 0x2012}, 1);
    run_hook(game::level_camera_modes_sync);
    answer(0x2000, {0x95, 0x2012}, 0);
    run_hook(game::level_camera_modes_sync);
    EXPECT_FALSE(slot_used(0));
    EXPECT_EQ(behaviour() & 0x01000000u, 0u);
    EXPECT_EQ(presets_applied(), applied + 3) << "one on the push; the pop's own, then one after the pop";
}

TEST_F(CameraHooks, ProgressBitsEndTheirShotsQuestionsAndFlag16FollowsItsCondition) {
    set_progress_bit(39);
    // With bits 39 and 10 both set, the owner follow and preset questions are no longer asked,
    // which leaves the flag question as the one command of the call.
    set_progress_bit(10);
    // A condition is a question with two operands, 6 and the third argument. That is 0x9000 here
    // and 0x2000 where the argument is left out.
    condition(0x4082, 1, 0x9000);
    run_hook(game::level_camera_modes_sync);
    EXPECT_EQ(commands, (std::vector<ScriptCommand>{{'A', 0x4082, {6, 0x9000}}}));
    EXPECT_NE(behaviour() & 0x10000u, 0u);
    condition(0x4082, 0, 0x9000);
    run_hook(game::level_camera_modes_sync);
    EXPECT_EQ(behaviour() & 0x10000u, 0u);
}

TEST_F(CameraHooks, AnUnownedPlayerOrABadOwnerByteSkipsTheFollow) {
    // The index is the owner byte less one, and 0 to 25 are valid. Byte 0 means no owner, 27 would
    // give 26, just past the end, and 255 would give 254.
    for (uint8_t owner : {0, 27, 255}) {
        // Slot 8 is freed each time so that the hook pushes again: a bad owner byte cancels the
        // follow call but not the push.
        put(c, cam::save_slot_used[8], 0);
        own_player(owner);
        answer(0x2000, {0xBB}, 5);
        run_hook(game::level_camera_modes_sync);
        EXPECT_TRUE(slot_used(8)) << int(owner);
        EXPECT_EQ(followed(), character(0)) << int(owner);
    }
    EXPECT_EQ(follows(), 0u) << "never called with a slot outside 0..25";
}

TEST_F(CameraHooks, FlagsSyncStopsAtTheFirstFailingConditionAndSparesMode40) {
    const struct {
        int32_t blocked, wanted;
        uint32_t mode_flags;
        size_t questions;
        bool written;
    } cases[] = {{1, 1, 1, 2, false}, {0, 0, 1, 3, false}, {0, 1, 0x40, 3, false}, {0, 1, 1, 3, true},
                 {0, 1, 0x41, 3, true}};
    // A blocking answer to 0x405C ends the hook after two questions; otherwise a third is asked.
    // Mode 0x40 still asks all three and then writes nothing, while 0x41 does write, so the
    // exemption is for the whole value 0x40 and not for its bit.
    for (const auto& k : cases) {
        commands.clear();
        // The ceiling is put back for each case because a case that writes it would hide a missing
        // or unwanted write in the next.
        put(character(0), chr::ceiling_y, 5000.0f);
        put(character(0), chr::floor_y, 42.0f);
        put(c, cam::mode_flags, k.mode_flags);
        condition(0x405C, k.blocked, 0x9000);
        condition(0x405B, k.wanted);
        run_hook(game::level_camera_flags_sync);
        EXPECT_EQ(commands.size(), k.questions);
        // The written ceiling is the floor plus 10: the planted 42 gives 52.
        EXPECT_EQ(get(character(0), chr::ceiling_y), k.written ? 52.0f : 5000.0f)
            << k.blocked << k.wanted << k.mode_flags;
    }
}

// --- Carrier and script hooks -------------------------------------------------

TEST_F(CameraHooks, CarrierShotPushesSlotThreeFollowsTheCarrierAndPopsBackToThePlayer) {
    carrier_scene();
    own_player(4);
    carried(true);
    // The push must come first and the shot's settings after it, since the old mode's values are
    // what slot 3 has to hold for the pop later in this test.
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_TRUE(slot_used(3));
    EXPECT_EQ(get(c, cam::mode_flags), 8u);
    EXPECT_EQ(followed(), character(3));
    // Worked out, 0xE with 0x01000200 added is 0x0100020E, and taking bit 2 away leaves
    // 0x0100020A.
    EXPECT_EQ(behaviour(), (0xEu | 0x01000200u) & ~0x4u);
    EXPECT_EQ(get(c, cam::height_setting), 333.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 444.0f);
    EXPECT_EQ(count('B', 0x400E), 1u);

    carried(false);
    commands.clear();
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(followed(), character(0));
    // Telling the script that the shot is over is the last command of the call, after the
    // questions that ended it.
    EXPECT_EQ(commands.back(), (ScriptCommand{'B', 0x400E, {0}}));

    // Ended and popped: nothing more happens.
    const RecordSnapshot before = snapshot(c);
    commands.clear();
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
    EXPECT_EQ(commands.size(), 3u) << "the three questions only";
}

// The three questions go in order with their own operands (183, then 188 of
// the first answer's code, then 187); the third answering -1 keeps the shot
// off however the second answers, any other answer lets it on.
TEST_F(CameraHooks, CarrierShotAsksItsThreeQuestionsAndTheThirdCanRefuse) {
    carrier_scene();
    own_player(4);
    carried(true);
    // The second question still answers 1, so the -1 alone must be what keeps slot 3 empty and the
    // follow call away.
    answer(0x2000, {187}, -1);
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_EQ(commands, (std::vector<ScriptCommand>{{'A', 0x2006, {183}}, {'A', 0x2021, {188}}, {'A', 0x2000, {187}}}));
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(follows(), 0u);

    // Clearing the list here makes the later count of 0x400E cover the second call by itself.
    commands.clear();
    answer(0x2000, {187}, 5);
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_TRUE(slot_used(3));
    EXPECT_EQ(followed(), character(3));
    EXPECT_EQ(count('B', 0x400E), 1u);
}

TEST_F(CameraHooks, CarrierWithSlotThreeTakenRefreshesDistancesAndYawButKeepsTheFollowedCharacter) {
    carrier_scene();
    own_player(4);
    carried(true);
    // Mode 8 with slot 3 in use is how the camera looks while this shot is running. The hook
    // cannot push again, so the followed character stays the player although the owner byte names
    // character(3).
    put(c, cam::mode_flags, 8);
    take_slot(3);
    // The 77 and the 12 are markers no part of the shot would write. The offset must become 0, and
    // the yaw is checked just for having changed.
    put(c, cam::height_offset_target, 77.0f);
    put(c, cam::behind_yaw_offset, 12.0f);
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_EQ(followed(), character(0));
    EXPECT_EQ(follows(), 0u);
    EXPECT_EQ(get(c, cam::default_height_setting), 333.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 444.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    EXPECT_NE(get(c, cam::behind_yaw_offset), 12.0f) << "the yaw behind the target is recomputed";
}

TEST_F(CameraHooks, CarrierShotOfANotCarriedPlayerSkipsTheFollow) {
    carrier_scene();
    // Owner 0 has no character to follow. The shot is still pushed, as with the owner follow hook,
    // and the camera stays on the player.
    own_player(0);
    carried(true);
    run_hook(game::camera_carrier_follow_hook);
    EXPECT_TRUE(slot_used(3));
    EXPECT_EQ(follows(), 0u);
    EXPECT_EQ(followed(), character(0));
}

TEST_F(CameraHooks, ScriptHookAWithAllConditionsFalseGivesTheDefaultValues) {
    // Bit 8 is set beforehand so that the call must actively clear it when the slot questions do
    // not hold.
    put(c, cam::condition_flags, 0x100);
    run_hook(game::camera_script_hook_a);
    EXPECT_EQ(get(c, cam::height_setting), 114.0f);
    EXPECT_EQ(get(c, cam::default_height_setting), 114.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 384.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), 60.0f);
    EXPECT_EQ(get(c, cam::condition_flags), 0u);

    const struct {
        int32_t a5043, a5045, a4030;
        uint32_t flags;
        float target;
    } cases[] = {{1, 1, 0, 0x404000, 0.0f}, {1, 0, 1, 0x400000, 0.0f}, {0, 1, 1, 0, 235.0f}};
    // When 0x5043 holds, bit 22 is set and the height target is 0, even if 0x4030 holds too;
    // 0x5045 adds bit 14. Without 0x5043 neither bit is set, and 0x4030 raises the target to 235
    // in place of the default 60.
    for (const auto& k : cases) {
        put(c, cam::behaviour_flags, 0);
        answer(0x5043, {26}, k.a5043);
        answer(0x5045, {26}, k.a5045);
        condition(0x4030, k.a4030);
        run_hook(game::camera_script_hook_a);
        EXPECT_EQ(behaviour(), k.flags);
        EXPECT_EQ(get(c, cam::height_offset_target), k.target);
    }
    // The slot flag of A(0x2007; 183) -> code, A(code | 0x2000; 188), A(0x2000; 187).
    answer(0x2007, {183}, 3);
    answer(0x2003, {188}, 1);
    run_hook(game::camera_script_hook_a);
    EXPECT_EQ(get(c, cam::condition_flags), 0x100u);
    // The answer to 0x2003 is still 1, so the flag goes out because of this -1, the same refusal
    // the carrier shot obeys.
    answer(0x2000, {187}, -1);
    run_hook(game::camera_script_hook_a);
    EXPECT_EQ(get(c, cam::condition_flags), 0u);
}

TEST_F(CameraHooks, ScriptHookBPushesOnceAppliesThePresetOnceAndWritesDistancesEveryCall) {
    write_f32(game::block1_camera_data::script_hook_b_near, 600.0f);
    for (int frame = 0; frame < 2; frame++) {
        // The distance is spoiled before each call, so finding 600 again in the second frame
        // proves that it is written every time and not just with the push.
        put(c, cam::follow_distance, 1.0f);
        run_hook(game::camera_script_hook_b);
        EXPECT_TRUE(slot_used(0));
        EXPECT_EQ(get(c, cam::height_setting), 450.0f) << frame;
        EXPECT_EQ(get(c, cam::follow_distance), 600.0f) << frame;
    }
    // One applied preset after two frames shows that this step hangs on the push, unlike the
    // distances.
    EXPECT_EQ(presets_applied(), 1u);
    EXPECT_EQ(get(c, cam::distance_preset), 3);
    // Adding 0x20000 to 0xE gives 0x2000E, and clearing bit 2 leaves 0x2000A.
    EXPECT_EQ(behaviour(), (0xEu | 0x20000u) & ~0x4u);
    EXPECT_EQ(get(c, cam::reset_count), 1);
}

TEST_F(CameraHooks, ScriptHookBResendsThePreviousCommandWordAnd999SendsNothing) {
    answer(0x503C, {26}, 1);
    // The stored word keeps its value between calls. 999 marks that no command has been chosen, so
    // the hook has nothing to send again.
    write_u32(game::block1_camera_data::camera_hook_command, 999);
    run_hook(game::camera_script_hook_b);
    EXPECT_EQ(count('B', 0x4000), 1u) << "only B(0x4000; 0)";

    condition(0x4026, 1);
    commands.clear();
    run_hook(game::camera_script_hook_b);
    EXPECT_EQ(read_u32(game::block1_camera_data::camera_hook_command), 0x900Au);
    // The fourth operand, 0xA, equals the stored word 0x900A less 0x9000.
    const ScriptCommand sent{'B', 0x4000, {4, 2, 0, 0xA, 0, 0}};
    EXPECT_EQ(std::count(commands.begin(), commands.end(), sent), 1);
    EXPECT_EQ(count('A', 0x4027), 0u) << "the first that holds ends the search";

    // No condition holds any more, but the stored word is still 0x900A, so the same command has to
    // go out again.
    condition(0x4026, 0);
    commands.clear();
    run_hook(game::camera_script_hook_b);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), sent), 1) << "the word chosen before is sent again";

    // 0x400C + s, or else 0x4014, for s = 0, 1, 2; 0x4000 picks the pair.
    condition(0x400D, 1);
    condition(0x4000, 1);
    commands.clear();
    run_hook(game::camera_script_hook_b);
    // The condition for s = 1 is 0x400D, which holds, so its fallback is skipped. For s = 0 and s
    // = 2 the first question fails and 0x4014 is asked, twice in total.
    EXPECT_EQ(count('A', 0x4014), 2u);
    EXPECT_EQ(count('B', 0x2000), 1u);
    const auto b = commands_to('B');
    // The last two commands are the pair chosen by 0x4000, so they are looked at from the end of
    // the list, whatever was sent before them.
    EXPECT_EQ(b[b.size() - 2], (ScriptCommand{'B', 0x9000, {6, 1, 0x80000}}));
    EXPECT_EQ(b.back(), (ScriptCommand{'B', 0x9000, {16, 85}}));
}

TEST_F(CameraHooks, ScriptHookBSlotShotFollowsTheFollowedCharactersOwnerAndPopsToTheCameraIndex) {
    answer(0x503C, {26}, 1);
    // The code 4 turns into the word 0x2004 of the next question, whose answer switches the shot
    // on and, further down, off.
    answer(0x200A, {183}, 4);
    answer(0x2004, {188}, 1);
    // Owner 3 is character(2), the one the camera must follow once slot 3 is pushed.
    own_player(3);
    write_f32(game::block1_camera_data::script_hook_b_far, 700.0f);
    run_hook(game::camera_script_hook_b);
    EXPECT_TRUE(slot_used(3));
    EXPECT_EQ(followed(), character(2));
    EXPECT_EQ(behaviour() & 0x100002u, 0x100002u);
    EXPECT_EQ(get(c, cam::view_profile), 0);
    EXPECT_EQ(get(c, cam::follow_distance), 700.0f);
    EXPECT_EQ(get(c, cam::height_offset_target), 135.0f);
    // With this held the same shot wants a height offset of 0 instead of 135. The shot is already
    // pushed, so the offset must be worked out afresh on each call.
    hold(0, 0x4);
    run_hook(game::camera_script_hook_b);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);

    answer(0x2004, {188}, 0);
    // The offset is already 0 from the call before, so 9 is planted to show that ending the shot
    // writes the 0 itself.
    put(c, cam::height_offset_target, 9.0f);
    run_hook(game::camera_script_hook_b);
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(followed(), character(0));
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
}

TEST_F(CameraHooks, ScriptedShotsBlendFromTheScriptHeight) {
    // Both bases are read from the game's data and added to the blended part; round numbers make
    // the two parts easy to tell apart in the expected values.
    write_f32(game::block2_camera_data::blend_target_base, 1000.0f);
    write_f32(game::block2_camera_data::blend_distance_base, 2000.0f);
    answer(0x2010, {0xB7}, 1);
    answer(0x2001, {0xBC}, 1);  // a
    answer(0x5071, {0x1A}, 1);  // d
    answer(0x2000, {0x93}, 1);  // f
    // This second code works like the first: 2 becomes the word 0x2002, the question that gives
    // the height h below.
    answer(0x2011, {0xB7}, 2);
    const struct {
        int32_t h;
        float t;
    } cases[] = {{300, 0.0f}, {1200, 1.0f}, {1500, 1.0f}, {0, 0.0f}, {750, 0.5f}};
    // The blend runs from 0 at a height of 300 to 1 at 1200 and is held at those ends. The
    // midpoint 750 gives 0.5, so the setting is 115.5, the distance 2112 and the offset 1051.5.
    for (const auto& k : cases) {
        answer(0x2002, {0x9A, 0x2000}, k.h);
        run_hook(game::camera_hook_scripted_shots);
        EXPECT_FLOAT_EQ(get(c, cam::height_setting), 231.0f * k.t) << k.h;
        EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 224.0f * k.t + 2000.0f) << k.h;
        EXPECT_FLOAT_EQ(get(c, cam::height_offset_target), 103.0f * k.t + 1000.0f) << k.h;
    }
    EXPECT_EQ(read_u32(game::block2_camera_data::camera_hook_shot_state), 0u);
}

TEST_F(CameraHooks, ScriptedShotsFollowTheOwnerAndEndBackOnThePlayer) {
    own_player(4);
    answer(0x2000, {0xBB}, 0);  // b not -1, a 0: the owner shot
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_TRUE(slot_used(3));
    EXPECT_EQ(followed(), character(3));
    EXPECT_NE(behaviour() & 0x01000000u, 0u);

    answer(0x2000, {0xBB}, -1);
    // Bit 0x200 is planted as the mark of a running shot; ending the shot has to take it out again
    // along with bit 24.
    put(c, cam::condition_flags, 0x200);
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(followed(), character(0));
    EXPECT_EQ(behaviour() & 0x01000000u, 0u);
    EXPECT_EQ(get(c, cam::condition_flags), 0u);

    // The close shot (d and e) runs once; a second call with slot 3 empty
    // and the state set does nothing.
    answer(0x5071, {0x1A}, 1);
    answer(0x5072, {0x1A}, 1);
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_EQ(read_u32(game::block2_camera_data::camera_hook_shot_state), 1u);
    EXPECT_EQ(get(c, cam::distance_preset), 3);
    // Follow calls add up over the test, so the next checks compare against this count instead of
    // a fixed number.
    const size_t after_first = follows();
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_EQ(follows(), after_first);
    // With the state set, a mode saved in slot 3 lets the close shot run
    // again: the pop's answer counts as well as the state.
    take_slot(3);
    // The first run left the preset at 3. Setting it back to 1 makes the 3 below evidence that the
    // close shot really ran again.
    put(c, cam::distance_preset, 1);
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(follows(), after_first + 1);
    EXPECT_EQ(get(c, cam::distance_preset), 3);
    EXPECT_EQ(read_u32(game::block2_camera_data::camera_hook_shot_state), 1u);
}

// b not -1 and a set: slot 2 is popped and mode 8 pushed into slot 3 to
// follow the player's owner behind it; the distances are set either way.
TEST_F(CameraHooks, ScriptedShotsBehindTheOwnerSetTheirDistancesEvenWhenSlot3IsTaken) {
    own_player(4);
    answer(0x2010, {0xB7}, 1);
    answer(0x2001, {0xBC}, 1);  // a
    // The first pass finds slot 3 free and pushes; the second finds it taken. Both must pop slot
    // 2, set bit 0x200 and write 500, 500 and 800.
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        put(c, cam::save_slot_used[3], taken ? 1 : 0);
        // Slot 2 has to be marked again for each pass, since the hook empties it.
        take_slot(2);
        put(c, cam::behaviour_flags, 0x4);
        put(c, cam::condition_flags, 0);
        // The 7 tells the passes apart: the push resets the target to 0, and with slot 3 taken
        // that step is skipped and 7 remains.
        put(c, cam::follow_fraction_target, 7.0f);
        const size_t before = follows();
        run_hook(game::camera_hook_scripted_shots);
        EXPECT_FALSE(slot_used(2));
        EXPECT_TRUE(slot_used(3));
        EXPECT_EQ(follows() - before, taken ? 0u : 1u);
        EXPECT_EQ(get(c, cam::follow_fraction_target), taken ? 7.0f : 0.0f);
        EXPECT_EQ(get(c, cam::condition_flags), 0x200u);
        EXPECT_EQ((std::array<float, 3>{get(c, cam::height_setting), get(c, cam::default_height_setting),
                                        get(c, cam::follow_distance)}),
                  (std::array<float, 3>{500, 500, 800}));
        if (!taken) {
            EXPECT_EQ(get(c, cam::mode_flags), 8u) << "mode 8 pushed";
            EXPECT_EQ(behaviour() & 0x4u, 0u);
            EXPECT_EQ(followed(), character(3));
        }
    }
}

// d set, e clear, a 0: the near shot's heights and its script commands.
TEST_F(CameraHooks, ScriptedShotsNearShotTellsTheScriptInOrder) {
    answer(0x5071, {0x1A}, 1);  // d
    answer(0x2000, {0x93}, 1);  // f
    answer(0x2011, {0xB7}, 2);
    // The value 77 is arbitrary and easy to spot: it must come back unchanged as the second
    // operand of the first command sent.
    answer(0x2002, {0x9C, 0x2000}, 77);  // g
    put(c, cam::follow_fraction, 5.0f);
    // State 1 is what the close shot leaves behind. The near shot must return it to 0, or the
    // close shot would stay blocked the next time it is wanted.
    write_u32(game::block2_camera_data::camera_hook_shot_state, 1);
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_EQ((std::array<float, 3>{get(c, cam::height_setting), get(c, cam::default_height_setting),
                                    get(c, cam::height_offset_target)}),
              (std::array<float, 3>{200, 200, 100}));
    EXPECT_EQ(get(c, cam::follow_fraction), 0.0f) << "c is not -1";
    EXPECT_EQ(read_u32(game::block2_camera_data::camera_hook_shot_state), 0u);
    // The answer g is handed on first, and the two commands that begin with 6 follow. Comparing
    // whole lists catches a swap as well as a missing command.
    EXPECT_EQ(commands_to('B'), (std::vector<ScriptCommand>{{'B', 0x9000, {0x17, 77}},
                                                           {'B', 0x9000, {6, 1, 0x00020000}},
                                                           {'B', 0x9000, {6, 0, 4}}}));
}

// d set: without the script's height (f 0) the near shot only drops the
// height offset; with it, a camera carrying its player (condition bit 4)
// moves an owned followed character onto the stand-in, and a shot held in
// slot 3 ends.
TEST_F(CameraHooks, ScriptedShotsNearShotCarriesThePlayerToTheStandInAndEndsTheShot) {
    answer(0x5071, {0x1A}, 1);  // d
    put(c, cam::height_offset_target, 9.0f);
    // The state stays 1 in this first part because f is 0 and the hook stops after the height
    // offset; later, with f set, it goes on to the carrying step.
    write_u32(game::block2_camera_data::camera_hook_shot_state, 1);
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    EXPECT_TRUE(commands_to('B').empty());
    EXPECT_EQ(read_u32(game::block2_camera_data::camera_hook_shot_state), 1u);

    answer(0x2000, {0x93}, 1);  // f
    const vaddr stand_in = character(5);
    // The lookup finds a character for stand_in_id and gives 0 for other ids, so a hook that asked
    // for the wrong one would not get these coordinates.
    neighbours.fake(game::fn::char_lookup, [this, stand_in](uint8_t*, recomp_context* r) {
        r->r2 = neighbours.last(game::fn::char_lookup).u32("id") == game::block2_camera_data::stand_in_id ? stand_in : 0;
    });
    // Three different coordinates, 10, 11 and 12, make a swapped or skipped axis visible.
    for (uint32_t i = 0; i < 3; i++) put(stand_in, chr::pos[i], 10.0f + static_cast<float>(i));
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        // An unowned player must stay at -1 on each axis, while one with an owner byte of 4 is
        // moved to 10, 11, 12.
        own_player(owned ? 4 : 0);
        for (uint32_t i = 0; i < 3; i++) put(character(0), chr::pos[i], -1.0f);
        // Bit 0x4 lets the hook move the player and bit 0x200 marks the shot held in slot 3.
        // Ending the shot clears 0x200 and must leave 0x4 in place.
        put(c, cam::condition_flags, 0x4 | 0x200);
        take_slot(3);
        put(c, cam::saved_behaviour_flags[3], 0x01000000);  // the pop brings it back; the end clears it
        run_hook(game::camera_hook_scripted_shots);
        EXPECT_EQ((std::array<float, 3>{get(character(0), chr::pos[0]), get(character(0), chr::pos[1]),
                                        get(character(0), chr::pos[2])}),
                  (owned ? std::array<float, 3>{10, 11, 12} : std::array<float, 3>{-1, -1, -1}));
        EXPECT_FALSE(slot_used(3));
        EXPECT_EQ(get(c, cam::condition_flags), 0x4u);
        EXPECT_EQ(behaviour() & 0x01000000u, 0u);
    }
}

// --- Room handlers ------------------------------------------------------------

TEST_F(CameraHooks, PresetCloseUpOnOtherPresetsSetsOnlyFlag10) {
    put(c, cam::distance_preset, 2);
    // Comparing whole records shows that preset 2 leads to exactly one changed field: the flags go
    // from 0xE to 0x1E.
    const RecordSnapshot before = snapshot(c);
    run_hook(game::camera_preset_close_up);
    const auto changed = snapshot(c).changed_since(before);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(behaviour(), 0x1Eu);
    // Preset 3 is the case that acts: it drops to 2, limits the allowed presets to 5 and applies
    // the new one. The total of one applied preset also shows that the first run applied none.
    put(c, cam::distance_preset, 3);
    run_hook(game::camera_preset_close_up);
    EXPECT_EQ(get(c, cam::distance_preset), 2);
    EXPECT_EQ(get(c, cam::allowed_presets), 5);
    EXPECT_EQ(presets_applied(), 1u);
}

TEST_F(CameraHooks, FollowTogglePushesOncePerConditionAndPopsOnce) {
    own_player(2);
    answer(0x2000, {0xBB}, 0);
    // Three frames under the same answer must give a single follow call, and so must the three
    // frames of the ending below, which brings the total to two.
    for (int frame = 0; frame < 3; frame++) run_hook(game::camera_script_follow_toggle);
    EXPECT_EQ(follows(), 1u);
    EXPECT_EQ(followed(), character(1));
    EXPECT_EQ(get(c, cam::height_offset_target), 100.0f);
    answer(0x2000, {0xBB}, -1);
    for (int frame = 0; frame < 3; frame++) run_hook(game::camera_script_follow_toggle);
    EXPECT_EQ(follows(), 2u);
    EXPECT_EQ(followed(), character(0));
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    // Once progress bit 7 is set the hook asks nothing at all, so the list of commands stays
    // empty.
    set_progress_bit(7);
    commands.clear();
    run_hook(game::camera_script_follow_toggle);
    EXPECT_TRUE(commands.empty());
}

TEST_F(CameraHooks, SpeedDistanceClampsTheFollowedSpeed) {
    // The scale makes the sums easy: a speed of 100 times 0.01 is 1, so the height is 34 + 75 =
    // 109 and the distance is 280 - 194 = 86.
    write_f32(game::block2_camera_data::speed_distance_scale, 0.01f);
    write_f32(game::block2_camera_data::speed_view_angle_scale, 2.0f);
    // Bit 0x80 is the condition that turns this view on; clearing it at the end of the test is
    // what makes the hook pop slot 3.
    put(c, cam::condition_flags, 0x80);
    auto distance_at = [&](float speed) {
        put(character(0), chr::speed, speed);
        run_hook(game::camera_speed_distance_update);
        return std::pair{get(c, cam::height_setting), get(c, cam::follow_distance)};
    };
    // The speed is limited to the range 0 to 170 before it is scaled, so 400 behaves like 170 and
    // -50 like 0.
    EXPECT_EQ(distance_at(400.0f), distance_at(170.0f));
    EXPECT_EQ(distance_at(-50.0f), distance_at(0.0f));
    EXPECT_FLOAT_EQ(distance_at(100.0f).first, 34.0f * 1.0f + 75.0f);
    EXPECT_FLOAT_EQ(distance_at(100.0f).second, -194.0f * 1.0f + 280.0f);
    EXPECT_FLOAT_EQ(get(c, cam::view_angle_a_target), 12.0f);
    EXPECT_EQ(behaviour() & 0x01300080u, 0x01300080u);
    EXPECT_EQ(get(c, cam::height_offset_target), 123.0f);
    // Room 50 asks its own question and the 0x4039 flag.
    write_u32(game::current_room, 50);
    answer(0x2000, {0xAC, 0x4027, 0x4035, 0x4036, 0x4037}, 1);
    condition(0x4039, 1, 0x9000);
    run_hook(game::camera_speed_distance_update);
    EXPECT_EQ(behaviour() & 0x10001000u, 0x10001000u);
    // Leaving the condition pops slot 3 and clears the targets.
    put(c, cam::condition_flags, 0);
    run_hook(game::camera_speed_distance_update);
    EXPECT_FALSE(slot_used(3));
    EXPECT_EQ(get(c, cam::view_angle_a_target), 0.0f);
}

TEST_F(CameraHooks, ColourGradeWrapsChannelsAboveTwoHundredFiftyFive) {
    using game::block2_camera_data::colour_grade_current;
    put(c, cam::time_step, 1.0f / 30.0f);
    // Starting above 255 keeps the channels over 256 after one spring step, which is where the low
    // byte differs from the value itself.
    for (uint32_t i = 0; i < 3; i++) write_f32(colour_grade_current + 4 * i, 260.0f);
    run_hook(game::camera_colour_grade_update);
    const float r = read_f32(colour_grade_current);
    // Without this guard the wrap would go untested: below 256 the low byte and the whole number
    // are the same. A channel at 259, for example, must be sent as 3.
    ASSERT_GT(r, 256.0f);
    const uint32_t byte = static_cast<uint32_t>(r) & 0xFF;
    const auto b = commands_to('B');
    ASSERT_EQ(b.size(), 6u);
    const uint32_t words[] = {0x30F5, 0x30F4, 0x30F3, 0x30FA, 0x30F9, 0x30F8};
    // The three channels start equal and share a target, so one byte serves for both groups of
    // three words.
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(b[i], (ScriptCommand{'B', words[i], {0x12, byte}}));
    EXPECT_EQ(behaviour() & 0x8u, 0x8u);

    condition(0x403D, 1, 0x9000);
    condition(0x4044, 1, 0x9000);
    run_hook(game::camera_colour_grade_update);
    // Three current values take up 12 bytes and the targets follow, so offset 16 is the second
    // target.
    EXPECT_EQ(read_f32(colour_grade_current + 16), 64.0f) << "the green target";
    EXPECT_EQ(behaviour() & 0x80021000u, 0x80021000u);
}

TEST_F(CameraHooks, FlagsFromScriptQuestions) {
    const struct {
        recomp_func_t* hook;
        uint32_t word;
        std::vector<uint32_t> operands;
        uint32_t bit;
    } cases[] = {{game::camera_flag_from_script, 0x402C, {6, 0x2000}, 0x10},
                 {game::script_flag_sync, 0x403F, {6, 0x2000}, 0x01000000},
                 {game::camera_hook_query_flag, 0x2000, {0xAC, 0x4002, 0x4003, 0x4004}, 0x400000},
                 {game::camera_hook_query_flags2, 0x4030, {6, 0x2000}, 0x01000000}};
    for (const auto& k : cases) {
        // The 7 shows that the hooks test for an answer other than zero, not for 1, and each zero
        // after it shows that the bit does not stick.
        for (int32_t a : {1, 0, 7, 0}) {
            put(c, cam::behaviour_flags, 0);
            answer(k.word, k.operands, a);
            run_hook(k.hook);
            EXPECT_EQ(behaviour() & k.bit, a != 0 ? k.bit : 0u) << std::hex << k.word;
        }
    }
    run_hook(game::camera_hook_query_flags2);
    EXPECT_EQ(behaviour() & 0x400000u, 0x400000u) << "always set";
    run_hook(game::camera_flag_4000_set);
    EXPECT_EQ(behaviour() & 0x4000u, 0x4000u);
}

// Every command the block's query hooks issue, in order: a command changes
// script state, so a dropped, added or reordered one is a fault even where
// the flags come out the same.
TEST_F(CameraHooks, QueryHooksIssueTheirCommandsInOrder) {
    using Commands = std::vector<ScriptCommand>;
    const ScriptCommand any_of_three{'A', 0x2000, {0xAC, 0x401B, 0x401C, 0x401D}};
    const ScriptCommand flag_4006{'A', 0x4006, {6, 0x2000}}, flag_4030{'A', 0x4030, {6, 0x2000}};
    const struct {
        const char* what;
        recomp_func_t* hook;
        Answers answers;
        Commands issued;
        uint32_t flags;  // +0x84 after the hook, from 0
    } cases[] = {
        {"query flag", game::camera_hook_query_flag, {{{0x2000, 0xAC, 0x4002, 0x4003, 0x4004}, 5}},
         {{'A', 0x2000, {0xAC, 0x4002, 0x4003, 0x4004}}}, 0x80404000},
        {"query flag, no answer", game::camera_hook_query_flag, {}, {{'A', 0x2000, {0xAC, 0x4002, 0x4003, 0x4004}}},
         0x80004000},
        {"flags2, the first question answered", game::camera_hook_query_flags2,
         {{{0x2000, 0xAC, 0x401B, 0x401C, 0x401D}, 1}, {{0x4030, 6, 0x2000}, 1}},
         {any_of_three, {'B', 0x2000, {0x3B, 2}}, flag_4006, flag_4030}, 0x01400000},
        {"flags2, nothing answered", game::camera_hook_query_flags2, {}, {any_of_three, flag_4006, flag_4030},
         0x00400000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each row replaces the whole list of answers, so a question left out of a row answers 0.
        script(k.answers);
        commands.clear();
        put(c, cam::behaviour_flags, 0);
        run_hook(k.hook);
        EXPECT_EQ(commands, k.issued);
        EXPECT_EQ(behaviour(), k.flags) << std::hex << behaviour();
    }
    // The scripted shots' first questions: the two code questions answer 3
    // and then 5, each making the word of the question after it; b answers
    // -1 with slot 3 empty, so the hook asks nothing more.
    int code_questions = 0;
    // The word 0x2010 with the operand 0xB7 is asked twice and needs two different answers, which
    // a fixed table entry cannot give. This handler counts the calls instead and records the
    // commands itself.
    neighbours.fake(game::fn::script_command_call_a, [this, &code_questions](uint8_t* rdram, recomp_context* r) {
        const uint32_t word = static_cast<uint32_t>(r->r5);
        std::vector<uint32_t> operands{static_cast<uint32_t>(r->r6)};
        // The first operand travels in r6 and r4 holds the number of further ones, read from
        // argument 3 onward. The question {0xAC, 0x4002, 0x4003, 0x4004} therefore has an r4 of 3.
        for (uint32_t i = 0; i < static_cast<uint32_t>(r->r4); i++) operands.push_back(game::arg_word(rdram, r, 3 + i));
        const bool b = word == 0x2000 && operands == std::vector<uint32_t>{0xBB};
        // The first code, 3, leads to the word 0x2003 and the second, 5, to 0x2005. The comparison
        // with b has to be done before the operands are moved into the list on the next line.
        r->r2 = word == 0x2010 ? (code_questions++ == 0 ? 3 : 5) : b ? static_cast<gpr>(-1) : 0;
        commands.push_back({'A', word, std::move(operands)});
    });
    commands.clear();
    run_hook(game::camera_hook_scripted_shots);
    EXPECT_EQ(commands, (Commands{{'A', 0x2010, {0xB7}},
                                  {'A', 0x2003, {0xBC}},
                                  {'A', 0x2000, {0xBB}},
                                  {'A', 0x2010, {0xB7}},
                                  {'A', 0x2005, {0xBB}},
                                  {'A', 0x5071, {0x1A}}}));
}

// The questions go in their order and stop at the first of 0x4019 and 0x4044
// that answers: a question asked once too often is a script command run.
TEST_F(CameraHooks, ScriptFlagSyncHandsOverOneValue) {
    const ScriptCommand flag{'A', 0x403F, {6, 0x2000}}, first{'A', 0x4019, {6, 0x2000}},
        second{'A', 0x4044, {6, 0x2000}}, any{'A', 0x2000, {172, 0x401B, 0x401C, 0x401D, 0x401E}};
    const struct {
        int32_t a4019, a4044, any;
        int32_t handed;
        std::vector<ScriptCommand> asked;
    } cases[] = {{1, 1, 1, 160, {flag, first}},
                 {0, 1, 1, 0, {flag, first, second}},
                 {0, 0, 1, -150, {flag, first, second, any}},
                 {0, 0, 0, 0, {flag, first, second, any}}};
    // The earliest condition that holds decides the value: 0x4019 gives 160 and 0x4044 gives 0. If
    // neither holds, the combined question gives -150 or, unanswered, 0.
    for (const auto& k : cases) {
        commands.clear();
        condition(0x4019, k.a4019);
        condition(0x4044, k.a4044);
        answer(0x2000, {172, 0x401B, 0x401C, 0x401D, 0x401E}, k.any);
        run_hook(game::script_flag_sync);
        EXPECT_EQ(commands_to('A'), k.asked) << k.handed;
        const auto b = commands_to('B');
        ASSERT_EQ(b.size(), 1u);
        // Operands are unsigned words, so -150 is compared as 0xFFFFFF6A.
        EXPECT_EQ(b[0], (ScriptCommand{'B', 0x9000, {16, static_cast<uint32_t>(k.handed)}}));
    }
}

// --- Tint filter --------------------------------------------------------------

TEST_F(CameraHooks, TintFilterClampsTheScriptValuePair) {
    condition(0x403B, 1);
    condition(0x4010, 1);
    answer(0x2007, {0xB7}, 5);
    const struct {
        int32_t u;
        uint32_t first, second;
    } cases[] = {{2000, 1190, 231}, {100, 900, 180}, {1000, 1000, 231}, {400, 900, 200}};
    // The first value is the script's number kept within 900 to 1190, the second one kept within
    // 180 to 231. Just 400 falls inside the second range, as 200, while 100 ends at 180 and both
    // larger numbers at 231.
    for (const auto& k : cases) {
        commands.clear();
        answer(0x2005, {0x9A, 0x2000}, k.u);
        run_hook(game::camera_tint_filter_update);
        // The list is searched for this one command because the frame also sends switches and
        // channels, whose order is tested separately.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), ScriptCommand{'B', 0x9000, {8, k.first, k.second}}), 1)
            << k.u;
    }
    EXPECT_EQ(get(c, cam::view_profile), 1);
    EXPECT_EQ(get(c, cam::height_offset_target), 220.0f);
    EXPECT_EQ(behaviour() & 0x80021200u, 0x80021200u);
}

// Every command of one frame in its order: the three switches, the target
// questions up to the first that holds (each lowers its own channel), the
// script value handed on and the two clamped ones, then the channels.
TEST_F(CameraHooks, TintFilterIssuesItsCommandsInOrderAndLowersTheChannelItsQuestionNames) {
    using game::camera_tint_data::camera_tint_state;
    using Commands = std::vector<ScriptCommand>;
    // With the springs replaced by nothing, the planted 10, 20 and 30 reach the script unchanged
    // and the channel commands are the same in each row.
    neighbours.fake(game::fn::spring_approach);  // the channels stay as planted
    for (uint32_t i = 0; i < 3; i++) write_f32(camera_tint_state + 4 * i, 10.0f * static_cast<float>(i + 1));
    const ScriptCommand on{'A', 0x403B, {6, 0x2000}};
    const ScriptCommand q1{'A', 0x4038, {6, 0x2000}}, q2{'A', 0x4039, {6, 0x2000}}, q3{'A', 0x403A, {6, 0x2000}};
    const Commands channels{{'B', 0x30F3, {0x12, 10}}, {'B', 0x30F4, {0x12, 20}}, {'B', 0x30F5, {0x12, 30}}};
    // The code 5 gives the word 0x2005, asked with two different operands. The 0x9C answer, 77, is
    // passed straight on, and the 0x9A answer, 1000, becomes the pair 1000 and 231.
    const Commands filter{{'A', 0x2007, {0xB7}}, {'A', 0x4010, {6, 0x2000}}, {'A', 0x2005, {0x9C, 0x2000}},
                          {'B', 0x9000, {0x17, 77}}, {'A', 0x2005, {0x9A, 0x2000}}, {'B', 0x9000, {8, 1000, 231}}};
    // The three switches get the same value, 1 with the filter on and 0 with it off, and are sent
    // in both cases.
    const auto switches = [](uint32_t v) {
        return Commands{{'B', 0x4031, {v}}, {'B', 0x4032, {v}}, {'B', 0x4033, {v}}};
    };
    const auto join = [](std::initializer_list<Commands> parts) {
        Commands all;
        for (const Commands& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        const char* what;
        int32_t on, a, b, c;
        std::array<float, 3> target;
        Commands issued;
    } rows[] = {
        {"off: white", 0, 1, 1, 1, {255, 255, 255}, join({{on}, switches(0), channels})},
        {"first question", 1, 1, 1, 1, {128, 255, 255}, join({{on}, switches(1), {q1}, filter, channels})},
        {"second question", 1, 0, 1, 1, {255, 128, 255}, join({{on}, switches(1), {q1, q2}, filter, channels})},
        {"third question", 1, 0, 0, 1, {255, 255, 128}, join({{on}, switches(1), {q1, q2, q3}, filter, channels})},
        {"none: white", 1, 0, 0, 0, {255, 255, 255}, join({{on}, switches(1), {q1, q2, q3}, filter, channels})},
    };
    condition(0x4010, 1);
    answer(0x2007, {0xB7}, 5);
    answer(0x2005, {0x9C, 0x2000}, 77);
    answer(0x2005, {0x9A, 0x2000}, 1000);
    // In the off row the three target questions would hold but are not asked, so the targets must
    // be white. In the others the first that holds lowers its channel to 128 and ends the asking.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        condition(0x403B, r.on);
        condition(0x4038, r.a);
        condition(0x4039, r.b);
        condition(0x403A, r.c);
        commands.clear();
        run_hook(game::camera_tint_filter_update);
        EXPECT_EQ(commands, r.issued);
        // Targets start 12 bytes in, right after the three current channels.
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_f32(camera_tint_state + 12 + 4 * i), r.target[i]) << i;
    }
}

TEST_F(CameraHooks, TintSpringsFreezeWhileTheFilterWaitsAndSpringBackToWhite) {
    using game::camera_tint_data::camera_tint_state;
    // The state holds three channels, then three targets at 12 and three spring speeds at 24.
    // Channels start at 200 with a speed of 3, so even a single step would change them.
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(camera_tint_state + 4 * i, 200.0f);
        write_f32(camera_tint_state + 24 + 4 * i, 3.0f);
    }
    condition(0x403B, 1);
    condition(0x4038, 1);
    // Condition 0x4010 is not answered here, so the filter waits. It resets the profile from 5 to
    // 0 and chooses its target, but moves no spring and sends no channel.
    put(c, cam::view_profile, 5);
    run_hook(game::camera_tint_filter_update);
    EXPECT_EQ(read_f32(camera_tint_state), 200.0f);
    EXPECT_EQ(read_f32(camera_tint_state + 24), 3.0f);
    EXPECT_EQ(read_f32(camera_tint_state + 12), 128.0f) << "the target is still chosen";
    EXPECT_EQ(get(c, cam::view_profile), 0);
    EXPECT_EQ(count('B', 0x30F3), 0u);

    // Switching the filter off ends the waiting: the target returns to 255 and the channel starts
    // to climb from 200.
    condition(0x403B, 0);
    run_hook(game::camera_tint_filter_update);
    EXPECT_GT(read_f32(camera_tint_state), 200.0f);
    EXPECT_EQ(read_f32(camera_tint_state + 12), 255.0f);
    // The list was not cleared between the two runs, so this single command belongs to the second.
    EXPECT_EQ(count('B', 0x30F3), 1u);
    // The mask covers the bits the active filter sets and bit 3; with the filter off, bit 3 must
    // be the one left.
    EXPECT_EQ(behaviour() & 0x80021208u, 0x8u);
}

// Each channel goes to the script as an unsigned value truncated toward zero,
// its low 8 bits: a channel sprung just below zero is 0, not all ones.
TEST_F(CameraHooks, TintChannelsAreHandedOverTruncatedTowardZero) {
    using game::camera_tint_data::camera_tint_state;
    neighbours.fake(game::fn::spring_approach);  // the channels stay as planted
    // These cover a value just below zero, one too large for a byte and one with a fraction that
    // rounding would raise: they are sent as 0, 44 and 128.
    const float planted[3] = {-0.5f, 300.5f, 128.9f};
    for (uint32_t i = 0; i < 3; i++) write_f32(camera_tint_state + 4 * i, planted[i]);
    condition(0x403B, 0);
    run_hook(game::camera_tint_filter_update);
    const uint32_t bytes[3] = {0, 300 & 0xFF, 128};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(std::count(commands.begin(), commands.end(), ScriptCommand{'B', 0x30F3 + i, {0x12, bytes[i]}}), 1) << i;
    }
}

// --- Taken save slots ---------------------------------------------------------

TEST_F(CameraHooks, WithSaveSlotZeroOrThreeTakenHooksStillWriteTheirDistances) {
    write_f32(game::block1_camera_data::script_hook_b_near, 601.0f);
    write_f32(game::block1_camera_data::script_hook_b_far, 701.0f);
    write_f32(game::block1_camera_data::carrier_setting, 333.0f);
    write_f32(game::block1_camera_data::carrier_distance, 444.0f);
    write_f32(game::block2_camera_data::speed_distance_scale, 0.01f);
    put(character(0), chr::speed, 100.0f);
    struct Row {
        const char* name;
        recomp_func_t* hook;
        uint32_t slot, mode_flags;
        Answers answers;
        float setting, distance;
    };
    const Row rows[] = {
        {"hook b, slot 0", game::camera_script_hook_b, 0, 1, {}, 450.0f, 601.0f},
        {"hook b, slot 3", game::camera_script_hook_b, 3, 1,
         {{{0x503C, 26}, 1}, {{0x200A, 183}, 4}, {{0x2004, 188}, 1}}, 450.0f, 701.0f},
        {"carrier, slot 3", game::camera_carrier_follow_hook, 3, 8, {{{0x2006, 183}, 1}, {{0x2001, 188}, 1}}, 333.0f,
         444.0f},
        {"scripted shots, slot 3", game::camera_hook_scripted_shots, 3, 1, {{{0x2010, 0xB7}, 1}, {{0x2001, 0xBC}, 1}},
         500.0f, 800.0f},
        {"speed distance, slot 3", game::camera_speed_distance_update, 3, 1, {}, 109.0f, 86.0f},
    };
    for (const Row& row : rows) {
        script(row.answers);
        // A row names the mode its hook expects while its slot is held; for the carrier shot that
        // is mode 8.
        put(c, cam::mode_flags, row.mode_flags);
        // Bit 0x80 is there for the speed distance row, whose view depends on it and not on an
        // answer.
        put(c, cam::condition_flags, 0x80);
        take_slot(row.slot);
        for (int frame = 0; frame < 2; frame++) {
            // Both values are spoiled before each frame, so each of the two frames must write them
            // again although the push is refused.
            put(c, cam::height_setting, 1.0f);
            put(c, cam::follow_distance, 1.0f);
            run_hook(row.hook);
            EXPECT_FLOAT_EQ(get(c, cam::height_setting), row.setting) << row.name << " " << frame;
            EXPECT_FLOAT_EQ(get(c, cam::follow_distance), row.distance) << row.name << " " << frame;
        }
        EXPECT_EQ(follows(), 0u) << row.name;
        // Follow calls must not happen in a row, and its slot is freed so the next row starts with
        // just its own slot taken.
        put(c, cam::save_slot_used[row.slot], 0);
    }
}

// --- The camera frame runs the hooks -------------------------------------------

TEST_F(CameraHooks, FrameRunsTheLevelsRoutineThroughTheRealCommandCallsAndSaveSlots) {
    level_routine_scene();
    struct Row {
        const char* name;
        vaddr hook;
        Answers on, off;
        uint32_t slot;
        ScriptCommand seen;
    };
    const Row rows[] = {
        {"owner follow", game::fn::level_camera_modes_sync.address, {{{0x2000, 0xBB}, 1}}, {{{0x2000, 0xBB}, -1}}, 8, {'A', 0x2000, {0xBB}}},
        {"carrier", game::fn::camera_carrier_follow_hook.address, {{{0x2006, 183}, 1}, {{0x2001, 188}, 1}}, {}, 3, {'B', 0x400E, {1}}},
        {"script hook b", game::fn::camera_script_hook_b.address, {{{0x200A, 183}, 4}, {{0x2004, 188}, 1}}, {}, 3, {'A', 0x503C, {26}}},
        {"scripted shots", game::fn::camera_hook_scripted_shots.address, {{{0x2000, 0xBB}, 1}}, {{{0x2000, 0xBB}, -1}}, 3, {'A', 0x5071, {0x1A}}},
        {"follow toggle", game::fn::camera_script_follow_toggle.address, {{{0x2000, 0xBB}, 1}}, {{{0x2000, 0xBB}, -1}}, 8, {'A', 0x2000, {0xBB}}},
        {"speed distance", game::fn::camera_speed_distance_update.address, {}, {}, 3, {'A', 0x2000, {0xAC, 0x400A, 0x400B, 0x400C, 0x400D, 0x400E}}},
    };
    // A row runs one frame that starts its shot and one that ends it, with the slot filled by the
    // real push and emptied by the real pop.
    for (const Row& row : rows) {
        plant(row.hook);
        // Owner byte 1 is character(0), a valid index, so the follow call goes ahead and the
        // camera stays on the same character throughout.
        own_player(1);
        script(row.on);
        commands.clear();
        // The speed distance row has no answers for on or off; setting this bit here and clearing
        // it before the second frame is what starts and ends its view.
        put(c, cam::condition_flags, 0x80);
        frame();
        EXPECT_TRUE(slot_used(row.slot)) << row.name;
        // Exactly one match also rules out the frame running the hook twice.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), row.seen), 1) << row.name;
        script(row.off);
        put(c, cam::condition_flags, 0);
        frame();
        EXPECT_FALSE(slot_used(row.slot)) << row.name;
        EXPECT_EQ(followed(), character(0)) << row.name;
    }
}

TEST_F(CameraHooks, FrameRunsTheTintAndFlagHooksThroughTheDispatchers) {
    level_routine_scene();
    // This address runs the tint filter, as the switch command 0x4031 and the flags below show;
    // the one planted next asks 0x402C, the question of the script flag hook.
    plant(0x150ECC70);
    condition(0x403B, 1);
    frame();
    EXPECT_EQ(behaviour() & 0x80021200u, 0x80021200u);
    EXPECT_EQ(count('B', 0x4031), 1u);
    plant(0x150D1BD0);
    condition(0x402C, 1);
    frame();
    // The second hook asks a single question, so that question must be the last command recorded,
    // with the operands 6 and 0x2000 passed through the dispatcher unchanged.
    EXPECT_EQ(commands.back(), (ScriptCommand{'A', 0x402C, {6, 0x2000}}));
}

} // namespace camera_hooks_test
