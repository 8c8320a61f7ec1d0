// The world pass of a 20,000-triangle room seen from four views (goal: the
// walk and compaction of all four under 1 ms a frame). BM_RegionWalk runs the
// whole world pass of each view; BM_WorldCompaction the compaction alone for
// one view's visibility; the reference copies the same world list command by
// command into the frame's list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "game/collision/world.h"
#include "game/framework/collision_build.h"
#include "game/gfx/display_list.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/world_walk.h"
#include "game/sections.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/collision_world.h"

namespace world_walk_bench {

using game::DlCommand;
using game::vaddr;
using test::ColTriangle;
namespace tn = game::collision_tree_node;

constexpr vaddr list_at = 0x80100000, out_at = 0x80200000, visibility_at = 0x80300000, matrices_at = 0x80310000;
constexpr uint32_t views = 4;

class WorldConsole : public bench::GameConsole {
public:
    WorldConsole() {
        register_game_routines();
        room();
    }

    // 100 x 100 floor squares on +-4000, the set-up's tree over them with
    // the floor's heights (four views' flag bits), a world list drawing
    // them with a texture change every 64 triangles, and four views at the
    // level's edges looking inwards.
    void room() {
        std::vector<ColTriangle> floor;
        for (int i = 0; i < 100; i++) {
            for (int j = 0; j < 100; j++) {
                const int16_t x = static_cast<int16_t>(-4000 + 80 * i), z = static_cast<int16_t>(-4000 + 80 * j);
                for (const ColTriangle& t : test::floor_square(x, z, x + 80, z + 80, 0)) floor.push_back(t);
            }
        }
        test::CollisionWorldBuilder world(rdram, 0x80400000, 0x300000);
        world.static_set(0, floor, false);
        world.finish();
        for (const vaddr n : world.nodes(0)) {
            game::write_u16(rdram, n + tn::y_min_vis, static_cast<uint16_t>(-16));
            game::write_u16(rdram, n + tn::y_max, 31);
        }
        game::DisplayListWriter list(rdram, list_at);
        for (uint32_t t = 0; t < floor.size(); t += 16) {
            if (t % 64 == 0) {
                list.put(game::dl::texture_image(0, 2, 32, 0x80500000 + 0x100 * (t / 64 % 8)));
                list.put(game::dl::set_tile(0, 2, 0, 0, 7));
                list.put(game::dl::load_block(7, 1023));
                list.put(game::dl::set_tile(0, 2, 8, 0, 0));
                list.put(game::dl::tile_size(0, 0, 0, 124, 124));
            }
            list.put(game::dl::vertex(32, 0, 0x80600000));
            for (uint32_t k = 0; k < 4; k++) list.put({0x10000000, 0x01234567});
        }
        list.put(game::dl::end_display_list());
        game::write_u32(rdram, game::triangle_visibility_start, visibility_at);
        game::write_u32(rdram, game::triangle_visibility_end, visibility_at + static_cast<uint32_t>(floor.size()));
        game::write_f32(rdram, game::view_cone_x, 1.0f);
        game::write_f32(rdram, game::view_cone_y, 1.0f);
        game::write_f32(rdram, game::view_far_z, -3000.0f);
        for (uint32_t v = 0; v < views; v++) {
            // Eye at the edge, height 100, turned about y to face the centre.
            const float yaw = static_cast<float>(v) * 1.5707964f;
            const float c = std::cos(yaw), s = std::sin(yaw);
            const float ex = 3900.0f * s, ez = 3900.0f * c;
            const float m[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, -(c * ex - s * ez), -100, -(s * ex + c * ez), 1};
            for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, matrices_at + 64 * v + 4 * i, m[i]);
        }
    }

    vaddr world_pass(uint32_t view) {
        return U32(game::call(rdram, &ctx, game::world_dl_build_visible, list_at, out_at, matrices_at + 64 * view, 0u, 0u,
                              1u << view));
    }
};

void BM_RegionWalk(benchmark::State& state) {
    WorldConsole c;
    uint64_t commands = 0;
    for (auto _ : state) {
        for (uint32_t v = 0; v < views; v++) commands += (c.world_pass(v) - out_at) / 8;
    }
    state.counters["commands/frame"] = benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RegionWalk)->Unit(benchmark::kMicrosecond);

// The compaction entered at its loop head with view 0's visibility.
void BM_WorldCompaction(benchmark::State& state) {
    WorldConsole c;
    c.world_pass(0);
    const gpr sp = c.ctx.r29;
    for (auto _ : state) {
        c.ctx.r29 = SUB32(sp, game::world_walk_frame::size);
        const vaddr frame = U32(c.ctx.r29);
        for (uint32_t i = 0; i < (game::world_walk_frame::held_slots + game::world_walk_frame::last_slots) * 8; i += 8) {
            game::write_u64(c.rdram, frame + game::world_walk_frame::held + i, 0);
        }
        c.ctx.r16 = game::reg_of(list_at), c.ctx.r5 = game::reg_of(out_at), c.ctx.r20 = 0, c.ctx.r21 = 0;
        c.ctx.r22 = game::reg_of(visibility_at), c.ctx.r23 = game::reg_of(visibility_at + 20000);
        game::compact_next_command(c.rdram, &c.ctx);
        benchmark::DoNotOptimize(c.ctx.r2);
    }
}
BENCHMARK(BM_WorldCompaction)->Unit(benchmark::kMicrosecond);

// Reference: the world list copied command by command.
void BM_WorldCompactionReference(benchmark::State& state) {
    WorldConsole c;
    for (auto _ : state) {
        game::DisplayListWriter out(c.rdram, out_at);
        for (vaddr a = list_at; game::read_u32(c.rdram, a) >> 24 != 0xDF; a += 8) {
            out.put(game::read_u32(c.rdram, a), game::read_u32(c.rdram, a + 4));
        }
        benchmark::DoNotOptimize(out.position());
    }
}
BENCHMARK(BM_WorldCompactionReference)->Unit(benchmark::kMicrosecond);

} // namespace world_walk_bench
