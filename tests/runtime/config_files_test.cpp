#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "recomp/files.h"
#include "recomp/version.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace config_files_test {

using namespace recomp::config;
using nlohmann::json;
using test::read_text;
using test::write_text;

class ConfigFileTest : public ::testing::Test {
protected:
    test::TempFolder folder;

    void SetUp() override { recomp::set_app_folder_path(folder.path()); }

    // Options added out of name order, with a custom "Zoom" member written by hand.
    static void build(Config& config) {
        config.add_string_option("zeta", "Zeta", "", "z");
        config.add_enum_option("mode", "Mode", "", {{0, "Off", "Off"}, {1, "On", "On"}}, 1);
        config.add_number_option("whole", "Whole", "", -10, 10, 0.1, 0, false, 2.7);
        config.add_number_option("fine", "Fine", "", -10, 10, 0.1, 1, false, 2.7);
        config.add_bool_option("Alpha", "Alpha", "", true);
    }
};

TEST_F(ConfigFileTest, WritesSortedMembersIndentedByFour) {
    Config config{"General", "general"};
    build(config);
    ASSERT_TRUE(config.save_config());

    EXPECT_EQ(read_text(folder / "general.json"),
              "{\n"
              "    \"Alpha\": true,\n"
              "    \"fine\": 2.7,\n"
              "    \"mode\": \"On\",\n"
              "    \"whole\": 2,\n"
              "    \"zeta\": \"z\"\n"
              "}");
}

TEST_F(ConfigFileTest, SavingAppliesPendingChangesFirst) {
    Config config{"Graphics", "graphics", true};
    build(config);
    std::vector<OptionChangeContext> contexts;
    config.add_option_change_callback("zeta", [&](const ConfigValue&, const ConfigValue&, OptionChangeContext c) {
        contexts.push_back(c);
    });
    config.store_option_value("zeta", std::string{"applied"});

    ASSERT_TRUE(config.save_config());
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"applied"}});
    EXPECT_EQ(contexts, (std::vector<OptionChangeContext>{OptionChangeContext::Pending, OptionChangeContext::Committed}));
    EXPECT_EQ(json::parse(read_text(folder / "graphics.json"))["zeta"], "applied");
}

TEST_F(ConfigFileTest, ValuesWithoutAFileFormAreLeftOutOrTruncated) {
    Config config{"General", "general"};
    build(config);
    config.store_option_value("mode", uint32_t{7});
    config.store_option_value("whole", -2.7);
    config.store_option_value("zeta", true); // a value of the wrong kind

    json written = config.to_json();
    EXPECT_FALSE(written.contains("mode"));
    EXPECT_FALSE(written.contains("zeta"));
    EXPECT_EQ(written["whole"], -2);
    EXPECT_TRUE(written["whole"].is_number_integer());
}

// Entries of another kind, or an enum's key that no choice has, take their
// defaults and are told, one line a file, with each key and why; a missing
// entry (an option newer than the file) is no fault, and unknown members
// are ignored.
TEST_F(ConfigFileTest, LoadTakesKnownEntriesAndDefaultsTheRest) {
    write_text(folder / "general.json",
               R"({"mode": "Loud", "whole": 4.5, "fine": "7", "zeta": "read", "Alpha": false, "unknown": 1})");
    Config config{"General", "general"};
    build(config);
    std::vector<std::string> told;
    set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
    std::vector<std::string> loaded;
    for (const char* id : {"zeta", "mode", "whole", "fine", "Alpha"}) {
        config.add_option_change_callback(id, [&loaded, id](const ConfigValue& n, const ConfigValue& o,
                                                            OptionChangeContext c) {
            EXPECT_EQ(n, o);
            EXPECT_EQ(c, OptionChangeContext::Loaded);
            loaded.push_back(id);
        });
    }
    int after_load = 0;
    config.set_after_load_hook([&] { after_load++; });

    ASSERT_TRUE(config.load_config());

    EXPECT_EQ(loaded, (std::vector<std::string>{"zeta", "mode", "whole", "fine", "Alpha"}));
    EXPECT_EQ(after_load, 1);
    EXPECT_TRUE(config.is_loaded());
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{1}});
    EXPECT_EQ(config.get_option_value("whole"), ConfigValue{4.5});
    EXPECT_EQ(config.get_option_value("fine"), ConfigValue{2.7});
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"read"}});
    EXPECT_EQ(config.get_option_value("Alpha"), ConfigValue{false});
    EXPECT_EQ(told, std::vector<std::string>{"Values in general.json could not be read: \"mode\" (\"Loud\" is not "
                                             "one of Off, On), \"fine\" (it is \"7\", not a number). Their defaults "
                                             "were used instead."});
    EXPECT_EQ(config.unread_value("mode"), "\"Loud\" is not one of Off, On");
    EXPECT_EQ(config.unread_value("zeta"), std::nullopt) << "read";

    told.clear();
    write_text(folder / "general.json", R"({"zeta": 5, "Alpha": "false", "whole": true, "mode": ["On"]})");
    config.tell_unread_value_itself("mode");
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"z"}});
    EXPECT_EQ(config.get_option_value("Alpha"), ConfigValue{true});
    EXPECT_EQ(config.get_option_value("whole"), ConfigValue{2.7});
    EXPECT_EQ(told, std::vector<std::string>{"Values in general.json could not be read: \"zeta\" (it is 5, not a "
                                             "text), \"whole\" (it is true, not a number), \"Alpha\" (it is "
                                             "\"false\", not true or false). Their defaults were used instead."})
        << "the owner of mode tells of it";
    EXPECT_EQ(config.unread_value("mode"), "it is a list, not one of Off, On");
    EXPECT_EQ(config.unread_value("fine"), "") << "no entry";

    told.clear();
    write_text(folder / "general.json", R"({"fine": {"a": 1}})");
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(told, std::vector<std::string>{"\"fine\" in general.json could not be read (it is an object, not a "
                                             "number): its default was used instead."});
    set_file_problem_reporter(nullptr);
}

// A number outside its option's range (a deadzone of 5000 %) takes the
// default for the run and is told as any value that cannot be read; the
// file keeps it until the option is set. The bounds themselves are read, and
// so is any number of an option whose bounds make no range.
TEST_F(ConfigFileTest, ANumberOutsideItsRangeTakesItsDefaultAndIsTold) {
    const struct {
        const char* entry;
        double value;
        const char* why; // empty: read
    } rows[] = {
        {"5000", 2.7, "5000 is outside -10 to 10"},
        {"-50", 2.7, "-50 is outside -10 to 10"},
        {"10.25", 2.7, "10.25 is outside -10 to 10"},
        {"-10", -10, ""},
        {"10", 10, ""},
        {"-9.5", -9.5, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const std::string players = std::string(R"({"fine": )") + row.entry + R"(, "free": -7300.5})";
        write_text(folder / "general.json", players);
        Config config{"General", "general"};
        build(config);
        config.add_number_option("free", "Free", "", 0, 0, 1, 1, false, 3);
        std::vector<std::string> told;
        set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
        ASSERT_TRUE(config.load_config());
        set_file_problem_reporter(nullptr);
        EXPECT_EQ(config.get_option_value("fine"), ConfigValue{row.value});
        EXPECT_EQ(config.get_option_value("free"), ConfigValue{-7300.5}) << "no range to leave";
        if (*row.why == '\0') {
            EXPECT_EQ(told, std::vector<std::string>{});
            EXPECT_EQ(config.unread_value("fine"), std::nullopt);
            continue;
        }
        EXPECT_EQ(told, std::vector<std::string>{"\"fine\" in general.json could not be read (" + std::string(row.why) +
                                                 "): its default was used instead."});
        config.set_option_value("zeta", std::string{"changed"});
        ASSERT_TRUE(config.save_config());
        EXPECT_EQ(json::parse(read_text(folder / "general.json"))["fine"], json::parse(row.entry))
            << "kept until set";
        config.set_option_value("fine", -3.5);
        ASSERT_TRUE(config.save_config());
        EXPECT_EQ(json::parse(read_text(folder / "general.json"))["fine"], -3.5);
    }
}

// A damaged file is never passed over in silence nor lost: it is moved aside
// before anything could overwrite it, and the report says which file it was,
// what was used instead (its backup, else the defaults) and where it went.
TEST_F(ConfigFileTest, ADamagedFileIsReportedKeptAsideAndReplacedByItsBackupOrTheDefaults) {
    const std::string random_bytes("\x8f\x00\xd2<\x01\xff", 6);
    const struct {
        const char* what;
        std::string content;
        const char* backup;  // null: none
        const char* zeta;    // the value loaded
        const char* report;
    } cases[] = {
        {"cut off", R"({"zeta": "tor)", R"({"zeta": "from backup"})", "from backup",
         "general.json could not be read (it is not valid JSON): its backup general.json.bak was used instead. "
         "The damaged file is kept as "},
        {"random bytes", random_bytes, nullptr, "z",
         "general.json could not be read (it is not valid JSON): the defaults were used instead. The damaged file "
         "is kept as "},
        {"the wrong shape", R"(["zeta", "array"])", R"({"zeta": "from backup"})", "from backup",
         "general.json could not be read (it does not hold what this file should): its backup general.json.bak "
         "was used instead. The damaged file is kept as "},
        {"empty", "", nullptr, "z",
         "general.json could not be read (it is empty): the defaults were used instead. The damaged file is kept "
         "as "},
    };
    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        std::filesystem::remove(folder / "general.json.bak");
        std::filesystem::remove(folder / "general.json.damaged");
        write_text(folder / "general.json", c.content);
        if (c.backup != nullptr) write_text(folder / "general.json.bak", c.backup);
        Config config{"General", "general"};
        build(config);
        ASSERT_TRUE(config.load_config());
        EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{c.zeta}});
        const std::filesystem::path kept = folder / "general.json.damaged";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.report + kept.string() + ".");
        EXPECT_EQ(read_text(kept), c.content) << "kept as it was";
        // A save that follows keeps the backup the load used.
        config.save_config();
        if (c.backup != nullptr) {
            EXPECT_EQ(read_text(folder / "general.json.bak"), c.backup);
        }
    }
    // A second damaged file does not replace the first one kept.
    write_text(folder / "general.json", "{broken");
    Config again{"General", "general"};
    build(again);
    ASSERT_TRUE(again.load_config());
    EXPECT_EQ(read_text(folder / "general.json.damaged"), "");
    EXPECT_EQ(read_text(folder / "general.json.damaged.1"), "{broken");
    // A missing file is no damage: nothing is reported.
    reports.clear();
    std::filesystem::remove(folder / "general.json");
    Config fresh{"General", "general"};
    build(fresh);
    ASSERT_TRUE(fresh.load_config());
    EXPECT_EQ(reports, std::vector<std::string>{});
    set_file_problem_reporter(nullptr);
}

// A file that cannot be read is said so in one line; the store starts with
// its backup, else its defaults, and what stands there is the player's as it
// stands: nothing is written over it or its backup until the program ends,
// and a change that cannot be saved so says why.
TEST_F(ConfigFileTest, AFileThatCannotBeReadIsToldAndNeverWrittenOver) {
    const auto path = folder / "general.json";
    const auto backup = folder / "general.json.bak";
    const std::string players = R"({"zeta": "kept"})";
    const std::string older = R"({"zeta": "from backup"})";
    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    for (test::FileFault fault : test::all_file_faults) {
        for (const bool with_backup : {true, false}) {
            SCOPED_TRACE(std::string(test::file_fault_name(fault)) + (with_backup ? ", a backup" : ", no backup"));
            reports.clear();
            std::filesystem::remove(backup);
            ASSERT_TRUE(test::plant_file_fault(path, fault, players));
            if (with_backup) write_text(backup, older);
            const std::string reason = test::file_fault_problem(fault);
            const std::string clause = reason.starts_with("is ") ? "it " + reason : reason;
            Config config{"General", "general"};
            build(config);
            {
                test::WithoutFilePermissionOverride unprivileged;
                ASSERT_TRUE(config.load_config());
                config.set_option_value("zeta", std::string{"changed"});
                EXPECT_FALSE(config.save_config());
            }
            EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"changed"}}) << "it holds";
            EXPECT_EQ(reports, (std::vector<std::string>{
                                   "general.json could not be read (" + clause + "): " +
                                       (with_backup ? "its backup general.json.bak was used instead."
                                                    : "the defaults were used instead."),
                                   "A change could not be saved: " + path.string() + " could not be read (" + clause +
                                       ") and is kept as it is. It holds until the program ends."}));
            EXPECT_FALSE(std::filesystem::exists(folder / "general.json.temp"));
            if (with_backup) {
                EXPECT_EQ(read_text(backup), older);
            } else {
                EXPECT_FALSE(std::filesystem::exists(backup));
            }
            if (fault == test::FileFault::no_read_permission) {
                EXPECT_EQ(read_text(path), players);
            }
            if (fault == test::FileFault::folder_with_file) {
                EXPECT_EQ(read_text(path / "inside"), players);
            }
        }
    }
    set_file_problem_reporter(nullptr);
}

// A missing file leaves the defaults due: the load writes nothing, the
// first save that asks for a change writes them once (no backup of a file
// that was not there), and then nothing is due until a value changes. A
// mod's configuration has no defaults to write.
TEST_F(ConfigFileTest, MissingFileKeepsDefaultsAndWritesThemForOrdinaryStoresOnce) {
    Config general{"General", "general"};
    build(general);
    int after_load = 0;
    general.set_after_load_hook([&] { after_load++; });
    ASSERT_TRUE(general.load_config());
    EXPECT_EQ(after_load, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json"));
    EXPECT_TRUE(general.has_unsaved_changes());
    EXPECT_TRUE(general.save_config_if_changed());
    EXPECT_EQ(json::parse(read_text(folder / "general.json"))["zeta"], "z");
    EXPECT_FALSE(general.has_unsaved_changes());
    general.set_option_value("zeta", std::string{"y"});
    EXPECT_TRUE(general.has_unsaved_changes());
    general.set_option_value("zeta", std::string{"z"});
    EXPECT_FALSE(general.has_unsaved_changes()) << "changed back";
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json.bak"));

    auto mod = recomp::mods::create_mod_config();
    mod->set_id("some_mod");
    build(*mod);
    ASSERT_TRUE(mod->load_config());
    EXPECT_TRUE(mod->is_loaded());
    EXPECT_FALSE(mod->has_unsaved_changes());
    EXPECT_FALSE(std::filesystem::exists(folder / "mod_config" / "some_mod.json"));
}

TEST_F(ConfigFileTest, RefusedDocumentChangesNothing) {
    write_text(folder / "general.json", R"({"zeta": "new"})");
    Config config{"General", "general"};
    build(config);

    EXPECT_FALSE(config.load_config([](json& document) { return !document.contains("zeta"); }));
    EXPECT_FALSE(config.is_loaded());
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"z"}});
}

TEST_F(ConfigFileTest, FailedTemporaryWriteLeavesTheFileAndReportsFailure) {
    write_text(folder / "general.json", "{}");
    std::filesystem::create_directory(folder / "general.json.temp");
    Config config{"General", "general"};
    build(config);
    int after_save = 0;
    config.set_after_save_hook([&] { after_save++; });

    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    EXPECT_FALSE(config.save_config());
    set_file_problem_reporter(nullptr);
    EXPECT_EQ(read_text(folder / "general.json"), "{}");
    EXPECT_EQ(after_save, 1);
    // The user is told which file and why.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "A change could not be saved: " + (folder / "general.json").string() +
                              " cannot be written (general.json.temp is a folder). It is tried again at the next "
                              "save and when the program ends.");
}

// A refused write (a full disk for a moment) leaves the change unsaved: the
// store's next save tries it again, and so does the program's end, which
// writes the committed values only (a staged change stays staged). The
// refusal is told once, until a write goes through; the end's try that
// fails too is told again, as the change lost.
TEST_F(ConfigFileTest, ARefusedWriteIsTriedAgainAtTheNextSaveAndAtTheEndWhereItsLossIsTold) {
    write_text(folder / "graphics.json", R"({"zeta": "first"})");
    Config config{"Graphics", "graphics", true};
    build(config);
    ASSERT_TRUE(config.load_config());
    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    const auto blocked = folder / "graphics.json.temp";
    std::filesystem::create_directory(blocked);

    EXPECT_TRUE(config.save_refused_write()) << "none was refused";
    config.store_option_value("zeta", std::string{"second"});
    EXPECT_FALSE(config.save_config());
    EXPECT_TRUE(config.has_unsaved_changes());
    EXPECT_FALSE(config.save_config_if_changed()) << "tried again";
    EXPECT_EQ(reports.size(), 1u) << "told once";
    EXPECT_FALSE(config.save_refused_write());
    const std::string cannot = "A change could not be saved: " + (folder / "graphics.json").string() +
                               " cannot be written (graphics.json.temp is a folder). ";
    EXPECT_EQ(reports, (std::vector<std::string>{cannot + "It is tried again at the next save and when the program ends.",
                                                 cannot + "It is lost, as the program ends."}));
    EXPECT_EQ(json::parse(read_text(folder / "graphics.json"))["zeta"], "first");

    std::filesystem::remove(blocked);
    config.store_option_value("zeta", std::string{"staged"});
    EXPECT_TRUE(config.save_refused_write());
    EXPECT_EQ(json::parse(read_text(folder / "graphics.json"))["zeta"], "second");
    EXPECT_TRUE(config.has_pending_changes()) << "the staged change stays staged";
    EXPECT_TRUE(config.save_refused_write()) << "nothing left to write";

    // A refusal after a write that went through is told again.
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(config.save_config());
    EXPECT_EQ(reports.size(), 3u);
    set_file_problem_reporter(nullptr);
    EXPECT_EQ(json::parse(read_text(folder / "graphics.json"))["zeta"], "second");
}

// A value JSON cannot hold (a text that is not UTF-8) is a refused write like
// any other: told, the file and its backup left as they were.
TEST_F(ConfigFileTest, AValueThatCannotBeWrittenAsJsonIsToldAndTheFileAndBackupAreKept) {
    const std::string players = R"({"zeta": "mine"})";
    const std::string older = R"({"zeta": "older"})";
    write_text(folder / "general.json", players);
    write_text(folder / "general.json.bak", older);
    Config config{"General", "general"};
    build(config);
    ASSERT_TRUE(config.load_config());
    config.set_option_value("zeta", std::string{"f\xfcr"});

    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    EXPECT_FALSE(config.save_config());
    set_file_problem_reporter(nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"A change could not be saved: " + (folder / "general.json").string() +
                                                " cannot be written (a text in it is not valid UTF-8). It is tried "
                                                "again at the next save and when the program ends."});
    EXPECT_EQ(read_text(folder / "general.json"), players);
    EXPECT_EQ(read_text(folder / "general.json.bak"), older);
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json.temp"));
}

// Keys this version has no option for (a newer version's settings, another
// version sharing the data folder) are written back as the file held them,
// beside the options written as ever, and so is a value of a key it knows
// that it cannot read (a newer choice, "Loud"), until that option is set;
// the file before stays as the backup.
TEST_F(ConfigFileTest, KeysThisVersionDoesNotKnowAndValuesItCannotReadAreKeptWhenTheFileIsWritten) {
    std::filesystem::create_directory(folder / "mod_config");
    const std::string players =
        R"({"Alpha": false, "newer_list": [3, "two"], "mode": "Loud", "newer_object": {"b": {"c": 2.5}, "a": null},)"
        R"( "newer_word": "Fast", "zeta": "mine"})";
    const std::string expected = "{\n"
                                 "    \"Alpha\": false,\n"
                                 "    \"fine\": 2.7,\n"
                                 "    \"mode\": \"Loud\",\n"
                                 "    \"newer_list\": [\n"
                                 "        3,\n"
                                 "        \"two\"\n"
                                 "    ],\n"
                                 "    \"newer_object\": {\n"
                                 "        \"a\": null,\n"
                                 "        \"b\": {\n"
                                 "            \"c\": 2.5\n"
                                 "        }\n"
                                 "    },\n"
                                 "    \"newer_word\": \"Fast\",\n"
                                 "    \"whole\": 2,\n"
                                 "    \"zeta\": \"changed\"\n"
                                 "}";
    write_text(folder / "general.json", players);
    Config general{"General", "general"};
    build(general);
    auto mod = recomp::mods::create_mod_config();
    mod->set_id("pack");
    build(*mod);
    write_text(folder / "mod_config" / "pack.json",
               R"({"mod_id": "pack", "mod_version": "", "recomp_version": "", "storage": )" + players + "}");
    std::vector<std::string> reports;
    set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    for (Config* config : {&general, mod.get()}) {
        SCOPED_TRACE(config->get_file_name());
        ASSERT_TRUE(config->load_config());
        config->set_option_value("zeta", std::string{"changed"});
        ASSERT_TRUE(config->save_config());
    }
    set_file_problem_reporter(nullptr);
    EXPECT_EQ(read_text(folder / "general.json"), expected);
    EXPECT_EQ(read_text(folder / "general.json.bak"), players);
    EXPECT_EQ(json::parse(read_text(folder / "mod_config" / "pack.json"))["storage"].dump(4), expected);
    // Only the key it knows and could not read is told.
    EXPECT_EQ(reports.size(), 2u);
    for (const std::string& report : reports) EXPECT_EQ(report.find("newer"), std::string::npos) << report;
    EXPECT_EQ(general.get_option_value("mode"), ConfigValue{uint32_t{1}}) << "its default for the run";

    // Set, the option writes its own value.
    general.set_option_value("mode", uint32_t{0});
    ASSERT_TRUE(general.save_config());
    const json written = json::parse(read_text(folder / "general.json"));
    EXPECT_EQ(written["mode"], "Off");
    EXPECT_EQ(written["newer_word"], "Fast");
}

// In a store that asks for confirmation, a value the file holds and this
// version cannot read stays in the file while the player only touches its
// option: cancelled, the change never happened; applied, the option writes
// its own value.
TEST_F(ConfigFileTest, AnUnreadValueTouchedThenCancelledStaysInAStoreThatAsksForConfirmation) {
    write_text(folder / "graphics.json", R"({"mode": "Loud", "whole": 2})");
    Config config{"Graphics", "graphics", true};
    build(config);
    set_file_problem_reporter([](const std::string&) {});
    ASSERT_TRUE(config.load_config());
    set_file_problem_reporter(nullptr);

    config.store_option_value("mode", uint32_t{0});
    config.revert_temp_config();
    config.store_option_value("whole", -4.0);
    ASSERT_TRUE(config.save_config());
    json written = json::parse(read_text(folder / "graphics.json"));
    EXPECT_EQ(written["mode"], "Loud") << "touched and cancelled";
    EXPECT_EQ(written["whole"], -4);

    config.store_option_value("mode", uint32_t{0});
    ASSERT_TRUE(config.save_config());
    written = json::parse(read_text(folder / "graphics.json"));
    EXPECT_EQ(written["mode"], "Off") << "applied";
}

TEST_F(ConfigFileTest, ModConfigurationLivesInStorageWithVersions) {
    recomp::set_project_version({1, 4, 0, "-dev"});
    std::filesystem::create_directory(folder / "mod_config");
    auto config = recomp::mods::create_mod_config();
    config->set_id("camera_tweaks");
    config->set_mod_version("2.0.1");
    build(*config);
    EXPECT_EQ(config->get_name(), "Mod Config");

    config->store_option_value("zeta", std::string{"saved"});
    ASSERT_TRUE(config->save_config());
    json written = json::parse(read_text(folder / "mod_config" / "camera_tweaks.json"));
    EXPECT_EQ(written["mod_id"], "camera_tweaks");
    EXPECT_EQ(written["mod_version"], "2.0.1");
    EXPECT_EQ(written["recomp_version"], "1.4.0-dev");
    EXPECT_EQ(written["storage"]["zeta"], "saved");

    auto reloaded = recomp::mods::create_mod_config();
    reloaded->set_id("camera_tweaks");
    build(*reloaded);
    ASSERT_TRUE(reloaded->load_config());
    EXPECT_EQ(reloaded->get_option_value("zeta"), ConfigValue{std::string{"saved"}});

    // A document without a storage object gives every option its default.
    write_text(folder / "mod_config" / "camera_tweaks.json", R"({"storage": ["zeta"], "zeta": "top"})");
    ASSERT_TRUE(reloaded->load_config());
    EXPECT_EQ(reloaded->get_option_value("zeta"), ConfigValue{std::string{"z"}});
}

TEST_F(ConfigFileTest, CustomReadersAndWritersReplaceTheTypedForm) {
    write_text(folder / "general.json", R"({"mode": 1})");
    Config config{"General", "general"};
    build(config);
    config.add_custom_reader("mode", [](const json& entry) -> ConfigValue { return entry.get<uint32_t>(); });
    config.add_custom_writer("mode", [](const ConfigValue& value) -> json { return std::get<uint32_t>(value) * 10; });

    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{1}});
    EXPECT_EQ(config.to_json()["mode"], 10);

    // A value the reader refuses leaves that option at its default and is
    // told with the library's reason (not its internal tag); the other
    // options still load.
    write_text(folder / "general.json", R"({"mode": "x", "zeta": "kept"})");
    config.store_option_value("mode", uint32_t{0});
    std::vector<std::string> told;
    set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
    ASSERT_TRUE(config.load_config());
    set_file_problem_reporter(nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"\"mode\" in general.json could not be read (type must be number, "
                                             "but is string): its default was used instead."});
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{1}});
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"kept"}});
}

TEST_F(ConfigFileTest, DependenciesAreEvaluatedAfterLoadWithoutNotifications) {
    write_text(folder / "general.json", R"({"mode": "Off"})");
    Config config{"General", "general"};
    build(config);
    config.add_option_disabled_dependency("whole", "mode", {uint32_t{0}});

    ASSERT_TRUE(config.load_config());
    EXPECT_TRUE(config.is_option_disabled(2));
    EXPECT_TRUE(config.take_notifications().empty());
}

void kill_self(const std::filesystem::path&) {
    raise(SIGKILL);
}

TEST_F(ConfigFileTest, SaveKilledBeforeTheReplaceLeavesTheOldValuesReadable) {
    {
        Config config{"General", "general"};
        build(config);
        config.store_option_value("zeta", std::string{"old"});
        ASSERT_TRUE(config.save_config());
    }

    pid_t child = fork();
    if (child == 0) {
        recomp::testing::set_finalize_hook(kill_self);
        Config config{"General", "general"};
        build(config);
        config.store_option_value("zeta", std::string{"new"});
        config.save_config();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    Config config{"General", "general"};
    build(config);
    int after_load = 0;
    config.set_after_load_hook([&] { after_load++; });
    ASSERT_TRUE(config.load_config());
    EXPECT_EQ(after_load, 1);
    EXPECT_EQ(config.get_option_value("zeta"), ConfigValue{std::string{"old"}});
}

} // namespace config_files_test
