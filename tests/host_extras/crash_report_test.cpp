#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "game/kernel/standard_library.h"
#include "host/host_state.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace {

// The program's report lands beside the program and names the console
// address once the game's memory base is known.
TEST(CrashReport, LogBesideTheProgramWithTheGamesAddress) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's state
    const std::filesystem::path log = platform::program_directory() / "crash.log";
    std::filesystem::remove(log);
    constexpr size_t window_size = size_t{1} << 32;
    uint8_t* window = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    ASSERT_NE(window, nullptr);

    EXPECT_EXIT(
        {
            fennik::install_crash_report();
            fennik::host_rdram = window;
            (void)*static_cast<volatile uint32_t*>(static_cast<void*>(window + 0x95000000u));
        },
        ::testing::KilledBySignal(SIGSEGV), "\\[host\\] reading N64 address 0x15000000\n");
    const std::string text = test::read_text(log);
    std::filesystem::remove(log);
    platform::release_memory(window, window_size);
    EXPECT_NE(text.find("[host] exception 0xC0000005 at 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("[host] reading N64 address 0x15000000\n  "), std::string::npos) << text;
    EXPECT_NE(text.find("CrashReport_LogBesideTheProgramWithTheGamesAddress_Test::TestBody()+0x"), std::string::npos)
        << text;
}

// A fault inside a game routine names the routine and the console address
// it was translated from (the byte read is at the address's byte-swapped
// place in the window).
TEST(CrashReport, AGameRoutinesFrameCarriesItsConsoleAddress) {
    GTEST_FLAG_SET(death_test_style, "fast");
    constexpr size_t window_size = size_t{1} << 32;
    uint8_t* window = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    ASSERT_NE(window, nullptr);
    EXPECT_EXIT(
        {
            fennik::install_crash_report();
            fennik::host_rdram = window;
            recomp_context context{};
            context.r4 = 0xFFFFFFFF80001000ull;
            game::strlen(window, &context);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "\\[host\\] reading N64 address 0x80001003\n(  [^\n]*\n)*  game::strlen\\(unsigned char\\*, "
        "recomp_context\\*\\)\\+0x[0-9a-f]+ \\(0x[0-9a-f]+, N64 0x10022EEC\\)\n");
    std::filesystem::remove(platform::program_directory() / "crash.log");
    platform::release_memory(window, window_size);
}

} // namespace
