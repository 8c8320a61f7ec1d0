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
        const uint16_t now = (z_now ? button_z : 0) | button_r;
        hold(now);
        write_u32(pcd::pad_held_entry, now);
        set(state, ps::last_buttons, z_before ? button_z : 0);
        set(state, ps::weapon_flags, 0);
        write_u8(cd::weapon_pass_pending, 0);
        return run(kind, {.held = now, .pressed = pressed});
    }
    uint8_t flags() { return get(state, ps::weapon_flags); }

    std::optional<test::RandomDraws> draws;
};

TEST_F(AimKinds, HoldingZPostsTheAimRayAndOnlyAReleaseAtCooldownZeroFires) {
    struct Case {
        uint8_t kind, look;
        uint16_t hold_anim, shot_anim, cooldown;
        uint8_t ray_flag;
        bool posts_fire;
    } cases[] = {
        {24, 0, 266, 268, 60, 1, true},   {65, 2, 266, 268, 60, 1, true},  {36, 0, 343, 342, 120, 1, true},
        {35, 0, 357, 359, 30, 1, true},   {59, 0, 545, 551, 60, 1, true},  {59, 2, 545, 551, 60, 4, true},
        {18, 0, 266, 199, 60, 1, false},  {18, 2, 266, 199, 60, 8, false},
    };
    for (const Case& c : cases) {
        const std::string name = "kind " + std::to_string(c.kind) + " look " + std::to_string(c.look);
        neighbours.clear_calls();
        held_and_aiming(c.kind, c.hold_anim);
        set(state, ps::aim_look, c.look);
        set(state, ps::fire_cooldown, 0);

        frame_of(c.kind, true, true);
        EXPECT_EQ(flags(), c.ray_flag) << name << ": holding Z";
        EXPECT_EQ(read_u8(cd::weapon_pass_pending), 1) << name;

        set(state, ps::fire_cooldown, 5);
        frame_of(c.kind, false, true);
        EXPECT_EQ(flags() & 2, 0) << name << ": released during the cooldown";
        EXPECT_TRUE(animations().empty() || animations().back()[1] != c.shot_anim) << name;

        draws->script_u32({1});
        set(state, ps::fire_cooldown, 0);
        EXPECT_EQ(frame_of(c.kind, false, true), c.shot_anim) << name;
        EXPECT_EQ((flags() & 2) != 0, c.posts_fire) << name;
        EXPECT_EQ(get(state, ps::fire_cooldown), c.cooldown) << name;
        EXPECT_EQ(get(r, cr::landing_stance), 255) << name;
        EXPECT_EQ(args_of(game::fn::char_set_animation, 4).back(), (std::vector<uint32_t>{r, c.shot_anim, bits(1.0f), bits(0.0f)}))
            << name << ": a shot starts without a blend";
    }
}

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
    EXPECT_EQ(frame_of(35, false, false), 622u);
    EXPECT_EQ(get(state, ps::shot_count), 0);
    EXPECT_EQ(get(state, ps::fire_cooldown), 180);
}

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
        EXPECT_EQ(run(59, {.pressed = c.r_on_pad ? 0 : button_z}), c.anim) << c.draw;
        EXPECT_EQ((flags() & 2) != 0, c.r_on_pad) << "only the aimed shot goes through the fire pass";
    }
}

TEST_F(AimKinds, TheAimFlagHookRunsOnlyWhereTheMainGunTriesToPutItAway) {
    test::HookRecorder hook(game::hooks::aim_flag_hook);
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
        const size_t before = hook.count();
        held_and_aiming(59, c.playing);
        set(state, ps::fire_cooldown, 0);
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
        EXPECT_EQ(run(59, {.forced = 1}), c.result) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), 0) << c.name;
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.dropped ? (Calls{{r, 137}}) : Calls{}) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), c.in_the_air ? 0 : c.dropped ? 7 : 255) << c.name;
    }
}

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
