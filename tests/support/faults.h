#pragma once
// Asserts that a statement faults on a memory access. Under a sanitizer
// the sanitizer reports the fault and exits instead of dying by the signal.
#include <gtest/gtest.h>

#include <csignal>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EXPECT_MEMORY_FAULT(statement) EXPECT_DEATH(statement, "SEGV")
#else
#define EXPECT_MEMORY_FAULT(statement) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), "")
#endif

namespace test {

// Recurses until the stack runs out.
inline int overflow_the_stack(int depth = 0) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    return depth > (1 << 30) ? 0 : overflow_the_stack(depth + 1) + pad[0];
}

} // namespace test
