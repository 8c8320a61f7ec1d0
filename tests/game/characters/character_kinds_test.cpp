/*
 * Runs the per-update routines for driven characters, catchers, hovering characters, held models,
 * thrown items and projectiles against an emulated memory image, one call at a time. Each test
 * plants fields in character records, replaces the routines that the code under test calls with
 * fakes, then compares the changed fields and the arguments the fakes recorded. Recorded calls
 * pile up until they are cleared, and a field keeps its value from one table row to the next, so
 * loops clear the calls and write back what an update consumes. References from one character to
 * another are mostly stored as slot plus one, with 0 for none, and links as 100 plus the slot.
 * Floats passed as raw argument words are compared by their bit patterns, so those expectations
 * are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/block2/special_items.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/emitters/afterimages.h"
#include "game/framework/particle_clusters.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/kernel/segment_library.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/player_moves.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/races.h"
#include "player/player_moves_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace kd = game::kinds_data;
using Calls = std::vector<std::vector<uint32_t>>;

// Fixture for the update of driven characters. The subject is a type 12 character in slot 5; tests
// that need another kind overwrite its type field after the setup.
class DrivenCharacters : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        c = record(5, 4, 12);
        // Has to name the same slot as the record above. Expectations rest on it: the hit flash
        // calls carry 5, and a target held by this character has 6, slot plus one, in its owner
        // field.
        write_u8(game::character_data::current_slot, 5);
        // These fakes do none of the real work, so a test sees only that they were called and with
        // what. As a result, fields they would normally change, such as the scale, keep the values
        // the test planted.
        for (const uint32_t a : {game::fn::char_hit_flash_emitter.address, game::fn::scene_has_character.address, game::fn::char_pending_flags_apply.address,
                                 game::fn::char_run_move.address, game::fn::char_hold_step.address,
                                 game::fn::char_step.address, game::fn::char_try_link_player.address,
                                 game::fn::char_follow_owner.address, game::fn::char_catch_target.address,
                                 game::fn::char_owner_react.address, game::fn::char_set_scale.address,
                                 game::fn::scene_char_place.address, game::fn::sound_play_character_voice.address, game::fn::danger_sphere_add.address})
            neighbours.fake(a);
        // Stands in for the death check and answers as it would for the life it finds: 1 for a
        // life of 0, else 0. The MIPS convention puts the first argument, the character, in r4 and
        // the result in r2.
        neighbours.fake(game::fn::char_check_dead, [this](uint8_t* rd, recomp_context* x) {
            // The life is sampled at the moment of the check and not after the update. That is
            // what proves a kill surface took the life before the check ran, and not merely by the
            // end of the update.
            life_at_check = game::load(rd, U32(x->r4), cr::life);
            x->r2 = life_at_check == 0;
        });
    }
    // Reduces the recorded calls to their addresses in the order made, so that one comparison pins
    // both the sequence and the absence of further calls.
    std::vector<uint32_t> order() {
        std::vector<uint32_t> seen;
        for (const test::NeighbourCall& n : neighbours.calls()) seen.push_back(n.vram);
        return seen;
    }
    vaddr c = 0;
    // Starts at -1, which no test plants as a life, so a death check that never ran cannot pass
    // for one that saw 0.
    int life_at_check = -1;
};

// Runs the same surface word twice: first with the floor distance the record starts with, which
// counts as standing on it, then 2.0 above it. Only the first run may cost the life.
TEST_F(DrivenCharacters, AKillSurfaceKillsInTheSameUpdate) {
    set(c, cr::life, 3);
    set(c, cr::floor_word, 0x20u | 14u);
    // Inside this one call the life drops from 3 to 0, the faked check answers 1, and the update
    // skips the placement.
    call(game::char_update_driven, c);
    EXPECT_EQ(life_at_check, 0) << "the death check sees it at once";
    EXPECT_EQ(neighbours.count(game::fn::scene_char_place), 0u) << "not placed again once dead";

    set(c, cr::life, 3);
    set(c, cr::floor_dist, 2.0f);
    // The first half left a placement count of 0 and a life of 0. Clearing the calls and planting
    // the life again makes the second half independent of it.
    neighbours.clear_calls();
    call(game::char_update_driven, c);
    EXPECT_EQ(life_at_check, 3) << "only while on the floor";
    EXPECT_EQ(args_of(game::fn::scene_char_place, 3), (Calls{{c, 0, 0xFFFFFFFF}}));
}

// With a scene running and the character listed in it, the update stops after the flashes and the
// list query. Moves, the death check and placement must all be absent.
TEST_F(DrivenCharacters, AListedCharacterInACutsceneOnlyFlashes) {
    write_u8(kd::scene_running, 1);
    write_u8(kd::scene_free_play, 1);
    // Replaces the fake from the setup, which gives no particular answer, with one that says the
    // character is listed.
    neighbours.fake(game::fn::scene_has_character, 1);
    set(c, cr::alert_flags, 0x81u);
    call(game::char_update_driven, c);
    // Equality with the whole sequence matters here: a move, step, death check or placement after
    // the query would lengthen the list and fail.
    EXPECT_EQ(order(), (std::vector<uint32_t>{game::fn::char_hit_flash_emitter.address, game::fn::char_hit_flash_emitter.address, game::fn::scene_has_character.address}));
    // The two flashes differ only in their second argument, 3 and then 2; the first argument is
    // the character's slot.
    EXPECT_EQ(args_of(game::fn::char_hit_flash_emitter, 6), (Calls{{5, 3, 0x3FC, 6, 255, 0}, {5, 2, 0x3FC, 6, 255, 0}}));
    // 0x81 becomes 0x01: bit 0x80 is used up by the update and the other flag survives it.
    EXPECT_EQ(get(c, cr::alert_flags), 0x1u);
}

// The fuse lives in the held word and burns 2 an update. The warning belongs to the update that
// takes it from 120 or more to below 120, so it sounds once for a fuse that burns down normally.
TEST_F(DrivenCharacters, FuseWarnsOnceItPasses120) {
    set(c, cr::type, 27);
    // One update from a given fuse: what is left afterwards, how many voices sounded, and the move
    // byte the update leaves.
    struct Row {
        uint32_t fuse, left;
        size_t voices;
        uint8_t move;
    };
    // 121 to 119 and 120 to 118 both drop below 120 and warn. 200 is still far above, and 119 was
    // below already, so both stay silent. With 2 left the update writes move byte 6 and leaves the
    // count at 2 instead of burning it to 0.
    for (const Row row : {Row{121, 119, 1, 0}, Row{120, 118, 1, 0}, Row{200, 198, 0, 0}, Row{119, 117, 0, 0}, Row{2, 2, 0, 6}}) {
        // Without this the voice of the first row would be counted again in each later one.
        neighbours.clear_calls();
        set(c, cr::held, row.fuse);
        set(c, cr::default_key, 0);
        call(game::char_update_driven_extras, c);
        EXPECT_EQ(get(c, cr::held), row.left) << row.fuse;
        const auto voices = neighbours.calls_to(game::fn::sound_play_character_voice);
        // Stops the test on a wrong count, because the checks below index the first voice.
        ASSERT_EQ(voices.size(), row.voices) << row.fuse;
        if (row.voices != 0) {
            EXPECT_EQ(voices[0].address("character"), c);
            EXPECT_EQ(voices[0].words({"id", "volume", "near", "far"}), (std::vector<uint32_t>{0x3A1, 32000, 500, 1000}));
        }
        EXPECT_EQ(get(c, cr::default_key), row.move) << row.fuse;
    }
}

// The same burning fuse is run with the multiplayer flag on and off; the sphere is centred on the
// character and has radius 900.
TEST_F(DrivenCharacters, ABurningFuseInMultiplayerMarksADangerSphere) {
    set(c, cr::type, 27);
    // Three different coordinates, one of them negative, so that swapped axes or a lost sign would
    // show in the sphere's centre.
    game::write_vec3(rdram, c + cr::pos, {10.0f, 20.0f, -30.0f});
    for (const uint8_t multiplayer : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int{multiplayer});
        neighbours.clear_calls();
        write_u8(game::character_frame::multiplayer_active, multiplayer);
        set(c, cr::held, 50u);
        call(game::char_update_driven_extras, c);
        const auto spheres = neighbours.calls_to(game::fn::danger_sphere_add);
        // The flag doubles as the expected count: 1 sphere in multiplayer, 0 outside it.
        ASSERT_EQ(spheres.size(), multiplayer);
        if (multiplayer) {
            EXPECT_EQ((std::vector<float>{spheres[0].f32("x"), spheres[0].f32("y"), spheres[0].f32("z"), spheres[0].f32("radius")}),
                      (std::vector<float>{10, 20, -30, 900}));
        }
    }
}

// Each axis eases on its own. The x gap of 0.05 is smaller than the step of 0.1, so x lands on
// 1.05 instead of overshooting to 1.1; the y gap of 1.0 allows a full step down from 2.0 to 1.9.
TEST_F(DrivenCharacters, ScaleEasesOntoItsTargetExactly) {
    set(c, cr::scale_x, 1.0f);
    set(c, cr::scale_y, 2.0f);
    set(c, cr::base_scale_x, 1.05f);
    set(c, cr::base_scale_y, 1.0f);
    set(c, cr::scale_step, 0.1f);
    call(game::char_scale_ease, c);
    // Each axis makes its own call and passes the other as it stands in the record. The second
    // call still shows x as 1.0 because the faked setter never stored the 1.05 of the first.
    EXPECT_EQ(args_of(game::fn::char_set_scale, 3), (Calls{{c, bits(1.05f), bits(2.0f)}, {c, bits(1.0f), bits(1.9f)}}))
        << "within a step: the target; else one step towards it";
}

// The lean is computed by two divisions, by the frame step and by a multiple of the turn rate. The
// first and last parts set one of the two to 0 and expect the lean to stay put.
TEST_F(DrivenCharacters, TurnLeanNeedsAFrameStepAndADivisor) {
    set(c, cr::turn_rate, 2);
    // The share of the gap between the present lean and the computed one that a single update
    // closes.
    write_f32(kd::lean_blend, 0.5f);
    set(c, cr::heading, 0);
    write_u16(game::turning_data::frame_step, 0);
    call(game::char_turn_step, c, 0x1400u);
    EXPECT_EQ(get(c, cr::lean_angle), 0.0f) << "a frame step of 0 turns nothing";

    // The turn per 100 units of frame step: 0x1400 x 100 / 150, over 2 x 7.
    write_u16(game::turning_data::frame_step, 150);
    set(c, cr::heading, 0x0200);
    // From heading 0x0200 to 0x1600 is a turn of 0x1400. The nonzero start shows that the turn is
    // the difference between the two and not the target itself.
    call(game::char_turn_step, c, 0x1600u);
    // Both divisions drop their fractions: 5120 x 100 / 150 is 3413, and 3413 / 14 is 243. Half of
    // the way from 0 to 243 is 121.5.
    EXPECT_EQ(get(c, cr::lean_angle), ((0x1400 * 100 / 150) / 14) * 0.5f);

    set(c, cr::turn_rate, 0);
    set(c, cr::lean_angle, 3.0f);
    // A turn rate of 0 makes the divisor 0, so the lean of 3 planted beforehand must come through
    // unchanged.
    call(game::char_turn_step, c, 0x1400u);
    EXPECT_EQ(get(c, cr::lean_angle), 3.0f);
}

// The pitch moves by rate x amount x frame factor (2 x 3 x 1.5), up while
// the target lies within a quarter turn of the facing yaw 0xE000; the facing
// is the yaw plus a quarter turn read unsigned, not wrapped.
TEST_F(DrivenCharacters, SteeringPitchesByWhereTheTargetLies) {
    frame(3);
    set(c, cr::yaw, 0xE000);
    // Seen from 0xE000, 0x1FFF lies 0x3FFF ahead and 0xA001 lies 0x3FFF behind, both just inside a
    // quarter turn, so the pitch rises. 0x2000 is exactly 0x4000 away and already counts as
    // outside.
    for (const auto& [target, pitch] : {std::pair<uint32_t, float>{0x1FFF, 9.0f}, {0x2000, -9.0f}, {0xA001, 9.0f}}) {
        set(c, cr::pitch, 0.0f);
        call(game::char_steer_towards_yaw, c, target, bits(2.0f), bits(3.0f));
        EXPECT_EQ(get(c, cr::pitch), pitch) << std::hex << target;
        // 0xE000 plus 0x4000 is 0x12000, or 73728 units, and 73728 x 360 / 65536 is 405. Wrapping
        // the sum to 16 bits first would give 45.
        EXPECT_EQ(get(c, cr::facing), 405.0f) << std::hex << target;
    }
}

// The update runs the move program unless a hit reaction holds the
// character (then the hold step, unless it follows an owner), and either
// follows its owner or lets its side tilt relax.
TEST_F(DrivenCharacters, TheMoveOrHoldStepThenTheOwnerOrTheTiltRelax) {
    // Takes a quarter off the tilt in each update that relaxes it: 8.0 becomes 6.0. Rows with an
    // owner keep the full 8.0.
    write_f32(kd::tilt_decay, 0.25f);
    // The inputs are the hit reaction and the link to an owner; the rest are the expected call
    // counts and the tilt left over.
    struct Row {
        uint8_t hold, link;
        size_t moves, holds, follows;
        float tilt;
    };
    // The third row is the special one: a held character with an owner runs neither the move
    // program nor the hold step and only follows. Without the hold, in the fourth row, it runs its
    // move program and follows as well.
    for (const Row row : {Row{0, 0, 1, 0, 0, 6.0f}, Row{3, 0, 0, 1, 0, 6.0f}, Row{3, 105, 0, 0, 1, 8.0f},
                          Row{0, 105, 1, 0, 1, 8.0f}}) {
        neighbours.clear_calls();
        set(c, cr::action_hold, row.hold);
        set(c, cr::link_back, row.link);
        set(c, cr::lean_angle, 8.0f);
        set(c, cr::yaw, 0x4000);
        call(game::char_update_driven, c);
        // Builds a label such as 3/105 so that a failing expectation tells which row it came from.
        const auto seen = [&](uint32_t hold, uint32_t link) { return std::to_string(hold) + "/" + std::to_string(link); };
        EXPECT_EQ(neighbours.count(game::fn::char_run_move), row.moves) << seen(row.hold, row.link);
        EXPECT_EQ(neighbours.count(game::fn::char_hold_step), row.holds) << seen(row.hold, row.link);
        EXPECT_EQ(neighbours.count(game::fn::char_follow_owner), row.follows) << seen(row.hold, row.link);
        EXPECT_EQ(get(c, cr::lean_angle), row.tilt) << seen(row.hold, row.link);
        // 0x4000 plus 0x4000 is 0x8000, which as a signed 16-bit value is -32768, hence -180 and
        // not 180.
        EXPECT_EQ(get(c, cr::facing), -180.0f) << "yaw plus a quarter turn, signed";
        EXPECT_EQ(get(c, cr::turn_enable), 10);
    }
}

// Type 12 catches its target while its move byte is 18, and throws the
// first player on touching it with a throw request; a target it already
// holds is left alone.
TEST_F(DrivenCharacters, TheCatcherCatchesOrThrowsItsTarget) {
    // The target sits in slot 3, which the catcher's target field holds as it is, while the
    // target's owner field holds the catcher's slot plus one.
    const vaddr t = record(3, 4, 9);
    set(c, cr::target, 3);
    set(c, cr::default_key, 18);
    set(t, cr::owner, 6);
    // Owner 6 is slot 5 plus one, this catcher itself, so the routine must return without a catch
    // or a throw.
    call(game::char_update_driven_extras, c);
    EXPECT_TRUE(neighbours.calls().empty()) << "held by this catcher already";

    set(t, cr::owner, 0);
    call(game::char_update_driven_extras, c);
    // The reach is 50. Of the words after it, 12 is the move the catcher takes on a catch, and the
    // last two zeros ask for the usual reach and fall tests and for no voice.
    EXPECT_EQ(args_of(game::fn::char_catch_target, 10), (Calls{{c, bits(50.0f), 0, 4, 0, 12, 0, 8, 0, 0}}));
    EXPECT_EQ(neighbours.count(game::fn::char_owner_react), 0u);

    // Combines the touch mask with the pending request and tells whether the throw must follow.
    struct Row {
        uint32_t touched, pending;
        bool thrown;
    };
    set(c, cr::default_key, 4);
    // The touch mask has a bit for each slot: 1 is slot 0, the first player, and 2 is slot 1. Only
    // the first row has both that touch and the request bit 0x400; the other rows take away one of
    // them each.
    for (const Row row : {Row{1, 0x400, true}, Row{2, 0x400, false}, Row{1, 0x200, false}}) {
        neighbours.clear_calls();
        set(c, cr::target, 3);
        write_u32(kd::touch_mask, row.touched);
        set(c, cr::alert_flags, row.pending);
        // Move byte 4 keeps the catching branch out of it, so a call here can only come from the
        // touch.
        call(game::char_update_driven_extras, c);
        EXPECT_EQ(args_of(game::fn::char_owner_react, 5), row.thrown ? (Calls{{c, bits(39.0f), bits(3.0f), 18, 0}}) : Calls{})
            << row.touched << " " << row.pending;
        // A throw also forgets the target. Without one the stored slot 3 has to survive, or the
        // catcher would lose its target after a mere touch.
        EXPECT_EQ(get(c, cr::target), row.thrown ? 0 : 3);
        EXPECT_EQ(neighbours.count(game::fn::char_catch_target), 0u);
    }
}

// Type 75 marks the point 250 units behind it (x in the upper, z in the
// lower half of +0x2EC, both as whole units) and turns a third of the way
// towards its aim: a fixed turn while animation 15 plays, else the first player.
TEST_F(DrivenCharacters, TheWatcherMarksThePointBehindItAndTurnsAThirdOfTheWay) {
    // The offset behind: distinct x, z and y words, so a swap of the outputs shows.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* rd, recomp_context* x) {
        // The first output pointer is the fourth argument and travels in r7; the next two are on
        // the stack, as the MIPS convention has it for words past the fourth. They receive x, z
        // and y in that order, and the y of 9.0 must not turn up in the result.
        game::write_f32(rd, U32(x->r7), -180.5f);
        game::write_f32(rd, game::arg_word(rd, x, 4), 173.25f);
        game::write_f32(rd, game::arg_word(rd, x, 5), 9.0f);
    });
    // The yaw towards the first player, used by the row in which animation 15 is not playing.
    neighbours.fake(game::fn::yaw16_from_delta, 0x5000u);
    set(c, cr::type, 75);
    set(c, cr::pos[0], 1000.7f);
    set(c, cr::pos[2], -2000.6f);
    set(r, cr::pos[0], 1300.0f);
    set(r, cr::pos[2], -1900.0f);
    struct Row {
        uint16_t anim;
        int32_t aim;
    };
    // With animation 15 the aim is the present yaw less 0x800; otherwise it is the faked 0x5000.
    // The rows therefore turn to opposite sides.
    for (const Row row : {Row{15, 0x3000 - 0x800}, Row{3, 0x5000}}) {
        neighbours.clear_calls();
        set(c, cr::yaw, 0x3000);
        set(c, cr::anim_id, row.anim);
        call(game::char_update_driven_extras, c);
        // 0xB000 is the yaw 0x3000 plus half a turn of 0x8000, the direction straight behind.
        EXPECT_EQ(args_of(game::fn::vec_from_yaw16_pitch, 3), (Calls{{0xB000, bits(500.0f), bits(0.0f)}}));
        // Each coordinate in whole units (1000, -2000), offset, then whole
        // units again towards zero: 819.5 -> 819, -1826.75 -> -1826.
        EXPECT_EQ(get(c, cr::type_word), (uint32_t{819} << 16) | static_cast<uint16_t>(-1826)) << row.anim;
        // While animation 15 plays the turn is fixed, so the player's direction must not even be
        // asked for.
        EXPECT_EQ(neighbours.count(game::fn::yaw16_from_delta), row.anim == 15 ? 0u : 1u);
        if (row.anim != 15) {
            // The x difference is player minus watcher but the z difference is watcher minus
            // player, the order the yaw routine takes its arguments in. Swapping either one would
            // mirror the turn.
            EXPECT_EQ(args_of(game::fn::yaw16_from_delta, 2), (Calls{{bits(1300.0f - 1000.7f), bits(-2000.6f - -1900.0f)}}));
        }
        // The division drops the fraction towards zero on both sides: -2048 / 3 is -682 and 8192 /
        // 3 is 2730, so the yaw goes from 12288 to 11606 or to 15018.
        EXPECT_EQ(get(c, cr::yaw), static_cast<uint16_t>(0x3000 + (row.aim - 0x3000) / 3)) << row.anim;
        EXPECT_EQ(get(c, cr::scale_x), 2.0f);
        EXPECT_EQ(get(c, cr::scale_y), 2.0f);
        // The same in both rows although their yaws end up different, so for this type the facing
        // does not follow the yaw.
        EXPECT_EQ(get(c, cr::facing), 90.0f);
    }
}

// The second lean mode (+0x226 = 255) blends with its own factor over a
// divisor of 4, and a turn that changes direction leans back to upright.
TEST_F(DrivenCharacters, TheSecondLeanModeStopsTheLeanWhenTheTurnReverses) {
    set(c, cr::turn_rate, 2);
    set(c, cr::kind_factor, 255);
    // Given another value than the second factor, so that blending with the wrong one would halve
    // the expected lean.
    write_f32(kd::lean_blend, 0.25f);
    write_f32(kd::lean_blend_other, 0.5f);
    write_u16(game::turning_data::frame_step, 100);
    call(game::char_turn_step, c, 0x1400u);
    // With a frame step of 100 the turn stays 5120. Divided by 2 x 4 it is 640, and half of the
    // way there from 0 is 320.
    EXPECT_EQ(get(c, cr::lean_angle), (0x1400 / 8) * 0.5f);
    // The state byte keeps the high byte of the 16-bit turn, here 0x14 of 0x1400. Its sign is what
    // the next update compares to notice a reversal.
    EXPECT_EQ(get(c, cr::turn_step_state), 0x14);
    // 0xEC00 is -0x1400 as a signed value: an equally large turn to the other side.
    call(game::char_turn_step, c, 0xEC00u);
    // Instead of leaning over to the new side at once, the lean eases from 320 towards 0 and
    // reaches 160.
    EXPECT_EQ(get(c, cr::lean_angle), (0x1400 / 8) * 0.5f * 0.5f) << "reversed: leans towards 0";
    EXPECT_EQ(get(c, cr::turn_step_state), 0xEC);
}

// Fixture for the catch and the throw. The catcher is in slot 6 and its target is slot 0, the
// first player's record r, so a successful catch shows as owner 7 on the target and link 100 on
// the catcher.
class CatchAndThrow : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        catcher = record(6, 4, 12);
        set(catcher, cr::target, 0);
        set(catcher, cr::scale_y, 1.0f);
        set(catcher, cr::pos[1], 100.0f);
        set(catcher, cr::yaw, 0x2000);
        write_u8(game::character_data::current_slot, 6);
        // The side effects of a catch are faked so that tests can count them. The joint position
        // is faked too, and one test replaces that fake to hand back a place of its own.
        for (const uint32_t a : {game::fn::char_voice_cue_300_1800.address, game::fn::char_set_animation.address,
                                 game::fn::char_attach.address, game::fn::char_fade.address,
                                 game::fn::char_remove.address, game::fn::pos_from_fixed16.address})
            neighbours.fake(a);
    }
    // Catches with fixed words for the arguments these tests do not vary and no voice; the caller
    // picks the reach, the hiding and whether the reach and fall tests are skipped.
    void catch_target(float reach, uint32_t hide = 0, uint32_t no_test = 0) {
        // Of the fixed words, 12 becomes the catcher's move byte and 30 the target's hit immunity;
        // the last 0 means no voice. Tests check those two numbers after a catch.
        call(game::char_catch_target, catcher, bits(reach), 0x55u, 4u, hide, 12u, 30u, 8u, no_test, 0u);
    }
    vaddr catcher = 0;
};

// A catch asks for two things, a target less than the reach above the catcher and a downward
// speed. The flag without tests overrides both.
TEST_F(CatchAndThrow, OnlyAFallingTargetInReachIsCaught) {
    struct Row {
        float y, speed_y;
        uint32_t no_test;
        bool caught;
    };
    // The catcher stands at 100 and reaches 50. 140 is 40 above and falling: caught. 160 is 60
    // above: too far. 120 is near enough but has no downward speed. 500 and rising is caught only
    // because the tests are switched off.
    const Row rows[] = {{140.0f, -1.0f, 0, true}, {160.0f, -1.0f, 0, false}, {120.0f, 0.0f, 0, false}, {500.0f, 3.0f, 1, true}};
    for (const Row& row : rows) {
        set(catcher, cr::link, 0);
        set(r, cr::owner, 0);
        set(r, cr::pos[1], row.y);
        set(r, cr::speed_y, row.speed_y);
        // Link and owner are cleared before each call, since those left by a catch would make the
        // next row look caught whatever it did.
        catch_target(50.0f, 0, row.no_test);
        // A link is 100 plus the slot of the other character, so slot 0 gives 100 and can be told
        // from no link, which is 0.
        EXPECT_EQ(get(catcher, cr::link), row.caught ? 100 : 0) << row.y << " " << row.speed_y;
        EXPECT_EQ(get(r, cr::owner), row.caught ? 7 : 0);
    }
    // The last row was a catch, so the immunity and the move handed in by the helper must still be
    // there.
    EXPECT_EQ(get(r, cr::hit_immunity), 30);
    EXPECT_EQ(get(catcher, cr::default_key), 12);
}

// A catcher whose class word is 32 carries its target: the player's movement mode changes, the
// target takes over the catcher's yaw, and the catcher itself is scaled down to 0.75.
TEST_F(CatchAndThrow, ACarrierSetsTheCarriedMode) {
    set(catcher, cr::class_word, 32);
    // The room picks the carried mode: 0x81 here, against 2 in the tests that leave the room
    // alone.
    write_u32(game::motion_data::current_room, 6);
    // A reach of 0 does not matter because the tests are switched off; the hiding flag is what
    // brings about the fade call.
    catch_target(0.0f, 1, 1);
    EXPECT_EQ(get(state, ps::movement_mode), 0x81) << "room 6";
    EXPECT_EQ(get(catcher, cr::scale_y), 0.75f);
    EXPECT_EQ(get(r, cr::yaw), 0x2000);
    EXPECT_EQ(args_of(game::fn::char_fade, 5), (Calls{{r, 1, 0, 0, 0}}));
    EXPECT_EQ(get(r, cr::catch_flags), 0x40);
}

// When the type 72 catcher has the right attachment, the target gets an attachment in its place
// and the catcher itself is removed.
TEST_F(CatchAndThrow, ACatcherOfTypeSeventyTwoBecomesAnAttachment) {
    set(catcher, cr::class_word, 32);
    set(catcher, cr::type, 72);
    const vaddr attachment = 0x80702000;
    // Byte 6 of the attachment decides the case: 122 leads to the replacement, while the 5 of the
    // next test leaves the catcher in place.
    write_u8(attachment + 6, 122);
    neighbours.fake(game::fn::char_first_attachment, attachment);
    catch_target(0.0f, 0, 1);
    // 0x79 is 121, one less than the 122 found in the attachment.
    EXPECT_EQ(args_of(game::fn::char_attach, 2), (Calls{{r, 0x79}}));
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{catcher, 0}}));
    EXPECT_EQ(get(state, ps::movement_mode), 2);
}

// The counterpart of the replacement: with a different attachment, or with none, the type 72
// catcher stays and carries, and it keeps its scale of 1.25 where another type is set to 0.75.
TEST_F(CatchAndThrow, ACatcherOfTypeSeventyTwoWithAnotherAttachmentCarriesAtItsOwnScale) {
    set(catcher, cr::class_word, 32);
    set(catcher, cr::type, 72);
    set(catcher, cr::scale_y, 1.25f);
    const vaddr attachment = 0x80702000;
    write_u8(attachment + 6, 5);
    // The null address stands for a catcher without attachments, which must lead to the same
    // result as an attachment of another kind.
    for (const vaddr first : {attachment, vaddr{0}}) {
        SCOPED_TRACE(first);
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_first_attachment, first);
        set(state, ps::movement_mode, 0);
        set(r, cr::yaw, 0);
        set(r, cr::landing_marker, 9);
        // The movement mode, the yaw and the landing marker were put to other values just before,
        // so each of the checks below needs this call to have written its field.
        catch_target(0.0f, 0, 1);
        EXPECT_EQ(get(state, ps::movement_mode), 2) << "carried";
        EXPECT_EQ(get(r, cr::yaw), 0x2000) << "facing the catcher's way";
        EXPECT_EQ(get(r, cr::heading_target), 0x2000);
        EXPECT_EQ(get(r, cr::landing_marker), 0);
        EXPECT_EQ(get(catcher, cr::scale_y), 1.25f) << "at the catcher's own scale";
        EXPECT_EQ(neighbours.count(game::fn::char_attach), 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u) << "the catcher stays";
    }
}

// A target that is not a player goes through the catch and the throw with no player state to
// update. Both must skip the player's part and still work on the character record.
TEST_F(CatchAndThrow, ATargetWithoutAPlayerStateIsCaughtAndThrownWithoutOne) {
    const vaddr t = record(3, 4, 9);
    set(catcher, cr::target, 3);
    set(t, cr::speed_y, -2.0f);
    catch_target(50.0f);
    // 100 plus slot 3; the throw that follows finds its target by this catch.
    EXPECT_EQ(get(catcher, cr::link), 103);
    call(game::char_owner_react, catcher, bits(39.0f), bits(3.0f), 18u, 0u);
    // The upward speed of the thrown one is the first float handed to the throw.
    EXPECT_EQ(get(t, cr::speed_y), 39.0f);
}

// Either a landing marker or a running hit reaction on the target is enough to refuse the throw. A
// refusal must leave no trace on either character or in the player state.
TEST_F(CatchAndThrow, ALockedOrBusyTargetIsNotThrown) {
    struct Row {
        const char* what;
        uint8_t move_lock, busy;
    };
    for (const Row& row : {Row{"move lock", 1, 0}, Row{"busy", 0, 2}}) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        set(r, cr::landing_marker, row.move_lock);
        set(r, cr::action_hold, row.busy);
        set(r, cr::speed_y, -3.0f);
        set(catcher, cr::default_key, 4);
        // Joint -1 asks for no joint, so even a throw that went ahead would not read the model
        // here. The speed of -3 would become 39.
        game::fn::char_owner_react(rdram, &ctx, game::into(catcher), 39.0f, 3.0f, 18u, -1);
        EXPECT_EQ(get(r, cr::speed_y), -3.0f);
        EXPECT_EQ(get(catcher, cr::default_key), 4);
        EXPECT_EQ(get(state, ps::thrown), 0);
        EXPECT_TRUE(neighbours.calls().empty());
    }
}

// The first call must change nothing while the player dives. The second, with the dive over, is
// the full throw and shows which fields the refusal had protected.
TEST_F(CatchAndThrow, ADivingPlayerIsNotThrown) {
    set(state, ps::dive_state, 2);
    set(catcher, cr::default_key, 4);
    // The move byte stays 4 and nothing is called: the dive is noticed before the catcher takes up
    // its throwing move.
    call(game::char_owner_react, catcher, bits(39.0f), bits(3.0f), 18u, 0xFFFFFFFFu);
    EXPECT_EQ(get(catcher, cr::default_key), 4);
    EXPECT_TRUE(neighbours.calls().empty());

    set(state, ps::dive_state, 0);
    set(catcher, cr::pos[0], 12.0f);
    set(catcher, cr::pos[2], -8.0f);
    // The same throw with the dive over. It names joint 0, but the catcher has no joints here, so
    // the catcher's own place is used.
    call(game::char_owner_react, catcher, bits(39.0f), bits(3.0f), 18u, 0u);
    EXPECT_EQ(get(catcher, cr::default_key), 18);
    EXPECT_EQ(get(state, ps::drift_time), 70);
    EXPECT_EQ(get(state, ps::drift_target[0]), 12.0f) << "no model: the thrower's own place";
    EXPECT_EQ(get(state, ps::drift_target[1]), -8.0f);
    EXPECT_EQ(get(state, ps::thrown), 1);
    // The thrown player heads the way the catcher faces, its yaw of 0x2000.
    EXPECT_EQ(get(r, cr::heading), 0x2000);
}

// The voice is handed over through the global command word, not as an argument of the cue. A catch
// without a voice must leave that word alone and play nothing.
TEST_F(CatchAndThrow, ACatchWithAVoicePlaysItAsTheCatchersCue) {
    for (const uint32_t voice : {0u, 0x00FF0123u}) {
        neighbours.clear_calls();
        // A marker that no catch writes, so an untouched word can be told from one that was
        // overwritten with 0.
        write_u32(game::character_frame::current_command_word, 0xDEAD);
        set(r, cr::pos[1], 140.0f);
        set(r, cr::speed_y, -1.0f);
        game::fn::char_catch_target(rdram, &ctx, game::into(catcher), 50.0f, 0x55u, 4u, 0u, 12u, 30u, 8u, 0u, voice);
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), voice != 0 ? 1u : 0u);
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), voice != 0 ? voice : 0xDEADu);
    }
}

// Checks where the player's drift aims after a throw. It uses the place of a joint only if the
// catcher has joints and the joint number is not negative; otherwise it falls back on the
// catcher's own x and z.
TEST_F(CatchAndThrow, AThrowFromAJointStartsAtThatJointsPlace) {
    const vaddr joints = 0x80710000;
    // Writes a place unlike the catcher's. The y of 66 must not appear, as the drift target holds
    // only x and z.
    neighbours.fake(game::fn::pos_from_fixed16, [this](uint8_t* rdram, recomp_context*) {
        const test::DeclaredCall p = neighbours.last(game::fn::pos_from_fixed16);
        game::write_vec3(rdram, p.address("out"), {55.0f, 66.0f, 77.0f});
    });
    struct Row {
        const char* what;
        vaddr joints;
        int32_t joint;
        float x, z;
    };
    const Row rows[] = {
        {"joint 3", joints, 3, 55, 77},
        {"joint -1: the thrower's place", joints, -1, 12, -8},
        {"no model: the thrower's place", 0, 3, 12, -8},
    };
    // The landing marker is cleared in each round because a marker left on the player would make
    // the throw refuse.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        set(r, cr::landing_marker, 0);
        set(catcher, cr::pos[0], 12.0f);
        set(catcher, cr::pos[2], -8.0f);
        set(catcher, cr::joints, row.joints);
        game::fn::char_owner_react(rdram, &ctx, game::into(catcher), 39.0f, 3.0f, 18u, row.joint);
        EXPECT_EQ(get(state, ps::drift_target[0]), row.x);
        EXPECT_EQ(get(state, ps::drift_target[1]), row.z);
        const auto reads = neighbours.calls_to(game::fn::pos_from_fixed16);
        // An x of 55 can come only from the joint, so it doubles as the sign that one joint was
        // read.
        ASSERT_EQ(reads.size(), row.x == 55 ? 1u : 0u);
        if (!reads.empty()) {
            // A joint takes 64 bytes in the table, so joint 3 starts 192 bytes in.
            EXPECT_EQ(reads[0].address("fixed"), joints + 3 * 64);
        }
    }
}

// Setting the link state takes the slot and the new move. It drops the link and the running script
// along with it, since a script left in place would belong to the old move.
TEST_F(CatchAndThrow, ALinkStateReleaseClearsTheLinkAndGivesTheMove) {
    const vaddr c = record(4, 4, 12);
    set(c, cr::link, 105);
    set(c, cr::move_script, 0x80123450u);
    set(c, cr::default_key, 2);
    game::fn::char_set_link_state(rdram, &ctx, 4, 14u);
    EXPECT_EQ(get(c, cr::link), 0);
    EXPECT_EQ(get(c, cr::move_script), 0u);
    EXPECT_EQ(get(c, cr::default_key), 14);
}

// The owner of a platform reacts to the first player found standing on it,
// with one of two moves and sounds; once it has left move byte 1, further
// players on the platform do not trigger it again.
TEST_F(CatchAndThrow, APlatformOwnerReactsOnceToAPlayerStandingOnIt) {
    // The platform is slot 9 and its owner slot 7, stored as 8. Players standing on it carry 10,
    // slot 9 plus one.
    const vaddr platform = record(9, 4, 50), o = record(7, 4, 51);
    set(platform, cr::owner, 8);
    // Three players are looked at, slots 0 to 2. The first stands on another character, marked by
    // 3, so the search has to go on past it.
    write_u8(game::character_data::player_count, 3);
    set(r, cr::stood_char, 3);
    // Two players stand on the platform at once, which is what could trigger the reaction twice in
    // a single update.
    for (const uint32_t slot : {1u, 2u}) set(record(slot, 1, 1), cr::stood_char, 10);
    neighbours.fake(game::fn::sound_play_character_effect);
    test::RandomDraws draws(neighbours);
    struct Row {
        uint32_t draw;
        uint8_t move;
        uint32_t sound;
    };
    // The draw picks the move and its sound as a pair: a 1 gives move 2 with 0x1DB and a 4 gives
    // move 3 with 0x1DC.
    for (const Row row : {Row{1, 2, 0x1DB}, Row{4, 3, 0x1DC}}) {
        neighbours.clear_calls();
        set(o, cr::default_key, 1);
        set(o, cr::move_script, 0x80123450u);
        draws.script_u32({row.draw});
        // The first player found takes the owner out of move byte 1. When the second one is looked
        // at the byte is already 2 or 3, so nothing more happens.
        call(game::char_update_platform_owner, platform);
        EXPECT_EQ(get(o, cr::default_key), row.move);
        EXPECT_EQ(get(o, cr::move_script), 0u);
        EXPECT_EQ(args_of(game::fn::sound_play_character_effect, 5), (Calls{{row.sound, o, 32000, 500, 2500}}))
            << "one reaction for the two players on it";
    }
    // Two updates and two draws: the second player on the platform costs no random number either,
    // which keeps the random sequence in step.
    EXPECT_EQ(draws.u32_draws(), 2u);

    neighbours.clear_calls();
    set(o, cr::default_key, 5);
    call(game::char_update_platform_owner, platform);
    EXPECT_EQ(get(o, cr::default_key), 5) << "only an owner in move byte 1 reacts";
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 0u);
}

// Fixture for hovering characters. The type 20 subject starts at height 100 with a climb rate of
// 10, in a room whose path table holds a ceiling of 300 and a first waypoint at 900.
class HoveringCharacters : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        c = record(4, 4, 20);
        set(c, cr::placement, 2);
        set(c, cr::climb_rate, 10);
        set(c, cr::pos[1], 100.0f);
        const vaddr table = 0x80703000, points = 0x80703100;
        write_u32(kd::room_paths, table);
        // Placement 2 selects the third pointer of the table, 8 bytes in.
        write_u32(table + 8, points);
        write_u16(points + 2, 300);      // the ceiling
        // Points are 8 bytes each with their height at +2. The first entry gives the ceiling, and
        // waypoint 0 follows right behind it.
        write_u16(points + 8 + 2, 900);  // waypoint 0
        // The strength of the pull towards the target height; with a kind factor of 4 the spring
        // tests get a pull of 2.0 each way.
        write_f32(kd::hover_spring, 0.5f);
        // The vertical clamp is among the fakes, so the spring never moves the subject here; its
        // target and limits are read from the arguments.
        for (const uint32_t a : {game::fn::char_clamp_motion.address, game::fn::char_run_move.address, game::fn::char_hold_step.address, game::fn::char_step.address,
                                 game::fn::char_turn_step.address, game::fn::scene_char_place.address, game::fn::char_check_dead.address, game::fn::char_ride_bob.address})
            neighbours.fake(a);
    }
    vaddr c = 0;
};

// The waypoint lies at 900 but the ceiling at 300, so 300 is the height handed to the clamp. It
// appears twice, for the upper and the lower side, and the climb rate of 10 bounds the speed both
// ways.
TEST_F(HoveringCharacters, TheSpringAimsAtTheWaypointCappedByTheCeiling) {
    set(c, cr::kind_factor, 4);
    call(game::char_update_hover, c);
    EXPECT_EQ(args_of(game::fn::char_clamp_motion, 7),
              (Calls{{c, bits(300.0f), bits(2.0f), bits(300.0f), bits(-2.0f), bits(10.0f), bits(-10.0f)}}));
    EXPECT_EQ(get(c, cr::flags), 0x10000u);
}

// With no kind factor set there is no spring, so the clamp is not called. The planted speed of 7
// shows that nothing else writes the vertical speed.
TEST_F(HoveringCharacters, WithoutASpringTheVerticalSpeedIsLeftAlone) {
    set(c, cr::speed_y, 7.0f);
    set(c, cr::move_flags, 0x8);
    call(game::char_update_hover, c);
    EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), 0u);
    EXPECT_EQ(get(c, cr::speed_y), 7.0f);
    EXPECT_EQ(args_of(game::fn::char_turn_step, 2), (Calls{{c, 0}}));
}

// In a multiplayer match with match players set, the update goes straight to the placement and
// never asks whether the character is dead.
TEST_F(HoveringCharacters, MatchPlayersArePlacedWithoutADeathCheck) {
    write_u8(game::character_frame::multiplayer_active, 1);
    write_u8(kd::match_players, 5);
    call(game::char_update_hover, c);
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 0u);
    EXPECT_EQ(args_of(game::fn::scene_char_place, 3), (Calls{{c, 0, 0xFFFFFFFF}})) << "scene 0, every track";
}

// The type 79 character is carried by slot 3, stored as owner 4, and rides at a height that grows
// with the scale of the carrier.
TEST_F(HoveringCharacters, ACarriedTypeSeventyNineRidesAboveItsCarrier) {
    set(c, cr::type, 79);
    set(c, cr::owner, 4);
    set(c, cr::joints, 0x80705000u);
    const vaddr carrier = record(3, 4, 30);
    set(carrier, cr::pos[1], 50.0f);
    set(carrier, cr::scale_y, 1.5f);
    call(game::char_update_hover, c);
    // 284 units at the carrier's scale of 1.5 are 426, added to the carrier's height of 50: 476.
    EXPECT_EQ(get(c, cr::pos[1]), 50.0f + 1.5f * 284.0f);

    set(c, cr::joints, 0u);
    set(c, cr::pos[1], 100.0f);
    // The owner is still set; only the joints are gone. The planted height of 100 would turn into
    // 476 again if the update rode without them.
    call(game::char_update_hover, c);
    EXPECT_EQ(get(c, cr::pos[1]), 100.0f) << "without a model it does not ride";
}

// Within one frame's climb of its target height the character stops
// vertically and eases onto it; the spring then stays off.
TEST_F(HoveringCharacters, ArrivingWithinAFramesClimbSnapsWithoutTheSpring) {
    set(c, cr::type, 8);
    set(c, cr::kind_factor, 4);
    // Half of the remaining gap is closed on arrival: from 100 towards 112 gives 106, and towards
    // 87 gives 93.5.
    write_f32(kd::hover_snap, 0.5f);
    frame(3);
    // An explicit target height, whether the character counts as arriving there, and where it
    // stands after the update.
    struct Row {
        int16_t height;
        // Both ends of the window are outside it. The row for 115, exactly one frame's climb away,
        // must therefore keep its spring and its speed.
        bool arrives;
        float y;
    };
    // climb 10 x frame_time 1.5: the window is (85, 115) around y = 100.
    for (const Row row : {Row{112, true, 106.0f}, Row{87, true, 93.5f}, Row{115, false, 100.0f}}) {
        neighbours.clear_calls();
        set(c, cr::pos[1], 100.0f);
        set(c, cr::speed_y, 7.0f);
        set(c, cr::gravity, 3.0f);
        set(c, cr::fixed_floor, row.height);
        // Speed and gravity are both planted nonzero, so the zeros after an arrival are the
        // update's doing and not left over.
        call(game::char_update_hover, c);
        EXPECT_EQ(get(c, cr::pos[1]), row.y) << row.height;
        EXPECT_EQ(get(c, cr::speed_y), row.arrives ? 0.0f : 7.0f) << row.height;
        EXPECT_EQ(get(c, cr::gravity), row.arrives ? 0.0f : 3.0f) << row.height;
        EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), row.arrives ? 0u : 1u) << row.height;
    }
}

// The spring's target: a type 10 follows its followed character 80 above,
// hover modes 3 and 14 keep 40 below it (over an explicit height), type 8
// takes the explicit height before the followed one; mode 3 keeps a type 8
// from stopping within a frame's climb.
TEST_F(HoveringCharacters, TargetsOfTypeTenTypeEightAndTheFollowingModes) {
    // The followed character is slot 6, and the target slot field takes that number without adding
    // one. At height 200 it gives 280 for 80 above and 160 for 40 below.
    const vaddr followed = record(6, 4, 20);
    set(followed, cr::pos[1], 200.0f);
    set(c, cr::target_slot, 6);
    set(c, cr::kind_factor, 4);
    // The explicit height is 0 where a case has none. The expected targets all stay under the
    // ceiling of 300, so its cap does not blur which source was chosen.
    struct Case {
        const char* name;
        uint8_t type, mode;
        int16_t height;
        float y, target;  // the spring's target, or NAN for none
    };
    const Case cases[] = {
        {"type 10: 80 above the followed", 10, 0, 0, 100, 280},
        {"type 10 with an explicit height", 10, 0, 250, 100, 250},
        {"mode 14: 40 below the followed", 20, 14, 250, 100, 160},
        {"mode 3 likewise", 20, 3, 250, 100, 160},
        {"another mode: the explicit height", 20, 4, 250, 100, 250},
        {"type 8: its explicit height first", 8, 5, 250, 100, 250},
        {"type 8: else 40 below the followed", 8, 5, 0, 100, 160},
        {"type 8 within a frame's climb stops", 8, 5, 0, 165, NAN},
        {"type 8 in mode 3 keeps its spring", 8, 3, 0, 165, 160},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        set(c, cr::type, k.type);
        set(c, cr::move_mode, k.mode);
        set(c, cr::fixed_floor, k.height);
        set(c, cr::pos[1], k.y);
        set(c, cr::speed_y, 0.0f);
        // In the last two cases the character starts at 165, only 5 from the target of 160 and so
        // within its climb rate of 10. The mode alone decides whether it stops or keeps the
        // spring.
        call(game::char_update_hover, c);
        const Calls clamped = args_of(game::fn::char_clamp_motion, 4);
        // A NAN never equals anything, itself included, so the case without a spring has to be
        // told by this test and not by a comparison.
        if (std::isnan(k.target)) {
            EXPECT_TRUE(clamped.empty());
        } else {
            ASSERT_EQ(clamped.size(), 1u);
            EXPECT_EQ(clamped[0][1], bits(k.target));
            // The clamp takes the height once for each direction; both must name the same target,
            // or the character would settle between two heights.
            EXPECT_EQ(clamped[0][3], bits(k.target));
        }
    }
}

// Damping needs both conditions, a place above the ceiling of 300 and an upward speed. Falling
// back from 350 or rising at 250 keeps the speed.
TEST_F(HoveringCharacters, AType8RisingAboveTheCeilingIsDamped) {
    write_f32(kd::hover_ceiling_damping, 0.25f);
    struct Row {
        float y, speed_y, after;
    };
    // 8 x 0.25 leaves 2 for the rising one above the ceiling; -8 there and 8 below it pass through
    // unchanged.
    for (const Row& r : {Row{350, 8, 2}, Row{350, -8, -8}, Row{250, 8, 8}}) {
        SCOPED_TRACE(testing::Message() << r.y << " " << r.speed_y);
        set(c, cr::type, 8);
        set(c, cr::move_mode, 5);
        set(c, cr::pos[1], r.y);
        set(c, cr::speed_y, r.speed_y);
        call(game::char_update_hover, c);
        EXPECT_EQ(get(c, cr::speed_y), r.after);
    }
}

// The forward tilt: eased towards -2.5 x the vertical speed unless the
// type is 73 or +0x22C bit 3 is set; a carried type 131 whose related
// character is no player first loses a share of it; a type 79 that
// follows its flight path takes the path's pitch and does not turn.
TEST_F(HoveringCharacters, TheForwardTilt) {
    // Part of the gap to the tilt target closed in an update. At a vertical speed of 4 the target
    // is -10, so a pitch of 10 moves to 5.
    write_f32(kd::hover_climb_blend, 0.25f);
    // What remains of the pitch of a carried type 131 before the easing: 10 becomes 5, then a
    // quarter of the way to 0 gives 3.75. Beside a player the first step is left out and the
    // result is 7.5.
    write_f32(kd::hover_carried_tilt, 0.5f);
    const vaddr related = record(7, 4, 20);
    // The expected path pitch below is computed by running the real yaw routine, which needs its
    // maths data in memory first.
    test::plant_game_maths(rdram);
    write_f32(game::turning_data::units_per_radian, 65536.0f / 6.2831853f);
    // Under the MIPS convention f12 and f14 carry the first two float arguments, so these are the
    // arguments of the direct call below.
    ctx.f12.fl = 3.0f;
    ctx.f14.fl = -7.0f;
    game::yaw16_from_delta(rdram, &ctx);  // the speed, then the vertical speed
    // The 16-bit angle is read unsigned and turned into degrees with the sign reversed; the last
    // case expects exactly this pitch.
    const float path_pitch = static_cast<float>(static_cast<uint16_t>(ctx.r2)) * (-360.0f / 65536.0f);
    // The second number says whether the flight path is followed. A related player of 255 means
    // the related character is no player.
    struct Case {
        const char* name;
        uint8_t type, follows_path, related_player;
        uint16_t flags;
        float speed_y, pitch;
        bool turns;
    };
    const Case cases[] = {
        {"eased towards the climb", 20, 0, 0, 0, 4.0f, 10.0f + (-10.0f - 10.0f) * 0.25f, true},
        {"not for type 73", 73, 0, 0, 0, 4.0f, 10.0f, true},
        {"nor with bit 3", 20, 0, 0, 0x8, 4.0f, 10.0f, true},
        {"a carried 131 beside no player", 131, 0, 255, 0, 0.0f, 5.0f + (0.0f - 5.0f) * 0.25f, true},
        {"a carried 131 beside a player", 131, 0, 2, 0, 0.0f, 10.0f + (0.0f - 10.0f) * 0.25f, true},
        {"a 79 following its flight path", 79, 1, 255, 0, -7.0f, path_pitch, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        set(c, cr::type, k.type);
        set(c, cr::shape_selector, k.follows_path);
        set(c, cr::target, 8);
        set(related, cr::player, k.related_player);
        set(c, cr::move_flags, k.flags);
        set(c, cr::speed, 3.0f);
        set(c, cr::speed_y, k.speed_y);
        set(c, cr::pitch, 10.0f);
        // The target field of 8 names slot 7, the related character. It is planted for each case
        // but matters only for the carried type 131.
        call(game::char_update_hover, c);
        EXPECT_FLOAT_EQ(get(c, cr::pitch), k.pitch);
        EXPECT_EQ(neighbours.count(game::fn::char_turn_step), k.turns ? 1u : 0u);
    }
    // Guards the last case: had the path's angle come out as 0, an update that merely cleared the
    // pitch would pass.
    EXPECT_NE(path_pitch, 0.0f);
}

// A player-steered hover (+0x226 = 255) rides the bob instead of the
// spring: its boost keeps the speed up while it lasts, a ready special
// action fires, and the tilt follows the fall.
TEST_F(HoveringCharacters, APlayerSteeredHoverBoostsAndBobs) {
    // A separate player state for the steered character, cleared word by word so that the timer,
    // buttons and trigger set below are the only input.
    const vaddr p = 0x80705000;
    for (uint32_t i = 0; i < game::player_state::size; i += 4) write_u32(p + i, 0);
    neighbours.fake(game::fn::player_special_action_effect);
    set(c, cr::player_state, p);
    set(c, cr::kind_factor, 255);
    set(c, cr::life, 3);
    set(c, cr::speed_y, -50.0f);
    set(c, cr::pitch, 10.0f);
    // The steered hover eases its tilt by its own factor and not by the one the other characters
    // use.
    write_f32(kd::hover_steered_blend, 0.5f);
    set(p, ps::ride_timer, 10);
    set(p, ps::pressed_buttons, 0x2000);
    set(p, ps::trigger[1], 0x85);
    // One update does it all: the ride timer drops from 10 to 8, the boost sets the speed, and the
    // trigger byte 0x85 reaches the special action as 5, without its top bit.
    call(game::char_update_hover, c);
    EXPECT_EQ(get(p, ps::ride_timer), 8);
    EXPECT_EQ(get(c, cr::speed), 254.0f);
    EXPECT_EQ(args_of(game::fn::player_special_action_effect, 2), (Calls{{c, 5}}));
    EXPECT_EQ(neighbours.count(game::fn::char_ride_bob), 1u);
    EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), 0u);
    // The fall at 50 asks for more than the cap, so the target is 30 and half of the way from 10
    // gives 20.
    EXPECT_EQ(get(c, cr::pitch), 10.0f + (30.0f - 10.0f) * 0.5f) << "the tilt target is capped at 30";

    set(c, cr::speed, 3.0f);
    set(p, ps::ride_timer, 2);
    // A timer of 2 is used up by this update's 2 ticks. The speed of 3 staying as it is shows that
    // the boost is applied only if time is left over.
    call(game::char_update_hover, c);
    EXPECT_EQ(get(p, ps::ride_timer), 0) << "a boost no longer than the frame ends";
    EXPECT_EQ(get(c, cr::speed), 3.0f);

    neighbours.clear_calls();
    set(p, ps::ride_timer, 10);
    set(c, cr::life, 0);
    // The timer counts on although the character is dead; it is the boost and the special action
    // that depend on a life above 0.
    call(game::char_update_hover, c);
    EXPECT_EQ(get(p, ps::ride_timer), 8);
    EXPECT_EQ(get(c, cr::speed), 3.0f) << "no boost while dead";
    EXPECT_EQ(neighbours.count(game::fn::player_special_action_effect), 0u) << "nor the special action";
}

// Fixture for models held by the first player. The model is in slot 8 and its owner field of 1
// names slot 0. Model and owner have separate animation states, because the update compares the
// two.
class HeldModels : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        model = record(8, 4, 29);
        set(model, cr::owner, 1);
        set(model, cr::anim_state, 0x80704000u);
        set(r, cr::anim_state, 0x80704400u);
        set(r, cr::life, 6);
        set(state, ps::action_kind, 18);
        // Removal, attaching and animation changes are faked, so a removed model stays usable for
        // the next row.
        for (const uint32_t a :
             {game::fn::char_remove_with_message.address, game::fn::char_set_animation.address,
              game::fn::char_attach.address, game::fn::char_detach.address, game::fn::char_sync_animation.address,
              game::fn::func_151026BC.address, game::fn::broadcast_message4_code26.address})
            neighbours.fake(a);
    }
    // Sets how far the owner's animation has run; the model takes its cue from this time and not
    // from its own.
    void owner_time(float t) { write_f32(0x80704400u + game::anim_state::frame, t); }
    vaddr model = 0;
};

// An owner that is itself held by another character, here with owner field 3, gives up the item.
// The model must then leave without choosing an animation first.
TEST_F(HeldModels, AGrabbedOwnerMakesTheModelLeaveWithAMessage) {
    for (const uint8_t type : {29, 110, 47}) {
        neighbours.clear_calls();
        set(model, cr::type, type);
        set(r, cr::owner, 3);
        call(game::char_update_held_model, model);
        EXPECT_EQ(args_of(game::fn::char_remove_with_message, 2), (Calls{{model, r}})) << int(type);
        EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u);
    }
}

// The owner lets go when its weapon kind is none of the item's and no
// put-away runs, when it rides, or (type 29 only) while a hit holds it.
TEST_F(HeldModels, TheModelLeavesAsSoonAsItsOwnerNoLongerHoldsIt) {
    // The model's type against its owner's weapon kind, action phase, link and hit reaction, and
    // whether the item must go. Phase 3 is the running put-away and link 101 a ride on slot 1.
    struct Row {
        const char* what;
        uint8_t type, kind, phase, link, hit_hold;
        bool removed;
    } rows[] = {
        {"kind 18 held", 29, 18, 2, 0, 0, false},
        {"kind 24 held", 110, 24, 2, 0, 0, false},
        {"kind 65 held", 47, 65, 2, 0, 0, false},
        {"another kind", 29, 9, 2, 0, 0, true},
        {"another kind while a put-away runs", 110, 9, 3, 0, 0, false},
        {"no kind at all", 47, 0, 1, 0, 0, true},
        {"riding", 110, 24, 2, 101, 0, true},
        {"a type-29 item while a hit holds the owner", 29, 18, 2, 0, 5, true},
        {"other types keep theirs through the hit", 47, 65, 2, 0, 5, false},
    };
    const vaddr pads = 0x80705000;
    // The table's first entry must lead to a pad, since an update that keeps the item may go on to
    // read the owner's buttons.
    write_u32(kd::pad_table, pads);
    write_u32(pads, pad);
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(model, cr::type, row.type);
        set(state, ps::action_kind, row.kind);
        set(state, ps::action_phase, row.phase);
        set(r, cr::link, row.link);
        set(r, cr::action_hold, row.hit_hold);
        call(game::char_update_held_model, model);
        EXPECT_EQ(args_of(game::fn::char_remove_with_message, 2), row.removed ? (Calls{{model, r}}) : Calls{}) << row.what;
        // An animation is chosen exactly when the item stays, so this also catches an update that
        // removes the model and then carries on with it.
        EXPECT_EQ(neighbours.count(game::fn::char_set_animation), row.removed ? 0u : 1u) << row.what;
    }
}

// The held word remembers whether the part is attached, and the model acts only when that changes.
// One attach and one detach over four updates is the proof.
TEST_F(HeldModels, ThePartShowsOnlyBetweenSixAndElevenOfTheActiveAnimation) {
    set(r, cr::anim_id, 199);
    std::vector<uint32_t> shown;
    // 5 and 12 lie on either side of the window and show nothing. 7 is inside and attaches part
    // 57, and 11 is already outside and detaches it.
    for (const float t : {5.0f, 12.0f, 7.0f, 11.0f}) {
        owner_time(t);
        call(game::char_update_held_model, model);
        shown.push_back(get(model, cr::held));
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 0, 1, 0})) << "a jump from 5 to 12 never shows it";
    const auto synced = neighbours.calls_to(game::fn::char_sync_animation);
    ASSERT_FALSE(synced.empty());
    EXPECT_EQ(synced.back().address("adjusted"), model) << "the model keeps time with its owner";
    EXPECT_EQ(synced.back().address("followed"), r);
    // These lists cover all four updates, as the calls are not cleared in between; a second attach
    // or detach would lengthen them.
    EXPECT_EQ(args_of(game::fn::char_attach, 2), (Calls{{model, 57}}));
    EXPECT_EQ(args_of(game::fn::char_detach.address, 2), (Calls{{model, 57}}));
}

// The owner's animation picks the model's: 0 for the idle one of the held type, 2 for the active
// one, 3 for the special one and 1 for anything else. Only the first three are kept in time with
// the owner.
TEST_F(HeldModels, TheModelsAnimationFollowsItsOwners) {
    // Animation 196 is the idle one for type 29 but means nothing to type 110, where it falls
    // through to 1 without the sync.
    struct Row {
        uint8_t type;
        uint16_t owner_anim;
        uint32_t model_anim;
        bool synced;
    };
    // Each held type's idle and active owner animations; 198 is special for all.
    const Row rows[] = {{29, 196, 0, true},  {29, 199, 2, true},  {29, 198, 3, true}, {29, 5, 1, false},
                        {110, 251, 0, true}, {110, 252, 2, true}, {110, 196, 1, false}, {47, 712, 0, true},
                        {47, 713, 2, true},  {47, 198, 3, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int{row.type} << " owner " << row.owner_anim);
        neighbours.clear_calls();
        set(model, cr::type, row.type);
        set(r, cr::anim_id, row.owner_anim);
        // A time of 1 is before the part's window, so attaching plays no role in these rows.
        owner_time(1.0f);
        // The weapon kind is 18 from the setup for all three types and none of them leaves, so any
        // item accepts that kind, not just type 29.
        call(game::char_update_held_model, model);
        const auto anims = neighbours.calls_to(game::fn::char_set_animation);
        ASSERT_EQ(anims.size(), 1u);
        EXPECT_EQ(anims[0].u32("id"), row.model_anim);
        EXPECT_EQ(neighbours.count(game::fn::char_sync_animation), row.synced ? 1u : 0u);
    }
}

// A type-65 model plays along with its owner's animations 72 and 75: a fresh
// one starts its after-image, the owner's 75 switches it from animation 0 to
// 1, and it goes at the end of animation 1 or as soon as the owner plays
// anything else.
TEST_F(HeldModels, AVanishingModelPlaysAlongWithTwoOwnerAnimationsThenGoes) {
    // This model leaves through the plain removal, not the one with a message, and both are faked
    // so that the test can tell them apart.
    neighbours.fake(game::fn::char_remove);
    neighbours.fake(game::fn::char_afterimage_start);
    set(model, cr::type, 65);
    const vaddr model_state = 0x80704000u;
    // With 10 frames the last one is number 9: a time of 8.5 is still under way, and 9.0 is the
    // end.
    write_f32(model_state + game::anim_state::frame_count, 10.0f);
    // Fresh means that the model's own time is 0. The after-image starts only then, while the
    // switch to animation 1 depends on the owner's animation and the model's still being 0.
    struct Row {
        const char* what;
        uint16_t owner_anim, anim;
        float time;
        bool removed, afterimage, plays_1;
    } rows[] = {
        {"the owner plays something else", 73, 0, 0.0f, true, false, false},
        {"a fresh model beside 72", 72, 0, 0.0f, false, true, false},
        {"under way beside 72", 72, 0, 2.0f, false, false, false},
        {"the owner's 75", 75, 0, 2.0f, false, false, true},
        {"a fresh model beside 75", 75, 0, 0.0f, false, true, true},
        {"animation 1 before its last frame", 75, 1, 8.5f, false, false, false},
        {"animation 1 at its last frame", 72, 1, 9.0f, true, false, false},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        set(r, cr::anim_id, row.owner_anim);
        set(model, cr::anim_id, row.anim);
        write_f32(model_state + game::anim_state::frame, row.time);
        // The last row has the owner back in 72 while animation 1 is at its end; the model goes
        // because of its own time and not because of the owner.
        call(game::char_update_held_model, model);
        EXPECT_EQ(args_of(game::fn::char_remove, 2), row.removed ? (Calls{{model, 0}}) : Calls{}) << row.what;
        EXPECT_EQ(args_of(game::fn::char_afterimage_start, 3), row.afterimage ? (Calls{{model, 100, 0}}) : Calls{}) << row.what;
        const auto played = neighbours.calls_to(game::fn::char_set_animation);
        // A count of 0 matters as much as 1: once animation 1 plays, the owner's 75 must not
        // restart it, or it would never reach its end.
        ASSERT_EQ(played.size(), row.plays_1 ? 1u : 0u) << row.what;
        if (row.plays_1) {
            EXPECT_EQ(played[0].address("character"), model);
            EXPECT_EQ(played[0].u32("id"), 1u);
            EXPECT_EQ(played[0].f32("rate"), 1.0f);
            EXPECT_EQ(played[0].f32("blend"), 3.0f);
            EXPECT_EQ(played[0].f32("start"), 0.0f);
        }
        EXPECT_EQ(neighbours.count(game::fn::char_remove_with_message), 0u) << row.what;
    }
}

// Two updates on the same model. Kind 18 starts the flash from the action buttons alone; kind 24,
// with an aim requested, looks at the pad, finds R not held and ends the flash that is still
// marked as running.
TEST_F(HeldModels, TheFlashNeedsNoRButtonWithKindEighteen) {
    set(r, cr::anim_id, 266);
    set(state, ps::buttons, 0x2000);
    const vaddr pads = 0x80705000;
    write_u32(kd::pad_table, pads);
    // The first pad is the fixture's own, on which R is not pressed.
    write_u32(pads, pad);
    call(game::char_update_held_model, model);
    EXPECT_EQ(args_of(game::fn::func_151026BC, 6), (Calls{{r, 0xFFFFFFFF, 3, 1, 255, 1}}));
    // The tether word records that the flash is on. The second update needs it to know that there
    // is a flash to end and a message to send.
    EXPECT_EQ(get(model, cr::tether), 1u);

    set(state, ps::action_kind, 24);
    set(state, ps::aim_requested, 1);
    call(game::char_update_held_model, model);
    EXPECT_EQ(args_of(game::fn::broadcast_message4_code26, 1), (Calls{{r}})) << "R is not held: the flash ends";
    EXPECT_EQ(get(model, cr::tether), 0u);
}

// The owner's AnimState +0x3C, signed, counts the shots left: only none or
// fewer shows the flash.
TEST_F(HeldModels, TheFlashWaitsForTheLastShot) {
    set(r, cr::anim_id, 266);
    set(state, ps::buttons, 0x2000);
    // One shot left hides the flash; 0 and -1 show it. The row of -1 is there for the sign: read
    // as unsigned it would be 65535 shots and the flash would stay off.
    for (const auto& [shots, shown] : {std::pair<int16_t, bool>{1, false}, {-1, true}, {0, true}}) {
        // The tether word is cleared along with the calls, since a flash marked as running would
        // not be started again.
        neighbours.clear_calls();
        set(model, cr::tether, 0);
        write_u16(0x80704400u + game::anim_state::blend_weight, static_cast<uint16_t>(shots));
        call(game::char_update_held_model, model);
        EXPECT_EQ(neighbours.count(game::fn::func_151026BC), shown ? 1u : 0u) << shots;
        EXPECT_EQ(get(model, cr::tether), shown ? 1u : 0u) << shots;
    }
}

// Fixture for thrown items. The item starts well above the floor, away from water and far from the
// camera, with 50 updates to live, so a test sees a contact or an ending only if it sets one up.
class ThrownItems : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        item = record(9, 4, 60);
        set(item, cr::landing_stance, 50);
        set(item, cr::water_y, -32768.0f);
        set(item, cr::floor_dist, 100.0f);
        // The height that stands for no water. It must equal the water height given to the item
        // above, or each test would begin with water somewhere far below.
        write_f32(kd::thrown_no_water, -32768.0f);
        write_f32(kd::thrown_water_speed, 0.5f);
        const vaddr camera = 0x80706000;
        write_u32(kd::camera_records, camera);
        // Puts the eye at x 5000 while the items stay near the origin, which keeps the ending at
        // the camera out of the other tests.
        write_f32(camera + kd::camera_eye, 5000.0f);
        for (const uint32_t a : {game::fn::char_ground_align.address, game::fn::char_apply_gravity.address, game::fn::char_landing.address,
                                 game::fn::char_remove.address, game::fn::char_attachment_set_opacity.address, game::fn::sound_play_character_effect.address, game::fn::rand_u32.address})
            neighbours.fake(a);
        // The probe is where the real game pushes an item out of walls. The fake runs a hook of
        // the test's choice in its place, so a test can move the item or change its gravity at
        // that very point of the update.
        neighbours.fake(game::fn::char_ground_probe, [this](uint8_t*, recomp_context*) {
            if (probe) probe();
        });
    }
    // Collects the opacity, the third argument, of each recorded call; a list and not a value, so
    // a second call in one update would show.
    std::vector<uint32_t> alphas() {
        std::vector<uint32_t> out;
        for (const auto& a : args_of(game::fn::char_attachment_set_opacity, 3)) out.push_back(a[2]);
        return out;
    }
    vaddr item = 0;
    // Left empty when the probe is to do nothing; a hook stays in force over later updates until
    // it is replaced.
    std::function<void()> probe;
};

// Two clocks run down together and the shorter one sets the opacity: the updates left after this
// one, and 30 less the number of rests. Below 10 the opacity is 255 x left / 10 with the fraction
// dropped.
TEST_F(ThrownItems, ItemsFadeOverTheirLastTenUpdatesAndAfterManyRests) {
    struct Row {
        uint8_t life, rests;
        uint32_t alpha;
    };
    // Life 6 leaves 5, which gives 127, and so do 25 rests, 30 - 25 being 5. Life 11 leaves
    // exactly 10 and is still fully opaque; 21 rests leave 9 and give 229.
    for (const Row row : {Row{6, 0, 127}, Row{30, 25, 127}, Row{30, 3, 255}, Row{11, 20, 255}, Row{11, 21, 229}}) {
        neighbours.clear_calls();
        set(item, cr::landing_stance, row.life);
        set(item, cr::player_ground_frames, row.rests);
        call(game::char_update_thrown_item, item);
        EXPECT_EQ(alphas(), std::vector<uint32_t>{row.alpha}) << int(row.life) << " " << int(row.rests);
    }
    set(item, cr::landing_stance, 1);
    neighbours.clear_calls();
    // The last update counts the life from 1 to 0 and removes the item.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{item, 1}}));
}

// The held word of a tumbler is its sound state. Entering water sets it to 2, which silences the
// rattle for good, and the last part shows that the same push does rattle with a state of 0.
TEST_F(ThrownItems, ATumblerThatEnteredWaterNeverRattles) {
    set(item, cr::spawn_kind, 31);
    set(item, cr::water_y, 50.0f);
    set(item, cr::prev_pos[1], 60.0f);
    set(item, cr::pos[1], 40.0f);
    set(item, cr::speed, 10.0f);
    // The item went from 60 to 40 past a surface at 50, so this is the update that enters the
    // water. The speed is halved from 10 to 5 and the vertical speed becomes -3.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(get(item, cr::held), 2u);
    EXPECT_EQ(get(item, cr::speed_y), -3.0f);
    EXPECT_EQ(get(item, cr::speed), 5.0f);

    // A hook that shifts the item sideways, as a wall would. The previous height is then set to 40
    // too, so the next update does not count as entering the water again.
    probe = [this] { set(item, cr::pos[0], 3.0f); };
    set(item, cr::prev_pos[1], 40.0f);
    neighbours.clear_calls();
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 0u);

    set(item, cr::held, 0);
    set(item, cr::pos[0], 0.0f);
    neighbours.clear_calls();
    // The x coordinate was put back to 0 beforehand. Without that the hook would write the 3
    // already there and the update would see no push.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 1u) << "a dry tumbler rattles when the probe moves it";
}

// A dart comes to rest 25 above the floor, here at 50, and is put at the point of its last move
// where it passed that height, so it neither sinks in nor overshoots sideways.
TEST_F(ThrownItems, ADartStopsWhereItsPathCrossedTheRestHeight) {
    set(item, cr::spawn_kind, 66);
    fake_all(game::fn::char_strike_type, game::fn::atan2f_positive, game::fn::char_voice_cue_300_1800);
    set(item, cr::prev_pos[0], 0.0f);
    set(item, cr::prev_pos[1], 100.0f);
    set(item, cr::pos[0], 40.0f);
    set(item, cr::pos[1], 0.0f);
    set(item, cr::floor_y, 25.0f);
    set(item, cr::floor_dist, 0.0f);
    // The move went from (0, 100) down to (40, 0) and crosses 50 at half of its length, which puts
    // x at 20.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(get(item, cr::pos[1]), 50.0f);
    EXPECT_EQ(get(item, cr::pos[0]), 20.0f) << "half way: (50 - 100) / (0 - 100)";
    // The dart strikes within 40 and 10 beyond, as area 15 of type 83.
    const auto strikes = neighbours.calls_to(game::fn::char_strike_type);
    ASSERT_FALSE(strikes.empty());
    EXPECT_EQ(strikes[0].f32("reach"), 40.0f);
    EXPECT_EQ(strikes[0].f32("extra"), 10.0f);
    EXPECT_EQ(strikes[0].words({"area_arg", "type"}), (std::vector<uint32_t>{15, 83}));

    set(item, cr::prev_pos[1], 50.0f);
    set(item, cr::pos[0], 40.0f);
    set(item, cr::prev_pos[0], 8.0f);
    // The dart now begins and ends at 50, so there is no height difference to divide by. The
    // fraction is taken as 0 and x goes back to its previous 8.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(get(item, cr::pos[0]), 8.0f) << "equal heights: fraction 0";
}

// The stick's cue sounds when the dart still has gravity as it comes to rest:
// the gravity of that moment, after this update's water entry or wall push.
TEST_F(ThrownItems, ADartSoundsItsStickWhileItStillHasGravity) {
    set(item, cr::spawn_kind, 66);
    fake_all(game::fn::char_strike_type, game::fn::atan2f_positive, game::fn::char_voice_cue_300_1800);
    // Gravity before the update, the water height and the gravity that the probe leaves behind,
    // against the number of cues.
    struct Row {
        const char* what;
        float gravity, water, probe_gravity;  // probe_gravity < 0: the probe leaves it
        size_t cues;
    };
    const Row rows[] = {
        {"landing from its flight", 2.5f, -32768.0f, -1.0f, 1},
        {"landing as it enters shallow water", 2.5f, 30.0f, -1.0f, 0},
        {"stuck and pushed off a wall", 0.0f, -32768.0f, 3.0f, 1},
        {"stuck and still", 0.0f, -32768.0f, -1.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        // A wall push can give a stuck dart gravity again; the negative value in the rows means
        // that the hook leaves it alone.
        probe = [&] {
            if (row.probe_gravity >= 0.0f) set(item, cr::gravity, row.probe_gravity);
        };
        set(item, cr::gravity, row.gravity);
        set(item, cr::water_y, row.water);
        set(item, cr::prev_pos[1], 40.0f);
        set(item, cr::pos[1], 20.0f);
        set(item, cr::floor_y, -10.0f);
        set(item, cr::floor_dist, 0.0f);
        set(item, cr::speed_y, -4.0f);
        // The dart drops from 40 to 20. In the second row the water at 30 lies between, and
        // entering it clears the gravity before the rest is looked at, so no cue sounds.
        call(game::char_update_thrown_item, item);
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), row.cues);
        // The word is not cleared between rows, so the silent rows find at least the value left by
        // the first cue.
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), 0xFF0100B0u);
        EXPECT_EQ(get(item, cr::gravity), 0.0f) << "stuck";
    }
}

// Each kind sets its tilt before the item moves, starting from a pitch of 3. Spinning kinds add to
// it, and the pointing ones replace it with the faked angle of 0.5 times their own factor, sign
// reversed.
TEST_F(ThrownItems, EachKindTiltsOrStrikesBeforeItMoves) {
    write_f32(kd::thrown_pitch_66, 10.0f);
    write_f32(kd::thrown_pitch_136, 4.0f);
    neighbours.fake(game::fn::atan2f_positive, 0.5f);
    fake_all(game::fn::char_strike_type, game::fn::char_voice_cue_300_1800);
    // The height is the distance to the floor, and the reach is the answer of the faked attack
    // test, 0 for no hit.
    struct Row {
        const char* what;
        uint16_t kind;
        float height, gravity, vy;
        uint32_t reach;
        float pitch_after;
        bool removed;
    };
    // The tumbler adds twice its speed of 12, the spinner 6 and the burster 32, which gives 27, 9
    // and 35. The dart's factor of 10 gives -5 and that of kind 136 gives -2. A dart needs gravity
    // and either a rise or more than 25 of height.
    const Row rows[] = {
        {"a tumbler spins by its speed", 31, 100.0f, 1.0f, 0.0f, 0, 27.0f, false},
        {"a spinner above 25", 78, 26.0f, 1.0f, 0.0f, 0, 9.0f, false},
        {"a spinner at 25 keeps its tilt", 78, 25.0f, 1.0f, 0.0f, 0, 3.0f, false},
        {"a burster spins fast", 53, 100.0f, 1.0f, 0.0f, 0, 35.0f, false},
        {"a rising dart points along its path", 66, 10.0f, 1.0f, 2.0f, 0, -5.0f, false},
        {"a high dart too", 66, 26.0f, 1.0f, -2.0f, 0, -5.0f, false},
        {"a low falling dart does not", 66, 25.0f, 1.0f, -2.0f, 0, 3.0f, false},
        {"a dart without gravity does not", 66, 26.0f, 0.0f, 2.0f, 0, 3.0f, false},
        {"kind 136 points along its path", 136, 100.0f, 1.0f, 0.0f, 0, -2.0f, false},
        {"kind 136 spent on a hit", 136, 100.0f, 1.0f, 0.0f, 4, -2.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // The answer has to be installed anew for each row, since only the last row reports a hit.
        neighbours.fake(game::fn::char_attack_reach, r.reach);
        set(item, cr::spawn_kind, r.kind);
        set(item, cr::pitch, 3.0f);
        set(item, cr::speed, 12.0f);
        set(item, cr::floor_dist, r.height);
        set(item, cr::floor_y, -500.0f);
        set(item, cr::gravity, r.gravity);
        set(item, cr::speed_y, r.vy);
        set(item, cr::attack_no, uint8_t{0});
        set(item, cr::landing_stance, uint8_t{50});
        call(game::char_update_thrown_item, item);
        EXPECT_EQ(get(item, cr::pitch), r.pitch_after);
        EXPECT_EQ(args_of(game::fn::char_remove, 2), r.removed ? (Calls{{item, 1}}) : Calls{});
        EXPECT_EQ(neighbours.count(game::fn::char_ground_align), r.removed ? 0u : 1u) << "a spent item does not move";
        if (r.kind == 136) {
            // The attack number was cleared before the update, so 16 is what the item gives itself
            // to be able to strike.
            EXPECT_EQ(get(item, cr::attack_no), 16);
            EXPECT_EQ(args_of(game::fn::char_attack_reach, 2), (Calls{{item, 0}}));
        }
    }
    // The tumbler's throw sound, once.
    neighbours.clear_calls();
    set(item, cr::spawn_kind, uint16_t{31});
    set(item, cr::held, 1u);
    // A held word of 1 marks a throw whose sound is still due; playing it sets the word to 0, so
    // the next update stays quiet.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(args_of(game::fn::sound_play_character_effect, 5), (Calls{{0x230, item, 32000, 500, 2500}}));
    EXPECT_EQ(get(item, cr::held), 0u);
}

// The strike test gives back a joint number and, through a pointer, the character it hit. On a hit
// the dart is replaced by an attachment on that character and removed in the same update.
TEST_F(ThrownItems, ADartThatStrikesAType83CharacterSticksToItsJoint) {
    set(item, cr::spawn_kind, 66);
    fake_all(game::fn::char_attach_to_joint);
    const vaddr struck = record(12, 4, 83);
    neighbours.fake(game::fn::char_strike_type, [&](uint8_t* rd, recomp_context* x) {
        game::write_u32(rd, neighbours.last(game::fn::char_strike_type).address("out"), struck);
        // The result counts joints from 1, which leaves 0 for no hit; 3 therefore means joint 2 in
        // the attach call.
        x->r2 = 3;
    });
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(args_of(game::fn::char_attach_to_joint, 6), (Calls{{item, struck, 77, 2, 0, 0}})) << "at the joint before the one found";
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{item, 1}}));
    // Moving the dart after its removal would work on a record that is no longer in use.
    EXPECT_EQ(neighbours.count(game::fn::char_ground_align), 0u);
}

// First an item at rest on a killing surface, which leaves sprites and goes. Then a table of rests
// which all count as one, but differ in whether the item stops and whether it makes a sound.
TEST_F(ThrownItems, RestingOnAKillSurfaceUnderWaterOrAfterABounce) {
    std::vector<float> sprites_at;
    neighbours.fake(game::fn::player_ground_sprites, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall k = neighbours.last(game::fn::player_ground_sprites);
        const game::Vec3 at = game::read_vec3(rd, k.address("position"));
        // Copied while the call runs, since the memory behind the pointer may hold something else
        // once the update returns.
        sprites_at = {at.x, at.y, at.z};
        EXPECT_EQ(k.words({"tag", "group"}), (std::vector<uint32_t>{255, 0}));
    });
    set(item, cr::floor_dist, 0.0f);
    set(item, cr::floor_word, 0x40u | 14u);
    game::write_vec3(rdram, item + cr::pos, {3.0f, 4.0f, 5.0f});
    game::write_vec3(rdram, item + cr::prev_pos, {3.0f, 4.0f, 5.0f});
    // Previous and present place are the same, so the item did not move and the position of the
    // sprites is simply its own.
    call(game::char_update_thrown_item, item);
    EXPECT_EQ(sprites_at, (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{item, 1}}));
    EXPECT_EQ(get(item, cr::player_ground_frames), 1) << "counted as a rest first";

    // The vertical speed stands for the bounce and the held word for the sound state, in which 2
    // means that the tumbler has had its say.
    struct Row {
        const char* what;
        uint16_t kind;
        float water, vy;
        uint32_t held;
        bool clacks, stops;
    };
    // The item lies at height 4, so water at 20 covers it. Out of the water, a vertical speed of 8
    // counts as a bounce and 5 does not, and an item whose held word is already 2 stays quiet.
    const Row rows[] = {
        {"under water it stops", 31, 20.0f, 8.0f, 0, false, true},
        {"a tumbler's bounce clacks", 31, -32768.0f, 8.0f, 0, true, false},
        {"once", 31, -32768.0f, 8.0f, 2, false, false},
        {"not without a bounce", 31, -32768.0f, 5.0f, 0, false, false},
        {"nor for another kind", 78, -32768.0f, 8.0f, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        set(item, cr::floor_word, 0u);
        set(item, cr::spawn_kind, r.kind);
        set(item, cr::water_y, r.water);
        set(item, cr::speed_y, r.vy);
        set(item, cr::speed, 6.0f);
        set(item, cr::gravity, 1.0f);
        set(item, cr::held, r.held);
        set(item, cr::floor_dist, 0.0f);
        set(item, cr::player_ground_frames, uint8_t{0});
        // Rests and floor distance are planted again before each row, so the count of 1 below is
        // the work of this one update.
        call(game::char_update_thrown_item, item);
        EXPECT_EQ(args_of(game::fn::sound_play_character_effect, 5), r.clacks ? (Calls{{0x39E, item, 32000, 500, 2500}}) : Calls{});
        EXPECT_EQ(get(item, cr::held), r.clacks ? 2u : r.held);
        // Under water all three values drop to 0 together; in the other rows the update must not
        // touch any of them.
        EXPECT_EQ((std::vector<float>{get(item, cr::gravity), get(item, cr::speed_y), get(item, cr::speed)}),
                  r.stops ? (std::vector<float>{0, 0, 0}) : (std::vector<float>{1.0f, r.vy, 6.0f}));
        EXPECT_EQ(get(item, cr::player_ground_frames), 1);
    }
}

// Either a push by the probe or a rest on the floor ends the burster, with a sound. The particles
// follow only if it is not under water.
TEST_F(ThrownItems, ABursterEndsAtItsFirstContactAndBurstsAboveWater) {
    fake_all(game::fn::sound_play_character_once);
    std::vector<float> burst_at;
    neighbours.fake(game::fn::player_particle_burst, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall k = neighbours.last(game::fn::player_particle_burst);
        const game::Vec3 at = game::read_vec3(rd, k.address("position"));
        // Holds the place of the burst for the check after the update; it is emptied for each row
        // so that an old burst cannot pass for a new one.
        burst_at = {at.x, at.y, at.z};
        EXPECT_EQ(k.words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
    });
    struct Row {
        const char* what;
        float height, water;
        bool pushed, bursts, particles;
    };
    const Row rows[] = {
        {"pushed by the probe", 100.0f, -32768.0f, true, true, true},
        {"at rest", 0.0f, -32768.0f, false, true, true},
        {"at rest under water", 0.0f, 20.0f, false, true, false},
        {"in the air", 100.0f, -32768.0f, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        burst_at.clear();
        // The hook changes z from 5 to 9. An empty hook in the other rows keeps the push of the
        // first one from being repeated.
        probe = r.pushed ? std::function<void()>([this] { set(item, cr::pos[2], 9.0f); }) : nullptr;
        set(item, cr::spawn_kind, uint16_t{53});
        game::write_vec3(rdram, item + cr::pos, {3.0f, 4.0f, 5.0f});
        game::write_vec3(rdram, item + cr::prev_pos, {3.0f, 4.0f, 5.0f});
        set(item, cr::floor_dist, r.height);
        set(item, cr::water_y, r.water);
        call(game::char_update_thrown_item, item);
        EXPECT_EQ(args_of(game::fn::sound_play_character_once, 5), r.bursts ? (Calls{{0x360, item, 20000, 500, 2500}}) : Calls{});
        // The burst sits 20 above the item, 24 for a height of 4, and uses the place after the
        // push, which is why z is 9 in the first row.
        EXPECT_EQ(burst_at, r.particles ? (std::vector<float>{3.0f, 24.0f, r.pushed ? 9.0f : 5.0f}) : std::vector<float>{});
        EXPECT_EQ(args_of(game::fn::char_remove, 2), r.bursts ? (Calls{{item, 1}}) : Calls{});
    }
}

// A tumbler that comes close to the camera's eye shakes the camera, plays a sound at its own
// place, stops its running sound and goes.
TEST_F(ThrownItems, ATumblerAtTheCameraShakesItAndEnds) {
    fake_all(game::fn::camera_shake_start, game::fn::sound_play_3d, game::fn::sound_stop_character_effect);
    const vaddr camera = read_u32(kd::camera_records);
    // The eye is at 5000 and the limit lies 25 from it: 4980 is 20 away and triggers the ending,
    // 4970 is 30 away and does not.
    for (const float x : {4980.0f, 4970.0f}) {
        SCOPED_TRACE(x);
        neighbours.clear_calls();
        set(item, cr::spawn_kind, uint16_t{31});
        set(item, cr::held, 2u);
        game::write_vec3(rdram, item + cr::pos, {x, 0.0f, 0.0f});
        game::write_vec3(rdram, item + cr::prev_pos, {x, 0.0f, 0.0f});
        call(game::char_update_thrown_item, item);
        const bool near = x > 4975.0f;
        EXPECT_EQ(args_of(game::fn::camera_shake_start, 3), near ? (Calls{{camera, 8, 0}}) : Calls{});
        EXPECT_EQ(args_of(game::fn::sound_play_3d, 10),
                  near ? (Calls{{0x2E1, 28000, 0, 0, 0, 4980, 0, 0, 500, 1000}}) : Calls{});
        EXPECT_EQ(args_of(game::fn::sound_stop_character_effect, 1), near ? (Calls{{item}}) : Calls{});
        EXPECT_EQ(args_of(game::fn::char_remove, 2), near ? (Calls{{item, 1}}) : Calls{});
    }
}

} // namespace

namespace {

// Fixture for projectiles. The shot is in slot 10 with 100 updates to live, and its turn value of
// 100 switches homing off. Its path mover is entry 2 of a table, so a routine that takes entry 0
// by mistake writes elsewhere.
class Projectiles : public test::PlayerMovesFixture {
protected:
    static constexpr vaddr movers = 0x80707000;
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        shot = record(10, 4, 70);
        set(shot, cr::landing_stance, 100);
        set(shot, cr::turn_enable, 100);
        // Matches the shot's record; the attack and collision calls are expected with this slot as
        // their second argument.
        write_u8(game::character_data::current_slot, 10);
        write_u32(kd::path_movers, movers);
        // A squared distance: 1.0e6 lets a projectile chase a target up to 1000 units away.
        write_f32(kd::chase_distance2, 1.0e6f);
        write_f32(kd::track_speed, 12.0f);
        // The point of the track to steer for. Projectiles aim 100 above it, so the goal is (0,
        // 100, 1000) unless a test moves it.
        write_vec3(kd::moving_path_point, {0.0f, 0.0f, 1000.0f});
        for (const uint32_t a : {game::fn::char_ground_align.address, game::fn::char_apply_gravity.address, game::fn::char_ground_probe.address,
                                 game::fn::char_landing.address, game::fn::char_remove.address,
                                 game::fn::atan2f_positive.address, game::fn::sound_character_voice_active.address,
                                 game::fn::sound_play_character_voice.address, game::fn::rand_u32.address,
                                 game::fn::racer_update.address, game::fn::path_mover_stop.address,
                                 game::fn::nearest_floor_height.address, game::fn::shot_impact_burst.address,
                                 game::fn::shot_impact_surface.address, game::fn::char_turn_to_move_target.address, game::fn::char_distance.address})
            neighbours.fake(a);
        neighbours.fake(game::fn::path_mover_of_char, static_cast<int32_t>(mover_index));
        // The result 1 says that the vector had a length. One test changes it to 0 to stand for a
        // shot that did not move.
        neighbours.fake(game::fn::vec3_normalize, 1);
        neighbours.fake(game::fn::yaw16_from_delta, 0);
    }
    void write_vec3(vaddr at, const game::Vec3& v) { game::write_vec3(rdram, at, v); }
    void update() { call(game::char_update_projectile, shot); }
    // The shot's path mover, third of the table.
    static constexpr uint32_t mover_index = 2;
    static constexpr vaddr mover = movers + kd::path_mover_size * mover_index;
    vaddr shot = 0;
};

// A track projectile steers along the track for its first 10 updates, whoever is ahead. After that
// it chases the character it finds, by at most 200 a step, until it stands on it.
TEST_F(Projectiles, AYoungTrackProjectileFollowsTheTrackNotTheCharacterAhead) {
    set(shot, cr::spawn_kind, 13);
    set(shot, cr::path_step, -1);
    const vaddr ahead = record(3, 4, 9);
    set(ahead, cr::pos[0], 30.0f);
    set(ahead, cr::pos[1], 40.0f);
    set(ahead, cr::pos[2], 50.0f);
    // Answers with a positive side value only for the right mover, so the sign of the lane later
    // tells whether the query named entry 2. It also reports route 3 and the character ahead.
    neighbours.fake(game::fn::racer_find_nearest_along, [&](uint8_t* rd, recomp_context* x) {
        const test::DeclaredCall find = neighbours.last(game::fn::racer_find_nearest_along);
        game::write_f32(rd, find.address("lateral"), find.u32("index") == mover_index ? 0.9f : -0.9f);
        game::write_u32(rd, find.address("route"), 3);
        x->r2 = ahead;
    });
    // The age is counted in the motion state, which stands at 10 afterwards. The tenth update
    // still begins at age 9 and so does not chase.
    for (int i = 0; i < 10; i++) update();
    EXPECT_EQ(get(shot, cr::path_step), -1) << "no chase while younger than 10 on entry";
    EXPECT_GT(read_f32(mover), 0.0f) << "the lane follows the queried value";
    EXPECT_EQ(read_u8(mover + 0x2F), 3);
    // The racer steps along the track at the track speed, as one that has not started.
    EXPECT_EQ(neighbours.last(game::fn::racer_update).words({"index", "started", "look_ahead"}),
              (std::vector<uint32_t>{mover_index, 0, game::float_bits(12.0f)}));
    EXPECT_EQ(get(shot, cr::motion_state), 10);
    // The vector still to go, worked out anew at each use, because the shot moves between the
    // measurements.
    auto to_ahead = [&] {
        return std::vector<float>{30.0f - get(shot, cr::pos[0]), 40.0f - get(shot, cr::pos[1]), 50.0f - get(shot, cr::pos[2])};
    };
    auto distance = [&] {
        const std::vector<float> d = to_ahead();
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    };
    const float before = distance();
    // The chase's length is the graphics services' fast_vec3_length, as a
    // player-control routine's is.
    const std::vector<float> chased = to_ahead();
    std::vector<std::vector<float>> measured;
    // Records the vector and then runs the real routine, so the chase goes on with a true length
    // while the test can see what was measured.
    neighbours.fake(game::fn::fast_vec3_length, [&](uint8_t* rd, recomp_context* x) {
        const game::Vec3 v = game::read_vec3(rd, neighbours.last(game::fn::fast_vec3_length).address("v"));
        measured.push_back({v.x, v.y, v.z});
        game::fast_vec3_length(rd, x);
    });
    update();
    // The chased character's slot, stored as it is; -1 stands for no target, which leaves 0 free
    // for a real slot.
    EXPECT_EQ(get(shot, cr::path_step), 3) << "10 updates old: it chases";
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured[0], chased);
    EXPECT_NEAR(before - distance(), 200.0f, 0.01f) << "at most 200 a step";
    // Six more steps cover up to 1200 units, enough for what is left. The last one is shorter than
    // 200 and must end exactly on the target and not beyond it.
    for (int i = 0; i < 6; i++) update();
    EXPECT_EQ(get(shot, cr::pos[0]), 30.0f) << "within reach: onto the target";
    EXPECT_EQ(get(shot, cr::pos[1]), 40.0f);
    EXPECT_EQ(get(shot, cr::pos[2]), 50.0f);
    EXPECT_EQ(neighbours.last(game::fn::sound_play_character_voice).words({"id", "volume", "near", "far"}),
              (std::vector<uint32_t>{0x2EE, 30000, 500, 1000})) << "its call once aware";
}

// The stored target is 5000 units off and its square, 25 million, is above the chase limit of 1
// million. The shot drops back to the track without looking for another target in the same update.
TEST_F(Projectiles, AStoredTargetOutOfRangeLeavesTheNoTargetLane) {
    set(shot, cr::spawn_kind, 13);
    set(shot, cr::motion_state, 10);
    write_u32(kd::game_options, 0x40);
    const vaddr far = record(4, 4, 9);
    set(far, cr::pos[0], 5000.0f);
    set(shot, cr::path_step, 4);
    write_f32(mover, 1.0f);
    update();
    // The lane moves an eighth of the way from 1.0 to the middle, 0.5, which gives 0.9375.
    EXPECT_EQ(read_f32(mover), 1.0f + (0.5f - 1.0f) * 0.125f);
    EXPECT_EQ(read_u8(mover + 0x2F), 1) << "the option bit";
    EXPECT_EQ(neighbours.count(game::fn::racer_find_nearest_along), 0u);
}

// The window shrinks by one an update and stops at 8, so an older shot homes only on what lies
// nearly ahead.
TEST_F(Projectiles, TheHomingWindowNarrowsToEight) {
    set(shot, cr::homing_window, 40);
    std::vector<uint8_t> seen;
    for (int i = 0; i < 34; i++) {
        update();
        seen.push_back(get(shot, cr::homing_window));
    }
    // Index 30 is the state after 31 updates: 40 - 31 is 9.
    EXPECT_EQ(seen[30], 9);
    EXPECT_EQ(seen[31], 8) << "after 32 updates";
    EXPECT_EQ(seen[33], 8);
}

// The same floor contact is run with the multiplayer flag on and off. The restart mark is set
// because contacts do not count in a projectile's first update.
TEST_F(Projectiles, AnyContactInAMultiplayerRoomEndsAProjectile) {
    write_u8(game::character_frame::multiplayer_active, 1);
    set(shot, cr::life, 1);
    set(shot, cr::anim_restart, 1);
    set(shot, cr::floor_dist, 0.0f);
    update();
    EXPECT_EQ(get(shot, cr::life), 0);
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{shot, 1}}));

    write_u8(game::character_frame::multiplayer_active, 0);
    set(shot, cr::life, 1);
    neighbours.clear_calls();
    update();
    EXPECT_EQ(get(shot, cr::life), 1) << "alone: a floor contact only counts";
    EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u);
}

// The stop flag ends the flight. The impact gets the shot's final place and the direction of its
// last move, and it is left out if there was no move.
TEST_F(Projectiles, ATrackProjectileEndsWithABurstOrAnImpactAlongItsLastMove) {
    set(shot, cr::spawn_kind, 13);
    set(shot, cr::path_step, -1);
    fake_all(game::fn::racer_find_nearest_along);
    write_u8(kd::track_stop, 1);
    std::vector<std::vector<float>> impact;  // the point and the direction the impact was handed
    // Both vectors are copied during the call, because they may lie in memory that is used again
    // before the update returns.
    neighbours.fake(game::fn::shot_impact_surface, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall hit = neighbours.last(game::fn::shot_impact_surface);
        for (const char* v : {"position", "direction"}) {
            const vaddr at = hit.address(v);
            impact.push_back({read_f32(at), read_f32(at + 4), read_f32(at + 8)});
        }
    });
    set(shot, cr::pos[0], 30.0f);
    set(shot, cr::pos[1], 4.0f);
    set(shot, cr::pos[2], 50.0f);
    set(shot, cr::prev_pos[0], -10.0f);
    set(shot, cr::prev_pos[1], 1.0f);
    set(shot, cr::prev_pos[2], 20.0f);
    // The climb answers y - 2x, so the pitch shows which speed went where.
    neighbours.fake(game::fn::atan2f_positive, [&](uint8_t*, recomp_context* x) {
        const test::DeclaredCall angle = neighbours.last(game::fn::atan2f_positive);
        // With the track step having used up the speed, x is 0 and the answer is 3, which times
        // -10 is a pitch of -30. If the speed of 4 were still there, the answer would be -5 and
        // the pitch 50.
        x->f0.fl = angle.f32("y") - 2.0f * angle.f32("x");
    });
    write_f32(kd::flight_pitch, 10.0f);
    set(shot, cr::speed_y, 3.0f);
    set(shot, cr::speed, 4.0f);
    update();
    EXPECT_EQ(get(shot, cr::pitch), -30.0f) << "the climb of speed_y 3 over the speed the track step spent";
    const test::DeclaredCall floor = neighbours.last(game::fn::nearest_floor_height);
    EXPECT_EQ(floor.f32("x"), get(shot, cr::pos[0])) << "the floor under where the shot moved";
    EXPECT_EQ(floor.f32("z"), get(shot, cr::pos[2]));
    EXPECT_EQ(neighbours.count(game::fn::shot_impact_surface), 1u);
    const std::vector<float> at = {get(shot, cr::pos[0]), get(shot, cr::pos[1]), get(shot, cr::pos[2])};
    // The direction is the place reached less the previous place of (-10, 1, 20), hence plus 10,
    // minus 1 and minus 20.
    EXPECT_EQ(impact, (std::vector<std::vector<float>>{at, {at[0] + 10.0f, at[1] - 1.0f, at[2] - 20.0f}}))
        << "at the shot, along its last move";
    EXPECT_EQ(neighbours.count(game::fn::path_mover_stop), 1u);
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{shot, 1}}));

    neighbours.clear_calls();
    neighbours.fake(game::fn::vec3_normalize, 0);
    // A length of 0 gives no direction to hand on, so the impact has to be skipped.
    update();
    EXPECT_EQ(neighbours.count(game::fn::shot_impact_surface), 0u) << "no movement, no impact";
}

// Even a target in range is given up if its player is dying or its hit immunity still runs. The
// shot then flies on along the track with its target cleared to -1.
TEST_F(Projectiles, ATrackProjectileDropsADyingOrCoolingTarget) {
    struct Row {
        const char* what;
        uint8_t death_phase, cooldown;
        bool chased;
    };
    const Row rows[] = {{"a healthy target", 0, 0, true}, {"a dying player", 3, 0, false}, {"a target cooling down", 0, 4, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set(shot, cr::spawn_kind, 13);
        set(shot, cr::motion_state, 10);
        game::write_vec3(rdram, shot + cr::pos, {0, 0, 0});
        const vaddr t = record(4, 4, 9);
        set(t, cr::pos[0], 100.0f);
        set(t, cr::hit_immunity, r.cooldown);
        set(t, cr::player_state, state);
        set(state, ps::death_phase, r.death_phase);
        set(shot, cr::path_step, 4);
        write_f32(mover, 1.0f);
        // The target is 100 units away, less than one chase step of 200, so a chase ends on it
        // within this update and x tells which way was taken.
        update();
        EXPECT_EQ(get(shot, cr::path_step), r.chased ? 4 : -1);
        EXPECT_EQ(get(shot, cr::pos[0]), r.chased ? 100.0f : 0.0f) << "onto the target, or along the track";
        EXPECT_EQ(read_f32(mover), r.chased ? 1.0f : 1.0f + (0.5f - 1.0f) * 0.125f) << "the lane eases to the middle";
    }
}

TEST_F(Projectiles, ATrackProjectileKeepsFiftyAboveTheFloorBelowIt) {
    struct Row {
        uint32_t found;
        float floor, y_after;
    };
    // The track point lies 100 above the origin, 1000 along z: the shot flies to y 20.
    for (const Row& r : {Row{1, 0, 50}, Row{1, -100, 20}, Row{0, 0, 20}}) {
        SCOPED_TRACE(testing::Message() << r.found << " at " << r.floor);
        // Gives back the height of the row through the pointer and says whether a floor was found;
        // without one the height must be ignored.
        neighbours.fake(game::fn::nearest_floor_height, [this, r](uint8_t* rd, recomp_context* x) {
            game::write_f32(rd, neighbours.last(game::fn::nearest_floor_height).address("out"), r.floor);
            x->r2 = r.found;
        });
        set(shot, cr::spawn_kind, 13);
        set(shot, cr::path_step, -1);
        game::write_vec3(rdram, shot + cr::pos, {0, 0, 980});
        // The goal is 100 above this point, at height 20, and about 28 units from the start at z
        // 980, so one step reaches it. A floor at 0 lifts the shot to 50, while a floor at -100
        // asks only for -50.
        write_vec3(kd::moving_path_point, {0.0f, -80.0f, 1000.0f});
        update();
        EXPECT_FLOAT_EQ(get(shot, cr::pos[1]), r.y_after);
    }
}

// A hit on a character ends a kind 13 with a burst where it stands, not with the impact that marks
// the end of the track.
TEST_F(Projectiles, AKind13ThatHitsACharacterEndsInABurstAtItsPlace) {
    // The answer is a mask with a bit for each slot: here slot 5 was reached. The attack number
    // set below has to be nonzero, or this test is never made.
    neighbours.fake(game::fn::char_attack_reach, uint32_t{1u << 5});
    fake_all(game::fn::racer_find_nearest_along);
    set(shot, cr::spawn_kind, 13);
    set(shot, cr::path_step, -1);
    set(shot, cr::attack_no, 3);
    std::vector<float> burst;
    neighbours.fake(game::fn::shot_impact_burst, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall b = neighbours.last(game::fn::shot_impact_burst);
        const vaddr at = b.address("position");
        burst = {read_f32(at), read_f32(at + 4), read_f32(at + 8), static_cast<float>(b.u32("tag")), static_cast<float>(b.u32("group"))};
    });
    update();
    EXPECT_EQ(burst, (std::vector<float>{get(shot, cr::pos[0]), get(shot, cr::pos[1]), get(shot, cr::pos[2]), 255, 1}));
    EXPECT_EQ(neighbours.count(game::fn::shot_impact_surface), 0u);
    EXPECT_EQ(args_of(game::fn::char_remove, 2), (Calls{{shot, 1}}));
}

// Kind 14 moves 30 units a step, looks for characters behind it and hands its mover no speed. The
// goal is picked so that the order of the float operations shows in the result.
TEST_F(Projectiles, AKind14ProjectileCreepsAlongTheTrackAtThirtyAStep) {
    set(shot, cr::spawn_kind, 14);
    set(shot, cr::path_step, -1);
    fake_all(game::fn::racer_find_nearest_along);
    game::write_vec3(rdram, shot + cr::pos, {0, 0, 0});
    // A goal (3.75, 94, 63) away, 113.2 long: D x 30 / d and D x (30 / d)
    // differ in the last bit of every component.
    const game::Vec3 goal{3.75f, 94.0f, 63.0f};
    write_vec3(kd::moving_path_point, {goal.x, goal.y - 100.0f, goal.z});
    const float d = std::sqrt((goal.x * goal.x + goal.y * goal.y) + goal.z * goal.z);
    const std::vector<float> stepped{goal.x * 30.0f / d, goal.y * 30.0f / d, goal.z * 30.0f / d};
    const float scale = 30.0f / d;
    // Checks the test's own numbers: if both ways of computing the step gave the same bits, the
    // exact comparison below could not tell them apart.
    ASSERT_NE(stepped, (std::vector<float>{goal.x * scale, goal.y * scale, goal.z * scale}));
    update();
    const game::Vec3 p = game::read_vec3(rdram, shot + cr::pos);
    // The length alone allows a small error; the components are compared exactly right after.
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 30.0f, 1e-3f) << "towards the point 100 above the track";
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), stepped) << "the goal's vector times 30, then divided by its length";
    EXPECT_EQ(neighbours.last(game::fn::racer_update).words({"index", "started", "look_ahead"}),
              (std::vector<uint32_t>{mover_index, 0, game::float_bits(0.0f)})) << "kind 14 does not drive its mover";
    EXPECT_EQ(static_cast<int32_t>(neighbours.last(game::fn::racer_find_nearest_along).u32("direction")), -1) << "it looks backwards";
}

// For kinds 2 and 18 the look time is a delay of 6 ticks. When it has run out gravity stands at 1,
// while kind 3 keeps both its count and its gravity of 3.
TEST_F(Projectiles, TheGravityDelayOfKinds2And18CountsDownByTheTicks) {
    fake_all(game::fn::util_random);
    for (const uint16_t kind : {2, 18, 3}) {
        SCOPED_TRACE(kind);
        set(shot, cr::spawn_kind, kind);
        set(shot, cr::look_time, uint16_t{6});
        set(shot, cr::gravity, 3.0f);
        std::vector<uint16_t> left;
        for (int i = 0; i < 3; i++) {
            update();
            left.push_back(get(shot, cr::look_time));
        }
        EXPECT_EQ(left, kind == 3 ? (std::vector<uint16_t>{6, 6, 6}) : (std::vector<uint16_t>{4, 2, 0})) << "2 ticks a frame";
        EXPECT_EQ(get(shot, cr::gravity), kind == 3 ? 3.0f : 1.0f);
    }
}

// Walks through the kinds and pins two things for each: how the pitch moves and which voice it
// gives. A second table covers the reasons for staying quiet.
TEST_F(Projectiles, CallOutsByKind) {
    write_f32(kd::flight_pitch, 10.0f);
    neighbours.fake(game::fn::atan2f_positive, 0.5f);
    neighbours.fake(game::fn::util_random, 0xFFFFFFFFu);  // -1: one below the call
    neighbours.fake(game::fn::rand_u32, 7u);
    fake_all(game::fn::char_find_player_ahead);  // a player ahead
    // The near distance also tells the sort of voice in these rows: 2000 marks the call-out to a
    // player ahead, which is made only once.
    struct Row {
        uint16_t kind;
        float pitch_after;
        uint32_t voice;  // 0: none
        uint32_t near, far;
    };
    // A spinning kind goes from 12 to 42, two ticks of 15. One that follows its path gets 0.5 x
    // -10, or -5, and the rest keep 12. Kind 15 follows its path but has no voice.
    const Row rows[] = {
        {2, 42.0f, 0x22E, 500, 1000},  {12, 42.0f, 0x22E, 500, 1000}, {18, 42.0f, 0x22E, 500, 1000},
        {3, -5.0f, 0x441, 2000, 2100}, {6, -5.0f, 0x441, 2000, 2100}, {11, -5.0f, 0x441, 2000, 2100},
        {17, -5.0f, 0x441, 2000, 2100}, {4, -5.0f, 0x2EF, 500, 1000}, {5, -5.0f, 0x2EF, 500, 1000},
        {9, -5.0f, 0x2EF, 500, 1000},  {10, -5.0f, 0x2EF, 500, 1000}, {15, -5.0f, 0, 0, 0},
        {1, 12.0f, 0, 0, 0},           {7, 12.0f, 0, 0, 0},           {19, 12.0f, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        neighbours.clear_calls();
        set(shot, cr::spawn_kind, r.kind);
        set(shot, cr::pitch, 12.0f);
        set(shot, cr::speed, 3.0f);
        set(shot, cr::awareness, uint8_t{30});
        set(shot, cr::landing_state, uint8_t{0});
        // An awareness of 30 lets the delayed kinds speak in this very update; the landing state
        // of 0 says that no call-out has been made yet.
        update();
        EXPECT_EQ(get(shot, cr::pitch), r.pitch_after) << "a spin of 15 a tick, or the flight path's pitch";
        const auto voices = neighbours.calls_to(game::fn::sound_play_character_voice);
        ASSERT_EQ(voices.size(), r.voice != 0 ? 1u : 0u);
        if (r.voice == 0) continue;
        EXPECT_EQ(voices[0].words({"id", "volume", "near", "far"}), (std::vector<uint32_t>{r.voice, 30000, r.near, r.far}));
        EXPECT_EQ(voices[0].address("character"), shot);
        EXPECT_EQ(get(shot, cr::landing_state), r.near == 2000 ? 1 : 0) << "a call-out ahead is remembered";
    }
    // A call-out ahead is made once; a spinning one waits for its voice; the
    // delayed one counts the ticks up to 30 first.
    struct Quiet {
        uint16_t kind;
        uint8_t awareness;
        bool voice_playing;
        uint8_t awareness_after;
    };
    // Kind 3 has called out before. Kind 2 waits for its voice to end. Kind 4 goes from 27 to 29,
    // still short of 30, and in the last row it has reached 30 but its voice is playing.
    for (const Quiet& q : {Quiet{3, 27, false, 27}, Quiet{2, 27, true, 27}, Quiet{4, 27, false, 29}, Quiet{4, 30, true, 30}}) {
        SCOPED_TRACE(q.kind);
        set(shot, cr::spawn_kind, q.kind);
        set(shot, cr::landing_state, uint8_t{1});
        set(shot, cr::awareness, q.awareness);
        neighbours.fake(game::fn::sound_character_voice_active, q.voice_playing ? 1u : 0u);
        neighbours.clear_calls();
        update();
        EXPECT_EQ(neighbours.count(game::fn::sound_play_character_voice), 0u);
        EXPECT_EQ(get(shot, cr::awareness), q.awareness_after);
    }
    // A spin needs a speed.
    set(shot, cr::spawn_kind, uint16_t{12});
    set(shot, cr::speed, 0.0f);
    set(shot, cr::pitch, 12.0f);
    // The speed was set to 0 just before; the pitch of 12 must not move on to 42.
    update();
    EXPECT_EQ(get(shot, cr::pitch), 12.0f);
    // The table above ended with a voice playing. That has to be undone, or the silence checked
    // below would have the wrong cause.
    neighbours.fake(game::fn::sound_character_voice_active, 0u);
    // A search result of -1 means that nobody is ahead; 0 would be a real slot.
    neighbours.fake(game::fn::char_find_player_ahead, -1);
    set(shot, cr::spawn_kind, uint16_t{6});
    set(shot, cr::landing_state, uint8_t{0});
    neighbours.clear_calls();
    update();
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_voice), 0u) << "no player ahead";
    EXPECT_EQ(get(shot, cr::landing_state), 0);
}

// Homing always updates the wanted heading, but the shot turns only if that lies within its
// window. A shot that turns, has the climb enabled and is near its target also changes its
// vertical speed.
TEST_F(Projectiles, HomingTurnsTowardsATargetInsideTheWindowAndClimbsNearIt) {
    write_f32(kd::homing_climb, 0.5f);
    write_f32(kd::homing_climb_blend, 0.25f);
    const vaddr target = record(6, 4, 9);
    game::write_vec3(rdram, target + cr::pos, {40.0f, 200.0f, -30.0f});
    game::write_vec3(rdram, shot + cr::pos, {10.0f, 0.0f, 20.0f});
    game::write_vec3(rdram, shot + cr::prev_pos, {10.0f, 0.0f, 20.0f});
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x1000});
    // The window is in units of 256 of a 16-bit angle, so 8 stands for 0x0800. The heading is the
    // shot's own, and the target always lies at 0x1000.
    struct Row {
        const char* what;
        uint8_t turn_enable, enabled, window;
        uint16_t heading;
        float target_y, distance;
        bool turns;
        float vy_after;
        uint8_t window_after;
    };
    // With a window of 8, heading 0x0900 is 0x0700 short of the target and turns, while 0x0800 is
    // exactly at the edge and does not. On the other side 0x1800 still counts. The enabled rows
    // reset the window to 40, which the update counts down to 39.
    const Row rows[] = {
        {"enabled and near: climbs, at most 90", 50, 1, 12, 0x0800, 200.0f, 100.0f, true, 30.0f, 39},
        {"enabled and near, a lower target", 50, 1, 12, 0x0800, 40.0f, 100.0f, true, 15.0f, 39},
        {"enabled, not near", 50, 1, 12, 0x0800, 200.0f, 160.0f, true, 10.0f, 39},
        {"not enabled", 50, 0, 40, 0x0800, 200.0f, 100.0f, true, 10.0f, 39},
        {"outside the window", 50, 1, 12, 0x9000, 200.0f, 100.0f, false, 10.0f, 39},
        {"just inside a window of 8", 50, 0, 8, 0x0900, 200.0f, 100.0f, true, 10.0f, 8},
        {"its edge", 50, 0, 8, 0x0800, 200.0f, 100.0f, false, 10.0f, 8},
        {"the other side", 50, 0, 8, 0x1800, 200.0f, 100.0f, true, 10.0f, 8},
        {"past the other side", 50, 0, 8, 0x1900, 200.0f, 100.0f, false, 10.0f, 8},
        {"homing off", 100, 1, 12, 0x0800, 200.0f, 100.0f, false, 10.0f, 11},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_distance, r.distance);
        set(target, cr::pos[1], r.target_y);
        set(shot, cr::turn_enable, r.turn_enable);
        set(shot, cr::bounce_flag, r.enabled);
        set(shot, cr::homing_window, r.window);
        set(shot, cr::homing_slot, uint8_t{6});
        set(shot, cr::fixed_floor, int16_t{20});
        set(shot, cr::heading, r.heading);
        set(shot, cr::heading_target, uint16_t{0x0BAD});
        set(shot, cr::speed, 10.0f);
        set(shot, cr::speed_y, 10.0f);
        // The climb aims at (target height + 20) x 0.5: 30 for a height of 40, and 110 for a
        // height of 200, cut to 90. A quarter of the way from 10 then gives 15 and 30.
        update();
        const auto yaws = neighbours.calls_to(game::fn::yaw16_from_delta);
        const bool homing = r.turn_enable < 100;
        // The planted 0x0BAD survives only with homing off. A target outside the window still has
        // its direction stored.
        EXPECT_EQ(get(shot, cr::heading_target), homing ? 0x1000 : 0x0BAD);
        if (homing) {
            ASSERT_FALSE(yaws.empty());
            // The x difference is 40 - 10, target less shot, and the z difference 20 - -30, shot
            // less target.
            EXPECT_EQ((std::vector<float>{yaws[0].f32("a"), yaws[0].f32("b")}), (std::vector<float>{30.0f, 50.0f}));
        }
        EXPECT_EQ(args_of(game::fn::char_turn_to_move_target, 2), r.turns ? (Calls{{shot, 0x300}}) : Calls{});
        // The distance is needed only for the climb, so it is not measured for a shot that does
        // not turn or is not enabled.
        EXPECT_EQ(neighbours.count(game::fn::char_distance), r.turns && r.enabled ? 1u : 0u);
        EXPECT_EQ(get(shot, cr::speed_y), r.vy_after);
        EXPECT_EQ(get(shot, cr::homing_window), r.window_after);
    }
}

// A contact halves the speed, whether it is a wall flag or a lift by the probe. For kind 0 a side
// wall adds a clatter and a puff if the halved speed is above 20, and kind 17 dies of the bounce.
TEST_F(Projectiles, ABounceHalvesTheSpeedAndAFastKind0ClattersAndPuffs) {
    fake_all(game::fn::char_sound_play_channel, game::fn::char_spawn_puff_ahead, game::fn::char_find_player_ahead);
    float probe_lift = 0.0f;
    neighbours.fake(game::fn::char_ground_probe, [&](uint8_t* rd, recomp_context*) {
        // Raises the shot during the probe, which the update notices by comparing heights before
        // and after.
        game::store(rd, shot, cr::pos[1], game::load(rd, shot, cr::pos[1]) + probe_lift);
    });
    struct Row {
        const char* what;
        uint16_t kind;
        uint8_t settled;
        uint32_t contact;
        float lift, speed, speed_after;
        uint32_t sound;  // 0: none
        uint8_t life_after;
    };
    // A speed of 50 becomes 25 and clatters, but 40 becomes exactly 20 and stays quiet. With a
    // speed of 0 there is nothing to halve and so no bounce, and in the first update contacts are
    // ignored.
    const Row rows[] = {
        {"a wall", 3, 1, 0x8000, 0.0f, 10.0f, 5.0f, 0, 4},
        {"a side wall", 3, 1, 0x10000, 0.0f, 10.0f, 5.0f, 0, 4},
        {"the probe moved it up", 3, 1, 0, 2.0f, 10.0f, 5.0f, 0, 4},
        {"no contact", 3, 1, 0x4000, 0.0f, 10.0f, 10.0f, 0, 4},
        {"standing still: no bounce, so kind 17 lives", 17, 1, 0x8000, 0.0f, 0.0f, 0.0f, 0, 4},
        {"the first update", 3, 0, 0x8000, 0.0f, 10.0f, 10.0f, 0, 4},
        {"kind 0 fast off a side wall", 0, 1, 0x10000, 0.0f, 50.0f, 25.0f, 0x19, 4},
        {"kind 0 fast off a wall", 0, 1, 0x8000, 0.0f, 50.0f, 25.0f, 0, 4},
        {"kind 0 at 20 after", 0, 1, 0x10000, 0.0f, 40.0f, 20.0f, 0, 4},
        {"kind 17 dies of it", 17, 1, 0x8000, 0.0f, 10.0f, 5.0f, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        probe_lift = r.lift;
        set(shot, cr::spawn_kind, r.kind);
        set(shot, cr::anim_restart, r.settled);
        set(shot, cr::state_flags, r.contact);
        set(shot, cr::speed, r.speed);
        set(shot, cr::floor_dist, 5.0f);
        set(shot, cr::life, uint8_t{4});
        neighbours.fake(game::fn::rand_u32, 1u);
        // The floor distance of 5 keeps floor contacts out of these rows, so the life changes only
        // through the bounce.
        update();
        EXPECT_EQ(get(shot, cr::speed), r.speed_after);
        EXPECT_EQ(get(shot, cr::life), r.life_after);
        EXPECT_EQ(neighbours.count(game::fn::char_remove), r.life_after == 0 ? 1u : 0u);
        const auto sounds = neighbours.calls_to(game::fn::char_sound_play_channel);
        ASSERT_EQ(sounds.size(), r.sound != 0 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_spawn_puff_ahead), r.sound != 0 ? 1u : 0u);
        if (r.sound == 0) continue;
        EXPECT_EQ(sounds[0].words({"word", "volume", "parameter", "near", "far", "flags"}),
                  (std::vector<uint32_t>{r.sound, 30000, 0, 500, 1500, 5}));
        EXPECT_EQ(sounds[0].address("character"), shot);
        EXPECT_EQ(args_of(game::fn::char_spawn_puff_ahead, 9), (Calls{{10, 0, 20, 0, 409, 4, 170, 255, 0}}));
    }
    // The clatter's sound by the draw: 0x18 and 0x19, then 0x2B to 0x31.
    std::vector<uint32_t> words;
    // Nine sounds are shared out by the remainder of the draw: 0 and 1 give 0x18 and 0x19, 2 to 8
    // give 0x2B to 0x31, and 9 begins again at 0x18.
    for (const uint32_t draw : {0u, 2u, 8u, 9u}) {
        neighbours.clear_calls();
        neighbours.fake(game::fn::rand_u32, draw);
        set(shot, cr::spawn_kind, uint16_t{0});
        set(shot, cr::anim_restart, uint8_t{1});
        set(shot, cr::state_flags, 0x10000u);
        set(shot, cr::speed, 50.0f);
        update();
        words.push_back(neighbours.calls_to(game::fn::char_sound_play_channel)[0].u32("word"));
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{0x18, 0x2B, 0x31, 0x18}));
}

// Follows one hit through its effects: the mask is stored, the speed halved, and heading, rise and
// gravity set by kind. Kind 15 takes its heading from character 6 and not from the struck one.
TEST_F(Projectiles, AHitSlowsTheProjectileAndSendsItOffTheStruckCharacter) {
    write_f32(kd::hit_speed_factor, 0.5f);
    write_f32(kd::hit_rise_factor, 0.25f);
    // The speed update is faked because it would slow a kind 15 down before the hit and blur the
    // halving from 8 to 4.
    fake_all(game::fn::char_move_speed_update, game::fn::char_collide_chars, game::fn::char_find_player_ahead);
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x2222});
    // Character 6 is a number to be looked up, not a slot: its record sits in slot 7 and is found
    // through the faked lookup.
    const vaddr six = record(7, 4, 9);
    game::write_vec3(rdram, six + cr::pos, {100.0f, 0.0f, 50.0f});
    const vaddr struck = record(5, 4, 9);
    game::write_vec3(rdram, struck + cr::pos, {-20.0f, 0.0f, 70.0f});
    struct Row {
        const char* what;
        uint16_t kind;
        uint32_t reach;
        uint8_t last, six_hold;
        bool six_found;
        uint16_t heading_after;
        float vy_after, gravity_after;
        uint8_t life_after;
        uint32_t flags_after;
        std::vector<float> yaw_from;
    };
    // The last target 0x85 is slot 5 with the top bit set. Most kinds rise with 35 and fall with
    // gravity 6; kind 15 keeps its gravity and a quarter of its vertical speed, 10 x 0.25 being
    // 2.5.
    const Row rows[] = {
        // From where the shot started to the struck one; from where it is to character 6.
        {"off the struck character", 3, 0x55, 0x85, 0, true, 0x2222, 35.0f, 6.0f, 99, 0, {30.0f, 50.0f}},
        {"no struck character", 3, 0x55, 0x99, 0, true, 0x1111, 35.0f, 6.0f, 99, 0, {}},
        {"kind 15 off character 6", 15, 0x55, 0x85, 0, true, 0x2222, 2.5f, 1.5f, 99, 0, {86.0f, -24.0f}},
        {"kind 15 off a busy character 6", 15, 0x55, 0x85, 1, true, 0x2222, 2.5f, 1.5f, 5, 0x01000000, {86.0f, -24.0f}},
        {"kind 15 without character 6", 15, 0x55, 0x85, 1, false, 0x1111, 10.0f, 1.5f, 99, 0, {}},
        {"out of reach", 3, 0, 0x85, 0, true, 0x1111, 10.0f, 1.5f, 99, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_attack_reach, r.reach);
        neighbours.fake(game::fn::char_lookup, r.six_found ? six : 0u);
        // A leftover value, to show that a miss does not write the result at all.
        write_u32(kd::projectile_hit_result, 0x77);
        set(six, cr::action_hold, r.six_hold);
        set(shot, cr::spawn_kind, r.kind);
        set(shot, cr::attack_no, uint8_t{2});
        set(shot, cr::last_target, r.last);
        game::write_vec3(rdram, shot + cr::pos, {14.0f, 0.0f, 26.0f});
        game::write_vec3(rdram, shot + cr::prev_pos, {10.0f, 0.0f, 20.0f});
        set(shot, cr::heading, uint16_t{0x1111});
        set(shot, cr::speed, 8.0f);
        set(shot, cr::speed_y, 10.0f);
        set(shot, cr::gravity, 1.5f);
        set(shot, cr::floor_dist, 5.0f);
        set(shot, cr::flags, 0u);
        set(shot, cr::landing_marker, uint8_t{0});
        // For the struck character 30 is 10 - -20 and 50 is 70 - 20, taken from the shot's
        // previous place. For character 6 the 86 is 100 - 14 and the -24 is 26 - 50, taken from
        // its present one.
        update();
        EXPECT_EQ(args_of(game::fn::char_attack_reach, 2), (Calls{{shot, 10}}));
        EXPECT_EQ(read_u32(kd::projectile_hit_result), r.reach != 0 ? r.reach : 0x77u);
        EXPECT_EQ(get(shot, cr::landing_marker), r.reach != 0 ? 1 : 0);
        EXPECT_EQ(get(shot, cr::speed), r.reach != 0 ? 4.0f : 8.0f);
        EXPECT_EQ(get(shot, cr::heading), r.heading_after);
        EXPECT_EQ(get(shot, cr::speed_y), r.vy_after);
        EXPECT_EQ(get(shot, cr::gravity), r.gravity_after);
        // A busy character 6 cuts the life to 6, and this update's countdown leaves 5; the other
        // rows simply count from 100 to 99.
        EXPECT_EQ(get(shot, cr::landing_stance), r.life_after) << "a busy character 6 leaves it 6 updates";
        EXPECT_EQ(get(shot, cr::flags), r.flags_after);
        const auto yaws = neighbours.calls_to(game::fn::yaw16_from_delta);
        ASSERT_EQ(yaws.size(), r.yaw_from.empty() ? 0u : 1u);
        if (!r.yaw_from.empty()) {
            EXPECT_EQ((std::vector<float>{yaws[0].f32("a"), yaws[0].f32("b")}), r.yaw_from);
        }
        set(shot, cr::landing_stance, uint8_t{100});
    }
    // Without attack power nothing is struck.
    neighbours.clear_calls();
    set(shot, cr::attack_no, uint8_t{0});
    update();
    // With an attack number of 0 the reach is not even tested, so the speed planted for the last
    // row stays 8.
    EXPECT_EQ(neighbours.count(game::fn::char_attack_reach), 0u);
    EXPECT_EQ(get(shot, cr::speed), 8.0f);
}

// Kind 15 brakes and collides in each update, and bounces away if the touch mask has the bit of
// character 6. The attack is faked to hit nothing, so the changes come from the touch alone.
TEST_F(Projectiles, Kind15BouncesOffCharacter6WhenItTouchesIt) {
    fake_all(game::fn::char_move_speed_update, game::fn::char_collide_chars, game::fn::char_attack_reach,
             game::fn::char_voice_cue_700_4000);
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x3333});
    const vaddr six = record(7, 4, 9);
    game::write_vec3(rdram, six + cr::pos, {100.0f, 0.0f, 50.0f});
    struct Row {
        const char* what;
        uint32_t touched;
        vaddr six;
        bool bounces;
    };
    // Slot 7 has bit 0x80 in the mask. The last row puts character 6 in slot 0, whose bit 0x01
    // does not count as a touch when it stands alone.
    const Row rows[] = {
        {"touching character 6", 0x81, six, true},
        {"only character 6", 0x80, six, true},
        {"only slot 0", 0x01, six, false},
        {"another character", 0x41, six, false},
        {"no character 6", 0x81, 0, false},
        {"character 6 in slot 0: that bit alone is no touch", 0x01, r, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_lookup, r.six);
        write_u32(kd::touch_mask, r.touched);
        write_u32(game::character_frame::current_command_word, 0);
        set(shot, cr::spawn_kind, uint16_t{15});
        game::write_vec3(rdram, shot + cr::pos, {10.0f, 0.0f, 20.0f});
        set(shot, cr::heading, uint16_t{0x1111});
        set(shot, cr::speed, 8.0f);
        set(shot, cr::speed_y, 10.0f);
        set(shot, cr::gravity, 1.5f);
        set(shot, cr::floor_dist, 5.0f);
        update();
        const auto brake = neighbours.calls_to(game::fn::char_move_speed_update);
        ASSERT_EQ(brake.size(), 1u);
        EXPECT_EQ((std::vector<float>{brake[0].f32("target"), brake[0].f32("acceleration"), brake[0].f32("brake")}),
                  (std::vector<float>{0.0f, 1.0f, 1.0f}));
        EXPECT_EQ(brake[0].address("character"), shot);
        EXPECT_EQ(brake[0].u32("turn"), 0u);
        EXPECT_EQ(args_of(game::fn::char_collide_chars, 2), (Calls{{shot, 10}}));
        EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_700_4000), r.bounces ? 1u : 0u);
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), r.bounces ? 0xFF0100A7u : 0u);
        EXPECT_EQ(get(shot, cr::heading), r.bounces ? 0x3333 : 0x1111);
        // A bounce sets fixed values of 38, 5 and 40 for rise, gravity and speed, whatever the
        // shot had before.
        EXPECT_EQ((std::vector<float>{get(shot, cr::speed_y), get(shot, cr::gravity), get(shot, cr::speed)}),
                  r.bounces ? (std::vector<float>{38.0f, 5.0f, 40.0f}) : (std::vector<float>{10.0f, 1.5f, 8.0f}));
        if (r.bounces) {
            const auto yaw = neighbours.last(game::fn::yaw16_from_delta);
            // 10 - 100 is -90 and 50 - 20 is 30: both differences run from character 6 to the
            // shot.
            EXPECT_EQ((std::vector<float>{yaw.f32("a"), yaw.f32("b")}), (std::vector<float>{-90.0f, 30.0f})) << "away from it";
        }
    }
}

// Contacts are counted up to a limit: the 31st ends the shot. One with its move byte set ends at
// its first contact and goes back to its previous height.
TEST_F(Projectiles, FloorContactsAgeAProjectileAndAStoppingOneEndsAtTheFirst) {
    struct Row {
        const char* what;
        uint8_t contacts, stops, settled;
        float height;
        uint8_t contacts_after;
        bool ends;
    };
    // 30 contacts become 31 and end it, but the same 30 in the air stay 30. The stopping shot must
    // touch the floor as well; in the air its move byte has no effect.
    const Row rows[] = {
        {"a floor contact", 5, 0, 1, 0.0f, 6, false},
        {"the 31st", 30, 0, 1, 0.0f, 31, true},
        {"in the air", 30, 0, 1, 2.0f, 30, false},
        {"a stopping projectile", 0, 3, 1, 0.0f, 1, true},
        {"a stopping one in the air", 0, 3, 1, 2.0f, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        set(shot, cr::spawn_kind, uint16_t{0});
        set(shot, cr::player_ground_frames, r.contacts);
        set(shot, cr::default_key, r.stops);
        set(shot, cr::anim_restart, r.settled);
        set(shot, cr::floor_dist, r.height);
        set(shot, cr::pos[1], 7.0f);
        set(shot, cr::prev_pos[1], 3.0f);
        set(shot, cr::life, uint8_t{3});
        set(shot, cr::heading, uint16_t{0xC000});
        update();
        EXPECT_EQ(get(shot, cr::player_ground_frames), r.contacts_after);
        EXPECT_EQ(neighbours.count(game::fn::char_remove), r.ends ? 1u : 0u);
        EXPECT_EQ(get(shot, cr::pos[1]), r.stops && r.height == 0.0f ? 3.0f : 7.0f) << "a stop goes back to the start height";
        // 0xC000 plus 0x4000 is 65536 units and gives 360, not 0: the heading is read unsigned and
        // the sum is not wrapped.
        EXPECT_EQ(get(shot, cr::facing), 360.0f) << "the heading's 16 bits and a quarter turn, in degrees";
        EXPECT_EQ(get(shot, cr::anim_restart), 1);
    }
    // Its life in updates and its health end it too.
    for (const auto& [life, health, ends] : {std::tuple{2, 3, false}, std::tuple{1, 3, true}, std::tuple{9, 0, true}}) {
        neighbours.clear_calls();
        set(shot, cr::floor_dist, 2.0f);
        set(shot, cr::default_key, uint8_t{0});
        set(shot, cr::landing_stance, static_cast<uint8_t>(life));
        set(shot, cr::life, static_cast<uint8_t>(health));
        set(shot, cr::anim_restart, uint8_t{0});
        // A life of 2 leaves 1 and goes on; a life of 1 runs out. A health of 0 ends the shot
        // although 8 updates are left.
        update();
        EXPECT_EQ(get(shot, cr::landing_stance), life - 1);
        EXPECT_EQ(args_of(game::fn::char_remove, 2), ends ? (Calls{{shot, 1}}) : Calls{}) << life << " " << health;
        EXPECT_EQ(get(shot, cr::anim_restart), ends ? 0 : 1) << "a projectile that goes on is past its first update";
    }
}

// A kind 9 shot casts a ray along its whole move, so it cannot pass through something thin between
// two updates. On a hit its owner may taunt.
TEST_F(Projectiles, AShotCastsItsMoveAndTheOwnerTauntsAfterAHit) {
    fake_all(game::fn::ray_cast_world_chars, game::fn::sound_character_effect_active, game::fn::char_effect_sound);
    neighbours.fake(game::fn::rand_u32, 4u);
    // The shot is given a player state of its own here because the hit record of the cast lies
    // inside it, at +0xB0.
    const vaddr ray_state = 0x80708000;
    for (uint32_t i = 0; i < game::player_state::size; i += 4) write_u32(ray_state + i, 0);
    const vaddr owner = record(3, 1, 1);
    const vaddr owner_state = 0x80709000;
    for (uint32_t i = 0; i < game::player_state::size; i += 4) write_u32(owner_state + i, 0);
    set(owner, cr::player_state, owner_state);
    struct Row {
        const char* what;
        uint32_t result;
        uint8_t owner_slot, taunt;
        bool owner_has_state, effect_playing, ends, taunts;
    };
    // Result 0 lets the shot fly on, and a nonzero one ends it. The taunt needs result 1, an owner
    // with a player state and a nonzero taunt value, and no sound playing on that owner yet.
    const Row rows[] = {
        {"no hit", 0, 4, 5, true, false, false, false},
        {"a hit", 1, 4, 5, true, false, true, true},
        {"another result", 2, 4, 5, true, false, true, false},
        {"no owner", 1, 0, 5, true, false, true, false},
        {"an owner without a taunt", 1, 4, 0, true, false, true, false},
        {"an owner already sounding", 1, 4, 5, true, true, true, false},
        {"an owner without a player state", 1, 4, 5, false, false, true, false},
    };
    // The move's length is the graphics services' fast_vec3_length, as a
    // player-control routine's is.
    std::vector<std::vector<float>> measured;
    neighbours.fake(game::fn::fast_vec3_length, [&](uint8_t* rd, recomp_context* x) {
        const game::Vec3 v = game::read_vec3(rd, neighbours.last(game::fn::fast_vec3_length).address("v"));
        measured.push_back({v.x, v.y, v.z});
        game::fast_vec3_length(rd, x);
    });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::func_15081E78, r.result);
        neighbours.fake(game::fn::sound_character_effect_active, r.effect_playing ? 1u : 0u);
        set(owner, cr::player_state, r.owner_has_state ? owner_state : 0u);
        game::store(rdram, owner_state, game::player_state::taunt_cooldown, r.taunt);
        set(shot, cr::spawn_kind, uint16_t{9});
        set(shot, cr::look_offsets[0], int8_t{1});
        set(shot, cr::player_state, ray_state);
        set(shot, cr::target, r.owner_slot);
        set(shot, cr::floor_dist, 0.0f);
        set(shot, cr::anim_restart, uint8_t{1});
        set(shot, cr::player_ground_frames, uint8_t{0});
        set(shot, cr::life, uint8_t{3});
        game::write_vec3(rdram, shot + cr::prev_pos, {1.0f, 2.0f, 3.0f});
        // The move from (1, 2, 3) is (2, 3, 6), which has the whole length of 7 and so keeps the
        // expected numbers exact.
        game::write_vec3(rdram, shot + cr::pos, {3.0f, 5.0f, 9.0f});
        measured.clear();
        update();
        EXPECT_EQ(measured, (std::vector<std::vector<float>>{{2.0f, 3.0f, 6.0f}})) << "the move, measured once";
        const auto casts = neighbours.calls_to(game::fn::ray_cast_world_chars);
        ASSERT_EQ(casts.size(), 1u);
        EXPECT_EQ(casts[0].address("caster"), shot);
        EXPECT_EQ(casts[0].address("hit"), ray_state + 0xB0);
        // The direction is multiplied by the reciprocal and not divided by the length; the two can
        // differ in the last bit, and the words are compared bit by bit.
        const float inverse = 1.0f / 7.0f;
        EXPECT_EQ(casts[0].words({"x", "y", "z", "dx", "dy", "dz", "range", "skip_world", "skip_chars", "plain", "filter",
                                  "filter_arg", "slot_mask"}),
                  (std::vector<uint32_t>{bits(1), bits(2), bits(3), bits(2.0f * inverse), bits(3.0f * inverse),
                                         bits(6.0f * inverse), bits(7), 0, 0, 0, 0xFFFFFFFF, 0, 0}));
        const auto resolves = neighbours.calls_to(game::fn::func_15081E78);
        ASSERT_EQ(resolves.size(), 1u);
        EXPECT_EQ(resolves[0].address("shooter"), shot);
        EXPECT_EQ(resolves[0].address("hit"), ray_state + 0xB0);
        EXPECT_EQ(resolves[0].u32("kind"), 9u);
        EXPECT_EQ(neighbours.count(game::fn::char_remove), r.ends ? 1u : 0u);
        EXPECT_EQ(args_of(game::fn::char_effect_sound, 2), r.taunts ? (Calls{{0x53C, owner}}) : Calls{});
        // The floor distance is 0 and the restart mark is set, which for other kinds would count
        // as a contact.
        EXPECT_EQ(get(shot, cr::player_ground_frames), 0) << "a shot has no floor contacts";
    }
}

} // namespace
