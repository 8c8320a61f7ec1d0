/*
 * Checks which cartridge images fennik::rom_acceptance_check accepts, using a synthetic release
 * and its profile as the reference. An image is accepted by its digest alone or, when that
 * differs, by a comparison of its boot area, chunk table, inflated chunks and overlay code. Tests
 * of the comparison flip the byte at 0x30000 first, so the digest cannot match and hide the
 * result. Most checks pass a profile explicitly; the last test covers the overload that relies on
 * the one set through set_release_profile.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/rom_check.h"
#include "recomp/rom_store.h"
#include "synthetic_release.h"

namespace rom_check_test {

namespace layout = fennik::release_layout;
using Image = std::vector<uint8_t>;

using test::synthetic_release;

bool accepted(const Image& image) {
    return fennik::rom_acceptance_check(image, *synthetic_release().profile);
}

// Rewrites the chunk table with these image offsets, keyed or not.
void write_table(Image& image, const std::vector<uint32_t>& starts, uint32_t key) {
    // Entries are offsets from chunk_base, XORed with the key: a start of chunk_base + 0x40 is
    // stored as 0x40 ^ key, or as plain 0x40 when key is 0.
    for (size_t i = 0; i < starts.size(); i++) {
        test::write_be32(image, layout::chunk_table + 4 * i, (starts[i] - layout::chunk_base) ^ key);
    }
    // The terminator is a plain zero, never keyed. With no starts it lands in the first slot,
    // which makes the table empty; older entries after it stay in place.
    test::write_be32(image, layout::chunk_table + 4 * starts.size(), 0);
}

TEST(RomAcceptance, TheReleaseAndImagesThatKeepItsCode) {
    EXPECT_TRUE(accepted(synthetic_release().image));

    // By digest alone: the other constants are not consulted.
    fennik::ReleaseProfile wrong_crc = *synthetic_release().profile;
    wrong_crc.boot_crc ^= 1;
    EXPECT_TRUE(fennik::rom_acceptance_check(synthetic_release().image, wrong_crc));

    // Data outside the boot area, the table, the chunks and the overlay's
    // code may differ, and so may the four bytes before each chunk's stream.
    Image modified = synthetic_release().image;
    modified[0x30000] ^= 0xFF;
    // Offset 2 lies in the four bytes before the stream, which begins at offset 4.
    modified[synthetic_release().chunk_starts[1] + 2] ^= 0xFF;
    modified.push_back(0x12);
    EXPECT_TRUE(accepted(modified));
}

TEST(RomAcceptance, RefusalsOfTheComparisonPath) {
    // The rewritten tables use the real key, so those cases are refused for their offsets and not
    // for a wrong key.
    const uint32_t key = synthetic_release().profile->chunk_key;
    const std::vector<uint32_t>& starts = synthetic_release().chunk_starts;
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
    } cases[] = {
        {"one byte short of the overlay's end", [](Image& image) { image.resize(layout::min_image_size - 1); }},
        {"a boot-area byte", [](Image& image) { image[0x1000] ^= 1; }},
        {"the last boot-area byte", [](Image& image) { image[layout::boot_area_end - 1] ^= 1; }},
        {"an overlay word", [](Image& image) { image[layout::overlay_code + 4 * 4949 + 3] ^= 1; }},
        {"a table stored without the key", [&](Image& image) { write_table(image, starts, 0); }},
        {"chunk starts going backwards",
         [&](Image& image) { write_table(image, {starts[0], starts[2], starts[1], starts[3]}, key); }},
        {"an empty table", [&](Image& image) { write_table(image, {}, key); }},
        {"a table of one entry", [&](Image& image) { write_table(image, {starts[0]}, key); }},
        {"a chunk end past the image",
         [&](Image& image) { write_table(image, {starts[0], (uint32_t)image.size() + 8}, key); }},
        {"a broken stream", [&](Image& image) { image[starts[0] + 4] ^= 0xFF; }},
        {"byte-swapped", [](Image& image) { recomp::swap_rom_bytes(image, 1); }},
    };
    // Each case starts from a fresh copy, so one change cannot cause the refusal of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = synthetic_release().image;
        image[0x30000] ^= 0xFF; // never the release itself
        c.change(image);
        EXPECT_FALSE(accepted(image));
    }
}

TEST(RomAcceptance, TheInflatedCodeMustBeTheStoredCodeExactly) {
    struct Case {
        const char* what;
        test::ReleaseShape shape;
    };
    test::ReleaseShape past_the_room, short_code;
    past_the_room.extra_chunk_bytes = 4096;
    short_code.missing_bytes = 4;
    const Case cases[] = {
        {"a chunk inflating past the room left", past_the_room},
        {"code that inflates short", short_code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The differently shaped image is checked against the standard profile, whose expected
        // code has not changed.
        test::SyntheticRelease other = test::make_synthetic_release(c.shape);
        other.image[0x30000] ^= 0xFF;
        EXPECT_FALSE(fennik::rom_acceptance_check(other.image, *synthetic_release().profile));
    }

    fennik::ReleaseProfile changed_word = *synthetic_release().profile;
    // Here the image's code is intact and one expected word differs by a single bit, so the
    // comparison has to reach word 518,219 to refuse it.
    changed_word.game_code.words[518'219] ^= 0x100;
    Image modified = synthetic_release().image;
    modified[0x30000] ^= 0xFF;
    EXPECT_FALSE(fennik::rom_acceptance_check(modified, changed_word));
}

TEST(RomAcceptance, WithoutAProfileEveryCartridgeIsRefused) {
    fennik::set_release_profile(nullptr);
    EXPECT_FALSE(fennik::rom_acceptance_check(synthetic_release().image));
    fennik::set_release_profile(synthetic_release().profile);
    EXPECT_TRUE(fennik::rom_acceptance_check(synthetic_release().image));
    // The profile outlives a single call, so it is cleared again for whatever test runs next.
    fennik::set_release_profile(nullptr);
}

} // namespace rom_check_test
