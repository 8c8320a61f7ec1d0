/*
 * Runs move-script operations one at a time on a character record planted in emulated memory, then
 * checks the script pointer and the fields left behind. A test writes the four operand bytes,
 * calls one handler and reads the record back. Jumps and repeats show as movement of the script
 * pointer, which skipped() turns into a count of instructions. Random draws are scripted, so
 * choices by chance have fixed results. The record carries over between table rows, so the loops
 * plant again the state a row depends on.
 */
#include <optional>
#include <string>

#include "behaviour_fixture.h"
#include "game/char_behaviours/move_control.h"
#include "game/char_behaviours/move_facing.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace move_control_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace mc = game::move_control;

constexpr vaddr script_at = 0x80710000;

// The current character (slot 2, type 30) in the middle of a move, at the origin.
class MoveControl : public Behaviours {
protected:
    void SetUp() override {
        Behaviours::SetUp();
        c = character(2, 30);
        draws.emplace(neighbours);
        write_u32(c + cr::move_script, script_at);
        // Placement 3's route has 9 entries: its base and 8 points.
        write_u32(mc::placement_route_counts, data_at + 0x300);
        write_u8(data_at + 0x303, 9);
        write_u8(c + cr::placement, 3);
        // The real yaw of a direction, from the planted maths.
        plant_game_maths(rdram);
        // Pi radians become 32768, so a full turn is 65536 and a yaw wraps by itself in 16 bits.
        write_f32(game::turning_data::units_per_radian, 32768.0f / 3.14159265f);
    }

    void operands(uint8_t a, uint8_t b, uint8_t d, uint8_t e) { write_bytes(bf::move_operand, {a, b, d, e}); }
    // Instructions the interpreter passes over after the handler (its own 5 not counted).
    int32_t skipped() const {
        // An instruction takes 5 bytes: a pointer 10 past the start gives 2, and one 5 before it
        // gives -1, hence the signed arithmetic. A pointer off by 1 to 4 bytes would still read as
        // 0.
        return (static_cast<int32_t>(game::read_u32(rdram, c + cr::move_script)) - static_cast<int32_t>(script_at)) / 5;
    }
    // A character of a type in a slot, pickable, alive, at (x, y, z).
    vaddr other(uint32_t slot, uint8_t type, float x, float y, float z) {
        const vaddr k = game::character_of_slot(slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(k + i, 0);
        write_u32(k + cr::class_word, 4);
        write_u8(k + cr::type, type);
        write_u8(k + cr::life, 6);
        write_u32(k + cr::flags, 0x20);
        write_f32(k + cr::pos[0], x), write_f32(k + cr::pos[1], y), write_f32(k + cr::pos[2], z);
        return k;
    }
    // The 16-bit yaw from the current character towards a point, by the game's own routine.
    uint16_t yaw_towards(float x, float z) {
        // The routine takes z negated. A point can stand for its own offset here because the
        // current character is at the origin.
        return static_cast<uint16_t>(game::call_with_float_pair(rdram, &ctx, game::yaw16_from_delta, x, -z));
    }

    vaddr c = 0;
    std::optional<RandomDraws> draws;  // entered after the game's own routines
};

// One row: the operation, its operands, the state to plant and the instructions to skip. The first
// operand is the jump's length, except that move_op_if_target_slow takes it from the fourth and
// its speed limit from the third.
struct JumpCase {
    const char* name;
    recomp_func_t* op;
    std::array<uint8_t, 4> operands;
    std::function<void()> setup;
    int32_t skipped;
};

TEST_F(MoveControl, ConditionalJumps) {
    const vaddr t = game::character_of_slot(4);
    auto route = [this](uint8_t point, int8_t offset) {
        return [this, point, offset] {
            write_u8(c + cr::path_index, point);
            // A negative offset is stored as its byte, -1 as 0xFF, and must be read back as
            // signed: point 2 less -1 is 3.
            write_u8(c + cr::path_step, static_cast<uint8_t>(offset));
        };
    };
    // The draw is taken modulo 100 and compared with the percentage: 149 leaves 49, below 50, and
    // jumps; 150 leaves 50 and does not.
    auto rolls = [this](uint32_t r) { return [this, r] { draws->script_u32({r}); }; };
    auto hit = [this](uint8_t countdown) { return [this, countdown] { write_u8(c + cr::catch_timer, countdown); }; };
    auto markers = [this](uint8_t reached, uint8_t goal) {
        return [this, reached, goal] {
            write_u8(c + cr::creation_marks[0], reached);
            write_u8(c + cr::creation_marks[2], goal);
        };
    };
    auto target_speed = [this, t](float s) {
        return [this, t, s] {
            write_u8(c + cr::target_slot, 4);
            write_f32(t + cr::speed, s);
        };
    };
    // For move_op_if_route_offset the third operand picks how the wrapped position is compared
    // with the second: 0 equal, 1 different, 2 above, 3 below. A second operand of 255 stands for
    // the last point, 7. Point 1 less offset 3 is -2, which wraps to 6, so mode 3 against 255
    // jumps (6 is below 7) and so does mode 2 against 5.
    const JumpCase cases[] = {
        {"random, 0 percent", game::move_op_if_random, {2, 0, 0, 0}, rolls(0), 0},
        {"random, 100 percent", game::move_op_if_random, {2, 0, 100, 0}, rolls(99), 2},
        {"random, 49 of 50", game::move_op_if_random, {2, 0, 50, 0}, rolls(149), 2},
        {"random, 50 of 50", game::move_op_if_random, {2, 0, 50, 0}, rolls(150), 0},
        {"not hit", game::move_op_if_not_hit, {2, 0, 0, 0}, hit(0), 2},
        {"hit", game::move_op_if_not_hit, {2, 0, 0, 0}, hit(5), 0},
        {"route point is", game::move_op_if_route_point, {2, 4, 0, 0}, route(4, 0), 2},
        {"route point is not", game::move_op_if_route_point, {2, 4, 0, 0}, route(5, 0), 0},
        {"route point differs", game::move_op_if_route_point, {2, 4, 1, 0}, route(5, 0), 2},
        {"route point, mode 2", game::move_op_if_route_point, {2, 4, 2, 0}, route(4, 0), 0},
        // 9 entries: rel = point - offset wrapped onto 8 points.
        {"offset: 1 - 3 is 6", game::move_op_if_route_offset, {2, 6, 0, 0}, route(1, 3), 2},
        {"offset: the last is 7", game::move_op_if_route_offset, {2, 255, 0, 0}, route(1, 3), 0},
        {"offset: 6 below the last", game::move_op_if_route_offset, {2, 255, 3, 0}, route(1, 3), 2},
        {"offset: 5 below 6", game::move_op_if_route_offset, {2, 5, 2, 0}, route(1, 3), 2},
        {"offset: 6 is 6", game::move_op_if_route_offset, {2, 6, 1, 0}, route(1, 3), 0},
        {"offset: 9 wraps to 1", game::move_op_if_route_offset, {2, 1, 0, 0}, route(9, 0), 2},
        {"offset: -1 forward", game::move_op_if_route_offset, {2, 3, 0, 0}, route(2, -1), 2},
        {"at the goal", game::move_op_if_at_goal, {2, 0, 0, 0}, markers(7, 7), 2},
        {"no goal", game::move_op_if_at_goal, {2, 0, 0, 0}, markers(7, 255), 2},
        {"on the way", game::move_op_if_at_goal, {2, 0, 0, 0}, markers(7, 8), 0},
        {"target slow", game::move_op_if_target_slow, {0, 0, 4, 3}, target_speed(3.5f), 3},
        {"target fast enough", game::move_op_if_target_slow, {0, 0, 4, 3}, target_speed(4.0f), 0},
    };
    for (const JumpCase& k : cases) {
        write_u32(c + cr::move_script, script_at);
        write_u32(c + cr::alert_flags, 0x1);
        k.setup();
        write_bytes(bf::move_operand, {k.operands[0], k.operands[1], k.operands[2], k.operands[3]});
        call(k.op);
        EXPECT_EQ(skipped(), k.skipped) << k.name;
        EXPECT_EQ(draws->unused(), 0u) << k.name;
        if (k.op == game::move_op_if_at_goal) {
            EXPECT_EQ(read_u32(c + cr::alert_flags), k.skipped != 0 ? 0x801u : 0x1u) << k.name;
        }
    }
    // The 5 is left from the "hit" row, whose second operand of 0 keeps the countdown; the call
    // below passes 1 to have it cleared.
    EXPECT_EQ(read_u8(c + cr::catch_timer), 5);
    write_bytes(bf::move_operand, {2, 1, 0, 0});
    call(game::move_op_if_not_hit);
    EXPECT_EQ(read_u8(c + cr::catch_timer), 0) << "cleared after the test";
}

TEST_F(MoveControl, TargetFacingComparesTheDirectionWithTheTargetsYaw) {
    const vaddr t = other(4, 31, 70.0f, 0.0f, -20.0f);
    write_u8(c + cr::target_slot, 4);
    const uint8_t a = static_cast<uint8_t>(yaw_towards(70.0f, -20.0f) >> 8);
    // The accepted range is lopsided: at least -half, but strictly below half. So 5 passes with
    // half 6 and not with 5, -10 passes with half 10 and not with 9, and half 0 refuses even an
    // exact match.
    struct {
        int8_t a_minus_b;
        uint8_t half;
        int32_t skipped;
    } const cases[] = {{5, 6, 2}, {5, 5, 0}, {5, 0, 0}, {0, 0, 0}, {-10, 11, 2}, {-10, 10, 2}, {-10, 9, 0}};
    for (const auto& k : cases) {
        write_u32(c + cr::move_script, script_at);
        // The subtraction is cut to 8 bits so that it wraps round the turn. The low byte 0x7F
        // shows that a fraction of the yaw does not tip the result.
        write_u16(t + cr::yaw, static_cast<uint16_t>(static_cast<uint8_t>(a - k.a_minus_b) << 8 | 0x7F));
        operands(2, k.half, 0, 0);
        call(game::move_op_if_target_facing);
        EXPECT_EQ(skipped(), k.skipped) << int(k.a_minus_b) << " " << int(k.half);
    }
}

struct RouteCase {
    const char* name;
    uint8_t point_op;
    uint8_t start, end;  // end 0: the route's last entry
    uint8_t point, kind;
    std::vector<uint32_t> draws;
    uint8_t expected_point;
};

TEST_F(MoveControl, RouteStepsChooseTheirPoint) {
    // End 0 gives points up to 7, so a start of 2 leaves 6 choices: 13 % 6 = 1 gives point 3.
    // Operand 254 refuses the point just before the current one: from 5, draw 2 gives 4 and the
    // step stays at 5, while draw 1 gives 3 and is taken. From the start of the range the point
    // before is the last one, so from 2 a draw of 5 gives 7 and is refused.
    const RouteCase cases[] = {
        {"a given point", 4, 0, 0, 0, 0, {}, 4},
        {"raised to the range's start", 1, 2, 0, 0, 0, {}, 2},
        {"random over 2..7", 255, 2, 0, 0, 0, {13}, 3},
        {"random over 2..4", 255, 2, 5, 0, 0, {14}, 4},
        {"random kept while kind 13", 255, 2, 0, 5, 13, {}, 5},
        {"another: the previous is refused", 254, 2, 0, 5, 0, {2}, 5},
        {"another: a new one", 254, 2, 0, 5, 0, {1}, 3},
        {"another from the start: end - 1 refused", 254, 2, 0, 2, 0, {5}, 2},
        {"another from the start: taken", 254, 2, 0, 2, 0, {4}, 6},
    };
    for (const RouteCase& k : cases) {
        write_u8(c + cr::path_lowest, k.start);
        write_u8(c + cr::path_length, k.end);
        write_u8(c + cr::path_index, k.point);
        write_u8(c + cr::move_mode, k.kind);
        for (uint32_t r : k.draws) draws->script_u32({r});
        // Called after scripting and before the operation, so that u32_draws() counts this row's
        // draws alone. The scripted values have to survive it.
        draws->clear();
        // The 3 becomes a timer of 300, the speed operand 1 becomes 0.5 and not 1.0, and 0x85
        // gives animation 5 without its top bit.
        operands(3, k.point_op, 1, 0x85);
        call(game::move_op_route_step_k10);
        EXPECT_EQ(read_u8(c + cr::path_index), k.expected_point) << k.name;
        EXPECT_EQ(draws->u32_draws(), k.draws.size()) << k.name;
        EXPECT_EQ(read_u8(c + cr::move_mode), 10) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_timer), 300) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed_target), 0.5f) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_anim), 5) << k.name;
        EXPECT_EQ(read_u32(c + cr::state_flags), 0x10u) << k.name;
    }
    // An empty range still draws, keeps its start and says so once.
    write_u8(c + cr::path_lowest, 4);
    // Start and end both 4 leave a count of 0, which cannot divide the draw, so the operation has
    // to treat this range apart.
    write_u8(c + cr::path_length, 4);
    draws->script_u32({7});
    ::testing::internal::CaptureStderr();
    operands(1, 255, 255, 0x7F);
    call(game::move_op_route_step_k5);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_u8(c + cr::path_index), 4);
    EXPECT_EQ(read_u8(c + cr::move_mode), 5);
    EXPECT_NE(log.find("[game]"), std::string::npos) << log;
}

// Steps that begin a move take timer, speed and animation from the operands; the two k6 operations
// leave those three alone. Side effects set some rows apart: k12 drops the target, k16 stores its
// second operand, mode 2 sets bit 0x0002 and plain k6 clears bit 0x0001.
TEST_F(MoveControl, EachStepOperationLeavesItsKindAndSettings) {
    struct Case {
        const char* name;
        recomp_func_t* op;
        uint8_t kind;
        bool begins;          // a step begin: timer, speed and animation from the operands
        uint16_t mode_bits;   // from 0x0101
        uint8_t target, param_231;
    } const cases[] = {
        {"k1", game::move_op_step_k1, 1, true, 0x0101, 9, 0},
        {"k1b", game::move_op_step_k1b, 1, true, 0x0101, 9, 0},
        {"k14", game::move_op_step_k14, 14, true, 0x0101, 9, 0},
        {"k2", game::move_op_step_k2, 2, true, 0x0101, 9, 0},
        {"k3", game::move_op_step_k3, 3, true, 0x0101, 9, 0},
        {"k9", game::move_op_step_k9, 9, true, 0x0101, 9, 0},
        {"k10", game::move_op_step_k10, 10, true, 0x0101, 9, 0},
        {"k12 forgets the target", game::move_op_step_k12, 12, true, 0x0101, 0, 0},
        {"k15", game::move_op_step_k15, 15, true, 0x0101, 9, 0},
        {"k16 keeps op1", game::move_op_step_k16, 16, true, 0x0101, 9, 4},
        {"mode 2", game::move_op_step_mode2, 0, true, 0x0103, 9, 0},
        {"route k10", game::move_op_route_step_k10, 10, true, 0x0101, 9, 0},
        {"route k5", game::move_op_route_step_k5, 5, true, 0x0101, 9, 0},
        {"route k11", game::move_op_route_step_k11, 11, true, 0x0101, 9, 0},
        {"k6 only its kind", game::move_op_step_k6, 6, false, 0x0100, 9, 0},
        {"k6 with mode 1", game::move_op_step_k6_mode1, 6, false, 0x0101, 9, 0},
    };
    for (const Case& k : cases) {
        // No row expects kind 7, and 1.5 and 0x33 differ from what the operands give, so a field
        // wrongly written or wrongly left alone shows up.
        write_u8(c + cr::move_mode, 7);
        write_u16(c + cr::move_flags, 0x0101);
        write_u8(c + cr::target_slot, 9);
        write_u8(c + 0x231, 0);
        write_u16(c + cr::move_timer, 0);
        write_f32(c + cr::speed_target, 1.5f);
        write_u16(c + cr::move_anim, 0x33);
        operands(3, 4, 12, 0x05);
        call(k.op);
        EXPECT_EQ(read_u8(c + cr::move_mode), k.kind) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_flags), k.mode_bits) << k.name;
        EXPECT_EQ(read_u8(c + cr::target_slot), k.target) << k.name;
        EXPECT_EQ(read_u8(c + 0x231), k.param_231) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_timer), k.begins ? 300 : 0) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed_target), k.begins ? 12.0f : 1.5f) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_anim), k.begins ? 5 : 0x33) << k.name;
    }
    // The picked character becomes the target.
    write_u8(c + cr::awareness, 0x80 + 7);
    call(game::move_op_target_picked);
    EXPECT_EQ(read_u8(c + cr::target_slot), 7);
}

TEST_F(MoveControl, OnlyPlainStepsSlowTheSlowedMultiplayerCharacter) {
    const vaddr ps = data_at + 0x200;
    write_u8(c + cr::type, 40);
    write_u32(c + cr::player_state, ps);
    write_u8(ps + 0x128, 1);
    write_u8(bf::multiplayer_flag, 1);
    write_f32(bf::mp_step_speed_factor, 0.75f);
    operands(1, 0, 8, 0x7F);
    call(game::move_op_step_k3);
    EXPECT_EQ(read_f32(c + cr::speed_target), 6.0f);
    // The same speed operand stays at 8 in a route step, so moving the 0.75 factor into code that
    // both kinds of step share would fail here.
    operands(1, 3, 8, 0x7F);
    call(game::move_op_route_step_k10);
    EXPECT_EQ(read_f32(c + cr::speed_target), 8.0f);
    EXPECT_EQ(read_u8(c + cr::path_index), 3);
}

TEST_F(MoveControl, PickTargetTakesTheNearestCharacterInTheViewCone) {
    const vaddr info = data_at + 0x500;
    write_u32(game::character_data::char_type_info + 4 * 30, info);
    write_u8(info + game::char_type_info::sight_cone.offset, 0x40);
    write_u16(c + cr::heading, yaw_towards(100.0f, 0.0f));
    write_u8(bf::current_character_slot, 2);
    // Slots 4, 5, 6 and 25 are all nearer than slot 0, so a ground for refusal that is not applied
    // changes who gets picked.
    other(0, 31, 100.0f, 0.0f, 0.0f);   // ahead
    other(1, 30, 50.0f, 0.0f, 5.0f);    // ahead, of the own type
    other(3, 31, -20.0f, 0.0f, 0.0f);   // behind
    write_u32(other(4, 31, 30.0f, 0.0f, 0.0f) + cr::flags, 0);  // not to be picked
    write_u8(other(5, 31, 40.0f, 0.0f, 0.0f) + cr::life, 0);    // dead
    other(6, 31, 60.0f, 60.0f, 0.0f);   // too far above
    other(25, 31, 10.0f, 0.0f, 0.0f);   // the scratch slot is never examined
    // Moves: key 9 for the picker.
    const vaddr list = data_at + 0x800, table = data_at + 0x900;
    // An entry is 8 bytes, a script address and then its key at +4; a zero address ends the list.
    write_u32(list, data_at + 0xA00), write_u8(list + 4, 9), write_u32(list + 8, 0);
    write_u32(table - 16, list);
    write_u32(bf::char_type_anim_tables + 4 * 30, table);

    // Radius 20 reaches slot 0 at 100 units and radius 10 does not. With any type allowed, slot 1
    // at about 50 units is nearer and wins. A bias of -128 is half a turn, which brings slot 3
    // behind the character into view.
    struct {
        const char* name;
        uint8_t radius, any_type;
        int8_t bias;
        uint8_t picked;
    } const cases[] = {
        {"the nearest of another type", 20, 0, 0, 0x80},
        {"any type", 20, 1, 0, 0x81},
        {"too far", 10, 0, 0, 0},
        {"turned around", 20, 0, -128, 0x83},
    };
    for (const auto& k : cases) {
        write_u32(c + cr::move_script, script_at);
        // A stale pick, so that a search which finds nobody must be seen to write 0.
        write_u8(c + cr::awareness, 0x99);
        write_u8(c + cr::head_yaw, static_cast<uint8_t>(k.bias));
        operands(k.radius, k.any_type, 0, 9);
        call(game::move_op_pick_target);
        EXPECT_EQ(read_u8(c + cr::awareness), k.picked) << k.name;
        // The pointer is left 5 short of the new script because the interpreter adds its own 5
        // after the handler; otherwise the first instruction would be passed over.
        EXPECT_EQ(read_u32(c + cr::move_script), k.picked != 0 ? data_at + 0xA00 - 5 : script_at) << k.name;
    }
    // Op2 hands the picked character a move of its own, aimed back at the picker.
    const vaddr picked = game::character_of_slot(0);
    write_u32(picked + cr::move_script, 0x80123450);
    // The last row left the head turned round, which would pick slot 3 instead of slot 0.
    write_u8(c + cr::head_yaw, 0);
    operands(20, 0, 0x21, 9);
    call(game::move_op_pick_target);
    EXPECT_EQ(read_u32(picked + cr::move_script), 0u);
    EXPECT_EQ(read_u8(picked + cr::default_key), 0x21);
    EXPECT_EQ(read_u8(picked + cr::target_slot), 2);
}

TEST_F(MoveControl, WaitsRepeatWhileAirborneAndRemovalsStopFirst) {
    // Operand 2 puts the limit at 100 units and 0 puts it at the floor. The comparison is strict:
    // 100.5 waits, 100.0 goes on.
    struct {
        uint8_t h;
        float above;
        bool repeats;
    } const waits[] = {{2, 100.5f, true}, {2, 100.0f, false}, {0, 0.1f, true}, {0, 0.0f, false}};
    for (const auto& k : waits) {
        write_u32(c + cr::move_script, script_at);
        write_u16(c + cr::move_timer, 0);
        write_f32(c + cr::floor_dist, k.above);
        operands(k.h, 0, 0, 0);
        call(game::move_op_wait_landed);
        // A repeat moves the pointer back one instruction, which the interpreter's own step
        // cancels, so the same wait runs again.
        EXPECT_EQ(skipped(), k.repeats ? -1 : 0) << int(k.h) << " " << k.above;
        EXPECT_EQ(read_u16(c + cr::move_timer), k.repeats ? 99 : 0) << int(k.h) << " " << k.above;
    }
    std::vector<uint16_t> timers;
    // The timer is read at the moment of the call, which proves that it was written before the
    // removal; reading it afterwards would not show the order.
    neighbours.fake(game::fn::char_remove,
                    [&](uint8_t* r, recomp_context*) { timers.push_back(game::read_u16(r, c + cr::move_timer)); });
    call(game::move_op_remove_self_long);
    call(game::move_op_remove_self);
    EXPECT_EQ(timers, (std::vector<uint16_t>{10000, 1000}));
    for (const test::DeclaredCall& k : neighbours.calls_to(game::fn::char_remove)) {
        EXPECT_EQ(k.address("character"), c);
        EXPECT_EQ(k.u32("mode"), 1u);
    }
}

} // namespace move_control_test
