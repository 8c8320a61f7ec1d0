/*
 * Checks how the tab key finds its next element in a small tree that the fixture builds anew for
 * each test. walk() calls find_next_tab_element repeatedly and returns the ids it reaches, while
 * check_focus and find_focusable_in_subtree are called directly on the container p. Tests change
 * the focus, tab-index and visibility properties of p and p1 to steer the search.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostui/tab_order.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

using uidoc::Property;
using P = uidoc::PropertyId;
namespace keyword = uidoc::keyword;

// doc: x, p (children p1, p2), y; x, y, p1 and p2 are in the tab order.
class TabOrder : public ::testing::Test {
protected:
    void SetUp() override {
        document = library.create_document();
        document->show(uidoc::FocusFlag::None);
        x = add(*document, "x");
        p = add(*document, "p");
        p1 = add(*p, "p1");
        p2 = add(*p, "p2");
        y = add(*document, "y");
        // p is left out on purpose: each test decides whether the container itself takes part in
        // the tab order.
        for (uidoc::Element* e : {x, p1, p2, y}) {
            e->set_property(P::TabIndex, Property::keyword(keyword::Auto));
        }
    }
    // The parent receives ownership of the new element. The returned pointer is only borrowed and
    // must not be used once the tree is gone.
    static uidoc::Element* add(uidoc::Element& parent, const std::string& id) {
        uidoc::Element* element = parent.append_child(std::make_unique<uidoc::Element>("div"));
        element->set_id(id);
        return element;
    }
    // Each step starts from the element found by the one before. The step count is what ends a
    // walk, because the order wraps round; a dead end is recorded as "null" and stops it early.
    std::vector<std::string> walk(uidoc::Element* from, bool forward, int steps) {
        std::vector<std::string> order;
        for (int i = 0; i < steps && from != nullptr; ++i) {
            from = find_next_tab_element(from, forward);
            order.push_back(from != nullptr ? from->id() : "null");
        }
        return order;
    }

    uidoc::Context library{"main", 200, 100};
    uidoc::Document* document = nullptr;
    uidoc::Element *x, *p, *p1, *p2, *y;
};

// The verdict on p is checked three ways: directly, by tabbing forward from x, and by searching
// its subtree.
TEST_F(TabOrder, AnElementDecidesForItsWholeSubtree) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        FocusCheck check;
        const char* after_x;
    };
    const Case cases[] = {
        {"focus none hides children that ask for focus",
         [&] {
             p->set_property(P::Focus, Property::keyword(keyword::None));
             p1->set_property(P::Focus, Property::keyword(keyword::Auto));
         },
         FocusCheck::Skip, "y"},
        {"out of the tab order, children still searched",
         [&] {
             p->set_property(P::TabIndex, Property::keyword(keyword::None));
             p->set_property(P::Focus, Property::keyword(keyword::Auto));
         },
         FocusCheck::ChildrenOnly, "p1"},
        {"invisible hides children made visible",
         [&] {
             p->set_property(P::Visibility, Property::keyword(keyword::VisibilityHidden));
             p1->set_property(P::Visibility, Property::keyword(keyword::VisibilityVisible));
         },
         FocusCheck::Skip, "y"},
        {"in the tab order, taken before its children",
         [&] { p->set_property(P::TabIndex, Property::keyword(keyword::Auto)); },
         FocusCheck::Focusable, "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one tree, so what the previous row set has to go first. The tab-index of
        // p1 stays, since it comes from SetUp and the expected results depend on it.
        for (P property : {P::Focus, P::TabIndex, P::Visibility}) {
            p->remove_property(property);
        }
        p1->remove_property(P::Focus);
        p1->remove_property(P::Visibility);
        c.arrange();
        EXPECT_EQ(check_focus(p), c.check);
        EXPECT_EQ(walk(x, true, 1), std::vector<std::string>{c.after_x});
        uidoc::Element* first = find_focusable_in_subtree(p, true);
        // The search includes its root: p itself is returned when it is focusable, its first child
        // when only the children count, and nothing when p is skipped.
        EXPECT_EQ(first != nullptr ? first->id() : "null",
                  c.check == FocusCheck::Skip ? "null" : c.check == FocusCheck::Focusable ? "p" : "p1");
    }
}

TEST_F(TabOrder, BackwardIsNotForwardReversed) {
    p->set_property(P::TabIndex, Property::keyword(keyword::Auto));
    // The fifth step wraps from the last element, y, to the first, x.
    EXPECT_EQ(walk(x, true, 5), (std::vector<std::string>{"p", "p1", "p2", "y", "x"}));
    // Backward never enters p's children: an earlier sibling is tested before
    // its descendants, and an element's own children are not visited first.
    EXPECT_EQ(walk(y, false, 3), (std::vector<std::string>{"p", "x", "y"}));
    EXPECT_EQ(find_focusable_in_subtree(p, false), p);
    p->set_property(P::TabIndex, Property::keyword(keyword::None));
    EXPECT_EQ(find_focusable_in_subtree(p, false), p2);  // last child first
}

// The child is in the tab order, so the null result comes from the missing document and not from
// the child being unfit.
TEST_F(TabOrder, AnElementOutsideEveryDocumentFindsNothing) {
    auto loose = std::make_unique<uidoc::Element>("div");
    uidoc::Element* child = add(*loose, "child");
    child->set_property(P::TabIndex, Property::keyword(keyword::Auto));
    EXPECT_EQ(find_next_tab_element(loose.get(), false), nullptr);
    EXPECT_EQ(find_next_tab_element(child, true), nullptr);
}

} // namespace
} // namespace hostui
