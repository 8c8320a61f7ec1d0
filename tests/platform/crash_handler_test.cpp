#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <regex>
#include <thread>

#include "platform/crash_handler.h"
#include "platform/memory.h"
#include "support/faults.h"
#include "support/temp_folder.h"

namespace {

using ::testing::KilledBySignal;

constexpr size_t window_size = size_t{1} << 32;

// A console memory window as the runtime reserves it, nothing accessible,
// with one more inaccessible page past its end.
struct Window {
    const size_t size = window_size + platform::page_size();
    uint8_t* base = static_cast<uint8_t*>(platform::reserve_memory(size));
    ~Window() { platform::release_memory(base, size); }
};

std::atomic<uint8_t*> console_memory{nullptr};

// The children fork from the test (no re-execution), so they write the log
// this test made and reads afterwards. No other thread runs here.
void fork_children() {
    GTEST_FLAG_SET(death_test_style, "fast");
}

uint32_t read_at(uint8_t* address) {
    return *static_cast<volatile uint32_t*>(static_cast<void*>(address));
}

TEST(CrashHandler, ReportsAccessInsideTheWindowAsConsoleAddress) {
    fork_children();
    test::TempFolder folder;
    const auto log = folder / "crash.log";
    Window window;
    ASSERT_NE(window.base, nullptr);

    struct Case {
        uint64_t offset;
        bool write;
        const char* line;
    } cases[] = {
        {0x00001000, false, "\\[host\\] reading N64 address 0x80001000\n"},
        {0x95000000, false, "\\[host\\] reading N64 address 0x15000000\n"},
        {0x00002004, true, "\\[host\\] writing N64 address 0x80002004\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                console_memory = window.base;
                platform::install_crash_handler(log, &console_memory);
                uint8_t* target = window.base + c.offset;
                if (c.write) {
                    *static_cast<volatile uint32_t*>(static_cast<void*>(target)) = 1;
                } else {
                    read_at(target);
                }
            },
            KilledBySignal(SIGSEGV), std::string("^\\[host\\] exception 0xC0000005 at 0x[0-9a-f]+\n") + c.line + "(  0x[0-9a-f]+\n)+$");
    }

    // Every crash appended its own report, in the same form as on stderr.
    const std::string text = test::read_text(log);
    const std::regex report("\\[host\\] exception 0xC0000005 at (0x[0-9a-f]+)\n"
                            "\\[host\\] (reading|writing) N64 address 0x([0-9A-F]{8})\n"
                            "  (0x[0-9a-f]+)\n");
    std::vector<std::string> addresses;
    for (std::sregex_iterator it(text.begin(), text.end(), report), end; it != end; ++it) {
        EXPECT_EQ((*it)[1], (*it)[4]) << "the first frame is the faulting instruction";
        addresses.push_back((*it)[3]);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"80001000", "15000000", "80002004"})) << text;
}

TEST(CrashHandler, NoConsoleAddressBeforeTheGameOrOutsideTheWindow) {
    fork_children();
    test::TempFolder folder;
    const auto log = folder / "crash.log";
    Window window;

    // Before the game starts the window base is null, so even an access to
    // the reserved window's own pages is no console address.
    EXPECT_EXIT(
        {
            console_memory = nullptr;
            platform::install_crash_handler(log, &console_memory);
            read_at(window.base + 0x1000);
        },
        KilledBySignal(SIGSEGV), "^\\[host\\] exception 0xC0000005 at 0x[0-9a-f]+\n(  0x[0-9a-f]+\n)+$");
    // With the game running, a host pointer outside the window.
    EXPECT_EXIT(
        {
            console_memory = window.base;
            platform::install_crash_handler(log, &console_memory);
            read_at(window.base + window_size);
        },
        KilledBySignal(SIGSEGV), "^\\[host\\] exception 0xC0000005 at 0x[0-9a-f]+\n(  0x[0-9a-f]+\n)+$");
    EXPECT_EQ(test::read_text(log).find("N64 address"), std::string::npos);
}

TEST(CrashHandler, OtherFaultsKeepTheirCodesAndAnUnwritableLogLeavesStderr) {
    fork_children();
    test::TempFolder folder;
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            std::abort();
        },
        KilledBySignal(SIGABRT), "^\\[host\\] exception 0xC0000409 at ");
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "missing" / "crash.log", &console_memory);
            std::raise(SIGILL);
        },
        KilledBySignal(SIGILL), "^\\[host\\] exception 0xC000001D at 0x[0-9a-f]+\n(  0x[0-9a-f]+\n)+$");
    EXPECT_NE(test::read_text(folder / "crash.log").find("exception 0xC0000409"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(CrashHandler, StackOverflowIsReportedFromTheAlternateStack) {
    fork_children();
    test::TempFolder folder;
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            test::overflow_the_stack();
        },
        KilledBySignal(SIGSEGV), "^\\[host\\] exception 0xC0000005 at ");
    // Another thread needs a spare stack of its own.
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            std::thread([] {
                platform::install_thread_fault_stack();
                test::overflow_the_stack();
            }).join();
        },
        KilledBySignal(SIGSEGV), "^\\[host\\] exception 0xC0000005 at ");
}

} // namespace
