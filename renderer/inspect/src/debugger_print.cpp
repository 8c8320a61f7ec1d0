// The debugger's lines for console enumerations, matrices and matrix groups.
#include <imgui.h>

#include <array>

#include "prism/debugger_inspector.h"
#include "prism/frame/workload.h"

namespace Prism {

namespace {

// Console-library names by value; null where a value has none.
using EnumNames = std::array<const char*, 5>;

// The position in the array is the value itself, so entries must not be reordered. Value 1 has no
// name here and prints as "Unknown (1)".
constexpr EnumNames imageFormatNames = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I"};
constexpr EnumNames pixelSizeNames = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b", nullptr};
// Entry 3 is the mirror and clamp values combined, 1 | 2 = 3, so it shows both names.
constexpr EnumNames textureAddressingNames = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP",
                                              nullptr};

void printEnum(const char* label, uint32_t value, const EnumNames& names) {
    ImGui::Text("%s", label);
    ImGui::SameLine();
    // The size test comes before the index, so a value of 5 or more becomes null instead of
    // reading past the array. Pixel size 4 passes the test but holds null, and both cases end in
    // the "Unknown" text.
    const char* name = value < names.size() ? names[value] : nullptr;
    if (name != nullptr) ImGui::Text("%s", name);
    else ImGui::Text("Unknown (%d)", int(value));
}

} // namespace

void DebuggerInspector::printImageFormat(const char* label, uint32_t value) {
    printEnum(label, value, imageFormatNames);
}

void DebuggerInspector::printPixelSize(const char* label, uint32_t value) { printEnum(label, value, pixelSizeNames); }

void DebuggerInspector::printTextureAddressing(const char* label, uint32_t value) {
    printEnum(label, value, textureAddressingNames);
}

void DebuggerInspector::printMatrixGroup(const char* label, const MatrixGroup& group) {
    ImGui::Text("%s", label);
    ImGui::Indent();
    // The arguments must follow the order of the labels in the format string, since a swapped pair
    // would print under each other's label.
    ImGui::Text("0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u EDIT %u)",
                group.id, group.pos, group.rot, group.sca, group.skew, group.persp, group.vert, group.tc, group.tile,
                group.lookat, group.order, group.aspect, group.edit);
    ImGui::Unindent();
}

void DebuggerInspector::printMatrix(const char* label, const float4x4& matrix) {
    ImGui::Text("%s", label);
    ImGui::Indent();
    // One text line per value of the first index, so the screen shows the matrix as matrix(row,
    // column).
    for (int r = 0; r < 4; r++) {
        ImGui::Text("%f %f %f %f", matrix(r, 0), matrix(r, 1), matrix(r, 2), matrix(r, 3));
    }
    ImGui::Unindent();
}

} // namespace Prism
