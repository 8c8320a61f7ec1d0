/*
 * Recognises a controller seen before and finds the profile it was given. The numbers in its SDL
 * GUID are hashed, the hash leads to an index in a process-wide list, and the entry at that index
 * holds the profile. The serial is recorded but takes no part in the hash, so controllers with
 * equal numbers share one entry.
 */
#include "hostinput/device_identity.h"

#include <SDL2/SDL.h>
#include <xxhash.h>

#include "hostinput/ui_queries.h"

namespace hostinput {

uint64_t device_identity_hash(const DeviceIdentity& identity) {
    uint8_t bytes[16];
    const int32_t words[4] = {identity.vendor, identity.product, identity.version, identity.crc16};
    for (int i = 0; i < 4; ++i) {
        uint32_t word = static_cast<uint32_t>(words[i]);
        // Writes each word lowest byte first whatever the host's byte order, so equal numbers hash
        // alike on every machine. 0x1234 becomes 34 12 00 00.
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return XXH3_64bits(bytes, sizeof bytes);
}

DeviceIdentity get_device_identity(SDL_GameController* controller) {
    SDL_Joystick* joystick = controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
    if (!joystick) return {};
    DeviceIdentity identity;
    if (const char* serial = SDL_JoystickGetSerial(joystick)) identity.serial = serial;
    Uint16 vendor = 0, product = 0, version = 0, crc16 = 0;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    identity.vendor = vendor;
    identity.product = product;
    identity.version = version;
    identity.crc16 = crc16;
    identity.hash = device_identity_hash(identity);
    return identity;
}

std::string get_device_identity_string(const DeviceIdentity& identity) {
    return "SERIAL_" + identity.serial + "_VID_" + std::to_string(identity.vendor) + "_PID_" +
           std::to_string(identity.product) + "_VERSION_" + std::to_string(identity.version) + "_CRC16_" +
           std::to_string(identity.crc16);
}

int RememberedDevices::find(const DeviceIdentity& identity) const {
    std::lock_guard lock(mutex_);
    auto it = by_hash_.find(identity.hash);
    return it == by_hash_.end() ? -1 : it->second;
}

// A known hash keeps its index and its stored identity, and only the profile changes. A new one
// gets the list's size before the append, so the first entry is 0.
int RememberedDevices::assign(const DeviceIdentity& identity, int profile) {
    std::lock_guard lock(mutex_);
    if (auto it = by_hash_.find(identity.hash); it != by_hash_.end()) {
        entries_[it->second].profile = profile;
        return it->second;
    }
    int entry = static_cast<int>(entries_.size());
    entries_.push_back({identity, profile});
    by_hash_.emplace(identity.hash, entry);
    return entry;
}

int RememberedDevices::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

RememberedDevice RememberedDevices::get(int entry) const {
    std::lock_guard lock(mutex_);
    // The at() call throws std::out_of_range for a bad index, including the -1 that find gives for
    // an unknown device.
    return entries_.at(entry);
}

std::vector<RememberedDevice> RememberedDevices::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

RememberedDevices& remembered_devices() {
    static RememberedDevices list;
    return list;
}

// The result is an index into the remembered list, not a profile; get_remembered_device_profile
// makes that second step.
int find_device_profile(const DeviceIdentity& identity) { return remembered_devices().find(identity); }
int assign_device_profile(const DeviceIdentity& identity, int profile) {
    return remembered_devices().assign(identity, profile);
}
int get_remembered_device_profile(int entry) { return remembered_devices().get(entry).profile; }

int get_controller_profile_index(SDL_GameController* controller) {
    if (!controller) return -1;
    DeviceIdentity identity = get_device_identity(controller);
    // A zero hash is taken as no identity, so such a controller is never looked up.
    if (identity.hash == 0) return -1;
    int entry = find_device_profile(identity);
    return entry < 0 ? -1 : get_remembered_device_profile(entry);
}

} // namespace hostinput
