// Opening one mod from a folder, an archive file or an archive in memory,
// and handing it to the opened set.
#include "recomp/mods/context.h"
#include "recomp/mods/file_handles.h"
#include "recomp/mods/manifest.h"

namespace recomp::mods {

ModOpenError ModContext::open_mod_at_path(const std::filesystem::path& path, std::string& error_param,
                                          const std::vector<ModContentTypeId>& supported_content_types,
                                          bool requires_manifest) {
    ModManifest manifest;
    manifest.path = path;
    error_param.clear();

    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return ModOpenError::DoesNotExist;
    }
    ModOpenError error = ModOpenError::Good;
    if (std::filesystem::is_regular_file(status)) {
        auto archive = std::make_unique<ZipModFileHandle>(path, error);
        error_param = archive->open_problem();
        manifest.file_handle = std::move(archive);
    } else if (std::filesystem::is_directory(status)) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod_from_handle(std::move(manifest), error_param, supported_content_types, requires_manifest);
}

ModOpenError ModContext::open_embedded_mod(std::span<const uint8_t> bytes, std::string& error_param,
                                           const std::vector<ModContentTypeId>& supported_content_types,
                                           bool requires_manifest) {
    ModManifest manifest;
    ModOpenError error = ModOpenError::Good;
    manifest.file_handle = std::make_unique<ZipModFileHandle>(bytes, error);
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod_from_handle(std::move(manifest), error_param, supported_content_types, requires_manifest);
}

ModOpenError ModContext::open_mod_from_handle(ModManifest&& manifest, std::string& error_param,
                                              const std::vector<ModContentTypeId>& supported_content_types,
                                              bool requires_manifest) {
    std::shared_ptr<config::Config> config = create_mod_config();
    bool has_manifest = false;
    std::vector<char> manifest_bytes = manifest.file_handle->read_file("mod.json", has_manifest);
    if (has_manifest) {
        ModOpenError error = parse_mod_manifest(manifest, manifest_bytes, error_param, config.get());
        if (error != ModOpenError::Good) {
            return error;
        }
    } else if (const std::string& problem = manifest.file_handle->read_problem(); !problem.empty()) {
        // A manifest that is there and cannot be read is told as such, not
        // as missing.
        error_param = "mod.json: " + problem;
        return ModOpenError::FileReadError;
    } else if (requires_manifest) {
        return ModOpenError::MissingManifest;
    } else {
        // A container that needs no manifest (a texture pack, say) is named
        // after its file and fits every game.
        ModManifest made_up;
        made_up.path = std::move(manifest.path);
        made_up.file_handle = std::move(manifest.file_handle);
        manifest = std::move(made_up);
        for (const auto& [game_id, game_index] : mod_game_ids) {
            manifest.game_ids.push_back(game_id);
        }
        NameFromFile name = mod_name_from_file(manifest.path);
        manifest.mod_id = std::move(name.mod_id);
        manifest.display_name = std::move(name.display_name);
        manifest.authors = {"Unknown"};
        manifest.minimum_recomp_version = {0, 0, 0, ""};
        manifest.version = {0, 0, 0, ""};
        manifest.enabled_by_default = true;
    }

    std::vector<ModContentTypeId> present;
    auto detect = [&](ModContentTypeId type) {
        if (type < content_types.size() && manifest.file_handle->file_exists(content_types[type].content_filename)) {
            present.push_back(type);
        }
    };
    if (supported_content_types.empty()) {
        for (ModContentTypeId type = 0; type < content_types.size(); type++) {
            detect(type);
        }
    } else {
        for (ModContentTypeId type : supported_content_types) {
            detect(type);
        }
    }
    // A container without a manifest is a mod only through its content (a
    // texture pack's "prism.json"): one holding none is refused, and so is
    // content its type's check refuses. Both are refused before the mod
    // claims its id, so they never keep a good mod of the same id out.
    if (!has_manifest && !supported_content_types.empty() && present.empty()) {
        for (ModContentTypeId type : supported_content_types) {
            if (type < content_types.size()) {
                error_param += (error_param.empty() ? "" : ", ") + content_types[type].content_filename;
            }
        }
        return ModOpenError::MissingContent;
    }
    for (ModContentTypeId type : present) {
        if (content_types[type].check) {
            std::string reason;
            const ModOpenError refused = content_types[type].check(*manifest.file_handle, reason);
            if (refused != ModOpenError::Good) {
                error_param = content_types[type].content_filename + ": " + reason;
                return refused;
            }
        }
    }

    {
        std::lock_guard lock{mod_ops_mutex};
        if (!mod_ids.insert(manifest.mod_id).second) {
            error_param = manifest.mod_id;
            return ModOpenError::DuplicateMod;
        }
    }

    std::vector<size_t> game_indices;
    for (const std::string& game_id : manifest.game_ids) {
        auto game = mod_game_ids.find(game_id);
        if (game == mod_game_ids.end()) {
            error_param = game_id;
            return ModOpenError::DifferentGame;
        }
        game_indices.push_back(game->second);
    }

    config->set_id(manifest.mod_id);
    config->set_mod_version(manifest.version.to_string());
    // A missing or foreign file leaves the defaults.
    parse_mod_config_storage(manifest.mod_id, *config);

    bool has_thumbnail = false;
    std::vector<char> thumbnail = manifest.file_handle->read_file("thumb.dds", has_thumbnail);
    if (!has_thumbnail) {
        thumbnail = manifest.file_handle->read_file("thumb.png", has_thumbnail);
    }

    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(present),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

} // namespace recomp::mods
