#include "host/release.h"

#include <atomic>

namespace fennik {

namespace {
// Set during start-up before any reader runs; kept to the end of the process.
std::shared_ptr<const ReleaseProfile>& current = *new std::shared_ptr<const ReleaseProfile>;
} // namespace

const ReleaseProfile* release_profile() {
    return current.get();
}

void set_release_profile(std::shared_ptr<const ReleaseProfile> profile) {
    current = std::move(profile);
}

} // namespace fennik
