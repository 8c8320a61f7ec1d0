// What lies behind the launcher's start option: the cartridge chooser, the
// start path and the game-mode menu.
#include "menus/game_mode_menu.h"

#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_box.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "menus/launcher_menu.h"
#include "menu_text.h"
#include "plain_div.h"
#include "recomp/mods.h"
#include "recomp/rom_store.h"
#include "recomp/start.h"

namespace hostui {

namespace {

// An empty mode_id stands for the game's own mode.
void start_game_and_hide(const std::string& game_id, const std::string& mode_id) {
    recomp::start_game(game_id, mode_id);
    hide_all_contexts();
}

// A static inside a function is built at its first use, so a selector can be set at any point of
// startup. It stays empty until set_cartridge_selector fills it.
CartridgeSelector& cartridge_selector() {
    static CartridgeSelector selector;
    return selector;
}

// A selector that was set takes over entirely. Otherwise the result of recomp::select_rom becomes
// the code, with no note; code 0 is what GameOptionsMenu::select_rom takes as accepted.
CartridgeChoice select_cartridge(const std::filesystem::path& file, const std::string& game_id) {
    if (cartridge_selector()) return cartridge_selector()(file, game_id);
    return {static_cast<std::uint32_t>(recomp::select_rom(file, game_id)), {}};
}

void return_to_options() {
    if (LauncherMenu* launcher = get_launcher_menu()) {
        launcher->show_game_options_menu();
    }
}

} // namespace

// Codes 1 and 2 cover several causes, so the file is looked at again to name the likeliest one. A
// code without a sentence, such as 4, gives an empty string, and the caller then shows only the
// selector's note, if there is one.
std::string cartridge_refusal_message(std::uint32_t code, const std::filesystem::path& path,
                                      const std::string& game) {
    switch (code) {
        case 1: {
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(path, error);
            // The type is tested before the error code, because a missing file may set the error
            // as well.
            if (status.type() == std::filesystem::file_type::not_found) return "There is no file at this path.";
            if (status.type() == std::filesystem::file_type::directory) return "This is a folder, not a ROM file.";
            // The order matters: file_size overwrites the error, and the last test reads it
            // afterwards. A size that could not be read is therefore not taken for an empty file
            // but falls through to the message about permissions.
            if (!error && std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) == 0 &&
                !error) {
                return "This file is empty.";
            }
            return "This file cannot be read (look at its permissions).";
        }
        case 2: {
            std::error_code error;
            // On failure file_size returns the largest value its type holds, which would pass as
            // too large; the error test after it rules that out. A file of exactly the maximum
            // size gets the header message instead.
            if (std::filesystem::file_size(path, error) > recomp::max_rom_file_size && !error) {
                return "This file is larger than any N64 ROM.";
            }
            return "This is not an N64 ROM: it does not start with a ROM header in any byte order.";
        }
        case 3: return "This is an N64 ROM of another game, not " + game + ".";
        case 5:
            return "This is " + game + ", but neither the US (NTSC-U) release nor a hack of it that keeps the "
                   "game's code.";
        case 6: return "This ROM could not be kept in the data folder.";
        default: return {};
    }
}

// Replaces any earlier selector; passing an empty one brings back recomp::select_rom.
void set_cartridge_selector(CartridgeSelector selector) {
    cartridge_selector() = std::move(selector);
}

std::string cartridge_without_picker_text() {
    return "Without one, start the program once with --rom <path of the ROM file>: the ROM is kept for later "
           "starts.";
}

// Each way through the dialog's callback calls on_done once: true for an accepted ROM, false for a
// cancelled dialog or a refused file. The callback reads this menu's game_id and
// default_mode_name, so the menu must still exist when the dialog is answered.
void GameOptionsMenu::select_rom(std::function<void(bool)> on_done) {
    open_file_dialog([this, on_done = std::move(on_done)](bool chosen, const std::filesystem::path& path) {
        if (!chosen) {
            on_done(false);
            return;
        }
        const CartridgeChoice choice = select_cartridge(path, game_id);
        if (choice.code == 0) {
            // An accepted ROM can still come with a note, which is shown before the caller goes
            // on.
            if (!choice.note.empty()) notice_box(choice.note.c_str());
            on_done(true);
            return;
        }
        std::string message = cartridge_refusal_message(choice.code, path, default_mode_name);
        // The note follows the refusal after a space, or stands alone if the code has no sentence.
        // If both are empty no message appears, but on_done still reports false.
        if (!choice.note.empty()) message += (message.empty() ? "" : " ") + choice.note;
        if (!message.empty()) {
            show_message(message);
        }
        on_done(false);
    }, cartridge_without_picker_text());
}

void GameOptionsMenu::start_game_or_choose_mode() {
    update_game_mod_id(mod_game_id);
    // The menu is only worth showing if there is something to choose: with no custom mode the game
    // starts at once in its own mode. The menu itself gets no mod id from here; it asks
    // get_game_mod_id() when it builds its list.
    if (recomp::mods::num_custom_game_modes(mod_game_id, false) > 0) {
        get_launcher_menu()->show_game_mode_menu(game_id, default_mode_name, default_mode_thumbnail);
    } else {
        start_game_and_hide(game_id, "");
    }
}

// The menu is created at the first call and reused later, with open_for replacing its contents.
// The thumbnail is a view, not a copy, so its bytes must stay valid until the menu builds its
// options in a later update.
void LauncherMenu::show_game_mode_menu(std::string game_id, std::string default_mode_name,
                                       std::span<const std::uint8_t> default_mode_thumbnail) {
    if (game_options_menu != nullptr) {
        game_options_menu->hide();
    }
    if (game_mode_menu == nullptr) {
        game_mode_menu = get_current_context().create_element<GameModeMenu>(this);
    }
    game_mode_menu->open_for(std::move(game_id), std::move(default_mode_name), default_mode_thumbnail);
}

// Both going back and choosing a mode end up here. The mode pictures are released as soon as their
// menu is hidden; open_for schedules a rebuild that queues them again. The start option can take
// focus only after its menu is shown.
void LauncherMenu::show_game_options_menu() {
    if (game_mode_menu != nullptr) {
        game_mode_menu->hide();
        game_mode_menu->release_pictures();
    }
    if (game_options_menu != nullptr) {
        game_options_menu->show();
        if (GameOption* start = game_options_menu->get_start_option()) {
            start->focus();
        }
    }
}

GameModeMenu::GameModeMenu(ResourceId id, Element* parent)
    : Element(id, parent, Events(EventType::MenuAction), "div", false) {
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0, Unit::Dp);
    set_top(0, Unit::Dp);
    set_height(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_background_color(ThemeColor::ModalOverlay);

    const ContextId ui = get_current_context();
    content = make_div(this);
    content->set_position(Position::Relative);
    content->set_height_auto();
    content->set_width(100, Unit::Percent);
    content->set_max_width(1376, Unit::Dp);
    content->set_as_navigation_container(NavigationType::Vertical);

    Element* header = make_div(content);
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(112, Unit::Dp);
    header->set_width(100, Unit::Percent);
    header->set_gap(16, Unit::Dp);
    ui.create_element<Label>(header, "Select Game Mode", TypographyPreset::HeadingSmall);

    Element* scroll = make_div(content);
    scroll->set_position(Position::Relative);
    scroll->set_height_auto();
    // Limits the list so that header and footer stay in view. Options are 136 dp high, so 612 dp
    // shows four and a half of them, and the cut one hints that the list scrolls.
    scroll->set_max_height(612, Unit::Dp);
    scroll->set_width(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);

    // The options get a container of their own, so open_for can clear all its children without
    // touching the header, the footer or the scroll box.
    list = make_div(scroll);
    list->set_position(Position::Relative);
    list->set_height_auto();
    list->set_width(100, Unit::Percent);
    list->set_as_navigation_container(NavigationType::Vertical);

    Element* footer = make_div(content);
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(112, Unit::Dp);
    footer->set_width(100, Unit::Percent);
    footer->set_as_navigation_container(NavigationType::Horizontal);

    Element* footer_left = make_div(footer);
    footer_left->set_flex(1, 1);
    footer_left->set_flex_basis_auto();
    footer_left->set_display(Display::Flex);
    footer_left->set_flex_direction(FlexDirection::Row);
    footer_left->set_justify_content(JustifyContent::FlexStart);
    footer_left->set_align_items(AlignItems::Center);

    auto* back = ui.create_element<Button>(footer_left, "Go back", ButtonStyle::ElevatedFlat, 48);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    back->add_pressed_callback(return_to_options);
}

// The pictures are registered by name and not owned by the elements that show them, so removing
// the elements would not release them.
GameModeMenu::~GameModeMenu() { release_pictures(); }

// Only stores the request and empties the list; the options are made at the next update, in
// process_event.
void GameModeMenu::open_for(std::string game, std::string mode_name, std::span<const std::uint8_t> thumbnail) {
    game_id = std::move(game);
    default_mode_name = std::move(mode_name);
    default_mode_thumbnail = thumbnail;
    show();
    list->clear_children();
    // These are plain pointers to the children just cleared, so both lists must be emptied
    // together.
    options.clear();
    rebuild_pending = true;
    queue_update();
}

// Clearing the names makes a second call do nothing, so leaving the menu, rebuilding it and
// destroying it can each call this without checking.
void GameModeMenu::release_pictures() {
    for (const std::string& name : picture_names) {
        release_image(name);
    }
    picture_names.clear();
}

// Copies the bytes, so the caller's buffer may go away after the call. Without bytes nothing is
// queued or remembered, but the name is still returned as the option's image source.
std::string GameModeMenu::picture(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) {
        queue_image_from_bytes(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        picture_names.insert(name);
    }
    return name;
}

void GameModeMenu::make_options() {
    // Must come before the new pictures are queued: they reuse the same names, and a later release
    // would drop them too.
    release_pictures();
    const ContextId ui = get_current_context();
    auto choose = [this](const std::string& mode) {
        selected_mode = mode;
        // The menu may be rebuilt from here on; keep what the start needs.
        const std::string game = game_id;
        // Leaves the launcher on its options instead of this menu before the start hides
        // everything.
        return_to_options();
        start_game_and_hide(game, selected_mode);
    };

    selected_mode.clear();
    const std::string latest = recomp::mods::get_latest_game_mode();
    // The game's own mode comes first and is there whatever the mods are. Its empty id matches the
    // selected_mode just cleared.
    GameModeOption* own = ui.create_element<GameModeOption>(
        list, choose, "", default_mode_name, picture("?/game/" + game_id + "/thumb", default_mode_thumbnail));
    options.push_back(own);

    bool latest_found = false;
    for (const recomp::mods::ModDetails& mod : recomp::mods::get_mod_details(get_game_mod_id())) {
        // Lists only mods that bring a game mode and are enabled, either by the player or
        // automatically.
        if (!mod.custom_gamemode ||
            !(recomp::mods::is_mod_enabled(mod.mod_id) || recomp::mods::is_mod_auto_enabled(mod.mod_id))) {
            continue;
        }
        const std::vector<char> bytes = recomp::mods::get_mod_thumbnail(mod.mod_id);
        // Only reinterprets the bytes, which live until the end of this pass; picture() copies
        // them in time.
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        GameModeOption* entry = ui.create_element<GameModeOption>(list, choose, mod.mod_id, mod.display_name,
                                                                  picture("?/mods/" + mod.mod_id + "/thumb", view));
        options.push_back(entry);
        if (!latest.empty() && mod.mod_id == latest) {
            latest_found = true;
            // Has to be set before focus(), because the option's Focus handling reads it to choose
            // between a jump and an animated scroll.
            entry->set_instant_scroll();
            entry->focus();
        }
    }
    // The latest mode counts only if it was listed above. If its mod has since been disabled or
    // removed, selected_mode stays empty and the game's own mode gets the focus.
    if (latest_found) {
        selected_mode = latest;
    } else {
        own->set_instant_scroll();
        own->focus();
    }
}

void GameModeMenu::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Update:
            // The build and the scroll are spread over three updates. The first makes the options
            // and sets the countdown to 2, the second lowers it to 1 and asks for another, and the
            // third reaches 0 and scrolls to the selected option.
            if (rebuild_pending) {
                make_options();
                rebuild_pending = false;
                scroll_countdown = 2;
                queue_update();
            } else if (scroll_countdown > 0) {
                if (--scroll_countdown > 0) {
                    queue_update();
                    break;
                }
                for (GameModeOption* option : options) {
                    // An empty selected_mode finds the game's own option, whose id is empty too.
                    if (option->get_mode_id() == selected_mode) {
                        option->scroll_into_view(false);
                        break;
                    }
                }
            }
            break;
        case EventType::MenuAction: {
            const MenuAction action = std::get<EventMenuAction>(event.payload).action;
            if (action == MenuAction::Back || action == MenuAction::Toggle) {
                return_to_options();
            }
            break;
        }
        default: break;
    }
}

// The parameters hide the members of the same name inside the body. The callback has been moved
// from by then, so the body must not use it.
GameModeOption::GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> callback,
                               const std::string& mode_id, const std::string& name, const std::string& image_src)
    : Element(id, parent, Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Update), "div",
              false),
      mode_id(mode_id),
      callback(std::move(callback)) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height(136, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text);
    set_focusable(true);
    set_tab_index(TabIndex::Auto);

    hover_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_color(ThemeColor::SecondaryA80);

    const ContextId ui = get_current_context();
    image = ui.create_element<Image>(this, image_src);
    // The picture fills the height left inside the option: 136 less 8 of padding on either side is
    // 120. The minimum sizes keep a long name from squeezing it.
    image->set_width(120, Unit::Dp);
    image->set_height(120, Unit::Dp);
    image->set_min_width(120, Unit::Dp);
    image->set_min_height(120, Unit::Dp);

    text_box = make_div(this);
    text_box->set_display(Display::Flex);
    text_box->set_flex_direction(FlexDirection::Column);
    text_box->set_justify_content(JustifyContent::Center);
    text_box->set_align_items(AlignItems::FlexStart);
    text_box->set_width_auto();
    text_box->set_margin_left(16, Unit::Dp);
    text_box->set_padding_top(8, Unit::Dp);
    text_box->set_padding_bottom(8, Unit::Dp);
    text_box->set_height(120, Unit::Dp);
    text_box->set_max_height(120, Unit::Dp);
    text_box->set_overflow_y(Overflow::Hidden);
    label = ui.create_element<Label>(text_box, name, TypographyPreset::HeadingMedium);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
}

void GameModeOption::process_event(const Event& event) {
    switch (event.type) {
        // The option does not know what choosing means; it passes its id to the callback
        // make_options gave it.
        case EventType::Click: callback(mode_id); break;
        case EventType::Focus:
            set_style_enabled("focus", std::get<EventFocus>(event.payload).active);
            // The instant jump serves one Focus event only: the flag is dropped right after, so
            // later moves through the list scroll smoothly. The queued update then lets
            // pulse_focused_text act on the new focus state.
            scroll_into_view(!instant_scroll);
            instant_scroll = false;
            queue_update();
            break;
        case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.payload).active); break;
        case EventType::Update: pulse_focused_text(*this, focus_style); break;
        default: break;
    }
}

} // namespace hostui
