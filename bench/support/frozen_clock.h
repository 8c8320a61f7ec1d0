#pragma once
// A host clock that stands still: animations never advance, so every frame
// of a UI benchmark does the same work.
#include "osemu/clock.h"

namespace bench {

class FrozenClock final : public osemu::HostClock {
public:
    osemu::host_time now() override { return {}; }
    void sleep(std::chrono::nanoseconds) override {}
    void wait_until(std::condition_variable&, std::unique_lock<std::mutex>&, osemu::host_time) override {}
};

} // namespace bench
