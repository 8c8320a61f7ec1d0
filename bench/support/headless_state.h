#pragma once
// An HLE state over 8 MiB of console memory of its own, without a device:
// two workloads taking turns, a texture cache that keeps nothing and the
// default settings. `setup` lists them; callers add their own objects and
// hand it to `state.setup`.
#include <cstdint>
#include <vector>

#include "prism/rdp/state.h"

namespace bench {

struct HeadlessState {
    static constexpr uint32_t RamSize = 8u << 20;

    std::vector<uint8_t> memory = std::vector<uint8_t>(RamSize);
    uint32_t miRegister = 0;
    Prism::AlternatingWorkloads workloads;
    Prism::NullTextureCache textures;
    Prism::UserConfiguration userConfig;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    Prism::State state{memory.data(), RamSize, &miRegister, nullptr};
    Prism::StateSetup setup;

    HeadlessState() {
        setup.workloadQueue = &workloads;
        setup.textureCache = &textures;
        setup.userConfig = &userConfig;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
    }
};

} // namespace bench
