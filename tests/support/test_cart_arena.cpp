// The arena: a room of play of its own, reached from room 1 through a warp
// volume off the walk's line, for what the rooms of the front end's way
// into play do not hold: a second character, the weapon, the scene and the
// level entities of the object behaviours.
#include "game/framework/scene_hooks.h"
#include "support/level_builder.h"
#include "support/two_room_level.h"
#include "support/test_cartridge.h"

namespace test {

namespace tc = test_cart;

Bytes arena_entrance() {
    // Standing below the floor, as room 1's other entrance, so that a player
    // on the floor is strictly inside its height; entrance 0 of the arena.
    return level_entity_record(tc::arena_warp_x, 0, tc::arena_warp_z, tc::arena_warp_radius, 400, tc::warp_kind, 0,
                               tc::arena_room, 0, 0);
}

Bytes with_arena_header(uint32_t room, Bytes header) {
    if (room != tc::arena_room || header.size() < 0x1C) return header;
    // Its per-frame room routine: the one that scrolls the scenery's textures.
    header[game::scene_state::info_frame_routine] = tc::arena_frame_routine;
    return header;
}

void arena_level(LevelBuilder& level) {
    // The player starts facing the guard's path.
    level.room_table(tc::arena_room, RoomTable::starts,
                     Record(24)
                         .u16(0, static_cast<uint16_t>(tc::arena_start_x))
                         .u16(2, static_cast<uint16_t>(tc::floor_height))
                         .u16(4, static_cast<uint16_t>(tc::arena_start_z))
                         .u8(7, tc::arena_start_facing));
    guard_level(level);
    const std::vector<Bytes> scenery_objects = scenery_level(level);
    // The warp into the broken room, the scene's trigger and the ambient
    // zone.
    level.room_table(tc::arena_room, RoomTable::entities,
                     concat({level_entity_record(tc::broken_warp_x, 0, tc::broken_warp_z, tc::arena_warp_radius, 400,
                                                 tc::warp_kind, 0, tc::broken_room, 0, 0),
                             scene_trigger(), ambient_zone()}));
    // The room's first list: the scenery's objects and the weapon's pickup.
    std::vector<Bytes> objects = scenery_objects;
    objects.push_back(weapon_pickup_placement());
    level.records(level_path::first_objects(tc::arena_room), objects);
    // The broken room's level information.
    Bytes broken = level_info_header(2, {0x40, 0x00, 0x00});
    broken[0x1A] = broken[0x1B] = 0xFF;
    level.level_info(tc::broken_room, broken);
}

void plant_arena_data(uint8_t* rdram) {
    plant_guard_data(rdram);
    plant_scenery_data(rdram);
    plant_ambient_data(rdram);
}

} // namespace test
