/*
 * Drives an options page through its widgets and events and compares what it shows with what a
 * config store holds. The fixture fills two stores with the same options: one stages edits until
 * they are applied and saved, the other has no apply step. Changes travel both ways. A widget edit
 * reaches the store at once, while a change made on the store reaches the page at the next
 * update(), when the page takes the store's notifications. So the tests call update() between
 * changing a store and reading the widgets.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hostui/buttons.h"
#include "hostui/radio.h"
#include "hostui/slider.h"
#include "hostui/text_input.h"
#include "hostui/widget_fixture.h"
#include "menus/options_page.h"
#include "recomp/app_folders.h"
#include "support/temp_folder.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;
using recomp::config::Config;
using recomp::config::ConfigValue;

// A store with one option of each kind, the first hidden, one without a name.
void add_options(Config& config) {
    // The hidden option comes first, so a page that skipped it would shift the later rows by one
    // and the checks by position would fail.
    config.add_bool_option("secret", "Secret", "Never shown.", false, true);
    config.add_bool_option("rumble", "Rumble", "Shakes the pad.", true);
    // The values have gaps, so a value and its position differ: value 2 is choice 1 and value 5 is
    // choice 2. The bold tag in the description is what the markup test looks for.
    config.add_enum_option("speed", "Speed", "How <b>fast</b>.",
                           {{0, "Slow", "Slow"}, {2, "Fast", "Fast"}, {5, "Blazing", "Blazing!"}}, 2);
    config.add_percent_option("volume", "Volume", "Loudness.", 40);
    // The second argument is the name, empty here. 20, 240, 1 and 60 come back as the slider's
    // minimum, maximum, step and value.
    config.add_number_option("rate", "", "The manual rate.", 20, 240, 1, 0, false, 60);
    config.add_string_option("nick", "Nickname", "Shown to others.", "fen");
}

// Pages are handed a pointer to one of these stores, so a store has to stay alive for as long as
// its page is updated.
class OptionsPage : public WidgetTest {
protected:
    // The app folder is moved to a temporary one before a test can save, which is where the apply
    // test finds staged.json. The options must be in the stores before page_for runs, because an
    // option added after the page is built gets no row.
    void SetUp() override {
        WidgetTest::SetUp();
        recomp::set_app_folder_path(folder.path());
        add_options(plain);
        add_options(staged);
    }

    // Adds a page under root and runs one update, so the widgets have settled before the caller
    // reads them. The page stays under root until a test removes it.
    ConfigPageOptionsMenu* page_for(Config& config, bool markup = true) {
        auto* page = context.create_element<ConfigPageOptionsMenu>(root, &config, markup);
        update();
        return page;
    }
    template <class Row>
    Row* row(ConfigPageOptionsMenu* page, const std::string& id) {
        // A row of another kind casts to null. EXPECT_NE records that with the id but does not
        // stop the test, so the null still goes back to the caller.
        auto* found = dynamic_cast<Row*>(page->get_option_element(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // Gives one digit per choice, in order, with 1 for enabled: "110" means that only the last of
    // three choices is greyed out.
    static std::string enabled_choices(const Radio* radio) {
        std::string marks;
        for (const RadioOption* option : radio->get_options()) marks += option->is_enabled() ? '1' : '0';
        return marks;
    }

    ::test::TempFolder folder;
    // The second argument is the base name of the saved file, as in staged.json, and the third
    // says whether edits wait to be applied.
    Config plain{"Plain", "plain", false};
    Config staged{"Staged", "staged", true};
};

TEST_F(OptionsPage, RowsKeepOptionOrderAndAHiddenOptionIsBuiltButNotDisplayed) {
    ConfigPageOptionsMenu* page = page_for(plain);
    std::string kinds;
    // A space follows each name, so the expected text ends in one too. The percent option gets the
    // same row type as the plain number, which is why ConfigOptionNumber stands there twice.
    for (const ConfigOptionElement* r : page->get_rows()) kinds += std::string(r->get_type_name()) + " ";
    EXPECT_EQ(kinds, "ConfigOptionBool ConfigOptionBool ConfigOptionEnum ConfigOptionNumber ConfigOptionNumber "
                     "ConfigOptionString ");
    const ConfigOptionElement* secret = page->get_rows()[0];
    EXPECT_EQ(local(secret, P::Display), "none");
    EXPECT_FALSE(secret->is_enabled());
    EXPECT_EQ(local(page->get_rows()[1], P::Display), "flex");

    // A row without a name has an empty label and no top padding.
    const ConfigOptionElement* rate = page->get_option_element("rate");
    EXPECT_EQ(dp(rate, P::PaddingTop), 0.0f);
    EXPECT_EQ(content_of(*rate->get_name_label()->get_base()), "");
    EXPECT_EQ(dp(page->get_option_element("volume"), P::PaddingTop), 12.0f);

    // Widgets show the stored values; the percent option on a percent slider.
    EXPECT_EQ(row<ConfigOptionBool>(page, "rumble")->get_radio()->get_index(), 1u);
    EXPECT_EQ(row<ConfigOptionEnum>(page, "speed")->get_radio()->get_index(), 1u);
    EXPECT_EQ(content_of(*row<ConfigOptionNumber>(page, "volume")->get_slider()->get_value_label()->get_base()),
              "40%");
    const Slider* rate_slider = row<ConfigOptionNumber>(page, "rate")->get_slider();
    EXPECT_EQ(std::make_tuple(rate_slider->get_min_value(), rate_slider->get_max_value(),
                              rate_slider->get_step_value(), rate_slider->get_value()),
              std::make_tuple(20.0, 240.0, 1.0, 60.0));
    EXPECT_EQ(row<ConfigOptionString>(page, "nick")->get_input()->get_text(), "fen");

    // Building the page stored nothing.
    EXPECT_TRUE(plain.take_notifications().empty());
}

TEST_F(OptionsPage, EditsGoToTheStoreAndApplyFollowsWhatIsStaged) {
    ConfigPageOptionsMenu* page = page_for(staged);
    Button* apply = page->get_apply_button();
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->is_enabled());
    // The menus' full-size button (size 72), as the other page buttons.
    EXPECT_FLOAT_EQ(dp(apply, P::Height), 72 - 2 * theme_border_width);

    // One edit made through a widget and the value it must leave in the store. The value's type
    // counts as well as its number: the enum holds an unsigned value and the percent option a
    // double, hence 5u and 75.0.
    struct Case {
        const char* id;
        std::function<void()> edit;
        ConfigValue stored;
    };
    // Each edit moves away from the default (true to false, 2 to 5, 40 to 75, "fen" to "ann"),
    // otherwise the check that the applied value still differs could not hold. Choice 0 of a bool
    // row stands for false. The text event carries the whole new text, so the result is "ann" and
    // not "fenann".
    const Case cases[] = {
        {"rumble", [&] { row<ConfigOptionBool>(page, "rumble")->get_radio()->get_options()[0]->get_base()->click(); },
         false},
        {"speed", [&] { row<ConfigOptionEnum>(page, "speed")->get_radio()->get_options()[2]->get_base()->click(); },
         5u},
        {"volume", [&] { row<ConfigOptionNumber>(page, "volume")->get_slider()->set_value_internal(75, false, true); },
         75.0},
        {"nick",
         [&] { row<ConfigOptionString>(page, "nick")->get_input()->handle_event(make_event(EventText{"ann"})); },
         std::string{"ann"}},
    };
    // No update() runs between an edit and its checks, so the widgets must write to the store
    // directly. The edits pile up: all four are staged when the loop ends.
    for (const Case& c : cases) {
        c.edit();
        EXPECT_EQ(staged.get_temp_option_value(c.id), c.stored) << c.id;
        EXPECT_NE(staged.get_option_value(c.id), c.stored) << c.id << " stays staged";
    }
    EXPECT_TRUE(apply->is_enabled());

    // Applying turns the staged values into the applied ones and writes the file, and the button
    // goes dead again without waiting for an update.
    apply->get_base()->click();
    EXPECT_FALSE(apply->is_enabled());
    EXPECT_EQ(staged.get_option_value("speed"), ConfigValue{5u});
    EXPECT_EQ(nlohmann::json::parse(::test::read_text(folder / "staged.json"))["nick"], "ann");
}

TEST_F(OptionsPage, TheApplyActionSavesOnlyAStoreThatAsksForConfirmation) {
    ConfigPageOptionsMenu* plain_page = page_for(plain);
    // A store that does not stage gets no button at all, so callers have to expect null here.
    EXPECT_EQ(plain_page->get_apply_button(), nullptr);
    EXPECT_EQ(local(plain_page->get_footer(), P::Display), "none");
    // The action can still arrive from the menus without a button. The page must then leave the
    // disk alone.
    plain_page->handle_event(make_event(EventMenuAction{MenuAction::Apply}));
    EXPECT_FALSE(std::filesystem::exists(folder / "plain.json"));

    ConfigPageOptionsMenu* page = page_for(staged);
    // This change comes from code and not from a widget, so the button learns of it only in the
    // update that follows.
    staged.store_option_value("volume", 10.0);
    update();
    EXPECT_TRUE(page->get_apply_button()->is_enabled());
    page->handle_event(make_event(EventMenuAction{MenuAction::Apply}));
    EXPECT_EQ(staged.get_option_value("volume"), ConfigValue{10.0});
    update();
    EXPECT_FALSE(page->get_apply_button()->is_enabled());
}

TEST_F(OptionsPage, DisabledChoicesGreyOutOnlyThemAndTheNoteShowsTheStoresText) {
    ConfigPageOptionsMenu* page = page_for(plain);
    const ConfigOptionEnum* speed = row<ConfigOptionEnum>(page, "speed");
    EXPECT_EQ(enabled_choices(speed->get_radio()), "111");
    // Choices are disabled by value, not by position: value 5 is the third choice, which gives
    // "110".
    plain.set_enum_choice_disabled("speed", 5, true);
    plain.set_enum_choice_disabled_text("speed", "Too fast for this machine");
    update();
    EXPECT_EQ(enabled_choices(speed->get_radio()), "110");
    EXPECT_EQ(content_of(*speed->get_note()->get_base()), "Too fast for this machine");
    // Disabling the whole option overrides the state of the single choices, so the two that were
    // still enabled go grey as well.
    plain.set_option_disabled("speed", true);
    update();
    EXPECT_EQ(enabled_choices(speed->get_radio()), "000");
    // A value set by code reaches the widget without being reported back.
    plain.set_option_value("speed", 0u);
    update();
    EXPECT_EQ(speed->get_radio()->get_index(), 0u);
    // With three choices the valid indices are 0 to 2. An unknown value gives 3, the number of
    // choices, as the mark for no selection.
    plain.set_option_value("speed", 7u);
    update();
    EXPECT_EQ(speed->get_radio()->get_index(), 3u) << "a value no choice has selects none";
}

// An option disabled for a reason the store names says so under its widget
// and under its description; the line goes when the option is free again.
// A value in effect in place of the stored one is what the row shows.
TEST_F(OptionsPage, ALockedOptionSaysWhoDecidesItAndARowShowsTheValueInEffect) {
    ConfigPageOptionsMenu* page = page_for(staged);
    ConfigOptionEnum* speed = row<ConfigOptionEnum>(page, "speed");
    EXPECT_EQ(speed->get_reason_label(), nullptr) << "no line until there is a reason";
    // The reason is stored apart from the disabled flag, and the row needs both before it shows
    // the line.
    staged.set_option_disabled("speed", true);
    staged.set_option_disabled_reason("speed", "Set by the preset.");
    update();
    ASSERT_NE(speed->get_reason_label(), nullptr);
    EXPECT_EQ(content_of(*speed->get_reason_label()->get_base()), "Set by the preset.");
    EXPECT_EQ(local(speed->get_reason_label(), P::Display), "block");
    EXPECT_EQ(speed->get_children().back(), speed->get_reason_label()) << "under the widget";
    // Hovering makes this the described option, so the panel beside the rows has to repeat the
    // reason.
    speed->handle_event(make_event(EventHover{true}));
    update();
    EXPECT_EQ(content_of(*page->get_description_reason()->get_base()), "Set by the preset.");
    EXPECT_EQ(local(page->get_description_reason(), P::Display), "block");

    // Only the flag is taken back and the reason text stays in the store. Both lines must
    // therefore hide because the option is free, not because the text is gone.
    staged.set_option_disabled("speed", false);
    update();
    EXPECT_EQ(local(speed->get_reason_label(), P::Display), "none") << "a free option has no reason";
    EXPECT_EQ(local(page->get_description_reason(), P::Display), "none");

    // Staged Blazing (index 2), but Slow takes effect.
    staged.store_option_value("speed", 5u);
    staged.set_option_value_in_effect("speed", ConfigValue{0u});
    update();
    EXPECT_EQ(speed->get_radio()->get_index(), 0u);
    EXPECT_EQ(staged.get_temp_option_value("speed"), ConfigValue{5u}) << "the stored value stays";
    // Clearing the value in effect brings back the staged 5 at index 2, not the applied default 2,
    // which would be index 1.
    staged.set_option_value_in_effect("speed", std::nullopt);
    update();
    EXPECT_EQ(speed->get_radio()->get_index(), 2u);
}

TEST_F(OptionsPage, FocusAndHoverDescribeTheOptionAndLeavingThePageClearsIt) {
    ConfigPageOptionsMenu* page = page_for(plain);
    // No row has been hovered or focused yet, so there is nothing to describe.
    EXPECT_EQ(local(page->get_description_panel(), P::Display), "none");
    ConfigOptionElement* volume = page->get_option_element("volume");
    volume->handle_event(make_event(EventHover{true}));
    update();
    EXPECT_EQ(local(page->get_description_panel(), P::Display), "block");
    EXPECT_EQ(content_of(*page->get_description_heading()->get_base()), "Volume");
    EXPECT_EQ(content_of(*page->get_description_text()->get_base()), "Loudness.");
    // A new text for the described option shows at once; another's waits
    // for its row to be described.
    plain.set_option_description("volume", "Loud or soft.");
    plain.set_option_description("nick", "Seen by others.");
    update();
    EXPECT_EQ(content_of(*page->get_description_text()->get_base()), "Loud or soft.");
    // This is the label colour of the row being described. The same label is checked again below,
    // after another row has taken over, and must then have its ordinary colour back.
    EXPECT_EQ(colour_of(volume->get_name_label(), P::Color), (Color{168, 240, 110, 255}));

    // The nameless option still shows its description under an empty heading.
    page->get_option_element("rate")->handle_event(make_event(EventHover{true}));
    update();
    EXPECT_EQ(content_of(*page->get_description_heading()->get_base()), "");
    EXPECT_EQ(content_of(*page->get_description_text()->get_base()), "The manual rate.");
    EXPECT_EQ(colour_of(volume->get_name_label(), P::Color), (Color{240, 212, 138, 255}));

    // The widget's focus reports its row too.
    row<ConfigOptionString>(page, "nick")->get_input()->focus();
    update();
    EXPECT_EQ(content_of(*page->get_description_text()->get_base()), "Seen by others.");

    // The event goes to the page itself, not to a row. It clears the description although the text
    // input was focused just before and nothing here has taken that focus away.
    page->handle_event(make_event(EventHover{false}));
    update();
    EXPECT_EQ(local(page->get_description_panel(), P::Display), "none");
    EXPECT_EQ(colour_of(page->get_option_element("nick")->get_name_label(), P::Color), (Color{240, 212, 138, 255}));
}

TEST_F(OptionsPage, MarkupIsTakenOrShownLiterally) {
    for (bool markup : {true, false}) {
        ConfigPageOptionsMenu* page = page_for(plain, markup);
        // Names the option directly, without an event on its row, and so describes it just as
        // focus would.
        page->option_focused("speed");
        update();
        const uidoc::Element& text = *page->get_description_text()->get_base();
        ASSERT_GE(text.child_count(), 1u);
        // Taken as markup, "<b>" is an element; escaped, it is text.
        bool has_bold = false;
        // Joins the direct text children, so the check does not depend on how the text is split
        // into nodes. Text inside the bold element is not a direct child and stays out.
        std::string literal;
        for (std::size_t i = 0; i < text.child_count(); i++) {
            const uidoc::Element& child = *text.child(i);
            if (child.is_text()) {
                literal += static_cast<const uidoc::TextElement&>(child).text();
            } else {
                has_bold |= child.tag() == "b";
            }
        }
        EXPECT_EQ(has_bold, markup);
        EXPECT_EQ(literal.find("<b>fast</b>") != std::string::npos, !markup) << literal;
        // The references taken above point into this page, so it is removed only after the checks.
        // The next round then starts with its own page alone under root.
        root->remove_child(page, true);
    }
}

TEST_F(OptionsPage, TheTitleShowsOnlyWhenItHasText) {
    ConfigPageOptionsMenu* page = page_for(plain);
    EXPECT_EQ(local(page->get_title_label(), P::Display), "none");
    page->set_title("Graphics");
    update();
    EXPECT_EQ(local(page->get_title_label(), P::Display), "block");
    EXPECT_EQ(content_of(*page->get_title_label()->get_base()), "Graphics");
    page->set_title("");
    // Read straight after set_title with no update in between: the label's visibility is set by
    // the call itself.
    EXPECT_EQ(local(page->get_title_label(), P::Display), "none");
}

TEST_F(OptionsPage, AChangeForAnOptionWithoutARowIsReportedAndTheRestStillApplies) {
    ConfigPageOptionsMenu* page = page_for(plain);
    // The page already has its rows, so this option is known to the store but not to the page.
    plain.add_bool_option("late", "Late", "Added after the page.", false);
    plain.set_option_description("late", "New text");
    plain.set_option_value("rumble", false);
    plain.set_option_hidden("volume", true);
    ::testing::internal::CaptureStdout();
    // The changes to "late" were queued before the other two. One failed lookup must neither stop
    // the loop over the rest nor be printed more than once.
    update();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to update conf option: 'late'\n");
    EXPECT_EQ(row<ConfigOptionBool>(page, "rumble")->get_radio()->get_index(), 0u);
    EXPECT_EQ(local(page->get_option_element("volume"), P::Display), "none");
    // The change that found no row was taken as well and is not kept for another try.
    EXPECT_TRUE(plain.take_notifications().empty());

    // The page keeps looking on later updates.
    plain.set_option_hidden("volume", false);
    update();
    EXPECT_EQ(local(page->get_option_element("volume"), P::Display), "flex");
}

TEST_F(OptionsPage, KeyboardFocusScrollsTheRowIntoViewAndHoverDoesNot) {
    // Twelve rows make the list taller than its view. Without that overflow the scroll position
    // could not move and the last check would fail.
    Config tall{"Tall", "tall", false};
    for (int i = 0; i < 12; i++) tall.add_bool_option("o" + std::to_string(i), "Option", "", false);
    ConfigPageOptionsMenu* page = page_for(tall);
    // The rows' parent is the element that scrolls.
    const Element* list = page->get_rows()[0]->get_parent();
    ConfigOptionElement* last = page->get_rows().back();
    // Hover has to come first: once focus has scrolled the list, the position would no longer be
    // zero whatever hover did.
    last->handle_event(make_event(EventHover{true}));
    update();
    EXPECT_EQ(list->get_scroll_top(), 0.0f);
    last->handle_event(make_event(EventFocus{true}));
    EXPECT_GT(list->get_scroll_top(), 0.0f);
}

} // namespace
} // namespace hostui::test
