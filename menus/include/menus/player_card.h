#pragma once
// One player of a multiplayer set-up on a square card showing the player's
// device. On the controls page (256 dp) it adds the player's profile choice
// and "Edit Profile"; in the assign-players modal (128 dp, `assign_mode`) it
// follows the running capture: a waiting ring, a spinning ring on the player
// being captured, a flash when an assigned device is pressed, and a pill that
// adds one more keyboard player.
#include <cstdint>
#include <functional>

#include "hostui/element.h"

namespace hostui {

class Button;
class PillButton;
class Select;
class Svg;

class PlayerCard : public Element {
public:
    enum IconState : std::int32_t { None = 0, Keyboard = 1, Controller = 2, Waiting = 3, Capturing = 4 };

    PlayerCard(ResourceId id, Element* parent, int player_index, bool assign_mode);

    // Per-frame refresh while the assign-players modal shows.
    void update();
    void update_device_icon();
    void show_add_keyboard_pill();
    // "Edit Profile" takes the focus at the card's next update (nothing in
    // assign mode, which has no such button).
    void request_edit_profile_focus();
    void notify_profile_changed(int profile_index);
    void notify_edit_profile();

    std::function<void(int player_index, int profile_index)> on_profile_changed;
    std::function<void(int player_index)> on_edit_profile;

    int get_player_index() const { return player_index; }
    IconState get_icon_state() const { return icon_state; }
    Element* get_card() const { return card; }
    Svg* get_device_icon() const { return device_icon; }
    PillButton* get_add_keyboard_pill() const { return add_keyboard_pill; }
    Select* get_profile_select() const { return profile_select; }
    Button* get_edit_profile_button() const { return edit_profile_button; }
    bool is_edit_profile_focus_requested() const { return focus_edit_profile_requested; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "PlayerCard"; }

private:
    void add_profile_controls();

    Element* card = nullptr;
    Svg* device_icon = nullptr;
    PillButton* add_keyboard_pill = nullptr;
    Select* profile_select = nullptr;
    Button* edit_profile_button = nullptr;
    int player_index;
    bool assign_mode;
    IconState icon_state = None;
    bool was_being_assigned = false;
    bool focus_edit_profile_requested = false;
    bool edit_profile_focus_pending = false;
};

} // namespace hostui
