/*
 * Tests documents inside a Context: loading them with a style-sheet plugin, showing and hiding
 * them with the focus, making listeners from on-attributes, and changing two of them on separate
 * threads. Plugins and the listener instancer are installed through free functions that take raw
 * pointers, here to locals of the test, so a test that installs one must take it out again before
 * returning.
 */
#include <gtest/gtest.h>

#include <thread>

#include "uidoc_fixture.h"

namespace uidoc {
namespace {

using P = PropertyId;
using test::add;

// Gives every loaded document a shared base sheet beneath its own rules.
class BaseSheetPlugin : public Plugin {
 public:
  explicit BaseSheetPlugin(std::shared_ptr<const StyleSheetContainer> base) : base_(std::move(base)) {}
  void on_document_load(Document* document) override {
    loaded.push_back(document);
    auto own = document->style_sheet_container();
    // combined_with gives a new result instead of changing base_, so several documents can share
    // it. The document's own sheet is the receiver and wins: for p, #020202 beats the base's
    // #010101. A document without a sheet starts from an empty container and still gets the base
    // rules.
    document->set_style_sheet_container(own ? own->combined_with(*base_)
                                            : std::make_shared<StyleSheetContainer>()->combined_with(*base_));
  }
  void on_document_unload(Document* document) override { unloaded.push_back(document); }
  std::vector<Document*> loaded, unloaded;

 private:
  std::shared_ptr<const StyleSheetContainer> base_;
};

TEST(DocumentLoad, PluginHookSeesEveryDocumentOnce) {
  Context context("main", 100, 100);
  Document* before = context.create_document();
  BaseSheetPlugin plugin(StyleSheetContainer::parse("body { font-size: 20dp; } p { color: #010101; }", "base"));
  register_plugin(&plugin);
  register_plugin(&plugin);  // registering twice changes nothing
  Document* empty = context.create_document();
  Document* loaded = context.load_document(
      "<head><style>p { color: #020202; } span { color: #030303; }</style></head>"
      "<body class='menu' data-id=7><p id='p'>x</p><span id='s'>y</span></body>",
      "assets/menu.doc");
  // One call undoes both registrations, so `after` keeps 12px and stays out of plugin.loaded.
  unregister_plugin(&plugin);
  Document* after = context.create_document();

  EXPECT_EQ(plugin.loaded, (std::vector<Document*>{empty, loaded}));
  EXPECT_EQ(empty->property(P::FontSize).to_string(), "20dp");  // base rules without a sheet of its own
  EXPECT_EQ(loaded->property(P::FontSize).to_string(), "20dp");
  EXPECT_EQ(loaded->element_by_id("p")->property(P::Color).get_colour(), (Colour{2, 2, 2, 255}));  // own over base
  EXPECT_EQ(loaded->element_by_id("s")->property(P::Color).get_colour(), (Colour{3, 3, 3, 255}));
  EXPECT_EQ(before->property(P::FontSize).to_string(), "12px");  // before the plugin: no base rules
  EXPECT_EQ(after->property(P::FontSize).to_string(), "12px");
  // The body tag becomes the document element itself, with its class and data-id. The head is not
  // counted as a child, so p and span make 2.
  EXPECT_EQ(loaded->tag(), "body");
  EXPECT_TRUE(loaded->is_class_set("menu"));
  EXPECT_EQ(*loaded->attribute("data-id"), "7");
  EXPECT_EQ(loaded->source_url(), "assets/menu.doc");
  EXPECT_EQ(loaded->child_count(), 2u);

  // Registered again just for the unload. `loaded` is not dereferenced afterwards, only its
  // address is compared. The plugin was declared after the context and is destroyed before it, so
  // it must be unregistered first. The 3 documents left are before, empty and after.
  register_plugin(&plugin);
  context.unload_document(loaded);
  unregister_plugin(&plugin);
  EXPECT_EQ(plugin.unloaded, (std::vector<Document*>{loaded}));
  EXPECT_EQ(context.document_count(), 3u);
}

TEST(DocumentLoad, MarkupWithoutBodyIsTheContent) {
  Context context("main", 100, 100);
  // The style element comes after the div it applies to, and its rule text must not appear in
  // text_content.
  Document* doc = context.load_document("<div id='d'>text</div><style>div { width: 5px; }</style>");
  ASSERT_NE(doc->element_by_id("d"), nullptr);
  EXPECT_EQ(doc->element_by_id("d")->property(P::Width).to_string(), "5px");
  EXPECT_EQ(doc->text_content(), "text");
}

class ShowAndHide : public ::testing::Test {
 protected:
  // These members initialise in order and the later ones need the earlier: the context makes doc,
  // and doc receives the buttons.
  Context context{"main", 100, 100};
  Document* doc = context.create_document();
  Element* first = add(*doc, "button", "first");
  Element* second = add(*doc, "button", "second");
  void SetUp() override {
    for (auto* e : {first, second}) e->set_property(P::TabIndex, Property::keyword(keyword::Auto));
  }
};

TEST_F(ShowAndHide, DocumentsStartHiddenAndHidingTakesTheFocus) {
  EXPECT_FALSE(doc->is_shown());
  EXPECT_FALSE(doc->is_visible());
  EXPECT_FALSE(first->is_visible());  // visibility passes down
  doc->show(FocusFlag::None);
  EXPECT_TRUE(doc->is_shown());
  EXPECT_TRUE(first->is_visible());
  EXPECT_EQ(context.focus_element(), context.root_element());
  first->focus();
  doc->hide();
  EXPECT_FALSE(first->is_visible());
  EXPECT_EQ(context.focus_element(), context.root_element());
}

TEST_F(ShowAndHide, FocusFlagsChooseWhatGetsTheFocus) {
  struct Case {
    FocusFlag flag;
    bool autofocus_second;
    bool focused_first_before;
    const char* expected;
  };
  const Case cases[] = {
      {FocusFlag::None, true, true, ""},            // the root keeps it
      {FocusFlag::Document, true, true, "doc"},
      {FocusFlag::Keep, true, true, "first"},
      {FocusFlag::Keep, false, false, "doc"},
      {FocusFlag::Auto, true, true, "second"},      // autofocus wins over the remembered element
      {FocusFlag::Auto, false, true, "first"},
      {FocusFlag::Auto, false, false, "doc"},
  };
  doc->set_id("doc");
  for (const auto& c : cases) {
    second->remove_attribute("autofocus");
    if (c.autofocus_second) second->set_attribute("autofocus", "");
    // Moves the remembered focus to the document itself, so a row does not inherit `first` from
    // the one before. {Keep, false, false} follows a row that focused `first`, yet expects doc.
    doc->show(FocusFlag::Document);
    if (c.focused_first_before) first->focus();
    doc->hide();
    doc->show(c.flag);
    EXPECT_EQ(context.focus_element()->id(), c.expected) << static_cast<int>(c.flag);
    doc->hide();
  }
}

// Inline event attributes turn into listeners through the instancer.
class NamedListeners : public EventListenerInstancer {
 public:
  struct Listener : EventListener {
    std::string value;
    std::vector<std::string>* log;
    void process_event(Event& e) override { log->push_back(value + ":" + std::string(e.type())); }
  };
  EventListener* instance_event_listener(const std::string& value, Element*) override {
    if (value.starts_with("unknown")) return nullptr;
    // Map nodes keep their address as more entries arrive, so the returned pointer stays valid.
    // Attributes with the same value share one listener, which the map owns.
    auto& l = listeners[value];
    l.value = value;
    l.log = &log;
    return &l;
  }
  std::map<std::string, Listener> listeners;
  std::vector<std::string> log;
};

TEST(EventAttributes, InstancerMakesListenersForOnAttributes) {
  // Declared before the context and so destroyed after it, because elements may still point at the
  // listeners stored here.
  NamedListeners instancer;
  set_event_listener_instancer(&instancer);
  Context context("main", 100, 100);
  Document* doc = context.create_document();
  doc->set_inner_markup("<button id='b' onclick='press:arg' onmouseover='unknown' onbogus='x'>b</button>");
  Element* b = doc->element_by_id("b");
  b->set_attribute("onkeydown", "key");
  // Clearing the instancer stops new listeners only. Those attached before still run, so click and
  // keydown are logged below.
  set_event_listener_instancer(nullptr);
  b->set_attribute("onkeyup", "late");  // no instancer any more: nothing attached
  b->dispatch_event(EventId::Click);
  b->dispatch_event(EventId::Mouseover);
  b->dispatch_event(EventId::Keydown);
  b->dispatch_event(EventId::Keyup);
  EXPECT_EQ(instancer.log, (std::vector<std::string>{"press:arg:click", "key:keydown"}));
}

// Documents of one context are changed from different threads (each UI
// context of the program owns one): changes inside a document mark nothing
// above it, and the context's update still brings every document up to date.
TEST(DocumentLoad, DocumentsChangedOnTwoThreadsShareNoState) {
  Context context("main", 100, 100);
  // Both documents are created before the threads start, and the test leaves the context alone
  // until both have joined.
  Document* docs[2] = {context.create_document(), context.create_document()};
  auto build = [](Document* doc, int shade) {
    for (int i = 0; i < 200; ++i) {
      Element* e = doc->append_child(doc->create_element("div"));
      e->set_id("e" + std::to_string(i));
      e->set_property(P::Color, Property::colour({static_cast<std::uint8_t>(shade), 0, 0, 255}));
      e->set_class("row", true);
      EXPECT_EQ(e->property(P::Color).get_colour().red, shade);
      // The returned owner is dropped, which destroys the odd-numbered elements at once: 100 of
      // 200 stay, e10 among them.
      if (i % 2) doc->remove_child(e);
    }
  };
  std::thread first(build, docs[0], 1);
  std::thread second(build, docs[1], 2);
  first.join();
  second.join();
  EXPECT_TRUE(docs[0]->subtree_layout_dirty());
  docs[1]->element_by_id("e10")->set_property(P::Color, Property::colour({9, 0, 0, 255}));
  context.update();
  EXPECT_EQ(docs[0]->child_count(), 100u);
  // resolved() reads the last result without starting an update, so red 9 proves that
  // context.update() reached this document.
  EXPECT_EQ(docs[1]->element_by_id("e10")->resolved()[P::Color].get_colour().red, 9);
  EXPECT_FALSE(docs[0]->subtree_layout_dirty());
}

}  // namespace
}  // namespace uidoc
