#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/audio/music_tracks.h"
#include "game/kernel/heap.h"
#include "game/menus/frontend.h"
#include "game/scripting/room_markers.h"
#include "menus/frontend_fixture.h"

namespace {

using game::vaddr;
namespace fe = game::frontend;
namespace fb = game::frontend_bank;
namespace fr = game::frontend_record;

class FrontEndScreens : public test::FrontEndFixture {
protected:
    static constexpr uint32_t fade_out_step = game::fn::frontend_fade_out_step.address;

    void SetUp() override {
        FrontEndFixture::SetUp();
        banks.serve(neighbours);
    }

    void load(int32_t bank) { call(game::frontend_messages_load, static_cast<uint32_t>(bank)); }
    std::string text(uint32_t k) {
        std::string out;
        for (vaddr a = read_u32(read_u32(fb::texts) + 4 * k); read_u8(a) != 0; a++) out.push_back(static_cast<char>(read_u8(a)));
        return out;
    }
    // Bank 1's second block: exactly the 80 strings its index holds.
    static std::vector<uint8_t> extra_block() {
        std::vector<uint8_t> out;
        for (int i = 0; i < 80; i++) out.insert(out.end(), {'e', 0});
        return out;
    }
};

TEST_F(FrontEndScreens, AFadeAtSpeedEightTakesThirtyTwoFramesAndActsOnTheThirtyThird) {
    write_u32(fe::screen_routines + 4 * fe::fade_out_screen, fade_out_step);
    write_u8(fe::screen, 3);
    write_u32(fe::room_timer, 50);
    write_u8(fe::screen, fe::fade_out_screen);
    write_u32(fe::deferred_action, deferred);
    write_u8(fe::fade_speed, 8);
    std::vector<uint32_t> levels;
    test::FrameStepper(rdram, 1).run(33, [&] {
        call(game::frontend_draw);
        levels.push_back(read_u8(fe::fade_level));
        EXPECT_EQ(neighbours.count(deferred), levels.size() == 33 ? 1u : 0u) << levels.size();
    });
    EXPECT_EQ(levels[30], 248u);
    EXPECT_EQ(levels[31], 255u);
    EXPECT_FLOAT_EQ(read_f32(fe::brightness), 1.0f);
    // The screen timer stands on the fade-out screen.
    EXPECT_EQ(read_u32(fe::room_timer), 50u);
}

TEST_F(FrontEndScreens, TheFadeInStepLowersTheLevelButNotOnScreenTwo) {
    write_u8(fe::fade_speed, 4);
    for (uint8_t screen : {3, 2}) {
        write_u8(fe::screen, screen);
        write_u8(fe::fade_level, 10);
        test::FrameStepper(rdram, 2).run(1, [&] { call(game::frontend_fade_in_step); });
        EXPECT_EQ(read_u8(fe::fade_level), screen == 2 ? 10u : 2u);
    }
}

TEST_F(FrontEndScreens, ABankLoadsOnceAndAgainForANewLanguage) {
    banks.put(0, 0, test::text_block({"hello", "world"}));
    banks.put(0, 2, extra_block());
    banks.put(1, 0, test::text_block({"hallo", "welt"}));
    banks.put(1, 2, extra_block());
    load(1);
    load(1);
    EXPECT_EQ(banks.loads(), 2u);
    EXPECT_EQ(text(1), "world");
    EXPECT_NE(read_u32(fb::extra_texts), 0u);
    write_u8(fb::language_option, 1);
    load(1);
    EXPECT_EQ(banks.loads(), 4u);
    EXPECT_EQ(text(0), "hallo");
    EXPECT_EQ(read_u8(fb::language), 1u);
}

TEST_F(FrontEndScreens, PaddingZerosGiveNoStringsOfTheirOwn) {
    banks.put(0, 1, test::text_block({"one", "two", "three"}, 3));
    load(2);
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "two");
    EXPECT_EQ(text(2), "three");
    EXPECT_EQ(read_u32(fb::extra), 0u);
}

TEST_F(FrontEndScreens, ABankLoadedAcrossARoomChangeIsNotFreedTwice) {
    banks.put(0, 1, test::text_block({"a", "b"}));
    load(2);
    ASSERT_NE(read_u32(fb::texts), 0u);
    // The room change releases the level's blocks, then the frame sequence
    // forgets the bank.
    call(game::heap_free_level_blocks);
    call(game::frontend_message_reset);
    EXPECT_EQ(read_u32(fb::texts), 0u);
    EXPECT_EQ(read_u32(fb::block), 0u);
    const auto stop = stop_of([&] { load(2); });
    EXPECT_FALSE(stop.has_value());
    EXPECT_EQ(text(1), "b");
    // Switching banks frees the one loaded.
    const auto switched = stop_of([&] { load(0); });
    EXPECT_FALSE(switched.has_value());
    EXPECT_EQ(read_u32(fb::texts), 0u);
}

TEST_F(FrontEndScreens, AMissingBankLeavesNoneLoaded) {
    banks.put(0, 0, test::text_block({"main"}));  // bank 1 without its second block
    for (int32_t bank : {4, 1}) {
        load(bank);
        EXPECT_EQ(read_u8(fb::number), 0u) << bank;
        EXPECT_EQ(read_u32(fb::texts), 0u) << bank;
        EXPECT_EQ(read_u32(fb::block), 0u) << bank;
    }
    // The block that was loaded went back to the heap.
    const auto stop = stop_of([&] { call(game::heap_free_level_blocks); });
    EXPECT_FALSE(stop.has_value());
}

class Carousel : public FrontEndScreens {
protected:
    static constexpr vaddr markers = 0x80380000;

    void SetUp() override {
        FrontEndScreens::SetUp();
        write_u32(fe::record, record);
        // The centre (id 0) and six stations (ids 1 to 6) on a circle.
        for (uint32_t i = 0; i < 7; i++) {
            const float a = static_cast<float>(i) * 1.0471976f;
            marker(i, i, i == 0 ? 0 : static_cast<int16_t>(1000 * std::cos(a)),
                   i == 0 ? 0 : static_cast<int16_t>(1000 * std::sin(a)));
            if (i > 0) write_u8(0x8008FF40 + i - 1, static_cast<uint8_t>(i));
            if (i > 0) write_f32(0x8008FF48 + 4 * (i - 1), 0.125f);
        }
        write_u16(game::room_markers::count, 7);
        write_u32(game::room_markers::table, markers);
        write_f32(0x800ABA64, -0.25f);
        write_f32(0x800ABA68, 0.25f);
        write_f32(0x800ABA70, 3.14159f);
        write_f32(0x800ABA74, 1.5708f);
        write_f32(0x800ABA78, 3.14159f);
        write_f32(0x800ABA7C, 1.5708f);
        write_f32(fe::brightness, 1.0f);
    }
    void marker(uint32_t i, uint32_t id, int16_t x, int16_t z) {
        const vaddr m = markers + 16 * i;
        write_u16(m, static_cast<uint16_t>(x));
        write_u16(m + 4, static_cast<uint16_t>(z));
        write_u8(m + 7, static_cast<uint8_t>(id));
        for (uint32_t s = 0; s < 5; s++) write_u8(m + 9 + s, 0xFF);
    }
    void frame(uint16_t input = 0) {
        write_u16(record + fr::input, input);
        call(game::frontend_carousel_update, 0);
    }
    int8_t station() { return static_cast<int8_t>(read_u8(record + fr::station)); }
};

TEST_F(Carousel, LeftAtStationZeroTurnsBackToStationFive) {
    frame(game::menu_input::left);
    EXPECT_EQ(station(), 5);
    EXPECT_EQ(read_f32(record + fr::turn_progress), 1.0f);
    std::vector<float> progress;
    for (int i = 0; i < 4; i++) {
        frame();
        progress.push_back(read_f32(record + fr::turn_progress));
    }
    EXPECT_EQ(progress, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(read_f32(record + fr::turn_speed), 0.0f);
    EXPECT_EQ(station(), 5);
    EXPECT_EQ(read_u8(record + fr::in_view), 5u);
}

TEST_F(Carousel, AFlightFollowsTheStationsChainAndACycleEndsTheWalk) {
    // Station 1's marker links to a cycle 7 -> 8 -> 7 of two more markers.
    marker(7, 40, 2000, 0);
    marker(8, 41, 3000, 0);
    write_u8(markers + 16 * 1 + 9, 7);
    write_u8(markers + 16 * 7 + 9, 8);
    write_u8(markers + 16 * 8 + 9, 1);
    write_u8(markers + 16 * 8 + 10, 7);
    write_u16(game::room_markers::count, 9);
    for (uint32_t k = 0; k < 12; k++) write_u16(0x800AB908 + 2 * k, static_cast<uint16_t>(20 + k));  // the stations' two tracks
    frame(game::menu_input::confirm);
    EXPECT_EQ(read_f32(record + fr::flight_speed), 0.125f);
    ASSERT_EQ(neighbours.count(game::fn::music_crossfade), 1u);
    const auto fade = neighbours.calls_to(game::fn::music_crossfade)[0];
    EXPECT_GE(fade.u32("id"), 20u) << "a station's track";
    EXPECT_LE(fade.u32("id"), 31u);
    EXPECT_EQ(fade.u32("mode"), 0u);
    for (int i = 0; i < 4; i++) frame();
    const vaddr camera = read_u32(fe::camera_records);
    for (uint32_t axis = 0; axis < 3; axis++) {
        EXPECT_TRUE(std::isfinite(read_f32(camera + 0x2F8 + 4 * axis)));
    }
    EXPECT_GT(read_f32(camera + 0x2F8), 0.0f);  // out from the centre, towards the stations' chain
}

TEST_F(FrontEndScreens, TheFadeFillIsNothingAtZeroAndOpaqueAtFull) {
    const vaddr list = 0x80300000;
    write_u32(0x800BE620, 320);
    write_u32(0x800BE624, 240);
    write_u8(fe::fade_level, 0);
    EXPECT_EQ(U32(call(game::frontend_fade_fill, list)), list);
    write_u8(fe::fade_level, 255);
    const vaddr end = U32(call(game::frontend_fade_fill, list));
    ASSERT_GT(end, list + 32);
    EXPECT_EQ(read_u32(list + 24), 0xFB000000u);
    EXPECT_EQ(read_u32(list + 28), 0x000000FFu);
}

} // namespace
