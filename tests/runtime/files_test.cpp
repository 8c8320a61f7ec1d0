#include <gtest/gtest.h>

#include <csignal>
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

bool save(const std::filesystem::path& path, const std::string& text) {
    {
        std::ofstream stream = recomp::open_output_file_with_backup(path);
        if (!stream.good()) {
            return false;
        }
        stream << text;
    }
    return recomp::finalize_output_file_with_backup(path);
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

TEST(FileReplacementTest, MissingTemporaryFileFailsAndLeavesTheTarget) {
    test::TempFolder folder;
    auto path = folder / "save.bin";
    write_text(path, "old");

    std::string problem;
    EXPECT_FALSE(recomp::finalize_output_file_with_backup(path, &problem));
    EXPECT_EQ(problem, "its new content was not written");
    EXPECT_EQ(read_text(path), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "save.bin.bak"));
}

TEST(FileReplacementTest, FailedBackupLeavesTargetAndTemporaryFile) {
    test::TempFolder folder;
    auto path = folder / "general.json";
    write_text(path, "old");
    write_text(folder / "general.json.temp", "new");
    std::filesystem::create_directory(folder / "general.json.bak"); // cannot be replaced by a file

    std::string problem;
    EXPECT_FALSE(recomp::finalize_output_file_with_backup(path, &problem));
    EXPECT_EQ(problem, "its backup cannot be written: Is a directory");
    EXPECT_EQ(read_text(path), "old");
    EXPECT_EQ(read_text(folder / "general.json.temp"), "new");
}

// What stands at the target and cannot be read is the player's as it
// stands: a write never replaces it, nor its backup, and says why; the new
// content, which nothing will put in place, goes.
TEST(FileReplacementTest, ATargetThatCannotBeReadIsNeverReplaced) {
    test::TempFolder folder;
    const auto path = folder / "general.json";
    const auto backup = folder / "general.json.bak";
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(path, fault, "the player's"));
        write_text(backup, "the older one");
        write_text(folder / "general.json.temp", "new");
        std::string problem;
        {
            test::WithoutFilePermissionOverride unprivileged;
            EXPECT_FALSE(recomp::finalize_output_file_with_backup(path, &problem));
        }
        const std::string reason = test::file_fault_problem(fault);
        EXPECT_EQ(problem, reason.starts_with("is ") ? "it " + reason : "it cannot be read: " + reason);
        EXPECT_EQ(read_text(backup), "the older one");
        EXPECT_FALSE(std::filesystem::exists(folder / "general.json.temp"));
        switch (fault) {
        case test::FileFault::folder: EXPECT_TRUE(std::filesystem::is_directory(path)); break;
        case test::FileFault::folder_with_file: EXPECT_EQ(read_text(path / "inside"), "the player's"); break;
        case test::FileFault::pipe: EXPECT_TRUE(std::filesystem::is_fifo(path)); break;
        case test::FileFault::no_read_permission: EXPECT_EQ(read_text(path), "the player's"); break;
        case test::FileFault::read_error: EXPECT_EQ(std::filesystem::read_symlink(path), "/proc/self/mem"); break;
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
