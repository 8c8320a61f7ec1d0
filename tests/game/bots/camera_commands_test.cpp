// Script camera commands, scripted shots, camera queries and the script
// routines that bring placed characters in and take them out.
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/scripting/camera_commands.h"
#include "game/scripting/room_commands.h"
#include "dispatcher_fixture.h"
#include "support/game_maths.h"
#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/player/character_death.h"

namespace camera_commands_test {

using game::vaddr;
using test::Call;
namespace cc = game::camera_commands;
namespace cam = game::camera_record;

// Bases of the three tables these tests build in game memory. Camera records are cam::size apart,
// presets 24 bytes and placements 48, so placement 3 starts at placements + 144.
constexpr vaddr cameras = 0x80310000, points = 0x80330000, placements = 0x80338000;

// Fixture for the operations on one camera. The routines they call are replaced by recording
// fakes, so a test sees which were called and with which words, while the effects on camera 1 are
// read back from game memory.
class CameraCommands : public ScriptDispatchers {
protected:
    // The base SetUp has to come first, since the fakes and memory writes below build on what it
    // prepares.
    void SetUp() override {
        ScriptDispatchers::SetUp();
        neighbours.fake_all(game::fn::camera_queue_command, game::fn::camera_push_mode, game::fn::camera_pop_mode, game::fn::camera_shake_start, game::fn::camera_follow_character, game::fn::camera_set_target_character, game::fn::camera_reset_modes, game::fn::camera_follow_update);
        // This lookup answers slot 7 whatever it is asked, which is where the 7 in the expected
        // follow and target calls comes from.
        neighbours.fake(game::fn::char_slot_by_placement, 7);
        write_u32(0x800DBFF0, cameras);
        // The highest camera in use is 1, so cameras 0 and 1 are valid and 2 is the first one
        // refused.
        write_u32(cc::last_view_index, 1);
        write_u32(cc::camera_points, points);
        // Preset 2: (100, -20, 300) and its three values.
        write_u16(points + 48, 100);
        // Coordinates are signed halfwords: -20 is stored as 0xFFEC and has to come back as
        // -20.0f, not 65516.
        write_u16(points + 50, static_cast<uint16_t>(-20));
        write_u16(points + 52, 300);
        write_f32(points + 48 + 0x0C, 1.5f);
        write_f32(points + 48 + 0x10, 2.5f);
        write_f32(points + 48 + 0x14, 3.5f);
        // Camera 1 follows the player, which is how a shot finds the character to hold still. The
        // byte at +0x1CA is nonzero while that character lives; a shot ends when it turns 0.
        write_u32(cam1 + cam::followed.offset, player);
        write_u8(player + 0x1CA, 1);
        // A shot sets this byte to 0 and puts it back when it ends. Starting at 255 makes both
        // changes visible.
        write_u8(player + 7, 255);
    }
    // Runs one operation as a script command would and gives back its answer. A negative camera
    // number reaches the routine as a large unsigned word.
    int32_t op(int32_t camera, uint32_t operation, const std::vector<int32_t>& values) {
        return run_code(game::func_15096D78, U32(camera), operation, values);
    }
    // The tests work on the second record, so code that ignored the camera number and used record
    // 0 would fail them.
    const vaddr cam1 = cameras + cam::size, player = game::character_of_slot(0);
};

TEST_F(CameraCommands, OperationsSetFieldsAndPassWordsOn) {
    // One bit is already set so that operation 6 shows it adds to the flags: 0x01 with 0x30 gives
    // 0x31.
    write_u32(cam1 + cam::behaviour_flags.offset, 0x01);
    // Each row gives an operation, its values, the answer and the exact calls in order. Placement
    // operands carry a tag in their high bits: 0x2004 is looked up as 4. Operations 4 and 5 add a
    // last word 17 of their own, and the final four rows neither answer nor call anything.
    struct Case {
        uint32_t op;
        std::vector<int32_t> values;
        int32_t result;
        std::vector<Call> made;
    } cases[] = {
        {2, {1, 2, 3}, 0, {{game::fn::camera_follow_update.address, {cam1}}}},
        {4, {5, 6, 7}, 1, {{game::fn::camera_push_mode.address, {cam1, 5, 6, 7, 17}}}},
        {5, {}, 1, {{game::fn::camera_pop_mode.address, {cam1, 17}}}},
        {6, {1, 0x30}, 1, {}},
        {18, {0x2004}, 0, {{game::fn::char_slot_by_placement.address, {4}}, {game::fn::camera_follow_character.address, {cam1, 7}}}},
        {19, {0x2005}, 0, {{game::fn::char_slot_by_placement.address, {5}}, {game::fn::camera_set_target_character.address, {cam1, 7}}}},
        {26, {}, 0, {{game::fn::camera_reset_modes.address, {cam1}}}},
        {0, {}, 0, {}}, {1, {}, 0, {}}, {13, {}, 0, {}}, {28, {}, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(op(1, c.op, c.values), c.result) << c.op;
        // The expected list holds this row's calls alone, so an operation that should call nothing
        // is compared with an empty list.
        EXPECT_EQ(calls_like(c.made), c.made) << c.op;
    }
    // These heights were left by operation 2 in the first row. Its second value, 2, goes to the
    // eye and to the previous base height together.
    EXPECT_EQ(read_f32(cam1 + cam::eye.offset + 4), 2.0f);
    EXPECT_EQ(read_f32(cam1 + cam::base_height_prev.offset), 2.0f);
    EXPECT_EQ(read_u32(cam1 + cam::behaviour_flags.offset), 0x31u);
    // With a first value of 0 the operation clears the given bits instead: 0x31 without 0x11
    // leaves 0x20. Bit 0x01 goes too, although operation 6 did not set it.
    op(1, 6, {0, 0x11});
    EXPECT_EQ(read_u32(cam1 + cam::behaviour_flags.offset), 0x20u);

    // Six values are two points: the first three are the target, copied to the look-at point as
    // well, and the last three the eye. The eye's height, 5, also becomes the previous base
    // height.
    op(1, 14, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(read_f32(cam1 + cam::target_point.offset + 8), 3.0f);
    EXPECT_EQ(read_f32(cam1 + cam::lookat.offset), 1.0f);
    EXPECT_EQ(read_f32(cam1 + cam::eye.offset), 4.0f);
    EXPECT_EQ(read_f32(cam1 + cam::base_height_prev.offset), 5.0f);
    // Operation 3 moves only the point looked at, and calls nothing.
    neighbours.clear_calls();
    EXPECT_EQ(op(1, 3, {7, 8, 9}), 0);
    EXPECT_EQ((std::vector<float>{read_f32(cam1 + cam::target_point.offset), read_f32(cam1 + cam::target_point.offset + 4),
                                  read_f32(cam1 + cam::target_point.offset + 8)}),
              (std::vector<float>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(read_f32(cam1 + cam::eye.offset), 4.0f);
    EXPECT_TRUE(neighbours.calls().empty());
    // Both values are kept as signed halfwords, so -2 must read back negative.
    op(1, 7, {3, -2});
    EXPECT_EQ(read_s16(cam1 + cam::allowed_presets.offset), 3);
    EXPECT_EQ(read_s16(cam1 + cam::distance_preset.offset), -2);
    // Angles arrive as 16.16 fixed point: 0x18000 / 65536 is 1.5 and 0x8000 / 65536 is 0.5.
    op(1, 20, {0x18000, 0x8000, 1});
    EXPECT_EQ(read_f32(cam1 + cam::view_angle_a_target.offset), 1.5f);
    EXPECT_EQ(read_f32(cam1 + cam::view_angle_b.offset), 0.5f);
    // The first two values are stored in swapped order, 1 at +0x794 and 2 at +0x790, with 3 at
    // +0x798. Reading them in that order gives 1, 2, 3 again.
    op(1, 24, {1, 2, 3});
    EXPECT_EQ(read_u8(cam1 + 0x78C), 1);
    EXPECT_EQ((std::vector<float>{read_f32(cam1 + 0x794), read_f32(cam1 + 0x790), read_f32(cam1 + 0x798)}),
              (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // With a single value the byte at +0x78C goes back to 0 even though that value is 1, so the
    // number of values matters here and not just the first one.
    op(1, 24, {1});
    EXPECT_EQ(read_u8(cam1 + 0x78C), 0);
    // 0x28000 is 2.5 in 16.16. It has to reach both the camera record and the separate copy.
    op(1, 25, {0x28000});
    EXPECT_EQ(read_f32(cam1 + cam::restore_yaw.offset), 2.5f);
    EXPECT_EQ(read_f32(cc::restore_yaw_copy), 2.5f);
    // The hold is stored one lower than the value given: 10 becomes 9.
    op(1, 27, {10});
    EXPECT_EQ(read_u32(cc::command_hold), 9u);
    // Operation 21 rewrites a preset rather than a camera. 0x1002 names preset 2, at points + 48,
    // and the last value, 9, becomes its third coordinate.
    op(1, 21, {0x1002, 7, 8, 9});
    EXPECT_EQ(read_u16(points + 52), 9);
}

// The operations that only write camera fields, read back at the record's
// own offsets; every field starts as a marker, so a write to the wrong one or
// a value of the wrong kind shows.
TEST_F(CameraCommands, FieldOperationsWriteTheirValues) {
    constexpr vaddr owner = 0x80340000;  // the state the camera follows, at +0x3D4
    // As a word or a float this pattern matches none of the values expected below, so a field that
    // still holds it was not written.
    constexpr uint32_t marker = 0xA5A5A5A5;
    const auto f = [](float v) { return game::float_bits(v); };
    write_u32(cam1 + 0x3D4, owner);
    // Each row lists the words to check after one operation. Operation 16 writes its second field
    // with exactly two values; three act like one. Operation 22 changes a single byte, the top one
    // of a big-endian word, so the marker's other three bytes remain.
    struct Case {
        const char* what;
        uint32_t op;
        std::vector<int32_t> values;
        bool owner_locked;
        int32_t result;
        std::vector<std::pair<uint32_t, uint32_t>> words;  // offset, word afterwards
    } cases[] = {
        {"8: follow distance, then the height twice", 8, {250, 40}, false, 1, {{0x374, f(250)}, {0x34C, f(40)}, {0x348, f(40)}}},
        {"8 while the owner holds the camera", 8, {250, 40}, true, 1, {{0x374, marker}, {0x34C, marker}, {0x348, marker}}},
        {"9: the view profile", 9, {-3}, false, 1, {{0x134, static_cast<uint32_t>(-3)}}},
        {"16 with one value", 16, {5}, false, 0, {{0x190, f(5)}, {0x18C, marker}}},
        {"16 with two values", 16, {6, 7}, false, 0, {{0x190, f(6)}, {0x18C, f(7)}}},
        {"16 with three values", 16, {8, 9, 10}, false, 0, {{0x190, f(8)}, {0x18C, marker}}},
        {"22: placed anew", 22, {}, false, 0, {{0x23C, 0x01A5A5A5}}},
        {"23: a 16.16 value", 23, {0x18000}, false, 0, {{0x7C0, f(1.5f)}}},
    };
    for (const Case& c : cases) {
        // The markers are planted again for every row, because several rows use the same offsets
        // and would otherwise see the value left by the row before.
        for (const auto& [offset, word] : c.words) write_u32(cam1 + offset, marker);
        // While this byte is set, operation 8 leaves all three fields alone but still answers 1,
        // so a script cannot tell from the answer that nothing moved.
        write_u8(owner + 0x120, c.owner_locked ? 1 : 0);
        EXPECT_EQ(op(1, c.op, c.values), c.result) << c.what;
        for (const auto& [offset, word] : c.words) {
            EXPECT_EQ(read_u32(cam1 + offset), word) << c.what << " +0x" << std::hex << offset;
        }
        EXPECT_TRUE(neighbours.calls().empty()) << c.what;
    }
}

TEST_F(CameraCommands, OptionalValuesGoByTheArgumentCount) {
    const vaddr side = cam1 + cam::side_offset.offset, side_target = cam1 + cam::side_offset_target.offset;
    // The current offset starts at -1, a value no command here gives, so the first step can show
    // that one value sets the target alone.
    write_f32(side, -1.0f);
    op(1, 15, {5});
    EXPECT_EQ(read_f32(side_target), 5.0f);
    EXPECT_EQ(read_f32(side), -1.0f);
    op(1, 15, {6, 7});
    EXPECT_EQ(read_f32(side_target), 6.0f);
    EXPECT_EQ(read_f32(side), 7.0f);
    // Three values behave like one: the target becomes 8 and the current offset keeps the 7 from
    // before. Only exactly two values write both.
    op(1, 15, {8, 9, 10});
    EXPECT_EQ(read_f32(side_target), 8.0f);
    EXPECT_EQ(read_f32(side), 7.0f);

    // Shakes: restarted with a nonzero third value, else only once stopped.
    const vaddr shake_state = cc::shake_records + cc::shake_size + 0x50;
    struct Shake {
        int32_t state;
        std::vector<int32_t> values;
        int32_t result;
    } shakes[] = {{0, {2, 3}, 0}, {0, {2, 3, 0}, 0}, {0, {2, 3, 1}, 1}, {5, {2, 3}, 1}};
    for (const Shake& s : shakes) {
        write_u32(shake_state, U32(s.state));
        EXPECT_EQ(op(1, 17, s.values), s.result) << s.values.size();
        // The answer doubles as the number of starts: 1 when a shake was begun, 0 when the running
        // one was kept.
        EXPECT_EQ(neighbours.count(game::fn::camera_shake_start), U32(s.result));
    }
    EXPECT_EQ(calls(3), (std::vector<Call>{{game::fn::camera_shake_start.address, {cam1, 2, 3}}}));
}

TEST_F(CameraCommands, CamerasPastTheHighestInUseAreLeftAlone) {
    // Camera 2 is one past the highest index, and -1 tries the other end of the range.
    for (int32_t camera : {2, -1}) {
        // Operations 4, 9 and 17 would answer 1 with these values on a valid camera, so the 0
        // shows that they were refused. Operations 10 and 12 would raise the shot flag, which is
        // checked after the loop.
        for (uint32_t o : {2u, 4u, 9u, 10u, 12u, 17u}) {
            EXPECT_EQ(op(camera, o, {1, 2, 3}), 0) << camera << " " << o;
        }
    }
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(read_u32(cc::camera_shot_active), 0u);
}

TEST_F(CameraCommands, ACameraPointSendsThePresetBlock) {
    // The tag in 0x1002 is dropped and preset 2 is used. Its position is widened from halfwords to
    // floats at +0x14 to +0x1C of the block.
    op(1, 10, {0x1002});
    const vaddr b = cc::camera_shot_block;
    EXPECT_EQ(read_u32(b), 1u);
    EXPECT_EQ(read_f32(b + 0x14), 100.0f);
    EXPECT_EQ(read_f32(b + 0x18), -20.0f);
    EXPECT_EQ(read_f32(b + 0x1C), 300.0f);
    // The preset's three floats change order on the way: its third, 3.5, comes first in the block,
    // followed by 1.5 and 2.5.
    EXPECT_EQ(read_f32(b + 0x20), 3.5f);
    EXPECT_EQ(read_f32(b + 0x24), 1.5f);
    EXPECT_EQ(read_f32(b + 0x28), 2.5f);
    // Command 5 goes out before command 7, which carries the address of the filled block.
    EXPECT_EQ(calls(3), (std::vector<Call>{{game::fn::camera_queue_command.address, {cam1, 5, 0}}, {game::fn::camera_queue_command.address, {cam1, 7, b}}}));
    EXPECT_EQ(read_u32(cc::camera_shot_active), 1u);
    EXPECT_EQ(read_u8(cc::camera_timers + 1), 3);
    // Bit 0x200 marks the followed character for as long as the shot lasts. Operation 11 has to
    // take it off again along with the active flag, or it would stay set after the shot.
    EXPECT_EQ(read_u32(player + 0x25C), 0x200u);
    op(1, 11, {});
    EXPECT_EQ(calls(3), (std::vector<Call>{{game::fn::camera_queue_command.address, {cam1, 6, 0}}}));
    EXPECT_EQ(read_u32(cc::camera_shot_active), 0u);
    EXPECT_EQ(read_u32(player + 0x25C), 0u);
}

// Fixture for timed shots. A shot record starts with its state byte: 0 is free, 1 recorded and
// waiting, 2 running. Tests start shots with operation 12 and then step the update frame by frame.
class CameraShots : public CameraCommands {
protected:
    void SetUp() override {
        CameraCommands::SetUp();
        // Each update takes 2 off a shot's time, so a shot of 10 steps lasts five frames.
        write_u8(game::script_vm::frame_half_ticks, 2);
        // A starting shot saves this yaw and the float at +0x2C0, and its end hands both back.
        // Distinct nonzero values show that they are restored and not just cleared.
        write_f32(cam1 + cam::yaw.offset, 45.0f);
        write_f32(cam1 + 0x2C0, 7.0f);
    }
    vaddr shot(uint32_t i) { return cc::camera_shots + i * game::camera_shot::size; }
    uint8_t state(uint32_t i) { return read_u8(shot(i)); }
    // The call log is emptied first, so what a test reads afterwards belongs to this one frame.
    void frame() {
        neighbours.clear_calls();
        call(game::camera_shots_update);
    }
};

TEST_F(CameraShots, AShotStartsAtOnceRunsItsTimeAndHandsTheCameraBack) {
    // Shot 0 of camera 1 from preset 2 for 10 steps, speed 2.5.
    op(1, 12, {0, 2, 10, 0, 0x28000});
    EXPECT_EQ(state(0), 2);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_queue_command).size(), 2u);
    // The speed is cut to a whole number: 0x28000 is 2.5 in 16.16 and is kept as 2.
    EXPECT_EQ(read_u32(cc::camera_shot_speeds), 2u);
    EXPECT_EQ(read_f32(cc::camera_shot_saved), 7.0f);
    EXPECT_EQ(read_f32(shot(0) + 0x20), 45.0f);
    EXPECT_EQ(read_u8(cc::camera_timers + 1), 3) << "the timer of the shot's camera";
    EXPECT_EQ(read_u8(cc::camera_timers), 0) << "not of its slot";
    EXPECT_EQ(read_u8(player + 7), 0);
    EXPECT_EQ(read_u32(player + 0x25C), 0x200u);

    write_f32(cam1 + 0x2C0, 99.0f);  // the camera code moves it meanwhile
    // Four frames use 8 of the 10 steps, so the shot is still running; the fifth uses the last 2
    // and ends it.
    for (int f = 1; f <= 4; f++) {
        frame();
        EXPECT_EQ(state(0), 2) << f;
    }
    frame();
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(calls(3), (std::vector<Call>{{game::fn::camera_queue_command.address, {cam1, 6, 0}}}));
    EXPECT_EQ(read_f32(cam1 + 0x2C0), 7.0f);
    // The yaw comes back through the restore field, not by a write to the current yaw.
    EXPECT_EQ(read_f32(cam1 + cam::restore_yaw.offset), 45.0f);
    EXPECT_EQ(read_u32(cc::camera_shot_active), 0u);
    EXPECT_EQ(read_u8(player + 7), 255);
    EXPECT_EQ(read_u32(player + 0x25C), 0u);
}

TEST_F(CameraShots, ALaterShotWaitsForTheEarlierAndStartsTheFrameItEnds) {
    // Operation 12 also takes three values, leaving out flags and speed. Four steps are two
    // frames.
    op(1, 12, {0, 2, 4});
    op(1, 12, {1, 2, 10});
    EXPECT_EQ(state(0), 2);
    EXPECT_EQ(state(1), 1);  // recorded only
    frame();
    EXPECT_EQ(state(1), 1);
    frame();  // shot 0 ends; shot 1 starts in the same frame
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(state(1), 2);
    // The order counts: shot 0's end command, 6, must come before shot 1's 5 and 7, or the end
    // would cancel the shot that has just begun.
    EXPECT_EQ(calls(3), (std::vector<Call>{{game::fn::camera_queue_command.address, {cam1, 6, 0}}, {game::fn::camera_queue_command.address, {cam1, 5, 0}}, {game::fn::camera_queue_command.address, {cam1, 7, cc::camera_shot_block}}}));
    // Cutscenes freeze the shots.
    write_u8(game::room_commands::cutscene_flag, 1);
    // The halfword at +4 is the shot's time. It must read the same after a frame with the cutscene
    // flag set.
    const int16_t time = read_s16(shot(1) + 4);
    frame();
    EXPECT_EQ(read_s16(shot(1) + 4), time);
}

TEST_F(CameraShots, FlagsLeaveTheCharacterAndTheEndCommandOutAndADeathEndsTheShot) {
    // Flag value 3 turns on both exceptions. The time of 100 would last 50 frames, so an end after
    // one frame can only come from the death.
    op(1, 12, {0, 2, 100, 3});
    EXPECT_EQ(read_u8(player + 7), 255);
    EXPECT_EQ(read_u32(player + 0x25C), 0u);
    write_u8(player + 0x1CA, 0);  // the followed character dies
    frame();
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(neighbours.count(game::fn::camera_queue_command), 0u);
    // The saved value and yaw are handed back even when the flags suppress the end command.
    EXPECT_EQ(read_f32(cam1 + 0x2C0), 7.0f);
    EXPECT_EQ(read_f32(cam1 + cam::restore_yaw.offset), 45.0f);

    // Shots past the three, and the clear.
    EXPECT_EQ(op(1, 12, {3, 2, 100}), 0);
    EXPECT_TRUE(neighbours.calls().empty());
    op(1, 12, {2, 2, 100});
    call(game::camera_shots_clear);
    EXPECT_EQ(state(2), 0);
    EXPECT_EQ(read_u32(cc::camera_shot_active), 0u);
}

// The dolly moves the point and the eye alike, by 2.5 of the unit vector
// from the point to the eye across and 2.0 of it upwards, times the speed of
// the camera's own number: point (10, 20, 30), eye 14 away along (2, 3, 6)/7,
// speed 7, so each moves by (-5, -6, -15).
TEST_F(CameraShots, TheDollyMovesPointAndEyeTowardsThePointWhileAShotRuns) {
    test::plant_game_maths(rdram);
    const float point[3] = {10.0f, 20.0f, 30.0f}, eye[3] = {14.0f, 26.0f, 42.0f};
    // The point sits at +0x2A4 and the eye at +0x2F8, three floats each.
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(cam1 + 0x2A4 + 4 * k, point[k]);
        write_f32(cam1 + 0x2F8 + 4 * k, eye[k]);
    }
    // Camera 0 gets another speed so that a wrong index shows: with 3 instead of 7 the x move
    // would be about -2.14 and not -5.
    write_u32(cc::camera_shot_speeds, 3);  // camera 0's
    write_u32(cc::camera_shot_speeds + 4, 7);
    // Without an active shot the same call must leave the eye where it is. The second call, with
    // the flag set, does the move.
    call(game::camera_dir_to_target, 1u);
    EXPECT_EQ(read_f32(cam1 + 0x2F8 + 8), 42.0f) << "no shot";
    write_u32(cc::camera_shot_active, 1);
    call(game::camera_dir_to_target, 1u);
    const float move[3] = {-5.0f, -6.0f, -15.0f};
    for (uint32_t k = 0; k < 3; k++) {
        // Point and eye get the same move, to (5, 14, 15) and (9, 20, 27), so the vector between
        // them, (4, 6, 12), is unchanged.
        EXPECT_NEAR(read_f32(cam1 + 0x2A4 + 4 * k), point[k] + move[k], 1e-4f) << "point " << k;
        EXPECT_NEAR(read_f32(cam1 + 0x2F8 + 4 * k), eye[k] + move[k], 1e-4f) << "eye " << k;
    }
}

TEST_F(CameraShots, Queries) {
    test::plant_game_maths(rdram);
    write_f32(cam1 + cam::yaw.offset, 1.5f);
    write_f32(cam1 + cam::behind_yaw_offset.offset, -0.25f);
    // The eye is 3 across and 4 back from preset 2 at (100, -20, 300), so query 32 answers 5. The
    // height difference is left out of that distance.
    write_f32(cam1 + cam::eye.offset, 103.0f);
    write_f32(cam1 + cam::eye.offset + 8, 304.0f);
    write_u8(shot(1), 2);
    // The camera faces (sin 0.8, cos 0.8), its yaw 0.5 and the game's offset
    // 0.3 added; the character lies 100 across and 100 back, just ahead of
    // that facing, but behind it without the offset, with it subtracted, with
    // sine and cosine swapped or with the across term lost.
    const vaddr c = game::character_of_slot(5);
    write_f32(c + 0x14, 203.0f);
    write_f32(c + 0x18, -50.0f);
    write_f32(c + 0x1C, 204.0f);
    neighbours.fake(game::fn::char_by_placement_index, [c](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 5 ? c : 0; });
    write_f32(0x8009DF4C, 0.3f);
    write_f32(cam1 + cam::yaw_radians.offset, 0.5f);
    // Angles are answered in 16.16, so 1.5 becomes 98304 and -0.25 becomes -16384. Query 29 gives
    // a shot's state, and 0 for slot 3. Query 33 answers -1 for a character ahead and also for one
    // that is not found; camera 2, past the last, gives 0.
    struct Case {
        int32_t camera;
        uint32_t q;
        int32_t operand, result;
    } cases[] = {
        {1, 29, 0, 0}, {1, 29, 1, 2}, {1, 29, 3, 0}, {1, 30, 0, 98304}, {1, 31, 0, -16384}, {1, 32, 0x1002, 5},
        {1, 33, 0x2005, -1}, {1, 33, 6, -1}, {1, 34, 0, 0}, {2, 30, 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(run_code(game::func_1509759C, U32(k.camera), k.q, {k.operand}), k.result) << k.q << " " << k.operand;
    }
    // Now the character is at (-100, 100) from the eye. Against the facing (0.717, 0.697) that
    // gives about -2.0, just behind, and the answer turns to 1.
    write_f32(c + 0x14, 3.0f);
    write_f32(c + 0x1C, 404.0f);  // the other way: behind
    EXPECT_EQ(run_code(game::func_1509759C, 1, 33, {5}), 1);
}

// Fixture for the routines that add and remove placed characters. The table has four placements,
// but the lookup also finds a character for placement 6, which lets a test go past the count.
class ScriptCharacters : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        write_u32(cc::placements, placements);
        write_u8(cc::placement_count, 4);
        neighbours.fake_all(game::fn::char_die, game::fn::char_remove);
        neighbours.fake(game::fn::char_by_placement_index, [c = character](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 3 || U32(x->r4) == 6 ? c : 0; });
    }
    const vaddr character = game::character_of_slot(9);
};

TEST_F(ScriptCharacters, RemovalKillsOnlyForATwoWordCommandWithAFirstArgument) {
    // Character 3 is killed only when the first argument is nonzero and no further word follows;
    // an extra word turns the same request into a plain removal. A character that is found answers
    // 999999, a missing one 0.
    struct Case {
        uint32_t index;
        std::vector<int32_t> extra;  // words after the first argument
        int32_t first, result;
        uint32_t routine;            // 0 none
    } cases[] = {
        {3, {}, 1, 999999, game::fn::char_die.address}, {3, {}, 0, 999999, game::fn::char_remove.address}, {3, {5}, 1, 999999, game::fn::char_remove.address},
        {6, {}, 0, 999999, game::fn::char_remove.address}, {4, {}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The mark on placement 3 is cleared for every row, so a mark from an earlier row cannot
        // pass for this one's.
        write_u8(placements + 3 * 48 + 2, 0);
        fill(0x3000, U32(c.first), c.extra);
        EXPECT_EQ(static_cast<int32_t>(call(game::script_char_remove, c.index, test::block)), c.result) << c.index;
        // One call is always the lookup by placement; the second, if there is one, is the kill or
        // the removal.
        EXPECT_EQ(neighbours.calls().size(), c.routine != 0 ? 2u : 1u) << c.index;
        if (c.routine != 0) { EXPECT_EQ(neighbours.calls().back().vram, c.routine); }
        if (c.routine == game::fn::char_remove.address) { EXPECT_EQ(neighbours.calls_to(game::fn::char_remove).back().u32("mode"), 0u); }
        EXPECT_EQ(read_u8(placements + 3 * 48 + 2), c.index == 3 ? 1 : 0) << c.index;
    }
    EXPECT_EQ(read_u8(placements + 6 * 48 + 2), 0);  // past the count: not marked
}

TEST_F(ScriptCharacters, EnsurePresentFindsOrCreatesThePlacedCharacter) {
    int32_t index_answer = 3;
    // The fake reads index_answer when it is called, so the test can change the result between
    // runs, even from inside another fake. Anything but exactly 0x21 counts as unknown.
    neighbours.fake(game::fn::room_placement_index, [&](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 0x21 ? index_answer : -1; });
    vaddr present = 0;
    neighbours.fake(game::fn::char_lookup, [&](uint8_t*, recomp_context* x) { x->r2 = present; });
    // Once created, the character's placement is looked up again: here it
    // answers another index than before.
    gpr created = 1;
    neighbours.fake(game::fn::char_init_from_placement, [&](uint8_t*, recomp_context* x) {
        x->r2 = created;
        if (created != 0) index_answer = 4;
    });

    // An unknown character answers -1 before anything is created.
    EXPECT_EQ(static_cast<int32_t>(call(game::char_ensure_present, 0x22u)), -1);
    EXPECT_EQ(neighbours.count(game::fn::char_init_from_placement), 0u);

    write_u8(placements + 3 * 48 + 2, 1);
    // The lookup must be asked for 0x21, so the 0x100 in 0x121 has been dropped. The answer is
    // 0x2000 with index 4, from the second lookup, not 3 from the first.
    EXPECT_EQ(static_cast<int32_t>(call(game::char_ensure_present, 0x121u)), 0x2004);
    // Creating the character takes back the removed mark set on the placement above.
    EXPECT_EQ(read_u8(placements + 3 * 48 + 2), 0);
    const auto create = neighbours.calls_to(game::fn::char_init_from_placement).at(0);
    EXPECT_EQ(create.address("placement"), placements + 3 * 48);
    EXPECT_EQ(create.u32("index"), 3u) << "the placement's own index";
    EXPECT_EQ(create.u32("given_slot"), 0u) << "any free slot";

    // When creation fails the answer is -1. The index goes back to 3 first because the successful
    // creation had changed it to 4.
    created = 0;
    index_answer = 3;
    EXPECT_EQ(static_cast<int32_t>(call(game::char_ensure_present, 0x21u)), -1);

    present = character;
    write_u8(character + 0x13F, 0);
    EXPECT_EQ(static_cast<int32_t>(call(game::char_ensure_present, 0x21u)), 0);  // placement 0 gives 0
    // For a character already present the index comes from its own byte at +0x13F: 2 gives 0x2002,
    // although the placement lookup would still answer 3.
    write_u8(character + 0x13F, 2);
    EXPECT_EQ(static_cast<int32_t>(call(game::char_ensure_present, 0x21u)), 0x2002);
}

} // namespace camera_commands_test
