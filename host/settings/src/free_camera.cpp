// The free-camera option of the general tab, with its one-time migration
// from the older layout (a bool "free_camera" in the game's file and a
// "mouse_turns_camera" choice in the general file), and the button-prompts
// option beside it.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "host/settings/extra_graphics.h"
#include "menus/config_registry.h"
#include "mirrors.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"

namespace fennik {

namespace settings {

std::optional<int32_t> pending_free_camera;

namespace {

// The file's text; none when it is missing, and none with a line when it
// cannot be read.
std::optional<std::string> file_text(const std::filesystem::path& path) {
    const recomp::FileRead file = recomp::read_file(path, recomp::max_data_file_size);
    if (file.outcome == recomp::FileRead::Outcome::unreadable) {
        std::fprintf(stderr, "[settings] %s cannot be read (%s)\n", path.c_str(), file.reason().c_str());
    }
    if (file.outcome != recomp::FileRead::Outcome::read) return std::nullopt;
    return std::string(file.bytes.begin(), file.bytes.end());
}

void migrate_free_camera() {
    const std::filesystem::path folder = recomp::get_app_folder_path();
    // A general file that is missing has nothing to migrate; one that cannot
    // be read migrates nothing either, and the stored (or default) value
    // stands.
    const std::optional<std::string> general = file_text(folder / "general.json");
    if (!general || general->find("\"free_camera\"") != std::string::npos) return;
    const std::optional<std::string> game = file_text(folder / "fennik.json");
    if (game && game->find("\"free_camera\": false") != std::string::npos) {
        pending_free_camera = 0;
    } else if (general->find("\"mouse_turns_camera\": \"Off\"") != std::string::npos) {
        pending_free_camera = 1;
    } else {
        pending_free_camera = 2;
    }
}

} // namespace

void add_button_prompts_option(recomp::config::Config& general) {
    add_mirrored_option(
        general,
        {options::button_prompts,
         "What the <recomp-color primary>button pictures</recomp-color> in the speech bubbles show.<br /><br "
         "/><recomp-color primary>Automatic</recomp-color>: the keys and mouse buttons you've bound while you play "
         "with the keyboard and mouse, the N64 buttons while you use a controller.<br /><recomp-color "
         "primary>Controller</recomp-color>: always the N64 buttons, as in the original.<br /><recomp-color "
         "primary>Keyboard and Mouse</recomp-color>: always your keys and mouse buttons.",
         {{0, "Automatic", "Automatic"}, {1, "Controller", "Controller"}, {2, "Keyboard", "Keyboard and Mouse"}},
         mirror::button_prompts});
}

} // namespace settings

void add_free_camera_option(recomp::config::Config& general) {
    settings::migrate_free_camera();
    // The older layout's keys are carried over, never written back: a later
    // start must not migrate them again over the player's choice.
    general.retire_key("mouse_turns_camera");
    hostui::config::get_config(settings::text(tabs::fennik.id)).retire_key("free_camera");
    settings::add_mirrored_option(
        general,
        {options::free_camera,
         "Turn the camera freely around Fennik. It stays where you leave it and keeps Fennik in view, coming in "
         "toward him instead of going through walls, posts and the floor; the <recomp-color primary>scroll "
         "wheel</recomp-color> zooms.<br /><br /><recomp-color primary>Off</recomp-color>: the game's own "
         "camera.<br /><recomp-color primary>Right Stick</recomp-color>: the right stick turns it; the mouse only "
         "aims.<br /><recomp-color primary>Right Stick and Mouse</recomp-color>: the mouse turns it too (with Mouse: "
         "Sensitivity above zero).<br /><br /><recomp-color primary>C-Left</recomp-color> or <recomp-color "
         "primary>C-Right</recomp-color> hands the camera back to the game. Cutscenes, aiming and special cameras "
         "always use the game's own.",
         {{0, "Off", "Off"}, {1, "Stick", "Right Stick"}, {2, "StickAndMouse", "Right Stick and Mouse"}},
         settings::mirror::free_camera});
}

} // namespace fennik
