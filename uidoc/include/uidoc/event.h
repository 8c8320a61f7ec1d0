#pragma once
// Events: ids, phases, parameters and listeners. An event travels from the
// document down to its target (capture), fires at the target, then climbs
// back up (bubble) when its kind bubbles.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace uidoc {

class Element;

enum class EventId : std::uint8_t {
  Invalid,
  Mousedown, Mouseup, Click, Dblclick, Mousemove, Mouseover, Mouseout, Mousescroll,
  Focus, Blur, Keydown, Keyup, Textinput, Change, Submit,
  Dragstart, Drag, Dragend, Dragover, Dragout, Dragdrop,
  Show, Hide, Load, Unload, Resize, Scroll,
  Count
};

std::string_view event_name(EventId id);
EventId event_id(std::string_view name);  // Invalid for unknown names
bool event_bubbles(EventId id);

enum class EventPhase : std::uint8_t { None = 0, Capture = 1, Target = 2, Bubble = 4 };

using Variant = std::variant<std::monostate, bool, int, float, std::string>;
using Parameters = std::map<std::string, Variant, std::less<>>;

// Reads a parameter stored as T (bool, int, float or std::string);
// `fallback` when it holds another type. Every sender stores each
// parameter under the one type its readers ask for.
template <class T>
T variant_as(const Variant& v, T fallback) {
  const T* held = std::get_if<T>(&v);
  return held ? *held : fallback;
}

class Event {
 public:
  Event(EventId id, Element* target, Parameters parameters);

  EventId id() const { return id_; }
  std::string_view type() const { return event_name(id_); }
  // Null once the target was destroyed by a handler.
  Element* target_element() const { return *target_; }
  Element* current_element() const { return current_; }
  EventPhase phase() const { return phase_; }

  void stop_propagation() { propagating_ = false; }
  void stop_immediate_propagation() { propagating_ = false; immediate_stopped_ = true; }
  bool is_propagating() const { return propagating_; }

  const Parameters& parameters() const { return parameters_; }
  template <class T>
  T parameter(std::string_view name, T fallback) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? fallback : variant_as<T>(it->second, fallback);
  }

 private:
  friend class Element;
  EventId id_;
  std::shared_ptr<Element*> target_;
  Element* current_ = nullptr;
  EventPhase phase_ = EventPhase::None;
  bool propagating_ = true;
  bool immediate_stopped_ = false;
  Parameters parameters_;
};

// Receives events of the elements it is added to. A listener may be
// destroyed while still added: elements then skip and forget it.
class EventListener {
 public:
  EventListener() : handle_(std::make_shared<EventListener*>(this)) {}
  EventListener(const EventListener&) : EventListener() {}
  EventListener& operator=(const EventListener&) { return *this; }
  virtual ~EventListener() { *handle_ = nullptr; }

  virtual void process_event(Event& event) = 0;
  virtual void on_attach(Element*) {}
  virtual void on_detach(Element*) {}

  const std::shared_ptr<EventListener*>& handle() const { return handle_; }

 private:
  std::shared_ptr<EventListener*> handle_;
};

// Turns the value of an inline event attribute (onclick="...") into a
// listener; null attaches nothing. The instancer keeps ownership.
class EventListenerInstancer {
 public:
  virtual ~EventListenerInstancer() = default;
  virtual EventListener* instance_event_listener(const std::string& value, Element* element) = 0;
};

}  // namespace uidoc
