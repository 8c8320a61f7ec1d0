/*
 * Feeds formats and arguments to the console's printf engine and compares the text, the returned
 * count and the exact bytes stored. The fixture plants strings and argument words in emulated
 * memory, then calls the routine as console code would. Most format cases are table rows run
 * through sprintf; a derived fixture calls the engine with a recording output routine, to see how
 * the text is cut into pieces and what a refusal does. Long outputs go through the discarding
 * variant, where the count alone is compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/kernel/print_engine.h"
#include "game/kernel/segment_library.h"
#include "print_support.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;

// One argument of a formatted call: a word, a doubleword (8-byte aligned in
// the argument list, high word first), a double, or a string planted in
// console memory.
struct Arg {
    enum Kind { word, doubleword, real, text } kind;
    uint64_t bits = 0;
    const char* s = nullptr;
};
// Takes an unsigned word, so a negative int argument is cast at the call, as with -7 in the table.
Arg w(uint32_t v) { return {Arg::word, v}; }
Arg dw(uint64_t v) { return {Arg::doubleword, v}; }
// The double travels as its raw bits, which keeps the sign of -0.0 and of a NaN.
Arg d(double v) { return {Arg::real, __builtin_bit_cast(uint64_t, v)}; }
// Keeps just the pointer until lay_out copies the text, so the string must live that long; the
// literals used here do.
Arg s(const char* v) { return {Arg::text, 0, v}; }

class PrintEngine : public test::GameFixture {
protected:
    static constexpr vaddr buffer = 0x80200000;
    static constexpr vaddr format_at = 0x80201000;
    static constexpr vaddr strings = 0x80202000;

    // The base set-up runs first. Formatting then needs three more things in place: the entered
    // routines, the faked arithmetic helpers and the planted constant tables.
    void SetUp() override {
        GameFixture::SetUp();
        test::enter_game_routines();
        test::fake_runtime_arithmetic(neighbours);
        test::plant_print_tables(rdram, game::kernel_print_kit);
    }

    // The terminator is written as well, so a short format placed over a longer one does not keep
    // its tail.
    void put_string(vaddr a, const std::string& text) { game::write_bytes(rdram, a, text.c_str(), text.size() + 1); }

    std::string string_at(vaddr a) {
        std::string out;
        // The loop has no bound of its own and relies on a zero byte being present.
        for (char c; (c = static_cast<char>(read_u8(a))) != 0;) out += c, a++;
        return out;
    }

    // The argument words as the console lays them out after the format:
    // the list starts 8-byte aligned, so a doubleword goes at an even word.
    std::vector<uint32_t> lay_out(const std::vector<Arg>& args) {
        std::vector<uint32_t> words;
        vaddr next_string = strings;
        for (const Arg& a : args) {
            if (a.kind == Arg::text) {
                put_string(next_string, a.s);
                words.push_back(next_string);
                // Strings sit 0x40 bytes apart, so a text argument may have at most 63 characters
                // before it runs into the next.
                next_string += 0x40;
            } else if (a.kind == Arg::word) {
                words.push_back(static_cast<uint32_t>(a.bits));
            } else {
                // The filler is a conspicuous value that would show in the output if it were read
                // as an argument. For w(1), d(1.5) the list becomes 1, 0xDEADBEEF, 0x3FF80000, 0.
                if (words.size() % 2) words.push_back(0xDEADBEEF);
                words.push_back(static_cast<uint32_t>(a.bits >> 32));
                words.push_back(static_cast<uint32_t>(a.bits));
            }
        }
        return words;
    }

    // Runs a routine that takes (first, format, arguments...); v0.
    gpr run_formatted(recomp_func_t* routine, std::vector<uint32_t> leading, const std::string& format,
                      const std::vector<Arg>& args) {
        put_string(format_at, format);
        // The alignment made by lay_out holds when an even number of words precedes the arguments.
        // sprintf has two, buffer and format. print_discard has the format alone, so its callers
        // here pass words and strings and no doublewords.
        leading.push_back(format_at);
        for (uint32_t word : lay_out(args)) leading.push_back(word);
        return game::call_function(rdram, &ctx, routine, leading.data(), leading.size());
    }

    std::string sprintf(const std::string& format, const std::vector<Arg>& args, int32_t* count = nullptr) {
        // The fill marks bytes that sprintf has not touched, which the table test uses to look
        // just past the terminator.
        for (vaddr i = 0; i < 0x400; i++) write_u8(buffer + i, 0xEE);
        const int32_t n = static_cast<int32_t>(run_formatted(game::sprintf, {buffer}, format, args));
        if (count) *count = n;
        return string_at(buffer);
    }
};

struct Row {
    const char* format;
    std::vector<Arg> args;
    const char* expected;
};

// gtest finds this overload by its name and argument types and uses it to show a failing row by
// its format, not as a byte dump.
void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.format << '"'; }

class PrintRows : public PrintEngine, public ::testing::WithParamInterface<Row> {};

TEST_P(PrintRows, FormatsThroughSprintf) {
    const Row& row = GetParam();
    int32_t count = -1;
    EXPECT_EQ(sprintf(row.format, row.args, &count), row.expected);
    // No expected text contains a zero byte, so its length is also the count the routine must
    // return.
    EXPECT_EQ(count, static_cast<int32_t>(std::strlen(row.expected)));
    // The terminator lies at the count; nothing after it is touched.
    EXPECT_EQ(read_u8(buffer + static_cast<vaddr>(count)), 0);
    EXPECT_EQ(read_u8(buffer + static_cast<vaddr>(count) + 1), 0xEE);
}

const double infinity = std::numeric_limits<double>::infinity();

// The rows pin this engine's own results, which differ in places from a present-day C library.
// Under %.0f, 2.5 gives 3 but 0.6 gives 0; 2.675 rounds up to 2.68. The l qualifier and %p
// sign-extend a word to 64 bits, so 0x8003C8E0 prints as ffffffff8003c8e0, while h keeps the low
// 16 bits: 0x5678 is 22136. An unknown conversion prints its own letter, padded to the width, and
// %F counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintRows,
    ::testing::Values(
        Row{"abc", {}, "abc"},
        Row{"", {}, ""},
        Row{"[%d] [%5d] [%-5d] [%05d] [%+d] [% d]", {w(42), w(42), w(42), w(42), w(42), w(42)},
            "[42] [   42] [42   ] [00042] [+42] [ 42]"},
        Row{"%x %X %#x %#o %o %u", {w(255), w(255), w(255), w(8), w(8), w(0xFFFFFFFF)}, "ff FF 0xff 010 10 4294967295"},
        Row{"%#x %#X", {w(0), w(0)}, "0x0 0X0"},
        Row{"%#u %#o %#.5o %#.3x", {w(0), w(0), w(8), w(1)}, "00 00 000010 0x001"},
        Row{"[%5%] [%-3c] [%05s] [%.0s]", {w(66), s("hello"), s("hello")}, "[    %] [B  ] [hello] []"},
        Row{"%lld %Ld %llx", {dw(0x7FFFFFFFFFFFFFFF), dw(0x8000000000000000), dw(0x123456789ABCDEF0)},
            "9223372036854775807 -9223372036854775808 123456789abcdef0"},
        Row{"%ld %lx %lu", {w(0xFFFFFFFF), w(0xFFFFFFFF), w(0xFFFFFFFF)}, "-1 ffffffffffffffff 18446744073709551615"},
        Row{"%p", {w(0x8003C8E0)}, "ffffffff8003c8e0"},
        Row{"%hd %hu %hx", {w(0x12345678), w(0x8000FFFF), w(0x1234FFFF)}, "22136 65535 ffff"},
        Row{"[%.0d] [%.5d] [%8.3d]", {w(0), w(42), w(static_cast<uint32_t>(-7))}, "[] [00042] [    -007]"},
        Row{"[%*d] [%-*d]", {w(6), w(42), w(static_cast<uint32_t>(-6)), w(42)}, "[    42] [42    ]"},
        Row{"[%s] [%.2s] [%10s] [%-10s]", {s("hello"), s("hello"), s("hello"), s("hello")},
            "[hello] [he] [     hello] [hello     ]"},
        Row{"%c%c%%", {w(65), w(66)}, "AB%"},
        Row{"[%q] [%5q]", {}, "[q] [    q]"},
        Row{"%.2f", {d(2.675)}, "2.68"},
        Row{"%.0f", {d(2.5)}, "3"},
        Row{"%.0f", {d(0.6)}, "0"},
        Row{"%.1f", {d(0.95)}, "1.0"},
        Row{"%.20f", {d(0.1)}, "0.10000000000000000000"},
        Row{"%f", {d(-0.0)}, "-0.000000"},
        Row{"%f %e", {d(infinity), d(infinity)}, "Inf Inf"},
        Row{"%f %e", {d(-infinity), d(-infinity)}, "-Inf -Inf"},
        Row{"%e", {d(std::numeric_limits<double>::denorm_min())}, "0.000000e+00"},
        Row{"%g %g %g", {d(100000), d(1e6), d(1e-5)}, "100000 1e+06 1e-05"},
        Row{"%e", {d(1e300)}, "1.000000e+300"},
        Row{"%.17g", {d(0.1)}, "0.1"},
        Row{"%#g %#g", {d(100000), d(1e6)}, "100000. 1.00000e+06"},
        Row{"%.3e", {d(9.9996)}, "1.000e+01"},
        Row{"[%010.3f] [%+.2e]", {d(3.14159), d(-1234.5)}, "[000003.142] [-1.23e+03]"},
        // Beyond the listed cases: a doubleword after an odd number of
        // words, NaN in upper case, exponent letters, fixed and exponent
        // forms of %g and a tiny value under %f.
        Row{"%d %f", {w(1), d(1.5)}, "1 1.500000"},
        Row{"%E %G %F", {d(-std::numeric_limits<double>::quiet_NaN()), d(1.5e-7), d(1.0)}, "-NaN 1.5E-07 F"},
        Row{"%g %g %.3g", {d(0.0001), d(123456789.0), d(0.0)}, "0.0001 1.23457e+08 0"},
        Row{"%f %.3f", {d(1e-300), d(-999.9996)}, "0.000000 -1000.000"},
        Row{"%-8.2f|%08.2e", {d(1.005), d(-5.0)}, "1.00    |-5.00e+00"},
        // Zeros fill the width only without '-' and, for integers, without
        // a precision.
        Row{"[%-05d] [%08.3d] [%-08.2f] [%-#08x]", {w(42), w(static_cast<uint32_t>(-7)), d(3.14159), w(0xAB)},
            "[42   ] [    -007] [3.14    ] [0xab    ]"}));

TEST_F(PrintEngine, CountStoresKeepTheQualifiersWidth) {
    const vaddr target = 0x80203000;
    // Console memory is big-endian, so a narrow store lands in the upper bits of the doubleword
    // and the 0xAA pattern survives below it. The count stored is 3, for \"abc\".
    write_u64(target, 0xAAAAAAAAAAAAAAAA);
    sprintf("abc%hn", {w(target)});
    EXPECT_EQ(read_u64(target), 0x0003AAAAAAAAAAAAu);
    write_u64(target, 0xAAAAAAAAAAAAAAAA);
    sprintf("abc%n", {w(target)});
    EXPECT_EQ(read_u64(target), 0x00000003AAAAAAAAu);
    write_u64(target, 0xAAAAAAAAAAAAAAAA);
    sprintf("abc%lln", {w(target)});
    EXPECT_EQ(read_u64(target), 3u);
}

TEST_F(PrintEngine, NullPointersAndTruncatedFormats) {
    // Null pointers: %s prints nothing, %n stores nothing.
    EXPECT_EQ(sprintf("[%s][%5s][%n]", {w(0), w(0), w(0)}), "[][     ][]");
    // A format that ends inside a conversion stops there.
    const char* truncated[] = {"ab%", "ab%-", "ab%5", "ab%.", "ab%l", "ab%ll", "ab%h"};
    for (const char* format : truncated) {
        int32_t count = -1;
        // The argument is supplied although no conversion is complete, so one carried out by
        // mistake would add a 7.
        EXPECT_EQ(sprintf(format, {w(7)}, &count), "ab") << format;
        EXPECT_EQ(count, 2) << format;
    }
}

TEST_F(PrintEngine, WidthDigitsStopGrowingAtTheCap) {
    const struct {
        const char* format;
        // A digit is taken while the number so far is below 999, and later digits are skipped.
        // 99899 reaches 998, takes one more digit to become 9989 and stops; 99999 stops at 999
        // already. Precision follows the same rule.
        int32_t count;
    } rows[] = {{"%998d", 998}, {"%9989d", 9989}, {"%99899d", 9989}, {"%99999d", 999}, {"%.9999d", 999}};
    for (const auto& r : rows) {
        // 9989 characters written from the test buffer would run over the format string 0x1000
        // bytes further on, so these rows use the variant that stores no text.
        EXPECT_EQ(static_cast<int32_t>(run_formatted(game::print_discard, {}, r.format, {w(1)})), r.count) << r.format;
    }
    // A '*' width of the most negative int has no magnitude to take: no padding.
    EXPECT_EQ(run_formatted(game::print_discard, {}, "%*d|%*d", {w(0x80000000), w(5), w(-3), w(5)}), 1u + 1 + 3);
}

// An output routine that records the pieces it is handed, refusing from the
// refuse_at-th call on.
class RecordedOutput : public PrintEngine {
protected:
    static constexpr vaddr output = 0x80250000;

    struct Piece {
        vaddr from;
        std::string text;
    };

    void install(size_t refuse_at) {
        // The recorder answers as an output routine must: zero to refuse, otherwise the cursor
        // moved on by the length. A refused piece is still recorded, since it is pushed before the
        // size is compared.
        neighbours.fake(output, [this, refuse_at](uint8_t*, recomp_context* c) {
            // The text is copied during the call, because the memory behind a piece may be reused
            // once the routine returns.
            pieces.push_back({U32(c->r5), bytes(U32(c->r5), U32(c->r6))});
            c->r2 = pieces.size() >= refuse_at ? 0 : game::reg_of(U32(c->r4) + U32(c->r6));
        });
    }

    std::string bytes(vaddr from, uint32_t n) {
        std::string out;
        for (uint32_t i = 0; i < n; i++) out += static_cast<char>(read_u8(from + i));
        return out;
    }

    int32_t run(const std::string& format, const std::vector<Arg>& args) {
        put_string(format_at, format);
        const std::vector<uint32_t> words = lay_out(args);
        const vaddr list = 0x80204000;
        for (size_t i = 0; i < words.size(); i++) write_u32(list + 4 * static_cast<vaddr>(i), words[i]);
        // Here the engine gets a pointer to the argument list, not the arguments themselves. 0x100
        // is just a starting cursor; the recorder adds to it and never writes through it.
        return static_cast<int32_t>(call(game::print_engine, output, 0x100, format_at, list));
    }

    std::vector<Piece> pieces;
};

TEST_F(RecordedOutput, RefusedPieceStopsTheEngine) {
    install(2);
    // The second piece is refused, so the count covers \"ab\" alone and \"cd\" is never offered.
    EXPECT_EQ(run("ab%dcd%d", {w(42), w(7)}), 2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "ab");
    EXPECT_EQ(pieces[1].text, "42");
}

TEST_F(RecordedOutput, RunsArePassedFromTheConstantStrings) {
    install(1000);
    EXPECT_EQ(run("%70d|%-3c|%#.40x", {w(5), w('q'), w(0xAB)}), 70 + 1 + 3 + 1 + 42);
    std::vector<size_t> sizes;
    for (const Piece& p : pieces) sizes.push_back(p.text.size());
    // 69 spaces in chunks of at most 32, the digit, the bar; the character,
    // two spaces, the bar; the prefix, 38 zeros in two chunks, the digits.
    EXPECT_EQ(sizes, (std::vector<size_t>{32, 32, 5, 1, 1, 1, 2, 1, 2, 32, 6, 2}));
    // The source address shows that padding is handed over straight from the constant strings,
    // without a copy.
    EXPECT_EQ(pieces[0].from, game::kernel_print_kit.spaces);
    EXPECT_EQ(pieces[9].from, game::kernel_print_kit.zeros);
    EXPECT_EQ(pieces[11].text, "ab");
}

TEST_F(PrintEngine, DiscardKeepsNothingAndCounts) {
    write_u16(0x80035500, 0x1234);
    write_u32(buffer, 0x11111111);
    EXPECT_EQ(run_formatted(game::print_discard, {}, "%s=%d", {s("key"), w(12345)}), 9u);
    // The halfword planted above must have been cleared by the discarding call.
    EXPECT_EQ(read_u16(0x80035500), 0u);
    // The discarding routine answers with a nonzero value whatever it is given here, since zero
    // would stop the engine.
    EXPECT_EQ(call(game::print_discard_output, buffer, 0x80000000, 4), 1u);
}

TEST_F(PrintEngine, UnscaleClassifiesAndNormalises) {
    const vaddr exponent = 0x80205000;
    const vaddr field = 0x80205008;
    // Kinds are 2 for NaN, 1 for infinity, 0 for zero and values too small to be normal, and -1
    // for ordinary numbers. In the last case the value equals the bits left behind times 2 to the
    // power (exponent - 1): 12 is 1.5 x 2^3, hence exponent 4, and -0.375 is -1.5 x 2^-2, hence
    // -1.
    const struct {
        double value;
        int32_t kind;
        int16_t exponent;
        uint64_t after;  // the value's bits afterwards
    } rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), 2, 0, 0},
        {-infinity, 1, 0, 0},
        {0.0, 0, 0, 0},
        {std::numeric_limits<double>::denorm_min(), 0, 0, 0},
        {12.0, -1, 4, __builtin_bit_cast(uint64_t, 1.5)},
        {-0.375, -1, -1, __builtin_bit_cast(uint64_t, -1.5)},
    };
    for (const auto& r : rows) {
        const uint64_t bits = __builtin_bit_cast(uint64_t, r.value);
        write_u64(field, bits);
        // A nonzero start shows that the exponent is stored as 0 even for the special kinds.
        write_u16(exponent, 0x7777);
        EXPECT_EQ(static_cast<int32_t>(call(game::print_float_unscale, exponent, field)), r.kind) << r.value;
        EXPECT_EQ(static_cast<int16_t>(read_u16(exponent)), r.exponent) << r.value;
        // The field is rewritten for ordinary numbers alone; in the other rows the after column is
        // ignored and the original bits must remain.
        EXPECT_EQ(read_u64(field), r.kind < 0 ? r.after : bits) << r.value;
    }
}

} // namespace
