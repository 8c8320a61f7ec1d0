/*
 * Follows one frame of aiming through player_aim_steer: a turn, from the stick or from the
 * lock-on, is scaled by frame_step / 2000 and added to the aim offset, and what goes past 9000
 * either way turns the body instead. The lock-on turn comes from player_aim_turn_to_target, which
 * in turn asks char_yaw_to_target, and each of the three routines is also tested by itself with
 * the ones below it faked. aim_turn_input is shared by the steering and the turn routine.
 */
#include <gtest/gtest.h>


#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "player/player_moves_fixture.h"

namespace aim_steering_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace pcd = game::player_control_data;

// Steering goes on when held and mask have a bit in common; Z held against a mask of R does
// nothing.
constexpr uint32_t button_z = 0x2000, button_r = 0x10, gun_mask = button_z | button_r;

class AimSteering : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        frame(40);  // frame_step 2000: the stick input goes on unscaled
        enter(game::fn::player_aim_turn_to_target.address, game::player_aim_turn_to_target);
    }
    // The stick is a signed byte in the pad record, so -127 is stored as 0x81.
    uint32_t steer(int8_t stick, uint32_t held = button_r, uint32_t mask = gun_mask) {
        write_u8(pad + 2, static_cast<uint8_t>(stick));
        return U32(call(game::player_aim_steer, r, held, mask));
    }
    int16_t input() { return static_cast<int16_t>(read_u16(pcd::aim_turn_input)); }
};

// One stick unit is worth 200. Stick 40 gives 8000, which on an offset of 2000 makes 10000: the
// offset stops at 9000 and the body turns by the other 1000, with the opposite sign. At frame_step
// 200, stick -127 gives -25400 / 10 = -2540, and as the offset already stands at -9000 all of it
// goes to the body.
TEST_F(AimSteering, TheStickTurnsTheAimAndPastTheLimitTheBody) {
    struct Case {
        uint16_t frame_step;
        int8_t stick;
        int16_t offset, offset_after;
        int32_t body_turn;
    } cases[] = {
        {2000, 30, 2000, 8000, 0},
        {2000, 40, 2000, 9000, -1000},
        {2000, -50, 0, -9000, 1000},
        {200, -127, -9000, -9000, 2540},
        {100, 100, 500, 1500, 0},  // scaled by frame_step / 2000
        {7, -1, 0, 0, 0},          // -200 x 7 / 2000 truncates towards 0
    };
    for (const Case& c : cases) {
        write_u16(game::turning_data::frame_step, c.frame_step);
        set(state, ps::aim_turn, c.offset);
        set(r, cr::yaw, 0x8000);
        set(r, cr::heading, 0x8000);
        EXPECT_EQ(steer(c.stick), 1u);
        EXPECT_EQ(get(state, ps::aim_turn), c.offset_after) << int(c.stick) << " " << c.offset;
        // The yaw is an unsigned 16-bit angle, so the expected sum is cut to 16 bits too.
        EXPECT_EQ(get(r, cr::yaw), (0x8000 + c.body_turn) & 0xFFFF) << int(c.stick) << " " << c.offset;
        if (c.body_turn != 0) {
            EXPECT_EQ(get(r, cr::heading), get(r, cr::yaw));
        }
        EXPECT_EQ(input(), c.offset_after) << "the easing then leaves the offset alone";
        EXPECT_EQ(read_f32(pcd::aim_turn_rate), 12.0f);
    }
}

// 300, 77 and 4.0 are markers: a write to any of the three would show.
TEST_F(AimSteering, WithoutAMaskedButtonNothingChanges) {
    set(state, ps::aim_turn, 300);
    write_u16(pcd::aim_turn_input, 77);
    write_f32(pcd::aim_turn_rate, 4.0f);
    EXPECT_EQ(steer(100, button_z, button_r), 0u);
    EXPECT_EQ(get(state, ps::aim_turn), 300);
    EXPECT_EQ(input(), 77);
    EXPECT_EQ(read_f32(pcd::aim_turn_rate), 4.0f);
}

// The gate reports its answer in r9; with 0 there the lock-on is passed over and the stick counts
// again.
void lock_on_off(uint8_t*, recomp_context* ctx) { ctx->r9 = 0; }

// The turn towards the target: the body's yaw less the aim offset less the
// yaw to the target, wrapped to 16 bits, then held within +-16000.
TEST_F(AimSteering, TheLockOnTurnIsTheWrappedYawDifferenceWithinItsLimit) {
    struct Case {
        uint16_t yaw;
        int16_t offset, to_target, turn;
    } cases[] = {
        {0x0400, 700, -12000, 12324},
        {0x2000, 1500, 3000, 3692},
        {0x0000, 0, -30000, 16000},
        {0xF000, -3000, 20000, -16000},  // 44440 wraps to -21096 before the limit
    };
    // First row: 0x0400 is 1024, and 1024 - 700 + 12000 = 12324. Third row: the difference of
    // 30000 is held at 16000.
    for (const Case& c : cases) {
        neighbours.fake(game::fn::char_yaw_to_target, c.to_target);
        set(r, cr::yaw, c.yaw);
        set(state, ps::aim_turn, c.offset);
        // The turn has to be both returned and stored, so the global starts from a value that no
        // row expects.
        write_u16(pcd::aim_turn_input, 77);
        EXPECT_EQ(static_cast<int16_t>(U32(call(game::player_aim_turn_to_target, r))), c.turn) << c.yaw;
        EXPECT_EQ(input(), c.turn) << c.yaw;
    }
}

TEST_F(AimSteering, TheLockOnTurnsTowardsTheTargetUnlessTheHostGatesIt) {
    neighbours.fake(game::fn::char_yaw_to_target, int16_t{-12000});
    set(state, ps::scripted_control, 1);
    set(r, cr::yaw, 0x0400);
    set(state, ps::aim_turn, 700);
    // Two frames make a frame_step of 100, so 12324 becomes 616 and the offset ends at 1316.
    frame(2);
    // The turn of 12324 goes on scaled by frame_step / 2000, the stick unread.
    steer(10);
    EXPECT_EQ(get(state, ps::aim_turn), 700 + 12324 * 100 / 2000);

    {
        // The destructor takes the hook out when the block ends, however it is left; the hook is
        // global and would otherwise gate the steps that follow.
        struct Installed {
            Installed() { game::hooks::aim_lock_on_gate.install(lock_on_off); }
            ~Installed() { game::hooks::aim_lock_on_gate.install(nullptr); }
        } installed;
        set(state, ps::aim_turn, 0);
        // Stick 10 is worth 2000, scaled by 100 / 2000 to 100.
        steer(10);
        EXPECT_EQ(get(state, ps::aim_turn), 100) << "the stick steers";
    }

    // The turn is the routine's result, also from a replacement that keeps
    // the global to itself.
    neighbours.fake(game::fn::player_aim_turn_to_target, int16_t{4000});
    set(state, ps::aim_turn, 300);
    steer(10);
    EXPECT_EQ(get(state, ps::aim_turn), 300 + 4000 * 100 / 2000);
}

// The yaw towards the target slot's character, as a sign-extended 16-bit
// value; a slot past the records gives 0.
TEST_F(AimSteering, TheYawToTheTargetComesFromTheTwoPositions) {
    const vaddr target = record(7, 1, 9);
    set(target, cr::pos[0], 130.0f);
    set(target, cr::pos[2], -20.0f);
    set(r, cr::pos[0], 100.0f);
    set(r, cr::pos[2], 40.0f);
    // Bit 15 of 0xC123 is set, so the result shows whether the sign is extended.
    neighbours.fake(game::fn::yaw16_from_delta, 0xC123);
    set(r, cr::target_slot, 7);
    EXPECT_EQ(U32(call(game::char_yaw_to_target, r)), 0xFFFFC123u);
    const auto towards = neighbours.last(game::fn::yaw16_from_delta);
    // x is target minus player, 130 - 100, but z is player minus target, 40 + 20.
    EXPECT_EQ(towards.f32("a"), 30.0f);
    EXPECT_EQ(towards.f32("b"), 60.0f);

    neighbours.clear_calls();
    set(r, cr::target_slot, static_cast<uint8_t>(game::character_data::slot_count));
    EXPECT_EQ(U32(call(game::char_yaw_to_target, r)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::yaw16_from_delta), 0u);
}

} // namespace aim_steering_test
