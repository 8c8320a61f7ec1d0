#pragma once
// The records the mod manager keeps and hands out, and its error codes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "recomp/version.h"

namespace recomp::mods {

class ModContext;
struct ModHandle;

enum class ModOpenError : int32_t {
    Good = 0,
    DoesNotExist,
    NotAFileOrFolder,
    FileReadError,
    InvalidZip,
    MissingManifest,
    ManifestParseFailed,
    InvalidManifestSchema,
    IncorrectFieldType,
    MissingConfigSchemaField,
    IncorrectConfigSchemaFieldType,
    InvalidConfigSchemaDefault,
    InvalidVersionString,
    InvalidMinimumRecompVersionString,
    InvalidDependencyString,
    MissingRequiredField,
    DuplicateMod,
    DifferentGame,
    InvalidDisableOptionDependency,
    InvalidHiddenOptionDependency,
    DuplicateEnumStrings,
};

std::string error_to_string(ModOpenError error);

// Why a mod may not be enabled.
enum class BlockReason : uint32_t {
    NotBlocked = 0,
    Integrated = 1,        // already part of the game
    VersionCausesIssues = 2,
    ModCausesIssues = 3,
};

struct BlockedModEntry {
    BlockReason reason = BlockReason::NotBlocked;
    Version version; // the highest blocked version; -1.-1.-1 blocks every version
};

// The state of one declared dependency of a mod.
enum class DependencyStatus : uint32_t {
    Met = 0,
    NotDeclared = 1,
    NotLoaded = 2,
    WrongVersion = 3,
};

struct ModDependency {
    std::string mod_id;
    Version version; // the lowest version that satisfies it
    bool optional = false;
};

// What the mod manager keeps of a mod's "mod.json".
struct ModManifest {
    std::filesystem::path path;
    std::vector<std::string> game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies;
    std::unordered_map<std::string, size_t> dependencies_by_id;
    Version minimum_recomp_version;
    Version version;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// One opened mod's description, copied out for the menus and the start path.
struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// A kind of file a mod may carry. allow_runtime_toggle: a mod carrying it may
// be switched while a game runs. The callbacks run inside manager operations.
using ModContentTypeId = size_t;
struct ModContentType {
    std::string content_filename;
    bool allow_runtime_toggle = false;
    std::function<void(ModContext&, const ModHandle&)> on_enabled;
    std::function<void(ModContext&, const ModHandle&)> on_disabled;
    std::function<void(ModContext&)> on_reordered;
};

struct ModContainerType {
    std::vector<ModContentTypeId> supported_content_types; // empty: every type
    bool requires_manifest = true;
};

struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    ModOpenError error = ModOpenError::Good;
    std::string error_param;
};

} // namespace recomp::mods
