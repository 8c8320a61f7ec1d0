// Event handlers that start effects, fire weapons and change state, run on
// planted characters with every neighbour routine recorded.
#include <array>
#include <bit>
#include <tuple>

#include "game/attach_effects/bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/ground_impacts.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block4/attachment_guns.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/glow_streaks.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/command_setters.h"
#include "game/char_behaviours/contact_callbacks.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/char_behaviours/joint_cues.h"
#include "game/char_behaviours/launched_items.h"
#include "game/char_behaviours/motion_setters.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/char_behaviours/player_handlers.h"
#include "game/char_behaviours/state_handlers.h"
#include "game/char_behaviours/weapon_fire.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/player_life.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/effects/template_effects.h"
#include "game/emitters/char_effect_dot.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/drip_emitters.h"
#include "game/emitters/shard_burst.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/impact_effects.h"
#include "game/frame.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/menus/screen_fades.h"
#include "game/spray_effects/char_spray_emitter.h"
#include "game/spray_effects/holder_hooks.h"
#include "game/spray_effects/spray_debris.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/quiet_routines.h"
#include "game/type_effects/spawn_by_type.h"
#include "support/game_neighbours.h"
#include "support/handler_harness.h"

namespace event_handlers_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;

// Not slot 0, whose record several handlers use as the player no matter which character runs them.
constexpr uint32_t slot = 3;
// The first cell holds the address of the camera records and the second the index of the current
// one; a camera's address is the first plus the index times camera_size.
constexpr vaddr camera_records = 0x800DBFF0, current_camera = 0x800BE9E8;
constexpr vaddr cameras = 0x80500000;
constexpr uint32_t camera_size = 2464;

// Plants a type 30 character in slot 3 and runs handlers by address with a command word and an
// event kind. What a handler did is read from the recorded neighbour calls, from the random draws
// and from memory. Many arguments point into the handler's own stack frame, so fakes that need the
// data behind them copy it during the call.
class EventHandlers : public HandlerHarness {
protected:
    void SetUp() override {
        HandlerHarness::SetUp();
        c = plant(slot, 30);
    }

    // Joint matrices for the character: identity rotations, joint j at (j, 0, 0).
    void give_joints() {
        // Each matrix takes 64 bytes. Elements 0, 5, 10 and 15 are 1, and the word at 0x30 is the
        // x translation, so joint 5 sits at (5, 0, 0) and a mixed-up joint gives another point.
        const vaddr joints = 0x80400000;
        for (uint32_t j = 0; j < 24; j++) {
            for (int i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(joints + 64 * j + 0x30, static_cast<float>(j));
        }
        // Until this pointer is set the character counts as having no joint matrices, which some
        // tests use to check that a cue then does nothing.
        write_u32(c + cr::joints, joints);
    }

    // Runs one handler and returns the calls it made, so an empty list means that it reached no
    // neighbour.
    std::vector<CallWords> ran(vaddr handler, uint32_t word = 0, uint32_t kind = 0) {
        run(handler, word, kind);
        return calls_like({});
    }

    // Tests that plant the slot again assign it anew; the address for a slot stays the same, but
    // the record's contents start over.
    vaddr c = 0;
};

struct Forward {
    vaddr handler;
    uint32_t kind;
    std::vector<CallWords> calls;  // "c" is filled in below
};

// C and CAM are placeholders for addresses that the table cannot name as constants; they are
// swapped for the real ones before the comparison. W is no placeholder: it is the command word
// that each row is run with, so a row that lists it expects the word to be handed on unchanged.
constexpr uint32_t C = 0xC0C0C0C0, W = 0x00012345, CAM = 0xCA0CA000;

TEST_F(EventHandlers, ForwardersCallTheirRoutinesWithTheirArgumentsInOrder) {
    // Values that handlers read from the record or from game data and hand on. They differ from
    // one another, so the rows that expect 9, 7, 5 and 2.5 show which cell each argument came
    // from.
    write_u8(c + 0x85, 9);  // the shake parameter
    write_u8(0x80088BB0, 7);
    write_u8(0x80088B90, 5);
    write_f32(0x80099F30, 2.5f);
    write_u32(camera_records, cameras);
    // Index 1 rather than 0, so the expected camera lies one record size behind the start and an
    // ignored index would show.
    write_u32(current_camera, 1);
    // Most rows run with kind 0. Where the kind matters, the argument is counted from it: for
    // 0x15070690 kind 64 gives 64 - 62 = 2, and kind 60 gives -2, which as a byte is 254.
    const std::vector<Forward> table = {
        {0x1506F524, 0, {{game::fn::msg_send_type2_code8.address, {C}}}},
        {0x1506F8C0, 0, {{game::fn::empty_callback_b.address, {}}}},
        {0x1506FBE8, 0, {{game::fn::surface_handler_effect.address, {C, 70, 255, 0}}}},
        {0x1506FC1C, 0, {{game::fn::surface_handler_effect.address, {C, 40, 255, 0}}}},
        {0x1506FC50, 0, {{game::fn::trail_pair_cancel.address, {}}}},
        {0x1506FC74, 0, {{game::fn::trail_pair_delay_start.address, {C}}}},
        {0x1506FC9C, 0, {{game::fn::char_joint_ring_burst.address, {C, 255}}}},
        {0x1506FCC8, 0, {{game::fn::joint_stream_create.address, {C, 6, 255, 0}}}},
        {0x1506FCFC, 0, {{game::fn::joint_stream_create.address, {C, 5, 255, 0}}}},
        {0x1506FDF0, 0, {{game::fn::char_ground_debris.address, {C, 0}}}},
        {0x1506FE1C, 0, {{game::fn::char_ground_debris.address, {C, 1}}}},
        {0x1506FE48, 0, {{game::fn::char_ground_debris.address, {C, 0}}}},
        {0x1506FE74, 0, {{game::fn::char_ground_debris.address, {C, 1}}}},
        {0x1506FEA0, 0, {{game::fn::char_ground_debris.address, {C, 2}}}},
        {0x1506FECC, 0, {{game::fn::char_ground_debris.address, {C, 3}}}},
        {0x1506FEF8, 0, {{game::fn::empty_callback.address, {}}}},
        {0x1506FF24, 0, {{game::fn::empty_callback.address, {}}}},
        {0x1506FF50, 0, {{game::fn::char_spray_emitter_create.address, {C}}}},
        {0x1506FF78, 0, {{game::fn::char_stomp_effect.address, {C, 0, 1, 255}}}},
        {0x1506FFAC, 0, {{game::fn::char_stomp_effect.address, {C, 1, 1, 255}}}},
        {0x1506FFE0, 0, {{game::fn::char_stomp_effect.address, {C, 2, 1, 255}}}},
        {0x15070014, 0, {{game::fn::heavy_ground_impact.address, {C}}}},
        {0x1507003C, 0, {{game::fn::char_burst_by_class.address, {C, 0}}, {game::fn::char_drip_emitter_spawn.address, {C, 0, 1000, 255, 0}}}},
        {0x15070084, 0, {{game::fn::char_ground_splash_burst.address, {C, 255, 1}}}},
        {0x150700B4, 0, {{game::fn::char_ground_splash_burst_wide.address, {C, 255, 1}}}},
        {0x150700E4, 0, {{game::fn::char_joint_effect.address, {C, 255, 1}}}},
        {0x15070114, 0, {{game::fn::effect_class41_wrap.address, {C}}}},
        {0x150701F4, 0, {{game::fn::explosion_effect_b.address, {C, 255, 1}}}},
        {0x15070C18, 0, {{game::fn::char_joint_chains_end.address, {C}}}},
        {0x15071278, 0, {{game::fn::shake_object_spawn.address, {C, 0, 1, 9}}}},
        {0x150714E8, 0, {{game::fn::char_spray_at_joints.address, {C, 0x800A2148, 0x800A2154, 7, fbits(1.0f), 255, 1}}}},
        {0x15071544, 0, {{game::fn::broadcast_event_code60.address, {C}}, {game::fn::player_effect_spawn.address, {C, 4, 120, 255, 1}}}},
        {0x1507158C, 0, {{game::fn::broadcast_event_code60.address, {C}}, {game::fn::player_effect_spawn.address, {C, 2, 120, 255, 1}}}},
        {0x150715D4, 0, {{game::fn::broadcast_event_code60.address, {C}}, {game::fn::player_effect_spawn.address, {C, 3, 120, 255, 1}}}},
        {0x15071668, 0, {{game::fn::broadcast_char_code24.address, {C}}}},
        {0x15071830, 0, {{game::fn::char_sprite_rumble_light.address, {C, 255, 1}}}},
        {0x15071860, 0, {{game::fn::char_effects_release_notice.address, {C}}}},
        {0x15071888, 0, {{game::fn::char_spray_at_joints.address, {C, 0x800A1FB0, 0x800A1FBC, 5, fbits(2.5f), 255, 1}}}},
        {0x15071998, 0, {{game::fn::char_break_effects.address, {C, 0, 255, 1}}}},
        {0x150719CC, 0, {{game::fn::char_break_effects.address, {C, 1, 255, 1}}}},
        {0x15071A00, 0, {{game::fn::char_break_effects.address, {C, 2, 255, 1}}}},
        {0x15071A34, 0, {{game::fn::body_break_burst.address, {C, 255, 1}}}},
        {0x15071D08, 0, {{game::fn::char_joint_flash_random.address, {C, 255, 1}}}},
        {0x15071DC8, 0, {{game::fn::char_step_reactions.address, {C, W}}}},
        {0x15071DF4, 0, {{test::char_surface_effect_address(), {C}}}},
        {0x15073078, 0, {{game::fn::camera_shake_start.address, {CAM, W, 1}}}},
        {0x15070690, 64, {{game::fn::beam_start.address, {C, 2}}}},
        {0x15070690, 60, {{game::fn::beam_start.address, {C, 254}}}},
        {0x150706C4, 63, {{game::fn::broadcast_message4_code67.address, {C, 1}}}},
        {0x15071628, 85, {{game::fn::char_joint_beam_spawn.address, {C, 0, 255, 1}}}},
        {0x1506F004, 0, {{game::fn::type_shatter_chip.address, {C}}}},
        {0x1506F02C, 0, {{game::fn::handler_object_random.address, {C, 0xFF, 0}}}},
        {0x1506F05C, 0, {{game::fn::func_151925C4.address, {C, 50, 0xFF, 1}}}},
        {0x1506F090, 0, {{game::fn::func_151925C4.address, {C, 0xFFFFFFFF, 0xFF, 1}}}},
        {0x1506F0C4, 0, {{game::fn::char_joint_sparkle.address, {C, 0}}}},
        {0x1506F0F0, 0, {{game::fn::char_joint_sparkle.address, {C, 1}}}},
        {0x1506F11C, 0, {{game::fn::char_ground_impact.address, {C, 0, 0xFF}}}},
        {0x1506F14C, 0, {{game::fn::char_ground_impact.address, {C, 1, 0xFF}}}},
        {0x1506F17C, 0, {{game::fn::chunk_burst_sin.address, {C, 0xFF}}}},
        {0x1506EFC8, 0, {{game::fn::char_shed_particle.address, {C}}}},
        {0x1506DE04, 0,
         {{game::fn::char_spawn_puff_ahead.address, {slot, 10, 18, 12, 0x199, 4, 0xAA, 0xFF, 0}},
          {game::fn::char_spawn_puff_ahead.address, {slot, 10, 18, 12, 0x199, 4, 0xAA, 0xFF, 0}}}},
        {0x150701C4, 0, {{game::fn::char_gun_fire_d.address, {C, 255, 1}}}},
        {0x15070760, 0, {{game::fn::char_gun_fire_c.address, {C, 0, 255, 1}}}},
        {0x15070794, 0, {{game::fn::char_gun_fire_c.address, {C, 1, 255, 1}}}},
        {0x150707C8, 0, {{game::fn::char_gun_fire_e.address, {C, 255, 1}}}},
        {0x150707F8, 0, {{game::fn::gun_e_muzzle_burst.address, {C, 255, 1, 0, 0}}}},
        {0x15070830, 0, {{game::fn::func_150FE320.address, {C, 255, 1}}}},
        {0x15070860, 0, {{game::fn::gun_h_muzzle_burst.address, {C, 255, 1, 0, 0}}}},
        {0x15071434, 0, {{game::fn::char_gun_fire_b.address, {C, 1, 0, 255, 1}}}},
        {0x15071470, 0, {{game::fn::char_gun_fire_b.address, {C, 0, 0, 255, 1}}}},
        {0x150714AC, 0, {{game::fn::char_gun_fire_b.address, {C, 0, 1, 255, 1}}}},
    };
    for (const Forward& f : table) {
        std::vector<CallWords> expected = f.calls;
        for (CallWords& k : expected) {
            // The swap compares whole words in every argument, so a genuine expected value must
            // not happen to equal one of the placeholders.
            for (uint32_t& word : k.words) word = word == C ? c : word == CAM ? cameras + camera_size : word;
        }
        run(f.handler, W, f.kind);
        EXPECT_EQ(calls_like(expected), expected) << std::hex << f.handler << " kind " << std::dec << f.kind;
    }
}

TEST_F(EventHandlers, EmptyHandlersChangeNoMemory) {
    // Written before the snapshots with the same word that run() is given, so that the word itself
    // does not count as a change of memory.
    write_u32(bf::current_command_word, 0xFFFFFFFF);
    for (vaddr h : {0x1506F8C0u, 0x1506FEF8u, 0x1506FF24u, 0x1507161Cu, 0x1507304Cu, 0x15073070u}) {
        const std::vector<uint8_t> before = snapshot();
        run(h, 0xFFFFFFFF, 0x55);
        EXPECT_TRUE(snapshot() == before) << std::hex << h;
    }
}

TEST_F(EventHandlers, TheSwirlCueSkipsType0x8C) {
    // The types on either side of 0x8C are run too, so a range test in place of the single
    // comparison would fail.
    for (uint8_t type : {0x8B, 0x8C, 0x8D}) {
        c = plant(slot, type);
        const std::vector<CallWords> swirl = {{game::fn::char_shed_particle.address, {c}}};
        EXPECT_EQ(ran(0x1506EFC8), type == 0x8C ? std::vector<CallWords>{} : swirl) << int{type};
    }
}

TEST_F(EventHandlers, TwinHandlersBehaveAlike) {
    for (auto [a, b] : {std::pair{0x1506FDF0u, 0x1506FE48u}, std::pair{0x1506FE1Cu, 0x1506FE74u}}) {
        EXPECT_EQ(ran(a, 7, 3), ran(b, 7, 3)) << std::hex << a;
    }
}

TEST_F(EventHandlers, WordEffectsOutsideTheirRangeDoNothing) {
    // 14 is the first word past the last effect, 13. The other two are negative when read as
    // signed, so a check against the upper end alone would let them through.
    for (uint32_t w : {14u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_TRUE(ran(0x1506DE84, w).empty()) << w;
        // A refused word draws no random number either; a draw would shift the generator for
        // whatever uses it next.
        EXPECT_EQ(random->order(), "") << w;
    }
    // Inside it, the slot and the word's own parameters go on.
    const std::vector<CallWords> emitter = {{game::fn::emitter_preset_spawn_c.address, {slot, 60, 120, 2, 0xFF, 0}}};
    run(0x1506DE84, 7);
    EXPECT_EQ(calls_like(emitter), emitter);
    const std::vector<CallWords> stream = {{game::fn::char_joint_beam_pair.address, {1}}};
    run(0x1506DE84, 10);
    EXPECT_EQ(calls_like(stream), stream);
}

TEST_F(EventHandlers, WordEffectsPickTheirEmitterAndTheirConditions) {
    const std::vector<std::pair<uint32_t, std::vector<CallWords>>> by_word = {
        {2, {{game::fn::emitter_preset_spawn_b.address, {slot, 16, 0xFF, 0}}}},
        {3, {{game::fn::emitter_preset_spawn_b.address, {slot, 40, 0xFF, 0}}}},
        {4, {{game::fn::emitter_preset_spawn_b.address, {slot, 40, 0xFF, 0}}}},
        {5, {{game::fn::emitter_preset_spawn_c.address, {slot, 30, 20, 2, 0xFF, 0}}}},
        {6, {{game::fn::emitter_preset_spawn_c.address, {slot, 18, 12, 2, 0xFF, 0}}}},
        {9, {{game::fn::char_joint_beam_pair.address, {0}}}},
        {12, {{game::fn::emitter_preset_spawn_c.address, {slot, 18, 12, 0, 0xFF, 0}}}},
        {13, {{game::fn::char_emitters_remove.address, {}}}},
        {8, {{game::fn::current_char_dust_ring_large.address, {}}}},
        {11, {{game::fn::current_char_dust_ring_small.address, {}}}},
    };
    // Words 8 and 11 lead to two whole routines with effects of their own. Faking them keeps this
    // table to the question of which one a word picks.
    neighbours.fake_all(game::fn::current_char_dust_ring_large, game::fn::current_char_dust_ring_small);
    for (const auto& [w, expected] : by_word) {
        run(0x1506DE84, w);
        EXPECT_EQ(calls_like(expected), expected) << w;
    }
    // The dust at the character's point with the sizes of game data, each
    // apart from the others.
    game::write_vec3(rdram, c + cr::pos, {1.5f, -2.5f, 3.5f});
    write_f32(0x80099D8C, 0.5f);
    write_f32(0x80099D90, 0.25f);
    write_f32(0x80099D94, 0.75f);
    // Checks the first dust made by the last run. Speed, duration and the two scales vary between
    // the words, while the position and the mask are the same for both.
    const auto dust = [this](uint32_t speed, uint32_t duration, float yz_scale, float x_scale) {
        const auto made = neighbours.calls_to(game::fn::effect_class6_create).at(0);
        EXPECT_EQ(made.words({"x", "y", "z", "speed", "duration", "mask", "yz_scale", "x_scale"}),
                  (std::vector<uint32_t>{fbits(1.5f), fbits(-2.5f), fbits(3.5f), speed, duration, 7, fbits(yz_scale),
                                         fbits(x_scale)}));
    };
    // Word 0: dust only on the ground.
    for (float above : {0.0f, 1.0f}) {
        // Exactly 0 above the floor counts as standing. At 1.0 the same word makes no dust.
        write_f32(c + cr::floor_dist, above);
        run(0x1506DE84, 0);
        EXPECT_EQ(neighbours.count(game::fn::effect_class6_create), above == 0.0f ? 1u : 0u) << above;
        if (above == 0.0f) dust(30, 30, 0.5f, 0.5f);
    }
    // Word 1: a quarter of the random bytes make the dust and sound 262.
    for (uint32_t r : {0x13Fu, 0x40u}) {
        // The low byte decides. 0x13F is 319 as a whole, but its low byte is 63, below 64, so the
        // dust appears; 0x40 is 64 and just misses. 64 of 256 values make the quarter.
        random->script_u32({r});
        run(0x1506DE84, 1);
        const bool hop = (r & 0xFF) < 64;
        EXPECT_EQ(neighbours.count(game::fn::effect_class6_create), hop ? 1u : 0u) << r;
        if (hop) dust(10, 20, 0.25f, 0.75f);
        using Calls = std::vector<CallWords>;
        const Calls sound = hop ? Calls{{game::fn::sound_play_character_voice.address, {0x106}}} : Calls{};
        EXPECT_EQ(calls_to(game::fn::sound_play_character_voice, 1), sound) << r;
    }
}

TEST_F(EventHandlers, APuffAheadStopsTheStanceOnlyWhenAskedAndFast) {
    const std::vector<CallWords> puff = {{game::fn::char_spawn_puff_ahead.address, {slot, 0, 24, 0, 0x199, 4, 0xAA, 0xFF, 0}}};
    // The stance is cleared only in the first row, where the word is 1 and both the target speed
    // and the present speed are above 20. Exactly 20 in either one keeps the 9, and so does word
    // 0. The puff itself comes in all four rows.
    struct {
        uint32_t w;
        float step_speed, speed;
        uint8_t stance;
    } const cases[] = {{1, 21.0f, 21.0f, 0}, {0, 21.0f, 21.0f, 9}, {1, 20.0f, 21.0f, 9}, {1, 21.0f, 20.0f, 9}};
    for (const auto& k : cases) {
        write_u8(c + cr::landing_stance, 9);
        write_f32(c + cr::speed_target, k.step_speed);
        write_f32(c + cr::speed, k.speed);
        run(0x1506DA94, k.w);
        EXPECT_EQ(read_u8(c + cr::landing_stance), k.stance) << k.w << " " << k.step_speed << " " << k.speed;
        EXPECT_EQ(calls_like(puff), puff);
    }
    // The emitter waits for the camera test, which is handed the room.
    write_u32(0x800BE9F0, 0x2B);
    for (uint32_t above : {0u, 1u}) {
        neighbours.fake(game::fn::camera_above_level_limit, above);
        run(0x1506DDC0, 0x21);
        EXPECT_EQ(calls_to(game::fn::camera_above_level_limit, 1),
                  (std::vector<CallWords>{{game::fn::camera_above_level_limit.address, {0x2B}}}));
        const std::vector<CallWords> emitter = {{game::fn::emitter_preset_spawn_d.address, {slot, 0x21, 0xFF, 0}}};
        EXPECT_EQ(calls_to(game::fn::emitter_preset_spawn_d, 4), above ? emitter : std::vector<CallWords>{}) << above;
    }
}

TEST_F(EventHandlers, ARumbleAtTheCharacterAndTheId18Messages) {
    game::write_vec3(rdram, c + cr::pos, {1.0f, 2.0f, 3.0f});
    // The position is passed by address, so it is copied while the call runs and compared
    // afterwards.
    std::vector<float> at;
    neighbours.fake(game::fn::rumble_at_position, [&](uint8_t* r, recomp_context* x) {
        const game::Vec3 p = game::read_vec3(r, U32(x->r4));
        at = {p.x, p.y, p.z};
    });
    run(0x150716EC, 0);
    EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const auto rumble = calls_to(game::fn::rumble_at_position, 8);
    ASSERT_EQ(rumble.size(), 1u);
    // The first argument is that address, already covered by the copied point; the comparison
    // starts with the second.
    EXPECT_EQ(std::vector<uint32_t>(rumble[0].words.begin() + 1, rumble[0].words.end()),
              (std::vector<uint32_t>{fbits(1502.0f), fbits(3000.0f), 0x39AEC33E, 12, 15, 255, 0}));

    // Without a character of id 18 the two id-18 cues do nothing more.
    for (vaddr h : {0x15071764u, 0x150717E0u}) {
        neighbours.fake(game::fn::char_lookup, 0u);
        run(h, 0);
        EXPECT_EQ(calls_like({{game::fn::char_lookup.address, {18}}}),
                  (std::vector<CallWords>{{game::fn::char_lookup.address, {18}}})) << std::hex << h;
    }
    // Slot 9 and id 18 are different numbers, so a handler that took the id for a slot would
    // broadcast the wrong address.
    const vaddr t = game::character_of_slot(9);
    write_u8(t + cr::id, 18);
    neighbours.fake(game::fn::char_lookup, t);
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    // Both broadcasts get a small block by address: the character in the first word and its id in
    // the byte at 4. One recorder serves both, and the order of the entries is the order of the
    // calls.
    auto record_block = [&](uint8_t* r, recomp_context* x) {
        blocks.push_back({game::read_u32(r, U32(x->r4)), game::read_u8(r, U32(x->r4) + 4)});
    };
    neighbours.fake(game::fn::effect_broadcast_classes, record_block);
    neighbours.fake(game::fn::broadcast_event, record_block);
    run(0x150717E0, 0);
    EXPECT_EQ(blocks, (std::vector<std::pair<uint32_t, uint32_t>>{{t, 18}, {t, 18}}));
    const std::vector<CallWords> sent = {{game::fn::char_lookup.address, {18}},
                                         {game::fn::effect_broadcast_classes.address, {}},
                                         {game::fn::broadcast_event.address, {}}};
    EXPECT_EQ(calls_to(game::fn::effect_broadcast_classes, 2).at(0).words[1], 67u);
    EXPECT_EQ(calls_to(game::fn::broadcast_event, 2).at(0).words[1], 67u);
    EXPECT_EQ(calls_like(sent), sent) << "classes first, then the event";
}

TEST_F(EventHandlers, DustRingsNeedJointMatrices) {
    // Run before give_joints(), while the joint pointer is still empty: neither ring may make a
    // call then.
    EXPECT_TRUE(ran(0x1506E0EC).empty());
    EXPECT_TRUE(ran(0x1506E2CC).empty());
    give_joints();
    // Joint 0 lies at the origin while the character is at (40, 9, -60), so corners taken from the
    // joint and a centre taken from the character cannot be mixed up unnoticed.
    game::write_vec3(rdram, c + cr::pos, {40.0f, 9.0f, -60.0f});
    write_f32(c + cr::floor_y, -7.0f);
    write_f32(c + cr::scale_x, 2.0f);
    // The real transform runs behind the recording, so the corners are truly computed and the
    // number of transforms can still be counted.
    neighbours.fake(game::fn::mtx_xform_point, game::mtx_xform_point);
    // The corner array lives in the ring's frame: read while the burst runs.
    std::vector<float> corners;
    neighbours.fake(game::fn::particle_burst_spawn, [&corners](uint8_t* r, recomp_context* x) {
        corners.clear();
        for (uint32_t i = 0; i < 12; i++) corners.push_back(game::read_f32(r, U32(x->r4) + 4 * i));
    });
    run(0x1506E2CC, 0);
    // The small ring: four corners of joint 0 at 100 units, each at the
    // floor's height, the burst about the character's x and z.
    const std::vector<CallWords> burst = calls_to(game::fn::particle_burst_spawn, 10);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(burst[0].words.begin() + 1, burst[0].words.end()),
              (std::vector<uint32_t>{fbits(40.0f), fbits(-60.0f), 5, fbits(1.0f), 0, 4, 4, 0xFF, 0}));
    EXPECT_EQ(corners, (std::vector<float>{100, -7, 100, -100, -7, 100, -100, -7, -100, 100, -7, -100}));
    EXPECT_EQ(neighbours.count(game::fn::mtx_xform_point), 4u);
    EXPECT_EQ(neighbours.count(game::fn::effect_class6_create), 0u);
    // The large ring: dust at each corner of joint 0, 270 units out, the
    // ring's two sizes the second first.
    write_f32(0x80099D98, 0.25f);
    write_f32(0x80099D9C, 0.75f);
    run(0x1506E0EC, 0);
    std::vector<std::vector<uint32_t>> dusts;
    for (const auto& d : neighbours.calls_to(game::fn::effect_class6_create))
        dusts.push_back(d.words({"x", "y", "z", "speed", "duration", "mask", "yz_scale", "x_scale"}));
    const auto corner = [](float x, float z) {
        // The height here is joint 0's own 0, not the floor's -7 that the small ring uses.
        return std::vector<uint32_t>{fbits(x), fbits(0.0f), fbits(z), 30, 20, 7, fbits(0.75f), fbits(0.25f)};
    };
    EXPECT_EQ(dusts, (std::vector<std::vector<uint32_t>>{corner(270, 270), corner(-270, 270), corner(-270, -270),
                                                         corner(270, -270)}));
}

TEST_F(EventHandlers, GlowShakeWrappersPickTheirJoint) {
    give_joints();
    // Both wrappers lead to the same effect; the joint number is the difference that is checked,
    // in the sprite's argument and in the matrix address, 64 bytes per joint.
    for (auto [wrapper, joint] : {std::pair{0x15071230u, 2u}, std::pair{0x15071254u, 1u}}) {
        run(wrapper, 0);
        const std::vector<CallWords> sprite = calls_to(game::fn::sprite_follow_spawn, 2);
        ASSERT_EQ(sprite.size(), 1u);
        EXPECT_EQ(sprite[0].words[1], joint);
        EXPECT_EQ(calls_to(game::fn::joint_point_to_world, 3)[0].words[2], read_u32(c + cr::joints) + 64 * joint);
        // Near, span and slope are three different distances' worth: each in its own word.
        const std::vector<CallWords> rumble = calls_to(game::fn::rumble_at_position, 8);
        ASSERT_EQ(rumble.size(), 1u);
        EXPECT_EQ(std::vector<uint32_t>(rumble[0].words.begin() + 1, rumble[0].words.end()),
                  (std::vector<uint32_t>{fbits(506.0f), fbits(1013.0f), 0x3A8163D3u, 15, 20, 255, 0}));
        // The shake gets the same first three distance words as the rumble, followed by its own
        // strength arguments.
        const std::vector<CallWords> shake = calls_to(game::fn::view_shake_at_position, 7);
        ASSERT_EQ(shake.size(), 1u);
        EXPECT_EQ(std::vector<uint32_t>(shake[0].words.begin() + 1, shake[0].words.end()),
                  (std::vector<uint32_t>{fbits(506.0f), fbits(1013.0f), 0x3A8163D3u, 5, 255, 0}));
    }
}

TEST_F(EventHandlers, GlowShakeDrawsInItsOrderFromTheGameGenerator) {
    give_joints();
    // The generator takes the scale for its unit draws from game data, so the test has to plant it
    // before the first draw.
    write_f32(game::rand_unit_scale, 1.0f / 65536.0f);
    // Seeded here for the expected values and again with the same number before the handler runs,
    // so both see the same sequence. The expected draws below must follow the handler's order
    // exactly; one draw more or less moves all later values.
    game::call(rdram, &ctx, game::rand_seed, 1234u);
    // The same draws straight from the generator, in the cue's order.
    auto unit = [&] {
        game::rand_unit(rdram, &ctx);
        return ctx.f0.fl;
    };
    auto u32 = [&] {
        game::rand_u32(rdram, &ctx);
        return static_cast<uint32_t>(ctx.r2);
    };
    // Declarators separated by commas are evaluated from left to right, so pair0 takes the first
    // draw and pair1 the second. As arguments of a single call the draws would have no fixed
    // order.
    const float pair0 = unit() * 180.0f + 150.0f, pair1 = 2.0f * unit() + 2.5f;
    const uint32_t r1 = u32(), r2 = u32();
    const float u = unit();
    const uint32_t life = u32(), size = u32();
    game::call(rdram, &ctx, game::rand_seed, 1234u);
    // The light takes the point by address: three integers.
    uint32_t lifetime = 0;
    std::vector<int32_t> point;
    // The light's lifetime is the halfword at offset 2 of the block in r4, and r5 points to the
    // position. Both are read during the call.
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* rd, recomp_context* cx) {
        lifetime = game::read_u16(rd, static_cast<uint32_t>(cx->r4) + 2);
        const vaddr p = static_cast<uint32_t>(cx->r5);
        point = {game::read_s32(rd, p), game::read_s32(rd, p + 4), game::read_s32(rd, p + 8)};
    });

    run(0x15071254, 0);
    // R is a unit draw and U a 32-bit one: two sizes, two integers, the companion's size, then the
    // light's lifetime and strength.
    EXPECT_EQ(random->order(), "RRUURUU");
    const std::vector<CallWords> sprite = calls_to(game::fn::sprite_follow_spawn, 8);
    ASSERT_EQ(sprite.size(), 1u);
    EXPECT_EQ(read_f32(sprite[0].words[4]), pair0);
    EXPECT_EQ(read_f32(sprite[0].words[4] + 4), pair1);
    // The remainder sets the range: r1 % 5 + 5 lies in 5 to 9, and r2 % 156 + 100 in 100 to 255,
    // which still fits the alpha's byte.
    EXPECT_EQ(sprite[0].words[5], r1 % 5 + 5);
    EXPECT_EQ(sprite[0].words[6], r2 % 156 + 100);
    EXPECT_EQ(sprite[0].words[7], fbits(u * 4000.0f + 4000.0f));
    const std::vector<CallWords> light = calls_to(game::fn::light_at_position, 11);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light[0].words[2], 55 + size % 201);
    EXPECT_EQ(std::vector<uint32_t>(light[0].words.begin() + 3, light[0].words.end()),
              (std::vector<uint32_t>{255, 255, 255, 255, 0, 0, 255, 0}));
    EXPECT_EQ(lifetime, 3 + life % 5);
    EXPECT_EQ(point.size(), 3u) << "read through the address the light was handed";
}

// Joint 1's glow: a following sprite at the game's offset on joint 1 and a
// light at the point it lands on, each draw in its own word.
TEST_F(EventHandlers, JointOneGlowFollowsJointOneAndLightsItsPoint) {
    give_joints();
    write_f32(0x80099F2C, 700.0f);
    // A fixed point with fractions and a negative part separates truncation from rounding: 10.6
    // becomes 10, and -30.9 becomes -30, not -31.
    neighbours.fake(game::fn::joint_point_to_world, [](uint8_t* r, recomp_context* x) {
        game::write_vec3(r, static_cast<uint32_t>(x->r5), {10.6f, 20.2f, -30.9f});
    });
    uint16_t lifetime = 0;
    std::vector<int32_t> point;
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* r, recomp_context* x) {
        lifetime = game::read_u16(r, static_cast<uint32_t>(x->r4) + 2);
        const vaddr p = static_cast<uint32_t>(x->r5);
        point = {game::read_s32(r, p), game::read_s32(r, p + 4), game::read_s32(r, p + 8)};
    });
    // The draws are used in the order RRUURUU. The units 0.5 and 0.25 give the sizes 201.5 and 5,
    // 13 gives the lifetime 13 % 6 + 5 = 6 and 300 the alpha 300 % 156 + 100 = 244. The unit 0.75
    // gives the companion size 0.75 * 2496 + 700 = 2572. Last, 17 gives the light's lifetime 15
    // and 450 its strength 55 + 48 = 103.
    random->script_unit({0.5f, 0.25f, 0.75f});
    random->script_u32({13, 300, 17, 450});
    run(0x15070D24, 0);
    EXPECT_EQ(random->order(), "RRUURUU");
    EXPECT_EQ(calls_to(game::fn::joint_point_to_world, 3).at(0).words[2], read_u32(c + cr::joints) + 64 * 1);
    const auto sprites = neighbours.calls_to(game::fn::sprite_follow_spawn);
    ASSERT_EQ(sprites.size(), 1u);
    const auto& sprite = sprites[0];
    EXPECT_EQ(sprite.words({"character", "joint", "lifetime", "alpha", "companion_size", "view_mask", "extra", "kind",
                            "tag", "group"}),
              (std::vector<uint32_t>{c, 1, 13 % 6 + 5, 300 % 156 + 100, fbits(0.75f * 2496.0f + 700.0f), 255, 0,
                                     0xFFFFFFFF, 255, 0}));
    EXPECT_EQ((std::vector<float>{read_f32(sprite.address("sizes")), read_f32(sprite.address("sizes") + 4)}),
              (std::vector<float>{0.5f * 101.0f + 151.0f, 0.25f * 4.0f + 4.0f}));
    const auto lights = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].words({"strength", "red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
              (std::vector<uint32_t>{55 + 450 % 201, 255, 255, 255, 255, 0, 0, 255, 0}));
    EXPECT_EQ(lifetime, 10 + 17 % 6);
    EXPECT_EQ(point, (std::vector<int32_t>{10, 20, -30})) << "the sprite's point, truncated";
}

TEST_F(EventHandlers, ClassElevenLaunchersAndTheFeetLight) {
    write_u8(c + cr::id, 0x42);
    // These three numbers come from game data; the rest of the points are constants of the
    // handlers. They reappear in the first, the third and the fourth row, each in one coordinate.
    write_f32(0x80099E98, 411.0f);
    write_f32(0x80099E9C, -700.0f);
    write_f32(0x80099EA0, 333.0f);
    struct Launch {
        vaddr handler;
        uint32_t kind;
        std::array<float, 6> points;
        uint32_t b;
        float e;
    } const launches[] = {
        {game::fn::func_1506F8F0.address, 20, {482, -127, -45, 411, -211, -114}, 0, 0.0f},
        {game::fn::func_1506F9C0.address, 20, {241, -127, -45, 418, -211, -114}, 0, 0.0f},
        {game::fn::func_1506FA90.address, 26, {-181, -218, -1, -700, -584, -2}, 0, 0.0f},
        {game::fn::func_1506FD30.address, 1, {0, 0, 333, 0, 0, 414}, 1, 50.0f},
    };
    for (const Launch& l : launches) {
        random->script_unit({0.5f});
        run(l.handler, 0);
        // The expected list is put together in argument order: character, id, kind and a word of
        // all ones, then the six coordinates as float bits, then the seven closing values. Its
        // length, 17, also tells calls_to how many words to fetch.
        std::vector<uint32_t> expected = {c, 0x42, l.kind, 0xFFFFFFFF};
        for (float f : l.points) expected.push_back(fbits(f));
        for (uint32_t v : {3u, 3u, 5u, fbits(20.0f), fbits(45.0f), l.b, fbits(l.e)}) expected.push_back(v);
        const auto made = calls_to(game::fn::class11_spawn_facing_b, expected.size());
        ASSERT_EQ(made.size(), 1u) << std::hex << l.handler;
        EXPECT_EQ(made[0].words, expected) << std::hex << l.handler;
    }

    // The feet light: lifetime drawn first, then the size; the position as integers.
    game::write_vec3(rdram, c + cr::pos, {1.7f, -2.5f, 300.9f});
    std::vector<int32_t> block_and_point;
    // The block's bytes, the halfword lifetime and the integer position are copied into one list,
    // so a single comparison covers both pointers.
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr b = U32(cx->r4), p = U32(cx->r5);
        block_and_point = {game::read_u8(rd, b), game::read_u8(rd, b + 1), game::read_u16(rd, b + 2), game::read_u8(rd, b + 4),
                           game::read_s32(rd, p), game::read_s32(rd, p + 4), game::read_s32(rd, p + 8)};
    });
    // 7 gives the lifetime 4 + 7 % 5 = 6 and 10 the strength 4 + 10 % 3 = 5; with the draws
    // exchanged the values would be 4 and 5. The position loses its fractions towards zero, so
    // -2.5 becomes -2.
    random->script_u32({7, 10});
    run(0x15070224, 0);
    EXPECT_EQ(block_and_point, (std::vector<int32_t>{3, 255, 4 + 7 % 5, 0, 1, -2, 300}));
    const auto light = calls_to(game::fn::light_at_position, 11);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(light[0].words.begin() + 2, light[0].words.end()),
              (std::vector<uint32_t>{4 + 10 % 3, 255, 255, 255, 255, 0, 0, 255, 1}));
}

TEST_F(EventHandlers, TheJoint15DebrisNeedsTheHeldLivingPlayerAndAnEvenDraw) {
    give_joints();
    const vaddr player = game::character_of_slot(0);
    // One row meets all three conditions and each other row breaks exactly one: an odd draw, a
    // player who is not held, or a player with no life. The two bytes belong to slot 0, not to the
    // character running the cue.
    struct {
        uint32_t draw;
        uint8_t busy, health;
        bool burst;
    } const cases[] = {{2, 1, 1, true}, {3, 1, 1, false}, {2, 0, 1, false}, {2, 1, 0, false}};
    for (const auto& k : cases) {
        write_u8(player + cr::action_hold, k.busy);
        write_u8(player + cr::life, k.health);
        random->script_u32({k.draw});
        run(0x15071A64, 0);
        EXPECT_EQ(neighbours.count(game::fn::debris_and_effect_burst), k.burst ? 1u : 0u)
            << k.draw << " " << int{k.busy} << " " << int{k.health};
    }
}

// The debris cues take the floor under the character with the real contact
// routine, the record first and the character second: the contact holds the
// character's floor, and no byte of the character is written.
TEST_F(EventHandlers, DebrisCuesTakeTheFloorContactIntoTheirFrame) {
    give_joints();
    // The real contact routine is entered in place of a fake, because the test is about where it
    // writes and what it reads.
    enter(game::fn::floor_contact_from_object.address, game::floor_contact_from_object);
    write_f32(c + cr::floor_y, -12.5f);
    // Keeps the first 40 bytes of the record. Were the two arguments exchanged, the contact would
    // be written over the start of the character and these words would change.
    std::vector<uint32_t> before;
    for (vaddr a = c; a < c + 40; a += 4) before.push_back(read_u32(a));
    float height = 0.0f;
    // The debris routine gets the contact as its second argument, with the height as the first
    // float of it.
    neighbours.fake(game::fn::debris_and_effect_burst, [&](uint8_t* rd, recomp_context* cx) {
        height = game::read_f32(rd, static_cast<uint32_t>(cx->r5));
    });
    random->script_u32({0, 1, 0, 0});  // the first offset; a burst; debris and effect; no particle burst
    run(0x15071B18, 0);
    EXPECT_EQ(height, -12.5f) << "the contact's height: the character's floor";
    std::vector<uint32_t> after;
    for (vaddr a = c; a < c + 40; a += 4) after.push_back(read_u32(a));
    EXPECT_EQ(after, before);
}

TEST_F(EventHandlers, TheJoint7CueSometimesAddsAParticleBurstFromItsRanges) {
    give_joints();
    neighbours.fake(game::fn::joint_point_to_world, [](uint8_t* rd, recomp_context* x) {
        game::write_vec3(rd, U32(x->r5), {1.0f, 2.0f, 3.0f});
    });
    // Five different floats for five cells of game data, so each place in the descriptor can be
    // traced to its cell: the first two land in words 9 and 10, the other three in words 12 to 14.
    const float extras[] = {0.5f, 0.25f, 1.5f, 2.5f, 3.5f};
    for (uint32_t i = 0; i < 2; i++) write_f32(0x80099F34 + 4 * i, extras[i]);
    for (uint32_t i = 0; i < 3; i++) write_f32(0x80099F3C + 4 * i, extras[2 + i]);
    std::vector<uint32_t> descriptor;
    // The descriptor is 15 words long and is copied whole during the call.
    neighbours.fake(game::fn::particle_burst_from_ranges, [&](uint8_t* rd, recomp_context* x) {
        for (uint32_t i = 0; i < 60; i += 4) descriptor.push_back(game::read_u32(rd, U32(x->r4) + i));
    });
    std::vector<float> burst_at;
    neighbours.fake(game::fn::debris_effect_burst_b, [&](uint8_t* rd, recomp_context* x) {
        const game::Vec3 w = game::read_vec3(rd, U32(x->r4));
        burst_at = {w.x, w.y, w.z};
    });
    // The first draw, 2, picks the offset 2 * 12 = 24 bytes into the table, which is the address
    // checked below.
    random->script_u32({2, 1, 1, 1});  // the third offset; a burst; the other burst; a particle burst
    run(game::fn::joint7_debris_cue.address, 0);
    EXPECT_EQ(burst_at, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const auto points = calls_to(game::fn::joint_point_to_world, 3);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].words[0], 0x80099BC8u + 24) << "the third of the 12-byte offsets";
    EXPECT_EQ(points[0].words[2], read_u32(c + cr::joints) + 7 * 64);
    const std::vector<uint32_t> expected = {
        8, 5, fbits(1.0f), fbits(2.0f), fbits(3.0f), 0x000000FF, 0xFFC0003C, fbits(10.0f), fbits(10.0f), fbits(0.5f),
        fbits(0.25f), (25u << 16) | 20u, fbits(1.5f), fbits(2.5f), fbits(3.5f)};
    EXPECT_EQ(descriptor, expected);
    const auto bursts = calls_to(game::fn::particle_burst_from_ranges, 8);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(bursts[0].words.begin() + 1, bursts[0].words.end()),
              (std::vector<uint32_t>{0x80099BEC, 0x80099C04, 6, fbits(25.0f), 0, 255, 1}));
    // All four scripted numbers were taken, so the path with the extra particle burst was followed
    // to its end.
    EXPECT_EQ(random->unused(), 0u);
}

// The contact burst takes the floor under the touched character the same
// way, into its own frame: the burst gets the touched character's floor, and
// neither character is written.
TEST_F(EventHandlers, TheContactBurstTakesTheTouchedCharactersFloor) {
    enter(game::fn::floor_contact_from_object.address, game::floor_contact_from_object);
    const vaddr touched = plant(5, 31);
    write_f32(c + cr::floor_y, 40.0f);
    // Different floors for the two characters: 40 in the result would mean that the contact was
    // taken under the wrong one.
    write_f32(touched + cr::floor_y, -7.25f);
    // 0x85 without its top bit is 5, the set that bursts. The second half of the test uses set 4
    // and expects nothing.
    write_u8(touched + cr::reaction_set, 0x85);  // the low 7 bits pick the burst
    std::vector<uint32_t> before;
    // Both records are compared over their full size, since a contact written to a wrong address
    // could land in either.
    for (vaddr a : {c, touched}) {
        for (vaddr w = a; w < a + cr::size; w += 4) before.push_back(read_u32(w));
    }
    float height = 0.0f;
    neighbours.fake(game::fn::particle_burst_dir_wrap, [&](uint8_t* rd, recomp_context*) {
        // The running call is already the last one recorded when the fake's body runs, so its
        // floor argument can be looked up by name and followed while the contact still exists.
        height = game::load(rd, neighbours.last(game::fn::particle_burst_dir_wrap).address("floor"), game::floor_contact::height);
    });
    call(game::contact_cb_burst_if_239, c, touched, 0x80300000u);
    ASSERT_EQ(neighbours.count(game::fn::particle_burst_dir_wrap), 1u);
    EXPECT_EQ(height, -7.25f) << "the touched character's floor";
    EXPECT_EQ(neighbours.last(game::fn::particle_burst_dir_wrap).words({"sprite", "lit", "tag", "group"}),
              (std::vector<uint32_t>{22, 1, 255, 0}))
        << "sprite 22, lit, tied to no scene, in group 0";
    std::vector<uint32_t> after;
    for (vaddr a : {c, touched}) {
        for (vaddr w = a; w < a + cr::size; w += 4) after.push_back(read_u32(w));
    }
    EXPECT_EQ(after, before) << "the characters are read, never written";

    neighbours.clear_calls();
    write_u8(touched + cr::reaction_set, 4);
    call(game::contact_cb_burst_if_239, c, touched, 0x80300000u);
    EXPECT_EQ(neighbours.count(game::fn::particle_burst_dir_wrap), 0u) << "another set: no burst";
}

TEST_F(EventHandlers, GroundFlashComesFromTheHitSource) {
    // The source byte is 0 in the fresh record, which means no source; the flash then names the
    // character itself in both places.
    run(game::fn::func_15070CDC.address, 0);
    EXPECT_EQ(calls_to(game::fn::char_ground_flash, 2), (std::vector<CallWords>{{game::fn::char_ground_flash.address, {c, c}}}));
    // 3 means slot 2, because 0 is taken for no source. Leaving out the subtraction would name
    // slot 3, the character itself.
    write_u8(c + 0x124, 3);  // slot + 1 of the source
    run(game::fn::func_15070CDC.address, 0);
    const std::vector<CallWords> k = calls_to(game::fn::char_ground_flash, 4);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].words[0], game::character_of_slot(2));
    EXPECT_EQ(k[0].words[3], 1u);
    // 200 would lead to an address far behind the records, so it is treated like a missing source.
    write_u8(c + 0x124, 200);  // past the records: the character itself
    run(game::fn::func_15070CDC.address, 0);
    EXPECT_EQ(calls_to(game::fn::char_ground_flash, 1)[0].words[0], c);
    run(game::fn::func_15070D00.address, 0);
    EXPECT_EQ(calls_to(game::fn::char_ground_flash, 4).at(0).words[3], 0u) << "the other wrapper's byte";
}

// The random flash: the joint is the game's list entry of the draw's low two
// bits, the point is the game's offset at that joint, lowered or raised to 20
// above the character's floor.
TEST_F(EventHandlers, RandomJointFlashTakesItsJointFromTheListAndSitsAboveTheFloor) {
    give_joints();
    // Big-endian bytes: 0x05, 0x0B, 0x11 and 0x03 are the list's entries 0 to 3. The draw 0x1236
    // ends in binary 10, so entry 2, joint 17, is taken.
    write_u32(0x80099BB8, 0x050B1103);  // joints 5, 11, 17 and 3
    write_f32(c + cr::floor_y, -12.5f);
    neighbours.fake(game::fn::joint_point_to_world, [](uint8_t* r, recomp_context* x) {
        game::write_vec3(r, U32(x->r5), {4.25f, 300.0f, -9.5f});
    });
    std::vector<float> at;
    neighbours.fake(game::fn::flash_burst_spawn, [&](uint8_t* r, recomp_context* x) {
        const game::Vec3 p = game::read_vec3(r, U32(x->r4));
        at = {p.x, p.y, p.z};
    });
    random->script_u32({0x1236});  // low bits 2: the third joint of the list
    run(game::fn::random_joint_flash_cue.address, 0);
    const std::vector<CallWords> point = calls_to(game::fn::joint_point_to_world, 3);
    ASSERT_EQ(point.size(), 1u);
    EXPECT_EQ(point[0].words[0], 0x800A5480u) << "the game's offset";
    EXPECT_EQ(point[0].words[2], read_u32(c + cr::joints) + 64 * 17) << "joint 17, the list's third";
    // The transformed point is 300 high, but the flash sits at -12.5 + 20 = 7.5. Just x and z are
    // kept from the joint.
    EXPECT_EQ(at, (std::vector<float>{4.25f, -12.5f + 20.0f, -9.5f}));
    const std::vector<CallWords> flash = calls_to(game::fn::flash_burst_spawn, 3);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(flash[0].words.begin() + 1, flash[0].words.end()), (std::vector<uint32_t>{255, 1}));
}

TEST_F(EventHandlers, JointCuesSkipACharacterHiddenInEveryView) {
    give_joints();
    // One bit for each of four views; 0x0F hides the character in all of them. The cues must stop
    // before their first random draw, or an unseen character would change the sequence.
    write_u8(c + cr::idle_bits, 0x0F);
    for (vaddr h : {0x150718E4u, 0x15070D24u, 0x15071B18u, 0x15071690u}) {
        EXPECT_TRUE(ran(h).empty()) << std::hex << h;
        EXPECT_EQ(random->order(), "") << std::hex << h;
    }
    write_u8(c + cr::idle_bits, 0x07);  // visible in view 3
    EXPECT_EQ(ran(0x150718E4).size(), 2u);  // the joint point, then the flash
}

TEST_F(EventHandlers, LitModelDescriptorsAreBuiltInTheFrame) {
    write_u8(c + cr::id, 0x42);
    write_f32(0x80099EBC, 3.25f);
    std::vector<uint8_t> desc;
    // The descriptor is a block of 284 bytes passed by address, copied during the call and picked
    // apart afterwards.
    neighbours.fake(game::fn::char_joint_lit_model, [&](uint8_t* rd, recomp_context* cx) {
        desc.resize(284);
        game::read_bytes(rd, static_cast<uint32_t>(cx->r5), desc.data(), desc.size());
    });
    struct Case {
        vaddr handler;
        uint8_t joint, init, value, flags;
        float x1;
    };
    // The rows differ in joint, two byte values, flags and the first coordinate. The last row's
    // 3.25 is the planted game value, the other two are constants.
    for (const Case& k : {Case{0x1506F1A8, 12, 255, 0, 1, 0.0f}, Case{0x1506F54C, 13, 0, 0, 1, 22.0f},
                          Case{0x15070898, 9, 255, 255, 17, 3.25f}}) {
        // Fills the stack below the start with 0xEE, so a descriptor byte that the handler neither
        // sets nor clears keeps that pattern. The bytes checked as 0 further down prove that the
        // block was cleared before its fields were filled in.
        for (vaddr a = stack_top - 0x800; a < stack_top; a++) write_u8(a, 0xEE);  // stale stack
        run(k.handler, 0);
        ASSERT_EQ(desc.size(), 284u);
        // Puts four bytes together with the highest first, the order in which the game's words are
        // stored.
        auto word = [&](size_t o) { return uint32_t{desc[o]} << 24 | desc[o + 1] << 16 | desc[o + 2] << 8 | desc[o + 3]; };
        EXPECT_EQ(word(0x00), 15u);
        EXPECT_EQ(word(0x04), c);
        EXPECT_EQ(desc[0x08], 0x42);
        EXPECT_EQ(desc[0x09], k.joint);
        EXPECT_EQ(word(0x0C), fbits(k.x1));
        EXPECT_EQ(desc[0x38], k.init);
        EXPECT_EQ(desc[0x3B], k.value);
        EXPECT_EQ(desc[0x54], k.flags);
        for (size_t unlisted : {0x4Du, 0x55u, 0x57u, 0x96u, 0x97u}) EXPECT_EQ(desc[unlisted], 0) << unlisted;
        const std::vector<uint32_t> words = calls_to(game::fn::char_joint_lit_model, 4)[0].words;
        EXPECT_EQ(words[0], 0u);
        EXPECT_EQ(words[2], 255u);
        EXPECT_EQ(words[3], 0u);
    }
}

TEST_F(EventHandlers, WeaponCues) {
    // Fire by event kind: the variant counts from kind 19; with a weapon mode
    // set the other gun fires it, with its own last words.
    struct Fire {
        uint32_t kind;
        uint8_t weapon_mode;
        std::vector<CallWords> calls;
    };
    const CallWords mode{game::fn::player_controller_byte_7d.address, {}};
    for (const Fire& f : {Fire{19, 0, {mode, {game::fn::char_gun_fire.address, {c, 0, 0, 0, 0xFFFFFFFF, 255, 0}}}},
                          Fire{18, 0, {mode, {game::fn::char_gun_fire.address, {c, 255, 0, 0, 0xFFFFFFFF, 255, 0}}}},
                          Fire{23, 6, {mode, {game::fn::func_151C6A28.address, {c, 4, 255, 0}}}},
                          Fire{18, 1, {mode, {game::fn::func_151C6A28.address, {c, 255, 255, 0}}}}}) {
        neighbours.fake(game::fn::player_controller_byte_7d, f.weapon_mode);
        run(0x1506FB60, 0, f.kind);
        EXPECT_EQ(calls_like(f.calls), f.calls) << f.kind << " " << int{f.weapon_mode};
    }
    neighbours.fake(game::fn::player_controller_byte_7d, uint8_t{0});
    // The two guns: each hidden part keeps its gun quiet.
    struct Guns {
        uint32_t hidden;
        std::vector<uint32_t> fired;
    };
    // Bit 0x10 silences gun 0, and adding bit 0x08 silences gun 1 as well.
    for (const Guns& g : {Guns{0, {0, 1}}, Guns{0x10, {1}}, Guns{0x18, {}}}) {
        write_u32(c + cr::part_flags, g.hidden);
        run(0x150706F8, 0);
        std::vector<uint32_t> fired;
        for (const CallWords& k : calls_to(game::fn::char_gun_fire_h, 2)) fired.push_back(k.words[1]);
        EXPECT_EQ(fired, g.fired) << g.hidden;
    }
    // The aimed attack: a pitch byte of -1 is -200 angle units.
    plant(slot, 30, true);
    // 0xFF read as signed is -1, times 200 units. With 65,536 units to a turn that is -200 * 360 /
    // 65536 = -1.0986 degrees; read as unsigned it would be 255 times 200 upwards.
    write_u8(c + cr::lean, 0xFF);
    run(0x15072F10, 0);
    const std::vector<CallWords> aim = calls_to(game::fn::vec_from_yaw16_pitch, 3);
    ASSERT_EQ(aim.size(), 1u);
    EXPECT_NEAR(std::bit_cast<float>(aim[0].words[2]), -1.0986f, 1e-4f);
    // The counter starts at 0 in the new PlayerState and goes down by one for the shot, so it is
    // read as signed.
    EXPECT_EQ(static_cast<int16_t>(read_u16(read_u32(c + cr::player_state) + 0x24)), -1);
}

TEST_F(EventHandlers, CountdownRepeatsWhileItStaysAtOrAboveZero) {
    constexpr vaddr tick_byte = 0x800BE9A0;
    // Each pass takes this tick count off the countdown. From 3 the first pass leaves 1, so the
    // list stops there and the index steps back from 5 to 4 to meet the same event again. The
    // second pass leaves -1, below zero: the list goes on and the index stays.
    write_u8(tick_byte, 2);
    write_u8(c + cr::anim_event_next, 5);
    run(0x150739A4, 3);  // set
    struct Pass {
        int8_t countdown;
        uint32_t go_on;
        uint8_t index;
    };
    for (const Pass& p : {Pass{1, 0, 4}, Pass{-1, 1, 4}}) {
        // Set back by hand, as the event runner is not involved here and the first pass has
        // cleared it.
        write_u32(bf::anim_event_continue, 1);
        run(0x150739C0, 40);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + 0x64)), p.countdown);
        EXPECT_EQ(read_u32(bf::anim_event_continue), p.go_on);
        EXPECT_EQ(read_u8(c + cr::anim_event_next), p.index);
    }
    EXPECT_EQ(read_f32(bf::anim_event_result), 40.0f);
}

TEST_F(EventHandlers, DamageEqualToHealthKillsBoth) {
    const vaddr player = game::character_of_slot(0);
    plant(0, 1, true);
    write_u32(player + cr::class_word, 1);
    write_u8(player + cr::life, 4);
    c = plant(slot, 30);
    // A link is 100 plus the slot of the character held, so 100 means the player in slot 0 and
    // still differs from 0, no link.
    write_u8(c + cr::link, 100);  // holds someone: the player takes the damage
    write_u8(c + cr::life, 6);
    // 4 - 3 leaves the player 1 life; the holder's own 6 is untouched.
    run(0x150746F0, 3);
    EXPECT_EQ(read_u8(player + cr::life), 1);
    EXPECT_EQ(read_u8(c + cr::life), 6);
    // Damage of 1 meets the last life. Reaching exactly 0 counts as death: the holder's life goes
    // to 0 as well, the player's immunity becomes 255, and the death routine is called with kind
    // 6.
    run(0x150746F0, 1);
    EXPECT_EQ(read_u8(player + cr::life), 0);
    EXPECT_EQ(read_u8(c + cr::life), 0);
    EXPECT_EQ(read_u8(player + cr::hit_immunity), 255);
    EXPECT_EQ(calls_like({{game::fn::func_1507CD64.address, {player, 6}}}), (std::vector<CallWords>{{game::fn::func_1507CD64.address, {player, 6}}}));
}

TEST_F(EventHandlers, ADamagedFirstPersonPlayerSeesARedTint) {
    const vaddr camera = 0x80480000;
    for (const bool first_person : {true, false}) {
        SCOPED_TRACE(first_person);
        const vaddr player = plant(0, 1, true);
        write_u32(player + cr::class_word, 1);
        write_u8(player + cr::life, 4);
        write_u32(player + cr::camera, camera);
        // The viewport number is read from the player's camera and becomes the tint's last
        // argument; 2 is neither the player's slot nor the default 0.
        write_u8(camera + 0x23D, 2);
        // This byte alone separates the two rounds. The damage is the same in both, 4 - 3 = 1, so
        // the tint is an addition and not a condition for it.
        write_u8(read_u32(player + cr::player_state) + 0x197, first_person ? 1 : 0);
        c = plant(slot, 30);
        write_u8(c + cr::link, 100);
        run(game::fn::event_damage_health.address, 3);
        EXPECT_EQ(read_u8(player + cr::life), 1);
        const std::vector<CallWords> tint = {{game::fn::screen_tint_set.address, {255, 0, 0, 180, 20, 2}}};
        EXPECT_EQ(calls_like(tint), first_person ? tint : std::vector<CallWords>{}) << "red, alpha 180, 20 frames, its viewport";
    }
}

TEST_F(EventHandlers, PlainStateSettersAndTheLinkSkip) {
    const vaddr player = game::character_of_slot(0);
    plant(0, 1, true);
    c = plant(slot, 30, true);
    const vaddr p = read_u32(c + cr::player_state);
    // The skip passes over the next event only while nothing is held.
    write_u8(c + cr::anim_event_next, 4);
    run(game::fn::event_skip_unless_linked.address, 0);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 5);
    write_u8(c + cr::link, 103);
    run(game::fn::event_skip_unless_linked.address, 0);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 5);

    // 0xFFFFFFF6 is -10 as a signed word. Converted as unsigned it would be a speed of about 4.29
    // billion.
    run(game::fn::event_step_speed_set.address, 0xFFFFFFF6);
    EXPECT_EQ(read_f32(c + cr::speed_target), -10.0f) << "the word as a signed number";
    for (const auto& [handler, callee] : {std::pair{game::fn::event_radius_scaled.address, game::fn::char_set_radius_scaled.address},
                                          std::pair{game::fn::event_height_scaled.address, game::fn::char_set_height_scaled.address}}) {
        run(handler, 0xFFFFFFF6);
        const std::vector<CallWords> expected = {{callee, {c, fbits(-10.0f)}}};
        EXPECT_EQ(calls_like(expected), expected) << std::hex << handler;
    }
    // The byte setters get words with something in the higher bits, so the checks show that the
    // low byte is stored and the rest dropped.
    run(game::fn::event_set_2cb.address, 0x1234);
    EXPECT_EQ(read_u8(c + 0x2CB), 0x34);
    run(game::fn::event_set_24f.address, 0x1256);
    EXPECT_EQ(read_u8(c + 0x24F), 0x56);
    run(game::fn::event_player_hit_countdown.address, 0x1278);
    EXPECT_EQ(read_u8(player + cr::catch_timer), 0x78) << "the player's, whoever runs it";
    EXPECT_EQ(read_u8(c + cr::catch_timer), 0);
    run(game::fn::event_ps_byte_26.address, 0x129A);
    EXPECT_EQ(read_u8(p + 0x26), 0x9A);
    write_u16(p + 0x1AA, 7);
    // Adding 0xFFFFFFFD is adding -3, so the halfword goes from 7 to 4 and a single handler can
    // count both up and down.
    run(game::fn::event_ps_counter_add.address, 0xFFFFFFFD);
    EXPECT_EQ(read_u16(p + 0x1AA), 4);
    run(game::fn::event_player_hit.address, 0);
    EXPECT_EQ(calls_like({}), (std::vector<CallWords>{{game::fn::func_1507F640.address, {}}}));
    // Without a PlayerState the player-state bytes are left alone.
    c = plant(slot, 30);
    for (const vaddr h : {game::fn::event_ps_byte_26.address, game::fn::event_ps_counter_add.address,
                          game::fn::event_nop_a.address, game::fn::event_nop_b.address}) {
        // The word is already in its cell when the snapshot is taken, so running the handler with
        // the same word must leave memory exactly as it was.
        write_u32(bf::current_command_word, 0x129A);
        const std::vector<uint8_t> before = snapshot();
        run(h, 0x129A);
        EXPECT_TRUE(snapshot() == before) << std::hex << h;
    }
}

TEST_F(EventHandlers, HitSourceHoldsSlotPlusOne) {
    const vaddr source = game::character_of_slot(2);
    plant(2, 40);
    write_u8(source + cr::owner, 9);
    c = plant(slot, 30);
    // 0 means no source, so the handler returns without a call. From 3 on the value is a slot plus
    // one, here slot 2.
    write_u8(c + cr::target, 0);
    EXPECT_TRUE(ran(0x15073A50, 0x40000007).empty());
    write_u8(c + cr::target, 3);
    write_f32(c + cr::pos + 4, 77.0f);
    write_u16(c + cr::yaw, 0x9000);
    write_f32(0x8009A0D8, -123.5f);
    // Bit 30 set: the source lands at the character's height. The word's
    // bytes differ, so only the mask 0x00FF00FF gives the hit flags, and
    // the source turns by the word's low half from the character's base yaw.
    run(0x15073A50, 0x40AB12CD);
    EXPECT_EQ(calls_like({{game::fn::char_hit_from_object.address, {source, 0x00AB00CD, 0, slot}}}),
              (std::vector<CallWords>{{game::fn::char_hit_from_object.address, {source, 0x00AB00CD, 0, slot}}}));
    EXPECT_EQ(read_f32(source + cr::fall_start_y), 77.0f);
    EXPECT_EQ(read_u8(source + cr::hit_immunity), 20);
    EXPECT_EQ(read_u16(source + cr::heading), 0xA2CD);
    // Bit 30 clear: the floor height the game data gives.
    run(0x15073A50, 0x0001F100);
    EXPECT_EQ(read_f32(source + cr::fall_start_y), -123.5f);
    // 0x9000 + 0xF100 is 0x18100. A heading has 16 bits, so the carry is lost and 0x8100 remains,
    // which is the right angle after a full turn.
    EXPECT_EQ(read_u16(source + cr::heading), 0x8100);
    // 27 stands for slot 26, which has no record; the handler must not turn it into an address.
    write_u8(c + cr::target, 27);  // past the records
    EXPECT_TRUE(ran(0x15073A50, 1).empty());
}

TEST_F(EventHandlers, StandingClearsTheHoldForEitherZero) {
    // -0.0 equals 0.0 as a float though its bits are 0x80000000, so a test of the raw word for
    // zero would miss a standing character.
    for (auto [height, cleared] : {std::pair{0.0f, true}, std::pair{-0.0f, true}, std::pair{0.5f, false}}) {
        write_f32(c + cr::floor_dist, height);
        write_u16(c + cr::action_timer, 9);
        run(0x15071FB0, 0);
        EXPECT_EQ(read_u16(c + cr::action_timer), cleared ? 0 : 9) << height;
    }
}

TEST_F(EventHandlers, CommandWordSettersStoreTheirFields) {
    // Each row names a field by offset and width, its value before the run and after it. The words
    // are often wider than the field, so truncation shows, as in 0x12345 stored as 0x2345. In the
    // part flags a set bit hides a part: showing 6 turns 0x1F into 0x19, hiding 6 turns 0x11 into
    // 0x17, and drawing just part 0 and the word's parts stores ~(6 | 1).
    struct Case {
        const char* name;
        vaddr handler;
        uint32_t word;
        uint32_t offset, width, before, after;
    } const cases[] = {
        {"wobble b", game::fn::func_15071E20.address, 0x1234, 0x247, 1, 0, 0x34},
        {"wobble c", game::fn::func_15071E3C.address, 0x1234, 0x248, 1, 0, 0x34},
        {"only part 0 and the word's parts drawn", game::fn::func_1507233C.address, 0x6, 0x94, 4, 0x10, 0xFFFFFFF8},
        {"parts shown", game::fn::func_15072360.address, 0x6, 0x94, 4, 0x1F, 0x19},
        {"parts hidden", game::fn::func_15072388.address, 0x6, 0x94, 4, 0x11, 0x17},
        {"held value", game::fn::func_150729B4.address, 0x89ABCDEF, 0x2E4, 4, 0, 0x89ABCDEF},
        {"look mode keeps the bits above it", game::fn::func_15072DA0.address, 0x2, 0x2F8, 2, 0x0105, 0x0102},
        {"look mode ORs a word above 7", game::fn::func_15072DA0.address, 0x12, 0x2F8, 2, 0x0105, 0x0112},
        {"event hold", game::fn::func_15072E7C.address, 0x12345, 0x10C, 2, 0, 0x2345},
        {"busy", game::fn::func_15072EF4.address, 0x1FE, 0x104, 1, 0, 0xFE},
        {"countdown", game::fn::func_15073054.address, 0x12345, 0x22E, 2, 0, 0x2345},
        {"head look on", game::fn::func_150730D0.address, 1, 0x2F8, 2, 0x0003, 0x0103},
        {"head look off for 2", game::fn::func_150730D0.address, 2, 0x2F8, 2, 0x0103, 0x0003},
        {"event skipped in a cutscene only", game::fn::func_15071F80.address, 0, 0x138, 1, 4, 4},
    };
    // Reads a field by its width and widens it to 32 bits, so one comparison serves bytes,
    // halfwords and words.
    auto field = [&](uint32_t o, uint32_t w) {
        return w == 1 ? read_u8(c + o) : w == 2 ? read_u16(c + o) : read_u32(c + o);
    };
    auto set = [&](uint32_t o, uint32_t w, uint32_t v) {
        if (w == 1) write_u8(c + o, static_cast<uint8_t>(v));
        else if (w == 2) write_u16(c + o, static_cast<uint16_t>(v));
        else write_u32(c + o, v);
    };
    for (const Case& k : cases) {
        set(k.offset, k.width, k.before);
        run(k.handler, k.word);
        EXPECT_EQ(field(k.offset, k.width), k.after) << k.name;
    }
    // The last row above ran with the flag clear and kept index 4. With the flag at 1 the same
    // handler moves on to 5.
    write_u8(bf::cutscene_flag, 1);
    write_u8(c + cr::anim_event_next, 4);
    run(0x15071F80, 0);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 5);

    // Machine A random for the word's ticks.
    run(0x150730A4, 0x1207);
    EXPECT_EQ(read_u8(c + 0x1FF), 3);
    EXPECT_EQ(read_u8(c + cr::motion_a_timer), 7);
    // The fade: command in bits 16-23, level in 0-7, speed in 8-15.
    run(0x150721A4, 0x00020807);
    EXPECT_EQ(calls_to(game::fn::char_fade, 5), (std::vector<CallWords>{{game::fn::char_fade.address, {c, 2, 7, 8, 0}}}));
}

TEST_F(EventHandlers, RateSettersAndTheHeldStateOfAttachments) {
    const vaddr a = 0x80510000;
    write_u32(c + cr::anim_state, a);
    write_f32(0x80099F4C, 0.25f);
    // -8 * 0.25 is -2.0. It goes to the record and to the AnimState, which must agree, as with the
    // freeze cue.
    run(0x150727AC, 0xFFFFFFF8);  // -8
    EXPECT_EQ(read_f32(c + cr::anim_rate), -2.0f);
    EXPECT_EQ(read_f32(a + game::anim_state::rate), -2.0f);
    write_f32(a + game::anim_state::rate, 3.0f);
    // The runner stores the word's float twin; these two read only the twin.
    write_f32(bf::current_command_float, 1.5f);
    run(0x15072E98, 0);
    EXPECT_EQ(read_f32(a + game::anim_state::rate), 4.5f);
    // The hold ends only if the word's float is above the present rate: 4.5 against 4.5 leaves the
    // timer at 9, 4.75 clears it.
    for (auto [f, cleared] : {std::pair{4.5f, false}, std::pair{4.75f, true}}) {
        write_u16(c + cr::action_timer, 9);
        write_f32(bf::current_command_float, f);
        run(0x15072EC0, 0);
        EXPECT_EQ(read_u16(c + cr::action_timer), cleared ? 0 : 9) << f;
    }

    plant(slot, 30, true);
    const vaddr p = read_u32(c + cr::player_state);
    // Attaching moves the state byte from 1 to 2 and leaves 3 and 0 as they are. The attach call
    // is made in all three cases, with the word as the part and a scale of 1.0.
    for (auto [before, after] : {std::pair{1, 2}, std::pair{3, 3}, std::pair{0, 0}}) {
        write_u8(p + 0x11A, static_cast<uint8_t>(before));
        run(0x15072DD8, 0x41);
        EXPECT_EQ(read_u8(p + 0x11A), after) << before;
        EXPECT_EQ(calls_to(game::fn::char_attach, 4),
                  (std::vector<CallWords>{{game::fn::char_attach.address, {c, 0x41, fbits(1.0f), 0}}}));
    }
    // Detaching takes the state from 2 straight back to 0.
    write_u8(p + 0x11A, 2);
    run(0x15072E38, 0x41);
    EXPECT_EQ(read_u8(p + 0x11A), 0);
    EXPECT_EQ(calls_to(game::fn::char_detach, 2), (std::vector<CallWords>{{game::fn::char_detach.address, {c, 0x41}}}));
}

TEST_F(EventHandlers, HeldOwnedAndLookedUpCharactersAreLetGo) {
    const vaddr held = game::character_of_slot(7);
    // Builds both halves of a hold. The holder's link is 100 + 7, the held side points back with
    // link_back, and the owner byte is the holder's slot plus one. The held record is zeroed
    // first, because the handlers below change many of its fields and the test calls this once per
    // case.
    auto hold = [&](uint8_t link_back) {
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(held + i, 0);
        write_u32(held + cr::class_word, 4);
        write_u8(c + cr::link, 107);
        write_u8(held + cr::link_back, link_back);
        write_u8(held + cr::owner, slot + 1);
        write_u8(held + cr::action_hold, 0xFE);
        write_u32(held + cr::move_script, 0x80123450);
        write_u32(held + cr::flags, 0x5);
    };
    // The release: the held character goes its way with move 6; the holder plays 151.
    hold(103);
    write_u16(c + cr::yaw, 0x1234);
    run(0x150738E8, 0);
    EXPECT_EQ(read_u8(c + cr::link), 0);
    EXPECT_EQ(read_u32(held + cr::flags), 0x8200u);
    EXPECT_EQ(read_u8(held + cr::link_back), 0);
    // The release clears both ends of the hold, the holder's link and the held side's link_back
    // and owner. A script address of 0 with default key 6 makes the next move step look up move 6.
    EXPECT_EQ(read_u8(held + cr::owner), 0);
    EXPECT_EQ(read_u8(held + cr::default_key), 6);
    EXPECT_EQ(read_u32(held + cr::move_script), 0u);
    EXPECT_EQ(read_u8(held + cr::action_hold), 0);
    EXPECT_EQ(read_u16(held + cr::yaw), 0xE000);
    // The held character leaves in the direction the holder faces, so its heading is the holder's
    // yaw, while its own yaw gets a different value.
    EXPECT_EQ(read_u16(held + cr::heading), 0x1234);
    EXPECT_EQ(calls_to(game::fn::char_set_animation, 4),
              (std::vector<CallWords>{{game::fn::char_set_animation.address, {c, 151, fbits(1.0f), fbits(5.0f)}}}));
    // The move cancel needs the held side to hold back.
    for (auto [link_back, cancelled] : {std::pair{100, true}, std::pair{99, false}}) {
        hold(static_cast<uint8_t>(link_back));
        run(0x1507490C, 0x0209);
        EXPECT_EQ(read_u32(held + cr::move_script), cancelled ? 0u : 0x80123450u) << link_back;
        EXPECT_EQ(read_u8(held + cr::default_key), cancelled ? 9 : 0) << link_back;
        EXPECT_EQ(read_u8(held + cr::action_hold), cancelled ? 0 : 0xFE) << link_back;
        EXPECT_EQ(read_u8(c + cr::link), 107) << "the link stays";
    }
    // The owner restarts its move; an owned character found by id loses its owner.
    const vaddr owner = game::character_of_slot(5);
    write_u32(owner + cr::move_script, 0x80123450);
    // Owner 6 is slot 5 plus one. The owner's move restarts with the low byte 0x11 of the word as
    // its key, again by clearing the script address.
    write_u8(c + cr::owner, 6);
    run(0x150747E4, 0x0211);
    EXPECT_EQ(read_u32(owner + cr::move_script), 0u);
    EXPECT_EQ(read_u8(owner + cr::default_key), 0x11);
    neighbours.fake(game::fn::char_lookup, held);
    // 4 is slot 3 plus one, so the character found by id really belongs to c; then its owner byte
    // is cleared.
    write_u8(held + cr::owner, 4);
    run(0x15073D74, 0x0122);
    EXPECT_EQ(calls_to(game::fn::char_lookup, 1), (std::vector<CallWords>{{game::fn::char_lookup.address, {0x22}}}));
    EXPECT_EQ(read_u8(held + cr::owner), 0);
    // The type-83 character's step ends only on step animation 31.
    neighbours.fake(game::fn::char_find_by_type, held);
    for (auto [anim, ended] : {std::pair{31, true}, std::pair{30, false}}) {
        // A timer of 0 lets the step run out on the next count. With step animation 30 the 500
        // stays.
        write_u16(held + cr::move_timer, 500);
        write_u16(held + cr::move_anim, static_cast<uint16_t>(anim));
        run(0x15073CB8, 0);
        EXPECT_EQ(calls_to(game::fn::char_find_by_type, 1), (std::vector<CallWords>{{game::fn::char_find_by_type.address, {83}}}));
        EXPECT_EQ(read_u16(held + cr::move_timer), ended ? 0 : 500) << anim;
    }
}

TEST_F(EventHandlers, DistanceScaleAlertsAndPlayerValues) {
    // The scale's numbers live in game data. Up to the near distance it is 2.0; from 600 on it is
    // the kept scale. Between them it is blended: at distance 400 it is 1.5 + 200 / 400 * (1.0 -
    // 1.5) = 1.25.
    const std::pair<vaddr, float> data[] = {{0x8009A0E8, 0.1f}, {0x8009A0EC, 2.0f}, {0x8009A0F0, 600.0f},
                                            {0x8009A0F4, 1.5f}, {0x8009A0F8, 400.0f}, {0x8009A0FC, 0.25f}};
    for (auto [a, v] : data) write_f32(a, v);
    struct {
        float d, kept, target, s;
    } const scales[] = {
        {100.0f, 1.0f, 9.0f, 2.0f},                       // near
        {700.0f, 1.0f, 9.0f, 1.0f},                       // far: the kept scale
        {400.0f, 1.0f, 9.0f, 1.5f + 200.0f / 400.0f * (1.0f - 1.5f)},
        {700.0f, 0.0f, 3.0f, 3.0f},                       // no kept scale yet: the target is kept
    };
    for (const auto& k : scales) {
        neighbours.fake(game::fn::char_distance, k.d);
        // 0 in the kept scale means that none was stored yet. The handler then takes the present
        // base scale, 3.0 in the last row, as the one to keep and return to.
        write_f32(c + 0x148, k.kept);
        write_f32(c + cr::base_scale_x, k.target);
        run(0x15074A94, 0);
        EXPECT_EQ(read_f32(c + cr::base_scale_x), k.s) << k.d;
        EXPECT_EQ(read_f32(c + cr::base_scale_y), k.s) << k.d;
        // The handler sets targets and a step, not the scale itself, so the change can be made
        // gradually.
        EXPECT_EQ(read_f32(c + cr::scale_step), 0.25f);
    }

    // Players within 8 x w are alerted, those further or without a PlayerState not.
    const vaddr p0 = plant(0, 1, true), p1 = plant(1, 1, true);
    // A third player without a PlayerState: it is measured like the others, but has no byte to
    // mark.
    plant(2, 1);
    c = plant(slot, 30);
    write_u8(0x8008FD8C, 3);
    // One distance for each of the three players, used up in slot order. With the word 25 the
    // limit is 8 * 25 = 200: 199 is inside and sets the byte to 20, 200 is already outside. The
    // third is near enough at 10 but has no PlayerState.
    std::vector<float> distances = {199.0f, 200.0f, 10.0f};
    neighbours.fake(game::fn::char_distance, [&](uint8_t*, recomp_context* x) {
        // A float result is returned in f0, so the fake writes it there itself.
        x->f0.fl = distances.front();
        distances.erase(distances.begin());
    });
    run(0x15074980, 25);
    EXPECT_EQ(read_u8(read_u32(p0 + cr::player_state) + 0x4B), 20);
    EXPECT_EQ(read_u8(read_u32(p1 + cr::player_state) + 0x4B), 0);
    EXPECT_TRUE(distances.empty()) << "every player is measured";

    // The player block's values from the word's three fields.
    c = plant(slot, 30, true);
    const vaddr ps = read_u32(c + cr::player_state);
    // The low half 0x1234 is stored as the float 4660, bits 16-23 go to +0xAC and bits 24-31 to
    // +0xAD.
    run(0x15073B38, 0x0A0B1234);
    EXPECT_EQ(read_f32(ps + 0xA8), 4660.0f);
    EXPECT_EQ(read_u8(ps + 0xAC), 0x0B);
    EXPECT_EQ(read_u8(ps + 0xAD), 0x0A);
    // Bits of +0x10B cleared by the word; the target's height plus the word.
    write_u8(c + cr::hold_flags, 0xF3);
    // The word's bits are taken out, not stored: 0xF3 & ~0x31 is 0xC2.
    run(0x15073F78, 0x31);
    EXPECT_EQ(read_u8(c + cr::hold_flags), 0xC2);
    // This byte is a plain slot number, without the plus one of the source and owner bytes. Its
    // character stands at 100.7; less 10 that is 90.7, stored as the whole number 90.
    write_u8(c + cr::target_slot, 1);
    write_f32(p1 + cr::pos[1], 100.7f);
    run(0x15073C50, 0xFFFFFFF6);  // -10
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cr::fixed_floor)), 90);
}

TEST_F(EventHandlers, FollowUpAnimations) {
    // Planting the slot again gives the same address with a PlayerState added. If it ever did not,
    // p would be 0 and the later writes would go to the wrong place at once.
    const vaddr p = plant(slot, 30, true) == c ? read_u32(c + cr::player_state) : 0;
    struct Case {
        vaddr handler;
        uint16_t anim;
        uint8_t first_person;
        std::vector<CallWords> calls;
    };
    // Some current animations have two outcomes. For 268, 342 and 359 the first-person byte
    // decides between the next animation and the hit routine. 999 is not in the table and does
    // nothing. The other handler adds 1 to the id, so 65535 wraps to 0.
    std::vector<Case> cases = {
        {0x15072B44, 628, 0, {{game::fn::char_set_animation.address, {C, 623, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 625, 0, {{game::fn::char_set_animation.address, {C, 626, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 266, 0, {{game::fn::char_set_animation.address, {C, 266, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 268, 0, {{game::fn::func_1507F640.address, {}}}},
        {0x15072B44, 268, 1, {{game::fn::char_set_animation.address, {C, 266, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 342, 0, {{game::fn::func_1507F640.address, {}}}},
        {0x15072B44, 342, 1, {{game::fn::char_set_animation.address, {C, 343, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 359, 0, {{game::fn::func_1507F640.address, {}}}},
        {0x15072B44, 359, 1, {{game::fn::char_set_animation.address, {C, 357, fbits(1.0f), fbits(4.0f)}}}},
        {0x15072B44, 999, 0, {}},
        {0x15072AF8, 65535, 0, {{game::fn::char_set_animation.address, {C, 0, fbits(1.0f), fbits(6.0f)}}}},
    };
    // The plain rows of the table: each current animation and its follow-up.
    using Row = std::pair<uint16_t, uint32_t>;
    // Several animations may share a follow-up, and one row's result can be another's start: 470
    // leads to 471 and 471 to 472.
    for (const auto& [anim, next] : {Row{53, 58}, Row{63, 58}, Row{190, 191}, Row{253, 254}, Row{300, 301}, Row{322, 301},
                                     Row{312, 62}, Row{373, 375}, Row{374, 375}, Row{461, 462}, Row{463, 462}, Row{470, 471},
                                     Row{471, 472}}) {
        cases.push_back({0x15072B44, anim, 0, {{game::fn::char_set_animation.address, {C, next, fbits(1.0f), fbits(4.0f)}}}});
    }
    for (const Case& k : cases) {
        write_u16(c + cr::anim_id, k.anim);
        write_u8(p + 0x197, k.first_person);
        std::vector<CallWords> expected = k.calls;
        // The same placeholder swap as for the forwarders, since the rows were written with C in
        // place of the character.
        for (CallWords& e : expected) for (uint32_t& w : e.words) w = w == C ? c : w;
        run(k.handler, 0);
        EXPECT_EQ(calls_like(expected), expected) << k.anim;
    }
    // 193 continues to 191 unless bit 0x2000 of the PlayerState's flags is set.
    write_u16(c + cr::anim_id, 193);
    for (auto [flags, started] : {std::pair{0x1000u, true}, std::pair{0x2000u, false}}) {
        // 0x1000 is the neighbouring bit, set to show that the handler tests 0x2000 alone and not
        // the whole word.
        write_u32(p + 0x38, flags);
        run(0x15072B44, 0);
        using Calls = std::vector<CallWords>;
        const Calls expected = started ? Calls{{game::fn::char_set_animation.address, {c, 191}}} : Calls{};
        EXPECT_EQ(calls_to(game::fn::char_set_animation, 2), expected) << flags;
    }
    // The fixed follow-ups; the third also locks the character's control.
    for (auto [h, anim, speed, blend] : {std::tuple{0x15071ED4u, 89u, 1.0f, 3.0f}, std::tuple{0x15071F14u, 36u, 1.0f, 3.0f},
                                         std::tuple{0x15072968u, 44u, 1.5f, 12.0f}}) {
        // Cleared before each run, because the third handler sets it to 25 and the two others must
        // leave it at 0.
        write_u8(c + cr::landing_marker, 0);
        run(h, 0);
        EXPECT_EQ(calls_to(game::fn::char_set_animation, 7),
                  (std::vector<CallWords>{{game::fn::char_set_animation.address,
                                           {c, anim, fbits(speed), fbits(blend), fbits(0.0f), fbits(0.0f), 0}}}))
            << std::hex << h;
        EXPECT_EQ(read_u8(c + cr::landing_marker), h == 0x15072968u ? 25 : 0) << std::hex << h;
    }
    // The step word: animation in bits 8-15, start time and result in 0-7.
    run(0x15071E58, 0x00001234);
    EXPECT_EQ(read_u16(c + cr::move_anim), 0x12);
    EXPECT_EQ(read_f32(bf::anim_event_result), 52.0f);
    EXPECT_EQ(calls_to(game::fn::char_set_animation, 5)[0].words,
              (std::vector<uint32_t>{c, 0x12, 0x3F99999A, fbits(3.0f), fbits(52.0f)}));
}

TEST_F(EventHandlers, TryCountWrapsAndSkips) {
    plant(slot, 30, true);
    const vaddr p = read_u32(c + cr::player_state);
    // 255 is the highest count a byte can hold. One more gives 0, and with the draw 0 no animation
    // starts.
    write_u8(p + 0x1A9, 255);
    random->script_u32({0});
    run(0x15072A7C, 0);
    EXPECT_EQ(read_u8(p + 0x1A9), 0);
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
    write_u8(p + 0x1A9, 7);  // the eighth try always starts it
    random->script_u32({7});
    run(0x15072A7C, 0);
    EXPECT_EQ(calls_to(game::fn::char_set_animation, 2), (std::vector<CallWords>{{game::fn::char_set_animation.address, {c, 394}}}));
}

TEST_F(EventHandlers, LifeIsLostUnlessTheCutsceneFlagIsOne) {
    // 2 is among the flags to show that the handler compares with 1; a test for any value other
    // than 0 would spare the life there as well.
    for (auto [flag, lost] : {std::pair{0, true}, std::pair{1, false}, std::pair{2, true}}) {
        write_u8(bf::cutscene_flag, static_cast<uint8_t>(flag));
        run(0x1506D538, 0);
        EXPECT_EQ(calls_like({{game::fn::player_lose_life.address, {slot}}}),
                  lost ? (std::vector<CallWords>{{game::fn::player_lose_life.address, {slot}}}) : std::vector<CallWords>{})
            << flag;
    }
    // The unchecked one names the slot of the current record, whatever the
    // slot byte says, and in a cutscene too.
    write_u8(bf::current_character_slot, 7);
    run(0x1506B370, 0);
    EXPECT_EQ(calls_like({{game::fn::player_lose_life.address, {slot}}}),
              (std::vector<CallWords>{{game::fn::player_lose_life.address, {slot}}}));
}

TEST_F(EventHandlers, CommandWordsPastTheRoutineTableDoNothing) {
    const vaddr routine = 0x15FE0000;
    neighbours.fake(routine);
    const uint32_t last = game::command_setters::command_count - 1;
    // The same routine is entered at the last valid index and at the one behind it. If the bound
    // were off by one, the second entry would be called and the call would show, instead of a jump
    // to whatever lies there.
    write_u32(game::command_setters::command_routine_table + 4 * last, routine);
    write_u32(game::command_setters::command_routine_table + 4 * (last + 1), routine);
    const std::vector<CallWords> called = {{routine, {last}}};
    run(0x15071D38, last);
    EXPECT_EQ(calls_like(called), called);
    EXPECT_TRUE(ran(0x15071D38, last + 1).empty());
    // As a signed number this word is -1, which a check against the upper end alone would accept.
    EXPECT_TRUE(ran(0x15071D38, 0xFFFFFFFF).empty());
}

TEST_F(EventHandlers, PlayerOnlyHandlersLeaveOthersAlone) {
    const vaddr player_only[] = {
        game::fn::player_idle_next.address, game::fn::player_idle_restart.address, game::fn::player_hit_release_unarmed.address, game::fn::player_ledge_climb_up.address, game::fn::player_ledge_climb_down.address, game::fn::player_action_begin.address, game::fn::player_action_end.address,  // player handlers
        game::fn::aimed_area_attack.address, game::fn::player_weapon_fire_cue.address,                                                              // weapon cues
        game::fn::func_15072A7C.address, game::fn::func_15072B44.address,                                                              // follow-ups
        game::fn::event_player_values.address, game::fn::event_ps_byte_11a.address,                                                              // player values
        game::fn::func_150729D0.address, game::fn::func_15072A14.address, game::fn::func_15072A40.address, game::fn::func_15071F54.address,                                      // state cues
    };
    // Type and animation are chosen so that the handlers would act if they could: 119 passes the
    // fire cue's type check and 268 is in the follow-up table. The missing PlayerState is what has
    // to stop them.
    c = plant(slot, 119);  // the player type of the fire cue, without a PlayerState
    write_u16(c + cr::anim_id, 268);
    write_u32(bf::current_command_word, 5);
    for (vaddr h : player_only) {
        const std::vector<uint8_t> before = snapshot();
        run(h, 5);
        EXPECT_TRUE(neighbours.calls().empty()) << std::hex << h;
        EXPECT_TRUE(snapshot() == before) << std::hex << h;
    }
}

// A player marked dying: the real marking, on the current character's own
// PlayerState, with the word's low half as its timer.
TEST_F(EventHandlers, TheDyingCueMarksThePlayerWithTheWordsTimer) {
    // The real marking is used here, so the test can look at the bytes it writes and not just at
    // its arguments.
    enter(game::fn::player_mark_dying.address, game::player_mark_dying);
    // A second character with its own PlayerState, in slot 0, shows whether the cue marks the
    // player there instead of the one running it.
    const vaddr other_ps = read_u32(plant(0, 30, true) + cr::player_state);
    c = plant(slot, 30, true);
    const vaddr ps = read_u32(c + cr::player_state);
    run(game::fn::func_15071F54.address, 0x12345678);
    EXPECT_EQ(read_u8(ps + 0x120), 2) << "the death phase";
    EXPECT_EQ(read_u16(ps + 0x124), 0x5678) << "the timer: the word's low 16 bits";
    EXPECT_EQ(read_u8(other_ps + 0x120), 0) << "the current character's own PlayerState only";
    EXPECT_EQ(read_u16(other_ps + 0x124), 0);
}

TEST_F(EventHandlers, PlayerStateCuesClearTheirFieldsAndApplyAHit) {
    c = plant(slot, 30, true);
    const vaddr ps = read_u32(c + cr::player_state);
    using Calls = std::vector<CallWords>;
    const CallWords hit{game::fn::func_1507F640.address, {}};
    struct Row {
        const char* what;
        // The cues are objects of different types. Lambdas without captures turn into one plain
        // function pointer type, so they fit a common column.
        void (*cue)(uint8_t*, recomp_context*, uint8_t);
        Calls calls;
        uint16_t word_08, word_66;
        uint8_t byte_19b, weapon, control_lock;
    };
    const Row rows[] = {
        {"the release with base expression 21", [](uint8_t* r, recomp_context* x, uint8_t a) { game::fn::func_150729D0(r, x, a); },
         {{game::fn::char_set_base_expression.address, {c, 21}}, hit}, 1, 0x1234, 5, 3, 0},
        {"the word at +0x66", [](uint8_t* r, recomp_context* x, uint8_t a) { game::fn::func_15072A14(r, x, a); }, {hit}, 0, 0, 5, 3, 9},
        {"the held weapon", [](uint8_t* r, recomp_context* x, uint8_t a) { game::fn::func_15072A40(r, x, a); }, {hit}, 0, 0x1234, 0, 0, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // All five fields are preset in each row to values unlike the ones that the cues write.
        // Every row compares all of them, so it shows both what its cue changes and what it leaves
        // alone: the second cue clears +0x66 and keeps the weapon and the lock.
        write_u16(ps + 0x08, 0);
        write_u16(ps + 0x66, 0x1234);
        write_u8(ps + 0x19B, 5);
        write_u8(ps + 0x78, 3);
        write_u8(c + cr::landing_marker, 9);  // the control lock
        neighbours.clear_calls();
        r.cue(rdram, &ctx, 0);
        EXPECT_EQ(calls_like(r.calls), r.calls);
        EXPECT_EQ((std::vector<uint32_t>{read_u16(ps + 0x08), read_u16(ps + 0x66), read_u8(ps + 0x19B), read_u8(ps + 0x78),
                                         read_u8(c + cr::landing_marker)}),
                  (std::vector<uint32_t>{r.word_08, r.word_66, r.byte_19b, r.weapon, r.control_lock}));
    }
}

TEST_F(EventHandlers, EventListControl) {
    write_f32(0x8009A100, 0.25f);
    // A stop at 0 restarts the list at the game's restart time; any other word jumps there.
    for (auto [w, time, index, flags] : {std::tuple{0u, 0.25f, 0, 0x04}, std::tuple{12u, 12.0f, 6, 0x00}}) {
        // Index, flags and the continue cell are preset so that the two outcomes differ. Word 0
        // gives time 0.25, index 0 and flag 0x04; word 12 gives time 12 and keeps index 6, with no
        // flag. Both stop the list for this pass.
        write_u8(c + cr::anim_event_next, 6);
        write_u8(c + cr::anim_flags, 0);
        write_u32(bf::anim_event_continue, 1);
        run(0x15074B7C, w);
        EXPECT_EQ(read_f32(bf::anim_event_result), time) << w;
        EXPECT_EQ(read_u32(bf::anim_event_continue), 0u);
        EXPECT_EQ(read_u8(c + cr::anim_event_next), index) << w;
        EXPECT_EQ(read_u8(c + cr::anim_flags), flags) << w;
    }
    // Step 2, index 1, mask 0x04, sense 0: skips while bit 2 of the word at +0x2E8 is set.
    for (auto [bits, index] : {std::pair{0x04u, 7}, std::pair{0x03u, 5}}) {
        // With bit 2 set the index moves by the step, 5 + 2 = 7. The word 0x03 has two other bits
        // set, and the index stays at 5.
        write_u8(c + cr::anim_event_next, 5);
        write_u32(c + 0x2E8, bits);
        run(0x1507488C, 0x02010400);
        EXPECT_EQ(read_u8(c + cr::anim_event_next), index) << bits;
    }
    // Sense 1 skips while no bit is set; a negative step runs events again.
    write_u32(c + 0x2E8, 0);
    // The top byte 0xFE is a step of -2. The index, left at 5 by the last round, becomes 3, and
    // the events from 3 on will run again.
    run(0x1507488C, 0xFE010401);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 3);
}

TEST_F(EventHandlers, ListenerOverrideSwitchesOffOnce) {
    plant(slot, 1, true);
    const std::vector<CallWords> on = {{game::fn::sound_listener_set_override2.address, {5}}};
    const std::vector<CallWords> off = {{game::fn::sound_listener_set_override2.address, {0}}};
    // Switching on passes 5 to the listener routine, switching off passes 0. The second switch-off
    // finds the override gone and makes no call, so it cannot undo a setting made by something
    // else.
    run(0x15074664, 1);
    EXPECT_EQ(calls_like(on), on);
    run(0x15074664, 0);
    EXPECT_EQ(calls_like(off), off);
    run(0x15074664, 0);
    EXPECT_TRUE(calls_like({}).empty());
}

TEST_F(EventHandlers, ShotRumblesFollowTheCamerasViewport) {
    std::vector<uint32_t> desc;
    // The rumble's description is passed by address and read field by field: bytes at 0, 4, 5 and
    // 6 and a halfword at 2.
    neighbours.fake(game::fn::rumble_start, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr d = U32(cx->r4);
        desc = {game::read_u8(rd, d), game::read_u16(rd, d + 2), game::read_u8(rd, d + 4), game::read_u8(rd, d + 5),
                game::read_u8(rd, d + 6)};
    });
    const vaddr camera = 0x80500000;
    write_u8(camera + 0x23D, 2);
    struct Case {
        vaddr handler;
        uint8_t weapon_mode;
        vaddr gun;
        // The expressions repeat the handlers' sums. For the first gun 10 + 13 % 7 is 16 and 2 +
        // 14 % 7 is 2; for the others 15 + 13 % 5 is 18 and 3 + (14 & 3) is 5. The viewport 2
        // becomes the bit 1 << 2.
        std::vector<uint32_t> desc;  // from the draws 13, 14
    } const cases[] = {
        {game::fn::func_150712AC.address, 0, game::fn::char_gun_fire_i.address, {1, 10 + 13 % 7, 2 + 14 % 7, 1 << 2, 255}},
        {game::fn::func_15071360.address, 0, game::fn::char_gun_fire_g.address, {1, 15 + 13 % 5, 3 + (14 & 3), 1 << 2, 255}},
        {game::fn::func_15071360.address, 4, game::fn::char_gun_fire_f.address, {1, 15 + 13 % 5, 3 + (14 & 3), 1 << 2, 255}},
    };
    for (const Case& k : cases) {
        for (bool with_camera : {true, false}) {
            // Without a camera there is no viewport to rumble for. The gun still fires, but the
            // handler must make neither the rumble nor the two draws.
            write_u32(c + cr::camera, with_camera ? camera : 0);
            neighbours.fake(game::fn::player_controller_byte_7d, uint8_t{k.weapon_mode});
            desc.clear();
            if (with_camera) random->script_u32({13, 14});
            run(k.handler, 0);
            EXPECT_EQ(calls_to(k.gun, 3), (std::vector<CallWords>{{k.gun, {c, 255, 1}}})) << std::hex << k.handler;
            EXPECT_EQ(desc, with_camera ? k.desc : std::vector<uint32_t>{}) << std::hex << k.handler << with_camera;
            EXPECT_EQ(random->u32_draws(), with_camera ? 2u : 0u);
            if (with_camera) {
                const std::vector<uint32_t> words = calls_to(game::fn::rumble_start, 4).at(0).words;
                EXPECT_EQ(std::vector<uint32_t>(words.begin() + 1, words.end()), (std::vector<uint32_t>{0, 255, 1}));
            }
        }
    }
}

TEST_F(EventHandlers, TheAimedAttackRunsFromTheEyeAlongTheTurnedAim) {
    plant(slot, 30, true);
    const vaddr p = read_u32(c + cr::player_state);
    game::write_vec3(rdram, c + cr::pos, {100.0f, 50.0f, -20.0f});
    write_u16(c + cr::bounds_b_centre, 30);  // the eye height
    // The aim is the yaw less the turn in the PlayerState: 0x1000 - 0x3000 wraps to 0xE000 in 16
    // bits.
    write_u16(c + cr::yaw, 0x1000);
    write_u16(p + 0x12, 0x3000);
    write_u16(p + 0x24, 7);
    // Scales the direction. From the faked vector (1, 5, 3) the end point is (100 + 2, 50 + 10,
    // -20 + 6), or (102, 60, -14). The start is raised by the eye height, 50 + 30 = 80, but the
    // end is counted from the character's own height of 50.
    write_f32(0x8009A094, 2.0f);
    // The three results go out through pointers, the first in r7 and the others in the argument
    // words 4 and 5 on the stack. 1, 3 and 5 tell them apart.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r7), 1.0f);               // along x
        game::write_f32(r, game::arg_word(r, x, 4), 3.0f);  // along z
        game::write_f32(r, game::arg_word(r, x, 5), 5.0f);  // height
    });
    run(0x15072F10, 0);
    EXPECT_EQ(calls_to(game::fn::vec_from_yaw16_pitch, 2),
              (std::vector<CallWords>{{game::fn::vec_from_yaw16_pitch.address, {0xE000, fbits(2000.0f)}}}));
    EXPECT_EQ(calls_to(game::fn::area_attack_look, 9),
              (std::vector<CallWords>{{game::fn::area_attack_look.address,
                                       {c, fbits(100.0f), fbits(80.0f), fbits(-20.0f), fbits(102.0f), fbits(60.0f),
                                        fbits(-14.0f), slot, 18}}}));
    EXPECT_EQ(read_u16(p + 0x24), 6);
}

TEST_F(EventHandlers, PlayerFireCueShakesThePartnerAndAims) {
    const vaddr player = plant(0, 119, true);
    // A nonzero partner makes the cue shake both characters and name the partner in the weapon
    // effect; the player's rumble comes first.
    write_u8(0x800E0BCE, 3);  // slot 0's partner
    run(0x15070300, 0);
    const vaddr partner = game::character_of_slot(3);
    EXPECT_EQ(calls_to(game::fn::rumble_random, 1),
              (std::vector<CallWords>{{game::fn::rumble_random.address, {player}}, {game::fn::rumble_random.address, {partner}}}));
    const std::vector<CallWords> effects = calls_to(game::fn::char_weapon_effects, 6);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].words[0], player);
    EXPECT_EQ(effects[0].words[1], partner);
    EXPECT_EQ(effects[0].words[3], 1u);  // mode
    EXPECT_EQ(effects[0].words[4], 255u);
    for (uint32_t i = 0; i < 4; i++) {
        // The effect gets a block of four words: 3, the shooter, the partner and the character
        // that ran the cue, who is the shooter here.
        EXPECT_EQ(read_u32(effects[0].words[2] + 4 * i), (std::vector<uint32_t>{3, player, partner, player}[i]));
    }
    EXPECT_EQ(read_u32(bf::current_command_word), 5u);  // the shot kind outside multiplayer
}

TEST_F(EventHandlers, ACarrierFiresForTheCharacterItCarries) {
    c = plant(slot, 40);
    const vaddr carried = plant(6, 119, true);
    // The carrier is planted again after the character it carries, so that it is the one running
    // the cue.
    c = plant(slot, 40);
    // The first-person byte is the carried character's, not the carrier's: the one who is carried
    // does the aiming.
    write_u8(read_u32(carried + cr::player_state) + 0x197, 1);  // first person: aimed
    neighbours.fake(game::fn::char_first_child, carried);
    run(game::fn::player_weapon_fire_cue.address, 0);
    EXPECT_EQ(calls_to(game::fn::rumble_random, 1), (std::vector<CallWords>{{game::fn::rumble_random.address, {carried}}}));
    const std::vector<CallWords> effects = calls_to(game::fn::char_weapon_effects, 6);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].words[0], carried);
    EXPECT_EQ(effects[0].words[1], 0u);
    EXPECT_EQ(effects[0].words[3], 0u) << "a carrier's mode";
    // Now the second and the last word differ: the carried character shoots, while the carrier
    // runs the cue. The partner's word is 0.
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read_u32(effects[0].words[2] + 4 * i), (std::vector<uint32_t>{3, carried, 0, c}[i]));
    }
    // Carrying nobody: nothing.
    neighbours.fake(game::fn::char_first_child, 0u);
    run(game::fn::player_weapon_fire_cue.address, 0);
    EXPECT_EQ(calls_like({{game::fn::char_first_child.address, {c}}}),
              (std::vector<CallWords>{{game::fn::char_first_child.address, {c}}}));
}

// Outside first person the cue launches the shot kind as an item, and a
// drawn shooter shows a muzzle sprite on joint 4 with a flash at its point.
TEST_F(EventHandlers, UnaimedFireCueLaunchesTheShotAndAMuzzleGlowWhenDrawn) {
    c = plant(0, 119, true);
    uint32_t launched_kind = 0;
    // The launched item takes its kind from the command word, so the word is read during the
    // launch; checking it afterwards would not show that it was set in time.
    neighbours.fake(game::fn::func_1506CE6C, [&](uint8_t* r, recomp_context*) {
        launched_kind = game::read_u32(r, bf::current_command_word);
    });
    game::write_vec3(rdram, 0x80099B70, {1.0f, 2.0f, 3.0f});
    write_f32(0x80099EA4, 8.0f);
    write_f32(0x80099EA8, 3.0f);
    run(0x15070300, 0);
    EXPECT_EQ(neighbours.count(game::fn::func_1506CE6C), 1u);
    EXPECT_EQ(launched_kind, 5u) << "the shot kind, set before the launch";
    EXPECT_EQ(neighbours.count(game::fn::char_weapon_effects), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_follow_spawn), 0u) << "no joints: not drawn";

    give_joints();
    // Used in the order RRUUR: 0.5 and 0.25 give the sizes 55 and 5, 13 the lifetime 13 % 5 + 5 =
    // 8, 100 the alpha 100 % 56 + 200 = 244, and 0.75 the companion size 0.75 * 510 + 1296 =
    // 1678.5. The factor 8 and the base 3 of the second size are the planted game values.
    random->script_unit({0.5f, 0.25f, 0.75f});
    random->script_u32({13, 100});
    run(0x15070300, 0);
    EXPECT_EQ(random->order(), "RRUUR");
    const auto spread = neighbours.calls_to(game::fn::joint_points_to_world);
    ASSERT_EQ(spread.size(), 1u);
    EXPECT_EQ(spread[0].words({"matrix", "count"}), (std::vector<uint32_t>{read_u32(c + cr::joints) + 64 * 4, 1}));
    const auto sprites = neighbours.calls_to(game::fn::sprite_follow_spawn);
    ASSERT_EQ(sprites.size(), 1u);
    const auto& sprite = sprites[0];
    EXPECT_EQ(sprite.words({"character", "joint", "lifetime", "alpha", "companion_size", "view_mask", "extra", "kind",
                            "tag", "group"}),
              (std::vector<uint32_t>{c, 4, 13 % 5 + 5, 100 % 56 + 200, fbits(0.75f * 510.0f + 1296.0f), 255, 0, 0xFFFFFFFF,
                                     255, 1}));
    const vaddr offset = sprite.address("offset_a");
    EXPECT_EQ((std::vector<float>{read_f32(offset), read_f32(offset + 4), read_f32(offset + 8)}),
              (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ((std::vector<float>{read_f32(sprite.address("sizes")), read_f32(sprite.address("sizes") + 4)}),
              (std::vector<float>{0.5f * 30.0f + 40.0f, 0.25f * 8.0f + 3.0f}));
    const auto flash = neighbours.calls_to(game::fn::bolt_flash_light);
    ASSERT_EQ(flash.size(), 1u);
    // The flash is handed the very address that the sprite got, so the two cannot drift apart.
    EXPECT_EQ(flash[0].words({"position", "tag", "group"}), (std::vector<uint32_t>{sprite.address("position"), 255, 1}));

    write_u8(c + cr::idle_bits, 0x0F);  // hidden in every view
    run(0x15070300, 0);
    EXPECT_EQ(neighbours.count(game::fn::sprite_follow_spawn), 0u);
    // Being hidden removes the glow but not the shot: the item is still launched once.
    EXPECT_EQ(neighbours.count(game::fn::func_1506CE6C), 1u);

    c = plant(slot, 30, true);  // neither the player's type nor the carrier's
    run(0x15070300, 0);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(EventHandlers, MultiplayerFireCuesCountHeavyShots) {
    const vaddr player = plant(0, 119, true);
    const vaddr p = read_u32(player + cr::player_state);
    write_u8(p + 0x197, 1);  // first person: the aimed shot
    write_u8(0x800BE616, 1);
    for (bool heavy : {true, false}) {
        // Bit 0x10 marks the heavy shot, with kind 10 and mode 2, and takes one from the count, 5
        // to 4. With 0x20 the kind is 9, the mode is 1 and the count stays at 5.
        write_u8(p + 0x128, heavy ? 0x10 : 0x20);
        write_u16(p + 0x12C, 5);
        run(0x15070300, 0);
        EXPECT_EQ(read_u32(bf::current_command_word), heavy ? 10u : 9u);
        EXPECT_EQ(read_u16(p + 0x12C), heavy ? 4 : 5);
        const std::vector<CallWords> effects = calls_to(game::fn::char_weapon_effects, 4);
        ASSERT_EQ(effects.size(), 1u) << heavy;
        EXPECT_EQ(effects[0].words[1], 0u);
        EXPECT_EQ(effects[0].words[3], heavy ? 2u : 1u) << "the mode";
    }
}

TEST_F(EventHandlers, WeaponBurstModeByRoom) {
    // Room 43 alone gets mode 3; its neighbour 42 shows the ordinary 0. The rumble comes in both
    // rooms.
    for (auto [room, mode] : {std::pair{43u, 3u}, std::pair{42u, 0u}}) {
        write_u32(0x800BE9F0, room);
        run(0x15070144, 0);
        const std::vector<CallWords> effects = calls_to(game::fn::char_weapon_effects, 4);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].words[3], mode) << room;
        EXPECT_EQ(calls_to(game::fn::rumble_random, 1), (std::vector<CallWords>{{game::fn::rumble_random.address, {c}}}));
    }
}

// The two computed motion setters read the command word as a signed word and
// the game's own floats: a vertical speed only below the height limit, and a
// gravity scaled by the game's factor. The game data is planted with values
// that no other reading (1.0, the word's bits) could give.
TEST_F(EventHandlers, ComputedMotionSettersUseTheWordAndTheGameData) {
    constexpr vaddr height_limit = 0x80099C40, gravity_factor = 0x80099C44;
    constexpr uint32_t pos_y = 0x18, vel_y = 0x20, gravity = 0x24;
    write_f32(height_limit, 250.0f);
    write_f32(gravity_factor, 0.375f);
    struct Row {
        float y;
        uint32_t word;
        float vel_y;
    };
    // The limit itself is excluded: at 249.5 the speed is set, at 250.0 the old 11 stays. The word
    // -7 proves a signed reading, and 74565 is small enough for a float to hold exactly.
    for (const Row& r : {Row{100.0f, static_cast<uint32_t>(-7), -7.0f}, Row{249.5f, 74565u, 74565.0f},
                         Row{250.0f, 9u, 11.0f}, Row{300.0f, 9u, 11.0f}}) {
        write_f32(c + pos_y, r.y);
        write_f32(c + vel_y, 11.0f);
        write_f32(c + gravity, 13.0f);
        run(game::fn::event_set_vel_y_low.address, r.word);
        EXPECT_EQ(read_f32(c + vel_y), r.vel_y) << "at height " << r.y;
        EXPECT_EQ(read_f32(c + gravity), 13.0f);
    }
    // -12 * 0.375 is -4.5 and 74565 * 0.375 is 27961.875, both exact in a float, so the results
    // can be compared without a tolerance.
    for (const auto& [word, scaled] : {std::pair{static_cast<uint32_t>(-12), -4.5f}, std::pair{74565u, 27961.875f}}) {
        write_f32(c + vel_y, 11.0f);
        run(game::fn::event_set_gravity_scaled.address, word);
        EXPECT_EQ(read_f32(c + gravity), scaled);
        EXPECT_EQ(read_f32(c + vel_y), 11.0f);
    }
}

} // namespace event_handlers_test
