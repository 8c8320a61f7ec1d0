/*
 * Answers the console's controller and rumble calls from the host's input callbacks. Queries and
 * reads come in two steps: the start call posts the SI event, and a later get call fills in the
 * results. The number of channels set at init or afterwards bounds every loop over controllers.
 * Rumble state lives in the game's own pak record, which motor_init must fill before the motor can
 * be switched.
 */
#include "osemu/controllers.h"

#include <algorithm>
#include <cmath>

#include "callback_sets.h"
#include "osemu/events.h"
#include "recomp.h"

namespace osemu {

namespace {

// Stays within 0 to 4. While it is 0, queries and reads touch no records at all.
int32_t controller_channels = 0;

constexpr uint16_t standard_controller = 5;
constexpr uint8_t no_response = 8;
constexpr uint32_t motor_ready = 0x08;

gpr reg(int32_t address) {
    return (gpr)(int64_t)address;
}

// Each channel has a four-byte record: type in bytes 0 and 1, accessory flag in byte 2, error in
// byte 3. An absent device gets only its error byte written, so the rest keeps its old contents.
// Devices on channels 0 and 2 give the presence bits 0x05.
void query_controllers(uint8_t* rdram, uint8_t* presence, int32_t status_array) {
    uint8_t bits = 0;
    const auto device_info = input_callbacks().get_connected_device_info;
    for (int32_t i = 0; i < controller_channels; i++) {
        const gpr record = reg(status_array + 4 * i);
        const ConnectedDeviceInfo info = device_info != nullptr ? device_info((uint32_t)i) : ConnectedDeviceInfo{0, 0};
        if (info.device != 0) {
            MEM_HU(0, record) = info.device == 1 ? standard_controller : 0;
            MEM_BU(2, record) = info.accessory != 0 ? 1 : 0;
            MEM_BU(3, record) = 0;
            bits |= (uint8_t)(1u << i);
        } else {
            MEM_BU(3, record) = no_response;
        }
    }
    if (presence != nullptr) {
        *presence = bits;
    }
}

namespace pak {
constexpr int32_t status = 0;
constexpr int32_t queue = 4;
constexpr int32_t channel = 8;
constexpr int32_t active_bank = 101;
} // namespace pak

} // namespace

int32_t controller_init(uint8_t* rdram, int32_t, uint8_t* presence, int32_t status_array) {
    controller_channels = 4;
    query_controllers(rdram, presence, status_array);
    return 0;
}

int32_t controller_get_query(uint8_t* rdram, int32_t status_array) {
    query_controllers(rdram, nullptr, status_array);
    return 0;
}

int32_t controller_start_query(uint8_t*, int32_t) {
    post_si_event();
    return 0;
}

int32_t controller_start_read(uint8_t*, int32_t) {
    // Polled before the event goes out, so the thread it wakes reads fresh input.
    if (const auto poll = input_callbacks().poll_input) {
        poll();
    }
    post_si_event();
    return 0;
}

void controller_get_read_data(ControllerPad* pads) {
    const auto get_input = input_callbacks().get_input;
    for (int32_t i = 0; i < controller_channels; i++) {
        uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (get_input != nullptr && get_input((uint32_t)i, &buttons, &x, &y)) {
            const ConsoleStick stick = stick_to_console(x, y);
            pads[i].buttons = buttons;
            pads[i].stick_x = stick.x;
            pads[i].stick_y = stick.y;
            pads[i].err_no = 0;
        } else {
            // Buttons and stick keep their earlier values here, so err_no has to be checked before
            // they are used.
            pads[i].err_no = no_response;
        }
    }
}

int32_t controller_set_channels(uint8_t*, uint32_t channels) {
    // Only the low byte counts: 9 is capped to 4, and 0x102 gives 2.
    controller_channels = std::min<int32_t>(channels & 0xFF, 4);
    return 0;
}

int32_t controller_reset(uint8_t*, int32_t, int32_t) {
    return 0;
}

int32_t motor_init(uint8_t* rdram, int32_t queue, int32_t pak_record, int32_t channel) {
    const gpr record = reg(pak_record);
    // Cleared before any check, so after a failed init motor_access refuses the record, even one
    // that worked before.
    MEM_WU(pak::status, record) = 0;
    MEM_W(pak::queue, record) = queue;
    MEM_W(pak::channel, record) = channel;
    MEM_BU(pak::active_bank, record) = 0xFF;
    const auto device_info = input_callbacks().get_connected_device_info;
    if (device_info == nullptr) {
        return pak_no_controller;
    }
    const ConnectedDeviceInfo info = device_info((uint32_t)channel);
    if (info.device != 1) {
        return pak_no_controller;
    }
    switch (info.accessory) {
        case 0: return pak_no_pack;
        case 1: MEM_WU(pak::status, record) = motor_ready; return pak_ok;
        default: return pak_device_type;
    }
}

int32_t motor_access(uint8_t* rdram, int32_t pak_record, int32_t on) {
    const gpr record = reg(pak_record);
    if ((MEM_WU(pak::status, record) & motor_ready) == 0) {
        return pak_not_initialised;
    }
    if (const auto set_rumble = input_callbacks().set_rumble) {
        // The channel comes from the record motor_init filled in, not from the caller.
        set_rumble(MEM_WU(pak::channel, record), on != 0);
    }
    return pak_ok;
}

int32_t motor_start(uint8_t* rdram, int32_t pak_record) {
    return motor_access(rdram, pak_record, 1);
}

int32_t motor_stop(uint8_t* rdram, int32_t pak_record) {
    return motor_access(rdram, pak_record, 0);
}

// Maps a host stick position to the console's octagonal range. Full tilt along an axis gives about
// 82; full tilt on a diagonal has r near 98.4, so each part is 69.58, cut to 69. No part goes much
// beyond 82, which fits int8_t.
ConsoleStick stick_to_console(float x, float y) {
    constexpr float two_pi = 6.2831855f;
    constexpr float half_pi = 1.5707964f;
    constexpr float quarter_pi = 0.7853982f;
    constexpr float gate_angle = 1.3941457f;
    // Host sticks can report corners such as (1, 1), with length 1.41; the cap keeps them on the
    // octagon's edge.
    const float magnitude = std::min(1.0f, std::sqrt(x * x + y * y));
    const float theta = std::atan2(y, x);
    // atan2 can be negative and fmod keeps the sign, so a full turn is added first. The fold below
    // then uses the octagon's symmetry: 60 degrees becomes 30, and one edge formula serves all
    // eight sides.
    float a = std::fmod(theta + two_pi, half_pi);
    if (a > quarter_pi) {
        a = half_pi - a;
    }
    // Distance from the centre to the octagon's edge in direction a.
    const float r = 82.0f * std::sin(gate_angle) / std::sin(3.1415927f - a - gate_angle) * magnitude;
    return {(int8_t)(int32_t)std::trunc(std::cos(theta) * r), (int8_t)(int32_t)std::trunc(std::sin(theta) * r)};
}

} // namespace osemu
