#pragma once
// Shared helpers for the document-layer tests: a context with one shown
// document, elements placed by hand (layout is not involved), and a
// listener that records what it hears.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "uidoc/context.h"
#include "uidoc/factory.h"

namespace uidoc::test {

// Creates an element with an id under `parent`, with a border box.
inline Element* add(Element& parent, std::string tag, std::string id, Box box = {}) {
  Element* e = parent.append_child(std::make_unique<Element>(std::move(tag)));
  e->set_id(id);
  e->set_box(box);
  return e;
}

struct Heard {
  std::string type;
  std::string current;
  std::string target;
  EventPhase phase;
  float mouse_x, mouse_y;
  int button;
};

class Recorder : public EventListener {
 public:
  void process_event(Event& e) override {
    heard.push_back({std::string(e.type()), e.current_element()->id(),
                     e.target_element() ? e.target_element()->id() : "(gone)", e.phase(),
                     e.parameter("mouse_x", -1.0f), e.parameter("mouse_y", -1.0f), e.parameter("button", -1)});
    if (on_event) on_event(e);
  }
  void listen(Element* e, std::initializer_list<EventId> ids, bool capture = false) {
    for (auto id : ids) e->add_event_listener(id, this, capture);
  }
  // "type@current" for every event heard, in order.
  std::vector<std::string> trail() const {
    std::vector<std::string> out;
    for (auto& h : heard) out.push_back(h.type + "@" + h.current);
    return out;
  }
  std::vector<Heard> heard;
  std::function<void(Event&)> on_event;
};

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = context.create_document();
    doc->set_id("doc");
    doc->set_box({0, 0, 200, 100});
    doc->show(FocusFlag::None);
  }
  Context context{"main", 200, 100};
  Document* doc = nullptr;
};

}  // namespace uidoc::test
