/*
 * Runs the handlers that move a character along its route, over room markers and towards other
 * characters, on records, tables and operands planted in the game's memory. A test fills in the
 * fields a handler reads, calls it with four operand bytes, then checks the record, the route or
 * the recorded calls. The scene puts the character in slot 2 on placement 3, whose route keeps its
 * base in entry 0 and point p in entry p + 1. Neighbouring routines are faked and random draws
 * scripted in the order they are taken. Later steps of a test often build on what earlier ones
 * left.
 */
#include <cmath>
#include <tuple>
#include <vector>

#include "game/char_behaviours/move_routes.h"
#include "game/char_behaviours/move_targets.h"
#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/hud/angles.h"
#include "game/scripting/room_markers.h"
#include "move_scene.h"
#include "support/handler_harness.h"

namespace move_targets_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace rm = game::room_markers;

// The bit of alert_flags that a marker step sets when the goal is reached or when roaming has to
// turn back, and clears when it sets off for a further marker. The tests plant bit 0 beside it to
// show that the other bits survive.
constexpr uint32_t at_goal = 0x800;

class MoveRoutes : public MoveScene {};

// The planted count includes the base entry, so 9 stands for points 0 to 7. An end of 0 means the
// route's own points, any other end is exclusive: from point 3 with end 4, 3 + 1 = 4 wraps to 0.
// The lower bound applies after the wrap, so 7 + 1 becomes 0 and is then raised to 3. A count of 1
// or 0 leaves no point to go to and the index stays.
TEST_F(MoveRoutes, NextPointWrapsWithinTheRange) {
    struct {
        const char* name;
        uint8_t point, end, start;
        int8_t offset;
        uint8_t count, next;
    } const cases[] = {
        {"7 + 1 wraps to 0", 7, 0, 0, 1, 9, 0},
        {"0 - 1 wraps to 7", 0, 0, 0, -1, 9, 7},
        {"below the start is raised", 7, 0, 3, 1, 9, 3},
        {"the set end counts", 3, 4, 0, 1, 9, 0},
        {"a route without points stays", 5, 0, 0, 1, 1, 5},
        {"no route table entry stays", 5, 0, 0, 1, 0, 5},
    };
    for (const auto& k : cases) {
        // Placement 3 finds its count at byte 3 of the table, so this replaces the 9 that the
        // scene planted and has to be written again for each case.
        write_u8(counts_at + 3, k.count);
        write_u8(c + cr::path_index, k.point);
        write_u8(c + cr::path_length, k.end);
        write_u8(c + cr::path_lowest, k.start);
        write_u8(c + cr::path_step, static_cast<uint8_t>(k.offset));
        run(game::move_op_route_point_next, {});
        EXPECT_EQ(read_u8(c + cr::path_index), k.next) << k.name;
    }
}

// Operand 0 picks the action: 0 stores operand 1 as a signed step (0xFE is -2), 1 negates the
// step, 2 negates it and moves the point at once, and 3 leaves both fields alone. The turn moves
// by the new step plus operand 3 in the same direction, and wraps by operand 2 or, when that is 0,
// by the route's point count. Turning back from point 1 with n 10 gives 1 - 1 - 2 = -2, which
// wraps to 8.
TEST_F(MoveRoutes, OffsetTurnsBackAndStepsOnce) {
    struct {
        const char* name;
        std::array<uint8_t, 4> operands;
        uint8_t point;
        int8_t offset;
        uint8_t new_point;
        int8_t new_offset;
    } const cases[] = {
        {"set", {0, 0xFE, 0, 0}, 4, 1, 4, -2},
        {"reverse", {1, 0, 0, 0}, 4, 1, 4, -1},
        {"turn with n 10: (9 + 1 + 2) - 10", {2, 0, 10, 2}, 9, -1, 2, 1},
        {"turn back below 0", {2, 0, 10, 2}, 1, 1, 8, -1},
        {"turn with the route's 8 points", {2, 0, 0, 0}, 7, -1, 0, 1},
        {"other op0", {3, 0, 0, 0}, 4, 1, 4, 1},
    };
    for (const auto& k : cases) {
        write_u8(c + cr::path_index, k.point);
        write_u8(c + cr::path_step, static_cast<uint8_t>(k.offset));
        run(game::move_op_route_offset, k.operands);
        EXPECT_EQ(read_u8(c + cr::path_index), k.new_point) << k.name;
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::path_step)), k.new_offset) << k.name;
    }
}

TEST_F(MoveRoutes, PointsWrittenAndTakenUp) {
    // Entry 5 is point 4, because the base takes entry 0. The index is set to 4 below and the
    // operand 0xFA names no point of its own, so the character is placed at the current point and
    // the index does not move.
    route_entry(5, -300, 20, 7);
    write_u8(c + cr::path_index, 4);
    run(game::move_op_place_at_route_point, {0xFA, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::path_index), 4);
    EXPECT_EQ(read_f32(c + cr::pos[0]), -300.0f);
    EXPECT_EQ(read_f32(c + cr::pos[1]), 20.0f);
    EXPECT_EQ(read_f32(c + cr::pos[2]), 7.0f);

    // Operand 1 picks the halfword of the point and operands 2 and 3 give its value, high byte
    // first: 0xFF38 is -200. Halfword 3 is the word after the three coordinates. Halfword 4 would
    // fall on x of the next entry, so it has to be refused.
    run(game::move_op_set_route_coord, {4, 2, 0xFF, 0x38});
    EXPECT_EQ(route_value(5, 2), -200);
    run(game::move_op_set_route_coord, {4, 3, 0x12, 0x34});
    EXPECT_EQ(read_u16(route_at + 8 * 5 + 6), 0x1234);
    run(game::move_op_set_route_coord, {4, 4, 0x12, 0x34});
    EXPECT_EQ(route_value(6, 0), 0) << "a fifth halfword would be the next point";

    // Frame 1: A = (1 x 16 + 0) x 8 = 128, B = (-1 x 16 + 15) x 8 = -8.
    const vaddr t = other(4, 44, 100.0f, 5.0f, 200.0f);
    write_u8(c + cr::target_slot, 4);
    // The top two bits of operand 0 choose the frame and the low bits the point, so 0x42 is frame
    // 1 and point 2, stored in entry 3. The offsets are added to the target's position: x is 100 +
    // 128 = 228 and z is 200 - 8 = 192, while y is the target's own 5.
    run(game::move_op_route_point_near_target, {0x40 | 2, 1, 0xFF, 0x0F});
    EXPECT_EQ(route_value(3, 0), 228);
    EXPECT_EQ(route_value(3, 1), 5);
    EXPECT_EQ(route_value(3, 2), 192);
    // Frame 0 with the target's base yaw a quarter turn round gives the same axes.
    write_u16(t + cr::yaw, 0x4000);
    run(game::move_op_route_point_near_target, {1, 1, 0xFF, 0x0F});
    EXPECT_EQ(route_value(2, 0), 228);
    EXPECT_EQ(route_value(2, 2), 192);
    // Frames 2 and 3 turn the axes by the angle from the target to the
    // current character: at 0.5 radians (sin 0.479, cos 0.878) x is
    // 100 + 112.3 - 3.8 and z 200 - 7.0 - 61.4.
    neighbours.fake(game::fn::atan2f_positive, 0.5f);
    write_f32(c + cr::pos[0], 40.0f), write_f32(c + cr::pos[2], 50.0f);
    for (uint8_t frame : {0x80, 0xC0}) {
        // The calls are cleared so that the single angle request is counted for each frame by
        // itself. Its arguments run from the target to the current character: 40 - 100 = -60 in x
        // and 50 - 200 = -150 in z. The results 208.5 and 131.6 lose their fractions when they are
        // stored as halfwords.
        neighbours.clear_calls();
        run(game::move_op_route_point_near_target, {static_cast<uint8_t>(frame | 4), 1, 0xFF, 0x0F});
        const auto angle = neighbours.calls_to(game::fn::atan2f_positive);
        ASSERT_EQ(angle.size(), 1u);
        EXPECT_EQ((std::vector<float>{angle[0].f32("y"), angle[0].f32("x")}), (std::vector<float>{-60.0f, -150.0f}));
        EXPECT_EQ((std::vector<int16_t>{route_value(5, 0), route_value(5, 1), route_value(5, 2)}),
                  (std::vector<int16_t>{208, 5, 131}))
            << int{frame};
    }

    run(game::move_op_set_route_range, {2, 6, 0, 0});
    EXPECT_EQ(read_u8(c + cr::path_lowest), 2);
    EXPECT_EQ(read_u8(c + cr::path_length), 6);
    run(game::move_op_set_route_point, {5, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::path_index), 5);

    // The table is reached through a pointer and holds one halfword per placement, so placement 3
    // is at byte 6. The first operand is the high byte.
    write_u32(game::move_routes::placement_timers, 0x80713000);
    run(game::move_op_set_placement_word, {0x12, 0x34, 0, 0});
    EXPECT_EQ(read_u16(0x80713000 + 6), 0x1234);
}

// The point lies 275 from a centre in the direction of one random yaw. The centre is the player,
// or the origin when the player stands too far out. Only x and z of the entry are rewritten, which
// the planted height 33 and word 0x55 show on every call.
TEST_F(MoveRoutes, PointNearThePlayerCentresAndClamps) {
    const vaddr player = other(0, 1);
    auto point_for = [&](float x, float z, uint32_t yaw) {
        write_f32(player + cr::pos[0], x), write_f32(player + cr::pos[2], z);
        route_entry(2, 0, 33, 0, 0x55);
        draws->script_u32({yaw});
        run(game::move_op_route_point_near_player, {1, 0, 0, 0});
        EXPECT_EQ(route_value(2, 1), 33) << "y stays";
        EXPECT_EQ(read_u16(route_at + 8 * 2 + 6), 0x55) << "the word stays";
        return std::array<float, 2>{static_cast<float>(route_value(2, 0)), static_cast<float>(route_value(2, 2))};
    };
    for (uint32_t yaw : {0x10000u, 0x2345u, 0x9000u}) {
        const auto far = point_for(2000.0f, 10.0f, yaw);
        // The tolerance of 1.5 leaves room for the coordinates being stored as whole numbers.
        EXPECT_NEAR(std::hypot(far[0], far[1]), 275.0f, 1.5f) << "too far out: round the origin";
        const auto near = point_for(100.0f, -40.0f, yaw);
        EXPECT_NEAR(std::hypot(near[0] - 100.0f, near[1] + 40.0f), 275.0f, 1.5f) << "round the player";
    }
    // At the edge of the room every quarter turn stays within 1200, and
    // the ones pointing outwards stop on it.
    int on_edge = 0;
    // Each quarter turn moves the point along one axis by 275. From 1180 the two outward ones
    // would reach 1455 and are held at 1200, the two inward ones end near 905. That makes exactly
    // two coordinates on the edge. Had the origin been the centre, none would be there.
    for (uint32_t yaw : {0x0000u, 0x4000u, 0x8000u, 0xC000u}) {
        const auto p = point_for(1180.0f, 1180.0f, yaw);
        EXPECT_LE(p[0], 1200.0f);
        EXPECT_LE(p[1], 1200.0f);
        on_edge += (p[0] == 1200.0f) + (p[1] == 1200.0f);
    }
    EXPECT_EQ(on_edge, 2);
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(MoveRoutes, RouteBaseYawIsTakenFromTheSlotsCharacterToTheCurrentRoutesBase) {
    other(4, 44, 10.0f, 0.0f, 20.0f);
    write_f32(c + cr::pos[0], -7.0f), write_f32(c + cr::pos[2], 3.0f);  // apart from the subject's
    route_entry(0, 50, 0, 80);
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x1234});
    EXPECT_EQ(U32(call(game::route_base_yaw_from, 4)), 0x1234u);
    ASSERT_EQ(neighbours.count(game::fn::yaw16_from_delta), 1u);
    const auto delta = neighbours.calls_to(game::fn::yaw16_from_delta)[0];
    EXPECT_EQ((std::vector<float>{delta.f32("a"), delta.f32("b")}), (std::vector<float>{40.0f, -60.0f}))
        << "base x less the subject's, the subject's z less the base's";

    neighbours.clear_calls();
    // Slot 26 and a placement whose table entry is zero both have to give 0 before any angle is
    // worked out. The calls were cleared just above, so the zero count at the end covers both
    // refusals.
    EXPECT_EQ(U32(call(game::route_base_yaw_from, 26)), 0u) << "past the last slot";
    write_u8(c + cr::placement, 9);  // a placement without a route
    EXPECT_EQ(U32(call(game::route_base_yaw_from, 4)), 0u) << "no route, no base";
    EXPECT_EQ(neighbours.count(game::fn::yaw16_from_delta), 0u);
}

TEST_F(MoveRoutes, BecomingTheScatteredTypeDrawsXThenZ) {
    route_entry(0, 1000, 0, -1000);
    // A draw becomes an offset from -250 upwards: 0 gives 1000 - 250 = 750 in x, and 499 gives
    // -1000 + 249 = -751 in z. Two different draws also fix the order, since swapping them would
    // change both coordinates.
    draws->script_u32({0, 499});
    run(game::move_op_become_type_3a, {0, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::type), 0x3A);
    EXPECT_EQ(read_f32(c + cr::pos[0]), 750.0f);
    EXPECT_EQ(read_f32(c + cr::pos[2]), -751.0f);
    // With operand 2 set, the character gets type 255 in place of 0x3A.
    run(game::move_op_become_type_3a, {0, 0, 1, 0});
    EXPECT_EQ(read_u8(c + cr::type), 255);
    EXPECT_EQ(draws->unused(), 0u);
}

// Markers 0 - 1 - 2 in a line along x, 1000 apart, 2 raised by 35; marker
// 3 hangs off 2.
class MoveMarkers : public MoveScene {
protected:
    static constexpr vaddr markers_at = 0x80714000;
    void SetUp() override {
        MoveScene::SetUp();
        write_u32(rm::table, markers_at);
        write_u16(rm::count, 4);
        marker(0, 0, {1});
        marker(1, 1000, {0, 2});
        marker(2, 2000, {1, 3}, 10, 35);
        marker(3, 3000, {2});
        // A mark of 255 stands for no marker, so a test starts with no current, previous or goal
        // marker until it calls marks(). The fives in point 0 make it visible whether a step wrote
        // the point.
        write_bytes(c + cr::creation_marks[0].offset, {255, 255, 255, 255});
        write_u32(c + cr::alert_flags, 0x1);
        route_entry(1, 5, 5, 5);
    }
    // Writes one 16-byte marker: three coordinate halfwords, the spread at byte 8 and five
    // neighbour indices from byte 9. Unused neighbour places must hold 255, because 0 is a real
    // marker.
    void marker(uint8_t i, int16_t x, std::vector<uint8_t> links, uint8_t spread = 0, int16_t y = 0) {
        const vaddr m = markers_at + 16 * i;
        write_u16(m, static_cast<uint16_t>(x));
        write_u16(m + 2, static_cast<uint16_t>(y)), write_u16(m + 4, 0);
        write_u8(m + 8, spread);
        for (uint32_t k = 0; k < 5; k++) write_u8(m + 9 + k, k < links.size() ? links[k] : 255);
    }
    void marks(uint8_t now, uint8_t previous, uint8_t goal) {
        write_u8(c + cr::creation_marks[0], now);
        write_u8(c + cr::creation_marks[1], previous);
        write_u8(c + cr::creation_marks[2], goal);
    }
};

// The current marker equals the goal, so the step has nowhere further to go. It sets the flag,
// clears the halfword at 0x216 and leaves the point at its planted fives.
TEST_F(MoveMarkers, GoalReachedSetsTheFlagAndKeepsTheRoute) {
    marks(2, 1, 2);
    write_u16(c + 0x216, 0x77);
    run(game::move_op_marker_route_step, {0, 0, 0, 0});
    EXPECT_EQ(read_u32(c + cr::alert_flags), 0x1u | at_goal);
    EXPECT_EQ(read_u16(c + 0x216), 0);
    EXPECT_EQ(route_value(1, 0), 5);
}

TEST_F(MoveMarkers, TowardsTheGoalTakesTheSearchsMarker) {
    marks(1, 0, 3);
    write_u32(c + cr::alert_flags, 0x1 | at_goal);
    write_u32(rm::result_distance, 0xABCD1234);
    std::vector<uint32_t> searched;
    // The goal is handed over by address, so the fake reads the byte during the call, while it
    // still holds what the handler prepared. The marker it returns becomes the current one, the
    // old current one becomes the previous, and the low half of the search's distance, 0x1234,
    // goes to 0x216.
    neighbours.fake(game::fn::marker_route_find, [&](uint8_t* r, recomp_context* x) {
        searched = {U32(x->r4), U32(x->r5), U32(x->r6), uint32_t{game::read_u8(r, U32(x->r7))}};
        x->r2 = 2;
    });
    draws->script_unit({0.5f});
    write_f32(c + cr::pos[0], 1000.0f);
    run(game::move_op_marker_route_step, {0, 0, 0, 0});
    EXPECT_EQ(searched, (std::vector<uint32_t>{1, 1, 0, 3}));
    EXPECT_EQ(read_u32(c + cr::alert_flags), 0x1u);
    EXPECT_EQ(read_u8(c + cr::creation_marks[0]), 2);
    EXPECT_EQ(read_u8(c + cr::creation_marks[1]), 1);
    EXPECT_EQ(read_u16(c + 0x216), 0x1234);
    // Scattered sideways by 0.5 x 2 x 10 = 10 from an approach along +x.
    EXPECT_EQ(route_value(1, 0), 2000);
    EXPECT_EQ(route_value(1, 1), 35) << "the marker's height";
    EXPECT_EQ(route_value(1, 2), 10);
    EXPECT_EQ(read_u8(c + cr::path_index), 0);
}

TEST_F(MoveMarkers, WithNoMarkerReachedTheSearchStartsFromThePosition) {
    write_f32(c + cr::pos[0], 900.0f), write_f32(c + cr::pos[1], 4.0f), write_f32(c + cr::pos[2], -8.0f);
    marks(255, 255, 3);
    // With no current marker the handler uses the search that starts from a position. The goal
    // list it passes is the goal byte in the record itself, at 0x211, with a length of 1. The
    // marker found becomes current and the previous one stays 255.
    neighbours.fake(game::fn::marker_route_step, gpr{1});
    draws->script_unit({0.0f});
    run(game::move_op_marker_route_step, {0, 0, 0, 0});
    const auto searched = neighbours.calls_to(game::fn::marker_route_step);
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].f32("x"), 900.0f);
    EXPECT_EQ(searched[0].f32("y"), 4.0f);
    EXPECT_EQ(searched[0].f32("z"), -8.0f);
    EXPECT_EQ(searched[0].u32("target_count"), 1u) << "one goal";
    EXPECT_EQ(searched[0].u32("avoid_count"), 0u) << "nothing to avoid";
    EXPECT_EQ(searched[0].address("targets"), c + 0x211);
    EXPECT_EQ(read_u8(c + cr::creation_marks[0]), 1);
    EXPECT_EQ(read_u8(c + cr::creation_marks[1]), 255);
    EXPECT_EQ(route_value(1, 0), 1000);

    // Roaming back from nowhere with nowhere to go back to: no goals, no avoids.
    marks(255, 255, 3);
    write_u8(c + cr::creation_marks[3], 2);
    draws->script_unit({0.0f});
    run(game::move_op_marker_route_step, {1, 0, 0, 0});
    const auto roamed = neighbours.calls_to(game::fn::marker_route_step);
    ASSERT_EQ(roamed.size(), 2u);
    EXPECT_EQ(roamed[1].u32("target_count"), 0u);
    EXPECT_EQ(roamed[1].u32("avoid_count"), 0u);
}

TEST_F(MoveMarkers, RoamingTakesTheSmallestDrawAndTurnsBackAtADeadEnd) {
    marks(2, 0, 255);
    // Each neighbour other than the marker it came from gets a draw and the smallest wins: 0.7 for
    // marker 1 and 0.2 for marker 3, so 3 is taken although it is listed second.
    draws->script_unit({0.7f, 0.2f});  // neighbour 1, then 3
    run(game::move_op_marker_route_step, {1, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::creation_marks[0]), 3);
    EXPECT_EQ(read_u32(c + cr::alert_flags) & at_goal, 0u);

    // From 3 the only neighbour is where it came from: back to 2, flagged.
    run(game::move_op_marker_route_step, {1, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::creation_marks[0]), 2);
    EXPECT_EQ(read_u8(c + cr::creation_marks[1]), 3);
    EXPECT_EQ(read_u32(c + cr::alert_flags) & at_goal, at_goal);
    EXPECT_EQ(route_value(1, 0), 2000);
    EXPECT_EQ(draws->unused(), 0u);

    // A route with no point to write: nothing moves.
    write_u8(counts_at + 3, 1);
    run(game::move_op_marker_route_step, {1, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::creation_marks[0]), 2);
}

class MoveTargets : public MoveScene {};

// Operand 0 is the wanted type, operand 1 a class, operand 2 lets owned characters count and
// operand 3 asks for the nearest instead of the first slot. Slot 4, at distance 5, is passed over
// for its hit immunity of 20, while slot 1 with 255 still counts. So without owned ones the
// nearest is slot 1 at distance 10, and with them slot 6 at distance 1.
TEST_F(MoveTargets, ChooseTargetFirstOrNearest) {
    // Slot 2 is the chooser itself (type 30); not a candidate for type 44.
    other(3, 44, 0.0f, 0.0f, 300.0f);
    other(5, 44, 0.0f, 0.0f, -200.0f);
    other(7, 44, 200.0f, 0.0f, 0.0f);  // ties with slot 5
    const vaddr immune = other(1, 44, 10.0f);
    write_u8(immune + cr::hit_immunity, 255);
    const vaddr reacting = other(4, 44, 5.0f);
    write_u8(reacting + cr::hit_immunity, 20);
    const vaddr owned = other(6, 44, 1.0f);
    write_u8(owned + cr::owner, 3);
    // The search for the nearest starts from this distance and a candidate has to beat it, so it
    // is set well above the distances planted here.
    write_f32(game::move_targets::choose_start_distance, 100000.0f);

    struct {
        const char* name;
        std::array<uint8_t, 4> operands;
        uint8_t target;
    } const cases[] = {
        {"first: the immune one counts", {44, 0, 0, 0}, 1},
        {"nearest: the owned one too", {44, 0, 1, 1}, 6},
        {"nearest without owned ones", {44, 0, 0, 1}, 1},
        {"no candidate leaves the player's slot", {99, 0, 0, 0}, 0},
        {"by class when not busy", {99, 4, 0, 0}, 1},
    };
    for (const auto& k : cases) {
        // No case expects 9, so a handler that left the old target in place would show, also in
        // the case that falls back to slot 0.
        write_u8(c + cr::target_slot, 9);
        run(game::move_op_choose_target, k.operands);
        EXPECT_EQ(read_u8(c + cr::target_slot), k.target) << k.name;
    }
    // Without life, slots 1 and 6 drop out. Slots 5 and 7 are then both 200 away, and slot 3 is
    // 300 away.
    write_u8(immune + cr::life, 0);
    write_u8(owned + cr::life, 0);
    run(game::move_op_choose_target, {44, 0, 0, 1});
    EXPECT_EQ(read_u8(c + cr::target_slot), 5) << "a tie keeps the lower slot";
}

TEST_F(MoveTargets, RandomTargetOfTypeAndRestore) {
    write_u8(c + cr::target_slot, 9);
    write_u8(c + cr::awareness, 0x33);
    run(game::move_op_target_random_of_type, {44, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::target_slot), 9);
    EXPECT_EQ(read_u8(c + cr::awareness), 0x33) << "none of the type: nothing changes";
    EXPECT_EQ(draws->u32_draws(), 0u);

    other(4, 44), other(8, 44), other(11, 44);
    // The candidates in slot order are 4, 8 and 11. The draw 7 mod 3 is 1, which picks the second,
    // slot 8, and awareness receives the slot plus one. The earlier call found no candidate and
    // must not use up a draw.
    draws->script_u32({7});
    run(game::move_op_target_random_of_type, {44, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::target_slot), 8);
    EXPECT_EQ(read_u8(c + cr::awareness), 9);
    run(game::move_op_target_restore, {});
    EXPECT_EQ(read_u8(c + cr::target_slot), 9);

    const vaddr k = other(12, 50);
    write_u8(k + cr::id, 77);
    run(game::move_op_target_by_id, {77, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::target_slot), 12);
    // An id that nobody carries gives slot 0, unlike the random pick above, which keeps the old
    // target when it finds none.
    run(game::move_op_target_by_id, {78, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::target_slot), 0);
}

// Starting a move on another character means storing the key, clearing the script pointer so that
// the move is loaded afresh, and dropping a pending key. The operand order differs: by id it is id
// then key, by type it is key then type. The script pointer is planted again before each call so
// that its clearing can be seen.
TEST_F(MoveTargets, MovesStartedOnOthers) {
    const vaddr k = other(6, 50);
    write_u8(k + cr::id, 21);
    write_u32(k + cr::move_script, 0x80715000);
    write_u8(k + cr::pending_key, 8);
    run(game::move_op_start_move_of_id, {21, 4, 0, 0});
    EXPECT_EQ(read_u32(k + cr::move_script), 0u);
    EXPECT_EQ(read_u8(k + cr::default_key), 4);
    EXPECT_EQ(read_u8(k + cr::pending_key), 0) << "the request would load over the new move";

    write_u32(k + cr::move_script, 0x80715000);
    run(game::move_op_start_move_of_type, {5, 50, 0, 0});
    EXPECT_EQ(read_u8(k + cr::default_key), 5);
    EXPECT_EQ(read_u32(k + cr::move_script), 0u);
    write_u32(k + cr::move_script, 0x80715000);
    run(game::move_op_start_move_of_type, {6, 51, 0, 0});
    EXPECT_EQ(read_u8(k + cr::default_key), 5) << "no such type: nothing";
    EXPECT_EQ(read_u32(k + cr::move_script), 0x80715000u);

    // The low seven bits of 0x86 are 6, the slot of k, so the move starts there without an id or a
    // type in the operands.
    write_u8(c + cr::awareness, 0x86);
    run(game::move_op_start_move_of_picked, {7, 0, 0, 0});
    EXPECT_EQ(read_u8(k + cr::default_key), 7);
}

// The handler makes the owned character current, runs the command on it and puts the old pointer
// and slot back. Both have to come back on every path, including the one where nothing is owned,
// since the rest of the move runs on the current character.
TEST_F(MoveTargets, ChildCommandRunsWithTheChildCurrent) {
    run(game::move_op_child_command, {1, 4, 0, 0});
    EXPECT_EQ(read_u32(bf::current_character), c) << "no owned character";
    EXPECT_EQ(read_u8(bf::current_character_slot), 2);

    const vaddr k = other(9, 50);
    write_u8(k + cr::owner, 3);  // slot 2 + 1
    // A timer left at 400 would hold the new move up, so starting at once also has to clear it.
    write_u16(k + cr::move_timer, 400);
    run(game::move_op_child_command, {1, 4, 0, 0});
    EXPECT_EQ(read_u8(k + cr::default_key), 4);
    EXPECT_EQ(read_u32(k + cr::move_script), bf::move_fallback) << "started at once, from its first byte";
    EXPECT_EQ(read_u16(k + cr::move_timer), 0);
    EXPECT_EQ(read_u32(bf::current_character), c);
    EXPECT_EQ(read_u8(bf::current_character_slot), 2);
    run(game::move_op_child_command, {2, 6, 0, 0});
    EXPECT_EQ(read_u8(k + cr::default_key), 4) << "op0 2 keeps the key";
    run(game::move_op_child_command, {0, 90, 0, 0});
    EXPECT_EQ(read_u8(k + cr::alpha), 90) << "visibility set at once";
    EXPECT_EQ(read_u8(c + cr::alpha), 0);
    EXPECT_EQ(read_u32(bf::current_character), c);
}

// Operand 1 names the subject, with 0 for the current character and id + 2 for another, so 12 is
// id 10. Operand 2 picks the command: 1 to 3 address the words at 0x2E4, 0x2E8 and 0x2EC, and
// operand 3 then says how the word changes. With a frame step of 150, 100 becomes -50 or 250.
TEST_F(MoveTargets, SubjectCommands) {
    const vaddr k = other(6, 50);
    write_u8(k + cr::id, 10);
    write_u16(bf::char_frame_step, 150);
    write_u32(game::character_frame::frame_ticks, 2);
    struct {
        const char* name;
        std::array<uint8_t, 4> operands;  // op1 12 names the character of id 10
        uint32_t before, after;
    } const cases[] = {
        {"set", {9, 12, 1, 0}, 100, 9},
        {"less the frame step", {0, 12, 1, 5}, 100, static_cast<uint32_t>(-50)},
        {"plus the frame step", {0, 12, 2, 6}, 100, 250},
        {"plus the ticks", {0, 12, 3, 2}, 100, 102},
        {"minus one", {0, 12, 1, 1}, 0, 0xFFFFFFFF},
        {"plus one", {0, 12, 1, 3}, 100, 101},
        {"less the ticks", {0, 12, 1, 4}, 100, 98},
        {"op3 7 does nothing", {0, 12, 1, 7}, 100, 100},
        {"op2 0 does nothing", {0, 12, 0, 0}, 100, 100},
    };
    const uint32_t offsets[] = {0, 0x2E4, 0x2E8, 0x2EC};
    for (const auto& e : cases) {
        // With operand 2 at 0 no word is addressed, so that case watches the word at 0x2E4. It
        // comes last and leaves 100 there, which the check for the absent id 11 relies on.
        const uint32_t at_offset = offsets[e.operands[2] == 0 ? 1 : e.operands[2]];
        write_u32(k + at_offset, e.before);
        run(game::func_15079B30, e.operands);
        EXPECT_EQ(read_u32(k + at_offset), e.after) << e.name;
    }
    run(game::func_15079B30, {0, 13, 1, 0});
    EXPECT_EQ(read_u32(k + 0x2E4), 100u) << "no character of id 11";

    write_u8(k + cr::default_key, 3);
    write_u32(k + cr::move_script, 0x80715000);
    // Command 4 starts a key on the subject only if it is not already running it. With key 3 in
    // place the script pointer stays, and key 5 sends it to the fallback move.
    run(game::func_15079B30, {3, 12, 4, 0});
    EXPECT_EQ(read_u32(k + cr::move_script), 0x80715000u) << "already running that key";
    run(game::func_15079B30, {5, 12, 4, 0});
    EXPECT_EQ(read_u32(k + cr::move_script), bf::move_fallback);
    EXPECT_EQ(read_u8(k + cr::default_key), 5);
    EXPECT_EQ(read_u32(bf::current_character), c);

    write_u8(c + cr::sight_reach, 20);
    // The operand is signed: 0xFB is -5, and 20 - 5 = 15. The next command builds its halfword
    // with operand 3 as the high byte and operand 0 as the low one.
    run(game::func_15079B30, {0xFB, 0, 10, 0});
    EXPECT_EQ(read_u8(c + cr::attack_reach), 15) << "look range plus a signed byte";
    run(game::func_15079B30, {0x34, 0, 9, 0x12});
    EXPECT_EQ(read_u16(c + cr::move_anim), 0x1234);
    // The subject's height offset and forward tilt, the current character's exclusion height.
    write_f32(k + cr::pitch, 33.0f);
    run(game::func_15079B30, {45, 12, 6, 0});
    EXPECT_EQ(read_f32(k + cr::type_height), 45.0f);
    run(game::func_15079B30, {45, 12, 7, 0});
    EXPECT_EQ(read_f32(k + cr::pitch), 0.0f);
    run(game::func_15079B30, {0x5A, 12, 11, 0});
    EXPECT_EQ(read_u8(c + cr::attack_height), 0x5A);
    EXPECT_EQ(read_u8(k + cr::attack_height), 0) << "op 11 is the current character's own";

    // Op 8 turns the route back when the current character's route base lies
    // left of its target's, as the routine of the tables reports them.
    write_u8(c + cr::target_slot, 6);
    for (const auto& [target_yaw, own_yaw, turns] : {std::tuple{0x1000, 0x0800, true}, std::tuple{0x0800, 0x1000, false}}) {
        // The fake tells the two requests apart by the slot in r4: 6 is the target, anything else
        // the current character. The step takes the operand 0xFE, which is -2, when the target's
        // yaw is the larger, and otherwise stays 1. Both yaws are asked for in either case.
        neighbours.fake(game::fn::route_base_yaw_from, [target_yaw, own_yaw](uint8_t*, recomp_context* x) {
            x->r2 = U32(x->r4) == 6 ? target_yaw : own_yaw;
        });
        write_u8(c + cr::path_step, 1);
        neighbours.clear_calls();
        run(game::func_15079B30, {0xFE, 0, 8, 0});
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::path_step)), turns ? -2 : 1) << std::hex << target_yaw;
        EXPECT_EQ(neighbours.count(game::fn::route_base_yaw_from), 2u);
    }
}

TEST_F(MoveTargets, LeapOntoTheTarget) {
    const vaddr t = other(4, 44, 60.0f, 40.0f, 80.0f);  // 100 away, 40 up
    write_u8(c + cr::target_slot, 4);
    write_f32(c + cr::speed, 10.0f);
    write_f32(c + cr::gravity, -2.0f);
    write_f32(c + cr::speed_y, 7.0f);
    // The flight time is the flat distance over the speed, 100 / 10 = 10. The two terms are -20
    // and 4, giving -16. The earlier vertical speed of 7 is replaced, not added to.
    run(game::move_op_leap_to_target, {});
    // T = 10: -2 x 20 x 0.5 + (40 / 20) x 2.
    EXPECT_EQ(read_f32(c + cr::speed_y), -16.0f);
    EXPECT_EQ(read_f32(c + cr::speed_target), 10.0f);

    // Without a distance or a speed there is no flight time: no leap, but the
    // step speed still takes the speed first.
    write_f32(t + cr::pos[0], 0.0f), write_f32(t + cr::pos[2], 0.0f);
    write_f32(c + cr::speed, 12.0f);
    run(game::move_op_leap_to_target, {});
    EXPECT_EQ(read_f32(c + cr::speed_y), -16.0f) << "no distance: no leap";
    EXPECT_EQ(read_f32(c + cr::speed_target), 12.0f);
    write_f32(t + cr::pos[0], 60.0f);
    write_f32(c + cr::speed, 0.0f);
    run(game::move_op_leap_to_target, {});
    EXPECT_EQ(read_f32(c + cr::speed_y), -16.0f) << "no speed: no leap";
    EXPECT_EQ(read_f32(c + cr::speed_target), 0.0f);
}

// The owner is stored as slot plus one, so slot 7 gives 8. Operand 1 becomes the link argument and
// the catch flags gain 0x44. An unknown id leaves the owner alone, while id 0 clears it.
TEST_F(MoveTargets, OwnerHitsAndAnimationSync) {
    const vaddr k = other(7, 50);
    write_u8(k + cr::id, 31);
    write_u8(c + cr::catch_flags, 0x10);
    run(game::move_op_set_owner, {31, 5, 0, 1});
    EXPECT_EQ(read_u8(c + cr::owner), 8);
    EXPECT_EQ(read_u32(c + cr::link_arg), 5u);
    EXPECT_EQ(read_u8(c + cr::catch_flags), 0x54);
    run(game::move_op_set_owner, {32, 5, 0, 1});
    EXPECT_EQ(read_u8(c + cr::owner), 8) << "no character of the id";
    run(game::move_op_set_owner, {0, 0, 0, 0});
    EXPECT_EQ(read_u8(c + cr::owner), 0);

    write_u8(c + cr::target_slot, 7);
    // The two words at 8 and 12 of the target's animation state are copied as raw bits into the
    // current character's own state, which is reached through a pointer.
    write_u32(read_u32(k + cr::anim_state) + 8, 0x41200000);
    write_u32(read_u32(k + cr::anim_state) + 12, 0x3F800000);
    run(game::move_op_sync_target_anim, {});
    EXPECT_EQ(read_u32(read_u32(c + cr::anim_state) + 8), 0x41200000u);
    EXPECT_EQ(read_u32(read_u32(c + cr::anim_state) + 12), 0x3F800000u);

    // The entity straight along -x: a yaw of 0, raised to 1.
    neighbours.fake(game::fn::char_hit_from_object);
    // Entity records are 52 bytes long, and the shape selector 2 picks the third one. It lies at x
    // -100 while the character is at the origin.
    write_u32(game::move_targets::level_entities, 0x80716000);
    write_u16(0x80716000 + 52 * 2, static_cast<uint16_t>(-100));
    write_u8(c + cr::shape_selector, 2);
    run(game::move_op_entity_hit_repeat, {0x21, 0, 0, 0});
    const auto hits = neighbours.calls_to(game::fn::char_hit_from_object);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].address("target"), c);
    EXPECT_EQ(hits[0].u32("flags"), 0x21u);
    EXPECT_EQ(hits[0].u32("yaw"), 1u);
    EXPECT_EQ(hits[0].u32("owner"), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(c + cr::move_script), script_at - 5) << "the instruction runs again";
    EXPECT_EQ(read_u16(c + cr::move_timer), 1);

    // Without an entity table the handler must not step back again. The pointer still shows the
    // one step of five bytes from the run before; a second step would leave it at script_at - 10.
    write_u32(game::move_targets::level_entities, 0);
    run(game::move_op_entity_hit_repeat, {0x21, 0, 0, 0});
    EXPECT_EQ(neighbours.calls_to(game::fn::char_hit_from_object).size(), 1u) << "no entity table: no hit";
    EXPECT_EQ(read_u32(c + cr::move_script), script_at - 5);
}

} // namespace move_targets_test
