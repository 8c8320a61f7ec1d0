#pragma once
// The profile file: every input profile and every remembered controller in
// one JSON document ("version" 3, "profiles", "controllers"), written through
// "<path>.temp" with the previous file kept as "<path>.bak", and read with the
// backup as fallback. Files of the older layout (a "keyboard" and a
// "controller" mappings object, no "version") load too.
//
// The loader takes what it can: an element with a member missing or of the
// wrong JSON type is skipped, the rest still loads, and the next save keeps it.
// What a file of the current layout holds that this version does not read (a
// newer version's members, of the document, of a profile still there or of
// its mappings) the saves write back as the file held it.
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hostinput/bindings.h"
#include "hostinput/device_identity.h"

namespace hostinput {

class ProfileStore;

// The process-wide store and remembered list. Load returns false when
// neither the file nor its backup gives a JSON object (both single-player
// profiles then take their defaults) or when the document lacks its
// "profiles" or "controllers" array; save returns false when the file
// cannot be written. A save that would write what the file read whole at
// the load gave (or what the last save wrote) writes nothing; so does one of
// the defaults where neither the file nor its backup was there.
//
// A file that is there and cannot be used is told (report_file_problem): a
// damaged one is kept beside as "<path>.damaged"; one that cannot be read
// is the player's as it stands, and no save writes over it (or its backup)
// until the program ends, the refused save told instead.
bool load_input_profiles(const std::filesystem::path& path);
bool save_input_profiles(const std::filesystem::path& path);

// The same on a given store and list.
bool load_input_profiles(ProfileStore& store, RememberedDevices& devices, const std::filesystem::path& path);
bool save_input_profiles(const ProfileStore& store, const RememberedDevices& devices,
                         const std::filesystem::path& path);
nlohmann::json input_profiles_to_json(const ProfileStore& store, const RememberedDevices& devices);

// Reads object[member], a mappings object, into the profile: a game input's
// array sets as many slots as it has elements (at most two); a game input
// without an array takes the default list's slots. False when the member is
// missing.
bool load_mappings(const nlohmann::json& object, ProfileStore& store, int profile, InputDevice device,
                   const std::string& member);
// Writes the profile's two bindings of the input into object[enumerator text].
void mapping_to_json(nlohmann::json& object, const ProfileStore& store, int profile, GameInput input);

nlohmann::json input_field_to_json(InputField field);
// False (field unchanged) unless the value is an object with integer
// "input_type" and "input_id".
bool input_field_from_json(const nlohmann::json& value, InputField& field);
nlohmann::json device_identity_to_json(const DeviceIdentity& identity);
// False unless the value is an object with a string "serial" and integer
// "vendor", "product", "version" and "crc16"; the hash is left as it was.
bool device_identity_from_json(const nlohmann::json& value, DeviceIdentity& identity);
// "Controller" and "Keyboard"; any other device is written as "Controller".
nlohmann::json input_device_to_json(InputDevice device);
// "Keyboard" reads as Keyboard, any other string as Controller, a value that
// is not a string as None.
InputDevice input_device_from_json(const nlohmann::json& value);

} // namespace hostinput
