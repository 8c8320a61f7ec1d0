/*
 * Draws the material preset editor from two tables, one for the fields of the description and one
 * for the light settings. drawProperties walks the attribute rows, and drawAttribute picks the
 * widget by the row's kind; each widget goes through attributeRow, which shows the value only
 * while its bit in enabledAttributes is set. Edits are written straight into the preset in the
 * library, and the returned flag tells the caller that it has to pass them on.
 */
#include <imgui.h>

#include <bit>
#include <cfloat>
#include <cstddef>

#include "material_fields.h"
#include "editor_widgets.h"
#include "prism/preset_editors.h"

namespace Prism {
namespace {

using materialfields::Kind;

// Describes one editable field. Kind has to match the field's real type, since drawAttribute casts
// the address at the offset by kind alone: Float3 on a single float would let the widget write 12
// bytes where 4 belong.
struct AttributeRow {
    const char* label;
    size_t offset; // of the field in MaterialDescription
    Kind kind;
    // The bit's index, not its mask: 7 stands for 1u << 7, or 128, in enabledAttributes. It does
    // not follow the drawing order, as depthDecalBias with 18 shows.
    uint32_t bit;
    // Speed and limits go unused for Uint32 rows, which is why those pass zeros.
    float speed;
    float minimum;
    float maximum;
};

// Offset comes from the member's name, so reordering MaterialDescription needs no change to the
// rows. A renamed member fails to compile.
#define PRISM_ATTRIBUTE_ROW(label, name, kind, bit, speed, minimum, maximum) \
    AttributeRow{label, offsetof(MaterialDescription, name), Kind::kind, bit, speed, minimum, maximum}

// In drawing order. rspLightDiffuseMix (bit 17) has no row: the editor
// leaves it and its bit alone, as it does bit 12, which has no field.
constexpr AttributeRow attributeRows[] = {
    PRISM_ATTRIBUTE_ROW("Ignore normal factor", ignoreNormalFactor, Float, 0, 1.0f, 0, 1),
    PRISM_ATTRIBUTE_ROW("UV detail scale", uvDetailScale, Float, 1, 0.01f, -50, 50),
    PRISM_ATTRIBUTE_ROW("Reflection factor", reflectionFactor, Float, 2, 0.01f, 0, 1),
    PRISM_ATTRIBUTE_ROW("Reflection fresnel factor", reflectionFresnelFactor, Float, 3, 0.01f, 0, 1),
    PRISM_ATTRIBUTE_ROW("Roughness factor", roughnessFactor, Float, 4, 0.001f, 0, 1),
    PRISM_ATTRIBUTE_ROW("Refraction factor", refractionFactor, Float, 5, 0.01f, 0, 2),
    PRISM_ATTRIBUTE_ROW("Shadow catcher factor", shadowCatcherFactor, Float, 6, 0.01f, 0, 1),
    PRISM_ATTRIBUTE_ROW("Specular color", specularColor, Float3, 7, 0.01f, 0, 100),
    PRISM_ATTRIBUTE_ROW("Specular exponent", specularExponent, Float, 8, 0.1f, 0, 1000),
    PRISM_ATTRIBUTE_ROW("Solid alpha multiplier", solidAlphaMultiplier, Float, 9, 0.01f, 0, 10),
    PRISM_ATTRIBUTE_ROW("Shadow alpha multiplier", shadowAlphaMultiplier, Float, 10, 0.01f, 0, 10),
    PRISM_ATTRIBUTE_ROW("Depth order bias", depthOrderBias, Float, 11, 0.01f, -10000, 10000),
    PRISM_ATTRIBUTE_ROW("Depth decal bias", depthDecalBias, Float, 18, 0.01f, 0, 1000),
    PRISM_ATTRIBUTE_ROW("Shadow ray bias", shadowRayBias, Float, 13, 1.0f, 0, 1000),
    PRISM_ATTRIBUTE_ROW("Self light", selfLight, Float3, 14, 0.01f, 0, 10),
    PRISM_ATTRIBUTE_ROW("Diffuse color mix", diffuseColorMix, Float4, 16, 0.01f, 0, 1),
    PRISM_ATTRIBUTE_ROW("Light group mask bits", lightGroupMaskBits, Uint32, 15, 0, 0, 0),
};

#undef PRISM_ATTRIBUTE_ROW

// One float of PresetMaterial outside the description. These have no enable bit; they are shown
// together, depending on the light preset's name, and their lower limit is 0.
struct LightRow {
    const char* label;
    // The leading ## hides the text but keeps it as the widget's id, so the label can be drawn
    // separately to its left.
    const char* id;
    float PresetMaterial::*field;
    float speed;
    float maximum;
};

// FLT_MAX leaves the scale without a practical upper limit, while the tints and attenuations run
// from 0 to 1.
constexpr LightRow lightRows[] = {
    {"Light scale", "##lightScale", &PresetMaterial::lightScale, 0.5f, FLT_MAX},
    {"Light prim color tint", "##lightPrimColorTint", &PresetMaterial::lightPrimColorTint, 0.01f, 1},
    {"Light prim alpha attenuation", "##lightPrimAlphaAttenuation", &PresetMaterial::lightPrimAlphaAttenuation, 0.01f, 1},
    {"Light env color tint", "##lightEnvColorTint", &PresetMaterial::lightEnvColorTint, 0.01f, 1},
    {"Light env alpha attenuation", "##lightEnvAlphaAttenuation", &PresetMaterial::lightEnvAlphaAttenuation, 0.01f, 1},
};

// The row's check box and label, then, while its bit is set, `value`.
template <typename DrawValue>
void attributeRow(const char* label, uint32_t bit, uint32_t& enabledAttributes, bool& changed, DrawValue value) {
    // Every row uses the same "##value" id and an empty check box label, so the row's label on the
    // id stack is what tells them apart. Two rows with equal labels would clash.
    ImGui::PushID(label);
    if (bitCheckbox("", label, enabledAttributes, 1u << bit, changed)) {
        ImGui::SameLine();
        // The flag is only ever raised, so one row's edit survives the rows drawn after it.
        if (value()) changed = true;
    }
    ImGui::PopID();
}

// The limits hold while dragging. With flags of 0, ImGui does not clamp a value typed in after
// Ctrl+click, so values outside the range can still be entered.
bool dragFloats(float* values, int count, float speed, float minimum, float maximum) {
    return ImGui::DragScalarN("##value", ImGuiDataType_Float, values, count, speed, &minimum, &maximum, "%.3f", 0);
}

void drawAttribute(const AttributeRow& row, MaterialDescription& description, bool& changed) {
    // Offsets count bytes, so the pointer has to be a byte pointer before the offset is added.
    auto* field = reinterpret_cast<std::byte*>(&description) + row.offset;
    uint32_t& enabled = description.enabledAttributes;
    switch (row.kind) {
        case Kind::Float:
            return PresetMaterialEditor::drawAttributeFloat(row.label, row.bit, *reinterpret_cast<float*>(field), enabled,
                                                            changed, row.speed, row.minimum, row.maximum);
        case Kind::Float3:
            return PresetMaterialEditor::drawAttributeFloat3(row.label, row.bit, *reinterpret_cast<float3*>(field),
                                                             enabled, changed, row.speed, row.minimum, row.maximum);
        case Kind::Float4:
            // The four floats are edited as an array; this relies on the field being four
            // consecutive floats.
            return PresetMaterialEditor::drawAttributeFloat4(row.label, row.bit,
                                                             *reinterpret_cast<std::array<float, 4>*>(field), enabled,
                                                             changed, row.speed, row.minimum, row.maximum);
        case Kind::Uint32:
            return PresetMaterialEditor::drawAttributeInt(row.label, row.bit, *reinterpret_cast<uint32_t*>(field),
                                                          enabled, changed);
    }
}

} // namespace

void PresetMaterialEditor::drawAttributeFloat(const char* label, uint32_t bit, float& value, uint32_t& enabledAttributes,
                                              bool& changed, float speed, float minimum, float maximum) {
    attributeRow(label, bit, enabledAttributes, changed, [&] { return dragFloats(&value, 1, speed, minimum, maximum); });
}

// Passes the address of x with a count of 3, which relies on x, y and z following each other in
// float3.
void PresetMaterialEditor::drawAttributeFloat3(const char* label, uint32_t bit, float3& value,
                                               uint32_t& enabledAttributes, bool& changed, float speed, float minimum,
                                               float maximum) {
    attributeRow(label, bit, enabledAttributes, changed, [&] { return dragFloats(&value.x, 3, speed, minimum, maximum); });
}

void PresetMaterialEditor::drawAttributeFloat4(const char* label, uint32_t bit, std::array<float, 4>& value,
                                               uint32_t& enabledAttributes, bool& changed, float speed, float minimum,
                                               float maximum) {
    attributeRow(label, bit, enabledAttributes, changed,
                 [&] { return dragFloats(value.data(), 4, speed, minimum, maximum); });
}

void PresetMaterialEditor::drawAttributeInt(const char* label, uint32_t bit, uint32_t& value,
                                            uint32_t& enabledAttributes, bool& changed) {
    attributeRow(label, bit, enabledAttributes, changed, [&] {
        // ImGui's InputInt works on a signed int, so the bits are reinterpreted both ways without
        // loss: 0xFFFFFFFF shows as -1, and typing -1 sets all 32 bits. The buttons step by 1, or
        // by 100 with Ctrl held.
        int shown = std::bit_cast<int>(value);
        if (!ImGui::InputInt("##value", &shown, 1, 100)) return false;
        value = std::bit_cast<uint32_t>(shown);
        return true;
    });
}

bool PresetMaterialEditor::drawList(PresetMaterialLibrary& library) {
    drawRows(library, "##materialPresets");
    // The default-constructed preset is the template handed to the toolbar for a newly named
    // entry.
    return drawToolbar(library, PresetMaterial());
}

bool PresetMaterialEditor::drawProperties(PresetMaterialLibrary& library, const LightPresetMap& lightPresets) {
    const auto found = library.presetMap.find(selectedPresetName);
    // The selection is kept as a name, not a pointer, so it may refer to a preset that has since
    // been deleted or replaced by a load. Nothing is drawn then.
    if (selectedPresetName.empty() || found == library.presetMap.end()) return false;
    PresetMaterial& preset = found->second;
    bool changed = false;
    // Scopes widget ids to the preset, so a drag or text entry under way does not carry over to
    // another preset when the selection changes.
    ImGui::PushID(selectedPresetName.c_str());
    for (const AttributeRow& row : attributeRows) drawAttribute(row, preset.description, changed);
    ImGui::NewLine();
    changed |= nameCombo("Light preset", preset.lightPresetName, lightPresets);
    // Tested after the combo box, so picking or clearing a light preset shows or hides these rows
    // in the same frame. Hidden values stay stored in the preset.
    if (!preset.lightPresetName.empty()) {
        for (const LightRow& row : lightRows) {
            ImGui::Text("%s", row.label);
            ImGui::SameLine();
            // The member pointer in the row selects which float of this preset the widget edits.
            changed |= ImGui::DragFloat(row.id, &(preset.*row.field), row.speed, 0.0f, row.maximum, "%.3f", 0);
        }
    }
    ImGui::Text("Interpolation");
    ImGui::SameLine();
    changed |= ImGui::Checkbox("##enabled", &preset.interpolationEnabled);
    ImGui::PopID();
    return changed;
}

} // namespace Prism
