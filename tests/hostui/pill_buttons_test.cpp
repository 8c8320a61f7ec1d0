/*
 * Checks the look and the input handling of PillButton and BindingButton: sizes, colours, optional
 * parts, click callbacks, recording and the pulsing dot. The tests build buttons under the
 * fixture's root, put them in a state by direct calls or events, and read back the properties of
 * the elements. Binding texts and animated values are read after update(), with the test clock set
 * first where time matters, so the expected scales can be exact numbers. Recording ties the tests
 * together: a click on a binding button toggles it, and set_is_binding() sets it directly.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/pill_buttons.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

class PillButtons : public WidgetTest {
protected:
    // The scale the element's transform holds; -1 when it holds none.
    static float scale_of(const Element* element) {
        const uidoc::TransformPtr transform = element->get_transform();
        if (transform != nullptr) {
            for (const uidoc::TransformPrimitive& primitive : transform->primitives) {
                // Other kinds of primitive are passed over and the first scale found decides. The
                // scales expected below lie between 0.775 and 0.925, so the -1 for a missing one
                // cannot match by chance.
                if (primitive.kind == uidoc::TransformPrimitive::Kind::Scale) {
                    return primitive.values[0];
                }
            }
        }
        return -1;
    }
    // Searches the direct children by type, so the ring's place among the icon and the label does
    // not matter. The result is null when the button has no ring.
    static FocusBorder* ring_of(Element* button) {
        for (Element* child : button->get_children()) {
            if (auto* ring = dynamic_cast<FocusBorder*>(child)) {
                return ring;
            }
        }
        return nullptr;
    }
};

TEST_F(PillButtons, PillSizes) {
    // Padding and icon size do not grow steadily with the pill: 20 has a larger icon than 32, and
    // 56 has the same pair as 48. They are chosen by size, not scaled from it.
    struct Case {
        int size;
        float padding, icon;
    } cases[] = {{20, 2, 16}, {32, 6, 12}, {48, 16, 32}, {72, 16, 40}, {56, 16, 32}};
    for (const Case& c : cases) {
        auto* pill = context.create_element<PillButton>(root, "Add", "icons/PlusKeyboard.svg", ButtonStyle::Primary,
                                                        c.size);
        const std::string row = "size " + std::to_string(c.size);
        // The box measures follow from the size less 2.2. For 48 that is a height of 45.8, a width
        // of at least as much, a corner radius of 22.9, and 22.9 + 4.4 = 27.3 for the ring's
        // radius.
        const float inner = static_cast<float>(c.size) - 2.2f;
        for (P property : {P::Height, P::MinHeight, P::MaxHeight, P::MinWidth}) {
            // Subtracting and halving floats leaves small rounding errors, hence the tolerance.
            // The paddings and icon sizes are whole numbers and are compared exactly.
            EXPECT_NEAR(dp(pill, property), inner, 1e-4) << row;
        }
        EXPECT_NEAR(dp(pill, P::BorderTopLeftRadius), inner / 2, 1e-4) << row;
        EXPECT_NEAR(dp(ring_of(pill), P::BorderTopLeftRadius), inner / 2 + 4.4f, 1e-4) << row;
        EXPECT_EQ(dp(pill, P::PaddingLeft), c.padding) << row;
        EXPECT_EQ(dp(pill, P::PaddingRight), c.padding) << row;
        EXPECT_EQ(dp(pill->get_icon(), P::Height), c.icon) << row;
        EXPECT_EQ(dp(pill->get_label(), P::MarginLeft), 8) << row << ": the label keeps away from the icon";
    }
}

TEST_F(PillButtons, IconAndTextAreEachLeftOutWhenEmpty) {
    struct Case {
        const char* text;
        const char* icon;
        bool has_icon, has_label;
    } cases[] = {{"", "", false, false}, {"Add", "", false, true}, {"", "icons/X.svg", true, false}};
    for (const Case& c : cases) {
        auto* pill = context.create_element<PillButton>(root, c.text, c.icon, ButtonStyle::Primary, 32);
        EXPECT_EQ(pill->get_icon() != nullptr, c.has_icon) << "'" << c.text << "' '" << c.icon << "'";
        // The flags count as 0 or 1 in the sum that follows: a label alone gives 1 + 0 + 1 = 2
        // children, and a pill with neither part keeps just its ring.
        EXPECT_EQ(pill->get_label() != nullptr, c.has_label) << "'" << c.text << "' '" << c.icon << "'";
        // The focus ring and the parts shown.
        EXPECT_EQ(pill->get_children().size(), 1u + c.has_icon + c.has_label);
        if (c.has_label) {
            // The margin reads as NaN here, against the 8 that PillSizes finds beside an icon. NaN
            // compares unequal even to itself, so EXPECT_EQ could not test for it.
            EXPECT_TRUE(std::isnan(dp(pill->get_label(), P::MarginLeft))) << "no icon to keep away from";
        }
    }
}

TEST_F(PillButtons, ColourSchemes) {
    struct Case {
        ButtonStyle style;
        ThemeColor base;
        // Alphas applied to the base colour. The lit background is 77 for each style and so has no
        // column. ElevatedFlat shares its base with Elevated but is invisible at rest, and its lit
        // border reaches 77 instead of 255.
        int rest_border, rest_background, lit_border;
    } cases[] = {
        {ButtonStyle::Primary, ThemeColor::Primary, 204, 13, 255},
        {ButtonStyle::Secondary, ThemeColor::Secondary, 204, 13, 255},
        {ButtonStyle::Elevated, ThemeColor::Text, 204, 13, 255},
        {ButtonStyle::Success, ThemeColor::Success, 204, 13, 255},
        {ButtonStyle::Warning, ThemeColor::Warning, 204, 13, 255},
        {ButtonStyle::Danger, ThemeColor::Danger, 204, 13, 255},
        {ButtonStyle::ElevatedFlat, ThemeColor::Text, 0, 0, 77},
    };
    for (const Case& c : cases) {
        auto* pill = context.create_element<PillButton>(root, "Go", "", c.style, 48);
        const std::string row = "style " + std::to_string(static_cast<int>(c.style));
        EXPECT_EQ(colour_of(pill, P::BorderTopColor), get_theme_color_with_alpha(c.base, c.rest_border)) << row;
        EXPECT_EQ(colour_of(pill, P::BackgroundColor), get_theme_color_with_alpha(c.base, c.rest_background)) << row;
        EXPECT_EQ(colour_of(pill, P::Color), get_theme_color(ThemeColor::TextDim)) << row;
        // Each state is switched off again before the next, so focus has to give the lit look by
        // itself and not on top of hover.
        for (const char* state : {"hover", "focus"}) {
            pill->set_style_enabled(state, true);
            EXPECT_EQ(colour_of(pill, P::BorderTopColor), get_theme_color_with_alpha(c.base, c.lit_border))
                << row << " " << state;
            EXPECT_EQ(colour_of(pill, P::BackgroundColor), get_theme_color_with_alpha(c.base, 77)) << row;
            EXPECT_EQ(colour_of(pill, P::Color), get_theme_color(ThemeColor::Text)) << row;
            pill->set_style_enabled(state, false);
        }
        pill->set_enabled(false);
        EXPECT_EQ(local(pill, P::Opacity), "0.5") << row;
    }
    // Outside the table: no colours and no state looks.
    auto* other = context.create_element<PillButton>(root, "Go", "", static_cast<ButtonStyle>(7), 48);
    EXPECT_EQ(colour_of(other, P::BorderTopColor), get_theme_color(ThemeColor::Transparent));
    // A style from the table would turn its text from TextDim to Text here.
    other->set_style_enabled("hover", true);
    EXPECT_EQ(colour_of(other, P::Color), get_theme_color(ThemeColor::TextDim));
}

TEST_F(PillButtons, InputOfPillsAndBindingButtons) {
    std::vector<std::string> heard;
    auto* pill = context.create_element<PillButton>(root, "Add", "icons/PlusKeyboard.svg", ButtonStyle::Primary, 32);
    auto* binding = context.create_element<BindingButton>(root, "A");
    for (const char* name : {"first", "second"}) {
        pill->add_pressed_callback([&heard, name] { heard.push_back(std::string("pill ") + name); });
        // name is captured by value because the loop variable is gone by the time a click runs the
        // callback. The recording state is read inside the callback, so the log shows whether
        // callbacks run before or after the click changes it.
        binding->add_pressed_callback([&heard, binding, name] {
            heard.push_back(std::string("binding ") + name + (binding->get_is_binding() ? " recording" : " idle"));
        });
    }
    // The icon is tinted through its image colour; its text colour stays
    // white whatever the pill's own text colour does.
    auto icon = [&] {
        EXPECT_EQ(colour_of(pill->get_icon(), P::Color), get_theme_color(ThemeColor::White));
        return colour_of(pill->get_icon(), P::ImageColor);
    };
    const Color dim = get_theme_color(ThemeColor::TextDim), lit = get_theme_color(ThemeColor::Text);

    // The casts give both pointers one type, without which the loop's list could not be deduced.
    for (Element* button : {static_cast<Element*>(pill), static_cast<Element*>(binding)}) {
        button->set_enabled(false);
        button->get_base()->click();
        button->handle_event(make_event(EventHover{true}));
        EXPECT_FALSE(button->is_style_enabled("hover")) << button->get_type_name();
        EXPECT_EQ(local(button, P::Focus), "none") << button->get_type_name();
        // Ends the hover while the button is still disabled, so that the tint checks below start
        // from a button at rest.
        button->handle_event(make_event(EventHover{false}));
        button->set_enabled(true);
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(binding->get_is_binding()) << "a disabled click does not record";
    EXPECT_EQ(icon(), dim);

    // Hover and focus are each undone before the other is tried, which shows that either one alone
    // lights the icon and that its end dims it again.
    pill->handle_event(make_event(EventHover{true}));
    EXPECT_EQ(icon(), lit);
    pill->handle_event(make_event(EventHover{false}));
    EXPECT_EQ(icon(), dim);
    pill->focus();
    EXPECT_EQ(icon(), lit);
    pill->blur();
    EXPECT_EQ(icon(), dim);

    pill->get_base()->click();
    binding->get_base()->click();
    binding->get_base()->click();
    // Callbacks run in the order they were added and before the recording state changes. The first
    // click on the binding button is heard as idle and starts recording; the second is heard as
    // recording and stops it.
    EXPECT_EQ(heard, (std::vector<std::string>{"pill first", "pill second", "binding first idle",
                                               "binding second idle", "binding first recording",
                                               "binding second recording"}));
    EXPECT_FALSE(binding->get_is_binding());
}

TEST_F(PillButtons, BindingTextsAndTheQuestionIcon) {
    struct Case {
        std::string binding;
        bool unknown;
    } cases[] = {{"UNKNOWN", true}, {"\xE2\x86\x90 A", false}, {"", false}, {"unknown", false}};
    // Only the exact text "UNKNOWN" brings up the question icon. The lower-case "unknown" is an
    // ordinary binding and is shown as text.
    for (const Case& c : cases) {
        auto* button = context.create_element<BindingButton>(root, "X");
        button->set_binding(c.binding);
        update();
        Element* glyphs = button->get_glyph_label();
        EXPECT_EQ(content_of(*glyphs->get_base()), c.unknown ? "" : c.binding) << c.binding;
        EXPECT_EQ(local(glyphs, P::Display), c.unknown ? "none" : "block") << c.binding;
        EXPECT_EQ(local(button->get_question_icon(), P::Display), c.unknown ? "block" : "none") << c.binding;
        EXPECT_EQ(glyphs->get_base()->local_property(P::FontFamily)->get_string(), "promptfont");

        // Recording hides both by opacity and shows the indicator.
        button->set_is_binding(true);
        EXPECT_EQ(local(glyphs, P::Opacity), "0");
        EXPECT_EQ(local(button->get_question_icon(), P::Opacity), "0");
        EXPECT_EQ(local(button->get_recording_indicator(), P::Opacity), "1");
        // Recording works on opacity and leaves Display alone, so the choice between glyph label
        // and question icon outlasts it. The last check of the loop confirms this.
        button->set_is_binding(false);
        EXPECT_EQ(local(glyphs, P::Opacity), "1");
        EXPECT_EQ(local(button->get_question_icon(), P::Opacity), "1");
        EXPECT_EQ(local(button->get_recording_indicator(), P::Opacity), "0");
        EXPECT_EQ(local(button->get_question_icon(), P::Display), c.unknown ? "block" : "none") << c.binding;
    }
}

TEST_F(PillButtons, TheRecordingDotPulsesAndTheFocusColourCycles) {
    auto* button = context.create_element<BindingButton>(root, "A");
    update();
    button->set_is_binding(true);
    // The expected scale is 0.85 + 0.075 * sin(2 * pi * ms / 1500). At 375 ms, a quarter turn,
    // that is 0.925; at 1125 ms, three quarters, it is 0.775.
    struct Case {
        std::int64_t ms;
        float scale;
        std::int64_t extra_us = 0;  // past the whole milliseconds
    } cases[] = {
        // After 25 minutes pi taken as 3.14159 has drifted 0.0053 rad from
        // a whole turn (the true pi would give 0.85).
        {1'500'000, 0.849602f},
        // Whole milliseconds: 750.9 ms is 750 (0.8497 unrounded).
        {750, 0.85f, 900},
        {0, 0.85f}, {375, 0.925f}, {750, 0.85f}, {1125, 0.775f},
    };
    for (const Case& c : cases) {
        // Time jumps back between rows, from 25 minutes to 750 ms, so the scale has to come from
        // the current time and not build up from one update to the next.
        set_time_ms(c.ms);
        clock.advance(std::chrono::microseconds(c.extra_us));
        update();
        // The tolerance must stay this small: the drift of pi moves the scale by about 0.0004 and
        // the unrounded 0.9 ms by about 0.0003, and a looser check would miss both.
        EXPECT_NEAR(scale_of(button->get_recording_dot()), c.scale, 1e-5) << c.ms << " ms (+" << c.extra_us << " us)";
    }
    button->set_is_binding(false);
    // A pulse still running would give about 0.794 at 1300 ms. The dot instead keeps the 0.775 of
    // the last row.
    set_time_ms(1300);
    update();
    EXPECT_NEAR(scale_of(button->get_recording_dot()), 0.775f, 1e-5) << "the pulse stops with the recording";

    // Focused, the text and border show the pulse colour.
    button->focus();
    // Recording is already off here, so the colour cycle depends on the focus and not on the
    // recording. In the 375 ms to the next reading the border goes from SecondaryL to Secondary.
    set_time_ms(1500);
    update();
    EXPECT_EQ(colour_of(button, P::Color), get_theme_color(ThemeColor::SecondaryL));
    EXPECT_EQ(colour_of(button, P::BorderTopColor), get_theme_color(ThemeColor::SecondaryL));
    set_time_ms(1875);
    update();
    EXPECT_EQ(colour_of(button, P::BorderTopColor), get_theme_color(ThemeColor::Secondary));
    button->blur();
    // The resting border colour is read after one more update, once the blurred button has had its
    // turn.
    update();
    EXPECT_EQ(colour_of(button, P::BorderTopColor), get_theme_color(ThemeColor::ElevatedSoft));
}

TEST_F(PillButtons, APressedCallbackMayRebuildThePage) {
    auto* button = context.create_element<BindingButton>(root, "A");
    // Clearing the context takes away the very button whose click is still running, so the click
    // code must not rely on the button once its callbacks have run.
    button->add_pressed_callback([this] { context.clear_resources(); });
    button->get_base()->click();
    // Only root is used from here on, since button may point to an element that is gone.
    EXPECT_TRUE(root->get_children().empty());
}

}  // namespace
}  // namespace hostui::test
