/*
 * Runs the weapon kinds 18, 24, 35, 36, 59 and 65 through drawing, aiming, firing, reloading and
 * the ways they end. A test puts the state record into a phase, sets the pad, calls the kind's
 * control and compares its result, which is the animation started, with the state left behind.
 * Phase 1 is the draw, 2 the weapon in hand, 3 the put-away and 0 none. What a kind does hangs on
 * three things that must agree within a call: the buttons now, the buttons of the frame before in
 * last_buttons, and the cooldown. The shots themselves are not carried out here: weapon_flags and
 * weapon_pass_pending just post them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "player/context_fixture.h"
#include "support/hook_recorder.h"
#include "support/random_draws.h"

namespace context_aim_kinds_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
namespace pcd = game::player_control_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;
using test::button_r;
using test::button_z;

// Most tests start from held_and_aiming and then override single fields, so an override has to
// come after that call or it is lost.
class AimKinds : public test::ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        draws.emplace(neighbours);
    }

    // The kind held and drawn, with the player aiming through the camera.
    void held_and_aiming(uint8_t kind, uint16_t anim) {
        set(state, ps::action_kind, kind);
        set(state, ps::action_phase, 2);
        set(state, ps::aim_requested, 1);
        playing(anim);
    }
    // One frame of the pad: Z (and R) on it now, Z held the frame before.
    uint32_t frame_of(uint8_t kind, bool z_now, bool z_before, uint32_t pressed = 0) {
        // R stays on the pad in all these frames. Z in last_buttons but not on the pad is a
        // release; the same frame with Z in both is holding.
        const uint16_t now = (z_now ? button_z : 0) | button_r;
        hold(now);
        write_u32(pcd::pad_held_entry, now);
        set(state, ps::last_buttons, z_before ? button_z : 0);
        set(state, ps::weapon_flags, 0);
        // With the flags cleared above and this byte cleared here, what a test reads afterwards
        // was posted by this frame.
        write_u8(cd::weapon_pass_pending, 0);
        return run(kind, {.held = now, .pressed = pressed});
    }
    uint8_t flags() { return get(state, ps::weapon_flags); }

    // Built from neighbours in SetUp, hence optional. Scripted values stand in for random draws,
    // so the choice between two shots is fixed by the test.
    std::optional<test::RandomDraws> draws;
};

// Each row goes through four frames: Z held in the cooldown, Z held after it, Z let go in the
// cooldown, Z let go after it. The last one alone may fire. Bit 2 of the flags posts the shot, and
// the other values post the ray.
TEST_F(AimKinds, HoldingZPostsTheAimRayAndOnlyAReleaseAtCooldownZeroFires) {
    // The launchers and kind 18 post the aim ray whatever the cooldown;
    // kinds 35, 36 and 59 only once it is over.
    struct Case {
        // look picks the ray flag for some kinds: with look 2, kind 59 posts 4 and kind 18 posts
        // 8, while kind 65 stays at 1.
        uint8_t kind, look;
        uint16_t hold_anim, shot_anim, cooldown;
        uint8_t ray_flag;
        bool posts_fire, ray_in_cooldown;
    } cases[] = {
        {24, 0, 266, 268, 60, 1, true, true},   {65, 2, 266, 268, 60, 1, true, true},
        {36, 0, 343, 342, 120, 1, true, false}, {35, 0, 357, 359, 30, 1, true, false},
        {59, 0, 545, 551, 60, 1, true, false},  {59, 2, 545, 551, 60, 4, true, false},
        {18, 0, 266, 199, 60, 1, false, true},  {18, 2, 266, 199, 60, 8, false, true},
    };
    for (const Case& c : cases) {
        const std::string name = "kind " + std::to_string(c.kind) + " look " + std::to_string(c.look);
        neighbours.clear_calls();
        held_and_aiming(c.kind, c.hold_anim);
        set(state, ps::aim_look, c.look);
        set(state, ps::fire_cooldown, 7);
        frame_of(c.kind, true, true);
        EXPECT_EQ(flags(), c.ray_in_cooldown ? c.ray_flag : 0) << name << ": holding Z during the cooldown";
        EXPECT_EQ(read_u8(cd::weapon_pass_pending), c.ray_in_cooldown ? 1 : 0) << name;

        set(state, ps::fire_cooldown, 0);
        frame_of(c.kind, true, true);
        EXPECT_EQ(flags(), c.ray_flag) << name << ": holding Z";
        EXPECT_EQ(read_u8(cd::weapon_pass_pending), 1) << name;

        set(state, ps::fire_cooldown, 5);
        frame_of(c.kind, false, true);
        EXPECT_EQ(flags() & 2, 0) << name << ": released during the cooldown";
        // Other animations may start here; just the shot is ruled out.
        EXPECT_TRUE(animations().empty() || animations().back()[1] != c.shot_anim) << name;

        // Kind 59 draws to choose between its two shots, and 1 gives the 551 of the table.
        draws->script_u32({1});
        set(state, ps::fire_cooldown, 0);
        EXPECT_EQ(frame_of(c.kind, false, true), c.shot_anim) << name;
        // Kind 18 plays its shot and takes its cooldown but leaves bit 2 clear.
        EXPECT_EQ((flags() & 2) != 0, c.posts_fire) << name;
        EXPECT_EQ(get(state, ps::fire_cooldown), c.cooldown) << name;
        EXPECT_EQ(get(r, cr::landing_stance), 255) << name;
        EXPECT_EQ(args_of(game::fn::char_set_animation, 4).back(), (std::vector<uint32_t>{r, c.shot_anim, bits(1.0f), bits(0.0f)}))
            << name << ": a shot starts without a blend";
    }
}

// The first six shots are fired without aiming, by fresh presses of Z. The cooldown that each
// leaves behind is cleared by hand, as it would refuse the next press.
TEST_F(AimKinds, TheSixShotWeaponReloadsAfterItsSixthShotOnceOnTheFloor) {
    held_and_aiming(35, 0);
    set(state, ps::aim_requested, 0);
    for (int shot = 1; shot <= 6; shot++) {
        set(state, ps::fire_cooldown, 0);
        playing(0);
        EXPECT_EQ(run(35, {.pressed = button_z}), 358u) << shot;
        EXPECT_EQ(get(state, ps::shot_count), shot);
    }
    // Aiming now, the seventh call wants a reload; off the floor it waits.
    set(state, ps::aim_requested, 1);
    set(r, cr::floor_dist, 12.0f);
    playing(357);
    frame_of(35, false, true);
    EXPECT_EQ(get(state, ps::shot_count), 6) << "no reload in the air";

    set(r, cr::floor_dist, 0.0f);
    // No Z in this frame or the one before: the full count of six starts the reload by itself once
    // the floor is there. It empties the count and takes a cooldown of 180, against 30 for a shot.
    EXPECT_EQ(frame_of(35, false, false), 622u);
    EXPECT_EQ(get(state, ps::shot_count), 0);
    EXPECT_EQ(get(state, ps::fire_cooldown), 180);
}

// A draw divisible by four picks the other shot: 0 gives 567 and 4 gives 566, while 1 gives the
// usual 551 or 546.
TEST_F(AimKinds, TheMainGunPicksItsOtherShotOneTimeInFour) {
    struct Case {
        uint32_t draw;
        bool r_on_pad;
        uint32_t anim;
    } cases[] = {{1, true, 551}, {0, true, 567}, {1, false, 546}, {4, false, 566}};
    for (const Case& c : cases) {
        held_and_aiming(59, 545);
        set(state, ps::fire_cooldown, 0);
        set(state, ps::weapon_flags, 0);
        draws->script_u32({c.draw});
        // Without R at the start of the control a fresh press of Z fires.
        hold(c.r_on_pad ? button_r : 0);
        write_u32(pcd::pad_held_entry, c.r_on_pad ? button_r : 0);
        set(state, ps::last_buttons, c.r_on_pad ? button_z : 0);
        // The two ways to fire differ in the button edge: with R on the pad Z has to be let go,
        // without R it has to be pressed.
        EXPECT_EQ(run(59, {.pressed = c.r_on_pad ? 0 : button_z}), c.anim) << c.draw;
        EXPECT_EQ((flags() & 2) != 0, c.r_on_pad) << "only the aimed shot goes through the fire pass";
    }
}

TEST_F(AimKinds, TheAimFlagHookRunsOnlyWhereTheMainGunTriesToPutItAway) {
    test::HookRecorder hook(game::hooks::aim_flag_hook);
    // r16 is s0, which a MIPS routine must hand back as it found it. The hook expects the
    // character there, so the control has to load it for the hook and restore it afterwards;
    // 0x1234 shows whether it did.
    ctx.r16 = 0x1234;
    struct Case {
        const char* name;
        uint16_t entry;
        bool z_before;
        uint16_t playing;
        bool hooked;
    } cases[] = {
        {"R alone", button_r, false, 545, true},
        {"nothing held", 0, false, 545, true},
        {"R and Z: aiming", button_r | button_z, true, 545, false},
        {"Z let go under R: a shot", button_r, true, 545, false},
        {"the draw still playing", 0, false, 549, false},
    };
    for (const Case& c : cases) {
        // The recorder counts over all rows, so each row compares with the count before it.
        const size_t before = hook.count();
        held_and_aiming(59, c.playing);
        set(state, ps::fire_cooldown, 0);
        // This row runs with no kind active while animation 549 plays and the phase is still 2.
        if (c.playing == 549) set(state, ps::action_kind, 0);
        hold(c.entry);
        write_u32(pcd::pad_held_entry, c.entry);
        set(state, ps::last_buttons, c.z_before ? button_z : 0);
        draws->script_u32({1});
        run(59, {.held = c.entry});
        EXPECT_EQ(hook.count() - before, c.hooked ? 1u : 0u) << c.name;
        if (c.hooked) {
            EXPECT_EQ(U32(hook.calls().back().r16), r) << c.name << ": s0 is the character";
        }
        EXPECT_EQ(U32(ctx.r16), 0x1234u) << c.name << ": s0 comes back unchanged";
    }
}

// A carrier, a hit or a ride makes the weapon go at once, with result 0 and a detach. Otherwise
// the put-away is tried: on the floor it gives 550 and needs no detach, in the air it is refused
// with 999 and the weapon is dropped after all.
TEST_F(AimKinds, TheMainGunLeavesTheHandsOnAForcedEnd) {
    struct Case {
        const char* name;
        uint8_t owner, hold, link;
        bool in_the_air;
        uint32_t result;
        bool dropped;
    } cases[] = {
        {"carried", 1, 0, 0, false, 0, true},
        {"in a hit", 0, 5, 0, false, 0, true},
        {"riding", 0, 0, 101, false, 0, true},
        {"on the floor: put away", 0, 0, 0, false, 550, false},
        {"in the air: put-away refused", 0, 0, 0, true, 999, true},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held_and_aiming(59, 545);
        set(r, cr::owner, c.owner);
        set(r, cr::action_hold, c.hold);
        set(r, cr::link, c.link);
        set(r, cr::floor_dist, c.in_the_air ? 30.0f : 0.0f);
        set(r, cr::landing_stance, 7);
        // No height is passed, so the refusal in the air comes from floor_dist in the record.
        EXPECT_EQ(run(59, {.forced = 1}), c.result) << c.name;
        // The kind is given up in every row, also where the put-away animation has just started.
        EXPECT_EQ(get(state, ps::action_kind), 0) << c.name;
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.dropped ? (Calls{{r, 137}}) : Calls{}) << c.name;
        // 7 is a marker. The direct drops leave it alone, the put-away sets 255 and the refused
        // one resets it to 0.
        EXPECT_EQ(get(r, cr::landing_stance), c.in_the_air ? 0 : c.dropped ? 7 : 255) << c.name;
    }
}

// Kind 18 stops a moving player, here from speed 40 to 0, and holds him with a jump lock of 8.
// Water of 2 ends it with no button and no forced end.
TEST_F(AimKinds, Kind18HoldsThePlayerStillAndLeavesInWater) {
    held_and_aiming(18, 266);
    set(r, cr::speed, 40.0f);
    frame_of(18, true, false);
    EXPECT_EQ(get(r, cr::speed), 0.0f);
    EXPECT_EQ(get(r, cr::jump_lock), 8);

    set(r, cr::water, 2);
    run(18, {});
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(state, ps::action_phase), 0);
}

// The draw needs a free player: phase, kind and jump_lock go back to 0 first, as a lock left by
// the weapon before would hold off the next draw.
TEST_F(AimKinds, EachWeaponIsDrawnOnBAndKeptOnAHit) {
    struct Case {
        uint8_t kind;
        uint32_t draw;
    } cases[] = {{24, 251}, {65, 712}, {18, 196}, {36, 338}, {35, 355}, {59, 549}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_kind, 0);
        set(state, ps::action_phase, 0);
        set(r, cr::jump_lock, 0);
        set(r, cr::speed, 6.0f);
        playing(0);
        EXPECT_EQ(press(c.kind), c.draw) << int{c.kind};
        EXPECT_EQ(get(state, ps::action_kind), c.kind) << int{c.kind};
        EXPECT_EQ(get(r, cr::speed), c.kind == 18 ? 0.0f : 6.0f) << int{c.kind} << ": kind 18 stands to draw";

        if (c.kind == 18) continue;  // kind 18 has no hit step of its own
        neighbours.clear_calls();
        held_and_aiming(c.kind, 0);
        // The hit and a press of Z arrive in the same call. The weapon stays in hand, and the
        // flags at 0 show that no shot is posted.
        run(c.kind, {.pressed = button_z, .hit = 1});
        EXPECT_EQ(get(state, ps::action_kind), c.kind) << int{c.kind} << ": a hit keeps the weapon";
        EXPECT_EQ(get(state, ps::weapon_flags), 0) << int{c.kind};
    }
}

// With aim_requested at 0 the press of Z itself fires, and the shot is a different animation from
// the aimed one with the same cooldown. Kinds 24 and 65 differ in their shots but share the
// put-away 198.
TEST_F(AimKinds, WithoutAimingZPlaysThePlainShotAndBPutsTheWeaponAway) {
    struct Case {
        uint8_t kind;
        uint32_t shot;
        uint16_t cooldown;
        uint32_t put_away;
    } cases[] = {{24, 252, 60, 198}, {65, 713, 60, 198}, {36, 340, 120, 341}, {35, 358, 30, 356}};
    for (const Case& c : cases) {
        // shot_count is set to 0 below, so kind 35 is far from the six shots that would make it
        // reload instead of firing.
        held_and_aiming(c.kind, 0);
        set(state, ps::aim_requested, 0);
        set(state, ps::fire_cooldown, 0);
        set(state, ps::shot_count, 0);
        set(r, cr::jump_lock, 0);
        EXPECT_EQ(run(c.kind, {.pressed = button_z}), c.shot) << int{c.kind};
        EXPECT_EQ(get(state, ps::fire_cooldown), c.cooldown) << int{c.kind};
        EXPECT_EQ(get(r, cr::jump_lock), 20) << int{c.kind};
        // 999 is the result of a refused shot; the cooldown from the line above is still running.
        EXPECT_EQ(run(c.kind, {.pressed = button_z}), 999u) << int{c.kind} << ": no second shot in the cooldown";

        // The shot has left a cooldown and a lock of 20, so the state is set up afresh before B is
        // tried.
        held_and_aiming(c.kind, 0);
        set(state, ps::aim_requested, 0);
        set(state, ps::fire_cooldown, 0);
        set(r, cr::jump_lock, 0);
        EXPECT_EQ(press(c.kind), c.put_away) << int{c.kind};
        EXPECT_EQ(get(state, ps::action_phase), 3) << int{c.kind};
    }
}

// Kind 18 plays its put-away 198 on a forced end both on the floor and in the air, where kinds 36
// and 59 drop the weapon. A forced end goes straight to phase 0; B plays the same 198 but passes
// through phase 3. While carried it ends without an animation.
TEST_F(AimKinds, Kind18OnForcedEndsHeldZAndB) {
    struct Case {
        const char* name;
        uint8_t owner;
        float height;
        uint32_t forced;
        bool z_now, z_before;
        uint32_t pressed;
        uint32_t anim;
        uint8_t phase_after;
    } cases[] = {
        {"forced while carried", 1, 0.0f, 1, false, false, 0, 0, 0},
        {"forced on the floor", 0, 0.0f, 1, false, false, 0, 198, 0},
        {"forced in the air", 0, 30.0f, 1, false, false, 0, 198, 0},
        {"Z held", 0, 0.0f, 0, true, true, 0, 266, 2},
        {"B", 0, 0.0f, 0, false, false, button_b, 198, 3},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held_and_aiming(18, 0);
        set(r, cr::owner, c.owner);
        set(r, cr::floor_dist, c.height);
        set(r, cr::jump_lock, 0);
        set(state, ps::fire_cooldown, 0);
        // frame_of would put R on the pad and has no way to pass a height or a forced end, so the
        // frame is built here.
        const uint16_t now = c.z_now ? button_z : 0;
        hold(now);
        set(state, ps::last_buttons, c.z_before ? button_z : 0);
        run(18, {.held = now, .pressed = c.pressed, .height = c.height, .forced = c.forced});
        const auto started = animations();
        // 0 stands for no animation, and an empty list has no last entry to read.
        EXPECT_EQ(started.empty() ? 0u : started.back()[1], c.anim) << c.name;
        EXPECT_EQ(get(state, ps::action_phase), c.phase_after) << c.name;
        if (c.forced != 0 && c.owner == 0) {
            EXPECT_EQ(get(r, cr::landing_stance), 255) << c.name;
        }
    }
}

// To be put away on a forced end the weapon must be fully in hand, in phase 2, with the player on
// the floor and 341 not yet playing. If one of these fails it is detached at once. If kind 36 is
// not active, nothing happens at all.
TEST_F(AimKinds, Kind36OnAForcedEndPutsAwayOnTheFloorOrDrops) {
    struct Case {
        const char* name;
        uint8_t active, phase;
        float height;
        uint16_t playing;
        bool dropped;
        uint32_t anim;
    } cases[] = {
        {"held on the floor: put away", 36, 2, 0.0f, 0, false, 341},
        {"already putting away: dropped", 36, 2, 0.0f, 341, true, 0},
        {"in the air: dropped", 36, 2, 30.0f, 0, true, 0},
        {"still drawing: dropped", 36, 1, 0.0f, 0, true, 0},
        {"held outside the held state: dropped", 36, 0, 0.0f, 0, true, 0},
        {"not held: nothing", 0, 0, 0.0f, 0, false, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held_and_aiming(36, c.playing);
        set(state, ps::action_kind, c.active);
        set(state, ps::action_phase, c.phase);
        set(r, cr::floor_dist, c.height);
        set(r, cr::landing_stance, 7);
        run(36, {.height = c.height, .forced = 1});
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.dropped ? (Calls{{r, 99}}) : Calls{}) << c.name;
        const auto started = animations();
        EXPECT_EQ(started.empty() ? 0u : started.back()[1], c.anim) << c.name;
        if (c.dropped) {
            // A drop resets the marker 7 to 0, unlike kind 59, which leaves it alone when a
            // carrier, a hit or a ride makes it drop.
            EXPECT_EQ(get(r, cr::landing_stance), 0) << c.name;
        }
    }
}

// Grounds 3, 5, 6 and 9 ring and 4 does not. 0x23 rings as 3 does, so the bit 0x20 above the
// ground number has no say. Without a camera the sound is left out, but the shot 342 still plays.
TEST_F(AimKinds, Kind36sAimedShotRingsOnHardGround) {
    struct Case {
        uint32_t ground;
        bool camera;
        size_t rings;
    } cases[] = {{3, true, 1}, {5, true, 1}, {6, true, 1}, {9, true, 1}, {4, true, 0}, {0x23, true, 1}, {3, false, 0}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held_and_aiming(36, 343);
        set(state, ps::fire_cooldown, 0);
        set(r, cr::floor_word, c.ground);
        set(r, cr::camera, c.camera ? 0x80710000 : 0);
        draws->script_u32({4});
        EXPECT_EQ(frame_of(36, false, true), 342u) << c.ground;
        EXPECT_EQ(args_of(game::fn::sound_play_character_effect_later, 6),
                  c.rings != 0 ? (Calls{{748, r, 32000, 100, 120, 110}}) : Calls{})
            << c.ground;
        // A row without the sound may leave its scripted 4 undrawn; it must not reach the next
        // row.
        draws->clear();
    }
}

// Being carried drops kind 35 on a forced end. After that, A reloads although just two shots are
// gone and a cooldown is running.
TEST_F(AimKinds, TheSixShotWeaponDropsWhenCarriedAndReloadsOnA) {
    held_and_aiming(35, 0);
    set(r, cr::owner, 1);
    run(35, {.forced = 1});
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 22}}));
    EXPECT_EQ(get(state, ps::action_phase), 0);
    set(r, cr::owner, 0);

    // With 622, the reload itself, already playing, A must not start it again: count and cooldown
    // stay at 2 and 5.
    for (const auto& [anim, reloads] : {std::pair<uint16_t, bool>{0, true}, {622, false}}) {
        held_and_aiming(35, anim);
        set(state, ps::aim_requested, 0);
        set(state, ps::shot_count, 2);
        set(state, ps::fire_cooldown, 5);
        run(35, {.pressed = button_a});
        EXPECT_EQ(get(state, ps::shot_count), reloads ? 0 : 2) << anim;
        EXPECT_EQ(get(state, ps::fire_cooldown), reloads ? 180 : 5) << anim;
    }
}

// At a room start the weapon is put back without a draw: if kind 59 is active it is attached and
// goes from phase 1 straight to 2. If it is not, the model is detached and the phase cleared.
TEST_F(AimKinds, TheMainGunAtARoomStartInWaterAndWhileAimingOnTheMove) {
    write_u8(cd::room_start_frames, 2);
    for (const auto& [active, attached] : {std::pair<uint8_t, bool>{59, true}, {0, false}}) {
        neighbours.clear_calls();
        held_and_aiming(59, 545);
        set(state, ps::action_kind, active);
        set(state, ps::action_phase, 1);
        set(r, cr::jump_lock, 5);  // no draw this call
        run(59, {});
        EXPECT_EQ(args_of(game::fn::char_attach, 2), attached ? (Calls{{r, 137}}) : Calls{}) << int{active};
        EXPECT_EQ(args_of(game::fn::char_detach, 2), attached ? Calls{} : (Calls{{r, 137}})) << int{active};
        EXPECT_EQ(get(state, ps::action_phase), attached ? 2 : 0) << int{active};
    }
    // Left at 2, this would send the steps below down the room-start branch again.
    write_u8(cd::room_start_frames, 0);

    // Water of 1 is enough to take kind 59 away, with its model, its kind and its landing stance.
    neighbours.clear_calls();
    held_and_aiming(59, 545);
    set(r, cr::water, 1);
    set(r, cr::landing_stance, 9);
    run(59, {});
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 137}}));
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::landing_stance), 0);
    set(r, cr::water, 0);

    // Added to the rate of the run: 13 / 22 + 0.5 is about 1.09. The 13 is the speed the player
    // has, not the 20 he wants.
    write_f32(cd::kind59_run_base, 0.5f);
    struct Case {
        const char* name;
        float wanted;
        int8_t stun;
        uint16_t playing;
        uint32_t anim;
        float rate;
    } cases[] = {
        {"standing", 0.5f, 0, 545, 545, 1.0f},
        {"standing while stunned walks", 0.5f, 3, 545, 547, 1.0f},
        {"walking", 10.0f, 0, 545, 547, 1.0f},
        {"running", 20.0f, 0, 545, 795, 13.0f / 22.0f + 0.5f},
        {"a shot still playing", 20.0f, 0, 551, 0, 0.0f},
    };
    // The wanted speed picks the animation: 0.5 stands with 545, 10 walks with 547, 20 runs with
    // 795. A stun turns standing into walking. A shot still playing is not cut short, yet the
    // stance of 8 is set in that row too.
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held_and_aiming(59, c.playing);
        set(state, ps::fire_cooldown, 5);
        set(state, ps::stun_timer, c.stun);
        set(r, cr::speed_target, c.wanted);
        set(r, cr::speed, 13.0f);
        EXPECT_EQ(frame_of(59, true, true), c.anim) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), 8) << c.name;
        if (c.anim != 0) {
            EXPECT_EQ(args_of(game::fn::char_set_animation, 3).back(), (std::vector<uint32_t>{r, c.anim, bits(c.rate)})) << c.name;
        }
    }
}

// Equipping skips the draw: from phase 0 the weapon goes straight to phase 2, attached and in its
// hold animation 545. The lock of 20 is the same one a plain shot leaves.
TEST_F(AimKinds, TheMainGunIsEquippedAtOnce) {
    set(state, ps::action_phase, 0);
    call(game::player_equip_kind59, r);
    EXPECT_EQ(get(state, ps::action_kind), 59);
    EXPECT_EQ(get(state, ps::action_phase), 2);
    EXPECT_EQ(get(r, cr::jump_lock), 20);
    EXPECT_EQ(args_of(game::fn::char_attach, 3), (Calls{{r, 137, bits(1.0f)}}));
    EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, 545, bits(1.0f)}}));
}

} // namespace context_aim_kinds_test
