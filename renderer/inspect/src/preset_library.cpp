/*
 * Moves preset libraries between files and JSON documents. Loading goes from readFile through
 * readStream to readDocument by way of callbacks, and readDocument hands each named entry to the
 * caller. Saving lets a callback build the document, typically out of appendEntry calls, and then
 * replaces the file. Failures are printed to stderr and returned as false.
 */
#include "prism/preset_library.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "prism/atomic_file.h"

namespace Prism::presetfile {

using nlohmann::json;

namespace {

[[noreturn]] void refuseStringIndex(const json& j) {
    throw json::type_error::create(
        305, "cannot use operator[] with a string argument with " + std::string(j.type_name()), &j);
}

} // namespace

// Entries are handed over one by one, so those before a malformed entry have already reached
// `take` when false is returned. JSON exceptions raised inside `take` are caught here too.
bool readDocument(const json& document, const EntryReader& take) {
    try {
        // A null document is what an empty library saves as.
        if (document.is_null()) return true;
        if (!document.is_object()) refuseStringIndex(document);
        const auto presets = document.find("presets");
        if (presets == document.end()) return true;
        // Iterating a JSON value walks an array's elements or an object's
        // values, nothing for null, and any other value once.
        for (const json& entry : *presets) {
            if (!entry.is_object()) refuseStringIndex(entry);
            const auto name = entry.find("name");
            // An entry with a missing or empty name is skipped, but a name that is not a string
            // raises and ends the read.
            if (name == entry.end()) continue;
            const std::string text = name->get<std::string>();
            if (text.empty()) continue;
            take(text, entry);
        }
        return true;
    } catch (const json::exception& e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        return false;
    }
}

bool readStream(std::istream& stream, const std::function<bool(const json&)>& read) {
    json document;
    try {
        stream >> document;
    } catch (const json::exception& e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        return false;
    }
    return read(document);
}

bool readFile(const std::filesystem::path& path, const std::function<bool(std::istream&)>& read) {
    std::ifstream stream;
    // A folder would open here and fail only as an empty document.
    std::error_code ec;
    // The error code overload does not throw; for a missing path it gives false, and the open
    // below then reports the failure.
    if (!std::filesystem::is_directory(path, ec)) stream.open(path);
    if (!stream.is_open()) {
        std::fprintf(stderr, "Unable to open file at %s.\n", path.c_str());
        return false;
    }
    return read(stream);
}

// Tells whether appendEntry can add to the document: its push_back needs "presets" to be an array,
// or absent so that it can be created.
bool canAppend(const json& document) {
    if (document.is_null()) return true;
    if (!document.is_object()) return false;
    const auto presets = document.find("presets");
    return presets == document.end() || presets->is_array();
}

void appendEntry(json& document, const std::string& name, const PresetBase& preset) {
    json entry = json::object();
    entry["name"] = name;
    preset.writeJson(entry);
    // Indexing turns a null document into an object and adds a null "presets", which push_back
    // then turns into an array.
    document["presets"].push_back(std::move(entry));
}

// The whole text is built before the file is touched, so a JSON error leaves the existing file as
// it was.
bool writeFile(const std::filesystem::path& path, const std::function<void(json&)>& build) {
    std::string text;
    try {
        json document;
        build(document);
        text = document.dump(4);
    } catch (const json::exception&) {
        // A name that is not valid UTF-8 cannot be written as JSON.
        std::fprintf(stderr, "Error when saving file to %s.\n", path.c_str());
        return false;
    }
    text += '\n';
    switch (replaceFileContents(path, text)) {
        case FileReplaceResult::Replaced: return true;
        case FileReplaceResult::CannotCreate: std::fprintf(stderr, "Unable to save file to %s.\n", path.c_str()); break;
        case FileReplaceResult::WriteFailed: std::fprintf(stderr, "Error when saving file to %s.\n", path.c_str()); break;
    }
    return false;
}

} // namespace Prism::presetfile
