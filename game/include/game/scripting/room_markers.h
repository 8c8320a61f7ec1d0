#pragma once
// Room markers: the current room's points with one-byte ids, height layers
// and links, the queries on them (position, id, nearest, barrier lines),
// the route search over the links, and the race track set-up that lays the
// path movers on a closed chain of route nodes.
#include "game/kit.h"

namespace game {

namespace room_markers {
inline constexpr vaddr count = 0x80087290;           // s16
inline constexpr vaddr header2 = 0x80087294;         // s16
inline constexpr vaddr table = 0x800D2350;           // first RoomMarker
inline constexpr vaddr result_distance = 0x800D2354; // s32
inline constexpr vaddr route_reached = 0x80087298;   // u8
inline constexpr vaddr nearest_hint = 0x8008729C;    // u8, one-shot
inline constexpr vaddr layer_count = 0x800D2358;
inline constexpr vaddr layer_thresholds = 0x800D2360;  // float[6]
inline constexpr vaddr layer_list = 0x800D237C;        // u8[6]
inline constexpr uint32_t asset_kind = 0x19;
inline constexpr uint32_t record_size = 16;
inline constexpr uint32_t max_markers = 200;  // what the route search holds
inline constexpr uint32_t layers = 6;
inline constexpr uint32_t max_route = 64;
inline constexpr uint8_t none = 0xFF;
// Game data: per-layer maximum and minimum start values, the top threshold,
// the nearest search's default squared bound, the route step's squared
// limit beside a link.
inline constexpr vaddr layer_max_start = 0x8009D9C0;
inline constexpr vaddr layer_min_start = 0x8009D9C4;
inline constexpr vaddr layer_top = 0x8009D9C8;
inline constexpr vaddr nearest_bound = 0x8009D9CC;
inline constexpr vaddr beside_link_limit = 0x8009D9D0;
} // namespace room_markers

// RoomMarker offsets.
namespace room_marker {
inline constexpr uint32_t pos = 0x00;  // s16 x, y, z
inline constexpr uint32_t layer = 0x06;
inline constexpr uint32_t id = 0x07;
inline constexpr uint32_t radius = 0x08;
inline constexpr uint32_t links = 0x09;  // u8[5]
inline constexpr uint32_t link_slots = 5;
inline constexpr uint32_t kind = 0x0E;
inline constexpr uint32_t tag = 0x0F;
inline constexpr uint8_t route_node = 0, barrier = 1, side = 4, trackside = 5, rail = 6;
} // namespace room_marker

GAME_ROUTINE(room_markers_load, 0x15085B70, void(int32_t room));
// -> 1 when two used layers overlap in height
GAME_ROUTINE(marker_layers_prepare, 0x15085BE8, int32_t());
// -> layer
GAME_ROUTINE(marker_layer_of_height, 0x15085DA8, uint8_t(FloatReg height));
// -> 1, or 0 for no marker
GAME_ROUTINE(room_marker_position, 0x15086CBC, int32_t(int32_t index, OutTo<float> x, OutTo<float> y, OutTo<float> z));
// -> index, 0xFF
GAME_ROUTINE(room_marker_index_of_id, 0x15086D48, uint8_t(uint8_t id));
// -> f0 distance
GAME_ROUTINE(marker_distance, 0x15086BD0, float(uint8_t a, uint8_t b));
// -> the kind-3 sub-kind-11 entity at the marker, or 0
GAME_ROUTINE(marker_entity, 0x15086C70, PtrOrNull(int32_t index));
// -> index, 0xFF
GAME_ROUTINE(marker_find_nearest, 0x15085DF8, uint8_t(FloatReg x, FloatReg y, float z, int8_t kind, int8_t layer));
// -> f0 distance to the first barrier crossed, -1.0
GAME_ROUTINE(marker_barrier_crossing, 0x15086D94, float(FloatReg x, FloatReg y, float z, float dx, float dz));
// -> next marker, 0xFF
GAME_ROUTINE(marker_route_find, 0x15086364, uint8_t(int32_t start, int8_t target_count, int8_t avoid_count, Ptr targets, Ptr avoids));
// -> marker, 0xFF
GAME_ROUTINE(marker_route_step, 0x15086098, uint8_t(FloatReg x, FloatReg y, float z, int8_t target_count, int8_t avoid_count, Ptr targets, Ptr avoids));
GAME_ROUTINE(race_track_setup, 0x150870D0, void(uint8_t start_id, int32_t racers, int32_t spares));

} // namespace game
