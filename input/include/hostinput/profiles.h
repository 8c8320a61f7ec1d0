#pragma once
// Input profiles: two bindings for every game input, the table of which
// profiles each player uses, the single-player and per-player keyboard
// profiles, and the built-in default mappings for a controller and a keyboard.
//
// The store is read on the console thread that samples the controllers while
// the main thread changes it, so every member takes the store's lock and
// hands out copies. Profile indices are trusted (callers pass indices this
// store gave them); game inputs are checked where a reader may pass any value.
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostinput/bindings.h"

namespace hostinput {

using InputMapping = std::array<std::array<InputField, kBindingSlots>, kGameInputCount>;

struct InputProfile {
    std::string key;
    std::string name;
    InputDevice device = InputDevice::Controller;
    InputMapping mappings{};
    bool custom = false;
};

class ProfileStore {
public:
    ProfileStore();

    int add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom);
    int find_profile_by_key(const std::string& key) const;
    int get_profile_count() const;
    InputProfile get_profile(int profile) const;
    std::string get_profile_name(int profile) const;
    InputDevice get_profile_device_kind(int profile) const;
    bool is_profile_custom(int profile) const;
    std::vector<int> get_profile_list(InputDevice device) const;

    int get_player_profile_index(int player, InputDevice device) const;
    void set_player_profile_index(int player, int profile, InputDevice device);

    InputField get_binding(int profile, GameInput input, int slot) const;
    // Both slots of one input, in slot order.
    std::array<InputField, kBindingSlots> get_bindings(int profile, GameInput input) const;
    void set_binding(int profile, GameInput input, int slot, InputField binding);
    void clear_input_bindings(int profile, GameInput input);
    void reset_input_to_default(int profile, InputDevice device, GameInput input);
    void apply_default_mappings(int profile, InputDevice device);
    // Per-player keyboard profiles of committed players have no defaults;
    // `player_count` is the number of committed players.
    void reset_profile_to_defaults(int profile, InputDevice device, size_t player_count);

    void create_sp_profiles();
    int get_sp_keyboard_profile_index() const;
    int get_sp_controller_profile_index() const;

    std::vector<InputField> get_default_mapping(InputDevice device, GameInput input);
    void set_default_mapping(InputDevice device, GameInput input, std::vector<InputField> list);

private:
    using DefaultTable = std::unordered_map<int, std::vector<InputField>>;

    int add_profile_locked(const std::string& key, const std::string& name, InputDevice device, bool custom);
    int find_locked(const std::string& key) const;
    std::vector<InputField> default_mapping_locked(InputDevice device, GameInput input);
    void fill_from_defaults_locked(int profile, InputDevice device, GameInput input);

    mutable std::mutex mutex_;
    std::vector<InputProfile> profiles_;
    std::unordered_map<std::string, int> keys_;
    std::vector<int> custom_controller_;
    std::vector<int> custom_keyboard_;
    // Controller profile, then keyboard profile, per player.
    std::array<std::array<int, 2>, kMaxPlayers> player_profiles_{};
    int sp_keyboard_ = -1;
    int sp_controller_ = -1;
    DefaultTable default_controller_;
    DefaultTable default_keyboard_;
    bool defaults_used_ = false;
};

// The process-wide store behind the functions below.
ProfileStore& profile_store();

int add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom);
int find_profile_by_key(const std::string& key);
int get_profile_count();
InputProfile get_profile(int profile);
std::string get_profile_name(int profile);
InputDevice get_profile_device_kind(int profile);
bool is_profile_custom(int profile);
std::vector<int> get_profile_list(InputDevice device);

int get_player_profile_index(int player, InputDevice device);
void set_player_profile_index(int player, int profile, InputDevice device);

// A game input outside 0..23 throws std::out_of_range; a slot other than 0
// and 1 reads as empty and is ignored when set.
InputField get_binding(int profile, GameInput input, int slot);
void set_binding(int profile, GameInput input, int slot, InputField binding);
void clear_input_bindings(int profile, GameInput input);
void reset_input_to_default(int profile, InputDevice device, GameInput input);
void apply_default_mappings(int profile, InputDevice device);
void reset_profile_to_defaults(int profile, InputDevice device);

void create_sp_profiles();
int get_sp_keyboard_profile_index();
int get_sp_controller_profile_index();

std::string get_player_keyboard_profile_key(int player);
std::string get_player_keyboard_profile_name(int player);
int find_player_keyboard_profile(int player);
int get_or_create_player_keyboard_profile(int player);

// Every call marks the defaults as used (ProfileStore::set_default_mapping).
std::vector<InputField> get_default_mapping(InputDevice device, GameInput input);

} // namespace hostinput
