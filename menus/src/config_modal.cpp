/*
 * Builds the settings modal from the tabs of the config registry and offers the functions that
 * open, close and steer it. The registry must be finalized first, and init_modal() may then run
 * once; it reads the tabs and the background image at that moment. Before that, tabs can already
 * be enabled or disabled through the registry, while the functions that need the modal throw.
 * Other parts reach it through the menu links.
 */
#include "menus/config_modal.h"

#include <stdexcept>

#include "hostinput/host_links.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/config_frame.h"
#include "hostui/menu_links.h"
#include "hostui/prompt.h"
#include "menus/assign_players_modal.h"
#include "menus/config_registry.h"
#include "menus/graphics_tab.h"
#include "recomp/run_state.h"
#include "recomp/start.h"

namespace hostui::config {

namespace {

struct ModalState {
    TabbedModal* modal = nullptr;
    Button* launcher_button = nullptr;
    std::string background_image;
    bool links_installed = false;
};

ModalState& state() {
    static ModalState instance;
    return instance;
}

// For callers that cannot go on without the modal; find_modal() is the variant that returns null
// instead.
TabbedModal* initialized_modal() {
    if (state().modal == nullptr) throw std::runtime_error("Config modal has not been initialized.");
    return state().modal;
}

// Returns the error instead of throwing it, so that the throw stays visible at each caller.
std::runtime_error unknown_tab(const std::string& id) {
    return std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
}

// A started game ends only with the program: going back to the launcher
// starts the program again, after the player agreed to lose what is unsaved.
void open_back_to_launcher_prompt() {
    open_prompt("Back to the launcher?",
                "The game ends and the program starts again at its launcher. Any progress since your last save will "
                "be lost.",
                "Back to Launcher", "Cancel", [] { recomp::quit_to_launcher(); }, {}, ButtonStyle::Danger,
                ButtonStyle::Elevated, true);
}

void add_header_buttons(TabbedModal* modal, ContextId context) {
    Container* right = modal->get_header()->get_right();
    // Only while the game runs: the launcher's own menu closes back to it.
    auto* launcher = context.create_element<Button>(right, "Launcher", ButtonStyle::ElevatedFlat, 48);
    launcher->add_pressed_callback(open_back_to_launcher_prompt);
    // Hidden at first; open() decides anew each time whether it shows.
    launcher->set_display(Display::None);
    state().launcher_button = launcher;
    auto* quit = context.create_element<IconButton>(right, "icons/Quit.svg", ButtonStyle::ElevatedFlat, 56);
    // While the game runs quitting is asked first.
    quit->add_pressed_callback([] {
        // Asked at the press, not when the button is made, because the modal may be built before a
        // game starts.
        if (recomp::is_game_started()) {
            hostinput::ui_link().open_quit_game_prompt();
        } else {
            recomp::quit();
        }
    });
    auto* close_button = context.create_element<IconButton>(right, "icons/X.svg", ButtonStyle::ElevatedFlat, 56);
    // Looks the modal up when pressed; state().modal is not yet set while the buttons are being
    // made.
    close_button->add_pressed_callback([] { close(); });
}

} // namespace

void init_modal() {
    if (!is_finalized()) {
        throw std::runtime_error("Configurations have not been loaded. Call hostui::config::finalize() first.");
    }
    ModalState& s = state();
    if (s.modal != nullptr) throw std::runtime_error("Config modal has already been initialized.");
    TabbedModal* modal = TabbedModal::create(ModalType::Fullscreen);
    const ContextId context = modal->get_context();
    ContextOpenScope scope{context};
    for (const TabRecord& tab : registered_tabs()) {
        modal->add_tab(tab.title, tab.id, tab.content_builder, tab.can_close, tab.on_close);
        // Applies what set_tab_enabled() noted in the registry before the modal existed.
        if (tab.disabled) modal->set_tab_enabled(tab.id, false);
    }
    if (!s.background_image.empty()) modal->set_background_image(s.background_image);
    modal->select_tab_index(0);
    add_header_buttons(modal, context);
    // Set last, so that if a step above throws, open() still reports a missing modal instead of
    // showing a half-built one.
    s.modal = modal;
}

ContextId get_context() { return initialized_modal()->get_context(); }
TabbedModal* get_modal() { return initialized_modal(); }
TabbedModal* find_modal() { return state().modal; }
void open() {
    // Comes first because the launcher button is only known to exist once the modal does.
    TabbedModal* modal = initialized_modal();
    state().launcher_button->set_display(recomp::is_game_started() ? Display::Flex : Display::None);
    modal->open();
}
bool close() { return initialized_modal()->close(); }

void select_tab(const std::string& id) {
    // Without a modal no tab has been added to it yet, so any id counts as unknown.
    if (state().modal == nullptr) throw unknown_tab(id);
    state().modal->select_tab(id);
}

void select_first_tab() {
    TabbedModal* modal = initialized_modal();
    // Starting at -1 with step 1 makes index 0 the first candidate; if that tab is disabled, the
    // search moves on to 1.
    modal->select_tab_index(modal->get_tab_set()->get_next_enabled_index(-1, 1));
}

// Once the modal exists only the modal is changed; before that the registry keeps the flag, stored
// the other way round as "disabled", until init_modal() reads it. An id that the registry does not
// know throws.
void set_tab_enabled(const std::string& id, bool enabled) {
    if (state().modal != nullptr) {
        state().modal->set_tab_enabled(id, enabled);
    } else if (!set_registered_tab_disabled(id, !enabled)) {
        throw unknown_tab(id);
    }
}

// Call it before init_modal(), which is where the image is read; an empty string sets none.
void set_background_image(const std::string& src) { state().background_image = src; }

void install_config_modal_links() {
    MenuLinks& links = menu_links();
    links.init_config_modal = init_modal;
    links.get_config_context = get_context;
    links.open_config = open;
    links.toggle_window_mode = toggle_window_mode;
    install_assign_players_links();
    state().links_installed = true;
}

// Drops the pointers and the image, after which init_modal() may run again. The assign-players
// links installed along with these are removed by forget_assign_players_modal().
void forget_config_modal() {
    if (state().links_installed) {
        MenuLinks& links = menu_links();
        links.init_config_modal = nullptr;
        links.get_config_context = nullptr;
        links.open_config = nullptr;
        links.toggle_window_mode = nullptr;
    }
    state() = ModalState{};
}

} // namespace hostui::config
