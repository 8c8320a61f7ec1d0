/*
 * Checks the kinds that hold a tool or a weapon through draw, use and put-away, and what hits,
 * forced ends, water, a carrier or a room start do to them. action_kind says which tool is held
 * and action_phase how far it is: 0 for nothing out, 1 while drawing, 2 in the hand, 3 while it is
 * put away. The two can part, as a put-away clears the kind at once but leaves the phase at 3.
 * Tests mostly plant both directly, then compare the calls that attach, detach and animate. Kind
 * 60 instead works from a link, a swing rate and a catch timer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_b;
using test::button_z;

// Adds what the tool kinds need to the context fixture: fakes for the functions they call, random
// draws that a test can script, and known animation ids for the tool row of kind 2.
class ToolKinds : public test::ContextFixture {
protected:
    // The address of a camera record. A test stores it in the player's record to give it a camera,
    // and stores 0 for none.
    static constexpr vaddr camera = 0x80710000;

    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        // The draws need neighbours to be built, so they sit in an optional that is filled once
        // the base set-up and the fakes are done.
        draws.emplace(neighbours);
        // Kind 2's row: draw, hold, use, put away.
        for (uint32_t i = 0; i < 4; i++) write_u16(cd::tool_rows + 2 * i, static_cast<uint16_t>(10 + i));
    }
    // Starts a test with the tool already in the hand, which is phase 2, and with anim as the
    // playing animation. A test that wants another kind or phase overwrites it after this call.
    void held(uint8_t kind, uint16_t anim) {
        set(state, ps::action_kind, kind);
        set(state, ps::action_phase, 2);
        playing(anim);
    }

    std::optional<test::RandomDraws> draws;
};

// Kind and phase carry over from row to row, while the playing animation and the lock-out are
// planted anew. The lock-out of 90 holds back B but not Z, and a forced end goes through it and
// sets it to 0. The ids 10, 12 and 13 are the draw, use and put-away planted in SetUp.
TEST_F(ToolKinds, ARowToolDrawsUsesAndPutsAwayWithALockOutOf90) {
    struct Frame {
        const char* name;
        uint32_t pressed;
        uint16_t playing, lock_out;
        uint32_t forced;
        uint16_t anim;  // 0: none started
        uint8_t kind_after, phase_after;
        uint16_t lock_out_after;
    } frames[] = {
        {"draw on B", button_b, 0, 0, 0, 10, 2, 1, 90},
        {"B during the lock-out", button_b, 11, 90, 0, 0, 2, 2, 90},
        {"use on Z", button_z, 11, 90, 0, 12, 2, 2, 90},
        {"put away on B", button_b, 11, 0, 0, 13, 0, 3, 90},
        {"a forced end puts away during the lock-out", 0, 11, 50, 1, 13, 0, 3, 0},
    };
    set(state, ps::action_phase, 0);
    // Z is down on the pad itself, apart from the pressed buttons handed to run. The check after
    // the loop shows that holding the tool clears this bit.
    write_u16(pad, button_z);
    for (const Frame& f : frames) {
        neighbours.clear_calls();
        playing(f.playing);
        set(state, ps::context_cooldown, f.lock_out);
        // The result is 1000 in all rows, even where nothing starts, so the animation calls have
        // to show what was done.
        EXPECT_EQ(run(2, {.pressed = f.pressed, .forced = f.forced}), 1000u) << f.name;
        EXPECT_EQ(animations(), f.anim ? (Calls{{r, f.anim}}) : Calls{}) << f.name;
        EXPECT_EQ(get(state, ps::action_kind), f.kind_after) << f.name;
        EXPECT_EQ(get(state, ps::action_phase), f.phase_after) << f.name;
        EXPECT_EQ(get(state, ps::context_cooldown), f.lock_out_after) << f.name;
        if (f.phase_after == 1) set(state, ps::action_phase, 2);  // the draw's attach cue
    }
    EXPECT_EQ(read_u16(pad) & button_z, 0) << "the held tool takes Z from the pad";
    // One row of the five used the tool.
    EXPECT_EQ(get(state, ps::row_use_count), 1);
}

// Look states 0 and 2 let the draw start, while 1 and 3, the turns between them, hold it back.
// Phase 1 is the sign of a started draw; a refused one leaves the phase at 0.
TEST_F(ToolKinds, ADrawWaitsWhileTheCameraTurnsIntoOrOutOfAiming) {
    struct Case {
        bool has_camera;
        int16_t look;
        bool draws;
    } cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}, {true, 2, true}, {true, 3, false}};
    for (const Case& c : cases) {
        set(state, ps::action_kind, 0);
        set(state, ps::action_phase, 0);
        set(state, ps::context_cooldown, 0);
        set(r, cr::camera, c.has_camera ? camera : 0);
        game::store(rdram, camera, game::camera_record::aim_look_state, c.look);
        run(2, {.pressed = button_b});
        EXPECT_EQ(get(state, ps::action_phase) == 1, c.draws) << c.has_camera << " " << c.look;
    }
}

// The three ways out leave different traces. A hit detaches the sets and clears kind and phase, a
// forced end starts the put-away and leaves phase 3, and water clears the kind. In water kind 10
// also loses its sets, but kind 2 keeps its own and stays in phase 2.
TEST_F(ToolKinds, ARowToolIsDroppedOnAHitAndPutAwayInWaterOrOnAForcedEnd) {
    struct Case {
        const char* name;
        uint8_t kind, active, water;
        uint16_t lock_out;
        uint32_t forced, hit;
        // Kind 10 has two sets, 40 and 41, and both must go, in this order; kind 52 has the one
        // set 61.
        Calls detached;
        uint8_t kind_after, phase_after;
        uint16_t anim;  // the put-away of kind 2's row is 13
    } cases[] = {
        {"a hit drops kind 10's sets", 10, 10, 0, 0, 0, 1, {{r, 40}, {r, 41}}, 0, 0, 0},
        {"a hit drops kind 52's set", 52, 52, 0, 0, 0, 1, {{r, 61}}, 0, 0, 0},
        {"in water kind 10 is put away", 10, 10, 1, 0, 0, 0, {{r, 40}, {r, 41}}, 0, 0, 0},
        {"in water kind 2 keeps its set", 2, 2, 1, 0, 0, 0, {}, 0, 2, 0},
        {"a forced end puts it away during the lock-out", 2, 2, 0, 90, 1, 0, {}, 0, 3, 13},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(c.kind, 0);
        set(state, ps::action_kind, c.active);
        set(state, ps::context_cooldown, c.lock_out);
        set(r, cr::water, c.water);
        set(r, cr::speed, 5.0f);
        set(r, cr::landing_marker, 7);
        run(c.kind, {.forced = c.forced, .hit = c.hit});
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.detached) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), c.kind_after) << c.name;
        EXPECT_EQ(get(state, ps::action_phase), c.phase_after) << c.name;
        EXPECT_EQ(get(r, cr::speed), 0.0f) << c.name << ": the active tool stands";
        // The marker was planted as 7, and water must clear it.
        if (c.water != 0) {
            EXPECT_EQ(get(r, cr::landing_marker), 0) << c.name;
        }
        const auto started = animations();
        // No recorded call counts as 0. Otherwise the second argument of the first call is the
        // animation id.
        EXPECT_EQ(started.empty() ? 0u : started[0][1], c.anim) << c.name;
        if (c.anim != 0) {
            EXPECT_EQ(get(r, cr::jump_lock), 255) << c.name;
        }
    }
}

// Goes through three endings of a sidearm: B puts it away with 259 and leaves phase 3, a forced
// end while carried detaches it at once and leaves phase 0, and a hit leaves it in the hand.
TEST_F(ToolKinds, ASidearmIsPutAwayOnBDroppedWhenCarriedAndKeptOnAHit) {
    set(state, ps::action_kind, 20);
    set(state, ps::action_phase, 2);
    EXPECT_EQ(press(20), 259u);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(state, ps::action_phase), 3);
    EXPECT_EQ(get(r, cr::jump_lock), 255);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, 259, bits(2.0f)}}));

    neighbours.clear_calls();
    held(63, 0);
    set(r, cr::owner, 2);
    run(63, {.forced = 1});
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 47}}));
    EXPECT_EQ(get(state, ps::action_phase), 0);
    set(r, cr::owner, 0);

    neighbours.clear_calls();
    held(63, 0);
    run(63, {.pressed = button_z, .hit = 1, .expired = 1});
    EXPECT_EQ(get(state, ps::action_kind), 63) << "a hit keeps the sidearm";
    EXPECT_EQ(get(r, cr::hover_mark), 75);
    EXPECT_EQ(args_of(game::fn::char_attach, 2), (Calls{{r, 47}})) << "the expired cooldown attaches it again";
    // A shot would have set the cooldown to 40. Z is pressed here, so the 0 shows that the hit
    // held the shot back.
    EXPECT_EQ(get(state, ps::context_cooldown), 0) << "no shot on a hit";
}

// Kinds 12 and 22 share set 36 and the put-away 120 but not the rules for losing the weapon. A hit
// makes kind 12 drop it once life is 0, while kind 22 keeps it even then. A forced end on the
// floor puts kind 12's weapon away.
TEST_F(ToolKinds, MeleeWeaponsOnForcedEndsHitsAndB) {
    struct Case {
        const char* name;
        uint8_t kind, active;
        float height;
        uint8_t owner, life;
        // 120 is the put-away itself, so these rows catch the weapon halfway: a forced end then
        // drops kind 12's at once, and B changes nothing for kind 22.
        uint16_t playing;
        uint32_t pressed, forced, hit;
        bool dropped;
        // The kind can go to 0 without a drop. Kind 22, forced on the floor, ends at 0 with
        // neither a detach nor an animation.
        uint8_t kind_after;
        uint32_t anim;  // 0: none started
    } cases[] = {
        {"kind 12 forced on the floor puts it away", 12, 12, 0.0f, 0, 6, 0, 0, 1, 0, false, 0, 120},
        {"kind 12 forced while putting away drops it", 12, 12, 0.0f, 0, 6, 120, 0, 1, 0, true, 0, 0},
        {"kind 12 forced when not held does nothing", 12, 0, 0.0f, 0, 6, 0, 0, 1, 0, false, 0, 0},
        {"kind 22 forced while carried drops it", 22, 22, 0.0f, 1, 6, 0, 0, 1, 0, true, 0, 0},
        {"kind 22 forced on the floor keeps it", 22, 22, 0.0f, 0, 6, 0, 0, 1, 0, false, 0, 0},
        {"a hit on the floor keeps kind 12", 12, 12, 0.0f, 0, 6, 0, 0, 0, 1, false, 12, 0},
        {"a hit that kills drops kind 12", 12, 12, 0.0f, 0, 0, 0, 0, 0, 1, true, 0, 0},
        {"a hit keeps kind 22", 22, 22, 0.0f, 0, 0, 0, 0, 0, 1, false, 22, 0},
        {"B puts it away", 22, 22, 0.0f, 0, 6, 0, button_b, 0, 0, false, 0, 120},
        {"B while putting away keeps it", 22, 22, 0.0f, 0, 6, 120, button_b, 0, 0, false, 22, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(c.kind, c.playing);
        set(state, ps::action_kind, c.active);
        set(state, ps::fire_cooldown, 10);
        set(r, cr::floor_dist, c.height);
        set(r, cr::owner, c.owner);
        set(r, cr::life, c.life);
        set(r, cr::landing_stance, 7);
        run(c.kind, {.pressed = c.pressed, .forced = c.forced, .hit = c.hit});
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.dropped ? (Calls{{r, 36}}) : Calls{}) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), c.kind_after) << c.name;
        const auto started = animations();
        EXPECT_EQ(started.empty() ? 0u : started[0][1], c.anim) << c.name;
        // The stance was planted as 7. It is checked for kind 12 when a forced end drops the
        // weapon, not for the other drops.
        if (c.dropped && c.forced && c.kind == 12) {
            EXPECT_EQ(get(r, cr::landing_stance), 0) << c.name;
        }
    }
}

TEST_F(ToolKinds, AnAimingType128SometimesMutters) {
    // The fake adds its two arguments, so the expected 1384 + 4 shows both the first id and the
    // count that were passed.
    neighbours.fake(game::fn::sound_random_id, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) + U32(x->r5); });
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t active;
        // One draw in 128 means that the low seven bits are 0: 0x80 passes and 0x40 does not. A
        // draw of 0 would pass too, so in the last two rows it is the playing voice or the type
        // that prevents the sound.
        uint32_t draw;
        bool mutters;
    } cases[] = {
        {"one draw in 128", 128, 0, 0x80, true},
        {"other draws", 128, 0, 0x40, false},
        {"while a voice plays", 128, 1, 0, false},
        {"another type", 59, 0, 0, false},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        draws->clear();
        held(22, 0);
        set(state, ps::fire_cooldown, 10);
        set(state, ps::aim_requested, 1);
        set(r, cr::camera, camera);
        set(r, cr::type, c.type);
        neighbours.fake(game::fn::sound_character_effect_active, c.active);
        draws->script_u32({c.draw});
        run(22, {});
        EXPECT_EQ(args_of(game::fn::char_effect_sound, 2), c.mutters ? (Calls{{1384 + 4, r}}) : Calls{}) << c.name;
    }
}

// Kind 33 has a speed of its own for each of its three steps, kind 34 uses one for both draw and
// put-away, and kind 64 is put away at 1.0. The five planted values all differ, so a speed taken
// from the wrong constant shows.
TEST_F(ToolKinds, CombosDrawSwingAndPutAwayAtTheirSpeeds) {
    write_f32(cd::kind33_swing_speed, 0.25f);
    write_f32(cd::kind33_away_speed, 0.375f);
    write_f32(cd::kind33_draw_speed, 0.5f);
    write_f32(cd::kind34_speed, 0.625f);
    write_f32(cd::kind34_swing_speed, 0.75f);
    struct Case {
        const char* name;
        uint8_t kind, active;
        float height;
        uint32_t pressed;
        uint32_t anim;
        float speed;
    } cases[] = {
        {"kind 33 draws", 33, 0, 0.0f, button_b, 288, 0.5f},
        {"kind 33 swings", 33, 33, 0.0f, button_z, 297, 0.25f},
        {"kind 33 is put away", 33, 33, 0.0f, button_b, 289, 0.375f},
        {"kind 33 does nothing off its feet", 33, 33, 5.0f, button_z, 0, 0.0f},
        {"kind 34 draws", 34, 0, 0.0f, button_b, 349, 0.625f},
        {"kind 34 swings", 34, 34, 0.0f, button_z, 351, 0.75f},
        {"kind 34 is put away", 34, 34, 0.0f, button_b, 350, 0.625f},
        {"kind 34 off its feet draws again, refused", 34, 34, 5.0f, button_z, 999, 0.0f},
        {"kind 64 is put away", 64, 64, 0.0f, button_b, 707, 1.0f},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // Clears draws that an earlier row left untaken, so that each row has just the one
        // scripted next.
        draws->clear();
        // An even draw makes kind 33 open with its first swing, 297. An odd one would give 298 and
        // fail that row.
        draws->script_u32({0});
        held(c.kind, 0);
        set(state, ps::action_kind, c.active);
        set(state, ps::action_phase, c.active != 0 ? 2 : 0);
        set(r, cr::jump_lock, 0);
        EXPECT_EQ(run(c.kind, {.pressed = c.pressed, .height = c.height}), c.anim) << c.name;
        // 0 and 999 are results without an animation, so there is no call to compare.
        if (c.anim != 0 && c.anim != 999) {
            EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, c.anim, bits(c.speed)}})) << c.name;
        }
    }
}

TEST_F(ToolKinds, ACarriedComboWeaponIsDroppedAndAHitStillSwings) {
    held(33, 0);
    set(r, cr::owner, 1);
    run(33, {.forced = 1});
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 88}}));
    EXPECT_EQ(get(state, ps::action_phase), 0);
    set(r, cr::owner, 0);

    // A hit keeps every combo weapon held and lets its swing take its turn and lock.
    for (const uint8_t kind : {25, 34}) {
        neighbours.clear_calls();
        draws->script_u32({0});
        held(kind, 0);
        set(r, cr::landing_marker, 0);
        run(kind, {.pressed = button_z, .hit = 1});
        EXPECT_EQ(get(state, ps::action_kind), kind);
        EXPECT_EQ(get(r, cr::landing_marker), 255) << int{kind};
        // As no animation starts after a hit, the single search for a target and the marker of 255
        // are what show that the swing was taken.
        EXPECT_EQ(neighbours.count(game::fn::char_find_target), 1u) << int{kind};
        EXPECT_TRUE(animations().empty()) << int{kind} << ": a hit starts nothing";
    }
}

// The rate first loses 20 and then gains or loses 40 if the heading has turned by more than 256
// and less than 8192: 100 becomes 80 and then 120 or 40. It is held within 4096 either way, so
// 4096 - 20 + 40 = 4116 is cut back to 4096.
TEST_F(ToolKinds, WhileRidingTheSwingRateFollowsTheTurnAndIsBounded) {
    set(state, ps::action_kind, 60);
    set(r, cr::link, 101);
    set(r, cr::speed_target, 11.0f);
    struct Case {
        int16_t rate_before;
        int16_t turn;  // +0x4C - +0x7E
        int16_t rate;
    } cases[] = {
        {100, 256, 80},   {100, 257, 120},    {100, 8191, 120}, {100, 8192, 80},
        {100, -256, 80},  {100, -257, 40},    {100, -8191, 40}, {100, -8192, 80},
        {4096, 300, 4096}, {-4096, -300, -4096},
    };
    for (const Case& c : cases) {
        set(state, ps::swing_rate, c.rate_before);
        set(state, ps::action_heading, static_cast<uint16_t>(0x4000 + c.turn));
        set(state, ps::special_counter, 0x4000);
        run(60, {});
        EXPECT_EQ(get(state, ps::swing_rate), c.rate) << c.rate_before << " " << c.turn;
        // The counter takes over the heading on each run, whether or not the turn counted, so that
        // the next run measures just the new turn.
        EXPECT_EQ(get(state, ps::special_counter), static_cast<uint16_t>(0x4000 + c.turn));
    }
    set(r, cr::speed_target, 10.0f);
    set(state, ps::swing_rate, 100);
    set(state, ps::action_heading, 0x4000 + 300);
    // A turn of 300 lies inside the window, but it counts at a target speed of 11 and not at 10,
    // so only the loss of 20 is left: 100 - 20 = 80.
    run(60, {});
    EXPECT_EQ(get(state, ps::swing_rate), 80) << "slow, the turn adds nothing";
}

// The swings run from 634 to 637. A press moves on to the next one if the animation has restarted
// or the catch timer still runs, and is refused with 999 otherwise. From an animation outside that
// range it begins with 634 and needs neither.
TEST_F(ToolKinds, OnFootBStartsTheSwingAndContinuesItWhileTheCatchRuns) {
    set(state, ps::action_kind, 60);
    struct Case {
        const char* name;
        uint16_t playing;
        // hold goes into jump_lock, and 3 there is enough to refuse even the first swing.
        uint8_t marker, restart, catch_timer, hold;
        uint32_t anim;
    } cases[] = {
        {"the first swing", 0, 0, 0, 0, 0, 634},
        {"the next while restarted", 635, 5, 1, 0, 0, 636},
        {"the next while the catch runs", 634, 5, 0, 3, 0, 635},
        {"no next without either", 634, 5, 0, 0, 0, 999},
        {"the first again outside a swing", 100, 5, 0, 0, 0, 634},
        {"nothing after the last", 637, 5, 1, 0, 0, 999},
        {"nothing while the hold runs", 0, 0, 0, 0, 3, 999},
    };
    for (const Case& c : cases) {
        playing(c.playing);
        set(r, cr::landing_marker, c.marker);
        set(r, cr::anim_restart, c.restart);
        set(r, cr::catch_timer, c.catch_timer);
        set(r, cr::jump_lock, c.hold);
        EXPECT_EQ(press(60), c.anim) << c.name;
        // A started swing uses up the catch timer, so the time left from one catch can't carry a
        // second press. Refused presses are not checked for this.
        if (c.anim != 999) {
            EXPECT_EQ(get(r, cr::catch_timer), 0) << c.name;
            EXPECT_EQ(get(r, cr::landing_marker), 255) << c.name;
        }
    }
}

// The phase decides, as action_kind is 0 in all rows. In phases 1 and 2 the tool counts as out and
// the phase settles on 2; in 0 and 3 its sets are detached and the phase settles on 0. Kind 52 in
// phase 2 is the exception and gets no new attach.
TEST_F(ToolKinds, ARoomStartReappliesTheToolsSets) {
    struct Case {
        uint8_t kind, phase;
        Calls attached, detached;
        uint8_t phase_after;
    } cases[] = {
        {2, 2, {{r, 8}}, {}, 2},
        {10, 1, {{r, 40}, {r, 41}}, {}, 2},
        {52, 2, {}, {}, 2},
        {52, 0, {}, {{r, 61}}, 0},
        {19, 3, {}, {{r, 8}}, 0},
    };
    write_u8(cd::room_start_frames, 2);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_phase, c.phase);
        set(state, ps::action_kind, 0);
        playing(0);
        run(c.kind, {});
        EXPECT_EQ(args_of(game::fn::char_attach, 2), c.attached) << int{c.kind};
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.detached) << int{c.kind};
        EXPECT_EQ(get(state, ps::action_phase), c.phase_after) << int{c.kind};
    }
}

// Both kinds draw with the same animation, 118. Kind, phase and lock are put back first, so that
// the second kind does not start from the first one's draw.
TEST_F(ToolKinds, AMeleeWeaponIsDrawnOnB) {
    for (const uint8_t kind : {12, 22}) {
        set(state, ps::action_kind, 0);
        set(state, ps::action_phase, 0);
        set(r, cr::jump_lock, 0);
        playing(0);
        EXPECT_EQ(press(kind), 118u) << int{kind};
        EXPECT_EQ(get(state, ps::action_kind), kind) << int{kind};
        EXPECT_EQ(get(state, ps::action_phase), 1) << int{kind};
    }
}

// No button is pressed: being 40 off the floor is enough to make kind 12 drop its weapon and lose
// its speed. The distance goes in twice, in the record and as the height given to run.
TEST_F(ToolKinds, Kind12DropsItsWeaponOnLeavingTheFloorAndKind22KeepsIt) {
    for (const uint8_t kind : {12, 22}) {
        neighbours.clear_calls();
        held(kind, 0);
        set(state, ps::fire_cooldown, 10);
        set(r, cr::floor_dist, 40.0f);
        set(r, cr::speed, 9.0f);
        run(kind, {.height = 40.0f});
        const bool dropped = kind == 12;
        EXPECT_EQ(args_of(game::fn::char_detach, 2), dropped ? (Calls{{r, 36}}) : Calls{}) << int{kind};
        EXPECT_EQ(get(state, ps::action_kind), dropped ? 0 : kind);
        EXPECT_EQ(get(r, cr::speed), dropped ? 0.0f : 9.0f);
    }
}

// Kind 22 swings with 119 in multiplayer, except in room 43, where it uses 519 as it does outside
// multiplayer. Kind 12 uses 519 in multiplayer too, and 711 with the alternative set.
TEST_F(ToolKinds, MeleeSwingsByKindRoomAndMultiplayer) {
    struct Case {
        uint8_t kind;
        bool multiplayer;
        int32_t room;
        uint8_t alt;
        uint32_t anim;
    } cases[] = {
        {12, true, 1, 0, 519}, {22, false, 1, 0, 519}, {22, true, 1, 0, 119},
        {22, true, 43, 0, 519}, {12, false, 1, 1, 711},
    };
    for (const Case& c : cases) {
        held(c.kind, 0);
        set(state, ps::fire_cooldown, 0);
        set(state, ps::alt_anim_set, c.alt);
        write_u8(game::character_frame::multiplayer_active, c.multiplayer);
        write_u32(game::control_data::current_room, static_cast<uint32_t>(c.room));
        EXPECT_EQ(run(c.kind, {.pressed = button_z}), c.anim) << int{c.kind} << " room " << c.room;
        // The cooldown was 0 before the press, and the swing sets it to 120 whichever animation
        // was chosen.
        EXPECT_EQ(get(state, ps::fire_cooldown), 120);
    }
    // Aimed, the swing kicks the camera.
    neighbours.clear_calls();
    set(r, cr::camera, camera);
    set(state, ps::aim_requested, 1);
    set(state, ps::fire_cooldown, 0);
    run(12, {.pressed = button_z});
    EXPECT_EQ(args_of(game::fn::camera_recoil_start, 2), (Calls{{camera, 0}}));
}

// Walks two sidearms through one state: kind 20 is drawn, kind 63 is then refused because it is
// not the kind held, and once it is the held kind it shoots, first aimed with 718 and then plainly
// with 717.
TEST_F(ToolKinds, SidearmsDrawAndShootAimedThroughTheFirePass) {
    set(state, ps::action_phase, 0);
    EXPECT_EQ(press(20), 258u);
    EXPECT_EQ(get(state, ps::action_kind), 20);
    EXPECT_EQ(get(r, cr::jump_lock), 16);

    set(state, ps::action_phase, 2);
    set(state, ps::aim_requested, 1);
    neighbours.clear_calls();
    EXPECT_EQ(run(63, {.pressed = button_z}), 999u) << "kind 63 is not the one held";
    set(state, ps::action_kind, 63);
    EXPECT_EQ(run(63, {.pressed = button_z}), 718u);
    EXPECT_EQ(get(state, ps::weapon_flags), 3);
    // The kind only asks for the shot: the weapon flags and this byte leave the request for the
    // fire pass to pick up.
    EXPECT_EQ(read_u8(cd::weapon_pass_pending), 1);
    EXPECT_EQ(get(state, ps::context_cooldown), 40);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 5), (Calls{{r, 718, bits(1.0f), bits(4.0f), bits(6.0f)}}));

    set(state, ps::aim_requested, 0);
    set(state, ps::context_cooldown, 0);
    set(r, cr::landing_marker, 0);
    set(r, cr::speed, 3.0f);
    EXPECT_EQ(run(63, {.pressed = button_z}), 717u) << "a plain shot on the move";
}

// The same press in the same swing is decided by the catch timer: at 10 it is refused and 275
// plays on, at 50 kind 25 goes over to 281.
TEST_F(ToolKinds, ACombosRefusalKeepsTheCurrentSwing) {
    held(25, 275);
    set(r, cr::catch_timer, 10);
    EXPECT_EQ(run(25, {.pressed = button_z}), 999u);
    EXPECT_TRUE(animations().empty());
    set(r, cr::catch_timer, 50);
    EXPECT_EQ(run(25, {.pressed = button_z}), 281u);
    EXPECT_EQ(get(r, cr::landing_marker), 255);
}

// Kind 33's combo opens with its first swing, or its second on an odd draw.
TEST_F(ToolKinds, AComboOpensWithItsFirstOrSecondSwing) {
    for (auto [draw, swing] : {std::pair{0u, 297u}, std::pair{1u, 298u}}) {
        SCOPED_TRACE(draw);
        draws->clear();
        // 288 is the draw animation of kind 33, so the opening swing follows straight on from it.
        held(33, 288);
        draws->script_u32({draw});
        EXPECT_EQ(run(33, {.pressed = button_z}), swing);
    }
}

// The animation goes by the size of the rate: 648 up to 200, 646 above that up to 2000, and 638
// beyond. The loss of 20 stops at zero, so 10 becomes 0 and not -10. For the turn, -513 x 150 /
// 100 = -769.5 is cut to -769. On the negative side the cue comes at -513 but not yet at -512.
TEST_F(ToolKinds, TheSwingRateSetsTheAnimationAndPastTheLimitTheCue) {
    // Riding, with the camera 0x2000 and the yaw 0x1100 apart, a frame step
    // of 150; the rate loses 20 before it is used, and turns the yaw by
    // rate x 150 / 100, truncated towards zero.
    struct Case {
        int16_t rate_before, rate;
        uint32_t anim;
        size_t cues;
        int32_t turn;
    } cases[] = {
        {220, 200, 648, 0, 300},     {221, 201, 646, 0, 301},     {2020, 2000, 646, 0, 3000},
        {2021, 2001, 638, 0, 3001},  {-532, -512, 646, 0, -768},  {-533, -513, 646, 1, -769},
        {10, 0, 648, 0, 0},
    };
    set(state, ps::action_kind, 60);
    set(r, cr::link, 101);
    frame(3);
    write_u32(game::frame_pass_data::camera_yaw16, 0x2000);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::yaw, 0x1100);
        set(state, ps::swing_rate, c.rate_before);
        EXPECT_EQ(run(60, {}), c.anim) << c.rate_before;
        EXPECT_EQ(get(state, ps::swing_rate), c.rate);
        EXPECT_EQ(get(r, cr::yaw), static_cast<uint16_t>(0x1100 + c.turn)) << c.rate_before;
        EXPECT_EQ(get(r, cr::heading), static_cast<uint16_t>(0x1100 + c.turn)) << c.rate_before;
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), c.cues) << c.rate_before;
    }
}

// The cue's other side: a positive rate swinging the yaw back within
// 0x7000 of the camera from beyond it.
TEST_F(ToolKinds, ASwingBackTowardsTheCameraCuesToo) {
    set(state, ps::action_kind, 60);
    set(r, cr::link, 101);
    // The yaw of 0x0F00 lies 0x7100 from this camera, just beyond 0x7000. In the second row a turn
    // of 512 would also bring it inside, to 0x6F00, so it is the speed alone that keeps the cue
    // silent.
    write_u32(game::frame_pass_data::camera_yaw16, 0x8000);
    struct Case {
        uint16_t yaw;
        int16_t rate_before;
        size_t cues;
    } cases[] = {
        {0x0F00, 620, 1},   // d0 0x7100, then d1 0x7100 - 600 = 0x6EA8 (frame step 100)
        {0x0F00, 532, 0},   // a rate of 512 is too slow
        {0x2000, 620, 0},   // d0 0x6000: already within
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::yaw, c.yaw);
        set(state, ps::swing_rate, c.rate_before);
        run(60, {});
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), c.cues) << std::hex << c.yaw << " " << std::dec << c.rate_before;
    }
}

TEST_F(ToolKinds, LettingGoSendsTheRiddenCharacterOffAtTheRatesSpeed) {
    const vaddr ridden = record(6, 1, 40);
    // Addresses in this memory begin with 0x80, so the cast through int32_t extends the sign into
    // the wider register, which is how a 32-bit pointer sits there.
    neighbours.fake(game::fn::char_lookup, static_cast<gpr>(static_cast<int32_t>(ridden)));
    set(r, cr::link, 106);
    set(state, ps::swing_rate, 1020);  // 1000 once it has lost its 20
    run(60, {.pressed = button_b});
    EXPECT_FLOAT_EQ(get(ridden, cr::speed), 3000.0f / 80.0f) << "up to 2000 the slower launch";
    set(r, cr::link, 106);
    set(state, ps::swing_rate, 3020);
    // Letting go clears the link, so it is set to 106 again before this second release. A rate of
    // 3020 leaves 3000, past the limit of 2000, and the ridden character goes off at about 111.1
    // instead of the 37.5 that a rate of 1000 gave.
    run(60, {.pressed = button_b});
    EXPECT_FLOAT_EQ(get(ridden, cr::speed), 4000.0f / 36.0f);
    EXPECT_EQ(get(ridden, cr::default_key), 2);
    EXPECT_EQ(get(r, cr::link), 0);
    EXPECT_EQ(get(r, cr::landing_marker), 10);
}

} // namespace
