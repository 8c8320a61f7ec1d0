#pragma once
// The video interface: a "next" state the game's calls change at any time and
// a "current" state each retrace makes visible, the fourteen video registers
// the renderer reads, the event registrations and the retrace countdown.
#include <cstddef>
#include <cstdint>

namespace osemu {

// The console library's video mode record, as host-order words in console
// memory.
struct ConsoleViMode {
    uint32_t type; // the 8-bit type in the top byte
    uint32_t control;
    uint32_t width;
    uint32_t burst;
    uint32_t v_sync;
    uint32_t h_sync;
    uint32_t leap;
    uint32_t h_start;
    uint32_t x_scale;
    uint32_t v_current;
    struct Field {
        uint32_t origin;
        uint32_t y_scale;
        uint32_t v_start;
        uint32_t v_burst;
        uint32_t v_intr;
    } fields[2];
};
static_assert(sizeof(ConsoleViMode) == 80);

// In the order of the console's video register file.
struct ViRegisters {
    uint32_t status, origin, width, v_intr, v_current, burst, v_sync, h_sync, leap, h_start, v_start, v_burst, x_scale,
        y_scale;
};
static_assert(sizeof(ViRegisters) == 56);

// The video state as save states store it: 25 little-endian words.
struct ViSnapshot {
    uint8_t bytes[100];
};

// Game-facing operations (console threads).
void vi_set_mode(uint8_t* rdram, int32_t mode);
void vi_swap_buffer(uint8_t* rdram, uint32_t framebuffer);
void vi_black(bool black);
void vi_repeat_line(bool enable);
void vi_set_special_features(uint32_t features);
void vi_set_x_scale(float scale);
void vi_set_y_scale(float scale);
void vi_set_event(uint8_t* rdram, int32_t queue, uint32_t message, int32_t retrace_count);
uint32_t vi_get_current_framebuffer();
uint32_t vi_get_next_framebuffer();
// Event 4 SP, 5 SI, 6 AI, 9 DP; others are ignored.
void event_message_set(uint8_t* rdram, int32_t event, int32_t queue, uint32_t message);
uint32_t virtual_to_physical(uint32_t address);

// The retrace side (the VI Thread).
void prepare_dummy_frame();
void publish_next_vi_state();
ViRegisters get_published_vi_registers();
// The record the renderer reads at each screen update.
ViRegisters* get_screen_update_state();

// Save states.
ViSnapshot save_vi_state(uint8_t* rdram);
void load_vi_state(uint8_t* rdram, const ViSnapshot& snapshot);
// Replaces console memory with a state's RAM while the retrace side, which
// reads the video mode record there, waits: it never sees a half-copied one.
void load_console_memory(uint8_t* rdram, const uint8_t* ram, size_t size);
// How many times console memory was replaced: host-side caches of console
// data compare it to drop what a restored memory made stale.
uint64_t console_memory_loads();

} // namespace osemu

namespace osemu {
// Everything back to its state at process start: for tests.
void reset_vi_state();
}
