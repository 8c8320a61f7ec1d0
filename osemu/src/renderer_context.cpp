/*
 * Passes renderer creation and API naming to registered callbacks and keeps the current graphics
 * config. The creation callback must be set before a context is requested, since its absence is a
 * fatal error, while a missing name callback falls back to built-in names. A new config is stored
 * and flagged under one mutex, and readers get their own copy.
 */
#include "osemu/renderer_context.h"

#include <mutex>

#include "osemu/errors.h"
#include "osemu/events.h"

namespace osemu::renderer {

namespace {

// Not covered by config_mutex, so registration has to finish before other threads use the
// callbacks.
RendererCallbacks callbacks;
std::mutex config_mutex;
GraphicsConfig current_config;

} // namespace

void set_callbacks(const RendererCallbacks& set) {
    callbacks = set;
}

std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, recomp::WindowHandle window, bool developer_mode) {
    const auto factory = callbacks.create_render_context;
    if (factory == nullptr) {
        show_error_message("[Error] The mandatory render callback `create_render_context` was not registered");
        fatal_exit("osemu/src/renderer_context", __LINE__, "create_render_context", 1);
    }
    return factory(rdram, window, developer_mode);
}

std::string get_graphics_api_name(GraphicsApi api) {
    if (const auto name = callbacks.get_graphics_api_name) {
        return name(api);
    }
    switch (api) {
        case GraphicsApi::Auto: return "Auto";
        case GraphicsApi::D3D12: return "D3D12";
        case GraphicsApi::Vulkan: return "Vulkan";
        case GraphicsApi::Metal: return "Metal";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer.
    return "[Unknown graphics API]";
}

GraphicsConfig get_graphics_config() {
    std::lock_guard lock(config_mutex);
    return current_config;
}

void set_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(config_mutex);
    current_config = config;
    // Flagged under the mutex: the graphics thread reads the values after
    // the flag, so it never applies an older one last.
    trigger_config_action();
}

} // namespace osemu::renderer
