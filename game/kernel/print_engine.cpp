/*
 * Formats printf-style text held in console memory and hands it piece by piece to an output
 * routine. The engine copies plain text, parses each conversion into a field record in its stack
 * frame and calls convert, which takes the argument and passes numbers on to the integer or float
 * formatter. These leave a text pointer and six counts in the record, from which the engine emits
 * prefix, zeros, body, zeros, tail, zeros and padding. Runs of zeros exist only as counts, so a
 * large width or precision needs no buffer space. The kit supplies the routines and the console
 * addresses of the constant tables.
 */
#include "game/kernel/print_engine.h"

#include <algorithm>
#include <array>

#include "game/frame.h"
#include "game/kit.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"

namespace game {

namespace {

namespace pf = print_field;

// print_engine's frame: the argument-list pointer lives in the caller's a3
// slot, the conversion buffer and the field record in the frame.
constexpr uint32_t engine_frame_size = 0xE0;
// The 32-byte buffer at 0x38 ends exactly where the field record starts at 0x58, so a longer
// conversion would overwrite the record.
constexpr uint32_t engine_buffer_at = 0x38;
constexpr uint32_t engine_field_at = 0x58;
constexpr uint32_t conversion_buffer_size = 32;
// The most fill passes on at once, so the kit's spaces and zeros must each hold at least 32
// characters.
constexpr uint32_t fill_chunk = 32;

// The longest number, 2^64 - 1 in octal, has 22 digits.
constexpr uint32_t int_digit_capacity = 24;
// Holds the spare digit and up to three groups of eight: the limit of 19 wanted digits falls to
// 11, 3 and then below zero, which makes 24 digits.
constexpr uint32_t float_digit_capacity = 32;
constexpr int32_t max_float_digits = 19;
constexpr int32_t width_digit_cap = 999;

// A view of the record in console memory. It caches nothing, so a caller sees what a routine
// called through the context has stored; the setters are const because they change that memory and
// not the view.
struct Field {
    uint8_t* rdram;
    vaddr at;

    int32_t get(vaddr offset) const { return read_s32(rdram, at + offset); }
    void set(vaddr offset, int32_t v) const { write_u32(rdram, at + offset, U32(v)); }
    uint32_t flags() const { return U32(get(pf::flags)); }
    uint8_t qualifier() const { return read_u8(rdram, at + pf::qualifier); }
    vaddr text() const { return U32(get(pf::text)); }
    uint64_t value() const { return read_u64(rdram, at + pf::value); }
    void set_value(uint64_t v) const { write_u64(rdram, at + pf::value, v); }
};

// convert clears these six counts before each conversion, and the engine subtracts them from the
// width to find the padding.
constexpr vaddr count_fields[] = {pf::prefix_count, pf::prefix_zeros, pf::body_count, pf::body_zeros, pf::tail_count, pf::tail_zeros};

// The next argument of the list whose pointer is stored at slot: a word, or
// an 8-byte-aligned doubleword, high word first.
uint32_t take_word(uint8_t* rdram, vaddr slot) {
    // The advanced pointer goes back to console memory, so the engine's '*' arguments and
    // convert's values come off the same list in order.
    const vaddr ap = (read_u32(rdram, slot) + 3) & ~3u;
    write_u32(rdram, slot, ap + 4);
    return read_u32(rdram, ap);
}

uint64_t take_doubleword(uint8_t* rdram, vaddr slot) {
    // A pointer ending in 4 is moved on to the next 8, skipping the filler word that the MIPS
    // convention leaves before a doubleword.
    const vaddr ap = (read_u32(rdram, slot) + 7) & ~7u;
    write_u32(rdram, slot, ap + 8);
    return read_u64(rdram, ap);
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Width and precision digits: each is taken only while the value so far is
// below 999; further digits are passed over.
int32_t read_number(uint8_t* rdram, vaddr& s) {
    int32_t n = 0;
    // Leaves s at the first character that is not a digit. No digits give 0, so "%.f" has
    // precision 0 and not the default.
    for (uint8_t c; is_digit(c = read_u8(rdram, s)); s++) {
        // The test comes before the digit is added, so 998 followed by 9 still becomes 9989; after
        // that the value stays put and cannot overflow.
        if (n < width_digit_cap) n = n * 10 + (c - '0');
    }
    return n;
}

double read_f64(uint8_t* rdram, vaddr a) { return __builtin_bit_cast(double, read_u64(rdram, a)); }
} // namespace

namespace print_engine_parts {

// Takes the output routine, its first argument, the format and the argument list in r4 to r7.
// Returns the number of characters output, which is a partial count when the output routine
// refused a piece.
void engine(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit) {
    const vaddr output = U32(ctx->r4);
    uint32_t out_arg = U32(ctx->r5);
    vaddr s = U32(ctx->r6);
    // The slot belongs to the caller's stack area, so its address is worked out from r29 before
    // the frame is opened.
    const vaddr arg_list_slot = U32(ctx->r29) + 0xC;
    write_u32(rdram, arg_list_slot, U32(ctx->r7));

    StackFrame frame(rdram, ctx, engine_frame_size);
    const vaddr buffer = frame.at(engine_buffer_at);
    const Field f{rdram, frame.at(engine_field_at)};
    f.set(pf::out_count, 0);

    // Passes a piece to the output routine; false when it refuses.
    const auto emit = [&](vaddr from, uint32_t count) {
        // An empty piece counts as success without a call, so it can never be taken for a refusal.
        if (count == 0) return true;
        const uint32_t next = U32(call_address(rdram, ctx, output, out_arg, from, count));
        if (next == 0) return false;
        // What the output routine returns becomes its first argument next time, which lets it
        // carry a write position along; 0 is reserved for refusal.
        out_arg = next;
        f.set(pf::out_count, static_cast<int32_t>(U32(f.get(pf::out_count)) + count));
        return true;
    };
    const auto fill = [&](vaddr source, int64_t count) {
        // A count of 70 goes out as 32, 32 and 6. Zero or a negative count outputs nothing, so
        // callers need not clamp their padding.
        for (; count > 0; count -= fill_chunk) {
            if (!emit(source, static_cast<uint32_t>(std::min<int64_t>(count, fill_chunk)))) return false;
        }
        return true;
    };
    const auto lookup = [&](vaddr table, uint8_t c) -> vaddr {
        // strchr finds the terminator when asked for 0, so without this test the end of the format
        // would pass for a flag or qualifier.
        return c == 0 ? 0 : U32(fn::strchr(rdram, ctx, ptr(table), c));
    };

    for (;;) {
        vaddr run_end = s;
        while (read_u8(rdram, run_end) != 0 && read_u8(rdram, run_end) != '%') run_end++;
        // The plain text goes out before the end is tested, so text after the last conversion is
        // not lost.
        if (!emit(s, run_end - s) || read_u8(rdram, run_end) == 0) break;
        s = run_end + 1;

        uint32_t flags = 0;
        for (vaddr hit; (hit = lookup(kit.flag_chars, read_u8(rdram, s))) != 0; s++) {
            // The two tables run in parallel: the position of the character in flag_chars selects
            // its word in flag_bits.
            flags |= read_u32(rdram, kit.flag_bits + 4 * (hit - kit.flag_chars));
        }
        int32_t width;
        if (read_u8(rdram, s) == '*') {
            width = static_cast<int32_t>(take_word(rdram, arg_list_slot));
            // A negative '*' width means left-justify in its absolute value. The unsigned
            // subtraction keeps the lowest int from overflowing; it stays negative and so yields
            // no padding.
            if (width < 0) {
                flags |= print_flag::left;
                width = static_cast<int32_t>(0u - U32(width));
            }
            s++;
        } else {
            width = read_number(rdram, s);
        }
        // -1 marks a precision that was not given, which the formatters treat differently from 0.
        int32_t precision = -1;
        if (read_u8(rdram, s) == '.') {
            s++;
            if (read_u8(rdram, s) == '*') {
                // A negative '*' precision counts as not given, whatever its size.
                precision = std::max(static_cast<int32_t>(take_word(rdram, arg_list_slot)), -1);
                s++;
            } else {
                precision = read_number(rdram, s);
            }
        }
        uint8_t qualifier = 0;
        if (lookup(kit.qualifiers, read_u8(rdram, s)) != 0) {
            qualifier = read_u8(rdram, s++);
            // "ll" is folded into 'L', so convert has a single mark for 64-bit arguments.
            if (qualifier == 'l' && read_u8(rdram, s) == 'l') {
                qualifier = 'L';
                s++;
            }
        }
        const uint8_t code = read_u8(rdram, s);
        // A format that ends inside a conversion ends there.
        if (code == 0) break;

        // All four must be in place before convert runs, since it and the formatters read them
        // from the record. out_count is left alone, as it runs on through the whole format and %n
        // reads it.
        f.set(pf::width, width);
        f.set(pf::precision, precision);
        f.set(pf::flags, static_cast<int32_t>(flags));
        write_u8(rdram, f.at + pf::qualifier, qualifier);
        // The list's slot is passed rather than a value, because the conversion code decides
        // whether a word or a doubleword is taken.
        kit.convert(rdram, ctx, into(f.at), into(arg_list_slot), code, into(buffer));

        // A width taken from '*' may lie near either end of the int range.
        int64_t pad = f.get(pf::width);
        for (vaddr count : count_fields) pad -= f.get(count);
        const vaddr text = f.text();
        const int32_t body = f.get(pf::body_count);
        const bool left = (f.flags() & print_flag::left) != 0;
        // The order of the pieces is the order on the page, and the first refusal skips the rest.
        // "%+08d" of 42 has prefix "+", five prefix zeros and body "42", so pad is 0 and the
        // result is "+0000042". The tail is read from right behind the body in the same text.
        const bool done = (left || fill(kit.spaces, pad)) &&
                          emit(buffer, U32(f.get(pf::prefix_count))) &&
                          fill(kit.zeros, f.get(pf::prefix_zeros)) &&
                          emit(text, U32(body)) &&
                          fill(kit.zeros, f.get(pf::body_zeros)) &&
                          emit(text + U32(body), U32(f.get(pf::tail_count))) &&
                          fill(kit.zeros, f.get(pf::tail_zeros)) &&
                          (!left || fill(kit.spaces, pad));
        if (!done) break;
        s++;
    }
    ctx->r2 = f.get(pf::out_count);
}

// Takes the record, the argument-list slot, the conversion code and the buffer in r4 to r7. Signs,
// "0x" and single characters go to the start of the buffer as the prefix; the body follows the
// prefix or, for %s, stays where the string is.
void convert(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit) {
    const Field f{rdram, U32(ctx->r4)};
    const vaddr slot = U32(ctx->r5);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    const vaddr buffer = U32(ctx->r7);
    for (vaddr count : count_fields) f.set(count, 0);
    const uint8_t qualifier = f.qualifier();
    const uint32_t flags = f.flags();

    uint32_t prefix = 0;
    const auto put_prefix = [&](uint32_t c) { write_u8(rdram, buffer + prefix++, static_cast<uint8_t>(c)); };
    const auto sign_prefix = [&](bool negative) {
        if (negative) {
            // The order of the tests settles conflicts: a minus sign beats '+', and '+' beats a
            // space.
            put_prefix('-');
        } else if (flags & print_flag::plus) {
            put_prefix('+');
        } else if (flags & print_flag::space) {
            put_prefix(' ');
        }
    };
    // The text starts right behind the prefix in the shared buffer. The prefix count must be
    // stored before the call, because the formatters subtract it when they work out zero padding.
    const auto run = [&](const RoutineOf<void(Out, uint32_t)>& routine, uint8_t as_code) {
        f.set(pf::text, static_cast<int32_t>(buffer + prefix));
        f.set(pf::prefix_count, static_cast<int32_t>(prefix));
        routine(rdram, ctx, into(f.at), as_code);
    };

    switch (code) {
    case 'c':
        // The character is sent as a one-byte prefix with an explicit count, so a zero character
        // is output and counted like any other.
        put_prefix(take_word(rdram, slot));
        break;
    case 'd':
    case 'i': {
        int64_t v;
        if (qualifier == 'L') {
            v = static_cast<int64_t>(take_doubleword(rdram, slot));
        } else {
            const int32_t word = static_cast<int32_t>(take_word(rdram, slot));
            // 'h' keeps the low 16 bits with their sign: 0x0001FFFF becomes -1.
            v = qualifier == 'h' ? static_cast<int16_t>(word) : word;
        }
        // The value is stored with its sign; format_int takes the magnitude itself, while the sign
        // goes out as the prefix.
        f.set_value(static_cast<uint64_t>(v));
        sign_prefix(v < 0);
        run(kit.format_int, code);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        uint64_t v;
        if (qualifier == 'L') {
            v = take_doubleword(rdram, slot);
        } else {
            const uint32_t word = take_word(rdram, slot);
            v = qualifier == 'l' ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(word)))
                : qualifier == 'h' ? (word & 0xFFFF)
                                   : word;
        }
        f.set_value(v);
        if (flags & print_flag::alternate) {
            put_prefix('0');
            if (code == 'x' || code == 'X') put_prefix(code);
        }
        run(kit.format_int, code);
        break;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G': {
        const uint64_t bits = take_doubleword(rdram, slot);
        f.set_value(bits);
        // Tests the sign bit instead of comparing with zero, so -0.0 gets its minus sign too.
        sign_prefix((bits >> 63) != 0);
        run(kit.format_float, code);
        break;
    }
    case 'n': {
        // A null pointer gets no store.
        const vaddr to = take_word(rdram, slot);
        // The count covers what was output before this conversion, whose own padding has not been
        // emitted yet.
        const int32_t count = f.get(pf::out_count);
        if (to == 0) break;
        if (qualifier == 'h') {
            write_u16(rdram, to, static_cast<uint16_t>(count));
        } else if (qualifier == 'L') {
            write_u64(rdram, to, static_cast<uint64_t>(static_cast<int64_t>(count)));
        } else {
            write_u32(rdram, to, U32(count));
        }
        break;
    }
    case 'p':
        f.set_value(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(take_word(rdram, slot)))));
        run(kit.format_int, 'x');
        break;
    case 's': {
        // A null pointer prints as an empty string.
        const vaddr str = take_word(rdram, slot);
        // The text points at the caller's string without copying it, so its length is not bound by
        // the buffer. The counts cleared above make a null string empty.
        f.set(pf::text, static_cast<int32_t>(str));
        if (str == 0) break;
        // The whole string is measured before the precision shortens it, so it must end in a zero
        // byte even when a precision is given.
        int32_t length = S32(call_address(rdram, ctx, kit.strlen_routine, str));
        const int32_t precision = f.get(pf::precision);
        if (precision >= 0 && length > precision) length = precision;
        f.set(pf::body_count, length);
        break;
    }
    default:
        // '%' and unknown conversion characters print themselves.
        put_prefix(code);
        break;
    }
    // Covers the conversions that did not go through run, and stores the same number again for
    // those that did.
    f.set(pf::prefix_count, static_cast<int32_t>(prefix));
}

// Builds the digits backwards from the end of a scratch area in its frame, lowest first, then
// copies them to the text position as the body. Leading zeros from a precision or from zero
// padding are left as a count.
void format_int(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit) {
    const Field f{rdram, U32(ctx->r4)};
    const uint8_t code = static_cast<uint8_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr quotient_at = frame.at(0x10);  // lldiv's result: quotient, remainder
    // 0x20 + 24 is 0x38, the end of the frame, so digits grow down from there towards lldiv's
    // result.
    const vaddr digits_end = frame.at(0x20 + int_digit_capacity);

    const vaddr digit_chars = code == 'X' ? kit.upper_digits : kit.lower_digits;
    const uint32_t base = code == 'o' ? 8 : (code == 'x' || code == 'X') ? 16 : 10;
    uint64_t value = f.value();
    // Negating as unsigned also works for the lowest 64-bit value, whose magnitude 2^63 has no
    // signed form.
    if ((code == 'd' || code == 'i') && static_cast<int64_t>(value) < 0) value = 0 - value;
    const int32_t precision = f.get(pf::precision);

    uint32_t n = 0;
    const auto put_digit = [&](uint64_t d) {
        n++;
        write_u8(rdram, digits_end - n, read_u8(rdram, digit_chars + U32(d)));
    };
    // Zero with an explicit precision of 0 prints no digits, as C requires; without a precision it
    // still gives one "0".
    if (value != 0 || precision != 0) {
        // The lowest digit divides unsigned, so values of 2^63 and above
        // convert whole; the rest fit lldiv.
        const uint64_t low = fn::__ull_rem_recomp(rdram, ctx, U32(value >> 32), U32(value), 0, base);
        // The remainder has to be taken first, since this replaces the value it comes from.
        value = fn::__ull_div_recomp(rdram, ctx, U32(value >> 32), U32(value), 0, base);
        put_digit(low);
        // One unsigned division by 8 or more leaves less than 2^63, so the signed test and lldiv
        // are exact from here on.
        while (static_cast<int64_t>(value) > 0 && n < int_digit_capacity) {
            fn::lldiv(rdram, ctx, into(quotient_at), 0, U32(value >> 32), U32(value), 0, base);
            value = read_u64(rdram, quotient_at);
            put_digit(read_u64(rdram, quotient_at + 8));
        }
    }
    call_address(rdram, ctx, kit.memcpy_routine, f.text(), digits_end - n, n);
    const int32_t body = static_cast<int32_t>(n);
    f.set(pf::body_count, body);
    // "%.5d" of 42 gives body "42" and three prefix zeros.
    if (body < precision) f.set(pf::prefix_zeros, precision - body);
    // Zero padding applies only when no precision was given and the field is not left-justified;
    // otherwise the engine pads with spaces.
    if (precision < 0 && (f.flags() & (print_flag::zero_pad | print_flag::left)) == print_flag::zero_pad) {
        const int32_t more = f.get(pf::width) - f.get(pf::prefix_count) - f.get(pf::prefix_zeros) - body;
        if (more > 0) f.set(pf::prefix_zeros, f.get(pf::prefix_zeros) + more);
    }
}

// Scales the number by a power of ten so that its digits come off as eight-digit integers, rounds
// them to the length the conversion asks for, and passes digits and decimal exponent to the layout
// routine.
void format_float(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit) {
    const Field f{rdram, U32(ctx->r4)};
    const uint8_t code = static_cast<uint8_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr ldiv_at = frame.at(0x10);
    const vaddr exponent_at = frame.at(0x18);
    const vaddr digits_at = frame.at(0x20);

    const bool general = code == 'g' || code == 'G';
    int32_t precision = f.get(pf::precision);
    if (precision < 0) {
        precision = 6;
    } else if (precision == 0 && general) {
        precision = 1;
    }
    // Stored back because float_layout reads the precision from the record and relies on the
    // defaults being filled in.
    f.set(pf::precision, precision);

    // Must be read before float_unscale, which overwrites the exponent bits of the value in the
    // record.
    const double original = __builtin_bit_cast(double, f.value());
    const int32_t kind = kit.float_unscale(rdram, ctx, into(exponent_at), into(f.at));
    if (kind > 0) {
        // Kind 2 is a NaN and 1 an infinity. Their three characters are used where they stand and
        // the layout is skipped, so the width is filled with spaces and never with zeros.
        f.set(pf::text, static_cast<int32_t>(kind == 2 ? kit.nan_text : kit.inf_text));
        f.set(pf::body_count, 3);
        return;
    }

    // digits[0] is a spare '0' that a carry out of the first digit turns
    // into '1'.
    std::array<char, float_digit_capacity> digits{};
    int32_t generated = 0;
    int32_t first = 1;
    int32_t exponent = 0;
    if (kind != 0) {
        double magnitude = original < 0 ? -original : original;
        // 0.30103 is log10(2), so this turns the binary exponent into a decimal one, less 4.
        // 1234.5 has binary exponent 11, which gives 3 - 4 = -1; rounded down to -4, it scales the
        // number to 12345000, and the exponent below comes out as -4 + 7 = 3.
        int32_t d = read_s16(rdram, exponent_at) * 30103 / 100000 - 4;
        if (d < 0) {
            // Both branches round d down to a multiple of 4, which keeps the scaled number below
            // 10^8: a group then has at most eight digits and fits an int.
            const int32_t n = (-d + 3) & ~3;
            d = -n;
            for (int32_t bits = n, i = 0; bits > 0; bits >>= 1, i++) {
                // Each set bit i multiplies by entry i, so powers must hold ten to the power 2^i;
                // a shift of 12 uses the entries for 4 and 8.
                if (bits & 1) magnitude *= read_f64(rdram, kit.powers + 8 * U32(i));
            }
        } else if (d > 0) {
            d &= ~3;
            double factor = 1.0;
            for (int32_t bits = d, i = 0; bits > 0; bits >>= 1, i++) {
                if (bits & 1) factor *= read_f64(rdram, kit.powers + 8 * U32(i));
            }
            magnitude /= factor;
        }
        // In 'f' style d + 8 digits stand before the point, leading zeros included, so d + 10
        // leaves two spare for rounding. The other styles have no such count and allow 6 for
        // leading zeros and rounding.
        int32_t wanted = precision + (code == 'f' ? d + 10 : 6);
        wanted = std::min(wanted, max_float_digits);
        const double group_scale = read_f64(rdram, kit.ten_to_the_8);
        int32_t end = 1;
        // A number too small for the precision can make wanted zero or negative, and then no
        // digits are generated.
        while (wanted > 0 && magnitude > 0 && end + 8 <= static_cast<int32_t>(float_digit_capacity)) {
            int32_t k = TRUNC_W_D(magnitude);
            wanted -= 8;
            // What is left behind the point, times 10^8, becomes the next group.
            if (wanted > 0) magnitude = (magnitude - k) * group_scale;
            // Fills the group from its last digit to its first, always eight places, so zeros
            // inside the number are kept. ldiv's quotient is at offset 0 and its remainder at 4.
            for (int32_t j = 7; j >= 0; j--) {
                fn::ldiv(rdram, ctx, into(ldiv_at), k, 10);
                digits[U32(end + j)] = static_cast<char>('0' + read_s32(rdram, ldiv_at + 4));
                k = read_s32(rdram, ldiv_at);
            }
            end += 8;
        }
        generated = end - 1;
        // The first group has eight integer digits, so its first digit stands for 10^(d + 7); each
        // leading zero dropped below lowers that by one.
        exponent = d + 7;
        while (generated > 0 && digits[U32(first)] == '0') {
            first++;
            generated--;
            exponent--;
        }
    }

    // 'f' counts digits from the decimal point, 'e' one digit more than the precision, and 'g'
    // takes the precision as the number of significant digits.
    int32_t count = precision + (code == 'f' ? exponent + 1 : (code == 'e' || code == 'E') ? 1 : 0);
    count = std::min(count, generated);
    if (count > 0) {
        // Rounds by the first digit left out. For 9.996 with "%.2f" the digits 999 are followed by
        // a 6: all the nines drop, count reaches 0, the place before them becomes '1' and the
        // exponent rises to 1, so the layout gives "10.00".
        if (count < generated && digits[U32(first + count)] >= '5') {
            while (count > 0 && digits[U32(first + count - 1)] == '9') count--;
            if (count == 0) {
                digits[U32(--first)] = '1';
                count = 1;
                exponent++;
            } else {
                digits[U32(first + count - 1)]++;
            }
        } else {
            while (count > 0 && digits[U32(first + count - 1)] == '0') count--;
        }
        // Trailing zeros, and nines that rounded up, are gone by now. The layout brings zeros back
        // as counts, and for 'g' it needs the number of digits that matter.
        write_bytes(rdram, digits_at, digits.data() + first, U32(count));
    }
    kit.float_layout(rdram, ctx, into(f.at), code, ptr(digits_at), static_cast<int16_t>(count),
                     static_cast<int16_t>(exponent));
}

// Splits the double in the record into a binary exponent, stored at r4, and a value with that
// exponent removed. Returns -1 for an ordinary number, 0 for zero, 1 for an infinity and 2 for a
// NaN.
void float_unscale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr exponent_at = U32(ctx->r4);
    const vaddr value_at = U32(ctx->r5) + pf::value;
    // Console memory is big-endian, so the first halfword holds the sign, the 11 exponent bits and
    // the top 4 fraction bits.
    const uint16_t top = read_u16(rdram, value_at);
    const uint32_t biased = (top >> 4) & 0x7FF;
    int32_t kind;
    if (biased == 0x7FF) {
        const uint64_t fraction = read_u64(rdram, value_at) & 0x000FFFFFFFFFFFFFULL;
        kind = fraction != 0 ? 2 : 1;
        write_u16(rdram, exponent_at, 0);
    } else if (biased == 0) {
        kind = 0;
        write_u16(rdram, exponent_at, 0);
    } else {
        kind = -1;
        // The bias of 1022 counts the number as a fraction from 0.5 up to 1: 8.0 has the field
        // 1026 and gives 4, as 0.5 * 2^4.
        write_u16(rdram, exponent_at, static_cast<uint16_t>(static_cast<int32_t>(biased) - 1022));
        // The sign and fraction bits stay and the magnitude ends up from 1 to below 2.
        // format_float works on the copy it took earlier.
        write_u16(rdram, value_at, static_cast<uint16_t>((top & 0x800F) | (0x3FF << 4)));
    }
    ctx->r2 = kind;
}

// Arranges digits, point and exponent as body text and tail text, with the zeros that follow each
// kept as counts. Both texts are written as one string behind the prefix, and body_count tells the
// engine where to split it.
void float_layout(uint8_t* rdram, recomp_context* ctx, const PrintEngineKit& kit) {
    const Field f{rdram, U32(ctx->r4)};
    uint8_t code = static_cast<uint8_t>(ctx->r5);
    const vaddr digits_at = U32(ctx->r6);
    int32_t count = static_cast<int16_t>(ctx->r7);
    // The fifth argument is on the stack at 0x10, behind the four slots reserved for register
    // arguments.
    const int32_t exponent = static_cast<int16_t>(read_u32(rdram, U32(ctx->r29) + 0x10));
    const uint32_t flags = f.flags();
    const bool alternate = (flags & print_flag::alternate) != 0;
    const bool general = code == 'g' || code == 'G';
    int32_t precision = f.get(pf::precision);

    std::array<char, float_digit_capacity> digits{};
    // No digits means the number is laid out as a single '0'.
    if (count <= 0) {
        count = 1;
        digits[0] = static_cast<char>(read_u8(rdram, kit.zero_text));
    } else {
        count = std::min(count, static_cast<int32_t>(float_digit_capacity));
        read_bytes(rdram, digits_at, digits.data(), U32(count));
    }

    // The text goes after the prefix in the 32-byte conversion buffer; a
    // layout that would run past it stops at its end.
    const int32_t prefix = f.get(pf::prefix_count);
    const size_t room = prefix >= 0 && prefix < static_cast<int32_t>(conversion_buffer_size)
                            ? conversion_buffer_size - U32(prefix)
                            : 0;
    std::array<char, conversion_buffer_size> text{};
    size_t length = 0;
    const auto put = [&](char c) {
        if (length < room) text[length++] = c;
    };
    const auto put_digits = [&](int32_t from, int32_t n) {
        for (int32_t i = 0; i < n; i++) put(digits[U32(from + i)]);
    };

    int32_t body = 0;
    int32_t body_zeros = 0;
    int32_t tail_zeros = 0;
    // 'g' uses the plain style for exponents from -4 up to the precision, which must still be the
    // full one here because the next lines shorten it.
    if (code == 'f' || (general && exponent >= -4 && exponent < precision)) {
        if (general) {
            // Without '#' a 'g' conversion shows no trailing zeros, so the precision shrinks to
            // the digits there are, then to those behind the point: 1234.5 has 5 digits, 4 of them
            // whole, which leaves 1.
            if (!alternate && count < precision) precision = count;
            precision = std::max(precision - (exponent + 1), 0);
        }
        const bool point = precision > 0 || alternate;
        if (exponent < 0) {
            put('0');
            if (point) put('.');
            body = static_cast<int32_t>(length);
            // 0.00125 with "%f" has exponent -3: the body is "0.", then two body zeros, the tail
            // "125" and one tail zero, giving "0.001250".
            body_zeros = std::min(-exponent - 1, precision);
            const int32_t fraction = std::min(count, precision - body_zeros);
            put_digits(0, fraction);
            tail_zeros = precision - body_zeros - fraction;
        } else {
            const int32_t whole = exponent + 1;
            // The digits end before the point does: 1200 with "%.2f" is body "12", two body zeros,
            // tail "." and two tail zeros.
            if (count <= whole) {
                put_digits(0, count);
                body = static_cast<int32_t>(length);
                body_zeros = whole - count;
                if (point) put('.');
                tail_zeros = precision;
            } else {
                put_digits(0, whole);
                if (point) put('.');
                // The point belongs to the body here, and with no body zeros the fraction follows
                // it directly as the tail.
                body = static_cast<int32_t>(length);
                const int32_t fraction = std::min(count - whole, precision);
                put_digits(whole, fraction);
                tail_zeros = precision - fraction;
            }
        }
    } else {
        if (general) {
            if (!alternate && count < precision) precision = count;
            // The digit before the point is one of the significant digits 'g' counts, so one fewer
            // follows it.
            precision = std::max(precision - 1, 0);
            code = code == 'g' ? 'e' : 'E';
        }
        put(digits[0]);
        if (precision > 0 || alternate) put('.');
        const int32_t fraction = std::min(count - 1, precision);
        put_digits(1, fraction);
        // The split falls before the exponent, so missing fraction digits can be filled in there:
        // 1.5 with "%.3e" is "1.5", two body zeros and "e+00".
        body = static_cast<int32_t>(length);
        body_zeros = precision - fraction;
        put(static_cast<char>(code));
        put(exponent < 0 ? '-' : '+');
        const int32_t magnitude = exponent < 0 ? -exponent : exponent;
        char exp_digits[8];
        int32_t n = 0;
        // Collects the exponent's digits lowest first, at least two of them, so 5 prints as "05"
        // and 308 in full.
        for (int32_t e = magnitude; e > 0 || n < 2; e /= 10) exp_digits[n++] = static_cast<char>('0' + e % 10);
        while (n > 0) put(exp_digits[--n]);
    }
    body = std::min(body, static_cast<int32_t>(length));
    write_bytes(rdram, f.text(), text.data(), length);
    f.set(pf::body_count, body);
    f.set(pf::body_zeros, body_zeros);
    f.set(pf::tail_count, static_cast<int32_t>(length) - body);
    f.set(pf::tail_zeros, tail_zeros);
    // Zeros go between the sign and the digits, and unlike in format_int an explicit precision
    // does not prevent it: "%08.2f" of -3.14159 needs 8 - 1 - 4 = 3 and gives "-0003.14".
    if ((flags & (print_flag::zero_pad | print_flag::left)) == print_flag::zero_pad) {
        const int32_t more = f.get(pf::width) - prefix - static_cast<int32_t>(length) - body_zeros - tail_zeros;
        if (more > 0) f.set(pf::prefix_zeros, more);
    }
}

// Runs an engine with the buffer as the output routine's first argument, then ends the text with a
// zero byte. The output routine must store the pieces one after another from there, as the
// terminator's place comes from the returned count.
void format_into_buffer(uint8_t* rdram, recomp_context* ctx,
                        const RoutineOf<uint32_t(Ptr, uint32_t, Ptr, Ptr)>& engine,
                        vaddr output_routine) {
    const vaddr buffer = U32(ctx->r4);
    const vaddr format = U32(ctx->r5);
    // The arguments after the format run on from the caller's a2 slot.
    const vaddr args = U32(ctx->r29) + 8;
    // a2 and a3 are put in their stack slots so that they join the arguments already on the stack
    // into one list.
    write_u32(rdram, args, U32(ctx->r6));
    write_u32(rdram, args + 4, U32(ctx->r7));
    StackFrame frame(rdram, ctx, 0x18);
    const int32_t count = S32(engine(rdram, ctx, ptr(output_routine), buffer, ptr(format), ptr(args)));
    // A negative count is returned as it is, with no terminator written.
    if (count >= 0) write_u8(rdram, buffer + U32(count), 0);
    ctx->r2 = count;
}

} // namespace print_engine_parts

namespace {
// A halfword print_discard clears before it formats.
constexpr vaddr print_discard_word = 0x80035500;
} // namespace

// Binds the shared parts to this engine's routines and tables. qualifiers and flag_chars are
// searched with strchr, so they must be zero-terminated.
const PrintEngineKit kernel_print_kit = {
    .convert = fn::func_10002718,
    .format_int = fn::print_format_int,
    .format_float = fn::print_format_float,
    .float_unscale = fn::print_float_unscale,
    .float_layout = fn::print_float_layout,
    .strlen_routine = fn::strlen.address,
    .memcpy_routine = fn::memcpy.address,
    .spaces = 0x8002AAF0,
    .zeros = 0x8002AB14,
    .lower_digits = 0x8002BD30,
    .upper_digits = 0x8002BD44,
    .powers = 0x8002BF20,
    .nan_text = 0x8002BF68,
    .inf_text = 0x8002BF6C,
    .zero_text = 0x8002BF70,
    .ten_to_the_8 = 0x8002BF78,
    .qualifiers = 0x8002BF80,
    .flag_chars = 0x8002BF84,
    .flag_bits = 0x8002BF8C,
};

// This and the wrappers after it give the shared parts console entry points; the parts call one
// another through the kit, not directly.
RECOMP_FUNC void print_engine(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::engine(rdram, ctx, kernel_print_kit);
}

RECOMP_FUNC void func_10002718(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::convert(rdram, ctx, kernel_print_kit);
}

RECOMP_FUNC void print_format_int(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::format_int(rdram, ctx, kernel_print_kit);
}

RECOMP_FUNC void print_format_float(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::format_float(rdram, ctx, kernel_print_kit);
}

RECOMP_FUNC void print_float_unscale(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::float_unscale(rdram, ctx);
}

RECOMP_FUNC void print_float_layout(uint8_t* rdram, recomp_context* ctx) {
    print_engine_parts::float_layout(rdram, ctx, kernel_print_kit);
}

// Accepts any piece and stores nothing of the text. The nonzero result tells the engine to go on,
// so the format is worked through to its end and its full length counted.
RECOMP_FUNC void print_discard_output(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r29);
    write_u32(rdram, slots, U32(ctx->r4));
    write_u32(rdram, slots + 4, U32(ctx->r5));
    write_u32(rdram, slots + 8, U32(ctx->r6));
    ctx->r2 = 1;
}

// Formats its arguments and returns the length while the text is thrown away. The format is the
// one fixed argument, so the list starts at a1's slot, 4 bytes into the caller's area.
RECOMP_FUNC void print_discard(uint8_t* rdram, recomp_context* ctx) {
    const vaddr format = U32(ctx->r4);
    const vaddr args = U32(ctx->r29) + 4;
    write_u32(rdram, args, U32(ctx->r5));
    write_u32(rdram, args + 4, U32(ctx->r6));
    write_u32(rdram, args + 8, U32(ctx->r7));
    write_u16(rdram, print_discard_word, 0);
    StackFrame frame(rdram, ctx, 0x18);
    ctx->r2 = reg_of(fn::print_engine(rdram, ctx, ptr(fn::print_discard_output.address), 0, ptr(format), ptr(args)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(print_format_float, 0x10001550, 0x4A0),
    GAME_FUNC(print_float_unscale, 0x100019F0, 0xB8),
    GAME_FUNC(print_float_layout, 0x10001AA8, 0x5C8),
    GAME_FUNC(print_discard_output, fn::print_discard_output.address, 0x18),
    GAME_FUNC(print_discard, 0x10002088, 0x48),
    GAME_FUNC(print_engine, 0x100020D0, 0x648),
    GAME_FUNC(func_10002718, 0x10002718, 4),
    GAME_FUNC(print_format_int, 0x100230F0, 4),
};
} // namespace

extern const FunctionTable print_engine_functions = functions;

} // namespace game
