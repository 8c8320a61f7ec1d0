// The mod installer on a temporary mods folder: what each kind of dropped
// file stages or reports, and how committing replaces, keeps or restores
// installed files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>

#include "menus/mod_installer.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "mod_files.h"
#include "support/file_faults.h"

namespace menus_test {
namespace {

using hostui::ModInstaller;
using Strings = std::vector<std::string>;
using Files = std::set<std::string>;

// One file handed to the installer. Empty bytes mean that the path is passed on but no file is
// written there, which is how the "gone.zip" row gets a missing file; so a file of zero length
// can't be expressed with this type.
struct DroppedFile {
    std::string name;
    Bytes bytes;
};

// What one entry of the result must hold. Entries are compared in order, so a row lists them as
// the installer reports them. Target and libraries carry their final names, such as "x.nrm" and
// "x.so", and not the ".new" names of the copies on disk.
struct Staged {
    std::string target; // relative to the mods folder
    Strings libraries;
    std::string version;
    std::string display_name;
};

// One row of the staging table. The disk and the result are checked apart: files_after_start lists
// the ".new" copies found in the mods folder, while staged lists what the result says about them.
// The folders come last with a default, so a row that needs none can leave them out.
struct Case {
    const char* what;
    std::vector<DroppedFile> drop;
    Strings messages; // "{in}" stands for the dropped files' folder
    std::vector<Staged> staged;
    Files files_after_start;
    Strings folders = {}; // made in the mods folder first
};

// Makes messages comparable between runs, since the temporary folder's path differs each time.
// Joining with an empty name adds the trailing separator, so the folder matches only as a whole
// leading part: "<in>/bad.nrm is not a mod." becomes "{in}/bad.nrm is not a mod." Only the first
// occurrence in a message is replaced, and the loop works on copies, so the result keeps its own
// text.
Strings texts(const std::list<std::string>& messages, const fs::path& in) {
    Strings out;
    for (std::string text : messages) {
        const std::string folder = (in / "").string();
        if (size_t at = text.find(folder); at != std::string::npos) text.replace(at, folder.size(), "{in}/");
        out.push_back(text);
    }
    return out;
}

// The literal is split after "\x7f" because a hex escape takes in as many hex digits as follow,
// and the E of "ELF" is one. The content is no zip either, so the same bytes also serve as a
// broken mod or an unreadable archive in several tests.
const Bytes library = bytes_of("\x7f" "ELF library");
const std::string refusal =
    "The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod ZIP "
    "file(s) directly.";

// Each row runs on its own through start_mod_installation alone, with nothing finished or
// cancelled, so the files seen afterwards are exactly the staged copies.
TEST(ModInstaller, StagingReportsEveryProblemAndStagesWhatItAccepts) {
    // A zip member becomes a symbolic link through its Unix mode: 0120777 is the link type 0120000
    // with permissions 0777. The member's bytes are then the link's target. Its name ends in
    // ".nrm", so it would count as a mod file if its type were not looked at.
    ZipMember symlink{"link.nrm", bytes_of("target.nrm")};
    symlink.made_by = 0x314;
    symlink.external_attributes = test::unix_mode(0120777);
    // Two things are easy to miss in these rows. A texture pack has no version of its own and is
    // reported as 0.0.0 when dropped directly, but as -1.-1.-1 when found in an archive. And the
    // libraries of an archive all go to its first ".nrm" file, wherever they stand in it: in the
    // row with p.rtz, x.so comes before b.nrm and is still listed under it, while c.nrm gets none.
    const std::vector<Case> cases = {
        {"a loose library refuses the whole drop",
         {{"a.nrm", mod_zip("a")}, {"b.dll", library}}, {refusal}, {}, {}},
        {"a loose .so library as well", {{"b.so", library}, {"a.nrm", mod_zip("a")}}, {refusal}, {}, {}},
        {"an upper-case extension is read as an archive of mods",
         {{"MOD.NRM", mod_zip("m")}}, {"No mods found in MOD.NRM."}, {}, {}},
        {"a mod with its library",
         {{"bundle.zip", test::zip_archive({{"x.so", library}, {"x.nrm", mod_zip("x", "X", "2.1.0")}})}},
         {}, {{"x.nrm", {"x.so"}, "2.1.0", "X"}}, {"x.nrm.new", "x.so.new"}},
        {"an empty deflated library is installed empty",
         {{"bundle.zip", test::zip_archive({{"x.so", {}, 8}, {"x.nrm", mod_zip("x", "X", "2.1.0"), 8}})}},
         {}, {{"x.nrm", {"x.so"}, "2.1.0", "X"}}, {"x.nrm.new", "x.so.new"}},
        {"the archive's first mod file takes its libraries, found after the last entry",
         {{"bundle.zip", test::zip_archive({{"p.rtz", texture_pack_zip()}, {"x.so", library},
                                            {"b.nrm", mod_zip("b")}, {"c.nrm", mod_zip("c")}})}},
         {}, {{"p.rtz", {}, "-1.-1.-1", "p"}, {"b.nrm", {"x.so"}, "1.0.0", "b"}, {"c.nrm", {}, "1.0.0", "c"}},
         {"p.rtz.new", "x.so.new", "b.nrm.new", "c.nrm.new"}},
        {"libraries alone",
         {{"libs.zip", test::zip_archive({{"a.so", library}, {"b.so", library}})}},
         {"No mods found in libs.zip."}, {}, {}},
        {"a texture pack with a library keeps no library",
         {{"pack.zip", test::zip_archive({{"hd.rtz", texture_pack_zip()}, {"hd.so", library}})}},
         {}, {{"hd.rtz", {}, "-1.-1.-1", "hd"}}, {"hd.rtz.new"}},
        {"a texture pack dropped directly is version 0.0.0",
         {{"hd.rtz", texture_pack_zip()}}, {}, {{"hd.rtz", {}, "0.0.0", "hd"}}, {"hd.rtz.new"}},
        {"a texture pack named in Latin-1 is named as the mods list names it",
         {{"f\xfcr.rtz", texture_pack_zip()}}, {}, {{"f\xfcr.rtz", {}, "0.0.0", "f\xc3\xbcr"}}, {"f\xfcr.rtz.new"}},
        {"a broken manifest dropped directly",
         {{"bad.nrm", broken_mod_zip()}},
         {"{in}/bad.nrm is not a mod. mod.json is not valid JSON at line 1, column 4: a key must stand in double quotes."},
         {}, {}},
        {"a broken manifest inside an archive",
         {{"bundle.zip", test::zip_archive({{"bad.nrm", broken_mod_zip()}, {"ok.nrm", mod_zip("ok")}})}},
         {"Invalid mod (bad.nrm) in bundle.zip. mod.json is not valid JSON at line 1, column 4: a key must stand in "
          "double quotes."},
         {{"ok.nrm", {}, "1.0.0", "ok"}}, {"ok.nrm.new"}},
        {"an entry that is no zip", {{"bundle.zip", test::zip_archive({{"raw.nrm", library}})}},
         {"Invalid mod (raw.nrm) in bundle.zip. Mod is an invalid zip file."}, {}, {}},
        {"a texture-pack name without its file is no texture pack", {{"hd.rtz", test::zip_archive({{"readme.txt", library}})}},
         {"{in}/hd.rtz is not a texture pack. Texture pack is missing a prism.json."}, {}, {}},
        {"such a pack inside an archive is named a texture pack",
         {{"packs.zip", test::zip_archive({{"hd.rtz", test::zip_archive({{"readme.txt", library}})}})}},
         {"Invalid texture pack (hd.rtz) in packs.zip. Texture pack is missing a prism.json."}, {}, {}},
        // A pack is read as the Mods tab reads it: one it would refuse is not
        // installed, and the reason is the tab's.
        {"a texture pack whose prism.json does not parse", {{"hd.rtz", broken_pack_zip()}},
         {"{in}/hd.rtz is not a texture pack. prism.json is not valid JSON at line 1, column 14: the file ends before what it "
          "opened is closed."},
         {}, {}},
        {"such a pack inside an archive",
         {{"packs.zip", test::zip_archive({{"hd.rtz", broken_pack_zip()}, {"ok.rtz", texture_pack_zip()}})}},
         {"Invalid texture pack (hd.rtz) in packs.zip. prism.json is not valid JSON at line 1, column 14: the file "
          "ends before what it opened is closed."},
         {{"ok.rtz", {}, "-1.-1.-1", "ok"}}, {"ok.rtz.new"}},
        {"a mod whose pack is empty",
         {{"m.nrm", test::zip_archive({{"mod.json", bytes_of(manifest_text("m", "M", "1.0.0"))},
                                       {"prism.json", {}}})}},
         {"{in}/m.nrm is not a mod. Mod's content file is unusable (prism.json: is empty)."}, {}, {}},
        {"a mod without mod.json", {{"none.nrm", test::zip_archive({{"readme.txt", library}})}},
         {"{in}/none.nrm is not a mod. Mod is missing a mod.json."}, {}, {}},
        {"the same mod file twice",
         {{"a.nrm", mod_zip("a")}, {"a.nrm", mod_zip("a")}},
         {"Unable to install a.nrm to mod directory."}, {{"a.nrm", {}, "1.0.0", "a"}}, {"a.nrm.new"}},
        {"a subfolder that does not exist",
         {{"nested.zip", test::zip_archive({{"sub/x.nrm", mod_zip("x")}})}},
         {"Unable to write to mod directory."}, {}, {}},
        {"a subfolder that exists",
         {{"nested.zip", test::zip_archive({{"sub/x.nrm", mod_zip("x")}})}},
         {}, {{"sub/x.nrm", {}, "1.0.0", "x"}}, {"sub/x.nrm.new"}, {"sub"}},
        {"entries that would leave the mods folder are skipped",
         {{"evil.zip", test::zip_archive({{"../up.nrm", mod_zip("u")}, {"/abs.nrm", mod_zip("v")}, symlink})}},
         {"No mods found in evil.zip."}, {}, {}},
        {"not a zip, and a missing file",
         {{"notzip.nrm", library}, {"gone.zip", {}}},
         {"notzip.nrm is not a valid zip or mod.", "gone.zip is not a valid zip or mod."}, {}, {}},
    };
    // A new ModFolder for each row points the installer at an empty data folder, so no staged copy
    // or record of one row can change the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModFolder folder;
        // Made before staging because the installer doesn't create subfolders itself: the same
        // nested.zip is refused in the row without "sub" and accepted in the row with it.
        for (const std::string& sub : c.folders) fs::create_directories(folder.mods() / sub);
        std::list<fs::path> paths;
        for (const DroppedFile& file : c.drop) {
            // The list may hold the same path twice. The row that drops a.nrm two times writes one
            // file and passes its path on twice, so the second staging meets the a.nrm.new of the
            // first and is refused.
            paths.push_back(file.bytes.empty() ? folder.data / "in" / file.name : folder.dropped(file.name, file.bytes));
        }
        ModInstaller::Result result;
        // No row expects this text, so the comparison below fails if staging adds to the messages
        // of an earlier run instead of replacing them.
        result.error_messages.push_back("left over");
        ModInstaller::start_mod_installation(paths, result);

        EXPECT_EQ(texts(result.error_messages, folder.data / "in"), c.messages);
        // This has to stop the test on a mismatch, because the loop below advances one iterator by
        // the expected entries and would run past the end of a shorter list.
        ASSERT_EQ(result.installations.size(), c.staged.size());
        auto installation = result.installations.begin();
        for (const Staged& staged : c.staged) {
            EXPECT_EQ(installation->target_path, folder.mods() / staged.target);
            Strings libraries;
            for (const fs::path& path : installation->additional_files) {
                libraries.push_back(fs::relative(path, folder.mods()).generic_string());
            }
            EXPECT_EQ(libraries, staged.libraries);
            EXPECT_EQ(installation->mod_version.to_string(), staged.version);
            EXPECT_EQ(installation->display_name, staged.display_name);
            // Holds for all rows because none installs a file beforehand. Staged ".new" copies
            // must not count as installed ones.
            EXPECT_FALSE(installation->needs_overwrite);
            ++installation;
        }
        EXPECT_EQ(folder.mods_files(), c.files_after_start);
        // The entry "../up.nrm" would land here, one level above the mods folder, where
        // mods_files() doesn't look.
        EXPECT_FALSE(fs::exists(folder.data / "up.nrm"));
    }
}

// A dropped file whose read fails is told as a read that failed, with the
// system's reason; a folder, or a file that is no zip, as no mod.
TEST(ModInstaller, AFileThatCannotBeReadIsToldSo) {
    // Three inputs that all fail to open as a mod, in different ways: a file with a planted read
    // error, a folder with a mod's name, and a readable file that is no zip. Only the first may
    // give a system reason; the other two share one text.
    ModFolder folder;
    const fs::path failing = folder.data / "in" / "failing.nrm";
    // The fault is planted before the first call of dropped(), which would otherwise create this
    // folder.
    fs::create_directories(failing.parent_path());
    // Without the fault in place the messages below would prove nothing, so the test stops here if
    // it can't be planted.
    ASSERT_TRUE(test::plant_file_fault(failing, test::FileFault::read_error));
    const fs::path loose = folder.data / "in" / "loose.nrm";
    fs::create_directories(loose);
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({failing, loose, folder.dropped("text.nrm", library)}, result);
    EXPECT_EQ(texts(result.error_messages, folder.data / "in"),
              (Strings{"failing.nrm cannot be read: Input/output error.", "loose.nrm is not a valid zip or mod.",
                       "text.nrm is not a valid zip or mod."}));
    EXPECT_TRUE(result.installations.empty());
    EXPECT_EQ(folder.mods_files(), Files{});
}

// A mod on the block list is refused up to the version the list names,
// dropped directly or found in an archive, and leaves no staged copy; a
// later version installs.
TEST(ModInstaller, ABlockedModIsRefusedUpToItsBlockedVersion) {
    {
        // The lock guards the shared mod context and is released at the end of this block, before
        // the installer runs. The block entry isn't taken back afterwards, so its id is one that
        // no other test here uses.
        std::lock_guard lock{recomp::mods::mod_mutex()};
        // The version named is itself blocked. With 1.5.0 in the list, the dropped 1.0.0 and the
        // bundled 1.5.0 are refused and 1.6.0 goes through.
        recomp::mods::mod_context().add_blocked_mod("install_blocked", recomp::mods::BlockReason::ModCausesIssues,
                                                    {1, 5, 0, ""});
    }
    const std::string reason = recomp::mods::get_mod_block_reason_text(recomp::mods::BlockReason::ModCausesIssues);
    ModFolder folder;
    const fs::path direct = folder.dropped("old.nrm", mod_zip("install_blocked", "Old", "1.0.0"));
    const fs::path bundle = folder.dropped(
        "bundle.zip", test::zip_archive({{"inner.nrm", mod_zip("install_blocked", "Inner", "1.5.0")}, {"inner.so", library}}));
    const fs::path fixed = folder.dropped("new.nrm", mod_zip("install_blocked", "New", "1.6.0"));
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({direct, bundle, fixed}, result);

    // The bundled mod is told under its own entry name, inner.nrm, and not under bundle.zip. Its
    // library gets no message, since it is left out along with its mod.
    EXPECT_EQ(texts(result.error_messages, folder.data / "in"),
              (Strings{"Ignoring old.nrm for installation. " + reason, "Ignoring inner.nrm for installation. " + reason}));
    ASSERT_EQ(result.installations.size(), 1u);
    EXPECT_EQ(result.installations.front().target_path, folder.mods() / "new.nrm");
    EXPECT_EQ(folder.mods_files(), (Files{"new.nrm.new"})) << "the refused mod and its library are not kept";
}

// The overwrite question is asked for a file already in the mods folder:
// the mod's own or any of its libraries', whatever kind of file stands there.
TEST(ModInstaller, AnInstalledModOrAnyOfItsLibrariesNeedsAnOverwrite) {
    // Each row puts different things into the mods folder and then stages the same bundle of x.nrm
    // with x.so and y.so. The rows with y.so show that all libraries are looked at and not just
    // the first.
    const struct {
        const char* what;
        Strings installed;
        Strings folders;
        Strings dangling_links;
        bool needs_overwrite;
    } cases[] = {
        {"nothing installed", {}, {}, {}, false},
        {"another mod", {"other.nrm", "other.so"}, {}, {}, false},
        {"the mod", {"x.nrm"}, {}, {}, true},
        {"its second library alone", {"y.so"}, {}, {}, true},
        {"a folder of the library's name", {}, {"x.so"}, {}, true},
        {"a link to nothing of the library's name", {}, {}, {"y.so"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModFolder folder;
        for (const std::string& name : c.installed) folder.install(name, bytes_of("old " + name));
        for (const std::string& name : c.folders) fs::create_directories(folder.mods() / name);
        for (const std::string& name : c.dangling_links) {
            fs::create_directories(folder.mods());
            // The target doesn't exist, so a check that follows links, as fs::exists does, would
            // report nothing there. The row passes only if the link itself is noticed.
            fs::create_symlink("nowhere", folder.mods() / name);
        }
        const fs::path bundle = folder.dropped(
            "bundle.zip", test::zip_archive({{"x.so", library}, {"x.nrm", mod_zip("x")}, {"y.so", library}}));
        ModInstaller::Result result;
        ModInstaller::start_mod_installation({bundle}, result);
        // Something standing under a final name is a question for the user and not an error:
        // staging still succeeds, because the copies go to the ".new" names, which are free here.
        EXPECT_TRUE(result.error_messages.empty());
        ASSERT_EQ(result.installations.size(), 1u);
        EXPECT_EQ(result.installations.front().additional_files.size(), 2u);
        EXPECT_EQ(result.installations.front().needs_overwrite, c.needs_overwrite);
    }
}

// The whole successful path: staging leaves the installed pair untouched and sets needs_overwrite,
// then finishing puts both new files in place.
TEST(ModInstaller, FinishingMovesModsAndLibrariesOverTheInstalledOnes) {
    ModFolder folder;
    folder.install("x.so", bytes_of("old library"));
    folder.install("x.nrm", bytes_of("old mod"));
    const Bytes mod = mod_zip("x", "X", "1.1.0");
    const fs::path bundle = folder.dropped("bundle.zip", test::zip_archive({{"x.nrm", mod}, {"x.so", library}}));
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({bundle}, result);
    ASSERT_EQ(result.installations.size(), 1u);
    EXPECT_TRUE(result.installations.front().needs_overwrite);
    EXPECT_EQ(test::read_text(folder.mods() / "x.nrm"), "old mod") << "nothing replaced before finishing";

    // Finishing must empty the list it is given, or this text would still be there in the check
    // for no messages.
    Strings messages{"left over"};
    ModInstaller::finish_mod_installation(result, messages);
    EXPECT_TRUE(messages.empty());
    // The exact set also shows that neither a ".new" copy nor a backup of the replaced files stays
    // behind.
    EXPECT_EQ(folder.mods_files(), (Files{"x.nrm", "x.so"}));
    EXPECT_EQ(test::read_text(folder.mods() / "x.nrm"), std::string(mod.begin(), mod.end()));
    EXPECT_EQ(test::read_text(folder.mods() / "x.so"), std::string(library.begin(), library.end()));
}

// Cancelling takes back two installations at once, one with a library and one without, and must
// leave the installed x.nrm alone although a staged x.nrm.new stood beside it.
TEST(ModInstaller, CancellingDeletesEveryStagedCopy) {
    ModFolder folder;
    folder.install("x.nrm", bytes_of("old mod"));
    const fs::path bundle = folder.dropped("bundle.zip", test::zip_archive({{"x.nrm", mod_zip("x")}, {"x.so", library}}));
    const fs::path direct = folder.dropped("y.nrm", mod_zip("y"));
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({bundle, direct}, result);
    ASSERT_EQ(result.installations.size(), 2u);
    EXPECT_EQ(folder.mods_files(), (Files{"x.nrm", "x.nrm.new", "x.so.new", "y.nrm.new"}));

    Strings messages{"left over"};
    ModInstaller::cancel_mod_installation(result, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(folder.mods_files(), (Files{"x.nrm"}));
    EXPECT_EQ(test::read_text(folder.mods() / "x.nrm"), "old mod");
}

// Finishing goes through three installations, of which one loses its mod file and another its
// library. A failure must not end the loop, and must not undo what was already moved.
TEST(ModInstaller, AFailedCommitKeepsTheInstalledFileAndSaysSo) {
    ModFolder folder;
    folder.install("a.nrm", bytes_of("old a"));
    folder.install("b.nrm", bytes_of("old b"));
    folder.install("x.so", bytes_of("old x.so"));
    ModInstaller::Result result;
    ModInstaller::start_mod_installation(
        {folder.dropped("a.nrm", mod_zip("a")), folder.dropped("b.nrm", mod_zip("b")),
         folder.dropped("bundle.zip", test::zip_archive({{"x.so", library}, {"x.nrm", mod_zip("x")}}))},
        result);
    ASSERT_EQ(result.installations.size(), 3u);
    // The staged copies of a and of x's library vanished: their moves fail
    // after the backups were made.
    fs::remove(hostui::staged_path(folder.mods() / "a.nrm"));
    // Only the library of x is missing, so its mod file still goes in: x ends up as a new x.nrm
    // beside the old x.so, with one message for the library.
    fs::remove(hostui::staged_path(folder.mods() / "x.so"));

    Strings messages;
    ModInstaller::finish_mod_installation(result, messages);
    EXPECT_EQ(messages, (Strings{"Unable to rename a.nrm.", "Unable to rename x.so."}));
    EXPECT_EQ(test::read_text(folder.mods() / "a.nrm"), "old a") << "the backup is put back";
    EXPECT_EQ(test::read_text(folder.mods() / "x.so"), "old x.so") << "the library's too";
    // Building the archive again gives the bytes to compare with, which relies on mod_zip
    // returning the same bytes for the same arguments.
    const Bytes b = mod_zip("b");
    EXPECT_EQ(test::read_text(folder.mods() / "b.nrm"), std::string(b.begin(), b.end())) << "the rest still goes in";
    EXPECT_EQ(folder.mods_files(), (Files{"a.nrm", "b.nrm", "x.nrm", "x.so"}));
}

// A copy cut short (here by the file-size limit, as by a full disk) is
// refused and leaves no partial copy behind.
TEST(ModInstaller, ACopyCutShortLeavesNoPartOfIt) {
    ModFolder folder;
    const fs::path dropped = folder.dropped("a.nrm", mod_zip("a"));
    // The limit set below is 64 bytes. A shorter mod file would be copied whole and the test would
    // not reach the failure it is about.
    ASSERT_GT(fs::file_size(dropped), 64u);
    struct sigaction ignore {}, before {};
    // A write past the file-size limit raises SIGXFSZ, whose default action ends the process. When
    // the signal is ignored the write fails with an error instead, which the installer can handle
    // and report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    lowered.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({dropped}, result);
    // Limit and signal action are put back before the first expectation, so that what the test
    // framework writes isn't cut off as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(texts(result.error_messages, folder.data / "in"), Strings{"Unable to install a.nrm to mod directory."});
    EXPECT_TRUE(result.installations.empty());
    EXPECT_EQ(folder.mods_files(), Files{});
}

// Replacing a file by renaming needs write permission on its folder and not on the file. Staging
// therefore happens first, while the folder can still be written, and only the commit meets the
// missing permission.
TEST(ModInstaller, ACommitIntoAReadOnlyFolderLeavesTheOldFile) {
    ModFolder folder;
    folder.install("a.nrm", bytes_of("old a"));
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({folder.dropped("a.nrm", mod_zip("a"))}, result);
    fs::permissions(folder.mods(), fs::perms::owner_read | fs::perms::owner_exec);
    Strings messages;
    {
        // A privileged account may write despite the permission bits, and the commit would then
        // succeed. The block keeps this state to the one call under test.
        test::WithoutFilePermissionOverride unprivileged; // as a player's own account meets the folder
        ModInstaller::finish_mod_installation(result, messages);
    }
    // Write permission has to come back before the temporary folder can be emptied.
    fs::permissions(folder.mods(), fs::perms::owner_all);
    EXPECT_EQ(messages, Strings{"Unable to rename a.nrm."});
    EXPECT_EQ(test::read_text(folder.mods() / "a.nrm"), "old a");
}

// Damaged archives, dropped directly and as bundles: whatever staging makes
// of them, cancelling leaves the mods folder as it was and nothing is
// written outside it.
TEST(ModInstaller, MutatedArchivesLeaveNothingBehindAfterCancelling) {
    const Bytes bundle = test::zip_archive({{"x.nrm", mod_zip("x")}, {"x.so", library},
                                            {"hd.rtz", texture_pack_zip(), 8}, {"sub/y.nrm", mod_zip("y"), 8}});
    // The fixed seed gives the same sequence of damaged archives in each run, so the round number
    // in a failure is enough to find the archive again.
    std::mt19937 random(86);
    ModFolder folder;
    folder.install("kept.nrm", bytes_of("installed"));
    for (int round = 0; round < 300; ++round) {
        Bytes mutated = bundle;
        // One to four bytes are overwritten with random values: a remainder of 2, for instance,
        // gives three writes. A write may hit the same place twice or store the value already
        // there, so a few rounds can be less damaged than the count suggests.
        for (int flips = 1 + int(random() % 4); flips > 0; --flips) {
            mutated[random() % mutated.size()] = uint8_t(random());
        }
        ModInstaller::Result result;
        // The same bytes go in under two names, so each round takes both the path for archives of
        // mods and the path for a single mod file.
        ModInstaller::start_mod_installation(
            {folder.dropped("bundle.zip", mutated), folder.dropped("x.nrm", mutated)}, result);
        Strings messages;
        ModInstaller::cancel_mod_installation(result, messages);
        // The folder is shared by all rounds, and one leftover copy would make the later ones fail
        // too. The assertion stops at the first bad round, which is the one that matters.
        ASSERT_EQ(folder.mods_files(), Files{"kept.nrm"}) << "round " << round;
    }
    // The count also covers the installer's own record, mods.staged, which lies directly in the
    // data folder: had a cancelled batch left it, there would be three entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.data.path()), fs::directory_iterator{}), 2)
        << "only the mods folder and the dropped files' folder";
}

// The program killed while it installs: at each step of a commit, and at
// random moments of a stream of installs. The mod file is there, old or new,
// and what the kill left is cleared at the next start so that the same file
// installs again.
pid_t start_child(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

// Waits for the child to end, so nothing still writes when the caller looks at the folder. A child
// that ran to its end exits normally and fails here, which shows that the intended step wasn't
// reached. The assertions leave only this helper, and the calling test continues.
void expect_killed(pid_t pid) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// Set in the child after the fork, so the parent's value stays empty. An empty optional equals no
// step, and the hook then does nothing.
std::optional<hostui::testing::CommitStep> kill_at;
void kill_at_step(hostui::testing::CommitStep step, const fs::path&) {
    if (kill_at == step) raise(SIGKILL);
}

// A full install as the program would do it without asking about overwrites. Finishing clears the
// list it gets, so its messages are collected apart and added behind those of staging. Files that
// staging refused don't keep the accepted ones from being finished.
void install(const std::vector<fs::path>& paths, Strings& messages) {
    ModInstaller::Result result;
    ModInstaller::start_mod_installation({paths.begin(), paths.end()}, result);
    messages.assign(result.error_messages.begin(), result.error_messages.end());
    Strings finished;
    ModInstaller::finish_mod_installation(result, finished);
    messages.insert(messages.end(), finished.begin(), finished.end());
}

// The kill comes before finishing or at a chosen step inside it. Up to the flush the old mod is in
// place with the staged copy beside it; after the rename the new one is in place and the copy is
// gone. In all three rows probe.nrm exists.
TEST(WriterKills, AnInstallKilledAtEachStepLeavesTheModFileOldOrNew) {
    using Step = hostui::testing::CommitStep;
    const Bytes old_mod = mod_zip("probe", "Probe", "1.0.0"), new_mod = mod_zip("probe", "Probe", "2.0.0");
    const struct {
        const char* what;
        std::optional<Step> step; // none: killed between staging and finishing
        // A reference to one of the two archives above, which outlive the table.
        const Bytes& after;
        Files left;
    } rows[] = {
        {"after staging", std::nullopt, old_mod, {"probe.nrm", "probe.nrm.new"}},
        {"with the staged copy flushed", Step::flushed, old_mod, {"probe.nrm", "probe.nrm.new"}},
        {"with the staged copy moved", Step::renamed, new_mod, {"probe.nrm"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ModFolder folder;
        folder.install("probe.nrm", old_mod);
        const fs::path dropped = folder.dropped("probe.nrm", new_mod);
        const pid_t child = start_child([&] {
            ModInstaller::Result result;
            ModInstaller::start_mod_installation({dropped}, result);
            // Kills the child with its copy staged but nothing committed, the state in which the
            // program waits for the user's answer.
            if (!row.step) raise(SIGKILL);
            kill_at = row.step;
            // The hook is installed in the child's memory only, so the install() call in the
            // parent further down isn't interrupted.
            hostui::testing::set_commit_hook(kill_at_step);
            Strings messages;
            ModInstaller::finish_mod_installation(result, messages);
        });
        expect_killed(child);
        EXPECT_EQ(folder.mods_files(), row.left);
        EXPECT_EQ(test::read_text(folder.mods() / "probe.nrm"), std::string(row.after.begin(), row.after.end()));

        ModInstaller::clear_interrupted_installations();
        EXPECT_EQ(folder.mods_files(), Files{"probe.nrm"}) << "the next start clears what the kill left";
        Strings messages;
        // This depends on the clearing just before: a probe.nrm.new left in the folder would be in
        // the way and the install would be refused.
        install({dropped}, messages);
        EXPECT_EQ(messages, Strings{}) << "the same file installs again";
        EXPECT_EQ(test::read_text(folder.mods() / "probe.nrm"), std::string(new_mod.begin(), new_mod.end()));
    }
}

// Files of the player's beside the mods: a mod set aside by renaming, an
// older copy kept by hand, and ".new" files under mods' names, in the mods
// folder and below it. An installation that ran into them and ended without
// finishing (its result dropped, as a kill drops it) wrote over none of
// them, and the next start deletes the copies it staged and nothing else.
TEST(WriterKills, TheNextStartClearsWhatAnInstallStagedAndNothingOfThePlayers) {
    // Three of these stand where the batch below wants to stage: c.nrm.new, e.rtz.new and
    // sub/d.so.new. The others only look like the installer's files by their endings, and must
    // survive because the record doesn't name them.
    const std::vector<std::pair<std::string, std::string>> players = {
        {"a.nrm", "installed a"},       {"a.nrm.old", "a kept by hand"}, {"b.nrm.old", "b set aside"},
        {"c.nrm.new", "c's draft"},     {"e.rtz.new", "e's draft"},      {"sub/d.so.new", "d's draft"},
        {"sub/x.so.old", "x kept"},     {"notes.txt.new", "notes"},
    };
    ModFolder folder;
    fs::create_directories(folder.mods() / "sub");
    Files names;
    for (const auto& [name, content] : players) {
        folder.install(name, bytes_of(content));
        names.insert(name);
    }
    ModInstaller::Result result;
    // The bundle mixes both outcomes: y.nrm is its first mod file and takes both libraries, of
    // which y.so is staged and d.so is refused. A refused library therefore doesn't take back its
    // mod or the other library.
    ModInstaller::start_mod_installation(
        {folder.dropped("x.nrm", mod_zip("x")), folder.dropped("e.rtz", texture_pack_zip()),
         folder.dropped("bundle.zip", test::zip_archive({{"sub/y.nrm", mod_zip("y")}, {"sub/y.so", library},
                                                         {"c.nrm", mod_zip("c")}, {"sub/d.so", library}}))},
        result);
    EXPECT_EQ(texts(result.error_messages, folder.data / "in"),
              (Strings{"Unable to install e.rtz to mod directory: mods/e.rtz.new is in the way (move or delete it, "
                       "then install again).",
                       "Unable to install c.nrm to mod directory: mods/c.nrm.new is in the way (move or delete it, "
                       "then install again).",
                       "Unable to install d.so to mod directory: mods/sub/d.so.new is in the way (move or delete it, "
                       "then install again)."}))
        << "each names the file in the way";
    Files staged = names;
    staged.insert({"x.nrm.new", "sub/y.nrm.new", "sub/y.so.new"});
    EXPECT_EQ(folder.mods_files(), staged);

    // The result is neither finished nor cancelled, so the record still names the three copies,
    // and clearing works from that record and not from the result.
    ModInstaller::clear_interrupted_installations();
    EXPECT_EQ(folder.mods_files(), names);
    for (const auto& [name, content] : players) {
        EXPECT_EQ(test::read_text(folder.mods() / name), content) << name;
    }
    EXPECT_FALSE(fs::exists(folder.data / "mods.staged"));
    ModInstaller::clear_interrupted_installations();
    EXPECT_EQ(folder.mods_files(), names) << "a second start finds nothing to clear";

    // A record that names other files than staged copies in the mods folder
    // deletes none of them.
    const fs::path outside = folder.dropped("z.nrm.new", bytes_of("outside"));
    // The record holds paths relative to the mods folder, each ended by a zero byte. Each of these
    // four must be turned down for its own reason: the first leaves the folder, the second and
    // third don't end in ".new", and the last does but belongs to no mod file or library.
    std::string record;
    for (const char* name : {"../in/z.nrm.new", "a.nrm", "sub/x.so.old", "notes.txt.new"}) {
        record += name;
        // The zero is added as a character. As a string literal it would add nothing, and the four
        // names would run together into one.
        record += '\0';
    }
    test::write_text(folder.data / "mods.staged", record);
    ModInstaller::clear_interrupted_installations();
    EXPECT_EQ(folder.mods_files(), names);
    EXPECT_TRUE(fs::exists(outside));

    // Constructing a second ModFolder moves the application's data folder to the new one, so the
    // call below no longer concerns the files above.
    ModFolder empty; // no mods folder yet: nothing to do, nothing thrown
    EXPECT_NO_THROW(ModInstaller::clear_interrupted_installations());
}

// Links inside the mods folder that lead out of it: a linked folder, and a
// link under a staged copy's name. A record naming files through them makes
// the start delete nothing outside, and an install writes nothing there.
TEST(WriterKills, NothingOutsideTheModsFolderIsDeletedOrWrittenThroughALink) {
    ModFolder folder;
    const fs::path elsewhere = folder.data / "elsewhere";
    fs::create_directories(elsewhere);
    test::write_text(elsewhere / "x.nrm.new", "the player's, outside");
    test::write_text(elsewhere / "y.so.new", "also outside");
    fs::create_directories(folder.mods());
    // The record's names look like plain paths below the mods folder, and only resolving the link
    // shows that "linked/x.nrm.new" is the file in elsewhere. Comparing path text would not catch
    // this.
    fs::create_directory_symlink(elsewhere, folder.mods() / "linked");
    fs::create_symlink(elsewhere / "x.nrm.new", folder.mods() / "z.nrm.new");
    // A description of the outside folder taken before anything runs. It is compared after the
    // clearing and again after the install, so a change by either one shows.
    const std::string outside_before = test::what_stands(elsewhere);
    const std::string record = std::string("linked/x.nrm.new") + '\0' + "linked/y.so.new" + '\0' + "z.nrm.new" + '\0';
    test::write_text(folder.data / "mods.staged", record);

    EXPECT_EQ(ModInstaller::clear_interrupted_installations(), "");
    EXPECT_EQ(test::what_stands(elsewhere), outside_before);
    EXPECT_EQ(test::what_stands(folder.mods() / "z.nrm.new"), "a link to " + (elsewhere / "x.nrm.new").string())
        << "a link is no copy an install made";
    // The record goes even though none of the files it named was deleted: they aren't staged
    // copies, so there is nothing to keep for a later start.
    EXPECT_FALSE(fs::exists(folder.data / "mods.staged"));

    ModInstaller::Result result;
    ModInstaller::start_mod_installation(
        {folder.dropped("bundle.zip", test::zip_archive({{"linked/w.nrm", mod_zip("w")}, {"linked/w.so", library}})),
         folder.dropped("z.nrm", mod_zip("z"))},
        result);
    // Mod and library are refused one by one, each with its own message. z.nrm fails for another
    // reason: its staged name is taken by the link, and writing through that link would have
    // changed the file outside.
    EXPECT_EQ(texts(result.error_messages, folder.data / "in"),
              (Strings{"Unable to install w.nrm to mod directory: mods/linked leads out of the mods folder.",
                       "Unable to install w.so to mod directory: mods/linked leads out of the mods folder.",
                       "Unable to install z.nrm to mod directory: mods/z.nrm.new is in the way (move or delete it, "
                       "then install again)."}));
    EXPECT_TRUE(result.installations.empty());
    EXPECT_EQ(test::what_stands(elsewhere), outside_before);
}

// A record that cannot be read is kept, and so are the copies it may name:
// the start says so, and an install meanwhile stages nothing (it would write
// the record over).
TEST(WriterKills, ARecordThatCannotBeReadIsKeptAndTold) {
    // Runs through all kinds of fault the helper knows, since the rule must not depend on why
    // reading fails.
    for (const test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ModFolder folder;
        folder.install("a.nrm.new", bytes_of("a staged copy"));
        const fs::path record = folder.data / "mods.staged";
        // The planted content names a.nrm.new, so a start that managed to read it would delete
        // that copy and be noticed.
        ASSERT_TRUE(test::plant_file_fault(record, fault, std::string("a.nrm.new") + '\0'));
        const std::string before = test::what_stands(record);
        const std::string reason = "mods.staged in the data folder cannot be read (" + test::file_fault_clause(fault) + ")";
        // Keeps a privileged account from reading a record that is closed by its permissions. It
        // is declared after the folder and so ends first, which gives the permissions back before
        // the folder is taken down.
        test::WithoutFilePermissionOverride unprivileged;

        const std::string told = ModInstaller::clear_interrupted_installations();
        EXPECT_NE(told.find(reason + ", so they are kept."), std::string::npos) << told;
        EXPECT_EQ(folder.mods_files(), Files{"a.nrm.new"});
        EXPECT_EQ(test::what_stands(record), before);

        // Staging has to add its names to the record, and it can't do so without losing the ones
        // already there. It therefore refuses b.nrm and gives the same reason as the start did.
        ModInstaller::Result result;
        ModInstaller::start_mod_installation({folder.dropped("b.nrm", mod_zip("b"))}, result);
        EXPECT_EQ(texts(result.error_messages, folder.data / "in"),
                  Strings{"Unable to install b.nrm to mod directory: " + reason + "."});
        EXPECT_EQ(folder.mods_files(), Files{"a.nrm.new"});
        EXPECT_EQ(test::what_stands(record), before);
    }
}

// A staged copy the start cannot delete (its folder may not be written)
// stays named in the record, alone, and the start says so; a later start
// that can deletes it and the record with it.
TEST(WriterKills, ACopyTheStartCannotDeleteStaysNamedAndIsTold) {
    ModFolder folder;
    fs::create_directories(folder.mods() / "sub");
    folder.install("a.nrm.new", bytes_of("a staged copy"));
    folder.install("sub/b.so.new", bytes_of("a staged library"));
    const fs::path record = folder.data / "mods.staged";
    test::write_text(record, std::string("a.nrm.new") + '\0' + "sub/b.so.new" + '\0');
    // Deleting a file needs write permission on its folder, so the copy in "sub" can't go while
    // the one directly in the mods folder can. That gives one success and one failure in the same
    // run.
    fs::permissions(folder.mods() / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    std::string told;
    {
        test::WithoutFilePermissionOverride unprivileged;
        told = ModInstaller::clear_interrupted_installations();
    }
    fs::permissions(folder.mods() / "sub", fs::perms::owner_all);
    EXPECT_EQ(told, "Copies an unfinished mod install left in the mods folder cannot be deleted: mods/sub/b.so.new "
                    "(Permission denied). They are kept, and deleted at a later start; or delete them yourself.");
    EXPECT_EQ(folder.mods_files(), Files{"sub/b.so.new"});
    // The record was written anew with what is left: a.nrm.new is deleted and no longer named, so
    // a file that later gets this name isn't claimed.
    EXPECT_EQ(test::read_text(record), std::string("sub/b.so.new") + '\0');

    EXPECT_EQ(ModInstaller::clear_interrupted_installations(), "");
    EXPECT_EQ(folder.mods_files(), Files{});
    EXPECT_FALSE(fs::exists(record));
}

// Two batches under way at once: the end of one, finished or cancelled,
// takes only its own copies out of the record, so a start after the program
// ended clears the other's.
TEST(WriterKills, ABatchsEndForgetsOnlyItsOwnCopies) {
    // Both ways of ending a batch change the shared record, so the same check is made for each.
    // The two results are separate objects, and the record on disk is what the batches have in
    // common.
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "cancelled");
        ModFolder folder;
        ModInstaller::Result first, second;
        ModInstaller::start_mod_installation({folder.dropped("a.nrm", mod_zip("a"))}, first);
        ModInstaller::start_mod_installation(
            {folder.dropped("bundle.zip", test::zip_archive({{"b.nrm", mod_zip("b")}, {"b.so", library}}))}, second);
        ASSERT_EQ(folder.mods_files(), (Files{"a.nrm.new", "b.nrm.new", "b.so.new"}));
        Strings messages;
        (finished ? ModInstaller::finish_mod_installation : ModInstaller::cancel_mod_installation)(second, messages);
        // Finishing leaves the second batch's files under their final names, and cancelling leaves
        // none of them. In both cases the first batch's a.nrm.new must still be there.
        const Files second_left = finished ? Files{"b.nrm", "b.so"} : Files{};
        Files both = second_left;
        both.insert("a.nrm.new");
        EXPECT_EQ(folder.mods_files(), both);

        // Stands for the next start with the first batch never ended. That a.nrm.new disappears
        // here proves that its name outlived the end of the second batch.
        EXPECT_EQ(ModInstaller::clear_interrupted_installations(), "");
        EXPECT_EQ(folder.mods_files(), second_left) << "the first batch's copy was still named";
        EXPECT_FALSE(fs::exists(folder.data / "mods.staged"));
    }
}

// Complements the kills at chosen steps with kills at arbitrary times. The folder is kept between
// rounds, so each round starts from whichever version the one before left in place.
TEST(WriterKills, InstallsKilledAtAnyMomentLeaveAWholeModFile) {
    const Bytes versions[] = {mod_zip("probe", "Probe", "1.0.0"), mod_zip("probe", "Probe", "2.0.0")};
    ModFolder folder;
    folder.install("probe.nrm", versions[0]);
    // The installed name comes from the dropped file's name, so both versions must be called
    // probe.nrm and need folders of their own. dropped() creates only "in" and not the folders
    // below it.
    fs::create_directories(folder.data / "in" / "one");
    fs::create_directories(folder.data / "in" / "two");
    const fs::path dropped[] = {folder.dropped("one/probe.nrm", versions[0]), folder.dropped("two/probe.nrm", versions[1])};
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        const pid_t child = start_child([&] {
            // The loop has no end and switches between the two versions, so the child can be
            // stopped only by the signal and is replacing the file with different content again
            // and again.
            for (int n = 0;; n++) {
                Strings messages;
                install({dropped[n % 2]}, messages);
            }
        });
        // The waiting time grows from 300 microseconds in round 0 to 300 + 900 * 11 = 10200 in
        // round 11, which spreads the kills from the child's first moments to well into its stream
        // of installs.
        usleep(300 + 900 * round);
        kill(child, SIGKILL);
        expect_killed(child);
        const std::string text = test::read_text(folder.mods() / "probe.nrm");
        // Either version will do, since the moment of the kill isn't known, but it must be
        // complete. The size in the failure text tells a cut-off file from a mixed one.
        EXPECT_TRUE(text == std::string(versions[0].begin(), versions[0].end()) ||
                    text == std::string(versions[1].begin(), versions[1].end()))
            << text.size() << " bytes";
        ModInstaller::clear_interrupted_installations();
        EXPECT_EQ(folder.mods_files(), Files{"probe.nrm"});
        // The second name is looked for as well because a kill may come while the record itself is
        // being written, and that file must not stay either.
        EXPECT_FALSE(fs::exists(folder.data / "mods.staged") || fs::exists(folder.data / "mods.staged.temp"))
            << "a record left would claim a later file of the player's";
    }
}

} // namespace
} // namespace menus_test
