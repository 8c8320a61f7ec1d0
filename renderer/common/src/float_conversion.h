#pragma once
// Float to 32-bit integer truncation with the x86 rule for values that do not
// fit (NaN, too large or too small all give INT32_MIN), without the undefined
// behaviour of a plain cast.
#include <cmath>
#include <cstdint>

namespace Prism {

inline int32_t truncateToInt32(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f)) {
        return INT32_MIN;
    }
    return int32_t(v);
}

} // namespace Prism
