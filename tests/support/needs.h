#pragma once

// What the tests take from the system at run time, by the names of
// tests/needs.txt: `test::needs::xtest` is "libXtst.so.6", and so on.
// .ci/install-deps installs every one (TestNeeds.EachComesWithInstallDeps).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace test::needs {

#include "test_needs_list.h"

// CI's machines have run .ci/install-deps: there a need that is missing is a
// fault of the set-up, and a case that skipped for it would hide that.
inline bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

} // namespace test::needs

// Skips the case for something the system lacks that .ci/install-deps
// installs (a program, a library, an X server, the software Vulkan device,
// a font), saying what; under CI fails it instead. One statement, as
// GTEST_SKIP() is, so that it may stand alone after an `if`.
#define SKIP_FOR_MISSING_NEED(...)                                                                               \
    return ::testing::internal::AssertHelper(::test::needs::under_ci() ? ::testing::TestPartResult::kFatalFailure \
                                                                       : ::testing::TestPartResult::kSkip,        \
                                             __FILE__, __LINE__, ::test::needs::under_ci() ? "Failed" : "Skipped") = \
        ::testing::Message() << __VA_ARGS__                                                                      \
                             << (::test::needs::under_ci() ? " (under CI, after .ci/install-deps, a missing need fails the case)" : "")
