#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/open_files.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/faults.h"
#include "support/thread_limit.h"

namespace {

TEST(PlatformMemory, ReservedSpansOpenAndCloseOnRequest) {
    const size_t size = 1ULL << 32;
    auto* window = static_cast<volatile uint8_t*>(platform::reserve_memory(size));
    ASSERT_NE(window, nullptr);
    const size_t page = platform::page_size();
    ASSERT_TRUE(platform::protect_memory((void*)window, page, platform::Protection::read_write));
    window[0] = 7;
    EXPECT_EQ(window[0], 7);
    EXPECT_MEMORY_FAULT({ window[page] = 1; }) << "the next page stays closed";
    ASSERT_TRUE(platform::protect_memory((void*)window, page, platform::Protection::read_only));
    EXPECT_EQ(window[0], 7);
    EXPECT_MEMORY_FAULT({ window[0] = 1; });
    platform::release_memory((void*)window, size);
}

TEST(PlatformThreads, LongNamesAreKeptWhole) {
    std::string seen;
    std::thread t([&] {
        platform::set_thread_name("Prism Stream Worker 12");
        seen = platform::current_thread_name();
    });
    t.join();
    EXPECT_EQ(seen, "Prism Stream Worker 12");
}

// A thread the system cannot give (at its limit on threads or on address
// space) is told, never thrown: one the program can go on without leaves
// nothing started and a line saying what goes without it; one it needs ends
// the program with status 1 and its message. Threads the system still gives
// start and run as ever.
TEST(PlatformThreads, AThreadTheSystemCannotGiveIsToldNeverThrown) {
    bool ran = false;
    std::string why = "unset";
    testing::internal::CaptureStdout();
    {
        test::ThreadLimit limit(1);
        std::thread given = platform::start_optional_thread("test helper", "the test goes on", [&] { ran = true; }, &why);
        ASSERT_TRUE(given.joinable());
        given.join();
        EXPECT_TRUE(ran);
        EXPECT_EQ(why, "");
        std::thread refused = platform::start_optional_thread("test helper thread", "the test goes on without it",
                                                              [] {}, &why);
        EXPECT_FALSE(refused.joinable());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[host] The test helper thread could not be started "
                                                      "(Resource temporarily unavailable): the test goes on "
                                                      "without it.\n");
    EXPECT_EQ(why, "Resource temporarily unavailable");

    EXPECT_EXIT(
        {
            test::ThreadLimit limit(0);
            platform::start_needed_thread("test worker thread", [] {}).join();
        },
        testing::ExitedWithCode(1),
        "could not start its test worker thread \\(Resource temporarily unavailable\\) and cannot go on without it");
}

TEST(PlatformPaths, ProgramPathIsThisTest) {
    EXPECT_EQ(platform::program_path().filename(), "platform_tests");
    EXPECT_EQ(platform::program_directory(), platform::program_path().parent_path());
}

// A process started with a soft limit below its hard one gets the hard one,
// and can then hold more files open than the soft limit let it; one at its
// hard limit keeps it. In a child, since a lowered hard limit stays.
TEST(PlatformOpenFiles, TheSoftLimitIsRaisedToTheHardOne) {
    const struct {
        rlim_t soft, hard;
    } rows[] = {{64, 300}, {300, 300}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.soft);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit start{row.soft, row.hard};
            if (setrlimit(RLIMIT_NOFILE, &start) != 0) _exit(10);
            if (platform::raise_open_file_limit() != row.hard) _exit(11);
            rlimit now{};
            if (getrlimit(RLIMIT_NOFILE, &now) != 0 || now.rlim_cur != row.hard || now.rlim_max != row.hard) _exit(12);
            for (int opened = 0; opened < 200; opened++) {
                if (::open("/dev/null", O_RDONLY) < 0) _exit(13);
            }
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not set up, 11: wrong limit returned, 12: not raised, 13: no room";
    }
}

TEST(PlatformClock, Monotonic) {
    const uint64_t a = platform::performance_counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t b = platform::performance_counter();
    EXPECT_GE(b - a, 2'000'000u * platform::performance_frequency() / 1'000'000'000u);
}

} // namespace
