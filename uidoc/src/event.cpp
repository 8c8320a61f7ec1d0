/*
 * Builds events and maps event ids to names and bubbling flags through one constant table. The
 * table is indexed by the numeric value of EventId, so its rows must stay in the order of that
 * enum.
 */
#include "uidoc/event.h"

#include <array>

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

// The target is dereferenced at once and so must not be null; the event stores the element's
// handle, not the pointer.
Event::Event(EventId id, Element* target, Parameters parameters)
    : id_(id), target_(target->handle()), parameters_(std::move(parameters)) {}

std::string_view event_name(EventId id) { return kEvents[static_cast<std::size_t>(id)].name; }
bool event_bubbles(EventId id) { return kEvents[static_cast<std::size_t>(id)].bubbles; }

// The search starts at index 1, so the placeholder row at 0 is never compared, and an unknown name
// yields Invalid.
EventId event_id(std::string_view name) {
  for (std::size_t i = 1; i < kEvents.size(); ++i)
    if (kEvents[i].name == name) return static_cast<EventId>(i);
  return EventId::Invalid;
}

}  // namespace uidoc
