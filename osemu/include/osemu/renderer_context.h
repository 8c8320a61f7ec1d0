#pragma once
// What the console OS emulation asks of a renderer. The graphics thread hands
// every graphics task, screen update and option change to one context made by
// the host's factory; it never draws anything itself.
#include <cstdint>
#include <memory>
#include <string>

#include "osemu/rsp_task.h"
#include "recomp/window_handle.h"

namespace osemu::renderer {

enum class GraphicsApi : int32_t { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

// The graphics options, as numbers; the settings pages own their names.
class GraphicsConfig {
public:
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false;
    int32_t res_option = 0;    // 0 Original, 1 Original2x, 2 Auto
    int32_t wm_option = 0;     // 0 Windowed, 1 Fullscreen
    int32_t hr_option = 0;     // 0 Original, 1 Clamp16x9, 2 Expand
    int32_t api_option = 0;    // GraphicsApi
    int32_t ar_option = 0;     // 0 Original, 1 Expand
    int32_t msaa_option = 0;   // 0 None, 1 MSAA2X, 2 MSAA4X
    int32_t rr_option = 0;     // 0 Original, 1 Display, 2 Manual
    int32_t hpfb_option = 0;   // 0 Auto, 1 On, 2 Off
    int32_t rr_manual_value = 0;
    int32_t ds_option = 0;     // 0 Off, 2 2x, 4 4x
};

class RendererContext {
public:
    virtual ~RendererContext() = default;
    // Set-up succeeded and the context can render.
    virtual bool is_valid() = 0;
    // 0 on success; 1 to 4 name the failures the graphics thread reports.
    virtual int32_t get_setup_result() const { return setup_result; }
    // After a failure to find a device (3 or 4): what was tried, in words
    // that follow "Tried: " (the loader, the devices found); may be empty.
    virtual std::string get_setup_detail() const { return setup_detail; }
    virtual int32_t get_graphics_api() const { return chosen_api; }
    // False when nothing relevant changed.
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    virtual void enable_present_early() = 0;
    virtual void send_display_list(OSTask* task) = 0;
    virtual void send_dummy_workload(uint32_t framebuffer_address) = 0;
    virtual void update_screen() = 0;
    virtual void shutdown() = 0;
    virtual uint32_t get_display_refresh_rate() const = 0;
    virtual float get_resolution_scale() const = 0;

protected:
    int32_t setup_result = 0;
    std::string setup_detail;
    int32_t chosen_api = 0;
};

struct RendererCallbacks {
    // Mandatory.
    std::unique_ptr<RendererContext> (*create_render_context)(uint8_t* rdram, recomp::WindowHandle window,
                                                              bool developer_mode) = nullptr;
    // Optional display names of the graphics APIs.
    std::string (*get_graphics_api_name)(GraphicsApi api) = nullptr;
};

void set_callbacks(const RendererCallbacks& callbacks);
// Ends the program when no factory was registered.
std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, recomp::WindowHandle window, bool developer_mode);
std::string get_graphics_api_name(GraphicsApi api);

GraphicsConfig get_graphics_config();
// Replaces the current options and asks the graphics thread to apply them.
void set_graphics_config(const GraphicsConfig& config);

// A renderer that draws nothing, for tests and runs without a window: it only
// counts what it is given.
struct NullRendererCounts {
    uint64_t display_lists;
    uint64_t dummy_workloads;
    uint64_t screen_updates;
    uint64_t config_updates;
};
std::unique_ptr<RendererContext> create_null_render_context(uint8_t* rdram, recomp::WindowHandle window,
                                                            bool developer_mode);
// Totals over every null context of the process.
NullRendererCounts null_renderer_counts();

} // namespace osemu::renderer
