// The player-steered character and the spawn from a carried object.
#include <cmath>
#include <numbers>

#include "character_behaviours_fixture.h"
#include "game/behaviours/block2/carried_spawn.h"
#include "game/behaviours/block2/steered_control.h"
#include "game/camera/camera_record.h"
#include "game/screen_globals.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/chardraw/decompose.h"
#include "game/kernel/segment_library.h"
#include "game/player/player_moves.h"

namespace {

using game::vaddr;
using namespace test;
namespace sd = game::steered_control_data;

// Sets up a player in slot 0 and a steered character of type 12 in slot 7, with the driven update,
// the catch and the two reactions faked so that tests can count those calls. The steered character
// starts with a link, which it needs for its buttons to be read, and a landing marker of 0, which
// lets it take a new move.
class Steering : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        // Each entry holds 40 plus its own index, so the move a character ends up with tells which
        // entry was read: 42 means entry 2.
        for (uint8_t i = 1; i <= 8; i++) write_u8(sd::button_moves + i, 40 + i);
        write_u8(sd::catch_moves, 20);
        write_u8(sd::catch_moves + 1, 21);
        write_f32(sd::lean_scale, 0.5f);
        write_f32(sd::lean_blend, 0.25f);
        neighbours.fake_all(game::fn::char_update_driven, game::fn::char_catch_target, game::fn::char_owner_react,
                            game::fn::players_contact_react);
        player = live(0, 1, true);
        steered = live(7, 12);
        put(steered, cr::link, 100);
        put(steered, cr::landing_marker, 0);
    }
    // Writes the halfword of the first pad; later pads follow at two bytes each.
    void press(uint16_t buttons) { write_u16(sd::pad_pressed_words, buttons); }
    vaddr player = 0, steered = 0;
};

// A picks entry 1, B or Z entry 2, and B on type 33 entry 6. With A and B together B wins on the
// ground, while in the air the press is dropped.
CHARACTER_TEST(Steering, AAndBTogetherGiveTheBMoveAndAPressInTheAirDoesNothing) {
    struct Case {
        const char* what;
        uint8_t type;
        uint16_t buttons;
        float vertical;
        uint8_t move;
    } cases[] = {
        {"A", 12, 0x8000, 0.0f, 41},
        {"A and B", 12, 0xC000, 0.0f, 42},
        {"Z", 12, 0x2000, 0.0f, 42},
        {"A and B in the air", 12, 0xC000, 0.5f, 0},
        {"B for type 33", 33, 0x4000, 0.0f, 46},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // An accepted press changes the move, the marker and the script, so every case puts them
        // back. The script gets a non-zero marker because a new move clears it and a refused press
        // must leave it alone.
        put(steered, cr::type, k.type);
        put(steered, cr::default_key, 0);
        put(steered, cr::landing_marker, 0);
        put(steered, cr::floor_dist, k.vertical);
        put(steered, cr::move_script, 0x80123456u);
        press(k.buttons);
        call(game::player_steered_char_update, steered);
        if (k.move == 0) {
            EXPECT_EQ(get(steered, cr::landing_marker), 0);
            EXPECT_EQ(get(steered, cr::move_script), 0x80123456u);
        } else {
            EXPECT_EQ(get(steered, cr::default_key), k.move);
            EXPECT_EQ(get(steered, cr::landing_marker), 180);
            EXPECT_EQ(get(steered, cr::move_script), 0u);
        }
    }
}

// The lean eases from where it was towards E x 0.5 by a quarter each frame,
// E saturating at 0x3000 either way.
CHARACTER_TEST(Steering, TheLeanInputSaturatesAtAQuarterTurnAndThreeQuarters) {
    put(steered, cr::anim_id, 10);
    put(steered, cr::landing_marker, 1);  // no steering this frame
    put(steered, cr::lean_angle, 100.0f);
    // The lean carries over from one frame to the next, so the rows depend on their order. 0x5000
    // is cut to 0x3000, which halves to 6144, and a quarter of the way from 100 gives 1611. From
    // there the opposite limit gives -327.75, the start of the last row.
    const std::pair<int, float> frames[] = {{0x5000, 100.0f + (6144.0f - 100.0f) * 0.25f},
                                            {-0x5000, 1611.0f + (-6144.0f - 1611.0f) * 0.25f},
                                            {0x1000, -327.75f + (2048.0f + 327.75f) * 0.25f}};
    for (const auto& [error, lean] : frames) {
        // The error is the heading minus its target. Starting from 0x8000 keeps both signs inside
        // 16 bits.
        put(steered, cr::heading, static_cast<uint16_t>(0x8000 + error));
        put(steered, cr::heading_target, 0x8000);
        call(game::player_steered_char_update, steered);
        EXPECT_EQ(get(steered, cr::lean_angle), lean) << error;
    }
}

// Type 33 keeps two sway values: the facing's turn this frame x 4 and the
// negated lean input (halved without a link), each approached by an eighth,
// the eighth truncated toward zero; the turn value reads its own low half.
CHARACTER_TEST(Steering, Type33SwaysWithItsTurnAndLean) {
    put(steered, cr::type, 33);
    put(steered, cr::link, 0);
    put(steered, cr::speed, 10.0f);
    put(steered, cr::yaw, 0x1000);
    put(steered, cr::heading, 0x2345);
    put(steered, cr::heading_target, 0x2000);
    // The high half is set so that a read of the whole word would show: the step is worked out
    // from the low half, 7, but added to the full 0x10007.
    write_u32(steered + 0x2E4, 0x00010007);
    write_u32(steered + 0x2E8, 100);
    // The turn is the change of yaw across the driven update, so the fake has to turn the
    // character during that call.
    neighbours.fake(game::fn::char_update_driven,
                    [this](uint8_t*, recomp_context*) { put(steered, cr::yaw, 0x1000 + 0x123); });
    call(game::player_steered_char_update, steered);
    // -1164 - 7 is -1171, and an eighth of it truncates to -146; an arithmetic shift would round
    // down to -147.
    EXPECT_EQ(static_cast<int32_t>(read_u32(steered + 0x2E4)), 0x10007 - 146) << "(-0x123 x 4 - 7) / 8";
    // The heading is 0x345 ahead of its target, halved to 418 because there is no link. An eighth
    // of -518 truncates to -64, where a shift would give -65.
    EXPECT_EQ(static_cast<int32_t>(read_u32(steered + 0x2E8)), 100 - 64) << "(-(0x345 >> 1) - 100) / 8";
    EXPECT_EQ(get(steered, cr::lean_angle), 418.0f * 0.5f * 0.25f);
}

CHARACTER_TEST(Steering, WithoutALinkNoButtonIsReadButTheCatchAndApproachStillRun) {
    put(steered, cr::link, 0);
    press(0x8000);
    // The alert flag, the touch mask and a target together bring about the approach. It reacts
    // with the first catch move, 20, and clears the target.
    put(steered, cr::alert_flags, 0x400u);
    write_u32(sd::touch_mask, 1);
    put(steered, cr::target, 9);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(get(steered, cr::landing_marker), 0);
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 1u);
    const auto react = neighbours.calls_to(game::fn::char_owner_react);
    ASSERT_EQ(react.size(), 1u);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(react[0].f32("speed"))), 50.0f);
    EXPECT_EQ(react[0].u32("move"), 20u);
    EXPECT_EQ(get(steered, cr::target), 0);
    // With the catch move current, the next update makes the catch call. The count of one below
    // covers both updates, so the first one did not make it.
    put(steered, cr::default_key, 20);
    call(game::player_steered_char_update, steered);
    const auto caught = neighbours.calls_to(game::fn::char_catch_target);
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(caught[0].f32("reach"))), 156.0f);
    EXPECT_EQ(caught[0].words({"hold_bits", "hide", "cooldown", "hold", "no_height_test", "voice"}),
              (std::vector<uint32_t>{4, 0, 255, 0, 0, 0}));
}

CHARACTER_TEST(Steering, ASlowStickStopsTheCharacterAndFreezesItsHeading) {
    write_u16(state_of(0) + ps::action_heading, 0x3000);
    // The player's target speed is scaled by 1.75 before the test against 5: 2 gives 3.5 and stops
    // the character, 20 gives 35 and is passed on. When stopped, the character's heading target
    // becomes its own heading, so it does not go on turning.
    put(player, cr::speed_target, 2.0f);  // x 1.75 below 5
    put(steered, cr::heading, 0x1111);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(get(steered, cr::speed_target), 0.0f);
    EXPECT_EQ(get(steered, cr::heading_target), 0x1111);
    put(player, cr::speed_target, 20.0f);
    put(steered, cr::move_mode, 1);
    call(game::player_steered_char_update, steered);
    EXPECT_FLOAT_EQ(get(steered, cr::speed_target), 35.0f);
    EXPECT_EQ(get(steered, cr::heading_target), 0x3000);
    EXPECT_EQ(get(steered, cr::turn_rate), 4);
    EXPECT_EQ(get(steered, cr::default_key), 3);
}

CHARACTER_TEST(Steering, Type33WandersOffWithRandomHeadingAndSpeedWhenTheStickIsSlow) {
    put(steered, cr::type, 33);
    put(steered, cr::heading, 0x1000);
    // The draws are taken in the order heading, speed, heading offset. The heading keeps the low
    // 16 bits, 0x5678. 65 modulo 60 leaves 5, for a speed of 34.5. 10300 modulo 10000 leaves 300,
    // which less 5000 shifts the heading by -4700.
    draws->script_u32({0x12345678, 65, 10300});
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(draws->order(), "UUU");
    EXPECT_FLOAT_EQ(get(steered, cr::speed_target), (65 % 60 + 20.0f) * 0.5f + 22.0f);
    EXPECT_EQ(get(steered, cr::heading_target), static_cast<uint16_t>(0x5678 + 300 - 5000));
}

// The move numbered 34 counts a shot of the steering player's state while
// its sway word is 0; a wandering type-33 character whose new heading lies
// behind it turns with move 16; the player's hold ends when the catch move
// is over, freeing the player with move 17.
CHARACTER_TEST(Steering, CountedMovesWanderTurnsAndTheHoldsEnd) {
    // Entry 1 is the A button's, so pressing A now starts move 34.
    write_u8(sd::button_moves + 1, 34);
    put(steered, cr::player_state, state_of(7));
    // The move starts on both passes, but the shot count goes from 3 to 4 only when the sway word
    // is 0. Count and marker are reset each time because the first pass changes them.
    for (const uint32_t sway : {0u, 5u}) {
        write_u16(state_of(7) + ps::shots_fired.offset, 3);
        put(steered, cr::landing_marker, 0);
        write_u32(steered + 0x2E4, sway);
        press(0x8000);
        call(game::player_steered_char_update, steered);
        EXPECT_EQ(get(steered, cr::default_key), 34);
        EXPECT_EQ(read_u16(state_of(7) + ps::shots_fired.offset), sway == 0 ? 4u : 3u) << sway;
    }
    // The button is released and the player state taken away, so that the next step tests the
    // wandering alone.
    press(0);
    put(steered, cr::player_state, 0u);

    put(steered, cr::type, 33);
    put(steered, cr::landing_marker, 0);
    put(steered, cr::default_key, 0);
    put(steered, cr::heading, 0x1000);
    put(steered, cr::move_script, 0x80123456u);
    // The low half of the first draw is 0x9000 and an offset draw of 5000 cancels out, so the new
    // heading lies exactly 0x8000 from the current 0x1000.
    draws->script_u32({0x12349000, 65, 5000});
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(get(steered, cr::heading_target), 0x9000);
    EXPECT_EQ(get(steered, cr::default_key), 16) << "half a turn behind";
    EXPECT_EQ(get(steered, cr::move_script), 0u);

    put(steered, cr::type, 12);
    write_u8(state_of(0) + ps::thrown.offset, 1);
    // The three nines are non-zero marks, so that the clearing at the end of the hold can be seen.
    put(player, cr::landing_marker, 9);
    put(player, cr::landing_stance, 9);
    put(player, cr::hit_immunity, 9);
    // A non-zero marker keeps steering out of the way, so that a change of move comes from the end
    // of the hold.
    put(steered, cr::landing_marker, 1);
    put(steered, cr::default_key, 20);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(read_u8(state_of(0) + ps::thrown.offset), 1) << "still the catch move";
    // Leaving the catch move is what ends the hold. The next update clears the thrown byte and the
    // player's three fields.
    put(steered, cr::default_key, 3);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(read_u8(state_of(0) + ps::thrown.offset), 0);
    EXPECT_EQ((std::vector<int>{get(player, cr::landing_marker), get(player, cr::landing_stance), get(player, cr::hit_immunity)}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(get(steered, cr::default_key), 17);
}

// In a multiplayer room a character under script control takes its buttons
// from the player's buffered input and does not steer; one whose player is
// dying skips the driven update; contact with its hook set reacts.
CHARACTER_TEST(Steering, MultiplayerScriptControlDeathAndContact) {
    neighbours.fake(game::fn::player_timer_store);
    write_u8(sd::multiplayer_room, 1);
    // Slot 2 is below the player count of 3, so the character belongs to a player. The pad and
    // camera pointers are planted because the multiplayer path reads through them.
    write_u8(game::character_data::current_slot, 2);
    write_u8(sd::player_count, 3);
    write_u32(sd::current_pad, 0x80351000);
    write_u32(0x800DBFF0, 0x80350000);
    put(steered, cr::player_state, state_of(7));
    write_u8(state_of(7) + ps::scripted_control.offset, 1);
    // A speed unlike 0 is needed here: steering with a slow stick would write 0, so an untouched
    // 12.5 proves that no steering ran.
    put(steered, cr::speed_target, 12.5f);
    call(game::player_steered_char_update, steered);
    ASSERT_EQ(neighbours.count(game::fn::player_timer_store), 1u);
    EXPECT_EQ(neighbours.last(game::fn::player_timer_store).address("character"), steered);
    EXPECT_EQ(get(steered, cr::speed_target), 12.5f) << "no steering under script control";
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 1u);

    write_u8(state_of(7) + ps::scripted_control.offset, 0);
    write_u8(state_of(7) + ps::death_phase.offset, 1);
    // The log is emptied so that the counts from here on start at 0.
    neighbours.clear_calls();
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 0u) << "a dying player's character";
    // With three players, slot 3 is no player's, so the death phase no longer holds back the
    // driven update.
    write_u8(game::character_data::current_slot, 3);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 1u) << "a slot past the players";

    EXPECT_EQ(neighbours.count(game::fn::players_contact_react), 0u);
    // The reaction needs the touch bit and the player's contact hook; it has not run in any of the
    // updates before these two were set.
    write_u32(sd::touch_mask, 0x10);
    write_u8(state_of(7) + ps::contact_hook.offset, 1);
    call(game::player_steered_char_update, steered);
    ASSERT_EQ(neighbours.count(game::fn::players_contact_react), 1u);
    EXPECT_EQ(neighbours.last(game::fn::players_contact_react).address("character"), steered);
}

CHARACTER_TEST(Steering, InAMultiplayerRoomTheCharacterReadsItsOwnPadAndCamera) {
    const vaddr cameras = 0x80350000, pad = 0x80351000;
    write_u8(sd::multiplayer_room, 1);
    write_u8(game::character_data::current_slot, 2);
    write_u32(0x800DBFF0, cameras);
    // The yaw is written into the third camera record, the one for slot 2. At a planted scale of
    // 100, its 90 degrees become an offset of 9000 on the stick's bearing.
    write_f32(cameras + 2 * game::camera_record::size + game::camera_record::yaw, 90.0f);
    write_f32(sd::camera_yaw_scale, 100.0f);
    write_f32(game::turning_data::stick_scale, 0.5f);
    write_u32(sd::current_pad, pad);
    // The stick axes are signed bytes, so -30 is stored as 226.
    write_u8(pad + 2, 40), write_u8(pad + 3, static_cast<uint8_t>(-30));
    // The pressed buttons are one halfword for each slot, so slot 2 reads at byte 4.
    write_u16(sd::pad_pressed_words + 2 * 2, 0x8000);
    // A true bearing of the stick, so that its two axes are told apart.
    neighbours.fake(game::fn::atan2f_positive, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::atan2f_positive);
        const float a = std::atan2(call.f32("y"), call.f32("x"));
        // std::atan2 gives angles from -pi to pi, so a full turn is added to the negative ones.
        // The float result goes back in register f0.
        c->f0.fl = a < 0.0f ? a + 2.0f * std::numbers::pi_v<float> : a;
    });
    // This scale maps a full circle to 65536, the range of a 16-bit heading.
    write_f32(game::turning_data::units_per_radian, 32768.0f / std::numbers::pi_v<float>);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(get(steered, cr::default_key), 43) << "the A move of a multiplayer character";
    EXPECT_EQ(neighbours.count(game::fn::char_owner_react) + neighbours.count(game::fn::char_catch_target), 0u)
        << "no catching";

    // The A move has set the landing marker, and while that is non-zero the character does not
    // steer. Both the button and the marker are cleared so that this update reads the stick.
    write_u16(sd::pad_pressed_words + 2 * 2, 0);
    put(steered, cr::landing_marker, 0);
    call(game::player_steered_char_update, steered);
    EXPECT_EQ(read_u32(sd::steer_yaw_offset), 9000u);
    // The real bearing routine takes its two floats in f12 and f14. Calling it with the same stick
    // gives the expected heading without the camera's part.
    ctx.f12.fl = 40.0f, ctx.f14.fl = -30.0f;
    const uint16_t stick = static_cast<uint16_t>(call(game::yaw16_from_delta));
    call(game::pad_stick_magnitude, pad);
    // The magnitude is taken out of f0 at once, because a later call may overwrite the register.
    const float magnitude = ctx.f0.fl;
    EXPECT_FLOAT_EQ(get(steered, cr::speed_target), magnitude);
    // Below 5 the character would stop and keep its heading, and the heading check after this
    // would say nothing about the stick.
    ASSERT_GE(magnitude, 5.0f) << "a stick pushed far enough to steer";
    EXPECT_EQ(get(steered, cr::heading_target), static_cast<uint16_t>(stick + 9000));
    // Swapped axes must give another bearing, otherwise the heading check could not notice x and y
    // being exchanged.
    ctx.f12.fl = -30.0f, ctx.f14.fl = 40.0f;
    EXPECT_NE(static_cast<uint16_t>(call(game::yaw16_from_delta)), stick) << "the stick's axes tell apart";
}

// A holder in slot 2 carries an object whose +0x34 points at two matrices. The matrix conversion,
// the decomposition and the spawn are faked, so the tests see which matrix is picked and where
// each decomposed value goes.
class CarriedSpawn : public CharacterBehaviourFixture {
protected:
    static constexpr vaddr object = 0x80340000, matrices = 0x80341000, anim = 0x80342000;
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_u32(object + 0x34, matrices);
        write_f32(game::carried_spawn_data::degrees_to_yaw16, 100.0f);
        holder = live(2, 50);
        put(holder, cr::anim_state, anim);
        neighbours.fake(game::fn::util_mtx_fixed_to_float);
        // After the matrix come six output addresses. The fake fills them with 10, 20 and so on up
        // to 60, so that each value found in the spawned character names the output it came from.
        neighbours.fake(game::fn::mtx_decompose, [this](uint8_t* r, recomp_context*) {
            const std::vector<uint32_t> outs =
                test::declared_words(neighbours.calls_to(game::fn::mtx_decompose).back(), 1, 7);
            for (uint32_t i = 0; i < 6; i++) game::write_f32(r, outs[i], 10.0f * (i + 1));
        });
        // The fake spawn returns the character of slot 12, so what the routine writes to the new
        // character afterwards can be read there.
        neighbours.fake(game::fn::char_spawn_at_joint, static_cast<gpr>(game::reg_of(game::character_of_slot(12))));
    }
    vaddr holder = 0;
};

// For animation 20 the frame must be strictly above 10: 10.0 makes nothing and 10.5 does.
// Animation 35 spawns even at frame 0, and 21 does not at frame 50.
CHARACTER_TEST(CarriedSpawn, Animation20SpawnsPastFrame10AndAnimation35AtAnyFrame) {
    struct Case {
        uint16_t anim;
        float frame;
        uint32_t made;
    } cases[] = {{20, 10.0f, 0}, {20, 10.5f, 1}, {35, 0.0f, 1}, {21, 50.0f, 0}};
    for (const Case& k : cases) {
        put(holder, cr::anim_id, k.anim);
        // The current frame is a float at +8 of the animation state.
        write_f32(anim + 8, k.frame);
        EXPECT_EQ(U32(call(game::attached_spawn_on_animation, object, holder)), k.made) << k.anim << " " << k.frame;
    }
    // Two of the four rows spawn, and the others must not reach the spawn routine at all.
    EXPECT_EQ(neighbours.count(game::fn::char_spawn_at_joint), 2u);
    put(holder, cr::anim_state, 0u);
    EXPECT_EQ(U32(call(game::attached_spawn_on_animation, object, holder)), 0u) << "no animation state";
}

CHARACTER_TEST(CarriedSpawn, TheOtherParitysMatrixPlacesAndTurnsTheType78) {
    put(holder, cr::anim_id, 35);
    write_f32(game::carried_spawn_data::spawn_speed, 12.0f);
    write_f32(game::carried_spawn_data::spawn_rise, 7.0f);
    write_f32(game::carried_spawn_data::spawn_gravity, -3.0f);
    // The parity is the byte 0x800BE9C0; the bytes after it are not its.
    write_u8(game::frame_parity + 3, 1);
    // A matrix takes 64 bytes. Parity 0 reads the second one and parity 1 the first, so the pick
    // is the matrix that does not belong to the current parity.
    for (const auto& [parity, used] : {std::pair{0u, matrices + 64}, {1u, matrices}}) {
        // Clearing the log makes entry 0 the call of this pass.
        neighbours.clear_calls();
        write_u8(game::frame_parity, static_cast<uint8_t>(parity));
        call(game::attached_spawn_on_animation, object, holder);
        EXPECT_EQ(neighbours.calls_to(game::fn::util_mtx_fixed_to_float)[0].address("fixed"), used);
    }
    const auto spawn = neighbours.calls_to(game::fn::char_spawn_at_joint)[0];
    EXPECT_EQ(spawn.u32("joint"), 0xFFFFFFFFu);
    // At the joint's own place, unturned, with the game data's speed, rise and gravity.
    EXPECT_EQ((std::vector<float>{spawn.f32("x"), spawn.f32("y"), spawn.f32("z"), spawn.f32("yaw"), spawn.f32("speed"),
                                  spawn.f32("vel_y"), spawn.f32("gravity")}),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 12.0f, 7.0f, -3.0f}));
    EXPECT_EQ(spawn.u32("kind"), 78u);
    EXPECT_EQ(spawn.u32("param"), 200u);
    const vaddr n = game::character_of_slot(12);
    // The spawn call itself asks for place zero; the position comes afterwards from the first
    // three decomposed values.
    EXPECT_FLOAT_EQ(get(n, cr::pos[0]), 10.0f);
    EXPECT_FLOAT_EQ(get(n, cr::pos[2]), 30.0f);
    EXPECT_FLOAT_EQ(get(n, cr::pitch), 40.0f);
    EXPECT_FLOAT_EQ(get(n, cr::facing), 50.0f);
    EXPECT_FLOAT_EQ(get(n, cr::lean_angle), 60.0f);
    // The fourth decomposed value, 40, times the planted factor of 100 and negated gives -4000,
    // which wraps to 61536 in 16 bits. Yaw and heading get the same value.
    EXPECT_EQ(get(n, cr::yaw), static_cast<uint16_t>(-4000));
    EXPECT_EQ(get(n, cr::heading), static_cast<uint16_t>(-4000));
}

} // namespace
