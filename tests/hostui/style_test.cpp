/*
 * Drives the setters of hostui::Style and reads back what they leave in its property map. Most
 * tests call a setter and compare one entry, turned into text by held(), with the expected
 * spelling. RecordingStyle overrides set_property to log the order in which a setter delivers its
 * values, while the display and navigation tests use elements built on a uidoc::Element node that
 * lives on the test's stack. Typography presets are reached through free functions and not through
 * a style, so a change to one outlasts the style that used it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "hostui/element.h"
#include "hostui/style.h"
#include "hostui/theme.h"

namespace {

using hostui::Style;
using hostui::Unit;
using P = uidoc::PropertyId;

// What a Style holds for one property, as text: "(absent)", a keyword's
// name, a quoted string (marked when it has no unit), or the value written
// back ("4dp", "#1d5de2ff").
std::string held(const Style& style, P id) {
    // The order of the checks matters: the unit is looked at before the stored type, because a
    // keyword is held as an integer and would otherwise be written as a bare number.
    const auto& map = style.get_property_map();
    const auto found = map.find(id);
    if (found == map.end()) {
        return "(absent)";
    }
    const uidoc::Property& value = found->second;
    // The property id is needed as well as the number, since keyword names are looked up per
    // property.
    if (value.unit == uidoc::Unit::Keyword) {
        return std::string(uidoc::keyword_name(id, value.get_int()));
    }
    if (std::holds_alternative<std::string>(value.value)) {
        // The mark separates two kinds of string entry: the empty cursor comes out as a bare pair
        // of quotes, while the font family Inter comes out as (no unit) "Inter".
        return (value.unit == uidoc::Unit::String ? "\"" : "(no unit) \"") + value.get_string() + "\"";
    }
    return value.to_string();
}

// Makes an enum value from a number that has no enumerator, such as 5 for Position, so that a
// setter's handling of out-of-range input can be tested.
template <class Enum>
Enum bad(int value) {
    return static_cast<Enum>(value);
}

// The getters must answer for properties that were never stored: the display reads as Block while
// the map is still empty, and asking for it adds no entry.
TEST(Style, FreshStyle) {
    Style style(hostui::null_resource);
    EXPECT_TRUE(style.get_property_map().empty());
    EXPECT_EQ(style.get_display(), hostui::Display::Block);
    EXPECT_EQ(style.get_transform(), nullptr);
    EXPECT_FALSE(style.is_element());
    uidoc::Element node("div");
    EXPECT_TRUE(hostui::Element(hostui::ResourceId{0x40100001}, &node).is_element());
    style.clear_property(P::Width);  // never set: nothing happens
    EXPECT_TRUE(style.get_property_map().empty());
}

// Out-of-range enum values end in one of two ways, depending on the setter: position 5 stores
// nothing, while align 9 stores flex-start. The odd weight 0x10190 has 0x190, or 400, in its low
// 16 bits and is expected to come out as normal. For theme colours an alpha of -1 keeps the
// colour's own ff, and 128 replaces it with 80 in hex.
TEST(Style, SettersStoreTheirKeywordOrValue) {
    using namespace hostui;
    struct Case {
        // Names the row in failure messages, since the setter itself is an opaque callable.
        const char* what;
        std::function<void(Style&)> set;
        P property;
        const char* expected;
    } cases[] = {
        {"position absolute", [](Style& s) { s.set_position(Position::Absolute); }, P::Position, "absolute"},
        {"position relative", [](Style& s) { s.set_position(Position::Relative); }, P::Position, "relative"},
        {"position 5", [](Style& s) { s.set_position(bad<Position>(5)); }, P::Position, "(absent)"},
        {"flex column", [](Style& s) { s.set_flex_direction(FlexDirection::Column); }, P::FlexDirection, "column"},
        {"flex row-reverse", [](Style& s) { s.set_flex_direction(FlexDirection::RowReverse); }, P::FlexDirection,
         "row-reverse"},
        {"flex 9", [](Style& s) { s.set_flex_direction(bad<FlexDirection>(9)); }, P::FlexDirection, "(absent)"},
        {"flex-wrap -1", [](Style& s) { s.set_flex_wrap(bad<FlexWrap>(-1)); }, P::FlexWrap, "(absent)"},
        {"align 9", [](Style& s) { s.set_align_items(bad<AlignItems>(9)); }, P::AlignItems, "flex-start"},
        {"align stretch", [](Style& s) { s.set_align_items(AlignItems::Stretch); }, P::AlignItems, "stretch"},
        {"justify evenly", [](Style& s) { s.set_justify_content(JustifyContent::SpaceEvenly); }, P::JustifyContent,
         "space-evenly"},
        {"justify -3", [](Style& s) { s.set_justify_content(bad<JustifyContent>(-3)); }, P::JustifyContent,
         "flex-start"},
        {"overflow-y 7", [](Style& s) { s.set_overflow_y(bad<Overflow>(7)); }, P::OverflowY, "visible"},
        {"display 20", [](Style& s) { s.set_display(bad<Display>(20)); }, P::Display, "block"},
        {"display table-cell", [](Style& s) { s.set_display(Display::TableCell); }, P::Display, "table-cell"},
        {"visibility 2", [](Style& s) { s.set_visibility(bad<Visibility>(2)); }, P::Visibility, "(absent)"},
        {"pointer-events 2", [](Style& s) { s.set_pointer_events(bad<PointerEvents>(2)); }, P::PointerEvents,
         "(absent)"},
        {"tab-index 7", [](Style& s) { s.set_tab_index(bad<TabIndex>(7)); }, P::TabIndex, "none"},
        {"tab-index auto", [](Style& s) { s.set_tab_index_auto(); }, P::TabIndex, "auto"},
        {"text-align justify", [](Style& s) { s.set_text_align(TextAlign::Justify); }, P::TextAlign, "justify"},
        {"text-transform 4", [](Style& s) { s.set_text_transform(bad<TextTransform>(4)); }, P::TextTransform, "none"},
        {"white-space pre-line", [](Style& s) { s.set_white_space(WhiteSpace::PreLine); }, P::WhiteSpace,
         "pre-line"},
        {"overflow-wrap break-word", [](Style& s) { s.set_overflow_wrap(OverflowWrap::BreakWord); }, P::OverflowWrap,
         "break-word"},
        {"overflow-wrap 2", [](Style& s) { s.set_overflow_wrap(bad<OverflowWrap>(2)); }, P::OverflowWrap, "normal"},
        {"font-style 2", [](Style& s) { s.set_font_style(bad<FontStyle>(2)); }, P::FontStyle, "(absent)"},
        {"drag clone", [](Style& s) { s.set_drag(Drag::Clone); }, P::Drag, "clone"},
        {"drag 5", [](Style& s) { s.set_drag(bad<Drag>(5)); }, P::Drag, "none"},
        {"not focusable", [](Style& s) { s.set_focusable(false); }, P::Focus, "none"},
        {"weight 700", [](Style& s) { s.set_font_weight(700); }, P::FontWeight, "bold"},
        {"weight 0x10190", [](Style& s) { s.set_font_weight(0x10190); }, P::FontWeight, "normal"},
        {"cursor none", [](Style& s) { s.set_cursor(Cursor::None); }, P::Cursor, "\"\""},
        {"cursor pointer", [](Style& s) { s.set_cursor(Cursor::Pointer); }, P::Cursor, "\"pointer\""},
        {"cursor 2", [](Style& s) { s.set_cursor(bad<Cursor>(2)); }, P::Cursor, "(absent)"},
        {"width 50%", [](Style& s) { s.set_width(50, Unit::Percent); }, P::Width, "50%"},
        {"width in unit 3", [](Style& s) { s.set_width(50, bad<Unit>(3)); }, P::Width, "50"},
        {"width auto", [](Style& s) { s.set_width_auto(); }, P::Width, "auto"},
        {"flex-basis auto", [](Style& s) { s.set_flex(1, 0); }, P::FlexBasis, "auto"},
        {"flex-basis 30px", [](Style& s) { s.set_flex(1, 0, 30, Unit::Px); }, P::FlexBasis, "30px"},
        {"opacity", [](Style& s) { s.set_opacity(0.25f); }, P::Opacity, "0.25"},
        {"font family", [](Style& s) { s.set_font_family("Inter"); }, P::FontFamily, "(no unit) \"Inter\""},
        {"theme colour, own alpha", [](Style& s) { s.set_background_color(ThemeColor::Primary, -1); },
         P::BackgroundColor, "#1d5de2ff"},
        {"theme colour, alpha 128", [](Style& s) { s.set_background_color(ThemeColor::Primary, 128); },
         P::BackgroundColor, "#1d5de280"},
        {"theme colour 93", [](Style& s) { s.set_color(bad<ThemeColor>(93), -1); }, P::Color, "(absent)"},
        {"colour bytes", [](Style& s) { s.set_image_color(Color{1, 2, 3, 4}); }, P::ImageColor, "#01020304"},
    };
    for (const Case& c : cases) {
        // Each row gets a new style, so "(absent)" proves that this setter stored nothing and the
        // size check below counts only its own entries.
        Style style(hostui::null_resource);
        c.set(style);
        EXPECT_EQ(held(style, c.property), c.expected) << c.what;
        // Catches setters that write to a property besides their own. The bound is 1, or 3 for the
        // flex-basis rows because set_flex may also store its two other arguments; it is an upper
        // bound because a refused value leaves the map empty.
        EXPECT_LE(style.get_property_map().size(), 1u + (c.property == P::FlexBasis ? 2u : 0u)) << c.what;
    }
}

// A shorthand has no entry of its own. It is spread over the properties of the single sides, so a
// later shorthand or a single-side clear works on the same entries.
TEST(Style, ShorthandsFillEverySideAndReplaceEarlierValues) {
    Style style(hostui::null_resource);
    style.set_margin(4, Unit::Dp);
    for (P side : {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft}) {
        EXPECT_EQ(held(style, side), "4dp");
    }
    // Exactly four entries means that the margin was stored per side and nothing was kept for the
    // shorthand itself.
    EXPECT_EQ(style.get_property_map().size(), 4u);
    style.set_margin_auto();
    for (P side : {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft}) {
        EXPECT_EQ(held(style, side), "auto");
    }
    // Still four: auto took the place of the lengths under the same keys.
    EXPECT_EQ(style.get_property_map().size(), 4u);

    // The alpha is wider than a byte on purpose: 0x180 keeps its low eight bits, 0x80, which gives
    // the 80 at the end of the expected colour.
    style.set_border_color(hostui::ThemeColor::Danger, 0x180);
    style.set_overflow(hostui::Overflow::Scroll);
    style.set_gap(2, Unit::Px);
    for (P side : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor}) {
        EXPECT_EQ(held(style, side), "#ff351f80");
    }
    EXPECT_EQ(held(style, P::OverflowX), "scroll");
    EXPECT_EQ(held(style, P::OverflowY), "scroll");
    EXPECT_EQ(held(style, P::ColumnGap), "2px");

    // Clearing an unset side must leave nothing behind that blocks a later set, so top still
    // becomes 1px below, while clearing left after the inset removes that one side.
    style.clear_top();  // never set
    style.set_inset(1, Unit::Px);
    style.clear_left();
    EXPECT_EQ(held(style, P::Left), "(absent)");
    EXPECT_EQ(held(style, P::Top), "1px");
}

// Records the properties that reach the virtual slot, as an element would.
class RecordingStyle : public Style {
public:
    RecordingStyle() : Style(hostui::null_resource) {}
    // Logs first and then forwards to the base class, so the style still stores the value as usual
    // and the log shows the order of the calls.
    void set_property(P id, const uidoc::Property& value) override {
        // The value is written without its property's keyword table, which is why an italic font
        // style appears as font-style=1 in the expected list and not by name.
        received.push_back(std::string(uidoc::property_name(id)) + "=" + value.to_string());
        Style::set_property(id, value);
    }
    std::vector<std::string> received;
};

// Subclasses rely on seeing every write, so the shorthands must call the overridable set_property
// and not touch the map directly. The exact order is part of the check: font size comes first for
// typography, and top, left, right, bottom for the inset.
TEST(Style, EverySetterGoesThroughTheVirtualSlotInOrder) {
    // Letter spacing is given as a fraction of the size: 0.5 times 18 is the 9dp expected below.
    hostui::set_typography_preset(hostui::TypographyPreset::Caption, 18, 0.5f, 300, hostui::FontStyle::Italic);
    // Written in place, the line height apart from the size, so each field is
    // read for its own property.
    hostui::get_typography_preset(hostui::TypographyPreset::Caption).line_height = 21;
    RecordingStyle style;
    style.set_typography(hostui::TypographyPreset::Caption);
    style.set_inset(2, Unit::Dp);
    style.set_typography(static_cast<hostui::TypographyPreset>(8));  // outside the table: nothing
    // The preset is not owned by the style, so Caption is set again here before later tests run.
    // The strings in received were made earlier and are not affected.
    hostui::set_typography_preset(hostui::TypographyPreset::Caption, 18, 0.14f, 400, hostui::FontStyle::Normal);
    EXPECT_EQ(style.received,
              (std::vector<std::string>{"font-size=18dp", "letter-spacing=9dp", "line-height=21dp", "font-weight=300",
                                        "font-style=1", "top=2dp", "left=2dp", "right=2dp", "bottom=2dp"}));
}

// A style keeps one primitive of each kind. Setting a kind again changes its value but not its
// place, which matters because transforms are applied in order.
TEST(Style, TransformSettersReplaceOnlyTheirOwnPrimitive) {
    using K = uidoc::TransformPrimitive::Kind;
    Style style(hostui::null_resource);
    style.set_rotation(45);
    // Holds on to the transform as it is now, with a single rotation, so the test can tell whether
    // later setters build a new one or alter this one.
    const uidoc::TransformPtr first = style.get_transform();
    style.set_scale_2D(2, 2);
    // The second rotation goes where the first one stood, so the text below still has rotate
    // before scale.
    style.set_rotation(90);
    ASSERT_NE(style.get_transform(), nullptr);
    EXPECT_EQ(held(style, P::Transform), "rotate(90deg) scale(2, 2)");
    // The transform first stored is left as it was for anyone holding it.
    EXPECT_EQ(first->primitives.size(), 1u);
    EXPECT_EQ(first->primitives[0].values[0], 45.0f);

    // Translation is new and goes to the end, while the second scale overwrites entry 1, giving
    // three primitives and not four.
    style.set_translate_2D(10, 50, Unit::Percent);
    style.set_scale_2D(3, 1);
    const auto& primitives = style.get_transform()->primitives;
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0].kind, K::Rotate);
    EXPECT_EQ(primitives[1].kind, K::Scale);
    EXPECT_EQ(primitives[1].values[0], 3.0f);
    EXPECT_EQ(primitives[2].kind, K::Translate);
    // Index 1 is the vertical part: the single unit argument has to reach both lengths.
    EXPECT_EQ(primitives[2].units[1], uidoc::Unit::Percent);

    // Clearing drops the whole list, so the translation set next stands alone, with no rotation or
    // scale coming back.
    style.clear_transform();
    EXPECT_EQ(style.get_transform(), nullptr);
    style.set_translate_2D(1, 2, Unit::Dp);
    EXPECT_EQ(held(style, P::Transform), "translate(1dp, 2dp)");
}

// The element keeps a saved display next to the stored property. Hiding stores none but leaves the
// saved value, and show() stores the saved value again.
TEST(Style, DisplayIsRememberedForShowAfterHide) {
    using hostui::Display;
    uidoc::Element node("div");
    hostui::Element element(hostui::ResourceId{0x40100001}, &node);
    element.show();  // fresh: block
    EXPECT_EQ(held(element, P::Display), "block");

    element.set_display(Display::Flex);
    element.hide();
    EXPECT_EQ(element.get_display(), Display::None);
    element.hide();  // already none: the remembered display stays flex
    element.show();
    EXPECT_EQ(held(element, P::Display), "flex");

    // An out-of-range display stores "block" but is remembered as given.
    element.set_display(static_cast<Display>(20));
    EXPECT_EQ(held(element, P::Display), "block");
    EXPECT_EQ(element.get_saved_display(), static_cast<Display>(20));
    // None is not remembered even when it comes through set_display and not hide(), otherwise a
    // later show() would have nothing visible to return to.
    element.set_display(Display::None);
    EXPECT_EQ(element.get_saved_display(), static_cast<Display>(20));
    // Stored keywords outside 0 and 2 to 13 read back as block.
    element.set_property(P::Display, uidoc::Property::keyword(99));
    EXPECT_EQ(element.get_display(), Display::Block);
}

// Each direction has its own property. An element target is stored as an id selector with a
// leading #, a manual selector is stored as written, and auto and none are stored as keywords.
TEST(Style, NavigationSetters) {
    using hostui::NavDirection;
    uidoc::Element node("div");
    hostui::Element target(hostui::ResourceId{0x40100002}, &node);
    target.set_id("Button-1074790402");
    Style style(hostui::null_resource);
    style.set_nav(NavDirection::Down, target);
    target.set_id("renamed");  // the id was read at the call
    style.set_nav_auto(NavDirection::Up);
    style.set_nav_none(NavDirection::Left);
    style.set_nav_manual(NavDirection::Right, ".row > button");
    style.set_nav_auto(static_cast<NavDirection>(4));  // no such direction: ignored
    EXPECT_EQ(held(style, P::NavDown), "\"#Button-1074790402\"");
    EXPECT_EQ(held(style, P::NavUp), "auto");
    EXPECT_EQ(held(style, P::NavLeft), "none");
    EXPECT_EQ(held(style, P::NavRight), "\".row > button\"");
    // Four entries for the four valid directions: the call with direction 4 added none.
    EXPECT_EQ(style.get_property_map().size(), 4u);
}

} // namespace
