// The list, toolbar and popups the three preset editors share: the
// operations on their own, the same operations pressed through the drawn
// list and popups, and loading and saving through the file picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "imgui_harness.h"
#include "prism/preset_editor_windows.h"
#include "prism/preset_editors.h"
#include "scene_presets.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"

namespace preset_editor_test {

using namespace Prism;
using Path = std::vector<test::ImGuiHarness::IdPart>;
using test::sceneWithExposure;

template <typename Library>
std::vector<std::string> namesOf(const Library& library) {
    std::vector<std::string> names;
    for (const auto& entry : library.presetMap) names.push_back(entry.first);
    return names;
}

bool popupOpen() { return GImGui->OpenPopupStack.Size > 0; }

TEST(PresetEditorOperations, CreateRenameAndDelete) {
    enum class Op { Rename, Create, Delete };
    struct Case {
        const char* what;
        std::string selected;
        Op op;
        std::string name; // typed, or the one deleted
        bool changed;
        std::vector<std::string> names;
        std::string selectedAfter;
    };
    const Case cases[] = {
        {"rename to its own name", "a", Op::Rename, "a", false, {"a", "b"}, "a"},
        {"rename to a taken name", "a", Op::Rename, "b", false, {"a", "b"}, "a"},
        {"rename to nothing", "a", Op::Rename, "", false, {"a", "b"}, "a"},
        {"rename to a fresh name", "a", Op::Rename, "c", true, {"b", "c"}, "c"},
        {"create under a fresh name", "a", Op::Create, "n", true, {"a", "b", "n"}, ""},
        {"create under a taken name", "", Op::Create, "b", false, {"a", "b"}, ""},
        {"delete the selected preset", "a", Op::Delete, "a", true, {"b"}, ""},
        {"delete another preset", "a", Op::Delete, "b", true, {"a"}, "a"},
        {"delete a preset already gone", "a", Op::Delete, "z", true, {"a", "b"}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetSceneLibrary library;
        library.presetMap = {{"a", sceneWithExposure(1)}, {"b", sceneWithExposure(2)}};
        PresetSceneEditor editor;
        editor.selectedPresetName = c.selected;
        bool changed = false;
        switch (c.op) {
            case Op::Rename:
                editor.beginRename(c.selected);
                EXPECT_TRUE(editor.openNewPresetPopup);
                editor.setTypedName(c.name);
                changed = editor.confirmName(library, PresetScene());
                break;
            case Op::Create:
                editor.beginCreate();
                EXPECT_EQ(editor.selectedPresetName, "");
                editor.setTypedName(c.name);
                changed = editor.confirmName(library, sceneWithExposure(7));
                break;
            case Op::Delete:
                editor.confirmDeletion(c.name);
                EXPECT_EQ(library.presetMap.size(), 2u) << "a confirmed deletion waits for the toolbar";
                changed = editor.applyPendingDeletion(library);
                EXPECT_EQ(editor.pendingDeleteName, "");
                break;
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(namesOf(library), c.names);
        EXPECT_EQ(editor.selectedPresetName, c.selectedAfter);
    }
}

TEST(PresetEditorOperations, MovedAndCreatedPresetsKeepTheirValues) {
    PresetSceneLibrary library;
    PresetScene disabled = sceneWithExposure(3);
    disabled.enabled = false;
    library.presetMap = {{"a", disabled}};
    PresetSceneEditor editor;
    editor.beginRename("a");
    editor.setTypedName("moved");
    editor.confirmName(library, PresetScene());
    EXPECT_EQ(library.presetMap.at("moved"), disabled);

    editor.beginCreate();
    editor.setTypedName("new");
    editor.confirmName(library, sceneWithExposure(9));
    EXPECT_EQ(library.presetMap.at("new"), sceneWithExposure(9));

    // Renaming a selection the library lost moves nothing but follows the name.
    editor.selectedPresetName = "lost";
    editor.setTypedName("found");
    EXPECT_TRUE(editor.confirmName(library, PresetScene()));
    EXPECT_EQ(namesOf(library), (std::vector<std::string>{"moved", "new"}));
    EXPECT_EQ(editor.selectedPresetName, "found");
}

TEST(PresetEditorOperations, NameChecks) {
    struct Case {
        std::string selected;
        std::string typed;
        PresetNameCheck check;
        const char* refusal;
    };
    const Case cases[] = {
        {"a", "a", {false, false, false}, nullptr},
        {"a", "b", {true, true, false}, "That name is already being used."},
        {"a", "c", {true, false, false}, nullptr},
        {"a", "", {true, false, true}, "Please enter a valid name."},
        {"", "", {false, false, true}, "Please enter a valid name."},
        {"", "b", {true, true, false}, "That name is already being used."},
    };
    PresetSceneLibrary library;
    library.presetMap = {{"a", {}}, {"b", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected + " -> " + c.typed);
        PresetSceneEditor editor;
        editor.selectedPresetName = c.selected;
        editor.setTypedName(c.typed);
        const PresetNameCheck check = editor.checkTypedName(library);
        EXPECT_EQ(check.differs, c.check.differs);
        EXPECT_EQ(check.taken, c.check.taken);
        EXPECT_EQ(check.empty, c.check.empty);
        EXPECT_EQ(check.confirmable(), c.refusal == nullptr);
        EXPECT_STREQ(check.refusal(), c.refusal);
    }
}

TEST(PresetEditorOperations, LongNamesAreCutBetweenCharacters) {
    PresetSceneEditor editor;
    // 254 bytes, then a two-byte character that does not fit.
    const std::string name = std::string(254, 'x') + "\xC3\xA9" + "tail";
    editor.beginRename(name);
    EXPECT_EQ(editor.typedName(), std::string(254, 'x'));
    editor.setTypedName(std::string(255, 'y') + "z");
    EXPECT_EQ(editor.typedName(), std::string(255, 'y'));
    editor.setTypedName("\xE2\x82\xAC");
    EXPECT_EQ(editor.typedName(), "\xE2\x82\xAC");
}

// The scene editor's list and toolbar in the harness window.
struct PresetEditorOperationsDrawn : ::testing::Test {
    test::ImGuiHarness imgui;
    PresetSceneLibrary library;
    PresetSceneEditor editor;

    PresetEditorOperationsDrawn() {
        library.presetMap = {{"a", sceneWithExposure(1)}, {"b", sceneWithExposure(2)}, {"c", sceneWithExposure(3)}};
        frame();
    }
    void draw() { editor.drawList(library); }
    std::string frame() {
        return imgui.frame([&] { draw(); });
    }
    std::string pressRow(const char* name, const char* item) {
        return imgui.pressIn("##scenePresets", {name, item}, [&] { draw(); });
    }
    std::string pressIn(const char* window, const char* item) {
        return imgui.pressIn(window, {item}, [&] { draw(); });
    }
};

TEST_F(PresetEditorOperationsDrawn, TheNamePopupRefusesEmptyAndTakenNames) {
    pressRow("a", "Rename##preset");
    EXPECT_TRUE(popupOpen());
    EXPECT_EQ(editor.selectedPresetName, "a");
    EXPECT_EQ(editor.typedName(), "a");

    // A click on OK, below the name input, while the name cannot be taken.
    const auto clickOk = [&] {
        const ImGuiWindow* popup = ImGui::FindWindowByName("New preset name");
        const ImVec2 start = popup->DC.CursorStartPos;
        const ImGuiStyle& style = ImGui::GetStyle();
        imgui.click(start.x + 8, start.y + ImGui::GetFrameHeight() + style.ItemSpacing.y + 4, [&] { draw(); });
    };
    for (const char* refused : {"b", ""}) {
        editor.setTypedName(refused);
        frame();
        clickOk();
        EXPECT_TRUE(popupOpen()) << "OK is disabled for '" << refused << "'";
        EXPECT_EQ(library.presetMap.at("a"), sceneWithExposure(1));
    }
    // Its own name is no change and closes the popup.
    editor.setTypedName("a");
    frame();
    clickOk();
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(namesOf(library), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PresetEditorOperationsDrawn, RenameAndCancel) {
    pressRow("b", "Rename##preset");
    editor.setTypedName("renamed");
    pressIn("New preset name", "Cancel");
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(namesOf(library), (std::vector<std::string>{"a", "b", "c"}));

    pressRow("b", "Rename##preset");
    editor.setTypedName("renamed");
    pressIn("New preset name", "OK");
    EXPECT_EQ(namesOf(library), (std::vector<std::string>{"a", "c", "renamed"}));
    EXPECT_EQ(library.presetMap.at("renamed"), sceneWithExposure(2));
    EXPECT_EQ(editor.selectedPresetName, "renamed");
}

TEST_F(PresetEditorOperationsDrawn, NewPresetCopiesTheSceneDefaultsUnselected) {
    editor.selectedPresetName = "a";
    imgui.press({"New preset"}, [&] { draw(); });
    EXPECT_TRUE(popupOpen());
    EXPECT_EQ(editor.selectedPresetName, "");
    EXPECT_EQ(editor.typedName(), "");
    editor.setTypedName("fresh");
    pressIn("New preset name", "OK");
    EXPECT_EQ(library.presetMap.at("fresh"), PresetScene());
    EXPECT_TRUE(library.presetMap.at("fresh").enabled);
    EXPECT_EQ(editor.selectedPresetName, "");
}

TEST_F(PresetEditorOperationsDrawn, DeletionsAndSelection) {
    struct Case {
        const char* selected;
        const char* deleted;
        const char* selectedAfter;
    };
    for (const Case& c : {Case{"b", "b", ""}, Case{"a", "c", "a"}}) {
        SCOPED_TRACE(c.deleted);
        library.presetMap = {{"a", {}}, {"b", {}}, {"c", {}}};
        editor.selectedPresetName = c.selected;
        frame();
        pressRow(c.deleted, "Delete##preset");
        EXPECT_TRUE(popupOpen());
        // The row's popup lives in the row's scope: the other rows have none open.
        EXPECT_TRUE(ImGui::IsPopupOpen(test::ImGuiHarness::idIn("##scenePresets", {c.deleted, "Delete preset"}),
                                       ImGuiPopupFlags_None));
        pressIn("Delete preset", "OK##deletePopup");
        EXPECT_FALSE(library.presetMap.contains(c.deleted));
        EXPECT_EQ(library.presetMap.size(), 2u);
        EXPECT_EQ(editor.selectedPresetName, c.selectedAfter);
        EXPECT_EQ(editor.pendingDeleteName, "");
    }
    pressRow("a", "Delete##preset");
    pressIn("Delete preset", "Cancel##deletePopup");
    EXPECT_FALSE(popupOpen());
    EXPECT_TRUE(library.presetMap.contains("a"));
}

TEST_F(PresetEditorOperationsDrawn, RowsToggleAndSelect) {
    pressRow("b", "##enabled");
    EXPECT_FALSE(library.presetMap.at("b").enabled);
    EXPECT_TRUE(library.presetMap.at("a").enabled);
    pressRow("c", "c");
    EXPECT_EQ(editor.selectedPresetName, "c");
}

TEST_F(PresetEditorOperationsDrawn, PropertiesFollowEstimateAmbient) {
    editor.selectedPresetName = "a";
    const auto properties = [&] { return imgui.frame([&] { editor.drawProperties(library); }); };
    const std::string estimating = properties();
    EXPECT_TRUE(test::contains(estimating, "Ambient Intensity"));
    EXPECT_FALSE(test::contains(estimating, "Ambient Base Color"));
    EXPECT_TRUE(test::contains(estimating, "Eye Adaption Update Time"));
    imgui.press({"a", "Estimate Ambient"}, [&] { editor.drawProperties(library); });
    EXPECT_FALSE(library.presetMap.at("a").estimateAmbientLight);
    const std::string fixed = properties();
    EXPECT_FALSE(test::contains(fixed, "Ambient Intensity"));
    EXPECT_TRUE(test::contains(fixed, "Ambient Base Color"));
    EXPECT_TRUE(test::contains(fixed, "Ambient No GI Color"));

    editor.selectedPresetName = "gone";
    EXPECT_FALSE(test::contains(properties(), "Exposure"));
}

// Loading and saving through the scripted picker.
struct PresetEditorFiles : ::testing::Test {
    test::ImGuiHarness imgui;
    test::ScriptedPicker picker;
    test::TempFolder folder;
    PresetSceneLibrary library;
    PresetSceneEditor editor;
    bool toolbarResult = false;

    PresetEditorFiles() { library.presetMap = {{"unsaved", sceneWithExposure(5)}}; }

    void draw() { toolbarResult = editor.drawToolbar(library, PresetScene()); }
    // Presses the button with the picker answering `reply`; returns what went
    // to standard error.
    std::string press(const char* button, const std::string& reply, int status = 0) {
        picker.script(platform::FileDialogTool::zenity, reply, status);
        imgui.frame([&] { draw(); });
        testing::internal::CaptureStderr();
        bool pressed = false;
        imgui.press({button}, [&] {
            draw();
            pressed |= toolbarResult;
        });
        toolbarResult = pressed;
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PresetEditorFiles, CancelledDialogsChangeNothing) {
    for (const char* button : {"Load library", "Save library"}) {
        SCOPED_TRACE(button);
        editor.libraryPath = "earlier.json";
        EXPECT_EQ(press(button, "", 1), "");
        EXPECT_FALSE(toolbarResult);
        EXPECT_EQ(editor.libraryPath, "");
        EXPECT_EQ(namesOf(library), std::vector<std::string>{"unsaved"});
        EXPECT_EQ(picker.runs(), 1 + (std::string(button) == "Save library"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(PresetEditorFiles, TheDialogsOfferJson) {
    press("Load library", "", 1);
    const std::vector<std::string> arguments = picker.arguments();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--file-filter=JSON | *.json *.JSON"), arguments.end());
}

TEST_F(PresetEditorFiles, LoadReplacesTheLibraryOnlyWhenTheFileReads) {
    struct Case {
        const char* what;
        const char* file; // nullptr: no file
        std::vector<std::string> names;
        const char* message;
    };
    const Case cases[] = {
        {"presets", R"({"presets": [{"name": "x", "tonemapExposure": 1}, {"name": "y"}]})", {"x", "y"}, ""},
        {"no presets", R"({"presets": []})", {}, ""},
        {"missing", nullptr, {"unsaved"}, "Unable to open file at "},
        {"malformed", R"({"presets": [{"name": )", {"unsaved"}, "JSON parsing error: "},
        {"wrong shape", R"({"presets": [{"name": "x", "enabled": 3}]})", {"unsaved"}, "JSON parsing error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.presetMap = {{"unsaved", sceneWithExposure(5)}};
        const std::filesystem::path file = folder / (std::string(c.what) + ".json");
        if (c.file) test::write_text(file, c.file);
        const std::string printed = press("Load library", file.string());
        EXPECT_TRUE(toolbarResult);
        EXPECT_EQ(editor.libraryPath, file);
        EXPECT_EQ(namesOf(library), c.names);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(printed.rfind(c.message, 0), 0u) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        }
    }
}

TEST_F(PresetEditorFiles, SavedLibraryLoadsBack) {
    library.presetMap.emplace("second", sceneWithExposure(6));
    const std::filesystem::path file = folder / "scenes.json";
    EXPECT_EQ(press("Save library", file.string()), "");
    EXPECT_TRUE(toolbarResult);
    const PresetSceneLibrary saved = library;
    library.presetMap.clear();
    press("Load library", file.string());
    EXPECT_EQ(library.presetMap, saved.presetMap);

    const std::string printed = press("Save library", (folder / "missing" / "x.json").string());
    EXPECT_EQ(printed.rfind("Unable to save file to ", 0), 0u) << printed;
    EXPECT_EQ(library.presetMap, saved.presetMap);
}

TEST_F(PresetEditorFiles, ASelectionShowsAgainWhenTheLoadedLibraryHasIt) {
    const std::filesystem::path file = folder / "other.json";
    test::write_text(file, R"({"presets": [{"name": "kept"}]})");
    editor.selectedPresetName = "kept";
    library.presetMap = {{"kept", sceneWithExposure(1)}, {"dropped", {}}};
    press("Load library", file.string());
    EXPECT_EQ(editor.selectedPresetName, "kept");
    EXPECT_EQ(namesOf(library), std::vector<std::string>{"kept"});
    EXPECT_FALSE(library.presetMap.at("kept").enabled) << "the file's preset, not the old one";
}

// Three frames of each editor with three presets, each with properties.
TEST(PresetEditorOperationsSmoke, EditorsDrawBalancedFrames) {
    test::ImGuiHarness imgui;
    PresetSceneLibrary scenes;
    PresetMaterialLibrary materials;
    PresetDrawCallLibrary drawCalls;
    for (const char* name : {"one", "two", "three"}) {
        scenes.presetMap[name];
        materials.presetMap[name].lightPresetName = "lamp";
        drawCalls.presetMap[name].mask = PresetDrawCallMask::allOnes();
    }
    LightPresetMap lights{{"lamp", {}}};
    PresetSceneEditor sceneEditor;
    PresetMaterialEditor materialEditor;
    PresetDrawCallEditor drawCallEditor;
    sceneEditor.selectedPresetName = materialEditor.selectedPresetName = drawCallEditor.selectedPresetName = "two";
    for (int frame = 0; frame < 3; frame++) {
        const std::string text = imgui.frame([&] {
            sceneEditor.drawList(scenes);
            sceneEditor.drawProperties(scenes);
            materialEditor.drawList(materials);
            materialEditor.drawProperties(materials, lights);
            drawCallEditor.drawList(drawCalls);
            drawCallEditor.drawProperties(drawCalls, materials.presetMap);
        });
        for (const char* shown : {"three", "Exposure", "Light scale", "Geometry mode", "Duplicate calls:"}) {
            EXPECT_TRUE(test::contains(text, shown)) << shown;
        }
    }
}

TEST(PresetEditorOperationsSmoke, WindowsOpenFromTheirToggles) {
    test::ImGuiHarness imgui;
    PresetEditorWindows windows;
    PresetSceneLibrary scenes;
    PresetMaterialLibrary materials;
    PresetDrawCallLibrary drawCalls;
    PresetSceneEditor sceneEditor;
    PresetMaterialEditor materialEditor;
    PresetDrawCallEditor drawCallEditor;
    const LightPresetMap lights;
    const auto draw = [&] { windows.drawToggles(); };
    const auto editorWindows = [&] {
        drawScenePresetWindow(windows.sceneShown, sceneEditor, scenes);
        drawMaterialPresetWindow(windows.materialShown, materialEditor, materials, lights, drawCalls);
        drawDrawCallPresetWindow(windows.drawCallShown, drawCallEditor, drawCalls, materials);
    };
    imgui.frame(draw, editorWindows);
    for (const char* title : {"Scene presets", "Material presets", "Draw call library"}) {
        EXPECT_EQ(ImGui::FindWindowByName(title), nullptr) << title;
        imgui.press({title}, draw, editorWindows);
        imgui.frame(draw, editorWindows);
        ImGuiWindow* window = ImGui::FindWindowByName(title);
        ASSERT_NE(window, nullptr) << title;
        EXPECT_TRUE(window->Active) << title;
    }
    EXPECT_TRUE(windows.sceneShown && windows.materialShown && windows.drawCallShown);

    // "Create draw call mod" brings the collapsed, hidden window forward.
    imgui.frame(draw, [&] {
        editorWindows();
        ImGui::SetWindowCollapsed("Draw call library", true);
        ImGui::SetWindowFocus("Scene presets");
    });
    imgui.frame(draw, editorWindows);
    ASSERT_TRUE(ImGui::FindWindowByName("Draw call library")->Collapsed);
    imgui.frame(draw, [&] {
        drawCallEditor.beginCreateFromDrawCall(PresetDrawCallQuery());
        ASSERT_NE(GImGui->NavWindow, nullptr);
        EXPECT_STREQ(GImGui->NavWindow->Name, "Draw call library");
        EXPECT_FALSE(ImGui::FindWindowByName("Draw call library")->Collapsed);
        editorWindows();
    });
    EXPECT_TRUE(popupOpen()) << "the window's list opened the name popup";
}

} // namespace preset_editor_test
