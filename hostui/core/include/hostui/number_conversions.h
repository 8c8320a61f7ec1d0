#pragma once
// Numbers from menus and mods turned into integers without an undefined
// conversion: NaN and values no integer of the wider type holds have a fixed
// answer instead.
#include <cstdint>
#include <limits>

namespace hostui {

// Toward zero; values no 64-bit integer holds (NaN included) give 0.
// Negative values wrap as 32-bit words.
inline std::uint32_t truncate_to_u32(double value) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(value > -limit && value < limit)) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// Toward zero, clamped to the int32 range; NaN gives 0.
inline std::int32_t truncate_to_i32(double value) {
    if (value != value) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace hostui
