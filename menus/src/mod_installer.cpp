#include "menus/mod_installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "archive/zip_reader.h"
#include "hostui/texture_pack_mods.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/mods.h"
#include "recomp/mods/file_handles.h"
#include "recomp/mods/manifest.h"

namespace hostui {
namespace fs = std::filesystem;
namespace mods = recomp::mods;

namespace {

// Loose libraries mean the user unpacked a mod archive; ".dll" still comes
// with mods made for other systems.
bool is_loose_library(const fs::path& path) {
    return path.extension() == ".so" || path.extension() == ".dll";
}
bool is_library_entry(const fs::path& path) { return path.extension() == ".so"; }
bool is_mod_file(const fs::path& path) { return path.extension() == ".nrm" || path.extension() == ".rtz"; }
// What a player calls the file, as the mods folder's scan names its kind.
std::string kind_of(const fs::path& path) { return path.extension() == ".rtz" ? "texture pack" : "mod"; }

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}
std::string name_of(const fs::path& path) { return mods::readable_file_name(path); }

fs::path with_suffix(const fs::path& path, const char* suffix) {
    std::u8string text = path.u8string();
    for (const char* c = suffix; *c != '\0'; ++c) {
        text.push_back(static_cast<char8_t>(*c));
    }
    return fs::path{text};
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool exists_as_anything(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool is_staged_copy(const fs::path& path) {
    if (path.extension() != ".new") return false;
    const fs::path installed = path.stem();
    return is_mod_file(installed) || is_library_entry(installed);
}

// The staged copies of the installations under way, named in a file of the
// data folder before any of them is written (relative to the mods folder,
// each ended by a NUL: a name may hold any other byte). A start after the
// program ended half-way deletes those and nothing else, so a ".new" file
// that is the player's is never touched. Each batch adds its own names and
// its end takes out only those, so a batch that has not ended keeps its
// copies named whatever others do meanwhile.
fs::path staging_record() { return recomp::get_app_folder_path() / "mods.staged"; }

struct Record {
    // Empty when the record was read or is missing; else why it cannot be
    // read, and its names are unknown.
    std::string problem;
    std::vector<fs::path> names;
};

Record read_record() {
    const recomp::FileRead read = recomp::read_file(staging_record(), recomp::max_data_file_size);
    Record record;
    if (read.outcome == recomp::FileRead::Outcome::unreadable) record.problem = read.reason();
    if (read.outcome != recomp::FileRead::Outcome::read) return record;
    std::string name;
    for (const uint8_t byte : read.bytes) {
        if (byte != 0) {
            name.push_back(static_cast<char>(byte));
        } else if (!name.empty()) {
            record.names.emplace_back(std::move(name));
            name.clear();
        }
    }
    return record;
}

// Writes the record in one step; no names leave no record.
bool write_record(const std::vector<fs::path>& names, std::string& problem) {
    if (names.empty()) {
        std::error_code ec;
        fs::remove(staging_record(), ec);
        problem = ec.message();
        return !ec;
    }
    std::string bytes;
    for (const fs::path& name : names) {
        bytes += name.native();
        bytes.push_back('\0');
    }
    return recomp::replace_file(staging_record(), recomp::temp_file_path(staging_record()), recomp::bytes_of(bytes),
                                problem) == recomp::FileReplacement::replaced;
}

std::string record_problem(const char* what, const std::string& problem) {
    return "mods.staged in the data folder cannot be " + std::string(what) + " (" + problem + ")";
}

// Whether the folder `path` is in lies, as the file system resolves it
// (through any linked folder), in the mods folder or below it; a folder not
// made yet counts as where its name puts it.
bool folder_stays_inside_mods(const fs::path& path) {
    std::error_code ec;
    const fs::path mods = fs::canonical(recomp::get_mods_folder_path(), ec);
    if (ec) return false;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) return false;
    return std::mismatch(mods.begin(), mods.end(), folder.begin(), folder.end()).first == mods.end();
}

std::string in_mods(const fs::path& name) { return utf8(fs::path{"mods"} / name); }

// What a batch may write of `staged`: those it named before, and those with
// nothing in their place in a folder of the mods folder, which it names now.
// What stands there unnamed is the player's; for each copy not claimed, why.
struct Claim {
    std::set<fs::path> ours;
    std::map<fs::path, std::string> refused;

    // "Unable to install <name> to mod directory: <why>."
    std::string refusal(const fs::path& target) const {
        const auto found = refused.find(staged_path(target));
        const std::string why = found == refused.end() ? std::string{} : ": " + found->second;
        return "Unable to install " + name_of(target) + " to mod directory" + why + ".";
    }
};

Claim claim(const std::vector<fs::path>& staged, ModInstaller::Result& result) {
    const fs::path mods = recomp::get_mods_folder_path();
    Claim claim;
    Record record = read_record();
    if (!record.problem.empty()) {
        for (const fs::path& path : staged) claim.refused[path] = record_problem("read", record.problem);
        return claim;
    }
    const size_t before = record.names.size();
    for (const fs::path& path : staged) {
        const fs::path name = path.lexically_relative(mods);
        if (std::find(result.staged_names.begin(), result.staged_names.end(), name) != result.staged_names.end()) {
            claim.ours.insert(path);
        } else if (!folder_stays_inside_mods(path)) {
            claim.refused[path] = in_mods(name.parent_path()) + " leads out of the mods folder";
        } else if (exists_as_anything(path)) {
            claim.refused[path] = in_mods(name) + " is in the way (move or delete it, then install again)";
        } else {
            record.names.push_back(name);
            claim.ours.insert(path);
        }
    }
    if (record.names.size() == before) return claim;
    std::string problem;
    if (!write_record(record.names, problem)) {
        for (auto name = record.names.begin() + static_cast<ptrdiff_t>(before); name != record.names.end(); ++name) {
            claim.ours.erase(mods / *name);
            claim.refused[mods / *name] = record_problem("written", problem);
        }
        return claim;
    }
    result.staged_names.insert(result.staged_names.end(), record.names.begin() + static_cast<ptrdiff_t>(before),
                               record.names.end());
    return claim;
}

// Once every staged copy of the batch is committed or deleted: its names
// leave the record, one each, and every other batch's stay. A record that
// cannot be read or written is left as it stands (the next start clears what
// it names).
void forget_staged_copies(ModInstaller::Result& result) {
    Record record = read_record();
    if (record.problem.empty()) {
        for (const fs::path& name : result.staged_names) {
            const auto found = std::find(record.names.begin(), record.names.end(), name);
            if (found != record.names.end()) record.names.erase(found);
        }
        std::string problem;
        write_record(record.names, problem);
    }
    result.staged_names.clear();
}

// What a mod archive says it is; `valid` false when it is neither a mod nor a
// texture pack, with `reason` in the words the Mods tab would give.
struct Identity {
    bool valid = false;
    std::string mod_id;
    std::string display_name;
    recomp::Version version;
    std::string reason;
};

std::string refusal(const fs::path& target, mods::ModOpenError error, const std::string& detail) {
    return mods::describe_open_failure({target, error, detail, kind_of(target)});
}

// A texture pack's "prism.json" is read as the mods folder's scan reads it,
// so that a pack the Mods tab would refuse is not installed.
std::string pack_refusal(mods::ZipModFileHandle& handle, const fs::path& target) {
    if (!handle.file_exists("prism.json")) return {};
    std::string reason;
    const mods::ModOpenError refused = renderer::check_texture_pack(handle, reason);
    return refused == mods::ModOpenError::Good ? std::string{} : refusal(target, refused, "prism.json: " + reason);
}

Identity identify(mods::ZipModFileHandle& handle, const fs::path& target, bool dropped_directly) {
    Identity identity;
    bool has_manifest = false;
    const std::vector<char> manifest_bytes = handle.read_file("mod.json", has_manifest);
    if (has_manifest) {
        mods::ModManifest manifest;
        std::string error_param;
        const mods::ModOpenError error = mods::parse_mod_manifest(manifest, manifest_bytes, error_param, nullptr);
        if (error == mods::ModOpenError::Good) {
            identity = {true, manifest.mod_id, manifest.display_name, manifest.version, {}};
        } else {
            identity.reason = refusal(target, error, error_param);
        }
    } else if (!handle.read_problem().empty()) {
        identity.reason = refusal(target, mods::ModOpenError::FileReadError, "mod.json: " + handle.read_problem());
    } else if (target.extension() == ".rtz" && handle.file_exists("prism.json")) {
        identity.valid = true;
        mods::NameFromFile name = mods::mod_name_from_file(target);
        identity.mod_id = std::move(name.mod_id);
        identity.display_name = std::move(name.display_name);
        if (dropped_directly) {
            identity.version = {0, 0, 0, ""};
        }
    } else {
        identity.reason = target.extension() == ".rtz" ? refusal(target, mods::ModOpenError::MissingContent, "prism.json")
                                                       : refusal(target, mods::ModOpenError::MissingManifest, "");
    }
    if (identity.valid) {
        identity.reason = pack_refusal(handle, target);
        identity.valid = identity.reason.empty();
    }
    return identity;
}

// "<what>. <reason>.": a refusal followed by the Mods tab's reason.
std::string with_reason(const std::string& what, const std::string& reason) {
    if (reason.empty()) return what;
    return what + " " + reason + (reason.ends_with(".") ? "" : ".");
}

// "Ignoring <name> for installation. <reason>" when the mod may not be used.
std::optional<std::string> block_message(const Identity& identity, const fs::path& shown) {
    if (!mods::is_mod_blocked(identity.mod_id, identity.version)) {
        return std::nullopt;
    }
    return "Ignoring " + name_of(shown) + " for installation. " +
           mods::get_mod_block_reason_text(mods::get_mod_block_reason(identity.mod_id));
}

ModInstaller::Installation make_installation(const Identity& identity, const fs::path& target,
                                             const fs::path& source) {
    ModInstaller::Installation installation;
    installation.source = source;
    installation.mod_id = identity.mod_id;
    installation.display_name = identity.display_name;
    installation.mod_version = identity.version;
    installation.target_path = target;
    installation.needs_overwrite = exists_as_anything(target);
    return installation;
}

void stage_mod_file(const fs::path& source, mods::ZipModFileHandle& handle, ModInstaller::Result& result) {
    const fs::path target = recomp::get_mods_folder_path() / source.filename();
    const fs::path staged = staged_path(target);
    const Identity identity = identify(handle, target, true);
    if (std::optional<std::string> blocked = block_message(identity, source)) {
        result.error_messages.push_back(std::move(*blocked));
        return;
    }
    if (!identity.valid) {
        const std::string refused = utf8(source) + " is not a " + kind_of(target) + ".";
        result.error_messages.push_back(with_reason(refused, identity.reason));
        return;
    }
    const std::string unable = "Unable to install " + name_of(source) + " to mod directory.";
    if (const Claim claimed = claim({staged}, result); claimed.ours.empty()) {
        result.error_messages.push_back(claimed.refusal(target));
        return;
    }
    std::error_code ec;
    if (!fs::copy_file(source, staged, ec) || ec) {
        // A staged copy already there belongs to an earlier file of this
        // batch and is left alone; a partial copy is not.
        if (ec != std::errc::file_exists) {
            remove_quietly(staged);
        }
        result.error_messages.push_back(unable);
        return;
    }
    result.installations.push_back(make_installation(identity, target, source));
}

enum class EntryWrite { written, cannot_open, failed };

// Writes one archive entry to `staged` (truncating a leftover copy); a failed
// write leaves no file behind.
EntryWrite extract_entry(const archive::ZipReader& reader, const archive::ZipEntry& entry, const fs::path& staged) {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    if (!out) {
        return EntryWrite::cannot_open;
    }
    bool good = archive::ZipReader::sizeIsPossible(entry);
    if (good) {
        try {
            std::vector<uint8_t> bytes(entry.uncompressedSize);
            good = reader.readVerified(entry, bytes) &&
                   out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        } catch (const std::exception&) { // sizes beyond what memory holds
            good = false;
        }
    }
    out.close();
    if (!good || out.fail()) {
        remove_quietly(staged);
        return EntryWrite::failed;
    }
    return EntryWrite::written;
}

void stage_from_archive(const fs::path& archive_path, const archive::ZipReader& reader, ModInstaller::Result& result) {
    const std::string archive_name = name_of(archive_path);
    const std::string failed = "Failed to install " + archive_name + " to mod directory.";
    ModInstaller::Installation* primary = nullptr;
    std::list<fs::path> libraries;
    bool any_mod = false;

    // The reader lists no absolute, climbing or symbolic-link entries, so
    // every name stays inside the mods folder.
    const auto target_of = [](const archive::ZipEntry& entry) {
        return recomp::get_mods_folder_path() / fs::path{std::u8string{entry.name.begin(), entry.name.end()}};
    };
    std::vector<fs::path> wanted;
    for (const archive::ZipEntry& entry : reader.entries()) {
        const fs::path target = target_of(entry);
        if (is_mod_file(target) || is_library_entry(target)) wanted.push_back(staged_path(target));
    }
    const Claim claimed = claim(wanted, result);
    for (const archive::ZipEntry& entry : reader.entries()) {
        const fs::path target = target_of(entry);
        const fs::path staged = staged_path(target);
        const bool ours = claimed.ours.contains(staged);
        if ((is_mod_file(target) || is_library_entry(target)) && !ours) {
            any_mod = any_mod || is_mod_file(target);
            result.error_messages.push_back(claimed.refusal(target));
            continue;
        }
        if (is_mod_file(target)) {
            any_mod = true;
            const EntryWrite write = extract_entry(reader, entry, staged);
            if (write != EntryWrite::written) {
                result.error_messages.push_back(write == EntryWrite::cannot_open ? "Unable to write to mod directory."
                                                                                 : failed);
                continue;
            }
            const std::string invalid =
                "Invalid " + kind_of(target) + " (" + name_of(target) + ") in " + archive_name + ".";
            mods::ModOpenError open_error = mods::ModOpenError::Good;
            std::optional<mods::ZipModFileHandle> handle;
            handle.emplace(staged, open_error);
            if (open_error != mods::ModOpenError::Good) {
                handle.reset();
                result.error_messages.push_back(with_reason(invalid, refusal(target, open_error, {})));
                remove_quietly(staged);
                continue;
            }
            const Identity identity = identify(*handle, target, false);
            handle.reset();
            if (std::optional<std::string> blocked = block_message(identity, target)) {
                result.error_messages.push_back(std::move(*blocked));
                remove_quietly(staged);
            } else if (!identity.valid) {
                result.error_messages.push_back(with_reason(invalid, identity.reason));
                remove_quietly(staged);
            } else {
                result.installations.push_back(make_installation(identity, target, archive_path));
                if (primary == nullptr && target.extension() == ".nrm") {
                    primary = &result.installations.back();
                }
            }
        } else if (is_library_entry(target)) {
            if (extract_entry(reader, entry, staged) != EntryWrite::written) {
                result.error_messages.push_back(failed);
            } else {
                libraries.push_back(target);
            }
        }
    }

    for (const fs::path& library : libraries) {
        if (primary == nullptr) {
            remove_quietly(staged_path(library));
            continue;
        }
        primary->additional_files.push_back(library);
        primary->needs_overwrite = primary->needs_overwrite || exists_as_anything(library);
    }
    if (!any_mod) {
        result.error_messages.push_back("No mods found in " + archive_name + ".");
    }
}

std::atomic<testing::CommitHook> commit_hook{nullptr};

void at_step(testing::CommitStep step, const fs::path& target) {
    if (testing::CommitHook hook = commit_hook.load()) hook(step, target);
}

// Flushes a file's or a folder's content to the disk.
bool sync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Moves the staged copy over `target` in one step, so that the mod file is
// there, old or new, whenever the program ends. The staged bytes reach the
// disk before their new name does. A failed move keeps the installed file
// and drops the staged copy.
bool commit(const fs::path& target) {
    const fs::path staged = staged_path(target);
    // A folder relinked while the question was open is left alone.
    if (!folder_stays_inside_mods(target)) return false;
    if (!sync_path(staged, O_RDONLY)) {
        remove_quietly(staged);
        return false;
    }
    at_step(testing::CommitStep::flushed, target);
    std::error_code ec;
    fs::rename(staged, target, ec);
    if (ec) {
        remove_quietly(staged);
        return false;
    }
    at_step(testing::CommitStep::renamed, target);
    sync_path(target.parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace

fs::path staged_path(const fs::path& target) { return with_suffix(target, ".new"); }

namespace testing {
void set_commit_hook(CommitHook hook) { commit_hook.store(hook); }
} // namespace testing

std::string ModInstaller::clear_interrupted_installations() {
    const Record record = read_record();
    if (!record.problem.empty()) {
        return "The mods folder may hold copies an unfinished mod install left (names ending in \".new\"): " +
               record_problem("read", record.problem) +
               ", so they are kept. Make it readable, or delete those copies and it, then start again.";
    }
    // Only names an installation gave its own copies: relative, staying in
    // the mods folder as written and as the file system resolves them (a
    // linked folder may lead anywhere), a mod's or a library's name with
    // ".new", and a plain file.
    const fs::path mods = recomp::get_mods_folder_path();
    // The copies that are there and could not be deleted stay named, so
    // that a later start deletes them (unnamed, they would pass for the
    // player's files).
    std::vector<fs::path> kept;
    std::string not_deleted;
    for (const fs::path& name : record.names) {
        const bool inside = name.is_relative() && std::find(name.begin(), name.end(), "..") == name.end();
        if (!inside || !is_staged_copy(name) || !folder_stays_inside_mods(mods / name)) continue;
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(mods / name, ec)) || fs::remove(mods / name, ec) || !ec) continue;
        kept.push_back(name);
        not_deleted += (not_deleted.empty() ? "" : ", ") + in_mods(name) + " (" + ec.message() + ")";
    }
    remove_quietly(recomp::temp_file_path(staging_record()));
    if (kept.empty()) {
        remove_quietly(staging_record());
        return {};
    }
    // A record that cannot be written now stays as it was: it names these too.
    std::string unwritten;
    write_record(kept, unwritten);
    return "Copies an unfinished mod install left in the mods folder cannot be deleted: " + not_deleted +
           ". They are kept, and deleted at a later start; or delete them yourself.";
}

void ModInstaller::start_mod_installation(const std::list<fs::path>& paths, Result& result) {
    result.error_messages.clear();
    result.installations.clear();
    result.staged_names.clear();
    for (const fs::path& path : paths) {
        if (is_loose_library(path)) {
            result.error_messages.push_back(
                "The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod "
                "ZIP file(s) directly.");
            return;
        }
    }
    // A first install finds no mods folder yet.
    std::error_code ec;
    fs::create_directories(recomp::get_mods_folder_path(), ec);

    for (const fs::path& path : paths) {
        mods::ModOpenError open_error = mods::ModOpenError::Good;
        mods::ZipModFileHandle handle(path, open_error);
        // A file whose read failed is told so with the system's reason; a
        // folder or anything else that is no zip as such.
        if (open_error == mods::ModOpenError::FileReadError && !handle.open_problem().starts_with("is ")) {
            result.error_messages.push_back(name_of(path) + " cannot be read: " + handle.open_problem() + ".");
            continue;
        }
        if (open_error != mods::ModOpenError::Good || handle.zip_reader() == nullptr) {
            result.error_messages.push_back(name_of(path) + " is not a valid zip or mod.");
            continue;
        }
        if (is_mod_file(path)) {
            stage_mod_file(path, handle, result);
        } else {
            stage_from_archive(path, *handle.zip_reader(), result);
        }
    }
}

void ModInstaller::finish_mod_installation(Result& result, std::vector<std::string>& messages) {
    messages.clear();
    for (const Installation& installation : result.installations) {
        if (!commit(installation.target_path)) {
            messages.push_back("Unable to rename " + name_of(installation.target_path) + ".");
        }
        for (const fs::path& library : installation.additional_files) {
            if (!commit(library)) {
                messages.push_back("Unable to rename " + name_of(library) + ".");
            }
        }
    }
    forget_staged_copies(result);
}

void ModInstaller::cancel_mod_installation(Result& result, std::vector<std::string>& messages) {
    messages.clear();
    for (const Installation& installation : result.installations) {
        remove_quietly(staged_path(installation.target_path));
        for (const fs::path& library : installation.additional_files) {
            remove_quietly(staged_path(library));
        }
    }
    forget_staged_copies(result);
}

} // namespace hostui
