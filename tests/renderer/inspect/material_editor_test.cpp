// The material editor's property section: the attribute rows and their
// bits, the light-preset choice with its rows, and the interpolation flag.
#include <gtest/gtest.h>

#include <string>

#include "imgui_harness.h"
#include "prism/preset_editors.h"

namespace material_editor_test {

using namespace Prism;

// The attribute rows in drawing order with the bit each switches.
struct Row {
    const char* label;
    uint32_t mask;
};
constexpr Row rows[] = {
    {"Ignore normal factor", 1u << 0},     {"UV detail scale", 1u << 1},
    {"Reflection factor", 1u << 2},        {"Reflection fresnel factor", 1u << 3},
    {"Roughness factor", 1u << 4},         {"Refraction factor", 1u << 5},
    {"Shadow catcher factor", 1u << 6},    {"Specular color", 1u << 7},
    {"Specular exponent", 1u << 8},        {"Solid alpha multiplier", 1u << 9},
    {"Shadow alpha multiplier", 1u << 10}, {"Depth order bias", 1u << 11},
    {"Depth decal bias", 0x40000},         {"Shadow ray bias", 1u << 13},
    {"Self light", 1u << 14},              {"Diffuse color mix", 0x10000},
    {"Light group mask bits", 1u << 15},
};

// Glyphs of the current window drawn in the colour; four vertices each.
int glyphsInColor(ImGuiCol color) {
    const ImU32 wanted = ImGui::GetColorU32(color);
    int vertices = 0;
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) vertices += v.col == wanted;
    return vertices / 4;
}

int glyphsOf(const char* text) {
    int count = 0;
    for (; *text; text++) count += *text != ' ';
    return count;
}

struct MaterialEditor : ::testing::Test {
    test::ImGuiHarness imgui;
    PresetMaterialLibrary library;
    PresetMaterialEditor editor;
    LightPresetMap lights{{"lamp", {}}, {"torch", {}}};
    bool changed = false;
    int disabledGlyphs = 0;
    float endY = 0; // the cursor after the section

    MaterialEditor() {
        library.presetMap["m"];
        editor.selectedPresetName = "m";
    }
    PresetMaterial& preset() { return library.presetMap.at("m"); }
    void draw() {
        changed = editor.drawProperties(library, lights);
        disabledGlyphs = glyphsInColor(ImGuiCol_TextDisabled);
        endY = ImGui::GetCursorPosY();
    }
    std::string frame() {
        return imgui.frame([&] { draw(); });
    }
    std::string press(const std::vector<test::ImGuiHarness::IdPart>& path) {
        bool any = false;
        const std::string text = imgui.press(path, [&] {
            draw();
            any |= changed;
        });
        changed = any;
        return text;
    }
    // The light combo opened, then `entry` chosen in it.
    void choose(const char* entry) {
        press({"m", "Light preset"});
        bool any = false;
        imgui.pressIn("##Combo_00", {entry}, [&] {
            draw();
            any |= changed;
        });
        changed = any;
    }
};

TEST_F(MaterialEditor, NoAttributeShowsDisabledLabelsAndNoValues) {
    preset().description.enabledAttributes = 0;
    const std::string text = frame();
    int labelGlyphs = 0;
    size_t previous = 0; // the rows come in the table's order, not the bits'
    for (const Row& row : rows) {
        const size_t at = text.find(row.label);
        ASSERT_NE(at, std::string::npos) << row.label;
        EXPECT_GE(at, previous) << row.label;
        previous = at;
        labelGlyphs += glyphsOf(row.label);
    }
    EXPECT_EQ(disabledGlyphs, labelGlyphs);
    EXPECT_FALSE(test::contains(text, ".000")) << "no value widgets";
    EXPECT_TRUE(test::contains(text, "Light preset"));
    EXPECT_TRUE(test::contains(text, "Interpolation"));
    EXPECT_LT(text.find("Light group mask bits"), text.find("Light preset"));
    EXPECT_FALSE(changed);
}

TEST_F(MaterialEditor, EachRowSwitchesOnlyItsBitAndKeepsItsValue) {
    // Bits without a row stay as they are.
    const uint32_t kept = 0x1000 | 0x20000;
    int allGlyphs = 0;
    for (const Row& row : rows) allGlyphs += glyphsOf(row.label);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        MaterialDescription& d = preset().description;
        d.enabledAttributes = kept;
        d.depthDecalBias = 4.5f;
        d.diffuseColorMix = {0.1f, 0.2f, 0.3f, 0.4f};
        d.rspLightDiffuseMix = 0.7f;
        const MaterialDescription before = d;
        press({"m", row.label, ""});
        EXPECT_EQ(d.enabledAttributes, kept | row.mask);
        EXPECT_TRUE(changed);
        const std::string ticked = frame();
        EXPECT_EQ(disabledGlyphs, allGlyphs - glyphsOf(row.label));
        EXPECT_TRUE(test::contains(ticked, row.mask == 1u << 15 ? "0" : ".")) << "its value shows";

        press({"m", row.label, ""});
        EXPECT_EQ(d.enabledAttributes, kept);
        EXPECT_EQ(d, before) << "unticking keeps the value";
    }
}

TEST_F(MaterialEditor, ShownValuesAreThePresets) {
    MaterialDescription& d = preset().description;
    d.enabledAttributes = 0x40000 | 0x10000 | 1u << 7;
    d.depthDecalBias = 4.5f;
    d.specularColor = {0.25f, 0.5f, 0.75f};
    d.diffuseColorMix = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::string text = frame();
    for (const char* value : {"4.500", "0.250", "0.500", "0.750", "0.100", "0.200", "0.300", "0.400"}) {
        EXPECT_TRUE(test::contains(text, value)) << value;
    }
}

TEST_F(MaterialEditor, TheLightGroupMaskIsEditedAsASignedWord) {
    MaterialDescription& d = preset().description;
    d.enabledAttributes = 1u << 15;
    d.lightGroupMaskBits = 4294967295u;
    EXPECT_TRUE(test::contains(frame(), "-1"));
    press({"m", "Light group mask bits", "##value", "+"});
    EXPECT_EQ(d.lightGroupMaskBits, 0u);
    EXPECT_TRUE(changed);
    press({"m", "Light group mask bits", "##value", "-"});
    EXPECT_EQ(d.lightGroupMaskBits, 4294967295u);
}

TEST_F(MaterialEditor, LightRowsFollowTheLightPreset) {
    preset().lightScale = 3;
    preset().lightEnvColorTint = 0.5f;
    const std::string none = frame();
    EXPECT_FALSE(test::contains(none, "Light scale"));
    const float withoutRows = endY;

    choose("torch");
    EXPECT_EQ(preset().lightPresetName, "torch");
    EXPECT_TRUE(changed);
    const std::string shown = frame();
    for (const char* label : {"Light scale", "Light prim color tint", "Light prim alpha attenuation",
                              "Light env color tint", "Light env alpha attenuation", "3.000", "0.500"}) {
        EXPECT_TRUE(test::contains(shown, label)) << label;
    }
    EXPECT_GT(endY, withoutRows);

    // The popup's frame draws no rows after "Clear": the section ends where
    // it ends without a light preset.
    press({"m", "Light preset"});
    float clearedY = 0;
    imgui.pressIn("##Combo_00", {"Clear"}, [&] {
        draw();
        if (preset().lightPresetName.empty() && clearedY == 0) clearedY = endY;
    });
    EXPECT_EQ(preset().lightPresetName, "");
    EXPECT_EQ(clearedY, withoutRows);
    EXPECT_EQ(preset().lightScale, 3) << "the light values stay";
    EXPECT_EQ(preset().lightEnvColorTint, 0.5f);
}

TEST_F(MaterialEditor, AnEmptyLightTableOffersOnlyClear) {
    const auto comboHeight = [&] {
        press({"m", "Light preset"});
        frame();
        const float height = test::ImGuiHarness::findWindow("##Combo_00")->ContentSize.y;
        imgui.pressIn("##Combo_00", {"Clear"}, [&] { draw(); });
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
        return height;
    };
    const float twoEntries = comboHeight();
    lights.clear();
    const float clearOnly = comboHeight();
    EXPECT_FLOAT_EQ(clearOnly, ImGui::GetTextLineHeight());
    EXPECT_FLOAT_EQ(twoEntries - clearOnly, 2 * (ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y));
}

TEST_F(MaterialEditor, InterpolationAndAMissingSelection) {
    const float fullY = (frame(), endY);
    press({"m", "##enabled"});
    EXPECT_FALSE(preset().interpolationEnabled);
    EXPECT_TRUE(changed);

    for (const char* selection : {"gone", ""}) {
        editor.selectedPresetName = selection;
        const std::string text = frame();
        EXPECT_FALSE(test::contains(text, "Interpolation")) << selection;
        EXPECT_FALSE(changed);
        EXPECT_LT(endY, fullY);
    }
}

} // namespace material_editor_test
