#pragma once
// A headless Dear ImGui context for panel tests: a built font atlas, one
// window per frame, the text the frame wrote captured through ImGui's log,
// the ID stack checked for balance, and a scripted mouse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace test {

class ImGuiHarness {
public:
    ImGuiHarness() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {1280, 2000};
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    ~ImGuiHarness() { ImGui::DestroyContext(context_); }
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    ImGuiIO& io() { return ImGui::GetIO(); }
    void mouseAt(float x, float y) { io().MousePos = {x, y}; }

    // Runs one frame that calls `draw` inside a window and returns the text
    // it wrote. `beforeWindow` runs after the new frame, outside any window
    // (where the inspector's popup is drawn).
    std::string frame(const std::function<void()>& draw, const std::function<void()>& beforeWindow = {}) {
        ImGui::NewFrame();
        if (beforeWindow) beforeWindow();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1200, 1900});
        ImGui::Begin(WindowName, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing);
        ImGui::LogToBuffer();
        const int idDepth = ImGui::GetCurrentWindow()->IDStack.Size;
        draw();
        EXPECT_EQ(ImGui::GetCurrentWindow()->IDStack.Size, idDepth) << "unbalanced ID stack";
        // Ends the last line; ending the window ends the log.
        ImGui::LogText(IM_NEWLINE);
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::End();
        ImGui::EndFrame();
        return text;
    }

    // A click of the left button: pressed for one frame, released the next.
    std::string click(float x, float y, const std::function<void()>& draw,
                      const std::function<void()>& beforeWindow = {}) {
        mouseAt(x, y);
        io().MouseDown[0] = true;
        frame(draw, beforeWindow);
        io().MouseDown[0] = false;
        return frame(draw, beforeWindow);
    }

    // The ID of an item of the harness window under the given ID-stack path
    // (labels and PushID numbers), the item's own label last.
    using IdPart = std::variant<const char*, int>;
    static ImGuiID idOf(const std::vector<IdPart>& path) { return hashPath(ImHashStr(WindowName), path); }

    // The same in another window: a popup by its name, or a child region
    // by the identifier it was begun with.
    static ImGuiID idIn(const std::string& window, const std::vector<IdPart>& path) {
        ImGuiWindow* found = findWindow(window);
        EXPECT_NE(found, nullptr) << "no window " << window;
        return found == nullptr ? 0 : hashPath(found->ID, path);
    }

    static ImGuiWindow* findWindow(const std::string& window) {
        if (ImGuiWindow* named = ImGui::FindWindowByName(window.c_str())) return named;
        const std::string child = "/" + window + "_";
        for (ImGuiWindow* w : GImGui->Windows) {
            if (std::string(w->Name).find(child) != std::string::npos) return w;
        }
        return nullptr;
    }

    // Presses the item (button, checkbox, tree node) at `path` the way
    // keyboard navigation does: queued in one frame, pressed in the next,
    // whose text is returned.
    std::string press(const std::vector<IdPart>& path, const std::function<void()>& draw,
                      const std::function<void()>& beforeWindow = {}) {
        return pressId(idOf(path), draw, beforeWindow);
    }

    // Presses an item of another window (see idIn).
    std::string pressIn(const std::string& window, const std::vector<IdPart>& path, const std::function<void()>& draw,
                        const std::function<void()>& beforeWindow = {}) {
        return pressId(idIn(window, path), draw, beforeWindow);
    }

private:
    static ImGuiID hashPath(ImGuiID id, const std::vector<IdPart>& path) {
        for (const IdPart& part : path) {
            if (const int* n = std::get_if<int>(&part)) id = ImHashData(n, sizeof(int), id);
            else id = ImHashStr(std::get<const char*>(part), 0, id);
        }
        return id;
    }

    std::string pressId(ImGuiID id, const std::function<void()>& draw, const std::function<void()>& beforeWindow) {
        frame([&] {
            ImGui::ActivateItem(id);
            draw();
        }, beforeWindow);
        return frame(draw, beforeWindow);
    }

    static constexpr const char* WindowName = "inspector";
    ImGuiContext* context_;
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace test
