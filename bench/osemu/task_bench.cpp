// The cost to a console thread of submitting an RSP task: one atomic
// increment and one lock-free push, with the event threads running.
#include <benchmark/benchmark.h>

#include <vector>

#include "osemu/callbacks.h"
#include "osemu/events.h"
#include "recomp/run_state.h"

namespace {

bool run_task(uint8_t*, OSTask*) {
    return true;
}

void BM_SpTaskStart(benchmark::State& state) {
    std::vector<uint8_t> memory(4096);
    uint8_t* rdram = memory.data();
    reinterpret_cast<OSTask*>(rdram)->type = 2; // at console address 0x80000000
    osemu::set_callbacks({nullptr, run_task}, {osemu::renderer::create_null_render_context, nullptr}, {}, {}, {}, {}, {},
                         {});
    recomp::link_console_os();
    recomp::exit_flag().store(false);
    osemu::start_event_threads(rdram, {});
    for (auto _ : state) {
        osemu::sp_task_start(rdram, (int32_t)0x80000000);
    }
    while (!osemu::is_quiescent()) {
    }
    recomp::exit_flag().store(true);
    recomp::release_renderer();
    osemu::join_event_threads();
}
BENCHMARK(BM_SpTaskStart);

} // namespace
