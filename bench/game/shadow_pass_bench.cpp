// The character shadow pass of one frame: 8 casters standing on a
// 2,000-triangle floor in a tree of 64 leaves, each with its default light,
// silhouette, gathering, clipping and fans, at a budget of 600 receiver
// vertices (room defaults) and at 4,800 (the large rooms' settings). The
// model drawing of the silhouette stands in as a routine that draws nothing.
// Reported: time per frame and the commands written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/emitters/shadows.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/collision_world.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace shadow_pass_bench {

using game::vaddr;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
// Handing the first argument back as the new cursor means the silhouette's model adds no commands
// to the list, so the command count covers the shadow pass alone.
void keep_cursor(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }
void one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
void opaque(uint8_t*, recomp_context* ctx) { ctx->r2 = 255; }

constexpr uint32_t casters = 8, leaves_per_side = 8;
constexpr uint8_t caster_type = 3;

// Builds the whole scene once in its constructor; frame() then runs the pass over it again and
// again. Nothing here moves the casters between frames, so each call is given the same scene.
class Console : public bench::GameConsole {
public:
    static constexpr vaddr list0 = 0x80700000, list1 = 0x80740000, cameras = 0x807A0000, views = 0x807A8000;

    explicit Console(uint32_t room) {
        register_game_routines();
        enter(game::fn::set_interrupt_mask_recomp.address, nothing);
        enter(0x1502CCFC, keep_cursor);  // char_draw_model
        enter(0x1506196C, opaque);       // char_view_alpha
        enter(0x1502DB20, one);          // joints of the type
        test::init_game_heap(rdram, &ctx, 3u << 20);
        test::plant_game_maths(rdram);
        plant_data();
        build_level();
        game::call(rdram, &ctx, game::shadow_room_setup, room);
        game::write_u8(rdram, game::shadow::in_view_only, 0);
        game::write_f32(rdram, game::shadow::depth, 400.0f);
        // budget_max is read only after shadow_room_setup has run with this room, so the working
        // budget starts at the full allowance of the room being measured.
        game::write_u32(rdram, game::shadow::vertex_budget, U32(game::read_s32(rdram, game::shadow::budget_max)));
        game::write_u32(rdram, game::frame_data::frame_display_lists, list0);
        game::write_u32(rdram, game::frame_data::frame_display_lists + 4, list1);
        // At 8 bytes a command, 30,000 commands take 240,000 bytes, which fits in the 0x40000
        // (262,144) bytes between list0 and list1.
        game::write_u32(rdram, game::frame_data::dl_command_limit, 30000);
        game::write_u32(rdram, game::viewports, views);
        game::write_u32(rdram, game::camera_records, cameras);
        game::write_f32(rdram, cameras + 0x2F8, 0.0f);
        game::write_f32(rdram, cameras + 0x2FC, 600.0f);
        game::write_f32(rdram, cameras + 0x300, 0.0f);
    }

    static void enter(vaddr at, recomp_func_t* fn) { recomp::overlays::add_loaded_function(at, fn); }

    void plant_data() {
        namespace sd = game::shadow_data;
        // These constants are read from game memory by the pass, so they have to be planted before
        // the first frame. The angle factor 57.29578 is 180 / pi, radians to degrees.
        const std::pair<vaddr, float> data[] = {
            {sd::light_search_range, 5000.0f}, {sd::light_smoothing, 0.5f},      {sd::raise_slope, 0.1f},
            {sd::casting_range, 3000.0f},      {sd::nearest_depth_start, -1.0e9f}, {sd::zero_depth, -1.0f},
            {sd::min_spread, 0.001f},          {sd::angle_factor, 57.29578f},  {sd::largest_entry, 1.0e9f},
            {sd::deep_fade, 0.01f},            {sd::extent_scale, 1.0f},       {sd::depth_shrink, 0.75f},
            {sd::depth_relax, 0.5f},
        };
        for (const auto& [at, v] : data) game::write_f32(rdram, at, v);
        // Bit k of the corner number gives the sign on axis k, which yields all eight corners of a
        // box: corner 5 (binary 101) becomes +1, -1, +1. The signs are stored as bytes, so -1 is
        // 0xFF.
        for (uint32_t c = 0; c < 8; c++)
            for (uint32_t k = 0; k < 3; k++)
                game::write_u8(rdram, sd::corner_signs + 3 * c + k, static_cast<uint8_t>((c >> k) & 1 ? 1 : -1));
        // The table holds one word per character type, and only the entry for caster_type is
        // filled. Casters of another type would need an entry of their own.
        game::write_u32(rdram, sd::silhouette_parts + 4 * caster_type, 0x80630000);
    }

    // 1,000 squares of 50 x 50 (x -1000..1000, z -625..625) in an 8 x 8 tree.
    void build_level() {
        std::vector<test::ColTriangle> floor;
        for (int16_t z = -625; z < 625; z += 50)
            for (int16_t x = -1000; x < 1000; x += 50)
                for (const auto& t : test::floor_square(x, z, static_cast<int16_t>(x + 50), static_cast<int16_t>(z + 50), 0))
                    floor.push_back(t);
        // The tree is flat: all 64 leaves hang directly below the root, and triangles are listed
        // only in the leaves.
        test::TreeSpec root;
        for (uint32_t j = 0; j < leaves_per_side; j++) {
            for (uint32_t i = 0; i < leaves_per_side; i++) {
                test::TreeSpec leaf;
                leaf.half = 125;
                // Centres run from -875 to 875 in steps of 250, so the leaves cover -1000 to 1000
                // on both axes. The floor ends at z -625 and 625, which leaves the first and last
                // rows of leaves without triangles.
                leaf.cx = static_cast<int16_t>(-875 + 250 * static_cast<int32_t>(i));
                leaf.cz = static_cast<int16_t>(-875 + 250 * static_cast<int32_t>(j));
                for (uint32_t t = 0; t < floor.size(); t++) {
                    const auto& f = floor[t];
                    const int32_t x0 = std::min({f.a[0], f.b[0], f.c[0]}), x1 = std::max({f.a[0], f.b[0], f.c[0]});
                    const int32_t z0 = std::min({f.a[2], f.b[2], f.c[2]}), z1 = std::max({f.a[2], f.b[2], f.c[2]});
                    // The comparisons include the border, so a triangle that touches or crosses it
                    // is listed in each leaf concerned. A square from x -800 to -750 goes to the
                    // leaf ending at -750 and to the one starting there; without this a lookup in
                    // one leaf could miss floor at its edge.
                    if (x1 >= leaf.cx - 125 && x0 <= leaf.cx + 125 && z1 >= leaf.cz - 125 && z0 <= leaf.cz + 125)
                        leaf.triangles.push_back(t);
                }
                root.children.push_back(leaf);
            }
        }
        test::CollisionWorldBuilder world(rdram, 0x80400000, 0x300000);
        world.static_set(0, floor, root);
        for (uint32_t c = 0; c < casters; c++) {
            // The casters stand 170 apart from x -600 to 590, alternating between z -150 and 150,
            // so all of them are over the floor and spread across several leaves.
            const float x = -600.0f + 170.0f * static_cast<float>(c), z = c % 2 ? 150.0f : -150.0f;
            const vaddr r = world.character(c, caster_type, {x, 0.0f, z});
            world.joints(r, {{x + 10.0f, 60.0f, z + 10.0f}});
            game::write_u8(rdram, r + 0x66, 0x10);
            game::write_u8(rdram, r + 0x127, c == 0 ? 0 : 0xFF);  // one player, split in quadrants
        }
        world.finish();
    }

    // Draws from the start of list0 each time, overwriting the last frame's commands, and returns
    // how many were written: an end 0x800 bytes past list0 means 256 commands. The heap's blocks
    // are aged once before each pass.
    uint32_t frame() {
        game::call(rdram, &ctx, game::heap_age_blocks);
        const vaddr end = U32(game::call(rdram, &ctx, game::shadow_pass_draw, list0, 0u));
        return (end - list0) / 8;
    }
};

// One frame is drawn before the timed loop, so work done only on the first pass stays out of the
// measurement. The commands counter holds the last frame's count, not a sum.
void run(benchmark::State& state, uint32_t room) {
    Console console(room);
    uint32_t commands = console.frame();
    for (auto _ : state) benchmark::DoNotOptimize(commands = console.frame());
    state.counters["commands"] = commands;
    state.counters["budget"] = game::read_u32(console.rdram, game::shadow::budget_max);
}

void BM_ShadowPassBudget600(benchmark::State& state) { run(state, 0); }
void BM_ShadowPassBudget4800(benchmark::State& state) { run(state, 33); }
BENCHMARK(BM_ShadowPassBudget600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowPassBudget4800)->Unit(benchmark::kMicrosecond);

} // namespace shadow_pass_bench
