#pragma once
// The UI state and its frame. The renderer sets the UI up on its set-up
// thread (`start_ui`, from the init hook), draws one UI frame per presented
// frame on its present thread (`draw_hook`) and tears it down (`deinit_hook`).
// The frame takes the input queued since the last one, switches between
// mouse and keyboard/controller mode, keeps a focused element in the topmost
// menu, repeats held menu keys, runs each shown context's update pass and
// records the UI's drawing into the frame's command list.
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostui/context.h"
#include "hostui/event_listeners.h"
#include "hostui/render_interface.h"
#include "hostui/system_interface_sdl.h"
#include "rhi/rhi.h"

namespace uidoc {
class Context;
class Document;
class Element;
}

namespace hostui {

class UIState {
public:
    struct ShownContext {
        ContextId id;
        uidoc::Document* document;
    };

    // Installs the UI library's interfaces, makes the context "main" at the
    // window's size in pixels and loads the fonts. Throws std::runtime_error
    // when no primary font is registered (the two built-in faces stay loaded).
    UIState(SDL_Window* window, rhi::RenderInterface* kit, rhi::RenderDevice* device);
    ~UIState();
    UIState(const UIState&) = delete;
    UIState& operator=(const UIState&) = delete;

    // The topmost shown context that takes the mouse; null when none.
    ContextId get_top_mouse_context() const;
    uidoc::Document* get_top_mouse_document() const;
    // Gives the topmost menu a focused element after keyboard or controller
    // input; blurs it when mouse mode was just entered.
    void update_focus(bool other_activity);

    bool mode_changed = false;
    std::vector<ShownContext> shown_contexts;
    bool input_seen = false;
    bool mouse_active = false;
    bool last_input_controller = false;
    bool stick_x_held = false;
    bool stick_y_held = false;
    std::int32_t last_mouse_x = 0;
    std::int32_t last_mouse_y = 0;
    std::unique_ptr<SystemInterface_SDL> system_interface;
    // The program's one render interface (it outlives states, so images can
    // be queued from any thread at any time).
    RmlRenderInterface_Prism* render_interface;
    std::unique_ptr<uidoc::Context> context;
    UiEventListenerInstancer instancer;

private:
    void uninstall();
};

// The state between `start_ui` and `deinit_hook`; null otherwise. Read it
// under the UI mutex.
UIState* get_ui_state();

// Builds the base container from the base style-sheet text and the file at
// `path` (merged after it) and registers the base style-sheet plugin. Throws
// std::runtime_error naming the file when it cannot be read.
void load_base_style_sheets(const std::filesystem::path& path);

// The first steps of the init hook: a new state for the window (replacing one
// that was there), then the base style sheets from "assets/recomp.rcss". The
// widget layer's init hook wraps it with its own registrations and menus.
void start_ui(SDL_Window* window, rhi::RenderInterface* kit, rhi::RenderDevice* device);
void draw_hook(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer);
void deinit_hook();

// The mode switch of a batch: other (keyboard/controller) activity wins.
void update_mouse_active(UIState& state, bool mouse_activity, bool other_activity);
// The first element marked "autofocus" in tab order from `start`, else the
// first focusable one after it; null when there is none.
uidoc::Element* find_autofocus_element(uidoc::Element* start);

// Ends the program: an error box naming what failed, then status 1.
[[noreturn]] void fatal_ui_error(const std::string& what);

} // namespace hostui
