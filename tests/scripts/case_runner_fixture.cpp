// Cases for the runner's test (run_cases_test.py), one of each outcome a
// case can have in a process shared with others.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Fixture, Passes) { std::puts("passes"); }

TEST(Fixture, Fails) { EXPECT_EQ(1 + 1, 3); }

TEST(Fixture, Crashes) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

TEST(Fixture, PassesAfterTheCrash) { std::puts("passes after the crash"); }

TEST(Fixture, Skips) { GTEST_SKIP() << "nothing to do here"; }

// Found only when the process ends, under the leak checker.
TEST(Fixture, Leaks) {
    int* volatile leaked = new int[4];
    leaked[0] = 1;
    leaked = nullptr;
}
