#pragma once
// The configuration modal: the one settings window, a tabbed modal with a
// tab per registered settings area, built once at UI start-up from the
// registry (menus/config_registry.h). UI thread only; misuse throws
// std::runtime_error with a fixed text.
#include <string>

#include "hostui/tabs.h"

namespace hostui::config {

// Builds the modal from the registry, with Quit and close buttons. Throws
// before finalize ("Configurations have not been loaded. Call
// hostui::config::finalize() first.") and the second time ("Config modal
// has already been initialized.").
void init_modal();
// Each throws "Config modal has not been initialized." before init_modal.
ContextId get_context();
TabbedModal* get_modal();
// The modal, or null before init_modal.
TabbedModal* find_modal();
void open();
// False when a tab refused to be left.
bool close();
// Before init_modal: "No tab with ID '<id>' has been added to the config
// modal." After it an unknown id is ignored.
void select_tab(const std::string& id);
// The first enabled tab (the registry's first); after init_modal.
void select_first_tab();
// Before init_modal it marks the registered tab (same error for an unknown
// id); after it, the modal's tab.
void set_tab_enabled(const std::string& id, bool enabled);
// The picture behind the modal; only before init_modal.
void set_background_image(const std::string& src);

// Puts the modal and the assign-players modal into the UI's start-up and its
// menu links, with the window-mode toggle of the graphics tab and the
// controls page's refresh after a player assignment.
void install_config_modal_links();

// Part of the registry's reset for tests.
void forget_config_modal();

} // namespace hostui::config
