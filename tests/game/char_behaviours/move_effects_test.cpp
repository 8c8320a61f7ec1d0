/*
 * Checks move-script operations that change a character's settings or hand work to sound, effect,
 * fade, camera and attachment routines. The fixture puts recording fakes in place of those
 * routines, while random draws are scripted. A test plants state, runs one operation with four
 * operand bytes, then reads the record or takes the list of calls made. Taking the list through
 * calls() also empties it, so a check covers what ran since the last one. Some tests put real
 * routines back, or wrap them, to follow a chain of several.
 */
#include <vector>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/names.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/move_effects.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/type_effects/joint_effects.h"
#include "move_scene.h"
#include "support/game_neighbours.h"
#include "support/handler_harness.h"

namespace move_effects_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;

// Every routine the operations reach is a recording fake.
class MoveEffects : public MoveScene {
protected:
    void SetUp() override {
        MoveScene::SetUp();
        for (vaddr a : char_behaviour_neighbours()) {
            // The two random routines are left out because a plain fake would take the place of
            // the scripted draws.
            if (a != game::fn::rand_u32.address && a != game::fn::rand_unit.address) neighbours.fake(a);
        }
        neighbours.fake(game::fn::sound_play_character_once);
        neighbours.fake(game::fn::music_set_fade1);
        neighbours.fake(game::fn::sound_play_speech_nearest);
        neighbours.fake(game::fn::sound_play_character_effect);
        neighbours.fake(game::fn::sound_play_character_voice);
        neighbours.fake(game::fn::sound_stop_character_effect);
        neighbours.fake(game::fn::sound_stop_character_voice);
        write_f32(game::move_effects::scale_unit, 0.01f);
    }
    // The calls made, each as its callee and first n argument words.
    std::vector<std::vector<uint32_t>> calls(size_t n) {
        std::vector<std::vector<uint32_t>> out;
        for (const NeighbourCall& k : neighbours.calls()) {
            if (k.vram == game::fn::rand_u32.address || k.vram == game::fn::rand_unit.address) continue;
            std::vector<uint32_t> row{k.vram};
            for (uint32_t word : test::declared_words(k, n)) row.push_back(word);
            out.push_back(row);
        }
        // Emptying the record here is what lets a loop compare the calls of one row at a time.
        neighbours.clear_calls();
        return out;
    }
};

struct Expect {
    uint16_t offset;
    uint8_t width;
    uint32_t value;
};

// In these rows operand bytes join high byte first, so {0x12, 0x34} is 0x1234 and {0, 0, 1, 0} is
// flag 0x100. Fields a row does not list are not checked.
TEST_F(MoveEffects, SettingsStoreTheirOperands) {
    struct {
        const char* name;
        recomp_func_t* op;
        std::array<uint8_t, 4> operands;
        std::vector<Expect> expect;
    } const cases[] = {
        {"param 22e", game::move_op_param_22e, {0x12, 0x34, 0, 0}, {{0x22E, 2, 0x1234}}},
        {"flag 0x100 set", game::move_op_flags_set, {0, 0, 1, 0}, {{0x0F8, 4, 0x80000101}}},
        {"flag 0x100 cleared", game::move_op_flags_clear, {0, 0, 1, 0}, {{0x0F8, 4, 0x80000001}}},
        {"class word", game::move_op_set_class, {9, 0, 0, 0}, {{0x000, 4, 9}}},
        {"three executor bytes", game::move_op_params_234, {1, 2, 3, 0}, {{0x234, 1, 1}, {0x236, 1, 2}, {0x237, 1, 3}}},
        {"blend and mode bits", game::move_op_anim_param, {0xFE, 0x30, 0, 0}, {{0x1D0, 1, 0xFE}, {0x22C, 2, 0x0031}}},
        {"alert key without the bit", game::move_op_param_233, {7, 0, 0, 0}, {{0x233, 1, 7}, {0x22C, 2, 0x0001}}},
        {"alert key with the bit", game::move_op_param_233, {7, 0, 0, 1}, {{0x233, 1, 7}, {0x22C, 2, 0x0081}}},
        {"misc flag on", game::move_op_misc_flag, {5, 0, 0, 0}, {{0x101, 1, 0x41}}},
        {"misc flag off", game::move_op_misc_flag, {0, 0, 0, 0}, {{0x101, 1, 0x40}}},
        {"health set", game::move_op_health, {9, 0, 0, 0}, {{0x1CA, 1, 9}}},
        {"health 1 less", game::move_op_health, {9, 1, 0, 0}, {{0x1CA, 1, 0}}},
        {"health op1 2 nothing", game::move_op_health, {9, 2, 0, 0}, {{0x1CA, 1, 1}}},
        {"own reaction", game::move_op_set_reaction, {40, 0, 0, 0}, {{0x125, 1, 40}}},
        // Ramps: (level & 0x1F) x 256 + fraction + rate x ticks (2).
        {"ramp 0x85 by -0x200", game::move_op_ramp_step, {0, 0xFE, 0x00, 1}, {{0x246, 1, 0x81}, {0x249, 1, 0}}},
        {"ramp below zero", game::move_op_ramp_step, {0, 0xF0, 0x00, 1}, {{0x246, 1, 0x80}, {0x249, 1, 0}}},
        {"ramp up with a fraction", game::move_op_ramp_step, {0, 0x00, 0x41, 1}, {{0x246, 1, 0x85}, {0x249, 1, 0x82}}},
        {"ramp level set", game::move_op_ramp_step, {0x13, 0, 0, 0}, {{0x246, 1, 0x13}}},
        {"ramp start", game::move_op_ramp_set, {3, 4, 5, 0}, {{0x246, 1, 3}, {0x247, 1, 4}, {0x248, 1, 5}, {0x249, 1, 0}}},
    };
    // Two ticks double the rate. Level byte 0x85 counts as 5 x 256 = 0x500; a rate of -0x200 takes
    // off 0x400 and leaves 0x100, which is level 1, or 0x81 with the 0x80 bit kept. A rate of
    // -0x1000 would fall below zero and stops at level 0. A rate of 0x41 adds 0x82, which stays in
    // the fraction byte.
    write_u32(game::character_frame::frame_ticks, 2);
    for (const auto& k : cases) {
        // Bits that the operations should not touch are planted too, so results such as 0x80000101
        // and 0x41 prove that they are kept.
        write_u32(c + cr::flags, 0x80000001);
        write_u16(c + cr::move_flags, 0x0001);
        write_u8(c + cr::catch_flags, 0x40);
        write_u8(c + cr::life, 1);
        write_u8(c + cr::move_anim_flags, 0x85);
        write_u8(c + cr::move_rate_low, 0);
        run(k.op, k.operands);
        for (const Expect& e : k.expect) {
            const uint32_t v = e.width == 1 ? read_u8(c + e.offset) : e.width == 2 ? read_u16(c + e.offset) : read_u32(c + e.offset);
            EXPECT_EQ(v, e.value) << k.name << " at +" << std::hex << e.offset;
        }
    }
    // The second operand selects the change of health: 0 sets the first operand, 1 takes one off
    // and ignores it, 2 does nothing.
    write_u8(c + cr::life, 0);
    run(game::move_op_health, {0, 1, 0, 0});
    EXPECT_EQ(read_u8(c + cr::life), 0) << "a dead character does not come back with 255";
    EXPECT_TRUE(calls(0).empty());
}

TEST_F(MoveEffects, ReactionOfTheHitSourceIsSlotPlusOne) {
    const vaddr source = other(5, 40);
    // Storing slot + 1 leaves 0 free to mean no source. Slot 6 is checked below because the value
    // would land there if the 1 were not taken off.
    write_u8(c + cr::target, 6);  // slot 5 + 1
    run(game::move_op_set_reaction, {30, 1, 0, 0});
    EXPECT_EQ(read_u8(source + cr::hit_immunity), 30);
    EXPECT_EQ(read_u8(game::character_of_slot(6) + cr::hit_immunity), 0);
    write_u8(c + cr::target, 0);
    // Slot 0 is filled because a target of 0 misread as a slot number would hit this character.
    const vaddr player = other(0, 1);
    run(game::move_op_set_reaction, {31, 1, 0, 0});
    EXPECT_EQ(read_u8(player + cr::hit_immunity), 0) << "no source: nobody";
    // Without a source the operation does not fall back on the character itself; that takes a
    // second operand of 0.
    EXPECT_EQ(read_u8(c + cr::hit_immunity), 0);
}

TEST_F(MoveEffects, ScaleAndRandomRamp) {
    // Each size's low byte first: 0xFFFE is -2 units (the bytes the other way
    // round would be 0xFEFF), 0x0064 is 100.
    run(game::move_op_set_scale, {0xFE, 0xFF, 0x64, 0x00});
    // Worked out as a float product so that the exact comparisons hold; a rounded -0.02 could
    // differ in its last bit.
    const float sx = -2.0f * 0.01f;
    EXPECT_EQ(read_f32(c + cr::scale_x), sx);
    EXPECT_EQ(read_f32(c + cr::scale_y), 1.0f);
    EXPECT_EQ(read_f32(c + cr::base_scale_x), sx);
    EXPECT_EQ(read_f32(c + cr::base_scale_y), 1.0f);
    EXPECT_EQ(calls(3), (std::vector<std::vector<uint32_t>>{{game::fn::char_set_scale.address, c, fbits(sx), fbits(1.0f)}}));

    // The fourth operand is the span of the random part: 13 % 5 = 3 is added to 10.
    draws->script_u32({13});
    run(game::move_op_ramp_set, {10, 0, 0, 5});
    EXPECT_EQ(read_u8(c + cr::move_anim_flags), 13);
    EXPECT_EQ(read_u8(bf::move_operand), 13) << "the raised byte stays in the operand";
}

TEST_F(MoveEffects, SoundsEffectsAndLooksReachTheirRoutines) {
    // One address holds the pointer to the camera records, the other the current camera's index.
    // The shake row expects the third record, at 2 x 2464 bytes from the start.
    const vaddr camera_records = 0x800DBFF0, current_camera = 0x800BE9E8;
    write_u32(camera_records, 0x80717000);
    write_u32(current_camera, 2);
    // The fractions show how effect 13 gets whole numbers: 10.7 gives 10, 5.5 raised by 100 gives
    // 105, and -3.2 gives -3, so the cut is towards zero and not down to -4.
    write_f32(c + cr::pos[0], 10.7f), write_f32(c + cr::pos[1], 5.5f), write_f32(c + cr::pos[2], -3.2f);
    using Calls = std::vector<std::vector<uint32_t>>;
    // Random rows add the draw's remainder to the base id. With three choices, 8 % 3 = 2 turns
    // 0x102 into 0x104; with four, 6 % 4 = 2 carries 0xFFFF past 16 bits to 0x0001.
    struct {
        const char* name;
        recomp_func_t* op;
        // In the fade and tint rows the fourth operand chooses between the two, and the third
        // gives the direction or the tint mode. In the expression rows a third operand of 0 is
        // passed on as 0xFFFF, which holds the expression.
        std::array<uint8_t, 4> operands;
        std::vector<uint32_t> draws;
        size_t words;
        Calls expect;
    } const cases[] = {
        {"channel sound", game::move_op_sound_channel, {0x01, 0x02, 6, 0}, {}, 7,
         {{game::fn::char_sound_play_channel.address, 0x102, c, 32000, 0xFFFFFF9C, 500, 2500, 6}}},
        {"sound once", game::move_op_sound_once, {0x01, 0x02, 3, 0}, {}, 5,
         {{game::fn::sound_play_character_once.address, 0x102, c, 384, 500, 2500}}},
        {"sound once of 0 plays nothing", game::move_op_sound_once, {0, 0, 3, 0}, {}, 5, {}},
        {"music", game::move_op_music_param, {4, 0, 0, 0}, {}, 1, {{game::fn::music_set_fade1.address, 4}}},
        {"effect 13 above the character", game::move_op_effect13, {}, {}, 6,
         {{game::fn::effect_class13_create.address, 10, 105, 0xFFFFFFFD, fbits(0.45f), 255, 0}}},
        {"message", game::move_op_burst_or_message, {0, 0, 0, 0}, {}, 1, {{game::fn::msg_send_type2_code8.address, c}}},
        {"op0 2: nothing", game::move_op_burst_or_message, {2, 0, 0, 0}, {}, 1, {}},
        {"alpha at once", game::move_op_alpha_set, {90, 0, 0, 0}, {}, 5, {{game::fn::char_fade.address, c, 1, 90, 0, 0}}},
        {"fade in", game::move_op_fade_or_tint, {90, 4, 1, 0}, {}, 5, {{game::fn::char_fade.address, c, 1, 90, 4, 0}}},
        {"fade out", game::move_op_fade_or_tint, {90, 4, 0, 0}, {}, 5, {{game::fn::char_fade.address, c, 2, 90, 4, 0}}},
        {"tint 2", game::move_op_fade_or_tint, {90, 4, 0, 1}, {}, 2, {{game::fn::char_tint_set_mode2.address, c, 90}}},
        {"tint 3", game::move_op_fade_or_tint, {90, 4, 1, 1}, {}, 2, {{game::fn::char_tint_set_mode3.address, c, 90}}},
        {"part mask", game::move_op_part_mask, {3, 0, 0, 0}, {}, 3, {{game::fn::char_part_mask_add.address, c, 3, 0xFFFFFFFF}}},
        {"part mask entry signed", game::move_op_part_mask_n, {3, 0xFE, 0, 0}, {}, 3,
         {{game::fn::char_part_mask_add.address, c, 3, 0xFFFFFFFE}}},
        {"effect sound", game::move_op_effect_sound, {0x01, 0x02, 0, 0}, {}, 2, {{game::fn::char_effect_sound.address, 0x102, c}}},
        {"one of three", game::move_op_effect_sound_random, {0x01, 0x02, 3, 0}, {8}, 2,
         {{game::fn::char_effect_sound.address, 0x104, c}}},
        {"once, random, 16 bits", game::move_op_sound_once_random, {4, 0, 0xFF, 0xFF}, {6}, 2,
         {{game::fn::char_sound_once.address, 0x0001, c}}},
        {"speech", game::move_op_speech, {0x01, 0x02, 0, 0}, {}, 5,
         {{game::fn::sound_play_speech_nearest.address, 0x102, c, 24000, 500, 2500}}},
        {"expression held", game::move_op_expression, {7, 5, 0, 2}, {}, 5, {{game::fn::char_set_expression.address, c, 7, 2, 0xFFFF, 0}}},
        {"expression timed", game::move_op_expression, {7, 5, 9, 2}, {}, 5, {{game::fn::char_set_expression.address, c, 7, 2, 9, 0}}},
        {"base expression", game::move_op_base_expression, {3, 0, 0, 0}, {}, 2, {{game::fn::char_set_base_expression.address, c, 3}}},
        {"detach", game::move_op_detach, {4, 0, 0, 0}, {}, 2, {{game::fn::char_detach.address, c, 4}}},
        {"shake the current camera", game::move_op_camera_shake, {2, 1, 0, 0}, {}, 3,
         {{game::fn::camera_shake_start.address, 0x80717000 + 2 * 2464, 2, 1}}},
        {"attachment message", game::move_op_attachment_message, {5, 6, 7, 0}, {}, 4, {{game::fn::attach_kind_message.address, c, 5, 6, 7}}},
    };
    for (const auto& k : cases) {
        for (uint32_t d : k.draws) draws->script_u32({d});
        run(k.op, k.operands);
        EXPECT_EQ(calls(k.words), k.expect) << k.name;
        EXPECT_EQ(draws->unused(), 0u) << k.name;
    }
}

// The burst takes the floor under the character from the real contact
// routine, the record first and the character second: the contact the burst
// gets holds the character's floor, and no byte of the character is written.
TEST_F(MoveEffects, BurstOverTheFloorContact) {
    // The real routine is needed here: a recording fake would leave the contact unfilled, and
    // swapped arguments would go unnoticed.
    enter(game::fn::floor_contact_from_object.address, game::floor_contact_from_object);
    write_f32(c + cr::pos[0], 10.0f), write_f32(c + cr::pos[2], 20.0f);
    write_f32(c + cr::floor_y, -12.5f);
    write_u32(c + cr::floor_word, 0x00000013);
    std::vector<uint32_t> before;
    for (vaddr a = c; a < c + cr::size; a += 4) before.push_back(read_u32(a));
    std::vector<float> point;
    float height = 0.0f;
    uint32_t surface = 0;
    // Point and contact arrive as addresses, so they are read during the call; the memory need not
    // hold the same values once the operation returns.
    neighbours.fake(game::fn::complex_burst_effect, [&](uint8_t* r, recomp_context* x) {
        const vaddr p = U32(x->r4), contact = U32(x->r5);
        point = {game::read_f32(r, p), game::read_f32(r, p + 4), game::read_f32(r, p + 8)};
        height = game::load(r, contact, game::floor_contact::height);
        surface = game::load(r, contact, game::floor_contact::surface);
    });
    // A first operand of 1 picks the burst, where 0 sends the message and 2 does nothing.
    run(game::move_op_burst_or_message, {1, 0, 0, 0});
    const auto bursts = neighbours.calls_to(game::fn::complex_burst_effect);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(height, -12.5f) << "the contact's height: the character's floor";
    EXPECT_EQ(surface, 0x13u);
    // x and z are the character's, while y is -390 and not the floor height of -12.5, which
    // travels in the contact.
    EXPECT_EQ(point, (std::vector<float>{10.0f, -390.0f, 20.0f}));
    EXPECT_EQ(bursts[0].u32("tag"), 255u);
    EXPECT_EQ(bursts[0].u32("group"), 0u);
    std::vector<uint32_t> after;
    for (vaddr a = c; a < c + cr::size; a += 4) after.push_back(read_u32(a));
    EXPECT_EQ(after, before) << "the character is read, never written";
}

TEST_F(MoveEffects, SoundCuesPlayTheOperandWord) {
    // A word of 0 stops the channel.
    run(game::move_op_effect_cue_300_1800, {0, 0, 0, 0});
    EXPECT_EQ(calls(1), (std::vector<std::vector<uint32_t>>{{game::fn::sound_stop_character_effect.address, c}}));
    // Chance 255 and no alternatives: the resolved id is left in the command word.
    draws->script_u32({200});
    // The word 0xFF000123 holds the chance in its top byte, the number of alternatives in the next
    // and the sound id in the low half. A draw of 200 falls within 255, so 0x123 plays.
    run(game::move_op_voice_cue_700_4000, {0xFF, 0x00, 0x01, 0x23});
    EXPECT_EQ(read_u32(bf::current_command_word), 0x123u);
    const auto played = calls(5);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0][0], game::fn::sound_play_character_voice.address);
    EXPECT_EQ(played[0][1], 0x123u);
    EXPECT_EQ(played[0][2], c);
    // Index 0 is the callee, so 4 and 5 are the near and far distances; the argument at index 3 is
    // not checked.
    EXPECT_EQ(played[0][4], 700u);
    EXPECT_EQ(played[0][5], 4000u);
}

// Each cue resolves the word on its own channel and plays it with its own
// distances, through the routines a mod may replace; the event cues, which
// do the same for animation events, are not what it runs.
TEST_F(MoveEffects, SoundCuesResolveThenPlayOnTheirChannel) {
// A spy records the call and hands it on to the real routine. With plain fakes the chain from cue
// to resolve to play would break off at its first link.
#define SPY(routine) neighbours.fake(game::fn::routine, [](uint8_t* r, recomp_context* x) { game::routine(r, x); });
// Takes just the name from the six columns of the cue list, so a cue added to that list is watched
// without a change here.
#define SPY_CUE(name, address, channel, player, near, far) SPY(name)
    SPY(char_sound_resolve)
    SPY(char_voice_play_current)
    SPY(char_effect_play_current)
    GAME_SOUND_CUES(SPY_CUE)
#undef SPY_CUE
#undef SPY
    const test::RoutineList watched = test::routines(
#define CUE_ROUTINE(name, address, channel, player, near, far) game::fn::name,
        GAME_SOUND_CUES(CUE_ROUTINE)
#undef CUE_ROUTINE
            game::fn::char_sound_resolve, game::fn::char_voice_play_current, game::fn::char_effect_play_current);
    struct Case {
        recomp_func_t* op;
        uint32_t channel, near, far;
    };
    const Case cases[] = {
        {game::move_op_effect_cue_300_1800, 1, 300, 1800}, {game::move_op_effect_cue_300_3000, 1, 300, 3000},
        {game::move_op_voice_cue_300_1800, 0, 300, 1800},  {game::move_op_voice_cue_300_3000, 0, 300, 3000},
        {game::move_op_effect_cue_700_4000, 1, 700, 4000}, {game::move_op_voice_cue_700_4000, 0, 700, 4000},
        {game::move_op_effect_cue_3000_8000, 1, 3000, 8000}, {game::move_op_effect_cue_190_1300, 1, 190, 1300},
        {game::move_op_voice_cue_190_1300, 0, 190, 1300},  {game::move_op_effect_cue_100_800, 1, 100, 800},
        {game::move_op_voice_cue_100_800, 0, 100, 800},
    };
    // The word comes from the routine that gives the operand word (a mod may
    // replace it), here one the operand bytes do not hold.
    uint32_t given = 0x456;
    // The variable is captured by reference, so the new value set further down is what this fake
    // returns from then on.
    neighbours.fake(game::fn::move_operand_word, [&given](uint8_t*, recomp_context* x) { x->r2 = given; });
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << k.channel << ", " << k.near << "/" << k.far);
        neighbours.clear_calls();
        run(k.op, {0x00, 0x00, 0x01, 0x23});
        const std::string player = k.channel == 0 ? "char_voice_play_current" : "char_effect_play_current";
        // The event cues are among the watched routines, so running one would add a line and fail
        // the comparison. The order counts as well.
        EXPECT_EQ(test::described_calls(neighbours, watched),
                  (std::vector<std::string>{"char_sound_resolve channel=" + std::to_string(k.channel),
                                            player + " near=" + std::to_string(k.near) + " far=" + std::to_string(k.far)}));
        // The play routines are given distances and no id, so the resolved id has to be in the
        // command word.
        EXPECT_EQ(read_u32(bf::current_command_word), 0x456u);
        // The word must be fetched once, since a replacement routine need not give the same answer
        // twice.
        EXPECT_EQ(neighbours.count(game::fn::move_operand_word), 1u);
    }
    // Nothing to play (entry 0 of the character's table is empty): the
    // channel is not touched.
    const vaddr table = 0x80718000;
    write_u32(table, 0);
    game::store(rdram, c, cr::sound_bank, uint8_t{0});
    write_u32(game::sound_cues::char_sound_tables, table);
    neighbours.clear_calls();
    // Unlike 0x456, this id is looked up in the character's table, where bank 0 leads to the empty
    // entry.
    given = 0x7D0;  // id 2000
    run(game::move_op_voice_cue_100_800, {0x00, 0x00, 0x07, 0xD0});
    EXPECT_EQ(test::described_calls(neighbours, watched), std::vector<std::string>{"char_sound_resolve channel=0"});
}

TEST_F(MoveEffects, CalledRoutinesKeepTheCurrentCharacter) {
    const vaddr routine = 0x15FE0000;
    // Entries are 4-byte addresses, so operand 3 selects the one at 4 * 3. The routine also
    // receives that operand as its argument.
    write_u32(game::move_effects::routine_table + 4 * 3, routine);
    std::vector<uint32_t> args;
    // The fake switches the current character to slot 9, so the checks below prove that the
    // operation puts back both the pointer and the slot number.
    neighbours.fake(routine, [&](uint8_t* r, recomp_context* x) {
        args.push_back(U32(x->r4));
        game::write_u32(r, bf::current_character, game::character_of_slot(9));
        game::write_u8(r, bf::current_character_slot, 9);
    });
    run(game::move_op_call_routine, {3, 0, 0, 0});
    EXPECT_EQ(args, std::vector<uint32_t>{3});
    EXPECT_EQ(read_u32(bf::current_character), c);
    EXPECT_EQ(read_u8(bf::current_character_slot), 2);
    // Entry 4 has not been filled in, so its address is 0 and must not be called.
    run(game::move_op_call_routine, {4, 0, 0, 0});
    EXPECT_EQ(args.size(), 1u) << "entry 0: nothing";
}

} // namespace move_effects_test
