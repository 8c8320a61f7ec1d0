#pragma once
// Scene presets told apart by their exposure alone, for the library and
// editor tests that only need distinct entries.
#include "prism/preset_scene.h"

namespace test {

inline Prism::PresetScene sceneWithExposure(float exposure) {
    Prism::PresetScene preset;
    preset.tonemapExposure = exposure;
    return preset;
}

} // namespace test
