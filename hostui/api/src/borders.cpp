/*
 * Draws frames around a widget as child elements of that widget. They are positioned absolutely
 * and take no pointer input, so they neither shift the layout nor catch clicks. The focus ring
 * polls its parent's focus style on each update and queues the next one.
 */
#include "hostui/borders.h"

#include "hostui/pulse_color.h"
#include "hostui/theme.h"

namespace hostui {

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float spacing)
    : Element(id, parent, 0, "div", false) {
    // Written as a negation so that NaN falls back to the theme width too.
    if (!(width > 0)) {
        width = theme_border_width;
    }
    set_border_width(width, Unit::Dp);
    set_position(Position::Absolute);
    set_pointer_events(PointerEvents::None);
    // A negative inset puts the frame outside its parent: the thick focus ring, 2 border widths
    // wide with 4 of spacing, sits at -6.
    set_inset(inside ? width : -(width + spacing), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool thick)
    : PseudoBorder(id, parent, false, 2 * theme_border_width, 2 * theme_border_width * (thick ? 2 : 1)) {
    set_border_color(ThemeColor::PrimaryL, 0);
}

void FocusBorder::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    const Color colour = parent != nullptr && parent->is_style_enabled("focus")
                             ? get_pulse_color(focus_pulse_period_ms)
                             : get_theme_color_with_alpha(ThemeColor::PrimaryL, 0);
    // Most rings stay transparent frame after frame: write only a change.
    const uidoc::Property* current = base->local_property(uidoc::PropertyId::BorderTopColor);
    // The top side stands for all four; having no local colour yet counts as a change.
    const uidoc::Colour wanted{colour.r, colour.g, colour.b, colour.a};
    if (current == nullptr || current->unit != uidoc::Unit::Colour || !(current->get_colour() == wanted)) {
        set_border_color(colour);
    }
    queue_update();
}

} // namespace hostui
