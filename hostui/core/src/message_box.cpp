#include "hostui/message_box.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "hostui/program_config.h"

namespace hostui {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

void show_error_box(const char* title, const char* message) {
    // Without a display SDL still tries its X11 box, in a forked child; the
    // fork of a process with many threads, often one that is failing, can
    // hang in the child on a lock another thread held. Nothing could be
    // shown anyway, so the text goes straight to standard error.
    const bool display = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
    if (!display || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) != 0) {
        std::fprintf(stderr, "%s: %s\n", title, message);
        std::fflush(stderr);
    }
}

void message_box(const char* text) {
    // Fatal paths report through here, so a missing program name must not
    // turn the report into an exception.
    std::string title = "Error";
    try {
        title = programconfig::get_program_name();
    } catch (const std::runtime_error&) {
    }
    show_error_box(title.c_str(), text);
    std::printf("[ERROR] %s\n", text);
    std::fflush(stdout);
}

} // namespace hostui
