#pragma once
// The native window behind an SDL window, for creating swap chains.
#include "rhi/types.h"

struct SDL_Window;

namespace rhi {

// An empty RenderWindow when SDL cannot tell the native handles (or the
// window does not live on X11).
RenderWindow windowFromSdl(SDL_Window* window);

} // namespace rhi
