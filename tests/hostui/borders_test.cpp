/*
 * Drives border rings and clickable areas through the fixture. The border tests read a ring's own
 * properties and then its laid-out box, since a ring is placed by insets from its owner. The
 * clickable tests record callbacks as text lines in the fixture's log and compare the whole log,
 * so order and repeats count too. Input comes as events dispatched at an element, events given to
 * handle_event, or pointer calls on the library, which need an update first so that the areas have
 * a layout to be hit.
 */
#include <gtest/gtest.h>

#include "hostui/borders.h"
#include "hostui/clickable.h"
#include "hostui/pulse_color.h"
#include "uidoc/input.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

class FocusBorders : public WidgetTest {};

TEST_F(FocusBorders, WidthAndInsetOfEveryKind) {
    struct Case {
        const char* name;
        std::function<Element*(Element*)> make;
        // A width of 0 or less falls back to 1.1. Inside borders take the width as their inset and
        // ignore the second number (2/3 gives 2), while outside ones move out by both: -(2 + 3) =
        // -5. The focus rings fit the outside rule with a width of 2.2 and gaps of 4.4 and 2.2.
        float width, inset;
    } cases[] = {
        {"inside 0/0", [&](Element* p) { return context.create_element<PseudoBorder>(p, true, 0.f, 0.f); }, 1.1f, 1.1f},
        {"inside 2/3", [&](Element* p) { return context.create_element<PseudoBorder>(p, true, 2.f, 3.f); }, 2, 2},
        {"outside 2/3", [&](Element* p) { return context.create_element<PseudoBorder>(p, false, 2.f, 3.f); }, 2, -5},
        {"outside -1/0", [&](Element* p) { return context.create_element<PseudoBorder>(p, false, -1.f, 0.f); }, 1.1f,
         -1.1f},
        {"thick ring", [&](Element* p) { return context.create_element<FocusBorder>(p, true); }, 2.2f, -6.6f},
        {"thin ring", [&](Element* p) { return context.create_element<FocusBorder>(p, false); }, 2.2f, -4.4f},
    };
    for (const Case& c : cases) {
        Element* owner = context.create_element<Element>(root);
        // The ring is absolutely positioned, so its insets count from the nearest positioned
        // ancestor; without this line the boxes below would not be measured against the owner.
        owner->set_position(Position::Relative);
        owner->set_width(100, Unit::Px);
        owner->set_height(40, Unit::Px);
        owner->set_margin(20, Unit::Px);
        Element* ring = c.make(owner);
        for (P side : {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth}) {
            EXPECT_NEAR(dp(ring, side), c.width, 1e-5) << c.name;
        }
        for (P side : {P::Top, P::Right, P::Bottom, P::Left}) {
            EXPECT_NEAR(dp(ring, side), c.inset, 1e-5) << c.name;
        }
        EXPECT_EQ(local(ring, P::Position), "absolute") << c.name;
        EXPECT_EQ(local(ring, P::PointerEvents), "none") << c.name;
        // Laid out over the owner's box, grown (or shrunk) by the inset.
        update();
        const uidoc::Box owner_box = owner->get_base()->box();
        const uidoc::Box ring_box = ring->get_base()->box();
        // A negative inset grows the ring: for "outside 2/3" it starts 5 px left of the owner and
        // is 100 + 10 = 110 px wide. The same number is compared in dp above and in pixels here,
        // so the test relies on one dp being one pixel.
        EXPECT_NEAR(ring_box.left, owner_box.left + c.inset, 1e-3) << c.name;
        EXPECT_NEAR(ring_box.width, owner_box.width - 2 * c.inset, 1e-3) << c.name;
        // Clicks go through to what lies under the ring.
        EXPECT_EQ(library.element_at_point(owner_box.left + 1, owner_box.top + 1), owner->get_base()) << c.name;
        root->remove_child(owner, true);
    }
}

TEST_F(FocusBorders, RingFollowsItsParentsFocusAtEachUpdate) {
    const Color transparent = get_theme_color_with_alpha(ThemeColor::PrimaryL, 0);
    Element* owner = context.create_element<Element>(root);
    auto* ring = context.create_element<FocusBorder>(owner, true);
    auto border = [&] { return colour_of(ring, P::BorderLeftColor); };
    EXPECT_EQ(border(), transparent);

    set_time_ms(250);
    update();
    EXPECT_EQ(border(), transparent) << "never focused";

    owner->set_style_enabled("focus", true);
    EXPECT_EQ(border(), transparent) << "only at the next update";
    update();
    // With f = 1 - 2 * 250 / 750 = 1/3 the channels are 247 + 8/3, 158 + 19 and 8 + 140/3,
    // truncated to 249, 177 and 54.
    EXPECT_EQ(border(), (Color{249, 177, 54, 255})) << "the 750 ms pulse a third of the way down at 250 ms";
    for (P side : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor}) {
        EXPECT_EQ(colour_of(ring, side), border());
    }
    // This is half of the 750 ms period, the low end of the pulse. No state has changed since the
    // last update, so the new colour shows that the ring reads the clock again when it updates.
    set_time_ms(375);
    update();
    EXPECT_EQ(border(), get_theme_color(ThemeColor::Secondary)) << "pulses on by itself";

    owner->set_style_enabled("focus", false);
    update();
    EXPECT_EQ(border(), transparent);

    // A state of the ring's own, or "hover" on the parent, is not focus.
    owner->set_style_enabled("hover", true);
    ring->set_style_enabled("focus", true);
    update();
    EXPECT_EQ(border(), transparent);
}

class ClickableAreas : public WidgetTest {
protected:
    // Makes a 100 by 40 area under root whose three kinds of callback write to the log. The log is
    // shared by all areas of a test, so callers clear it between runs.
    Clickable* area(bool draggable) {
        auto* clickable = context.create_element<Clickable>(root, draggable);
        clickable->set_width(100, Unit::Px);
        clickable->set_height(40, Unit::Px);
        clickable->add_pressed_callback([this](float x, float y) { heard("pressed", x, y); });
        clickable->add_mouse_down_callback([this](float x, float y) { heard("down", x, y); });
        clickable->add_dragged_callback([this](float x, float y, DragPhase phase) {
            // Indexed by the numeric value of DragPhase, so the order here has to match the
            // enum's, from 0 for none to 3 for the end.
            static const char* const phases[] = {"none", "start", "move", "end"};
            heard(std::string("drag ") + phases[static_cast<int>(phase)], x, y);
        });
        return clickable;
    }
    void heard(const std::string& what, float x, float y) {
        log.push_back(what + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }
};

TEST_F(ClickableAreas, OnlyLeftPressesReachMouseDownCallbacks) {
    Clickable* clickable = area(false);
    struct Case {
        int button;
        bool press;
        bool enabled;
        std::vector<std::string> heard;
    } cases[] = {
        {0, true, true, {"down 3,4"}}, {0, false, true, {}},  {1, true, true, {}},
        {2, true, true, {}},           {0, true, false, {}},
    };
    for (const Case& c : cases) {
        clickable->set_enabled(c.enabled);
        log.clear();
        // Dispatching at the element skips hit testing, so the outcome depends on the event, its
        // button number and the enabled flag; the coordinates must come out unchanged as 3,4.
        clickable->get_base()->dispatch_event(c.press ? uidoc::EventId::Mousedown : uidoc::EventId::Mouseup,
                                              {{"button", c.button}, {"mouse_x", 3.0f}, {"mouse_y", 4.0f}});
        EXPECT_EQ(log, c.heard) << "button " << c.button << (c.press ? " down" : " up")
                                << (c.enabled ? "" : ", disabled");
    }
}

TEST_F(ClickableAreas, DragsReportTheirPhasesOnlyWhenDraggableAndEnabled) {
    struct Case {
        bool draggable, enabled;
        std::vector<std::string> heard;
    } cases[] = {
                // The drag starts where the pointer left the press's small circle.
        {true, true, {"down 10,10", "drag start 30,12", "drag move 30,12", "drag move 40,14", "drag end 40,14"}},
        {true, false, {}},
        {false, true, {"down 10,10"}},
    };
    for (const Case& c : cases) {
        Clickable* clickable = area(c.draggable);
        clickable->set_enabled(c.enabled);
        update();
        log.clear();
        library.process_mouse_move(10, 10, 0);
        library.process_mouse_button_down(uidoc::MouseLeft, 0);
        // One move does two things here: leaving the press circle starts the drag, and the same
        // move is then reported as its first step, hence both "start" and "move" at 30,12.
        library.process_mouse_move(30, 12, 0);
        library.process_mouse_move(40, 14, 0);
        library.process_mouse_button_up(uidoc::MouseLeft, 0);
        // A drag is no click; without a drag the release is one, off the area's start.
        std::vector<std::string> expected = c.heard;
        if (!c.draggable) {
            expected.push_back("pressed 40,14");
        }
        EXPECT_EQ(log, expected) << (c.draggable ? "draggable" : "fixed") << (c.enabled ? "" : ", disabled");
        EXPECT_EQ(local(clickable, P::Drag), c.draggable ? "drag" : "(none)");
        // Drag events handed over directly do not reach a fixed area either.
        log.clear();
        // This goes around the library's own drag handling, so it tests the widget's check of the
        // two flags.
        clickable->handle_event(make_event(EventDrag{1, 2, DragPhase::Move}));
        EXPECT_EQ(log.empty(), !(c.draggable && c.enabled));
        root->remove_child(clickable, true);
    }
}

// Each list calls its callbacks in the order they were added, each with
// the pointer's place; a disabled fixed area under the same pointer hears
// nothing and never shows the hover state, which an enabled one shows while
// the pointer is over it.
TEST_F(ClickableAreas, ListsCallInOrderAndADisabledFixedAreaHearsNothing) {
    Clickable* clickable = area(true);
    clickable->add_pressed_callback([this](float x, float y) { heard("pressed again", x, y); });
    clickable->add_mouse_down_callback([this](float x, float y) { heard("down again", x, y); });
    clickable->add_dragged_callback([this](float x, float y, DragPhase phase) {
        if (phase == DragPhase::Start) heard("drag start again", x, y);
    });
    update();
    library.process_mouse_move(10, 10, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    // A single move, so start, move and end all fall on 30,12 and no press follows. The second
    // round presses and releases without moving, which counts as a click and adds no drag line.
    library.process_mouse_move(30, 12, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    library.process_mouse_move(20, 20, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"down 10,10", "down again 10,10", "drag start 30,12",
                                             "drag start again 30,12", "drag move 30,12", "drag end 30,12",
                                             "down 20,20", "down again 20,20", "pressed 20,20",
                                             "pressed again 20,20"}));
    root->remove_child(clickable, true);
    // The pointer leaves before the next area is made; the move to (10, 10) in the loop then
    // enters it afresh, which is what turns the hover state on.
    library.process_mouse_move(200, 200, 0);

    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        Clickable* fixed = area(false);
        fixed->set_enabled(enabled);
        update();
        log.clear();
        library.process_mouse_move(10, 10, 0);
        EXPECT_EQ(fixed->is_style_enabled("hover"), enabled);
        library.process_mouse_button_down(uidoc::MouseLeft, 0);
        library.process_mouse_button_up(uidoc::MouseLeft, 0);
        const std::vector<std::string> expected =
            enabled ? std::vector<std::string>{"down 10,10", "pressed 10,10"} : std::vector<std::string>{};
        EXPECT_EQ(log, expected);
        library.process_mouse_move(200, 200, 0);
        EXPECT_FALSE(fixed->is_style_enabled("hover"));
        root->remove_child(fixed, true);
    }
}

TEST_F(ClickableAreas, EnablingSwitchesStateCursorAndFocus) {
    Clickable* clickable = area(false);
    EXPECT_EQ(local(clickable, P::Cursor), "pointer");
    EXPECT_EQ(local(clickable, P::Focus), "(none)") << "not focusable when made";
    clickable->set_enabled(false);
    EXPECT_TRUE(clickable->is_style_enabled("disabled"));
    // The empty string is a value that was set, unlike "(none)" for an unset property. Disabling
    // and enabling again does not bring back the state from construction either: Focus goes from
    // unset to "none" and then to "auto".
    EXPECT_EQ(local(clickable, P::Cursor), "");
    EXPECT_EQ(local(clickable, P::Focus), "none");
    clickable->set_enabled(true);
    EXPECT_FALSE(clickable->is_style_enabled("disabled"));
    EXPECT_EQ(local(clickable, P::Cursor), "pointer");
    EXPECT_EQ(local(clickable, P::Focus), "auto");
}

} // namespace
} // namespace hostui::test
