/*
 * Converts between s15.16 matrix elements and floats: reading joins two 16-bit halves into one
 * value, and each setter replaces one half while keeping the other.
 */
#include "prism/matrix_elements.h"

#include "float_conversion.h"

namespace Prism {

float fixedToFloat(int16_t integer, uint16_t fraction) {
    // Joining the halves before scaling keeps negatives right: integer -1 with fraction 0x8000 is
    // 0xFFFF8000, or -0.5.
    const int32_t value = int32_t((uint32_t(uint16_t(integer)) << 16) | fraction);
    return float(value) * (1.0f / 65536.0f);
}

float matrixElementFromN64(const uint16_t* image, uint32_t row, int32_t column) {
    // Sixteen integer halves precede sixteen fractions. The XOR swaps neighbouring halfwords, so
    // column 0 reads halfwords 1 and 17.
    const uint32_t index = row * 4 + (uint32_t(column) ^ 1u);
    return fixedToFloat(int16_t(image[index]), image[16 + index]);
}

float4x4 matrixFromN64(const uint16_t* image) {
    float4x4 m;
    for (uint32_t r = 0; r < 4; r++) {
        for (int32_t c = 0; c < 4; c++) {
            m(int(r), c) = matrixElementFromN64(image, r, c);
        }
    }
    return m;
}

// The element as s15.16, truncated toward zero.
static int32_t fixedOf(float element) {
    return truncateToInt32(element * 65536.0f);
}

float setMatrixElementInteger(float4x4& m, int32_t row, int32_t column, uint16_t integer) {
    const int32_t v = fixedOf(m(row, column));
    return m(row, column) = fixedToFloat(int16_t(integer), uint16_t(v));
}

float setMatrixElementFraction(float4x4& m, int32_t row, int32_t column, uint16_t fraction) {
    const int32_t v = fixedOf(m(row, column));
    return m(row, column) = fixedToFloat(int16_t(v >> 16), fraction);
}

} // namespace Prism
