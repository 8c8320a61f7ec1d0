// The per-frame scenery writers: the texture-scroll step over 32 records
// with three mip levels each, and a rippling 1,000-vertex surface in and out
// of an impact wave, a room-4 water wave over 1,000 vertices, and the
// leaning-mesh preparation of 200 pieces over 2,000 vertices and 3,000 commands. Records and the ripple state are planted, so no heap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/gfx/dbobj.h"
#include "game/setpieces/leaning_mesh.h"
#include "game/setpieces/ripple.h"
#include "game/setpieces/tex_scroll.h"
#include "game/setpieces/water_wave.h"
#include "game_console.h"
#include "support/game_maths.h"

namespace scenery_writers_bench {

using game::vaddr;
namespace rec = game::tex_scroll_record;
namespace pat = game::tex_scroll_patch;
namespace g = game::tex_scroll_globals;

// Times one update call over a hand-linked chain of records, which persists between iterations, so
// scrolling continues from where the last pass left it. Records, patches and the command list sit
// 0x10000 bytes apart to keep them from overlapping.
void BM_TexScrollUpdate32Records(benchmark::State& state) {
    bench::GameConsole console;
    uint8_t* rdram = console.rdram;
    constexpr uint32_t records = 32;
    constexpr vaddr base = 0x80400000, patches = 0x80410000, list = 0x80420000;
    for (uint32_t i = 0; i < 8; i++) game::write_u32(rdram, list + 8 * i, 0xF2000000);
    for (uint32_t r = 0; r < records; r++) {
        const vaddr at = base + rec::size * r, p = patches + pat::size * r;
        // Neighbours are found by address arithmetic because the records are contiguous; zero ends
        // the chain in both directions, at record 0 and record 31.
        game::write_u32(rdram, at + rec::prev, r == 0 ? 0 : at - rec::size);
        game::write_u32(rdram, at + rec::next, r + 1 == records ? 0 : at + rec::size);
        game::write_u16(rdram, at + rec::wrap_s, 64);
        game::write_u16(rdram, at + rec::wrap_t, 64);
        game::write_u8(rdram, at + rec::speed_s, static_cast<uint8_t>(r % 9));
        // Speeds are stored as two's complement bytes: r = 1 gives -1, kept as 0xFF, and r = 7
        // gives 0 again. The differing cycles of 9 and 7 vary the pairs of speeds across the
        // records.
        game::write_u8(rdram, at + rec::speed_t, static_cast<uint8_t>(-static_cast<int>(r % 7)));
        game::write_u8(rdram, at + rec::levels, 3);
        for (uint32_t s = 0; s < rec::slot_count; s++) {
            // Slot 0 of the first set is the one given index 0; the remaining slots in both sets
            // hold 0xFFFF.
            game::write_u16(rdram, at + rec::slots_a + 2 * s, s == 0 ? 0 : 0xFFFF);
            game::write_u16(rdram, at + rec::slots_b + 2 * s, 0xFFFF);
        }
        game::write_u8(rdram, at + rec::counts_a, 3);
        game::write_u32(rdram, at + rec::patches, p);
        // Every record's patch names the same eight-command list, so the records share their
        // target instead of each having its own.
        game::write_u32(rdram, p + pat::dl, list);
        game::write_u16(rdram, p + pat::index, 1);
        game::write_u8(rdram, p + pat::count, 3);
        game::write_u32(rdram, p + pat::chain, 0);
    }
    game::write_u32(rdram, g::records_head, base);
    game::write_u32(rdram, g::frame_ticks, 2);
    for (auto _ : state) {
        // Arguments go in r4 and r5, the first two MIPS argument registers. They are loaded on
        // each pass because the call works on the same context and may leave other values there.
        console.ctx.r4 = game::reg_of(list);
        console.ctx.r5 = game::reg_of(list);
        game::tex_scroll_update(rdram, &console.ctx);
        benchmark::DoNotOptimize(game::read_u32(rdram, list));
    }
}
BENCHMARK(BM_TexScrollUpdate32Records);

// Times the ripple update on a surface whose heights and state are planted once, so each pass
// starts from what the previous one left.
void BM_RippleSurface1000Vertices(benchmark::State& state) {
    bench::GameConsole console;
    bench::GameConsole::register_game_routines();
    uint8_t* rdram = console.rdram;
    test::plant_game_maths(rdram);
    namespace rs = game::ripple_state;
    constexpr uint32_t n = 1000;
    constexpr vaddr object = 0x80300000, ripple = 0x80301000, source = 0x80310000, out = 0x80320000;
    // Blocks are 0x1000 bytes apart, and 1,000 floats take 4,000 of those 4,096 bytes. Raising n
    // above 1,024 would make heights run into responses.
    constexpr vaddr phases = 0x80330000, heights = 0x80331000, responses = 0x80332000, weights = 0x80333000;
    // The whole object is cleared first, so fields not set below read as zero; clearing after the
    // field writes would erase them.
    for (uint32_t w = 0; w < game::dbobj::size; w += 4) game::write_u32(rdram, object + w, 0);
    for (uint32_t k = 0; k < 3; k++) game::write_f32(rdram, object + game::dbobj::scale + 4 * k, 1.0f);
    game::write_u16(rdram, object + game::dbobj::vertex_count, n);
    game::write_u32(rdram, object + game::dbobj::source_vertices, source);
    game::write_u32(rdram, object + game::dbobj::vertex_buffers, out);
    // Two parameters share one word: 400 in the upper half and 6 in the lower.
    game::write_u32(rdram, object + game::dbobj::routine_params, (400u << 16) | 6);
    game::write_u32(rdram, object + game::ripple_data::state_word, ripple);
    for (uint32_t j = 0; j < n; j++) {
        // Vertices form a grid 32 wide with spacing 20, from -320 to 300 on both axes. Vertex 33
        // lands at (-300, -300); negative values are stored as their 16-bit patterns, -320 as
        // 0xFEC0.
        game::write_u16(rdram, source + 16 * j, static_cast<uint16_t>(static_cast<int16_t>(j % 32) * 20 - 320));
        game::write_u16(rdram, source + 16 * j + 4, static_cast<uint16_t>(static_cast<int16_t>(j / 32) * 20 - 320));
        game::write_u16(rdram, out + 16 * j + 6, 0);
        // The product wraps at 256, so vertex 7 gets 259 - 256 = 3. As 37 is odd, any 256
        // consecutive vertices get distinct phases and neighbours differ widely.
        game::write_u8(rdram, phases + j, static_cast<uint8_t>(j * 37));
        game::write_f32(rdram, heights + 4 * j, 0.0f);
        game::write_f32(rdram, responses + 4 * j, 0.5f);
        game::write_f32(rdram, weights + 4 * j, 0.8f);
    }
    for (uint32_t w = 0; w < rs::size; w += 4) game::write_u32(rdram, ripple + w, 0);
    game::write_u32(rdram, ripple + rs::phases, phases);
    game::write_u32(rdram, ripple + rs::heights, heights);
    game::write_u32(rdram, ripple + rs::responses, responses);
    game::write_u32(rdram, ripple + rs::weights, weights);
    game::write_f32(rdram, game::ripple_data::decay_factor, 0.75f);
    game::write_u32(rdram, 0x800BE9E4, 1);
    // The test reads the count before raising it, so the first pass already starts a wave,
    // followed by passes 200, 400 and so on.
    uint32_t frame = 0;
    for (auto _ : state) {
        // A new wave every 200 frames keeps the heave part of the work.
        if (frame++ % 200 == 0) game::write_u8(rdram, object + game::dbobj::set_up_byte, 3);
        console.ctx.r4 = game::reg_of(object);
        game::ripple_surface_update(rdram, &console.ctx);
        benchmark::DoNotOptimize(game::read_u32(rdram, out));
    }
}
BENCHMARK(BM_RippleSurface1000Vertices);

// Times the water update with fixed wave settings and one planted state block, which is not reset
// between passes.
void BM_WaterWave1000Vertices(benchmark::State& state) {
    bench::GameConsole console;
    bench::GameConsole::register_game_routines();
    uint8_t* rdram = console.rdram;
    test::plant_game_maths(rdram);
    namespace ws = game::wave_state;
    namespace wd = game::water_wave_data;
    constexpr uint32_t n = 1000;
    constexpr vaddr object = 0x80300000, wave = 0x80301000, model = 0x80310000, out = 0x80320000, phases = 0x80330000;
    for (uint32_t w = 0; w < game::dbobj::size; w += 4) game::write_u32(rdram, object + w, 0);
    game::write_u16(rdram, object + game::dbobj::vertex_count, n);
    game::write_u32(rdram, object + game::dbobj::source_vertices, model);
    game::write_u32(rdram, object + game::dbobj::vertex_buffers, out);
    game::write_u32(rdram, object + wd::state, wave);
    for (uint32_t j = 0; j < n; j++) {
        // Here the first coordinate runs from 0 to 620 rather than being centred, so none lies
        // below the shore_line of 0 planted further down; the other still runs from -320 to 300.
        game::write_u16(rdram, model + 16 * j, static_cast<uint16_t>(static_cast<int16_t>(j % 32) * 20));
        game::write_u16(rdram, model + 16 * j + 4, static_cast<uint16_t>(static_cast<int16_t>(j / 32) * 20 - 320));
        // The phase is the vertex number modulo 256, so vertex 256 starts over at 0.
        game::write_u8(rdram, phases + j, static_cast<uint8_t>(j));
    }
    // Clearing comes before the phases pointer and wave settings, which it would otherwise wipe
    // out.
    for (uint32_t w = 0; w < ws::size; w += 4) game::write_u32(rdram, wave + w, 0);
    game::write_u32(rdram, wave + ws::phases, phases);
    game::write_u16(rdram, wave + ws::speed, 474);
    game::write_u8(rdram, wave + ws::modulation, 109);
    game::write_f32(rdram, wave + ws::amplitude, 100.0f);
    game::write_f32(rdram, wd::shore_line, 0.0f);
    game::write_f32(rdram, wd::squeeze_floor, 0.5f);
    game::write_u32(rdram, 0x800BE9F0, 4);
    game::write_u32(rdram, 0x800BE9E4, 1);
    for (auto _ : state) {
        console.ctx.r4 = game::reg_of(object);
        game::water_wave_update(rdram, &console.ctx);
        benchmark::DoNotOptimize(game::read_u32(rdram, out));
    }
}
BENCHMARK(BM_WaterWave1000Vertices);

// The first frame of a leaning mesh: 200 pieces of ten vertices round the
// axis, a vertex load and eight triangles each, padded to 3,000 commands.
// The preparation rewrites the vertices, so each pass plants them again.
void BM_LeaningMeshPrepare2000Vertices(benchmark::State& state) {
    bench::GameConsole console;
    bench::GameConsole::register_game_routines();
    uint8_t* rdram = console.rdram;
    test::plant_game_maths(rdram);
    game::write_f32(rdram, game::leaning_mesh_data::bearing_factor, 40.743664f);
    constexpr uint32_t pieces = 200, per = 10, n = pieces * per, commands = 3000;
    constexpr vaddr object = 0x80300000, source = 0x80310000, list = 0x80340000;
    for (uint32_t w = 0; w < game::dbobj::size; w += 4) game::write_u32(rdram, object + w, 0);
    game::write_u16(rdram, object + game::dbobj::vertex_count, n);
    game::write_u32(rdram, object + game::dbobj::source_vertices, source);
    game::write_u32(rdram, object + game::dbobj::display_list, list);
    uint32_t c = 0;
    // Appends one 8-byte command as two words and advances c, which is captured by reference so
    // the padding loop below can continue from the same count.
    const auto command = [&](uint32_t w0, uint32_t w1) {
        game::write_u32(rdram, list + 8 * c, w0);
        game::write_u32(rdram, list + 8 * c + 4, w1);
        c++;
    };
    for (uint32_t p = 0; p < pieces; p++) {
        // The second word is a byte offset from the start of the vertices, at 16 bytes each: piece
        // 3 begins at vertex 30, offset 480.
        command(0x01000000, p * per * 16);
        // Triangles overlap like a strip, so ten vertices give eight. Each index is multiplied by
        // 10 and packed into its own byte: k = 0 gives 0x00140A00, and the largest, 9 * 10 = 90,
        // still fits.
        for (uint32_t k = 0; k + 2 < per; k++) command(0x05000000, (k * 10) | ((k + 1) * 10) << 8 | ((k + 2) * 10) << 16);
    }
    while (c + 1 < commands) command(0xE7000000, 0);
    // The pieces use 200 * 9 = 1,800 commands and padding adds 1,199, which leaves exactly the
    // last of the 3,000 places for this closing command.
    command(0xDF000000, 0);
    // Coordinates are worked out once, ahead of the loop, so the sines and cosines stay out of the
    // timing.
    std::vector<int16_t> xs(n), ys(n), zs(n);
    for (uint32_t j = 0; j < n; j++) {
        // Integer division gives all ten vertices of a piece the same angle, while the remainder
        // moves them outward from radius 20 to 65. Vertex 25 belongs to piece 2 at about 3.6
        // degrees and radius 45, so it truncates to x = 2, z = 44, with y = 10.
        const float a = static_cast<float>(j / per) * 6.2831853f / pieces, r = 20.0f + 5.0f * static_cast<float>(j % per);
        xs[j] = static_cast<int16_t>(r * std::sin(a));
        ys[j] = static_cast<int16_t>((j % 2) * 10);
        zs[j] = static_cast<int16_t>(r * std::cos(a));
    }
    for (auto _ : state) {
        // This replanting is inside the timed loop, so its 8,000 halfword writes count towards the
        // result. The object and command list are planted only once.
        for (uint32_t j = 0; j < n; j++) {
            game::write_u16(rdram, source + 16 * j, static_cast<uint16_t>(xs[j]));
            game::write_u16(rdram, source + 16 * j + 2, static_cast<uint16_t>(ys[j]));
            game::write_u16(rdram, source + 16 * j + 4, static_cast<uint16_t>(zs[j]));
            game::write_u16(rdram, source + 16 * j + 6, 0);
        }
        console.ctx.r4 = game::reg_of(object);
        game::mesh_pieces_prepare(rdram, &console.ctx);
        benchmark::DoNotOptimize(game::read_u16(rdram, source + 6));
    }
}
BENCHMARK(BM_LeaningMeshPrepare2000Vertices);

} // namespace scenery_writers_bench
