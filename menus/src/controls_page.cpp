/*
 * Shows the controls tab, either as player cards in multiplayer or as the binding rows of one
 * profile with a description of the chosen input beside them. Callbacks that switch between the
 * views set flags and call `queue_render`; the next Update event rebuilds the page, so no element
 * is removed while its own callback runs. Edits to bindings go to hostinput by `profile_index`,
 * and `update_control_mappings` then refreshes the existing rows without a rebuild. Capturing a
 * binding takes time, so it is started in one place and its end is polled for on each update.
 */
#include "menus/controls_page.h"

#include <algorithm>
#include <map>

#include "hostinput/binding_capture.h"
#include "hostinput/devices.h"
#include "hostinput/game_input_texts.h"
#include "hostinput/player_assignment.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/pill_buttons.h"
#include "hostui/toggle.h"
#include "menus/assign_players_modal.h"
#include "menus/config_modal.h"
#include "menus/player_card.h"
#include "menu_text.h"
#include "plain_div.h"

namespace hostui {

namespace {

using hostinput::GameInput;
using hostinput::InputDevice;

// The assignment status of a player without a device. Other statuses are cast to `InputDevice`, so
// this one has to be ruled out before the cast.
constexpr int status_none = 2;
constexpr int cards_per_row = 4;
constexpr float card_width = 256;

ConfigPageControls* live_page = nullptr;

} // namespace

ConfigPageControls* get_live_controls_page() { return live_page; }

ConfigPageControls::ConfigPageControls(ResourceId id, Element* parent) : ConfigPage(id, parent, 0) {
    // The positions matter: section 0 holds the game's inputs and section 1 the menu-only ones,
    // and later code picks them by index.
    sections = {{"", {}}, {"Menu Inputs", {}}};
    live_page = this;
    multiplayer = !hostinput::is_single_player_mode();
    number_of_players = multiplayer ? hostinput::get_num_players() : 1;
    // A single player has no cards to choose from, so the page starts in the mappings at once and
    // stays there.
    editing = !multiplayer;
    // With no controller there is only the keyboard's profile to change.
    keyboard_selected = !hostinput::is_any_controller_open();
    set_as_navigation_container(NavigationType::Vertical);
    name = "ConfigPageControls";
    render();
    // The page polls the capture and its render requests on every update.
    queue_update();
}

ConfigPageControls::~ConfigPageControls() {
    // A newer page may have been built before this one is destroyed, and its pointer must not be
    // cleared.
    if (live_page == this) live_page = nullptr;
}

// Counts requests without rendering. Three calls before the next update leave the counter three
// ahead, and `process_event` answers them with one render.
void ConfigPageControls::queue_render() { renders_requested++; }

void ConfigPageControls::render() {
    render_header();
    render_body();
    render_footer();
}

// Unlike the body and the footer, the header's elements are made once, on first need, and then
// shown or hidden. Their pointers therefore stay usable across renders, and their callbacks are
// added only once.
void ConfigPageControls::render_header() {
    if (!multiplayer) {
        hide_header();
        return;
    }
    ConfigHeaderFooter* header = show_header();
    header->set_as_navigation_container(NavigationType::Horizontal);
    const ContextId ui = get_current_context();
    if (editing) {
        const std::string text = "Editing: " + hostinput::get_profile_name(profile_index);
        if (editing_label == nullptr) {
            // The last text is remembered, so the label is set again only when another profile, or
            // a new name, is shown.
            editing_label = ui.create_element<Label>(header->get_left(), text, LabelStyle::Large);
        } else if (text != editing_label_text) {
            editing_label->set_text(text);
        }
        editing_label_text = text;
        editing_label->show();
        if (go_back_button == nullptr) {
            go_back_button = ui.create_element<Button>(header->get_right(), "Go back", ButtonStyle::Elevated, 72);
            go_back_button->add_pressed_callback([this] {
                editing = false;
                // Makes the next render put the focus back on the card of the player whose profile
                // was edited.
                focus_player_card = true;
                queue_render();
            });
            go_back_button->set_as_primary_focus(true);
        }
        go_back_button->show();
        if (assign_players_button != nullptr) assign_players_button->hide();
        return;
    }
    if (editing_label != nullptr) editing_label->hide();
    if (assign_players_button == nullptr) {
        assign_players_button =
            ui.create_element<Button>(header->get_right(), "Assign players", ButtonStyle::Primary, 72);
        assign_players_button->name = "AssignPlayersButton";
        assign_players_button->add_pressed_callback([] {
            // A completed assignment is kept, and the modal just opens on it. Otherwise assignment
            // starts before the modal opens.
            if (!hostinput::is_player_assignment_complete()) hostinput::start_player_assignment();
            open_assign_players_modal();
        });
        assign_players_button->set_as_primary_focus(true);
    }
    if (go_back_button != nullptr) go_back_button->hide();
    assign_players_button->show();
}

void ConfigPageControls::render_body() {
    Element* right = get_body()->get_right();
    if (is_showing_mappings()) {
        right->set_display(Display::Flex);
        render_body_mappings();
    } else {
        right->set_display(Display::None);
        render_body_players();
    }
}

void ConfigPageControls::render_body_players() {
    ConfigBody* body = get_body();
    body->set_as_navigation_container(NavigationType::Horizontal);
    body->set_max_height(100, Unit::Percent);

    Element* column = body->get_left();
    // The cards are children of this column, so the list of pointers to them is emptied along with
    // it.
    column->clear_children();
    player_cards.clear();
    column->set_display(Display::Block);
    column->set_padding_top(0, Unit::Dp);
    column->set_padding_bottom(0, Unit::Dp);
    column->set_padding_left(64, Unit::Dp);
    column->set_padding_right(64, Unit::Dp);
    column->set_as_navigation_container(NavigationType::Grid);
    column->set_position(Position::Relative);
    column->set_height_auto();
    column->set_max_height(100, Unit::Percent);
    column->set_overflow_y(Overflow::Auto);

    const ContextId ui = get_current_context();
    const int n = int(number_of_players);
    Element* row = nullptr;
    // Lays the cards out four to a row. Six players give a row with cards 0 to 3, then one with
    // cards 4 and 5 and two fillers; three players give a single row of three cards without a
    // filler.
    for (int start = 0; start < n; start += cards_per_row) {
        row = make_div(column);
        row->set_as_navigation_container(NavigationType::GridRow);
        row->set_display(Display::Flex);
        row->set_flex_direction(FlexDirection::Row);
        row->set_justify_content(JustifyContent::Center);
        row->set_align_items(AlignItems::Center);
        row->set_width(100, Unit::Percent);
        row->set_height_auto();
        row->set_gap(64, Unit::Dp);
        // Draws the next row up by 64 dp. The last row has none below it, so its margin is set
        // back to 0 after the loop.
        row->set_margin_bottom(-64, Unit::Dp);
        for (int i = start; i < start + cards_per_row; i++) {
            if (i >= n) {
                // Beyond four players, fillers keep the last row's cards in
                // the columns above; up to four the row simply ends.
                if (n <= cards_per_row) break;
                make_div(row)->set_width(card_width, Unit::Dp);
                continue;
            }
            auto* card = ui.create_element<PlayerCard>(row, i, false);
            card->on_profile_changed = [this](int player, int profile) { on_player_profile_selected(player, profile); };
            card->on_edit_profile = [this](int player) { on_edit_player(player); };
            if (i == 0) card->set_as_primary_focus(true);
            player_cards.push_back(card);
        }
    }
    // `row` is the last row made, or null when there are no players.
    if (row != nullptr) row->set_margin_bottom(0, Unit::Dp);

    if (focus_player_card) {
        // Dropped before the range check, so a request that no card can meet does not move the
        // focus on some later render.
        focus_player_card = false;
        if (selected_player >= 0 && selected_player < int(player_cards.size())) {
            player_cards[selected_player]->request_edit_profile_focus();
        }
    }
}

void ConfigPageControls::render_body_mappings() {
    get_body()->set_as_navigation_container(NavigationType::Horizontal);
    render_control_mappings();

    Element* right = get_body()->get_right();
    // The rows on the left are made first and the paragraph after them, anew on each render. It
    // starts empty until an input reports itself through `show_input_description`.
    right->clear_children();
    description = get_current_context().create_element<Element>(right, 0, "p", true);
    style_menu_name(description, 21);
    description->set_line_height(30, Unit::Dp);
    description->set_text("");
}

void ConfigPageControls::render_control_mappings() {
    Element* column = get_body()->get_left();
    column->clear_children();
    column->set_display(Display::Block);
    column->set_padding(0, Unit::Dp);
    column->set_as_navigation_container(NavigationType::Vertical);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);
    column->set_max_height(100, Unit::Percent);
    column->set_overflow_y(Overflow::Auto);

    Element* scroller = make_div(column);
    scroller->set_display(Display::Block);
    scroller->set_width(100, Unit::Percent);
    scroller->set_max_height(100, Unit::Percent);
    scroller->set_overflow_y(Overflow::Scroll);
    scroller->set_as_navigation_container(NavigationType::Grid);
    scroller->set_padding_left(8, Unit::Dp);
    scroller->set_padding_right(8, Unit::Dp);
    scroller->name = "Mappings Scroll Container";

    input_rows.clear();
    // The sections are refilled before the rows are made, so inputs enabled or disabled since the
    // last render are picked up. Rows and bindings must come from the same fill.
    update_game_input_sections();
    update_single_player_profile();
    row_wrappers.clear();

    const ContextId ui = get_current_context();
    for (std::size_t s = 0; s < sections.size(); s++) {
        const GameInputSection& section = sections[s];
        // An empty section gets no wrapper, so a position in `row_wrappers` need not match one in
        // `sections`. Later code asks the wrapper itself whether it is the menu section.
        if (section.inputs.empty()) continue;
        const bool menu_section = s == 1;
        auto* wrapper = ui.create_element<GameInputRowsWrapper>(scroller, section.title, menu_section);
        row_wrappers.push_back(wrapper);
        for (const GameInputContext& context : section.inputs) {
            // The first callback captures the input by value: `context` refers into `sections`,
            // whose lists are cleared on the next render.
            auto* row = ui.create_element<GameInputRow>(
                wrapper, context, [this, input = context.input] { show_input_description(input); },
                [this](GameInput input, int slot) { on_bind_input(input, slot); },
                [this](GameInput input, bool reset) { on_clear_input(input, reset); });
            row->set_as_navigation_container(NavigationType::GridRow);
            input_rows.push_back(row);
        }
    }
    // The rows were made without their bindings; this fills them in and marks duplicates.
    update_control_mappings();

    // Set when a player's profile is opened for editing. With no rows to focus, the request stays
    // for a later render.
    if (focus_first_mapping && !input_rows.empty()) {
        input_rows.front()->get_binding_buttons().front()->focus();
        focus_first_mapping = false;
    }
}

// Empties the lists but keeps the titles, then deals out each input that is not disabled:
// menu-only ones to section 1, the others to section 0.
void ConfigPageControls::update_game_input_sections() {
    for (GameInputSection& section : sections) section.inputs.clear();
    for (int i = 0; i < hostinput::kGameInputCount; i++) {
        if (hostinput::is_game_input_disabled(i)) continue;
        const auto input = GameInput(i);
        sections[hostinput::is_menu_only_input(input) ? 1 : 0].inputs.push_back(
            {hostinput::get_game_input_display_name(i), hostinput::get_game_input_description(i), input,
             hostinput::is_optional_input(input)});
    }
}

void ConfigPageControls::update_single_player_profile() {
    // In multiplayer `on_edit_player` has chosen the profile, and it must not be replaced here.
    if (multiplayer) return;
    profile_index = keyboard_selected ? hostinput::get_sp_keyboard_profile_index()
                                      : hostinput::get_sp_controller_profile_index();
}

// Gives 0 for a controller and 1 for the keyboard, the numbering that the casts to `InputDevice`
// rely on. In multiplayer it is read from the edited player's assignment at each call, so it
// follows a change of device.
int ConfigPageControls::get_device_kind() const {
    if (multiplayer) return hostinput::get_player_assignment_status(selected_player, false);
    return keyboard_selected ? 1 : 0;
}

void ConfigPageControls::update_control_mappings() {
    if (!multiplayer) {
        // A single player is always player 0. The profile is read again because the device toggle
        // may have switched between the keyboard's and the controller's.
        selected_player = 0;
        update_single_player_profile();
    } else if (!editing) {
        // With the cards on show the rows have been cleared from the column, while `input_rows`
        // and `row_wrappers` still hold the old pointers. Returning here keeps them from being
        // used.
        return;
    }

    // The menu inputs are of no use to a keyboard player.
    for (GameInputRowsWrapper* wrapper : row_wrappers) {
        wrapper->set_margin_top(0, Unit::Dp);
        wrapper->set_margin_bottom(0, Unit::Dp);
        if (wrapper->is_menu_section()) {
            if (get_device_kind() == 1) {
                wrapper->hide();
            } else {
                wrapper->show();
            }
            // The menu section is made last, so no wrapper after it misses having its margins
            // reset.
            break;
        }
    }
    // The outer margins belong to the wrappers that are visible. When the menu section is hidden,
    // the game section is both first and last and gets 8 dp above and below.
    GameInputRowsWrapper* first_shown = nullptr;
    GameInputRowsWrapper* last_shown = nullptr;
    for (GameInputRowsWrapper* wrapper : row_wrappers) {
        if (wrapper->get_display() == Display::None) continue;
        if (first_shown == nullptr) first_shown = wrapper;
        last_shown = wrapper;
    }
    if (first_shown != nullptr) first_shown->set_margin_top(8, Unit::Dp);
    if (last_shown != nullptr) last_shown->set_margin_bottom(8, Unit::Dp);

    std::map<GameInput, std::vector<hostinput::InputField>> shown;
    for (const GameInputSection& section : sections) {
        for (const GameInputContext& context : section.inputs) {
            std::vector<hostinput::InputField>& fields = shown[context.input];
            fields.clear();
            // Empty slots are stored too, so the position in the list is the slot number. The
            // duplicate marks rely on that.
            for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
                fields.push_back(hostinput::get_binding(profile_index, context.input, slot));
            }
        }
    }
    // Rows and map come from the same sections: a missing entry is a bug,
    // and `at` reports it.
    for (GameInputRow* row : input_rows) row->update_bindings(shown.at(row->get_input()));
    mark_duplicate_bindings(shown);
}

// A binding two inputs of one section share does both when pressed, which
// is seldom meant: both rows say so. The menu's inputs are a section of
// their own, as they only act while a menu is open.
void ConfigPageControls::mark_duplicate_bindings(const std::map<GameInput, std::vector<hostinput::InputField>>& shown) {
    // Compares each row with the other inputs of its section. If a row holds X and Y and another
    // input holds Y and nothing, the row's slots become false and true and the other's name is
    // listed once. The other row gets its own mark when its turn comes.
    for (GameInputRow* row : input_rows) {
        const std::vector<hostinput::InputField>& mine = shown.at(row->get_input());
        std::vector<bool> slots(mine.size(), false);
        std::vector<std::string> others;
        for (const GameInputSection& section : sections) {
            const bool in_section = std::any_of(section.inputs.begin(), section.inputs.end(),
                                                [&](const GameInputContext& c) { return c.input == row->get_input(); });
            if (!in_section) continue;
            for (const GameInputContext& other : section.inputs) {
                if (other.input == row->get_input()) continue;
                bool shared = false;
                for (const hostinput::InputField& field : shown.at(other.input)) {
                    // Unbound slots are equal to each other, and without this check two inputs
                    // with a free slot would count as duplicates.
                    if (field.input_type == hostinput::InputType::None) continue;
                    for (std::size_t slot = 0; slot < mine.size(); slot++) {
                        // Marks the slot and the pair in one go, and keeps looking, since the same
                        // binding may sit in more than one slot of this row.
                        if (mine[slot] == field) slots[slot] = shared = true;
                    }
                }
                if (shared) others.push_back(other.name);
            }
        }
        // Called also when nothing is shared, so that marks from an earlier state are cleared.
        row->set_duplicates(slots, others);
    }
}

// Only starts the capture; the rows are refreshed by `process_event` once it has ended. Whether
// the input belongs to the menu is noted now, as the input itself is not kept.
void ConfigPageControls::on_bind_input(GameInput input, int slot) {
    hostinput::start_binding_capture(selected_player, input, slot, InputDevice(get_device_kind()));
    awaiting_binding = true;
    binding_is_menu_input = hostinput::is_menu_only_input(input);
}

// A reset needs the device to know which defaults to restore, while clearing takes no slot and so
// concerns the input as a whole. Both are done at once, so the rows can be refreshed here without
// waiting.
void ConfigPageControls::on_clear_input(GameInput input, bool reset) {
    if (reset) {
        hostinput::reset_input_to_default(profile_index, InputDevice(get_device_kind()), input);
    } else {
        hostinput::clear_input_bindings(profile_index, input);
    }
    update_control_mappings();
}

void ConfigPageControls::show_input_description(GameInput input) {
    // Null until the first render of the mappings has made the paragraph. The rows exist before
    // it, and one of them may already take the focus.
    if (description == nullptr) return;
    for (const GameInputSection& section : sections) {
        for (const GameInputContext& context : section.inputs) {
            if (context.input == input) {
                description->set_text(context.description);
                return;
            }
        }
    }
    description->set_text("");
}

void ConfigPageControls::on_edit_player(int player) {
    selected_player = player;
    const int status = hostinput::get_player_assignment_status(player, false);
    // A player without a device has no profile to edit, so the page stays on the cards.
    if (status == status_none) return;
    // Set before the render is queued, because the header shows this profile's name and the rows
    // show its bindings.
    profile_index = hostinput::get_player_profile_index(player, InputDevice(status));
    editing = true;
    focus_first_mapping = true;
    queue_render();
}

void ConfigPageControls::on_player_profile_selected(int player, int profile) {
    const int status = hostinput::get_player_assignment_status(player, false);
    // Without a device there is no profile slot to store the choice in, so it is dropped.
    if (status != status_none) hostinput::set_player_profile_index(player, profile, InputDevice(status));
}

void ConfigPageControls::render_footer() {
    if (multiplayer && !editing) {
        hide_footer();
        return;
    }
    ConfigHeaderFooter* footer = show_footer();
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->get_left()->clear_children();
    const ContextId ui = get_current_context();
    // The toggle went with the children cleared above. It is made again for a single player only
    // and stays null in multiplayer.
    device_toggle = nullptr;
    if (!multiplayer) {
        device_toggle = ui.create_element<IconToggle>(footer->get_left(), "icons/Cont.svg", "icons/Keyboard.svg",
                                                      ToggleSize::Large);
        // Set before the callback is added, so giving the toggle its first state cannot run it.
        device_toggle->set_checked(keyboard_selected);
        device_toggle->add_checked_callback([this](bool checked) {
            keyboard_selected = checked;
            // A refresh is enough here: both devices use the same rows, and only the bindings and
            // the visibility of the menu section change.
            update_control_mappings();
        });
    }
    footer->get_right()->clear_children();
    reset_button = ui.create_element<Button>(footer->get_right(), "Reset to defaults", ButtonStyle::Warning, 72);
    reset_button->add_pressed_callback([this] {
        // Resets the profile on show, with the defaults of the device in use when the button is
        // pressed.
        hostinput::reset_profile_to_defaults(profile_index, InputDevice(get_device_kind()));
        update_control_mappings();
    });
}

void ConfigPageControls::process_event(const Event& event) {
    if (event.type != EventType::Update) return;
    // Runs once for each capture, after it is no longer active. The rows are refreshed whether or
    // not a binding was made, as both cases look the same from here.
    if (awaiting_binding && !hostinput::is_binding_capture_active()) {
        awaiting_binding = false;
        update_control_mappings();
        // The menu actions' glyphs may have changed with the binding.
        if (binding_is_menu_input) {
            if (Modal* modal = config::find_modal()) modal->update_action_prompts();
        }
    }
    if (renders_requested != renders_done) {
        // Marked as done before rendering, so that a request made during the render is still open
        // on the next update.
        renders_done = renders_requested;
        render();
    }
    // Asks for the next update each time; without it the polling would stop, and neither a
    // finished capture nor a queued render would be noticed.
    queue_update();
}

} // namespace hostui
