/*
 * Runs the host's work for one video retrace: an optional probe line, the retrace count, then the
 * registered services in a fixed order. The services are set separately through one shared table,
 * and an unset entry is skipped. Until the RDRAM pointer is set, the retrace is still counted, but
 * the probe and the last three services are left out.
 */
#include "host/per_vi_hook.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/kit.h"
#include "host/host_state.h"
#include "host/run_limit.h"

namespace fennik {

namespace {

// What the probe line shows.
constexpr uint32_t probe_timer = 0x800E0A90;
constexpr uint32_t probe_room = 0x800BE9F0;
constexpr uint32_t probe_stream_value = 0x800E0E04;
constexpr uint32_t probe_stream_part = 0x800E0E14;
constexpr uint32_t probe_interval = 30;

RetraceServices services;

// The line ends with the system's monotonic clock when it was printed, so
// that a reader measuring the run's pace need not read it at once.
void print_probe(uint8_t* rdram, uint32_t count) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("[probe] vi=%u timer=%d room=%08X stream=%d/%d monotonic=%lld.%09ld\n", count,
                game::read_s32(rdram, probe_timer), game::read_u32(rdram, probe_room),
                game::read_s32(rdram, probe_stream_value), static_cast<int>(game::read_s16(rdram, probe_stream_part)),
                static_cast<long long>(now.tv_sec), now.tv_nsec);
}

} // namespace

void set_retrace_services(const RetraceServices& chosen) {
    services = chosen;
}

void per_vi_hook() {
    static const bool probe = std::getenv("FENNIK_PROBE") != nullptr;
    uint8_t* rdram = host_rdram.load(std::memory_order_acquire);

    if (probe && rdram != nullptr) {
        // Read before the increment below, so with a count of 29 nothing is printed, and the next
        // retrace prints vi=30.
        const uint32_t count = host_vi_count.load();
        if (count % probe_interval == 0) print_probe(rdram, count);
    }
    // fetch_add returns the old value; adding 1 gives the run limit a total that includes this
    // retrace.
    RunLimit::retrace_passed(host_vi_count.fetch_add(1) + 1);

    if (services.rumble_update) services.rumble_update();
    // Called even while rdram is null, unlike the services in the block below.
    if (services.test_harness_tick) services.test_harness_tick(rdram);
    if (services.savestate_test_tick) services.savestate_test_tick();
    if (services.pause_while_unfocused) services.pause_while_unfocused();
    if (rdram != nullptr) {
        if (services.skip_intro_tick) services.skip_intro_tick(rdram);
        if (services.capture_tick) services.capture_tick(rdram);
        if (services.links_report_tick) services.links_report_tick(rdram);
    }
}

} // namespace fennik
