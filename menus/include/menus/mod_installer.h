#pragma once
// Copies mods the user dropped on the window or picked in the mod menu into
// the mods folder, in two phases so that nothing installed is touched before
// the user has seen every problem and confirmed every overwrite:
//   start  checks every file and writes each accepted mod beside its final
//          name with ".new" appended (never over a file it did not write:
//          the copies it makes are named in "mods.staged" of the data
//          folder before they are written, and none is made in a folder
//          that a link leads out of the mods folder);
//   finish moves each staged copy over its final file in one step, so that
//          the final file is there, old or new, whenever the program ends;
//   cancel deletes the staged copies.
// Accepted are zip archives only: a mod file ".nrm", a texture pack ".rtz",
// or any other zip holding such files and the native libraries (".so") they
// load. Loose libraries, folders and anything else are refused with a message.
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "recomp/version.h"

namespace hostui {

class ModInstaller {
public:
    struct Installation {
        std::string mod_id;
        std::string display_name;
        // 0.0.0 for a texture pack without "mod.json" dropped directly,
        // -1.-1.-1 for one found inside another archive.
        recomp::Version mod_version;
        std::filesystem::path target_path;
        // The file dropped: the mod itself, or the archive holding it.
        std::filesystem::path source;
        // Native libraries installed with this mod (final paths).
        std::list<std::filesystem::path> additional_files;
        // The target or one of the libraries existed when staged.
        bool needs_overwrite = false;
    };

    struct Result {
        std::list<std::string> error_messages;
        std::list<Installation> installations;
        // The staged copies this batch named in "mods.staged" (relative to
        // the mods folder): its finish or cancel takes only these out.
        std::vector<std::filesystem::path> staged_names;
    };

    // Empties `result`, then stages what it can; every problem with a file or
    // an archive entry becomes one message.
    static void start_mod_installation(const std::list<std::filesystem::path>& paths, Result& result);
    // Commits every staged file; files that could not be moved into place are
    // named in `messages` and keep their previous version.
    static void finish_mod_installation(Result& result, std::vector<std::string>& messages);
    // Deletes every staged copy; `messages` stays empty.
    static void cancel_mod_installation(Result& result, std::vector<std::string>& messages);
    // At the program's start, before any installation: the staged copies
    // an installation the program did not live to finish left in the mods
    // folder, as "mods.staged" names them, are deleted. Nothing else is
    // touched, in the mods folder or out of it through a linked folder. A
    // record that cannot be read is kept with the copies; copies that
    // cannot be deleted stay named in it, alone. The returned text says so
    // for the player (empty when all went well).
    static std::string clear_interrupted_installations();
};

// The staged copy of a final path.
std::filesystem::path staged_path(const std::filesystem::path& target);

namespace testing {
// Called by a commit after the staged copy is flushed (before it is moved)
// and after it is moved over the final file (null: nothing). For kill tests.
enum class CommitStep { flushed, renamed };
using CommitHook = void (*)(CommitStep step, const std::filesystem::path& target);
void set_commit_hook(CommitHook hook);
} // namespace testing

} // namespace hostui
