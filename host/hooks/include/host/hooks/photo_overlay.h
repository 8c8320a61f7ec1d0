#pragma once
// Photo mode's overlay on the UI thread: the panel ("Photo Mode" and the ten
// rows, the selected one highlighted), the legend of the player's own keys or
// buttons, and the notice "Picture saved in the Photos folder". Its context
// never takes input or the mouse.
#include <array>
#include <string>

#include "host/hooks/photo_mode.h"
#include "hostui/context.h"

namespace hostui {
class Element;
}

namespace fennik {

// Once a UI frame (the front end's frame hook): builds the overlay the first
// time photo mode is open with the unit ready, then updates what changed and
// shows it; hides it once photo mode closed.
void photo_ui_frame();

// The legend: entries "keys<TAB>label" joined by "|"; a key piece starting
// with byte 0x01 is a text pill, other pieces are glyph text. Keys come from
// the single-player keyboard or controller profile.
std::string photo_legend_text(bool keyboard);

// Tests only: the overlay's context and elements, and its destruction.
hostui::ContextId photo_overlay_context();
struct PhotoOverlayView {
    bool built = false;
    std::array<hostui::Element*, photo_row_count> labels{};
    std::array<hostui::Element*, photo_row_count> pills{};
    hostui::Element* panel = nullptr;
    hostui::Element* legend_bar = nullptr;
    hostui::Element* notice_area = nullptr;
    std::array<std::string, photo_row_count> texts; // what the pills were given
    int highlighted_row = -1;
    bool panel_shown = true;
    bool notice_shown = false;
    std::string legend;
};
// Tests read it and reset it: what the overlay shows.
PhotoOverlayView photo_overlay_view();
void reset_photo_overlay();

} // namespace fennik
