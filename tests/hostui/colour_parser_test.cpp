/*
 * Checks which colours hostui's colour parser gives for hex, functional and named values. Most
 * checks put the value into a one-rule style sheet, so it passes through whatever parser the
 * document layer holds at that moment; the rest call the property parser directly. The fixture
 * installs the parser before a test and takes it out afterwards. Installing also fixes the theme
 * colours behind the names, so a theme change shows up only after another install.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hostui/colour_parser.h"
#include "hostui/theme.h"
#include "support/mutator.h"
#include "uidoc/style_sheet.h"

namespace {

using uidoc::Colour;
using P = uidoc::PropertyId;

// The value a one-rule style sheet gives `property`; nullopt when the
// declaration was refused.
std::optional<Colour> sheet_value(const std::string& declaration, P property = P::Color) {
    // The declaration is wrapped in a single "p" rule, so the first rule is the one to search. No
    // sheet or no rule counts as a refusal too.
    auto sheet = uidoc::StyleSheetContainer::parse("p { " + declaration + " }", "test.rcss");
    if (sheet == nullptr || sheet->rules().empty()) {
        return std::nullopt;
    }
    // Searching by property id lets a shorthand be checked through one of its parts: "border: 1dp
    // Primary;" is looked up as BorderLeftColor.
    for (const auto& [id, value] : *sheet->rules().front().declarations) {
        if (id == property) {
            return value.get_colour();
        }
    }
    return std::nullopt;
}

std::optional<Colour> colour_of(const std::string& value) {
    return sheet_value("color: " + value + ";");
}

class ColourParser : public ::testing::Test {
protected:
    void SetUp() override { hostui::install_color_parser(); }
    // The installed parser is shared by the whole program, so leaving it in place would change how
    // later tests parse colours.
    void TearDown() override { uidoc::set_colour_parser(nullptr); }
};

// Short hex digits are doubled: in "#f0a8" the a becomes aa, 170, and the 8 becomes 88, 136.
// Fractions are cut, not rounded, so an alpha of 0.5 gives 127.5 and then 127. Numbers out of
// range are clamped (300 to 255, -5 to 0), while a wrong count of components refuses the value.
TEST_F(ColourParser, FormsAndNames) {
    struct Case {
        const char* value;
        std::optional<Colour> expected;
    } cases[] = {
        {"#F0A", Colour{255, 0, 170, 255}},
        {"#f0a8", Colour{255, 0, 170, 136}},
        {"#ff00aa", Colour{255, 0, 170, 255}},
        {"#ff00aa80", Colour{255, 0, 170, 128}},
        {"#ff00a", std::nullopt},
        {"#ff00aa801", std::nullopt},
        {"#", std::nullopt},
        {"#gg0000", std::nullopt},
        {"rgba(255, 0, 0, 0.5)", Colour{255, 0, 0, 127}},
        {"rgba(255, 0, 0, 50%)", Colour{255, 0, 0, 127}},
        {"rgb(100%, 0%, 0%)", Colour{255, 0, 0, 255}},
        {"rgb(300, -5, 0)", Colour{255, 0, 0, 255}},
        {"rgb(12.7, 0x20, x)", Colour{12, 0, 0, 255}},  // leading decimal integers
        {"rgba(10, 43%, 200, 0.25)", Colour{10, 109, 200, 63}},  // each in its place, 109.65 and 63.75 cut
        {"rgba(0, 0, 0, 1e30)", Colour{0, 0, 0, 255}},
        {"rgba(0, 0, 0, nan)", Colour{0, 0, 0, 0}},
        {"rgba(0, 0, 0, -1e30%)", Colour{0, 0, 0, 0}},
        {"rgb(1, 2)", std::nullopt},
        {"rgba(1, 2, 3)", std::nullopt},
        {"rgb(1, 2, 3, 4)", std::nullopt},
        {"rgb 1 2 3", std::nullopt},
        {"RGB(1, 2, 3)", std::nullopt},  // not the functional form, and no such name
        {"transparent", Colour{0, 0, 0, 0}},
        {"TRANSPARENT", Colour{0, 0, 0, 0}},
        {"WhiteSmoke", Colour{245, 245, 245, 255}},
        {"orange", Colour{255, 165, 0, 255}},
        {"pRiMaRy", Colour{0x1D, 0x5D, 0xE2, 0xFF}},
        {"primarya50", Colour{0x1D, 0x5D, 0xE2, 0x80}},
        {"Player8", Colour{0xFF, 0xBA, 0x76, 0xFF}},
        {"bw50", Colour{0x80, 0x80, 0x80, 0xFF}},
        {"nosuchcolour", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_of(c.value), c.expected) << c.value;
    }
}

TEST_F(ColourParser, EveryColourPropertyUsesIt) {
    const Colour primary{0x1D, 0x5D, 0xE2, 0xFF};
    EXPECT_EQ(sheet_value("background-color: Primary;", P::BackgroundColor), primary);
    EXPECT_EQ(sheet_value("background: Primary;", P::BackgroundColor), primary);
    EXPECT_EQ(sheet_value("border: 1dp Primary;", P::BorderLeftColor), primary);
    EXPECT_EQ(sheet_value("image-color: rgba(0, 0, 0, 0.5);", P::ImageColor), (Colour{0, 0, 0, 127}));

    hostui::PropertyParserColorHack parser;
    // Starting from a keyword instead of an empty property makes it visible if a failed parse
    // clears or overwrites the target.
    uidoc::Property property = uidoc::Property::keyword(3);
    EXPECT_FALSE(parser.ParseValue(property, "rgb(1)"));
    EXPECT_EQ(property, uidoc::Property::keyword(3));  // untouched on failure
    EXPECT_TRUE(parser.ParseValue(property, "text"));
    EXPECT_EQ(property, uidoc::Property::colour({0xF2, 0xF2, 0xF2, 0xFF}));
}

TEST_F(ColourParser, ThemeNamesKeepTheColoursOfTheirInstallation) {
    const hostui::Color saved = hostui::get_theme_color(hostui::ThemeColor::Primary);
    hostui::set_theme_color(hostui::ThemeColor::Primary, {1, 2, 3, 4});
    // The theme already says {1, 2, 3, 4} here, but the name keeps its old colour until the
    // install below.
    EXPECT_EQ(colour_of("Primary"), (Colour{0x1D, 0x5D, 0xE2, 0xFF}));
    hostui::install_color_parser();
    EXPECT_EQ(colour_of("Primary"), (Colour{1, 2, 3, 4}));
    hostui::set_theme_color(hostui::ThemeColor::Primary, saved);

    // A theme colour named like a common one takes its place.
    const hostui::Color white = hostui::get_theme_color(hostui::ThemeColor::White);
    hostui::set_theme_color(hostui::ThemeColor::White, {250, 250, 250, 255});
    hostui::install_color_parser();
    // White is put back before the lookup, so 250 can come only from what the installation kept.
    hostui::set_theme_color(hostui::ThemeColor::White, white);
    EXPECT_EQ(colour_of("WHITE"), (Colour{250, 250, 250, 255}));

    uidoc::set_colour_parser(nullptr);
    EXPECT_EQ(colour_of("Primary"), std::nullopt);  // the document layer's own parsing again
}

TEST_F(ColourParser, MutatedValuesParseOrFailCleanly) {
    const std::vector<std::string> seeds = {"#ff00aa80", "rgba(255, 10%, 0, 0.5)", "rgb(1,2,3)", "PrimaryA50",
                                            "#F0A"};
    const std::vector<std::string> tokens = {"#", "(", ")", ",", "%", "rgb", "rgba", "a", "-", ".", "e99",
                                             "nan", "inf", "255", " ", "ff"};
    hostui::PropertyParserColorHack parser;
    test::Mutator mutator(0xC0105);
    int parsed = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string input = mutator.mutate(seeds[mutator.below(seeds.size())], tokens);
        uidoc::Property property;
        if (parser.ParseValue(property, input)) {
            ++parsed;
            ASSERT_EQ(property.unit, uidoc::Unit::Colour) << input;
        } else {
            ASSERT_TRUE(property.empty()) << input;
        }
    }
    // Guards the loop against passing emptily: if nearly all mutated inputs were refused, the
    // branch for parsed colours would hardly run.
    EXPECT_GT(parsed, 200);
}

} // namespace
