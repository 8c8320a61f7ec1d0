#pragma once
// Reading the current room's marker table. A link that names no marker of
// the table (0xFF, or past the count from bad data) reads as an empty slot,
// so no walk over the links leaves the table.
#include <cmath>

#include "game/frame.h"
#include "game/scripting/room_markers.h"

namespace game::marker_kit {

namespace rm = room_markers;
namespace mk = room_marker;

inline uint32_t marker_count(uint8_t* rdram) {
    const int32_t n = read_s16(rdram, rm::count);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}
inline vaddr marker_at(uint8_t* rdram, uint32_t i) { return read_u32(rdram, rm::table) + rm::record_size * i; }
inline int32_t coord(uint8_t* rdram, uint32_t i, uint32_t axis) { return read_s16(rdram, marker_at(rdram, i) + 2 * axis); }
inline uint8_t byte_of(uint8_t* rdram, uint32_t i, uint32_t field) { return read_u8(rdram, marker_at(rdram, i) + field); }
inline uint8_t link_of(uint8_t* rdram, uint32_t i, uint32_t slot) {
    const uint8_t l = byte_of(rdram, i, mk::links + slot);
    return l < marker_count(rdram) ? l : rm::none;
}
inline bool valid_marker(uint8_t* rdram, uint32_t i) { return i < marker_count(rdram); }

} // namespace game::marker_kit
