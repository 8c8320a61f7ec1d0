// Arrow-key navigation through the nested navigation containers of a
// Document. The lists are rebuilt from the live tree before every move; the
// move climbs from the focused element to the nearest container that can
// step on the key's axis, then descends from the entry it chose to the
// element to focus.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "hostui/context.h"
#include "hostui/document.h"
#include "uidoc/event.h"
#include "uidoc/input.h"

namespace hostui {
namespace {

using Type = NavigationType;

Type normalize_nav_type(Type type) {
    switch (type) {
    case Type::Grid:
        return Type::Vertical;
    case Type::GridRow:
        return Type::Horizontal;
    default:
        return type;
    }
}

bool is_same_nav_axis(Type a, Type b) {
    return normalize_nav_type(a) == normalize_nav_type(b);
}

bool is_grid_nav_type(Type type) {
    return type == Type::Grid || type == Type::GridRow;
}

std::optional<NavigationRequest> request_for_key(int key, Element* start) {
    switch (static_cast<uidoc::Key>(key)) {
    case uidoc::Key::Left:
        return NavigationRequest{start, -1, Type::Horizontal, NavDirection::Left};
    case uidoc::Key::Up:
        return NavigationRequest{start, -1, Type::Vertical, NavDirection::Up};
    case uidoc::Key::Right:
        return NavigationRequest{start, +1, Type::Horizontal, NavDirection::Right};
    case uidoc::Key::Down:
        return NavigationRequest{start, +1, Type::Vertical, NavDirection::Down};
    default:
        return std::nullopt;
    }
}

// The border box in window pixels.
struct ElementBox {
    float left, top, right, bottom;
};

ElementBox get_element_box(const Element& element) {
    const uidoc::Box& box = element.get_base()->box();
    return {box.left, box.top, box.left + box.width, box.top + box.height};
}

// The gap between two boxes along one axis (the nearer pair of their edges).
float box_axis_distance(const ElementBox& a, const ElementBox& b, Type axis) {
    if (axis == Type::Horizontal) {
        return std::min(std::abs(a.right - b.left), std::abs(a.left - b.right));
    }
    return std::min(std::abs(a.bottom - b.top), std::abs(a.top - b.bottom));
}

float box_edge_distance(const ElementBox& a, const ElementBox& b) {
    return std::min(box_axis_distance(a, b, Type::Horizontal), box_axis_distance(a, b, Type::Vertical));
}

// A held key repeats every frame: each kind of stopped navigation is
// reported once per run.
void report_once(std::atomic<bool>& reported, const char* what) {
    if (!reported.exchange(true)) {
        std::fprintf(stderr, "[hostui] Arrow-key navigation stopped: %s\n", what);
    }
}

std::atomic<bool> missing_from_list_reported{false};
std::atomic<bool> nothing_to_enter_reported{false};

// Of the entries beyond `from`'s box in the request's direction, the one
// nearest along the movement, then the best aligned across it; null when
// none lies beyond.
Element* spatial_pick(const NavigationRequest& request, const Element* from, const std::vector<Element*>& list) {
    const ElementBox p = get_element_box(*from);
    const Type across = request.axis == Type::Horizontal ? Type::Vertical : Type::Horizontal;
    Element* choice = nullptr;
    float best_primary = std::numeric_limits<float>::max();
    float best_secondary = std::numeric_limits<float>::max();
    for (Element* entry : list) {
        if (entry == from) {
            continue;
        }
        const ElementBox q = get_element_box(*entry);
        bool beyond = false;
        switch (request.direction) {
        case NavDirection::Up:
            beyond = p.top >= q.bottom;
            break;
        case NavDirection::Right:
            beyond = q.left >= p.right;
            break;
        case NavDirection::Down:
            beyond = q.top >= p.bottom;
            break;
        case NavDirection::Left:
            beyond = p.left >= q.right;
            break;
        }
        if (!beyond) {
            continue;
        }
        const float primary = box_axis_distance(p, q, request.axis);
        const float secondary = box_axis_distance(p, q, across);
        if (primary < best_primary || (primary == best_primary && secondary < best_secondary)) {
            choice = entry;
            best_primary = primary;
            best_secondary = secondary;
        }
    }
    return choice;
}

// The entry the move lands on, climbing from `element` through its
// containers; the Document itself when no container can move that way. Null
// when an element on the way up is missing from its container's list (the
// container was hidden or disabled, so it was not rebuilt).
Element* find_next(const NavigationRequest& request, Element* element, int grid_column) {
    while (true) {
        Element* container = element->get_navigation_container();
        if (container == nullptr) {
            return element;
        }
        const std::vector<Element*>& list = container->get_nav_children();
        const auto found = std::find(list.begin(), list.end(), element);
        if (found == list.end()) {
            report_once(missing_from_list_reported, "an element is missing from its container's list");
            return nullptr;
        }
        const int index = static_cast<int>(found - list.begin());
        const int size = static_cast<int>(list.size());
        const int next = index + request.step;
        const Type type = container->get_navigation_type();

        // Moving between the rows of a grid keeps the column.
        if (grid_column >= 0 && is_grid_nav_type(type) && is_grid_nav_type(element->get_navigation_type()) &&
            type != element->get_navigation_type() && next >= 0 && next < size && list[next] != nullptr) {
            Element* row = list[next];
            const std::vector<Element*>& cells = row->get_nav_children();
            // An entry of a grid that is no row is the target itself.
            if (cells.empty()) {
                return row;
            }
            return cells[std::min(grid_column, static_cast<int>(cells.size()) - 1)];
        }

        if (is_same_nav_axis(request.axis, type)) {
            if (next >= 0 && next < size && list[next] != nullptr) {
                return list[next];
            }
            // Exactly the key's axis: grids never wrap.
            if (container->get_nav_wrapping() && type == request.axis) {
                return request.step > 0 ? list.front() : list.back();
            }
            grid_column = -1;
        } else if (is_grid_nav_type(type)) {
            // Across a grid row's axis: up to the grid, keeping the position.
            grid_column = index;
        } else {
            if (type == Type::Spatial) {
                if (Element* picked = spatial_pick(request, element, list)) {
                    return picked;
                }
            }
            grid_column = -1;
        }
        element = container;
    }
}

// From the chosen entry down to the element to focus: the near end of a list
// on the key's axis, else the entry with primary focus, else the entry
// nearest the start. Null when a list holds only the start element.
Element* descend(const NavigationRequest& request, Element* target) {
    while (!target->get_nav_children().empty()) {
        const std::vector<Element*>& list = target->get_nav_children();
        if (is_same_nav_axis(target->get_navigation_type(), request.axis)) {
            target = request.step > 0 ? list.front() : list.back();
            continue;
        }
        const auto primary = std::find_if(list.begin(), list.end(), [](Element* e) { return e->is_primary_focus(); });
        if (primary != list.end()) {
            target = *primary;
            continue;
        }
        const ElementBox start = get_element_box(*request.start);
        Element* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (Element* entry : list) {
            if (entry == request.start) {
                continue;
            }
            const float distance = box_edge_distance(start, get_element_box(*entry));
            if (nearest == nullptr || distance < best) {
                nearest = entry;
                best = distance;
            }
        }
        if (nearest == nullptr) {
            report_once(nothing_to_enter_reported, "a container holds nothing but the focused element");
            return nullptr;
        }
        target = nearest;
    }
    return target;
}

} // namespace

bool Document::handle_navigation_key(uidoc::Event& event) {
    if (event.id() != uidoc::EventId::Keydown || event.phase() != uidoc::EventPhase::Bubble ||
        !event.is_propagating()) {
        return false;
    }
    // A handler destroyed the element the key was pressed on: the focus has
    // left it, and no context is open for the rest of the event.
    if (event.target_element() == nullptr) {
        return false;
    }
    Element* start = get_current_context().get_focused_element();
    std::optional<NavigationRequest> request = request_for_key(event.parameter("key_identifier", 0), start);
    if (!request) {
        return false;
    }

    // Lists of containers the rebuild does not reach (hidden or disabled ones
    // around the focused element, or the focused element's own) may still
    // name elements destroyed since: empty them, so the move cannot use them.
    if (start != nullptr) {
        start->clear_nav_children();
        for (Element* container = start->get_navigation_container(); container != nullptr;
             container = container->get_navigation_container()) {
            container->clear_nav_children();
        }
    }
    clear_nav_children();
    collect_nav_children(this, start);
    if (start == nullptr) {
        return false;
    }

    Element* target = find_next(*request, start, -1);
    if (target == nullptr) {
        return false;
    }
    if (target == this) {
        event.stop_propagation();
        return true;
    }
    Element* focus_target = descend(*request, target);
    if (focus_target == nullptr) {
        return false;
    }
    event.stop_propagation();
    focus_target->focus();
    request_focus_record();
    return true;
}

} // namespace hostui
