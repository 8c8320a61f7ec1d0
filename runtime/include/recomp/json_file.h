#pragma once
// JSON files written with a backup beside them (recomp/files.h): the one
// reader and the one writer of the program's JSON files.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace recomp {

// The file's document, else its backup's when the file is missing, cannot
// be read (a folder in its place, say) or is not JSON. Nothing when neither
// gives one, and then `problem` says why, for the caller's log line: "cannot
// be read: is a folder", "is not JSON", "its backup is not JSON", ... It is
// empty when a document was read and when neither file exists. Never throws.
std::optional<nlohmann::json> read_json_with_backup(const std::filesystem::path& path, std::string& problem);

// Writes the document with a 4-space indent through "<path>.temp" and puts it
// in place, keeping the previous file as "<path>.bak". False when the
// temporary file cannot be written or the replacement fails; the file at the
// path then keeps its old content.
bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& document);

} // namespace recomp
