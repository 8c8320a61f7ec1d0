#pragma once
// One "[game]" line on stderr the first time a routine refuses game data it
// cannot use; later refusals of the same kind stay quiet, so a sprite drawn
// every frame does not flood the log.
#include <atomic>
#include <cstdio>

namespace game {

class RefusalLog {
public:
    explicit constexpr RefusalLog(const char* message) : message_(message) {}

    void report() {
        if (!reported_.exchange(true, std::memory_order_relaxed)) std::fprintf(stderr, "[game] %s\n", message_);
    }

private:
    const char* message_;
    std::atomic<bool> reported_{false};
};

} // namespace game
