/*
 * Finds a built-in SPIR-V program by exact name with a linear search; null means no match.
 */
#include "shaders/embedded_spirv.h"

namespace Prism {

const EmbeddedSpirv* findEmbeddedSpirv(std::string_view name) {
    for (const EmbeddedSpirv& program : embeddedSpirvPrograms()) {
        if (name == program.name) {
            return &program;
        }
    }
    return nullptr;
}

} // namespace Prism
