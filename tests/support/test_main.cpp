// The main of every test program. Death tests re-run the program for each
// case rather than forking it: the runtime starts helper threads before main,
// and a forked copy of a threaded process may deadlock.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
