/*
 * Checks rectangles whose coordinates carry two fraction bits, and matrices stored as separate
 * integer and fraction halves. The rectangle tests cover the null value, rounding to pixels,
 * containment, intersection and scaling. The matrix tests build images in the console's layout,
 * read them back and then replace single halves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "prism/fixed_rect.h"
#include "prism/matrix_elements.h"

namespace {

using Prism::FixedRect;

// The null value has its corners at the opposite extremes, so merging by minimum and maximum takes
// over the other rectangle without a special case.
TEST(FixedRect, DefaultIsNullAndMergingIntoItCopies) {
    FixedRect r;
    EXPECT_EQ(r, FixedRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
    EXPECT_TRUE(r.isNull());
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.contains(0, 0));
    r.merge({4, 8, 12, 16});
    EXPECT_EQ(r, FixedRect(4, 8, 12, 16));
    // Each side is merged on its own: left is min(4, 0), top min(8, 10), right max(12, 6) and
    // bottom max(16, 20).
    r.merge({0, 10, 6, 20});
    EXPECT_EQ(r, FixedRect(0, 8, 12, 20));
    r.reset();
    EXPECT_EQ(r, FixedRect());
}

// Four units make a pixel. Rounding down is a shift by two, so -5 gives -2 where division would
// give -1. Rounding up adds 3 first: 5 becomes 8 and then 2. For INT32_MAX that sum wraps to a
// negative number, which the last row expects.
TEST(FixedRect, PixelEdgesShiftArithmetically) {
    struct Case {
        int32_t value;
        bool ceil;
        int32_t pixels;
    } cases[] = {{-1, false, -1}, {-1, true, 0}, {5, true, 2}, {5, false, 1}, {4, true, 1}, {-4, false, -1}, {-5, false, -2},
                 {INT32_MAX, true, INT32_MIN >> 2}};
    for (const Case& c : cases) {
        const FixedRect r(c.value, c.value, c.value, c.value);
        EXPECT_EQ(r.left(c.ceil), c.pixels) << c.value << " ceil " << c.ceil;
        EXPECT_EQ(r.top(c.ceil), c.pixels) << c.value << " ceil " << c.ceil;
        EXPECT_EQ(r.right(c.ceil), c.pixels) << c.value << " ceil " << c.ceil;
        EXPECT_EQ(r.bottom(c.ceil), c.pixels) << c.value << " ceil " << c.ceil;
    }
    const FixedRect r(0, 0, 5, 4);
    // The right edge at 5 units rounds up to pixel 2 or down to pixel 1, and the left edge is 0.
    EXPECT_EQ(r.width(false, true), 2u);
    EXPECT_EQ(r.width(false, false), 1u);
    EXPECT_EQ(r.height(false, true), 1u);
    EXPECT_EQ(FixedRect(4, 0, 0, 0).width(false, false), uint32_t(-1)) << "unsigned difference wraps";
}

// Null means that a lower right coordinate is smaller than its upper left one; empty also includes
// equal ones. A rectangle can thus be empty and still contain the points on its line.
TEST(FixedRect, NullEmptyAndContainment) {
    struct Case {
        FixedRect r;
        bool null, empty;
    } cases[] = {
        {{0, 0, 8, 8}, false, false},
        {{4, 0, 4, 8}, false, true},   // one column: empty, not null
        {{0, 4, 8, 4}, false, true},
        {{8, 0, 4, 8}, true, true},
        {{0, 8, 8, 4}, true, true},
        {{-8, -8, -4, -4}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.isNull(), c.null) << c.r.ulx << "," << c.r.uly << "," << c.r.lrx << "," << c.r.lry;
        EXPECT_EQ(c.r.isEmpty(), c.empty) << c.r.ulx << "," << c.r.uly << "," << c.r.lrx << "," << c.r.lry;
    }
    const FixedRect column(4, 0, 4, 8);
    EXPECT_TRUE(column.contains(4, 0));
    EXPECT_TRUE(column.contains(4, 8)) << "corners are inclusive";
    EXPECT_FALSE(column.contains(5, 4));
    EXPECT_FALSE(FixedRect(8, 0, 4, 8).contains(6, 4));

    const FixedRect outer(0, 0, 16, 16);
    EXPECT_TRUE(outer.fullyContains({0, 0, 16, 16}));
    EXPECT_TRUE(outer.fullyContains({4, 4, 8, 8}));
    EXPECT_FALSE(outer.fullyContains({4, 4, 17, 8}));
    EXPECT_TRUE(outer.fullyContains(FixedRect())) << "no null test: the null value passes every comparison";
}

// The result takes the larger upper left and the smaller lower right corner. Only a null input
// gives the default value; disjoint inputs leave crossed corners, so test the result with isNull
// and not by comparing it with FixedRect().
TEST(FixedRect, Intersection) {
    struct Case {
        FixedRect a, b, expected;
    } cases[] = {
        {{0, 0, 8, 8}, {4, 4, 12, 12}, {4, 4, 8, 8}},
        {{0, 0, 8, 8}, {16, 16, 24, 24}, {16, 16, 8, 8}},  // disjoint: null but not the canonical value
        {{0, 0, 8, 8}, {8, 0, 16, 8}, {8, 0, 8, 8}},       // shared edge
        {{0, 0, 8, 8}, FixedRect(), FixedRect()},
        {{8, 8, 0, 0}, {0, 0, 8, 8}, FixedRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.expected);
        EXPECT_EQ(c.b.intersection(c.a), c.expected);
    }
    EXPECT_TRUE(FixedRect(0, 0, 8, 8).intersection({16, 16, 24, 24}).isNull());
}

// Edges are rounded to pixels before scaling and again after it. In the first row, 5 units round
// up to 2 pixels, which double to 4 pixels or 16 units; scaling the units directly would give 10,
// then 12.
TEST(FixedRect, ScaledRoundsOutwardToWholePixels) {
    struct Case {
        FixedRect r;
        float sx, sy;
        FixedRect expected;
    } cases[] = {
        {{1, 1, 5, 5}, 2.0f, 2.0f, {0, 0, 16, 16}},
        {{4, 8, 12, 16}, 1.5f, 0.5f, {4, 4, 20, 8}},
        {{-3, -3, 3, 3}, 3.0f, 1.0f, {-12, -4, 12, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.scaled(c.sx, c.sy), c.expected) << c.r.ulx << "," << c.r.uly << "," << c.r.lrx << "," << c.r.lry;
    }
}

// The fraction is always added, even to a negative integer: -1 with 0x8000 is -0.5. The largest
// input has more digits than a float can hold and rounds up to 32768.
TEST(MatrixElements, FixedToFloat) {
    struct Case {
        int16_t integer;
        uint16_t fraction;
        float value;
    } cases[] = {{-1, 0x8000, -0.5f}, {1, 0x8000, 1.5f}, {0, 0, 0.0f}, {-32768, 0, -32768.0f}, {32767, 0xFFFF, 32768.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Prism::fixedToFloat(c.integer, c.fraction), c.value) << c.integer << " " << c.fraction;
    }
}

// Builds a host view of a matrix image from console-ordered halves.
struct MatrixImage {
    uint16_t halves[32] = {};

    void set(int row, int column, int16_t integer, uint16_t fraction) {
        // All integer halves come first, then all fractions. Flipping the lowest bit swaps
        // neighbours, so column 0 is stored at index 1 and column 1 at index 0.
        const int index = (row * 4 + column) ^ 1;
        halves[index] = uint16_t(integer);
        halves[16 + index] = fraction;
    }
};

TEST(MatrixElements, ReadsTheImageWithSwappedHalves) {
    MatrixImage image;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // Integers run from -8 to 7 and fractions step by a quarter per column, so all
            // elements differ and a misplaced one shows up.
            image.set(r, c, int16_t(r * 4 + c - 8), uint16_t(c * 0x4000));
        }
    }
    const Prism::float4x4 m = Prism::matrixFromN64(image.halves);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(m(r, c), float(r * 4 + c - 8) + c * 0.25f) << r << "," << c;
            EXPECT_EQ(Prism::matrixElementFromN64(image.halves, r, c), m(r, c));
        }
    }
    // The console's element (0, 0) lies in the host's second 16-bit unit.
    uint16_t raw[32] = {};
    raw[1] = 3;
    EXPECT_EQ(Prism::matrixFromN64(raw)(0, 0), 3.0f);
}

// A value splits into the integer below it and a fraction that is not negative. So -0.75 is -1
// plus 0.25, and setting its integer half to 2 gives 2.25.
TEST(MatrixElements, SettersReplaceOneHalf) {
    struct Case {
        float start;
        bool integerHalf;
        uint16_t value;
        float expected;
    } cases[] = {
        {2.25f, false, 0x8000, 2.5f},
        {2.25f, true, 0xFFFF, -0.75f},
        {-0.75f, true, 2, 2.25f},
        {-1.5f, false, 0x0000, -2.0f},  // -1.5 is integer -2 with fraction 0x8000
        {-0.25f, true, 0, 0.75f},
    };
    for (const Case& c : cases) {
        Prism::float4x4 m = Prism::float4x4::identity();
        m(2, 1) = c.start;
        const float result = c.integerHalf ? Prism::setMatrixElementInteger(m, 2, 1, c.value)
                                           : Prism::setMatrixElementFraction(m, 2, 1, c.value);
        EXPECT_EQ(result, c.expected) << c.start << (c.integerHalf ? " integer " : " fraction ") << c.value;
        EXPECT_EQ(m(2, 1), c.expected);
        EXPECT_EQ(m(2, 2), 1.0f) << "neighbours untouched";
    }
}

} // namespace
