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
