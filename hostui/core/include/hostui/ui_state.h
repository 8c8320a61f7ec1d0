#pragma once
// What the UI state offers the rest of the program: the UI library's one
// context, "main", documents made in it, the list of shown contexts, input
// handed to the UI, fonts, images by name and the menu actions bound to keys.
// The UI state sets the context when it starts (tests may set their own);
// every call into the UI library made here holds the UI mutex.
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "hostui/context.h"
#include "hostui/event.h"

namespace uidoc {
class Context;
class Document;
}

namespace hostui {

// The UI mutex: whoever holds it (the frame, showing and hiding, the
// queries) has the UI library to itself. A thread with a context open holds
// it shared, so threads may work in their own contexts at once, but never
// while the frame lays out and draws the documents they change. Both ways
// are recursive per thread; a thread that holds it exclusively opens
// contexts without a shared hold, and one that takes it while it has a
// context open gives its shared hold up until it lets go again.
class UiMutex {
public:
    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    std::shared_mutex mutex_;
};
UiMutex& ui_mutex();

void set_library_context(uidoc::Context* context);
uidoc::Context* get_library_context();

// A new empty "body" document in "main"; null while there is no context.
uidoc::Document* create_empty_document();
// A document loaded from a markup file; null when there is no context or the
// file cannot be read.
uidoc::Document* load_document(const std::filesystem::path& path);

// The primary UI font: its file under the assets folder and the family name
// stored in it, which every document uses by default. The front end registers
// it before the UI starts (a later call replaces both); empty before.
void register_primary_font(std::string file, std::string family);
const std::string& get_primary_font_file();
const std::string& get_primary_font_family();
// Further fonts, loaded in registration order. `family` names the faces when
// the file stands in for a font of another family; empty: the file's own.
struct ExtraFont {
    std::string file;
    std::string family;
};
void register_extra_font(std::string file, std::string family = {});
const std::vector<ExtraFont>& get_extra_fonts();

// The window the UI draws over (the front end stores it when it makes it).
void set_main_window(SDL_Window* window);
SDL_Window* get_main_window();

// --- shown contexts ---------------------------------------------------------
// Shows the context's document on top of the others. May be called with a
// context open on the thread (it is closed meanwhile and reopened). Showing a
// shown context warns and lists it again.
void show_context(ContextId id);
// Takes every entry of the context off the list and hides its document; when
// it was the topmost context that takes the mouse, the next one gets its last
// focused (or autofocus) element back.
void hide_context(ContextId id);
void hide_all_contexts();
// Without a UI state every query answers false.
bool is_context_shown(ContextId id);
bool is_any_context_shown();
bool is_context_capturing_input();
bool is_context_capturing_mouse();

// --- input --------------------------------------------------------------------
// From any thread, without waiting: the event reaches the UI at its next frame.
void queue_event(const SDL_Event& event);
// Switches to mouse mode at once (a prompt opened by a window close request).
void activate_mouse();
// Whether the cursor should show: true until the first input, then whether the
// UI is in mouse mode.
bool is_mouse_active();
// Whether the last input the UI saw came from a controller (without a lock:
// menu code may ask with its context open).
bool last_input_was_controller();

// --- images -------------------------------------------------------------------
// An encoded image (PNG or DDS) or RGBA pixels under a name documents use as
// an image source; from any thread. Dropped with a log line without a UI.
void queue_image_from_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes);
void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<std::uint8_t>& bytes, int width,
                                   int height);
// Forgets the image: its texture is released and a name queued again loads
// its new bytes.
void release_image(const std::string& name);

// --- menu actions ---------------------------------------------------------------
// The menu action bound to a document-layer key identifier (Return, F,
// F15, Escape, F16, F17); None for every other key.
MenuAction get_menu_action_for_key(int key);

} // namespace hostui
