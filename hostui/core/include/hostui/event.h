#pragma once
// The UI's own event records: what an element hears, whether the document
// layer sent it (clicks, focus, hover, drags, text changes, keys), the
// element itself (Enable) or its context's update pass (Update).
#include <cstdint>
#include <string>
#include <variant>

#include "hostui/style_types.h"

namespace hostui {

enum class EventType : std::uint32_t {
    None = 0,
    Click = 1,
    Focus = 2,
    Hover = 3,
    Enable = 4,
    Drag = 5,
    Text = 6,
    Update = 7,
    Navigate = 8,
    MouseButton = 9,
    MenuAction = 10,
};

// The bit an element sets in its event mask to hear events of a type.
constexpr std::uint32_t event_bit(EventType type) {
    return 1u << static_cast<std::uint32_t>(type);
}

// The mask of the listed types.
template <class... Types>
constexpr std::uint32_t Events(Types... types) {
    return (0u | ... | event_bit(types));
}

enum class DragPhase : std::uint32_t { None = 0, Start = 1, Move = 2, End = 3 };
enum class MouseButton : std::uint32_t { Left = 0, Right = 1, Middle = 2 };
// 0 is no action; the others are bound to keys by the UI state's table.
enum class MenuAction : std::uint32_t { None = 0, Accept = 1, Apply = 2, Back = 3, Toggle = 4, TabLeft = 5, TabRight = 6 };

// Positions are the document layer's mouse position (window pixels).
struct EventClick {
    float x, y;
};
struct EventFocus {
    bool active;
};
struct EventHover {
    bool active;
};
struct EventEnable {
    bool active;
};
struct EventDrag {
    float x, y;
    DragPhase phase;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction;
};
struct EventMouseButton {
    float x, y;
    MouseButton button;
    bool pressed;
};
struct EventMenuAction {
    MenuAction action;
};

// The alternatives' order is part of the record: the mod-callback queue reads
// payloads by position. Update carries none (the last alternative).
using EventPayload = std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate,
                                  EventMouseButton, EventMenuAction, std::monostate>;

struct Event {
    EventType type = EventType::None;
    EventPayload payload;
};

// An event whose type is the one its payload goes with.
Event make_event(EventPayload payload);

} // namespace hostui
