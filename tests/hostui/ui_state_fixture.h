#pragma once
// The UI started as the renderer starts it, without a display or a GPU: an
// SDL window of the dummy video driver, the recording graphics kit, an assets
// folder in a temporary working directory, a manual clock and fake menus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostinput/players.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/menu_links.h"
#include "hostui/program_config.h"
#include "hostui/ui_frame.h"
#include "hostui/ui_hooks.h"
#include "hostui/ui_state.h"
#include "osemu/clock.h"
#include "recomp/run_state.h"
#include "recording_kit.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "uidoc/context.h"
#include "uidoc/element.h"
#include "uidoc/event.h"
#include "support/needs.h"

namespace hostui::test {

// Counts the key presses that reach the UI library, by key.
class KeyCounter : public uidoc::EventListener {
public:
    void process_event(uidoc::Event& event) override {
        keys.push_back(static_cast<uidoc::Key>(event.parameter("key_identifier", 0)));
    }
    std::vector<uidoc::Key> keys;
};

// Makes `folder` the working directory, with an assets folder holding the
// build's fonts and style sheet; false when the build's assets are missing.
inline bool enter_assets_folder(const std::filesystem::path& folder) {
    std::filesystem::current_path(folder);
    std::filesystem::create_directories("assets/promptfont");
    for (const char* file : {"NotoEmoji-Regular.ttf", "promptfont/promptfont.ttf", "InterVariable.ttf",
                             "LuckiestGuy-Regular.ttf", "recomp.rcss"}) {
        const std::filesystem::path source = std::filesystem::path(FENNIK_ASSETS_DIR) / file;
        if (!std::filesystem::exists(source)) {
            return false;
        }
        std::filesystem::copy_file(source, std::filesystem::path("assets") / file);
    }
    return true;
}

class UiStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        programconfig::set_program_name("Fennik LNO: Encore");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, 1280, 720, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        set_main_window(window);

        previous_folder = std::filesystem::current_path();
        if (!enter_assets_folder(folder.path())) {
            SKIP_FOR_MISSING_NEED("the build's assets are missing (build the fennik_assets target; its fonts come "
                                  "from the font packages .ci/install-deps names)");
        }
        register_primary_font("InterVariable.ttf", "Inter Variable");
        osemu::set_host_clock(&clock);
        recomp::game_start_state() = 0;
        menu_links() = {};
        device = std::make_unique<RecordingDevice>(kit_log, 1);
    }

    void TearDown() override {
        try_close_current_context();
        deinit_hook();
        menu_links() = {};
        hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.assigning = false; });
        recomp::game_start_state() = 0;
        osemu::set_host_clock(nullptr);
        framebuffer.reset();
        target.reset();
        device.reset();
        set_main_window(nullptr);
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (!previous_folder.empty()) {
            std::filesystem::current_path(previous_folder);
        }
    }

    // The renderer's set-up: the init hook, and a width x height target.
    void start(int height = 1080, int width = 1920) {
        init_hook(&kit, device.get());
        resize(height, width);
        get_library_context()->root_element()->add_event_listener(uidoc::EventId::Keydown, &key_counter, true);
    }
    void resize(int height, int width = 1920) {
        framebuffer.reset();
        target = device->createTexture(
            rhi::RenderTextureDesc::ColorTarget(uint32_t(width), uint32_t(height), rhi::RenderFormat::B8G8R8A8_UNORM));
        framebuffer = device->createFramebuffer({{target.get()}});
    }

    // One presented frame.
    void frame() {
        auto list = device->createList("frame");
        draw_hook(list.get(), framebuffer.get());
    }
    void advance(int milliseconds) { clock.advance(std::chrono::milliseconds(milliseconds)); }

    // A context that captures input and mouse, its document holding the
    // element "window" with `buttons` focusable divs; not shown.
    struct Menu {
        ContextId id;
        Element* window;
        std::vector<Element*> buttons;
    };
    Menu make_menu(int buttons = 2) {
        Menu menu{create_context(), nullptr, {}};
        menu.id.open();
        menu.id.set_captures_input(true);
        menu.id.set_captures_mouse(true);
        menu.window = menu.id.create_element<Element>(menu.id.get_root_element(), 0, "div", false);
        menu.window->set_id("window");
        for (int i = 0; i < buttons; ++i) {
            Element* button = menu.id.create_element<Element>(menu.window, Events(EventType::Focus), "div", false);
            button->enable_focus();
            button->set_height(40, Unit::Dp);
            menu.buttons.push_back(button);
        }
        menu.id.close();
        return menu;
    }

    static SDL_Event key_down(SDL_Scancode scancode) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        return event;
    }
    static SDL_Event motion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    // The left button at a place of the window, as SDL gives it.
    static SDL_Event mouse_button(bool down, int x = 0, int y = 0) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    static SDL_Event controller_button(int button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.button = uint8_t(button);
        return event;
    }
    static SDL_Event stick(int axis, float value) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.axis = uint8_t(axis);
        event.caxis.value = int16_t(value * 32767.0f);
        return event;
    }

    ::test::TempFolder folder;
    std::filesystem::path previous_folder;
    SDL_Window* window = nullptr;
    ::test::ManualClock clock;
    KitLog kit_log;
    RecordingInterface kit;
    std::unique_ptr<RecordingDevice> device;
    std::unique_ptr<rhi::RenderTexture> target;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    KeyCounter key_counter;
};

} // namespace hostui::test
