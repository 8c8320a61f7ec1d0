#include "hostui/texture_pack_sets.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace hostui::renderer {

namespace {

// Whether the prompt pack's folder is there. A file-system error other than
// a missing path is reported in one line and counts as no folder, so a bad
// path never stops the drain.
bool is_prompt_folder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const bool directory = std::filesystem::is_directory(folder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        std::fprintf(stderr, "Cannot check the button-prompt texture pack folder %s: %s\n", folder.string().c_str(),
                     error.message().c_str());
    return directory && !error;
}

} // namespace

std::optional<std::vector<Prism::ReplacementSource>> TexturePackSets::apply(
    const std::vector<TexturePackAction>& actions, TexturePackSources& sources) {
    if (actions.empty()) return std::nullopt;
    for (const TexturePackAction& action : actions) {
        switch (action.kind) {
        case TexturePackActionKind::Enable: enabled_.insert(action.mod_id); break;
        case TexturePackActionKind::Disable: enabled_.erase(action.mod_id); break;
        case TexturePackActionKind::SecondaryEnable: secondary_disabled_.erase(action.mod_id); break;
        case TexturePackActionKind::SecondaryDisable: secondary_disabled_.insert(action.mod_id); break;
        case TexturePackActionKind::Update: break;
        }
    }

    struct Pack {
        uint64_t position; // an unknown mod (-1) sorts before every known one
        std::string mod_id;
    };
    std::vector<Pack> packs;
    for (const std::string& id : enabled_)
        if (!secondary_disabled_.contains(id)) packs.push_back({uint64_t(sources.mod_order_index(id)), id});
    std::sort(packs.begin(), packs.end(), [](const Pack& a, const Pack& b) { return a.position > b.position; });

    std::vector<Prism::ReplacementSource> list;
    const std::filesystem::path prompt = sources.prompt_pack_folder();
    if (is_prompt_folder(prompt)) list.push_back({prompt, ""});
    for (const Pack& pack : packs) list.push_back({sources.mod_folder(pack.mod_id), ""});
    return list;
}

} // namespace hostui::renderer
