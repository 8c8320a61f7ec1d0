// A renderer context that draws nothing and counts what it is given.
#include <atomic>

#include "osemu/renderer_context.h"

namespace osemu::renderer {

namespace {

// Shared by all null contexts, so the counts add up across them; atomic, so they can be read while
// another thread draws.
std::atomic<uint64_t> display_lists{0};
std::atomic<uint64_t> dummy_workloads{0};
std::atomic<uint64_t> screen_updates{0};
std::atomic<uint64_t> config_updates{0};

class NullRendererContext final : public RendererContext {
public:
    // Reports itself valid and accepts each config update, so callers carry on as with a working
    // renderer.
    bool is_valid() override { return true; }
    bool update_config(const GraphicsConfig&, const GraphicsConfig&) override {
        config_updates++;
        return true;
    }
    void enable_present_early() override {}
    void send_display_list(OSTask*) override { display_lists++; }
    void send_dummy_workload(uint32_t) override { dummy_workloads++; }
    void update_screen() override { screen_updates++; }
    void shutdown() override {}
    // A fixed rate, as there is no display to ask.
    uint32_t get_display_refresh_rate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

} // namespace

std::unique_ptr<RendererContext> create_null_render_context(uint8_t*, recomp::WindowHandle, bool) {
    return std::make_unique<NullRendererContext>();
}

// The counters are loaded one after another, so counts taken during drawing may belong to slightly
// different moments.
NullRendererCounts null_renderer_counts() {
    return {display_lists.load(), dummy_workloads.load(), screen_updates.load(), config_updates.load()};
}

} // namespace osemu::renderer
