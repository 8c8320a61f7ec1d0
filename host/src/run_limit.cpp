#include "host/run_limit.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "host/host_state.h"
#include "platform/thread.h"

namespace fennik {

namespace {
constexpr auto poll_interval = std::chrono::milliseconds(50);
constexpr uint32_t retraces_per_second = 60;

// The limit the retrace thread watches (0: none), its seconds and quit.
std::atomic<uint32_t> retrace_target{0};
std::atomic<int32_t> retrace_seconds{0};
std::atomic<RunLimit::QuitFunction> retrace_quit{nullptr};
// Whether the current limit has asked for its quit.
std::atomic<bool> quit_claimed{false};
} // namespace

RunLimit::RunLimit(int32_t seconds, QuitFunction quit, int32_t grace_seconds, bool at_the_retrace) {
    quit_claimed = false;
    if (at_the_retrace) {
        retrace_seconds = seconds;
        retrace_quit = quit;
        retrace_target = static_cast<uint32_t>(seconds) * retraces_per_second;
    }
    // Only the wall-clock bound is the thread's then: its own look at the
    // count could come first and quit a retrace or two late.
    const uint32_t watched = at_the_retrace ? UINT32_MAX : static_cast<uint32_t>(seconds) * retraces_per_second;
    // An unattended run without its limit would never end.
    thread = platform::start_needed_thread("run limit thread", [this, seconds, quit, grace_seconds, watched] {
        run(seconds, quit, grace_seconds, watched);
    });
}

RunLimit::~RunLimit() {
    stop();
    thread.join();
    retrace_target = 0;
}

void RunLimit::stop() {
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    wake.notify_all();
}

bool RunLimit::claim_quit(int32_t seconds) {
    if (quit_claimed.exchange(true)) return false;
    std::printf("[host] %d seconds, %u VIs; quitting\n", seconds, host_vi_count.load());
    return true;
}

void RunLimit::retrace_passed(uint32_t retraces) {
    const uint32_t target = retrace_target.load();
    if (target == 0 || retraces < target) return;
    retrace_target = 0;
    const QuitFunction quit = retrace_quit.load();
    if (claim_quit(retrace_seconds.load()) && quit != nullptr) quit();
}

void RunLimit::run(int32_t seconds, QuitFunction quit, int32_t grace_seconds, uint32_t target) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(int64_t{seconds} + grace_seconds);
    {
        std::unique_lock lock(mutex);
        while (host_vi_count.load() < target && std::chrono::steady_clock::now() < deadline) {
            if (wake.wait_for(lock, poll_interval, [this] { return stopped; })) return;
        }
    }
    if (claim_quit(seconds)) quit();
}

} // namespace fennik
