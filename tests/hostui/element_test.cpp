/*
 * Checks that hostui elements and the document elements behind them stay in step: tree, text,
 * styles, enabled state, input values and focus. Tests mostly edit the hostui side and then read
 * the document side through get_base() or local(). Properties and tree edits arrive there at once,
 * while text waits for context.process_updates(), so contents are compared only after that call.
 * SetUp opens a new context, and elements are made under its root unless a test wants one without
 * a parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "hostui/host_hooks.h"
#include "ui_fixture.h"
#include "uidoc/form_controls.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

class UiElements : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
    }
    void TearDown() override {
        try_close_current_context();
        UiTest::TearDown();
    }

    Element* make(Element* parent, const char* tag = "div", bool can_set_text = false, std::uint32_t events = 0) {
        return context.create_element<Element>(parent, events, tag, can_set_text);
    }
    // The result has the form #rrggbbaa, with alpha last; local() gives "(none)" for a property
    // that isn't set.
    std::string colour(Element* element) { return local(element, P::BackgroundColor); }

    ContextId context;
    Document* root = nullptr;
};

TEST_F(UiElements, ConstructionBuildsTheDocumentElement) {
    Element* parent = make(root);
    Element* child = make(parent, "span");
    EXPECT_EQ(child->get_parent(), parent);
    EXPECT_EQ(parent->get_children(), (std::vector<Element*>{child}));
    EXPECT_EQ(child->get_base()->parent(), parent->get_base());
    EXPECT_EQ(child->get_base()->tag(), "span");
    // Construction sets these two whatever the tag, here a span.
    EXPECT_EQ(local(child, P::Display), "block");
    EXPECT_EQ(local(child, P::BoxSizing), "border-box");
    // Typed setters write through at once; clearing removes from both.
    child->set_width(5, Unit::Dp);
    EXPECT_EQ(local(child, P::Width), "5dp");
    child->clear_property(P::Width);
    EXPECT_EQ(child->get_base()->local_property(P::Width), nullptr);
    EXPECT_EQ(child->get_property_map().count(P::Width), 0u);

    // Without a parent the element keeps its document element by itself.
    Element* alone = make(nullptr);
    EXPECT_EQ(alone->get_base()->parent(), nullptr);
    // Counted while `alone` exists: if it hung in the document, destroying it would lower the
    // number.
    const std::size_t children = context.get_document()->child_count();
    context.destroy_resource(alone);
    EXPECT_EQ(context.get_document()->child_count(), children);
}

// With false, remove_child only drops the child from the parent's list and leaves the document
// tree as it was; with true it also destroys the child. An element that is not a child gives false
// and changes nothing.
TEST_F(UiElements, TreeEdits) {
    Element* list = make(root);
    Element* a = make(list);
    Element* b = make(list);
    Element* c = make(list);
    EXPECT_FALSE(list->remove_child(root->get_resource_id(), false));
    EXPECT_EQ(list->get_children().size(), 3u);
    EXPECT_TRUE(list->remove_child(b, false));
    EXPECT_EQ(list->get_children(), (std::vector<Element*>{a, c}));
    EXPECT_EQ(b->get_base()->parent(), list->get_base());  // still in the document tree

    Element* other = make(root);
    // A move has to change three places together: both parents' lists and the document tree.
    c->set_parent(other);
    EXPECT_EQ(c->get_parent(), other);
    EXPECT_EQ(list->get_children(), (std::vector<Element*>{a}));
    EXPECT_EQ(other->get_children(), (std::vector<Element*>{c}));
    EXPECT_EQ(c->get_base()->parent(), other->get_base());

    Element* alone = make(nullptr);
    alone->set_parent(other);  // no parent: nothing moves
    EXPECT_EQ(alone->get_parent(), nullptr);
    EXPECT_EQ(other->get_children().size(), 1u);

    // A text element records no children.
    Element* label = make(root, "div", true);
    Element* inside = make(label);
    EXPECT_TRUE(label->get_children().empty());
    EXPECT_EQ(inside->get_base()->parent(), label->get_base());

    // This destroys only what the list still records, here a; c now lives under other.
    list->clear_children();
    EXPECT_TRUE(list->get_children().empty());
    EXPECT_EQ(list->get_base()->child_count(), 1u);  // b was only forgotten, not destroyed
}

// set_text shows its input literally, apart from a newline, which becomes a line break element.
// set_text_unsafe lets markup through and leaves the newline alone. On an element made without
// text, both calls have no effect.
TEST_F(UiElements, TextIsEscapedUnlessAskedNotTo) {
    struct Case {
        const char* text;
        bool unsafe;
        const char* content;
    } cases[] = {
        {"a<b", false, "a<b"},
        {"x\ny", false, "x<br></br>y"},
        {"\"quoted\" & 'single' <i>", false, "\"quoted\" & 'single' <i>"},
        // Entities stay as typed: the markup reader would turn them into
        // their characters were '&' not escaped.
        {"AT&amp;T &lt;3", false, "AT&amp;T &lt;3"},
        {"<i>tilted</i>\nnext", true, "<i>tilted</i>\nnext"},
    };
    for (const Case& c : cases) {
        // A new label for each case, so that the check for no content before the update isn't
        // upset by the text of the case before.
        Element* label = make(root, "div", true);
        (c.unsafe ? label->set_text_unsafe(c.text) : label->set_text(c.text));
        EXPECT_EQ(label->get_base()->child_count(), 0u) << "applied only at the update pass";
        context.process_updates();
        EXPECT_EQ(content_of(*label->get_base()), c.content) << c.text;
    }
    // Elements without text do nothing with it.
    Element* box = make(root);
    box->set_text("a");
    box->set_text_unsafe("<i>b</i>");
    context.process_updates();
    EXPECT_EQ(box->get_base()->child_count(), 0u);
}

TEST_F(UiElements, StateStyleAppliesOnlyWhileAllItsStatesAreOn) {
    Element* button = make(root);
    button->set_background_color(Color{1, 1, 1, 255});
    Style* both = context.create_style();
    both->set_background_color(Color{2, 2, 2, 255});
    both->set_color(Color{3, 3, 3, 255});
    Style* hover = context.create_style();
    hover->set_opacity(0.5f);
    // A list of states needs all of them on at once; a single name needs just that one.
    button->add_style(both, {"hover", "focus"});
    button->add_style(hover, "hover");

    // Only hover is on: `both` still waits for focus, so the button's own colour stays, while the
    // opacity applies. The state is also mirrored as a class on the document element.
    button->set_style_enabled("hover", true);
    EXPECT_EQ(colour(button), "#010101ff");
    EXPECT_EQ(local(button, P::Opacity), "0.5");
    EXPECT_TRUE(button->get_base()->is_class_set("state-hover"));
    button->set_style_enabled("focus", true);
    EXPECT_EQ(colour(button), "#020202ff");
    EXPECT_TRUE(button->is_style_enabled("focus"));

    // Off again: the element's own value returns; what only the state style
    // set stays as it was.
    button->set_style_enabled("hover", false);
    EXPECT_EQ(colour(button), "#010101ff");
    EXPECT_EQ(local(button, P::Color), "#030303ff");
    EXPECT_FALSE(button->get_base()->is_class_set("state-hover"));
    button->set_style_enabled("hover", false);  // already off: nothing changes
    EXPECT_FALSE(button->is_style_enabled("hover"));

    // A style added while its states are on applies from the next change.
    Style* late = context.create_style();
    late->set_background_color(Color{4, 4, 4, 255});
    button->add_style(late, "focus");
    EXPECT_EQ(colour(button), "#010101ff");
    // Hover is off, so `both` is out, and `late`, which needs only focus, covers the button's own
    // colour.
    button->apply_styles();
    EXPECT_EQ(colour(button), "#040404ff");
}

// The ring is on while at least one of checked, hover and focus is on, and only elements with the
// pill class get one.
TEST_F(UiElements, PillRingFollowsCheckedHoverAndFocus) {
    Element* pill = make(root);
    Element* plain = make(root);
    pill->add_class("fennik-pill");
    EXPECT_TRUE(pill->is_class_set("fennik-pill"));
    auto decorator = [](Element* element) { return local(element, P::Decorator); };
    pill->set_style_enabled("hover", true);
    EXPECT_EQ(decorator(pill), "tiled-horizontal(?/fennik/ring_on_l, ?/fennik/ring_on_c, ?/fennik/ring_on_r)");
    pill->set_style_enabled("checked", true);
    // Checked alone keeps the ring on after hover ends.
    pill->set_style_enabled("hover", false);
    EXPECT_NE(decorator(pill).find("ring_on_l"), std::string::npos);
    pill->set_style_enabled("checked", false);
    EXPECT_EQ(decorator(pill), "tiled-horizontal(?/fennik/ring_off_l, ?/fennik/ring_off_c, ?/fennik/ring_off_r)");
    plain->set_style_enabled("hover", true);
    EXPECT_EQ(decorator(plain), "(none)");

    // The host's own function, when it fills the slot.
    static std::vector<std::pair<Element*, bool>> calls;
    host_hooks().photo_ring_picture = [](Element* element, bool on) { calls.emplace_back(element, on); };
    pill->set_style_enabled("focus", true);
    // Disabled doesn't count towards the ring, but the change calls the function again, with true
    // because focus is still on. Once focus goes, disabled alone gives false.
    pill->set_style_enabled("disabled", true);
    pill->set_style_enabled("focus", false);
    // Cleared here because the hooks don't belong to the fixture and would carry the lambda into
    // later tests.
    host_hooks().photo_ring_picture = nullptr;
    EXPECT_EQ(calls, (std::vector<std::pair<Element*, bool>>{{pill, true}, {pill, true}, {pill, false}}));
}

// A change walks down the tree but stops at an element switched off by itself. That subtree hears
// nothing when the parent goes off, being off already, and stays off when the parent comes back.
TEST_F(UiElements, DisablingPassesDownTheTree) {
    const std::uint32_t enable = Events(EventType::Enable);
    Recorder* parent = recorder(context, root, "parent", enable);
    Recorder* child = recorder(context, parent, "child", enable);
    Recorder* grandchild = recorder(context, child, "grandchild", enable);
    Recorder* off = recorder(context, parent, "off", enable);
    Recorder* under_off = recorder(context, off, "under-off", enable);
    Element* quiet = make(parent);  // hears no Enable
    off->set_enabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"off: Enable 0", "under-off: Enable 0"}));
    log.clear();

    parent->set_enabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"parent: Enable 0", "child: Enable 0", "grandchild: Enable 0"}));
    // `quiet` has no Enable in its mask, so the log can't show it; the state must reach it all the
    // same.
    for (Element* element : std::initializer_list<Element*>{parent, child, grandchild, off, under_off, quiet}) {
        EXPECT_TRUE(element->get_base()->has_attribute("disabled"));
        EXPECT_FALSE(element->is_enabled());
    }
    log.clear();
    parent->set_enabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"parent: Enable 1", "child: Enable 1", "grandchild: Enable 1"}));
    EXPECT_FALSE(grandchild->get_base()->has_attribute("disabled"));
    EXPECT_TRUE(under_off->get_base()->has_attribute("disabled"));

    // Made under, or moved to, a disabled parent: enabled until the parent's
    // state next changes.
    parent->set_enabled(false);
    Element* late = make(parent);
    Element* moved = make(root);
    moved->set_parent(parent);
    for (Element* element : {late, moved}) {
        EXPECT_TRUE(element->is_enabled());
        EXPECT_FALSE(element->get_base()->has_attribute("disabled"));
    }
    // Going on and off again makes the change that reaches `moved`; it was enabled when it came
    // under the disabled parent.
    parent->set_enabled(true);
    parent->set_enabled(false);
    EXPECT_FALSE(moved->is_enabled());
}

// For u32, fractions are cut off toward zero, so 2.9 gives 2, and -1.5 becomes -1 and wraps to
// 0xFFFFFFFF. NaN and 1e30, which is far out of range, give 0, as does an empty value.
TEST_F(UiElements, InputValuesConvertByType) {
    Recorder* input = recorder(context, root, "input");
    struct Case {
        ElementValue value;
        std::uint32_t as_u32;
        float as_float;
        double as_double;
    } cases[] = {
        {std::monostate{}, 0, 0.0f, 0.0},
        {std::uint32_t{7}, 7, 7.0f, 7.0},
        {2.9f, 2, 2.9f, static_cast<double>(2.9f)},
        {2.75, 2, 2.75f, 2.75},
        {-1.5f, 0xFFFFFFFF, -1.5f, -1.5},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
        {1e30f, 0, 1e30f, static_cast<double>(1e30f)},
    };
    for (const Case& c : cases) {
        input->value = c.value;
        EXPECT_EQ(input->get_input_value_u32(), c.as_u32) << c.value.index();
        // NaN compares unequal to everything, itself included, so an equality check on it could
        // not succeed. The u32 result has been checked by now.
        if (std::isnan(input->get_input_value_double())) {
            continue;
        }
        EXPECT_EQ(input->get_input_value_float(), c.as_float) << c.value.index();
        EXPECT_EQ(input->get_input_value_double(), c.as_double) << c.value.index();
    }
    EXPECT_EQ(make(root)->get_input_value_u32(), 0u);
}

TEST_F(UiElements, AttributesSelectsAndProperties) {
    Element* field = make(root, "input");
    EXPECT_EQ(field->get_input_text(), "");
    field->set_input_text("typed");
    EXPECT_EQ(field->get_input_text(), "typed");
    EXPECT_EQ(static_cast<uidoc::InputElement*>(field->get_base())->value(), "typed");
    field->set_src("?/mod_api/3");
    field->set_attribute("data-row", "2");
    EXPECT_EQ(*field->get_base()->attribute("src"), "?/mod_api/3");
    EXPECT_EQ(*field->get_base()->attribute("data-row"), "2");
    // The result tells whether the value could be parsed; "very" is no number, so the second call
    // is refused.
    EXPECT_TRUE(field->set_rml_property("opacity", "0.25"));
    EXPECT_EQ(local(field, P::Opacity), "0.25");
    EXPECT_FALSE(field->set_rml_property("opacity", "very"));
    EXPECT_EQ(field->add_option("One", "1"), nullptr);

    Element* select = make(root, "select");
    Element* one = select->add_option("One & only", "1");
    select->add_option("Two", "2");
    context.process_updates();
    // An option keeps its value as input text, readable at once, while its label is text content
    // and needs the update pass above.
    EXPECT_EQ(one->get_input_text(), "1");
    EXPECT_EQ(content_of(*one->get_base()), "One & only");
    select->set_select_value("2");
    // The selection is an index from 0, so value "2", the second option, gives 1.
    EXPECT_EQ(static_cast<uidoc::SelectElement*>(select->get_base())->selection(), 1);
    // Looks up a part of the select by tag name. The two options sit inside this one.
    Element box = select->get_select_child("selectbox");
    EXPECT_EQ(box.get_base()->tag(), "selectbox");
    EXPECT_EQ(box.get_base()->child_count(), 2u);
    EXPECT_THROW(select->get_select_child("missing"), std::runtime_error);
    // EXPECT_THROW checks only the type, so comparing the message takes a try block.
    try {
        make(root)->get_select_child("selectbox");
        ADD_FAILURE() << "an element without children has no such child";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Select element has no child with the specified tag name");
    }
    // The options go with the select.
    root->remove_child(select, true);
}

TEST_F(UiElements, FocusAndHideShow) {
    Element* button = make(root);
    button->enable_focus();
    // enable_focus sets automatic navigation in all four directions.
    for (P nav : {P::NavUp, P::NavRight, P::NavDown, P::NavLeft}) {
        EXPECT_EQ(local(button, nav), "auto");
    }
    button->focus();
    EXPECT_EQ(library.focus_element(), button->get_base());
    button->blur();
    // Checks only that the button lost the focus, not where it went.
    EXPECT_NE(library.focus_element(), button->get_base());

    button->set_display(Display::Flex);
    button->hide();
    EXPECT_FALSE(button->get_base()->is_visible());
    button->show();
    // show() brings back the display set before hide(), flex here, and not the block that
    // construction sets.
    EXPECT_EQ(local(button, P::Display), "flex");
    EXPECT_FLOAT_EQ(button->get_dp_ratio(), 1.0f);
}

} // namespace
} // namespace hostui::test
