/*
 * Checks how ConfigurationFile creates, loads, validates and saves the settings, using real files
 * in a temporary folder. The fixture gives each test its own root and points UserPaths into it;
 * tests then plant or remove files there and compare the text on disk with what
 * UserConfiguration::save writes. Two sibling names matter beside the settings file: ".new" holds
 * a save in progress and ".old" keeps a file that could not be read. Switched-off and folderless
 * objects, blocked saves and deferred save requests are covered too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "prism/configuration_file.h"

namespace {

namespace fs = std::filesystem;
using Prism::ConfigurationFile;
using Prism::UserConfiguration;

class ConfigurationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's folder.
        root = fs::temp_directory_path() / ("prism_config_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that never reached TearDown may have left this folder
        // behind.
        fs::remove_all(root);
        // Only the path is set; neither "data" nor "prism" exists yet, so a test that saves also
        // checks that both levels get created.
        paths.setDataPath(root / "data" / "prism");
    }
    void TearDown() override { fs::remove_all(root); }

    // A missing file reads as empty text, not as an error, so tests check existence separately
    // where it matters.
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before the next call reads it.
        std::ofstream(path) << text;
    }
    // Expected text comes from the configuration's own save, so these comparisons keep working
    // when its format gains a field.
    static std::string textOf(const UserConfiguration& c) {
        std::ostringstream s;
        c.save(s);
        return s.str();
    }

    fs::path root;
    Prism::UserPaths paths;
};

TEST_F(ConfigurationFileTest, SetupCreatesTheFileWithTheDefaults) {
    const ConfigurationFile file(true, paths);
    UserConfiguration c;
    file.loadOrCreate(c);
    ASSERT_TRUE(fs::exists(paths.configurationPath)) << "data folder created with its parents";
    EXPECT_EQ(paths.configurationPath.filename(), "prism.json");
    EXPECT_EQ(read(paths.configurationPath), textOf(UserConfiguration()));
    EXPECT_FALSE(fs::exists(paths.configurationPath.string() + ".new"));

    UserConfiguration loaded;
    // Moved off its default so that a load which changed nothing would fail the comparison below.
    loaded.developerMode = true;
    EXPECT_TRUE(file.load(loaded));
    EXPECT_EQ(loaded, UserConfiguration());
}

TEST_F(ConfigurationFileTest, LoadValidatesWhatItReads) {
    // Both values parse but neither may stay: Metal becomes Automatic and 64 is cut to 32. The
    // load still counts as successful.
    write(paths.configurationPath, R"({"configuration": {"graphicsAPI": "Metal", "downsampleMultiplier": 64}})");
    UserConfiguration c;
    EXPECT_TRUE(ConfigurationFile(true, paths).load(c));
    EXPECT_EQ(c.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(c.downsampleMultiplier, 32);
}

TEST_F(ConfigurationFileTest, SwitchedOffOrWithoutAFolderNothingIsTouched) {
    write(paths.configurationPath, R"({"configuration": {"developerMode": true}})");
    const std::string before = read(paths.configurationPath);
    UserConfiguration c;
    // A marker in memory, while the file has developerMode set. Reading the file would switch
    // developerMode on, and falling back to the defaults would lose the 90.
    c.refreshRateTarget = 90;
    const ConfigurationFile off(false, paths);
    off.loadOrCreate(c);
    EXPECT_FALSE(off.load(c));
    EXPECT_FALSE(off.save(c));
    EXPECT_EQ(c.refreshRateTarget, 90);
    EXPECT_FALSE(c.developerMode);
    EXPECT_EQ(read(paths.configurationPath), before);

    bool requested = true;
    off.serviceSaveRequest(requested, true, c);
    EXPECT_FALSE(requested) << "the request is cleared even with nothing to save";
    EXPECT_EQ(read(paths.configurationPath), before);

    // setDataPath is never called on this one, so saving is enabled but has no place to go.
    Prism::UserPaths none;
    const ConfigurationFile folderless(true, none);
    EXPECT_FALSE(folderless.save(c));
    EXPECT_FALSE(folderless.load(c));
    // Counts every entry in the folder; a stray ".new" or ".old" would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(paths.dataPath), fs::directory_iterator()), 1)
        << "no other file appeared beside prism.json";
}

TEST_F(ConfigurationFileTest, UnreadableFileIsKeptAsideAndReplacedByTheDefaults) {
    // The braces balance, but displayBuffering holds a boolean, which is reported as a parsing
    // error. The developerMode after it must not leak into the result: the defaults replace
    // everything, including the 90 set below.
    const std::string broken = R"({"configuration": {"displayBuffering": true, "developerMode": true}})";
    write(paths.configurationPath, broken);
    UserConfiguration c;
    c.refreshRateTarget = 90;
    testing::internal::CaptureStderr();
    ConfigurationFile(true, paths).loadOrCreate(c);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("JSON parsing error: "), std::string::npos) << error;
    EXPECT_EQ(c, UserConfiguration());
    EXPECT_EQ(read(paths.configurationPath), textOf(UserConfiguration()));
    EXPECT_EQ(read(paths.configurationPath.string() + ".old"), broken) << "the user's text is not lost";
}

TEST_F(ConfigurationFileTest, InterruptedSavesLeaveThePreviousFileReadable) {
    const ConfigurationFile file(true, paths);
    UserConfiguration first;
    first.refreshRateTarget = 75;
    ASSERT_TRUE(file.save(first));
    const std::string previous = read(paths.configurationPath);

    // A crash during an earlier save left a partial temporary file behind.
    const fs::path temporary = paths.configurationPath.string() + ".new";
    // Cut off in the middle of a key. The load has to read only the real file, whose value is 75.
    write(temporary, "{\"configuration\": {\"refreshRa");
    UserConfiguration loaded;
    EXPECT_TRUE(file.load(loaded));
    EXPECT_EQ(loaded.refreshRateTarget, 75);

    // A save that cannot complete its temporary file fails and keeps the old one.
    fs::remove(temporary);
    // A directory under the temporary name cannot be opened for writing, so the save fails before
    // the previous file is touched.
    fs::create_directory(temporary);
    UserConfiguration second;
    second.refreshRateTarget = 120;
    EXPECT_FALSE(file.save(second));
    EXPECT_EQ(read(paths.configurationPath), previous);
    EXPECT_TRUE(file.load(loaded));
    EXPECT_EQ(loaded.refreshRateTarget, 75);

    // Once the way is clear the next save replaces it whole.
    fs::remove(temporary);
    // A leftover partial file, unlike a directory, must not block the save; it is gone once the
    // save succeeds.
    write(temporary, "partial");
    EXPECT_TRUE(file.save(second));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(file.load(loaded));
    EXPECT_EQ(loaded.refreshRateTarget, 120);
}

TEST_F(ConfigurationFileTest, DataFolderThatCannotBeCreatedFailsTheSave) {
    // A plain file named "data" occupies the parent's place, so "data/prism" cannot be created.
    write(root / "data", "a file where the folder should be");
    UserConfiguration c;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConfigurationFile(true, paths).save(c));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot create the data folder"), std::string::npos);
}

TEST_F(ConfigurationFileTest, SaveRequestsWaitForTheAppliedConfiguration) {
    const ConfigurationFile file(true, paths);
    UserConfiguration c;
    c.developerMode = true;
    bool requested = true;
    // The second argument says whether the configuration has been applied; while it is false the
    // request stays pending.
    file.serviceSaveRequest(requested, false, c);
    EXPECT_TRUE(requested);
    EXPECT_FALSE(fs::exists(paths.configurationPath)) << "not applied yet";

    c.refreshRateTarget = 144;  // a second change before the first was applied
    file.serviceSaveRequest(requested, true, c);
    EXPECT_FALSE(requested);
    EXPECT_EQ(read(paths.configurationPath), textOf(c));

    // With the file removed, a second save would show up as a new file. The flag is already false,
    // so none may happen.
    fs::remove(paths.configurationPath);
    file.serviceSaveRequest(requested, true, c);
    EXPECT_FALSE(fs::exists(paths.configurationPath)) << "one save per request";
}

} // namespace
