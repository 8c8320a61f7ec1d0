/*
 * Drives swinging doors, sliding doors and a lift frame by frame and checks their position, state,
 * sounds and outputs. The state runs 0 shut, 1 closing, 2 opening, 3 open, and a moving door
 * reaches a resting state by its own update. The three state words mean different things to each
 * routine: a swinging door keeps restitution, acceleration and speed in them, a sliding door its
 * home x, home z and speed, a lift its speed, travel fraction and home y. Zero words are filled in
 * on the first frame, so a test plants values where it wants to skip that.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/setpieces/doors.h"
#include "game/modes/scene_player.h"
#include "setpiece_fixture.h"
#include "game/audio/sound_channels.h"
#include "game/emitters/effect_table.h"
#include "game/framework/colour_blends.h"

namespace setpiece_test {

namespace dd = game::door_data;

constexpr vaddr music_handler_level = 0x8002B070;
// Bits 16-23 of a door's parameter word: no link.
constexpr uint32_t unlinked = 0xFFu << 16;

// Door sound table row 2: opening 11, closing 12, at rest open 13, shut 14.
void plant_door_data(SetPieceFixture& f) {
    // Offset 24 is row 2 at 12 bytes a row. The tests select it with 2 in the bits from 10 up of
    // the parameter word, above the ten bits of the open angle.
    for (uint32_t k = 0; k < 4; k++) game::write_u16(f.console(), at::door_sound_table + 24 + 2 * k, 11 + k);
    game::write_f32(f.console(), dd::restitution, 0.5f);
    game::write_f32(f.console(), dd::acceleration, 1.0f);
    game::write_f32(f.console(), dd::restitution_locked_closing, 0.25f);
    game::write_f32(f.console(), dd::acceleration_locked_closing, 0.5f);
}

TEST_F(SetPieceHandlers, DoorBouncesHalveTheAccelerationForGood) {
    plant_door_data(*this);
    // Restitution and acceleration are planted as nonzero values, which keeps the update from
    // loading the defaults over them.
    object().params(unlinked | (2u << 10) | 90).state(2).f32(db::update_state_a, 0.9f).f32(db::update_state, 2.0f);
    for (int bounce = 0; bounce < 3; bounce++) {
        // Only angle and speed are set again. The acceleration carries over from bounce to bounce,
        // so three halvings take it from 2 to 0.25.
        object().angle(1, 89.0f).f32(db::update_state_b, 3.0f);
        run(game::swing_door_update_shut);
        // The step from 89 to 92 passes the open angle of 90, so the speed turns round and is
        // scaled by the restitution: -3 x 0.9 = -2.7. No acceleration is added in that frame.
        EXPECT_FLOAT_EQ(object().f32(db::update_state_b), -2.7f);
        EXPECT_EQ(object().state(), 2u);
    }
    EXPECT_FLOAT_EQ(object().f32(db::update_state), 2.0f / 8.0f);
    // A rebound below 1.0 comes to rest open with the row's sound.
    object().angle(1, 89.5f).f32(db::update_state_b, 1.0f);
    // 89.5 + 1 passes 90 again, but the rebound would be just 0.9, so the door is set exactly on
    // 90 and becomes open.
    run(game::swing_door_update_shut);
    EXPECT_EQ(object().state(), 3u);
    EXPECT_EQ(object().angle(1), 90.0f);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{13, 24000, 2500, 4500, 0}}));
}

TEST_F(SetPieceHandlers, DoorStartsWithTheDefaultsAndTheRowsOpeningSound) {
    plant_door_data(*this);
    object().params(unlinked | (2u << 10) | 90).state(2).angle(1, 10.0f);
    run(game::swing_door_update_shut);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_a), 0.5f);
    EXPECT_FLOAT_EQ(object().f32(db::update_state), 1.0f);
    // Starting from speed 0, one frame adds the default acceleration of 1.
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), 1.0f);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{11, 24000, 2500, 4500, 0}}));
    // Closing while locked takes the other defaults and the closing sound.
    object().params(unlinked | (2u << 10) | 90).state(1, true).angle(1, 10.0f).f32(db::update_state_a, 0.0f)
        .f32(db::update_state, 0.0f).f32(db::update_state_b, 0.0f);
    run(game::swing_door_update_shut);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_a), 0.25f);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), -0.5f);
    // The list still holds the opening sound of the first run, so the closing sound is its second
    // entry.
    EXPECT_EQ(object_sounds(), (ObjectSounds{{11, 24000, 2500, 4500, 0}, {12, 24000, 2500, 4500, 0}}));
}

TEST_F(SetPieceHandlers, DoorFarFromItsTargetStopsDeadBeforeTurningBack) {
    plant_door_data(*this);
    // The door is closing toward 0 but still swings the other way at 4 a frame. It makes that last
    // move to 84 and loses its speed, and the default acceleration pulls it back from the next
    // frame on.
    object().params(unlinked | 90).state(1).angle(1, 80.0f).f32(db::update_state_b, 4.0f);
    run(game::swing_door_update_shut);
    EXPECT_FLOAT_EQ(object().angle(1), 84.0f);
    EXPECT_EQ(object().f32(db::update_state_b), 0.0f);
    run(game::swing_door_update_shut);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), -1.0f);
}

// The angle stays in [-180, 180): a door swinging past either end comes
// back in from the other.
TEST_F(SetPieceHandlers, DoorAnglesWrapAtOneEightyDegrees) {
    plant_door_data(*this);
    struct Case {
        int32_t open;
        float angle, speed, after;
    } cases[] = {{170, 178.0f, 4.0f, -178.0f}, {-170, -178.0f, -4.0f, 178.0f}, {170, 176.0f, 4.0f, -180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The mask keeps a negative angle inside its ten bits: -170 becomes 854, which the door
        // reads back as signed. Without it the sign bits would overwrite the sound row, link and
        // output fields.
        object().params(unlinked | (static_cast<uint32_t>(c.open) & 0x3FF)).state(2).angle(1, c.angle)
            .f32(db::update_state_b, c.speed);
        run(game::swing_door_update_shut);
        // 178 + 4 = 182 comes back as -178. The last case lands on 180 exactly, which must turn
        // into -180 because the upper end is not part of the range.
        EXPECT_EQ(object().angle(1), c.after);
    }
}

// While a running scene holds the door its stored angle stays, and the
// outputs report that angle; the swing's speed still moves on.
TEST_F(SetPieceHandlers, DoorHeldByARunningSceneKeepsItsAngle) {
    plant_door_data(*this);
    neighbours.fake(game::fn::scene_holds_scenery, 1);
    write_u8(at::cutscene_flag, 1);
    write_u32(at::current_room, 5);
    object().params(unlinked | (1u << 24) | 90).state(2).angle(1, 45.0f).f32(db::update_state_b, 2.0f);
    run(game::swing_door_update_shut);
    EXPECT_EQ(object().angle(1), 45.0f);
    EXPECT_FLOAT_EQ(object().f32(db::update_state_b), 3.0f);
    const auto set = neighbours.calls_to(game::fn::effect_table_float_set);
    ASSERT_EQ(set.size(), 1u);
    // 45 / 90 is 0.5. Had the speed of 2 been applied, the angle would be 47 and the level about
    // 0.52.
    EXPECT_EQ(set[0].f32("level"), 0.5f) << "from the held angle";
}

TEST_F(SetPieceHandlers, DoorWrappersAskTheSyncForShutOrOpen) {
    // With the shared update faked, no door moves and the calls show just the request each wrapper
    // passes on: 0 for shut, 3 for open.
    neighbours.fake(game::fn::swing_door_update);
    run(game::swing_door_update_shut);
    run(game::swing_door_update_open);
    const auto calls = neighbours.calls_to(game::fn::swing_door_update);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) EXPECT_EQ(c.address("object"), object().at);
    EXPECT_EQ((std::vector<uint32_t>{calls[0].u32("request"), calls[1].u32("request")}), (std::vector<uint32_t>{0, 3}));
}

TEST_F(SetPieceHandlers, DoorInRoomTwoSetsTheMusicLevelByHowFarItIsOpen) {
    plant_door_data(*this);
    write_u32(at::current_room, 2);
    // A door that does not move reports its openness only in the room's first frame, and the door
    // at 45 starts with speed 0.
    write_u8(at::room_entry_frame, 1);
    struct Case {
        uint32_t state;
        float angle;
        uint32_t level;
    };
    // 45 / 90 x 127 is 63.5, cut to 63. The open door is planted at 10 but is placed on its open
    // angle before the level is taken, so it gives the full 127.
    for (const Case& c : {Case{2, 45.0f, 63}, Case{3, 10.0f, 127}}) {
        SCOPED_TRACE(c.level);
        object().params(unlinked | 90).state(c.state).angle(1, c.angle);
        run(game::swing_door_update_shut);
        EXPECT_EQ(read_u32(music_handler_level), c.level);
    }
    EXPECT_EQ(neighbours.count(game::fn::effect_table_float_set), 0u);
}

TEST_F(SetPieceHandlers, HalfOpenDoorGivesEffectLevelHalfAndBlend127) {
    plant_door_data(*this);
    write_u32(at::current_room, 5);
    write_u8(at::room_entry_frame, 1);
    // The openness is taken from |a| and |A|: a door swung past shut (a and A
    // of opposite signs) reports how far it is from shut, not a negative level.
    struct Case {
        int32_t open;
        float angle, level;
        uint32_t blend;
    } const cases[] = {{90, 45.0f, 0.5f, 127}, {-90, -45.0f, 0.5f, 127}, {90, -9.0f, 0.1f, 25}, {-90, 9.0f, 0.1f, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.open << " at " << c.angle);
        neighbours.clear_calls();
        // Speed 0 leaves the angle as planted for this frame. The output number in bits 24 and up
        // counts from 1, so 3 addresses entry 2.
        object().params(unlinked | (3u << 24) | (static_cast<uint32_t>(c.open) & 0x3FF)).state(2).angle(1, c.angle)
            .f32(db::update_state_b, 0.0f);
        run(game::swing_door_update_shut);
        const auto set = neighbours.calls_to(game::fn::effect_table_float_set);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].u32("index"), 2u);
        EXPECT_NEAR(set[0].f32("level"), c.level, 1e-6f);
        const auto blend = neighbours.calls_to(game::fn::level_group_draw);
        ASSERT_EQ(blend.size(), 1u);
        // The blend is the openness times 255, cut to a whole number: 0.5 gives 127 and 0.1 gives
        // 25.
        EXPECT_EQ((std::pair{blend[0].u32("blend"), blend[0].u32("item")}), (std::pair{c.blend, 2u}));
    }
    // Outside the room's first frame an unmoved door reports nothing.
    write_u8(at::room_entry_frame, 0);
    neighbours.clear_calls();
    object().state(3).angle(1, 90.0f).params(unlinked | (3u << 24) | 90);
    run(game::swing_door_update_shut);
    EXPECT_EQ(neighbours.count(game::fn::effect_table_float_set), 0u);
}

// In room 1 the door of output entry 0 also blends the scenery group.
TEST_F(SetPieceHandlers, RoomOnesFirstOutputAlsoBlendsTheSceneryGroup) {
    plant_door_data(*this);
    write_u8(at::room_entry_frame, 1);
    struct Case {
        uint32_t room, output;
        bool blends;
    } const cases[] = {{1, 1, true}, {1, 2, false}, {5, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " output " << c.output);
        write_u32(at::current_room, c.room);
        neighbours.clear_calls();
        object().params(unlinked | (c.output << 24) | 90).state(3).angle(1, 90.0f);
        run(game::swing_door_update_shut);
        const auto group = neighbours.calls_to(game::fn::dbobj_draw_group);
        ASSERT_EQ(group.size(), c.blends ? 1u : 0u);
        if (c.blends) {
            EXPECT_EQ(group[0].words({"blend", "item", "id"}), (std::vector<uint32_t>{255, 0, 0xF8})) << "fully open";
        }
    }
}

TEST_F(SetPieceHandlers, ContactOpensOnlyAShutUnlockedDoorForAnUnownedClassOneCharacter) {
    struct Case {
        uint32_t class_word, owner, state;
        bool locked;
        uint32_t after;
    };
    // The first case meets every condition. The others each break one of them, by lock, class,
    // owner or a state other than shut, and must leave the state as it was.
    const Case cases[] = {{1, 0, 0, false, 2}, {1, 0, 0, true, 0}, {2, 0, 0, false, 0},
                          {1, 3, 0, false, 0}, {1, 0, 1, false, 1}, {1, 0, 3, false, 3}};
    const vaddr c = objects->player(0, 0, 0, 0);
    for (const Case& k : cases) {
        write_u32(c, k.class_word);
        write_u8(c + 0x65, static_cast<uint8_t>(k.owner));
        object().state(k.state, k.locked);
        call(game::swing_door_contact_open, object().at, c);
        EXPECT_EQ(object().state(), k.after) << k.class_word << " " << k.owner << " " << k.state << " " << k.locked;
    }
}

TEST_F(SetPieceHandlers, LiftTakesThirtyEightFramesToAFractionOfItsTravel) {
    // The travel of 300 sits in the upper half of the parameter word, and the fraction counts in
    // 256ths: 300 x 128 / 256 = 150. At 4 a frame, 37 frames reach 148 and the 38th is cut short
    // at the target.
    object().position(0, 0, 0).params(300u << 16).u32(db::update_state_a, 4).u32(db::update_state, 128);
    int frames = 0;
    while (object().y() != 150 && frames < 100) {
        run(game::lift_update);
        frames++;
        EXPECT_EQ(object().state(), 0u);
    }
    EXPECT_EQ(frames, 38);
    // Arrival and the change of state are separate frames: the lift turns to state 3 only when it
    // starts a frame already at its target.
    run(game::lift_update);
    EXPECT_EQ(object().state(), 3u);
    EXPECT_EQ(object().u32(db::update_state_b), 0x80000000u);
    // Without a speed it stays and keeps its state.
    object().u32(db::update_state_a, 0).u32(db::update_state, 0);
    run(game::lift_update);
    EXPECT_EQ(object().y(), 150);
    EXPECT_EQ(object().state(), 3u);
    // A negative fraction sets the target below home.
    object().u32(db::update_state_a, 100).u32(db::update_state, static_cast<uint32_t>(-128));
    run(game::lift_update);
    EXPECT_EQ(object().y(), 50);
    run(game::lift_update);
    run(game::lift_update);
    EXPECT_EQ(object().y(), -150);
}

TEST_F(SetPieceHandlers, SlidingDoorVariantTwoEasesUpToSevenAndEndsOpen) {
    write_f32(dd::slide_easing, 0.5f);
    object().position(10, 0, 0).params(2).state(2);
    std::vector<int16_t> xs;
    float top = 0.0f;
    while (object().x() != 100 && xs.size() < 40) {
        run(game::func_1511B07C);
        xs.push_back(object().x());
        top = std::max(top, object().f32(db::update_state_b));
    }
    // The speed closes half of its gap to 7 each frame: 3.5, 5.25, 6.125, 6.5625. The position is
    // stored as a whole number and drops its fraction every time, so the fourth place is 30;
    // keeping the fractions would give 31.
    EXPECT_EQ(std::vector<int16_t>(xs.begin(), xs.begin() + 4), (std::vector<int16_t>{13, 18, 24, 30}));
    EXPECT_EQ(xs.back(), 100);
    EXPECT_LE(top, 7.0f);
    EXPECT_GT(top, 6.9f);
    EXPECT_EQ(object().state(), 2u);
    // The door has arrived but is still in state 2. The next frame ends the looping part: it stops
    // this handle, plays the stop sound and clears the handle.
    write_u16(object().at + db::sound, 9);  // the opening sound still plays
    run(game::func_1511B07C);
    EXPECT_EQ(object().state(), 3u);
    ASSERT_EQ(neighbours.count(game::fn::sound_stop), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop)[0].u32("handle"), 9u);
    EXPECT_EQ(object_sounds().back(), (ObjectSound{dd::slide_stop_sound, 32000, 100, 2500, 1}));
    EXPECT_EQ(object().s16(db::sound), 0);
    for (const ObjectSound& sound : object_sounds()) {
        EXPECT_TRUE(sound == (ObjectSound{78, 32000, 100, 2500, 1}) || sound.id == dd::slide_stop_sound) << sound;
    }
}

TEST_F(SetPieceHandlers, SlidingDoorVariantZeroMovesXFirstAndRestartsForZ) {
    // An easing of 1 gives the full speed of 7 in the first frame. The 269 units from 200 to -69
    // then take 39 frames, the last one cut short.
    write_f32(dd::slide_easing, 1.0f);
    object().position(200, 0, 300).params(0).state(2);
    for (int f = 0; f < 39; f++) run(game::func_1511B07C);  // 269 at 7 a frame
    EXPECT_EQ(object().x(), -69);
    EXPECT_EQ(object().z(), 300);
    // The speed returns to 0 between the two legs, so z eases in from rest instead of taking over
    // the speed of x.
    EXPECT_EQ(object().f32(db::update_state_b), 0.0f);
    run(game::func_1511B07C);
    EXPECT_EQ(object().z(), 293);
}

// Closing (state 1) goes home: variant 4 x first and variant 7 z first, both
// at 15 with sound 78; the others z first at 7 in silence.
TEST_F(SetPieceHandlers, SlidingDoorsCloseHomeByVariant) {
    write_f32(dd::slide_easing, 1.0f);
    struct Case {
        uint32_t variant;
        int16_t x, z;
        bool sound;
    } cases[] = {{4, 85, 100, true}, {7, 100, 85, true}, {2, 100, 93, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        neighbours.clear_calls();
        object().position(100, 0, 100).params(unlinked | c.variant).state(1).f32(db::update_state_b, 0.0f);
        // Bit 31 marks the home as already recorded. With a plain 0 the door would take its
        // present place, (100, 100), as home and have nowhere to go.
        object().u32(db::update_state_a, 0x80000000u).u32(db::update_state, 0);  // home (0, 0)
        run(game::func_1511B07C);
        EXPECT_EQ((std::pair{object().x(), object().z()}), (std::pair{c.x, c.z}));
        EXPECT_EQ(object_sounds(), (c.sound ? ObjectSounds{{78, 32000, 100, 2500, 1}} : ObjectSounds{}));
    }
}

// A door at rest is placed at its target every frame, and plays nothing: the
// opening sound belongs to state 2 alone, so the stop sound of the arrival
// is not cut short.
TEST_F(SetPieceHandlers, SlidingDoorsAtRestSnapToTheirTargetInSilence) {
    write_f32(dd::slide_easing, 0.5f);
    struct Case {
        uint32_t state;
        int16_t x, z;
    } cases[] = {{3, 100, 5}, {0, 10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        neighbours.clear_calls();
        object().position(50, 0, 60).params(2).state(c.state).f32(db::update_state_b, 3.0f);
        object().u32(db::update_state_a, 0x80000000u | 10).u32(db::update_state, 5);  // home (10, 5)
        // The second frame shows that the speed starts from 0 every time at rest; carried over, it
        // would have grown from 3.5 to 5.25.
        for (int frame = 0; frame < 2; frame++) run(game::func_1511B07C);
        EXPECT_EQ((std::pair{object().x(), object().z()}), (std::pair{c.x, c.z}));
        EXPECT_EQ(object().state(), c.state);
        EXPECT_EQ(object().f32(db::update_state_b), 3.5f) << "from rest, eased once toward 7";
        EXPECT_TRUE(object_sounds().empty());
    }
}

// The first frame keeps home as the sign-extended coordinate with bit 31 set,
// so a home below 0 keeps its high bits and the word is never 0.
TEST_F(SetPieceHandlers, SlidingDoorAndLiftRecordHomeSignExtendedWithBit31) {
    struct Case {
        int16_t at;
        uint32_t word;
    } const cases[] = {{-5, 0xFFFFFFFBu}, {-300, 0xFFFFFED4u}, {300, 0x8000012Cu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Variant 8 has no target: the shut door is placed home every frame.
        object().position(c.at, 0, -7).params(8).state(0).u32(db::update_state_a, 0).u32(db::update_state, 0);
        run(game::func_1511B07C);
        EXPECT_EQ(object().u32(db::update_state_a), c.word);
        // The z word holds the bare coordinate, as the mark in the x word serves for both.
        EXPECT_EQ(object().s32(db::update_state), -7);
        EXPECT_EQ((std::pair{object().x(), object().z()}), (std::pair{c.at, int16_t{-7}}));

        // The lift keeps its home in another word, because the one that held the door's home x is
        // its speed. Speed 0 holds it in place, whatever fraction the door's home z left behind.
        object().position(0, c.at, 0).params(300u << 16).u32(db::update_state_b, 0).u32(db::update_state_a, 0);
        run(game::lift_update);
        EXPECT_EQ(object().u32(db::update_state_b), c.word);
    }
}

TEST_F(SetPieceHandlers, SlidingDoorHeldByARunningSceneChangesNothing) {
    neighbours.fake(game::fn::scene_holds_scenery, 1);
    write_u8(at::cutscene_flag, 1);
    object(2).position(10, 0, 0).params(2).state(2);
    run(game::func_1511B07C, 2);
    EXPECT_EQ(object(2).x(), 10);
    // The held door returns before it even records its home, unlike a swinging door, whose speed
    // goes on changing while a scene holds it.
    EXPECT_EQ(object(2).u32(db::update_state_a), 0u);
    EXPECT_TRUE(object_sounds().empty());
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_holds_scenery).at(0).words({"n", "slot"}),
              (std::vector<uint32_t>{2, 0}));
}

} // namespace setpiece_test
