/*
 * Drives the player's jump control one frame at a time and checks the motion fields it writes and
 * the animations and sounds it asks for. A test places the player on the floor, in the air, in
 * water, on a ledge or on another character, then sets the held and newly pressed buttons and runs
 * a frame. State carries over from frame to frame, so a hover needs a jump before it, and table
 * tests must reset what the previous row left. Neighbouring routines are faked and logged, so
 * their own effects on the player do not happen.
 */
#include <gtest/gtest.h>

#include <functional>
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
#include "game/spray_effects/hanging_ropes.h"
#include "player/player_moves_fixture.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace jd = game::jump_data;
using Calls = std::vector<std::vector<uint32_t>>;

// Bit masks shared by the held-buttons word at `pad` and the separate pressed word.
constexpr uint16_t button_a = 0x8000, pad_b = 0x4000, pad_z = 0x2000;

// Fixture for a living player with no water around, plus helpers that run single frames of the
// jump control.
class PlayerJump : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        fake_all(game::fn::player_action_dispatch, game::fn::char_set_link_state, game::fn::current_char_anim_reset, game::fn::sound_stop_character_voice,
                  game::fn::sound_play_at_position, game::fn::particle_spawn_wrap_b, game::fn::char_fade,
                  game::fn::char_set_animation, game::fn::player_reset_motion, game::fn::rope_release,
                  game::fn::char_sound_resolve, game::fn::char_effect_sound);
        // Known values for the tuning data. The player's water height is set to the same -32768
        // that marks no water, so tests start dry unless they place some.
        write_f32(jd::release_gravity, 7.5f);
        write_f32(jd::no_water, -32768.0f);
        write_f32(jd::hover_speed, 0.5f);
        set(r, cr::water_y, -32768.0f);
        set(r, cr::life, 6);
        // Gives a tick byte of 1, so the air phase advances by one per frame and frames can be
        // counted as ticks.
        frame(2);
    }
    // One frame with A held or not, and pressed or not.
    void step(bool held, bool pressed) {
        write_u16(pad, held ? button_a : 0);
        write_u32(game::control_data::pad_pressed, pressed ? button_a : 0);
        // The call log is kept, so counts taken after several steps cover all of them.
        call(game::player_jump_control, r, pad);
    }
    // One frame with the given held buttons and presses, from a fresh call log.
    void step_with(uint16_t held, uint16_t pressed, int8_t stick_y = 0) {
        neighbours.clear_calls();
        write_u16(pad, held);
        // The stick's vertical byte is signed but is written as unsigned, so -60 is stored as
        // 0xC4.
        write_u8(pad + 3, static_cast<uint8_t>(stick_y));
        write_u32(game::control_data::pad_pressed, pressed);
        call(game::player_jump_control, r, pad);
    }
    // The one animation the frame started.
    test::DeclaredCall started() {
        const auto starts = neighbours.calls_to(game::fn::char_set_animation);
        EXPECT_EQ(starts.size(), 1u);
        // If nothing was started, `at` throws and ends the test here instead of reading past an
        // empty list.
        return starts.at(0);
    }
    // Starts a plain jump from the floor, then puts the player in the air.
    void jump_then_fly(float height = 100.0f) {
        // The press starts the jump and leaves the air phase at 1, which a later press needs to
        // begin a hover. The height and the slight fall are then set by hand, as no physics runs
        // between frames.
        step(true, true);
        set(r, cr::floor_dist, height);
        set(r, cr::speed_y, -1.0f);
    }
};

// The jump begins with gravity 4 while A is held. Letting go moves the motion state from 2 to 1
// and switches to the stronger release gravity of 7.5, which shortens the rise.
TEST_F(PlayerJump, ReleasingAEarlyCutsTheRise) {
    step(true, true);
    EXPECT_EQ(get(r, cr::motion_state), 2);
    EXPECT_EQ(get(r, cr::speed_y), 59.0f);
    EXPECT_EQ(get(r, cr::gravity), 4.0f);
    EXPECT_EQ(get(state, ps::air_mark), 1);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 50}}));
    set(r, cr::floor_dist, 80.0f);
    // A held frame comes first to show that it is the release that changes the gravity, and not
    // simply being in the air.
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
    // The air phase stands at 3 when the hover starts and grows by one a frame, so it ends after
    // 16 frames at 19 if A is released, and after 59 frames at 62 if it is held.
    for (const Row row : {Row{false, 16}, Row{true, 59}}) {
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::landing_marker, 0);
        set(state, ps::air_mark, 0);
        jump_then_fly();
        EXPECT_EQ(get(state, ps::air_mark), 1);
        set(r, cr::pos[0], 12.0f);
        set(r, cr::pos[1], 345.0f);
        set(r, cr::pos[2], -6.0f);
        // Clearing here, after the jump, limits the counts below to the hover: one hum at its
        // start and one animation reset by its end.
        neighbours.clear_calls();
        step(row.held, true);
        EXPECT_EQ(get(state, ps::air_mark), 3) << "the hover starts";
        ASSERT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
        const auto hum = neighbours.calls_to(game::fn::sound_play_at_position)[0];
        // Positions are passed as whole numbers, so each float is cut to a signed integer first.
        // The z of -6 then compares as its two's complement word.
        const auto whole = [&](int axis) { return U32(static_cast<int32_t>(get(r, cr::pos[axis]))); };
        EXPECT_EQ(hum.words({"id", "x", "y", "z", "flags", "pitch"}),
                  (std::vector<uint32_t>{1566, whole(0), whole(1), whole(2), 0, 0}))
            << "the hover's hum where the player is, at its own pitch";
        EXPECT_EQ(hum.words({"volume", "far", "near", "callback", "data1", "data2"}),
                  (std::vector<uint32_t>{32767, 500, 200, game::fn::sound_owner_character_set.address, r, jd::hover_sound_block}))
            << "its settings, the owner callback with the character and the hover's block";
        int frames = 0;
        // The limit of 100 frames keeps a hover that never ends from hanging the test. It then
        // fails on the frame count.
        while (get(state, ps::air_mark) != 0 && frames < 100) {
            step(row.held, false);
            frames++;
        }
        EXPECT_EQ(frames, row.frames) << "ticks of frame_ticks8 1: until 19 released, 62 held";
        EXPECT_EQ(neighbours.count(game::fn::current_char_anim_reset), 1u);
        EXPECT_EQ(get(r, cr::gravity), 4.5f);
    }
}

// A hover under way: the phase grows by the frame's tick byte, the rise
// holds at 8 until phase 13, the animation rate grows by 0.25 until phase 17
// and then eases toward its target.
TEST_F(PlayerJump, AHoverClimbsThenEasesItsRateTowardTheTarget) {
    write_f32(jd::hover_rate_target, 3.0f);
    write_f32(jd::hover_rate_easing, 0.25f);
    frame(6);  // tick byte 3
    set(state, ps::air_mark, 3);
    set(r, cr::anim_rate, 1.0f);
    set(r, cr::floor_dist, 100.0f);
    struct Row {
        uint8_t phase;
        float rate, vy;
    };
    // The target is 3 and the easing 0.25. From 2.0, easing adds 0.25 * (3 - 2) = 0.25, the same
    // as the fixed step, so the phase 18 row cannot tell the two apart. The last row can: 2.25 +
    // 0.25 * 0.75 = 2.4375.
    const Row rows[] = {{6, 1.25f, 8.0f},   {9, 1.5f, 8.0f},     {12, 1.75f, 8.0f},
                        {15, 2.0f, -8.0f},  {18, 2.25f, -8.0f},  {21, 2.4375f, -8.0f}};
    for (const Row& row : rows) {
        // Falling speed is forced back to -20 each frame, so the row shows what the hover itself
        // does: it lifts the value to 8 early on and later only limits the fall to -8.
        SCOPED_TRACE(int{row.phase});
        set(r, cr::speed_y, -20.0f);
        step_with(button_a, 0);
        EXPECT_EQ(get(state, ps::air_mark), row.phase);
        EXPECT_EQ(get(r, cr::anim_rate), row.rate);
        EXPECT_EQ(get(r, cr::speed_y), row.vy) << "8 below phase 13, then not below -8";
        const test::DeclaredCall anim = started();
        EXPECT_EQ(anim.u32("id"), 233u);
        EXPECT_EQ(anim.f32("rate"), row.rate);
        EXPECT_EQ(get(state, ps::turn_boost), 6);
        EXPECT_EQ(get(r, cr::hover_mark), 75);
    }
}

// Each row changes one condition and leaves the other normal, so either is shown to block the
// hover alone. The phase staying at 1 instead of going to 3 is the sign of it.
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
    // Only the record's presence in slot 4 matters, so the returned address is unused. Owner 5
    // below is that slot plus one, and the link state call names slot 4.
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

// Each kind of owner takes its own link state and leaves the jumper its own
// speed; a type-40 owner in room 35 is no ride to jump off.
TEST_F(PlayerJump, EachKindOfOwnerIsLeftAtItsOwnSpeed) {
    struct Row {
        uint8_t type;
        uint32_t room;
        uint8_t multiplayer;
        float z;
        Calls links;
        float speed;
        uint16_t yaw;
        bool jumps;
    };
    // In multiplayer, leaving type 138 also sets the facing by the sign of z: 0xB000 for 5 and
    // 0x3000 for -5. Single player keeps the yaw of 0x0100. A successful jump sets the heading to
    // the yaw plus 0x1200, for example 0x1300.
    const Row rows[] = {
        {138, 1, 0, 5.0f, {{4, 5}}, 30.0f, 0x0100, true},
        {138, 1, 1, 5.0f, {{4, 5}}, 30.0f, 0xB000, true},
        {138, 1, 1, -5.0f, {{4, 5}}, 30.0f, 0x3000, true},
        {35, 1, 0, 5.0f, {{4, 14}}, 27.0f, 0x0100, true},
        {40, 35, 0, 5.0f, {}, 0.0f, 0x0100, false},
    };
    for (const Row& row : rows) {
        // A jump overwrites the owner, speeds, angles and motion state, so all of them are put
        // back before each row.
        neighbours.clear_calls();
        const vaddr owner = record(4, 4, row.type);
        (void)owner;
        write_u32(game::control_data::current_room, row.room);
        write_u8(game::character_frame::multiplayer_active, row.multiplayer);
        set(r, cr::owner, 5);
        set(r, cr::link, 104);
        set(r, cr::floor_dist, 30.0f);
        set(r, cr::pos[2], row.z);
        set(r, cr::yaw, 0x0100);
        set(r, cr::heading, 0);
        set(r, cr::speed, 0.0f);
        set(r, cr::motion_state, 0);
        set(r, cr::landing_marker, 0);
        step(true, true);
        EXPECT_EQ(args_of(game::fn::char_set_link_state, 2), row.links) << int{row.type};
        EXPECT_EQ(get(r, cr::speed), row.speed) << int{row.type};
        EXPECT_EQ(get(r, cr::yaw), row.yaw) << int{row.type};
        // The sum is cast back to 16 bits because angles wrap at a full turn of 0x10000.
        EXPECT_EQ(get(r, cr::heading), row.jumps ? static_cast<uint16_t>(row.yaw + 0x1200) : 0) << int{row.type};
        EXPECT_EQ(get(r, cr::owner), row.jumps ? 0 : 5) << int{row.type};
    }
}

TEST_F(PlayerJump, AJumpFromALandingFacesTheStickAndAJumpOutAgainstTheSwimStops) {
    set(state, ps::action_heading, 0x2345);
    set(r, cr::landing_marker, 5);
    set(r, cr::heading, 0);
    step(true, true);
    EXPECT_EQ(get(r, cr::landing_marker), 0) << "the jump clears the landing";
    EXPECT_EQ(get(r, cr::yaw), 0x2345) << "and faces the stick";

    struct Row {
        uint16_t last;  // the swim's heading; 0 none
        bool stops;
    };
    // Stopped when the stick turns from the swim's heading by more than a quarter.
    for (const Row row : {Row{0x2345 + 0x4001, true}, Row{0x2345 + 0x4000, false}, Row{0x10000 + 0x2345 - 0x4001, true}, Row{0, false}}) {
        // Zeroing the whole player state removes the air phase and flags of the previous jump,
        // which would otherwise steer this one.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        set(state, ps::action_heading, 0x2345);
        set(state, ps::current_heading, row.last);
        set(r, cr::water, 1);
        set(r, cr::water_y, 50.0f);
        set(r, cr::link, 0);
        set(r, cr::speed, 6.0f);
        set(r, cr::landing_marker, 0);
        // Stopping also sets the landing marker to 0xFF, while a jump out that keeps its speed
        // leaves it at 0.
        step_with(button_a, button_a);
        EXPECT_EQ(get(r, cr::speed) == 0.0f, row.stops) << std::hex << row.last;
        EXPECT_EQ(get(r, cr::landing_marker), row.stops ? 0xFF : 0) << std::hex << row.last;
    }
}

// The kinds of jump from the floor, first match deciding. The start frame
// is 15 unless the kind starts its animation from frame 0.
TEST_F(PlayerJump, EachKindOfJumpTakesOffWithItsAnimationAndSpeeds) {
    // Distinct values make visible which entry a jump used. The first run rate belongs to the
    // ordinary run jump, the second to kind 33. The material factors scale the plain jump's 59:
    // 0.5 gives 29.5 on material 12, and 1.25 gives 73.75 on material 19.
    write_f32(jd::crouch_jump_rate, 0.75f);
    write_f32(jd::crouch_special_speed, 2.0f);
    write_f32(jd::crouch_special_gravity, 9.0f);
    write_f32(jd::run_jump_rates, 1.5f);
    write_f32(jd::run_jump_rates + 4, 1.75f);
    write_f32(jd::material_factors, 0.5f);
    write_f32(jd::material_factors + 4, 1.25f);
    // A `vy` of 0 means that the row does not check speed or gravity. A `height` of 80 marks the
    // kinds that leave the floor at once, while 0 marks those that only start an animation or a
    // crouch.
    struct Row {
        const char* what;
        std::function<void()> arrange;
        uint16_t held;
        uint32_t anim;
        float rate, blend, start, vy, gravity;
        uint8_t phase, marker, stance, motion;
        float height;  // the height above the floor after the jump
    };
    // On the special floor the crouch jump multiplies the existing vertical speed by 2, so -3
    // becomes -6, and bit 0x80 appears in the motion state. Running jumps enter the air phase at
    // 2, the standing one at 1.
    const Row rows[] = {
        {"sliding: the slide jump", [this] { set(state, ps::slide_state, 1); }, button_a, 633, 1.25f, 2.0f, 0.0f, 0.0f, 0.0f, 0,
         0xFF, 0xFF, 0, 0.0f},
        {"wobbling: its own start at once", [this] { set(state, ps::wobble_timer, 5); }, button_a, 67, 1.3f, 2.0f, 15.0f, 0.0f,
         0.0f, 0, 0xFF, 0xFF, 0, 0.0f},
        {"a special state", [this] { set(state, ps::special_state, 1); }, button_a, 50, 1.0f, 2.0f, 0.0f, 47.0f, 6.0f, 0, 0xFF,
         0, 1, 80.0f},
        {"Z held: the crouch jump", [] {}, button_a | pad_z, 235, 0.75f, 2.0f, 0.0f, 0.0f, 0.0f, 0, 23, 100, 1, 0.0f},
        {"Z on a special floor", [this] { write_u8(game::turning_data::surface_kind, 1); set(r, cr::speed_y, -3.0f); },
         button_a | pad_z, 235, 0.75f, 2.0f, 0.0f, -6.0f, 9.0f, 0, 23, 100, 0x81, 0.0f},
        {"Z with the context kind 7: a plain jump", [this] { set(state, ps::kind_request, 7); }, button_a | pad_z, 50, 1.0f,
         2.0f, 0.0f, 59.0f, 4.0f, 0, 0, 0, 2, 80.0f},
        {"standing: the plain jump", [] {}, button_a, 50, 1.0f, 2.0f, 0.0f, 59.0f, 4.0f, 1, 0, 0, 2, 80.0f},
        {"running: the run jump from frame 15", [this] { set(r, cr::speed, 12.0f); }, button_a, 55, 1.5f, 2.0f, 15.0f, 59.0f,
         4.0f, 2, 0, 0, 2, 80.0f},
        {"running with kind 33", [this] { set(r, cr::speed, 12.0f); set(state, ps::action_kind, 33); }, button_a, 414, 1.75f,
         2.0f, 15.0f, 59.0f, 4.0f, 2, 0, 0, 2, 80.0f},
        {"movement mode 1", [this] { set(state, ps::movement_mode, 1); }, button_a, 50, 1.0f, 2.0f, 0.0f, 40.0f, 4.0f, 1, 0, 0, 2,
         80.0f},
        {"floor material 12", [this] { set(r, cr::floor_word, 12u); }, button_a, 50, 1.0f, 2.0f, 0.0f, 29.5f, 4.0f, 1, 0, 0, 2,
         80.0f},
        {"floor material 19 while running", [this] { set(r, cr::floor_word, 19u); set(r, cr::speed, 12.0f); }, button_a, 50,
         1.5f, 2.0f, 15.0f, 73.75f, 4.0f, 2, 0, 0, 2, 80.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        write_u8(game::turning_data::surface_kind, 0);
        for (auto f : {cr::speed, cr::speed_y, cr::gravity, cr::floor_dist}) set(r, f, 0.0f);
        set(r, cr::floor_word, 0u);
        set(r, cr::landing_marker, 0);
        set(r, cr::landing_stance, 0);
        set(r, cr::motion_state, 0);
        set(r, cr::jump_lock, 0);
        // Must follow the resets, or they would wipe out the conditions the row sets up.
        row.arrange();
        // Z is only held, never pressed in this frame. The new press is A in every row.
        step_with(row.held, button_a);
        const test::DeclaredCall anim = started();
        EXPECT_EQ(anim.u32("id"), row.anim);
        EXPECT_FLOAT_EQ(anim.f32("rate"), row.rate);
        EXPECT_EQ(anim.f32("blend"), row.blend);
        EXPECT_EQ(anim.f32("start"), row.start);
        // Speed and gravity are compared together, because both are set at take-off and neither is
        // described by a row without a `vy`.
        if (row.vy != 0.0f) {
            EXPECT_FLOAT_EQ(get(r, cr::speed_y), row.vy);
            EXPECT_EQ(get(r, cr::gravity), row.gravity);
        }
        EXPECT_EQ(get(state, ps::air_mark), row.phase);
        EXPECT_EQ(get(r, cr::landing_marker), row.marker);
        EXPECT_EQ(get(r, cr::landing_stance), row.stance);
        EXPECT_EQ(get(r, cr::motion_state), row.motion);
        EXPECT_EQ(get(r, cr::floor_dist), row.height);
    }
}

TEST_F(PlayerJump, MovementModeTwoJumpsHighWithItsSoundAndStartsNoAnimation) {
    set(state, ps::movement_mode, 2);
    std::vector<uint32_t> resolved;  // the character, the cue word, the channel
    // The cue word is passed by address, so it is read inside the fake, while the call is still
    // running and the memory still holds it. The fake returns 1 through r2.
    neighbours.fake(game::fn::char_sound_resolve, [&](uint8_t* rd, recomp_context* c) {
        const test::DeclaredCall asked = neighbours.last(game::fn::char_sound_resolve);
        resolved = {asked.address("character"), game::read_u32(rd, asked.address("word")), asked.u32("channel")};
        c->r2 = 1;
    });
    step_with(button_a, button_a);
    EXPECT_EQ(resolved, (std::vector<uint32_t>{r, 2018, 1})) << "the jump's cue on channel 1";
    EXPECT_EQ(get(r, cr::speed_y), 80.0f);
    EXPECT_EQ(get(r, cr::landing_state), 5) << "a jump in a movement mode";
    // This mode returns without starting an animation, so the `started` helper, which expects
    // exactly one, cannot be used here.
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
    const auto sounds = neighbours.calls_to(game::fn::char_effect_sound);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u32("id"), 2018u);
}

TEST_F(PlayerJump, AtTheWaterSurfaceAJumpsOutBStrokesAndOtherwiseThePlayerSwims) {
    // Pairs of rates are told apart by value. A stroke near the surface uses the first stroke rate
    // and one under water the second. The idle swim uses its first rate, except just under the
    // surface, where the second applies.
    write_f32(jd::surface_gravity, 3.25f);
    write_f32(jd::stroke_rates, 1.1f);
    write_f32(jd::stroke_rates + 4, 1.2f);
    write_f32(jd::idle_swim_rates, 0.6f);
    write_f32(jd::idle_swim_rates + 4, 0.7f);
    write_f32(jd::swim_impulse_decay, 2.0f);
    struct Row {
        const char* what;
        std::function<void()> arrange;
        uint16_t held, pressed;
        uint32_t anim;
        float rate, blend, impulse;
        bool jumped_out;
    };
    // The impulse begins at 5. Resting and riding lose the decay of 2 and end at 3, while a stroke
    // replaces it with 15 near the surface or 23 deeper down. Jumping out clears it, and so does A
    // at a depth of 100, although that row stays in the water.
    const Row rows[] = {
        {"A near the surface jumps out", [this] { set(r, cr::water_y, 50.0f); }, button_a, button_a, 50, 1.0f, 0.0f, 0.0f, true},
        {"A more than 90 under the surface swims on", [this] { set(r, cr::water_y, 100.0f); }, button_a, button_a, 209, 0.6f,
         10.0f, 0.0f, false},
        {"moving at the surface strokes near it",
         [this] { set(r, cr::water_y, 50.0f); set(r, cr::speed, 3.0f); set(state, ps::at_surface, 1); }, 0, 0, 34, 1.1f, 9.0f,
         15.0f, false},
        {"B under water strokes deeper", [this] { set(r, cr::water_y, 100.0f); }, pad_b, pad_b, 206, 1.2f, 9.0f, 23.0f,
         false},
        {"resting just under the surface", [this] { set(r, cr::water_y, 60.0f); }, 0, 0, 204, 0.7f, 10.0f, 3.0f, false},
        {"riding another character", [this] { set(r, cr::water_y, 100.0f); set(r, cr::link, 104); }, 0, 0, 203, 0.6f, 7.0f,
         3.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        set(r, cr::water, 1);
        set(r, cr::link, 0);
        set(r, cr::speed, 0.0f);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::swim_impulse, 5.0f);
        set(state, ps::action_heading, 0x1234);
        row.arrange();
        step_with(row.held, row.pressed);
        const test::DeclaredCall anim = started();
        EXPECT_EQ(anim.u32("id"), row.anim);
        EXPECT_FLOAT_EQ(anim.f32("rate"), row.rate);
        EXPECT_EQ(anim.f32("blend"), row.blend);
        EXPECT_EQ(get(r, cr::swim_impulse), row.impulse);
        // The motion reset belongs to leaving the water and must not run for a player who keeps
        // swimming.
        EXPECT_EQ(neighbours.count(game::fn::player_reset_motion), row.jumped_out ? 1u : 0u);
        // The take-off speed of 46 is lower than the floor jump's 59, and the gravity comes from
        // the surface entry. The player also turns to the stick's heading at once.
        if (row.jumped_out) {
            EXPECT_EQ(get(r, cr::speed_y), 46.0f);
            EXPECT_EQ(get(r, cr::gravity), 3.25f);
            EXPECT_EQ(get(r, cr::motion_state), 2);
            EXPECT_EQ(get(r, cr::brake_scale), 12);
            EXPECT_EQ(get(state, ps::air_mark), 1);
            EXPECT_EQ(get(r, cr::yaw), 0x1234);
        }
        EXPECT_EQ(neighbours.count(game::fn::player_action_dispatch), 0u) << "no held kind: no dispatch";
    }
    // A held kind still runs the dispatch, forced and without buttons.
    set(state, ps::action_kind, 5);
    step_with(pad_b, pad_b);
    EXPECT_EQ(args_of(game::fn::player_action_dispatch, 5), (Calls{{r, 0, 0, bits(0.0f), 1}}));
}

// A ledge state of 1 is hanging. Letting go or climbing off by the stick ends it with 0, and A
// moves on to 2. While the catch is still running, the stick has no effect and the state stays at
// 1.
TEST_F(PlayerJump, AHangingPlayerClimbsUpLetsGoOrPullsUp) {
    write_f32(jd::ledge_climb_rate, 1.4f);
    struct Row {
        const char* what;
        int8_t stick_y;
        uint16_t pressed;
        uint8_t catching;
        uint32_t anim;
        float rate;
        uint8_t ledge_after;
        float gravity;
    };
    // With A and stick up together the pull-up decides the animation and the ledge state, yet
    // gravity is 5 and not the untouched 1, so the stick's part is still applied.
    const Row rows[] = {
        {"stick up climbs", 60, 0, 0, 234, 1.4f, 0, 5.0f},
        {"stick down lets go", -60, 0, 0, 56, 1.0f, 0, 3.5f},
        {"A pulls up", 0, button_a, 0, 64, 3.0f, 2, 1.0f},
        {"A pulls up even with the stick up", 60, button_a, 0, 64, 3.0f, 2, 5.0f},
        {"catching: the stick does nothing", 60, 0, 1, 0, 0.0f, 1, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set(r, cr::ledge_state, 1);
        set(r, cr::gravity, 1.0f);
        set(state, ps::ledge_catch, row.catching);
        step_with(0, row.pressed, row.stick_y);
        EXPECT_EQ(get(r, cr::ledge_state), row.ledge_after);
        EXPECT_EQ(get(r, cr::gravity), row.gravity);
        // These rows expect no start, so they must skip `started`, which fails without one.
        if (row.anim == 0) {
            EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
            continue;
        }
        const test::DeclaredCall anim = started();
        EXPECT_EQ(anim.u32("id"), row.anim);
        EXPECT_FLOAT_EQ(anim.f32("rate"), row.rate);
        EXPECT_EQ(anim.f32("blend"), 4.0f);
    }
    EXPECT_EQ(neighbours.count(game::fn::player_action_dispatch), 0u) << "a hang runs no dispatch";
}

// Covers two presses of A that depend on the surroundings: leaving a pole, and diving from the
// air.
TEST_F(PlayerJump, AClimbOffTurnsAroundWhenSlowAndADiveNeedsDeepWater) {
    write_f32(jd::climb_off_rate, 0.9f);
    write_f32(jd::climb_off_gravity, 2.5f);
    write_f32(jd::climb_off_speed, 0.5f);
    // Off a pole: slow, so the player turns round.
    set(state, ps::on_pole, 1);
    set(state, ps::ladder_still, 1);
    set(state, ps::action_heading, 0x1000);
    set(r, cr::floor_dist, 30.0f);
    set(r, cr::speed_target, 2.0f);
    step_with(button_a, button_a);
    EXPECT_EQ(started().u32("id"), 55u);
    // Half a turn is 0x8000, so the stick heading of 0x1000 becomes 0x9000 for both the movement
    // and the facing.
    EXPECT_EQ(get(r, cr::heading), 0x9000);
    EXPECT_EQ(get(r, cr::yaw), 0x9000);
    EXPECT_EQ(get(r, cr::speed), 16.0f);
    EXPECT_EQ(get(r, cr::speed_y), 40.0f);
    EXPECT_EQ(get(r, cr::gravity), 2.5f);
    EXPECT_EQ(get(state, ps::ladder_still), 0);
    EXPECT_EQ(neighbours.count(game::fn::rope_release), 1u) << "off a pole";

    // The dive: in the air above water more than 100 deep.
    struct Row {
        const char* what;
        float height, water, floor;
        bool dives;
    };
    // Depth is the water height minus the floor height. With the surface at 0, a floor at -101 is
    // deep enough and -100 is not. Height above the floor counts too: 60 dives and 55 does not,
    // even over very deep water.
    for (const Row& row : {Row{"deep water", 60.0f, 0.0f, -101.0f, true}, Row{"shallow water", 60.0f, 0.0f, -100.0f, false},
                           Row{"too low", 55.0f, 0.0f, -500.0f, false}, Row{"no water", 60.0f, -32768.0f, -500.0f, false}}) {
        SCOPED_TRACE(row.what);
        // Also clears the pole flag from the first half, so the press is not taken as another
        // climb off.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        set(r, cr::floor_dist, row.height);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::water_y, row.water);
        set(r, cr::floor_y, row.floor);
        set(r, cr::pos[1], 7.0f);
        set(r, cr::landing_marker, 0);
        set(r, cr::fall_start_y, 0.0f);
        step_with(button_a, button_a);
        // A marker of 120 records the dive. Rows that do not dive must leave it at 0 and start no
        // animation.
        EXPECT_EQ(get(r, cr::landing_marker), row.dives ? 120 : 0);
        EXPECT_EQ(neighbours.count(game::fn::char_set_animation), row.dives ? 1u : 0u);
        if (row.dives) {
            EXPECT_EQ(started().u32("id"), 59u);
            EXPECT_EQ(get(r, cr::gravity), 6.0f);
            // The fall is measured from where the dive begins, so the start height takes the
            // player's own y of 7.
            EXPECT_EQ(get(r, cr::fall_start_y), 7.0f);
        }
    }
}

} // namespace
