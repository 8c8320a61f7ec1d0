#pragma once
// The document layer's host services on SDL (time, mouse cursors, the
// clipboard) and the translation of SDL input into document-layer input.
#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "uidoc/input.h"
#include "uidoc/system.h"

namespace uidoc {
class Context;
}

namespace hostui {

class SystemInterface_SDL : public uidoc::SystemInterface {
public:
    SystemInterface_SDL();
    ~SystemInterface_SDL() override;
    SystemInterface_SDL(const SystemInterface_SDL&) = delete;
    SystemInterface_SDL& operator=(const SystemInterface_SDL&) = delete;

    // Seconds since the first call in the process.
    double elapsed_time() override;
    // A name the list does not know leaves the cursor as it is.
    void set_mouse_cursor(const std::string& cursor_name) override;
    void set_clipboard_text(const std::string& text) override;
    void get_clipboard_text(std::string& text) override;

    void set_window(SDL_Window* window) { window_ = window; }

    // The system cursor a name shows: "" and "arrow", "move", "pointer",
    // "resize", "cross", "text", "unavailable", and the move cursor for
    // every auto-scroll name ("rmlui-scroll..."); none for other names.
    static std::optional<SDL_SystemCursor> system_cursor_for(const std::string& cursor_name);

private:
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursor_default_ = nullptr;
    SDL_Cursor* cursor_move_ = nullptr;
    SDL_Cursor* cursor_pointer_ = nullptr;
    SDL_Cursor* cursor_resize_ = nullptr;
    SDL_Cursor* cursor_cross_ = nullptr;
    SDL_Cursor* cursor_text_ = nullptr;
    SDL_Cursor* cursor_unavailable_ = nullptr;
};

// The document layer's key for an SDL key code; Unknown for codes it has
// no key for (among them the apostrophe and equals codes).
uidoc::Key convert_sdl_key(SDL_Keycode key);
// Left 0, right 1, middle 2, any other button 3.
int convert_sdl_mouse_button(uint8_t button);
// Control 1, shift 2, alt 4, caps lock 16, num lock 32, from SDL's state.
int get_sdl_key_modifiers();
// Hands one event to the context; false when the UI consumed it, true when
// it may go on to the game (and for events the UI does not take).
bool process_sdl_input_event(uidoc::Context* context, SDL_Event& event);

} // namespace hostui
