#pragma once
// Controllers and rumble paks, answered from the host's input callbacks
// instead of an emulated serial bus.
#include <cstdint>

namespace osemu {

// One pad as the host reports it, in host order.
struct ControllerPad {
    uint16_t buttons;
    int8_t stick_x;
    int8_t stick_y;
    uint8_t err_no; // 0 valid, 8 no controller
    uint8_t spare;
};
static_assert(sizeof(ControllerPad) == 6);

// Accessory results of the console library.
constexpr int32_t pak_ok = 0;
constexpr int32_t pak_no_pack = 1;
constexpr int32_t pak_no_controller = 4;
constexpr int32_t pak_not_initialised = 5;
constexpr int32_t pak_device_type = 11;

// `status_array` is the console address of the game's controller status
// records (4 bytes each); `presence` receives one bit per present port.
int32_t controller_init(uint8_t* rdram, int32_t queue, uint8_t* presence, int32_t status_array);
int32_t controller_get_query(uint8_t* rdram, int32_t status_array);
int32_t controller_start_query(uint8_t* rdram, int32_t queue);
int32_t controller_start_read(uint8_t* rdram, int32_t queue);
// Fills one record per polled port; the others are not touched.
void controller_get_read_data(ControllerPad* pads);
int32_t controller_set_channels(uint8_t* rdram, uint32_t channels);
int32_t controller_reset(uint8_t* rdram, int32_t queue, int32_t status_array);

// `pak` is the console address of the game's accessory record.
int32_t motor_init(uint8_t* rdram, int32_t queue, int32_t pak, int32_t channel);
int32_t motor_access(uint8_t* rdram, int32_t pak, int32_t on);
int32_t motor_start(uint8_t* rdram, int32_t pak);
int32_t motor_stop(uint8_t* rdram, int32_t pak);

struct ConsoleStick {
    int8_t x;
    int8_t y;
};
// A host stick position (each axis nominally -1 to 1) inside the console
// stick's octagonal gate, 82 units along the axes.
ConsoleStick stick_to_console(float x, float y);

} // namespace osemu
