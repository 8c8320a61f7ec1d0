#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/faults.h"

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

TEST(PlatformPaths, ProgramPathIsThisTest) {
    EXPECT_EQ(platform::program_path().filename(), "platform_tests");
    EXPECT_EQ(platform::program_directory(), platform::program_path().parent_path());
}

TEST(PlatformClock, Monotonic) {
    const uint64_t a = platform::performance_counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t b = platform::performance_counter();
    EXPECT_GE(b - a, 2'000'000u * platform::performance_frequency() / 1'000'000'000u);
}

} // namespace
