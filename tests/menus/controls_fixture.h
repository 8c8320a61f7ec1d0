#pragma once
// The controls page's pieces on an open context: player lists set straight
// into input's assignment state, controllers from SDL's virtual joysticks,
// the single-player profiles emptied, and readers of icons and texts.
#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "hostinput/binding_capture.h"
#include "hostinput/devices.h"
#include "hostinput/game_input_texts.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostui/basic_elements.h"
#include "hostui/element.h"
#include "hostui/widget_fixture.h"
#include "menus/player_card.h"
#include "virtual_pad.h"

namespace hostui::test {

// A player's device in a list: a controller by its number among the test's
// controllers, or the keyboard.
struct Device {
    bool keyboard = false;
    int pad = 0;
};
inline constexpr Device keyboard{true, 0};
inline Device gamepad(int n) { return {false, n}; }

// Player lists and controllers for one test; everything is put back on
// destruction.
class PlayerSetup {
public:
    PlayerSetup() {
        ::test::start_sdl_controllers();
        hostinput::create_sp_profiles();
        hostinput::set_single_player_mode(false);
    }
    ~PlayerSetup() {
        hostinput::stop_binding_capture();
        hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) {
            s.committed.clear();
            s.live.clear();
            s.assigning = false;
            s.finished = false;
        });
        hostinput::set_player_counts(1, 4);
        hostinput::set_single_player_mode(false);
        for (int input = 0; input < hostinput::kGameInputCount; input++) {
            hostinput::set_game_input_disabled(input, false);
        }
        for (SDL_JoystickID id : pad_ids) hostinput::remove_controller(id);
        for (SDL_GameController* controller : pads) SDL_GameControllerClose(controller);
        for (SDL_JoystickID id : pad_ids) ::test::detach_virtual_controller(id);
    }

    // A controller no profile is remembered for, open as the event pump
    // opens a plugged one.
    SDL_GameController* controller(int n) {
        while (int(pads.size()) <= n) {
            const int index = ::test::attach_virtual_controller({});
            SDL_GameController* opened = index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
            EXPECT_NE(opened, nullptr) << SDL_GetError();
            if (opened != nullptr) hostinput::register_controller(opened);
            pads.push_back(opened);
            pad_ids.push_back(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(opened)));
        }
        return pads[n];
    }

    // `players` wanted, the committed list holding `devices`.
    void commit(std::size_t players, const std::vector<Device>& devices) {
        fill(players, devices, false);
    }
    // A capture running for `players`, the live list holding `devices`.
    void capture(std::size_t players, const std::vector<Device>& devices) {
        fill(players, devices, true);
    }

private:
    void fill(std::size_t players, const std::vector<Device>& devices, bool live) {
        std::vector<SDL_GameController*> chosen;
        for (const Device& d : devices) chosen.push_back(d.keyboard ? nullptr : controller(d.pad));
        hostinput::set_player_counts(players, players);
        hostinput::edit_player_assignment([&](hostinput::PlayerAssignmentState& s) {
            hostinput::PlayerSlotList& list = live ? s.live : s.committed;
            list.clear();
            for (SDL_GameController* c : chosen) {
                if (c == nullptr) {
                    list.add_keyboard();
                } else {
                    list.add_controller(c);
                }
            }
            if (live) s.assigning = true;
        });
    }

    std::vector<SDL_GameController*> pads;
    std::vector<SDL_JoystickID> pad_ids;
};

// The player cards in each row of `area`, and the widths of the empty fillers.
struct CardRows {
    std::vector<std::size_t> cards;
    std::vector<float> filler_widths;
};
inline CardRows card_rows(const Element* area) {
    CardRows rows;
    for (const Element* row : area->get_children()) {
        std::size_t cards = 0;
        for (const Element* child : row->get_children()) {
            if (dynamic_cast<const PlayerCard*>(child) != nullptr) {
                cards++;
            } else {
                rows.filler_widths.push_back(dp(child, uidoc::PropertyId::Width));
            }
        }
        rows.cards.push_back(cards);
    }
    return rows;
}

inline std::string src_of(const Element* element) {
    const std::string* src = element->get_base()->attribute("src");
    return src != nullptr ? *src : "";
}

} // namespace hostui::test
