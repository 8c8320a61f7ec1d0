/*
 * Checks the conditional jumps of move scripts by running them on characters laid out in emulated
 * memory and reading back how far the script pointer moved. The first two tests call the shared
 * condition function directly with operand bytes; later ones run whole operations through run()
 * and compare skipped() with the expected distance. Cases of one table share a fixture, so what a
 * setup writes stays for the cases after it unless something resets it, and some cases build on
 * that: their order matters. The last test goes through char_move_advance, which exercises handler
 * lookup, markers and jumps together.
 */
#include <functional>
#include <vector>

#include "game/char_behaviours/move_branches.h"
#include "game/char_behaviours/move_control.h"
#include "game/char_behaviours/move_effects.h"
#include "game/char_behaviours/move_routes.h"
#include "game/characters/character_record.h"
#include "move_scene.h"

namespace move_branches_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace mb = game::move_branches;

// A free spot in emulated RAM for a PlayerState. Characters reach it through the pointer in
// cr::player_state, so a test has to write both the pointer and the bytes it needs.
constexpr vaddr player_state_at = 0x80712000;
constexpr vaddr current_room = 0x800BE9F0;

// Fixture with the player in slot 0 and a second character t in slot 4, which is also the current
// target of c. Tests that need other targets rewrite target_slot themselves.
class MoveBranches : public MoveScene {
protected:
    void SetUp() override {
        MoveScene::SetUp();
        player = other(0, 1);
        // 30 and 40 make a 3-4-5 triangle, so the distance is exact. Limits count in steps of 8,
        // which puts 50 between 6 * 8 = 48 and 7 * 8 = 56.
        t = other(4, 44, 30.0f, 0.0f, 40.0f);  // 50 away
        write_u8(c + cr::target_slot, 4);
    }
    // Evaluates one condition for the character in a slot and returns 1 or 0. Just the slot is an
    // argument; relation, selector and ref are found in operand bytes 1 to 3, so they must be
    // written before the call.
    uint32_t test_slot(uint32_t slot, uint8_t relation, uint8_t selector, uint8_t ref) {
        write_bytes(bf::move_operand, {0, relation, selector, ref});
        return U32(call(game::func_15078A60, slot));
    }

    vaddr player = 0, t = 0;
};

// One condition with its expected truth value. The setup runs after the loop's resets, so it has
// to write whatever the selector needs that differs from zero.
struct ConditionCase {
    const char* name;
    std::function<void()> setup;
    uint32_t slot;
    uint8_t relation, selector, ref;
    uint32_t result;
};

// Relations 0 to 5 stand for equal, not equal, less, greater, less or equal, and greater or equal.
// The ref byte is compared with a signed 32-bit value, so a counter of 0xFFFFFFFF counts as -1 and
// is less than 5.
TEST_F(MoveBranches, ConditionTestComparesTheSelectedValueSigned) {
    // These helpers return a closure instead of writing at once, because the whole table is built
    // before the first case runs. The value is captured by copy since the helper's parameter is
    // gone by then.
    auto held = [this](uint32_t v) { return [this, v] { write_u32(t + cr::held, v); }; };
    auto speed = [this](float v) { return [this, v] { write_f32(t + cr::speed, v); }; };
    auto nothing = [] {};
    // Selector 6 gives the shorter way round in 256ths of a turn. Yaw 0x4000 lies on the line
    // here, so 0xC800 is 200 - 64 = 136 away, which folds to 256 - 136 = 120.
    auto facing = [this](uint16_t yaw) {
        return [this, yaw] {
            write_f32(t + cr::pos[0], 0.0f), write_f32(t + cr::pos[2], 100.0f);
            write_u16(t + cr::yaw, yaw);
        };
    };
    // The two cases without a value use "equal to 0" and "not equal to 0" and both expect 0: an
    // unknown selector makes the test fail outright and is not treated as reading zero.
    const ConditionCase cases[] = {
        {"10 <= 10", held(10), 4, 4, 1, 10, 1},
        {"10 < 10", held(10), 4, 2, 1, 10, 0},
        {"10 >= 10", held(10), 4, 5, 1, 10, 1},
        {"10 > 9", held(10), 4, 3, 1, 9, 1},
        {"10 != 10", held(10), 4, 1, 1, 10, 0},
        {"-1 is below 5, not 4294967295 above", held(0xFFFFFFFF), 4, 2, 1, 5, 1},
        {"speed 10.9 truncates to 10", speed(10.9f), 4, 0, 0, 10, 1},
        {"speed -0.5 truncates to 0", speed(-0.5f), 4, 0, 0, 0, 1},
        {"relation 6 never holds", held(10), 4, 6, 1, 10, 0},
        {"selector 19 has no value", nothing, 4, 0, 19, 0, 0},
        {"selector 255 has no value", nothing, 4, 1, 255, 0, 0},
        {"target type from the current character", nothing, 0, 0, 15, 44, 1},
        {"health of the subject", nothing, 4, 0, 16, 6, 1},
        {"player weapon without a PlayerState", nothing, 4, 0, 11, 0, 1},
        {"PlayerState pair both set", [this] {
             // The fields hold 1 and 3 but the expected value is 2, so handing back either field
             // as it is would not pass.
             write_u32(t + cr::player_state, player_state_at);
             write_u16(player_state_at + 0x08, 1);
             write_u8(player_state_at + 0x16, 3);
         }, 4, 0, 9, 2, 1},
        {"PlayerState pair one clear", [this] {
             // The loop clears the pointer before each case, so it is set again. The bytes behind
             // it are not cleared, which is why the 1 from the previous case has to be overwritten
             // with 0.
             write_u32(t + cr::player_state, player_state_at);
             write_u16(player_state_at + 0x08, 0);
             write_u8(player_state_at + 0x16, 3);
         }, 4, 0, 9, 0, 1},
        // Straight ahead along +z: the angle is 0, folded around the base yaw.
        {"facing: on the line", facing(0x4000), 4, 0, 6, 0, 1},
        {"facing: 16 to one side", facing(0x5000), 4, 0, 6, 16, 1},
        {"facing: 16 to the other", facing(0x3000), 4, 0, 6, 16, 1},
        {"facing: 136 round is 120 back", facing(0xC800), 4, 0, 6, 120, 1},
        {"PlayerState below RAM is not read", [this] { write_u32(t + cr::player_state, 0x00001000); }, 4, 0, 9, 0, 1},
    };
    for (const ConditionCase& k : cases) {
        // Clears what earlier setups may have left before the next setup runs. Position and yaw
        // are not restored, so a new case that depends on them must write them itself.
        write_u32(t + cr::held, 0);
        write_f32(t + cr::speed, 0.0f);
        write_u32(t + cr::player_state, 0);
        // Converts radians to 256ths of a turn: pi / 2 becomes 64, or 0x40, and pi becomes 128.
        write_f32(mb::byte_angle_factor, 128.0f / 3.14159265f);
        k.setup();
        EXPECT_EQ(test_slot(k.slot, k.relation, k.selector, k.ref), k.result) << k.name;
    }
}

TEST_F(MoveBranches, EverySelectorReadsItsOwnField) {
    // Distinct values in every field a selector reads: of the subject (slot
    // 4), of the player, of the current character's target and the byte.
    const vaddr pstate = player_state_at + 0x400;
    // Zeroes the block first so that selectors reading the player's PlayerState find nothing but
    // the values set below.
    for (uint32_t i = 0; i < 0x200; i += 4) write_u32(pstate + i, 0);
    write_u32(player + cr::player_state, pstate);
    write_u32(t + 0x2E8, 21);
    write_u32(t + cr::type_word, 22);
    // The fractions here and in the two floats below are dropped, not rounded: 23.7, 24.9 and 27.5
    // are expected as 23, 24 and 27.
    write_f32(t + cr::pos[1], 23.7f);
    write_f32(t + cr::speed_target, 24.9f);
    write_u8(t + cr::link, 25);
    write_u8(t + cr::action_hold, 26);
    write_f32(t + cr::floor_dist, 27.5f);
    write_u8(pstate + 0x7D, 28);
    write_u8(player + cr::bounce_flag, 29);
    write_u8(mb::selector_14_byte, 30);
    // A decoy: selector 17 must take this field from the target of c, so reading it from the
    // subject in slot 4 would give 40 instead of 31.
    write_u8(t + cr::default_key, 40);
    write_u8(other(5, 45) + cr::default_key, 31);  // the current character's target
    // Moves the target of c away from slot 4, so that the subject and the target are different
    // characters and a mix-up between them shows.
    write_u8(c + cr::target_slot, 5);
    write_u8(t + cr::landing_marker, 32);
    // Pairs of selector and expected value. No value occurs twice, so a selector that reads
    // another one's field fails.
    const std::pair<uint8_t, uint8_t> reads[] = {{2, 21},  {3, 22},  {4, 23},  {5, 24},  {7, 25},  {8, 26},
                                                 {10, 27}, {12, 28}, {13, 29}, {14, 30}, {17, 31}, {18, 32}};
    // Each selector is asked for its value and for one more. The second question must fail, which
    // rules out a condition that holds whatever it reads. The selector is printed as an int
    // because a uint8_t would come out as a character.
    for (const auto& [selector, value] : reads) {
        EXPECT_EQ(test_slot(4, 0, selector, value), 1u) << int{selector};
        EXPECT_EQ(test_slot(4, 0, selector, static_cast<uint8_t>(value + 1)), 0u) << int{selector};
    }
}

// One operation with its four operand bytes and the distance the script should move, where 0 means
// it carries on with the next instruction. The distance is usually operand 0; move_op_if_buttons
// takes it from operand 3.
struct BranchCase {
    const char* name;
    recomp_func_t* op;
    std::array<uint8_t, 4> operands;
    std::function<void()> setup;
    int32_t skipped;
};

TEST_F(MoveBranches, SenseBytesOfBothKinds) {
    auto id = [this](uint8_t v) { return [this, v] { write_u8(c + cr::id, v); }; };
    auto target_type = [this](uint8_t v) { return [this, v] { write_u8(t + cr::type, v); }; };
    auto target_busy = [this](uint8_t busy, uint8_t health) {
        return [this, busy, health] {
            write_u8(t + cr::action_hold, busy);
            write_u8(t + cr::life, health);
        };
    };
    // The sense byte is operand 2 for most of these, but operand 1 for
    // move_op_if_target_unavailable. The cases without a PlayerState compare with 0 on purpose: a
    // missing value must not match even that, so sense 0 stays and sense 1 jumps.
    const BranchCase cases[] = {
        // Compare kind: 0 when it holds, 1 when not, others never.
        {"id holds, sense 0", game::move_op_if_id, {2, 7, 0, 0}, id(7), 2},
        {"id holds, sense 1", game::move_op_if_id, {2, 7, 1, 0}, id(7), 0},
        {"id fails, sense 1", game::move_op_if_id, {2, 7, 1, 0}, id(8), 2},
        {"id holds, sense 2 never", game::move_op_if_id, {2, 7, 2, 0}, id(7), 0},
        {"id fails, sense 2 never", game::move_op_if_id, {2, 7, 2, 0}, id(8), 0},
        // Flip kind: the byte XOR the condition; 2 and above always jump.
        {"type holds, sense 0", game::move_op_if_target_type, {3, 44, 0, 0}, target_type(44), 3},
        {"type fails, sense 0", game::move_op_if_target_type, {3, 44, 0, 0}, target_type(45), 0},
        {"type holds, sense 1", game::move_op_if_target_type, {3, 44, 1, 0}, target_type(44), 0},
        {"type fails, sense 1", game::move_op_if_target_type, {3, 44, 1, 0}, target_type(45), 3},
        {"type holds, sense 2 jumps", game::move_op_if_target_type, {3, 44, 2, 0}, target_type(44), 3},
        {"type fails, sense 2 jumps", game::move_op_if_target_type, {3, 44, 2, 0}, target_type(45), 3},
        {"target busy", game::move_op_if_target_unavailable, {1, 0, 0, 0}, target_busy(1, 6), 1},
        {"target dead", game::move_op_if_target_unavailable, {1, 0, 0, 0}, target_busy(0, 0), 1},
        {"target free, sense 1", game::move_op_if_target_unavailable, {1, 1, 0, 0}, target_busy(0, 6), 1},
        {"no PlayerState: trigger never matches", game::move_op_if_player_value_75, {1, 0, 0, 0}, [] {}, 0},
        {"no PlayerState, sense 1", game::move_op_if_player_value_75, {1, 0, 1, 0}, [] {}, 1},
    };
    for (const BranchCase& k : cases) {
        // A taken branch moves the pointer, so it goes back to the start here; otherwise the
        // distances of successive cases would add up.
        write_u32(c + cr::move_script, script_at);
        k.setup();
        run(k.op, k.operands);
        EXPECT_EQ(skipped(), k.skipped) << k.name;
    }
    // The flip kind leaves its result in the operand byte.
    write_u32(c + cr::move_script, script_at);
    // The last type case left 45, so the type is set to 44 again to make the condition hold. The
    // byte then becomes 1 XOR 1 = 0, which differs from the 1 passed in.
    write_u8(t + cr::type, 44);
    run(game::move_op_if_target_type, {3, 44, 1, 0});
    EXPECT_EQ(read_u8(bf::move_operand + 2), 0);
}

TEST_F(MoveBranches, DistanceAndPositionTests) {
    // With operand 3 at 255 the limit comes from sight_reach, in steps of 8: 20 * 8 = 160. The
    // limit itself is outside, hence 159 and 160. Setting z to 0 makes x alone the distance.
    auto look_range = [this](uint8_t r, float x) {
        return [this, r, x] {
            write_u8(c + cr::sight_reach, r);
            write_f32(t + cr::pos[0], x), write_f32(t + cr::pos[2], 0.0f);
        };
    };
    // Needed because the look range cases move the target along x and leave it there.
    auto target_at_50 = [this] { write_f32(t + cr::pos[0], 30.0f), write_f32(t + cr::pos[2], 40.0f); };
    // Operands 1 and 2 form a signed 16-bit limit, high byte first: 0xFF38 is -200. The player
    // stays 200 below c afterwards and still counts as within 8, so the near tests measure across
    // and ignore height.
    auto player_y = [this](float y) { return [this, y] { write_f32(player + cr::pos[1], y); }; };
    // Point p is stored in route entry p + 1. The limit is operand 3 in steps of 8, so 10 reaches
    // 80, and x values of 79 and 81 fall on either side.
    auto point = [this](uint8_t p, int16_t x) {
        return [this, p, x] {
            write_u8(c + cr::path_index, p);
            route_entry(p + 1u, x, 0, 0);
        };
    };
    const BranchCase cases[] = {
        {"look range 20 reaches 160: 159 within", game::move_op_if_target_distance, {2, 0, 0, 255}, look_range(20, 159.0f), 2},
        {"look range 20 reaches 160: 160 not", game::move_op_if_target_distance, {2, 0, 0, 255}, look_range(20, 160.0f), 0},
        {"farther than 160", game::move_op_if_target_distance, {2, 1, 0, 255}, look_range(20, 161.0f), 2},
        {"op1 2 never", game::move_op_if_target_distance, {2, 2, 0, 255}, look_range(20, 1.0f), 0},
        {"height difference", game::move_op_if_target_distance, {2, 0, 2, 1}, look_range(0, 500.0f), 2},
        {"player below -200", game::move_op_if_below, {2, 0xFF, 0x38, 0}, player_y(-201.0f), 2},
        {"player at -200", game::move_op_if_below, {2, 0xFF, 0x38, 0}, player_y(-200.0f), 0},
        {"own x below 5", game::move_op_if_below, {2, 0x00, 0x05, 3}, [] {}, 2},
        {"route point 3 within 80", game::move_op_if_route_point_near, {2, 3, 0, 10}, point(3, 79), 2},
        {"route point 3 beyond 80", game::move_op_if_route_point_near, {2, 3, 1, 10}, point(3, 81), 2},
        {"current point", game::move_op_if_current_point_near, {2, 0, 0, 10}, point(6, 12), 2},
        {"player within 8", game::move_op_if_near_player_or_target, {2, 0, 0, 1}, [] {}, 2},
        {"target 50 away, within 56", game::move_op_if_near_player_or_target, {2, 0, 1, 7}, target_at_50, 2},
        {"target 50 away, not within 48", game::move_op_if_near_player_or_target, {2, 0, 1, 6}, target_at_50, 0},
        {"owned player is left alone", game::move_op_if_near_player_or_target, {2, 0, 0, 1},
         [this] {
             // Both writes stay in place for the two cases that follow. The first of them still
             // finds the player at 0, so the anyone-near test does not leave out an owned player.
             write_u32(player + cr::class_word, 1);
             write_u8(player + cr::owner, 3);
         }, 0},
        {"anyone near: the player at 0", game::move_op_if_anyone_near, {2, 0, 0, 1}, [] {}, 2},
        {"anyone near: none within 8", game::move_op_if_anyone_near, {2, 0, 0, 1},
         [this] { write_f32(player + cr::pos[0], 9.0f); }, 0},
    };
    for (const BranchCase& k : cases) {
        write_u32(c + cr::move_script, script_at);
        k.setup();
        run(k.op, k.operands);
        EXPECT_EQ(skipped(), k.skipped) << k.name;
    }
    // Relies on path_index still being 6 from the last point() setup. Operand 1 goes in as 0, so
    // reading back 6 shows that the operation replaced it.
    run(game::move_op_if_current_point_near, {2, 0, 0, 10});
    EXPECT_EQ(read_u8(bf::move_operand + 1), 6) << "the current point is written into op1";
}

TEST_F(MoveBranches, FacingWindowButtonsAndGameState) {
    // With operand 1 at 1 the facing is the high byte of heading_target. The window includes its
    // start but not its end and may wrap past 0: from 0xF0 to 0x10, 0x0F is step 31 of 32 and
    // inside, while 0x10 is step 32 and outside.
    auto facing = [this](uint8_t a) { return [this, a] { write_u16(c + cr::heading_target, static_cast<uint16_t>(a << 8)); }; };
    // Follows the target's anim_state pointer when the setup runs, so cases using it must come
    // before the one that sets that pointer to 0.
    auto anim_time = [this](float v) { return [this, v] { write_f32(read_u32(t + cr::anim_state) + 8, v); }; };
    // The mask is operands 1 and 2, here 0x9001, and all its bits must be held. 0x9011 has them
    // and its extra bit does no harm; 0x1011 lacks 0x8000 and fails.
    auto pad = [this](uint16_t b) { return [this, b] { write_u16(mb::pad_records + 6, b); }; };
    const BranchCase cases[] = {
        {"window F0..0F: F0", game::move_op_if_facing_window, {2, 1, 0xF0, 0x10}, facing(0xF0), 2},
        {"window F0..0F: 00", game::move_op_if_facing_window, {2, 1, 0xF0, 0x10}, facing(0x00), 2},
        {"window F0..0F: 0F", game::move_op_if_facing_window, {2, 1, 0xF0, 0x10}, facing(0x0F), 2},
        {"window F0..0F: 10", game::move_op_if_facing_window, {2, 1, 0xF0, 0x10}, facing(0x10), 0},
        {"window F0..0F: EF", game::move_op_if_facing_window, {2, 1, 0xF0, 0x10}, facing(0xEF), 0},
        {"mask 0 always", game::move_op_if_buttons, {1, 0, 0, 2}, pad(0), 2},
        {"every bit held", game::move_op_if_buttons, {1, 0x90, 0x01, 2}, pad(0x9011), 2},
        {"one bit missing", game::move_op_if_buttons, {1, 0x90, 0x01, 2}, pad(0x1011), 0},
        {"room 0x0102", game::move_op_if_room, {2, 1, 2, 0}, [this] { write_u32(current_room, 0x102); }, 2},
        {"health 6", game::move_op_if_health, {2, 6, 0, 0}, [] {}, 0},
        {"multiplayer off", game::move_op_if_multiplayer, {2, 1, 0, 0}, [] {}, 0},
        {"multiplayer on", game::move_op_if_multiplayer, {2, 1, 0, 0}, [this] { write_u8(bf::multiplayer_flag, 1); }, 2},
        {"multiplayer, own PlayerState byte", game::move_op_if_multiplayer, {2, 0, 0, 0}, [this] {
             // The pointer stays set for the next two cases, which change just a byte behind it.
             // The multiplayer flag is also still 1 from the case before.
             write_u32(c + cr::player_state, player_state_at);
             write_u8(player_state_at + 0x84, 1);
         }, 2},
        {"multiplayer, PlayerState byte clear", game::move_op_if_multiplayer, {2, 0, 0, 0},
         [this] { write_u8(player_state_at + 0x84, 0); }, 0},
        {"own trigger matches", game::move_op_if_player_value_75, {2, 9, 0, 0},
         [this] { write_u8(player_state_at + 0x75, 9); }, 2},
        {"owned player", game::move_op_if_player_owned_or_multiplayer, {2, 0, 0, 0},
         [this] { write_u8(player + cr::owner, 1); }, 2},
        {"target 251 with no target", game::move_op_if_target_251, {2, 0, 0, 1}, [this] { write_u8(c + cr::target_slot, 0); }, 2},
        {"always", game::move_op_jump, {3, 0, 0, 0}, [] {}, 3},
        {"target's animation before 12", game::move_op_if_target_anim_time, {2, 12, 0, 0}, anim_time(11.5f), 2},
        {"target's animation not past 12", game::move_op_if_target_anim_time, {2, 12, 1, 0}, anim_time(11.5f), 0},
        {"target's animation past 12", game::move_op_if_target_anim_time, {2, 12, 1, 0}, anim_time(12.5f), 2},
        {"op2 2 never", game::move_op_if_target_anim_time, {2, 12, 2, 0}, anim_time(1.0f), 0},
        {"target without an animation", game::move_op_if_target_anim_time, {2, 12, 0, 0},
         [this] { write_u32(t + cr::anim_state, 0); }, 0},
        {"target gone", game::move_op_if_target_gone, {2, 0, 0, 0}, [this] { write_u32(t + cr::class_word, 0); }, 2},
    };
    for (const BranchCase& k : cases) {
        write_u32(c + cr::move_script, script_at);
        // Restored because one case clears the target and those after it need t again. It comes
        // before the setup so that the case can still override it. The case that empties
        // class_word stands last, as nothing here would undo it.
        write_u8(c + cr::target_slot, 4);
        k.setup();
        run(k.op, k.operands);
        EXPECT_EQ(skipped(), k.skipped) << k.name;
    }
}

// With op1 0 the byte angle is the base yaw less the direction to the
// target, and the direction is taken from the target less the own x and the
// own less the target's z.
TEST_F(MoveBranches, FacingWindowFromTheDirectionToTheTarget) {
    write_f32(c + cr::pos[0], -7.0f), write_f32(c + cr::pos[2], 5.0f);  // off the origin, unlike the target
    write_u16(c + cr::yaw, 0x1000);
    write_u16(c + cr::heading_target, 0x8000);  // not read with op1 0
    // The direction is fixed whatever is passed in, so the window arithmetic and the arguments of
    // the call can be checked independently.
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x0800});
    // 0x1000 - 0x0800 gives 0x08: inside 0x05 up to 0x0A; the other order
    // (0xF8) and the heading (0x80) lie outside.
    for (const auto& [window, jumps] : {std::pair{std::array<uint8_t, 2>{0x05, 0x0A}, true},
                                        std::pair{std::array<uint8_t, 2>{0x09, 0x0A}, false}}) {
        write_u32(c + cr::move_script, script_at);
        // Forgets the previous window's call, so that the count below covers this run alone.
        neighbours.clear_calls();
        run(game::move_op_if_facing_window, {2, 0, window[0], window[1]});
        // The second window starts at 0x09, one above the computed 0x08, so it must not jump.
        EXPECT_EQ(skipped(), jumps ? 2 : 0) << int{window[0]};
        // An ASSERT rather than an EXPECT, since the next line takes the first recorded call and
        // there must be one.
        ASSERT_EQ(neighbours.count(game::fn::yaw16_from_delta), 1u);
        const auto delta = neighbours.calls_to(game::fn::yaw16_from_delta)[0];
        // 30 - (-7) = 37 and 5 - 40 = -35. With c at the origin, leaving out its own position
        // would go unnoticed.
        EXPECT_EQ((std::vector<float>{delta.f32("a"), delta.f32("b")}), (std::vector<float>{37.0f, -35.0f}));
    }
}

TEST_F(MoveBranches, OwnAndTargetTestsReadTheirOwnCharacter) {
    // Operands 1 to 3 of the self and player tests are relation, selector and ref, as in
    // test_slot: 0, 1, 3 asks whether held equals 3. One character gets the 3 and the other 0, so
    // reading the wrong one changes the outcome.
    auto held = [this](uint32_t own, uint32_t players) {
        return [this, own, players] { write_u32(c + cr::held, own), write_u32(player + cr::held, players); };
    };
    auto target_y = [this](float y) { return [this, y] { write_f32(t + cr::pos[1], y); }; };
    auto lifts = [this](uint8_t own, uint8_t targets) {
        return [this, own, targets] { write_u8(c + cr::shape_selector, own), write_u8(t + cr::shape_selector, targets); };
    };
    // The target along +z, whose yaw is 0xC000; the own base yaw turned from
    // it by a byte angle and half a step more, so rounding keeps the byte.
    auto turned = [this](uint8_t a) {
        return [this, a] {
            write_f32(t + cr::pos[0], 0.0f), write_f32(t + cr::pos[2], 100.0f);
            // For 0x0F this gives 0xCF80, which is 0x0F80 past 0xC000. For 0x40 the sum is
            // 0x10080, and the cast wraps it to 0x0080, still 0x4080 past 0xC000.
            write_u16(c + cr::yaw, static_cast<uint16_t>(0xC000 + (a << 8) + 0x80));
        };
    };
    const BranchCase cases[] = {
        {"self test: own held 3", game::move_op_if_self_test, {2, 0, 1, 3}, held(3, 0), 2},
        {"self test: only the player's held 3", game::move_op_if_self_test, {2, 0, 1, 3}, held(0, 3), 0},
        {"player test: the player's held 3", game::move_op_if_player_test, {2, 0, 1, 3}, held(0, 3), 2},
        {"player test: only own held 3", game::move_op_if_player_test, {2, 0, 1, 3}, held(3, 0), 0},
        // The target 50 across and 120 up: 130 away.
        {"3-D distance 130 not within 64", game::move_op_if_target_distance, {2, 0, 1, 8}, target_y(120.0f), 0},
        {"3-D distance 130 within 136", game::move_op_if_target_distance, {2, 0, 1, 17}, target_y(120.0f), 2},
        {"across, 50 within 64", game::move_op_if_target_distance, {2, 0, 0, 8}, target_y(120.0f), 2},
        {"own lift 7", game::move_op_if_251, {2, 7, 0, 0}, lifts(7, 0), 2},
        {"own lift: the target's 7 does not count", game::move_op_if_251, {2, 7, 0, 0}, lifts(0, 7), 0},
        {"target lift 7", game::move_op_if_target_251, {2, 7, 0, 0}, lifts(0, 7), 2},
        {"target lift: own 7 does not count", game::move_op_if_target_251, {2, 7, 0, 0}, lifts(7, 0), 0},
        {"target lift 7, sense 1", game::move_op_if_target_251, {2, 7, 1, 0}, lifts(0, 7), 0},
        {"toward the target: 0 in F0..0F", game::move_op_if_facing_window, {2, 0, 0xF0, 0x10}, turned(0x00), 2},
        {"toward the target: 0F in F0..0F", game::move_op_if_facing_window, {2, 0, 0xF0, 0x10}, turned(0x0F), 2},
        {"toward the target: 10 not in F0..0F", game::move_op_if_facing_window, {2, 0, 0xF0, 0x10}, turned(0x10), 0},
        {"toward the target: EF not in F0..0F", game::move_op_if_facing_window, {2, 0, 0xF0, 0x10}, turned(0xEF), 0},
        {"toward the target: 40 in 30..4F", game::move_op_if_facing_window, {2, 0, 0x30, 0x50}, turned(0x40), 2},
    };
    for (const BranchCase& k : cases) {
        write_u32(c + cr::move_script, script_at);
        // Builds each setup and calls it at once with zeros, so that a value from an earlier case
        // cannot satisfy this one. The target's place is restored too, as turned() moves it.
        held(0, 0)();
        target_y(0.0f)();
        lifts(0, 0)();
        write_f32(t + cr::pos[0], 30.0f), write_f32(t + cr::pos[2], 40.0f);
        k.setup();
        run(k.op, k.operands);
        EXPECT_EQ(skipped(), k.skipped) << k.name;
    }
}

TEST_F(MoveBranches, RouteWordOfTheOwnersRoute) {
    const vaddr owner = other(6, 50);
    write_u8(owner + cr::placement, 3);
    write_u8(owner + cr::path_index, 2);
    write_u8(c + cr::placement, 9);  // no route of its own
    // The owner field holds the slot plus one, so 7 names slot 6 and 0 means no owner.
    write_u8(c + cr::owner, 7);
    route_entry(3, 0, 0, 0, 0x21);  // entry point 2 + op3 1
    run(game::move_op_if_route_word, {2, 0x21, 0, 1});
    EXPECT_EQ(skipped(), 2);
    write_u32(c + cr::move_script, script_at);
    // The route entry still holds 0x21, so the miss comes from having no owner's route to look in,
    // not from a different word.
    write_u8(c + cr::owner, 0);
    run(game::move_op_if_route_word, {2, 0x21, 0, 1});
    EXPECT_EQ(skipped(), 0) << "without a route nothing matches";
}

TEST_F(MoveBranches, SwitchesKeepTheMoveKeyAndReactionsReachTheCharacterOfAnId) {
    write_u8(c + cr::default_key, 9);
    write_u32(c + cr::held, 3);
    run(game::move_op_switch_if_self_test, {5, 0, 1, 3});
    // A switch that holds leaves the current script for another one instead of skipping ahead, so
    // the pointer itself is compared.
    EXPECT_EQ(read_u32(c + cr::move_script), fallback_switch);
    EXPECT_EQ(read_u8(c + cr::default_key), 9);
    write_u32(c + cr::move_script, script_at);
    run(game::move_op_switch_if_player_test, {5, 0, 1, 3});
    EXPECT_EQ(read_u32(c + cr::move_script), script_at) << "the player's counter is 0";

    write_u8(t + cr::id, 12);
    // With operand 2 at 1, operand 1 is the value stored for the character with that id, and the
    // script goes straight on. With operand 2 at 0, the same byte is a jump distance used when
    // that character is busy.
    run(game::move_op_id_reaction_or_if_busy, {12, 40, 1, 0});
    EXPECT_EQ(read_u8(t + cr::hit_immunity), 40);
    EXPECT_EQ(skipped(), 0);
    // Stays set for the last run as well, so there the unknown id 13 alone accounts for the
    // missing jump.
    write_u8(t + cr::action_hold, 1);
    run(game::move_op_id_reaction_or_if_busy, {12, 3, 0, 0});
    EXPECT_EQ(skipped(), 3) << "busy jumps by op1";
    write_u32(c + cr::move_script, script_at);
    run(game::move_op_id_reaction_or_if_busy, {13, 3, 0, 0});
    EXPECT_EQ(skipped(), 0) << "no character with the id";
}

TEST_F(MoveBranches, ScriptsJumpPastMarkersAndInstructionsAndGoOnFromThere) {
    // The game's table names the operations by their console addresses.
    const std::pair<uint8_t, vaddr> table[] = {
        {10, game::fn::move_op_if_health.address},  // if health
        {11, game::fn::move_op_param_238.address},  // executor byte 0x238
        {12, game::fn::move_op_step_k1.address},  // a timed step: waits op0 time units
        {13, game::fn::move_op_if_target_type.address},  // if target type, flip sense
        {14, game::fn::move_op_set_route_point.address},  // route point
    };
    // Handlers are 4-byte addresses indexed by opcode, so opcode 10 sits 40 bytes into the table.
    for (auto [opcode, at] : table) write_u32(bf::move_op_handlers + 4 * opcode, at);
    // Health 6 jumps past the marker and misses opcode 11; other health runs it and then passes
    // the marker. Both ways meet at route point 2, jump over route point 3 and stop at the timed
    // step before route point 4.
    const vaddr move = MoveScript()
                           .op(10, 0xF8, 6)        // health 6: on after marker F8
                           .op(11, 0x77)
                           .marker(0xF8)
                           .op(14, 2)
                           .op(13, 1, 44, 2, 0)  // sense 2: always over one
                           .op(14, 3)
                           .op(12, 5, 0, 255, 0x7F)
                           .op(14, 4)
                           .write(rdram, script_at);
    for (uint8_t health : {6, 5}) {
        write_u8(c + cr::life, health);
        write_u8(c + cr::queued_key, 0);
        write_u32(c + cr::move_script, move);
        // The first run leaves the timer at 500, so it is cleared to start the second without a
        // wait pending.
        write_u16(c + cr::move_timer, 0);
        call(game::char_move_advance, c);
        EXPECT_EQ(read_u8(c + cr::queued_key), health == 6 ? 0 : 0x77) << int(health);
        // Still 2 shows both that point 3 was jumped over and that point 4, behind the timed step,
        // was not reached.
        EXPECT_EQ(read_u8(c + cr::path_index), 2) << int(health);
        // The step's operand 5 becomes 500, so one time unit is 100 timer counts.
        EXPECT_EQ(read_u16(c + cr::move_timer), 500) << int(health);
        // Six instructions of 5 bytes, an opcode and four operands each, plus the single marker
        // byte: 31 bytes from the start, just before route point 4.
        EXPECT_EQ(read_u32(c + cr::move_script), move + 5 * 6 + 1) << "waiting after the step";
    }
}

} // namespace move_branches_test
