#pragma once
// The standing menus (launcher, player assignment, configuration modal) and
// the general options the UI state reads, as the menus register them at
// start-up, before the renderer starts. An empty slot is skipped: no launcher
// is shown, no configuration menu opens, and the options read as off.
#include <filesystem>
#include <functional>
#include <vector>

#include "hostui/context.h"

namespace hostui {

struct MenuLinks {
    // Made by the UI's start-up, in this order around the shared prompt.
    std::function<void()> init_launcher_menu;
    std::function<void()> init_assign_players_modal;
    std::function<void()> init_config_modal;

    std::function<ContextId()> get_launcher_context;
    // Runs the launcher's update callback (every frame while it is shown).
    std::function<void()> update_launcher_menu;
    std::function<ContextId()> get_config_context;
    std::function<void()> open_config;
    // A question or a message is shown: Escape and the toggle answer it and
    // open no menu besides.
    std::function<bool()> dialog_shown;

    std::function<bool()> get_debug_mode;
    std::function<bool()> is_background_input_enabled;
    // F11 or Alt+Enter: the graphics tab flips and applies the window mode.
    std::function<void()> toggle_window_mode;
    // After a player assignment ended: the assign screen closes and the
    // controls page, when one exists, renders again.
    std::function<void()> close_assign_players_modal;
    std::function<void()> queue_controls_page_update;
    // Files dropped on the window (the mod installer); a close request while
    // the game runs (without it the program quits at once); the game's start,
    // after which the mod menu locks what may no longer change.
    std::function<void(const std::vector<std::filesystem::path>&)> drop_files;
    std::function<void()> open_quit_game_prompt;
    std::function<void()> queue_mod_menu_update;
};

MenuLinks& menu_links();

} // namespace hostui
