#pragma once
// The launcher's change-cartridge option: the file picker, the store's check,
// the label of the known image the stored cartridge matches, and the undoing
// of a patch that was applied to a byte-swapped copy (its patched parts come
// out scrambled, and the game would crash). UI thread only.
#include <filesystem>
#include <string>

namespace hostui {
class GameOption;
struct CartridgeChoice;
}

namespace fennik {

// "ROM: Original", "ROM: Uncensored", "ROM: French", "ROM: German",
// "ROM: Russian" by the release profile's digests, "ROM: Modified" for any
// other image (and every image without a profile), "Change ROM" for a
// missing or empty file.
std::string rom_variant_label(const std::filesystem::path& file);
// Letters and digits in lower case, blanks as one "_": "ROM: Original" gives
// "rom_original".
std::string label_to_id(const std::string& label);
// Whether the file starts in a byte-swapped or word-swapped order.
bool file_is_swapped(const std::filesystem::path& file);

// Whether a checked cartridge of the game is in use: one that passed the
// start's check, or one accepted by the launcher since.
bool rom_in_use(const std::string& game_id);
// The launcher's label for the game's cartridge: rom_variant_label of the
// stored file while it is in use, else "Change ROM" (a stored file that
// failed the check is no cartridge to name).
std::string launcher_rom_label(const std::string& game_id);

// The launcher's Load ROM choice through the host's selection: the store's
// code, and the sentence to show (how a cartridge was recognised the first
// time, why one was refused). An accepted one is named on the launcher's
// change-cartridge button at once.
hostui::CartridgeChoice launcher_cartridge_choice(const std::filesystem::path& file, const std::string& game_id);

// Opens the picker; the choice is handled once it closes (the UI's frame
// runs it).
void change_rom(const std::string& game_id, hostui::GameOption* option);
void change_rom_result(const std::string& game_id, hostui::GameOption* option, bool chosen,
                       const std::filesystem::path& file);

// The stored cartridge's label becomes the option's title (none: only the
// picture id) and the picture id the launcher's change-cartridge button
// shows.
void show_stored_rom_label(const std::string& game_id, hostui::GameOption* option);

// The picture id of the stored cartridge's label, which the launcher's
// change-cartridge button shows.
std::string& rom_picture_id();

} // namespace fennik
