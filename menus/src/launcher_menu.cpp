/*
 * Builds the launcher screen and its column of buttons, and keeps the launcher's context, menu and
 * callbacks in one shared state object. init_launcher_menu creates the context and the menu, then
 * lets the registered init callback fill the menu or falls back to default options for the first
 * registered game. A click reaches GameOption::process_event, which runs the callback that
 * GameOptionsMenu attached: start the game, pick a ROM, open a config tab or quit. The init
 * callback has to be registered before init_launcher_menu runs, and forget_launcher clears it with
 * the rest.
 */
#include "menus/launcher_menu.h"

#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/menu_links.h"
#include "hostui/program_config.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "menus/config_modal.h"
#include "menus/game_mode_menu.h"
#include "menu_text.h"
#include "recomp/game.h"
#include "recomp/rom_store.h"
#include "recomp/start.h"
#include "recomp/version.h"

namespace hostui {

namespace {

struct LauncherState {
    ContextId context;
    LauncherMenu* menu = nullptr;
    std::function<void(LauncherMenu*)> init_callback;
    std::function<void(LauncherMenu*)> update_callback;
};

// The static is built on the first call, so a callback can be registered before init_launcher_menu
// has run.
LauncherState& state() {
    static LauncherState launcher;
    return launcher;
}

// The 0 asks for no events, so these boxes serve layout only.
Element* plain_div(ContextId context, Element* parent) {
    return context.create_element<Element>(parent, 0, "div", false);
}

} // namespace

LauncherMenu::LauncherMenu(ResourceId id, Element* parent, ContextId context)
    : Element(id, parent, 0, "div", false), context(context) {
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_background_color(ThemeColor::Background1);

    // Created before its siblings, which are positioned too, so the title, the options and the
    // version text are drawn over it.
    background = plain_div(context, this);
    background->set_position(Position::Absolute);
    background->set_top(0, Unit::Dp);
    background->set_left(0, Unit::Dp);
    background->set_height(100, Unit::Percent);
    background->set_width(100, Unit::Percent);

    title = plain_div(context, this);
    title->set_position(Position::Absolute);
    title->set_top(25, Unit::Percent);
    title->set_left(50, Unit::Percent);
    // Shifts the box back by half its own size, so the point at 50% across and 25% down is its
    // centre. A title 400 dp wide in a 1600 dp launcher starts at 800 - 200 = 600 dp.
    title->set_translate_2D(-50, -50, Unit::Percent);
    title->set_width_auto();
    title->set_height_auto();
    auto* name = context.create_element<Label>(title, programconfig::get_program_name(),
                                               TypographyPreset::HeadingLarge);
    name->set_color(ThemeColor::Primary);

    // The options menu is positioned against this box, so its percentages and margins count from
    // inside the 24 dp inset and not from the screen edge.
    menu_container = plain_div(context, this);
    menu_container->set_position(Position::Absolute);
    menu_container->set_inset(24, Unit::Dp);

    version_label = context.create_element<Label>(this, "v" + recomp::get_project_version().to_string(),
                                                  LabelStyle::Normal);
    version_label->set_position(Position::Absolute);
    version_label->set_bottom(4, Unit::Dp);
    version_label->set_left(4, Unit::Dp);
}

GameOptionsMenu* LauncherMenu::init_game_options_menu(std::string game_id, std::string mod_game_id,
                                                      std::string default_mode_name,
                                                      std::span<const std::uint8_t> default_mode_thumbnail,
                                                      GameOptionsMenuLayout layout) {
    // The container holds one options menu at a time, so an earlier one is taken out before its
    // replacement is created.
    if (game_options_menu != nullptr) {
        menu_container->remove_child(game_options_menu, false);
    }
    // mod_game_id is passed without a move because update_game_mod_id still needs it below; the
    // other two strings are not used again.
    game_options_menu = context.create_element<GameOptionsMenu>(menu_container, std::move(game_id), mod_game_id,
                                                                std::move(default_mode_name),
                                                                default_mode_thumbnail, layout);
    update_game_mod_id(mod_game_id);
    return game_options_menu;
}

void LauncherMenu::set_default_options() {
    // Only the first registered game gets the default options. With no game registered the
    // launcher stays without an options menu.
    const std::vector<const recomp::GameEntry*> games = recomp::registered_games();
    if (games.empty()) {
        return;
    }
    const recomp::GameEntry& game = *games.front();
    init_game_options_menu(game.game_id, game.mod_game_id, game.display_name, {}, GameOptionsMenuLayout::Center);
    update_game_mod_id(game.mod_game_id);
    game_options_menu->add_default_options();
}

// Takes the name label away too, as it is a child of the title box. Clearing the pointer makes a
// second call return at once.
void LauncherMenu::remove_default_title() {
    if (title == nullptr) {
        return;
    }
    remove_child(title, true);
    title = nullptr;
}

// rom_valid is read through this->game_id because the parameter of the same name has been moved
// from by then. The check is made once, here; afterwards rom_accepted is what turns the flag on.
GameOptionsMenu::GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
                                 std::string default_mode_name,
                                 std::span<const std::uint8_t> default_mode_thumbnail, GameOptionsMenuLayout layout)
    : Element(id, parent, 0, "div", false),
      game_id(std::move(game_id)),
      mod_game_id(std::move(mod_game_id)),
      default_mode_name(std::move(default_mode_name)),
      default_mode_thumbnail(default_mode_thumbnail),
      rom_valid(recomp::is_rom_valid(this->game_id)),
      layout(layout) {
    set_position(Position::Absolute);
    set_display(Display::Flex);
    // With an automatic height and a bottom offset in each layout, the column grows upwards as
    // options are added.
    set_height_auto();
    set_width(50, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(8, Unit::Dp);
    set_align_items(AlignItems::Center);
    set_as_navigation_container(NavigationType::Vertical);
    set_nav_wrapping(true);
    switch (layout) {
        case GameOptionsMenuLayout::Left:
            set_left(24, Unit::Dp);
            set_bottom(24, Unit::Dp);
            break;
        case GameOptionsMenuLayout::Center:
            set_left(50, Unit::Percent);
            set_bottom(25, Unit::Percent);
            // Centres the half-width column: in a 1552 dp container it is 776 dp wide, starts at
            // 776 and moves back 388, which leaves 388 dp on both sides.
            set_translate_2D(-50, 0, Unit::Percent);
            break;
        case GameOptionsMenuLayout::Right:
            set_right(24, Unit::Dp);
            set_bottom(24, Unit::Dp);
            break;
    }
}

// Options appear from top to bottom in the order they are added. The launcher context has to be
// open, since the element is created in the current context.
GameOption* GameOptionsMenu::add_option(const std::string& text, std::function<void()> callback) {
    auto* option = get_current_context().create_element<GameOption>(this, text, std::move(callback), layout);
    options.push_back(option);
    return option;
}

// One button serves both states: it is labelled by rom_valid now, but its callback tests rom_valid
// again at each click, so it starts the game once a ROM has been accepted without being replaced.
GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_text,
                                                              const std::string& start_text) {
    // The empty callback is a placeholder until set_callback below; a click calls it without
    // testing for empty.
    GameOption* option = add_option(rom_valid ? start_text : load_text, {});
    option->set_as_primary_focus(true);
    get_current_context().set_autofocus_element(option);
    // Kept so that rom_accepted can change the label from the load text later.
    this->start_text = start_text;
    option->set_callback([this] {
        if (rom_valid) {
            start_game_or_choose_mode();
            return;
        }
        // A refused ROM leaves the flag and the label alone, so the next click asks again. The
        // callback holds this menu's pointer, so the menu has to exist until the answer arrives.
        select_rom([this](bool accepted) {
            if (accepted) rom_accepted();
        });
    });
    start_option = option;
    return option;
}

void GameOptionsMenu::rom_accepted() {
    rom_valid = true;
    if (start_option != nullptr) {
        // The answer may arrive when the launcher context is not the open one, so it is opened for
        // the label change.
        const ContextOpenScope open(get_launcher_context());
        start_option->set_title(start_text);
    }
}

GameOption* GameOptionsMenu::add_config_tab_option(const std::string& text, const char* tab) {
    // The lambda keeps the tab pointer and not a copy of the text, so the name has to outlive the
    // option. The callers here pass string literals, or null for the first tab.
    return add_option(text, [this, tab] {
        update_game_mod_id(mod_game_id);
        if (tab != nullptr) {
            config::select_tab(tab);
        } else {
            config::select_first_tab();
        }
        // Hiding comes before opening, so that the config menu is not among the contexts being
        // hidden.
        hide_all_contexts();
        config::open();
    });
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_config_tab_option(text, "controls");
}

// The settings begin at the first tab, whichever tabs the program puts
// before the general one.
GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    return add_config_tab_option(text, nullptr);
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) { return add_config_tab_option(text, "mods"); }

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) { return add_option(text, recomp::quit); }

// The start option comes first and also takes the initial focus.
void GameOptionsMenu::add_default_options() {
    add_start_game_or_load_rom_option("Load ROM", "Start Game");
    add_setup_controls_option("Controls");
    add_settings_option("Settings");
    add_mods_option("Mods");
    add_exit_option("Exit");
}

GameOption::GameOption(ResourceId id, Element* parent, const std::string& title, std::function<void()> callback,
                       GameOptionsMenuLayout align)
    : Element(id, parent, Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable), "button",
              false),
      title(title),
      callback(std::move(callback)) {
    set_opacity(1);
    set_cursor(Cursor::Pointer);
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    switch (align) {
        case GameOptionsMenuLayout::Left: set_justify_content(JustifyContent::FlexStart); break;
        case GameOptionsMenuLayout::Center: set_justify_content(JustifyContent::Center); break;
        case GameOptionsMenuLayout::Right: set_justify_content(JustifyContent::FlexEnd); break;
    }
    set_height_auto();

    disabled_style.set_tab_index(TabIndex::None);
    disabled_style.set_cursor(Cursor::None);

    label = get_current_context().create_element<Label>(this, title, TypographyPreset::LabelLarge);

    set_width(100, Unit::Percent);
    set_padding(16, Unit::Dp);
    set_border_radius(theme_border_radius_small, Unit::Dp);
    set_background_color(ThemeColor::Transparent);
    set_color(ThemeColor::TextDim);

    for (Style* active : {&hover_style, &focus_style}) {
        active->set_background_color(ThemeColor::Elevated);
        active->set_color(ThemeColor::TextActive);
    }
    // An option disabled while the pointer is over it keeps its hover style, because the Enable
    // event changes only the disabled one. The combined style keeps such an option dimmed.
    for (Style* disabled : {&disabled_style, &hover_disabled_style}) {
        disabled->set_opacity(0.5f);
        disabled->set_background_color(ThemeColor::Transparent);
    }
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, {"hover", "disabled"});
}

void GameOption::set_title(const std::string& new_title) {
    title = new_title;
    label->set_text(title);
}

void GameOption::set_callback(std::function<void()> new_callback) { callback = std::move(new_callback); }

// Turns events into style changes and runs the callback on a click. The callback must not be empty
// when an enabled option is clicked, or std::function throws.
void GameOption::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            if (is_enabled()) callback();
            break;
        case EventType::Focus: {
            const bool gained = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", gained);
            // Queues the first pulse step. pulse_focused_text queues the following ones and stops
            // once the focus style is off, so the style has to be set before this.
            if (gained) queue_update();
            break;
        }
        case EventType::Hover:
            // Hover is switched on only for an enabled option, but it can be switched off in
            // either state.
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_style_enabled("disabled", !enabled);
            set_cursor(enabled ? Cursor::Pointer : Cursor::None);
            set_focusable(enabled);
            break;
        }
        case EventType::Update: pulse_focused_text(*this, focus_style); break;
        default: break;
    }
}

// Takes effect at the next init_launcher_menu. Registering an empty function brings the default
// options back.
void register_launcher_init_callback(std::function<void(LauncherMenu*)> callback) {
    state().init_callback = std::move(callback);
}

void register_launcher_update_callback(std::function<void(LauncherMenu*)> callback) {
    state().update_callback = std::move(callback);
}

// The context stays open while the menu is filled, because add_option creates elements in the
// current context. The menu pointer is stored first, so get_launcher_menu already works inside the
// init callback.
void init_launcher_menu() {
    LauncherState& launcher = state();
    launcher.context = create_context();
    launcher.context.open();
    launcher.menu = launcher.context.create_element<LauncherMenu>(launcher.context.get_root_element(),
                                                                  launcher.context);
    if (launcher.init_callback) {
        launcher.init_callback(launcher.menu);
    } else {
        launcher.menu->set_default_options();
    }
    launcher.context.close();
}

// Needs init_launcher_menu to have run, since it opens the stored context and passes the stored
// menu on.
void update_launcher_menu() {
    LauncherState& launcher = state();
    const ContextOpenScope open(launcher.context);
    if (launcher.update_callback) {
        launcher.update_callback(launcher.menu);
    }
}

ContextId get_launcher_context() { return state().context; }

LauncherMenu* get_launcher_menu() { return state().menu; }

void install_launcher_links() {
    MenuLinks& links = menu_links();
    links.init_launcher_menu = init_launcher_menu;
    links.get_launcher_context = get_launcher_context;
    links.update_launcher_menu = update_launcher_menu;
}

// Drops both callbacks along with the context and menu, so they have to be registered again before
// another init_launcher_menu.
void forget_launcher() {
    state() = LauncherState{};
    update_game_mod_id("");
}

} // namespace hostui
