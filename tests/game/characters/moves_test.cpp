/*
 * Runs single steps of scripted characters against planted memory and checks what is left behind:
 * headings, speeds, path indices, scripts and the calls made to neighbouring functions. The tests
 * are tables of rows: a character and what surrounds it are built by fixture helpers, the fields a
 * row varies are stored over them, the function runs, and memory and recorded calls are compared.
 * The first group goes through char_run_move as a whole; the later groups call the turning,
 * animation, following and latching functions directly. Helpers must come before a row's own
 * stores, because they lay down the defaults those stores replace.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "motion_fixture.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace md = game::motion_data;
namespace cr = game::character_record;
namespace ti = game::char_type_info;
namespace ps = game::player_state;

// Fixture for steps run through char_run_move. A script switch shows as move_script equal to
// script_base plus the key, so the tests give each kind of key its own number (7 attack, 9 spot, 6
// alert, 11 group) and can tell from the script alone which reaction won.
class CharacterMoves : public test::MotionFixture {
protected:
    // A scripted character of placement 2 in mode m, its home circle of
    // radius 0 (everything inside) and one path point at its feet.
    vaddr mover(uint32_t slot, uint8_t mode, Vec3 at = {0, 0, 0}) {
        // Type 10 stands for a type without special cases. A test about a special type overwrites
        // cr::type afterwards and has to set up type_info for that type as well.
        const vaddr c = character(slot, 10, at);
        game::store(rdram, c, cr::placement, 2);
        game::store(rdram, c, cr::move_mode, mode);
        // The path point lies under the character's feet, so with the default zone there is
        // nowhere to go. Tests that need steering call zone again after mover, usually with a
        // point at (500, 0, 0), which is straight along yaw 0.
        zone(2, 0, 0, 0, {at});
        // Spotting and the height check against the first player depend on which slot is current,
        // so a test that wants another current slot must set it after this helper has run.
        slot_is_current(slot);
        return c;
    }
    uint32_t script(vaddr c) { return game::load(rdram, c, cr::move_script); }
};

// Three different ways of having no zone data must end alike: the speed drops to 0 and the move
// animation gets rate 0, while the heading is kept and the script still advances. Without that
// advance, a character in such a room could never leave its move.
TEST_F(CharacterMoves, WithoutAZoneRecordTheCharacterStopsAtRateZero) {
    neighbours.fake(game::fn::char_move_anim_start);
    struct Row {
        const char* what;
        uint8_t placement;
        bool count_zero;
    };
    for (const Row& r : {Row{"entry count 0", 2, true}, Row{"no placement", 255, false}, Row{"beyond the room's placements", 40, false}}) {
        SCOPED_TRACE(r.what);
        // Recorded calls add up over the rows, so the exact counts below hold for the later rows
        // only if the record is emptied first.
        neighbours.clear_calls();
        const vaddr c = mover(4, 0);
        // This byte is the zone entry count of placement 2. It has to be cleared after mover,
        // which has just built a zone with one path point.
        if (r.count_zero) write_u8(data_area + 0x8100 + 2, 0);
        game::store(rdram, c, cr::placement, r.placement);
        game::store(rdram, c, cr::speed, 7.0f);
        game::store(rdram, c, cr::heading, 0x1234);
        // Heading and desired heading differ on purpose: an unchanged 0x1234 afterwards proves
        // that no turning took place, not that there was nothing to turn.
        game::store(rdram, c, cr::heading_target, 0x5678);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::speed), 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::heading), 0x1234);
        EXPECT_EQ(calls(game::fn::char_move_advance), 1u) << "the script still advances";
        ASSERT_EQ(calls(game::fn::char_move_anim_start), 1u);
        EXPECT_EQ(calls_to(game::fn::char_move_anim_start)[0].f32("rate"), 0.0f);
    }
}

// The radius is stored in units of 8, so 10 means 80, and the test is strict: 79.9 is inside and
// 80.0 outside. With the centre at (30, -40), a character at (40, 39) is 10 and 79 away, 6341
// squared against 6400, and so inside; at z 41 it is 10 and 81 away, 6661, and outside.
TEST_F(CharacterMoves, AHomeCircleOfRadiusZeroContainsEverything) {
    const vaddr c = mover(4, 0);
    struct Row {
        uint16_t radius;
        int16_t cx, cz;
        Vec3 at;
        uint32_t inside;
    };
    // Off the axes, with the record's unused y and the character's y planted
    // apart from z: 10 across and 79 or 81 along z decide against 80.
    const Row rows[] = {
        {0, 0, 0, {100000.0f, 0, 0}, 1},    {10, 0, 0, {79.9f, 0, 0}, 1},    {10, 0, 0, {80.0f, 0, 0}, 0},
        {10, 0, 0, {-81.0f, 0, 0}, 0},      {10, 30, -40, {40, 7, 39}, 1},   {10, 30, -40, {40, 7, 41}, 0},
        {10, 30, -40, {40, 7, -119}, 1},    {10, 30, -40, {40, 7, -121}, 0},
    };
    for (const Row& r : rows) {
        zone(2, r.cx, r.cz, r.radius, {{0, 0, 0}});
        // Zone records lie 0x100 bytes apart, and the word 2 bytes in is the y of the home circle.
        // With 500 there, a distance that took in y, or read y for z, would turn the inside rows
        // around.
        write_u16(data_area + 0x8200 + 0x100 * 2 + 2, 500);
        character(9, 10, r.at);
        // The zone comes from c's placement, the position from the character in slot 9, so the two
        // may be different characters.
        EXPECT_EQ(call(game::char_zone_contains, c, 9u), r.inside) << r.radius << " at " << r.at.x << ", " << r.at.z;
    }
}

// The cone is a full width in byte angles, 256 to the turn, centred on the heading. A width of 32
// gives half widths of 16, and the range is lopsided as for a signed byte: -16 still attacks, +16
// no longer does.
TEST_F(CharacterMoves, TheAttackConeHoldsMinus16To15ForAWidthOf32) {
    struct Row {
        int32_t byte_offset;
        bool attacks;
    };
    for (const Row& r : {Row{-17, false}, Row{-16, true}, Row{0, true}, Row{15, true}, Row{16, false}}) {
        const vaddr c = mover(4, 1);
        // The target lies on the +x axis, which is yaw 0, so the heading stored below is by itself
        // the angle between facing and target.
        character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::target_slot, 0);
        game::store(rdram, c, cr::attack_key, 7);
        // The byte stands for 800, far more than the 100 to the target, so the cone is left as the
        // deciding condition.
        game::store(rdram, c, cr::attack_reach_default, 100);
        game::store(rdram, c, cr::attack_cone, 32);
        // The cast wraps negative offsets into the 16-bit yaw: -17 x 256 is -4352, stored as
        // 0xEF00.
        game::store(rdram, c, cr::heading, static_cast<uint16_t>(r.byte_offset * 256));
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 7, r.attacks) << r.byte_offset;
    }
}

// A reach byte of 100 means 800, so 700 attacks and 900 does not. The cooling row puts the target
// only 100 away, which leaves the cool-down as the one reason to refuse.
TEST_F(CharacterMoves, AttacksWaitForTheCoolDownAndTheReach) {
    struct Row {
        const char* what;
        uint16_t cooldown;
        float distance;
        bool attacks;
    };
    for (const Row& r : {Row{"in reach", 0, 700, true}, Row{"out of reach", 0, 900, false}, Row{"cooling down", 3, 100, false}}) {
        const vaddr c = mover(4, 1);
        character(0, 10, {r.distance, 0, 0});
        game::store(rdram, c, cr::attack_key, 7);
        game::store(rdram, c, cr::attack_reach_default, 100);  // 800
        // A cone of 255 takes in practically the whole turn, so direction plays no part in these
        // rows.
        game::store(rdram, c, cr::attack_cone, 255);
        game::store(rdram, c, cr::attack_cooldown, r.cooldown);
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 7, r.attacks) << r.what;
    }
}

// Arrival steps the path index by path_step and wraps it by the number of points: 0 - 1 becomes 3
// and 3 + 1 becomes 0 on a path of 4. The lowest index is applied after the wrap, so with a lowest
// of 1 the same 3 + 1 ends at 1. A length of 0 must not be divided by or wrapped; the index stays
// 0.
TEST_F(CharacterMoves, ArrivingAdvancesThePathRoundItsLength) {
    struct Row {
        const char* what;
        uint8_t index;
        int8_t step;
        uint8_t lowest;
        uint32_t points;
        uint8_t index_after;
    };
    const Row rows[] = {
        {"back from 0 wraps to the last", 0, -1, 0, 4, 3},
        {"forward from the last wraps to 0", 3, 1, 0, 4, 0},
        {"below the loop's lowest", 3, 1, 1, 4, 1},
        {"a path of length 0 stays at 0", 0, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, 0);
        std::vector<Vec3> points(r.points, Vec3{0, 0, 0});
        zone(2, 0, 0, 0, {});
        // The count takes in the home circle as well as the points, hence the 1: a path of 4
        // points has 5 entries, and a count of 1 is a valid zone with an empty path.
        write_u8(data_area + 0x8100 + 2, static_cast<uint8_t>(1 + r.points));
        game::store(rdram, c, cr::path_index, r.index);
        game::store(rdram, c, cr::path_step, r.step);
        game::store(rdram, c, cr::path_lowest, r.lowest);
        game::store(rdram, c, cr::arrival_distance, 2);
        game::store(rdram, c, cr::move_timer, 300);
        // Acceleration and brake are stored in tenths: 20 is 2.0 and 50 is 5.0. They differ so
        // that the speed afterwards tells which was used, 10 - 5 = 5 for the brake against 8 for
        // the acceleration.
        game::store(rdram, c, cr::acceleration, uint8_t{20});
        game::store(rdram, c, cr::brake, uint8_t{50});
        game::store(rdram, c, cr::speed, 10.0f);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::path_index), r.index_after);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), 0) << "arrival ends the wait";
        EXPECT_EQ(game::load(rdram, c, cr::speed), 5.0f) << "slowing by its brake of 5, not its acceleration of 2";
    }
}

// The same scene is run with slot 0 and slot 5 as the current slot. The player is straight ahead
// and in reach both times, so the current slot alone decides whether the spot key 9 starts its
// script.
TEST_F(CharacterMoves, NothingIsSpottedWhileTheCurrentSlotIsTheFirstPlayer) {
    // A sight_reach byte of 0xFF selects this default reach in place of the byte's own distance.
    // The default and the spot limit are set huge so that neither can hide the player.
    write_f32(md::sight_reach_default, 1e8f);
    write_f32(md::spot_limit, 1e8f);
    game::store(rdram, type_info(10), ti::sight_cone, 64);
    for (uint32_t current : {0u, 5u}) {
        const vaddr c = mover(5, 0);
        character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::sight_reach, 0xFF);
        game::store(rdram, c, cr::spot_key, 9);
        // Replaces the current slot that mover set, and therefore has to follow it.
        slot_is_current(current);
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 9, current != 0) << current;
        // Awareness holds 0x80 plus the slot of the character noticed, so slot 0 reads as 0x80 and
        // not as 0, which keeps it apart from noticing nobody.
        if (current != 0) { EXPECT_EQ(game::load(rdram, c, cr::awareness), 0x80); }
    }
}

// The watch does not leave out the watcher's own slot: its type is the group type and its distance
// is 0. The bearing to itself comes from a zero difference and counts as lying towards 0x4000, so
// a watcher facing that way finds itself and one facing the opposite way does not.
TEST_F(CharacterMoves, TheGroupWatchCanFindTheWatcherItself) {
    game::store(rdram, type_info(10), ti::sight_cone, 20);
    struct Row {
        uint16_t yaw;
        bool found;
    };
    for (const Row& r : {Row{0x4000, true}, Row{0xC000, false}}) {
        const vaddr c = mover(6, 0);
        game::store(rdram, c, cr::yaw, r.yaw);
        game::store(rdram, c, cr::group_key, 11);
        game::store(rdram, c, cr::group_type, 10);
        game::store(rdram, c, cr::group_reach, 4);
        // Starts at another slot, so that the 6 expected below can only come from the watch.
        game::store(rdram, c, cr::target_slot, 2);
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 11, r.found) << std::hex << r.yaw;
        if (r.found) {
            EXPECT_EQ(game::load(rdram, c, cr::target_slot), 6);
            EXPECT_EQ(game::load(rdram, c, cr::awareness), 6 + 0x80);
            // Finding a member also loads the attack cool-down with 5, which holds back an attack
            // for a few steps.
            EXPECT_EQ(game::load(rdram, c, cr::attack_cooldown), 5);
        }
    }
}

// With a class word of 1 the step works out the speed target, here the override byte 12 as 12.0,
// and then stops: the speed stays 3.0 and no animation is set, although a path point waits 500
// ahead.
TEST_F(CharacterMoves, APlayerDrivenCharacterGetsOnlyItsSpeedTarget) {
    const vaddr c = mover(4, 0, {0, 0, 0});
    zone(2, 0, 0, 0, {{500, 0, 0}});
    game::store(rdram, c, cr::class_word, 1);
    game::store(rdram, c, cr::speed_override, 12);
    game::store(rdram, c, cr::speed, 3.0f);
    // A turn is at most 128 byte units, so a threshold of 200 cannot be crossed. Tests store it to
    // keep the handling of sharp turns out of their results.
    game::store(rdram, type_info(10), ti::keep_speed_turn, 200);
    run(game::char_run_move, c);
    EXPECT_EQ(game::load(rdram, c, cr::speed_target), 12.0f);
    EXPECT_EQ(game::load(rdram, c, cr::speed), 3.0f);
    EXPECT_EQ(calls(game::fn::char_set_animation), 0u);
}

// A pending key is used up at the start of the step: the script switches, the key goes back to 0
// so that it fires once, and the timer is cleared. A timer left at 900 would make the new script
// wait out the old move.
TEST_F(CharacterMoves, APendingKeySwitchesTheScriptBeforeTheMove) {
    const vaddr c = mover(4, 0);
    game::store(rdram, c, cr::pending_key, uint8_t{5});
    game::store(rdram, c, cr::move_timer, uint16_t{900});
    run(game::char_run_move, c);
    EXPECT_EQ(script(c), script_base + 5);
    EXPECT_EQ(game::load(rdram, c, cr::pending_key), 0);
    EXPECT_EQ(game::load(rdram, c, cr::move_timer), 0) << "the new script runs at the next advance";
}

// A fleer turns its desired heading about by 0x8000, from 0x2000 to 0xA000, and weaves 0x1000 to
// either side of that, changing sides when the timer reaches 3200. Mode 17 weaves around the
// heading itself and changes sides at 1600. State flag 0x4000 takes the weave from a fleer but not
// from mode 17.
TEST_F(CharacterMoves, FleeingWeavesAndModeSeventeenZigZags) {
    struct Row {
        const char* what;
        uint8_t mode;
        uint32_t state_flags;
        // Timer values on both sides of a change fix the exact boundary: 3199 still gives 0x9000
        // and 3200 gives 0xB000; 1599 gives 0x1000 and 1600 gives 0x3000.
        uint16_t timer, wanted_after;
    };
    // The desired heading is 0x2000 and stays unaimed (speed target 0).
    const Row rows[] = {
        {"fleeing, first half", 2, 0, 0, 0x9000},
        {"fleeing, just before the flip", 2, 0, 3199, 0x9000},
        {"fleeing, after the flip", 2, 0, 3200, 0xB000},
        {"fleeing straight", 2, 0x4000, 3200, 0xA000},
        {"zig-zag, first half", 17, 0, 1599, 0x1000},
        {"zig-zag, second half", 17, 0, 1600, 0x3000},
        {"zig-zag with the flee flag", 17, 0x4000, 1600, 0x3000},
        {"walking the path", 0, 0, 1600, 0x2000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, r.mode);
        character(0, 10, {500, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::move_timer, r.timer);
        game::store(rdram, c, cr::heading_target, uint16_t{0x2000});
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::heading_target), r.wanted_after);
    }
}

// An orbiter starts its angle from the high byte of the target's yaw and moves on by orbit_step:
// 0x12 + 3 = 0x15. From 50 away it stops and faces its target; from 150 away it keeps the speed
// target and heading it had. The angle moves on in both cases.
TEST_F(CharacterMoves, AnOrbiterNearItsPointStandsAndFacesTheTarget) {
    // Faking the speed update lets the test read the speed target handed to it, where the stop
    // shows up as 0.
    neighbours.fake(game::fn::char_move_speed_update);
    // yaw16_from_delta is given the x difference and the negated z difference, which makes yaw 0
    // point along +x and 0x4000 along -z. The other expected headings in these tests follow the
    // same convention.
    const uint16_t towards_target = game::fn::yaw16_from_delta(rdram, &ctx, -50.0f, 0.0f);
    for (const float x : {50.0f, 150.0f}) {
        SCOPED_TRACE(x);
        neighbours.clear_calls();
        const vaddr c = mover(4, 6, {x, 0, 0});
        const vaddr t = character(0, 10, {0, 0, 0});
        game::store(rdram, t, cr::yaw, uint16_t{0x1200});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::move_flags, uint16_t{1});
        game::store(rdram, c, cr::orbit_step, uint8_t{3});
        // So low a speed target leaves the desired heading unaimed, which is why the value planted
        // on the next line survives in the far row.
        game::store(rdram, c, cr::speed_target, 0.3f);
        game::store(rdram, c, cr::heading_target, uint16_t{0x0BAD});
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::orbit_angle), 0x15) << "from the target's facing, one step on";
        const bool near = x < 100.0f;
        EXPECT_EQ(game::load(rdram, c, cr::heading_target), near ? towards_target : 0x0BAD);
        ASSERT_EQ(calls(game::fn::char_move_speed_update), 1u);
        EXPECT_EQ(calls_to(game::fn::char_move_speed_update)[0].f32("target"), near ? 0.0f : 0.3f);
    }
}

// With flag 0x40000 the character steers by a velocity on the ground plane: move_towards_xz eases
// it towards the wanted velocity, and heading and speed are then read off the result. The ordinary
// speed update must not run as well, or it would overwrite that speed.
TEST_F(CharacterMoves, VelocitySteeringEasesTheSteeringVelocityAndTakesHeadingAndSpeedFromIt) {
    neighbours.fake(game::fn::move_towards_xz, [this](uint8_t* rdram, recomp_context*) {
        const test::DeclaredCall m = neighbours.last(game::fn::move_towards_xz);
        game::write_f32(rdram, m.address("px"), 3.0f);
        game::write_f32(rdram, m.address("pz"), -4.0f);
    });
    const uint16_t ahead = game::fn::yaw16_from_delta(rdram, &ctx, 500.0f, 0.0f);
    // The velocity's z is -4, so the second argument, a negated z, is +4.
    const uint16_t steered = game::fn::yaw16_from_delta(rdram, &ctx, 3.0f, 4.0f);
    struct Row {
        const char* what;
        float speed_target;
        uint16_t heading;
        float rate;
    };
    // The easing rate is the acceleration, 20 tenths, while the character is on course and fast
    // enough. It is the brake, 50 tenths, when the speed target is low or the heading is about to
    // reverse.
    const Row rows[] = {
        {"on course: the acceleration", 10.0f, ahead, 2.0f},
        {"slow: the brake", 0.8f, ahead, 5.0f},
        {"turning about: the brake", 10.0f, static_cast<uint16_t>(ahead + 0x8000), 5.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        // Selects velocity steering; without the flag the step would go through
        // char_move_speed_update.
        game::store(rdram, c, cr::flags, 0x40000u);
        game::store(rdram, c, cr::speed_target, r.speed_target);
        game::store(rdram, c, cr::heading, r.heading);
        game::store(rdram, c, cr::acceleration, uint8_t{20});
        game::store(rdram, c, cr::brake, uint8_t{50});
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        const auto moves = calls_to(game::fn::move_towards_xz);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].f32("speed"), r.rate);
        // The pointers must lead into the character's own record, since the eased velocity carries
        // over to the next step. A pointer to a temporary would start from scratch each time.
        EXPECT_EQ((std::vector<vaddr>{moves[0].address("px"), moves[0].address("pz")}),
                  (std::vector<vaddr>{c + cr::steer_vel[0], c + cr::steer_vel[1]}));
        // For a speed target of 10 the wanted velocity is 5 along x, and for 0.8 it is 0.4.
        // Leaving out the halving would double the speed when it is read back.
        EXPECT_NEAR(moves[0].f32("x"), 0.5f * r.speed_target, 1e-3f)
            << "along the desired heading, to the point; half the speed target, as the speed is twice the velocity";
        EXPECT_NEAR(moves[0].f32("z"), 0.0f, 1e-3f);
        EXPECT_EQ(game::load(rdram, c, cr::heading), steered);
        EXPECT_EQ(game::load(rdram, c, cr::speed), 10.0f) << "twice the steering velocity's length";
        EXPECT_EQ(calls(game::fn::char_move_speed_update), 0u);
    }
}

// Three small effects of a step, each with its own table: hopping, stopping on the ground under
// move flag 0x10, and leaning with the climb to the next point.
TEST_F(CharacterMoves, HopsGroundStopsAndLeans) {
    neighbours.fake(game::fn::char_move_speed_update);
    struct Hop {
        int8_t hop;
        float height;
        uint32_t frame;
        bool hops;
    };
    // The hop's low two bits pick the frames it hops on.
    for (const Hop& h : {Hop{4, 0.0f, 10, true}, Hop{5, 0.0f, 10, true}, Hop{6, 0.0f, 10, false}, Hop{4, 2.0f, 10, false},
                         Hop{4, 0.0f, 4, true}}) {
        SCOPED_TRACE(testing::Message() << int{h.hop} << " at " << h.height << " on frame " << h.frame);
        // The frame counter decides along with the hop's low bits: on frame 10 low bits of 0 and 1
        // hop and low bits of 2 do not. A character 2 above the floor does not hop on any of these
        // terms.
        write_u32(md::update_count, h.frame);
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        game::store(rdram, c, cr::hop, h.hop);
        game::store(rdram, c, cr::floor_dist, h.height);
        game::store(rdram, c, cr::anim_id, uint16_t{0x44});
        game::store(rdram, c, cr::speed_y, -1.0f);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::anim_id), h.hops ? 0x00FF : 0x44);
        // The hop byte is used whole as the upward speed, the low bits included, so a hop of 5
        // gives 5.0 and not 4.0.
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), h.hops ? static_cast<float>(h.hop) : -1.0f);
    }
    // Move flag 0x10 stops a character on the floor at once.
    for (const float height : {0.0f, 2.0f}) {
        SCOPED_TRACE(height);
        neighbours.clear_calls();
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        game::store(rdram, c, cr::move_flags, uint16_t{0x10});
        game::store(rdram, c, cr::floor_dist, height);
        game::store(rdram, c, cr::speed_target, 6.0f);
        game::store(rdram, c, cr::acceleration, uint8_t{20});
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        const auto updates = calls_to(game::fn::char_move_speed_update);
        ASSERT_EQ(updates.size(), 1u);
        // On the floor the step asks for speed 0 with an acceleration of 1.0. At a height of 2 the
        // flag has no effect, and the speed target 6.0 and the stored acceleration 2.0 pass
        // through.
        EXPECT_EQ(updates[0].f32("target"), height == 0.0f ? 0.0f : 6.0f);
        EXPECT_EQ(updates[0].f32("acceleration"), height == 0.0f ? 1.0f : 2.0f);
    }
    // A leaning character leans by the climb to its point; others straighten.
    const uint16_t climb = game::fn::yaw16_from_delta(rdram, &ctx, 500.0f, 70.0f);
    // The rise used for the climb is 70 in general but 25 in room 0x26. Over a distance of 500
    // that makes a yaw of about 1451 against 521, and after the division by 200 a lean of 7
    // against 2.
    const uint16_t climb_room26 = game::fn::yaw16_from_delta(rdram, &ctx, 500.0f, 25.0f);
    struct Lean {
        const char* what;
        uint32_t state_flags, room;
        int8_t lean;
        std::vector<uint32_t> leans;
    };
    // The division truncates and the lean is then a signed byte, widened again for the call, which
    // is why the expected words go through the same casts. A character that may not lean but has
    // some lean left is sent back to 0; one already at 0 causes no call.
    const Lean leans[] = {
        {"leaning", 0x80000, 1, 0, {static_cast<uint32_t>(static_cast<int8_t>(static_cast<int16_t>(climb) / 200)), 0}},
        {"leaning in room 0x26", 0x80000, 0x26, 0, {static_cast<uint32_t>(static_cast<int8_t>(static_cast<int16_t>(climb_room26) / 200)), 0}},
        {"straightening", 0, 1, 5, {0, 0}},
        {"straight", 0, 1, 0, {}},
    };
    for (const Lean& l : leans) {
        SCOPED_TRACE(l.what);
        neighbours.clear_calls();
        // The room has to be written for each row, or the rows after the one for room 0x26 would
        // keep its smaller rise.
        write_u32(md::current_room, l.room);
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        game::store(rdram, c, cr::state_flags, l.state_flags);
        game::store(rdram, c, cr::lean, l.lean);
        run(game::char_run_move, c);
        const auto calls_made = calls_to(game::fn::char_lean_towards);
        ASSERT_EQ(calls_made.size(), l.leans.empty() ? 0u : 1u);
        if (!l.leans.empty()) {
            EXPECT_EQ(calls_made[0].address("character"), c);
            EXPECT_EQ(calls_made[0].words({"target", "mode"}), l.leans);
        }
    }
}

// Each row plants one thing the move can be waiting on; the timer drops from 900 to 0 when the
// wait ends and is untouched otherwise. The rows come in pairs around a condition, so a change
// that makes the check too eager shows up as well as one that drops it.
TEST_F(CharacterMoves, TheWaitEndsWhenWhatTheMoveWatchesChanges) {
    // Chasers with a speed target of 2.0 give up under this setting and those with 1.0 do not, so
    // a change here moves the meaning of the rows about chasers.
    write_f32(md::chase_give_up, 1.0f);
    struct Row {
        const char* what;
        uint8_t mode;
        std::function<void(vaddr c, vaddr t)> setup;
        bool ends;
    };
    // Floors are compared by position minus height above the floor. A target at 40 with a height
    // of 0 is on floor 40 against the mover's 0, and the wait ends; one at 40 but 20 above its
    // floor counts as 20, still near enough. A mover at 80 and 40 up shares floor 40 with its
    // target. The chasers' sight reach of 10 means 80: the target at 100 is lost, at 70 it is
    // kept.
    const Row rows[] = {
        {"low enough to stop waiting", 0, [&](vaddr c, vaddr) {
             game::store(rdram, c, cr::state_flags, 0x1000u);
             game::store(rdram, c, cr::floor_dist, 5.0f);
         }, true},
        {"not yet below the height", 0, [&](vaddr c, vaddr) {
             game::store(rdram, c, cr::state_flags, 0x1000u);
             game::store(rdram, c, cr::floor_dist, 10.0f);
         }, false},
        {"a chaser outrun beyond its sight", 1, [&](vaddr c, vaddr) {
             game::store(rdram, c, cr::sight_reach, uint8_t{10});
             game::store(rdram, c, cr::speed_target, 2.0f);
         }, true},
        {"a chaser with its target in sight", 1, [&](vaddr c, vaddr t) {
             game::store(rdram, c, cr::sight_reach, uint8_t{10});
             game::store(rdram, c, cr::speed_target, 2.0f);
             game::store(rdram, t, cr::pos[0], 70.0f);
         }, false},
        {"a chaser standing still", 1, [&](vaddr c, vaddr) {
             game::store(rdram, c, cr::sight_reach, uint8_t{10});
             game::store(rdram, c, cr::speed_target, 1.0f);
         }, false},
        {"the target on another floor", 3, [&](vaddr c, vaddr t) {
             game::store(rdram, c, cr::move_flags, uint16_t{0x80});
             game::store(rdram, t, cr::pos[1], 40.0f);
         }, true},
        {"the target jumping above its floor", 3, [&](vaddr c, vaddr t) {
             game::store(rdram, c, cr::move_flags, uint16_t{0x80});
             game::store(rdram, t, cr::pos[1], 40.0f);
             game::store(rdram, t, cr::floor_dist, 20.0f);
         }, false},
        {"both on the upper floor, the mover in the air", 3, [&](vaddr c, vaddr t) {
             game::store(rdram, c, cr::move_flags, uint16_t{0x80});
             game::store(rdram, c, cr::pos[1], 80.0f);
             game::store(rdram, c, cr::floor_dist, 40.0f);
             game::store(rdram, t, cr::pos[1], 40.0f);
         }, false},
        {"floor levels not watched", 3, [&](vaddr, vaddr t) { game::store(rdram, t, cr::pos[1], 40.0f); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, r.mode);
        const vaddr t = character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::move_timer, uint16_t{900});
        // Runs after the common stores, so that a row can move the target or lift it off the
        // floor.
        r.setup(c, t);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.ends ? 0 : 900);
    }
}

// A hit, alert flag 1, switches modes 0 and 5 to the alert key's script, but only while the
// character that hit stands inside the home circle. The radius of 10 means 80, so a hitter at 50
// counts and one at 200 does not. Mode 3 ignores the hit.
TEST_F(CharacterMoves, AHitInAWalkingModeSwitchesToTheAlertScriptWhileTheHitterIsHome) {
    struct Row {
        uint8_t mode;
        float hitter_x;
        bool alerted;
    };
    for (const Row& r : {Row{0, 50, true}, Row{5, 50, true}, Row{0, 200, false}, Row{3, 50, false}}) {
        SCOPED_TRACE(testing::Message() << int{r.mode} << " at " << r.hitter_x);
        neighbours.clear_calls();
        const vaddr c = mover(4, r.mode);
        zone(2, 0, 0, 10, {{0, 0, 0}});
        character(3, 10, {r.hitter_x, 0, 0});
        game::store(rdram, c, cr::alert_flags, 1u);
        game::store(rdram, c, cr::alerted_by, uint8_t{3});
        game::store(rdram, c, cr::alert_key, uint8_t{6});
        // Slot 9 is neither the hitter nor the mover, so the row tells a target that was replaced
        // from one that was left alone.
        game::store(rdram, c, cr::target_slot, uint8_t{9});
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 6, r.alerted);
        EXPECT_EQ(game::load(rdram, c, cr::target_slot), r.alerted ? 3 : 9);
        if (r.alerted) {
            // 0x80 plus the hitter's slot 3.
            EXPECT_EQ(game::load(rdram, c, cr::awareness), 0x83);
            // The lookup is made with category 1 for an alert and the alert key 6.
            EXPECT_EQ(calls_to(game::fn::char_type_find_move).at(0).words({"not_read_a", "key"}), (std::vector<uint32_t>{1, 6}));
        }
    }
}

// The countdowns live in the state of the player being chased or fled from: a chaser sets the
// first to 10 and a fleer the second to 6. A chaser needs an attack key, a distance of 300 rather
// than 400 and a speed of 20 rather than 10. Type 0x21 is excused from the distance, type 0x53
// from the speed, and type 0x16 never cues at all.
TEST_F(CharacterMoves, ChasersAndFleersNearAPlayerCueItsCountdowns) {
    struct Row {
        const char* what;
        uint8_t mode, type, attack_key;
        float distance, speed;
        uint16_t heading;
        uint8_t a, b;
    };
    // For fleers the limit is wider, 400 passes and 500 does not, and the heading has to agree
    // roughly with the player's: 0x1000 does and 0x5000, more than a quarter turn, does not.
    const Row rows[] = {
        {"a fast chaser close by", 1, 10, 7, 300, 20, 0, 10, 0},
        {"a chaser without an attack", 1, 10, 0, 300, 20, 0, 0, 0},
        {"a chaser too far", 1, 10, 7, 400, 20, 0, 0, 0},
        {"type 0x21 from afar", 1, 0x21, 7, 400, 20, 0, 10, 0},
        {"a slow chaser", 1, 10, 7, 300, 10, 0, 0, 0},
        {"type 0x53 slowly", 1, 0x53, 7, 300, 10, 0, 10, 0},
        {"type 0x16 never", 1, 0x16, 7, 300, 20, 0, 0, 0},
        {"a fleer heading the player's way", 2, 10, 7, 400, 20, 0x1000, 0, 6},
        {"a fleer heading across", 2, 10, 7, 400, 20, 0x5000, 0, 0},
        {"a fleer too far", 2, 10, 7, 500, 20, 0x1000, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, r.mode);
        game::store(rdram, c, cr::type, r.type);
        // The type has just been changed, so its type data must exist before the step reads it.
        type_info(r.type);
        // Has to be a player and not a plain character, because the countdowns are fields of the
        // player state behind it.
        const vaddr t = player(0, {r.distance, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::attack_key, r.attack_key);
        game::store(rdram, c, cr::speed, r.speed);
        game::store(rdram, c, cr::heading, r.heading);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, state_of(t), ps::anim_timer_a), r.a);
        EXPECT_EQ(game::load(rdram, state_of(t), ps::anim_timer_b), r.b);
    }
}

// Mode 16 aims ahead of a moving target by target speed x distance / divisor, halved. The target
// runs along -z, which is the positive side for the second argument of yaw16_from_delta. A divisor
// of 0 must be caught before the division and means aiming straight at the target.
TEST_F(CharacterMoves, ALeadingChaserAimsWhereItsTargetWillBe) {
    for (const uint8_t divisor : {uint8_t{4}, uint8_t{0}}) {
        SCOPED_TRACE(int{divisor});
        const vaddr c = mover(4, 16);
        const vaddr t = character(0, 10, {400, 0, 0});
        game::store(rdram, t, cr::heading, uint16_t{0x4000});
        game::store(rdram, t, cr::speed, 10.0f);
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::lead_divisor, divisor);
        game::store(rdram, c, cr::speed_target, 1.0f);
        run(game::char_run_move, c);
        // 10 × 400 / 4 along the target's heading, halved: 500 on from it.
        const uint16_t aim = game::fn::yaw16_from_delta(rdram, &ctx, 400.0f, divisor != 0 ? 500.0f : 0.0f);
        // The tolerance of 2, out of 65536 to the turn, leaves room for rounding in the predicted
        // position.
        EXPECT_NEAR(game::load(rdram, c, cr::heading_target), aim, 2);
    }
}

// A reach byte of 0xFF takes the default reach, here 500, so 400 attacks and 600 does not. Type 8
// also needs its target near its own height, 100 above passes and 500 does not, while type 10
// attacks at 500 above because its reach is measured across the ground.
TEST_F(CharacterMoves, AttacksAreRefusedAcrossHeightsAndReachTheDefaultReach) {
    write_f32(md::attack_reach_default, 500.0f);
    struct Row {
        const char* what;
        uint8_t type, reach;
        Vec3 target;
        uint8_t exclusion;
        float first_player_y;
        uint32_t current;
        bool attacks;
    };
    // An attack_height of 5 means 40: the attack is refused while the first player's height is
    // within that of the attacker, so 30 refuses and 50 allows. The refusal does not apply while
    // the current slot is the first player's own.
    const Row rows[] = {
        {"within the default reach", 10, 0xFF, {400, 0, 0}, 0, 0, 4, true},
        {"beyond the default reach", 10, 0xFF, {600, 0, 0}, 0, 0, 4, false},
        {"type 8 level with its target", 8, 50, {300, 100, 0}, 0, 0, 4, true},
        {"type 8 far below its target", 8, 50, {300, 500, 0}, 0, 0, 4, false},
        {"another type far below its target", 10, 50, {300, 500, 0}, 0, 0, 4, true},
        {"level with the first player", 10, 50, {300, 0, 0}, 5, 30, 4, false},
        {"away from the first player's height", 10, 50, {300, 0, 0}, 5, 50, 4, true},
        {"level with the first player while it is current", 10, 50, {300, 0, 0}, 5, 30, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, 1);
        game::store(rdram, c, cr::type, r.type);
        type_info(r.type);
        // Slot 0 is placed 5000 away along z, where it can matter by its height alone. The target
        // is slot 1, so the two roles cannot be mixed up.
        character(0, 10, {0, r.first_player_y, 5000});
        character(1, 10, r.target);
        // Written after mover, which made slot 4 current.
        write_u8(game::character_data::current_slot, r.current);
        game::store(rdram, c, cr::target_slot, uint8_t{1});
        game::store(rdram, c, cr::attack_key, uint8_t{7});
        game::store(rdram, c, cr::attack_cone, uint8_t{255});
        game::store(rdram, c, cr::attack_reach, r.reach);
        game::store(rdram, c, cr::attack_height, r.exclusion);
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 7, r.attacks);
    }
}

// A step takes 2 off the cool-down in a walking mode and stops at 0: 5 becomes 3, and 1 becomes 0.
// Without that stop the 16-bit field would wrap to 65535 and block attacks for a long time. In
// mode 1 the value is left alone.
TEST_F(CharacterMoves, TheCoolDownRunsOutOnlyWhileWatching) {
    struct Row {
        uint8_t mode;
        uint16_t before, after;
    };
    for (const Row& r : {Row{0, 5, 3}, Row{0, 2, 0}, Row{0, 1, 0}, Row{1, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << int{r.mode} << " from " << r.before);
        const vaddr c = mover(4, r.mode);
        character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::attack_cooldown, r.before);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::attack_cooldown), r.after);
    }
}

// A member is found if it has the group type, is active, and lies within both reach and sight.
// Each failing row breaks one of these and leaves the rest intact, so the row that fails points at
// the condition.
TEST_F(CharacterMoves, TheGroupWatchTakesTheNearestPresentMemberInReachAndSight) {
    game::store(rdram, type_info(10), ti::sight_cone, 20);
    struct Row {
        const char* what;
        uint8_t type, active;
        float z;
        // The slot expected as the new target, or -1 when nothing is found and the planted target
        // 3 has to survive.
        int32_t found;
    };
    // The watcher faces -z; its reach is 160.
    const Row rows[] = {
        {"a member ahead", 12, 1, -100, 8},
        {"a member beyond the reach", 12, 1, -170, -1},
        {"a member behind", 12, 1, 100, -1},
        {"another type", 13, 1, -100, -1},
        {"a member not present", 12, 0, -100, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(6, 0);
        const vaddr member = character(8, r.type, {0, 0, r.z});
        game::store(rdram, member, cr::active, r.active);
        game::store(rdram, c, cr::yaw, uint16_t{0x4000});
        game::store(rdram, c, cr::group_key, uint8_t{11});
        game::store(rdram, c, cr::group_type, uint8_t{12});
        // 20 units of 8 make 160, which puts the member at 100 inside and the one at 170 outside.
        game::store(rdram, c, cr::group_reach, uint8_t{20});
        game::store(rdram, c, cr::target_slot, uint8_t{3});
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 11, r.found >= 0);
        EXPECT_EQ(game::load(rdram, c, cr::target_slot), r.found >= 0 ? r.found : 3);
    }
    // Of two in reach the nearer wins.
    const vaddr c = mover(6, 0);
    // Both members are in reach and in sight, at 50 and 150, so that distance decides between
    // them. The nearer one has the lower slot: taking simply the last match would end at slot 9.
    character(8, 12, {0, 0, -50});
    character(9, 12, {0, 0, -150});
    game::store(rdram, c, cr::yaw, uint16_t{0x4000});
    game::store(rdram, c, cr::group_key, uint8_t{11});
    game::store(rdram, c, cr::group_type, uint8_t{12});
    game::store(rdram, c, cr::group_reach, uint8_t{20});
    run(game::char_run_move, c);
    EXPECT_EQ(game::load(rdram, c, cr::target_slot), 8) << "a later, farther one does not replace it";
}

// When the watcher has a member key, finding a member starts two scripts: the watcher's own, and
// one on the member that targets the watcher in turn.
TEST_F(CharacterMoves, AFoundGroupMemberReactsWithItsOwnScriptAimedAtTheWatcher) {
    // Collects who was the current character at each lookup. The lookup depends on that global, so
    // it must point at the member while the member's script is found and be put back afterwards.
    std::vector<vaddr> looked_up_for;
    neighbours.fake(game::fn::char_type_find_move, [&](uint8_t* rdram, recomp_context* ctx) {
        looked_up_for.push_back(game::read_u32(rdram, game::character_data::current_character));
        // r5 carries the second argument, here the key, and r2 the return value. Returning
        // script_base plus the key matches how the other tests recognise a script.
        ctx->r2 = script_base + (U32(ctx->r5) & 0xFF);
    });
    game::store(rdram, type_info(10), ti::sight_cone, 20);
    const vaddr c = mover(6, 0);
    const vaddr member = character(8, 12, {0, 0, -100});
    game::store(rdram, c, cr::yaw, uint16_t{0x4000});
    game::store(rdram, c, cr::group_key, uint8_t{11});
    game::store(rdram, c, cr::group_type, uint8_t{12});
    game::store(rdram, c, cr::group_reach, uint8_t{20});
    game::store(rdram, c, cr::group_member_key, uint8_t{13});
    run(game::char_run_move, c);
    EXPECT_EQ(script(c), script_base + 11);
    EXPECT_EQ(game::load(rdram, c, cr::target_slot), 8);
    EXPECT_EQ(script(member), script_base + 13);
    EXPECT_EQ(game::load(rdram, member, cr::target_slot), 6);
    // Order matters as well as content: the watcher's own lookup comes first, while it is still
    // the current character.
    EXPECT_EQ(looked_up_for, (std::vector<vaddr>{c, member})) << "the member's script is looked up for its own type";
    // If the watcher were not restored here, whatever follows in the same frame would work on the
    // member.
    EXPECT_EQ(read_u32(game::character_data::current_character), c);
}

// A height limit of 0 means none, so a player 900 up is seen. Otherwise it is in units of 8: a
// limit of 2 is 16, with 15 seen and 17 not. The value 0xFF borrows the sight reach, 20 x 8 = 160,
// as the limit, with 150 seen and 170 not.
TEST_F(CharacterMoves, SpottingHonoursTheHeightLimitAndType9ELooksThroughAViewBox) {
    write_f32(md::sight_reach_default, 1e8f);
    write_f32(md::long_sight_reach, 1e6f);
    write_f32(md::spot_limit, 1e8f);
    struct Row {
        const char* what;
        uint8_t type, sight_reach, height_limit;
        float player_y;
        uint32_t held, in_view;
        bool seen;
    };
    // The row with the player 150 up and 100 across is seen with a reach of 160, although the
    // straight distance is about 180: reach and height are judged separately. Type 0x9E has a
    // reach byte of 1, only 8, so seeing a player 100 away has to come from its view box, which it
    // uses while it holds nothing.
    const Row rows[] = {
        {"no height limit", 10, 0xFF, 0, 900, 0, 0, true},
        {"within a height limit of 16", 10, 0xFF, 2, 15, 0, 0, true},
        {"above a height limit of 16", 10, 0xFF, 2, 17, 0, 0, false},
        {"within the sight reach upwards", 10, 20, 0xFF, 150, 0, 0, true},
        {"beyond the sight reach upwards", 10, 20, 0xFF, 170, 0, 0, false},
        {"type 0x9E unarmed, in its view box", 0x9E, 1, 0, 20, 0, 1, true},
        {"type 0x9E unarmed, outside its view box", 0x9E, 1, 0, 20, 0, 0, false},
        {"type 0x9E holding something sees only its own reach", 0x9E, 1, 0, 20, 1, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Replaced for each row, as the answer of the view test is one of the row's inputs.
        neighbours.fake(game::fn::view_cull_point, [&r](uint8_t*, recomp_context* ctx) { ctx->r2 = r.in_view; });
        const vaddr c = mover(5, 0);
        game::store(rdram, c, cr::type, r.type);
        game::store(rdram, type_info(r.type), ti::sight_cone, 64);
        character(0, 10, {100, r.player_y, 0});
        game::store(rdram, c, cr::sight_reach, r.sight_reach);
        game::store(rdram, c, cr::sight_height, r.height_limit);
        game::store(rdram, c, cr::held, r.held);
        game::store(rdram, c, cr::spot_key, uint8_t{9});
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 9, r.seen);
        const auto culls = calls_to(game::fn::view_cull_point);
        // Besides the outcome, the number of view tests is pinned: other types, and type 0x9E with
        // something in hand, must not make one.
        ASSERT_EQ(culls.size(), r.type == 0x9E && r.held == 0 ? 1u : 0u);
        if (!culls.empty()) {
            EXPECT_THAT(culls[0].describe(), testing::HasSubstr("x=100 y=20 z=0 radius_x=80 radius_y=80 near=0 far=4000 limit_x=320 limit_y=320"));
        }
    }
}

// Sight starts at the eye point, offset from the position, and runs along the yaw plus the head
// yaw. The heading of 0x4000 is there to be ignored, since a character may move one way while it
// faces another.
TEST_F(CharacterMoves, SpottingLooksFromTheEyePointAlongTheFacingAndHeadYaw) {
    write_f32(md::sight_reach_default, 1e8f);
    write_f32(md::spot_limit, 1e8f);
    game::store(rdram, type_info(10), ti::sight_cone, 20);
    struct Row {
        const char* what;
        int16_t eye_x, eye_z;
        int8_t head_yaw;
        bool seen;
    };
    // The watcher stands at the origin facing +x, its heading a quarter turn
    // away; the player is 100 ahead of the position.
    const Row rows[] = {
        {"the eye at the feet", 0, 0, 0, true},
        {"the eye beyond the player looks back at it", 300, 0, 0, false},
        {"the eye beside the player, the head straight", 100, 100, 0, false},
        {"the eye beside the player, the head turned to it", 100, 100, 0x40, true},
        {"the eye beside the player, the head turned away", 100, 100, -0x40, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = mover(5, 0);
        character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::heading, uint16_t{0x4000});
        game::store(rdram, c, cr::sight_reach, uint8_t{0xFF});
        // An alert key without a spot key looks through the type's plain cone, which is narrow
        // enough for the direction of the eye to matter in each row.
        game::store(rdram, c, cr::alert_key, uint8_t{6});
        game::store(rdram, c, cr::eye_point[0], r.eye_x);
        // The middle component is planted with a value no row expects to matter; the rows vary x
        // and z alone.
        game::store(rdram, c, cr::eye_point[1], int16_t{-77});
        game::store(rdram, c, cr::eye_point[2], r.eye_z);
        game::store(rdram, c, cr::head_yaw, r.head_yaw);
        run(game::char_run_move, c);
        EXPECT_EQ(script(c) == script_base + 6, r.seen);
    }

    // Type 0x9E's view box looks from its position along its facing and
    // pitch, not its heading; the box is tested against that matrix.
    neighbours.clear_calls();
    neighbours.fake(game::fn::mtx_look_at);
    neighbours.fake(game::fn::view_cull_point, 1u);
    write_f32(md::long_sight_reach, 1e8f);
    game::store(rdram, type_info(0x9E), ti::sight_cone, 20);
    const vaddr c = mover(5, 0, {10, 20, 30});
    game::store(rdram, c, cr::type, uint8_t{0x9E});
    character(0, 10, {110, 20, 30});
    game::store(rdram, c, cr::yaw, uint16_t{0x0900});
    // Far from the yaw of 0x0900, so a view built from the heading would give a different look-at
    // target.
    game::store(rdram, c, cr::heading, uint16_t{0x6000});
    game::store(rdram, c, cr::pitch, 10.0f);
    game::store(rdram, c, cr::sight_reach, uint8_t{0xFF});
    game::store(rdram, c, cr::spot_key, uint8_t{9});
    run(game::char_run_move, c);
    const vaddr v = data_area + 0x70000;
    // The outputs are passed in the order x, z, y, which is why the addresses are v, v + 8 and v +
    // 4: read back from v they form a vector in the usual order. It is 9000 long, at the yaw and
    // pitch of the character.
    call(game::vec_from_yaw16_pitch, 0x0900u, float_bits(9000.0f), float_bits(10.0f), v, v + 8, v + 4);
    const Vec3 d = game::read_vec3(rdram, v);
    const auto looks = calls_to(game::fn::mtx_look_at);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ((std::vector<float>{looks[0].f32("eye_x"), looks[0].f32("eye_y"), looks[0].f32("eye_z")}),
              (std::vector<float>{10, 20, 30}));
    // The look-at target is the position plus that vector. Comparing it exactly is possible
    // because the expected value is worked out by the same function from the same inputs.
    EXPECT_EQ((std::vector<float>{looks[0].f32("target_x"), looks[0].f32("target_y"), looks[0].f32("target_z")}),
              (std::vector<float>{10 + d.x, 20 + d.y, 30 + d.z}));
    EXPECT_EQ((std::vector<float>{looks[0].f32("up_x"), looks[0].f32("up_y"), looks[0].f32("up_z")}), (std::vector<float>{0, 1, 0}));
    const auto culls = calls_to(game::fn::view_cull_point);
    ASSERT_EQ(culls.size(), 1u);
    EXPECT_EQ(culls[0].address("m"), looks[0].address("m")) << "the box is tested against the look-at matrix";
    EXPECT_EQ(script(c), script_base + 9);
}

// Modes 4, 7 and 8 skip both easing and turn rate: heading and speed equal their targets after one
// step, and the speed update is not called.
TEST_F(CharacterMoves, SimpleSteeringTakesTheDesiredHeadingAndSpeedAtOnce) {
    neighbours.fake(game::fn::char_move_speed_update);
    for (const uint8_t mode : {uint8_t{4}, uint8_t{7}, uint8_t{8}}) {
        SCOPED_TRACE(int{mode});
        const vaddr c = mover(4, mode);
        game::store(rdram, c, cr::heading, uint16_t{0});
        game::store(rdram, c, cr::heading_target, uint16_t{0x3000});
        // Low enough that the desired heading is not aimed anew, so the planted 0x3000 is what the
        // heading must become.
        game::store(rdram, c, cr::speed_target, 0.4f);
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::heading), 0x3000);
        EXPECT_EQ(game::load(rdram, c, cr::speed), 0.4f);
        EXPECT_EQ(calls(game::fn::char_move_speed_update), 0u);
    }
}

// A sharp turn has two answers. A turning move takes over if the character has a kind of them and
// the turn exceeds the threshold in its table record; a skid starts the skid key's script if the
// turn exceeds keep_speed_turn at enough speed. Modes and distances exempt some characters.
TEST_F(CharacterMoves, ASharpTurnStartsATurningMoveOrSkids) {
    neighbours.fake(game::fn::char_start_move);
    neighbours.fake(game::fn::char_move_speed_update);
    struct Row {
        const char* what;
        uint8_t mode, kind, threshold, arrival;
        uint8_t keep_speed_turn, skid_key;
        float speed;
        bool turning_move, skids;
    };
    // The point is half a turn behind, counted as 127, so a threshold of 10 is exceeded and one of
    // 200 is not. An arrival byte of 100 covers the point 500 away, which cancels the turning move
    // on a path but not in a chase. A skid happens at speed 20 and not at 10.
    const Row rows[] = {
        {"a turn beyond the move's threshold", 0, 1, 10, 0, 200, 0, 0, true, false},
        {"a turn within the move's threshold", 0, 1, 200, 0, 200, 0, 0, false, false},
        {"no turning moves", 0, 0, 10, 0, 200, 0, 0, false, false},
        {"walking a path, the point within arrival", 0, 1, 10, 100, 200, 0, 0, false, false},
        {"chasing, the point within arrival", 1, 1, 10, 100, 200, 0, 0, true, false},
        {"a fast skid", 0, 0, 0, 0, 10, 8, 20, false, true},
        {"too slow to skid", 0, 0, 0, 0, 10, 8, 10, false, false},
        {"fleers never skid", 2, 0, 0, 0, 10, 8, 20, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = mover(4, r.mode);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        character(0, 10, {500, 0, 0});
        // Walking rows begin with target 3, so that the change to slot 0 made by a skid is
        // visible. The other modes need slot 0 from the start, because they steer by it.
        game::store(rdram, c, cr::target_slot, static_cast<uint8_t>(r.mode == 0 ? 3 : 0));
        // Records in this table are 10 bytes long. A turning_kind of 1 uses record 0, as the
        // table_index expected below shows; a kind of 0 stands for no turning moves.
        write_u8(md::turn_move_table + 10 * 0, r.threshold);
        game::store(rdram, c, cr::turning_kind, r.kind);
        game::store(rdram, c, cr::arrival_distance, r.arrival);
        game::store(rdram, type_info(10), ti::keep_speed_turn, r.keep_speed_turn);
        game::store(rdram, c, cr::skid_key, r.skid_key);
        game::store(rdram, c, cr::speed, r.speed);
        game::store(rdram, c, cr::heading, uint16_t{0x8000});
        game::store(rdram, c, cr::turn_rate, uint8_t{4});
        game::store(rdram, c, cr::speed_target, 1.0f);
        run(game::char_run_move, c);
        const auto starts = calls_to(game::fn::char_start_move);
        ASSERT_EQ(starts.size(), r.turning_move ? 1u : 0u);
        if (r.turning_move) {
            // The heading 0x8000 is 128 byte units from the target, but the size of a negative
            // difference counts one short, which gives 127.
            EXPECT_EQ(starts[0].words({"turn", "table_index"}), (std::vector<uint32_t>{127, 0})) << "a half turn, as a byte difference";
            EXPECT_EQ(game::load(rdram, c, cr::heading), 0x8000) << "the move turns it, not the step";
        }
        EXPECT_EQ(script(c) == script_base + 8, r.skids);
        if (r.skids) {
            EXPECT_EQ(game::load(rdram, c, cr::target_slot), 0);
            // A skid looks up its script under category 6.
            EXPECT_EQ(calls_to(game::fn::char_type_find_move).at(0).u32("not_read_a"), 6u);
        }
    }
}

// Move flag 4 puts an arriving character exactly on its point, in x and z. With flag 8 as well, as
// in 0xC, it takes the height of the point too, 7 in place of the 0 it would keep. Without flag 4
// the character stays where it came within range.
TEST_F(CharacterMoves, ArrivingPutsTheCharacterOnThePointWhenAsked) {
    struct Row {
        uint16_t move_flags;
        Vec3 after;
        bool placed;
    };
    for (const Row& r : {Row{4, {5, 0, 3}, true}, Row{0xC, {5, 7, 3}, true}, Row{0, {0, 0, 0}, false}}) {
        SCOPED_TRACE(r.move_flags);
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{5, 7, 3}, {100, 0, 0}});
        game::store(rdram, c, cr::move_flags, r.move_flags);
        game::store(rdram, c, cr::arrival_distance, uint8_t{2});
        game::store(rdram, c, cr::path_step, int8_t{1});
        game::store(rdram, c, cr::anim_flags, uint8_t{0x21});
        run(game::char_run_move, c);
        const Vec3 p = game::read_vec3(rdram, c + cr::pos);
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{r.after.x, r.after.y, r.after.z}));
        // Being placed sets bit 8 in the animation flags, 0x21 to 0x29, and leaves the other bits
        // as they were. A step that finds this bit set does not pitch a flyer towards its point.
        EXPECT_EQ(game::load(rdram, c, cr::anim_flags), r.placed ? 0x29 : 0x21);
        EXPECT_EQ(game::load(rdram, c, cr::path_index), 1) << "and goes on to the next point";
    }
}

// Pitch is positive downwards and closes a quarter of the gap per step, 45 / 4 = 11.25 degrees,
// unless the turn step is smaller. A turn rate of 20 allows 5120 units, about 28 degrees, and does
// not limit it; a rate of 4 allows 1024, or 5.625 degrees.
TEST_F(CharacterMoves, AFlyerPitchesTowardsItsPointByAQuarterWithinItsTurnStep) {
    struct Row {
        const char* what;
        float point_y;
        uint8_t turn_rate, turn_low, anim_flags;
        float factor, pitch_after;
    };
    // The point lies 500 ahead and 500 below or above: 45 degrees. The turn
    // step is (+0x1E5 x 256 + +0x1E7) x frame_step / 100; the facing rate
    // +0x1E6 (planted 0x11) takes no part in it.
    const Row rows[] = {
        {"a quarter of the way down", -500, 20, 0, 0, 1.0f, 11.25f},
        {"a quarter of the way up", 500, 20, 0, 0, 1.0f, -11.25f},
        {"limited by a slow turn", -500, 4, 0, 0, 1.0f, 1024 * 0.005493164f},
        {"limited at half the frame step, with the low byte", -500, 4, 0x30, 0, 0.5f, 536 * 0.005493164f},
        {"limited at a fast frame", -500, 4, 0x30, 0, 1.5f, 1608 * 0.005493164f},
        {"placed on its point", -500, 20, 0, 8, 1.0f, 0.0f},
    };
    // The factor 0.005493164 in the rows is 360 / 65536, degrees per yaw unit. With a low byte of
    // 0x30 the step is 4 x 256 + 48 = 1072, which is 536 at half the frame step and 1608 at one
    // and a half.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        frame(r.factor);
        const vaddr c = mover(4, 0);
        zone(2, 0, 0, 0, {{500, r.point_y, 0}});
        // Move flag 8 is what makes the character steer in height; the same bit lets an arriving
        // one take the height of its point.
        game::store(rdram, c, cr::move_flags, uint16_t{8});
        game::store(rdram, c, cr::turn_rate, r.turn_rate);
        game::store(rdram, c, cr::turn_step_low, r.turn_low);
        game::store(rdram, c, cr::face_turn_rate, uint8_t{0x11});
        game::store(rdram, c, cr::anim_flags, r.anim_flags);
        run(game::char_run_move, c);
        EXPECT_NEAR(game::load(rdram, c, cr::pitch), r.pitch_after, 0.01f);
    }
    frame(1.0f);
}

// The move is held back only if the lock is set and the scene names the character; either one
// alone lets it run. A pending script switch is handled before this check, so a script asked for
// during a scene is not lost.
TEST_F(CharacterMoves, ASceneKeepsItsCastOutOfTheMoveStep) {
    struct Row {
        uint8_t lock;
        uint32_t in_cast;
        bool moves;
    };
    for (const Row& r : {Row{1, 1, false}, Row{1, 0, true}, Row{0, 1, true}}) {
        SCOPED_TRACE(testing::Message() << int{r.lock} << " " << r.in_cast);
        neighbours.clear_calls();
        neighbours.fake(game::fn::scene_has_character, r.in_cast);
        write_u8(md::scene_cast_lock, r.lock);
        const vaddr c = mover(4, 0);
        game::store(rdram, c, cr::pending_key, uint8_t{5});
        run(game::char_run_move, c);
        EXPECT_EQ(script(c), script_base + 5) << "the pending switch comes first";
        EXPECT_EQ(calls(game::fn::char_move_advance), r.moves ? 1u : 0u);
    }
    write_u8(md::scene_cast_lock, 0);
}

// Separates four things a step may do: aim the desired heading, turn the heading, turn the facing,
// and pass on a speed target. Each flag holds back its own set, and the rows check all four
// together so that a flag cannot quietly hold back more.
TEST_F(CharacterMoves, StateFlagsAndTheTurningModeHoldTheSteering) {
    neighbours.fake(game::fn::char_move_speed_update);
    neighbours.fake(game::fn::char_start_move);
    const uint16_t ahead = game::fn::yaw16_from_delta(rdram, &ctx, 500.0f, 0.0f);
    struct Row {
        const char* what;
        uint8_t mode;
        uint32_t state_flags;
        float floor_speed;
        uint16_t target_after;
        bool heading_turns, facing_turns;
        float speed_target;
    };
    // Heading and facing start three eighths of a turn from the point ahead.
    const Row rows[] = {
        {"free", 0, 0, 0, ahead, true, true, 1.0f},
        {"not aiming", 0, 0x40, 0, 0x6000, false, false, 1.0f},
        {"held still", 0, 0x1, 0, ahead, false, false, 0.0f},
        {"turning frozen while slow", 0, 0x200, 2.0f, ahead, false, false, 1.0f},
        {"turning while fast enough", 0, 0x200, 3.0f, ahead, true, true, 1.0f},
        {"in a turning move: the heading turns, the facing waits", 13, 0, 0, ahead, true, false, 1.0f},
    };
    // Flag 0x40 stops the aiming, and since heading and yaw already equal the old target, nothing
    // turns. Flag 0x1 still aims but stops turning and asks for speed 0. Flag 0x200 freezes
    // turning at a turn_speed_floor of 2.0 but not at 3.0. In mode 13 the facing waits while the
    // heading turns.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = mover(4, r.mode);
        zone(2, 0, 0, 0, {{500, 0, 0}});
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::turn_speed_floor, r.floor_speed);
        game::store(rdram, c, cr::heading, uint16_t{0x6000});
        game::store(rdram, c, cr::heading_target, uint16_t{0x6000});
        game::store(rdram, c, cr::yaw, uint16_t{0x6000});
        game::store(rdram, c, cr::turn_rate, uint8_t{4});
        // Heading and facing have separate rates, so both must be nonzero; a rate of 0 would look
        // the same as a frozen turn.
        game::store(rdram, c, cr::face_turn_rate, uint8_t{4});
        game::store(rdram, c, cr::turn_enable, uint8_t{1});
        game::store(rdram, c, cr::speed_target, 1.0f);
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::heading_target), r.target_after);
        EXPECT_EQ(game::load(rdram, c, cr::heading) != 0x6000, r.heading_turns);
        EXPECT_EQ(game::load(rdram, c, cr::yaw) != 0x6000, r.facing_turns);
        ASSERT_EQ(calls(game::fn::char_move_speed_update), 1u);
        EXPECT_EQ(calls_to(game::fn::char_move_speed_update)[0].f32("target"), r.speed_target);
    }
}

// A nonzero path_length replaces the number of points when the index wraps: from 1, one step on
// gives 2 on the whole path of 4, but 0 with a length of 2. State flag 0x10 lets the index move on
// while the timer keeps its 300, so the move lasts out its time.
TEST_F(CharacterMoves, ArrivalTakesThePathLengthOverrideAndMayKeepWaiting) {
    struct Row {
        const char* what;
        uint8_t length;
        uint32_t state_flags;
        uint8_t index_after;
        uint16_t timer_after;
    };
    // Four points after the home circle; from index 1, one step on.
    const Row rows[] = {
        {"the whole path", 0, 0, 2, 0},
        {"a path of length 2", 2, 0, 0, 0},
        {"waiting on", 0, 0x10, 2, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = mover(4, 0);
        // Only the point at index 1 lies under the character. Arriving therefore also proves that
        // the index is used to pick the point.
        zone(2, 0, 0, 0, {{100, 0, 0}, {0, 0, 0}, {100, 0, 0}, {100, 0, 0}});
        game::store(rdram, c, cr::path_index, uint8_t{1});
        game::store(rdram, c, cr::path_step, int8_t{1});
        game::store(rdram, c, cr::path_length, r.length);
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::arrival_distance, uint8_t{2});
        game::store(rdram, c, cr::move_timer, uint16_t{300});
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::path_index), r.index_after);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.timer_after);
    }
}

// A spot key widens the type's cone to three times its width, 20 to 60 or 30 either side, while an
// alert key alone keeps 10 either side. The player 15 units off the facing falls between the two.
// With both keys present the spot key is the one used, under category 3.
TEST_F(CharacterMoves, AnAlertKeySpotsInTheNarrowConeUnlessAlreadyAlerted) {
    write_f32(md::sight_reach_default, 1e8f);
    write_f32(md::spot_limit, 1e8f);
    game::store(rdram, type_info(10), ti::sight_cone, 20);
    // The player lies 15 byte units off the watcher's facing.
    const float across = 100.0f * std::tan(15.0f * std::numbers::pi_v<float> / 128.0f);
    struct Row {
        const char* what;
        uint8_t spot_key, alert_key;
        uint32_t events;
        uint32_t script_key, category;
    };
    const Row rows[] = {
        {"a spot key: three times the cone", 9, 6, 0, 9, 3},
        {"an alert key alone: the cone itself", 0, 6, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = mover(5, 0);
        character(0, 10, {100, 0, -across});
        game::store(rdram, c, cr::sight_reach, uint8_t{0xFF});
        game::store(rdram, c, cr::spot_key, r.spot_key);
        game::store(rdram, c, cr::alert_key, r.alert_key);
        game::store(rdram, c, cr::alert_flags, r.events);
        run(game::char_run_move, c);
        // A script of 0 is what a freshly set up character has, so 0 here means that no switch
        // took place.
        EXPECT_EQ(script(c), r.script_key != 0 ? script_base + r.script_key : 0u);
        if (r.script_key != 0) { EXPECT_EQ(calls_to(game::fn::char_type_find_move).at(0).u32("not_read_a"), r.category); }
    }
    // Straight ahead the alert key spots, as an alert, unless already alerted.
    for (const uint32_t events : {0u, 4u}) {
        SCOPED_TRACE(events);
        neighbours.clear_calls();
        const vaddr c = mover(5, 0);
        character(0, 10, {100, 0, 0});
        game::store(rdram, c, cr::sight_reach, uint8_t{0xFF});
        game::store(rdram, c, cr::alert_key, uint8_t{6});
        game::store(rdram, c, cr::alert_flags, events);
        run(game::char_run_move, c);
        // Alert flag 4 marks a character as alerted already, and the alert key then does nothing
        // even with the player straight ahead.
        EXPECT_EQ(script(c), events == 0 ? script_base + 6 : 0u);
        if (events == 0) { EXPECT_EQ(calls_to(game::fn::char_type_find_move).at(0).u32("not_read_a"), 1u); }
    }
}

// The stored mode is translated before it is used: 14, 15 and 16 behave as chasers, and 12 steers
// by its target where 0 steers by the path. Mode 15 differs from the other chasers in not giving
// up when its target leaves the home circle.
TEST_F(CharacterMoves, RawModesMapOntoTheWorkingModes) {
    write_f32(md::chase_give_up, 0.0f);
    struct Row {
        uint8_t raw;
        bool home_checked;
    };
    // The target has left a home circle of 80: chasers give up, but raw mode 15.
    for (const Row& r : {Row{1, true}, Row{14, true}, Row{15, false}, Row{16, true}}) {
        SCOPED_TRACE(int{r.raw});
        const vaddr c = mover(4, r.raw);
        // A radius of 10 is a circle of 80, and the target at 200 is well outside it, while the
        // chaser itself stands at the centre.
        zone(2, 0, 0, 10, {{0, 0, 0}});
        character(0, 10, {200, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::move_timer, uint16_t{900});
        run(game::char_run_move, c);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.home_checked ? 0 : 900);
    }
    // Mode 12 heads for its target, mode 0 for its path point.
    for (const uint8_t mode : {uint8_t{12}, uint8_t{0}}) {
        SCOPED_TRACE(int{mode});
        const vaddr c = mover(4, mode);
        // The path point and the target lie in different directions, along z and along x, so the
        // desired heading tells which of them was used.
        zone(2, 0, 0, 0, {{0, 0, 500}});
        character(0, 10, {500, 0, 0});
        game::store(rdram, c, cr::target_slot, uint8_t{0});
        game::store(rdram, c, cr::speed_target, 1.0f);
        game::store(rdram, type_info(10), ti::keep_speed_turn, uint8_t{200});
        run(game::char_run_move, c);
        const uint16_t aim = mode == 12 ? game::fn::yaw16_from_delta(rdram, &ctx, 500.0f, 0.0f)
                                        : game::fn::yaw16_from_delta(rdram, &ctx, 0.0f, -500.0f);
        EXPECT_EQ(game::load(rdram, c, cr::heading_target), aim);
    }
}

// For functions called directly. Without a whole step around them, their return values and
// arguments can be checked on their own, and no zone or path has to be set up.
class MoveServices : public test::MotionFixture {};

// The result is the size of the turn still to make in byte units, taken before turning: 0x3000 -
// 0x1000 is 0x2000, reported as 0x20. Callers can thus judge how sharp a turn is even while state
// flag 1 keeps the heading frozen.
TEST_F(MoveServices, TheMoveTurnTellsTheDifferenceAndTurnsUnlessFrozen) {
    struct Row {
        const char* what;
        uint16_t heading, target;
        uint32_t state, step;
        uint16_t heading_after;
        uint32_t result;
    };
    // A negative difference is inverted bit by bit and not negated, so -0x100 has size 0xFF. That
    // reports as 0 in byte units and leaves the heading one short of its target, 0x0F01, in that
    // step.
    const Row rows[] = {
        {"equal yaws", 0x1000, 0x1000, 0, 0x200, 0x1000, 0},
        {"by the step", 0x1000, 0x3000, 0, 0x200, 0x1200, 0x20},
        {"the rest of a short turn", 0x1000, 0x1100, 0, 0x200, 0x1100, 1},
        {"negative counts one short", 0x1000, 0x0F00, 0, 0x200, 0x0F01, 0},
        {"frozen reports only", 0x1000, 0x3000, 1, 0x200, 0x1000, 0x20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(4);
        game::store(rdram, c, cr::heading, r.heading);
        game::store(rdram, c, cr::heading_target, r.target);
        game::store(rdram, c, cr::state_flags, r.state);
        EXPECT_EQ(call(game::char_turn_to_move_target, c, r.step), r.result);
        EXPECT_EQ(game::load(rdram, c, cr::heading), r.heading_after);
    }
    // A turn acceleration lets the turn rate change by at most a step's
    // share of it: 50 x 100 / 100 on the last rate 0x100.
    frame(1.0f);
    const vaddr c = character(4);
    game::store(rdram, c, cr::heading, 0x1000);
    game::store(rdram, c, cr::heading_target, 0x3000);
    game::store(rdram, c, cr::turn_change_limit, 50);
    game::store(rdram, c, cr::last_heading_step, int16_t{0x100});
    EXPECT_EQ(call(game::char_turn_to_move_target, c, 0x200u), 0x20u);
    // The wanted step of 0x200 is held to the last one plus 50: 0x100 + 0x32 = 0x132. The step
    // actually made is stored, as the next call limits itself against it.
    EXPECT_EQ(game::load(rdram, c, cr::heading), 0x1132);
    EXPECT_EQ(game::load(rdram, c, cr::last_heading_step), 0x132);
    // Now the target lies on the other side, and the last step is planted as a small negative one,
    // so the limit is tested in that direction too.
    game::store(rdram, c, cr::heading_target, 0x0F00);
    game::store(rdram, c, cr::last_heading_step, int16_t{-0x10});
    call(game::char_turn_to_move_target, c, 0x200u);
    // Turning back: held to -0x10 - 50 = -0x42, whose size counts one short.
    EXPECT_EQ(game::load(rdram, c, cr::heading), 0x1132 - 0x41);
    EXPECT_EQ(game::load(rdram, c, cr::last_heading_step), -0x41);
}

// The animation rate has four sources. A turning move goes first and uses its own turning rate;
// then flag bit 7 selects the stored rate value; a slow character, or one on the floor with move
// flag 0x10, takes the rate passed in; otherwise it follows from the speed.
TEST_F(MoveServices, AMoveAnimationsRateComesFromItsRateBytesTheSpeedOrTheTurningRate) {
    write_f32(md::move_rate_scale, 0.01f);
    write_f32(md::move_rate_offset, 0.25f);
    write_f32(md::move_rate_extra, 0.5f);
    write_f32(md::turning_rate_scale, 0.02f);
    struct Row {
        const char* what;
        uint8_t flags;  // +0x246; the low byte is 0x2C: a rate value of 300 with bit 0
        float speed, height;
        uint16_t move_flags;
        uint8_t mode;
        float rate;
    };
    // The stored rate value has 9 bits, bit 0 of the flags above the low byte: 256 + 0x2C = 300,
    // and x 0.01 makes 3.0. In the rows by speed, 0.75 is the offset 0.25 plus the extra 0.5, and
    // flag bit 5 leaves out the extra.
    const Row rows[] = {
        {"bit 7: the rate value", 0x81, 20.0f, 0.0f, 0, 0, 3.0f},
        {"slow: the given rate", 0x01, 1.0f, 5.0f, 0, 0, 0.5f},
        {"grounded with move flag 4: the given rate", 0x01, 20.0f, 0.0f, 0x10, 0, 0.5f},
        {"move flag 4 in the air: by the speed", 0x01, 20.0f, 5.0f, 0x10, 0, 5.0f / 30.0f + 0.75f},
        {"by the speed", 0x01, 20.0f, 0.0f, 0, 0, 5.0f / 30.0f + 0.75f},
        {"by the speed, bit 5 drops the extra", 0x21, 20.0f, 0.0f, 0, 0, 5.0f / 30.0f + 0.25f},
        {"a turning move: the turning rate", 0x81, 20.0f, 0.0f, 0, 13, 0.1f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(4);
        game::store(rdram, c, cr::scale_x, 2.0f);
        game::store(rdram, c, cr::move_anim_flags, r.flags);
        game::store(rdram, c, cr::move_rate_low, 0x2C);
        game::store(rdram, c, cr::speed, r.speed);
        game::store(rdram, c, cr::floor_dist, r.height);
        game::store(rdram, c, cr::move_flags, r.move_flags);
        game::store(rdram, c, cr::move_mode, r.mode);
        // Bit 7 does not belong to the value: 0x85 counts as 5, and 5 x 0.02 gives the 0.1 of the
        // last row.
        game::store(rdram, c, cr::turning_rate, 0x85);
        // The blend is a signed byte and has to arrive as -3.0; read as unsigned it would be 253.
        game::store(rdram, c, cr::move_blend, int8_t{-3});
        game::store(rdram, c, cr::move_anim, 61);
        call(game::char_move_anim_start, c, float_bits(0.5f));
        ASSERT_EQ(calls(game::fn::char_set_animation), 1u);
        const test::DeclaredCall start = calls_to(game::fn::char_set_animation)[0];
        EXPECT_EQ(start.u32("id"), 61u);
        EXPECT_FLOAT_EQ(start.f32("rate"), r.rate);
        EXPECT_EQ(start.f32("blend"), -3.0f);
    }
}

// A record holds two limits, at bytes 2 and 7, and three pairs of animations for turns to the
// negative and the positive side. The limits are strict: a size of 10 still uses the first pair
// and 11 the second, 40 the second and 41 the third.
TEST_F(MoveServices, TurningMovesTakeTheirSizeByStrictThresholds) {
    const vaddr entry = md::turn_move_table + 10 * 2;
    // The animation numbers are all different, so each expected value names one byte: 31 and 32
    // for small turns, 51 and 52 for middle ones, 81 and 82 for large ones, the negative side
    // first.
    const uint8_t record[10] = {5, 0, 10, 31, 32, 51, 52, 40, 81, 82};
    for (uint32_t i = 0; i < 10; i++) write_u8(entry + i, record[i]);
    struct Row {
        uint32_t size;
        uint16_t target;  // heading 0: 0x0100 lies to the positive side
        uint16_t anim;
    };
    for (const Row& r : {Row{10, 0x0100, 32}, Row{11, 0x0100, 52}, Row{40, 0xFF00, 51}, Row{41, 0x0100, 82}, Row{41, 0xFF00, 81},
                         Row{3, 0xFF00, 31}}) {
        const vaddr c = character(4);
        game::store(rdram, c, cr::move_script, 0x80700010);
        game::store(rdram, c, cr::heading_target, r.target);
        game::store(rdram, c, cr::state_flags, 0xF);
        call(game::char_start_move, c, r.size, 2u);
        EXPECT_EQ(game::load(rdram, c, cr::move_anim), r.anim) << r.size << " " << r.target;
        // The script pointer moves back by 5 bytes, from 0x80700010 to 0x8070000B.
        EXPECT_EQ(game::load(rdram, c, cr::move_script), 0x8070000Bu);
        EXPECT_EQ(game::load(rdram, c, cr::move_mode), 13);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), 20000);
        // Bits 0x2 and 0x8 are cleared and the others kept; starting from 0xF shows both.
        EXPECT_EQ(game::load(rdram, c, cr::state_flags), 0x5u);
        EXPECT_EQ(game::load(rdram, c, cr::heading_target), 0);
    }
    // An animation byte of 0xFF starts nothing.
    write_u8(entry + 4, 0xFF);
    const vaddr c = character(4);
    game::store(rdram, c, cr::move_script, 0x80700010);
    game::store(rdram, c, cr::heading_target, 0x0100);
    call(game::char_start_move, c, 3u, 2u);
    EXPECT_EQ(game::load(rdram, c, cr::move_script), 0x80700010u);
    EXPECT_EQ(game::load(rdram, c, cr::move_mode), 0);
    EXPECT_EQ(game::load(rdram, c, cr::heading_target), 0x0100);
}

// With these flags the animation runs at rate 0, and its frame is set from the position in the
// music instead, so the two cannot drift apart. A position of 8192 on an animation of 40 frames
// comes out as frame 30.
TEST_F(MoveServices, AMusicSyncedMoveTakesItsFrameFromTheMusic) {
    const vaddr c = character(4);
    const vaddr state = data_area + 0x50000;
    game::store(rdram, c, cr::anim_state, state);
    game::store(rdram, state, game::anim_state::frame_count, 40.0f);
    game::store(rdram, c, cr::move_anim_flags, 0xFF);
    game::store(rdram, c, cr::move_anim, 77);
    game::store(rdram, c, cr::speed, 20.0f);
    write_u8(md::music_track, 2);
    write_u32(md::music_positions + 128, 8192);
    call(game::char_move_anim_start, c, float_bits(0.5f));
    ASSERT_EQ(calls(game::fn::char_set_animation), 1u);
    const test::DeclaredCall start = calls_to(game::fn::char_set_animation)[0];
    EXPECT_EQ(start.u32("id"), 77u);
    EXPECT_EQ(start.f32("rate"), 0.0f);
    EXPECT_EQ(game::load(rdram, state, game::anim_state::frame), 30.0f);
    // A negative music position leaves the frame alone.
    write_u32(md::music_positions + 128, 0xFFFFFFFF);
    // A frame of 3 differs from the 30 computed before, so a negative position that was used after
    // all would show.
    game::store(rdram, state, game::anim_state::frame, 3.0f);
    call(game::char_move_anim_start, c, float_bits(0.5f));
    EXPECT_EQ(game::load(rdram, state, game::anim_state::frame), 3.0f);
}

// The timer moves on by 2 before it is compared with 10: a rider that had 7 is at 9 and still
// waits, one that had 8 is at 10 and moves. Type 10 moves from the start, which shows that the
// wait belongs to the two types.
TEST_F(MoveServices, LinkedRidersOfTypes87And140WaitTheirFirstTenUnits) {
    write_f32(md::link_settled_fraction, 1.0f);
    struct Row {
        uint8_t type;
        uint16_t timer;
        bool frozen;
    };
    for (const Row& r : {Row{87, 7, true}, Row{87, 8, false}, Row{140, 0, true}, Row{140, 8, false}, Row{10, 0, false}}) {
        const vaddr owner = character(2, 10, {100, 0, 0});
        (void)owner;
        const vaddr c = character(4, r.type);
        // A link is stored as 100 plus a slot, so 102 ties the character to the owner in slot 2,
        // and 0 remains free to mean no link.
        game::store(rdram, c, cr::link_back, 102);
        game::store(rdram, c, cr::move_timer, r.timer);
        call(game::char_follow_owner, c);
        const float x = game::load(rdram, c, cr::pos[0]);
        // The owner stands at x 100, so any step towards it leaves 0, and an x of exactly 0 means
        // that the rider did not move.
        EXPECT_EQ(x == 0.0f, r.frozen) << int(r.type) << " " << r.timer;
        EXPECT_EQ(game::load(rdram, c, cr::hit_immunity), 30) << "a linked character cannot be hit";
        // The timer also runs while the rider waits; otherwise it would never reach 10.
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.timer + 2);
    }
}

// Adds an owner and a linked follower to the direct calls. The numbers are chosen so that a result
// shows where it came from: an animation id contains both its variant and its action entry, and
// the owner's place, height and floor all differ.
class Following : public MoveServices {
protected:
    // The owner in slot 2 at (100, 30, 50) facing yaw 0x4000 (a half-length
    // direction vector: 40 ahead is (0, 0, -20)); its model height is 70.
    // The follower in slot 4 at the origin, 40 behind its owner's front,
    // with a height offset of 2.5 (only whole units count).
    void SetUp() override {
        MoveServices::SetUp();
        write_u8(md::frame_ticks8, 2);
        // The settled fraction, for place, and the lean fraction differ, so that using one for the
        // other gives a different result.
        write_f32(md::link_settled_fraction, 0.5f);
        write_f32(md::link_lean_fraction, 0.25f);
        write_u16(model + 0x25A, 70);
        // Action entries 13, 36 and 57: variant k plays 1000 x (k + 1) + the
        // entry at rate (50 + 10k) / 100.
        for (uint32_t n : {13u, 36u, 57u}) {
            // An entry holds its variants 4 bytes apart, the animation id at 0x0A and a rate in
            // hundredths at 0x0C. Variant 1 of entry 13 is therefore id 2013 at rate 0.6.
            const vaddr e = actions + game::char_action::size * n;
            for (uint32_t k = 0; k < 3; k++) {
                write_u16(e + 0x0A + 4 * k, static_cast<uint16_t>(1000 * (k + 1) + n));
                write_u8(e + 0x0C + 4 * k, static_cast<uint8_t>(50 + 10 * k));
            }
        }
    }
    vaddr owner(uint32_t kind = 2, uint16_t anim = 0) {
        const vaddr o = character(2, 10, {100, 30, 50}, kind);
        game::store(rdram, o, cr::yaw, uint16_t{0x4000});
        game::store(rdram, o, cr::joints, model);
        game::store(rdram, o, cr::anim_id, anim);
        game::store(rdram, o, cr::lean_angle, 30.0f);
        game::store(rdram, o, cr::floor_y, 33.0f);
        return o;
    }
    vaddr follower(uint8_t type, uint16_t timer) {
        const vaddr c = character(4, type);
        write_u32(game::character_data::char_anim_tables + 4 * type, table);
        // The action list pointer is stored in front of the animation table, at a negative offset
        // from the address the type's entry points to. The table must not be placed at the very
        // start of its area.
        write_u32(table - game::anim_entry::action_list, actions);
        game::store(rdram, c, cr::link_back, 102);
        // The distance ahead of the owner. The owner's direction vector has half length, so 40
        // moves the place by 20, from z 50 to z 30.
        game::store(rdram, c, cr::move_countdown, 40);
        // The height offset in hundredths; 250 is cut to 2 whole units, not rounded.
        game::store(rdram, c, cr::action_timer, int16_t{250});
        game::store(rdram, c, cr::move_timer, timer);
        game::store(rdram, c, cr::lean_angle, 10.0f);
        game::store(rdram, c, cr::speed, 9.0f);
        // Marks a mode that was left alone: 77 must survive in the rows that do not set one.
        game::store(rdram, c, cr::link_arg, 77u);
        slot_is_current(4);
        return c;
    }
    static constexpr vaddr model = data_area + 0x64000, table = data_area + 0x65010, actions = data_area + 0x66000;
};

// The follower moves a fraction of the way to its place. Early on this is the link time over 50: a
// timer of 10 becomes 12, so x is 100 x 12 / 50 = 24 and z is 30 x 12 / 50 = 7.2. Once settled the
// fixed fraction 0.5 applies, and a room change puts it straight onto the place.
TEST_F(Following, AFollowerClosesOnItsPlaceByAFractionAndTakesItsHeightFromTheOwnersModel) {
    struct Row {
        const char* what;
        uint8_t type;
        uint16_t timer;
        uint32_t owner_kind;
        bool joints, snap;
        Vec3 at;
        float lean;
    };
    // The height is not eased but set: 70 from the owner's model plus the offset. For type 19 the
    // distance of 204 is halved to 102, so its place is at z 50 - 102 = -52, and half of that is
    // -26. With a kind-21 owner the lean closes a quarter of the gap, 10 + (30 - 10) / 4 = 15.
    const Row rows[] = {
        {"early: 12 fiftieths, the height growing over 14 units", 10, 10, 2, true, false, {24, 70 + 2 * 12 / 14.0f, 7.2f}, 10},
        {"settled: the settled fraction, the whole height", 10, 30, 2, true, false, {50, 72, 15}, 10},
        {"a room change snaps it", 10, 10, 2, true, true, {100, 70 + 2 * 12 / 14.0f, 30}, 10},
        {"before 7 units: the height stays", 10, 4, 2, true, false, {12, 0, 3.6f}, 10},
        {"an owner without model data: the height stays", 10, 30, 2, false, false, {50, 0, 15}, 10},
        {"type 19: 204 ahead, no lean", 19, 30, 2, true, false, {50, 72, -26}, 0},
        {"type 14: no lean", 14, 30, 2, true, false, {50, 72, 15}, 0},
        {"a kind-21 owner: on top of it, leaning with it", 10, 30, 21, true, false, {50, 20, 25}, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr o = owner(r.owner_kind);
        if (!r.joints) game::store(rdram, o, cr::joints, 0u);
        const vaddr c = follower(r.type, r.timer);
        // Written for each row, since a flag left over from the row that snaps would carry the
        // later ones to their place at once.
        write_u8(md::room_change_snap, r.snap);
        call(game::char_follow_owner, c);
        EXPECT_NEAR(game::load(rdram, c, cr::pos[0]), r.at.x, 1e-3);
        EXPECT_NEAR(game::load(rdram, c, cr::pos[1]), r.at.y, 1e-3);
        EXPECT_NEAR(game::load(rdram, c, cr::pos[2]), r.at.z, 1e-3);
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::lean_angle), r.lean);
        const bool rides = r.owner_kind == 21;
        // A character riding a kind-21 owner gives up its own speed; other followers keep theirs,
        // although their position is set for them.
        EXPECT_EQ(game::load(rdram, c, cr::speed), rides ? 0.0f : 9.0f);
        if (rides) { EXPECT_EQ(game::load(rdram, c, cr::yaw), 0x4000) << "faces as its owner"; }
        EXPECT_EQ(game::load(rdram, c, cr::floor_y), 33.0f) << "the owner's floor";
        EXPECT_EQ(game::load(rdram, c, cr::gravity), 4.5f);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), 0.0f);
    }
}

// The animation comes from action entry 13, or 36 or 57 in special cases, and the variant from
// what the owner is playing. The same choice decides whether the follower counts as carried, which
// mode goes into link_arg, and whether the owner's animation frame is copied to it.
TEST_F(Following, TheFollowAnimationAndCarriedMarkComeFromTheTypeTheOwnersAnimationOrItsWater) {
    struct Row {
        const char* what;
        uint8_t type;
        uint16_t owner_anim;
        uint32_t owner_kind;
        uint8_t water;
        float floor_dist;
        uint32_t anim;
        float rate, blend;
        uint32_t mode;
        bool carried, copies;
    };
    // The variant follows the owner's animation: for type 87, 278 picks variant 1 and 279 variant
    // 2, while 276 switches to entry 36. For a kind-21 owner the follower's height decides: at 150
    // above the floor it plays variant 1, at 50 variant 0 without a blend.
    const Row rows[] = {
        {"another type: action 13, uncarried", 10, 0, 2, 0, 0, 1013, 0.5f, 5, 77, false, false},
        {"type 87 on 276: action 36", 87, 276, 2, 0, 0, 1036, 0.5f, 5, 9, true, true},
        {"type 87 on 278: variant 1", 87, 278, 2, 0, 0, 2013, 0.6f, 5, 9, true, true},
        {"type 87 on 279: variant 2", 87, 279, 2, 0, 0, 3013, 0.7f, 5, 9, true, true},
        {"type 140 on 422: variant 1", 140, 422, 2, 0, 0, 2013, 0.6f, 5, 4, true, true},
        {"type 140 on 423: variant 2", 140, 423, 2, 0, 0, 3013, 0.7f, 5, 4, true, true},
        {"type 168 on 433: variant 2", 168, 433, 2, 0, 0, 3013, 0.7f, 5, 9, true, false},
        {"type 169 on 432: variant 1", 169, 432, 2, 0, 0, 2013, 0.6f, 5, 9, true, false},
        {"type 94 on 638: variant 1, blend 16", 94, 638, 2, 0, 0, 2013, 0.6f, 16, 9, true, false},
        {"type 94 on 646: variant 2", 94, 646, 2, 0, 0, 3013, 0.7f, 16, 9, true, false},
        {"a player owner in water: carried, variant 1", 10, 0, 1, 3, 0, 2013, 0.6f, 5, 4, true, false},
        {"a kind-21 owner, high up: action 57's variant 1", 10, 0, 21, 0, 150, 2057, 0.6f, 5, 77, false, false},
        {"a kind-21 owner, low: no blend", 10, 0, 21, 0, 50, 1057, 0.5f, 0, 77, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr o = owner(r.owner_kind, r.owner_anim);
        game::store(rdram, o, cr::water, r.water);
        const vaddr c = follower(r.type, 30);
        game::store(rdram, c, cr::floor_dist, r.floor_dist);
        // Planted with a slot that is not the owner's, so that both results show: 3 when carried,
        // and a clearing to 0 when not.
        game::store(rdram, c, cr::owner, 9);
        game::store(rdram, c, cr::catch_flags, 0x10);
        call(game::char_follow_owner, c);
        const auto start = calls_to(game::fn::char_set_animation);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0].address("character"), c);
        EXPECT_EQ(start[0].u32("id"), r.anim);
        EXPECT_FLOAT_EQ(start[0].f32("rate"), r.rate);
        EXPECT_EQ(start[0].f32("blend"), r.blend);
        EXPECT_EQ(game::load(rdram, c, cr::link_arg), r.mode);
        EXPECT_EQ(game::load(rdram, c, cr::owner), r.carried ? 3 : 0) << "the owner's slot + 1";
        // Being carried adds bit 4 and keeps the 0x10 that was there.
        EXPECT_EQ(game::load(rdram, c, cr::catch_flags), r.carried ? 0x14 : 0x10);
        const auto copies = calls_to(game::fn::char_anim_frame_copy);
        ASSERT_EQ(copies.size(), r.copies ? 1u : 0u);
        if (r.copies) {
            // The copy runs from the owner's slot to the follower's, not the other way round.
            EXPECT_EQ(copies[0].u32("from"), 2u);
            EXPECT_EQ(copies[0].u32("to"), 4u);
        }
    }
}

// Early in the link the height offset h is scaled by t / 14: h x (t / 14),
// which is not (h x t) / 14 in single precision (h 3, t 8).
TEST_F(Following, TheEarlyHeightIsTheOffsetScaledByTheLinkTimesShare) {
    // The model height is taken out because adding 70 would round away the last bits of the
    // product, and the two orders of calculation could no longer be told apart.
    write_u16(model + 0x25A, 0);
    owner();
    const vaddr c = follower(10, 6);
    game::store(rdram, c, cr::action_timer, int16_t{399});
    call(game::char_follow_owner, c);
    // An exact comparison on purpose: 399 hundredths give 3 whole units, and the timer of 6 has
    // become 8. A tolerance would accept either order of multiplying and dividing.
    EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 3.0f * (8.0f / 14.0f));
}

// The follower turns at rate 16 towards the owner's facing plus its byte
// offset, wrapped to 16 bits.
TEST_F(Following, TheFollowerTurnsToTheOwnersFacingPlusItsOffset) {
    neighbours.fake(game::fn::char_turn_towards);
    const vaddr o = owner();
    game::store(rdram, o, cr::yaw, uint16_t{0x6000});
    const vaddr c = follower(10, 30);
    game::store(rdram, c, cr::link_yaw, uint8_t{0xC0});
    call(game::char_follow_owner, c);
    const auto turns = calls_to(game::fn::char_turn_towards);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].words({"character", "rate", "target"}), (std::vector<uint32_t>{c, 16, 0x2000}));
}

// Who can be latched onto, and what latching does to the player.
TEST_F(MoveServices, LatchingNeedsAFreeGroundedPlayerAndStopsIt) {
    // The player stands in slot 2, so the count has to be 3 for that slot to be among the players
    // looked at.
    write_u8(game::character_data::player_count, 3);
    struct Row {
        const char* what;
        std::function<void(vaddr p, vaddr c)> arrange;
        bool links;
    };
    const Row rows[] = {
        {"a free player", [](vaddr, vaddr) {}, true},
        {"already carrying", [this](vaddr p, vaddr) { game::store(rdram, p, cr::link, uint8_t{104}); }, false},
        {"grabbed", [this](vaddr p, vaddr) { game::store(rdram, p, cr::landing_marker, uint8_t{1}); }, false},
        {"not of the player kind", [this](vaddr p, vaddr) { game::store(rdram, p, cr::class_word, 2u); }, false},
        {"in an action", [this](vaddr p, vaddr) { game::store(rdram, p, cr::action_hold, uint8_t{3}); }, false},
        {"no player number", [this](vaddr p, vaddr) { game::store(rdram, p, cr::player, cr::not_a_player); }, false},
        {"dead", [this](vaddr p, vaddr) { game::store(rdram, p, cr::life, uint8_t{0}); }, false},
        {"the player in the air", [this](vaddr p, vaddr) { game::store(rdram, p, cr::floor_dist, 3.0f); }, false},
        {"the driven character in the air", [this](vaddr, vaddr c) { game::store(rdram, c, cr::floor_dist, 3.0f); }, false},
        {"the player carrying", [this](vaddr p, vaddr) { game::store(rdram, state_of(p), ps::carry_state, uint8_t{1}); }, false},
        {"the driven character linked itself", [this](vaddr, vaddr c) { game::store(rdram, c, cr::link_back, uint8_t{101}); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr p = player(2);
        game::store(rdram, p, cr::speed, 7.0f);
        // The speed and swing rate start nonzero, so the zeros expected after latching are real
        // changes.
        game::store(rdram, state_of(p), ps::swing_rate, int16_t{99});
        const vaddr c = character(6, 10);
        slot_is_current(6);
        game::store(rdram, c, cr::alert_flags, 8u);
        game::store(rdram, c, cr::action_hold, uint8_t{0xFE});
        write_u32(md::touch_mask, 1u << 2);
        // Comes last, so that it overrides the state just set up, in which latching would succeed.
        r.arrange(p, c);
        call(game::char_try_link_player, c);
        ASSERT_EQ(calls(game::fn::char_link_to), r.links ? 1u : 0u);
        if (!r.links) continue;
        EXPECT_EQ(calls_to(game::fn::char_link_to)[0].words({"character", "slot"}), (std::vector<uint32_t>{c, 2}));
        // The player's side of the link uses the same form, 100 plus the slot of the character
        // that latched on, here 6.
        EXPECT_EQ(game::load(rdram, p, cr::link), 106);
        EXPECT_EQ(game::load(rdram, p, cr::speed), 0.0f);
        EXPECT_EQ(game::load(rdram, state_of(p), ps::swing_rate), 0);
    }
}

// Covers the latching character's side: it must have touched that player, have alert flag 8, and
// be in an action, which type 87 is excused from. A thrown player is refused. Types 168 and 169
// look at the player's team in opposite ways: 169 refuses a player with one, 168 a player without.
TEST_F(MoveServices, ADrivenCharacterLatchesOntoAPlayerItTouched) {
    write_u8(game::character_data::player_count, 2);
    struct Row {
        const char* what;
        uint32_t touched, events;
        uint8_t type, hold, thrown, team;
        bool links;
    };
    const Row rows[] = {
        {"touched, in an action", 1u << 1, 8, 10, 0xFE, 0, 0, true},
        {"not touched", 0, 8, 10, 0xFE, 0, 0, false},
        {"not allowed to latch", 1u << 1, 0, 10, 0xFE, 0, 0, false},
        {"idle without the idle flag", 1u << 1, 8, 10, 0, 0, 0, false},
        {"idle type 87", 1u << 1, 8, 87, 0, 0, 0, true},
        {"the player is thrown", 1u << 1, 8, 10, 0xFE, 1, 0, false},
        {"type 169 and a team", 1u << 1, 8, 169, 0xFE, 0, 1, false},
        {"type 168 and no team", 1u << 1, 8, 168, 0xFE, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr p = player(1);
        game::store(rdram, state_of(p), ps::thrown, r.thrown);
        game::store(rdram, p, cr::team, r.team);
        const vaddr c = character(6, r.type);
        slot_is_current(6);
        game::store(rdram, c, cr::alert_flags, r.events);
        game::store(rdram, c, cr::action_hold, r.hold);
        // The mask has one bit per slot, so slot 1 is bit 1; a mask of 0 means that nobody was
        // touched.
        write_u32(md::touch_mask, r.touched);
        call(game::char_try_link_player, c);
        ASSERT_EQ(calls(game::fn::char_link_to), r.links ? 1u : 0u);
        // A refusal must leave the player's link at 0, since a link set without the matching
        // char_link_to call would tie the player to a character that does not hold it.
        EXPECT_EQ(game::load(rdram, p, cr::link), r.links ? 106 : 0);
        if (r.links) { EXPECT_EQ(calls_to(game::fn::char_link_to)[0].u32("slot"), 1u); }
    }
}

} // namespace
