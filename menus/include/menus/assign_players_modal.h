#pragma once
// The window in which players take their devices: while input captures an
// assignment, every controller that presses a button (and the keyboard on a
// key) becomes the next player, shown as a card lighting up. The user then
// confirms, starts again, or keeps the players there were. It lives in a
// context of its own, made once at UI start-up; opening and closing only
// show and hide it. UI thread only.
#include <vector>

#include "hostui/element.h"

namespace hostui {

class Button;
class PlayerCard;

class AssignPlayersModal : public Element {
public:
    AssignPlayersModal(ResourceId id, Element* parent);
    ~AssignPlayersModal() override;

    bool is_open() const { return open; }
    Element* get_cards_area() const { return cards_area; }
    Element* get_focus_sink() const { return focus_sink; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    Button* get_keep_players_button() const { return keep_players_button; }
    Button* get_retry_button() const { return retry_button; }
    Button* get_confirm_button() const { return confirm_button; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "AssignPlayersModal"; }

private:
    friend void open_assign_players_modal();
    friend void close_assign_players_modal();

    void create_player_cards();
    void update_buttons();
    void set_waiting_focus(bool wanted);
    void set_focus_sink_enabled(bool enabled);
    void retry();

    bool open = false;
    Element* cards_area = nullptr;
    Element* focus_sink = nullptr;
    std::vector<PlayerCard*> player_cards;
    Button* keep_players_button = nullptr;
    Button* retry_button = nullptr;
    Button* confirm_button = nullptr;
};

// Makes the modal's context and the modal; the UI start-up calls it once.
void init_assign_players_modal();
// Shows and refreshes the modal; nothing before init. Works while another
// context is open on the thread, which stays open.
void open_assign_players_modal();
// Hides it; nothing before init.
void close_assign_players_modal();
// The modal and its context, null before init.
AssignPlayersModal* get_assign_players_modal();
ContextId get_assign_players_context();
// Puts the modal into the UI's start-up, and lets input close it and ask the
// controls page to render again when an assignment has finished.
void install_assign_players_links();
// Tests: forget the modal (its context is gone with the UI state) and the
// links installed.
void forget_assign_players_modal();

} // namespace hostui
