// The star backdrop's renderer over the full 8,000-star table, with every
// star in view and with half of them behind the eye. Reported per call.
#include <benchmark/benchmark.h>

#include <bit>

#include "game/behaviours/block4/star_field.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"
#include "game_console.h"

namespace star_field_bench {

using game::vaddr;
namespace vr = game::viewport_record;

// Fills in what the renderer reads through game globals: viewport record, star table, list start
// and command limit. The list and the matrix are also passed as arguments by the benchmark.
class Console : public bench::GameConsole {
public:
    explicit Console(bool all_in_view) {
        using game::write_f32;
        write_u32(game::viewports, records);
        for (auto [off, v] : {std::pair{vr::width, 320.0f}, {vr::height, 240.0f}, {vr::half_width, 160.0f},
                              {vr::half_height, 120.0f}}) {
            write_f32(rdram, records + off, v);
        }
        // With row vectors, (x, y, z, 1) becomes (x, y, 0, z), so the divide is by the star's own
        // z. At z 256, x = 100.25 comes out near 0.39, inside the view; a negative z puts the star
        // behind the eye.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        for (uint32_t i = 0; i < 16; i++) write_f32(rdram, matrix + 4 * i, m[i]);
        write_u32(game::backdrop_state::sky_tile_formats, stars);
        write_u32(game::frame_data::frame_display_lists, list);
        // The largest signed value, so the command limit does not cut the list short.
        write_u32(game::frame_data::dl_command_limit, 0x7FFFFFFF);
        for (uint32_t i = 0; i < game::backdrop_state::star_count; i++) {
            // Spread over the view at fractional positions; odd stars behind the eye when half are in view.
            const float x = static_cast<float>(static_cast<int32_t>(i % 300) - 150) + 0.25f;
            const float y = static_cast<float>(static_cast<int32_t>(i % 200) - 100) + 0.5f;
            const float z = (!all_in_view && (i & 1)) ? -256.0f : 256.0f;
            const vaddr r = stars + 8 * i;
            game::write_u16(rdram, r, upper(x));
            game::write_u16(rdram, r + 2, upper(y));
            game::write_u16(rdram, r + 4, upper(z));
            game::write_u8(rdram, r + 6, static_cast<uint8_t>(i % 5));
            game::write_u8(rdram, r + 7, 200);
        }
    }

    // Keeps the sign, the exponent and the top 7 mantissa bits, so large values lose their
    // fraction: -149.75 is 0xC315C000 and is stored as 0xC315, which is -149. The depths of 256
    // and -256 survive exactly.
    static uint16_t upper(float f) { return static_cast<uint16_t>(std::bit_cast<uint32_t>(f) >> 16); }
    void write_u32(vaddr a, uint32_t v) { game::write_u32(rdram, a, v); }

    // The 8,000 star records of 8 bytes end at 0x8011FA00, well before the list.
    static constexpr vaddr records = 0x80100000, matrix = 0x80101000, stars = 0x80110000, list = 0x80200000;
};

void BM_StarFieldDraw(benchmark::State& state) {
    Console c(state.range(0) != 0);
    vaddr end = 0;
    for (auto _ : state) {
        // Each call starts again at the head of the same list, so the byte counter shows the size
        // of one call's output and not a total.
        end = static_cast<vaddr>(game::call(c.rdram, &c.ctx, game::star_field_draw, Console::list, Console::matrix));
    }
    benchmark::DoNotOptimize(end);
    state.counters["bytes"] = static_cast<double>(end - Console::list);
}
BENCHMARK(BM_StarFieldDraw)->Arg(1)->Arg(0)->ArgName("all_in_view")->Unit(benchmark::kMicrosecond);

} // namespace star_field_bench
