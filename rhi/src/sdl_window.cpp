/*
 * Gives the X11 display and window id behind an SDL window, or an empty RenderWindow when it has
 * none.
 */
#include "rhi/sdl_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace rhi {

RenderWindow windowFromSdl(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, static_cast<uint64_t>(info.info.x11.window)};
}

} // namespace rhi
