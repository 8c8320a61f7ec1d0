// The program as users start it: a copy of the binary in a fresh folder, its
// data folder chosen by "portable.txt" or the user's data folder.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "desktop.h"
#include "host/release_source.h"
#include "recomp/files.h"
#include "support/address_space.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"
#include "support/test_cartridge.h"
#include "synthetic_release.h"
#include "toy_boot.h"
#include "x_window.h"
#include "xvfb.h"
#include "support/needs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* no_rom_line = "[host] no ROM yet: run once with --rom <path>\n";
constexpr const char* sdl_line = "[frontend] SDL 2.";
constexpr const char* stored_name = "fennik.n64.us.1.0.z64";
constexpr const char* program_title = "Fennik LNO: Encore";
// Without a stored cartridge such a run ends before the runtime starts, after
// the data folder is made and before the settings are read.
constexpr const char* unattended = "--seconds 2";
// A run that should end in seconds is stopped only if it hangs: a loaded
// machine (sanitizers, many cases at once) can take several times as long.
const std::string hang_guard = "timeout 180";

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class Program : public ::testing::Test {
protected:
    explicit Program(const char* program = FENNIK_PROGRAM) {
        fs::create_directories(folder / "bin");
        fs::copy_file(program, folder / "bin" / "fennik");
        fs::create_directories(folder / "home");
    }

    void make_portable() { test::write_text(folder / "bin" / "portable.txt", ""); }

    // Runs the copy from elsewhere, so the working directory it sets matters.
    // Its output goes to "<output>out" and "<output>err" in the folder.
    std::string command(const std::string& arguments, const std::string& output = "") const {
        return "cd / && exec env -u XDG_DATA_HOME HOME='" + (folder / "home").string() + "' " + extra_environment +
               " " + runner + " '" + (folder / "bin" / "fennik").string() + "' " + arguments + " >'" +
               (folder / (output + "out")).string() + "' 2>'" + (folder / (output + "err")).string() + "' </dev/null";
    }
    Outcome outcome(int status, const std::string& output = "") const {
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_text(folder / (output + "out")),
                test::read_text(folder / (output + "err"))};
    }
    Outcome run(const std::string& arguments) { return outcome(std::system(command(arguments).c_str())); }

    // Starts the launcher on a private X server and, once SDL is up and a
    // while has passed, asks the program to end as a desktop does, with
    // SIGTERM. False (the test skipped) without an X server.
    bool run_launcher(const std::string& arguments, Outcome& result,
                      std::chrono::milliseconds settle = std::chrono::seconds(2)) {
        if (!start_launcher(arguments)) return false;
        // A while on the launcher: the renderer and the UI come up meanwhile.
        std::this_thread::sleep_for(settle);
        kill(launched, SIGTERM);
        result = end_launcher(std::chrono::seconds(60));
        return true;
    }

    // Starts the program on a private X server and returns once SDL is up
    // (or the program ended, or 30 s passed); false without an X server.
    bool start_launcher(const std::string& arguments) {
        if (server.display().empty()) {
            std::string reason;
            if (!server.start(reason)) return false;
            // The UI's fonts and pictures stand beside the program.
            fs::create_directory_symlink(FENNIK_ASSETS_DIR, folder / "bin" / "assets");
            extra_environment += " DISPLAY=" + server.display() + " SDL_VIDEODRIVER=x11";
        }
        const std::string line = command(arguments);
        // A run before this one left its lines: the wait below is for this one's.
        fs::remove(folder / "out");
        fs::remove(folder / "err");
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        if (posix_spawn(&launched, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        wait_for_output(sdl_line, std::chrono::seconds(30));
        return true;
    }

    // False when the limit passed or the program ended first (it is left
    // for end_launcher to collect).
    // The probe lines the program has printed so far.
    size_t probe_lines() const {
        const std::string out = test::read_text(folder / "out");
        size_t n = 0;
        for (size_t at = out.find("[probe] vi="); at != std::string::npos; at = out.find("[probe] vi=", at + 1)) n++;
        return n;
    }
    bool wait_for_output(const std::string& text, std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (test::read_text(folder / "out").find(text) == std::string::npos) {
            siginfo_t ended{};
            if (std::chrono::steady_clock::now() >= deadline ||
                (waitid(P_PID, id_t(launched), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Waits for the started program to end (killing it at the limit: status -1).
    Outcome end_launcher(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(launched, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(launched, SIGKILL);
                waitpid(launched, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return outcome(status);
    }

    // The private X server as a desktop with openbox, and the program's
    // environment on it; false with the reason when either cannot start.
    bool start_openbox_desktop(std::string& why) {
        if (!server.start(why, "1920x1080x24")) return false;
        desktop = std::make_unique<test::Desktop>(server.display());
        if (!desktop->start_openbox(why)) return false;
        fs::create_directory_symlink(FENNIK_ASSETS_DIR, folder / "bin" / "assets");
        extra_environment = "DISPLAY=" + server.display() + " SDL_VIDEODRIVER=x11 FENNIK_NO_CONTROLLER=1";
        return true;
    }

    // The program's main window on the desktop, once it is mapped (0 when
    // the program ended first or a minute passed).
    unsigned long main_window() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        unsigned long window = 0;
        while ((window = desktop->find_main_window(program_title)) == 0 && still_running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return window;
    }

    bool still_running() const {
        siginfo_t ended{};
        return !(waitid(P_PID, id_t(launched), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0);
    }

    test::TempFolder folder;
    std::string extra_environment;
    // A command the program is run under.
    std::string runner;
    rhitest::Xvfb server;
    std::unique_ptr<test::Desktop> desktop;
    pid_t launched = -1;
};

// Asks until the condition holds, the program ended or a minute passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A file with a cartridge's byte-order mark but nothing else of the game.
fs::path write_foreign_cartridge(const fs::path& path) {
    std::string bytes(0x2000, '\0');
    bytes[0] = '\x80';
    bytes[1] = '\x37';
    bytes[2] = '\x12';
    bytes[3] = '\x40';
    test::write_text(path, bytes);
    return path;
}

// A file with the game's header name and nothing else of it.
fs::path write_game_cartridge(const fs::path& path) {
    std::string bytes(0x2000, '\0');
    bytes.replace(0, 4, "\x80\x37\x12\x40");
    bytes.replace(0x20, 10, "FENNIK LNO");
    test::write_text(path, bytes);
    return path;
}

// Every command line answers in one place: the terminal, with its status.
TEST_F(Program, EachCommandLineGetsItsAnswerAndStatus) {
    make_portable();
    const fs::path rom = write_foreign_cartridge(folder / "other game.z64");
    write_game_cartridge(folder / "fennik.z64");
    test::write_text(folder / "empty.z64", "");
    test::write_text(folder / "random.bin", "GIF89a and then some bytes that are no ROM");
    fs::create_directories(folder / "roms");
    const std::string f = folder.path().string();
    const std::string refused = "[host] ";
    struct Row {
        std::string arguments;
        int status;
        std::string out_start;  // what standard output begins with
        std::string err;        // all of standard error
    } rows[] = {
        {"--help", 0, "Usage: fennik [--rom <path>] [--seconds <n>] [--forget-release]\n", ""},
        {"-h --rom nowhere.z64", 0, "Usage: fennik ", ""},
        // Options it does not know are passed over, each with a warning.
        {"--bogus --help", 0, "Usage: fennik ", "[host] ignoring the unknown option '--bogus' (--help lists the options)\n"},
        {"--rom=game.z64 --secnds --seconds 5", 1, "",
         "[host] ignoring '--rom=game.z64': --rom takes its value after a blank: --rom <path>\n"
         "[host] ignoring the unknown option '--secnds' (--help lists the options)\n" + std::string(no_rom_line)},
        {"--version", 0, "Fennik LNO: Encore 1.4.8\n", ""},
        {"--seconds abc", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not 'abc'\n"},
        {"--seconds -3", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not '-3'\n"},
        {"--seconds 5x", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not '5x'\n"},
        {"--seconds", 2, "", "[host] --seconds needs a number of seconds: --seconds <n>\n"},
        {"--rom", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--rom ''", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--seconds 2 --rom", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--game nowhere.z64", 1, "",
         "[host] ignoring the unknown option '--game' (--help lists the options)\n" + refused +
             "nowhere.z64: There is no file at this path.\n"},
        {"--rom /nonexistent/x.z64", 1, "", refused + "/nonexistent/x.z64: There is no file at this path.\n"},
        {"--rom '" + f + "/roms'", 1, "", refused + f + "/roms: This is a folder, not a ROM file.\n"},
        {"'" + f + "/empty.z64'", 1, "", refused + f + "/empty.z64: This file is empty.\n"},
        {"--rom '" + f + "/random.bin'", 1, "",
         refused + f + "/random.bin: This is not an N64 ROM: it does not start with a ROM header in any byte order.\n"},
        {"--rom '" + rom.string() + "'", 1, "",
         refused + rom.string() + ": This is an N64 ROM of another game, not Fennik's Long Night Out.\n"},
        {"'" + rom.string() + "' --seconds 2", 1, "",
         refused + rom.string() + ": This is an N64 ROM of another game, not Fennik's Long Night Out.\n"},
        {"--rom '" + f + "/fennik.z64'", 1, "",
         refused + f + "/fennik.z64: This is Fennik's Long Night Out, but neither the US (NTSC-U) release nor a hack "
                       "of it that keeps the game's code. It is 8192 bytes long, shorter than the US release's "
                       "layout (1718240 bytes at least).\n"},
        {"--seconds 5", 1, "", no_rom_line},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const Outcome result = run(row.arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err, row.err);
        if (row.out_start.empty()) {
            EXPECT_EQ(result.out.find("[host]"), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out.rfind(row.out_start, 0), 0u) << result.out;
        }
        EXPECT_FALSE(fs::exists(folder / "bin" / stored_name));
        // Questions, mistakes, refused cartridges and a start that cannot go
        // on are answered before anything is made (the data folder aside):
        // no settings, no backups.
        std::vector<std::string> made;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "bin")) {
            const std::string name = entry.path().filename().string();
            if (name != "fennik" && name != "portable.txt") made.push_back(name);
        }
        EXPECT_EQ(made, std::vector<std::string>{}) << "nothing written";
    }
    const Outcome help = run("--help");
    for (const char* part : {"--rom <path>", "--seconds <n>", "--forget-release", "--version", "portable.txt",
                             "FennikLNOEncore", "xvfb-run"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

TEST_F(Program, AnUnattendedRunNeedsAStoredCartridge) {
    make_portable();
    EXPECT_EQ(run("--seconds 2").err, no_rom_line);
    // A stored copy with no release data to check it by is not valid, and
    // it is kept, and told.
    write_foreign_cartridge(folder / "bin" / stored_name);
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "[ERROR] The stored ROM " + (folder / "bin" / stored_name).string() + " cannot be checked: "
                          "no release data is kept to check it against. It is kept, and is checked once the ROM is "
                          "given again (Load ROM in the launcher, or --rom <path>), which takes the release data "
                          "from it afresh.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(folder / "bin" / stored_name));
}

TEST_F(Program, WithoutADisplayItSaysSoAndNamesXvfbRun) {
    make_portable();
    fs::create_directory_symlink(FENNIK_ASSETS_DIR, folder / "bin" / "assets");
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    const std::string program = (folder / "bin" / "fennik").string();
    const std::string advice = "): start the program from a desktop session, or headless under xvfb-run (xvfb-run " +
                               program + ")\n";
    Outcome result = run("");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set" + advice);
    EXPECT_EQ(result.out.find("[frontend] SDL"), std::string::npos) << "before SDL is started: " << result.out;
    // A display named but not there.
    runner += " DISPLAY=:193";
    result = run("");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no display could be opened (DISPLAY=:193 cannot be reached" + advice);
    EXPECT_FALSE(fs::exists(folder / "bin" / "general.json")) << "a refused start writes nothing";
    // "--seconds 0" sets no limit: the launcher is wanted, as without it.
    result = run("--seconds 0");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no display could be opened (DISPLAY=:193 cannot be reached" + advice);
}

TEST_F(Program, WithoutALimitItOpensTheLauncherAndATerminationEndsItWithStatusZero) {
    make_portable();
    extra_environment = "FENNIK_NO_CONTROLLER=1";
    Outcome result;
    if (!run_launcher("", result)) SKIP_FOR_MISSING_NEED("no X server for the window");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find(sdl_line), 0u) << result.out;
    EXPECT_NE(result.out.find("[frontend] controller mappings: 0 added\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("not available yet"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("[frontend]"), std::string::npos) << result.err;
}

TEST_F(Program, TheTestSwitchesAreReadBeforeTheCartridgeIsLookedFor) {
    make_portable();
    extra_environment = "FENNIK_SPEED=4";
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("[testing] running 4x faster, sound muted\n", 0), 0u) << result.out;
    EXPECT_EQ(result.err, no_rom_line);
}

TEST_F(Program, TheDataFolderIsTheUsersUnlessPortableTxtStandsBesideTheProgram) {
    // Without "portable.txt": the user's data folder, created on the way.
    extra_environment = "XDG_DATA_HOME='" + (folder / "xdg").string() + "'";
    EXPECT_EQ(run(unattended).status, 1);
    EXPECT_TRUE(fs::is_directory(folder / "xdg" / "FennikLNOEncore"));

    // A relative XDG_DATA_HOME is ignored for HOME's folder.
    extra_environment = "XDG_DATA_HOME=relative";
    EXPECT_EQ(run(unattended).status, 1);
    EXPECT_TRUE(fs::is_directory(folder / "home" / ".local" / "share" / "FennikLNOEncore"));

    // With it, the program's folder: nothing is made in the user's.
    make_portable();
    extra_environment = "XDG_DATA_HOME='" + (folder / "portable-xdg").string() + "'";
    EXPECT_EQ(run(unattended).status, 1);
    EXPECT_FALSE(fs::exists(folder / "portable-xdg"));
}

TEST_F(Program, AFirstStartSavesTheSettingsAndLaterStartsKeepTheirEdits) {
    make_portable();
    extra_environment = "FENNIK_NO_CONTROLLER=1";
    Outcome result;
    if (!run_launcher("", result)) SKIP_FOR_MISSING_NEED("no X server for the window");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(test::read_text(folder / "bin" / "fennik.json").find("\"experience\": \"Modern\""), std::string::npos);
    for (const char* name : {"accessibility.json", "general.json", "graphics.json"}) {
        EXPECT_TRUE(fs::exists(folder / "bin" / name)) << name;
    }
    // A hand edit stands at the next start.
    test::write_text(folder / "bin" / "fennik.json", R"({"experience": "Custom", "photo_mode": false})");
    ASSERT_TRUE(run_launcher("", result));
    const std::string game = test::read_text(folder / "bin" / "fennik.json");
    EXPECT_NE(game.find("\"photo_mode\": false"), std::string::npos) << game;
    EXPECT_NE(game.find("\"experience\": \"Custom\""), std::string::npos) << game;

    // A damaged one is kept beside it and told, on the terminal (and in the
    // window: the message modal's own tests show it there).
    const std::string damaged = "{\"experience\": \"Cus";
    test::write_text(folder / "bin" / "fennik.json", damaged);
    ASSERT_TRUE(run_launcher("", result));
    EXPECT_EQ(test::read_text(folder / "bin" / "fennik.json.damaged"), damaged);
    for (const std::string& part : {std::string("[ERROR] fennik.json could not be read (it is not valid JSON): "),
                                    " used instead. The damaged file is kept as " +
                                        (folder / "bin" / "fennik.json.damaged").string() + ".\n"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << result.out;
    }
}

// A data folder that cannot be made ends every kind of start with one
// "[ERROR]" line naming it, why, and the way out, status 1 and no crash
// report: a file where a folder of its path should be, or a parent that
// cannot be entered (a ".local/share" a program once run with sudo left the
// superuser's, mode 700, which the player cannot enter).
TEST_F(Program, ADataFolderThatCannotBeMadeIsNamedWithTheCause) {
    std::string why;
    const std::string unprivileged = test::unprivileged_runner(why);
    const fs::path share = folder / "home" / ".local" / "share";
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string environment;
        fs::path data;
        const char* cause;
        bool as_a_player;  // run without the superuser's permission overrides
    } cases[] = {
        {"a file in the way", [&] { test::write_text(folder / "not a folder", ""); },
         "XDG_DATA_HOME='" + (folder / "not a folder").string() + "'", folder / "not a folder" / "FennikLNOEncore",
         "not a directory", false},
        {"a parent that cannot be entered",
         [&] {
             fs::create_directories(share);
             fs::permissions(share, fs::perms::none);
         },
         "", share / "FennikLNOEncore", "permission denied", true},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.as_a_player && unprivileged.empty()) {
            skipped = true;
            continue;
        }
        c.plant();
        extra_environment = c.environment;
        runner = c.as_a_player ? unprivileged : "";
        const std::string line = "[ERROR] The data folder " + c.data.string() + " cannot be made: " + c.cause +
                                 ". Set XDG_DATA_HOME to a folder you can write, or put a file portable.txt beside "
                                 "the program in a folder you can write.\n";
        for (const std::string arguments : {"", "--seconds 2", "--rom /nonexistent.z64"}) {
            SCOPED_TRACE(arguments);
            const Outcome result = run(arguments);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, line);
            EXPECT_EQ(result.out, "");
        }
    }
    if (fs::exists(share)) fs::permissions(share, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(folder / "bin" / "crash.log"));
    if (skipped) GTEST_SKIP() << why;
}

// A user with neither HOME nor XDG_DATA_HOME nor an account to take a home
// from has no data folder: the start ends with one line saying so, status 1,
// nothing made beside the program.
TEST_F(Program, AUserWithoutAnyHomeIsToldThereIsNoDataFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start the program as a user without an account";
    constexpr int stranger = 54321;
    if (::getpwuid(stranger) != nullptr) GTEST_SKIP() << "user " << stranger << " has an account here";
    fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string line = "cd / && exec env -u XDG_DATA_HOME -u HOME setpriv --reuid=" + std::to_string(stranger) +
                             " --regid=" + std::to_string(stranger) + " --clear-groups '" +
                             (folder / "bin" / "fennik").string() + "' " + unattended + " >'" +
                             (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const Outcome result = outcome(std::system(line.c_str()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no data folder: neither HOME nor XDG_DATA_HOME is usable\n");
    EXPECT_EQ(result.out, "");
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "bin")) made.push_back(entry.path().filename().string());
    EXPECT_EQ(made, (std::vector<std::string>{"fennik"})) << "nothing made";
}

// A program folder that cannot be entered (run by a user who may start the
// program but not search its folder) ends the start with one line naming it
// and why, status 1, nothing made. The program is started through a file
// descriptor opened before its folder was closed.
TEST_F(Program, AProgramFolderThatCannotBeEnteredIsNamedWithTheCause) {
    make_portable();
    std::string why;
    const std::string unprivileged = test::unprivileged_runner(why);
    if (unprivileged.empty()) GTEST_SKIP() << why;
    const fs::path bin = folder / "bin";
    // Left open, not closed on exec: the run starts the program through it.
    const int program = ::open((bin / "fennik").c_str(), O_RDONLY);
    ASSERT_GE(program, 0);
    fs::permissions(bin, fs::perms::none);
    const std::string line = "cd / && exec env -u XDG_DATA_HOME HOME='" + (folder / "home").string() + "' " +
                             unprivileged + " /proc/self/fd/" + std::to_string(program) + " --seconds 2 >'" +
                             (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const Outcome result = outcome(std::system(line.c_str()));
    ::close(program);
    fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] the program's folder " + bin.string() + " cannot be entered: Permission denied\n");
    EXPECT_EQ(result.out, "");
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"fennik", "portable.txt"})) << "nothing made";
}

TEST_F(Program, AModManagerThatCannotStartItsThreadEndsTheRunWithTheReason) {
    make_portable();
    // A default thread stack larger than the address space left: no new
    // thread can be made, while the main thread runs on. The program maps
    // about what this one does before it starts threads (under the
    // sanitizers, terabytes of shadow memory), so the limit is counted from
    // this program's.
    const uint64_t limit = test::address_space_in_use() + 4000000000ull;
    runner = "prlimit --as=" + std::to_string(limit) + " --stack=8000000000";
    const Outcome result = run(unattended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("[ERROR] The program could not start its mod settings save thread (Resource "
                               "temporarily unavailable) and cannot go on without it.",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(result.out, "");
}

// How a player answers the message the program shows without a Vulkan
// device, or what else ends the program meanwhile.
enum class Answer { ok, return_key, escape, close, terminate, killed };

const char* answer_name(Answer answer) {
    constexpr const char* names[] = {"OK", "Return", "Escape", "close", "SIGTERM", "SIGKILL"};
    return names[static_cast<int>(answer)];
}

// A player's start on a machine without a Vulkan device (the driver
// manifest names a library that is not there): the program says so, with
// what it tried, in the desktop's dialog where a window manager runs and
// zenity is installed and can show it, else in a box of its own, and every
// answer ends it with status 1, the dialog with it; a program killed
// (SIGKILL: nothing of it runs to close the dialog) leaves no dialog either:
//
// | dialog program | window manager | shown in | OK, Return, Escape, close, SIGTERM, SIGKILL |
// |---|---|---|---|
// | zenity | yes | zenity | 1, 1, 1, 1, 1, killed |
// | zenity | no | its own box | 1, 1, 1, 1, 1 |
// | none | yes | its own box | 1, 1, 1, 1, 1 |
// | none | no | its own box | 1, 1, 1, 1, 1 |
// | a zenity that cannot open the display | yes | its own box | 1, -, -, -, 1 |
// | a zenity that ends at once without a word | yes | its own box | 1, -, -, -, - |
//
// Keys go where the server sends them, the pointer away from the message:
// without a window manager the box must take the keyboard itself. The
// terminal has the message once, each of its lines tagged, every other line
// tagged too, and no source file named; no empty window stays behind the
// message. Nothing it prints names another graphics API.
TEST_F(Program, WithoutAVulkanDeviceEveryAnswerToItsMessageEndsItWithStatusOne) {
    make_portable();
    if (!fs::exists(test::needs::zenity)) SKIP_FOR_MISSING_NEED("zenity is not installed");
    test::write_text(folder / "no_device_icd.json",
                     R"({"file_format_version": "1.0.0", "ICD": {"library_path": ")" +
                         (folder / "absent" / "libvulkan_absent.so").string() + R"(", "api_version": "1.3.0"}})");
    fs::create_directories(folder / "no_programs");
    fs::create_directories(folder / "failing_zenity");
    test::write_text(folder / "failing_zenity" / "zenity",
                     "#!/bin/sh\necho '(zenity:7): Gtk-WARNING **: cannot open display: :99' >&2\nexit 1\n");
    fs::permissions(folder / "failing_zenity" / "zenity", fs::perms::owner_all);
    fs::create_directories(folder / "silent_zenity");
    test::write_text(folder / "silent_zenity" / "zenity", "#!/bin/sh\nexit 1\n");
    fs::permissions(folder / "silent_zenity" / "zenity", fs::perms::owner_all);
    fs::create_directory_symlink(FENNIK_ASSETS_DIR, folder / "bin" / "assets");
    const std::string message = "An error has been encountered on startup: Unable to initialize Vulkan.\n"
                                "No Vulkan device could be used. Tried: the Vulkan loader (libvulkan.so.1), which found "
                                "no Vulkan driver (VkResult -9).\nInstall a Vulkan driver (mesa-vulkan-drivers gives a "
                                "software one), and see \"No Vulkan device could be used\" under Troubleshooting in the "
                                "README.";
    // The terminal's form of it: each line tagged.
    std::string tried;
    std::istringstream message_lines(message);
    for (std::string line; std::getline(message_lines, line);) tried += "[ERROR] " + line + "\n";
    const std::regex other_api("D3D|Direct3D|DirectX|DXGI|Metal|OpenGL");
    const std::regex source_file("[A-Za-z0-9_/.-]+\\.(cpp|h):[0-9]+");
    const std::vector<Answer> every_answer = {Answer::ok, Answer::return_key, Answer::escape, Answer::close,
                                              Answer::terminate};
    const struct Setup {
        const char* name;
        std::string path;
        bool window_manager;
        bool in_zenity;
        std::vector<Answer> answers;
    } setups[] = {
        {"zenity", "/usr/bin:/bin", true, true,
         {Answer::ok, Answer::return_key, Answer::escape, Answer::close, Answer::terminate, Answer::killed}},
        {"zenity", "/usr/bin:/bin", false, false, every_answer},
        {"no dialog program", (folder / "no_programs").string(), true, false, every_answer},
        {"no dialog program", (folder / "no_programs").string(), false, false, every_answer},
        {"a zenity that cannot open the display", (folder / "failing_zenity").string(), true, false,
         {Answer::ok, Answer::terminate}},
        {"a zenity that ends at once without a word", (folder / "silent_zenity").string(), true, false, {Answer::ok}},
    };
    for (const Setup& setup : setups) {
        rhitest::Xvfb desktop_server;
        std::string reason;
        if (!desktop_server.start(reason, "1280x800x24")) SKIP_FOR_MISSING_NEED("no X server: " << reason);
        test::Desktop desktop(desktop_server.display());
        if (!desktop.ready()) SKIP_FOR_MISSING_NEED("no XTest on the X server for the player's keys");
        if (setup.window_manager) desktop.start_window_manager();
        extra_environment = "DISPLAY=" + desktop_server.display() + " SDL_VIDEODRIVER=x11 VK_ICD_FILENAMES='" +
                            (folder / "no_device_icd.json").string() + "' PATH='" + setup.path + "'";
        for (const Answer answer : setup.answers) {
            SCOPED_TRACE(std::string(setup.name) + (setup.window_manager ? ", a window manager, " : ", no window manager, ") +
                         answer_name(answer));
            const std::string line = command("");
            const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
            unsigned long dialog = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((dialog = desktop.find_dialog("Fennik LNO: Encore")) == 0 && waitpid(pid, nullptr, WNOHANG) == 0 &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (dialog != 0) {
                EXPECT_EQ(desktop.class_of(dialog), setup.in_zenity ? "Zenity" : "Fennik");
                // The window that could show nothing goes while the message is
                // up, at the main thread's next frame (which a loaded machine
                // may give late: the minute the message had).
                const auto hidden_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (desktop.find_main_window("Fennik LNO: Encore") != 0 && std::chrono::steady_clock::now() < hidden_by) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                EXPECT_EQ(desktop.find_main_window("Fennik LNO: Encore"), 0u) << "an empty window behind the message";
                // The toolkit takes its keys once its window is drawn.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                int x = 0, y = 0, width = 0, height = 0;
                desktop.geometry(dialog, x, y, width, height);
                desktop.move_pointer_away();
                switch (answer) {
                // Where each draws its OK button: zenity's, 50 px from the
                // right and 25 from the bottom; the box's, 56 and 29.
                case Answer::ok:
                    desktop.click(x + width - (setup.in_zenity ? 50 : 56), y + height - (setup.in_zenity ? 25 : 29));
                    break;
                case Answer::return_key: desktop.press(XK_Return); break;
                case Answer::escape: desktop.press(XK_Escape); break;
                case Answer::close: desktop.request_close(dialog); break;
                case Answer::terminate: kill(pid, SIGTERM); break;
                case Answer::killed: kill(pid, SIGKILL); break;
                }
            }
            int status = 0;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > limit) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    ADD_FAILURE() << "still running 60 s after the answer";
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            const Outcome result = outcome(status);
            const std::string terminal = result.out + result.err;
            EXPECT_NE(dialog, 0u) << "no message shown\n" << result.out << result.err;
            EXPECT_EQ(result.status, answer == Answer::killed ? -1 : 1) << result.out << result.err;
            EXPECT_NE(result.err.find(tried), std::string::npos) << result.err;
            EXPECT_EQ(terminal.find(tried), terminal.rfind(tried)) << "the message more than once: " << terminal;
            EXPECT_FALSE(std::regex_search(terminal, source_file)) << terminal;
            EXPECT_EQ(terminal.find("Exiting with exit status"), std::string::npos) << terminal;
            // Every line starts with its part's tag, the message's too.
            std::istringstream lines(terminal);
            for (std::string text; std::getline(lines, text);) {
                EXPECT_TRUE(text.empty() || text[0] == '[') << "untagged: " << text;
            }
            EXPECT_FALSE(std::regex_search(terminal, other_api)) << terminal;
            // The dialog went with the program.
            EXPECT_TRUE(eventually([&] { return desktop.find_dialog("Fennik LNO: Encore") == 0; }))
                << "the message outlived the program";
        }
    }
}

// With the Load ROM picker open under a desktop's window manager, the
// picker belongs to the window (transient for it), a click on the launcher
// beside it brings it back to the front with the keyboard, the window still
// answers the desktop (it is not "Not Responding"), and closing the window
// or SIGTERM ends the program, and its picker with it, at once.
TEST_F(Program, WhileTheRomPickerIsOpenItStaysOverTheWindowWhichAnswersAndCloseOrSigtermEndBoth) {
    make_portable();
    if (!fs::exists(test::needs::zenity)) SKIP_FOR_MISSING_NEED("zenity is not installed");
    std::string why;
    if (!start_openbox_desktop(why)) SKIP_FOR_MISSING_NEED(why);
    const std::string picker_title = "Choose the ROM of Fennik's Long Night Out";
    for (const bool by_close : {true, false}) {
        SCOPED_TRACE(by_close ? "the window closed" : "SIGTERM");
        ASSERT_TRUE(start_launcher(""));
        test::XWindow window(server.display()), picker(server.display());
        // Load ROM, once the poster's intro is skipped and the buttons are
        // in (a loaded machine's launcher may miss a click).
        bool opened = false;
        for (int tries = 0; tries < 30 && !opened; tries++) {
            if (window.find("Fennik LNO: Encore")) {
                window.press_key(XK_Return);
                window.click(1459, 630);
            }
            for (int polls = 0; polls < 40 && !(opened = picker.find(picker_title)); polls++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_TRUE(opened) << "no picker\n" << test::read_text(folder / "out") << test::read_text(folder / "err");
        const unsigned long main = desktop->find_main_window(program_title);
        unsigned long shown = 0;
        ASSERT_TRUE(eventually([&] { return (shown = desktop->find_dialog(picker_title)) != 0; }));
        // The program ties the picker once it sees it mapped, between its
        // waits on the picker's output: a moment after the desktop shows it.
        EXPECT_TRUE(eventually([&] { return desktop->transient_for(shown) == main; }))
            << "the picker is not tied to the window (transient for " << desktop->transient_for(shown) << ", the window "
            << main << ")";
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(desktop->geometry(main, left, top, width, height));
        // The player turns to the launcher (as from a task bar), then clicks
        // it beside the picker.
        desktop->activate(main);
        ASSERT_TRUE(eventually([&] { return desktop->active_window() == main; }));
        desktop->click(left + 40, top + 40);
        EXPECT_TRUE(eventually([&] { return desktop->active_window() == shown && desktop->above(shown, main); }))
            << "the picker stayed behind the launcher";
        EXPECT_TRUE(window.answers_ping(std::chrono::seconds(60))) << "the window stopped answering";
        if (by_close) {
            window.request_close();
        } else {
            kill(launched, SIGTERM);
        }
        const Outcome result = end_launcher(std::chrono::seconds(60));
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        // The picker went with it.
        bool gone = false;
        for (int polls = 0; polls < 200 && !(gone = !picker.find(picker_title)); polls++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(gone) << "the picker outlived the program";
    }
}

// Where a picture differs from another (pixels whose colour changed
// clearly): the columns and rows it spans, empty (left > right) when
// nothing did.
struct Change {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Change changed_area(const test::Picture& now, const test::Picture& before) {
    Change area;
    if (now.width != before.width || now.height != before.height) return area;
    for (uint32_t y = 0; y < now.height; y++) {
        for (uint32_t x = 0; x < now.width; x++) {
            const uint8_t* a = now.at(x, y);
            const uint8_t* b = before.at(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 60) continue;
            area = {std::min(area.left, int(x)), std::max(area.right, int(x)), std::min(area.top, int(y)),
                    std::max(area.bottom, int(y))};
        }
    }
    return area;
}

// Which choice of the Graphics tab's Window Mode row is lit (a chosen one's
// bright yellow-green, orange while it has the focus; the others are a
// darker green) in a picture of the window: 'W' Windowed, 'F' Fullscreen,
// '?' neither or both. The menus scale with the window's height, and both
// of its sizes here are 16:9.
char lit_window_mode(const test::Picture& picture) {
    const double scale = picture.height / 1080.0;
    size_t lit[2] = {0, 0};
    for (auto y = uint32_t(612 * scale); y < uint32_t(654 * scale) && y < picture.height; y++) {
        for (auto x = uint32_t(95 * scale); x < uint32_t(420 * scale) && x < picture.width; x++) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] >= 180 && p[1] >= 190 && p[2] <= 140) lit[x >= uint32_t(252 * scale)]++;
        }
    }
    if ((lit[0] == 0) == (lit[1] == 0)) return '?';
    return lit[0] != 0 ? 'W' : 'F';
}

// Rows of the Mods tab's list pane (53, 102 to 551, 761 of the 1600 x 900
// window) where the pixels on its diagonal are darker than those four
// pixels either side: a seam of the triangles of something drawn over the
// pane shows on most rows, the entries' texts and edges on a few.
int seam_rows(const test::Picture& picture) {
    const auto brightness = [&](int x, int y) {
        const uint8_t* p = picture.at(uint32_t(x), uint32_t(y));
        return p[0] + p[1] + p[2];
    };
    int rows = 0;
    for (int y = 110; y < 752; y++) {
        const int x = 53 + (y - 102) * (551 - 53) / (761 - 102);
        const int darkest = std::min({brightness(x - 1, y), brightness(x, y), brightness(x + 1, y)});
        if (brightness(x - 4, y) - darkest >= 6 && brightness(x + 4, y) - darkest >= 6) rows++;
    }
    return rows;
}

// The launcher's settings as a player meets them. The Mods tab lists ten
// mods with no line across the list, before and after a scroll. With the
// Graphics tab shown, F11 and Alt+Return each flip the window between its
// 1600 x 900 and the whole screen, every time, as the Window Mode row's
// choice applied would: the row shows it and graphics.json keeps it.
// Fullscreen chosen in the row, the tab's question on leaving it is
// answered by Space, the keyboard's A, with its focused button (Apply, once
// the arrow moved there); the first F11 after the menu closed acts too, and
// the next start opens the window as F11 left it.
TEST_F(Program, InTheLaunchersSettingsTheModsListIsWholeAndEachWindowKeyAndSpaceActInTheGraphicsTab) {
    make_portable();
    for (int i = 0; i < 10; i++) {
        const std::string id = "mod" + std::to_string(i);
        fs::create_directories(folder / "bin" / "mods" / id);
        test::write_text(folder / "bin" / "mods" / id / "mod.json",
                         R"({"game_id": "fennik", "id": ")" + id + R"(", "display_name": "Mod )" + std::to_string(i) +
                             R"(", "version": "1.0.0", "authors": ["Ann"], "minimum_recomp_version": "0.1.0"})");
    }
    std::string why;
    if (!start_openbox_desktop(why)) SKIP_FOR_MISSING_NEED(why);
    extra_environment += " FENNIK_PROBE=1";
    ASSERT_TRUE(start_launcher(""));
    unsigned long main = main_window();
    ASSERT_NE(main, 0u) << test::read_text(folder / "out") << test::read_text(folder / "err");
    ASSERT_TRUE(wait_for_output("[probe] launcher buttons enabled", std::chrono::seconds(60)));
    test::XWindow window(server.display());
    ASSERT_TRUE(window.find(program_title));
    const auto sized = [&](int expected_width, int expected_height) {
        return eventually([&] {
            int left = 0, top = 0, width = 0, height = 0;
            return desktop->geometry(main, left, top, width, height) && width == expected_width &&
                   height == expected_height;
        });
    };
    const auto stored = [&](const std::string& mode) {
        return eventually([&] {
            return test::read_text(folder / "bin" / "graphics.json").find("\"wm_option\": \"" + mode + "\"") !=
                   std::string::npos;
        });
    };
    const auto row_shows = [&](char mode) {
        char lit = '?';
        const bool shown = eventually([&] { return (lit = lit_window_mode(window.picture())) == mode; });
        if (!shown) ADD_FAILURE() << "the Window Mode row shows " << lit << ", not " << mode;
        return shown;
    };
    // Settings, then its Mods tab (a loaded machine may miss a click): the
    // first mod is chosen, its entry green.
    window.click(1459, 717);
    const auto first_entry_chosen = [&](const test::Picture& picture) {
        const uint8_t* p = picture.at(400, 140);
        return p[1] > p[0] + 25 && p[1] > p[2] + 25;
    };
    bool shown = false;
    for (int tries = 0; tries < 60 && !shown; tries++) {
        window.click(966, 78);
        for (int polls = 0; polls < 10 && !(shown = first_entry_chosen(window.picture())); polls++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(shown) << "no Mods tab";
    EXPECT_LT(seam_rows(window.picture()), 64) << "a line across the mod list";
    window.scroll(300, 500, 5);
    test::Picture scrolled;
    ASSERT_TRUE(eventually([&] { return !first_entry_chosen(scrolled = window.picture()); })) << "no scroll";
    EXPECT_LT(seam_rows(scrolled), 64) << "a line across the scrolled mod list";
    // Its Graphics tab.
    shown = false;
    for (int tries = 0; tries < 60 && !shown; tries++) {
        window.click(572, 78);
        for (int polls = 0; polls < 10 && !(shown = lit_window_mode(window.picture()) == 'W'); polls++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(shown) << "no Graphics tab";
    const struct {
        bool alt_return;
        char mode;
        int width, height;
        const char* stored;
    } presses[] = {{false, 'F', 1920, 1080, "Fullscreen"}, {true, 'W', 1600, 900, "Windowed"},
                   {false, 'F', 1920, 1080, "Fullscreen"}, {true, 'W', 1600, 900, "Windowed"}};
    int press = 0;
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(p.alt_return ? "Alt+Return" : "F11") + ", press " + std::to_string(++press));
        if (p.alt_return) {
            window.set_key(XK_Alt_L, true);
            window.press_key(XK_Return);
            window.set_key(XK_Alt_L, false);
        } else {
            window.press_key(XK_F11);
        }
        EXPECT_TRUE(sized(p.width, p.height)) << "the window did not change";
        row_shows(p.mode);
        EXPECT_TRUE(stored(p.stored)) << test::read_text(folder / "bin" / "graphics.json");
    }
    // Fullscreen chosen in the row is only staged; leaving the tab asks.
    window.click(280, 527);
    ASSERT_TRUE(row_shows('F'));
    const test::Picture staged = window.picture();
    window.press_key(XK_Escape);
    ASSERT_TRUE(eventually([&] {
        const Change question = changed_area(window.picture(), staged);
        return question.left < 700 && question.right > 900;
    })) << "no question on leaving the tab";
    window.press_key(XK_Left);
    window.press_key(XK_space);
    EXPECT_TRUE(sized(1920, 1080)) << "Space did not answer Apply";
    EXPECT_TRUE(stored("Fullscreen")) << test::read_text(folder / "bin" / "graphics.json");
    window.press_key(XK_F11);
    EXPECT_TRUE(sized(1600, 900)) << "the first F11 after the menu closed was lost";
    EXPECT_TRUE(stored("Windowed")) << test::read_text(folder / "bin" / "graphics.json");
    kill(launched, SIGTERM);
    Outcome result = end_launcher(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    ASSERT_TRUE(start_launcher(""));
    main = main_window();
    ASSERT_NE(main, 0u);
    // The window mode is set up with the renderer, before the UI's first frame.
    ASSERT_TRUE(wait_for_output("[probe] launcher buttons enabled", std::chrono::seconds(60)));
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(desktop->geometry(main, left, top, width, height));
    EXPECT_EQ(width, 1600) << "the next start opened as the row's Fullscreen, not as F11 left it";
    kill(launched, SIGTERM);
    result = end_launcher(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

class ProgramWithRelease : public Program {
protected:
    ProgramWithRelease() : Program(PROGRAM_WITH_RELEASE) {}

    // A portable program with the made-up release stored as its cartridge.
    test::SyntheticRelease store_release() {
        make_portable();
        test::SyntheticRelease release = test::make_synthetic_release();
        test::write_text(folder / "release.z64", std::string(release.image.begin(), release.image.end()));
        runner = hang_guard;
        EXPECT_EQ(run("--rom '" + (folder / "release.z64").string() + "' --seconds 1").status, 0);
        return release;
    }
    // The same without a run: the stored copy as the store writes it; the
    // image it holds.
    std::string keep_cartridge() {
        make_portable();
        const test::SyntheticRelease release = test::make_synthetic_release();
        const std::string image(release.image.begin(), release.image.end());
        test::write_text(folder / "bin" / stored_name, image);
        return image;
    }
};

TEST_F(ProgramWithRelease, ABuildThatCanCheckTellsAWrongVersionAndAMissingStoredRom) {
    make_portable();
    test::SyntheticRelease release = test::make_synthetic_release();
    release.image[0x50] ^= 1;  // the boot area: the code check fails
    std::copy_n("FENNIK LNO", 10, release.image.begin() + 0x20);
    test::write_text(folder / "hack.z64", std::string(release.image.begin(), release.image.end()));
    const Outcome hack = run("--rom '" + (folder / "hack.z64").string() + "'");
    EXPECT_EQ(hack.status, 1);
    EXPECT_EQ(hack.err, "[host] " + (folder / "hack.z64").string() +
                            ": This is Fennik's Long Night Out, but neither the US (NTSC-U) release nor a hack of it "
                            "that keeps the game's code.\n");
    const Outcome unattended_run = run("--seconds 2");
    EXPECT_EQ(unattended_run.status, 1);
    EXPECT_EQ(unattended_run.err, no_rom_line);
    // Its release data is built in: there is nothing to forget.
    const Outcome forget = run("--forget-release --seconds 2");
    EXPECT_EQ(forget.status, 2);
    EXPECT_EQ(forget.err, "[host] --forget-release has nothing to forget: this build's release data is built in\n");
}

TEST_F(ProgramWithRelease, AnAcceptedCartridgeIsStoredBigEndianAndValidAtTheNextStart) {
    make_portable();
    const test::SyntheticRelease release = test::make_synthetic_release();
    // Given in the byte-swapped order some dumps use.
    std::string swapped(release.image.begin(), release.image.end());
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    test::write_text(folder / "release.v64", swapped);

    extra_environment = "FENNIK_NO_CONTROLLER=1";
    Outcome stored;
    if (!run_launcher("--rom '" + (folder / "release.v64").string() + "'", stored)) {
        SKIP_FOR_MISSING_NEED("no X server for the window");
    }
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.out.find(sdl_line), std::string::npos) << stored.out;
    EXPECT_EQ(test::read_text(folder / "bin" / stored_name), std::string(release.image.begin(), release.image.end()));

    // The next start re-checks the stored copy and keeps it: a refused one
    // would be removed.
    runner = hang_guard;
    const Outcome again = run("--seconds 1");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(folder / "bin" / stored_name));
}

TEST_F(ProgramWithRelease, AnUnattendedRunBootsTheStoredCartridgeAndQuitsAfterItsRetraces) {
    const test::SyntheticRelease release = store_release();

    // A run that missed its retraces would end on the wall-clock limit, long
    // after this.
    runner = hang_guard;
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 0) << result.err;
    unsigned retraces = 0;
    const size_t line = result.out.find("[host] 2 seconds, ");
    ASSERT_NE(line, std::string::npos) << result.out;
    ASSERT_EQ(std::sscanf(result.out.c_str() + line, "[host] 2 seconds, %u VIs; quitting\n", &retraces), 1)
        << result.out;
    EXPECT_GE(retraces, 120u);
    EXPECT_NE(result.out.find(" VIs; quitting\n", line), std::string::npos) << result.out;

    // The game ran: its EEPROM writes of cartridge bytes reached the save file.
    const std::string save = test::read_text(folder / "bin" / "saves" / "fennik.n64.us.1.0.bin");
    ASSERT_GE(save.size(), 8u * toy::block_count);
    EXPECT_EQ(save.substr(0, 8 * toy::block_count),
              std::string(release.image.begin() + toy::cartridge_offset,
                          release.image.begin() + toy::cartridge_offset + 8 * toy::block_count));
}

TEST_F(ProgramWithRelease, TheTestHarnessAnnouncesSnapshotsAndPokesAtTheirGameTimes) {
    store_release();
    runner = hang_guard;
    // Four times as fast: the four seconds of retraces pass in about one.
    extra_environment = "FENNIK_SPEED=4 FENNIK_SNAP_AT=1.5,3 FENNIK_TEST_POKE=2:800BE9F0:1";
    const Outcome result = run("--seconds 4");
    EXPECT_EQ(result.status, 0) << result.err;
    size_t at = 0;
    for (const char* line : {"[testing] running 4x faster, sound muted\n", "[time] 1\n", "[snap] 1.5\n",
                             "[testing] poke 800BE9F0 += 1\n", "[time] 2\n", "[snap] 3\n", "[time] 4\n"}) {
        SCOPED_TRACE(line);
        at = result.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << result.out;
    }
}

TEST_F(ProgramWithRelease, ASyscallInGameCodeStopsTheProgramWithItsAddressAndCaller) {
    store_release();
    // The retraces are counted in the host's time while the toy boots: a
    // loaded machine's boot reaches the syscall seconds in, and the limit
    // must not come first.
    runner = hang_guard;
    extra_environment = "TOY_SYSCALL=1";
    const Outcome result = run("--seconds 30");
    EXPECT_EQ(result.status, 1);
    const std::string message = "The game stopped with an error (syscall at 0x80000408, called from 0x80000410).";
    EXPECT_NE(result.err.find("[extras] " + message + "\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Function recomp_syscall_handler, at file host/src/libultra_extras:"), std::string::npos)
        << "the host's stop, not the runtime's fallback: " << result.err;
    EXPECT_EQ(result.out.find("VIs; quitting"), std::string::npos) << result.out;
}

// The words that run the program as a player without the permission
// overrides does (a file without read permission then cannot be read), and
// no window: an unattended run's messages go to the terminal. Empty when
// the permission overrides cannot be given up here; `why` says so.
std::string unwindowed(const std::string& limit, std::string& why) {
    const std::string unprivileged = test::unprivileged_runner(why);
    return unprivileged.empty() ? std::string() : "env -u DISPLAY -u WAYLAND_DISPLAY timeout " + limit + " " + unprivileged;
}

// The player's cartridge is theirs: one that cannot be read is kept byte for
// byte, named with the reason, and every kind of start ends there with status
// 1 (only one read whole and refused is ever removed). Put back, it plays.
TEST_F(ProgramWithRelease, AStoredCartridgeThatCannotBeReadIsKeptAndNamed) {
    const std::string image = keep_cartridge();
    const fs::path stored = folder / "bin" / stored_name;
    std::string why;
    runner = unwindowed("25", why);
    if (runner.empty()) GTEST_SKIP() << why;
    // A folder with a file in it once ended the program with an exception;
    // an empty folder is told as it is (the store's own tests take each).
    for (test::FileFault fault : {test::FileFault::folder_with_file, test::FileFault::pipe,
                                  test::FileFault::no_read_permission, test::FileFault::read_error}) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(stored, fault, image));
        const std::string before = test::what_stands(stored);
        // The launcher's start ends as the unattended one does, before its
        // window: the first fault shows it.
        for (const char* arguments : {"--seconds 2", ""}) {
            if (*arguments == '\0' && fault != test::FileFault::folder_with_file) continue;
            SCOPED_TRACE(arguments);
            const Outcome result = run(arguments);
            EXPECT_EQ(result.status, 1);
            // A folder there would refuse the ROM given again as well.
            const std::string way_out = fault == test::FileFault::folder_with_file
                                            ? "Move that folder out of the way, then give the ROM again"
                                            : "Make it readable, or give the ROM again";
            EXPECT_EQ(result.err, "[ERROR] The stored ROM " + stored.string() + " could not be read (" +
                                      test::file_fault_clause(fault) + "). It is kept as it is. " + way_out +
                                      " with --rom <path>.\n");
            EXPECT_EQ(test::what_stands(stored), before);
        }
    }
}

// The stored cartridge passes the start's check and then cannot be read when
// Start Game loads it (a read error that passes): the window says which file
// and why, the file stays, and once the player has closed the message the
// program ends with status 1.
TEST_F(ProgramWithRelease, AStoredCartridgeThatCannotBeReadAtStartGameIsToldInTheWindowAndKept) {
    keep_cartridge();
    extra_environment = "FENNIK_NO_CONTROLLER=1";
    runner = "";
    if (!start_launcher("")) SKIP_FOR_MISSING_NEED("no X server for the window");
    const fs::path stored = folder / "bin" / stored_name;
    // The start's check has read it whole before the front end says which
    // SDL it runs on.
    ASSERT_TRUE(wait_for_output(sdl_line, std::chrono::seconds(0))) << "the front end never started";
    ASSERT_TRUE(test::plant_file_fault(stored, test::FileFault::read_error));
    test::XWindow window(server.display());
    const auto press_return = [&window] {
        window.find("Fennik LNO: Encore");
        window.press_key(XK_Return);
    };
    const std::string told = "[ERROR] Error opening stored ROM! The stored ROM " + stored.string() +
                             " could not be read (Input/output error). It is kept as it is.\n";
    // Return skips the poster's intro, then starts the game (a loaded
    // machine's launcher may miss one).
    for (int tries = 0; tries < 15 && !wait_for_output(told, std::chrono::seconds(4)); tries++) press_return();
    // OK has the focus once the message is drawn.
    for (int tries = 0; tries < 15 && wait_for_output(told, std::chrono::seconds(0)); tries++) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        press_return();
        siginfo_t ended{};
        if (waitid(P_PID, id_t(launched), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0) break;
    }
    const Outcome result = end_launcher(std::chrono::seconds(30));
    EXPECT_NE(result.out.find(told), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Exiting with exit status '1'. Function game_start_step"), std::string::npos) << result.err;
    EXPECT_EQ(test::what_stands(stored), "a link to /proc/self/mem");
}

// The player's files that cannot be read while the game plays (the
// settings, the controls, the mod list, the save file) are each named with
// the reason; the run plays on to its end, and nothing is written over any
// of them or their backups (a save made in play is not saved over a save
// file that could not be read). Over the runs each file meets every fault
// once, the settings and the save some of the time with a backup, which
// they use.
TEST_F(ProgramWithRelease, PlayersFilesThatCannotBeReadAreNamedAndKeptWhileTheGamePlays) {
    keep_cartridge();
    std::string why;
    runner = unwindowed("40", why);
    if (runner.empty()) GTEST_SKIP() << why;
    const fs::path data = folder / "bin";
    fs::create_directories(data / "saves");
    const std::string save = "saves/fennik.n64.us.1.0.bin";
    // Each file, what its backup holds (none: no backup is made for it) and
    // the line that names it, from the fault's reason and whether the
    // backup was there.
    struct PlayersFile {
        std::string name;
        std::string backup;
        std::function<std::string(const std::string& clause, const std::string& reason, bool backup)> line;
    };
    // The JSON files the program keeps: a backup of theirs is used when
    // there is one (none: the defaults).
    const auto json_file = [&](const std::string& name, const std::string& backup) {
        return PlayersFile{name, backup, [name](const std::string& clause, const std::string&, bool with_backup) {
                               return "[ERROR] " + name + " could not be read (" + clause + "): " +
                                      (with_backup ? "its backup " + name + ".bak was used instead."
                                                   : "the defaults were used instead.") + "\n";
                           }};
    };
    const std::string custom = R"({"experience": "Custom"})";
    const std::vector<PlayersFile> files = {
        json_file("fennik.json", custom),
        json_file("general.json", custom),
        json_file("graphics.json", custom),
        {save, std::string(2048, '\x5A'), [&](const std::string& clause, const std::string&, bool backup) {
             const std::string path = (data / save).string();
             return "[ERROR] The save file " + path + " could not be read (" + clause + "): the game plays on " +
                    (backup ? "from its backup " + path + ".bak" : std::string("with an empty save")) +
                    ", and saves nothing in this run, so that the file is kept as it is.\n";
         }},
        json_file("controls.json", R"({"version": 3, "profiles": [], "controllers": []})"),
        json_file("mods.json", R"({"enabled_mods": [], "mod_order": []})"),
    };
    constexpr size_t fault_count = std::size(test::all_file_faults);
    for (size_t round = 0; round < fault_count; round++) {
        SCOPED_TRACE(round);
        std::vector<std::pair<std::string, std::string>> before;
        std::vector<std::string> lines;
        for (size_t k = 0; k < files.size(); k++) {
            const test::FileFault fault = test::all_file_faults[(round + k) % fault_count];
            const fs::path path = data / files[k].name;
            const fs::path backup = recomp::backup_file_path(path);
            fs::remove_all(backup);
            const bool with_backup = !files[k].backup.empty() && (round + k) % 2 == 0;
            if (with_backup) test::write_text(backup, files[k].backup);
            ASSERT_TRUE(test::plant_file_fault(path, fault, "the player's " + files[k].name));
            before.push_back({test::what_stands(path), test::what_stands(backup)});
            lines.push_back(files[k].line(test::file_fault_clause(fault), test::file_fault_problem(fault), with_backup));
        }
        const Outcome result = run("--seconds 2");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(" VIs; quitting\n"), std::string::npos) << "played to its end: " << result.out;
        EXPECT_EQ(result.err.find("Failed to write"), std::string::npos) << result.err;
        // The start writes its presets, but the player changed nothing: no
        // word of a change that could not be saved.
        EXPECT_EQ((result.out + result.err).find("A change could not be saved"), std::string::npos) << result.out;
        for (size_t k = 0; k < files.size(); k++) {
            SCOPED_TRACE(files[k].name);
            const fs::path path = data / files[k].name;
            EXPECT_NE((result.out + result.err).find(lines[k]), std::string::npos) << lines[k] << result.out << result.err;
            EXPECT_EQ(test::what_stands(path), before[k].first);
            EXPECT_EQ(test::what_stands(recomp::backup_file_path(path)), before[k].second);
            EXPECT_FALSE(fs::exists(recomp::temp_file_path(path)));
        }
    }
}

// The game's own settings file there and unreadable (a read error), its
// backup holding the experience before the player's (Classic), decides
// nothing: no experience is applied from the backup, and the player's other
// settings files and their backups stay byte for byte; the line says what
// was kept and what the next start does. A damaged controls file and mod
// list are kept beside as ".damaged" and told, the controls' backup (the
// player's bindings) used and kept as it is.
TEST_F(ProgramWithRelease, AGameSettingsFileThatCannotBeReadDecidesNothingByItsBackupAndDamagedOnesAreKeptBeside) {
    keep_cartridge();
    std::string why;
    runner = unwindowed("40", why);
    if (runner.empty()) GTEST_SKIP() << why;
    const fs::path data = folder / "bin";
    const std::vector<std::pair<std::string, std::string>> kept_files = {
        {"fennik.json.bak", R"({"experience": "Classic"})"},
        {"graphics.json", R"({"res_option": "Auto", "ar_option": "Expand"})"},
        {"graphics.json.bak", "the player's graphics, before"},
        {"general.json", R"({"free_camera": "Off", "mouse_sensitivity": 12})"},
        {"general.json.bak", "the player's general settings, before"},
        {"accessibility.json", R"({"air_meter": false, "ledge_grab": true})"},
        {"accessibility.json.bak", "the player's accessibility settings, before"},
        {"controls.json.bak", R"({"version": 3, "profiles": [], "controllers": []})"},
    };
    for (const auto& [name, text] : kept_files) test::write_text(data / name, text);
    ASSERT_TRUE(test::plant_file_fault(data / "fennik.json", test::FileFault::read_error));
    const std::string controls = R"({"version": 3, "profiles": [{"key": "mine")";
    const std::string mods = R"({"enabled_mods": ["m)";
    test::write_text(data / "controls.json", controls);
    test::write_text(data / "mods.json", mods);

    const Outcome result = run("--seconds 1");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" VIs; quitting\n"), std::string::npos) << "played to its end: " << result.out;
    const std::string damaged = ": the defaults were used instead. The damaged file is kept as ";
    for (const std::string& line :
         {std::string("[ERROR] fennik.json could not be read (Input/output error): its backup fennik.json.bak was "
                      "used instead.\n"),
          std::string("[ERROR] No experience was applied: fennik.json, which holds the choice, could not be read, "
                      "and its backup may hold an earlier one. Your settings in graphics.json, general.json and "
                      "accessibility.json are kept as they are, and Experience is Custom for this run: the next "
                      "start that can read fennik.json applies the experience it holds.\n"),
          "[ERROR] controls.json could not be read (it is not valid JSON): its backup controls.json.bak was used "
          "instead. The damaged file is kept as " + (data / "controls.json.damaged").string() + ".\n",
          "[ERROR] mods.json could not be read (it is not valid JSON)" + damaged + (data / "mods.json.damaged").string() +
              ".\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    EXPECT_EQ(result.out.find("could not be saved"), std::string::npos) << "nothing tried over fennik.json: " << result.out;
    for (const auto& [name, text] : kept_files) EXPECT_EQ(test::what_stands(data / name), "a file: " + text) << name;
    EXPECT_EQ(test::what_stands(data / "fennik.json"), "a link to /proc/self/mem");
    EXPECT_EQ(test::what_stands(data / "controls.json.damaged"), "a file: " + controls);
    EXPECT_EQ(test::what_stands(data / "mods.json.damaged"), "a file: " + mods);
}

// Settings files written by another version or by hand, read whole: an
// experience this version does not know decides nothing (no preset over the
// other files), and values of the wrong kind or out of range take their
// defaults; each is named with its file and why, in the window and on the
// terminal, and every file and backup stays byte for byte.
TEST_F(ProgramWithRelease, SettingsValuesThisVersionCannotReadAreNamedAndChangeNoFile) {
    keep_cartridge();
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY " + hang_guard;
    const fs::path data = folder / "bin";
    const std::vector<std::pair<std::string, std::string>> kept_files = {
        {"fennik.json", R"({"experience": "Ultra", "photo_mode": false})"},
        {"fennik.json.bak", R"({"experience": "Classic"})"},
        {"graphics.json", R"({"res_option": "Auto", "ds_option": -1})"},
        {"graphics.json.bak", "the player's graphics, before"},
        {"general.json", R"({"free_camera": "Off", "mouse_sensitivity": "12"})"},
        {"general.json.bak", "the player's general settings, before"},
        {"accessibility.json", R"({"air_meter": false, "ledge_grab": true})"},
        {"accessibility.json.bak", "the player's accessibility settings, before"},
    };
    for (const auto& [name, text] : kept_files) test::write_text(data / name, text);

    const Outcome result = run("--seconds 1");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" VIs; quitting\n"), std::string::npos) << "played to its end: " << result.out;
    for (const std::string line :
         {"[ERROR] No experience was applied: \"experience\" in fennik.json could not be read (\"Ultra\" is not one "
          "of Classic, Modern, Custom). Your settings in fennik.json, graphics.json, general.json and "
          "accessibility.json are kept as they are, and Experience is Custom until you choose another.\n",
          "[ERROR] \"ds_option\" in graphics.json could not be read (-1 is not a whole number from 0 to 4294967295)"
          ": its default was used instead.\n",
          "[ERROR] \"mouse_sensitivity\" in general.json could not be read (it is \"12\", not a number): its default "
          "was used instead.\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    EXPECT_EQ((result.out + result.err).find("json.exception"), std::string::npos) << result.err;
    for (const auto& [name, text] : kept_files) EXPECT_EQ(test::what_stands(data / name), "a file: " + text) << name;
}

// One program per data folder: while one runs, a second says so and ends
// with status 1, in its window too where it would have opened one; killed,
// the first leaves nothing behind that keeps the next out. A folder where
// the stored cartridge goes ends a start the same way, naming it and the
// way out, and the ROM given again is refused for that reason. So does a
// data folder that cannot be made, its long path broken inside a box no
// wider than the screen.
TEST_F(ProgramWithRelease, AStartThatCannotGoOnSaysWhyInItsWindow) {
    const std::string image = keep_cartridge();
    test::write_text(folder / "release.z64", image);
    const fs::path data = folder / "bin";
    rhitest::Xvfb desktop_server;
    std::string reason;
    if (!desktop_server.start(reason, "1024x768x24")) SKIP_FOR_MISSING_NEED("no X server: " << reason);
    test::Desktop desktop(desktop_server.display());
    if (!desktop.ready()) SKIP_FOR_MISSING_NEED("no XTest on the X server for the player's keys");
    // A run with no display, ended by its limit at the latest.
    const auto unseen = [&](const std::string& arguments) {
        runner = "env -u DISPLAY -u WAYLAND_DISPLAY " + hang_guard;
        extra_environment = "";
        return run(arguments);
    };
    // The program a wrapper runs: the one child of the process started.
    const auto only_child = [](pid_t pid) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        children >> child;
        return child > 0 ? child : pid;
    };
    const auto still_running = [](pid_t pid) {
        siginfo_t ended{};
        return waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
    };
    // A start of the launcher: its box on the desktop (its own, as no window
    // manager runs) is answered with Return, or the program is ended with
    // SIGTERM; either ends it with status 1, the box with it.
    const auto answered_in_a_box = [&](const std::string& text, bool terminate, const std::string& environment = "") {
        extra_environment = "DISPLAY=" + desktop_server.display() + " " + environment;
        runner = hang_guard;
        const std::string line = command("");
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        unsigned long box = 0;
        for (int tries = 0; tries < 1200 && (box = desktop.find_dialog(program_title)) == 0 && still_running(pid);
             tries++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(box, 0u) << "no box shown";
        if (box != 0) {
            EXPECT_EQ(desktop.class_of(box), "Fennik");
            int x = 0, y = 0, width = 0, height = 0;
            EXPECT_TRUE(desktop.geometry(box, x, y, width, height));
            EXPECT_LE(width, 1024) << "as wide as the screen at most";
            desktop.move_pointer_away();
            if (terminate) {
                // Ended from outside as a desktop does: the program itself
                // is sent the signal, and again once its box is gone while
                // it ends (a desktop or a wrapper may repeat it).
                const pid_t program = only_child(pid);
                kill(program, SIGTERM);
                for (int tries = 0; tries < 20000 && still_running(pid); tries++) {
                    if (desktop.find_dialog(program_title) == 0) kill(program, SIGTERM);
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            }
            // It takes the keys once drawn: Return again until it has taken one.
            for (int tries = 0; tries < 30 && still_running(pid); tries++) {
                if (!terminate) desktop.press(XK_Return);
                for (int wait = 0; wait < 40 && still_running(pid); wait++) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const Outcome ended = outcome(status);
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ended.err, "[ERROR] " + text + "\n");
        EXPECT_EQ(desktop.find_dialog(program_title), 0u) << "the box went with the program";
    };

    // The first program, playing unseen; one that waits for the end of the
    // run is started straight, so that the kill below reaches it.
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY";
    const std::string first = command("--seconds 600", "first ");
    const char* argv[] = {"/bin/sh", "-c", first.c_str(), nullptr};
    pid_t playing = -1;
    ASSERT_EQ(posix_spawn(&playing, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int tries = 0; tries < 1200 && test::read_text(folder / "first out").find(sdl_line) == std::string::npos &&
                        still_running(playing);
         tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(test::read_text(folder / "first out").find(sdl_line), std::string::npos) << "the first runs";
    const std::string running = "The game is already running: another Fennik LNO: Encore uses the data folder " +
                                data.string() +
                                ". Only one can use it at a time: switch to that one, or close it and start again.";
    const Outcome second = unseen("--seconds 1");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "[ERROR] " + running + "\n");
    answered_in_a_box(running, false);
    kill(playing, SIGKILL);
    waitpid(playing, nullptr, 0);

    // A folder where the stored cartridge goes. The start that finds it has
    // passed the lock: the killed program left none behind.
    const fs::path stored = data / stored_name;
    ASSERT_TRUE(test::plant_file_fault(stored, test::FileFault::folder_with_file, "the player's"));
    const std::string before = test::what_stands(stored);
    answered_in_a_box("The stored ROM " + stored.string() + " could not be read (it is a folder). It is kept as it "
                      "is. Move that folder out of the way, then give the ROM again with --rom <path>.",
                      true);
    const std::string rom = (folder / "release.z64").string();
    const Outcome again = unseen("--rom '" + rom + "' --seconds 1");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "[host] " + rom + ": This ROM could not be kept in the data folder. It could not be "
                         "written to " + stored.string() + " (it is a folder). Move that folder out of the "
                         "way, then give the ROM again.\n");
    EXPECT_EQ(test::what_stands(stored), before);

    // A user's data folder that cannot be made (a file where a folder of its
    // long path should be).
    fs::remove(data / "portable.txt");
    const fs::path deep = folder / std::string(200, 'd') / std::string(200, 'e');
    fs::create_directories(deep);
    test::write_text(deep / "file", "");
    answered_in_a_box("The data folder " + (deep / "file" / "FennikLNOEncore").string() +
                          " cannot be made: not a directory. Set XDG_DATA_HOME to a folder you can write, or put a "
                          "file portable.txt beside the program in a folder you can write.",
                      false, "XDG_DATA_HOME='" + (deep / "file").string() + "'");
}

// A file-size limit (`ulimit -f`) below the cartridge the start keeps: the
// write that meets it fails as a write, told with its reason as any other
// (the start ends as for a cartridge that cannot be kept), not on SIGXFSZ,
// and leaves no cut copy behind.
TEST_F(ProgramWithRelease, AFileSizeLimitBelowTheStoredCartridgeFailsItsWriteAndSaysSo) {
    if (!fs::exists(test::needs::prlimit)) SKIP_FOR_MISSING_NEED("prlimit is not installed");
    make_portable();
    const test::SyntheticRelease release = test::make_synthetic_release();
    const std::string rom = (folder / "release.z64").string();
    test::write_text(rom, std::string(release.image.begin(), release.image.end()));
    constexpr size_t limit = 64 << 10;
    ASSERT_GT(release.image.size(), limit);
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY " + hang_guard + " prlimit --fsize=" + std::to_string(limit);
    const Outcome result = run("--rom '" + rom + "' --seconds 1");
    EXPECT_EQ(result.status, 1);
    const fs::path stored = folder / "bin" / stored_name;
    EXPECT_EQ(result.err, "[host] " + rom + ": This ROM could not be kept in the data folder. It could not be "
                          "written to " + stored.string() + " (File too large).\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(stored)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(recomp::temp_file_path(stored)))) << "a cut copy was left";
}

// An unattended run that draws needs a display as the launcher does, and
// says so at once without one.
TEST_F(ProgramWithRelease, AnUnattendedRunThatDrawsSaysAtOnceThatItHasNoDisplay) {
    keep_cartridge();
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + hang_guard;
    extra_environment = "TOY_DRAW_UNATTENDED=1";
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set): start the "
                          "program from a desktop session, or headless under xvfb-run (xvfb-run " +
                              (folder / "bin" / "fennik").string() + ")\n");
    EXPECT_EQ(result.out.find("[frontend] SDL"), std::string::npos) << result.out;
}

// How much of the window's top band (where the menu over play has its tabs
// and buttons) differs from the same band of another picture: the share of
// its pixels that changed.
double top_band_change(const test::Picture& now, const test::Picture& before) {
    if (now.width != before.width || now.height != before.height || now.height < 110) return 1.0;
    size_t changed = 0, count = 0;
    for (uint32_t y = 40; y < 110; y++) {
        for (uint32_t x = 0; x < now.width; x++, count++) {
            const uint8_t* a = now.at(x, y);
            const uint8_t* b = before.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    }
    return double(changed) / double(count);
}

// In play with the default settings the mouse turns the camera: the window
// holds the pointer, and SDL keeps a pointer of its own from the mouse's
// moves (the X server's moves of the player's pointer reach it as large
// ones, which send its own far from the real one). Escape opens the menu
// over play, and the first click, with no motion before it, acts on what
// lies under the pointer where the player left it: the menu's close button
// here, which closes the menu.
TEST_F(ProgramWithRelease, TheFirstClickInTheMenuOverPlayActsWhereThePointerIs) {
    keep_cartridge();
    runner = "";
    std::string why;
    if (!start_openbox_desktop(why)) SKIP_FOR_MISSING_NEED(why);
    // The probe lines (every 30 retraces) give the game's time.
    extra_environment += " FENNIK_PROBE=1";
    ASSERT_TRUE(start_launcher(""));
    const unsigned long main = main_window();
    ASSERT_NE(main, 0u) << test::read_text(folder / "out") << test::read_text(folder / "err");
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(desktop->geometry(main, left, top, width, height));
    ASSERT_EQ(width, 1600);
    desktop->point_at(left + width / 2, top + height / 2);
    // Return skips the poster's intro, then starts the game (a loaded
    // machine's launcher may miss one).
    const std::string started = "[heap] Initializing recomp heap";
    for (int tries = 0; tries < 15 && !wait_for_output(started, std::chrono::seconds(4)); tries++) {
        desktop->press(XK_Return);
    }
    ASSERT_TRUE(wait_for_output(started, std::chrono::seconds(0))) << test::read_text(folder / "out");
    // The player moves the mouse a little, and the camera takes it.
    int moves = 0;
    ASSERT_TRUE(eventually([&] {
        desktop->point_at(left + width / 2 + 20 * (moves++ % 2), top + height / 2);
        return desktop->pointer_held();
    })) << "the camera never took the mouse";
    // Where the menu will have its close button, 1517, 76 of the window.
    desktop->point_at(left + 1517, top + 76);
    test::XWindow window(server.display());
    ASSERT_TRUE(window.find(program_title));
    // That move turns the camera over the next frames, however late a loaded
    // machine draws them: the picture the closed menu must give back is the
    // one play settles on, the same across a second of the game's time.
    test::Picture play = window.picture();
    size_t next_look = probe_lines() + 2;
    ASSERT_TRUE(eventually([&] {
        if (probe_lines() < next_look) return false;
        const test::Picture now = window.picture();
        const bool settled = top_band_change(now, play) < 0.002;
        play = now;
        next_look = probe_lines() + 2;
        return settled;
    })) << "play's picture never settled after the pointer's move";
    desktop->press(XK_Escape);
    ASSERT_TRUE(eventually([&] { return top_band_change(window.picture(), play) > 0.02; })) << "no menu over play";
    desktop->click_in_place();
    double change = 1.0;
    EXPECT_TRUE(eventually([&] { return (change = top_band_change(window.picture(), play)) < 0.002; }))
        << "the click did not close the menu: it acted elsewhere (" << change * 100
        << " % of the top band differs from play's)";
    kill(launched, SIGTERM);
    const Outcome result = end_launcher(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

// A player's start with mods that cannot open, a file that is no mod and a
// texture pack whose name an old archive tool left in Latin-1, then play in
// a 4:3 window of 800 x 600 without savestates_enabled. The terminal has a
// line for each mod, under the mods' tag, each that did not open an [ERROR]
// line with its reason: a prism.json that does not parse in the words a
// broken mod.json has; every line of the terminal carries a tag. The start
// of play loads the pack by the name the list shows and writes the mod list,
// the pack in it by its escaped id. F5 in play shows that save states are off and where the marker goes,
// at the top of the window and whole: the notice, a long path and all,
// breaks into lines that keep clear of both sides of the window.
TEST_F(ProgramWithRelease, ModLinesAreTaggedAndTheSaveStateNoticeFitsANarrowWindow) {
    keep_cartridge();
    const fs::path mods = folder / "bin" / "mods";
    fs::create_directories(mods / "broken");
    test::write_text(mods / "notes.txt", "not a mod");
    test::write_text(mods / "broken" / "mod.json", R"({"id": "broken",)");
    fs::create_directories(mods / "pack");
    test::write_text(mods / "pack" / "mod.json",
                     R"({"game_id": "fennik", "id": "pack", "display_name": "Pack", "version": "1.0.0",)"
                     R"( "authors": ["Ann"], "minimum_recomp_version": "0.1.0"})");
    test::write_text(mods / "pack" / "prism.json", R"({"textures": [})");
    const test::Bytes latin1_pack = test::zip_archive({{"prism.json", test::Bytes{'{', '}'}}});
    test::write_text(mods / "Texturen f\xfcr Fennik.rtz", std::string(latin1_pack.begin(), latin1_pack.end()));
    runner = "";
    std::string why;
    if (!start_openbox_desktop(why)) SKIP_FOR_MISSING_NEED(why);
    // The probe lines (every 30 retraces) give the game's time.
    extra_environment += " FENNIK_PROBE=1";
    ASSERT_TRUE(start_launcher(""));
    const std::vector<std::string> mod_lines = {
        "[mods] Skipping non-mod notes.txt\n",
        "[mods] Opening mod broken\n",
        "[ERROR] Error opening mod " + (mods / "broken").string() +
            ": mod.json is not valid JSON at line 1, column 17: the file ends before what it opened is closed.\n",
        // The pack's Latin-1 name as a player reads it, never its raw byte.
        "[mods] Opening mod Texturen f\u00fcr Fennik\n",
        "[mods] Opening mod pack\n",
        "[ERROR] Error opening mod " + (mods / "pack").string() +
            ": prism.json is not valid JSON at line 1, column 15: '}' stands where a value belongs.\n",
    };
    for (const std::string& line : mod_lines) {
        EXPECT_TRUE(wait_for_output(line, std::chrono::seconds(30))) << line << test::read_text(folder / "out");
    }
    const unsigned long main = main_window();
    ASSERT_NE(main, 0u) << test::read_text(folder / "out") << test::read_text(folder / "err");
    test::XWindow window(server.display());
    ASSERT_TRUE(window.find(program_title));
    window.resize(800, 600);
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(eventually([&] {
        return desktop->geometry(main, left, top, width, height) && width == 800 && height == 600;
    })) << width << " x " << height;
    // Return skips the poster's intro, then starts the game (a loaded
    // machine's launcher may miss one).
    const std::string started = "[heap] Initializing recomp heap";
    for (int tries = 0; tries < 15 && !wait_for_output(started, std::chrono::seconds(4)); tries++) {
        desktop->press(XK_Return);
    }
    ASSERT_TRUE(wait_for_output(started, std::chrono::seconds(0))) << test::read_text(folder / "out");
    // Loaded by the name the list shows, as it was opened.
    EXPECT_TRUE(wait_for_output("[mods] Loading mod Texturen f\u00fcr Fennik\n", std::chrono::seconds(30)))
        << test::read_text(folder / "out");
    const auto listed = [&] {
        return test::read_text(folder / "bin" / "mods.json").find("\"Texturen f%FCr Fennik\"") != std::string::npos;
    };
    EXPECT_TRUE(eventually(listed)) << test::read_text(folder / "bin" / "mods.json") << test::read_text(folder / "err");
    // The picture of play, once it holds still across a second of the
    // game's time (two looks back to back can both be the launcher's last
    // picture, which play then replaces), then F5 until the notice is up (it
    // stays a few seconds, and a loaded machine may draw late).
    test::Picture play = window.picture();
    size_t next_look = probe_lines() + 2;
    ASSERT_TRUE(eventually([&] {
        if (probe_lines() < next_look) return false;
        const test::Picture now = window.picture();
        const bool still = changed_area(now, play).right < 0;
        play = now;
        next_look = probe_lines() + 2;
        return still;
    })) << "play never held still";
    Change notice;
    ASSERT_TRUE(eventually([&] {
        desktop->press(XK_F5);
        notice = changed_area(window.picture(), play);
        return notice.right >= 0;
    })) << "no notice";
    EXPECT_GE(notice.left, 8) << "cut at the left";
    EXPECT_LE(notice.right, 800 - 8) << "cut at the right";
    EXPECT_LT(notice.bottom, 300) << "the notice is at the top";
    kill(launched, SIGTERM);
    const Outcome result = end_launcher(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string& line : mod_lines) {
        EXPECT_EQ(result.out.find(line), result.out.rfind(line)) << "more than once: " << line;
    }
    std::istringstream lines(result.out);
    for (std::string text; std::getline(lines, text);) {
        EXPECT_TRUE(text.empty() || text[0] == '[') << "untagged: " << text;
    }
}

// The program as shipped: it carries no release data, so the first cartridge
// it is given is examined as the release, and every later one is checked
// against what it kept of it.
class ShippedProgram : public Program {
protected:
    // A scratch data folder of the user's kind, apart from the program.
    ShippedProgram() { extra_environment = "XDG_DATA_HOME='" + (folder / "xdg").string() + "' FENNIK_NO_CONTROLLER=1"; }

    fs::path data() const { return folder / "xdg" / "FennikLNOEncore"; }
    fs::path stored() const { return data() / stored_name; }
    fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        test::write_text(folder / name, std::string(bytes.begin(), bytes.end()));
        return folder / name;
    }
    std::string rom(const fs::path& path) const { return "--rom '" + path.string() + "'"; }
    // The data folder's release data, as the program would have kept it.
    void keep(const fennik::ReleaseProfile& profile) {
        fs::create_directories(data());
        ASSERT_TRUE(fennik::write_release_file(data() / "release.json", profile));
    }
    std::string refusal(const fs::path& path, const std::string& reason) const {
        return "[host] " + path.string() + ": This is Fennik's Long Night Out, but neither the US (NTSC-U) release "
               "nor a hack of it that keeps the game's code." + (reason.empty() ? "" : " " + reason) + "\n";
    }
    std::string hint() const {
        return "The release data in use was taken from the first ROM given (" + (data() / "release.json").string() +
               "); fennik --forget-release starts over.";
    }
};

constexpr const char* recognised =
    "Accepted as the US release by its layout and code (this program carries no copy of the release to compare it "
    "with byte for byte).";

const std::vector<fennik::RoutineExtent>& game_routines() {
    static const std::vector<fennik::RoutineExtent> routines = fennik::game_routine_extents();
    return routines;
}

// A release laid out as the real one; `change` makes it something else.
test::SyntheticRelease shaped_release(std::function<void(test::ReleaseShape&)> change = nullptr) {
    test::ReleaseShape shape = test::release_shape(game_routines());
    if (change) change(shape);
    return test::make_synthetic_release(shape);
}

std::vector<uint8_t> swapped_halves(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// What the program keeps of a release: its five values.
void expect_kept(const fs::path& path, const fennik::ReleaseProfile& expected) {
    std::string error;
    const std::shared_ptr<fennik::ReleaseProfile> kept = fennik::read_release_file(path, error);
    ASSERT_NE(kept, nullptr) << error;
    EXPECT_EQ(test::release_constants(*kept), test::release_constants(expected));
}

// `fennik --rom cart.z64` in a scratch data folder: the test cartridge, laid
// out as the release, given byte-swapped as some dumps are, is recognised,
// its data kept and the cartridge stored; the next start knows it by its
// digest and a hack of it as modified; with the data kept, the start's check
// of the stored copy removes one changed since, and says so.
TEST_F(ShippedProgram, TheFirstCartridgeIsExaminedAsTheReleaseAndLaterOnesAreCheckedAgainstIt) {
    const test::TestCartridge& cart = test::test_cartridge();
    const fs::path swapped = write("cart.v64", swapped_halves(cart.image));
    Outcome first;
    if (!run_launcher(rom(swapped), first, std::chrono::milliseconds(500))) SKIP_FOR_MISSING_NEED("no X server for the window");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("[host] " + swapped.string() + ": " + recognised + "\n"), std::string::npos) << first.out;
    expect_kept(data() / "release.json", *cart.profile);
    EXPECT_TRUE(test::read_text(stored()) == std::string(cart.image.begin(), cart.image.end())) << "stored big-endian";

    const fs::path same = write("cart.z64", cart.image);
    const auto block = [&cart](const std::string& name) {
        return std::find_if(cart.blocks.begin(), cart.blocks.end(), [&](const test::CartBlock& b) { return b.name == name; })
            ->offset;
    };
    std::vector<uint8_t> hack_bytes = cart.image;
    hack_bytes[block("glyph set 0") + 1] ^= 1;
    const fs::path hack = write("hack.z64", hack_bytes);
    const std::pair<fs::path, std::string> later[] = {
        {same, "Accepted as the US release, which it matches byte for byte."},
        {hack, "Accepted as a hack of the US release that keeps its code (ROM: Modified)."},
    };
    for (const auto& [path, note] : later) {
        SCOPED_TRACE(path.string());
        Outcome again;
        ASSERT_TRUE(run_launcher(rom(path), again, std::chrono::milliseconds(500)));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.out.find("[host] " + path.string() + ": " + note + "\n"), std::string::npos) << again.out;
        expect_kept(data() / "release.json", *cart.profile);
    }
    EXPECT_TRUE(test::read_text(stored()) == std::string(hack_bytes.begin(), hack_bytes.end()));

    // A stored copy whose code changed since, read whole, is refused by the
    // start's check and removed, and the line says so; the data stays.
    std::vector<uint8_t> broken = cart.image;
    broken[block("code pages") + 64] ^= 0xFF;
    test::write_text(stored(), std::string(broken.begin(), broken.end()));
    const Outcome unattended_run = run("--seconds 2");
    EXPECT_EQ(unattended_run.status, 1);
    EXPECT_EQ(unattended_run.err, "[host] The stored ROM " + stored().string() +
                                      " is no longer Fennik's Long Night Out (it does not pass the ROM check), so it "
                                      "was removed.\n" + no_rom_line);
    EXPECT_FALSE(fs::exists(stored()));
    EXPECT_TRUE(fs::exists(data() / "release.json"));
}

// Every refusal ends the run with status 1 and one sentence that says why,
// and keeps nothing: at first sight, what the examination found; once the
// release is known, the check against it, with the way to start over.
TEST_F(ShippedProgram, EachRefusalSaysWhyAndKeepsNothing) {
    const test::SyntheticRelease& release = [] () -> const test::SyntheticRelease& {
        static const test::SyntheticRelease built = shaped_release();
        return built;
    }();
    const auto code_index = [](uint32_t offset) { return (offset - 0x2D4B0) / 4; };
    char shifted_word[16];
    std::snprintf(shifted_word, sizeof shifted_word, "0x%08X", release.profile->game_code.words[code_index(0x45B70) - 1]);
    std::vector<uint8_t> moved_ends = release.image;
    size_t moved = 0;
    for (const fennik::RoutineExtent& r : game_routines()) {
        if (r.vram < 0x16000000 || r.size < 8 || moved == 4) continue;
        const uint64_t end = 0x19EA88 + (r.vram - 0x16000000) + r.size;
        std::swap_ranges(moved_ends.begin() + end - 8, moved_ends.begin() + end - 4, moved_ends.begin() + end - 4);
        moved++;
    }
    std::vector<uint8_t> broken_stream = release.image;
    broken_stream[release.chunk_starts[300] + 8] ^= 0xFF;
    std::vector<uint8_t> truncated = release.image;
    truncated.resize(1 << 20);
    // The first half of a whole dump: all its code, none of its asset tree.
    std::vector<uint8_t> first_half = release.image;
    first_half.resize(release.image.size() / 2);
    char cut_off[200];
    std::snprintf(cut_off, sizeof cut_off,
                  "It is %zu bytes long, but its asset tree reaches to byte %llu: the dump is incomplete (cut off "
                  "before its end). Dump the whole cartridge again.",
                  first_half.size(), (unsigned long long)fennik::release_layout::asset_root + 8);
    std::vector<uint8_t> overlay_word = release.image;
    overlay_word[0x19EA88 + 0x200] ^= 4;
    std::vector<uint8_t> boot_byte = release.image;
    boot_byte[0x2000] ^= 1;
    const std::string no_key =
        "Its compressed code does not unpack, with any key of its page table, to the 2072880 bytes of the US "
        "release's code.";

    const fs::path other_game = write_foreign_cartridge(folder / "other game.z64");
    struct Row {
        const char* what;
        bool release_kept;
        std::vector<uint8_t> bytes;  // empty: the other game's file
        std::string reason;          // after the sentence of a wrong version
    } rows[] = {
        {"another game's header", false, {}, ""},
        {"a chunk table no key proves", false, broken_stream, no_key},
        {"chunks that inflate 4 bytes short", false, shaped_release([](test::ReleaseShape& s) { s.missing_bytes = 4; }).image,
         no_key},
        {"code shifted by one word", false,
         shaped_release([](test::ReleaseShape& s) {
             s.change_code = [](fennik::ReleaseProfile& p) {
                 std::rotate(p.game_code.words.rbegin(), p.game_code.words.rbegin() + 1, p.game_code.words.rend());
             };
         }).image,
         std::string("Its game code holds ") + shifted_word + " at 0x45B70, where the US release has 0x02800008."},
        {"one of the patch rows' words changed", false,
         shaped_release([&](test::ReleaseShape& s) {
             s.change_code = [&](fennik::ReleaseProfile& p) { p.game_code.words[code_index(0xD1404)] = 0x03600008; };
         }).image,
         "Its game code holds 0x03600008 at 0xD1404, where the US release has 0x03E00008."},
        {"routine ends moved", false, moved_ends,
         "Only 32 of the 36 routines of its fatal-error overlay end where the game's function tables put them (90% "
         "must)."},
        {"a truncated image", false, truncated,
         "It is 1048576 bytes long, shorter than the US release's layout (1718240 bytes at least)."},
        {"the first half of the dump", false, first_half, cut_off},
        {"the first half, the release known", true, first_half, cut_off},
        {"an overlay word changed", true, overlay_word, hint()},
        {"a boot-area byte changed", true, boot_byte, hint()},
        {"a code word changed", true,
         shaped_release([](test::ReleaseShape& s) {
             s.change_code = [](fennik::ReleaseProfile& p) { p.game_code.words[4000] ^= 0x100; };
         }).image,
         hint()},
        {"another release laid out as this one", true,
         shaped_release([](test::ReleaseShape& s) { s.chunk_key = 0x0BADF00D; s.page_period = 32; }).image, hint()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(data());
        if (row.release_kept) keep(*release.profile);
        const fs::path path = row.bytes.empty() ? other_game : write("candidate.z64", row.bytes);
        const Outcome result = run(rom(path));
        EXPECT_EQ(result.status, 1);
        if (row.bytes.empty()) {
            EXPECT_EQ(result.err, "[host] " + path.string() +
                                      ": This is an N64 ROM of another game, not Fennik's Long Night Out.\n");
        } else {
            EXPECT_EQ(result.err, refusal(path, row.reason));
        }
        EXPECT_FALSE(fs::exists(stored()));
        EXPECT_EQ(fs::exists(data() / "release.json"), row.release_kept);
    }
}

TEST_F(ShippedProgram, ForgettingTheReleaseStartsOverWhereItWasLearnt) {
    const test::SyntheticRelease release = shaped_release();
    keep(*release.profile);
    test::write_text(stored(), std::string(release.image.begin(), release.image.end()));
    const std::vector<uint8_t> changed_row = shaped_release([](test::ReleaseShape& s) {
        s.change_code = [](fennik::ReleaseProfile& p) { p.game_code.words[(0xD9738 - 0x2D4B0) / 4] = 0; };
    }).image;
    const fs::path path = write("changed.z64", changed_row);

    // Examined afresh: the reason is the examination's, not the check's.
    Outcome result = run("--forget-release " + rom(path));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "[host] forgot the release data kept in " + (data() / "release.json").string() +
                              ": the next ROM chosen is examined afresh (the stored ROM stays)\n");
    EXPECT_EQ(result.err,
              refusal(path, "Its game code holds 0x00000000 at 0xD9738, where the US release has 0x01000008."));
    EXPECT_FALSE(fs::exists(data() / "release.json"));
    EXPECT_TRUE(fs::exists(stored())) << "the stored ROM stays";
    // Without the data the stored copy waits, kept, unchecked and told.
    result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "[ERROR] The stored ROM " + stored().string() + " cannot be checked: no release data is kept "
                          "to check it against. It is kept, and is checked once the ROM is given again (Load ROM in "
                          "the launcher, or --rom <path>), which takes the release data from it afresh.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(stored()));

    // Data a packager put beside the program cannot be forgotten: the line
    // says where it is, and nothing is made.
    fennik::ReleaseProfile constants = *release.profile;
    constants.game_code = constants.overlay_code = {};
    ASSERT_TRUE(fennik::write_release_file(folder / "bin" / "release.json", constants));
    fs::remove_all(data());
    result = run("--forget-release");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "[host] --forget-release has nothing to forget: this build's release data is in " +
                              (folder / "bin" / "release.json").string() + "\n");
    EXPECT_FALSE(fs::exists(data()));
}

// Release data the program kept that cannot be read (the file, or its
// backup when the file is missing) is named with the reason, not taken for
// a missing cartridge: the start ends with status 1 before anything is
// checked, and the file and the stored cartridge are kept as they are.
TEST_F(ShippedProgram, KeptReleaseDataThatCannotBeReadIsNamedAndKept) {
    const test::SyntheticRelease release = shaped_release();
    keep(*release.profile);
    test::write_text(stored(), std::string(release.image.begin(), release.image.end()));
    const fs::path kept = data() / "release.json";
    const std::string text = test::read_text(kept);
    std::string why;
    runner = unwindowed("25", why);
    if (runner.empty()) GTEST_SKIP() << why;
    const std::pair<test::FileFault, bool> rows[] = {
        {test::FileFault::folder_with_file, false}, {test::FileFault::pipe, false},
        {test::FileFault::no_read_permission, false}, {test::FileFault::read_error, false},
        {test::FileFault::folder, true},
    };
    for (const auto& [fault, backup] : rows) {
        SCOPED_TRACE(std::string(test::file_fault_name(fault)) + (backup ? " (the backup, the file missing)" : ""));
        fs::remove_all(kept);
        fs::remove_all(recomp::backup_file_path(kept));
        const fs::path faulty = backup ? recomp::backup_file_path(kept) : kept;
        ASSERT_TRUE(test::plant_file_fault(faulty, fault, text));
        const std::string before = test::what_stands(faulty);
        const Outcome result = run("--seconds 2");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "[ERROR] The release data " + faulty.string() + " cannot be read (" +
                                  test::file_fault_clause(fault) +
                                  "): it is kept as it is, and the stored ROM cannot be checked without it. Make "
                                  "it readable, or start over with --forget-release.\n");
        EXPECT_EQ(test::what_stands(faulty), before);
        EXPECT_EQ(test::read_text(stored()), std::string(release.image.begin(), release.image.end()));
    }
}

// A read error that passes is told as what it is, with the file it struck,
// by the read that met it: the kept release data, or the stored cartridge as
// the start's check reads it (its code is taken from that read, never from
// one of its own). The start ends with status 1, and both files stay.
TEST_F(ShippedProgram, AReadErrorThatPassesIsToldWithTheFileItStruck) {
    const test::SyntheticRelease release = shaped_release();
    keep(*release.profile);
    const std::string image(release.image.begin(), release.image.end());
    test::write_text(stored(), image);
    const fs::path kept = data() / "release.json";
    const std::string constants = test::read_text(kept);
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY " + hang_guard;
    const std::pair<fs::path, std::string> rows[] = {
        {kept, "[ERROR] The release data " + kept.string() + " cannot be read (Operation not permitted): it is kept "
               "as it is, and the stored ROM cannot be checked without it. Make it readable, or start over with "
               "--forget-release.\n"},
        {stored(), "[ERROR] The stored ROM " + stored().string() + " could not be read (Operation not permitted). It "
                   "is kept as it is. Make it readable, or give the ROM again with --rom <path>.\n"},
    };
    for (const auto& [path, line] : rows) {
        SCOPED_TRACE(path.filename().string());
        Outcome result;
        {
            test::PassingReadError fault(path);
            std::string why;
            if (!fault.ready(why)) GTEST_SKIP() << why;
            result = run("--seconds 2");
            EXPECT_EQ(fault.refused(), 1);
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, line);
        EXPECT_EQ(test::what_stands(kept), "a file: " + constants);
        EXPECT_TRUE(test::read_text(stored()) == image) << "the stored ROM is kept";
        EXPECT_FALSE(fs::exists(recomp::backup_file_path(kept)));
    }
}

// Kept release data that is damaged (not JSON) is named as damaged, not
// taken for no cartridge: on the terminal of an unattended start (status 1,
// no word of a missing ROM) and in the window of the launcher's, with what
// it means for the stored cartridge, which stays byte for byte. The start
// after it, which finds no release data, still says that the cartridge is
// stored and how to have it checked, in the window too. The damaged bytes
// are kept as "release.json.damaged"; the cartridge given again teaches the
// release afresh, and they never become the backup.
TEST_F(ShippedProgram, DamagedKeptReleaseDataIsNamedAndKeptAsideNeverAsTheBackup) {
    const test::TestCartridge& cart = test::test_cartridge();
    keep(*cart.profile);
    test::write_text(stored(), std::string(cart.image.begin(), cart.image.end()));
    const fs::path kept = data() / "release.json";
    const std::string damaged = R"({"boot_crc": "0x00)";
    test::write_text(kept, damaged);
    const std::string told = "[ERROR] The release data " + kept.string() + " is damaged (is not JSON): it is kept as " +
                             kept.string() + ".damaged. The stored ROM " + stored().string() + " is kept, and cannot "
                             "be checked until the ROM is given again (Load ROM in the launcher, or --rom <path>), "
                             "which takes the release data from it afresh.\n";
    runner = "env -u DISPLAY -u WAYLAND_DISPLAY " + hang_guard;
    const Outcome unattended_run = run("--seconds 2");
    runner = "";
    EXPECT_EQ(unattended_run.status, 1);
    EXPECT_EQ(unattended_run.out, told);
    EXPECT_EQ(unattended_run.err, "");
    EXPECT_EQ(test::what_stands(kept), "nothing");
    EXPECT_EQ(test::what_stands(kept.string() + ".damaged"), "a file: " + damaged);
    EXPECT_EQ(test::what_stands(recomp::backup_file_path(kept)), "nothing");
    EXPECT_TRUE(test::read_text(stored()) == std::string(cart.image.begin(), cart.image.end())) << "the stored ROM stays";

    // The next start, the launcher's: no release data now, the cartridge
    // still stored and told as such, nothing changed.
    const std::string waits = "[ERROR] The stored ROM " + stored().string() + " cannot be checked: no release data "
                              "is kept to check it against. It is kept, and is checked once the ROM is given again "
                              "(Load ROM in the launcher, or --rom <path>), which takes the release data from it "
                              "afresh.\n";
    Outcome next;
    if (!run_launcher("", next, std::chrono::milliseconds(500))) SKIP_FOR_MISSING_NEED("no X server for the window");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find(waits), std::string::npos) << next.out;
    EXPECT_EQ((next.out + next.err).find("no ROM yet"), std::string::npos) << next.err;
    EXPECT_EQ(test::what_stands(kept), "nothing");
    EXPECT_EQ(test::what_stands(kept.string() + ".damaged"), "a file: " + damaged);
    EXPECT_TRUE(test::read_text(stored()) == std::string(cart.image.begin(), cart.image.end())) << "the stored ROM stays";

    // The launcher's start (the damage again, the cartridge given with it):
    // the window is told the same, and the release is learnt afresh.
    test::write_text(kept, damaged);
    fs::remove(kept.string() + ".damaged");
    const fs::path given = write("cart.z64", cart.image);
    Outcome windowed;
    if (!run_launcher(rom(given), windowed, std::chrono::milliseconds(500))) SKIP_FOR_MISSING_NEED("no X server for the window");
    EXPECT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_NE(windowed.out.find(told), std::string::npos) << windowed.out;
    EXPECT_NE(windowed.out.find("[host] " + given.string() + ": " + recognised + "\n"), std::string::npos) << windowed.out;
    expect_kept(kept, *cart.profile);
    EXPECT_EQ(test::what_stands(kept.string() + ".damaged"), "a file: " + damaged);
    EXPECT_EQ(test::what_stands(recomp::backup_file_path(kept)), "nothing") << "the damaged bytes are no backup";
}

// A packager's file beside the program is the release data: a cartridge is
// checked against it, nothing is learnt and nothing kept; one that cannot
// be read is passed over with a line, and the cartridge examined instead.
TEST_F(ShippedProgram, APackagersReleaseFileIsUsedAndABrokenOneIsPassedOver) {
    const test::SyntheticRelease release = shaped_release();
    fennik::ReleaseProfile constants = *release.profile;
    constants.game_code = constants.overlay_code = {};
    const fs::path packaged = folder / "bin" / "release.json";
    ASSERT_TRUE(fennik::write_release_file(packaged, constants));
    const fs::path other = write("other.z64", shaped_release([](test::ReleaseShape& s) { s.chunk_key = 0x0BADF00D; }).image);
    Outcome result = run(rom(other));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refusal(other, ""));
    EXPECT_FALSE(fs::exists(data() / "release.json"));

    test::write_text(packaged, "{\"digest\": 12}");
    result = run(rom(write("short.z64", std::vector<uint8_t>(release.image.begin(), release.image.begin() + 0x100000))));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] " + packaged.string() + " is not release data (no text \"boot_crc\"): it is passed "
                          "over\n" + refusal(folder / "short.z64", "It is 1048576 bytes long, shorter than the US "
                                                                  "release's layout (1718240 bytes at least)."));
}

} // namespace
