/*
 * Drives a select widget by clicks, keys and hand-sent events, and checks that its index, the
 * marks on its options, the library's own select beneath it and its change callbacks fit together.
 * The shared helper builds the widget under the root with two callbacks that append to heard, so
 * that list shows what ran and in which order. The widget follows the native element's Change
 * event, while the caret catches up at the next update().
 */
#include <gtest/gtest.h>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/select.h"
#include "uidoc/form_controls.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// The suite is named for the widget, which it hides here: hostui::Select.
class Select : public WidgetTest {
protected:
    hostui::Select* select(std::vector<SelectOption> options, std::string selected) {
        auto* made = context.create_element<hostui::Select>(root, std::move(options), std::move(selected));
        made->add_change_callback([this](SelectOption& option, int index) {
            heard.push_back("first " + option.text + " " + std::to_string(index));
        });
        made->add_change_callback([this](SelectOption& option, int index) {
            heard.push_back("second " + option.text + " " + std::to_string(index));
        });
        return made;
    }
    // One character per option, in order. It is 1 only when the option's own flag and its active
    // style are both on, so a half-marked option reads as 0.
    static std::string marks(const hostui::Select* made) {
        std::string text;
        for (const Option* option : made->get_option_elements()) {
            text += option->is_active() && option->is_style_enabled("active") ? '1' : '0';
        }
        return text;
    }
    static uidoc::SelectElement& native(hostui::Select* made) {
        return *static_cast<uidoc::SelectElement*>(made->get_base());
    }
    // Takes the first value of the first Rotate primitive. No transform, or one without a
    // rotation, counts as 0, so a caret never turned and one turned back compare equal.
    static float rotation_of(const Element* element) {
        const uidoc::TransformPtr transform = element->get_transform();
        if (transform != nullptr) {
            for (const uidoc::TransformPrimitive& primitive : transform->primitives) {
                if (primitive.kind == uidoc::TransformPrimitive::Kind::Rotate) {
                    return primitive.values[0];
                }
            }
        }
        return 0;
    }

    std::vector<std::string> heard;
};

// When options share the selected value, all of them are marked but the index names the last: for
// "x", marks 110 and index 1. An empty selection matches nothing, not even the option whose value
// is empty. With no match the index is -1 and the native value is empty, not the value asked for.
TEST_F(Select, TheSelectedValueMarksItsOptions) {
    struct Case {
        const char* row;
        std::vector<SelectOption> options;
        std::string selected;
        int index;
        std::string marks;
    } cases[] = {
        {"empty list", {}, "a", -1, ""},
        {"empty value", {{"None", "", 0}, {"B", "b", 0}}, "", -1, "00"},
        {"one match", {{"A", "a", 0}, {"B", "b", 2}}, "b", 1, "01"},
        {"two with one value", {{"A", "x", 0}, {"B", "x", 0}, {"C", "c", 0}}, "x", 1, "110"},
        {"no match", {{"A", "a", 0}}, "z", -1, "0"},
    };
    for (const Case& c : cases) {
        hostui::Select* made = select(c.options, c.selected);
        EXPECT_EQ(made->get_selected_index(), c.index) << c.row;
        EXPECT_EQ(marks(made), c.marks) << c.row;
        EXPECT_EQ(native(made).option_count(), c.options.size()) << c.row;
        EXPECT_EQ(native(made).value(), c.index >= 0 ? c.selected : "") << c.row;
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(Select, TheWrapperHoldsTheSelectItsRingAndTheCaret) {
    hostui::Select* made = select({{"A", "a", 0}}, "a");
    Element* wrapper = made->get_wrapper();
    EXPECT_EQ(wrapper->get_parent(), root);
    EXPECT_EQ(made->get_parent(), wrapper);
    EXPECT_EQ(made->get_base()->parent(), wrapper->get_base());
    ASSERT_EQ(wrapper->get_children().size(), 3u);
    EXPECT_NE(dynamic_cast<FocusBorder*>(wrapper->get_children()[1]), nullptr);
    EXPECT_EQ(wrapper->get_children()[2], made->get_caret());
    const uidoc::Property* arrow = native(made).part("selectarrow")->local_property(P::Display);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->get_int(), uidoc::keyword::DisplayNone) << "the caret stands for the library's arrow";

    made->focus();
    EXPECT_TRUE(wrapper->is_style_enabled("focus")) << "the ring follows the wrapper";
    EXPECT_EQ(colour_of(made, P::BorderTopColor), get_theme_color(ThemeColor::ElevatedBorderHard));
    made->blur();
    EXPECT_FALSE(wrapper->is_style_enabled("focus"));
    made->set_enabled(false);
    const Color border = get_theme_color(ThemeColor::ElevatedBorder);
    // Disabled, the border keeps its colour and a quarter of its alpha, rounded down: 255 would
    // become 63.
    EXPECT_EQ(colour_of(made, P::BorderTopColor), (Color{border.r, border.g, border.b, std::uint8_t(border.a >> 2)}));
    EXPECT_EQ(colour_of(made, P::Color), get_theme_color_with_alpha(ThemeColor::TextDim, 128));

    // The page goes, the select with it.
    root->clear_children();
}

// B and C share the value 2, so a click on B is resolved to the last option holding it, C: marks
// 011, index 2, tag 7.
TEST_F(Select, ChoicesMarkAndNotifyUnknownValuesOnlyUnmark) {
    hostui::Select* made = select({{"A", "1", 0}, {"B", "2", 0}, {"C", "2", 7}}, "1");
    int tag = -1;
    made->add_change_callback([&tag](SelectOption& option, int) { tag = option.tag; });
    update();
    made->get_base()->click();
    ASSERT_TRUE(native(made).is_open());
    made->get_option_elements()[1]->get_base()->click();
    EXPECT_FALSE(native(made).is_open());
    EXPECT_EQ(marks(made), "011");
    EXPECT_EQ(made->get_selected_index(), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first C 2", "second C 2"})) << "the later option of the value";
    EXPECT_EQ(tag, 7) << "the option's record, carried along";

    heard.clear();
    // Imitates a change to a value that no option has. The marks go, but the index stays at 2 and
    // no callback runs, so marks and index can disagree afterwards.
    made->get_base()->set_attribute("value", "9");
    made->get_base()->dispatch_event(uidoc::EventId::Change, {{"value", std::string("9")}});
    EXPECT_EQ(marks(made), "000");
    EXPECT_EQ(made->get_selected_index(), 2);
    EXPECT_TRUE(heard.empty());
}

// Down belongs to the navigation container while the select is closed and to the select while it
// is open. The element below gives the closed case somewhere to go.
TEST_F(Select, ArrowKeysLeaveAClosedSelectAndChooseInAnOpenOne) {
    auto* column = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_as_navigation_container(NavigationType::Vertical);
    hostui::Select* made = context.create_element<hostui::Select>(
        column, std::vector<SelectOption>{{"A", "a", 0}, {"B", "b", 0}}, "a");
    made->add_change_callback([this](SelectOption& option, int) { heard.push_back(option.text); });
    auto* below = context.create_element<Element>(column);
    below->enable_focus();
    below->set_height(20, Unit::Px);
    update();

    made->focus();
    library.process_key_down(uidoc::Key::Down, 0);
    EXPECT_EQ(context.get_focused_element(), below) << "closed: the focus moves on";
    EXPECT_EQ(made->get_selected_index(), 0) << "and the choice stays";

    // The first Down moved the focus to the element below, so it has to come back before the box
    // is opened.
    made->focus();
    made->get_base()->click();
    library.process_key_down(uidoc::Key::Down, 0);
    EXPECT_EQ(context.get_focused_element(), made) << "open: the key is the select's";
    // One Down in the open box chooses at once, from 0 to 1, and runs the callback without a
    // confirming key.
    EXPECT_EQ(made->get_selected_index(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"B"}));
}

TEST_F(Select, TheCaretTurnsWhileTheBoxIsOpen) {
    hostui::Select* made = select({{"A", "a", 0}, {"B", "b", 0}}, "a");
    update();
    EXPECT_EQ(rotation_of(made->get_caret()), 0);
    made->get_base()->click();
    EXPECT_EQ(rotation_of(made->get_caret()), 0) << "seen at the next frame";
    update();
    EXPECT_EQ(rotation_of(made->get_caret()), 180);
    // Another frame with the box still open must leave 180: an angle added at each frame would
    // read 360 here.
    update();
    EXPECT_EQ(rotation_of(made->get_caret()), 180);
    made->get_base()->click();
    update();
    EXPECT_EQ(rotation_of(made->get_caret()), 0);
}

TEST_F(Select, HoveringAnOptionPrintsItsTextOnEnterAndLeave) {
    hostui::Select* made = select({{"Alpha", "a", 0}, {"Beta", "b", 0}}, "a");
    update();
    made->get_base()->click();
    update();
    Option* alpha = made->get_option_elements()[0];
    const uidoc::Box& box = alpha->get_base()->box();
    ASSERT_GT(box.height, 0);
    ::testing::internal::CaptureStdout();
    library.process_mouse_move(static_cast<int>(box.left + 20), static_cast<int>(box.top + box.height / 2), 0);
    const bool hovered = alpha->is_style_enabled("hover");
    library.process_mouse_move(390, 290, 0);
    // The capture ends before the checks below, since gtest prints failures to stdout too and they
    // would be swallowed.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Option hovered: Alpha\nOption hovered: Alpha\n");
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(alpha->is_style_enabled("hover"));
}

}  // namespace
}  // namespace hostui::test
