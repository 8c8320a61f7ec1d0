/*
 * Hashes a shader description by its raw bytes and writes its words as GLSL assignments to a
 * RenderParams variable.
 */
#include "shaders/shader_description.h"

#include <bit>

#include <xxhash.h>

namespace Prism {

static_assert(std::endian::native == std::endian::little, "the hash reads the words as little-endian bytes");

// The hash depends on the object's memory layout, so reordering or adding fields changes it.
uint64_t ShaderDescription::hash() const { return XXH3_64bits(this, sizeof(ShaderDescription)); }

std::string ShaderDescription::specConstantsText() const {
    std::string text = "RenderParams rp;";
    const auto word = [&](const char* name, uint32_t value, const char* suffix) {
        text += "rp.";
        text += name;
        text += " = ";
        text += std::to_string(value);
        text += suffix;
    };
    word("omL", omL, "U;");
    word("omH", omH, "U;");
    word("ccL", ccL, "U;");
    word("ccH", ccH, "U;");
    // Flags are written without the unsigned suffix: 5 gives "rp.flags = 5;".
    word("flags", flags, ";");
    return text;
}

} // namespace Prism
