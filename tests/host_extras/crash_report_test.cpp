#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "game/kernel/standard_library.h"
#include "host/host_state.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace {

// A console memory window with nothing accessible, and the log beside the
// program removed before and after. The children fork from the test, so
// they share its state. Every case writes the one log beside the program,
// and ctest runs the cases side by side in processes of their own: a case
// holds a lock beside it from before its child runs until the log is gone.
class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_GE(log_lock, 0);
        ASSERT_EQ(flock(log_lock, LOCK_EX), 0);
        std::filesystem::remove(log);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        std::filesystem::remove(log);
        if (log_lock >= 0) close(log_lock);
        platform::release_memory(window, window_size);
    }

    static constexpr size_t window_size = size_t{1} << 32;
    const std::filesystem::path log = platform::program_directory() / "crash.log";
    const int log_lock =
        open((platform::program_directory() / "crash.log.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    uint8_t* window = static_cast<uint8_t*>(platform::reserve_memory(window_size));
};

// The program's report lands beside the program, says so on the terminal,
// and names the console address once the game's memory base is known.
TEST_F(CrashReport, LogBesideTheProgramWithTheGamesAddress) {
    EXPECT_EXIT(
        {
            fennik::install_crash_report();
            fennik::host_rdram = window;
            (void)*static_cast<volatile uint32_t*>(static_cast<void*>(window + 0x95000000u));
        },
        ::testing::KilledBySignal(SIGSEGV),
        "\\[host\\] reading N64 address 0x15000000\n(.|\n)*\\[host\\] the crash report was added to [^\n]*/crash\\.log\n");
    const std::string text = test::read_text(log);
    std::ostringstream touched;
    touched << static_cast<const void*>(window + 0x95000000u);
    EXPECT_NE(text.find("[host] exception 0xC0000005 (SIGSEGV, a bad memory access to " + touched.str() + ") at 0x"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[host] reading N64 address 0x15000000\n  "), std::string::npos) << text;
    EXPECT_NE(text.find("CrashReport_LogBesideTheProgramWithTheGamesAddress_Test::TestBody()+0x"), std::string::npos)
        << text;
}

// A fault inside a game routine names the routine and the console address
// it was translated from (the byte read is at the address's byte-swapped
// place in the window).
TEST_F(CrashReport, AGameRoutinesFrameCarriesItsConsoleAddress) {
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
}

} // namespace
