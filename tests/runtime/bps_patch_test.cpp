// ROM patches: the number readers, the four actions, and refusal of every
// patch that is damaged, malformed or meant for another image.
#include <gtest/gtest.h>

#include <string>

#include "bps_writer.h"
#include "recomp/mods/bps.h"
#include "support/mutator.h"

namespace bps_patch_test {

using recomp::mods::apply_bps_patch;
using recomp::mods::BpsResult;
using test::bps::Bytes;
using test::bps::Patch;
namespace bps = test::bps;

// Each byte gives away its own offset, so a copy from the wrong place shows in the output:
// counting(16, 0x10) is 0x10 to 0x1F. Values wrap after 0xFF, so the pattern is unique only up to
// 256 bytes.
Bytes counting(size_t size, uint8_t first = 0) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

// Seven bits go in each byte, lowest group first, and the high bit marks the last byte. Going on
// to another byte adds one to the next group, so no value has two encodings: 0x00 0x80 is (0 + 1)
// * 128 = 128, and 0x00 0x00 0x80 is 128 + 16384 = 16512.
TEST(BpsPatch, NumbersReadAsTheFormatEncodesThem) {
    // In a refused row `end` is 0, because a failed read must leave the position where it started.
    // UINT64_MAX takes ten bytes: nine that add up to 2^63 - 1 and a closing 0x80 that adds 2^63.
    // The row after it adds up to one more.
    struct Case {
        Bytes bytes;
        bool read;
        uint64_t value;
        size_t end;
    } cases[] = {
        {{0x80}, true, 0, 1},
        {{0x81}, true, 1, 1},
        {{0x00, 0x80}, true, 128, 2},
        {{0x7F, 0x80}, true, 255, 2},
        {{0x00, 0x00, 0x80}, true, 16512, 3},
        {{0x81, 0x00}, true, 1, 1}, // stops at the first end byte
        {{}, false, 0, 0},
        {{0x00, 0x7F}, false, 0, 0}, // no end byte before the patch ends
        // The largest value there is, and one past it.
        {{0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}, true, UINT64_MAX, 10},
        {{0x00, 0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}, false, 0, 0},
        {Bytes(12, 0x7F), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        size_t position = 0;
        // No row has the value 77, so a read that fails but still writes to `value` is caught.
        uint64_t value = 77;
        ASSERT_EQ(recomp::mods::bps_read_number(c.bytes, position, value), c.read);
        EXPECT_EQ(value, c.read ? c.value : 77u);
        EXPECT_EQ(position, c.end);
        // Only the UINT64_MAX row is left out here. The comparison stops at c.end because a row
        // can hold bytes after its number, as {0x81, 0x00} does.
        if (c.read && c.value < (1ull << 40)) {
            Bytes written;
            bps::number(written, c.value);
            EXPECT_EQ(written, Bytes(c.bytes.begin(), c.bytes.begin() + c.end)) << "the writer the tests use";
        }
    }

    // The low bit is the sign and the rest the magnitude: 5 is 2 << 1 | 1, so -2. Encoded 1 is a
    // negative zero and has to read as 0.
    for (auto [encoded, expected] : {std::pair{4, 2}, {5, -2}, {0, 0}, {1, 0}}) {
        Bytes bytes;
        bps::number(bytes, encoded);
        size_t position = 0;
        int64_t value = 0;
        ASSERT_TRUE(recomp::mods::bps_read_signed_number(bytes, position, value));
        EXPECT_EQ(value, expected) << encoded;
    }
    // The signed reader has to fail like the unsigned one, with neither the position nor the value
    // changed.
    size_t unended_at = 0;
    int64_t kept = 77;
    EXPECT_FALSE(recomp::mods::bps_read_signed_number(Bytes{0x00, 0x7F}, unended_at, kept)) << "no end byte";
    EXPECT_EQ(kept, 77);
    EXPECT_EQ(unended_at, 0u);

    // Little-endian: 78 56 34 12 reads as 0x12345678. The second read finds three of the four
    // bytes it needs, so the position has to stay at 4.
    const Bytes words{0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 0xCC};
    size_t position = 0;
    uint32_t word = 0;
    ASSERT_TRUE(recomp::mods::bps_read_u32(words, position, word));
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_FALSE(recomp::mods::bps_read_u32(words, position, word)) << "three bytes left";
    EXPECT_EQ(position, 4u);
}

// A source read copies from the source at the current output offset. The two copy actions each
// keep a cursor that starts at 0, moves by the signed amount and then advances by the length
// copied.
TEST(BpsPatch, ActionsBuildTheTarget) {
    Patch patch;
    patch.source = counting(16, 0x10);
    bps::source_read(patch.actions, 3);              // 10 11 12
    bps::target_read(patch.actions, {0xA0, 0xA1});   // A0 A1
    bps::source_copy(patch.actions, 2, 8);           // 18 19, source cursor 10
    bps::source_copy(patch.actions, 3, -6);          // 14 15 16, source cursor 7
    bps::target_copy(patch.actions, 2, 3);           // A0 A1 (from output 3), target cursor 5
    // Twelve bytes exist when this runs, so offset 11 is the last one and the copy goes on to read
    // bytes it has just written. That works only byte by byte; a block copy would read past the
    // end of the output.
    bps::target_copy(patch.actions, 4, 6);           // from the last byte (11) on: A1 repeated
    patch.target = {0x10, 0x11, 0x12, 0xA0, 0xA1, 0x18, 0x19, 0x14, 0x15, 0x16,
                    0xA0, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1};
    // Old contents must be replaced, not appended to.
    Bytes output{1, 2, 3};
    ASSERT_EQ(apply_bps_patch(patch.source, patch.bytes(), output), BpsResult::Applied);
    EXPECT_EQ(output, patch.target);

    // Only a header and checksums: an empty image, whatever the source.
    Patch minimal;
    minimal.source = counting(8);
    output = {9};
    ASSERT_EQ(apply_bps_patch(minimal.source, minimal.bytes(), output), BpsResult::Applied);
    EXPECT_TRUE(output.empty());

    // Metadata is skipped unread.
    Patch with_metadata;
    with_metadata.source = counting(4);
    with_metadata.metadata = {'<', 'x', '>'};
    // The three metadata bytes sit between the header numbers and this action, which is found only
    // if they are stepped over by their declared size.
    bps::source_read(with_metadata.actions, 4);
    with_metadata.target = with_metadata.source;
    ASSERT_EQ(apply_bps_patch(with_metadata.source, with_metadata.bytes(), output), BpsResult::Applied);
    EXPECT_EQ(output, with_metadata.source);
}

TEST(BpsPatch, DamagedOrForeignPatchesChangeNothing) {
    const Bytes source = counting(16);
    // A patch that applies: the first 8 bytes of the source, then a run.
    auto good = [&] {
        // Builds 00 to 07 from the source, then moves the target cursor to 7, the last byte
        // written, and repeats it four times: 12 bytes in all.
        Patch patch;
        patch.source = source;
        bps::source_read(patch.actions, 8);
        bps::target_copy(patch.actions, 4, 7);
        patch.target = counting(8);
        patch.target.insert(patch.target.end(), 4, 7);
        return patch;
    };
    // Keeps the good source but swaps the actions. The resize sets the declared target size,
    // cutting the 12 good bytes or padding them with zeros, so a row chooses how much its actions
    // are asked to build.
    auto with_actions = [&](void (*write)(Bytes&), size_t target_size) {
        Patch patch = good();
        patch.actions.clear();
        write(patch.actions);
        patch.target.resize(target_size);
        return patch.bytes();
    };
    // Changes the fields before serialising, so bytes() computes the patch's own checksum over the
    // edit.
    auto edited = [&](auto edit) {
        Patch patch = good();
        edit(patch);
        return patch.bytes();
    };
    // Changes the serialised bytes, then renews the patch's own checksum so that it does not cause
    // the refusal. Sizes 16 and 12 take one byte each, at offsets 4 and 5, which puts the metadata
    // size at 6. The patch ends in three checksums of four bytes, so one byte removed or added
    // before the final four leaves 11 or 13.
    auto bytes_edited = [&](auto edit) {
        Bytes bytes = good().bytes();
        edit(bytes);
        bps::reseal(bytes);
        return bytes;
    };

    struct Case {
        const char* what;
        Bytes patch;
        BpsResult result;
    } cases[] = {
        {"the good patch", good().bytes(), BpsResult::Applied},
        {"empty", {}, BpsResult::InvalidPatch},
        {"magic only", {'B', 'P', 'S', '1'}, BpsResult::InvalidPatch},
        {"another magic", bytes_edited([](Bytes& b) { b[3] = '2'; }), BpsResult::InvalidPatch},
        {"a wrong patch checksum", edited([](Patch& p) { p.patch_crc_xor = 1; }), BpsResult::InvalidPatch},
        {"a wrong target checksum", edited([](Patch& p) { p.target_crc_xor = 1; }), BpsResult::InvalidPatch},
        {"a wrong source checksum", edited([](Patch& p) { p.source_crc_xor = 1; }), BpsResult::WrongSource},
        // An action that could never run follows: the size is refused first.
        {"another source size",
         edited([](Patch& p) {
             // The source has 16 bytes. If the actions were checked before the size, the 1000-byte
             // read would make this InvalidPatch instead of WrongSource.
             p.declared_source_size = 15;
             bps::source_read(p.actions, 1000);
         }),
         BpsResult::WrongSource},
        {"metadata size past the end",
         bytes_edited([](Bytes& b) { b[6] = 0xFF; }), // the metadata size byte: 127 bytes
         BpsResult::InvalidPatch},
        {"a source read past the source", with_actions([](Bytes& a) { bps::source_read(a, 17); }, 17),
         BpsResult::InvalidPatch},
        {"a target read past the patch", with_actions([](Bytes& a) { bps::number(a, (100 - 1) << 2 | 1); }, 100),
         BpsResult::InvalidPatch},
        {"a source copy before the source", with_actions([](Bytes& a) { bps::source_copy(a, 1, -1); }, 1),
         BpsResult::InvalidPatch},
        {"a source copy past the source", with_actions([](Bytes& a) { bps::source_copy(a, 2, 15); }, 2),
         BpsResult::InvalidPatch},
        {"a target copy with nothing written", with_actions([](Bytes& a) { bps::target_copy(a, 1, 0); }, 1),
         BpsResult::InvalidPatch},
        {"a target copy at the output's end",
         with_actions(
             [](Bytes& a) {
                 bps::source_read(a, 2);
                 // Only offsets 0 and 1 are written so far. Offset 2 is the byte this copy is
                 // about to write, so there is nothing to read there yet.
                 bps::target_copy(a, 1, 2);
             },
             3),
         BpsResult::InvalidPatch},
        {"a cursor moved past 64 bits",
         with_actions(
             [](Bytes& a) {
                 bps::source_read(a, 1);
                 // The encoding still holds this move: INT64_MAX shifted left to make room for the
                 // sign bit is 2^64 - 2.
                 bps::target_copy(a, 1, INT64_MAX);
                 bps::target_copy(a, 1, INT64_MAX);
             },
             3),
         BpsResult::InvalidPatch},
        {"an action past the declared target", with_actions([](Bytes& a) { bps::source_read(a, 8); }, 4),
         BpsResult::InvalidPatch},
        {"an output short of the declared target", with_actions([](Bytes& a) { bps::source_read(a, 8); }, 9),
         BpsResult::InvalidPatch},
        {"a declared target larger than any cartridge",
         edited([](Patch& p) { p.declared_target_size = recomp::mods::max_bps_target_size + 1; }), BpsResult::InvalidPatch},
        {"11 bytes after the last action", bytes_edited([](Bytes& b) { b.erase(b.end() - 5); }),
         BpsResult::InvalidPatch},
        {"13 bytes after the last action", bytes_edited([](Bytes& b) { b.insert(b.end() - 4, 0); }),
         BpsResult::InvalidPatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal must leave the caller's output as it was, even when earlier actions succeeded,
        // as in the row that reads 8 bytes and then falls short of 9.
        Bytes output{0xEE};
        EXPECT_EQ(apply_bps_patch(source, c.patch, output), c.result);
        if (c.result != BpsResult::Applied) {
            EXPECT_EQ(output, Bytes{0xEE});
        }
    }
}

// Patches with their bytes changed and their own checksum made right again,
// so the edits reach the actions: each applies or is refused, never reads or
// writes out of bounds, and an applied one is exactly its declared size.
TEST(BpsPatch, MutatedPatchesApplyOrAreRefused) {
    const Bytes source = counting(64, 3);
    // The seed uses all four actions and moves in both directions. Its output grows to 8, 12, 28,
    // 40 and 44 bytes. The source cursor stands at 36 after the first copy, so -30 puts the second
    // at 6.
    Patch seed;
    seed.source = source;
    bps::source_read(seed.actions, 8);
    bps::target_read(seed.actions, {1, 2, 3, 4});
    bps::source_copy(seed.actions, 16, 20);
    bps::target_copy(seed.actions, 12, 10);
    bps::source_copy(seed.actions, 4, -30);
    seed.target.assign(source.begin(), source.begin() + 8);
    seed.target.insert(seed.target.end(), {1, 2, 3, 4});
    seed.target.insert(seed.target.end(), source.begin() + 20, source.begin() + 36);
    // The target copy takes output bytes 10 to 21: the last two of the target read and ten of the
    // source copy. All of them exist by then, so this copy does not overlap itself.
    for (size_t i = 0; i < 12; i++) {
        seed.target.push_back(seed.target[10 + i]);
    }
    seed.target.insert(seed.target.end(), source.begin() + 6, source.begin() + 10);
    const Bytes seed_bytes = seed.bytes();
    Bytes applied;
    // The seed has to apply unedited, or the runs below could all be refused and prove little.
    ASSERT_EQ(apply_bps_patch(source, seed_bytes, applied), BpsResult::Applied);
    ASSERT_EQ(applied, seed.target);

    test::Mutator mutator(11);
    for (int run = 0; run < 400; run++) {
        std::string text(seed_bytes.begin(), seed_bytes.end());
        // The zero byte needs the counted constructor, since a "\0" literal would convert to an
        // empty string. Within a number, 0x80 and 0xFF are end bytes, while 0x7F and 0x00 ask for
        // another byte.
        text = mutator.mutate(text, {"\x80", "\xFF", "\x7F\x7F\x7F", std::string(1, '\0')}, 512);
        Bytes patch(text.begin(), text.end());
        // A patch cut below four bytes has no checksum to renew and goes on as it is.
        bps::reseal(patch);
        Bytes output{0xEE};
        const BpsResult result = apply_bps_patch(source, patch, output);
        ASSERT_TRUE(result == BpsResult::Applied || result == BpsResult::InvalidPatch ||
                    result == BpsResult::WrongSource)
            << run;
        if (result != BpsResult::Applied) {
            ASSERT_EQ(output, Bytes{0xEE}) << run;
        } else {
            // An edit may still apply, but only with the seed's own output, from which the target
            // checksum was taken.
            ASSERT_EQ(output, seed.target) << run << ": the target's checksum holds";
        }
    }
}

} // namespace bps_patch_test
