// SPIR-V programs compiled from the GLSL sources at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Prism {

struct EmbeddedSpirv {
    const char* name; // source path below renderer/shaders/glsl, e.g. "specialize_probe.comp"
    std::span<const uint32_t> words;
};

std::span<const EmbeddedSpirv> embeddedSpirvPrograms();

// The program built from `name`, or nullptr.
const EmbeddedSpirv* findEmbeddedSpirv(std::string_view name);

} // namespace Prism
