/*
 * Keeps a stack of register contexts per thread and hands out its top by reference; a push may
 * move the storage, so fetch the reference again afterwards.
 */
#include "recomp/mods/hook_stack.h"

#include <vector>

namespace recomp::mods {

namespace {
thread_local std::vector<recomp_context> hook_return_stack(1, recomp_context{});
} // namespace

void push_hook_return_context(const recomp_context& context) {
    hook_return_stack.push_back(context);
}

void pop_hook_return_context() {
    // The first, zero-filled context always stays.
    if (hook_return_stack.size() > 1) {
        hook_return_stack.pop_back();
    }
}

recomp_context& hook_return_context() {
    return hook_return_stack.back();
}

} // namespace recomp::mods
