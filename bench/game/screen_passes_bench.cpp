// The pause background's softening of a 320 x 240 image in place, and the
// copy of that image into the display list in 128 x 16 tiles.
#include <benchmark/benchmark.h>

#include "game/behaviours/common/scalars.h"
#include "game/debris_effects/image_passes.h"
#include "game/fire_effects/scope_lens.h"
#include "game/screen_globals.h"
#include "game_console.h"

namespace screen_passes_bench {

using game::vaddr;

constexpr vaddr image = 0x80400000, list = 0x80300000;

class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();  // the lens reads its curve through the game's look-up
        game::write_u32(rdram, game::screen_width, 320);
        game::write_u32(rdram, game::screen_height, 240);
        uint32_t seed = 7;
        for (uint32_t i = 0; i < 320 * 240 + 1; i++) {
            seed = seed * 1664525 + 1013904223;
            game::write_u16(rdram, image + 2 * i, static_cast<uint16_t>(seed >> 16));
        }
    }
};

void BM_FbPassBFullScreen(benchmark::State& state) {
    Console console;
    for (auto _ : state) {
        game::call(console.rdram, &console.ctx, game::fb_pass_b, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FbPassBFullScreen)->Unit(benchmark::kMicrosecond);

void BM_FbPassAFullScreen(benchmark::State& state) {
    Console console;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::call(console.rdram, &console.ctx, game::fb_pass_a, list, image, 0u, 1u));
    }
}
BENCHMARK(BM_FbPassAFullScreen)->Unit(benchmark::kMicrosecond);

// The scope lens on a 320 x 240 frame with a smooth synthetic curve and
// steps of 1/32: one frame's save and magnify.
void BM_ScopeLensPass(benchmark::State& state) {
    Console console;
    namespace sl = game::scope_lens;
    constexpr vaddr lens = 0x80600000, view = 0x80610000;
    uint8_t* rdram = console.rdram;
    for (uint32_t i = 0; i <= 100; i++) game::write_f32(rdram, game::behaviour_scalar_data::curve_table + 4 * i, 1.0f - 0.008f * i);
    game::write_f32(rdram, sl::strength, 0.5f);
    game::write_f32(rdram, sl::row_step, 1.0f / 32);
    game::write_f32(rdram, sl::column_step, 1.0f / 32);
    game::write_f32(rdram, view + sl::centre_x, 160.0f);
    game::write_f32(rdram, view + sl::centre_y, 120.0f);
    game::write_u32(rdram, lens + sl::viewport, view);
    game::write_u32(rdram, lens + sl::left_column, 148);
    game::write_u32(rdram, lens + sl::top_offset, 108 * 320);
    for (auto _ : state) {
        game::call(rdram, &console.ctx, game::scope_lens_pass, lens, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScopeLensPass)->Unit(benchmark::kMicrosecond);

} // namespace screen_passes_bench
