#include "host/frontend.h"

#include <SDL2/SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/controller_services.h"
#include "game/host_hooks.h"
#include "host/controllers.h"
#include "host/hooks/capture_key.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/fps_counter.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/hud_overlays.h"
#include "host/hooks/look_samples.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/photo_overlay.h"
#include "host/hooks/save_state_notice.h"
#include "host/hooks/save_states.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"
#include "host/input_script.h"
#include "host/libultra_extras.h"
#include "host/settings/cbutton_remap.h"
#include "host/settings/prompt_device.h"
#include "host/settings/presets.h"
#include "host/settings/prompt_pack.h"
#include "host/settings/renderer_link.h"
#include "host/settings/rumble.h"
#include "host/settings/settings.h"
#include "hostinput/devices.h"
#include "hostinput/event_pump.h"
#include "hostinput/players.h"
#include "hostui/graphics_settings.h"
#include "hostui/message_box.h"
#include "hostui/mod_ui_api.h"
#include "hostui/paths.h"
#include "hostui/prism_context.h"
#include "hostui/program_config.h"
#include "hostui/texture_pack_mods.h"
#include "hostui/theme.h"
#include "hostui/ui_hooks.h"
#include "hostui/ui_state.h"
#include "menus/graphics_tab.h"
#include "osemu/clock.h"
#include "osemu/controllers.h"
#include "osemu/errors.h"
#include "prism/host_values.h"
#include "platform/file_dialog.h"
#include "recomp/config.h"
#include "recomp/run_state.h"
#include "recomp/start.h"

namespace fennik {

namespace {

// Set where the window can show nothing (the renderer did not start): the
// main thread hides it, rather than leave an empty black window behind the
// desktop's box. SDL's window calls belong to the main thread.
std::atomic<bool> hide_empty_window{false};

// While the window's UI is up, what the program must say is drawn in the
// window's own message modal; the desktop's box is for where no window can
// be drawn (the renderer did not start).
void show_message_box(const std::string& text) {
    if (hostui::window_shows_messages()) {
        hostui::show_message(text);
    } else {
        hide_empty_window = true;
        hostui::message_box(text.c_str());
    }
}

// The renderer's context reaches the UI, the graphics tab, the prompt pack
// and the error box through these.
class FrontendNeighbours final : public hostui::renderer::ContextNeighbours {
public:
    void set_render_hooks() override { hostui::set_render_hooks(); }
    void update_msaa_availability(bool supported) override {
        hostui::config::update_msaa_availability(supported);
        // The presets' locks were taken before the device was known.
        update_stored_preset_locks();
    }
    void set_display_refresh_rate(uint32_t rate) override { hostui::config::set_display_refresh_rate(rate); }
    std::filesystem::path prompt_pack_folder() override {
        const std::string folder = prompt_pack_path();
        return std::filesystem::path(std::u8string(folder.begin(), folder.end()));
    }
    void report_error(const std::string& message) override { show_message_box(message); }
};

FrontendNeighbours neighbours;

// What the settings ask of the renderer, through its bridge.
class BridgeRendererLink final : public RendererLink {
public:
    void request_config_update() override { hostui::renderer::request_config_update(); }
    void set_user_configuration_callback(UserConfigurationCallback callback) override {
        hostui::renderer::set_user_configuration_callback(std::move(callback));
    }
    bool get_sample_positions_supported() override { return hostui::renderer::get_sample_positions_supported(); }
    void trigger_texture_pack_update() override { hostui::renderer::trigger_texture_pack_update(); }
};

BridgeRendererLink renderer_bridge;

// The crash screen reads the first pads itself, without the console library:
// the same controllers, read afresh.
class CrashScreenPads final : public game::ControllerServices {
public:
    game::PadReading read_pad(uint32_t port) override {
        frontend_input_update();
        uint16_t buttons = 0;
        float x = 0.0f, y = 0.0f;
        if (!get_controller_input(static_cast<int>(port), &buttons, &x, &y)) return {};
        const osemu::ConsoleStick stick = osemu::stick_to_console(x, y);
        return {true, buttons, stick.x, stick.y};
    }
};

CrashScreenPads crash_screen_pads;

// The wide-screen hooks read the window's size at their every use; SDL tells
// each change (a resize, the full-screen switch) on the main thread.
int window_size_watch(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
        event->window.windowID == SDL_GetWindowID(hostui::get_main_window())) {
        publish_window_size(event->window.data1, event->window.data2);
        std::printf("[frontend] window %dx%d\n", event->window.data1, event->window.data2);
    }
    return 0;
}

osemu::ConnectedDeviceInfo controller_connected_callback(uint32_t port) {
    const ControllerPortStatus status = controller_port_status(static_cast<int32_t>(port));
    return {status.connected, status.rumble};
}

bool get_input(uint32_t player, uint16_t* buttons, float* x, float* y) {
    return get_controller_input(static_cast<int>(player), buttons, x, y);
}

// Assignment stamps on the console clock's base.
hostinput::Timestamp console_clock_now() { return std::chrono::nanoseconds(osemu::time_since_start()); }

void load_controller_mappings() {
    const std::u8string path = hostui::get_asset_path("controllerdb.txt").u8string();
    SDL_RWops* file = SDL_RWFromFile(reinterpret_cast<const char*>(path.c_str()), "rb");
    const int added = file != nullptr ? SDL_GameControllerAddMappingsFromRW(file, 1) : -1;
    if (added < 0) {
        std::fprintf(stderr, "[frontend] couldn't load the controller mappings: %s\n", SDL_GetError());
    } else {
        std::printf("[frontend] controller mappings: %d added\n", added);
    }
}

} // namespace

void apply_theme_colors() {
    using hostui::ThemeColor;
    constexpr hostui::Color text{240, 212, 138, 255};
    constexpr hostui::Color primary{60, 160, 30, 255};
    const std::pair<ThemeColor, hostui::Color> entries[] = {
        {ThemeColor::Background1, {11, 6, 4, 255}}, {ThemeColor::Text, text},
        {ThemeColor::TextActive, {255, 233, 194, 255}}, {ThemeColor::TextDim, {201, 174, 110, 255}},
        {ThemeColor::Primary, primary},                 {ThemeColor::PrimaryL, {120, 220, 60, 255}},
        {ThemeColor::PrimaryD, {30, 110, 10, 255}},     {ThemeColor::Elevated, {90, 200, 50, 48}},
    };
    for (const auto& [slot, color] : entries) hostui::set_theme_color(slot, color);
    // The translucent families A5 to A80 follow each other in the table.
    constexpr uint8_t family_alphas[] = {13, 51, 77, 128, 204};
    for (const auto& [first, base] : {std::pair{ThemeColor::TextA5, text}, std::pair{ThemeColor::PrimaryA5, primary}}) {
        for (int i = 0; i < 5; i++) {
            hostui::set_theme_color(static_cast<ThemeColor>(static_cast<int>(first) + i),
                                    {base.r, base.g, base.b, family_alphas[i]});
        }
    }
}

void frontend_setup(const recomp::GameEntry&) {
    hostui::programconfig::set_program_name(program_name);
    hostui::programconfig::set_program_id(program_id);
    // The launcher lists the registered games itself; its callbacks are
    // registered with the settings below.
    hostui::register_primary_font("InterVariable.ttf", "Inter Variable");
    hostui::register_extra_font("LuckiestGuy-Regular.ttf", "Luckiest Guy");
    apply_theme_colors();
    hostui::register_ui_exports();
    // Mods' UI callbacks run once per pass of the game's main loop.
    game::hooks::mod_ui_callbacks.install(hostui::dispatch_queued_callbacks);
    // The controller reads rely on it.
    hostinput::set_single_player_mode(true);
    load_input_script();
    // A settings file that could not be read, or a change that could not be
    // written, is told in the window (held until it opens) and the terminal.
    recomp::config::set_file_problem_reporter([](const std::string& text) { hostui::show_message(text); });
    // SIGTERM while a file picker is open ends the program as anywhere else.
    platform::set_file_dialog_stop([] { return recomp::exit_flag().load(); });
    // Before the settings: their callback and the presets' start-up update
    // reach the renderer through it.
    set_renderer_link(&renderer_bridge);
    init_settings();
}

void install_frontend_callbacks(recomp::StartConfiguration& configuration) {
    hostui::renderer::set_context_neighbours(&neighbours);
    configuration.renderer_callbacks.create_render_context = frontend_create_render_context;
    configuration.input_callbacks = {.poll_input = frontend_input_update,
                                     .get_input = get_input,
                                     .set_rumble = frontend_set_rumble,
                                     .get_connected_device_info = controller_connected_callback};
    configuration.gfx_callbacks = {.create_gfx = frontend_sdl_init,
                                   .create_window = frontend_create_window,
                                   .update_gfx = frontend_frame_hook};
    configuration.error_callbacks.message_box = show_message_box;
    Prism::host_values::tell_player = [](const char* text) { show_message_box(text); };
    // A fatal error's message is read in the window before the program ends.
    osemu::set_fatal_exit_wait(hostui::wait_until_messages_read);
    hostinput::set_time_source(console_clock_now);
    set_controller_port_status_source(controller_port_status);
    game::set_controller_services(&crash_screen_pads);
}

void* frontend_sdl_init() {
    const std::pair<const char*, const char*> hints[] = {
        {"SDL_WINDOWS_DPI_AWARENESS", "permonitorv2"},  {"SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0"},
        {"SDL_JOYSTICK_HIDAPI_PS4_RUMBLE", "1"},        {"SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1"},
        {"SDL_MOUSE_FOCUS_CLICKTHROUGH", "1"},          {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"},
        // Closing the window stays a window event, which asks first during
        // play; a quit event then only comes from outside (SIGTERM, SIGINT).
        {SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0"},
    };
    for (const auto& [name, value] : hints) SDL_SetHint(name, value);
    const Uint32 subsystems = std::getenv("FENNIK_NO_CONTROLLER") != nullptr
                                  ? SDL_INIT_VIDEO
                                  : SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(subsystems) != 0) std::fprintf(stderr, "[frontend] SDL_Init failed: %s\n", SDL_GetError());
    SDL_version version;
    SDL_GetVersion(&version);
    std::printf("[frontend] SDL %d.%d.%d\n", version.major, version.minor, version.patch);
    load_controller_mappings();
    SDL_AddEventWatch(controller_event_watch, nullptr);
    for (int index = 0; index < SDL_NumJoysticks(); index++) log_controller(index);

    cbutton_remap();
    // No file-dialog library needs starting on this platform.
    install_free_camera_mouse_watch();
    photo_mode_setup();
    savestates_setup();
    install_prompt_device_watch();
    install_capture_key_watch();
    return nullptr;
}

bool display_reachable(std::string& why) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool x11 = set("DISPLAY"), wayland = set("WAYLAND_DISPLAY");
    if (requested == nullptr && !x11 && !wayland) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!was_up) {
        // Only the X server is tried when no Wayland display is named: the
        // Wayland probe would print its own complaint about the session.
        if (requested == nullptr && !wayland) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (failed != 0) {
            why = x11 ? std::string("DISPLAY=") + std::getenv("DISPLAY") + " cannot be reached" : SDL_GetError();
            return false;
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (!was_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The drivers that draw nowhere are only taken when asked for by name.
    const bool headless = name.empty() || name == "offscreen" || name == "dummy" || name == "evdev";
    if (headless && (requested == nullptr || SDL_strcasecmp(requested, name.c_str()) != 0)) {
        why = "SDL found only its " + (name.empty() ? std::string("no") : name) + " video driver";
        return false;
    }
    return true;
}

bool parse_window_size(const std::string& text, int& width, int& height) {
    const size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    const auto number = [](const std::string& digits, int& out) {
        if (digits.empty() || digits.size() > 5) return false;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 16384) return false;
        out = value;
        return true;
    };
    int w = 0, h = 0;
    if (!number(text.substr(0, cross), w) || !number(text.substr(cross + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

recomp::WindowHandle frontend_create_window(void*) {
    int width = window_width, height = window_height;
    static const TextSwitch size_switch{"FENNIK_WINDOW_SIZE"};
    if (size_switch.is_set() && !parse_window_size(size_switch.text(), width, height)) {
        std::printf("[testing] FENNIK_WINDOW_SIZE \"%s\" is no WIDTHxHEIGHT; the window is %dx%d\n",
                    size_switch.text().c_str(), width, height);
    }
    SDL_Window* window = SDL_CreateWindow(hostui::programconfig::get_program_name().c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    hostui::set_main_window(window);
    if (window == nullptr) {
        std::fprintf(stderr, "[frontend] SDL_CreateWindow failed: %s\n", SDL_GetError());
        return {};
    }
    int shown_width = 0, shown_height = 0;
    SDL_GetWindowSize(window, &shown_width, &shown_height);
    publish_window_size(shown_width, shown_height);
    SDL_DelEventWatch(window_size_watch, nullptr);
    SDL_AddEventWatch(window_size_watch, nullptr);
    return {window, static_cast<uint32_t>(syscall(SYS_gettid))};
}

void frontend_frame_hook(void*) {
    if (hide_empty_window.exchange(false)) {
        if (SDL_Window* window = hostui::get_main_window()) SDL_HideWindow(window);
    }
    hostinput::handle_events();
    cbutton_remap_if_requested();
    refresh_controller_ids();
    fps_counter_frame();
    photo_ui_frame();
    savestate_notice_frame();
    crosshair_frame();
    prompt_pictures_frame();
}

void frontend_input_update() {
    hostinput::poll_inputs();
    mouse_look_sample();
}

void frontend_set_rumble(uint32_t port, bool on) {
    note_scripted_rumble(port, on);
    set_rumble_request(port, on);
}

std::unique_ptr<osemu::renderer::RendererContext>
frontend_create_render_context(uint8_t* console_memory, recomp::WindowHandle window, bool developer_mode) {
    return hostui::renderer::create_render_context(console_memory, window, 2, developer_mode);
}

} // namespace fennik
