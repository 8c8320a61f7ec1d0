// The players' trigger pass over a full table of 192 level entities for 16
// player slots (goal: well under the brute-force test of every entity, its
// reference), the route search over a 200-marker graph (reference: one walk
// measuring every link once) and the nearest-marker search with a hint
// (reference: the same search without one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "game/sections.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/level_entities.h"

namespace level_entities_bench {

using game::vaddr;

// Builds one synthetic level in console memory, with entities, players and a marker graph, and
// times game routines on it beside simpler references. Each benchmark constructs its own
// LevelWorld before its loop, so set-up is not timed, but whatever the routines leave in memory
// carries over from one iteration to the next. The two trigger benchmarks advance the players with
// the same frame counter, and so measure the same movement.
void nothing(uint8_t*, recomp_context*) {}

class LevelWorld : public bench::GameConsole {
public:
    static constexpr uint32_t entities = 192, players = 16, markers = 200;
    static constexpr vaddr table_at = 0x80600000, markers_at = 0x80610000, lists = 0x80620000;
    static constexpr vaddr characters = 0x800CC2D0;

    LevelWorld() {
        register_game_routines();
        for (vaddr a : {0x150806A8u, 0x150829D8u}) recomp::overlays::add_loaded_function(a, nothing);
        // Heap and maths data go in ahead of the two planters, because the planters themselves run
        // game routines on this memory.
        test::init_game_heap(rdram, &ctx, 1u << 20);
        test::plant_game_maths(rdram);
        plant_entities();
        plant_markers();
    }

    // Every player takes a new place each frame.
    void move_players(uint32_t frame) {
        for (uint32_t s = 0; s < players; s++) {
            const vaddr c = characters + 812 * s;
            // Slots are one radian apart and each frame adds 0.01, so no two players start at the
            // same place. The factor 1.3 on z makes the path a wandering curve instead of a
            // circle; both coordinates stay within 800, inside the 1000 over which the entities
            // are spread.
            const float angle = 0.01f * static_cast<float>(frame) + static_cast<float>(s);
            game::write_f32(rdram, c + 0x14, 800.0f * std::cos(angle));
            game::write_f32(rdram, c + 0x18, 40.0f);
            game::write_f32(rdram, c + 0x1C, 800.0f * std::sin(angle * 1.3f));
        }
    }

private:
    void plant_entities() {
        namespace eg = game::entity_globals;
        game::write_f32(rdram, eg::tilt_to_radians, 0.0174532924f);
        game::write_f32(rdram, eg::yaw_to_radians, 0.0174532924f);
        std::mt19937 rng(7);
        // The fixed seed repeats the same table for every LevelWorld of a build. The
        // distribution's mapping is left to the standard library, so another toolchain may place
        // the entities differently.
        const auto uniform = [&](int a, int b) { return static_cast<int16_t>(std::uniform_int_distribution<int>(a, b)(rng)); };
        test::LevelEntities table(rdram, table_at, entities);
        for (uint32_t i = 0; i < entities; i++) {
            table.place(i, {uniform(-1000, 1000), uniform(-20, 20), uniform(-1000, 1000), uniform(20, 150), uniform(50, 200), uniform(20, 150),
                            static_cast<uint8_t>(i % 3)});
            // The last argument is 8 for entities 0, 17, 34 and so on up to 187, which is 12 of
            // the 192.
            table.set_kind(i, 40, 0, i % 17 == 0 ? 8 : 0);
        }
        // Bounds are derived from the placed entities, so this has to follow the loop; moving an
        // entity later would leave them stale.
        table.build_bounds(&ctx, entities);
        // Sixteen set bits, as many as there are player slots.
        game::write_u16(rdram, eg::active_players, 0xFFFF);
        for (uint32_t s = 0; s < players; s++) {
            game::write_u32(rdram, characters + 812 * s, 1);
            game::write_u8(rdram, characters + 812 * s + 0x127, static_cast<uint8_t>(s));
        }
    }

    // A circle of markers, each linked to both neighbours and the one 7 on.
    void plant_markers() {
        namespace rm = game::room_markers;
        for (uint32_t i = 0; i < markers; i++) {
            const vaddr m = markers_at + rm::record_size * i;
            const double a = 2 * 3.141592653589793 * i / markers;
            // The step through int16_t matters: converting a negative double straight to an
            // unsigned type is undefined. Here -3000 becomes the bits 0xF448.
            game::write_u16(rdram, m, static_cast<uint16_t>(static_cast<int16_t>(3000 * std::cos(a))));
            game::write_u16(rdram, m + 2, 0);
            game::write_u16(rdram, m + 4, static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(a))));
            game::write_u8(rdram, m + 6, 0);
            game::write_u8(rdram, m + 7, static_cast<uint8_t>(i));
            // The modulo closes the circle: marker 199 links to 0, 198 and 6. Adding markers
            // before subtracting 1 keeps marker 0 from wrapping below zero, giving 199. Indices
            // end at 199, so the filler 0xFF can't be mistaken for a marker.
            const uint8_t links[5] = {static_cast<uint8_t>((i + 1) % markers), static_cast<uint8_t>((i + markers - 1) % markers),
                                      static_cast<uint8_t>((i + 7) % markers), 0xFF, 0xFF};
            for (uint32_t k = 0; k < 5; k++) game::write_u8(rdram, m + 9 + k, links[k]);
            game::write_u8(rdram, m + 0x0E, 0);
            game::write_u8(rdram, m + 0x0F, 0);
        }
        game::write_u16(rdram, rm::count, markers);
        game::write_u32(rdram, rm::table, markers_at);
        game::write_f32(rdram, rm::layer_top, 1e9f);
        // A maximum starting at -1e9 and a minimum starting at 1e9 both give way to the first real
        // height. These values must be in place before marker_layers_prepare runs.
        game::write_f32(rdram, rm::layer_max_start, -1e9f);
        game::write_f32(rdram, rm::layer_min_start, 1e9f);
        // Far above any squared distance between two markers, which is at most 6000 * 6000 = 3.6e7
        // on this circle.
        game::write_f32(rdram, rm::nearest_bound, 1e12f);
        game::call(rdram, &ctx, game::marker_layers_prepare);
        game::write_u8(rdram, lists, 100);
    }
};

void BM_TriggerPassAllPlayers(benchmark::State& state) {
    LevelWorld world;
    uint32_t frame = 0;
    for (auto _ : state) {
        // Moving the players is timed here and in the reference alike, so it doesn't favour
        // either.
        world.move_players(frame++);
        for (uint32_t s = 0; s < LevelWorld::players; s++) game::call(world.rdram, &world.ctx, game::func_150A11C4, LevelWorld::characters + 812 * s);
    }
}
BENCHMARK(BM_TriggerPassAllPlayers);

void BM_TriggerPassBruteForceReference(benchmark::State& state) {
    LevelWorld world;
    uint32_t frame = 0;
    for (auto _ : state) {
        world.move_players(frame++);
        for (uint32_t s = 0; s < LevelWorld::players; s++) {
            // One iteration makes 16 * 192 = 3,072 volume tests. The stride of 52 bytes has to
            // agree with the table that LevelEntities lays out.
            for (uint32_t i = 0; i < LevelWorld::entities; i++) {
                benchmark::DoNotOptimize(game::call(world.rdram, &world.ctx, game::entity_volume_test, LevelWorld::characters + 812 * s,
                                                    LevelWorld::table_at + 52 * i, 0u));
            }
        }
    }
}
BENCHMARK(BM_TriggerPassBruteForceReference);

void BM_MarkerRouteSearch(benchmark::State& state) {
    LevelWorld world;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::call(world.rdram, &world.ctx, game::marker_route_find, 0u, 1u, 0u, LevelWorld::lists, 0u));
    }
}
BENCHMARK(BM_MarkerRouteSearch);

void BM_MarkerGraphLinksReference(benchmark::State& state) {
    LevelWorld world;
    for (auto _ : state) {
        float sum = 0;
        for (uint32_t i = 0; i < LevelWorld::markers; i++) {
            // Only the first three link slots hold markers; the other two are 0xFF. That makes 600
            // distance calls an iteration.
            for (uint32_t k = 0; k < 3; k++) {
                game::call(world.rdram, &world.ctx, game::marker_distance, i, uint32_t{game::read_u8(world.rdram, LevelWorld::markers_at + 16 * i + 9 + k)});
                // The distance comes back in the float register, so it must be read before the
                // next call overwrites it.
                sum += world.ctx.f0.fl;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MarkerGraphLinksReference);

void nearest(benchmark::State& state, bool hint) {
    LevelWorld world;
    uint32_t n = 0;
    for (auto _ : state) {
        // x cycles from 2900 down to 2851, near marker 0 at x = 3000. The cast to int comes before
        // the subtraction to keep the arithmetic signed.
        const float x = static_cast<float>(2900 - static_cast<int>(n++ % 50)), z = 100.0f;
        // Written before each search, so every one starts with the hint set whatever the last one
        // left there.
        if (hint) game::write_u8(world.rdram, game::room_markers::nearest_hint, 1);
        // The first two float arguments travel in f12 and f14; the third, z, goes as raw bits
        // among the integer arguments.
        world.ctx.f12.fl = x;
        world.ctx.f14.fl = 0.0f;
        benchmark::DoNotOptimize(game::call(world.rdram, &world.ctx, game::marker_find_nearest, 0u, 0u,
                                            std::bit_cast<uint32_t>(z), 0u, 0xFFFFFFFFu));
    }
}
void BM_MarkerNearestWithHint(benchmark::State& state) { nearest(state, true); }
void BM_MarkerNearestReference(benchmark::State& state) { nearest(state, false); }
BENCHMARK(BM_MarkerNearestWithHint);
BENCHMARK(BM_MarkerNearestReference);

} // namespace level_entities_bench
