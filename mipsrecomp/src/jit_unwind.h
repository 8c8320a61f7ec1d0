#pragma once
// Unwind information for generated code: one call-frame description covering
// a whole block, valid wherever the block's single frame shape is set up
// (every point a called helper can throw from).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mipsrecomp::jit {

// Registers the description of [base, base + size) with the unwinder; the
// returned storage must stay alive until withdrawn.
std::unique_ptr<uint32_t[]> register_unwind_info(const uint8_t* base, size_t size);
void withdraw_unwind_info(std::unique_ptr<uint32_t[]> info);

}  // namespace mipsrecomp::jit
