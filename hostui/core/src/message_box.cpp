#include "hostui/message_box.h"

#include <SDL.h>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "hostui/program_config.h"

namespace hostui {

void show_error_box(const char* title, const char* message) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) != 0) {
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
