// The end of a multiplayer round: the fade-out and its deferred action, the
// choice of the results room, the menu or the results after a shared first
// place, the results screen's placing, texts and play-again or quit choice,
// and the way back to the menu.
#include <array>

#include "game/audio/sound_channels.h"
#include "game/dialogue/speech.h"
#include "game/hud/text_queue.h"
#include "game/hud/time_displays.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "menus/frontend_fixture.h"

namespace {

namespace m = game::match;
namespace fe = game::frontend;
namespace re = game::round_end_state;

// Seeds emulated memory, calls one game function and reads back the bytes it left, while
// neighbours records the calls it makes to faked functions. SetUp leaves a multiplayer match of
// two humans and one computer player. Memory lasts from one case of a loop to the next, so each
// loop rewrites the fields it later checks.
class RoundEnd : public test::FrontEndFixture {
protected:
    // Function addresses that a case expects to find in the word at fe::deferred_action; 0 there
    // means that nothing was deferred.
    static constexpr uint32_t finish_action = game::fn::mp_round_finish.address,
                              quit_action = game::fn::pause_quit_to_frontend.address,
                              restart_action = game::fn::game_round_start.address,
                              menu_action = game::fn::frontend_back_to_menu.address;
    // Base of the player-state records that the shots test plants, 0x400 bytes apart.
    static constexpr game::vaddr states = 0x80330000;
    // What the faked voice_stream_get_state returns. The fake reads it at call time through the
    // captured this, so a test can change it after SetUp has run.
    int32_t voice = 0;

    void SetUp() override {
        FrontEndFixture::SetUp();
        started();
        neighbours.fake_all(game::fn::sound_play, game::fn::print_text_cont, game::fn::text_set_pen,
                            game::fn::hud_print_time, game::fn::voice_stream_set_volume);
        neighbours.fake(game::fn::voice_stream_get_state,
                        [this](uint8_t*, recomp_context* ctx) { ctx->r2 = static_cast<gpr>(voice); });
        write_u8(m::multiplayer_room, 1);
        // The first list gives controllers, where -2 marks a computer player, and the second gives
        // sides. Here participants 0 and 1 are humans on sides 0 and 1, and the computer plays
        // side 2.
        participants({0, 1, -2}, {0, 1, 2});
    }
    // Kind k with its team layout and results field, chosen on the front end.
    void kind(uint8_t k, int8_t layout, int8_t results) {
        // The kind's record is found by index times record size. Layout and results are signed
        // bytes in the game, so the casts keep the bit pattern: -1 is stored as 0xFF.
        const game::vaddr r = m::game_kind_table + m::kind_record_size * k;
        write_u8(r + m::kind_team_layout, static_cast<uint8_t>(layout));
        write_u8(r + re::results_field, static_cast<uint8_t>(results));
        write_u8(record + m::game_kind, k);
    }
    // Fills entry e of the results-room table, the entry that a kind's results field selects. An
    // entry is 4 bytes: the room as a halfword, then the entrance for a win and the one for a
    // loss. Entry 2 thus covers bytes 8 to 11.
    void results_room(uint32_t e, int16_t room, int8_t won, int8_t lost) {
        write_u16(re::results_rooms + 4 * e, static_cast<uint16_t>(room));
        write_u8(re::results_rooms + 4 * e + 2, static_cast<uint8_t>(won));
        write_u8(re::results_rooms + 4 * e + 3, static_cast<uint8_t>(lost));
    }
    // Writes one place byte per listed side, starting at side 0. Bytes past the end of the list
    // keep their old values.
    void places(std::initializer_list<int8_t> p) {
        uint32_t i = 0;
        for (int8_t v : p) write_u8(m::round_places + i++, static_cast<uint8_t>(v));
    }
    // The front-end bank with the place names "1st" to "4th" where the
    // results look them up (text 93 + place).
    void place_names() {
        // The index is an array of string addresses. Its 100 entries first point at the same
        // string, so a lookup of an unrelated text still finds a valid address.
        constexpr game::vaddr index = 0x80320000, names = 0x80321000;
        for (uint32_t k = 0; k < 100; k++) write_u32(index + 4 * k, names);
        write_u32(index + 400, 0);
        const char* texts[] = {"1st", "2nd", "3rd", "4th"};
        for (uint32_t p = 0; p < 4; p++) {
            // Place 1 is text 94, hence the + 1 for p counting from 0. Place 2 reads entry 95,
            // which points at names + 8, "2nd".
            write_u32(index + 4 * (93 + 1 + p), names + 8 * p);
            // Four bytes take the three letters and the closing zero, which text_at needs in order
            // to stop.
            for (uint32_t i = 0; i < 4; i++) write_u8(names + 8 * p + i, static_cast<uint8_t>(texts[p][i]));
        }
        write_u32(game::frontend_bank::texts, index);
    }
    // Reads a zero-terminated string out of emulated memory. A null address gives an empty string,
    // not a read at address 0.
    std::string text_at(game::vaddr at) {
        std::string out;
        while (at != 0 && read_u8(at) != 0) out += static_cast<char>(read_u8(at++));
        return out;
    }
    // The results screen keeps its state in the byte called place_request, so tests enter a state
    // by writing that byte and check a transition by reading it back.
    uint8_t state() { return read_u8(fe::place_request); }
    uint8_t page() { return read_u8(record + game::frontend_record::mp_step); }
    // The rooms asked for through a mode request this frame (-1 none).
    int32_t requested_room() {
        // With several requests the last one counts. Calls are recorded until clear_calls, so a
        // test clears them before the step it wants to look at.
        const auto calls = neighbours.calls_to(game::fn::func_1501C730);
        return calls.empty() ? -1 : static_cast<int32_t>(calls.back().u32("room"));
    }
    // One results frame with these buttons and controller 1's stick x.
    void results_frame(uint16_t buttons = 0, int8_t x = 0) {
        // Buttons and stick are rewritten on each call, so input does not linger from the frame
        // before. The recorded calls are cleared first, which makes later counts and text lists
        // belong to this one frame.
        write_u16(fe::buttons, buttons);
        write_u8(0x800BE91A, static_cast<uint8_t>(x));
        neighbours.clear_calls();
        call(game::mp_results_screen);
    }
    // Pairs the x position with the first stack argument of each print_text call, in drawing
    // order. For the result lines that argument is the text number; for the race places it is the
    // address of a string.
    std::vector<std::pair<uint32_t, uint32_t>> texts() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) out.emplace_back(c.u32("x"), c.raw().stack[0]);
        return out;
    }
    bool printed_format(uint32_t format) {
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == format) return true;
        }
        return false;
    }
};

// The results field decides where a multiplayer round goes: 2 defers the finish, -1 defers
// quitting to the front end, and -2 depends on the argument. With 5 it quits, with 0 it finishes
// inside the call and lands on screen 6. A single-player round goes to screen 4 and defers
// nothing.
TEST_F(RoundEnd, TheFadeOutLeadsToTheFinishTheMenuOrTheSpot) {
    struct Case {
        bool multiplayer;
        int8_t results;
        int8_t argument;
        uint8_t screen, page;
        uint32_t action;
        uint8_t results_state;  // after an immediate finish
    } cases[] = {
        {true, 2, 0, 7, 4, finish_action, 0},
        {true, -1, 0, 7, 3, quit_action, 0},
        {true, -2, 5, 7, 3, quit_action, 0},
        {true, -2, 0, 6, 4, finish_action, re::shown},  // finished at once, on the spot
        {false, 2, 0, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        write_u8(m::multiplayer_room, c.multiplayer ? 1 : 0);
        kind(3, 0, c.results);
        write_u8(record + game::frontend_record::mp_step, 0);
        write_u32(fe::deferred_action, 0);
        write_u8(fe::place_request, 0);
        // With all 16 bits set beforehand, the result shows exactly which ones are cleared: 0xFFFF
        // becomes 0xE35F, so the bits of 0x1CA0 are gone.
        write_u16(m::rule_flags, 0xFFFF);
        // A value other than 0 makes the timer's reset visible.
        write_u32(fe::room_timer, 77);
        neighbours.clear_calls();
        call(game::round_end, c.argument);
        EXPECT_EQ(read_u8(fe::screen), c.screen) << int(c.results) << "/" << int(c.argument);
        EXPECT_EQ(page(), c.page) << int(c.results);
        EXPECT_EQ(read_u32(fe::deferred_action), c.action) << int(c.results);
        EXPECT_EQ(state(), c.results_state);
        EXPECT_EQ(read_u32(fe::room_timer), 0u);
        // The masked rule flags and the stored argument are checked just for the rounds that fade
        // out; the immediate finish and the single-player round are left out.
        if (c.multiplayer && c.results_state == 0) {
            EXPECT_EQ(read_u16(m::rule_flags), 0xE35Fu);
            EXPECT_EQ(static_cast<int8_t>(read_u8(re::argument)), c.argument);
        }
        EXPECT_EQ(requested_room(), -1);  // the spot needs no room
    }
}

// Shots are copied from the player state that a character record points to into the 12-byte hit
// record of the same index, at offset 6. Humans 0 and 1 carry 17 and 18, so a mixed-up index would
// show.
TEST_F(RoundEnd, EachHumansShotsGoIntoItsHitRecord) {
    kind(3, 0, 2);
    for (uint32_t i = 0; i < 2; i++) {
        write_u32(m::character_records + game::character_record::size * i + m::char_player_state, states + 0x400 * i);
        write_u16(states + 0x400 * i + m::shots_fired, static_cast<uint16_t>(17 + i));
    }
    // A human without a player state keeps its record.
    write_u8(m::human_count, 3);
    // Human 2 has no state pointer planted. Its field lies at 12 * 2 + 6 = 30 bytes into the hit
    // records, and the 99 must survive the copy.
    write_u16(record + m::hit_records + 12 * 2 + 6, 99);
    call(game::round_end, 0);
    EXPECT_EQ(read_u16(record + m::hit_records + 6), 17u);
    EXPECT_EQ(read_u16(record + m::hit_records + 12 + 6), 18u);
    EXPECT_EQ(read_u16(record + m::hit_records + 24 + 6), 99u);
}

// A tie is looked for before the results field: places {1, 1, 3, 4} lead to the tie results in
// room 29 even with results -1. Layout -1 skips that check, so the same places go to room 60 from
// entry 2.
TEST_F(RoundEnd, TheFinishPicksTheResultsRoomUnlessFirstPlaceIsShared) {
    results_room(2, 60, 1, 2);
    struct Case {
        int8_t layout, results;
        std::array<int8_t, 4> side_places;
        uint8_t screen, results_state;
        int32_t room;
    } cases[] = {
        {0, 2, {1, 2, 3, 4}, 6, re::place, 60},
        {0, 2, {1, 1, 3, 4}, 6, re::shown_after_tie, 29},  // shared first place: results in the menu room
        {-1, 2, {1, 1, 3, 4}, 6, re::place, 60},           // free-for-all has no shared first place
        {0, -1, {1, 2, 3, 4}, 3, 0, 29},                   // no results room: straight to the menu
        {0, -1, {1, 1, 3, 4}, 6, re::shown_after_tie, 29},
    };
    for (const Case& c : cases) {
        kind(3, c.layout, c.results);
        places({c.side_places[0], c.side_places[1], c.side_places[2], c.side_places[3]});
        write_u8(fe::place_request, 0);
        // The counts start above 1 and the pause request is set, so that the resets to 1, 1 and 0
        // can be told from values that were there already.
        write_u8(m::player_count, 3);
        write_u8(m::human_count, 2);
        write_u8(game::pause_state::request, 1);
        neighbours.clear_calls();
        call(game::mp_round_finish);
        EXPECT_EQ(read_u8(fe::screen), c.screen) << int(c.layout) << int(c.results);
        EXPECT_EQ(state(), c.results_state) << int(c.layout) << int(c.results);
        EXPECT_EQ(requested_room(), c.room);
        EXPECT_EQ(read_u8(m::player_count), 1u);
        EXPECT_EQ(read_u8(m::human_count), 1u);
        EXPECT_EQ(read_u8(game::pause_state::request), 0u);
    }
}

// Entering picks between the two entrances of the room entry. For kind 0 with places {2, 1, 3},
// side 1 is first and human participant 1 plays it, so entrance 4 for a win is taken. Kind 4 sees
// the 2 in place 0 and takes 5.
TEST_F(RoundEnd, ThePlayerEntersTheResultsRoomByTheOutcome) {
    results_room(1, 61, 4, 5);
    struct Case {
        uint8_t game_kind;
        std::array<int8_t, 3> places;
        int32_t entrance;
    } cases[] = {
        {0, {2, 1, 3}, 4},  // kind 0: the side of a human (participant 1 plays side 1) came first
        {0, {2, 3, 1}, 5},  // only the computer's side came first
        {4, {2, 1, 3}, 5},  // other kinds look at place 0 alone
        {4, {1, 2, 3}, 4},
    };
    for (const Case& c : cases) {
        kind(c.game_kind, 0, 1);
        places({c.places[0], c.places[1], c.places[2]});
        // The state re::place lasts for one frame: that frame starts the scene and moves on to
        // waiting without printing a text.
        write_u8(fe::place_request, re::place);
        results_frame();
        const auto entered = neighbours.calls_to(game::fn::scene_start);
        ASSERT_EQ(entered.size(), 1u);
        EXPECT_EQ(entered[0].u32("room"), 61u);
        EXPECT_EQ(static_cast<int32_t>(entered[0].u32("scene")), c.entrance) << int(c.game_kind);
        EXPECT_EQ(state(), re::waiting);
        EXPECT_TRUE(texts().empty());
    }
}

// Waiting ends on the button word, not on the front end's input field: the first frame has input
// bits set and stays in waiting, the second has button 0x0001 and moves to shown.
TEST_F(RoundEnd, TheResultsWaitForAButtonThenFadeIn) {
    kind(3, 0, 1);
    write_u16(record + game::frontend_record::input, 0x20 | 0x10);
    results_frame();
    EXPECT_EQ(state(), re::waiting);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(read_u16(record + game::frontend_record::input), 0x10u);  // B is taken every frame
    // The text alpha starts at 200 so that the press can be seen to put it back to 0, from where
    // the fade-in climbs.
    write_u16(0x8008FDCC, 200);
    results_frame(0x0001);
    EXPECT_EQ(state(), re::shown);
    EXPECT_EQ(read_u16(0x8008FDCC), 0u);
    test::FrameStepper stepper(rdram, 30);
    std::vector<uint32_t> alphas;
    // The alpha is sampled after each frame. It rises by 120 a frame and is capped: 0, 120, 240,
    // then 255 in place of 360.
    stepper.run(3, [&] {
        results_frame();
        alphas.push_back(read_u16(0x8008FDCC));
    });
    EXPECT_EQ(alphas, (std::vector<uint32_t>{120, 240, 255}));
    EXPECT_EQ(read_u8(fe::dialogue_text_limit), 0u);
    EXPECT_EQ(read_u32(0x80390000 + 0x2C), 0u);  // only a tie moves the camera
    // Same screen, entered through the tie state. The camera word was still 0 after the ordinary
    // results, so the new value comes from this one frame.
    write_u8(fe::place_request, re::shown_after_tie);
    results_frame();
    EXPECT_EQ(read_u32(0x80390000 + 0x2C), 0x00080000u) << "the results after a tie";
}

// A tie prints one line, text 88. A lone human gets text 82 followed by 86 when their side is
// first, or 87 when it is not. With two humans the winning team is named by its colour, 80 for
// colour 4 and 78 for colour 2, followed by 86.
TEST_F(RoundEnd, TeamResultsNameTheTieTheLoneHumanOrTheWinningTeam) {
    struct Case {
        std::vector<int8_t> humans;  // controllers of participants 0.. (sides 0, 1, 2)
        std::array<int8_t, 4> side_places;
        int8_t colour;  // of the first side in first place
        std::vector<std::pair<uint32_t, uint32_t>> shown;  // (x, text)
    } cases[] = {
        {{0, 1}, {1, 1, 2, 3}, 0, {{148, 88}}},
        {{0, -2}, {1, 2, 3, 4}, 0, {{118, 82}, {178, 86}}},
        {{0, -2}, {2, 1, 3, 4}, 0, {{118, 82}, {178, 87}}},
        {{0, 1}, {2, 1, 3, 4}, 4, {{125, 80}, {204, 86}}},
        {{0, 1}, {2, 1, 3, 4}, 2, {{113, 78}, {183, 86}}},
    };
    for (const Case& c : cases) {
        kind(3, 0, 1);
        // The third participant stays a computer player, so a second controller of -2 leaves
        // participant 0 as the lone human.
        participants({c.humans[0], c.humans[1], -2}, {0, 1, 2});
        places({c.side_places[0], c.side_places[1], c.side_places[2], c.side_places[3]});
        // All four teams get the row's colour, so the expected team text does not depend on which
        // side wins.
        for (uint32_t s = 0; s < 4; s++) write_u8(m::team_colours + s, static_cast<uint8_t>(c.colour));
        write_u8(fe::place_request, re::shown);
        results_frame();
        auto shown = texts();
        // The title comes first and the choice's three texts last.
        ASSERT_EQ(shown.size(), c.shown.size() + 4);
        // Drops the title and the three choice texts, which leaves just the result lines. The size
        // assertion above has to come first, as a shorter list would make these iterators run past
        // each other.
        EXPECT_EQ(std::vector(shown.begin() + 1, shown.end() - 3), c.shown);
    }
}

// A listed human gets a place name and two times on one row: with place 2 that is "2nd", the total
// 5000 at x 138 and the best lap 1200 at x 188. The race kinds 11 and 12 behave alike here.
TEST_F(RoundEnd, RacesListEachHumansPlaceAndTimes) {
    for (uint8_t race : {11, 12}) {
        kind(race, -1, 1);
        participants({0, -2, 1}, {0, 1, 2});
        places({2, 1, 3});
        place_names();
        // Totals are words and best laps halfwords, hence the steps of 4 and 2 for participant 1.
        // The computer's 6000 and 1300 must not turn up in the printed times.
        write_u32(m::race_total_time, 5000);
        write_u16(m::race_best_lap, 1200);
        write_u32(m::race_total_time + 4, 6000);
        write_u16(m::race_best_lap + 2, 1300);
        write_u8(fe::place_request, re::shown);
        write_u8(fe::fade_level, 100);
        write_u8(fe::fade_speed, 8);
        results_frame();
        EXPECT_EQ(read_u8(fe::fade_level), 100u);  // races keep their own fade
        std::vector<std::array<uint32_t, 3>> times;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::hud_print_time)) times.push_back({c.u32("x"), c.u32("y"), c.u32("time")});
        // Participant 0 is human; 1 is a computer; 2 is past what the race tables hold.
        EXPECT_EQ(times, (std::vector<std::array<uint32_t, 3>>{{138, 72, 5000}, {188, 72, 1200}}));
        // Asserted first because the loop below checks nothing when no call used this format.
        ASSERT_TRUE(printed_format(0x800AB8D4));
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == 0x800AB8D4) {
                EXPECT_EQ(text_at(c.raw().stack[0]), "2nd");
            }
        }
    }
    // Other free-for-all kinds list nobody.
    kind(5, -1, 1);
    // The race frames leave the state and tables as they are, so shown is written again and the
    // race data is still in place when kind 5 ignores it.
    write_u8(fe::place_request, re::shown);
    results_frame();
    EXPECT_EQ(neighbours.count(game::fn::hud_print_time), 0u);
    EXPECT_FALSE(printed_format(0x800AB8D4));
}

// Cursor 0 plays again and cursor 1 goes to the menu; from shown_from_page cursor 1 switches to
// screen 3 with no deferred action. The time limit is exclusive: timer 2400 still waits, 2401
// quits without a button.
TEST_F(RoundEnd, TheChoicePlaysAgainQuitsOrTimesOut) {
    struct Case {
        int8_t stick;          // crossed once before confirming
        uint16_t buttons;
        int32_t timer;
        uint8_t entered_state;
        uint8_t screen;
        uint32_t action;
    } cases[] = {
        {0, 0x8000, 10, re::shown, 7, restart_action},
        {50, 0x8000, 10, re::shown, 7, menu_action},
        {50, 0x8000, 10, re::shown_from_page, 3, 0},
        {0, 0, 2401, re::shown, 7, menu_action},  // left untouched: quit
        {0, 0, 2400, re::shown, 0, 0},
    };
    for (const Case& c : cases) {
        kind(3, 0, 1);
        // Screen 0 stands for no choice made yet, which is how the last row and the check at the
        // end of the loop recognise an open choice.
        write_u8(fe::screen, 0);
        write_u32(fe::deferred_action, 0);
        write_u8(fe::menu_cursor, 0);
        // The remembered stick position must be cleared, or a stick pushed in the previous case
        // would count as still held and not move the cursor.
        write_u8(re::results_stick, 0);
        write_u8(fe::place_request, c.entered_state);
        write_u8(m::player_count, 3);
        write_u32(fe::room_timer, static_cast<uint32_t>(c.timer));
        if (c.stick != 0) {
            results_frame(0, c.stick);
            EXPECT_EQ(read_u8(fe::menu_cursor), 1u);
            EXPECT_EQ(sounds().at(0), 0x62Du);
            results_frame(0, c.stick);  // held: no second toggle
            EXPECT_EQ(read_u8(fe::menu_cursor), 1u);
        }
        // The stick stays pushed while the button is pressed, so the cursor is still on 1 when the
        // choice is read.
        results_frame(c.buttons, c.stick);
        EXPECT_EQ(read_u8(fe::screen), c.screen) << int(c.stick) << " " << c.timer;
        EXPECT_EQ(read_u32(fe::deferred_action), c.action) << int(c.stick) << " " << c.timer;
        // Making a choice returns the state to waiting, brings the player count from 3 to 1 and
        // sets the fade speed to 8.
        if (c.screen != 0) {
            EXPECT_EQ(state(), re::waiting);
            EXPECT_EQ(read_u8(m::player_count), 1u);
            EXPECT_EQ(read_u8(fe::fade_speed), 8u);
        }
    }
}

// Before the restart, removal_count humans are taken from the end of the human entries. Here 2
// drops controllers 2 and 3, the two computer entries move down from slots 4 and 5 to 2 and 3, and
// -1 fills the slots they leave.
TEST_F(RoundEnd, PlayingAgainTakesThePartnersOut) {
    kind(3, 0, 1);
    const std::array<int8_t, 16> before = {0, 1, 2, 3, -2, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < 16; i++) write_u8(m::participant_table + i, static_cast<uint8_t>(before[i]));
    write_u8(m::removal_count, 2);
    write_u8(fe::place_request, re::shown);
    results_frame(0x8000);
    EXPECT_EQ(read_u32(fe::deferred_action), restart_action);
    std::array<int8_t, 16> after{};
    for (uint32_t i = 0; i < 16; i++) after[i] = static_cast<int8_t>(read_u8(m::participant_table + i));
    EXPECT_EQ(after, (std::array<int8_t, 16>{0, 1, -2, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // The count is used up by the removal, so a further restart does not take players out again.
    EXPECT_EQ(read_u8(m::removal_count), 0u);
}

TEST_F(RoundEnd, TheSpeechIsMutedOnlyDuringAPlayingCutScene) {
    // The playing case has to run last: results_frame clears the recorded calls, and the check
    // after the loop reads the volume call of the final pass.
    for (int32_t playing : {0, 1}) {
        kind(3, 0, 1);
        voice = playing;
        write_u8(fe::cutscene_flag, 1);
        write_u8(fe::place_request, re::shown);
        results_frame(0x8000);
        EXPECT_EQ(neighbours.count(game::fn::voice_stream_set_volume), playing == 1 ? 1u : 0u);
    }
    EXPECT_EQ(neighbours.last(game::fn::voice_stream_set_volume).words({"volume", "fade"}),
              (std::vector<uint32_t>{0, 0x2DE0}))
        << "faded down to silence";
}

// The level drops by the fade speed of 8 per step. Kind 3 takes two steps in one call, 100 to 84,
// while race kind 11 takes one, 100 to 92.
TEST_F(RoundEnd, ThePageRunsTheFadeInTwiceAndTheWayBackAsksForTheMenuRoom) {
    struct Case {
        uint8_t game_kind;
        uint32_t fade_after;
    } cases[] = {{3, 84}, {11, 92}};
    for (const Case& c : cases) {
        kind(c.game_kind, 0, 1);
        write_u8(fe::fade_level, 100);
        write_u8(fe::fade_speed, 8);
        write_u8(fe::place_request, 0);
        call(game::results_page_direct);
        EXPECT_EQ(read_u8(fe::fade_level), c.fade_after);
        EXPECT_EQ(state(), re::waiting);
    }
    // State, alpha and controller entry are set to values that differ from those expected after
    // the way back. Entry 1 of the controller map must return from 0xFF to its own index.
    write_u8(fe::place_request, re::shown);
    write_u16(0x8008FDCC, 255);
    write_u8(m::controller_map + 1, 0xFF);
    neighbours.clear_calls();
    call(game::frontend_back_to_menu);
    EXPECT_EQ(requested_room(), 29);
    EXPECT_EQ(read_u8(fe::screen), 3u);
    EXPECT_EQ(state(), re::waiting);
    EXPECT_EQ(read_u16(0x8008FDCC), 0u);
    EXPECT_EQ(read_u8(m::controller_map + 1), 1u);
}

} // namespace
