// A player's death phases, lives and the outcomes of a life lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/behaviours/block3/explosions.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/viewports.h"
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

// Drives the death phases with one player in slot 0, three lives and 2 ticks a frame. kill()
// starts a death, update() runs one pass of the death update, and iris_step() plays the part of
// the iris, which is not running here and would otherwise leave the phases it owns standing still.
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
        // Meant to be called after update(), so a phase the update has just set moves on within
        // the same frame. For instance, pause becomes iris_closing in the update and iris_hold
        // here. Phases that belong to the death update fall through to the default and are left
        // alone.
        const vaddr s = state_of(c);
        switch (phase(c)) {
            case dp::iris_closing: game::store(rdram, s, ps::death_phase, dp::iris_hold); break;
            case dp::iris_hold: game::store(rdram, s, ps::death_phase, dp::waiting); break;
            case dp::closing_further:
                game::store(rdram, s, ps::death_phase, dp::countdown);
                // The countdown is armed together with its phase: 30 ticks, which the following
                // updates take down by 2 each.
                game::store(rdram, s, ps::death_countdown, int16_t{30});
                break;
            case dp::body_fading: game::store(rdram, s, ps::death_phase, dp::over); break;
            default: break;
        }
    }

    vaddr p = 0;
};

TEST_F(DeathSequence, StyleOneRunsEveryPhaseFrameByFrame) {
    // Kind 4 starts animation 36 and pauses before the iris begins to close. Its values are
    // checked here, which is why the table of kinds further down has no row for it.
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
    // Frame 0 ends at iris_hold because update and iris each move the phase once. Frame 2 shows
    // that waiting lasts without a press. The press of frame 3 leads through closing_further to
    // the countdown, both within that frame.
    std::vector<Frame> frames = {{false, dp::iris_hold}, {false, dp::waiting}, {false, dp::waiting}, {true, dp::countdown}};
    // Fifteen frames take the count from 28 down to 0, and 0 still belongs to the countdown; the
    // phase changes on the frame after, when the count would pass below zero.
    for (int16_t left = 28; left >= 0; left -= 2) frames.push_back({false, dp::countdown});
    frames.push_back({false, dp::over});  // the countdown ran out: the body fades, the iris closes
    for (size_t f = 0; f < frames.size(); f++) {
        // The word is written on every frame, so the press lasts for a single frame and cannot be
        // taken twice.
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
    // The sequence has reached its last phase, but the loss belongs to the next update. Checking
    // for no room change first pins down which update asks for it.
    EXPECT_EQ(calls(game::fn::func_1501C730), 0u);
    update();
    EXPECT_EQ(lives(0), 2) << "phase 9 loses a life";
    EXPECT_EQ(calls(game::fn::func_1501C730), 1u) << "single play goes back through a room change";
    // This flag stays set across the room change; players_room_transfer answers 0 without it.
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
    // Until here the fade reports that it is not full, so the phase holds. Switching the answer to
    // 1 lets the next update take the life.
    neighbours.fake(game::fn::fade_is_full, 1);
    update();
    EXPECT_EQ(lives(0), 2);
}

TEST_F(DeathSequence, APlayerWithoutAViewFadesAt161TicksAndLosesALifeAt181) {
    // Two players but one view: player 1 is in play without a view of its own, so no iris can
    // drive its phases and the tick count decides instead.
    write_u8(pl::player_count, 2);
    const vaddr q = player(1);
    // Faked so that the loss is recorded without rebuilding the player, which would start its
    // phases afresh in the middle of the measurement.
    neighbours.fake(game::fn::player_lose_life);
    game::store(rdram, q, cr::alpha, 255);
    kill(q, 4);
    update();
    EXPECT_EQ(phase(q), dp::countdown) << "no iris: straight to the countdown";
    int frame_of_fade = 0, frame_of_loss = 0;
    // The update before the loop left the pause without counting ticks, so frame f stands at 2f
    // ticks. Frame 80 has 160 and frame 81 has 162, the first total to reach 161; likewise 180 is
    // too few at frame 90 and 182 is enough at frame 91. The limit of 100 ends the loop if no loss
    // comes.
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
    // Deaths are counted in multiplayer, and the count is what shows that an overriding fall is
    // not taken for a second death.
    write_u8(game::motion_data::multiplayer_active, 1);
    struct Row {
        uint32_t first, second;
        uint8_t kind_after, phase_after;
    };
    // Kind 9 is the fall. It replaces a death already running and restarts it at the black
    // request, but a running fall is not replaced by kind 4, and an ordinary second kill changes
    // nothing.
    const Row rows[] = {{4, 0, 4, dp::pause}, {4, 9, 9, dp::black_requested}, {9, 9, 9, dp::black_requested}, {9, 4, 9, dp::black_requested}};
    for (const Row& row : rows) {
        // Each row must start from a living player; with the previous row's phase still set, the
        // first kill would itself count as a second one.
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
    // The first row meets both conditions and each of the others breaks one: the slot in the
    // second, the room in the third.
    for (const Row& row : {Row{0, 4, 1}, Row{1, 4, 0}, Row{0, 5, 0}}) {
        const vaddr c = player(row.slot);
        write_u32(game::current_room, static_cast<uint32_t>(row.room));
        neighbours.clear_calls();
        kill(c, 2);
        EXPECT_EQ(calls(game::fn::kill_shake_rumble), row.shakes) << row.slot << " in room " << row.room;
    }
}

// The kill tells every object (message 3 with the body and its id byte) and,
// for player 0 in room 4, shakes by two draws in order: the count from the
// first (7 mod 3 + 4 = 5), the size from the second (0.25 x 40 + 12 = 22).
TEST_F(DeathSequence, AKillTellsEveryObjectAndShakesRoom4ByTwoDraws) {
    write_u32(game::current_room, 4);
    write_f32(pl::shake_scale, 40.0f);
    write_f32(pl::shake_offset, 12.0f);
    // Both random fakes write to one list, so the order of the two draws can be checked as well as
    // their results. Swapping them would feed later draws from a different point of the random
    // sequence.
    std::vector<std::string> draws;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* c) {
        draws.push_back("u32");
        c->r2 = 7;
    });
    neighbours.fake(game::fn::rand_unit, [&](uint8_t*, recomp_context* c) {
        draws.push_back("unit");
        c->f0.fl = 0.25f;
    });
    std::vector<uint32_t> notice;
    // r4 points at the message, a word with the character's address followed by its id byte, and
    // r5 holds the message number in its low byte. The contents are copied during the call,
    // because the caller's memory may be reused once it returns.
    neighbours.fake(game::fn::object_broadcast_all, [&](uint8_t* r, recomp_context* c) {
        notice = {game::read_u32(r, U32(c->r4)), game::read_u8(r, U32(c->r4) + 4), U32(c->r5) & 0xFF};
    });
    game::store(rdram, p, cr::id, uint8_t{0x2C});
    kill(p, 4);
    EXPECT_EQ(notice, (std::vector<uint32_t>{p, 0x2C, 3}));
    EXPECT_EQ(draws, (std::vector<std::string>{"u32", "unit"}));
    const auto shake = calls_to(game::fn::kill_shake_rumble);
    ASSERT_EQ(shake.size(), 1u);
    EXPECT_EQ(shake[0].u32("points"), 5u);
    EXPECT_EQ(shake[0].f32("rate"), 22.0f);
    // These two arguments do not depend on the draws.
    EXPECT_EQ(shake[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 0}));
}

TEST_F(DeathSequence, EachDeathKindHasItsAnimationModeStyleAndCategory) {
    struct Row {
        uint32_t kind;
        uint32_t animation;  // 0: none started
        uint32_t mode;
        uint8_t phase_after;
        bool contact_hook;   // sets category 2 before the kind is looked at
        uint8_t category;
    };
    // The hook rows show the order of two steps. Kinds 1, 7, 9, 13 and 17 have no category of
    // their own and keep the hook's 2, whereas kinds 3 and 10 replace it with 1 and 3. Without the
    // hook, kinds such as 0 and 2 end at 0. Kind 6 depends on the character and has its own test.
    const Row rows[] = {
        {0, 88, 0, dp::carried, false, 0},   {1, 19, 1, dp::carried, true, 2},    {2, 7, 1, dp::carried, false, 0},
        {3, 40, 0, dp::carried, true, 1},    {5, 36, 0, dp::pause, false, 3},     {7, 367, 0, dp::carried, true, 2},
        {8, 368, 0, dp::pause, false, 3},    {9, 0, 0, dp::black_requested, true, 2}, {10, 47, 0, dp::carried, true, 3},
        {11, 724, 0, dp::carried, false, 0}, {12, 726, 0, dp::carried, false, 0}, {13, 728, 0, dp::pause, true, 2},
        {14, 30, 0, dp::pause, false, 0},    {15, 368, 0, dp::carried, false, 3}, {16, 246, 0, dp::pause, false, 0},
        {17, 0, 0, dp::carried, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // Setting the phase to 0 makes the player count as living again, so that this row's kill
        // is not ignored as a second one.
        game::store(rdram, state_of(p), ps::death_phase, 0);
        game::store(rdram, state_of(p), ps::contact_hook, row.contact_hook ? 1 : 0);
        // 0x55 is not a value any row expects, so a kill that failed to write the category would
        // show up even where 0 is expected.
        write_u8(pl::death_category, 0x55);
        // Set for each row because kind 15 takes a life within the kill itself and would leave the
        // next row one short.
        lives(0, 3);
        neighbours.clear_calls();
        kill(p, row.kind);
        const auto anims = calls_to(game::fn::char_set_animation);
        ASSERT_EQ(anims.size(), row.animation != 0 ? 1u : 0u);
        if (row.animation != 0) {
            EXPECT_EQ(anims[0].u32("id"), row.animation);
            EXPECT_EQ(anims[0].u32("hold"), row.mode);
            EXPECT_EQ(anims[0].f32("rate"), 1.0f);
            EXPECT_EQ(anims[0].f32("blend"), 3.0f);
        }
        EXPECT_EQ(phase(p), row.phase_after);
        EXPECT_EQ(read_u8(pl::death_category), row.category);
        EXPECT_EQ(lives(0), row.kind == 15 ? 2 : 3) << "style 3 takes a life at once";
    }
}

TEST_F(DeathSequence, AKillStopsTheBodyAndFreesItsLink) {
    // Each field starts with a value different from the one the kill should leave, so a field that
    // was skipped cannot pass by accident.
    game::store(rdram, p, cr::link, 104);
    game::store(rdram, p, cr::bounds_radius, int16_t{20});
    game::store(rdram, p, cr::bounds_height, int16_t{40});
    game::store(rdram, p, cr::speed, 7.5f);
    game::store(rdram, state_of(p), ps::stagger_timer, int16_t{8000});
    // A different slot is made current first. Otherwise the switch to the dying character for the
    // release, and the switch back afterwards, could not be told from no switch at all.
    const vaddr elsewhere = game::character_of_slot(9);
    write_u32(game::character_data::current_character, elsewhere);
    vaddr current_at_release = 0;
    // The current character has to be sampled inside the fake, since by the time kill() returns it
    // has been put back.
    neighbours.fake(game::fn::char_release_link, [&](uint8_t* rdram, recomp_context*) {
        current_at_release = game::read_u32(rdram, game::character_data::current_character);
    });
    kill(p, 4);
    EXPECT_EQ(current_at_release, p) << "the link is released as the dying character";
    EXPECT_EQ(read_u32(game::character_data::current_character), elsewhere) << "and the current character restored";
    EXPECT_EQ(game::load(rdram, p, cr::hit_immunity), 255);
    EXPECT_EQ(game::load(rdram, p, cr::action_hold), 255);
    EXPECT_EQ(game::load(rdram, p, cr::landing_marker), 255);
    EXPECT_EQ(game::load(rdram, p, cr::bounds_radius), 0);
    EXPECT_EQ(game::load(rdram, p, cr::bounds_height), 0);
    EXPECT_EQ(game::load(rdram, p, cr::speed), 0.0f);
    EXPECT_EQ(game::load(rdram, state_of(p), ps::stagger_timer), 0);
}

TEST_F(DeathSequence, AMultiplayerDeathCountsAndScoresForTeamZero) {
    write_u8(game::motion_data::multiplayer_active, 1);
    neighbours.fake(game::fn::func_15085710);
    struct Row {
        uint16_t options;
        uint8_t team;
        size_t scores;
    };
    // A score needs option bit 0x20 and team 0 together; the second row breaks the team and the
    // third the option. The death count rises from 4 to 5 in all three.
    for (const Row& row : {Row{0x20, 0, 1}, Row{0x20, 1, 0}, Row{0, 0, 0}}) {
        game::store(rdram, state_of(p), ps::death_phase, 0);
        game::store(rdram, p, cr::team, row.team);
        write_u16(pl::play_options, row.options);
        write_u16(pl::mp_death_counts, 4);
        neighbours.clear_calls();
        kill(p, 4);
        EXPECT_EQ(read_u16(pl::mp_death_counts), 5);
        const auto score = calls_to(game::fn::func_15085710);
        ASSERT_EQ(score.size(), row.scores) << "options " << row.options << " team " << int(row.team);
        if (row.scores != 0) {
            // The score goes to player 1, not to slot 0, whose character died.
            EXPECT_EQ(score[0].u32("player"), 1u);
            EXPECT_EQ(score[0].u32("operation"), 10u);
            EXPECT_EQ(score[0].u32("value"), 1u);
        }
    }
}

TEST_F(DeathSequence, AReturningMultiplayerPlayerPausesSixtyTicksFirst) {
    write_u8(game::motion_data::multiplayer_active, 1);
    // The player is under scripted control in a multiplayer game and waiting, and bit 0 of the
    // closing word is set for it. The update then sends it back to pause with a fresh countdown
    // instead of on to the next phase.
    game::store(rdram, state_of(p), ps::scripted_control, 1);
    kill(p, 4);
    game::store(rdram, state_of(p), ps::death_phase, dp::waiting);
    write_u16(pl::overlay_closing, 1);
    update();
    EXPECT_EQ(phase(p), dp::pause);
    EXPECT_EQ(game::load(rdram, state_of(p), ps::death_countdown), 58) << "60, less this frame's ticks";
    // With the bit cleared the pause still goes on, so the bit is needed to start it and not to
    // keep it running.
    write_u16(pl::overlay_closing, 0);
    update();
    EXPECT_EQ(phase(p), dp::pause);
    EXPECT_EQ(game::load(rdram, state_of(p), ps::death_countdown), 56);
}

TEST_F(DeathSequence, KindSixPlaysItsAnimationOnlyForPlayersOwnedOrSubKindThree) {
    // Class 7 takes the player's class away from the body. The kill then skips the animation, but
    // the phase is set all the same, so the sequence does not depend on an animation having
    // started.
    game::store(rdram, p, cr::class_word, 7);
    kill(p, 6);
    EXPECT_EQ(calls(game::fn::char_set_animation), 0u);
    EXPECT_EQ(phase(p), dp::pause) << "still enters the sequence";
}

TEST_F(DeathSequence, ALivingPlayersTimeSinceDeathStaysZero) {
    // A count left over from an earlier death must not carry into the next one, where it would
    // bring the tick limits forward.
    game::store(rdram, state_of(p), ps::death_ticks, int16_t{90});
    update();
    EXPECT_EQ(game::load(rdram, state_of(p), ps::death_ticks), 0);
    EXPECT_EQ(phase(p), dp::alive);
}

TEST_F(DeathSequence, APausedGameAdvancesNothingAndKeepsTheHoldBit) {
    kill(p, 4);
    // The pause is tested before anything else in the pass: neither the phase nor the option word
    // changes while it is set.
    write_u8(pl::game_paused, 1);
    write_u16(pl::play_options, 0x80);
    update();
    EXPECT_EQ(phase(p), dp::pause);
    EXPECT_EQ(read_u16(pl::play_options), 0x80);
    write_u8(pl::game_paused, 0);
    update();
    EXPECT_EQ(phase(p), dp::iris_closing);
    // As an unpaused pass clears bit 0x80, holding the continue request for longer means setting
    // the bit again before each pass.
    EXPECT_EQ(read_u16(pl::play_options), 0) << "every pass clears it";
}

TEST_F(DeathSequence, TheContinueRequestComesOnTheLastLifeOrForAnUndrivenMultiplayerPlayer) {
    struct Row {
        const char* what;
        int8_t lives;
        bool multiplayer;
        uint8_t driven;
        int16_t ticks;  // since the death, before this frame's 2
        uint16_t options;
        uint8_t expected;
    };
    // The limit has to be passed, not met: 178 + 2 = 180 gives no request and 179 + 2 = 181 gives
    // one, for a driven player alone. Lives at or below 1 ask at once, so -1 counts as the last
    // life, and bit 0x80 holds back even that.
    const Row rows[] = {{"lives left", 3, false, 0, 0, 0, 0},
                        {"the last life", 1, false, 0, 0, 0, 1},
                        {"a count run below zero", -1, false, 0, 0, 0, 1},
                        {"multiplayer, not driven", 3, true, 0, 0, 0, 1},
                        {"multiplayer, driven", 3, true, 1, 0, 0, 0},
                        {"driven, 180 ticks on", 3, false, 1, 178, 0, 0},
                        {"driven, 181 ticks on", 3, false, 1, 179, 0, 1},
                        {"not driven, 181 ticks on", 3, false, 0, 179, 0, 0},
                        {"held by the option bit", 1, false, 0, 0, 0x80, 0}};
    for (const Row& row : rows) {
        lives(0, row.lives);
        write_u8(game::motion_data::multiplayer_active, row.multiplayer);
        game::store(rdram, state_of(p), ps::scripted_control, row.driven);
        game::store(rdram, state_of(p), ps::death_ticks, row.ticks);
        game::store(rdram, state_of(p), ps::death_phase, dp::waiting);
        // Cleared for each row, so that a request made by an earlier row cannot be read as this
        // row's answer.
        game::store(rdram, state_of(p), ps::death_continue, 0);
        write_u16(pl::play_options, row.options);
        update();
        EXPECT_EQ(game::load(rdram, state_of(p), ps::death_continue), row.expected) << row.what;
    }
}

// Uses the same setup under a second suite name, for what follows the phases: losing a life, the
// respawn, the room change and the eliminated overlay.
class Lives : public DeathSequence {};

TEST_F(Lives, OptionBitZeroNeverLowersThem) {
    // With bit 0 set the rest of the routine may still run, but the count stays at 3; the same
    // call with the bit clear takes one life.
    write_u16(pl::play_options, 1);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(lives(0), 3);
    write_u16(pl::play_options, 0);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(lives(0), 2);
}

TEST_F(Lives, AMultiplayerPlayerWaitsInPhase10WhileTheWaitOptionIsSet) {
    write_u8(game::motion_data::multiplayer_active, 1);
    // The wait option is looked at when the life is lost. The two calls here can take at most two
    // of the three lives, so neither of them is the last-life case.
    write_u8(pl::mp_wait, 1);
    kill(p, 2);
    call(game::player_lose_life, 0u);
    EXPECT_EQ(phase(p), dp::out);
    EXPECT_EQ(calls(game::fn::char_remove), 0u) << "not rebuilt";

    write_u8(pl::mp_wait, 0);
    // A second loss with the option off takes the other branch: the character is removed and made
    // again from its placement within the call, and the phase returns to alive.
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
    // The real room-change function is used here so that its own request reaches the probe and the
    // arguments it passes can be read.
    enter(game::fn::func_1501C730.address, game::func_1501C730);
    fake_neighbours(neighbours, {"rumble_stop_all"});
    // Both start at values the test does not expect, so a probe that never ran cannot look like a
    // correct answer.
    int8_t lives_seen = -1;
    uint32_t fifth = 0xFFFFFFFF;
    HookRecorder probe(game::hooks::goto_probe, [&](uint8_t* r, recomp_context* c) {
        lives_seen = lives(0);
        // The first four arguments travel in r4 to r7 and the fifth lies on the stack at r29 +
        // 0x10, as the MIPS o32 calling convention lays down.
        fifth = game::read_u32(r, U32(c->r29) + 0x10);
    });
    lives(0, 1);
    write_u8(pl::players_left, 2);
    write_u8(pl::players_in_play, 1);
    call(game::player_lose_life, 0u);
    ASSERT_EQ(probe.count(), 1u);
    EXPECT_EQ(U32(probe.calls()[0].r4), 1u);
    EXPECT_EQ(U32(probe.calls()[0].r5), 24u);
    EXPECT_EQ((std::vector<uint32_t>{U32(probe.calls()[0].r6), U32(probe.calls()[0].r7), fifth}),
              (std::vector<uint32_t>{0, 0, 0}))
        << "entrance 0 and the two words after it";
    // The count is taken inside the probe, because reading it after the call would not show
    // whether the lives were restored before or after the request.
    EXPECT_EQ(lives_seen, 4) << "the start lives are back before the request";
    EXPECT_EQ(game::load(rdram, game::player_stats_of(0), game::player_stats::health), 6) << "full life points";
    EXPECT_EQ(read_u8(pl::level_exit_request), 1);
    EXPECT_EQ(calls(game::fn::progress_autosave_check), 1u);
    EXPECT_EQ(phase(p), dp::out);
    // Both player counts go down by one, from 2 and from 1.
    EXPECT_EQ(read_u8(pl::players_left), 1);
    EXPECT_EQ(read_u8(pl::players_in_play), 0);
}

TEST_F(Lives, ALifeLostInSinglePlayGoesToTheRememberedEntranceOrRoom34) {
    // With a life still left, the request uses mode 2 and carries the remembered room and
    // entrance, here 17 and 3.
    write_u8(pl::remembered_room, 17);
    write_u8(pl::remembered_entrance, 3);
    call(game::player_lose_life, 0u);
    auto request = calls_to(game::fn::func_1501C730);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].u32("mode"), 2u);
    EXPECT_EQ(request[0].u32("room"), 17u);
    EXPECT_EQ(request[0].u32("entrance"), 3u);

    neighbours.clear_calls();
    // Slot 0 with a progress pointer to memory whose bit is clear sends the player to room 34 in
    // mode 1, although a remembered room is still set. The second loss leaves one life, so this is
    // not the game-over request.
    write_u8(pl::save_slot, 0);
    write_u32(pl::progress_bits, 0x80581000);
    call(game::player_lose_life, 0u);
    request = calls_to(game::fn::func_1501C730);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].u32("mode"), 1u);
    EXPECT_EQ(request[0].u32("room"), 34u) << "a saved game whose progress bit is clear";
}

TEST_F(Lives, ARespawnInRoom43DrawsANewItemAndInRoom51TheMultiplayerPathResumes) {
    // Player 1 has a view; its room placement is the second record.
    write_u32(pl::last_view_index, 1);
    const vaddr placements = 0x80598000;
    write_u32(game::placement_data::room_placements, placements);
    const vaddr own = placements + game::room_placement::size;
    struct Row {
        const char* what;
        int32_t room;
        bool multiplayer;
        uint32_t item, draw;
        uint32_t item_after;
        uint8_t type_after;
        bool path;
    };
    // The new item is 17 plus the low four bits of the draw, which keeps it in 17 to 32: 0x1B
    // gives 17 + 11 = 28. Items up to 28 set type 0x9C and those from 29 set 0x9D. Old items 17
    // and 32 are the ends of the range that is redrawn, and 16 and 33, just outside it, are kept.
    const Row rows[] = {
        {"room 43, item 20, 17 + 11", 43, false, 20, 0x1B, 28, 0x9C, false},
        {"room 43, item 20, 17 + 12", 43, false, 20, 0x2C, 29, 0x9D, false},
        {"room 43, item 17, 17 + 0", 43, false, 17, 0x10, 17, 0x9C, false},
        {"room 43, item 32, 17 + 15", 43, false, 32, 0xF, 32, 0x9D, false},
        {"room 43, item 16: kept", 43, false, 16, 0x2C, 16, 0x55, false},
        {"room 43, item 33: kept", 43, false, 33, 0x2C, 33, 0x55, false},
        {"another room: kept", 12, false, 20, 0x2C, 20, 0x55, false},
        {"room 51 in multiplayer: the path resumes", 51, true, 20, 0, 20, 0x55, true},
        {"room 51 alone", 51, false, 20, 0, 20, 0x55, false},
        {"another multiplayer room", 12, true, 20, 0, 20, 0x55, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = player(1);
        // The first record gets its own marker, so that a type written to player 0's placement
        // instead of player 1's is caught.
        write_u8(placements + game::room_placement::type.offset, 0x66);
        write_u8(own + game::room_placement::type.offset, 0x55);
        write_u32(game::current_room, static_cast<uint32_t>(r.room));
        write_u8(game::motion_data::multiplayer_active, r.multiplayer);
        game::store(rdram, game::player_stats_of(1), game::player_stats::setup_code, r.item);
        // Item 21 lies inside the redrawn range, so using slot 0 by mistake would change it.
        game::store(rdram, game::player_stats_of(0), game::player_stats::setup_code, 21u);
        neighbours.fake(game::fn::rand_u32, r.draw);
        // In multiplayer this byte is the entrance handed to camera_init; outside it the entrance
        // is -1, seen below as 0xFFFFFFFF.
        game::store(rdram, state_of(c), ps::mode_byte, 5);
        game::store(rdram, state_of(c), ps::death_continue, 3);
        game::store(rdram, state_of(c), ps::death_countdown, int16_t{40});
        call(game::player_respawn, c);
        EXPECT_EQ(game::load(rdram, state_of(c), ps::death_continue), 0) << "the death's state is cleared";
        EXPECT_EQ(game::load(rdram, state_of(c), ps::death_countdown), 0);
        // Player 1 has a view: its own camera record, the room and, in
        // multiplayer, the entrance byte it kept; then its two fades.
        const auto camera = calls_to(game::fn::camera_init);
        ASSERT_EQ(camera.size(), 1u);
        EXPECT_EQ(camera[0].address("camera"), cameras + 2464 * 1);
        EXPECT_EQ(camera[0].words({"view", "room", "entrance"}),
                  (std::vector<uint32_t>{1, static_cast<uint32_t>(r.room), r.multiplayer ? 5u : 0xFFFFFFFFu}));
        const auto fades = calls_to(game::fn::fade_start);
        ASSERT_EQ(fades.size(), 2u);
        // The first fade takes no time and uses kind 1, the kind of the black request, so the
        // screen is black at once; the second, of kind 0, opens it over 30 ticks. In the other
        // order the screen would end up black.
        EXPECT_EQ(fades[0].words({"red", "green", "blue", "duration", "kind", "channel"}), (std::vector<uint32_t>{0, 0, 0, 0, 1, 1}));
        EXPECT_EQ(fades[1].words({"red", "green", "blue", "duration", "kind", "channel"}), (std::vector<uint32_t>{0, 0, 0, 30, 0, 1}));
        ASSERT_EQ(calls_to(game::fn::iris_off).size(), 1u);
        EXPECT_EQ(calls_to(game::fn::iris_off)[0].u32("view"), 1u);
        EXPECT_EQ(game::load(rdram, game::player_stats_of(1), game::player_stats::setup_code), r.item_after);
        EXPECT_EQ(game::load(rdram, game::player_stats_of(0), game::player_stats::setup_code), 21u);
        EXPECT_EQ(read_u8(own + game::room_placement::type.offset), r.type_after);
        EXPECT_EQ(read_u8(placements + game::room_placement::type.offset), 0x66);
        const auto rebuilt = calls_to(game::fn::char_init_from_placement);
        ASSERT_EQ(rebuilt.size(), 1u);
        // The character is rebuilt from the second placement record, the one whose type byte the
        // redraw has changed.
        EXPECT_EQ(rebuilt[0].address("placement"), own);
        const auto commands = calls_to(game::fn::char_script_command);
        const auto steps = calls_to(game::fn::path_mover_place_char);
        ASSERT_EQ(commands.size(), r.path ? 1u : 0u);
        ASSERT_EQ(steps.size(), r.path ? 1u : 0u);
        if (r.path) {
            EXPECT_EQ(commands[0].u32("slot"), 1u);
            EXPECT_EQ(commands[0].u32("first"), 120u);
            // The three words are joined with OR, so the result is 0 when each of them is 0.
            EXPECT_EQ(commands[0].u32("second") | commands[0].u32("third") | commands[0].u32("fourth"), 0u);
            EXPECT_EQ(steps[0].address("character"), c);
        }
    }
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
    // Nothing is redirected without a pending respawn, nor when the pending room is 34 or 24, the
    // rooms that the loss of a life asks for by itself. In the last row entrance 1, whose last
    // field is 2, gives the answer 2.
    for (const Row& row : {Row{0, 20, 0}, Row{1, 34, 0}, Row{1, 24, 0}, Row{1, 20, 2}}) {
        write_u8(pl::respawn_pending, row.pending);
        write_u32(pl::pending_room, static_cast<uint32_t>(row.room));
        EXPECT_EQ(U32(call(game::players_room_transfer, 0u, 0u)), row.expected) << row.room;
    }
    // The transfer has replaced the requested room 20 with the remembered room 17.
    EXPECT_EQ(read_u32(pl::pending_room), 17u);
    write_u8(pl::remembered_entrance, 0);
    EXPECT_EQ(U32(call(game::players_room_transfer, 0u, 0u)), 1u) << "no redirect: the flag reads 0";
}

TEST_F(Lives, TheEntrySceneStartsInRoom37AndTheRoomComesBack) {
    entrances({{10, 20, 30, 0, 0x90}, {11, 0, 0, 0, 0, 0, 0, 2}, {12, 0, 0, 0, 0, 0, -2}});
    write_u32(game::current_room, 12);
    // The room number is changed just for the length of the call, so it is read from within the
    // fake; afterwards it is 12 again.
    std::vector<uint32_t> during;  // the room and the busy byte as the scene starts
    neighbours.fake(game::fn::scene_start, [&](uint8_t* m, recomp_context*) {
        during = {game::read_u32(m, game::current_room), game::read_u8(m, pl::entry_scene_busy),
                  game::read_u8(m, pl::entry_scene_started)};
    });
    call(game::player_respawn_at_entry, 0u, 0u);
    auto start = calls_to(game::fn::scene_start);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].words({"room", "scene", "slot", "hook", "argument"}), (std::vector<uint32_t>{37, 1, 0, 0, 0}))
        << "no redirect: scene 1, for player slot 0";
    EXPECT_EQ(during, (std::vector<uint32_t>{37, 1, 0})) << "in room 37, busy, not yet started";
    EXPECT_EQ(read_u8(pl::entry_scene_started), 1);
    const auto anchor = calls_to(game::fn::scene_anchor_store);
    ASSERT_EQ(anchor.size(), 1u);
    EXPECT_EQ(anchor[0].words({"x", "y", "z"}), (std::vector<uint32_t>{10, 20, 30}));
    // A yaw byte counts 256 steps to a full turn, 1.40625 degrees each: 0x90 is 144, 80 steps past
    // 64 make 112.5, and adding 180 gives 292.5.
    EXPECT_EQ(anchor[0].f32("facing"), 292.5f) << "(0x90 - 64) x 1.40625 + 180";
    EXPECT_EQ(read_u32(game::current_room), 12u);
    call(game::player_respawn_at_entry, 1u, 0u);
    // The calls were not cleared, so index 1 is the second scene started.
    EXPECT_EQ(calls_to(game::fn::scene_start)[1].u32("scene"), 3u) << "a redirect flag of 1: scene 3";
}

TEST_F(Lives, APlayerWithoutAViewLosesALifeOnABlackRequestAndIsPlacedAtItsEntrance) {
    neighbours.fake(game::fn::player_lose_life);
    neighbours.fake(game::fn::player_place_at_entry);
    write_u8(pl::player_count, 2);
    const vaddr q = player(1);
    // No screen belongs to this player, so there is no fade to wait for and the first update takes
    // the life.
    game::store(rdram, state_of(q), ps::death_phase, dp::black_requested);
    update();
    ASSERT_EQ(calls(game::fn::player_lose_life), 1u);
    EXPECT_EQ(calls_to(game::fn::player_lose_life)[0].u32("slot"), 1u);

    for (const bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer);
        neighbours.clear_calls();
        write_u8(game::motion_data::multiplayer_active, multiplayer);
        game::store(rdram, state_of(q), ps::mode_byte, 3);
        // Called directly, because the faked player_lose_life would not go on to the respawn.
        game::fn::player_respawn(rdram, &ctx, game::into(q));
        const auto placed = calls_to(game::fn::player_place_at_entry);
        ASSERT_EQ(placed.size(), 1u) << "no camera to set up";
        EXPECT_EQ(placed[0].address("character"), q);
        EXPECT_EQ(static_cast<int32_t>(placed[0].u32("entrance")), multiplayer ? 3 : -1) << "the saved mode byte in multiplayer";
        EXPECT_EQ(calls(game::fn::camera_init), 0u);
    }
    write_u8(game::motion_data::multiplayer_active, 0);
}

TEST_F(Lives, AViewlessPlayerPausesByItsCountdownBeforeCountingUp) {
    neighbours.fake(game::fn::player_lose_life);
    write_u8(pl::player_count, 2);
    const vaddr q = player(1);
    const vaddr s = state_of(q);
    game::store(rdram, s, ps::death_phase, dp::pause);
    // An odd count shows how the pause ends: 3 becomes 1, 1 becomes -1, and the phase changes on
    // the update that finds it below zero. That update adds nothing to death_ticks, so counting up
    // starts on the fourth, from 7 to 9.
    game::store(rdram, s, ps::death_countdown, int16_t{3});
    game::store(rdram, s, ps::death_ticks, int16_t{7});
    update();
    EXPECT_EQ(game::load(rdram, s, ps::death_countdown), 1) << "down by the frame's 2 ticks";
    EXPECT_EQ(phase(q), dp::pause);
    update();
    EXPECT_EQ(game::load(rdram, s, ps::death_countdown), -1);
    update();
    EXPECT_EQ(phase(q), dp::countdown) << "done pausing";
    EXPECT_EQ(game::load(rdram, s, ps::death_ticks), 7) << "no ticks counted while paused";
    update();
    EXPECT_EQ(game::load(rdram, s, ps::death_ticks), 9);
}

TEST_F(Lives, TheLastLifeInMultiplayerMarksThePlayerEliminated) {
    write_u8(game::motion_data::multiplayer_active, 1);
    write_u8(pl::player_count, 3);
    for (const uint8_t scripted : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{scripted});
        const vaddr q = player(2);
        game::store(rdram, state_of(q), ps::scripted_control, scripted);
        lives(2, 1);
        // Bit 0 is already set for another player. Slot 2 adds bit 2, and 0x0001 becomes 0x0005,
        // so the mask is added to and not overwritten.
        write_u16(pl::eliminated, 0x0001);
        write_u8(pl::players_left, 3);
        write_u8(pl::players_in_play, 3);
        game::fn::player_lose_life(rdram, &ctx, 2);
        EXPECT_EQ(read_u16(pl::eliminated), 0x0005);
        EXPECT_EQ(read_u8(pl::level_exit_request), 0) << "the match goes on";
        // The two counts differ: players_in_play falls for either kind of player, players_left
        // just for one that is not scripted.
        EXPECT_EQ(read_u8(pl::players_left), scripted ? 3 : 2) << "a scripted player is not counted out";
        EXPECT_EQ(read_u8(pl::players_in_play), 2);
        EXPECT_EQ(phase(q), dp::out);
    }
    write_u8(game::motion_data::multiplayer_active, 0);
}

TEST_F(Lives, TheEliminatedOverlayOpensToSixtyAndClosesInStepsOfFour) {
    // View 2: its own size byte, closing bit and viewport record.
    const vaddr list = 0x80590000, views = 0x805A0000;
    const vaddr view = views + game::viewport_record::size * 2;
    write_u32(0x800BE628, views);
    // The sides 20 and 140 have their middle at 80 pixels, or 320 in quarter pixels, and 10 and
    // 110 have theirs at 60, or 240. These are the x and y that the rectangle is built around.
    write_f32(view + 0x24, 10.0f);
    write_f32(view + 0x28, 110.0f);
    write_f32(view + 0x2C, 20.0f);
    write_f32(view + 0x30, 140.0f);
    // A neighbouring view's byte gets a marker, since the sizes lie one byte apart and a wrong
    // index would land on it.
    write_u8(pl::overlay_size + 1, 33);
    for (int i = 0; i < 20; i++) call(game::eliminated_overlay_draw, list, 2u);
    EXPECT_EQ(read_u8(pl::overlay_size + 2), 60);
    EXPECT_EQ(read_u8(pl::overlay_size + 1), 33) << "another view's size";
    const vaddr end = U32(call(game::eliminated_overlay_draw, list, 2u));
    // Each command takes 8 bytes, so the list holds twelve; the last three are the rectangle, and
    // a closed overlay stops after nine.
    ASSERT_EQ(end, list + 8 * 12);
    // h = 64 round the centre (160, 120) in quarter pixels.
    EXPECT_EQ(read_u32(list + 8 * 9), 0xE4000000u | (320u + 64) << 12 | (240u + 64));
    EXPECT_EQ(read_u32(list + 8 * 9 + 4), (320u - 64) << 12 | (240u - 64));
    // The rectangle is 128 quarter pixels, or 32 pixels, wide and high. 0x20000 / 128 = 0x400 is a
    // step of one texel per pixel in both directions.
    EXPECT_EQ(read_u32(list + 8 * 11 + 4), (0x20000u / 128) << 16 | (0x20000u / 128));

    // Bits 1 and 2 are both set, so the test can tell clearing this view's bit from clearing the
    // whole word.
    write_u16(pl::overlay_closing, 0x0006);
    // From 5 one step of 4 leaves 1, which is not zero but is below 4. The next call therefore
    // ends the overlay, rather than taking 4 from 1 and wrapping the byte.
    write_u8(pl::overlay_size + 2, 5);
    call(game::eliminated_overlay_draw, list, 2u);
    EXPECT_EQ(read_u8(pl::overlay_size + 2), 1);
    EXPECT_EQ(U32(call(game::eliminated_overlay_draw, list, 2u)), list + 8 * 9) << "below 4: no rectangle";
    EXPECT_EQ(read_u16(pl::overlay_closing), 0x0002) << "view 2's bit only";
    ASSERT_EQ(calls(game::fn::iris_off), 1u);
    EXPECT_EQ(calls_to(game::fn::iris_off)[0].u32("view"), 2u);
    const auto fades = calls_to(game::fn::fade_start);
    ASSERT_EQ(fades.size(), 1u);
    // The view is given back by a fade of kind 0 over 120 ticks on its own channel, 2.
    EXPECT_EQ(fades[0].words({"red", "green", "blue", "duration", "kind", "channel"}), (std::vector<uint32_t>{0, 0, 0, 120, 0, 2}));
}

} // namespace player_death_test
