#pragma once
// A library of presets of one kind under unique names, and its JSON file:
// {"presets": [entries]}, each entry an object with "name", "enabled" and
// the kind's own keys, pretty-printed with an indent of 4.
//
// No operation lets an exception of the JSON library out: a document that
// cannot be read leaves the library exactly as it was, and a save that
// cannot complete leaves the previous file as it was.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "prism/preset_base.h"

namespace Prism {

// Non-template halves of the library operations.
namespace presetfile {

// Calls `take` with the name and entry of every named entry of the document.
using EntryReader = std::function<void(const std::string& name, const nlohmann::json& entry)>;

// Walks the entries of a library document: the elements of "presets" when
// it is an array, its values when it is an object, nothing when it is null
// or absent (or the whole document is null), and any other value as a single
// entry. Entries with an empty name, or without one, are skipped. On a
// document of the wrong shape prints "JSON parsing error: <text>" and
// returns false; entries taken before the fault have been taken.
bool readDocument(const nlohmann::json& document, const EntryReader& take);

// Parses one JSON value from the stream (what follows it is not read) and
// hands it to `read`. A parse error prints "JSON parsing error: <text>" and
// returns false.
bool readStream(std::istream& stream, const std::function<bool(const nlohmann::json&)>& read);

// Opens the file and hands it to `read`; a file that cannot be opened prints
// "Unable to open file at <path>." and returns false.
bool readFile(const std::filesystem::path& path, const std::function<bool(std::istream&)>& read);

// Whether entries can be appended to the document (null, or an object whose
// "presets" is absent or an array).
bool canAppend(const nlohmann::json& document);

// Appends {"name": name, <preset's keys>} to the document's "presets".
void appendEntry(nlohmann::json& document, const std::string& name, const PresetBase& preset);

// Builds the document with `build` and replaces the file with it, indented
// by 4 and ending in a newline. Prints "Unable to save file to <path>." when
// the file cannot be created and "Error when saving file to <path>." when
// writing it fails.
bool writeFile(const std::filesystem::path& path, const std::function<void(nlohmann::json&)>& build);

} // namespace presetfile

template <typename Preset>
class PresetLibrary {
public:
    // Ordered byte-wise by name.
    std::map<std::string, Preset> presetMap;

    // Reads the file into the library (adding and replacing, never clearing).
    bool load(const std::filesystem::path& path) {
        return presetfile::readFile(path, [this](std::istream& stream) { return read(stream); });
    }

    bool read(std::istream& stream) {
        return presetfile::readStream(stream, [this](const nlohmann::json& document) { return fromJson(document); });
    }

    // Each entry the kind takes replaces the preset of its name; the last
    // entry of a name wins. Nothing changes when the document is refused.
    bool fromJson(const nlohmann::json& document) {
        std::map<std::string, Preset> staged = presetMap;
        const auto take = [&staged](const std::string& name, const nlohmann::json& entry) {
            Preset fresh;
            if (fresh.readJson(entry)) staged.insert_or_assign(name, fresh);
        };
        const bool read = presetfile::readDocument(document, take);
        if (read) presetMap.swap(staged);
        return read;
    }

    bool save(const std::filesystem::path& path) const {
        return presetfile::writeFile(path, [this](nlohmann::json& document) { toJson(document); });
    }

    // Appends one entry per preset in name order; an empty library leaves
    // the document as it was (a null document stays null). False, with the
    // document untouched, when it cannot take entries.
    bool toJson(nlohmann::json& document) const {
        if (!presetfile::canAppend(document)) return false;
        for (const auto& [name, preset] : presetMap) presetfile::appendEntry(document, name, preset);
        return true;
    }
};

} // namespace Prism
