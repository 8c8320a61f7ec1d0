/*
 * Checks the toggle widgets from construction through clicks, animation, state colours and
 * disabling, and then the inline elements that take their text colour from the theme. Toggles are
 * made through one fixture helper, which also attaches a callback that logs each reported state.
 * Time stands still unless a test sets it, so knob positions can be compared at chosen
 * milliseconds. Clicks go in through the document element, while hover and focus are handed to the
 * widget as events.
 */
#include <gtest/gtest.h>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/element_color.h"
#include "hostui/toggle.h"
#include "uidoc/factory.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// The suite is named for the widget, which it hides here: hostui::Toggle.
class Toggle : public WidgetTest {
protected:
    // The default type lets toggle(size) build the plain widget and toggle<IconToggle>(...) the
    // one with icons. The logging callback is attached after construction, and before any callback
    // that a test adds itself.
    template <class T = hostui::Toggle, class... Args>
    T* toggle(Args&&... args) {
        auto* made = context.create_element<T>(root, std::forward<Args>(args)...);
        made->add_checked_callback([this](bool on) { heard.push_back(on); });
        return made;
    }
    // Delivers the knob's update at `ms`.
    float knob_at(hostui::Toggle* made, std::int64_t ms) {
        // The clock has to move first, because the update places the knob by the time it finds.
        set_time_ms(ms);
        context.process_updates();
        return dp(made->get_knob(), P::Left);
    }

    // Reported states in order, shared by all toggles that a test makes through toggle().
    std::vector<bool> heard;
};

Color with_alpha(ThemeColor color, int alpha) {
    return get_theme_color_with_alpha(color, alpha);
}

// The numbers follow from the size. For Small the knob's gap is (36 - 24) / 2 = 6, the ring's
// radius is half the height less the border, 18 - 1.1 = 16.9, and the focus ring's is 18 + 4.4 =
// 22.4. An unknown size value is measured as Large.
TEST_F(Toggle, ANewToggleRestsAtTheOffEnd) {
    struct Case {
        ToggleSize size;
        float width, height, knob, knob_left, ring_radius, focus_radius;
    } cases[] = {
        {ToggleSize::Small, 64, 36, 24, 6, 16.9f, 22.4f},
        {ToggleSize::Large, 144, 72, 56, 8, 34.9f, 40.4f},
        {static_cast<ToggleSize>(7), 144, 72, 56, 8, 34.9f, 40.4f},
    };
    for (const Case& c : cases) {
        hostui::Toggle* made = toggle(c.size);
        const std::string row = "size " + std::to_string(static_cast<int>(c.size));
        EXPECT_EQ(dp(made, P::Width), c.width) << row;
        EXPECT_EQ(dp(made, P::Height), c.height) << row;
        EXPECT_EQ(dp(made->get_knob(), P::Width), c.knob) << row;
        EXPECT_EQ(dp(made->get_knob(), P::Left), c.knob_left) << row;
        EXPECT_NEAR(dp(made->get_ring(), P::BorderTopLeftRadius), c.ring_radius, 1e-4) << row;
        // The focus ring is expected as the first child. The assertion after the cast ends the
        // test before a null pointer could be read.
        const auto* focus_ring = dynamic_cast<FocusBorder*>(made->get_children()[0]);
        ASSERT_NE(focus_ring, nullptr);
        EXPECT_NEAR(dp(focus_ring, P::BorderTopLeftRadius), c.focus_radius, 1e-4) << row;
        EXPECT_FALSE(made->is_checked());
    }
    // The on end mirrors the off end: 64 - 24 - 6 = 34 for Small and 144 - 56 - 8 = 80 for Large.
    EXPECT_EQ(ToggleDimensions::of(ToggleSize::Small).knob_left(true), 34);
    EXPECT_EQ(ToggleDimensions::of(ToggleSize::Large).knob_left(true), 80);
    EXPECT_TRUE(heard.empty());
}

// The expected places fit a steady 0.74 dp per millisecond: 37 after 50 ms, 66.6 after 90 ms. At
// 100 ms that would be 8 + 74 = 82, beyond the end, so the knob must be held at 80.
TEST_F(Toggle, AClickSlidesTheKnobOverATenthOfASecond) {
    hostui::Toggle* made = toggle(ToggleSize::Large);
    update();
    set_time_ms(0);
    made->get_base()->click();
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    // State and callback change with the click itself; the knob's place alone waits for updates,
    // which is why it still reads 8 below. The casts give the list one element type.
    for (Element* part : {static_cast<Element*>(made), made->get_knob(), static_cast<Element*>(made->get_ring())}) {
        EXPECT_TRUE(part->is_style_enabled("checked")) << "at once, on " << part->get_type_name();
    }
    EXPECT_EQ(dp(made->get_knob(), P::Left), 8);
    EXPECT_NEAR(knob_at(made, 50), 8 + 37, 1e-3);
    EXPECT_NEAR(knob_at(made, 90), 8 + 66.6f, 1e-3);
    EXPECT_EQ(knob_at(made, 100), 80);
    EXPECT_EQ(knob_at(made, 200), 80);
    // Arriving at the end must not report the state a second time.
    EXPECT_EQ(heard.size(), 1u);
}

// The way back starts at 45, not at the far end. Ten milliseconds later the knob is 7.4 further
// left, and by 120 ms the remaining 37 are used up, so it rests at 8.
TEST_F(Toggle, ASecondClickTurnsTheKnobBackFromWhereItIs) {
    hostui::Toggle* made = toggle(ToggleSize::Large);
    update();
    set_time_ms(0);
    made->get_base()->click();
    EXPECT_NEAR(knob_at(made, 50), 45, 1e-3);
    made->get_base()->click();
    EXPECT_FALSE(made->is_style_enabled("checked"));
    EXPECT_NEAR(knob_at(made, 60), 45 - 7.4f, 1e-3);
    EXPECT_EQ(knob_at(made, 120), 8);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(Toggle, SetCheckedJumpsWithoutACallback) {
    hostui::Toggle* made = toggle(ToggleSize::Large);
    made->set_checked(true);
    // Read with no update in between: the knob must already be at its end when the call returns.
    EXPECT_EQ(dp(made->get_knob(), P::Left), 80);
    EXPECT_TRUE(made->is_style_enabled("checked"));
    // The toggle is already on, so this call ends before the callbacks although the last argument
    // is true. The next call differs in its third argument, which lets a repeated state through.
    made->set_checked(true, true, false, true);
    EXPECT_TRUE(heard.empty()) << "the same state, not forced: nothing";
    made->set_checked(true, false, true, true);
    EXPECT_EQ(heard, (std::vector<bool>{true})) << "forced and notifying";
}

// The border colour is shared by toggle and ring. The track is clear at rest and when disabled,
// and tinted under hover or focus. Disabled colours get alpha 128, and the knob changes to
// PrimaryD or SecondaryD, except on a plain toggle that is off, which keeps TextDim. With icons,
// off is drawn in Secondary instead of the greys.
TEST_F(Toggle, StateColours) {
    const Color clear = get_theme_color(ThemeColor::Transparent);
    struct Case {
        bool icons, checked;
        std::vector<const char*> states;
        Color border, track, knob;
    } cases[] = {
        {false, false, {}, get_theme_color(ThemeColor::BW50), clear, get_theme_color(ThemeColor::TextDim)},
        {false, false, {"hover"}, get_theme_color(ThemeColor::BW50), get_theme_color(ThemeColor::WhiteA5),
         get_theme_color(ThemeColor::TextDim)},
        {false, false, {"focus"}, get_theme_color(ThemeColor::BW50), get_theme_color(ThemeColor::WhiteA5),
         get_theme_color(ThemeColor::TextDim)},
        {false, false, {"disabled"}, with_alpha(ThemeColor::BW50, 128), clear, with_alpha(ThemeColor::TextDim, 128)},
        {false, true, {}, get_theme_color(ThemeColor::Primary), clear, get_theme_color(ThemeColor::Primary)},
        {false, true, {"focus"}, get_theme_color(ThemeColor::Primary), get_theme_color(ThemeColor::PrimaryA30),
         get_theme_color(ThemeColor::Primary)},
        {false, true, {"disabled"}, with_alpha(ThemeColor::Primary, 128), clear,
         with_alpha(ThemeColor::PrimaryD, 128)},
        {true, false, {}, get_theme_color(ThemeColor::Secondary), clear, get_theme_color(ThemeColor::Secondary)},
        {true, false, {"hover"}, get_theme_color(ThemeColor::Secondary), get_theme_color(ThemeColor::SecondaryA30),
         get_theme_color(ThemeColor::Secondary)},
        {true, false, {"disabled"}, with_alpha(ThemeColor::Secondary, 128), clear,
         with_alpha(ThemeColor::SecondaryD, 128)},
        {true, true, {"hover"}, get_theme_color(ThemeColor::Primary), get_theme_color(ThemeColor::PrimaryA30),
         get_theme_color(ThemeColor::Primary)},
    };
    for (const Case& c : cases) {
        hostui::Toggle* made = c.icons ? toggle<IconToggle>("icons/Cont.svg", "icons/Keyboard.svg", ToggleSize::Large)
                                       : toggle(ToggleSize::Large);
        // Set before the states below, so that hover, focus and disabled are applied to a toggle
        // already in its final position.
        made->set_checked(c.checked);
        std::string row = std::string(c.icons ? "icons" : "plain") + (c.checked ? " on" : " off");
        for (const char* state : c.states) {
            // Compared as std::string, since == on two char pointers would compare addresses.
            if (std::string(state) == "disabled") {
                made->set_enabled(false);
            } else if (std::string(state) == "hover") {
                made->handle_event(make_event(EventHover{true}));
            } else {
                made->handle_event(make_event(EventFocus{true}));
            }
            row += std::string(" ") + state;
        }
        EXPECT_EQ(colour_of(made, P::BorderTopColor), c.border) << row;
        EXPECT_EQ(colour_of(made->get_ring(), P::BorderTopColor), c.border) << row;
        EXPECT_EQ(colour_of(made, P::BackgroundColor), c.track) << row;
        EXPECT_EQ(colour_of(made->get_knob(), P::BackgroundColor), c.knob) << row;
    }
}

// Disabling removes the local cursor and turns focus off. The hover must reach neither the toggle
// nor its knob, so both are checked; enabling brings the cursor back and clears the knob's
// disabled style.
TEST_F(Toggle, ADisabledToggleIgnoresClicksAndHovers) {
    hostui::Toggle* made = toggle(ToggleSize::Small);
    made->set_enabled(false);
    EXPECT_EQ(local(made, P::Cursor), "");
    EXPECT_EQ(local(made, P::Focus), "none");
    made->get_base()->click();
    made->handle_event(make_event(EventHover{true}));
    EXPECT_FALSE(made->is_checked());
    EXPECT_FALSE(made->is_style_enabled("hover"));
    EXPECT_FALSE(made->get_knob()->is_style_enabled("hover"));
    EXPECT_TRUE(heard.empty());
    made->set_enabled(true);
    EXPECT_TRUE(made->get_knob()->is_style_enabled("disabled") == false);
    EXPECT_EQ(local(made, P::Cursor), "pointer");
}

// Each icon sits centred under one resting place of the knob. Left: 16 + 40 / 2 = 36, the same as
// 8 + 56 / 2. Right: 144 - 16 - 20 = 108, the same as 80 + 28.
TEST_F(Toggle, IconToggleDimsTheIconTheKnobLeft) {
    auto* made = toggle<IconToggle>("icons/Cont.svg", "icons/Keyboard.svg", ToggleSize::Large);
    // Reads the properties set on the icons themselves, so "(none)" means that no opacity was
    // written, which differs from a written "1".
    auto opacities = [&] {
        return local(made->get_left_icon(), P::Opacity) + "/" + local(made->get_right_icon(), P::Opacity);
    };
    EXPECT_EQ(dp(made->get_left_icon(), P::Width), 40);
    EXPECT_EQ(dp(made->get_left_icon(), P::Left), 16);
    EXPECT_EQ(dp(made->get_right_icon(), P::Right), 16);
    for (auto* icon : {made->get_left_icon(), made->get_right_icon()}) {
        EXPECT_EQ(colour_of(icon, P::ImageColor), get_theme_color(ThemeColor::White)) << "tinted through the image colour";
    }
    EXPECT_EQ(opacities(), "(none)/(none)") << "both at full opacity until the first change";
    // The toggle is already off, so this is no change and writes no opacity.
    made->set_checked(false);
    EXPECT_EQ(opacities(), "(none)/(none)");
    // The knob now covers the right icon, so the left one is dimmed. The click afterwards swaps
    // the two and is the one change that gets logged, as set_checked stays silent here.
    made->set_checked(true);
    EXPECT_EQ(opacities(), "0.5/1");
    made->get_base()->click();
    EXPECT_EQ(opacities(), "1/0.5");
    EXPECT_EQ(heard, (std::vector<bool>{false}));
}

TEST_F(Toggle, ACallbackMayRebuildTheMenu) {
    auto* made = toggle<IconToggle>("icons/Cont.svg", "icons/Keyboard.svg", ToggleSize::Large);
    // Runs after the fixture's own callback, so the state is logged before the elements go. The
    // toggle is removed while its click is still being handled; whatever follows the callbacks
    // must not rely on it, and the test itself does not use the pointer again.
    made->add_checked_callback([this](bool) { context.clear_resources(); });
    made->get_base()->click();
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_TRUE(root->get_children().empty());
}

// Theme-coloured inline text in markup.
class ThemeColouredText : public WidgetTest {};

TEST_F(ThemeColouredText, TheAttributeNamePicksTheColour) {
    // The tag has to be registered before markup that contains it is parsed; otherwise the cast
    // below would not find the custom element.
    register_custom_rml_elements();
    // Unlike the theme colours expected here, so a missing or unknown attribute visibly falls back
    // to the label's colour. The attribute's value plays no part, as the primary="anything" case
    // shows.
    const Color inherited{1, 2, 3, 255};
    struct Case {
        const char* markup;
        Color colour;
    } cases[] = {
        {"<recomp-color danger>x</recomp-color>", get_theme_color(ThemeColor::Danger)},
        {"<recomp-color primary=\"anything\">x</recomp-color>", get_theme_color(ThemeColor::Primary)},
        {"<recomp-color secondary>x</recomp-color>", get_theme_color(ThemeColor::Secondary)},
        {"<recomp-color warning>x</recomp-color>", get_theme_color(ThemeColor::Warning)},
        {"<recomp-color success>x</recomp-color>", get_theme_color(ThemeColor::Success)},
        {"<recomp-color other>x</recomp-color>", inherited},
        {"<recomp-color>x</recomp-color>", inherited},
    };
    for (const Case& c : cases) {
        auto* label = context.create_element<Label>(root, LabelStyle::Normal);
        label->set_color(inherited);
        // Passed on as markup. The label then has three children: the text "A ", the coloured
        // element at index 1 and the text " b".
        label->set_text_unsafe(std::string("A ") + c.markup + " b");
        // Brings the computed styles up to date before they are read.
        update();
        uidoc::Element* coloured = label->get_base()->child(1);
        ASSERT_NE(dynamic_cast<ElementColor*>(coloured), nullptr) << c.markup;
        EXPECT_EQ(coloured->computed()[P::Display].get_int(), uidoc::keyword::DisplayInline);
        const uidoc::Colour shown = coloured->computed().colour(P::Color);
        EXPECT_EQ((Color{shown.red, shown.green, shown.blue, shown.alpha}), c.colour) << c.markup;
    }
}

}  // namespace
}  // namespace hostui::test
