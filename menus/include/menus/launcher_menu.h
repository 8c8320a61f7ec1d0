#pragma once
#include <filesystem>
// The launcher: the program's first screen, a full-window page on a context
// of its own with the program's name, its version and a column of large
// options (start the game or load a cartridge, controls, settings, mods,
// exit). The host dresses it through an init callback (run once, in place of
// the default column) and an update callback (every frame while it shows).
// UI thread only; the launcher context is open inside both callbacks.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hostui/context.h"
#include "hostui/element.h"
#include "hostui/file_dialogs.h"
#include "hostui/style.h"
#include "menus/game_mod_id.h"

namespace hostui {

class GameModeMenu;
class GameOption;
class GameOptionsMenu;
class Label;
class Svg;

enum class GameOptionsMenuLayout : std::int32_t { Left = 0, Center = 1, Right = 2 };

class LauncherMenu : public Element {
public:
    LauncherMenu(ResourceId id, Element* parent, ContextId context);

    // Replaces the option column (the old one is taken out of the page, not
    // destroyed) and makes mod_game_id the game mod id.
    GameOptionsMenu* init_game_options_menu(std::string game_id, std::string mod_game_id,
                                            std::string default_mode_name,
                                            std::span<const std::uint8_t> default_mode_thumbnail,
                                            GameOptionsMenuLayout layout);
    // The first registered game's column with the standard options.
    void set_default_options();
    void remove_default_title();

    // The option column gives way to the game-mode menu of the game, and back.
    void show_game_mode_menu(std::string game_id, std::string default_mode_name,
                             std::span<const std::uint8_t> default_mode_thumbnail);
    void show_game_options_menu();

    ContextId get_context() const { return context; }
    Element* get_background() const { return background; }
    Element* get_menu_container() const { return menu_container; }
    Label* get_version_label() const { return version_label; }
    Element* get_title() const { return title; }
    GameOptionsMenu* get_game_options_menu() const { return game_options_menu; }
    GameModeMenu* get_game_mode_menu() const { return game_mode_menu; }

    std::string_view get_type_name() const override { return "LauncherMenu"; }

private:
    ContextId context;
    Element* background = nullptr;
    Element* menu_container = nullptr;
    Label* version_label = nullptr;
    Element* title = nullptr;
    GameOptionsMenu* game_options_menu = nullptr;
    GameModeMenu* game_mode_menu = nullptr;
};

class GameOptionsMenu : public Element {
public:
    GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
                    std::string default_mode_name, std::span<const std::uint8_t> default_mode_thumbnail,
                    GameOptionsMenuLayout layout);

    GameOption* add_option(const std::string& text, std::function<void()> callback);
    // Reads start_text while a usable cartridge is stored, load_text before;
    // it has the focus whenever the launcher shows.
    GameOption* add_start_game_or_load_rom_option(const std::string& load_text, const std::string& start_text);
    GameOption* add_setup_controls_option(const std::string& text);
    GameOption* add_settings_option(const std::string& text);
    GameOption* add_mods_option(const std::string& text);
    GameOption* add_exit_option(const std::string& text);
    // "Load ROM"/"Start Game", "Controls", "Settings", "Mods", "Exit".
    void add_default_options();

    const std::vector<GameOption*>& get_options() const { return options; }
    GameOption* get_start_option() const { return start_option; }
    const std::string& get_game_id() const { return game_id; }
    const std::string& get_mod_game_id() const { return mod_game_id; }
    bool is_rom_valid() const { return rom_valid; }
    // A cartridge was accepted during the run (by this menu's chooser or by
    // another option): the start option reads its start text and starts.
    void rom_accepted();

    std::string_view get_type_name() const override { return "GameOptionsMenu"; }

private:
    // The cartridge chooser: the file picker, the store's check and its
    // message; on_done(true) once a cartridge was accepted.
    void select_rom(std::function<void(bool)> on_done);
    void start_game_or_choose_mode();
    // Opens the configuration modal on `tab` (null: its first tab).
    GameOption* add_config_tab_option(const std::string& text, const char* tab);

    std::vector<GameOption*> options;
    GameOption* start_option = nullptr;
    std::string game_id;
    std::string mod_game_id;
    std::string default_mode_name;
    std::span<const std::uint8_t> default_mode_thumbnail;
    bool rom_valid = false;
    std::string start_text;
    GameOptionsMenuLayout layout;
};

class GameOption : public Element {
public:
    GameOption(ResourceId id, Element* parent, const std::string& title, std::function<void()> callback,
               GameOptionsMenuLayout align);

    // Shown at the context's next update; needs the launcher context open.
    void set_title(const std::string& title);
    void set_callback(std::function<void()> callback);
    const std::string& get_title() const { return title; }
    Label* get_label() const { return label; }
    // The host's launcher restyles the states of its picture buttons.
    Style& get_hover_style() { return hover_style; }
    Style& get_focus_style() { return focus_style; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameOption"; }

private:
    std::string title;
    std::function<void()> callback;
    Label* label = nullptr;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
};

// Why a file was refused as the cartridge of `game` (select_rom codes 1 to
// 6), as one sentence; empty for acceptance and for unknown codes. A file
// that could not be read (code 1) is looked at again to tell a missing path,
// a folder, an empty file and an unreadable one apart. The launcher's
// message boxes and the command line show the same sentences.
std::string cartridge_refusal_message(std::uint32_t code, const std::filesystem::path& path,
                                      const std::string& game);

// What the user can do to give a cartridge when no file picker is installed.
std::string cartridge_without_picker_text();
// The cartridge picker of `game` (its display name): its title and the ROM
// files' extensions, then every file.
FileDialogOptions cartridge_picker_options(const std::string& game);

// What a chosen cartridge file came to: the store's code (select_rom's) and,
// when not empty, a sentence more for the user: how an accepted file was
// recognised, or why a refused one was refused.
struct CartridgeChoice {
    std::uint32_t code = 0;
    std::string note;
};
using CartridgeSelector =
    std::function<CartridgeChoice(const std::filesystem::path& file, const std::string& game_id)>;
// The launcher's cartridge chooser hands the chosen file to the selector the
// host installs; without one, to the store.
void set_cartridge_selector(CartridgeSelector selector);

void register_launcher_init_callback(std::function<void(LauncherMenu*)> callback);
void register_launcher_update_callback(std::function<void(LauncherMenu*)> callback);
// Built once by the UI's start-up, before the prompt and the modals.
void init_launcher_menu();
// Runs the update callback with the launcher context open.
void update_launcher_menu();
ContextId get_launcher_context();
LauncherMenu* get_launcher_menu();

// Puts the launcher into the UI's start-up and frame (menu links).
void install_launcher_links();
// Forgets the launcher, its callbacks and the game mod id (tests).
void forget_launcher();

} // namespace hostui
