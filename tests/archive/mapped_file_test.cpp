// Mapping whole files: the line each failing step prints.
#include <gtest/gtest.h>

#include <string>

#include "archive/mapped_file.h"
#include "support/temp_folder.h"

namespace {

// Opens three paths that must fail and compares the whole of stderr with the expected line, then
// maps a good file and moves it.
TEST(MappedFile, EachFailingStepPrintsItsLine) {
    test::TempFolder folder;
    test::write_text(folder / "empty.bin", "");
    test::write_text(folder / "data.bin", "0123456789");
    const std::string missing = (folder / "missing.bin").string();
    struct Case {
        std::filesystem::path path;
        std::string line;
    };
    // The missing file and the folder fail at the first step, the empty file only at the second,
    // whose line carries no path.
    const Case cases[] = {
        {folder / "missing.bin", "CreateFileW for " + missing + " failed with error 2.\n"},
        {folder.path(), "CreateFileW for " + folder.path().string() + " failed with error 21.\n"},
        {folder / "empty.bin", "CreateFileMappingW failed with error 22.\n"},
    };
    for (const Case& c : cases) {
        // Capturing has to start before the constructor runs, since that is where the line is
        // printed.
        testing::internal::CaptureStderr();
        archive::MappedFile file(c.path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.data(), nullptr);
        EXPECT_EQ(file.size(), 0);
    }

    archive::MappedFile file(folder / "data.bin");
    ASSERT_TRUE(file.isOpen());
    // The length is passed explicitly because the ten mapped bytes include no terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "0123456789");
    archive::MappedFile moved = std::move(file);
    // Reading the moved-from object is intended: it must report itself closed, while the new owner
    // keeps the mapping and its size.
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(moved.size(), 10);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
}

// The same three failures through openQuietly, which returns the failed step instead of printing
// it. The good file is in the list too, so None is checked against a file that really is open.
TEST(MappedFile, QuietOpeningNamesTheFailedStepAndPrintsNothing) {
    using Failure = archive::MappedFile::Failure;
    test::TempFolder folder;
    test::write_text(folder / "empty.bin", "");
    test::write_text(folder / "data.bin", "0123456789");
    const std::pair<std::filesystem::path, Failure> cases[] = {
        {folder / "missing.bin", Failure::Open},
        {folder.path(), Failure::Open},
        {folder / "empty.bin", Failure::Empty},
        {folder / "data.bin", Failure::None},
    };
    for (const auto& [path, failure] : cases) {
        testing::internal::CaptureStderr();
        archive::MappedFile file;
        EXPECT_EQ(file.openQuietly(path), failure) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(file.isOpen(), failure == Failure::None) << path;
    }
}

} // namespace
