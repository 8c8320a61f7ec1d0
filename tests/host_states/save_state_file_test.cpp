#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <future>

#include "save_state_fixture.h"
#include "support/file_faults.h"

// Every flush to the disk in this program, by the name its file had at that
// moment: the program is linked with its calls of fsync sent here.
std::mutex flushed_mutex;
std::vector<std::string> flushed_names;

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    char link[32], name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, name, sizeof name);
    if (length > 0) {
        std::lock_guard lock(flushed_mutex);
        flushed_names.emplace_back(name, static_cast<size_t>(length));
    }
    return __real_fsync(fd);
}

namespace {

using SaveStateFile = test::SaveStateFixture;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

void put_u32(std::string& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) file[at + i] = static_cast<char>(value >> (8 * i));
}

uint64_t get_u64(const std::string& file, size_t at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; i++) value |= static_cast<uint64_t>(static_cast<uint8_t>(file[at + i])) << (8 * i);
    return value;
}

// A well-formed file around "IMAGE" written by version text "1.0.0".
std::string small_state() {
    std::string file = "FLNOSTAT";
    file.append(8, '\0');
    put_u32(file, 8, 1);
    put_u32(file, 12, 5);
    file += "1.0.0";
    file.append(12, '\0');
    put_u32(file, 29, 5);
    return file + "IMAGE";
}

TEST_F(SaveStateFile, AStateReadsBackWithItsImageAndTheWritersVersion) {
    std::vector<uint8_t> image(8u << 20);
    for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    const auto path = folder / "savestates" / "slot3.state";
    const std::time_t before = std::time(nullptr);
    fennik::savestate_write({path, image});

    const std::string file = test::read_text(path);
    ASSERT_EQ(file.size(), 28 + 9 + image.size()) << "nothing after the image";
    EXPECT_EQ(file.substr(0, 16), std::string("FLNOSTAT\1\0\0\0\x09\0\0\0", 16));
    EXPECT_EQ(file.substr(16, 9), "1.2.0-dev");
    EXPECT_GE(get_u64(file, 25), static_cast<uint64_t>(before));
    EXPECT_LE(get_u64(file, 25), static_cast<uint64_t>(std::time(nullptr)));
    EXPECT_NE(log().find("written " + path.string() + " (" + std::to_string(file.size()) + " bytes)"), std::string::npos)
        << log() << "the file's size";

    std::vector<uint8_t> read;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(path, read, version, error)) << error;
    EXPECT_TRUE(read == image);
    EXPECT_EQ(version, "1.2.0-dev");

    recomp::set_project_version(recomp::Version{1, 2, 0, ""});
    fennik::savestate_write({path, {7}});
    ASSERT_TRUE(fennik::savestate_read(path, read, version, error)) << error;
    EXPECT_EQ(version, "1.2.0") << "an empty suffix adds nothing";
    EXPECT_EQ(read, std::vector<uint8_t>{7});
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

TEST_F(SaveStateFile, DamagedForeignOrCraftedFilesAreRefusedWithTheirPath) {
    const std::string good = small_state();
    struct Case {
        const char* what;
        std::string file;
    };
    auto with_u32 = [&](size_t at, uint32_t value) {
        std::string file = good;
        put_u32(file, at, value);
        return file;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"cut inside the header", good.substr(0, 14)},
        {"cut inside the time", good.substr(0, 30)},
        {"envelope version 2", with_u32(8, 2)},
        // Lengths that wrap a 32-bit bound back into the file.
        {"version length 2^32-1", with_u32(12, 0xFFFFFFFF)},
        {"version length 2^32-16", with_u32(12, 0xFFFFFFF0)},
        {"image length 2^32-1", with_u32(29, 0xFFFFFFFF)},
        {"image length 2^32-33", with_u32(29, 0xFFFFFFDF)},
    };
    for (size_t i = 0; i < 8; i++) {
        std::string file = good;
        file[i] ^= 0x20;
        cases.push_back({"magic byte changed", file});
    }
    for (const Case& c : cases) {
        const auto path = folder / "damaged.state";
        test::write_text(path, c.file);
        std::vector<uint8_t> image;
        std::string version, error;
        EXPECT_FALSE(fennik::savestate_read(path, image, version, error)) << c.what;
        EXPECT_EQ(error, path.string() + " isn't a state this version can load") << c.what;
    }

    const auto path = folder / "longer.state";
    test::write_text(path, good + "trailing bytes");
    std::vector<uint8_t> image;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(path, image, version, error)) << error;
    EXPECT_EQ(image, bytes_of("IMAGE"));
    EXPECT_EQ(version, "1.0.0");

    EXPECT_FALSE(fennik::savestate_read(folder / "none.state", image, version, error));
    EXPECT_EQ(error, "no state at " + (folder / "none.state").string());

    // What cannot be read is refused with the reason, never an abort.
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        const auto slot = folder / "slot1.state";
        ASSERT_TRUE(test::plant_file_fault(slot, fault, good));
        test::WithoutFilePermissionOverride unprivileged;
        EXPECT_FALSE(fennik::savestate_read(slot, image, version, error));
        EXPECT_EQ(error, slot.string() + " cannot be read (" + test::file_fault_clause(fault) + ")");
    }
}

// Failures never touch the slot's state, and leave no temporary file: a
// state saved onto a slot that is a folder (with the player's file in it)
// leaves the folder as it stands and no 8 MiB ".new" file beside it; a
// write that fails when flushed renames nothing. The terminal, the log and
// the window's notice say so.
TEST_F(SaveStateFile, AFailedWriteOrRenameKeepsTheOldStateAndLeavesNoTemporaryFile) {
    const auto slot = folder / "savestates" / "slot1.state";
    std::filesystem::create_directories(slot.parent_path());
    ASSERT_TRUE(test::plant_file_fault(slot, test::FileFault::folder_with_file, "the player's"));
    const std::string before = test::what_stands(slot);
    testing::internal::CaptureStdout();
    fennik::savestate_write({slot, std::vector<uint8_t>(8u << 20, 3)});
    const std::string line = "couldn't replace " + slot.string() + " (it is a folder)";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[savestate] " + line + "\n");
    EXPECT_EQ(test::what_stands(slot), before);
    EXPECT_EQ(test::what_stands(slot.string() + ".new"), "nothing");
    EXPECT_EQ(log(), line + "\n");
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 1 not saved: it is a folder");

    // A write cut by a file-size limit, as by a full disk.
    const auto full = folder / "slot2.state";
    test::write_text(full, small_state());
    {
        const test::FileSizeLimit limit(4096);
        fennik::savestate_write({full, std::vector<uint8_t>(1 << 16, 9)});
    }
    EXPECT_EQ(test::read_text(full), small_state());
    EXPECT_EQ(test::what_stands(full.string() + ".new"), "nothing");
    EXPECT_NE(log().find("couldn't write " + full.string() + ".new (File too large)\n"), std::string::npos)
        << log();
    EXPECT_EQ(fennik::savestate_notice_showing(),
              "Slot 2 not saved: " + full.string() + ".new cannot be written (File too large)");
    EXPECT_EQ(log().find("written"), std::string::npos) << log();

    // A savestates folder that cannot be made (a file in its place).
    const auto blocked = folder / "blocked";
    test::write_text(blocked, "the player's");
    fennik::savestate_write({blocked / "slot3.state", std::vector<uint8_t>(64, 7)});
    const std::string temporary = (blocked / "slot3.state.new").string();
    EXPECT_NE(log().find("couldn't write " + temporary + " (Not a directory)\n"), std::string::npos) << log();
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 3 not saved: " + temporary + " cannot be written (Not a directory)");
    EXPECT_EQ(test::what_stands(blocked), "a file: the player's");
}

// Whatever stands where the log goes, a save state's lines never wait on it
// (a named pipe nobody reads would hold the console thread for good) nor go
// through it (a link to a file elsewhere, which the log would empty): the
// log is passed over once, with its reason, and its lines stay on the
// terminal; what stands there, and where a link leads, is left as it is.
TEST_F(SaveStateFile, ALogPlaceThatIsNoPlainFileIsPassedOverOnceWithItsReason) {
    const auto place = folder / "savestates_log.txt";
    const auto elsewhere = folder / "elsewhere.txt";
    test::write_text(elsewhere, "the player's");
    const struct {
        const char* what;
        std::function<bool()> plant;
        std::string clause;
    } faults[] = {
        {"a named pipe", [&] { return test::plant_file_fault(place, test::FileFault::pipe); },
         test::file_fault_clause(test::FileFault::pipe)},
        {"a folder", [&] { return test::plant_file_fault(place, test::FileFault::folder); },
         test::file_fault_clause(test::FileFault::folder)},
        {"a folder with a file in it", [&] { return test::plant_file_fault(place, test::FileFault::folder_with_file); },
         test::file_fault_clause(test::FileFault::folder_with_file)},
        {"a link to a file elsewhere",
         [&] {
             std::filesystem::remove_all(place);
             std::filesystem::create_symlink(elsewhere, place);
             return true;
         },
         "it is a link"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        start_over();
        ASSERT_TRUE(fault.plant());
        const std::string before = test::what_stands(place);
        testing::internal::CaptureStdout();
        std::future<void> logged = std::async(std::launch::async, [] {
            fennik::savestate_log("slot %d", 4);
            fennik::savestate_log("slot %d", 5);
        });
        const bool waited = logged.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        // A writer held by the pipe is let go (given a reader until it is
        // done), so that the test goes on.
        const int reader = waited ? ::open(place.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        logged.get();
        if (reader >= 0) ::close(reader);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(waited) << "the log's open waited";
        EXPECT_EQ(out, "[savestate] " + place.string() + " cannot be written (" + fault.clause +
                           "): this run's save-state lines are on the terminal only\n"
                           "[savestate] slot 4\n[savestate] slot 5\n");
        EXPECT_EQ(test::what_stands(place), before);
        EXPECT_EQ(test::what_stands(elsewhere), "a file: the player's");
    }
}

// A write the program did not live to rename leaves "<slot>.new", the one
// fixed name of that slot's temporary file: loading the slot never reads it,
// and the next save of the slot takes it over.
TEST_F(SaveStateFile, ATemporaryFileLeftByAnEndedRunIsTakenOverByTheNextSave) {
    const auto slot = folder / "savestates" / "slot3.state";
    fennik::savestate_write({slot, {1, 2, 3}});
    test::write_text(slot.string() + ".new", small_state().substr(0, 20));
    std::vector<uint8_t> image;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(slot, image, version, error)) << error;
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));
    fennik::savestate_write({slot, {4, 5}});
    ASSERT_TRUE(fennik::savestate_read(slot, image, version, error)) << error;
    EXPECT_EQ(image, (std::vector<uint8_t>{4, 5}));
    EXPECT_FALSE(std::filesystem::exists(slot.string() + ".new"));
}

// A state is on the disk before its name is: the temporary file is flushed
// while it still has its temporary name, then the folder after the rename.
class WriterKills : public test::SaveStateFixture {};

TEST_F(WriterKills, SaveStatesAreFlushedBeforeTheyAreRenamed) {
    const auto path = folder / "savestates" / "slot1.state";
    fennik::savestate_write({path, {1, 2, 3}});
    {
        std::lock_guard lock(flushed_mutex);
        flushed_names.clear();
    }
    fennik::savestate_write({path, {4, 5, 6}});
    std::vector<std::string> names;
    {
        std::lock_guard lock(flushed_mutex);
        names.swap(flushed_names);
    }
    const std::string canonical = std::filesystem::canonical(path.parent_path()).string();
    std::erase_if(names, [&](const std::string& name) { return !name.starts_with(canonical); }); // other writers
    EXPECT_EQ(names, (std::vector<std::string>{canonical + "/slot1.state.new", canonical}));
    std::vector<uint8_t> image;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(path, image, version, error)) << error;
    EXPECT_EQ(image, (std::vector<uint8_t>{4, 5, 6}));
}

} // namespace
