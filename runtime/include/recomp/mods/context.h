#pragma once
// The mod manager: the registries of games, content and container types, the
// opened mods with their enabled sets, load order and configurations, the mod
// list file "mods.json" and the thread that saves it and the mods'
// configurations. The program has exactly one (recomp::mods::mod_context());
// everything outside mod loading reaches it through the functions of
// recomp/mods.h, under the runtime's mod mutex.
//
// Inside, mod_ops_mutex guards the opened set, the enabled sets, the order and
// the latest game mode (the mod list file is read without the runtime's
// mutex, and the save thread copies them), and mod_config_storage_mutex the
// mods' option values. Content-type handlers run with mod_ops_mutex held and
// must not call operations that take it.
#include <chrono>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "recomp/config.h"
#include "recomp/mods/types.h"

namespace recomp::mods {

// One opened mod.
struct ModHandle {
    ModManifest manifest;
    std::shared_ptr<config::Config> config;
    std::vector<ModContentTypeId> content_types;
    std::vector<char> thumbnail;
    std::vector<size_t> game_indices;
    bool runtime_toggleable = true;

    ModDetails get_details() const;
};

// Requests to the save thread.
struct ModConfigQueueSaveMod {
    std::string mod_id;
};
struct ModConfigQueueSave {};
struct ModConfigQueueEnd {};
struct ModConfigSetLatestGamemode {};
using ModConfigQueueItem =
    std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode>;

class ModContext {
public:
    // save_delay: how long the save thread waits for changes to stop before
    // it writes (one second in the program).
    explicit ModContext(std::chrono::milliseconds save_delay = std::chrono::seconds{1});
    ~ModContext();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Registries.
    void register_game(const std::string& mod_game_id);
    ModContentTypeId register_content_type(const ModContentType& type);
    bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& content_types,
                                 bool requires_manifest);
    bool is_content_runtime_toggleable(ModContentTypeId type) const;
    void add_blocked_mod(const std::string& mod_id, BlockReason reason, const Version& version);
    void set_mods_config_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);

    // The opened set. The opener calls add_opened_mod once a mod is read.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& mods_folder);
    void add_opened_mod(ModManifest&& manifest, std::shared_ptr<config::Config> config,
                        std::vector<size_t> game_indices, std::vector<ModContentTypeId> content_types,
                        std::vector<char> thumbnail);
    void close_all_mods();
    size_t num_opened_mods() const;

    // The mod list file: read after every scan, written by the save thread.
    void load_mods_config();
    static bool parse_mods_config(const std::filesystem::path& path, std::string& latest_game_mode,
                                  std::set<std::string>& enabled_mods, std::vector<std::string>& mod_order);
    static bool save_mods_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                                 const std::set<std::string>& enabled_mods, const std::vector<std::string>& mod_order);

    // Enabling and order.
    void enable_mod(const std::string& mod_id, bool enabled, bool trigger_save);
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    bool is_mod_blocked(const std::string& mod_id, const Version& version) const;
    BlockReason get_mod_block_reason(const std::string& mod_id) const;
    Version get_blocked_mod_version(const std::string& mod_id) const;
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t new_index);
    int64_t get_mod_order_index(const std::string& mod_id) const;
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode_id);

    // Queries. Unknown ids and indices give empty answers.
    size_t num_custom_game_modes(const std::string& mod_game_id, bool count_all) const;
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) const;
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    std::filesystem::path get_mod_folder_by_id(const std::string& mod_id) const;
    std::string find_mod_id_by_path(const std::filesystem::path& file_name) const;
    std::vector<char> get_mod_thumbnail(const std::string& mod_id) const;
    std::string get_mod_id_by_index(size_t mod_index) const;
    std::string get_mod_display_name_by_index(size_t mod_index) const;
    std::filesystem::path get_mod_path_by_index(size_t mod_index) const;
    Version get_mod_version_by_index(size_t mod_index) const;
    DependencyStatus get_dependency_status(size_t mod_index, const std::string& dependency_id) const;
    // (dependency mod id, imported function name) of an import of a mod's
    // loaded code; empty while no code is loaded.
    std::pair<std::string, std::string> get_unmet_dependency_info(size_t mod_index, size_t import_index) const;

    // Configurations. The stores are shared: a caller's pointer stays valid
    // after the mod is closed.
    std::shared_ptr<config::Config> find_mod_config(const std::string& mod_id) const;
    std::shared_ptr<config::Config> get_mod_config(const std::string& mod_id) const;
    config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) const;
    config::ConfigValue get_mod_config_value_by_index(size_t mod_index, const std::string& option_id) const;
    void set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                              const config::ConfigValue& value);
    void set_mod_config_value_by_index(size_t mod_index, const std::string& option_id,
                                       const config::ConfigValue& value);

private:
    std::vector<ModContentType> content_types;
    std::map<std::string, ModContainerType> container_types; // keyed ".nrm"
    std::map<std::string, size_t> mod_game_ids;
    std::vector<ModHandle> opened_mods;
    std::unordered_map<std::string, size_t> opened_mods_by_id;
    std::map<std::filesystem::path, size_t> opened_mods_by_filename;
    std::vector<size_t> opened_mods_order;
    std::vector<size_t> mod_order_lookup;
    mutable std::mutex mod_ops_mutex;
    std::unordered_set<std::string> mod_ids;
    std::set<std::string> enabled_mods;
    std::set<std::string> auto_enabled_mods;
    std::map<std::string, BlockedModEntry> blocked_mods;
    std::unordered_map<std::string, size_t> loaded_mods_by_id;
    std::filesystem::path mods_config_path;
    std::filesystem::path mod_config_directory;
    mutable std::mutex mod_config_storage_mutex;
    std::shared_ptr<config::Config> empty_config;
    size_t loaded_game_index = static_cast<size_t>(-1);
    std::string latest_game_mode;
    std::chrono::milliseconds save_delay;
    moodycamel::BlockingConcurrentQueue<ModConfigQueueItem> mod_config_queue{192};
    std::thread mod_config_thread; // last: started once everything above exists

    const ModHandle* find_mod(const std::string& mod_id) const;
    bool runs_game() const { return loaded_game_index != static_cast<size_t>(-1); }
    void call_enabled_handlers(const ModHandle& mod, bool enabled);
    void walk_dependencies(const std::string& mod_id, std::set<std::string>& auto_enabled, bool call_handlers);
    void rebuild_mod_order_lookup();
    void queue_save(ModConfigQueueItem item);
    void save_loop();
};

} // namespace recomp::mods
