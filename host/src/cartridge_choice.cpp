/*
 * Takes a cartridge file chosen by the player, has it checked and stored, and shows which release
 * the stored copy is. A choice comes in through change_rom, whose dialog answers to
 * change_rom_result, or through launcher_cartridge_choice, which hands the outcome back to its
 * caller. Both call select_cartridge first and take the label from the stored file afterwards, so
 * the label follows what is on disk. show_stored_rom_label keeps the option's title and the shared
 * picture id in step.
 */
#include "host/cartridge_choice.h"

#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "host/launcher_screen.h"
#include "host/release.h"
#include "host/release_source.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_box.h"
#include "menus/launcher_menu.h"
#include "recomp/files.h"
#include "recomp/rom_store.h"

namespace fennik {

namespace {

constexpr const char* swapped_patch_explanation =
    "This ROM looks like a patch applied to a byte-swapped (.v64 or .n64) copy of the US ROM. Patches are made for "
    ".z64 ROMs, so the patched parts come out scrambled and the game would crash. Convert your US ROM to .z64 first, "
    "apply the patch to that, then load the result.";
// More than a caption: change_rom_result compares against it to learn that the stored file matches
// no known digest.
constexpr const char* modified_label = "ROM: Modified";

// Puts the cartridge stored before the choice back (none: removes the stored
// file). False when the old one could not be written: the scrambled image is
// then removed all the same, so no start can run it.
bool restore_stored_rom(const std::filesystem::path& stored, const std::vector<uint8_t>& backup) {
    std::error_code ignored;
    if (backup.empty()) {
        // The error_code overload does not throw, and a file that is already gone is no failure.
        std::filesystem::remove(stored, ignored);
        return true;
    }
    if (recomp::write_whole_file(stored, backup)) {
        return true;
    }
    std::printf("[frontend] could not put the previous ROM back at %s\n", stored.c_str());
    std::filesystem::remove(stored, ignored);
    return false;
}

// The launcher's start option, when the launcher has one.
hostui::GameOptionsMenu* launcher_options() {
    hostui::LauncherMenu* launcher = hostui::get_launcher_menu();
    return launcher != nullptr ? launcher->get_game_options_menu() : nullptr;
}

} // namespace

// Either source is enough: the runtime's own check, or the launcher's start option. The option
// speaks for one game only, hence the comparison of ids.
bool rom_in_use(const std::string& game_id) {
    if (recomp::is_rom_valid(game_id)) return true;
    const hostui::GameOptionsMenu* options = launcher_options();
    return options != nullptr && options->get_game_id() == game_id && options->is_rom_valid();
}

std::string launcher_rom_label(const std::string& game_id) {
    return rom_in_use(game_id) ? rom_variant_label(recomp::stored_rom_path(game_id)) : "Change ROM";
}

std::string rom_variant_label(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = recomp::read_whole_file(file);
    // A file that is missing, unreadable or empty counts as no ROM, so the label invites a choice.
    if (bytes.empty()) {
        return "Change ROM";
    }
    const ReleaseProfile* profile = release_profile();
    if (profile == nullptr) {
        return modified_label;
    }
    // The digest covers the whole file, so a single changed byte makes it "Modified".
    const uint64_t digest = XXH3_64bits(bytes.data(), bytes.size());
    const std::array<std::pair<uint64_t, const char*>, 5> known = {{
        {profile->digest, "ROM: Original"},
        {profile->variant_digests[0], "ROM: Uncensored"},
        {profile->variant_digests[1], "ROM: French"},
        {profile->variant_digests[2], "ROM: German"},
        {profile->variant_digests[3], "ROM: Russian"},
    }};
    for (const auto& [known_digest, label] : known) {
        // A digest of zero stands for a variant the profile does not have and must not match a
        // file.
        if (known_digest != 0 && known_digest == digest) {
            return label;
        }
    }
    return modified_label;
}

// Keeps letters and digits in lower case, turns a run of blanks into one '_' and drops the rest:
// "ROM: Original" gives "rom_original". Leading blanks vanish, but one at the end leaves a '_'.
// Rewording a label therefore changes its picture id.
std::string label_to_id(const std::string& label) {
    std::string id;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            id += static_cast<char>(std::tolower(byte));
        } else if (c == ' ' && !id.empty() && id.back() != '_') {
            id += '_';
        }
    }
    return id;
}

bool file_is_swapped(const std::filesystem::path& file) {
    std::array<uint8_t, 4> head{};
    const recomp::InputFile input = recomp::open_input_file(file);
    // A file that cannot be opened or has fewer than four bytes counts as not swapped; refusing it
    // is left to select_cartridge.
    if (input.fd < 0 || ::pread(input.fd, head.data(), head.size(), 0) != ssize_t(head.size())) {
        return false;
    }
    const int order = recomp::detect_rom_byte_order(head);
    return order == 1 || order == 2;
}

void change_rom(const std::string& game_id, hostui::GameOption* option) {
    const recomp::GameEntry* game = recomp::find_game(game_id);
    // The callback keeps its own copy of `game_id`, but `option` is a bare pointer and must still
    // be valid when the dialog answers.
    hostui::open_file_dialog(hostui::cartridge_picker_options(game != nullptr ? game->display_name : game_id),
                             [game_id, option](bool chosen, const std::filesystem::path& file) {
                                 change_rom_result(game_id, option, chosen, file);
                             },
                             hostui::cartridge_without_picker_text());
}

void change_rom_result(const std::string& game_id, hostui::GameOption* option, bool chosen,
                       const std::filesystem::path& file) {
    if (!chosen) {
        return;
    }
    const bool swapped = file_is_swapped(file);
    const std::filesystem::path stored = recomp::stored_rom_path(game_id);
    // Read before select_cartridge, since an accepted file takes the place of the stored one. Only
    // a swapped file can lead to restore_stored_rom, so other choices skip this read.
    const std::vector<uint8_t> backup = swapped ? recomp::read_whole_file(stored) : std::vector<uint8_t>{};

    const CartridgeSelection selection = select_cartridge(file, game_id);
    if (selection.result != recomp::CartridgeSelectResult::accepted) {
        const recomp::GameEntry* game = recomp::find_game(game_id);
        std::string message = hostui::cartridge_refusal_message(static_cast<uint32_t>(selection.result), file,
                                                                game != nullptr ? game->display_name : game_id);
        if (!selection.note.empty()) message += " " + selection.note;
        if (rom_in_use(game_id)) message += " Your current ROM is still in use.";
        hostui::show_message(message);
        return;
    }
    if (selection.recognised) {
        print_acceptance(file, selection);
        hostui::notice_box(selection.note.c_str());
    }
    // A swapped file alone is fine if its stored copy matches a known release. Only swapped order
    // together with an unknown digest is taken for a patch applied to the wrong byte order.
    if (swapped && rom_variant_label(stored) == modified_label) {
        const std::string outcome = restore_stored_rom(stored, backup)
                                        ? " Your current ROM is still in use."
                                        : " Your previous ROM could not be put back: load it again.";
        hostui::show_message(std::string(swapped_patch_explanation) + outcome);
        // Leaves before rom_accepted and the new label, so the launcher is not told of an image
        // that was just taken back.
        return;
    }
    if (hostui::GameOptionsMenu* options = launcher_options(); options != nullptr && options->get_game_id() == game_id) {
        options->rom_accepted();
    }
    show_stored_rom_label(game_id, option);
}

void show_stored_rom_label(const std::string& game_id, hostui::GameOption* option) {
    const std::string label = rom_variant_label(recomp::stored_rom_path(game_id));
    // Set before the null test, so the picture follows the stored ROM even when there is no option
    // to retitle.
    rom_picture_id() = label_to_id(label);
    if (option == nullptr) return;
    // Keeps the launcher's context open while the title is changed; it closes when the function
    // returns.
    const hostui::ContextOpenScope open(hostui::get_launcher_context());
    option->set_title(label);
}

hostui::CartridgeChoice launcher_cartridge_choice(const std::filesystem::path& file, const std::string& game_id) {
    const CartridgeSelection selection = select_cartridge(file, game_id);
    const bool accepted = selection.result == recomp::CartridgeSelectResult::accepted;
    // The change-cartridge button names the release at once, as after its own choice.
    if (accepted) show_stored_rom_label(game_id, launcher_screen().change_rom_option);
    // The launcher shows the note in its window.
    if (accepted && selection.recognised) print_acceptance(file, selection);
    // The note is blanked only for an accepted file that was not recognised; a refusal keeps its
    // note so that the launcher can show the reason.
    return {static_cast<uint32_t>(selection.result), accepted && !selection.recognised ? "" : selection.note};
}

// Hands out the one shared string by reference, for writers and readers alike. It starts empty and
// is filled by show_stored_rom_label.
std::string& rom_picture_id() {
    static std::string id;
    return id;
}

} // namespace fennik
