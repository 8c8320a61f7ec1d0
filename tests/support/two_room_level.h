#pragma once
// A level of two rooms as the room set-up reads it: level information,
// geometry groups with their display lists (a floor square in every
// collision layer), placements, cameras, object groups, record lists, level
// objects with one model, level entities, start points, look-at points, a
// sound table and the second room's visibility table.
#include <array>
#include <cstdint>

#include "support/level_builder.h"

namespace test {

// A level object placement.
Bytes object_placement(uint32_t kind, uint32_t model, int16_t x);
// A 52-byte level entity at x with a shape.
Bytes level_entity(int16_t x, uint8_t shape);

// A room's level information header: its sky kind and background colour.
Bytes level_info_header(uint8_t sky, std::array<uint8_t, 3> colour = {0, 0, 0});

// Room a has a gradient sky and no start points; room b an image sky,
// start points and look-at points. `objects` and `entities` size room a's
// tables.
LevelBuilder two_room_level(uint32_t room_a, uint32_t room_b, uint32_t objects = 3, uint32_t entities = 3);

} // namespace test
