#pragma once
// The launcher screen the host dresses the UI's launcher with: the poster
// (host/poster.h) and six picture buttons that slide in after its intro
// (start or load the cartridge, controls, settings, mods, change the
// cartridge, exit). Pictures are PNG files under "assets/menu/", queued as
// "?/fennik/…" images. Runs only inside the launcher's init and update
// callbacks, on the UI thread.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace hostui {
class Element;
class GameOption;
class LauncherMenu;
}

namespace fennik {

struct LauncherPicture {
    hostui::GameOption* option = nullptr;
    hostui::Element* on_image = nullptr;
    hostui::Element* off_image = nullptr;
    std::string id;
    bool on_shown = false;
};

struct LauncherScreen {
    std::vector<LauncherPicture> pictures;
    // "{id}_{on|off}" to the picture's pixel height.
    std::map<std::string, float> picture_heights;
    std::string game_id;
    hostui::GameOption* change_rom_option = nullptr;
    bool reveal_done = false;
};
LauncherScreen& launcher_screen();

// The 13 button picture ids.
extern const char* const launcher_picture_ids[13];

void init_launcher(hostui::LauncherMenu* menu);
void launcher_update(hostui::LauncherMenu* menu);
void load_launcher_pictures();
void load_launcher_button_pictures();
void decorate_launcher_button(hostui::GameOption* option, const std::string& id);
void set_option_picture(LauncherPicture& entry, const std::string& id);
void launcher_refresh_pictures();
void reveal_launcher_buttons(int64_t now_ns);
// The PNG header's height (big-endian word at byte 20); 0 for a file shorter
// than 24 bytes.
float png_height(std::span<const uint8_t> bytes);

// Registers the two callbacks with the UI's launcher.
void install_launcher();
// Forgets the screen and the poster (tests).
void forget_launcher_screen();

} // namespace fennik
