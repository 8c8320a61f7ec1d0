// Menu documents read from their markup files: what cannot be read loads no
// document and says so in one line.
#include <gtest/gtest.h>

#include <string>

#include "hostui/ui_state.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

// Gives the loader a library context for each test. The pointer is to a member, so TearDown clears
// it before the fixture destroys that context.
class DocumentFile : public ::testing::Test {
protected:
    void SetUp() override { set_library_context(&library); }
    void TearDown() override { set_library_context(nullptr); }

    uidoc::Context library{"main", 400, 300};
    test::TempFolder folder;
};

TEST_F(DocumentFile, AFileThatCannotBeReadLoadsNothingAndGivesALine) {
    const auto path = folder / "menu.rml";
    test::write_text(path, "<body><p id='here'/></body>");
    // A readable file loads first, so the null results below come from the fault and not from the
    // path or the setup.
    uidoc::Document* loaded = load_document(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->element_by_id("here"), nullptr);

    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(path, fault, "<body/>"));
        testing::internal::CaptureStderr();
        {
            // The inner block ends this guard right after the load, so planting the next fault
            // runs with the usual rights.
            test::WithoutFilePermissionOverride unprivileged;
            EXPECT_EQ(load_document(path), nullptr);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("[hostui] Document " + path.string() + " cannot be read: ", 0), 0u) << err;
        // The first line end is the last character, so there is exactly one line. Empty text would
        // pass this too (npos on both sides); the prefix check above rules it out.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

} // namespace
} // namespace hostui
