#pragma once
// The runtime's renderer context on the renderer application: the graphics
// thread creates one through create_render_context, hands it every graphics
// task, retrace, settings change and launcher frame, and ends it.
#include <cstdint>
#include <memory>

#include "hostui/texture_pack_sets.h"
#include "osemu/renderer_context.h"
#include "osemu/vi.h"
#include "prism/application.h"
#include "recomp/memory_map.h"
#include "recomp/window_handle.h"

namespace hostui::renderer {

// What the context asks of the host, the menus and the mod loader. The
// defaults tell nobody and know no mods or prompt pack; the host installs
// its own before the graphics thread starts.
class ContextNeighbours : public TexturePackSources {
public:
    // Lets the user interface install its render hooks before set-up.
    virtual void set_render_hooks() {}
    virtual void update_msaa_availability(bool /*sample_positions_supported*/) {}
    virtual void set_display_refresh_rate(uint32_t /*rate*/) {}
    // The mod loader's answers.
    int64_t mod_order_index(const std::string& mod_id) override;
    std::filesystem::path mod_folder(const std::string& mod_id) override;
    std::filesystem::path prompt_pack_folder() override { return {}; }
    // Tells the user of a fault in a mod; the default prints the line the
    // host's error box also prints.
    virtual void report_error(const std::string& message);
};

// Null restores the defaults. The object must outlive every context.
void set_context_neighbours(ContextNeighbours* neighbours);
// The installed neighbours, or the defaults.
ContextNeighbours& context_neighbours();
bool context_neighbours_installed();

// What a context is built over besides the runtime's arguments; tests
// replace the graphics interface and the video registers.
struct ContextOptions {
    ContextNeighbours* neighbours = nullptr; // null: the installed ones
    Prism::RenderInterfaceFactory interfaceFactory = Prism::createPlatformRenderInterface;
    // What the factory tried, in words, when it gave no interface or device.
    std::function<std::string()> triedDevices = Prism::describePlatformDevices;
    const osemu::ViRegisters* viRegisters = nullptr; // null: the runtime's screen-update record
    // Console memory the renderer reads: the game's RAM and, above it, the
    // display lists the host writes there (the game's lists branch into them).
    uint32_t rdramSize = recomp::memory_map::host_display_lists_end - recomp::memory_map::window_start;
};

class PrismContext : public osemu::renderer::RendererContext {
public:
    // `window.window` is the host's SDL window (null: the renderer opens
    // its own); `presentation_mode` 0 to 2 becomes the presentation mode,
    // any other value "Console".
    PrismContext(uint8_t* rdram, recomp::WindowHandle window, int32_t presentation_mode, bool developer_mode,
                 const ContextOptions& options = {});
    ~PrismContext() override;

    bool is_valid() override { return app != nullptr; }
    bool update_config(const osemu::renderer::GraphicsConfig& previous,
                       const osemu::renderer::GraphicsConfig& next) override;
    void enable_present_early() override;
    void send_display_list(OSTask* task) override;
    void send_dummy_workload(uint32_t framebuffer_address) override;
    void update_screen() override;
    void shutdown() override;
    uint32_t get_display_refresh_rate() const override;
    float get_resolution_scale() const override;

    Prism::Application* application() { return app.get(); }

private:
    void check_texture_pack_actions();

    ContextNeighbours& neighbours;
    std::unique_ptr<Prism::Application> app;
    TexturePackSets texture_packs;
    uint32_t last_refresh_rate = 0;
};

// The runtime's factory; a failed set-up still yields a context, whose
// is_valid is false.
std::unique_ptr<osemu::renderer::RendererContext> create_render_context(uint8_t* rdram, recomp::WindowHandle window,
                                                                        int32_t presentation_mode, bool developer_mode);

// Recorded by the last context that set up: whether the device has
// programmable sample positions (the highest MSAA level is in
// renderer_capabilities.h). Any thread.
bool get_sample_positions_supported();

} // namespace hostui::renderer
