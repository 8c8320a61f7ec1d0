// The draw-call preset editor: presets made from a draw call, the compared
// attributes and their values, the material choice, the presets with equal
// keys, and the match caches every change empties.
#include <gtest/gtest.h>

#include <string>

#include "imgui_harness.h"
#include "prism/preset_editors.h"

namespace drawcall_editor_test {

using namespace Prism;
using Path = std::vector<test::ImGuiHarness::IdPart>;

// Builds a key whose words all differ, so each can be found by its decimal text: combine 10 gives
// 10 and 11, and the fixed words read 3072, 524288 and 516. Slot 3 holds a marker that would stand
// out if the editor listed slots it should not.
PresetDrawCallQuery queryWith(uint64_t hash, uint32_t combine) {
    PresetDrawCallQuery query;
    query.tmemHashes[0] = hash;
    query.tmemHashes[3] = 987654321;
    query.combineL = combine;
    query.combineH = combine + 1;
    query.otherModeL = 0xC00;
    query.otherModeH = 0x80000;
    query.geometryMode = 0x204;
    return query;
}

// With the mask all ones each attribute is compared, so such a preset matches a call with exactly
// its key.
PresetDrawCall presetFor(const PresetDrawCallQuery& key, const char* material = "") {
    PresetDrawCall preset;
    preset.key = key;
    preset.mask = PresetDrawCallMask::allOnes();
    preset.materialPresetName = material;
    return preset;
}

struct DrawCallEditor : ::testing::Test {
    test::ImGuiHarness imgui;
    PresetDrawCallLibrary library;
    PresetDrawCallEditor editor;
    std::map<std::string, PresetMaterial> materials{{"gloss", {}}, {"matte", {}}};

    DrawCallEditor() {
        library.presetMap = {{"a", presetFor(queryWith(1, 10), "gloss")}, {"b", presetFor(queryWith(2, 20))}};
        // One frame up front, so that the list and its rows exist before a test presses anything
        // in them.
        frame();
    }
    void draw() {
        editor.drawList(library);
        editor.drawProperties(library, materials);
    }
    std::string frame() {
        return imgui.frame([&] { draw(); });
    }
    std::string press(const Path& path) {
        return imgui.press(path, [&] { draw(); });
    }
    std::string pressIn(const char* window, const Path& path) {
        return imgui.pressIn(window, path, [&] { draw(); });
    }
    // Fills the match caches as a submitted workload would.
    void match() {
        // The query is the key of preset "a" as the constructor sets it. A failed assertion here
        // ends only this helper; the calling test runs on with a failure recorded.
        library.matchDrawCall(queryWith(1, 10), materials);
        ASSERT_FALSE(library.queryResolvedMap.empty());
    }
    // True only when all four caches are empty. A false result therefore says that at least one
    // still holds something, not that each does.
    bool cachesEmpty() const {
        return library.queryResolvedMap.empty() && library.queryMaterialMap.empty() && library.materialList.empty() &&
               library.materialIndexMap.empty();
    }
};

TEST_F(DrawCallEditor, ADrawCallBecomesAPresetUnderAFreshName) {
    const PresetDrawCallQuery call = queryWith(0xABCDEF, 77);
    // An existing selection, so that the test can see it dropped. The name popup serves both
    // creating and renaming, and an empty selection is what makes it create.
    editor.selectedPresetName = "a";
    match();
    // Stores the key and asks for the popup; the popup itself opens while the next frame is drawn.
    editor.beginCreateFromDrawCall(call);
    EXPECT_EQ(editor.pendingPreset.key, call);
    EXPECT_EQ(editor.pendingPreset.mask, PresetDrawCallMask::allOnes());
    frame();
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    EXPECT_EQ(editor.selectedPresetName, "") << "the popup creates";
    EXPECT_FALSE(editor.openCreatePopup);
    // The caches go only when the library changes, which happens at OK.
    EXPECT_FALSE(cachesEmpty()) << "opening the popup changes nothing";

    editor.setTypedName("from call");
    pressIn("New preset name", {"OK"});
    PresetDrawCall expected;
    expected.key = call;
    expected.mask = PresetDrawCallMask::allOnes();
    EXPECT_EQ(library.presetMap.at("from call"), expected);
    EXPECT_TRUE(library.presetMap.at("from call").enabled);
    EXPECT_EQ(editor.selectedPresetName, "");
    EXPECT_EQ(editor.pendingPreset.key, PresetDrawCallQuery()) << "the pending key is used up";
    // Only the key returns to zero. The mask stays as the call set it and carries over to the next
    // new preset.
    EXPECT_EQ(editor.pendingPreset.mask, PresetDrawCallMask::allOnes());
    EXPECT_TRUE(cachesEmpty());
}

TEST_F(DrawCallEditor, CancelKeepsThePendingKeyForTheNextNewPreset) {
    const PresetDrawCallQuery first = queryWith(5, 50);
    const PresetDrawCallQuery second = queryWith(6, 60);
    editor.beginCreateFromDrawCall(first);
    editor.beginCreateFromDrawCall(second); // replaces the key before the popup is confirmed
    frame();
    // Cancel closes the popup but leaves the pending preset alone, so the key of the second call
    // is still waiting.
    pressIn("New preset name", {"Cancel"});
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_EQ(editor.pendingPreset.key, second);
    EXPECT_EQ(library.presetMap.size(), 2u);

    // The plain button uses whatever key is pending, here the one left by the cancelled popup.
    press({"New preset"});
    editor.setTypedName("later");
    pressIn("New preset name", {"OK"});
    EXPECT_EQ(library.presetMap.at("later").key, second);
    EXPECT_EQ(editor.pendingPreset.key, PresetDrawCallQuery());

    // Then a plain "New preset" has a zero key and the last call's mask.
    press({"New preset"});
    editor.setTypedName("plain");
    pressIn("New preset name", {"OK"});
    EXPECT_EQ(library.presetMap.at("plain").key, PresetDrawCallQuery());
    EXPECT_EQ(library.presetMap.at("plain").mask, PresetDrawCallMask::allOnes());
}

TEST_F(DrawCallEditor, ListChangesEmptyTheCachesAndSelectingDoesNot) {
    struct Case {
        const char* what;
        std::function<void()> act;
        bool clears;
    };
    // The cases run in order and build on each other: "press Rename" leaves open the popup that
    // "rename" confirms, and "open a deletion" the one that "confirm it" answers. Reordering them
    // breaks the later presses.
    const Case cases[] = {
        {"select a row", [&] { pressIn("##drawCallPresets", {"b", "b"}); }, false},
        {"toggle enabled", [&] { pressIn("##drawCallPresets", {"b", "##enabled"}); }, true},
        {"press Rename", [&] { pressIn("##drawCallPresets", {"a", "Rename##preset"}); }, true},
        {"rename", [&] {
             editor.setTypedName("renamed");
             pressIn("New preset name", {"OK"});
         }, true},
        {"open a deletion", [&] { pressIn("##drawCallPresets", {"b", "Delete##preset"}); }, false},
        {"confirm it", [&] { pressIn("Delete preset", {"OK##deletePopup"}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts "a" back after the rename took it away; while "a" exists, emplace leaves it as it
        // is.
        library.presetMap.emplace("a", presetFor(queryWith(1, 10), "gloss"));
        // Filled anew for each case, or an emptying by the case before would pass for one by this
        // case.
        match();
        c.act();
        EXPECT_EQ(cachesEmpty(), c.clears);
    }
    EXPECT_FALSE(library.presetMap.contains("b"));
    EXPECT_TRUE(library.presetMap.contains("renamed"));
    // A rename moves the whole preset to the new name, its material included.
    EXPECT_EQ(library.presetMap.at("renamed").materialPresetName, "gloss");
}

TEST_F(DrawCallEditor, ComparedAttributesAndTheirValues) {
    editor.selectedPresetName = "a";
    const std::string all = frame();
    // The numbers are the words of the key in decimal: 10 and 11 combine, 3072 and 524288 other
    // mode, 516 geometry mode.
    for (const char* shown : {"Texture hashes", "Combine", "Other mode", "Geometry mode", "Hash", "10", "11", "3072",
                              "524288", "516"}) {
        EXPECT_TRUE(test::contains(all, shown)) << shown;
    }
    EXPECT_FALSE(test::contains(all, "987654321")) << "slots past the second are not shown";

    struct Case {
        const char* label;
        uint64_t bit;
        const char* value; // hidden with the bit
    };
    // Each label stands for one bit of the attribute mask, and its value is one that shows only
    // while that bit is set; 11 is the second combine word of "a".
    for (const Case& c : {Case{"Texture hashes", 1u << 8, "Hash"}, Case{"Combine", 1u << 7, "11"},
                          Case{"Other mode", 1u << 9, "524288"}, Case{"Geometry mode", 1u << 11, "516"}}) {
        SCOPED_TRACE(c.label);
        PresetDrawCall& preset = library.presetMap.at("a");
        // All bits on again, so that the press clears a single bit and the one cleared by the case
        // before is back.
        preset.mask.attribute = ~0ull;
        match();
        press({"a", c.label, "##Checkbox"});
        EXPECT_EQ(preset.mask.attribute, ~c.bit);
        EXPECT_TRUE(cachesEmpty());
        // Read from a new frame, since the frame of the press may have drawn the value before the
        // bit changed.
        EXPECT_FALSE(test::contains(frame(), c.value));
        EXPECT_EQ(preset.mask.otherModeL, ~0u) << "the word masks are not edited";
        EXPECT_EQ(preset.key, queryWith(1, 10)) << "the compared values stay";
    }
}

TEST_F(DrawCallEditor, TheMaterialChoice) {
    editor.selectedPresetName = "a";
    match();
    press({"a", "Material preset"});
    // An open combo lists its choices in a popup window of its own, which ImGui names "##Combo_00"
    // at the first level, so the choice is pressed there and not in the editor.
    pressIn("##Combo_00", {"matte"});
    EXPECT_EQ(library.presetMap.at("a").materialPresetName, "matte");
    EXPECT_TRUE(cachesEmpty());

    // The first choice emptied the caches; without refilling them the last check would hold
    // whatever "Clear" did.
    match();
    press({"a", "Material preset"});
    pressIn("##Combo_00", {"Clear"});
    EXPECT_EQ(library.presetMap.at("a").materialPresetName, "");
    EXPECT_TRUE(cachesEmpty()) << "matched calls lose the material from the next workload on";
}

TEST_F(DrawCallEditor, PresetsWithEqualKeysListEachOther) {
    // Two hundred presets, p005 and p180 with one key; the list is too short
    // for all.
    library.presetMap.clear();
    for (int i = 0; i < 200; i++) {
        char name[8];
        // Three digits keep the order by name equal to the order by number, which puts p180 far
        // below p005 in the list.
        snprintf(name, sizeof name, "p%03d", i);
        // Hashes run from 100 to 299, so no two keys are equal until the lines below copy one.
        library.presetMap.emplace(name, presetFor(queryWith(100 + i, 1)));
    }
    library.presetMap.at("p180").key = library.presetMap.at("p005").key;
    library.presetMap.at("p180").mask.attribute = 0; // keys compare whole, whatever the masks
    // p006 differs from p005 in its last field only: not a duplicate.
    library.presetMap.at("p006").key = library.presetMap.at("p005").key;
    library.presetMap.at("p006").key.geometryMode ^= 0x10;
    editor.selectedPresetName = "p007";
    EXPECT_FALSE(test::contains(frame(), "Duplicate calls:"));

    editor.selectedPresetName = "p005";
    // List and properties are drawn in separate frames here. The text searched then comes from the
    // properties alone, and a row of the list cannot pass for a listed duplicate.
    imgui.frame([&] { editor.drawList(library); });
    const std::string text = imgui.frame([&] { editor.drawProperties(library, materials); });
    EXPECT_TRUE(test::contains(text, "Duplicate calls:"));
    EXPECT_TRUE(test::contains(text, "p180"));
    EXPECT_FALSE(test::contains(text, "p006"));

    ImGuiWindow* list = test::ImGuiHarness::findWindow("##drawCallPresets");
    ASSERT_NE(list, nullptr);
    // The list starts at the top, so a later offset above zero comes from choosing the duplicate.
    EXPECT_EQ(list->Scroll.y, 0);
    match();
    press({"p005", "p180"});
    EXPECT_EQ(editor.selectedPresetName, "p180");
    EXPECT_FALSE(cachesEmpty()) << "choosing a duplicate changes no preset";
    frame();
    EXPECT_FALSE(editor.scrollToSelected);
    // ImGui applies a scroll request when the window next begins, so the frame that uses up the
    // flag comes first and the new offset shows in this one.
    frame();
    EXPECT_GT(list->Scroll.y, 0) << "the list scrolled to the chosen row";

    // Once: a list scrolled back stays there.
    ImGui::SetScrollY(list, 0);
    // Two frames again: the first applies the scroll back to the top, and the second would show a
    // request that is still being repeated.
    frame();
    frame();
    EXPECT_EQ(list->Scroll.y, 0);
}

} // namespace drawcall_editor_test
