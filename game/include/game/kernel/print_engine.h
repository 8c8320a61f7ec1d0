#pragma once
// The game's printf-style engine. It walks a format string and the caller's
// argument words and passes every piece of text to an output routine the
// caller names by console address, so one engine serves any destination.
// The boot segment and the crash overlay each carry a copy that differs only
// in where its routines and constant tables live, so both run on one
// implementation given a PrintEngineKit.
#include "game/kit.h"

namespace game {

// Where one copy of the engine finds its parts.
struct PrintEngineKit {
    RoutineOf<void(Out, Out, uint32_t, Out)> convert;  // fills the field record for a conversion
    RoutineOf<void(Out, uint32_t)> format_int;
    RoutineOf<void(Out, uint32_t)> format_float;
    RoutineOf<int32_t(Out, Out)> float_unscale;
    RoutineOf<void(Out, uint32_t, Ptr, int16_t, int16_t)> float_layout;
    vaddr strlen_routine;
    vaddr memcpy_routine;
    // Constant tables of the copy's data.
    vaddr spaces;        // 32 spaces
    vaddr zeros;         // 32 '0' characters
    vaddr lower_digits;  // "0123456789abcdef"
    vaddr upper_digits;  // "0123456789ABCDEF"
    vaddr powers;        // doubles 10^(2^i), i = 0..8
    vaddr nan_text;      // "NaN"
    vaddr inf_text;      // "Inf"
    vaddr zero_text;     // "0"
    vaddr ten_to_the_8;  // the double 1e8
    vaddr qualifiers;    // "hlL"
    vaddr flag_chars;    // " +-#0"
    vaddr flag_bits;     // the flag bit of each flag character, then 0
};

// The field record the engine's routines pass between them (56 bytes).
namespace print_field {
inline constexpr vaddr value = 0x00;         // 64-bit integer (high word first) or double
inline constexpr vaddr text = 0x08;          // converted text
inline constexpr vaddr prefix_count = 0x0C;  // characters at the start of the conversion buffer
inline constexpr vaddr prefix_zeros = 0x10;
inline constexpr vaddr body_count = 0x14;    // characters from text
inline constexpr vaddr body_zeros = 0x18;
inline constexpr vaddr tail_count = 0x1C;    // characters from text + body_count
inline constexpr vaddr tail_zeros = 0x20;
inline constexpr vaddr precision = 0x24;     // -1: none
inline constexpr vaddr width = 0x28;
inline constexpr vaddr out_count = 0x2C;
inline constexpr vaddr flags = 0x30;
inline constexpr vaddr qualifier = 0x34;     // 'h', 'l', 'L' or 0
inline constexpr uint32_t size = 56;
} // namespace print_field

namespace print_flag {
inline constexpr uint32_t space = 0x1;
inline constexpr uint32_t plus = 0x2;
inline constexpr uint32_t left = 0x4;
inline constexpr uint32_t alternate = 0x8;
inline constexpr uint32_t zero_pad = 0x10;
} // namespace print_flag

// The copy's routines, each with its console arguments in ctx.
namespace print_engine_parts {
// (output routine, its first argument word, format, argument-list pointer)
// -> v0 = characters passed to the output routine.
void engine(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit);
// (field, pointer to the argument-list pointer, conversion character,
// conversion buffer).
void convert(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit);
// (field, conversion character).
void format_int(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit);
void format_float(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit);
// (pointer to a signed 16-bit exponent, field) -> v0 = 2 NaN, 1 infinity,
// 0 zero or denormal, -1 finite (the value's exponent then set to 0x3FF).
void float_unscale(uint8_t* rdram, recomp_context* ctx);
// (field, conversion character, digits, their count, sp+0x10 the decimal
// exponent of the first).
void float_layout(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit);
// (buffer, format, arguments...): the engine with an output routine that
// copies into the buffer, then a NUL after the text; v0 = the count.
void format_into_buffer(uint8_t* rdram, recomp_context* ctx,
                        const RoutineOf<uint32_t(Ptr, uint32_t, Ptr, Ptr)>& engine,
                        vaddr output_routine);
} // namespace print_engine_parts

// The boot segment's copy.
GAME_ROUTINE(print_engine, 0x100020D0, uint32_t(Ptr output, uint32_t output_argument, Ptr format, Ptr arguments));
GAME_ROUTINE(func_10002718, 0x10002718, void(Out field, Out arguments, uint32_t conversion, Out buffer));
GAME_ROUTINE(print_format_int, 0x100230F0, void(Out field, uint32_t conversion));
GAME_ROUTINE(print_format_float, 0x10001550, void(Out field, uint32_t conversion));
GAME_ROUTINE(print_float_unscale, 0x100019F0, int32_t(Out exponent, Out field));
GAME_ROUTINE(print_float_layout, 0x10001AA8, void(Out field, uint32_t conversion, Ptr digits, int16_t count, int16_t exponent));
// An output routine that keeps nothing; v0 = 1. With the engine it counts
// what a format would write.
GAME_ROUTINE(print_discard_output, 0x10002070, uint32_t(uint32_t position, uint32_t piece, uint32_t length));
// Formats its further words and drops the text; v0 = the count.
GAME_ROUTINE(print_discard, 0x10002088, uint32_t(Ptr format, uint32_t first, uint32_t second, uint32_t third));

// The boot segment's constant tables.
extern const PrintEngineKit kernel_print_kit;

} // namespace game
