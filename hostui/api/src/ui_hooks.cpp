#include "hostui/ui_hooks.h"

#include <exception>

#include "hostui/element_color.h"
#include "hostui/menu_links.h"
#include "hostui/message_modal.h"
#include "hostui/prompt.h"
#include "hostui/ui_state.h"
#include "prism/frame/render_hooks.h"

namespace hostui {
namespace {

void run_if_set(const std::function<void()>& link) {
    if (link) {
        link();
    }
}

// A menu or prompt is open: it must be drawn at every screen update, even
// while the game's video output shows nothing new.
bool shown_hook() { return is_any_context_shown(); }

} // namespace

void init_hook(rhi::RenderInterface* kit, rhi::RenderDevice* device) {
    try {
        // The document layer has no start-up of its own: custom elements are
        // registered before any document is made.
        register_custom_rml_elements();
        start_ui(get_main_window(), kit, device);
        const MenuLinks& menus = menu_links();
        run_if_set(menus.init_launcher_menu);
        init_prompt();
        init_message_modal();
        menu_links().dialog_shown = [] { return is_prompt_open() || is_message_shown(); };
        run_if_set(menus.init_assign_players_modal);
        run_if_set(menus.init_config_modal);
    } catch (const std::exception& error) {
        fatal_ui_error(error.what());
    }
}

void set_render_hooks() { Prism::setRenderHooks(init_hook, draw_hook, deinit_hook, shown_hook); }

} // namespace hostui
