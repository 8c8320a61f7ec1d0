// The combiner and blender formulas of the draw-call details.
#include "prism/formula_text.h"

#include <imgui.h>

#include <array>

#include "prism/combiner_blender.h"
#include "prism/debugger_inspector.h"

namespace Prism {

namespace {

// Indexed by the decoded input value, not by the raw selector from the combine word. Index 19 is
// C_ONE and 20 is C_ZERO; from 21 on, colorInputName falls back to C_UNKNOWN.
constexpr std::array<const char*, 21> colorInputNames = {
    "C_COMBINED",      "C_TEXEL0",       "C_TEXEL1",       "C_PRIMITIVE",       "C_SHADE",
    "C_ENVIRONMENT",   "C_KEY_CENTER",   "C_KEY_SCALE",    "C_COMBINED_ALPHA",  "C_TEXEL0_ALPHA",
    "C_TEXEL1_ALPHA",  "C_PRIMITIVE_ALPHA", "C_SHADE_ALPHA", "C_ENV_ALPHA",     "C_LOD_FRACTION",
    "C_PRIM_LOD_FRAC", "C_NOISE",        "C_K4",           "C_K5",              "C_ONE",
    "C_ZERO"};
// Also indexed by decoded value, with its own numbering: one is 8 and zero is 9 here, against 19
// and 20 in the colour table.
constexpr std::array<const char*, 10> alphaInputNames = {"A_COMBINED", "A_TEXEL0",       "A_TEXEL1",
                                                         "A_PRIMITIVE", "A_SHADE",       "A_ENVIRONMENT",
                                                         "A_LOD_FRACTION", "A_PRIM_LOD_FRAC", "A_ONE",
                                                         "A_ZERO"};
using BlenderNames = std::array<const char*, 4>;
// The blender tables take the cycle inputs directly, without a decoding step such as the combiner
// names need. P and M share this table, while A and B each have their own.
constexpr BlenderNames blenderColorNames = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"};
constexpr BlenderNames blenderAlphaNames = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
constexpr BlenderNames blenderFactorNames = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};

// N comes from the table passed in, so the bound follows the table's size, and each caller
// supplies its own fallback text.
template <size_t N>
const char* nameOf(const std::array<const char*, N>& names, uint32_t value, const char* unknown) {
    return value < N ? names[value] : unknown;
}

// Raw selectors of one cycle: subtract A, subtract B, multiply, add.
struct Selectors {
    // Kept undecoded so the formula can show the raw number beside the decoded name.
    uint32_t subA, subB, multiply, add;
};

// The mask applies after the shift, so it is written right-aligned: shift 20 with mask 15 reads
// bits 20 to 23.
uint32_t bits(uint32_t word, int shift, uint32_t mask) { return (word >> shift) & mask; }

// The combine word holds the command's first word (w0) in its low half and
// its second (w1) in the high half.
Selectors colorSelectors(uint64_t combine, uint32_t cycle) {
    const uint32_t w0 = uint32_t(combine), w1 = uint32_t(combine >> 32);
    // The fields differ in width: 4 bits for each subtract input, 5 for multiply and 3 for add.
    // Subtract A and multiply come from w0, subtract B and add from w1.
    if (cycle == 0) return {bits(w0, 20, 15), bits(w1, 28, 15), bits(w0, 15, 31), bits(w1, 15, 7)};
    // Reached for any cycle other than 0, so a caller's cycle 2 would read the same fields as
    // cycle 1.
    return {bits(w0, 5, 15), bits(w1, 24, 15), bits(w0, 0, 31), bits(w1, 6, 7)};
}

Selectors alphaSelectors(uint64_t combine, uint32_t cycle) {
    const uint32_t w0 = uint32_t(combine), w1 = uint32_t(combine >> 32);
    // All four alpha fields are 3 bits wide. This cycle splits them over both words, while the
    // other cycle takes all of them from w1.
    if (cycle == 0) return {bits(w0, 12, 7), bits(w1, 12, 7), bits(w0, 9, 7), bits(w1, 9, 7)};
    return {bits(w1, 21, 7), bits(w1, 3, 7), bits(w1, 18, 7), bits(w1, 0, 7)};
}

// The name "C_TEXEL0" with selector 1 gives "C_TEXEL0(1)".
std::string term(const char* name, uint32_t selector) {
    return std::string(name) + "(" + std::to_string(selector) + ")";
}

// Selectors {1, 15, 4, 7} with the names C_TEXEL0, C_ZERO, C_SHADE and C_ZERO give "(C_TEXEL0(1) -
// C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)".
std::string formula(const Selectors& s, const char* subA, const char* subB, const char* multiply, const char* add) {
    return "(" + term(subA, s.subA) + " - " + term(subB, s.subB) + ") * " + term(multiply, s.multiply) + " + " +
           term(add, s.add);
}

} // namespace

const char* colorInputName(uint32_t value) { return nameOf(colorInputNames, value, "C_UNKNOWN"); }
const char* alphaInputName(uint32_t value) { return nameOf(alphaInputNames, value, "A_UNKNOWN"); }
const char* blenderColorInputText(uint32_t value) { return nameOf(blenderColorNames, value, "Unknown"); }
const char* blenderAlphaInputText(uint32_t value) { return nameOf(blenderAlphaNames, value, "Unknown"); }
const char* blenderFactorInputText(uint32_t value) { return nameOf(blenderFactorNames, value, "Unknown"); }

std::string colorCombinerFormulaText(uint64_t combine, uint32_t cycle) {
    const Selectors s = colorSelectors(combine, cycle);
    // Each colour slot has its own decoder, so a selector must go through the one for its slot
    // before it can index the name table.
    return formula(s, colorInputName(decodeColorCombinerSubA(s.subA)), colorInputName(decodeColorCombinerSubB(s.subB)),
                   colorInputName(decodeColorCombinerMultiply(s.multiply)),
                   colorInputName(decodeColorCombinerAdd(s.add)));
}

std::string alphaCombinerFormulaText(uint64_t combine, uint32_t cycle) {
    const Selectors s = alphaSelectors(combine, cycle);
    // Subtract A, subtract B and add share one decoder; multiply needs a different one.
    return formula(s, alphaInputName(decodeAlphaCombinerAddSub(s.subA)),
                   alphaInputName(decodeAlphaCombinerAddSub(s.subB)),
                   alphaInputName(decodeAlphaCombinerMultiply(s.multiply)),
                   alphaInputName(decodeAlphaCombinerAddSub(s.add)));
}

void DebuggerInspector::printBlender(uint64_t otherMode) { printBlender(otherMode, analyzeBlender(otherMode)); }

// The analysis must come from the same otherMode: the inputs and cycle counts are worked out from
// the word, but the flags are read from the analysis, and nothing here checks that they agree.
void DebuggerInspector::printBlender(uint64_t otherMode, const BlenderAnalysis& analysis) {
    const int used = int(blenderCyclesUsed(otherMode));
    const int computed = int(blenderCyclesComputed(otherMode));
    const bool simple = analysis.fastPathPossible;
    ImGui::Text("Blender cycles used: %d", used);
    ImGui::Text("Blender cycles computed: %d", computed);
    ImGui::Text("Blender simple emulation: %d", int(simple));
    if (!simple) ImGui::Text("Blender approximation: %d", analysis.fastPathKind);
    // Both cycles are listed whatever the counts above say, so a listed cycle is not necessarily a
    // used one.
    for (int cycle = 0; cycle < 2; cycle++) {
        const BlenderInputs in = blenderCycleInputs(otherMode, uint32_t(cycle));
        const char* p = blenderColorInputText(in.p);
        const char* a = blenderAlphaInputText(in.a);
        const char* m = blenderColorInputText(in.m);
        const char* b = blenderFactorInputText(in.b);
        ImGui::Text("Cycle #%d:", cycle);
        ImGui::Indent();
        ImGui::Text("P: %s", p);
        ImGui::Text("M: %s", m);
        ImGui::Text("A: %s", a);
        ImGui::Text("B: %s", b);
        ImGui::Text("Color = (%s * %s + %s * %s)", p, a, m, b);
        // The divisor belongs to the last computed cycle: with 2 computed it follows the formula
        // of cycle #1, with 1 that of cycle #0. SameLine keeps it on the formula's line.
        if (cycle + 1 == computed) {
            ImGui::SameLine();
            ImGui::Text(" / (%s + %s)", a, b);
        }
        // These per-cycle flags are shown just when the fast path is not possible, like the
        // approximation line above.
        if (!simple) {
            const BlenderCycleAnalysis& c = analysis.cycles[cycle];
            ImGui::Text("Passthrough: %d", int(c.plain));
            ImGui::Text("Numerator can overflow: %d", int(c.nonStandard));
            ImGui::Text("Uses framebuffer color: %d", int(c.readsFramebuffer));
        }
        ImGui::Unindent();
    }
}

} // namespace Prism
