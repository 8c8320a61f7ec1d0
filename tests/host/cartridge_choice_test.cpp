// The launcher's change-cartridge option on the synthetic release: the
// labels of the known images, the picker's outcomes and the undoing of a
// patch applied to a byte-swapped copy.
#include <xxhash.h>

#include <functional>

#include "checked_game.h"
#include "host/cartridge_choice.h"
#include "host/launcher_screen.h"
#include "host/release_source.h"
#include "host/rom_check.h"
#include "hostui/basic_elements.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_modal.h"
#include "hostui/ui_state_fixture.h"
#include "hostui/widget_fixture.h"
#include "menus/launcher_menu.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/rom_store.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"
#include "synthetic_release.h"

namespace cartridge_choice_test {

using Bytes = std::vector<uint8_t>;
constexpr const char* game_id = "fennik.test";
// Compared with the captured output as a whole, so it includes the closing sentence about the
// current cartridge and the newline.
constexpr const char* swapped_patch_message =
    "[ERROR] This ROM looks like a patch applied to a byte-swapped (.v64 or .n64) copy of the US ROM. Patches are "
    "made for .z64 ROMs, so the patched parts come out scrambled and the game would crash. Convert your US ROM to "
    ".z64 first, apply the patch to that, then load the result. Your current ROM is still in use.\n";

using test::synthetic_release;

// Works on its by-value copy, so the shared synthetic image stays untouched. The tests use pattern
// 1 for .v64 and pattern 3 for .n64.
Bytes swapped(Bytes bytes, uint32_t pattern) {
    recomp::swap_rom_bytes(bytes, pattern);
    return bytes;
}

// A patch that keeps the game's code: one byte of data outside it.
Bytes patch(Bytes bytes, size_t offset = 0x30001) {
    // XOR with a non-zero value is certain to change the byte, whatever the image holds there.
    bytes[offset] ^= 0x5A;
    return bytes;
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    // The string is built from a pair of iterators and so keeps zero bytes; going through a C
    // string would cut the image at the first one.
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

Bytes read_bytes(const std::filesystem::path& path) {
    return recomp::read_whole_file(path);
}

// Gives each test an empty application folder, one registered game and a launcher with a start
// option and a cartridge option. The same temporary folder also holds the files the scripted
// picker returns. Tests act through choose() and then look at the printed text, the stored file,
// the option's title and the picture id, which the change has to keep in step.
class CartridgeChoice : public hostui::test::UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        // A skip raised in the base class only leaves the base's SetUp, so it has to be passed on
        // here before anything is built on top of it.
        if (IsSkipped()) return;
        // A copy, because the variant digests are about to change and the synthetic release is
        // shared by the tests.
        profile = std::make_shared<fennik::ReleaseProfile>(*synthetic_release().profile);
        // Only the third slot is filled, with the digest of the image made for this fixture; that
        // is the slot labelled German.
        profile->variant_digests = {0, 0, XXH3_64bits(german.data(), german.size()), 0};
        fennik::set_release_profile(profile);
        recomp::testing::clear_game_registry();
        // Has to come before anything asks for the stored file's path, so that the tests work in
        // the temporary folder.
        recomp::set_app_folder_path(data.path());
        recomp::GameEntry entry;
        entry.display_name = "Fennik";
        entry.game_id = game_id;
        entry.internal_name = "SYNTHETIC";
        entry.rom_check = [](std::span<const uint8_t> image) { return fennik::rom_acceptance_check(image); };
        recomp::register_game(entry);
        hostui::forget_launcher();
        // The options belong to the menu, and the fixture only keeps pointers to them. The
        // callback captures this, so it has to be gone before the fixture is; TearDown forgets the
        // launcher first for that reason.
        hostui::register_launcher_init_callback([this](hostui::LauncherMenu* menu) {
            hostui::GameOptionsMenu* column = menu->init_game_options_menu(game_id, "", "Fennik", {}, {});
            start_option = column->add_start_game_or_load_rom_option("Load ROM", "Start Game");
            // Nothing is stored yet when the menu is built, so the title starts as "Change ROM"
            // and keeps that text until a change is accepted.
            option = column->add_option(fennik::launcher_rom_label(game_id), {});
        });
        hostui::install_launcher_links();
        start();
        frame();
        // The picture id outlives a single test, so it is put back to a known value by hand.
        fennik::rom_picture_id() = "change_rom";
    }
    void TearDown() override {
        hostui::forget_launcher();
        UiStateTest::TearDown();
        // The profile and the registry are process-wide; left behind, they would be seen by
        // whichever test runs next.
        fennik::testing::reset_release_source();
        recomp::testing::clear_game_registry();
    }

    std::filesystem::path stored() const { return recomp::stored_rom_path(game_id); }
    std::string title() {
        const hostui::ContextOpenScope open(hostui::get_launcher_context());
        // A new title is only a pending update until it is processed, so reading the label without
        // this could return the old text.
        hostui::get_launcher_context().process_updates();
        return hostui::test::content_of(*option->get_label()->get_base());
    }
    // Picks the file (empty: cancels) and returns what the choice printed.
    std::string choose(const std::string& name, const Bytes& bytes) {
        if (!name.empty()) write_bytes(data / name, bytes);
        // A pick reports status 0 and a path; an empty name becomes status 1 with no path, which
        // is how the picker tells that the player cancelled.
        picker.script(platform::FileDialogTool::zenity, name.empty() ? "" : (data / name).string(), name.empty());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        fennik::change_rom(game_id, option);
        // Has to run before the captures end, so that text printed once the dialog has closed is
        // part of the result.
        hostui::detail::finish_file_dialog_once_closed();
        // Ends the second capture and drops its text. GoogleTest allows one capture per stream at
        // a time, so leaving it open would break the next call.
        testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    // Patched at another offset than patch() uses by default, so this known variant and an unknown
    // modification never have the same bytes.
    Bytes german = patch(synthetic_release().image, 0x30100);
    std::shared_ptr<fennik::ReleaseProfile> profile;
    test::TempFolder data;
    test::ScriptedPicker picker;
    hostui::GameOption* option = nullptr;
    hostui::GameOption* start_option = nullptr;
};

// Letters are lowered, a run of blanks becomes one underscore, and leading blanks and other
// characters are dropped. "  Two  blanks " keeps an underscore for its trailing blank, and
// "Ünï-code 7" loses its hyphen and both accented letters.
TEST_F(CartridgeChoice, LabelsBecomeIds) {
    const std::pair<const char*, const char*> rows[] = {
        {"ROM: Original", "rom_original"}, {"ROM: Uncensored", "rom_uncensored"}, {"Change ROM", "change_rom"},
        {"  Two  blanks ", "two_blanks_"},  {"Ünï-code 7", "ncode_7"},             {"", ""},
    };
    for (const auto& [label, id] : rows) {
        EXPECT_EQ(fennik::label_to_id(label), id) << label;
    }
}

TEST_F(CartridgeChoice, TheStoredFileIsLabelledByTheKnownImages) {
    struct Row {
        const char* what;
        std::function<void()> store;
        const char* label;
    } rows[] = {
        {"nothing stored", [] {}, "Change ROM"},
        {"an empty file", [this] { write_bytes(stored(), {}); }, "Change ROM"},
        {"the release", [this] { write_bytes(stored(), synthetic_release().image); }, "ROM: Original"},
        {"a known variant", [this] { write_bytes(stored(), german); }, "ROM: German"},
        {"anything else", [this] { write_bytes(stored(), patch(synthetic_release().image)); }, "ROM: Modified"},
        {"without a profile", [] { fennik::set_release_profile(nullptr); }, "ROM: Modified"},
    };
    // The rows depend on their order: each leaves its file for the next. The last one stores
    // nothing and only takes the profile away, so it judges the patched image of the row before
    // and must stay last.
    for (const Row& row : rows) {
        row.store();
        EXPECT_EQ(fennik::rom_variant_label(stored()), row.label) << row.what;
    }
}

// 80 37 12 40 is the big-endian start. Swapping within pairs gives 37 80 40 12, and reversing all
// four gives 40 12 37 80. Four bytes are needed to tell, so the three-byte head counts as not
// swapped, as does a file that does not exist.
TEST_F(CartridgeChoice, SwappedOrdersAreToldByTheirFirstBytes) {
    const std::pair<Bytes, bool> rows[] = {
        {{0x80, 0x37, 0x12, 0x40, 0}, false}, {{0x37, 0x80, 0x40, 0x12}, true}, {{0x40, 0x12, 0x37, 0x80}, true},
        {{0x37, 0x80, 0x40}, false},          {{1, 2, 3, 4}, false},
    };
    for (const auto& [head, expected] : rows) {
        write_bytes(data / "head.bin", head);
        EXPECT_EQ(fennik::file_is_swapped(data / "head.bin"), expected) << head.size();
    }
    EXPECT_FALSE(fennik::file_is_swapped(data / "absent.bin"));
}

TEST_F(CartridgeChoice, RefusalsAndCancellingChangeNothing) {
    write_bytes(stored(), synthetic_release().image);
    std::filesystem::create_directories(data / "a folder.z64");
    // A change in the boot area fails the code check; the header's name
    // (not the synthetic release's own) tells the game.
    Bytes other = synthetic_release().image;
    // Both images inherit this change and so fail the same check. They get different messages only
    // because of the name copied into one of them, which matches the internal_name registered in
    // SetUp.
    other[0x50] ^= 1;
    Bytes hack = other;
    std::copy_n("SYNTHETIC", 9, hack.begin() + 0x20);
    const struct {
        std::string file;
        Bytes bytes;
        std::string printed;
    } rows[] = {
        {"", {}, ""},
        {"empty.z64", {}, "[ERROR] This file is empty."},
        {"junk.z64", Bytes(64, 7),
         "[ERROR] This is not an N64 ROM: it does not start with a ROM header in any byte order."},
        {"other.z64", other, "[ERROR] This is an N64 ROM of another game, not Fennik."},
        {"hack.z64", hack,
         "[ERROR] This is Fennik, but neither the US (NTSC-U) release nor a hack of it that keeps the game's code."},
    };
    // The first pass has a file in the store that no check has accepted yet, so the messages end
    // without the sentence about the current cartridge. The second pass repeats the same picks
    // after the check, and the sentence appears.
    for (const bool in_use : {false, true}) {
        // A stored file that passed the start's check is the one in use.
        if (in_use) recomp::check_all_stored_roms();
        const std::string tail = in_use ? " Your current ROM is still in use.\n" : "\n";
        for (const auto& [file, bytes, printed] : rows) {
            // Cancelling prints nothing, in either pass, so the tail is added only to rows that
            // expect a message.
            EXPECT_EQ(choose(file, bytes), printed.empty() ? "" : printed + tail) << file;
            EXPECT_EQ(read_bytes(stored()), synthetic_release().image) << file;
            // The release was stored after the menu was built, so the title still has its first
            // text; a refusal must not refresh it.
            EXPECT_EQ(title(), "Change ROM") << file;
            EXPECT_EQ(fennik::rom_picture_id(), "change_rom") << file;
        }
    }
    // Paths the picker returns that are no file at all.
    picker.script(platform::FileDialogTool::zenity, (data / "a folder.z64").string(), 0);
    // One capture spans both picks, so the expected text is the two messages in the order of the
    // picks.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fennik::change_rom(game_id, option);
    hostui::detail::finish_file_dialog_once_closed();
    picker.script(platform::FileDialogTool::zenity, (data / "gone.z64").string(), 0);
    fennik::change_rom(game_id, option);
    hostui::detail::finish_file_dialog_once_closed();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ERROR] This is a folder, not a ROM file. Your current ROM is still in use.\n"
              "[ERROR] There is no file at this path. Your current ROM is still in use.\n");
}

TEST_F(CartridgeChoice, WithoutAPickerTheBoxSaysWhatToInstallAndHowToGiveTheRomInstead) {
    platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
    // Together with the empty program this leaves no picker to be found, even on a machine that
    // has one installed.
    platform::set_file_dialog_search_path("");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fennik::change_rom(game_id, option);
    hostui::detail::finish_file_dialog_once_closed();
    testing::internal::GetCapturedStderr();
    // Restored before the first assertion, so that a failing one cannot leave later tests without
    // a search path.
    platform::set_file_dialog_search_path(std::nullopt);
    const std::string text =
        "No file picker could be opened: install zenity or kdialog (on Debian: sudo apt install zenity). Without "
        "one, start the program once with --rom <path of the ROM file>: the ROM is kept for later starts.";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] " + text + "\n");
    EXPECT_EQ(title(), "Change ROM");
    // And in the window, drawn by the program itself.
    frame();
    // An assertion that ends the test, because the queue compared next means nothing if no message
    // is up. The comparison also shows that the text was queued once and without the console's
    // tag.
    ASSERT_TRUE(hostui::is_message_shown());
    EXPECT_EQ(hostui::message_modal_state().waiting, std::deque<std::string>{text});
}

TEST_F(CartridgeChoice, AnAcceptedChangeAlsoMakesTheStartOptionStart) {
    EXPECT_EQ(title(), "Change ROM");
    EXPECT_FALSE(fennik::rom_in_use(game_id));
    EXPECT_EQ(choose("us.z64", synthetic_release().image), "");
    // Registration alone does not put a cartridge in use; the accepted choice has to do so at
    // once, or the start option would go on asking for a file until the program is restarted.
    EXPECT_TRUE(fennik::rom_in_use(game_id)) << "before the next start's check";
    const hostui::ContextOpenScope open(hostui::get_launcher_context());
    hostui::get_launcher_context().process_updates();
    EXPECT_EQ(hostui::test::content_of(*start_option->get_label()->get_base()), "Start Game");
}

// Load ROM (the start option, through the host's selection) names the
// release on the cartridge button at once, as the button's own choice does.
TEST_F(CartridgeChoice, LoadRomNamesTheReleaseOnTheCartridgeButtonAtOnce) {
    // The fixture builds its own menu, so it has to tell the launcher screen which option carries
    // the cartridge's name. Both this pointer and the selector are cleared again before the
    // checks, as the option does not outlive the test.
    fennik::launcher_screen().change_rom_option = option;
    hostui::set_cartridge_selector(fennik::launcher_cartridge_choice);
    write_bytes(data / "us.z64", synthetic_release().image);
    picker.script(platform::FileDialogTool::zenity, (data / "us.z64").string(), 0);
    {
        // The context is open only while the click is delivered; title() opens it again for
        // itself.
        const hostui::ContextOpenScope open(hostui::get_launcher_context());
        start_option->handle_event(hostui::make_event(hostui::EventClick{0, 0}));
    }
    EXPECT_TRUE(hostui::detail::finish_file_dialog_once_closed());
    hostui::set_cartridge_selector(nullptr);
    fennik::launcher_screen().change_rom_option = nullptr;
    EXPECT_EQ(title(), "ROM: Original");
    EXPECT_EQ(fennik::rom_picture_id(), "rom_original");
    const hostui::ContextOpenScope open(hostui::get_launcher_context());
    EXPECT_EQ(hostui::test::content_of(*start_option->get_label()->get_base()), "Start Game");
}

TEST_F(CartridgeChoice, SwappedCopiesOfTheReleaseAreOriginal) {
    for (const auto& [file, pattern] : {std::pair{"us.v64", 1u}, std::pair{"us.n64", 3u}}) {
        // Each round starts with an empty store, so the second cannot pass on the file the first
        // one left.
        std::filesystem::remove(stored());
        EXPECT_EQ(choose(file, swapped(synthetic_release().image, pattern)), "") << file;
        // The stored copy is compared with the unswapped image, which shows that the order is
        // corrected before storing and not each time the file is read.
        EXPECT_EQ(read_bytes(stored()), synthetic_release().image) << "kept big-endian: " << file;
        EXPECT_EQ(title(), "ROM: Original") << file;
        EXPECT_EQ(fennik::rom_picture_id(), "rom_original") << file;
    }
}

TEST_F(CartridgeChoice, APatchOnASwappedCopyIsUndone) {
    // In big-endian order the patch is a plain modified cartridge.
    EXPECT_EQ(choose("hack.z64", patch(synthetic_release().image)), "");
    EXPECT_EQ(title(), "ROM: Modified");
    EXPECT_EQ(fennik::rom_picture_id(), "rom_modified");

    // The same patch on a swapped copy: the cartridge stored before comes back.
    write_bytes(stored(), synthetic_release().image);
    // The patch hits byte 0x30001 of the swapped copy, which is byte 0x30000 once the pairs are
    // put back, so the change ends up beside the place it was made for.
    EXPECT_EQ(choose("hack.v64", patch(swapped(synthetic_release().image, 1))), swapped_patch_message);
    EXPECT_EQ(read_bytes(stored()), synthetic_release().image);
    // The release was written straight into the store behind the launcher's back. The title still
    // tells of the last accepted choice, and undoing the patch does not recompute it.
    EXPECT_EQ(title(), "ROM: Modified") << "the title stays as it was";
    EXPECT_EQ(fennik::rom_picture_id(), "rom_modified");

    // With nothing stored before, nothing is stored after.
    std::filesystem::remove(stored());
    // With four bytes reversed the same offset corresponds to 0x30002. Undoing here means removing
    // the file, since there is no earlier one to bring back.
    EXPECT_EQ(choose("hack.n64", patch(swapped(synthetic_release().image, 3))), swapped_patch_message);
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

// With no release data the launcher's choice is examined as the release:
// the player is told once how it was recognised, and a refusal says why.
TEST_F(CartridgeChoice, WithoutReleaseDataTheChoiceIsExaminedAsTheRelease) {
    // Drops the profile set in SetUp, so that the image has to be recognised by its layout and
    // code.
    fennik::testing::reset_release_source();
    test::register_checked_game(game_id, "Fennik");
    // The image is shaped from the game's routine extents, because the examination looks at those
    // where it has no digest to compare with.
    const test::SyntheticRelease shaped = test::make_synthetic_release(test::release_shape(fennik::game_routine_extents()));

    Bytes truncated = shaped.image;
    // 0x100000 is the 1048576 bytes named in the message, below the 1718240 the layout needs.
    truncated.resize(0x100000);
    EXPECT_EQ(choose("short.z64", truncated),
              "[ERROR] This is Fennik, but neither the US (NTSC-U) release nor a hack of it that keeps the game's code. "
              "It is 1048576 bytes long, shorter than the US release's layout (1718240 bytes at least).\n");
    // A refused file must not leave a profile behind, or the next choice would be measured against
    // it.
    EXPECT_EQ(fennik::release_profile(), nullptr);

    // In the words and under the tag of the command line's line.
    EXPECT_EQ(choose("us.z64", shaped.image),
              "[host] " + (data / "us.z64").string() +
                  ": Accepted as the US release by its layout and code (this program carries no copy of the release "
                  "to compare it with byte for byte).\n");
    EXPECT_EQ(title(), "ROM: Original");
    // What was learned about the release is written to the application folder, which here is also
    // the folder the picked files lie in.
    EXPECT_TRUE(std::filesystem::exists(data / "release.json"));
    // Known from then on: told nothing more.
    EXPECT_EQ(choose("again.z64", shaped.image), "");
    EXPECT_EQ(title(), "ROM: Original");
}

} // namespace cartridge_choice_test
