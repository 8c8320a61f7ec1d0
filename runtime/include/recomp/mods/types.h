#pragma once
// The records the mod manager keeps and hands out, and its error codes.
// Mod operations never throw for bad input: they give one of these codes and
// a detail string.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
    // A container without a manifest (a texture pack's ".rtz") holding none
    // of the content files its kind carries; the detail names the files.
    MissingContent,
    // A content file its type's check refused; the detail says which and why
    // ("prism.json: is empty").
    InvalidContent,
    // A content file that is not the text its kind reads; the detail names
    // it, then where and what ("prism.json: line 1, column 41: …").
    ContentParseFailed,
};

// Failures of loading the enabled mods at game start.
enum class ModLoadError : int32_t {
    Good = 0,
    InvalidGame,
    RequiresNewerVersion,
    MissingDependency,
    WrongDependencyVersion,
    FailedToLoadCode,
    RomPatchConflict,
    InvalidRomPatch,
};

// Failures of loading and linking one mod's code.
enum class CodeModLoadError : int32_t {
    Good = 0,
    InternalError,
    SymbolFileWithoutBinary,
    BinaryWithoutSymbolFile,
    SymbolFileParseFailed,
    DependencyNotInManifest,
    OfflineLibraryLoadFailed,
    LibraryLoadFailed,
    NativeExportNotFound,
    RecompilationFailed,
    ReferenceSymbolNotFound,
    ImportNotFound,
    CallbackEventNotFound,
    ReplacedFunctionNotFound,
    HooksUnavailable,
    HookedFunctionNotFound,
    NotHookable,
    ReplacementNotFound,
    BasePatchConflict,
    ModConflict,
    DuplicateExports,
    OfflineModHooked,
    NoApiVersion,
    UnsupportedApiVersion,
};

// The English text of each code; a value outside its enumeration gets a
// text naming the number.
std::string error_to_string(ModOpenError error);
std::string error_to_string(ModLoadError error);
std::string error_to_string(CodeModLoadError error);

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

// A native library a mod's manifest names, and the functions to look up in it.
struct NativeLibraryEntry {
    std::string name;
    std::vector<std::string> exports;
};

// A mod's files, whatever holds them: a folder, or a zip archive on disk or
// in memory. Names are paths relative to the mod's root.
struct ModFileHandle {
    virtual ~ModFileHandle() = default;
    // The whole file; `exists` is true only when it was found and read.
    virtual std::vector<char> read_file(const std::string& name, bool& exists) = 0;
    virtual bool file_exists(const std::string& name) = 0;
    // Why the last read_file gave nothing for a file that is there ("it is
    // a folder", "Permission denied"); empty when it was read or is missing.
    virtual const std::string& read_problem() const {
        static const std::string none;
        return none;
    }
};

// What the mod manager keeps of a mod's "mod.json". Owns the mod's file
// handle, so it moves but never copies.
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
    std::vector<NativeLibraryEntry> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle; // set by the opener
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
    // Looks at a mod that carries this content before it is opened: Good
    // when the content is fit, else InvalidContent or ContentParseFailed
    // with why in `reason` (the mod is then refused).
    std::function<ModOpenError(ModFileHandle&, std::string& reason)> check;
};

struct ModContainerType {
    std::vector<ModContentTypeId> supported_content_types; // empty: every type
    bool requires_manifest = true;
    std::string kind_name; // what a player calls a file of this kind; empty: a mod
};

struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    ModOpenError error = ModOpenError::Good;
    std::string error_param;
    std::string kind_name; // its container kind's ("texture pack"); empty: a mod
};

// What the terminal and the Mods tab say of a mod that did not open:
// "<error text>", followed by " (<detail>)" only when there is a detail; a
// read that failed as "Mod cannot be read (Permission denied)"; a mod.json
// or content file that does not parse as one sentence with its place:
// "prism.json is not valid JSON at line 1, column 41: a text has no closing
// double quote.". A file of a kind with a name of its own is called by it
// ("Texture pack is missing a prism.json").
std::string describe_open_failure(const ModOpenErrorDetails& failure);

struct ModLoadErrorDetails {
    std::string mod_id;
    ModLoadError error = ModLoadError::Good;
    std::string error_param;
};

// How a mod whose code failed is reported by the load: FailedToLoadCode, with
// the code error's text as the detail, followed by ":" and the code step's
// own detail when it gave one.
ModLoadErrorDetails code_load_failure(const std::string& mod_id, CodeModLoadError error,
                                      const std::string& error_param);

} // namespace recomp::mods
