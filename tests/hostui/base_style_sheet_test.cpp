/*
 * Checks the text of the base style sheet and how it reaches documents. The text is a body rule
 * made from the Body preset and the primary font, followed by fixed rules that are compared with a
 * golden file. make_base_style_sheet builds the text anew, so a test changes the preset or font
 * first and calls it after; get_base_style_sheet keeps its first result. The plugin tests parse
 * the text once, register the plugin, and look at the rules and property values of documents
 * loaded afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "hostui/base_style_sheet.h"
#include "hostui/colour_parser.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "uidoc/context.h"
#include "uidoc/declaration.h"
#include "uidoc/document.h"
#include "uidoc/style_sheet.h"

namespace hostui {
namespace {

using P = uidoc::PropertyId;

// Opened as binary so the bytes stay as they are, which the size check relies on. A file that
// can't be opened fails the test but still returns an empty string.
std::string read_golden(const char* name) {
    std::ifstream file(std::string(HOSTUI_GOLDEN_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Takes numbers as text, so a case states the digits it expects instead of repeating the
// conversion.
std::string body_rule(const std::string& size, const std::string& spacing, const std::string& line,
                      const std::string& style, const std::string& weight, const std::string& family) {
    return "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: " + size +
           "dp;\n  letter-spacing: " + spacing + "dp;\n  line-height: " + line + "dp;\n  font-style: " + style +
           ";\n  font-weight: " + weight + ";\n  font-family: \"" + family + "\";\n}\n";
}

// Presets and fonts are process-wide: each case leaves them as it found them.
class BaseStyleSheet : public ::testing::Test {
protected:
    void SetUp() override {
        saved_body = get_typography_preset(TypographyPreset::Body);
        saved_file = get_primary_font_file();
        saved_family = get_primary_font_family();
        // A fixed family name, so the expected rule doesn't depend on what was registered before.
        register_primary_font("InterVariable.ttf", "F");
    }
    void TearDown() override {
        // The preset is handed out by reference, so this writes the saved copy back into the
        // shared one.
        get_typography_preset(TypographyPreset::Body) = saved_body;
        register_primary_font(saved_file, saved_family);
        uidoc::set_colour_parser(nullptr);
    }

    TypographyValues saved_body;
    std::string saved_file, saved_family;
};

TEST_F(BaseStyleSheet, BodyRuleOfTheDefaultsThenTheFixedRules) {
    const std::string fixed = read_golden("base_style_sheet_rules.rcss");
    // Stops here on an empty or changed file, before front() and substr() below, which need text
    // to work on.
    ASSERT_EQ(fixed.size(), 1523u);
    EXPECT_EQ(fixed.front(), '\n');
    EXPECT_EQ(fixed.substr(fixed.size() - 2), "}\n");
    EXPECT_EQ(fixed.find('\t'), std::string::npos);

    const std::string text = make_base_style_sheet();
    EXPECT_TRUE(text.starts_with("body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20"));
    EXPECT_NE(text.find("\n  font-family: \"F\";\n"), std::string::npos);
    // Two empty lines between the body rule and the fixed rules.
    EXPECT_EQ(text, body_rule("20", "0", "20", "normal", "400", "F") + "\n" + fixed);
}

TEST_F(BaseStyleSheet, BodyRuleFollowsThePreset) {
    struct Case {
        float size, spacing_factor;
        std::int32_t weight;
        FontStyle style;
        std::string expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Spacing is size times factor, and lengths lose their fraction: 24 times 0.1 is 2.4 and gives
    // 2, 18.9 gives 18. The line height equals the size. Not-a-number gives 0, and 1e30 gives the
    // largest 32-bit integer.
    const Case cases[] = {
        {24, 0.1f, 400, FontStyle::Normal, body_rule("24", "2", "24", "normal", "400", "F")},
        {20, -0.15f, 700, FontStyle::Italic, body_rule("20", "-3", "20", "italic", "700", "F")},
        {18.9f, 0, 500, FontStyle::Normal, body_rule("18", "0", "18", "normal", "500", "F")},
        // Lengths no integer holds never reach an undefined conversion.
        {nan, 0, 400, FontStyle::Normal, body_rule("0", "0", "0", "normal", "400", "F")},
        {1e30f, 0, 400, FontStyle::Normal, body_rule("2147483647", "0", "2147483647", "normal", "400", "F")},
    };
    for (const Case& c : cases) {
        set_typography_preset(TypographyPreset::Body, c.size, c.spacing_factor, c.weight, c.style);
        const std::string text = make_base_style_sheet();
        // Compares up to the first closing brace with its newline, which is the end of the body
        // rule.
        EXPECT_EQ(text.substr(0, text.find("}\n") + 2), c.expected) << c.size;
    }
}

TEST_F(BaseStyleSheet, MadeOnceAndKept) {
    const std::string& first = get_base_style_sheet();
    set_typography_preset(TypographyPreset::Body, 31, 0, 400, FontStyle::Normal);
    register_primary_font("Other.ttf", "Other");
    const std::string& later = get_base_style_sheet();
    // The same object both times, still without the size 31 set in between.
    EXPECT_EQ(&first, &later);
    EXPECT_EQ(later.find("font-size: 31dp"), std::string::npos);
}

TEST_F(BaseStyleSheet, ParsesWithTheThemeColours) {
    // Needed before the parse, since the sheet uses theme names such as Text for colours.
    install_color_parser();
    std::vector<std::string> errors;
    const auto sheet = uidoc::StyleSheetContainer::parse(make_base_style_sheet(), "hostui base styles", &errors);
    // The message is put together only on failure, so front() isn't reached on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    uidoc::Context library{"main", 400, 300};
    uidoc::Document* document = library.create_document();
    document->set_style_sheet_container(sheet);
    document->set_inner_markup("<scrollbarvertical><sliderbar id='bar'/></scrollbarvertical>");
    const Color text = get_theme_color(ThemeColor::Text);
    const Color primary = get_theme_color(ThemeColor::PrimaryL);
    EXPECT_EQ(document->property(P::Color).get_colour(), (uidoc::Colour{text.r, text.g, text.b, text.a}));
    EXPECT_EQ(document->element_by_id("bar")->property(P::BackgroundColor).get_colour(),
              (uidoc::Colour{primary.r, primary.g, primary.b, primary.a}));
    EXPECT_EQ(document->property(P::FontFamily).get_string(), "F");
}

class BaseStyleSheetPlugin : public BaseStyleSheet {
protected:
    void SetUp() override {
        BaseStyleSheet::SetUp();
        base = uidoc::StyleSheetContainer::parse(make_base_style_sheet(), "hostui base styles");
        // The container is set before the plugin is registered, so the plugin has rules to give
        // from the first document on.
        set_base_style_sheet_container(base);
        uidoc::register_plugin(&base_rcss_plugin());
    }
    void TearDown() override {
        // Undone in the reverse order; the test may have unregistered the plugin already.
        uidoc::unregister_plugin(&base_rcss_plugin());
        set_base_style_sheet_container(nullptr);
        BaseStyleSheet::TearDown();
    }
    std::string value(uidoc::Element* element, P property) { return element->property(property).to_string(); }

    uidoc::Context library{"main", 400, 300};
    std::shared_ptr<uidoc::StyleSheetContainer> base;
};

TEST_F(BaseStyleSheetPlugin, EveryLoadedDocumentGetsTheBaseRulesUnderItsOwn) {
    const std::size_t base_rules = base->rules().size();

    uidoc::Document* plain = library.create_document();
    ASSERT_NE(plain->style_sheet_container(), nullptr);
    EXPECT_NE(plain->style_sheet_container().get(), base.get());  // a copy of its own
    EXPECT_EQ(plain->style_sheet_container()->rules().size(), base_rules);
    EXPECT_EQ(value(plain, P::FontSize), "20dp");
    EXPECT_EQ(value(plain, P::Width), "100%");

    uidoc::Document* styled = library.load_document(
        "<style>body { font-size: 30dp; } p { text-align: right; }</style><body><p id='p'/><em id='em'/></body>");
    EXPECT_EQ(styled->style_sheet_container()->rules().size(), base_rules + 2);
    EXPECT_EQ(value(styled, P::FontSize), "30dp");  // its own rule wins the tie
    EXPECT_EQ(value(styled, P::Width), "100%");     // the base body rule still applies
    EXPECT_EQ(value(styled->element_by_id("p"), P::TextAlign), "1");
    // The document has no rule for em, so this style comes from the base rules.
    EXPECT_EQ(value(styled->element_by_id("em"), P::FontStyle), "1");

    // Adding the document's rules must not change the shared container.
    EXPECT_EQ(base->rules().size(), base_rules);
    EXPECT_EQ(get_base_style_sheet_container(), base);

    // Loaded before the plugin is registered: no base rules.
    uidoc::unregister_plugin(&base_rcss_plugin());
    uidoc::Document* early = library.load_document("<style>p { text-align: right; }</style><p/>");
    EXPECT_EQ(early->style_sheet_container()->rules().size(), 1u);
    // With neither plugin nor style element there is no container at all.
    EXPECT_EQ(library.create_document()->style_sheet_container(), nullptr);
}

} // namespace
} // namespace hostui
