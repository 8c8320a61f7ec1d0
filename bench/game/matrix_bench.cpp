// The two matrix routines the game calls most: transforming a point and
// multiplying two float matrices. Reported per call.
#include <benchmark/benchmark.h>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game_console.h"

namespace matrix_bench {

using game::float_bits;

// Fills two float matrices in console memory and times one game routine per benchmark on them. The
// multiply names a as its first and last argument, so successive calls work on changing memory,
// while the point transform repeats the same input and points at three consecutive words of out.
class Console : public bench::GameConsole {
public:
    Console() {
        for (int i = 0; i < 16; i++) {
            game::write_f32(rdram, a + 4 * i, 0.5f + static_cast<float>(i));
            game::write_f32(rdram, b + 4 * i, 1.0f - 0.25f * static_cast<float>(i));
        }
    }

    // Sixteen floats take 0x40 bytes, so the areas lie back to back without overlapping.
    static constexpr game::vaddr a = 0x80200000, b = 0x80200040, out = 0x80200080;
};

void BM_MatrixMultiply(benchmark::State& state) {
    Console c;
    for (auto _ : state) {
        game::call(c.rdram, &c.ctx, game::mtx_mul, Console::a, Console::b, Console::a);
    }
    benchmark::DoNotOptimize(game::read_u32(c.rdram, Console::a));
}
BENCHMARK(BM_MatrixMultiply);

void BM_PointTransform(benchmark::State& state) {
    Console c;
    const game::vaddr o = Console::out;
    for (auto _ : state) {
        // Coordinates are passed as raw float bits because they travel as integer arguments.
        game::call(c.rdram, &c.ctx, game::mtx_xform_point, Console::b, float_bits(1.0f), float_bits(2.0f),
                   float_bits(3.0f), o, o + 4, o + 8);
    }
    benchmark::DoNotOptimize(game::read_u32(c.rdram, o));
}
BENCHMARK(BM_PointTransform);

} // namespace matrix_bench
