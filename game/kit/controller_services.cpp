/*
 * Routes controller reads to one installed, unowned service, or yields a default reading without
 * one.
 */
#include "game/controller_services.h"

namespace game {

namespace {
ControllerServices* installed = nullptr;
} // namespace

// Null uninstalls; the returned pointer lets a caller restore the previous service.
ControllerServices* set_controller_services(ControllerServices* services) {
    ControllerServices* previous = installed;
    installed = services;
    return previous;
}

bool controller_services_installed() { return installed != nullptr; }

PadReading read_controller(uint32_t port) {
    return installed != nullptr ? installed->read_pad(port) : PadReading{};
}

} // namespace game
