// Turns a parsed specialisable program into a plain SPIR-V program for one
// set of specialization-constant values, removing the code those values
// make unreachable or unused.
#pragma once

#include <cstdint>
#include <vector>

#include "shaders/spirv_module.h"

namespace Prism {

struct SpecConstantValue {
    uint32_t specId = 0;
    std::vector<uint32_t> values;  // the constant's literal words; one for 32-bit and boolean constants
};

class SpirvSpecializer {
public:
    // Writes the program to `output` and returns true. With `optimize` it
    // also folds branches on constants, deletes dead blocks and values and
    // drops debug names. The module is only read; scratch state is kept per
    // calling thread, so calls may run on any number of threads at once.
    // Failures print one line to standard error and return false.
    static bool specialize(const SpirvModule& module, const SpecConstantValue* specConstants,
                           uint32_t specConstantCount, std::vector<uint8_t>& output, bool optimize);
};

} // namespace Prism
