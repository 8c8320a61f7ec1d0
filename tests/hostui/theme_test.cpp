/*
 * Pins the theme's tables: colours by index, name and value, the rule for replacing alpha, the
 * typography presets and the shape metrics. The setters change state that outlives a test, so each
 * test that overwrites a valid entry puts a value back before it ends. Invalid indices are tried
 * on getters and setters alike, with valid entries read again afterwards to show that nothing
 * spilled over.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hostui/theme.h"

namespace {

using hostui::Color;
using hostui::ThemeColor;

// Unpacks 0xRRGGBBAA; each cast keeps the low eight bits. 0x1D5DE280 becomes {0x1D, 0x5D, 0xE2,
// 0x80}.
Color rgba(std::uint32_t value) {
    return Color{std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

TEST(Theme, ColourTableDefaultsAndNames) {
    // Plain indices rather than enumerators, so an entry inserted or moved in the enum shifts the
    // later ones and fails here.
    struct Case {
        int index;
        const char* name;
        std::uint32_t rgba;
    } cases[] = {
        {0, "Background1", 0x020712FF}, {10, "TextInactive", 0xFFFFFF99}, {11, "TextA5", 0xF2F2F20D},
        {16, "Primary", 0x1D5DE2FF},    {22, "PrimaryA50", 0x1D5DE280},   {31, "SecondaryA80", 0xF79E08CC},
        {39, "WarningA80", 0xFFFE00CC}, {47, "DangerA80", 0xFF351FCC},    {55, "SuccessA80", 0x28EE20CC},
        {64, "Transparent", 0x00000000}, {65, "A", 0x3333FFFF},           {68, "AA5", 0x3333FF0D},
        {73, "White", 0xFFFFFFFF},      {78, "WhiteA80", 0xFFFFFFCC},     {79, "BW05", 0x0D0D0DFF},
        {84, "BW90", 0xE5E5E5FF},       {85, "Player1", 0x00B9FDFF},      {92, "Player8", 0xFFBA76FF},
    };
    for (const Case& c : cases) {
        const auto color = static_cast<ThemeColor>(c.index);
        EXPECT_EQ(hostui::get_theme_color_name(color), c.name) << c.index;
        EXPECT_EQ(hostui::get_theme_color(color), rgba(c.rgba)) << c.name;
    }
    // A set drops repeats, so for indices 0 to 92 a size of 93 means that no two colours share a
    // name. The empty string is what an invalid index yields, so it must not occur.
    std::set<std::string> names;
    for (int i = 0; i < hostui::theme_color_count; ++i) {
        names.emplace(hostui::get_theme_color_name(static_cast<ThemeColor>(i)));
    }
    EXPECT_EQ(names.size(), 93u);
    EXPECT_FALSE(names.contains(""));
}

// -1 keeps the colour's own alpha; other values are cut to their low eight bits. 0x180 therefore
// gives 0x80, and -2 gives 0xFE.
TEST(Theme, AlphaRuleAndOverwrites) {
    struct Case {
        int alpha;
        std::uint32_t expected;
    } cases[] = {{-1, 0x1D5DE2FF}, {0x80, 0x1D5DE280}, {0x180, 0x1D5DE280}, {0, 0x1D5DE200}, {-2, 0x1D5DE2FE}};
    for (const Case& c : cases) {
        EXPECT_EQ(hostui::get_theme_color_with_alpha(ThemeColor::Primary, c.alpha), rgba(c.expected)) << c.alpha;
    }

    const Color saved = hostui::get_theme_color(ThemeColor::Text);
    const Color c{1, 2, 3, 4};
    hostui::set_theme_color(ThemeColor::Text, c);
    // With -1 the alpha of 4 just written must come back, which shows that the lookup reads the
    // overwritten entry.
    EXPECT_EQ(hostui::get_theme_color_with_alpha(ThemeColor::Text, -1), c);
    hostui::set_theme_color(ThemeColor::Text, saved);
}

TEST(Theme, IndicesOutsideTheTablesAreRefused) {
    // Player8 has index 92, the last one, so a write through index 93 that ran past the check
    // would be likeliest to disturb the table near it.
    const Color player8 = hostui::get_theme_color(ThemeColor::Player8);
    for (int index : {-1, 93, 0x7FFFFFFF}) {
        const auto color = static_cast<ThemeColor>(index);
        EXPECT_FALSE(hostui::is_theme_color(color));
        hostui::set_theme_color(color, Color{9, 9, 9, 9});
        hostui::get_theme_color(color) = Color{8, 8, 8, 8};  // lands in scratch
        // Black with zero alpha is expected in spite of the write just above, so what lands in
        // scratch must not survive into the next read. The parentheses keep the macro from
        // splitting the braces at their commas.
        EXPECT_EQ(hostui::get_theme_color(color), (Color{0, 0, 0, 0})) << index;
        EXPECT_EQ(hostui::get_theme_color_with_alpha(color, 0x40), (Color{0, 0, 0, 0x40})) << index;
        EXPECT_EQ(hostui::get_theme_color_name(color), "") << index;
    }
    EXPECT_EQ(hostui::get_theme_color(ThemeColor::Player8), player8);

    // A copy, not a reference: a reference would change along with the table and hide a stray
    // write.
    const hostui::TypographyValues body = hostui::get_typography_preset(hostui::TypographyPreset::Body);
    for (int index : {-1, 8}) {
        const auto preset = static_cast<hostui::TypographyPreset>(index);
        hostui::set_typography_preset(preset, 99, 1, 900, hostui::FontStyle::Italic);
        EXPECT_EQ(hostui::get_typography_preset(preset).font_size, 0.0f) << index;
    }
    EXPECT_EQ(hostui::get_typography_preset(hostui::TypographyPreset::Body).font_size, body.font_size);
}

// Line height equals font size, and spacing is size times factor. The expected spacing is computed
// in float as well, so exact comparison holds; 68 x 0.07 is about 4.76.
TEST(Theme, TypographyPresetsAndShapeMetrics) {
    using hostui::TypographyPreset;
    struct Case {
        TypographyPreset preset;
        float size;
        float spacing;  // single-precision size x factor
        int weight;
    } cases[] = {
        {TypographyPreset::HeadingLarge, 68, 68 * 0.07f, 700}, {TypographyPreset::LabelMedium, 28, 28 * 0.11f, 700},
        {TypographyPreset::Caption, 18, 18 * 0.14f, 400},      {TypographyPreset::Body, 20, 0, 400},
    };
    for (const Case& c : cases) {
        const hostui::TypographyValues& values = hostui::get_typography_preset(c.preset);
        EXPECT_EQ(values.font_size, c.size);
        EXPECT_EQ(values.line_height, c.size);
        EXPECT_EQ(values.letter_spacing, c.spacing);
        EXPECT_EQ(values.font_weight, c.weight);
        EXPECT_EQ(values.font_style, hostui::FontStyle::Normal);
    }
    EXPECT_NEAR(hostui::get_typography_preset(TypographyPreset::HeadingLarge).letter_spacing, 4.76f, 1e-5f);

    const hostui::TypographyValues saved = hostui::get_typography_preset(TypographyPreset::Body);
    // The third argument is the factor, not the spacing: 24 x 0.1 gives 2.4.
    hostui::set_typography_preset(TypographyPreset::Body, 24, 0.1f, 400, hostui::FontStyle::Italic);
    const hostui::TypographyValues& body = hostui::get_typography_preset(TypographyPreset::Body);
    EXPECT_EQ(body.font_size, 24.0f);
    EXPECT_EQ(body.line_height, 24.0f);
    EXPECT_FLOAT_EQ(body.letter_spacing, 2.4f);
    EXPECT_EQ(body.font_weight, 400);
    EXPECT_EQ(body.font_style, hostui::FontStyle::Italic);
    // Restores through the returned reference, since the setter would take the stored spacing for
    // a factor.
    hostui::get_typography_preset(TypographyPreset::Body) = saved;

    EXPECT_EQ(hostui::theme_border_radius_small, 8.0f);
    EXPECT_EQ(hostui::theme_border_radius_medium, 12.0f);
    EXPECT_EQ(hostui::theme_border_width, 1.1f);
    hostui::set_theme_border_radius_large(20);
    EXPECT_EQ(hostui::theme_border_radius_large, 20.0f);
    // Keeps the 20 from reaching later tests in the same process.
    hostui::set_theme_border_radius_large(16);
}

} // namespace
