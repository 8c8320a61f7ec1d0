#include "menus/mod_installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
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

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}
std::string name_of(const fs::path& path) { return utf8(path.filename()); }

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

// The staged copies of the installation under way, named in a file of the
// data folder before any of them is written (relative to the mods folder,
// each ended by a NUL: a name may hold any other byte). A start after the
// program ended half-way deletes those and nothing else, so a ".new" file
// that is the player's is never touched.
fs::path staging_record() { return recomp::get_app_folder_path() / "mods.staged"; }

std::vector<fs::path> recorded_copies() {
    const recomp::FileRead record = recomp::read_file(staging_record(), recomp::max_data_file_size);
    std::vector<fs::path> names;
    if (record.outcome != recomp::FileRead::Outcome::read) return names;
    std::string name;
    for (const uint8_t byte : record.bytes) {
        if (byte != 0) {
            name.push_back(static_cast<char>(byte));
        } else if (!name.empty()) {
            names.emplace_back(std::move(name));
            name.clear();
        }
    }
    return names;
}

// Which of `staged` this installation may write: those it named before,
// and those with nothing in their place, which it names now (the record is
// in place, or nothing is claimed). What stands there unnamed is the
// player's.
std::set<fs::path> claim(const std::vector<fs::path>& staged) {
    const fs::path mods = recomp::get_mods_folder_path();
    std::vector<fs::path> names = recorded_copies();
    std::set<fs::path> claimed;
    const size_t before = names.size();
    for (const fs::path& path : staged) {
        const fs::path name = path.lexically_relative(mods);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            claimed.insert(path);
        } else if (!exists_as_anything(path)) {
            names.push_back(name);
            claimed.insert(path);
        }
    }
    if (names.size() == before) return claimed;
    std::string bytes;
    for (const fs::path& name : names) {
        bytes += name.native();
        bytes.push_back('\0');
    }
    std::string problem;
    if (recomp::replace_file(staging_record(), recomp::temp_file_path(staging_record()), recomp::bytes_of(bytes),
                             problem) != recomp::FileReplacement::replaced) {
        for (auto name = names.begin() + static_cast<ptrdiff_t>(before); name != names.end(); ++name) {
            claimed.erase(mods / *name);
        }
    }
    return claimed;
}

// Once every staged copy is committed or deleted.
void forget_staged_copies() { remove_quietly(staging_record()); }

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
    return mods::describe_open_failure({target, error, detail});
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

ModInstaller::Installation make_installation(const Identity& identity, const fs::path& target) {
    ModInstaller::Installation installation;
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
        result.error_messages.push_back(with_reason(utf8(source) + " is not a mod.", identity.reason));
        return;
    }
    const std::string unable = "Unable to install " + name_of(source) + " to mod directory.";
    if (claim({staged}).empty()) {
        result.error_messages.push_back(unable);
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
    result.installations.push_back(make_installation(identity, target));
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
    const std::set<fs::path> claimed = claim(wanted);
    for (const archive::ZipEntry& entry : reader.entries()) {
        const fs::path target = target_of(entry);
        const fs::path staged = staged_path(target);
        const bool ours = claimed.contains(staged);
        if (is_mod_file(target)) {
            any_mod = true;
            const EntryWrite write = ours ? extract_entry(reader, entry, staged) : EntryWrite::cannot_open;
            if (write != EntryWrite::written) {
                result.error_messages.push_back(write == EntryWrite::cannot_open ? "Unable to write to mod directory."
                                                                                 : failed);
                continue;
            }
            const std::string invalid = "Invalid mod (" + name_of(target) + ") in " + archive_name + ".";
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
                result.installations.push_back(make_installation(identity, target));
                if (primary == nullptr && target.extension() == ".nrm") {
                    primary = &result.installations.back();
                }
            }
        } else if (is_library_entry(target)) {
            if (!ours || extract_entry(reader, entry, staged) != EntryWrite::written) {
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

void ModInstaller::clear_interrupted_installations() {
    // Only names an installation gave its own copies: relative, staying in
    // the mods folder, a mod's or a library's name with ".new".
    const fs::path mods = recomp::get_mods_folder_path();
    for (const fs::path& name : recorded_copies()) {
        const bool inside = name.is_relative() && std::find(name.begin(), name.end(), "..") == name.end();
        if (inside && is_staged_copy(name)) remove_quietly(mods / name);
    }
    forget_staged_copies();
    remove_quietly(recomp::temp_file_path(staging_record()));
}

void ModInstaller::start_mod_installation(const std::list<fs::path>& paths, Result& result) {
    result.error_messages.clear();
    result.installations.clear();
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
    forget_staged_copies();
}

void ModInstaller::cancel_mod_installation(Result& result, std::vector<std::string>& messages) {
    messages.clear();
    for (const Installation& installation : result.installations) {
        remove_quietly(staged_path(installation.target_path));
        for (const fs::path& library : installation.additional_files) {
            remove_quietly(staged_path(library));
        }
    }
    forget_staged_copies();
}

} // namespace hostui
