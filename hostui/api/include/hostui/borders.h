#pragma once
// Rings laid over or around a widget without touching its own box: the owner
// sets the ring's colour (PseudoBorder) and corner radius after creating it.
#include <string_view>

#include "hostui/element.h"

namespace hostui {

// A border-only box positioned absolutely over its parent that never takes
// the pointer. Inside: the ring's outer edge lies `width` within the
// parent's padding box; outside: its inner edge lies `spacing` beyond it. A
// width of 0 or less stands for the theme's border width.
class PseudoBorder : public Element {
public:
    PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float spacing);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

// The focus ring of buttons, selects and toggles: two theme border widths
// wide, outside the parent (twice as far when thick); it shows the pulse
// colour while the parent has the state "focus" and is transparent
// otherwise, following the parent at every update of its context.
class FocusBorder : public PseudoBorder {
public:
    FocusBorder(ResourceId id, Element* parent, bool thick);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "FocusBorder"; }
};

} // namespace hostui
