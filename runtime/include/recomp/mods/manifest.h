#pragma once
// Reading a mod's "mod.json": its identity, versions, dependencies, native
// libraries and the options of its configuration ("config_schema"). Every
// reader stops at the first problem and gives its code with a detail (the key,
// the offending text); none throws or prints.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recomp/config.h"
#include "recomp/mods/types.h"

namespace recomp::mods {

// Fills `manifest` (fresh, or with only its path and file handle set) from
// the file's bytes: one JSON object, comments refused, a UTF-8 byte-order
// mark accepted. With a Config the schema's options are added to it and their
// relations checked and recorded; without one the options alone are checked.
// On failure the manifest is partly filled and is to be thrown away.
ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const char> bytes, std::string& error_param,
                                config::Config* config);

// The id and shown name of a mod without a manifest, made from the name of
// its file or folder without the extension. A name in UTF-8 is both. A name
// that is not (one an old archive tool left in a Windows code page) gives an
// id with each '%' and each byte outside a UTF-8 sequence written as "%XX",
// which the JSON files can hold and no UTF-8 name of the same file has (so
// the mod list finds it at every start, and the bytes can be read back from
// it), and a shown name with those bytes read as Windows-1252 reads them.
struct NameFromFile {
    std::string mod_id;
    std::string display_name;
};
NameFromFile mod_name_from_file(const std::filesystem::path& path);
// A file's name (its last part, with its extension) as a player reads it:
// UTF-8 as it stands, any other byte as Windows-1252 reads it.
std::string readable_file_name(const std::filesystem::path& path);

// Key readers: a missing required key gives MissingRequiredField, a value of
// the wrong JSON type IncorrectFieldType, both with the key as the detail.
ModOpenError get_manifest_string(std::string& out, const nlohmann::json& object, const std::string& key,
                                 bool required, std::string& error_param, const std::string& default_value = "");
ModOpenError get_manifest_bool(bool& out, const nlohmann::json& object, const std::string& key, bool required,
                               std::string& error_param, bool default_value);
// A missing optional list is left untouched.
ModOpenError get_manifest_string_list(std::vector<std::string>& out, const nlohmann::json& object,
                                      const std::string& key, bool required, std::string& error_param);
// Always required; a text that is no version gives `error_code` with the
// text as the detail.
ModOpenError get_manifest_version(Version& out, const nlohmann::json& object, const std::string& key,
                                  std::string& error_param, ModOpenError error_code);

// "id" or "id:version". The version of a bare id is 0.0.0. On failure `out`
// is left as it was.
bool parse_dependency_string(const std::string& text, ModDependency& out);
// "." and "*", or an ASCII letter or '_' followed by letters, digits and '_'.
bool is_valid_mod_id(std::string_view text);
bool is_valid_mod_id(const std::string& text);

// Value readers: false when the value has another JSON type. A list is
// cleared and refilled; an element that is not a string leaves it empty.
bool json_get_string(const nlohmann::json& value, std::string& out);
bool json_get_bool(const nlohmann::json& value, bool& out);
bool json_get_string_list(const nlohmann::json& value, std::vector<std::string>& out);

// The "config_schema" value: an object with an "options" array. Options are
// checked in order (and added with a Config), then, with a Config only, the
// relations "disabled_from" and "hidden_from" are checked and recorded.
ModOpenError parse_config_schema(const nlohmann::json& schema, config::Config* config, std::string& error_param);
// One option object; with a Config it is added.
ModOpenError parse_config_option(const nlohmann::json& option, config::Config* config, std::string& error_param);
// Both relations of an option already in the Config: InvalidDisableOptionDependency
// or InvalidHiddenOptionDependency for the first that cannot be used.
ModOpenError parse_option_relations(const nlohmann::json& option, config::Config& config);
// The trigger values of a relation on `source`: choice values for an Enum
// source (up to the first name that is not a choice), the boolean for a Bool
// source; none for anything else.
std::vector<config::ConfigValue> parse_relation_values(const nlohmann::json& value,
                                                       const config::ConfigOption& source);

// Loads the stored option values from the Config's own file, when that file
// names this mod ("mod_id") and holds a "storage" object; otherwise every
// option keeps its default. Gives the Config's load result.
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config);

} // namespace recomp::mods
