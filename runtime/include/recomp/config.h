#pragma once
// The option store behind every configuration tab, the game's own settings
// and every mod's configuration: typed options with defaults, current values,
// an optional apply/discard stage, change callbacks, options that disable or
// hide others, per-option state for the options page, and a JSON file.
//
// A store is used from several threads (the menus change it, game hooks read
// it), so every member takes the store's lock. Change callbacks and the
// after-load hook run on the thread that made the change, with the lock held;
// they may call back into the same store. Files are written without it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace recomp::config {

// none, an enum's value, a number, a string, a bool.
using ConfigValue = std::variant<std::monostate, uint32_t, double, std::string, bool>;

enum class OptionChangeContext : uint32_t {
    Loaded = 0,    // set from the file at load
    Pending = 1,   // a temporary value changed or was reverted
    Committed = 2, // a committed value changed
};

enum class ConfigOptionType : uint32_t { Enum = 1, Number = 2, String = 3, Bool = 4 };

// The type words of mod configuration schemas ("Enum", "Number", "String",
// "Bool"), matched exactly.
std::optional<ConfigOptionType> option_type_from_name(std::string_view word);

struct EnumChoice {
    uint32_t value;
    std::string key;  // stored in files
    std::string name; // shown
};

struct ConfigOptionEnum {
    std::vector<EnumChoice> options;
    uint32_t default_value = 0;
};

struct ConfigOptionNumber {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    int32_t precision = 0; // 0: a whole number in files
    bool percent = false;
    double default_value = 0.0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOptionBool {
    bool default_value = false;
};

using ConfigOptionVariant = std::variant<ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString, ConfigOptionBool>;

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    bool hidden = false; // never shown
    ConfigOptionType type = ConfigOptionType::Bool;
    ConfigOptionVariant variant; // must match type
};

// Which options depend on which, and the values of the source that trigger
// each dependent. A dependent has one trigger list: entering it again
// replaces the list.
struct OptionDependencyMap {
    std::map<size_t, std::set<size_t>> dependents_by_source;
    std::map<size_t, std::vector<ConfigValue>> trigger_values;

    void add_option_dependency(size_t dependent_index, size_t source_index, std::vector<ConfigValue> values);
};

// For every dependent of the source: true when its trigger list holds the
// value (same alternative and same contents; a NaN equals nothing).
std::map<size_t, bool> update_option_dependents(const OptionDependencyMap& map, size_t source_index,
                                                const ConfigValue& value);

// The first choice with the value, or choices.end().
std::vector<EnumChoice>::const_iterator find_enum_choice(const std::vector<EnumChoice>& choices, uint32_t value);

// What changed about an option since the options page last looked.
enum class OptionNotification : uint32_t {
    Disabled = 0,
    Hidden = 1,
    DisabledChoicesText = 2,
    ChoiceDisabled = 3,
    Value = 4,
    Description = 5,
};

struct OptionNotifications {
    uint64_t option_index;
    std::vector<OptionNotification> kinds;
};

using OptionChangeCallback = std::function<void(const ConfigValue& new_value, const ConfigValue& old_value,
                                                OptionChangeContext context)>;
using CustomReader = std::function<ConfigValue(const nlohmann::json& entry)>;
using CustomWriter = std::function<nlohmann::json(const ConfigValue& value)>;
// Sees a whole document before it is loaded; false refuses it.
using MigrateCallback = std::function<bool(nlohmann::json& document)>;

// Where the stores tell the user what became of their files: a file that
// could not be read (what was used instead, where the damaged one went) or
// a change that could not be written. One sentence or two; any thread.
// Without a reporter the text goes to standard error.
using FileProblemReporter = std::function<void(const std::string& text)>;
void set_file_problem_reporter(FileProblemReporter reporter);
void report_file_problem(const std::string& text);

class Config {
public:
    Config(std::string name, std::string id, bool requires_confirmation = false);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    void set_id(const std::string& id); // also the file name: id + ".json"
    void set_mod_version(const std::string& version);
    void set_is_mod_config(bool is_mod_config);
    std::string get_name() const;
    std::string get_id() const;
    std::string get_file_name() const;
    bool get_requires_confirmation() const;
    bool is_loaded() const;
    // After the load: the file was there but neither it nor its backup gave
    // values, so the store holds its defaults in place of the player's.
    bool lost_file_values() const;
    // After the load: the values are its backup's (the file missing, or
    // giving none), an earlier content of the file than the player's last.
    bool values_from_backup() const;
    // The file was there at the load and could not be read: nothing is
    // written over it until the program ends.
    bool is_file_held() const;
    // After the load: the file was not there (the values, if any, are its
    // backup's).
    bool file_missing() const;
    // After the load of a document (the file's or its backup's): why it gave
    // the option no value, as a clause ("it is "12", not a number"), empty
    // when it has no entry for it; nothing when its value was read or no
    // document was. The load tells the player of each value it could not
    // read (one line a file), but for those whose owner tells it itself.
    std::optional<std::string> unread_value(const std::string& id) const;
    void tell_unread_value_itself(const std::string& id);
    // A key of an older layout that this version reads only to carry its
    // value over into an option: left out when the file is written. Every
    // other key that names no option is written back as the file held it.
    void retire_key(const std::string& key);

    // Building. Each appends an option; an id added twice then names the newer one.
    void add_option(const ConfigOption& option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         const std::vector<EnumChoice>& choices, uint32_t default_value, bool hidden = false);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description,
                           double min, double max, double step, int32_t precision, bool percent,
                           double default_value, bool hidden = false);
    // 0 to 100 in steps of 1, a whole percentage.
    void add_percent_option(const std::string& id, const std::string& name, const std::string& description,
                            double default_value, bool hidden = false);
    void add_string_option(const std::string& id, const std::string& name, const std::string& description,
                           const std::string& default_value, bool hidden = false);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden = false);
    // A second callback on one option runs after the first.
    void add_option_change_callback(const std::string& id, OptionChangeCallback callback);
    // The dependent is disabled (hidden) while the source holds one of the values.
    void add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                        std::vector<ConfigValue> values);
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      std::vector<ConfigValue> values);
    void add_custom_reader(const std::string& id, CustomReader reader);
    void add_custom_writer(const std::string& id, CustomWriter writer);
    void set_after_load_hook(std::function<void()> hook);
    void set_after_save_hook(std::function<void()> hook);

    // Reading. Options are handed out as copies. Unknown ids and indices throw
    // std::out_of_range.
    ConfigOption get_option_by_id(const std::string& id) const;
    ConfigOption get_option_by_index(size_t index) const;
    size_t get_option_index(const std::string& id) const;
    size_t num_options() const;
    bool has_option(const std::string& id) const;
    // The committed (temporary) value; the default when none is stored; none
    // for an unknown id.
    ConfigValue get_option_value(const std::string& id) const;
    ConfigValue get_temp_option_value(const std::string& id) const;
    bool is_option_hidden(size_t index) const;
    bool is_option_disabled(size_t index) const;
    bool is_enum_choice_disabled(size_t index, uint32_t value) const;
    std::string get_disabled_choices_text(size_t index) const;
    // Why the option is disabled (who decides it), for the page to say; empty
    // when nothing was said.
    std::string get_option_disabled_reason(size_t index) const;
    // What takes effect in place of the stored value when the device cannot
    // give that one; none while the stored value is what takes effect.
    std::optional<ConfigValue> get_option_value_in_effect(size_t index) const;
    bool has_pending_changes() const;

    // Changing. An unknown id changes nothing.
    void store_option_value(const std::string& id, const ConfigValue& value);
    void set_option_value(const std::string& id, const ConfigValue& value);
    // Sets the value of an option the load could not read for this run (a
    // choice of a newer version's): the file keeps its entry as it had it
    // until the option is set again.
    void stand_in_for_unread_value(const std::string& id, const ConfigValue& value);
    void refresh_option(const std::string& id);
    void revert_temp_config();
    void set_option_disabled(const std::string& id, bool disabled);
    void set_option_hidden(const std::string& id, bool hidden);
    void set_enum_choice_disabled(const std::string& id, uint32_t value, bool disabled);
    void set_enum_choice_disabled_text(const std::string& id, const std::string& text);
    void set_option_disabled_reason(const std::string& id, const std::string& text);
    // The page shows `value` instead of the stored value, which stays (and
    // stays in the file); none shows the stored value again.
    void set_option_value_in_effect(const std::string& id, std::optional<ConfigValue> value);
    void set_option_description(const std::string& id, const std::string& text);

    // Calls the option's callback when the context is Loaded or the values differ.
    void run_option_callbacks(size_t index, const ConfigValue& new_value, const ConfigValue& old_value,
                              OptionChangeContext context);

    // The options page takes what changed, emptying the list.
    std::vector<OptionNotifications> take_notifications();

    // Files: "<data folder>/<id>.json", or "<data folder>/mod_config/<id>.json"
    // for a mod's configuration. The main file is read first, its backup when
    // it cannot be read, parsed or is no JSON object; such a file is moved
    // aside and reported. One that is there and could not be read (nor moved
    // aside) is the player's as it stands: nothing is written over it until
    // the program ends, and a change that cannot be saved so is reported, as
    // is a file that cannot be written. Members of the loaded document that
    // name no option (another version's) are written back as they stand.
    // The load writes nothing: a store whose file gave no values (a first
    // start) has unsaved changes until it is written.
    std::filesystem::path get_config_path() const;
    bool load_config(MigrateCallback migrate = {});
    bool save_config();
    // Whether the committed values are not what the file was last read or
    // written with, or the load found none there to keep.
    bool has_unsaved_changes() const;
    // save_config when there are unsaved changes (a menu closed changes
    // nothing); true when nothing was due or it was written.
    bool save_config_if_changed();
    // The committed values written, staged ones left staged: for a change
    // that takes effect at once beside a tab's pending edits.
    bool save_committed_values();
    // After a write that was refused (a full disk for a moment), the
    // committed values written again (staged ones stay staged); true when
    // none was refused or this one went through. For the program's end: the
    // last try, told again when it fails too (the change is lost).
    bool save_refused_write();
    // The values as they stand count as the file's: a start's own changes
    // to a store whose file is held for the run bring no word of a change
    // that cannot be saved.
    void forget_unsaved_changes();
    bool write_json_file(const nlohmann::json& document);
    nlohmann::json to_json() const;

private:
    // write_json_file's steps: a refusal is told once until a write goes
    // through, and again on the last try, as a change lost.
    enum class WriteTry { again_later, last };
    bool write_document(const nlohmann::json& document, WriteTry attempt);

    // Every member after mutex is guarded by it.
    std::mutex file_mutex; // held while the file is written
    mutable std::recursive_mutex mutex;
    std::string name;
    std::string id;
    bool requires_confirmation;
    std::set<size_t> pending;
    bool loaded = false;
    bool mod_config = false;
    // Why the file, there at the load, could not be read: while set nothing
    // is written over it.
    std::string unread_file_reason;
    bool file_gave_no_values = false;
    bool file_values_from_backup = false;
    bool file_was_missing = false;
    // Of the last document loaded: the options it gave no value, and why.
    std::unordered_map<std::string, std::string> unread_values;
    // Of those with an entry: the entry as JSON text, and the options whose
    // entry is written as it stood (stand_in_for_unread_value).
    std::unordered_map<std::string, std::string> unread_entries;
    std::set<std::string> kept_entries;
    // The document the file was last read or written with, as JSON text;
    // `defaults_unwritten` while the load found no values in a file it may
    // write.
    std::string saved_document;
    bool defaults_unwritten = false;
    // The last write was refused and told: the values stay unsaved.
    bool write_refusal_told = false;
    std::set<std::string> unread_values_told_by_owner;
    // Of the last document loaded: its members that name no option (a newer
    // version's settings), written back as they stand. None before a load.
    std::unique_ptr<nlohmann::json> members_of_no_option;
    std::set<std::string> retired_keys;
    std::string file_name;
    std::string mod_version;
    std::vector<ConfigOption> options;
    std::unordered_map<std::string, size_t> option_indices;
    OptionDependencyMap disabled_dependencies;
    OptionDependencyMap hidden_dependencies;
    std::unordered_map<std::string, ConfigValue> values;
    std::unordered_map<std::string, ConfigValue> temp_values;
    std::unordered_map<size_t, OptionChangeCallback> callbacks;
    std::function<void()> after_load_hook;
    std::function<void()> after_save_hook;
    std::vector<OptionNotifications> notifications;
    std::set<size_t> disabled_options;
    std::set<size_t> hidden_options;
    std::unordered_map<size_t, std::string> disabled_choices_texts;
    std::unordered_map<size_t, std::string> disabled_reasons;
    std::unordered_map<size_t, ConfigValue> values_in_effect;
    std::unordered_map<size_t, std::set<uint32_t>> disabled_choices;
    std::unordered_map<std::string, CustomReader> custom_readers;
    std::unordered_map<std::string, CustomWriter> custom_writers;

    static ConfigValue default_value(const ConfigOption& option);
    std::optional<size_t> find_index(const std::string& id) const;
    ConfigValue value_in(const std::unordered_map<std::string, ConfigValue>& map, size_t index) const;
    void notify(size_t index, OptionNotification kind);
    void add_dependency(OptionDependencyMap& map, const std::string& dependent_id, const std::string& source_id,
                       std::vector<ConfigValue> values);
    void apply_option(size_t index);
    void revert_temp_values();
    void set_disabled(size_t index, bool disabled);
    void set_hidden(size_t index, bool hidden);
    void update_dependents(size_t index);
    void update_all_dependents();
    // The option's value in the object, or nothing and `why` (empty: no entry).
    std::optional<ConfigValue> read_entry(size_t index, const nlohmann::json& values_object, std::string& why) const;
    void load_values(const nlohmann::json& values_object);
    // The line of the values the last load could not read, empty when none.
    std::string unread_values_line() const;
    nlohmann::json values_to_json() const;
    // to_json as compact text, what saved_document is compared with.
    std::string values_text() const;
};

} // namespace recomp::config

namespace recomp::mods {
// An empty store for one mod's configuration, titled "Mod Config"; the mod
// loader gives it the mod's id and version and fills it from the schema.
std::unique_ptr<config::Config> create_mod_config();
} // namespace recomp::mods
