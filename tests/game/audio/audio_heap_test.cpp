/*
 * Runs the game's heap, relocation and oscillator routines on records built in the fixture's
 * memory and compares the words they leave there. Relocation input holds offsets that have to
 * become addresses, and words that must stay as they are get marker values or a byte-for-byte
 * comparison. BankRelocation and OscillatorStart prepare their input in SetUp, so their tests
 * start from the same bank image or the same two-record free list. Within a test the calls build
 * on one another: the heap's current position, the relocated marks and the head of the free list
 * carry over from call to call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/audio/audio_heap.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "support/audio_fixture.h"

namespace audio_heap_test {

using namespace game::audio;
using game::vaddr;

using AudioHeap = test::AudioFixture;

// The product of count and size is rounded, not the single element: 3 * 10 = 30 takes 32 bytes,
// where rounding each element would take 48. A request for nothing returns the current position
// without moving it.
TEST_F(AudioHeap, AllocationsAreRoundedTo16AndNeverPassTheEnd) {
    const vaddr heap = reserve(audio_heap::size);
    constexpr vaddr base = 0x80300000;
    call(game::audio_heap_init, heap, base, 100);
    EXPECT_EQ(read_u32(heap + audio_heap::current), base);
    EXPECT_EQ(read_u32(heap + audio_heap::count), 0u);

    // In turn, on a heap of 100 bytes.
    const struct {
        uint32_t count, size;
        uint32_t result;  // 0: refused
        uint32_t current_after;
    } rows[] = {
        {1, 1, base, base + 16},
        {3, 10, base + 16, base + 48},
        {0, 7, base + 48, base + 48},
        {4, 16, 0, base + 48},  // 64 bytes would end past base + 100
        {2, 24, base + 48, base + 96},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count * row.size);
        EXPECT_EQ(U32(call(game::audio_heap_alloc, 0, 0, heap, row.count, row.size)), row.result);
        EXPECT_EQ(read_u32(heap + audio_heap::current), row.current_after);
    }
}

TEST_F(AudioHeap, AnAllocationEndingExactlyAtTheEndSucceedsOneByteMoreFails) {
    const vaddr heap = reserve(audio_heap::size);
    constexpr vaddr base = 0x80300000;
    // Both sizes start from a fresh heap of 96 bytes with 32 taken, which leaves exactly 64. The
    // request for 65 has to return 0 and leave the position at base + 32.
    for (const uint32_t size : {64u, 65u}) {
        call(game::audio_heap_init, heap, base, 96);
        ASSERT_EQ(U32(call(game::audio_heap_alloc, 0, 0, heap, 1, 32)), base);
        const uint32_t result = U32(call(game::audio_heap_alloc, 0, 0, heap, 1, size));
        if (size == 64) {
            EXPECT_EQ(result, base + 32);
            EXPECT_EQ(read_u32(heap + audio_heap::current), base + 96);
        } else {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(read_u32(heap + audio_heap::current), base + 32);
        }
    }
}

// Bank files relocated in place: banks and instruments in the file become
// addresses, records still in the cartridge stay tokens moved by part 1's
// address.
class BankRelocation : public test::AudioFixture {
protected:
    static constexpr uint32_t part1 = 0x00123450;  // low three bits cleared in the move
    static constexpr uint32_t part2 = 0x00800000;
    // A token keeps its cartridge offset above the low eight bits. The move is a multiple of 8
    // shifted left by 5, hence a multiple of 256, so adding it changes the offset and leaves the
    // low byte alone.
    static constexpr uint32_t token_move = (part1 & ~7u) << 5;

    void SetUp() override {
        AudioFixture::SetUp();
        test::InstrumentSpec percussion{.sounds = {test::load_token(0x100, 64), test::load_token(0x200, 64)}};
        test::InstrumentSpec first{.sounds = {test::load_token(0x300, 32), test::load_token(0x400, 32), 0}};
        // The bank in the middle is absent, to show that a missing bank keeps its 0 and does not
        // stop the one after it from being relocated.
        image = test::bank_file({
            {.percussion = percussion, .first = first,
             .other_instruments = {test::load_token(0x1000, 128, 1), 0, test::load_token(0x2000, 128, 1)}},
            {.present = false},
            {.first = test::InstrumentSpec{.sounds = {test::load_token(0x500, 16)}}},
        });
        file = place(image.bytes);
    }

    test::BankFileImage image;
    vaddr file = 0;
};

// The rules for a word of 0 differ by list: an absent bank and an empty instrument word stay 0,
// but a sound word of 0 is moved like the others and ends up as the bare token_move.
TEST_F(BankRelocation, OffsetsBecomeAddressesAndTokensMove) {
    call(game::bank_file_relocate, file, part2, part1);

    const vaddr bank0 = read_u32(file + bank_file::banks);
    EXPECT_EQ(bank0, file + image.banks[0]);
    EXPECT_EQ(read_u32(file + bank_file::banks + 4), 0u) << "no bank stays no bank";
    EXPECT_EQ(read_u32(file + bank_file::banks + 8), file + image.banks[2]);
    EXPECT_EQ(read_u8(bank0 + bank::relocated), 1u);

    const vaddr percussion = read_u32(bank0 + bank::percussion);
    EXPECT_EQ(percussion, file + image.percussion[0]);
    EXPECT_EQ(read_u32(percussion + instrument::sounds), test::load_token(0x100, 64) + token_move);
    EXPECT_EQ(read_u32(percussion + instrument::sounds + 4), test::load_token(0x200, 64))
        << "only the percussion's first sound moves";

    const vaddr first = read_u32(bank0 + bank::instruments);
    EXPECT_EQ(first, file + image.first_instrument[0]);
    EXPECT_EQ(read_u8(first + instrument::relocated), 1u);
    EXPECT_EQ(read_u32(first + instrument::sounds), test::load_token(0x300, 32) + token_move);
    EXPECT_EQ(read_u32(first + instrument::sounds + 4), test::load_token(0x400, 32) + token_move);
    EXPECT_EQ(read_u32(first + instrument::sounds + 8), token_move) << "every sound word of the list moves";

    EXPECT_EQ(read_u32(bank0 + bank::instruments + 4), test::load_token(0x1000, 128, 1) + token_move);
    EXPECT_EQ(read_u32(bank0 + bank::instruments + 8), 0u) << "an instrument word of 0 stays 0";
    EXPECT_EQ(read_u32(bank0 + bank::instruments + 12), test::load_token(0x2000, 128, 1) + token_move);
    // A moved token names the record part 1 holds at its old offset.
    EXPECT_EQ((read_u32(bank0 + bank::instruments + 4) >> 5) & ~7u, 0x1000 + (part1 & ~7u));
}

// The words hold addresses and moved tokens after the first call, so adding the bases again would
// spoil them. Comparing the whole image catches any word that moves twice, not just the ones read
// above.
TEST_F(BankRelocation, RelocatingTwiceChangesNothingTheSecondTime) {
    call(game::bank_file_relocate, file, part2, part1);
    const auto once = bytes_at(file, static_cast<uint32_t>(image.bytes.size()));
    call(game::bank_file_relocate, file, part2, part1);
    EXPECT_EQ(bytes_at(file, static_cast<uint32_t>(image.bytes.size())), once);
}

// 0x4230 replaces the revision that the builder writes by default. The routine has to turn the
// file down before its first write, so the bytes must match the image exactly.
TEST_F(BankRelocation, AnotherRevisionIsLeftAlone) {
    const auto other = test::bank_file({{.first = test::InstrumentSpec{.sounds = {1}}}}, 0x4230);
    const vaddr at = place(other.bytes);
    call(game::bank_file_relocate, at, part2, part1);
    EXPECT_EQ(bytes_at(at, static_cast<uint32_t>(other.bytes.size())), other.bytes);
}

// Entries are pairs of offset and length starting at byte 4, and only the offset moves. An entry
// with offset 0 gets the bare base, unlike an absent bank, which stays 0.
TEST_F(AudioHeap, SequenceTableOffsetsBecomeAddresses) {
    const vaddr table = place(test::sequence_file({{0x10, 100}, {0x80, 200}, {0, 0}}));
    call(game::seq_file_relocate, table, 0x00400000);
    EXPECT_EQ(read_u32(table + 4), 0x00400010u);
    EXPECT_EQ(read_u32(table + 8), 100u);
    EXPECT_EQ(read_u32(table + 12), 0x00400080u);
    EXPECT_EQ(read_u32(table + 20), 0x00400000u);
}

TEST_F(AudioHeap, SoundsRelocateOnceTheirWaveTablesEveryTime) {
    constexpr uint32_t samples = 0x00A00000;
    test::SoundSpec spec;
    spec.wave = {.base = 0x40, .length = 900, .type = 0, .loop = test::LoopSpec{.start = 1, .end = 2, .count = -1}};
    const vaddr sound = place(test::sound_block(spec));
    // The sound's own address is passed as the base as well, because the offsets in the block
    // count from its start.
    call(game::sound_relocate, sound, sound, samples);
    call(game::sound_relocate, sound, sound, samples);  // once only
    EXPECT_EQ(read_u32(sound + bank_sound::envelope), sound + test::sound_layout.envelope);
    EXPECT_EQ(read_u32(sound + bank_sound::key_map), sound + test::sound_layout.key_map);
    const vaddr table = read_u32(sound + bank_sound::wave_table);
    EXPECT_EQ(table, sound + test::sound_layout.wave_table);
    EXPECT_EQ(read_u32(table + wave_table::base), samples + 0x40);
    EXPECT_EQ(read_u32(table + wave_table::loop), table + 24);
    // The block puts the loop 24 bytes into the table and the codebook 44 bytes after the loop.
    EXPECT_EQ(read_u32(table + wave_table::codebook), table + 24 + 44);
    EXPECT_EQ(read_u8(table + wave_table::relocated), 1u);

    // Called again on the table itself, the sample address moves again.
    write_u32(table + wave_table::decoder_word, 0x55);
    call(game::wavetable_relocate, table, 0, samples);
    EXPECT_EQ(read_u32(table + wave_table::base), 2 * samples + 0x40);
    EXPECT_EQ(read_u32(table + wave_table::decoder_word), 0u);
}

// The sample address moves for all three types. Type 0 also moves loop and codebook and clears the
// decoder word, type 1 moves only the loop besides, and type 2 keeps its loop offset of 24. A loop
// of 0 stays 0.
TEST_F(AudioHeap, WaveTableTypesRelocateTheirOwnReferences) {
    constexpr uint32_t base = 0x80310000, samples = 0x100;
    const struct {
        uint8_t type;
        bool loop;
        uint32_t loop_after, codebook_after, decoder_after;
    } rows[] = {
        {0, true, base + 24, base + 68, 0},
        {0, false, 0, base + 24, 0},
        {1, true, base + 24, 0x99, 0x77},  // no codebook
        {2, true, 24, 0x99, 0x77},         // only the samples move
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.type));
        test::WaveTableSpec spec{.base = 8, .length = 90, .type = row.type};
        if (row.loop) spec.loop = test::LoopSpec{};
        auto bytes = test::wave_table_block(spec);
        // The table sits at the relocation base itself, so its offset of 24 becomes base + 24.
        // Each row overwrites the table of the row before, which also resets the relocated mark.
        const vaddr table = base;
        game::write_bytes(rdram, table, bytes.data(), bytes.size());
        // Markers for words the routine must not touch: 0x99 has to survive for types 1 and 2, and
        // 0x77 for the same two, while type 0 clears the latter.
        if (row.type != 0) write_u32(table + wave_table::codebook, 0x99);
        write_u32(table + wave_table::decoder_word, 0x77);
        call(game::wavetable_relocate, table, base, samples);
        EXPECT_EQ(read_u32(table + wave_table::base), 8 + samples);
        EXPECT_EQ(read_u32(table + wave_table::loop), row.loop_after);
        EXPECT_EQ(read_u32(table + wave_table::codebook), row.codebook_after);
        EXPECT_EQ(read_u32(table + wave_table::decoder_word), row.decoder_after);
        EXPECT_EQ(read_u8(table + wave_table::relocated), 1u);
    }
}

// Oscillators come from the free list at 0x80042800.
class OscillatorStart : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        pool = reserve(oscillator::size * 2);
        // The first word of a free record links to the next one, and 0 ends the list.
        write_u32(pool, pool + oscillator::size);
        write_u32(pool + oscillator::size, 0);
        write_u32(game::audio_at::osc_free_list, pool);
        outs = reserve(8);
        // Neither value is one the routine would write, so a start that gives no oscillator shows
        // as both kinds of output left alone.
        write_u32(outs, 0xDEAD);
        write_f32(outs + 4, -7.0f);
    }
    // The first output receives the record's address and the second the starting value as a float.
    // The result is delay * 16384, or 0 when no oscillator was started.
    uint32_t start(uint8_t kind, uint8_t rate, uint8_t depth, uint8_t delay) {
        return U32(call(game::osc_start, outs, outs + 4, kind, rate, depth, delay, 0x55));
    }
    vaddr pool = 0, outs = 0;
};

// The depth of 101 is halved to 50 and the centre is 127 - 50 = 77, which is also the starting
// value. Rates 3 and 255 give periods 256 and 4, so a higher rate means a shorter period.
TEST_F(OscillatorStart, NotesGetTremoloAndVibrato) {
    EXPECT_EQ(start(1, 3, 101, 2), 32768u);
    EXPECT_EQ(read_u32(outs), pool);
    EXPECT_EQ(read_u32(game::audio_at::osc_free_list), pool + oscillator::size);
    EXPECT_EQ(read_u8(pool + oscillator::kind), 1u);
    EXPECT_EQ(read_u16(pool + oscillator::period), 256u);
    EXPECT_EQ(read_u16(pool + oscillator::phase), 0u);
    EXPECT_EQ(read_u8(pool + oscillator::half_depth), 50u);
    EXPECT_EQ(read_u8(pool + oscillator::centre), 77u);
    EXPECT_EQ(read_f32(outs + 4), 77.0f);

    const vaddr second = pool + oscillator::size;
    // A stale phase, so that the 0 expected below proves the start resets it and is not just
    // untouched memory.
    write_u16(second + oscillator::phase, 9);
    EXPECT_EQ(start(0x80, 255, 5, 1), 16384u);
    EXPECT_EQ(read_u32(outs), second);
    EXPECT_EQ(read_u16(second + oscillator::period), 4u);
    EXPECT_EQ(read_u16(second + oscillator::phase), 0u);
    // For this kind the depth is an exponent, here the step to the fifth power, and the starting
    // value is a ratio of 1 instead of a level.
    EXPECT_NEAR(read_f32(second + oscillator::amplitude), std::pow(test::planted::osc_depth_step, 5.0f), 1e-5);
    EXPECT_EQ(read_f32(outs + 4), 1.0f);
}

// A delay of 0 has to be turned down before the free list is touched, or the record would be lost
// to later notes. An empty list gives the same result of 0 with the outputs unchanged.
TEST_F(OscillatorStart, NoDelayOrNoFreeOscillatorGivesNone) {
    EXPECT_EQ(start(1, 3, 10, 0), 0u);
    EXPECT_EQ(read_u32(game::audio_at::osc_free_list), pool) << "no record taken";
    EXPECT_EQ(read_u32(outs), 0xDEADu);

    write_u32(game::audio_at::osc_free_list, 0);
    EXPECT_EQ(start(1, 3, 10, 2), 0u);
    EXPECT_EQ(read_u32(outs), 0xDEADu);
}

// The kind is stored and the delay still counts, 3 * 16384 = 49152, but the period keeps its
// planted value and the float output its -7. The record does leave the free list.
TEST_F(OscillatorStart, OtherKindsTakeARecordAndSetNothingElse) {
    write_u16(pool + oscillator::period, 0x1234);
    EXPECT_EQ(start(7, 3, 10, 3), 3u * 16384);
    EXPECT_EQ(read_u32(outs), pool);
    EXPECT_EQ(read_u8(pool + oscillator::kind), 7u);
    EXPECT_EQ(read_u16(pool + oscillator::period), 0x1234u);
    EXPECT_EQ(read_f32(outs + 4), -7.0f);
}

TEST_F(OscillatorStart, DepthRatioIsTheStepToTheDepth) {
    const auto ratio = [&](uint32_t n) {
        call(game::osc_depth_ratio, n);
        // The routine returns a float, so its result is read from f0 and not from the value call
        // gives back.
        return ctx.f0.fl;
    };
    EXPECT_EQ(ratio(0), 1.0f);
    // Only the low byte of the argument counts, so 0x100 acts as 0 and gives the step to the power
    // 0.
    EXPECT_EQ(ratio(0x100), 1.0f) << "a byte";
    EXPECT_EQ(ratio(1), test::planted::osc_depth_step);
    // The ratio is near 146 here, so the tolerance is scaled with it to about 0.0015. A fixed 1e-5
    // would be finer than a float can hold at that size.
    EXPECT_NEAR(ratio(127), std::pow(1.04, 127), std::pow(1.04, 127) * 1e-5);
}

} // namespace audio_heap_test
