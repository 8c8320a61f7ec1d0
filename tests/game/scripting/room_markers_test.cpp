// The room marker table loaded from a synthetic asset: layers, the queries,
// barrier lines, routes over the links and the race track set-up.
#include <array>
#include <cmath>
#include <string>

#include "entity_fixture.h"
#include "game/scripting/races.h"
#include "game/scripting/room_markers.h"

namespace room_markers_test {

using game::vaddr;
using namespace test;
namespace rm = game::room_markers;

class RoomMarkers : public EntityFixture {
protected:
    static constexpr uint32_t room = marker_room;
    static constexpr vaddr lists = 0x80742000;

    void load(const std::vector<MarkerSpec>& markers, int16_t count = -1) { load_markers(markers, count); }
    uint8_t nearest(float x, float y, float z, int32_t kind = -1, int32_t layer = -1) {
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        return static_cast<uint8_t>(call(game::marker_find_nearest, game::float_bits(x), game::float_bits(y), game::float_bits(z),
                                         static_cast<uint32_t>(kind), static_cast<uint32_t>(layer)));
    }
    float crossing(float x, float y, float z, float dx, float dz) {
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        call(game::marker_barrier_crossing, game::float_bits(x), game::float_bits(y), game::float_bits(z), game::float_bits(dx),
             game::float_bits(dz));
        return ctx.f0.fl;
    }
    uint8_t layer_of(float h) {
        ctx.f12.fl = h;
        return static_cast<uint8_t>(call(game::marker_layer_of_height));
    }
    uint8_t route(uint32_t start, std::vector<uint8_t> targets, std::vector<uint8_t> avoids = {}) {
        for (size_t k = 0; k < targets.size(); k++) write_u8(lists + static_cast<uint32_t>(k), targets[k]);
        for (size_t k = 0; k < avoids.size(); k++) write_u8(lists + 0x100 + static_cast<uint32_t>(k), avoids[k]);
        return static_cast<uint8_t>(call(game::marker_route_find, start, static_cast<uint32_t>(targets.size()),
                                         static_cast<uint32_t>(avoids.size()), lists, lists + 0x100u));
    }
    int32_t distance() { return static_cast<int32_t>(read_u32(rm::result_distance)); }
};

TEST_F(RoomMarkers, RoomWithoutMarkersFindsNothing) {
    call(game::room_markers_load, room);
    EXPECT_EQ(static_cast<int16_t>(read_u16(rm::count)), 0);
    EXPECT_EQ(read_u32(rm::table), 0u);
    EXPECT_EQ(nearest(1, 2, 3), rm::none);
    EXPECT_EQ(distance(), 10000);
    EXPECT_EQ(static_cast<uint8_t>(call(game::room_marker_index_of_id, 4u)), rm::none);
    EXPECT_EQ(U32(call(game::room_marker_position, 0u, lists, lists + 4, lists + 8)), 0u);
}

TEST_F(RoomMarkers, TablesPastTheFixedArraysAreRefused) {
    std::vector<MarkerSpec> many(201, MarkerSpec{});
    testing::internal::CaptureStderr();
    load(many);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[game] room 7: marker table of 201 markers"), std::string::npos);
    EXPECT_EQ(read_u16(rm::count), 0u);
    // A count past the asset's records is refused alike.
    testing::internal::CaptureStderr();
    load({{}, {}}, 40);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_u16(rm::count), 0u);
    // A layer past the six storeys takes part in no layer.
    load({{.y = 50, .layer = 9}, {.y = 10, .layer = 2}});
    EXPECT_EQ(read_u8(rm::layer_count), 1u);
    EXPECT_EQ(layer_of(1e6f), 2u);
}

TEST_F(RoomMarkers, LayersSplitAtMidpoints) {
    load({{.y = 0, .layer = 0}, {.y = 100, .layer = 0}, {.y = 300, .layer = 3}, {.y = 500, .layer = 3}});
    EXPECT_EQ(read_u8(rm::layer_count), 2u);
    EXPECT_EQ(read_f32(rm::layer_thresholds), 200.0f);
    struct {
        float height;
        uint8_t layer;
    } cases[] = {{-50, 0}, {199.9f, 0}, {200.0f, 3}, {9e8f, 3}};
    for (const auto& c : cases) EXPECT_EQ(layer_of(c.height), c.layer) << c.height;
    // Overlapping storeys still split at the midpoint, and say so.
    load({{.y = 0, .layer = 1}, {.y = 100, .layer = 1}, {.y = 50, .layer = 4}});
    EXPECT_EQ(read_f32(rm::layer_thresholds), 75.0f);
    EXPECT_EQ(U32(call(game::marker_layers_prepare)), 1u);
}

TEST_F(RoomMarkers, LookUpsAndNearest) {
    load({{.x = 10, .y = 0, .z = 0, .id = 4}, {.x = -10, .y = 0, .z = 0, .id = 4}, {.x = 0, .y = 0, .z = 30, .id = 9, .kind = 2},
          {.x = 0, .y = 0, .z = -30, .id = 8}});
    EXPECT_EQ(static_cast<uint8_t>(call(game::room_marker_index_of_id, 4u)), 0u);
    EXPECT_EQ(static_cast<uint8_t>(call(game::room_marker_index_of_id, 9u)), 2u);
    EXPECT_EQ(U32(call(game::room_marker_position, 1u, lists, lists + 4, lists + 8)), 1u);
    EXPECT_EQ(read_f32(lists), -10.0f);
    ctx.f0.fl = -1;
    call(game::marker_distance, 0u, 1u);
    EXPECT_EQ(ctx.f0.fl, 20.0f);
    call(game::marker_distance, 0u, 0xFFu);
    EXPECT_EQ(ctx.f0.fl, 0.0f);
    call(game::marker_distance, 2u, 3u);  // 0 - 0, 0 - 0, 30 - -30: one axis only
    EXPECT_EQ(ctx.f0.fl, 60.0f);

    // Equal distances: the earlier marker.
    EXPECT_EQ(nearest(0, 0, 0, -1, -1), 0u);
    EXPECT_EQ(distance(), 10);
    EXPECT_EQ(nearest(0, 0, 0, 2, -1), 2u);

    // A usable hint 30 away bounds the search at 30² + 10 = 910: the hint
    // itself is found; a hint that fails the filters still bounds it.
    load({{.x = 30, .kind = 0}});
    write_u8(rm::nearest_hint, 0);
    EXPECT_EQ(nearest(0, 0, 0, 0, -1), 0u);
    EXPECT_EQ(distance(), 30);
    EXPECT_EQ(read_u8(rm::nearest_hint), rm::none);
    load({{.x = 30, .kind = 3}, {.x = 30, .z = 3, .kind = 0}});
    write_u8(rm::nearest_hint, 0);
    EXPECT_EQ(nearest(0, 0, 0, 0, -1), 1u);  // 909 < 910
    load({{.x = 30, .kind = 3}, {.x = 30, .z = 4, .kind = 0}});
    write_u8(rm::nearest_hint, 0);
    EXPECT_EQ(nearest(0, 0, 0, 0, -1), rm::none);  // 916
    EXPECT_EQ(distance(), 30);                     // trunc(sqrt(910))
}

// Distances in all three axes: the height counts in the distance between
// two markers, in the nearest search and in the bound a hint sets.
TEST_F(RoomMarkers, DistancesCountTheHeight) {
    load({{.x = 3, .y = -7, .z = 11}, {.x = -9, .y = 5, .z = -6}});
    call(game::marker_distance, 0u, 1u);  // (12, -12, 17)
    EXPECT_EQ(ctx.f0.fl, std::sqrt(577.0f));

    // Level with the query the first is nearer; counting the height, the second.
    load({{.x = 0, .y = 50, .z = 20}, {.x = 30, .y = 0, .z = 0}});
    EXPECT_EQ(nearest(0, 0, 0), 1u);
    EXPECT_EQ(distance(), 30);
    EXPECT_EQ(nearest(0, 45, 0), 0u);
    EXPECT_EQ(distance(), 20);  // trunc(sqrt(20² + 5²))

    // A hint that fails the kind filter, 30 away with 24 of it upwards, bounds
    // the search at 30² + 10: a route node 901 away is found.
    load({{.x = 18, .y = 24, .kind = 3}, {.x = 30, .z = 1, .kind = 0}});
    write_u8(rm::nearest_hint, 0);
    EXPECT_EQ(nearest(0, 0, 0, 0, -1), 1u);
}

TEST_F(RoomMarkers, BarrierLinesCountFromBeyondAUpToB) {
    // A barrier line from (0, 0) to (100, 0), and one to a route node.
    load({{.x = 0, .z = 0, .links = {1, 2}, .kind = 1}, {.x = 100, .z = 0, .kind = 1}, {.x = 0, .z = 100, .kind = 0}});
    struct Case {
        const char* name;
        float x, z, dx, dz, result;
    } cases[] = {
        {"through the middle", 50, -10, 0, 20, 10},
        {"across the line slantwise", 40, -30, 40, 60, 0.5f * std::sqrt(5200.0f)},
        {"ending on the line from the far side", 50, 10, 0, -10, 10},
        {"starting on the line", 50, 0, 0, 10, 0},
        {"at A", 0, -10, 0, 20, -1},
        {"at B", 100, -10, 0, 20, 10},
        {"beyond B", 101, -10, 0, 20, -1},
        {"short of the line", 50, -10, 0, 5, -1},
        {"along the line to the node", -10, 50, 20, 0, -1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(crossing(c.x, 0, c.z, c.dx, c.dz), c.result) << c.name;
    // A route node behind the line is not in sight.
    load({{.x = 0, .z = 0, .links = {1}, .kind = 1}, {.x = 100, .z = 0, .kind = 1}, {.x = 50, .z = 10, .kind = 0}, {.x = 50, .z = -30, .kind = 0}});
    EXPECT_EQ(nearest(50, 0, -5, 0, -1), 3u);
    EXPECT_EQ(nearest(50, 0, -5, -1, -1), 2u);
}

TEST_F(RoomMarkers, RoutesOverTheLinks) {
    // 0 - 1 - 2 - 3 in a line, 100 apart, with a detour 0 - 4 - 3.
    load({{.x = 0, .links = {1, 4}}, {.x = 100, .links = {0, 2}}, {.x = 200, .links = {1, 3}}, {.x = 300, .links = {2}},
          {.x = 150, .z = 300, .links = {0, 3}}});
    EXPECT_EQ(route(2, {5, 2}), 2u);
    EXPECT_EQ(read_u8(rm::route_reached), 2u);
    EXPECT_EQ(distance(), 0);
    EXPECT_EQ(route(0, {1}), 1u);
    EXPECT_EQ(distance(), 0);
    EXPECT_EQ(route(0, {3}), 1u);
    EXPECT_EQ(distance(), 200);
    // An avoided marker costs 5,000 more: the detour (about 670) wins.
    EXPECT_EQ(route(0, {3}, {1}), 4u);
    EXPECT_EQ(read_u8(rm::route_reached), 3u);
    // Equal costs: the earlier open entry.
    load({{.x = 0, .links = {1, 2}}, {.x = 100}, {.x = -100}});
    EXPECT_EQ(route(0, {2, 1}), 1u);
    load({{.x = 0, .links = {2, 1}}, {.x = 100}, {.x = -100}});
    EXPECT_EQ(route(0, {2, 1}), 2u);
    // Nowhere to go, and bad starts.
    EXPECT_EQ(route(1, {0}), rm::none);
    EXPECT_EQ(read_u8(rm::route_reached), rm::none);
    EXPECT_EQ(route(3, {0}), rm::none);
}

TEST_F(RoomMarkers, ZonesAlongARouteAreCrossedStraight) {
    // start 0 -> 1 -> 2 -> 3 -> target 4; zone entities stand at 0 to 3.
    load({{.x = 0, .links = {1}}, {.x = 100, .links = {2}}, {.x = 200, .z = 100, .links = {3}}, {.x = 300, .links = {4}}, {.x = 400}});
    LevelEntities t = table(1);
    t.place(0, {150, 0, 0, 200, 0, 0, game::level_entity::sphere});
    t.set_kind(0, 3, 11);
    EXPECT_EQ(route(0, {4}), 3u);
    EXPECT_EQ(distance(), 300);  // 1 to 3 straight, then 3 to 4
    // A zone only at the first step: the step is that marker.
    t.place(0, {100, 0, 0, 20, 0, 0, game::level_entity::sphere});
    EXPECT_EQ(route(0, {4}), 1u);
}

TEST_F(RoomMarkers, LargeGraphsWithCyclesFinishAndLongRoutesAreRefused) {
    // 200 markers on a circle, each linked to both neighbours and to the
    // one 7 further on.
    std::vector<MarkerSpec> ring(200);
    for (uint32_t i = 0; i < 200; i++) {
        const double a = 2 * 3.141592653589793 * i / 200;
        ring[i].x = static_cast<int16_t>(3000 * std::cos(a));
        ring[i].z = static_cast<int16_t>(3000 * std::sin(a));
        ring[i].links = {static_cast<uint8_t>((i + 1) % 200), static_cast<uint8_t>((i + 199) % 200), static_cast<uint8_t>((i + 7) % 200)};
    }
    load(ring);
    EXPECT_NE(route(0, {150}), rm::none);
    EXPECT_EQ(read_u8(rm::route_reached), 150u);
    // A chain of 70 markers: the route would not fit the 64-entry path.
    std::vector<MarkerSpec> chain(70);
    for (uint32_t i = 0; i < 70; i++) {
        chain[i].x = static_cast<int16_t>(10 * i);
        if (i + 1 < 70) chain[i].links = {static_cast<uint8_t>(i + 1)};
    }
    load(chain);
    EXPECT_EQ(route(0, {69}), rm::none);
    EXPECT_EQ(route(0, {40}), 1u);
}

TEST_F(RoomMarkers, RouteStepFromAPosition) {
    // Node 0 with links to 1 (east, 150 higher: the link's direction is
    // taken level) and 2 (north); the target lies east.
    load({{.x = 0, .links = {1, 2}}, {.x = 200, .y = 150, .links = {0, 3}}, {.x = 0, .z = 200, .links = {0}}, {.x = 400}});
    write_u8(lists, 3);
    const auto step = [&](float x, float z, int32_t targets) {
        ctx.f12.fl = x;
        ctx.f14.fl = 0;
        return static_cast<uint8_t>(call(game::marker_route_step, game::float_bits(x), 0u, game::float_bits(z),
                                         static_cast<uint32_t>(targets), 0u, lists, lists + 0x100u));
    };
    EXPECT_EQ(step(20, 5, 0), 0u);  // no targets: the nearest node
    EXPECT_EQ(step(60, 5, 1), 1u);   // beside the link from node 0 to the route's next
    EXPECT_EQ(step(10, 50, 1), 0u);  // beside the link to 2, not on the route

    // Inside the node's own zone (an entity of kind 3, sub-kind 11 there)
    // the route's next marker is taken at once; outside it the links decide.
    namespace ent = game::level_entity;
    LevelEntities t = table(1);
    t.place(0, {0, -50, 0, 60, 200, 0, ent::upright_cylinder});
    t.set_kind(0, 3, 11);
    build(t, 1);
    EXPECT_EQ(U32(call(game::marker_entity, 0u)), t[0]);
    EXPECT_EQ(U32(call(game::marker_entity, 1u)), 0u) << "no zone there";
    EXPECT_EQ(U32(call(game::marker_entity, 9u)), 0u) << "past the last marker";
    EXPECT_EQ(step(10, 50, 1), 1u);
    EXPECT_EQ(step(10, 80, 1), 0u);
    // With no route to the target it stays at the node.
    write_u8(lists, 4);
    EXPECT_EQ(step(10, 50, 1), 0u);
    write_u8(lists, 3);
    table(0);

    // A node wider than the beside-link distance is left towards the route's
    // next marker from anywhere near it.
    load({{.x = 0, .radius = 11, .links = {1, 2}}, {.x = 200, .links = {0, 3}}, {.x = 0, .z = 200, .links = {0}}, {.x = 400}, {.x = 1000}});
    EXPECT_EQ(step(10, 50, 1), 1u);
    write_u8(lists, 4);
    EXPECT_EQ(step(10, 50, 1), 0u) << "no route: the node itself";
    write_u8(lists, 3);
    load({{.x = 0, .radius = 10, .links = {1, 2}}, {.x = 200, .links = {0, 3}}, {.x = 0, .z = 200, .links = {0}}, {.x = 400}});
    EXPECT_EQ(step(10, 50, 1), 0u) << "(2 x 10)^2 is not above the limit";
}

TEST_F(RoomMarkers, RaceTrackSetUpPicksTheFirstLegByTag) {
    // A ring 0..5 with the start (id 50) linked to nodes tagged 1 and 2.
    std::vector<MarkerSpec> ring(6);
    for (uint32_t i = 0; i < 6; i++) {
        ring[i].x = static_cast<int16_t>(100 * i);
        ring[i].links = {static_cast<uint8_t>((i + 1) % 6), static_cast<uint8_t>((i + 5) % 6)};
    }
    ring[0].id = 50;
    ring[1].tag = 2;
    ring[5].tag = 1;
    load(ring);
    write_u8(game::race_globals::human_players, 1);
    for (int8_t reverse : {0, 1}) {
        SCOPED_TRACE(reverse);
        write_u8(game::race_globals::reverse, static_cast<uint8_t>(reverse));
        call(game::race_track_setup, 50u, 2u, 1u);
        const vaddr movers = read_u32(game::race_globals::movers);
        ASSERT_NE(movers, 0u);
        namespace pm = game::path_mover;
        const std::array<uint8_t, 4> expected = reverse == 0 ? std::array<uint8_t, 4>{5, 0, 1, 2} : std::array<uint8_t, 4>{1, 0, 5, 4};
        for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(game::load(rdram, movers, pm::window[k]), expected[k]);
        EXPECT_EQ(game::load(rdram, movers, pm::markers_per_lap), 6);
        EXPECT_EQ(game::load(rdram, movers + pm::size, pm::state), pm::computer);
        EXPECT_EQ(game::load(rdram, movers + pm::size, pm::char_slot), 1);
        EXPECT_EQ(game::load(rdram, movers + 2 * pm::size, pm::char_slot), 0);  // the spare
        EXPECT_EQ(read_u8(game::race_globals::next_finish_place), 1u);
    }
    // A chain that ends is no track.
    ring[3].links = {2};
    load(ring);
    write_u8(game::race_globals::reverse, 0);
    call(game::race_track_setup, 50u, 2u, 1u);
    EXPECT_EQ(read_u32(game::race_globals::movers), 0u);
}

} // namespace room_markers_test
