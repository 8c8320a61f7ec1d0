/*
 * Drives the update routines of moving and fading set pieces one call at a time and checks what
 * each leaves behind. A test puts parameters, counters and globals into game memory through the
 * fixture, sets how many ticks a call advances where timing matters, calls the routine with run(),
 * and reads the object's fields back. Counters and phases stay in the object between calls, so the
 * runs within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include "game/kernel/heap.h"
#include "game/setpieces/movers.h"
#include "game/gfx/leaf_maths.h"
#include "setpiece_fixture.h"
#include "game/hud/text_queue.h"
#include "game/sections/console_library.h"

namespace setpiece_test {

namespace md = game::mover_data;

TEST_F(SetPieceHandlers, TimedFadeWaitsFadesAndEndsWithoutDividingByNothing) {
    struct Case {
        uint16_t wait, length;
        int inactive_on;  // the tick that sets the inactive byte
    };
    ticks(30);
    // At 30 ticks a run, one second of wait or fade takes two runs. With no wait and a zero held
    // count, the first run ends it; a wait of 1 with length 0 ends on the third.
    for (const Case& c : {Case{0, 2, 1}, Case{1, 0, 3}, Case{1, 1, 4}}) {
        SCOPED_TRACE(c.inactive_on);
        // The wait sits in the upper half of the parameter word and the length in the lower. Both
        // counters, the flag and the opacity are reset because the cases share one object.
        object().params((uint32_t{c.wait} << 16) | c.length).u32(db::update_state_a, 0).u32(db::update_state_b, 0)
            .u8(db::no_collision, 0).u8(db::opacity, 255);
        int tick = 0;
        std::vector<int> alphas;
        // The limit of 20 turns a fade that never ends into a failed check instead of a hang.
        while (object().u8(db::no_collision) == 0 && tick < 20) {
            run(game::timed_fade_update);
            tick++;
            alphas.push_back(object().u8(db::opacity));
        }
        EXPECT_EQ(tick, c.inactive_on);
        if (c.length == 1) {
            EXPECT_EQ(alphas, (std::vector<int>{255, 255, 127, 127}));  // 30 of 60 ticks left
        }
    }
}

// With no wait the fade count is the word the object held: a length of 0
// then divides it, and the game stops at the division's break.
TEST_F(SetPieceHandlers, TimedFadeOfNoLengthOverAHeldWordReachesTheBreak) {
    ticks(30);
    object().params(0).u32(db::update_state_a, 0).u32(db::update_state_b, 75).u8(db::no_collision, 0).u8(db::opacity, 200);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            run(game::timed_fade_update);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x1511F3E8");
}

TEST_F(SetPieceHandlers, ContactArmCommandArmsOnlyAnIdleCommand) {
    // 1 is the armed value the raft test starts from and 2 the one it reaches after its wait, so
    // further contact doesn't set a sinking raft back to armed.
    for (uint32_t command : {0u, 1u, 2u, 7u}) {
        object().u32(db::update_state, command);
        call(game::contact_arm_command, object().at, 0u);
        EXPECT_EQ(object().u32(db::update_state), command == 0 ? 1u : command);
    }
}

TEST_F(SetPieceHandlers, RaftBobsThenSinksOnceArmedAndTurnsInactive) {
    ticks(2);
    object().position(0, -9990, 0).params(3).u32(db::update_state, 1);
    run(game::sinking_raft_update);  // phase 0: offset 25, reported with the height
    EXPECT_EQ(object().s16(db::pos_change + 2), 25);
    EXPECT_EQ(object().u32(db::update_state_a), 20u);
    EXPECT_EQ(object().u32(db::update_state), 1u);
    run(game::sinking_raft_update);  // 4 ticks since armed passes the wait of 3
    EXPECT_EQ(object().u32(db::update_state), 2u);
    for (int f = 0; f < 5; f++) run(game::sinking_raft_update);
    EXPECT_EQ(object().y(), -10000);
    EXPECT_EQ(object().u8(db::no_collision), 0u);
    run(game::sinking_raft_update);
    EXPECT_EQ(object().u8(db::no_collision), 1u);
    // Room entries draw the phase.
    neighbours.fake(game::fn::rand_u32, 0x12345);
    // The phase keeps only the low 16 bits of the draw: 0x12345 becomes 0x2345, then the same run
    // adds its usual step of 20.
    write_u8(at::room_entry_frame, 1);
    run(game::sinking_raft_update);
    EXPECT_EQ(object().u32(db::update_state_a), 0x2345u + 20u);
}

TEST_F(SetPieceHandlers, FollowCopiesTheOtherObjectOrNothing) {
    object(1).u8(db::id, 9).position(5, 6, 7);
    object(0).position(1, 1, 1).params(9);
    run(game::dbobj_follow_linked);
    EXPECT_EQ((std::vector<int>{object(0).x(), object(0).y(), object(0).z()}), (std::vector<int>{5, 6, 7}));
    // No object has id 8, so the follower must keep its own position.
    object(0).position(1, 1, 1).params(8);
    run(game::dbobj_follow_linked);
    EXPECT_EQ(object(0).x(), 1);
}

TEST_F(SetPieceHandlers, SwayKicksOnlyWhenPhaseBIsExactlyZero) {
    write_f32(md::sway_rate_a, 1.5f);
    write_f32(md::sway_rate_b, 0.5f);
    // A frame time of 0 keeps phase B at exactly zero through the step, which is what brings the
    // kick.
    write_f32(at::frame_time, 0.0f);
    run(game::dbobj_sway_update);
    EXPECT_EQ(object().angle(0), 7.5f);
    EXPECT_EQ(object().angle(2), 8.0f);
    write_f32(at::frame_time, 2.0f);
    // The angles come from the phases before they step, so both sines are still 0. The phases then
    // grow by rate times frame time, 1.5 * 2 = 3 and 0.5 * 2 = 1, and with B off zero no kick
    // follows.
    run(game::dbobj_sway_update);
    EXPECT_EQ(object().angle(0), 0.0f);
    EXPECT_EQ(object().angle(2), 0.0f);
    EXPECT_EQ(object().f32(db::update_state), 3.0f);
    EXPECT_EQ(object().f32(db::update_state_b), 1.0f);
    // Each axis follows its own phase.
    run(game::dbobj_sway_update);
    EXPECT_NEAR(object().angle(0), 16.0f * std::sin(3.0f), 1e-4f);
    EXPECT_NEAR(object().angle(2), 16.0f * std::sin(1.0f), 1e-4f);
}

TEST_F(SetPieceHandlers, TippingPanelTipsWithGrowingSpeedTremblesAndReturns) {
    // A heap for the panel's state block.
    using namespace game::heap_globals;
    // Each pair rounds a size up to a power of two, from 4 to 4096: (5 + 3) & -4 gives 8.
    const int16_t addends[5] = {3, 7, 15, 63, 4095}, masks[5] = {-4, -8, -16, -64, -4096};
    for (uint32_t i = 0; i < 5; i++) {
        write_u16(align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
        write_u16(align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
    }
    neighbours.fake(game::fn::set_interrupt_mask_recomp);
    neighbours.fake(game::fn::text_init);
    write_u32(heap_end, 0x80700000);
    call(game::heap_init);
    write_f32(md::panel_jerk, 1.0f);
    write_f32(md::tremble_factor, 0.25f);
    object().state(2);
    std::vector<float> z;
    while (object().state() == 2 && z.size() < 20) {
        run(game::tipping_panel_update);
        z.push_back(object().angle(2));
    }
    // The jerk raises the acceleration by 1 a run, that raises the speed (1, 3, 6, 10...), and the
    // speed adds to the angle. The eighth sum would be 120, so it's held at 90 and the state moves
    // on to 3.
    EXPECT_EQ(z, (std::vector<float>{1, 4, 10, 20, 35, 56, 84, 90}));
    EXPECT_EQ(object().state(), 3u);
    run(game::tipping_panel_update);
    EXPECT_EQ(object().angle(2), 90.5f);  // the tremble phase starts at 0
    run(game::tipping_panel_update);      // and steps 3 a tick
    const float trembling = object().angle(2);
    EXPECT_NEAR(trembling, 90.0f + 0.5f * std::cos(3.0f * 0.25f), 1e-4f);
    object().state(1);
    // The return turns one degree a tick, so two runs take off 80. The third would pass zero from
    // about 10.4, so it stops upright and goes idle.
    ticks(40);
    run(game::tipping_panel_update);
    run(game::tipping_panel_update);
    EXPECT_FLOAT_EQ(object().angle(2), trembling - 80.0f);
    run(game::tipping_panel_update);
    EXPECT_EQ(object().angle(2), 0.0f);
    EXPECT_EQ(object().state(), 0u);
    // An idle panel stands upright whatever its angle held.
    object().angle(2, 33.0f);
    run(game::tipping_panel_update);
    EXPECT_EQ(object().angle(2), 0.0f);
    EXPECT_EQ(object().state(), 0u);
}

} // namespace setpiece_test
