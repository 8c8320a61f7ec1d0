/*
 * Checks the text and status of a fatal exit, and where an error message goes with and without a
 * message box.
 */
#include <gtest/gtest.h>

#include "osemu/errors.h"

namespace errors_test {

// GoogleTest runs suites named DeathTest before the others.
TEST(ErrorsDeathTest, FatalExitNamesStatusFunctionFileAndLine) {
    EXPECT_EXIT(osemu::fatal_exit("renderer.cpp", 17, "create_render_context", 1), testing::ExitedWithCode(1),
                "^Exiting with exit status '1'. Function create_render_context, at file renderer.cpp:17\n$");
    EXPECT_EXIT(osemu::fatal_exit("a.cpp", 2, "f", 3), testing::ExitedWithCode(3), "status '3'");
}

std::string shown;

// The host's box writes the text on the terminal itself: it is there once.
TEST(Errors, AShownMessageGoesToTheBoxElseToStandardError) {
    testing::internal::CaptureStderr();
    osemu::show_error_message("without a box");
    // From here the box takes the text; the captured stream must hold only the first message, with
    // its newline.
    osemu::set_message_box_callback([](const std::string& text) { shown = text; });
    osemu::show_error_message("Failed to allocate memory!");
    osemu::set_message_box_callback(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "without a box\n");
    EXPECT_EQ(shown, "Failed to allocate memory!");
}

} // namespace errors_test
