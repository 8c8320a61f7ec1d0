/*
 * Draws one player's box in two forms: a small one for the assigning screen and a larger one that
 * adds a profile list and an edit button. The constructor builds the fixed parts, and update()
 * then polls hostinput on each call and restyles the icon and box from what it finds, so the card
 * holds no copy of the assignment that could go stale. Choices travel outward through
 * on_profile_changed and on_edit_profile. Focus requests travel inward: a flag and a queued
 * update, which process_event turns into focus on the edit button.
 */
#include "menus/player_card.h"

#include <cmath>
#include <string>
#include <vector>

#include "hostinput/player_assignment.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/pill_buttons.h"
#include "hostui/select.h"
#include "osemu/clock.h"

namespace hostui {

namespace {

using hostinput::InputDevice;

constexpr float assign_card_size = 128;
constexpr float page_card_size = 256;
constexpr int status_controller = 0;
// How long an assigned device's icon flashes after an input, in seconds.
constexpr double flash_seconds = 0.25;

// Waiting falls to the default, the empty record ring. None would too, but update_device_icon
// hides the icon and returns before asking for a source.
const char* icon_source(PlayerCard::IconState state) {
    switch (state) {
        case PlayerCard::Keyboard: return "icons/Keyboard.svg";
        case PlayerCard::Controller: return "icons/Cont.svg";
        case PlayerCard::Capturing: return "icons/RecordSpinner.svg";
        default: return "icons/RecordBorder.svg";
    }
}

// The option's value is the profile index in decimal, which the change callback in
// add_profile_controls turns back into a number with std::stoi. Any other text there would make
// std::stoi throw.
SelectOption profile_option(int profile) {
    return {hostinput::get_profile_name(profile), std::to_string(profile), 2};
}

} // namespace

// player_index counts from 0 while the texts show it from 1, so index 0 reads "Player 1" on a page
// and "P1" in assign mode.
PlayerCard::PlayerCard(ResourceId id, Element* parent, int player_index, bool assign_mode)
    : Element(id, parent, Events(EventType::Focus), "div", false),
      player_index(player_index),
      assign_mode(assign_mode) {
    const float size = assign_mode ? assign_card_size : page_card_size;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_width(size, Unit::Dp);
    set_height_auto();
    set_gap(8, Unit::Dp);

    const ContextId ui = get_current_context();
    const std::string number = std::to_string(player_index + 1);
    if (!assign_mode) {
        set_as_navigation_container(NavigationType::Grid);
        set_padding_top(64, Unit::Dp);
        set_padding_bottom(64, Unit::Dp);
        ui.create_element<Label>(this, "Player " + number, LabelStyle::Normal);
    }

    card = ui.create_element<Element>(this, 0, "div", false);
    card->set_display(Display::Flex);
    card->set_position(Position::Relative);
    card->set_flex_direction(FlexDirection::Column);
    card->set_align_items(AlignItems::Center);
    card->set_justify_content(JustifyContent::Center);
    card->set_width(size, Unit::Dp);
    card->set_height(size, Unit::Dp);
    card->set_border_color(ThemeColor::BorderSoft);
    card->set_border_width(1.1f, Unit::Dp);
    card->set_border_radius(8, Unit::Dp);
    card->set_background_color(ThemeColor::Transparent);

    if (assign_mode) {
        auto* corner = ui.create_element<Label>(card, "P" + number, LabelStyle::Small);
        corner->set_position(Position::Absolute);
        corner->set_top(8, Unit::Dp);
        corner->set_left(8, Unit::Dp);
        corner->set_color(ThemeColor::TextDim);
    }

    device_icon = ui.create_element<Svg>(card, "icons/RecordBorder.svg");
    device_icon->set_width(size / 2, Unit::Dp);
    device_icon->set_height(size / 2, Unit::Dp);
    device_icon->set_color(ThemeColor::TextDim);
    // Hidden until update_device_icon finds a state to show. A page card asks at once through
    // add_profile_controls; an assign card stays without an icon until its first update().
    device_icon->set_display(Display::None);

    // Must come after device_icon is created, because add_profile_controls starts by updating that
    // icon.
    if (!assign_mode) add_profile_controls();
}

void PlayerCard::add_profile_controls() {
    const hostinput::PlayerDeviceSlot slot = hostinput::get_player_device_slot(player_index, false);
    update_device_icon();

    const ContextId ui = get_current_context();
    auto* heading = ui.create_element<Label>(this, "Profile", LabelStyle::Normal);
    heading->set_margin_top(8, Unit::Dp);

    // The status tells controller from keyboard only. An unassigned player is still given one of
    // the two kinds here, and the controls built from it are disabled further down.
    const bool controller = hostinput::get_player_assignment_status(player_index, false) == status_controller;
    const InputDevice kind = controller ? InputDevice::Controller : InputDevice::Keyboard;
    const int current = hostinput::get_player_profile_index(player_index, kind);

    std::vector<SelectOption> options;
    const int own = controller ? hostinput::get_controller_profile_index(slot.controller)
                               : hostinput::get_or_create_player_keyboard_profile(player_index);
    // The player's own profile leads the list, then the single-player one, then the rest of that
    // kind. A negative index means there is no own profile, and the list then starts with the
    // single-player entry.
    if (own >= 0) options.push_back(profile_option(own));
    options.push_back(profile_option(controller ? hostinput::get_sp_controller_profile_index()
                                                : hostinput::get_sp_keyboard_profile_index()));
    for (int profile : hostinput::get_profile_list(kind)) options.push_back(profile_option(profile));

    // Decided once, when the card is built. update() does not touch the two controls, so a later
    // change of assignment reaches them only through a new card.
    const bool assigned = hostinput::is_player_assigned(player_index, false);
    profile_select = ui.create_element<Select>(this, std::move(options), std::to_string(current));
    profile_select->add_change_callback(
        [this](SelectOption& option, int) { notify_profile_changed(std::stoi(option.value)); });
    profile_select->set_width(100, Unit::Percent);
    profile_select->set_enabled(assigned);

    edit_profile_button = ui.create_element<Button>(this, "Edit Profile", ButtonStyle::Secondary, 48);
    edit_profile_button->add_pressed_callback([this] { notify_edit_profile(); });
    edit_profile_button->set_width(100, Unit::Percent);
    edit_profile_button->set_enabled(assigned);
}

// Picks icon_state by priority: an assigned device wins, then in assign mode Capturing or Waiting,
// and otherwise None, which hides the icon.
void PlayerCard::update_device_icon() {
    // The assignment in progress is consulted only by an assign card while assigning runs. Page
    // cards always pass false.
    const bool live = assign_mode && hostinput::is_assigning_players();
    if (hostinput::is_player_assigned(player_index, live)) {
        icon_state =
            hostinput::get_player_assignment_status(player_index, live) == status_controller ? Controller : Keyboard;
    } else if (assign_mode) {
        icon_state = hostinput::is_player_being_assigned(player_index) ? Capturing : Waiting;
    } else {
        icon_state = None;
    }
    if (icon_state == None) {
        device_icon->set_display(Display::None);
        return;
    }
    device_icon->set_display(Display::Block);
    device_icon->set_src(icon_source(icon_state));
}

void PlayerCard::update() {
    // Runs first because the rotation below reads the icon_state it sets.
    update_device_icon();
    // The spinner turns half a circle per second.
    const std::int64_t ms = osemu::time_since_start() / 1'000'000;
    // The remainder wraps at 2000 ms, exactly one full turn, so the spin has no jump: 500 ms gives
    // 90 degrees, 1999 ms almost 360. Taking it before the conversion to float also keeps
    // precision however long the program has run. Other icons are reset to 0, or they would keep
    // the spinner's last angle.
    device_icon->set_rotation(icon_state == Capturing ? float(ms % 2000) * 0.001f * 360 * 0.5f : 0.0f);

    const bool being = hostinput::is_player_being_assigned(player_index);
    if (being) {
        if (hostinput::has_keyboard_player()) show_add_keyboard_pill();
        // Scrolls only on the update where capturing begins. Without was_being_assigned the list
        // would be pulled back to this card on each update.
        if (!was_being_assigned) card->scroll_into_view(true);
    } else if (add_keyboard_pill != nullptr) {
        card->remove_child(add_keyboard_pill, true);
        // The null marks the pill as gone. Left set, it would make show_add_keyboard_pill return
        // early the next time, and this branch would remove the same child twice.
        add_keyboard_pill = nullptr;
    }
    was_being_assigned = being;

    const bool live = assign_mode && hostinput::is_assigning_players();
    if (hostinput::is_player_assigned(player_index, live)) {
        card->set_background_color(ThemeColor::PrimaryA20);
        const double t =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(
                       hostinput::get_time_since_player_input(player_index)).count()) / 1000.0;
        float scale = 1;
        int alpha = 200;
        if (t > 0 && t < flash_seconds) {
            // k falls from 1 to 0 over the flash; the 4 is 1 / flash_seconds and must change with
            // it. At t = 0.125, k is 0.5, the scale 1.075 and the alpha 200 + 27 = 227. Outside
            // the flash the icon rests at scale 1 and alpha 200, and alpha never passes 255.
            const double k = 1 - 4 * t;
            scale = float(1 + 0.15 * k);
            alpha = 200 - int(std::trunc(-55 * k));
        }
        device_icon->set_scale_2D(scale, scale);
        device_icon->set_color(ThemeColor::Text, alpha);
    } else if (being) {
        device_icon->set_scale_2D(1.1f, 1.1f);
        card->set_background_color(ThemeColor::PrimaryL, 51);
        device_icon->set_color(ThemeColor::PrimaryL);
    } else {
        device_icon->set_scale_2D(1, 1);
        card->set_background_color(ThemeColor::Transparent);
        device_icon->set_color(ThemeColor::TextDim);
    }
}

void PlayerCard::show_add_keyboard_pill() {
    // update() calls this each time while the player is being assigned, so an existing pill is
    // kept.
    if (add_keyboard_pill != nullptr) return;
    add_keyboard_pill =
        get_current_context().create_element<PillButton>(card, "", "icons/PlusKeyboard.svg", ButtonStyle::Elevated, 32);
    add_keyboard_pill->add_pressed_callback([] { hostinput::add_keyboard_player(); });
    add_keyboard_pill->set_position(Position::Absolute);
    add_keyboard_pill->set_right(4, Unit::Dp);
    add_keyboard_pill->set_bottom(4, Unit::Dp);
    add_keyboard_pill->name = "AddMultiplayerPill";
}

// Only records the wish; the Update case of process_event moves the focus later. Several requests
// before that update count as one.
void PlayerCard::request_edit_profile_focus() {
    focus_edit_profile_requested = true;
    queue_update();
}

void PlayerCard::notify_profile_changed(int profile_index) {
    if (on_profile_changed) on_profile_changed(player_index, profile_index);
}

void PlayerCard::notify_edit_profile() {
    if (on_edit_profile) on_edit_profile(player_index);
}

void PlayerCard::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus:
            // The mode is tested first, so assign cards ignore focus altogether. A loss of focus
            // also leaves here, without using up edit_profile_focus_pending.
            if (assign_mode || !std::get<EventFocus>(event.payload).active) break;
            // Right after the card handed the focus to "Edit Profile" the
            // jump is instant, so the list does not glide behind the focus.
            scroll_into_view(!edit_profile_focus_pending);
            edit_profile_focus_pending = false;
            break;
        case EventType::Update:
            if (!focus_edit_profile_requested) break;
            // Cleared before the button is looked at, so a request to a card without one is
            // dropped instead of being tried again on later updates.
            focus_edit_profile_requested = false;
            if (edit_profile_button != nullptr) {
                // Set before focus(), so the flag is already in place if the Focus event is
                // handled inside that call.
                edit_profile_focus_pending = true;
                edit_profile_button->focus();
            }
            break;
        default: break;
    }
}

} // namespace hostui
