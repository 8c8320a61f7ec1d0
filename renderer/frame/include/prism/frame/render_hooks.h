#pragma once
// The three process-wide hooks through which the host's interface draws with
// the renderer's device. The interface installs them before the renderer
// application exists; the renderer reads them from its own threads.
namespace rhi {
struct RenderInterface;
struct RenderDevice;
struct RenderCommandList;
struct RenderFramebuffer;
} // namespace rhi

namespace Prism {

// Once, right after the device is chosen.
using RenderHookInit = void(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device);
// Every presented frame, after the game image is recorded, with the present
// command list and the framebuffer it records into.
using RenderHookDraw = void(rhi::RenderCommandList* commandList, rhi::RenderFramebuffer* framebuffer);
// Once at shut-down, before any device object is released.
using RenderHookDeinit = void();
// True while the interface is shown: it is drawn only with a present, so
// every screen update then presents something.
using RenderHookShown = bool();

// Any hook may be null.
void setRenderHooks(RenderHookInit* init, RenderHookDraw* draw, RenderHookDeinit* deinit,
                    RenderHookShown* shown = nullptr);
RenderHookInit* getRenderHookInit();
RenderHookDraw* getRenderHookDraw();
RenderHookDeinit* getRenderHookDeinit();
RenderHookShown* getRenderHookShown();

} // namespace Prism
