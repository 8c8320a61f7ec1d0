#pragma once
// Everything the console OS emulation needs from the host and the runtime
// above it, as eight sets of function pointers installed once at start-up.
// Any member may be null except where stated; each caller skips a null one.
#include <cstdint>
#include <string>

#include "osemu/errors.h"
#include "osemu/renderer_context.h"
#include "osemu/rsp_task.h"
#include "osemu/threads.h"
#include "recomp/window_handle.h"

namespace osemu {

struct RspCallbacks {
    void (*init)() = nullptr;
    // Required whenever a non-graphics task can be submitted.
    bool (*run_task)(uint8_t* rdram, OSTask* task) = nullptr;
};

using RendererCallbacks = renderer::RendererCallbacks;

struct AudioCallbacks {
    // Samples where they lie in console memory (two per host word, swapped).
    void (*queue_samples)(int16_t* samples, uint32_t sample_count) = nullptr;
    uint32_t (*get_frames_remaining)() = nullptr;
    void (*set_frequency)(uint32_t sample_rate) = nullptr;
    // The queue as save states keep it (either may be null): the bytes still
    // queued and the game time (ns) since they last drained.
    void (*save_queue)(uint64_t& bytes, int64_t& drained_ago) = nullptr;
    void (*load_queue)(uint64_t bytes, int64_t drained_ago) = nullptr;
};

// device: 0 nothing, 1 a standard controller, other values other devices.
// accessory: 0 none, 1 rumble pak, other values unsupported accessories.
struct ConnectedDeviceInfo {
    uint32_t device;
    uint32_t accessory;
};

struct InputCallbacks {
    void (*poll_input)() = nullptr;
    bool (*get_input)(uint32_t controller, uint16_t* buttons, float* x, float* y) = nullptr;
    void (*set_rumble)(uint32_t controller, bool on) = nullptr;
    ConnectedDeviceInfo (*get_connected_device_info)(uint32_t controller) = nullptr;
};

// Used by the start routine alone.
struct GfxCallbacks {
    void* (*create_gfx)() = nullptr;
    recomp::WindowHandle (*create_window)(void* gfx_data) = nullptr;
    void (*update_gfx)(void* gfx_data) = nullptr;
};

struct EventsCallbacks {
    void (*vi_callback)() = nullptr;       // every retrace, on the VI Thread
    void (*gfx_init_callback)() = nullptr; // once, on the Gfx Thread, when the renderer is ready
};

struct ErrorHandlingCallbacks {
    MessageBoxCallback message_box = nullptr;
};

struct ThreadsCallbacks {
    GameThreadNameCallback get_game_thread_name = nullptr;
};

// The runtime's run state and how a console thread enters translated code.
// The runtime installs this set (recomp::link_console_os) before it starts
// any console or event thread; every member is required.
struct RuntimeCallbacks {
    // The program is ending: long-lived threads stop.
    bool (*exit_requested)() = nullptr;
    // A game was requested: retraces reach the game instead of dummy frames.
    bool (*game_started)() = nullptr;
    // Returns once the main thread no longer draws through the renderer.
    void (*wait_for_renderer_release)() = nullptr;
    // The body of every console thread.
    void (*run_thread_entry)(uint8_t* rdram, uint32_t vram, uint64_t stack_pointer, uint64_t argument) = nullptr;
};

// Installed before the first console or event thread starts; later calls
// must install the same set.
void set_runtime_callbacks(const RuntimeCallbacks& runtime);

// Called once before any thread of the emulation exists. The gfx set is not
// kept: the start routine calls it itself.
void set_callbacks(const RspCallbacks& rsp, const RendererCallbacks& renderer, const AudioCallbacks& audio,
                   const InputCallbacks& input, const GfxCallbacks& gfx, const EventsCallbacks& events,
                   const ErrorHandlingCallbacks& error_handling, const ThreadsCallbacks& threads);

// The console library's initialisation: nothing to do on the host.
void console_init();

} // namespace osemu
