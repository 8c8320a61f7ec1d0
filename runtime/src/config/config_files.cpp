// The store's JSON file: one object of option values, or for a mod's
// configuration {"mod_id", "mod_version", "recomp_version", "storage"}.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "recomp/version.h"
#include "recomp/json_file.h"

namespace recomp::config {

namespace {

using json = nlohmann::json;

// A number option with precision 0 is a whole number in files, truncated
// toward zero. Values no integer can hold are written as they are.
json number_to_json(double value, int32_t precision) {
    if (precision == 0 && std::isfinite(value) && std::fabs(value) < 9.0e18) {
        return static_cast<int64_t>(std::trunc(value));
    }
    return value;
}

struct Reporter {
    std::mutex mutex;
    FileProblemReporter reporter;
};

Reporter& reporter() {
    static Reporter instance;
    return instance;
}

} // namespace

void set_file_problem_reporter(FileProblemReporter reporter_function) {
    std::lock_guard lock{reporter().mutex};
    reporter().reporter = std::move(reporter_function);
}

void report_file_problem(const std::string& text) {
    FileProblemReporter report;
    {
        std::lock_guard lock{reporter().mutex};
        report = reporter().reporter;
    }
    if (report) {
        report(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

std::filesystem::path Config::get_config_path() const {
    std::lock_guard lock{mutex};
    std::filesystem::path folder = get_app_folder_path();
    if (mod_config) {
        folder /= "mod_config";
    }
    return folder / file_name;
}

namespace {

// An entry of the player's file as a message shows it: a short text, a
// number or a word as written, anything longer by its kind.
std::string shown(const json& entry) {
    constexpr size_t longest = 40;
    switch (entry.type()) {
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        case json::value_t::string:
            if (entry.get_ref<const std::string&>().size() > longest) return "a long text";
            [[fallthrough]];
        default: return entry.dump();
    }
}

std::string choice_keys(const std::vector<EnumChoice>& choices) {
    std::string keys;
    for (const EnumChoice& choice : choices) keys += (keys.empty() ? "" : ", ") + choice.key;
    return keys;
}

// A number option's bound as a message shows it: 100, -0.5.
std::string bound(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A document as compact text to compare, whatever its strings hold.
std::string text_of(const json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The JSON library's text without its "[json.exception.type_error.302] ".
std::string without_exception_tag(const std::string& text) {
    const size_t tag_end = text.starts_with("[json.exception.") ? text.find("] ") : std::string::npos;
    return tag_end == std::string::npos ? text : text.substr(tag_end + 2);
}

} // namespace

std::optional<ConfigValue> Config::read_entry(size_t index, const json& values_object, std::string& why) const {
    const ConfigOption& option = options[index];
    auto entry = values_object.find(option.id);
    why.clear();
    if (entry == values_object.end()) {
        return std::nullopt;
    }
    if (auto reader = custom_readers.find(option.id); reader != custom_readers.end()) {
        // A value the reader refuses is handled as one of the wrong type: the
        // option keeps its default and the rest of the file still loads.
        try {
            return reader->second(*entry);
        } catch (const json::exception& error) {
            why = without_exception_tag(error.what());
            return std::nullopt;
        }
    }
    std::string expected;
    switch (option.type) {
        case ConfigOptionType::Enum: {
            const auto& choices = std::get<ConfigOptionEnum>(option.variant).options;
            if (entry->is_string()) {
                const std::string& key = entry->get_ref<const std::string&>();
                for (const EnumChoice& choice : choices) {
                    if (choice.key == key) {
                        return choice.value;
                    }
                }
                why = shown(*entry) + " is not one of " + choice_keys(choices);
                return std::nullopt;
            }
            expected = "one of " + choice_keys(choices);
            break;
        }
        case ConfigOptionType::Number:
            if (entry->is_number()) {
                const double number = entry->get<double>();
                const auto& range = std::get<ConfigOptionNumber>(option.variant);
                // An option whose bounds make no range (a mod's schema may
                // give none) takes any number.
                if (range.min < range.max && !(number >= range.min && number <= range.max)) {
                    why = shown(*entry) + " is outside " + bound(range.min) + " to " + bound(range.max);
                    return std::nullopt;
                }
                return number;
            }
            expected = "a number";
            break;
        case ConfigOptionType::String:
            if (entry->is_string()) {
                return entry->get<std::string>();
            }
            expected = "a text";
            break;
        case ConfigOptionType::Bool:
            if (entry->is_boolean()) {
                return entry->get<bool>();
            }
            expected = "true or false";
            break;
    }
    why = "it is " + shown(*entry) + ", not " + expected;
    return std::nullopt;
}

void Config::load_values(const json& values_object) {
    static const json empty_object = json::object();
    const json& source = values_object.is_object() ? values_object : empty_object;
    unread_values.clear();
    unread_entries.clear();
    kept_entries.clear();
    members_of_no_option = std::make_unique<json>(json::object());
    for (const auto& [key, member] : source.items()) {
        if (!option_indices.contains(key)) (*members_of_no_option)[key] = member;
    }
    for (size_t index = 0; index < options.size(); index++) {
        std::string why;
        std::optional<ConfigValue> read = read_entry(index, source, why);
        if (!read) unread_values[options[index].id] = why;
        // A value this version cannot read (a newer version's choice, say)
        // stays in the file as it stands until the option is set.
        if (!read && !why.empty()) {
            unread_entries[options[index].id] = text_of(source.at(options[index].id));
            kept_entries.insert(options[index].id);
        }
        ConfigValue value = read ? std::move(*read) : default_value(options[index]);
        values[options[index].id] = value;
        if (requires_confirmation) {
            temp_values[options[index].id] = value;
        }
        run_option_callbacks(index, value, value, OptionChangeContext::Loaded);
    }
}

std::string Config::unread_values_line() const {
    std::vector<std::pair<std::string, std::string>> told;  // "\"id\"", why
    for (const ConfigOption& option : options) {
        const auto unread = unread_values.find(option.id);
        if (unread != unread_values.end() && !unread->second.empty() &&
            !unread_values_told_by_owner.contains(option.id)) {
            told.emplace_back("\"" + option.id + "\"", unread->second);
        }
    }
    if (told.empty()) return {};
    if (told.size() == 1) {
        return told[0].first + " in " + file_name + " could not be read (" + told[0].second +
               "): its default was used instead.";
    }
    std::string list;
    for (const auto& [value, why] : told) list += (list.empty() ? "" : ", ") + value + " (" + why + ")";
    return "Values in " + file_name + " could not be read: " + list + ". Their defaults were used instead.";
}

bool Config::load_config(MigrateCallback migrate) {
    std::lock_guard lock{mutex};
    JsonFileRead read =
        read_json_keeping_damaged(get_config_path(), [](const json& document) { return document.is_object(); });
    if (!read.problem.empty()) report_file_problem(read.problem);
    unread_file_reason = read.unread_reason;
    file_gave_no_values = !read.problem.empty() && !read.document;
    file_values_from_backup = read.from_backup;
    file_was_missing = read.missing;
    unread_values.clear();
    unread_entries.clear();
    kept_entries.clear();
    members_of_no_option.reset();
    std::optional<json>& document = read.document;
    if (document) {
        if (migrate && !migrate(*document)) {
            return false;
        }
        if (mod_config) {
            static const json no_storage;
            auto storage = document->is_object() ? document->find("storage") : document->end();
            load_values(document->is_object() && storage != document->end() ? *storage : no_storage);
        } else {
            load_values(*document);
        }
        if (const std::string line = unread_values_line(); !line.empty()) report_file_problem(line);
    } else if (requires_confirmation) {
        revert_temp_values();
    }
    // The defaults are due for a first start (written once, by whoever
    // writes the store next), never over a file that is there and could
    // not be read.
    defaults_unwritten = !document && !mod_config && unread_file_reason.empty();
    update_all_dependents();
    notifications.clear();
    saved_document = values_text();
    loaded = true;
    if (document && after_load_hook) {
        after_load_hook();
    }
    return true;
}

bool Config::save_config() {
    json document;
    {
        std::lock_guard lock{mutex};
        if (requires_confirmation) {
            for (size_t index = 0; index < options.size(); index++) {
                apply_option(index);
            }
            pending.clear();
        }
        document = to_json();
    }
    return write_json_file(document);
}

bool Config::has_unsaved_changes() const {
    std::lock_guard lock{mutex};
    return defaults_unwritten || values_text() != saved_document;
}

bool Config::save_config_if_changed() {
    return !has_unsaved_changes() || save_config();
}

bool Config::save_committed_values() {
    return write_json_file(to_json());
}

bool Config::save_refused_write() {
    json document;
    {
        std::lock_guard lock{mutex};
        if (!write_refusal_told) return true;
        document = to_json();
    }
    return write_document(document, WriteTry::last);
}

void Config::forget_unsaved_changes() {
    std::lock_guard lock{mutex};
    defaults_unwritten = false;
    saved_document = values_text();
}

std::string Config::values_text() const {
    return text_of(to_json());
}

bool Config::write_json_file(const json& document) {
    return write_document(document, WriteTry::again_later);
}

// Writes without the store's lock, so that readers and changers on other
// threads never wait for the disk; file_mutex keeps two writers of the same
// file apart.
bool Config::write_document(const json& document, WriteTry attempt) {
    std::filesystem::path path;
    std::function<void()> hook;
    std::string unread;
    {
        std::lock_guard lock{mutex};
        path = get_config_path();
        hook = after_save_hook;
        unread = unread_file_reason;
    }
    bool replaced = false;
    std::string told;
    {
        std::lock_guard file_lock{file_mutex};
        replaced = write_json_unless_held(path, document, unread, told,
                                          attempt == WriteTry::last
                                              ? "It is lost, as the program ends."
                                              : "It is tried again at the next save and when the program ends.");
    }
    bool tell = false;
    {
        // A refused write leaves the change unsaved, so that the next save
        // (and the one at exit) tries it again; it is told once, until a
        // write goes through, and again when the one at exit fails too. A
        // file held for the run is never written: its change counts as
        // dealt with once told.
        std::lock_guard lock{mutex};
        if (replaced || !unread.empty()) {
            defaults_unwritten = false;
            saved_document = text_of(document);
        }
        tell = !replaced && (attempt == WriteTry::last || !write_refusal_told);
        write_refusal_told = !replaced && unread.empty();
    }
    if (tell) report_file_problem(told);
    if (hook) {
        hook();
    }
    return replaced;
}

json Config::values_to_json() const {
    json object = members_of_no_option ? *members_of_no_option : json::object();
    for (const std::string& key : retired_keys) object.erase(key);
    for (size_t index = 0; index < options.size(); index++) {
        const ConfigOption& option = options[index];
        // An option added since the load is written as the store has it.
        object.erase(option.id);
        if (kept_entries.contains(option.id)) {
            object[option.id] = json::parse(unread_entries.at(option.id));
            continue;
        }
        ConfigValue value = value_in(values, index);
        if (auto writer = custom_writers.find(option.id); writer != custom_writers.end()) {
            object[option.id] = writer->second(value);
            continue;
        }
        switch (option.type) {
            case ConfigOptionType::Enum:
                if (const uint32_t* selected = std::get_if<uint32_t>(&value)) {
                    const auto& choices = std::get<ConfigOptionEnum>(option.variant).options;
                    if (auto choice = find_enum_choice(choices, *selected); choice != choices.end()) {
                        object[option.id] = choice->key;
                    }
                }
                break;
            case ConfigOptionType::Number:
                if (const double* number = std::get_if<double>(&value)) {
                    object[option.id] = number_to_json(*number, std::get<ConfigOptionNumber>(option.variant).precision);
                }
                break;
            case ConfigOptionType::String:
                if (const std::string* text = std::get_if<std::string>(&value)) {
                    object[option.id] = *text;
                }
                break;
            case ConfigOptionType::Bool:
                if (const bool* flag = std::get_if<bool>(&value)) {
                    object[option.id] = *flag;
                }
                break;
        }
    }
    return object;
}

json Config::to_json() const {
    std::lock_guard lock{mutex};
    if (!mod_config) {
        return values_to_json();
    }
    return json{
        {"mod_id", id},
        {"mod_version", mod_version},
        {"recomp_version", get_project_version().to_string()},
        {"storage", values_to_json()},
    };
}

} // namespace recomp::config
