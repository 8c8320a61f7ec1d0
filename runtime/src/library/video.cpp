// Video interface replacements.
#include "arguments.h"
#include "osemu/vi.h"
#include "recomp/console_library.h"

using namespace recomp::library;

extern "C" {

RECOMP_FUNC void vi_set_mode_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_set_mode(rdram, a0(ctx));
}

// The cast keeps the address's 32 bits unchanged: 0x80200000 is negative as an int32_t and comes
// out as the same bit pattern.
RECOMP_FUNC void vi_swap_buffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_swap_buffer(rdram, (uint32_t)a0(ctx));
}

RECOMP_FUNC void vi_set_event_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_set_event(rdram, a0(ctx), (uint32_t)a1(ctx), a2(ctx));
}

// The signed return matters: a framebuffer at 0x80200000 must reach r2 as 0xFFFFFFFF80200000, the
// sign-extended form a 32-bit load gives on the console. The next-framebuffer getter does the
// same.
RECOMP_FUNC void vi_get_current_framebuffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, (int32_t)osemu::vi_get_current_framebuffer());
}

RECOMP_FUNC void vi_get_next_framebuffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, (int32_t)osemu::vi_get_next_framebuffer());
}

// Any nonzero byte counts as true, not just 1.
RECOMP_FUNC void vi_black_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_black(ctx_arg_0_u8(ctx) != 0);
}

RECOMP_FUNC void vi_repeat_line_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_repeat_line(ctx_arg_0_u8(ctx) != 0);
}

RECOMP_FUNC void vi_set_special_features_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_set_special_features(ctx_arg_0(ctx));
}

// The scale is a float, so it arrives in f12, the first floating-point argument register, and not
// in r4.
RECOMP_FUNC void vi_set_x_scale_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_set_x_scale(ctx->f12.fl);
}

RECOMP_FUNC void vi_set_y_scale_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::vi_set_y_scale(ctx->f12.fl);
}

// The VI Thread does the manager's work.
RECOMP_FUNC void vi_manager_create_recomp(uint8_t* rdram, recomp_context* ctx) {}

// Physical addresses are unsigned.
RECOMP_FUNC void virtual_to_physical_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The upper half of r2 stays clear here, unlike in the framebuffer getters.
    return_u32(ctx, osemu::virtual_to_physical(ctx_arg_0(ctx)));
}

} // extern "C"
