// Fifty electric arcs of 7 inner samples drawn into four views per frame:
// each view's class draw starts from a reset render-state cache, so the
// first arc sets the state and the 49 after it hit the cache; the vertex
// blocks come from each arc's frame scratch, allocated on the first frame
// only. The texture load answers at once, so only the arcs' own work counts.
#include <benchmark/benchmark.h>

#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace arcs_bench {

using game::vaddr;
namespace ap = game::arc_params;

constexpr uint32_t arcs = 50, views = 4, samples = 7;
constexpr vaddr params = 0x80600000, cameras = 0x80610000, frames = 0x80620000, dl = 0x80700000;

class Storm : public bench::GameConsole {
public:
    Storm() {
        register_game_routines();
        recomp::overlays::add_loaded_function(0x15094FE8, texture_load_stub);
        start_heap(0x200000);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, 0x800DBFF0, cameras);
        for (uint32_t v = 0; v < views; v++) {
            const vaddr eye = cameras + game::camera_record::size * v + game::camera_record::eye;
            game::write_vec3(rdram, eye, {100.0f * static_cast<float>(v), 500.0f, -800.0f});
        }
        game::write_u32(rdram, game::render_state_data::effect_sprites + 12 * game::arc_data::ribbon_texture_index, frames);
        game::write_f32(rdram, game::arc_data::first_point_threshold, 0.01f);
        game::write_f32(rdram, game::arc_data::later_point_threshold, 0.01f);
        for (uint32_t a = 0; a < arcs; a++) {
            for (uint32_t i = 0; i < ap::size; i += 4) game::write_u32(rdram, params + i, 0);
            const float x = 40.0f * static_cast<float>(a);
            game::write_vec3(rdram, params + ap::p0, {x, 0.0f, 0.0f});
            game::write_vec3(rdram, params + ap::p1, {x + 30.0f, 80.0f, 10.0f});
            game::write_vec3(rdram, params + ap::p2, {x + 60.0f, 80.0f, -10.0f});
            game::write_vec3(rdram, params + ap::p3, {x + 90.0f, 0.0f, 0.0f});
            game::store(rdram, params, ap::samples, static_cast<int32_t>(samples));
            game::store(rdram, params, ap::jitter, 12.0f);
            game::store(rdram, params, ap::half_width, 6.0f);
            game::store(rdram, params, ap::frame_cb, int8_t{-1});
            game::write_u32(rdram, params + ap::color, 0xAED2FFC0);
            game::call(rdram, &ctx, game::arc_create, params, 0u, 0xFFu, 0u);
        }
    }
};

void BM_ArcsFourViews(benchmark::State& state) {
    Storm s;
    uint8_t parity = 0;
    for (auto _ : state) {
        game::write_u8(s.rdram, 0x800BE9C0, parity ^= 1);
        vaddr list = dl;
        for (uint32_t v = 0; v < views; v++) {
            game::render_state_cache_reset(s.rdram);
            for (vaddr o = game::read_u32(s.rdram, game::object_list_head(0, game::arc_effect::object_class)); o != 0;
                 o = game::read_u32(s.rdram, o + 8)) {
                list = U32(game::call(s.rdram, &s.ctx, game::arc_draw, list, o, v));
            }
        }
        benchmark::DoNotOptimize(list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * arcs * views);
}
BENCHMARK(BM_ArcsFourViews)->Unit(benchmark::kMicrosecond);

} // namespace arcs_bench
