#pragma once
// A plain area that reports clicks, left presses and (when made draggable)
// drags to its callbacks, at the pointer's window position. Disabled, it
// reports nothing and shows no hover.
#include <functional>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class Clickable : public Element {
public:
    Clickable(ResourceId id, Element* parent, bool draggable);

    // Callbacks run in the order added and stay for the element's life;
    // each must be callable.
    void add_pressed_callback(std::function<void(float x, float y)> callback);
    void add_mouse_down_callback(std::function<void(float x, float y)> callback);
    void add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback);

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Clickable"; }

private:
    std::vector<std::function<void(float, float)>> pressed_callbacks;
    std::vector<std::function<void(float, float)>> mouse_down_callbacks;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks;
};

} // namespace hostui
