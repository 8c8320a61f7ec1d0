// The data folder, the asset path, the file pickers and the error box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <list>
#include <string>
#include <pthread.h>
#include <unistd.h>

#include "hostui/file_dialogs.h"
#include "hostui/message_box.h"
#include "hostui/paths.h"
#include "hostui/program_config.h"
#include "platform/user_folders.h"
#include "recomp/app_folders.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(AppFolder, TheStoredFolderElseTheDataFolderRule) {
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    hostui::programconfig::set_program_id("FennikLNOEncore");
    recomp::set_app_folder_path({});
    EXPECT_EQ(hostui::get_app_folder_path(), platform::data_folder("FennikLNOEncore"));
    EXPECT_EQ(hostui::get_app_folder_path(), fs::path("/data/xdg/FennikLNOEncore"));

    recomp::set_app_folder_path("/stored/by/host");
    EXPECT_EQ(hostui::get_app_folder_path(), fs::path("/stored/by/host"));
    recomp::set_app_folder_path({});

    hostui::programconfig::set_program_id("");
    try {
        hostui::get_app_folder_path();
        ADD_FAILURE() << "no program id, no data folder";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Program ID has not been set. Run hostui::programconfig::set_program_id(...) first.");
    }
}

TEST(AppFolder, AssetsAreRelativeToTheWorkingDirectory) {
    EXPECT_TRUE(hostui::get_program_folder_path().empty());
    EXPECT_EQ(hostui::get_asset_path("recomp.rcss"), fs::path("assets/recomp.rcss"));
    EXPECT_TRUE(hostui::get_asset_path("recomp.rcss").is_relative());
    EXPECT_EQ(hostui::get_asset_path(""), fs::path("assets/"));
}

class FileDialogs : public ::testing::Test {
protected:
    struct Single {
        int calls = 0;
        bool success = true;
        fs::path path = "unset";
    };
    struct Multiple {
        int calls = 0;
        bool success = true;
        std::list<fs::path> paths = {"unset"};
    };

    Single open_single() {
        Single seen;
        hostui::open_file_dialog([&seen](bool success, const fs::path& path) {
            ++seen.calls;
            seen.success = success;
            seen.path = path;
        });
        return seen;
    }

    Multiple open_multiple() {
        Multiple seen;
        hostui::open_file_dialog_multiple([&seen](bool success, const std::list<fs::path>& paths) {
            ++seen.calls;
            seen.success = success;
            seen.paths = paths;
        });
        return seen;
    }

    test::ScriptedPicker picker;
};

TEST_F(FileDialogs, ChosenCancelledAndFailedPickers) {
    struct Case {
        const char* reply;
        int status;
        bool success;
        fs::path path;
    } cases[] = {
        {"/roms/fennik.z64\n", 0, true, "/roms/fennik.z64"},
        {"", 1, false, {}},                  // cancelled
        {"", 0, false, {}},                  // closed without a choice
        {"/half/chosen\n", 5, false, {}},    // the picker failed
    };
    for (const Case& c : cases) {
        picker.script(platform::FileDialogTool::zenity, c.reply, c.status);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const Single seen = open_single();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen.calls, 1) << c.reply;
        EXPECT_EQ(seen.success, c.success) << c.reply;
        EXPECT_EQ(seen.path, c.path) << c.reply;
        EXPECT_EQ(out + err, "") << "a picker's outcome is never shown or logged";
    }
    EXPECT_EQ(picker.arguments(), (std::vector<std::string>{"--file-selection"}));  // no filter, no start folder

    platform::set_file_dialog_program(picker.path() / "absent", platform::FileDialogTool::zenity);
    const Single missing = open_single();
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.success);
    EXPECT_TRUE(missing.path.empty());
}

TEST_F(FileDialogs, SeveralFilesInTheOrderReported) {
    picker.script(platform::FileDialogTool::zenity, "/mods/c.nrm\n/mods/a b.nrm\n/mods/b.zip\n", 0);
    const Multiple three = open_multiple();
    EXPECT_EQ(three.calls, 1);
    EXPECT_TRUE(three.success);
    EXPECT_EQ(three.paths, (std::list<fs::path>{"/mods/c.nrm", "/mods/a b.nrm", "/mods/b.zip"}));
    EXPECT_EQ(picker.runs(), 1);

    for (int status : {1, 3}) {
        picker.script(platform::FileDialogTool::kdialog, "/mods/partial.nrm\n", status);
        const Multiple none = open_multiple();
        EXPECT_EQ(none.calls, 1) << status;
        EXPECT_FALSE(none.success) << status;
        EXPECT_TRUE(none.paths.empty()) << status;
    }
    EXPECT_EQ(picker.arguments(),
              (std::vector<std::string>{"--getopenfilename", ".", "--multiple", "--separate-output"}));
}

TEST_F(FileDialogs, TheInstalledZenityIsFoundOnPath) {
    const fs::path stub = picker.write("zenity", "/from/path.z64\n", 0);
    const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (stub.parent_path().string() + ":" + saved_path).c_str(), 1);
    const Single seen = open_single();
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_TRUE(seen.success);
    EXPECT_EQ(seen.path, fs::path("/from/path.z64"));
    EXPECT_EQ(picker.arguments(), (std::vector<std::string>{"--file-selection"}));
}

// Runs `report` with standard output and standard error going, in order, to
// one file, and returns what it wrote.
std::string combined_output(const std::function<void()>& report) {
    test::TempFolder folder;
    const fs::path file = folder / "output";
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int sink = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(sink, STDOUT_FILENO);
    dup2(sink, STDERR_FILENO);
    close(sink);
    report();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    return test::read_text(file);
}

class MessageBox : public ::testing::Test {
protected:
    // No display: the box cannot be shown and must not block.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

TEST_F(MessageBox, WithoutADisplayTheTextGoesToStandardErrorThenTheErrorLine) {
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    EXPECT_EQ(combined_output([] { hostui::message_box("Fatal error in mod - Invalid context."); }),
              "Fennik LNO: Encore: Fatal error in mod - Invalid context.\n"
              "[ERROR] Fatal error in mod - Invalid context.\n");
    EXPECT_EQ(combined_output([] { hostui::message_box("100% of %s"); }),
              "Fennik LNO: Encore: 100% of %s\n[ERROR] 100% of %s\n");

    // Before the program has a name the report still gets out.
    hostui::programconfig::set_program_name("");
    EXPECT_EQ(combined_output([] { hostui::message_box("early"); }), "Error: early\n[ERROR] early\n");

    EXPECT_EQ(combined_output([] { hostui::show_error_box("Title", "Body"); }), "Title: Body\n");
}

int forks_seen = 0;

TEST_F(MessageBox, WithoutADisplayNoChildProcessIsStartedToTry) {
    // With the video driver left to SDL, it would fork to try its X11 box.
    unsetenv("SDL_VIDEODRIVER");
    pthread_atfork([] { forks_seen++; }, nullptr, nullptr);
    EXPECT_EQ(combined_output([] { hostui::show_error_box("Title", "Body"); }), "Title: Body\n");
    EXPECT_EQ(forks_seen, 0);
}

} // namespace
