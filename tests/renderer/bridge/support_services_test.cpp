/*
 * Checks the small services around the renderer against the real system: the program's identity,
 * the user folders, loading of shared libraries and the file dialogs. Files go into a scratch
 * folder for each test, and the dialog tests put a shell script there in place of the desktop's
 * picker. Identity, environment variables and the chosen picker belong to the whole process, so
 * what one test sets is visible to later ones unless it is put back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "hostui/program_config.h"
#include "platform/file_dialog.h"
#include "prism/dynamic_libraries.h"
#include "prism/file_dialog.h"
#include "prism/user_paths.h"

namespace {

namespace fs = std::filesystem;

// The process id and the test's name keep parallel runs and different tests apart. The folder is
// emptied first, so leftovers from an earlier run under the same id can't affect the result.
fs::path scratchFolder() {
    const fs::path dir = fs::temp_directory_path() / ("prism_support_" + std::to_string(getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The getters must run before anything in this process has set the name or the id, since the first
// half expects both to be unset.
TEST(ProgramIdentity, ReadingBeforeSettingThrowsThenKeepsCopies) {
    namespace pc = hostui::programconfig;
    // Caught by hand because the wording is checked as well as the type; it tells the caller which
    // setter to run first.
    try {
        pc::get_program_name();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Program name has not been set. Run hostui::programconfig::set_program_name(...) first.");
    }
    try {
        pc::get_program_id();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Program ID has not been set. Run hostui::programconfig::set_program_id(...) first.");
    }
    std::string id = "FennikLNOEncore";
    pc::set_program_id(id);
    pc::set_program_name("Fennik LNO: Encore");
    // Clearing the caller's string shows that the setter stored a copy; a kept reference would now
    // read as empty.
    id.clear();
    EXPECT_EQ(pc::get_program_id(), "FennikLNOEncore");
    EXPECT_EQ(pc::get_program_name(), "Fennik LNO: Encore");
}

TEST(UserPaths, DerivedFromTheDataFolder) {
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    const fs::path folder = Prism::userPath("prism");
    EXPECT_EQ(folder, fs::path("/data/xdg/prism"));

    Prism::UserPaths paths;
    EXPECT_TRUE(paths.isEmpty());
    // An empty data folder must leave the other paths empty too. Joining it with the file names
    // would give relative paths such as "games", which resolve against the working directory.
    paths.setDataPath(fs::path());
    EXPECT_TRUE(paths.isEmpty());
    for (const fs::path* p :
         {&paths.gamesPath, &paths.configurationPath, &paths.imguiPath, &paths.logPath, &paths.ucodeDumpPath}) {
        EXPECT_TRUE(p->empty());
    }
    paths.setDataPath(folder);
    EXPECT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.dataPath, folder);
    EXPECT_EQ(paths.gamesPath, folder / "games");
    EXPECT_EQ(paths.configurationPath, folder / "prism.json");
    EXPECT_EQ(paths.imguiPath, folder / "prism-imgui.ini");
    EXPECT_EQ(paths.logPath, folder / "prism.log");
    EXPECT_EQ(paths.ucodeDumpPath, folder / "ucode.bin");

    // With both variables gone the lookup reaches its last fallback. They are not restored, so
    // later tests in this process run without them.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // Without HOME the account database still names a home folder, or none.
    const fs::path fallback = Prism::userPath("prism");
    EXPECT_TRUE(fallback.empty() || fallback.filename() == "prism") << fallback;
}

TEST(DynamicLibraries, RequiredFailureStopsOptionalFailureIsSkipped) {
    const fs::path dir = scratchFolder();
    fs::copy_file(FIXTURE_LIBRARY, dir / "libfixture.so");
    using Library = Prism::DynamicLibraries::Library;

    // The missing optional library comes first, so success shows that the loop went on to the
    // required one, and that the skip printed nothing.
    const Library loadable[] = {{"libmissing-optional.so", false}, {"libfixture.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Prism::DynamicLibraries::loadFrom(dir, loadable));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const Library missingFirst[] = {{"libmissing.so", true}, {"libnever-tried.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Prism::DynamicLibraries::loadFrom(dir, missingFirst));
    const std::string error = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The loader's own explanation after it varies by system and is left open.
    EXPECT_EQ(error.rfind("dlopen with path " + (dir / "libmissing.so").string() + " failed: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.find("libnever-tried"), std::string::npos) << "later entries are not tried";

    EXPECT_TRUE(Prism::DynamicLibraries::load()) << "nothing is needed beside the program here";
    fs::remove_all(dir);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override { dir = scratchFolder(); }
    void TearDown() override {
        // The picker setting outlives the test, so it is cleared before the script it points to is
        // deleted.
        platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
        fs::remove_all(dir);
    }

    // A picker stand-in that records its arguments and answers as told.
    void script(const std::string& body) {
        const fs::path program = dir / "picker";
        // Each argument goes on its own line, and each run overwrites the file, so arguments()
        // shows the latest call alone. The temporary stream closes at the end of this statement,
        // which matters because Linux refuses to execute a file still open for writing.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "arguments").string() << "'\n"
                               << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
        platform::set_file_dialog_program(program, platform::FileDialogTool::zenity);
    }

    std::string arguments() const {
        std::ifstream in(dir / "arguments");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

TEST_F(FileDialogs, ChosenPathsAndFilters) {
    // The shell's printf turns the octal escapes into the bytes C3 A9, so the path comes back as
    // UTF-8. The newline that ends the output must not become part of it.
    script("printf '/home/tester/p\\303\\251k.png\\n'");
    const std::vector<Prism::FileFilter> filters = {{"Image Files", "dds,png"}, {"Text \xE2\x80\x94 notes", "txt"}};
    EXPECT_EQ(Prism::FileDialog::getOpenFilename(filters), fs::path("/home/tester/p\xC3\xA9k.png"));
    EXPECT_EQ(arguments(),
              "--file-selection\n--file-filter=Image Files | *.dds *.png\n--file-filter=Text \xE2\x80\x94 notes | *.txt\n");
    EXPECT_FALSE(Prism::FileDialog::isOpen);

    EXPECT_EQ(Prism::FileDialog::getSaveFilename(filters), fs::path("/home/tester/p\xC3\xA9k.png"));
    EXPECT_NE(arguments().find("--save\n"), std::string::npos);
    EXPECT_EQ(Prism::FileDialog::getDirectoryPath(), fs::path("/home/tester/p\xC3\xA9k.png"));
    // The whole text is compared, so no filter or save flag from the earlier calls may show up
    // here.
    EXPECT_EQ(arguments(), "--file-selection\n--directory\n");
}

TEST_F(FileDialogs, CancelGivesAnEmptyPathAndClearsTheFlag) {
    script("exit 1");
    EXPECT_TRUE(Prism::FileDialog::getSaveFilename({{"Presets", "json"}}).empty());
    EXPECT_FALSE(Prism::FileDialog::isOpen);
    // Another failing exit status gives the same result as 1: an empty path and a lowered flag.
    script("exit 7");
    EXPECT_TRUE(Prism::FileDialog::getOpenFilename({}).empty());
    EXPECT_FALSE(Prism::FileDialog::isOpen);
}

TEST_F(FileDialogs, FlagIsRaisedWhileThePickerIsShown) {
    // The picker waits until the test has looked at the flag.
    const fs::path go = dir / "go";
    script("while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; echo /picked");
    fs::path result;
    std::thread picker([&] { result = Prism::FileDialog::getDirectoryPath(); });
    // The deadline keeps a flag that is never raised from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Prism::FileDialog::isOpen && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    // Not an assertion: returning early would skip the file that releases the script and destroy a
    // thread not yet joined, which terminates the program.
    EXPECT_TRUE(Prism::FileDialog::isOpen);
    std::ofstream(go).put('\n');
    // The join must come before result is read, as the other thread writes it.
    picker.join();
    EXPECT_EQ(result, fs::path("/picked"));
    EXPECT_FALSE(Prism::FileDialog::isOpen);
}

} // namespace
