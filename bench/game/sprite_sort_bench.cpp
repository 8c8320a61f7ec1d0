// The class pre-draw sort by texture: 500 sprite effects linked in the
// reverse of their key order, sorted and relinked once per iteration (the
// list is put back in reverse order outside the timing). Against a
// reference in the same run: the same keys sorted in a host array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "game_console.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;

constexpr uint32_t sprites = 500, cls = 28, group = 0, stride = 0x120;
constexpr vaddr base = 0x80400000;

class SortScene : public bench::GameConsole {
public:
    SortScene() {
        for (uint32_t i = 0; i < sprites; i++) {
            const vaddr o = base + stride * i;
            game::write_u8(rdram, o + se::sprite, static_cast<uint8_t>((sprites - 1 - i) / 8));
            game::write_u32(rdram, o + se::frame_position, ((sprites - 1 - i) % 8) << 16);
        }
    }
    // Links the objects newest first: the keys fall along the list.
    void link_reversed() {
        game::write_u32(rdram, game::object_list_head(group, cls), base);
        for (uint32_t i = 0; i < sprites; i++) {
            const vaddr o = base + stride * i;
            game::store(rdram, o, game::listed_object::prev, i == 0 ? 0u : o - stride);
            game::store(rdram, o, game::listed_object::next, i + 1 == sprites ? 0u : o + stride);
        }
    }
};

void BM_SortByTexture(benchmark::State& state) {
    SortScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.link_reversed();
        state.ResumeTiming();
        game::call(scene.rdram, &scene.ctx, game::object_list_sort_by_texture, 0x80500000u, cls, group, 0u);
    }
    state.counters["sprites"] = sprites;
}
BENCHMARK(BM_SortByTexture)->Unit(benchmark::kMicrosecond);

void BM_SortByTextureReference(benchmark::State& state) {
    std::vector<int32_t> keys(sprites);
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < sprites; i++) keys[i] = static_cast<int32_t>(sprites - i);
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["sprites"] = sprites;
}
BENCHMARK(BM_SortByTextureReference)->Unit(benchmark::kMicrosecond);

} // namespace
