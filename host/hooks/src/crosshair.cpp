// The aiming crosshair: a small red dot in the middle of the screen, in a UI
// context of its own that never takes input, shown while the player aims.
#include "host/hooks/field_of_view.h"

#include "host/hooks/switches.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/ui_state.h"

namespace fennik {

namespace {

const FlagSwitch test_crosshair{"FENNIK_TEST_CROSSHAIR"};

hostui::ContextId crosshair; // UI thread only; null until first wanted

void crosshair_create() {
    using hostui::Unit;
    crosshair = hostui::create_context();
    crosshair.open();
    crosshair.set_captures_input(false);
    crosshair.set_captures_mouse(false);
    hostui::Element* dot = crosshair.create_element<hostui::Element>(crosshair.get_root_element(), 0, "div", false);
    dot->set_position(hostui::Position::Absolute);
    dot->set_left(50.0f, Unit::Percent);
    dot->set_top(50.0f, Unit::Percent);
    dot->set_width(18.0f, Unit::Dp);
    dot->set_height(18.0f, Unit::Dp);
    dot->set_translate_2D(-50.0f, -50.0f, Unit::Percent);
    dot->set_border_width(2.0f, Unit::Dp);
    dot->set_border_radius(9.0f, Unit::Dp);
    dot->set_border_color({0x20, 0x00, 0x00, 0xC0});
    dot->set_background_color({0xFF, 0x20, 0x20, 0xF0});
    crosshair.close();
}

} // namespace

void crosshair_frame() {
    if (test_crosshair.is_set()) stamp_crosshair_aim();
    if (crosshair_wanted()) {
        if (crosshair.is_null()) crosshair_create();
        if (!hostui::is_context_shown(crosshair)) hostui::show_context(crosshair);
    } else if (!crosshair.is_null() && hostui::is_context_shown(crosshair)) {
        hostui::hide_context(crosshair);
    }
}

hostui::ContextId crosshair_context() { return crosshair; }

void reset_crosshair() {
    if (!crosshair.is_null()) hostui::destroy_context(crosshair);
    crosshair = hostui::null_context;
}

} // namespace fennik
