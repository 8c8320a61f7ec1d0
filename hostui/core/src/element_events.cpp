// Document events turned into hostui Events, delivered with the event's UI
// context open on the handling thread.
#include <array>
#include <initializer_list>
#include <memory>

#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/ui_callbacks.h"
#include "hostui/ui_state.h"
#include "uidoc/document.h"
#include "uidoc/input.h"

namespace hostui {
namespace {

using uidoc::EventId;

// A mask that holds any of the bits gets a listener for each listed id. Navigate and MenuAction
// share the Keydown row, so asking for both still adds a single Keydown listener.
struct LibraryEvents {
    std::uint32_t bits;
    std::initializer_list<EventId> ids;
};

// Enable and Update come from the element and its context, not the document.
const std::array<LibraryEvents, 7> library_events = {{
    {event_bit(EventType::Click), {EventId::Click}},
    {event_bit(EventType::MouseButton), {EventId::Mousedown, EventId::Mouseup}},
    {event_bit(EventType::Focus), {EventId::Focus, EventId::Blur}},
    {event_bit(EventType::Hover), {EventId::Mouseover, EventId::Mouseout}},
    {event_bit(EventType::Drag), {EventId::Drag, EventId::Dragstart, EventId::Dragend}},
    {event_bit(EventType::Text), {EventId::Change}},
    {Events(EventType::Navigate, EventType::MenuAction), {EventId::Keydown}},
}};

// The direction of an arrow key; none for other keys.
std::optional<NavDirection> arrow_direction(int key) {
    switch (static_cast<uidoc::Key>(key)) {
    case uidoc::Key::Left:
        return NavDirection::Left;
    case uidoc::Key::Up:
        return NavDirection::Up;
    case uidoc::Key::Right:
        return NavDirection::Right;
    case uidoc::Key::Down:
        return NavDirection::Down;
    default:
        return std::nullopt;
    }
}

} // namespace

Event make_event(EventPayload payload) {
    // Indexed by the payload's position in the variant, so the order must match the alternatives
    // of EventPayload: index 0 gives Click. A new alternative without an entry here would still
    // compile and get a zero-valued type.
    static constexpr std::array<EventType, std::variant_size_v<EventPayload>> types = {
        EventType::Click, EventType::Focus,      EventType::Hover,       EventType::Enable,     EventType::Drag,
        EventType::Text,  EventType::Navigate,   EventType::MouseButton, EventType::MenuAction, EventType::Update,
    };
    const EventType type = types[payload.index()];
    return {type, std::move(payload)};
}

// The mask is also kept in events_enabled, which later decides whether a key press becomes a
// Navigate or a MenuAction event and whether Enable is raised. Document calls this itself because
// the constructor it builds on registers nothing.
void Element::register_event_listeners(std::uint32_t mask) {
    events_enabled = mask;
    for (const LibraryEvents& entry : library_events) {
        if (mask & entry.bits) {
            for (EventId id : entry.ids) {
                base->add_event_listener(id, &listener);
            }
        }
    }
}

// Callbacks are queued with the element's id before process_event runs. That call comes last
// because it may destroy the element, after which callbacks and resource_id could not be read.
void Element::handle_event(const Event& event) {
    for (const UICallback& callback : callbacks) {
        queue_ui_callback(resource_id, event, callback);
    }
    process_event(event);
}

void Element::register_callback(ContextId context, std::uint32_t callback, std::uint32_t userdata) {
    callbacks.push_back({context, callback, userdata});
}

// Works in two stages: the first switch takes events in whatever phase they arrive, including
// those from descendants, and the second only those aimed at this element itself. The caller's
// context is set aside meanwhile and restored at the end.
void Element::process_library_event(uidoc::Event& event) {
    // Handlers run with the event's context open and no other.
    const ContextId previous = try_close_current_context();
    ContextId context = null_context;
    bool opened = false;
    if (const uidoc::Element* target = event.target_element()) {
        context = get_context_from_document(target->owner_document());
        if (!context.is_null()) {
            // Remembers whether this call did the opening, so the end closes only what was opened
            // here. An event without a target runs with no context.
            opened = context.open_if_not_open();
        }
    }

    // A handler may destroy this element: after each one, go on only while
    // its document element lives.
    const std::shared_ptr<uidoc::Element*> alive = base_alive;
    // Read before any handler runs, with 0 standing in when the event has no mouse position.
    const float x = event.parameter("mouse_x", 0.0f);
    const float y = event.parameter("mouse_y", 0.0f);
    switch (event.id()) {
    case EventId::Mousedown:
    case EventId::Mouseup: {
        // The default of 3 lies outside the accepted range 0 to 2, so an event without a button is
        // dropped and does not pass for button 0.
        const int button = event.parameter("button", 3);
        if (button >= 0 && button <= 2) {
            handle_event(make_event(EventMouseButton{x, y, static_cast<MouseButton>(button),
                                                     event.id() == EventId::Mousedown}));
        }
        break;
    }
    case EventId::Click:
        handle_event(make_event(EventClick{x, y}));
        break;
    case EventId::Drag:
        handle_event(make_event(EventDrag{x, y, DragPhase::Move}));
        break;
    case EventId::Keydown: {
        const int key = event.parameter("key_identifier", 0) & 0xFF;
        if (events_enabled & event_bit(EventType::Navigate)) {
            // A move that was handled ends the case, so the same key press raises neither a
            // Navigate event nor a menu action. The plain element returns false here; Document
            // does the actual moving.
            if (handle_navigation_key(event)) {
                break;
            }
            if (const auto direction = arrow_direction(key)) {
                handle_event(make_event(EventNavigate{*direction}));
            }
        }
        // The liveness test has to come first: a Navigate handler may have destroyed this element,
        // and events_enabled is one of its members.
        if (*alive != nullptr && (events_enabled & event_bit(EventType::MenuAction))) {
            const MenuAction action = get_menu_action_for_key(key);
            if (action != MenuAction::None) {
                handle_event(make_event(EventMenuAction{action}));
            }
        }
        break;
    }
    default:
        break;
    }

    // Keeps a container from reporting hover or focus when only something inside it was entered or
    // focused. The first switch may already have destroyed the element, hence the second
    // condition.
    if (event.phase() == uidoc::EventPhase::Target && *alive != nullptr) {
        switch (event.id()) {
        case EventId::Mouseover:
            handle_event(make_event(EventHover{true}));
            // Tested again because the hover handler has just run, and the root would otherwise
            // store a pointer to a destroyed element.
            if (*alive != nullptr && !context.is_null()) {
                context.get_root_element()->remember_hovered(this);
            }
            break;
        case EventId::Mouseout:
            handle_event(make_event(EventHover{false}));
            break;
        case EventId::Focus: {
            handle_event(make_event(EventFocus{true}));
            if (!context.is_null()) {
                Document* root = context.get_root_element();
                // Focus on the document itself is not recorded. For other elements the root only
                // marks a request here and reads the focused element at its next Update.
                if (root != this) {
                    root->request_focus_record();
                }
            }
            break;
        }
        case EventId::Blur:
            handle_event(make_event(EventFocus{false}));
            break;
        case EventId::Dragstart:
            handle_event(make_event(EventDrag{x, y, DragPhase::Start}));
            break;
        case EventId::Dragend:
            handle_event(make_event(EventDrag{x, y, DragPhase::End}));
            break;
        case EventId::Change:
            if (events_enabled & event_bit(EventType::Text)) {
                // A control without a value attribute raises no Text event, so handlers never see
                // an empty string standing in for a missing value.
                if (const std::string* value = base->attribute("value")) {
                    handle_event(make_event(EventText{*value}));
                }
            }
            break;
        default:
            break;
        }
    }

    // The event's context is closed before the earlier one is reopened, so the two are not open
    // together.
    if (opened) {
        context.close();
    }
    if (!previous.is_null()) {
        previous.open();
    }
}

} // namespace hostui
