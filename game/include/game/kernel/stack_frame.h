#pragma once
// A routine's own frame on the console stack, for the values it hands to
// other routines by pointer: opened by moving sp down, closed when it goes out
// of scope.
#include "game/kit.h"

namespace game {

class StackFrame {
public:
    // size is a multiple of 8, so that sp stays 8-byte aligned.
    StackFrame(recomp_context* ctx, uint32_t size) : ctx_(ctx), saved_sp_(ctx->r29), base_(U32(ctx->r29) - size) {
        ctx_->r29 = reg_of(base_);
    }
    ~StackFrame() { ctx_->r29 = saved_sp_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    vaddr at(uint32_t offset) const { return base_ + offset; }

private:
    recomp_context* ctx_;
    gpr saved_sp_;
    vaddr base_;
};

} // namespace game
