// The data folder, the asset path, the file pickers and the error box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <pthread.h>
#include <unistd.h>

#include "hostui/file_dialogs.h"
#include "hostui/message_box.h"
#include "hostui/paths.h"
#include "hostui/program_config.h"
#include "platform/user_folders.h"
#include "recomp/app_folders.h"
#include "recomp/run_state.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The stored folder wins over the rule. With it cleared, the path is the program id under
// XDG_DATA_HOME, here /data/xdg plus FennikLNOEncore.
TEST(AppFolder, TheStoredFolderElseTheDataFolderRule) {
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    hostui::programconfig::set_program_id("FennikLNOEncore");
    // An empty path clears the stored folder. It is state of the whole process, so it is cleared
    // again after the stored case, or the last step would get that folder back and not throw.
    recomp::set_app_folder_path({});
    EXPECT_EQ(hostui::get_app_folder_path(), platform::data_folder("FennikLNOEncore"));
    EXPECT_EQ(hostui::get_app_folder_path(), fs::path("/data/xdg/FennikLNOEncore"));

    recomp::set_app_folder_path("/stored/by/host");
    EXPECT_EQ(hostui::get_app_folder_path(), fs::path("/stored/by/host"));
    recomp::set_app_folder_path({});

    hostui::programconfig::set_program_id("");
    try {
        hostui::get_app_folder_path();
        // ADD_FAILURE records without throwing, so the handler below sees just the exception of
        // the lookup itself.
        ADD_FAILURE() << "no program id, no data folder";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Program ID has not been set. Run hostui::programconfig::set_program_id(...) first.");
    }
}

// The program folder is empty, so an asset resolves against whatever directory the process was
// started in.
TEST(AppFolder, AssetsAreRelativeToTheWorkingDirectory) {
    EXPECT_TRUE(hostui::get_program_folder_path().empty());
    EXPECT_EQ(hostui::get_asset_path("recomp.rcss"), fs::path("assets/recomp.rcss"));
    EXPECT_TRUE(hostui::get_asset_path("recomp.rcss").is_relative());
    // Paths compare element by element and a trailing slash counts as an empty last element, so
    // "assets" without it would not be equal.
    EXPECT_EQ(hostui::get_asset_path(""), fs::path("assets/"));
}

// Points HOME at the scripted picker's folder for one test. The tests share process-wide state
// (HOME, the exit flag), which the destructor puts back, also after an ASSERT has left the test
// early.
class FileDialogs : public ::testing::Test {
protected:
    // The value is copied into a string before setenv can invalidate the pointer getenv gave; the
    // null test is needed because a string cannot be built from null.
    FileDialogs() : saved_home(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "") {
        setenv("HOME", picker.path().c_str(), 1);
    }
    ~FileDialogs() override {
        setenv("HOME", saved_home.c_str(), 1);
        recomp::exit_flag() = false;
    }

    // The start values are the opposite of a cancel: success is true and the path is not empty. A
    // cancelled result therefore proves that the callback wrote both.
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

    // Opens the picker and runs its callback once it closed, as the UI's
    // frame does.
    Single open_single(const hostui::FileDialogOptions& options = {}) {
        Single seen;
        hostui::open_file_dialog(options, [&seen](bool success, const fs::path& path) {
            ++seen.calls;
            seen.success = success;
            seen.path = path;
        });
        // The callback holds a reference to the local `seen`, so it has to run before this
        // function returns. Waiting for the picker to close and finishing it here ensures that.
        EXPECT_TRUE(hostui::detail::finish_file_dialog_once_closed());
        return seen;
    }

    Multiple open_multiple() {
        Multiple seen;
        hostui::open_file_dialog_multiple({}, [&seen](bool success, const std::list<fs::path>& paths) {
            ++seen.calls;
            seen.success = success;
            seen.paths = paths;
        });
        EXPECT_TRUE(hostui::detail::finish_file_dialog_once_closed());
        return seen;
    }

    test::ScriptedPicker picker;
    const std::string saved_home;
};

TEST_F(FileDialogs, ChosenCancelledAndFailedPickers) {
    // One scripted run and what must come of it. The exit status outranks the reply: status 5
    // fails although a path was printed, and unlike status 1 it is reported.
    struct Case {
        const char* reply;
        int status;
        bool success;
        fs::path path;
        std::string told;  // on the terminal (and in the window)
    } cases[] = {
        {"/roms/fennik.z64\n", 0, true, "/roms/fennik.z64", ""},
        {"", 1, false, {}, ""},                  // cancelled
        {"", 0, false, {}, ""},                  // closed without a choice
        {"/half/chosen\n", 5, false, {}, "[ERROR] No file picker could be opened: picker ended with status 5.\n"},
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
        // Both streams are joined before comparing, so a message may go to either one, but one
        // written to both would show twice and fail.
        EXPECT_EQ(out + err, c.told) << "a cancel is never shown or logged";
    }

    // A program that cannot be started takes the same way out as a failed one: one message, one
    // callback, no path. The message gives just the file name, "absent", not its folder.
    platform::set_file_dialog_program(picker.path() / "absent", platform::FileDialogTool::zenity);
    testing::internal::CaptureStdout();
    const Single missing = open_single();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] No file picker could be opened: absent could not be started.\n");
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.success);
    EXPECT_TRUE(missing.path.empty());
}

TEST_F(FileDialogs, SeveralFilesInTheOrderReported) {
    // The names are deliberately unsorted and one has a space: the reply is split at line ends
    // alone and keeps its order.
    picker.script(platform::FileDialogTool::zenity, "/mods/c.nrm\n/mods/a b.nrm\n/mods/b.zip\n", 0);
    const Multiple three = open_multiple();
    EXPECT_EQ(three.calls, 1);
    EXPECT_TRUE(three.success);
    EXPECT_EQ(three.paths, (std::list<fs::path>{"/mods/c.nrm", "/mods/a b.nrm", "/mods/b.zip"}));
    EXPECT_EQ(picker.runs(), 1);

    for (int status : {1, 3}) {
        picker.script(platform::FileDialogTool::kdialog, "/mods/partial.nrm\n", status);
        testing::internal::CaptureStdout();
        const Multiple none = open_multiple();
        // The text is dropped, but the capture must be ended: googletest allows one stdout capture
        // at a time and the next round starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(none.calls, 1) << status;
        EXPECT_FALSE(none.success) << status;
        EXPECT_TRUE(none.paths.empty()) << status;
    }
    // These are the arguments of the last run, the one with status 3. The size is asserted first
    // so that the indexes below exist.
    const std::vector<std::string> arguments = picker.arguments();
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "--getopenfilename");
    EXPECT_EQ(arguments[2], "--multiple");
    EXPECT_EQ(arguments[3], "--separate-output");
}

TEST_F(FileDialogs, TheInstalledZenityIsFoundOnPath) {
    const fs::path stub = picker.write("zenity", "/from/path.z64\n", 0);
    const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The stub's folder goes in front, so it is found before a zenity that is really installed.
    setenv("PATH", (stub.parent_path().string() + ":" + saved_path).c_str(), 1);
    const Single seen = open_single();
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_TRUE(seen.success);
    EXPECT_EQ(seen.path, fs::path("/from/path.z64"));
    EXPECT_EQ(picker.arguments().at(0), "--file-selection");
}

// A picker opens on the folder of the file the last one gave (the first of
// a run on the home folder: the platform's tests show that); the title and
// filters are the caller's.
TEST_F(FileDialogs, APickerOpensWhereTheLastChoiceWas) {
    const hostui::FileDialogOptions rom{"Choose the ROM", {{"N64 ROMs", "z64"}}};
    picker.script(platform::FileDialogTool::zenity, "/roms/kept/f.z64\n", 0);
    open_single(rom);
    picker.script(platform::FileDialogTool::zenity, "/other/g.z64\n", 0);
    open_single(rom);
    // The second run's arguments: it starts in /roms/kept/, the folder of the first run's file.
    // The single extension z64 becomes a pattern in lower and in upper case.
    EXPECT_EQ(picker.arguments(), (std::vector<std::string>{"--file-selection", "--title=Choose the ROM",
                                                            "--filename=/roms/kept/",
                                                            "--file-filter=N64 ROMs | *.z64 *.Z64"}));
    picker.script(platform::FileDialogTool::zenity, "", 1);
    open_single(rom);
    EXPECT_EQ(picker.arguments().at(2), "--filename=/other/");
    // The cancelled run above got its folder from the choice before it, so a further run is needed
    // to show that the cancel left /other/ in place.
    open_single(rom);
    EXPECT_EQ(picker.arguments().at(2), "--filename=/other/") << "a cancel moves nothing";
}

// The picker runs on a thread of its own: the caller (the UI thread, under
// its lock) goes on at once, a second picker does not open over it, and a
// program that is ending closes it and gets no choice.
TEST_F(FileDialogs, ThePickerRunsBesideTheCallerAndAnEndingProgramClosesIt) {
    const fs::path program = picker.path() / "slow picker";
    // The script notes its start in the file and then becomes the sleep through exec, so ending
    // the picker's process ends the sleep too, with no child left behind.
    std::ofstream(program) << "#!/bin/sh\necho slow >> '" << (picker.path() / "runs").string() << "'\nexec sleep 60\n";
    fs::permissions(program, fs::perms::owner_all);
    platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    int calls = 0;
    bool chosen = true;
    const auto callback = [&](bool success, const fs::path&) {
        ++calls;
        chosen = success;
    };
    hostui::open_file_dialog({}, callback);
    EXPECT_TRUE(hostui::is_file_dialog_open());
    // The dialog counts as open before its program has started on the other thread, so this polls
    // for the script's note, for 3000 times 10 ms, about 30 seconds at most.
    for (int polls = 0; polls < 3000 && picker.runs() == 0; polls++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(picker.runs(), 1) << "the picker program runs";
    testing::internal::CaptureStdout();
    hostui::open_file_dialog({}, callback);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[hostui] a file picker is open already\n");
    // Unlike the call that waits, this one returns while the picker is open and leaves the
    // callback for later.
    hostui::detail::finish_file_dialog();  // a frame while it is open
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(hostui::is_file_dialog_open());

    // The flag must be set before the wait, which would otherwise last as long as the script's 60
    // second sleep. The count then is 1, not 2: the refused second request never gets a callback.
    recomp::exit_flag() = true;
    EXPECT_TRUE(hostui::detail::finish_file_dialog_once_closed());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(hostui::is_file_dialog_open());
    EXPECT_EQ(picker.runs(), 1) << "no second picker program ran";
}

// Runs `report` with standard output and standard error going, in order, to
// one file, and returns what it wrote.
std::string combined_output(const std::function<void()>& report) {
    test::TempFolder folder;
    const fs::path file = folder / "output";
    // Text still buffered from before must leave now, or it would end up in the file as part of
    // the report.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int sink = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both descriptors share one open file and so one write position. Opening the file twice would
    // let the streams overwrite each other.
    dup2(sink, STDOUT_FILENO);
    dup2(sink, STDERR_FILENO);
    close(sink);
    report();
    // Flushed before the descriptors are put back, or buffered report text would go to the real
    // output and be missing from the file.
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

// The terminal has the message once, tagged.
TEST_F(MessageBox, WithoutADisplayTheTextGoesToTheTerminalOnceTagged) {
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    EXPECT_EQ(combined_output([] { hostui::message_box("Fatal error in mod - Invalid context."); }),
              "[ERROR] Fatal error in mod - Invalid context.\n");
    // The percent signs must come out as they are: the text is data, not a format string.
    EXPECT_EQ(combined_output([] { hostui::message_box("100% of %s"); }), "[ERROR] 100% of %s\n");

    // Before the program has a name the report still gets out.
    hostui::programconfig::set_program_name("");
    EXPECT_EQ(combined_output([] { hostui::message_box("early"); }), "[ERROR] early\n");

    EXPECT_EQ(combined_output([] { hostui::show_error_box("Title", "Body"); }), "Title: Body\n");
}

// At namespace scope because pthread_atfork takes plain function pointers, so the handler cannot
// capture, and because it cannot be unregistered and outlives the test.
int forks_seen = 0;

TEST_F(MessageBox, WithoutADisplayNoChildProcessIsStartedToTry) {
    // With the video driver left to SDL, it would fork to try its X11 box.
    unsetenv("SDL_VIDEODRIVER");
    // The first argument is the handler that runs in the parent before a fork, so the count is
    // raised in this process.
    pthread_atfork([] { forks_seen++; }, nullptr, nullptr);
    EXPECT_EQ(combined_output([] { hostui::show_error_box("Title", "Body"); }), "Title: Body\n");
    EXPECT_EQ(forks_seen, 0);
}

} // namespace
