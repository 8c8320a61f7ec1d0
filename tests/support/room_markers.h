#pragma once
// A room's marker asset for tests: the count, the second header value and
// 16-byte RoomMarker records, at the asset path the room set-up loads.
#include <array>
#include <vector>

#include "support/cartridge.h"

namespace test {

struct MarkerSpec {
    int16_t x = 0, y = 0, z = 0;
    uint8_t layer = 0, id = 0, radius = 0;
    std::vector<uint8_t> links = {};  // up to five; the rest empty
    uint8_t kind = 0, tag = 0;
};

inline std::vector<uint32_t> room_markers_path(uint32_t room) { return {0x19, room}; }

inline Bytes room_marker_asset(const std::vector<MarkerSpec>& markers, int16_t header2 = 0, int16_t count = -1) {
    Bytes out;
    const auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    };
    u16(static_cast<uint16_t>(count < 0 ? static_cast<int16_t>(markers.size()) : count));
    u16(static_cast<uint16_t>(header2));
    for (const MarkerSpec& m : markers) {
        u16(static_cast<uint16_t>(m.x));
        u16(static_cast<uint16_t>(m.y));
        u16(static_cast<uint16_t>(m.z));
        out.push_back(m.layer);
        out.push_back(m.id);
        out.push_back(m.radius);
        for (size_t k = 0; k < 5; k++) out.push_back(k < m.links.size() ? m.links[k] : 0xFF);
        out.push_back(m.kind);
        out.push_back(m.tag);
    }
    return out;
}

} // namespace test
