/*
 * Connects SDL to the uidoc document layer, in both directions. Input goes one way:
 * process_sdl_input_event reads the current modifiers, converts SDL key codes and button numbers
 * with the functions above it, and passes the result to the context. The other way, the
 * SystemInterface_SDL methods answer requests for the time, the clipboard and the mouse cursor.
 * The cursors are made once in the constructor, picked by name in set_mouse_cursor and freed in
 * the destructor, so SDL's video part must be running for the object's whole life.
 */
#include "hostui/system_interface_sdl.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "uidoc/context.h"

namespace hostui {
namespace {

using uidoc::Key;

// Key codes whose document-layer key is not found by a range below.
const std::unordered_map<SDL_Keycode, Key>& key_table() {
    // Built on the first call and only read afterwards. Keypad 0 needs an entry because the keypad
    // range in convert_sdl_key covers 1 to 9 only.
    static const std::unordered_map<SDL_Keycode, Key> table = {
        {SDLK_SPACE, Key::Space},
        {SDLK_SEMICOLON, Key::Oem1},
        {SDLK_PLUS, Key::OemPlus},
        {SDLK_COMMA, Key::OemComma},
        {SDLK_MINUS, Key::OemMinus},
        {SDLK_PERIOD, Key::OemPeriod},
        {SDLK_SLASH, Key::Oem2},
        {SDLK_BACKQUOTE, Key::Oem3},
        {SDLK_LEFTBRACKET, Key::Oem4},
        {SDLK_BACKSLASH, Key::Oem5},
        {SDLK_RIGHTBRACKET, Key::Oem6},
        {SDLK_QUOTEDBL, Key::Oem7},
        {SDLK_KP_0, Key::Numpad0},
        {SDLK_KP_ENTER, Key::NumpadEnter},
        {SDLK_KP_MULTIPLY, Key::Multiply},
        {SDLK_KP_PLUS, Key::Add},
        {SDLK_KP_MINUS, Key::Subtract},
        {SDLK_KP_PERIOD, Key::Decimal},
        {SDLK_KP_DIVIDE, Key::Divide},
        {SDLK_KP_EQUALS, Key::OemNecEqual},
        {SDLK_BACKSPACE, Key::Back},
        {SDLK_TAB, Key::Tab},
        {SDLK_CLEAR, Key::Clear},
        {SDLK_RETURN, Key::Return},
        {SDLK_PAUSE, Key::Pause},
        {SDLK_CAPSLOCK, Key::Capital},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_PAGEUP, Key::Prior},
        {SDLK_PAGEDOWN, Key::Next},
        {SDLK_END, Key::End},
        {SDLK_HOME, Key::Home},
        {SDLK_LEFT, Key::Left},
        {SDLK_UP, Key::Up},
        {SDLK_RIGHT, Key::Right},
        {SDLK_DOWN, Key::Down},
        {SDLK_INSERT, Key::Insert},
        {SDLK_DELETE, Key::Delete},
        {SDLK_HELP, Key::Help},
        {SDLK_NUMLOCKCLEAR, Key::NumLock},
        {SDLK_SCROLLLOCK, Key::Scroll},
        {SDLK_LSHIFT, Key::LShift},
        {SDLK_RSHIFT, Key::RShift},
        {SDLK_LCTRL, Key::LControl},
        {SDLK_RCTRL, Key::RControl},
        {SDLK_LALT, Key::LMenu},
        {SDLK_RALT, Key::RMenu},
        {SDLK_LGUI, Key::LMeta},
        {SDLK_RGUI, Key::RMeta},
    };
    return table;
}

// Relies on the Key values of a run being consecutive, in the same order as SDL's: SDLK_c - SDLK_a
// is 2, so the result is Key::A + 2.
Key offset_key(Key first, int offset) { return static_cast<Key>(static_cast<int>(first) + offset); }

// Tests the prefix only, so every name that begins this way matches, whatever follows it.
bool is_auto_scroll(const std::string& name) { return std::string_view(name).starts_with("rmlui-scroll"); }

} // namespace

// A cursor SDL can't create is left null; set_mouse_cursor and the destructor both check for that.
SystemInterface_SDL::SystemInterface_SDL()
    : cursor_default_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)),
      cursor_move_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL)),
      cursor_pointer_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)),
      cursor_resize_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE)),
      cursor_cross_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR)),
      cursor_text_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM)),
      cursor_unavailable_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO)) {}

SystemInterface_SDL::~SystemInterface_SDL() {
    for (SDL_Cursor* cursor : {cursor_default_, cursor_move_, cursor_pointer_, cursor_resize_, cursor_cross_,
                               cursor_text_, cursor_unavailable_}) {
        if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
}

double SystemInterface_SDL::elapsed_time() {
    // The first call fixes the origin, so time counts from that call and not from program start.
    // Being static, the origin is shared by all instances.
    static const Uint64 origin = SDL_GetPerformanceCounter();
    static const Uint64 frequency = SDL_GetPerformanceFrequency();
    // The subtraction is done on integers, before the conversion to double, so a large counter
    // value costs no precision.
    return double(SDL_GetPerformanceCounter() - origin) / double(frequency);
}

// Gives no value for an unknown name, which lets the caller tell it from a request for the arrow.
std::optional<SDL_SystemCursor> SystemInterface_SDL::system_cursor_for(const std::string& cursor_name) {
    static const std::unordered_map<std::string, SDL_SystemCursor> names = {
        {"", SDL_SYSTEM_CURSOR_ARROW},        {"arrow", SDL_SYSTEM_CURSOR_ARROW},
        {"move", SDL_SYSTEM_CURSOR_SIZEALL},  {"pointer", SDL_SYSTEM_CURSOR_HAND},
        {"resize", SDL_SYSTEM_CURSOR_SIZENWSE}, {"cross", SDL_SYSTEM_CURSOR_CROSSHAIR},
        {"text", SDL_SYSTEM_CURSOR_IBEAM},    {"unavailable", SDL_SYSTEM_CURSOR_NO},
    };
    // These names aren't in the table, so without this test they would count as unknown.
    if (is_auto_scroll(cursor_name)) return SDL_SYSTEM_CURSOR_SIZEALL;
    auto found = names.find(cursor_name);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

void SystemInterface_SDL::set_mouse_cursor(const std::string& cursor_name) {
    const auto system = system_cursor_for(cursor_name);
    // An unknown name leaves the present cursor in place.
    if (!system) return;
    SDL_Cursor* cursor = nullptr;
    // Goes from SDL's cursor id back to the cursor this object owns. An id added to the name table
    // needs a case here too, or the request does nothing.
    switch (*system) {
    case SDL_SYSTEM_CURSOR_ARROW: cursor = cursor_default_; break;
    case SDL_SYSTEM_CURSOR_SIZEALL: cursor = cursor_move_; break;
    case SDL_SYSTEM_CURSOR_HAND: cursor = cursor_pointer_; break;
    case SDL_SYSTEM_CURSOR_SIZENWSE: cursor = cursor_resize_; break;
    case SDL_SYSTEM_CURSOR_CROSSHAIR: cursor = cursor_cross_; break;
    case SDL_SYSTEM_CURSOR_IBEAM: cursor = cursor_text_; break;
    case SDL_SYSTEM_CURSOR_NO: cursor = cursor_unavailable_; break;
    default: break;
    }
    if (cursor != nullptr) SDL_SetCursor(cursor);
}

void SystemInterface_SDL::set_clipboard_text(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

void SystemInterface_SDL::get_clipboard_text(std::string& text) {
    // SDL hands over an allocated string that the caller must release with SDL_free, so it is
    // copied into text first.
    char* clipboard = SDL_GetClipboardText();
    // A std::string can't be assigned from a null pointer, so null becomes empty text.
    text = clipboard != nullptr ? clipboard : "";
    SDL_free(clipboard);
}

uidoc::Key convert_sdl_key(SDL_Keycode key) {
    // Digits, letters, keypad digits and function keys are runs in SDL's codes and are converted
    // by offset; the table is searched only for the rest.
    if (key >= SDLK_0 && key <= SDLK_9) return offset_key(Key::N0, key - SDLK_0);
    if (key >= SDLK_a && key <= SDLK_z) return offset_key(Key::A, key - SDLK_a);
    // SDL's keypad digits run 1..9 then 0.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return offset_key(Key::Numpad1, key - SDLK_KP_1);
    // SDL's codes for F12 and F13 aren't adjacent, so the function keys take two ranges. F5 gives
    // Key::F1 + 4.
    if (key >= SDLK_F1 && key <= SDLK_F12) return offset_key(Key::F1, key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F15) return offset_key(Key::F13, key - SDLK_F13);
    auto found = key_table().find(key);
    // A key found nowhere, such as F16, becomes Key::Unknown; process_sdl_input_event still passes
    // it on.
    return found == key_table().end() ? Key::Unknown : found->second;
}

// SDL numbers the buttons left, middle, right from 1, while the context gets left, right, middle
// from 0, so subtracting one would swap the last two. All further buttons share 3.
int convert_sdl_mouse_button(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return 3;
    }
}

int get_sdl_key_modifiers() {
    // This is the state at the time of the call, not one stored with the event. The KMOD masks for
    // Ctrl, Shift and Alt cover both left and right keys.
    const SDL_Keymod state = SDL_GetModState();
    int modifiers = 0;
    if (state & KMOD_CTRL) modifiers |= uidoc::ModifierCtrl;
    if (state & KMOD_SHIFT) modifiers |= uidoc::ModifierShift;
    if (state & KMOD_ALT) modifiers |= uidoc::ModifierAlt;
    if (state & KMOD_CAPS) modifiers |= uidoc::ModifierCapsLock;
    if (state & KMOD_NUM) modifiers |= uidoc::ModifierNumLock;
    return modifiers;
}

bool process_sdl_input_event(uidoc::Context* context, SDL_Event& event) {
    const int modifiers = get_sdl_key_modifiers();
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return context->process_mouse_move(event.motion.x, event.motion.y, modifiers);
    // A button acts on what lies under its own position: motion may have
    // been passed over (small moves in keyboard mode), and what lies under a
    // still pointer changes when menus open and close.
    case SDL_MOUSEBUTTONDOWN: {
        context->process_mouse_move(event.button.x, event.button.y, modifiers);
        const bool result = context->process_mouse_button_down(convert_sdl_mouse_button(event.button.button), modifiers);
        // With the mouse captured, a drag that leaves the window still reports its motion and its
        // release. The result is kept in a variable so that capture starts whatever the context
        // answered.
        SDL_CaptureMouse(SDL_TRUE);
        return result;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_CaptureMouse(SDL_FALSE);
        context->process_mouse_move(event.button.x, event.button.y, modifiers);
        return context->process_mouse_button_up(convert_sdl_mouse_button(event.button.button), modifiers);
    case SDL_MOUSEWHEEL:
        // SDL counts a turn away from the user as positive; the context gets the opposite sign, so
        // a wheel.y of 1 is passed as -1.0.
        return context->process_mouse_wheel(-float(event.wheel.y), modifiers);
    case SDL_KEYDOWN: {
        bool result = context->process_key_down(convert_sdl_key(event.key.keysym.sym), modifiers);
        // SDL sends no text event for Return, so the line break is typed here.
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            // Both calls are made even when the key was taken.
            const bool text = context->process_text_input("\n");
            result = result && text;
        }
        return result;
    }
    case SDL_KEYUP:
        return context->process_key_up(convert_sdl_key(event.key.keysym.sym), modifiers);
    case SDL_TEXTINPUT:
        return context->process_text_input(event.text.text);
    case SDL_WINDOWEVENT:
        // SDL sends SIZE_CHANGED for resizes made by the program as well as by the user; RESIZED
        // would miss the former.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            context->set_dimensions(event.window.data1, event.window.data2);
        } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            context->process_mouse_leave();
        }
        return true;
    default:
        return true;
    }
}

} // namespace hostui
