/*
 * Builds simple widgets under the fixture's root, runs an update where layout or text needs one,
 * and reads back what the document holds: local properties, attributes, resolved values, laid-out
 * boxes or rendered pixels. Several tests are tables whose rows pair an input with its expected
 * result. A property not set on the element itself reads as "(none)" through local(), which tells
 * an untouched property from one that was written. The pulse test needs no widget: it moves the
 * fixture's clock and compares the colour computed for that moment.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/buttons.h"
#include "hostui/clickable.h"
#include "hostui/pulse_color.h"
#include "uidoc/software_renderer.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

class WidgetPattern : public WidgetTest {};

TEST_F(WidgetPattern, LabelStylesStandForTypographyPresets) {
    struct Case {
        std::uint32_t style;
        std::optional<TypographyPreset> preset;
        float font_px;  // with the parent's 31 px font inherited when there is no preset
    } cases[] = {
        {0, TypographyPreset::Caption, 18},     {1, TypographyPreset::Body, 20},
        {2, TypographyPreset::LabelMedium, 28}, {3, TypographyPreset::HeadingSmall, 36},
        {4, std::nullopt, 31},                  {0xFFFFFFFF, std::nullopt, 31},
    };
    // 31 px matches none of the preset sizes in the table (18, 20, 28, 36), so a label showing 31
    // can only have inherited it.
    Element* parent = context.create_element<Element>(root);
    parent->set_font_size(31, Unit::Px);
    for (const Case& c : cases) {
        auto* label = context.create_element<Label>(parent, "Text", static_cast<LabelStyle>(c.style));
        update();
        const P font[] = {P::FontSize, P::LineHeight, P::LetterSpacing, P::FontWeight, P::FontStyle};
        if (c.preset) {
            // The expected values come from applying the preset to a bare Style, so these checks
            // follow the presets if their numbers change; the font_px column does not.
            Style expected(null_resource);
            expected.set_typography(*c.preset);
            for (P property : font) {
                const uidoc::Property* value = label->get_base()->local_property(property);
                ASSERT_NE(value, nullptr) << "style " << c.style;
                EXPECT_TRUE(value->same_value(expected.get_property_map().at(property))) << "style " << c.style;
            }
        } else {
            for (P property : font) {
                // Without a preset all five font properties must stay unset, or the label would
                // stop following its parent's font.
                EXPECT_EQ(local(label, property), "(none)") << "style " << c.style;
            }
        }
        EXPECT_FLOAT_EQ(label->get_base()->resolved().number(P::FontSize), c.font_px) << "style " << c.style;
    }
}

TEST_F(WidgetPattern, TextShowsLiterallyAfterTheNextUpdate) {
    auto* label = context.create_element<Label>(root, "<b>bold</b> & more", TypographyPreset::Body);
    auto* span = context.create_element<Span>(root, "<i>x</i>");
    auto* image = context.create_element<Image>(root, "");
    EXPECT_EQ(label->get_base()->child_count(), 0u) << "queued until the update";
    EXPECT_EQ(local(span, P::FontStyle), "normal");
    image->set_text("ignored");  // pictures take no text
    update();
    EXPECT_EQ(content_of(*label->get_base()), "<b>bold</b> & more");
    EXPECT_EQ(content_of(*span->get_base()), "<i>x</i>");
    EXPECT_EQ(image->get_base()->child_count(), 0u);

    label->set_text("second");
    EXPECT_EQ(content_of(*label->get_base()), "<b>bold</b> & more");
    update();
    EXPECT_EQ(content_of(*label->get_base()), "second");
}

TEST_F(WidgetPattern, EveryWidgetHasItsTagTypeNameAndIdPrefix) {
    struct Case {
        Element* element;
        const char* tag;
        const char* type;
        // Expected get_events_enabled() mask of a newly made widget. The Container's 0x2 is the
        // value passed to its constructor; the other non-zero masks come with the widget type.
        std::uint32_t events;
    } cases[] = {
        {context.create_element<Label>(root, LabelStyle::Normal), "div", "Label", 0},
        {context.create_element<Span>(root), "span", "Span", 0},
        {context.create_element<Image>(root, "thumbnail"), "img", "ImageView", 0},
        {context.create_element<Svg>(root, "icons/X.svg"), "svg", "Svg", 0},
        {context.create_element<Container>(root, FlexDirection::Column, JustifyContent::Center, 0x2u), "div",
         "Container", 0x2},
        {context.create_element<ScrollContainer>(root, ScrollDirection::Vertical), "div", "ScrollContainer", 0},
        {context.create_element<PseudoBorder>(root, true, 0.f, 0.f), "div", "PseudoBorder", 0},
        {context.create_element<FocusBorder>(root, true), "div", "FocusBorder", 0},
        {context.create_element<Clickable>(root, true), "div", "Clickable", 0x23A},
        {context.create_element<Button>(root, "Go", ButtonStyle::Primary, 72), "button", "Button", 0x1E},
        {context.create_element<IconButton>(root, "icons/X.svg", ButtonStyle::Primary, 56), "button", "IconButton",
         0x1E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.element->get_base()->tag(), c.tag) << c.type;
        EXPECT_EQ(c.element->get_type_name(), c.type);
        // The id joins type name and slot number, so a Label in slot 7 is called "Label-7" and two
        // widgets of one type differ in their ids.
        EXPECT_EQ(c.element->get_id(), std::string(c.type) + "-" + std::to_string(c.element->get_resource_id().slot_id));
        EXPECT_EQ(c.element->get_events_enabled(), c.events) << c.type;
        EXPECT_EQ(local(c.element, P::BoxSizing), "border-box") << c.type;
        EXPECT_TRUE(c.element->name.empty()) << c.type;
    }
    // Rows 2 and 4 are picked by position: the cast is valid only while the Image stays third in
    // the table, and the flex checks need the Container to stay fifth.
    auto* image = static_cast<Image*>(cases[2].element);
    EXPECT_EQ(*image->get_base()->attribute("src"), "thumbnail");
    EXPECT_EQ(local(cases[4].element, P::Display), "flex");
    EXPECT_EQ(local(cases[4].element, P::FlexDirection), "column");
    EXPECT_EQ(local(cases[4].element, P::JustifyContent), "center");
}

TEST_F(WidgetPattern, AnImageWithAnEmptySourceDrawsNothing) {
    auto* image = context.create_element<Image>(root, "");
    image->set_width(40, Unit::Px);
    image->set_height(40, Unit::Px);
    update();
    ASSERT_NE(image->get_base()->attribute("src"), nullptr);
    EXPECT_EQ(*image->get_base()->attribute("src"), "");
    uidoc::SoftwareRenderer renderer(100, 100);
    library.render(renderer);
    // No texture was made for the empty name, and the zero alpha at (20, 20) shows that nothing
    // was painted in its place.
    EXPECT_EQ(renderer.texture_count(), 0u);
    EXPECT_EQ(renderer.image().at(20, 20)[3], 0);
}

TEST_F(WidgetPattern, ScrollContainersFillTheirParentAndScrollOneWay) {
    struct Case {
        std::uint32_t direction;
        const char* overflow_x;
        const char* overflow_y;
        bool max_width, max_height;
    } cases[] = {
        {0, "auto", "(none)", true, false},
        {1, "(none)", "auto", false, true},
        {2, "(none)", "(none)", false, false},
    };
    // The content is 150 by 300 in a 200 by 100 box, so there is something to scroll vertically
    // and nothing horizontally. Direction 2 sets neither overflow nor a maximum size, yet the
    // container still fills its parent.
    for (const Case& c : cases) {
        Element* box = context.create_element<Container>(root, FlexDirection::Row, JustifyContent::FlexStart, 0u);
        box->set_width(200, Unit::Px);
        box->set_height(100, Unit::Px);
        auto* scroll = context.create_element<ScrollContainer>(box, static_cast<ScrollDirection>(c.direction));
        Element* content = context.create_element<Element>(scroll);
        content->set_width(150, Unit::Px);
        content->set_height(300, Unit::Px);
        update();
        const std::string row = "direction " + std::to_string(c.direction);
        EXPECT_EQ(local(scroll, P::OverflowX), c.overflow_x) << row;
        EXPECT_EQ(local(scroll, P::OverflowY), c.overflow_y) << row;
        EXPECT_EQ(local(scroll, P::MaxWidth) != "(none)", c.max_width) << row;
        EXPECT_EQ(local(scroll, P::MaxHeight) != "(none)", c.max_height) << row;
        EXPECT_EQ(local(scroll, P::FlexBasis), "100%") << row;
        EXPECT_FLOAT_EQ(scroll->get_base()->box().width, 200) << row;
        EXPECT_FLOAT_EQ(scroll->get_base()->box().height, 100) << row;
        // Only the vertical one scrolls its tall content under the wheel.
        library.process_mouse_move(10, 10, 0);
        // The wheel acts on what lies under the pointer, so the move to (10, 10) has to come
        // first.
        library.process_mouse_wheel(1, 0);
        EXPECT_EQ(scroll->get_scroll_top() > 0, c.direction == 1) << row;
        root->remove_child(box, true);
    }
}

TEST_F(WidgetPattern, PulseIsATriangleWaveBetweenTheSecondaryColours) {
    const Color a = get_theme_color(ThemeColor::Secondary);   // 247, 158, 8
    const Color b = get_theme_color(ThemeColor::SecondaryL);  // 255, 215, 148
    // At 250 ms of a 1000 ms period f is 0.5: red 247 + 0.5 * 8 = 251, green 158 + 0.5 * 57 =
    // 186.5, cut to 186, and blue 8 + 0.5 * 140 = 78.
    const Color half{251, 186, 78, 255};                      // truncated halfway
    struct Case {
        std::uint32_t period;
        std::int64_t ms;
        Color expected;
        std::int64_t extra_us = 0;  // past the whole milliseconds
    } cases[] = {
        {1000, 0, b},         {1000, 250, half}, {1000, 500, a}, {1000, 750, half},
        {1000, 1000, b},      {1000, 2500, a},   {750, 375, a},  {750, 750, b},
        {1000, 999, {254, 214, 147, 255}},  // just short of the top: each channel one below
        // The time is taken in whole milliseconds: 250.9 ms is still halfway.
        {1000, 250, half, 900},
        // a + f * (b - a) as written: blue at f = 0.95 is 141, where
        // a * (1 - f) + b * f truncates to 140.
        {1000, 25, {254, 212, 141, 255}},
        {0, 1234, b},         // a zero period counts as 1 ms: always at the start of one
    };
    // The weight f of SecondaryL starts at 1, falls to 0 at half the period and climbs back, so
    // 2500 ms of 1000 is at the low end again. At 999 ms f is 0.998, giving 254.98, 214.89 and
    // 147.72 before truncation.
    for (const Case& c : cases) {
        set_time_ms(c.ms);
        // Counting the extra 900 us would give f = 0.4982 and red 250.99, cut to 250 instead of
        // 251, so that row would fail.
        clock.advance(std::chrono::microseconds(c.extra_us));
        EXPECT_EQ(get_pulse_color(c.period), c.expected) << c.ms << " ms (+" << c.extra_us << " us) of " << c.period;
    }

    // Alpha is a channel like the others: 40 to 200, at f = 0.4 the written
    // form gives 104 (the other grouping 103).
    set_theme_color(ThemeColor::Secondary, {a.r, a.g, a.b, 40});
    set_theme_color(ThemeColor::SecondaryL, {b.r, b.g, b.b, 200});
    set_time_ms(300);
    // At 300 ms f is 0.4. Blue would be 8 + 0.4 * 140 = 64 in exact arithmetic; the expected 63 is
    // a float result just below 64, truncated.
    const Color faded = get_pulse_color(1000);
    // The changed theme colours are put back before the check, so nothing that reads the theme
    // afterwards sees them.
    set_theme_color(ThemeColor::Secondary, a);
    set_theme_color(ThemeColor::SecondaryL, b);
    EXPECT_EQ(faded, (Color{250, 180, 63, 104}));
}

} // namespace
} // namespace hostui::test
