// A dump examined as the release without any of its constants: the made-up
// release laid out as the real one, with the game's own function tables, and
// the ways a dump can fail to be it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host/release_recognition.h"
#include "host/release_source.h"
#include "host/rom_check.h"
#include "synthetic_release.h"

namespace release_recognition_test {

namespace layout = fennik::release_layout;
using Image = std::vector<uint8_t>;
using fennik::RecognitionFault;

const std::vector<fennik::RoutineExtent>& routines() {
    static const std::vector<fennik::RoutineExtent> extents = fennik::game_routine_extents();
    return extents;
}

test::ReleaseShape shape() {
    return test::release_shape(routines());
}

const test::SyntheticRelease& release() {
    static const test::SyntheticRelease built = test::make_synthetic_release(shape());
    return built;
}

fennik::Recognition recognise(const Image& image) {
    return fennik::recognise_release(image, routines());
}

Image big_endian(const std::vector<uint32_t>& words) {
    Image bytes;
    for (const uint32_t word : words) test::write_be32(bytes, bytes.size(), word);
    return bytes;
}

// The overlay's sized routines, in address order.
std::vector<fennik::RoutineExtent> overlay_routines() {
    std::vector<fennik::RoutineExtent> overlay;
    for (const fennik::RoutineExtent& r : routines()) {
        if (r.vram >= layout::overlay_code_vram && r.vram < layout::overlay_code_vram + layout::overlay_code_size) {
            overlay.push_back(r);
        }
    }
    return overlay;
}

// Moves the return of the first `count` overlay routines one word later, past
// its delay slot, in the cartridge's uncompressed overlay.
void move_overlay_returns(Image& image, size_t count) {
    const std::vector<fennik::RoutineExtent> overlay = overlay_routines();
    for (size_t i = 0; i < count; i++) {
        const uint64_t end = layout::overlay_code + (overlay[i].vram - layout::overlay_code_vram) + overlay[i].size;
        const uint32_t jump = test::read_be32(image, end - 8);
        test::write_be32(image, end - 8, test::read_be32(image, end - 4));
        test::write_be32(image, end - 4, jump);
    }
}

TEST(ReleaseRecognition, TheReleaseYieldsItsProfileAndBothCodeImages) {
    const fennik::Recognition recognition = recognise(release().image);
    ASSERT_EQ(recognition.fault, RecognitionFault::none) << recognition.reason;
    const fennik::ReleaseProfile& expected = *release().profile;
    const fennik::ReleaseProfile& derived = *recognition.profile;
    EXPECT_EQ(test::release_constants(derived), test::release_constants(expected));
    EXPECT_EQ(derived.game_code.words, expected.game_code.words);
    EXPECT_EQ(derived.game_code.rom, layout::game_code_rom);
    EXPECT_EQ(derived.overlay_code.words, expected.overlay_code.words);
    EXPECT_EQ(derived.overlay_code.rom, layout::overlay_code_rom);
    // What it derived is a profile the check then takes the dump by, and by
    // its parts once the digest differs.
    EXPECT_TRUE(fennik::rom_acceptance_check(release().image, derived));
    Image hack = release().image;
    hack[0x30000] ^= 1;
    EXPECT_TRUE(fennik::rom_acceptance_check(hack, derived));
}

// The key comes from the table's first word, the first chunk anywhere in
// the 64 KiB after the closing word, or from its last word, the last chunk
// ending just before the packed data the header word names.
TEST(ReleaseRecognition, TheKeyIsFoundFromEitherEndOfTheTable) {
    const uint32_t far = layout::chunk_table + 4 * 509 + 0x10000 + 0x40;
    struct Case {
        const char* what;
        uint32_t first_chunk;
        int64_t packed_after_last;  // the header word's target past the last chunk's end; -1: left as made
        bool found;
    } cases[] = {
        {"the first chunk right after the closing word", test::release_shape({}).first_chunk, -1, true},
        {"the first chunk beyond the window, the packed data right after the last", far, 0, true},
        {"the same, the packed data 16 bytes further on", far, 16, true},
        {"the same, the packed data somewhere else", far, 0x1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ReleaseShape s = shape();
        s.first_chunk = c.first_chunk;
        test::SyntheticRelease r = test::make_synthetic_release(s);
        if (c.packed_after_last >= 0) {
            test::write_be32(r.image, layout::chunk_base,
                             r.chunk_starts.back() + static_cast<uint32_t>(c.packed_after_last) - layout::chunk_base);
        }
        const std::vector<uint32_t> keys = fennik::chunk_key_candidates(r.image);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), s.chunk_key), c.found ? 1 : 0);
        EXPECT_EQ(recognise(r.image).fault, c.found ? RecognitionFault::none : RecognitionFault::no_key);
    }
}

TEST(ReleaseRecognition, WhatIsNotTheReleaseIsRefusedWithItsReason) {
    const auto rotate_code = [](fennik::ReleaseProfile& p) {
        std::rotate(p.game_code.words.rbegin(), p.game_code.words.rbegin() + 1, p.game_code.words.rend());
    };
    const auto change_row = [](fennik::ReleaseProfile& p) {
        p.game_code.words[(0xD7C20 - layout::game_code_rom) / 4] = 0x03E00008;  // jr ra where jr t8 stood
    };
    struct Case {
        const char* what;
        std::function<void(test::ReleaseShape&)> shape;  // null: the release's own
        std::function<void(Image&)> image;               // null: as made
        RecognitionFault fault;
        const char* reason;  // a part of the sentence
    } cases[] = {
        {"another game's header", nullptr, [](Image& i) { std::copy_n("OTHER GAME", 10, i.begin() + 0x20); },
         RecognitionFault::header, "Its header does not name the game."},
        {"a truncated image", nullptr, [](Image& i) { i.resize(1 << 20); }, RecognitionFault::too_short,
         "It is 1048576 bytes long, shorter than the US release's layout (1718240 bytes at least)."},
        // All of its code, but cut before the data the game reads in play.
        {"the first half of the dump", nullptr, [](Image& i) { i.resize(i.size() / 2); },
         RecognitionFault::incomplete, "but its asset tree reaches to byte 11213144: the dump is incomplete"},
        {"cut inside the last node the tree's root names", nullptr,
         [](Image& i) { i.resize(release().tree_end - 1); }, RecognitionFault::incomplete,
         "but its asset tree reaches to byte 11213180"},
        {"cut after the last node's first bytes", nullptr, [](Image& i) { i.resize(release().tree_end); },
         RecognitionFault::none, ""},
        {"a chunk table no key proves (a chunk's stream broken)", nullptr,
         [](Image& i) { i[release().chunk_starts[200] + 6] ^= 0xFF; }, RecognitionFault::no_key,
         "Its compressed code does not unpack, with any key of its page table, to the 2072880 bytes"},
        {"chunks that inflate 4 bytes short", [](test::ReleaseShape& s) { s.missing_bytes = 4; }, nullptr,
         RecognitionFault::no_key, "Its compressed code does not unpack"},
        {"code shifted by one word", [&](test::ReleaseShape& s) { s.change_code = rotate_code; }, nullptr,
         RecognitionFault::patch_rows, " at 0x45B70, where the US release has 0x02800008."},
        {"one of the patch rows' words changed", [&](test::ReleaseShape& s) { s.change_code = change_row; }, nullptr,
         RecognitionFault::patch_rows,
         "Its game code holds 0x03E00008 at 0xD7C20, where the US release has 0x03000008."},
        {"the returns of four of the overlay's routines moved a word on", nullptr,
         [](Image& i) { move_overlay_returns(i, 4); }, RecognitionFault::routine_ends,
         "Only 32 of the 36 routines of its fatal-error overlay end where the game's function tables put them "
         "(90% must)."},
        // Within the share some sizes in the tables are allowed to be off.
        {"the returns of three moved", nullptr, [](Image& i) { move_overlay_returns(i, 3); },
         RecognitionFault::none, ""},
        // Without a digest nothing tells a changed word that is neither a
        // row's nor a routine's end.
        {"an overlay word changed within a routine", nullptr,
         [](Image& i) { i[layout::overlay_code + 0x100] ^= 0x10; }, RecognitionFault::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        if (c.shape) {
            test::ReleaseShape s = shape();
            c.shape(s);
            image = test::make_synthetic_release(s).image;
        } else {
            image = release().image;
        }
        if (c.image) c.image(image);
        const fennik::Recognition recognition = recognise(image);
        EXPECT_EQ(recognition.fault, c.fault) << recognition.reason;
        EXPECT_NE(recognition.reason.find(c.reason), std::string::npos) << recognition.reason;
        EXPECT_EQ(recognition.reason.empty(), c.fault == RecognitionFault::none);
        EXPECT_EQ(recognition.profile != nullptr, c.fault == RecognitionFault::none);
    }
}

// The graphics bank is laid out by a size table in the packed game data: a
// table whose sizes run past the image's end refuses it, named as the bank;
// the release's own bank ends where its table says.
TEST(ReleaseRecognition, TheGraphicsBankMustEndWithinTheImage) {
    test::SyntheticRelease grown = release();
    EXPECT_EQ(fennik::missing_data_reason(grown.image), "");
    EXPECT_LT(grown.bank_end, layout::asset_root);
    test::plant_game_data(grown.image, grown, [](uint32_t) -> uint16_t { return 0xFFFF; });
    ASSERT_GT(grown.bank_end, grown.image.size());
    const std::string reason = fennik::missing_data_reason(grown.image);
    EXPECT_EQ(reason, "It is " + std::to_string(grown.image.size()) + " bytes long, but its graphics bank reaches to "
                      "byte " + std::to_string(grown.bank_end) + ": the dump is incomplete (cut off before its "
                      "end). Dump the whole cartridge again.");
    EXPECT_EQ(recognise(grown.image).fault, RecognitionFault::incomplete);
    // With the release known, the check refuses it too.
    fennik::ReleaseProfile profile = *release().profile;
    profile.digest ^= 1;
    EXPECT_TRUE(fennik::rom_acceptance_check(release().image, profile));
    EXPECT_FALSE(fennik::rom_acceptance_check(grown.image, profile));
}

// Each section's routine ends measured on the release, on its code shifted
// by a word either way, and against the tables of another layout (every
// routine 64 bytes on): the release meets every end, the others far below
// the share that is asked, at the rate jumps and branches have among the
// words (the boot section's filler bytes have some, the made-up code none).
TEST(ReleaseRecognition, RoutineEndsTellTheLayoutFromAShiftedOrAnotherOne) {
    const Image code = big_endian(release().profile->game_code.words);
    // The image's boot section and overlay, and the code, moved by a word.
    const auto shifted = [&](bool later) {
        Image image = release().image;
        Image moved = code;
        for (const auto& [from, size] : {std::pair<uint64_t, uint64_t>{layout::boot_code_rom, layout::boot_code_size},
                                         {layout::overlay_code, layout::overlay_code_size}}) {
            if (later) std::copy_backward(image.begin() + from, image.begin() + from + size - 4, image.begin() + from + size);
            else std::copy(image.begin() + from + 4, image.begin() + from + size, image.begin() + from);
        }
        if (later) std::rotate(moved.rbegin(), moved.rbegin() + 4, moved.rend());
        else std::rotate(moved.begin(), moved.begin() + 4, moved.end());
        return std::pair{image, moved};
    };
    std::vector<fennik::RoutineExtent> other = routines();
    for (fennik::RoutineExtent& r : other) r.vram += 0x40;

    for (const fennik::RoutineEnds& ends : fennik::routine_ends(release().image, code, routines())) {
        EXPECT_GT(ends.routines, 30u) << ends.section;
        EXPECT_EQ(ends.ending, ends.routines) << ends.section;
    }
    const auto [later_image, later_code] = shifted(true);
    const auto [earlier_image, earlier_code] = shifted(false);
    for (const auto& [what, ends] :
         {std::pair{"a word later", fennik::routine_ends(later_image, later_code, routines())},
          std::pair{"a word earlier", fennik::routine_ends(earlier_image, earlier_code, routines())},
          std::pair{"another layout", fennik::routine_ends(release().image, code, other)}}) {
        for (const fennik::RoutineEnds& section : ends) {
            EXPECT_LE(section.ending * 3, section.routines)
                << what << ": " << section.section << " " << section.ending << " of " << section.routines;
        }
    }
}

TEST(ReleaseRecognition, ARoutineEndsWithAJumpAndItsDelaySlotPaddingOrAnEret) {
    constexpr uint32_t jr_ra = 0x03E00008, nop = 0, eret = 0x42000018, addiu = 0x27BD0018, lw_ra = 0x8FBF0014;
    struct Case {
        std::vector<uint32_t> words;  // the routine's, from its start
        bool ends;
    } cases[] = {
        {{addiu, lw_ra, jr_ra, addiu}, true},
        {{addiu, jr_ra, nop, nop, nop, nop}, true},      // three words of padding after the delay slot
        {{jr_ra, nop, nop, nop, nop, nop}, false},       // four are more than alignment gives
        {{addiu, jr_ra, addiu, nop}, true},              // padding after a delay slot that is not a nop
        {{addiu, jr_ra, nop, addiu}, false},             // a word after the slot that is no padding
        {{lw_ra, addiu, eret}, true},
        {{addiu, lw_ra, addiu, jr_ra}, false},           // the return as the last word: no delay slot
    };
    for (const Case& c : cases) {
        Image overlay_image = release().image;
        // A routine of its own at the overlay's start.
        const Image bytes = big_endian(c.words);
        std::copy(bytes.begin(), bytes.end(), overlay_image.begin() + layout::overlay_code);
        const fennik::RoutineExtent routine{layout::overlay_code_vram, static_cast<uint32_t>(bytes.size())};
        const auto ends = fennik::routine_ends(overlay_image, {}, std::span(&routine, 1));
        EXPECT_EQ(ends[2].routines, 1u);
        EXPECT_EQ(ends[2].ending, c.ends ? 1u : 0u) << testing::PrintToString(c.words);
    }
}

TEST(ReleaseRecognition, JumpsAndBranchesAreToldFromOtherInstructions) {
    const std::pair<uint32_t, bool> words[] = {
        {0x03E00008, true},  {0x0320F809, true},  {0x0D429E58, true},  {0x09429E58, true},  // jr, jalr, jal, j
        {0x10400003, true},  {0x5440FFFD, true},  {0x04110004, true},  {0x0441FFFE, true},  // beq, bnel, bgezal, bgez
        {0x45010002, true},  {0x45030002, true},                                            // bc1t, bc1tl
        {0x00000000, false}, {0x27BD0018, false}, {0x8FBF0014, false}, {0x03E00009, true},  // nop, addiu, lw; jalr
        {0x03E0000A, false}, {0x04080004, false}, {0x44800000, false}, {0x42000018, false}, // movz, tgei, mtc1, eret
    };
    for (const auto& [word, jump] : words) {
        EXPECT_EQ(fennik::is_jump_or_branch(word), jump) << std::hex << word;
    }
}

} // namespace release_recognition_test
