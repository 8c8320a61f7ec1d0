// Twenty class-45 bolts of nine points, updated and drawn into one and into
// four views a frame: each update throws the inner points again (the
// interval is 0), each draw faces its ribbon to the view's camera and
// writes eight quads into the bolt's frame scratch, allocated on the first
// frame only. Each view's draw starts from a reset render-state cache. The
// counters give the display-list bytes a frame and the host heap bytes the
// frames left held (0: nothing is allocated on the host in the frame).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/bolts.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace bolts_bench {

using game::vaddr;
namespace bo = game::bolt;

constexpr uint32_t bolts = 20;
constexpr vaddr block = 0x80600000, cameras = 0x80610000, frames = 0x80620000, dl = 0x80700000;

class Storm : public bench::GameConsole {
public:
    Storm() {
        register_game_routines();
        recomp::overlays::add_loaded_function(0x15094FE8, texture_load_stub);
        start_heap(0x200000);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, 0x800BE9E4, 1);
        game::write_f32(rdram, 0x800BE9A4, 1.0f);
        game::write_u32(rdram, 0x800DBFF0, cameras);
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr eye = cameras + game::camera_record::size * v + game::camera_record::eye;
            game::write_vec3(rdram, eye, {100.0f * static_cast<float>(v), 500.0f, -800.0f});
        }
        game::write_u32(rdram, game::bolt_data::sprite, frames);
        for (uint32_t b = 0; b < bolts; b++) {
            for (uint32_t i = 0; i < bo::block_size; i += 4) game::write_u32(rdram, block + i, 0);
            const vaddr o = block - bo::block_at;
            const float x = 50.0f * static_cast<float>(b);
            game::store(rdram, o, bo::life, int16_t{-1});
            game::store(rdram, o, bo::point_count, int16_t{9});
            game::store(rdram, o, bo::flags, bo::visible);
            game::store(rdram, o, bo::amplitude, 15.0f);
            game::write_u32(rdram, o + bo::colour.offset, 0xA0C0FFFF);
            game::store(rdram, o, bo::half_width, 5.0f);
            game::store(rdram, o, bo::first_condition, int8_t{-1});
            game::store(rdram, o, bo::second_condition, int8_t{-1});
            game::write_vec3(rdram, o + bo::start.offset, {x, 0.0f, 0.0f});
            game::write_vec3(rdram, o + bo::end.offset, {x + 20.0f, 300.0f, 40.0f});
            game::write_vec3(rdram, o + bo::up.offset, {1.0f, 0.0f, 0.0f});
            game::store(rdram, o, bo::side_scale, 0.003f);
            game::call(rdram, &ctx, game::class45_effect_create, block, 0u, 0xFFu, 0u);
        }
    }
    vaddr frame(uint32_t views) {
        game::write_u8(rdram, 0x800BE9C0, parity ^= 1);
        for (vaddr o = first(); o != 0; o = game::read_u32(rdram, o + 8)) game::call(rdram, &ctx, game::bolt_update, o);
        vaddr list = dl;
        for (uint32_t v = 0; v < views; v++) {
            game::render_state_cache_reset(rdram);
            for (vaddr o = first(); o != 0; o = game::read_u32(rdram, o + 8)) {
                list = U32(game::call(rdram, &ctx, game::bolt_draw, list, o, v));
            }
        }
        return list;
    }
    vaddr first() { return game::read_u32(rdram, game::object_list_head(0, bo::object_class)); }
    uint8_t parity = 0;
};

void BM_BoltsDrawn(benchmark::State& state) {
    const uint32_t views = static_cast<uint32_t>(state.range(0));
    Storm s;
    vaddr end = s.frame(views);  // the scratch blocks are made here
    end = s.frame(views);
    const size_t held = mallinfo2().uordblks;
    for (auto _ : state) {
        end = s.frame(views);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(end - dl);
    state.counters["host_bytes_held"] = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(held);
}
BENCHMARK(BM_BoltsDrawn)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace bolts_bench
