#pragma once
// What the rest of the program asks of the mod manager. Each function takes
// the runtime's mod mutex for its call and returns a copy of the answer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recomp/config.h"
#include "recomp/mods/types.h"
#include "recomp/version.h"

namespace recomp::mods {

// The one mod manager and the mutex every call into it holds. The game start
// takes the game-start mutex before this one. The manager is made by the
// first call, which throws (std::system_error, std::bad_alloc) when its save
// thread cannot be started.
ModContext& mod_context();
std::mutex& mod_mutex();

// Reopens the mods in the mods folder, prints the ones that failed, then
// reads "mods.json".
void scan_mods_folder();
void close_all_mods();
// The mods the last scan could not open, with why; empty after closing.
std::vector<ModOpenErrorDetails> get_mod_open_failures();
// The mods "mods.json" lists that are not in the mods folder, and the
// player's removal of one from the list (saved like every change).
std::vector<std::string> get_absent_listed_mods();
void forget_absent_mod(const std::string& mod_id);
// Switches a mod and queues "mods.json" for saving.
void enable_mod(const std::string& mod_id, bool enabled);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool is_mod_blocked(const std::string& mod_id, const Version& version);
BlockReason get_mod_block_reason(const std::string& mod_id);
std::string get_mod_block_reason_text(BlockReason reason);
size_t num_custom_game_modes(const std::string& mod_game_id, bool include_disabled);
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id);
std::optional<ModDetails> get_details_for_mod(const std::string& mod_id);
std::string get_latest_game_mode();
void set_latest_game_mode(const std::string& game_mode_id);
// Null when the mod is not opened. The store outlives the mod's closing.
std::shared_ptr<config::Config> get_mod_config(const std::string& mod_id);
// The mod's store, or a shared empty one.
std::shared_ptr<config::Config> get_mod_config_ref(const std::string& mod_id);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t new_index);
int64_t get_mod_order_index(const std::string& mod_id);
std::filesystem::path get_mod_folder_by_id(const std::string& mod_id);
std::string find_mod_id_by_path(const std::filesystem::path& path);
std::vector<char> get_mod_thumbnail(const std::string& mod_id);
std::string get_mod_id_by_index(size_t mod_index);
std::string get_mod_display_name_by_index(size_t mod_index);
std::filesystem::path get_mod_path_by_index(size_t mod_index);
Version get_mod_version_by_index(size_t mod_index);
DependencyStatus get_dependency_status(size_t mod_index, const std::string& dependency_id);
std::pair<std::string, std::string> get_unmet_dependency_info(size_t mod_index, size_t import_index);
std::optional<size_t> find_mod_index(const std::string& mod_id);
// The option's value in the mod's configuration; none when the mod is not
// opened.
config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id);
ModContentTypeId register_content_type(const ModContentType& type);
bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& content_types,
                             bool requires_manifest, const std::string& kind_name = {});

// The message a failed mod load shows: "Error loading mods:", a blank line,
// then "<display name or id>: <error text> (<detail>)" per failure (the
// parentheses only when there is a detail); a mod for a newer program names
// the program with the version it needs and the one running.
std::string describe_load_errors(const std::vector<ModLoadErrorDetails>& errors);

// The functions mods import from the base program to read their own
// configuration, version and paths, switch the save file and test their
// dependencies. Strings they hand out live in the runtime heap.
void register_config_exports();

} // namespace recomp::mods
