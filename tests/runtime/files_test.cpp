#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "recomp/files.h"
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

    EXPECT_FALSE(recomp::finalize_output_file_with_backup(path));
    EXPECT_EQ(read_text(path), "old");
    EXPECT_EQ(read_text(folder / "save.bin.bak"), "old");
}

TEST(FileReplacementTest, FailedBackupLeavesTargetAndTemporaryFile) {
    test::TempFolder folder;
    auto path = folder / "general.json";
    write_text(path, "old");
    write_text(folder / "general.json.temp", "new");
    std::filesystem::create_directory(folder / "general.json.bak"); // cannot be overwritten by a file copy

    EXPECT_FALSE(recomp::finalize_output_file_with_backup(path));
    EXPECT_EQ(read_text(path), "old");
    EXPECT_EQ(read_text(folder / "general.json.temp"), "new");
}

std::string read_all(std::ifstream stream) {
    return {std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
}

TEST(FileReplacementTest, InputFallsBackToTheBackupOnlyWhenTheFileIsMissing) {
    test::TempFolder folder;
    auto path = folder / "a.json";
    write_text(folder / "a.json.bak", "backup");
    EXPECT_EQ(read_all(recomp::open_input_file_or_backup(path)), "backup");

    write_text(path, "main");
    EXPECT_EQ(read_all(recomp::open_input_file_or_backup(path)), "main");

    std::filesystem::remove(folder / "a.json.bak");
    std::filesystem::remove(path);
    EXPECT_FALSE(recomp::open_input_file_or_backup(path).good());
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

    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        pid_t child = start_child([&] {
            for (int serial = 1;; serial++) {
                save(path, record(serial));
            }
        });
        usleep(200 + 700 * round);
        kill(child, SIGKILL);
        expect_killed(child);

        std::string text = read_text(path);
        if (text.empty()) {
            text = read_text(folder / "save.bin.bak");
        }
        EXPECT_TRUE(is_complete_record(text));
    }
}

} // namespace files_test
