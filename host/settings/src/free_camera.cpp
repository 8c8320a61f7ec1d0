// The free-camera option of the general tab, with its one-time migration
// from the older layout (a bool "free_camera" in the game's file and a
// "mouse_turns_camera" choice in the general file), and the button-prompts
// option beside it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/settings/extra_graphics.h"
#include "mirrors.h"
#include "recomp/app_folders.h"

namespace fennik {

namespace settings {

std::optional<int32_t> pending_free_camera;

namespace {

// Whether the file's bytes hold the text exactly; a file that cannot be read
// holds nothing.
bool file_contains(const std::filesystem::path& path, std::string_view text) {
    std::ifstream stream{path, std::ios_base::binary};
    if (!stream) return false;
    const std::string bytes{std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
    return bytes.find(text) != std::string::npos;
}

void migrate_free_camera() {
    const std::filesystem::path folder = recomp::get_app_folder_path();
    const std::filesystem::path general = folder / "general.json";
    std::error_code error;
    const bool exists = std::filesystem::exists(general, error);
    if (error) {
        // The general file cannot be looked at: nothing is migrated and the
        // stored (or default) value stands.
        std::fprintf(stderr, "[settings] cannot look for %s: %s\n", general.string().c_str(), error.message().c_str());
        return;
    }
    if (!exists || file_contains(general, "\"free_camera\"")) return;
    if (file_contains(folder / "fennik.json", "\"free_camera\": false")) {
        pending_free_camera = 0;
    } else if (file_contains(general, "\"mouse_turns_camera\": \"Off\"")) {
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
