// The main of every test program. Death tests re-run the program for each
// case rather than forking it: the runtime starts helper threads before main,
// and a forked copy of a threaded process may deadlock.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's test files trap on undefined behaviour: the
// address sanitizer then reports the trap with its stack rather than the
// program dying of a bare illegal instruction. Options in ASAN_OPTIONS
// still take precedence.
extern "C" const char* __asan_default_options() {
    return "handle_sigill=1";
}
#endif

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
