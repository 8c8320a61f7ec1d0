// Bringing the UI up and down: the state with the UI library's interfaces,
// the context "main" and the fonts; the base style sheets; the state's end.
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "hostinput/host_links.h"
#include "hostui/base_style_sheet.h"
#include "hostui/colour_parser.h"
#include "hostui/menu_links.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_box.h"
#include "hostui/paths.h"
#include "hostui/ui_frame.h"
#include "hostui/ui_state.h"
#include "osemu/errors.h"
#include "ui_internal.h"
#include "uidoc/context.h"
#include "uidoc/debugger.h"
#include "uidoc/declaration.h"
#include "uidoc/factory.h"
#include "uidoc/font.h"
#include "uidoc/style_sheet.h"
#include "uidoc/system.h"

namespace hostui {
namespace {

std::atomic<UIState*> current_state{nullptr};

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A font file under the assets folder. A file that gives no face is left out
// (the document layer logs it) and start-up goes on.
void load_font(const std::string& file, bool fallback, const std::string& family) {
    uidoc::load_font_face(utf8(get_asset_path(file.c_str())), fallback, family);
}

// Emoji fallback, button-prompt glyphs, the primary font, then the extras.
void load_fonts() {
    load_font("NotoEmoji-Regular.ttf", true, "Noto Emoji");
    load_font("promptfont/promptfont.ttf", false, "promptfont");
    if (get_primary_font_file().empty()) {
        throw std::runtime_error("No primary font was registered with hostui::register_primary_font");
    }
    load_font(get_primary_font_file(), false, get_primary_font_family());
    for (const ExtraFont& font : get_extra_fonts()) {
        load_font(font.file, false, font.family);
    }
}

// Input takes a shown context's capture flags and the mouse mode from the UI,
// and hands the UI the events the event pump routes to it.
class UiCaptureLink final : public hostinput::UiLink {
public:
    bool is_context_capturing_input() override { return hostui::is_context_capturing_input(); }
    void queue_event(const SDL_Event& event) override { hostui::queue_event(event); }
    void activate_mouse() override { hostui::activate_mouse(); }
    bool is_mouse_active() override { return hostui::is_mouse_active(); }
    void toggle_window_mode() override {
        if (menu_links().toggle_window_mode) menu_links().toggle_window_mode();
    }
    void close_assign_players_modal() override {
        if (menu_links().close_assign_players_modal) menu_links().close_assign_players_modal();
    }
    void queue_controls_page_update() override {
        if (menu_links().queue_controls_page_update) menu_links().queue_controls_page_update();
    }
    void open_quit_game_prompt() override {
        if (menu_links().open_quit_game_prompt) {
            menu_links().open_quit_game_prompt();
        } else {
            hostinput::UiLink::open_quit_game_prompt();
        }
    }
    void drop_files(const std::vector<std::filesystem::path>& paths) override {
        if (menu_links().drop_files) menu_links().drop_files(paths);
    }
    void queue_mod_menu_update() override {
        if (menu_links().queue_mod_menu_update) menu_links().queue_mod_menu_update();
    }
};
UiCaptureLink capture_link;

std::shared_ptr<uidoc::StyleSheetContainer> parse_sheet(const std::string& text, const std::string& source) {
    std::vector<std::string> errors;
    auto container = uidoc::StyleSheetContainer::parse(text, source, &errors);
    for (const std::string& error : errors) {
        uidoc::log_message(error);
    }
    return container;
}

} // namespace

UIState::UIState(SDL_Window* window, rhi::RenderInterface* kit, rhi::RenderDevice* device)
    : render_interface(&detail::render_interface()) {
    system_interface = std::make_unique<SystemInterface_SDL>();
    system_interface->set_window(window);
    render_interface->init(kit, device);
    uidoc::set_system_interface(system_interface.get());
    uidoc::set_event_listener_instancer(&instancer);
    install_color_parser();

    int width = 0;
    int height = 0;
    if (window != nullptr) {
        SDL_GetWindowSizeInPixels(window, &width, &height);
    }
    context = std::make_unique<uidoc::Context>("main", width, height);
    set_library_context(context.get());
    uidoc::debugger::initialise(context.get());
    try {
        load_fonts();
    } catch (...) {
        uninstall();
        throw;
    }
}

UIState::~UIState() {
    uninstall();
}

void UIState::uninstall() {
    uidoc::debugger::shutdown();
    uidoc::unregister_plugin(&base_rcss_plugin());
    uidoc::set_event_listener_instancer(nullptr);
    uidoc::set_system_interface(nullptr);
    uidoc::set_colour_parser({});
    if (get_library_context() == context.get()) {
        set_library_context(nullptr);
    }
    context.reset();
    // Glyph atlases belong to the render interface that goes next.
    uidoc::clear_font_faces();
    render_interface->reset();
}

UIState* get_ui_state() {
    return current_state;
}

void load_base_style_sheets(const std::filesystem::path& path) {
    auto base = parse_sheet(get_base_style_sheet(), "hostui base styles");

    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) {
        text << file.rdbuf();
    }
    if (!file || file.bad()) {
        throw std::runtime_error("Unable to read the UI style sheet \"" + path.generic_string() + "\"");
    }
    base->merge(*parse_sheet(text.str(), utf8(path.filename())));

    set_base_style_sheet_container(std::move(base));
    uidoc::register_plugin(&base_rcss_plugin());
}

void start_ui(SDL_Window* window, rhi::RenderInterface* kit, rhi::RenderDevice* device) {
    // A second start replaces the state as a shut-down and a new start would.
    deinit_hook();
    {
        std::lock_guard lock(ui_mutex());
        detail::reset_frame();
        current_state = new UIState(window, kit, device);
    }
    hostinput::set_ui_link(&capture_link);
    load_base_style_sheets(get_asset_path("recomp.rcss"));
}

void deinit_hook() {
    if (get_ui_state() == nullptr) {
        return;
    }
    hostinput::set_ui_link(nullptr);
    set_message_presenter(nullptr);
    // An open picker's answer would reach menus that are gone.
    detail::forget_file_dialog();
    // The shown list never names a destroyed context's document.
    hide_all_contexts();
    destroy_all_contexts();
    std::lock_guard lock(ui_mutex());
    delete current_state.exchange(nullptr);
}

void fatal_ui_error(const std::string& what) {
    message_box(("The UI stopped on an error: " + what).c_str());
    osemu::fatal_exit("hostui/core/src/ui_startup", __LINE__, "fatal_ui_error", 1);
}

} // namespace hostui
