/*
 * Merges the tracks of a compressed sequence into one stream of events in time order. After
 * cseq_init, seq_event_next picks the track with the fewest ticks left, has seq_track_event decode
 * one event and reads the delta to that track's next one; cseq_next_delta reports the wait without
 * taking the event. Both subtract the last delta from the tracks, and delta_flag tells whether
 * that is still to be done. Track bytes come through cseq_read_byte, which replays back
 * references, except the loop-end fields, which are read in place. Saved locations let a cursor
 * return to a marker.
 */
#include "game/audio/sequence_reader.h"

#include "game/audio/data_guard.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"

namespace game {

using namespace audio;

namespace {

constexpr uint8_t escape = 0xFE;
constexpr uint8_t meta = 0xFF;
constexpr uint8_t meta_tempo = 0x51, meta_end = 0x2F, meta_loop_start = 0x2E, meta_loop_end = 0x2D;
// A running loop count with this value is not counted down, so the loop repeats for as long as the
// caller allows loops.
constexpr uint8_t endless = 0xFF;
DataFault track_outside{"a sequence track reads outside console RAM; the track ends"};

uint8_t next_byte(uint8_t* rdram, recomp_context* ctx, vaddr seq, uint32_t track) {
    return static_cast<uint8_t>(fn::cseq_read_byte(rdram, ctx, into(seq), track));
}

uint32_t next_varlen(uint8_t* rdram, recomp_context* ctx, vaddr seq, uint32_t track) {
    return U32(fn::seq_read_varlen(rdram, ctx, into(seq), track));
}

// The reading state moves between a cursor and a saved location: three
// words, then the five per-track arrays, which lie in the same order in
// both.
constexpr uint32_t track_arrays = cseq::size - cseq::read_pos;
// This compares lengths only: reordering the arrays on one side would pass it and mix them up in
// the copy.
static_assert(seq_location::size - seq_location::read_pos == track_arrays);

// The length has to be a multiple of 4; any other would be rounded up and copy past the end.
void copy_words(uint8_t* rdram, vaddr from, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

void save_location(uint8_t* rdram, vaddr seq, vaddr location) {
    store(rdram, location, seq_location::valid, load(rdram, seq, cseq::valid));
    store(rdram, location, seq_location::ticks, load(rdram, seq, cseq::ticks));
    store(rdram, location, seq_location::last_delta, load(rdram, seq, cseq::last_delta));
    copy_words(rdram, seq + cseq::read_pos, location + seq_location::read_pos, track_arrays);
}

} // namespace

RECOMP_FUNC void cseq_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    store(rdram, seq, cseq::data, data);
    store(rdram, seq, cseq::valid, 0);
    store(rdram, seq, cseq::ticks, 0);
    store(rdram, seq, cseq::last_delta, 0);
    // With last_delta at 0 the first subtraction changes nothing, so the flag can start set.
    store(rdram, seq, cseq::delta_flag, 1);
    for (uint32_t t = 0; t < cseq::tracks; t++) {
        store(rdram, seq, cseq::status[t], 0);
        store(rdram, seq, cseq::ref_pos[t], 0);
        // Must be 0 before the first delta is read below, or cseq_read_byte would replay a stale
        // reference.
        store(rdram, seq, cseq::ref_left[t], 0);
        // Track offsets count from the start of the data, and 0 marks an absent track, whose valid
        // bit stays clear.
        const uint32_t offset = read_u32(rdram, data + 4 * t);
        if (offset == 0) {
            store(rdram, seq, cseq::read_pos[t], 0);
            continue;
        }
        // Set before the delta is read: if that read runs outside RAM it clears the bit again, and
        // setting it afterwards would revive the track.
        store(rdram, seq, cseq::valid, load(rdram, seq, cseq::valid) | (1u << t));
        store(rdram, seq, cseq::read_pos[t], data + offset);
        store(rdram, seq, cseq::ticks_next[t], next_varlen(rdram, ctx, seq, t));
    }
    const uint32_t division = read_u32(rdram, data + cseq::division_offset);
    // The inverse of the division: 480 gives about 0.00208.
    store(rdram, seq, cseq::qn_per_tick, 1.0f / static_cast<float>(division));
}

RECOMP_FUNC void cseq_read_byte(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const uint32_t t = U32(ctx->r5);
    // Sequences come from the cartridge: a position outside console RAM
    // (a wild loop or reference offset) ends the track instead of the
    // program.
    const auto outside = [&](vaddr at, uint32_t bytes) {
        if (in_ram(at, bytes)) return false;
        track_outside.report(at);
        // Drops this track alone; the mask keeps the shift within 0 to 15. Clearing the replay
        // count below ends a reference in progress too.
        store(rdram, seq, cseq::valid, load(rdram, seq, cseq::valid) & ~(1u << (t & 15)));
        store(rdram, seq, cseq::ref_left[t], 0);
        return true;
    };
    // A back reference being replayed: its next byte, 0 when it leads outside.
    const auto from_reference = [&](vaddr at, uint8_t left) -> uint32_t {
        if (outside(at, 1)) return 0;
        store(rdram, seq, cseq::ref_pos[t], at + 1);
        store(rdram, seq, cseq::ref_left[t], left - 1);
        return read_u8(rdram, at);
    };
    const uint8_t left = load(rdram, seq, cseq::ref_left[t]);
    // Replayed bytes are returned as they stand, without a test for the escape, so references do
    // not nest.
    if (left != 0) {
        ctx->r2 = from_reference(load(rdram, seq, cseq::ref_pos[t]), left);
        return;
    }
    vaddr at = load(rdram, seq, cseq::read_pos[t]);
    // An escape takes up to four bytes, so four are checked at once. A position in the last three
    // bytes of RAM thus ends the track even if a plain byte stands there.
    if (outside(at, 4)) {
        ctx->r2 = 0;
        return;
    }
    const uint8_t b = read_u8(rdram, at++);
    if (b != escape) {
        store(rdram, seq, cseq::read_pos[t], at);
        ctx->r2 = b;
        return;
    }
    const uint8_t hi = read_u8(rdram, at++);
    // A doubled escape stands for the byte 0xFE itself.
    if (hi == escape) {
        store(rdram, seq, cseq::read_pos[t], at);
        ctx->r2 = escape;
        return;
    }
    const uint8_t lo = read_u8(rdram, at++);
    const uint8_t count = read_u8(rdram, at++);
    // Saved past all four bytes, so reading resumes there after the replay. With the escape at
    // address 100, a distance of 20 and a count of 5, at is 104 and the replay covers 80 to 84;
    // this call returns the first byte and leaves four.
    store(rdram, seq, cseq::read_pos[t], at);
    // The distance counts back from the escape byte, four bytes behind.
    ctx->r2 = from_reference(at - (uint32_t{hi} << 8 | lo) - 4, count);
}

// Seven bits per byte, highest group first, with bit 7 set on each byte but the last: 0x81 0x48
// gives 1 << 7 | 0x48, or 200. A track that runs outside RAM yields 0, which has bit 7 clear and
// so ends the loop.
RECOMP_FUNC void seq_read_varlen(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const uint32_t t = U32(ctx->r5);
    uint32_t value = next_byte(rdram, ctx, seq, t);
    if (value & 0x80) {
        value &= 0x7F;
        uint8_t c;
        do {
            c = next_byte(rdram, ctx, seq, t);
            value = (value << 7) | (c & 0x7F);
        } while (c & 0x80);
    }
    ctx->r2 = reg_of(value);
}

RECOMP_FUNC void seq_event_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const vaddr event = U32(ctx->r5);
    const uint32_t loops = U32(ctx->r6);
    const uint32_t valid = load(rdram, seq, cseq::valid);
    const bool take_last = load(rdram, seq, cseq::delta_flag) != 0;
    const uint32_t last = load(rdram, seq, cseq::last_delta);
    uint32_t best = 0xFFFFFFFF;
    int32_t best_track = -1;
    for (uint32_t t = 0; t < cseq::tracks; t++) {
        if (!(valid & (1u << t))) continue;
        uint32_t ticks = load(rdram, seq, cseq::ticks_next[t]);
        if (take_last) {
            // Times are relative to the previous event. With tracks at 10 and 25, the first event
            // takes 10; if its track then adds a delta of 5 it holds 15, and the next call brings
            // the two down to 5 and 15.
            ticks -= last;
            store(rdram, seq, cseq::ticks_next[t], ticks);
        }
        // The strict comparison lets the lowest-numbered track go first when several are due
        // together.
        if (ticks < best) {
            best = ticks;
            best_track = static_cast<int32_t>(t);
        }
    }
    if (best_track < 0) {
        store(rdram, event, audio_event::type, seq_event::track_end);
    } else {
        fn::seq_track_event(rdram, ctx, into(seq), best_track, into(event), loops);
    }
    store(rdram, event, audio_event::ticks, best);
    store(rdram, seq, cseq::ticks, load(rdram, seq, cseq::ticks) + best);
    store(rdram, seq, cseq::last_delta, best);
    if (best_track >= 0) {
        // The track goes on after these; after its end there is no delta.
        const uint16_t type = load(rdram, event, audio_event::type);
        if (type == seq_event::midi || type == seq_event::tempo || type == seq_event::loop_start ||
            type == seq_event::loop_end) {
            const uint32_t t = static_cast<uint32_t>(best_track);
            const uint32_t delta = next_varlen(rdram, ctx, seq, t);
            // Added on top of the ticks just consumed, which the next subtraction removes. After a
            // loop jump the delta comes from the loop's target, since the decoder has already
            // moved the read position.
            store(rdram, seq, cseq::ticks_next[t], load(rdram, seq, cseq::ticks_next[t]) + delta);
        }
    }
    store(rdram, seq, cseq::delta_flag, 1);
}

namespace {

void decode_track_event(uint8_t* rdram, recomp_context* ctx, vaddr seq, uint32_t t, vaddr event, uint32_t loops) {
    const auto byte = [&] { return next_byte(rdram, ctx, seq, t); };
    const uint8_t b = byte();
    if (b == meta) {
        switch (byte()) {
        case meta_tempo:
            store(rdram, event, audio_event::type, seq_event::tempo);
            store(rdram, event, audio_event::status, meta);
            store(rdram, event, audio_event::data1, meta_tempo);
            for (uint32_t i = 0; i < 3; i++) write_u8(rdram, event + audio_event::tempo + i, byte());
            // Meta events cancel running status, so the next MIDI event of the track has to bring
            // its own status byte.
            store(rdram, seq, cseq::status[t], 0);
            break;
        case meta_end: {
            // The track's bit is set here, since seq_event_next picks among valid tracks, so the
            // exclusive or clears it. With bits 0 and 2 set, the end of track 2 gives track_end
            // and the later end of track 0 gives sequence_end.
            const uint32_t valid = load(rdram, seq, cseq::valid) ^ (1u << t);
            store(rdram, seq, cseq::valid, valid);
            store(rdram, event, audio_event::type, valid != 0 ? seq_event::track_end : seq_event::sequence_end);
            break;
        }
        case meta_loop_start: {
            // Read in its own statement because C++ does not fix the order of two reads within one
            // sum.
            const uint32_t high = byte();
            store(rdram, event, audio_event::duration, (high << 8) + byte());
            store(rdram, seq, cseq::status[t], 0);
            store(rdram, event, audio_event::type, seq_event::loop_start);
            break;
        }
        case meta_loop_end: {
            // The counts and the distance are read in place: the running
            // count lives in the data.
            const vaddr at = load(rdram, seq, cseq::read_pos[t]);
            const uint8_t count = read_u8(rdram, at);
            const uint8_t running = read_u8(rdram, at + 1);
            // Zero means the repeats are used up. A count of 2 jumps back twice, with the running
            // count going 2, 1, 0, and the third pass goes on, so the body is heard three times. A
            // caller passing loops as 0 walks straight through.
            if (running != 0 && loops != 0) {
                if (running != endless) write_u8(rdram, at + 1, static_cast<uint8_t>(running - 1));
                uint32_t distance = 0;
                for (uint32_t i = 2; i < 6; i++) distance = distance << 8 | read_u8(rdram, at + i);
                // The distance counts back from the byte after these six: with at 200 and a
                // distance of 50, reading resumes at 156.
                store(rdram, seq, cseq::read_pos[t], at + 6 - distance);
            } else {
                // Rearmed for the next time the loop is reached, as inside an outer loop. The
                // count sits in the sequence data, so cursors on the same data share it.
                write_u8(rdram, at + 1, count);
                store(rdram, seq, cseq::read_pos[t], at + 6);
            }
            store(rdram, seq, cseq::status[t], 0);
            store(rdram, event, audio_event::type, seq_event::loop_end);
            break;
        }
        default:
            // Other meta types leave the event as it was.
            break;
        }
        return;
    }
    store(rdram, event, audio_event::type, seq_event::midi);
    uint8_t status, first;
    if (b & 0x80) {
        // The track number replaces the channel nibble: 0x93 on track 5 becomes 0x95. The result
        // is kept as the track's running status.
        status = static_cast<uint8_t>((b & 0xF0) | t);
        store(rdram, seq, cseq::status[t], status);
        first = byte();
    } else {
        status = load(rdram, seq, cseq::status[t]);
        // A first byte below 0x80 is already data; the status is the one the track used last.
        first = b;
    }
    store(rdram, event, audio_event::status, status);
    store(rdram, event, audio_event::data1, first);
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry a single data byte; reading a second would eat
    // into the next delta.
    if (kind == 0xC0 || kind == 0xD0) {
        store(rdram, event, audio_event::data2, 0);
        return;
    }
    store(rdram, event, audio_event::data2, byte());
    // A note-on carries its length, which must be consumed here so that seq_event_next finds the
    // delta next.
    if (kind == 0x90) store(rdram, event, audio_event::duration, next_varlen(rdram, ctx, seq, t));
}

} // namespace

RECOMP_FUNC void seq_track_event(uint8_t* rdram, recomp_context* ctx) {
    decode_track_event(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7));
    ctx->r2 = 1;
}

// A location holds neither the data pointer nor the tick scale, so it has to come from a cursor on
// the same sequence data.
RECOMP_FUNC void cseq_set_location(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const vaddr location = U32(ctx->r5);
    store(rdram, seq, cseq::valid, load(rdram, location, seq_location::valid));
    store(rdram, seq, cseq::ticks, load(rdram, location, seq_location::ticks));
    store(rdram, seq, cseq::last_delta, load(rdram, location, seq_location::last_delta));
    copy_words(rdram, location + seq_location::read_pos, seq + cseq::read_pos, track_arrays);
}

// Plays through the sequence on a private cursor and records where each wanted loop start lies.
// The caller's cursor is read only for its data pointer.
RECOMP_FUNC void cseq_find_markers(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const vaddr markers = U32(ctx->r5);
    const uint32_t count = U32(ctx->r6);
    const uint32_t first = U32(ctx->r7);
    // The lowest 0x10 bytes stay free for the callees' register arguments, as the MIPS calling
    // convention asks.
    StackFrame frame(rdram, ctx, 0x10 + cseq::size + seq_location::size + audio_event::size);
    const vaddr scan = frame.at(0x10);
    const vaddr location = scan + cseq::size;
    const vaddr event = location + seq_location::size;
    fn::cseq_init(rdram, ctx, into(scan), ptr(load(rdram, seq, cseq::data)));
    // Zero ticks mark an entry as unfilled, both for the test below and in entries whose marker is
    // not found.
    for (uint32_t i = 0; i < count; i++) store(rdram, markers + seq_location::size * i, seq_location::ticks, 0);
    uint32_t to_find = count;
    for (;;) {
        // Saved before the event is taken, so a cursor set to the marker reads the loop start
        // itself again. delta_flag is 1 at this point, so the saved track times still include
        // last_delta.
        save_location(rdram, scan, location);
        // With loops off the scan passes each loop end and reaches the end of the sequence.
        fn::seq_event_next(rdram, ctx, into(scan), into(event), 0);
        const uint16_t type = load(rdram, event, audio_event::type);
        if (type == seq_event::loop_start) {
            // The loop number is the high byte. One below first wraps to a huge unsigned index,
            // which the range test rejects along with those too high.
            const uint32_t index = (load(rdram, event, audio_event::duration) >> 8) - first;
            const vaddr marker = markers + seq_location::size * index;
            if (index < count && load(rdram, marker, seq_location::ticks) == 0) {
                copy_words(rdram, location, marker, seq_location::size);
                if (--to_find == 0) return;
            }
        }
        // A track read outside RAM ends without an end-of-sequence event:
        // with no track left the scan is over too.
        if (type == seq_event::sequence_end || load(rdram, scan, cseq::valid) == 0) return;
    }
}

// Returns 0 and leaves the output unwritten when no track is left.
RECOMP_FUNC void cseq_next_delta(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seq = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    const uint32_t valid = load(rdram, seq, cseq::valid);
    if (valid == 0) {
        ctx->r2 = 0;
        return;
    }
    const bool take_last = load(rdram, seq, cseq::delta_flag) != 0;
    const uint32_t last = load(rdram, seq, cseq::last_delta);
    uint32_t best = 0xFFFFFFFF;
    for (uint32_t t = 0; t < cseq::tracks; t++) {
        if (!(valid & (1u << t))) continue;
        uint32_t ticks = load(rdram, seq, cseq::ticks_next[t]);
        if (take_last) {
            ticks -= last;
            store(rdram, seq, cseq::ticks_next[t], ticks);
        }
        if (ticks < best) best = ticks;
    }
    // The tracks are now relative to the present, so seq_event_next must not subtract last_delta
    // again. Asking twice in a row gives the same answer.
    store(rdram, seq, cseq::delta_flag, 0);
    write_u32(rdram, out, best);
    ctx->r2 = 1;
}

RECOMP_FUNC void semitones_to_ratio(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    float base = read_f32(rdram, n < 0 ? audio_at::semitone_ratio_down : audio_at::semitone_ratio_up);
    // The magnitude as an unsigned count, so that -2^31 ends too.
    uint32_t steps = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    float ratio = 1.0f;
    // Raises the base to the power steps by repeated squaring: for 5, binary 101, it multiplies in
    // base and then base to the fourth. Zero steps leave 1.0.
    for (; steps != 0; steps >>= 1) {
        if (steps & 1) ratio = ratio * base;
        base = base * base;
    }
    ctx->f0.fl = ratio;
}

} // namespace game
