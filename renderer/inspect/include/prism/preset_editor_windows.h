#pragma once
// Where the preset editors are shown: a window per library, each opened by a
// check box of the developer's panel. A window holds its editor's list and,
// beside it, the selected preset's properties.
#include "prism/preset_editors.h"

namespace Prism {

struct PresetEditorWindows {
    bool sceneShown = false;
    bool materialShown = false;
    bool drawCallShown = false;

    // "Scene presets", "Material presets" and "Draw call library".
    void drawToggles();
};

// Each window is drawn while `shown` is set; its close button clears it.
void drawScenePresetWindow(bool& shown, PresetSceneEditor& editor, PresetSceneLibrary& library);

// Keeps the draw-call library's copies of the material presets in step: an
// edited preset overwrites its copy, and a change of the list (a preset
// added, renamed, removed or loaded) empties the match caches.
void drawMaterialPresetWindow(bool& shown, PresetMaterialEditor& editor, PresetMaterialLibrary& library,
                              const LightPresetMap& lightPresets, PresetDrawCallLibrary& drawCallPresets);

// Titled with the editor's `libraryWindowName`.
void drawDrawCallPresetWindow(bool& shown, PresetDrawCallEditor& editor, PresetDrawCallLibrary& library,
                              const PresetMaterialLibrary& materialPresets);

} // namespace Prism
