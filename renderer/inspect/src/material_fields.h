#pragma once
// The fields of the material record: JSON key, place, kind, the bit that
// lets a preset override it, and the value an absent key reads as. Listed
// in the order the JSON reader takes them.
#include <cstddef>
#include <cstdint>

#include "prism/preset_material.h"

namespace Prism::materialfields {

enum class Kind { Float, Float3, Float4, Uint32 };

struct Field {
    const char* key;
    size_t offset;
    Kind kind;
    int bit; // -1: the bit set itself
    float readDefault; // every component of a vector
};

constexpr size_t sizeOf(Kind kind) {
    switch (kind) {
        case Kind::Float3: return 12;
        case Kind::Float4: return 16;
        default: return 4;
    }
}

#define PRISM_MATERIAL_FIELD(name, kind, bit, readDefault) \
    Field{#name, offsetof(MaterialDescription, name), Kind::kind, bit, readDefault}

inline constexpr Field fields[] = {
    PRISM_MATERIAL_FIELD(ignoreNormalFactor, Float, 0, 0),
    PRISM_MATERIAL_FIELD(uvDetailScale, Float, 1, 0),
    PRISM_MATERIAL_FIELD(reflectionFactor, Float, 2, 0),
    PRISM_MATERIAL_FIELD(reflectionFresnelFactor, Float, 3, 0),
    PRISM_MATERIAL_FIELD(roughnessFactor, Float, 4, 0),
    PRISM_MATERIAL_FIELD(refractionFactor, Float, 5, 0),
    PRISM_MATERIAL_FIELD(shadowCatcherFactor, Float, 6, 0),
    PRISM_MATERIAL_FIELD(specularColor, Float3, 7, 1),
    PRISM_MATERIAL_FIELD(specularExponent, Float, 8, 1),
    PRISM_MATERIAL_FIELD(solidAlphaMultiplier, Float, 9, 1),
    PRISM_MATERIAL_FIELD(shadowAlphaMultiplier, Float, 10, 1),
    PRISM_MATERIAL_FIELD(depthOrderBias, Float, 11, 0),
    PRISM_MATERIAL_FIELD(depthDecalBias, Float, 18, 0),
    PRISM_MATERIAL_FIELD(shadowRayBias, Float, 13, 0),
    PRISM_MATERIAL_FIELD(selfLight, Float3, 14, 0),
    PRISM_MATERIAL_FIELD(lightGroupMaskBits, Uint32, 15, 0),
    PRISM_MATERIAL_FIELD(diffuseColorMix, Float4, 16, 0),
    PRISM_MATERIAL_FIELD(rspLightDiffuseMix, Float, 17, 0),
    PRISM_MATERIAL_FIELD(enabledAttributes, Uint32, -1, 0),
};

#undef PRISM_MATERIAL_FIELD

} // namespace Prism::materialfields
