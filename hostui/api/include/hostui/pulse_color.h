#pragma once
// The highlight colour focused widgets show: a triangle wave over the time
// since start, `SecondaryL` at the start of each period and `Secondary` at
// its middle. Reads only the clock and the theme; any thread.
#include <cstdint>

#include "hostui/style_types.h"

namespace hostui {

// The period the focused widgets use.
inline constexpr std::uint32_t focus_pulse_period_ms = 750;

// A period of 0 counts as 1 ms.
Color get_pulse_color(std::uint32_t period_ms);

} // namespace hostui
