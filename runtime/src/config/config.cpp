/*
 * Keeps a set of typed options with their values and metadata, and records what changed for a
 * reader to collect. Options live in a vector, and most other state is keyed by an option's
 * position there, so ids are looked up first. A store with confirmation sends changes to
 * temp_values and marks them pending until they are applied or reverted; otherwise they go
 * straight to values. A change runs the option's callbacks, updates the options depending on it
 * and queues notifications for take_notifications. Public methods take one mutex and call each
 * other while holding it, so that mutex has to be recursive.
 */
#include "recomp/config.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "recomp/files.h"

namespace recomp::config {

namespace {

ConfigOptionType type_of(const ConfigOptionVariant& variant) {
    // The order has to match the alternatives of ConfigOptionVariant, because the variant's index
    // picks the entry: a variant at index 1 must hold ConfigOptionNumber.
    static constexpr ConfigOptionType types[] = {ConfigOptionType::Enum, ConfigOptionType::Number,
                                                 ConfigOptionType::String, ConfigOptionType::Bool};
    return types[variant.index()];
}

} // namespace

Config::Config(std::string name, std::string id, bool requires_confirmation)
    : name(std::move(name)), id(std::move(id)), requires_confirmation(requires_confirmation) {
    // this->id is needed: the plain name means the constructor's parameter, which has already been
    // moved from.
    file_name = escape_file_name(this->id) + ".json";
}

// Defined where json.hpp is included, since destroying the json that members_of_no_option owns
// needs the complete type.
Config::~Config() = default;

// The file name follows the id, so the next load or save uses another file; nothing on disk is
// renamed. In a mod's store the id is also part of the saved document, so a change after a load
// counts as unsaved.
void Config::set_id(const std::string& new_id) {
    std::lock_guard lock{mutex};
    id = new_id;
    file_name = escape_file_name(new_id) + ".json";
}

void Config::set_mod_version(const std::string& version) {
    std::lock_guard lock{mutex};
    mod_version = version;
}

// Set this before loading: it decides both the folder of the file and whether the values sit under
// "storage" or at the top level.
void Config::set_is_mod_config(bool is_mod) {
    std::lock_guard lock{mutex};
    mod_config = is_mod;
}

std::string Config::get_name() const {
    std::lock_guard lock{mutex};
    return name;
}

std::string Config::get_id() const {
    std::lock_guard lock{mutex};
    return id;
}

std::string Config::get_file_name() const {
    std::lock_guard lock{mutex};
    return file_name;
}

bool Config::get_requires_confirmation() const {
    std::lock_guard lock{mutex};
    return requires_confirmation;
}

bool Config::is_loaded() const {
    std::lock_guard lock{mutex};
    return loaded;
}

// True when the last load reported a problem and got no document at all. A file that was read but
// had some unreadable values does not count; unread_value tells about those.
bool Config::lost_file_values() const {
    std::lock_guard lock{mutex};
    return file_gave_no_values;
}

bool Config::values_from_backup() const {
    std::lock_guard lock{mutex};
    return file_values_from_backup;
}

// While this is true, changes stay in memory, because the writer leaves a file it could not read
// alone. Each load decides it anew.
bool Config::is_file_held() const {
    std::lock_guard lock{mutex};
    return !unread_file_reason.empty();
}

bool Config::file_missing() const {
    std::lock_guard lock{mutex};
    return file_was_missing;
}

// Gives nothing for an option whose value was read, and also for every option when the load found
// no document. Otherwise it gives the reason, which is empty when the file simply has no entry for
// the option.
std::optional<std::string> Config::unread_value(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    const auto found = unread_values.find(option_id);
    if (found == unread_values.end()) return std::nullopt;
    return found->second;
}

// Call this before load_config, which reports the unread values itself. It only leaves the option
// out of that message; unread_value still answers for it.
void Config::tell_unread_value_itself(const std::string& option_id) {
    std::lock_guard lock{mutex};
    unread_values_told_by_owner.insert(option_id);
}

// Members of the file that match no option are normally written back as they were. A retired key
// is dropped from them at the next write, while an option with the same id would still be written.
void Config::retire_key(const std::string& key) {
    std::lock_guard lock{mutex};
    retired_keys.insert(key);
}

// ---------------------------------------------------------------------------
// Building

void Config::add_option(const ConfigOption& option) {
    // Checked before anything is stored, so a throw leaves the store unchanged.
    if (type_of(option.variant) != option.type) {
        throw std::invalid_argument("Option data does not match its type: " + option.id);
    }
    std::lock_guard lock{mutex};
    // This position becomes the option's key in the callbacks, pending changes, dependencies and
    // notifications. It stays valid because options are only appended, never removed or reordered.
    size_t index = options.size();
    options.push_back(option);
    option_indices[option.id] = index;
    ConfigValue initial = default_value(option);
    // Both maps start with the same value, so a new option is not pending.
    if (requires_confirmation) {
        temp_values[option.id] = initial;
    }
    values[option.id] = std::move(initial);
}

// default_value is the value of a choice, not its position in the list. The file stores the
// choice's key instead, so keys have to stay stable between versions.
void Config::add_enum_option(const std::string& option_id, const std::string& option_name,
                             const std::string& description, const std::vector<EnumChoice>& choices,
                             uint32_t default_value, bool hidden) {
    add_option({option_id, option_name, description, hidden, ConfigOptionType::Enum,
                ConfigOptionEnum{choices, default_value}});
}

void Config::add_number_option(const std::string& option_id, const std::string& option_name,
                               const std::string& description, double min, double max, double step,
                               int32_t precision, bool percent, double default_value, bool hidden) {
    add_option({option_id, option_name, description, hidden, ConfigOptionType::Number,
                ConfigOptionNumber{min, max, step, precision, percent, default_value}});
}

// Precision 0 makes the file hold whole numbers, cut toward zero: 37.9 is written as 37, though
// memory keeps 37.9 until the next load.
void Config::add_percent_option(const std::string& option_id, const std::string& option_name,
                                const std::string& description, double default_value, bool hidden) {
    add_number_option(option_id, option_name, description, 0.0, 100.0, 1.0, 0, true, default_value, hidden);
}

void Config::add_string_option(const std::string& option_id, const std::string& option_name,
                               const std::string& description, const std::string& default_value, bool hidden) {
    add_option({option_id, option_name, description, hidden, ConfigOptionType::String,
                ConfigOptionString{default_value}});
}

void Config::add_bool_option(const std::string& option_id, const std::string& option_name,
                             const std::string& description, bool default_value, bool hidden) {
    add_option({option_id, option_name, description, hidden, ConfigOptionType::Bool,
                ConfigOptionBool{default_value}});
}

// The option must already exist, or the callback is dropped silently. Registering does not call
// it; the first call comes with a load or a change.
void Config::add_option_change_callback(const std::string& option_id, OptionChangeCallback callback) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        return;
    }
    auto existing = callbacks.find(*index);
    if (existing == callbacks.end()) {
        callbacks.emplace(*index, std::move(callback));
        return;
    }
    // A second callback does not replace the first: both are wrapped into one function that runs
    // them in the order they were added.
    existing->second = [first = std::move(existing->second), second = std::move(callback)](
                           const ConfigValue& new_value, const ConfigValue& old_value, OptionChangeContext context) {
        first(new_value, old_value, context);
        second(new_value, old_value, context);
    };
}

// Expects the caller to hold the lock. Both options must already exist, or the dependency is
// ignored. It is not evaluated here, but at the next change of the source or the next load.
void Config::add_dependency(OptionDependencyMap& map, const std::string& dependent_id, const std::string& source_id,
                            std::vector<ConfigValue> trigger) {
    std::optional<size_t> dependent = find_index(dependent_id);
    std::optional<size_t> source = find_index(source_id);
    if (dependent && source) {
        map.add_option_dependency(*dependent, *source, std::move(trigger));
    }
}

void Config::add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                            std::vector<ConfigValue> trigger) {
    std::lock_guard lock{mutex};
    add_dependency(disabled_dependencies, dependent_id, source_id, std::move(trigger));
}

void Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          std::vector<ConfigValue> trigger) {
    std::lock_guard lock{mutex};
    add_dependency(hidden_dependencies, dependent_id, source_id, std::move(trigger));
}

// The id is not checked, so a reader may be added before its option. It replaces the built-in
// reading by type, and must be set before the load it should serve.
void Config::add_custom_reader(const std::string& option_id, CustomReader reader) {
    std::lock_guard lock{mutex};
    custom_readers[option_id] = std::move(reader);
}

// The writer also runs whenever the store checks for unsaved changes, not just on a save. It
// should give the same JSON for the same value, or the store will look changed.
void Config::add_custom_writer(const std::string& option_id, CustomWriter writer) {
    std::lock_guard lock{mutex};
    custom_writers[option_id] = std::move(writer);
}

// Runs at the end of a load that found a document, still under the lock. The saved state has been
// recorded by then, so changes the hook makes count as unsaved.
void Config::set_after_load_hook(std::function<void()> hook) {
    std::lock_guard lock{mutex};
    after_load_hook = std::move(hook);
}

// Runs after every attempt to write the file, including one that failed.
void Config::set_after_save_hook(std::function<void()> hook) {
    std::lock_guard lock{mutex};
    after_save_hook = std::move(hook);
}

// ---------------------------------------------------------------------------
// Reading

ConfigValue Config::default_value(const ConfigOption& option) {
    return std::visit([](const auto& data) -> ConfigValue { return data.default_value; }, option.variant);
}

// Does not lock; callers hold the mutex already.
std::optional<size_t> Config::find_index(const std::string& option_id) const {
    auto found = option_indices.find(option_id);
    if (found == option_indices.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Returns a copy, so the caller keeps nothing that a later add_option or set_option_description
// could move or change. An unknown id throws, unlike in get_option_value.
ConfigOption Config::get_option_by_id(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    return options[get_option_index(option_id)];
}

ConfigOption Config::get_option_by_index(size_t index) const {
    std::lock_guard lock{mutex};
    if (index >= options.size()) {
        throw std::out_of_range("Option index out of range: " + std::to_string(index));
    }
    return options[index];
}

size_t Config::get_option_index(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        throw std::out_of_range("Option ID not found: " + option_id);
    }
    return *index;
}

size_t Config::num_options() const {
    std::lock_guard lock{mutex};
    return options.size();
}

bool Config::has_option(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    return find_index(option_id).has_value();
}

// Falls back to the option's default when the map has no entry, so the index must be valid but the
// value need not be there.
ConfigValue Config::value_in(const std::unordered_map<std::string, ConfigValue>& map, size_t index) const {
    auto found = map.find(options[index].id);
    return found != map.end() ? found->second : default_value(options[index]);
}

// An unknown id gives a default-constructed ConfigValue instead of throwing.
ConfigValue Config::get_option_value(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    return index ? value_in(values, *index) : ConfigValue{};
}

// Meant for stores with confirmation. Without it temp_values stays empty, and the answer is the
// option's default rather than its current value.
ConfigValue Config::get_temp_option_value(const std::string& option_id) const {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    return index ? value_in(temp_values, *index) : ConfigValue{};
}

bool Config::is_option_hidden(size_t index) const {
    std::lock_guard lock{mutex};
    return (index < options.size() && options[index].hidden) || hidden_options.contains(index);
}

bool Config::is_option_disabled(size_t index) const {
    std::lock_guard lock{mutex};
    return disabled_options.contains(index);
}

bool Config::is_enum_choice_disabled(size_t index, uint32_t value) const {
    std::lock_guard lock{mutex};
    auto found = disabled_choices.find(index);
    return found != disabled_choices.end() && found->second.contains(value);
}

std::string Config::get_disabled_choices_text(size_t index) const {
    std::lock_guard lock{mutex};
    auto found = disabled_choices_texts.find(index);
    return found != disabled_choices_texts.end() ? found->second : std::string{};
}

std::string Config::get_option_disabled_reason(size_t index) const {
    std::lock_guard lock{mutex};
    auto found = disabled_reasons.find(index);
    return found != disabled_reasons.end() ? found->second : std::string{};
}

std::optional<ConfigValue> Config::get_option_value_in_effect(size_t index) const {
    std::lock_guard lock{mutex};
    auto found = values_in_effect.find(index);
    return found != values_in_effect.end() ? std::optional<ConfigValue>{found->second} : std::nullopt;
}

// Always false in a store without confirmation, where nothing becomes pending. has_unsaved_changes
// is the one that compares with the file.
bool Config::has_pending_changes() const {
    std::lock_guard lock{mutex};
    return !pending.empty();
}

// ---------------------------------------------------------------------------
// Changing

void Config::run_option_callbacks(size_t index, const ConfigValue& new_value, const ConfigValue& old_value,
                                  OptionChangeContext context) {
    std::lock_guard lock{mutex};
    auto callback = callbacks.find(index);
    if (callback == callbacks.end()) {
        return;
    }
    // Two empty values never differ; doubles differ unless they compare equal.
    if (context == OptionChangeContext::Loaded || new_value != old_value) {
        callback->second(new_value, old_value, context);
    }
}

// Changes the value without queuing a Value notification for the option itself; dependents that
// change state are still notified. Neither type nor range is checked, so the caller must pass the
// kind of value the option holds.
void Config::store_option_value(const std::string& option_id, const ConfigValue& value) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        return;
    }
    auto& target = requires_confirmation ? temp_values : values;
    ConfigValue old_value = value_in(target, *index);
    target[option_id] = value;
    // A change waiting for confirmation sets nothing yet: the file keeps
    // a value this version could not read until it is applied.
    if (!requires_confirmation) kept_entries.erase(option_id);
    if (requires_confirmation) {
        // Compared with the committed value, not the previous temporary one. With 50 committed,
        // setting 70 makes the option pending and setting 50 again clears it.
        if (value_in(values, *index) != value) {
            pending.insert(*index);
        } else {
            pending.erase(*index);
        }
        run_option_callbacks(*index, value, old_value, OptionChangeContext::Pending);
    } else {
        run_option_callbacks(*index, value, old_value, OptionChangeContext::Committed);
    }
    // Runs after the callback and reads the value afresh, so a value the callback itself set is
    // the one that counts.
    update_dependents(*index);
}

void Config::set_option_value(const std::string& option_id, const ConfigValue& value) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        return;
    }
    store_option_value(option_id, value);
    notify(*index, OptionNotification::Value);
}

// Gives an option a working value in memory while the file keeps the entry that could not be read.
// With confirmation the value is applied at once.
void Config::stand_in_for_unread_value(const std::string& option_id, const ConfigValue& value) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        return;
    }
    // Taken before the change, so that earlier unsaved changes are not marked as saved further
    // down.
    const bool unsaved_before = has_unsaved_changes();
    set_option_value(option_id, value);
    if (requires_confirmation) {
        apply_option(*index);
    }
    // The file's entry stays, so the file still holds the store's values.
    if (unread_entries.contains(option_id)) {
        // Setting the value has dropped the kept entry, so it is put back. Until a later change,
        // saves write the file's own text for this option.
        kept_entries.insert(option_id);
        if (!unsaved_before) saved_document = values_text();
    }
}

// Commits the temporary value of one option. It does not save the file, and it leaves dependents
// alone because they already follow the temporary values.
void Config::apply_option(size_t index) {
    const std::string& option_id = options[index].id;
    ConfigValue old_value = value_in(values, index);
    ConfigValue new_value = value_in(temp_values, index);
    values[option_id] = new_value;
    // Only a real change gives up the file's unreadable entry. save_config applies every option,
    // and without this test it would overwrite such entries with defaults.
    if (pending.contains(index)) kept_entries.erase(option_id);
    run_option_callbacks(index, new_value, old_value, OptionChangeContext::Committed);
    pending.erase(index);
}

void Config::refresh_option(const std::string& option_id) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    // Without an apply/discard stage there is no temporary value to apply.
    if (index && requires_confirmation) {
        apply_option(*index);
    }
}

// Expects the lock and a store with confirmation. load_config also uses it when no document was
// read.
void Config::revert_temp_values() {
    pending.clear();
    for (size_t index = 0; index < options.size(); index++) {
        ConfigValue old_value = value_in(temp_values, index);
        ConfigValue committed = value_in(values, index);
        temp_values[options[index].id] = committed;
        run_option_callbacks(index, committed, old_value, OptionChangeContext::Pending);
    }
    // A separate pass, so the callbacks for all options have run before Value is queued. Every
    // option is notified, changed or not.
    for (size_t index = 0; index < options.size(); index++) {
        notify(index, OptionNotification::Value);
    }
    update_all_dependents();
}

void Config::revert_temp_config() {
    std::lock_guard lock{mutex};
    if (requires_confirmation) {
        revert_temp_values();
    }
}

void Config::set_disabled(size_t index, bool disabled) {
    // insert and erase both tell whether the set changed, so disabling an option twice queues one
    // notification.
    bool changed = disabled ? disabled_options.insert(index).second : disabled_options.erase(index) != 0;
    if (changed) {
        notify(index, OptionNotification::Disabled);
    }
}

void Config::set_hidden(size_t index, bool hidden) {
    // An option declared hidden stays hidden whatever its dependencies or callers ask for.
    if (options[index].hidden || is_option_hidden(index) == hidden) {
        return;
    }
    if (hidden) {
        hidden_options.insert(index);
    } else {
        hidden_options.erase(index);
    }
    notify(index, OptionNotification::Hidden);
}

void Config::set_option_disabled(const std::string& option_id, bool disabled) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        set_disabled(*index, disabled);
    }
}

void Config::set_option_hidden(const std::string& option_id, bool hidden) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        set_hidden(*index, hidden);
    }
}

// Only marks the choice. An option that has this choice selected keeps it, and set_option_value
// still accepts it.
void Config::set_enum_choice_disabled(const std::string& option_id, uint32_t value, bool disabled) {
    std::lock_guard lock{mutex};
    std::optional<size_t> index = find_index(option_id);
    if (!index) {
        return;
    }
    if (disabled) {
        disabled_choices[*index].insert(value);
    } else {
        disabled_choices[*index].erase(value);
    }
    notify(*index, OptionNotification::ChoiceDisabled);
}

void Config::set_enum_choice_disabled_text(const std::string& option_id, const std::string& text) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        disabled_choices_texts[*index] = text;
        notify(*index, OptionNotification::DisabledChoicesText);
    }
}

void Config::set_option_disabled_reason(const std::string& option_id, const std::string& text) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        disabled_reasons[*index] = text;
        // The reason has no notification kind of its own here, so Disabled is queued even though
        // the disabled state is unchanged.
        notify(*index, OptionNotification::Disabled);
    }
}

// Records a value next to the stored one, without touching the stored value, the callbacks or the
// file. Passing nothing removes the record.
void Config::set_option_value_in_effect(const std::string& option_id, std::optional<ConfigValue> value) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        if (value) {
            values_in_effect[*index] = *value;
        } else {
            values_in_effect.erase(*index);
        }
        notify(*index, OptionNotification::Value);
    }
}

void Config::set_option_description(const std::string& option_id, const std::string& text) {
    std::lock_guard lock{mutex};
    if (std::optional<size_t> index = find_index(option_id)) {
        options[*index].description = text;
        notify(*index, OptionNotification::Description);
    }
}

void Config::update_dependents(size_t index) {
    // With confirmation the temporary value decides, so dependents react before the change is
    // applied.
    ConfigValue current = value_in(requires_confirmation ? temp_values : values, index);
    for (const auto& [dependent, disabled] : update_option_dependents(disabled_dependencies, index, current)) {
        set_disabled(dependent, disabled);
    }
    for (const auto& [dependent, hidden] : update_option_dependents(hidden_dependencies, index, current)) {
        set_hidden(dependent, hidden);
    }
}

void Config::update_all_dependents() {
    for (size_t index = 0; index < options.size(); index++) {
        update_dependents(index);
    }
}

// ---------------------------------------------------------------------------
// Notifications

void Config::notify(size_t index, OptionNotification kind) {
    for (OptionNotifications& entry : notifications) {
        if (entry.option_index == index) {
            entry.kinds.push_back(kind);
            return;
        }
    }
    notifications.push_back({index, {kind}});
}

// Hands over the list and empties it under one lock, so two callers never get the same entry. A
// load clears the list too, so read all options again after loading.
std::vector<OptionNotifications> Config::take_notifications() {
    std::lock_guard lock{mutex};
    return std::exchange(notifications, {});
}

} // namespace recomp::config

namespace recomp::mods {

// Changes to a mod's options take effect at once, as there is no confirmation stage. The flag is
// set before the caller can load, so path and layout are right from the start.
std::unique_ptr<config::Config> create_mod_config() {
    auto config = std::make_unique<config::Config>("Mod Config", "", false);
    config->set_is_mod_config(true);
    return config;
}

} // namespace recomp::mods
