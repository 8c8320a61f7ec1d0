#pragma once
// Conversion of the console's fixed-point 4 x 4 matrices to and from floats.
//
// A matrix image is 64 bytes: sixteen signed 16-bit integer parts in row
// order, then sixteen unsigned 16-bit fractions. Console memory keeps each
// 32-bit word in host order, so the half the console addresses as index i is
// at index i ^ 1 of the host's 16-bit view.
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

// The s15.16 value (integer << 16) | fraction as a float.
float fixedToFloat(int16_t integer, uint16_t fraction);
// Element (row, column) of a matrix image seen as 32 host 16-bit units.
float matrixElementFromN64(const uint16_t* image, uint32_t row, int32_t column);
float4x4 matrixFromN64(const uint16_t* image);
// Replace the integer part (or the fraction) of one element, keeping the
// other half; store and return the new element.
float setMatrixElementInteger(float4x4& m, int32_t row, int32_t column, uint16_t integer);
float setMatrixElementFraction(float4x4& m, int32_t row, int32_t column, uint16_t fraction);

} // namespace Prism
