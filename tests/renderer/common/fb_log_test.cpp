/*
 * Checks which frames the framebuffer log picks and how its switch, its frame state and its file
 * behave. Frame selection depends on the number alone and is tested directly. The rest runs in
 * child processes that report through their exit code, after which the parent reads the log they
 * left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "prism/fb_log.h"

namespace {

namespace fs = std::filesystem;

// The first two frames of each block of 150 are selected, up to frame 5999: 150 and 151 are in,
// 152 is out.
TEST(FramebufferLog, FrameSelection) {
    struct Case {
        uint64_t frame;
        bool selected;
    } cases[] = {{0, true},     {1, true},     {2, false},    {149, false},   {150, true},    {151, true},
                 {152, false},  {5850, true},  {5851, true},  {5852, false},  {5999, false},  {6000, false},
                 {6001, false}, {Prism::FbLogNoFrame, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Prism::fbLogFrameSelected(c.frame), c.selected) << c.frame;
    }
    // Frames below 6000 form 40 blocks with two selected frames each, which makes 80; the later
    // frames must add nothing.
    uint64_t count = 0;
    for (uint64_t n = 0; n < 20000; n++) {
        count += Prism::fbLogFrameSelected(n);
    }
    EXPECT_EQ(count, 80u);
}

// The switch is read once per process, so each case runs in a child process
// with its own environment and working directory. The child is a fork, so
// that it shares the parent's folder for the log.
class FramebufferLogProcess : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        // The process id and test name keep runs that happen at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("fblog_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // A child leaves through std::exit and never gets here, so its log survives until the parent
    // has read it.
    void TearDown() override { fs::remove_all(dir); }

    // A missing file also reads as an empty string.
    std::string logText() const {
        std::ifstream in(dir / "prism_fb_log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

TEST_F(FramebufferLogProcess, OffWithoutTheVariable) {
    // Frame 0 would be selected if the log were on, so the zero exit code shows that the switch
    // alone keeps it off.
    EXPECT_EXIT(
        {
            unsetenv("FENNIK_PRISM_FBLOG");
            fs::current_path(dir);
            Prism::fbLogSetFrame(0, "hle");
            std::exit(!Prism::fbLogEnabled() && !Prism::fbLogFrame(0) && !Prism::fbLogActive() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FramebufferLogProcess, AnyValueSwitchesItOnAndTheFileAppearsWithTheFirstLine) {
    // Each wrong answer adds one to the exit code. Setting only a frame number keeps the previous
    // tag, so "hires" still holds at frame 151.
    EXPECT_EXIT(
        {
            setenv("FENNIK_PRISM_FBLOG", "", 1);
            fs::current_path(dir);
            int failures = 0;
            failures += !Prism::fbLogEnabled();
            failures += Prism::fbLogActive();  // no frame set yet
            failures += Prism::fbLogFrameNumber() != Prism::FbLogNoFrame;
            Prism::fbLogSetFrame(2, "hires");
            failures += Prism::fbLogActive();
            failures += fs::exists("prism_fb_log.txt");  // nothing printed yet
            Prism::fbLogSetFrame(151);
            failures += !Prism::fbLogActive();
            failures += std::string(Prism::fbLogTag()) != "hires";
            Prism::fbLogPrint("[%s %llu] target %dx%d", Prism::fbLogTag(),
                              static_cast<unsigned long long>(Prism::fbLogFrameNumber()), 640, 480);
            std::thread other([&] {
                // Frame and tag belong to a thread: a new one starts without either, whatever the
                // first thread has set.
                failures += std::string(Prism::fbLogTag()) != "none";
                failures += Prism::fbLogActive();
                Prism::fbLogSetFrame(0, "hle");
                failures += !Prism::fbLogActive();
                Prism::fbLogPrint("[%s] second", Prism::fbLogTag());
            });
            other.join();
            Prism::fbLogSetFrame(Prism::FbLogNoFrame);
            failures += Prism::fbLogActive();
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
    // The join comes before the child exits, and the first line is printed before the thread
    // starts, so the order is fixed.
    EXPECT_EQ(logText(), "[hires 151] target 640x480\n[hle] second\n");
}

TEST_F(FramebufferLogProcess, UnwritableFolderWritesNothing) {
    // No frame is set here, yet "kept" is written: printing does not check the frame, so callers
    // must ask first.
    EXPECT_EXIT(
        {
            setenv("FENNIK_PRISM_FBLOG", "1", 1);
            fs::current_path(dir);
            fs::create_directory("prism_fb_log.txt");  // a folder where the file would go
            Prism::fbLogPrint("lost");
            fs::remove("prism_fb_log.txt");
            Prism::fbLogPrint("kept");  // the next line tries again
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The line that failed is dropped, not held back for later.
    EXPECT_EQ(logText(), "kept\n");
}

} // namespace
