/*
 * Computes a colour that swings linearly between two theme colours, taken from the common clock so
 * that callers with equal periods pulse in step.
 */
#include "hostui/pulse_color.h"

#include <cmath>

#include "hostui/theme.h"
#include "osemu/clock.h"

namespace hostui {

Color get_pulse_color(std::uint32_t period_ms) {
    // Avoids a modulo by zero; a period of 1 gives a constant SecondaryL.
    const std::uint64_t period = period_ms == 0 ? 1 : period_ms;
    const auto t_ms = static_cast<std::uint64_t>(osemu::time_since_start() / 1'000'000);
    const std::uint64_t phase = t_ms % period;
    // Triangle wave: with period 1000, phase 0 gives 1 (SecondaryL), 250 gives 0.5 and 500 gives 0
    // (Secondary).
    const float f = std::fabs(2.0f * static_cast<float>(phase) / static_cast<float>(period) - 1.0f);
    const Color a = get_theme_color(ThemeColor::Secondary);
    const Color b = get_theme_color(ThemeColor::SecondaryL);
    auto mix = [f](std::uint8_t from, std::uint8_t to) {
        const float from_f = from;
        return static_cast<std::uint8_t>(static_cast<int>(from_f + f * (static_cast<float>(to) - from_f)) & 0xFF);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

} // namespace hostui
