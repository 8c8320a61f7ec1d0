/*
 * Drives a radio widget through clicks, setters, typed values, navigation, keys, disabling and
 * focus, and checks what its options then show. The tests build the widget with one fixture
 * helper, which hooks two callbacks up to a shared list of strings. That list separates a
 * selection made by the user, which must notify, from a change made by code or a mere move of
 * focus, which must not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hostui/buttons.h"
#include "hostui/radio.h"
#include "uidoc/input.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// The suite is named for the widget, which it hides here: hostui::Radio.
class Radio : public WidgetTest {
protected:
    // Without a parent the Radio hangs off the fixture's root; the arrow key test passes its own
    // column instead. The callbacks are added after the options, so heard covers only what happens
    // from then on.
    hostui::Radio* radio_with(std::initializer_list<const char*> texts, Element* parent = nullptr) {
        auto* radio = context.create_element<hostui::Radio>(parent != nullptr ? parent : root);
        for (const char* text : texts) {
            radio->add_option(text);
        }
        // Two callbacks with different words show that both run, and in the order they were added:
        // a click on the second option must give "first 1", then "second 1".
        radio->add_index_changed_callback([this](std::uint32_t i) { heard.push_back("first " + std::to_string(i)); });
        radio->add_index_changed_callback([this](std::uint32_t i) { heard.push_back("second " + std::to_string(i)); });
        return radio;
    }
    // "checked" of each option, as 0 and 1.
    static std::string checks(const hostui::Radio* radio) {
        // One character per option in row order, so "010" means that the middle one of three is
        // checked, and a string without a 1 means that none is.
        std::string marks;
        for (const RadioOption* option : radio->get_options()) {
            marks += option->is_style_enabled("checked") ? '1' : '0';
        }
        return marks;
    }

    // Grows over a whole test, so a test that has already caused a notification must clear it
    // before checking that a later step is silent.
    std::vector<std::string> heard;
};

TEST_F(Radio, ClicksSelectFocusAndNotifyOnceSettersStaySilent) {
    hostui::Radio* radio = radio_with({"Off", "On"});
    const std::vector<RadioOption*>& options = radio->get_options();
    EXPECT_EQ(checks(radio), "10");
    EXPECT_EQ(radio->get_index(), 0u);
    EXPECT_TRUE(options[0]->is_primary_focus());
    EXPECT_TRUE(heard.empty()) << "the first option is selected without a callback";
    update();
    EXPECT_EQ(content_of(*options[1]->get_base()), "On");
    EXPECT_EQ(colour_of(options[0], P::Color), (Color{210, 255, 100, 255})) << "the checked colour";
    EXPECT_EQ(colour_of(options[1], P::Color), (Color{90, 180, 80, 255})) << "the pill's resting colour";

    // The click goes to the option's base element, yet the focus is expected on the option itself.
    options[1]->get_base()->click();
    EXPECT_EQ(context.get_focused_element(), options[1]);
    EXPECT_EQ(checks(radio), "01");
    EXPECT_FALSE(options[0]->is_primary_focus());
    EXPECT_TRUE(options[1]->is_primary_focus());
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"}));
    heard.clear();
    options[1]->get_base()->click();
    EXPECT_TRUE(heard.empty()) << "the same option again";

    radio->set_selected_index(0);
    EXPECT_EQ(checks(radio), "10");
    // The index is stored as given, not clamped to the two options: the value reads back as 5
    // while the marks become "00".
    radio->set_selected_index(5);
    EXPECT_EQ(checks(radio), "00") << "an index beyond the options selects none";
    EXPECT_EQ(std::get<std::uint32_t>(radio->get_input_value()), 5u);
    EXPECT_TRUE(heard.empty()) << "setters are silent";
}

TEST_F(Radio, InputValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A row gives the value to set, then the index and the marks it must lead to. Fractions drop
    // towards zero (0.99 gives 0), while NaN and 1e30, which no index can hold, also give 0. Minus
    // one becomes the largest 32-bit index, which matches no option, hence "000".
    struct Case {
        const char* row;
        ElementValue value;
        std::uint32_t index;
        const char* marks;
    } cases[] = {
        {"uint32", std::uint32_t{2}, 2, "001"},
        {"float truncated", 1.9f, 1, "010"},
        {"double truncated", 0.99, 0, "100"},
        {"NaN", nan, 0, "100"},
        {"huge", 1e30, 0, "100"},
        {"negative wraps", -1.0, 0xFFFFFFFFu, "000"},
        {"empty keeps the index", std::monostate{}, 1, "010"},
    };
    hostui::Radio* radio = radio_with({"A", "B", "C"});
    for (const Case& c : cases) {
        // Starting again from 1 keeps the rows independent: a row that expects 0 can't pass on a
        // leftover value, and the empty value has a non-zero index to keep.
        radio->set_index_internal(1, false, false);
        radio->set_input_value(c.value);
        EXPECT_EQ(radio->get_index(), c.index) << c.row;
        EXPECT_EQ(checks(radio), c.marks) << c.row;
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(Radio, NavigationTargetsReachTheEndsAndNeighboursLinkUp) {
    hostui::Radio* radio = radio_with({"A", "B", "C"});
    auto* other = context.create_element<Element>(root);
    const std::vector<RadioOption*>& options = radio->get_options();
    // A link to an element is stored as its id with "#" in front, the form the expected values
    // below are built in.
    auto target = [](const Element* element) { return "#" + element->get_id(); };
    auto nav = [&](P property) {
        std::vector<std::string> values;
        for (const RadioOption* option : options) {
            values.push_back(local(option, property));
        }
        return values;
    };
    // Neighbours, and "auto" (from the options' focus set-up) at the ends.
    EXPECT_EQ(nav(P::NavRight), (std::vector<std::string>{target(options[1]), target(options[2]), "auto"}));
    EXPECT_EQ(nav(P::NavLeft), (std::vector<std::string>{"auto", target(options[0]), target(options[1])}));

    // The options form a horizontal row, so Up and Down must reach all three, while Right concerns
    // only the last option and Left only the first. The links between neighbours must survive
    // these calls.
    radio->set_nav(NavDirection::Up, *other);
    radio->set_nav_manual(NavDirection::Down, ".below");
    radio->set_nav(NavDirection::Right, *other);
    radio->set_nav_none(NavDirection::Left);
    const std::string o = target(other);
    EXPECT_EQ(nav(P::NavUp), (std::vector<std::string>{o, o, o}));
    EXPECT_EQ(nav(P::NavDown), (std::vector<std::string>{".below", ".below", ".below"}));
    EXPECT_EQ(nav(P::NavRight), (std::vector<std::string>{target(options[1]), target(options[2]), o}));
    EXPECT_EQ(nav(P::NavLeft), (std::vector<std::string>{"none", target(options[0]), target(options[1])}));
    EXPECT_EQ(local(radio, P::NavUp), o) << "the Radio keeps the setting itself";
    EXPECT_EQ(local(radio, P::NavLeft), "none");

    // An empty Radio only sets its own.
    auto* empty = context.create_element<hostui::Radio>(root);
    empty->set_nav_auto(NavDirection::Up);
    EXPECT_EQ(local(empty, P::NavUp), "auto");
}

TEST_F(Radio, ArrowKeysEnterAtTheSelectedOptionAndMoveAlongTheRow) {
    auto* column = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_as_navigation_container(NavigationType::Vertical);
    auto* above = context.create_element<Button>(column, "Above", ButtonStyle::Primary, 48);
    hostui::Radio* radio = radio_with({"A", "B", "C"}, column);
    // Selecting the middle option makes the entry by Down telling: landing on options[1] can't be
    // confused with simply taking the first option.
    radio->set_selected_index(1);
    const std::vector<RadioOption*>& options = radio->get_options();
    update();
    struct Case {
        Element* from;
        uidoc::Key key;
        Element* to;
    } cases[] = {
        {above, uidoc::Key::Down, options[1]},
        {options[1], uidoc::Key::Right, options[2]},
        {options[1], uidoc::Key::Left, options[0]},
        {options[0], uidoc::Key::Up, above},
    };
    for (const Case& c : cases) {
        // Focus is placed afresh for each row, so no row depends on where the previous key led.
        c.from->focus();
        library.process_key_down(c.key, 0);
        EXPECT_EQ(context.get_focused_element(), c.to) << "key " << static_cast<int>(c.key);
    }
    EXPECT_TRUE(heard.empty()) << "moving the focus selects nothing";
}

// The selected option of a disabled Radio (a setting another one locks)
// keeps the checked colour and fades less than the others, so the value it
// is locked to stays visible.
TEST_F(Radio, DisablingTheRadioDisablesEveryOptionAndKeepsTheValueVisible) {
    hostui::Radio* radio = radio_with({"A", "B", "C"});
    radio->set_enabled(false);
    for (const RadioOption* option : radio->get_options()) {
        // Nothing was selected explicitly, so the selected option is the first one, as it is for
        // any Radio that has just been filled.
        const bool selected = option == radio->get_options()[0];
        EXPECT_TRUE(option->is_style_enabled("disabled"));
        EXPECT_EQ(colour_of(option, P::Color), selected ? (Color{210, 255, 100, 255}) : (Color{90, 180, 80, 255}));
        EXPECT_EQ(local(option, P::Opacity), selected ? "0.8" : "0.5");
        EXPECT_EQ(local(option, P::Focus), "none");
        // An empty string here means that the option has no cursor of its own while disabled;
        // enabling it must bring "pointer" back.
        EXPECT_EQ(local(option, P::Cursor), "");
    }
    radio->set_enabled(true);
    for (const RadioOption* option : radio->get_options()) {
        EXPECT_FALSE(option->is_style_enabled("disabled"));
        EXPECT_EQ(local(option, P::Focus), "auto");
        EXPECT_EQ(local(option, P::Cursor), "pointer");
    }
}

TEST_F(Radio, AFocusedOptionPulsesAndTellsTheOwner) {
    hostui::Radio* radio = radio_with({"A", "B"});
    std::vector<bool> focus_heard;
    radio->set_focus_callback([&](bool active) { focus_heard.push_back(active); });
    // The second option is focused but not selected, so the colour it must return to is the
    // resting one, not the checked one.
    RadioOption* option = radio->get_options()[1];
    update();

    option->focus();
    // The clock is set by hand because the focus colour depends on time: the lighter theme colour
    // is due at 0 ms and the plain one at 375 ms.
    set_time_ms(0);
    update();
    EXPECT_EQ(colour_of(option, P::Color), get_theme_color(ThemeColor::SecondaryL));
    set_time_ms(375);
    update();
    EXPECT_EQ(colour_of(option, P::Color), get_theme_color(ThemeColor::Secondary));

    radio->get_options()[0]->focus();
    update();
    EXPECT_EQ(colour_of(option, P::Color), (Color{90, 180, 80, 255})) << "no focus look once focus left";
    // The option's own report, plus the Radio's as it joins the focus chain.
    EXPECT_EQ(focus_heard, (std::vector<bool>{true, true, false, true}));
}

}  // namespace
}  // namespace hostui::test
