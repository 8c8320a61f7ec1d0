#pragma once
// The renderer's view of which mods' texture packs are on, kept from the
// queued actions, and the ordered list of pack sources it hands the texture
// cache after every drain that took something.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostui/texture_pack_actions.h"
#include "prism/texture_map.h"

namespace hostui::renderer {

// What building the list asks of the mod loader and the host.
class TexturePackSources {
public:
    virtual ~TexturePackSources() = default;
    // The mod's load-order position; -1 for a mod the loader does not know.
    virtual int64_t mod_order_index(const std::string& mod_id) = 0;
    // The mod's folder or archive; empty for an unknown mod.
    virtual std::filesystem::path mod_folder(const std::string& mod_id) = 0;
    // The host's generated button-prompt pack; empty when it has none.
    virtual std::filesystem::path prompt_pack_folder() = 0;
};

class TexturePackSets {
public:
    // Applies the actions in order. Without actions the result is empty and
    // the cache is to be left alone; otherwise it is the whole list of
    // sources (an empty list clears the cache): the prompt pack first, then
    // the packs that are enabled and not switched off by their mod, the
    // latest in the load order first.
    std::optional<std::vector<Prism::ReplacementSource>> apply(const std::vector<TexturePackAction>& actions,
                                                               TexturePackSources& sources);

    const std::unordered_set<std::string>& enabled() const { return enabled_; }
    const std::unordered_set<std::string>& secondaryDisabled() const { return secondary_disabled_; }

private:
    std::unordered_set<std::string> enabled_;
    std::unordered_set<std::string> secondary_disabled_;
};

} // namespace hostui::renderer
