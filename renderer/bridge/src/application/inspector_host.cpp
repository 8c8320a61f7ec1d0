/*
 * Owns an ImGui context and runs its frames: newFrame, the caller's interface code, endFrame, then
 * draw, with SDL events fed in through handleSdlEvent. frameMutex stays locked from newFrame to
 * endFrame, so drawing and events on other threads wait for a finished frame, and the two calls
 * must be paired on one thread. A null context marks the host as shut down.
 */
#include "prism/inspector_host.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <string>

#include "inspector_drawer.h"

namespace Prism {
namespace {

// ImGui keeps a pointer to its layout-file name: the string lives for the
// whole process.
std::string& iniPathStorage() {
    static std::string path;
    return path;
}

} // namespace

InspectorHost::InspectorHost(rhi::RenderDevice* device, rhi::RenderSwapChain* swapChain,
                             UserConfiguration::GraphicsAPI graphicsAPI, SDL_Window* sdlWindow)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(sdlWindow) {
    gizmo.input.eyeDirection = GizmoVec3(0.0f, 0.0f, 1.0f);
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::StyleColorsDark();
    if (sdlWindow != nullptr) ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    // Comes after the context, whose font atlas the drawer uploads.
    drawer = std::make_unique<InspectorDrawer>(device, swapChain->getTexture(0)->getDesc().format);
}

InspectorHost::~InspectorHost() { shutdown(); }

void InspectorHost::shutdown() {
    // Makes a second call harmless, so the destructor may follow an explicit shutdown.
    if (context == nullptr) return;
    std::lock_guard lock(frameMutex);
    drawer.reset();
    // The SDL backend keeps its data in the current context, so it is shut down before that
    // context is destroyed.
    ImGui::SetCurrentContext(context);
    if (sdlWindow != nullptr) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    context = nullptr;
}

void InspectorHost::newFrame() {
    frameMutex.lock();
    if (sdlWindow != nullptr) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        // Without an SDL window no backend sets the display size, which NewFrame needs.
        ImGui::GetIO().DisplaySize = ImVec2(float(swapChain->getWidth()), float(swapChain->getHeight()));
    }
    ImGui::NewFrame();
    gizmo.input.viewportPixels = GizmoVec2(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
    gizmo.newFrame();
}

void InspectorHost::endFrame() {
    // Completes the draw data that draw reads later; it stays valid until the next NewFrame.
    ImGui::Render();
    gizmo.endFrame();
    frameMutex.unlock();
}

void InspectorHost::draw(rhi::RenderCommandList* commandList) {
    std::lock_guard lock(frameMutex);
    if (context == nullptr) return;
    if (const ImDrawData* data = ImGui::GetDrawData()) {
        drawer->record(commandList, *data, swapChain->getWidth(), swapChain->getHeight());
    }
}

bool InspectorHost::handleSdlEvent(const SDL_Event* event) {
    std::lock_guard lock(frameMutex);
    // ImGui gets the event even when false is returned; true means that the inspector wants it for
    // itself.
    if (context == nullptr || sdlWindow == nullptr || !ImGui_ImplSDL2_ProcessEvent(event)) return false;
    const ImGuiIO& io = ImGui::GetIO();
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return io.WantCaptureKeyboard;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    default:
        return false;
    }
}

void InspectorHost::setIniPath(const std::filesystem::path& path) {
    std::string& stored = iniPathStorage();
    const std::u8string utf8 = path.u8string();
    stored.assign(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    // Set again on every call, since assigning a longer path can move the string's buffer.
    ImGui::GetIO().IniFilename = stored.c_str();
}

} // namespace Prism
