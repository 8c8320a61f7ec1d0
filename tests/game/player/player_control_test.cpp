/*
 * Runs the player's control routine one frame at a time, and in the last tests the locomotion
 * routine by itself, against emulated memory with recording fakes around them. The fixture writes
 * the constants the routines read and a quiet starting state. A test then sets character and
 * player-state fields, the pad record or a fake's answer, runs a frame, and reads back fields,
 * published words and the arguments the fakes recorded. Tables of rows share one memory image, so
 * whatever a frame changes has to be written again before the next row. Recorded calls likewise
 * pile up until clear_calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block2/special_items.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/player_handlers.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/idle_actions.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/characters/turning.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/collision/character_passes.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "game/gfx/leaf_maths.h"
#include "game/host_hooks.h"
#include "game/hud/angles.h"
#include "game/hud/collision_probe.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/scripting/races.h"
#include "game/spray_effects/hanging_ropes.h"
#include "player/player_moves_fixture.h"
#include "support/hook_recorder.h"
#include "support/random_draws.h"

namespace player_control_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace pd = game::player_control_data;
namespace fp = game::frame_pass_data;

using Calls = std::vector<std::vector<uint32_t>>;

// Bit masks for the held-button halfword at the start of the pad record and for the pressed-button
// halfwords kept per port. Tests combine them with raw bits for the other buttons, such as 0x2 for
// C-left, 0x4 for C-down and 0x10 for R.
constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000;
// The height that stands for no water. SetUp writes it both to the player's water height and to
// the constants the routine reads for that purpose, so the two have to stay equal or a dry test
// would start with water around the player.
constexpr float none = -32768.0f;

// The player's control routine frame by frame: its own small routines, the
// turning services and the stick run for real, everything of other
// subsystems is a recording fake, and the floor lies where `floor` says.
class PlayerControlStages : public test::PlayerMovesFixture {
protected:
    // Emulated addresses for three records that tests hang on the player. They lie 0x1000 apart,
    // so the fields written here cannot overlap. SetUp clears the camera; the ladder tests clear
    // the 52 bytes of the entity themselves, and the pole test writes the one pole field it needs.
    static constexpr vaddr camera = 0x80702000, entities = 0x80703000, pole = 0x80704000;

    // The order matters: the base fixture comes first, because r, state, pad and the fakes are
    // used straight after it. What is set here is a default, and a test may fake a function again
    // or write a constant again before its own run.
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        // Since these routines run for real, expected values include their work: a timer reads
        // lower after the frame than the test set it, and a heading has moved by a true turning
        // step. Tests that want the bare argument fake char_lean_towards or char_turn_towards over
        // the real one, and one test wraps player_timers_tick to look at fields before it counts.
        enter(game::fn::player_timer_store.address, game::player_timer_store);
        enter(game::fn::char_pending_flags_apply.address, game::char_pending_flags_apply);
        enter(game::fn::char_sink_target_update.address, game::char_sink_target_update);
        enter(game::fn::player_timers_tick.address, game::player_timers_tick);
        enter(game::fn::char_lean_towards.address, game::char_lean_towards);
        enter(game::fn::player_wobble_step.address, game::player_wobble_step);
        enter(game::fn::pad_stick_magnitude.address, game::pad_stick_magnitude);
        enter(game::fn::char_turn_towards.address, game::char_turn_towards);
        // Gives the angle in 0 to 2 pi where std::atan2 gives -pi to pi. For the arguments (-1, 0)
        // atan2 returns -1.5708, and adding a full turn makes it 4.7124. A negative result would
        // otherwise become a negative angle in the conversion to 16-bit units.
        neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) {
            const float a = std::atan2(c->f12.fl, c->f14.fl);
            c->f0.fl = a < 0.0f ? a + 6.2831853f : a;
        });
        // The third argument is the address that receives the height. The lambda reads `floor`
        // when it is called, so a test can move the floor between frames with a plain assignment.
        // It leaves the floor word alone, which is why tests can set cr::floor_word on the player
        // directly and find it still there during the frame.
        neighbours.fake(game::fn::col_find_floor, [this](uint8_t* rd, recomp_context* c) { game::write_f32(rd, U32(c->r6), floor); });
        // With the speed update and the gravity faked, a requested speed or a vertical speed is
        // not turned into motion. Tests therefore check the target handed to
        // char_move_speed_update rather than a changed speed, and a player placed in the air stays
        // there for the whole frame unless the test moves it.
        fake_all(game::fn::char_run_move, game::fn::char_aim_view_step, game::fn::aim_scope_view_from_char, game::fn::char_hold_step,
                  game::fn::char_tint_set_mode4, game::fn::char_tint_set_mode5, game::fn::player_state_tick,
                  game::fn::func_1507CD64, game::fn::racer_clamp_char_yaw, game::fn::rand_u32,
                  game::fn::char_effect_sound, game::fn::sound_character_effect_active, game::fn::sound_random_id,
                  game::fn::player_dive_step, game::fn::char_set_animation, game::fn::player_swim_update,
                  game::fn::char_lookup, game::fn::char_distance_xz, game::fn::char_move_speed_update,
                  game::fn::player_jump_control, game::fn::player_action_dispatch, game::fn::rope_release,
                  game::fn::char_ground_align, game::fn::scene_char_place, game::fn::char_apply_gravity,
                  game::fn::char_collide_chars, game::fn::char_effect_cue_300_1800, game::fn::players_contact_react,
                  game::fn::char_zone_bounds, game::fn::col_tri_height_at, game::fn::char_col_probe_sets,
                  game::fn::char_death_explosion, game::fn::char_effect_cue_700_4000,
                  game::fn::sound_character_voice_active, game::fn::char_voice_cue_300_1800, game::fn::char_ride_bob,
                  game::fn::player_special_action_effect, game::fn::char_landing, game::fn::player_landing,
                  game::fn::char_hit_from_object, game::fn::player_lose_life_checked,
                  game::fn::player_slope_slide_update, game::fn::char_attach, game::fn::current_char_set_animation,
                  game::fn::char_sink_offset_ease, game::fn::char_attack_reach, game::fn::current_char_anim_reset,
                  game::fn::char_sound_resolve, game::fn::player_locomotion_update,
                  game::fn::player_still_pose, game::fn::player_move_anim_select, game::fn::player_rider_anim, game::fn::player_sneak_anim_id);
        // Angles are 16-bit, 65536 to a full turn, so one radian is about 10430 units and pi / 2
        // comes out as 0x4000. The next constant is the inverse; changing one without the other
        // would make a heading drift when it is converted there and back.
        write_f32(game::turning_data::units_per_radian, 65536.0f / 6.2831853f);
        write_f32(game::turning_data::radians_per_unit, 6.2831853f / 65536.0f);
        write_f32(game::turning_data::radians_per_degree, 6.2831853f / 360.0f);
        write_f32(game::turning_data::stick_scale, 1.0f);
        // The routine takes its constants from memory, so each one a test depends on has to be
        // written before the first run. These three are separate words used at separate places,
        // for entering water, for the big fall and for walking.
        for (const vaddr no_water : {pd::entry_no_water, pd::big_fall_no_water, pd::walk_no_water}) write_f32(no_water, none);
        // A floor of -99999 means that no floor was found, as the path ride test uses it. The
        // bottomless limit of -20000 is something else: the -1000 and -100 used as deep floors in
        // other tests stay above it, and the falling test goes to -30000 to get below it.
        write_f32(pd::ledge_no_floor, -99999.0f);
        write_f32(pd::no_floor, -99999.0f);
        write_f32(pd::bottomless_floor, -20000.0f);
        // As a signed number this is -1. The iris wipe test writes 0 here before it expects a wipe
        // to blank the input.
        write_u32(pd::last_view_index, 0xFFFFFFFF);
        set(r, cr::life, 6);
        set(r, cr::water_y, none);
        game::write_u16(rdram, r + 0x120, 0x8000);  // lowest water height: none
        set(r, cr::fall_start_y, 0.0f);
        // A zeroed camera keeps its angle at 0, so a scripted heading can be read as an absolute
        // one: asking for 0x5F00 means 0x5F00 in the world, with no camera turn added.
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(camera + i, 0);
        set(r, cr::camera, camera);
    }

    // Plays one frame for the record r. Nothing is reset between two calls, so timers, headings
    // and recorded calls carry over; tests of countdowns rely on that, and tables of rows have to
    // write their starting values again.
    void run() { call(game::player_control_update, r); }
    // Writes a whole pad record: the buttons as a halfword, then x and y as signed bytes. A y of
    // -80 is stored as 0xB0 and read back as -80. Leaving out the buttons clears those held
    // before, so a call made for the stick alone also lets go of Z. A positive y is forward.
    void stick(int8_t x, int8_t y, uint16_t buttons = 0) {
        game::write_u16(rdram, pad, buttons);
        game::write_u8(rdram, pad + 2, static_cast<uint8_t>(x));
        game::write_u8(rdram, pad + 3, static_cast<uint8_t>(y));
    }
    // Writes the first entry of the per-port list, which is the one read while the current slot is
    // 0. Held and newly pressed buttons are independent here, so a test can press B with nothing
    // held, or hold it without a press.
    void press(uint16_t buttons) { game::write_u16(rdram, pd::pad_pressed_by_port, buttons); }
    // What the movement stage asked the speed update for in the last frame.
    float speed_asked() { return neighbours.calls_to(game::fn::char_move_speed_update).back().f32("target"); }
    // The animation the control stage asked the locomotion routine for, with 0 for no request. It
    // takes the last recorded call, so at least one frame must have run since the calls were
    // cleared. The control tests can look at it because player_locomotion_update is itself a fake
    // for them.
    uint32_t request() { return neighbours.calls_to(game::fn::player_locomotion_update).back().u32("request"); }
    uint32_t flags() { return read_u32(fp::input_block_flags); }
    // Collects the second argument of each recorded call in order. The order counts, since a dead
    // player falling into water has to give 0 first and 4 after it. An empty list means that
    // nothing died since the last clear_calls.
    std::vector<uint32_t> deaths() {
        std::vector<uint32_t> kinds;
        for (const auto& a : args_of(game::fn::func_1507CD64, 2)) kinds.push_back(a[1]);
        return kinds;
    }
    // The animation and rate of the last animation start.
    std::pair<uint32_t, float> animation() {
        // The recorder keeps arguments as raw words, so the rate has to be turned back from its
        // bit pattern to a float before it is compared. As with the other helpers, back() needs a
        // recorded animation start.
        const auto a = args_of(game::fn::char_set_animation, 3).back();
        return {a[1], game::bits_float(a[2])};
    }
    // Scripted control with a heading (absolute, camera at 0) and a speed.
    void scripted(uint16_t heading, float speed) {
        set(state, ps::scripted_control, 1);
        set(r, cr::heading_target, heading);
        set(r, cr::speed_target, speed);
    }
    // In the air at y, the last take-off there, `height` above the floor.
    void airborne(float y, float height) {
        set(r, cr::pos[1], y);
        set(r, cr::fall_start_y, y);
        set(r, cr::floor_dist, height);
    }
    // The wall probe pushes the player by (dx, dz).
    void wall_push(float dx, float dz) {
        set(r, cr::flags, 4);
        // The fourth argument is the character to move. The push is added to its position at the
        // moment of the call, so it builds up over several frames unless the position is written
        // again. The fake also stays in place after the helper returns: later runs in the same
        // test keep hitting the wall until another fake replaces it.
        neighbours.fake(game::fn::char_col_probe_sets, [dx, dz](uint8_t* rd, recomp_context* c) {
            const vaddr who = U32(c->r7);
            game::store(rd, who, cr::pos[0], game::load(rd, who, cr::pos[0]) + dx);
            game::store(rd, who, cr::pos[2], game::load(rd, who, cr::pos[2]) + dz);
        });
    }

    // The height the default floor fake reports. Tests in water or on a ladder lower it so that
    // the player is not taken to stand on the ground.
    float floor = 0.0f;
};

TEST_F(PlayerControlStages, ScriptedButtonsLastTheirHoldTimeAndLeaveTheControllerAlone) {
    stick(0, 0, button_b);
    set(state, ps::scripted_control, 1);
    set(state, ps::buttons, button_a);
    set(state, ps::buttons_held_time, 2);
    // The pad holds B while the script holds A, so the value seen tells which source was used. A
    // hold time of 2 gives A on three frames and nothing on the fourth: the buttons go away on the
    // frame after the time has run out, not on the frame in which it reaches 0.
    const uint16_t seen[] = {button_a, button_a, button_a, 0};
    for (const uint16_t want : seen) {
        run();
        EXPECT_EQ(get(state, ps::last_buttons), want);
        EXPECT_EQ(game::read_u16(rdram, pad), button_b) << "the real controller record is put back";
    }
}

// The frame opens by publishing the presses of the updated slot's port and
// the held buttons and by resetting the aim turn, and closes with twice the
// horizontal distance moved since the pass began (its height left out).
TEST_F(PlayerControlStages, TheFrameOpensWithItsPortsPressesAndClosesWithTheDistanceMoved) {
    // Slot 1 selects the second halfword of the per-port list. Port 0 gets B as a decoy, so a
    // routine that ignored the slot would publish 0x4000 instead of 0x8000.
    write_u8(game::character_data::current_slot, 1);
    game::write_u16(rdram, pd::pad_pressed_by_port, button_b);
    game::write_u16(rdram, pd::pad_pressed_by_port + 2, button_a);
    stick(0, 0, button_z | 0x10);
    // The values from here to the strafe mark start out wrong on purpose. Had they been zero
    // already, a frame that forgot to reset them would pass unnoticed. The high bit in the flag
    // word shows in the same way that the word is written anew and not merely or-ed with 1.
    write_u32(pd::pad_held_entry, 0x1234);
    game::write_u8(rdram, pd::aim_turn_hold, 7);
    game::write_u16(rdram, pd::aim_turn_input, 0x2345);
    write_f32(pd::aim_turn_rate, 9.5f);
    write_u32(fp::input_block_flags, 0x80000000);
    set(state, ps::strafed, 1);
    // The height is made to differ by 50 so that counting it would show: with it the distance
    // would be the root of 900 + 256 + 2500, about 60.5, and the result about 121 instead of 68.
    const float start[3] = {70.0f, -10.0f, -44.0f}, now[3] = {100.0f, 40.0f, -60.0f};
    for (uint32_t i = 0; i < 3; i++) {
        set(r, cr::prev_pos[i], start[i]);
        set(r, cr::pos[i], now[i]);
    }
    run();
    EXPECT_EQ(read_u32(pd::pad_pressed_port), button_a) << "port 1's presses";
    EXPECT_EQ(read_u32(pd::pad_held_entry), uint32_t{button_z | 0x10});
    EXPECT_EQ(game::read_u8(rdram, pd::aim_turn_hold), 0);
    EXPECT_EQ(game::read_u16(rdram, pd::aim_turn_input), 0);
    EXPECT_EQ(read_f32(pd::aim_turn_rate), 4.0f);
    EXPECT_EQ(flags() & 0x80000001, 1u) << "the word starts again at 1";
    EXPECT_EQ(get(state, ps::strafed), 0);
    EXPECT_EQ(get(state, ps::last_buttons), button_z | 0x10);
    // dx 30, dz -16: 2 x 34; the height's 50 does not count.
    EXPECT_EQ(get(state, ps::move_distance), 68.0f);
}

TEST_F(PlayerControlStages, AScriptedPlayerWithoutACameraStepsItsAimViewFromThePad) {
    set(state, ps::scripted_control, 1);
    // Scripted control alone is not enough for the aim view to step; the player also has to lack a
    // camera record. The first pass keeps the camera and expects neither call, the second takes it
    // away and expects both calls with the player and the pad.
    for (const auto& [own_camera, steps] : {std::pair<vaddr, size_t>{camera, 0}, {0, 1}}) {
        neighbours.clear_calls();
        set(r, cr::camera, own_camera);
        run();
        EXPECT_EQ(args_of(game::fn::char_aim_view_step, 2),
                  steps != 0 ? (Calls{{r, pad}}) : Calls{})
            << own_camera;
        EXPECT_EQ(args_of(game::fn::aim_scope_view_from_char, 2),
                  steps != 0 ? (Calls{{r, pad}}) : Calls{})
            << own_camera;
    }
}

TEST_F(PlayerControlStages, APlacementBlanksTheInputForTheRestOfTheFrame) {
    // Locking the scene's cast stands for a placement. The stick and A are set first so that there
    // is something to blank; flag 4 and a requested speed of 0 then show that the rest of the
    // frame saw an empty pad.
    game::write_u8(rdram, game::character_frame::scene_cast_lock, 1);
    stick(0, 60, button_a);
    run();
    EXPECT_EQ(flags() & 0x4, 0x4u);
    EXPECT_EQ(speed_asked(), 0.0f);
    EXPECT_EQ(game::read_u16(rdram, pad), 0) << "unlike the other gates, the record stays blank";
    EXPECT_EQ(game::read_s8(rdram, pad + 3), 0);
}

// Over the shortcut water height with a remembered floor, the floor under
// the player is asked of its triangle first.
TEST_F(PlayerControlStages, ARememberedTriangleAnswersTheFloorFirst) {
    // The shortcut needs the player's water height to equal this word, hence the odd value 321 on
    // both sides, and the flag bit set below. With either missing the triangle would not be asked
    // at all.
    write_f32(pd::shortcut_water, 321.0f);
    set(r, cr::water_y, 321.0f);
    set(r, cr::flags, 2);
    // The fake writes -7 in both passes and changes only its return value. The -9 expected in the
    // second pass therefore shows that the returned word decides, and that a height left behind by
    // a failed triangle query is replaced by the one from the full floor search.
    for (const auto& [found, finds] : {std::pair<uint32_t, size_t>{1, 0}, {0, 1}}) {
        neighbours.clear_calls();
        // The copy `found = found` is needed because a lambda cannot capture a structured binding
        // by name before C++20. The fifth argument, read from the stack, is the address for the
        // height.
        neighbours.fake(game::fn::col_tri_height_at, [found = found](uint8_t* rd, recomp_context* c) {
            game::write_f32(rd, game::arg_word(rd, c, 4), -7.0f);
            c->r2 = found;
        });
        floor = -9.0f;
        run();
        EXPECT_EQ(neighbours.count(game::fn::col_tri_height_at), 1u) << found;
        EXPECT_EQ(neighbours.count(game::fn::col_find_floor), finds) << found;
        EXPECT_EQ(get(r, cr::floor_y), found != 0 ? -7.0f : -9.0f) << found;
    }
}

TEST_F(PlayerControlStages, AnIrisWipeBlanksTheInputUntilTheFrameEnds) {
    write_u32(pd::last_view_index, 0);
    game::write_u8(rdram, pd::iris_active, 1);
    struct Row {
        float closure;
        bool blanked;
    };
    // The two closures lie on either side of the limit: 0.8 blanks the input and 0.7 lets it
    // through. In both cases the pad must hold A and 30 again after the frame, so the blanking has
    // to be undone at the end and not just skipped for the open iris.
    for (const Row row : {Row{0.8f, true}, Row{0.7f, false}}) {
        write_f32(pd::iris_closure, row.closure);
        stick(0, 30, button_a);
        run();
        EXPECT_EQ((flags() & 0x2) != 0, row.blanked) << row.closure;
        EXPECT_EQ(speed_asked() == 0.0f, row.blanked) << row.closure;
        EXPECT_EQ(game::read_u16(rdram, pad), button_a);
        EXPECT_EQ(game::read_s8(rdram, pad + 3), 30) << "other readers see the real stick";
    }
}

TEST_F(PlayerControlStages, ADeadPlayersDeathKindFollowsTheFloor) {
    struct Row {
        uint32_t floor_type;
        uint8_t spared;
        std::vector<uint32_t> kinds;
    };
    // Floor types 14 and 19 give death kind 13 and an ordinary floor gives kind 0. In the last row
    // a death phase is already under way, so the same deadly floor reports nothing; without that
    // rule a dead player would die again on each frame.
    const Row rows[] = {{14, 0, {13}}, {19, 0, {13}}, {5, 0, {0}}, {14, 1, {}}};
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::life, 0);
        set(r, cr::floor_word, row.floor_type);
        set(state, ps::death_phase, row.spared);
        run();
        EXPECT_EQ(deaths(), row.kinds) << "floor " << row.floor_type;
    }
}

TEST_F(PlayerControlStages, AReactionIsBrokenOffByATapOrAPushOfTheStick) {
    struct Row {
        const char* what;
        uint8_t bits, hold, life;
        uint16_t presses;
        int8_t stick_y;
        bool broken;
    };
    // The first number is a mask: bit 0 lets A end the reaction and bit 1 lets the stick do so,
    // with 10 counting as too small a push and 80 as enough. The last two rows allow both ways and
    // use both, so what holds them back is the missing reaction in one and the life of 0 in the
    // other.
    const Row rows[] = {
        {"A breaks out", 1, 5, 6, button_a, 0, true},
        {"A without bit 0", 2, 5, 6, button_a, 0, false},
        {"the stick breaks out", 2, 5, 6, 0, 80, true},
        {"a small push does not", 2, 5, 6, 0, 10, false},
        {"no reaction running", 3, 0, 6, button_a, 80, false},
        {"a dead player stays", 3, 5, 0, button_a, 80, false},
    };
    // A broken reaction shows as timer 0 together with step 3. The timer starts at 50 in each row,
    // so an unbroken one cannot reach 0 within the frame by counting down, and the step starts at
    // 1 so that a 3 left by an earlier row cannot pass for a new one.
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(state, ps::break_out_bits, row.bits);
        set(r, cr::action_hold, row.hold);
        set(r, cr::life, row.life);
        set(r, cr::action_timer, 50);
        set(r, cr::action_step, 1);
        set(r, cr::hold_flags, 1);  // the reaction does not settle on its own this frame
        press(row.presses);
        stick(0, row.stick_y);
        run();
        EXPECT_EQ(get(r, cr::action_timer) == 0, row.broken) << row.what;
        EXPECT_EQ(get(r, cr::action_step) == 3, row.broken) << row.what;
    }
}

TEST_F(PlayerControlStages, MultiplayerTintRunsOutAndRoomsOfferTheirCarryAction) {
    game::write_u8(rdram, game::character_frame::multiplayer_active, 1);
    // The timer loses 2 a frame, so 10 becomes 8 and the tint is set once. For the second frame it
    // starts at 2 and reaches 0, which is the point where the tint has to be taken off again.
    game::write_u8(rdram, game::character_frame::frame_ticks8, 2);
    set(state, ps::tint_timer, 10);
    run();
    EXPECT_EQ(get(state, ps::tint_timer), 8);
    const auto tints = args_of(game::fn::char_tint_set_mode4, 6);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(tints[0], (std::vector<uint32_t>{r, 255, 255, 255, 191, 4}));
    set(r, cr::tint_mode, 4);
    set(state, ps::tint_timer, 2);
    run();
    EXPECT_EQ(get(state, ps::tint_timer), 0);
    // The calls were not cleared between the two frames, so a count of 1 covers both: the frame
    // that left 8 on the timer did not end the tint, and the one that reached 0 ended it once.
    EXPECT_EQ(neighbours.count(game::fn::char_tint_set_mode5), 1u);

    struct Row {
        const char* what;
        uint32_t room;
        uint8_t type;
        uint16_t presses;
        uint8_t items;
        uint8_t carry;
    };
    // The first three rows differ in room or type and show which carry value is chosen, 1 or 5.
    // The others take away one condition each: B pressed along with C-down, an item count of 0, or
    // a room that offers nothing.
    const Row rows[] = {
        {"room 0x2D", 0x2D, 5, 0x4, 1, 1},
        {"room 0x1A takes the big carry", 0x1A, 5, 0x4, 1, 5},
        {"type 0x3B takes the big carry", 0x30, 0x3B, 0x4, 1, 5},
        {"C-down with B", 0x2D, 5, 0x4 | button_b, 1, 0},
        {"nothing to carry", 0x2D, 5, 0x4, 0, 0},
        {"another room", 0x2E, 5, 0x4, 1, 0},
    };
    // An accepted row leaves 1 or 5 in the carry state, so it goes back to 0 before each frame.
    // The player is put half a unit above the floor and moving down, so the rows test the offer as
    // for a player on the ground.
    for (const Row& row : rows) {
        write_u32(game::motion_data::current_room, row.room);
        set(r, cr::type, row.type);
        set(r, cr::floor_dist, 0.5f);
        set(r, cr::speed_y, -1.0f);
        set(state, ps::carry_state, 0);
        set(state, ps::item_count, row.items);
        press(static_cast<uint16_t>(row.presses));
        run();
        EXPECT_EQ(get(state, ps::carry_state), row.carry) << row.what;
    }
}

TEST_F(PlayerControlStages, CButtonsStrafeByTheTableEntryOfButtonsAndStick) {
    // Only entry 10 (C-left, stick forward) moves; every other entry is "no move".
    for (uint32_t i = 0; i < 16; i++) game::write_u16(rdram, pd::strafe_table + 2 * i, 0xFFFF);
    // The index is made of bits: 2 for C-left plus 8 for the stick forward gives 10, and a
    // halfword entry puts it 20 bytes into the table. With the other fifteen entries blocked, a
    // strafe can come from no other combination.
    game::write_u16(rdram, pd::strafe_table + 2 * 10, 0x0400);
    set(state, ps::action_kind, 9);
    struct Row {
        const char* what;
        uint16_t buttons;
        int8_t stick_y;
        uint8_t phase;
        bool strafed;
    };
    // The four rows read entries 10, 2, 6 and none. A stick of 0 adds no bit, forward adds 8 and
    // back adds 4, so C-left alone and C-left with the stick back both land on an entry that says
    // not to move. The third row also shows that phase 2 does not stop the lookup as phase 1 does.
    const Row rows[] = {
        {"C-left with the stick forward: entry 2 | 8", 0x2, 10, 0, true},
        {"C-left alone: entry 2", 0x2, 0, 0, false},
        {"C-left with the stick back: entry 2 | 4", 0x2, -10, 2, false},
        {"while drawing nothing strafes", 0x2, 10, 1, false},
    };
    for (const Row& row : rows) {
        set(state, ps::action_phase, row.phase);
        set(state, ps::strafe_latch, 0);
        stick(0, row.stick_y, row.buttons);
        run();
        EXPECT_EQ(get(state, ps::strafed), row.strafed ? 1 : 0) << row.what;
        // The latch follows the buttons, not the movement: it is set even where the table entry
        // says not to move, and stays 0 only while drawing. A later frame uses it to notice that
        // the C buttons were let go.
        EXPECT_EQ(get(state, ps::strafe_latch) != 0, row.phase != 1) << row.what;
    }
}

TEST_F(PlayerControlStages, TheBankStepIsRateLimitedNearTheFloorAndFreeHigherUp) {
    // Kind 10 outside scope view banks to half the stick's y: 20 here.
    set(state, ps::action_kind, 10);
    // The step divides by 4 / frame_factor: 5 at 0.8.
    write_f32(game::turning_data::frame_factor, 0.8f);
    // One frame from a chosen bank and rate to the expected ones. The rate is kept between frames
    // in the player state, so a row has to give both starting values; the bank alone would not fix
    // the result.
    struct Step {
        float height;
        float bank_before, rate_before;
        uint8_t paused;
        float bank_after, rate_after;
    };
    const Step steps[] = {
        {0.0f, 0.0f, 0.0f, 0, 2.0f, 2.0f},    // (20 - 0) / 5 = 4, the rate moves 2 towards it
        {0.0f, 2.0f, 2.0f, 0, 5.6f, 3.6f},    // (20 - 2) / 5 = 3.6 is within 2 of the rate
        {0.0f, 18.0f, 0.0f, 0, 18.4f, 0.4f},  // 0.4 likewise
        {0.0f, 0.0f, -1.0f, 0, 0.0f, 0.0f},   // a step against the rate stops both
        {40.0f, 0.0f, 0.0f, 0, 4.0f, 4.0f},   // higher up the whole step
        {40.0f, 0.0f, 0.0f, 1, 0.0f, 4.0f},   // paused: the rate follows, the bank stays
    };
    // Bank and rate are written for each row, so the rows do not build on one another. The
    // comparisons allow for float rounding because 0.8 has no exact binary form, so 4 / 0.8 and
    // the steps made from it need not come out exactly.
    for (const Step& s : steps) {
        set(r, cr::floor_dist, s.height);
        set(r, cr::aim_pitch, s.bank_before);
        set(state, ps::bank_rate, s.rate_before);
        game::write_u8(rdram, pd::game_paused, s.paused);
        stick(0, 40);
        run();
        EXPECT_FLOAT_EQ(get(r, cr::aim_pitch), s.bank_after) << s.height << " " << s.bank_before << " " << s.rate_before;
        EXPECT_FLOAT_EQ(get(state, ps::bank_rate), s.rate_after) << s.height << " " << s.bank_before << " " << s.rate_before;
    }
    // The floor stage places the player on every track of scene slot 0,
    // before its gravity and again after its turn.
    const auto placed = neighbours.calls_to(game::fn::scene_char_place);
    // The recorder was not cleared during the loop, so the six frames must add up to twelve
    // placements, two for each frame. The track word 0xFFFFFFFF is -1.
    ASSERT_EQ(placed.size(), 2 * std::size(steps));
    for (const auto& p : placed) EXPECT_EQ(p.words({"slot", "track"}), (std::vector<uint32_t>{0, 0xFFFFFFFF}));
}

TEST_F(PlayerControlStages, WalkingIntoACharacterPushesOrPullsIt) {
    // The stick pushed fully forward walks the player towards -z.
    const vaddr o = record(3, 5, 52);
    set(o, cr::bounds_radius, 40);
    set(o, cr::pos[2], -60.0f);
    set(o, cr::pos[1], 10.0f);
    set(o, cr::speed, 7.0f);
    set(o, cr::speed_target, 3.0f);
    struct Row {
        const char* what;
        uint8_t type, follows;
        float behind_z;  // where o stands
        uint32_t request;
    };
    // The request tells which case was taken: 35 for the type-52 object whose selector is set and
    // 24 for a plain push. The last row uses the same object as the first but puts it at +60,
    // behind a player who walks towards -z, so touching it is not enough; it has to lie ahead.
    const Row rows[] = {
        {"a type-52 object that follows is pulled", 52, 1, -60.0f, 35},
        {"another type is pushed", 9, 0, -60.0f, 24},
        {"nothing behind the player", 52, 1, 60.0f, 0},
    };
    for (const Row& row : rows) {
        set(o, cr::type, row.type);
        set(o, cr::shape_selector, row.follows);
        set(o, cr::pos[2], row.behind_z);
        set(o, cr::turn_step_state, 0);
        set(r, cr::pos[0], 0.0f);
        set(r, cr::pos[2], 0.0f);
        set(r, cr::speed, 0.0f);
        // The slot number is the 3 that record() was given for o, and tells the frame which
        // character is being touched. It is written before each run, as are both positions and the
        // player's speed, so a row that expects nothing starts from a standing player at the
        // origin.
        game::write_u8(rdram, game::motion_data::touch_pusher_slot, 3);
        stick(0, 80);
        run();
        EXPECT_EQ(request(), row.request) << row.what;
        EXPECT_EQ(get(o, cr::turn_step_state), row.request != 0 ? 1 : 0) << row.what;
        // Pushing takes the object's desired speed; a type-52 object hands over its speed.
        if (row.request == 35) { EXPECT_EQ(get(r, cr::speed), 7.0f) << row.what; }
        if (row.request == 24) { EXPECT_EQ(get(r, cr::speed), 3.0f) << row.what; }
    }
}

TEST_F(PlayerControlStages, TurnedHeavyAndPushedObjectsTakeTheirOwnShareOfThePush) {
    // The player walks towards -z (yaw 0x4000 here) into o.
    const vaddr o = record(3, 5, 9);
    set(o, cr::bounds_radius, 40);
    set(o, cr::pos[2], -60.0f);
    // Exact binary fractions are used so that the products can be compared for equality. An
    // ordinary object has the target 35 x 1 = 35, and type 37 has 35 x 0.5 = 17.5; both lie above
    // the starting speed of 7, so both objects gain speed.
    write_f32(pd::turn_object_bank, 0.5f);
    write_f32(pd::push_speed, 1.0f);
    write_f32(pd::push_speed_37, 0.5f);
    // Scales the fixed_floor number into a speed factor. A fixed floor of 1 gives 0.125 and a
    // target of 35 x 0.125 = 4.375. That lies below the object's 7, and the expected 7 shows that
    // a push does not slow down an object that is already faster.
    write_f32(pd::pushed_floor_scale, 0.125f);
    struct Row {
        const char* what;
        uint8_t type;
        uint16_t anim, yaw;
        int16_t fixed_floor;
        uint16_t heading_after, o_heading_after;
        float o_speed_after, speed_after;
        uint8_t turn_boost;
        // The default serves the rows that leave the last value out; just one row gives 33. The
        // member has to stay last, or the shorter rows would no longer initialise.
        float o_speed = 7.0f;
    };
    // A desired speed of 35: the target is 35 x the speed factor. The boost
    // is trunc((32 - the object's faster speed) / 8) as an unsigned byte: an
    // object a little past 32 gives trunc(-0.125) = 0, not 255.
    const Row rows[] = {
        {"a turned object in its animation turns by a quarter", 97, 122, 0x8100, 0, 0x4100, 0x4100, 7.0f, 0.0f, 1},
        {"a turned object within its quarter stays", 97, 122, 0x4100, 0, 0x4000, 0x4100, 7.0f, 0.0f, 0},
        {"a turned object outside its animation", 97, 1, 0x8100, 0, 0x4000, 0x8100, 7.0f, 0.0f, 0},
        {"a pushed object gains half a frame's speed", 9, 1, 0, 0, 0x4000, 0x4000, 7.5f, 3.0f, 3},
        {"a pushed object past 32 gives no boost", 9, 1, 0, 0, 0x4000, 0x4000, 33.5f, 3.0f, 0, 33.0f},
        {"a fixed floor sets its own factor", 9, 1, 0, 1, 0x4000, 0x4000, 7.0f, 3.0f, 3},  // 35 x 1 / 8 is below 7
        {"a heavy object rises by a whole frame's speed", 37, 1, 0, 0, 0x4000, 0x4000, 8.0f, 5.0f, 6},
    };
    // A frame may change headings, speeds and the boost of both characters, so all of them are
    // written again. In the first row the object's heading falls from 0x8100 by a quarter turn of
    // 0x4000 to 0x4100, and the player is turned from 0x4000 to the same 0x4100. In the second row
    // the two start just 0x100 apart and stay as they are.
    for (const Row& row : rows) {
        set(o, cr::type, row.type);
        set(o, cr::yaw, row.yaw);
        set(o, cr::heading, row.yaw);
        set(o, cr::speed, row.o_speed);
        set(o, cr::speed_target, 3.0f);
        set(o, cr::fixed_floor, row.fixed_floor);
        set(r, cr::anim_id, row.anim);
        set(r, cr::heading, 0x4000);
        set(r, cr::yaw, 0x4000);
        set(state, ps::turn_boost, 0);
        set(r, cr::pos[0], 0.0f);
        set(r, cr::pos[2], 0.0f);
        set(r, cr::speed, 0.0f);
        set(r, cr::aim_pitch, 4.0f);
        game::write_u8(rdram, game::motion_data::touch_pusher_slot, 3);
        stick(0, 80);
        run();
        EXPECT_EQ(get(r, cr::heading), row.heading_after) << row.what;
        EXPECT_EQ(get(o, cr::heading), row.o_heading_after) << row.what;
        EXPECT_EQ(get(o, cr::speed), row.o_speed_after) << row.what;
        EXPECT_EQ(get(r, cr::speed), row.speed_after) << row.what;
        EXPECT_EQ(get(state, ps::turn_boost), row.turn_boost) << row.what;  // (32 - 7) / 8 for a push
    }
}

TEST_F(PlayerControlStages, ThePathRideDiesWithoutAFloorRunsItsTimerAndFiresOnZ) {
    set(state, ps::movement_mode, 2);
    // Neutral factor, so that the stick's own value goes into the ride speed unscaled.
    write_f32(pd::ride_stick_factor, 1.0f);
    frame(4);  // frame_ticks 4
    struct Row {
        const char* what;
        float floor;
        uint8_t life;
        uint16_t timer, presses;
        std::vector<uint32_t> deaths;
        uint16_t timer_after;
        size_t effects;
    };
    // With 4 ticks a frame the timer goes from 10 to 6, and from 4 to exactly 0 without passing
    // below it. Without a floor it is dropped to 0 at once, and the death of kind 8 comes with one
    // explosion. The Z row starts with the timer at 0, so the special action does not depend on
    // it.
    const Row rows[] = {
        {"no floor kills and stops the timer", -99999.0f, 6, 10, 0, {8}, 0, 0},
        {"the ride timer runs", 0.0f, 6, 10, 0, {}, 6, 0},
        {"the timer's last ticks", 0.0f, 6, 4, 0, {}, 0, 0},
        {"Z fires the special action", 0.0f, 6, 0, button_z, {}, 0, 1},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        floor = row.floor;
        set(r, cr::life, row.life);
        set(state, ps::ride_timer, row.timer);
        set(state, ps::trigger[1], 0x85);
        set(r, cr::speed, 10.0f);
        press(row.presses);
        run();
        EXPECT_EQ(deaths(), row.deaths) << row.what;
        EXPECT_EQ(neighbours.count(game::fn::char_death_explosion), row.deaths.size()) << row.what;
        EXPECT_EQ(get(state, ps::ride_timer), row.timer_after) << row.what;
        // The two rows that start at 10 must find the speed raised from 10 to 254 by the running
        // timer, including the row in which the player dies. The row that starts at 4 uses the
        // timer up in this frame and is left out of the check.
        if (row.timer > 4) {
            EXPECT_EQ(get(r, cr::speed), 254.0f) << row.what;
        }
        // The trigger byte was set to 0x85, and the effect is called with 5, so the high bit is
        // taken off before the number is passed on.
        EXPECT_EQ(args_of(game::fn::player_special_action_effect, 2),
                  row.effects != 0 ? (Calls{{r, 5}}) : Calls{})
            << row.what;
        EXPECT_EQ(get(r, cr::draw_offset), 30) << row.what;
    }
}

TEST_F(PlayerControlStages, TheFloorKindComesFromTheFloorWordWithSevenReadAsNone) {
    for (const auto& [kind, published] : {std::pair<uint32_t, uint8_t>{7, 0}, {6, 6}, {2, 2}}) {
        // This fake also fills in the floor word, through the fifth argument, which the default
        // one leaves alone. The kind sits in the top bits: 6 << 28 is 0x60000000 and is published
        // as 6, while 7 << 28 is published as 0. The kind 7 pass comes first, the others show that
        // ordinary kinds go through unchanged.
        neighbours.fake(game::fn::col_find_floor, [this, kind = kind](uint8_t* rd, recomp_context* c) {
            game::write_f32(rd, U32(c->r6), floor);
            game::write_u32(rd, game::arg_word(rd, c, 4), kind << 28);
        });
        run();
        EXPECT_EQ(read_u8(fp::floor_kind), published) << kind;
    }
}

TEST_F(PlayerControlStages, MovementMode1KeepsItsGravityAndMarksDeepWater) {
    set(state, ps::movement_mode, 1);
    floor = 0.0f;
    // The floor is at 0, so the water height is the depth: 46 counts as deep and 45 does not. The
    // gravity starts at 0.5 in both passes, so the 5 found afterwards was written by the frame
    // whatever the depth.
    for (const auto& [water, deep] : {std::pair<float, uint8_t>{46.0f, 1}, {45.0f, 0}}) {
        set(r, cr::gravity, 0.5f);
        set(r, cr::water_y, water);
        run();
        EXPECT_EQ(get(state, ps::deep_water), deep) << water;
        EXPECT_EQ(get(r, cr::gravity), 5.0f) << water;
    }
}

TEST_F(PlayerControlStages, AScriptedPlayerStandingStillSkipsTheWallProbe) {
    set(r, cr::flags, 4);
    set(state, ps::scripted_control, 1);
    // The player's position stays at 0, so a previous x of 0 means no movement and a previous x of
    // 1 means that it moved since. When the probe is skipped the front ledge height must still be
    // reset to -32768, or a ledge found on an earlier frame could be grabbed now.
    for (const auto& [start_x, probed] : {std::pair<float, size_t>{0.0f, 0}, {1.0f, 1}}) {
        neighbours.clear_calls();
        set(r, cr::prev_pos[0], start_x);
        run();
        EXPECT_EQ(neighbours.count(game::fn::char_col_probe_sets), probed) << start_x;
        if (probed == 0) {
            EXPECT_EQ(read_f32(game::ledge_height_front), -32768.0f);
        }
    }
}

TEST_F(PlayerControlStages, PlayersTouchingInMultiplayerReactThroughTheHook) {
    game::write_u8(rdram, game::character_frame::multiplayer_active, 1);
    // Both conditions are needed: a touch bit for another player in the mask and a contact hook
    // that is set. The first tuple has both, the other two drop one each.
    for (const auto& [mask, hook, reacts] : {std::tuple<uint32_t, uint8_t, size_t>{2, 1, 1}, {0, 1, 0}, {2, 0, 0}}) {
        neighbours.clear_calls();
        write_u32(game::motion_data::touch_mask, mask);
        set(state, ps::contact_hook, hook);
        run();
        EXPECT_EQ(args_of(game::fn::players_contact_react, 1),
                  reacts != 0 ? (Calls{{r}}) : Calls{})
            << mask << " " << int{hook};
    }
}

TEST_F(PlayerControlStages, DamagingFloorsHitAndABottomlessFallCostsALifeAfter36Steps) {
    set(r, cr::floor_word, 14u);
    set(r, cr::yaw, 0x1234);
    run();
    // The yaw of the hit is the player's own 0x1234, and the last argument is -1 as a signed word.
    // Bit 0x80 in the hold flags is checked afterwards as the trace the hit leaves on the player.
    EXPECT_EQ(args_of(game::fn::char_hit_from_object, 4), (Calls{{r, 1, 0x1234, 0xFFFFFFFF}}));
    EXPECT_EQ(get(r, cr::hold_flags) & 0x80, 0x80);

    set(r, cr::floor_word, 0u);
    set(r, cr::hold_flags, 1);
    floor = -30000.0f;
    // The floor word went back to 0 above, since type 14 would hit again on each frame. The fall
    // speed is written before each step so that all 36 count as fast. The life must be lost on
    // step 36 itself, and the check on the 35 steps before it catches a count that runs out early.
    for (int step = 1; step <= 36; step++) {
        set(r, cr::speed_y, -150.0f);
        run();
        EXPECT_EQ(neighbours.count(game::fn::player_lose_life_checked), step == 36 ? 1u : 0u) << step;
    }
    set(r, cr::speed_y, -100.0f);
    run();
    EXPECT_EQ(get(state, ps::fall_steps), 0) << "a slower fall starts the count again";
}

TEST_F(PlayerControlStages, ThePathRideTurnsTheStickIntoSpeedsBetween100And180) {
    set(state, ps::movement_mode, 2);
    write_f32(pd::ride_stick_factor, 1.0f);
    // The speed is 135 plus the stick, held within 100 and 180. A stick of 50 would give 185 and
    // is cut to 180, -80 would give 55 and is raised to 100, and 0 leaves 135.
    for (const auto& [y, speed] : {std::pair<int8_t, float>{50, 180.0f}, {-80, 100.0f}, {0, 135.0f}}) {
        stick(0, y);
        run();
        EXPECT_EQ(speed_asked(), speed) << int{y};
    }
}

TEST_F(PlayerControlStages, ActionKindsTakeAAndZAway) {
    struct Row {
        uint8_t kind;
        uint16_t left;
        uint32_t flags;
    };
    // In scope view every kind steers by its action.
    const Row rows[] = {{9, button_a | button_z, 0}, {2, button_z, 0x200}, {0x20, 0, 0x300}};
    set(state, ps::aim_look, 1);
    // Kind 9 leaves both buttons, kind 2 takes A and sets flag 0x200, and kind 0x20 takes both and
    // sets 0x300. The taken buttons have to vanish from the held record and from the pressed word
    // alike, or a later reader could still act on the one that was left.
    for (const Row& row : rows) {
        set(state, ps::action_kind, row.kind);
        stick(0, 0, button_a | button_z);
        press(button_a | button_z);
        run();
        EXPECT_EQ(game::read_u16(rdram, pad), row.left) << int{row.kind};
        EXPECT_EQ(read_u32(game::control_data::pad_pressed), row.left) << int{row.kind};
        EXPECT_EQ(flags() & 0x300, row.flags) << int{row.kind};
    }
}

TEST_F(PlayerControlStages, ThePathRideBoostsTurnsSlowerAndHoldsStillOnALandingMark) {
    set(state, ps::movement_mode, 2);
    write_f32(pd::ride_stick_factor, 1.0f);
    frame(4);  // frame_step 200, frame_ticks8 2
    struct Row {
        const char* what;
        int8_t boost;
        float floor_dist;
        uint8_t landing;
        int16_t turn;  // heading change for stick x 36: (36 * 200) / divisor / 9
        float speed;
    };
    // The stick's 10 gives a speed of 135 + 10 = 145. The boost takes 60 off after the limits were
    // applied, so 85 may lie below the usual minimum of 100. For the turn, 36 x 200 / 9 is 800;
    // the boost divides by 3 as well and leaves 266 after truncation, and height divides by 2.
    const Row rows[] = {
        {"on the ground", 0, 0.0f, 0, -800, 145.0f},
        {"a boost turns a third as fast and is 60 slower", 5, 0.0f, 0, -266, 85.0f},
        {"high above the floor turns half as fast", 0, 150.0f, 0, -400, 145.0f},
        {"a landing mark holds the heading and the speed", 0, 0.0f, 1, 0, 0.0f},
    };
    for (const Row& row : rows) {
        set(state, ps::boost_timer, row.boost);
        set(r, cr::floor_dist, row.floor_dist);
        set(r, cr::landing_marker, row.landing);
        set(r, cr::jump_lock, 0);
        set(r, cr::heading, 0x4000);
        stick(36, 10);
        run();
        EXPECT_EQ(speed_asked(), row.speed) << row.what;
        // The difference is cast to a signed 16-bit number so that a turn to the right reads as
        // -800 and not as 64736.
        EXPECT_EQ(static_cast<int16_t>(get(r, cr::heading) - 0x4000), row.turn) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::racer_clamp_char_yaw).back().address("character"), r) << row.what;
        EXPECT_EQ(get(state, ps::boost_timer), row.boost > 0 ? row.boost - 2 : 0) << row.what;
        EXPECT_EQ(get(r, cr::jump_lock) != 0, row.boost > 0) << row.what;  // 6, then the frame's count-down
        EXPECT_EQ(get(r, cr::reaction_set), 41) << row.what;
    }
}

TEST_F(PlayerControlStages, TheFixedArcKeepsTheHeadingWithinItsBoundsOfTheCentre) {
    set(state, ps::movement_mode, 0x81);
    write_f32(pd::arc_centre_x, 300.0f);
    set(r, cr::pos[0], 250.0f);
    set(r, cr::pos[2], -100.0f);
    // The stick's direction first, then room 6's centre, (300 - 250, -100 + 160).
    neighbours.fake(game::fn::yaw16_from_delta, [this](uint8_t*, recomp_context* c) {
        // The recorder counts a call before its fake runs, so the second call of a frame already
        // sees a count of 2. That lets one function answer differently for the stick's direction
        // and for the centre; the loop clears the calls so that the count starts again with each
        // row.
        c->r2 = neighbours.count(game::fn::yaw16_from_delta) == 2 ? 0x4000 : 0x1234;
    });
    struct Row {
        const char* what;
        uint32_t room;
        uint32_t heading, kept;  // taken as 16 bits
        float speed;
    };
    // Each heading is written as a base plus an offset, and the sum wraps at 16 bits: 0x6000 +
    // 0xC000 is 0x12000 and is stored as 0x2000. In room 3 the offset is held within 0x2000 and
    // 0xB000. In room 6 the base is the 0x4000 the fake gives for the centre, and the range is
    // 0x8000 to 0xF000.
    const Row rows[] = {
        {"past the upper bound", 3, 0x6000 + 0xC000, 0x6000 + 0xB000, 65.0f},
        {"short of the lower bound", 3, 0x6000 + 0x1000, 0x6000 + 0x2000, 65.0f},
        {"within the bounds", 3, 0x6000 + 0x5000, 0x6000 + 0x5000, 65.0f},
        {"room 6: past its upper bound", 6, 0x4000 + 0xF800, 0x4000 + 0xF000, 42.0f},
        {"room 6: short of its lower bound", 6, 0x4000 + 0x7000, 0x4000 + 0x8000, 42.0f},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u32(game::motion_data::current_room, row.room);
        set(r, cr::heading, static_cast<uint16_t>(row.heading));
        stick(0, 0);
        run();
        EXPECT_EQ(get(r, cr::heading_target), static_cast<uint16_t>(row.kept)) << row.what;
        EXPECT_EQ(speed_asked(), row.speed) << row.what;
        if (row.room == 6) {
            const auto centre = neighbours.calls_to(game::fn::yaw16_from_delta)[1];
            EXPECT_EQ(centre.f32("a"), 50.0f) << row.what;
            EXPECT_EQ(centre.f32("b"), 60.0f) << row.what;
        }
    }
}

TEST_F(PlayerControlStages, TauntsWhileAimingInMultiplayerPickTheirSoundByTypeKindAndDraws) {
    game::write_u8(rdram, game::character_frame::multiplayer_active, 1);
    set(state, ps::aim_requested, 1);
    // Returning the sum of both arguments makes the expected id show what was asked for: 0x1000 +
    // 0x574 + 4 can be read as a choice of four starting at 0x574. The plain ids in the table lie
    // below 0x1000, so the two ways of choosing a sound cannot be confused.
    neighbours.fake(game::fn::sound_random_id, [](uint8_t*, recomp_context* c) { c->r2 = 0x1000 + U32(c->r4) + U32(c->r5); });
    constexpr uint16_t c_up = 0x8;
    struct Row {
        const char* what;
        uint8_t type, kind, voice, voice0, cooldown;
        uint16_t buttons;
        uint32_t active;
        // The random words the frame is expected to draw, in order. An initializer_list only
        // refers to its values, which live as long as the array `rows`; a Row copied to somewhere
        // that outlives the array would point at nothing.
        std::initializer_list<uint32_t> draws;
        int32_t sound;  // -1 none
        uint8_t cooldown_after;  // 120 less frame_ticks 2 when the test was reached
    };
    // The first draw decides whether a taunt comes at all, and later ones pick the sound. A failed
    // first draw still sets the cooldown, as the 118 in those rows shows. A cooldown of 50 counts
    // down to 48 instead when a condition is missing, and no word is drawn then. In the last group
    // each row changes one condition.
    const Row rows[] = {
        {"type 0x80, kind 0x23, the 1-in-8 draw", 0x80, 0x23, 2, 0, 0, button_z, 0, {0x30, 8}, 0x586, 118},
        {"type 0x80, kind 0x23 otherwise: one of four", 0x80, 0x23, 2, 0, 0, button_z, 0, {0x30, 1}, 0x1000 + 0x574 + 4, 118},
        {"type 0x80, another taunt kind: one of five", 0x80, 0x41, 3, 0, 0, button_z, 0, {0}, 0x1000 + 0x574 + 5, 118},
        {"type 0x3B with C-up", 0x3B, 0x18, 2, 0, 0, button_z | c_up, 0, {0, 2}, 0x532, 118},
        {"voice 3 of set 10", 0x3B, 0x24, 3, 10, 0, button_z | c_up, 0, {0, 1, 4}, 0x533, 118},
        {"the plain taunt", 0x3B, 0x24, 3, 9, 0, button_z, 0, {0, 6}, 0x536, 118},
        {"a draw above the threshold", 0x3B, 0x24, 2, 0, 0, button_z, 0, {0x40}, -1, 118},
        {"past 60 the threshold is 0", 0x3B, 0x24, 2, 0, 60, button_z, 0, {0x01}, -1, 118},
        {"past 60 a draw of 0 under the mask still taunts", 0x3B, 0x24, 2, 0, 60, button_z, 0, {0x20, 3}, 0x537, 118},
        {"a voice effect playing", 0x3B, 0x24, 2, 0, 50, button_z, 1, {}, -1, 48},
        {"no Z", 0x3B, 0x24, 2, 0, 50, 0, 0, {}, -1, 48},
        {"another voice set", 0x3B, 0x24, 1, 0, 50, button_z, 0, {}, -1, 48},
        {"another type", 0x3C, 0x24, 2, 0, 50, button_z, 0, {}, -1, 48},
        {"not a taunt kind", 0x3B, 0x25, 2, 0, 50, button_z, 0, {}, -1, 48},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        test::RandomDraws draws(neighbours);
        // Scripted per row, with the check for unused words below as its counterpart. Together
        // they fix the number of draws as well as the sound, which matters because one draw more
        // or less would shift the random numbers for everything that follows.
        draws.script_u32(row.draws);
        neighbours.fake(game::fn::sound_character_effect_active, row.active);
        set(r, cr::type, row.type);
        set(state, ps::action_kind, row.kind);
        set(state, ps::voice_set[0], row.voice0);
        set(state, ps::voice_set[1], row.voice);
        set(state, ps::taunt_cooldown, row.cooldown);
        stick(0, 0, row.buttons);
        run();
        const auto sounds = neighbours.calls_to(game::fn::char_effect_sound);
        ASSERT_EQ(sounds.size(), row.sound < 0 ? 0u : 1u) << row.what;
        if (row.sound >= 0) {
            EXPECT_EQ(sounds[0].u32("id"), static_cast<uint32_t>(row.sound)) << row.what;
            EXPECT_EQ(sounds[0].address("character"), r) << row.what;
        }
        EXPECT_EQ(draws.unused(), 0u) << row.what;
        EXPECT_EQ(get(state, ps::taunt_cooldown), row.cooldown_after) << row.what;
    }
}

TEST_F(PlayerControlStages, AWobblingRunnerInAnimation0xAASwaysByTheHeading) {
    set(state, ps::wobble_timer, 10);
    set(r, cr::anim_id, 0xAA);
    // The value starts at 7, which no heading here gives, so a 7 afterwards means that it was not
    // written. A stick of 40 writes the heading asked for, and a stick of 3 is too small to count
    // as running.
    for (const auto& [stick_y, sways] : {std::pair<int8_t, bool>{40, true}, {3, false}}) {
        set(state, ps::sway_value, 7);
        stick(0, stick_y);
        run();
        EXPECT_EQ(get(state, ps::sway_value), sways ? 0x4000 : 7) << int{stick_y};  // the desired heading
    }
}

TEST_F(PlayerControlStages, TheHoldHeadingTimerKeepsTheHeadingAndSomeAnimationsAndKindsSetTheLean) {
    // With the real easing the lean would take several frames to arrive. Faked, the call shows the
    // target itself, which is what the rows compare.
    neighbours.fake(game::fn::char_lean_towards);
    struct Row {
        const char* what;
        int16_t hold;
        uint16_t anim;
        uint8_t kind;
        uint16_t recoil;
        uint16_t steer;
        int8_t lean;
        int16_t hold_after;  // less frame_step 150
    };
    frame(3);
    // The stick pushed forward asks for yaw 0x4000.
    const Row rows[] = {
        {"the stick steers", 0, 1, 0, 0, 0x4000, 0, 0},
        {"the hold keeps the body's heading", 300, 1, 0, 0, 0x1234, 0, 150},
        {"animation 0xBF leans by half the stick", 0, 0xBF, 0, 0, 0x4000, 20, 0},
        {"animation 0xC1 too", 0, 0xC1, 0, 0, 0x4000, 20, 0},
        {"kind 0x38 leans back by its recoil", 0, 1, 0x38, 0x0500, 0x4000, -5, 0},
    };
    // Body and heading start at 0x1234, away from the 0x4000 the stick asks for, so the steering
    // word tells which one was taken. The hold timer loses 150 and keeps the heading for this
    // frame. Leaning takes half of the stick's 40, and a recoil of 0x0500 counts by its high byte,
    // giving -5.
    for (const Row& row : rows) {
        set(r, cr::heading, 0x1234);
        set(r, cr::yaw, 0x1234);
        set(state, ps::hold_heading_timer, row.hold);
        set(r, cr::anim_id, row.anim);
        set(state, ps::action_kind, row.kind);
        set(state, ps::recoil_counter, row.recoil);
        stick(0, 40);
        run();
        EXPECT_EQ(game::read_u16(rdram, pd::steer_yaw), row.steer) << row.what;
        // The target is recorded as a word, so it is cut to a signed byte before the comparison; a
        // lean of -5 would otherwise not match.
        EXPECT_EQ(static_cast<int8_t>(neighbours.calls_to(game::fn::char_lean_towards).back().u32("target")), row.lean) << row.what;
        EXPECT_EQ(get(state, ps::hold_heading_timer), row.hold_after) << row.what;
    }
}

TEST_F(PlayerControlStages, LettingGoOfTheCButtonsFacesTheBodyAndStopsAnAimingStrafe) {
    set(state, ps::action_kind, 9);
    write_f32(pd::aim_yaw_units, 1.0f);
    set(state, ps::aim_yaw, 12288.0f);  // aiming turns the body to yaw 0x3000
    // The latch of 2 with no C button held is what tells the frame that a strafe has just ended.
    // Heading and body yaw start apart, at 0 and 0x3000, so taking over the body's direction can
    // be seen; the aim yaw of 12288 is the same 0x3000 and keeps the aiming pass from turning the
    // body elsewhere.
    for (const bool aiming : {false, true}) {
        set(state, ps::aim_requested, aiming ? 1 : 0);
        set(state, ps::strafe_latch, 2);
        set(r, cr::heading, 0);
        set(r, cr::yaw, 0x3000);
        set(r, cr::speed, 5.0f);
        float speed_seen = -1.0f;
        // Takes the speed at the moment of landing, since later stages could change it. The -1 it
        // starts with would show that the landing was not reached. The fake is set again in each
        // pass because it refers to that pass's own variable.
        neighbours.fake(game::fn::player_landing, [&](uint8_t*, recomp_context*) { speed_seen = get(r, cr::speed); });
        stick(0, 0);
        run();
        EXPECT_EQ(get(r, cr::heading), 0x3000) << aiming;
        EXPECT_EQ(speed_seen, aiming ? 0.0f : 5.0f) << aiming;
    }
}

TEST_F(PlayerControlStages, AStaggerSwaysAtSpeed28AndATapHopsOffTheFloor) {
    write_f32(pd::stagger_hop_speed, 0.75f);
    write_f32(pd::sway_radians, 0.5f);
    write_u32(fp::tick_counter, 7);  // (7 * 12) & 0xFF = 84
    // Answers 0.25 for the argument 42 and 0 for others. The sway of 2560 expected below therefore
    // proves the argument as well: 7 x 12 = 84, times the 0.5 written to sway_radians, is 42.
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = c->f12.fl == 42.0f ? 0.25f : 0.0f; });
    struct Row {
        const char* what;
        uint16_t presses;
        float floor_dist;
        int16_t timer_after;  // 1000 less frame_step 150, and 400 for a tap
        bool hop;
    };
    frame(3);
    // A tap takes 400 off the timer whether or not the player is on the floor: 1000 - 150 - 400 =
    // 450. The hop needs the floor too, and shows as the command word and as the gravity of 5,
    // both of which start at 0 in each row.
    const Row rows[] = {
        {"no tap", 0, 0.0f, 850, false},
        {"B on the floor hops", button_b, 0.0f, 450, true},
        {"A in the air shortens it only", button_a, 5.0f, 450, false},
    };
    for (const Row& row : rows) {
        write_u32(game::character_frame::current_command_word, 0);
        set(state, ps::stagger_timer, 1000);
        set(state, ps::sway_phase, 3);
        airborne(row.floor_dist, row.floor_dist);
        set(r, cr::speed, 20.0f);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::gravity, 0.0f);
        press(row.presses);
        stick(0, 0);
        run();
        EXPECT_EQ(get(state, ps::stagger_timer), row.timer_after) << row.what;
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), row.hop ? 0xFF030170u : 0u) << row.what;
        EXPECT_EQ(get(r, cr::gravity) == 5.0f, row.hop) << row.what;
        // The player's own speed was set to 20, so the 28 is the stagger's own demand and not a
        // copy; the stick is centred as well.
        EXPECT_EQ(speed_asked(), 28.0f) << row.what;
        EXPECT_EQ(get(state, ps::sway_phase), 19) << row.what;
        EXPECT_EQ(get(state, ps::sway_value), 2560) << row.what;
    }
}

TEST_F(PlayerControlStages, TheWobbleStepSwaysTheAimAndLeansByTheStickInItsTwoAnimations) {
    set(state, ps::wobble_timer, 10);
    write_u8(pd::cutscene_flag, 0);
    neighbours.fake(game::fn::char_lean_towards);
    struct Row {
        const char* what;
        uint16_t anim;
        uint8_t variant;
        std::initializer_list<uint32_t> draws;
        int16_t turn_input;
        uint8_t speed_limit;
        bool looks;
    };
    // The offset drawn: 30001 % 25000 - 12500 = -7499; a variant turns by a third.
    const Row rows[] = {
        {"a fresh offset one draw in 64", 0x30, 0, {0x40, 30001}, -7499, 32, true},
        {"the kept offset otherwise", 0x30, 0, {1}, -7499, 32, true},
        {"the variant turns a third", 0xA7, 1, {1}, -2499, 25, false},
        {"animation 0xA7", 0xA7, 0, {1}, -7499, 50, true},
    };
    // The rows depend on their order. The first one draws 0x40, whose low six bits are 0, and
    // stores the offset -7499; the later ones draw 1 and go on with the stored value, so a row put
    // in front of the first would find no offset. The variant takes a third, -7499 / 3, cut to
    // -2499.
    for (const Row& row : rows) {
        test::RandomDraws draws(neighbours);
        draws.script_u32(row.draws);
        set(r, cr::anim_id, row.anim);
        set(state, ps::wobble_variant, row.variant);
        set(r, cr::look_time, 0);
        stick(0, 0);
        run();
        EXPECT_EQ(draws.unused(), 0u) << row.what;
        EXPECT_EQ(game::read_s16(rdram, pd::aim_turn_input), row.turn_input) << row.what;
        EXPECT_EQ(read_f32(pd::aim_turn_rate), 16.0f) << row.what;
        EXPECT_EQ(get(r, cr::look_time) == 30, row.looks) << row.what;
        EXPECT_EQ(get(state, ps::wobble_anim), 166) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::char_lean_towards).back().u32("target"), 0u) << row.what;
    }
    // Animations 0x2C and 0xE0 lean by half the stick's y and draw nothing.
    for (const uint16_t anim : {0x2C, 0xE0}) {
        test::RandomDraws draws(neighbours);
        set(r, cr::anim_id, anim);
        // Half of -41 is expected as -21, not -20: the halving rounds down, as an arithmetic shift
        // does, where an integer division would round towards zero. An even stick value would not
        // show the difference.
        stick(0, -41);
        run();
        EXPECT_EQ(draws.u32_draws(), 0u) << anim;
        EXPECT_EQ(static_cast<int8_t>(neighbours.calls_to(game::fn::char_lean_towards).back().u32("target")), -21) << anim;
    }
}

TEST_F(PlayerControlStages, ActionSteeringLeansAndTurnsTheBodyByKind) {
    neighbours.fake(game::fn::char_lean_towards);
    write_f32(pd::action_pitch_lean, 1.0f);
    write_f32(pd::action_yaw_units, 1.0f);
    set(state, ps::aim_look, 1);  // every kind but 3 steers by its action
    set(state, ps::aim_yaw, static_cast<float>(0x1000 - 90));
    constexpr uint16_t button_r = 0x10;
    struct Row {
        const char* what;
        uint8_t kind;
        uint16_t buttons;
        float pitch;
        uint16_t recoil;
        int8_t lean;
        uint16_t yaw;
        bool keeps_z;
    };
    // The aim yaw is set 90 units short of 0x1000, and the body must end on 0x1000, so those 90
    // are added on the way. Leans: 30 / 2 = 15; 20 less the recoil's high byte 3 is 17; and a
    // pitch of 350 is read as 350 - 360 = -10. Without R, kind 0x16 loses Z and neither leans nor
    // turns.
    const Row rows[] = {
        {"kind 0x10 leans by half the stick, turning to the aim", 0x10, button_z, 0.0f, 0, 15, 0x1000, true},
        {"kind 0x38 by its pitch less its recoil, keeping its yaw", 0x38, button_z, 20.0f, 0x0300, 17, 0x0500, true},
        {"kind 0x16 with R by a pitch past 180, turning to the aim", 0x16, button_z | button_r, 350.0f, 0, -10, 0x1000, true},
        {"kind 0x16 without R loses Z", 0x16, button_z, 350.0f, 0, 0, 0x0500, false},
    };
    for (const Row& row : rows) {
        set(state, ps::action_kind, row.kind);
        set(state, ps::aim_pitch, row.pitch);
        set(state, ps::recoil_counter, row.recoil);
        set(r, cr::yaw, 0x0500);
        set(r, cr::heading, 0x0500);
        stick(0, 30, row.buttons);
        run();
        EXPECT_EQ(static_cast<int8_t>(neighbours.calls_to(game::fn::char_lean_towards).back().u32("target")), row.lean) << row.what;
        EXPECT_EQ(get(r, cr::yaw), row.yaw) << row.what;
        EXPECT_EQ((get(state, ps::buttons) & button_z) != 0, row.keeps_z) << row.what;
    }
}

TEST_F(PlayerControlStages, TheStageSkipsKind0x1BAndEndsWithDiveWobbleLedgeAndIdleAnimation) {
    set(state, ps::action_kind, 0x1B);
    // The two bits 0x30 tell which way the frame steered, by the stick or by an action. For this
    // kind both have to stay clear.
    run();
    EXPECT_EQ(flags() & 0x30, 0u) << "kind 0x1B steers neither way";

    set(state, ps::action_kind, 0);
    set(state, ps::dive_state, 1);
    set(r, cr::ledge_state, 0xFF);
    set(r, cr::anim_id, 0);
    set(r, cr::anim_rate, 0.0f);
    // One frame covers three endings at once: the dive step is called, a ledge state of 0xFF is
    // reset to 0, and a player without a running animation gets number 36. The first recorded
    // animation start is the one compared, in case a later stage starts another.
    run();
    EXPECT_EQ(args_of(game::fn::player_dive_step, 1), (Calls{{r}}));
    EXPECT_EQ(get(r, cr::ledge_state), 0);
    const auto idle = neighbours.calls_to(game::fn::char_set_animation);
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle[0].u32("id"), 36u);
    set(state, ps::dive_state, 0);

    // Kind 3 wobbles without the timer.
    write_f32(pd::aim_turn_rate, 0.0f);
    set(state, ps::action_kind, 3);
    // The opening of a frame sets the aim turn rate to 4, so the 16 expected here is the value the
    // wobble step leaves. The wobble timer was not set in this test, which leaves the action kind
    // as the cause.
    run();
    EXPECT_EQ(read_f32(pd::aim_turn_rate), 16.0f);
}

TEST_F(PlayerControlStages, AStunOfFiveAtTwoStepsAFrameBlanksThreeFrames) {
    frame(4);
    set(state, ps::stun_timer, 5);
    // The timer goes 5, 3, 1 and then runs out, so three frames are blanked although 5 is not a
    // multiple of 2. The pad is written again each time and must read 30 after each frame, since
    // the blanking is for this routine alone.
    for (const bool stunned : {true, true, true, false}) {
        stick(0, 30, button_a);
        run();
        EXPECT_EQ((flags() & 0x40) != 0, stunned);
        EXPECT_EQ(speed_asked(), stunned ? 18.0f : 30.0f);
        EXPECT_EQ(game::read_s8(rdram, pad + 3), 30);
    }
}

TEST_F(PlayerControlStages, HeadingsNearTheSnapDirectionSnapToItOrItsOpposite) {
    set(state, ps::snap_direction, 0x4000);
    struct Row {
        uint16_t heading, target;
    };
    // The window reaches less than 0x2000 to either side of the direction: 0x5F00 and 0x2100 are
    // 0x1F00 away and snap to 0x4000, while 0x6100 is 0x2100 away and stays. 0xC100 lies 0x100
    // from the opposite direction and snaps to 0xC000.
    for (const Row row : {Row{0x5F00, 0x4000}, Row{0x2100, 0x4000}, Row{0x6100, 0x6100}, Row{0xC100, 0xC000}}) {
        set(state, ps::locomotion_flags, 2);  // cleared at every frame's end
        scripted(row.heading, 10.0f);
        run();
        EXPECT_EQ(get(state, ps::action_heading), row.target) << std::hex << row.heading;
    }
}

TEST_F(PlayerControlStages, TurningSpeedDependsOnSpeedAndTheFrameStep) {
    struct Row {
        uint32_t ticks;
        float speed;
        int32_t turned;  // in steps of 256, negative: clockwise
        float wanted, speed_after;
    };
    // The wish is 0x8000, exactly opposite to heading 0, so either way round would be equally
    // short; the negative results fix which one is taken. Twice the frame step gives twice the
    // turn, 50 steps of 256. At speed 10 the player does not turn but asks for speed 0 and drops
    // from 10 to 8.
    const Row rows[] = {
        {2, 0.0f, -25, 10.0f, 0.0f},   // standing: 25 steps of a frame step of 100
        {4, 0.0f, -50, 10.0f, 0.0f},
        {2, 10.0f, 0, 0.0f, 8.0f},     // running: reversing stops, 2 less speed
    };
    for (const Row& row : rows) {
        frame(row.ticks);
        set(r, cr::heading, 0);
        set(r, cr::yaw, 0);
        set(r, cr::speed, row.speed);
        scripted(0x8000, 10.0f);
        run();
        EXPECT_EQ(static_cast<int16_t>(get(r, cr::heading)), row.turned * 256) << row.ticks << " " << row.speed;
        EXPECT_EQ(speed_asked(), row.wanted);
        EXPECT_EQ(get(r, cr::speed), row.speed_after);
    }
}

TEST_F(PlayerControlStages, SharpTurnsAndHeldOrBouncingPlayersTurnByTheirOwnSteps) {
    struct Row {
        const char* what;
        uint16_t wanted;
        uint8_t mode, bounce, link, motion, air;
        float speed, speed_y;
        int32_t turned;  // steps of 256 at a frame step of 100
        float speed_after;
        uint8_t stance_after;  // 10 at the start, 4 when lowered; the frame counts it down
    };
    write_f32(pd::held_speed_factor, 1.0f);
    // The brake row ends at 10 - 3.5 = 6.5 without a turn. A held player gets two thirds of the
    // standing 25 steps, 16 after truncation. In a jump (51 - 12) / 13 gives 3 steps. The stance
    // ends at 9 by the count-down alone, so the 3 in the third row shows that it had been lowered
    // to 4 first.
    const Row rows[] = {
        {"mode 1 reversing fast brakes by 3.5", 0x8000, 1, 0, 0, 0, 0, 10.0f, 0.0f, 0, 6.5f, 9},
        {"mode 1 reversing slowly turns 6", 0x8000, 1, 0, 0, 0, 0, 6.0f, 0.0f, -6, 6.0f, 9},
        {"reversing between 3 and 7 turns 12 and stops", 0x8000, 0, 0, 0, 0, 0, 5.0f, 0.0f, -12, 0.0f, 3},
        {"a bounce turns 5", 0x8000, 0, 1, 0, 0, 0, 10.0f, 0.0f, -5, 10.0f, 9},
        {"held by another turns two thirds", 0x8000, 0, 0, 101, 0, 0, 0.0f, 0.0f, -16, 0.0f, 9},
        {"jumping turns (51 - v) / 13", 0x4000, 0, 0, 0, 1, 0, 12.0f, 0.0f, 3, 12.0f, 9},
        {"falling fast does not turn", 0x4000, 0, 0, 0, 1, 0, 12.0f, -15.0f, 0, 12.0f, 9},
        {"three frames in the air add one", 0x4000, 0, 0, 0, 1, 3, 12.0f, 0.0f, 14, 12.0f, 9},
    };
    // All the fields that pick a turning rule are written for each row, zeros included, because
    // the rules are checked one after another and a mark left from the row before would pick the
    // wrong one.
    for (const Row& row : rows) {
        set(r, cr::heading, 0);
        set(r, cr::yaw, 0);
        set(r, cr::speed, row.speed);
        set(r, cr::speed_y, row.speed_y);
        set(r, cr::bounce_flag, row.bounce);
        set(r, cr::link, row.link);
        set(r, cr::motion_state, row.motion);
        set(r, cr::landing_stance, 10);
        set(state, ps::movement_mode, row.mode);
        set(state, ps::air_mark, row.air);
        scripted(row.wanted, 10.0f);
        run();
        EXPECT_EQ(static_cast<int16_t>(get(r, cr::heading)), row.turned * 256) << row.what;
        EXPECT_EQ(get(r, cr::speed), row.speed_after) << row.what;
        EXPECT_EQ(get(r, cr::landing_stance), row.stance_after) << row.what;
    }
}

TEST_F(PlayerControlStages, TheSpeedUpdateAcceleratesAndBrakesByModeAnimationHolderAndTimers) {
    // Each constant has a value of its own, so the acceleration and brake handed to the speed
    // update name the rule that was used. All but the last two are eighths, which floats hold
    // exactly, so they can be compared for equality.
    write_f32(pd::mode1_accel_deep, 0.125f);
    write_f32(pd::mode1_accel, 0.25f);
    write_f32(pd::mode1_accel_arc, 0.375f);
    write_f32(pd::mode1_brake, 0.5f);
    write_f32(pd::squat_brake, 0.625f);
    write_f32(pd::held_speed_factor, 1.0f);
    write_f32(pd::speed_limit_factor, 0.01f);
    struct Row {
        const char* what;
        uint8_t mode, deep;
        uint16_t anim;
        uint8_t link, type, side;
        int16_t stagger, wobble;
        uint8_t special;
        uint16_t buttons;
        float accel, brake;
        bool stops;
    };
    // The fourth row combines two states to fix their order: mode 1 with a wobble must give the
    // values of mode 1 and not the 1 and 2 that a wobble gives by itself. A zero acceleration is
    // not the same as a stop: squatting without Z has no acceleration but still asks for a speed,
    // while with Z the target is 0.
    const Row rows[] = {
        {"mode 1", 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.25f, 0.5f, false},
        {"mode 1 in deep water", 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0.125f, 0.5f, false},
        {"mode 0x81", 0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.375f, 0.5f, false},
        {"mode 1 keeps its own while wobbling", 1, 0, 0, 0, 1, 0, 0, 10, 0, 0, 0.25f, 0.5f, false},
        {"squatting", 0, 0, 22, 0, 1, 0, 0, 0, 0, 0, 0.0f, 0.625f, false},
        {"squatting with Z stops", 0, 0, 22, 0, 1, 0, 0, 0, 0, button_z, 0.0f, 0.625f, true},
        {"held by type 0x13", 0, 0, 0, 101, 0x13, 0, 0, 0, 0, 0, 0.75f, 0.75f, false},
        {"held by another type", 0, 0, 0, 101, 1, 0, 0, 0, 0, 0, 0.75f, 2.5f, false},
        {"on a slope side", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0.0f, 2.0f, true},
        {"staggering", 0, 0, 0, 0, 1, 0, 1000, 0, 0, 0, 4.0f, 2.5f, false},
        {"wobbling", 0, 0, 0, 0, 1, 0, 0, 10, 0, 0, 1.0f, 2.0f, false},
        {"the special mode never brakes", 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1.0f, 0.0f, false},
    };
    for (const Row& row : rows) {
        set(state, ps::movement_mode, row.mode);
        set(state, ps::deep_water, row.deep);
        set(r, cr::anim_id, row.anim);
        set(r, cr::link, row.link);
        set(r, cr::type, row.type);
        set(r, cr::keep_knock, row.side);
        set(state, ps::stagger_timer, row.stagger);
        set(state, ps::wobble_timer, row.wobble);
        set(state, ps::special_mode, row.special);
        set(r, cr::speed, 1.0f);
        // The stick is pushed in all rows, so a target of 0 can only mean that the rule stopped
        // the player and not that nothing was asked for.
        stick(0, 40, row.buttons);
        run();
        const auto update = neighbours.calls_to(game::fn::char_move_speed_update).back();
        EXPECT_EQ(update.f32("acceleration"), row.accel) << row.what;
        EXPECT_EQ(update.f32("brake"), row.brake) << row.what;
        EXPECT_EQ(update.f32("target") == 0.0f, row.stops) << row.what;
        EXPECT_EQ(update.address("character"), r) << row.what;
    }
}

TEST_F(PlayerControlStages, UnderWaterThePlayerSurfacesAndAtTheSurfaceBDives) {
    neighbours.fake(game::fn::player_swim_update, 7.5f);
    set(r, cr::water_y, 500.0f);
    floor = -1000.0f;
    struct Row {
        const char* what;
        uint8_t surface;
        int8_t dive;
        float y;
        uint16_t buttons, presses;
        uint32_t room;
        uint8_t flags;
        uint8_t surface_after;
        int8_t dive_after;  // less frame_ticks8 1 where it counts down
        float pitch_after;
        size_t sounds;
    };
    // The water is at 500, so y = 420 is 80 below and surfaces, and 400 is 100 below and does not.
    // B works in two ways: held, it keeps a player under water, and newly pressed at the surface
    // it dives. A dive timer of 100 counts to 99, falls into the cleared band and becomes 0, while
    // 10 simply becomes 9.
    const Row rows[] = {
        {"the head 80 below surfaces", 0, 0, 420.0f, 0, 0, 3, 0, 1, -1, 0.0f, 0},
        {"100 below stays under", 0, 0, 400.0f, 0, 0, 3, 0, 0, -1, 0.0f, 0},
        {"B held stays under", 0, 0, 420.0f, button_b, 0, 3, 0, 0, -1, 0.0f, 0},
        {"a running dive timer stays under", 0, 10, 420.0f, 0, 0, 3, 0, 0, 9, 0.0f, 0},
        {"a dive timer landing in 91..99 is cleared", 0, 100, 380.0f, 0, 0, 3, 0, 0, 0, 0.0f, 0},
        {"B at the surface dives, pitched near the top", 1, -1, 420.0f, 0, button_b, 3, 0, 0, 118, 20.0f, 1},
        {"a deep dive is not pitched", 1, -1, 400.0f, 0, button_b, 3, 0, 0, 118, 0.0f, 1},
        {"not in room 0x29", 1, -1, 420.0f, 0, button_b, 0x29, 0, 1, -1, 0.0f, 0},
        {"not where diving is barred", 1, -1, 420.0f, 0, button_b, 3, 1, 1, -1, 0.0f, 0},
    };
    // The turn boost and hover mark as the frame's timers see them.
    uint32_t boost = 0, mark = 0;
    // Wraps the real count-down: it notes both values first and then lets the real routine run.
    // Read after the frame, the boost and the mark would already have been counted down by it.
    neighbours.fake(game::fn::player_timers_tick, [&](uint8_t* m, recomp_context* x) {
        boost = get(state, ps::turn_boost);
        mark = get(r, cr::hover_mark);
        game::player_timers_tick(m, x);
    });
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::water, 1);
        set(r, cr::landing_marker, 0);
        set(r, cr::pos[1], row.y);
        set(r, cr::pitch, 0.0f);
        set(state, ps::at_surface, row.surface);
        set(state, ps::dive_timer, row.dive);
        set(state, ps::swim_flags, row.flags);
        set(state, ps::turn_boost, 0);
        set(r, cr::hover_mark, 0);
        write_u32(game::motion_data::current_room, row.room);
        stick(0, 0, row.buttons);
        press(row.presses);
        run();
        // At the surface, dived or not, the turn boost and hover mark are set.
        EXPECT_EQ(boost, row.surface != 0 ? 4u : 0u) << row.what;
        EXPECT_EQ(mark, row.surface != 0 ? 40u : 0u) << row.what;
        EXPECT_EQ(get(state, ps::at_surface), row.surface_after) << row.what;
        EXPECT_EQ(get(state, ps::dive_timer), row.dive_after) << row.what;
        EXPECT_EQ(get(r, cr::pitch), row.pitch_after) << row.what;
        const auto sounds = neighbours.calls_to(game::fn::char_effect_sound);
        ASSERT_EQ(sounds.size(), row.sounds) << row.what;
        if (row.sounds != 0) {
            EXPECT_EQ(sounds[0].u32("id"), 0x66Fu) << row.what;
        }
        // A player who begins and ends the frame under water takes its speed from the swim update,
        // whose fake answers 7.5. Rows that surface or dive are left out, since the change of
        // state picks another speed.
        if (row.surface == 0 && row.surface_after == 0) {
            EXPECT_EQ(speed_asked(), 7.5f) << row.what;
        }
    }
}

TEST_F(PlayerControlStages, AGlideHoldsItsGravityWithAAndBanksTowardsItsLean) {
    write_f32(pd::glide_gravity, 1.25f);
    write_f32(pd::glide_rise_damping, 0.5f);
    write_f32(pd::glide_bank_smoothing, 0.25f);
    write_f32(pd::slide_bank, 1.0f);
    struct Row {
        const char* what;
        uint16_t buttons;
        float speed_y, height;
        float gravity, speed_y_after, lean_after;
    };
    // The lean eases a quarter of the way to 4 x the bank (2.0) from 4.0.
    const Row rows[] = {
        {"A held", button_a, 8.0f, 200.0f, 1.25f, 8.0f, 5.0f},
        {"A released damps a rise", 0, 8.0f, 200.0f, 2.5f, 4.0f, 5.0f},
        {"a fall is not damped", 0, -8.0f, 200.0f, 2.5f, -8.0f, 5.0f},
    };
    // With A held the gravity is 1.25 as written, and without it twice that. Letting go also
    // halves a rise, from 8 to 4, but leaves a fall of -8 alone. The lean goes from 4 a quarter of
    // the way to 4 x 2 = 8, which is 5 in each row.
    for (const Row& row : rows) {
        set(state, ps::slide_state, 1);
        set(r, cr::anim_id, 633);
        set(r, cr::aim_pitch, 2.0f);
        set(r, cr::lean_angle, 4.0f);
        airborne(row.height, row.height);
        set(r, cr::speed_y, row.speed_y);
        set(r, cr::speed, 6.0f);
        stick(0, 0, row.buttons);
        floor = -1000.0f;
        // The checks sit inside the fake because the rest of the frame may change these fields
        // again. The count after the run is needed with them: were gravity not applied, the checks
        // would not run and the row would pass without testing anything.
        neighbours.fake(game::fn::char_apply_gravity, [&](uint8_t* rd, recomp_context*) {
            EXPECT_EQ(game::load(rd, r, cr::gravity), row.gravity) << row.what;
            EXPECT_EQ(game::load(rd, r, cr::speed_y), row.speed_y_after) << row.what;
            EXPECT_EQ(game::load(rd, r, cr::lean_angle), row.lean_after) << row.what;
            EXPECT_EQ(game::load(rd, r, cr::pitch), 9.0f) << row.what;
        });
        run();
        EXPECT_EQ(neighbours.count(game::fn::char_apply_gravity), 1u) << row.what;
        neighbours.clear_calls();
    }
}

TEST_F(PlayerControlStages, UnderWaterTheBankFollowsTheStickUnlessTurningOrHeld) {
    neighbours.fake(game::fn::player_swim_update, 0.0f);
    set(r, cr::water_y, 500.0f);
    set(r, cr::pos[1], 300.0f);
    floor = -1000.0f;
    for (const auto& [anim, bank] : {std::pair<uint16_t, float>{1, 1.5f}, {0x262, 0.0f}}) {
        set(r, cr::water, 1);
        set(state, ps::at_surface, 0);
        set(r, cr::anim_id, anim);
        set(r, cr::aim_pitch, 0.0f);
        set(state, ps::bank_rate, 0.0f);
        // Two animations share this input: number 1 banks by 6 / 4 = 1.5 and 0x262 keeps its bank
        // at 0. The bank rate is cleared for both, since it carries over from one frame to the
        // next.
        stick(12, 0);  // b = 6, a quarter of it this frame
        run();
        EXPECT_EQ(get(r, cr::aim_pitch), bank) << anim;
    }
}

TEST_F(PlayerControlStages, FacingTargetsOfTheSpecialModeAndTheSlideChase) {
    neighbours.fake(game::fn::char_turn_towards);
    set(state, ps::special_mode, 1);
    scripted(0x1000, 10.0f);
    run();
    const auto turn = neighbours.calls_to(game::fn::char_turn_towards).back();
    // The script asks for 0x1000, yet the special mode turns the player towards 0x4000 at a rate
    // of 20, so the mode's own target takes the place of the heading asked for.
    EXPECT_EQ(turn.u32("rate"), 20u);
    EXPECT_EQ(turn.u32("target"), 0x4000u);
    set(state, ps::special_mode, 0);

    // Sliding, the player faces character 6 while it is within 600 and
    // turns by its boost next frame when it is farther.
    const vaddr c = record(2, 1, 5);
    set(c, cr::pos[0], 130.0f);
    set(c, cr::pos[2], 40.0f);
    set(r, cr::pos[0], 100.0f);
    set(r, cr::pos[2], 90.0f);
    // Answers for number 6 alone and returns null for other numbers, so a chase that looked up the
    // wrong character would find none and the expected steering would not appear.
    neighbours.fake(game::fn::char_lookup, [c](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 6 ? c : 0; });
    neighbours.fake(game::fn::yaw16_from_delta, 0x2345);
    // The limit is exclusive: 599 still faces the character and 600 does not. The delta is taken
    // as 130 - 100 = 30 in x and 90 - 40 = 50 in z, player minus target for z because yaw grows
    // towards -z. Too far away, the slide keeps the scripted 0x1000 and leaves a turn boost of 5
    // for the next frame.
    for (const auto& [distance, facing] : {std::pair<float, bool>{599.0f, true}, {600.0f, false}}) {
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_distance_xz, distance);
        set(state, ps::slide_state, 1);
        scripted(0x1000, 10.0f);
        run();
        EXPECT_EQ(neighbours.count(game::fn::char_turn_towards), 0u) << distance;
        const auto distance_call = neighbours.calls_to(game::fn::char_distance_xz).back();
        EXPECT_EQ(distance_call.address("a"), c);
        EXPECT_EQ(distance_call.address("b"), r);
        EXPECT_EQ(neighbours.last(game::fn::player_slope_slide_update).u32("steer"), facing ? 0x2345u : 0x1000u) << distance;
        if (facing) {
            const auto towards = neighbours.last(game::fn::yaw16_from_delta);
            EXPECT_EQ(towards.f32("a"), 30.0f);
            EXPECT_EQ(towards.f32("b"), 50.0f);
        }
        EXPECT_EQ(get(state, ps::turn_boost), facing ? 0 : 5) << distance;
    }
}

TEST_F(PlayerControlStages, AThrownPlayerIsPushedTowardsTheStickAndLandsIntoAStagger) {
    write_f32(pd::push_smoothing, 0.5f);
    neighbours.fake(game::fn::char_turn_towards);
    // x is returned through the fourth argument, z and y through the fifth and sixth, which lie on
    // the stack at 0x10 and 0x14. The results go out in the order x, z, y, so swapping the last
    // two would push the player sideways by the height.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* rd, recomp_context* c) {
        game::write_f32(rd, U32(c->r7), 8.0f);                                  // x
        game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x10), -4.0f);    // z
        game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x14), 1.0f);     // y
    });
    struct Row {
        const char* what;
        uint8_t flags;
        float height, speed_y;
        int8_t stick_y;
        int16_t stagger;
        bool pushed;
    };
    // 0xA0 is bit 7 plus bit 5, and bit 5 is what turns a landing into a stagger of 4000. The
    // third row has the same flags but still rises at 30, so it is not taken as landed. In the
    // last row the player is 50 up, and the stick moves the push instead.
    const Row rows[] = {
        {"landing with bit 5 staggers", 0xA0, 0.0f, 10.0f, 0, 4000, false},
        {"landing without it does not", 0x80, 0.0f, 10.0f, 0, 0, false},
        {"rising still holds", 0xA0, 0.0f, 30.0f, 0, 0, false},
        {"pushed by the stick", 0x80, 50.0f, 0.0f, 40, 0, true},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::action_hold, 100);
        set(r, cr::hold_flags, row.flags);
        set(r, cr::action_timer, 50);
        set(r, cr::landing_recovery, row.pushed ? 0 : 7);  // a recovery blanks the stick
        set(r, cr::push_vel[0], 2.0f);
        set(r, cr::push_vel[1], 0.0f);
        set(state, ps::stagger_timer, 0);
        airborne(row.height, row.height);
        set(r, cr::speed_y, row.speed_y);
        set(r, cr::speed, 5.0f);  // not settling this frame
        floor = row.height;
        stick(0, row.stick_y);
        run();
        EXPECT_EQ(get(r, cr::landing_recovery), 0) << row.what;
        EXPECT_EQ(get(r, cr::hit_immunity), 90) << row.what;
        EXPECT_EQ(get(state, ps::stagger_timer), row.stagger) << row.what;
        ASSERT_EQ(neighbours.count(game::fn::char_turn_towards), row.pushed ? 1u : 0u) << row.what;
        if (row.pushed) {
            EXPECT_EQ(neighbours.last(game::fn::char_turn_towards).u32("rate"), 6u);
            EXPECT_EQ(get(r, cr::push_vel[0]), 5.0f);   // 2 + (8 - 2) / 2
            EXPECT_EQ(get(r, cr::push_vel[1]), -2.0f);  // 0 + (-4 - 0) / 2
        }
    }
}

TEST_F(PlayerControlStages, ACrumpleOnTheFloorHoldsStillAndASettledReactionEnds) {
    set(r, cr::action_hold, 100);
    set(r, cr::anim_id, 0xF1);
    set(r, cr::speed_y, 3.0f);
    set(r, cr::gravity, 2.0f);
    set(r, cr::hold_flags, 1);
    set(r, cr::flags, 0);
    // The checks run at the point where the hold step is called, because speed and gravity must
    // already be 0 by then. The count after the frame makes sure that the step was reached.
    neighbours.fake(game::fn::char_hold_step, [this](uint8_t*, recomp_context*) {
        EXPECT_EQ(get(r, cr::speed_y), 0.0f);
        EXPECT_EQ(get(r, cr::gravity), 0.0f);
        EXPECT_EQ(get(r, cr::flags) & 0x01008000u, 0x01008000u);
    });
    run();
    EXPECT_EQ(neighbours.count(game::fn::char_hold_step), 1u);

    // Slow, low and not kept: the reaction ends with the next step.
    neighbours.fake(game::fn::char_hold_step);
    // The value is bit 0 of the hold flags. With it clear, the reaction ends by having its hold
    // cut from 100 to 1 and its step set to 3; with it set, both are left to run on.
    for (const auto& [keep, ends] : {std::pair<uint8_t, bool>{0, true}, {1, false}}) {
        set(r, cr::action_hold, 100);
        set(r, cr::anim_id, 1);
        set(r, cr::hold_flags, keep);
        set(r, cr::action_timer, 50);
        set(r, cr::action_step, 0);
        run();
        EXPECT_EQ(get(r, cr::action_hold) == 1, ends) << int{keep};
        EXPECT_EQ(get(r, cr::action_step) == 3, ends) << int{keep};
    }
}

TEST_F(PlayerControlStages, ABigTurnStillLeftStopsARunner) {
    neighbours.fake(game::fn::char_turn_towards, uint32_t{91});
    // The fake reports 91 as the turn that is still left. At that value a speed of 13 has to ask
    // for 0 and a speed of 12 has to keep the scripted 10, so the limit lies between them.
    for (const auto& [speed, stops] : {std::pair<float, bool>{13.0f, true}, {12.0f, false}}) {
        set(r, cr::speed, speed);
        scripted(0, 10.0f);
        run();
        EXPECT_EQ(speed_asked() == 0.0f, stops) << speed;
    }
}

// The hit's origin lies off every axis and the turned direction has both
// components, so the drift target must add the origin and the offset.
TEST_F(PlayerControlStages, AWhirlRisesBelow400AndIsThrownUpAt400) {
    write_f32(pd::whirl_rise, 0.25f);
    write_f32(pd::hit_origin, 130.0f);      // x
    write_f32(pd::hit_origin + 4, -75.0f);  // z
    write_f32(pd::hit_origin + 8, -20.0f);  // y
    // The sine tables are game data: the offset comes from the words handed.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* rd, recomp_context* c) {
        const float length = game::bits_float(c->r5);
        game::write_f32(rd, U32(c->r7), length * 0.75f);                                // x
        game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x10), length * -0.5f);  // z
        game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x14), 1.0f);            // y
    });
    frame(3);  // frame_step 150: the heading turns by 150 x 0x1400 / 100 = 0x1E00
    struct Row {
        float y, height;  // the height above the origin, raised to at least 10
    };
    // The origin's height is -20, so y = 379 is 399 above it and 380 is exactly 400, where the
    // throw begins. At y = -15 the true height is 5 and is raised to 10, which keeps the circle
    // from shrinking to nothing. Below the limit the rise is a quarter of the height plus 6, so
    // 105.75 at 399.
    for (const Row row : {Row{379.0f, 399.0f}, Row{-15.0f, 10.0f}, Row{380.0f, 400.0f}}) {
        const float h = row.height;
        set(r, cr::action_hold, 100);
        set(r, cr::hold_flags, 0x41);
        set(r, cr::pos[1], row.y);
        set(r, cr::heading, 0x0345);
        set(state, ps::drift_time, 0);
        // Held and pressed buttons are made different, B and Z, so that the dispatch check would
        // notice if one were passed in the place of the other.
        stick(0, 0, button_b);
        press(button_z);
        run();
        // Held in the whirl, the action dispatch still sees the controller.
        const auto dispatch = neighbours.calls_to(game::fn::player_action_dispatch).back();
        EXPECT_EQ(dispatch.u32("buttons"), button_b);
        EXPECT_EQ(dispatch.u32("presses"), button_z);
        EXPECT_EQ(dispatch.u32("forced"), 0u);
        if (h < 400.0f) {
            EXPECT_EQ(get(r, cr::speed_y), h * 0.25f + 6.0f);
            EXPECT_EQ(get(r, cr::speed), 3.0f);
            EXPECT_EQ(get(r, cr::heading), 0x2145);
            const auto turned = neighbours.calls_to(game::fn::vec_from_yaw16_pitch).back();
            EXPECT_EQ(turned.u32("yaw"), 0x2145u);
            EXPECT_EQ(turned.f32("length"), h);
            EXPECT_EQ(turned.f32("pitch"), 0.0f);
            EXPECT_EQ(get(state, ps::drift_target[0]), 130.0f + h * 0.75f) << h;
            EXPECT_EQ(get(state, ps::drift_target[1]), -75.0f + h * -0.5f) << h;
            EXPECT_EQ(get(state, ps::drift_time), 1) << "2, less the frame's drift tick";
        } else {
            EXPECT_EQ(get(r, cr::speed_y), 90.0f);
            EXPECT_EQ(get(r, cr::speed), 30.0f);
            EXPECT_EQ(get(r, cr::gravity), 4.0f);
            EXPECT_EQ(get(r, cr::hold_flags), 0x01) << "the whirl ends";
        }
    }
}

TEST_F(PlayerControlStages, APoleClimbStopsAtTheTop) {
    set(state, ps::on_pole, 1);
    set(state, ps::pole, pole);
    write_f32(pole + 0x2C, 200.0f);
    write_f32(pd::pole_climb_rate, 2.0f);
    write_f32(pd::pole_anim_rate, 0.5f);
    set(state, ps::pole_position, 0.5f);
    set(r, cr::camera, 0);
    set(r, cr::landing_marker, 255);  // held on the pole: no steering turn
    set(r, cr::heading, 0x1000);
    frame(3);  // frame factor 1.5, frame step 150
    // 20 x (2 / 200) x 1.5 = 0.3 a frame; the stick's x of 7 turns by
    // 7 x 150 / 5 = 210; the animation runs at 20 x 0.5.
    uint16_t heading = 0x1000;
    // The first frame goes from 0.5 to 0.8, the second would reach 1.1 and is held at 1, and the
    // third shows that it stays there while the heading goes on turning. The position is compared
    // with a tolerance because 0.3 is not exact in a float; the heading is whole numbers and must
    // match.
    for (const float along : {0.8f, 1.0f, 1.0f}) {
        stick(7, 20);
        run();
        heading += 210;
        EXPECT_NEAR(get(state, ps::pole_position), along, 1e-5f);
        EXPECT_EQ(animation(), (std::pair<uint32_t, float>{152, 10.0f}));
        EXPECT_EQ(get(r, cr::heading), heading);
        EXPECT_EQ(get(r, cr::yaw), heading);
        EXPECT_EQ(get(r, cr::heading_target), heading);
    }
    // Sliding past the foot lets go.
    EXPECT_EQ(neighbours.count(game::fn::rope_release), 0u);
    set(state, ps::pole_position, 0.05f);
    // The step is -2.4, which takes the position from 0.05 far below 0 and so past the foot. The
    // player is then let go with the usual gravity of 5 and a different animation.
    stick(0, -80);  // doubled: 0.05 - 160 x 2 / 200 x 1.5
    run();
    EXPECT_EQ(args_of(game::fn::rope_release, 1), (Calls{{r}}));
    EXPECT_EQ(get(r, cr::gravity), 5.0f);
    EXPECT_EQ(animation(), (std::pair<uint32_t, float>{164, 20.0f}));

    set(state, ps::pole, 0);
    set(state, ps::pole_position, 0.5f);
    // With the pole's address at 0 there is no length to divide by. The stick is still pulled down
    // from before, so an unchanged 0.5 shows that the climb was skipped and not that nothing was
    // asked.
    run();
    EXPECT_EQ(get(state, ps::pole_position), 0.5f) << "no pole record: the hold stays";
}

// The player heads +x (yaw 0) and the wall probe pushes it back.
TEST_F(PlayerControlStages, WalkingHeadOnIntoAWallBumpsOrCapsTheSpeed) {
    struct Row {
        float speed, after;
        uint32_t request;
    };
    // A bump needs speed: 12 and 20 ask for animation 122 and 2 does not. The cap is 14, so 20 is
    // cut and 12 is left alone. The wall push is set again for each row, but the position is not,
    // since the direction of the push is what counts.
    for (const Row row : {Row{12.0f, 12.0f, 122}, Row{20.0f, 14.0f, 122}, Row{2.0f, 2.0f, 0}}) {
        set(r, cr::heading, 0);
        set(r, cr::speed, row.speed);
        wall_push(-5.0f, 0.0f);
        run();
        EXPECT_EQ(get(r, cr::speed), row.after) << row.speed;
        EXPECT_EQ(request(), row.request) << row.speed;
    }
    // High above the floor a head-on bump only caps the speed (as the landing sees it).
    float landing_speed = 0.0f;
    neighbours.fake(game::fn::player_landing, [&](uint8_t*, recomp_context*) { landing_speed = get(r, cr::speed); });
    // In the air the cap of 14 still holds while the request stays 0, so the bump animation
    // belongs to the ground. The speed is read at the landing call and not at the end of the
    // frame, after which it may have changed.
    for (const Row row : {Row{20.0f, 14.0f, 0}, Row{2.0f, 2.0f, 0}}) {
        airborne(100.0f, 100.0f);
        set(r, cr::heading, 0);
        set(r, cr::speed, row.speed);
        wall_push(-5.0f, 0.0f);
        run();
        EXPECT_EQ(landing_speed, row.after) << "in the air, " << row.speed;
        EXPECT_EQ(request(), row.request) << "in the air, " << row.speed;
    }
}

// The facing in degrees is the yaw plus a quarter turn as a word, never
// wrapped into a 16-bit angle: a yaw of 0xE000 faces 405 degrees, and a wall
// met heading 0xA000 (its direction 0x2000) faces 0x2000 - 0x4000, -45.
TEST_F(PlayerControlStages, TheFacingIsTheYawPlusAQuarterTurnUnwrapped) {
    set(r, cr::yaw, 0xE000);
    set(r, cr::heading, 0xE000);
    run();
    EXPECT_FLOAT_EQ(get(r, cr::facing), 405.0f);

    set(r, cr::yaw, 0);
    set(r, cr::heading, 0xA000);
    set(r, cr::speed, 12.0f);
    // +x is yaw 0 and -z is yaw 0x4000, so a push of (5, -5) points to 0x2000. The heading 0xA000
    // is exactly half a turn from it, which makes the bump head-on and lets the wall set the
    // facing.
    wall_push(5.0f, -5.0f);
    run();
    EXPECT_EQ(request(), 122u) << "a head-on bump";
    EXPECT_NEAR(get(r, cr::facing), -45.0f, 0.01f);
}

TEST_F(PlayerControlStages, PathRideBumpsCostHealthAndAHeadOnBumpKills) {
    set(state, ps::movement_mode, 2);
    write_f32(pd::ride_stick_factor, 1.0f);
    struct Row {
        uint16_t heading;  // against a push towards -x (yaw 0x8000)
        uint8_t life;
        std::vector<uint32_t> deaths;
    };
    // The push points to 0x8000. A heading of 0xB000 is 0x3000 away from it, about 67 degrees, and
    // costs one life point; a heading of 0 runs straight against the push and kills with kind 8.
    // The cooldown is cleared for each row, since it would hide the second bump.
    for (const Row& row : {Row{0xB000, 5, {}}, Row{0x0000, 0, {8}}}) {
        neighbours.clear_calls();
        set(r, cr::life, 6);
        set(state, ps::bump_cooldown, 0);
        set(r, cr::heading, row.heading);
        wall_push(-5.0f, 0.0f);
        run();
        EXPECT_EQ(get(r, cr::life), row.life) << std::hex << row.heading;
        EXPECT_EQ(deaths(), row.deaths);
        EXPECT_EQ(get(state, ps::bump_cooldown), 20) << "a cooldown after every bump";
    }
    set(r, cr::life, 6);
    set(r, cr::heading, 0xB000);
    // The wall fake from the loop is still in place, so this frame bumps again with the cooldown
    // at work. Life staying at 6 therefore shows the cooldown and not a missing wall.
    run();
    EXPECT_EQ(get(r, cr::life), 6) << "no second cost while the cooldown runs";

    // A fast bump slows the ride and holds the stick a moment.
    write_f32(pd::ride_bump_damping, 0.5f);
    set(r, cr::landing_marker, 0);
    set(r, cr::speed, 40.0f);
    set(r, cr::heading, 0xB000);
    // Puts the speed back to 40 at the point where the speed update is called, so that the bump
    // check after it sees a fast ride. The damping of 0.5 then gives the 20.
    neighbours.fake(game::fn::char_move_speed_update, [this](uint8_t*, recomp_context*) { set(r, cr::speed, 40.0f); });
    run();
    EXPECT_EQ(get(r, cr::speed), 20.0f);
    EXPECT_EQ(get(r, cr::landing_marker), 12);
}

TEST_F(PlayerControlStages, ALadderTopIsClimbedOverUnlessItsEntityLetsThePlayerStand) {
    write_u32(pd::level_entities, entities);
    for (uint32_t i = 0; i < 52; i += 4) write_u32(entities + i, 0);
    game::write_u16(rdram, entities + 8, 200);  // height above the bottom at 0
    struct Row {
        uint8_t ladder;
        uint32_t anim;
        float y;
        uint8_t ladder_after, hang;
    };
    // The top is at 200 and the player at 210. With 0x81 it is put back to 200 and stays on the
    // ladder; with 0x01, where the high bit is missing, the height is kept, the ladder is given up
    // and ledge state 2 takes over for the climb.
    for (const Row& row : {Row{0x81, 518, 200.0f, 0x81, 0}, Row{0x01, 610, 210.0f, 0, 2}}) {
        set(state, ps::ladder, row.ladder);
        set(r, cr::ledge_state, 0);
        set(r, cr::pos[1], 210.0f);
        set(r, cr::floor_dist, 10.0f);
        floor = -100.0f;
        run();
        EXPECT_EQ(animation().first, row.anim) << int{row.ladder};
        EXPECT_EQ(get(r, cr::pos[1]), row.y);
        EXPECT_EQ(get(state, ps::ladder), row.ladder_after);
        EXPECT_EQ(get(r, cr::ledge_state), row.hang);
    }
}

TEST_F(PlayerControlStages, OnALadderTheStickClimbsWaterForcesItUpAndTheFootLetsGo) {
    write_u32(pd::level_entities, entities);
    for (uint32_t i = 0; i < 52; i += 4) write_u32(entities + i, 0);
    game::write_u16(rdram, entities + 2, 100);  // bottom
    game::write_u16(rdram, entities + 8, 400);  // height: the top at 500
    write_f32(pd::ladder_climb_speed, 0.5f);
    write_f32(pd::ladder_anim_rate, 0.25f);
    struct Row {
        const char* what;
        int8_t stick_y;
        uint8_t forced, still, water;
        float y, height;
        uint32_t anim;
        float rate, speed_y;
        uint8_t forced_after, ladder_after, marker_after;
    };
    // Stick values are multiplied by 0.5 for the climb and 0.25 for the animation, so -40 gives
    // -20 and 10. A forced climb behaves like a stick of 60 upwards, 30 and -15, even when the
    // real stick points down; climbing up runs the rate negative. The player lets go below the
    // bottom at 100 or with no height left above the floor.
    const Row rows[] = {
        {"down by the stick", -40, 0, 0, 0, 300.0f, 50.0f, 663, 10.0f, -20.0f, 0, 0x81, 255},
        {"forced up by the climb-in frames", -40, 3, 0, 0, 300.0f, 50.0f, 403, -15.0f, 30.0f, 2, 0x81, 255},
        {"under water forced up", 0, 0, 0, 1, 300.0f, 50.0f, 403, -15.0f, 30.0f, 7, 0x81, 255},
        {"held still", 40, 0, 1, 0, 300.0f, 50.0f, 794, 1.0f, 0.0f, 0, 0x81, 12},
        {"below the foot lets go", -40, 0, 0, 0, 90.0f, 50.0f, 663, 10.0f, -20.0f, 0, 0, 0},
        {"on the floor lets go", 0, 0, 0, 0, 300.0f, 0.0f, 403, 0.0f, 0.0f, 0, 0, 6},
    };
    // The climb marks the floor type the ladder stands on: 9 in room 0x23, else 3.
    for (const auto& [room, type] : {std::pair<uint32_t, uint32_t>{0x23, 9}, {0x24, 3}}) {
        write_u32(game::control_data::current_room, room);
        set(state, ps::ladder, 0x81);
        set(state, ps::ladder_still, 0);
        set(state, ps::forced_climb, 0);
        set(r, cr::water, 0);
        set(r, cr::pos[1], 300.0f);
        set(r, cr::floor_dist, 50.0f);
        set(r, cr::floor_word, 0xABCD0000u | 0x1F);
        floor = -100.0f;
        neighbours.fake(game::fn::col_find_floor, [this](uint8_t* rd, recomp_context* c) { game::write_f32(rd, U32(c->r6), floor); });
        stick(0, 0);
        run();
        // The word starts with 0xABCD in its upper half and the low five bits full. Just the type
        // may be replaced, so the upper half has to come through unchanged.
        EXPECT_EQ(get(r, cr::floor_word), 0xABCD0000u | type) << room;
    }
    write_u32(game::control_data::current_room, 0);
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(state, ps::ladder, 0x81);
        set(state, ps::forced_climb, row.forced);
        set(state, ps::ladder_still, row.still);
        set(r, cr::water, row.water);
        set(r, cr::water_y, row.water != 0 ? 1000.0f : none);
        set(r, cr::landing_flags, 0);
        set(r, cr::pos[1], row.y);
        set(r, cr::floor_dist, row.height);
        float climb = 0.0f;
        // Notes the climbing speed when gravity is about to be applied, as later stages of the
        // frame may replace it.
        neighbours.fake(game::fn::char_apply_gravity, [&](uint8_t*, recomp_context*) { climb = get(r, cr::speed_y); });
        floor = -100.0f;
        stick(0, row.stick_y);
        run();
        EXPECT_EQ(animation(), (std::pair<uint32_t, float>{row.anim, row.rate})) << row.what;
        EXPECT_EQ(climb, row.speed_y) << row.what;
        EXPECT_EQ(get(state, ps::forced_climb), row.forced_after) << row.what;
        EXPECT_EQ(get(state, ps::ladder), row.ladder_after) << row.what;
        EXPECT_EQ(get(r, cr::landing_marker), row.marker_after) << row.what;
        EXPECT_EQ((get(r, cr::landing_flags) & 0x20) != 0, row.still != 0) << row.what;
        if (row.ladder_after == 0) {
            EXPECT_EQ(get(r, cr::gravity), 4.0f) << row.what;
        }
    }
}

TEST_F(PlayerControlStages, LedgesAreCaughtInFrontAtAnySpeedAndBehindOnlyWhenSlow) {
    // The byte angle is (facing + edge direction -/+ 90) / 1.40625 summed in
    // that order: the facings and directions here truncate one step lower
    // when the quarter turn joins the direction first.
    struct Row {
        vaddr edge;
        float speed;
        bool caught;
        float facing, direction;
        uint16_t yaw;
    };
    // In the first row the sum 83.5762558 + 50.0174866 rounds to 133.59375 as a float; less 90 and
    // divided by 1.40625 that is exactly 31. In the second the quarter turn is added and the
    // result is 233. The last two rows use the same back edge: speed 8 catches it and 12 does not,
    // though 12 is no hindrance in front.
    const Row rows[] = {{game::ledge_height_front, 12.0f, true, 83.5762558f, 50.0174866f, 31 << 8},
                        {game::ledge_height_back, 8.0f, true, 61.0797997f, 176.576431f, 233 << 8},
                        {game::ledge_height_back, 12.0f, false, 90.0f, 0.0f, 0}};
    for (const Row& row : rows) {
        // Nothing probes here: the host hands over the edge.
        test::HookRecorder hook(game::hooks::ledge_grab_check, [&](uint8_t*, recomp_context* c) {
            EXPECT_EQ(U32(c->r16), r) << "s0 holds the character";
            // The edge is written from within the hook because the frame resets the ledge heights
            // and computes the facing itself before it gets here; values set before the run would
            // be gone. Both angles get the same direction, so the edge that has a height is what
            // decides.
            write_f32(row.edge, 300.0f);
            write_f32(game::ledge_angle_front, row.direction);
            write_f32(game::ledge_angle_back, row.direction);
            set(r, cr::facing, row.facing);
            write_f32(game::ledge_hang_x, 40.0f);
            write_f32(game::ledge_hang_z, -40.0f);
        });
        set(r, cr::ledge_state, 0);
        set(r, cr::landing_marker, 0);
        set(r, cr::yaw, 0);
        airborne(250.0f, 200.0f);
        set(r, cr::speed, row.speed);
        run();
        EXPECT_EQ(hook.count(), 1u);
        ASSERT_EQ(get(r, cr::ledge_state), row.caught ? 1 : 0) << row.speed;
        if (!row.caught) continue;
        // The hands hold the edge at 300 and the player hangs 25 below it, at the x and z the hook
        // gave. The marker of 255 keeps the stick from steering while it hangs.
        EXPECT_EQ(get(r, cr::pos[1]), 275.0f);
        EXPECT_EQ(get(r, cr::pos[0]), 40.0f);
        EXPECT_EQ(get(r, cr::pos[2]), -40.0f);
        EXPECT_EQ(get(r, cr::yaw), row.yaw);
        EXPECT_EQ(get(r, cr::heading), row.yaw);
        EXPECT_EQ(get(r, cr::landing_marker), 255);
    }
}

TEST_F(PlayerControlStages, FallingIntoWaterStartsSwimmingOrDrowns) {
    write_f32(pd::dive_entry_gravity, 7.0f);
    write_f32(pd::entry_fall_factor, 0.25f);
    struct Row {
        uint16_t anim;
        uint8_t life;
        float speed_y, gravity;
        std::vector<uint32_t> deaths;
        size_t entry_animations;
        float blend;  // a dive goes straight in
    };
    // Falling at -20, an ordinary entry keeps a quarter of the speed, -5, and gets an upward
    // gravity of -3. Animation 60 is the dive: it keeps -10, takes the gravity written above and
    // blends its entry animation in at once. A dead player gets no entry animation, just a second
    // death of kind 4.
    const Row rows[] = {
        {60, 6, -10.0f, 7.0f, {}, 1, 0.0f},
        {1, 6, -5.0f, -3.0f, {}, 1, 4.0f},
        {1, 0, -5.0f, -3.0f, {0, 4}, 0, 0.0f},  // the dead player's own death first
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::water, 0);
        set(r, cr::action_hold, 0);
        set(r, cr::water_y, 500.0f);
        airborne(400.0f, 300.0f);
        set(r, cr::speed_y, -20.0f);
        set(r, cr::anim_id, row.anim);
        set(r, cr::life, row.life);
        floor = -1000.0f;
        run();
        EXPECT_EQ(get(r, cr::water), 1);
        EXPECT_EQ(get(r, cr::speed_y), row.speed_y) << row.anim;
        EXPECT_EQ(get(r, cr::gravity), row.gravity);
        EXPECT_EQ(deaths(), row.deaths);
        ASSERT_EQ(neighbours.count(game::fn::current_char_set_animation), row.entry_animations);
        // A row without an entry animation has no first call to look at, so the checks that index
        // the list have to be left out for it.
        if (row.entry_animations == 0) continue;
        const auto entry = neighbours.calls_to(game::fn::current_char_set_animation)[0];
        EXPECT_EQ((std::vector<float>{float(entry.u32("index")), entry.f32("speed"), entry.f32("blend")}),
                  (std::vector<float>{209, 2.0f, row.blend}));
    }
}

TEST_F(PlayerControlStages, EnteringWaterFromABackwardsSlideTurnsRoundAndADiverTakesItsGear) {
    set(r, cr::water_y, 500.0f);
    floor = -1000.0f;
    struct Row {
        const char* what;
        uint8_t side, flags, multiplayer;
        uint16_t heading_after;
        size_t gear;
    };
    // Side 2 adds half a turn, 0x1000 + 0x8000 = 0x9000, and also tips the player to a pitch of
    // -30. The gear depends on bit 0 of the swim flags and is left out in multiplayer. The slide
    // side is cleared on entry in all rows, since there is no slope to slide on in the water.
    const Row rows[] = {
        {"a backwards slide turns round", 2, 0, 0, 0x9000, 0},
        {"a forwards slide does not", 1, 0, 0, 0x1000, 0},
        {"diving gear", 0, 1, 0, 0x1000, 1},
        {"no gear in multiplayer", 0, 1, 1, 0x1000, 0},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::water, 0);
        set(r, cr::heading, 0x1000);
        set(r, cr::yaw, 0x1000);
        set(r, cr::keep_knock, row.side);
        set(state, ps::swim_flags, row.flags);
        game::write_u8(rdram, game::character_frame::multiplayer_active, row.multiplayer);
        airborne(400.0f, 300.0f);
        set(r, cr::speed_y, -20.0f);
        run();
        EXPECT_EQ(get(r, cr::water), 1) << row.what;
        EXPECT_EQ(get(r, cr::yaw), row.heading_after) << row.what;
        EXPECT_EQ(get(r, cr::keep_knock), 0) << row.what;
        if (row.side == 2) {
            EXPECT_EQ(get(r, cr::pitch), -30.0f) << row.what;
        }
        EXPECT_EQ(args_of(game::fn::char_attach, 2), row.gear != 0 ? (Calls{{r, 56}})
                                                                   : Calls{})
            << row.what;
    }
}

TEST_F(PlayerControlStages, TheFrameEndTimersCancelARollBounceAndCrouch) {
    // A landing roll at speed gives the speed back at once.
    set(r, cr::anim_id, 54);
    set(r, cr::landing_stance, 20);
    set(r, cr::speed, 9.0f);
    set(r, cr::landing_marker, 0);
    // The speed of 9 has to reach the locomotion routine in the same frame in which the stance is
    // dropped from 20 to 0, so a running player comes out of the roll without a stop.
    run();
    EXPECT_EQ(get(r, cr::landing_stance), 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::player_locomotion_update).back().f32("speed"), 9.0f);

    // A bounce counts down, holding the gravity at 5, and resets the animation on its last step.
    set(r, cr::anim_id, 1);
    // The count goes 2, 1, 0 over two frames, and the animation is reset just in the frame that
    // reaches 0. Gravity is cleared before each frame, so the 5 is written while the bounce runs
    // and is not left from before.
    for (const auto& [bounce, resets] : {std::pair<uint8_t, size_t>{2, 0}, {1, 1}}) {
        neighbours.clear_calls();
        set(r, cr::bounce_flag, bounce);
        set(r, cr::gravity, 0.0f);
        run();
        EXPECT_EQ(get(r, cr::bounce_flag), bounce - 1);
        EXPECT_EQ(get(r, cr::gravity), 5.0f);
        EXPECT_EQ(neighbours.count(game::fn::current_char_anim_reset), resets) << int{bounce};
    }

    // Z on the floor cancels a crouch.
    for (const auto& [buttons, cancels] : {std::pair<uint16_t, bool>{button_z, true}, {0, false}}) {
        set(r, cr::landing_flags, 1);
        set(r, cr::motion_state, 3);
        set(r, cr::landing_stance, 0);
        set(r, cr::heading, 0);
        set(r, cr::yaw, 0x2222);
        // Cancelling clears bit 0 of the landing flags and takes the body's yaw as the new
        // heading. Heading 0 and yaw 0x2222 are set apart so that this can be seen.
        stick(0, 0, buttons);
        run();
        EXPECT_EQ(get(r, cr::landing_flags) & 1, cancels ? 0 : 1) << buttons;
        EXPECT_EQ(get(r, cr::heading), cancels ? 0x2222 : 0) << buttons;
    }
}

TEST_F(PlayerControlStages, SinkingTooDeepKillsAndAnAttackReachesFromTheCurrentSlot) {
    // The offset is written from within the easing step, the routine that would set it in the
    // game, so the check that follows it in the same frame sees -94. The second half uses -93 as
    // the last depth the player survives.
    neighbours.fake(game::fn::char_sink_offset_ease, [this](uint8_t*, recomp_context*) { set(r, cr::draw_offset, int16_t{-94}); });
    run();
    EXPECT_EQ(get(r, cr::life), 0);
    EXPECT_EQ(deaths(), (std::vector<uint32_t>{3}));

    neighbours.fake(game::fn::char_sink_offset_ease);
    neighbours.clear_calls();
    set(r, cr::life, 6);
    set(r, cr::draw_offset, int16_t{-93});
    set(r, cr::attack_no, 2);
    run();
    EXPECT_TRUE(deaths().empty());
    // The first argument is the attacker and the second the current slot, here 0, not the attack
    // number 2 that started it.
    EXPECT_EQ(args_of(game::fn::char_attack_reach, 2), (Calls{{r, 0}}));
}

TEST_F(PlayerControlStages, ADropOfMoreThan600StartsTheBigFall) {
    std::vector<uint32_t> resolved;  // the character, the cue word, the channel
    neighbours.fake(game::fn::char_sound_resolve, [&](uint8_t* rd, recomp_context*) {
        // The word is passed by address, so it has to be read while the call is still going on;
        // after the frame that memory may hold something else.
        const test::DeclaredCall asked = neighbours.last(game::fn::char_sound_resolve);
        resolved = {asked.address("character"), game::read_u32(rd, asked.address("word")), asked.u32("channel")};
    });
    // The drop is the take-off height less the present one, and has to be more than 600.
    // airborne() also writes the take-off height, so the line that raises it has to come after
    // that call, or the drop would be 0.
    for (const float drop : {600.0f, 601.0f}) {
        neighbours.clear_calls();
        set(r, cr::landing_stance, 0);
        airborne(1000.0f, 1000.0f);
        set(r, cr::fall_start_y, 1000.0f + drop);
        floor = -1000.0f;
        run();
        const bool falls = drop > 600.0f;
        EXPECT_EQ(get(r, cr::landing_stance), falls ? 200 : 0) << drop;
        EXPECT_EQ(neighbours.count(game::fn::char_sound_resolve), falls ? 1u : 0u);
        if (falls) {
            EXPECT_EQ(animation(), (std::pair<uint32_t, float>{207, 1.0f}));
            EXPECT_EQ(resolved, (std::vector<uint32_t>{r, 0x002007E5, 1})) << "the falling cry on channel 1";
            EXPECT_TRUE(neighbours.calls_to(game::fn::char_effect_sound).empty()) << "an unresolved cry plays nothing";
        }
    }
    // A resolved cry plays the word the resolver left.
    neighbours.fake(game::fn::char_sound_resolve, [](uint8_t* rd, recomp_context* c) {
        game::write_u32(rd, U32(c->r5), 0x4567);
        c->r2 = 1;
    });
    neighbours.clear_calls();
    set(r, cr::anim_id, 1);
    airborne(1000.0f, 1000.0f);
    set(r, cr::fall_start_y, 1700.0f);
    run();
    EXPECT_EQ(args_of(game::fn::char_effect_sound, 2), (Calls{{0x4567, r}}));
}

// The slope slide is handed where the player stood as the frame began.
TEST_F(PlayerControlStages, TheSlopeSlideStartsFromTheFramesStartingPoint) {
    set(r, cr::pos[0], 120.0f);
    set(r, cr::pos[2], -40.0f);
    // Position and slide are linked by the call's x0 and z0. Two different values with different
    // signs are used, so swapped or repeated coordinates would show.
    run();
    ASSERT_EQ(neighbours.count(game::fn::player_slope_slide_update), 1u);
    const test::DeclaredCall slide = neighbours.last(game::fn::player_slope_slide_update);
    EXPECT_EQ(slide.address("character"), r);
    EXPECT_EQ((std::vector<float>{slide.f32("x0"), slide.f32("z0")}), (std::vector<float>{120.0f, -40.0f}));
}

using PlayerLocomotion = PlayerControlStages;

TEST_F(PlayerLocomotion, SpeedPicksTheGaitAndAStandingStopSkids) {
    // m = speed x 0.75 + desired x 0.25: with the weights swapped every gait below changes.
    write_f32(pd::motion_speed_weight, 0.75f);
    write_f32(pd::motion_desired_weight, 0.25f);
    struct Row {
        float speed, wanted, height;
        uint32_t anim;  // 0: none started
        float rate;
    };
    // Swapped weights would give 16 x 0.25 + 12 x 0.75 = 13 in the first row instead of 15. The
    // slow walk does start an animation, number 0; it is the rate of 0 that marks the standing
    // row, where the still pose takes over and no animation is started.
    const Row rows[] = {
        {16.0f, 12.0f, 0.0f, 2, 15.0f / 23.0f},    // running: m 15
        {8.0f, 4.0f, 0.0f, 1, 7.0f * 0.125f},      // walking: m 7
        {2.0f, 3.0f, 0.0f, 0, 2.25f * 0.125f},     // slow walking: m 2.25
        {0.0f, 0.0f, 0.0f, 0, 0.0f},               // standing: the still pose
        {20.0f, 0.0f, 0.0f, 33, 0.5f},             // skid: desired speed exactly 0
        {10.0f, 10.0f, 80.0f, 56, 0.5f},           // falling
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::speed, row.speed);
        set(r, cr::floor_dist, row.height);
        set(r, cr::landing_stance, 0);
        // The routine is called directly, since the fixture fakes it for the control routine. The
        // request comes second and the desired speed third, passed as the bit pattern of the
        // float.
        call(game::player_locomotion_update, r, 0u, bits(row.wanted));
        const size_t started = neighbours.count(game::fn::char_set_animation);
        if (row.rate == 0.0f) {
            EXPECT_EQ(started, 0u) << row.speed;
            EXPECT_EQ(neighbours.count(game::fn::player_still_pose), 1u);
            continue;
        }
        ASSERT_EQ(started, 1u) << row.speed;
        EXPECT_EQ(animation().first, row.anim) << row.speed;
        EXPECT_NEAR(animation().second, row.rate, 1e-5f) << row.speed;
        if (row.anim == 33) {
            EXPECT_EQ(neighbours.last(game::fn::char_set_animation).f32("blend"), 3.0f);
            EXPECT_EQ(get(r, cr::landing_marker), 8) << "the skid's move lock";
            EXPECT_EQ(get(r, cr::landing_stance), 17) << "and its action lock";
        }
    }
}

// Riding, a held kind or a special state hands the choice to the held-kind
// chooser with (record, m, m, request, desired speed); each term of the test
// alone is enough, and a chosen animation leaves nothing more to do.
TEST_F(PlayerLocomotion, EachSpecialStateHandsTheChoiceToTheHeldKindChooser) {
    write_f32(pd::motion_speed_weight, 0.75f);
    write_f32(pd::motion_desired_weight, 0.25f);
    // A number other than 0 means that the chooser has picked an animation, which ends the
    // routine's work. With 0 it would go on to the ordinary gaits.
    neighbours.fake(game::fn::player_move_anim_select, 126u);
    struct Row {
        const char* what;
        // Changes one field and nothing more. It has to run after the loop has cleared all the
        // fields in question, or the clearing would undo it.
        std::function<void()> set_up;
        uint32_t request;
        bool hands;
    };
    // Several rows come in pairs around a limit: a link of 100 rides and 99 does not, flags 1 and
    // 2 count and 4 does not, and a timer has to be above 0, so that one that ran below it no
    // longer holds the player in the state.
    const Row rows[] = {
        {"a stagger timer above 0", [&] { set(state, ps::stagger_timer, 3); }, 0, true},
        {"a stagger timer below 0", [&] { set(state, ps::stagger_timer, -3); }, 0, false},
        {"a movement mode", [&] { set(state, ps::movement_mode, 4); }, 0, true},
        {"riding a character", [&] { set(r, cr::link, 100); }, 0, true},
        {"a link byte below 100", [&] { set(r, cr::link, 99); }, 0, false},
        {"a request of the control routine", [] {}, 23, true},
        {"strafing", [&] { set(state, ps::locomotion_flags, 1); }, 0, true},
        {"an idle fidget", [&] { set(state, ps::locomotion_flags, 2); }, 0, true},
        {"another locomotion flag", [&] { set(state, ps::locomotion_flags, 4); }, 0, false},
        {"a held kind", [&] { set(state, ps::action_kind, 9); }, 0, true},
        {"a special state", [&] { set(state, ps::special_state, 1); }, 0, true},
        {"a wobble", [&] { set(state, ps::wobble_timer, 5); }, 0, true},
        {"a wobble timer below 0", [&] { set(state, ps::wobble_timer, -5); }, 0, false},
        {"a slide state", [&] { set(state, ps::slide_state, 1); }, 0, true},
        {"none of them", [] {}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        set(state, ps::stagger_timer, 0);
        set(state, ps::movement_mode, 0);
        set(r, cr::link, 0);
        set(state, ps::locomotion_flags, 0);
        set(state, ps::action_kind, 0);
        set(state, ps::special_state, 0);
        set(state, ps::wobble_timer, 0);
        set(state, ps::slide_state, 0);
        set(r, cr::landing_stance, 0);
        set(r, cr::speed, 10.0f);
        row.set_up();
        call(game::player_locomotion_update, r, row.request, bits(6.0f));
        ASSERT_EQ(neighbours.count(game::fn::player_move_anim_select), row.hands ? 1u : 0u);
        if (!row.hands) continue;
        const test::DeclaredCall chooser = neighbours.last(game::fn::player_move_anim_select);
        EXPECT_EQ(chooser.address("character"), r);
        // m = 10 x 0.75 + 6 x 0.25 = 9.
        EXPECT_EQ((std::vector<float>{chooser.f32("speed"), chooser.f32("test"), chooser.f32("idle_rate")}),
                  (std::vector<float>{9.0f, 9.0f, 6.0f}));
        EXPECT_EQ(chooser.u32("override_anim"), row.request);
        EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
    }
}

TEST_F(PlayerLocomotion, ArcsTimedAnimationsAndWadingComeBeforeTheGait) {
    for (const vaddr weight : {pd::motion_speed_weight, pd::motion_desired_weight}) write_f32(weight, 0.5f);
    write_f32(pd::arc_rate_offsets, 0.25f);
    write_f32(pd::arc_rate_offsets + 4, 0.5f);
    write_f32(pd::gait_rate_offsets, 0.125f);
    struct Row {
        const char* what;
        uint8_t mode;
        int8_t timer_a, timer_b;
        float speed, water;
        uint32_t anim;
        float rate;
        uint8_t movement;  // +0xAA afterwards
    };
    // m = (speed + wanted) / 2 with the wanted speed equal to the speed.
    const Row rows[] = {
        {"the arc slowly", 1, 0, 0, 14.0f, none, 770, 14.0f / 7.0f + 0.25f, 0},
        {"the arc fast", 0x81, 0, 0, 46.0f, none, 771, 46.0f / 23.0f + 0.5f, 0},
        {"the first timed animation", 0, 3, 3, 6.0f, none, 43, 0.5f, 0},
        {"the second", 0, 0, 3, 6.0f, none, 223, 0.5f, 0},
        {"a timed animation needs a motion of 5", 0, 3, 0, 4.0f, none, 0, 0.5f, 0},  // a slow walk
        {"wading", 0, 0, 0, 9.0f, 100.0f, 139, 9.0f / 18.0f + 0.125f, 75},
    };
    // Both weights are 0.5 and both speeds equal, so the motion is the speed itself: 14 / 7 + 0.25
    // = 2.25 for the slow arc and 46 / 23 + 0.5 = 2.5 for the fast one. With both timers running
    // the first wins. The walk at 4 has the rate 0.5 of the timed animations too, so there the
    // number of the animation tells them apart.
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(state, ps::movement_mode, row.mode);
        set(state, ps::anim_timer_a, row.timer_a);
        set(state, ps::anim_timer_b, row.timer_b);
        set(r, cr::water_y, row.water);
        set(r, cr::speed, row.speed);
        set(r, cr::hover_mark, 0);
        set(r, cr::landing_stance, 0);
        call(game::player_locomotion_update, r, 0u, bits(row.speed));
        ASSERT_EQ(neighbours.count(game::fn::char_set_animation), 1u) << row.what;
        EXPECT_EQ(animation(), (std::pair<uint32_t, float>{row.anim, row.rate})) << row.what;
        EXPECT_EQ(get(r, cr::hover_mark), row.movement) << row.what;
    }
}

TEST_F(PlayerLocomotion, Room4RunsItsOwnWayAType0x80NeverWalksSlowlyAndAChosenAnimationStands) {
    for (const vaddr weight : {pd::motion_speed_weight, pd::motion_desired_weight}) write_f32(weight, 0.5f);
    struct Row {
        const char* what;
        uint32_t room;
        uint8_t type;
        float speed;
        uint32_t anim;
    };
    // The first two rows have the same speed and type and differ in the room, which changes the
    // run from 2 to 434. The third has a speed of 2, where type 0x80 starts the walk, 1, in place
    // of animation 0.
    const Row rows[] = {
        {"the run in room 4", 4, 1, 16.0f, 434},
        {"the run elsewhere", 5, 1, 16.0f, 2},
        {"type 0x80 walks where others walk slowly", 5, 0x80, 2.0f, 1},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u32(game::control_data::current_room, row.room);
        set(r, cr::type, row.type);
        set(r, cr::speed, row.speed);
        set(r, cr::landing_stance, 0);
        call(game::player_locomotion_update, r, 0u, bits(row.speed));
        EXPECT_EQ(animation().first, row.anim) << row.what;
    }
    // A held kind's own chooser that picks an animation leaves nothing to do.
    set(r, cr::type, 1);
    set(state, ps::action_kind, 9);
    neighbours.fake(game::fn::player_move_anim_select, 126u);
    neighbours.clear_calls();
    call(game::player_locomotion_update, r, 0u, bits(16.0f));
    EXPECT_EQ(neighbours.count(game::fn::player_move_anim_select), 1u);
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
}

TEST_F(PlayerLocomotion, ACarriedPlayerRidesAndAHeldZSquatsOutOfASkid) {
    set(r, cr::owner, 2);
    // Being carried comes first: the rider animation is called once and no gait is started. The
    // owner is set back afterwards, or the rows below would end here too.
    call(game::player_locomotion_update, r, 0u, bits(0.0f));
    EXPECT_EQ(args_of(game::fn::player_rider_anim, 1), (Calls{{r}}));
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
    set(r, cr::owner, 0);

    struct Row {
        const char* what;
        uint16_t anim, buttons;
        float wanted;
        bool squats;
    };
    // The squat needs three things at once: the skid animation 33, Z held and no desired speed on
    // the record. The other rows drop one each. The desired speed is the field on the character;
    // the argument passed to the routine is 0 throughout.
    const Row rows[] = {
        {"Z in a skid", 33, button_z, 0.0f, true},
        {"without Z", 33, 0, 0.0f, false},
        {"outside a skid", 34, button_z, 0.0f, false},
        {"while the stick asks for speed", 33, button_z, 2.0f, false},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::motion_state, 1);
        set(r, cr::anim_id, row.anim);
        set(r, cr::speed_target, row.wanted);
        stick(0, 0, row.buttons);
        call(game::player_locomotion_update, r, 0u, bits(0.0f));
        if (row.squats) {
            EXPECT_EQ(args_of(game::fn::char_set_animation, 4),
                      (Calls{{r, 22, bits(1.5f), bits(6.0f)}}))
                << row.what;
        } else {
            EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u) << row.what;
        }
    }
}

TEST_F(PlayerLocomotion, TheAimOffsetSnapsWhenSmallAndEasesOtherwise) {
    write_f32(pd::aim_turn_rate, 4.0f);
    frame(3);
    struct Row {
        int16_t input, offset, after;
    };
    // A step is frame factor / rate of the gap, truncated: (1.5 / 4) x gap.
    for (const Row row : {Row{0, 25, 0}, Row{0, -29, 0}, Row{0, 40, 25}, Row{0, -30, -19}, Row{100, 20, 50}}) {
        // With nothing asked for, offsets below 30 go straight to 0, so 25 and -29 vanish. From 30
        // on the step is 0.375 of the gap: 40 loses 15, and -30 moves by 11.25, cut to 11, to -19.
        // Towards an input of 100 the gap of 80 gives a step of 30, so 20 becomes 50.
        game::write_u16(rdram, pd::aim_turn_input, static_cast<uint16_t>(row.input));
        set(state, ps::aim_turn, row.offset);
        call(game::player_locomotion_update, r, 0u, bits(0.0f));
        EXPECT_EQ(get(state, ps::aim_turn), row.after) << row.input << " " << row.offset;
    }
}

TEST_F(PlayerLocomotion, ZSneaksOnceLatchedAtLowSpeedAndSquatsOtherwise) {
    write_f32(pd::sneak_speed, 5.0f);
    neighbours.fake(game::fn::player_sneak_anim_id, 27);
    struct Row {
        float speed, wanted;
        uint8_t latch_before;
        uint32_t anim;
        float rate;
        uint8_t latch_after;
        uint32_t sneaking;
    };
    // Latching looks at the speed and sneaking at the desired speed, both against the 5 written
    // above. In the third row a speed of 6 could not set the latch, but one set earlier is kept.
    // The rate 9 / 15 + 0.5 is 1.1, which a float cannot hold exactly, hence the tolerant
    // comparison.
    const Row rows[] = {
        {2.0f, 9.0f, 0, 27, 9.0f / 15.0f + 0.5f, 1, 1},  // slow enough to latch, pushed hard enough to sneak
        {6.0f, 9.0f, 0, 22, 1.5f, 0, 0},                 // too fast to latch: the squat
        {6.0f, 9.0f, 1, 27, 9.0f / 15.0f + 0.5f, 1, 1},  // a latch already set holds
        {2.0f, 4.0f, 0, 22, 1.5f, 1, 0},                 // latched but barely pushed: the squat
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        // 0x2000 is Z. It is held in all four rows, so the differences come from the speeds and
        // the latch alone.
        stick(0, 0, 0x2000);
        set(r, cr::speed, row.speed);
        set(r, cr::speed_target, row.wanted);
        set(state, ps::sneak_latch, row.latch_before);
        set(state, ps::sneaking, 0u);
        call(game::player_locomotion_update, r, 0u, bits(row.wanted));
        ASSERT_EQ(neighbours.count(game::fn::char_set_animation), 1u) << row.speed << " " << row.wanted;
        EXPECT_EQ(animation().first, row.anim) << row.speed << " " << row.wanted;
        EXPECT_FLOAT_EQ(animation().second, row.rate) << row.speed << " " << row.wanted;
        EXPECT_EQ(get(state, ps::sneak_latch), row.latch_after) << row.speed << " " << row.wanted;
        EXPECT_EQ(get(state, ps::sneaking), row.sneaking) << row.speed << " " << row.wanted;
    }
}

} // namespace player_control_test
