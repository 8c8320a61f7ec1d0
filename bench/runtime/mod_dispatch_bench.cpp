// run_hook and recomp_trigger_event against the context copies they are made
// of: a hook slot copies the register context once on entry and once after
// each hook, an event once on entry and once after each callback. The
// reference copies the context the same number of times around the same
// calls, so the ratio is the dispatchers' own overhead.
#include <benchmark/benchmark.h>

#include <cstring>

#include "recomp.h"
#include "recomp/mods/events.h"
#include "recomp/mods/hooks.h"

namespace {

void empty_hook(uint8_t*, recomp_context* ctx) {
    benchmark::DoNotOptimize(ctx->r2);
}

void BM_RunHook(benchmark::State& state) {
    const auto hooks = static_cast<size_t>(state.range(0));
    recomp::mods::reset_hooks();
    recomp::mods::set_hook_count(1);
    for (size_t i = 0; i < hooks; i++) {
        recomp::mods::add_hook(0, i, empty_hook);
    }
    recomp_context ctx{};
    for (auto _ : state) {
        recomp::mods::run_hook(nullptr, &ctx, 0);
        benchmark::ClobberMemory();
    }
    recomp::mods::reset_hooks();
}
BENCHMARK(BM_RunHook)->Arg(0)->Arg(1)->Arg(3);

void BM_TriggerEvent(benchmark::State& state) {
    const auto callbacks = static_cast<size_t>(state.range(0));
    recomp::mods::reset_events();
    recomp::mods::set_event_count(1);
    for (size_t i = 0; i < callbacks; i++) {
        recomp::mods::add_event_callback(0, i, empty_hook);
    }
    recomp_context ctx{};
    for (auto _ : state) {
        recomp::mods::recomp_trigger_event(nullptr, &ctx, 0);
        benchmark::ClobberMemory();
    }
    recomp::mods::reset_events();
}
BENCHMARK(BM_TriggerEvent)->Arg(0)->Arg(3);

// The reference: one saved copy, then per call the call and a copy back.
void BM_ContextCopies(benchmark::State& state) {
    const auto calls = static_cast<size_t>(state.range(0));
    recomp_func_t* volatile hook = empty_hook;
    recomp_context ctx{};
    recomp_context saved;
    for (auto _ : state) {
        std::memcpy(&saved, &ctx, sizeof ctx);
        benchmark::ClobberMemory();
        for (size_t i = 0; i < calls; i++) {
            hook(nullptr, &ctx);
            std::memcpy(&ctx, &saved, sizeof ctx);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_ContextCopies)->Arg(0)->Arg(1)->Arg(3);

} // namespace
