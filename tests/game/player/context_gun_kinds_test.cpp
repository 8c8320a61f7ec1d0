/*
 * Drives the machine through the kinds that hold a gun: drawing, firing, reloading, aiming, moving
 * while firing and putting away. A test usually places the player in the held state directly, runs
 * one call and compares the animation id, the clip or counters and the calls recorded by the
 * fakes. Random choices are scripted ahead of the call, so each draw picks a known sound or swing.
 * Many tests loop over a table on one player, so state that a case does not rewrite carries into
 * the next.
 */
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

// Adds scripted random draws and a log of command words to the context fixture, with the
// neighbours of the held kinds already faked.
class GunKinds : public test::ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        // Built here rather than with the fixture because it works on the neighbours, which the
        // calls above have just set up.
        draws.emplace(neighbours);
    }
    // Jumps straight to phase 2, the held state, without running a draw. It leaves the clip,
    // jump_lock, owner and button history alone, so a looping test resets those itself.
    void held(uint8_t kind, uint16_t anim) {
        set(state, ps::action_kind, kind);
        set(state, ps::action_phase, 2);
        playing(anim);
    }

    // The command word in effect at each call of the command routine.
    const std::vector<uint32_t>& watch_command_words() {
        // Replaces the plain recording fake from the set-up. The word has to be read during the
        // call, since the machine can write another one before it returns.
        neighbours.fake(game::fn::command_routine_call, [this](uint8_t* rd, recomp_context*) {
            command_words.push_back(game::read_u32(rd, game::character_frame::current_command_word));
        });
        // A reference to the member, so a test can fetch it once and still see later entries, and
        // clearing command_words empties it too.
        return command_words;
    }

    std::optional<test::RandomDraws> draws;
    std::vector<uint32_t> command_words;
};

// For kind 9, kind_timer holds the rounds left. The draw sets it to 60 whatever it held, here 3,
// and so does each reload, whether it starts from an empty clip or from A with 25 left.
TEST_F(GunKinds, TheClipOf60IsRefilledByTheDrawAndEveryReload) {
    set(state, ps::kind_timer, 3);
    EXPECT_EQ(press(9), 123u);
    EXPECT_EQ(get(state, ps::kind_timer), 60);

    struct Case {
        const char* name;
        int16_t clip;
        uint32_t pressed;
        // Z in last_buttons while this call holds nothing means Z was let go on this very call.
        bool z_before;
        // How many times the release effect must run. An empty clip gives one even with no Z
        // before it, while A with rounds left gives one only if Z has just been released.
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

// The positions show the conversion to integers: -12.7 becomes -12 and 40.2 becomes 40, both cut
// towards zero, while 70000 does not fit in 16 bits and becomes 70000 - 65536 = 4464.
TEST_F(GunKinds, ABurstsStartSoundPlaysOnItsFirstCallOnly) {
    held(9, 0);
    set(state, ps::kind_timer, 60);
    set(r, cr::type, 128);
    set(r, cr::pos[0], -12.7f);
    set(r, cr::pos[1], 40.2f);
    set(r, cr::pos[2], 70000.0f);  // kept as its low 16 bits, sign-extended
    // A draw divisible by four lets the shooter shout, so 4 produces the second sound as well as
    // the burst.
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
    // Animation 124 has to be written by hand because its start was only recorded. With it
    // playing, the machine takes the burst as already running.
    playing(124);
    EXPECT_EQ(run(9, {.held = button_z | button_r}), 124u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u) << "the loop plays no new start";

    // Type 59 shouts from its own four; other types never, and only one burst in four.
    struct Voice {
        uint8_t type;
        uint32_t draw;
        Calls asked;
    } voices[] = {{59, 8, {{1347, 4}}}, {59, 9, {}}, {60, 0, {}}};
    for (const Voice& v : voices) {
        neighbours.clear_calls();
        // Drops the draws and the count of the previous case, so the count checked below covers
        // one run only.
        draws->clear();
        playing(0);
        set(r, cr::type, v.type);
        // Type 60 must not draw at all, so nothing is scripted for it and the count must stay 0.
        // For type 59 the draw 8 is divisible by four and asks for a voice, while 9 is not and
        // stays silent.
        if (v.type != 60) draws->script_u32({v.draw});
        run(9, {.held = button_z | button_r});
        EXPECT_EQ(args_of(game::fn::sound_random_id, 2), v.asked) << int{v.type} << " " << v.draw;
        EXPECT_EQ(draws->u32_draws(), v.type == 60 ? 0u : 1u) << int{v.type};
    }
}

// With type word 1, B turns the player instead of putting the gun away. The side of x = 0 picks
// the turn: -5 gives animation 527 and heading 0, 5 gives 526 and heading 0x8000. Type word 2 gets
// neither and keeps heading 0x1234.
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
    // Only the room changes here; the held gun and type word come from the last case. The same
    // press now puts the gun away with 125 and clears the kind.
    write_u32(game::control_data::current_room, 53);
    EXPECT_EQ(press(9), 125u);
    EXPECT_EQ(get(state, ps::action_kind), 0);
}

// While Z is held, each call first raises the rate by 10 per tick and then adds rate x ticks to
// the spin, which is kept in recoil_counter. The fourth frame finds 240, beyond 175, so it counts
// 175 + 80 x 2 = 335, and the fifth gives 175 + 120 x 4 = 655.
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
    // The last frame's 4 ticks still apply, so a rate of 4000 would carry the spin far beyond the
    // limit, and the result is held at 7680.
    run(56, {.held = button_z});
    EXPECT_EQ(get(state, ps::recoil_counter), 7680);

    set(state, ps::last_buttons, button_z);
    // Z is in last_buttons but no longer held, so this call is the release: it clears the spin and
    // its rate and spawns one effect.
    run(56, {.pressed = button_b});
    EXPECT_EQ(get(state, ps::recoil_counter), 0);
    EXPECT_EQ(get(state, ps::spin_rate), 0);
    EXPECT_EQ(args_of(game::fn::player_effect_spawn, 5), (Calls{{r, 5, 120, 255, 1}})) << "the release";
}

// Follows one gun through draw, reload, shot and put-away, so each part starts from the state the
// previous one left.
TEST_F(GunKinds, TheThirtyShotGunReloadsOnlyOnTheFloor) {
    set(state, ps::kind_timer, 0);
    EXPECT_EQ(press(57), 494u);
    EXPECT_EQ(get(state, ps::kind_timer), 30);

    held(57, 0);
    set(state, ps::kind_timer, 0);
    set(r, cr::floor_dist, 8.0f);
    // Off the floor an empty clip does not reload, even with B pressed, and the count stays 0.
    EXPECT_EQ(run(57, {.pressed = button_b, .height = 8.0f}), 0u);
    EXPECT_EQ(get(state, ps::kind_timer), 0) << "the request stays";
    set(r, cr::floor_dist, 0.0f);
    // No button is needed this time: the clip is still empty and the player is back on the floor,
    // which is enough to reload.
    EXPECT_EQ(run(57, {}), 542u);
    EXPECT_EQ(get(state, ps::kind_timer), 30);

    neighbours.clear_calls();
    playing(0);
    set(r, cr::id, 9);
    // The draw is added to the first shot sound, so 1 gives 755 + 1 = 756.
    draws->script_u32({1});
    EXPECT_EQ(run(57, {.pressed = button_z}), 491u);
    EXPECT_EQ(args_of(game::fn::sound_stop_positional_by_owner, 3), (Calls{{game::fn::sound_noop_callback.address, r, 9}}));
    EXPECT_EQ(args_of(game::fn::sound_play_at_position, 1), (Calls{{756}}));

    // Neither reloading nor firing, B puts it away at its own speed.
    write_f32(cd::kind57_away_speed, 0.625f);
    neighbours.clear_calls();
    // The shot's animation is taken off and jump_lock cleared before the put-away, since a busy
    // jump_lock makes the start service refuse.
    playing(0);
    set(r, cr::jump_lock, 0);
    EXPECT_EQ(run(57, {.pressed = button_b}), 495u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation).back().f32("rate"), 0.625f);
}

// Both offsets move towards the stick's target by a bounded step per call. With the stick at 100,
// yaw goes down by 600 each time. Pitch heads for 0 from 1000 by 300 a call, reaching 100 after
// three; the fourth stops at 0 instead of overshooting to -200.
TEST_F(GunKinds, TheStickMovesKind9sAimOffsetsAtABoundedRate) {
    held(9, 0);
    set(state, ps::kind_timer, 60);
    set(state, ps::kind9_aim_offset[1], 1000);
    write_u8(pad + 2, 100);
    // The stick axis is a signed byte in pad memory, so -18 is stored as its two's complement
    // byte.
    write_u8(pad + 3, static_cast<uint8_t>(-18));  // 32 x -18 + 576 = 0
    for (const int16_t yaw : {-600, -1200, -1800}) {
        run(9, {});
        EXPECT_EQ(get(state, ps::kind9_aim_offset[0]), yaw);
    }
    EXPECT_EQ(get(state, ps::kind9_aim_offset[1]), 100);
    run(9, {});
    EXPECT_EQ(get(state, ps::kind9_aim_offset[1]), 0);
}

// The spawn belongs to the call that starts animation 231. Once 231 is playing, holding Z
// continues the burst without another spawn. The 9 passed to the spawn is that function's own kind
// argument, not the gun's action kind, which is 21.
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

// The counter winds only while Z is held and the character's anim_speed is below the limit, set to
// 1 here. A shout comes when the high byte changes: 0x00F0 + 133 = 0x0175 crosses 256 and shouts,
// while 0x0010 + 133 = 0x0095 does not.
TEST_F(GunKinds, Kind9sSpecialModeWindsACounterThatShoutsAtEvery256) {
    write_f32(cd::kind9_special_limit, 1.0f);
    const std::vector<uint32_t>& words = watch_command_words();
    struct Case {
        const char* name;
        uint16_t counter;
        uint32_t held;
        float time_scale;
        std::initializer_list<uint32_t> draws;
        // When it is not winding, only the low byte changes: 0x1281 becomes 0x1203, so 0x81 turns
        // into 0x03 and the 0x12 above it stays.
        uint16_t after;  // 4 x frame_step 100 / 3 = 133 a call while it winds
        // The word seen during the command call is 19 when the counter moves from 0x00F0 to
        // 0x0175, and 20 when it moves from 0x01F0 to 0x0275.
        std::vector<uint32_t> words;
        Calls shots, later;
    } cases[] = {
        {"crossing bit 8", 0x00F0, button_z, 0.5f, {1, 8}, 0x0175, {19}, {{758, r, 32000, 500, 1000}},
         {{1485, r, 24000, 500, 1000, 60}}},
        {"crossing into bit 9", 0x01F0, button_z, 0.5f, {0, 3}, 0x0275, {20}, {{757, r, 32000, 500, 1000}}, {}},
        {"within one 256", 0x0010, button_z, 0.5f, {}, 0x0095, {}, {}, {}},
        {"without Z the low byte shifts up", 0x1281, 0, 0.5f, {}, 0x1203, {}, {}, {}},
        {"at the time scale limit too", 0x1281, button_z, 1.0f, {}, 0x1203, {}, {}, {}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        command_words.clear();
        held(9, 0);
        set(state, ps::kind_timer, 60);
        set(state, ps::special_mode, 1);
        set(state, ps::special_counter, c.counter);
        set(r, cr::anim_speed, c.time_scale);
        // A crossing takes two draws. The first is added to sound 757, so 1 plays 758 and 0 plays
        // 757. The second decides on the delayed sound: 8 in the first case queues 1485.
        draws->script_u32(c.draws);
        run(9, {.held = c.held});
        EXPECT_EQ(get(state, ps::special_counter), c.after) << c.name;
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), c.words.size()) << c.name;
        if (!c.words.empty()) {
            // By the end of the run the command word no longer holds 19 or 20, which is why the
            // watcher copies it at the time of the call.
            EXPECT_EQ(read_u32(game::character_frame::current_command_word), 0xFF0306E0u) << c.name;
        }
        EXPECT_EQ(args_of(game::fn::sound_play_character_once, 5), c.shots) << c.name;
        EXPECT_EQ(args_of(game::fn::sound_play_character_once_later, 6), c.later) << c.name;
        EXPECT_EQ(draws->unused(), 0u) << c.name;
        EXPECT_EQ(neighbours.count(game::fn::player_aim_steer), 0u) << c.name << ": the special mode steers nothing";
    }
}

// A forced end plays the put-away animation only when the player stands free on the floor.
// Carried, hit, in the air or with 125 already playing, the gun is taken away at once. At a room
// start the phase decides: 2 equips the gun again, while 3 finishes the put-away.
TEST_F(GunKinds, Kind9IsPutAwayInWaterOnForcedEndsAndAtARoomStart) {
    write_f32(cd::kind9_away_speed, 0.625f);
    struct Case {
        const char* name;
        uint8_t water, owner, hold, phase;
        float height;
        uint16_t playing;
        bool forced;
        uint8_t room_start;
        size_t equips, unequips;
        uint32_t anim;
    } cases[] = {
        {"in water", 1, 0, 0, 2, 0.0f, 0, false, 0, 0, 1, 0},
        {"forced while carried", 0, 1, 0, 2, 0.0f, 0, true, 0, 0, 1, 0},
        {"forced while hit", 0, 0, 5, 2, 0.0f, 0, true, 0, 0, 1, 0},
        {"forced in the air", 0, 0, 0, 2, 4.0f, 0, true, 0, 0, 1, 0},
        {"forced on the floor puts it away", 0, 0, 0, 2, 0.0f, 0, true, 0, 0, 0, 125},
        {"forced while already putting it away", 0, 0, 0, 2, 0.0f, 125, true, 0, 0, 1, 0},
        {"a room start while held equips again", 0, 0, 0, 2, 0.0f, 0, false, 2, 1, 0, 0},
        {"a room start while put away unequips", 0, 0, 0, 3, 0.0f, 0, false, 2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(9, c.playing);
        set(state, ps::action_phase, c.phase);
        set(state, ps::kind_timer, 60);
        set(r, cr::water, c.water);
        set(r, cr::owner, c.owner);
        set(r, cr::action_hold, c.hold);
        set(r, cr::floor_dist, c.height);
        write_u8(cd::room_start_frames, c.room_start);
        run(9, {.held = button_z, .height = c.height, .forced = c.forced ? 1u : 0u});
        EXPECT_EQ(neighbours.count(game::fn::player_equip_kind9), c.equips) << c.name;
        EXPECT_EQ(neighbours.count(game::fn::player_unequip), c.unequips) << c.name;
        if (c.anim != 0) {
            const auto started = neighbours.calls_to(game::fn::char_set_animation);
            ASSERT_EQ(started.size(), 1u) << c.name;
            EXPECT_EQ(started[0].u32("id"), c.anim) << c.name;
            EXPECT_EQ(started[0].f32("rate"), 0.625f) << c.name;
        }
    }
}

// Each gun goes through three situations on the same player: a draw, a forced end while carried,
// and a hit. Kind 9 is left out of the loop because its forced end goes through the unequip
// function; its hit is checked at the end.
TEST_F(GunKinds, EveryOtherGunDrawsAtItsSpeedIsDroppedWhenCarriedAndKeptWhenHit) {
    write_f32(cd::kind56_draw_speed, 0.25f);
    write_f32(cd::kind55_draw_speed, 0.375f);
    write_f32(cd::kind57_draw_speed, 0.125f);
    struct Gun {
        uint8_t kind;
        uint16_t draw;
        float speed;
        // The attachment set that has to be detached when the gun is dropped.
        uint32_t set;
    } guns[] = {{56, 477, 0.25f, 123}, {57, 494, 0.125f, 130}, {55, 503, 0.375f, 133}, {21, 360, 1.0f, 75}};
    for (const Gun& g : guns) {
        neighbours.clear_calls();
        set(state, ps::action_kind, 0);
        set(state, ps::action_phase, 0);
        playing(0);
        set(r, cr::jump_lock, 0);
        // The kind, phase, animation and jump_lock were reset above because the previous gun left
        // its own values there, and the start service would refuse on some of them.
        EXPECT_EQ(press(g.kind), g.draw) << int{g.kind};
        EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation).back().f32("rate"), g.speed) << int{g.kind};

        neighbours.clear_calls();
        held(g.kind, 0);
        set(r, cr::owner, 1);
        // With an owner set, the forced end detaches the gun's set and returns the phase to 0
        // without a put-away.
        run(g.kind, {.forced = 1});
        EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, g.set}})) << int{g.kind};
        EXPECT_EQ(get(state, ps::action_phase), 0) << int{g.kind};
        set(r, cr::owner, 0);

        neighbours.clear_calls();
        held(g.kind, 0);
        set(state, ps::kind_timer, 30);
        // Z is held and the clip has rounds, so the absence of any aim steering comes from the hit
        // alone.
        run(g.kind, {.held = button_z, .hit = 1});
        EXPECT_EQ(get(state, ps::action_kind), g.kind) << "a hit keeps the gun";
        EXPECT_EQ(neighbours.count(game::fn::player_aim_steer), 0u) << int{g.kind};
    }
    neighbours.clear_calls();
    held(9, 0);
    set(state, ps::kind_timer, 30);
    run(9, {.held = button_z, .hit = 1});
    EXPECT_EQ(get(state, ps::action_kind), 9) << "kind 9 too";
    EXPECT_EQ(neighbours.count(game::fn::player_aim_steer), 0u);
}

// The wanted speed decides between walking and running, while the actual speed sets the playback
// rate. Kind 56 running at 11 gets 11 / 22 + its base of 0.25 = 0.75. Kind 21 uses animation 555
// both ways and changes only the base it adds.
TEST_F(GunKinds, FiringWhileMovingWalksOrRunsAndTurnsTheAimWithTheBody) {
    write_f32(cd::kind9_run_base, 0.5f);
    write_f32(cd::kind56_run_base, 0.25f);
    write_f32(cd::kind21_walk_base, 0.125f);
    write_f32(cd::kind21_run_base, 0.75f);
    struct Case {
        const char* name;
        uint8_t kind;
        float speed, wanted;
        uint32_t held;
        uint32_t anim;
        float anim_speed;
        // 3 means the aim turns with the body, and aim_turn is then cleared. With R held the aim
        // stays, so aim_turn keeps 77; kind 9 sets the boost to 0, while kind 56 leaves the 9
        // written before the run.
        uint8_t turn_boost;
    } cases[] = {
        {"kind 9 walking", 9, 11.0f, 10.0f, button_z, 525, 1.0f, 3},
        {"kind 9 running", 9, 13.0f, 20.0f, button_z, 568, 13.0f / 22.0f + 0.5f, 3},
        {"kind 9 running with R keeps the aim", 9, 13.0f, 20.0f, button_z | button_r, 568, 13.0f / 22.0f + 0.5f, 0},
        {"kind 56 walking", 56, 11.0f, 10.0f, button_z, 595, 1.0f, 3},
        {"kind 56 running", 56, 11.0f, 25.0f, button_z, 596, 0.25f + 0.5f, 3},
        {"kind 56 with R", 56, 11.0f, 25.0f, button_z | button_r, 596, 0.75f, 9},
        {"kind 21 walking", 21, 16.0f, 10.0f, button_z, 555, 1.0f + 0.125f, 3},
        {"kind 21 running", 21, 11.0f, 20.0f, button_z, 555, 0.5f + 0.75f, 3},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(c.kind, 0);
        set(state, ps::kind_timer, 60);
        set(state, ps::turn_boost, 9);
        set(state, ps::aim_turn, 77);
        set(r, cr::speed, c.speed);
        set(r, cr::speed_target, c.wanted);
        set(r, cr::hover_mark, 0);
        run(c.kind, {.held = c.held});
        const auto started = neighbours.calls_to(game::fn::char_set_animation);
        ASSERT_EQ(started.size(), 1u) << c.name;
        EXPECT_EQ(started[0].u32("id"), c.anim) << c.name;
        EXPECT_EQ(started[0].f32("rate"), c.anim_speed) << c.name;
        EXPECT_EQ(get(state, ps::turn_boost), c.turn_boost) << c.name;
        EXPECT_EQ(get(state, ps::aim_turn), c.turn_boost == 3 ? 0 : 77) << c.name;
        // Kind 21 writes 80 and kind 9 writes 55, while kind 56 leaves the 0 set before the run.
        EXPECT_EQ(get(r, cr::hover_mark), c.kind == 21 ? 80 : c.kind == 9 ? 55 : 0) << c.name;
    }
}

TEST_F(GunKinds, TheThirtyShotGunFiredWhileMovingKeepsItsAnimationAndCues83) {
    const std::vector<uint32_t>& words = watch_command_words();
    held(57, 0);
    set(state, ps::kind_timer, 30);
    set(r, cr::speed, 6.0f);
    set(r, cr::camera, 0x80702000);
    draws->script_u32({0, 5});  // 755, then 747 + 5 % 3
    // 999 keeps the current animation, yet the shot still happens: the checks below expect its
    // cue, its sound and a delayed sound 30 later, 747 + 5 % 3 = 749.
    EXPECT_EQ(run(57, {.pressed = button_z}), 999u);
    EXPECT_EQ(words, (std::vector<uint32_t>{83}));
    EXPECT_EQ(args_of(game::fn::sound_play_at_position, 1), (Calls{{755}}));
    EXPECT_EQ(args_of(game::fn::sound_play_character_effect_later, 6), (Calls{{749, r, 32000, 100, 120, 30}}));
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
}

// A swing needs a fresh press of Z, a cooldown of 0 and the draw animation 503 finished. The draw
// picks the swing: 4 is divisible by four and gives 565, while 2 gives 500. Either one sets the
// cooldown to 120.
TEST_F(GunKinds, TheMeleeGunSwingsOnZOnceItsCooldownIsOver) {
    write_f32(cd::kind55_away_speed, 0.5f);
    struct Case {
        const char* name;
        uint32_t pressed;
        uint16_t playing, cooldown;
        std::initializer_list<uint32_t> draws;
        uint32_t anim;
        uint16_t cooldown_after;
    } cases[] = {
        {"a swing", button_z, 0, 0, {2}, 500, 120},
        {"the other swing one time in four", button_z, 0, 0, {4}, 565, 120},
        {"not while drawing", button_z, 503, 0, {}, 0, 0},
        {"not during the cooldown", button_z, 0, 5, {}, 0, 5},
        {"B puts it away", button_b, 0, 0, {}, 504, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        held(55, c.playing);
        set(state, ps::fire_cooldown, c.cooldown);
        set(r, cr::landing_marker, 0);
        draws->script_u32(c.draws);
        EXPECT_EQ(run(55, {.pressed = c.pressed}), c.anim) << c.name;
        EXPECT_EQ(get(state, ps::fire_cooldown), c.cooldown_after) << c.name;
        // The marker tells a real start from a refusal: it becomes 255 when an animation starts
        // and keeps its 0 otherwise.
        EXPECT_EQ(get(r, cr::landing_marker), c.anim == 0 ? 0 : 255) << c.name;
        if (c.anim == 504) {
            EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation).back().f32("rate"), 0.5f);
        }
        // Only the two swings leave the cooldown at 120, and they must cut in without blending.
        if (c.cooldown_after == 120) {
            EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation).back().f32("blend"), 0.0f) << c.name;
        }
        EXPECT_EQ(draws->unused(), 0u) << c.name;
    }
}

// The second pair holds Z while draw animation 360 plays. Firing is not possible yet, so B wins
// and nothing is spawned.
TEST_F(GunKinds, TheSpawningGunIsPutAwayWithoutZOrWhileDrawing) {
    for (const auto& [held_buttons, anim] : {std::pair<uint32_t, uint16_t>{0, 0}, {button_z, 360}}) {
        neighbours.clear_calls();
        held(21, anim);
        EXPECT_EQ(run(21, {.held = held_buttons, .pressed = button_b}), 228u) << anim;
        EXPECT_EQ(neighbours.count(game::fn::spawn_kind_at), 0u) << anim;
    }
}

TEST_F(GunKinds, EquippingKind9AndTakingItAway) {
    // Calls the real function directly, so the fake placed at its address in the set-up does not
    // take part. Equipping skips the draw: the gun is in phase 2 at once with a full clip and both
    // attachments.
    call(game::player_equip_kind9, r);
    EXPECT_EQ(get(state, ps::action_kind), 9);
    EXPECT_EQ(get(state, ps::action_phase), 2);
    EXPECT_EQ(get(state, ps::kind_timer), 60);
    EXPECT_EQ(args_of(game::fn::char_attach, 2), (Calls{{r, 29}, {r, 30}}));
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (Calls{{r, 127}}));
    // Must undo everything the equip did, detaching the same two sets, 29 and 30, and leaving
    // jump_lock free for the next start.
    call(game::player_unequip, r);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::jump_lock), 0);
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 29}, {r, 30}}));
}

} // namespace context_gun_kinds_test
