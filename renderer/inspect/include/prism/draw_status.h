#pragma once
// The set of draw attributes that changed since the last draw call, which
// the State copies into the next one and each draw call keeps.
#include <cstdint>

namespace Prism {

// Draw attribute numbers (bits of the set).
enum DrawAttribute : uint32_t {
    DrawAttributeZero = 0,
    DrawAttributeUID = 1,
    DrawAttributeTris = 2,
    DrawAttributeScissor = 5,
    DrawAttributeCombine = 7,
    DrawAttributeTexture = 8,
    DrawAttributeOtherMode = 9,
    DrawAttributeGeometryMode = 11,
    DrawAttributePrimColor = 12,
    DrawAttributeEnvColor = 13,
    DrawAttributeFogColor = 14,
    DrawAttributeFillColor = 15,
    DrawAttributeBlendColor = 16,
    DrawAttributeLights = 18,
    DrawAttributeFramebufferPair = 21,
    DrawAttributePrimDepth = 22,
    DrawAttributeConvert = 23,
    DrawAttributeChromaKey = 24,
    DrawAttributeObjRenderMode = 25,
    DrawAttributeVertexTest = 26, // shown as "Extended"
    DrawAttributeExtendedFlags = 27,
};

struct DrawStatus {
    // Bit n set: attribute n changed.
    uint32_t changedBits = 0;

    constexpr DrawStatus() { reset(); }
    constexpr explicit DrawStatus(uint32_t word) : changedBits(word) {}

    constexpr void reset() { clearChanges(); }
    constexpr void clearChanges() { changedBits = 0; }
    constexpr void setChanged(uint32_t attribute) { changedBits |= bit(attribute); }
    constexpr void clearChanged(uint32_t attribute) { changedBits &= ~bit(attribute); }
    constexpr bool isChanged(uint32_t attribute) const { return (changedBits & bit(attribute)) != 0; }
    constexpr bool hasChanges() const { return changedBits != 0; }

private:
    // Numbers past 31 name no bit.
    static constexpr uint32_t bit(uint32_t attribute) { return attribute < 32 ? 1u << attribute : 0; }
};

// The attribute's display name, "Unknown" for numbers without one.
const char* drawAttributeName(uint32_t attribute);

// Whether both texture-rectangle steps (s5.10 fixed point) are exactly +1.0
// or -1.0.
constexpr bool rectHasUnitTexelStep(int16_t dsdx, int16_t dtdy) {
    constexpr auto unit = [](int16_t step) { return step == 0x0400 || step == -0x0400; };
    return unit(dsdx) && unit(dtdy);
}

} // namespace Prism
