// The mods folder scan on real mods: which entries are opened, skipped or
// reported, embedded mods after the folder, and the mod list applied after.
// Nothing here depends on the order in which the folder is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "mod_files.h"
#include "recomp/app_folders.h"
#include "recomp/mods/context.h"

namespace mod_scan_test {

using namespace recomp::mods;
using test::mod_manifest;
using Ids = std::vector<std::string>;

class ModScan : public ::testing::Test {
protected:
    test::TempFolder folder;
    ModContext mods{std::chrono::milliseconds{20}};
    std::filesystem::path mods_folder = folder / "mods";

    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        mods.register_game("fennik");
        mods.set_mods_config_path(folder / "mods.json");
        std::filesystem::create_directories(mods_folder);
    }

    std::vector<ModOpenErrorDetails> scan(std::string& output) {
        ::testing::internal::CaptureStdout();
        std::vector<ModOpenErrorDetails> failures = mods.scan_mod_folder(mods_folder);
        output = ::testing::internal::GetCapturedStdout();
        return failures;
    }

    Ids order() {
        Ids ids;
        for (const ModDetails& details : mods.get_mod_details("")) {
            ids.push_back(details.mod_id);
        }
        return ids;
    }
};

bool has_line(const std::string& output, const std::string& line) {
    return output.starts_with(line + "\n") || output.find("\n" + line + "\n") != std::string::npos;
}

TEST_F(ModScan, OpensFoldersArchivesAndEmbeddedModsThenAppliesTheModList) {
    test::write_mod_folder(mods_folder / "m1", {{"mod.json", mod_manifest("m1", {{"dependencies", {"m3"}}})}});
    test::write_mod_archive(mods_folder / "m3.nrm",
                            {{"mod.json", mod_manifest("m3", {{"enabled_by_default", true}}), 8}});
    test::write_mod_archive(mods_folder / "mod.NRM", {{"mod.json", mod_manifest("upper")}});
    test::write_text(mods_folder / "notes.txt", "");
    // Names outside UTF-8 (Latin-1) are printed as a player reads them.
    test::write_text(mods_folder / "caf\xE9.txt", "");
    std::filesystem::create_directory(mods_folder / "empty_dir");
    std::filesystem::create_directory(mods_folder / "\xE9t\xE9");
    std::filesystem::create_symlink(folder / "gone.nrm", mods_folder / "dangling.nrm");
    const test::Bytes embedded_m1 = test::mod_archive({{"mod.json", mod_manifest("m1")}});
    const test::Bytes embedded_m4 =
        test::mod_archive({{"mod.json", mod_manifest("m4", {{"enabled_by_default", true}})}});
    mods.register_embedded_mod("m1", embedded_m1);
    mods.register_embedded_mod("m4", embedded_m4);
    test::write_text(folder / "mods.json", R"({"mod_order": ["m3", "m1"], "enabled_mods": ["m1"]})");

    std::string output;
    const std::vector<ModOpenErrorDetails> failures = scan(output);

    for (const char* line : {"[mods] Opening mod m1", "[mods] Opening mod m3", "[mods] Opening mod empty_dir",
                             "[mods] Skipping non-mod mod.NRM", "[mods] Skipping non-mod notes.txt",
                             "[mods] Skipping non-mod dangling.nrm", "[mods] Skipping non-mod caf\u00E9.txt",
                             "[mods] Opening mod \u00E9t\u00E9"}) {
        EXPECT_TRUE(has_line(output, line)) << line << " in\n" << output;
    }
    EXPECT_EQ(output.find("upper"), std::string::npos);
    EXPECT_EQ(output.find('\xE9'), std::string::npos) << "no raw Latin-1 byte";
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].mod_path, mods_folder / "empty_dir");
    EXPECT_EQ(failures[0].error, ModOpenError::MissingManifest);
    EXPECT_EQ(failures[0].error_param, "");
    EXPECT_EQ(failures[1].mod_path, mods_folder / "\xE9t\xE9");
    // The folder's m1 wins over the embedded one; embedded mods open last.
    ASSERT_EQ(mods.num_opened_mods(), 3u);
    EXPECT_EQ(mods.get_mod_folder_by_id("m1"), mods_folder / "m1");
    EXPECT_EQ(mods.get_mod_id_by_index(2), "m4");

    mods.load_mods_config();
    EXPECT_EQ(order(), (Ids{"m4", "m3", "m1"}));
    // m4 was never listed, so its default holds; m3 was listed without being
    // enabled, so its default does not, but m1 needs it.
    EXPECT_TRUE(mods.is_mod_enabled("m1"));
    EXPECT_TRUE(mods.is_mod_enabled("m4"));
    EXPECT_FALSE(mods.is_mod_enabled("m3"));
    EXPECT_TRUE(mods.is_mod_auto_enabled("m3"));

    // A second scan starts over: the same mods, nothing enabled until the
    // list is applied again.
    scan(output);
    EXPECT_EQ(mods.num_opened_mods(), 3u);
    EXPECT_FALSE(mods.is_mod_enabled("m1"));
}

// A listed mod whose folder is gone for a while (an update by delete and
// copy, a drive not mounted) keeps its entries: the list the start writes
// holds it where it stood, enabled as it was, so that it comes back enabled
// and in order once its folder is there again. The file before stays as the
// backup, byte for byte.
TEST_F(ModScan, AListedModWhoseFolderIsGoneKeepsItsPlaceAndComesBackEnabled) {
    for (const char* id : {"a", "c", "new"}) test::write_mod_folder(mods_folder / id, {{"mod.json", mod_manifest(id)}});
    const std::string listed = R"({"enabled_mods": ["a", "gone1", "gone2"], "latest_game_mode": "", )"
                               R"("mod_order": ["c", "gone1", "a", "gone2", "gone1"]})";
    test::write_text(folder / "mods.json", listed);
    std::string output;
    scan(output);
    mods.load_mods_config();
    EXPECT_EQ(order(), (Ids{"new", "c", "a"}));
    // A start records its game mode: the list is written.
    mods.set_latest_game_mode("mode x");
    const auto written = [&] { return test::read_text(folder / "mods.json").find("mode x") != std::string::npos; };
    for (int i = 0; i < 1000 && !written(); i++) std::this_thread::sleep_for(std::chrono::milliseconds{10});
    ASSERT_TRUE(written()) << test::read_text(folder / "mods.json");
    // "new", never listed, takes its manifest's default: enabled.
    const nlohmann::json kept = {{"enabled_mods", {"a", "gone1", "gone2", "new"}},
                                 {"latest_game_mode", "mode x"},
                                 {"mod_order", {"new", "c", "gone1", "a", "gone2"}}};
    EXPECT_EQ(test::read_text(folder / "mods.json"), kept.dump(4));
    EXPECT_EQ(test::read_text(folder / "mods.json.bak"), listed);

    // One folder is back: its mod is enabled, in its place; the other waits.
    test::write_mod_folder(mods_folder / "gone1", {{"mod.json", mod_manifest("gone1")}});
    scan(output);
    mods.load_mods_config();
    EXPECT_EQ(order(), (Ids{"new", "c", "gone1", "a"}));
    EXPECT_TRUE(mods.is_mod_enabled("gone1"));
    EXPECT_TRUE(mods.is_mod_enabled("a"));
    EXPECT_FALSE(mods.is_mod_enabled("c"));
}

// The list's mods that are not in the folder are told apart from a mod that
// is there and was refused; the player's removal of one drops all of its
// entries, and only those: the others keep their places and states, byte
// for byte as the writer puts them.
TEST_F(ModScan, AListedModNotInTheFolderCanBeRemovedFromTheList) {
    for (const char* id : {"a", "c"}) test::write_mod_folder(mods_folder / id, {{"mod.json", mod_manifest(id)}});
    test::write_mod_folder(mods_folder / "refused", {{"mod.json", mod_manifest("other", {{"game_id", "elsewhere"}})}});
    test::write_text(folder / "mods.json",
                     R"({"enabled_mods": ["a", "gone", "kept", "other", "stray"], "latest_game_mode": "m", )"
                     R"("mod_order": ["gone", "c", "kept", "other", "gone", "a"]})");
    std::string output;
    scan(output);
    mods.load_mods_config();
    EXPECT_EQ(mods.absent_listed_mods(), (Ids{"gone", "kept", "stray"})) << "the refused mod is in the folder";

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(mods.forget_listed_mod("a")) << "an opened mod is no absent one";
    EXPECT_FALSE(mods.forget_listed_mod("never"));
    ASSERT_TRUE(mods.forget_listed_mod("gone"));
    ASSERT_TRUE(mods.forget_listed_mod("stray"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[mods] Removed gone from the mod list\n[mods] Removed stray from the mod list\n");
    EXPECT_EQ(mods.absent_listed_mods(), (Ids{"kept"}));
    const std::string written = nlohmann::json{{"enabled_mods", {"a", "kept", "other"}},
                                               {"latest_game_mode", "m"},
                                               {"mod_order", {"c", "kept", "other", "a"}}}
                                    .dump(4);
    for (int i = 0; i < 1000 && test::read_text(folder / "mods.json") != written; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    EXPECT_EQ(test::read_text(folder / "mods.json"), written);

    // The next start reads the list as written: the removed mod is gone for
    // good, the one kept still waits.
    scan(output);
    mods.load_mods_config();
    EXPECT_EQ(mods.absent_listed_mods(), (Ids{"kept"}));
}

// An entry whose status cannot be read (a link to itself) is refused with
// the system's reason, and every other mod opens: good mods are added until
// the folder lists some before the link and some after it, so that a walk
// that ended at the link would lose some of them.
TEST_F(ModScan, AnEntryWhoseStatusCannotBeReadIsRefusedAndTheOthersOpen) {
    std::filesystem::create_symlink("loop.nrm", mods_folder / "loop.nrm");
    const test::Bytes embedded = test::mod_archive({{"mod.json", mod_manifest("built_in")}});
    mods.register_embedded_mod("built_in", embedded);
    Ids good;
    const auto around_the_link = [&] {
        Ids listed;
        for (const auto& entry : std::filesystem::directory_iterator(mods_folder)) {
            listed.push_back(entry.path().filename().string());
        }
        const auto link = std::find(listed.begin(), listed.end(), "loop.nrm");
        return link != listed.begin() && link + 1 != listed.end();
    };
    while (good.size() < 3 || (!around_the_link() && good.size() < 64)) {
        good.push_back("good" + std::to_string(good.size()));
        test::write_mod_folder(mods_folder / good.back(), {{"mod.json", mod_manifest(good.back())}});
    }
    ASSERT_TRUE(around_the_link()) << "the folder lists the link first or last whatever it holds";

    std::string output;
    std::vector<ModOpenErrorDetails> failures;
    ASSERT_NO_THROW(failures = scan(output));
    ASSERT_EQ(failures.size(), 1u) << output;
    EXPECT_EQ(failures[0].mod_path, mods_folder / "loop.nrm");
    EXPECT_EQ(failures[0].error, ModOpenError::FileReadError);
    EXPECT_EQ(describe_open_failure(failures[0]), "Mod cannot be read (it is a link that leads round to itself)");
    EXPECT_EQ(output.find("Error reading the mods folder"), std::string::npos) << output;
    for (const std::string& id : good) EXPECT_TRUE(mods.get_details_for_mod(id)) << id;
    EXPECT_TRUE(mods.get_details_for_mod("built_in"));
    EXPECT_EQ(mods.num_opened_mods(), good.size() + 1);
}

TEST_F(ModScan, AMissingModsFolderHasNoModsButEmbeddedOnes) {
    std::filesystem::remove(mods_folder);
    const test::Bytes embedded = test::mod_archive({{"mod.json", mod_manifest("built_in")}});
    mods.register_embedded_mod("built_in", embedded);
    const test::Bytes broken(30, 'x');
    mods.register_embedded_mod("broken", broken);

    std::string output;
    const std::vector<ModOpenErrorDetails> failures = scan(output);
    EXPECT_EQ(output, "");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_path, "broken");
    EXPECT_EQ(failures[0].error, ModOpenError::InvalidZip);
    EXPECT_EQ(mods.num_opened_mods(), 1u);
}

// Of two mods claiming one id the higher version is kept, and between equal
// versions the first name: the names are swapped between the cases, so a scan
// that kept whichever the folder listed first fails one of them.
TEST_F(ModScan, OfModsWithOneIdTheHigherVersionThenTheFirstNameIsKept) {
    struct Case {
        const char* first_name;
        const char* first_version;
        const char* second_name;
        const char* second_version;
        const char* kept;
    } cases[] = {
        {"a_mod", "1.2.0", "z_mod", "2.0.0", "z_mod"},
        {"a_mod", "2.0.0", "z_mod", "1.2.0", "a_mod"},
        {"a_mod", "1.2.0", "z_mod", "1.2.0", "a_mod"},
        {"z_mod", "1.2.0", "a_mod", "1.2.0", "a_mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first_name) + " " + c.first_version + ", " + c.second_name + " " + c.second_version);
        std::filesystem::remove_all(mods_folder);
        test::write_mod_folder(mods_folder / c.first_name, {{"mod.json", mod_manifest("dup", {{"version", c.first_version}})}});
        test::write_mod_archive(mods_folder / (std::string(c.second_name) + ".nrm"),
                                {{"mod.json", mod_manifest("dup", {{"version", c.second_version}})}});
        std::string output;
        const std::vector<ModOpenErrorDetails> failures = scan(output);
        ASSERT_EQ(mods.num_opened_mods(), 1u);
        EXPECT_EQ(mods.get_mod_folder_by_id("dup").stem(), c.kept);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].mod_path.stem(), c.kept);
        EXPECT_EQ(failures[0].error, ModOpenError::DuplicateMod);
        EXPECT_EQ(failures[0].error_param, "dup");
    }
}

// An archive kind that exists for one content file (as texture packs do for
// "prism.json") refuses an archive without it, and one whose content its
// type's check refuses, with the reason, each called by its kind's name;
// neither keeps a good mod of the same id out.
TEST_F(ModScan, ArchivesWithoutTheirContentOrWithContentTheCheckRefusesAreRefused) {
    const ModContentTypeId pack = mods.register_content_type(
        {.content_filename = "prism.json",
         .check = [](ModFileHandle& files, std::string& reason) {
             bool exists = false;
             const std::vector<char> bytes = files.read_file("prism.json", exists);
             if (nlohmann::json::accept(bytes.begin(), bytes.end())) return ModOpenError::Good;
             reason = "not JSON";
             return bytes.size() == 1 ? ModOpenError::InvalidContent : ModOpenError::ContentParseFailed;
         }});
    mods.register_container_type("rtz", {pack}, false, "texture pack");
    test::write_mod_archive(mods_folder / "good.rtz", {{"prism.json", "{}"}});
    test::write_mod_archive(mods_folder / "bare.rtz", {{"readme.txt", "hello"}});
    test::write_mod_archive(mods_folder / "broken.rtz", {{"prism.json", "{\"hashVersion\": "}});
    test::write_mod_folder(mods_folder / "broken_folder", {{"mod.json", mod_manifest("broken")}, {"prism.json", "["}});
    test::write_mod_folder(mods_folder / "zz_bare", {{"mod.json", mod_manifest("bare")}});
    std::filesystem::create_symlink("loop.rtz", mods_folder / "loop.rtz");

    std::string output;
    std::vector<ModOpenErrorDetails> failures = scan(output);
    std::sort(failures.begin(), failures.end(),
              [](const ModOpenErrorDetails& a, const ModOpenErrorDetails& b) { return a.mod_path < b.mod_path; });
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0].mod_path, mods_folder / "bare.rtz");
    EXPECT_EQ(failures[0].error, ModOpenError::MissingContent);
    EXPECT_EQ(describe_open_failure(failures[0]), "Texture pack is missing a prism.json");
    // Either refusal the check gives stands, with the file's name.
    EXPECT_EQ(failures[1].mod_path, mods_folder / "broken.rtz");
    EXPECT_EQ(failures[1].error, ModOpenError::ContentParseFailed);
    EXPECT_EQ(failures[1].error_param, "prism.json: not JSON");
    EXPECT_EQ(failures[2].mod_path, mods_folder / "broken_folder");
    EXPECT_EQ(failures[2].error, ModOpenError::InvalidContent);
    // A folder is a mod, whatever it carries.
    EXPECT_EQ(describe_open_failure(failures[2]), "Mod's content file is unusable (prism.json: not JSON)");
    // One that cannot even be looked at is named by the kind its name gives.
    EXPECT_EQ(describe_open_failure(failures[3]), "Texture pack cannot be read (it is a link that leads round to itself)");
    // The good pack opens; the folder mod "bare" (no pack content, and folders
    // may carry any content) opens although the refused "bare.rtz" came first.
    EXPECT_TRUE(mods.get_details_for_mod("good"));
    EXPECT_TRUE(mods.get_details_for_mod("bare"));
    EXPECT_EQ(mods.num_opened_mods(), 2u);
}

// A texture pack whose file name an old archive tool left in Latin-1 opens
// beside one of the same name in UTF-8, each with its own id; the list the
// player's choice writes names both, and the next start finds each as it
// was left.
TEST_F(ModScan, APackNamedInLatin1OpensAndTheModListKeepsFindingIt) {
    const ModContentTypeId pack = mods.register_content_type({"prism.json", true, {}, {}, {}});
    mods.register_container_type("rtz", {pack}, false);
    test::write_mod_archive(mods_folder / "Texturen f\xfcr Fennik.rtz", {{"prism.json", "{}"}});
    test::write_mod_archive(mods_folder / "Texturen f\xc3\xbcr Fennik.rtz", {{"prism.json", "{}"}});
    const std::string latin1_id = "Texturen f%FCr Fennik";
    const std::string utf8_id = "Texturen f\xc3\xbcr Fennik";

    std::string output;
    EXPECT_TRUE(scan(output).empty());
    mods.load_mods_config();
    ASSERT_EQ(order(), (Ids{utf8_id, latin1_id}));
    for (const ModDetails& details : mods.get_mod_details("")) {
        EXPECT_EQ(details.display_name, utf8_id) << details.mod_id;
    }
    EXPECT_TRUE(mods.is_mod_enabled(latin1_id));
    mods.enable_mod(latin1_id, false, true);
    const auto written = [&] { return std::filesystem::exists(folder / "mods.json"); };
    for (int i = 0; i < 1000 && !written(); i++) std::this_thread::sleep_for(std::chrono::milliseconds{10});
    const nlohmann::json listed = {{"enabled_mods", {utf8_id}}, {"latest_game_mode", ""},
                                   {"mod_order", {utf8_id, latin1_id}}};
    EXPECT_EQ(test::read_text(folder / "mods.json"), listed.dump(4));

    ModContext next_start{std::chrono::milliseconds{20}};
    next_start.register_game("fennik");
    next_start.register_container_type("rtz", {next_start.register_content_type({"prism.json", true, {}, {}, {}})},
                                       false);
    next_start.set_mods_config_path(folder / "mods.json");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(next_start.scan_mod_folder(mods_folder).empty());
    ::testing::internal::GetCapturedStdout();
    next_start.load_mods_config();
    EXPECT_FALSE(next_start.is_mod_enabled(latin1_id));
    EXPECT_TRUE(next_start.is_mod_enabled(utf8_id));
}

} // namespace mod_scan_test
