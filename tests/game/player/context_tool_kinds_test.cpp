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

class ToolKinds : public test::ContextFixture {
protected:
    static constexpr vaddr camera = 0x80710000;

    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        draws.emplace(neighbours);
        // Kind 2's row: draw, hold, use, put away.
        for (uint32_t i = 0; i < 4; i++) write_u16(cd::tool_rows + 2 * i, static_cast<uint16_t>(10 + i));
    }
    void held(uint8_t kind, uint16_t anim) {
        set(state, ps::action_kind, kind);
        set(state, ps::action_phase, 2);
        playing(anim);
    }

    std::optional<test::RandomDraws> draws;
};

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
    write_u16(pad, button_z);
    for (const Frame& f : frames) {
        neighbours.clear_calls();
        playing(f.playing);
        set(state, ps::context_cooldown, f.lock_out);
        EXPECT_EQ(run(2, {.pressed = f.pressed, .forced = f.forced}), 1000u) << f.name;
        EXPECT_EQ(animations(), f.anim ? (Calls{{r, f.anim}}) : Calls{}) << f.name;
        EXPECT_EQ(get(state, ps::action_kind), f.kind_after) << f.name;
        EXPECT_EQ(get(state, ps::action_phase), f.phase_after) << f.name;
        EXPECT_EQ(get(state, ps::context_cooldown), f.lock_out_after) << f.name;
        if (f.phase_after == 1) set(state, ps::action_phase, 2);  // the draw's attach cue
    }
    EXPECT_EQ(read_u16(pad) & button_z, 0) << "the held tool takes Z from the pad";
    EXPECT_EQ(get(state, ps::row_use_count), 1);
}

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
    EXPECT_EQ(read_u8(cd::weapon_pass_pending), 1);
    EXPECT_EQ(get(state, ps::context_cooldown), 40);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 5), (Calls{{r, 718, bits(1.0f), bits(4.0f), bits(6.0f)}}));

    set(state, ps::aim_requested, 0);
    set(state, ps::context_cooldown, 0);
    set(r, cr::landing_marker, 0);
    set(r, cr::speed, 3.0f);
    EXPECT_EQ(run(63, {.pressed = button_z}), 717u) << "a plain shot on the move";
}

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
        held(33, 288);
        draws->script_u32({draw});
        EXPECT_EQ(run(33, {.pressed = button_z}), swing);
    }
}

TEST_F(ToolKinds, TheSwingRateSetsTheAnimationAndPastTheLimitTheCue) {
    // Riding, with the camera 0x2000 and the yaw 0x1100 apart, one frame step
    // of 100; the rate loses 20 before it is used.
    struct Case {
        int16_t rate_before, rate;
        uint32_t anim;
        size_t cues;
    } cases[] = {
        {220, 200, 648, 0}, {221, 201, 646, 0}, {2020, 2000, 646, 0}, {2021, 2001, 638, 0},
        {-532, -512, 646, 0}, {-533, -513, 646, 1}, {10, 0, 648, 0},
    };
    set(state, ps::action_kind, 60);
    set(r, cr::link, 101);
    write_u32(game::frame_pass_data::camera_yaw16, 0x2000);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::yaw, 0x1100);
        set(state, ps::swing_rate, c.rate_before);
        EXPECT_EQ(run(60, {}), c.anim) << c.rate_before;
        EXPECT_EQ(get(state, ps::swing_rate), c.rate);
        EXPECT_EQ(get(r, cr::yaw), static_cast<uint16_t>(0x1100 + c.rate));
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), c.cues) << c.rate_before;
    }
}

TEST_F(ToolKinds, LettingGoSendsTheRiddenCharacterOffAtTheRatesSpeed) {
    const vaddr ridden = record(6, 1, 40);
    neighbours.fake(game::fn::char_lookup, static_cast<gpr>(static_cast<int32_t>(ridden)));
    set(r, cr::link, 106);
    set(state, ps::swing_rate, 3020);
    run(60, {.pressed = button_b});
    EXPECT_FLOAT_EQ(get(ridden, cr::speed), 4000.0f / 36.0f);
    EXPECT_EQ(get(ridden, cr::default_key), 2);
    EXPECT_EQ(get(r, cr::link), 0);
    EXPECT_EQ(get(r, cr::landing_marker), 10);
}

} // namespace
