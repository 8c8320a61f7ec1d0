/*
 * Keeps the set of opened mods, the registries of games, content types and containers, and the
 * record of which mods are enabled. An opened mod is known by its index in opened_mods, and the
 * lookups by id and file name lead to that index. Enabling a mod also enables the dependencies it
 * requires, tracked in a set of their own, and calls the content handlers when a game is running.
 * Changes to the enabled set and to option values are put on a queue for a save thread that the
 * constructor starts and the destructor joins. mod_ops_mutex guards changes to the opened and
 * enabled mods, while mod_config_storage_mutex guards option values.
 */
#include "recomp/mods/context.h"
#include "platform/thread.h"

#include <algorithm>

namespace recomp::mods {

// The values fill ModDetails by position, so their order here must follow its declaration. The
// result holds no pointer to the handle's own position in opened_mods.
ModDetails ModHandle::get_details() const {
    return {manifest.mod_id,         manifest.display_name, manifest.description,
            manifest.short_description, manifest.version,   manifest.authors,
            manifest.dependencies,   runtime_toggleable,    manifest.enabled_by_default,
            manifest.custom_gamemode};
}

ModContext::ModContext(std::chrono::milliseconds save_delay)
    : empty_config(create_mod_config()), save_delay(save_delay) {
    // Both built-in content types refuse toggling at runtime, so a mod that holds either one can
    // only be switched while no game runs.
    mod_syms_content_type = register_content_type({"mod_syms.bin", false, on_code_mod_enabled, {}, {}, {}});
    rom_patch_content_type = register_content_type({"patch.bps", false, {}, {}, {}, {}});
    register_container_type("nrm", {}, true);
    // The thread may begin running save_loop on this object at once, so it is started after the
    // members and registries are set up.
    mod_config_thread = platform::start_needed_thread("mod settings save thread", [this] { save_loop(); });
}

ModContext::~ModContext() {
    // The end entry is queued before the join, which waits for the thread to finish. The thread
    // works on this object, so it has to be gone before the members are destroyed.
    queue_save(ModConfigQueueEnd{});
    mod_config_thread.join();
}

// ---------------------------------------------------------------------------
// Registries

void ModContext::register_game(const std::string& mod_game_id) {
    // The index is the number of games known so far: the first gets 0, the second 1. Registering
    // an id again changes nothing and uses up no number.
    mod_game_ids.emplace(mod_game_id, mod_game_ids.size());
}

ModContentTypeId ModContext::register_content_type(const ModContentType& type) {
    content_types.push_back(type);
    // The id is the position in content_types, so entries must not be removed or reordered once
    // ids have been handed out.
    return content_types.size() - 1;
}

// Refuses types that are not registered yet, so content types come first. The extension is given
// without its dot and stored with it: "nrm" becomes ".nrm", while "tar.gz" is refused. It also
// returns false for an extension already taken, and the earlier entry stays.
bool ModContext::register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& types,
                                         bool requires_manifest, const std::string& kind_name) {
    for (ModContentTypeId type : types) {
        if (type >= content_types.size()) {
            return false;
        }
    }
    if (extension.find('.') != std::string::npos) {
        return false;
    }
    return container_types.emplace("." + extension, ModContainerType{types, requires_manifest, kind_name}).second;
}

bool ModContext::is_content_runtime_toggleable(ModContentTypeId type) const {
    return type < content_types.size() && content_types[type].allow_runtime_toggle;
}

void ModContext::add_blocked_mod(const std::string& mod_id, BlockReason reason, const Version& version) {
    // A second call for the same id replaces the earlier block, and one with NotBlocked lifts it,
    // as is_mod_blocked treats that reason like no entry.
    blocked_mods[mod_id] = {reason, version};
}

void ModContext::register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes) {
    embedded_mod_bytes.emplace(mod_id, bytes);
}

void ModContext::set_mods_config_path(const std::filesystem::path& path) {
    std::lock_guard lock{mod_ops_mutex};
    mods_config_path = path;
}

void ModContext::set_mod_config_directory(const std::filesystem::path& path) {
    std::lock_guard lock{mod_ops_mutex};
    mod_config_directory = path;
}

// ---------------------------------------------------------------------------
// The opened set

void ModContext::add_opened_mod(ModManifest&& manifest, std::shared_ptr<config::Config> config,
                                std::vector<size_t> game_indices, std::vector<ModContentTypeId> types,
                                std::vector<char> thumbnail) {
    std::lock_guard lock{mod_ops_mutex};
    // The index is taken before the handle is added, so it is the position the new handle will
    // have. The lookups are filled from the manifest before it is moved into the handle, since its
    // id and path may be gone afterwards.
    size_t index = opened_mods.size();
    opened_mods_by_id[manifest.mod_id] = index;
    // Only the last part of the path is the key, so of two mods with the same file name the one
    // added later is found. The id lookup above replaces in the same way.
    opened_mods_by_filename[manifest.path.filename()] = index;
    mod_ids.insert(manifest.mod_id);
    // One type that cannot be toggled makes the whole mod untoggleable. A mod with no content
    // types stays toggleable.
    bool toggleable = true;
    for (ModContentTypeId type : types) {
        toggleable = toggleable && is_content_runtime_toggleable(type);
    }
    ModHandle& mod = opened_mods.emplace_back();
    mod.manifest = std::move(manifest);
    mod.config = std::move(config);
    mod.content_types = std::move(types);
    mod.thumbnail = std::move(thumbnail);
    mod.game_indices = std::move(game_indices);
    mod.runtime_toggleable = toggleable;
    opened_mods_order.push_back(index);
}

// The id and file name lookups hold indices into opened_mods, so they are emptied along with it.
// The enabled sets are dropped without calling the disabled handlers. Registered games, content
// types, containers and blocks stay.
void ModContext::close_all_mods() {
    std::lock_guard lock{mod_ops_mutex};
    opened_mods_by_id.clear();
    opened_mods_by_filename.clear();
    opened_mods.clear();
    opened_mods_order.clear();
    mod_order_lookup.clear();
    mod_ids.clear();
    enabled_mods.clear();
    auto_enabled_mods.clear();
}

size_t ModContext::num_opened_mods() const {
    return opened_mods.size();
}

// The pointer leads into opened_mods and must not be kept past close_all_mods. No lock is taken
// here; enable_mod calls this with mod_ops_mutex already held.
const ModHandle* ModContext::find_mod(const std::string& mod_id) const {
    auto found = opened_mods_by_id.find(mod_id);
    return found != opened_mods_by_id.end() ? &opened_mods[found->second] : nullptr;
}

// ---------------------------------------------------------------------------
// Blocking

bool ModContext::is_mod_blocked(const std::string& mod_id, const Version& version) const {
    auto entry = blocked_mods.find(mod_id);
    if (entry == blocked_mods.end() || entry->second.reason == BlockReason::NotBlocked) {
        return false;
    }
    const Version& limit = entry->second.version;
    // A limit of -1.-1.-1 without a suffix blocks every version. Any other limit blocks versions
    // up to and including itself: with 1.2.0, versions 1.1.9 and 1.2.0 are blocked and 1.2.1 is
    // not.
    if (limit.major == -1 && limit.minor == -1 && limit.patch == -1 && limit.suffix.empty()) {
        return true;
    }
    return version.compare_numbers(limit) <= 0;
}

BlockReason ModContext::get_mod_block_reason(const std::string& mod_id) const {
    auto entry = blocked_mods.find(mod_id);
    return entry != blocked_mods.end() ? entry->second.reason : BlockReason::NotBlocked;
}

// ---------------------------------------------------------------------------
// Enabling

void ModContext::call_enabled_handlers(const ModHandle& mod, bool enabled) {
    for (ModContentTypeId type : mod.content_types) {
        // The type ids index content_types unchecked, so a handle may hold only ids that
        // register_content_type returned. Types without a handler are skipped.
        const auto& handler = enabled ? content_types[type].on_enabled : content_types[type].on_disabled;
        if (handler) {
            handler(*this, mod);
        }
    }
}

// Adds the required, unblocked dependencies reachable from the mod to the
// set. Ids no opened mod has are added but not walked further.
void ModContext::walk_dependencies(const std::string& mod_id, std::set<std::string>& auto_enabled,
                                   bool call_handlers) {
    std::vector<std::string> stack{mod_id};
    while (!stack.empty()) {
        std::string current = std::move(stack.back());
        stack.pop_back();
        const ModHandle* mod = find_mod(current);
        if (mod == nullptr) {
            continue;
        }
        for (const ModDependency& dependency : mod->manifest.dependencies) {
            if (dependency.optional || auto_enabled.contains(dependency.mod_id) ||
                is_mod_blocked(dependency.mod_id, dependency.version)) {
                continue;
            }
            // The id enters the set before it is pushed, so each dependency is pushed at most once
            // and mods that depend on each other do not loop forever. The starting mod is not
            // added unless something it reaches requires it.
            auto_enabled.insert(dependency.mod_id);
            stack.push_back(dependency.mod_id);
            if (call_handlers) {
                if (const ModHandle* dependency_mod = find_mod(dependency.mod_id)) {
                    call_enabled_handlers(*dependency_mod, true);
                }
            }
        }
    }
}

// Enables or disables one mod and brings the auto-enabled dependencies in line. An unknown id, a
// mod that cannot change now and a blocked mod all return early, without a save. These checks come
// before the choice between enabling and disabling, so they hold for both.
void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool trigger_save) {
    std::lock_guard lock{mod_ops_mutex};
    const ModHandle* mod = find_mod(mod_id);
    if (mod == nullptr) {
        return;
    }
    // While a game runs, the mod must be toggleable and made for that game. With no game running
    // neither matters, and no content handlers are called below.
    if (runs_game()) {
        bool for_running_game = std::find(mod->game_indices.begin(), mod->game_indices.end(), loaded_game_index) !=
                                mod->game_indices.end();
        if (!mod->runtime_toggleable || !for_running_game) {
            return;
        }
    }
    if (is_mod_blocked(mod_id, mod->manifest.version)) {
        return;
    }

    if (enabled) {
        // Enabling a mod that is already enabled inserts nothing, so its handlers and the
        // dependency walk are not run again.
        if (enabled_mods.insert(mod_id).second) {
            if (runs_game()) {
                call_enabled_handlers(*mod, true);
            }
            walk_dependencies(mod_id, auto_enabled_mods, runs_game());
        }
    } else if (enabled_mods.erase(mod_id) != 0) {
        if (runs_game()) {
            call_enabled_handlers(*mod, false);
        }
        // The needed set is rebuilt from the mods still enabled, because one dependency can serve
        // several. If A and B both require C, disabling A still finds C through B; once B is
        // disabled too, C drops out. This walk calls no handlers, as it only collects ids.
        std::set<std::string> still_needed;
        for (const std::string& enabled_id : enabled_mods) {
            walk_dependencies(enabled_id, still_needed, false);
        }
        if (runs_game()) {
            // The old set is compared with the new one before it is replaced below; afterwards
            // there would be no record of which dependencies dropped out. Ids without an opened
            // mod have no handlers to call.
            for (const std::string& old_id : auto_enabled_mods) {
                const ModHandle* old_mod = find_mod(old_id);
                if (old_mod != nullptr && !still_needed.contains(old_id)) {
                    call_enabled_handlers(*old_mod, false);
                }
            }
        }
        auto_enabled_mods = std::move(still_needed);
    }

    // Past the checks above, the save is queued even when the enabled set did not change.
    if (trigger_save) {
        queue_save(ModConfigQueueSave{});
    }
}

bool ModContext::is_mod_enabled(const std::string& mod_id) const {
    std::lock_guard lock{mod_ops_mutex};
    return enabled_mods.contains(mod_id);
}

bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const {
    std::lock_guard lock{mod_ops_mutex};
    return auto_enabled_mods.contains(mod_id);
}

// ---------------------------------------------------------------------------
// Queries

size_t ModContext::num_custom_game_modes(const std::string& mod_game_id, bool count_all) const {
    std::optional<size_t> game_index;
    if (!mod_game_id.empty()) {
        auto game = mod_game_ids.find(mod_game_id);
        if (game == mod_game_ids.end()) {
            return 0;
        }
        game_index = game->second;
    }
    std::lock_guard lock{mod_ops_mutex};
    size_t count = 0;
    for (const ModHandle& mod : opened_mods) {
        bool for_game = !game_index || std::find(mod.game_indices.begin(), mod.game_indices.end(), *game_index) !=
                                           mod.game_indices.end();
        bool counted = count_all || enabled_mods.contains(mod.manifest.mod_id) ||
                       auto_enabled_mods.contains(mod.manifest.mod_id);
        if (mod.manifest.custom_gamemode && for_game && counted) {
            count++;
        }
    }
    return count;
}

std::vector<ModDetails> ModContext::get_mod_details(const std::string& mod_game_id) const {
    std::optional<size_t> game_index;
    if (!mod_game_id.empty()) {
        auto game = mod_game_ids.find(mod_game_id);
        // An unknown game gets the largest size_t, an index no registered game has, so the list
        // comes out empty. Leaving game_index unset would instead list the mods of every game.
        game_index = game != mod_game_ids.end() ? game->second : static_cast<size_t>(-1);
    }
    std::lock_guard lock{mod_ops_mutex};
    std::vector<ModDetails> details;
    // The list follows opened_mods_order, so a mod's place in the result need not be its index in
    // opened_mods.
    for (size_t index : opened_mods_order) {
        const ModHandle& mod = opened_mods[index];
        if (!game_index || std::find(mod.game_indices.begin(), mod.game_indices.end(), *game_index) !=
                               mod.game_indices.end()) {
            details.push_back(mod.get_details());
        }
    }
    return details;
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    return mod != nullptr ? std::optional{mod->get_details()} : std::nullopt;
}

std::filesystem::path ModContext::get_mod_folder_by_id(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    // This is the manifest's own path, the one whose last part is the key in
    // opened_mods_by_filename. An unknown id gives an empty path.
    return mod != nullptr ? mod->manifest.path : std::filesystem::path{};
}

std::string ModContext::find_mod_id_by_path(const std::filesystem::path& file_name) const {
    // The keys are bare file names, so the caller must pass "a.nrm"; "mods/a.nrm" finds nothing.
    auto found = opened_mods_by_filename.find(file_name);
    return found != opened_mods_by_filename.end() ? opened_mods[found->second].manifest.mod_id : std::string{};
}

std::vector<char> ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    return mod != nullptr ? mod->thumbnail : std::vector<char>{};
}

std::string ModContext::get_mod_id_by_index(size_t mod_index) const {
    // The index is the position in opened_mods, not the place in the displayed order. An index out
    // of range gives an empty value, here and in the three lookups that follow.
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.mod_id : std::string{};
}

std::string ModContext::get_mod_display_name_by_index(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.display_name : std::string{};
}

std::filesystem::path ModContext::get_mod_path_by_index(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.path : std::filesystem::path{};
}

Version ModContext::get_mod_version_by_index(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.version : Version{};
}

// Compares what a mod declares with the mods selected for loading, not just the opened ones. An
// index out of range is reported like an undeclared dependency.
DependencyStatus ModContext::get_dependency_status(size_t mod_index, const std::string& dependency_id) const {
    if (mod_index >= opened_mods.size()) {
        return DependencyStatus::NotDeclared;
    }
    const ModManifest& manifest = opened_mods[mod_index].manifest;
    auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) {
        return DependencyStatus::NotDeclared;
    }
    auto selected = loaded_mods_by_id.find(dependency_id);
    if (selected == loaded_mods_by_id.end()) {
        return DependencyStatus::NotLoaded;
    }
    // The lookup gives a position in manifest.dependencies. The declared version is a minimum: for
    // 1.2.0, a loaded 1.1.9 is WrongVersion, while 1.2.0 and 1.3.0 are Met.
    const Version& required = manifest.dependencies[declared->second].version;
    if (opened_mods[selected->second].manifest.version.compare_numbers(required) < 0) {
        return DependencyStatus::WrongVersion;
    }
    return DependencyStatus::Met;
}

std::pair<std::string, std::string> ModContext::get_unmet_dependency_info(size_t mod_index,
                                                                        size_t import_index) const {
    if (mod_index >= opened_mods.size()) {
        return {};
    }
    const mipsrecomp::Context& code = opened_mods[mod_index].recompiler_context;
    if (import_index >= code.imports.size()) {
        return {};
    }
    const mipsrecomp::Import& import = code.imports[import_index];
    // An import whose dependency index is out of range still returns its function name, paired
    // with an empty dependency. Only a bad mod or import index leaves both strings empty.
    const std::string dependency =
        import.dependency_index < code.dependencies.size() ? code.dependencies[import.dependency_index] : "";
    return {dependency, import.base.name};
}

void on_code_mod_enabled(ModContext& context, const ModHandle& mod) {
    // A mod not yet in loaded_mods_by_id is passed over, so that map has to be filled before the
    // handlers of code mods are called. What is recorded is the mod's index.
    auto selected = context.loaded_mods_by_id.find(mod.manifest.mod_id);
    if (selected != context.loaded_mods_by_id.end()) {
        context.loaded_code_mods.push_back(selected->second);
    }
}

// ---------------------------------------------------------------------------
// Configurations

std::shared_ptr<config::Config> ModContext::find_mod_config(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    return mod != nullptr ? mod->config : nullptr;
}

std::shared_ptr<config::Config> ModContext::get_mod_config(const std::string& mod_id) const {
    std::shared_ptr<config::Config> config = find_mod_config(mod_id);
    // Callers that name an unknown mod all receive the same empty_config object, so a change made
    // through one result shows up in the others.
    return config ? config : empty_config;
}

config::ConfigValue ModContext::get_mod_config_value(const std::string& mod_id, const std::string& option_id) const {
    auto found = opened_mods_by_id.find(mod_id);
    // An unknown id gives a default-constructed value, the same result as an index out of range.
    return found != opened_mods_by_id.end() ? get_mod_config_value_by_index(found->second, option_id)
                                            : config::ConfigValue{};
}

config::ConfigValue ModContext::get_mod_config_value_by_index(size_t mod_index, const std::string& option_id) const {
    if (mod_index >= opened_mods.size()) {
        return {};
    }
    // Shares this mutex with set_mod_config_value_by_index, so a read does not meet a half-written
    // value.
    std::lock_guard lock{mod_config_storage_mutex};
    return opened_mods[mod_index].config->get_option_value(option_id);
}

void ModContext::set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                                      const config::ConfigValue& value) {
    auto found = opened_mods_by_id.find(mod_id);
    if (found != opened_mods_by_id.end()) {
        set_mod_config_value_by_index(found->second, option_id, value);
    }
}

void ModContext::set_mod_config_value_by_index(size_t mod_index, const std::string& option_id,
                                               const config::ConfigValue& value) {
    if (mod_index >= opened_mods.size()) {
        return;
    }
    std::lock_guard lock{mod_config_storage_mutex};
    const ModHandle& mod = opened_mods[mod_index];
    mod.config->store_option_value(option_id, value);
    // The entry carries the mod's id rather than its index, which could belong to another mod once
    // the opened set has changed. Unlike the entry enable_mod queues, it names a single mod.
    queue_save(ModConfigQueueSaveMod{mod.manifest.mod_id});
}

} // namespace recomp::mods
