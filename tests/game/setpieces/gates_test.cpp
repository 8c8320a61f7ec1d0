#include <gtest/gtest.h>

#include "game/setpieces/gates.h"
#include "setpiece_fixture.h"

namespace setpiece_test {

TEST_F(SetPieceHandlers, PortcullisRisesFiveAndSinksOneATickWhenSlow) {
    struct Case {
        uint32_t slow;
        int16_t up, down;
    };
    for (const Case& c : {Case{1, 5, 1}, Case{0, 20, 4}}) {
        SCOPED_TRACE(c.slow);
        object().position(0, 100, 0).params(c.slow).u32(db::update_state_a, 0).u32(db::update_state, 1);
        run(game::portcullis_update);
        EXPECT_EQ(object().y(), 100 + c.up);
        object().u32(db::update_state, 0);
        run(game::portcullis_update);
        EXPECT_EQ(object().y(), 100 + c.up - c.down);
        for (int f = 0; f < 10; f++) run(game::portcullis_update);
        EXPECT_EQ(object().y(), 100);  // never below its rest
    }
    // At the top it stops at rest + 500 and turns inactive.
    object().position(0, 100, 0).params(0).u32(db::update_state_a, 0).u32(db::update_state, 1);
    ticks(6);
    for (int f = 0; f < 5; f++) run(game::portcullis_update);
    EXPECT_EQ(object().y(), 600);
    EXPECT_EQ(object().u8(db::no_collision), 1u);
}

TEST_F(SetPieceHandlers, SlidingGateLeavesPartByIdParityAndCloseToRest) {
    ticks(6);  // 24 a frame
    for (uint8_t id : {uint8_t{2}, uint8_t{3}}) {
        SCOPED_TRACE(id);
        const int sign = id % 2 == 0 ? -1 : 1;
        object().u8(db::id, id).position(0, 0, 1000).u32(db::update_state_a, 0).u32(db::update_state, 0);
        run(game::sliding_gate_update);
        EXPECT_EQ(object().z(), 1000 + sign * 24);
        for (int f = 0; f < 20; f++) run(game::sliding_gate_update);
        EXPECT_EQ(object().z(), 1000 + sign * 350);
        object().u32(db::update_state, 1);
        for (int f = 0; f < 20; f++) run(game::sliding_gate_update);
        EXPECT_EQ(object().z(), 1000);
    }
}

TEST_F(SetPieceHandlers, FourLeafDoorPartsVerticallyThenSideways) {
    // Travel 30 x scale y 1.5 = 45, no multiple of 13: each share is (progress x travel) / 13.
    object(0).position(50, 200, 0).params(30).state(2).f32(db::scale + 4, 1.5f);
    std::vector<std::pair<int, int>> progress;
    std::vector<std::vector<int>> places;  // leader y, leaf 1 y, leaf 2 x, leaf 3 x
    while (object(0).state() == 2 && progress.size() < 40) {
        run(game::four_leaf_door_update);
        const uint32_t w = object(0).u32(db::update_state_b);
        progress.push_back({static_cast<int>(w & 0xFFFF), static_cast<int>(w >> 16)});
        places.push_back({object(0).y(), object(1).y(), object(2).x(), object(3).x()});
    }
    ASSERT_EQ(progress.size(), 21u);  // 9 frames before the sideways leaves start, 13 for them
    EXPECT_EQ(progress[7], (std::pair{8, 0}));
    EXPECT_EQ(progress[8], (std::pair{9, 1}));
    EXPECT_EQ(progress.back(), (std::pair{13, 13}));
    EXPECT_EQ(places[7], (std::vector<int>{200 + 360 / 13, 200 - 368 / 13, 50, 50}));
    EXPECT_EQ(places[8], (std::vector<int>{200 + 405 / 13, 200 - 414 / 13, 50 - 45 / 13, 50 + 45 / 13}));
    EXPECT_EQ(object(0).state(), 3u);
    EXPECT_EQ(object(0).y(), 245);
    EXPECT_EQ(object(1).y(), 200 - 46);
    EXPECT_EQ(object(2).x(), 5);
    EXPECT_EQ(object(3).x(), 95);
    // Closing: the vertical leaves start back once the sideways progress is below 4.
    object(0).state(1);
    for (int f = 0; f < 10; f++) run(game::four_leaf_door_update);
    EXPECT_EQ(object(0).u32(db::update_state_b), (3u << 16) | 12u);
    // Shut again in long frames: back at rest exactly, and idle.
    ticks(5);
    for (int f = 0; f < 12 && object(0).state() == 1; f++) run(game::four_leaf_door_update);
    EXPECT_EQ(object(0).state(), 0u);
    EXPECT_EQ(object(0).u32(db::update_state_b), 0u);
    EXPECT_EQ(object(0).y(), 200);
    EXPECT_EQ(object(1).y(), 200);
    EXPECT_EQ((std::pair{object(2).x(), object(3).x()}), (std::pair<int16_t, int16_t>{50, 50}));
}

TEST_F(SetPieceHandlers, FourLeafDoorLockedDropsRequestsAndNearTheEndMovesOnlyItsLeaves) {
    object(0).position(50, 200, 0).params(26);  // the loader's state byte 4: shut and locked
    object(0).u8(db::set_up_byte, 6);           // asked to open while locked
    run(game::four_leaf_door_update);
    EXPECT_EQ(object(0).state(), 0u);
    EXPECT_EQ(object(0).y(), 200);
    // A leader in the last record but one has a single leaf after it.
    object(2).position(50, 200, 0).params(26).state(3);
    object(3).position(7, 7, 7);
    run(game::four_leaf_door_update, 2);
    EXPECT_EQ(object(2).y(), 226);
    EXPECT_EQ(object(3).y(), 173);
    EXPECT_EQ(object(3).x(), 7);
}

} // namespace setpiece_test
