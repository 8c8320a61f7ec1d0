// The crash overlay's copy of the print engine: the boot segment's engine
// with the overlay's own routines and constant tables.
#include "game/crash/crash_text.h"
#include "game/kernel/print_engine.h"
#include "game/kernel/standard_library.h"

namespace game {

const PrintEngineKit crash_print_kit = {
    .convert = fn::func_160021FC,
    .format_int = fn::crash_integer_convert,
    .format_float = fn::crash_float_convert,
    .float_unscale = fn::crash_float_unscale,
    .float_layout = fn::crash_float_digits,
    .strlen_routine = fn::crash_strlen.address,
    .memcpy_routine = fn::crash_memcpy.address,
    .spaces = 0x16003C70,
    .zeros = 0x16003C94,
    .lower_digits = 0x16003CB8,
    .upper_digits = 0x16003CCC,
    .powers = 0x16004828,
    .nan_text = 0x16004870,
    .inf_text = 0x16004874,
    .zero_text = 0x16004878,
    .ten_to_the_8 = 0x16004950,
    .qualifiers = 0x16004800,
    .flag_chars = 0x16004804,
    .flag_bits = 0x1600480C,
};

// The overlay's own copies of the kernel's memory copy and string length:
// the same steps, never the kernel's routines.
RECOMP_FUNC void crash_memcpy(uint8_t* rdram, recomp_context* ctx) {
    copy_bytes_upward(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = ctx->r4;
}

RECOMP_FUNC void crash_strlen(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = string_length(rdram, U32(ctx->r4)); }

// contract: 4 words ... -> v0
RECOMP_FUNC void crash_sprintf(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::format_into_buffer(rdram, ctx, fn::crash_printf_engine, fn::crash_sprintf_out.address);
}

// As the kernel's sprintf_out, but the piece is copied with the overlay's
// own memory copy.
RECOMP_FUNC void crash_sprintf_out(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t length = U32(ctx->r6);
    fn::crash_memcpy(rdram, ctx, into(position), ptr(U32(ctx->r5)), length);
    ctx->r2 = reg_of(position + length);
}

RECOMP_FUNC void crash_printf_engine(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::engine(rdram, ctx, crash_print_kit);
}

RECOMP_FUNC void func_160021FC(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::convert(rdram, ctx, crash_print_kit);
}

RECOMP_FUNC void crash_float_convert(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::format_float(rdram, ctx, crash_print_kit);
}

RECOMP_FUNC void crash_float_unscale(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::float_unscale(rdram, ctx);
}

RECOMP_FUNC void crash_float_digits(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::float_layout(rdram, ctx, crash_print_kit);
}

RECOMP_FUNC void crash_integer_convert(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::format_int(rdram, ctx, crash_print_kit);
}

} // namespace game
