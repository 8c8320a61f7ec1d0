/*
 * Drives the door, sign, hatch, eased-swing and effect-alpha handlers against console memory and
 * checks the angle, state and speed they leave on the object. A test first plants the constants
 * its handler reads and installs the neighbour fakes it needs, then sets the object's words, runs
 * the handler one call at a time and reads back the object and the recorded calls. For doors and
 * hatches the state runs 0 shut, 1 shutting, 2 opening, 3 open. The object's update words are
 * shared storage whose meaning depends on the handler: update_state is a door's command but the
 * eased swing's acceleration. Recorded calls pile up across runs in a test, so loops that count
 * them clear them first.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/setpieces/hatches.h"
#include "game/setpieces/hinged_doors.h"
#include "game/audio/positioned_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/setpiece_links.h"
#include "setpiece_fixture.h"
#include "game/emitters/effect_table.h"
#include "game/framework/colour_blends.h"
#include "game/lights/quad_effects.h"

namespace setpiece_test {

namespace hd = game::hatch_data;

// Door kind k with sound row 3 (opening 21, closing 22).
uint32_t hinged(int16_t kind) { return (static_cast<uint32_t>(static_cast<uint16_t>(kind)) << 16) | 3; }

// Row 3 of the sound table starts at byte 36, so rows are 12 bytes long, with the opening id in
// the first halfword and the closing id in the next. It must match the 3 that hinged() puts in the
// low half of the params.
void plant_hinged_sounds(SetPieceFixture& f) {
    game::write_u16(f.console(), at::door_sound_table + 36, 21);
    game::write_u16(f.console(), at::door_sound_table + 38, 22);
}

TEST_F(SetPieceHandlers, HingedDoorsOpenToTheirLimitsByKind) {
    plant_hinged_sounds(*this);
    struct Case {
        int16_t kind;
        uint32_t axis;
        float rest, open;
    };
    // Each row names the axis the kind turns on and its two limits. Opening may lower the angle
    // (kind 3 goes from 300 down to 260) and may end below zero without wrapping (kind 0 ends at
    // -110). The comparisons are exact, so the handler has to land on the limit and not step over
    // it.
    const Case cases[] = {{0, 2, 0.0f, -110.0f}, {2, 1, 10.0f, 90.0f}, {3, 1, 300.0f, 260.0f},
                          {4, 1, 100.0f, 20.0f}, {6, 1, 100.0f, 18.0f}, {7, 1, 100.0f, 30.0f},
                          {8, 1, 10.0f, 80.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        neighbours.clear_calls();
        // update_state_a takes on the command once it has been handled, so it is set to 0 here to
        // make command 1 count as a change. The opening sound hangs on that change, which is why
        // it is heard once and not on each frame.
        object().params(hinged(c.kind)).state(0).u32(db::update_state_a, 0).u32(db::update_state, 1).angle(c.axis, c.rest);
        int frames = 0;
        while (object().state() != 3 && frames < 200) {
            run(game::func_1511E780);
            frames++;
        }
        EXPECT_EQ(object().angle(c.axis), c.open);
        EXPECT_EQ(object_sounds(), (ObjectSounds{{21, 24000, 200, 2500, 0}}));  // once, on the change
        object().u32(db::update_state, 0);
        // The frame count carries over from the opening loop, so closing has at least 200 frames
        // of its own. The bounds only stop a door that never arrives from hanging the test; the
        // angle checks then report it.
        while (object().state() != 0 && frames < 400) {
            run(game::func_1511E780);
            frames++;
        }
        EXPECT_EQ(object().angle(c.axis), c.rest);
        EXPECT_EQ(object_sounds(), (ObjectSounds{{21, 24000, 200, 2500, 0}, {22, 24000, 200, 2500, 0}}));
    }
}

TEST_F(SetPieceHandlers, HingedDoorCommandOtherThanZeroOrOneOpensSilentlyInOneTick) {
    plant_hinged_sounds(*this);
    // Command 7 stands for any value besides 0 and 1. The door skips state 2 and the swing: a
    // single call takes it from 10 straight to 90 and state 3.
    object().params(hinged(2)).state(0).u32(db::update_state, 7).angle(1, 10.0f);
    run(game::func_1511E780);
    EXPECT_EQ(object().state(), 3u);
    EXPECT_EQ(object().angle(1), 90.0f);
    EXPECT_TRUE(object_sounds().empty());
}

TEST_F(SetPieceHandlers, HingedKindsWithoutMotionStillKeepTheirState) {
    // These kinds have no angle to move, yet command 1 still puts them in state 2 and is still
    // stored in update_state_a. That word is reset on each pass because the previous kind left it
    // at 1.
    for (int16_t kind : {int16_t{1}, int16_t{5}, int16_t{9}, int16_t{14}}) {
        object().params(hinged(kind)).state(0).u32(db::update_state_a, 0).u32(db::update_state, 1).angle(1, 10.0f);
        run(game::func_1511E780);
        EXPECT_EQ(object().state(), 2u);
        EXPECT_EQ(object().angle(1), 10.0f);
        EXPECT_EQ(object().u32(db::update_state_a), 1u);
    }
}

TEST_F(SetPieceHandlers, SwingingSignGustsStepThePhaseBackByOneOrFive) {
    namespace hg = game::hinged_door_data;
    write_f32(hg::swing_phase_10_11, 1.0f);
    write_f32(hg::kind10_drift, 0.5f);
    write_f32(hg::gust_threshold, 3.0f);
    write_f32(hg::gust_step, 0.25f);
    uint32_t draw = 4;
    // The random draw sets the strength of a gust: a draw of 4 gives five steps back and a draw of
    // 0 gives one. The lambda holds draw by reference, so changing the variable later changes what
    // the handler receives.
    neighbours.fake(game::fn::rand_u32, [&draw](uint8_t*, recomp_context* c) { c->r2 = draw; });
    object().params(hinged(10)).f32(db::update_state_b, 2.0f);
    run(game::func_1511E780);  // 2 + 0.5 + 1 = 3.5 passes 3: five steps back
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), 3.5f - 1.25f);
    // The angle comes from the phase before the gust pulls it back: sin(3.5), not sin(2.25). The
    // gust therefore shows in the angle only from the next call on.
    EXPECT_NEAR(object().angle(2), 10.0f * std::sin(3.5f), 0.01f);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{hg::gust_sound, 8000, 150, 600, 0}}));
    draw = 0;
    // Kind 11 has no drift, so it starts half a unit higher to reach the same phase: 2.5 + 1 =
    // 3.5. That passes 3, and a draw of 0 takes one step of 0.25 off, leaving 3.25.
    object().params(hinged(11)).f32(db::update_state_b, 2.5f);
    run(game::func_1511E780);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), 3.5f - 0.25f);
}

// Kinds 12 and 13 hang below a constant angle and have no gusts; kind 12
// drifts further each call.
TEST_F(SetPieceHandlers, OffsetSignsSwingAboutTheirConstantWithoutGusts) {
    namespace hg = game::hinged_door_data;
    write_f32(hg::swing_phase_12_13, 1.0f);
    // The other pair's phase step is set to 4 so that reading the wrong constant would show: kind
    // 13 would end at 6 and not at 3.
    write_f32(hg::swing_phase_10_11, 4.0f);
    write_f32(hg::kind12_drift, 0.5f);
    write_f32(hg::gust_threshold, 3.0f);
    // The offset is stored as a 64-bit double, unlike the float constants around it, so its bits
    // go in whole.
    write_u64(hg::sign_offset, std::bit_cast<uint64_t>(90.0));
    struct Case {
        int16_t kind;
        float phase;
    } const cases[] = {{12, 3.5f}, {13, 3.0f}};
    // Kind 12 goes 2 + 1 + 0.5 = 3.5, which is past the planted gust threshold of 3, and still
    // neither steps back nor makes a sound.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        object().params(hinged(c.kind)).f32(db::update_state_b, 2.0f);
        run(game::func_1511E780);
        EXPECT_FLOAT_EQ(object().f32(db::update_state_b), c.phase);
        EXPECT_NEAR(object().angle(2), 90.0f - 10.0f * std::sin(c.phase), 0.01f);
    }
    EXPECT_TRUE(object_sounds().empty());
}

void plant_hatch_data(SetPieceFixture& f) {
    uint8_t* r = f.console();
    game::write_f32(r, hd::restitution, 0.3f);
    game::write_f32(r, hd::acceleration, 0.02f);
    game::write_f32(r, hd::kick_to_open, 0.5f);
    game::write_f32(r, hd::kick_to_shut, -0.5f);
    game::write_f32(r, hd::rest_factor, 100.0f);
}

TEST_F(SetPieceHandlers, HatchFallsOpenCappedAtTenWithAPuffEveryBounce) {
    plant_hatch_data(*this);
    neighbours.fake(game::fn::setpiece_link_update);
    // The low part of the params is the open angle, 120 degrees. The 255 in bits 16 to 23 comes
    // back as the tag of each puff, and the position 1, 2, 3 reappears in the puffs and the
    // sounds.
    object().params((0xFFu << 16) | 120).state(2).position(1, 2, 3);
    float fastest = 0.0f;
    int frames = 0;
    size_t bounces = 0;
    while (object().state() != 3 && frames < 300) {
        // A bounce leaves no flag behind, so it is recognised by comparing the speed on both sides
        // of one call. A start speed of zero is left out, since a hatch that has not moved cannot
        // have hit its stop.
        const float v_before = object().f32(db::update_state_b);
        run(game::swing_hatch_update);
        frames++;
        fastest = std::max(fastest, std::fabs(object().f32(db::update_state_b)));
        const float v_after = object().f32(db::update_state_b);
        // A bounce reverses the speed by the restitution, or ends the swing.
        if (v_before != 0.0f && (v_after == -v_before * 0.3f || object().state() == 3)) bounces++;
    }
    EXPECT_EQ(object().state(), 3u);
    EXPECT_EQ(object().angle(2), 120.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::setpiece_link_update).at(0).words({"object", "command"}),
              (std::vector<uint32_t>{object().at, 1}))
        << "its links follow the hatch each frame";
    EXPECT_EQ(fastest, 10.0f);
    ASSERT_GE(bounces, 2u);
    // The impact that ends the swing puffs as well, while the sounds do not follow the bounces:
    // there is one at the start and one for the whole opening.
    EXPECT_EQ(neighbours.count(game::fn::effect_class13_create), bounces);
    const auto puff = neighbours.calls_to(game::fn::effect_class13_create)[0];
    EXPECT_EQ((std::vector<uint32_t>{puff.u32("x"), puff.u32("y"), puff.u32("z"), puff.u32("tag")}),
              (std::vector<uint32_t>{1, 2, 3, 255}));
    EXPECT_EQ(puff.f32("scale"), 0.15f);
    const auto sounds = neighbours.calls_to(game::fn::sound_play_3d);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].u32("id"), static_cast<uint32_t>(hd::opening_sound));
    EXPECT_EQ(sounds[1].u32("id"), static_cast<uint32_t>(hd::open_sound));
    // Each at the hatch's place, at its own level and reach.
    for (const auto& sound : sounds) {
        EXPECT_EQ(sound.words({"volume", "pitch", "fx", "spare", "x", "y", "z", "near", "far"}),
                  (std::vector<uint32_t>{24000, 0, 0, 0, 1, 2, 3, 200, 2500}));
    }
}

// A hatch at rest (state 0 shut, 3 open) is held on its target; one told
// to shut from rest falls with the kick toward shut, silently.
TEST_F(SetPieceHandlers, HatchRestsOnItsTargetAndShutsWithItsKick) {
    plant_hatch_data(*this);
    neighbours.fake(game::fn::setpiece_link_update);
    // Both angles start off their target with a speed of 4 left over, so the test sees the handler
    // put the angle back (100 to 120, 30 to 0) and clear the speed.
    for (const auto& [state, angle, held] : {std::tuple{3u, 100.0f, 120.0f}, std::tuple{0u, 30.0f, 0.0f}}) {
        SCOPED_TRACE(state);
        object().params(120).state(state).angle(2, angle).f32(db::update_state_b, 4.0f);
        run(game::swing_hatch_update);
        EXPECT_EQ(object().angle(2), held);
        EXPECT_EQ(object().f32(db::update_state_b), 0.0f);
        EXPECT_EQ(object().state(), state);
    }
    // Calls from the resting cases are dropped so that the sound count below covers the shutting
    // call alone.
    neighbours.clear_calls();
    object().params(120).state(1).angle(2, 120.0f).f32(db::update_state_b, 0.0f);
    run(game::swing_hatch_update);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), -(0.02f * 60.0f - 0.5f)) << "the pull at 120 and the kick to shut";
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u);
}

TEST_F(SetPieceHandlers, HatchAndEasedSwingReportTheirOpenness) {
    plant_hatch_data(*this);
    neighbours.fake(game::fn::setpiece_link_update);
    write_u8(at::room_entry_frame, 1);
    struct Case {
        recomp_func_t* handler;
        float angle;
        float level;  // open fraction for the hatch, closed fraction for the eased swing
        uint32_t blend;
    };
    // The blend follows the open fraction for both handlers, cut to a whole number: 0.5 x 255 =
    // 127.5 gives 127. At 45 of 90 degrees open and closed fractions are equal, so the last row
    // tells them apart: 67.5 is 0.75 open, giving blend 191 but level 0.25. The 2 in the top byte
    // of the params comes back as table index 1.
    const Case cases[] = {{game::swing_hatch_update, 45.0f, 0.5f, 127},
                          {game::level_group_setpiece, 45.0f, 0.5f, 127},
                          {game::level_group_setpiece, 67.5f, 0.25f, 191}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        object().params((2u << 24) | 90).state(2).angle(2, c.angle).u32(db::update_state_b, 0);
        neighbours.clear_calls();
        run(c.handler);
        const auto set = neighbours.calls_to(game::fn::effect_table_float_set);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].u32("index"), 1u);
        EXPECT_FLOAT_EQ(set[0].f32("level"), c.level);
        EXPECT_EQ(neighbours.calls_to(game::fn::level_group_draw).at(0).u32("blend"), c.blend);
    }
}

// The eased swing eases its speed toward +g or -g with two rates, rests when
// a rebound falls below g times its factor, and neither stores its defaults
// nor halves its acceleration; the object's own values win when set.
TEST_F(SetPieceHandlers, EasedSwingEasesTowardItsPullAndKeepsItsDefaultsUnstored) {
    // In this handler update_state_b is the speed, update_state_a the restitution and update_state
    // the acceleration, where zero selects the default. Apart from the rest factor the planted
    // values are powers of two, so the results can be compared exactly.
    write_f32(hd::eased_restitution, 0.25f);
    write_f32(hd::eased_rest_factor, 0.1f);
    write_f32(hd::ease_up, 0.5f);
    write_f32(hd::ease_down, 0.25f);
    object().params(90).state(2).angle(2, 10.0f).u32(db::update_state_a, 0).u32(db::update_state, 0);
    object().u32(db::update_state_b, 0);
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 0.25f) << "0 + (0.5 - 0) x 0.5";
    EXPECT_EQ(object().angle(2), 10.0f);
    // The angle moves by the speed held before the call. The first call therefore left it at 10,
    // and this one adds the old 0.25 while the speed eases on to 0.25 + (0.5 - 0.25) x 0.5 =
    // 0.375.
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 0.375f);
    EXPECT_EQ(object().angle(2), 10.25f);
    EXPECT_EQ(object().u32(db::update_state_a), 0u) << "the restitution default is not stored";
    EXPECT_EQ(object().u32(db::update_state), 0u) << "nor the acceleration";

    object().state(1);  // closing: toward -g at the other rate
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 0.375f - (0.5f + 0.375f) * 0.25f);
    EXPECT_EQ(object().angle(2), 10.625f);

    // A rebound kept above g x factor goes on, wrapped, with nothing halved.
    object().angle(2, 0.25f).f32(db::update_state_b, -0.5f);
    // 0.25 - 0.5 = -0.25 crosses the shut end and wraps to 359.75. The rebound is 0.5 x 0.25 =
    // 0.125, above the resting limit of 0.5 x 0.1 = 0.05, so the swing stays in state 1.
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 0.125f);
    EXPECT_EQ(object().angle(2), 359.75f);
    EXPECT_EQ(object().state(), 1u);
    EXPECT_EQ(object().u32(db::update_state), 0u);
    // One below it rests shut.
    object().angle(2, 0.125f).f32(db::update_state_b, -0.1875f);
    // Here the rebound is 0.1875 x 0.25 = 0.046875, just under 0.05, so speed and angle become
    // zero and the state becomes 0.
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 0.0f);
    EXPECT_EQ(object().angle(2), 0.0f);
    EXPECT_EQ(object().state(), 0u);

    // The object's own restitution and acceleration are used when set.
    object().params(90).state(2).angle(2, 10.0f).f32(db::update_state_a, 0.5f).f32(db::update_state, 2.0f);
    object().f32(db::update_state_b, 0.0f);
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), 1.0f) << "0 + (2 - 0) x 0.5";
    // 89.5 + 1 passes the open limit of 90. The rebound of 0.5 is above 2 x 0.1 = 0.2, the resting
    // limit for the object's own acceleration, so it is kept as -0.5.
    object().angle(2, 89.5f).f32(db::update_state_b, 1.0f);
    run(game::level_group_setpiece);
    EXPECT_EQ(object().f32(db::update_state_b), -0.5f) << "the rebound by the object's restitution";
    EXPECT_EQ(object().f32(db::update_state), 2.0f);
}

TEST_F(SetPieceHandlers, EffectLevelAlphaFollowsTheLevelAndNeverReachesZero) {
    struct Case {
        bool in_table;
        float level;
        uint8_t alpha;
    };
    // The level is scaled by 255 and cut, so 0.5 gives 127, and a result of 0 is raised to 1. In
    // the last case the fake writes nothing through the out pointer, and the 0.7 must not show: an
    // index that is not in the table counts as level 0.
    for (const Case& c : {Case{true, 0.0f, 1}, Case{true, 1.0f, 255}, Case{true, 0.5f, 127}, Case{false, 0.7f, 1}}) {
        neighbours.fake(game::fn::effect_table_float, [c, this](uint8_t* rdram, recomp_context* ctx) {
            if (c.in_table)
                game::write_f32(rdram, neighbours.last(game::fn::effect_table_float).address("out"), c.level);
        });
        // Opacity starts at 9, a value no case expects, so a handler that failed to write it would
        // be caught.
        object().params(4).u8(db::opacity, 9);
        run(game::effect_level_alpha_update);
        EXPECT_EQ(object().u8(db::opacity), c.alpha) << c.level;
        EXPECT_EQ(neighbours.calls_to(game::fn::effect_table_float).back().u32("index"), 4u);
    }
}

} // namespace setpiece_test
