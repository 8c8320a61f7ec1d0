/*
 * Turns a right click on the presented image into a position in the console's own view and hands
 * it to the debugger, which looks for the draw call there. The conversion repeats the output
 * rectangle calculation of VIRenderer, so it needs the same scale, downsampling and cropping
 * settings as the picture on screen.
 */
#include "prism/state_inspector_picking.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>

#include "prism/application.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/vi_renderer.h"
#include "prism/rdp/state.h"

namespace Prism {

// Returns nothing for an empty view, an empty swap chain or a pixel outside the picture. For
// example, with a viewport at x 160 and 960 wide, pixel 640 gives u = 0.5, which is 160 in a view
// 320 wide.
std::optional<float2> consoleCursor(float2 swapChainPixel, uint32_t width, uint32_t height, const VI& vi,
                                    std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView) {
    const auto [viewWidth, viewHeight] = vi.viewRect();
    if (viewWidth == 0 || viewHeight == 0 || width == 0 || height == 0) return std::nullopt;
    rhi::RenderViewport viewport;
    rhi::RenderRect scissor;
    VIRenderer::computeOutputRect(width, height, vi, resolutionScale, std::max(downsample, 1u), cropToView, viewport,
                                  scissor);
    // The presented rectangle spans the whole view, whatever the crop.
    const float u = (swapChainPixel.x - viewport.x) / viewport.width;
    const float v = (swapChainPixel.y - viewport.y) / viewport.height;
    // Written so that a degenerate rectangle (NaN) picks nothing.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)) return std::nullopt;
    return float2{u * float(viewWidth), v * float(viewHeight)};
}

void pickOnRightClick(Application& app, Workload& shown) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Right) || io.WantCaptureMouse) return;
    std::array<float, 2> scale;
    {
        // The scale pair is copied under the lock, so both halves belong together, and the lock is
        // released before the picking starts.
        std::lock_guard lock(app.sharedState->mainMutex);
        scale = {app.sharedState->resolutionScale[0], app.sharedState->resolutionScale[1]};
    }
    // ImGui's positions are window points; the swap chain counts pixels.
    const float2 pixel{io.MousePos.x * io.DisplayFramebufferScale.x, io.MousePos.y * io.DisplayFramebufferScale.y};
    State& state = *app.state;
    const std::optional<float2> cursor =
        consoleCursor(pixel, app.swapChain->getWidth(), app.swapChain->getHeight(), state.lastScreenUpdate, scale,
                      uint32_t(std::max(app.userConfig.downsampleMultiplier, 1)),
                      app.enhancementConfig.presentationRemoveBlackBorders);
    if (cursor) state.debuggerInspector.pickCallUnderCursor(shown, *cursor);
}

} // namespace Prism
