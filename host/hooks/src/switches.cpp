#include "host/hooks/switches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fennik {

namespace {
// Bumped by the test reset; a switch whose reading is older reads again.
std::atomic<uint32_t> switch_generation{1};
} // namespace

const EnvironmentSwitch::Reading& EnvironmentSwitch::reading() const {
    const uint32_t current = switch_generation.load(std::memory_order_acquire);
    if (generation_.load(std::memory_order_acquire) != current) {
        std::lock_guard lock{mutex_};
        if (generation_.load(std::memory_order_relaxed) != current) {
            const char* value = std::getenv(name_);
            reading_.set = value != nullptr;
            reading_.text = value != nullptr ? value : "";
            reading_.number = reading_.set ? interpret(reading_.text) : 0.0;
            generation_.store(current, std::memory_order_release);
        }
    }
    return reading_;
}

double NumberSwitch::interpret(const std::string& text) const {
    const double number = std::atof(text.c_str());
    // "nan" parses as a number that no clamp would bound.
    return std::clamp(std::isnan(number) ? 0.0 : number, min_, max_);
}

void reread_environment_switches() { switch_generation.fetch_add(1, std::memory_order_acq_rel); }

} // namespace fennik
