/*
 * Exercises the form controls, images, dragging, font loading and the debugger by sending input to
 * a context and then reading back values, change events, boxes and draw calls. InputTest builds
 * one focused field in code, while the page tests load markup and fetch elements by id. Drawing is
 * judged through a renderer that records its calls, where carets and selections are picked out as
 * untextured draws in the field's red text colour. Mouse buttons carry no position, so a click is
 * a move followed by a press and a release. The system interface and the log handler are set
 * globally and point at test-owned objects, so both are set back to null at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "layout_fixture.h"
#include "uidoc/debugger.h"
#include "uidoc/factory.h"
#include "uidoc/form_controls.h"
#include "uidoc/picture_elements.h"
#include "uidoc/software_renderer.h"
#include "uidoc/system.h"
#include "uidoc_fixture.h"

namespace uidoc::test {
namespace {

// Collects the "value" of every change event it hears.
struct ChangeLog : EventListener {
  // The fallback "?" makes an event without a "value" parameter show up in a comparison instead of
  // passing for an empty value.
  void process_event(Event& e) override { values.push_back(e.parameter("value", std::string("?"))); }
  std::vector<std::string> values;
};

// Holds the clipboard in memory. A test can fill held beforehand to paste from it, or to notice
// that a copy did not overwrite it.
struct Clipboard : SystemInterface {
  void set_clipboard_text(const std::string& text) override { held = text; }
  void get_clipboard_text(std::string& text) override { text = held; }
  std::string held;
};

class InputTest : public ContextTest {
 protected:
  // The keyboard calls name no target, so the field must hold the focus before a test sends keys;
  // without it the later checks would mean nothing.
  void SetUp() override {
    ContextTest::SetUp();
    set_system_interface(&clipboard);
    field = static_cast<InputElement*>(doc->append_child(instance_element("input")));
    field->add_event_listener(EventId::Change, &changes);
    ASSERT_TRUE(field->focus());
  }
  // The clipboard is a member of the fixture, so the global pointer to it has to go before the
  // fixture does.
  void TearDown() override { set_system_interface(nullptr); }
  void type(std::string_view text) { context.process_text_input(text); }
  void press(Key key, int modifiers = 0) { context.process_key_down(key, modifiers); }
  // Returns what the field displays, taken from its first text child. This differs from value()
  // for passwords, empty values and runs of spaces.
  std::string shown() const {
    for (std::size_t i = 0; i < field->child_count(); ++i)
      if (field->child(i)->is_text()) return static_cast<TextElement*>(field->child(i))->text();
    return "(none)";
  }

  Clipboard clipboard;
  ChangeLog changes;
  InputElement* field = nullptr;
};

// The listener sits on the document, so it hears a key press only when the field lets it travel
// on. The cases share one field and its state: Back, for example, finds the caret after "ab" again
// because End came just before it.
TEST_F(InputTest, KeysTheFieldUsesStopThereOthersGoOn) {
  struct Count : EventListener {
    void process_event(Event&) override { ++count; }
    int count = 0;
  } passed;
  doc->add_event_listener(EventId::Keydown, &passed);
  type("ab");
  struct Case {
    Key key;
    int modifiers;
    int passed;
  } cases[] = {
      {Key::Left, 0, 0}, {Key::Right, 0, 0}, {Key::Home, 0, 0}, {Key::End, 0, 0}, {Key::Back, 0, 0},
      {Key::A, ModifierCtrl, 0}, {Key::Up, 0, 1}, {Key::Down, 0, 1}, {Key::Escape, 0, 1}, {Key::Return, 0, 1},
  };
  for (const Case& c : cases) {
    passed.count = 0;
    press(c.key, c.modifiers);
    EXPECT_EQ(passed.count, c.passed) << "key " << static_cast<int>(c.key);
  }
}

// Two typed letters, a Back and a paste give four events, and the value goes "a", "ab", "a",
// "acd". The attribute follows the edits, and the caret ends behind the pasted text.
TEST_F(InputTest, EveryEditReportsTheWholeValue) {
  type("a");
  type("b");
  press(Key::Back);
  clipboard.held = "cd";
  press(Key::V, ModifierCtrl);
  EXPECT_EQ(changes.values, (std::vector<std::string>{"a", "ab", "a", "acd"}));
  EXPECT_EQ(field->value(), "acd");
  EXPECT_EQ(*field->attribute("value"), "acd");
  EXPECT_EQ(field->caret(), 3u);
}

TEST_F(InputTest, CaretKeysAndSelectionEditInPlace) {
  type("h\xC3\xA9llo");  // a two-byte character must move as one
  press(Key::Home);
  press(Key::Right);
  press(Key::Right);
  // Caret positions count bytes, not characters: "h" is byte 0 and the accented letter bytes 1 and
  // 2, so two steps to the right land on 3.
  EXPECT_EQ(field->caret(), 3u);
  press(Key::Right, ModifierShift);
  press(Key::Right, ModifierShift);
  EXPECT_EQ(field->selection_begin(), 3u);
  EXPECT_EQ(field->selection_end(), 5u);
  press(Key::X, ModifierCtrl);  // cut "ll"
  EXPECT_EQ(clipboard.held, "ll");
  EXPECT_EQ(field->value(), "h\xC3\xA9o");
  press(Key::End);
  press(Key::Delete);  // nothing after the caret: no edit, no event
  press(Key::A, ModifierCtrl);
  type("x");
  // Text passed in one call counts as one edit, so there are three events: the typing, the cut,
  // and the "x" that replaces the selected rest.
  EXPECT_EQ(changes.values, (std::vector<std::string>{"h\xC3\xA9llo", "h\xC3\xA9o", "x"}));
}

// A value set from code moves the caret to its end, 6 bytes for "preset", but fires no change
// event. The typed "!" then lands after it and is the first thing reported.
TEST_F(InputTest, SettingTheAttributeReportsNothing) {
  field->set_attribute("value", "preset");
  EXPECT_EQ(field->value(), "preset");
  EXPECT_EQ(field->caret(), 6u);
  type("!");
  EXPECT_EQ(changes.values, (std::vector<std::string>{"preset!"}));
}

TEST_F(InputTest, PasswordsShowMasksAndNeverLeaveTheField) {
  field->set_attribute("type", "password");
  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // \xA9 escape.
  type("s\xC3\xA9" "cret");
  EXPECT_EQ(changes.values.back(), "s\xC3\xA9" "cret");
  // One mask per character, not per byte: the text has six characters in seven bytes.
  EXPECT_EQ(shown(), "******");
  // A known text is put in the clipboard first, so that a copy from the password field would be
  // seen to replace it.
  clipboard.held = "kept";
  press(Key::A, ModifierCtrl);
  press(Key::C, ModifierCtrl);
  EXPECT_EQ(clipboard.held, "kept");
}

// The newline and the tab are dropped before the limit counts: "abcdef" is cut to "abcd". Cutting
// the raw text to four first would have left "ab".
TEST_F(InputTest, ControlCharactersAndTheLengthLimitAreHeldBack) {
  field->set_attribute("maxlength", "4");
  clipboard.held = "a\nb\tcdef";
  press(Key::V, ModifierCtrl);
  EXPECT_EQ(field->value(), "abcd");
  type("z");  // full: nothing changes
  EXPECT_EQ(changes.values, (std::vector<std::string>{"abcd"}));
  EXPECT_EQ(shown(), "abcd");
}

TEST_F(InputTest, EmptyAndSpacedValuesStillShowALine) {
  // C2 A0 is the UTF-8 form of the no-break space. It stands in for an empty value, and for both
  // spaces of a double space, which ordinary white space handling would collapse into one.
  EXPECT_EQ(shown(), "\xC2\xA0");
  type("a  b");
  EXPECT_EQ(shown(), "a\xC2\xA0\xC2\xA0" "b");
}

TEST_F(PageTest, PasswordFieldsDrawMasksWhereTheTextWouldBe) {
  page(R"(<input id="plain" value="WWWW" style="display: block; width: 100px"/>
          <input id="secret" type="password" value="WWWW" style="display: block; width: 100px"/>)");
  // The masks are narrower than the letters they stand for.
  auto* plain = static_cast<InputElement*>(get("plain"));
  auto* secret = static_cast<InputElement*>(get("secret"));
  EXPECT_EQ(secret->value(), "WWWW");
  ASSERT_FALSE(plain->child(0)->layout().fragments.empty());
  ASSERT_FALSE(secret->child(0)->layout().fragments.empty());
  // Both fields hold the same four letters at the same size, so equal widths would mean that the
  // password was laid out as its real text.
  EXPECT_GT(plain->child(0)->layout().fragments[0].width, secret->child(0)->layout().fragments[0].width);
  EXPECT_GT(plain->box().height, 15.0f) << "an input holds one line";
}

TEST_F(PageTest, ClickingInAFieldPlacesTheCaretAndDrawsIt) {
  page(R"(<input id="f" value="abcdef" style="display: block; width: 200px; color: #ff0000"/>)");
  auto* f = static_cast<InputElement*>(get("f"));
  const TextFragment& text = f->child(0)->layout().fragments.at(0);
  // Half the width of six letters is only roughly the boundary after the third, which is why the
  // drawn caret may lie up to 3 px away.
  float after_three = f->child(0)->box().left + text.x + text.width / 2;
  context.process_mouse_move(static_cast<int>(after_three), static_cast<int>(f->box().top + 5), 0);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_TRUE(f->is_pseudo_class_set("focus"));
  EXPECT_EQ(f->caret(), 3u);
  RecordingRenderer r;
  context.render(r);
  bool caret = false;
  for (auto& c : r.calls)
    if (c.what == "draw" && c.texture == kNoTexture && c.vertices[0].colour[0] == 255 && c.vertices[0].colour[1] == 0)
      caret = std::abs(c.vertices[0].x - after_three) < 3;
  EXPECT_TRUE(caret);
}

// A selection is shaded in a third of the text colour from its first to
// its last character, focused or not; the caret shows only with the focus.
TEST_F(PageTest, ASelectionIsShadedUnderItsCharacters) {
  // Six equal letters put the boundary after the third at exactly half the width, so the shaded
  // edge can be checked to a pixel.
  page(R"(<input id="f" value="nnnnnn" style="display: block; width: 200px; color: #ff0000"/>)");
  auto* f = static_cast<InputElement*>(get("f"));
  f->focus();
  context.process_key_down(Key::Home, 0);
  for (int i = 0; i < 3; ++i) context.process_key_down(Key::Right, ModifierShift);
  ASSERT_EQ(f->selection_end(), 3u);
  const TextFragment& text = f->child(0)->layout().fragments.at(0);
  const float start = f->child(0)->box().left + text.x, half = start + text.width / 2;
  struct Drawn {
    int shades = 0;
    float left = -1, right = -1;
    int carets = 0;
  };
  // Renders afresh and sorts the red untextured draws by alpha: fully opaque ones are carets, the
  // others must be selection shades.
  auto drawn = [&] {
    RecordingRenderer r;
    context.render(r);
    Drawn d;
    for (auto& c : r.calls) {
      if (c.what != "draw" || c.texture != kNoTexture || c.vertices[0].colour[0] != 255) continue;
      if (c.vertices[0].colour[3] == 255) {
        ++d.carets;
        continue;
      }
      // A third of full alpha: 255 / 3 = 85.
      EXPECT_EQ(c.vertices[0].colour[3], 85);
      ++d.shades;
      // The left edge starts from a real vertex because the initial -1 would win every minimum;
      // the right edge can grow from -1.
      d.left = c.vertices[0].x;
      for (auto& v : c.vertices) d.left = std::min(d.left, v.x), d.right = std::max(d.right, v.x);
    }
    return d;
  };
  Drawn focused = drawn();
  EXPECT_EQ(focused.shades, 1);
  EXPECT_NEAR(focused.left, start, 1);
  EXPECT_NEAR(focused.right, half, 1) << "three of six letters";
  EXPECT_EQ(focused.carets, 1);
  // Losing the focus keeps the selection and its shade but takes the caret away.
  f->blur();
  Drawn unfocused = drawn();
  EXPECT_EQ(unfocused.shades, 1);
  EXPECT_EQ(unfocused.carets, 0);
}

TEST_F(PageTest, TheTextScrollsToKeepTheCaretInTheField) {
  page(R"(<input id="f" value="abcdefghijklmnopqrstuvwxyz" style="display: block; width: 60px; padding: 0 4px;
          color: #ff0000"/>)");
  auto* f = static_cast<InputElement*>(get("f"));
  f->focus();
  RecordingRenderer r;
  // Renders anew and returns the x of the last red untextured draw, or -1 when there was none.
  auto caret_left = [&] {
    r.calls.clear();
    context.render(r);
    float x = -1;
    for (auto& c : r.calls)
      if (c.what == "draw" && c.texture == kNoTexture && c.vertices[0].colour[0] == 255) x = c.vertices[0].x;
    return x;
  };
  // Nothing was typed: the caret already stands at the end of the preset value, and 26 letters do
  // not fit in 60 px, so the text must be scrolled once this has rendered.
  float at_end = caret_left();
  EXPECT_GT(f->scroll_left(), 0);
  EXPECT_GE(at_end, f->box().left + 4);
  EXPECT_LE(at_end, f->box().left + 56);
  context.process_key_down(Key::Home, 0);
  float at_start = caret_left();
  EXPECT_EQ(f->scroll_left(), 0);
  EXPECT_NEAR(at_start, f->box().left + 4, 1);
}

// --- select --------------------------------------------------------------------

class SelectTest : public PageTest {
 protected:
  void open_page() {
    page(R"(<style>select { display: block; width: 100px; height: 20px; position: relative }
                   option { display: block; height: 20px }</style>
            <select id="s" value="one"><option value="one">One</option><option value="two">Two</option>
            <option value="three">Three</option></select>)");
    select = static_cast<SelectElement*>(get("s"));
    // Listening starts after the page is loaded, so the log holds nothing from the loading itself.
    select->add_event_listener(EventId::Change, &changes);
  }
  void click_at(float x, float y) {
    context.process_mouse_move(static_cast<int>(x), static_cast<int>(y), 0);
    context.process_mouse_button_down(MouseLeft, 0);
    context.process_mouse_button_up(MouseLeft, 0);
    // Brings the layout up to date, as the tests read the boxes of a list that this click may have
    // opened.
    context.update();
  }
  SelectElement* select = nullptr;
  ChangeLog changes;
};

TEST_F(SelectTest, OptionsMoveIntoTheBoxAndTheValueShowsItsText) {
  open_page();
  ASSERT_EQ(select->option_count(), 3u);
  // The options are written as direct children of the select but end up inside its "selectbox"
  // part.
  EXPECT_EQ(select->option(1)->parent(), select->part("selectbox"));
  EXPECT_EQ(select->selection(), 0);
  EXPECT_EQ(select->part("selectvalue")->text_content(), "One");
  EXPECT_TRUE(select->option(0)->is_pseudo_class_set("checked"));
}

TEST_F(SelectTest, AClickOpensAndChoosingAnOptionFiresChangeAndCloses) {
  open_page();
  Box b = select->box();
  click_at(b.left + 10, b.top + 10);
  ASSERT_TRUE(select->is_open());
  // On the "selectvalue" part "checked" tells that the list is open, whereas on an option it marks
  // the chosen one.
  EXPECT_TRUE(select->part("selectvalue")->is_pseudo_class_set("checked"));
  Box second = select->option(1)->box();
  EXPECT_GE(second.top, b.top + b.height) << "the list opens below the select";
  click_at(second.left + 5, second.top + 5);
  EXPECT_EQ(changes.values, (std::vector<std::string>{"two"}));
  EXPECT_FALSE(select->is_open());
  EXPECT_FALSE(select->part("selectvalue")->is_pseudo_class_set("checked"));
  EXPECT_EQ(select->value(), "two");
  EXPECT_EQ(select->part("selectvalue")->text_content(), "Two");
}

TEST_F(SelectTest, KeysChooseNeighboursAndEscapeCloses) {
  open_page();
  select->focus();
  context.process_key_down(Key::Down, 0);
  context.process_key_down(Key::Down, 0);
  context.process_key_down(Key::Down, 0);  // already the last
  context.process_key_down(Key::Up, 0);
  // Four keys give three events: the selection stops at the last option instead of wrapping round,
  // and a key that changes nothing reports nothing.
  EXPECT_EQ(changes.values, (std::vector<std::string>{"two", "three", "two"}));
  select->set_open(true);
  context.process_key_down(Key::Escape, 0);
  EXPECT_FALSE(select->is_open());
}

// Counts the key presses that reach the document.
struct KeyCount : EventListener {
  void process_event(Event&) override { ++count; }
  int count = 0;
};

// The listener on the parent counts the keys that the select lets through. With nav "auto" a
// closed select leaves Down to navigation, but once open it takes the arrows and Escape for
// itself; with "none" it takes the arrows even when closed.
TEST_F(SelectTest, ArrowKeysStayWithTheSelectUnlessItIsClosedAndNavigates) {
  open_page();
  KeyCount passed;
  select->parent()->add_event_listener(EventId::Keydown, &passed);
  struct Case {
    const char* nav;
    bool open;
    Key key;
    std::vector<std::string> changes;
    int passed;
  } cases[] = {
      {"none", false, Key::Down, {"two"}, 0},
      {"none", false, Key::Up, {}, 0},  // the first already: nothing, still the select's
      {"auto", false, Key::Down, {}, 1},
      {"auto", false, Key::Escape, {}, 1},
      {"auto", true, Key::Down, {"two"}, 0},
      {"auto", true, Key::Escape, {}, 0},
  };
  for (const Case& c : cases) {
    select->set_value("one");
    select->set_property("nav-down", c.nav);
    select->set_property("nav-up", c.nav);
    ASSERT_TRUE(select->focus());
    select->set_open(c.open);
    // Cleared after the set-up steps, so that just the effects of the one key below are compared.
    changes.values.clear();
    passed.count = 0;
    context.process_key_down(c.key, 0);
    EXPECT_EQ(changes.values, c.changes) << c.nav << (c.open ? " open" : " closed") << " key " << int(c.key);
    EXPECT_EQ(passed.count, c.passed) << c.nav << (c.open ? " open" : " closed") << " key " << int(c.key);
  }
}

TEST_F(SelectTest, ClearedChildrenComeBackAsPartsAndValuesMatchLateOptions) {
  open_page();
  select->remove_all_children();
  EXPECT_EQ(select->option_count(), 0u);
  EXPECT_EQ(select->selection(), -1);
  // No option matches yet. The value is kept, and the option that arrives later with the value "b"
  // becomes the selection.
  select->set_value("b");
  auto option = std::make_unique<Element>("option");
  option->set_attribute("value", "b");
  option->append_child(std::make_unique<TextElement>("Bee"));
  select->append_child(std::move(option));
  EXPECT_NE(select->part("selectarrow"), nullptr);
  EXPECT_EQ(select->selection(), 0);
  EXPECT_EQ(select->part("selectvalue")->text_content(), "Bee");
  // Text that reaches the chosen option later shows as well.
  select->option(0)->append_child(std::make_unique<Element>("div"))->set_inner_markup(" and more");
  EXPECT_EQ(select->part("selectvalue")->text_content(), "Bee and more");
  // Values set from code and options that arrive late alter the selection without a change event.
  EXPECT_TRUE(changes.values.empty());
}

// --- images ----------------------------------------------------------------------

TEST_F(PageTest, ImagesLoadByTheirNameAndTakeTheImageColour) {
  std::vector<std::string> logged;
  set_log_handler([&](std::string_view m) { logged.emplace_back(m); });
  page(R"(<img id="known" src="thumbs/a.png" style="image-color: #80ff40"/>
          <img id="never" src="never-queued" style="width: 8px; height: 8px"/>)");
  RecordingRenderer r;
  // The size is known only once the renderer has loaded the image, so a render, an update to lay
  // it out again and a second render are needed before the box and the tint can be checked.
  context.render(r);  // learns the image's size
  context.update();
  r.calls.clear();
  context.render(r);
  EXPECT_EQ(r.loaded, (std::vector<std::string>{"thumbs/a.png", "never-queued"})) << "names pass unchanged";
  expect_box(get("known"), {get("known")->box().left, get("known")->box().top, 10, 20}, "intrinsic size");
  bool tinted = false;
  for (auto& c : r.calls)
    if (c.what == "draw" && c.texture != kNoTexture)
      tinted = c.vertices[0].colour[0] == 0x80 && c.vertices[0].colour[1] == 0xff && c.vertices[0].colour[2] == 0x40;
  EXPECT_TRUE(tinted);
  EXPECT_EQ(r.loaded.size(), 2u) << "loaded once per render interface";
  // The image that fails to load is reported once, although the page was rendered twice.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("never-queued"), std::string::npos);
  set_log_handler(nullptr);
}

// --- drag and the debugger -------------------------------------------------------

TEST_F(ContextTest, DraggingReportsStartMovesAndEndWithPositions) {
  Element* handle = add(*doc, "div", "handle", {10, 10, 50, 50});
  handle->set_property("drag", "drag");
  Recorder rec;
  rec.listen(handle, {EventId::Dragstart, EventId::Drag, EventId::Dragend, EventId::Click});
  context.process_mouse_move(20, 20, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  // The button goes down at x 20. The move to 22 is too short to start a drag; the one to 24 fires
  // both dragstart and the first drag, so five moves give four drags. The release ends the drag
  // without a click.
  for (int x = 22; x <= 30; x += 2) context.process_mouse_move(x, 20, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  std::vector<std::string> seen;
  for (auto& h : rec.heard) seen.push_back(h.type + " " + std::to_string(static_cast<int>(h.mouse_x)));
  EXPECT_EQ(seen, (std::vector<std::string>{"dragstart 24", "drag 24", "drag 26", "drag 28", "drag 30",
                                            "dragend 30"}));
  EXPECT_EQ(rec.heard.back().mouse_y, 20);
}

TEST(Fonts, AFontFileOfGarbageIsRefusedAndTheFacesStay) {
  std::string path = ::testing::TempDir() + "garbage.ttf";
  { std::ofstream(path) << "not a font at all"; }
  // Compared with the count before, not with zero, as other faces may already be loaded in this
  // process.
  auto before = loaded_font_faces().size();
  EXPECT_FALSE(load_font_face(path));
  EXPECT_EQ(loaded_font_faces().size(), before);
  std::remove(path.c_str());
}

TEST(Debugger, SwitchesOnAndOffOnlyWhileBound) {
  Context context("main", 10, 10);
  debugger::set_visible(true);
  EXPECT_FALSE(debugger::is_visible()) << "not initialised";
  ASSERT_TRUE(debugger::initialise(&context));
  EXPECT_FALSE(debugger::initialise(&context));
  debugger::set_visible(!debugger::is_visible());
  EXPECT_TRUE(debugger::is_visible());
  EXPECT_EQ(debugger::context(), &context);
  // Shutting down hides the debugger and drops its pointer to the context, which is a local about
  // to go out of scope.
  debugger::shutdown();
  EXPECT_FALSE(debugger::is_visible());
  EXPECT_EQ(debugger::context(), nullptr);
}

}  // namespace
}  // namespace uidoc::test
