#include "game/kit.h"

namespace game {

gpr call_function(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, const uint32_t* args, size_t count) {
    gpr* const arg_regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    for (size_t i = 0; i < count && i < 4; i++) {
        *arg_regs[i] = (gpr)(int64_t)(int32_t)args[i];
    }
    const gpr saved_sp = ctx->r29;
    if (count > 4) {
        // The callee finds its fifth argument at sp+0x10: the caller's frame
        // keeps home slots for a0-a3 below it. Frames stay 8-byte aligned.
        const uint32_t frame = (0x10 + 4 * static_cast<uint32_t>(count - 4) + 7) & ~7u;
        ctx->r29 = saved_sp - frame;
        for (size_t i = 4; i < count; i++) {
            MEM_W(0x10 + 4 * (i - 4), ctx->r29) = static_cast<int32_t>(args[i]);
        }
    }
    func(rdram, ctx);
    ctx->r29 = saved_sp;
    return ctx->r2;
}

} // namespace game
