/*
 * Runs the player's animation choice against faked neighbours and checks the animation id, rate
 * and blend that reach the call that starts it. Each test writes the player's record and state,
 * calls the selector through `select`, and then compares the returned id with the logged start.
 * Rates and blends are compared as raw float bits, so the expected values repeat the same float
 * arithmetic. The last two tests cover the neighbouring routines for a carried player: choosing
 * its animation from the carrier, and copying the frame position across.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "player/player_moves_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
using Calls = std::vector<std::vector<uint32_t>>;

// Rate constant i of the read-only data reads i / 100.
constexpr float rate_constant(int i) { return static_cast<float>(i) / 100.0f; }

// Shared setup for the selector tests. Seeding the constant table with known values lets a test
// name the constant a rate was built from.
class HeldKindAnims : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        fake_all(game::fn::char_set_animation, game::fn::char_voice_cue_300_1800);
        // The selector also returns 999 by itself in some cases, so a result of 999 does not prove
        // that the still pose was asked for. Tests that care check the call count as well.
        neighbours.fake(game::fn::player_still_pose, 999);
        neighbours.fake(game::fn::player_sneak_anim_id, 27);
        // Each of the 38 floats gets a different value, so a rate built from the wrong constant
        // fails the comparison. Constant 8, for example, reads 0.08.
        for (int i = 0; i < 38; i++) write_f32(0x800997E8 + 4 * i, rate_constant(i));
    }
    // Passes the same speed for both float arguments and returns the chosen animation id. Floats
    // travel as their bit patterns in integer arguments.
    uint32_t select(float s, uint32_t override_anim = 0, float idle = 0.0f) {
        return U32(call(game::player_move_anim_select, r, bits(s), bits(s), override_anim, bits(idle)));
    }
    // The animation, rate and blend started, if any.
    Calls started() { return args_of(game::fn::char_set_animation, 4); }
};

TEST_F(HeldKindAnims, TheFirstMatchingModeWins) {
    set(state, ps::stagger_timer, 3);
    set(state, ps::action_kind, 9);
    set(r, cr::link, 101);
    // Three modes are armed at once, and only the stagger's animation may start. Kind 9 and the
    // link must not override it or start a second one.
    EXPECT_EQ(select(12.0f), 76u);
    EXPECT_EQ(started(), (Calls{{r, 76, bits(0.5f), bits(4.0f)}}));
}

// Every row selects with speed 16, so the rates can be followed by hand: the single-player gun
// walk gives 16 * 0.0625 + 0.08 = 1.08, and the multiplayer gun run gives 16 / 22 + 0.09, about
// 0.82.
TEST_F(HeldKindAnims, HeldKindsWalkAndRunByTheirRows) {
    struct Case {
        const char* name;
        uint8_t kind;
        // `ground` goes into `speed_target` and `forward` into `speed`. The melee rows leave the
        // first at zero, which shows that they choose by the second.
        float ground, forward;
        uint8_t multiplayer;
        uint32_t anim;
        float rate, blend;
        uint8_t movement;  // +0xAA afterwards; 7 = untouched
    } cases[] = {
        {"gun walk", 9, 5.0f, 0, 0, 126, 16 * 0.0625f + rate_constant(8), 4.0f, 55},
        {"gun walk, multiplayer", 9, 5.0f, 0, 1, 126, 1.0f, 4.0f, 7},
        {"gun run, multiplayer", 9, 25.0f, 0, 1, 556, 16 / 22.0f + rate_constant(9), 4.0f, 7},
        {"gun run, single player", 9, 25.0f, 0, 0, 126, 16 * 0.0625f + rate_constant(8), 4.0f, 55},
        {"main gun run", 59, 25.0f, 0, 0, 548, 16 / 22.0f + rate_constant(13), 4.0f, 55},
        {"launcher walk", 24, 5.0f, 0, 0, 236, 16 * 0.0625f + rate_constant(14), 4.0f, 80},
        {"combo run from 15", 33, 15.0f, 0, 0, 292, 16 / 27.0f, 4.0f, 110},
        {"pair keeps +0xAA", 45, 25.0f, 0, 0, 433, 16 / 22.0f + rate_constant(27), 4.0f, 7},
        {"melee pair tests the forward speed", 25, 0.0f, 5.0f, 0, 274, 16 * 0.125f + rate_constant(32), 8.0f, 7},
        {"melee pair run", 64, 0.0f, 18.0f, 0, 273, 16 / 20.0f + rate_constant(32), 8.0f, 7},
    };
    for (const Case& c : cases) {
        // The log must be emptied per row, because `started` returns all logged starts and the
        // check expects exactly one.
        neighbours.clear_calls();
        set(state, ps::action_kind, c.kind);
        set(r, cr::speed_target, c.ground);
        set(r, cr::speed, c.forward);
        set(r, cr::hover_mark, 7);
        // Multiplayer changes more than the id: kind 9 at ground speed 25 runs with 556 there but
        // keeps walk 126 in single player, and only single player writes the movement byte.
        write_u8(game::character_frame::multiplayer_active, c.multiplayer);
        EXPECT_EQ(select(16.0f), c.anim) << c.name;
        EXPECT_EQ(started(), (Calls{{r, c.anim, bits(c.rate), bits(c.blend)}})) << c.name;
        EXPECT_EQ(get(r, cr::hover_mark), c.movement) << c.name;
    }
}

TEST_F(HeldKindAnims, StandingOrBusyKindsKeepTheCurrentAnimation) {
    set(state, ps::action_kind, 57);
    set(r, cr::speed_target, 5.0f);
    set(r, cr::anim_id, 491);
    EXPECT_EQ(select(16.0f), 999u);
    // With animation 491 already playing, the 999 comes from the selector itself and not from the
    // faked still pose.
    EXPECT_EQ(neighbours.count(game::fn::player_still_pose), 0u);

    set(state, ps::action_kind, 59);
    set(r, cr::anim_id, 0);
    set(r, cr::speed_target, 0.5f);
    set(state, ps::stun_timer, 2);
    EXPECT_EQ(select(16.0f), 999u);
    EXPECT_EQ(get(r, cr::hover_mark), 55) << "a stunned holder of kind 59 gets its movement byte";
    // The log is not cleared between the two selections, so this one call belongs to the second,
    // and the empty start list below covers both.
    EXPECT_EQ(neighbours.count(game::fn::player_still_pose), 1u);
    EXPECT_TRUE(started().empty());
}

// Stands in for a host hook: the id arrives in r3 and is replaced in the same register. Ids other
// than 548 pass through unchanged.
void swap_main_gun_run(uint8_t*, recomp_context* ctx) {
    if (U32(ctx->r3) == 548) ctx->r3 = 795;
}

TEST_F(HeldKindAnims, TheHostMaySwapTheMainGunRun) {
    // The hook is global, so the destructor removes it when the test scope ends. Left installed,
    // it would change the main gun run in later tests.
    struct Installed {
        Installed() { game::hooks::aim_anim_swap.install(swap_main_gun_run); }
        ~Installed() { game::hooks::aim_anim_swap.install(nullptr); }
    } installed;
    set(state, ps::action_kind, 59);
    set(r, cr::speed_target, 25.0f);
    EXPECT_EQ(select(16.0f), 795u);
    // The start call already carries 795, so the swap happens before the animation starts and not
    // just on the returned id.
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 795}}));
    set(r, cr::speed_target, 5.0f);
    EXPECT_EQ(select(16.0f), 547u) << "the walk is not the hook's";
}

TEST_F(HeldKindAnims, TheIdleWalkFidgetsOnTwelveOfAThousandDraws) {
    test::RandomDraws draws(neighbours);
    set(state, ps::locomotion_flags, 2);
    set(r, cr::speed_target, 3.0f);
    int fidgets = 0;
    // Feeding the draws 0 to 999 one by one makes the chance countable without real randomness.
    // The marker is reset each time because a fidget leaves it at 255, which would carry over into
    // the next draw.
    for (uint32_t i = 0; i < 1000; i++) {
        draws.script_u32({i});
        set(r, cr::landing_marker, 0);
        const uint32_t anim = select(3.0f, 0, 10.0f);
        if (anim == 100) continue;
        fidgets++;
        // The parity of the draw picks between the two fidgets: even gives 101, odd gives 102.
        EXPECT_EQ(anim, 101 + (i & 1)) << i;
        EXPECT_EQ(get(r, cr::landing_marker), 255);
    }
    EXPECT_EQ(fidgets, 12);
    EXPECT_EQ(get(state, ps::turn_boost), 28);
    // The log holds the whole loop, so its front entry comes from draw 0, an ordinary walk at rate
    // 2 + 0.36.
    EXPECT_EQ(started().front(), (std::vector<uint32_t>{r, 100, bits(2.0f + rate_constant(36)), bits(8.0f)}));
}

// The rows also fix the order of the cases. An override of 61 wins with empty hands, but kind 22
// beats it and starts 232. Sneaking takes its rate from the ground speed, 30 / 15 + 0.5 = 2.5, and
// a ground speed equal to constant 6 does not yet sneak.
TEST_F(HeldKindAnims, TheModesBeforeAndAfterTheHeldKindsPickTheirOwn) {
    struct Case {
        const char* name;
        uint8_t mode;
        int8_t boost;
        uint32_t override_anim;
        uint8_t kind, sneak_flags, special;
        int16_t wobble;
        float s, ground;
        uint32_t anim;
        float rate, blend;
        uint8_t movement;  // +0xAA afterwards; 7 = untouched
    } cases[] = {
        {"path ride", 2, 0, 0, 0, 0, 0, 0, 12.0f, 0.0f, 5, 1.0f, 2.0f, 7},
        {"path ride boosted", 2, 3, 0, 0, 0, 0, 0, 12.0f, 0.0f, 84, 1.0f, 2.0f, 7},
        {"an override", 0, 0, 61, 0, 0, 0, 0, 12.0f, 0.0f, 61, 12 / 15.0f + rate_constant(5), 4.0f, 7},
        {"an override is no held kind's", 0, 0, 61, 22, 0, 0, 0, 12.0f, 5.0f, 232, 12 * 0.0625f + rate_constant(7), 4.0f, 30},
        {"sneaking", 0, 0, 0, 0, 1, 0, 0, 12.0f, 30.0f, 27, 30 / 15.0f + 0.5f, 5.0f, 40},
        {"too slow to sneak", 0, 0, 0, 0, 1, 0, 0, 12.0f, rate_constant(6), 0, 0.0f, 0.0f, 7},
        {"the special state", 0, 0, 0, 0, 0, 1, 0, 13.0f, 0.0f, 109, 2.0f + rate_constant(33), 8.0f, 40},
        {"the special state standing", 0, 0, 0, 0, 0, 1, 0, 1.0f, 0.0f, 0, 0.0f, 0.0f, 7},
        {"the wobble", 0, 0, 0, 0, 0, 0, 5, 12.0f, 0.0f, 166, 2.0f + rate_constant(34), 16.0f, 7},
        {"the wobble standing", 0, 0, 0, 0, 0, 0, 5, 0.5f, 0.0f, 999, 0.0f, 0.0f, 7},
    };
    set(state, ps::wobble_anim, 166);
    for (const Case& c : cases) {
        // Every field a row can vary is written again, zeros included, so no mode survives from
        // the row before.
        neighbours.clear_calls();
        set(state, ps::movement_mode, c.mode);
        set(state, ps::boost_timer, c.boost);
        set(state, ps::action_kind, c.kind);
        set(state, ps::locomotion_flags, c.sneak_flags);
        set(state, ps::special_state, c.special);
        set(state, ps::wobble_timer, c.wobble);
        set(r, cr::speed_target, c.ground);
        set(r, cr::hover_mark, 7);
        EXPECT_EQ(select(c.s, c.override_anim), c.anim) << c.name;
        // Both 0 and 999 mean that nothing was started here, so these rows must leave the log
        // without a start.
        if (c.anim != 0 && c.anim != 999) {
            EXPECT_EQ(started(), (Calls{{r, c.anim, bits(c.rate), bits(c.blend)}})) << c.name;
        } else {
            EXPECT_TRUE(started().empty()) << c.name;
        }
        EXPECT_EQ(get(r, cr::hover_mark), c.movement) << c.name;
    }
}

TEST_F(HeldKindAnims, RidingPicksTheAnimationOfTheMount) {
    // The mount sits in slot 4, and the link value 104 below ties the player to it.
    const vaddr mount = record(4, 2, 0);
    set(r, cr::link, 104);
    struct Case {
        uint8_t type;
        float forward;
        uint32_t anim;
        float rate;
    } cases[] = {
        {19, 5.0f, 332, 2.0f},
        {137, 5.0f, 507, 2.0f},
        {87, 5.0f, 278, 2.0f + rate_constant(1)},
        {87, 15.0f, 279, 12 / 26.0f + 0.5f},
        {140, 5.0f, 422, 2.0f + rate_constant(0)},
        {168, 15.0f, 433, 12 / 22.0f + rate_constant(2)},
        {169, 5.0f, 432, 12 * 0.0625f + rate_constant(3)},
        {50, 15.0f, 740, 12 * 0.0625f + 0.5f},
        {50, 5.0f, 215, 2.0f + rate_constant(4)},
        {50, 0.5f, 999, 0.0f},
    };
    // The mount's type and the player's own speed decide together. Type 87 gives 278 at speed 5
    // and 279 at 15, where the rate is 12 / 26 + 0.5. Type 50 at 0.5 falls back to the still pose.
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(mount, cr::type, c.type);
        set(r, cr::speed, c.forward);
        EXPECT_EQ(select(12.0f), c.anim) << int(c.type);
        if (c.anim != 999) {
            EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, c.anim, bits(c.rate)}})) << int(c.type);
        }
    }
}

TEST_F(HeldKindAnims, TheSwingModeSwingsWhileZIsHeld) {
    set(state, ps::slide_state, 1);
    set(r, cr::speed, 10.0f);
    set(r, cr::speed_target, 10.0f);
    // The frames build on each other: `speed` and the call log are not reset, so `cues` is a
    // running total. The swing scales the speed once, from 10 to 3.5, and the later frames must
    // not scale it again.
    struct Frame {
        uint16_t buttons, playing;
        uint32_t anim;
        size_t cues;
        float speed;
    } frames[] = {
        {0x2000, 0, 643, 1, 10.0f * rate_constant(35)},
        {0x2000, 643, 643, 1, 10.0f * rate_constant(35)},
        {0, 643, 999, 2, 10.0f * rate_constant(35)},  // let go: the lock from the swing holds the walk
    };
    for (const Frame& f : frames) {
        write_u16(pad, f.buttons);
        set(r, cr::anim_id, f.playing);
        EXPECT_EQ(select(10.0f), f.anim);
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), f.cues);
        EXPECT_FLOAT_EQ(get(r, cr::speed), f.speed);
    }
    // With the landing marker and the playing animation cleared, the lock is gone and the same
    // speed gives 78 again.
    EXPECT_EQ(read_u32(game::character_frame::current_command_word), 0xFF010604u);
    set(r, cr::landing_marker, 0);
    set(r, cr::anim_id, 0);
    EXPECT_EQ(select(10.0f), 78u);
}

class RiderAnims : public HeldKindAnims {
protected:
    // Builds an AnimState for a slot in guest memory, with the current frame at +8 and the frame
    // count at +0x18, and points the slot's character at it. States are 0x40 apart so that slots
    // do not overlap.
    vaddr anim_state(uint32_t slot, float frame, float count) {
        const vaddr a = 0x80710000 + slot * 0x40;
        write_f32(a + 8, frame);
        write_f32(a + 0x18, count);
        set(game::character_of_slot(slot), cr::anim_state, a);
        return a;
    }
};

TEST_F(RiderAnims, TheFrameCopyIsClampedToTheTargetsLength) {
    record(3, 2, 12);
    const vaddr source = anim_state(3, 30.0f, 40.0f);
    const vaddr target = anim_state(0, 2.0f, 20.0f);
    // Frame 30 does not exist in a target of 20 frames, so the copy stops at the last one, 20 - 1
    // = 19. The later 12.5 fits and is copied with its fraction.
    call(game::char_anim_frame_copy, 3, 0);
    EXPECT_EQ(read_f32(target + 8), 19.0f);
    write_f32(source + 8, 12.5f);
    call(game::char_anim_frame_copy, 3, 0);
    EXPECT_EQ(read_f32(target + 8), 12.5f);
    set(r, cr::anim_state, 0);
    write_f32(source + 8, 3.0f);
    // The player's missing state is tried as the target and then as the source.
    call(game::char_anim_frame_copy, 3, 0);
    call(game::char_anim_frame_copy, 0, 3);
    EXPECT_EQ(read_f32(source + 8), 3.0f) << "no AnimState: nothing copied";
}

// The owner field holds the slot plus one: owner 4 means the carrier in slot 3, which is also the
// source slot passed to the frame copy. That copy is faked here, so only its arguments are
// checked.
TEST_F(RiderAnims, ACarriedPlayerFollowsItsCarrier) {
    const vaddr carrier = record(3, 2, 0);
    set(r, cr::owner, 4);
    neighbours.fake(game::fn::char_anim_frame_copy);
    // The carrier's type alone does not settle the choice. Type 12 gives 90 or 92 depending on
    // what it plays, and type 138 looks at its key only when the alternative set is on.
    struct Case {
        uint8_t type;
        uint16_t playing;
        uint8_t key, alt;
        uint32_t anim;
    } cases[] = {
        {12, 0, 0, 0, 90}, {12, 13, 0, 0, 92}, {83, 11, 0, 0, 162}, {33, 0, 0, 0, 361},
        {138, 0, 4, 1, 848}, {138, 0, 0, 1, 847}, {138, 0, 4, 0, 420}, {7, 0, 0, 0, 15},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(carrier, cr::type, c.type);
        set(carrier, cr::anim_id, c.playing);
        set(carrier, cr::default_key, c.key);
        set(state, ps::alt_anim_set, c.alt);
        call(game::player_rider_anim, r);
        EXPECT_EQ(started(), (Calls{{r, c.anim, bits(1.0f), bits(6.0f)}})) << int(c.type);
        EXPECT_EQ(args_of(game::fn::char_anim_frame_copy, 2), (Calls{{3, 0}}));
    }
}

} // namespace
