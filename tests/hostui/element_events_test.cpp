/*
 * Feeds mouse, key, focus and change input to elements and checks which events they hear, in what
 * order and in which context. Input enters through the library's process_mouse calls, which pick a
 * target by position and so need library.update() once the boxes are made, or through
 * dispatch_event on one document element, which needs no layout. Recorders turn what they hear
 * into lines of a shared log that is compared whole, so an extra or misplaced event fails too.
 * Registered callbacks go to a queue instead, and the tests drain it by hand.
 */
#include <gtest/gtest.h>

#include "hostui/ui_callbacks.h"
#include "ui_fixture.h"
#include "uidoc/input.h"

namespace hostui::test {
namespace {

using uidoc::EventId;
using uidoc::Key;

class UiEvents : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
    }
    void TearDown() override {
        try_close_current_context();
        // The queue is reached through a free function and is not part of this fixture, so records
        // left here could turn up in the next test.
        QueuedCallback left;
        while (take_queued_ui_callback(left)) {
        }
        UiTest::TearDown();
    }

    // A recorder with a box of its own, placed by the next layout.
    Recorder* boxed(Element* parent, std::string name, std::uint32_t events, float width, float height) {
        Recorder* element = recorder(context, parent, std::move(name), events);
        element->set_width(width, Unit::Px);
        element->set_height(height, Unit::Px);
        return element;
    }

    ContextId context;
    Document* root = nullptr;
};

// The child covers y 0 to 50 and the deaf box y 50 to 100, both inside the parent. A press at
// 10,20 therefore hits the child, and one at 10,70 the deaf box, whose zero mask leaves only the
// parent to report it.
TEST_F(UiEvents, ClickOnAChildReachesTheListeningParent) {
    const std::uint32_t mouse = Events(EventType::Click, EventType::MouseButton);
    Recorder* parent = boxed(root, "parent", mouse, 200, 100);
    boxed(parent, "child", mouse, 50, 50);
    boxed(parent, "deaf", 0, 50, 50);  // below the child; hears nothing
    library.update();

    library.process_mouse_move(10, 20, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    library.process_mouse_move(10, 70, 0);
    library.process_mouse_button_down(uidoc::MouseRight, 0);
    library.process_mouse_button_up(uidoc::MouseRight, 0);
    // The leaf hears each event before the parent, and a Click follows both reports of the button
    // going up. The right button makes no Click, though the parent listens for one.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "child: MouseButton left down 10,20",
                       "parent: MouseButton left down 10,20",
                       "child: MouseButton left up 10,20",
                       "parent: MouseButton left up 10,20",
                       "child: Click 10,20",
                       "parent: Click 10,20",
                       "parent: MouseButton right down 10,70",
                       "parent: MouseButton right up 10,70",
                   }));
}

// A missing coordinate reads as 0, but a missing button makes no event at all rather than counting
// as button 0, the left one.
TEST_F(UiEvents, MouseButtonsBeyondTheMiddleMakeNoEvent) {
    Recorder* element = recorder(context, root, "e", Events(EventType::MouseButton));
    struct Case {
        uidoc::Parameters parameters;
        const char* heard;
    } cases[] = {
        {{{"button", 0}, {"mouse_x", 1.5f}}, "e: MouseButton left down 1.5,0"},
        {{{"button", 1}}, "e: MouseButton right down 0,0"},
        {{{"button", 2}}, "e: MouseButton middle down 0,0"},
        {{{"button", 3}}, nullptr},
        {{{"button", -1}}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        log.clear();
        element->get_base()->dispatch_event(EventId::Mousedown, c.parameters);
        EXPECT_EQ(log, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
            << c.parameters.size();
    }
}

// A key makes an event only of a type in the element's mask: Left is silent without Navigate,
// Return without MenuAction. With takes_keys set, an element listening for both hears neither Left
// nor F, while one listening for MenuAction alone still gets apply from F.
TEST_F(UiEvents, KeysBecomeNavigationAndMenuActions) {
    const std::uint32_t both = Events(EventType::Navigate, EventType::MenuAction);
    struct Case {
        std::uint32_t events;
        bool takes_keys;
        int key;
        std::vector<std::string> heard;
    } cases[] = {
        {both, false, static_cast<int>(Key::Left), {"e: Navigate left"}},
        {both, false, static_cast<int>(Key::Up), {"e: Navigate up"}},
        {both, false, static_cast<int>(Key::Right), {"e: Navigate right"}},
        {both, false, static_cast<int>(Key::Down), {"e: Navigate down"}},
        {both, false, 0x100 | static_cast<int>(Key::Down), {"e: Navigate down"}},  // the low byte counts
        {both, false, static_cast<int>(Key::Return), {"e: MenuAction accept"}},
        {both, false, static_cast<int>(Key::Escape), {"e: MenuAction toggle"}},
        {both, false, static_cast<int>(Key::F17), {"e: MenuAction tab-right"}},
        {both, false, static_cast<int>(Key::Space), {}},
        {both, true, static_cast<int>(Key::Left), {}},
        {both, true, static_cast<int>(Key::F), {}},
        {Events(EventType::MenuAction), true, static_cast<int>(Key::F), {"e: MenuAction apply"}},
        {Events(EventType::MenuAction), false, static_cast<int>(Key::Left), {}},
        {Events(EventType::Navigate), false, static_cast<int>(Key::Return), {}},
    };
    for (const Case& c : cases) {
        Recorder* element = recorder(context, root, "e", c.events);
        element->takes_keys = c.takes_keys;
        log.clear();
        element->get_base()->dispatch_event(EventId::Keydown, {{"key_identifier", c.key}});
        EXPECT_EQ(log, c.heard) << "key " << c.key << (c.takes_keys ? ", taken by the element" : "");
    }
}

// The text sent is the element's own input text, an element with none set sends nothing, and an
// element reacts only to a change aimed at itself.
TEST_F(UiEvents, ChangeSendsTheValueOfItsOwnElementOnly) {
    Recorder* form = recorder(context, root, "form", Events(EventType::Text));
    Recorder* field = recorder(context, form, "field", Events(EventType::Text));
    Recorder* deaf = recorder(context, form, "deaf", 0);
    field->get_base()->dispatch_event(EventId::Change);
    EXPECT_TRUE(log.empty());
    field->set_input_text("typed");
    deaf->set_input_text("typed");
    form->set_input_text("the form's");  // a change bubbling up from a field is not the form's
    // The parameter differs from the field's text, so the log shows which of the two was sent.
    field->get_base()->dispatch_event(EventId::Change, {{"value", std::string("ignored")}});
    deaf->get_base()->dispatch_event(EventId::Change);
    EXPECT_EQ(log, (std::vector<std::string>{"field: Text typed"}));
}

// Enable and Update arise from set_enabled and queue_update rather than from the document, so they
// need no listener. Navigate and MenuAction share one, for Keydown. With 1 for Click, 4 for Focus
// and Hover and 3 for Drag that makes 9 of the 12 for 0x7FE, leaving 3 for its other bits.
TEST_F(UiEvents, ListenersOnlyForTheDocumentEventsAskedFor) {
    struct Case {
        std::uint32_t events;
        std::size_t listeners;
    } cases[] = {
        {0, 0},
        {Events(EventType::Enable, EventType::Update), 0},
        {0x1, 0},
        {Events(EventType::Click), 1},
        {Events(EventType::Focus, EventType::Hover), 4},
        {Events(EventType::Drag), 3},
        {Events(EventType::Navigate, EventType::MenuAction), 1},
        {0x7FE, 12},
    };
    for (const Case& c : cases) {
        Element* element = context.create_element<Element>(root, c.events, "div", false);
        EXPECT_EQ(element->get_base()->listener_count(), c.listeners) << std::hex << c.events;
        EXPECT_EQ(element->get_events_enabled(), c.events);
    }
}

// The handler must see its element's context as current whether another one, the same one or none
// was open, and the dispatch must put back what it found.
TEST_F(UiEvents, HandlersRunInTheEventsContextAndTheCallersComesBack) {
    Recorder* element = recorder(context, root, "e", Events(EventType::Click));
    ContextId seen;
    element->on_event = [&](const Event&) { seen = get_current_context(); };
    context.close();
    const ContextId other = create_context();
    struct Case {
        ContextId open_before;
    } cases[] = {{other}, {context}, {null_context}};
    for (const Case& c : cases) {
        if (!c.open_before.is_null()) {
            c.open_before.open();
        }
        // Reset for each case, so that a handler that didn't run can't pass on the value from the
        // case before.
        seen = null_context;
        element->get_base()->dispatch_event(EventId::Click);
        EXPECT_EQ(seen, context);
        // This check also closes the context the case opened, so the next case starts with none
        // open.
        EXPECT_EQ(try_close_current_context(), c.open_before);
    }
    context.open();
}

// Focus is reported from the panel down to the button, Hover from the leaf up. The panel isn't
// made focusable but still hears Focus as part of the chain.
TEST_F(UiEvents, FocusAndHoverReachOnlyTheElementsThatJoinOrLeave) {
    const std::uint32_t events = Events(EventType::Focus, EventType::Hover);
    Recorder* panel = boxed(root, "panel", events, 200, 100);
    Recorder* button = boxed(panel, "button", events, 50, 50);
    Recorder* other = boxed(panel, "other", events, 50, 50);
    button->enable_focus();
    other->enable_focus();
    library.update();

    button->focus();
    other->focus();
    // Y 5 lies in the button and y 60 in the box below it. Both lie in the panel, so the second
    // move sends the panel nothing.
    library.process_mouse_move(5, 5, 0);
    library.process_mouse_move(5, 60, 0);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "panel: Focus 1", "button: Focus 1",    // the whole chain joins
                       "button: Focus 0", "other: Focus 1",    // the panel stays in it
                       "button: Hover 1", "panel: Hover 1",    // joining, leaf first
                       "button: Hover 0", "other: Hover 1",
                   }));
    // The root Document remembers the last focusable element hovered, and
    // the focus at the update after it changed.
    EXPECT_EQ(root->get_last_hovered(), other);
    EXPECT_EQ(root->get_last_focused(), nullptr);
    context.process_updates();
    EXPECT_EQ(root->get_last_focused(), other);
}

// From the press at 10,10 the move to 12,11 goes 2 across and 1 down, a sum of 3 that still starts
// nothing, so the axes are not simply added. The move to 13,10 is 3 away and starts the drag.
TEST_F(UiEvents, DragStartsAfterThreePixelsAndEndsWithoutAClick) {
    Recorder* handle = boxed(root, "handle", Events(EventType::Drag, EventType::Click), 100, 100);
    handle->set_drag(Drag::Drag);
    library.update();
    library.process_mouse_move(10, 10, 0);
    library.process_mouse_button_down(uidoc::MouseLeft, 0);
    library.process_mouse_move(12, 11, 0);
    EXPECT_TRUE(log.empty());
    library.process_mouse_move(13, 10, 0);
    library.process_mouse_move(20, 10, 0);
    library.process_mouse_button_up(uidoc::MouseLeft, 0);
    // The start is reported where the threshold was reached, not at the press, and the same mouse
    // move also gives the first move line. The handle listens for Click, so a click after the drag
    // would show here.
    EXPECT_EQ(log, (std::vector<std::string>{"handle: Drag 13,10 start", "handle: Drag 13,10 move",
                                             "handle: Drag 20,10 move", "handle: Drag 20,10 end"}));
}

TEST_F(UiEvents, ModCallbacksAreQueuedBeforeTheElementsOwnReaction) {
    Recorder* field = recorder(context, root, "field", Events(EventType::Text, EventType::Click));
    field->register_callback(context, 0x80401000, 7);
    field->register_callback(context, 0x80402000, 8);
    std::vector<QueuedCallback> queued;
    // The handler drains the queue while it runs. Records queued only after it returned would not
    // be collected, so finding both in `queued` proves the order.
    field->on_event = [&](const Event&) {
        QueuedCallback record;
        while (take_queued_ui_callback(record)) {
            queued.push_back(record);
        }
    };
    field->set_input_text("abc");
    field->get_base()->dispatch_event(EventId::Change);
    ASSERT_EQ(queued.size(), 2u);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].element, field->get_resource_id());
        EXPECT_EQ(queued[i].callback.context, context);
        EXPECT_EQ(queued[i].callback.callback, 0x80401000u + 0x1000u * i);
        EXPECT_EQ(queued[i].callback.userdata, 7u + i);
        EXPECT_EQ(describe(queued[i].event), "Text abc");
        EXPECT_EQ(queued[i].event.type, EventType::Text);
    }
    // Update and Enable events reach the callbacks too.
    queued.clear();
    // The element's mask has no Update, yet its handler must run for one, since only the handler
    // moves records into `queued`.
    field->queue_update();
    context.process_updates();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(describe(queued[1].event), "Update");
}

// Destroying an element from its own handler must leave the rest of the dispatch working: the
// parent still hears the key event after `next` is gone.
TEST_F(UiEvents, HandlerMayDestroyTheElementItRunsFor) {
    const std::uint32_t events = Events(EventType::Click, EventType::Hover, EventType::Navigate, EventType::MenuAction);
    Recorder* parent = boxed(root, "parent", events, 200, 100);
    Recorder* child = boxed(parent, "child", events, 50, 50);
    // The root remembers only focusable elements as last hovered, so without this the null check
    // below would prove nothing.
    child->enable_focus();
    child->on_event = [&](const Event&) { parent->remove_child(child, true); };
    library.update();
    library.process_mouse_move(5, 5, 0);  // the child goes at its Hover; nothing remembers it
    EXPECT_EQ(root->get_last_hovered(), nullptr);

    Recorder* next = boxed(parent, "next", events, 50, 50);
    next->on_event = [&](const Event&) { parent->remove_child(next, true); };
    log.clear();
    next->get_base()->dispatch_event(EventId::Keydown, {{"key_identifier", static_cast<int>(Key::Up)}});
    EXPECT_EQ(log, (std::vector<std::string>{"next: Navigate up", "parent: Navigate up"}));
}

// make_event derives the type from the alternative the payload holds, so callers don't pass it
// separately. The empty payload stands for Update.
TEST(UiEventRecords, EachPayloadGoesWithItsType) {
    struct Case {
        EventPayload payload;
        EventType type;
    } cases[] = {
        {EventClick{1, 2}, EventType::Click},
        {EventFocus{true}, EventType::Focus},
        {EventHover{true}, EventType::Hover},
        {EventEnable{false}, EventType::Enable},
        {EventDrag{1, 2, DragPhase::Move}, EventType::Drag},
        {EventText{"t"}, EventType::Text},
        {EventNavigate{NavDirection::Left}, EventType::Navigate},
        {EventMouseButton{1, 2, MouseButton::Middle, true}, EventType::MouseButton},
        {EventMenuAction{MenuAction::Back}, EventType::MenuAction},
        {std::monostate{}, EventType::Update},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make_event(c.payload).type, c.type) << c.payload.index();
    }
    // Each type has a bit of its own: 0x2, 0x80 and 0x400 together give 0x482.
    EXPECT_EQ(Events(EventType::Click, EventType::Update, EventType::MenuAction), 0x482u);
    EXPECT_EQ(static_cast<int>(DragPhase::None), 0);
}

} // namespace
} // namespace hostui::test
