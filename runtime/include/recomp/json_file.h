#pragma once
// JSON files written with a backup beside them (recomp/files.h): the one
// reader and the one writer of the program's JSON files.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace recomp {

// What a reader found in a file it depends on: the document it can use and,
// when the file itself was there but unusable, what was done about it.
struct JsonFileRead {
    std::optional<nlohmann::json> document;
    // The document is the backup's: the file was missing or gave none. A
    // backup is an earlier content of the file, never the player's last.
    bool from_backup = false;
    // The file itself was not there.
    bool missing = false;
    // Empty when the file was usable or absent. Else one sentence for the
    // user: which file could not be read, what was used instead (its backup
    // or the defaults) and where the damaged file was kept.
    std::string problem;
    // Set when the file is there and was neither read nor moved aside (it
    // cannot be read, or it is damaged and could not be moved): why, as a
    // clause ("it is a folder", "Permission denied"). Nothing may be
    // written over such a file in this run.
    std::string unread_reason;
};

// The file's document, else its backup's when the file is missing or gives
// none; never throws. A file that is there and cannot be read, parsed or
// used (`usable` false: the wrong shape) is not passed over in silence: it
// is moved aside to "<path>.damaged" (then ".damaged.1", ... so that no
// earlier one is overwritten) before any later write could replace it, and
// the result says so.
JsonFileRead read_json_keeping_damaged(const std::filesystem::path& path,
                                       const std::function<bool(const nlohmann::json&)>& usable);

// Writes the document with a 4-space indent through "<path>.temp" and puts it
// in place, keeping the previous file as "<path>.bak"
// (finalize_output_file_with_backup: a file there that cannot be read is
// never replaced). False when the document holds a text that is not UTF-8
// (JSON cannot), the temporary file cannot be written or the replacement
// fails; the file at the path and its backup then keep their content, and
// `problem` (when given) says why in a few words. Never throws.
bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& document,
                            std::string* problem = nullptr);

// The write of a file the player owns: none while the file is held
// (`held_reason` set: JsonFileRead::unread_reason of its load), else
// write_json_with_backup. False when nothing was written, and then `told`
// is the sentence for the user: which file, why, and that the change holds
// until the program ends (for a write that failed, `after_failure` in
// place of that).
bool write_json_unless_held(const std::filesystem::path& path, const nlohmann::json& document,
                            const std::string& held_reason, std::string& told,
                            const std::string& after_failure = "It holds until the program ends.");

} // namespace recomp
