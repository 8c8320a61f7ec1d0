/*
 * Builds the bytes of a two-room test level. Small functions lay out single records at fixed
 * offsets, and two_room_level files them in a LevelBuilder under each room's paths. Both rooms
 * share the same geometry, placements, cameras and groups, while the two counts size room a's
 * tables alone.
 */
#include "support/two_room_level.h"

#include <optional>
#include <vector>

#include "game/framework/collision_build.h"

namespace test {

Bytes object_placement(uint32_t kind, uint32_t model, int16_t x) {
    Record r(68);
    r.u16(0, static_cast<uint16_t>(x)).u16(2, 10).u16(4, 20).u32(0x0C, kind).u32(0x10, model);
    for (uint32_t k = 0; k < 3; k++) r.f32(0x20 + 4 * k, 1.0f);
    return r;
}

Bytes level_entity(int16_t x, uint8_t shape) {
    // The shape shares byte 0x15 with the 1 above it, so it must stay below 4: shape 3 gives 7.
    return Record(52).u16(0, static_cast<uint16_t>(x)).u16(6, 30).u16(8, 40).u16(10, 30).u8(0x15, (1 << 2) | shape);
}

Bytes level_info_header(uint8_t sky, std::array<uint8_t, 3> colour) {
    return Record(0x60)
        .u16(0x00, 4000)
        .u16(0x02, 10)
        .u8(0x05, colour[0])
        .u8(0x06, colour[1])
        .u8(0x07, colour[2])
        .u8(0x08, sky)
        .u8(0x09, 1)
        .u16(0x1A, 8)
        .u16(0x1C, 500)
        .u16(0x2C, 3)
        .u8(0x38, 1);
}

LevelBuilder two_room_level(uint32_t room_a, uint32_t room_b, uint32_t objects, uint32_t entities) {
    LevelBuilder level;
    level.level_info(room_a, level_info_header(2)).level_info(room_b, level_info_header(4));
    level.set(level_path::sky_image(1), Bytes(64, 9));
    // A floor square of two triangles in every collision layer.
    GeometryGroup group;
    group.positions = {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}};
    // Corner numbers are doubled in the second command: 00 02 04 and 00 04 06 are positions 0, 1,
    // 2 and 0, 2, 3.
    group.commands = {{0x01004008, 0x01000000}, {0x06000204, 0x00000406}};
    for (const uint32_t room : {room_a, room_b}) {
        level.geometry(room, {group, group, std::nullopt, group, group});
        level.records(level_path::placements(room), {Record(48).u8(4, 30), Record(48).u8(4, 31)});
        level.room_table(room, RoomTable::cameras, Bytes(48, 1));
        level.room_table(room, RoomTable::dbobj_groups, Record(24).u16(2, 1).u16(8, 0x2001));
        level.room_table(room, RoomTable::record_list, Record(16).u32(0, 8));
    }
    level.model(7, {{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {{0xDC08000E, 0x10}}});
    std::vector<Bytes> first, second;
    // Even indices go to the first table and odd ones to the second, while every third object is
    // kind 0 with model 7, the one built above. Three objects put 0 and 2 (x 0 and 20) in the
    // first and 1 (x 10) in the second.
    for (uint32_t i = 0; i < objects; i++) {
        (i % 2 == 0 ? first : second).push_back(object_placement(i % 3 == 0 ? 0 : 1, i % 3 == 0 ? 7 : 4, static_cast<int16_t>(10 * i)));
    }
    level.records(level_path::first_objects(room_a), first);
    level.records(level_path::room_table(room_a, 2), second);
    level.records(level_path::first_objects(room_b), {object_placement(0, 7, 5)});
    std::vector<Bytes> list;
    // Every fifth entity gets shape 3, so a list needs at least five to hold both shapes.
    for (uint32_t i = 0; i < entities; i++) list.push_back(level_entity(static_cast<int16_t>(20 * i), i % 5 == 4 ? 3 : 2));
    level.records(level_path::room_table(room_a, 5), list);
    level.records(level_path::room_table(room_b, 5), {level_entity(0, 1)});
    level.room_table(room_b, RoomTable::starts, Record(24).u16(0, 100));
    level.room_table(room_b, RoomTable::look_points, Record(24).f32(12, 10.0f));
    level.set(level_path::sound_table(30), Bytes(16, 3));
    // Room b's visibility table: byte-wide codes, so each row is as many
    // stream bytes as it has symbols.
    Record codes(4 + 256 * 8);
    codes.u32(0, 0x1000);
    // Each symbol takes two words after the leading one, its code and then its length in bits:
    // symbol 5 has 5 at offset 44 and 8 at 48.
    for (uint32_t s = 0; s < 256; s++) codes.u32(4 + 8 * s, s).u32(8 + 8 * s, 8);
    level.set({game::collision_build::visibility_assets, 2 * room_b}, Bytes(64, 0));
    level.set({game::collision_build::visibility_assets, 2 * room_b + 1}, codes);
    return level;
}

} // namespace test
