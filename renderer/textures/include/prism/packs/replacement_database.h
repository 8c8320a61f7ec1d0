#pragma once
// A texture pack's database, "prism.json" at the pack's root (not the
// renderer's configuration file of the same name): which image replaces the
// texture of each hash, how it is loaded and shifted, and the pack-wide
// defaults and wildcard filters. Reading follows the file format's defaults;
// writing gives a file that reads back to the same database.
//
// Also the resolution of a database against its pack's files: the image
// that exists for each hash, and its effective operation and shift.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Prism {

class FileSystem;

// How the texture cache loads an image. The first value is what an unknown
// text reads as.
enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };
// How image files are named when an entry gives no path.
enum class ReplacementAutoPath : uint32_t { Prism = 0, Rice = 1 };

// The newest texture hash version the cache computes; a database of a newer
// hash version is ignored.
inline constexpr uint32_t newestHashVersion = 5;

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Prism;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;
};

struct ReplacementHashes {
    std::string prism; // the texture hash in hexadecimal; the entry's key
    std::string rice;  // the name in the other naming scheme
};

struct ReplacementTexture {
    std::string path; // empty: found by its automatic name
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One usable replacement of a hash in one pack source.
struct ReplacementResolvedPath {
    uint32_t databaseIndex = 0;
    uint64_t hash = 0;
    std::string relativePath; // "/" between folders, as the pack names it
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementOperation databaseOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    ReplacementShift databaseShift = ReplacementShift::Auto;
};

using ReplacementResolvedPathMap = std::unordered_map<uint64_t, ReplacementResolvedPath>;

// "*" matches any run of bytes ("/" included), "?" one byte; everything
// else matches itself, case-sensitive, over the whole text.
bool matchWildcard(std::string_view text, std::string_view pattern);

struct ReplacementDatabase {
    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters; // the last match wins
    std::vector<ReplacementShiftFilter> shiftFilters;         // the last match wins
    std::vector<std::string> extraFiles;                      // carried unchanged
    // Hash value of every non-empty "prism" text to its entry's index (the
    // last entry of a value); derived from textures, never written.
    std::unordered_map<uint64_t, uint32_t> hashIndexMap;

    void buildHashIndexMap();
    // Adds a copy of the entry, or overwrites the entry of its hash value;
    // returns its index.
    uint32_t addReplacement(const ReplacementTexture& texture);
    // A copy of the entry of the hash, or an empty entry.
    ReplacementTexture getReplacement(uint64_t hash) const;
    ReplacementTexture getReplacement(const std::string& hash) const;
    // Overwrites the entry of the old hash and re-keys it; nothing when the
    // old hash has no entry.
    void updateReplacement(const std::string& oldHash, const ReplacementTexture& texture);

    // Writes the database as JSON indented by 4, then a line end. False
    // when it cannot be converted ("JSON writing error: %s" is printed) or
    // the stream did not take it all.
    bool writeJson(std::ostream& stream) const;

    // "%016llx"; and the value of a hexadecimal text as strtoull reads it
    // (optional "0x", any case, 0 for no digits, all ones when too large).
    static std::string hashToString(uint64_t hash);
    static uint64_t stringToHash(const std::string& text);

    // Resolution against the pack (defaults and filters for Auto values).
    ReplacementOperation resolveOperation(const std::string& relativePath, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& relativePath, ReplacementShift shift) const;
    void resolveOperations(ReplacementResolvedPathMap& resolvedPaths) const;
    void resolveShifts(ReplacementResolvedPathMap& resolvedPaths) const;
    // Adds a record for every entry whose image exists in the pack (the
    // first entry of a hash wins; records already in the map stay), the
    // hashes of entries whose named file is missing to `missing`, and the
    // paths that resolve to Preload to `preload`. With onlyFirstExtension
    // an entry resolves only to a ".dds" file. False when the pack's file
    // system reported a failure while listing or checking its files.
    bool resolvePaths(const FileSystem& fileSystem, uint32_t databaseIndex, ReplacementResolvedPathMap& resolvedPaths,
                      bool onlyFirstExtension, std::vector<uint64_t>* missing = nullptr,
                      std::unordered_set<std::string>* preload = nullptr) const;

    // The path without a trailing ".dds" or ".png" in any case.
    static std::string removeKnownExtension(const std::string& path);
    // For an extension already in lower case.
    static bool isExtensionKnown(const std::string& extension);
};

// The JSON library's conversions (found by argument lookup). Reading
// raises the library's errors on wrong types; unknown keys are ignored and
// unknown enumeration texts read as the first value.
void from_json(const nlohmann::json& j, ReplacementDatabase& database);
void to_json(nlohmann::json& j, const ReplacementDatabase& database);

// Parses and converts a database file's bytes (no comments allowed). On
// any error prints "JSON parsing error: %s" and gives nothing.
std::optional<ReplacementDatabase> parseReplacementDatabase(std::string_view bytes);
// The same, printing nothing: on an error `error` holds the JSON reader's
// text.
std::optional<ReplacementDatabase> readReplacementDatabase(std::string_view bytes, std::string& error);

// Why a database file's bytes make no pack, in the words the mod list
// shows: `unparsed` when they are no JSON text (the reason then starts at
// the place: "line 1, column 41: syntax error …"), else why the document is
// no database ("is empty", "is not a JSON object", "type must be array, but
// is object"); an empty reason when they make one. Prints nothing.
struct DatabaseProblem {
    std::string reason;
    bool unparsed = false;
};
DatabaseProblem replacementDatabaseProblem(std::string_view bytes);

} // namespace Prism
