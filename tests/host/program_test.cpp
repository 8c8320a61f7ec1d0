// The program as users start it: a copy of the binary in a fresh folder, its
// data folder chosen by "portable.txt" or the user's data folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/address_space.h"
#include "support/temp_folder.h"
#include "synthetic_release.h"
#include "toy_boot.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* no_rom_line =
    "[host] --seconds needs a stored ROM, and this build accepts none: it was built without the release data\n";
constexpr const char* no_rom_yet_line = "[host] no ROM yet: run once with --rom <path>\n";
constexpr const char* sdl_line = "[frontend] SDL 2.";
constexpr const char* stored_name = "fennik.n64.us.1.0.z64";
// Without a stored cartridge such a run ends before the runtime starts, after
// the data folder and the settings are made.
constexpr const char* unattended = "--seconds 2";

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
    std::string command(const std::string& arguments) const {
        return "cd / && exec env -u XDG_DATA_HOME HOME='" + (folder / "home").string() + "' " + extra_environment +
               " " + runner + " '" + (folder / "bin" / "fennik").string() + "' " + arguments + " >'" +
               (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    }
    Outcome outcome(int status) const {
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_text(folder / "out"),
                test::read_text(folder / "err")};
    }
    Outcome run(const std::string& arguments) { return outcome(std::system(command(arguments).c_str())); }

    // Starts the launcher on a private X server and, once SDL is up, asks
    // the program to end as a desktop does, with SIGTERM. False (the test
    // skipped) without an X server.
    bool run_launcher(const std::string& arguments, Outcome& result) {
        std::string reason;
        if (!server.start(reason)) return false;
        // The UI's fonts and pictures stand beside the program.
        fs::create_directory_symlink(FENNIK_ASSETS_DIR, folder / "bin" / "assets");
        extra_environment += " DISPLAY=" + server.display() + " SDL_VIDEODRIVER=x11";
        const std::string line = command(arguments);
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (test::read_text(folder / "out").find(sdl_line) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A while on the launcher: the renderer and the UI come up meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        result = outcome(status);
        return true;
    }

    test::TempFolder folder;
    std::string extra_environment;
    // A command the program is run under.
    std::string runner;
    rhitest::Xvfb server;
};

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

// A file with the game's header name, in a build that cannot check it.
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
        {"--help", 0, "Usage: fennik [--rom <path>] [--seconds <n>]\n", ""},
        {"-h --rom nowhere.z64", 0, "Usage: fennik ", ""},
        {"--bogus --help", 0, "Usage: fennik ", ""},  // options it does not know are passed over
        {"--version", 0, "Fennik LNO: Encore 1.4.8\n", ""},
        {"--seconds abc", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not 'abc'\n"},
        {"--seconds -3", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not '-3'\n"},
        {"--seconds 5x", 2, "", "[host] --seconds takes a whole number of seconds (0 or more), not '5x'\n"},
        {"--seconds", 2, "", "[host] --seconds needs a number of seconds: --seconds <n>\n"},
        {"--rom", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--rom ''", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--seconds 2 --rom", 2, "", "[host] --rom needs the path of a ROM file: --rom <path>\n"},
        {"--game nowhere.z64", 1, "", refused + "nowhere.z64: There is no file at this path.\n"},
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
         refused + f + "/fennik.z64: This build cannot check ROMs of Fennik's Long Night Out: it was built without "
                       "the release data, so it accepts none.\n"},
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
        // Questions, mistakes and refused cartridges are answered before
        // anything is made (the data folder aside); the unattended run that
        // finds no cartridge has made the settings, and no backup equals
        // its file.
        std::vector<std::string> made;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "bin")) {
            const std::string name = entry.path().filename().string();
            if (name != "fennik" && name != "portable.txt") made.push_back(name);
        }
        if (row.err != no_rom_line) {
            EXPECT_EQ(made, std::vector<std::string>{}) << "nothing written";
            continue;
        }
        EXPECT_TRUE(fs::exists(folder / "bin" / "general.json"));
        for (const std::string& name : made) {
            if (fs::path(name).extension() != ".bak") continue;
            const fs::path backup = folder / "bin" / name;
            EXPECT_NE(test::read_text(backup), test::read_text(fs::path(backup).replace_extension())) << name;
        }
    }
    const Outcome help = run("--help");
    for (const char* part : {"--rom <path>", "--seconds <n>", "--version", "portable.txt", "FennikLNOEncore",
                             "xvfb-run"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

TEST_F(Program, AnUnattendedRunNeedsAStoredCartridge) {
    make_portable();
    EXPECT_EQ(run("--seconds 2").err, no_rom_line);
    // A stored copy this build cannot check is not valid, and it is kept.
    write_foreign_cartridge(folder / "bin" / stored_name);
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, no_rom_line);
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
    EXPECT_TRUE(fs::exists(folder / "bin" / "general.json")) << "the settings were made on the way";
    // "--seconds 0" sets no limit: the launcher is wanted, as without it.
    result = run("--seconds 0");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "[host] no display could be opened (DISPLAY=:193 cannot be reached" + advice);
}

TEST_F(Program, WithoutALimitItOpensTheLauncherAndATerminationEndsItWithStatusZero) {
    make_portable();
    extra_environment = "FENNIK_NO_CONTROLLER=1";
    Outcome result;
    if (!run_launcher("", result)) GTEST_SKIP() << "no X server for the window";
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
    ASSERT_EQ(run(unattended).status, 1);
    EXPECT_NE(test::read_text(folder / "bin" / "fennik.json").find("\"experience\": \"Modern\""), std::string::npos);
    for (const char* name : {"accessibility.json", "general.json", "graphics.json"}) {
        EXPECT_TRUE(fs::exists(folder / "bin" / name)) << name;
    }
    // A hand edit stands at the next start.
    test::write_text(folder / "bin" / "fennik.json", R"({"experience": "Custom", "photo_mode": false})");
    ASSERT_EQ(run(unattended).status, 1);
    const std::string game = test::read_text(folder / "bin" / "fennik.json");
    EXPECT_NE(game.find("\"photo_mode\": false"), std::string::npos) << game;
    EXPECT_NE(game.find("\"experience\": \"Custom\""), std::string::npos) << game;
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
    EXPECT_EQ(result.err.rfind("[host] the mod manager cannot start: ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
}

class ProgramWithRelease : public Program {
protected:
    ProgramWithRelease() : Program(PROGRAM_WITH_RELEASE) {}

    // A portable program with the made-up release stored as its cartridge.
    test::SyntheticRelease store_release() {
        make_portable();
        test::SyntheticRelease release = test::make_synthetic_release();
        test::write_text(folder / "release.z64", std::string(release.image.begin(), release.image.end()));
        runner = "timeout 25";
        EXPECT_EQ(run("--rom '" + (folder / "release.z64").string() + "' --seconds 1").status, 0);
        return release;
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
    EXPECT_EQ(unattended_run.err, no_rom_yet_line);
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
        GTEST_SKIP() << "no X server for the window";
    }
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.out.find(sdl_line), std::string::npos) << stored.out;
    EXPECT_EQ(test::read_text(folder / "bin" / stored_name), std::string(release.image.begin(), release.image.end()));

    // The next start re-checks the stored copy and keeps it: a refused one
    // would be removed.
    runner = "timeout 25";
    const Outcome again = run("--seconds 1");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(folder / "bin" / stored_name));
}

TEST_F(ProgramWithRelease, AnUnattendedRunBootsTheStoredCartridgeAndQuitsAfterItsRetraces) {
    const test::SyntheticRelease release = store_release();

    // A run that missed its retraces would end on the wall-clock limit, long
    // after this.
    runner = "timeout 25";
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
    runner = "timeout 25";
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
    runner = "timeout 25";
    extra_environment = "TOY_SYSCALL=1";
    const Outcome result = run("--seconds 2");
    EXPECT_EQ(result.status, 1);
    const std::string message = "The game stopped with an error (syscall at 0x80000408, called from 0x80000410).";
    EXPECT_NE(result.err.find("[extras] " + message + "\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Function recomp_syscall_handler, at file host/src/libultra_extras:"), std::string::npos)
        << "the host's stop, not the runtime's fallback: " << result.err;
    EXPECT_EQ(result.out.find("VIs; quitting"), std::string::npos) << result.out;
}

} // namespace
