#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/file_dialog.h"
#include "platform/message_dialog.h"
#include "platform/open_files.h"
#include "platform/open_folder.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "support/scripted_picker.h"

namespace {

namespace fs = std::filesystem;

TEST(PlatformUserFolders, XdgDataHomeElseLocalShareUnlessPortable) {
    setenv("HOME", "/home/tester", 1);
    struct Case {
        const char* xdg;  // null: unset
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/data/xdg"},
        {"relative/xdg", "/home/tester/.local/share"},  // relative values are invalid
        {"", "/home/tester/.local/share"},
        {nullptr, "/home/tester/.local/share"},
    };
    for (const Case& c : cases) {
        if (c.xdg != nullptr) {
            setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(platform::user_data_root(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(platform::data_folder("FennikLNOEncore"), fs::path("/data/xdg/FennikLNOEncore"));
    EXPECT_EQ(platform::data_folder(""), fs::path());

    // "portable.txt" beside the program wins. (Kept in this one case so no
    // other case sees the marker.)
    const fs::path marker = platform::program_directory() / "portable.txt";
    std::ofstream(marker).put('\n');
    const fs::path portable = platform::data_folder("FennikLNOEncore");
    fs::remove(marker);
    EXPECT_EQ(portable, platform::program_directory());
    EXPECT_EQ(platform::data_folder("FennikLNOEncore"), fs::path("/data/xdg/FennikLNOEncore"));
}

// One holder at a time, whichever process; the lock goes with its holder,
// also when that one is killed, and a program the holder starts does not
// keep it.
TEST(PlatformUserFolders, AFolderLockHasOneHolderAndGoesWithIt) {
    using State = platform::FolderLock::State;
    const fs::path folder = fs::temp_directory_path() / ("folder_lock_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The state a claim by another process finds, as its exit status.
    const auto claimed_elsewhere = [&folder] {
        const pid_t other = fork();
        if (other == 0) _exit(static_cast<int>(platform::FolderLock(folder).state()));
        int status = 0;
        waitpid(other, &status, 0);
        return WIFEXITED(status) ? static_cast<State>(WEXITSTATUS(status)) : State::unavailable;
    };
    std::optional<platform::FolderLock> first(std::in_place, folder);
    EXPECT_EQ(first->state(), State::held);
    EXPECT_EQ(platform::FolderLock(folder).state(), State::taken);
    EXPECT_EQ(claimed_elsewhere(), State::taken);

    // A program started by the holder (a dialog, say) outlives it without
    // the lock. Its end of the pipe closes when it has started.
    int started_pipe[2];
    ASSERT_EQ(pipe2(started_pipe, O_CLOEXEC), 0);
    const pid_t started = fork();
    ASSERT_GE(started, 0);
    if (started == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(99);
    }
    close(started_pipe[1]);
    char ignored;
    while (read(started_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(started_pipe[0]);
    first.reset();
    EXPECT_EQ(claimed_elsewhere(), State::held);
    kill(started, SIGKILL);
    waitpid(started, nullptr, 0);

    // A holder killed outright leaves no lock behind.
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const platform::FolderLock held(folder);
        raise(SIGKILL);
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(platform::FolderLock(folder).state(), State::held);

    const platform::FolderLock missing(folder / "missing");
    EXPECT_EQ(missing.state(), State::unavailable);
    EXPECT_EQ(missing.problem(), std::strerror(ENOENT));
    fs::remove_all(folder);
}

TEST(PlatformProgram, AReplacedProcessRunsTheProgramWithItsArgumentsAndEnvironment) {
    // In a child: the shell answers 7 only with the arguments and the
    // environment it was meant to get.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("FENNIK_REPLACED", "kept", 1);
        platform::replace_process("/bin/sh", {"sh", "-c", "[ \"$FENNIK_REPLACED:$0\" = kept:given ] && exit 7; exit 3",
                                              "given"});
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    // A program that cannot be run leaves this process as it was, with why.
    EXPECT_EQ(platform::replace_process("/nonexistent/fennik", {"fennik"}), std::strerror(ENOENT));
}

TEST(PlatformDynamicLibrary, LoadsFindsSymbolsAndReportsFailures) {
    platform::DynamicLibrary library = platform::DynamicLibrary::open(FIXTURE_LIBRARY);
    ASSERT_TRUE(library.is_open()) << library.error();
    auto* answer = reinterpret_cast<int (*)()>(library.symbol("fixture_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("no_such_symbol"), nullptr);
    size_t size = 1;
    EXPECT_NE(library.symbol("fixture_table", size), nullptr);
    EXPECT_EQ(size, 5 * sizeof(int)) << "the size its definition records";
    EXPECT_EQ(library.symbol("no_such_symbol", size), nullptr);
    EXPECT_EQ(size, 0u);

    platform::DynamicLibrary moved = std::move(library);
    EXPECT_FALSE(library.is_open());
    EXPECT_TRUE(moved.is_open());

    const platform::DynamicLibrary missing = platform::DynamicLibrary::open("/nonexistent/libnothing.so");
    EXPECT_FALSE(missing.is_open());
    EXPECT_NE(missing.error().find("libnothing.so"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.symbol("fixture_answer"), nullptr);

    // A bare name is a file in the working directory, never a search of the
    // system's library folders.
    EXPECT_FALSE(platform::DynamicLibrary::open("libc.so.6").is_open());

    // Moved over an open library, another unloads it: the file opened once
    // more and then an empty one over that leave it loaded by no one.
    moved = platform::DynamicLibrary::open(FIXTURE_LIBRARY);
    EXPECT_TRUE(moved.is_open());
    moved = platform::DynamicLibrary();
    void* still_loaded = dlopen(FIXTURE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_loaded, nullptr) << "a library replaced by another stays loaded";
    if (still_loaded != nullptr) dlclose(still_loaded);
}

class PlatformFileDialog : public ::testing::Test {
protected:
    // The pickers open on the home folder unless asked for another.
    PlatformFileDialog() : saved_home(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "") {
        setenv("HOME", home.c_str(), 1);
    }
    ~PlatformFileDialog() override { setenv("HOME", saved_home.c_str(), 1); }

    void script(platform::FileDialogTool tool, const std::string& reply, int status, const std::string& errors = {}) {
        picker.script(tool, reply, status, errors);
    }
    std::vector<std::string> arguments() const { return picker.arguments(); }

    test::ScriptedPicker picker;
    const fs::path& dir = picker.path();
    const fs::path home = dir / "home";
    const std::string saved_home;
};

TEST_F(PlatformFileDialog, ZenityPickers) {
    using platform::FileDialogMode;
    const std::vector<platform::FileDialogFilter> filters = {{"Image Files", "dds,png"}, {"Packs", "rtz"}};
    const std::string folder = "--filename=" + home.string() + "/";
    struct Case {
        FileDialogMode mode;
        std::vector<std::string> expected;
    } cases[] = {
        {FileDialogMode::pick_folder, {"--file-selection", folder, "--directory"}},
        {FileDialogMode::open_file,
         {"--file-selection", folder, "--file-filter=Image Files | *.dds *.DDS *.png *.PNG", "--file-filter=Packs | *.rtz *.RTZ"}},
        {FileDialogMode::save_file,
         {"--file-selection", folder, "--save", "--confirm-overwrite", "--file-filter=Image Files | *.dds *.DDS *.png *.PNG",
          "--file-filter=Packs | *.rtz *.RTZ"}},
        {FileDialogMode::open_files,
         {"--file-selection", folder, "--multiple", "--separator=\n", "--file-filter=Image Files | *.dds *.DDS *.png *.PNG",
          "--file-filter=Packs | *.rtz *.RTZ"}},
    };
    for (const Case& c : cases) {
        script(platform::FileDialogTool::zenity, "/picked/a file.png\n", 0);
        const platform::FileDialogResult result = platform::show_file_dialog(c.mode, filters);
        EXPECT_EQ(result.status, platform::FileDialogStatus::chosen);
        EXPECT_EQ(result.path, fs::path("/picked/a file.png"));
        EXPECT_EQ(arguments(), c.expected);
    }
}

TEST_F(PlatformFileDialog, KdialogPickers) {
    const std::vector<platform::FileDialogFilter> filters = {{"Image Files", "dds, png"}, {"Packs", "rtz"}};
    script(platform::FileDialogTool::kdialog, "/picked/pack.rtz\n", 0);
    const auto result = platform::show_file_dialog(platform::FileDialogMode::open_file, filters);
    EXPECT_EQ(result.path, fs::path("/picked/pack.rtz"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--getopenfilename", home.string(),
                                                     "Image Files (*.dds *.DDS *.png *.PNG)\nPacks (*.rtz *.RTZ)"}));
    platform::show_file_dialog(platform::FileDialogMode::save_file, {});
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--getsavefilename", home.string()}));
    platform::show_file_dialog(platform::FileDialogMode::pick_folder, filters);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--getexistingdirectory", home.string()}));
    platform::show_file_dialog(platform::FileDialogMode::open_files, {});
    EXPECT_EQ(arguments(),
              (std::vector<std::string>{"--getopenfilename", home.string(), "--multiple", "--separate-output"}));
}

// A picker says what to choose, opens where it is asked to, and offers every
// file after the kinds it names.
TEST_F(PlatformFileDialog, TheTitleTheFolderAndEveryFileReachBothPickers) {
    platform::FileDialogRequest request;
    request.title = "Choose the ROM of Fennik";
    request.filters = {{"N64 ROMs", "z64,n64"}, {"All files", "*"}};
    request.folder = "/roms/kept";
    script(platform::FileDialogTool::zenity, "/roms/kept/f.z64\n", 0);
    EXPECT_EQ(platform::show_file_dialog(request).path, fs::path("/roms/kept/f.z64"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Choose the ROM of Fennik",
                                                     "--filename=/roms/kept/", "--file-filter=N64 ROMs | *.z64 *.Z64 *.n64 *.N64",
                                                     "--file-filter=All files | *"}));
    script(platform::FileDialogTool::kdialog, "/roms/kept/f.z64\n", 0);
    EXPECT_EQ(platform::show_file_dialog(request).path, fs::path("/roms/kept/f.z64"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--getopenfilename", "/roms/kept",
                                                     "N64 ROMs (*.z64 *.Z64 *.n64 *.N64)\nAll files (*)", "--title",
                                                     "Choose the ROM of Fennik"}));
}

// A picker of a program's window is handed that window, so that it is kept
// over it: last, in each program's form; for a folder as for files.
TEST_F(PlatformFileDialog, APickerIsHandedTheWindowItBelongsTo) {
    platform::FileDialogRequest request;
    request.folder = "/roms";
    request.parent_window = 4194311;
    for (const platform::FileDialogMode mode : {platform::FileDialogMode::open_file, platform::FileDialogMode::pick_folder}) {
        request.mode = mode;
        const std::vector<std::string> zenity = platform::file_dialog_arguments(platform::FileDialogTool::zenity, request);
        EXPECT_EQ(zenity.back(), "--attach=4194311");
        const std::vector<std::string> kdialog = platform::file_dialog_arguments(platform::FileDialogTool::kdialog, request);
        EXPECT_EQ(std::vector<std::string>(kdialog.end() - 2, kdialog.end()), (std::vector<std::string>{"--attach", "4194311"}));
    }
    request.parent_window = 0;
    for (const platform::FileDialogTool tool : {platform::FileDialogTool::zenity, platform::FileDialogTool::kdialog}) {
        for (const std::string& argument : platform::file_dialog_arguments(tool, request)) {
            EXPECT_EQ(argument.find("--attach"), std::string::npos) << "no window, no attachment";
        }
    }
}

// A program that is ending (SIGTERM) does not wait for the user: the open
// picker is closed and the call returns cancelled at once. The request's own
// check comes before the one set for all.
TEST_F(PlatformFileDialog, AnEndingProgramClosesTheOpenPicker) {
    static std::atomic<bool> ending{false};
    ending = false;
    // A picker that would stay for ten minutes: the program's end closes it,
    // where waiting for it would take those minutes (the bound below leaves
    // a loaded machine its time).
    const fs::path program = dir / "slow picker";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(program, fs::perms::owner_all);
    platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    platform::set_file_dialog_stop([] { return false; });
    std::thread ender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ending = true;
    });
    platform::FileDialogRequest request;
    request.stop = [] { return ending.load(); };
    const auto started = std::chrono::steady_clock::now();
    const platform::FileDialogResult result = platform::show_file_dialog(request);
    const auto took = std::chrono::steady_clock::now() - started;
    ender.join();
    platform::set_file_dialog_stop(nullptr);
    EXPECT_EQ(result.status, platform::FileDialogStatus::cancelled);
    EXPECT_LT(took, std::chrono::seconds(120));
}

// A dialog program never outlives the program that started it, whatever
// ends that one: here SIGKILL, so that nothing of the program runs to close
// the picker, which would otherwise stay on the screen.
TEST_F(PlatformFileDialog, APickerNeverOutlivesTheProgramThatStartedIt) {
    const fs::path pid_file = dir / "picker process";
    const fs::path program = dir / "lasting picker";
    std::ofstream(program) << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\nexec sleep 600\n";
    fs::permissions(program, fs::perms::owner_all);
    // The program: a child of this test that shows the picker and is killed.
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
        std::thread([] { platform::show_file_dialog(platform::FileDialogMode::open_file, {}); }).detach();
        while (test::read_text(pid_file).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const pid_t shown = std::atoi(test::read_text(pid_file).c_str());
    ASSERT_GT(shown, 0);
    // Gone, or ended and not yet collected by whoever took it over.
    const auto ended = [shown] {
        const std::string stat = test::read_text("/proc/" + std::to_string(shown) + "/stat");
        const size_t close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended()) << "the picker outlived the program";
    if (!ended()) kill(shown, SIGKILL);
}

// The coverage build (GCC's profile counts, which a process writes at its
// exit, under GCOV_PREFIX when that is set): starting a dialog writes none.
// Written from the child, which shares this process's memory until it runs
// the program, they would be marked written here too, and nothing this
// process ran afterwards would be counted. Other builds write no counts.
TEST_F(PlatformFileDialog, StartingAPickerWritesNoProfileCounts) {
    const fs::path counts = dir / "counts";
    fs::create_directories(counts);
    setenv("GCOV_PREFIX", counts.c_str(), 1);
    script(platform::FileDialogTool::zenity, "/picked\n", 0);
    const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    unsetenv("GCOV_PREFIX");
    EXPECT_EQ(result.path, fs::path("/picked"));
    EXPECT_TRUE(fs::is_empty(counts)) << "the counts were written when the picker started";
}

// A picker that stays when the ending program asks it to close is killed
// a moment later, rather than waited for.
TEST_F(PlatformFileDialog, APickerThatStaysWhenAskedToCloseIsKilled) {
    static fs::path ready;
    ready = dir / "ready";
    const fs::path program = dir / "stubborn picker";
    std::ofstream(program) << "#!/bin/sh\ntrap '' TERM\n: > '" << ready.string() << "'\nexec sleep 60\n";
    fs::permissions(program, fs::perms::owner_all);
    platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    platform::FileDialogRequest request;
    // Asked once the picker ignores the request, so that it is the one
    // ignored.
    request.stop = [] { return fs::exists(ready); };
    const auto started = std::chrono::steady_clock::now();
    const platform::FileDialogResult result = platform::show_file_dialog(request);
    EXPECT_EQ(result.status, platform::FileDialogStatus::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the picker was waited for";
}

// The descriptor limit that leaves `free` descriptors below it.
rlim_t limit_leaving(int free) {
    int fd = 0;
    for (int seen = 0;; fd++) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && seen++ == free) return rlim_t(fd);
    }
}

// Without the descriptors for its two pipes no picker starts, and a pipe
// already made is closed again.
TEST_F(PlatformFileDialog, WithoutDescriptorsForItsPipesNoPickerStarts) {
    script(platform::FileDialogTool::zenity, "/picked\n", 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (const int free : {0, 2}) {
        rlimit lowered = saved;
        lowered.rlim_cur = limit_leaving(free);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(result.status, platform::FileDialogStatus::failed) << free;
        EXPECT_EQ(result.problem, "picker could not be started") << free;
        EXPECT_EQ(limit_leaving(free), lowered.rlim_cur) << free << ": a descriptor was left open";
    }
    EXPECT_FALSE(fs::exists(dir / "runs"));
}

TEST_F(PlatformFileDialog, SeveralFilesComeOneALineInTheReportedOrder) {
    script(platform::FileDialogTool::zenity, "/b/second.nrm\n/a/first one.nrm\r\n\n/c/third.zip\n", 0);
    const auto result = platform::show_file_dialog(platform::FileDialogMode::open_files, {});
    EXPECT_EQ(result.status, platform::FileDialogStatus::chosen);
    EXPECT_EQ(result.paths,
              (std::vector<fs::path>{"/b/second.nrm", "/a/first one.nrm", "/c/third.zip"}));
    EXPECT_EQ(result.path, fs::path("/b/second.nrm"));
}

// While alive, the signals named reach the programs this test starts as
// they do by default, whatever the test inherited: one it ignores (a job a
// script starts in the background ignores SIGINT, and so would what it
// starts) is taken by its default action meanwhile, and none is blocked
// here. One it handles stays handled (a program it starts has the default).
class SignalsAtTheirDefault {
public:
    explicit SignalsAtTheirDefault(std::initializer_list<int> signals) {
        sigset_t named;
        sigemptyset(&named);
        for (const int signal : signals) {
            sigaddset(&named, signal);
            struct sigaction before {};
            if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_IGN) continue;
            struct sigaction by_default {};
            by_default.sa_handler = SIG_DFL;
            sigemptyset(&by_default.sa_mask);
            sigaction(signal, &by_default, nullptr);
            ignored_.emplace_back(signal, before);
        }
        pthread_sigmask(SIG_UNBLOCK, &named, &mask_);
    }
    ~SignalsAtTheirDefault() {
        for (const auto& [signal, before] : ignored_) sigaction(signal, &before, nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    SignalsAtTheirDefault(const SignalsAtTheirDefault&) = delete;
    SignalsAtTheirDefault& operator=(const SignalsAtTheirDefault&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> ignored_;
    sigset_t mask_{};
};

// A picker that ran but could not show itself is no answer: a status no
// picker gives for one, a crash, or a 1 with the toolkit's words that it
// cannot reach the display (a cancel is a 1 too).
TEST_F(PlatformFileDialog, CancelFailureAndMissingProgram) {
    const std::string no_display = "(zenity:4242): Gtk-WARNING **: 10:00:00.000: cannot open display: :7\n";
    struct Case {
        std::string reply;
        int status;
        std::string errors;
        platform::FileDialogStatus expected;
        std::string problem;
    } cases[] = {
        {"", 1, "", platform::FileDialogStatus::cancelled, ""},
        {"", 1, "Gtk-Message: GtkDialog mapped without a transient parent.\n", platform::FileDialogStatus::cancelled, ""},
        {"", 0, "", platform::FileDialogStatus::cancelled, ""},  // closed without a choice
        {"", 1, no_display, platform::FileDialogStatus::failed, "picker could not open the display"},
        {"", 1, "qt.qpa.xcb: could not connect to display :7\n", platform::FileDialogStatus::failed,
         "picker could not open the display"},
        {"", 127, "picker: 1: zenity-bin: not found\n", platform::FileDialogStatus::failed,
         "picker ended with status 127"},
        {"/half/chosen\n", 5, "", platform::FileDialogStatus::failed, "picker ended with status 5"},
        {"", 255, "", platform::FileDialogStatus::failed, "picker ended with status 255"},
    };
    for (const Case& c : cases) {
        script(platform::FileDialogTool::zenity, c.reply, c.status, c.errors);
        const auto result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
        EXPECT_EQ(result.status, c.expected) << c.status << " " << c.errors;
        EXPECT_EQ(result.problem, c.problem) << c.status << " " << c.errors;
        EXPECT_TRUE(result.path.empty());
    }
    // A crash is a failure; a signal that ends programs from outside (Ctrl+C
    // in the terminal reaches the picker too) closed it, with no choice even
    // where it had printed a path. The scripts' signals end them however this
    // test was started.
    const fs::path signalled = dir / "signalled";
    const SignalsAtTheirDefault sent({SIGSEGV, SIGTERM, SIGINT, SIGHUP});
    for (const auto& [signal, problem] : {std::pair{"SEGV", "signalled ended on signal 11"}, std::pair{"TERM", ""},
                                          std::pair{"INT", ""}, std::pair{"HUP", ""}, std::pair{"KILL", ""}}) {
        std::ofstream(signalled) << "#!/bin/sh\necho /half/chosen\nkill -" << signal << " $$\n";
        fs::permissions(signalled, fs::perms::owner_all);
        platform::set_file_dialog_program(signalled, platform::FileDialogTool::zenity);
        const auto result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
        EXPECT_EQ(result.status, *problem ? platform::FileDialogStatus::failed : platform::FileDialogStatus::cancelled)
            << signal;
        EXPECT_EQ(result.problem, problem) << signal;
        EXPECT_TRUE(result.paths.empty()) << signal;
    }
    platform::set_file_dialog_program(dir / "absent", platform::FileDialogTool::zenity);
    const auto absent = platform::show_file_dialog(platform::FileDialogMode::pick_folder, {});
    EXPECT_EQ(absent.status, platform::FileDialogStatus::failed);
    EXPECT_EQ(absent.problem, "absent could not be started");
}

TEST_F(PlatformFileDialog, APickerIsLookedForInTheSearchPathAndItsAbsenceIsToldApart) {
    platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
    const fs::path empty = dir / "empty", only_kdialog = dir / "kde";
    fs::create_directories(empty);
    fs::create_directories(only_kdialog);
    const fs::path kdialog = picker.write("kdialog-script", "/k/picked.z64\n", 0);
    fs::copy_file(kdialog, only_kdialog / "kdialog");
    // Relative folders are never searched, and a folder without either
    // program finds none: nothing is shown, and the caller can say so.
    for (const std::string& search : {empty.string(), std::string(""), "relative:" + empty.string()}) {
        platform::set_file_dialog_search_path(search);
        EXPECT_EQ(platform::show_file_dialog(platform::FileDialogMode::open_file, {}).status,
                  platform::FileDialogStatus::unavailable)
            << search;
    }
    platform::set_file_dialog_search_path(empty.string() + ":" + only_kdialog.string());
    const auto result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    EXPECT_EQ(result.status, platform::FileDialogStatus::chosen);
    EXPECT_EQ(result.path, fs::path("/k/picked.z64"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--getopenfilename", home.string()})) << "kdialog's conventions";
    platform::set_file_dialog_search_path(std::nullopt);
}

// A zenity that cannot show its picker makes way for the kdialog installed
// beside it; when neither can, the result says what became of each.
TEST_F(PlatformFileDialog, APickerThatCannotShowItselfMakesWayForTheNext) {
    platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
    const fs::path both = dir / "both";
    fs::create_directories(both);
    const auto install = [&](const char* name, const std::string& reply, int status, const std::string& errors) {
        const fs::path written = picker.write(name, reply, status, errors);
        fs::remove(both / name);
        fs::copy_file(written, both / name);
    };
    platform::set_file_dialog_search_path(both.string());
    install("zenity", "", 1, "cannot open display: :7\n");
    install("kdialog", "/k/picked.z64\n", 0, "");
    const auto picked = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    EXPECT_EQ(picked.status, platform::FileDialogStatus::chosen);
    EXPECT_EQ(picked.path, fs::path("/k/picked.z64"));
    EXPECT_EQ(picker.programs_run(), (std::vector<std::string>{"zenity", "kdialog"}));

    install("kdialog", "", 127, "");
    const auto none = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    EXPECT_EQ(none.status, platform::FileDialogStatus::failed);
    EXPECT_EQ(none.problem, "zenity could not open the display; kdialog ended with status 127");
    // A cancel in the first is the answer: the second is not asked.
    install("zenity", "", 1, "");
    EXPECT_EQ(platform::show_file_dialog(platform::FileDialogMode::open_file, {}).status,
              platform::FileDialogStatus::cancelled);
    EXPECT_EQ(picker.programs_run().back(), "zenity");
    platform::set_file_dialog_search_path(std::nullopt);
}

TEST_F(PlatformFileDialog, FilterTextReachesThePickerUnexpanded) {
    script(platform::FileDialogTool::zenity, "/x\n", 0);
    const std::string hostile = "$(touch " + (dir / "pwned").string() + "); `id` 'q' \"d\"";
    platform::show_file_dialog(platform::FileDialogMode::open_file, {{hostile, "png"}});
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--filename=" + home.string() + "/",
                                                     "--file-filter=" + hostile + " | *.png *.PNG"}));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(PlatformOpenFolder, TheFolderIsTheOpenersOneArgumentUnexpanded) {
    test::ScriptedPicker opener;
    const fs::path folder = opener.path() / ("mods $(touch " + (opener.path() / "pwned").string() + ") `id`");
    platform::set_folder_opener(opener.write("opener", "", 0));
    EXPECT_TRUE(platform::open_folder(folder));
    for (int i = 0; i < 500 && opener.runs() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{folder.string()});
    EXPECT_FALSE(fs::exists(opener.path() / "pwned"));

    platform::set_folder_opener(opener.path() / "absent");
    EXPECT_FALSE(platform::open_folder(folder));
    platform::set_folder_opener({});
}

// Only the opener's end tells whether a folder was shown: a failure is
// reported once, a success never.
TEST(PlatformOpenFolder, AnOpenerThatEndsInFailureIsReportedOnce) {
    test::ScriptedPicker opener;
    for (const int status : {0, 3}) {
        platform::set_folder_opener(opener.write("opener", "", status));
        std::atomic<int> failures{0};
        ASSERT_TRUE(platform::open_folder(opener.path(), [&failures] { failures++; }));
        for (int i = 0; i < 500 && failures == 0 && opener.runs() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The waiting thread's report follows the opener's end closely.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(failures.load(), status != 0 ? 1 : 0) << status;
    }
    platform::set_folder_opener({});
}


// The programs this one starts (a message's dialog, the folder opener) get
// the open-file limit it was started with, not the one it raised for itself.
// Each run is a child's, since the raise stays; the program started writes
// its limit into a file.
TEST(PlatformOpenFiles, ProgramsStartedGetTheLimitThisProgramWasStartedWith) {
    test::TempFolder folder;
    const fs::path program = folder / "limit";
    std::ofstream(program) << "#!/bin/sh\nulimit -Sn > '" << (folder / "limit.part").string() << "' && mv '"
                           << (folder / "limit.part").string() << "' '" << (folder / "limit.txt").string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    const struct {
        const char* what;
        void (*start)(const fs::path& program, const fs::path& folder);
    } rows[] = {
        {"a message's dialog",
         [](const fs::path& program, const fs::path&) {
             unsetenv("DISPLAY");
             setenv("WAYLAND_DISPLAY", "wayland-test", 1);
             platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
             platform::show_message_dialog("Title", "text", nullptr);
         }},
        {"the folder opener",
         [](const fs::path& program, const fs::path& folder) {
             platform::set_folder_opener(program);
             platform::open_folder(folder);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(folder / "limit.txt");
        const pid_t child = fork();
        if (child == 0) {
            rlimit start{};
            if (getrlimit(RLIMIT_NOFILE, &start) != 0) _exit(10);
            start.rlim_cur = std::min<rlim_t>(start.rlim_max - 1, 200);
            if (setrlimit(RLIMIT_NOFILE, &start) != 0 || platform::raise_open_file_limit() == start.rlim_cur) _exit(11);
            row.start(program, folder.path());
            for (int wait = 0; wait < 6000 && !fs::exists(folder / "limit.txt"); wait++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            unsigned long limit = 0;
            std::ifstream(folder / "limit.txt") >> limit;
            _exit(limit == start.rlim_cur ? 0 : limit == 0 ? 12 : 13);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: not set up, 12: the program wrote no limit, 13: the raised one";
    }
}

// Messages go to the desktop's dialog program where a desktop runs (here a
// Wayland one, which needs no X server), with their text as it is.
class PlatformMessageDialog : public PlatformFileDialog {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    }
    void TearDown() override { unsetenv("WAYLAND_DISPLAY"); }
};

TEST_F(PlatformMessageDialog, TheDialogProgramShowsTheTextAsItIs) {
    const std::string text = "No device.\nTried: C:\\drivers, $(id) 'q'";
    script(platform::FileDialogTool::zenity, "", 0);
    EXPECT_EQ(platform::show_message_dialog("Title", text, nullptr), platform::MessageAnswer::answered);
    // zenity reads escapes in its text: a backslash goes as two.
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--error", "--no-markup", "--title=Title",
                                                     "--text=No device.\nTried: C:\\\\drivers, $(id) 'q'"}));
    script(platform::FileDialogTool::kdialog, "", 1);  // closed
    EXPECT_EQ(platform::show_message_dialog("Title", text, nullptr), platform::MessageAnswer::answered);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--title", "Title", "--error", text}));
}

// A dialog program that cannot show the message is no answer: the next one
// is tried, then the program's own box (which needs an X display: without
// one the terminal is all there is).
TEST_F(PlatformMessageDialog, ADialogProgramThatCannotShowItIsNoAnswer) {
    for (const auto& [status, errors] : {std::pair{1, std::string("cannot open display: wayland-test\n")},
                                         std::pair{127, std::string()}}) {
        script(platform::FileDialogTool::zenity, "", status, errors);
        EXPECT_EQ(platform::show_message_dialog("Title", "text", nullptr), platform::MessageAnswer::not_shown)
            << status;
        EXPECT_EQ(picker.runs(), status == 1 ? 1 : 2);
    }
}

// A program that is ending (SIGTERM) closes its message at once.
TEST_F(PlatformMessageDialog, AnEndingProgramClosesTheMessage) {
    static std::atomic<bool> ending{false};
    ending = false;
    // It would stay for ten minutes: waiting for it is told apart by those.
    const fs::path program = dir / "slow dialog";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(program, fs::perms::owner_all);
    platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    std::thread ender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ending = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const platform::MessageAnswer answer = platform::show_message_dialog("Title", "text", [] { return ending.load(); });
    ender.join();
    EXPECT_EQ(answer, platform::MessageAnswer::stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
}

// Without a display, or with an X display no server answers on (no window
// manager there either, and no box of the program's own), nothing is shown.
TEST_F(PlatformMessageDialog, WithoutADisplayNothingIsShown) {
    unsetenv("WAYLAND_DISPLAY");
    script(platform::FileDialogTool::zenity, "", 0);
    EXPECT_EQ(platform::show_message_dialog("Title", "text", nullptr), platform::MessageAnswer::not_shown);
    setenv("DISPLAY", ":9871", 1);
    EXPECT_EQ(platform::show_message_dialog("Title", "text", nullptr), platform::MessageAnswer::not_shown);
    unsetenv("DISPLAY");
    EXPECT_FALSE(fs::exists(dir / "runs")) << "the dialog program was run";
}

} // namespace
