// "mod.json": the keys of the manifest table read in order into a ModManifest.
#include "recomp/mods/manifest.h"

#include <nlohmann/json.hpp>

#include "json_numbers/error_words.h"
#include "recomp/mods/manifest_keys.h"

namespace recomp::mods {

namespace {

using json = nlohmann::json;

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Each key's reader takes the table's entry for it (the key and whether it
// is required) and puts the value where it belongs.
using KeyReader = ModOpenError (*)(const ManifestKey& key, const json& object, ModManifest& manifest,
                                   std::string& error_param, config::Config* config);

template <std::string ModManifest::*field>
ModOpenError read_string(const ManifestKey& key, const json& object, ModManifest& manifest,
                         std::string& error_param, config::Config*) {
    return get_manifest_string(manifest.*field, object, std::string{key.key}, key.required, error_param);
}

// The one "game_id" becomes the manifest's list of games.
ModOpenError read_game_id(const ManifestKey& key, const json& object, ModManifest& manifest,
                          std::string& error_param, config::Config*) {
    std::string game_id;
    const ModOpenError error = get_manifest_string(game_id, object, std::string{key.key}, key.required, error_param);
    if (error == ModOpenError::Good) {
        manifest.game_ids.push_back(std::move(game_id));
    }
    return error;
}

template <Version ModManifest::*field, ModOpenError invalid>
ModOpenError read_version(const ManifestKey& key, const json& object, ModManifest& manifest,
                          std::string& error_param, config::Config*) {
    return get_manifest_version(manifest.*field, object, std::string{key.key}, error_param, invalid);
}

ModOpenError read_authors(const ManifestKey& key, const json& object, ModManifest& manifest,
                          std::string& error_param, config::Config*) {
    return get_manifest_string_list(manifest.authors, object, std::string{key.key}, key.required, error_param);
}

template <bool ModManifest::*field, bool default_value>
ModOpenError read_bool(const ManifestKey& key, const json& object, ModManifest& manifest, std::string& error_param,
                       config::Config*) {
    return get_manifest_bool(manifest.*field, object, std::string{key.key}, key.required, error_param,
                             default_value);
}

// Required dependencies come first in the manifest because their key is read
// first. The index map keeps an id's first entry.
template <bool optional>
ModOpenError read_dependencies(const ManifestKey& key, const json& object, ModManifest& manifest,
                               std::string& error_param, config::Config*) {
    std::vector<std::string> texts;
    const ModOpenError error =
        get_manifest_string_list(texts, object, std::string{key.key}, key.required, error_param);
    if (error != ModOpenError::Good) {
        return error;
    }
    for (const std::string& text : texts) {
        ModDependency dependency;
        if (!parse_dependency_string(text, dependency)) {
            error_param = text;
            return ModOpenError::InvalidDependencyString;
        }
        dependency.optional = optional;
        manifest.dependencies_by_id.emplace(dependency.mod_id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return ModOpenError::Good;
}

// Library name to the names to look up in it, in the byte order of the names.
ModOpenError read_native_libraries(const ManifestKey& key, const json& object, ModManifest& manifest,
                                   std::string& error_param, config::Config*) {
    const auto member = object.find(std::string{key.key});
    if (member == object.end()) {
        return ModOpenError::Good;
    }
    if (!member->is_object()) {
        error_param = key.key;
        return ModOpenError::IncorrectFieldType;
    }
    for (const auto& [name, value] : member->items()) {
        NativeLibraryEntry& entry = manifest.native_libraries.emplace_back();
        entry.name = name;
        if (!json_get_string_list(value, entry.exports)) {
            error_param = key.key;
            return ModOpenError::IncorrectFieldType;
        }
    }
    return ModOpenError::Good;
}

ModOpenError read_config_schema(const ManifestKey& key, const json& object, ModManifest&, std::string& error_param,
                                config::Config* config) {
    const auto member = object.find(std::string{key.key});
    return member == object.end() ? ModOpenError::Good : parse_config_schema(*member, config, error_param);
}

struct KeyEntry {
    std::string_view key;
    KeyReader read;
};

constexpr KeyEntry key_readers[] = {
    {"game_id", read_game_id},
    {"id", read_string<&ModManifest::mod_id>},
    {"display_name", read_string<&ModManifest::display_name>},
    {"description", read_string<&ModManifest::description>},
    {"short_description", read_string<&ModManifest::short_description>},
    {"version", read_version<&ModManifest::version, ModOpenError::InvalidVersionString>},
    {"authors", read_authors},
    {"minimum_recomp_version",
     read_version<&ModManifest::minimum_recomp_version, ModOpenError::InvalidMinimumRecompVersionString>},
    {"enabled_by_default", read_bool<&ModManifest::enabled_by_default, true>},
    {"custom_gamemode", read_bool<&ModManifest::custom_gamemode, false>},
    {"dependencies", read_dependencies<false>},
    {"optional_dependencies", read_dependencies<true>},
    {"native_libraries", read_native_libraries},
    {"config_schema", read_config_schema},
};

constexpr bool readers_follow_the_key_table() {
    if (std::size(key_readers) != std::size(manifest_keys)) {
        return false;
    }
    for (size_t i = 0; i < std::size(key_readers); i++) {
        if (key_readers[i].key != manifest_keys[i].key) {
            return false;
        }
    }
    return true;
}
static_assert(readers_follow_the_key_table(), "one reader per manifest key, in the table's order");

} // namespace

ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const char> bytes, std::string& error_param,
                                config::Config* config) {
    json document;
    try {
        document = json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    } catch (const json::exception& error) {
        // Where and what: "line 3, column 5: syntax error while parsing ...",
        // or what else stopped the reading ("number overflow parsing ...").
        error_param = json_numbers::error_words(error);
        return ModOpenError::ManifestParseFailed;
    }
    if (!document.is_object()) {
        return ModOpenError::InvalidManifestSchema;
    }
    for (size_t i = 0; i < std::size(key_readers); i++) {
        const ModOpenError error = key_readers[i].read(manifest_keys[i], document, manifest, error_param, config);
        if (error == ModOpenError::MissingRequiredField) {
            // The detail names every required key the file lacks, the first
            // one found first, so that one look at the reason tells them all.
            for (size_t later = i + 1; later < std::size(manifest_keys); later++) {
                const ManifestKey& key = manifest_keys[later];
                if (key.required && !document.contains(key.key)) error_param += ", " + std::string{key.key};
            }
        }
        if (error != ModOpenError::Good) {
            return error;
        }
    }
    return ModOpenError::Good;
}

ModOpenError get_manifest_string(std::string& out, const json& object, const std::string& key, bool required,
                                 std::string& error_param, const std::string& default_value) {
    const auto member = object.find(key);
    if (member == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingRequiredField;
        }
        out = default_value;
        return ModOpenError::Good;
    }
    if (!json_get_string(*member, out)) {
        error_param = key;
        return ModOpenError::IncorrectFieldType;
    }
    return ModOpenError::Good;
}

ModOpenError get_manifest_bool(bool& out, const json& object, const std::string& key, bool required,
                               std::string& error_param, bool default_value) {
    const auto member = object.find(key);
    if (member == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingRequiredField;
        }
        out = default_value;
        return ModOpenError::Good;
    }
    if (!json_get_bool(*member, out)) {
        error_param = key;
        return ModOpenError::IncorrectFieldType;
    }
    return ModOpenError::Good;
}

ModOpenError get_manifest_string_list(std::vector<std::string>& out, const json& object, const std::string& key,
                                      bool required, std::string& error_param) {
    const auto member = object.find(key);
    if (member == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingRequiredField;
        }
        return ModOpenError::Good;
    }
    if (!json_get_string_list(*member, out)) {
        error_param = key;
        return ModOpenError::IncorrectFieldType;
    }
    return ModOpenError::Good;
}

ModOpenError get_manifest_version(Version& out, const json& object, const std::string& key,
                                  std::string& error_param, ModOpenError error_code) {
    std::string text;
    const ModOpenError error = get_manifest_string(text, object, key, true, error_param);
    if (error != ModOpenError::Good) {
        return error;
    }
    if (!Version::from_string(text, out)) {
        error_param = text;
        return error_code;
    }
    return ModOpenError::Good;
}

bool parse_dependency_string(const std::string& text, ModDependency& out) {
    const size_t colon = text.find(':');
    std::string_view id = text;
    Version version{0, 0, 0, ""};
    if (colon != std::string::npos) {
        id = std::string_view{text}.substr(0, colon);
        if (!Version::from_string(std::string_view{text}.substr(colon + 1), version)) {
            return false;
        }
    }
    if (!is_valid_mod_id(id)) {
        return false;
    }
    out.mod_id = std::string{id};
    out.version = std::move(version);
    return true;
}

bool is_valid_mod_id(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    if (text == "." || text == "*") {
        return true;
    }
    if (!is_ascii_letter(text.front()) && text.front() != '_') {
        return false;
    }
    for (char c : text.substr(1)) {
        if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

bool is_valid_mod_id(const std::string& text) {
    return is_valid_mod_id(std::string_view{text});
}

bool json_get_string(const json& value, std::string& out) {
    if (!value.is_string()) {
        return false;
    }
    out = value.get_ref<const std::string&>();
    return true;
}

bool json_get_bool(const json& value, bool& out) {
    if (!value.is_boolean()) {
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool json_get_string_list(const json& value, std::vector<std::string>& out) {
    if (!value.is_array()) {
        return false;
    }
    out.clear();
    for (const json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get_ref<const std::string&>());
    }
    return true;
}

} // namespace recomp::mods
