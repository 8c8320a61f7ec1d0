/*
 * Connects the host UI to a Prism::Application: the constructor fills in the emulated memory and
 * registers, copies the graphics settings and runs setup, and the other methods forward frames,
 * settings and texture pack changes to the running application. A failed setup leaves no
 * application behind, only the result code and, for two kinds of failure, a detail text, so
 * methods other than shutdown rely on a setup that succeeded. Services outside the renderer are
 * reached through ContextNeighbours, whose default calls the mod runtime. Queued texture pack
 * actions take effect just before a display list is sent.
 */
#include "hostui/prism_context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "hostui/graphics_settings.h"
#include "hostui/renderer_capabilities.h"
#include "hostui/texture_pack_actions.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/rdp/state.h"
#include "prism/texture_cache.h"
#include "recomp/mods.h"

namespace hostui::renderer {

namespace {

using osemu::renderer::GraphicsConfig;

// Placeholder MI interrupt register followed by eight display-processor
// registers: the State raises interrupt bits in the first; the runtime
// learns of finished tasks by its own means.
uint32_t register_block[9] = {};
// Stays false until a context's setup succeeds; a later failed setup leaves the earlier answer in
// place, because the constructor returns before storing a new one.
std::atomic<bool> sample_positions_supported{false};

ContextNeighbours default_neighbours;
// Points at an object this module does not own. It starts at the default and is never null, so
// context_neighbours can dereference it unchecked.
std::atomic<ContextNeighbours*> installed_neighbours{&default_neighbours};

constexpr int32_t FullscreenWindowMode = 1;

} // namespace

int64_t ContextNeighbours::mod_order_index(const std::string& mod_id) { return recomp::mods::get_mod_order_index(mod_id); }

std::filesystem::path ContextNeighbours::mod_folder(const std::string& mod_id) {
    return recomp::mods::get_mod_folder_by_id(mod_id);
}

void ContextNeighbours::report_error(const std::string& message) { std::printf("[ERROR] %s\n", message.c_str()); }

ContextNeighbours& context_neighbours() { return *installed_neighbours.load(); }
bool context_neighbours_installed() { return installed_neighbours.load() != &default_neighbours; }

// Null restores the default. A context binds its neighbours once, at construction, so a later call
// here does not redirect one that already exists, and the object passed in must outlive the
// contexts bound to it.
void set_context_neighbours(ContextNeighbours* neighbours) {
    installed_neighbours.store(neighbours != nullptr ? neighbours : &default_neighbours);
}

bool get_sample_positions_supported() { return sample_positions_supported.load(); }

// Settings are written into the application before setup runs, because setup is where the device
// gets created. The neighbours in the options win over the installed ones.
PrismContext::PrismContext(uint8_t* rdram, recomp::WindowHandle window, int32_t presentation_mode, bool developer_mode,
                           const ContextOptions& options)
    : neighbours(options.neighbours != nullptr ? *options.neighbours : *installed_neighbours.load()) {
    neighbours.set_render_hooks();

    Prism::Application::Core core;
    core.window = static_cast<SDL_Window*>(window.window);
    core.rdram = rdram;
    core.rdramSize = options.rdramSize;
    core.miInterruptRegister = &register_block[0];
    core.viRegisters = options.viRegisters != nullptr ? options.viRegisters : osemu::get_screen_update_state();
    core.checkInterrupts = [] {};
    Prism::ApplicationConfiguration configuration;
    // The settings come from get_graphics_config below, so Prism's own configuration file stays
    // out of it.
    configuration.useConfigurationFile = false;
    app = std::make_unique<Prism::Application>(core, configuration);
    app->interfaceFactory = options.interfaceFactory;

    const GraphicsConfig config = osemu::renderer::get_graphics_config();
    apply_graphics_config(app->userConfig, config);
    app->userConfig.developerMode = developer_mode;
    app->enhancementConfig.f3dexForceBranch = true;
    app->enhancementConfig.textureScaleLOD = true;
    app->enhancementConfig.presentationMode = to_presentation_mode(presentation_mode);
    app->userConfig.graphicsAPI = from_graphics_api(config.api_option);

    setup_result = to_setup_result(app->setup());
    // Read before the failure branch, which destroys the application; the chosen API is therefore
    // recorded even when setup fails.
    chosen_api = int32_t(to_graphics_api(app->graphicsAPI));
    if (setup_result != 0) {
        const auto failed = Prism::SetupResult(setup_result);
        // Only these two failures ask for the list of tried devices; others leave the detail text
        // as it was.
        if (failed == Prism::SetupResult::GraphicsAPINotFound || failed == Prism::SetupResult::GraphicsDeviceNotFound) {
            setup_detail = options.triedDevices();
        }
        app.reset();
        return;
    }
    app->setFullScreen(config.wm_option == FullscreenWindowMode);
    const rhi::RenderDeviceCapabilities& capabilities = app->device->getCapabilities();
    // Without programmable sample locations the level stays 0, whatever sample counts the device
    // offers. With them, the level has to suit both the colour and the depth format.
    int32_t level = 0;
    if (capabilities.sampleLocations) {
        level = max_msaa_level_for(true, app->device->getSampleCountsSupported(rhi::RenderFormat::R8G8B8A8_UNORM),
                                   app->device->getSampleCountsSupported(rhi::RenderFormat::D32_FLOAT));
    }
    record_max_msaa_level(level);
    sample_positions_supported.store(capabilities.sampleLocations);
    neighbours.update_msaa_availability(capabilities.sampleLocations);
}

PrismContext::~PrismContext() = default;

// Returns false when the plan finds nothing to apply. The request is taken on each call, even
// then. Otherwise the new values are copied into userConfig first, since updateUserConfig receives
// only the discard flag, and multisampling is rebuilt last, against the updated settings.
bool PrismContext::update_config(const GraphicsConfig& previous, const GraphicsConfig& next) {
    const ConfigUpdatePlan plan = plan_config_update(previous, next, take_config_update_request());
    if (!plan.apply) return false;
    if (plan.changeFullScreen) app->setFullScreen(plan.fullScreen);
    apply_graphics_config(app->userConfig, next);
    app->updateUserConfig(plan.discard);
    if (plan.updateMultisampling) app->updateMultisampling();
    return true;
}

void PrismContext::enable_present_early() {
    app->enhancementConfig.presentationMode = Prism::EnhancementConfiguration::PresentationMode::PresentEarly;
    app->updateEnhancementConfig();
}

// The result of apply has three cases: no value means the loaded packs stay as they are, an empty
// list removes them all, and a filled list is loaded.
void PrismContext::check_texture_pack_actions() {
    const auto sources = texture_packs.apply(take_texture_pack_actions(), neighbours);
    if (!sources) return;
    if (sources->empty()) {
        app->textureCache->clearReplacements();
        return;
    }
    // Pack files are read whole, each checked for memory; what parsing a
    // pack's database still asks for may not be had either, and the game
    // goes on without the packs rather than ending.
    try {
        app->textureCache->loadReplacementDirectories(*sources);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Not enough memory to load the texture packs; they stay off.\n");
        // Drops whatever was loaded before memory ran out, so that no partial set stays active.
        // Exceptions of other types still propagate to the caller.
        app->textureCache->clearReplacements();
    }
}

void PrismContext::send_display_list(OSTask* task) {
    check_texture_pack_actions();
    app->processor->sendDisplayList(*task);
}

// Submits a single filled rectangle as a workload, without any display list from the game, using
// the given address as a colour image 320 pixels wide.
void PrismContext::send_dummy_workload(uint32_t framebuffer_address) {
    Prism::State& state = *app->state;
    state.startDisplayListTimer();
    state.rdp->setColorImage(0, 2, 320, framebuffer_address);
    // Fill cycle, perspective correction, bilinear filter, filter
    // conversion and no alpha dither.
    state.rdp->setOtherMode(0x382C30, 0);
    // Rectangle corners are in quarter pixels, hence the shift: 320 becomes 1280 and 240 becomes
    // 960.
    state.rdp->fillRect(0, 0, 320 << 2, 240 << 2);
    state.submitWorkload();
    state.endDisplayListTimer();
}

void PrismContext::update_screen() {
    const uint32_t rate = get_display_refresh_rate();
    // The rate is polled on every screen update, but is passed on only when
    // note_display_refresh_rate reports it against the last one.
    if (note_display_refresh_rate(last_refresh_rate, rate)) neighbours.set_display_refresh_rate(rate);
    app->updateScreen();
}

void PrismContext::shutdown() {
    // The check covers a context whose setup failed and which holds no application.
    if (app) app->end();
}

uint32_t PrismContext::get_display_refresh_rate() const { return app->sharedState->windowRefreshRate.load(); }

float PrismContext::get_resolution_scale() const {
    return resolution_scale(app->userConfig, app->sharedState->swapChainHeight.load());
}

std::unique_ptr<osemu::renderer::RendererContext> create_render_context(uint8_t* rdram, recomp::WindowHandle window,
                                                                        int32_t presentation_mode, bool developer_mode) {
    return std::make_unique<PrismContext>(rdram, window, presentation_mode, developer_mode);
}

} // namespace hostui::renderer
