/*
 * Builds the launcher's poster and picture buttons and animates them. The init callback queues the
 * images and creates the buttons; the update callback then keeps the pictures current, plays the
 * poster intro and, once that is over, slides the buttons in and enables them. Both work on one
 * shared LauncherScreen, whose picture list follows the order of the buttons, so init has to fill
 * it before updates have anything to move.
 */
#include "host/launcher_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/cartridge_choice.h"
#include "host/hooks/ready_flags.h"
#include "host/poster.h"
#include "host/settings/settings.h"
#include "hostui/basic_elements.h"
#include "hostui/paths.h"
#include "hostui/ui_state.h"
#include "menus/config_modal.h"
#include "menus/launcher_menu.h"
#include "osemu/clock.h"
#include "recomp/game.h"
#include "recomp/rom_store.h"

namespace fennik {

namespace {

constexpr const char* ring_parts[] = {"on_l", "on_c", "on_r", "off_l", "off_c", "off_r"};

// The asset's bytes; empty when it is missing.
std::vector<uint8_t> asset(const std::string& name) {
    return recomp::read_whole_file(hostui::get_asset_path(name.c_str()));
}

// The source is the name that elements later use to refer to the image. A missing file queues
// nothing and returns false, which lets the caller leave out whatever depends on it.
bool queue_asset(const std::string& file, const std::string& source) {
    const std::vector<uint8_t> bytes = asset(file);
    if (bytes.empty()) return false;
    hostui::queue_image_from_bytes(source, bytes);
    return true;
}

// A status that cannot be read counts as no stored file; said once. Only a
// cartridge that passed the check counts: a file that failed it cannot start.
bool startable_rom_stored(const std::string& game_id) {
    if (!rom_in_use(game_id)) return false;
    std::error_code error;
    const bool exists = std::filesystem::exists(recomp::stored_rom_path(game_id), error);
    static bool reported = false;
    if (error && !reported) {
        std::printf("[frontend] cannot tell whether a ROM is stored (%s): showing Load ROM\n",
                    error.message().c_str());
        reported = true;
    }
    return exists && !error;
}

void set_shown(hostui::Element* image, bool shown) {
    if (shown) {
        image->show();
    } else {
        image->hide();
    }
}

} // namespace

const char* const launcher_picture_ids[13] = {
    "start_game", "load_rom", "controls", "settings", "mods", "exit", "change_rom",
    "rom_original", "rom_uncensored", "rom_french", "rom_german", "rom_russian", "rom_modified",
};

LauncherScreen& launcher_screen() {
    static LauncherScreen screen;
    return screen;
}

// A PNG begins with an 8-byte signature, then the header chunk's length and type, then the width
// at byte 16 and the height at byte 20, both big-endian. Bytes 00 00 00 60 therefore give 96. Data
// too short to hold the height gives 0.
float png_height(std::span<const uint8_t> bytes) {
    if (bytes.size() < 24) return 0;
    const uint32_t height = uint32_t(bytes[20]) << 24 | uint32_t(bytes[21]) << 16 | uint32_t(bytes[22]) << 8 |
                            uint32_t(bytes[23]);
    return static_cast<float>(height);
}

void load_launcher_pictures() {
    if (queue_asset("menu/settings_bg.png", "?/fennik/settings_bg")) {
        hostui::config::set_background_image("?/fennik/settings_bg");
    }
    for (const char* part : ring_parts) {
        queue_asset(std::string("menu/ring_") + part + ".png", std::string("?/fennik/ring_") + part);
    }
    for (int n = 0; n <= 8; n++) {
        const std::string number = std::to_string(n);
        queue_asset("menu/poster_preview_" + number + ".png", "?/fennik/poster_preview_" + number);
    }
}

// Records each picture's height as well as queueing it, since set_option_picture sizes the images
// from that map. A missing file leaves no key, which is how a missing picture is recognised there.
void load_launcher_button_pictures() {
    for (const char* id : launcher_picture_ids) {
        for (const char* state : {"on", "off"}) {
            const std::string key = std::string(id) + "_" + state;
            const std::vector<uint8_t> bytes = asset("menu/" + key + ".png");
            if (bytes.empty()) continue;
            launcher_screen().picture_heights[key] = png_height(bytes);
            hostui::queue_image_from_bytes("?/fennik/menu_" + key, bytes);
        }
    }
}

// Switches both images of a button to another picture. If the id is unchanged, or has no "on"
// picture, the button keeps what it shows, so calling this on every update costs little.
void set_option_picture(LauncherPicture& entry, const std::string& id) {
    const std::map<std::string, float>& heights = launcher_screen().picture_heights;
    const auto on = heights.find(id + "_on");
    if (id == entry.id || on == heights.end()) return;
    const auto off = heights.find(id + "_off");
    entry.id = id;
    entry.on_image->set_src("?/fennik/menu_" + id + "_on");
    entry.off_image->set_src("?/fennik/menu_" + id + "_off");
    // Heights are scaled by 0.75, so a picture 96 pixels high is shown at 72 dp. The width follows
    // from the automatic width set when the image was created.
    entry.on_image->set_height(0.75f * on->second, hostui::Unit::Dp);
    entry.off_image->set_height(0.75f * (off != heights.end() ? off->second : 0), hostui::Unit::Dp);
}

// Replaces a button's text with a pair of stacked pictures, one for the active state and one for
// the idle state. The button starts invisible and disabled, and reveal_launcher_buttons undoes
// both.
void decorate_launcher_button(hostui::GameOption* option, const std::string& id) {
    option->get_label()->set_display(hostui::Display::None);
    option->set_padding(0, hostui::Unit::Dp);
    option->set_margin_top(-20, hostui::Unit::Dp);
    for (hostui::Style* style : {&option->get_hover_style(), &option->get_focus_style()}) {
        style->set_background_color(hostui::ThemeColor::Transparent);
    }
    const hostui::ContextId ui = hostui::get_current_context();
    // The id starts empty so that the first set_option_picture call does not take the picture for
    // one already set.
    LauncherPicture entry{option, ui.create_element<hostui::Image>(option, ""),
                          ui.create_element<hostui::Image>(option, ""), "", false};
    entry.on_image->set_width_auto();
    entry.off_image->set_width_auto();
    entry.on_image->hide();
    option->set_opacity(0);
    option->set_enabled(false);
    set_option_picture(entry, id);
    // The entry is stored by copy, so this comes after its id has been filled in.
    launcher_screen().pictures.push_back(entry);
}

// Brings the pictures in line with the stored ROM, the chosen cartridge and the pointer or focus.
// The first entry has to be the start button, as it is found by position; the cartridge button is
// recognised by its current picture id.
void launcher_refresh_pictures() {
    LauncherScreen& screen = launcher_screen();
    for (size_t i = 0; i < screen.pictures.size(); i++) {
        LauncherPicture& entry = screen.pictures[i];
        if (i == 0) {
            set_option_picture(entry, startable_rom_stored(screen.game_id) ? "start_game" : "load_rom");
        } else if (entry.id.starts_with("rom_") || entry.id == "change_rom") {
            set_option_picture(entry, rom_picture_id());
        }
        const bool active = entry.option->is_style_enabled("hover") || entry.option->is_style_enabled("focus");
        // Images are touched only when the state flips, not on each update.
        if (active != entry.on_shown) {
            entry.on_shown = active;
            set_shown(entry.on_image, active);
            set_shown(entry.off_image, !active);
        }
    }
}

// Slides the buttons in one after another. Button i starts 0.07 s after the one before and takes
// 0.45 s, so the sixth starts at 0.35 s and rests at 0.8 s. No button is enabled until the last is
// in place.
void reveal_launcher_buttons(int64_t now_ns) {
    const PosterState& poster = poster_state();
    LauncherScreen& screen = launcher_screen();
    // Skipping pretends that the intro ended 60 s ago, which puts every button at its final place
    // in this same call.
    const int64_t start = poster.skip.load() ? now_ns - 60'000'000'000 : poster.intro_finish_ns;
    const float t = static_cast<float>(static_cast<double>(now_ns - start) / 1e9);
    bool all_in_place = true;
    for (size_t i = 0; i < screen.pictures.size(); i++) {
        const float d = std::clamp((t - 0.07f * static_cast<float>(i)) / 0.45f, 0.0f, 1.0f);
        const float e = ease_out_cubic(d);
        hostui::GameOption* option = screen.pictures[i].option;
        option->set_opacity(e);
        option->set_translate_2D((1 - e) * 80, 0, hostui::Unit::Dp);
        all_in_place = all_in_place && d >= 1;
    }
    if (!all_in_place) return;
    for (const LauncherPicture& entry : screen.pictures) {
        entry.option->set_enabled(true);
    }
    // From here on launcher_update no longer calls this function, so the steps below run once per
    // reveal. The event watch for skipping has nothing left to skip and is removed.
    screen.reveal_done = true;
    SDL_DelEventWatch(launcher_skip_watch, nullptr);
    // For unattended runs, which give their keys once the buttons take them:
    // a disabled button ignores a key, and the poster shows before the
    // buttons do.
    static const bool probe = std::getenv("FENNIK_PROBE") != nullptr;
    if (probe) {
        std::printf("[probe] launcher buttons enabled\n");
        std::fflush(stdout);
    }
    if (const char* tab = std::getenv("FENNIK_TEST_SETTINGS")) {
        hostui::config::open();
        hostui::config::select_tab(tab);
    }
}

// Creates the launcher's elements. The poster, the shared pictures and the ready flags come first,
// so they are set up even when no game is registered and no buttons follow.
void init_launcher(hostui::LauncherMenu* menu) {
    menu->remove_default_title();
    create_poster_layer(menu);
    load_launcher_pictures();
    fps_overlay_set_ready();
    photo_mode_set_ready();
    aiming_set_ready();
    hud_overlays_set_ready();

    LauncherScreen& screen = launcher_screen();
    const std::vector<const recomp::GameEntry*> games = recomp::registered_games();
    if (games.empty()) return;
    const recomp::GameEntry& game = *games.front();
    hostui::GameOptionsMenu* column = menu->init_game_options_menu(game.game_id, game.mod_game_id, game.display_name,
                                                                   {}, hostui::GameOptionsMenuLayout::Right);
    column->set_bottom(6, hostui::Unit::Dp);

    hostui::set_cartridge_selector(launcher_cartridge_choice);
    const std::string label = launcher_rom_label(game.game_id);
    // The order matters: index 0 is the start button that the refresh looks for, index 4 is the
    // cartridge button, and the ids further down must line up with these entries.
    hostui::GameOption* buttons[6] = {
        column->add_start_game_or_load_rom_option("Load ROM", "Start Game"),
        column->add_setup_controls_option("Controls"),
        column->add_settings_option("Settings"),
        column->add_mods_option("Mods"),
        column->add_option(label, {}),
        column->add_exit_option("Exit"),
    };
    screen.change_rom_option = buttons[4];
    // The id and the button pointer are captured by value, because the callback runs after this
    // function's locals are gone.
    buttons[4]->set_callback([game_id = game.game_id, option = buttons[4]] { change_rom(game_id, option); });
    screen.game_id = game.game_id;
    rom_picture_id() = label_to_id(label);

    // The heights must be known before the buttons are decorated; otherwise set_option_picture
    // returns early and the images stay without a source.
    load_launcher_button_pictures();
    // Entries of an earlier init point to that menu's elements, so they are dropped before new
    // ones are added.
    screen.pictures.clear();
    const std::string ids[6] = {"start_game", "controls", "settings", "mods", rom_picture_id(), "exit"};
    for (int i = 0; i < 6; i++) {
        buttons[i]->set_font_family("Luckiest Guy");
        buttons[i]->set_letter_spacing(1.5f, hostui::Unit::Dp);
        decorate_launcher_button(buttons[i], ids[i]);
    }
}

// Runs the launcher's two phases: the poster intro until it is done, then the button reveal until
// that is done. Pictures and poster choice are kept current in both.
void launcher_update(hostui::LauncherMenu*) {
    LauncherScreen& screen = launcher_screen();
    PosterState& poster = poster_state();
    launcher_refresh_pictures();
    const int64_t now = osemu::time_since_start();
    const int choice = launcher_poster_choice();
    if (choice != poster.choice) {
        poster.choice = choice;
        show_poster(static_cast<unsigned>(choice));
    }
    if (poster.intro_done) {
        if (!screen.reveal_done) reveal_launcher_buttons(now);
        return;
    }
    // Buttons stay invisible during the intro, but an intro that plays after the reveal leaves
    // them on screen.
    if (!screen.reveal_done) {
        for (const LauncherPicture& entry : screen.pictures) {
            entry.option->set_opacity(0);
        }
    }
    advance_poster_intro(now, !screen.reveal_done);
}

void install_launcher() {
    hostui::register_launcher_init_callback(init_launcher);
    hostui::register_launcher_update_callback(launcher_update);
}

// Resets the shared state to its defaults, which drops the element pointers and lets the next
// launcher play its reveal again.
void forget_launcher_screen() {
    launcher_screen() = LauncherScreen{};
    forget_poster();
}

} // namespace fennik
