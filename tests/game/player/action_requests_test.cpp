/*
 * Drives func_150642AC one call at a time: a test writes a request number and a pad word, makes
 * the call, then reads the records back and compares the calls that the faked neighbours received.
 * Two routes lead to an animation: the request in kind_request, and the plain B action, which
 * needs no request. Both depend on the same pressed buttons, so the tests of single requests set
 * aim_look to 1, which closes the B route. Rows of a table share one player record and one state,
 * so the loops reset whatever an earlier row may have changed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/char_behaviours/state_handlers.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"

namespace action_requests_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;

class ActionRequests : public test::ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        // The tests below count calls to these neighbours or compare their arguments; the lift
        // test puts its own fake over char_find_by_type.
        fake_all(game::fn::char_attach, game::fn::current_char_listener_override, game::fn::char_find_by_type);
        // The locked-on rows of the plain B table expect this rate back; 1.75 differs from the 1.0
        // and 2.5 of the other rows, so a mix-up of sources shows.
        write_f32(cd::plain_b_speed, 1.75f);
    }
    // The buttons go in twice, as an argument and in the port word, because the handler can take B
    // out of the port. The height argument is separate from the record's floor_dist: some requests
    // go by one and some by the other, so a test has to set the one its request reads.
    void request(uint32_t pressed, float height = 0.0f, uint32_t machine = 0, uint32_t no_animation = 0) {
        write_u32(game::player_control_data::pad_pressed_port, pressed);
        call(game::func_150642AC, r, pressed, bits(height), no_animation, machine);
    }
    void post(uint8_t k) { set(state, ps::kind_request, k); }
};

// A request is cleared by the call that sees it, also when its number is out of range or its
// button is missing. Hence each row posts again.
TEST_F(ActionRequests, ARequestLastsOneCall) {
    struct Case {
        uint8_t k;
        uint32_t pressed;
        uint32_t machine;
        Calls anims;
    } cases[] = {
        {13, 0, 0, {}},                    // out of range: only cleared
        {200, 0, 0, {}},
        {7, 0, 0, {}},                     // a request without an action
        {6, 0, 0, {}},                     // 6 and 8 need B
        {8, button_a, 0, {}},
        {8, button_b, 0, {{0, 51}}},
        {6, button_b, 1000, {}},           // the machine handled the frame: B is gone
        {9, 0, 0, {{0, 557}}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::aim_look, 1);  // keeps the plain B action out of this table
        post(c.k);
        // A machine result of 1000 takes B away before request 6 looks for it, so that row starts
        // nothing although B was pressed.
        request(c.pressed, 0.0f, c.machine);
        EXPECT_EQ(get(state, ps::kind_request), 0) << int(c.k);
        Calls expected = c.anims;
        // The first word in the table is a placeholder for the character and is filled in here.
        for (auto& a : expected) a[0] = r;
        EXPECT_EQ(args_of(game::fn::char_set_animation, 2), expected) << int(c.k);
    }
}

// Request 10 goes by the record's floor_dist, as the height argument is 0 in every row: at 1.0 the
// player still counts as on the floor and animation 410 starts, at 1.5 just the locks of 200 are
// set. Request 2 takes its rate from request_anim_speed, the others play at 1.0.
TEST_F(ActionRequests, TheTimedRequestsLockAndAnimateFromTheFloor) {
    write_f32(cd::request_anim_speed, 0.625f);
    struct Case {
        const char* name;
        uint8_t k;
        float height;
        Calls anims;  // id and rate
        uint8_t stance, marker, hold;
    } cases[] = {
        {"request 2", 2, 0.0f, {{221, bits(0.625f)}}, 255, 255, 0},
        {"request 10 on the floor", 10, 1.0f, {{410, bits(1.0f)}}, 255, 200, 200},
        {"request 10 above it only locks", 10, 1.5f, {}, 0, 200, 200},
        {"request 12", 12, 0.0f, {{743, bits(1.0f)}}, 255, 200, 200},
    };
    for (const Case& c : cases) {
        // The three lock fields go back to 0 for every row; a 200 left over from the row before
        // would pass for one set by this row.
        neighbours.clear_calls();
        set(state, ps::aim_look, 1);
        set(r, cr::landing_stance, 0);
        set(r, cr::landing_marker, 0);
        set(r, cr::jump_lock, 0);
        set(r, cr::floor_dist, c.height);
        post(c.k);
        request(0);
        std::vector<std::vector<uint32_t>> anims;
        // Drops the character word, so that the table holds just id and rate.
        for (const auto& a : args_of(game::fn::char_set_animation, 3)) anims.push_back({a[1], a[2]});
        EXPECT_EQ(anims, c.anims) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), c.stance) << c.name;
        EXPECT_EQ(get(r, cr::landing_marker), c.marker) << c.name;
        EXPECT_EQ(get(r, cr::jump_lock), c.hold) << c.name;
    }
}

// Four calls in a row on the same lift record: the first boards, the second starts the lift with
// A, the third shows that a second A changes nothing, the last runs without a lift. The order
// matters, since the third call depends on the 122 the second one left in held.
TEST_F(ActionRequests, TheLiftCarriesThePlayerOnItsJointAndAStartsIt) {
    const vaddr lift = record(4, 1, 108), joints = 0x80720000;
    // Answers for type 108 alone; a search for another type finds nothing and gets 0.
    neighbours.fake(game::fn::char_find_by_type, [lift](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 108 ? lift : 0; });
    set(lift, cr::joints, joints);
    // The joint's height is a signed halfword: -40 + 20 puts the player at -20. Read as unsigned
    // it would be 65496.
    write_u16(joints + 0x15A, static_cast<uint16_t>(-40));
    set(state, ps::aim_look, 1);
    set(r, cr::pos[1], 75.0f);
    post(5);
    request(0);
    EXPECT_EQ(get(lift, cr::held), 100u);
    // The height from before the move onto the joint, not the -20 that replaces it.
    EXPECT_EQ(get(r, cr::fall_start_y), 75.0f);
    EXPECT_EQ(get(r, cr::pos[1]), -20.0f) << "the joint's height + 20";
    EXPECT_EQ(get(r, cr::motion_state), 1);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 56}}));

    neighbours.clear_calls();
    post(5);
    request(button_a);
    EXPECT_EQ(get(lift, cr::held), 122u);
    EXPECT_EQ(get(lift, cr::tether), 122u);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 22}}));
    EXPECT_EQ(args_of(game::fn::char_effect_sound, 2), (Calls{{910, r}}));

    // The player is moved off the joint again, so the -20 below proves that the lift still carries
    // him while held stays at 122.
    neighbours.clear_calls();
    set(r, cr::pos[1], 75.0f);
    post(5);
    request(button_a);
    EXPECT_EQ(get(lift, cr::held), 122u) << "A starts it once";
    EXPECT_EQ(get(r, cr::pos[1]), -20.0f);
    EXPECT_TRUE(neighbours.calls_to(game::fn::char_effect_sound).empty());

    // motion_state is cleared along with this, otherwise the 1 left by the calls above would
    // satisfy the check.
    neighbours.fake(game::fn::char_find_by_type, 0u);
    set(r, cr::motion_state, 0);
    post(5);
    request(button_a);
    EXPECT_EQ(get(r, cr::motion_state), 1) << "without a lift only the jump state is set";
}

// The rows are offsets from the centre (50, 100). The first, 600 and 800, is exactly 1000 away and
// is not pulled; the second, 300 and -400, is 500 away and is.
TEST_F(ActionRequests, TheCentrePullsThePlayerWithin1000) {
    write_f32(cd::pull_centre_x, 50.0f);
    write_f32(cd::pull_strength, 0.5f);
    neighbours.fake(game::fn::yaw16_from_delta, 0x1234);
    // Stands in for a routine that returns its vector through two pointers: x through the fourth
    // argument in r7, z through the fifth, which the MIPS calling convention places on the stack
    // at sp + 0x10.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* rd, recomp_context* c) {
        game::write_f32(rd, U32(c->r7), 3.0f);                                // x
        game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x10), -4.0f);  // z
    });
    neighbours.fake(game::fn::move_towards_xz);
    struct Case {
        float x, z;
        bool pulls;
    } cases[] = {{50.0f + 600.0f, 100.0f + 800.0f, false}, {50.0f + 300.0f, 100.0f - 400.0f, true}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::aim_look, 1);
        set(r, cr::pos[0], c.x);
        set(r, cr::pos[2], c.z);
        post(11);
        request(0);
        ASSERT_EQ(neighbours.count(game::fn::move_towards_xz), c.pulls ? 1u : 0u) << c.x;
        if (!c.pulls) continue;
        const auto towards = neighbours.last(game::fn::yaw16_from_delta);
        // The x difference is centre minus player, 50 - 350; the z difference is player minus
        // centre, -300 - 100.
        EXPECT_EQ(towards.f32("a"), -300.0f);
        EXPECT_EQ(towards.f32("b"), -400.0f);
        const auto vector = neighbours.last(game::fn::vec_from_yaw16_pitch);
        EXPECT_EQ(vector.u32("yaw"), 0x1234u);
        EXPECT_EQ(vector.f32("length"), 20.0f);
        const auto move = neighbours.last(game::fn::move_towards_xz);
        // The pull weakens with distance: 1200 - 500 leaves 700, times the strength of 0.5 gives
        // 350.
        EXPECT_EQ((std::vector<float>{move.f32("x"), move.f32("z"), move.f32("speed")}),
                  (std::vector<float>{3.0f, -4.0f, (1200.0f - 500.0f) * 0.5f}));
        // The pull goes into the push velocities and not straight into the position.
        EXPECT_EQ(move.address("px"), r + cr::push_vel[0].offset);
        EXPECT_EQ(move.address("pz"), r + cr::push_vel[1].offset);
    }
}

// aim_look is left alone here, so the empty list also covers the plain B action.
TEST_F(ActionRequests, AMachineResultRemovesBFromThePort) {
    request(button_b | button_a, 0.0f, 999);
    EXPECT_EQ(read_u32(game::player_control_data::pad_pressed_port), button_a);
    EXPECT_TRUE(animations().empty()) << "no plain B action either";
}

// Requests 3 and 4 go by the height argument, cut to a whole number: 0.5 becomes 0 and is the
// floor, 1.0 is not. Water of 2 sends request 3 down the airborne branch even at height 0, where
// it attaches 23 and goes to phase 2 with no animation.
TEST_F(ActionRequests, SetRequestsAnimateOnlyFromTheFloor) {
    struct Case {
        uint8_t k;
        float height;
        uint8_t water;
        uint8_t phase;
        uint32_t anim;
        bool attaches;
        size_t detaches;
    } cases[] = {
        {3, 0.5f, 0, 1, 337, false, 0},  // truncated to 0: still the floor
        {3, 1.0f, 0, 2, 0, true, 0},
        {3, 0.0f, 2, 2, 0, true, 0},
        {4, 0.0f, 0, 3, 334, false, 0},
        {4, 3.0f, 0, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::water, c.water);
        set(state, ps::aim_look, 1);
        post(c.k);
        request(0, c.height);
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), c.k == 3 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::current_char_listener_override), 1u);
        EXPECT_EQ(get(state, ps::action_phase), c.phase) << int(c.k) << " " << c.height;
        EXPECT_EQ(animations(), (c.anim ? Calls{{r, c.anim}} : Calls{})) << int(c.k) << " " << c.height;
        EXPECT_EQ(args_of(game::fn::char_attach, 4), (c.attaches ? Calls{{r, 23, bits(1.0f), 0}} : Calls{}));
        EXPECT_EQ(neighbours.count(game::fn::char_detach), c.detaches);
        if (c.anim) {
            // The lock comes with the animation alone, so rows without one are not checked for it.
            EXPECT_EQ(get(r, cr::jump_lock), 255);
        }
        set(r, cr::jump_lock, 0);
    }
}

// Two signed halves share the held word: 0xFF38 is -200 and 0x0064 is 100. The heading is the low
// half of tether, 0x5678.
TEST_F(ActionRequests, AWalkToAPointTakesItsTargetFromTheRecord) {
    set(r, cr::held, 0xFF380064);  // x -200, z 100
    set(r, cr::tether, 0x12345678);
    post(1);
    request(0);
    EXPECT_EQ(get(state, ps::drift_target[0]), -200.0f);
    EXPECT_EQ(get(state, ps::drift_target[1]), 100.0f);
    EXPECT_EQ(get(state, ps::drift_time), 13);
    EXPECT_EQ(get(r, cr::heading), 0x5678);
    EXPECT_EQ(animations(), (Calls{{r, 150}}));
}

// An anim of 0 means that B must start nothing. The option bits count in multiplayer and under
// lock-on alone: 0x400 turns 476 into 853, yet on foot it leaves 70 as it is.
TEST_F(ActionRequests, ThePlainBActionDependsOnRideModeAndRoom) {
    struct Case {
        const char* name;
        uint8_t link, multiplayer, mode, lock_on;
        uint32_t options, room;
        int16_t wobble;
        uint32_t anim;
        float speed, blend;
    } cases[] = {
        {"on foot", 0, 0, 0, 0, 0, 1, 0, 70, 1.0f, 0.0f},
        {"locked on", 0, 0, 0, 1, 0, 1, 0, 476, 1.75f, 4.0f},
        {"multiplayer without options", 0, 1, 0, 1, 0, 1, 0, 476, 1.75f, 4.0f},
        {"multiplayer option 0x400", 0, 1, 0, 1, 0x400, 1, 0, 853, 1.75f, 4.0f},
        {"multiplayer option 0x800", 0, 1, 0, 1, 0x800, 1, 0, 852, 1.75f, 4.0f},
        {"multiplayer on foot", 0, 1, 0, 0, 0x400, 1, 0, 70, 1.0f, 0.0f},
        {"wobbling", 0, 0, 0, 0, 0, 1, 5, 51, 0.0f, 4.0f},
        {"room 45", 0, 0, 0, 0, 0, 45, 0, 0, 0.0f, 0.0f},
        {"mode 1", 0, 0, 0x11, 0, 0, 1, 0, 0, 0.0f, 0.0f},
        {"riding", 100, 0, 2, 0, 0, 1, 0, 214, 2.5f, 4.0f},
        {"riding in multiplayer", 100, 1, 2, 0, 0, 1, 0, 280, 1.0f, 4.0f},
        {"riding in room 48", 100, 0, 2, 0, 0, 48, 0, 653, 2.5f, 4.0f},
    };
    write_f32(cd::ride_b_speed, 2.5f);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::link, c.link);
        set(r, cr::landing_marker, 0);
        set(r, cr::speed_y, 0.0f);
        set(state, ps::movement_mode, c.mode);
        set(state, ps::scripted_control, c.lock_on);
        set(state, ps::wobble_timer, c.wobble);
        set(state, ps::action_heading, 0x2222);
        // These globals outlive a row as the record does, so each row writes all three.
        write_u8(game::character_frame::multiplayer_active, c.multiplayer);
        write_u32(cd::frontend_option_word, c.options);
        write_u32(game::control_data::current_room, c.room);
        request(button_b);
        if (c.anim == 0) {
            EXPECT_TRUE(animations().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(args_of(game::fn::char_set_animation, 4), (Calls{{r, c.anim, bits(c.speed), bits(c.blend)}})) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), 255) << c.name;
        // Animation 70 also throws the player down at -4, turns him to action_heading and lets him
        // turn; speed_y was zeroed above, so the -4 is this row's own.
        if (c.anim == 70) {
            EXPECT_EQ(get(r, cr::speed_y), -4.0f);
            EXPECT_EQ(get(r, cr::heading), 0x2222);
            EXPECT_EQ(get(r, cr::turn_enable), 1);
        }
    }
}

// Each blocker alone must stop the action, so all four fields are cleared before one of them is
// set.
TEST_F(ActionRequests, ThePlainBActionWaitsForPendingKindsAndLocks) {
    const std::function<void()> blockers[] = {
        [this] { set(state, ps::trigger[1], 5); },
        [this] { set(state, ps::second_pending_kind, 5); },
        [this] { set(r, cr::landing_marker, 255); },
        [this] { set(state, ps::aim_look, 2); },
    };
    for (const auto& block : blockers) {
        // The lambdas have no names; a failure reports the index, taken as the distance from the
        // start of the array.
        SCOPED_TRACE(&block - blockers);
        set(state, ps::trigger[1], 0);
        set(state, ps::second_pending_kind, 0);
        set(state, ps::aim_look, 0);
        set(r, cr::landing_marker, 0);
        block();
        request(button_b);
        EXPECT_TRUE(animations().empty());
    }
    request(button_b, 0.5f);
    EXPECT_TRUE(animations().empty()) << "in the air";
}

} // namespace action_requests_test
