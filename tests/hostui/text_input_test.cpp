/*
 * Drives the text field widget the way a user would, with focus, typed characters and key presses
 * sent through the library context, and compares the widget's own text, styles and callbacks with
 * what the document's input element holds. Where a test focuses the field, it calls update() first
 * and reads results straight after each input. The callbacks write what they hear into a local
 * list, so one comparison checks their number, order and arguments together.
 */
#include <gtest/gtest.h>

#include "hostui/buttons.h"
#include "hostui/basic_elements.h"
#include "hostui/text_input.h"
#include "uidoc/form_controls.h"
#include "uidoc/input.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// The suite is named for the widget, which it hides here: hostui::TextInput.
class TextInput : public WidgetTest {
protected:
    // The cast is unchecked: it holds as long as the widget's base is an input element.
    static const uidoc::InputElement& field_of(const hostui::TextInput* input) {
        return *static_cast<const uidoc::InputElement*>(input->get_base());
    }
};

// The flag means visible. Both rounds store the same "abc", so the shown text may equal it in the
// visible round alone; the masked round must show something else.
TEST_F(TextInput, APasswordFieldMasksAndATextFieldDoesNot) {
    for (bool visible : {true, false}) {
        auto* input = context.create_element<hostui::TextInput>(root, visible);
        const std::string* type = input->get_base()->attribute("type");
        EXPECT_EQ(type != nullptr ? *type : "(none)", visible ? "(none)" : "password");
        input->set_text("abc");
        EXPECT_EQ(field_of(input).display_text() == "abc", visible);
        // 6.9 of padding and 1.1 of border add up to 8 dp. The tolerance absorbs float rounding.
        EXPECT_NEAR(dp(input, P::PaddingTop), 6.9f, 1e-5);
        EXPECT_NEAR(dp(input, P::BorderLeftWidth), 1.1f, 1e-5);
    }
}

// Each entry holds both the text passed in and the text the widget returns at that moment, so a
// callback run before the new text is stored would show up as a mismatch.
TEST_F(TextInput, EditsCallEveryCallbackOnceWithTheStoredText) {
    auto* input = context.create_element<hostui::TextInput>(root, true);
    std::vector<std::string> heard;
    for (const char* name : {"first", "second"}) {
        // The name is captured by value because the loop variable is gone by the time the
        // callbacks run.
        input->add_text_changed_callback([&heard, input, name](const std::string& text) {
            heard.push_back(std::string(name) + " " + text + " (stored " + input->get_text() + ")");
        });
    }
    update();
    input->focus();
    library.process_text_input("a");
    library.process_text_input("b");
    // Deleting "b" counts as an edit too: three edits with two callbacks give six entries, in
    // order of registration.
    library.process_key_down(uidoc::Key::Back, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first a (stored a)", "second a (stored a)", "first ab (stored ab)",
                                               "second ab (stored ab)", "first a (stored a)", "second a (stored a)"}));
    EXPECT_EQ(input->get_text(), "a");

    heard.clear();
    input->set_text("x<y>&z");
    EXPECT_EQ(input->get_text(), "x<y>&z");
    EXPECT_EQ(field_of(input).value(), "x<y>&z") << "unescaped, at once";
    EXPECT_TRUE(heard.empty()) << "set_text is silent";
    // Typing after set_text appends, so the caret must stand behind the new text, and the
    // callbacks must still be attached.
    library.process_text_input("!");
    EXPECT_EQ(heard, (std::vector<std::string>{"first x<y>&z! (stored x<y>&z!)", "second x<y>&z! (stored x<y>&z!)"}));
}

TEST_F(TextInput, TheFocusCallbackRunsBeforeTheBorderTurnsPrimary) {
    auto* input = context.create_element<hostui::TextInput>(root, true);
    std::vector<std::string> heard;
    // Reads the border while the callback runs, so it sees the colour from before the change: dim
    // on the way in, primary on the way out.
    input->set_focus_callback([&](bool active) {
        heard.push_back((active ? "in, border " : "out, border ") +
                        describe(colour_of(input, P::BorderTopColor)));
    });
    const std::string dim = describe(get_theme_color(ThemeColor::TextA50));
    const std::string primary = describe(get_theme_color(ThemeColor::Primary));
    update();
    input->focus();
    EXPECT_EQ(colour_of(input, P::BorderTopColor), get_theme_color(ThemeColor::Primary));
    input->blur();
    EXPECT_EQ(colour_of(input, P::BorderTopColor), get_theme_color(ThemeColor::TextA50));
    EXPECT_EQ(heard, (std::vector<std::string>{"in, border " + dim, "out, border " + primary}));
}

TEST_F(TextInput, UpAndDownLeaveTheFieldLeftAndRightMoveTheCaret) {
    auto* column = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_as_navigation_container(NavigationType::Vertical);
    auto* above = context.create_element<Button>(column, "Above", ButtonStyle::Primary, 48);
    // Neighbours at both sides, which Left and Right would reach if the field
    // let them go.
    auto* row = context.create_element<Container>(column, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    row->set_as_navigation_container(NavigationType::Horizontal);
    context.create_element<Button>(row, "L", ButtonStyle::Primary, 48);
    auto* input = context.create_element<hostui::TextInput>(row, true);
    context.create_element<Button>(row, "R", ButtonStyle::Primary, 48);
    auto* below = context.create_element<Button>(column, "Below", ButtonStyle::Primary, 48);
    input->set_text("abc");
    update();
    struct Case {
        uidoc::Key key;
        Element* to;
        std::size_t caret;
    } cases[] = {
        {uidoc::Key::Up, above, 3},
        {uidoc::Key::Down, below, 3},
        {uidoc::Key::Left, input, 2},
        {uidoc::Key::Right, input, 3},
    };
    for (const Case& c : cases) {
        input->focus();
        // Puts the caret at 3 whatever the case before left behind. From there Left gives 2, while
        // Right has nowhere to go and stays at 3 without giving up focus.
        library.process_key_down(uidoc::Key::End, 0);
        library.process_key_down(c.key, 0);
        EXPECT_EQ(context.get_focused_element(), c.to) << "key " << static_cast<int>(c.key);
        EXPECT_EQ(field_of(input).caret(), c.caret) << "key " << static_cast<int>(c.key);
    }
}

}  // namespace
}  // namespace hostui::test
