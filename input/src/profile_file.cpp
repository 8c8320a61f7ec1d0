#include "hostinput/profile_file.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "hostinput/profiles.h"
#include "json_numbers/json_numbers.h"
#include "recomp/config.h"
#include "recomp/json_file.h"

namespace hostinput {
namespace {

using nlohmann::json;

constexpr int kFileVersion = 3;

// The member as a whole number that fits T, or nothing when it is missing or
// is not one (2.0 is, 2.5 and 1e10 are not).
template <typename T>
std::optional<T> integer_member(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    std::string ignored;
    return json_numbers::to_integer<T>(*it, {}, ignored);
}

// The member's string; empty when it is missing or not a string.
std::string string_member(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

const json* array_member(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

// One profile element; false when it lacks a usable key, name or device, or
// its "custom" is not a boolean.
bool load_profile(const json& element, ProfileStore& store, std::vector<int>& loaded) {
    if (!element.is_object()) return false;
    std::string key = string_member(element, "key");
    std::string name = string_member(element, "name");
    auto device_it = element.find("device");
    InputDevice device = device_it == element.end() ? InputDevice::None : input_device_from_json(*device_it);
    auto custom_it = element.find("custom");
    if (custom_it != element.end() && !custom_it->is_boolean()) return false;
    bool custom = custom_it != element.end() && custom_it->get<bool>();
    if (key.empty() || name.empty() || device == InputDevice::None) return false;

    int index = store.add_profile(key, name, device, custom);
    if (!load_mappings(element, store, index, device, "mappings")) store.apply_default_mappings(index, device);
    loaded.push_back(index);
    return true;
}

// One remembered controller; false when it lacks a usable identity or a
// profile that loaded.
bool load_controller(const json& element, ProfileStore& store, RememberedDevices& devices) {
    if (!element.is_object()) return false;
    auto guid = element.find("guid");
    auto profile_key = element.find("profile");
    if (guid == element.end() || profile_key == element.end() || !profile_key->is_string()) return false;
    int profile = store.find_profile_by_key(profile_key->get<std::string>());
    DeviceIdentity identity;
    if (profile < 0 || !device_identity_from_json(*guid, identity)) return false;
    identity.hash = device_identity_hash(identity);
    devices.assign(identity, profile);
    return true;
}

// The profile files that could not be read at their load, with why: the
// player's as they stand, written over by no save in this run. And the
// files read whole, with what the store made of them then (or wrote since),
// as JSON text: a save that would write the same writes nothing, so a
// file of an older layout stays as it is until the player changes a control.
// And of each file read in the current layout, what this version does not
// read, to be written back (a newer version's): its other members, and per
// profile key that profile's other members and mappings, in the file's
// shape ({"version": 4, "profiles": [{"key": "k1", "color": 3, "mappings":
// {"PHOTO": ...}}]} keeps {"version": 4, "profiles": [{"key": "k1",
// "color": 3, "mappings": {"PHOTO": ...}}]}: whatever the save does not
// write itself).
//
// And of each such file, what this version knows and could not read (a
// newer version's form of it), with what the store took for it at the load:
// the saves write it back as the file held it while the store's part stays
// what it took, and drop it once the player changes that part.
struct UnreadParts {
    // "profiles" or "controllers" when not an array.
    std::map<std::string, json> members;
    // Elements of those arrays that did not load.
    std::vector<json> profiles, controllers;
    // Per profile key: its "mappings" when not an object, or the game
    // inputs whose bindings did not all read.
    std::map<std::string, std::map<std::string, json>> mappings;
    json taken; // the store as the load left it
};

struct HeldFiles {
    std::mutex mutex;
    std::map<std::filesystem::path, std::string> reasons;
    std::map<std::filesystem::path, std::string> synced;
    std::map<std::filesystem::path, json> read;
    std::map<std::filesystem::path, UnreadParts> unread;
};

HeldFiles& held_files() {
    static HeldFiles instance;
    return instance;
}

void hold_file(const std::filesystem::path& path, const std::string& reason) {
    std::lock_guard lock{held_files().mutex};
    if (reason.empty()) {
        held_files().reasons.erase(path);
    } else {
        held_files().reasons[path] = reason;
    }
}

std::string held_reason(const std::filesystem::path& path) {
    std::lock_guard lock{held_files().mutex};
    auto held = held_files().reasons.find(path);
    return held != held_files().reasons.end() ? held->second : std::string{};
}

// Empty forgets the path (what the file holds is not known).
void set_synced(const std::filesystem::path& path, std::string text) {
    std::lock_guard lock{held_files().mutex};
    if (text.empty()) {
        held_files().synced.erase(path);
    } else {
        held_files().synced[path] = std::move(text);
    }
}

bool is_synced(const std::filesystem::path& path, const std::string& text) {
    std::lock_guard lock{held_files().mutex};
    auto synced = held_files().synced.find(path);
    return synced != held_files().synced.end() && synced->second == text;
}

bool read_profiles(ProfileStore& store, RememberedDevices& devices, const std::filesystem::path& path,
                   const recomp::JsonFileRead& read, UnreadParts& unread);

void remember_read(const std::filesystem::path& path, const std::optional<json>& document, UnreadParts unread) {
    std::lock_guard lock{held_files().mutex};
    if (document && document->contains("version")) {
        held_files().read[path] = *document;
        held_files().unread[path] = std::move(unread);
    } else {
        held_files().read.erase(path);
        held_files().unread.erase(path);
    }
}

// A game input's bindings this version cannot read in full: not an array,
// more slots than a profile has, or a slot that is no binding.
bool bindings_unreadable(const json& slots) {
    if (!slots.is_array() || slots.size() > size_t(kBindingSlots)) return true;
    InputField ignored;
    return std::any_of(slots.begin(), slots.end(), [&](const json& slot) { return !input_field_from_json(slot, ignored); });
}

// A profile's "mappings" this version cannot read in full, by member.
std::map<std::string, json> unread_mappings(const json& element) {
    const auto mappings = element.find("mappings");
    if (mappings == element.end()) return {};
    if (!mappings->is_object()) return {{"mappings", *mappings}};
    std::map<std::string, json> unread;
    for (const char* name : kGameInputNames) {
        const auto slots = mappings->find(name);
        if (slots != mappings->end() && bindings_unreadable(*slots)) unread.emplace(name, *slots);
    }
    return unread;
}

template <class Json>
Json* profile_with_key(Json& profiles, const std::string& key) {
    if (!profiles.is_array()) return nullptr;
    for (Json& profile : profiles) {
        if (profile.is_object() && string_member(profile, "key") == key) return &profile;
    }
    return nullptr;
}

// Puts back into the document a save writes what the file held and this
// version could not read, where the store's part is still what the load
// took for it.
void put_back_unread(json& document, const UnreadParts& unread) {
    for (json& profile : document["profiles"]) {
        const std::string key = string_member(profile, "key");
        const auto parts = unread.mappings.find(key);
        const json* was = profile_with_key(unread.taken.at("profiles"), key);
        if (parts == unread.mappings.end() || was == nullptr) continue;
        for (const auto& [name, value] : parts->second) {
            json& now = name == "mappings" ? profile["mappings"] : profile["mappings"][name];
            const json& then = name == "mappings" ? was->at("mappings") : was->at("mappings").value(name, json());
            if (now == then) now = value;
        }
    }
    // An element the store made a profile of its own for (a single-player
    // profile's defaults) stays while that profile is as the load made it.
    for (const json& element : unread.profiles) {
        const std::string key = element.is_object() ? string_member(element, "key") : std::string{};
        json* now = key.empty() ? nullptr : profile_with_key(document["profiles"], key);
        const json* then = key.empty() ? nullptr : profile_with_key(unread.taken.at("profiles"), key);
        if (now == nullptr) {
            document["profiles"].push_back(element);
        } else if (then != nullptr && *now == *then) {
            *now = element;
        }
    }
    json& controllers = document["controllers"];
    for (const json& element : unread.controllers) {
        const auto guid = element.is_object() ? element.find("guid") : element.end();
        const bool taken_again = guid != element.end() && std::any_of(controllers.begin(), controllers.end(), [&](const json& entry) {
                                     return entry.value("guid", json()) == *guid;
                                 });
        if (!taken_again) controllers.push_back(element);
    }
    for (const auto& [name, member] : unread.members) {
        if (document[name] == unread.taken.at(name)) document[name] = member;
    }
}

// Adds to `into` each member of `from` it lacks.
void add_missing_members(json& into, const json& from) {
    if (!into.is_object() || !from.is_object()) return;
    for (const auto& [key, member] : from.items()) {
        if (!into.contains(key)) into[key] = member;
    }
}

// The document a save writes: what the store holds, and what the file held
// that this version does not write (its other members, those of a profile
// still there and of its mappings).
json with_members_not_read(json document, const std::filesystem::path& path) {
    std::lock_guard lock{held_files().mutex};
    const auto read = held_files().read.find(path);
    if (read == held_files().read.end()) return document;
    const json& file = read->second;
    std::map<std::string, const json*> file_profiles;
    if (const json* profiles = array_member(file, "profiles")) {
        for (const json& element : *profiles) {
            if (element.is_object()) file_profiles.emplace(string_member(element, "key"), &element);
        }
    }
    for (json& profile : document["profiles"]) {
        const auto found = file_profiles.find(string_member(profile, "key"));
        if (found == file_profiles.end()) continue;
        if (const auto mappings = found->second->find("mappings"); mappings != found->second->end()) {
            add_missing_members(profile["mappings"], *mappings);
        }
        add_missing_members(profile, *found->second);
    }
    add_missing_members(document, file);
    if (const auto unread = held_files().unread.find(path); unread != held_files().unread.end()) {
        put_back_unread(document, unread->second);
    }
    return document;
}

} // namespace

bool load_input_profiles(ProfileStore& store, RememberedDevices& devices, const std::filesystem::path& path) {
    recomp::JsonFileRead read =
        recomp::read_json_keeping_damaged(path, [](const json& document) { return document.is_object(); });
    UnreadParts unread;
    const bool loaded = read_profiles(store, devices, path, read, unread);
    unread.taken = input_profiles_to_json(store, devices);
    remember_read(path, read.document, std::move(unread));
    const bool from_file = read.document && !read.from_backup;
    // With neither the file nor its backup there, the defaults stand for the
    // file: it is made at the player's first change, not at a visit.
    const bool none_there = !read.document && read.missing;
    set_synced(path, from_file || none_there
                         ? with_members_not_read(input_profiles_to_json(store, devices), path).dump()
                         : std::string{});
    return loaded;
}

namespace {

bool read_profiles(ProfileStore& store, RememberedDevices& devices, const std::filesystem::path& path,
                   const recomp::JsonFileRead& read, UnreadParts& unread) {
    store.create_sp_profiles();
    const int keyboard = store.get_sp_keyboard_profile_index();
    const int controller = store.get_sp_controller_profile_index();
    if (!read.problem.empty()) recomp::config::report_file_problem(read.problem);
    hold_file(path, read.unread_reason);
    const std::optional<json>& document = read.document;
    if (!document) {
        store.apply_default_mappings(keyboard, InputDevice::Keyboard);
        store.apply_default_mappings(controller, InputDevice::Controller);
        return false;
    }
    if (!document->contains("version")) {
        if (!load_mappings(*document, store, keyboard, InputDevice::Keyboard, "keyboard")) {
            store.apply_default_mappings(keyboard, InputDevice::Keyboard);
        }
        if (!load_mappings(*document, store, controller, InputDevice::Controller, "controller")) {
            store.apply_default_mappings(controller, InputDevice::Controller);
        }
        return true;
    }

    // The single-player profiles the file does not give take their defaults,
    // so that the menu can always be opened and confirmed.
    std::vector<int> loaded;
    auto fill_unread_sp_profiles = [&] {
        for (auto [profile, device] : {std::pair{keyboard, InputDevice::Keyboard}, {controller, InputDevice::Controller}}) {
            if (std::find(loaded.begin(), loaded.end(), profile) == loaded.end()) {
                store.apply_default_mappings(profile, device);
            }
        }
    };
    for (const char* name : {"profiles", "controllers"}) {
        const auto member = document->find(name);
        if (member != document->end() && !member->is_array()) unread.members.emplace(name, *member);
    }
    const json* profiles = array_member(*document, "profiles");
    if (!profiles) {
        fill_unread_sp_profiles();
        return false;
    }
    for (const json& element : *profiles) {
        if (!load_profile(element, store, loaded)) {
            unread.profiles.push_back(element);
            continue;
        }
        if (auto parts = unread_mappings(element); !parts.empty()) {
            unread.mappings[string_member(element, "key")] = std::move(parts);
        }
    }
    fill_unread_sp_profiles();

    const json* controllers = array_member(*document, "controllers");
    if (!controllers) return false;
    for (const json& element : *controllers) {
        if (!load_controller(element, store, devices)) unread.controllers.push_back(element);
    }
    return true;
}

} // namespace

bool load_input_profiles(const std::filesystem::path& path) {
    return load_input_profiles(profile_store(), remembered_devices(), path);
}

json input_profiles_to_json(const ProfileStore& store, const RememberedDevices& devices) {
    json profiles = json::array();
    const int count = store.get_profile_count();
    for (int index = 0; index < count; ++index) {
        InputProfile profile = store.get_profile(index);
        json mappings = json::object();
        for (int input = 0; input < kGameInputCount; ++input) {
            mapping_to_json(mappings, store, index, static_cast<GameInput>(input));
        }
        profiles.push_back({{"key", profile.key},
                            {"name", profile.name},
                            {"device", input_device_to_json(profile.device)},
                            {"custom", profile.custom},
                            {"mappings", std::move(mappings)}});
    }
    json controllers = json::array();
    for (const RememberedDevice& device : devices.entries()) {
        if (device.profile < 0 || device.profile >= count) continue;
        controllers.push_back(
            {{"guid", device_identity_to_json(device.identity)}, {"profile", store.get_profile(device.profile).key}});
    }
    return {{"version", kFileVersion}, {"profiles", std::move(profiles)}, {"controllers", std::move(controllers)}};
}

bool save_input_profiles(const ProfileStore& store, const RememberedDevices& devices,
                         const std::filesystem::path& path) {
    const json document = with_members_not_read(input_profiles_to_json(store, devices), path);
    const std::string text = document.dump();
    if (is_synced(path, text)) return true;
    std::string told;
    const bool written = recomp::write_json_unless_held(path, document, held_reason(path), told);
    if (written) {
        set_synced(path, text);
    } else {
        recomp::config::report_file_problem(told);
    }
    return written;
}

bool save_input_profiles(const std::filesystem::path& path) {
    return save_input_profiles(profile_store(), remembered_devices(), path);
}

bool load_mappings(const json& object, ProfileStore& store, int profile, InputDevice device,
                   const std::string& member) {
    if (!object.is_object()) return false;
    auto mappings = object.find(member);
    if (mappings == object.end()) return false;
    for (int index = 0; index < kGameInputCount; ++index) {
        auto input = static_cast<GameInput>(index);
        const json* slots = mappings->is_object() ? array_member(*mappings, kGameInputNames[index]) : nullptr;
        if (slots) {
            const size_t count = std::min<size_t>(slots->size(), kBindingSlots);
            for (size_t slot = 0; slot < count; ++slot) {
                InputField field;
                if (input_field_from_json((*slots)[slot], field)) {
                    store.set_binding(profile, input, static_cast<int>(slot), field);
                }
            }
            continue;
        }
        std::vector<InputField> defaults = store.get_default_mapping(device, input);
        for (size_t slot = 0; slot < std::min<size_t>(defaults.size(), kBindingSlots); ++slot) {
            store.set_binding(profile, input, static_cast<int>(slot), defaults[slot]);
        }
    }
    return true;
}

void mapping_to_json(json& object, const ProfileStore& store, int profile, GameInput input) {
    json slots = json::array();
    for (InputField field : store.get_bindings(profile, input)) slots.push_back(input_field_to_json(field));
    object[kGameInputNames[input]] = std::move(slots);
}

json input_field_to_json(InputField field) {
    return {{"input_type", static_cast<uint32_t>(field.input_type)}, {"input_id", field.input_id}};
}

bool input_field_from_json(const json& value, InputField& field) {
    if (!value.is_object()) return false;
    std::optional<uint32_t> type = integer_member<uint32_t>(value, "input_type");
    std::optional<int32_t> id = integer_member<int32_t>(value, "input_id");
    if (!type || !id) return false;
    field = {static_cast<InputType>(*type), *id};
    return true;
}

json device_identity_to_json(const DeviceIdentity& identity) {
    return {{"serial", identity.serial},
            {"vendor", identity.vendor},
            {"product", identity.product},
            {"version", identity.version},
            {"crc16", identity.crc16}};
}

bool device_identity_from_json(const json& value, DeviceIdentity& identity) {
    if (!value.is_object()) return false;
    auto serial = value.find("serial");
    std::optional<int32_t> vendor = integer_member<int32_t>(value, "vendor");
    std::optional<int32_t> product = integer_member<int32_t>(value, "product");
    std::optional<int32_t> version = integer_member<int32_t>(value, "version");
    std::optional<int32_t> crc16 = integer_member<int32_t>(value, "crc16");
    if (serial == value.end() || !serial->is_string() || !vendor || !product || !version || !crc16) return false;
    identity.serial = serial->get<std::string>();
    identity.vendor = *vendor;
    identity.product = *product;
    identity.version = *version;
    identity.crc16 = *crc16;
    return true;
}

json input_device_to_json(InputDevice device) {
    return device == InputDevice::Keyboard ? "Keyboard" : "Controller";
}

InputDevice input_device_from_json(const json& value) {
    if (!value.is_string()) return InputDevice::None;
    return value.get<std::string>() == "Keyboard" ? InputDevice::Keyboard : InputDevice::Controller;
}

} // namespace hostinput
