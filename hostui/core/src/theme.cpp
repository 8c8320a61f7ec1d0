/*
 * Holds the theme's colors, text presets and border sizes as process-wide values that can be
 * changed at run time. Colors and presets sit in arrays indexed by their enum's value, and each
 * access checks the range first. The getters for entries return references into the arrays, so a
 * caller can edit an entry in place, while a value out of range gets a per-thread scratch object
 * and leaves the arrays untouched.
 */
#include "hostui/theme.h"

#include <array>

namespace hostui {

namespace {

// Names and default values expand from the same list, so an index means the same color in both
// arrays.
constexpr std::string_view theme_names[] = {
#define HOSTUI_THEME_NAME(name, r, g, b, a) #name,
    HOSTUI_THEME_COLORS(HOSTUI_THEME_NAME)
#undef HOSTUI_THEME_NAME
};
static_assert(std::size(theme_names) == theme_color_count);
// Pins the numeric positions: an entry inserted or moved ahead of these stops the build instead of
// silently shifting the indexes.
static_assert(static_cast<int>(ThemeColor::Primary) == 16 && static_cast<int>(ThemeColor::A) == 65 &&
              static_cast<int>(ThemeColor::Player8) == 92);

std::array<Color, theme_color_count> theme_colors = {{
#define HOSTUI_THEME_VALUE(name, r, g, b, a) {r, g, b, a},
    HOSTUI_THEME_COLORS(HOSTUI_THEME_VALUE)
#undef HOSTUI_THEME_VALUE
}};

// Rows must follow the order of TypographyPreset. The second number is a fraction of the size:
// HeadingLarge gets a letter spacing of 68 * 0.07 = 4.76.
std::array<TypographyValues, typography_preset_count> typography_presets = {{
    {68, 0.07f, 700, FontStyle::Normal},  // HeadingLarge
    {52, 0.07f, 700, FontStyle::Normal},  // HeadingMedium
    {36, 0.07f, 700, FontStyle::Normal},  // HeadingSmall
    {36, 0.11f, 700, FontStyle::Normal},  // LabelLarge
    {28, 0.11f, 700, FontStyle::Normal},  // LabelMedium
    {20, 0.14f, 700, FontStyle::Normal},  // LabelSmall
    {18, 0.14f, 400, FontStyle::Normal},  // Caption
    {20, 0.0f, 400, FontStyle::Normal},   // Body
}};

} // namespace

float theme_border_radius_small = 8.0f;
float theme_border_radius_medium = 12.0f;
float theme_border_radius_large = 16.0f;
float theme_border_width = 1.1f;

TypographyValues::TypographyValues(float size, float spacing_factor, std::int32_t weight, FontStyle style)
    : font_size(size), line_height(size), letter_spacing(size * spacing_factor), font_weight(weight),
      font_style(style) {}

bool is_theme_color(ThemeColor c) {
    // The unsigned cast turns a negative value into a huge one, so one comparison covers both
    // ends.
    return static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(theme_color_count);
}

bool is_typography_preset(TypographyPreset p) {
    return static_cast<std::uint32_t>(p) < static_cast<std::uint32_t>(typography_preset_count);
}

Color& get_theme_color(ThemeColor c) {
    if (!is_theme_color(c)) {
        thread_local Color scratch;
        // Cleared on each such call, as an earlier caller may have written through the reference.
        scratch = Color{0, 0, 0, 0};
        return scratch;
    }
    return theme_colors[static_cast<std::size_t>(c)];
}

std::string_view get_theme_color_name(ThemeColor c) {
    return is_theme_color(c) ? theme_names[static_cast<std::size_t>(c)] : std::string_view{};
}

void set_theme_color(ThemeColor c, const Color& value) {
    if (is_theme_color(c)) {
        theme_colors[static_cast<std::size_t>(c)] = value;
    }
}

Color get_theme_color_with_alpha(ThemeColor c, int alpha) {
    // A copy, so the new alpha doesn't reach the theme's own entry.
    Color color = get_theme_color(c);
    // -1 keeps the color's own alpha. Otherwise the low eight bits count: 128 stays 128, 256
    // becomes 0.
    if (alpha != -1) {
        color.a = static_cast<std::uint8_t>(alpha & 0xFF);
    }
    return color;
}

TypographyValues& get_typography_preset(TypographyPreset p) {
    if (!is_typography_preset(p)) {
        thread_local TypographyValues scratch;
        scratch = TypographyValues{};
        return scratch;
    }
    return typography_presets[static_cast<std::size_t>(p)];
}

void set_typography_preset(TypographyPreset p, float size, float spacing_factor, std::int32_t weight,
                           FontStyle style) {
    if (is_typography_preset(p)) {
        // Rebuilding the whole entry recomputes line height and letter spacing from the new size.
        typography_presets[static_cast<std::size_t>(p)] = TypographyValues(size, spacing_factor, weight, style);
    }
}

void set_theme_border_radius_large(float value) { theme_border_radius_large = value; }

} // namespace hostui
