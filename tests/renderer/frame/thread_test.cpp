// Thread names, the priority table and crash reports from renderer threads.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "platform/crash_handler.h"
#include "platform/thread.h"
#include "prism/frame/thread.h"
#include "support/faults.h"
#include "support/temp_folder.h"

namespace {

using Prism::Thread;

TEST(ThreadTest, PriorityTable) {
    const struct {
        int32_t priority, level, nice;
    } cases[] = {
        {0, -15, 19}, {1, -2, 10}, {2, -1, 5}, {3, 0, 0}, {4, 1, -5}, {5, 2, -10},
        {7, 0, 0},    {-1, 0, 0}, // unknown values are normal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Thread::priorityLevel(c.priority), c.level) << c.priority;
        EXPECT_EQ(Thread::niceValue(c.priority), c.nice) << c.priority;
    }
}

TEST(ThreadTest, IdlePriorityAppliesToTheCallingThreadOnly) {
    const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    int workerNice = 0;
    bool applied = false;
    std::thread([&] {
        applied = Thread::setCurrentThreadPriority(Thread::Idle);
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    }).join();
    EXPECT_TRUE(applied);
    EXPECT_EQ(workerNice, 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), mainNice);
}

TEST(ThreadTest, NameIsVisibleToTheSystemAndKeptInFull) {
    std::string systemName, fullName;
    std::thread([&] {
        Thread::setCurrentThreadName("Prism Stream Worker");
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        systemName = buffer;
        fullName = platform::current_thread_name();
    }).join();
    EXPECT_EQ(systemName, "Prism Stream Wo"); // the system keeps 15 bytes
    EXPECT_EQ(fullName, "Prism Stream Worker");
}

// Naming a thread gives it a spare stack, so the crash handler can still
// report a stack overflow on it. The child forks from the test so that it
// writes the log this test made.
TEST(ThreadTest, AStackOverflowOnANamedThreadReachesTheCrashLog) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reports the overflow itself";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    test::TempFolder folder;
    static std::atomic<uint8_t*> noConsoleMemory{nullptr};
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &noConsoleMemory);
            std::thread([] {
                Thread::setCurrentThreadName("Prism Buffer");
                test::overflow_the_stack();
            }).join();
        },
        ::testing::KilledBySignal(SIGSEGV),
        "^\\[host\\] exception 0xC0000005 \\(SIGSEGV, a bad memory access to 0x[0-9a-f]+\\) at ");
    EXPECT_NE(test::read_text(folder / "crash.log").find("[host] exception 0xC0000005"), std::string::npos);
}

} // namespace
