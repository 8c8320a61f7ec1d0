#pragma once
// Each thread's stack of register contexts saved by running mod hooks. The
// hook dispatcher pushes the caller's context, copies the top back after each
// hook and pops it; the hook-return exports read the top. A thread that never
// ran a hook sees one zero-filled context.
#include "recomp.h"

namespace recomp::mods {

void push_hook_return_context(const recomp_context& context);
void pop_hook_return_context();
recomp_context& hook_return_context();

} // namespace recomp::mods
