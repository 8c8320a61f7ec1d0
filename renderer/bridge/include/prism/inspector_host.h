#pragma once
// The developer inspector's host: the ImGui context with its SDL2 platform
// back end, and the drawing of each finished ImGui frame over the presented
// image through the graphics kit. The application creates and destroys it
// with F1; the present queue owns it and draws it on every present.
#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "prism/frame/present_queue.h"
#include "prism/gizmo/context.h"
#include "prism/user_configuration.h"
#include "rhi/rhi.h"

struct ImGuiContext;

namespace Prism {

class InspectorDrawer;

struct InspectorHost : PresentInspector {
    // The SDL window may be null: ImGui then gets no platform input.
    InspectorHost(rhi::RenderDevice* device, rhi::RenderSwapChain* swapChain, UserConfiguration::GraphicsAPI graphicsAPI,
                  SDL_Window* sdlWindow);
    ~InspectorHost() override;
    InspectorHost(const InspectorHost&) = delete;
    InspectorHost& operator=(const InspectorHost&) = delete;

    // Releases the back ends and the contexts; nothing else may follow.
    void shutdown() override;
    // Starts an ImGui frame and a gizmo frame and holds the frame lock
    // until endFrame, so the present thread never draws a half-built frame.
    void newFrame();
    void endFrame();
    // Records the last finished frame into the command list, whose
    // framebuffer is the swap chain's image.
    void draw(rhi::RenderCommandList* commandList) override;
    // Whether ImGui keeps the event (it wants the keyboard or the mouse).
    bool handleSdlEvent(const SDL_Event* event);
    // Where ImGui keeps its window layout; its default file otherwise.
    void setIniPath(const std::filesystem::path& path);

    rhi::RenderDevice* device = nullptr;
    rhi::RenderSwapChain* swapChain = nullptr;
    UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    SDL_Window* sdlWindow = nullptr;
    std::mutex frameMutex;
    // The 3D gizmos' frame runs with ImGui's, on the one context every
    // gizmo call works on; its input is filled by the panel that draws
    // gizmos.
    GizmoContext& gizmo = gizmoContext();

private:
    ImGuiContext* context = nullptr;
    std::unique_ptr<InspectorDrawer> drawer;
};

} // namespace Prism
