// The front end's set-up, its start-configuration slots, SDL's start and the
// window, under SDL's dummy video driver in a temporary data folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/controller_services.h"
#include "game/host_hooks.h"
#include "host/controllers.h"
#include "host/frontend.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"
#include "host/settings/renderer_link.h"
#include "host/settings/rumble.h"
#include "host/settings/settings.h"
#include "hostinput/players.h"
#include "hostui/graphics_settings.h"
#include "hostui/mod_ui_api.h"
#include "hostui/program_config.h"
#include "hostui/texture_pack_actions.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/start.h"
#include "support/temp_folder.h"

namespace frontend_test {

namespace fs = std::filesystem;

// A mapping for the GUID of a virtual joystick, so the file adds one line.
constexpr const char* one_mapping =
    "# a comment line\n"
    "03000000000000000000000000007601,Test pad,a:b0,b:b1,platform:Linux,\n";

class FrontendSetup : public ::testing::Test {
protected:
    // SDL is shut down first because it reads the driver's name when video starts. The temporary
    // folder becomes both the working folder and the app folder, so files are found or made there
    // by either way.
    void SetUp() override {
        SDL_Quit();
        // Overwrites what is there, which also undoes the driver name an earlier case left behind.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        previous = fs::current_path();
        fs::current_path(folder.path());
        recomp::set_app_folder_path(folder.path());
    }
    // The working folder is put back before the fixture's members are destroyed, so the process
    // does not stand in the temporary folder when its object goes. Settings are not reset here: a
    // case that builds them does it itself.
    void TearDown() override {
        // The set-up's links are process-wide: the next case starts without them.
        fennik::set_renderer_link(nullptr);
        hostui::renderer::set_user_configuration_callback({});
        game::set_controller_services(nullptr);
        fs::current_path(previous);
        unsetenv("FENNIK_NO_CONTROLLER");
        SDL_Quit();
    }

    // Call it before frontend_sdl_init, which reads the mappings. A case that does not call it has
    // no mapping file in its folder.
    void write_mappings(const std::string& text) {
        fs::create_directories(folder / "assets");
        test::write_text(folder / "assets" / "controllerdb.txt", text);
    }

    test::TempFolder folder;
    fs::path previous;
};

// The theme's list is expanded into one colour per entry, in the list's order, so the slot's
// number is the index. This holds as long as the enum follows the same list. The slot is not
// checked against the end.
hostui::Color default_color(hostui::ThemeColor slot) {
    static const hostui::Color defaults[] = {
#define DEFAULT_COLOR(name, r, g, b, a) hostui::Color{r, g, b, a},
        HOSTUI_THEME_COLORS(DEFAULT_COLOR)
#undef DEFAULT_COLOR
    };
    return defaults[static_cast<int>(slot)];
}

// Whether a window can be shown, from the environment: a display named and
// reachable, or a driver asked for by name; a driver that draws nowhere is
// taken only when it is the one asked for.
TEST_F(FrontendSetup, TheDisplayIsReachableOnlyThroughADriverThatDrawsOrOneAskedForByName) {
    const struct {
        const char* driver;   // SDL_VIDEODRIVER, null: unset
        const char* display;  // DISPLAY, null: unset
        const char* wayland;  // WAYLAND_DISPLAY, null: unset
        bool reachable;
        // The whole text expected, not a part of it; a reachable display must leave it empty.
        const char* why;
    } rows[] = {
        {nullptr, nullptr, nullptr, false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, ":7391", nullptr, false, "DISPLAY=:7391 cannot be reached"},
        {"dummy", nullptr, nullptr, true, ""},
        // SDL falls back on a driver that draws nowhere, not asked for.
        {nullptr, nullptr, "nowhere-7391", false, "SDL found only its offscreen video driver"},
        {"offscreen", nullptr, nullptr, true, ""},
    };
    // Null has to remove the variable: one set to an empty string is a different environment from
    // one not set.
    const auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row puts all three variables, so none is left over from the row before.
        put("SDL_VIDEODRIVER", row.driver);
        put("DISPLAY", row.display);
        put("WAYLAND_DISPLAY", row.wayland);
        std::string why;
        EXPECT_EQ(fennik::display_reachable(why), row.reachable);
        EXPECT_EQ(why, row.why);
        // Matters to the next row as well: with video still up, SDL would not read the new driver
        // name.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the probe leaves video as it found it";
    }
    // The last row leaves the offscreen driver named. TearDown restores none of these three, so
    // they are settled here, with no display named for what follows.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

TEST_F(FrontendSetup, NamesTheProgramDressesTheUiAndBuildsTheSettingsOnce) {
    recomp::GameEntry entry;
    fennik::frontend_setup(entry);

    EXPECT_EQ(hostui::programconfig::get_program_name(), "Fennik LNO: Encore");
    // The id is the name above without its spaces and its colon, so it can serve as a folder's
    // name.
    const std::string id = hostui::programconfig::get_program_id();
    EXPECT_EQ(id, "FennikLNOEncore");
    EXPECT_EQ(id.find_first_of(" \t"), std::string::npos) << "the id names a folder";
    EXPECT_EQ(hostui::get_primary_font_family(), "Inter Variable");
    ASSERT_EQ(hostui::get_extra_fonts().size(), 1u);
    EXPECT_EQ(hostui::get_extra_fonts()[0].file, "LuckiestGuy-Regular.ttf");
    EXPECT_TRUE(hostinput::is_single_player_mode());
    // The slot is read through what install gives back, which also leaves null in it; nothing
    // further down may count on that callback.
    EXPECT_EQ(game::hooks::mod_ui_callbacks.install(nullptr), hostui::dispatch_queued_callbacks);
    EXPECT_TRUE(fs::exists(folder / "general.json")) << "the settings were made and saved";

    // The game's look: exactly the 18 colours of its theme differ from the UI's.
    int changed = 0;
    for (int i = 0; i < hostui::theme_color_count; i++) {
        const auto slot = static_cast<hostui::ThemeColor>(i);
        // A colour the theme sets to the UI's own default would not be counted, so 18 is the
        // number that really differ. One override lost or added changes the sum.
        if (!(hostui::get_theme_color(slot) == default_color(slot))) changed++;
    }
    EXPECT_EQ(changed, 18);
    EXPECT_EQ(hostui::get_theme_color(hostui::ThemeColor::Background1), (hostui::Color{11, 6, 4, 255}));
    // The alphas follow the slots' names: 80 percent of 255 is 204, and 5 percent is 12.75,
    // rounded to 13 in the next line.
    EXPECT_EQ(hostui::get_theme_color(hostui::ThemeColor::TextA80), (hostui::Color{240, 212, 138, 204}));
    EXPECT_EQ(hostui::get_theme_color(hostui::ThemeColor::PrimaryA5), (hostui::Color{60, 160, 30, 13}));
    EXPECT_EQ(hostui::get_theme_color(hostui::ThemeColor::Elevated), (hostui::Color{90, 200, 50, 48}));
    // The settings outlive the fixture, so they are dropped here for the next case to build its
    // own.
    fennik::reset_settings();
}

// The settings talk to the renderer through its bridge: a change of the
// texture filter asks it to read its configuration again, its mapping runs
// the settings' own part, and a reload of the texture packs (the button
// prompts') is queued for its thread.
TEST_F(FrontendSetup, TheSettingsReachTheRendererThroughItsBridge) {
    recomp::GameEntry entry;
    fennik::frontend_setup(entry);
    // An assertion that ends the case, since the link is called directly further down.
    ASSERT_TRUE(fennik::renderer_link_installed());
    // A first start applies the Modern experience, and its smooth filtering.
    EXPECT_TRUE(hostui::renderer::take_config_update_request());
    Prism::UserConfiguration configuration;
    // Set to the opposite of what is expected, so a mapping that writes nothing fails the check.
    configuration.threePointFiltering = true;
    hostui::renderer::apply_graphics_config(configuration, osemu::renderer::GraphicsConfig{});
    EXPECT_FALSE(configuration.threePointFiltering) << "the preset's filtering never reached the renderer";

    recomp::config::Config& graphics = hostui::config::get_graphics_config();
    // Choice 0 is the console's filtering. It is only staged here: the renderer must hear of it at
    // save_config and not before.
    graphics.set_option_value("fennik_texture_filter", uint32_t{0});
    EXPECT_FALSE(hostui::renderer::take_config_update_request()) << "a staged choice reached the renderer";
    graphics.save_config();  // the graphics tab's Apply
    EXPECT_TRUE(hostui::renderer::take_config_update_request());
    // The same configuration still holds false from the first mapping, so true can only have been
    // written by this call.
    hostui::renderer::apply_graphics_config(configuration, osemu::renderer::GraphicsConfig{});
    EXPECT_TRUE(configuration.threePointFiltering) << "the console's filtering never reached the renderer";

    // Empties the queue first, so the one action counted below comes from the trigger and not from
    // the set-up.
    hostui::renderer::take_texture_pack_actions();
    fennik::renderer_link().trigger_texture_pack_update();
    const std::vector<hostui::renderer::TexturePackAction> queued = hostui::renderer::take_texture_pack_actions();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].kind, hostui::renderer::TexturePackActionKind::Update);
    fennik::reset_settings();
}

TEST_F(FrontendSetup, EachStartSlotHoldsTheFrontEndsFunction) {
    recomp::StartConfiguration configuration;
    // Only fills the structure; nothing is started. The slots are compared by function address,
    // except for the adapters, which can only be checked for null and then by calling them.
    fennik::install_frontend_callbacks(configuration);
    EXPECT_EQ(configuration.renderer_callbacks.create_render_context, fennik::frontend_create_render_context);
    EXPECT_EQ(configuration.input_callbacks.poll_input, fennik::frontend_input_update);
    EXPECT_EQ(configuration.input_callbacks.set_rumble, fennik::frontend_set_rumble);
    EXPECT_EQ(configuration.gfx_callbacks.create_gfx, fennik::frontend_sdl_init);
    EXPECT_EQ(configuration.gfx_callbacks.create_window, fennik::frontend_create_window);
    EXPECT_EQ(configuration.gfx_callbacks.update_gfx, fennik::frontend_frame_hook);
    ASSERT_NE(configuration.error_callbacks.message_box, nullptr);

    // The adapters forward to the controller read and the port status: in
    // single-player mode without a controller, player 0 plays on the
    // keyboard and the others are absent.
    hostinput::set_single_player_mode(true);
    fennik::init_settings();
    ASSERT_NE(configuration.input_callbacks.get_input, nullptr);
    ASSERT_NE(configuration.input_callbacks.get_connected_device_info, nullptr);
    uint16_t buttons = 0xFFFF;
    float x = 1, y = 1;
    EXPECT_TRUE(configuration.input_callbacks.get_input(0, &buttons, &x, &y));
    EXPECT_FALSE(configuration.input_callbacks.get_input(1, &buttons, &x, &y));
    const osemu::ConnectedDeviceInfo first = configuration.input_callbacks.get_connected_device_info(0);
    const osemu::ConnectedDeviceInfo second = configuration.input_callbacks.get_connected_device_info(1);
    // Player 0 counts as a connected device with an accessory although no pad exists, since the
    // keyboard stands in for it. Ports 1 and 2 must stay empty.
    EXPECT_EQ(first.device, 1u);
    EXPECT_EQ(first.accessory, 1u);
    EXPECT_EQ(second.device, 0u);
    EXPECT_EQ(fennik::controller_port_status(2).connected, 0u);
    // The crash screen reads the same pads itself.
    EXPECT_TRUE(game::controller_services_installed());
    // Reads through the services instead of the start configuration, and has to agree with
    // get_input about both players.
    EXPECT_TRUE(game::read_controller(0).connected);
    EXPECT_FALSE(game::read_controller(1).connected);
    fennik::reset_settings();
}

TEST_F(FrontendSetup, WithoutControllersOnlyVideoStartsAndTheMappingsAreStillRead) {
    // Written before the start, which reads it once the switch below has kept the controllers out.
    // TearDown removes the switch.
    write_mappings(one_mapping);
    setenv("FENNIK_NO_CONTROLLER", "1", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fennik::frontend_sdl_init(), nullptr);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The mask asks for three subsystems at once; 0 means that not one of them is up.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC), 0u);
    SDL_version version;
    // The version of the library that is running, which may differ from the headers the test was
    // built with.
    SDL_GetVersion(&version);
    const std::string sdl_line = "[frontend] SDL " + std::to_string(version.major) + "." +
                                 std::to_string(version.minor) + "." + std::to_string(version.patch) + "\n";
    // Position 0: the version has to be the very first thing printed.
    EXPECT_EQ(out.find(sdl_line), 0u) << out;
    // SDL skips the comment line and takes only mappings for the platform it runs on, so the
    // file's single Linux line makes the count 1.
    EXPECT_NE(out.find("[frontend] controller mappings: 1 added\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[controller] connected"), std::string::npos) << out;
}

// No mapping file is written here. The message has to name the file, and the failure must not keep
// video from starting.
TEST_F(FrontendSetup, AMissingMappingFileIsNamedAndTheStartGoesOn) {
    setenv("FENNIK_NO_CONTROLLER", "1", 1);
    testing::internal::CaptureStderr();
    fennik::frontend_sdl_init();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[frontend] couldn't load the controller mappings: "), std::string::npos) << err;
    EXPECT_NE(err.find("controllerdb.txt"), std::string::npos) << err;
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(FrontendSetup, TheWindowIsTheProgramsResizable1600By900) {
    // Set before the window is made, because the title is checked against it.
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    // Video is started by hand, as this case does not go through frontend_sdl_init.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const recomp::WindowHandle handle = fennik::frontend_create_window(nullptr);
    auto* window = static_cast<SDL_Window*>(handle.window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hostui::get_main_window(), window);
    // The handle carries the kernel's id of the calling thread, so the window must be made on the
    // thread that asks for it.
    EXPECT_EQ(handle.thread_id, static_cast<uint32_t>(syscall(SYS_gettid)));
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Fennik LNO: Encore");
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    SDL_DestroyWindow(window);
    // The main window is kept for the whole process; cleared so that no later case finds a pointer
    // to the destroyed one.
    hostui::set_main_window(nullptr);
}

// The wide-screen hooks see the window's size from its making on, and each
// size it takes.
TEST_F(FrontendSetup, TheWindowsSizeIsPublishedWhenMadeAndAtEveryChange) {
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Zeroed first, so the 1600x900 read below can only have been published by the making of the
    // window.
    fennik::publish_window_size(0, 0);
    auto* window = static_cast<SDL_Window*>(fennik::frontend_create_window(nullptr).window);
    ASSERT_NE(window, nullptr);
    int32_t width = 0, height = 0;
    fennik::published_window_size(width, height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);
    testing::internal::CaptureStdout();
    // Only the width differs from the first size. The resize and the pump both lie inside the
    // capture, so the line is caught whichever of them prints it.
    SDL_SetWindowSize(window, 1200, 900);
    SDL_PumpEvents();
    const std::string out = testing::internal::GetCapturedStdout();
    fennik::published_window_size(width, height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 900);
    EXPECT_NE(out.find("[frontend] window 1200x900\n"), std::string::npos) << out;
    SDL_DestroyWindow(window);
    hostui::set_main_window(nullptr);
    // The published size is shared by the process too, and goes back to zero for the cases after
    // this one.
    fennik::publish_window_size(0, 0);
}

// FENNIK_WINDOW_SIZE: a well-formed size is the window's; anything else
// leaves the 1600x900 window and says so once.
TEST_F(FrontendSetup, TheWindowSizeVariableSetsTheWindowOrIsNamedAndIgnored) {
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        const char* value;
        int width, height;
        // Whether the output must open with a line about the variable, which is so for each
        // refused value.
        bool named;
    };
    // 16384 is the largest side taken and 16385 is refused, while 1 is still a valid height. The
    // other refusals are a zero side, a missing side, a capital X, a third number, a minus sign
    // and an empty value, which does not pass for an unset one.
    const Case cases[] = {
        {"320x240", 320, 240, false},   {"16384x1", 16384, 1, false}, {"0x240", 1600, 900, true},
        {"320x", 1600, 900, true},      {"x240", 1600, 900, true},    {"320X240", 1600, 900, true},
        {"320x240x2", 1600, 900, true}, {"16385x240", 1600, 900, true}, {"-320x240", 1600, 900, true},
        {"", 1600, 900, true},
    };
    for (const Case& c : cases) {
        setenv("FENNIK_WINDOW_SIZE", c.value, 1);
        // Needed after each change of the variable and before the window is made, so that this
        // row's value is the one used.
        fennik::reread_environment_switches();
        testing::internal::CaptureStdout();
        const recomp::WindowHandle handle = fennik::frontend_create_window(nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        auto* window = static_cast<SDL_Window*>(handle.window);
        ASSERT_NE(window, nullptr) << c.value;
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        EXPECT_EQ(width, c.width) << c.value;
        EXPECT_EQ(height, c.height) << c.value;
        // Compared both ways: a refused value must begin the output with its line, and an accepted
        // one must not.
        EXPECT_EQ(out.rfind("[testing] FENNIK_WINDOW_SIZE ", 0) == 0, c.named) << c.value << ": " << out;
        SDL_DestroyWindow(window);
        // Each row makes its own window, so the last one is gone and forgotten before the next is
        // made.
        hostui::set_main_window(nullptr);
    }
    unsetenv("FENNIK_WINDOW_SIZE");
    // Read once more after the variable is removed, or the last row's empty value would stay in
    // force for later cases.
    fennik::reread_environment_switches();
}

TEST_F(FrontendSetup, AWindowSdlCannotMakeGivesTheNoWindowHandleAndItsLine) {
    hostui::programconfig::set_program_name("Fennik LNO: Encore");
    // A video driver SDL does not have refuses every window.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    const recomp::WindowHandle handle = fennik::frontend_create_window(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(handle.is_none());
    // A failed start must leave no main window set; this relies on earlier cases having cleared
    // theirs.
    EXPECT_EQ(hostui::get_main_window(), nullptr);
    // Found at position 0, so nothing else may be written to the error output before the failure
    // is named.
    EXPECT_EQ(err.rfind("[frontend] SDL_CreateWindow failed: ", 0), 0u) << err;
}

} // namespace frontend_test
