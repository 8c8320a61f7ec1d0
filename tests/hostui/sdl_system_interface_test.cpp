// SDL input translated into document-layer input, and the SDL system
// interface (time, cursors) under SDL's headless video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "hostui/system_interface_sdl.h"
#include "uidoc/context.h"
#include "uidoc/document.h"
#include "uidoc/element.h"
#include "uidoc/event.h"
#include "support/needs.h"
#include "xvfb.h"

namespace {

using hostui::convert_sdl_key;
using uidoc::Key;

// Each keycode is converted on its own, so two characters of one physical key count separately:
// SDLK_PLUS gives OemPlus while SDLK_EQUALS gives Unknown. The function keys are checked at their
// edge, F15 mapped and F16 not. A code with no counterpart must come out as Unknown, not as a
// nearby key.
TEST(SdlSystemInterface, KeyCodesMapToTheDocumentLayersKeys) {
    const struct {
        SDL_Keycode code;
        Key key;
    } rows[] = {
        {SDLK_SPACE, Key::Space},        {SDLK_0, Key::N0},          {SDLK_9, Key::N9},
        {SDLK_a, Key::A},                {SDLK_z, Key::Z},           {SDLK_SEMICOLON, Key::Oem1},
        {SDLK_PLUS, Key::OemPlus},       {SDLK_EQUALS, Key::Unknown}, {SDLK_QUOTE, Key::Unknown},
        {SDLK_QUOTEDBL, Key::Oem7},      {SDLK_SLASH, Key::Oem2},    {SDLK_RIGHTBRACKET, Key::Oem6},
        {SDLK_KP_0, Key::Numpad0},       {SDLK_KP_1, Key::Numpad1},  {SDLK_KP_9, Key::Numpad9},
        {SDLK_KP_ENTER, Key::NumpadEnter}, {SDLK_KP_MINUS, Key::Subtract}, {SDLK_KP_EQUALS, Key::OemNecEqual},
        {SDLK_RETURN, Key::Return},      {SDLK_ESCAPE, Key::Escape}, {SDLK_PAGEUP, Key::Prior},
        {SDLK_DOWN, Key::Down},          {SDLK_HELP, Key::Help},     {SDLK_F1, Key::F1},
        {SDLK_F12, Key::F12},            {SDLK_F13, Key::F13},       {SDLK_F15, Key::F15},
        {SDLK_F16, Key::Unknown},        {SDLK_NUMLOCKCLEAR, Key::NumLock}, {SDLK_SCROLLLOCK, Key::Scroll},
        {SDLK_RCTRL, Key::RControl},     {SDLK_RALT, Key::RMenu},    {SDLK_LGUI, Key::LMeta},
        {SDLK_RGUI, Key::RMeta},         {SDLK_UNKNOWN, Key::Unknown},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(int(convert_sdl_key(row.code)), int(row.key)) << SDL_GetKeyName(row.code);
    }
}

// SDL counts left 1, middle 2, right 3, but here right comes before middle, so the conversion is
// no plain subtraction. X1 and button 7 both come out as 3.
TEST(SdlSystemInterface, ButtonsAndModifiers) {
    EXPECT_EQ(hostui::convert_sdl_mouse_button(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(hostui::convert_sdl_mouse_button(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(hostui::convert_sdl_mouse_button(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(hostui::convert_sdl_mouse_button(SDL_BUTTON_X1), 3);
    EXPECT_EQ(hostui::convert_sdl_mouse_button(7), 3);

    // Ctrl is 1, Shift 2, Alt 4, Caps Lock 16 and Num Lock 32, left and right keys sharing a bit.
    // The left GUI key and Scroll Lock add nothing. The last row holds five at once and expects
    // their sum, 55.
    const struct {
        int state;
        int modifiers;
    } rows[] = {
        {KMOD_NONE, 0},        {KMOD_LCTRL, 1},      {KMOD_RCTRL, 1},  {KMOD_LSHIFT, 2}, {KMOD_RSHIFT, 2},
        {KMOD_RALT, 4},        {KMOD_CAPS, 16},      {KMOD_NUM, 32},   {KMOD_LGUI, 0},   {KMOD_SCROLL, 0},
        {KMOD_LCTRL | KMOD_RSHIFT | KMOD_LALT | KMOD_CAPS | KMOD_NUM, 1 | 2 | 4 | 16 | 32},
    };
    for (const auto& row : rows) {
        // get_sdl_key_modifiers takes no argument and reads SDL's own modifier state, so each row
        // sets that first.
        SDL_SetModState(SDL_Keymod(row.state));
        EXPECT_EQ(hostui::get_sdl_key_modifiers(), row.modifiers) << row.state;
    }
    // The modifier state belongs to the whole process; left set, it would carry into later tests.
    SDL_SetModState(KMOD_NONE);
}

TEST(SdlSystemInterface, CursorNamesAndElapsedTime) {
    using Cursor = std::optional<SDL_SystemCursor>;
    // Case counts: pointer is known and Pointer is not. An unknown name gives nullopt rather than
    // the arrow, though the empty name does mean the arrow. The last row stops one letter short of
    // what the scroll names share.
    const struct {
        const char* name;
        Cursor cursor;
    } rows[] = {
        {"", SDL_SYSTEM_CURSOR_ARROW},         {"arrow", SDL_SYSTEM_CURSOR_ARROW},
        {"move", SDL_SYSTEM_CURSOR_SIZEALL},   {"pointer", SDL_SYSTEM_CURSOR_HAND},
        {"resize", SDL_SYSTEM_CURSOR_SIZENWSE}, {"cross", SDL_SYSTEM_CURSOR_CROSSHAIR},
        {"text", SDL_SYSTEM_CURSOR_IBEAM},     {"unavailable", SDL_SYSTEM_CURSOR_NO},
        {"rmlui-scroll-idle", SDL_SYSTEM_CURSOR_SIZEALL}, {"rmlui-scroll-up", SDL_SYSTEM_CURSOR_SIZEALL},
        {"grab", std::nullopt},                {"Pointer", std::nullopt},
        {"rmlui-scrol", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(hostui::SystemInterface_SDL::system_cursor_for(row.name), row.cursor) << row.name;
    }

    // SDL picks its driver while the video subsystem starts, so the variable has to be set before
    // that.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // The block ends the interface's life before SDL_QuitSubSystem, so its destructor still
        // runs with video up.
        hostui::SystemInterface_SDL system;
        const double first = system.elapsed_time();
        EXPECT_GE(first, 0.0);
        EXPECT_LT(first, 0.01);
        SDL_Delay(20);
        // Asks for 15 ms after a 20 ms delay, which leaves room for a coarse clock.
        EXPECT_GE(system.elapsed_time(), first + 0.015);
        // The headless driver makes no cursors: setting one changes nothing.
        system.set_mouse_cursor("pointer");
        system.set_mouse_cursor("no such cursor");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Records the key and text events the focused element hears.
struct Recorder : uidoc::EventListener {
    void process_event(uidoc::Event& event) override {
        // An event without its identifier would be recorded as "key -1", so it can't pass for an
        // unmapped key, which is heard as "key 0".
        if (event.id() == uidoc::EventId::Keydown) heard.push_back("key " + std::to_string(event.parameter("key_identifier", -1)));
        if (event.id() == uidoc::EventId::Textinput) heard.push_back("text " + event.parameter<std::string>("text", ""));
    }
    std::vector<std::string> heard;
};

// process_sdl_input_event answers false when the UI took the event and true when it is left for
// others. The steps share one context, page and focus, so their order matters: each sets up the
// focus it needs before it sends anything.
TEST(SdlSystemInterface, EventsReachTheContext) {
    uidoc::Context context("main", 200, 100);
    uidoc::Document* document = context.load_document("<body><div id='field' tabindex='0'>x</div></body>");
    ASSERT_NE(document, nullptr);
    document->show(uidoc::FocusFlag::None);
    context.update();
    Recorder recorder;
    uidoc::Element* field = document->element_by_id("field");
    ASSERT_NE(field, nullptr);
    field->add_event_listener(uidoc::EventId::Keydown, &recorder);
    field->add_event_listener(uidoc::EventId::Textinput, &recorder);

    auto key = [&](SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        return hostui::process_sdl_input_event(&context, event);
    };
    // Nothing focused: the UI takes nothing.
    EXPECT_TRUE(key(SDLK_RETURN));

    ASSERT_TRUE(field->focus(false));
    // Return and keypad Enter yield a key event and then a newline as text, in that order. The
    // letter yields its key alone, since SDL sends typed text as a separate SDL_TEXTINPUT. The
    // quote has no mapping, yet the field still hears it, as key 0.
    const struct {
        SDL_Keycode code;
        std::vector<std::string> heard;
    } rows[] = {
        {SDLK_RETURN, {"key 72", "text \n"}},
        {SDLK_KP_ENTER, {"key 61", "text \n"}},
        {SDLK_a, {"key 12"}},
        {SDLK_QUOTE, {"key 0"}},
    };
    for (const auto& row : rows) {
        recorder.heard.clear();
        EXPECT_FALSE(key(row.code)) << "the focused field consumed it";
        EXPECT_EQ(recorder.heard, row.heard) << SDL_GetKeyName(row.code);
    }

    // Return's key call and its newline's text call both count: a field
    // whose key handler closes its page took the key, though the text then
    // reaches the window, which takes nothing; and a key the window let
    // pass, whose handler focuses the field, ends in a newline the field
    // takes.
    struct ClosesThePage : uidoc::EventListener {
        uidoc::Document* page = nullptr;
        void process_event(uidoc::Event&) override { page->hide(); }
    } closes;
    closes.page = document;
    struct FocusesTheField : uidoc::EventListener {
        uidoc::Element* field = nullptr;
        void process_event(uidoc::Event&) override { field->focus(false); }
    } focuses;
    focuses.field = field;
    field->add_event_listener(uidoc::EventId::Keydown, &closes);
    for (const SDL_Keycode code : {SDLK_RETURN, SDLK_KP_ENTER}) {
        // The closing listener left the page hidden in the pass before, so each pass shows it,
        // updates and focuses the field again.
        document->show(uidoc::FocusFlag::None);
        context.update();
        ASSERT_TRUE(field->focus(false));
        recorder.heard.clear();
        EXPECT_FALSE(key(code)) << SDL_GetKeyName(code) << ": the key taken";
        EXPECT_EQ(recorder.heard.size(), 1u) << "the newline went past the field";
    }
    field->remove_event_listener(uidoc::EventId::Keydown, &closes);
    context.root_element()->add_event_listener(uidoc::EventId::Keydown, &focuses);
    for (const SDL_Keycode code : {SDLK_RETURN, SDLK_KP_ENTER}) {
        document->hide(); // the focus goes back to the window
        document->show(uidoc::FocusFlag::None);
        context.update();
        // If the field already had the focus, the key would go straight to it and the checks below
        // would say nothing about the newline.
        ASSERT_EQ(context.focus_element(), context.root_element());
        recorder.heard.clear();
        EXPECT_FALSE(key(code)) << SDL_GetKeyName(code) << ": the newline taken";
        EXPECT_EQ(recorder.heard, (std::vector<std::string>{"text \n"})) << "the key went past the field";
    }
    context.root_element()->remove_event_listener(uidoc::EventId::Keydown, &focuses);
    ASSERT_TRUE(field->focus(false));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é");
    recorder.heard.clear();
    EXPECT_FALSE(hostui::process_sdl_input_event(&context, text));
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"text é"}));

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 320;
    resize.window.data2 = 240;
    // In a size change data1 is the width and data2 the height. The context goes from 200 by 100
    // to 320 by 240, and the answer is still true: resizing does not use up the event.
    EXPECT_TRUE(hostui::process_sdl_input_event(&context, resize));
    EXPECT_EQ(context.width(), 320);
    EXPECT_EQ(context.height(), 240);

    SDL_Event other{};
    other.type = SDL_JOYAXISMOTION;
    EXPECT_TRUE(hostui::process_sdl_input_event(&context, other));
    // recorder is declared after context and so destroyed before it. Taking it off the field first
    // leaves no pointer to a dead listener.
    field->remove_event_listener(uidoc::EventId::Keydown, &recorder);
    field->remove_event_listener(uidoc::EventId::Textinput, &recorder);
}

// On an X server the cursors exist: each name shows its own, the aliases
// share one, and a name not in the list keeps the cursor shown. The
// clipboard goes through the server and comes back.
TEST(SdlSystemInterface, CursorsAndClipboardOnAnXServer) {
    // Declared outside the inner block, so the server outlives both the interface and SDL's
    // connection to it.
    rhitest::Xvfb server;
    std::string reason;
    if (!server.start(reason)) SKIP_FOR_MISSING_NEED("no X server: " << reason);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SKIP_FOR_MISSING_NEED("SDL cannot open the display: " << SDL_GetError());
    {
        hostui::SystemInterface_SDL system;
        std::map<std::string, SDL_Cursor*> shown;
        // The order matters further down: "unavailable" comes last, so it is the cursor that an
        // unknown name must leave in place.
        for (const char* name : {"arrow", "move", "pointer", "resize", "cross", "text", "unavailable"}) {
            system.set_mouse_cursor(name);
            shown[name] = SDL_GetCursor();
        }
        std::set<SDL_Cursor*> distinct;
        for (const auto& [name, cursor] : shown) distinct.insert(cursor);
        // Two names sharing a cursor would shrink the set below seven. A null handle would count
        // as one of the seven, hence the next check.
        EXPECT_EQ(distinct.size(), 7u);
        EXPECT_EQ(distinct.count(nullptr), 0u);
        system.set_mouse_cursor("no such cursor");
        EXPECT_EQ(SDL_GetCursor(), shown["unavailable"]);
        system.set_mouse_cursor("");
        EXPECT_EQ(SDL_GetCursor(), shown["arrow"]);
        system.set_mouse_cursor("rmlui-scroll-down");
        EXPECT_EQ(SDL_GetCursor(), shown["move"]);

        // The old content makes the comparison fail if get_clipboard_text leaves its argument
        // alone.
        std::string text = "stale";
        system.set_clipboard_text("copied \xE2\x9C\x93");
        system.get_clipboard_text(text);
        EXPECT_EQ(text, "copied \xE2\x9C\x93");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("DISPLAY");
}

} // namespace
