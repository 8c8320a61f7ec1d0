/*
 * Swaps in a syscall handler that throws, and restores the replaced one when the seam is
 * destroyed.
 */
#include "support/trap_seam.h"

namespace test {

namespace {
void throw_stop(uint8_t*, recomp_context* ctx, uint32_t vram) {
    throw GameStopped{vram, static_cast<uint32_t>(ctx->r31)};
}
} // namespace

TrapSeam::TrapSeam() : previous_(recomp::set_syscall_handler(throw_stop)) {}

TrapSeam::~TrapSeam() {
    recomp::set_syscall_handler(previous_);
}

} // namespace test
