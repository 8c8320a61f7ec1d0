#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "osemu/errors.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"
#include "support/console_fixture.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace save_memory_test {

using Bytes = std::vector<uint8_t>;

constexpr game::vaddr block_data = 0x80200000;
constexpr uint32_t eeprom_size = 2048;

std::atomic<int> file_writes{0};
// Messages shown by any thread (the writer reports its failures).
std::mutex shown_mutex;
std::vector<std::string> shown;

std::vector<std::string> shown_messages() {
    std::lock_guard lock(shown_mutex);
    return shown;
}

Bytes file_bytes(const std::filesystem::path& path) {
    const std::string text = test::read_text(path);
    return Bytes(text.begin(), text.end());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

Bytes block_bytes(uint8_t seed) {
    Bytes bytes(8);
    for (uint8_t i = 0; i < 8; i++) {
        bytes[i] = (uint8_t)(seed * 8 + i + 1);
    }
    return bytes;
}

class SaveMemory : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        recomp::set_app_folder_path(folder.path());
        recomp::set_save_type(recomp::SaveMemoryType::eeprom_16k);
        file_writes = 0;
        recomp::testing::set_finalize_hook([](const std::filesystem::path&) { file_writes++; });
        shown.clear();
        // It writes the text on the terminal, as the host's box does.
        osemu::set_message_box_callback([](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::lock_guard lock(shown_mutex);
            shown.push_back(text);
        });
        std::filesystem::create_directories(folder / "saves");
    }

    void TearDown() override {
        recomp::stop_save_memory();
        recomp::testing::set_finalize_hook(nullptr);
        osemu::set_message_box_callback(nullptr);
        recomp::set_app_folder_path({});
        ConsoleFixture::TearDown();
    }

    void start() { recomp::start_save_memory(rdram, "toy"); }
    std::filesystem::path save_file() const { return folder / "saves" / "toy.bin"; }

    // The game's EEPROM calls: a1 the block, a2 the console buffer.
    void write_block(uint32_t block, const Bytes& bytes) {
        game::write_bytes(rdram, block_data, bytes.data(), bytes.size());
        call(osEepromWrite_recomp, 0, block, block_data);
        EXPECT_EQ(ctx.r2, 0u);
    }
    Bytes read_block(uint32_t block) {
        Bytes filler(8, 0xEE);
        game::write_bytes(rdram, block_data, filler.data(), 8);
        call(osEepromRead_recomp, 0, block, block_data);
        EXPECT_EQ(ctx.r2, 0u);
        Bytes bytes(8);
        game::read_bytes(rdram, block_data, bytes.data(), 8);
        return bytes;
    }

    // Waits (at most a few seconds) until the file holds `expected`.
    bool file_becomes(const std::filesystem::path& path, const Bytes& expected) {
        for (int i = 0; i < 500; i++) {
            if (file_bytes(path) == expected) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    test::TempFolder folder;
};

TEST_F(SaveMemory, BuffersAreSizedBySaveType) {
    const struct {
        recomp::SaveMemoryType type;
        uint32_t size;
    } cases[] = {{recomp::SaveMemoryType::none, 0},          {recomp::SaveMemoryType::eeprom_4k, 512},
                 {recomp::SaveMemoryType::eeprom_16k, 2048}, {recomp::SaveMemoryType::sram, 32768},
                 {recomp::SaveMemoryType::flash, 131072},    {recomp::SaveMemoryType::all_allowed, 131072},
                 {(recomp::SaveMemoryType)9, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(recomp::save_memory_size(c.type), c.size) << (int)c.type;
    }
}

// The file is the raw buffer: block n at offset 8n, in the order the game
// wrote the bytes, whatever the host's word order.
TEST_F(SaveMemory, NoFileReadsZerosAndAWriteStoresTheWholeBuffer) {
    start();
    EXPECT_EQ(read_block(7), Bytes(8, 0));
    EXPECT_FALSE(std::filesystem::exists(save_file()));
    write_block(3, block_bytes(1));
    write_block(0x1FF, block_bytes(2)); // the EEPROM sees block 0xFF
    Bytes expected(eeprom_size, 0);
    std::copy_n(block_bytes(1).begin(), 8, expected.begin() + 24);
    std::copy_n(block_bytes(2).begin(), 8, expected.begin() + 2040);
    EXPECT_TRUE(file_becomes(save_file(), expected));
    EXPECT_EQ(read_block(3), block_bytes(1));
    EXPECT_EQ(read_block(0xFF), block_bytes(2));
}

// Save memory starts once per process: a later start, for whatever game,
// keeps the running writer, its file and the buffer's contents.
TEST_F(SaveMemory, ASecondStartChangesNothing) {
    start();
    write_block(3, block_bytes(1));
    recomp::start_save_memory(rdram, "other");
    EXPECT_EQ(recomp::get_save_file_path(), save_file());
    EXPECT_EQ(read_block(3), block_bytes(1));
}

// A round takes 129 changes at most, so 300 make at least three dirty
// rounds; together they are a few file writes, the last holding every change
// (a round whose buffer the file already holds replaces nothing).
TEST_F(SaveMemory, ABurstOfWritesCoalesces) {
    start();
    Bytes expected(eeprom_size, 0);
    for (uint32_t i = 0; i < 300; i++) {
        const Bytes bytes = block_bytes((uint8_t)i);
        write_block(i % 256, bytes);
        std::copy_n(bytes.begin(), 8, expected.begin() + 8 * (i % 256));
    }
    EXPECT_TRUE(file_becomes(save_file(), expected));
    recomp::stop_save_memory();
    EXPECT_GE(file_writes.load(), 1);
    EXPECT_LT(file_writes.load(), 30);
    EXPECT_EQ(file_bytes(save_file()), expected);
}

TEST_F(SaveMemory, LoadingFallsBackToTheBackupAndFitsTheFileToTheBuffer) {
    Bytes backup(eeprom_size, 0x5A);
    write_file(recomp::backup_file_path(save_file()), backup);
    start();
    EXPECT_EQ(read_block(100), Bytes(8, 0x5A));
    recomp::stop_save_memory();

    // Longer: only the buffer's bytes load, and the next write cuts the file.
    Bytes longer(3000, 0x33);
    write_file(save_file(), longer);
    start();
    EXPECT_EQ(read_block(255), Bytes(8, 0x33));
    write_block(0, Bytes(8, 0x44));
    Bytes expected(eeprom_size, 0x33);
    std::fill_n(expected.begin(), 8, 0x44);
    EXPECT_TRUE(file_becomes(save_file(), expected));

    // Shorter: the rest of the buffer is zero, not the previous file's bytes.
    write_file(folder / "saves" / "short.bin", Bytes(12, 0x77));
    ASSERT_TRUE(recomp::change_save_file("", "short"));
    EXPECT_EQ(read_block(1), (Bytes{0x77, 0x77, 0x77, 0x77, 0, 0, 0, 0}));
    EXPECT_EQ(read_block(2), Bytes(8, 0));
}

// What stands at the save file's name and cannot be read is the player's
// save as it stands: told once, by name and reason, in the error message
// (the window's); the game plays on from the backup when it reads, else from
// an empty save; and nothing is written over the file or its backup until
// another file is chosen. A pipe is refused at once, not waited on.
TEST_F(SaveMemory, AFileThatCannotBeReadIsToldAndNeverWrittenOver) {
    const Bytes players(eeprom_size, 0x3C);
    const Bytes backup(eeprom_size, 0x5A);
    const std::filesystem::path backup_path = recomp::backup_file_path(save_file());
    for (test::FileFault fault : test::all_file_faults) {
        for (const bool with_backup : {true, false}) {
            SCOPED_TRACE(std::string(test::file_fault_name(fault)) + (with_backup ? ", a backup" : ", no backup"));
            std::filesystem::remove(backup_path);
            ASSERT_TRUE(test::plant_file_fault(save_file(), fault, std::string(players.begin(), players.end())));
            if (with_backup) write_file(backup_path, backup);
            shown.clear();
            testing::internal::CaptureStderr();
            {
                test::WithoutFilePermissionOverride unprivileged;
                start();
            }
            const std::string reason = test::file_fault_problem(fault);
            const std::string told = "The save file " + save_file().string() + " could not be read (" +
                                     (reason.starts_with("is ") ? "it " + reason : reason) + "): the game plays on " +
                                     (with_backup ? "from its backup " + backup_path.string() : "with an empty save") +
                                     ", and saves nothing in this run, so that the file is kept as it is.";
            EXPECT_EQ(shown_messages(), std::vector<std::string>{told});
            EXPECT_EQ(read_block(3), Bytes(8, with_backup ? 0x5A : 0));
            write_block(3, block_bytes(3));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            recomp::stop_save_memory();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), told + "\n") << "one line, no failed writes";
            EXPECT_EQ(file_writes.load(), 0);
            EXPECT_FALSE(std::filesystem::exists(recomp::temp_file_path(save_file())));
            if (with_backup) {
                EXPECT_EQ(file_bytes(backup_path), backup);
            } else {
                EXPECT_FALSE(std::filesystem::exists(backup_path));
            }
            if (fault == test::FileFault::no_read_permission) {
                EXPECT_EQ(file_bytes(save_file()), players);
            }
            if (fault == test::FileFault::folder_with_file) {
                EXPECT_EQ(file_bytes(save_file() / "inside"), players);
            }
        }
    }
    // The file missing, its backup there and unreadable: the backup is the
    // save, kept as it is.
    std::filesystem::remove_all(save_file());
    ASSERT_TRUE(test::plant_file_fault(backup_path, test::FileFault::folder));
    shown.clear();
    testing::internal::CaptureStderr();
    start();
    write_block(3, block_bytes(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recomp::stop_save_memory();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"The save file's backup " + backup_path.string() +
                                                         " could not be read (it is a folder): the game plays on with "
                                                         "an empty save, and saves nothing in this run, so "
                                                         "that the backup is kept as it is."});
    EXPECT_FALSE(std::filesystem::exists(save_file()));
    EXPECT_TRUE(std::filesystem::is_directory(backup_path));
}

TEST_F(SaveMemory, ChangingTheFileWritesPendingChangesToTheOldOneFirst) {
    start();
    write_block(9, block_bytes(9));
    ASSERT_TRUE(recomp::change_save_file("some.mod", "second"));
    Bytes old_file(eeprom_size, 0);
    std::copy_n(block_bytes(9).begin(), 8, old_file.begin() + 72);
    EXPECT_EQ(file_bytes(save_file()), old_file);

    const std::filesystem::path second = folder / "saves" / "some.mod" / "second.bin";
    EXPECT_EQ(recomp::get_save_file_path(), second);
    EXPECT_EQ(read_block(9), Bytes(8, 0));
    write_block(255, block_bytes(4));
    Bytes new_file(eeprom_size, 0);
    std::copy_n(block_bytes(4).begin(), 8, new_file.begin() + 2040);
    EXPECT_TRUE(file_becomes(second, new_file));
    EXPECT_EQ(file_bytes(save_file()), old_file);
}

// Mods name the file: no name may lead outside the save folder.
TEST_F(SaveMemory, NamesThatLeaveTheSaveFolderAreRefused) {
    start();
    const std::filesystem::path before = recomp::get_save_file_path();
    const std::pair<const char*, const char*> refused[] = {
        {"", "../escape"}, {"..", "x"}, {"a/b", "x"}, {"", "a\\b"}, {"", ""}, {".", "x"}, {"", ".."},
    };
    testing::internal::CaptureStderr();
    for (const auto& [sub_folder, name] : refused) {
        EXPECT_FALSE(recomp::change_save_file(sub_folder, name)) << sub_folder << " " << name;
        EXPECT_EQ(recomp::get_save_file_path(), before);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown_messages().size(), std::size(refused));
}

// Transfers reaching past the buffer copy the part inside it and say so.
TEST_F(SaveMemory, TransfersAreClippedToTheBuffer) {
    recomp::set_save_type(recomp::SaveMemoryType::eeprom_4k);
    start();
    testing::internal::CaptureStderr();
    write_block(0xFF, Bytes(8, 0x11)); // offset 2040 of 512 bytes
    Bytes sixteen(16, 0x22);
    game::write_bytes(rdram, block_data, sixteen.data(), 16);
    call(osEepromLongWrite_recomp, 0, 63, block_data, 16); // offset 504: 8 bytes fit
    Bytes filler(16, 0xEE);
    game::write_bytes(rdram, block_data, filler.data(), 16);
    call(osEepromLongRead_recomp, 0, 63, block_data, 16);
    const std::string log = testing::internal::GetCapturedStderr();
    Bytes read(16);
    game::read_bytes(rdram, block_data, read.data(), 16);
    Bytes expected(16, 0xEE);
    std::fill_n(expected.begin(), 8, 0x22);
    EXPECT_EQ(read, expected);
    EXPECT_NE(log.find("[WARN] Save memory write of 0x8 bytes at offset 0x7F8 reaches past its 0x200 bytes"), std::string::npos);
    EXPECT_NE(log.find("[WARN] Save memory read of 0x10 bytes at offset 0x1F8"), std::string::npos);
    Bytes file(512, 0);
    std::fill_n(file.begin() + 504, 8, 0x22);
    EXPECT_TRUE(file_becomes(save_file(), file));
}

// A failed write is reported, keeps the data and is retried by the next change.
TEST_F(SaveMemory, AFailedWriteIsReportedAndALaterOneStoresEverything) {
    start();
    std::filesystem::create_directories(recomp::temp_file_path(save_file()));
    testing::internal::CaptureStderr();
    write_block(1, Bytes(8, 0x61));
    std::vector<std::string> messages;
    for (int i = 0; i < 500 && messages.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        messages = shown_messages();
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Failed to write to the save file.", 0), 0u);
    // Switching files now would lose the change: the switch is refused.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::change_save_file("", "other"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(recomp::get_save_file_path(), save_file());
    EXPECT_EQ(read_block(1), Bytes(8, 0x61));
    std::filesystem::remove(recomp::temp_file_path(save_file()));
    write_block(2, Bytes(8, 0x62));
    Bytes expected(eeprom_size, 0);
    std::fill_n(expected.begin() + 8, 8, 0x61);
    std::fill_n(expected.begin() + 16, 8, 0x62);
    EXPECT_TRUE(file_becomes(save_file(), expected));
}

// Stopping right after a change still writes it, whatever the writer was doing.
TEST_F(SaveMemory, StoppingRightAfterAWriteKeepsIt) {
    for (uint8_t round = 1; round <= 5; round++) {
        start();
        write_block(round, Bytes(8, round));
        recomp::stop_save_memory();
        const Bytes file = file_bytes(save_file());
        ASSERT_EQ(file.size(), eeprom_size);
        EXPECT_EQ(Bytes(file.begin() + 8 * round, file.begin() + 8 * round + 8), Bytes(8, round));
    }
}

TEST_F(SaveMemory, ProbeAnswersBySaveType) {
    const std::pair<recomp::SaveMemoryType, gpr> cases[] = {
        {recomp::SaveMemoryType::none, 0},       {recomp::SaveMemoryType::eeprom_4k, 1},
        {recomp::SaveMemoryType::eeprom_16k, 2}, {recomp::SaveMemoryType::sram, 0},
        {recomp::SaveMemoryType::flash, 0},      {recomp::SaveMemoryType::all_allowed, 2},
    };
    for (const auto& [type, answer] : cases) {
        recomp::set_save_type(type);
        call(eeprom_probe_recomp);
        EXPECT_EQ(ctx.r2, answer) << (int)type;
    }
}

using SaveMemoryDeathTest = SaveMemory;

TEST_F(SaveMemoryDeathTest, EepromCallsNeedAnEepromSaveType) {
    recomp::set_save_type(recomp::SaveMemoryType::sram);
    EXPECT_EXIT(call(osEepromRead_recomp, 0, 0, block_data), testing::ExitedWithCode(1),
                "Attempted to use EEPROM saving with other save type\nExiting with exit status '1'. Function "
                "osEepromRead_recomp, at file runtime/src/eep");
}

// A save folder that cannot be made (a file holds its name) ends the start
// with a message naming it.
TEST_F(SaveMemoryDeathTest, ASaveFolderThatCannotBeMadeEndsTheStart) {
    std::filesystem::remove_all(folder / "saves");
    test::write_text(folder / "saves", "not a folder");
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "Failed to create the save folder .*/saves: ");
}

// The child writes and ends at once through the fatal exit, well inside the
// writer's gathering window; the change must reach the file all the same.
// The child re-runs this test, so the folder travels in the environment.
TEST_F(SaveMemoryDeathTest, AFatalExitWritesPendingChangesFirst) {
    constexpr const char* variable = "FENNIK_TEST_FATAL_SAVE_FOLDER";
    if (const char* inherited = std::getenv(variable)) {
        // The child ends without cleaning up: it leaves no folder of its own.
        std::filesystem::remove_all(folder.path());
        recomp::set_app_folder_path(inherited);
    } else {
        setenv(variable, folder.path().c_str(), 1);
    }
    EXPECT_EXIT(
        {
            start();
            write_block(6, Bytes(8, 0x66));
            osemu::fatal_exit("test", 1, "test", 1);
        },
        testing::ExitedWithCode(1), "");
    unsetenv(variable);
    const Bytes file = file_bytes(save_file());
    ASSERT_EQ(file.size(), eeprom_size);
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 56), Bytes(8, 0x66));
}

} // namespace save_memory_test
