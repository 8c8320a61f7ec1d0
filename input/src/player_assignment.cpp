/*
 * Turns key and button presses into player slots while assignment is on. Presses fill the live
 * list in the order they arrive, and a commit copies it to the committed list, then picks profiles
 * for the players in it. Edits to the shared state go through edit_player_assignment, which holds
 * the players' lock, so nothing inside such an edit may call a function that takes that lock
 * again.
 */
#include "hostinput/player_assignment.h"

#include "hostinput/devices.h"
#include "hostinput/host_links.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"

namespace hostinput {

namespace {

// The range test works because SDL numbers right, left, down and up as consecutive scancodes, 79
// to 82.
bool is_arrow_key(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP;
}

bool live_has_keyboard(const PlayerSlotList& live) {
    for (size_t i = 0; i < live.count(); ++i) {
        if (live.slot(i).keyboard) return true;
    }
    return false;
}

// A key other than Escape and the arrows claims the keyboard once, then
// refreshes its time.
void claim_keyboard(PlayerAssignmentState& s) {
    if (!live_has_keyboard(s.live)) {
        s.live.add_keyboard();
        return;
    }
    const Timestamp now = time_now();
    for (size_t i = 0; i < s.live.count(); ++i) {
        PlayerDeviceSlot& slot = s.live.slot(i);
        if (slot.keyboard && slot.controller == nullptr) slot.last_input = now;
    }
}

// A controller's first press claims the next player, later presses refresh it.
void claim_controller(PlayerAssignmentState& s, SDL_GameController* controller) {
    // The scan covers unclaimed slots too, which cannot match: the event handler has already
    // turned a null controller away.
    for (size_t i = 0; i < PlayerSlotList::capacity(); ++i) {
        PlayerDeviceSlot& slot = s.live.slot(i);
        if (slot.controller == controller) {
            slot.last_input = time_now();
            return;
        }
    }
    s.live.add_controller(controller);
}

} // namespace

void start_player_assignment() {
    edit_player_assignment([](PlayerAssignmentState& s) {
        s.assigning = true;
        // Only the live list is emptied, so the committed players stay in force until a commit
        // replaces them.
        s.live.clear();
    });
}

void stop_player_assignment() {
    edit_player_assignment([](PlayerAssignmentState& s) { s.assigning = false; });
}

void finish_player_assignment() {
    edit_player_assignment([](PlayerAssignmentState& s) {
        s.assigning = false;
        s.finished = true;
    });
}

void commit_player_assignment() {
    PlayerSlotList committed;
    edit_player_assignment([&](PlayerAssignmentState& s) {
        s.assigning = false;
        s.finished = true;
        s.committed = s.live;
        // The copy lets the loop below run without the lock and still see one consistent list.
        committed = s.committed;
    });
    // Profiles are set outside the players' lock: the profile lookups take
    // the profile store's and the remembered devices' locks.
    for (size_t i = 0; i < committed.count(); ++i) {
        const int player = static_cast<int>(i);
        if (SDL_GameController* controller = committed.slot(i).controller) {
            const int profile = get_controller_profile_index(controller);
            // A negative index leaves the player's controller profile as it was.
            if (profile >= 0) set_player_profile_index(player, profile, InputDevice::Controller);
        } else {
            set_player_profile_index(player, get_or_create_player_keyboard_profile(player), InputDevice::Keyboard);
        }
    }
}

void add_keyboard_player() {
    edit_player_assignment([](PlayerAssignmentState& s) { s.live.add_keyboard(); });
}

void handle_player_assignment_event(const SDL_Event& event) {
    bool finished = false;
    edit_player_assignment([&](PlayerAssignmentState& s) {
        // Reading and clearing the flag under one lock lets a single event act on it. That event
        // goes no further: it closes the modal and is not also taken as a press.
        finished = s.finished;
        s.finished = false;
    });
    if (finished) {
        ui_link().close_assign_players_modal();
        ui_link().queue_controls_page_update();
        return;
    }
    if (!is_assigning_players()) return;

    if (event.type == SDL_KEYDOWN) {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (scancode == SDL_SCANCODE_ESCAPE) {
            stop_player_assignment();
        } else if (!is_arrow_key(scancode)) {
            edit_player_assignment(claim_keyboard);
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        SDL_GameController* controller = find_controller_by_instance_id(event.cbutton.which);
        if (controller == nullptr) return;
        edit_player_assignment([controller](PlayerAssignmentState& s) { claim_controller(s, controller); });
    }
}

} // namespace hostinput
