/*
 * Loads and saves JSON files, with a backup to fall back on. A read tries the file, then its
 * backup, and otherwise leaves the document empty for the caller's defaults. Damaged content is
 * renamed aside, and unread_reason is set when the bad file still stands at its path. Passing that
 * reason to write_json_unless_held as held_reason keeps the file from being replaced.
 */
#include "recomp/json_file.h"

#include <functional>
#include <string>

#include "recomp/files.h"

namespace recomp {

namespace {
// The document of one file; none when it is missing, cannot be read or is
// not JSON.
std::optional<nlohmann::json> read_document(const std::filesystem::path& path) {
    const FileRead file = read_file(path, max_data_file_size);
    if (file.outcome != FileRead::Outcome::read) return std::nullopt;
    // The final false turns exceptions off: a failed parse comes back as a discarded value.
    nlohmann::json document = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

} // namespace

JsonFileRead read_json_keeping_damaged(const std::filesystem::path& path,
                                       const std::function<bool(const nlohmann::json&)>& usable) {
    JsonFileRead read;
    const FileRead file = read_file(path, max_data_file_size);
    // Stays true even when the backup then supplies the document.
    read.missing = file.outcome == FileRead::Outcome::missing;
    // Why the file gives no usable document; empty when it does or is not there.
    std::string fault;
    if (file.outcome == FileRead::Outcome::unreadable) {
        fault = file.reason();
    } else if (file.outcome == FileRead::Outcome::read) {
        nlohmann::json parsed = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
        if (parsed.is_discarded()) {
            fault = file.bytes.empty() ? "it is empty" : "it is not valid JSON";
        } else if (usable && !usable(parsed)) {
            fault = "it does not hold what this file should";
        } else {
            read.document = std::move(parsed);
            return read;
        }
    }
    std::optional<nlohmann::json> backup = read_document(backup_file_path(path));
    // The backup must pass the same test as the file; a null `usable` accepts any valid JSON.
    if (backup && usable && !usable(*backup)) backup.reset();
    read.from_backup = backup.has_value();
    read.document = std::move(backup);
    // A missing file is no fault: the backup or the defaults are used without a message.
    if (fault.empty()) return read;
    const std::string used = read.document ? "its backup " + backup_file_path(path).filename().string() + " was used instead"
                                           : std::string("the defaults were used instead");
    // What cannot be read (a folder, a file without permission) stays as it
    // stands; damaged content is kept aside before a later write replaces it.
    if (file.outcome == FileRead::Outcome::unreadable) {
        read.problem = path.filename().string() + " could not be read (" + fault + "): " + used + ".";
        read.unread_reason = fault;
        return read;
    }
    // With the damaged file out of the way, the next write finds nothing at the path and leaves
    // the backup alone. Left in place, its content would be copied over the good backup by that
    // write.
    const std::filesystem::path aside = set_aside_damaged(path);
    // The damaged file is still there, so it is held against writes just like one that could not
    // be read.
    if (aside.empty()) read.unread_reason = fault;
    read.problem = path.filename().string() + " could not be read (" + fault + "): " + used +
                   (aside.empty() ? ", and the damaged file could not be moved aside (" + path.string() + ")."
                                  : ". The damaged file is kept as " + aside.string() + ".");
    return read;
}

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& document, std::string* problem) {
    std::string text;
    try {
        // The whole text is built before any file is touched, so a refused document leaves both
        // the file and its backup as they were.
        text = document.dump(4);
    } catch (const nlohmann::json::type_error&) {
        // The one refusal of the writer: a text that is not UTF-8.
        if (problem != nullptr) *problem = "a text in it is not valid UTF-8";
        return false;
    }
    return write_file_with_backup(path, bytes_of(text), problem);
}

// `told` is set only on failure. A held file is refused before the disk is touched, and
// `after_failure` is added only when the write itself fails.
bool write_json_unless_held(const std::filesystem::path& path, const nlohmann::json& document,
                            const std::string& held_reason, std::string& told, const std::string& after_failure) {
    if (!held_reason.empty()) {
        told = "A change could not be saved: " + path.string() + " could not be read (" + held_reason +
               ") and is kept as it is. It holds until the program ends.";
        return false;
    }
    std::string problem;
    if (write_json_with_backup(path, document, &problem)) return true;
    told = "A change could not be saved: " + path.string() + " cannot be written (" + problem + "). " + after_failure;
    return false;
}

} // namespace recomp
