/*
 * Holds four independent flags that start false, are raised by their set functions and read by the
 * matching queries. Being atomic, they need no lock between threads; clear_ready_flags lowers them
 * one after another, not in a single step.
 */
#include "host/hooks/ready_flags.h"

#include <atomic>

namespace fennik {

namespace {
std::atomic<bool> fps_overlay{false};
std::atomic<bool> photo_mode{false};
std::atomic<bool> aiming{false};
std::atomic<bool> hud_overlays{false};
} // namespace

void fps_overlay_set_ready() { fps_overlay.store(true); }
void photo_mode_set_ready() { photo_mode.store(true); }
void aiming_set_ready() { aiming.store(true); }
void hud_overlays_set_ready() { hud_overlays.store(true); }

bool fps_overlay_ready() { return fps_overlay.load(); }
bool photo_mode_ready() { return photo_mode.load(); }
bool aiming_ready() { return aiming.load(); }
bool hud_overlays_ready() { return hud_overlays.load(); }

void clear_ready_flags() {
    for (std::atomic<bool>* flag : {&fps_overlay, &photo_mode, &aiming, &hud_overlays}) flag->store(false);
}

} // namespace fennik
