/*
 * Moves certain controller inputs onto the right stick by rewriting SDL mapping strings for two
 * vendor and product pairs. A mapping is cut into views at its commas, checked for the bindings it
 * should have, then rebuilt without the moved entries and with right stick entries added; an empty
 * result means the device is left alone. A flag raised by a request is acted on later, when the
 * polling function is called.
 */
#include "host/settings/cbutton_remap.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace fennik {

namespace {

std::atomic<bool> remap_requested{false};

// The views point into the text, so it must outlive them. Empty text gives one empty field, and a
// trailing comma gives an empty last one.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= text.size()) {
        // With no comma left, find returns npos and min turns it into the text's size, so start
        // passes the end and the loop stops.
        const size_t comma = std::min(text.find(',', start), text.size());
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

std::string_view without_sign(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return s;
}

std::string_view entry_name(std::string_view entry) {
    return without_sign(entry.substr(0, std::min(entry.find(':'), entry.size())));
}

// Reduces an entry to its bare input: "back:-a3~" gives "a3", so either half of an axis, inverted
// or not, compares equal.
std::string_view entry_binding(std::string_view entry) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return {};
    std::string_view binding = without_sign(entry.substr(colon + 1));
    if (!binding.empty() && binding.back() == '~') binding.remove_suffix(1);
    return binding;
}

// The binding of the first entry starting with `prefix` (a name bound to the
// negative half of an axis), empty when there is none.
std::string_view half_axis_binding(const std::vector<std::string_view>& entries, std::string_view prefix) {
    for (std::string_view entry : entries) {
        if (entry.starts_with(prefix)) return entry_binding(entry);
    }
    return {};
}

} // namespace

std::string cbutton_remapped_mapping(uint16_t vendor, uint16_t product, std::string_view mapping) {
    std::vector<std::string_view> fields = split_fields(mapping);
    if (fields.size() < 3) return {};
    const std::string_view guid = fields[0], name = fields[1];
    std::vector<std::string_view> entries;
    for (size_t i = 2; i < fields.size(); ++i) {
        if (!fields[i].empty()) entries.push_back(fields[i]);
    }
    // A mapping that already names a right stick axis is left alone, which also keeps a mapping
    // built below from being rewritten again.
    for (std::string_view entry : entries) {
        const std::string_view n = entry_name(entry);
        if (n == "rightx" || n == "righty") return {};
    }
    auto has = [&](std::string_view whole) { return std::find(entries.begin(), entries.end(), whole) != entries.end(); };

    std::vector<std::string_view> removed;
    std::string added;
    if (vendor == 0x057E && product == 0x2019) {
        if (!has("a:b0") || !has("b:b1") || !has("start:b11")) return {};
        removed = {"b10", "b3", "b4", "b2"};
        added = "-righty:b10,+righty:b3,-rightx:b4,+rightx:b2";
    } else if (vendor == 0x2DC8 && product == 0x3019) {
        const std::string_view back = half_axis_binding(entries, "back:-a");
        const std::string_view y = half_axis_binding(entries, "y:-a");
        // Each axis needs its own input; the same one for both would tie horizontal and vertical
        // together.
        if (back.empty() || y.empty() || back == y) return {};
        removed = {back, y};
        added = "rightx:" + std::string(y) + ",righty:" + std::string(back);
    } else {
        return {};
    }

    std::string result = std::string(guid) + "," + std::string(name) + ",";
    for (std::string_view entry : entries) {
        // Matching on the input drops whatever control used it, so one input never drives both its
        // old control and the stick.
        if (std::find(removed.begin(), removed.end(), entry_binding(entry)) == removed.end()) {
            result += std::string(entry) + ",";
        }
    }
    return result + added + ",";
}

void cbutton_remap() {
    // Cleared before the scan, so a request that arrives during it stays set for the next poll.
    remap_requested.store(false);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        char* text = SDL_GameControllerMappingForDeviceIndex(i);
        if (text == nullptr) continue;
        const std::string mapping = cbutton_remapped_mapping(SDL_JoystickGetDeviceVendor(i),
                                                             SDL_JoystickGetDeviceProduct(i), text);
        SDL_free(text);
        if (mapping.empty()) continue;
        if (SDL_GameControllerAddMapping(mapping.c_str()) < 0) {
            std::printf("[controller] couldn't remap the C-buttons: %s\n", SDL_GetError());
        } else {
            std::printf("[controller] C-buttons remapped to the right stick: %s\n", mapping.c_str());
        }
    }
    std::fflush(stdout);
}

void request_cbutton_remap() { remap_requested.store(true); }

void cbutton_remap_if_requested() {
    if (remap_requested.load()) cbutton_remap();
}

} // namespace fennik
