/*
 * Checks the mod manager's ModContext against mods made up in memory and real files in a temporary
 * folder. A test describes mods as TestMod values, open() turns them into manifests and hands them
 * over, and order() reads the resulting list back. Mods and games are referred to by index,
 * counted from zero in the order they were added, so the order of the setup calls matters.
 * ModSaveTest adds polling and a locked record of reported problems, because saving happens on
 * another thread after a delay. Where a test needs the state of a started game, it sets it through
 * ModContextTestAccess.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <thread>

#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "recomp/mods/context.h"
#include "mod_context_access.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace mod_context_test {

using namespace recomp::mods;
using recomp::Version;
using test::read_text;
using test::write_text;
using nlohmann::json;

// What open() needs to make up one mod. Tests fill it by position, so the field order is part of
// its use: {"m1", {}, false, true} leaves enabled_by_default off and sets custom_gamemode.
// Inserting a field in the middle would shift those meanings, in places without a compile error.
struct TestMod {
    std::string id;
    std::vector<ModDependency> dependencies = {};
    bool enabled_by_default = false;
    bool custom_gamemode = false;
    // Indices in the order of the register_game calls. 0 is "fennik" from SetUp, and 1 is the game
    // a test registers next, such as "other".
    std::vector<size_t> games = {0};
    std::vector<ModContentTypeId> content = {};
    Version version = {1, 0, 0, ""};
};

// The last member marks a dependency as optional, so false makes this one required; tests write
// optional ones out by hand. The default 0.0.0 sets no lower limit, as no version is older than
// it.
ModDependency needs(const std::string& id, Version version = {0, 0, 0, ""}) {
    return {id, version, false};
}

// Gives each test its own folder and manager, since gtest builds a new fixture object per test.
// Nothing opened, blocked or registered in one test reaches the next.
class ModContextTest : public ::testing::Test {
protected:
    // Declared before mods so that it is destroyed after it. The manager still writes waiting
    // saves when it ends, and the folder has to exist until then.
    test::TempFolder folder;
    // The delay before a requested save is written. It is kept short so that the tests that wait
    // for the file finish quickly.
    ModContext mods{std::chrono::milliseconds{50}};

    // The app folder is set outside the manager, so it has to be pointed at this test's own folder
    // each time. "fennik" is registered first and therefore gets index 0, the default in
    // TestMod::games.
    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        mods.register_game("fennik");
        mods.set_mods_config_path(folder / "mods.json");
    }

    // Builds the manifest by hand, so no package exists at manifest.path; the path only gives
    // lookups something to find. The manifest always names "fennik", even for a mod meant for
    // another game: what the tests for a second game rely on is the index list passed to
    // add_opened_mod.
    void open(const TestMod& wanted) {
        ModManifest manifest;
        manifest.path = folder / "mods" / (wanted.id + ".nrm");
        manifest.game_ids = {"fennik"};
        manifest.mod_id = wanted.id;
        manifest.display_name = "Mod " + wanted.id;
        manifest.version = wanted.version;
        manifest.dependencies = wanted.dependencies;
        // Maps each id to its position in manifest.dependencies, so the two must agree. For
        // needs("b") followed by "opt" this gives b 0 and opt 1.
        for (size_t i = 0; i < wanted.dependencies.size(); i++) {
            manifest.dependencies_by_id.emplace(wanted.dependencies[i].mod_id, i);
        }
        manifest.enabled_by_default = wanted.enabled_by_default;
        manifest.custom_gamemode = wanted.custom_gamemode;
        // The config carries the mod's own id and one option, so that a test can tell an open
        // mod's config from the empty one returned after closing.
        std::shared_ptr<recomp::config::Config> config = create_mod_config();
        config->set_id(wanted.id);
        config->add_bool_option("flag", "Flag", "", false);
        mods.add_opened_mod(std::move(manifest), config, wanted.games, wanted.content, {'t', 'h'});
    }

    // An empty name asks for the mods of all games. A registered name filters: with five mods open
    // and only m2 for "other", order("other") gives just m2.
    std::vector<std::string> order(const std::string& game = "") {
        std::vector<std::string> ids;
        for (const ModDetails& details : mods.get_mod_details(game)) {
            ids.push_back(details.mod_id);
        }
        return ids;
    }

    using Ids = std::vector<std::string>;
};

TEST_F(ModContextTest, ContainerTypesNeedKnownContentAndAPlainNewExtension) {
    // A fresh manager already holds content types 0 and 1, so the first one registered here gets
    // 2. That also makes 3 an unknown id in the checks below.
    ModContentTypeId textures = mods.register_content_type({"prism.json", true, {}, {}, {}, {}});
    EXPECT_EQ(textures, 2u);

    // Three refusals, each for its own reason: a dot inside the extension, an extension already
    // taken, and an unknown content type. The refused "rtz" must not reserve the name, or the
    // valid registration after it would fail; once that one succeeds, repeating it is refused.
    EXPECT_FALSE(mods.register_container_type("a.b", {}, false));
    EXPECT_FALSE(mods.register_container_type("nrm", {}, true));
    EXPECT_FALSE(mods.register_container_type("rtz", {3}, false));
    EXPECT_TRUE(mods.register_container_type("rtz", {textures}, false));
    EXPECT_FALSE(mods.register_container_type("rtz", {textures}, false));

    EXPECT_FALSE(mods.is_content_runtime_toggleable(0));
    EXPECT_TRUE(mods.is_content_runtime_toggleable(textures));
}

TEST_F(ModContextTest, ScanReportsCandidatesAndSkipsEverythingElse) {
    // One entry for each way the scan can decide: a folder is a candidate whatever it holds, while
    // a file needs the exact lower-case extension, so upper.NRM is passed over like readme.txt.
    std::filesystem::create_directories(folder / "mods" / "folder_mod");
    write_text(folder / "mods" / "readme.txt", "");
    write_text(folder / "mods" / "upper.NRM", "");
    write_text(folder / "mods" / "packed.nrm", "");

    ::testing::internal::CaptureStdout();
    std::vector<ModOpenErrorDetails> failures = mods.scan_mod_folder(folder / "mods");
    std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("[mods] Skipping non-mod readme.txt\n"), std::string::npos);
    EXPECT_NE(output.find("[mods] Skipping non-mod upper.NRM\n"), std::string::npos);
    EXPECT_NE(output.find("[mods] Opening mod folder_mod\n"), std::string::npos);
    EXPECT_NE(output.find("[mods] Opening mod packed\n"), std::string::npos);
    // Both candidates fail to open, since the folder is empty and packed.nrm has no bytes. The two
    // skipped entries are not counted as failures.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(mods.num_opened_mods(), 0u);

    // An existing but empty mods folder is no error: the scan returns no failures and prints
    // nothing.
    std::filesystem::remove_all(folder / "mods");
    std::filesystem::create_directory(folder / "mods");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(mods.scan_mod_folder(folder / "mods").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ModContextTest, BlockedVersionsAreAtOrBelowTheEntry) {
    // An entry with the reason NotBlocked behaves as if the mod were not listed at all.
    mods.add_blocked_mod("listed_not_blocked", BlockReason::NotBlocked, {});
    mods.add_blocked_mod("every", BlockReason::ModCausesIssues, {});
    // The version matters only for VersionCausesIssues, where it is the highest one blocked. With
    // 1.2.3 as the entry, 1.2.2 is blocked and 2.0.0 is not. The suffix does not count:
    // 1.2.3-fixed is still blocked and 1.2.4-beta is already past the limit. ModCausesIssues
    // blocks even 99.0.0.
    mods.add_blocked_mod("upto", BlockReason::VersionCausesIssues, {1, 2, 3, ""});

    struct Case {
        const char* id;
        Version version;
        bool blocked;
    };
    const Case cases[] = {
        {"listed_not_blocked", {0, 0, 1, ""}, false},
        {"unlisted", {0, 0, 1, ""}, false},
        {"every", {99, 0, 0, ""}, true},
        {"upto", {1, 2, 3, "-fixed"}, true},
        {"upto", {1, 2, 2, ""}, true},
        {"upto", {1, 2, 4, "-beta"}, false},
        {"upto", {2, 0, 0, ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.version.to_string());
        EXPECT_EQ(mods.is_mod_blocked(c.id, c.version), c.blocked);
    }
    EXPECT_EQ(mods.get_mod_block_reason("upto"), BlockReason::VersionCausesIssues);
    EXPECT_EQ(mods.get_mod_block_reason("unlisted"), BlockReason::NotBlocked);
}

TEST_F(ModContextTest, EnablingWalksRequiredUnblockedDependencies) {
    mods.add_blocked_mod("bad", BlockReason::ModCausesIssues, {});
    // The chain a, b, c has to be followed to its end, and "absent" is named by b but never
    // opened. "opt" is optional, and "behind_bad" can be reached only through the blocked "bad".
    open({"a", {needs("b"), {"opt", {0, 0, 0, ""}, true}}});
    open({"b", {needs("c"), needs("absent")}});
    open({"c"});
    open({"opt"});
    open({"x", {needs("bad")}});
    open({"bad", {needs("behind_bad")}});
    open({"behind_bad"});

    // The last argument is false in the tests that look only at memory. The save tests pass true
    // and then wait for the file or for a reported refusal.
    mods.enable_mod("a", true, false);
    mods.enable_mod("x", true, false);
    mods.enable_mod("nobody", true, false);

    for (const char* id : {"a", "x"}) {
        EXPECT_TRUE(mods.is_mod_enabled(id)) << id;
    }
    // "absent" joins the automatic set although no such mod is open: the walk records the ids that
    // are asked for, not just the ones it finds.
    for (const char* id : {"b", "c", "absent"}) {
        EXPECT_TRUE(mods.is_mod_auto_enabled(id)) << id;
    }
    // Being blocked stops the walk, so what lies behind "bad" stays off too, while "x", which
    // asked for it, is still enabled. Enabling an id that is not open, as with "nobody", records
    // nothing.
    for (const char* id : {"opt", "bad", "behind_bad", "nobody"}) {
        EXPECT_FALSE(mods.is_mod_enabled(id) || mods.is_mod_auto_enabled(id)) << id;
    }

    // A blocked mod cannot be switched on itself.
    mods.enable_mod("bad", true, false);
    EXPECT_FALSE(mods.is_mod_enabled("bad"));

    // No other enabled mod needs b, so the whole chain leaves the automatic set, down to "absent".
    mods.enable_mod("a", false, false);
    EXPECT_FALSE(mods.is_mod_enabled("a"));
    for (const char* id : {"b", "c", "absent"}) {
        EXPECT_FALSE(mods.is_mod_auto_enabled(id)) << id;
    }
}

TEST_F(ModContextTest, DisablingKeepsDependenciesOthersStillNeed) {
    open({"a", {needs("shared")}});
    open({"b", {needs("shared")}});
    // Closes a cycle with a, so a walk that did not remember visited ids would not end. It also
    // puts a in the automatic set through its own dependency.
    open({"shared", {needs("a")}});

    mods.enable_mod("a", true, false);
    mods.enable_mod("b", true, false);
    // The cycle a -> shared -> a ends once an id is in the set.
    EXPECT_TRUE(mods.is_mod_auto_enabled("a"));

    // b still needs shared and shared needs a, so a stays on automatically although it was just
    // switched off by hand.
    mods.enable_mod("a", false, false);
    EXPECT_TRUE(mods.is_mod_auto_enabled("shared"));
    EXPECT_TRUE(mods.is_mod_auto_enabled("a"));
    // Now shared and a need only each other. A cycle does not keep itself alive: a dependency
    // counts only while a mod switched on by hand leads to it.
    mods.enable_mod("b", false, false);
    EXPECT_FALSE(mods.is_mod_auto_enabled("shared"));
    EXPECT_FALSE(mods.is_mod_auto_enabled("a"));
}

// While a game runs only a mod that may be switched at run time and is for
// that game changes, and every content type of each mod switched on or off,
// its dependencies included, hears of it in the mod's own order.
TEST_F(ModContextTest, SwitchingWhileAGameRunsTellsTheContentTypesOfEachModSwitched) {
    mods.register_game("other");
    std::vector<std::string> heard;
    // Makes a content type whose switch-on and switch-off handlers each add one line to heard. For
    // handlers("first"), switching on mod a adds "on first a". The inner lambdas copy type,
    // because they are kept by the manager after this call's parameter is gone; heard is shared by
    // reference and collects the lines of both types in the order they happen.
    auto handlers = [&](const std::string& type) {
        auto hear = [&heard, type](const char* what) {
            return [&heard, type, what](ModContext&, const ModHandle& mod) {
                heard.push_back(what + (" " + type) + " " + mod.manifest.mod_id);
            };
        };
        return ModContentType{type + ".json", true, hear("on"), hear("off"), {}, {}};
    };
    ModContentTypeId first = mods.register_content_type(handlers("first"));
    ModContentTypeId second = mods.register_content_type(handlers("second"));
    ModContentTypeId fixed = mods.register_content_type({"fixed.json", false, {}, {}, {}, {}});
    // Lists second before first, against the order of registration, so the expected lines show
    // that the mod's own order is the one followed.
    open({"a", {needs("dep"), {"opt", {0, 0, 0, ""}, true}}, false, false, {0}, {second, first}});
    open({"dep", {}, false, false, {0}, {first}});
    open({"opt", {}, false, false, {0}, {first}});
    // One content type that cannot be switched at run time is enough to fix the whole mod, even
    // beside one that can.
    open({"code", {}, false, false, {0}, {first, fixed}});
    open({"elsewhere", {}, false, false, {1}, {first}});

    // Before a game runs, switching tells nobody.
    mods.enable_mod("elsewhere", true, false);
    EXPECT_TRUE(heard.empty());

    // Set only after "elsewhere" was switched on, because from here on a mod of game 1 can no
    // longer change.
    ModContextTestAccess{mods}.set_loaded_game_index(0);
    mods.enable_mod("code", true, false);
    // The refusal holds in both directions: "elsewhere" stays on when asked to go off, just as
    // "code" stays off when asked to go on.
    mods.enable_mod("elsewhere", false, false);
    EXPECT_FALSE(mods.is_mod_enabled("code"));
    EXPECT_TRUE(mods.is_mod_enabled("elsewhere"));
    EXPECT_TRUE(heard.empty());

    mods.enable_mod("dep", true, false);
    mods.enable_mod("a", true, false);
    // dep is heard twice: once when switched on by hand, and again when a brings it into the
    // automatic set. The mod itself comes before its dependency, and the optional "opt" is not
    // brought in.
    EXPECT_EQ(heard, (Ids{"on first dep", "on second a", "on first a", "on first dep"}));
    EXPECT_TRUE(mods.is_mod_auto_enabled("dep"));
    EXPECT_FALSE(mods.is_mod_auto_enabled("opt"));

    // The dependency leaves the automatic set, so it hears of it even though
    // it is still switched on itself.
    heard.clear();
    mods.enable_mod("a", false, false);
    EXPECT_EQ(heard, (Ids{"off second a", "off first a", "off first dep"}));
    EXPECT_TRUE(mods.is_mod_enabled("dep"));
    EXPECT_FALSE(mods.is_mod_auto_enabled("dep"));

    // A mod the load found others need is no longer switched.
    heard.clear();
    // Index 0 is a, the first mod opened. Its content types would still allow switching, so the
    // flag alone causes the refusal.
    ModContextTestAccess{mods}.opened_mods()[0].runtime_toggleable = false;
    mods.enable_mod("a", true, false);
    EXPECT_FALSE(mods.is_mod_enabled("a"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ModContextTest, CustomGameModesCountByGameAndEnabledState) {
    mods.register_game("other");
    open({"m1", {}, false, true});
    open({"m2", {}, false, true, {1}});
    open({"m3", {}, false, false});
    open({"dep", {}, false, true});
    open({"m4", {needs("dep")}});
    mods.enable_mod("m1", true, false);
    mods.enable_mod("m4", true, false);

    // The second argument says whether mods that are off count too. m1, m2 and dep have a game
    // mode, which gives 3; of these m1 is on and dep is on through m4, which gives 2. For "other"
    // only m2 remains, and it is off, so the count is 0 or 1. An unregistered name gives 0 rather
    // than the count for all games.
    EXPECT_EQ(mods.num_custom_game_modes("", true), 3u);
    EXPECT_EQ(mods.num_custom_game_modes("", false), 2u);
    EXPECT_EQ(mods.num_custom_game_modes("fennik", true), 2u);
    EXPECT_EQ(mods.num_custom_game_modes("other", false), 0u);
    EXPECT_EQ(mods.num_custom_game_modes("other", true), 1u);
    EXPECT_EQ(mods.num_custom_game_modes("unregistered", true), 0u);
    EXPECT_EQ(order("other"), Ids{"m2"});
}

TEST_F(ModContextTest, ModListFileOrdersListedModsAfterNewOnes) {
    write_text(folder / "mods.json",
               R"({"mod_order": ["m3", "gone", "m1"], "enabled_mods": ["m3"], "latest_game_mode": "race"})");
    open({"m1", {}, true});
    open({"m2", {}, false});
    open({"m3"});
    open({"m4", {}, true});

    mods.load_mods_config();

    // m2 and m4 are not in the file and come first, in the order they were opened; then follow m3
    // and m1 as listed. "gone" is not open and takes no place, so m3 has index 2.
    EXPECT_EQ(order(), (Ids{"m2", "m4", "m3", "m1"}));
    EXPECT_EQ(mods.get_mod_order_index("m3"), 2);
    EXPECT_EQ(mods.get_mod_order_index("nobody"), -1);
    // m1 is listed but not enabled, so its default no longer applies.
    EXPECT_FALSE(mods.is_mod_enabled("m1"));
    EXPECT_FALSE(mods.is_mod_enabled("m2"));
    EXPECT_TRUE(mods.is_mod_enabled("m3"));
    EXPECT_TRUE(mods.is_mod_enabled("m4"));
    EXPECT_EQ(mods.get_latest_game_mode(), "race");
}

TEST_F(ModContextTest, ModListFileReaderIgnoresMalformedMembers) {
    // An empty text for main or backup means that the file is not created. The expected values are
    // those the caller's variables hold after the read.
    struct Case {
        const char* what;
        const char* main;
        const char* backup;
        bool read;
        std::set<std::string> enabled;
        std::vector<std::string> order;
        std::string mode;
    };
    const Case cases[] = {
        {"non-string elements", R"({"enabled_mods": ["a", 1], "mod_order": ["a", 2], "latest_game_mode": 5})", "",
         true, {}, {}, ""},
        {"missing mode keeps the previous", R"({"enabled_mods": ["a"]})", "", true, {"a"}, {}, "before"},
        {"not an object: kept aside", "[1, 2]", "", false, {}, {}, "before"},
        {"corrupt main, good backup", R"({"mod_order": [)", R"({"mod_order": ["b"]})", true, {}, {"b"}, "before"},
        {"neither readable", "", "", false, {}, {}, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A leftover from the case before would change the result: "neither readable" would find
        // the good backup of the previous case and succeed.
        for (const char* name : {"list.json", "list.json.bak", "list.json.damaged"}) std::filesystem::remove(folder / name);
        if (*c.main) {
            write_text(folder / "list.json", c.main);
        }
        if (*c.backup) {
            write_text(folder / "list.json.bak", c.backup);
        }
        // A starting value that no case writes tells an untouched mode from a cleared one. A
        // missing member leaves "before", while the number 5 gives an empty text. Lists are taken
        // whole or not at all: ["a", 1] yields nothing, not "a".
        std::string mode = "before";
        std::set<std::string> enabled;
        std::vector<std::string> list;
        EXPECT_EQ(ModContext::parse_mods_config(folder / "list.json", mode, enabled, list), c.read);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(list, c.order);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(ModContextTest, MovingAModCountsOnlyTheGamesMods) {
    struct Case {
        const char* mod;
        size_t index;
        Ids expected;
    };
    // The index is the place the mod has after the move: m1 to 2 ends up behind m2 and m3. An
    // index past the end, such as 9 with four mods, means the last place, and a move to the
    // present place changes nothing.
    const Case cases[] = {
        {"m1", 2, {"m2", "m3", "m1", "m4"}},
        {"m4", 1, {"m1", "m4", "m2", "m3"}},
        {"m2", 3, {"m1", "m3", "m4", "m2"}},
        {"m2", 9, {"m1", "m3", "m4", "m2"}},
        {"m2", 1, {"m1", "m2", "m3", "m4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mod) + " to " + std::to_string(c.index));
        // Closing and reopening brings back the order m1 to m4, so each case starts from the same
        // list and not from the last result.
        mods.close_all_mods();
        for (const char* id : {"m1", "m2", "m3", "m4"}) {
            open({id});
        }
        mods.set_mod_index("fennik", c.mod, c.index);
        EXPECT_EQ(order(), c.expected);
    }

    mods.register_game("other");
    mods.close_all_mods();
    open({"m1"});
    open({"x", {}, false, false, {1}});
    open({"m2"});
    open({"m3"});
    // The list is m1, x, m2, m3, and x belongs to the other game. Place 0 among fennik's mods is
    // in front of m1, and x keeps its place behind m1.
    mods.set_mod_index("fennik", "m3", 0);
    EXPECT_EQ(order(), (Ids{"m3", "m1", "x", "m2"}));
    // A mod that is not open moves nothing.
    mods.set_mod_index("fennik", "gone", 0);
    EXPECT_EQ(order(), (Ids{"m3", "m1", "x", "m2"}));
}

TEST_F(ModContextTest, ReorderingRunsTheContentTypesHandler) {
    int reordered = 0;
    ModContentTypeId type = mods.register_content_type({"prism.json", true, {}, {}, [&](ModContext&) { reordered++; }, {}});
    open({"m1", {}, false, false, {0}, {type}});
    open({"m2"});

    // Both moves change the order, but only m1 carries the content type. Moving m2 leaves the
    // count at 1.
    mods.set_mod_index("", "m1", 1);
    mods.set_mod_index("", "m2", 1);
    EXPECT_EQ(reordered, 1);
}

TEST_F(ModContextTest, ClosingKeepsRegistriesAndGameModeAndSharedConfigs) {
    open({"m1", {}, true});
    mods.load_mods_config();
    mods.set_latest_game_mode("race");
    // Holding this shared pointer keeps the config alive through the close, so its id can still be
    // read although the manager no longer finds it.
    std::shared_ptr<recomp::config::Config> config = mods.find_mod_config("m1");
    ASSERT_TRUE(config);

    mods.close_all_mods();

    EXPECT_EQ(mods.num_opened_mods(), 0u);
    EXPECT_FALSE(mods.is_mod_enabled("m1"));
    EXPECT_EQ(mods.get_latest_game_mode(), "race");
    EXPECT_EQ(config->get_id(), "m1");
    // The two lookups differ for a mod that is not open: find_mod_config gives null, while
    // get_mod_config gives a config that can be used but has no options.
    EXPECT_EQ(mods.find_mod_config("m1"), nullptr);
    EXPECT_EQ(mods.get_mod_config("m1")->num_options(), 0u);
    EXPECT_TRUE(mods.get_mod_thumbnail("m1").empty());
    EXPECT_EQ(mods.get_mod_config_value("m1", "flag"), recomp::config::ConfigValue{});
}

TEST_F(ModContextTest, QueriesAnswerForOpenedModsAndNeutrallyOtherwise) {
    open({"m1", {needs("m2", {2, 0, 0, ""})}, false, false, {0}, {}, {1, 5, 0, "-rc"}});

    EXPECT_EQ(mods.get_details_for_mod("m1")->display_name, "Mod m1");
    EXPECT_FALSE(mods.get_details_for_mod("m2").has_value());
    EXPECT_EQ(mods.find_mod_id_by_path("m1.nrm"), "m1");
    EXPECT_EQ(mods.find_mod_id_by_path("m2.nrm"), "");
    EXPECT_EQ(mods.get_mod_folder_by_id("m1"), folder / "mods" / "m1.nrm");
    EXPECT_EQ(mods.get_mod_thumbnail("m1"), (std::vector<char>{'t', 'h'}));
    EXPECT_EQ(mods.get_mod_id_by_index(0), "m1");
    EXPECT_EQ(mods.get_mod_version_by_index(0).to_string(), "1.5.0-rc");
    EXPECT_EQ(mods.get_mod_id_by_index(1), "");
    // An id missing from the manifest is NotDeclared. m2 is declared, but no load has put it among
    // the loaded mods, so it is NotLoaded.
    EXPECT_EQ(mods.get_dependency_status(0, "other"), DependencyStatus::NotDeclared);
    EXPECT_EQ(mods.get_dependency_status(0, "m2"), DependencyStatus::NotLoaded);
    EXPECT_EQ(mods.get_mod_config_value_by_index(1, "flag"), recomp::config::ConfigValue{});
}

// A selected dependency meets its entry when it is not older: the first
// number that differs decides, the suffix never does, and each dependency is
// measured against its own entry's version.
TEST_F(ModContextTest, ASelectedDependencyIsMetUnlessOlderThanItsOwnEntryAsks) {
    struct Case {
        Version required;
        Version selected;
        DependencyStatus status;
    };
    const Case cases[] = {
        {{1, 0, 1, ""}, {1, 0, 0, ""}, DependencyStatus::WrongVersion},
        {{1, 0, 9, ""}, {1, 1, 0, ""}, DependencyStatus::Met},
        {{1, 9, 9, ""}, {2, 0, 0, ""}, DependencyStatus::Met},
        {{2, 0, 0, ""}, {1, 9, 9, ""}, DependencyStatus::WrongVersion},
        {{1, 2, 3, "-rc"}, {1, 2, 3, ""}, DependencyStatus::Met},
        {{1, 3, 0, ""}, {1, 2, 7, "+late"}, DependencyStatus::WrongVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.to_string() + " for " + c.required.to_string());
        mods.close_all_mods();
        // The other entry asks for less than the case's, so reading the
        // wrong entry turns each WrongVersion into Met.
        open({"user", {needs("lib", c.required), needs("extra", {0, 0, 1, ""})}});
        open({"lib", {}, false, false, {0}, {}, c.selected});
        open({"extra", {}, false, false, {0}, {}, {3, 0, 0, ""}});
        // Stands in for a finished load, as a status is only compared by version for ids in this
        // map. The values are indices of opened mods, so they must follow the order of the open()
        // calls above.
        ModContextTestAccess{mods}.loaded_mods_by_id() = {{"user", 0}, {"lib", 1}, {"extra", 2}};
        EXPECT_EQ(mods.get_dependency_status(0, "lib"), c.status);
        EXPECT_EQ(mods.get_dependency_status(0, "extra"), DependencyStatus::Met);
        // The indices would point at closed mods once the next case starts, so the map is emptied
        // first.
        ModContextTestAccess{mods}.loaded_mods_by_id().clear();
    }
}

class ModSaveTest : public ModContextTest {
protected:
    // Polls until the condition holds; the save thread writes after its delay.
    template <class F>
    static bool eventually(F&& condition) {
        // Gives up after 1000 waits of 10 ms, about ten seconds. The condition is then tried once
        // more for the result, so it may run many times and has to give the same answer when
        // repeated.
        for (int i = 0; i < 1000 && !condition(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
        }
        return condition();
    }

    // What the stores tell from here on, from any thread (the save thread
    // tells its own refusals).
    void record_told() {
        // The reporter is shared by the whole process and holds this fixture's address, so it must
        // be removed before the fixture goes; TearDown does that.
        recomp::config::set_file_problem_reporter([this](const std::string& text) {
            std::lock_guard lock{told_mutex};
            told.push_back(text);
        });
    }
    std::vector<std::string> told_so_far() {
        std::lock_guard lock{told_mutex};
        return told;
    }
    void forget_told() {
        std::lock_guard lock{told_mutex};
        told.clear();
    }
    // Has to happen before destruction: told and its mutex are destroyed before the base class's
    // mods, whose save thread may still report something while it ends.
    void TearDown() override { recomp::config::set_file_problem_reporter(nullptr); }

private:
    std::mutex told_mutex;
    std::vector<std::string> told;
};

TEST_F(ModSaveTest, ModListIsWrittenWithEnabledModsOrderAndGameMode) {
    open({"m2"});
    open({"m1"});
    mods.load_mods_config();
    mods.enable_mod("m1", true, true);
    mods.set_latest_game_mode("race");

    // Waits for the change made last, so the file compared next also holds the enabled mod. The
    // comparison is exact, which fixes the four-space indent and the alphabetical order of the
    // members. m2 was opened first, so mod_order cannot pass by being sorted.
    ASSERT_TRUE(eventually([&] { return read_text(folder / "mods.json").find("race") != std::string::npos; }));
    EXPECT_EQ(read_text(folder / "mods.json"),
              "{\n"
              "    \"enabled_mods\": [\n"
              "        \"m1\"\n"
              "    ],\n"
              "    \"latest_game_mode\": \"race\",\n"
              "    \"mod_order\": [\n"
              "        \"m2\",\n"
              "        \"m1\"\n"
              "    ]\n"
              "}");
}

// Members this version does not read (a newer version's) are written back
// as the file held them, beside the list this version writes.
TEST_F(ModSaveTest, MembersOfANewerVersionAreWrittenBackWithTheList) {
    write_text(folder / "mods.json",
               R"({"mod_order": ["m1"], "pinned_mods": ["m1", {"note": "mine"}], "theme": "dark", "enabled_mods": []})");
    open({"m1"});
    mods.load_mods_config();
    mods.enable_mod("m1", true, true);

    // "m1" is in the file from the start, so looking for it alone would succeed before any save.
    // This text appears only once m1 closes the enabled list directly in front of the game mode.
    ASSERT_TRUE(eventually([&] { return read_text(folder / "mods.json").find("\"m1\"\n    ],\n    \"latest") != std::string::npos; }));
    EXPECT_EQ(read_text(folder / "mods.json"),
              "{\n"
              "    \"enabled_mods\": [\n"
              "        \"m1\"\n"
              "    ],\n"
              "    \"latest_game_mode\": \"\",\n"
              "    \"mod_order\": [\n"
              "        \"m1\"\n"
              "    ],\n"
              "    \"pinned_mods\": [\n"
              "        \"m1\",\n"
              "        {\n"
              "            \"note\": \"mine\"\n"
              "        }\n"
              "    ],\n"
              "    \"theme\": \"dark\"\n"
              "}");
}

// A member this version knows and cannot read (a newer version's form of
// it) stays in the file as it stands while the run keeps the value it took
// for it: the game mode a start records leaves the mods' members alone, and
// enabling a mod writes only the enabled list.
TEST_F(ModSaveTest, KnownMembersThisVersionCannotReadAreKeptUntilTheirValueChanges) {
    const json players = json::parse(R"({"enabled_mods": [{"id": "m2", "options": 3}], "mod_order": "m2 first",)"
                                     R"( "latest_game_mode": {"id": "race"}})");
    write_text(folder / "mods.json", players.dump());
    open({"m1"});
    open({"m2"});
    mods.load_mods_config();

    mods.set_latest_game_mode("story");
    ASSERT_TRUE(eventually([&] { return read_text(folder / "mods.json").find("story") != std::string::npos; }));
    json written = json::parse(read_text(folder / "mods.json"));
    EXPECT_EQ(written["enabled_mods"], players["enabled_mods"]);
    EXPECT_EQ(written["mod_order"], players["mod_order"]);
    EXPECT_EQ(written["latest_game_mode"], "story");

    mods.enable_mod("m2", true, true);
    // The text may be caught in the middle of a write, so parsing is told not to throw; a failed
    // parse is no object and the poll goes on. The whole list is compared because "m2" already
    // stands in the player's own members.
    EXPECT_TRUE(eventually([&] {
        written = json::parse(read_text(folder / "mods.json"), nullptr, false);
        return written.is_object() && written["enabled_mods"] == json::array({"m2"});
    })) << written.dump();
    EXPECT_EQ(written["mod_order"], players["mod_order"]) << "the order was not changed";
}

// A mod list that cannot be used is told, and the mods enabled by default
// are enabled. One that cannot be read stays as it stands: a change of the
// mods is not written over it (nor a backup made), and that is told; a
// damaged one is kept beside and a change is written anew.
TEST_F(ModSaveTest, AModListThatCannotBeUsedIsToldAndNeverWrittenOver) {
    const std::string players = R"({"enabled_mods": ["m2"]})";
    const std::filesystem::path path = folder / "mods.json";
    const std::filesystem::path damaged = folder / "mods.json.damaged";
    record_told();
    // A fault, the player's list whose first read fails (`passing`), or a
    // damaged list.
    struct Case {
        // Three kinds of case share this type: a set fault is planted at the path, passing alone
        // makes the first read fail, and neither means a damaged list.
        std::optional<test::FileFault> fault;
        bool passing;
    };
    std::vector<Case> cases;
    for (test::FileFault fault : test::all_file_faults) cases.push_back({fault, false});
    cases.push_back({std::nullopt, true});
    cases.push_back({std::nullopt, false});
    for (const Case& c : cases) {
        const bool unread = c.fault || c.passing;
        SCOPED_TRACE(c.fault ? test::file_fault_name(*c.fault) : c.passing ? "a read error that passes" : "damaged");
        std::filesystem::remove_all(damaged);
        std::filesystem::remove_all(path);
        if (c.fault) {
            ASSERT_TRUE(test::plant_file_fault(path, *c.fault, players));
        } else {
            // The first ten characters, {"enabled_, end inside a name and so are not valid JSON.
            write_text(path, c.passing ? players : players.substr(0, 10));
        }
        const std::string before = test::what_stands(path);
        const std::string clause = c.fault     ? test::file_fault_clause(*c.fault)
                                   : c.passing ? "Operation not permitted"
                                               : "it is not valid JSON";
        std::optional<test::PassingReadError> passing;
        if (c.passing) {
            passing.emplace(path);
            std::string why;
            // Without the capability to watch files, the case is left out.
            if (!passing->ready(why)) continue;
        }
        // Drops what the previous case reported, so the counts below start at the line this load
        // tells.
        forget_told();
        mods.close_all_mods();
        open({"m1", {}, true});
        open({"m2"});
        {
            test::WithoutFilePermissionOverride unprivileged;
            mods.load_mods_config();
        }
        // The player's list would enable m2 and not m1. The reverse shows that the defaults were
        // used and nothing was taken from the file.
        EXPECT_TRUE(mods.is_mod_enabled("m1"));
        EXPECT_FALSE(mods.is_mod_enabled("m2"));
        const std::string read_line = "mods.json could not be read (" + clause + "): the defaults were used instead" +
                                      (unread ? "." : ". The damaged file is kept as " + damaged.string() + ".");
        EXPECT_EQ(told_so_far(), std::vector<std::string>{read_line});
        mods.enable_mod("m2", true, true);
        // The two outcomes part here. A list that could not be read refuses the change, which adds
        // a second line after the load's. A damaged one was moved aside with its content
        // unchanged, so the path is free for a new file.
        if (unread) {
            ASSERT_TRUE(eventually([&] { return told_so_far().size() == 2; }));
            EXPECT_EQ(told_so_far()[1], "A change could not be saved: " + path.string() + " could not be read (" +
                                            clause + ") and is kept as it is. It holds until the program ends.");
            EXPECT_EQ(test::what_stands(path), before);
        } else {
            ASSERT_TRUE(eventually([&] { return std::filesystem::exists(path); }));
            EXPECT_NE(read_text(path).find("\"m2\""), std::string::npos);
            EXPECT_EQ(test::what_stands(damaged), before);
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.bak"));
        EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.temp"));
    }
}

// The game mode a start records is no change of the player's: a list held
// for the run (it could not be read, which its load told) is passed over
// without a word of a change that could not be saved, up to the manager's
// end, which writes every request still waiting.
TEST_F(ModSaveTest, TheGameModeAStartRecordsPassesOverAHeldListInSilence) {
    const std::filesystem::path path = folder / "mods.json";
    ASSERT_TRUE(test::plant_file_fault(path, test::FileFault::folder_with_file, R"({"enabled_mods": ["m2"]})"));
    const std::string before = test::what_stands(path);
    std::vector<std::string> told;
    recomp::config::set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
    {
        // A manager of its own, so that its end falls inside the block. Requests still waiting are
        // written there, and whatever that reports is in told before the checks look at it.
        ModContext starting{std::chrono::milliseconds{50}};
        starting.register_game("fennik");
        starting.set_mods_config_path(path);
        starting.load_mods_config();
        starting.set_latest_game_mode("race");
    }
    recomp::config::set_file_problem_reporter(nullptr);
    ASSERT_EQ(told.size(), 1u);
    // A search that may only match at position 0 tests how the line begins; the clause after it
    // depends on the fault.
    EXPECT_EQ(told[0].rfind("mods.json could not be read", 0), 0u) << told[0];
    EXPECT_EQ(test::what_stands(path), before);
}

// A list that cannot be written as JSON (a text in it is not UTF-8) is a
// refused write like any other: told, with the file and its backup as they
// were, and the save thread goes on to write the next change.
TEST_F(ModSaveTest, AListThatCannotBeWrittenAsJsonIsToldAndTheFileAndBackupAreKept) {
    const std::filesystem::path path = folder / "mods.json";
    const std::string players = R"({"enabled_mods": ["m1"], "latest_game_mode": "", "mod_order": ["m1"]})";
    const std::string older = R"({"enabled_mods": [], "mod_order": ["m1"]})";
    write_text(path, players);
    write_text(folder / "mods.json.bak", older);
    record_told();
    open({"m1"});
    mods.load_mods_config();
    // The byte fc is how Latin-1 writes this letter and cannot stand alone in UTF-8. The escape
    // ends before the r, which is not a hex digit.
    mods.set_latest_game_mode("Modus f\xfcr zwei");
    ASSERT_TRUE(eventually([&] { return !told_so_far().empty(); }));
    EXPECT_EQ(told_so_far(), std::vector<std::string>{"A change could not be saved: " + path.string() +
                                                      " cannot be written (a text in it is not valid UTF-8). It "
                                                      "holds until the program ends."});
    EXPECT_EQ(read_text(path), players);
    EXPECT_EQ(read_text(folder / "mods.json.bak"), older);
    EXPECT_FALSE(std::filesystem::exists(folder / "mods.json.temp"));

    mods.set_latest_game_mode("race");
    ASSERT_TRUE(eventually([&] { return read_text(path).find("race") != std::string::npos; }));
    // A write that succeeds turns the previous file into the backup. Had the refused write already
    // done so, players would have replaced older at the check above.
    EXPECT_EQ(read_text(folder / "mods.json.bak"), players);
    EXPECT_EQ(told_so_far().size(), 1u);
}

// Uses its own manager instead of the fixture's, for a longer delay: all ten changes have to fall
// within 400 ms to be gathered into one write.
TEST(ModSaveBurstTest, BurstOfOptionChangesWritesTheConfigurationOnce) {
    test::TempFolder folder;
    recomp::set_app_folder_path(folder.path());
    std::filesystem::create_directory(folder / "mod_config");
    // Atomic because the hook counts on the save thread while this one polls. Declared before
    // mods, so it still exists if the manager saves while ending.
    std::atomic<int> writes = 0;
    ModContext mods{std::chrono::milliseconds{400}};
    mods.register_game("fennik");

    ModManifest manifest;
    manifest.mod_id = "m1";
    std::shared_ptr<recomp::config::Config> config = create_mod_config();
    config->set_id("m1");
    config->add_number_option("level", "Level", "", 0, 100, 1, 0, false, 0);
    config->set_after_save_hook([&] { writes++; });
    mods.add_opened_mod(std::move(manifest), config, {0}, {}, {});

    for (int level = 1; level <= 10; level++) {
        mods.set_mod_config_value("m1", "level", static_cast<double>(level));
    }
    for (int i = 0; i < 1000 && writes == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    ASSERT_EQ(writes, 1);
    // The one write carries the last value set, not the first that asked for a save.
    EXPECT_EQ(nlohmann::json::parse(read_text(folder / "mod_config" / "m1.json"))["storage"]["level"], 10);
    EXPECT_EQ(mods.get_mod_config_value("m1", "level"), recomp::config::ConfigValue{10.0});
}

} // namespace mod_context_test
