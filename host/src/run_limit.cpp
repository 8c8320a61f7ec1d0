#include "host/run_limit.h"

#include <chrono>
#include <cstdio>

#include "host/host_state.h"

namespace fennik {

namespace {
constexpr auto poll_interval = std::chrono::milliseconds(50);
constexpr uint32_t retraces_per_second = 60;
} // namespace

RunLimit::RunLimit(int32_t seconds, QuitFunction quit, int32_t grace_seconds)
    : thread([this, seconds, quit, grace_seconds] { run(seconds, quit, grace_seconds); }) {}

RunLimit::~RunLimit() {
    stop();
    thread.join();
}

void RunLimit::stop() {
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    wake.notify_all();
}

void RunLimit::run(int32_t seconds, QuitFunction quit, int32_t grace_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(int64_t{seconds} + grace_seconds);
    const uint32_t target = static_cast<uint32_t>(seconds) * retraces_per_second;
    {
        std::unique_lock lock(mutex);
        while (host_vi_count.load() < target && std::chrono::steady_clock::now() < deadline) {
            if (wake.wait_for(lock, poll_interval, [this] { return stopped; })) return;
        }
    }
    std::printf("[host] %d seconds, %u VIs; quitting\n", seconds, host_vi_count.load());
    quit();
}

} // namespace fennik
