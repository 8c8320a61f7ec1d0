// The crash overlay's copy of the print engine: the boot segment's engine
// with the overlay's own routines and constant tables.
#include "game/crash/crash_text.h"
#include "game/kernel/print_engine.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {
constexpr vaddr crash_memcpy_vram = 0x16001AD0;
constexpr vaddr crash_strlen_vram = 0x16001B00;
constexpr vaddr crash_sprintf_out_vram = 0x16001B8C;
} // namespace

const PrintEngineKit crash_print_kit = {
    func_160021FC,
    crash_integer_convert,
    crash_float_convert,
    crash_float_unscale,
    crash_float_digits,
    crash_strlen_vram,
    crash_memcpy_vram,
    0x16003C70,
    0x16003C94,
    0x16003CB8,
    0x16003CCC,
    0x16004828,
    0x16004870,
    0x16004874,
    0x16004878,
    0x16004950,
    0x16004800,
    0x16004804,
    0x1600480C,
};

// The overlay's own copies of the kernel's memory copy and string length.
RECOMP_FUNC void crash_memcpy(uint8_t* rdram, recomp_context* ctx) {
    memcpy(rdram, ctx);
}

RECOMP_FUNC void crash_strlen(uint8_t* rdram, recomp_context* ctx) {
    strlen(rdram, ctx);
}

RECOMP_FUNC void crash_sprintf(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::sprintf(rdram, ctx, crash_printf_engine, crash_sprintf_out_vram);
}

RECOMP_FUNC void crash_sprintf_out(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::sprintf_out(rdram, ctx, crash_memcpy_vram);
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
