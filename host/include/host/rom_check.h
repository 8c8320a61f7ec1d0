#pragma once
// Whether a cartridge image can run: the supported release itself, or an image
// that keeps the release's boot area and game code unchanged.
#include <cstdint>
#include <span>

#include "host/release.h"

namespace fennik {

// Against the profile in use; refuses everything without one.
bool rom_acceptance_check(std::span<const uint8_t> image);
bool rom_acceptance_check(std::span<const uint8_t> image, const ReleaseProfile& profile);

} // namespace fennik
