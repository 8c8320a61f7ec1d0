// The pack database's JSON form and its hash-keyed entry operations.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include <nlohmann/json.hpp>

#include "json_numbers/error_words.h"
#include "json_numbers/json_numbers.h"
#include "prism/packs/replacement_database.h"

namespace Prism {

using nlohmann::json;

// Exact lower-case texts only; anything else (another case, a number, null)
// reads as the first value, and a value outside the table writes as it.
NLOHMANN_JSON_SERIALIZE_ENUM(ReplacementOperation, {{ReplacementOperation::Preload, "preload"},
                                                    {ReplacementOperation::Stream, "stream"},
                                                    {ReplacementOperation::Stall, "stall"},
                                                    {ReplacementOperation::Auto, "auto"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ReplacementShift, {{ReplacementShift::None, "none"},
                                                {ReplacementShift::Half, "half"},
                                                {ReplacementShift::Auto, "auto"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ReplacementAutoPath, {{ReplacementAutoPath::Prism, "prism"},
                                                   {ReplacementAutoPath::Rice, "rice"}})

namespace {

void requireObject(const json& j) {
    // The library's find() returns end() on a value that is not an object, so without this test an
    // array would pass as an object with every key missing.
    if (!j.is_object()) {
        throw json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    }
}

// A present key is converted with the library's rules; a missing one keeps
// the field's default.
template <typename T>
void readKey(const json& j, const char* key, T& field) {
    const auto found = j.find(key);
    // A key holding null is present, not missing: for a string field the conversion throws instead
    // of keeping the default.
    if (found != j.end()) found->get_to(field);
}

// A version must be a whole number in range: the library's own conversion of
// 1e10 or -1.0 to an unsigned field is undefined, and would take such a pack
// as hash version 0. Booleans read as 0 and 1, as the library reads them.
void readKey(const json& j, const char* key, uint32_t& field) {
    // Overload resolution prefers this plain function to the template when the field is exactly
    // uint32_t, so such a field gets the range check without naming it at the call.
    const auto found = j.find(key);
    if (found != j.end()) field = json_numbers::get_integer<uint32_t>(*found, {.booleans = true}, key);
}

} // namespace

void from_json(const json& j, ReplacementConfiguration& c) {
    requireObject(j);
    c.configurationVersion = 1;
    // Read before defaultShift, whose default depends on it. A file without a version counts as 1
    // and so gets None, while one that says 3 and names no shift gets Half.
    readKey(j, "configurationVersion", c.configurationVersion);
    c.autoPath = ReplacementAutoPath::Prism;
    readKey(j, "autoPath", c.autoPath);
    c.defaultOperation = ReplacementOperation::Stream;
    readKey(j, "defaultOperation", c.defaultOperation);
    // Files before version 3 had no shift by default.
    c.defaultShift = c.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None;
    readKey(j, "defaultShift", c.defaultShift);
    c.hashVersion = 1;
    readKey(j, "hashVersion", c.hashVersion);
}

void to_json(json& j, const ReplacementConfiguration& c) {
    // The version is written as 3 whatever was read, which holds together because defaultShift is
    // written out too: a version 1 file with no shift saves "none" and does not turn into Half on
    // the next load.
    j = {{"autoPath", c.autoPath},
         {"configurationVersion", 3},
         {"defaultOperation", c.defaultOperation},
         {"defaultShift", c.defaultShift},
         {"hashVersion", c.hashVersion}};
}

void from_json(const json& j, ReplacementHashes& h) {
    requireObject(j);
    readKey(j, "prismv1", h.prism); // the older name; "prism" wins when both are there
    readKey(j, "prism", h.prism);
    readKey(j, "rice", h.rice);
}

void from_json(const json& j, ReplacementTexture& t) {
    requireObject(j);
    readKey(j, "path", t.path);
    readKey(j, "hashes", t.hashes);
    readKey(j, "operation", t.operation);
    readKey(j, "shift", t.shift);
}

void to_json(json& j, const ReplacementTexture& t) {
    // Only the "prism" name is written, so a hash read from "prismv1" moves to the newer key with
    // the next save.
    j = {{"path", t.path}, {"hashes", {{"prism", t.hashes.prism}, {"rice", t.hashes.rice}}}};
    // Auto is left out of the file. This round trip relies on Auto being the field's default,
    // since readKey leaves a missing key's field as it is.
    if (t.operation != ReplacementOperation::Auto) j["operation"] = t.operation;
    if (t.shift != ReplacementShift::Auto) j["shift"] = t.shift;
}

void from_json(const json& j, ReplacementOperationFilter& f) {
    requireObject(j);
    readKey(j, "wildcard", f.wildcard);
    readKey(j, "operation", f.operation);
}

void to_json(json& j, const ReplacementOperationFilter& f) { j = {{"wildcard", f.wildcard}, {"operation", f.operation}}; }

void from_json(const json& j, ReplacementShiftFilter& f) {
    requireObject(j);
    readKey(j, "wildcard", f.wildcard);
    readKey(j, "shift", f.shift);
}

void to_json(json& j, const ReplacementShiftFilter& f) { j = {{"wildcard", f.wildcard}, {"shift", f.shift}}; }

void from_json(const json& j, ReplacementDatabase& database) {
    requireObject(j);
    // Starts from a fresh database, because readKey would otherwise let old values show through
    // wherever a key is missing.
    database = ReplacementDatabase();
    readKey(j, "configuration", database.configuration);
    readKey(j, "textures", database.textures);
    readKey(j, "operationFilters", database.operationFilters);
    readKey(j, "shiftFilters", database.shiftFilters);
    readKey(j, "extraFiles", database.extraFiles);
    auto forwardSlashes = [](std::string& s) { std::replace(s.begin(), s.end(), '\\', '/'); };
    // Resolved paths use forward slashes, so a filter written as "ui\*" would match none of them
    // unless converted. Entry paths stay as written here; resolvePaths converts its own copy.
    for (auto& filter : database.operationFilters) forwardSlashes(filter.wildcard);
    for (auto& filter : database.shiftFilters) forwardSlashes(filter.wildcard);
    // The index is not part of the JSON and has to be built before a lookup by hash can find
    // anything.
    database.buildHashIndexMap();
    // Set last, after the version read from the file has chosen the default shift.
    database.configuration.configurationVersion = 3;
}

void to_json(json& j, const ReplacementDatabase& database) {
    j = {{"configuration", database.configuration},
         {"textures", database.textures},
         {"operationFilters", database.operationFilters},
         {"shiftFilters", database.shiftFilters},
         {"extraFiles", database.extraFiles}};
}

std::optional<ReplacementDatabase> readReplacementDatabase(std::string_view bytes, std::string& error) {
    try {
        // The last two arguments make the parser throw on bad syntax and reject comments.
        const json j = json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
        return j.get<ReplacementDatabase>();
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

std::optional<ReplacementDatabase> parseReplacementDatabase(std::string_view bytes) {
    std::string error;
    std::optional<ReplacementDatabase> database = readReplacementDatabase(bytes, error);
    if (!database) std::fprintf(stderr, "JSON parsing error: %s\n", error.c_str());
    return database;
}

// Checks in stages so that each failure gets its own words: no bytes, text that is not JSON, a top
// level that is not an object, then a value that does not convert. "[]" stops at the third,
// {"textures": 5} at the last. A default result means that the database reads.
DatabaseProblem replacementDatabaseProblem(std::string_view bytes) {
    if (bytes.empty()) return {"is empty"};
    json document;
    try {
        document = json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    } catch (const json::exception& error) {
        // The second value is true for a syntax error alone; the conversion failures below leave
        // it at its default.
        return {json_numbers::error_words(error), true};
    }
    if (!document.is_object()) return {"is not a JSON object"};
    try {
        (void)document.get<ReplacementDatabase>();
    } catch (const json::exception& error) {
        return {json_numbers::error_words(error)};
    } catch (const std::exception& error) {
        return {error.what()};
    }
    return {};
}

bool ReplacementDatabase::writeJson(std::ostream& stream) const {
    try {
        const json j = *this;
        // dump() builds the full string before anything reaches the stream, so when it throws, as
        // it does on a string that is not valid UTF-8, nothing has been written.
        stream << j.dump(4) << '\n';
    } catch (const json::exception& e) {
        std::fprintf(stderr, "JSON writing error: %s\n", e.what());
        return false;
    }
    return !stream.fail();
}

void ReplacementDatabase::buildHashIndexMap() {
    hashIndexMap.clear();
    for (uint32_t i = 0; i < textures.size(); i++) {
        // Entries with no hash text are skipped, as they would all parse to 0 and share one key.
        // If two entries carry the same hash, the later index wins.
        if (!textures[i].hashes.prism.empty()) hashIndexMap[stringToHash(textures[i].hashes.prism)] = i;
    }
}

uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    const uint64_t hash = stringToHash(texture.hashes.prism);
    // The size before the push is the index the new entry will get: with five entries, a new hash
    // maps to 5 and push_back fills slot 5. A known hash keeps its slot and has its whole entry
    // replaced, with no merging of fields.
    const auto [found, added] = hashIndexMap.try_emplace(hash, static_cast<uint32_t>(textures.size()));
    if (added) {
        textures.push_back(texture);
    } else {
        textures[found->second] = texture;
    }
    return found->second;
}

ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto found = hashIndexMap.find(hash);
    // The result is a copy, so edits to it reach the database only through addReplacement or
    // updateReplacement. An unknown hash gives a default entry, which callers tell by its empty
    // hash text.
    return found == hashIndexMap.end() ? ReplacementTexture() : textures[found->second];
}

ReplacementTexture ReplacementDatabase::getReplacement(const std::string& hash) const {
    return getReplacement(stringToHash(hash));
}

void ReplacementDatabase::updateReplacement(const std::string& oldHash, const ReplacementTexture& texture) {
    const uint64_t oldValue = stringToHash(oldHash);
    const auto found = hashIndexMap.find(oldValue);
    if (found == hashIndexMap.end()) return;
    // Copied out because erasing the map element below invalidates found.
    const uint32_t index = found->second;
    textures[index] = texture;
    const uint64_t newValue = stringToHash(texture.hashes.prism);
    // Compares numbers, not texts, so a change of letter case or of leading zeros keeps the
    // existing key.
    if (newValue != oldValue) {
        hashIndexMap.erase(found);
        hashIndexMap[newValue] = index;
    }
}

std::string ReplacementDatabase::hashToString(uint64_t hash) {
    // Sixteen digits and the terminator. 0x1a2b becomes "0000000000001a2b": padded and lower-case,
    // which is also how the keys of automatic names are spelled.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t ReplacementDatabase::stringToHash(const std::string& text) {
    // Accepts either letter case and stops at the first character that is not a hex digit. Text
    // with no leading digits gives 0, and a number too long for 64 bits gives the largest value,
    // so bad text raises no error.
    return std::strtoull(text.c_str(), nullptr, 16);
}

} // namespace Prism
