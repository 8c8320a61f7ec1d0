#include "prism/frame/render_hooks.h"

#include <atomic>

namespace Prism {
namespace {

// Written once before the renderer starts; atomics keep a late install (a
// test, a reloaded interface) from racing the present thread.
std::atomic<RenderHookInit*> initHook{nullptr};
std::atomic<RenderHookDraw*> drawHook{nullptr};
std::atomic<RenderHookDeinit*> deinitHook{nullptr};
std::atomic<RenderHookShown*> shownHook{nullptr};

} // namespace

void setRenderHooks(RenderHookInit* init, RenderHookDraw* draw, RenderHookDeinit* deinit, RenderHookShown* shown) {
    initHook.store(init, std::memory_order_release);
    drawHook.store(draw, std::memory_order_release);
    deinitHook.store(deinit, std::memory_order_release);
    shownHook.store(shown, std::memory_order_release);
}

RenderHookInit* getRenderHookInit() { return initHook.load(std::memory_order_acquire); }
RenderHookDraw* getRenderHookDraw() { return drawHook.load(std::memory_order_acquire); }
RenderHookDeinit* getRenderHookDeinit() { return deinitHook.load(std::memory_order_acquire); }
RenderHookShown* getRenderHookShown() { return shownHook.load(std::memory_order_acquire); }

} // namespace Prism
