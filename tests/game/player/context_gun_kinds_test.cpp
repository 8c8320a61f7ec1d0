#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"
#include "support/random_draws.h"

namespace context_gun_kinds_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;
using test::button_r;
using test::button_z;

class GunKinds : public test::ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        draws.emplace(neighbours);
    }
    void held(uint8_t kind, uint16_t anim) {
        set(state, ps::action_kind, kind);
        set(state, ps::action_phase, 2);
        playing(anim);
    }

    std::optional<test::RandomDraws> draws;
};

TEST_F(GunKinds, TheClipOf60IsRefilledByTheDrawAndEveryReload) {
    set(state, ps::kind_timer, 3);
    EXPECT_EQ(press(9), 123u);
    EXPECT_EQ(get(state, ps::kind_timer), 60);

    struct Case {
        const char* name;
        int16_t clip;
        uint32_t pressed;
        bool z_before;
        size_t release_effects;
    } cases[] = {
        {"empty clip", 0, 0, false, 1},
        {"A with rounds left", 25, button_a, false, 0},
        {"A just as Z is let go", 25, button_a, true, 1},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(9, 0);
        set(state, ps::kind_timer, c.clip);
        set(state, ps::last_buttons, c.z_before ? button_z : 0);
        EXPECT_EQ(run(9, {.pressed = c.pressed}), 282u) << c.name;
        EXPECT_EQ(get(state, ps::kind_timer), 60) << c.name;
        EXPECT_EQ(neighbours.count(game::fn::player_effect_pair), c.release_effects) << c.name;
    }
}

TEST_F(GunKinds, ABurstsStartSoundPlaysOnItsFirstCallOnly) {
    held(9, 0);
    set(state, ps::kind_timer, 60);
    set(r, cr::type, 128);
    set(r, cr::pos[0], -12.7f);
    set(r, cr::pos[1], 40.2f);
    set(r, cr::pos[2], 70000.0f);  // kept as its low 16 bits, sign-extended
    draws->script_u32({4});
    EXPECT_EQ(run(9, {.held = button_z | button_r}), 124u);
    const uint32_t z16 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(70000)));
    EXPECT_EQ(args_of(game::fn::sound_play_at_position, 10),
              (Calls{{719, static_cast<uint32_t>(-12), 40, z16, 0x7FFF, 1000, 500, game::fn::sound_owner_character_set.address, r,
                      cd::kind9_sound_block},
                     {0, static_cast<uint32_t>(-12), 40, z16, 0x7FFF, 1000, 500, game::fn::sound_owner_character_set.address, r,
                      cd::kind9_sound_block}}))
        << "the burst, then the shooter's voice";
    EXPECT_EQ(args_of(game::fn::sound_random_id, 2), (Calls{{1404, 6}}));
    EXPECT_EQ(args_of(game::fn::broadcast_event_code60, 1), (Calls{{r}}));

    neighbours.clear_calls();
    playing(124);
    EXPECT_EQ(run(9, {.held = button_z | button_r}), 124u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u) << "the loop plays no new start";
}

TEST_F(GunKinds, InRoom54TheTurnInPlaceKeepsTheGun) {
    write_u32(game::control_data::current_room, 54);
    struct Case {
        uint32_t type_word;
        float x;
        uint32_t anim;
        uint16_t heading;
    } cases[] = {{1, -5.0f, 527, 0}, {1, 5.0f, 526, 0x8000}, {2, 5.0f, 0, 0x1234}};
    for (const Case& c : cases) {
        held(9, 0);
        set(state, ps::kind_timer, 60);
        set(r, cr::heading, 0x1234);
        set(r, cr::type_word, c.type_word);
        set(r, cr::pos[0], c.x);
        EXPECT_EQ(press(9), c.anim) << c.type_word;
        EXPECT_EQ(get(r, cr::heading), c.heading);
        EXPECT_EQ(get(state, ps::action_kind), 9) << "B never puts the gun away here";
    }
    write_u32(game::control_data::current_room, 53);
    EXPECT_EQ(press(9), 125u);
    EXPECT_EQ(get(state, ps::action_kind), 0);
}

TEST_F(GunKinds, TheSpinRestartsFrom175AndNeverPasses7680) {
    held(56, 480);
    struct Frame {
        uint32_t ticks;
        uint16_t rate, spin;
    } frames[] = {
        {2, 20, 40},     // 0 + 20 x 2
        {2, 40, 120},    // 40 + 40 x 2
        {2, 60, 240},
        {2, 80, 335},    // from 175 once past it
        {4, 120, 655},
    };
    for (const Frame& f : frames) {
        frame(f.ticks);
        EXPECT_EQ(run(56, {.held = button_z}), 480u);
        EXPECT_EQ(get(state, ps::spin_rate), f.rate);
        EXPECT_EQ(get(state, ps::recoil_counter), f.spin);
    }
    set(state, ps::spin_rate, 4000);
    run(56, {.held = button_z});
    EXPECT_EQ(get(state, ps::recoil_counter), 7680);

    set(state, ps::last_buttons, button_z);
    run(56, {.pressed = button_b});
    EXPECT_EQ(get(state, ps::recoil_counter), 0);
    EXPECT_EQ(get(state, ps::spin_rate), 0);
    EXPECT_EQ(args_of(game::fn::player_effect_spawn, 5), (Calls{{r, 5, 120, 255, 1}})) << "the release";
}

TEST_F(GunKinds, TheThirtyShotGunReloadsOnlyOnTheFloor) {
    set(state, ps::kind_timer, 0);
    EXPECT_EQ(press(57), 494u);
    EXPECT_EQ(get(state, ps::kind_timer), 30);

    held(57, 0);
    set(state, ps::kind_timer, 0);
    set(r, cr::floor_dist, 8.0f);
    EXPECT_EQ(run(57, {.pressed = button_b, .height = 8.0f}), 0u);
    EXPECT_EQ(get(state, ps::kind_timer), 0) << "the request stays";
    set(r, cr::floor_dist, 0.0f);
    EXPECT_EQ(run(57, {}), 542u);
    EXPECT_EQ(get(state, ps::kind_timer), 30);

    neighbours.clear_calls();
    playing(0);
    set(r, cr::id, 9);
    draws->script_u32({1});
    EXPECT_EQ(run(57, {.pressed = button_z}), 491u);
    EXPECT_EQ(args_of(game::fn::sound_stop_positional_by_owner, 3), (Calls{{game::fn::sound_noop_callback.address, r, 9}}));
    EXPECT_EQ(args_of(game::fn::sound_play_at_position, 1), (Calls{{756}}));
}

TEST_F(GunKinds, TheStickMovesKind9sAimOffsetsAtABoundedRate) {
    held(9, 0);
    set(state, ps::kind_timer, 60);
    set(state, ps::kind9_aim_offset[1], 1000);
    write_u8(pad + 2, 100);
    write_u8(pad + 3, static_cast<uint8_t>(-18));  // 32 x -18 + 576 = 0
    for (const int16_t yaw : {-600, -1200, -1800}) {
        run(9, {});
        EXPECT_EQ(get(state, ps::kind9_aim_offset[0]), yaw);
    }
    EXPECT_EQ(get(state, ps::kind9_aim_offset[1]), 100);
    run(9, {});
    EXPECT_EQ(get(state, ps::kind9_aim_offset[1]), 0);
}

TEST_F(GunKinds, TheSpawningGunSpawnsOncePerBurst) {
    held(21, 0);
    EXPECT_EQ(run(21, {.held = button_z}), 231u);
    ASSERT_EQ(neighbours.count(game::fn::spawn_kind_at), 1u);
    const test::DeclaredCall spawn = neighbours.calls_to(game::fn::spawn_kind_at)[0];
    EXPECT_EQ(spawn.address("object"), r);
    EXPECT_EQ(spawn.u32("kind"), 9u);
    EXPECT_EQ(get(state, ps::shots_fired), 1);
    playing(231);
    run(21, {.held = button_z});
    EXPECT_EQ(neighbours.count(game::fn::spawn_kind_at), 1u);
}

TEST_F(GunKinds, EquippingKind9AndTakingItAway) {
    call(game::player_equip_kind9, r);
    EXPECT_EQ(get(state, ps::action_kind), 9);
    EXPECT_EQ(get(state, ps::action_phase), 2);
    EXPECT_EQ(get(state, ps::kind_timer), 60);
    EXPECT_EQ(args_of(game::fn::char_attach, 2), (Calls{{r, 29}, {r, 30}}));
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 127}}));
    call(game::player_unequip, r);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::jump_lock), 0);
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 29}, {r, 30}}));
}

} // namespace context_gun_kinds_test
