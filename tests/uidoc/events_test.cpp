/*
 * Drives a small element tree through synthetic mouse, key and focus input and checks which
 * listeners hear what, in which order and phase. The fixture builds the tree, input goes in
 * through the context or straight to an element, and a recorder notes each event it hears as
 * type@id along with its phase, target and position. Tests compare that trail, then the state left
 * behind: hover, active and focus classes, and the context's hover and focus element. Pointer
 * position, hover chain and focus persist between calls, so many steps build on where the previous
 * one left the pointer. The last tests destroy elements and listeners from inside handlers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "uidoc_fixture.h"

namespace uidoc {
namespace {

using P = PropertyId;
using test::add;
using test::Recorder;

// doc (0,0 200x100) holds A (left half) with child C, and B (right half).
class Events : public test::ContextTest {
 protected:
  // The base set-up has to run first, since the boxes hang off its document. C spans 10 to 40 on
  // both axes, so (20,20) hits C, (50,50) hits only A, and (150,50) hits B.
  void SetUp() override {
    ContextTest::SetUp();
    a = add(*doc, "div", "a", {0, 0, 100, 100});
    c = add(*a, "button", "c", {10, 10, 30, 30});
    b = add(*doc, "div", "b", {100, 0, 100, 100});
  }
  // Button calls carry no position; they act where the last move left the pointer. Without the
  // move first, the press would land wherever an earlier step pointed.
  void click_at(int x, int y) {
    context.process_mouse_move(x, y, 0);
    context.process_mouse_button_down(MouseLeft, 0);
    context.process_mouse_button_up(MouseLeft, 0);
  }
  // Puts an element in the tab order. Plain focus() does not depend on it: the focus tests below
  // focus C and B without calling this.
  void make_focusable(Element* e) {
    e->set_property(P::TabIndex, Property::keyword(keyword::Auto));
  }
  // Plain pointers into the tree, which owns the elements. Once a test removes A and lets the
  // returned ElementPtr go, both a and c dangle.
  Element *a, *b, *c;
  Recorder rec;
};

TEST_F(Events, ClickOnChildBubblesToParentWithTheSamePosition) {
  rec.listen(a, {EventId::Click});
  rec.listen(c, {EventId::Click});
  click_at(20, 25);
  ASSERT_EQ(rec.trail(), (std::vector<std::string>{"click@c", "click@a"}));
  EXPECT_EQ(rec.heard[0].phase, EventPhase::Target);
  EXPECT_EQ(rec.heard[1].phase, EventPhase::Bubble);
  // The parent hears the event with C still as its target; only the current element changes along
  // the way.
  EXPECT_EQ(rec.heard[1].target, "c");
  for (auto& h : rec.heard) {
    EXPECT_EQ(h.mouse_x, 20);
    EXPECT_EQ(h.mouse_y, 25);
    EXPECT_EQ(h.button, MouseLeft);
  }
}

TEST_F(Events, PhasesRunCaptureTargetBubbleInOrder) {
  rec.listen(doc, {EventId::Mousedown}, true);
  rec.listen(a, {EventId::Mousedown}, true);
  rec.listen(c, {EventId::Mousedown}, true);  // a capture listener on the target fires in the target phase
  rec.listen(a, {EventId::Mousedown});
  rec.listen(doc, {EventId::Mousedown});
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseRight, 0);
  EXPECT_EQ(rec.trail(),
            (std::vector<std::string>{"mousedown@doc", "mousedown@a", "mousedown@c", "mousedown@a", "mousedown@doc"}));
  // The trail alone cannot tell the two mousedown@a entries apart, so the phases are compared as
  // well: the first is capture, the second bubble.
  std::vector<EventPhase> phases;
  for (auto& h : rec.heard) phases.push_back(h.phase);
  EXPECT_EQ(phases, (std::vector<EventPhase>{EventPhase::Capture, EventPhase::Capture, EventPhase::Target,
                                             EventPhase::Bubble, EventPhase::Bubble}));
  EXPECT_EQ(rec.heard[2].button, MouseRight);
}

TEST_F(Events, StopPropagationEndsTheJourney) {
  struct Case {
    const char* stopper;
    bool capture;
    std::vector<std::string> trail;
  };
  const Case cases[] = {
      {"c", false, {"click@doc", "click@c"}},             // at the target: no bubbling
      {"a", false, {"click@doc", "click@c", "click@a"}},  // at the parent: the document hears nothing more
      {"doc", true, {"click@doc"}},                       // in capture: the target never hears it
  };
  for (const auto& cs : cases) {
    Recorder r;
    r.listen(doc, {EventId::Click}, true);
    r.listen(c, {EventId::Click});
    r.listen(a, {EventId::Click});
    r.listen(doc, {EventId::Click});
    // The document listens twice, in capture and in bubble, so matching the id is not enough; the
    // phase picks which of its two calls stops the event. A stopper at the target counts as not
    // capture.
    r.on_event = [&](Event& e) {
      if (e.current_element()->id() == cs.stopper && (e.phase() == EventPhase::Capture) == cs.capture)
        e.stop_propagation();
    };
    // A dispatch returns false when a handler stopped it, which holds in each of the three cases.
    // The unstopped dispatch after the loop returns true.
    EXPECT_FALSE(c->dispatch_event(EventId::Click, {{"mouse_x", 1.0f}}));
    EXPECT_EQ(r.trail(), cs.trail) << cs.stopper;
    // Capture and plain registrations are separate, so the document needs both removals. A and C
    // only have the plain one, and the first call finds nothing there to remove.
    for (auto* e : {static_cast<Element*>(doc), a, c}) {
      e->remove_event_listener(EventId::Click, &r, true);
      e->remove_event_listener(EventId::Click, &r);
    }
  }
  Recorder r;
  r.listen(a, {EventId::Click});
  EXPECT_TRUE(c->dispatch_event(EventId::Click));
}

TEST_F(Events, HoverChainSendsEachElementItsOwnChange) {
  for (auto* e : {static_cast<Element*>(doc), a, b, c}) rec.listen(e, {EventId::Mouseover, EventId::Mouseout});
  // Each step builds on the pointer position of the one before. The trail lists only the changes
  // this step causes, while hovered is the whole chain expected afterwards.
  struct Step {
    int x, y;
    std::vector<std::string> trail;
    std::vector<Element*> hovered;
  };
  const Step steps[] = {
      {150, 50, {"mouseover@doc", "mouseover@b"}, {doc, b}},
      {50, 50, {"mouseout@b", "mouseover@a"}, {doc, a}},  // sibling to sibling: the document hears nothing
      {20, 20, {"mouseover@c"}, {doc, a, c}},             // into a child: ancestors stay hovered
      {25, 25, {}, {doc, a, c}},
      {150, 90, {"mouseout@a", "mouseout@c", "mouseover@b"}, {doc, b}},
  };
  for (const auto& s : steps) {
    rec.heard.clear();
    // False means something under the pointer took the move. Over empty space the same call
    // returns true, as the hit-testing test shows.
    EXPECT_FALSE(context.process_mouse_move(s.x, s.y, 0));
    // Both lists are sorted because the test fixes which elements hear a change, not the order
    // they hear it in.
    auto trail = rec.trail();
    std::sort(trail.begin(), trail.end());
    auto expected = s.trail;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(trail, expected) << s.x << "," << s.y;
    // Each element gets its own event, in the target phase. If these events bubbled, the document
    // would hear a mouseover each time the pointer entered a child.
    for (auto& h : rec.heard) EXPECT_EQ(h.phase, EventPhase::Target);
    for (auto* e : {static_cast<Element*>(doc), a, b, c})
      EXPECT_EQ(e->is_pseudo_class_set("hover"),
                std::find(s.hovered.begin(), s.hovered.end(), e) != s.hovered.end())
          << e->id() << " at " << s.x << "," << s.y;
  }
  // The last step left the pointer over B, so the chain is the document and B: leaving sends two
  // events and empties the chain.
  rec.heard.clear();
  EXPECT_TRUE(context.process_mouse_leave());
  EXPECT_EQ(rec.heard.size(), 2u);
  EXPECT_EQ(context.hover_element(), nullptr);
}

TEST_F(Events, HitTestingSkipsHiddenAndPointerlessElements) {
  EXPECT_EQ(context.element_at_point(20, 20), c);
  // With C out of the way for the pointer, the hit falls through to A, which lies behind it at the
  // same point.
  c->set_property(P::PointerEvents, Property::keyword(keyword::None));
  EXPECT_EQ(context.element_at_point(20, 20), a);
  a->set_property(P::Visibility, Property::keyword(keyword::VisibilityHidden));
  EXPECT_EQ(context.element_at_point(20, 20), doc);
  // C takes the pointer again and sets its own visibility, overriding the hidden value it would
  // inherit from A.
  c->set_property(P::PointerEvents, Property::keyword(keyword::Auto));
  c->set_property(P::Visibility, Property::keyword(keyword::VisibilityVisible));
  EXPECT_EQ(context.element_at_point(20, 20), c);  // a visible child of a hidden parent still counts
  // Unlike visibility, display none on A takes the whole subtree out, so C's own visible setting
  // no longer helps.
  a->set_property(P::Display, Property::keyword(keyword::DisplayNone));
  EXPECT_EQ(context.element_at_point(20, 20), doc);

  Document* top = context.create_document();
  // The new document overlaps the first one in 0 to 50 on both axes, so at (20,20) only showing
  // and stacking order decide which is hit.
  top->set_box({0, 0, 50, 50});
  EXPECT_EQ(context.element_at_point(20, 20), doc);  // hidden documents are not hit
  top->show(FocusFlag::None);
  EXPECT_EQ(context.element_at_point(20, 20), top);
  doc->pull_to_front();
  EXPECT_EQ(context.element_at_point(20, 20), doc);
  doc->push_to_back();
  EXPECT_EQ(context.element_at_point(20, 20), top);
  // With the first document hidden, only the 50x50 one is left, and (150,50) lies outside it.
  doc->hide();
  EXPECT_EQ(context.element_at_point(150, 50), nullptr);
  EXPECT_TRUE(context.process_mouse_move(150, 50, 0));  // over nothing: not taken
}

// The click goes to the element the press and the release both lie in: on
// C inside A and then on A, A is clicked (a button whose picture under the
// pointer changed between the two); on A and then on B, only the document
// both lie in, which no button is.
TEST_F(Events, ClickGoesToTheElementThePressAndTheReleaseBothLieIn) {
  for (auto* e : {static_cast<Element*>(doc), a, b, c}) rec.listen(e, {EventId::Click});
  // The press is at (20,20) in C; the release at (60,60) is past C's edge at 40 but still in A. A
  // is the innermost element holding both points, and the click then bubbles to the document.
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_move(60, 60, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"click@a", "click@doc"}));
  EXPECT_EQ(rec.heard[0].target, "a");

  rec.heard.clear();
  // The Click listeners from above stay in place; these two add the press and release, so the
  // trail also shows that the click follows the mouseup.
  rec.listen(doc, {EventId::Mouseup, EventId::Mousedown});
  context.process_mouse_move(50, 50, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  // The whole chain under the press becomes active, not just the innermost element.
  EXPECT_TRUE(a->is_pseudo_class_set("active"));
  EXPECT_TRUE(doc->is_pseudo_class_set("active"));
  context.process_mouse_move(150, 50, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"mousedown@doc", "mouseup@doc", "click@doc"}));
  EXPECT_EQ(rec.heard[2].target, "doc");
  // The release clears the active state even though the pointer is over B by then and A never saw
  // the mouseup.
  EXPECT_FALSE(a->is_pseudo_class_set("active"));

  rec.heard.clear();
  // The pointer still rests at (150,50), so the right button is pressed and released on B and the
  // document hears both by bubbling.
  context.process_mouse_button_down(MouseRight, 0);
  context.process_mouse_button_up(MouseRight, 0);
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"mousedown@doc", "mouseup@doc"}));  // only the left button clicks
}

TEST_F(Events, FocusChainSendsFocusAndBlurToJoiningAndLeavingElements) {
  for (auto* e : {static_cast<Element*>(doc), a, b, c}) rec.listen(e, {EventId::Focus, EventId::Blur});
  EXPECT_TRUE(c->focus());
  // Joining elements hear focus from the outermost inwards. Leaving elements hear blur from the
  // innermost outwards, so moving to B gives C, then A, then focus on B; the document is in both
  // chains and hears neither.
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"focus@doc", "focus@a", "focus@c"}));
  EXPECT_EQ(context.focus_element(), c);
  EXPECT_TRUE(c->is_pseudo_class_set("focus"));
  rec.heard.clear();
  EXPECT_TRUE(b->focus());
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"blur@c", "blur@a", "focus@b"}));
  EXPECT_FALSE(c->is_pseudo_class_set("focus"));
  rec.heard.clear();
  EXPECT_TRUE(b->focus());  // already focused: nothing
  EXPECT_TRUE(rec.heard.empty());

  // A refused focus() returns false and leaves the current focus where it was, so B keeps it
  // through both attempts.
  a->set_property(P::Focus, Property::keyword(keyword::None));
  EXPECT_FALSE(a->focus());
  EXPECT_FALSE(c->focus());  // inherits focus: none
  EXPECT_EQ(context.focus_element(), b);
  // Giving up focus hands it to the document rather than to nothing, and the document's focus leaf
  // becomes the document itself.
  b->blur();
  EXPECT_EQ(context.focus_element(), doc);
  EXPECT_EQ(b->focus_leaf(), b);
  EXPECT_EQ(doc->focus_leaf(), doc);
}

TEST_F(Events, PressingFocusesTheNearestElementThatTakesFocus) {
  // C has its own none and A its own auto, so the press on C has to climb one level to find a
  // taker.
  c->set_property(P::Focus, Property::keyword(keyword::None));
  a->set_property(P::Focus, Property::keyword(keyword::Auto));
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  EXPECT_EQ(context.focus_element(), a);
}

TEST_F(Events, ReturnOnTheFocusedElementClicksItOnce) {
  struct Case {
    Key key;
    bool stop_keydown;
    int clicks;
  };
  for (const Case cs : {Case{Key::Return, false, 1}, Case{Key::NumpadEnter, false, 1}, Case{Key::Space, false, 0},
                        Case{Key::Return, true, 0}}) {
    Recorder r;
    r.listen(c, {EventId::Click});
    r.listen(doc, {EventId::Keydown});
    // The keydown is stopped at the document, after it has passed C. No click in that case means
    // the click waits for the whole dispatch and is dropped if it was stopped anywhere on the way.
    r.on_event = [&](Event& e) {
      if (cs.stop_keydown && e.id() == EventId::Keydown) e.stop_propagation();
    };
    ASSERT_TRUE(c->focus());
    EXPECT_FALSE(context.process_key_down(cs.key, 0));
    // Return may also arrive as text. The newline must not click a second time, which is why the
    // count is compared exactly.
    EXPECT_FALSE(context.process_text_input("\n"));
    int clicks = static_cast<int>(std::count_if(r.heard.begin(), r.heard.end(), [](auto& h) { return h.type == "click"; }));
    EXPECT_EQ(clicks, cs.clicks) << static_cast<int>(cs.key);
    ASSERT_FALSE(r.heard.empty());
    // The document hears the keydown before C hears the click, which again places the click after
    // the bubbling.
    EXPECT_EQ(r.heard[0].type, "keydown");
    c->remove_event_listener(EventId::Click, &r);
    doc->remove_event_listener(EventId::Keydown, &r);
  }
}

TEST_F(Events, ArrowKeysFollowTheNavTargetTheFocusedElementLeftAlone) {
  // c (inside a) is focused; b is the named target unless a case says otherwise.
  struct Case {
    const char* name;
    Key key;
    Property nav_right;
    std::function<void()> arrange;
    bool stop_at_target;
    Element* focused;
  };
  const Property to_b = Property::string("#b");
  // An empty arrange means no extra set-up. The last column is the element expected to hold focus:
  // C wherever the key is not followed.
  const Case cases[] = {
      {"named target", Key::Right, to_b, {}, false, b},
      {"other direction", Key::Left, to_b, {}, false, c},
      {"none", Key::Right, Property::keyword(keyword::NavNone), {}, false, c},
      {"auto", Key::Right, Property::keyword(keyword::NavAuto), {}, false, c},
      {"unknown id", Key::Right, Property::string("#nobody"), {}, false, c},
      {"bare id", Key::Right, Property::string("b"), {}, false, c},
      {"target taken by the element", Key::Right, to_b, {}, true, c},
      {"target hidden", Key::Right, to_b,
       [&] { b->set_property(P::Display, Property::keyword(keyword::DisplayNone)); }, false, c},
      {"target refuses focus", Key::Right, to_b,
       [&] { b->set_property(P::Focus, Property::keyword(keyword::None)); }, false, c},
      {"target inside a hidden parent", Key::Right, Property::string("#d"),
       [&] {
         // D itself is neither hidden nor refusing focus; only its parent's display none can make
         // the move fail.
         b->set_property(P::Display, Property::keyword(keyword::DisplayNone));
         add(*b, "div", "d");
       },
       false, c},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    Recorder target_listener, document_listener;
    target_listener.listen(c, {EventId::Keydown});
    target_listener.on_event = [&](Event& e) {
      if (cs.stop_at_target) e.stop_propagation();
    };
    document_listener.listen(doc, {EventId::Keydown});
    c->set_property(P::NavRight, cs.nav_right);
    if (cs.arrange) cs.arrange();
    // After a case that moved focus to B, this brings it back to C, so each key starts from the
    // same place.
    ASSERT_TRUE(c->focus());
    context.process_key_down(cs.key, 0);
    EXPECT_EQ(context.focus_element(), cs.focused);
    // Once the key moved the focus, the ancestors never hear it.
    const bool followed = cs.focused != c;
    // Two things silence the document: the key was followed, or C stopped it. For "none" neither
    // holds, so the document must have heard the key; for "named target" it must not.
    EXPECT_EQ(document_listener.heard.empty(), followed || cs.stop_at_target);
    if (followed) {
      EXPECT_TRUE(b->is_pseudo_class_set("focus-visible"));
    }
    c->remove_event_listener(EventId::Keydown, &target_listener);
    doc->remove_event_listener(EventId::Keydown, &document_listener);
    // Undoes whatever arrange did to B, including an added D, so that the next case meets a plain
    // target. The nav property needs no undoing, as each case sets it anew.
    b->remove_property(P::Display);
    b->remove_property(P::Focus);
    while (b->child_count()) b->remove_child(b->child(0));
  }
}

TEST_F(Events, KeysWithoutFocusAreNotTaken) {
  Recorder r;
  // With no element focused, the key goes to the context's root element, and the true result means
  // that nothing took it.
  r.listen(context.root_element(), {EventId::Keydown});
  r.on_event = [&](Event& e) { EXPECT_EQ(e.parameter("key_identifier", 0), static_cast<int>(Key::Return)); };
  EXPECT_TRUE(context.process_key_down(Key::Return, 0));
  EXPECT_EQ(r.trail(), (std::vector<std::string>{"keydown@"}));
}

TEST_F(Events, TabMovesThroughTheTabOrder) {
  // doc: a(c), b, plus d (hidden) and e inside a container that refuses focus, then f.
  Element* d = add(*doc, "div", "d");
  Element* box = add(*doc, "div", "box");
  Element* e = add(*box, "div", "e");
  Element* f = add(*doc, "div", "f");
  // D and E get a tab index too, so that only being hidden and sitting in a refusing container can
  // keep them out of the order.
  for (auto* x : {c, b, d, e, f}) make_focusable(x);
  d->set_property(P::Display, Property::keyword(keyword::DisplayNone));
  box->set_property(P::Focus, Property::keyword(keyword::None));
  ASSERT_TRUE(c->focus());
  std::vector<std::string> order;
  // Starting from C, four tabs visit B and F, wrap to C and reach B again. A has no tab index and
  // is passed over.
  for (int i = 0; i < 4; ++i) {
    context.process_key_down(Key::Tab, 0);
    order.push_back(context.focus_element()->id());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "f", "c", "b"}));
  EXPECT_TRUE(b->is_pseudo_class_set("focus-visible"));
  order.clear();
  for (int i = 0; i < 3; ++i) {
    // Focus is on B here, so going backwards gives C, wraps to F, and returns to B.
    context.process_key_down(Key::Tab, ModifierShift);
    order.push_back(context.focus_element()->id());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"c", "f", "b"}));
  EXPECT_EQ(Context::find_next_tab_element(f, true), c);
  EXPECT_EQ(Context::find_next_tab_element(f, false), b);

  // D keeps its tab index, so the null result also shows that the hidden element is not picked
  // when nothing else is left.
  for (auto* x : {c, b, e, f}) x->set_property(P::TabIndex, Property::keyword(keyword::None));
  EXPECT_EQ(Context::find_next_tab_element(f, true), nullptr);
  make_focusable(f);
  EXPECT_EQ(Context::find_next_tab_element(f, true), f);  // the only one: found again by wrapping
}

TEST_F(Events, DraggingReplacesTheClick) {
  a->set_property(P::Drag, Property::keyword(keyword::DragDrag));
  rec.listen(a, {EventId::Dragstart, EventId::Drag, EventId::Dragend, EventId::Click});
  // The press lands on C, but A is the one marked draggable, so the drag belongs to A.
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_move(22, 18, 0);  // within the threshold: not yet a drag
  EXPECT_TRUE(rec.heard.empty());
  // Three pixels from the press at (20,20) starts the drag, where two on each axis did not. This
  // one move sends both dragstart and the first drag, and dragstart reports this position, not
  // that of the press.
  context.process_mouse_move(23, 20, 0);
  context.process_mouse_move(30, 24, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"dragstart@a", "drag@a", "drag@a", "dragend@a"}));
  EXPECT_EQ(rec.heard[0].target, "a");
  EXPECT_EQ(rec.heard[0].mouse_x, 23);
  EXPECT_EQ(rec.heard[2].mouse_x, 30);
  EXPECT_EQ(rec.heard[2].mouse_y, 24);

  rec.heard.clear();
  // The button goes down at (30,24), where the drag ended. One pixel on each axis stays under the
  // threshold, so the earlier drag does not suppress this click.
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_move(31, 25, 0);  // a shaky click stays a click
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"click@a"}));
}

// A page closed under a held press takes its draggable with it: the
// pointer moving on starts no drag of it.
TEST_F(Events, RemovingThePressedDraggableCancelsItsDrag) {
  a->set_property(P::Drag, Property::keyword(keyword::DragDrag));
  // Listening on the document, because listeners on A would go away together with it and the test
  // would pass without proving anything.
  rec.listen(doc, {EventId::Dragstart, EventId::Drag, EventId::Dragend});
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  // The returned pointer is dropped, so A and C are destroyed while the button is down. The move
  // to (40,40) would otherwise be well past the drag threshold.
  doc->remove_child(a);
  context.process_mouse_move(40, 40, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_TRUE(rec.heard.empty());
}

TEST_F(Events, HandlersMayDestroyElementsAndListeners) {
  Recorder outer;
  outer.listen(doc, {EventId::Click});
  Recorder killer;
  // The killer registers on C before the doomed listener, so it runs first and can destroy it
  // while the dispatch still has it to call.
  killer.listen(c, {EventId::Click});
  bool doomed_heard = false;
  auto doomed = std::make_unique<Recorder>();
  doomed->on_event = [&](Event&) { doomed_heard = true; };
  doomed->listen(c, {EventId::Click});
  killer.on_event = [&](Event&) {
    doomed.reset();          // a listener still waiting its turn
    doc->remove_child(a);    // the target and its parent
  };
  // The handle outlives its element and reads null once the element is destroyed, so it can be
  // checked where a itself can no longer be used.
  auto a_handle = a->handle();
  // Destroying the target is not the same as stopping the event: the dispatch still returns true
  // and carries on to the document.
  EXPECT_TRUE(c->dispatch_event(EventId::Click));
  EXPECT_EQ(*a_handle, nullptr);
  EXPECT_FALSE(doomed_heard);
  EXPECT_EQ(killer.heard.size(), 1u);
  EXPECT_EQ(outer.trail(), (std::vector<std::string>{"click@doc"}));  // the document still hears the bubble

  Recorder remover;  // the last listener of an element destroys it
  remover.listen(b, {EventId::Click});
  remover.on_event = [&](Event& e) {
    doc->remove_child(b);
    EXPECT_EQ(e.target_element(), nullptr);
  };
  EXPECT_TRUE(b->dispatch_event(EventId::Click));
  // The document hears the click after B is destroyed, so the event has no target element left to
  // name.
  EXPECT_EQ(outer.heard.back().target, "(gone)");
}

TEST_F(Events, ChainHandlersMayDestroyLaterMembersOfTheChain) {
  // Hover and focus both run through the document, A and C, so removing A breaks both chains at
  // once.
  context.process_mouse_move(20, 20, 0);
  ASSERT_TRUE(c->focus());
  rec.listen(c, {EventId::Mouseout, EventId::Blur});
  rec.on_event = [&](Event&) {
    // Dropping the result destroys A and C in the middle of the hover change. Setting a to null
    // keeps a second call of this handler from removing it again.
    if (a) doc->remove_child(a);  // takes c and its parent while both leave the chains
    a = nullptr;
  };
  Recorder others;
  others.listen(doc, {EventId::Mouseover, EventId::Focus});
  context.process_mouse_move(150, 50, 0);
  // No blur@c follows the mouseout, since C is destroyed before the focus moves on to B.
  EXPECT_EQ(rec.trail(), (std::vector<std::string>{"mouseout@c"}));
  EXPECT_EQ(context.hover_element(), b);
  EXPECT_TRUE(b->focus());
  EXPECT_EQ(others.trail(), (std::vector<std::string>{}));  // the document stayed in both chains
}

TEST_F(Events, RemovingTheFocusedOrHoveredElementResetsTheContext) {
  context.process_mouse_move(20, 20, 0);
  ASSERT_TRUE(c->focus());
  ASSERT_EQ(context.hover_element(), c);
  // Holding on to the removed subtree keeps C alive, so its classes can still be read below. The
  // context moves hover and focus to the document at once, without waiting for another move.
  ElementPtr gone = doc->remove_child(a);
  EXPECT_EQ(context.focus_element(), doc);
  EXPECT_EQ(context.hover_element(), doc);
  EXPECT_FALSE(c->is_pseudo_class_set("focus"));
  EXPECT_FALSE(c->is_pseudo_class_set("hover"));
  // Now the elements are really destroyed; the next move must work out the hover change without
  // touching them.
  gone.reset();
  EXPECT_FALSE(context.process_mouse_move(150, 50, 0));
  EXPECT_EQ(context.hover_element(), b);
}

}  // namespace
}  // namespace uidoc
