// What a death does by the character's type and the type's death flags, and
// the kind routines of dead bodies.
#include <gtest/gtest.h>

#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/player_life.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/effects/debris_class.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/gfx/dbobj.h"
#include "game/lights/quad_effects.h"
#include "game/spray_effects/spray_debris.h"
#include "life_fixture.h"

namespace character_death_test {

using game::vaddr;
using namespace test;
namespace df = game::death_flag;

// Adds nothing to LifeFixture but a suite name for the tests that call func_1507D754 directly.
// gtest builds a new fixture object per test, so faked routines carry over between the rows of one
// test but have to be set up again in the next.
class DeathByType : public LifeFixture {};

// Each row rebuilds the character in slot 3, sets the globals the choice depends on, calls
// func_1507D754 and checks the returned verdict and the effect routine reached. A new type needs
// only a new row, unless its effect routine must first be faked as func_1507CD64 is.
TEST_F(DeathByType, VerdictsAndEffectsByTypeRoomAndPlay) {
    struct Row {
        const char* what;
        uint8_t type;
        bool multiplayer;
        int32_t room;
        float speed_y;
        uint32_t verdict;
        vaddr effect;  // 0: none
    };
    // Several rows stand in pairs around a boundary. Type 32 at a vertical speed of exactly -20
    // still gets the first shatter and only -20.5 gets the second, so the comparison is strict.
    // Types 172 and 176 enclose the range 173 to 175 that leaves remains. The row for 37 elsewhere
    // relies on character() leaving type_word at zero.
    const Row rows[] = {
        {"83 alone", 83, false, 12, 0, 0, 0},
        {"83 in multiplayer dies as a player", 83, true, 12, 0, 2, game::fn::func_1507CD64.address},
        {"144 in multiplayer outside room 51", 144, true, 12, 0, 0, 0},
        {"144 in multiplayer room 51", 144, true, 51, 0, 2, game::fn::func_1507CD64.address},
        {"32 at exactly -20", 32, false, 12, -20.0f, 0, game::fn::type_death_shatter.address},
        {"32 below -20", 32, false, 12, -20.5f, 0, game::fn::type_death_shatter_b.address},
        {"37 in room 6", 37, false, 6, 0, 0, game::fn::char_death_burst.address},
        {"37 elsewhere without its word", 37, false, 12, 0, 0, 0},
        {"5 leaves remains", 5, false, 12, 0, 1, game::fn::type_death_handler.address},
        {"173 leaves remains", 173, false, 12, 0, 1, game::fn::type_death_handler.address},
        {"174 leaves remains", 174, false, 12, 0, 1, game::fn::type_death_handler.address},
        {"175 leaves remains", 175, false, 12, 0, 1, game::fn::type_death_handler.address},
        {"16 rings debris", 16, false, 12, 0, 0, game::fn::type_death_debris_ring.address},
        {"56 rings debris", 56, false, 12, 0, 0, game::fn::type_death_debris_ring.address},
        {"145 rings debris", 145, false, 12, 0, 0, game::fn::type_death_debris_ring.address},
        {"58 splats", 58, false, 12, 0, 0, game::fn::type_death_floor_splat.address},
        {"61 splats", 61, false, 12, 0, 0, game::fn::type_death_floor_splat.address},
        {"37 in room 59", 37, false, 59, 0, 0, game::fn::char_death_burst.address},
        {"172 has no entry", 172, false, 12, 0, 0, 0},
        {"176 has no entry", 176, false, 12, 0, 0, 0},
        {"40 alone", 40, false, 12, 0, 0, game::fn::type_death_joint_particles.address},
        {"119 in multiplayer", 119, true, 12, 0, 2, game::fn::func_1507CD64.address},
        {"52 explodes", 52, false, 12, 0, 0, game::fn::explosion_effect.address},
        {"a type without an entry", 100, false, 12, 0, 0, 0},
    };
    neighbours.fake(game::fn::func_1507CD64);
    for (const Row& row : rows) {
        const vaddr c = character(3, row.type);
        game::store(rdram, c, cr::speed_y, row.speed_y);
        // Both globals are written for every row because guest memory keeps the values of the row
        // before. A row that left one out would be judged by its predecessor's room or play mode.
        write_u8(game::motion_data::multiplayer_active, row.multiplayer);
        write_u32(game::current_room, static_cast<uint32_t>(row.room));
        // Clearing comes after the setup and just before the call, so the counts below belong to
        // this row alone. The check for an empty call list would otherwise see the calls of
        // earlier rows.
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::func_1507D754, c)), row.verdict) << row.what;
        if (row.effect != 0) {
            // A row with an effect asks only that this routine ran once and leaves other recorded
            // calls open. A row without one is stricter: no recorded neighbour may have been
            // called at all.
            EXPECT_EQ(calls(row.effect), 1u) << row.what;
        } else {
            EXPECT_TRUE(neighbours.calls().empty()) << row.what;
        }
    }
    // Type 37 bursts anywhere while its word +0x2EC is set.
    write_u8(game::motion_data::multiplayer_active, 0);
    // Room 12 is neither 6 nor 59, the two rooms where the table expects type 37 to burst without
    // its word. The burst counted below can therefore come only from the word.
    write_u32(game::current_room, 12);
    const vaddr burst = character(3, 37);
    game::store(rdram, burst, cr::type_word, 1u);
    neighbours.clear_calls();
    call(game::func_1507D754, burst);
    EXPECT_EQ(calls(game::fn::char_death_burst), 1u) << "37 with its word";
    neighbours.clear_calls();
    call(game::func_1507D754, character(3, 83));
    // There is no clear_calls between the two type 83 deaths. Having zero calls here is what makes
    // entry 0 below the call of the multiplayer death.
    ASSERT_EQ(calls(game::fn::func_1507CD64), 0u);
    write_u8(game::motion_data::multiplayer_active, 1);
    call(game::func_1507D754, character(3, 83));
    EXPECT_EQ(calls_to(game::fn::func_1507CD64)[0].u32("kind"), 10u) << "death kind 10";
}

// The death effects of the types that start one on the character itself,
// each with tag 255 and group 1.
TEST_F(DeathByType, EachTypesDeathEffectTakesTheCharacterTag255AndGroup1) {
    // Types 79 and 131 share one routine, and the others have one each. Room 12 is set for the
    // whole loop, so no room rule of the table test above is in play.
    const std::pair<uint8_t, game::vaddr> effects[] = {
        {13, game::fn::type_death_joint_burst.address},     {52, game::fn::explosion_effect.address},
        {68, game::fn::type_death_voice_burst.address},     {71, game::fn::explosion_effect_b.address},
        {74, game::fn::type_death_explosion.address},       {79, game::fn::type_death_spray_explosion.address},
        {131, game::fn::type_death_spray_explosion.address}, {121, game::fn::type_death_debris_bursts.address},
        {127, game::fn::type_death_ring_particles.address},
    };
    write_u32(game::current_room, 12);
    for (const auto& [type, effect] : effects) {
        SCOPED_TRACE(int{type});
        // The effect is faked by address before the character dies, which replaces the real
        // routine and records its arguments.
        neighbours.fake(effect);
        const vaddr c = character(3, type);
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::func_1507D754, c)), 0u);
        const auto made = neighbours.calls_to(effect);
        ASSERT_EQ(made.size(), 1u);
        // The arguments are compared by position, not by name, so one check fits all these
        // routines whatever their parameters are called.
        EXPECT_EQ((std::vector<uint32_t>{made[0].args[0], made[0].args[1], made[0].args[2]}), (std::vector<uint32_t>{c, 255, 1}));
    }
}

// A player of type 40 dies in multiplayer in room 35. The marker found for that player must take
// over the body's position and angles, have its leftover state cleared, and the death must still
// be passed on as a player's death with verdict 2.
TEST_F(DeathByType, TheMarkerPathPutsThePlayersMarkerWhereTheBodyLies) {
    const vaddr marker = 0x80590000;
    neighbours.fake(game::fn::func_1507CD64);
    // The fake returns this marker whatever id it is asked for. A wrong id would still give a
    // correctly filled marker, which is why the id is checked on its own below.
    neighbours.fake(game::fn::dbobj_find, marker);
    write_u8(game::motion_data::multiplayer_active, 1);
    write_u32(game::current_room, 35);
    // The fractions and the negative height show how the position is cut to whole numbers: 12.7
    // becomes 12 and -3.5 becomes -3. Rounding down would give -4, and rounding to nearest would
    // turn 12.7 into 13.
    const vaddr c = character(2, 40, {12.7f, -3.5f, 40.0f});
    game::store(rdram, c, cr::player, 1);
    game::store(rdram, c, cr::facing, 90.0f);
    game::store(rdram, c, cr::pitch, 15.0f);
    game::store(rdram, c, cr::lean_angle, -7.0f);
    // The byte and the three words start out non-zero so that the zeros expected afterwards must
    // have been written by the call.
    write_u8(marker + 0x6E, 1);
    for (uint32_t w : {0x7Cu, 0x80u, 0x84u}) write_u32(marker + w, 0x12345678);
    EXPECT_EQ(U32(call(game::func_1507D754, c)), 2u);
    // The room is the same as in the test where a character dies alone and object 1 is looked up.
    // Here player 1 in multiplayer gets id 12 instead, so play mode decides between the two.
    EXPECT_EQ(calls_to(game::fn::dbobj_find)[0].u32("id"), 12u) << "the player's marker, not object 1";
    EXPECT_EQ(static_cast<int16_t>(read_u16(marker + 0x10)), 12);
    EXPECT_EQ(static_cast<int16_t>(read_u16(marker + 0x12)), -3);
    EXPECT_EQ(static_cast<int16_t>(read_u16(marker + 0x14)), 40);
    // The angles sit in the order pitch, facing, lean. The three inputs differ from one another,
    // so a swapped pair would fail here.
    EXPECT_EQ(read_f32(marker + 0), 15.0f);
    EXPECT_EQ(read_f32(marker + 4), 90.0f);
    EXPECT_EQ(read_f32(marker + 8), -7.0f);
    EXPECT_EQ(read_u8(marker + 0x8A), 255);
    EXPECT_EQ(read_u8(marker + 0x6E), 0);
    for (uint32_t w : {0x7Cu, 0x80u, 0x84u}) EXPECT_EQ(read_u32(marker + w), 0u) << w;
    EXPECT_EQ(calls_to(game::fn::func_1507CD64)[0].u32("kind"), 6u);
}

// The types that leave remains clear +0x328 and select every model part of
// mask table 0 (char_part_mask_add with entry -1) before their handler runs.
TEST_F(DeathByType, RemainsSelectEveryPartOfTableZero) {
    for (const uint8_t type : {uint8_t{5}, uint8_t{174}}) {
        SCOPED_TRACE(int{type});
        const vaddr c = character(3, type);
        // A non-zero start value makes the clearing visible; a freshly built character might
        // already hold 0.
        game::store(rdram, c, cr::respawn_keep, int8_t{4});
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::func_1507D754, c)), 1u);
        EXPECT_EQ(game::load(rdram, c, cr::respawn_keep), 0);
        const auto masks = calls_to(game::fn::char_part_mask_add);
        ASSERT_EQ(masks.size(), 1u);
        EXPECT_EQ(masks[0].words({"character", "table", "n"}), (std::vector<uint32_t>{c, 0, 0xFFFFFFFF}));
    }
}

// Alone, the marker path puts object 1 where the body lies in room 35 only.
TEST_F(DeathByType, AloneTheMarkerOfRoom35IsObjectOne) {
    const vaddr marker = 0x80590000;
    neighbours.fake(game::fn::dbobj_find, marker);
    write_u8(game::motion_data::multiplayer_active, 0);
    // Room 36 is the counter-case next to 35: the same death returns the same verdict there but
    // looks up no object at all.
    for (const int32_t room : {35, 36}) {
        SCOPED_TRACE(room);
        write_u32(game::current_room, static_cast<uint32_t>(room));
        // A value that no expected position gives. In room 36 it has to survive, which proves the
        // marker was left alone. It is written again on each pass because the room 35 pass
        // overwrites it.
        write_u16(marker + 0x10, 0x7777);
        const vaddr c = character(2, 119, {-12.7f, 3.5f, 40.0f});
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::func_1507D754, c)), 0u);
        const auto found = calls_to(game::fn::dbobj_find);
        ASSERT_EQ(found.size(), room == 35 ? 1u : 0u);
        if (room == 35) {
            EXPECT_EQ(found[0].u32("id"), 1u);
            EXPECT_EQ(static_cast<int16_t>(read_u16(marker + 0x10)), -12);
        } else {
            EXPECT_EQ(read_u16(marker + 0x10), 0x7777u);
        }
    }
}

// The debris has to start at the character returned by char_first_child, not at the dying one.
// Slots 7 and 2 keep the two apart, so passing the wrong address fails the check.
TEST_F(DeathByType, ABodyAloneLeavesDebrisAtItsFirstChildOutsideACutscene) {
    const vaddr child = character(7, 9);
    neighbours.fake(game::fn::char_first_child, child);
    for (const uint8_t cutscene : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{cutscene});
        // This byte is the cutscene switch: 0 lets the debris through and 1 holds it back. The
        // verdict is 0 either way, so only the debris depends on it.
        write_u8(0x800C35EA, cutscene);
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::func_1507D754, character(2, 119))), 0u);
        const auto debris = calls_to(game::fn::char_debris_effects);
        ASSERT_EQ(debris.size(), cutscene == 1 ? 0u : 1u);
        if (!debris.empty()) {
            EXPECT_EQ(debris[0].address("character"), child);
            EXPECT_EQ(debris[0].words({"splats", "scatter", "pieces", "spray", "fewer_pieces", "tag", "group"}),
                      (std::vector<uint32_t>{1, 1, 1, 1, 0, 255, 1}));
        }
    }
    // The last pass leaves the switch at 1, so it is put back to the value for no cutscene.
    write_u8(0x800C35EA, 0);
}

// The base for tests of the death itself, from the check whether a character dies to the updates
// of the body it leaves. Its helper uses slot 4 each time, so a second call to it replaces the
// character built by the first.
class CharacterDeath : public LifeFixture {
protected:
    // A dead character of a type with these death flags.
    vaddr dead(uint8_t flags, uint8_t type = 20) {
        const vaddr c = character(4, type);
        // The death flags belong to the type, not to the character. They stay set for any later
        // character of the same type within a test until they are written again.
        write_u8(type_info(type) + 0x28, flags);
        game::store(rdram, c, cr::life, 0);
        // The placement number picks the entry that a stamped death writes. Entries are two bytes
        // wide, so placement 3 is found at offset 6 of the room's marks.
        game::store(rdram, c, cr::placement, 3);
        return c;
    }
    uint32_t check(vaddr c) { return U32(call(game::char_check_dead, c)); }
};

// The type's routine is faked to return 2, the verdict that keeps a body without turning it into
// remains. Kind 2 is also what a body still waiting to die shows, so rows that expect it are told
// apart by their result and removal count.
TEST_F(CharacterDeath, WhenADeathHappensAndWhatItLeaves) {
    neighbours.fake(game::fn::func_1507D754, 2);
    const vaddr marks = 0x80590000;
    write_u32(pl::room_marks, marks);
    struct Row {
        const char* what;
        uint8_t flags, knock, delay;
        float height;
        uint32_t result;
        uint32_t kind_after;
        size_t removals;
    };
    // The first two rows differ only in height: with the same delay of 5, the body waits at 3.0
    // and dies at 0.0, so landing ends the wait early. The third dies in the air because its delay
    // is 0. The row with byte 240 carries raised_effect and still expects no raised effect, while
    // the same flags without that byte produce one further down.
    const Row rows[] = {
        {"waits in the air while its delay runs", df::on_floor, 0, 5, 3.0f, 0, 2, 0},
        {"dies on landing", df::on_floor, 0, 5, 0.0f, 1, 2, 1},
        {"dies when the delay is out", 0, 0, 0, 3.0f, 1, 2, 1},
        {"a knock-back first", df::at_once, 5, 0, 0.0f, 0, 2, 0},
        {"a knock-back byte of 240 is no knock-back", df::at_once | df::raised_effect, 240, 0, 0.0f, 1, 2, 1},
        {"0x82 is kind 42, not a lingering body", 0x82 | df::at_once, 0, 0, 0.0f, 1, 42, 0},
        {"a fading body", df::fading_body | df::at_once, 0, 0, 0.0f, 1, 8, 0},
        {"a stamped placement", df::stamp_placement | df::at_once, 0, 0, 0.0f, 1, 2, 1},
        {"the type's routine keeps it", df::type_routine | df::at_once, 0, 0, 0.0f, 1, 2, 0},
    };
    for (const Row& row : rows) {
        const vaddr c = dead(row.flags);
        game::store(rdram, c, cr::pending_action, row.knock);
        game::store(rdram, c, cr::move_countdown, row.delay);
        game::store(rdram, c, cr::floor_dist, row.height);
        // The counts of removals, fades and raised effects below are per row, so the calls of the
        // row before have to go first.
        neighbours.clear_calls();
        EXPECT_EQ(check(c), row.result) << row.what;
        EXPECT_EQ(game::load(rdram, c, cr::class_word), row.kind_after) << row.what;
        EXPECT_EQ(calls(game::fn::char_remove), row.removals) << row.what;
        EXPECT_EQ(calls(game::fn::effect_class13_create), 0u) << row.what;
        if (row.kind_after == 8) {
            ASSERT_EQ(calls(game::fn::char_fade), 1u) << row.what;
            EXPECT_EQ(calls_to(game::fn::char_fade)[0].words({"command", "level", "speed", "view"}),
                      (std::vector<uint32_t>{6, 0, 0, 0}))
                << "a fading body takes fade command 6";
        }
    }
    // The stamp is read after the loop. Every row uses placement 3, so this also shows that the
    // row following the stamped one left the entry alone.
    EXPECT_EQ(read_u16(marks + 6), 1250) << "the placement's entry";
    EXPECT_EQ(calls_to(game::fn::char_start_knockback).size(), 0u);

    const vaddr c = dead(df::raised_effect | df::at_once);
    // The position is cut toward zero and then handed over in whole units: -30.7 becomes -30, 80.9
    // becomes 80, and the height 10 plus 50 gives 60. The words are read unsigned, hence the cast
    // of -30 below.
    game::store(rdram, c, cr::pos[0], -30.7f);
    game::store(rdram, c, cr::pos[1], 10.0f);
    game::store(rdram, c, cr::pos[2], 80.9f);
    check(c);
    // No clear is needed before this death, since each row of the loop has already required a
    // count of 0 for this routine.
    ASSERT_EQ(calls(game::fn::effect_class13_create), 1u);
    const auto raised = calls_to(game::fn::effect_class13_create)[0];
    EXPECT_EQ(raised.words({"x", "y", "z", "tag", "group"}), (std::vector<uint32_t>{static_cast<uint32_t>(-30), 60, 80, 255, 0}))
        << "50 above the body, in whole units";
    EXPECT_EQ(raised.f32("scale"), 0.5f);
}

TEST_F(CharacterDeath, ALingeringBodyCountsDownStrictlyAndStaysWhileItHasAModel) {
    // The tick count is kept as a word and as a byte, and both are given the same value so that
    // the result does not depend on which one a routine reads.
    write_u32(game::character_frame::frame_ticks, 3);
    write_u8(game::character_frame::frame_ticks8, 3);
    const vaddr c = dead(df::lingering | df::at_once);
    check(c);
    EXPECT_EQ(game::load(rdram, c, cr::class_word), 39u);
    EXPECT_EQ(game::load(rdram, c, cr::move_timer), 1200);
    // A timer above the tick count is only reduced: 4 minus 3 leaves 1. The next case has the
    // timer equal to the ticks, which already counts as run out.
    game::store(rdram, c, cr::move_timer, 4);
    call(game::char_update_lingering, c);
    EXPECT_EQ(game::load(rdram, c, cr::move_timer), 1);
    game::store(rdram, c, cr::move_timer, 3);
    // Any non-zero address counts as a model here. The timer has run out in this call, so the
    // model alone keeps the body.
    game::store(rdram, c, cr::joints, 0x80590000);
    call(game::char_update_lingering, c);
    EXPECT_EQ(game::load(rdram, c, cr::move_timer), 0) << "3 ticks and a timer of 3: at once";
    EXPECT_EQ(calls(game::fn::char_remove), 0u) << "a body with a model stays";
    // The timer is still 0 from the call before. Taking the model away is the only change, and the
    // next update removes the body.
    game::store(rdram, c, cr::joints, 0);
    call(game::char_update_lingering, c);
    EXPECT_EQ(calls(game::fn::char_remove), 1u);
}

TEST_F(CharacterDeath, ACharacterWithoutATypeIsRemovedAtOnceAndOnlyTheDeadAre) {
    for (const bool through_check : {true, false}) {
        // Type 255 stands for no type. The delay, knock-back and height set below would hold up a
        // typed body, and none of them may matter here.
        const vaddr c = dead(df::type_routine | df::at_once, 255);
        game::store(rdram, c, cr::move_countdown, 5);   // a typed body would wait
        game::store(rdram, c, cr::pending_action, 5);   // or be knocked back first
        game::store(rdram, c, cr::floor_dist, 3.0f);
        neighbours.clear_calls();
        // The same death is entered once through the check and once directly through char_die.
        // Both must return 1 and remove the character with mode 1, unlike the sinking and message
        // removals, which use mode 0.
        EXPECT_EQ(through_check ? check(c) : U32(call(game::char_die, c)), 1u) << through_check;
        ASSERT_EQ(calls(game::fn::char_remove), 1u) << through_check;
        EXPECT_EQ(calls_to(game::fn::char_remove)[0].u32("mode"), 1u) << through_check;
        EXPECT_EQ(calls(game::fn::char_start_knockback), 0u) << through_check;
    }

    const vaddr c = character(4, 20);
    // The living character comes first and must be left alone; the same record with life 0 is then
    // removed once.
    for (const auto& [life, removals] : {std::pair<uint8_t, size_t>{1, 0}, {0, 1}}) {
        neighbours.clear_calls();
        game::store(rdram, c, cr::life, life);
        call(game::char_remove_if_dead, c);
        EXPECT_EQ(calls(game::fn::char_remove), removals) << int{life};
    }
}

TEST_F(CharacterDeath, AFallingDeathShrinksAndEndsAfter21UpdatesAtTwoTicks) {
    // The factor and the height reference are planted in guest memory where the routines read
    // them. The expected values below follow from these numbers, so changing one means changing
    // the other.
    write_f32(game::character_death_data::shrink_factor, 0.75f);
    write_f32(game::character_death_data::fall_height_reference, 1234.5f);
    const vaddr p = player(0);
    // Gravity and both speeds start non-zero so that the zeros expected after the call show they
    // were really stopped.
    game::store(rdram, p, cr::gravity, 4.0f);
    game::store(rdram, p, cr::speed_y, -7.0f);
    game::store(rdram, p, cr::speed, 9.0f);
    neighbours.fake(game::fn::func_1507CD64);
    std::vector<uint32_t> resolved;  // the character, the cue word, the channel
    neighbours.fake(game::fn::char_sound_resolve, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall asked = neighbours.last(game::fn::char_sound_resolve);
        // The cue word is passed by address, so it is read while the call is running; what lies at
        // that address may be reused once the caller goes on. Returning 0 in r2 reports the cry as
        // unresolved.
        resolved = {asked.address("character"), game::read_u32(r, asked.address("word")), asked.u32("channel")};
        c->r2 = 0;
    });
    call(game::player_die_fall, p);
    EXPECT_EQ(resolved, (std::vector<uint32_t>{p, 0x002007E4, 1})) << "the falling cry on channel 1";
    EXPECT_EQ(calls(game::fn::char_effect_sound), 0u) << "an unresolved cry plays nothing";
    EXPECT_EQ(game::load(rdram, p, cr::class_word), 41u);
    EXPECT_EQ(game::load(rdram, state_of(p), ps::fall_steps), 100);
    ASSERT_EQ(calls(game::fn::func_1507CD64), 1u);
    EXPECT_EQ(calls_to(game::fn::func_1507CD64)[0].u32("kind"), 9u);
    ASSERT_EQ(calls(game::fn::char_fade), 1u);
    EXPECT_EQ(calls_to(game::fn::char_fade)[0].words({"command", "level", "speed", "view"}),
              (std::vector<uint32_t>{2, 0, 6, 0}))
        << "fading out at speed 6 in every view";
    EXPECT_EQ(game::load(rdram, p, cr::landing_marker), 200);
    EXPECT_EQ(game::load(rdram, p, cr::landing_stance), 200);
    EXPECT_EQ(game::load(rdram, p, cr::fall_start_y), 1234.5f) << "the falling death's height reference";
    EXPECT_EQ((std::vector<float>{game::load(rdram, p, cr::gravity), game::load(rdram, p, cr::speed_y), game::load(rdram, p, cr::speed)}),
              (std::vector<float>{0.0f, 0.0f, 0.0f}));

    // Each update before the end shrinks both scales and the speed by the factor.
    game::store(rdram, p, cr::scale_x, 2.0f);
    game::store(rdram, p, cr::scale_y, 3.0f);
    game::store(rdram, p, cr::speed, 8.0f);
    // The update must force life to 0 even if something has raised it during the fall.
    game::store(rdram, p, cr::life, 2);
    call(game::player_update_shrink_death, p);
    // With a factor of 0.75, 2 becomes 1.5, 3 becomes 2.25 and 8 becomes 6. These values are exact
    // in binary, so comparing floats for equality is sound.
    EXPECT_EQ((std::vector<float>{game::load(rdram, p, cr::scale_x), game::load(rdram, p, cr::scale_y), game::load(rdram, p, cr::speed)}),
              (std::vector<float>{1.5f, 2.25f, 6.0f}));
    EXPECT_EQ(game::load(rdram, p, cr::life), 0);
    // The count starts at 1 because the update checked above already belongs to the fall. The
    // limit of 50 turns a fall that never ends into a failed count instead of an endless loop.
    int updates = 1;
    while (game::load(rdram, p, cr::class_word) == 41u && updates < 50) {
        call(game::player_update_shrink_death, p);
        updates++;
    }
    EXPECT_EQ(updates, 21);
    EXPECT_EQ(game::load(rdram, p, cr::class_word), 5u);
    // The mask has one bit per character slot. The player in slot 0 sets bit 0 here, and the
    // character in slot 5 adds bit 5 further down without clearing the first.
    EXPECT_EQ(read_u16(game::character_death_data::player_out_mask), 1);
    EXPECT_EQ(game::load(rdram, p, cr::alpha), 0);
    // Out: inert, untouchable and still.
    EXPECT_TRUE(game::load(rdram, p, cr::flags) & 0x200u);
    EXPECT_EQ((std::vector<uint32_t>{game::load(rdram, p, cr::hit_immunity), game::load(rdram, p, cr::action_hold),
                                     game::load(rdram, p, cr::landing_marker)}),
              (std::vector<uint32_t>{255, 255, 255}));
    EXPECT_EQ(game::load(rdram, p, cr::bounds_radius), 0);
    EXPECT_EQ(game::load(rdram, p, cr::bounds_height), 0);
    EXPECT_EQ((std::vector<float>{game::load(rdram, p, cr::gravity), game::load(rdram, p, cr::speed_y), game::load(rdram, p, cr::speed)}),
              (std::vector<float>{0.0f, 0.0f, 0.0f}));

    // Without a player state there is no count to run: out at once.
    const vaddr other = character(5, 20);
    game::store(rdram, other, cr::class_word, 41u);
    // The scale is there to tell the two paths apart: a shrinking update would leave 1.5, while
    // going out at once leaves 2.
    game::store(rdram, other, cr::scale_x, 2.0f);
    call(game::player_update_shrink_death, other);
    EXPECT_EQ(game::load(rdram, other, cr::class_word), 5u);
    EXPECT_EQ(game::load(rdram, other, cr::scale_x), 2.0f) << "not shrunk";
    EXPECT_EQ(read_u16(game::character_death_data::player_out_mask), 1 | 1 << 5);
}

TEST_F(CharacterDeath, AResolvedFallingCryPlaysUnlessTheItemsSilenceIt) {
    neighbours.fake(game::fn::func_1507CD64);
    neighbours.fake(game::fn::char_sound_resolve, [](uint8_t* r, recomp_context* c) {
        // The second argument, in r5, is the address of the cue word. The fake overwrites the word
        // with the resolved id and returns 1, so the sound played must carry 0x4321 and not the
        // word that was asked for.
        game::write_u32(r, U32(c->r5), 0x4321);
        c->r2 = 1;
    });
    // The bit 0x1000 in the character's mask silences the cry. The resolver still reports success
    // on that pass, so the mask is the only reason nothing plays.
    for (const auto& [items, plays] : {std::pair<uint32_t, bool>{0, true}, {0x1000, false}}) {
        const vaddr p = player(0);
        game::store(rdram, p, cr::zone_off_mask, items);
        neighbours.clear_calls();
        call(game::player_die_fall, p);
        ASSERT_EQ(calls(game::fn::char_effect_sound), plays ? 1u : 0u) << items;
        if (plays) {
            EXPECT_EQ(calls_to(game::fn::char_effect_sound)[0].u32("id"), 0x4321u);
            EXPECT_EQ(calls_to(game::fn::char_effect_sound)[0].address("character"), p);
        }
    }
}

TEST_F(CharacterDeath, KindRoutinesOfExpiringCharacters) {
    const vaddr c = character(5, 20);
    game::store(rdram, c, cr::player_ground_frames, 0);
    int updates = 0;
    // The counter starts at 0 and the removal has to come in the 31st update. The limit of 40 lets
    // a removal that never happens fail the count instead of hanging the test.
    while (calls(game::fn::char_remove) == 0 && updates < 40) {
        call(game::char_update_count_remove, c);
        updates++;
    }
    EXPECT_EQ(updates, 31);

    const vaddr anim = 0x80590000;
    game::store(rdram, c, cr::anim_state, anim);
    write_f32(anim + game::anim_state::frame_count.offset, 10.0f);
    // The animation counts as ended at its last frame, the frame count less one. With 10 frames,
    // 8.5 is still running and 9.0 is the end.
    write_f32(anim + game::anim_state::frame.offset, 8.5f);
    neighbours.clear_calls();
    call(game::char_update_remove_at_anim_end, c);
    EXPECT_EQ(calls(game::fn::char_remove), 0u);
    write_f32(anim + game::anim_state::frame.offset, 9.0f);
    call(game::char_update_remove_at_anim_end, c);
    EXPECT_EQ(calls(game::fn::char_remove), 1u);
}

TEST_F(CharacterDeath, RemainsSinkingBodiesAndARemovalWithItsMessage) {
    // The type's routine now returns 1, the verdict for remains. The body changes to kind 13 and
    // loses its bounds but is not removed, whereas verdict 2 in the table test leaves the kind at
    // 2.
    neighbours.fake(game::fn::func_1507D754, 1);
    const vaddr remains = dead(df::type_routine | df::at_once);
    game::store(rdram, remains, cr::bounds_radius, 30);
    game::store(rdram, remains, cr::bounds_height, 40);
    EXPECT_EQ(check(remains), 1u);
    EXPECT_EQ(game::load(rdram, remains, cr::class_word), 13u) << "the type's routine asked for remains";
    EXPECT_EQ(game::load(rdram, remains, cr::bounds_radius), 0);
    EXPECT_EQ(game::load(rdram, remains, cr::bounds_height), 0);
    EXPECT_EQ(calls(game::fn::char_remove), 0u);

    // A frame time of 40 sinks the body by 40 in each update, so from -20 it passes -60 and -100
    // and reaches -140.
    write_f32(game::character_frame::frame_time, 40.0f);
    const vaddr sinking = character(6, 20);
    game::store(rdram, sinking, cr::floor_y, 0.0f);
    game::store(rdram, sinking, cr::pos[1], -20.0f);
    // A full turn is 0x10000, so 0xC000 is 270 degrees. The facing comes out as 0, which puts the
    // two angles a quarter turn apart.
    game::store(rdram, sinking, cr::yaw, 0xC000);
    neighbours.clear_calls();
    call(game::char_update_sinking, sinking);
    EXPECT_EQ(game::load(rdram, sinking, cr::pos[1]), -60.0f);
    EXPECT_EQ(game::load(rdram, sinking, cr::facing), 0.0f) << "a yaw of three quarters faces 0 degrees";
    EXPECT_TRUE(game::load(rdram, sinking, cr::flags) & 0x01000000u);
    EXPECT_EQ(calls(game::fn::char_remove), 0u) << "not yet 100 below the floor";
    // These two updates end at -100 and -140. A single removal over both means that exactly 100
    // below the floor is not yet deep enough.
    call(game::char_update_sinking, sinking);
    call(game::char_update_sinking, sinking);
    ASSERT_EQ(calls(game::fn::char_remove), 1u) << "at -140, below -100";
    EXPECT_EQ(calls_to(game::fn::char_remove)[0].address("character"), sinking);
    EXPECT_EQ(calls_to(game::fn::char_remove)[0].u32("mode"), 0u);

    neighbours.fake(game::fn::broadcast_message4_code26);
    const vaddr owner = player(0);
    const vaddr item = character(7, 20);
    // The phase starts at 2 so that the reset to 0 can be seen.
    game::store(rdram, state_of(owner), ps::action_phase, 2);
    neighbours.clear_calls();
    // The two characters have different parts: the message goes out for the owner, while the item
    // is the one removed. The address checks below fail if they are swapped.
    call(game::char_remove_with_message, item, owner);
    EXPECT_EQ(game::load(rdram, state_of(owner), ps::action_phase), 0) << "the player holds nothing";
    ASSERT_EQ(calls(game::fn::broadcast_message4_code26), 1u);
    EXPECT_EQ(calls_to(game::fn::broadcast_message4_code26)[0].address("character"), owner);
    ASSERT_EQ(calls(game::fn::char_remove), 1u);
    EXPECT_EQ(calls_to(game::fn::char_remove)[0].address("character"), item);
    EXPECT_EQ(calls_to(game::fn::char_remove)[0].u32("mode"), 0u);
}

} // namespace character_death_test
