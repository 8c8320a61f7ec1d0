#include <gtest/gtest.h>

#include <vector>

#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_sounds.h"
#include "game/characters/visibility.h"
#include "game/fire_effects/gun_fire.h"
#include "game/player/player_moves.h"
#include "player/player_moves_fixture.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace jd = game::jump_data;
using Calls = std::vector<std::vector<uint32_t>>;

constexpr uint16_t button_a = 0x8000;

class PlayerJump : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        fake_all(game::fn::player_action_dispatch, game::fn::char_set_link_state, game::fn::current_char_anim_reset, game::fn::sound_stop_character_voice,
                  game::fn::sound_play_at_position, game::fn::particle_spawn_wrap_b, game::fn::char_fade,
                  game::fn::char_set_animation,
                  game::fn::char_sound_resolve, game::fn::char_effect_sound);
        write_f32(jd::release_gravity, 7.5f);
        write_f32(jd::no_water, -32768.0f);
        write_f32(jd::hover_speed, 0.5f);
        set(r, cr::water_y, -32768.0f);
        set(r, cr::life, 6);
        frame(2);
    }
    // One frame with A held or not, and pressed or not.
    void step(bool held, bool pressed) {
        write_u16(pad, held ? button_a : 0);
        write_u32(game::control_data::pad_pressed, pressed ? button_a : 0);
        call(game::player_jump_control, r, pad);
    }
    // Starts a plain jump from the floor, then puts the player in the air.
    void jump_then_fly(float height = 100.0f) {
        step(true, true);
        set(r, cr::floor_dist, height);
        set(r, cr::speed_y, -1.0f);
    }
};

TEST_F(PlayerJump, ReleasingAEarlyCutsTheRise) {
    step(true, true);
    EXPECT_EQ(get(r, cr::motion_state), 2);
    EXPECT_EQ(get(r, cr::speed_y), 59.0f);
    EXPECT_EQ(get(r, cr::gravity), 4.0f);
    EXPECT_EQ(get(state, ps::air_mark), 1);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 50}}));
    set(r, cr::floor_dist, 80.0f);
    step(true, false);
    EXPECT_EQ(get(r, cr::motion_state), 2) << "still held";
    step(false, false);
    EXPECT_EQ(get(r, cr::motion_state), 1);
    EXPECT_EQ(get(r, cr::gravity), 7.5f);
}

TEST_F(PlayerJump, HoverStartsOnTheSecondPressAndLastsItsTicks) {
    struct Row {
        bool held;
        int frames;
    };
    for (const Row row : {Row{false, 16}, Row{true, 59}}) {
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::landing_marker, 0);
        set(state, ps::air_mark, 0);
        jump_then_fly();
        EXPECT_EQ(get(state, ps::air_mark), 1);
        neighbours.clear_calls();
        step(row.held, true);
        EXPECT_EQ(get(state, ps::air_mark), 3) << "the hover starts";
        EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
        int frames = 0;
        while (get(state, ps::air_mark) != 0 && frames < 100) {
            step(row.held, false);
            frames++;
        }
        EXPECT_EQ(frames, row.frames) << "ticks of frame_ticks8 1: until 19 released, 62 held";
        EXPECT_EQ(neighbours.count(game::fn::current_char_anim_reset), 1u);
        EXPECT_EQ(get(r, cr::gravity), 4.5f);
    }
}

TEST_F(PlayerJump, NoHoverOnTheJumpFrameInMultiplayerOrForTypeOneFifty) {
    step(true, true);
    EXPECT_EQ(get(state, ps::air_mark), 1) << "the jump frame itself never hovers";
    struct Row {
        const char* what;
        uint8_t multiplayer, type;
    };
    for (const Row row : {Row{"multiplayer", 1, 1}, Row{"type 150", 0, 150}}) {
        write_u8(game::character_frame::multiplayer_active, row.multiplayer);
        set(r, cr::type, row.type);
        set(state, ps::air_mark, 1);
        set(r, cr::floor_dist, 100.0f);
        step(true, true);
        EXPECT_EQ(get(state, ps::air_mark), 1) << row.what;
    }
}

TEST_F(PlayerJump, JumpingOffARiddenOwnerLeavesIt) {
    const vaddr owner = record(4, 4, 40);
    (void)owner;
    set(r, cr::owner, 5);
    set(r, cr::link, 104);
    set(r, cr::floor_dist, 30.0f);
    step(true, true);
    EXPECT_EQ(args_of(game::fn::char_set_link_state, 2), (Calls{{4, 14}}));
    EXPECT_EQ(get(r, cr::owner), 0);
    EXPECT_EQ(get(r, cr::speed), 20.0f);
    EXPECT_EQ(get(r, cr::speed_y), 30.0f);
    EXPECT_EQ(args_of(game::fn::char_fade, 3), (Calls{{r, 1, 255}}));
}

} // namespace
