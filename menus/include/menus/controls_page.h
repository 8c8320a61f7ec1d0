#pragma once
// The controls tab's page: the bindings of the 24 game inputs in one input
// profile, two slots each, changed by pressing a binding button and then the
// new key or button. In single-player mode it always shows the list, with a
// footer switch between the controller and the keyboard profile. With
// several players it first shows a card per player (profile choice, "Edit
// Profile") and "Assign players"; "Edit Profile" shows that player's
// profile with "Editing: <name>" and "Go back".
//
// The page keeps no bindings of its own: it reads and changes them through
// input's profile operations, polls a running capture on every update and
// renders at most once per update however many renders were asked for.
// UI thread only; at most one page exists at a time.
#include <map>
#include <string>
#include <vector>

#include "hostui/config_frame.h"
#include "menus/game_input_rows.h"

namespace hostui {

class Button;
class IconToggle;
class Label;
class PlayerCard;

struct GameInputSection {
    std::string title;
    std::vector<GameInputContext> inputs;
};

class ConfigPageControls : public ConfigPage {
public:
    ConfigPageControls(ResourceId id, Element* parent);
    ~ConfigPageControls() override;

    // The page renders again at its next update; requests made before that
    // update collapse into one render.
    void queue_render();

    int get_renders_done() const { return renders_done; }
    int get_profile_index() const { return profile_index; }
    bool is_editing() const { return editing; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    const std::vector<GameInputRowsWrapper*>& get_row_wrappers() const { return row_wrappers; }
    const std::vector<GameInputRow*>& get_input_rows() const { return input_rows; }
    IconToggle* get_device_toggle() const { return device_toggle; }
    Element* get_description() const { return description; }
    Label* get_editing_label() const { return editing_label; }
    Button* get_go_back_button() const { return go_back_button; }
    Button* get_assign_players_button() const { return assign_players_button; }
    Button* get_reset_button() const { return reset_button; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigPageControls"; }

private:
    void render();
    void render_header();
    void render_body();
    void render_body_players();
    void render_body_mappings();
    void render_control_mappings();
    void render_footer();
    void update_game_input_sections();
    void mark_duplicate_bindings(const std::map<hostinput::GameInput, std::vector<hostinput::InputField>>& shown);
    void update_control_mappings();
    void update_single_player_profile();
    int get_device_kind() const;
    bool is_showing_mappings() const { return !multiplayer || editing; }

    void on_bind_input(hostinput::GameInput input, int slot);
    void on_clear_input(hostinput::GameInput input, bool reset);
    void show_input_description(hostinput::GameInput input);
    void on_edit_player(int player);
    void on_player_profile_selected(int player, int profile);

    int renders_done = 0;
    int renders_requested = 0;
    int selected_player = 0;
    int profile_index = -1;
    std::size_t number_of_players = 1;
    bool multiplayer = false;
    bool editing = true;
    bool keyboard_selected = false;
    bool awaiting_binding = false;
    bool binding_is_menu_input = false;
    bool focus_first_mapping = false;
    bool focus_player_card = false;
    std::vector<GameInputSection> sections;
    std::vector<PlayerCard*> player_cards;
    std::vector<GameInputRowsWrapper*> row_wrappers;
    std::vector<GameInputRow*> input_rows;
    IconToggle* device_toggle = nullptr;
    Element* description = nullptr;
    Label* editing_label = nullptr;
    std::string editing_label_text;
    Button* go_back_button = nullptr;
    Button* assign_players_button = nullptr;
    Button* reset_button = nullptr;
};

// The page that exists, null when none does; input asks it to render again
// when a player assignment has finished.
ConfigPageControls* get_live_controls_page();

} // namespace hostui
