/*
 * Makes a box that can be pressed and, if asked for, dragged, and hands the event's coordinates to
 * three separate callback lists. Mouse-down callbacks run as soon as the left button goes down,
 * pressed callbacks on the click event. While disabled the box still follows hover and enable
 * events but runs no callbacks.
 */
#include "hostui/clickable.h"

#include "hostui/widget_states.h"

namespace hostui {

Clickable::Clickable(ResourceId id, Element* parent, bool draggable)
    : Element(id, parent,
              Events(EventType::Click, EventType::Hover, EventType::Enable, EventType::MouseButton) |
                  (draggable ? event_bit(EventType::Drag) : 0u),
              "div", false) {
    set_cursor(Cursor::Pointer);
    // Dragging needs both halves, the event bit passed to Element above and this property. Without
    // `draggable` neither is set, and process_event drops drag events by testing the bit.
    if (draggable) {
        set_drag(Drag::Drag);
    }
}

void Clickable::add_pressed_callback(std::function<void(float, float)> callback) {
    pressed_callbacks.push_back(std::move(callback));
}

void Clickable::add_mouse_down_callback(std::function<void(float, float)> callback) {
    mouse_down_callbacks.push_back(std::move(callback));
}

void Clickable::add_dragged_callback(std::function<void(float, float, DragPhase)> callback) {
    dragged_callbacks.push_back(std::move(callback));
}

void Clickable::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            const auto& click = std::get<EventClick>(event.payload);
            // The callbacks may destroy this element, so no member is used after they return.
            run_callbacks(pressed_callbacks, click.x, click.y);
        }
        break;
    case EventType::MouseButton: {
        const auto& press = std::get<EventMouseButton>(event.payload);
        // Releases and the other mouse buttons arrive as the same event type and are dropped here.
        if (is_enabled() && press.button == MouseButton::Left && press.pressed) {
            run_callbacks(mouse_down_callbacks, press.x, press.y);
        }
        break;
    }
    case EventType::Drag:
        if (is_enabled() && (events_enabled & event_bit(EventType::Drag))) {
            const auto& drag = std::get<EventDrag>(event.payload);
            run_callbacks(dragged_callbacks, drag.x, drag.y, drag.phase);
        }
        break;
    case EventType::Hover:
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    default:
        break;
    }
}

} // namespace hostui
