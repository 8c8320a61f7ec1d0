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

// (room)
RECOMP_FUNC void room_markers_load(uint8_t* rdram, recomp_context* ctx);
// () -> 1 when two used layers overlap in height
RECOMP_FUNC void marker_layers_prepare(uint8_t* rdram, recomp_context* ctx);
// (float height in f12) -> layer
RECOMP_FUNC void marker_layer_of_height(uint8_t* rdram, recomp_context* ctx);
// (index, x out, y out, z out) -> 1, or 0 for no marker
RECOMP_FUNC void room_marker_position(uint8_t* rdram, recomp_context* ctx);
// (id) -> index, 0xFF
RECOMP_FUNC void room_marker_index_of_id(uint8_t* rdram, recomp_context* ctx);
// (a, b) -> f0 distance
RECOMP_FUNC void marker_distance(uint8_t* rdram, recomp_context* ctx);
// (index) -> the kind-3 sub-kind-11 entity at the marker, or 0
RECOMP_FUNC void marker_entity(uint8_t* rdram, recomp_context* ctx);
// (x, y in f12/f14, z, kind, layer) -> index, 0xFF
RECOMP_FUNC void marker_find_nearest(uint8_t* rdram, recomp_context* ctx);
// (x, y in f12/f14, z, dx, dz) -> f0 distance to the first barrier crossed, -1.0
RECOMP_FUNC void marker_barrier_crossing(uint8_t* rdram, recomp_context* ctx);
// (start, target count, avoid count, targets, avoids) -> next marker, 0xFF
RECOMP_FUNC void marker_route_find(uint8_t* rdram, recomp_context* ctx);
// (x, y in f12/f14, z, target count, avoid count, targets, avoids) -> marker, 0xFF
RECOMP_FUNC void marker_route_step(uint8_t* rdram, recomp_context* ctx);
// (start id, racers, spares)
RECOMP_FUNC void race_track_setup(uint8_t* rdram, recomp_context* ctx);

} // namespace game
