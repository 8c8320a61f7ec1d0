#pragma once
// The UI's visual constants: 93 named theme colours, 8 typography presets and
// 4 shape metrics. Process-wide; the host replaces entries during its set-up,
// before any UI is built, and everything reads them afterwards. A Style keeps
// the colour it resolved at the setter call, so later changes do not recolour
// properties already set.
#include <cstdint>
#include <string_view>

#include "hostui/style_types.h"

namespace hostui {

// The translucent families: the base colour's red, green and blue with the
// alphas 5, 20, 30, 50 and 80 % of 255.
#define HOSTUI_THEME_FAMILY(X, base, r, g, b)                                                             \
    X(base##A5, r, g, b, 0x0D) X(base##A20, r, g, b, 0x33) X(base##A30, r, g, b, 0x4D) X(base##A50, r, g, b, 0x80) \
    X(base##A80, r, g, b, 0xCC)

// Name, then the default red, green, blue and alpha, in index order.
#define HOSTUI_THEME_COLORS(X)                                                                                 \
    X(Background1, 0x02, 0x07, 0x12, 0xFF) X(Background2, 0x07, 0x0F, 0x22, 0xFF)                              \
    X(Background3, 0x12, 0x18, 0x26, 0xFF) X(BGOverlay, 0xB6, 0xC2, 0xDD, 0x1A)                                \
    X(ModalOverlay, 0x02, 0x07, 0x12, 0xE5) X(BGShadow, 0x00, 0x00, 0x00, 0x59)                                \
    X(BGShadow2, 0x02, 0x07, 0x12, 0xB8) X(Text, 0xF2, 0xF2, 0xF2, 0xFF) X(TextActive, 0xF5, 0xF5, 0xF5, 0xFF) \
    X(TextDim, 0xCC, 0xCC, 0xCC, 0xFF) X(TextInactive, 0xFF, 0xFF, 0xFF, 0x99)                                 \
    HOSTUI_THEME_FAMILY(X, Text, 0xF2, 0xF2, 0xF2)                                                             \
    X(Primary, 0x1D, 0x5D, 0xE2, 0xFF) X(PrimaryL, 0xA7, 0xBF, 0xF1, 0xFF) X(PrimaryD, 0x00, 0x26, 0x75, 0xFF) \
    HOSTUI_THEME_FAMILY(X, Primary, 0x1D, 0x5D, 0xE2)                                                          \
    X(Secondary, 0xF7, 0x9E, 0x08, 0xFF) X(SecondaryL, 0xFF, 0xD7, 0x94, 0xFF)                                 \
    X(SecondaryD, 0xE0, 0x8D, 0x00, 0xFF) HOSTUI_THEME_FAMILY(X, Secondary, 0xF7, 0x9E, 0x08)                  \
    X(Warning, 0xFF, 0xFE, 0x00, 0xFF) X(WarningL, 0xFF, 0xFE, 0x8F, 0xFF) X(WarningD, 0xC5, 0xA3, 0x02, 0xFF) \
    HOSTUI_THEME_FAMILY(X, Warning, 0xFF, 0xFE, 0x00)                                                          \
    X(Danger, 0xFF, 0x35, 0x1F, 0xFF) X(DangerL, 0xFF, 0x95, 0x8A, 0xFF) X(DangerD, 0xA3, 0x10, 0x00, 0xFF)    \
    HOSTUI_THEME_FAMILY(X, Danger, 0xFF, 0x35, 0x1F)                                                           \
    X(Success, 0x28, 0xEE, 0x20, 0xFF) X(SuccessL, 0x9B, 0xF7, 0x97, 0xFF) X(SuccessD, 0x12, 0x9D, 0x0C, 0xFF) \
    HOSTUI_THEME_FAMILY(X, Success, 0x28, 0xEE, 0x20)                                                          \
    X(Border, 0xFF, 0xFF, 0xFF, 0x33) X(BorderSoft, 0xFF, 0xFF, 0xFF, 0x1A)                                    \
    X(BorderHard, 0xFF, 0xFF, 0xFF, 0x4D) X(BorderSolid, 0xFF, 0xFF, 0xFF, 0x99)                               \
    X(Elevated, 0xB6, 0xC2, 0xDD, 0x1A) X(ElevatedSoft, 0xB6, 0xC2, 0xDD, 0x0D)                                \
    X(ElevatedBorder, 0xB6, 0xC2, 0xDD, 0xCC) X(ElevatedBorderHard, 0xB6, 0xC2, 0xDD, 0xFF)                    \
    X(Transparent, 0x00, 0x00, 0x00, 0x00) X(A, 0x33, 0x33, 0xFF, 0xFF) X(AL, 0xB2, 0xB2, 0xFF, 0xFF)          \
    X(AD, 0x20, 0x20, 0xAC, 0xFF) HOSTUI_THEME_FAMILY(X, A, 0x33, 0x33, 0xFF)                                  \
    X(White, 0xFF, 0xFF, 0xFF, 0xFF) HOSTUI_THEME_FAMILY(X, White, 0xFF, 0xFF, 0xFF)                           \
    X(BW05, 0x0D, 0x0D, 0x0D, 0xFF) X(BW10, 0x1A, 0x1A, 0x1A, 0xFF) X(BW25, 0x40, 0x40, 0x40, 0xFF)            \
    X(BW50, 0x80, 0x80, 0x80, 0xFF) X(BW75, 0xBF, 0xBF, 0xBF, 0xFF) X(BW90, 0xE5, 0xE5, 0xE5, 0xFF)            \
    X(Player1, 0x00, 0xB9, 0xFD, 0xFF) X(Player2, 0xFD, 0x4C, 0x00, 0xFF) X(Player3, 0xFD, 0xC2, 0x00, 0xFF)   \
    X(Player4, 0x93, 0xFD, 0x00, 0xFF) X(Player5, 0x00, 0xFD, 0xA4, 0xFF) X(Player6, 0xFD, 0x00, 0xBD, 0xFF)   \
    X(Player7, 0x8C, 0x4A, 0xFF, 0xFF) X(Player8, 0xFF, 0xBA, 0x76, 0xFF)

enum class ThemeColor : std::int32_t {
#define HOSTUI_THEME_ENUM(name, r, g, b, a) name,
    HOSTUI_THEME_COLORS(HOSTUI_THEME_ENUM)
#undef HOSTUI_THEME_ENUM
};
inline constexpr std::int32_t theme_color_count = 93;

enum class TypographyPreset : std::int32_t {
    HeadingLarge, HeadingMedium, HeadingSmall, LabelLarge, LabelMedium, LabelSmall, Caption, Body
};
inline constexpr std::int32_t typography_preset_count = 8;

// Lengths in dp.
struct TypographyValues {
    float font_size = 0;
    float line_height = 0;
    float letter_spacing = 0;
    std::int32_t font_weight = 400;
    FontStyle font_style = FontStyle::Normal;

    TypographyValues() = default;
    // Line height = size, letter spacing = size x spacing factor.
    TypographyValues(float size, float spacing_factor, std::int32_t weight, FontStyle style);
};

// Indices outside the tables are refused: they read transparent black, an
// empty name or a default record (a fresh scratch value each call, so writes
// through the returned reference touch no table), and setters ignore them.
bool is_theme_color(ThemeColor c);
bool is_typography_preset(TypographyPreset p);

Color& get_theme_color(ThemeColor c);
std::string_view get_theme_color_name(ThemeColor c);
void set_theme_color(ThemeColor c, const Color& value);
// Entry c; alpha -1 keeps the table's alpha, any other value replaces it with
// its low 8 bits.
Color get_theme_color_with_alpha(ThemeColor c, int alpha);

TypographyValues& get_typography_preset(TypographyPreset p);
void set_typography_preset(TypographyPreset p, float size, float spacing_factor, std::int32_t weight, FontStyle style);

// Shape metrics in dp.
extern float theme_border_radius_small;
extern float theme_border_radius_medium;
extern float theme_border_radius_large;
extern float theme_border_width;
void set_theme_border_radius_large(float value);

} // namespace hostui
