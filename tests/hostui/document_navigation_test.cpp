#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "uidoc/event.h"
#include "uidoc/input.h"

namespace hostui::test {
namespace {

using uidoc::Key;

// Counts the key presses that bubble past every document (the Document did
// not take them).
struct PassedKeys : uidoc::EventListener {
    void process_event(uidoc::Event&) override { ++count; }
    int count = 0;
};

// A control that keeps left and right for itself, as a slider does.
class KeepsSideKeys : public Element {
public:
    KeepsSideKeys(ResourceId id, Element* parent) : Element(id, parent, Events(EventType::Navigate)) {}
    bool handle_navigation_key(uidoc::Event& event) override {
        const int key = event.parameter("key_identifier", 0);
        if (key != static_cast<int>(Key::Left) && key != static_cast<int>(Key::Right)) {
            return false;
        }
        event.stop_propagation();
        ++kept;
        return true;
    }
    int kept = 0;
};

class DocumentNavigation : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
        library.root_element()->add_event_listener(uidoc::EventId::Keydown, &passed);
    }
    void TearDown() override {
        try_close_current_context();
        UiTest::TearDown();
    }

    void name(Element* element, const std::string& text) {
        names[element] = text;
        element->set_id(text);
    }
    // A focusable 40 x 20 box at (x, y) in window pixels.
    Element* entry(Element* parent, const std::string& text, float x, float y, float width = 40,
                   float height = 20) {
        Element* element = context.create_element<Element>(parent, 0u, "div", false);
        element->enable_focus();
        element->set_position(Position::Absolute);
        element->set_left(x, Unit::Px);
        element->set_top(y, Unit::Px);
        element->set_width(width, Unit::Px);
        element->set_height(height, Unit::Px);
        name(element, text);
        return element;
    }
    Element* container(Element* parent, const std::string& text, NavigationType type, bool wrap = false) {
        Element* element = context.create_element<Element>(parent, 0u, "div", false);
        element->set_as_navigation_container(type);
        element->set_nav_wrapping(wrap);
        name(element, text);
        return element;
    }
    Element* find(const std::string& text) {
        for (const auto& [element, entry_name] : names) {
            if (entry_name == text) {
                return const_cast<Element*>(element);
            }
        }
        ADD_FAILURE() << "no element " << text;
        return nullptr;
    }
    std::string focused() {
        Element* element = context.get_focused_element();
        return element != nullptr ? names[element] : "nothing";
    }
    // Lays the page out, focuses `from`, presses `key` and answers where the
    // focus went.
    std::string press(const std::string& from, Key key) {
        library.update();
        find(from)->focus();
        passed.count = 0;
        library.process_key_down(key, 0);
        return focused();
    }

    struct Move {
        const char* from;
        Key key;
        const char* to;
    };
    // Each move is taken by the Document, also where the focus stays.
    void check(std::initializer_list<Move> moves) {
        for (const Move& move : moves) {
            SCOPED_TRACE(std::string("from ") + move.from + " key " + std::to_string(static_cast<int>(move.key)));
            EXPECT_EQ(press(move.from, move.key), move.to);
            EXPECT_EQ(passed.count, 0);
        }
    }

    ContextId context;
    Document* root = nullptr;
    PassedKeys passed;
    std::map<const Element*, std::string> names;
};

TEST_F(DocumentNavigation, ListsStepWrapAndClimb) {
    Element* column = container(root, "column", NavigationType::Vertical, true);
    entry(column, "a1", 10, 10);
    entry(column, "a2", 10, 40);
    entry(column, "a3", 10, 70);
    Element* plain = container(root, "plain", NavigationType::Vertical);
    entry(plain, "b1", 200, 10);
    entry(plain, "b2", 200, 40);
    check({
        {"a1", Key::Down, "a2"},
        {"a3", Key::Down, "a1"},  // wraps inside its own list
        {"a1", Key::Up, "a3"},
        {"b1", Key::Down, "b2"},
        {"b1", Key::Up, "a3"},    // climbs to the Document and enters the column at its near end
        {"b2", Key::Down, "b2"},  // nothing below: the Document takes the key and the focus stays
        {"a2", Key::Right, "a2"},
    });
}

TEST_F(DocumentNavigation, RowsInAListClimbAndEnterByPrimaryFocusOrNearest) {
    Element* column = container(root, "column", NavigationType::Vertical);
    Element* first = container(column, "r1", NavigationType::Horizontal);
    entry(first, "c11", 10, 10);
    entry(first, "c12", 60, 10);
    entry(first, "c13", 110, 10);
    Element* second = container(column, "r2", NavigationType::Horizontal);
    entry(second, "c21", 10, 40);
    entry(second, "c22", 60, 40)->set_as_primary_focus(true);
    entry(second, "c23", 110, 40);
    // No primary entry; the third sits closest to the row above it.
    Element* third = container(column, "r3", NavigationType::Horizontal);
    entry(third, "c31", 10, 100);
    entry(third, "c32", 60, 100);
    entry(third, "c33", 110, 66);
    entry(column, "tail", 10, 140);
    check({
        {"c11", Key::Right, "c12"},
        {"c12", Key::Left, "c11"},
        {"c13", Key::Right, "c13"},  // the row ends; nothing on that axis above it
        {"c13", Key::Down, "c22"},   // the next row's primary entry
        {"c23", Key::Down, "c33"},   // no primary entry: the one nearest the start
        {"c21", Key::Up, "c11"},     // all three as near (the gap between the rows): the first
        {"c31", Key::Down, "tail"},
    });
}

TEST_F(DocumentNavigation, GridsKeepTheColumnAndNeverWrap) {
    Element* grid = container(root, "grid", NavigationType::Grid, true);
    const std::vector<std::vector<const char*>> rows = {
        {"g11", "g12", "g13"}, {"g21", "g22", "g23"}, {"g31", "g32"}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Element* row = container(grid, "g" + std::to_string(r + 1), NavigationType::GridRow, true);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            entry(row, rows[r][c], 10 + 50.0f * c, 10 + 30.0f * r);
        }
    }
    entry(grid, "footer", 10, 100);  // an entry of the grid that is no row
    check({
        {"g13", Key::Down, "g23"},  // third to third
        {"g23", Key::Down, "g32"},  // a row of two: its last
        {"g32", Key::Up, "g22"},
        {"g12", Key::Right, "g13"},
        {"g32", Key::Down, "footer"},  // no column to keep: the entry itself
        {"footer", Key::Down, "footer"},  // wrapping set on the grid and its rows, never used
        {"g11", Key::Up, "g11"},
        {"g13", Key::Right, "g13"},
        {"g21", Key::Left, "g21"},
    });
}

TEST_F(DocumentNavigation, SpatialPicksTheSmallestGapThenTheCloserEdge) {
    Element* area = container(root, "area", NavigationType::Spatial);
    entry(area, "start", 100, 100);       // right edge at 140, spans 100-120
    entry(area, "overlapping", 139, 150);  // starts before the right edge: not beyond
    entry(area, "near", 145, 200);         // gap 5, far off the row
    entry(area, "above", 150, 60);         // gap 10, edges 20 apart
    entry(area, "below", 150, 130);        // gap 10, edges 10 apart
    entry(area, "left", 20, 100);
    check({
        {"start", Key::Right, "near"},
        {"start", Key::Left, "left"},
        {"start", Key::Up, "above"},
        {"left", Key::Left, "left"},  // nothing beyond: up to the Document, which takes it
    });
    find("near")->hide();
    check({{"start", Key::Right, "below"}});
}

TEST_F(DocumentNavigation, ArrowKeysInATextFieldStillNavigate) {
    Element* column = container(root, "column", NavigationType::Vertical);
    Element* field = context.create_element<Element>(column, 0u, "input", false);
    field->set_attribute("type", "text");
    field->enable_focus();
    name(field, "field");
    entry(column, "next", 10, 60);
    check({{"field", Key::Down, "next"}, {"next", Key::Up, "field"}});
}

TEST_F(DocumentNavigation, ExplicitTargetsComeBeforeTheContainers) {
    Element* column = container(root, "column", NavigationType::Vertical);
    Element* a = entry(column, "a", 10, 10);
    Element* row = container(column, "row", NavigationType::Horizontal);
    Element* r1 = entry(row, "r1", 10, 40);
    entry(row, "r2", 60, 40);
    Element* r3 = entry(row, "r3", 110, 40);
    Element* slider = context.create_element<KeepsSideKeys>(column);
    slider->enable_focus();
    name(slider, "slider");
    a->set_nav(NavDirection::Right, *r3);
    r1->set_nav(NavDirection::Right, *r3);
    slider->set_nav(NavDirection::Right, *a);
    slider->set_nav(NavDirection::Down, *a);
    r3->set_nav_none(NavDirection::Right);
    check({
        {"a", Key::Right, "r3"},
        {"r1", Key::Right, "r3"},  // not the row's next entry
        {"r1", Key::Left, "r1"},   // no target that way: the row ends, the Document takes it
        {"r3", Key::Right, "r3"},  // "none": the Document's navigation, which has nowhere to go
        {"r3", Key::Left, "r2"},
        {"slider", Key::Right, "slider"},  // kept by the control, whatever its nav value
        {"slider", Key::Down, "a"},
    });
    EXPECT_EQ(static_cast<KeepsSideKeys*>(slider)->kept, 1);
}

TEST_F(DocumentNavigation, ASliderWithSideNavigationOffHearsLeftAndRight) {
    Element* column = container(root, "column", NavigationType::Vertical);
    entry(column, "above", 10, 10);
    Recorder* slider = recorder(context, column, "slider", Events(EventType::Navigate));
    slider->enable_focus();
    slider->set_nav_none(NavDirection::Left);
    slider->set_nav_none(NavDirection::Right);
    name(slider, "slider");
    check({{"slider", Key::Right, "slider"}, {"slider", Key::Left, "slider"}, {"slider", Key::Up, "above"}});
    EXPECT_EQ(log, (std::vector<std::string>{"slider: Navigate right", "slider: Navigate left",
                                             "slider: Navigate up"}));
}

TEST_F(DocumentNavigation, UnreachableListsAndEntriesWithNothingToFocusLeaveTheKey) {
    Element* column = container(root, "column", NavigationType::Vertical);
    entry(column, "top", 10, 10);
    Element* cover = context.create_element<Element>(column, 0u, "div", false);
    Element* inner = container(cover, "inner", NavigationType::Vertical);
    entry(inner, "start", 10, 40);
    Element* other = entry(inner, "other", 10, 70);
    ASSERT_EQ(press("start", Key::Down), "other");  // the inner list now names "other"

    // The focused element's container is not rebuilt once its cover is
    // disabled, and the element its old list names is gone: no move, the key
    // goes on, one report for two presses.
    find("start")->focus();
    names.erase(other);
    inner->remove_child(other, true);
    cover->set_enabled(false);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        passed.count = 0;
        library.process_key_down(Key::Down, 0);
        EXPECT_EQ(focused(), "start");
        EXPECT_EQ(passed.count, 1);
    }
    const std::string reports = ::testing::internal::GetCapturedStderr();
    EXPECT_LE(std::count(reports.begin(), reports.end(), '\n'), 1);

    // The focus on a document element no hostui element stands for: nothing
    // moves and the key goes on.
    cover->set_enabled(true);
    uidoc::Element* raw = context.get_document()->append_child(std::make_unique<uidoc::Element>("div"));
    raw->set_id("raw");
    ASSERT_TRUE(raw->focus());
    passed.count = 0;
    library.process_key_down(Key::Down, 0);
    EXPECT_EQ(focused(), "nothing");
    EXPECT_EQ(passed.count, 1);
}

TEST_F(DocumentNavigation, AWrapBackIntoARowHoldingOnlyTheStartLeavesTheKey) {
    // Down leaves the row, wraps in the column back to the row and finds no
    // entry in it but the start.
    Element* column = container(root, "column", NavigationType::Vertical, true);
    Element* row = container(column, "row", NavigationType::Horizontal);
    entry(row, "only", 10, 10);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(press("only", Key::Down), "only");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed.count, 1);
    // With a second entry the same wrap lands on it.
    entry(row, "second", 60, 10);
    check({{"only", Key::Down, "second"}});
}

TEST_F(DocumentNavigation, FocusRecordTakesTheLastMoveBeforeAnUpdate) {
    Element* column = container(root, "column", NavigationType::Vertical);
    Element* first = entry(column, "first", 10, 10);
    entry(column, "second", 10, 40);
    Element* third = entry(column, "third", 10, 70);
    library.update();
    first->focus();
    context.process_updates();
    library.process_key_down(Key::Down, 0);
    library.process_key_down(Key::Down, 0);
    EXPECT_NE(root->get_last_focused(), third);
    context.process_updates();
    EXPECT_EQ(root->get_last_focused(), third);

    // The focusable element the pointer entered last is forgotten when it goes.
    Recorder* hovered = recorder(context, column, "hovered", Events(EventType::Hover));
    hovered->enable_focus();
    hovered->set_position(Position::Absolute);
    hovered->set_left(10, Unit::Px);
    hovered->set_top(100, Unit::Px);
    hovered->set_width(40, Unit::Px);
    hovered->set_height(20, Unit::Px);
    library.update();
    library.process_mouse_move(15, 105, 0);
    ASSERT_EQ(root->get_last_hovered(), hovered);
    column->remove_child(hovered, true);
    EXPECT_EQ(root->get_last_hovered(), nullptr);
}

} // namespace
} // namespace hostui::test
