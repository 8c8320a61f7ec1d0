#pragma once
// Readable texts of a draw call's colour combiner and blender, as the
// debugger shows them: every input by its console name with the raw
// selector in parentheses, nothing simplified.
#include <cstdint>
#include <string>

namespace Prism {

// Names of the decoded inputs (see combiner_blender.h); "C_UNKNOWN" and
// "A_UNKNOWN" outside the numbering.
const char* colorInputName(uint32_t value);
const char* alphaInputName(uint32_t value);
// Blender inputs: P and M, A, B; "Unknown" outside 0-3.
const char* blenderColorInputText(uint32_t value);
const char* blenderAlphaInputText(uint32_t value);
const char* blenderFactorInputText(uint32_t value);

// combine: the upper command word in the high half. Any non-zero cycle is
// cycle 1. "(SA(sa) - SB(sb)) * MU(mu) + AD(ad)".
std::string colorCombinerFormulaText(uint64_t combine, uint32_t cycle);
std::string alphaCombinerFormulaText(uint64_t combine, uint32_t cycle);

} // namespace Prism
