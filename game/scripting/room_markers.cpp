// The room marker table: loading with its height layers, and the queries
// on it.
#include <algorithm>
#include <cstdio>

#include "game/scripting/entity_volumes.h"
#include "game/kit.h"
#include "game/scripting/room_markers.h"
#include "marker_kit.h"
#include "game/framework/asset_tree.h"

namespace game {

using namespace marker_kit;


// Loads a room's marker asset, publishes its address and count in shared memory, and answers
// queries from that table. The load ends in marker_layers_prepare, which derives the layer list
// and height thresholds that marker_layer_of_height scans. The nearest-marker search measures
// squared distances and, for route nodes, asks marker_barrier_crossing whether a barrier cuts the
// way; that test picks its barriers by the layer of the start height. A load must therefore come
// before the queries. Arguments and results travel in the registers of ctx.
RECOMP_FUNC void room_markers_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr size_word = frame.at(0x18);
    // Zeroed first, so a size that the load does not fill in reads as 0, and 0 fails the size test
    // below even for a count of 0.
    write_u32(rdram, size_word, 0);
    const vaddr asset = U32(fn::asset_load(rdram, ctx, into(size_word), 2u, rm::asset_kind, room));
    int32_t count = 0, header2 = 0;
    vaddr records = 0;
    if (asset != 0) {
        count = read_s16(rdram, asset);
        header2 = read_s16(rdram, asset + 2);
        records = asset + 4;
        const uint32_t size = read_u32(rdram, size_word);
        // The route search holds 200 markers, and the records must lie in the asset.
        if (count < 0 || count > static_cast<int32_t>(rm::max_markers) || size < 4 + rm::record_size * static_cast<uint32_t>(count)) {
            std::fprintf(stderr, "[game] room %u: marker table of %d markers in %u bytes refused (at most %u markers)\n", room, count, size,
                         rm::max_markers);
            // A refused table becomes an empty one: the queries that loop over the count then find
            // nothing.
            count = 0;
            records = 0;
        }
    }
    // Written also when no asset came back, so the previous room's count and table address do not
    // stay in force.
    write_u16(rdram, rm::count, static_cast<uint16_t>(count));
    write_u16(rdram, rm::header2, static_cast<uint16_t>(header2));
    write_u32(rdram, rm::table, records);
    fn::marker_layers_prepare(rdram, ctx);
}

// Finds the lowest and highest marker of each layer, lists the layers that hold markers, and sets
// a threshold midway between neighbours. With layer 0 at heights 0 to 100 and layer 2 at 300 to
// 400, the list is 0, 2 and the first threshold is (300 + 100) * 0.5 = 200. Returns 1 when two
// neighbours overlap in height, else 0.
RECOMP_FUNC void marker_layers_prepare(uint8_t* rdram, recomp_context* ctx) {
    float lo[rm::layers], hi[rm::layers];
    // An unused layer keeps these start values, and the lo <= hi test below drops it only if the
    // start for lo lies above the start for hi.
    std::fill(std::begin(hi), std::end(hi), read_f32(rdram, rm::layer_max_start));
    std::fill(std::begin(lo), std::end(lo), read_f32(rdram, rm::layer_min_start));
    const uint32_t n = marker_count(rdram);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t layer = byte_of(rdram, i, mk::layer);
        if (layer >= rm::layers) continue;  // no storey of the room: left out of the layers
        const float h = static_cast<float>(coord(rdram, i, 1));
        // Two separate tests, not an else: the first marker of a layer has to set both ends.
        if (h < lo[layer]) lo[layer] = h;
        if (hi[layer] < h) hi[layer] = h;
    }
    uint32_t used = 0;
    for (uint32_t layer = 0; layer < rm::layers; layer++) {
        if (lo[layer] <= hi[layer]) write_u8(rdram, rm::layer_list + used++, static_cast<uint8_t>(layer));
    }
    write_u8(rdram, rm::layer_count, static_cast<uint8_t>(used));
    uint32_t overlap = 0;
    // Written as i + 1 < used because used is unsigned and used - 1 would wrap when no layer holds
    // a marker.
    for (uint32_t i = 0; i + 1 < used; i++) {
        const uint32_t below = read_u8(rdram, rm::layer_list + i), above = read_u8(rdram, rm::layer_list + i + 1);
        // Neighbours follow layer number, not height, so the thresholds separate them properly
        // only where higher numbers lie higher.
        write_f32(rdram, rm::layer_thresholds + 4 * i, (lo[above] + hi[below]) * 0.5f);
        if (lo[above] < hi[below]) overlap = 1;
    }
    write_f32(rdram, rm::layer_thresholds + 4 * (used > 0 ? used - 1 : 0), read_f32(rdram, rm::layer_top));
    ctx->r2 = overlap;
}

// Returns the layer number, not its place in the list. A height equal to a threshold belongs to
// the upper layer: with a threshold of 200, 199 stays below and 200 goes above.
RECOMP_FUNC void marker_layer_of_height(uint8_t* rdram, recomp_context* ctx) {
    const float height = ctx->f12.fl;
    uint32_t i = 0;
    // The top value closes the used thresholds; the scan never passes the arrays.
    while (i + 1 < rm::layers && read_f32(rdram, rm::layer_thresholds + 4 * i) <= height) i++;
    ctx->r2 = read_u8(rdram, rm::layer_list + i);
}

// Writes the three coordinates as floats to the addresses in r5 to r7 and returns 1. A bad index
// returns 0 and leaves the outputs untouched; negatives are caught before the cast to unsigned.
RECOMP_FUNC void room_marker_position(uint8_t* rdram, recomp_context* ctx) {
    const int32_t i = S32(ctx->r4);
    if (i < 0 || !valid_marker(rdram, static_cast<uint32_t>(i))) {
        ctx->r2 = 0;
        return;
    }
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    for (uint32_t a = 0; a < 3; a++) write_f32(rdram, out[a], static_cast<float>(coord(rdram, static_cast<uint32_t>(i), a)));
    ctx->r2 = 1;
}

// Turns an id into a table index. Only the low byte of r4 counts, the first match wins among
// duplicates, and rm::none means no match.
RECOMP_FUNC void room_marker_index_of_id(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = static_cast<uint8_t>(ctx->r4);
    const uint32_t n = marker_count(rdram);
    ctx->r2 = rm::none;
    for (uint32_t i = 0; i < n; i++) {
        if (byte_of(rdram, i, mk::id) == id) {
            ctx->r2 = i;
            return;
        }
    }
}

// Takes indexes, not ids. A missing marker gives 0, the same as the distance from a marker to
// itself, so callers that care must test for rm::none first.
RECOMP_FUNC void marker_distance(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t a = static_cast<uint8_t>(ctx->r4), b = static_cast<uint8_t>(ctx->r5);
    if (a == rm::none || b == rm::none) {
        ctx->f0.fl = 0.0f;
        return;
    }
    const float dx = static_cast<float>(coord(rdram, a, 0) - coord(rdram, b, 0));
    const float dy = static_cast<float>(coord(rdram, a, 1) - coord(rdram, b, 1));
    const float dz = static_cast<float>(coord(rdram, a, 2) - coord(rdram, b, 2));
    ctx->f0.fl = std::sqrt(dx * dx + dy * dy + dz * dz);
}

RECOMP_FUNC void marker_entity(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    if (!valid_marker(rdram, i)) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = reg_of(U32(fn::entity_find_at_point(rdram, ctx, 3u, 11u, static_cast<uint32_t>(coord(rdram, i, 0)),
                                                  static_cast<uint32_t>(coord(rdram, i, 1)),
                                                  static_cast<uint32_t>(coord(rdram, i, 2)))));
}

// Keeps a shrinking squared bound and returns the index of the last marker to beat it, or
// rm::none. The whole-number distance goes to rm::result_distance.
RECOMP_FUNC void marker_find_nearest(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    // Only the low byte of each filter counts, read as signed, so 0xFF is -1 and matches
    // everything.
    const int32_t kind = static_cast<int8_t>(ctx->r7), layer = static_cast<int8_t>(arg_word(rdram, ctx, 4));
    // Route nodes must be reachable in a straight line across no barrier.
    const bool sight = kind == mk::route_node;
    const auto crossing = [&](float dx, float dz) { return fn::marker_barrier_crossing(rdram, ctx, x, y, z, dx, dz); };
    float bound = read_f32(rdram, rm::nearest_bound);
    const uint8_t hint = read_u8(rdram, rm::nearest_hint);
    if (hint != rm::none) {
        if (valid_marker(rdram, hint)) {
            const float dx = static_cast<float>(coord(rdram, hint, 0)) - x, dy = static_cast<float>(coord(rdram, hint, 1)) - y;
            const float dz = static_cast<float>(coord(rdram, hint, 2)) - z;
            // The added 10 lets the hinted marker itself pass the strict test below: at squared
            // distance 400 the bound is 410, and farther markers drop out before the costly
            // barrier test.
            if (!sight || crossing(dx, dz) < 0.0f) bound = dx * dx + dy * dy + dz * dz + 10.0f;
        }
        // A hint serves one search only, even if it was invalid or blocked.
        write_u8(rdram, rm::nearest_hint, rm::none);
    }
    uint8_t best = rm::none;
    const uint32_t n = marker_count(rdram);
    for (uint32_t i = 0; i < n; i++) {
        if (layer != -1 && byte_of(rdram, i, mk::layer) != layer) continue;
        if (kind != -1 && byte_of(rdram, i, mk::kind) != kind) continue;
        const float dx = static_cast<float>(coord(rdram, i, 0)) - x, dy = static_cast<float>(coord(rdram, i, 1)) - y;
        const float dz = static_cast<float>(coord(rdram, i, 2)) - z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (!(d2 < bound)) continue;
        // Tested last because each call walks the barrier markers; a negative result means the way
        // is clear.
        if (sight && crossing(dx, dz) >= 0.0f) continue;
        bound = d2;
        best = static_cast<uint8_t>(i);
    }
    // With no match this is the root of the starting bound, so the distance means something only
    // when r2 is not rm::none.
    write_u32(rdram, rm::result_distance, static_cast<uint32_t>(trunc_w_s(std::sqrt(bound))));
    ctx->r2 = best;
}

// Works in the x-z plane and returns the distance to the nearest barrier along the move, or -1.
// From (0, 0) by (10, 0) against a barrier from (4, -5) to (4, 5): s0 = -40, s1 = 60, t = 40 / 100
// = 0.4, result 4.
RECOMP_FUNC void marker_barrier_crossing(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6), dx = bits_float(ctx->r7);
    const float dz = arg_float(rdram, ctx, 4);
    const uint8_t layer = fn::marker_layer_of_height(rdram, ctx, y);
    // Any value above 1 means no crossing yet, since t lies between 0 and 1.
    float best = 100.0f;
    const uint32_t n = marker_count(rdram);
    for (uint32_t a = 0; a < n; a++) {
        if (byte_of(rdram, a, mk::kind) != mk::barrier || byte_of(rdram, a, mk::layer) != layer) continue;
        const float ax = static_cast<float>(coord(rdram, a, 0)), az = static_cast<float>(coord(rdram, a, 2));
        for (uint32_t s = 0; s < mk::link_slots; s++) {
            const uint8_t b = link_of(rdram, a, s);
            // A link stored at both ends is tested once, from the marker with the lower index.
            if (b == rm::none || b <= a || byte_of(rdram, b, mk::kind) != mk::barrier) continue;
            const float ex = static_cast<float>(coord(rdram, b, 0) - coord(rdram, a, 0));
            const float ez = static_cast<float>(coord(rdram, b, 2) - coord(rdram, a, 2));
            const float s0 = ez * (x - ax) - ex * (z - az);
            const float s1 = ez * (x + dx - ax) - ex * (z + dz - az);
            // The start and end must lie on different sides, with zero counted as positive. One
            // value is thus strictly negative, which keeps the divisor below above zero.
            if (!((s0 < 0.0f && s1 >= 0.0f) || (s1 < 0.0f && s0 >= 0.0f))) continue;
            const float t = std::fabs(s0) / (std::fabs(s0) + std::fabs(s1));
            const float kx = x + t * dx, kz = z + t * dz;
            const float u = ex * (kx - ax) + ez * (kz - az), w = ex * ex + ez * ez;
            // The near end of the segment is excluded and the far end included.
            if (!(w > 0.0f && 0.0f < u && u <= w)) continue;
            best = std::min(best, t);
        }
    }
    ctx->f0.fl = best <= 1.0f ? best * std::sqrt(dx * dx + dz * dz) : -1.0f;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_markers_load, 0x15085B70, 0),
    GAME_FUNC(marker_layers_prepare, 0x15085BE8, 0),
    GAME_FUNC(marker_layer_of_height, 0x15085DA8, 0),
    GAME_FUNC(marker_find_nearest, 0x15085DF8, 0),
    GAME_FUNC(marker_distance, 0x15086BD0, 0),
    GAME_FUNC(marker_entity, 0x15086C70, 0),
    GAME_FUNC(room_marker_position, 0x15086CBC, 0),
    GAME_FUNC(room_marker_index_of_id, 0x15086D48, 0),
    GAME_FUNC(marker_barrier_crossing, 0x15086D94, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable room_marker_functions = functions;

} // namespace game
