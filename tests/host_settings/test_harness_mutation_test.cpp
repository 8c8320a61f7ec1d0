// Seeded mutations of the test harness's variables: whatever they hold, the
// set-up, the ticks, the frame actions and the camera hook neither crash nor
// touch memory outside console RAM (the fixture opens only those 8 MiB).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/host_hooks.h"
#include "game/modes/scene_player.h"
#include "harness_fixture.h"
#include "support/mutator.h"
#include "support/neighbours.h"

namespace {

using TestHarness = test::HarnessFixture;

struct Variable {
    const char* name;
    const char* valid;
};

// The valid strings are the seeds the mutator distorts, so many results stay close to something
// that parses. The second poke aims at 807FFFFF, the last byte of console RAM, where a small
// change of the address already leaves it.
const Variable variables[] = {
    {"FENNIK_SPEED", "4"},
    {"FENNIK_SPEED_UNTIL", "1.5"},
    {"FENNIK_SNAP_AT", "0.5,1;1.5x2"},
    {"FENNIK_SNAP_ROOM", "1d"},
    {"FENNIK_TEST_POKE", "0.5:800BE9F0:1;1:807FFFFF:-3"},
    {"FENNIK_TEST_GUN", "1:2A"},
    {"FENNIK_TEST_TEXT", "1:414243:58595A"},
    {"FENNIK_LOG_WINDOW", "1d:10:20"},
    {"FENNIK_TEST_WARP", "0.5:25:2;1:1d:0"},
    {"FENNIK_TEST_PLACE", "0.5:1.5:2:3:16;1:4:5:6:7"},
    {"FENNIK_TEST_SINK", "0.5:2.5"},
    {"FENNIK_TEST_CAMERA_FLAGS", "0.5:100"},
};

TEST_F(TestHarness, MutatedVariablesNeverCrashOrWriteOutsideConsoleRam) {
    test::Neighbours game;
    game.fake(game::fn::scene_start);
    fennik::install_diagnostic_hooks();
    clock.run_free();
    // Separators break up the fields, 80800000 is the first address past the 8 MiB, 99999999999
    // overflows 32 bits, and nan, inf and 1e308 are accepted by ordinary floating-point parsers.
    const std::vector<std::string> tokens = {":", ";", ".", "-", "0x", "FFFFFFFF", "80800000", "7FFFFFFF", "1e308",
                                             "nan", "inf", " ", "99999999999", "-1", "x", std::string(300, 'A')};
    // The seed is fixed, so the round number in the trace is enough to get the same values again.
    test::Mutator mutator(0x6A11E55);
    for (int round = 0; round < 300; round++) {
        start_again();
        std::vector<std::pair<const char*, std::string>> chosen;
        for (const Variable& variable : variables) {
            if (mutator.below(3) == 0) chosen.emplace_back(variable.name, mutator.mutate(variable.valid, tokens, 600));
        }
        SCOPED_TRACE(round);
        for (const auto& [name, value] : chosen) setenv(name, value.c_str(), 1);
        fennik::reread_environment_switches();
        ::testing::internal::CaptureStdout();
        fennik::test_harness_setup();
        // Room 1D and timer 15 satisfy the unmutated log window 1d:10:20, so values that survive
        // mutation reach the code behind the room check.
        write_u32(0x800BE9F0, 0x1D);
        write_u32(0x800E0A90, 15);
        // Byte 0x78 of the weapon record lies past the end of RAM for 807FFFF0 (80800068), and
        // wraps round 32 bits to 68 for FFFFFFF0.
        write_u32(0x800CC5EC, mutator.below(2) == 0 ? 0x807FFFF0 : 0xFFFFFFF0);
        write_u32(0x800DBFF0, mutator.below(2) == 0 ? 0x807FFC00 : 0x80000000 - 0x100);
        ctx.r4 = game::reg_of(mutator.below(2) == 0 ? 0x807FFA0C : 0xFFFFFFF0);
        // At 60 retraces a second, 130 pass the 0.5, 1 and 1.5 second marks of the valid values.
        for (int retrace = 0; retrace < 130; retrace++) {
            fennik::test_harness_tick(rdram);
            if (retrace % 10 == 0) {
                fennik::test_harness_frame(rdram, &ctx);
                game::hooks::camera_flags_test(rdram, &ctx);
            }
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_GE(fennik::test_run_speed(), 1u);
    }
    game::hooks::continue_probe.install(nullptr);
    game::hooks::goto_probe.install(nullptr);
    game::hooks::camera_flags_test.install(nullptr);
}

} // namespace
