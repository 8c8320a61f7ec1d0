// Whole-file replacement: the three outcomes, and what each leaves on disk.
#include <gtest/gtest.h>

#include "prism/atomic_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Prism::FileReplaceResult;
using Prism::replaceFileContents;

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const fs::path target = folder / "a.json";
    EXPECT_EQ(replaceFileContents(target, "first, and longer"), FileReplaceResult::Replaced);
    EXPECT_EQ(replaceFileContents(target, "second"), FileReplaceResult::Replaced);
    EXPECT_EQ(test::read_text(target), "second");
    EXPECT_FALSE(fs::exists(folder / "a.json.new"));
}

TEST(AtomicFile, FailuresKeepTheTargetAndTellCreatingFromWriting) {
    test::TempFolder folder;
    EXPECT_EQ(replaceFileContents(folder / "missing" / "a.json", "x"), FileReplaceResult::CannotCreate);

    // The temporary file's name is taken by a folder: nothing can be created.
    const fs::path target = folder / "kept.json";
    test::write_text(target, "previous");
    fs::create_directory(folder / "kept.json.new");
    EXPECT_EQ(replaceFileContents(target, "x"), FileReplaceResult::CannotCreate);
    EXPECT_EQ(test::read_text(target), "previous");

    // The target is a folder with content: the temporary file is written, the
    // rename fails, and the temporary file does not stay behind.
    const fs::path occupied = folder / "occupied";
    fs::create_directories(occupied / "inside");
    EXPECT_EQ(replaceFileContents(occupied, "x"), FileReplaceResult::WriteFailed);
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_FALSE(fs::exists(folder / "occupied.new"));
}

// What stands at the temporary file's name (an earlier run's cut copy, a
// link to a file elsewhere) is replaced, never written through.
TEST(AtomicFile, ALeftoverAtTheTemporaryNameIsReplacedNeverWrittenThrough) {
    test::TempFolder folder;
    const fs::path target = folder / "a.json", temporary = folder / "a.json.new", elsewhere = folder / "elsewhere";
    test::write_text(elsewhere, "the player's");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a cut copy");
        if (link) {
            fs::create_symlink(elsewhere, temporary);
        } else {
            test::write_text(temporary, "{\"cut");
        }
        EXPECT_EQ(replaceFileContents(target, "new"), FileReplaceResult::Replaced);
        EXPECT_EQ(test::read_text(elsewhere), "the player's");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(test::read_text(target), "new");
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    }
}

} // namespace
