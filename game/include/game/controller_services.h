#pragma once
// Controller input for game code that reads the controllers without the
// console library (the crash screen). The input side installs an
// implementation; while none is installed, no controller is connected.
#include <cstdint>

namespace game {

// One controller as the console's button read reports it.
struct PadReading {
    bool connected = false;
    uint16_t buttons = 0;
    int8_t stick_x = 0;
    int8_t stick_y = 0;
};

class ControllerServices {
public:
    virtual ~ControllerServices() = default;
    // The controller in port 0-3 as it is now; may wait briefly for fresh
    // input, so that a loop polling it does not spin.
    virtual PadReading read_pad(uint32_t port) = 0;
};

// Returns the services it replaces; nullptr removes them.
ControllerServices* set_controller_services(ControllerServices* services);
bool controller_services_installed();
PadReading read_controller(uint32_t port);

} // namespace game
