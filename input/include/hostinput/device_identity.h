#pragma once
// Who a game controller is, and the list of controllers remembered with the
// profile each one uses. The list is ordered and only grows; the event pump
// adds to it while the UI looks controllers up, so it has a lock of its own.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

namespace hostinput {

struct DeviceIdentity {
    uint64_t hash = 0; // of the four numbers; 0 when there is no controller
    std::string serial;
    int32_t vendor = 0;
    int32_t product = 0;
    int32_t version = 0;
    int32_t crc16 = 0; // the checksum SDL keeps in the joystick GUID
};

// XXH3 (64-bit, seed 0) of vendor, product, version and crc16 as four 32-bit
// little-endian words. The serial does not enter it, so two pads of one
// model and firmware share a hash.
uint64_t device_identity_hash(const DeviceIdentity& identity);

// All zero, with an empty serial, for a null controller or one whose
// joystick SDL no longer knows.
DeviceIdentity get_device_identity(SDL_GameController* controller);
// "SERIAL_<serial>_VID_<vendor>_PID_<product>_VERSION_<version>_CRC16_<crc16>",
// the key of the controller's own profile.
std::string get_device_identity_string(const DeviceIdentity& identity);

struct RememberedDevice {
    DeviceIdentity identity;
    int profile = -1;
};

class RememberedDevices {
public:
    // The entry index (not a profile index) of the identity's hash, or -1.
    int find(const DeviceIdentity& identity) const;
    // Sets the profile of the hash's entry (its stored serial and numbers
    // stay), or appends one; returns the entry index.
    int assign(const DeviceIdentity& identity, int profile);
    int count() const;
    // Entry indices are trusted: they come from find, assign or count.
    RememberedDevice get(int entry) const;
    std::vector<RememberedDevice> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<RememberedDevice> entries_;
    std::unordered_map<uint64_t, int> by_hash_;
};

// The process-wide list beside the profile store, and its operations.
RememberedDevices& remembered_devices();
int find_device_profile(const DeviceIdentity& identity);
int assign_device_profile(const DeviceIdentity& identity, int profile);
int get_remembered_device_profile(int entry);

} // namespace hostinput
