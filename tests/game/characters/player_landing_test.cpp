// The player's landing: the swimming surface, owned players, the landing
// kinds and dives, slides into characters, bounces, the ground-frame count
// and what a hard landing leaves behind.
#include <gtest/gtest.h>

#include "game/characters/anim_state.h"
#include "game/effects/break_pieces.h"
#include "motion_fixture.h"

namespace player_landing_test {

using game::float_bits;
using game::vaddr;
namespace md = game::motion_data;
namespace cr = game::character_record;
namespace ps = game::player_state;

// Shared set-up for the landing tests: fixed tuning values, a standard falling player, and helpers
// that run one landing and read back the animation it started. Each test overrides fields of the
// player before land and then compares memory and recorded calls, so a field not overridden keeps
// the value given here.
class PlayerLanding : public test::MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        // The tuning values are sums of powers of two, so the products expected below are exact in
        // float and can be compared with EXPECT_EQ. A speed of 8 becomes 4 by this factor, for
        // example.
        write_f32(md::swim_deep_speed, 0.5f);
        write_f32(md::swim_deep_damping, 0.75f);
        write_f32(md::swim_deep_gravity, 0.125f);
        write_f32(md::swim_surface_gravity, 0.375f);
        write_f32(md::slide_landing_speed, 0.5f);
        write_f32(md::hover_height, 30.0f);
        // Scales the running speed in a braking bounce: 12 becomes 3 and 8 becomes 2. The vertical
        // rebound does not use it.
        write_f32(md::bounce_damping, 0.25f);
        // The slot being updated decides the frame mark a slide landing leaves, so tests start
        // from a known one; the slide test sets its own for each row.
        slot_is_current(2);
    }
    // A player half a unit below the floor at 1.0, falling from 5 above it,
    // running at 8 with no landing kind asked for.
    vaddr touching_down(float h0 = 5.0f) {
        // h0 is the height above the floor stored before the landing, not the present one. Above 0
        // the player counts as arriving from the air; 0 means it already stood there, although y
        // is below the floor in both cases.
        const vaddr c = player(0, {0, 0.5f, 0});
        game::store(rdram, c, cr::floor_dist, h0);
        // Equal to the floor height land uses by default, so the fall has no height and stays an
        // ordinary landing. The hard landing test stores 700 instead.
        game::store(rdram, c, cr::fall_start_y, 1.0f);
        game::store(rdram, c, cr::speed, 8.0f);
        game::store(rdram, c, cr::speed_y, -3.0f);
        // Not zero, so the player counts as moving on. With 0 and no flags the landing would pick
        // the standing still kind, stance 16, and stop it.
        game::store(rdram, c, cr::speed_target, 3.0f);
        game::store(rdram, c, cr::gravity, 1.5f);
        // 0x77 here and 0x66 below are values no landing in these tests writes, so finding them
        // afterwards proves that the byte was left alone.
        game::store(rdram, c, cr::landing_stance, uint8_t{0x77});
        game::store(rdram, c, cr::landing_marker, uint8_t{0x66});
        return c;
    }
    // The floor height goes in as the bit pattern of the float, because the call takes it as an
    // integer word.
    void land(vaddr c, float floor = 1.0f) { call(game::player_landing, c, float_bits(floor)); }
    // The animation started, 0 for none; its other words are the landing's own.
    uint32_t started(vaddr c) {
        // Reads every start recorded since the last clear_calls, so a loop has to clear the calls
        // before each row or the count of one fails. The checks on the other words are tied to
        // rate 1.0; a start at another rate cannot be read through this helper.
        const auto starts = calls_to(game::fn::char_set_animation);
        if (starts.empty()) return 0;
        EXPECT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].address("character"), c);
        EXPECT_EQ((std::vector<float>{starts[0].f32("rate"), starts[0].f32("blend"), starts[0].f32("start"), starts[0].f32("loop")}),
                  (std::vector<float>{1.0f, 2.0f, 0.0f, 0.0f}));
        EXPECT_EQ(starts[0].u32("hold"), 0u);
        return starts[0].u32("id");
    }
};

// The level is water_y less 34. Above it nothing changes; below it the fall is damped and gravity
// replaced, and a fast dive also cuts the running speed; at the level only a fast rise is limited.
TEST_F(PlayerLanding, ASwimmingPlayerIsHeldAtTheSurface) {
    struct Row {
        const char* what;
        float y, vy, floor;
        // deep_water starts at 1 and motion_state at 3 in every row. The state goes to 2 when the
        // water takes hold, but stays 1 in a dive; the motion state drops to 0 at a sink of 20 and
        // stays at 3 for a sink of 5.
        uint8_t deep_after, motion_after;
        // Damping multiplies the sink by 0.75: -20 gives -15. Past 25 the speed is first set to
        // -30, so -40 and -25.5 both end at -22.5, and the running speed halves from 8 to 4. At
        // the level a rise of 15 is cut to 10 while 5 passes unchanged.
        float vy_after, gravity_after, speed_after, floor_dist_after, fall_start_after;
    };
    // The surface at 60: the level 34 below it is 26.
    const Row rows[] = {
        {"70 above the level", 96.0f, -5.0f, -100.0f, 1, 3, -5.0f, 1.5f, 8.0f, 196.0f, 500.0f},
        {"rising at 18", 30.0f, 18.0f, -100.0f, 1, 3, 18.0f, 1.5f, 8.0f, 130.0f, 500.0f},
        {"below the level, sinking slowly", 20.0f, -5.0f, -100.0f, 2, 3, -3.75f, 0.125f, 8.0f, 120.0f, 500.0f},
        {"below the level, sinking", 20.0f, -20.0f, -100.0f, 2, 0, -15.0f, 0.125f, 8.0f, 120.0f, 500.0f},
        {"below the level, diving", 20.0f, -40.0f, -100.0f, 1, 0, -22.5f, 0.125f, 4.0f, 120.0f, 500.0f},
        {"below the level, diving just past 25", 20.0f, -25.5f, -100.0f, 1, 0, -22.5f, 0.125f, 4.0f, 120.0f, 500.0f},
        {"at the level, rising fast", 26.0f, 15.0f, -100.0f, 2, 3, 10.0f, 0.375f, 8.0f, 126.0f, 500.0f},
        {"at the level, rising slowly", 26.0f, 5.0f, -100.0f, 2, 3, 5.0f, 0.375f, 8.0f, 126.0f, 500.0f},
        {"under the floor", 20.0f, -5.0f, 50.0f, 2, 3, -3.75f, 0.125f, 8.0f, 0.0f, 50.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = player(0, {0, r.y, 0});
        game::store(rdram, state_of(c), ps::deep_water, uint8_t{1});
        game::store(rdram, c, cr::water_y, 60.0f);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::gravity, 1.5f);
        game::store(rdram, c, cr::speed, 8.0f);
        // Far from every y and floor in the table, so a rewritten fall start shows. It is replaced
        // only in the last row, where y 20 is under the floor at 50.
        game::store(rdram, c, cr::fall_start_y, 500.0f);
        game::store(rdram, c, cr::motion_state, uint8_t{3});
        land(c, r.floor);
        EXPECT_EQ(game::load(rdram, state_of(c), ps::deep_water), r.deep_after);
        EXPECT_EQ(game::load(rdram, c, cr::motion_state), r.motion_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        // The distance is y less the floor and never negative: 96 over a floor at -100 gives 196,
        // while 20 under a floor at 50 gives 0.
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), r.floor_dist_after);
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), r.fall_start_after);
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), r.y) << "a swimmer is not put on the floor";
    }
}

TEST_F(PlayerLanding, AnOwnedPlayerIsOnlyKeptAboveTheFloor) {
    // One height on each side of the floor at 0: -5 is lifted to it and 4 stays where it is.
    for (float y : {-5.0f, 4.0f}) {
        SCOPED_TRACE(y);
        neighbours.clear_calls();
        const vaddr c = player(0, {0, y, 0});
        game::store(rdram, c, cr::owner, uint8_t{3});
        game::store(rdram, c, cr::fall_start_y, 500.0f);
        game::store(rdram, c, cr::speed_y, -9.0f);
        game::store(rdram, c, cr::gravity, 1.5f);
        land(c, 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), y < 0 ? 0.0f : y);
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), y < 0 ? 0.0f : y);
        // Only the correction resets the fall start; an owned player above the floor keeps the 500
        // it had. Speed and gravity stay as they were in both cases, so no landing has been run.
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), y < 0 ? 0.0f : 500.0f);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), -9.0f);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), 1.5f);
        EXPECT_TRUE(neighbours.calls().empty());
    }
}

// Each row changes one condition of the choice. The stance shows which kind was taken, 0x77
// meaning none, and the checks after it cover what a landing does whether or not a kind was
// chosen.
TEST_F(PlayerLanding, TheLandingKindFollowsTheFlagsAndTheHeldItem) {
    struct Row {
        const char* what;
        // 0x10 asks for a stop, but 0x40 beside it wins and lets the player run on. 0x20 drops the
        // animation and keeps the kind. 0x08 hovers only together with 0x80; alone it just blocks
        // the slide.
        uint8_t flags;
        float h0, speed_target;
        // A phase of 1 or 3 suppresses the kind and 2 allows it. The held value changes only the
        // animation, so both held rows still end with stance 8 at full speed.
        uint8_t awareness, held, phase, movement;
        uint8_t stance_after;
        float speed_after;
        uint32_t anim;
        // The marker is 5 for the stop and 0 for the other arrivals from the air; it keeps 0x66
        // from the floor and in a hover. The flags restart at 1 unless 0x80 is set, which keeps
        // them less 0x02: 0x92 becomes 0x90.
        uint8_t marker_after, flags_after;
    };
    const Row rows[] = {
        {"stopping", 0x12, 5.0f, 3.0f, 0, 0, 0, 0, 13, 0.0f, 0x36, 5, 1},
        {"running on", 0x50, 5.0f, 3.0f, 0, 0, 0, 0, 8, 8.0f, 0x36, 0, 1},
        {"sliding", 0x04, 5.0f, 3.0f, 0, 0, 0, 0, 20, 4.0f, 0x36, 0, 1},
        {"standing still", 0x00, 5.0f, 0.0f, 0, 0, 0, 0, 16, 0.0f, 0x36, 0, 1},
        {"moving on: no kind", 0x00, 5.0f, 3.0f, 0, 0, 0, 0, 0x77, 8.0f, 0, 0, 1},
        {"aware of another: no kind", 0x00, 5.0f, 0.0f, 0x83, 0, 0, 0, 0x77, 8.0f, 0, 0, 1},
        {"0x08 blocks the slide", 0x0C, 5.0f, 3.0f, 0, 0, 0, 0, 0x77, 8.0f, 0, 0, 1},
        {"cushioned", 0x50, 5.0f, 3.0f, 0, 0x21, 0, 0, 8, 8.0f, 0x19D, 0, 1},
        {"held kind 0x25", 0x50, 5.0f, 3.0f, 0, 0x25, 0, 0, 8, 8.0f, 0xD8, 0, 1},
        {"drawing an item", 0x10, 5.0f, 3.0f, 0, 0, 1, 0, 0x77, 8.0f, 0, 0, 1},
        {"putting it away", 0x10, 5.0f, 3.0f, 0, 0, 3, 0, 0x77, 8.0f, 0, 0, 1},
        {"holding it", 0x10, 5.0f, 3.0f, 0, 0, 2, 0, 13, 0.0f, 0x36, 5, 1},
        {"in special movement", 0x10, 5.0f, 3.0f, 0, 0, 0, 0x81, 0x77, 8.0f, 0, 0, 1},
        {"from below 1.0", 0x10, 0.9f, 3.0f, 0, 0, 0, 0, 0x77, 8.0f, 0, 0, 1},
        {"from the floor", 0x10, 0.0f, 3.0f, 0, 0, 0, 0, 0x77, 8.0f, 0, 0x66, 1},
        {"0x20: no animation", 0x30, 5.0f, 3.0f, 0, 0, 0, 0, 13, 0.0f, 0, 5, 1},
        {"0x80 keeps the byte", 0x92, 5.0f, 3.0f, 0, 0, 0, 0, 13, 0.0f, 0x36, 5, 0x90},
        {"hovering", 0x88, 5.0f, 3.0f, 0, 0, 0, 0, 0x77, 8.0f, 0, 0x66, 0x88},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The neighbours record calls across rows, and started expects no more than one start.
        neighbours.clear_calls();
        const vaddr c = touching_down(r.h0);
        const vaddr state = state_of(c);
        game::store(rdram, c, cr::landing_flags, r.flags);
        game::store(rdram, c, cr::speed_target, r.speed_target);
        game::store(rdram, c, cr::awareness, r.awareness);
        game::store(rdram, state, ps::action_kind, r.held);
        game::store(rdram, state, ps::action_phase, r.phase);
        game::store(rdram, state, ps::movement_mode, r.movement);
        // 9 is a marker again: the air mark is cleared only on arrival from the air, the ledge
        // state below on every touch-down.
        game::store(rdram, state, ps::air_mark, uint8_t{9});
        game::store(rdram, c, cr::ledge_state, uint8_t{9});
        land(c);
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), r.stance_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        EXPECT_EQ(started(c), r.anim);
        EXPECT_EQ(game::load(rdram, c, cr::landing_marker), r.marker_after);
        EXPECT_EQ(game::load(rdram, c, cr::landing_flags), r.flags_after);
        // Every touch-down out of water.
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 1.0f);
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), 1.0f);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), 5.0f);
        EXPECT_EQ(game::load(rdram, c, cr::ledge_state), 0);
        EXPECT_EQ(game::load(rdram, state, ps::landing_mark), 4);
        // This depends on h0 alone, so a drop from 0.9 counts as coming from the air even though
        // it is too low for a landing kind.
        EXPECT_EQ(game::load(rdram, state, ps::landing_kind), r.h0 > 0.0f ? 1 : 0);
        EXPECT_EQ(game::load(rdram, state, ps::air_mark), r.h0 > 0.0f ? 0 : 9);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), -4.0f);
        // Tests the flags after the landing, not before. The 0x0C row began with 0x08 but ends at
        // 1, so it rests on the floor; only the 0x88 row is held at the hover height of 30.
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), r.flags_after & 8 ? 30.0f : 0.0f);
    }
}

// Animations 0x3B and 0x3C mark a dive. It replaces whatever kind the flags asked for, and the
// floor material picks the voice and the animation.
TEST_F(PlayerLanding, ADiveLandsByTheFloorMaterial) {
    struct Row {
        const char* what;
        uint16_t anim_now;
        // Bits above the material number are ignored: 0x2B is 43, and its low five bits give 11,
        // one of the soft materials.
        uint32_t floor_word;
        uint8_t flags;
        uint32_t voice, anim;
    };
    const Row rows[] = {
        {"soft 10", 0x3B, 10, 0, 0x1B8, 200},
        {"soft 19", 0x3C, 19, 0, 0x1B8, 200},
        {"soft 11 under other bits", 0x3B, 0x2B, 0, 0x1B8, 200},
        {"splash 1", 0x3B, 1, 0, 0xA7, 200},
        {"splash 17", 0x3C, 17, 0, 0xA7, 200},
        {"hard 3", 0x3B, 3, 0, 0xA7, 0x27},
        {"over a landing kind", 0x3B, 3, 0x10, 0xA7, 0x27},
        {"without its animation", 0x3B, 10, 0x20, 0x1B8, 0},
        {"another animation", 0x3D, 10, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = touching_down();
        game::store(rdram, c, cr::anim_id, r.anim_now);
        game::store(rdram, c, cr::floor_word, r.floor_word);
        game::store(rdram, c, cr::landing_flags, r.flags);
        land(c);
        const auto voices = calls_to(game::fn::char_voice_sound);
        // An assertion rather than an expectation, because voices[0] is read further down; a wrong
        // count ends the test, including the rows still to come.
        ASSERT_EQ(voices.size(), r.voice != 0 ? 1u : 0u);
        EXPECT_EQ(started(c), r.anim);
        // Without a dive there is no voice call to look at, and the stance, marker and flags are
        // not those of a dive.
        if (r.voice == 0) continue;
        EXPECT_EQ(voices[0].u32("id"), r.voice);
        EXPECT_EQ(voices[0].address("character"), c);
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), 0xFF);
        EXPECT_EQ(game::load(rdram, c, cr::landing_marker), 0xFE);
        // The same byte follows from starting flags of 0, 0x10 and 0x20, so a dive sets it
        // outright instead of editing what was there.
        EXPECT_EQ(game::load(rdram, c, cr::landing_flags), 0x90);
    }
}

// A slide ends in animation 0x4B with the speed at 0, whatever it hits. A character with a slide
// key is sent to that key; otherwise the player makes sound 0x19.
TEST_F(PlayerLanding, ASlideLandingSendsTheCharacterItRunsIntoItsKey) {
    struct Row {
        const char* what;
        // into is the slot number plus one, with 0 for nothing: 7 means the character in slot 6
        // made below. 27 lies past the range and is treated like 0, although slot 6 still has a
        // key.
        uint8_t into, key;
        uint32_t current;
        bool sent;
        uint8_t frame_mark;
    };
    const Row rows[] = {
        {"into a character with a key", 7, 9, 2, true, 1},
        {"into one without", 7, 0, 2, false, 1},
        {"into nothing", 0, 9, 2, false, 1},
        {"past the last slot", 27, 9, 2, false, 1},
        {"slot 4 updating", 7, 9, 4, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        slot_is_current(r.current);
        const vaddr o = character(6);
        game::store(rdram, o, cr::slide_key, r.key);
        // The key and script are stored afresh for each row, so a change made by an earlier row
        // cannot pass for one made by this landing.
        game::store(rdram, o, cr::default_key, uint8_t{3});
        game::store(rdram, o, cr::move_script, 0x80611110u);
        const vaddr c = touching_down();
        // State 2 marks the slide, and the landing clears it to 0 again.
        game::store(rdram, c, cr::landing_state, uint8_t{2});
        game::store(rdram, c, cr::stood_char, r.into);
        game::store(rdram, c, cr::anim_id, uint16_t{0x3B});  // no dive after a slide
        game::store(rdram, c, cr::landing_flags, uint8_t{0x44});
        land(c);
        EXPECT_EQ(game::load(rdram, o, cr::default_key), r.sent ? r.key : 3);
        // Sending a character also clears its script, and both must stay unchanged when nothing is
        // sent.
        EXPECT_EQ(game::load(rdram, o, cr::move_script), r.sent ? 0u : 0x80611110u);
        const auto once = calls_to(game::fn::char_sound_once);
        ASSERT_EQ(once.size(), r.sent ? 0u : 1u);
        if (!r.sent) {
            EXPECT_EQ(once[0].u32("id"), 0x19u);
            EXPECT_EQ(once[0].address("character"), c);
        }
        const auto starts = calls_to(game::fn::char_set_animation);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].u32("id"), 0x4Bu);
        EXPECT_EQ(calls(game::fn::char_voice_sound), 0u);
        EXPECT_EQ(game::load(rdram, c, cr::speed), 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), 0xFF);
        EXPECT_EQ(game::load(rdram, c, cr::landing_marker), 0xFF);
        EXPECT_EQ(game::load(rdram, c, cr::landing_state), 0);
        // 0x44 loses only the 0x40 bit; an ordinary landing would have put 1 here.
        EXPECT_EQ(game::load(rdram, c, cr::landing_flags), 0x04) << "a slide does not reset the flags";
        EXPECT_EQ(game::load(rdram, state_of(c), ps::frame_mark), r.frame_mark);
    }
}

// These effects need an arrival from the air. The last row sets a surface kind, special movement
// and a fast fall together, yet from the floor it keeps speed 30 and the knock-back.
TEST_F(PlayerLanding, AfterTheFallTheSurfaceTheKnockBackAndTheBounce) {
    struct Row {
        const char* what;
        uint8_t surface, keep_knock, movement, hold_brake;
        uint32_t state_flags;
        float h0, speed, vy;
        // A bounce returns half the falling speed, at most 28: -30 gives 15, while -80 would give
        // 40 and is cut. State flag 0x80 turns it into -20. A surface kind caps the running speed
        // at 20 and also keeps the knock-back.
        float speed_after, vy_after, knock_after;
    };
    const Row rows[] = {
        {"a surface kind limits the speed", 1, 0, 0, 0, 0, 5.0f, 30.0f, -3.0f, 20.0f, -4.0f, 5.0f},
        {"a surface kind, slower", 1, 0, 0, 0, 0, 5.0f, 12.0f, -3.0f, 12.0f, -4.0f, 5.0f},
        {"the knock-back ends", 0, 0, 0, 0, 0, 5.0f, 12.0f, -3.0f, 12.0f, -4.0f, 0.0f},
        {"the knock-back kept", 0, 1, 0, 0, 0, 5.0f, 12.0f, -3.0f, 12.0f, -4.0f, 5.0f},
        {"special movement bounces", 0, 0, 1, 0, 0, 5.0f, 12.0f, -30.0f, 12.0f, 15.0f, 0.0f},
        {"a braking bounce", 0, 0, 1, 2, 0, 5.0f, 12.0f, -30.0f, 3.0f, 15.0f, 0.0f},
        {"at most 28 up", 0, 0, 1, 0, 0, 5.0f, 12.0f, -80.0f, 12.0f, 28.0f, 0.0f},
        {"pushed down instead", 0, 0, 1, 0, 0x80, 5.0f, 12.0f, -30.0f, 12.0f, -20.0f, 0.0f},
        {"a slow fall does not bounce", 0, 0, 1, 2, 0, 5.0f, 12.0f, -10.0f, 12.0f, -4.0f, 0.0f},
        {"from the floor: none of it", 1, 0, 1, 0, 0, 0.0f, 30.0f, -30.0f, 30.0f, -4.0f, 5.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The surface kind is global and not part of the player, so each row has to write it, 0
        // included, or the previous row's value would remain.
        write_u8(game::turning_data::surface_kind, r.surface);
        const vaddr c = touching_down(r.h0);
        game::store(rdram, c, cr::keep_knock, r.keep_knock);
        game::store(rdram, state_of(c), ps::movement_mode, r.movement);
        game::store(rdram, c, cr::hold_brake, r.hold_brake);
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::speed, r.speed);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::knock_vel[0], 5.0f);
        game::store(rdram, c, cr::knock_vel[1], 5.0f);
        land(c);
        EXPECT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ((std::vector<float>{game::load(rdram, c, cr::knock_vel[0]), game::load(rdram, c, cr::knock_vel[1])}),
                  (std::vector<float>(2, r.knock_after)));
    }
}

// With action_hold at 3 the player is put on the floor and its vertical speed settled, but no
// landing kind, slide or knock-back handling runs.
TEST_F(PlayerLanding, AHeldLandingOnlySettles) {
    struct Row {
        uint32_t state_flags;
        uint8_t hold_brake;
        float vy, vy_after, speed_after;
    };
    // Without a bounce the fall ends at 0, not at the usual -4. The bounce needs no special
    // movement here: -30 gives 15, and the brake cuts 8 to 2. Flag 0x80 pushes down at -20 even
    // from a slow fall of -5.
    for (const Row& r : {Row{0, 0, -9.0f, 0.0f, 8.0f}, Row{0, 1, -30.0f, 15.0f, 2.0f}, Row{0x80, 0, -5.0f, -20.0f, 8.0f}}) {
        SCOPED_TRACE(r.vy);
        neighbours.clear_calls();
        const vaddr c = touching_down();
        game::store(rdram, c, cr::action_hold, uint8_t{3});
        // The slide state, the flags and the zero target speed would each select a landing if the
        // hold did not come first; the unchanged stance and state below show that none did.
        game::store(rdram, c, cr::landing_state, uint8_t{2});
        game::store(rdram, c, cr::landing_flags, uint8_t{0x70});
        game::store(rdram, c, cr::speed_target, 0.0f);
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::hold_brake, r.hold_brake);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::knock_vel[0], 5.0f);
        game::store(rdram, c, cr::motion_state, uint8_t{3});
        land(c);
        EXPECT_EQ(game::load(rdram, c, cr::motion_state), 0);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        EXPECT_TRUE(neighbours.calls().empty()) << "no animation, sound or dust";
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), 0x77);
        EXPECT_EQ(game::load(rdram, c, cr::landing_marker), 0x66);
        EXPECT_EQ(game::load(rdram, c, cr::landing_state), 2);
        EXPECT_EQ(game::load(rdram, c, cr::knock_vel[0]), 5.0f);
        // 0x70 less 0x40 and 0x20; the request in 0x10 survives the held landing.
        EXPECT_EQ(game::load(rdram, c, cr::landing_flags), 0x10);
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 1.0f);
    }
}

// A count of 0 starts at 10 when the heading is close to the facing and at 0 otherwise, and this
// landing then adds one, giving 11 or 1. A slow player is turned to its facing first, so it starts
// at 10.
TEST_F(PlayerLanding, TheGroundFramesCountFromTheHeadingAndStopInTheAir) {
    struct Row {
        const char* what;
        uint8_t frames;
        float speed;
        // The offset is taken round the circle: 0x5F00 lies 0x4F00 past the facing, and 0xC100
        // lies 0x4F00 before it once the 16 bits wrap. Both are close; 0x6000, at 0x5000, is not.
        // A count already running leaves the heading alone.
        uint16_t heading;
        // The height that matters is y less the floor at 1.0, so 21 is exactly 20 above and keeps
        // the count, while 21.5 clears it.
        float y;
        uint8_t frames_after;
        uint16_t heading_after;
    };
    // The facing is 0x1000.
    const Row rows[] = {
        {"slow: faces its way, starts at 10", 0, 8.0f, 0x7000, 0.5f, 11, 0x1000},
        {"within 0x4F of the facing", 0, 12.0f, 0x5F00, 0.5f, 11, 0x5F00},
        {"0x50 off", 0, 12.0f, 0x6000, 0.5f, 1, 0x6000},
        {"0x4F off the other way", 0, 12.0f, 0xC100, 0.5f, 11, 0xC100},
        {"counting", 5, 8.0f, 0x7000, 0.5f, 6, 0x7000},
        {"at most 250", 250, 8.0f, 0x7000, 0.5f, 250, 0x7000},
        {"20 above", 9, 8.0f, 0x7000, 21.0f, 9, 0x7000},
        {"more than 20 above", 9, 8.0f, 0x7000, 21.5f, 0, 0x7000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = touching_down();
        game::store(rdram, c, cr::pos[1], r.y);
        game::store(rdram, c, cr::player_ground_frames, r.frames);
        game::store(rdram, c, cr::speed, r.speed);
        game::store(rdram, c, cr::heading, r.heading);
        game::store(rdram, c, cr::yaw, uint16_t{0x1000});
        land(c);
        EXPECT_EQ(game::load(rdram, c, cr::player_ground_frames), r.frames_after);
        EXPECT_EQ(game::load(rdram, c, cr::heading), r.heading_after);
    }
}

TEST_F(PlayerLanding, InWaterTheFallStartFollowsThePlayer) {
    // Above the floor: the fall start is where the player is.
    vaddr c = touching_down();
    game::store(rdram, c, cr::water, uint8_t{2});
    game::store(rdram, c, cr::pos[1], 40.0f);
    land(c);
    EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), 40.0f);
    EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 39.0f);
    // Touching down: put on the floor, nothing else.
    c = touching_down();
    game::store(rdram, c, cr::water, uint8_t{2});
    game::store(rdram, c, cr::player_ground_frames, uint8_t{4});
    land(c);
    EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 1.0f);
    EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 0.0f);
    EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), 1.0f);
    EXPECT_EQ(game::load(rdram, c, cr::gravity), 1.5f) << "no landing push out of water";
    EXPECT_EQ(game::load(rdram, c, cr::speed_y), -3.0f);
    EXPECT_EQ(game::load(rdram, c, cr::player_ground_frames), 4);
    // A landing out of water writes 4 here.
    EXPECT_EQ(game::load(rdram, state_of(c), ps::landing_mark), 0);
    EXPECT_EQ(game::load(rdram, state_of(c), ps::landing_kind), 1) << "from the air";
}

// A fall from 700 to the floor at 1 is a hard landing. The floor and the player's protection
// decide the animation, its rate, the life lost and the recovery.
TEST_F(PlayerLanding, HardLandingsBySurfaceProtectionAndWhatTheyLeave) {
    write_f32(md::hard_landing_rate, 0.5f);
    struct Row {
        const char* what;
        uint32_t floor_word;
        uint8_t type, held, death_phase;
        // Only the ordinary floor rows run at the tuned 0.5; soft floors and the cushion play at
        // 1.0. In the dying row the value is never compared.
        float rate;
        uint32_t anim, voice;
        // Life starts at 6 and one point is lost where nothing softens the fall. Recovery is
        // separate from that: a soft floor spares the life but still takes 30, against 10 for type
        // 0x75 and the cushion.
        uint8_t life_after, recovery;
    };
    const Row rows[] = {
        {"a soft floor", 0x2000, 0, 0, 0, 1.0f, 200, 0x1B8, 6, 30},
        {"the floor word 0x13", 0x13, 0, 0, 0, 1.0f, 200, 0x1B8, 6, 30},
        {"an ordinary floor", 0x03, 0, 0, 0, 0.5f, 0x27, 0, 5, 30},
        {"type 0x75, not lethal", 0x03, 0x75, 0, 0, 0.5f, 9, 0, 6, 10},
        {"held kind 0x25", 0x03, 0, 0x25, 0, 0.5f, 0x1AA, 0, 5, 30},
        {"cushioned", 0x03, 0, 0x21, 0, 1.0f, 0x19D, 0, 6, 10},
        {"dying: no hard landing", 0x03, 0, 0, 1, 0.0f, 0, 0, 6, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u32(md::current_room, 1);
        const vaddr c = player(0, {0, 0, 0}, r.type);
        const vaddr state = state_of(c);
        game::store(rdram, c, cr::floor_dist, 5.0f);
        game::store(rdram, c, cr::fall_start_y, 700.0f);
        game::store(rdram, c, cr::floor_word, r.floor_word);
        game::store(rdram, c, cr::heading, uint16_t{0x2345});
        game::store(rdram, c, cr::yaw, uint16_t{0x0BED});
        // All bits are set, 0x20 among them, and the animation still starts, unlike in an ordinary
        // landing.
        game::store(rdram, c, cr::landing_flags, uint8_t{0xFF});
        // A slide is pending as well, but the hard landing comes first: the animation is the row's
        // own and not 0x4B.
        game::store(rdram, c, cr::landing_state, uint8_t{2});
        // Not zero, yet this value does not hold the landing back as 3 does in the held test; it
        // is cleared instead.
        game::store(rdram, c, cr::action_hold, uint8_t{0xFE});
        game::store(rdram, c, cr::speed_y, -30.0f);
        game::store(rdram, state, ps::action_kind, r.held);
        game::store(rdram, state, ps::death_phase, r.death_phase);
        game::store(rdram, state, ps::ladder, uint8_t{4});
        land(c, 1.0f);
        EXPECT_EQ(game::load(rdram, c, cr::life), r.life_after);
        const auto voices = calls_to(game::fn::char_voice_sound);
        ASSERT_EQ(voices.size(), r.voice != 0 ? 1u : 0u);
        if (r.voice != 0) {
            EXPECT_EQ(voices[0].u32("id"), r.voice);
        }
        // Read directly because started insists on rate 1.0.
        const auto starts = calls_to(game::fn::char_set_animation);
        if (r.anim == 0) {
            EXPECT_TRUE(starts.empty());
            // The ladder byte is cleared only by a hard landing, so the 4 still there shows that a
            // dying player did not get one.
            EXPECT_EQ(game::load(rdram, state, ps::ladder), 4);
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].u32("id"), r.anim);
        EXPECT_EQ(starts[0].f32("rate"), r.rate);
        EXPECT_EQ(game::load(rdram, state, ps::ladder), 0);
        EXPECT_EQ(game::load(rdram, state, ps::landing_kind), 2);
        EXPECT_EQ(game::load(rdram, c, cr::landing_recovery), r.recovery);
        EXPECT_EQ(game::load(rdram, c, cr::action_hold), 0);
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), 0xFF);
        EXPECT_EQ(game::load(rdram, c, cr::landing_marker), 0xFE);
        EXPECT_EQ(game::load(rdram, c, cr::landing_flags), 0x89) << "0xFF less 0x02, kept to 0x8B";
        EXPECT_EQ(game::load(rdram, c, cr::heading), 0x0BED);
        EXPECT_EQ(game::load(rdram, c, cr::landing_state), 0);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), -4.0f);
        // 0x80 and 0x08 are still set in the flags, but a hard landing rests on the floor and does
        // not hover at 30.
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 0.0f);
    }
}

} // namespace player_landing_test
