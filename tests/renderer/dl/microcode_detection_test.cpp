// Microcode detection over synthetic bytes whose hashes the tests register,
// and the microcode load that caches the last text/data pair.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dl_fixture.h"
#include "prism/host_values.h"
#include "prism/dl/rsp.h"

namespace microcode_detection_test {

using MicrocodeDetection = test::DisplayListFixture;
using Prism::GBIDatabase;
using Prism::GBIUCode;

const Prism::GBIVersion* version(const char* name) { return GBIDatabase::findVersion(name); }

// What a call printed on the terminal, standard output and standard error.
struct Printed {
    std::string out, err;
};
template <class Call>
Printed printed(Call call) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    Printed terminal;
    terminal.err = testing::internal::GetCapturedStderr();
    terminal.out = testing::internal::GetCapturedStdout();
    return terminal;
}

TEST_F(MicrocodeDetection, TheGameMicrocodeRowsAreRecordTwelveWithItsFlags) {
    use_microcode(test::game_ucode);
    ASSERT_NE(interpreter().gbi, nullptr);
    EXPECT_EQ(interpreter().gbi, &interpreter().gbiDatabase.record(GBIUCode::F3DEXGame));
    EXPECT_EQ(interpreter().gbi->flags.noN, 1);
    EXPECT_EQ(interpreter().gbi->pointLighting, 0);
    EXPECT_EQ(rsp().noNearClipping, 1);
    EXPECT_EQ(rsp().cullBothMask, 0x600u); // the F3DEX2 constants reached the RSP
    EXPECT_EQ(rsp().pushFlag, 1u);
    // The rows of the given hashes are in the tables with their versions.
    for (const char* name : {test::game_ucode, "F3DEXBG.NoN fifo 2.08 (Fennik's Long Night Out)",
                             "2.0D, 04-01-96 (F3D SDK 2.0F)", "F3DEX2.NoN.fifo 2.08H", "ZSortp 0.33"}) {
        EXPECT_NE(version(name), nullptr) << name;
    }
    EXPECT_EQ(GBIDatabase::versions().size(), 108u);
    EXPECT_EQ(version("F3DEX2.NoN.fifo 2.08H")->flags.mvpRecalc, 1);
    EXPECT_EQ(version("F3DZEX2.NoN.fifo 2.06H")->flags.mvpRecalc, 0);
    EXPECT_EQ(version("F3DLX2.fifo 2.06.Rej")->flags.lite, 1);
    EXPECT_EQ(version("F3DLX2.fifo 2.06.Rej")->flags.rej, 1);
    EXPECT_EQ(version("F3DZEX2.NoN.fifo 2.08J")->pointLighting, 1);
}

// The rows whose hashes are known, as written down for the real segments: a
// wrong digit would leave every display list of the game undetected.
TEST(MicrocodeTables, TheKnownRowsHoldTheirHashesVersionsAndFamilies) {
    struct Row {
        bool text;
        uint32_t size;
        uint64_t hash;
        std::vector<std::string> versions;
        GBIUCode family;
    };
    const std::string game_bg = "F3DEXBG.NoN fifo 2.08 (Fennik's Long Night Out)";
    const std::string game = "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)";
    const Row rows[] = {
        {true, 0x1390, 0xEFF7E499684E95B2ull, {game_bg}, GBIUCode::F3DEXGame},
        {true, 0x1390, 0x5B76BAEB4121C82Cull, {game}, GBIUCode::F3DEXGame},
        {false, 0x420, 0xAD59E246BCF1B2C2ull, {game_bg}, GBIUCode::F3DEXGame},
        {false, 0x420, 0xD6FA1415D3E78D13ull, {game}, GBIUCode::F3DEXGame},
        {true, 0x1400, 0x34EAA6E921BCF1B2ull,
         {"2.0D, 04-01-96 (F3D SDK 2.0F)", "2.0G, 09-30-96 (F3D SDK Unknown)", "2.0H, 02-12-97 (F3D SDK Unknown)"},
         GBIUCode::F3D},
        {false, 0x800, 0x49651E384B48F694ull, {"2.0D, 04-01-96 (F3D SDK 2.0F)"}, GBIUCode::F3D},
    };
    const std::vector<Prism::GBISegmentHash> text = GBIDatabase::textHashes();
    const std::vector<Prism::GBISegmentHash> data = GBIDatabase::dataHashes();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.hash);
        const std::vector<Prism::GBISegmentHash>& table = row.text ? text : data;
        const auto found = std::find_if(table.begin(), table.end(), [&](const Prism::GBISegmentHash& r) {
            return r.size == row.size && r.hash == row.hash;
        });
        ASSERT_NE(found, table.end());
        std::vector<std::string> names;
        for (const Prism::GBIVersion* v : found->versions) {
            ASSERT_NE(v, nullptr);
            names.push_back(v->name);
            EXPECT_EQ(v->ucode, row.family) << v->name;
        }
        EXPECT_EQ(names, row.versions);
    }
}

TEST_F(MicrocodeDetection, TheLargestMatchingPrefixWinsAndOnlySharedVersionsCount) {
    // One text whose 0x80-byte prefix is one version and whose 0x100-byte
    // prefix another; the data names both.
    for (uint32_t i = 0; i < 0x200; i++) {
        write_u8(0x80020000u + i, uint8_t(i * 29 + 3));
        write_u8(0x80021000u + i, uint8_t(i * 31 + 7));
    }
    const uint8_t* text = rdram + 0x20000;
    const uint8_t* data = rdram + 0x21000;
    GBIDatabase::addTextHash(0x80, XXH3_64bits(text, 0x80), {version("F3DEX2.fifo 2.05")});
    GBIDatabase::addTextHash(0x180, XXH3_64bits(text, 0x180), {version("F3DEX2.fifo 2.04H")});
    GBIDatabase::addDataHash(0x40, XXH3_64bits(data, 0x40), {version("F3DEX2.fifo 2.05"), version("F3DEX2.fifo 2.04H")});
    Prism::GBI* gbi = interpreter().gbiDatabase.detect(rdram, ram_size, 0x20000, 0x21000);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->ucode, GBIUCode::F3DEX2);
    EXPECT_EQ(gbi->flags.mvpRecalc, 1); // 2.04H, from the 0x180-byte row

    // Of a text row's versions the last one the data row also names wins,
    // in the text row's order: 2.04H (the only one recomputing the combined
    // matrix) before 2.05 and 2.06, which the data does not name.
    for (uint32_t i = 0; i < 0x100; i++) {
        write_u8(0x80024000u + i, uint8_t(i * 37 + 11));
        write_u8(0x80025000u + i, uint8_t(i * 41 + 13));
    }
    GBIDatabase::addTextHash(0x90, XXH3_64bits(rdram + 0x24000, 0x90),
                             {version("F3DEX2.fifo 2.05"), version("F3DEX2.fifo 2.04H"), version("F3DEX2.fifo 2.06")});
    GBIDatabase::addDataHash(0x48, XXH3_64bits(rdram + 0x25000, 0x48),
                             {version("F3DEX2.fifo 2.04H"), version("F3DEX2.fifo 2.05")});
    gbi = interpreter().gbiDatabase.detect(rdram, ram_size, 0x24000, 0x25000);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->flags.mvpRecalc, 1) << "not the text row's last shared version";

    // A text of one family and data of another share no version.
    plant_microcode(rdram, "S2DEX2.fifo 2.08", 0x22000, 0x23000);
    const Printed terminal =
        printed([&] { EXPECT_EQ(interpreter().gbiDatabase.detect(rdram, ram_size, 0x20000, 0x23000), nullptr); });
    EXPECT_EQ(terminal.out,
              "[prism] The cartridge's graphics code is none this program knows (its code and its data belong to "
              "different versions): nothing of the game can be drawn.\n");
    EXPECT_EQ(terminal.err, "") << "the program goes on: nothing on standard error";
}

// On standard output, as the program goes on (standard error is for an end).
TEST_F(MicrocodeDetection, UnknownBytesPrintTheNameOnlyWhenTheDataSaysRsp) {
    const char* const unknown =
        "[prism] The cartridge's graphics code is none this program knows: nothing of the game can be drawn.\n";
    struct Case {
        const char* text; // written at data offset 0x40 in console byte order
        std::string expected;
    };
    const Case cases[] = {
        {"no name here", unknown},
        {"RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.\n",
         std::string(unknown) +
             "[prism] Detected name in data: RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.\n"
             "[prism] Detected text size is 0x1\n[prism] Estimated data size is 0x0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::fill(rdram + 0x40000, rdram + 0x40000 + 0x1000, 0);
        for (size_t i = 0; c.text[i] != 0; i++) write_u8(0x80040040u + uint32_t(i), uint8_t(c.text[i]));
        const Printed terminal =
            printed([&] { EXPECT_EQ(interpreter().gbiDatabase.detect(rdram, ram_size, 0x50000, 0x40000), nullptr); });
        EXPECT_EQ(terminal.out, c.expected);
        EXPECT_EQ(terminal.err, "");
    }
    // A data segment at the end of memory is searched only up to it.
    const Printed terminal = printed(
        [&] { EXPECT_EQ(interpreter().gbiDatabase.detect(rdram, ram_size, ram_size - 8, ram_size - 8), nullptr); });
    EXPECT_EQ(terminal.out, unknown);
    EXPECT_EQ(terminal.err, "");
}

// The player is told in the window, once per run, that nothing of the game
// can be drawn, what that means for them (in their words: none of the
// renderer's terms) and what they can do; the terminal line stays. Once per process: the
// check runs in a process of its own, whatever the cases before it told.
TEST_F(MicrocodeDetection, AMicrocodeNoneKnowsIsToldToThePlayerOnce) {
    EXPECT_EXIT(
        {
            static std::vector<std::string> told;
            Prism::host_values::tell_player = [](const char* text) { told.emplace_back(text); };
            std::fill(rdram + 0x60000, rdram + 0x62000, 0x5A);
            testing::internal::CaptureStdout();
            interpreter().loadMicrocode(0x60000, 0x61000, true);
            interpreter().loadMicrocode(0x60800, 0x61800, true);
            testing::internal::GetCapturedStdout();
            Prism::host_values::tell_player = nullptr;
            std::string fault;
            if (interpreter().gbi != nullptr) fault += "a microcode was detected; ";
            if (told.size() != 1) fault += "told " + std::to_string(told.size()) + " times; ";
            for (const std::string& text : told) {
                if (text.rfind("This game's graphics cannot be drawn: ", 0) != 0) fault += "another start: " + text + "; ";
                if (text.find("this cartridge brings graphics code of its own (as a modified one may), and only "
                              "the US release's can be shown here") == std::string::npos) {
                    fault += "no word of what it means: " + text + "; ";
                }
                for (const char* term : {"HLE", "display list", "microcode", "renderer", "ucode"}) {
                    if (text.find(term) != std::string::npos) fault += std::string("the term ") + term + "; ";
                }
                if (text.find("Escape opens the menu: its Launcher button goes back to the launcher, where the "
                              "cartridge button takes another ROM") == std::string::npos ||
                    text.find("its quit button ends the program") == std::string::npos) {
                    fault += "no way out: " + text + "; ";
                }
            }
            std::fputs(fault.c_str(), stderr);
            std::_Exit(fault.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(MicrocodeDetection, OtherVersionsOfAFamilyRefreshOnlyTheFlagsAndNoneFamiliesHoldOnlyRdpCommands) {
    use_microcode("F3DEX2.fifo 2.08 (POSLIGHT)", 0x24000, 0x25000);
    Prism::GBI* first = interpreter().gbi;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pointLighting, 1);
    const auto map = first->map;
    use_microcode("F3DEX2.NoN.fifo 2.08H", 0x26000, 0x27000);
    EXPECT_EQ(interpreter().gbi, first);
    EXPECT_EQ(first->pointLighting, 0);
    EXPECT_EQ(first->flags.mvpRecalc, 1);
    EXPECT_EQ(first->map, map);

    const Printed terminal = printed([&] { use_microcode("ZSortp 0.33", 0x28000, 0x29000); });
    EXPECT_EQ(terminal.out + terminal.err, "");
    ASSERT_EQ(interpreter().gbi, &interpreter().gbiDatabase.record(GBIUCode::None));
    EXPECT_NE(interpreter().gbi->map[0xF6], nullptr); // G_FILLRECT
    EXPECT_EQ(interpreter().gbi->map[0xDE], nullptr); // no G_DL
}

TEST_F(MicrocodeDetection, TheSamePairDetectsOnceAndItsAddressesAreMaskedTo8Bytes) {
    plant_microcode(rdram, test::game_ucode, 0x00123450, 0x00124000);
    interpreter().loadMicrocode(0x00123457, 0x80124003, true);
    ASSERT_NE(interpreter().gbi, nullptr);
    EXPECT_EQ(interpreter().lastTextAddress, 0x00123450u);
    EXPECT_EQ(interpreter().lastDataAddress, 0x00124000u);

    // The bytes change, but the pair is the same: no detection, only the
    // task-start hook runs again.
    std::fill(rdram + 0x00123450, rdram + 0x00123650, 0xAB);
    rsp().advancedLighting = 1;
    interpreter().loadMicrocode(0x00123450, 0x00124000, true);
    ASSERT_NE(interpreter().gbi, nullptr);
    EXPECT_EQ(rsp().advancedLighting, 0);

    // A new pair with unknown bytes leaves no microcode, and no hook runs.
    testing::internal::CaptureStdout();
    interpreter().loadMicrocode(0x00300000, 0x00310000, true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(interpreter().gbi, nullptr);
    EXPECT_EQ(interpreter().lastTextAddress, 0x00300000u);
}

} // namespace microcode_detection_test
