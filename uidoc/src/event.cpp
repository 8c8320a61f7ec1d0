#include "uidoc/event.h"

#include <array>
#include <cstdio>

#include "uidoc/element.h"

namespace uidoc {
namespace {

struct EventInfo {
  std::string_view name;
  bool bubbles;
};

// Hover and focus changes send each element that joins or leaves the chain
// its own event, so those kinds do not bubble.
constexpr std::array<EventInfo, static_cast<std::size_t>(EventId::Count)> kEvents{{
    {"", false},
    {"mousedown", true}, {"mouseup", true}, {"click", true}, {"dblclick", true}, {"mousemove", true},
    {"mouseover", false}, {"mouseout", false}, {"mousescroll", true},
    {"focus", false}, {"blur", false}, {"keydown", true}, {"keyup", true}, {"textinput", true},
    {"change", true}, {"submit", true},
    {"dragstart", false}, {"drag", true}, {"dragend", false}, {"dragover", true}, {"dragout", true},
    {"dragdrop", true},
    {"show", false}, {"hide", false}, {"load", false}, {"unload", false}, {"resize", false}, {"scroll", true},
}};

}  // namespace

Event::Event(EventId id, Element* target, Parameters parameters)
    : id_(id), target_(target->handle()), parameters_(std::move(parameters)) {}

std::string_view event_name(EventId id) { return kEvents[static_cast<std::size_t>(id)].name; }
bool event_bubbles(EventId id) { return kEvents[static_cast<std::size_t>(id)].bubbles; }

EventId event_id(std::string_view name) {
  for (std::size_t i = 1; i < kEvents.size(); ++i)
    if (kEvents[i].name == name) return static_cast<EventId>(i);
  return EventId::Invalid;
}

template <>
float variant_as<float>(const Variant& v, float fallback) {
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
  return fallback;
}

template <>
int variant_as<int>(const Variant& v, int fallback) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return fallback;
}

template <>
bool variant_as<bool>(const Variant& v, bool fallback) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int>(&v)) return *i != 0;
  if (auto* f = std::get_if<float>(&v)) return *f != 0;
  return fallback;
}

template <>
std::string variant_as<std::string>(const Variant& v, std::string fallback) {
  if (std::holds_alternative<std::monostate>(v)) return fallback;
  return variant_to_string(v);
}

std::string variant_to_string(const Variant& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "1" : "0";
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*f));
    return buf;
  }
  return {};
}

}  // namespace uidoc
