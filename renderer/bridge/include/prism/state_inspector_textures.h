#pragma once
// The "Textures" tab of the State's panel: the loaded replacement packs,
// the database controls of a pack loaded as one folder, pack loading and
// texture dumping. What the tab asks of the texture cache is gathered during
// the frame and applied once the inspector's frame has ended.
#include <optional>
#include <vector>

#include "prism/packs/replacement_database.h"
#include "prism/texture_map.h"

namespace Prism {

struct Application;
class TextureCache;

struct TexturePackEdits {
    bool unload = false;
    std::optional<std::vector<ReplacementSource>> load; // replaces every loaded pack
    std::optional<ReplacementShift> defaultShift;
    std::optional<ReplacementOperation> defaultOperation;
    bool removeUnusedEntries = false;
    bool save = false;
};

void drawTexturesTab(Application& app, TexturePackEdits& edits);

// In this order: unload, load, the two defaults, remove unused entries,
// save. The database edits reach only a pack loaded as one folder.
void applyTexturePackEdits(TextureCache& cache, const TexturePackEdits& edits);

} // namespace Prism
