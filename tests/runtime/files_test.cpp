#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "recomp/files.h"
#include "recomp/json_file.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace files_test {

using test::read_text;
using test::write_text;

bool save(const std::filesystem::path& path, const std::string& text, std::string* problem = nullptr) {
    return recomp::write_file_with_backup(path, recomp::bytes_of(text), problem);
}

TEST(FileReplacementTest, KeepsThePreviousContentAsBackup) {
    test::TempFolder folder;
    auto path = folder / "mods.json";

    ASSERT_TRUE(save(path, "first"));
    EXPECT_EQ(read_text(path), "first");
    EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.bak"));
    EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.temp"));

    ASSERT_TRUE(save(path, "second"));
    EXPECT_EQ(read_text(path), "second");
    EXPECT_EQ(read_text(folder / "mods.json.bak"), "first");
    EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.temp"));
}

// Writing what the file already holds keeps the file and the backup as they
// were: a backup is the content before the last change, never a copy of the
// file.
TEST(FileReplacementTest, TheSameContentAgainMakesNoBackup) {
    test::TempFolder folder;
    auto path = folder / "general.json";
    ASSERT_TRUE(save(path, "first"));
    ASSERT_TRUE(save(path, "first"));
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json.bak"));
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json.temp"));

    ASSERT_TRUE(save(path, "second"));
    ASSERT_TRUE(save(path, "second"));
    EXPECT_EQ(read_text(path), "second");
    EXPECT_EQ(read_text(folder / "general.json.bak"), "first");
    // Same length, other bytes: a change.
    ASSERT_TRUE(save(path, "secont"));
    EXPECT_EQ(read_text(folder / "general.json.bak"), "second");
}

// A write that fails leaves the target and its backup as they were and no
// temporary file behind it, whichever step failed: the backup, the new
// content, or the rename; and it says why. A file-size limit below what is
// written (the new content's 3 bytes, the old content's 11 bytes in its
// backup) cuts the write part-way, as a full disk does. What stands at the
// target and cannot be read is the player's as it stands: a write never
// replaces it, nor its backup.
TEST(FileReplacementTest, AFailedWriteLeavesTheFilesAsTheyWereAndNoTemporaryFile) {
    test::TempFolder folder;
    const auto path = folder / "general.json";
    const auto backup = folder / "general.json.bak";
    const std::vector<std::filesystem::path> temporaries = {folder / "general.json.temp",
                                                            folder / "general.json.bak.temp"};
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string problem;
        rlim_t size_limit = RLIM_INFINITY;
    } cases[] = {
        {"a folder where the backup goes",
         [&] {
             std::filesystem::remove(backup);
             std::filesystem::create_directories(backup / "inside");
         },
         "its backup cannot be written: it is a folder"},
        {"the backup's temporary name a folder", [&] { std::filesystem::create_directory(temporaries[1]); },
         "its backup cannot be written: general.json.bak.temp is a folder"},
        {"the temporary name a folder", [&] { std::filesystem::create_directory(temporaries[0]); },
         "general.json.temp is a folder"},
        {"a file-size limit below the new content", [] {}, "File too large", 2},
        {"a file-size limit below the backup", [] {}, "its backup cannot be written: File too large", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(backup);
        for (const auto& temporary : temporaries) std::filesystem::remove_all(temporary);
        write_text(path, "the old one");
        write_text(backup, "older");
        c.plant();
        const std::string backup_before = test::what_stands(backup);
        std::string problem;
        {
            const test::FileSizeLimit limit(c.size_limit);
            EXPECT_FALSE(save(path, "new", &problem));
        }
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(test::what_stands(path), "a file: the old one");
        EXPECT_EQ(test::what_stands(backup), backup_before);
        for (const auto& temporary : temporaries) {
            const std::string left = test::what_stands(temporary);
            EXPECT_TRUE(left == "nothing" || left == "a folder") << temporary << ": " << left;
        }
    }

    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(path, fault, "the player's"));
        write_text(backup, "the older one");
        const std::string before = test::what_stands(path);
        std::string problem;
        {
            test::WithoutFilePermissionOverride unprivileged;
            EXPECT_FALSE(save(path, "new", &problem));
        }
        const std::string reason = test::file_fault_problem(fault);
        EXPECT_EQ(problem, reason.starts_with("is ") ? "it " + reason : "it cannot be read: " + reason);
        EXPECT_EQ(test::what_stands(backup), "a file: the older one");
        EXPECT_EQ(test::what_stands(path), before);
        for (const auto& temporary : temporaries) EXPECT_EQ(test::what_stands(temporary), "nothing") << temporary;
    }
}

// Without a backup: the stored cartridge's and the save states' writer. A
// rename over a folder fails; neither the folder nor what is in it changes,
// and the new content goes; so does a write cut by a file-size limit.
TEST(FileReplacementTest, AReplacementThatFailsLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const auto path = folder / "slot1.state";
    const auto temporary = folder / "slot1.state.new";
    std::filesystem::create_directory(path);
    write_text(path / "inside", "the player's");
    std::string problem;
    const std::vector<uint8_t> bytes(1 << 20, 7);
    EXPECT_EQ(recomp::replace_file(path, temporary, bytes, problem), recomp::FileReplacement::not_replaced);
    EXPECT_EQ(problem, "it is a folder");
    EXPECT_EQ(test::what_stands(path), "a folder; inside: a file: the player's");
    EXPECT_EQ(test::what_stands(temporary), "nothing");

    std::filesystem::remove_all(path);
    {
        const test::FileSizeLimit limit(4096);
        EXPECT_EQ(recomp::replace_file(path, temporary, bytes, problem),
                  recomp::FileReplacement::temporary_not_written);
    }
    EXPECT_EQ(problem, "File too large");
    EXPECT_EQ(test::what_stands(path), "nothing");
    EXPECT_EQ(test::what_stands(temporary), "nothing");

    EXPECT_EQ(recomp::replace_file(path, temporary, bytes, problem), recomp::FileReplacement::replaced);
    EXPECT_EQ(test::read_text(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(test::what_stands(temporary), "nothing");
}

// What an earlier run (or anyone) left at a temporary file's name is never
// written through: a link to a file elsewhere (to nothing), a second name
// of one (a hard link), a cut copy, a pipe. The write goes through; the file
// elsewhere keeps its bytes; the target and its backup are files of their
// own, not the link; no temporary file stays. The same for the settings
// file's two temporary names and a save state's.
TEST(FileReplacementTest, ALeftoverAtTheTemporaryNameIsReplacedNeverWrittenThrough) {
    test::TempFolder folder;
    const auto elsewhere = folder / "elsewhere.txt";
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> plant;
    } leftovers[] = {
        {"a link to a file elsewhere", [&](const auto& at) { std::filesystem::create_symlink(elsewhere, at); }},
        {"a link to nothing", [&](const auto& at) { std::filesystem::create_symlink(folder / "nothing", at); }},
        {"a second name of a file elsewhere", [&](const auto& at) { std::filesystem::create_hard_link(elsewhere, at); }},
        {"a cut copy", [](const auto& at) { write_text(at, "{\"cut"); }},
        {"a pipe", [](const auto& at) { ASSERT_TRUE(test::plant_file_fault(at, test::FileFault::pipe)); }},
    };
    const auto settings = folder / "general.json", state = folder / "slot1.state";
    const auto save_state = [&] {
        std::string problem;
        return recomp::replace_file(state, state.string() + ".new", recomp::bytes_of("new state"), problem) ==
               recomp::FileReplacement::replaced;
    };
    const struct {
        std::filesystem::path temporary;
        std::function<bool()> write;
        std::vector<std::pair<std::filesystem::path, std::string>> after;
    } writers[] = {
        {folder / "general.json.temp", [&] { return save(settings, "new"); },
         {{settings, "a file: new"}, {settings.string() + ".bak", "a file: old"}}},
        {folder / "general.json.bak.temp", [&] { return save(settings, "new"); },
         {{settings, "a file: new"}, {settings.string() + ".bak", "a file: old"}}},
        {folder / "slot1.state.new", save_state, {{state, "a file: new state"}}},
    };
    for (const auto& writer : writers) {
        for (const auto& leftover : leftovers) {
            SCOPED_TRACE(writer.temporary.filename().string() + " " + leftover.what);
            for (const auto& file : {settings, recomp::backup_file_path(settings), state, writer.temporary}) {
                std::filesystem::remove(file);
            }
            write_text(elsewhere, "the player's, elsewhere");
            write_text(settings, "old");
            leftover.plant(writer.temporary);
            EXPECT_TRUE(writer.write());
            EXPECT_EQ(test::what_stands(elsewhere), "a file: the player's, elsewhere");
            for (const auto& [path, stands] : writer.after) EXPECT_EQ(test::what_stands(path), stands) << path;
            EXPECT_EQ(test::what_stands(writer.temporary), "nothing");
            EXPECT_EQ(std::filesystem::hard_link_count(elsewhere), 1u);
        }
    }
}

// What stands at a file's name decides what a reader gets: the bytes, or the
// reason in words, never an exception, and never more than the limit held.
TEST(FileReadTest, GivesTheBytesOrSaysWhyNot) {
    test::TempFolder folder;
    const auto path = folder / "controls.json";
    using Outcome = recomp::FileRead::Outcome;
    // A pipe with nobody writing is refused at once, not waited on.
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(path, fault, "secret"));
        test::WithoutFilePermissionOverride unprivileged;
        const recomp::FileRead read = recomp::read_file(path, 1024);
        EXPECT_EQ(read.outcome, Outcome::unreadable);
        EXPECT_EQ(read.problem, test::file_fault_problem(fault));
        EXPECT_TRUE(read.bytes.empty());
    }

    std::filesystem::remove_all(path);
    EXPECT_EQ(recomp::read_file(path, 1024).outcome, Outcome::missing);
    std::filesystem::create_symlink("/dev/null", path);
    EXPECT_EQ(recomp::read_file(path, 1024).problem, "is not a plain file");

    std::filesystem::remove(path);
    write_text(path, "0123456789");
    const recomp::FileRead whole = recomp::read_file(path, 10);
    ASSERT_EQ(whole.outcome, Outcome::read);
    EXPECT_EQ(std::string(whole.bytes.begin(), whole.bytes.end()), "0123456789");
    const recomp::FileRead too_large = recomp::read_file(path, 9);
    EXPECT_EQ(too_large.outcome, Outcome::unreadable);
    EXPECT_EQ(too_large.problem, "is larger than 9 bytes");

    // A file that claims no size (the system's own) is read to its end, and
    // refused past the limit all the same.
    const recomp::FileRead status = recomp::read_file("/proc/self/status", 1 << 20);
    ASSERT_EQ(status.outcome, Outcome::read);
    EXPECT_EQ(std::string(status.bytes.begin(), status.bytes.begin() + 5), "Name:");
    EXPECT_EQ(recomp::read_file("/proc/self/status", 16).problem, "is larger than 16 bytes");
}

// A record that can be told complete from torn: a header naming its length,
// that many filler bytes and an end mark.
std::string record(int serial) {
    std::string body(200000, static_cast<char>('a' + serial % 26));
    return "record " + std::to_string(body.size()) + "\n" + body + "\nend\n";
}

bool is_complete_record(const std::string& text) {
    size_t newline = text.find('\n');
    if (text.rfind("record ", 0) != 0 || newline == std::string::npos) {
        return false;
    }
    size_t length = std::stoul(text.substr(7, newline - 7));
    return text.size() == newline + 1 + length + 5 && text.compare(text.size() - 5, 5, "\nend\n") == 0;
}

void kill_self(const std::filesystem::path&) {
    raise(SIGKILL);
}

pid_t start_child(const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

void expect_killed(pid_t pid) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(FileReplacementTest, ProcessKilledBeforeTheReplaceLeavesTheOldFile) {
    test::TempFolder folder;
    auto path = folder / "save.bin";
    ASSERT_TRUE(save(path, record(1)));

    pid_t child = start_child([&] {
        recomp::testing::set_finalize_hook(kill_self);
        save(path, record(2));
    });
    expect_killed(child);

    EXPECT_EQ(read_text(path), record(1));
    EXPECT_EQ(read_text(folder / "save.bin.bak"), record(1));
    // The temporary file keeps its one fixed name, which no reader opens: the
    // next save of the file takes it over, so none is left to pile up.
    EXPECT_EQ(read_text(folder / "save.bin.temp"), record(2));
    ASSERT_TRUE(save(path, record(3)));
    EXPECT_EQ(read_text(path), record(3));
    EXPECT_FALSE(std::filesystem::exists(folder / "save.bin.temp"));
}

TEST(FileReplacementTest, ProcessKilledAtAnyMomentOfSavingLeavesACompleteFile) {
    test::TempFolder folder;
    auto path = folder / "save.bin";
    ASSERT_TRUE(save(path, record(0)));

    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        pid_t child = start_child([&] {
            for (int serial = 1;; serial++) {
                save(path, record(serial));
            }
        });
        usleep(200 + 211 * round);
        kill(child, SIGKILL);
        expect_killed(child);

        EXPECT_TRUE(is_complete_record(read_text(path)));
        // The backup is replaced as the file is: the old one or the new one.
        if (std::filesystem::exists(folder / "save.bin.bak")) {
            EXPECT_TRUE(is_complete_record(read_text(folder / "save.bin.bak")));
        }
    }
}

} // namespace files_test
