/*
 * Exercises the path a ROM file takes from the player's choice to the cartridge image: selection
 * normalises and checks it, a copy is stored in the app folder, and later checks or loads decide
 * whether that copy is valid, kept or removed. The fixture points the app folder at a temporary
 * one and registers one synthetic game whose digest matches a small generated image. Registry,
 * start state and cartridge image are shared by the whole process, so they are reset around each
 * fixture test. Tests that need another check must clear the registry before registering the
 * changed entry, because the first entry for an id wins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <xxhash.h>

#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/pi.h"
#include "recomp/rom_store.h"
#include "recomp/start.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace rom_store_test {

using recomp::CartridgeSelectResult;
using Bytes = std::vector<uint8_t>;

// Also the stem of the stored file's name, as stored() builds it.
constexpr const char* game_id = "synthetic.game";

// A small big-endian image: the byte-order mark, the header name at 0x20 and
// 62 bytes in all, so the store pads it to 64.
Bytes synthetic_image(const char* name = "SYNTHETIC") {
    Bytes image(62);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = (uint8_t)(i * 37 + 11);
    }
    const uint8_t mark[] = {0x80, 0x37, 0x12, 0x40};
    std::memcpy(image.data(), mark, 4);
    // Copied without a terminator, and the bytes after it keep the fill pattern, so the name has
    // to match without any padding behind it.
    std::memcpy(image.data() + 0x20, name, std::strlen(name));
    return image;
}

Bytes padded(Bytes bytes) {
    // Rounds up to a multiple of four and fills with zeros: 62 becomes 64, while 64 stays 64.
    bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
    return bytes;
}

Bytes swapped(Bytes bytes, uint32_t pattern) {
    // Padding comes first so that the swap has whole words to work on. Pattern 3 turns the mark 80
    // 37 12 40 into 40 12 37 80, and pattern 1 turns it into 37 80 40 12.
    bytes = padded(bytes);
    recomp::swap_rom_bytes(bytes, pattern);
    return bytes;
}

Bytes read_bytes(const std::filesystem::path& path) {
    const std::string text = test::read_text(path);
    // The braces still select the range constructor, since string iterators do not convert to
    // bytes.
    return {text.begin(), text.end()};
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

class RomStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the registration below: an entry left under the same id would win over
        // this one.
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
        recomp::set_app_folder_path(folder.path());
        recomp::set_rom({});
        entry.display_name = "Synthetic";
        entry.game_id = game_id;
        entry.internal_name = "SYNTHETIC";
        // The digest covers the padded image, since that is the form the store checks and keeps; a
        // digest of the 62 raw bytes would never match.
        entry.rom_digest = digest(padded(synthetic_image()));
        recomp::register_game(entry);
    }
    void TearDown() override {
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
        recomp::set_rom({});
    }

    static uint64_t digest(const Bytes& bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }
    std::filesystem::path stored() const { return folder / (std::string(game_id) + ".z64"); }

    test::TempFolder folder;
    recomp::GameEntry entry;
};

TEST_F(RomStore, SelectionResultsByFile) {
    Bytes other_bytes = synthetic_image();
    // Offset 0x30 lies behind the name's text, so the name still matches and only the digest
    // fails.
    other_bytes[0x30] ^= 1;
    // The expected results show the order of the checks. A file needs four bytes and a known mark
    // to count as a cartridge at all. The 8-byte file has the mark but ends before the name at
    // 0x20, so it is the wrong game, not an invalid file. An empty file is reported like one that
    // could not be opened.
    struct Case {
        const char* what;
        Bytes file;
        bool present;
        const char* id;
        CartridgeSelectResult result;
    } cases[] = {
        {"big-endian", synthetic_image(), true, game_id, CartridgeSelectResult::accepted},
        {"words byte-reversed", swapped(synthetic_image(), 3), true, game_id, CartridgeSelectResult::accepted},
        {"halves byte-swapped", swapped(synthetic_image(), 1), true, game_id, CartridgeSelectResult::accepted},
        {"three bytes", {0x80, 0x37, 0x12}, true, game_id, CartridgeSelectResult::not_a_cartridge},
        {"unknown byte order", {1, 2, 3, 4, 5, 6, 7, 8}, true, game_id, CartridgeSelectResult::not_a_cartridge},
        {"empty file", {}, true, game_id, CartridgeSelectResult::open_failed},
        {"missing file", {}, false, game_id, CartridgeSelectResult::open_failed},
        {"right name, other bytes", other_bytes, true, game_id, CartridgeSelectResult::wrong_version},
        {"other name", synthetic_image("ELSEWHERE"), true, game_id, CartridgeSelectResult::wrong_game},
        {"too short for the name", {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0}, true, game_id, CartridgeSelectResult::wrong_game},
        {"unregistered game", synthetic_image(), true, "other.game", CartridgeSelectResult::other_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a copy stored by an earlier case would make a later refusal look like a
        // stored file, or hide an acceptance that stored nothing.
        std::filesystem::remove(stored());
        const std::filesystem::path input = folder / "input.bin";
        std::filesystem::remove(input);
        if (c.present) {
            write_bytes(input, c.file);
        }
        EXPECT_EQ(recomp::select_rom(input, c.id), c.result);
        if (c.result == CartridgeSelectResult::accepted) {
            // Every byte order is stored as the padded big-endian image.
            EXPECT_EQ(read_bytes(stored()), padded(synthetic_image()));
            // No temporary file may stay beside the finished copy.
            EXPECT_FALSE(std::filesystem::exists(folder / (std::string(game_id) + ".z64.temp")));
        } else {
            EXPECT_FALSE(std::filesystem::exists(stored()));
        }
    }
}

TEST_F(RomStore, OversizedFilesAreRefusedUnread) {
    const std::filesystem::path input = folder / "huge.z64";
    write_bytes(input, synthetic_image());
    // Sparse: the size is there, the bytes never are.
    std::filesystem::resize_file(input, recomp::max_rom_file_size + 1);
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::not_a_cartridge);
    EXPECT_TRUE(recomp::read_whole_file(input).empty());
}

TEST_F(RomStore, AStoreThatCannotBeWrittenIsAFailure) {
    const std::filesystem::path input = folder / "input.z64";
    write_bytes(input, synthetic_image());
    // Neither folder exists, and the selection reports the failure instead of creating them.
    recomp::set_app_folder_path(folder / "missing" / "folder");
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::other_error);

    // A later successful selection replaces an earlier stored copy.
    recomp::set_app_folder_path(folder.path());
    // The earlier copy is shorter and has other contents, so the comparison below shows a full
    // replacement.
    write_bytes(stored(), Bytes(8, 0xEE));
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::accepted);
    EXPECT_EQ(read_bytes(stored()), padded(synthetic_image()));
}

TEST_F(RomStore, SelectionIsNotValidUntilTheNextCheck) {
    const std::filesystem::path input = folder / "input.z64";
    write_bytes(input, synthetic_image());
    ASSERT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::accepted);
    // Selecting only stores the copy; the validity flag changes when the stored ROMs are checked.
    EXPECT_FALSE(recomp::is_rom_valid(game_id));
    recomp::check_all_stored_roms();
    EXPECT_TRUE(recomp::is_rom_valid(game_id));
}

// Only a copy read whole that the check refuses is removed, and the check
// says so.
TEST_F(RomStore, RefusedStoredCopiesAreRemoved) {
    // The change is outside the name, so it is the digest that refuses this copy.
    Bytes corrupt = padded(synthetic_image());
    corrupt[0x10] ^= 0xFF;
    write_bytes(stored(), corrupt);
    const std::vector<recomp::StoredRomCheck> checks = recomp::check_all_stored_roms();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].state, recomp::StoredRomState::removed);
    EXPECT_EQ(recomp::describe_stored_rom(checks[0]), "The stored ROM " + stored().string() +
                                                          " is no longer Synthetic (it does not pass the ROM check), so "
                                                          "it was removed.");
    EXPECT_FALSE(recomp::is_rom_valid(game_id));
    EXPECT_FALSE(std::filesystem::exists(stored()));

    // Nothing stored: refused, and no error for the missing file.
    EXPECT_EQ(recomp::check_all_stored_roms()[0].state, recomp::StoredRomState::missing);
    EXPECT_FALSE(recomp::is_rom_valid(game_id));

    // A refused copy in a folder that may not change stays, and the check
    // says why it could not go.
    write_bytes(stored(), corrupt);
    const std::filesystem::path folder_of_copy = stored().parent_path();
    // Saved so that the folder can be restored; otherwise the temporary folder could not be
    // emptied at the end.
    const std::filesystem::perms perms = std::filesystem::status(folder_of_copy).permissions();
    namespace fs = std::filesystem;
    // Removing a file needs write permission on its folder, not on the file. Read and search
    // permission stay, so the copy can still be opened and refused, and only its removal fails.
    fs::permissions(folder_of_copy, fs::perms::owner_read | fs::perms::owner_exec);
    recomp::StoredRomCheck kept;
    {
        // A privileged user would pass the permission check, so the override is dropped for this
        // block alone.
        test::WithoutFilePermissionOverride unprivileged;
        kept = recomp::check_stored_rom(entry);
    }
    std::filesystem::permissions(folder_of_copy, perms);
    EXPECT_EQ(kept.state, recomp::StoredRomState::refused);
    EXPECT_EQ(recomp::describe_stored_rom(kept), "The stored ROM " + stored().string() +
                                                     " is no longer Synthetic (it does not pass the ROM check), and "
                                                     "it could not be removed (Permission denied).");
    EXPECT_TRUE(std::filesystem::exists(stored()));
    EXPECT_FALSE(recomp::is_rom_valid(game_id));
}

// A stored copy that cannot be read is the player's as it stands: never
// removed, not valid, and the reason told.
TEST_F(RomStore, AStoredCopyThatCannotBeReadIsKept) {
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        // The 64 bytes are not a valid image. If the check managed to read them it would refuse
        // and remove the copy, so a kept file shows that the fault was recognised.
        ASSERT_TRUE(test::plant_file_fault(stored(), fault, std::string(64, 'R')));
        recomp::StoredRomCheck checked, loaded;
        {
            test::WithoutFilePermissionOverride unprivileged;
            checked = recomp::check_stored_rom(entry);
            loaded = recomp::load_stored_rom(game_id);
        }
        // Checking and loading must report the same state, path and text.
        for (const recomp::StoredRomCheck& check : {checked, loaded}) {
            EXPECT_EQ(check.state, recomp::StoredRomState::unreadable);
            EXPECT_EQ(check.path, stored());
            // Some reasons are only a predicate, such as "is a folder", and the message puts "it"
            // before those; other reasons stand as they are.
            const std::string reason = test::file_fault_problem(fault);
            EXPECT_EQ(recomp::describe_stored_rom(check),
                      "The stored ROM " + stored().string() + " could not be read (" +
                          (reason.starts_with("is ") ? "it " + reason : reason) + "). It is kept as it is.");
        }
        EXPECT_TRUE(recomp::get_rom().empty());
        std::error_code error;
        // The status is taken of the name itself, without following a link, so a link whose target
        // is missing still counts as present.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(stored(), error)));
        if (fault == test::FileFault::no_read_permission) {
            EXPECT_EQ(test::read_text(stored()), std::string(64, 'R'));
        }
    }
}

TEST_F(RomStore, LoadingMakesTheStoredCopyTheCartridgeImage) {
    write_bytes(stored(), padded(synthetic_image()));
    ASSERT_EQ(recomp::load_stored_rom(game_id).state, recomp::StoredRomState::valid);
    const auto rom = recomp::get_rom();
    EXPECT_EQ(Bytes(rom.begin(), rom.end()), padded(synthetic_image()));

    // A copy corrupted since is removed and the image stays as it was.
    Bytes corrupt = padded(synthetic_image());
    corrupt[0x3C] ^= 1;
    write_bytes(stored(), corrupt);
    EXPECT_EQ(recomp::load_stored_rom(game_id).state, recomp::StoredRomState::removed);
    EXPECT_FALSE(std::filesystem::exists(stored()));
    // The earlier image of 64 bytes is still loaded: a refused copy does not clear it.
    EXPECT_EQ(recomp::get_rom().size(), 64u);
    // An id that is not registered is reported like a game with nothing stored.
    EXPECT_EQ(recomp::load_stored_rom("other.game").state, recomp::StoredRomState::missing);
}

TEST_F(RomStore, AStoredCopyThatCannotBeCheckedYetIsKeptButNotValid) {
    recomp::testing::clear_game_registry();
    entry.stored_rom_checkable = [] { return false; };
    // This check refuses everything, so if it ran on the stored copy the file would be removed.
    // The state "unchecked" below shows that the question of whether it can be checked is asked
    // first. The entry still has its matching digest, which does not count once a check function
    // is set.
    entry.rom_check = [](std::span<const uint8_t>) { return false; };
    recomp::register_game(entry);
    write_bytes(stored(), padded(synthetic_image()));

    // Selecting still checks: the right name with a refused image is the
    // wrong version.
    const std::filesystem::path input = folder / "input.z64";
    write_bytes(input, synthetic_image());
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::wrong_version);
    Bytes foreign = synthetic_image();
    // Changes the first letter of the name from S to R.
    foreign[0x20] ^= 1;
    write_bytes(input, foreign);
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::wrong_game) << "another game is named as such";
    EXPECT_EQ(recomp::check_all_stored_roms()[0].state, recomp::StoredRomState::unchecked);
    EXPECT_FALSE(recomp::is_rom_valid(game_id));
    EXPECT_EQ(recomp::load_stored_rom(game_id).state, recomp::StoredRomState::unchecked);
    EXPECT_EQ(read_bytes(stored()), padded(synthetic_image()));
}

// The answer is asked at each check: a game whose check becomes possible
// during the run (the host learnt the release from a selection) loads the
// copy it kept.
TEST_F(RomStore, AStoredCopyIsCheckedOnceItCanBe) {
    // Static so that the lambdas can use it without a capture. It is initialised once per process,
    // which is why the next line sets it again for a repeated run.
    static bool checkable = false;
    checkable = false;
    recomp::testing::clear_game_registry();
    entry.stored_rom_checkable = [] { return checkable; };
    entry.rom_check = [](std::span<const uint8_t>) { return checkable; };
    recomp::register_game(entry);
    write_bytes(stored(), padded(synthetic_image()));
    EXPECT_EQ(recomp::load_stored_rom(game_id).state, recomp::StoredRomState::unchecked);
    checkable = true;
    EXPECT_EQ(recomp::load_stored_rom(game_id).state, recomp::StoredRomState::valid);
    EXPECT_EQ(recomp::get_rom().size(), padded(synthetic_image()).size());
}

TEST_F(RomStore, ACustomCheckReplacesTheDigest) {
    recomp::testing::clear_game_registry();
    entry.rom_digest = 0;
    // The file has 62 bytes, so asking for 64 shows that the check receives the padded image. The
    // generated byte at 0x30 is 0xFB, which makes the first selection fail.
    entry.rom_check = [](std::span<const uint8_t> bytes) { return bytes.size() == 64 && bytes[0x30] == 0xA5; };
    recomp::register_game(entry);
    Bytes image = synthetic_image();
    const std::filesystem::path input = folder / "input.z64";
    write_bytes(input, image);
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::wrong_version);
    image[0x30] = 0xA5;
    write_bytes(input, image);
    EXPECT_EQ(recomp::select_rom(input, game_id), CartridgeSelectResult::accepted);
}

TEST_F(RomStore, ThePreparedImageComesFromTheRunningGamesBuilder) {
    recomp::testing::clear_game_registry();
    entry.prepare_image = [](std::vector<uint8_t>& out, std::span<const uint8_t> stored) -> std::vector<uint8_t>& {
        out.assign(stored.begin(), stored.end());
        // The extra byte makes the result 65 bytes long, so it cannot be mistaken for the plain
        // cartridge image.
        out.push_back(0x99);
        return out;
    };
    recomp::register_game(entry);
    recomp::set_rom(padded(synthetic_image()));
    // The builder belongs to the running game, so the game is started before the prepared image is
    // asked for.
    recomp::start_game(game_id, "");
    Bytes expected = padded(synthetic_image());
    expected.push_back(0x99);
    EXPECT_EQ(recomp::get_prepared_rom_image(), expected);
}

TEST(GameRegistry, TheFirstEntryForAnIdStays) {
    recomp::testing::clear_game_registry();
    recomp::GameEntry first;
    first.game_id = "same.id";
    first.display_name = "First";
    recomp::GameEntry second = first;
    second.display_name = "Second";
    EXPECT_TRUE(recomp::register_game(first));
    // A repeated id is not an error: the call returns true and the new entry is ignored. There is
    // no fixture here, so the test clears the registry itself at both ends.
    EXPECT_TRUE(recomp::register_game(second));
    ASSERT_NE(recomp::find_game("same.id"), nullptr);
    EXPECT_EQ(recomp::find_game("same.id")->display_name, "First");
    EXPECT_EQ(recomp::registered_games().size(), 1u);
    recomp::testing::clear_game_registry();
}

TEST(GameRegistryDeathTest, AnEmptyDisplayNameIsFatal) {
    recomp::GameEntry entry;
    entry.game_id = "nameless";
    EXPECT_EXIT(recomp::register_game(entry), ::testing::ExitedWithCode(1), "Game display name was not set.");
}

} // namespace rom_store_test
