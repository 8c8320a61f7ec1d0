#pragma once
// The process-wide device record behind devices.h, shared with hot-plug. Lock order: controller_mutex before motion_mutex; snapshot_mutex is
// a leaf.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "hostinput/devices.h"

namespace hostinput {

// What the last poll took of the keyboard and mouse.
struct PollSnapshot {
    const uint8_t* keys = nullptr; // the source's live array
    int key_count = 0;
    uint32_t modifiers = 0;
    uint32_t mouse_buttons = 0;
};

struct DeviceState {
    std::mutex snapshot_mutex;
    PollSnapshot snapshot;

    std::mutex controller_mutex;
    std::vector<SDL_GameController*> open_controllers;
    std::unordered_map<int32_t, ControllerEntry> entries;

    std::mutex motion_mutex;
    float mouse_delta[2]{};
    float pending_mouse[2]{};

    std::atomic<bool> right_stick_suppressed{false};
};

DeviceState& devices();

// The joystick instance id of an open controller.
int32_t instance_id(SDL_GameController* controller);

} // namespace hostinput
