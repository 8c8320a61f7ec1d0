/*
 * Lists which of the program's replaceable links have been filled and with what. Each link is
 * asked for its current state, and the answers become name and text pairs that can be printed once
 * per run when the probe switch is set.
 */
#include "host/links_report.h"

#include <atomic>
#include <cstdio>

#include "game/controller_services.h"
#include "game/hook_slots.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"
#include "host/settings/renderer_link.h"
#include "hostinput/host_links.h"
#include "hostui/prism_context.h"
#include "prism/host_values.h"

namespace fennik {

namespace {

std::string filled_by(bool installed, const char* what) { return installed ? what : stand_in; }

// "all N filled", or the stand-in with the empty slots' names.
std::string hook_slots() {
    const std::vector<game::HookSlotState> slots = game::hook_slot_states();
    std::string empty;
    for (const game::HookSlotState& slot : slots) {
        if (!slot.installed) empty += std::string(empty.empty() ? "" : ", ") + slot.name;
    }
    if (!empty.empty()) return std::string(stand_in) + " (empty: " + empty + ")";
    return "all " + std::to_string(slots.size()) + " filled";
}

std::string window_size() {
    // Both sizes start at zero, so a size that was not published fails the check below.
    int32_t width = 0, height = 0;
    published_window_size(width, height);
    if (width <= 0 || height <= 0) return std::string(stand_in) + " (none published)";
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

std::vector<LinkState> installed_links() {
    namespace hv = Prism::host_values;
    // The state is read anew on each call, so a link installed later shows up in the next list.
    return {
        {"renderer settings", filled_by(renderer_link_installed(), "renderer bridge")},
        {"renderer neighbours", filled_by(hostui::renderer::context_neighbours_installed(), "front end")},
        {"renderer messages", filled_by(hv::tell_player.load() != nullptr, "front end")},
        {"renderer captures", filled_by(hv::frame_capture_callback.load() != nullptr, "photo mode")},
        {"input menus", filled_by(hostinput::ui_link_installed(), "menus")},
        {"input settings", filled_by(hostinput::input_settings_installed(), "general tab")},
        {"crash-screen controllers", filled_by(game::controller_services_installed(), "front end")},
        {"game hooks", hook_slots()},
        {"window size", window_size()},
    };
}

void links_report_tick(uint8_t* rdram) {
    static const FlagSwitch probe{"FENNIK_PROBE_LINKS"};
    static std::atomic<bool> reported{false};
    // The exchange comes last on purpose: a tick without game memory, or with the switch off, must
    // not use up the single report. Being atomic, it lets just one caller through even if ticks
    // overlap.
    if (rdram == nullptr || !probe.is_set() || reported.exchange(true)) return;
    for (const LinkState& link : installed_links()) {
        std::printf("[links] %s: %s\n", link.name.c_str(), link.installed.c_str());
    }
}

} // namespace fennik
