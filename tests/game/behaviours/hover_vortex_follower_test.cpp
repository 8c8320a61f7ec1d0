// The hover frame, the whirlpool's pull and the linked follower.
#include <cmath>

#include "character_behaviours_fixture.h"
#include "game/characters/motion.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/hud/angles.h"
#include "game/modes/scene_player.h"
#include "game/modes/sprite_objects.h"
#include "game/player/character_death.h"

namespace {

using game::vaddr;
using namespace test;
namespace data = game::block1_chars_data;

// Puts one hovering character in slot 3 over a small room of planted data, with its neighbour
// routines faked. The fakes move nothing, so hover_char_behaviour is judged by what it writes into
// the character and by the arguments it hands on.
class Hover : public CharacterBehaviourFixture {
protected:
    static constexpr vaddr placements = 0x80310000, paths = 0x80311000, path = 0x80312000;

    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_u32(data::room_placements, placements);
        write_u32(data::room_paths, paths);
        // Entry 2 goes with the placement number set in hovering(), and waypoint 3 below with its
        // path_index. Change one side alone and the heights 300 and 700 are no longer found.
        write_u32(paths + 4 * 2, path);
        write_u16(placements + 48 * 2 + 8, 300);   // placement 2: height 300
        write_u16(path + 8 * 3 + 0x0A, 700);       // waypoint 3: height 700
        // With movement and clamp faked, position and speed stay as a test set them, so a second
        // call in the same test starts from known values.
        neighbours.fake_all(game::fn::char_hold_step, game::fn::char_run_move, game::fn::char_step,
                            game::fn::char_turn_step, game::fn::scene_char_place, game::fn::char_clamp_motion);
        neighbours.fake(game::fn::char_check_dead, [this](uint8_t*, recomp_context* c) { c->r2 = dead; });
    }
    // Heading and yaw differ, so a test can tell which one went to char_turn_step (0x1234) and
    // which one became the facing (0x4000).
    vaddr hovering(uint8_t type) {
        const vaddr c = live(3, type);
        put(c, cr::placement, 2);
        put(c, cr::path_index, 3);
        put(c, cr::heading, 0x1234);
        put(c, cr::yaw, 0x4000);
        return c;
    }
    uint32_t dead = 0;
};

// An action_hold of 3 makes the character busy. order_of is also asked about char_run_move and
// char_clamp_motion, so leaving them out of the wanted list proves that they were not called.
CHARACTER_TEST(Hover, ABusyCharacterRunsOnlyTheWaterStepFacingStepTurnAndPlacement) {
    const vaddr c = hovering(5);
    put(c, cr::action_hold, 3);
    // An idle character climbing at 4 would lean by -2, so the pitch of 0 checked below cannot
    // come from a lack of climb.
    put(c, cr::speed_y, 4.0f);
    call(game::hover_char_behaviour, c);
    const std::vector<vaddr> want = {game::fn::char_hold_step.address, game::fn::char_step.address, game::fn::char_turn_step.address, game::fn::char_check_dead.address,
                                      game::fn::scene_char_place.address};
    EXPECT_EQ(order_of({game::fn::char_hold_step.address, game::fn::char_run_move.address, game::fn::char_clamp_motion.address, game::fn::char_step.address, game::fn::char_turn_step.address,
                        game::fn::char_check_dead.address, game::fn::scene_char_place.address}),
              want);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_hold_step)[0].address("character"), c);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_turn_step)[0].u32("yaw"), 0x1234u);
    EXPECT_EQ(get(c, cr::pitch), 0.0f) << "no lean while busy";
    EXPECT_FLOAT_EQ(get(c, cr::facing), 180.0f * -1.0f + 0.0f) << "yaw 0x4000 faces -180";
    EXPECT_EQ(get(c, cr::turn_enable), 10);
}

// Reads the chosen target from the arguments of the faked clamp. The placement gives 300 + 210 =
// 510, the player 45 + 210 = 255, and the floor 40 + 12 x 8 = 136. Types 5 and 174 leave the floor
// out and get 96. A parameter of 10000 selects the waypoint's 700 instead of being multiplied by
// 8.
CHARACTER_TEST(Hover, TargetHeightGravityAndSpeedLimitByTypeMoveAndParameter) {
    struct Case {
        const char* what;
        uint8_t type, move;
        int16_t param;
        float target, g, v;
    } cases[] = {
        {"placement + 210", 12, 0, 0, 510.0f, 5.0f, 35.0f},
        {"the player's height + 210", 12, 1, 0, 255.0f, 5.0f, 35.0f},
        {"12 x 8 over the floor", 12, 0, 12, 136.0f, 5.0f, 35.0f},
        {"12 x 8 for type 5", 5, 0, 12, 96.0f, 5.0f, 35.0f},
        {"12 x 8 for type 174", 174, 0, 12, 96.0f, 5.0f, 35.0f},
        {"the waypoint's height", 80, 0, 10000, 700.0f, 5.0f, 35.0f},
        {"type 68 holds its waypoint in move 1", 68, 1, 0, 700.0f, 3.0f, 12.0f},
        {"type 68 holds its waypoint over a parameter", 68, 0, 12, 700.0f, 3.0f, 12.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        put(character(0), cr::pos[1], 45.0f);  // apart from the floor, so neither stands in for the other
        const vaddr c = hovering(k.type);
        put(c, cr::move_mode, k.move);
        put(c, cr::fixed_floor, k.param);
        put(c, cr::floor_y, 40.0f);
        call(game::hover_char_behaviour, c);
        const auto clamp = neighbours.calls_to(game::fn::char_clamp_motion);
        ASSERT_EQ(clamp.size(), 1u);
        // High and low are the same height, so there is no band between them: gravity is +g above
        // the target and -g below it.
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("high"))), k.target);
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("gravity_above"))), k.g);
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("low"))), k.target);
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("gravity_below"))), -k.g);
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("highest"))), k.v);
        EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp[0].f32("lowest"))), -k.v);
    }
}

// Puts the real clamp in place of the fake, so gravity and speed now come from it. The heights
// tried, 900 and 100, lie on either side of the waypoint at 700, and the start speed of 40 is over
// the limit of 12 both times.
CHARACTER_TEST(Hover, Type68OnTheRealClampStaysWithinItsLimits) {
    enter(game::fn::char_clamp_motion.address, game::char_clamp_motion);
    const vaddr c = hovering(68);
    put(c, cr::pos[1], 900.0f);
    put(c, cr::speed_y, -40.0f);
    call(game::hover_char_behaviour, c);
    // Positive gravity pulls down, while a positive speed_y climbs. At 900 the character is 200
    // too high, so it gets +3, and its fall of -40 is cut to -12.
    EXPECT_FLOAT_EQ(get(c, cr::gravity), 3.0f) << "above the waypoint it sinks";
    EXPECT_FLOAT_EQ(get(c, cr::speed_y), -12.0f);
    put(c, cr::pos[1], 100.0f);
    put(c, cr::speed_y, 40.0f);
    call(game::hover_char_behaviour, c);
    EXPECT_FLOAT_EQ(get(c, cr::gravity), -3.0f);
    EXPECT_FLOAT_EQ(get(c, cr::speed_y), 12.0f);
}

// Landing flag 0x40 switches the height hold off. The three calls share one character, so the flag
// and the climb speed of 6 still hold in the later ones; the first lean is 6 x -0.5 = -3.
CHARACTER_TEST(Hover, NoHeightHoldLeavesTheVerticalMotionAndTheLeanFollowsTheClimb) {
    const vaddr c = hovering(12);
    put(c, cr::landing_flags, 0x40);
    put(c, cr::speed_y, 6.0f);
    call(game::hover_char_behaviour, c);
    EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), 0u);
    EXPECT_FLOAT_EQ(get(c, cr::pitch), -3.0f);
    put(c, cr::move_mode, 3);
    call(game::hover_char_behaviour, c);
    EXPECT_EQ(get(c, cr::pitch), 0.0f) << "move 3 holds the body level";
    put(c, cr::move_flags, 0x08);
    // The climb would give -3 again in move 0, so a pitch still at 7 shows that the field was not
    // written.
    put(c, cr::pitch, 7.0f);
    put(c, cr::move_mode, 0);
    call(game::hover_char_behaviour, c);
    EXPECT_EQ(get(c, cr::pitch), 7.0f) << "flag 0x08 keeps the lean";
}

// Travel time is the horizontal distance over the forward speed: 500 / 25 = 20 frames. The height
// to gain is 160 + 40 - 100 = 100, so the climb is 100 / 20 = 5. Here the parameter 40 is a plain
// offset above the target, without the factor 8 of the height hold.
CHARACTER_TEST(Hover, AFlightToACharacterArrivesAtItsHeightAndKeepsItsSpeedWithoutTravelTime) {
    const vaddr c = hovering(12);
    const vaddr t = live(7, 12);
    put_pos(c, 0.0f, 100.0f, 0.0f);
    put_pos(t, 300.0f, 160.0f, 400.0f);  // 500 away
    put(c, cr::move_mode, 14);
    put(c, cr::target_slot, 7);
    put(c, cr::fixed_floor, 40);
    put(c, cr::speed, 25.0f);  // 20 frames
    put(c, cr::gravity, 5.0f);
    call(game::hover_char_behaviour, c);
    EXPECT_FLOAT_EQ(get(c, cr::speed_y), 5.0f);
    EXPECT_EQ(get(c, cr::gravity), 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), 0u);
    // Neither row has a usable travel time: speed 0 would be a division by zero, and distance 0
    // leaves no frames to spread the climb over. The old speed_y must then stay. The second row
    // puts the target on the character's own x and z, which the faked steps have not changed.
    for (const auto& [speed, at_target] : {std::pair{0.0f, false}, std::pair{25.0f, true}}) {
        SCOPED_TRACE(at_target ? "no distance" : "no forward speed");
        put(c, cr::speed, speed);
        put(c, cr::speed_y, -2.5f);
        if (at_target) put_pos(t, 0.0f, 160.0f, 0.0f);
        call(game::hover_char_behaviour, c);
        EXPECT_FLOAT_EQ(get(c, cr::speed_y), -2.5f);
        EXPECT_EQ(get(c, cr::gravity), 0.0f);
    }
}

// The check must still run once, so a behaviour that gave up before asking char_check_dead would
// fail here too.
CHARACTER_TEST(Hover, ADeadCharacterIsNotPlaced) {
    dead = 1;
    call(game::hover_char_behaviour, hovering(5));
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 1u);
    EXPECT_EQ(neighbours.count(game::fn::scene_char_place), 0u);
}

// Sets a whirlpool in slot 4 against the player in slot 0. With the base planted here, the
// strength is 1000 less the horizontal distance.
class Vortex : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_f32(data::vortex_outer_reach, 800.0f);
        write_f32(data::vortex_depth_reach, 600.0f);
        write_f32(data::vortex_depth_slope, 2.0f);
        write_f32(data::vortex_strength_base, 1000.0f);
        // The threshold decides whether the player sinks, the offset how far: strength 900 counts
        // as 900 - 820 = 80, not as 900 - 700 = 200.
        write_f32(data::vortex_sink_threshold, 700.0f);  // apart from the sink offset 820
        write_f32(data::vortex_sink_rate, 0.5f);
        write_f32(data::vortex_push_rate, 0.1f);
        write_f32(data::vortex_time_factor, 2.0f);
        neighbours.fake(game::fn::char_set_animation);
        player = live(0, 1, true);
        vortex = live(4, 90);
        put_pos(vortex, 0.0f, 0.0f, 0.0f);
        // The push expected in the catch test is 55 long, so a start value of 1000 shows whether
        // the field was left alone, overwritten or added to.
        put(player, cr::knock_vel[0], 1000.0f);
        put(player, cr::knock_vel[1], 1000.0f);
        put(player, cr::water, 1);
    }
    // What vec_from_yaw16_pitch gives for these arguments.
    std::pair<float, float> vec(uint32_t yaw, float length) {
        const vaddr out = 0x80320000;
        // The game's own routine supplies the expected values, so its rounding is in them. The
        // first result is taken as x and the second as z.
        call(game::vec_from_yaw16_pitch, yaw, game::float_bits(length), game::float_bits(0.0f), out, out + 4, out + 8);
        return {read_f32(out), read_f32(out + 4)};
    }
    uint16_t yaw(float a, float b) {
        ctx.f12.fl = a, ctx.f14.fl = b;
        return static_cast<uint16_t>(call(game::yaw16_from_delta));
    }
    vaddr player = 0, vortex = 0;
};

// Each row must leave the push and the height untouched. In the last row the player is 60 + 100 =
// 160 under the centre; measured from the whirlpool's z of -30 the depth would wrongly be 70.
CHARACTER_TEST(Vortex, APlayerOutsideOnLandOrOutOfReachIsLeftAlone) {
    struct Case {
        const char* what;
        float x, y;
        uint8_t water;
    } cases[] = {
        {"outside the radius", 900.0f, 10.0f, 1},
        {"on land", 100.0f, 10.0f, 0},
        {"diving", 100.0f, 10.0f, 2},
        {"below the centre, beyond the shrunken reach", 450.0f, -100.0f, 1},
    };
    // The vortex's height apart from its z: the depth is taken between heights.
    put_pos(vortex, 0.0f, 60.0f, -30.0f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_pos(player, k.x, k.y, 0.0f);
        put(player, cr::water, k.water);
        call(game::vortex_pull_behaviour, vortex);
        EXPECT_EQ(get(player, cr::knock_vel[0]), 1000.0f);
        EXPECT_EQ(get(player, cr::knock_vel[1]), 1000.0f);
        EXPECT_EQ(get(player, cr::pos[1]), k.y);
    }
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 4u) << "animation 0 every frame";
    EXPECT_EQ(get(vortex, cr::hit_immunity), 100);
}

CHARACTER_TEST(Vortex, ACaughtPlayerGetsThePushWrittenAndSinksNearTheCentre) {
    put_pos(vortex, 50.0f, 0.0f, 20.0f);
    put_pos(player, 50.0f + 300.0f, 10.0f, 20.0f + 400.0f);  // 500 away, above: reach 1000
    call(game::vortex_pull_behaviour, vortex);
    const uint16_t a = yaw(50.0f - 350.0f, 420.0f - 20.0f);
    // Strength 500 gives a push of 500 x 0.1 + 5 = 55. It is turned back by 0x3000, so it does not
    // run straight along the line between the two, and the mask wraps the angle when a is below
    // 0x3000.
    const auto [x, z] = vec((a - 0x3000) & 0xFFFF, 500.0f * 0.1f + 5.0f);
    EXPECT_FLOAT_EQ(get(player, cr::knock_vel[0]), x) << "written, not added";
    EXPECT_FLOAT_EQ(get(player, cr::knock_vel[1]), z);
    EXPECT_EQ(get(player, cr::pos[1]), 10.0f) << "strength 500 does not pull down";
    EXPECT_EQ(get(vortex, cr::steer_vel[0]), 50.0f);
    EXPECT_EQ(get(vortex, cr::steer_vel[1]), 20.0f);

    put_pos(player, 50.0f + 60.0f, 10.0f, 20.0f + 80.0f);  // 100 away: strength 900
    call(game::vortex_pull_behaviour, vortex);
    // The drop is 80 x 0.5 x 2 = 80, which takes the height from 10 to -70.
    EXPECT_FLOAT_EQ(get(player, cr::pos[1]), 10.0f - (900.0f - 820.0f) * 0.5f * 2.0f);
}

// Replaces cosine and sine by straight lines, 1 - a / 128 and a / 64 - 0.5, so that expected
// values are exact: angle 7 gives 0.9453125 and -0.390625. The fakes read their argument through
// last(), which relies on a call being recorded before its fake runs.
class Follower : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_f32(data::follower_pitch_blend, 0.5f);
        write_u32(data::follower_puff_sprite, 0xABCD1234);
        neighbours.fake_all(game::fn::char_follow_owner, game::fn::char_step, game::fn::char_try_link_player,
                            game::fn::char_set_animation, game::fn::scene_char_place, game::fn::col_select_set);
        // Off the axes and read from the angle handed, so a swapped cosine
        // and sine, a wrong angle or a lost sign shows.
        neighbours.fake(game::fn::byte_angle_cosf, [this](uint8_t*, recomp_context* c) {
            c->f0.fl = 1.0f - static_cast<float>(neighbours.last(game::fn::byte_angle_cosf).u32("angle")) / 128.0f;
        });
        neighbours.fake(game::fn::byte_angle_sinf, [this](uint8_t*, recomp_context* c) {
            c->f0.fl = static_cast<float>(neighbours.last(game::fn::byte_angle_sinf).u32("angle")) / 64.0f - 0.5f;
        });
        neighbours.fake(game::fn::col_height_nearest, [this](uint8_t*, recomp_context* c) {
            ground_asked = neighbours.last(game::fn::col_height_nearest).words({"x", "y", "z"});
            c->r2 = -10000;
        });
        neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t* r, recomp_context* c) {
            // Copies the template while the call runs, because its memory need not hold the same
            // bytes once the behaviour has returned.
            for (uint32_t i = 0; i < 56; i++)
                puff[i] =
                    game::read_u8(r, neighbours.last(game::fn::object_create_from_template56).address("source") + i);
        });
        follower = live(5, 60);
        put_pos(follower, 100.0f, 50.0f, 200.0f);
        put(follower, cr::pitch, 10.0f);
        put(follower, cr::move_timer, 20);
        put(character(0), cr::speed, 2.0f);
        put(character(0), cr::heading, 0x4A17);  // byte angle 74; the low byte is not part of it
    }
    vaddr follower = 0;
    uint8_t puff[56] = {};
    std::vector<uint32_t> ground_asked;  // the ground asked under the puff
};

// With a blend of 0.5 the pitch goes half the way from 10 to 0 in one frame. The empty draw order
// matters too: an extra random number would shift the results of whatever draws next.
CHARACTER_TEST(Follower, AnUnlinkedFollowerPlaysAnimation0EasesItsPitchTo0AndMakesNoPuffs) {
    call(game::linked_follower_behaviour, follower);
    EXPECT_FLOAT_EQ(get(follower, cr::pitch), 5.0f);
    const auto anim = neighbours.calls_to(game::fn::char_set_animation);
    ASSERT_EQ(anim.size(), 1u);
    EXPECT_EQ(anim[0].u32("id"), 0u);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(anim[0].f32("rate"))), 1.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_follow_owner), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 0u);
    EXPECT_EQ(draws->order(), "");
    const std::vector<vaddr> want = {game::fn::char_step.address, game::fn::char_try_link_player.address, game::fn::char_set_animation.address, game::fn::scene_char_place.address};
    EXPECT_EQ(order_of({game::fn::char_step.address, game::fn::char_try_link_player.address, game::fn::char_set_animation.address, game::fn::scene_char_place.address}), want);
    EXPECT_EQ(get(follower, cr::flags) & 0x84u, 0x80u);
    EXPECT_EQ(neighbours.last(game::fn::scene_char_place).words({"slot", "track"}), (std::vector<uint32_t>{0, 0xFFFFFFFF}));
}

// The forward pitch is -20, so one frame from 0 gives -10. A busy linked character holds it back
// at tick 0 but not at tick 4, and a move timer of 8 holds it back even when that character is
// idle.
CHARACTER_TEST(Follower, TheForwardPitchWaitsForTheTickWindowWhileTheLinkedCharacterIsBusy) {
    const vaddr linked = live(2, 1);
    // 102 is slot 2 plus 100, which makes the action_hold of slot 2 the one that counts.
    put(follower, cr::link_back, 102);
    draws->script_u32({200, 200, 200, 200});  // no puffs
    struct Case {
        uint8_t busy;
        uint32_t ticks;
        uint16_t timer;
        float pitch;
    } cases[] = {{0, 0, 20, -20.0f}, {5, 0, 20, 0.0f}, {5, 4, 20, -20.0f}, {0, 0, 8, 0.0f}};
    for (const Case& k : cases) {
        put(linked, cr::action_hold, k.busy);
        write_u32(data::tick_counter, k.ticks);
        put(follower, cr::move_timer, k.timer);
        put(follower, cr::pitch, 0.0f);
        call(game::linked_follower_behaviour, follower);
        EXPECT_FLOAT_EQ(get(follower, cr::pitch), k.pitch * 0.5f) << int{k.busy} << " " << k.ticks << " " << k.timer;
    }
}

CHARACTER_TEST(Follower, APuffDriftsTheWayThePlayerGoes) {
    put(follower, cr::link_back, 102);
    live(2, 1);
    put(follower, cr::scale_x, 2.0f);
    // 39 is the highest draw that still makes a puff. 45 is reduced to 5 and multiplied by scale_x
    // 2 for a radius of 10, and 7 is the byte angle at which the puff sits around the follower.
    draws->script_u32({39, 45, 7, 255});  // chance, spread 5 x 2, angle, shade
    call(game::linked_follower_behaviour, follower);
    EXPECT_EQ(draws->order(), "UUUU");
    ASSERT_EQ(neighbours.count(game::fn::object_create_from_template56), 1u);
    const auto create = neighbours.calls_to(game::fn::object_create_from_template56)[0];
    EXPECT_EQ(create.u32("use_alt_class"), 0u);
    EXPECT_EQ(create.u32("end_hook"), 0xFFFFFFFFu);
    EXPECT_EQ(create.u32("tag"), 255u);
    // The copied bytes are in big-endian order, so the high byte comes first; the int16_t cast
    // restores the sign of values such as -84.
    auto half = [&](int o) { return static_cast<int16_t>(puff[o] << 8 | puff[o + 1]); };
    auto word = [&](int o) { return static_cast<uint32_t>(puff[o] << 24 | puff[o + 1] << 16 | puff[o + 2] << 8 | puff[o + 3]); };
    EXPECT_EQ(word(0), 0xABCD1234u);
    EXPECT_EQ(word(4), static_cast<uint32_t>(-10000)) << "no ground";
    // Angle 7: cos 0.9453125, sin -0.390625, spread 10; the player's angle
    // 74: cos 0.421875, sin 0.65625, speed 2.
    const auto angles_handed = [&](const auto& routine) {
        std::vector<uint32_t> handed;
        for (const auto& k : neighbours.calls_to(routine)) handed.push_back(k.u32("angle"));
        return handed;
    };
    EXPECT_EQ(angles_handed(game::fn::byte_angle_cosf), (std::vector<uint32_t>{7, 74}));
    EXPECT_EQ(angles_handed(game::fn::byte_angle_sinf), (std::vector<uint32_t>{7, 74}));
    // 100 + 0.9453125 x 10 = 109.45 is cut to 109, and 200 - 0.390625 x 10 = 196.09 to 196.
    EXPECT_EQ(ground_asked, (std::vector<uint32_t>{109, 50, 196})) << "the ground under the puff";
    EXPECT_EQ(half(0x10), 109) << "x + cos(a) x r, truncated";
    EXPECT_EQ(half(0x12), 50);
    EXPECT_EQ(half(0x14), 196) << "z + sin(a) x r, truncated";
    // The player's angle and speed give 0.421875 x 2 x 64 = 54 for x and -0.65625 x 2 x 64 = -84
    // for the next field.
    EXPECT_EQ(half(0x16), 54) << "cos(p) x speed x 64";
    EXPECT_EQ(half(0x18), -84) << "-sin(p) x speed x 64";
    EXPECT_EQ(half(0x1A), -30);
    EXPECT_EQ(puff[0x1F], 7);
    EXPECT_EQ(half(0x22), -80);
    // Both divisions are integer ones: 204.8 becomes 204 and 81.92 becomes 81, so the fields hold
    // 408 and 162.
    EXPECT_EQ(half(0x24), 255 * 4096 / 5100 + 204);
    EXPECT_EQ(half(0x26), 255 * 4096 / 12750 + 81);
    EXPECT_EQ(half(0x28), 400);
    EXPECT_EQ(puff[0x2B], 255);
    EXPECT_EQ(word(0x2C), 0xFFFF00FFu);
    // One more than the 39 used above, which pins the edge of the chance. The count still includes
    // the first puff, so 1 means that this call added none.
    draws->script_u32({40});
    call(game::linked_follower_behaviour, follower);
    EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 1u) << "40 of 256 makes none";
}

} // namespace
