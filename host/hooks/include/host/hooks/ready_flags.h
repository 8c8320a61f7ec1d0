#pragma once
// Ready flags of the units whose work also runs outside the game thread
// (drawing from the UI frame, reacting to input). Each is clear at start; the
// launcher's initialiser sets them early, in the order listed, and a unit
// shows nothing of what waits for its flag before then.
namespace fennik {

void fps_overlay_set_ready();
void photo_mode_set_ready();
void aiming_set_ready();
void hud_overlays_set_ready();

bool fps_overlay_ready();
bool photo_mode_ready();
bool aiming_ready();
bool hud_overlays_ready();

// Tests only: clears every flag.
void clear_ready_flags();

} // namespace fennik
