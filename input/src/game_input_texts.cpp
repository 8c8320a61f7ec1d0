/*
 * Keeps the display name and description of each game input, and the set of disabled inputs, in
 * one process-wide table behind one mutex. Getters return copies and setters replace the whole
 * string, so no caller holds a reference into the table once the lock is gone. The text functions
 * check the input number first and throw std::out_of_range for a bad one, while the plain input
 * name comes from kGameInputNames without the lock.
 */
#include "hostinput/game_input_texts.h"

#include <array>
#include <mutex>
#include <set>
#include <stdexcept>

#include "hostinput/bindings.h"

namespace hostinput {

namespace {

struct InputTexts {
    std::string display_name;
    std::string description;
};

struct GameInputTable {
    std::mutex mutex;
    // A row's position is its input number, so the order here must match the numbering of the game
    // inputs: "Up" is row 0, "A" row 4 and "Toggle Menu" row 18.
    std::array<InputTexts, kGameInputCount> rows{{
        {"Up", ""}, {"Down", ""}, {"Left", ""}, {"Right", ""},
        {"A", ""}, {"B", ""}, {"Z", ""}, {"L", ""}, {"R", ""}, {"Start", ""},
        {"C Up", ""}, {"C Down", ""}, {"C Left", ""}, {"C Right", ""},
        {"D-Pad Up", ""}, {"D-Pad Down", ""}, {"D-Pad Left", ""}, {"D-Pad Right", ""},
        {"Toggle Menu", "Open or close this configuration menu from in game."},
        {"Accept (Menu)", "In the recomp interface, performs the action for the currently highlighted item. Like "
                          "pressing a button, or toggling a switch."},
        {"Back (Menu)", "In the recomp interface, returns to the header or backs out to a previous menu."},
        {"Apply (Menu)", "In the recomp interface, if changes are made to a configuration that requires applying "
                         "your settings, this will apply the current changes."},
        {"Tab Left (Menu)",
         "In the recomp interface, switches the active tab to the one on the left of the current tab."},
        {"Tab Right (Menu)",
         "In the recomp interface, switches the active tab to the one on the right of the current tab."},
    }};
    std::set<int> disabled;
};

GameInputTable& table() {
    // Built on the first call, so it can be used from other static initializers; C++ makes that
    // first construction thread-safe.
    static GameInputTable instance;
    return instance;
}

size_t checked(int input) {
    // The sign is tested before the cast, as -1 would turn into a huge size_t.
    if (input < 0 || input >= kGameInputCount) throw std::out_of_range("game input " + std::to_string(input));
    return static_cast<size_t>(input);
}

// The text member of one input's row, read or replaced under the table's lock.
std::string read_text(int input, std::string InputTexts::*text) {
    const size_t index = checked(input);
    GameInputTable& t = table();
    std::lock_guard lock{t.mutex};
    return t.rows[index].*text;
}

void write_text(int input, std::string InputTexts::*text, std::string value) {
    // A bad number throws here, before the lock is taken and before any row changes.
    const size_t index = checked(input);
    GameInputTable& t = table();
    std::lock_guard lock{t.mutex};
    t.rows[index].*text = std::move(value);
}

} // namespace

std::string get_game_input_name(int input) { return kGameInputNames[checked(input)]; }

std::string get_game_input_display_name(int input) { return read_text(input, &InputTexts::display_name); }
void set_game_input_display_name(int input, std::string text) {
    write_text(input, &InputTexts::display_name, std::move(text));
}
std::string get_game_input_description(int input) { return read_text(input, &InputTexts::description); }
void set_game_input_description(int input, std::string text) {
    write_text(input, &InputTexts::description, std::move(text));
}

bool is_game_input_disabled(int input) {
    GameInputTable& t = table();
    std::lock_guard lock{t.mutex};
    return t.disabled.contains(input);
}

void set_game_input_disabled(int input, bool disabled) {
    GameInputTable& t = table();
    std::lock_guard lock{t.mutex};
    // Disabling twice or enabling an input that was never disabled changes nothing, since the set
    // holds a number at most once.
    if (disabled) {
        t.disabled.insert(input);
    } else {
        t.disabled.erase(input);
    }
}

} // namespace hostinput
