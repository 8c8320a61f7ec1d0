// A heavy stomping scene's ground effects for one frame: four shock rings
// of the heavy impact's 13 segments and five-point profile, updated and
// drawn in each of four views, and twelve footprints ageing. The game's
// routines run real; the ring blocks come from a fixed arena (the heap is
// not what is measured) and the ring texture loader answers one address.
// Reported per frame, with the display-list bytes the rings write.
#include <benchmark/benchmark.h>

#include "game/behaviours/block2/footprints.h"
#include "game/behaviours/block2/shock_ring.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/gfx/asset_loader.h"
#include "game/modes/object_lists.h"
#include "game_console.h"

namespace ground_impacts_bench {

using game::vaddr;
namespace sr = game::shock_ring;
namespace sd = game::shock_ring_data;

constexpr vaddr arena = 0x80300000, list = 0x80400000, pairs = 0x80100000, reference = 0x80100100;
constexpr vaddr ring_template = 0x80100200, prints = 0x80380000;
// A block is 4 KiB, far apart enough that 128 of them fit between the arena and the footprints at
// 0x80380000.
constexpr uint32_t ring_count = 4, view_count = 4, print_count = 12, block = 0x1000;

// The arena's cursor only moves up, and blocks are not given back. The Console constructor rewinds
// it, so a benchmark function entered again reuses the same blocks instead of walking on towards
// the footprints.
vaddr next_block = arena;

// Clears a whole block before use, since a rewound arena still holds the previous console's rings.
// The low bytes of r4 and r5 go into the object's first two bytes, and r2 returns its address.
void arena_object_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = next_block;
    next_block += block;
    for (vaddr a = o; a < o + block; a += 4) game::write_u32(rdram, a, 0);
    game::write_u8(rdram, o, static_cast<uint8_t>(U32(ctx->r4)));
    game::write_u8(rdram, o + 1, static_cast<uint8_t>(U32(ctx->r5)));
    ctx->r2 = game::reg_of(o);
}

// Answers through two channels: 2048 is written where r5 points, and the texture's address comes
// back in r2. Nothing is loaded at that address.
void fixed_texture(uint8_t* rdram, recomp_context* ctx) {
    game::write_u32(rdram, U32(ctx->r5), 2048);
    ctx->r2 = game::reg_of(0x80500000);
}

class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();
        recomp::overlays::add_loaded_function(game::fn::object_create.address, arena_object_create);
        recomp::overlays::add_loaded_function(game::fn::asset_load_inflate.address, fixed_texture);
        next_block = arena;
        using game::write_f32;
        using game::write_u32;
        write_f32(rdram, sd::full_turn, 6.2831853f);
        // The profile is a point count followed by a pointer to that many pairs of floats, 8 bytes
        // apart. The second value of a pair rises from 0 at the edges to 1 in the middle.
        write_u32(rdram, sd::profile, 5);
        write_u32(rdram, sd::profile + 4, pairs);
        const float profile[5][2] = {{-0.5f, 0.0f}, {-0.25f, 0.6f}, {0.0f, 1.0f}, {0.25f, 0.6f}, {0.5f, 0.0f}};
        for (uint32_t p = 0; p < 5; p++) {
            write_f32(rdram, pairs + 8 * p, profile[p][0]);
            write_f32(rdram, pairs + 8 * p + 4, profile[p][1]);
        }
        write_u32(rdram, sd::texture_reference, reference);
        write_u32(rdram, reference, 12);
        write_f32(rdram, sd::first_inside, 1e12f);
        write_f32(rdram, sd::other_inside, 1e12f);
        for (uint32_t i = 0; i < 6; i++) {
            // Entries 2 and 5 get 0.5 and the other four 0.01, so each set reads 0.01, 0.01, 0.5
            // twice over.
            write_f32(rdram, sd::first_planes[i], i % 3 == 2 ? 0.5f : 0.01f);
            write_f32(rdram, sd::other_planes[i], i % 3 == 2 ? 0.5f : 0.01f);
        }
        write_f32(rdram, game::footprint_at::frame_time, 1.0f / 30);
        write_u32(rdram, game::footprint_at::frame_ticks, 2);
        for (uint32_t r = 0; r < ring_count; r++) {
            // One template serves the four rings in turn, so it is cleared and refilled before
            // each create. The first float places the rings at 0, 400, 800 and 1200.
            for (vaddr a = ring_template; a < ring_template + 0x30; a += 4) write_u32(rdram, a, 0);
            write_f32(rdram, ring_template, 400.0f * static_cast<float>(r));
            write_f32(rdram, ring_template + 8, -300.0f);
            game::write_u8(rdram, ring_template + 0x0D, 0xFF);  // no end test, no countdown: the ring stays
            write_u32(rdram, ring_template + 0x14, 13);
            game::write_u16(rdram, ring_template + 0x18, 60);
            game::write_u16(rdram, ring_template + 0x1A, 88);
            game::write_u16(rdram, ring_template + 0x20, 19);
            game::write_u8(rdram, ring_template + 0x2C, 0xFF);
            game::write_u8(rdram, ring_template + 0x2D, 0xFF);
            rings[r] = U32(game::call(rdram, &ctx, game::shock_ring_create, ring_template, 0u, 255u, 1u));
            // Radius and height are written into the finished ring, after create, so that they
            // override whatever create left there.
            write_f32(rdram, rings[r] + sr::radius.offset, 300.0f);
            write_f32(rdram, rings[r] + sr::height.offset, 40.0f);
        }
        for (uint32_t p = 0; p < print_count; p++) {
            // The footprints are laid out by hand, 0x140 bytes apart, rather than made by a game
            // routine; fields not set below stay zero.
            const vaddr s = prints + 0x140 * p;
            for (vaddr a = s; a < s + 0x140; a += 4) write_u32(rdram, a, 0);
            game::write_u16(rdram, s + 0x1C, 32);
            game::write_u32(rdram, s + 0x58, 1);
            game::write_u8(rdram, s + 0x5C, 200);
            write_f32(rdram, s + 0x2C, 50.0f);
            write_f32(rdram, s + 0x30, 50.0f);
        }
    }
    // One frame; the bytes the rings' draws wrote.
    uint32_t frame() {
        // Rings are updated once a frame, before the first view, so the four views draw the same
        // state.
        for (vaddr r : rings) game::call(rdram, &ctx, game::shock_ring_update, r);
        vaddr dl = list;
        for (uint32_t v = 0; v < view_count; v++) {
            // The cache is reset for each view but shared by the four rings within it, so state
            // set for one ring can carry over to the next.
            game::render_state_cache_reset(rdram);
            // Each draw returns the end of what it wrote, and the next one starts there.
            for (vaddr r : rings) dl = U32(game::call(rdram, &ctx, game::shock_ring_draw, dl, r, v));
        }
        for (uint32_t p = 0; p < print_count; p++) {
            const vaddr s = prints + 0x140 * p;
            // Written again on each frame, so that the print's ageing does not carry it out of
            // this phase and change the work being timed.
            game::write_u16(rdram, s + 0x128, 4);  // still spreading
            game::call(rdram, &ctx, game::footprint_sprite_update, s);
        }
        // Only ring draws move dl, so the footprints add nothing to this figure.
        return dl - list;
    }
    vaddr rings[ring_count] = {};
};

void BM_FourShockRingsTwelvePrintsFourViews(benchmark::State& state) {
    Console c;
    uint32_t bytes = 0;
    for (auto _ : state) bytes = c.frame();
    benchmark::DoNotOptimize(bytes);
    state.counters["list_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FourShockRingsTwelvePrintsFourViews)->Unit(benchmark::kMicrosecond);

} // namespace ground_impacts_bench
