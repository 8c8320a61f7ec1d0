/*
 * Drives the front end's routines against emulated memory: a test writes the globals and record
 * fields that a routine reads, calls it, and then checks the memory, the display list cursor and
 * the calls that reached faked neighbours. The base fixture covers fades, message banks, overlays
 * and menu pages, while two derived fixtures lay out a room of markers and step the carousel one
 * frame at a time. Leaving a screen is a chain that several tests meet in parts: a page stores a
 * deferred action and moves to the fade-out screen, whose step raises the fade level and then runs
 * that action. Many tables and tuning constants are written at raw addresses, so the expected
 * numbers follow from values set in the fixture or the test itself. State persists between cases
 * in one test, so loops rewrite what the previous pass changed and clear the recorded calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/audio/music_tracks.h"
#include "game/audio/output_modes.h"
#include "game/dialogue/speech.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/hud/sprites.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/panels.h"
#include "game/menus/play_menus.h"
#include "game/scripting/room_markers.h"
#include "menus/frontend_fixture.h"
#include "support/display_list_decoder.h"

namespace {

using game::vaddr;
namespace fe = game::frontend;
namespace fb = game::frontend_bank;
namespace fr = game::frontend_record;

// Shared base for the menu tests. It adds a message bank source, a loader and a string reader; the
// carousel fixtures build on it through their own SetUp.
class FrontEndScreens : public test::FrontEndFixture {
protected:
    // Kept as a number because the draw finds its screen routine through a table of addresses in
    // emulated memory.
    static constexpr uint32_t fade_out_step = game::fn::frontend_fade_out_step.address;

    void SetUp() override {
        FrontEndFixture::SetUp();
        // The bank source answers through the faked neighbours, so it has to be attached before a
        // test loads a bank.
        banks.serve(neighbours);
    }

    void load(int32_t bank) { call(game::frontend_messages_load, static_cast<uint32_t>(bank)); }
    // Follows two pointers: the global holds the address of the string index, and entry k of that
    // index holds the address of a string ending in zero. A bank must be loaded and k must lie
    // within its index, since nothing here checks either.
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

// With one tick a frame the level grows by 8: 31 frames give 248, and the 32nd would give 256 and
// is held at 255. The deferred action waits for the frame after that, so the full level is on
// screen for one frame before the change happens.
TEST_F(FrontEndScreens, AFadeAtSpeedEightTakesThirtyTwoFramesAndActsOnTheThirtyThird) {
    // The draw dispatches through this table, so the entry for the fade-out screen has to hold the
    // real step before the first frame.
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
        // The count is checked inside the frame loop so that an action run too early fails on the
        // very frame it happens. Nothing clears the recorded calls, so this also shows that the
        // action has run once in total by the end.
        EXPECT_EQ(neighbours.count(deferred), levels.size() == 33 ? 1u : 0u) << levels.size();
    });
    EXPECT_EQ(levels[30], 248u);
    EXPECT_EQ(levels[31], 255u);
    EXPECT_FLOAT_EQ(read_f32(fe::brightness), 1.0f);
    // The screen timer stands on the fade-out screen.
    EXPECT_EQ(read_u32(fe::room_timer), 50u);
}

// Two ticks at speed 4 take 8 off the level, so 10 becomes 2. On screen 2 the level has to stay at
// 10.
TEST_F(FrontEndScreens, TheFadeInStepLowersTheLevelButNotOnScreenTwo) {
    write_u8(fe::fade_speed, 4);
    for (uint8_t screen : {3, 2}) {
        write_u8(fe::screen, screen);
        write_u8(fe::fade_level, 10);
        test::FrameStepper(rdram, 2).run(1, [&] { call(game::frontend_fade_in_step); });
        EXPECT_EQ(read_u8(fe::fade_level), screen == 2 ? 10u : 2u);
    }
}

// Flying out of the carousel's centre (station 0) the picture darkens with
// the flight past its middle, whatever the fade did before.
TEST_F(FrontEndScreens, TheFadeInStepDarkensWithAFlightOutOfTheCentre) {
    write_u32(fe::record, record);
    write_u8(fe::screen, 3);
    // A row expecting 10 is one where the flight must not touch the level: exactly at the middle,
    // flying back, or at a station other than 0. The remaining two rows darken the picture.
    struct Row {
        uint8_t station;
        float flight, speed;
        uint8_t level;
    } const rows[] = {{0, 0.75f, 1.0f, 131}, {0, 1.0f, 1.0f, 255}, {0, 0.5f, 1.0f, 10},
                      {0, 0.75f, -1.0f, 10}, {2, 0.75f, 1.0f, 10}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.station} << " " << r.flight << " " << r.speed);
        write_u8(record + fr::station, r.station);
        write_f32(record + fr::flight, r.flight);
        write_f32(record + fr::flight_speed, r.speed);
        write_u8(fe::fade_level, 10);
        // Speed 0 keeps the ordinary fade from moving the level, so a change from 10 can come from
        // the flight alone.
        write_u8(fe::fade_speed, 0);
        call(game::frontend_fade_in_step);
        EXPECT_EQ(read_u8(fe::fade_level), r.level);
    }
    call(game::frontend_goto_screen10);
    EXPECT_EQ(read_u8(fe::screen), 10u) << "the script command's screen";
}

// Bank 1 is made of two blocks, numbers 0 and 2, so one load reads twice. The second request finds
// the bank present and reads nothing, leaving the count at 2; after the language byte changes, the
// same request reads both blocks again and the count reaches 4.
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
    // The loaded bank remembers its language in a separate byte. The two differ from here until
    // the next request, and that is what makes a request for the same bank number load again.
    write_u8(fb::language_option, 1);
    load(1);
    EXPECT_EQ(banks.loads(), 4u);
    EXPECT_EQ(text(0), "hallo");
    EXPECT_EQ(read_u8(fb::language), 1u);
}

TEST_F(FrontEndScreens, PaddingZerosGiveNoStringsOfTheirOwn) {
    // Bank 2 comes from block 1 and has no second block, which is why the extra pointer is
    // expected to be 0 below.
    banks.put(0, 1, test::text_block({"one", "two", "three"}, 3));
    load(2);
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "two");
    EXPECT_EQ(text(2), "three");
    EXPECT_EQ(read_u32(fb::extra), 0u);
}

// The bank's pointers outlive the heap blocks they name when a room is left. If they were not
// forgotten, the next load would treat them as a bank to release and free the same blocks a second
// time.
TEST_F(FrontEndScreens, ABankLoadedAcrossARoomChangeIsNotFreedTwice) {
    banks.put(0, 1, test::text_block({"a", "b"}));
    load(2);
    ASSERT_NE(read_u32(fb::texts), 0u);
    // The room change releases the level's blocks, then the frame sequence
    // forgets the bank.
    call(game::heap_free_level_blocks);
    // The reset has to follow the release: it sets the pointers to zero, and the blocks themselves
    // have already gone back with the level.
    call(game::frontend_message_reset);
    EXPECT_EQ(read_u32(fb::texts), 0u);
    EXPECT_EQ(read_u32(fb::block), 0u);
    // Loading is wrapped so that a trap raised by the heap is caught and reported as a value
    // instead of ending the test.
    const auto stop = stop_of([&] { load(2); });
    EXPECT_FALSE(stop.has_value());
    EXPECT_EQ(text(1), "b");
    // Switching banks frees the one loaded.
    const auto switched = stop_of([&] { load(0); });
    EXPECT_FALSE(switched.has_value());
    EXPECT_EQ(read_u32(fb::texts), 0u);
}

// Leaving bank 1 gives back both of its blocks and both indexes; after a
// request for bank 0 the next request loads again.
TEST_F(FrontEndScreens, SwitchingBanksFreesEveryBlockAndIndexOfTheOldOne) {
    banks.put(0, 0, test::text_block({"one", "two"}));
    banks.put(0, 2, extra_block());
    banks.put(0, 1, test::text_block({"drei"}));
    // The fake passes the call on to the real routine. The frees are recorded for the comparison
    // below and still take effect on the heap.
    neighbours.fake(game::fn::heap_free, [](uint8_t* m, recomp_context* c) { game::heap_free(m, c); });
    load(1);
    const std::vector<vaddr> bank_one{read_u32(fb::block), read_u32(fb::texts), read_u32(fb::extra),
                                      read_u32(fb::extra_texts)};
    // The four addresses must be non-zero before they are compared, or a block that was never
    // allocated could pass unnoticed.
    for (vaddr a : bank_one) ASSERT_NE(a, 0u);
    // Drops what was recorded during the first load, so the list below holds just the frees made
    // by the switch.
    neighbours.clear_calls();
    load(2);
    std::vector<vaddr> freed;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::heap_free)) freed.push_back(c.address("data"));
    // Both lists are sorted because the order of release is not part of what is checked; a
    // missing, extra or repeated free still makes them differ.
    std::sort(freed.begin(), freed.end());
    std::vector<vaddr> expected = bank_one;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(freed, expected);
    EXPECT_EQ(read_u32(fb::extra), 0u);
    EXPECT_EQ(read_u32(fb::extra_texts), 0u);
    EXPECT_EQ(text(0), "drei");

    // Bank 0 means no bank: it releases the loaded one and leaves the number at 0, so the
    // following request for bank 2 cannot be taken for a repeat.
    load(0);
    EXPECT_EQ(read_u32(fb::texts), 0u);
    EXPECT_EQ(read_u8(fb::number), 0u);
    load(2);
    EXPECT_EQ(read_u8(fb::number), 2u);
    EXPECT_EQ(text(0), "drei");
}

// Bank 4 has no block at all, while bank 1 finds its first block and then fails on the second.
// Both must end in the same state as no bank, with the block pointer cleared as well, so half a
// bank is never left behind.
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

// The string index asks with the fatal policy: with room for the text block
// alone the game stops at the index, which is never written.
TEST_F(FrontEndScreens, AFullHeapStopsTheGameForAStringIndex) {
    banks.put(0, 1, test::text_block({"a", "b"}));
    // Leaves a single gap of 8 bytes. The text block for two short strings fits into it, but the
    // index asks for 12 bytes, so the second allocation is the one that fails.
    test::use_up_game_heap(rdram, &ctx, {8});
    const auto stop = stop_of([&] { load(2); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{12, 1, 0, 0, 0}))
        << "three words of a level block, mode 0, fatal";
    // The trap comes before the index pointer is stored, so no address of a failed allocation is
    // left in the global.
    EXPECT_EQ(read_u32(fb::texts), 0u);
}

// The screen's overlay routine draws on the cursor after the fade fill, and
// the result is its cursor.
TEST_F(FrontEndScreens, TheOverlayTextRunsTheScreensOverlayRoutine) {
    constexpr vaddr overlay_routine = 0x15F10000, cursor = 0x80300000;
    neighbours.fake(overlay_routine, [this](uint8_t*, recomp_context* c) {
        // The phase is checked inside the fake because the routine sets it back to 0 before it
        // returns; afterwards there would be nothing to see.
        EXPECT_EQ(read_u32(fe::run_phase), 0x09000001u);
        // Moves the cursor by an amount different from the fade fill's 8, so the final address
        // shows which of the two routines ran.
        c->r2 = c->r4 + 24;
    });
    neighbours.fake(game::fn::frontend_fade_fill, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    // The table has one address per screen. Screen 4 is given no routine here, so the cursor must
    // come back moved by the fade fill alone.
    write_u32(fe::overlay_routines + 4 * 3, overlay_routine);
    for (uint8_t screen : {uint8_t{3}, uint8_t{4}}) {
        SCOPED_TRACE(int{screen});
        neighbours.clear_calls();
        write_u8(fe::screen, screen);
        const vaddr end = U32(call(game::frontend_overlay_text, cursor));
        EXPECT_EQ(end, cursor + 8 + (screen == 3 ? 24 : 0));
        if (screen == 3) {
            EXPECT_EQ(neighbours.calls_to(overlay_routine).at(0).args[0], cursor + 8) << "after the fade fill";
        }
        EXPECT_EQ(read_u32(fe::run_phase), 0u);
    }
}

// Puts seven markers in the room and fills the tables the carousel reads for group 0. Station s is
// reached through an id table: station 0 has id 1, station 5 has id 6, and id 0 is the centre. The
// test methods change single markers or record fields and then call frame().
class Carousel : public FrontEndScreens {
protected:
    static constexpr vaddr markers = 0x80380000;

    void SetUp() override {
        FrontEndScreens::SetUp();
        write_u32(fe::record, record);
        // The centre (id 0) and six stations (ids 1 to 6) on a circle.
        for (uint32_t i = 0; i < 7; i++) {
            // Steps of 60 degrees. Marker 2 stands at 120 degrees, close to (-500, 866); the cast
            // to a 16-bit integer cuts the fraction off, and tests that need the exact place
            // repeat that cast.
            const float a = static_cast<float>(i) * 1.0471976f;
            marker(i, i, i == 0 ? 0 : static_cast<int16_t>(1000 * std::cos(a)),
                   i == 0 ? 0 : static_cast<int16_t>(1000 * std::sin(a)));
            // Both tables are indexed by station, which is one less than the marker index because
            // marker 0 is the centre. The speed of 0.125 is an exact binary fraction, so flights
            // can be compared without a tolerance.
            if (i > 0) write_u8(0x8008FF40 + i - 1, static_cast<uint8_t>(i));
            if (i > 0) write_f32(0x8008FF48 + 4 * (i - 1), 0.125f);
        }
        write_u16(game::room_markers::count, 7);
        write_u32(game::room_markers::table, markers);
        // The turn speeds for going back and for going forward. With 0.25 a turn takes four
        // frames.
        write_f32(0x800ABA64, -0.25f);
        write_f32(0x800ABA68, 0.25f);
        // Half a turn and a quarter turn, used to ease a flight along a sine: a flight f becomes
        // (1 - cos(pi f)) / 2, so 0.5 stays 0.5 and 0.25 becomes 0.146.
        write_f32(0x800ABA70, 3.14159f);
        write_f32(0x800ABA74, 1.5708f);
        write_f32(0x800ABA78, 3.14159f);
        write_f32(0x800ABA7C, 1.5708f);
        write_f32(fe::brightness, 1.0f);
    }
    // Writes one 16-byte marker record: signed x and z at offsets 0 and 4, the id at 7, and five
    // link bytes from 9. The height at offset 2 is not written. A marker starts without links, so
    // a test has to add its links after this call.
    void marker(uint32_t i, uint32_t id, int16_t x, int16_t z) {
        const vaddr m = markers + 16 * i;
        write_u16(m, static_cast<uint16_t>(x));
        write_u16(m + 4, static_cast<uint16_t>(z));
        write_u8(m + 7, static_cast<uint8_t>(id));
        // 0xFF marks an unused link. Zero would not do, because 0 is the index of the centre
        // marker.
        for (uint32_t s = 0; s < 5; s++) write_u8(m + 9 + s, 0xFF);
    }
    // Runs one update with the given buttons. The default of 0 overwrites the previous input, so a
    // press lasts for exactly one frame unless the test passes it again.
    void frame(uint16_t input = 0) {
        write_u16(record + fr::input, input);
        call(game::frontend_carousel_update, 0);
    }
    // Read as signed, so a station that wrongly went below 0 would show as -1 and not as 255.
    int8_t station() { return static_cast<int8_t>(read_u8(record + fr::station)); }
};

// A turn back changes the station at once and then runs the progress from 1 down to 0. From
// station 0 it wraps to station 5, the last of six.
TEST_F(Carousel, LeftAtStationZeroTurnsBackToStationFive) {
    frame(game::menu_input::left);
    EXPECT_EQ(station(), 5);
    // The frame that takes the press sets the progress to 1 and does not yet step it; the first
    // step down to 0.75 belongs to the next frame.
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

// A flight follows the marker links from the station to build its path. Marker 8 links back to
// markers 1 and 7, both already visited, so the walk has to stop there or it would never end.
TEST_F(Carousel, AFlightFollowsTheStationsChainAndACycleEndsTheWalk) {
    // Station 1's marker links to a cycle 7 -> 8 -> 7 of two more markers.
    marker(7, 40, 2000, 0);
    marker(8, 41, 3000, 0);
    write_u8(markers + 16 * 1 + 9, 7);
    write_u8(markers + 16 * 7 + 9, 8);
    write_u8(markers + 16 * 8 + 9, 1);
    write_u8(markers + 16 * 8 + 10, 7);
    write_u16(game::room_markers::count, 9);
    // Two 16-bit entries for each of six stations, numbered 20 to 31, so a track id within that
    // range proves it was read from this table.
    for (uint32_t k = 0; k < 12; k++) write_u16(0x800AB908 + 2 * k, static_cast<uint16_t>(20 + k));  // the stations' two tracks
    frame(game::menu_input::confirm);
    EXPECT_EQ(read_f32(record + fr::flight_speed), 0.125f);
    ASSERT_EQ(neighbours.count(game::fn::music_crossfade), 1u);
    const auto fade = neighbours.calls_to(game::fn::music_crossfade)[0];
    EXPECT_GE(fade.u32("id"), 20u) << "a station's track";
    EXPECT_LE(fade.u32("id"), 31u);
    EXPECT_EQ(fade.u32("mode"), 0u);
    // Four more frames at 0.125 bring the flight halfway, which is far enough for the eye to have
    // left the centre at x 0.
    for (int i = 0; i < 4; i++) frame();
    const vaddr camera = read_u32(fe::camera_records);
    for (uint32_t axis = 0; axis < 3; axis++) {
        // Checked for being finite first: a division by the length of an empty step along the path
        // would show up here as a NaN or an infinity.
        EXPECT_TRUE(std::isfinite(read_f32(camera + 0x2F8 + 4 * axis)));
    }
    EXPECT_GT(read_f32(camera + 0x2F8), 0.0f);  // out from the centre, towards the stations' chain
}

// With brightness 0 the whole flight of 0.5 is eased and stays 0.5. With brightness 1 the
// station's factor of 0.5 makes it 0.25 first, and (1 - cos(pi / 4)) / 2 is 0.1464466, the second
// expected share.
TEST_F(Carousel, AShortChainFliesStraightAndTheLitScreenHoldsPartOfTheFlight) {
    // Station 1 (marker 2 at (-500, 866)) has no links: the chain is the
    // centre and the station. Half the flight eases to a quarter turn of the
    // sine: the eye halfway out, the look-at point as far beyond the station.
    write_u8(record + fr::station, 1);
    write_u8(record + fr::in_view, 1);
    write_f32(0x8008FF60 + 4 * 1, 0.5f);  // station 1 flies half its chain while lit
    struct Case {
        float brightness, share_of_chain;
    };
    for (const Case& c : {Case{0.0f, 0.5f}, Case{1.0f, 0.1464466f}}) {
        SCOPED_TRACE(c.brightness);
        write_f32(fe::brightness, c.brightness);
        write_f32(record + fr::flight, 0.5f);
        // A speed of 0 holds the flight at the value just written, so both cases measure the
        // camera at the same point.
        write_f32(record + fr::flight_speed, 0.0f);
        frame();
        const vaddr camera = read_u32(fe::camera_records);
        const float station_x = static_cast<float>(static_cast<int16_t>(1000 * std::cos(2 * 1.0471976f)));
        const float station_z = static_cast<float>(static_cast<int16_t>(1000 * std::sin(2 * 1.0471976f)));
        EXPECT_NEAR(read_f32(camera + 0x2F8), station_x * c.share_of_chain, 0.5f);
        EXPECT_NEAR(read_f32(camera + 0x300), station_z * c.share_of_chain, 0.5f);
        // The look-at point goes past the station by the same share. At 0.5 the eye's x is near
        // -250 and the look-at's near -750, so the distance between them stays the length from the
        // centre to the station.
        EXPECT_NEAR(read_f32(camera + 0x2A4), station_x * (1.0f + c.share_of_chain), 0.5f);
        EXPECT_NEAR(read_f32(camera + 0x2AC), station_z * (1.0f + c.share_of_chain), 0.5f);
        EXPECT_EQ(read_f32(camera + 0x2BC), read_f32(camera + 0x2A4)) << "the look-at copy";
    }
}

// Both presses are handled in one frame, left before right: left moves the station from 2 to 1 and
// sets the progress to 1, then right replaces the speed with the forward one.
TEST_F(Carousel, LeftAndRightTogetherStepBackAndTurnForward) {
    write_u8(record + fr::station, 2);
    write_u8(record + fr::turn_request, 0);
    frame(game::menu_input::left | game::menu_input::right);
    EXPECT_EQ(station(), 1);
    EXPECT_EQ(read_f32(record + fr::turn_progress), 1.0f);
    EXPECT_EQ(read_f32(record + fr::turn_speed), 0.25f);
    // A turn that runs past the end moves on to the next station.
    write_f32(record + fr::turn_progress, 0.875f);
    // 0.875 + 0.25 is 1.125, past the end, so the station advances here. A forward turn changes
    // the station when it finishes, unlike a turn back, which changes it at the start.
    frame();
    EXPECT_EQ(station(), 2);
    EXPECT_EQ(read_f32(record + fr::turn_speed), 0.0f);
}

TEST_F(Carousel, BFliesBackWithTheSecondTrackAndAFullFlightAtStationZeroSwitchesTheGroup) {
    // A station's pair of tracks takes 4 bytes, so station 3 starts at offset 12. The low bytes
    // 0x01 and 0x33 differ, which lets the stored music byte show which track was picked.
    write_u16(0x800AB908 + 4 * 3, 0x0101);      // station 3's tracks: flying in, flying back
    write_u16(0x800AB908 + 4 * 3 + 2, 0x0133);
    write_u8(fe::music, 0x44);
    write_u8(record + fr::station, 3);
    write_f32(record + fr::flight, 1.0f);
    frame(game::menu_input::back);
    EXPECT_EQ(read_f32(record + fr::flight_speed), -0.125f);
    const auto fades = neighbours.calls_to(game::fn::music_crossfade);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{fades[0].u32("id"), fades[0].u32("old_id"), fades[0].u32("mode")}),
              (std::vector<uint32_t>{0x0133, 0x44, 0}));
    EXPECT_EQ(read_u8(fe::music), 0x33u) << "the track's low byte";

    // Station 0 flown fully in: group 1, flying back from its switch point.
    write_f32(0x800ABA88, 0.75f);
    // The speed after the switch comes from the new group's table. It is half the old 0.125, so
    // using the wrong table would be visible.
    write_f32(0x8008FF90, 0.0625f);            // group 1's station 0 speed
    // Screens 10 to 17 keep the mapped value apart from the raw station number: raw 0 must appear
    // as 10 in the record.
    for (uint32_t s = 0; s < 8; s++) write_u8(0x800AB570 + s, static_cast<uint8_t>(10 + s));
    write_u8(record + fr::station, 0);
    // 0.95 + 0.125 is 1.075, so this frame completes the flight. Reaching the end at station 0
    // changes to group 1, and the flight restarts at the switch point with its direction reversed.
    write_f32(record + fr::flight, 0.95f);
    write_f32(record + fr::flight_speed, 0.125f);
    frame();
    EXPECT_EQ(read_u8(record + fr::group), 1u);
    EXPECT_EQ(read_f32(record + fr::flight), 0.75f);
    EXPECT_EQ(read_f32(record + fr::flight_speed), -0.0625f);
    EXPECT_EQ(read_u8(record + fr::switch_phase), 1u);
    EXPECT_EQ(read_u8(record + fr::in_view_raw), 0u);
    EXPECT_EQ(read_u8(record + fr::in_view), 10u) << "group 1's station through its screen table";
}

// At a flight of 1 the camera must not run off the path. The eye stops at marker 7, the third of
// four, so that the last marker, 8, is left over as the point to look at.
TEST_F(Carousel, AFullFlightEndsOnTheChainsLastTwoMarkersAndMarksTheFollowedCharacter) {
    // Station 1's chain: centre, station, 7, 8 (no link back).
    marker(7, 40, 2000, 100);
    marker(8, 41, 3000, 300);
    write_u8(markers + 16 * 1 + 9, 7);
    write_u8(markers + 16 * 7 + 9, 8);
    write_u16(game::room_markers::count, 9);
    const vaddr camera = read_u32(fe::camera_records), followed = 0x80390000;
    // The camera record points to the character it follows. The update sets one flag bit in that
    // object, turning 0x11 into 0x211 and keeping the other bits, and writes 1000 at offset 0x18.
    write_u32(camera + 0x3D0, followed);
    write_u32(followed + 0x25C, 0x11);
    write_f32(record + fr::flight, 1.0f);
    frame();
    EXPECT_NEAR(read_f32(camera + 0x2F8), 2000.0f, 0.5f) << "the eye at the one before the last";
    EXPECT_NEAR(read_f32(camera + 0x300), 100.0f, 0.5f);
    EXPECT_NEAR(read_f32(camera + 0x2A4), 3000.0f, 0.5f) << "looking at the last";
    EXPECT_NEAR(read_f32(camera + 0x2AC), 300.0f, 0.5f);
    EXPECT_EQ(read_u32(followed + 0x25C), 0x211u);
    EXPECT_EQ(read_f32(followed + 0x18), 1000.0f);
}

// The markers are found by their ids and placed through the room's marker
// routines: a replacement that moves a marker moves the camera with it.
TEST_F(Carousel, TheMarkersComeFromTheRoomsMarkerRoutines) {
    std::vector<uint32_t> ids;
    // The fake notes the id and then runs the real lookup, so the order of the searches is
    // recorded while the carousel still gets correct indexes.
    neighbours.fake(game::fn::room_marker_index_of_id, [&](uint8_t* m, recomp_context* c) {
        ids.push_back(neighbours.last(game::fn::room_marker_index_of_id).u32("id"));
        game::room_marker_index_of_id(m, c);
    });
    neighbours.fake(game::fn::room_marker_position, [this](uint8_t* m, recomp_context* c) {
        const test::DeclaredCall p = neighbours.last(game::fn::room_marker_position);
        // The real routine fills in the position first. The shift has to come after it, or it
        // would be overwritten.
        game::room_marker_position(m, c);
        write_f32(p.address("x"), read_f32(p.address("x")) + 7.0f);
        write_f32(p.address("y"), read_f32(p.address("y")) - 3.0f);
    });
    write_u8(record + fr::station, 2);
    frame();
    const vaddr camera = read_u32(fe::camera_records);
    EXPECT_EQ((std::vector<float>{read_f32(camera + 0x2F8), read_f32(camera + 0x2FC), read_f32(camera + 0x300)}),
              (std::vector<float>{7.0f, -3.0f, 0.0f}))
        << "the eye at the centre where the routine puts it";
    // The centre's id, then the ids of stations 1 to 4 for the view.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(neighbours.count(game::fn::room_marker_position), 5u);
}

// In the centre the view pans over stations st - 1 .. st + 2; the look
// offset is added at its weight, which then decays.
TEST_F(Carousel, InTheCentreTheViewPansOverTheStationsAndTheLookOffsetDecays) {
    // The station decides which four markers the curve needs: station 2 takes stations 1 to 4,
    // with ids 2 to 5.
    write_u8(record + fr::station, 2);
    write_f32(record + fr::turn_progress, 0.375f);
    write_f32(record + fr::turn_speed, 0.125f);  // halfway once this frame's turn is taken: u = 0.5
    // The offset is added at the weight from before the decay: 0.5 x 100 adds 50 to x. The weight
    // is then multiplied by 0.75, giving the 0.375 checked at the end.
    write_f32(record + fr::look_weight, 0.5f);
    write_f32(record + fr::look_offset, 100.0f);
    write_f32(record + fr::look_offset + 4, 20.0f);
    write_f32(record + fr::look_offset + 8, -40.0f);
    write_f32(0x800ABA80, 0.75f);
    frame();
    // Catmull-Rom at t = 0.5: (-P0 + 9 P1 + 9 P2 - P3) / 16 over stations
    // 1 to 4, whose markers are 2 to 5.
    const auto at_half = [&](uint32_t axis) {
        // Coordinates are stored as signed 16-bit values, so the cast is needed before the
        // conversion to float; without it -500 would read as 65036.
        const auto c = [&](uint32_t i) { return static_cast<float>(static_cast<int16_t>(read_u16(markers + 16 * i + 2 * axis))); };
        return (-c(2) + 9.0f * c(3) + 9.0f * c(4) - c(5)) / 16.0f;
    };
    const vaddr camera = read_u32(fe::camera_records);
    EXPECT_NEAR(read_f32(camera + 0x2A4), at_half(0) + 50.0f, 0.5f);
    EXPECT_NEAR(read_f32(camera + 0x2A8), at_half(1) + 10.0f, 0.5f);
    EXPECT_NEAR(read_f32(camera + 0x2AC), at_half(2) - 20.0f, 0.5f);
    EXPECT_EQ(read_f32(camera + 0x2F8), 0.0f) << "the eye stays at the centre";
    EXPECT_EQ(read_f32(record + fr::look_weight), 0.375f);
}

// Group 1: eight stations around the marker with id 16, here at x 5000.
class CarouselGroupOne : public Carousel {
protected:
    // Extends the group 0 room and keeps its tables. The record's group byte is set last among the
    // layout writes, so frames in these tests start in group 1.
    void SetUp() override {
        Carousel::SetUp();
        marker(7, 16, 5000, 0);
        // Eight stations at steps of 45 degrees. Station s is marker 8 + s with id 17 + s, and the
        // stations are centred on x 5000, so a position taken from the group 0 centre by mistake
        // is far off.
        for (uint32_t s = 0; s < 8; s++) {
            const float a = static_cast<float>(s) * 0.7853982f;
            marker(8 + s, 17 + s, static_cast<int16_t>(5000 + 1000 * std::cos(a)), static_cast<int16_t>(1000 * std::sin(a)));
            write_u8(0x8008FF88 + s, static_cast<uint8_t>(17 + s));
            // Speeds rise with the station, from 0.0625 at station 0 to 0.1875 at station 2, so a
            // test can tell whose speed was used.
            write_f32(0x8008FF90 + 4 * s, 0.0625f * static_cast<float>(s + 1));
            write_u8(game::frontend::group1_screens + s, static_cast<uint8_t>(s));
        }
        // Track ids run from 0x200 in pairs, two to a station, so station 0's inward track is
        // 0x200 and its outward one 0x201.
        for (uint32_t k = 0; k < 16; k++) write_u16(0x800AB920 + 2 * k, static_cast<uint16_t>(0x200 + k));
        write_u16(game::room_markers::count, 16);
        write_u8(record + fr::group, 1);
        write_f32(0x800ABA80, 1.0f);  // the look offset does not decay
        // The limit for the look weight: a new flight out of the resting view is taken while the
        // weight is below 0.5 and refused at 0.5 itself.
        write_f32(0x800ABA84, 0.5f);
    }
    // The direction from the centre to a station's marker.
    std::array<float, 3> towards(uint32_t s, float sign = 1.0f) {
        // A negative sign gives the opposite direction, as the view has it while a group switch
        // mirrors the look-at point.
        const vaddr m = markers + 16 * (8 + s);
        return {sign * static_cast<float>(static_cast<int16_t>(read_u16(m)) - 5000), 0.0f,
                sign * static_cast<float>(static_cast<int16_t>(read_u16(m + 4)))};
    }
    std::array<float, 3> offset() {
        return {read_f32(record + fr::look_offset), read_f32(record + fr::look_offset + 4), read_f32(record + fr::look_offset + 8)};
    }
    static std::array<float, 3> minus(std::array<float, 3> a, std::array<float, 3> b) {
        return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    }
};

// The offset is the old direction minus the new one, and the weight is set to 1, so new view plus
// offset equals the old view and nothing jumps. From station 3 the x offset is about 292 when the
// new direction is mirrored and about -1708 when it is not.
TEST_F(CarouselGroupOne, BAtRestFliesToStationZeroAndRecordsTheViewChange) {
    struct Case {
        int8_t raw;
        uint8_t phase;
        float sign;  // of the new direction
    } const cases[] = {{3, 2, -1.0f}, {7, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.raw});
        write_u8(record + fr::station, 3);
        write_u8(record + fr::in_view_raw, static_cast<uint8_t>(c.raw));
        write_u8(record + fr::switch_phase, 0);
        // Below the limit of 0.5, so the press is accepted. The value 1 read afterwards therefore
        // comes from the new view change and not from this write.
        write_f32(record + fr::look_weight, 0.25f);
        write_f32(record + fr::flight_speed, 0.0f);
        neighbours.clear_calls();
        frame(game::menu_input::back);
        EXPECT_EQ(station(), 0);
        EXPECT_EQ(read_u8(record + fr::switch_phase), c.phase) << "leaving group 1 from screens 2 to 6";
        EXPECT_EQ(read_f32(record + fr::flight_speed), 0.0625f) << "station 0's speed";
        ASSERT_EQ(neighbours.count(game::fn::music_crossfade), 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::music_crossfade)[0].u32("id"), 0x200u) << "pair 0, flying in";
        EXPECT_EQ(read_f32(record + fr::look_weight), 1.0f);
        const std::array<float, 3> d = minus(towards(3), towards(0, c.sign));
        for (uint32_t i = 0; i < 3; i++) EXPECT_NEAR(offset()[i], d[i], 0.01f) << i;
    }
    // Not while the weight is still at or above its threshold.
    write_u8(record + fr::station, 3);
    write_u8(record + fr::switch_phase, 0);
    write_f32(record + fr::flight_speed, 0.0f);
    write_f32(record + fr::look_weight, 0.5f);
    frame(game::menu_input::back);
    EXPECT_EQ(station(), 3);
    EXPECT_EQ(read_f32(record + fr::flight_speed), 0.0f);
}

TEST_F(CarouselGroupOne, ArrivingTurnsTheViewTowardsStationFourAsTheFlightRunsBack) {
    // Just switched over: flying back from 0.2 with the look-at mirrored.
    write_u8(record + fr::station, 0);
    write_u8(record + fr::switch_phase, 1);
    write_f32(record + fr::flight, 0.2f);
    write_f32(record + fr::flight_speed, -0.0625f);
    frame();
    EXPECT_FLOAT_EQ(read_f32(record + fr::flight), 0.1375f);
    EXPECT_EQ(station(), 0);
    EXPECT_EQ(read_u8(record + fr::switch_phase), 3u);
    EXPECT_EQ(read_f32(record + fr::look_weight), 0.0f);
    // Station 4 stands opposite station 0, so the mirrored direction to station 0 and the plain
    // one to station 4 are both close to (-1000, 0, 0). The expected offset is therefore close to
    // zero in this layout.
    const std::array<float, 3> d = minus(towards(0, -1.0f), towards(4));
    for (uint32_t i = 0; i < 3; i++) EXPECT_NEAR(offset()[i], d[i], 0.01f) << i;

    // Phase 3: the weight follows the flight, 4 x (flight - 0.25), the
    // flight itself rather than its share for the screen in view.
    write_f32(0x800ABA6C, 0.5f);
    // A screen in view scales the flight by the 0.5 set above. With the scaled flight the weight
    // would be 4 x (0.0375 - 0.25) = -0.85, but the plain flight gives -0.7, so the check tells
    // the two apart.
    write_u8(record + fr::in_view, 5);
    frame();
    EXPECT_FLOAT_EQ(read_f32(record + fr::look_weight), 4.0f * (0.075f - 0.25f)) << "from this frame's flight";
    EXPECT_EQ(read_u8(record + fr::switch_phase), 3u);
    // In the centre: station 4, the turn done.
    write_f32(record + fr::flight, 0.0f);
    write_f32(record + fr::flight_speed, 0.0f);
    frame();
    EXPECT_EQ(station(), 4);
    EXPECT_EQ(read_u8(record + fr::switch_phase), 0u);
    EXPECT_EQ(read_f32(record + fr::look_weight), 0.0f);
}

TEST_F(CarouselGroupOne, FlightsByTheirButtonsAndATurnQueuedForTheCentre) {
    // Phase 1 at station 0: B flies in again, A does nothing.
    write_u8(record + fr::station, 0);
    write_u8(record + fr::switch_phase, 1);
    write_f32(record + fr::flight, 0.5f);
    write_f32(record + fr::flight_speed, -0.0625f);
    frame(game::menu_input::confirm);
    EXPECT_EQ(read_f32(record + fr::flight_speed), -0.0625f);
    // The earlier confirm press left the speed negative, so a positive speed here has to come from
    // the back button.
    frame(game::menu_input::back);
    EXPECT_EQ(read_f32(record + fr::flight_speed), 0.0625f);

    // Without a phase, A flies on at the station's speed.
    write_u8(record + fr::station, 2);
    write_u8(record + fr::switch_phase, 0);
    write_f32(record + fr::flight, 0.5f);
    write_f32(record + fr::flight_speed, -0.0625f);
    frame(game::menu_input::confirm);
    // Station 2's own entry, 0.0625 x 3. The sign shows that the flight now runs outward again.
    EXPECT_EQ(read_f32(record + fr::flight_speed), 0.1875f);

    // Back in the centre with a turn queued: only with station 0 in view is
    // the turn asked for, then taken at rest.
    write_u8(record + fr::station, 0);
    // The screen in view is recomputed through this table, so the table entry for station 0 and
    // the record's byte are changed together; writing the byte alone could be undone within the
    // frame.
    write_u8(game::frontend::group1_screens, 3);
    write_u8(record + fr::in_view, 3);
    write_u8(record + fr::turn_after_flight, 1);
    write_f32(record + fr::flight, 0.01f);
    write_f32(record + fr::flight_speed, -0.0625f);
    // 0.01 - 0.0625 is below 0, so this frame arrives at the centre. The queued turn stays queued
    // because screen 3 is in view.
    frame();
    EXPECT_EQ(read_u8(record + fr::turn_request), 0u);
    EXPECT_EQ(read_u8(record + fr::turn_after_flight), 1u);
    write_u8(game::frontend::group1_screens, 0);
    write_u8(record + fr::in_view, 0);
    write_u8(record + fr::turn_after_flight, 1);
    write_f32(record + fr::flight, 0.01f);
    write_f32(record + fr::flight_speed, -0.0625f);
    frame();
    EXPECT_EQ(read_f32(record + fr::flight), 0.0f);
    EXPECT_EQ(read_u8(record + fr::turn_request), 1u);
    EXPECT_EQ(read_u8(record + fr::turn_after_flight), 0u);
    // Arrival only raises the request. The turn starts one frame later, when the carousel is at
    // rest, and clears the request as it is taken.
    frame();
    EXPECT_EQ(read_f32(record + fr::turn_speed), 0.25f);
    EXPECT_EQ(read_u8(record + fr::turn_request), 0u);
}

TEST_F(CarouselGroupOne, AStationInViewScalesTheFlight) {
    // Station 2's marker links nowhere: the eye goes straight out by w.
    write_f32(0x800ABA6C, 0.5f);
    write_u8(record + fr::station, 2);
    const vaddr camera = read_u32(fe::camera_records);
    // Station 2 stands at 90 degrees, so its path lies along z. Without a screen in view the eye
    // goes 500 out; with one the flight of 0.5 is halved before easing and the eye goes about 146
    // out.
    for (const auto& [in_view, share] : {std::pair<uint8_t, float>{0, 0.5f}, {2, 0.1464466f}}) {
        SCOPED_TRACE(int{in_view});
        write_u8(record + fr::in_view, in_view);
        write_f32(record + fr::flight, 0.5f);
        write_f32(record + fr::flight_speed, 0.0f);
        frame();
        EXPECT_NEAR(read_f32(camera + 0x300), towards(2)[2] * share, 0.5f);
    }
}

// While the group switch runs the look-at point is mirrored through the
// eye, then the look offset is added at its weight.
TEST_F(CarouselGroupOne, ASwitchMirrorsTheLookAtThroughTheEye) {
    write_f32(0x800ABA80, 0.75f);
    write_u8(record + fr::station, 1);
    // Phase 2 is the outward half of a group switch. Phase 0 would leave the look-at beyond the
    // station, as in the other flight tests.
    write_u8(record + fr::switch_phase, 2);
    write_u8(record + fr::in_view, 0);
    write_f32(record + fr::flight, 0.5f);
    write_f32(record + fr::look_weight, 0.5f);
    write_f32(record + fr::look_offset, 100.0f);
    write_f32(record + fr::look_offset + 4, 20.0f);
    write_f32(record + fr::look_offset + 8, -40.0f);
    frame();
    // Station 1's marker has no links: the eye goes halfway out and the
    // look-at as far beyond the station, before the mirror.
    const vaddr m = markers + 16 * 9;
    const std::array<float, 3> centre{5000.0f, 0.0f, 0.0f};
    const std::array<float, 3> p1{static_cast<float>(static_cast<int16_t>(read_u16(m))), 0.0f,
                                  static_cast<float>(static_cast<int16_t>(read_u16(m + 4)))};
    const std::array<float, 3> offset{50.0f, 10.0f, -20.0f};
    const vaddr camera = read_u32(fe::camera_records);
    for (uint32_t i = 0; i < 3; i++) {
        const float eye = centre[i] + (p1[i] - centre[i]) * 0.5f;
        const float look = p1[i] + (p1[i] - centre[i]) * 0.5f;
        EXPECT_NEAR(read_f32(camera + 0x2F8 + 4 * i), eye, 0.01f) << i;
        // For x: the centre is 5000 and the station 5707, so the eye is at 5353.5 and the look-at
        // at 6060.5. Mirrored through the eye that is 4646.5, and the offset at half weight adds
        // 50, giving 4696.5.
        EXPECT_NEAR(read_f32(camera + 0x2A4 + 4 * i), eye + (eye - look) + offset[i], 0.01f) << i;
    }
    EXPECT_EQ(read_f32(record + fr::look_weight), 0.375f);
}

TEST_F(Carousel, TheStationsSceneryOpensFlyingInClosesFlyingBackAndTheGroupsLampsFollow) {
    constexpr vaddr objects = 0x80500000;
    std::vector<uint32_t> absent;
    // Stands in for the object search: an id gets its own 0x100 bytes above the base, and an id
    // listed as absent returns 0. The list is captured by reference, so a test can remove an
    // object halfway through.
    neighbours.fake(game::fn::dbobj_find, [&](uint8_t*, recomp_context* ctx) {
        const uint32_t id = U32(ctx->r4) & 0xFF;
        ctx->r2 = std::find(absent.begin(), absent.end(), id) != absent.end() ? 0 : objects + 0x100 * id;
    });
    auto state = [&](uint32_t id) { return read_u32(objects + 0x100 * id + 0x80); };
    // Station 2's two scenery objects, 30 and 31; thresholds in percent.
    write_u8(0x8008FFB0 + 2, 30);
    // The scenery table has two rows of six columns. The column is the station and the rows give
    // its two objects, so the second id lies 6 bytes after the first.
    write_u8(0x8008FFB0 + 6 + 2, 31);
    write_u8(0x8008FF78 + 2, 40);
    // The closing threshold of 20 lies below the opening one of 40. At 37 % the scenery is left as
    // it is in both directions, so a reversal near one threshold does not make it flicker.
    write_u8(0x8008FF80 + 2, 20);
    write_u8(record + fr::station, 2);
    write_u8(record + fr::in_view, 2);
    struct Case {
        float flight, speed;
        uint32_t before, after;
    };
    // 7 is a state the code does not write in these cases, so finding it afterwards means the
    // object was not touched. 1 opens and 0 closes.
    const Case cases[] = {
        {0.25f, 0.125f, 7, 7},   // flying in, 37 % (after this frame's step): not yet open
        {0.3f, 0.125f, 7, 1},    // 42 %: open
        {0.5f, -0.125f, 7, 7},   // flying back at 37 %: still open
        {0.3f, -0.125f, 7, 0},   // 17 %: closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flight << " at " << c.speed);
        for (uint32_t id : {30u, 31u}) write_u32(objects + 0x100 * id + 0x80, c.before);
        write_f32(record + fr::flight, c.flight);
        write_f32(record + fr::flight_speed, c.speed);
        frame();
        EXPECT_EQ(state(30), c.after);
        EXPECT_EQ(state(31), c.after);
    }
    // The lamps: 248 always on; 246 and 247 by the group, only when both exist.
    EXPECT_EQ(read_u8(objects + 0x100 * 248 + 0x6E), 1u);
    EXPECT_EQ(read_u8(objects + 0x100 * 246 + 0x6E), 0u);
    EXPECT_EQ(read_u8(objects + 0x100 * 247 + 0x6E), 1u);
    absent = {247};
    // A value the lamp code would not write. With 247 absent, lamp 246 must keep it, which shows
    // that the pair is changed together or not at all.
    write_u8(objects + 0x100 * 246 + 0x6E, 9);
    frame();
    EXPECT_EQ(read_u8(objects + 0x100 * 246 + 0x6E), 9u);

    // The start-up's scenery: fully open at the station in view once the
    // flight has passed its threshold; group 1 uses column 0.
    absent.clear();
    write_f32(0x800ABA8C, 0.5f);
    // Column 0 gets its own ids, 40 and 41, so that objects opened for group 1 cannot be confused
    // with station 2's 30 and 31.
    write_u8(0x8008FFB0, 40);
    write_u8(0x8008FFB0 + 6, 41);
    struct SetCase {
        uint8_t group;
        float flight;
        std::vector<uint32_t> opened;
    };
    // The threshold of 0.5 is inclusive: 0.25 opens nothing and 0.5 opens both objects. Group 1
    // opens its pair even at a flight of 0.
    const SetCase sets[] = {{0, 0.25f, {}}, {0, 0.5f, {30, 31}}, {1, 0.0f, {40, 41}}};
    for (const SetCase& c : sets) {
        for (uint32_t id : {30u, 31u, 40u, 41u}) write_u32(objects + 0x100 * id + 0x80, 0);
        write_u8(record + fr::group, c.group);
        write_f32(record + fr::flight, c.flight);
        call(game::frontend_scenery_set);
        std::vector<uint32_t> opened;
        for (uint32_t id : {30u, 31u, 40u, 41u}) {
            // State 2 is the fully open one set at start-up, distinct from the 1 that starts the
            // opening during a flight.
            if (state(id) == 2) opened.push_back(id);
        }
        EXPECT_EQ(opened, c.opened) << int{c.group} << " " << c.flight;
    }
}

TEST_F(FrontEndScreens, TheFadeFillIsNothingAtZeroAndBlackByItsLevel) {
    const vaddr list = 0x80300000;
    // The rectangle is built from these two sizes, so they have to be set before the fill is
    // called. Its corners are in quarter pixels: 240 lines give a bottom edge of 960.
    write_u32(0x800BE620, 320);
    write_u32(0x800BE624, 240);
    write_u8(fe::fade_level, 0);
    // At level 0 the cursor comes back unchanged, so a caller can chain the result without testing
    // whether a fade is running.
    EXPECT_EQ(U32(call(game::frontend_fade_fill, list)), list);
    for (const uint8_t level : {uint8_t{255}, uint8_t{0x5A}}) {
        SCOPED_TRACE(int{level});
        write_u8(fe::fade_level, level);
        const vaddr end = U32(call(game::frontend_fade_fill, list));
        // Four mode commands of 8 bytes come before the rectangle. Checking the end first keeps
        // the reads below from picking up memory that was not written.
        ASSERT_GT(end, list + 32);
        // One cycle, blended by the environment's alpha; colour and alpha
        // from the environment: black with the level as its alpha.
        const std::vector<std::pair<uint32_t, uint32_t>> modes = {
            {0xE7000000, 0}, {0xEF082C3F, 0x00504340}, {0xFCFFFFFF, 0xFFFEFB7D}, {0xFB000000, level}};
        for (size_t i = 0; i < modes.size(); i++) {
            EXPECT_EQ(std::pair(read_u32(list + 8 * i), read_u32(list + 8 * i + 4)), modes[i]) << i;
        }
        EXPECT_EQ(test::describe_command(read_u32(list + 32), read_u32(list + 36)), "fill rectangle (8, 0)-(1272, 960)")
            << "the whole 320 x 240 screen";
    }
}


TEST_F(FrontEndScreens, TheEntrySetsTheRecordUpOnceAndAsksForTheEntryRoom) {
    // Each default differs from its neighbours and from the 0xEE filler, so a copy that is shifted
    // or one byte too long is caught.
    for (uint32_t i = 0; i < 24; i++) {
        write_u8(fe::options_default + i, static_cast<uint8_t>(0x40 + i));
        write_u8(fe::options + i, 0xEE);
    }
    std::vector<uint32_t> flag_at_request;
    // The flag is sampled inside the fake because the order matters: it must already be 0 when the
    // request is made, and a check after the return could not show that.
    neighbours.fake(game::fn::func_1501C730, [&](uint8_t*, recomp_context*) {
        flag_at_request.push_back(read_u8(fe::mode_request_flag));
    });
    write_u8(fe::mode_request_flag, 1);
    write_u32(fe::room_timer, 77);
    write_u8(fb::number, 2);
    // A zero pointer is what marks the first entry. It makes the routine store the record's home
    // address and clear the record; on the second entry the pointer is set, so the record is left
    // alone.
    write_u32(fe::record, 0);
    call(game::frontend_enter);
    EXPECT_EQ(read_u32(fe::record), game::frontend_record::home);
    EXPECT_EQ(neighbours.count(game::fn::frontend_record_clear), 1u);
    for (uint32_t i = 0; i < 23; i++) EXPECT_EQ(read_u8(fe::options + i), 0x40u + i) << i;
    EXPECT_EQ(read_u8(fe::options + 23), 0xEEu) << "byte 23 has no default";
    EXPECT_EQ(read_u32(fe::room_timer), 0u);
    EXPECT_EQ(read_u8(fb::number), 0u) << "the message bank is forgotten";
    EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 1u);
    EXPECT_EQ(read_u8(fe::screen), 11u);
    EXPECT_EQ(read_u8(fe::prev_screen), 11u);
    const auto requests = neighbours.calls_to(game::fn::func_1501C730);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{requests[0].u32("mode"), requests[0].u32("room"), requests[0].u32("entrance"),
                                     requests[0].u32("fourth"), requests[0].u32("fifth")}),
              (std::vector<uint32_t>{6, 37, 0, 0, 1}));
    EXPECT_EQ(flag_at_request, std::vector<uint32_t>{0});
    // Entered again: the record is kept as it stands.
    neighbours.clear_calls();
    call(game::frontend_enter);
    EXPECT_EQ(neighbours.count(game::fn::frontend_record_clear), 0u);
}

// A change of screen means that the screen's routine wrote a new number during this draw. The
// remembered screen is 9 in each case, yet staying on screen 0 does not restart the timer, so that
// byte is not what the draw compares.
TEST_F(FrontEndScreens, TheDrawLocksTheButtonsPicksTheBankAndRestartsTheTimerOnAChange) {
    constexpr vaddr screen_routine = 0x151F0040;
    uint8_t next_screen = 0;
    std::vector<uint32_t> buttons_seen;
    neighbours.fake(screen_routine, [&](uint8_t*, recomp_context*) {
        buttons_seen.push_back(read_u16(fe::buttons));
        EXPECT_EQ(read_u32(fe::run_phase), 0x08000000u) << "the front end's drawing phase";
        EXPECT_EQ(read_u8(fe::dialogue_text_limit), 255u);
        // Lets the fake act like a page that leaves: the draw compares the number from before the
        // call with this one.
        write_u8(fe::screen, next_screen);
    });
    // A fake without a body keeps the loader from running, so the bank number the draw asked for
    // can be checked without any bank data.
    neighbours.fake(game::fn::frontend_messages_load);
    for (uint32_t s = 0; s < 12; s++) write_u32(fe::screen_routines + 4 * s, screen_routine);
    write_u16(fe::pad_pressed, 0x8000);
    // Three ticks a frame make the timer go from 100 to 103. The input lock still drops by 1, from
    // 2 to 1, because it counts draws and not ticks.
    write_u32(fe::frame_ticks, 3);
    struct Case {
        uint8_t screen, next;
        int8_t lock;
        uint32_t bank, buttons, timer;
        uint8_t prev;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 0x8000, 103, 9},   // play: bank 2, the timer runs on
        {8, 8, 2, 4, 0, 103, 9},        // the credits: bank 4; the lock hides the press
        {3, 5, 0, 1, 0x8000, 0, 3},     // a change restarts the timer and remembers the screen
        {3, 7, 0, 1, 0x8000, 100, 9},   // the fade-out screen stands the timer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.screen} << " -> " << int{c.next});
        neighbours.clear_calls();
        buttons_seen.clear();
        write_u8(fe::screen, c.screen);
        write_u8(fe::prev_screen, 9);
        write_u8(fe::input_lock, static_cast<uint8_t>(c.lock));
        write_u32(fe::room_timer, 100);
        write_u8(fe::dialogue_text_limit, 3);
        next_screen = c.next;
        call(game::frontend_draw);
        const auto loads = neighbours.calls_to(game::fn::frontend_messages_load);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].u32("bank"), c.bank);
        EXPECT_EQ(buttons_seen, std::vector<uint32_t>{c.buttons});
        EXPECT_EQ(read_u8(fe::input_lock), c.lock > 0 ? static_cast<uint32_t>(c.lock - 1) : 0u);
        EXPECT_EQ(read_u32(fe::room_timer), c.timer);
        EXPECT_EQ(read_u8(fe::prev_screen), c.prev);
        EXPECT_EQ(read_u32(fe::run_phase), 0u);
    }
}

// Fade speed 255 selects the iris form of the fade-out. The level then waits until the closure is
// past 0.25, rises by the ticks of the frame, and the action runs once the closure is 1 and the
// level has reached 110.
TEST_F(FrontEndScreens, AnIrisFadeOutRisesWithTheClosureAndActsOnceTheViewIsBlack) {
    write_f32(0x800ABA2C, 0.25f);  // closure from which the level follows the iris
    write_f32(0x800ABA30, 0.02f);  // the iris's speed while the level is below 85
    write_f32(0x800ABA34, 0.05f);
    write_u32(fe::deferred_action, deferred);
    write_u32(fe::frame_ticks, 4);
    struct Case {
        float closure;
        uint8_t level;
        uint32_t after;
        float speed;  // 0: left alone
        bool acts;
    };
    // With four ticks, 80 becomes 84 and still gets the slow iris speed, while 81 becomes 85 and
    // gets the fast one. In the last two rows 105 stops at 109, one short, and 106 reaches 110 and
    // acts.
    const Case cases[] = {
        {0.25f, 50, 50, 0.0f, false},   // not past the threshold: the level stands
        {0.5f, 80, 84, 0.02f, false},
        {0.5f, 81, 85, 0.05f, false},
        {1.0f, 105, 109, 0.05f, false},  // black, but the level is not yet 110
        {1.0f, 106, 255, 0.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closure << " at " << int{c.level});
        neighbours.clear_calls();
        // Written again for each case, because running the action puts the speed back to 8 and the
        // next case would then take the plain fade.
        write_u8(fe::fade_speed, 255);
        write_u8(fe::fade_level, c.level);
        write_f32(game::iris_state::closure, c.closure);
        write_f32(game::iris_state::speed, 0.0f);
        call(game::frontend_fade_out_step);
        EXPECT_EQ(read_u8(fe::fade_level), c.after);
        EXPECT_EQ(read_f32(game::iris_state::speed), c.speed);
        EXPECT_EQ(neighbours.count(deferred), c.acts ? 1u : 0u);
        EXPECT_EQ(read_u8(fe::fade_speed), c.acts ? 8u : 255u);
        // The brightness is worked out from the level before this frame's step: a level of 80
        // gives 1 - 80 / 255, about 0.686, although 84 is stored. After the action it is back at
        // 1.
        EXPECT_FLOAT_EQ(read_f32(fe::brightness), c.acts ? 1.0f : 1.0f - c.level / 255.0f);
    }
}

TEST_F(FrontEndScreens, ThePulseBouncesBetweenItsEnds) {
    write_u32(fe::frame_ticks, 1);
    struct Case {
        uint8_t pulse, falling, after, falling_after;
    };
    // The step is 8 a tick between 4 and 252. 250 + 8 would be 258, so the value is held at 252
    // and turns to falling; 4 - 8 would be negative, so it is held at 4 and turns to rising.
    for (const Case c : {Case{250, 0, 252, 1}, Case{100, 0, 108, 0}, Case{4, 1, 4, 0}, Case{100, 1, 92, 1}}) {
        write_u8(fe::pulse, c.pulse);
        write_u8(fe::pulse_falling, c.falling);
        call(game::frontend_pulse_step);
        EXPECT_EQ(read_u8(fe::pulse), c.after) << int{c.pulse};
        EXPECT_EQ(read_u8(fe::pulse_falling), c.falling_after) << int{c.pulse};
    }
}

// These pages do not change the game themselves. They store the routine to run, set the fade speed
// and move to screen 7, and the fade-out step runs the stored routine later.
TEST_F(FrontEndScreens, TimedAndPressPagesAndTheCutScenePageLeaveByTheirButtons) {
    neighbours.fake_all(game::fn::frontend_fade_in_step, game::fn::voice_stream_set_volume);
    uint32_t speech_state = 0;
    neighbours.fake(game::fn::voice_stream_get_state,
                    [&](uint8_t*, recomp_context* ctx) { ctx->r2 = speech_state; });
    const uint32_t round_start = game::fn::game_round_start.address, to_menu = game::fn::frontend_back_to_menu.address;
    // Restores the values a leaving page overwrites. Screen 12 and speed 3 differ from the values
    // written on leaving, so an untouched field can be told from a written one.
    auto reset = [&] {
        neighbours.clear_calls();
        write_u8(fe::screen, 12);
        write_u32(fe::deferred_action, 0);
        write_u8(fe::fade_speed, 3);
    };
    // The timed page: a press, or A added once 1,201 ticks have passed.
    for (const auto& [timer, pressed, leaves] :
         {std::tuple{1200, 0, false}, std::tuple{1201, 0, true}, std::tuple{10, 0x0010, true}}) {
        reset();
        write_u32(fe::room_timer, static_cast<uint32_t>(timer));
        write_u16(fe::buttons, static_cast<uint16_t>(pressed));
        call(game::frontend_timed_page);
        EXPECT_EQ(read_u8(fe::screen), leaves ? 7u : 12u) << timer;
        EXPECT_EQ(read_u32(fe::deferred_action), leaves ? to_menu : 0u) << timer;
        EXPECT_EQ(read_u8(fe::fade_speed), leaves ? 8u : 3u) << timer;
        EXPECT_EQ(neighbours.count(game::fn::frontend_fade_in_step), 1u);
    }
    // A or L goes to screen 4; any other button does nothing.
    for (const auto& [pressed, screen] : {std::pair{0x8000, 4u}, std::pair{0x0020, 4u}, std::pair{0x4000, 12u}}) {
        reset();
        write_u16(fe::buttons, static_cast<uint16_t>(pressed));
        call(game::frontend_press_to_menu);
        EXPECT_EQ(read_u8(fe::screen), screen) << pressed;
    }
    // The cut-scene page: a placement request takes one frame of its own.
    reset();
    write_u8(fe::place_request, 1);
    // With the flag at 0 the page would normally leave. That the screen stays at 12 shows that the
    // placement request ends the routine early for this frame.
    write_u8(fe::cutscene_flag, 0);
    call(game::intro_page_update);
    EXPECT_EQ(read_u8(fe::place_request), 0u);
    EXPECT_EQ(neighbours.count(game::fn::frontend_fade_in_step), 0u);
    EXPECT_EQ(read_u8(fe::screen), 12u);
    struct Case {
        uint8_t cutscene;
        uint16_t pressed;
        uint32_t speech;
        bool leaves, muted;
    };
    const Case cases[] = {
        {1, 0, 1, false, false},       // the cut scene plays on
        {0, 0, 1, true, false},        // it has ended
        {1, 0x0002, 1, true, true},    // skipped while its speech plays
        {1, 0x0002, 2, true, false},   // skipped while the speech is paused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.cutscene} << " " << c.pressed << " " << c.speech);
        reset();
        write_u8(fe::cutscene_flag, c.cutscene);
        write_u16(fe::buttons, c.pressed);
        speech_state = c.speech;
        call(game::intro_page_update);
        EXPECT_EQ(neighbours.count(game::fn::frontend_fade_in_step), 1u);
        EXPECT_EQ(read_u8(fe::screen), c.leaves ? 7u : 12u);
        EXPECT_EQ(read_u32(fe::deferred_action), c.leaves ? round_start : 0u);
        // The volume call is expected for speech state 1 when a press skips the scene. A scene
        // that ends by itself leaves the speech alone even in that state, and so does a press in
        // state 2.
        const auto mutes = neighbours.calls_to(game::fn::voice_stream_set_volume);
        ASSERT_EQ(mutes.size(), c.muted ? 1u : 0u);
        if (c.muted) {
            EXPECT_EQ(mutes[0].u32("volume"), 0u);
            EXPECT_EQ(mutes[0].u32("fade"), 0x2DE0u);
        }
    }
}


// The screen's routine writes commands first and the hook checks the room afterwards. If the new
// cursor is past the limit, the old cursor is returned, so the commands beyond it are simply not
// part of the list.
TEST_F(FrontEndScreens, TheViewHookRunsTheScreensRoutineAndDropsWhatOverrunsTheList) {
    constexpr vaddr view_routine = 0x151F0060;
    constexpr vaddr buffers = 0x800BE9C8, parity = 0x800BE9C0, limit = 0x800BEBA4, overlay_models = 0x80090058;
    uint32_t written = 0;
    neighbours.fake(view_routine, [&](uint8_t*, recomp_context* ctx) {
        EXPECT_EQ(read_u32(fe::run_phase), 0x09000000u);
        ctx->r2 = ctx->r4 + written;
    });
    // The current frame's buffer is the second one; 400 commands of it are
    // the hook's to use before the reserve.
    write_u32(buffers, 0x80200000);
    write_u32(buffers + 4, 0x80300000);
    write_u8(parity, 1);
    write_u32(limit, 400);
    // 390 of the 400 commands are taken, so ten commands, or 80 bytes, fit exactly. 88 bytes go
    // one command over and the result falls back to this address.
    const vaddr cursor = 0x80300000 + 8 * 390;
    write_u32(fe::view_routines + 4 * 3, view_routine);
    struct Case {
        uint8_t screen;
        uint32_t written;
        vaddr result;
        bool models_cleared;
    };
    const Case cases[] = {
        {0, 0, cursor, false},            // play's entry is 0: the cursor passes through
        {3, 80, cursor + 80, true},       // up to the limit: kept
        {3, 88, cursor, true},            // one command past it: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << int{c.screen} << " writes " << c.written);
        neighbours.clear_calls();
        write_u8(fe::screen, c.screen);
        write_u32(overlay_models, 0x80450000);
        written = c.written;
        EXPECT_EQ(U32(call(game::frontend_view_hook, cursor)), c.result);
        EXPECT_EQ(neighbours.count(view_routine), c.screen == 3 ? 1u : 0u);
        // The pointer is cleared when the screen has a routine, also when the output is dropped. A
        // screen without a routine leaves it as it was.
        EXPECT_EQ(read_u32(overlay_models), c.models_cleared ? 0u : 0x80450000u);
        EXPECT_EQ(read_u32(fe::run_phase), 0u);
    }
}

TEST_F(FrontEndScreens, TheSoundModeOptionPicksTheOutputMode) {
    neighbours.fake(game::fn::audio_output_mode_set);
    // Option 2 gives mode 1 and option 0 gives mode 2. Options 1 and 3 both give mode 4, so 3 is
    // treated like 1 and not rejected.
    for (const auto& [option, mode] : {std::pair{2, 1u}, std::pair{0, 2u}, std::pair{1, 4u}, std::pair{3, 4u}}) {
        neighbours.clear_calls();
        write_u8(fe::options + 9, static_cast<uint8_t>(option));
        call(game::frontend_sound_mode_apply);
        const auto calls = neighbours.calls_to(game::fn::audio_output_mode_set);
        ASSERT_EQ(calls.size(), 1u) << option;
        EXPECT_EQ(calls[0].u32("mode"), mode) << option;
    }
}


TEST_F(FrontEndScreens, TheDemoOverlayFadesItsPanelAndTheRecordingsEnd) {
    using Pair = std::pair<uint32_t, uint32_t>;
    const vaddr list = 0x80300000;
    // The panels and the sprite set-up pass the list through and are
    // recorded as (descriptor, centre, grid) lines.
    // A panel leaves one no-op command holding its descriptor, so each
    // panel's place among the colours shows.
    std::vector<std::vector<int32_t>> panels;
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t* rdram, recomp_context* ctx) {
        const auto c = neighbours.calls_to(game::fn::frontend_panel_draw).back();
        panels.push_back({static_cast<int32_t>(c.address("header")), static_cast<int32_t>(c.u32("centre_x")),
                          static_cast<int32_t>(c.u32("centre_y")), static_cast<int32_t>(c.u32("columns")),
                          static_cast<int32_t>(c.u32("rows"))});
        // An all-zero first word with the descriptor in the second takes the place of the panel's
        // real commands, so the list can be compared word by word without depending on how a panel
        // is drawn.
        game::write_u32(rdram, c.address("list"), 0);
        game::write_u32(rdram, c.address("list") + 4, c.address("header"));
        ctx->r2 = ctx->r4 + 8;
    });
    neighbours.fake(game::fn::sprite_begin, [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; });
    // Reads the list from its start up to the returned cursor as pairs of words, so extra or
    // missing commands show up as a difference in length.
    auto commands = [&](vaddr end) {
        std::vector<Pair> out;
        for (vaddr a = list; a < end; a += 8) out.emplace_back(read_u32(a), read_u32(a + 4));
        return out;
    };
    // The pulse ends up as the last byte of the highlight colour, which is why 0x20FF209C is
    // expected further down.
    write_u8(fe::pulse, 0x9C);
    write_u32(fe::current_room, 33);
    EXPECT_EQ(U32(call(game::demo_overlay_view, list)), list) << "the title room draws nothing";
    write_u32(fe::current_room, 12);
    struct Case {
        int32_t timer, index;
        uint32_t alpha;  // 0: the large panel is left out
        uint8_t fade;
    };
    // The large panel gains 8 of alpha a tick: 80 at 10, and 256 held at 255 at 32. Later it falls
    // from 254 at 301 to 0 at 428, about 2 a tick. The fade level goes from 0 at entry 474 through
    // 95 at 480 to 255 at 490.
    const Case cases[] = {
        {10, 100, 80, 0}, {32, 474, 255, 0}, {301, 480, 254, 95}, {428, 490, 0, 255}, {500, 499, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.timer << " entry " << c.index);
        neighbours.clear_calls();
        panels.clear();
        write_u32(fe::room_timer, static_cast<uint32_t>(c.timer));
        write_u32(0x800E0A74, static_cast<uint32_t>(c.index));
        const vaddr end = U32(call(game::demo_overlay_view, list));
        std::vector<Pair> expected{{0xDE000000, 0x80090028}};
        std::vector<std::vector<int32_t>> expected_panels;
        // At alpha 0 both the colour command and the panel must be missing. An invisible panel
        // left in the list would fail the comparison.
        if (c.alpha != 0) {
            expected.push_back({0xFB000000, 0xFFFFFF00 | c.alpha});
            expected.push_back({0, 0x800917F8});
            expected_panels.push_back({static_cast<int32_t>(0x800917F8), 146, 99, 5, 6});
        }
        expected.push_back({0xFB000000, 0xFFFFFFFF});
        expected.push_back({0, 0x80091804});
        expected.push_back({0xFCFFD3FF, 0xFFA6FF7F});
        expected.push_back({0xFB000000, 0x20FF209C});
        expected.push_back({0, 0x80091810});
        expected_panels.push_back({static_cast<int32_t>(0x80091804), 146, 203, 5, 2});
        expected_panels.push_back({static_cast<int32_t>(0x80091810), 146, 203, 5, 2});
        EXPECT_EQ(commands(end), expected);
        EXPECT_EQ(panels, expected_panels);
        EXPECT_EQ(neighbours.count(game::fn::sprite_begin), 1u);
        EXPECT_EQ(read_u8(fe::fade_level), c.fade);
    }
    // The pulsing panel: its highlight is the pulse times the panel's alpha.
    for (const auto& [timer, alpha, highlight] : {std::tuple{0, 0u, 0u}, std::tuple{20, 80u, 0x31u}, std::tuple{64, 255u, 0x9Cu}}) {
        panels.clear();
        write_u32(fe::room_timer, static_cast<uint32_t>(timer));
        const vaddr end = U32(call(game::pulse_panel_view, list));
        EXPECT_EQ(commands(end), (std::vector<Pair>{{0xDE000000, 0x80090028}, {0xFB000000, 0xFFFFFF00 | alpha},
                                                   {0, 0x8009181C}, {0xE7000000, 0}, {0xFCFFD3FF, 0xFFA6FF7F},
                                                   {0xFB000000, 0xFF802000 | highlight}, {0, 0x80091828}}))
            << timer;
        EXPECT_EQ(panels, (std::vector<std::vector<int32_t>>{{static_cast<int32_t>(0x8009181C), 146, 108, 8, 3},
                                                            {static_cast<int32_t>(0x80091828), 146, 108, 8, 3}}));
    }
}

} // namespace
