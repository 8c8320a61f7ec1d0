// Archive files: the step that failed to open one, reads by position, no
// descriptor held between reads, and a file that another program cuts or
// rewrites meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>
#include <functional>
#include <string>

#include "archive/archive_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The `length` bytes at `offset` as text, "<failed>" when the read fails.
std::string read_text(const archive::ArchiveFile& file, uint64_t offset, size_t length) {
    std::string text(length, '#');
    if (!file.read(offset, {reinterpret_cast<uint8_t*>(text.data()), text.size()})) return "<failed>";
    return text;
}

TEST(ArchiveFile, AFileThatCannotBeOpenedStaysClosedAndAnOpenOneReadsByPosition) {
    test::TempFolder folder;
    test::write_text(folder / "empty.bin", "");
    test::write_text(folder / "data.bin", "0123456789");
    for (const fs::path& path : {folder / "missing.bin", folder.path(), folder / "empty.bin"}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        archive::ArchiveFile file(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.size(), 0);
        EXPECT_EQ(read_text(file, 0, 1), "<failed>");
    }

    archive::ArchiveFile file(folder / "data.bin");
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(read_text(file, 3, 4), "3456");
    EXPECT_EQ(read_text(file, 7, 3), "789");
    EXPECT_EQ(read_text(file, 10, 0), "");
    // Asking past the end is the caller's slip, not a change of the file.
    EXPECT_EQ(read_text(file, 8, 3), "<failed>");
    EXPECT_TRUE(file.unchanged());
    EXPECT_EQ(read_text(file, 0, 2), "01");
    file.close();
    EXPECT_FALSE(file.isOpen());
}

TEST(ArchiveFile, QuietOpeningNamesTheFailedStepAndPrintsNothing) {
    using Failure = archive::ArchiveFile::Failure;
    test::TempFolder folder;
    test::write_text(folder / "empty.bin", "");
    test::write_text(folder / "data.bin", "0123456789");
    const std::pair<fs::path, Failure> cases[] = {
        {folder / "missing.bin", Failure::Open},
        {folder.path(), Failure::Open},
        {folder / "empty.bin", Failure::Empty},
        {folder / "data.bin", Failure::None},
    };
    for (const auto& [path, failure] : cases) {
        testing::internal::CaptureStderr();
        archive::ArchiveFile file;
        EXPECT_EQ(file.openQuietly(path), failure) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(file.isOpen(), failure == Failure::None) << path;
    }
}

// An open archive file holds no descriptor between its reads, and a run of
// reads holds one while it lives.
TEST(ArchiveFile, AnOpenFileHoldsADescriptorOnlyWhileItIsRead) {
    test::TempFolder folder;
    test::write_text(folder / "data.bin", "0123456789");
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = descriptors();
    std::vector<std::unique_ptr<archive::ArchiveFile>> files;
    for (int i = 0; i < 20; i++) files.push_back(std::make_unique<archive::ArchiveFile>(folder / "data.bin"));
    EXPECT_EQ(descriptors(), before);
    for (const auto& file : files) EXPECT_EQ(read_text(*file, 4, 3), "456");
    EXPECT_EQ(descriptors(), before);
    {
        archive::ArchiveFile::Reading reading(*files[0]);
        std::array<uint8_t, 2> two{};
        EXPECT_TRUE(reading.read(1, two));
        EXPECT_TRUE(reading.read(8, two));
        EXPECT_EQ(std::string(two.begin(), two.end()), "89");
        EXPECT_EQ(descriptors(), before + 1);
    }
    EXPECT_EQ(descriptors(), before);
}

// Cut short, renamed over or moved away: from the first sign of it the file
// is changed, and no read succeeds any more, also of bytes put back as they
// were. A new time or new permissions are no change; bytes rewritten in
// place read as they now are, for the entries' checksums to find.
TEST(ArchiveFile, AFileCutWhileOpenReadsNoMore) {
    test::TempFolder folder;
    const fs::path path = folder / "data.bin";
    const struct {
        const char* what;
        std::function<void()> change;
        std::string read_after; // bytes 2 to 5 right after the change
        bool changed;
    } cases[] = {
        {"cut short", [&] { fs::resize_file(path, 4); }, "<failed>", true},
        {"rewritten in place", [&] { test::write_text(path, "abcdefghij"); }, "cdef", false},
        {"touched", [&] { fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2)); },
         "2345", false},
        {"given new permissions", [&] { fs::permissions(path, fs::perms::owner_read); }, "2345", false},
        {"renamed over",
         [&] {
             test::write_text(folder / "new.bin", "abcdefghijkl");
             fs::rename(folder / "new.bin", path);
         },
         "<failed>", true},
        {"moved away", [&] { fs::rename(path, folder / "elsewhere.bin"); }, "<failed>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        test::write_text(path, "0123456789");
        // As a pack copied in long ago: a change now has another time.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        archive::ArchiveFile file(path);
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.unchanged());
        c.change();
        EXPECT_EQ(read_text(file, 2, 4), c.read_after);
        EXPECT_EQ(file.unchanged(), !c.changed);
        if (fs::exists(path)) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        if (c.changed) {
            test::write_text(path, "0123456789");
            EXPECT_EQ(read_text(file, 0, 2), "<failed>");
            EXPECT_FALSE(file.unchanged());
        }
    }
}

} // namespace
