// One synthesis step on DMEM: the transform's column writes with their
// saturation and negation cases, and the window's taps, sums and scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "game/rsp/dmem.h"
#include "game/rsp/mp3_synthesis.h"

namespace synthesis_step_test {

using game::synthesis_ring0;
using game::synthesis_ring1;

constexpr uint32_t input = game::synthesis_input, output = game::synthesis_output;

int16_t load(uint32_t a) { return (int16_t)game::dmem_load_s16(a, 0); }
void store(uint32_t a, int32_t v) { game::dmem_store_u16(a, 0, (uint16_t)v); }
uint32_t cell(uint32_t ring, uint32_t row, uint32_t column) { return ring + 32 * row + 2 * column; }

class SynthesisStep : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t a = 0; a < 4096; a++) game::dmem_byte(a) = 0;
    }
    // Transform constants: groups A, B, D, E, Q of eight halfwords.
    enum Group { A, B, D, E, Q };
    static void constant(Group g, int j, uint16_t v) { store(game::synthesis_tables + 16 * g + 2 * j, v); }
    static void fill_ring(uint32_t ring, int32_t v) {
        for (uint32_t i = 0; i < 17 * 16; i++) store(ring + 2 * i, v);
    }
    static void scales(uint32_t a, uint32_t b) {
        game::dmem_store_u32(game::synthesis_header, 0, a);
        game::dmem_store_u32(game::synthesis_header + 4, 0, b);
    }
};

TEST_F(SynthesisStep, ZeroInputWritesOneZeroColumn) {
    std::mt19937 random(7);
    for (uint32_t a = 0x010; a < 0x060; a++) game::dmem_byte(a) = (uint8_t)random();
    for (uint32_t position : {0u, 30u}) {
        SCOPED_TRACE(position);
        fill_ring(synthesis_ring0, 0x5A5A);
        fill_ring(synthesis_ring1, 0x5A5A);
        game::synthesis_transform(position, synthesis_ring1, synthesis_ring0, input, false);
        for (uint32_t row = 0; row < 17; row++) {
            for (uint32_t column = 0; column < 16; column++) {
                const bool written = column == position / 2;
                EXPECT_EQ(load(cell(synthesis_ring0, row, column)), written ? 0 : 0x5A5A) << row << "," << column;
                EXPECT_EQ(load(cell(synthesis_ring1, row, column)), written && row < 16 ? 0 : 0x5A5A)
                    << row << "," << column;
            }
        }
    }
}

// Rows of the ring column written, with constants zero except those named,
// so that single values travel through the transform and can be followed.
TEST_F(SynthesisStep, TransformSaturatesAndNegatesInOrder) {
    struct Constant {
        Group group;
        int j;
        uint16_t value;
    };
    struct Row {
        bool current;
        uint32_t row;
        int16_t value;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int16_t>> x;
        std::vector<Constant> constants;
        bool carry;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"a saturated fold stays at the top before the negation",
         {{0, 32767}, {31, 32767}}, {}, false, {{false, 16, -32767}, {true, 0, 0}}},
        {"the negation of -32768 is 32767",
         {{0, -32768}, {31, -32768}}, {}, false, {{false, 16, 32767}}},
        {"a saturated odd difference",
         {{0, 32767}, {31, -32768}}, {{D, 0, 0x8000}, {B, 6, 0x8000}}, false,
         {{false, 16, 1}, {false, 15, -16383}, {false, 13, 16383}, {true, 15, -16383}}},
        {"N25 takes -N4 twice: -32768 becomes -32767",
         {{0, -32768}, {31, 32767}, {1, -32768}, {30, 32767}}, {{D, 0, 0xFFFF}, {D, 1, 0xFFFF}, {B, 6, 0xFFFF}},
         false, {{false, 15, 32767}, {false, 13, -32767}, {false, 16, 2}}},
        {"M5 of -32768 is 32767, and -M5 in M9 is -32767",
         {{0, -32768}, {31, -32768}}, {{A, 1, 0xFFFF}}, false,
         {{false, 16, 32767}, {false, 12, 32767}, {false, 4, -32767}, {true, 4, -32767}, {true, 12, 32767}}},
        {"a carry left by an earlier command joins the first fold",
         {}, {}, true, {{false, 16, -1}, {true, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& [k, v] : c.x) store(input + 2 * k, v);
        for (const Constant& k : c.constants) constant(k.group, k.j, k.value);
        game::synthesis_transform(6, synthesis_ring0, synthesis_ring1, input, c.carry);
        for (const Row& r : c.rows) {
            EXPECT_EQ(load(cell(r.current ? synthesis_ring0 : synthesis_ring1, r.row, 3)), r.value)
                << (r.current ? "current" : "other") << " row " << r.row;
        }
    }
}

// Every ring value -32768 makes each product the negated coefficient, so a
// single coefficient of -5 shows which output sample reads its address, and
// with which sign.
TEST_F(SynthesisStep, WindowAddressesFollowThePosition) {
    struct Case {
        uint32_t position, address;
        int sample;
        int16_t value;
    };
    const Case cases[] = {
        {0, 0x080, 0, 5},  {0, 0x0C0, 1, 5},   {0, 0x100, 2, 5},   {0, 0x45E, 15, 5},
        {0, 0x480, -1, 0}, {0, 0x482, 16, 5},  {2, 0x47E, 16, 5},  {2, 0x480, -1, 0},
        {0, 0x4BE, 17, 5}, {0, 0x4C0, 17, -5}, {0, 0x4FE, 18, 5},  {0, 0x89C, 32, -5},
        {30, 0x062, 0, 5}, {30, 0x820, 31, 5},  {30, 0x87E, 32, -5}, {2, 0x4BC, 17, 5},  {4, 0x07C, 0, 5},
    };
    fill_ring(synthesis_ring1, -32768);
    scales(0x00010000, 0x00010000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << ", coefficient at 0x" << std::hex << c.address);
        for (uint32_t a = 0x010; a < 0x8A0; a++) game::dmem_byte(a) = 0;
        store(c.address, -5);
        game::synthesis_window(c.position, synthesis_ring1, output);
        for (int n = 0; n < 33; n++) {
            EXPECT_EQ(load(output + 2 * n), n == c.sample ? c.value : 0) << "sample " << n;
        }
    }
}

// One ring row set (column 0, the first tap) under a window of 0.5
// everywhere: the samples that row feeds.
TEST_F(SynthesisStep, WindowRowsFeedTheirSamples) {
    struct Case {
        uint32_t row;
        std::vector<int> samples;
    };
    const Case cases[] = {{0, {0, 32}}, {5, {5, 27}}, {15, {15, 17}}, {16, {16}}};
    for (uint32_t a = 0x062; a < 0x8A0; a += 2) store(a, 0x4000);
    scales(0x00010000, 0x00010000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        fill_ring(synthesis_ring0, 0);
        store(cell(synthesis_ring0, c.row, 0), 0x4000);
        // The middle sample reads its odd taps at position 0: column 1.
        if (c.row == 16) store(cell(synthesis_ring0, 16, 1), 0x4000);
        game::synthesis_window(0, synthesis_ring0, output);
        for (int n = 0; n < 33; n++) {
            const bool fed = std::find(c.samples.begin(), c.samples.end(), n) != c.samples.end();
            EXPECT_EQ(load(output + 2 * n), fed ? 0x2000 : 0) << "sample " << n;
        }
    }
}

TEST_F(SynthesisStep, WindowScalesByTheHeader) {
    struct Case {
        uint32_t position, scale_a, scale_b;
        int16_t first, middle, second; // samples 0, 16, 17
    };
    const Case cases[] = {
        {0, 0x00010000, 0x00000000, -3, -3, -3},
        {0, 0x00008000, 0x00000000, -2, -2, -2}, // halves round toward minus infinity
        {2, 0x00010000, 0x00008000, -3, -3, -2},
        {2, 0x00020000, 0xFFFF0000, -6, -6, 3},
        {0, 0x7FFF0000, 0x00000000, -32768, -32768, -32768},
    };
    fill_ring(synthesis_ring0, -32768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        for (uint32_t a = 0x010; a < 0x8A0; a++) game::dmem_byte(a) = 0;
        const uint32_t p = c.position;
        store(0x080 - p, 3);
        store(0x480 - p + (p & 2 ? 0 : 2), 3);
        store(0x4BE - p, 3);
        scales(c.scale_a, c.scale_b);
        game::synthesis_window(p, synthesis_ring0, output);
        EXPECT_EQ(load(output), c.first);
        EXPECT_EQ(load(output + 32), c.middle);
        EXPECT_EQ(load(output + 34), c.second);
    }
}

// Each pair in the sums is one saturating addition, innermost first. With
// every ring value -32768 a product is the negated coefficient (32767 for
// -32768), so the coefficients set the products; each case's values give
// another sample under any other pairing or order of the same terms.
TEST_F(SynthesisStep, SumsSaturateInsideTheReduction) {
    constexpr int16_t top = -32768, bottom = 32767; // products 32767 and -32767
    struct Case {
        const char* name;
        uint32_t position, base; // the window address of the sample's tap 0
        std::vector<std::pair<int, int16_t>> taps;
        int sample;
        int16_t value;
    };
    const Case cases[] = {
        // Eight products of 32767 and eight of -16384 sum to 32767 exactly,
        // but the pairwise saturating sums give -2: the positive pairs clamp
        // first.
        {"plain sum, the first group's pairs before the second's",
         0, 0x080,
         {{0, top}, {1, top}, {2, top}, {3, top}, {4, top}, {5, top}, {6, top}, {7, top},
          {8, 0x4000}, {9, 0x4000}, {10, 0x4000}, {11, 0x4000}, {12, 0x4000}, {13, 0x4000}, {14, 0x4000},
          {15, 0x4000}},
         0, -2},
        // (X0 + X2) + (X1 + X3) = 32767 + -32768; (X0 + X1) + (X2 + X3) = 0.
        {"plain sum, taps paired two apart", 0, 0x080, {{0, top}, {2, top}, {1, bottom}, {3, bottom}}, 0, -1},
        // (32767 - -32768) + (-32768 - 32767); all even taps less all odd taps
        // would give -1 - -1 = 0.
        {"alternating sum: the pairs of each group of four subtracted",
         0, 0x4BE, {{0, top}, {2, top}, {1, bottom}, {3, bottom}, {8, bottom}, {10, bottom}, {9, top}, {11, top}},
         17, -1},
        // ((X0 + X2) + (Y0 + Y2)) + ((X4 + X6) + (Y4 + Y6)) = -1 + -1; the X
        // taps before the Y taps would give 32767 + -32768 = -1.
        {"the middle sample's even sum (p = 2): X and Y pairs of each half first",
         2, 0x47E, {{0, top}, {2, top}, {8, bottom}, {10, bottom}, {4, top}, {6, top}, {12, bottom}, {14, bottom}},
         16, -2},
        {"the middle sample's odd sum (p = 0), the same",
         0, 0x480, {{1, top}, {3, top}, {9, bottom}, {11, bottom}, {5, top}, {7, top}, {13, bottom}, {15, bottom}},
         16, -2},
    };
    fill_ring(synthesis_ring0, -32768);
    scales(0x00010000, 0x00010000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t a = 0x010; a < 0x8A0; a++) game::dmem_byte(a) = 0;
        for (const auto& [j, w] : c.taps) store(c.base + 2 * j, w);
        game::synthesis_window(c.position, synthesis_ring0, output);
        EXPECT_EQ(load(output + 2 * c.sample), c.value);
    }
}

TEST_F(SynthesisStep, ZeroRingsGiveZeroSamples) {
    std::mt19937 random(3);
    for (uint32_t a = 0x010; a < 0x8A0; a++) game::dmem_byte(a) = (uint8_t)random();
    for (uint32_t n = 0; n < 33; n++) store(output + 2 * n, 0x1234);
    scales(0x00030000, 0x00050000);
    game::synthesis_window(2, synthesis_ring0, output);
    for (uint32_t n = 0; n < 33; n++) EXPECT_EQ(load(output + 2 * n), 0) << n;
}

} // namespace synthesis_step_test
