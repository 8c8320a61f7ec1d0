#pragma once
// The five words that select a raster shader's combiner and blender
// behaviour: the key of the specialised raster shaders.
#include <cstdint>
#include <string>

namespace Prism {

struct ShaderDescription {
    // Bits of `flags` that fixed-function state depends on; the programs
    // read the others.
    static constexpr uint32_t FlagNoDepthClip = 1u << 1;
    static constexpr uint32_t FlagCullFront = 1u << 2;
    static constexpr uint32_t FlagSmoothShading = 1u << 3; // no separate flat colour
    static constexpr uint32_t FlagNativeFiltering = 1u << 4; // the device's filtering, not three-point
    static constexpr uint32_t FlagHighPrecisionColor = 1u << 29;

    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    uint32_t flags = 0;

    // XXH3-64 (seed 0) of the 20 bytes in field order, little-endian: the
    // same on every run and machine.
    uint64_t hash() const;
    // The words as statements filling a local RenderParams named rp.
    std::string specConstantsText() const;

    bool operator==(const ShaderDescription&) const = default;
};

static_assert(sizeof(ShaderDescription) == 20);

} // namespace Prism
