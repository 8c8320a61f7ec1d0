/*
 * Checks that every thread begins with its own zeroed return context, that a push on one thread
 * doesn't show on another, and that surplus pops leave that base context in place.
 */
#include <gtest/gtest.h>

#include <thread>

#include "recomp/mods/hook_stack.h"

namespace hook_stack_test {

using namespace recomp::mods;

TEST(HookReturnStackTest, EachThreadStartsWithOneZeroContextThatPopsNeverRemove) {
    recomp_context caller{};
    caller.r2 = 42;
    push_hook_return_context(caller);
    hook_return_context().r3 = 7;
    EXPECT_EQ(hook_return_context().r2, 42u);

    // Starts nonzero, so a zero afterwards can only have been read on the new thread.
    uint64_t other_thread_r2 = 1;
    std::thread{[&] { other_thread_r2 = hook_return_context().r2; }}.join();
    EXPECT_EQ(other_thread_r2, 0u);

    pop_hook_return_context();
    pop_hook_return_context();
    EXPECT_EQ(hook_return_context().r2, 0u);
    EXPECT_EQ(hook_return_context().r3, 0u);
}

} // namespace hook_stack_test
