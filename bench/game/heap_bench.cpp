// Mixed allocations and frees on a 3 MiB game heap, the way a level's
// loading and per-frame effects use it. Reported per operation.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/kernel/heap.h"
#include "game/sections/console_library.h"
#include "game_console.h"

namespace heap_bench {

using game::vaddr;
using namespace game::heap_globals;
namespace heap = game::heap;

// Plants the alignment tables and the heap's end address, then replays one pseudo-random sequence
// of allocations and frees. Each iteration calls heap_init inside the timing and resets the seed
// and the list of live addresses, so the traffic is drawn the same way every time. Blocks still
// held at the end are not freed one by one; the next iteration starts over with heap_init.
class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();
        stand_ins(game::fn::set_interrupt_mask_recomp);
        // Addend and mask at the same index round a number up to a power of two: with 15 and -16,
        // 21 becomes 36 & -16 = 32.
        const int16_t addends[5] = {3, 7, 15, 63, 4095};
        const int16_t masks[5] = {-4, -8, -16, -64, -4096};
        for (int i = 0; i < 5; i++) {
            game::write_u16(rdram, align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            game::write_u16(rdram, align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        game::write_u32(rdram, heap_end, heap_start + (3u << 20));
    }
};

void BM_HeapMixedTraffic(benchmark::State& state) {
    Console console;
    constexpr int operations = 100000;
    const size_t live_target = static_cast<size_t>(state.range(0));
    std::vector<vaddr> live;
    // Twice the target is the most the list can hold, so push_back never reallocates: at target 64
    // a draw from 0 to 127 allocates only if it is at least the current size, an even chance at 64
    // blocks and impossible at 128.
    live.reserve(live_target * 2);
    for (auto _ : state) {
        game::heap_init(console.rdram, &console.ctx);
        live.clear();
        uint32_t seed = 1;
        const auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 8; };
        for (int i = 0; i < operations; i++) {
            // Keep about live_target blocks: allocate more often below it.
            const bool allocate = live.empty() || next() % (2 * live_target) >= live.size();
            if (allocate) {
                const vaddr p = heap::alloc(console.rdram, &console.ctx,
                                            {.size = 16 + next() % 2048,
                                             .owner = heap::Owner::level,
                                             .align = heap::Align{next() % 3},
                                             .direction = heap::Direction{next() % 2},
                                             .policy = heap::Policy::may_fail});
                // A zero result is not recorded, so free never receives it, but the attempt still
                // counts as an operation.
                if (p != 0) live.push_back(p);
            } else {
                const size_t k = next() % live.size();
                heap::free(console.rdram, &console.ctx, live[k]);
                live[k] = live.back();
                live.pop_back();
            }
        }
        benchmark::DoNotOptimize(live.data());
    }
    // Seconds per operation, printed with its prefix (n for nanoseconds).
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(operations),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeapMixedTraffic)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace heap_bench
