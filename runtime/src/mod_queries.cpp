/*
 * Answers the program's questions about mods, and passes on its changes, through one shared
 * ModContext guarded by one mutex. Most functions hand a small lambda to a helper that takes the
 * mutex, runs the lambda on the context and returns the result by value. The list of mods refused
 * by the last scan is kept under the same mutex. Formatting and printing happen outside the lock,
 * and the text for load errors takes it once per error to look up a display name.
 */
#include <cstdio>

#include "recomp/app_folders.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"

namespace recomp::mods {

namespace {

// Not recursive: a thread that holds it, through mod_mutex() or inside a lambda given to locked,
// must not call a function here that locks again, or it would wait for itself.
std::mutex runtime_mod_mutex;
// The mods the last scan refused, for the Mods tab; under the mutex above.
std::vector<ModOpenErrorDetails> last_open_failures;

// The plain auto return type drops references, so the result is copied or moved out before the
// lock is released. The guard also releases the mutex when the call throws. Lambdas may capture
// the caller's arguments by reference because the call has finished by the time this returns.
template <class F>
auto locked(F&& call) {
    std::lock_guard lock{runtime_mod_mutex};
    return call(mod_context());
}

} // namespace

// Built on first use rather than before main, so that a save thread that
// cannot be started reaches the caller as an exception instead of ending the
// process before main; destroyed after main returns, which ends the thread.
ModContext& mod_context() {
    // The language makes this initialization happen once even when several threads arrive
    // together. If the constructor throws, the next call tries again.
    static ModContext context;
    return context;
}

// For callers that need several steps on mod_context() to be one: they hold this mutex and use the
// context directly, not the locking functions here.
std::mutex& mod_mutex() {
    return runtime_mod_mutex;
}

void scan_mods_folder() {
    // The new list is stored and copied under one lock, so the copy printed below is this scan's
    // even if another scan starts meanwhile, and the mutex is not held during console output.
    std::vector<ModOpenErrorDetails> failures = locked([](ModContext& mods) {
        last_open_failures = mods.scan_mod_folder(get_mods_folder_path());
        return last_open_failures;
    });
    for (const ModOpenErrorDetails& failure : failures) {
        std::printf("[ERROR] Error opening mod %s: %s\n", failure.mod_path.c_str(),
                    describe_open_failure(failure).c_str());
    }
    // The manager guards the file's effects itself.
    mod_context().load_mods_config();
}

// The refused mods are forgotten in the same locked step as the closing, so no reader sees one
// without the other.
void close_all_mods() {
    locked([](ModContext& mods) {
        mods.close_all_mods();
        last_open_failures.clear();
    });
}

std::vector<ModOpenErrorDetails> get_mod_open_failures() {
    return locked([](ModContext&) { return last_open_failures; });
}

std::vector<std::string> get_absent_listed_mods() {
    return locked([](ModContext& mods) { return mods.absent_listed_mods(); });
}

void forget_absent_mod(const std::string& mod_id) {
    locked([&](ModContext& mods) { mods.forget_listed_mod(mod_id); });
}

void enable_mod(const std::string& mod_id, bool enabled) {
    locked([&](ModContext& mods) { mods.enable_mod(mod_id, enabled, true); });
}

bool is_mod_enabled(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.is_mod_enabled(mod_id); });
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.is_mod_auto_enabled(mod_id); });
}

bool is_mod_blocked(const std::string& mod_id, const Version& version) {
    return locked([&](ModContext& mods) { return mods.is_mod_blocked(mod_id, version); });
}

BlockReason get_mod_block_reason(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_block_reason(mod_id); });
}

// Reads no shared state and so takes no lock. A reason without a case of its own gets the default
// text, so a new enum value needs a case here to be explained.
std::string get_mod_block_reason_text(BlockReason reason) {
    switch (reason) {
        case BlockReason::Integrated:
            return "This mod has already been integrated into the game";
        case BlockReason::VersionCausesIssues:
            return "This version of the mod is known to cause issues. Please update it";
        case BlockReason::ModCausesIssues:
            return "This mod is known to cause issues. Please uninstall it";
        default:
            return "Reason is unknown";
    }
}

size_t num_custom_game_modes(const std::string& mod_game_id, bool include_disabled) {
    return locked([&](ModContext& mods) { return mods.num_custom_game_modes(mod_game_id, include_disabled); });
}

std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_details(mod_game_id); });
}

std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_details_for_mod(mod_id); });
}

std::string get_latest_game_mode() {
    return locked([](ModContext& mods) { return mods.get_latest_game_mode(); });
}

void set_latest_game_mode(const std::string& game_mode_id) {
    locked([&](ModContext& mods) { mods.set_latest_game_mode(game_mode_id); });
}

// The shared pointer keeps the config alive after the lock is released, but what the caller then
// does through it is no longer under the mutex.
std::shared_ptr<config::Config> get_mod_config(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.find_mod_config(mod_id); });
}

std::shared_ptr<config::Config> get_mod_config_ref(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_config(mod_id); });
}

void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t new_index) {
    locked([&](ModContext& mods) { mods.set_mod_index(mod_game_id, mod_id, new_index); });
}

int64_t get_mod_order_index(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_order_index(mod_id); });
}

std::filesystem::path get_mod_folder_by_id(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_folder_by_id(mod_id); });
}

std::string find_mod_id_by_path(const std::filesystem::path& path) {
    return locked([&](ModContext& mods) { return mods.find_mod_id_by_path(path); });
}

std::vector<char> get_mod_thumbnail(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_thumbnail(mod_id); });
}

std::string get_mod_id_by_index(size_t mod_index) {
    return locked([&](ModContext& mods) { return mods.get_mod_id_by_index(mod_index); });
}

std::string get_mod_display_name_by_index(size_t mod_index) {
    return locked([&](ModContext& mods) { return mods.get_mod_display_name_by_index(mod_index); });
}

std::filesystem::path get_mod_path_by_index(size_t mod_index) {
    return locked([&](ModContext& mods) { return mods.get_mod_path_by_index(mod_index); });
}

Version get_mod_version_by_index(size_t mod_index) {
    return locked([&](ModContext& mods) { return mods.get_mod_version_by_index(mod_index); });
}

DependencyStatus get_dependency_status(size_t mod_index, const std::string& dependency_id) {
    return locked([&](ModContext& mods) { return mods.get_dependency_status(mod_index, dependency_id); });
}

std::pair<std::string, std::string> get_unmet_dependency_info(size_t mod_index, size_t import_index) {
    return locked([&](ModContext& mods) { return mods.get_unmet_dependency_info(mod_index, import_index); });
}

ModContentTypeId register_content_type(const ModContentType& type) {
    return locked([&](ModContext& mods) { return mods.register_content_type(type); });
}

bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& content_types,
                             bool requires_manifest, const std::string& kind_name) {
    return locked([&](ModContext& mods) {
        return mods.register_container_type(extension, content_types, requires_manifest, kind_name);
    });
}

// Empty when the context finds no such mod. Each by-index query takes the lock anew, so nothing
// here ties an index to the same mod between two calls.
std::optional<size_t> find_mod_index(const std::string& mod_id) {
    return locked([&](ModContext& mods) { return mods.find_mod_index(mod_id); });
}

config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) {
    return locked([&](ModContext& mods) { return mods.get_mod_config_value(mod_id, option_id); });
}

// Must be called without the mutex held, since the name lookup below takes it. An empty list still
// gives the heading.
std::string describe_load_errors(const std::vector<ModLoadErrorDetails>& errors) {
    std::string message = "Error loading mods:\n\n";
    for (const ModLoadErrorDetails& error : errors) {
        const std::optional<ModDetails> details = get_details_for_mod(error.mod_id);
        // A mod without details, such as one that is not known to the context, is named by its id.
        message += details ? details->display_name : error.mod_id;
        // With the parameter 1.4.0 and a running version of 1.3.2, a mod called Foo gives "Foo:
        // Mod needs", the project name, then "1.4.0 or newer (this is version 1.3.2)". Without a
        // parameter there is no version to show, and the general form below is used.
        if (error.error == ModLoadError::RequiresNewerVersion && !error.error_param.empty()) {
            // The program and both versions, so that the player knows what
            // to update.
            message += ": Mod needs " + get_project_name() + " " + error.error_param + " or newer (this is version " +
                       get_project_version().to_string() + ")";
        } else {
            message += ": " + error_to_string(error.error);
            if (!error.error_param.empty()) {
                message += " (" + error.error_param + ")";
            }
        }
        message += "\n";
    }
    return message;
}

} // namespace recomp::mods
