#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hostui/basic_elements.h"
#include "hostui/clickable.h"
#include "hostui/slider.h"
#include "uidoc/input.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// A percentage a widget set for the property; NaN when it set none.
float percent(const Element* element, P property) {
    const uidoc::Property* value = element->get_base()->local_property(property);
    return value != nullptr && value->unit == uidoc::Unit::Percent ? value->get_float()
                                                                   : std::numeric_limits<float>::quiet_NaN();
}

// The suite is named for the widget, which it hides here: hostui::Slider.
class Slider : public WidgetTest {
protected:
    hostui::Slider* slider(SliderType type = SliderType::Number) {
        auto* made = context.create_element<hostui::Slider>(root, type);
        made->set_width(300, Unit::Px);
        made->add_value_changed_callback([this](double value) { heard.push_back(value); });
        return made;
    }
    std::string label_of(hostui::Slider* made) {
        update();
        return content_of(*made->get_value_label()->get_base());
    }
    // The window position of a fraction of the track, at its middle height.
    std::pair<int, int> on_track(hostui::Slider* made, double fraction) {
        const uidoc::Box& box = made->get_area()->get_base()->box();
        return {static_cast<int>(std::lround(box.left + fraction * box.width)),
                static_cast<int>(box.top + box.height / 2)};
    }

    std::vector<double> heard;
};

TEST_F(Slider, LabelFormats) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        SliderType type;
        int precision;
        double value;
        std::string label;
    } cases[] = {
        {SliderType::Percent, 0, 12.7, "12%"},
        {SliderType::Percent, 0, 99.9, "99%"},
        {SliderType::Integer, 0, -3.9, "-3"},
        {SliderType::Number, 2, 0.5, "0.50"},
        // A negative precision is none given: the print's six decimals.
        {SliderType::Number, -3, 2.25, "2.250000"},
        // Beyond what an int holds, or no number: a fixed answer.
        {SliderType::Integer, 0, 1e12, "2147483647"},
        {SliderType::Percent, 0, -1e12, "-2147483648%"},
        {SliderType::Integer, 0, nan, "0"},
        // The label's buffer bounds the text, whatever the precision.
        {SliderType::Number, 1000, 1, "1." + std::string(29, '0')},
        // ... also where rounding at a 32nd decimal would carry into the
        // text kept: the digits are those of the precision asked for.
        {SliderType::Number, 1000, 0x1.46cfecf8fb876p-2, "0.31915254850071705927661014356"},
        {SliderType::Number, 2, 1e40, "1000000000000000030378602842700"},
    };
    for (const Case& c : cases) {
        hostui::Slider* made = slider(c.type);
        made->set_precision(c.precision);
        made->set_value(c.value);
        EXPECT_EQ(label_of(made), c.label) << c.value << " with precision " << c.precision;
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(Slider, ANewSliderShowsFiftyHalfway) {
    hostui::Slider* made = slider();
    EXPECT_EQ(made->get_value(), 50);
    EXPECT_EQ(label_of(made), "50");
    EXPECT_EQ(percent(made->get_handle(), P::Left), 50);
    EXPECT_EQ(percent(made->get_fill(), P::Width), 50);
    EXPECT_EQ(std::get<double>(made->get_input_value()), 50);
    EXPECT_EQ(made->get_value_label()->get_base()->local_property(P::FontFamily)->get_string(), "Luckiest Guy");
    EXPECT_EQ(local(made, P::NavLeft), "none") << "left and right stay with the slider";
    EXPECT_EQ(local(made, P::NavRight), "none");
    EXPECT_EQ(local(made, P::NavUp), "auto");
}

TEST_F(Slider, StoredValuesRoundToTheStepFromZeroAndAreNotClamped) {
    struct Case {
        double step, set, stored, handle;
    } cases[] = {
        {5, 12.4, 10, 10},   {5, 12.5, 15, 15},  {5, -12.5, -15, 0}, {0.1, 0.25, 0.3, 0.3},
        {0, 12.345, 12.345, 12.345}, {10, 150, 150, 100},
    };
    for (const Case& c : cases) {
        hostui::Slider* made = slider();
        made->set_step_value(c.step);
        made->set_value(c.set);
        EXPECT_DOUBLE_EQ(made->get_value(), c.stored) << "step " << c.step << ", " << c.set;
        EXPECT_NEAR(percent(made->get_handle(), P::Left), c.handle, 1e-4) << "step " << c.step << ", " << c.set;
    }
    // Each input value alternative is a silent set.
    hostui::Slider* made = slider();
    for (const auto& [value, expected] : std::vector<std::pair<ElementValue, double>>{
             {std::uint32_t{7}, 7}, {2.5f, 2.5}, {40.0, 40}, {std::monostate{}, 40}}) {
        made->set_input_value(value);
        EXPECT_EQ(made->get_value(), expected);
    }
    EXPECT_TRUE(heard.empty());

    // The range alone redraws nothing until the value is set again.
    made->set_max_value(200);
    EXPECT_EQ(percent(made->get_handle(), P::Left), 40);
    made->set_value(50);
    EXPECT_EQ(percent(made->get_handle(), P::Left), 25);
}

TEST_F(Slider, PressesAndDragsFollowThePointer) {
    hostui::Slider* made = slider();
    made->set_min_value(1);
    made->set_step_value(2);
    update();
    // The left edge: 1 before rounding, 2 after (the step counts from 0).
    auto [x, y] = on_track(made, 0);
    library.process_mouse_move(x, y, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    EXPECT_EQ(made->get_value(), 2);
    EXPECT_EQ(heard, (std::vector<double>{2}));
    EXPECT_EQ(context.get_focused_element(), made);

    // Across the track, one callback per new multiple of the step.
    made->set_min_value(0);
    made->set_step_value(10);
    made->set_value(50);
    update();
    heard.clear();
    std::tie(x, y) = on_track(made, 0);
    library.process_mouse_move(x, y, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    for (int step = 1; step <= 220; ++step) {
        library.process_mouse_move(x + step, y, 0);
    }
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    EXPECT_EQ(heard, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

// The press's place along the area, worked out in double: the area's left
// edge lies in a lower binade than the pointer, so a float difference would
// round it. The range does not start at 0.
TEST_F(Slider, APressTakesTheValueOfItsPlaceAlongTheRange) {
    auto* made = context.create_element<hostui::Slider>(root, SliderType::Number);
    made->set_width(400, Unit::Px);
    made->set_margin_left(20.7f, Unit::Px);
    made->add_value_changed_callback([this](double value) { heard.push_back(value); });
    made->set_min_value(20);
    made->set_max_value(70);
    made->set_value(20);  // the handle at the left end, away from the presses
    update();
    const float left = made->get_area()->get_absolute_left();
    const double width = made->get_area()->get_client_width();
    ASSERT_GT(width, 200);
    // The first whole-pixel place, well clear of the handle, whose offset a
    // float subtraction would round.
    int x = static_cast<int>(left) + 40;
    while (static_cast<double>(static_cast<float>(x) - left) == static_cast<double>(x) - left) {
        ASSERT_LT(x, left + width - 1) << "no place tells the two subtractions apart";
        ++x;
    }
    const double expected = 20 + (70 - 20) * ((static_cast<double>(x) - left) / width);
    const uidoc::Box& area = made->get_area()->get_base()->box();
    library.process_mouse_move(x, static_cast<int>(area.top + area.height / 2), 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    EXPECT_EQ(made->get_value(), expected);
    EXPECT_EQ(heard, std::vector<double>{expected});
    // Handle and fill at the value's share of the range from its minimum.
    const auto share = static_cast<float>((expected - 20) / (70 - 20) * 100);
    EXPECT_FLOAT_EQ(percent(made->get_handle(), P::Left), share);
    EXPECT_FLOAT_EQ(percent(made->get_fill(), P::Width), share);
}

TEST_F(Slider, APressOnTheHandleOnlyFocuses) {
    hostui::Slider* made = slider();
    update();
    // Off the handle's centre, where a press on the track would move the value.
    const uidoc::Box& handle = made->get_handle()->get_base()->box();
    library.process_mouse_move(static_cast<int>(handle.left + handle.width - 3), static_cast<int>(handle.top + 5), 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    EXPECT_EQ(made->get_value(), 50);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(context.get_focused_element(), made);
}

TEST_F(Slider, AnEmptyRangeOrANarrowTrackIgnoresThePointer) {
    struct Case {
        const char* row;
        double min, max;
        bool no_width;
        float handle;
    } cases[] = {
        {"equal ends", 5, 5, false, 0},
        {"reversed", 100, 0, false, 0},
        {"no width", 0, 100, true, 50},
    };
    for (const Case& c : cases) {
        hostui::Slider* made = slider();
        made->set_min_value(c.min);
        made->set_max_value(c.max);
        made->set_value(50.5);
        if (c.no_width) {
            made->get_area()->set_max_width(0, Unit::Px);
        }
        update();
        heard.clear();
        const uidoc::Box& area = made->get_area()->get_base()->box();
        library.process_mouse_move(static_cast<int>(area.left + 1), static_cast<int>(area.top + area.height / 2), 0);
        library.process_mouse_button_down(uidoc::MouseLeft, 0);
        library.process_mouse_move(static_cast<int>(area.left + 60), static_cast<int>(area.top), 0);
        library.process_mouse_button_up(uidoc::MouseLeft, 0);
        EXPECT_EQ(made->get_value(), 50.5) << c.row;
        EXPECT_TRUE(heard.empty()) << c.row;
        EXPECT_NEAR(percent(made->get_handle(), P::Left), c.handle, 0.5) << c.row;
        root->remove_child(made, true);
    }
}

TEST_F(Slider, LeftAndRightStepWithinTheRange) {
    struct Case {
        double step, start;
        std::vector<uidoc::Key> keys;
        std::vector<double> heard;
        double end;
    } cases[] = {
        {10, 95, {uidoc::Key::Right, uidoc::Key::Right}, {100}, 100},
        {10, 5, {uidoc::Key::Left, uidoc::Key::Left}, {0}, 0},
        {10, 50, {uidoc::Key::Left, uidoc::Key::Right, uidoc::Key::Right}, {40, 50, 60}, 60},
        {0, 50, {uidoc::Key::Left, uidoc::Key::Right}, {}, 50},
    };
    for (const Case& c : cases) {
        // Neighbours at both sides, which Left and Right would reach if the
        // slider let them go.
        auto* row = context.create_element<Container>(root, FlexDirection::Row, JustifyContent::FlexStart, 0u);
        row->set_as_navigation_container(NavigationType::Horizontal);
        auto neighbour = [&] {
            auto* box = context.create_element<Element>(row);
            box->enable_focus();
            box->set_width(20, Unit::Px);
            box->set_height(20, Unit::Px);
        };
        neighbour();
        auto* made = context.create_element<hostui::Slider>(row, SliderType::Number);
        neighbour();
        made->add_value_changed_callback([this](double value) { heard.push_back(value); });
        made->set_value(c.start);  // before the step, which would round it
        made->set_step_value(c.step);
        update();
        made->focus();
        heard.clear();
        for (uidoc::Key key : c.keys) {
            library.process_key_down(key, 0);
        }
        EXPECT_EQ(heard, c.heard) << "step " << c.step << " from " << c.start;
        EXPECT_EQ(made->get_value(), c.end);
        EXPECT_EQ(context.get_focused_element(), made) << "the focus stays";
        root->remove_child(row, true);
    }
}

TEST_F(Slider, HandleColoursFollowFocusAndEnable) {
    const Color plain{230, 232, 236, 255};
    hostui::Slider* made = slider();
    std::vector<bool> focus_heard;
    made->set_focus_callback([&](bool active) { focus_heard.push_back(active); });
    auto handle_colour = [&] { return colour_of(made->get_handle(), P::BackgroundColor); };
    update();
    EXPECT_EQ(handle_colour(), plain);

    made->focus();
    set_time_ms(0);
    update();
    EXPECT_EQ(handle_colour(), get_theme_color(ThemeColor::SecondaryL));
    set_time_ms(375);
    update();
    EXPECT_EQ(handle_colour(), get_theme_color(ThemeColor::Secondary));

    made->blur();
    update();
    EXPECT_EQ(handle_colour(), plain);
    EXPECT_EQ(focus_heard, (std::vector<bool>{true, false}));

    made->set_enabled(false);
    EXPECT_EQ(handle_colour(), get_theme_color(ThemeColor::BW25));
    EXPECT_EQ(local(made, P::Focus), "none");
    made->focus();
    EXPECT_NE(context.get_focused_element(), made);
    // Disabled while focused: no stepping either.
    made->set_enabled(true);
    made->set_step_value(10);
    made->focus();
    made->set_enabled(false);
    library.process_key_down(uidoc::Key::Right, 0);
    EXPECT_EQ(made->get_value(), 50);
    update();
    EXPECT_EQ(handle_colour(), get_theme_color(ThemeColor::BW25));
}

}  // namespace
}  // namespace hostui::test
