// Dialogue boxes: messages and their lines, the life of a box over frames,
// pads and owner requests, placement on the screen and drawing within the
// display-list budget.
#include <cmath>
#include <tuple>

#include "dialogue_box_fixture.h"
#include "game/modes/frame_lists.h"

namespace test {
namespace {

namespace db = game::dialogue_box_record;
namespace dd = game::dialogue_data;
namespace mf = game::message_flag;
namespace mr = game::message_record;
namespace ds = game::dialogue_state;

constexpr uint16_t pad_a = dd::button_a, pad_b = dd::button_b;

class DialogueBoxes : public DialogueBoxFixture {
protected:
    // Runs the box until line `n` is shown and its shown event has run,
    // moving on with owner requests.
    void show_line(int n) {
        // Reaching the shown state and running the shown event take separate frames, hence the
        // extra frame() after each wait.
        frames_until(ds::shown);
        frame();
        for (int i = 0; i < n; i++) {
            call(game::dialogue_box_advance, box_at);
            // The advance request is only noted in the record's flags. This frame acts on it and
            // leaves the shown state; without it the wait below would see the old line still shown
            // and return after no frames.
            frame();
            frames_until(ds::shown);
            frame();
        }
    }
    std::string line_text() {
        std::string s;
        // Reads through the box's own pointer, so it tells which line the box has chosen and not
        // merely what the planted text holds.
        for (game::vaddr p = read_u32(box_at + db::line_text); read_u8(p) != 0; p++) s.push_back(static_cast<char>(read_u8(p)));
        return s;
    }
    // A balloon shown on its only line, ready to draw.
    void shown_box(uint32_t record_flags) {
        plant_record(record_flags, "AB");
        create();
        show_line(0);
        // Drops what was recorded so far, so a test that draws next can compare counts and
        // positions for that one draw.
        sprites.clear();
        texts.clear();
        loads.clear();
    }
};

// Counting also edits the text in place: each 0xBD byte becomes a zero, while a line break inside
// a line stays. An empty text still counts as one line.
TEST_F(DialogueBoxes, LinesAreCountedAndSeparatorsTurnedIntoTerminators) {
    const struct {
        std::string text;
        uint32_t lines;
    } cases[] = {{"", 1}, {"A", 1}, {"A\xBD" "B", 2}, {"AB\xBD" "C\nD\xBD" "E", 3}};
    for (const auto& c : cases) {
        plant_record(0, c.text);
        EXPECT_EQ(U32(call(game::message_count_lines, text_at)), c.lines) << c.text;
        for (size_t i = 0; i < c.text.size(); i++) {
            // The comparison uses the untouched std::string as the reference, since the copy in
            // console memory has been changed by the count.
            EXPECT_EQ(read_u8(text_at + static_cast<uint32_t>(i)), c.text[i] == '\xBD' ? 0 : static_cast<uint8_t>(c.text[i]));
        }
    }
}

// Creation and the fade to a further line reach the two message routines
// through their entries, so what a mod puts there is what the box shows.
TEST_F(DialogueBoxes, LinesAreCountedAndFoundThroughTheirEntries) {
    plant_record(0, "A\xBD" "B");
    // The three replacement lines lie outside the planted text and hold other letters, so "X" or
    // "YZ" can come only from the faked routine. The count of 3 likewise differs from the two
    // lines really planted.
    const game::vaddr first = text_at + 0x40, second = text_at + 0x50, third = text_at + 0x60;
    write_bytes(first, {'X', 0});
    write_bytes(second, {'Y', 'Z', 0});
    write_bytes(third, {'W', 0});
    neighbours.fake(game::fn::message_count_lines, 3u);
    neighbours.fake(game::fn::message_line_text, [&](uint8_t*, recomp_context* c) {
        const uint32_t line = neighbours.last(game::fn::message_line_text).u32("line");
        c->r2 = line == 0 ? first : line == 1 ? second : third;
    });
    create();
    ASSERT_EQ(neighbours.calls_to(game::fn::message_count_lines).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::message_count_lines)[0].address("text"), text_at);
    EXPECT_EQ(read_u8(text_at + 1), 0xBDu) << "the separator is the counting routine's to turn";
    EXPECT_EQ(line_count(), 3u);
    EXPECT_EQ(line_text(), "X");
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::message_line_text)) {
        EXPECT_EQ(c.address("record"), record_at);
        EXPECT_EQ(c.u32("kind"), 2u);
    }
    // The three counted lines are measured, then line 0 is the current one.
    EXPECT_EQ(neighbours.calls_to(game::fn::message_line_text).size(), 4u);
    show_line(1);
    EXPECT_EQ(line_text(), "YZ");
    EXPECT_EQ(neighbours.last(game::fn::message_line_text).u32("line"), 1u);
}

// Follows a two-line message from creation to its end. The speaker's byte starts at 0 and the
// camera flag at 1, so the change made by opening and the one made by closing can both be seen.
TEST_F(DialogueBoxes, AGivenTextIsShownLineByLineWithItsEventsAndThenCloses) {
    plant_record(mf::buttons | 0x1, "A\xBD" "B");
    write_u8(speaker_byte(speaker), 0);
    write_u16(camera_at + dd::camera_shot_flag, 1);
    ASSERT_EQ(create(), box_at);
    // The four bytes read as one big-endian word: 'A', 0, 'B', 0. Creation has therefore already
    // turned the separator into a terminator.
    EXPECT_EQ(read_u32(text_at), 0x41004200u);
    EXPECT_EQ(line_count(), 2u);
    EXPECT_EQ(read_u8(speaker_byte(speaker)), 1u);
    EXPECT_EQ(read_u8(record_at + mr::creator_byte), 7u);

    EXPECT_EQ(frames_until(ds::shown), 12);  // open over 4 frames, settle over 4, text fade the rest
    frame();
    EXPECT_EQ(line_text(), "A");
    frame(pad_a);
    EXPECT_EQ(state(), ds::fade_out);
    frames_until(ds::shown);
    frame();
    EXPECT_EQ(line_text(), "B");
    frame(pad_a);
    frames_until(ds::ended);

    const std::vector<std::pair<int32_t, uint32_t>> expected = {{0, 32}, {0, 16}, {1, 32}, {0, 0}};
    ASSERT_EQ(events.size(), expected.size());
    const uint32_t flag_of[] = {mf::line_shown_event, mf::new_line_event, mf::line_shown_event, mf::closing_event};
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].line, expected[i].first) << i;
        EXPECT_EQ(events[i].state, expected[i].second) << i;
        EXPECT_EQ(events[i].flags, flag_of[i]) << "exactly one event flag during call " << i;
    }
    // Ending destroys the object once and undoes what the box had marked: the line count, the
    // speaker's byte, the camera flag and the event flags all return to zero.
    EXPECT_EQ(destroyed(), 1u);
    EXPECT_EQ(line_count(), 0u);
    EXPECT_EQ(read_u8(speaker_byte(speaker)), 0u);
    EXPECT_EQ(read_u16(camera_at + dd::camera_shot_flag), 0u);
    EXPECT_EQ(flags() & mf::events, 0u);
}

// A frame of 1.5 steps' time whose whole steps are 2 (a half step carried
// in): the timers lose the steps, the progress grows by the rate times the
// time, so a timer counted by one or a progress grown by the steps fails.
TEST_F(DialogueBoxes, TimersCountTheStepsAndTheProgressTheTime) {
    write_u8(dd::frame_steps, 2);
    write_f32(dd::frame_time, 1.5f);
    plant_record(0, "A");
    create();
    struct Row {
        uint8_t state;
        float progress;
        int16_t timer_a, timer_b;
        uint8_t alpha;
    };
    // With a rate of 0.5 and a time of 1.5 the progress grows by 0.75 a frame, and the second
    // growth to 1.5 is cut to 1.0. The text alpha follows timer_b out of 10: at 8 left it is 255 x
    // 2 / 10 = 51, at 6 left 102. The display time starts at the 100 set by plant_record.
    const Row opening[] = {
        {ds::opening, 0.0f, 0, 0, 0},
        {ds::opening, 0.75f, 0, 0, 0},           // not past 0.75: the text fade waits
        {ds::settle, 1.0f, 180, 8, 51},          // armed at 10, two steps gone
        {ds::settle, 1.0f, 90, 6, 102},          // 45 a step
        {ds::fade_in, 1.0f, 0, 4, 153},
        {ds::fade_in, 1.0f, 0, 2, 204},
        {ds::shown, 1.0f, 100, 0, 255},
        {ds::shown, 1.0f, 98, 0, 255},           // the display time counts by the steps too
    };
    // The text fades back by timer_a out of 10, so 8 left gives 204. The shrink then takes 0.25 x
    // 1.5 = 0.375 a frame: 1.0, 0.625, 0.25, and the next frame falls to -0.125.
    const Row closing[] = {
        {ds::fade_out, 1.0f, 10, 0, 255},
        {ds::fade_out, 1.0f, 8, 0, 204},
        {ds::fade_out, 1.0f, 6, 0, 153},
        {ds::fade_out, 1.0f, 4, 0, 102},
        {ds::fade_out, 1.0f, 2, 0, 51},
        {ds::closing, 1.0f, 0, 5, 0},
        {ds::closing, 0.625f, 0, 5, 0},          // 0.25 times the time
        {ds::closing, 0.25f, 0, 5, 0},
    };
    // The parameter is a reference to an array of exactly 8 rows, so a table with another number
    // of rows does not compile instead of being checked in part.
    auto run = [&](const Row(&rows)[8], const char* phase) {
        for (size_t i = 0; i < 8; i++) {
            frame();
            const Row& r = rows[i];
            EXPECT_EQ(state(), r.state) << phase << " frame " << i;
            EXPECT_FLOAT_EQ(read_f32(box_at + db::progress), r.progress) << phase << " frame " << i;
            EXPECT_EQ(static_cast<int16_t>(read_u16(box_at + db::timer_a)), r.timer_a) << phase << " frame " << i;
            EXPECT_EQ(static_cast<int16_t>(read_u16(box_at + db::timer_b)), r.timer_b) << phase << " frame " << i;
            EXPECT_EQ(read_u8(box_at + db::text_alpha), r.alpha) << phase << " frame " << i;
        }
    };
    run(opening, "opening");
    // The message has a single line, so advancing leaves nothing further to show and the fade
    // leads into closing.
    call(game::dialogue_box_advance, box_at);
    run(closing, "closing");
    EXPECT_EQ(destroyed(), 0u);
    // The last table row still has a progress of 0.25 and a live box; this extra frame takes it
    // below zero.
    frame();
    EXPECT_EQ(destroyed(), 1u) << "the progress drops below 0";
}

TEST_F(DialogueBoxes, TheBoxIsSizedFromItsLargestSingleLine) {
    // The two factors differ from each other and from 1.0, so a swapped or forgotten factor
    // changes the result. Bubble style gives the same text a box 7 wider and 3.5 higher.
    write_f32(dd::box_width_factor, 2.0f);
    write_f32(dd::box_height_factor, 0.5f);
    // Line one 60 wide and 12 high, line two 40 wide and 24 high.
    for (const auto& [flags, width, height] : {std::tuple{0u, 138.0f, 21.0f}, std::tuple{mf::bubble_style, 145.0f, 24.5f}}) {
        plant_record(flags, "AAAAAA\xBD" "AAAA\nA");
        create();
        EXPECT_FLOAT_EQ(read_f32(box_at + db::width), width) << flags;
        EXPECT_FLOAT_EQ(read_f32(box_at + db::height), height) << flags;
    }
}

// Bank entries are 8 bytes apart. Ids below 256 are looked up in bank A, and id 256 + 3 is entry 3
// of bank B. In a bank record the text field is not an address but another entry number of the
// same bank: record_a names entry 7, which leads to text_a.
TEST_F(DialogueBoxes, BankMessagesAndTheirLinesAreFoundPastPadding) {
    constexpr game::vaddr record_a = 0x80214000, record_b = 0x80214100, text_a = 0x80215000, text_b = 0x80215100;
    write_u32(dd::message_bank_a, bank_a);
    write_u32(dd::message_bank_b, bank_b);
    write_u32(bank_a + 8 * 5, record_a);
    write_u32(bank_a + 8 * 7, text_a);
    write_u32(bank_b + 8 * 3, record_b);
    write_u32(bank_b + 8 * 4, text_b);
    write_u32(record_a + mr::text, 7);
    write_u8(record_a + mr::line_count, 2);
    write_u32(record_b + mr::text, 4);
    write_u8(record_b + mr::line_count, 1);
    // "AB" is followed by three zeros: its terminator and two bytes of padding. The second line
    // starts after them, at offset 5, and a search that took each zero as the end of a line would
    // stop too early.
    write_bytes(text_a, {'A', 'B', 0, 0, 0, 'C', 'D', 0});
    write_bytes(text_b, {'E', 0});

    // A record address of 0 makes the box look the message up by its id.
    ASSERT_EQ(create(5, 0), box_at);
    EXPECT_EQ(read_u8(box_at + db::bank_kind), 0u);
    EXPECT_EQ(line_text(), "AB");
    EXPECT_EQ(U32(call(game::message_line_text, record_a, 1u, 0u)), text_a + 5);
    // A bank record asked past its count stops at its last counted line.
    EXPECT_EQ(U32(call(game::message_line_text, record_a, 9u, 0u)), text_a + 5);
    // The index is signed: 0xFFFFFFFF is -1 and yields the first line, as a box does whose index
    // has been set back for a replay.
    EXPECT_EQ(U32(call(game::message_line_text, record_a, 0xFFFFFFFFu, 0u)), text_a);

    ASSERT_EQ(create(256 + 3, 0), box_at);
    EXPECT_EQ(read_u8(box_at + db::bank_kind), 1u);
    EXPECT_EQ(read_u32(box_at + db::record), record_b);
    EXPECT_EQ(line_text(), "E");
}

TEST_F(DialogueBoxes, AGivenTextWithFewerLinesThanCountedStopsAtItsTerminator) {
    // An empty line makes the count one more than the lines there are.
    plant_record(0, "A\xBD\xBD" "B");
    // The planted bytes are 'A', separator, separator, 'B' and the terminator at offset 4. The
    // letters written right behind it would be found by a search that ran past the end of the
    // text.
    write_bytes(text_at + 5, {'X', 'Y', 0});
    create();
    ASSERT_EQ(line_count(), 3u);
    // The empty line is passed over as if it were padding, so index 1 finds "B" at offset 3. Index
    // 2 has no text left and stays on the terminator at offset 4, which reads as an empty line.
    EXPECT_EQ(U32(call(game::message_line_text, record_at, 1u, 2u)), text_at + 3);
    EXPECT_EQ(U32(call(game::message_line_text, record_at, 2u, 2u)), text_at + 4);
}

TEST_F(DialogueBoxes, ButtonsOnAShownLine) {
    const struct {
        const char* name;
        uint32_t flags;
        int line;
        uint16_t pad;
        int32_t stream;
        uint8_t input_off;
        bool advances;
        int8_t index_after;
    } cases[] = {
        {"A advances", mf::buttons, 0, pad_a, 0, 0, true, 0},
        {"B skips the remaining lines", mf::buttons, 0, pad_b, 0, 0, true, 3},
        {"B does not skip with 0x40", mf::buttons | mf::b_no_skip, 0, pad_b, 0, 0, false, 0},
        {"input off", mf::buttons, 0, pad_a, 0, 1, false, 0},
        {"buttons not allowed", 0, 0, pad_a, 0, 0, false, 0},
        {"replay: B on the last line", mf::buttons | mf::replay_on_last, 2, pad_b, 0, 0, true, -1},
        {"replay: A on the last line ends", mf::buttons | mf::replay_on_last, 2, pad_a, 0, 0, true, 2},
        {"replay: B before the last line skips", mf::buttons | mf::replay_on_last, 0, pad_b, 0, 0, true, 3},
        {"speech wait, stream stopped", mf::buttons | mf::wait_for_speech, 0, pad_a, 0, 0, true, 0},
        {"speech wait, playing", mf::buttons | mf::wait_for_speech, 0, pad_a, 1, 0, false, 0},
        {"speech wait, paused", mf::buttons | mf::wait_for_speech, 0, pad_a, 2, 0, false, 0},
        {"speech wait, starting", mf::buttons | mf::wait_for_speech, 0, pad_a, 5, 0, false, 0},
        {"speech wait, paused starting", mf::buttons | mf::wait_for_speech, 0, pad_a, 6, 0, false, 0},
        {"speech wait, resuming", mf::buttons | mf::wait_for_speech, 0, pad_a, 7, 0, false, 0},
        {"speech ignored without 0x20", mf::buttons, 0, pad_a, 1, 0, true, 0},
    };
    for (const auto& c : cases) {
        plant_record(c.flags, "A\xBD" "B\xBD" "C");
        create();
        show_line(c.line);
        // A value other than zero makes the reset visible: of these cases, those that start a
        // replay put the clip index back to 0, and the others leave the 5.
        write_u8(dd::talk_clip_index, 5);
        stream_state = c.stream;
        // The input byte is set only now, because create() clears it.
        write_u8(box_at + db::input_off, c.input_off);
        frame(c.pad);
        EXPECT_EQ(state(), c.advances ? ds::fade_out : ds::shown) << c.name;
        EXPECT_EQ(line_index(), c.index_after) << c.name;
        EXPECT_EQ(read_u8(dd::talk_clip_index), c.index_after == -1 ? 0u : 5u) << c.name;
        // Put back so that the next case's box is created and brought to its line with a stopped
        // stream.
        stream_state = 0;
    }
}

TEST_F(DialogueBoxes, AReplayShowsTheFirstLineAgain) {
    plant_record(mf::buttons | mf::replay_on_last, "A\xBD" "B");
    create();
    show_line(1);
    frame(pad_b);
    frames_until(ds::shown);
    EXPECT_EQ(line_text(), "A");
    EXPECT_EQ(line_index(), 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().line, -1);
    EXPECT_EQ(events.back().state, 16u);
}

TEST_F(DialogueBoxes, OwnerRequests) {
    // A request made while opening waits for the first shown frame.
    plant_record(0, "A\xBD" "B");
    create();
    frame();
    // The request returns the box it was given, or 0 when it refuses, as the checks at the end of
    // this test show.
    EXPECT_EQ(U32(call(game::dialogue_box_advance, box_at)), box_at);
    frames_until(ds::shown);
    // No frame of the opening has used up the request; the first frame in the shown state does.
    EXPECT_TRUE(flags() & mf::advance_request);
    frame();
    EXPECT_EQ(state(), ds::fade_out);

    // Hold: the request and a button are consumed and lost.
    plant_record(mf::buttons | mf::hold, "A\xBD" "B");
    create();
    show_line(0);
    call(game::dialogue_box_advance, box_at);
    // The request and the button arrive in the same frame, and neither moves a held box. The
    // request flag is cleared all the same, so releasing the hold later would not bring it back.
    frame(pad_a);
    EXPECT_EQ(state(), ds::shown);
    EXPECT_EQ(flags() & mf::advance_request, 0u);

    // Objects that are not dialogue boxes are left alone.
    write_u8(box_at, 0x50);
    EXPECT_EQ(U32(call(game::dialogue_box_advance, box_at)), 0u);
    EXPECT_EQ(U32(call(game::dialogue_box_advance_instant, 0u)), 0u);
    call(game::dialogue_box_close, box_at);
    call(game::dialogue_box_destroy, box_at);
    EXPECT_EQ(flags() & mf::advance_request, 0u);
    EXPECT_EQ(destroyed(), 0u);
}

// Closing moves the line index to the count, here 3, so no line is left after the current one. The
// fade-in still runs to its end and its event fires; then the closing event follows directly, with
// no new-line event between them.
TEST_F(DialogueBoxes, CloseWhileALineFadesInFinishesTheFadeThenCloses) {
    plant_record(0, "A\xBD" "B\xBD" "C");
    create();
    frames_until(ds::fade_in);
    call(game::dialogue_box_close, box_at);
    frames_until(ds::ended);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].line, 3) << "the shown event reports the line count";
    EXPECT_EQ(events[0].state, 32u);
    EXPECT_EQ(events[1].state, 0u);
    EXPECT_EQ(events[1].flags, mf::closing_event);
    EXPECT_EQ(destroyed(), 1u);
    EXPECT_EQ(line_count(), 0u);
}

// In instant mode the index may pass the last line: here it becomes 1 with a count of 1, and the
// box stays open at full text alpha. The 20 further frames show that it does not end by itself;
// closing clears the instant flag, and only then does the box run to its end.
TEST_F(DialogueBoxes, AnInstantAdvancePastTheLastLineShowsItAgainUntilClosed) {
    plant_record(0, "A");
    create();
    show_line(0);
    call(game::dialogue_box_advance_instant, box_at);
    frame();
    frame();
    EXPECT_EQ(state(), ds::shown);
    EXPECT_EQ(read_u8(box_at + db::text_alpha), 255u);
    EXPECT_EQ(events.back().line, 1);
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(state(), ds::shown);
    EXPECT_EQ(destroyed(), 0u);

    call(game::dialogue_box_close, box_at);
    EXPECT_EQ(flags() & mf::instant, 0u);
    frames_until(ds::ended);
    EXPECT_EQ(destroyed(), 1u);
}

TEST_F(DialogueBoxes, ABalloonShrinksForFourFramesAndABubbleBoxFadesItsPieces) {
    plant_record(0, "A");
    create();
    show_line(0);
    call(game::dialogue_box_advance, box_at);
    frame();
    frames_until(ds::closing);
    // The progress falls by 0.25 a frame. At exactly 0.0 the box still exists, and it is destroyed
    // on the frame that would go below zero.
    for (float progress : {0.75f, 0.5f, 0.25f, 0.0f}) {
        frame();
        EXPECT_FLOAT_EQ(read_f32(box_at + db::progress), progress);
        EXPECT_EQ(destroyed(), 0u);
    }
    frame();
    EXPECT_EQ(destroyed(), 1u);

    // Sets the destroy count back to zero; frames_until would otherwise stop at once because of
    // the balloon that has just ended.
    neighbours.clear_calls();
    plant_record(mf::bubble_style, "A");
    create();
    frame();
    EXPECT_EQ(state(), ds::pieces);
    EXPECT_EQ(read_u8(box_at + db::visible), 1u);
    // Small bubble, middle bubble, body: four steps each to 170.
    for (uint32_t piece : {2u, 1u, 0u}) {
        for (int i = 0; i < 4; i++) frame();
        EXPECT_EQ(read_u8(box_at + db::piece_alpha[piece]), 170u) << piece;
    }
    EXPECT_EQ(state(), ds::fade_in);
    show_line(0);
    call(game::dialogue_box_advance, box_at);
    frame();
    frames_until(ds::closing);
    // A bubble box closes by alpha and not by size: 17 is lost each frame while the progress stays
    // at 1.0, and the frame after alpha 17 destroys it.
    for (uint8_t alpha : {68, 51, 34, 17}) {
        frame();
        EXPECT_EQ(read_u8(box_at + db::piece_alpha[0]), alpha);
    }
    EXPECT_FLOAT_EQ(read_f32(box_at + db::progress), 1.0f);
    frame();
    EXPECT_EQ(destroyed(), 1u);
}

// SetUp has a cutscene running, so the flag is cleared here. The box then ends on its first frame
// by a shorter way: the line count is cleared, but the callback is not called and the speaker's
// byte keeps the 1 written at creation.
TEST_F(DialogueBoxes, ACutsceneOnlyBoxEndsOutsideACutsceneWithoutItsCallback) {
    plant_record(0, "A");
    write_u8(record_at + mr::cutscene_only, 1);
    write_u8(dd::cutscene_flag, 0);
    create();
    frame();
    EXPECT_EQ(destroyed(), 1u);
    EXPECT_EQ(line_count(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(read_u8(speaker_byte(speaker)), 1u);
}

TEST_F(DialogueBoxes, CreationThatFailsOrNamesNoSpeakerSlotWritesNothingOutside) {
    plant_record(0, "A");
    create_fails = true;
    // The speaker's byte starts at 0, so the 1 that a successful creation would write could not go
    // unnoticed.
    write_u8(speaker_byte(speaker), 0);
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(read_u8(record_at + mr::speaker), 0u);
    EXPECT_EQ(read_u8(speaker_byte(speaker)), 0u);

    // A speaker slot past the character array: neither opening nor closing
    // writes where its byte would be.
    create_fails = false;
    for (uint8_t slot : {26, 200}) {
        // 0xAA differs both from the 1 written on opening and from the 0 written on closing, so
        // either write would show.
        write_u8(speaker_byte(slot), 0xAA);
        plant_record(0, "A");
        create(0, record_at, slot);
        show_line(0);
        call(game::dialogue_box_close, box_at);
        frames_until(ds::ended);
        EXPECT_EQ(read_u8(speaker_byte(slot)), 0xAAu) << int{slot};
    }
}

// The tail angle is (70 x t + 55) x 0.01, where t is the third fraction after scaling, held
// between 0 and 1. So -0.4 scales to -0.2 and gives 0.55, 3.4 scales to 1.7 and gives 1.25, and
// 1.0 scales to 0.5 and gives 0.90.
TEST_F(DialogueBoxes, ScreenPlacementFollowsItsFractionsAndLimitsTheTail) {
    write_f32(dd::screen_angle_unit, 0.01f);
    write_f32(dd::fraction_scale, 0.5f);  // every fraction is scaled by it first
    plant_record(mf::screen_placed, "A");
    // The record holds the addresses of the three floats and not their values, so a new value
    // takes effect the next time the box is placed.
    for (uint32_t i = 0; i < 3; i++) write_u32(record_at + mr::screen_floats[i], screen_floats + 4 * i);
    create();
    for (const auto& [fz, angle] : {std::pair{-0.4f, 0.55f}, {3.4f, 1.25f}, {1.0f, 0.90f}}) {
        write_f32(screen_floats, 0.1234f);
        write_f32(screen_floats + 4, 0.25f);
        write_f32(screen_floats + 8, fz);
        call(game::dialogue_box_place, box_at);
        EXPECT_FLOAT_EQ(read_f32(box_at + db::tail_angle), angle) << fz;
        EXPECT_FLOAT_EQ(read_f32(box_at + db::anchor_x), 0.1234f * 0.5f * 320.0f) << "unclamped: the fraction stays";
        // The second fraction counts up from the bottom of the viewport: 240 x (1 - 0.25 x 0.5) =
        // 210.
        EXPECT_FLOAT_EQ(read_f32(box_at + db::anchor_y), 210.0f);
        EXPECT_FLOAT_EQ(read_f32(box_at + db::draw_x), read_f32(box_at + db::anchor_x));
    }
}

// The text centre lies off the anchor along the tail angle, less the tail's
// share of the box (a quarter of its width, half its height, each in the
// tail sprite's units and truncated); only x is truncated.
TEST_F(DialogueBoxes, TheTextCentreSitsOffTheAnchorAlongTheTailAngle) {
    write_f32(dd::screen_angle_unit, 0.01f);
    write_f32(dd::fraction_scale, 0.5f);
    write_f32(dd::text_x_angle, 0.3f);
    write_f32(dd::text_x_scale, 1.25f);
    write_f32(dd::text_y_angle, -0.6f);
    write_f32(dd::text_y_scale, 0.75f);
    plant_record(mf::screen_placed, "A");
    for (uint32_t i = 0; i < 3; i++) write_u32(record_at + mr::screen_floats[i], screen_floats + 4 * i);
    // The anchor follows from these: 0.75 x 0.5 x 320 = 120 across and 240 x (1 - 0.4 x 0.5) = 192
    // down.
    write_f32(screen_floats, 0.75f);
    write_f32(screen_floats + 4, 0.4f);
    write_f32(screen_floats + 8, 1.0f);  // tail angle 0.9
    create();
    // Tail shares: 150 / 64 x 16 x 0.25 = 9.375 -> 9 across, 45 / 32 x 16 x 0.5 = 11.25 -> 11 down.
    write_f32(box_at + db::width, 150.0f);
    write_f32(box_at + db::height, 45.0f);
    call(game::dialogue_box_place, box_at);
    ASSERT_FLOAT_EQ(read_f32(box_at + db::anchor_x), 120.0f);
    ASSERT_FLOAT_EQ(read_f32(box_at + db::anchor_y), 192.0f);
    // cos(1.2) x 150 x 0.5 x 1.25 + 120 - 9 = 144.97; sin(0.3) x 45 x 0.5 x 0.75 + 192 - 11 = 185.987.
    EXPECT_FLOAT_EQ(read_f32(box_at + db::text_x), 144.0f);
    EXPECT_NEAR(read_f32(box_at + db::text_y), 185.9869f, 1e-3);
}

TEST_F(DialogueBoxes, WorldPlacementFoldsTheSpeakersFacingOnce) {
    const struct {
        float relative, t;
    } cases[] = {{0, 0.5f}, {90, 0.0f}, {135, 0.25f}, {200, 20.0f / 180.0f + 0.5f}};
    const game::vaddr facing = dd::characters + game::character_record::size * speaker + dd::character_facing;
    write_f32(camera_at + dd::camera_yaw, 30.0f);
    for (const auto& c : cases) {
        // Each case needs a new box, because a world-placed box keeps its first placement, as the
        // second half of the test checks.
        plant_record(0, "A");
        create();
        // The 180 and the yaw of 30 are added back so that the table can state the angle relative
        // to the camera.
        write_f32(facing, c.relative + 180.0f + 30.0f);
        call(game::dialogue_box_place, box_at);
        EXPECT_NEAR(read_f32(box_at + db::tail_angle), 70.0f * c.t + 55.0f, 1e-4) << c.relative;
        EXPECT_EQ(read_f32(box_at + db::anchor_x), 100.0f);
        EXPECT_EQ(read_f32(box_at + db::anchor_y), 80.0f);
    }
    // Neither the speaker nor the camera moves the box once placed.
    project_x = 200.0f;
    write_f32(facing, 0.0f);
    call(game::dialogue_box_place, box_at);
    EXPECT_EQ(read_f32(box_at + db::anchor_x), 100.0f);
    EXPECT_NEAR(read_f32(box_at + db::tail_angle), 70.0f * (20.0f / 180.0f + 0.5f) + 55.0f, 1e-4);

    // A speaker seen below the viewport: the box is pulled up to its bottom
    // edge and keeps its across position.
    project_x = 100.0f;
    project_y = 235.0f;
    plant_record(0, "A");
    create();
    call(game::dialogue_box_place, box_at);
    EXPECT_EQ(read_f32(box_at + db::anchor_x), 100.0f);
    EXPECT_EQ(read_f32(box_at + db::anchor_y), 230.0f);
}

TEST_F(DialogueBoxes, TheClampKeepsTheBoxInsideTheViewport) {
    const struct {
        const char* name;
        float width, height, progress, x, y, x_after, y_after;
        float edge;  // top and left edge
    } cases[] = {
        {"taller than the viewport: top at the top edge", 10, 300, 1, 160, 150, 160, 310, 10},
        {"below the bottom edge", 10, 20, 1, 160, 235, 160, 230, 10},
        {"wider than the viewport: left edge", 400, 20, 0, 160, 100, 210, 100, 10},
        {"fractions are truncated", 0, 0, 0, 10.7f, -3.5f, 10, -3, -20},
        {"progress 0 ignores the tail and the angle", 100, 20, 0, 300, 100, 260, 100, 10},
        {"full progress moves the box centre", 100, 20, 1, 300, 100, 191, 100, 10},
    };
    // The centre's angle term: cos(tail angle + 0.25) x half width x 1.5 x progress.
    write_f32(dd::clamp_angle, 0.25f);
    write_f32(dd::clamp_scale, 1.5f);
    plant_record(0, "A");
    create();
    for (const auto& c : cases) {
        write_f32(viewport_at + 0x24, c.edge);
        write_f32(viewport_at + 0x2C, c.edge);
        write_f32(box_at + db::width, c.width);
        write_f32(box_at + db::height, c.height);
        write_f32(box_at + db::progress, c.progress);
        write_f32(box_at + db::tail_angle, -0.25f);  // with the angle offset the cosine is 1
        write_f32(box_at + db::anchor_x, c.x);
        write_f32(box_at + db::anchor_y, c.y);
        call(game::dialogue_box_clamp, box_at, box_at + db::anchor_x, box_at + db::anchor_y, 0u);
        EXPECT_FLOAT_EQ(read_f32(box_at + db::anchor_x), c.x_after) << c.name;
        EXPECT_FLOAT_EQ(read_f32(box_at + db::anchor_y), c.y_after) << c.name;
    }
}

TEST_F(DialogueBoxes, NothingIsDrawnWhileHiddenOrTransparent) {
    shown_box(0);
    write_u8(dd::overlay_opacity, 0);
    // The list is entered 16 bytes in, so the test sees that the same end comes back and not
    // simply the start of the list. The two conditions are tried one at a time, with the opacity
    // restored before the box is hidden.
    EXPECT_EQ(draw(list_a + 16), list_a + 16);
    write_u8(dd::overlay_opacity, 255);
    write_u8(box_at + db::visible, 0);
    EXPECT_EQ(draw(list_a + 16), list_a + 16);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(read_u32(list_a + 16), 0u);
}

// The alphas are listed in drawing order: shadow body, shadow tail, colour tail, colour body. The
// shadow has 64 at full opacity and 32 at half. Dark boxes leave out the two shadow draws but
// still load the sprites, so there are 4 loads for 2 draws.
TEST_F(DialogueBoxes, PassesTakeTheirAlphaAndColourFromTheOpacityAndFlags) {
    const struct {
        const char* name;
        uint32_t flags;
        uint8_t opacity;
        std::vector<uint8_t> alphas;  // every sprite draw
        uint8_t red;                  // of the colour pass
        uint8_t text_rgb;
        float text_shift;
    } cases[] = {
        {"balloon", 0, 255, {64, 64, 255, 255}, 0x20, 0, 1},
        {"half opacity", 0, 127, {32, 32, 127, 127}, 0x20, 0, 1},
        {"dark: no shadow draws, black at 0x55", mf::dark, 255, {0x55, 0x55}, 0, 0, 0},
        {"white text", mf::white_text, 255, {64, 64, 255, 255}, 0x20, 255, 1},
        {"white over dark", mf::white_text | mf::dark, 255, {0x55, 0x55}, 0, 255, 1},
    };
    for (const auto& c : cases) {
        shown_box(c.flags);
        write_u8(dd::overlay_opacity, c.opacity);
        draw();
        EXPECT_EQ(loads.size(), 4u) << c.name << ": the shadow pass loads its sprites all the same";
        for (const test::DeclaredCall& load : neighbours.calls_to(game::fn::sprite_draw)) {
            EXPECT_EQ(load.words({"frame", "tmem", "tile", "s_offset", "clamp", "tag"}),
                      (std::vector<uint32_t>{0, 0, 0, 0, 2, 3})) << c.name;
        }
        ASSERT_EQ(sprites.size(), c.alphas.size()) << c.name;
        for (size_t i = 0; i < sprites.size(); i++) EXPECT_EQ(sprites[i].alpha, c.alphas[i]) << c.name << " " << i;
        // The last sprite drawn is the body of the colour pass, so it carries the record's red,
        // 0x20 from plant_record, or 0 for a dark box.
        EXPECT_EQ(sprites.back().red, c.red) << c.name;
        EXPECT_EQ(sprites.back().header, dd::body_sprite) << c.name;
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].row, "AB");
        EXPECT_EQ(texts[0].red, c.text_rgb) << c.name;
        EXPECT_EQ(texts[0].alpha, c.opacity) << c.name;
        // Text starts half a line left of the text centre. It is moved one unit to the right
        // except for black text on a dark box.
        const float x0 = read_f32(box_at + db::text_x) - read_f32(box_at + db::half_line_w);
        EXPECT_FLOAT_EQ(texts[0].x, x0 + c.text_shift) << c.name;
    }
}

// A balloon three quarters open (progress 0.75) at tail angle 1.2, box 150 x 45,
// anchor (140.25, 95.5): the shadow pass draws body and tail with the
// shadow scales, the colour pass the tail with its own scales and the body
// with the body scales. Each factor, limit and side constant differs, so a
// swapped pair, a lost progress factor or the wrong side fails.
TEST_F(DialogueBoxes, ABalloonsPassesPlaceScaleAndFlipEachSprite) {
    // These replace the 1.0 that SetUp put in the slots, after which each expected number can be
    // traced back to one constant.
    const std::pair<uint32_t, float> constants[] = {
        {0x800A6D5C, 3000.0f}, {0x800A6D60, 5000.0f},  // shadow scales
        {0x800A6D64, 0.2f},    {0x800A6D68, 1.1f},     // body centre x: angle offset, factor
        {0x800A6D6C, -0.7f},   {0x800A6D70, 0.9f},     // body centre y
        {0x800A6D74, 2.0f},    {0x800A6D78, 1.0f}, {0x800A6D7C, 1.5f},  // shadow flips: 1
        {0x800A6D90, 1.0f},                            // shadow tail: right of the anchor
        {0x800A6D94, 1.0f},    {0x800A6D98, 1.3f}, {0x800A6D9C, 2.0f},  // colour flips: 2
        {0x800A6DA0, 6000.0f}, {0x800A6DA4, 2000.0f},  // tail scales
        {0x800A6DAC, 1.0f},    {0x800A6DB0, 1.5f},     // colour tail sides: alternate right, plain left
        {0x800A6DB4, 2500.0f}, {0x800A6DB8, 3500.0f},  // body scales
    };
    for (const auto& [at, value] : constants) write_f32(at, value);
    // Tail offsets: 150 / 64 x 16 x 0.25 x 0.75 = 7.03125 and 45 / 32 x 16 x 0.5 x 0.75 = 8.4375.
    // Body centre: cos(1.4) x 150 x 0.5 x 1.1 x 0.75 + 140.25 - 7.03125 = 143.7354,
    //              sin(0.5) x 45 x 0.5 x 0.9 x 0.75 + 95.5 - 8.4375 = 94.3438.
    const float body_x = 143.7354f, body_y = 94.3438f;
    // The shadow body lies 5 right of and 5 above the exact body centre, while the colour body is
    // drawn at the truncated centre. The shadow tail is at 140.25 + 7.03125 - 2.5 across and 95.5
    // - 8.4375 - 2.5 down. The colour fields are left at zero and are not compared.
    const SpriteDraw shadow_body{dd::body_sprite, body_x + 5, body_y - 5, 10582, 5390, 64, 0},
        shadow_tail{dd::tail_sprite, 144.78125f, 84.5625f, 10582, 5390, 64, 1},
        colour_body{dd::body_sprite, 143.0f, 94.0f, 8789, 3691, 255, 2};
    const struct {
        const char* name;
        uint32_t flags;
        SpriteDraw colour_tail;
    } cases[] = {
        {"balloon: tail left of the anchor", 0, {dd::tail_sprite, 133.21875f, 87.0625f, 10546, 2109, 255, 2}},
        {"alternate tail: right of it", mf::alternate_tail,
         {dd::alternate_tail_sprite, 147.28125f, 87.0625f, 10546, 2109, 255, 2}},
    };
    for (const auto& c : cases) {
        shown_box(c.flags);
        // The fields are written straight into a box already shown, and it is drawn with no update
        // in between that could work them out again.
        write_f32(box_at + db::width, 150.0f);
        write_f32(box_at + db::height, 45.0f);
        write_f32(box_at + db::progress, 0.75f);
        write_f32(box_at + db::tail_angle, 1.2f);
        write_f32(box_at + db::draw_x, 140.25f);
        write_f32(box_at + db::draw_y, 95.5f);
        draw();
        EXPECT_NEAR(read_f32(box_at + db::body_x), body_x, 1e-3) << c.name;
        EXPECT_NEAR(read_f32(box_at + db::body_y), body_y, 1e-3) << c.name;
        const SpriteDraw expected[] = {shadow_body, shadow_tail, c.colour_tail, colour_body};
        ASSERT_EQ(sprites.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; i++) {
            const SpriteDraw& e = expected[i];
            const SpriteDraw& d = sprites[i];
            SCOPED_TRACE(std::string(c.name) + ", sprite " + std::to_string(i));
            EXPECT_EQ(d.header, e.header);
            EXPECT_NEAR(d.x, e.x, 1e-3);
            EXPECT_NEAR(d.y, e.y, 1e-3);
            EXPECT_EQ(std::pair(d.scale_x, d.scale_y), std::pair(e.scale_x, e.scale_y));
            EXPECT_EQ(d.alpha, e.alpha);
            EXPECT_EQ(d.flips, e.flips);
        }
    }
}

// The middle bubble moves part of the way to its target on each draw, and only the shadow pass
// moves it; the colour pass uses the position reached. The small bubble sits on the anchor, its
// shadow 2.5 left of and above it, at half the middle bubble's scale.
TEST_F(DialogueBoxes, BubblesEaseInTheShadowPassAndSitOnTheAnchorInTheColourPass) {
    shown_box(mf::bubble_style);
    write_f32(0x800A6D84, 0.5f);  // easing to the right
    write_f32(0x800A6D80, 0.0f);  // the tail angle lies right of this
    // Starting from 0 with a factor of 0.5, one draw must bring the bubble to half of its target,
    // ax + tx.
    write_f32(box_at + db::bubble_x, 0.0f);
    const float ax = read_f32(box_at + db::draw_x), ay = read_f32(box_at + db::draw_y);
    const float tx = read_f32(box_at + db::width) / 64.0f * 16.0f * 0.25f;
    draw();
    ASSERT_EQ(sprites.size(), 6u);  // shadow: body, middle, small; colour: middle, small, body
    EXPECT_FLOAT_EQ(sprites[1].x, (ax + tx) * 0.5f);
    EXPECT_FLOAT_EQ(sprites[3].x, sprites[1].x);
    EXPECT_FLOAT_EQ(sprites[2].x, ax - 2.5f);
    EXPECT_FLOAT_EQ(sprites[2].y, ay - 2.5f);
    EXPECT_FLOAT_EQ(sprites[4].x, ax);
    EXPECT_EQ(sprites[2].scale_x, sprites[1].scale_x / 2);
    // The shadow scales the piece's own alpha: 170 x 64 / 255 is 42 in whole numbers.
    EXPECT_EQ(sprites[1].alpha, 170 * 64 / 255);
    EXPECT_EQ(sprites[3].alpha, 170);
}

// The sprites are all or nothing: if either pass goes over the limit, the end returned is the one
// passed in. The text is a separate step, and when it finds no room the finished sprites stay.
TEST_F(DialogueBoxes, AFullDisplayListDropsTheWholeBoxOrOnlyItsText) {
    shown_box(0);
    const game::vaddr full_end = draw();
    // Four loads and four draws make 8 of the 14 commands. A limit of 13 is thus one short, and 14
    // is just enough for the sprites.
    ASSERT_EQ(full_end, list_a + 8 * 16);  // 14 sprite and mode commands, the text set-up, one row
    const struct {
        int32_t limit;
        game::vaddr result;
        size_t texts;
    } cases[] = {
        {1, list_a, 0},           // the first check fails: nothing stays
        {13, list_a, 0},          // the colour pass passes the limit
        {14, list_a + 8 * 14, 0}, // the sprites fit, the text does not
        {16, full_end, 1},
    };
    for (const auto& c : cases) {
        texts.clear();
        write_u32(game::frame_data::dl_command_limit, static_cast<uint32_t>(c.limit));
        EXPECT_EQ(draw(), c.result) << c.limit;
        EXPECT_EQ(texts.size(), c.texts) << c.limit;
    }
}

// A row lies below the previous one by its own height plus the previous row's depth. "C" therefore
// comes at 12 + 3 = 15, while the empty row after "A" adds no height and comes at 3. The first row
// is not moved.
TEST_F(DialogueBoxes, TextRowsStepDownByTheirHeightAndDepth) {
    const struct {
        const char* name;
        std::string line;
        uint32_t flags;
        std::vector<std::pair<std::string, float>> rows;  // text and y offset
        float x_shift;
    } cases[] = {
        {"leading break skipped", "\nAB\nC", 0, {{"AB", 0}, {"C", 12 + 3}}, 1},
        {"trailing break gives an empty row", "A\n", 0, {{"A", 0}, {"", 3}}, 1},  // "" measures 0 high
        {"rows centred", "AB", mf::centre_rows, {{"AB", 0}}, 30 - 10 - 1 + 1},
        {"a long row is cut to the buffer", std::string(100, 'A'), 0, {{std::string(83, 'A'), 0}}, 1},
    };
    shown_box(0);
    for (const auto& c : cases) {
        texts.clear();
        write_u32(record_at + mr::flags, c.flags);
        game::write_bytes(rdram, text_at, c.line.c_str(), c.line.size() + 1);
        write_u32(box_at + db::line_text, text_at);
        write_f32(box_at + db::text_x, 100.0f);
        write_f32(box_at + db::text_y, 50.0f);
        write_f32(box_at + db::half_line_w, 30.0f);
        write_f32(box_at + db::half_line_h, 6.0f);
        // The text routine is called directly, so the centre and half sizes above are used as
        // written: rows start at 100 - 30 = 70 across and 50 - 6 = 44 down.
        call(game::dialogue_box_draw_text, list_a, box_at, 1u, 2u, 3u, 200u);
        ASSERT_EQ(texts.size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < texts.size(); i++) {
            EXPECT_EQ(texts[i].row, c.rows[i].first) << c.name;
            // The count passed along is the length of the row as drawn, so it is 83 for the row
            // that was cut and 0 for the empty one.
            EXPECT_EQ(texts[i].count, static_cast<int32_t>(c.rows[i].first.size())) << c.name;
            EXPECT_FLOAT_EQ(texts[i].y, 44.0f + c.rows[i].second) << c.name;
            EXPECT_FLOAT_EQ(texts[i].x, 70.0f + c.x_shift) << c.name;
        }
    }
}

} // namespace
} // namespace test
