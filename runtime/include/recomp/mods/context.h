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
#include <array>
#include <chrono>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "mipsrecomp/context.h"
#include "recomp.h"
#include "recomp/config.h"
#include "recomp/game.h"
#include "recomp/mods/code_handle.h"
#include "recomp/mods/regeneration.h"
#include "recomp/mods/types.h"

namespace recomp::mods {

// One opened mod. The members from code_handle to native_libraries describe
// its loaded code and stay empty until the mods are loaded into a game.
struct ModHandle {
    ModManifest manifest;
    std::shared_ptr<config::Config> config;
    std::unique_ptr<ModCodeHandle> code_handle;
    mipsrecomp::Context recompiler_context;
    std::vector<int32_t> section_load_addresses; // one console address per code section
    std::vector<ModContentTypeId> content_types;
    std::vector<char> thumbnail;
    std::unordered_map<std::string, size_t> exports_by_name; // to a function index of recompiler_context
    std::unordered_map<std::string, recomp_func_t*> native_library_exports;
    std::unordered_map<std::string, size_t> events_by_name; // to the mod's own event index
    std::vector<std::unique_ptr<DynamicLibrary>> native_libraries;
    std::vector<size_t> game_indices;
    bool runtime_toggleable = true;

    ModDetails get_details() const;
    // Loads one library the manifest names, "<name>.so" in the folder that
    // holds the mod, and enters its listed exports; every library of the mod
    // shares one export map. The library is kept even when it failed.
    CodeModLoadError load_native_library(const NativeLibraryEntry& library, std::string& error_param);
    // An exported function of the loaded code, by name: the mod's own
    // exports first, then its native libraries'. False when there is none.
    bool get_export_function(const std::string& name, GenericFunction& out) const;
    // The global number of one of the mod's events. False when there is none.
    bool get_global_event_index(const std::string& name, size_t& out) const;
};

// A game function a mod hooks: at its entry, or at its returns.
struct HookDefinition {
    uint32_t section_vrom = 0;
    uint32_t vram = 0;
    bool at_return = false;

    bool operator==(const HookDefinition&) const = default;
};

} // namespace recomp::mods

// Hook definitions hash as they are: vrom in the high half, vram and the
// at-return bit in the low half, no mixing.
template <>
struct std::hash<recomp::mods::HookDefinition> {
    size_t operator()(const recomp::mods::HookDefinition& hook) const noexcept {
        return (static_cast<uint64_t>(hook.section_vrom) << 32) | hook.vram | (hook.at_return ? 1u : 0u);
    }
};

namespace recomp::mods {

// What a mod's replacement wrote over: the native function's first bytes and
// the mod that replaced it.
struct PatchData {
    std::array<uint8_t, 16> saved_code{};
    std::string mod_id;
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
    // kind_name: what a player calls a file of this kind ("texture pack"),
    // empty for a mod.
    bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& content_types,
                                 bool requires_manifest, const std::string& kind_name = {});
    bool is_content_runtime_toggleable(ModContentTypeId type) const;
    void add_blocked_mod(const std::string& mod_id, BlockReason reason, const Version& version);
    // A whole zip archive kept in memory by its owner, opened after the folder
    // scan. An id registered before keeps its first bytes.
    void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes);
    void set_mods_config_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);

    // The opened set. Scanning closes every mod, then opens each folder and
    // each archive of a registered container extension in the mods folder,
    // then the embedded mods whose ids the folder did not provide. An entry
    // whose status cannot be read is refused (FileReadError with the
    // system's reason) and the walk goes on; a folder that cannot be read
    // further ends the walk with a printed line, keeping what opened so far;
    // nothing is thrown. Gives the mods that failed to open.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& mods_folder);

    // Opening one mod: a folder, or any regular file as a zip archive. Reads
    // its manifest (or, when none is required and there is none, makes one up
    // from the file name that fits every game), refuses an id opened before
    // and games not registered, finds which content types it carries, loads
    // its stored option values and thumbnail, and adds it to the opened set.
    // An empty content type list tests every registered type. `error_param`
    // gets the failure's detail. The id of a mod refused after its manifest
    // was read stays taken until every mod is closed.
    ModOpenError open_mod_at_path(const std::filesystem::path& path, std::string& error_param,
                                  const std::vector<ModContentTypeId>& supported_content_types,
                                  bool requires_manifest);
    // A zip archive in memory; the bytes must live as long as the mod is open.
    ModOpenError open_embedded_mod(std::span<const uint8_t> bytes, std::string& error_param,
                                   const std::vector<ModContentTypeId>& supported_content_types,
                                   bool requires_manifest);
    // The common tail: `manifest` has its path and file handle set.
    ModOpenError open_mod_from_handle(ModManifest&& manifest, std::string& error_param,
                                      const std::vector<ModContentTypeId>& supported_content_types,
                                      bool requires_manifest);
    void add_opened_mod(ModManifest&& manifest, std::shared_ptr<config::Config> config,
                        std::vector<size_t> game_indices, std::vector<ModContentTypeId> content_types,
                        std::vector<char> thumbnail);
    void close_all_mods();
    size_t num_opened_mods() const;

    // The mod list file: read after every scan, written by the save thread.
    void load_mods_config();
    // A list that is there and cannot be used is told (report_file_problem):
    // a damaged one is kept beside as "<path>.damaged", one that cannot be
    // read stays as it is and `held_reason` (when given) says why: nothing
    // may be written over it while that holds. `other_members` (when given)
    // takes the members this version has no use for (a newer version's) and
    // those it knows whose values it cannot read, as a JSON object's text.
    static bool parse_mods_config(const std::filesystem::path& path, std::string& latest_game_mode,
                                  std::set<std::string>& enabled_mods, std::vector<std::string>& mod_order,
                                  std::string* held_reason = nullptr, std::string* other_members = nullptr);
    // Writes the list unless it is held, with the other members as they were
    // read; a list not written is told. A member this version knows and
    // could not read stays as the file held it while the list's value for
    // it is the one the load took (`unread_taken`, a JSON object's text).
    static bool save_mods_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                                 const std::set<std::string>& enabled_mods, const std::vector<std::string>& mod_order,
                                 const std::string& held_reason = {}, const std::string& other_members = {},
                                 const std::string& unread_taken = {});

    // Enabling and order.
    void enable_mod(const std::string& mod_id, bool enabled, bool trigger_save);
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    bool is_mod_blocked(const std::string& mod_id, const Version& version) const;
    BlockReason get_mod_block_reason(const std::string& mod_id) const;
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t new_index);
    int64_t get_mod_order_index(const std::string& mod_id) const;
    // The mod's position in the load order (all bits set: not placed); hook
    // and event callbacks are sorted by it.
    size_t get_mod_order_value(size_t mod_index) const;
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode_id);
    // The mods the list file names (in its order, then its other enabled
    // ones) that did not open and that no entry of the folder claimed at the
    // last scan: mods taken out of the folder, whose entries the list keeps
    // until the player removes them.
    std::vector<std::string> absent_listed_mods() const;
    // Drops such a mod's entries from the list and queues the list's save;
    // false (nothing changed) for a mod that is opened or not listed.
    bool forget_listed_mod(const std::string& mod_id);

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
    // loaded code, for the report of a call into a dependency that is not
    // loaded; empty for an unknown mod or import.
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

    // Loading the enabled mods of a game into console memory at its start:
    // selects them, checks versions and dependencies, applies at most one
    // ROM patch, places each code mod's sections from `load_address` on,
    // makes its code, links, and hooks game routines. Gives the failures
    // (none: loaded, `ram_used` bytes from the load address on); any failure
    // after the selection leaves the manager unloaded. Console addresses
    // are written through `rdram` as the console's memory rules say.
    std::vector<ModLoadErrorDetails> load_mods(const GameEntry& game_entry, const std::string& game_mode_id,
                                               uint8_t* rdram, uint32_t load_address, uint32_t& ram_used);
    // Checks the program version a selected mod needs and runs its content
    // types' enable handlers.
    ModLoadError load_mod(ModHandle& mod, std::string& error_param);
    // The mod's required dependencies that are not selected, or older than
    // it needs.
    void check_dependencies(ModHandle& mod, std::vector<std::pair<ModLoadError, std::string>>& errors);
    // Reads the mod's symbol file and binary, copies its sections to console
    // memory at `load_address` on, applies its data relocations, and numbers
    // its events and hooks. Sections, their placement and relocated words
    // are checked against the binary and the console memory window.
    CodeModLoadError load_mod_code(uint8_t* rdram, const std::unordered_map<uint32_t, uint16_t>& game_sections,
                                   ModHandle& mod, uint32_t load_address, bool hooks_available, uint32_t& ram_used,
                                   std::string& error_param);
    // Makes the mod's code handle (an offline library "x.offline.so" beside an
    // "x.offline.nrm" mod, or code recompiled now), loads its native
    // libraries, and enters every function at its console address.
    CodeModLoadError init_mod_code(uint8_t* rdram, ModHandle& mod, uint32_t base_event_index,
                                   std::string& error_param);
    // The opened mod of that id, if any.
    std::optional<size_t> find_mod_index(const std::string& mod_id) const;

    // Linking the loaded code mods to the game and to each other. The load
    // sequence numbers each code mod's events and hook slots while placing
    // its code (in loaded_code_mods order), sizes the tables, makes each
    // mod's code handle (with the hooks its replacements carry), links, and
    // on any failure unloads.
    //
    // Gives the mod's base event index and numbers its events after it;
    // enters each of its hooks as a slot unless the routine and end have one.
    uint32_t number_events_and_hooks(const mipsrecomp::Context& context);
    // Sizes the event table to the numbered events and the hook table to the
    // slots; no slot is carried by a replacement yet.
    void size_link_tables();
    // The hook slots on the routines the mod replaces: function index to slot
    // for entry and return. Those slots need no rebuilt game routine, since
    // the mod's code calls them itself.
    void claim_replacement_hooks(const mipsrecomp::Context& context, FunctionHookMap& entry_hooks,
                                 FunctionHookMap& return_hooks);
    // Binds one mod's reference symbols, imports, callbacks, hooks, section
    // addresses and replacements; the first failure ends it with its detail.
    CodeModLoadError resolve_code_dependencies(ModHandle& mod, size_t mod_index, const BasePatchedFunctions& base_patched,
                                               std::string& error_param);
    // Resolves every loaded code mod, then rebuilds the hooked game routines
    // no replacement carries from `image` and sorts hooks and callbacks by
    // load order. Gives the failures (none: linked); unloading is the caller's.
    std::vector<ModLoadErrorDetails> link_code_mods(const BasePatchedFunctions& base_patched,
                                                    std::span<const uint8_t> image);
    // Rebuilds the routines of the sorted hooks and redirects them, only once
    // both the game's and the base program's patch code rebuilt.
    std::vector<ModLoadErrorDetails> regenerate_with_hooks(const std::vector<UnprocessedHook>& hooks,
                                                           const std::unordered_map<uint32_t, uint16_t>& sections,
                                                           const BasePatchedFunctions& base_patched,
                                                           std::span<const uint8_t> image);
    // Writes back every replaced routine and clears the link state, the
    // event and hook tables. Rebuilt hooked routines stay: they are only
    // redirected once a load has linked.
    void unload_mods();

private:
    friend struct ModContextTestAccess; // tests set and read the load state directly
    friend void on_code_mod_enabled(ModContext& context, const ModHandle& mod);

    std::vector<ModContentType> content_types;
    std::map<std::string, ModContainerType> container_types; // keyed ".nrm"
    std::map<std::string, size_t> mod_game_ids;
    std::map<std::string, std::span<const uint8_t>> embedded_mod_bytes;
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

    // The load state: empty, and loaded_game_index -1, until the enabled mods
    // are loaded into a game; emptied again when a load fails.
    std::unordered_map<recomp_func_t*, PatchData> patched_funcs;
    std::unordered_map<std::string, size_t> loaded_mods_by_id;
    std::vector<size_t> loaded_code_mods; // selected mods with a symbol file, in selection order
    std::unique_ptr<ModCodeHandle> regenerated_game_code;  // game functions rebuilt because mods hook them
    std::unique_ptr<ModCodeHandle> regenerated_patch_code;
    std::unordered_map<HookDefinition, size_t> hook_slots; // numbered in order of first appearance
    std::vector<bool> processed_hook_slots;
    std::vector<std::shared_ptr<void>> shim_stubs; // call stubs made while linking, each with what it binds
    size_t num_events = 0;
    ModContentTypeId mod_syms_content_type = 0;
    ModContentTypeId rom_patch_content_type = 0;
    size_t loaded_game_index = static_cast<size_t>(-1);

    std::filesystem::path mods_config_path;
    std::filesystem::path mod_config_directory;
    mutable std::mutex mod_config_storage_mutex;
    std::shared_ptr<config::Config> empty_config;
    std::string latest_game_mode;
    // Why the list file could not be read at the last load: while set the
    // file is the player's as it stands and is not written.
    std::string mods_config_held;
    // The list file's order at the last load, and its enabled mods that were
    // not opened then (a folder gone for a while, a mod that failed to
    // open): their entries are written back where they stood, so that they
    // come back enabled and in order once the mod opens again.
    std::vector<std::string> listed_order;
    std::set<std::string> absent_enabled;
    // The list file's members this version does not read, written back, and
    // what the load took for those it knows and could not read.
    std::string listed_other_members;
    std::string listed_unread_taken;
    // The ids claimed by entries of the folder that failed to open at the
    // last scan: their mods are there, only refused.
    std::set<std::string> refused_ids;
    std::chrono::milliseconds save_delay;
    moodycamel::BlockingConcurrentQueue<ModConfigQueueItem> mod_config_queue{192};
    std::thread mod_config_thread; // last: started once everything above exists

    const ModHandle* find_mod(const std::string& mod_id) const;
    bool runs_game() const { return loaded_game_index != static_cast<size_t>(-1); }
    void call_enabled_handlers(const ModHandle& mod, bool enabled);
    void walk_dependencies(const std::string& mod_id, std::set<std::string>& auto_enabled, bool call_handlers);
    void rebuild_mod_order_lookup();
    // What the list file is to hold, under mod_ops_mutex: the opened mods'
    // order and enabled set, with the entries of listed mods not opened.
    std::vector<std::string> listed_mod_order() const;
    std::set<std::string> listed_enabled_mods() const;
    void scan_folder_entries(const std::filesystem::path& mods_folder, std::vector<ModOpenErrorDetails>& failures);
    void queue_save(ModConfigQueueItem item);
    void save_loop();
    void write_saves(const std::unordered_set<std::string>& mod_ids_to_save, bool mod_list, bool list_changed);
};

// The "mod_syms.bin" content type's handler: a mod selected by the current
// load that carries a symbol file joins loaded_code_mods.
void on_code_mod_enabled(ModContext& context, const ModHandle& mod);

// What an import of an optional dependency that is not loaded is bound to,
// through a call stub whose value holds the importing mod's index (low 32
// bits) and the import's index (high 32 bits): shows "Fatal error in mod ..."
// naming the mod, the function and the dependency, and ends the program with
// status 1.
[[noreturn]] void unmet_dependency_handler(uint8_t* rdram, recomp_context* ctx, uint64_t bound);

} // namespace recomp::mods
