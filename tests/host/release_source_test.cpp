// Where the release data comes from: its file, written crash-safe and read
// with its backup; the order of the sources; the code images from a stored
// cartridge; and the selections that learn the release from the first
// cartridge and check every later one against it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "checked_game.h"
#include "host/release_source.h"
#include "host/shared_keys.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/game.h"
#include "recomp/rom_store.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"
#include "synthetic_release.h"

namespace release_source_test {

namespace fs = std::filesystem;
using Image = std::vector<uint8_t>;
using recomp::CartridgeSelectResult;

const std::string game_id{fennik::game_id};
constexpr const char* recognised_note =
    "Accepted as the US release by its layout and code (this program carries no copy of the release to compare it "
    "with byte for byte).";

const test::SyntheticRelease& release() {
    static const test::SyntheticRelease built =
        test::make_synthetic_release(test::release_shape(fennik::game_routine_extents()));
    return built;
}

// Another release laid out as this one: its own key and one code word apart.
const test::SyntheticRelease& other_release() {
    static const test::SyntheticRelease built = [] {
        test::ReleaseShape shape = test::release_shape(fennik::game_routine_extents());
        shape.chunk_key = 0x13572468;
        shape.change_code = [](fennik::ReleaseProfile& p) { p.game_code.words[1000] ^= 0x10; };
        return test::make_synthetic_release(shape);
    }();
    return built;
}

// The constants alone, as a file or a build gives them.
fennik::ReleaseProfile constants_of(const fennik::ReleaseProfile& profile) {
    fennik::ReleaseProfile constants = profile;
    constants.game_code = {};
    constants.overlay_code = {};
    return constants;
}

void write_bytes(const fs::path& path, const Image& bytes) {
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

TEST(ReleaseFile, HoldsTheFiveValuesAsHexadecimalTextsInKeyOrder) {
    test::TempFolder folder;
    const fs::path path = folder / "release.json";
    fennik::ReleaseProfile profile;
    profile.digest = 0x0123456789ABCDEF;
    profile.boot_crc = 0x0000BEEF;
    profile.chunk_key = 0xFEDCBA98;
    profile.game_code_digest = 0xF00000000000000D;
    profile.overlay_code_digest = 0x42;
    ASSERT_TRUE(fennik::write_release_file(path, profile));
    EXPECT_EQ(test::read_text(path), "{\n"
                                     "    \"boot_crc\": \"0x0000BEEF\",\n"
                                     "    \"chunk_key\": \"0xFEDCBA98\",\n"
                                     "    \"digest\": \"0x0123456789ABCDEF\",\n"
                                     "    \"game_code_digest\": \"0xF00000000000000D\",\n"
                                     "    \"overlay_code_digest\": \"0x0000000000000042\"\n"
                                     "}");
    std::string error;
    const std::shared_ptr<fennik::ReleaseProfile> read = fennik::read_release_file(path, error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(test::release_constants(*read), test::release_constants(profile));
    EXPECT_TRUE(read->game_code.words.empty());
}

TEST(ReleaseFile, WhatIsNotSuchAFileIsReportedAndNotTaken) {
    test::TempFolder folder;
    const fs::path path = folder / "release.json";
    const std::string good_rest =
        R"("chunk_key": "0x1", "digest": "0x2", "game_code_digest": "0x3", "overlay_code_digest": "0x4")";
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"not JSON", "{\"boot_crc\": ", "is not JSON"},
        {"a list", "[1, 2]", "not a JSON object"},
        {"a value missing", "{" + good_rest + "}", "no text \"boot_crc\""},
        {"a number, not a text", "{\"boot_crc\": 5, " + good_rest + "}", "no text \"boot_crc\""},
        {"no digits", "{\"boot_crc\": \"0x\", " + good_rest + "}",
         "boot_crc is not a 32-bit hexadecimal number written \"0x...\""},
        {"more digits than 32 bits", "{\"boot_crc\": \"0x123456789\", " + good_rest + "}", "boot_crc is not"},
        {"no 0x", "{\"boot_crc\": \"1234\", " + good_rest + "}", "boot_crc is not"},
        {"not hexadecimal", "{\"boot_crc\": \"0x12G4\", " + good_rest + "}", "boot_crc is not"},
        {"a sign", "{\"boot_crc\": \"0x-1\", " + good_rest + "}", "boot_crc is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_text(path, c.text);
        std::string error;
        EXPECT_EQ(fennik::read_release_file(path, error), nullptr);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // What cannot be read is reported, never an abort.
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        ASSERT_TRUE(test::plant_file_fault(path, fault));
        test::WithoutFilePermissionOverride unprivileged;
        std::string error;
        EXPECT_EQ(fennik::read_release_file(path, error), nullptr);
        EXPECT_EQ(error, "cannot be read (" + test::file_fault_clause(fault) + ")");
    }
    fs::remove_all(path);
    // Nothing there is no error; a file that cannot be read gives way to
    // its backup.
    fs::remove(path);
    std::string error = "unset";
    EXPECT_EQ(fennik::read_release_file(path, error), nullptr);
    EXPECT_EQ(error, "");
    test::write_text(path, "{broken");
    test::write_text(recomp::backup_file_path(path), "{\"boot_crc\": \"0x7\", " + good_rest + "}");
    const std::shared_ptr<fennik::ReleaseProfile> backup = fennik::read_release_file(path, error);
    ASSERT_NE(backup, nullptr) << error;
    EXPECT_EQ(backup->boot_crc, 7u);
}

// The program killed while it keeps the release data: at the moment before
// the new file replaces the old, and at any moment of a stream of writes.
// Readers find the old values or the new, never a part of a file.
TEST(ReleaseFile, AKillWhileItIsWrittenLeavesNoFileOrAWholeOne) {
    const auto killed = [](const std::function<void()>& body, useconds_t after) {
        const pid_t child = fork();
        if (child == 0) {
            body();
            _exit(0);
        }
        if (after != 0) {
            usleep(after);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    test::TempFolder folder;
    const fs::path path = folder / "release.json";
    fennik::ReleaseProfile profile;
    std::string error;

    ASSERT_TRUE(killed([&] {
        recomp::testing::set_finalize_hook([](const fs::path&) { raise(SIGKILL); });
        fennik::write_release_file(path, profile);
    }, 0));
    EXPECT_EQ(fennik::read_release_file(path, error), nullptr) << "a first file killed before it is in place";
    EXPECT_EQ(error, "");

    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(killed([&] {
            for (uint64_t serial = 1;; serial++) {
                profile.digest = serial;
                profile.game_code_digest = ~serial;
                fennik::write_release_file(path, profile);
            }
        }, 300 + 700 * round));
        const std::shared_ptr<fennik::ReleaseProfile> read = fennik::read_release_file(path, error);
        if (read == nullptr) {
            EXPECT_EQ(error, "") << "only no file at all may be missing";
            continue;
        }
        EXPECT_EQ(read->game_code_digest, ~read->digest) << "the values of one write";
    }
}

TEST(ReleaseCodeImages, AreTakenFromACartridgeWhoseCodeMatchesTheDigests) {
    fennik::ReleaseProfile constants = constants_of(*release().profile);
    ASSERT_TRUE(fennik::take_code_images(constants, release().image));
    EXPECT_EQ(constants.game_code.words, release().profile->game_code.words);
    EXPECT_EQ(constants.game_code.vram, 0x15000000u);
    EXPECT_EQ(constants.overlay_code.words, release().profile->overlay_code.words);
    EXPECT_EQ(constants.overlay_code.rom, 0x255880u);

    struct Case {
        const char* what;
        std::function<void(fennik::ReleaseProfile&, Image&)> change;
    } cases[] = {
        {"another release's code", [](fennik::ReleaseProfile&, Image& i) { i = other_release().image; }},
        {"an overlay word changed", [](fennik::ReleaseProfile&, Image& i) { i[0x19EA88 + 40] ^= 1; }},
        {"another key", [](fennik::ReleaseProfile& p, Image&) { p.chunk_key ^= 4; }},
        {"cut short", [](fennik::ReleaseProfile&, Image& i) { i.resize(0x100000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fennik::ReleaseProfile profile = constants_of(*release().profile);
        Image image = release().image;
        c.change(profile, image);
        EXPECT_FALSE(fennik::take_code_images(profile, image));
        EXPECT_TRUE(profile.game_code.words.empty());
    }
}

// The program's folder, the data folder and the stored cartridge of a run.
class ReleaseSources : public ::testing::Test {
protected:
    void SetUp() override {
        fennik::testing::reset_release_source();
        fs::create_directories(program);
        fs::create_directories(data);
        recomp::set_app_folder_path(data);
        test::register_checked_game(game_id, "Fennik");
    }
    void TearDown() override {
        fennik::testing::reset_release_source();
        recomp::testing::clear_game_registry();
    }

    void keep(const fs::path& folder, const fennik::ReleaseProfile& profile) {
        ASSERT_TRUE(fennik::write_release_file(folder / "release.json", profile));
    }
    fs::path stored() const { return recomp::stored_rom_path(game_id); }
    // Runs the start's load and returns what it printed on standard error.
    std::string load(const fs::path& program_folder) {
        testing::internal::CaptureStderr();
        fennik::load_release_profile(program_folder, data);
        return testing::internal::GetCapturedStderr();
    }
    fennik::CartridgeSelection select(const std::string& name, const Image& bytes) {
        write_bytes(folder / name, bytes);
        return fennik::select_cartridge(folder / name, game_id);
    }

    test::TempFolder folder;
    fs::path program = folder / "bin";
    fs::path data = folder / "data";
};

TEST_F(ReleaseSources, TheFirstFoundIsUsedAndTakesItsImagesFromTheStoredCartridge) {
    fennik::ReleaseProfile packaged = constants_of(*release().profile);
    fennik::ReleaseProfile kept = constants_of(*other_release().profile);
    keep(program, packaged);
    keep(data, kept);
    write_bytes(stored(), release().image);
    EXPECT_EQ(load(program), "");
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::program_folder);
    ASSERT_NE(fennik::release_profile(), nullptr);
    EXPECT_EQ(fennik::release_profile()->digest, packaged.digest);
    // The images come from the stored cartridge as the start's check reads it.
    EXPECT_TRUE(fennik::release_profile()->game_code.words.empty());
    recomp::check_all_stored_roms();
    EXPECT_TRUE(recomp::is_rom_valid(game_id));
    EXPECT_EQ(fennik::release_profile()->game_code.words, release().profile->game_code.words);
    EXPECT_EQ(fennik::release_profile()->overlay_code.words, release().profile->overlay_code.words);
    EXPECT_FALSE(fennik::release_kept_in_data_folder(program, data));

    // A packaged file that cannot be read is passed over, with one line.
    fennik::testing::reset_release_source();
    test::write_text(program / "release.json", "{}");
    EXPECT_EQ(load(program), "[host] " + (program / "release.json").string() +
                                 " is not release data (no text \"boot_crc\"): it is passed over\n");
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::data_folder);
    EXPECT_EQ(fennik::release_profile()->digest, kept.digest);
    // So is a folder in its place, where the start once ended.
    fennik::testing::reset_release_source();
    fs::remove(program / "release.json");
    fs::create_directory(program / "release.json");
    EXPECT_EQ(load(program), "[host] the release data " + (program / "release.json").string() +
                                 " cannot be read (it is a folder): it is passed over\n");
    EXPECT_EQ(fennik::release_profile()->digest, kept.digest);
    fs::remove(program / "release.json");

    // In a portable folder the program's file is the data folder's.
    fennik::testing::reset_release_source();
    EXPECT_EQ(load(data), "");
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::data_folder);
    EXPECT_TRUE(fennik::release_kept_in_data_folder(data, data));

    // A profile the embedding program set counts as built in.
    fennik::set_release_profile(release().profile);
    EXPECT_EQ(load(program), "");
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::build);
    EXPECT_FALSE(fennik::release_kept_in_data_folder(data, data));
}

// One read of each file decides, so a read error that passes is told as what
// it is: the kept release data that cannot be read ends the start, named
// with the reason, and stays as it is; a packager's is passed over.
TEST_F(ReleaseSources, OneReadOfTheReleaseFileDecides) {
    for (const bool packaged : {false, true}) {
        SCOPED_TRACE(packaged ? "a packager's file" : "the kept file");
        fennik::testing::reset_release_source();
        fs::remove_all(program / "release.json");
        fs::remove_all(data / "release.json");
        const fs::path folder_of_file = packaged ? program : data;
        keep(folder_of_file, constants_of(*release().profile));
        const fs::path path = folder_of_file / "release.json";
        const std::string before = test::what_stands(path);
        std::string line, printed;
        {
            test::PassingReadError fault(path);
            std::string why;
            if (!fault.ready(why)) GTEST_SKIP() << why;
            testing::internal::CaptureStderr();
            line = fennik::load_release_profile(program, data).refusal;
            printed = testing::internal::GetCapturedStderr();
            EXPECT_EQ(fault.refused(), 1);
        }
        const std::string named = path.string() + " cannot be read (Operation not permitted)";
        if (packaged) {
            EXPECT_EQ(line, "");
            EXPECT_EQ(printed, "[host] the release data " + named + ": it is passed over\n");
        } else {
            EXPECT_EQ(line, "The release data " + named + ": it is kept as it is, and the stored ROM cannot be "
                            "checked without it. Make it readable, or start over with --forget-release.");
            EXPECT_EQ(printed, "");
        }
        EXPECT_EQ(fennik::release_profile(), nullptr);
        EXPECT_EQ(test::what_stands(path), before);
        EXPECT_FALSE(fs::exists(recomp::backup_file_path(path)));
    }
}

// The code images are taken from the cartridge the check reads, never from a
// read of their own: a read of the stored cartridge that fails is the
// check's, which names the cartridge; the next read that succeeds completes
// the release data.
TEST_F(ReleaseSources, TheCodeImagesComeFromTheChecksOwnRead) {
    keep(data, constants_of(*release().profile));
    write_bytes(stored(), release().image);
    {
        test::PassingReadError fault(stored());
        std::string why;
        if (!fault.ready(why)) GTEST_SKIP() << why;
        EXPECT_EQ(load(program), "");
        EXPECT_EQ(fault.refused(), 0) << "the load reads no cartridge";
        const std::vector<recomp::StoredRomCheck> checks = recomp::check_all_stored_roms();
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(fault.refused(), 1);
        EXPECT_EQ(recomp::describe_stored_rom(checks[0]),
                  "The stored ROM " + stored().string() + " could not be read (Operation not permitted). It is kept as "
                  "it is.");
        EXPECT_TRUE(fennik::release_profile()->game_code.words.empty());
        const recomp::StoredRomCheck loaded = recomp::load_stored_rom(game_id);
        EXPECT_EQ(loaded.state, recomp::StoredRomState::valid);
    }
    EXPECT_EQ(fennik::release_profile()->game_code.words, release().profile->game_code.words);
    EXPECT_EQ(fennik::release_profile()->overlay_code.words, release().profile->overlay_code.words);
    EXPECT_EQ(recomp::read_whole_file(stored()), release().image);
}

TEST_F(ReleaseSources, WithoutAnyTheStoredCartridgeWaitsUnchecked) {
    write_bytes(stored(), release().image);
    EXPECT_EQ(load(program), "");
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::none);
    EXPECT_EQ(fennik::release_profile(), nullptr);
    recomp::check_all_stored_roms();
    EXPECT_FALSE(recomp::is_rom_valid(game_id));
    EXPECT_TRUE(fs::exists(stored()));
}

// The kept release data read whole and holding none is damaged, and named
// so: it is kept aside as "release.json.damaged" byte for byte (never as the
// backup of the data learnt again), its backup used where it holds the
// data, and the message says what that means for the stored ROM, which is
// kept. The start goes on; only damage that cannot be moved aside ends it.
TEST_F(ReleaseSources, DamagedKeptReleaseDataIsSetAsideAndNamedWithWhatItMeansForTheStoredRom) {
    const fs::path kept = data / "release.json";
    const fs::path aside = data / "release.json.damaged";
    const fs::path backup = recomp::backup_file_path(kept);
    const std::string good = [&] {
        keep(data, constants_of(*release().profile));
        return test::read_text(kept);
    }();
    const std::string damaged = R"({"boot_crc": "0x)";
    const std::string waits = "The stored ROM " + stored().string() + " is kept, and cannot be checked until the ROM "
                              "is given again (Load ROM in the launcher, or --rom <path>), which takes the release "
                              "data from it afresh.";
    struct Case {
        const char* what;
        std::string file;
        std::string backup;  // empty: none
        bool stored;
        std::string told;
    } cases[] = {
        {"not JSON", damaged, "", true,
         "The release data " + kept.string() + " is damaged (is not JSON): it is kept as " + aside.string() + ". " + waits},
        {"no release data", "{}", "", true,
         "The release data " + kept.string() + " is damaged (no text \"boot_crc\"): it is kept as " + aside.string() +
             ". " + waits},
        {"its backup damaged too", damaged, "[]", true,
         "The release data " + kept.string() + " is damaged (is not JSON, and its backup: not a JSON object): it is "
         "kept as " + aside.string() + ". " + waits},
        {"no stored ROM", damaged, "", false,
         "The release data " + kept.string() + " is damaged (is not JSON): it is kept as " + aside.string() +
             ". The next ROM given is examined afresh, and its release data kept."},
        {"its backup good", damaged, good, true,
         "The release data " + kept.string() + " is damaged (is not JSON): it is kept as " + aside.string() +
             ". Its backup " + backup.string() + " is used instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fennik::testing::reset_release_source();
        for (const fs::path& path : {kept, aside, backup, stored()}) fs::remove_all(path);
        test::write_text(kept, c.file);
        if (!c.backup.empty()) test::write_text(backup, c.backup);
        if (c.stored) write_bytes(stored(), release().image);
        const std::string backup_before = test::what_stands(backup);
        testing::internal::CaptureStderr();
        const fennik::ReleaseLoad loaded = fennik::load_release_profile(program, data);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no line of its own: the message is the program's";
        EXPECT_EQ(loaded.refusal, "");
        EXPECT_EQ(loaded.damaged, c.told);
        EXPECT_EQ(test::what_stands(aside), "a file: " + c.file);
        EXPECT_EQ(test::what_stands(kept), "nothing");
        EXPECT_EQ(test::what_stands(backup), backup_before);
        const bool from_backup = c.backup == good;
        EXPECT_EQ(loaded.stored_rom_waits, c.stored && !from_backup);
        EXPECT_EQ(fennik::release_profile() != nullptr, from_backup);
        recomp::check_all_stored_roms();
        EXPECT_EQ(recomp::is_rom_valid(game_id), c.stored && from_backup);
        if (c.stored) {
            EXPECT_EQ(recomp::read_whole_file(stored()), release().image) << "the stored ROM is kept";
        }
        if (from_backup) continue;

        // The ROM given again: its release data is learnt afresh, and the
        // damaged bytes never become its backup.
        const fennik::CartridgeSelection selection = select("us.z64", release().image);
        EXPECT_EQ(selection.result, CartridgeSelectResult::accepted);
        EXPECT_TRUE(selection.recognised);
        EXPECT_EQ(test::read_text(kept), good);
        EXPECT_EQ(test::what_stands(backup), backup_before);
        EXPECT_EQ(test::what_stands(aside), "a file: " + c.file);
    }

    // A backup alone that holds none is passed over with a line, as before
    // the damage was told: it is no damage of the file.
    fennik::testing::reset_release_source();
    for (const fs::path& path : {kept, aside, backup}) fs::remove_all(path);
    test::write_text(backup, "[]");
    EXPECT_EQ(load(program),
              "[host] " + kept.string() + " is not release data (its backup: not a JSON object): it is passed over\n");
    EXPECT_EQ(test::what_stands(backup), "a file: []");
    EXPECT_EQ(test::what_stands(aside), "nothing");

    // Damage that cannot be moved aside (a folder the program may not
    // change) is kept as it is and ends the start, named.
    fennik::testing::reset_release_source();
    for (const fs::path& path : {kept, aside, backup}) fs::remove_all(path);
    test::write_text(kept, damaged);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    fennik::ReleaseLoad loaded;
    {
        test::WithoutFilePermissionOverride unprivileged;
        loaded = fennik::load_release_profile(program, data);
    }
    fs::permissions(data, fs::perms::owner_all);
    EXPECT_EQ(loaded.refusal, "The release data " + kept.string() + " is damaged (is not JSON) and could not be moved "
                              "aside: it is kept as it is, and the stored ROM cannot be checked without it. Move it "
                              "out of the way, or start over with --forget-release.");
    EXPECT_EQ(test::what_stands(kept), "a file: " + damaged);
    EXPECT_EQ(test::what_stands(aside), "nothing");
}

TEST_F(ReleaseSources, TheFirstSelectionLearnsTheReleaseAndLaterOnesAreCheckedAgainstIt) {
    // Refused at first sight: nothing is kept.
    Image changed_row = release().image;
    {
        test::ReleaseShape shape = test::release_shape(fennik::game_routine_extents());
        shape.change_code = [](fennik::ReleaseProfile& p) { p.game_code.words[(0xD9738 - 0x2D4B0) / 4] = 0; };
        changed_row = test::make_synthetic_release(shape).image;
    }
    fennik::CartridgeSelection selection = select("changed.z64", changed_row);
    EXPECT_EQ(selection.result, CartridgeSelectResult::wrong_version);
    EXPECT_EQ(selection.note, "Its game code holds 0x00000000 at 0xD9738, where the US release has 0x01000008.");
    EXPECT_FALSE(fs::exists(data / "release.json"));
    EXPECT_FALSE(fs::exists(stored()));
    EXPECT_EQ(fennik::release_profile(), nullptr);

    // The release, byte-swapped as some dumps are: recognised, kept, used.
    Image swapped = release().image;
    recomp::swap_rom_bytes(swapped, 1);
    selection = select("us.v64", swapped);
    EXPECT_EQ(selection.result, CartridgeSelectResult::accepted);
    EXPECT_TRUE(selection.recognised);
    EXPECT_EQ(selection.note, recognised_note);
    EXPECT_EQ(recomp::read_whole_file(stored()), release().image);
    EXPECT_EQ(fennik::release_source(), fennik::ReleaseSource::recognised);
    std::string error;
    const std::shared_ptr<fennik::ReleaseProfile> kept = fennik::read_release_file(data / "release.json", error);
    ASSERT_NE(kept, nullptr) << error;
    EXPECT_EQ(test::release_constants(*kept), test::release_constants(*release().profile));
    EXPECT_EQ(fennik::release_profile()->game_code.words, release().profile->game_code.words);

    Image hack = release().image;
    hack[0x30000] ^= 1;
    const std::string hint = "The release data in use was taken from the first ROM given (" +
                             (data / "release.json").string() + "); fennik --forget-release starts over.";
    struct Row {
        const char* what;
        Image bytes;
        CartridgeSelectResult result;
        std::string note;
    } rows[] = {
        {"the same dump", release().image, CartridgeSelectResult::accepted,
         "Accepted as the US release, which it matches byte for byte."},
        {"a hack that keeps the code", hack, CartridgeSelectResult::accepted,
         "Accepted as a hack of the US release that keeps its code (ROM: Modified)."},
        {"another release", other_release().image, CartridgeSelectResult::wrong_version, hint},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        selection = select("next.z64", row.bytes);
        EXPECT_EQ(selection.result, row.result);
        EXPECT_FALSE(selection.recognised);
        EXPECT_EQ(selection.note, row.note);
    }
    EXPECT_EQ(recomp::read_whole_file(stored()), hack) << "the refused one did not replace it";

    // Starting over: the data goes, the stored cartridge stays, and the next
    // selection learns afresh.
    EXPECT_EQ(fennik::forget_kept_release(data), "[host] forgot the release data kept in " +
                                                     (data / "release.json").string() +
                                                     ": the next ROM chosen is examined afresh (the stored ROM stays)");
    EXPECT_FALSE(fs::exists(data / "release.json"));
    EXPECT_FALSE(fs::exists(recomp::backup_file_path(data / "release.json")));
    EXPECT_TRUE(fs::exists(stored()));
    EXPECT_EQ(fennik::release_profile(), nullptr);
    EXPECT_EQ(fennik::forget_kept_release(data), "[host] no release data was kept in " + data.string() +
                                                     ": nothing to forget");
    selection = select("other.z64", other_release().image);
    EXPECT_TRUE(selection.recognised);
    EXPECT_EQ(fennik::release_profile()->chunk_key, 0x13572468u);
}

// A recognised cartridge is used even when its release data cannot be
// kept; the note says where it could not go and what that means next time.
TEST_F(ReleaseSources, ARecognisedCartridgeWhoseReleaseDataCannotBeKeptIsUsedAndSaysSo) {
    ASSERT_TRUE(test::plant_file_fault(data / "release.json", test::FileFault::folder_with_file, "the player's"));
    const std::string before = test::what_stands(data / "release.json");
    const fennik::CartridgeSelection selection = select("us.z64", release().image);
    EXPECT_EQ(selection.result, CartridgeSelectResult::accepted);
    EXPECT_TRUE(selection.recognised);
    EXPECT_EQ(selection.note, std::string(recognised_note) + " Its release data could not be kept in " +
                                  (data / "release.json").string() + ", so it is examined again when it is next chosen.");
    EXPECT_EQ(test::what_stands(data / "release.json"), before);
    ASSERT_NE(fennik::release_profile(), nullptr);
    EXPECT_EQ(fennik::release_profile()->game_code.words, release().profile->game_code.words);
    EXPECT_EQ(recomp::read_whole_file(stored()), release().image);
}

// With a packager's constants the check is the release's: nothing is
// learnt, and the code images come from the first cartridge that passes.
TEST_F(ReleaseSources, PackagedConstantsCheckEverySelectionAndLearnNothing) {
    keep(program, constants_of(*release().profile));
    EXPECT_EQ(load(program), "");
    EXPECT_TRUE(fennik::release_profile()->game_code.words.empty()) << "nothing stored yet";
    fennik::CartridgeSelection selection = select("other.z64", other_release().image);
    EXPECT_EQ(selection.result, CartridgeSelectResult::wrong_version);
    EXPECT_EQ(selection.note, "") << "the data is not the first ROM's: no way to start over";
    selection = select("us.z64", release().image);
    EXPECT_EQ(selection.result, CartridgeSelectResult::accepted);
    EXPECT_FALSE(selection.recognised);
    EXPECT_EQ(selection.note, "Accepted as the US release, which it matches byte for byte.");
    EXPECT_FALSE(fs::exists(data / "release.json"));
    EXPECT_EQ(fennik::release_profile()->game_code.words, release().profile->game_code.words);
    EXPECT_EQ(fennik::release_profile()->overlay_code.words, release().profile->overlay_code.words);
}

// A cartridge accepted but not kept says why, not a guess: a folder where
// the stored cartridge goes (kept as it stands, with what is in it), or the
// system's reason.
TEST_F(ReleaseSources, AnAcceptedCartridgeThatCannotBeKeptSaysWhy) {
    keep(program, constants_of(*release().profile));
    EXPECT_EQ(load(program), "");
    ASSERT_TRUE(test::plant_file_fault(stored(), test::FileFault::folder_with_file, "the player's"));
    const std::string before = test::what_stands(stored());
    fennik::CartridgeSelection selection = select("us.z64", release().image);
    EXPECT_EQ(selection.result, CartridgeSelectResult::other_error);
    EXPECT_EQ(selection.note, "It could not be written to " + stored().string() +
                                  " (it is a folder). Move that folder out of the way, then give the ROM again.");
    EXPECT_EQ(test::what_stands(stored()), before);
    EXPECT_FALSE(fs::exists(recomp::temp_file_path(stored())));

    fs::remove_all(stored());
    fs::create_directory(recomp::temp_file_path(stored()));
    selection = select("us.z64", release().image);
    EXPECT_EQ(selection.result, CartridgeSelectResult::other_error);
    EXPECT_EQ(selection.note, "It could not be written to " + stored().string() + " (" +
                                  recomp::temp_file_path(stored()).filename().string() + " is a folder).");
    EXPECT_FALSE(fs::exists(stored()));
}

} // namespace release_source_test
