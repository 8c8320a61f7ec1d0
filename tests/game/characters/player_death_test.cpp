// A player's death phases, lives and the outcomes of a life lost.
#include <gtest/gtest.h>

#include "game/behaviours/block3/explosions.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"
#include "game/framework/camera_setup.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "game/scripting/script_lists.h"
#include "life_fixture.h"
#include "support/game_neighbours.h"
#include "support/hook_recorder.h"

namespace player_death_test {

using game::vaddr;
using namespace test;
namespace dp = game::death_phase;

class DeathSequence : public LifeFixture {
protected:
    void SetUp() override {
        LifeFixture::SetUp();
        p = player(0);
        lives(0, 3);
        write_u32(game::character_frame::frame_ticks, 2);
    }

    void kill(vaddr c, uint32_t kind) { call(game::func_1507CD64, c, kind); }
    void update() { call(game::players_death_update); }

    // What the iris wipe does to a dying player's phase in one frame.
    void iris_step(vaddr c) {
        const vaddr s = state_of(c);
        switch (phase(c)) {
            case dp::iris_closing: game::store(rdram, s, ps::death_phase, dp::iris_hold); break;
            case dp::iris_hold: game::store(rdram, s, ps::death_phase, dp::waiting); break;
            case dp::closing_further:
                game::store(rdram, s, ps::death_phase, dp::countdown);
                game::store(rdram, s, ps::death_countdown, int16_t{30});
                break;
            case dp::body_fading: game::store(rdram, s, ps::death_phase, dp::over); break;
            default: break;
        }
    }

    vaddr p = 0;
};

TEST_F(DeathSequence, StyleOneRunsEveryPhaseFrameByFrame) {
    kill(p, 4);
    EXPECT_EQ(phase(p), dp::pause);
    ASSERT_EQ(calls(game::fn::char_set_animation), 1u);
    EXPECT_EQ(calls_to(game::fn::char_set_animation)[0].u32("id"), 36u);
    EXPECT_EQ(game::load(rdram, p, cr::life), 0);
    EXPECT_EQ(game::load(rdram, p, cr::flags) & 0x200, 0x200u);
    EXPECT_EQ(read_u8(pl::death_category), 1);

    // Each frame: the press, then the phase after the death update and the iris.
    struct Frame {
        bool press;
        uint8_t phase;
    };
    std::vector<Frame> frames = {{false, dp::iris_hold}, {false, dp::waiting}, {false, dp::waiting}, {true, dp::countdown}};
    for (int16_t left = 28; left >= 0; left -= 2) frames.push_back({false, dp::countdown});
    frames.push_back({false, dp::over});  // the countdown ran out: the body fades, the iris closes
    for (size_t f = 0; f < frames.size(); f++) {
        write_u16(pl::pressed_per_port, frames[f].press ? 0x8000 : 0);
        update();
        iris_step(p);
        ASSERT_EQ(phase(p), frames[f].phase) << "frame " << f;
    }
    EXPECT_EQ(calls(game::fn::iris_death_start), 1u);
    // The iris closes on the player's joint, in its view.
    const auto centre = calls_to(game::fn::iris_set_center).back();
    EXPECT_EQ((std::vector<float>{centre.f32("x"), centre.f32("y"), centre.f32("z")}),
              (std::vector<float>{joint_point[0], joint_point[1], joint_point[2]}));
    EXPECT_EQ(centre.words({"mode", "view"}), (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(calls(game::fn::char_fade), 1u);
    EXPECT_EQ(calls_to(game::fn::char_fade)[0].u32("command"), 2u);
    EXPECT_EQ(calls_to(game::fn::char_fade)[0].u32("speed"), 60u);
    EXPECT_EQ(calls(game::fn::func_1501C730), 0u);
    update();
    EXPECT_EQ(lives(0), 2) << "phase 9 loses a life";
    EXPECT_EQ(calls(game::fn::func_1501C730), 1u) << "single play goes back through a room change";
    EXPECT_EQ(read_u8(pl::respawn_pending), 1);
}

TEST_F(DeathSequence, StyleTwoFadesToBlackFirst) {
    kill(p, 9);
    EXPECT_EQ(phase(p), dp::black_requested);
    update();
    EXPECT_EQ(phase(p), dp::fading_black);
    const auto fade = calls_to(game::fn::fade_start);
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].u32("duration"), 15u);
    EXPECT_EQ(fade[0].u32("kind"), 1u) << "fade kind 1";
    update();
    EXPECT_EQ(lives(0), 3) << "not before the fade is full";
    neighbours.fake(game::fn::fade_is_full, 1);
    update();
    EXPECT_EQ(lives(0), 2);
}

TEST_F(DeathSequence, APlayerWithoutAViewFadesAt161TicksAndLosesALifeAt181) {
    write_u8(pl::player_count, 2);
    const vaddr q = player(1);
    neighbours.fake(game::fn::player_lose_life);
    game::store(rdram, q, cr::alpha, 255);
    kill(q, 4);
    update();
    EXPECT_EQ(phase(q), dp::countdown) << "no iris: straight to the countdown";
    int frame_of_fade = 0, frame_of_loss = 0;
    for (int f = 1; f <= 100 && frame_of_loss == 0; f++) {
        update();
        if (frame_of_fade == 0 && calls(game::fn::char_fade) > 0) frame_of_fade = f;
        if (calls(game::fn::player_lose_life) > 0) frame_of_loss = f;
    }
    EXPECT_EQ(frame_of_fade, 81) << "162 ticks";
    EXPECT_EQ(frame_of_loss, 91) << "182 ticks";
    EXPECT_EQ(calls(game::fn::iris_death_start), 0u);
}

TEST_F(DeathSequence, ASecondKillIsIgnoredUnlessItIsAFall) {
    write_u8(game::motion_data::multiplayer_active, 1);
    struct Row {
        uint32_t first, second;
        uint8_t kind_after, phase_after;
    };
    const Row rows[] = {{4, 0, 4, dp::pause}, {4, 9, 9, dp::black_requested}, {9, 9, 9, dp::black_requested}, {9, 4, 9, dp::black_requested}};
    for (const Row& row : rows) {
        game::store(rdram, state_of(p), ps::death_phase, 0);
        write_u16(pl::mp_death_counts, 0);
        kill(p, row.first);
        kill(p, row.second);
        EXPECT_EQ(game::load(rdram, state_of(p), ps::death_kind), row.kind_after) << row.first << " then " << row.second;
        EXPECT_EQ(phase(p), row.phase_after) << row.first << " then " << row.second;
        EXPECT_EQ(read_u16(pl::mp_death_counts), 1) << "one death counted: " << row.first << " then " << row.second;
    }
}

TEST_F(DeathSequence, OnlyPlayerZeroInRoom4Shakes) {
    write_u8(pl::player_count, 2);
    struct Row {
        uint32_t slot;
        int32_t room;
        size_t shakes;
    };
    for (const Row& row : {Row{0, 4, 1}, Row{1, 4, 0}, Row{0, 5, 0}}) {
        const vaddr c = player(row.slot);
        write_u32(pl::current_room, static_cast<uint32_t>(row.room));
        neighbours.clear_calls();
        kill(c, 2);
        EXPECT_EQ(calls(game::fn::kill_shake_rumble), row.shakes) << row.slot << " in room " << row.room;
    }
}

TEST_F(DeathSequence, KindSixPlaysItsAnimationOnlyForPlayersOwnedOrSubKindThree) {
    game::store(rdram, p, cr::class_word, 7);
    kill(p, 6);
    EXPECT_EQ(calls(game::fn::char_set_animation), 0u);
    EXPECT_EQ(phase(p), dp::pause) << "still enters the sequence";
}

TEST_F(DeathSequence, APausedGameAdvancesNothingAndKeepsTheHoldBit) {
    kill(p, 4);
    write_u8(pl::game_paused, 1);
    write_u16(pl::play_options, 0x80);
    update();
    EXPECT_EQ(phase(p), dp::pause);
    EXPECT_EQ(read_u16(pl::play_options), 0x80);
    write_u8(pl::game_paused, 0);
    update();
    EXPECT_EQ(phase(p), dp::iris_closing);
    EXPECT_EQ(read_u16(pl::play_options), 0) << "every pass clears it";
}

TEST_F(DeathSequence, TheContinueRequestComesOnTheLastLifeOrForAnUndrivenMultiplayerPlayer) {
    struct Row {
        const char* what;
        int8_t lives;
        bool multiplayer;
        uint8_t driven;
        uint16_t options;
        uint8_t expected;
    };
    const Row rows[] = {{"lives left", 3, false, 0, 0, 0},
                        {"the last life", 1, false, 0, 0, 1},
                        {"multiplayer, not driven", 3, true, 0, 0, 1},
                        {"multiplayer, driven", 3, true, 1, 0, 0},
                        {"held by the option bit", 1, false, 0, 0x80, 0}};
    for (const Row& row : rows) {
        lives(0, row.lives);
        write_u8(game::motion_data::multiplayer_active, row.multiplayer);
        game::store(rdram, state_of(p), ps::scripted_control, row.driven);
        game::store(rdram, state_of(p), ps::death_phase, dp::waiting);
        game::store(rdram, state_of(p), ps::death_continue, 0);
        write_u16(pl::play_options, row.options);
        update();
        EXPECT_EQ(game::load(rdram, state_of(p), ps::death_continue), row.expected) << row.what;
    }
}

class Lives : public DeathSequence {};

TEST_F(Lives, OptionBitZeroNeverLowersThem) {
    write_u16(pl::play_options, 1);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(lives(0), 3);
    write_u16(pl::play_options, 0);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(lives(0), 2);
}

TEST_F(Lives, AMultiplayerPlayerWaitsInPhase10WhileTheWaitOptionIsSet) {
    write_u8(game::motion_data::multiplayer_active, 1);
    write_u8(pl::mp_wait, 1);
    kill(p, 2);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(phase(p), dp::out);
    EXPECT_EQ(calls(game::fn::char_remove), 0u) << "not rebuilt";

    write_u8(pl::mp_wait, 0);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(calls(game::fn::char_remove), 1u) << "rebuilt at once";
    EXPECT_EQ(calls(game::fn::char_init_from_placement), 1u);
    EXPECT_EQ(phase(p), dp::alive);
    EXPECT_EQ(game::load(rdram, p, cr::hit_immunity), 150);
    EXPECT_EQ(game::load(rdram, p, cr::life), 6);
    EXPECT_EQ(calls(game::fn::camera_init), 1u) << "player 0 has a view";
    EXPECT_EQ(read_u8(pl::respawn_pending), 0);
}

TEST_F(Lives, TheLastLifeRestoresTheStartLivesBeforeTheGameOverRequest) {
    enter(game::fn::func_1501C730.address, game::func_1501C730);
    fake_neighbours(neighbours, {"rumble_stop_all"});
    int8_t lives_seen = -1;
    HookRecorder probe(game::hooks::goto_probe, [&](uint8_t*, recomp_context*) { lives_seen = lives(0); });
    lives(0, 1);
    write_u8(pl::players_left, 2);
    write_u8(pl::players_in_play, 1);
    call(game::player_lose_life, 0u);
    ASSERT_EQ(probe.count(), 1u);
    EXPECT_EQ(U32(probe.calls()[0].r4), 1u);
    EXPECT_EQ(U32(probe.calls()[0].r5), 24u);
    EXPECT_EQ(lives_seen, 4) << "the start lives are back before the request";
    EXPECT_EQ(game::load(rdram, game::player_stats_of(0), game::player_stats::health), 6) << "full life points";
    EXPECT_EQ(read_u8(pl::level_exit_request), 1);
    EXPECT_EQ(calls(game::fn::progress_autosave_check), 1u);
    EXPECT_EQ(phase(p), dp::out);
    EXPECT_EQ(read_u8(pl::players_left), 1);
    EXPECT_EQ(read_u8(pl::players_in_play), 0);
}

TEST_F(Lives, ALifeLostInSinglePlayGoesToTheRememberedEntranceOrRoom34) {
    write_u8(pl::remembered_room, 17);
    write_u8(pl::remembered_entrance, 3);
    call(game::player_lose_life, 0u);
    auto request = calls_to(game::fn::func_1501C730);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].u32("mode"), 2u);
    EXPECT_EQ(request[0].u32("room"), 17u);
    EXPECT_EQ(request[0].u32("entrance"), 3u);

    neighbours.clear_calls();
    write_u8(pl::save_slot, 0);
    write_u32(pl::progress_bits, 0x80581000);
    call(game::player_lose_life, 0u);
    request = calls_to(game::fn::func_1501C730);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].u32("mode"), 1u);
    EXPECT_EQ(request[0].u32("room"), 34u) << "a saved game whose progress bit is clear";
}

TEST_F(Lives, TheRoomTransferAnswersByTheRememberedEntrance) {
    entrances({{10, 0, 0}, {11, 0, 0, 0, 0, 0, 0, 2}, {12, 0, 0, 0, 0, 0, -2}});
    write_u8(pl::remembered_room, 17);
    write_u8(pl::remembered_entrance, 1);
    struct Row {
        uint8_t pending;
        int32_t room;
        uint32_t expected;
    };
    for (const Row& row : {Row{0, 20, 0}, Row{1, 34, 0}, Row{1, 24, 0}, Row{1, 20, 2}}) {
        write_u8(pl::respawn_pending, row.pending);
        write_u32(pl::pending_room, static_cast<uint32_t>(row.room));
        EXPECT_EQ(U32(call(game::players_room_transfer, 0u, 0u)), row.expected) << row.room;
    }
    EXPECT_EQ(read_u32(pl::pending_room), 17u);
    write_u8(pl::remembered_entrance, 0);
    EXPECT_EQ(U32(call(game::players_room_transfer, 0u, 0u)), 1u) << "no redirect: the flag reads 0";
}

TEST_F(Lives, TheEntrySceneStartsInRoom37AndTheRoomComesBack) {
    entrances({{10, 20, 30, 0, 0x40}, {11, 0, 0, 0, 0, 0, 0, 2}, {12, 0, 0, 0, 0, 0, -2}});
    write_u32(pl::current_room, 12);
    call(game::player_respawn_at_entry, 0u, 0u);
    auto start = calls_to(game::fn::scene_start);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].u32("room"), 37u);
    EXPECT_EQ(start[0].u32("scene"), 1u) << "no redirect: scene 1";
    const auto anchor = calls_to(game::fn::scene_anchor_store);
    ASSERT_EQ(anchor.size(), 1u);
    EXPECT_EQ(anchor[0].u32("x"), 10u);
    EXPECT_EQ(anchor[0].f32("facing"), 180.0f);
    EXPECT_EQ(read_u32(pl::current_room), 12u);
    call(game::player_respawn_at_entry, 1u, 0u);
    EXPECT_EQ(calls_to(game::fn::scene_start)[1].u32("scene"), 3u) << "a redirect flag of 1: scene 3";
}

TEST_F(Lives, TheEliminatedOverlayOpensToSixtyAndClosesInStepsOfFour) {
    const vaddr list = 0x80590000, views = 0x805A0000;
    write_u32(0x800BE628, views);
    write_f32(views + 0x24, 10.0f);
    write_f32(views + 0x28, 110.0f);
    write_f32(views + 0x2C, 20.0f);
    write_f32(views + 0x30, 140.0f);
    for (int i = 0; i < 20; i++) call(game::eliminated_overlay_draw, list, 0u);
    EXPECT_EQ(read_u8(pl::overlay_size), 60);
    const vaddr end = U32(call(game::eliminated_overlay_draw, list, 0u));
    ASSERT_EQ(end, list + 8 * 12);
    // h = 64 round the centre (160, 120) in quarter pixels.
    EXPECT_EQ(read_u32(list + 8 * 9), 0xE4000000u | (320u + 64) << 12 | (240u + 64));
    EXPECT_EQ(read_u32(list + 8 * 9 + 4), (320u - 64) << 12 | (240u - 64));
    EXPECT_EQ(read_u32(list + 8 * 11 + 4), (0x20000u / 128) << 16 | (0x20000u / 128));

    write_u16(pl::overlay_closing, 1);
    write_u8(pl::overlay_size, 5);
    call(game::eliminated_overlay_draw, list, 0u);
    EXPECT_EQ(read_u8(pl::overlay_size), 1);
    EXPECT_EQ(U32(call(game::eliminated_overlay_draw, list, 0u)), list + 8 * 9) << "below 4: no rectangle";
    EXPECT_EQ(read_u16(pl::overlay_closing), 0);
    EXPECT_EQ(calls(game::fn::iris_off), 1u);
}

} // namespace player_death_test
