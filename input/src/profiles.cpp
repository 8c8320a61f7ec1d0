/*
 * Keeps the input profiles in a vector, with a map from key to index, the profile index each
 * player uses per device, and the default bindings. Callers hold profiles by index; nothing here
 * removes or reorders one, so an index stays valid once given out. Public methods take the store's
 * mutex and the _locked helpers expect it held, so a locked method must call those helpers and not
 * a public one. The free functions at the end forward to one store shared by the whole process.
 */
#include "hostinput/profiles.h"

#include <stdexcept>

#include "default_mappings.h"
#include "hostinput/players.h"

namespace hostinput {
namespace {

const InputField kEmptyBinding{};

// Called before the input is used as an index into the bindings, so a bad one throws instead of
// reaching outside them.
void check_input(GameInput input) {
    if (input < 0 || input >= kGameInputCount) {
        throw std::out_of_range("game input " + std::to_string(static_cast<int>(input)) + " out of range");
    }
}

// Anything but a controller lands in column 1, so callers rule out other devices with is_device
// first. create_sp_profiles writes its pair in this same column order.
size_t device_column(InputDevice device) { return device == InputDevice::Controller ? 0 : 1; }
bool is_device(InputDevice device) { return device == InputDevice::Controller || device == InputDevice::Keyboard; }

} // namespace

ProfileStore::ProfileStore()
    : default_controller_(builtin_controller_mapping()), default_keyboard_(builtin_keyboard_mapping()) {}

int ProfileStore::find_locked(const std::string& key) const {
    auto it = keys_.find(key);
    return it == keys_.end() ? -1 : it->second;
}

int ProfileStore::add_profile_locked(const std::string& key, const std::string& name, InputDevice device,
                                     bool custom) {
    // A known key returns its index and leaves the name, device, custom flag and bindings as they
    // are. A file load relies on this: the single-player profiles are made first, and their
    // entries in the file then find the same index.
    if (int existing = find_locked(key); existing >= 0) return existing;
    int index = static_cast<int>(profiles_.size());
    profiles_.push_back(InputProfile{key, name, device, {}, custom});
    keys_.emplace(key, index);
    if (custom && device == InputDevice::Controller) custom_controller_.push_back(index);
    if (custom && device == InputDevice::Keyboard) custom_keyboard_.push_back(index);
    return index;
}

int ProfileStore::add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    std::lock_guard lock(mutex_);
    return add_profile_locked(key, name, device, custom);
}

int ProfileStore::find_profile_by_key(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return find_locked(key);
}

int ProfileStore::get_profile_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(profiles_.size());
}

InputProfile ProfileStore::get_profile(int profile) const {
    std::lock_guard lock(mutex_);
    // at() throws on an index outside the list, and on a negative one too, since it converts to a
    // huge unsigned value. The copy returned does not follow later changes.
    return profiles_.at(profile);
}

std::string ProfileStore::get_profile_name(int profile) const {
    std::lock_guard lock(mutex_);
    return profiles_.at(profile).name;
}

InputDevice ProfileStore::get_profile_device_kind(int profile) const {
    std::lock_guard lock(mutex_);
    return profiles_.at(profile).device;
}

bool ProfileStore::is_profile_custom(int profile) const {
    std::lock_guard lock(mutex_);
    return profiles_.at(profile).custom;
}

// Lists custom profiles only, in the order added. The single-player and per-player keyboard
// profiles are created here with custom false, which keeps them out.
std::vector<int> ProfileStore::get_profile_list(InputDevice device) const {
    std::lock_guard lock(mutex_);
    if (device == InputDevice::Controller) return custom_controller_;
    if (device == InputDevice::Keyboard) return custom_keyboard_;
    return {};
}

int ProfileStore::get_player_profile_index(int player, InputDevice device) const {
    if (!is_device(device)) return -1;
    std::lock_guard lock(mutex_);
    return player_profiles_.at(player)[device_column(device)];
}

void ProfileStore::set_player_profile_index(int player, int profile, InputDevice device) {
    if (!is_device(device)) return;
    std::lock_guard lock(mutex_);
    player_profiles_.at(player)[device_column(device)] = profile;
}

InputField ProfileStore::get_binding(int profile, GameInput input, int slot) const {
    check_input(input);
    // An unknown slot reads as an empty binding, while an unknown input has already thrown.
    // set_binding ignores such a slot in the same way.
    if (slot != 0 && slot != 1) return kEmptyBinding;
    std::lock_guard lock(mutex_);
    return profiles_.at(profile).mappings[input][slot];
}

std::array<InputField, kBindingSlots> ProfileStore::get_bindings(int profile, GameInput input) const {
    check_input(input);
    std::lock_guard lock(mutex_);
    return profiles_.at(profile).mappings[input];
}

void ProfileStore::set_binding(int profile, GameInput input, int slot, InputField binding) {
    check_input(input);
    if (slot != 0 && slot != 1) return;
    std::lock_guard lock(mutex_);
    profiles_.at(profile).mappings[input][slot] = binding;
}

void ProfileStore::clear_input_bindings(int profile, GameInput input) {
    check_input(input);
    std::lock_guard lock(mutex_);
    profiles_.at(profile).mappings[input] = {};
}

std::vector<InputField> ProfileStore::default_mapping_locked(InputDevice device, GameInput input) {
    // Set even when no default is found. From here on set_default_mapping throws, so changed
    // defaults have to be in place before the first lookup, which includes filling a profile.
    defaults_used_ = true;
    const DefaultTable* table = device == InputDevice::Controller ? &default_controller_
                                : device == InputDevice::Keyboard ? &default_keyboard_
                                                                  : nullptr;
    if (!table) return {};
    auto it = table->find(input);
    return it == table->end() ? std::vector<InputField>{} : it->second;
}

void ProfileStore::fill_from_defaults_locked(int profile, InputDevice device, GameInput input) {
    std::vector<InputField> list = default_mapping_locked(device, input);
    auto& slots = profiles_.at(profile).mappings[input];
    for (int slot = 0; slot < kBindingSlots; ++slot) {
        // Every slot is written, so old bindings do not survive: a list of one binding fills slot
        // 0 and empties slot 1, and bindings past the last slot are dropped.
        slots[slot] = static_cast<size_t>(slot) < list.size() ? list[slot] : kEmptyBinding;
    }
}

void ProfileStore::reset_input_to_default(int profile, InputDevice device, GameInput input) {
    check_input(input);
    std::lock_guard lock(mutex_);
    fill_from_defaults_locked(profile, device, input);
}

void ProfileStore::apply_default_mappings(int profile, InputDevice device) {
    std::lock_guard lock(mutex_);
    for (int input = 0; input < kGameInputCount; ++input) {
        fill_from_defaults_locked(profile, device, static_cast<GameInput>(input));
    }
}

void ProfileStore::reset_profile_to_defaults(int profile, InputDevice device, size_t player_count) {
    std::lock_guard lock(mutex_);
    bool own_keyboard_profile = false;
    if (device == InputDevice::Keyboard) {
        for (size_t player = 0; player < player_count && !own_keyboard_profile; ++player) {
            // The profile belongs to a player when its index matches that of the player's key.
            // With player_count 2 the keys tried are keyboard_mp_player_0 and
            // keyboard_mp_player_1; the profile of a player beyond the count is filled from the
            // defaults like any other.
            own_keyboard_profile = find_locked(get_player_keyboard_profile_key(static_cast<int>(player))) == profile;
        }
    }
    if (own_keyboard_profile) {
        // For such a profile a reset means no bindings at all, which is also how
        // get_or_create_player_keyboard_profile first makes it.
        profiles_.at(profile).mappings = {};
        return;
    }
    for (int input = 0; input < kGameInputCount; ++input) {
        fill_from_defaults_locked(profile, device, static_cast<GameInput>(input));
    }
}

void ProfileStore::create_sp_profiles() {
    std::lock_guard lock(mutex_);
    // Repeated calls find the same two profiles, but each call points player 0 back at them. The
    // key strings are also what the profile file stores, so a changed key would no longer match
    // saved bindings.
    sp_keyboard_ = add_profile_locked("keyboard_sp", "Keyboard (SP)", InputDevice::Keyboard, false);
    sp_controller_ = add_profile_locked("controller_sp", "Controller (SP)", InputDevice::Controller, false);
    player_profiles_[0] = {sp_controller_, sp_keyboard_};
}

int ProfileStore::get_sp_keyboard_profile_index() const {
    std::lock_guard lock(mutex_);
    return sp_keyboard_;
}

int ProfileStore::get_sp_controller_profile_index() const {
    std::lock_guard lock(mutex_);
    return sp_controller_;
}

std::vector<InputField> ProfileStore::get_default_mapping(InputDevice device, GameInput input) {
    std::lock_guard lock(mutex_);
    return default_mapping_locked(device, input);
}

void ProfileStore::set_default_mapping(InputDevice device, GameInput input, std::vector<InputField> list) {
    check_input(input);
    std::lock_guard lock(mutex_);
    if (defaults_used_) throw std::runtime_error("Cannot set default mapping after it has been used.");
    (device == InputDevice::Controller ? default_controller_ : default_keyboard_)[input] = std::move(list);
}

ProfileStore& profile_store() {
    static ProfileStore store;
    return store;
}

int add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    return profile_store().add_profile(key, name, device, custom);
}
int find_profile_by_key(const std::string& key) { return profile_store().find_profile_by_key(key); }
int get_profile_count() { return profile_store().get_profile_count(); }
InputProfile get_profile(int profile) { return profile_store().get_profile(profile); }
std::string get_profile_name(int profile) { return profile_store().get_profile_name(profile); }
InputDevice get_profile_device_kind(int profile) { return profile_store().get_profile_device_kind(profile); }
bool is_profile_custom(int profile) { return profile_store().is_profile_custom(profile); }
std::vector<int> get_profile_list(InputDevice device) { return profile_store().get_profile_list(device); }

int get_player_profile_index(int player, InputDevice device) {
    return profile_store().get_player_profile_index(player, device);
}
void set_player_profile_index(int player, int profile, InputDevice device) {
    profile_store().set_player_profile_index(player, profile, device);
}

InputField get_binding(int profile, GameInput input, int slot) { return profile_store().get_binding(profile, input, slot); }
void set_binding(int profile, GameInput input, int slot, InputField binding) {
    profile_store().set_binding(profile, input, slot, binding);
}
void clear_input_bindings(int profile, GameInput input) { profile_store().clear_input_bindings(profile, input); }
void reset_input_to_default(int profile, InputDevice device, GameInput input) {
    profile_store().reset_input_to_default(profile, device, input);
}
void apply_default_mappings(int profile, InputDevice device) { profile_store().apply_default_mappings(profile, device); }
void reset_profile_to_defaults(int profile, InputDevice device) {
    // The count is read before the store is entered, so the players' lock is already released when
    // the store's is taken and the two are never held together here.
    profile_store().reset_profile_to_defaults(profile, device, get_num_assigned_players());
}

void create_sp_profiles() { profile_store().create_sp_profiles(); }
int get_sp_keyboard_profile_index() { return profile_store().get_sp_keyboard_profile_index(); }
int get_sp_controller_profile_index() { return profile_store().get_sp_controller_profile_index(); }

// Keys count players from 0 and names from 1: player 0 has the key keyboard_mp_player_0 and the
// name Keyboard (Player 1).
std::string get_player_keyboard_profile_key(int player) { return "keyboard_mp_player_" + std::to_string(player); }
std::string get_player_keyboard_profile_name(int player) {
    return "Keyboard (Player " + std::to_string(player + 1) + ")";
}
int find_player_keyboard_profile(int player) { return find_profile_by_key(get_player_keyboard_profile_key(player)); }
// add_profile returns an existing profile untouched, so a player's bindings survive repeated
// calls.
int get_or_create_player_keyboard_profile(int player) {
    return add_profile(get_player_keyboard_profile_key(player), get_player_keyboard_profile_name(player),
                       InputDevice::Keyboard, false);
}

std::vector<InputField> get_default_mapping(InputDevice device, GameInput input) {
    return profile_store().get_default_mapping(device, input);
}

} // namespace hostinput
