#include <gtest/gtest.h>

#include <numbers>

#include "game/setpieces/plates.h"
#include "game/behaviours/block4/power_emitters.h"
#include "setpiece_fixture.h"
#include "game/gfx/dbobj.h"

namespace setpiece_test {

constexpr vaddr player_state = 0x80520000;

// Player 0 as a character with a PlayerState whose landing flag is given.
vaddr landing_player(SetPieceFixture& f, test::DbObjects& objects, bool landing) {
    const vaddr c = objects.player(0, 0, 0, 0);
    game::write_u32(f.console(), c + 0x31C, player_state);
    game::write_u8(f.console(), player_state + game::plate_data::landing_flag, landing ? 1 : 0);
    return c;
}

TEST_F(SetPieceHandlers, PlateOfRoom12GroupSinks34In12Frames) {
    write_u32(at::current_room, 12);
    object().u16(db::model_id, 0x800B).position(0, 100, 0).state(2);
    std::vector<int16_t> heights;
    while (object().state() == 2 && heights.size() < 20) {
        run(game::press_plate_update);
        heights.push_back(object().y());
    }
    EXPECT_EQ(heights.size(), 12u);
    EXPECT_EQ(heights.back(), 66);
    EXPECT_EQ(heights[10], 67);
    EXPECT_EQ(object().state(), 3u);
    // It does not come back when free in this room.
    for (int f = 0; f < 5; f++) run(game::press_plate_update);
    EXPECT_EQ(object().state(), 3u);
}

TEST_F(SetPieceHandlers, PlateOfRoom52RunsItsHookOnceAndRisesWhenFree) {
    neighbours.fake(game::fn::switch_end_events);
    write_u32(at::current_room, 52);
    object().position(0, 100, 0).state(2);
    run(game::press_plate_update);
    EXPECT_EQ(object().y(), 94);
    run(game::press_plate_update);
    EXPECT_EQ(object().y(), 90);
    EXPECT_EQ(object().state(), 3u);
    ASSERT_EQ(neighbours.count(game::fn::switch_end_events), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::switch_end_events)[0].address("dbobj"), object().at);
    object().player_on(true);
    run(game::press_plate_update);
    EXPECT_EQ(object().state(), 3u);  // a rider keeps it down
    object().player_on(false);
    for (int f = 0; f < 5; f++) run(game::press_plate_update);
    EXPECT_EQ(object().y(), 100);
    EXPECT_EQ(object().state(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::switch_end_events), 1u);
}

// The depth, speed and return of a plate by room and group, the first match
// winning: each sinks from 100 to its bottom, then waits free for 40 frames.
TEST_F(SetPieceHandlers, PlateSettingsByRoomAndGroup) {
    struct Case {
        int32_t room;
        uint16_t group;
        int16_t first_step, bottom;
        bool rises;
    };
    const Case cases[] = {
        {49, 0x800B, 97, 80, true}, {10, 4, 97, 80, true}, {3, 4, 97, 85, false},
        {12, 4, 97, 85, false},     {3, 7, 97, 60, false}, {12, 7, 97, 60, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "room " << k.room << " group " << k.group);
        write_u32(at::current_room, static_cast<uint32_t>(k.room));
        object().u16(db::model_id, k.group).u32(db::update_state_a, 0).position(0, 100, 0).state(2);
        run(game::press_plate_update);
        EXPECT_EQ(object().y(), k.first_step);
        for (int f = 0; f < 30 && object().state() == 2; f++) run(game::press_plate_update);
        EXPECT_EQ(object().y(), k.bottom);
        EXPECT_EQ(object().state(), 3u);
        for (int f = 0; f < 40; f++) run(game::press_plate_update);
        EXPECT_EQ(object().y(), k.rises ? 100 : k.bottom);
    }
}

// An idle plate moved off its home goes back to it, unless it lies at its
// bottom; an idle sliding block is kept at its home.
TEST_F(SetPieceHandlers, IdlePlatesAndBlocksKeepTheirHome) {
    write_u32(at::current_room, 3);
    object().u16(db::model_id, 7).position(0, 100, 0).state(0);
    run(game::press_plate_update);
    object().position(0, 90, 0);
    run(game::press_plate_update);
    EXPECT_EQ(object().y(), 100);
    object().position(0, 60, 0);
    run(game::press_plate_update);
    EXPECT_EQ(object().y(), 60) << "left at its bottom";
    EXPECT_EQ(object().state(), 0u);

    object().u32(db::update_state_a, 0).u32(db::update_state, 0).position(10, 20, 30).state(0);
    run(game::slide_out_update);
    object().position(11, 25, -4);
    run(game::slide_out_update);
    EXPECT_EQ((std::vector<int16_t>{object().x(), object().y(), object().z()}), (std::vector<int16_t>{10, 20, 30}));
    EXPECT_EQ(object().state(), 0u);
}

TEST_F(SetPieceHandlers, PlateContactPressesByWalkingOnlyWithoutTheLandingRule) {
    struct Case {
        uint32_t landing_only;
        bool landing, on, locked;
        uint32_t after;
    };
    const Case cases[] = {{0, false, true, false, 2}, {1, false, true, false, 0}, {1, true, true, false, 2},
                          {0, false, false, false, 0}, {0, false, true, true, 0}};
    for (const Case& c : cases) {
        const vaddr ch = landing_player(*this, *objects, c.landing);
        object().params(c.landing_only).state(0, c.locked).player_on(c.on);
        call(game::press_plate_contact, object().at, ch);
        EXPECT_EQ(object().state(), c.after) << c.landing_only << c.landing << c.on << c.locked;
    }
    // A character without a PlayerState cannot land on a landing-only plate.
    const vaddr ch = objects->player(1, 0, 0, 0);
    object().params(1).state(0).player_on(true);
    call(game::press_plate_contact, object().at, ch);
    EXPECT_EQ(object().state(), 0u);
}

TEST_F(SetPieceHandlers, SlidingBlockSlidesAgainstItsFacingWaitsAndComesBack) {
    for (uint32_t k = 0; k < 6; k++) write_f32(game::plate_data::slide_angle_factors + 4 * k, 0.0f);
    // All angles 0: the direction is (0, 0, 1); distance -30 slides along -z.
    object().position(10, 20, 100).params((static_cast<uint32_t>(static_cast<uint16_t>(-30)) << 16) | 4).state(2);
    std::vector<int16_t> zs;
    for (int f = 0; f < 5; f++) {
        run(game::slide_out_update);
        zs.push_back(object().z());
    }
    EXPECT_EQ(zs, (std::vector<int16_t>{94, 88, 82, 76, 70}));
    EXPECT_EQ(object().state(), 3u);
    object().player_on(true);  // a rider keeps it out
    for (int f = 0; f < 10; f++) run(game::slide_out_update);
    EXPECT_EQ(object().state(), 3u);
    object().player_on(false);
    for (int f = 0; f < 4; f++) run(game::slide_out_update);
    EXPECT_EQ(object().state(), 1u);
    while (object().state() != 0 && zs.size() < 40) {
        run(game::slide_out_update);
        zs.push_back(object().z());
    }
    EXPECT_EQ(object().z(), 100);
    EXPECT_EQ(object().x(), 10);
}

// A turned block slides along (cx sy cz + sx sz, cx sy sz - sx cz, cx cy),
// each cosine and sine of its angle by its own game-data factor, in the
// order cos x, sin x, cos y, sin y, cos z, sin z.
TEST_F(SetPieceHandlers, SlidingBlockSlidesAlongItsTurnedFacing) {
    const float degree = std::numbers::pi_v<float> / 180.0f;
    const float factors[] = {degree, degree * 1.5f, degree * 0.5f, degree * 2.0f, degree * 0.25f, degree * 0.75f};
    for (uint32_t k = 0; k < 6; k++) write_f32(game::plate_data::slide_angle_factors + 4 * k, factors[k]);
    object().position(10, 20, 100).angle(0, 30.0f).angle(1, 50.0f).angle(2, 70.0f);
    // Out (state 3, no wait) at distance -100: placed 100 against the facing.
    object().params(static_cast<uint32_t>(static_cast<uint16_t>(-100)) << 16).state(3);
    run(game::slide_out_update);
    // dir = (1.37438, 0.00225, 0.78489).
    EXPECT_EQ((std::vector<int16_t>{object().x(), object().y(), object().z()}), (std::vector<int16_t>{-127, 19, 21}));
    EXPECT_EQ(object().state(), 3u);
}

TEST_F(SetPieceHandlers, MoverStepsEachAxisAndStopsWithItsStopSound) {
    // Row 2: travel 31, stop 32, no cue.
    write_u16(at::door_sound_table + 24, 31);
    write_u16(at::door_sound_table + 28, 32);
    ticks(3);
    object().position(0, 0, 0).params((2u << 10) | 4).state(2);
    object().u32(db::update_state_a, 10).u32(db::update_state, 0).u32(db::update_state_b, 100);
    run(game::move_when_started_update);
    EXPECT_EQ(object().x(), 6);
    EXPECT_EQ(object().z(), 6);
    EXPECT_EQ(object().s16(db::pos_change + 4), 6);
    run(game::move_when_started_update);
    EXPECT_EQ(object().x(), 10);  // arrived in x, goes on in z
    EXPECT_EQ(object().z(), 12);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{31, 24000, 2000, 4000, 0}, {31, 24000, 2000, 4000, 0}}));  // the fake keeps no handle
    write_u16(object().at + db::sound, 5);
    for (int f = 0; f < 20; f++) run(game::move_when_started_update);
    EXPECT_EQ(object().z(), 100);
    EXPECT_EQ(object_sounds().back(), (ObjectSound{32, 24000, 2000, 4000, 4}));
    EXPECT_EQ(object().s16(db::sound), 0);
}

TEST_F(SetPieceHandlers, MoverCuesOnceAtItsLeadPoint) {
    // Row 3: travel 41, stop 0, cue 43 with a lead of 5 (5 x speed 4 / 2 = 10 units).
    write_u16(at::door_sound_table + 36, 41);
    write_u16(at::door_sound_table + 44, 43);
    write_u16(at::door_sound_table + 46, 5);
    neighbours.fake(game::fn::object_sound_update, [this](uint8_t* rdram, recomp_context* c) {
        game::write_u16(rdram, neighbours.last(game::fn::object_sound_update).address("object") + db::sound, 7);
    });
    object().position(0, 0, 0).params((3u << 10) | 4).state(3).u32(db::update_state_a, 21);
    for (int f = 0; f < 12; f++) run(game::move_when_started_update);
    EXPECT_EQ(object().x(), 21);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{41, 24000, 2000, 4000, 0}, {43, 24000, 2000, 4000, 0}}));
}

TEST_F(SetPieceHandlers, MoverStartsOnlyForALandingPlayer) {
    const vaddr ch = landing_player(*this, *objects, true);
    object().state(0).player_on(true);
    call(game::start_move_contact, object().at, ch);
    EXPECT_EQ(object().state(), 2u);
    const vaddr other = objects->player(1, 0, 0, 0);  // no PlayerState
    object().state(0);
    call(game::start_move_contact, object().at, other);
    EXPECT_EQ(object().state(), 0u);
}

} // namespace setpiece_test
