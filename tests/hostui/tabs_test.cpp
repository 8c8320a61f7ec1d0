// The tabbed modal and its strip: lazy contents, tabs that refuse to be
// left, previous and next over the enabled tabs, disabled tabs, and a
// controller's tab button reaching the modal through the UI frame.
#include <functional>
#include <map>
#include <stdexcept>

#include "hostui/basic_elements.h"
#include "hostui/config_frame.h"
#include "hostui/host_hooks.h"
#include "hostui/pulse_color.h"
#include "hostui/tabs.h"
#include "modal_fixture.h"
#include "uidoc/property_id.h"

namespace hostui::test {
namespace {

using uidoc::PropertyId;

// Within this class the plain name TabbedModal means the fixture, so the type under test has to be
// written with its namespace.
class TabbedModal : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before a modal is created.
        if (IsSkipped()) return;
        modal = hostui::TabbedModal::create(ModalType::Fullscreen);
    }

    // Tabs named by their ids; each logs its callbacks and builds one label.
    void add_tabs(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            // The callbacks run long after this loop has ended, so each captures its own copy of
            // the name.
            const std::string name = id;
            modal->add_tab(
                "Tab " + name, name,
                [this, name](ContextId context, Element* body) {
                    log.push_back("build " + name);
                    context.create_element<Label>(body, name, LabelStyle::Normal);
                },
                [this, name](TabCloseContext why) {
                    log.push_back("can-close " + name + said(why));
                    return !refuses[name];
                },
                [this, name](TabCloseContext why) { log.push_back("on-close " + name + said(why)); });
        }
    }
    static std::string said(TabCloseContext why) {
        return why == TabCloseContext::SwitchTab ? " switch" : " close";
    }
    // The ids of the tabs whose content the body holds.
    std::vector<std::string> body_content() {
        flush(modal);
        std::vector<std::string> names;
        for (const Element* child : modal->get_body()->get_children()) {
            // The builder of each tab adds one label that holds the tab's name, so the list of
            // contents reads like a list of tab ids.
            names.push_back(content_of(*child->get_base()));
        }
        return names;
    }
    // Empties the log as it returns it, so each check sees only what happened since the last one.
    std::vector<std::string> take_log() { return std::exchange(log, {}); }
    // Indices follow the order of adding, and a disabled tab keeps its index.
    Tab* tab(int index) { return modal->get_tab_set()->get_tabs()[index]; }
    int active() { return modal->get_tab_set()->get_active_index(); }

    hostui::TabbedModal* modal = nullptr;
    std::vector<std::string> log;
    // Looking up a name that is not there inserts false, so a tab agrees to be left unless a test
    // says otherwise.
    std::map<std::string, bool> refuses;
};

using Log = std::vector<std::string>;

// The strip and the modal keep separate indices. The strip marks its first tab active as soon as
// it is added, while the modal reports -1 until it is opened.
TEST_F(TabbedModal, TheFirstTabIsActiveButBuiltOnlyAfterOpeningAndAnUpdate) {
    add_tabs({"a", "b"});
    EXPECT_EQ(modal->get_tab_set()->get_parent(), modal->get_header()->get_left());
    EXPECT_EQ(active(), 0);
    EXPECT_TRUE(tab(0)->is_style_enabled("checked"));
    EXPECT_FALSE(tab(1)->is_style_enabled("checked"));
    EXPECT_EQ(modal->get_current_tab_index(), -1);

    modal->open();
    EXPECT_EQ(modal->get_current_tab_index(), 0);
    EXPECT_EQ(take_log(), Log{}) << "nothing is built before an update";
    frame();
    frame();
    // One entry after two frames: the second update does not build the content again.
    EXPECT_EQ(take_log(), Log{"build a"});
    EXPECT_EQ(body_content(), Log{"a"});
}

// A tab whose page is taller or shorter than the window must not move the
// tab row: a click aimed at a tab would land on the page instead.
TEST_F(TabbedModal, TheTabRowKeepsOnePlaceWhateverThePageHolds) {
    for (const auto& [id, height] : {std::pair{"short", 10.0f}, std::pair{"tall", 3000.0f}, std::pair{"mid", 700.0f}}) {
        // A structured binding cannot be captured by a lambda in C++17, so the height is copied
        // into an ordinary variable that the builder captures by value.
        const float page_height = height;
        modal->add_tab(id, id, [page_height](ContextId context, Element* body) {
            Element* page = context.create_element<Element>(body, 0u, "div", false);
            page->set_width(100, Unit::Percent);
            page->set_height(page_height, Unit::Dp);
        });
    }
    modal->open();
    std::vector<float> tops, bottoms;
    // The short page comes round twice, so a shift left behind by the taller ones would show as
    // well.
    for (const char* id : {"short", "tall", "mid", "short"}) {
        modal->select_tab(id);
        frame();
        frame();
        const ContextOpenScope open(modal->get_context());
        tops.push_back(modal->get_tab_set()->get_base()->absolute_top());
        bottoms.push_back(modal->get_body()->get_base()->absolute_top() +
                          modal->get_body()->get_base()->offset_height());
    }
    // The first visit is the reference that all later ones are measured against.
    for (size_t i = 1; i < tops.size(); i++) {
        EXPECT_FLOAT_EQ(tops[i], tops[0]) << "tab " << i;
        EXPECT_FLOAT_EQ(bottoms[i], bottoms[0]) << "the body keeps its size too, tab " << i;
    }
}

// Leaving a tab and building the next happen at different times: the callbacks of the tab being
// left run inside select_tab, while building waits for the update.
TEST_F(TabbedModal, SwitchesBetweenTwoUpdatesBuildOnlyTheLastTabOnce) {
    add_tabs({"a", "b", "c"});
    modal->open();
    frame();
    take_log();

    modal->select_tab("b");
    modal->select_tab("c");
    // Tab b was active for a moment, so it is asked and told like any other, although its content
    // was never built.
    EXPECT_EQ(take_log(), (Log{"can-close a switch", "on-close a switch", "can-close b switch", "on-close b switch"}));
    frame();
    frame();
    EXPECT_EQ(take_log(), Log{"build c"});
    EXPECT_EQ(body_content(), Log{"c"});

    // None of these calls may reach a callback or move the active tab: the target is already
    // active, has an unknown id or lies outside 0 to 2.
    modal->select_tab("c");  // already active
    modal->select_tab("nope");
    modal->select_tab_index(7);
    modal->select_tab_index(-5);
    modal->set_tab_enabled("nope", false);
    frame();
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(active(), 2);
}

TEST_F(TabbedModal, ARefusingTabKeepsItsHighlightAndContent) {
    add_tabs({"a", "b"});
    modal->open();
    frame();
    take_log();
    refuses["a"] = true;

    // The click takes the same path as a user's and not select_tab, so the refusal has to hold
    // there too. Only can-close is logged, because on-close runs once a tab has agreed.
    tab(1)->handle_event(make_event(EventClick{0, 0}));
    frame();
    EXPECT_EQ(take_log(), Log{"can-close a switch"});
    EXPECT_EQ(active(), 0);
    EXPECT_TRUE(tab(0)->is_style_enabled("checked"));
    EXPECT_FALSE(tab(1)->is_style_enabled("checked"));
    EXPECT_EQ(body_content(), Log{"a"});

    EXPECT_FALSE(modal->close()) << "it refuses closing too";
    EXPECT_TRUE(modal->is_open());
    refuses["a"] = false;
    // Drops the can-close entry left by the refused close, so the next check sees the successful
    // one alone.
    take_log();
    EXPECT_TRUE(modal->close());
    EXPECT_EQ(take_log(), (Log{"can-close a close", "on-close a close"}));

    // Opening selects the active tab anew, so that tab is asked and told with the reason switch
    // although it remains the active one.
    modal->open();
    EXPECT_EQ(take_log(), (Log{"can-close a switch", "on-close a switch"})) << "reopening";
    frame();
    EXPECT_EQ(take_log(), Log{}) << "the same tab is not rebuilt";
}

// Stepping goes round the strip until it meets an enabled tab. With only b and c enabled, next
// from c at index 2 passes 3 and 0, both disabled, and stops at 1.
TEST_F(TabbedModal, PreviousAndNextWrapOverTheEnabledTabs) {
    add_tabs({"a", "b", "c", "d"});
    modal->open();
    const struct {
        const char* what;
        std::vector<bool> enabled;
        int from;
        int step;
        int to;
    } rows[] = {
        {"next", {true, true, true, true}, 1, 1, 2},
        {"next on the last wraps", {true, true, true, true}, 3, 1, 0},
        {"previous on the first wraps", {true, true, true, true}, 0, -1, 3},
        {"disabled tabs are skipped", {true, false, false, true}, 0, 1, 3},
        {"wrapping past disabled ones", {false, true, true, false}, 2, 1, 1},
        {"a single enabled tab stays", {false, false, true, false}, 2, 1, 2},
        {"... both ways", {false, false, true, false}, 2, -1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // All tabs are enabled first, since the row before may have disabled the one this row
        // starts from.
        for (int i = 0; i < 4; ++i) {
            modal->set_tab_enabled(std::string(1, char('a' + i)), true);
        }
        modal->select_tab_index(row.from);
        // Disabling comes after selecting. The starting tab is enabled in every row, so these
        // calls leave it active, which the assertion below confirms.
        for (int i = 0; i < 4; ++i) {
            modal->set_tab_enabled(std::string(1, char('a' + i)), row.enabled[i]);
        }
        ASSERT_EQ(active(), row.from);
        modal->handle_event(make_event(EventMenuAction{row.step > 0 ? MenuAction::TabRight : MenuAction::TabLeft}));
        EXPECT_EQ(active(), row.to);
        // The strip and the modal each report an index, and after a step the two must agree.
        EXPECT_EQ(modal->get_current_tab_index(), row.to);
    }
}

TEST_F(TabbedModal, DisablingTheActiveTabMovesOnAndWithNoneLeftEmptiesTheBody) {
    add_tabs({"a", "b", "c"});
    modal->open();
    frame();
    modal->select_tab("c");
    frame();
    take_log();

    // From index 2 the search goes forward past the end and finds tab a at 0.
    modal->set_tab_enabled("c", false);
    EXPECT_EQ(active(), 0) << "forward, wrapping";
    EXPECT_EQ(local(tab(2), PropertyId::Display), "none") << "hidden, not greyed";
    EXPECT_FALSE(tab(2)->is_primary_focus());
    frame();
    EXPECT_EQ(body_content(), Log{"a"});

    // The first call moves the active tab from a to b, and the second leaves no enabled tab, so
    // both indices become -1.
    modal->set_tab_enabled("a", false);
    modal->set_tab_enabled("b", false);
    EXPECT_EQ(active(), -1);
    EXPECT_EQ(modal->get_current_tab_index(), -1);
    modal->handle_event(make_event(EventMenuAction{MenuAction::TabRight}));  // nowhere to go
    EXPECT_EQ(active(), -1);
    frame();
    EXPECT_EQ(body_content(), Log{});

    // The disabled tabs still hold indices 0 to 2, so the new one gets 3.
    add_tabs({"d"});
    EXPECT_EQ(active(), 3) << "with none active, a new tab becomes the active one";
    EXPECT_TRUE(tab(3)->is_style_enabled("checked"));
    EXPECT_FALSE(tab(0)->is_style_enabled("checked"));

    modal->set_tab_enabled("b", true);
    EXPECT_EQ(local(tab(1), PropertyId::Display), "block");
    EXPECT_FALSE(tab(1)->is_style_enabled("disabled"));
    modal->select_tab("b");
    frame();
    EXPECT_EQ(body_content(), Log{"b"});
}

TEST_F(TabbedModal, TabsUseTheHostsDisplayFontAndTheFocusedOnePulses) {
    // Static, so that the lambda below can use it without a capture. It outlives the test and is
    // therefore cleared first.
    static std::vector<std::pair<Element*, float>> styled;
    styled.clear();
    host_hooks().photo_text_style = [](Element* element, float size) { styled.emplace_back(element, size); };
    add_tabs({"a", "b"});
    // The hooks are shared beyond this test, so the lambda is taken out as soon as the tabs have
    // been made.
    host_hooks().photo_text_style = nullptr;
    // Each tab is styled before its own label, both at size 22.
    EXPECT_EQ(styled, (std::vector<std::pair<Element*, float>>{
                          {tab(0), 22}, {tab(0)->get_label(), 22}, {tab(1), 22}, {tab(1)->get_label(), 22}}));

    const auto underline = [&](int index) { return colour_of(tab(index)->get_underline(), PropertyId::BackgroundColor); };
    modal->open();  // focuses the active tab
    advance(300);
    frame();
    EXPECT_EQ(underline(0), get_pulse_color(focus_pulse_period_ms));
    EXPECT_NE(underline(0), get_theme_color(ThemeColor::BorderSolid)) << "the pulse, not the resting colour";

    // Copied now, because the pulse colour changes with time and the old value could not be worked
    // out again after the clock moves on.
    const Color last_pulse = underline(0);
    tab(1)->focus();
    advance(200);
    frame();
    EXPECT_EQ(underline(0), last_pulse) << "kept until the tab is next made (in)active";
    EXPECT_EQ(underline(1), get_theme_color(ThemeColor::Transparent)) << "an inactive focused tab";
    // Making b active also makes a inactive, which resets the underline that had kept its last
    // pulse colour. The pulse on b starts with the next frame, since b already has the focus.
    modal->select_tab("b");
    EXPECT_EQ(underline(0), get_theme_color(ThemeColor::Transparent));
    frame();
    EXPECT_EQ(underline(1), get_pulse_color(focus_pulse_period_ms));
}

TEST_F(TabbedModal, EmptyCallbacksAreProgrammingErrors) {
    // Adding a tab without a builder is accepted. The error appears when an update tries to build
    // the content.
    modal->add_tab("Empty", "empty", nullptr);
    modal->open();
    {
        const ContextOpenScope open(modal->get_context());
        // Updates are run directly here, so the exception arrives straight at the check.
        EXPECT_THROW(modal->get_context().process_updates(), std::bad_function_call);
        Tab* lone = modal->get_context().create_element<Tab>(modal->get_body(), 0, "lone", nullptr);
        EXPECT_THROW(lone->handle_event(make_event(EventClick{0, 0})), std::bad_function_call);
    }
}

// Back takes the focus up to the active tab; before any tab exists the
// modal's tab actions do nothing, and the strip ignores indices it lacks.
TEST_F(TabbedModal, BackFocusesTheActiveTabAndTabActionsNeedTabs) {
    // The strip is created with the first tab. Until then get_tab_set() returns null, and the
    // three actions have to cope with that.
    modal->open();
    for (MenuAction action : {MenuAction::Back, MenuAction::TabLeft, MenuAction::TabRight}) {
        modal->handle_event(make_event(EventMenuAction{action}));
    }
    EXPECT_EQ(modal->get_tab_set(), nullptr);

    const ContextOpenScope scope(modal->get_context());
    add_tabs({"a", "b", "c"});
    modal->select_tab("b");
    // The focus is put on a tab other than the active one, so the move made by Back can be seen.
    tab(0)->focus();
    ASSERT_EQ(modal->get_context().get_focused_element(), tab(0));
    modal->handle_event(make_event(EventMenuAction{MenuAction::Back}));
    EXPECT_EQ(modal->get_context().get_focused_element(), tab(1));

    // These are the indices just outside the valid range of 0 to 2, one on each side.
    for (int index : {-1, 3}) {
        modal->get_tab_set()->set_tab_enabled(index, false);
    }
    EXPECT_EQ(active(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tab(i)->is_style_enabled("disabled")) << i;
    }
}

TEST_F(TabbedModal, AControllersTabButtonSwitchesTabOnceThroughTheFrame) {
    hostinput::set_single_player_mode(true);
    hostinput::set_player_profile_index(0, pad, hostinput::InputDevice::Controller);
    bind(pad, hostinput::TAB_RIGHT_MENU, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)});
    modal->get_context().set_captures_input(true);
    modal->get_context().set_captures_mouse(true);
    add_tabs({"a", "b", "c"});
    modal->open();
    frame();
    take_log();

    // Press and release are both queued before the frame, so a switch on each of them would end on
    // c at index 2 and not on b at 1.
    queue_event(controller_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
    queue_event(controller_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false));
    frame();
    frame();
    EXPECT_EQ(active(), 1);
    // One pair of closing callbacks and one build show that the button press was acted on a single
    // time.
    EXPECT_EQ(take_log(), (Log{"can-close a switch", "on-close a switch", "build b"}));
}

} // namespace
} // namespace hostui::test
