/*
 * Checks which elements a navigation container offers for focus, how focusable a single element
 * is, and how a container finds the one above it. Each test builds a small tree in a fresh context
 * through add(), which also records a name for the element, and list_of() turns a container's
 * pointers back into those names for comparison. Lists come about in two ways:
 * set_as_navigation_container() registers a container with its nearest container ancestor, and
 * collect_nav_children() gathers entries by walking the tree.
 */
#include <gtest/gtest.h>

#include <map>

#include "ui_fixture.h"

namespace hostui::test {
namespace {

class NavigationContainers : public UiTest {
protected:
    void SetUp() override {
        // The base fixture comes up first and goes down last, so the context is opened and closed
        // while it is in place.
        UiTest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
    }
    void TearDown() override {
        try_close_current_context();
        UiTest::TearDown();
    }

    Element* add(const std::string& name, Element* parent, bool focusable) {
        Element* element = context.create_element<Element>(parent, 0u, "div", false);
        if (focusable) {
            element->enable_focus();
        }
        names[element] = name;
        return element;
    }
    std::vector<std::string> list_of(const Element* container) {
        std::vector<std::string> list;
        for (const Element* entry : container->get_nav_children()) {
            // operator[] adds an empty name for an element that add() did not create, so a stray
            // entry shows up as "" and fails the comparison.
            list.push_back(names[entry]);
        }
        return list;
    }

    ContextId context;
    Document* root = nullptr;
    std::map<const Element*, std::string> names;
};

TEST_F(NavigationContainers, ListsAreRebuiltFromTheLiveTree) {
    add("a", root, true);
    add("b", add("plain", root, false), true);
    Element* row = add("row", root, false);
    row->set_as_navigation_container(NavigationType::Horizontal);
    add("c", row, true);
    add("d", row, true);
    Element* empty = add("empty", root, false);
    empty->set_as_navigation_container(NavigationType::Vertical);
    add("hidden", empty, true)->hide();
    add("off", empty, true)->set_enabled(false);
    add("inert", empty, false);
    Element* unfocusable = add("unfocusable", root, true);
    unfocusable->set_focusable(false);
    add("e", unfocusable, true);
    Element* disabled = add("disabled", root, false);
    disabled->set_enabled(false);
    add("f", disabled, true);
    add("g", root, true)->set_parent_disabled(true);  // only the element's own flag counts
    Element* untabbed = add("untabbed", root, true);
    untabbed->set_tab_index_none();
    Element* focused = add("focused", root, false);
    focused->hide();
    focused->set_enabled(false);

    EXPECT_EQ(list_of(root), (std::vector<std::string>{"row", "empty"}));  // as registered
    root->clear_nav_children();
    root->collect_nav_children(root, focused);
    // b is reached through a plain element and e through an unfocusable one, while f is lost with
    // its disabled parent. row stands as one entry for c and d. empty drops out because its
    // children are hidden, disabled or not focusable. focused is hidden and disabled too, yet it
    // is listed because it was passed as the focused element.
    EXPECT_EQ(list_of(root), (std::vector<std::string>{"a", "b", "row", "e", "g", "focused"}));
    // The pass over the root also fills the lists of the containers nested in it.
    EXPECT_EQ(list_of(row), (std::vector<std::string>{"c", "d"}));
    EXPECT_TRUE(empty->get_nav_children().empty());

    // The focused element is listed but not searched: a plain element's
    // focusable child is gathered, except while that element has the focus.
    Element* holder = add("holder", root, false);
    add("inside", holder, true);
    root->clear_nav_children();
    root->collect_nav_children(root, focused);
    EXPECT_EQ(list_of(root), (std::vector<std::string>{"a", "b", "row", "e", "g", "focused", "inside"}));
    root->clear_nav_children();
    // focused is now judged like the others and drops out, being hidden and disabled.
    root->collect_nav_children(root, holder);
    EXPECT_EQ(list_of(root), (std::vector<std::string>{"a", "b", "row", "e", "g", "holder"}));

    // Invisible, the whole document yields nothing.
    root->clear_nav_children();
    context.get_document()->hide();
    root->collect_nav_children(root, nullptr);
    EXPECT_TRUE(root->get_nav_children().empty());
}

TEST_F(NavigationContainers, FocusabilityOfAnElement) {
    struct Case {
        const char* name;
        std::function<void(Element*)> prepare;
        // 1 is focusable and in the tab order, 0 is neither in the tab order nor barred from
        // focus, 2 is barred.
        int focusability;
    } cases[] = {
        {"focus and tab order", [](Element*) {}, 1},
        {"out of the tab order", [](Element* e) { e->set_tab_index_none(); }, 0},
        {"focus none", [](Element* e) { e->set_focusable(false); }, 2},
        {"hidden", [](Element* e) { e->set_visibility(Visibility::Hidden); }, 2},
        {"display none", [](Element* e) { e->hide(); }, 2},
        {"disabled itself", [](Element* e) { e->set_enabled(false); }, 2},
        {"disabled by its parent", [](Element* e) { e->set_parent_disabled(true); }, 1},
    };
    for (const Case& c : cases) {
        // A new element for each row keeps one row's settings out of the next.
        Element* element = add(c.name, root, true);
        c.prepare(element);
        EXPECT_EQ(element->get_focusability(), c.focusability) << c.name;
    }
    EXPECT_EQ(add("plain", root, false)->get_focusability(), 0);  // focus "auto", tab-index "none" by default
}

TEST_F(NavigationContainers, ContainersFindTheirNearestContainerAncestor) {
    Element* grid = add("grid", root, false);
    grid->set_as_navigation_container(NavigationType::Grid);
    Element* wrapper = add("wrapper", grid, false);
    Element* row = add("row", wrapper, false);
    row->set_as_navigation_container(NavigationType::GridRow);
    row->set_as_primary_focus(true);
    row->set_nav_wrapping(true);
    // wrapper is not a container, so the search passes over it and stops at grid.
    EXPECT_EQ(row->get_navigation_container(), grid);
    EXPECT_EQ(grid->get_navigation_container(), root);
    EXPECT_EQ(root->get_navigation_container(), nullptr);
    EXPECT_EQ(list_of(grid), (std::vector<std::string>{"row"}));
    EXPECT_EQ(row->get_navigation_type(), NavigationType::GridRow);
    EXPECT_TRUE(row->is_primary_focus());
    EXPECT_TRUE(row->get_nav_wrapping());
    // The root is a vertical container without any call in this test, which is why grid finds it
    // above.
    EXPECT_EQ(root->get_navigation_type(), NavigationType::Vertical);
    EXPECT_TRUE(root->is_navigation_container());

    // No container above: registered nowhere.
    Element* alone = add("alone", nullptr, false);
    EXPECT_EQ(alone->get_navigation_container(), nullptr);
    alone->set_as_navigation_container(NavigationType::Spatial);
    EXPECT_TRUE(alone->is_navigation_container());
}

} // namespace
} // namespace hostui::test
