#pragma once
// Fakes that stand in for SDL's keyboard and mouse, the UI and the general
// settings, and a guard that puts the input module's shared state back.
#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

#include "hostinput/devices.h"
#include "hostinput/host_links.h"
#include "hostinput/players.h"

namespace test {

class FakeDevices final : public hostinput::DeviceSource {
public:
    std::array<uint8_t, SDL_NUM_SCANCODES> keys{};
    int key_count = SDL_NUM_SCANCODES;
    uint32_t modifiers = 0;
    uint32_t buttons = 0;

    void hold(std::initializer_list<int> scancodes) {
        for (int s : scancodes) keys[s] = 1;
    }
    const uint8_t* keyboard_state(int& count) override {
        count = key_count;
        return keys.data();
    }
    uint32_t modifier_state() override { return modifiers; }
    uint32_t mouse_buttons() override { return buttons; }
};

// Records what the event pump asks of the UI, the menus and the window.
class FakeUi final : public hostinput::UiLink {
public:
    std::atomic<bool> capturing{false};
    bool mouse_active = false;
    std::vector<SDL_Event> queued;
    int mouse_activations = 0;
    int quit_prompts = 0;
    std::vector<std::vector<std::filesystem::path>> drops;
    int window_toggles = 0;
    int mod_menu_updates = 0;
    int assign_modal_closes = 0;
    int controls_updates = 0;
    std::optional<bool> cursor_shown;
    std::optional<bool> relative_mode;
    // Whether relative mode was on as each event was queued.
    std::vector<bool> relative_when_queued;

    bool is_context_capturing_input() override { return capturing; }
    void queue_event(const SDL_Event& event) override {
        queued.push_back(event);
        relative_when_queued.push_back(relative_mode.value_or(false));
    }
    void activate_mouse() override { ++mouse_activations; }
    bool is_mouse_active() override { return mouse_active; }
    void open_quit_game_prompt() override { ++quit_prompts; }
    void drop_files(const std::vector<std::filesystem::path>& files) override { drops.push_back(files); }
    void toggle_window_mode() override { ++window_toggles; }
    void queue_mod_menu_update() override { ++mod_menu_updates; }
    void close_assign_players_modal() override { ++assign_modal_closes; }
    void queue_controls_page_update() override { ++controls_updates; }
    void show_cursor(bool shown) override { cursor_shown = shown; }
    void set_relative_mouse_mode(bool on) override { relative_mode = on; }

    // The types of the queued events, in order.
    std::vector<uint32_t> queued_types() const {
        std::vector<uint32_t> types;
        for (const SDL_Event& e : queued) types.push_back(e.type);
        return types;
    }
};

class FakeSettings final : public hostinput::InputSettings {
public:
    std::atomic<double> deadzone{0.0};
    std::atomic<double> mouse{100.0};
    std::atomic<double> gyro{100.0};
    double get_joystick_deadzone() override { return deadzone; }
    double get_mouse_sensitivity() override { return mouse; }
    double get_gyro_sensitivity() override { return gyro; }
};

// Installs the fakes and a given player mode for one test; puts the defaults,
// an empty assignment and released devices back afterwards.
class InputScope {
public:
    FakeDevices devices;
    FakeUi ui;
    FakeSettings settings;

    explicit InputScope(bool single_player) {
        hostinput::set_device_source(&devices);
        hostinput::set_ui_link(&ui);
        hostinput::set_input_settings(&settings);
        set_mode(single_player);
        hostinput::poll_inputs();
    }
    ~InputScope() {
        devices = FakeDevices{};
        hostinput::poll_inputs();
        hostinput::poll_inputs(); // drops motion added after the last poll
        hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s = {}; });
        hostinput::set_device_source(nullptr);
        hostinput::set_ui_link(nullptr);
        hostinput::set_input_settings(nullptr);
    }
    static void set_mode(bool single_player) {
        hostinput::edit_player_assignment([&](hostinput::PlayerAssignmentState& s) { s.single_player = single_player; });
    }
    // Commits `slots` as the assignment the controller reads use.
    static void commit(const hostinput::PlayerSlotList& slots) {
        hostinput::edit_player_assignment([&](hostinput::PlayerAssignmentState& s) { s.committed = slots; });
    }
};

} // namespace test
