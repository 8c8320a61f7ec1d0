/*
 * Runs a sequence reader over small hand-built tracks and compares the events, positions and
 * counts it leaves in console memory. A test encodes tracks with TrackBytes, places them as a
 * compact sequence and sets up a cursor on them; then it calls the reader and reads its records
 * back at fixed offsets. The tests of one fixture share its cursor record, its event record and
 * the address of the latest sequence. The reader also writes to the sequence data itself, at loop
 * ends, so table rows start from newly placed data.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "game/audio/records.h"
#include "game/audio/sequence_reader.h"
#include "support/audio_fixture.h"

namespace sequence_reader_test {

using namespace game::audio;
using game::vaddr;
using test::TrackBytes;
using Tracks = std::map<uint32_t, TrackBytes>;

// One event read back from console memory. Fields that the event's type does not fill stay 0, so
// an expected value can stop after the last field that matters: {last_end, 0} also demands zero
// status, data, word12 and tempo.
struct Event {
    uint16_t type;
    uint32_t ticks;
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t word12 = 0;  // note duration or loop value
    uint32_t tempo = 0;

    bool operator==(const Event&) const = default;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in Event's
// namespace. The casts to int keep the uint8_t fields from printing as characters. word12 prints
// in hex; std::dec comes back before tempo so that the stream is not left in hex for the next
// event's ticks.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{type " << e.type << ", ticks " << e.ticks << ", " << std::hex << int(e.status) << " " << int(e.data1)
        << " " << int(e.data2) << ", +12 " << e.word12 << ", tempo " << std::dec << e.tempo << "}";
}

class SequenceReader : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        seq = reserve(cseq::size);
        event = reserve(audio_event::size);
    }

    // Places a new copy of the tracks and points the existing cursor at it. cseq_init already
    // reads each valid track's first delta, so a direct cseq_read_byte afterwards begins behind
    // that delta. The address is also kept in data, for tests that look up bytes inside the
    // sequence.
    vaddr start(const Tracks& tracks, uint32_t division = 96) {
        data = place(test::compact_sequence(division, tracks));
        call(game::cseq_init, seq, data);
        return data;
    }

    // The cursor's next event, with the fields its type fills.
    Event next(uint32_t loops = 1) {
        // Clears what the previous event left in the shared record, so a field the reader skips
        // reads as 0 and not as an old value.
        for (uint32_t i = 0; i < audio_event::size; i += 4) write_u32(event + i, 0);
        call(game::seq_event_next, seq, event, loops);
        Event e{read_u16(event), read_u32(event + 4)};
        if (e.type == seq_event::midi || e.type == seq_event::tempo) {
            e.status = read_u8(event + 8);
            e.data1 = read_u8(event + 9);
            e.data2 = read_u8(event + 10);
        }
        // Only a note-on (0x9n) or a loop start has its word at +12 read. A program change keeps
        // word12 at 0 whatever the record holds there.
        if ((e.type == seq_event::midi && (e.status & 0xF0) == 0x90) || e.type == seq_event::loop_start) {
            e.word12 = read_u32(event + 12);
        }
        if (e.type == seq_event::tempo) {
            // The tempo is a 24-bit value, high byte at +11 and the rest at +12: 500000 is
            // 0x07A120, so 0x07 and 0xA120.
            e.tempo = uint32_t{read_u8(event + 11)} << 16 | read_u16(event + 12);
        }
        return e;
    }

    vaddr seq = 0, event = 0, data = 0;
};

constexpr uint16_t midi = seq_event::midi, tempo = seq_event::tempo, last_end = seq_event::sequence_end,
                   track_end = seq_event::track_end, loop_start = seq_event::loop_start,
                   loop_end = seq_event::loop_end;

// The low nibble of a status comes from the track's number, not from the data: 0x93 on track 5 is
// reported as 0x95. In the first row, delta(11) encodes the second note's duration, which has the
// same variable-length form as a delta. In the tempo row the two bytes after the tempo event come
// out with status 0, as a meta event leaves no running status. In the replay row, 0xFE 0x00 0x05
// 0x05 goes back five bytes from the escape and copies five: 00 90 3C 40 01, a whole delta and
// note.
TEST_F(SequenceReader, EventsOfTheWholeSequence) {
    const struct {
        const char* name;
        Tracks tracks;
        std::vector<Event> events;
    } rows[] = {
        {"running status on the track's channel",
         {{5, TrackBytes().delta(0).note(0x93, 0x3C, 0x40, 10).delta(2).bytes({0x3E, 0x41}).delta(11).delta(0).end()}},
         {{midi, 0, 0x95, 0x3C, 0x40, 10}, {midi, 2, 0x95, 0x3E, 0x41, 11}, {last_end, 0}}},
        {"program change and pressure take one data byte",
         {{2, TrackBytes().delta(0).bytes({0xC7, 0x05}).delta(3).bytes({0xD1, 0x22}).delta(1).end()}},
         {{midi, 0, 0xC2, 0x05, 0}, {midi, 3, 0xD2, 0x22, 0}, {last_end, 1}}},
        {"equal deltas: the lower track first, then 0; 19 before the last end's 4",
         {{3, TrackBytes().delta(10).note(0x90, 62, 64, 1).delta(5).end()},
          {1, TrackBytes().delta(10).note(0x90, 60, 64, 1).delta(5).end()}},
         {{midi, 10, 0x91, 60, 64, 1}, {midi, 0, 0x93, 62, 64, 1}, {track_end, 5}, {last_end, 0}}},
        {"tempo",
         {{0, TrackBytes().delta(4).tempo(500000).delta(0).bytes({0x40, 0x50}).delta(0).end()}},
         {{tempo, 4, 0xFF, 0x51, 0, 0, 500000}, {midi, 0, 0, 0x40, 0x50}, {last_end, 0}}},
        {"a delta across a back reference's end",
         // The reference copies the 0x81 of the first duration; the 0x00
         // after it completes the delta 128.
         {{0, TrackBytes().bytes({0x00, 0x90, 0x3C, 0x40, 0x81, 0x00, 0xFE, 0x00, 0x02, 0x01, 0x00, 0x90, 0x3E, 0x40,
                                   0x05, 0x00, 0xFF, 0x2F})}},
         {{midi, 0, 0x90, 0x3C, 0x40, 128}, {midi, 128, 0x90, 0x3E, 0x40, 5}, {last_end, 0}}},
        {"a reference replays a delta and a note",
         {{0, TrackBytes().bytes({0x00, 0x90, 0x3C, 0x40, 0x01, 0xFE, 0x00, 0x05, 0x05, 0x00, 0xFF, 0x2F})}},
         {{midi, 0, 0x90, 0x3C, 0x40, 1}, {midi, 0, 0x90, 0x3C, 0x40, 1}, {last_end, 0}}},
        {"loop start value",
         {{0, TrackBytes().delta(7).loop_start(3, 0x21).delta(0).end()}},
         {{loop_start, 7, 0, 0, 0, 0x0321}, {last_end, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.tracks);
        for (const Event& expected : row.events) EXPECT_EQ(next(), expected);
        // The last end must have cleared its track's bit too, which leaves no valid track.
        EXPECT_EQ(read_u32(seq + cseq::valid), 0u);
    }
}

// A meta event of another type leaves the event record as it was, its
// type included, and reads nothing past its type byte.
TEST_F(SequenceReader, AnUnknownMetaTypeLeavesTheEventAsItWas) {
    start({{4, TrackBytes().delta(0).bytes({0xFF, 0x01, 0x33, 0x44}).delta(0).end()}});
    // Every byte gets a nonzero value of its own, so that even a zero written by the reader would
    // show in the comparison.
    for (uint32_t i = 0; i < audio_event::size; i++) write_u8(event + i, static_cast<uint8_t>(0xA0 + i));
    const auto before = bytes_at(event, audio_event::size);
    EXPECT_EQ(call(game::seq_track_event, seq, 4, event, 1), 1);
    EXPECT_EQ(bytes_at(event, audio_event::size), before);
    // The track is still valid: an unknown meta event does not end it.
    EXPECT_EQ(read_u32(seq + cseq::valid), 1u << 4);
    EXPECT_EQ(call(game::cseq_read_byte, seq, 4), 0x33) << "the byte after the type is still to be read";
}

// A reference is 0xFE, a two-byte distance counted back from the escape, and a length. In the last
// row, distance 4 and length 3 copy the raw bytes AA FE FE; the copied FE FE is not folded into
// one FE again.
TEST_F(SequenceReader, BytesResolveBackReferences) {
    const struct {
        const char* name;
        TrackBytes track;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"0xFE 0xFE is one 0xFE", TrackBytes().bytes({0x10, 0xFE, 0xFE, 0x20}), {0x10, 0xFE, 0x20}},
        {"three bytes back, then on after the escape", TrackBytes().bytes({1, 2, 3, 0xFE, 0x00, 0x03, 0x03, 4}),
         {1, 2, 3, 1, 2, 3, 4}},
        {"copied bytes are data, 0xFE too", TrackBytes().bytes({0xAA, 0xFE, 0xFE, 0xBB, 0xFE, 0x00, 0x04, 0x03, 0xCC}),
         {0xAA, 0xFE, 0xBB, 0xAA, 0xFE, 0xFE, 0xCC}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first byte is the track's first delta, read by the set-up.
        TrackBytes whole = TrackBytes().delta(0);
        // The extra byte in front does not disturb the references, since their distances count
        // backwards from the escape.
        for (uint8_t b : row.track.data()) whole.bytes({b});
        start({{0, whole}});
        std::vector<uint8_t> read;
        for (size_t i = 0; i < row.bytes.size(); i++) read.push_back(static_cast<uint8_t>(call(game::cseq_read_byte, seq, 0)));
        EXPECT_EQ(read, row.bytes);
    }
}

TEST_F(SequenceReader, SetUpReadsTheValidTracksFirstDeltas) {
    start({{1, TrackBytes().delta(300).end()}, {14, TrackBytes().delta(2).end()}}, 480);
    EXPECT_EQ(read_u32(seq + cseq::data), data);
    EXPECT_EQ(read_u32(seq + cseq::valid), (1u << 1) | (1u << 14));
    EXPECT_EQ(read_u32(seq + cseq::ticks_next + 4 * 1), 300u);
    EXPECT_EQ(read_u32(seq + cseq::ticks_next + 4 * 14), 2u);
    // A track without data has a read position of 0.
    EXPECT_EQ(read_u32(seq + cseq::read_pos + 4 * 0), 0u);
    // The delta 300 takes two bytes, 0x82 0x2C, so the position is two past the track's start.
    EXPECT_EQ(read_u32(seq + cseq::read_pos + 4 * 1), data + test::track_offset({{1, {}}, {14, {}}}, 1) + 2);
    EXPECT_EQ(read_f32(seq + cseq::qn_per_tick), 1.0f / 480);
    EXPECT_EQ(read_u32(seq + cseq::delta_flag), 1u);
}

// A loop end jumps back while its running count, kept in the data, lasts.
TEST_F(SequenceReader, LoopEndsJumpBackWhileTheirCountLasts) {
    const struct {
        const char* name;
        uint8_t count, remaining;
        uint32_t loops;
        int notes;  // before the end; -1: still looping after 20
        uint8_t remaining_after;
    } rows[] = {
        {"three more times", 3, 3, 1, 4, 3},
        {"loops off: left at once, reset", 3, 2, 0, 1, 3},
        {"a spent count is reset and left", 3, 0, 1, 1, 3},
        {"255 loops for ever", 2, 255, 1, -1, 255},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TrackBytes track = TrackBytes().delta(0).loop_start(1, 0);
        // The jump target lies behind the loop start, at the note's delta. Later passes therefore
        // give a note and a loop end, but no second loop start event.
        const uint32_t body = track.size();
        track.delta(5).note(0x90, 60, 64, 1).delta(0);
        const uint32_t loop_end_at = track.size();
        track.loop_end(row.count, row.remaining, body).delta(0).end();
        start({{0, track}});
        EXPECT_EQ(next(row.loops), (Event{loop_start, 0, 0, 0, 0, 0x100}));
        int notes = 0;
        // The bound stops the endless row: 40 events alternate between note and loop end, which
        // gives 20 notes.
        for (int i = 0; i < 40; i++) {
            const Event e = next(row.loops);
            if (e.type == last_end) break;
            if (e.type == midi) {
                EXPECT_EQ(e.ticks, 5u);
                notes++;
            } else {
                EXPECT_EQ(e, (Event{loop_end, 0}));
            }
        }
        EXPECT_EQ(notes, row.notes < 0 ? 20 : row.notes);
        // The running count is the fourth byte of the loop end, hence + 3.
        const vaddr running = data + test::track_offset({{0, track}}, 0) + loop_end_at + 3;
        EXPECT_EQ(read_u8(running), row.remaining_after);
    }
}

// A marker holds the cursor as it was before the loop start's delta was read off. Its ticks are
// thus those of the event before: the first loop start 2 sounds at tick 10 but is stored with 5,
// and loop start 4 at 21 is stored with 20. This is why a restored marker gives the loop start
// again with its full delta.
TEST_F(SequenceReader, MarkersKeepTheFirstLoopStartAndReplayIt) {
    // Loop starts 2 (twice), 4 and 5 after a first note, one numbered 3 at
    // tick 0, which counts as not found.
    const Tracks tracks{
        {0, TrackBytes().delta(0).loop_start(3, 0).delta(5).note(0x90, 60, 64, 1)
                .delta(5).loop_start(2, 7).delta(5).note(0x90, 62, 64, 1)
                .delta(5).loop_start(2, 8).delta(1).loop_start(4, 0).delta(0).end()}};
    start(tracks);
    const vaddr markers = reserve(seq_location::size * 4);
    // A nonzero filler shows that the scan itself writes the 0 of a marker it does not find.
    for (uint32_t i = 0; i < 4; i++) write_u32(markers + seq_location::size * i + seq_location::ticks, 0xBAD);
    const auto before = bytes_at(seq, cseq::size);
    call(game::cseq_find_markers, seq, markers, 4, 2);  // markers 2, 3, 4, 5
    EXPECT_EQ(bytes_at(seq, cseq::size), before) << "the caller's cursor is not moved";
    const auto ticks_of = [&](uint32_t i) { return read_u32(markers + seq_location::size * i + seq_location::ticks); };
    EXPECT_EQ(ticks_of(0), 5u) << "the first loop start 2, after the note at 5";
    EXPECT_EQ(ticks_of(1), 0u) << "3 lies at tick 0";
    EXPECT_EQ(ticks_of(2), 20u);
    EXPECT_EQ(ticks_of(3), 0u) << "5 does not occur";

    // A restored marker replays its loop start and what follows.
    call(game::cseq_set_location, seq, markers);
    EXPECT_EQ(next(), (Event{loop_start, 5, 0, 0, 0, 0x0207}));
    EXPECT_EQ(next(), (Event{midi, 5, 0x90, 62, 64, 1}));
    // The cursor has moved on since the first restore, so this one must replace its position
    // completely.
    call(game::cseq_set_location, seq, markers + seq_location::size * 2);
    EXPECT_EQ(next(), (Event{loop_start, 1, 0, 0, 0, 0x0400}));
    EXPECT_EQ(next(), (Event{last_end, 0}));
}

// The scan reads with loops off, and each loop end it passes puts its
// running count, kept in the data, back to its count: a scan that has found
// every marker reads no further.
TEST_F(SequenceReader, AMarkerScanStopsAtItsLastMarker) {
    TrackBytes track = TrackBytes().delta(3).note(0x90, 62, 64, 1).delta(2).loop_start(2, 0);
    const uint32_t body = track.size();
    track.delta(2).note(0x90, 60, 64, 1).delta(0);
    const uint32_t loop_end_at = track.size();
    // The loop end starts with count 4 and running count 1. The two differ so that the byte tells
    // whether the scan passed it: 1 if not, 4 if so.
    track.loop_end(4, 1, body).delta(6).loop_start(3, 0).delta(0).end();
    const struct {
        const char* name;
        uint32_t count;
        uint8_t running_after;
    } rows[] = {
        {"the one marker asked for comes before the loop end", 1, 1},
        {"marker 3 comes after it", 2, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // New data for each row puts the running count back to 1 before the scan.
        start({{0, track}});
        const vaddr markers = reserve(seq_location::size * row.count);
        call(game::cseq_find_markers, seq, markers, row.count, 2);
        EXPECT_EQ(read_u32(markers + seq_location::ticks), 3u);
        const vaddr running = data + test::track_offset({{0, track}}, 0) + loop_end_at + 3;
        EXPECT_EQ(read_u8(running), row.running_after);
    }
}

TEST_F(SequenceReader, AMarkerScanEndsWhenItsOnlyTrackLeavesRam) {
    // Track 0's offset leads outside console RAM: the reader ends the track
    // without an end-of-sequence event, and the scan must end with it.
    const Tracks tracks{{0, TrackBytes().delta(0).loop_start(2, 0).delta(0).end()}};
    auto bytes = test::compact_sequence(96, tracks);
    // The sequence begins with track 0's offset, which becomes 0x7F7F7F7F. The patch has to come
    // before the data is placed and the cursor set up, so start() cannot be used here.
    for (uint32_t i = 0; i < 4; i++) bytes[i] = 0x7F;
    data = place(bytes);
    call(game::cseq_init, seq, data);
    const vaddr markers = reserve(seq_location::size);
    write_u32(markers + seq_location::ticks, 0xBAD);
    call(game::cseq_find_markers, seq, markers, 1, 2);
    EXPECT_EQ(read_u32(markers + seq_location::ticks), 0u) << "the marker stays empty";
}

// Asking for the delta twice must not subtract twice. After the event at 7, track 2's delta of 12
// has 5 left, and a second call still gives 5. Once that event is read, track 2's next delta of 1
// is less than the 15 left on track 0.
TEST_F(SequenceReader, NextDeltaTakesTheLastDeltaOffOnce) {
    start({{0, TrackBytes().delta(7).note(0x90, 60, 64, 1).delta(20).end()},
           {2, TrackBytes().delta(12).note(0x92, 61, 64, 1).delta(1).end()}});
    const vaddr out = reserve(4);
    const auto delta = [&] {
        // The filler keeps a result of the previous call from passing as a new one.
        write_u32(out, 0xFFFF);
        EXPECT_EQ(call(game::cseq_next_delta, seq, out), 1);
        return read_u32(out);
    };
    EXPECT_EQ(delta(), 7u);
    EXPECT_EQ(delta(), 7u);
    EXPECT_EQ(next().ticks, 7u);
    EXPECT_EQ(delta(), 5u);
    EXPECT_EQ(delta(), 5u);
    EXPECT_EQ(next(), (Event{midi, 5, 0x92, 61, 64, 1}));
    EXPECT_EQ(delta(), 1u);

    start({});
    write_u32(out, 0x1234);
    EXPECT_EQ(call(game::cseq_next_delta, seq, out), 0);
    EXPECT_EQ(read_u32(out), 0x1234u) << "no track left: nothing written";
    // With no valid track the reader reports a track end, not the end of the sequence.
    EXPECT_EQ(next().type, track_end);
}

TEST_F(SequenceReader, SemitoneRatios) {
    // The result is a float, so it is taken from the register f0 after the call.
    const auto ratio = [&](int32_t n) {
        call(game::semitones_to_ratio, n);
        return ctx.f0.fl;
    };
    EXPECT_EQ(ratio(0), 1.0f);
    EXPECT_EQ(ratio(1), test::planted::semitone_ratio_up());
    EXPECT_EQ(ratio(-1), test::planted::semitone_ratio_down());
    // The tolerances are about 1e-5 of the expected ratio, room for the rounding that builds up
    // over several float multiplications.
    EXPECT_NEAR(ratio(12), 2.0f, 2e-5);
    EXPECT_NEAR(ratio(-12), 0.5f, 5e-6);
    EXPECT_NEAR(ratio(7), std::exp2(7.0 / 12), 1e-5);
    EXPECT_NEAR(ratio(-31), std::exp2(-31.0 / 12), 2e-6);
    // The step ratio's squares multiplied by the step count's bits, lowest
    // first: at 11 and -6 a power function and repeated multiplication give
    // other floats.
    const float up = test::planted::semitone_ratio_up(), down = test::planted::semitone_ratio_down();
    const float up2 = up * up, up4 = up2 * up2, up8 = up4 * up4;
    const float down2 = down * down, down4 = down2 * down2;
    // 11 is binary 1011, so the factors are the powers 1, 2 and 8; 6 is 110, so powers 2 and 4.
    // The comparison is exact, so the grouping of the products matters.
    EXPECT_EQ(ratio(11), (up * up2) * up8);
    EXPECT_EQ(ratio(-6), down2 * down4);
    // INT_MIN has no positive counterpart in 32 bits. Squaring a ratio below 1 this often
    // underflows to 0, which makes the result exactly 0.
    EXPECT_EQ(ratio(INT_MIN), 0.0f) << "the largest step count ends";
}

} // namespace sequence_reader_test
