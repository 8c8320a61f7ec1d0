// Opening single mods from folders, archive files and archive bytes: their
// files, manifests (read or made up), stored option values, thumbnails and
// content, and every way an opening fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>

#include "mod_context_access.h"
#include "mod_files.h"
#include "recomp/app_folders.h"
#include "recomp/mods/file_handles.h"
#include "recomp/mods/manifest.h"
#include "support/file_faults.h"

namespace mod_open_test {

using namespace recomp::mods;
using test::ModFiles;
using test::mod_manifest;
using Types = std::vector<ModContentTypeId>;

// The order matters: name_of uses a form's position as an index into its names, so Form::Zstd, at
// 3, reads "zstd archive". A form added here also needs a name at the same place, an entry in
// every_form and a look at open_as, whose default branch takes whatever is neither Folder nor
// Embedded for a .nrm archive.
enum class Form { Folder, Stored, Deflated, Zstd, Embedded };
const Form every_form[] = {Form::Folder, Form::Stored, Form::Deflated, Form::Zstd, Form::Embedded};

const char* name_of(Form form) {
    constexpr const char* names[] = {"folder", "stored archive", "deflated archive", "zstd archive", "embedded"};
    return names[static_cast<int>(form)];
}

// Gives each test its own temporary folder and its own ModContext, so ids, games and content types
// of one test do not reach another. The application folder path is set outside the context, so
// SetUp has to point it at the current test's folder each time.
class ModOpen : public ::testing::Test {
protected:
    test::TempFolder folder;
    ModContext mods{std::chrono::milliseconds{20}};
    ModContextTestAccess access{mods};
    std::list<test::Bytes> embedded; // alive as long as the mods opened from them

    // The path comes first because stored option values are looked up below the application folder
    // when a mod opens. The game registered here gets index 0, which the tests expect in
    // game_indices.
    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        mods.register_game("fennik");
        std::filesystem::create_directories(folder / "mods");
        std::filesystem::create_directories(folder / "mod_config");
    }

    // Writes the files in that form under mods/<name> (archives get ".nrm")
    // and opens them.
    ModOpenError open_as(Form form, const std::string& name, ModFiles files, std::string& detail,
                         const Types& types = {}, bool requires_manifest = true) {
        // ZIP method numbers: 8 is Deflate, 93 Zstandard and 0 stored. Embedded ends up with 0, so
        // it is tested as an uncompressed archive.
        const uint16_t method = form == Form::Deflated ? 8 : form == Form::Zstd ? 93 : 0;
        for (test::ModFile& file : files) {
            file.method = method;
        }
        std::filesystem::create_directories(folder / "mods");
        switch (form) {
            case Form::Folder:
                test::write_mod_folder(folder / "mods" / name, files);
                return mods.open_mod_at_path(folder / "mods" / name, detail, types, requires_manifest);
            case Form::Embedded:
                // The archive goes into the fixture first and is opened from there, since a local
                // one would be gone once this function returns, while the test still reads the
                // mod.
                embedded.push_back(test::mod_archive(files));
                return mods.open_embedded_mod(embedded.back(), detail, types, requires_manifest);
            default:
                test::write_mod_archive(folder / "mods" / (name + ".nrm"), files);
                return mods.open_mod_at_path(folder / "mods" / (name + ".nrm"), detail, types, requires_manifest);
        }
    }

    const ModHandle& mod(size_t index) { return access.opened_mods().at(index); }
};

// Runs the same files through each form and expects the same mod, apart from the manifest's path,
// which is empty for an embedded mod, and detail, which only opening by path clears on success.
TEST_F(ModOpen, EveryFormGivesTheManifestStoredOptionsThumbnailAndContent) {
    // Written before the mod opens, because get_mod_config_value must give "stored" right after
    // the opening, without any set call.
    test::write_text(folder / "mod_config" / "m.json", R"({"mod_id": "m", "storage": {"name": "stored"}})");
    // Both thumbnails are present so that the DDS one has to be chosen. The patch lies in a
    // subfolder and must not count as content: content_types below lists the symbols type alone.
    const ModFiles files = {{"mod.json", mod_manifest("m")},
                            {"thumb.dds", "DDS bytes"},
                            {"thumb.png", "PNG bytes"},
                            {"mod_syms.bin", "symbols"},
                            {"extra/patch.bps", "not at the root"}};
    for (Form form : every_form) {
        SCOPED_TRACE(name_of(form));
        // Frees the id "m" from the round before; without it the second form would end in
        // DuplicateMod.
        mods.close_all_mods();
        std::string detail = "left over";
        ASSERT_EQ(open_as(form, "m", files, detail), ModOpenError::Good);
        EXPECT_EQ(detail, form == Form::Embedded ? "left over" : "");
        ASSERT_EQ(mods.num_opened_mods(), 1u);
        const ModHandle& opened = mod(0);
        EXPECT_EQ(opened.manifest.mod_id, "m");
        EXPECT_EQ(opened.manifest.display_name, "Mod m");
        EXPECT_EQ(opened.manifest.version.to_string(), "1.2.0");
        EXPECT_EQ(opened.manifest.path, form == Form::Folder     ? folder / "mods" / "m"
                                        : form == Form::Embedded ? std::filesystem::path{}
                                                                 : folder / "mods" / "m.nrm");
        EXPECT_EQ(opened.game_indices, std::vector<size_t>{0});
        EXPECT_EQ(opened.content_types, Types{access.mod_syms_content_type()});
        EXPECT_FALSE(opened.runtime_toggleable);
        EXPECT_EQ(std::string(opened.thumbnail.begin(), opened.thumbnail.end()), "DDS bytes");
        EXPECT_EQ(mods.get_mod_config_value("m", "name"), recomp::config::ConfigValue{std::string{"stored"}});
        const nlohmann::json snapshot = mods.get_mod_config("m")->to_json();
        EXPECT_EQ(snapshot["mod_id"], "m");
        EXPECT_EQ(snapshot["mod_version"], "1.2.0");

        bool exists = false;
        const std::vector<char> symbols = opened.manifest.file_handle->read_file("mod_syms.bin", exists);
        EXPECT_TRUE(exists);
        EXPECT_EQ(std::string(symbols.begin(), symbols.end()), "symbols");
    }
}

TEST_F(ModOpen, TheDdsThumbnailWinsOverThePng) {
    struct Case {
        ModFiles thumbnails;
        std::string expected;
    };
    // In the first case the PNG is listed first and still loses, so the order of the files does
    // not decide. In the third neither name matches, one for its capital letter and one for its
    // folder, and the mod opens with an empty thumbnail rather than failing.
    const Case cases[] = {
        {{{"thumb.png", "png"}, {"thumb.dds", "dds"}}, "dds"},
        {{{"thumb.png", "png"}}, "png"},
        {{{"Thumb.dds", "dds"}, {"images/thumb.png", "png"}}, ""},
        {{}, ""},
    };
    for (Form form : {Form::Folder, Form::Deflated}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name_of(form)) + ", expecting \"" + c.expected + "\"");
            mods.close_all_mods();
            // The folder form puts loose files in the same place each time. A thumb.dds left from
            // the first case could win in the second, which expects the PNG.
            std::filesystem::remove_all(folder / "mods");
            ModFiles files = c.thumbnails;
            files.push_back({"mod.json", mod_manifest("m")});
            std::string detail;
            ASSERT_EQ(open_as(form, "m", files, detail), ModOpenError::Good);
            const std::vector<char> thumbnail = mods.get_mod_thumbnail("m");
            EXPECT_EQ(std::string(thumbnail.begin(), thumbnail.end()), c.expected);
        }
    }
}

// Only "mod.json" at the root, in those letters, is a manifest. Without one a
// container that needs none gets a manifest named after its file.
TEST_F(ModOpen, AManifestUnderAnotherNameOrInAFolderIsMissing) {
    const ModFiles misplaced[] = {{{"Mod.json", mod_manifest("m")}}, {{"inner/mod.json", mod_manifest("m")}}};
    for (Form form : {Form::Folder, Form::Stored, Form::Zstd}) {
        for (const ModFiles& files : misplaced) {
            SCOPED_TRACE(std::string(name_of(form)) + ", " + files[0].name);
            mods.close_all_mods();
            std::filesystem::remove_all(folder / "mods");
            std::string detail;
            EXPECT_EQ(open_as(form, "Pack", files, detail), ModOpenError::MissingManifest);
            EXPECT_EQ(detail, "");
            EXPECT_EQ(mods.num_opened_mods(), 0u);

            std::filesystem::remove_all(folder / "mods");
            // The same files open once no manifest is asked for. The id is the name without its
            // extension: the folder Pack and the archive Pack.nrm both give "Pack", and the "m" of
            // the misplaced manifest is not used.
            EXPECT_EQ(open_as(form, "Pack", files, detail, {}, false), ModOpenError::Good);
            EXPECT_EQ(mods.get_mod_id_by_index(0), "Pack");
        }
    }
}

TEST_F(ModOpen, AContainerWithoutTheManifestRuleMakesOneUpThatFitsEveryGame) {
    // With a second game the made-up manifest must name both, in the order they were registered,
    // which gives the indices 0 and 1.
    mods.register_game("fennik_jp");
    const ModContentTypeId textures = mods.register_content_type({"prism.json", true, {}, {}, {}});
    ASSERT_TRUE(mods.register_container_type("rtz", {textures}, false));
    // The code and patch files are present but not of a type the container
    // carries, so they are not even looked for.
    test::write_mod_archive(folder / "mods" / "Pack.Deluxe.rtz",
                            {{"prism.json", "{}"}, {"mod_syms.bin", "x"}, {"patch.bps", "x"}, {"thumb.png", "P"}});

    std::string detail;
    ASSERT_EQ(mods.open_mod_at_path(folder / "mods" / "Pack.Deluxe.rtz", detail, {textures}, false),
              ModOpenError::Good);
    ASSERT_EQ(mods.num_opened_mods(), 1u);
    const ModHandle& pack = mod(0);
    const ModManifest& manifest = pack.manifest;
    // Only the last extension is dropped: "Pack.Deluxe.rtz" becomes "Pack.Deluxe", not "Pack".
    EXPECT_EQ(manifest.mod_id, "Pack.Deluxe");
    EXPECT_EQ(manifest.display_name, "Pack.Deluxe");
    EXPECT_EQ(manifest.authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(manifest.version.to_string(), "0.0.0");
    EXPECT_EQ(manifest.minimum_recomp_version.to_string(), "0.0.0");
    EXPECT_TRUE(manifest.enabled_by_default);
    EXPECT_FALSE(manifest.custom_gamemode);
    EXPECT_EQ(manifest.description, "");
    EXPECT_TRUE(manifest.dependencies.empty());
    EXPECT_EQ(manifest.game_ids, (std::vector<std::string>{"fennik", "fennik_jp"}));
    EXPECT_EQ(pack.game_indices, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(pack.content_types, Types{textures});
    EXPECT_TRUE(pack.runtime_toggleable);
    EXPECT_EQ(pack.config->num_options(), 0u);
    EXPECT_EQ(pack.config->get_file_name(), "Pack.Deluxe.json");
    EXPECT_EQ(pack.thumbnail, std::vector<char>{'P'});
}

// A name that is not UTF-8 (an old archive tool's Windows code page) must
// give an id the JSON files can hold, the same at every start and never one
// a UTF-8 name has, and a name a player can read. Each case is a name of
// that kind but the first two and the last two; the bytes outside a UTF-8
// sequence are shown as Windows-1252 reads them.
TEST(ModNameFromFile, ANameThatIsNotUtf8GivesAnEscapedIdAndAReadableName) {
    // A name that is not valid UTF-8 has each stray byte written as a percent sign and two
    // upper-case hex digits, and its own percent signs as %25, so the "50% " before Latin-1 bytes
    // becomes "50%25 ". A valid name stays as it is, unless a percent sign in it stands before
    // upper-case hex digits as in "f%FCr"; that becomes "f%25FCr" and cannot meet the id of the
    // Latin-1 name. Byte 0x90 has no Windows-1252 character and is displayed as a question mark.
    const struct {
        const char* what;
        std::string file_name;
        const char* mod_id;
        const char* display_name;
    } cases[] = {
        {"plain", "Pack.Deluxe.rtz", "Pack.Deluxe", "Pack.Deluxe"},
        {"UTF-8 with a percent sign", "100% Gr\xc3\xb6\xc3\x9f" "e.rtz", "100% Gr\xc3\xb6\xc3\x9f" "e",
         "100% Gr\xc3\xb6\xc3\x9f" "e"},
        {"Latin-1", "Texturen f\xfcr Fennik.rtz", "Texturen f%FCr Fennik", "Texturen f\xc3\xbcr Fennik"},
        {"a percent sign beside Latin-1", "50% \xe9t\xe9.rtz", "50%25 %E9t%E9", "50% \xc3\xa9t\xc3\xa9"},
        {"UTF-8 beside Windows quotes", "Caf\xc3\xa9 \x93neu\x94.rtz", "Caf\xc3\xa9 %93neu%94",
         "Caf\xc3\xa9 \xe2\x80\x9cneu\xe2\x80\x9d"},
        {"a sequence cut short", "cut \xe2\x82.rtz", "cut %E2%82", "cut \xc3\xa2\xe2\x80\x9a"},
        {"a surrogate", "s\xed\xa0\x80.rtz", "s%ED%A0%80", "s\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"an overlong slash", "o\xc0\xaf.rtz", "o%C0%AF", "o\xc3\x80\xc2\xaf"},
        {"past the last code point", "p\xf4\x90\x80\x80.rtz", "p%F4%90%80%80",
         "p\xc3\xb4?\xe2\x82\xac\xe2\x82\xac"},
        {"a four-byte character beside a stray byte", "\xf0\x9f\x98\x80\xff.rtz", "\xf0\x9f\x98\x80%FF",
         "\xf0\x9f\x98\x80\xc3\xbf"},
        // Its id would be the Latin-1 "f\xfcr"'s: its percent sign is escaped.
        {"UTF-8 that reads as an escape", "f%FCr.rtz", "f%25FCr", "f%FCr"},
        {"UTF-8 with lower-case hex after a percent sign", "f%fcr.rtz", "f%fcr", "f%fcr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NameFromFile name = mod_name_from_file(std::filesystem::path("/mods") / c.file_name);
        EXPECT_EQ(name.mod_id, c.mod_id);
        EXPECT_EQ(name.display_name, c.display_name);
        // dump() throws on a string that is not valid UTF-8, so this shows that both names can be
        // written to a JSON file.
        EXPECT_NO_THROW((void)nlohmann::json({name.mod_id, name.display_name}).dump());
    }
}

TEST_F(ModOpen, ContentTypesAreTestedAsListedOrAllWhenNoneAre) {
    const ModContentTypeId textures = mods.register_content_type({"prism.json", true, {}, {}, {}});
    const ModFiles files = {{"mod.json", mod_manifest("m")}, {"prism.json", "{}"}, {"patch.bps", "x"}};
    struct Case {
        Types listed;
        Types found;
    };
    // An empty list tests the registered types, the patch type before textures. Otherwise the
    // result follows the order of the list, as the swapped second case shows. A listed type whose
    // file is absent is left out, and so is 99, an id that no type has here.
    const Case cases[] = {
        {{}, {access.rom_patch_content_type(), textures}},
        {{textures, access.rom_patch_content_type()}, {textures, access.rom_patch_content_type()}},
        {{access.mod_syms_content_type()}, {}},
        {{textures, 99}, {textures}},
    };
    for (const Case& c : cases) {
        mods.close_all_mods();
        std::filesystem::remove_all(folder / "mods");
        std::string detail;
        ASSERT_EQ(open_as(Form::Deflated, "m", files, detail, c.listed), ModOpenError::Good);
        EXPECT_EQ(mod(0).content_types, c.found) << c.listed.size();
    }
}

TEST_F(ModOpen, PathsThatHoldNoModGiveTheirCodeAndABrokenManifestItsPlace) {
    const test::Bytes archive = test::mod_archive({{"mod.json", mod_manifest("m")}});
    const std::string archive_text(archive.begin(), archive.end());
    const auto mods_folder = folder / "mods";
    // A pipe exists but is neither file nor folder. A plain read-only open of it would wait for a
    // writer, so its kind has to be found out before that.
    ASSERT_EQ(mkfifo((mods_folder / "pipe.nrm").c_str(), 0600), 0);
    test::write_text(mods_folder / "notes.nrm", "plain text, long enough to hold an end record");
    test::write_text(mods_folder / "empty.nrm", "");
    // The end record closes a ZIP file and takes at least 22 bytes; with the last 10 bytes gone,
    // what is left of it is too short to be one.
    test::write_text(mods_folder / "cut.nrm", archive_text.substr(0, archive_text.size() - 10));
    test::write_text(mods_folder / "locked.nrm", archive_text);
    std::filesystem::permissions(mods_folder / "locked.nrm", std::filesystem::perms::none);
    ASSERT_TRUE(test::plant_file_fault(mods_folder / "failing.nrm", test::FileFault::read_error));
    test::write_mod_folder(mods_folder / "no_manifest", {{"thumb.png", "p"}});
    // The text has seven characters, so the parser runs out of input at column 8, the place named
    // in the expected detail.
    test::write_mod_folder(mods_folder / "bad_manifest", {{"mod.json", "{\"id\": "}});
    test::write_mod_folder(mods_folder / "failing_manifest", {});
    ASSERT_TRUE(test::plant_file_fault(mods_folder / "failing_manifest" / "mod.json", test::FileFault::read_error));
    test::write_mod_folder(mods_folder / "manifest_folder", {});
    std::filesystem::create_directory(mods_folder / "manifest_folder" / "mod.json");
    test::write_mod_folder(mods_folder / "locked_folder", {{"mod.json", mod_manifest("m")}});
    // Without the search permission nothing inside the folder can be reached, so the manifest is
    // reported as unreadable and not as missing.
    std::filesystem::permissions(mods_folder / "locked_folder", std::filesystem::perms::owner_write);
    test::write_mod_archive(mods_folder / "damaged.nrm", {{"mod.json", mod_manifest("m")}});
    {
        // The manifest's stored bytes changed: its check no longer matches.
        std::string bytes = test::read_text(mods_folder / "damaged.nrm");
        // One character replaces another, so the sizes and offsets in the archive stay right and
        // only the checksum disagrees. The search needs the manifest stored uncompressed, as its
        // text would not be found in compressed data.
        bytes[bytes.find("\"game_id\"")] = '\'';
        test::write_text(mods_folder / "damaged.nrm", bytes);
    }

    struct Case {
        const char* name;
        ModOpenError error;
        std::string detail;
    };
    const Case cases[] = {
        {"missing.nrm", ModOpenError::DoesNotExist, ""},
        {"pipe.nrm", ModOpenError::NotAFileOrFolder, ""},
        // A read that fails is told as one, with the system's reason.
        {"locked.nrm", ModOpenError::FileReadError, "Permission denied"},
        {"failing.nrm", ModOpenError::FileReadError, "Input/output error"},
        {"failing_manifest", ModOpenError::FileReadError, "mod.json: Input/output error"},
        {"manifest_folder", ModOpenError::FileReadError, "mod.json: it is a folder"},
        {"locked_folder", ModOpenError::FileReadError, "mod.json: Permission denied"},
        {"damaged.nrm", ModOpenError::FileReadError, "mod.json: it is damaged in the archive"},
        {"notes.nrm", ModOpenError::InvalidZip, ""},
        {"empty.nrm", ModOpenError::InvalidZip, ""},
        {"cut.nrm", ModOpenError::InvalidZip, ""},
        {"no_manifest", ModOpenError::MissingManifest, ""},
        // A mod.json that is no JSON says where it stops being one.
        {"bad_manifest", ModOpenError::ManifestParseFailed, "line 1, column 8: the file ends before what it opened is closed"},
    };
    // Permissions hold back a process run as root only once it gives up
    // its overrides.
    const test::WithoutFilePermissionOverride unprivileged;
    for (const Case& c : cases) {
        // Filled beforehand, so the cases with an empty detail show that a failing opening clears
        // it.
        std::string detail = "left over";
        EXPECT_EQ(mods.open_mod_at_path(mods_folder / c.name, detail, {}, true), c.error) << c.name;
        EXPECT_EQ(detail, c.detail) << c.name;
    }
    // Given back so that the temporary folder can be emptied and removed; without read and search
    // permission this folder's contents could not be listed or deleted.
    std::filesystem::permissions(mods_folder / "locked_folder", std::filesystem::perms::owner_all);

    // No bytes at all, 21 zero bytes, an archive without its last 10 bytes, and the last 21 bytes
    // of a whole one. A length of 21 is one short of the smallest end record, so a reader that
    // looks 22 bytes back from the end would start before the data.
    const test::Bytes in_memory[] = {{}, test::Bytes(21, 0), test::Bytes(archive.begin(), archive.end() - 10),
                                     test::Bytes(archive.end() - 21, archive.end())};
    for (const test::Bytes& bytes : in_memory) {
        std::string detail;
        EXPECT_EQ(mods.open_embedded_mod(bytes, detail, {}, true), ModOpenError::InvalidZip) << bytes.size();
    }
    EXPECT_EQ(mods.num_opened_mods(), 0u);
    // None of these took an id.
    std::string detail;
    // Several files above hold a manifest with the id "m", so this would end in DuplicateMod if
    // one of them had reserved it.
    test::write_text(mods_folder / "m.nrm", archive_text);
    EXPECT_EQ(mods.open_mod_at_path(mods_folder / "m.nrm", detail, {}, true), ModOpenError::Good);
}

// An id stays taken once a manifest named it, even when that mod was refused
// for its game, until every mod is closed.
TEST_F(ModOpen, AnIdOpenedOrRefusedForItsGameBlocksLaterModsOfThatId) {
    std::string detail;
    ASSERT_EQ(open_as(Form::Folder, "first", {{"mod.json", mod_manifest("m")}}, detail), ModOpenError::Good);
    EXPECT_EQ(open_as(Form::Deflated, "second", {{"mod.json", mod_manifest("m")}}, detail),
              ModOpenError::DuplicateMod);
    EXPECT_EQ(detail, "m");
    EXPECT_EQ(mods.num_opened_mods(), 1u);
    EXPECT_EQ(mods.get_mod_path_by_index(0), folder / "mods" / "first");

    // The extra pair sets the manifest's game_id to a game that is not registered; detail then
    // names the game the mod asked for.
    const ModFiles other_game = {{"mod.json", mod_manifest("n", {{"game_id", "other_game"}})}};
    EXPECT_EQ(open_as(Form::Folder, "other", other_game, detail), ModOpenError::DifferentGame);
    EXPECT_EQ(detail, "other_game");
    // No mod "n" is open at this point, yet the id is refused, because the attempt before had
    // already read it from a manifest. The empty name is not used for an embedded mod.
    EXPECT_EQ(open_as(Form::Embedded, "", {{"mod.json", mod_manifest("n")}}, detail), ModOpenError::DuplicateMod);
    EXPECT_EQ(detail, "n");
    EXPECT_EQ(mods.num_opened_mods(), 1u);

    mods.close_all_mods();
    EXPECT_EQ(mods.open_mod_at_path(folder / "mods" / "second.nrm", detail, {}, true), ModOpenError::Good);
}

// What each handle gives for names that are there, almost there, damaged or
// too large.
TEST_F(ModOpen, FileHandlesReadOnlyExactIntactFilesOfAllowedSize) {
    test::write_mod_folder(folder / "loose", {{"empty.txt", ""}, {"sub/file.txt", "inner"}});
    std::filesystem::create_directories(folder / "loose" / "dir");
    ModOpenError error = ModOpenError::DoesNotExist;
    LooseModFileHandle loose{folder / "loose", error};
    EXPECT_EQ(error, ModOpenError::Good);

    const test::Bytes text = test::text_bytes(4000, 5);
    std::vector<size_t> local;
    // huge.bin holds one byte but records a size of 3 GiB. link carries the Unix mode of a
    // symbolic link, and the reader does not list it: six entries are written and five are counted
    // below.
    test::Bytes archive = test::zip_archive(
        {{.name = "sub/file.txt", .data = {'i', 'n', 'n', 'e', 'r'}, .method = 8},
         {.name = "empty.txt"},
         {.name = "big.bin", .data = text, .method = 93},
         {.name = "damaged.bin", .data = text, .method = 8},
         {.name = "huge.bin", .data = {'x'}, .method = 8, .recorded_size = 3ull << 30},
         {.name = "link", .data = {'s', 'u', 'b'}, .made_by = 0x031E, .external_attributes = test::unix_mode(0120777)}},
        {.local_headers = &local});
    // Entry 3 is damaged.bin. Its local header has 30 fixed bytes, then come the 11 of the name,
    // so this is byte 40 of the compressed data. Flipping one bit keeps the length and leaves the
    // other entries readable. It has to happen before the file is written and the handles are
    // made.
    archive[local[3] + 30 + 11 + 40] ^= 0x01; // inside damaged.bin's data
    test::write_text(folder / "mod.nrm", std::string(archive.begin(), archive.end()));
    // This handle refuses files above 1000 bytes, such as big.bin with its 4000. damaged.bin is
    // just as large, so only the handle without that limit shows that the damage itself is
    // noticed.
    ZipModFileHandle zip{folder / "mod.nrm", error, 1000};
    ASSERT_EQ(error, ModOpenError::Good);
    ZipModFileHandle unlimited{archive, error};
    ASSERT_EQ(error, ModOpenError::Good);
    ASSERT_NE(zip.zip_reader(), nullptr);
    EXPECT_EQ(zip.zip_reader()->entries().size(), 5u);

    // file_exists and read_file may disagree: for a file that is too large or damaged the first
    // says true, while the second sets exists to false and gives no bytes.
    struct Case {
        ModFileHandle& handle;
        const char* name;
        bool found;        // file_exists
        const char* bytes; // nullptr: read_file gives exists false
    };
    const Case cases[] = {
        {loose, "empty.txt", true, ""},
        {loose, "sub/file.txt", true, "inner"},
        {loose, "file.txt", false, nullptr},
        {loose, "dir", false, nullptr},
        {loose, "missing", false, nullptr},
        {zip, "sub/file.txt", true, "inner"},
        {zip, "empty.txt", true, ""},
        {zip, "file.txt", false, nullptr},
        {zip, "SUB/file.txt", false, nullptr},
        {zip, "Empty.txt", false, nullptr},
        {zip, "big.bin", true, nullptr}, // above this handle's limit
        {zip, "damaged.bin", true, nullptr},
        {zip, "huge.bin", true, nullptr},
        {zip, "link", false, nullptr},
        {unlimited, "huge.bin", true, nullptr},
        {unlimited, "damaged.bin", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(&c.handle == &loose ? "folder " : "archive ") + c.name);
        EXPECT_EQ(c.handle.file_exists(c.name), c.found);
        // Set to the wrong answer first, so a flag that read_file leaves untouched fails the
        // check.
        bool exists = !c.bytes;
        const std::vector<char> bytes = c.handle.read_file(c.name, exists);
        EXPECT_EQ(exists, c.bytes != nullptr);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes ? c.bytes : "");
    }
    bool exists = false;
    const std::vector<char> big = unlimited.read_file("big.bin", exists);
    EXPECT_TRUE(exists);
    EXPECT_EQ(test::Bytes(big.begin(), big.end()), text);
}

} // namespace mod_open_test
