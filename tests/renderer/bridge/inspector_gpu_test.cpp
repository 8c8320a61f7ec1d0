// The developer keys, the inspector host and the State's panel on the
// renderer context of an SDL window, on the software device with validation
// on.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gpu_fixture.h"
#include "hostui/prism_context.h"
#include "prism/file_dialog.h"
#include "prism/frame/present_queue.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/inspector_host.h"
#include "prism/rdp/state.h"
#include "prism/state_inspector_panel.h"
#include "prism/state_inspector_textures.h"
#include "prism/texture_cache.h"
#include "shaders/shader_library.h"
#include "support/temp_folder.h"
#include "sdl_window_fixture.h"

namespace {

using hostui::renderer::PrismContext;

// Drives a renderer context on an SDL window through key events, dummy workloads and screen
// updates, then checks what the inspector, the State's panel and the edit functions left behind.
// SetUp prepares options that point at the fixture's own members, create builds the context from
// them, and TearDown reports validation messages as failures. Frames are presented by another
// thread, so tests that build an ImGui frame themselves hold inspectorMutex meanwhile, and draw
// data is read only after syncWithThread. The last tests skip the interface: they hand edits
// straight to the apply functions and compare the shared state, the texture cache or the dump
// state.
struct QuietNeighbours : hostui::renderer::ContextNeighbours {
    int64_t mod_order_index(const std::string&) override { return -1; }
    std::filesystem::path mod_folder(const std::string&) override { return {}; }
};

// Only the type and the scancode are filled in; the key symbol, modifiers and window stay zero, so
// a handler tested with this event has to go by the scancode.
SDL_Event keyPress(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    return event;
}

class InspectorKeys : public rhitest::SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The inspector keeps its layout in the data folder.
        setenv("XDG_DATA_HOME", dataRoot.path().c_str(), 1);
        // The configuration is set outside the fixture, so it is put back to its defaults before
        // each test builds a context from it.
        osemu::renderer::set_graphics_config(osemu::renderer::GraphicsConfig{});
        // The options keep the addresses of neighbours and vi, which therefore have to live as
        // long as the context does.
        options.neighbours = &neighbours;
        options.viRegisters = &vi;
        // The requested graphics API is ignored: whatever the configuration asks for, the test
        // gets the validated interface that writes into log.
        options.interfaceFactory = [this](Prism::UserConfiguration::GraphicsAPI) {
            return rhitest::createValidatedInterface(log, true);
        };
    }
    void TearDown() override {
        // The dialog flag is static and outlives the fixture, so it is cleared here however the
        // test ended.
        Prism::FileDialog::isOpen = false;
        // Shutdown comes before destruction, and both come before the log is read, so messages
        // raised while the device objects are released still fail the test. The window goes last
        // because the context was built on it.
        if (context) context->shutdown();
        context.reset();
        unsetenv("XDG_DATA_HOME");
        for (const std::string& message : log.take()) ADD_FAILURE() << "validation: " << message;
        SdlWindowTest::TearDown();
    }

    Prism::Application& create(bool developerMode) {
        context = std::make_unique<PrismContext>(rdram.data(), recomp::WindowHandle{window, 1}, 2, developerMode, options);
        // A fatal assertion needs a function returning void, so an invalid context is only
        // recorded here and the caller still gets its reference.
        EXPECT_TRUE(context->is_valid());
        return *context->application();
    }
    // Returns what the filter returns: true when the application consumed the key, false when it
    // is left for others.
    bool press(Prism::Application& app, SDL_Scancode scancode) {
        SDL_Event event = keyPress(scancode);
        return app.filterSdlEvent(&event);
    }
    bool inspectorOpen(Prism::Application& app) {
        // The host pointer is read under the mutex; the tests call this helper only while they do
        // not hold that lock themselves.
        std::lock_guard lock(app.presentQueue->inspectorMutex);
        return app.inspectorHost() != nullptr;
    }

    test::TempFolder dataRoot;
    // The buffer has the default size of the context's options and starts out as zeros, so memory
    // a test does not write reads as zero.
    std::vector<uint8_t> rdram = std::vector<uint8_t>(hostui::renderer::ContextOptions{}.rdramSize);
    osemu::ViRegisters vi{};
    QuietNeighbours neighbours;
    hostui::renderer::ContextOptions options;
    rhitest::ValidationLog log;
    std::unique_ptr<PrismContext> context;
};

TEST_F(InspectorKeys, F1WithoutDeveloperModeOnlyPrintsWhyTheInspectorIsUnavailable) {
    Prism::Application& app = create(false);
    // Capturing starts after create, so the comparison sees the output of the key press alone and
    // not the messages of set-up.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(press(app, SDL_SCANCODE_F1)) << "a developer key is consumed";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_FALSE(inspectorOpen(app));
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(InspectorKeys, F1OpensTheInspectorWhoseFramesArePresentedAndASecondF1ClosesIt) {
    Prism::Application& app = create(true);
    // Cleared first, so that finding it true below can only come from the key press.
    app.freeCameraClearRequested = false;
    EXPECT_TRUE(press(app, SDL_SCANCODE_F1));
    ASSERT_TRUE(inspectorOpen(app));
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    EXPECT_TRUE(app.freeCameraClearRequested) << "the State's panel must switch its free camera off";

    // A frame with a window, drawn over a few presents.
    for (int n = 0; n < 3; n++) {
        {
            // The lock spans the frame from newFrame to endFrame, and the inner scope releases it
            // before update_screen asks for a present.
            std::lock_guard lock(app.presentQueue->inspectorMutex);
            Prism::InspectorHost& host = *app.inspectorHost();
            host.newFrame();
            ImGui::Begin("Game editor");
            ImGui::Text("frame %d", n);
            ImGui::End();
            host.endFrame();
        }
        context->update_screen();
    }
    // Waits for the present thread, so the draw data is not read while a present is still using
    // it.
    app.presentQueue->syncWithThread();
    ASSERT_NE(ImGui::GetDrawData(), nullptr);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);

    EXPECT_TRUE(press(app, SDL_SCANCODE_F1));
    EXPECT_FALSE(inspectorOpen(app));
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(app.paths.imguiPath)) << "the layout is kept in the data folder";
}

TEST_F(InspectorKeys, TheInspectorsFramesAreTheFramesOfTheGizmoContextEveryCallWorksOn) {
    Prism::Application& app = create(true);
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    ASSERT_TRUE(inspectorOpen(app));
    Prism::GizmoContext& gizmo = Prism::gizmoContext();
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    Prism::InspectorHost& host = *app.inspectorHost();
    // This point must vanish at newFrame. If it survived, the count below would be 1 and the
    // frame's end would have points to batch beside the line.
    gizmo.gizmoPoint({1, 2, 3}, 4, 0xFF0000FF); // left over from before the frame
    host.newFrame();
    EXPECT_EQ(gizmo.primitiveCount(Prism::GizmoPoints), 0u) << "the frame starts empty";
    gizmo.gizmoLine({1, 2, 3}, {4, 5, 6}, 2, 0x00FF00FF);
    host.endFrame();
    ASSERT_EQ(gizmo.drawBatches.size, 1u) << "the frame's end batches what was drawn in it";
    EXPECT_EQ(gizmo.drawBatches[0].primitive, uint32_t(Prism::GizmoLines));
    // One line gives one batch of two vertices.
    EXPECT_EQ(gizmo.drawBatches[0].vertexCount, 2u);
}

TEST_F(InspectorKeys, F3FlipsWhatIsPresentedAndF2AndF4AreTakenWithoutEffect) {
    Prism::Application& app = create(false);
    // A reference to the live flag, so each check below reads its present value: true after the
    // first F3, unchanged by F2 and F4, false after the second F3.
    std::atomic<bool>& consoleMemory = app.presentQueue->ignoreRenderTargets;
    EXPECT_TRUE(press(app, SDL_SCANCODE_F3));
    EXPECT_TRUE(consoleMemory) << "F3 needs no developer mode";
    for (SDL_Scancode other : {SDL_SCANCODE_F2, SDL_SCANCODE_F4}) {
        EXPECT_TRUE(press(app, other));
        EXPECT_TRUE(consoleMemory);
    }
    EXPECT_TRUE(press(app, SDL_SCANCODE_F3));
    EXPECT_FALSE(consoleMemory);
    // F5 is not a developer key, so with the inspector closed the filter lets it through.
    EXPECT_FALSE(press(app, SDL_SCANCODE_F5));
    EXPECT_FALSE(inspectorOpen(app));
}

// The open inspector keeps a key while ImGui wants the keyboard and a click
// while it wants the mouse; each flag answers for its own events only.
TEST_F(InspectorKeys, TheInspectorKeepsKeysWhenItWantsTheKeyboardAndClicksWhenItWantsTheMouse) {
    Prism::Application& app = create(true);
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.windowID = SDL_GetWindowID(window);
    struct Case {
        bool keyboard, mouse;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "keyboard " << c.keyboard << " mouse " << c.mouse);
        // The flags are written by hand and stay as written because ImGui works them out again
        // only in NewFrame, which this test does not call. With keyboard true and mouse false, the
        // A key is consumed and the click passes.
        ImGui::GetIO().WantCaptureKeyboard = c.keyboard;
        ImGui::GetIO().WantCaptureMouse = c.mouse;
        EXPECT_EQ(press(app, SDL_SCANCODE_A), c.keyboard);
        EXPECT_EQ(app.filterSdlEvent(&click), c.mouse);
    }
}

TEST_F(InspectorKeys, NoEventReachesTheInspectorWhileAFileDialogIsOpen) {
    Prism::Application& app = create(true);
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a");
    text.text.windowID = SDL_GetWindowID(window);

    // The same event is sent twice. The second send queues one character, which shows that the
    // empty queue after the first is due to the open dialog and not to an event ImGui would ignore
    // anyway.
    Prism::FileDialog::isOpen = true;
    EXPECT_FALSE(app.filterSdlEvent(&text));
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 0);
    Prism::FileDialog::isOpen = false;
    EXPECT_FALSE(app.filterSdlEvent(&text)) << "text is not consumed while ImGui does not want the keyboard";
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 1);
}

using StatePanel = InspectorKeys;

TEST_F(StatePanel, EachFullSyncDrawsTheGameEditorWhichSwitchesTheFreeCameraOffWhenTheInspectorOpens) {
    Prism::Application& app = create(true);
    // Switched on by hand so that the panel has something to switch off. The workload sent before
    // F1 must leave it alone, since no panel is drawn then.
    app.state->debuggerInspector.freeCamera.enabled = true;
    context->send_dummy_workload(0x80700000);
    EXPECT_TRUE(app.state->debuggerInspector.freeCamera.enabled) << "no panel without an open inspector";

    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    // ImGui shows a new window from its second frame on.
    for (uint32_t frame : {0x80700000u, 0x80725800u}) {
        context->send_dummy_workload(frame);
        context->update_screen();
    }
    app.presentQueue->syncWithThread();
    EXPECT_FALSE(app.state->debuggerInspector.freeCamera.enabled);
    // The key press raised this request; the panel takes it back once it has switched the camera
    // off, so it acts once for each opening.
    EXPECT_FALSE(app.freeCameraClearRequested);
    ASSERT_NE(ImGui::GetDrawData(), nullptr);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0) << "the Game editor window was drawn";
}

// Asks the panel's tab bar to show the tab of `label` from its next frame;
// false when no tab bar has such a tab.
bool selectNextTab(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The map size also counts slots whose tab bar has been removed; TryGetMapData returns null
    // for those, hence the check in the loop.
    for (int n = 0; n < g.TabBars.GetMapSize(); n++) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        if (bar == nullptr) continue;
        // ImGui makes a tab's ID by hashing its label with the bar's ID as the seed, so the same
        // label in another bar has another ID.
        const ImGuiID id = ImHashStr(label, 0, bar->ID);
        for (const ImGuiTabItem& tab : bar->Tabs) {
            if (tab.ID != id) continue;
            // This is only a request, which the bar takes up when it is next laid out. At least
            // one more frame must be drawn before tabSelected can report it.
            bar->NextSelectedTabId = id;
            return true;
        }
    }
    return false;
}

bool tabSelected(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int n = 0; n < g.TabBars.GetMapSize(); n++) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        // Compares the selection in force, not the pending request, so it proves that a frame has
        // taken the request up.
        if (bar != nullptr && bar->SelectedTabId == ImHashStr(label, 0, bar->ID)) return true;
    }
    return false;
}

TEST_F(StatePanel, EveryTabDrawsOverLoadedPacks) {
    Prism::Application& app = create(true);
    const std::filesystem::path pack = dataRoot / "pack";
    std::filesystem::create_directories(pack);
    test::write_text(pack / "prism.json",
                     R"({"configuration": {"hashVersion": 5, "defaultOperation": "preload"}, "textures": [)"
                     R"({"path": "a", "hashes": {"prism": "0000000000000001"}}]})");
    ASSERT_TRUE(app.textureCache->loadReplacementDirectories({{pack, ""}}));
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    uint32_t frame = 0x80700000;
    const auto fullSync = [&] {
        context->send_dummy_workload(frame);
        context->update_screen();
        // The XOR of both addresses swaps one for the other: 0x80700000 becomes 0x80725800, and
        // the next call turns it back.
        frame ^= 0x80700000 ^ 0x80725800;
    };
    // Tabs are known to ImGui only after the panel has been drawn once, so selectNextTab would
    // find none without this frame.
    fullSync();
    for (const char* tab : {"Textures", "Debugger", "Presets", "Render", "Configuration"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(selectNextTab(tab));
        fullSync();
        fullSync();
        EXPECT_TRUE(tabSelected(tab));
    }
    // Two packs: no database to edit.
    const std::filesystem::path other = dataRoot / "other";
    std::filesystem::create_directories(other);
    ASSERT_TRUE(app.textureCache->loadReplacementDirectories({{pack, ""}, {other, ""}}));
    ASSERT_TRUE(selectNextTab("Textures"));
    fullSync();
    fullSync();
    app.presentQueue->syncWithThread();
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    app.textureCache->clearReplacements();
}

// What a panel frame writes, every tree open: ImGui's log, begun as the
// frame begins and handed to the clipboard when the panel's window ends.
class PanelText {
public:
    // Changes the current ImGui context, so it needs an open inspector and, while frames are being
    // presented, its mutex. The text arrives only with a frame begun after construction.
    PanelText() {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        // The lambda captures nothing because ImGui stores a plain function pointer. The depth of
        // 64 is how deep the log opens tree nodes by itself, so closed parts of the panel are
        // written too.
        hook.Callback = [](ImGuiContext*, ImGuiContextHook*) { ImGui::LogBegin(ImGuiLogType_Clipboard, 64); };
        // AddContextHook copies the hook, so the local one may go out of scope; the ID it returns
        // is what the destructor removes it by.
        hook_ = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
        ImGuiIO& io = ImGui::GetIO();
        previous_ = io.SetClipboardTextFn;
        // ImGui keeps the address of text_, so this object must stay where it is while frames are
        // drawn.
        io.ClipboardUserData = &text_;
        // Each write replaces the previous text, so text() holds the latest frame's log and does
        // not grow.
        io.SetClipboardTextFn = [](void* data, const char* text) { *static_cast<std::string*>(data) = text; };
    }
    // The ImGui context must still exist here, so the capture has to end before the inspector is
    // closed.
    ~PanelText() {
        ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hook_);
        ImGui::GetIO().SetClipboardTextFn = previous_;
    }
    const std::string& text() const { return text_; }

private:
    ImGuiID hook_ = 0;
    void (*previous_)(void*, const char*) = nullptr;
    std::string text_;
};

// The debugger's texture block works on the texture cache itself: a texture
// a frame drew shows its hash, with Copy hash and Replace beside it.
TEST_F(StatePanel, TheDebuggersTextureBlockShowsTheHashOfATextureTheFrameDrew) {
    Prism::Application& app = create(true);
    Prism::State& state = *app.state;
    constexpr uint32_t texture = 0x180000;
    // Fills the 512 bytes of 256 two-byte texels with 1, 8, 15 and so on, wrapping at 256, so the
    // texture is not one flat colour.
    for (uint32_t i = 0; i < 16 * 16 * 2; i++) rdram[texture + i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    uint32_t frame = 0x80700000;
    // A frame of one copied 16 x 16 texture, as the graphics thread submits it.
    const auto texturedFrame = [&] {
        state.startDisplayListTimer();
        state.rdp->setColorImage(0, 2, 320, frame);
        state.rdp->setOtherMode(2u << 20, 0);
        state.rdp->setTextureImage(0, 2, 16, texture);
        state.rdp->setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The last texel is inclusive, hence 255 for 256 texels. A row is 16 * 2 = 32 bytes, or
        // four 64-bit words, so the line step is 2048 / 4 = 512; tile 0 below uses the same four
        // words as its line length.
        state.rdp->loadBlock(7, 0, 0, 16 * 16 - 1, 2048 / 4);
        state.rdp->setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
        // Tile and rectangle corners carry two fraction bits: 15 << 2 is 60, the last texel of a
        // 16-texel side.
        state.rdp->setTileSize(0, 0, 0, 15 << 2, 15 << 2);
        // Copy mode includes the right and bottom edges, so 32 to 47 is 16 pixels. It moves four
        // pixels a step, hence 4 << 10 across, while each row down advances one texel, 1 << 10.
        state.rdp->texRect(32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 0, 4 << 10, 1 << 10, false);
        state.submitWorkload();
        state.endDisplayListTimer();
        context->update_screen();
        frame ^= 0x80700000 ^ 0x80725800;
    };
    texturedFrame();
    {
        std::lock_guard lock(app.presentQueue->inspectorMutex);
        ASSERT_TRUE(selectNextTab("Debugger"));
    }
    texturedFrame();
    // The debugger opens the way to the call's texture tile, as choosing it
    // in its list of warnings does.
    const Prism::Workload& shown = app.workloadQueue->workloads[state.lastWorkloadCursor % app.workloadQueue->workloads.size()];
    // With exactly one framebuffer pair, the indices 0, 0, 0 chosen next name the same draw call
    // whose tile index is read after them.
    ASSERT_EQ(shown.fbPairCount, 1u);
    state.debuggerInspector.selectCall({0, 0, 0});
    state.debuggerInspector.selectedTextureTileIndex = int32_t(shown.fbPairs[0].projections[0].drawCalls[0].tileIndex);
    std::string text;
    {
        // Declared outside the locked scopes so that it outlives the first one: it is built under
        // the lock, the frame is drawn with the lock free, and its text is read under the lock
        // again.
        std::unique_ptr<PanelText> capture;
        {
            std::lock_guard lock(app.presentQueue->inspectorMutex);
            capture = std::make_unique<PanelText>();
        }
        texturedFrame();
        std::lock_guard lock(app.presentQueue->inspectorMutex);
        text = capture->text();
        // Released by hand while the lock is held. Left to the end of the scope, it would be
        // destroyed after the lock, since locals are destroyed in reverse order.
        capture.reset();
    }
    app.presentQueue->syncWithThread();
    // Checked before the hash, so a failure tells a tile that was never shown from a tile shown
    // without its hash.
    ASSERT_NE(text.find("Dump TMEM"), std::string::npos) << "no texture tile was shown\n" << text;
    const size_t hash = text.find("Hash: 0x");
    ASSERT_NE(hash, std::string::npos) << text;
    // The label "Hash: 0x" is 8 characters long, so the first character that is no hex digit
    // standing at 24 means exactly 16 lower-case digits.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", hash + 8), hash + 24) << text.substr(hash, 40);
    EXPECT_NE(text.find("Copy hash"), std::string::npos) << text;
}

TEST_F(StatePanel, ThePresetEditorWindowsShowWhileTheirCheckBoxesAreTicked) {
    Prism::Application& app = create(true);
    Prism::State& state = *app.state;
    // The flags are set directly in place of ticking the boxes; the scene window's flag is left
    // alone, so that window must not appear.
    state.presetEditorWindows.materialShown = true;
    state.presetEditorWindows.drawCallShown = true;
    state.drawCallPresetEditor.openCreatePopup = true;
    ASSERT_TRUE(press(app, SDL_SCANCODE_F1));
    for (uint32_t frame : {0x80700000u, 0x80725800u}) {
        context->send_dummy_workload(frame);
        context->update_screen();
    }
    app.presentQueue->syncWithThread();
    for (const char* title : {"Material presets", "Draw call library"}) {
        const ImGuiWindow* window = ImGui::FindWindowByName(title);
        ASSERT_NE(window, nullptr) << title;
        // ImGui copies Active into WasActive at every NewFrame, so this flag speaks of the frame
        // before the latest one; that is one reason to draw two.
        EXPECT_TRUE(window->WasActive) << title;
    }
    // ImGui creates a window at its first Begin, so null means this one was never begun.
    EXPECT_EQ(ImGui::FindWindowByName("Scene presets"), nullptr);
    EXPECT_FALSE(state.drawCallPresetEditor.openCreatePopup) << "the draw-call window's list opened the name popup";
}

TEST_F(StatePanel, EditsPushOnlyTheConfigurationsTheyChangedAndDiscardOnlyForTheImageShape) {
    Prism::Application& app = create(true);
    Prism::QueueSharedState& shared = *app.sharedState;
    struct Case {
        const char* name;
        Prism::PanelEdits edits;
        bool userPushed, discard, emulatorPushed;
    };
    const Case cases[] = {
        {"Downsample Multiplier only", {1, true, false, false, false}, true, false, false},
        {"Resolution Mode", {1, true, true, false, false}, true, true, false},
        {"an emulator switch", {1, false, false, true, false}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags left by the previous case, or by set-up, would otherwise pass for this case's
        // result.
        shared.userConfigChanged = shared.userConfigDiscard = false;
        app.state->configurationSaveRequested = false;
        app.userConfig.downsampleMultiplier = 3;
        // Set to the opposite of the shared value, so the two can be equal afterwards only if the
        // emulator configuration was pushed.
        app.emulatorConfig.framebufferCopyWithGPU = !shared.emulatorConfig.framebufferCopyWithGPU;
        Prism::applyPanelEdits(app, c.edits);
        EXPECT_EQ(shared.userConfigChanged, c.userPushed);
        EXPECT_EQ(shared.userConfigDiscard, c.discard);
        EXPECT_EQ(app.state->configurationSaveRequested, c.userPushed) << "only the persistent settings are saved";
        // The application's own copy holds 3 in every case; the shared copy may hold it only when
        // the user configuration was pushed, which the emulator case must not do.
        EXPECT_EQ(shared.userConfig.downsampleMultiplier == 3, c.userPushed);
        EXPECT_EQ(shared.emulatorConfig.framebufferCopyWithGPU == app.emulatorConfig.framebufferCopyWithGPU,
                  c.emulatorPushed);
        // Puts the defaults back so that a 3 pushed by this case is not taken for a push by the
        // next.
        shared.userConfig = Prism::UserConfiguration{};
    }
}

TEST_F(StatePanel, HardwareResolveSwitchesTheRenderThreadsResolvesOnlyWhenItChanged) {
    Prism::Application& app = create(true);
    using HR = Prism::UserConfiguration::HardwareResolve;
    const struct {
        const char* name;
        HR value;
        bool changed, before, after;
    } rows[] = {
        {"Disabled", HR::Disabled, true, true, false},
        {"Enabled", HR::Enabled, true, false, true},
        {"Automatic resolves by the device", HR::Automatic, true, false, true},
        {"another setting leaves it", HR::Disabled, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // In the first three rows the starting value is the opposite of the expected one, so only
        // a real switch passes. The last row starts at true with Disabled chosen and must stay
        // true, because the edit does not mark the setting as changed.
        app.shaderLibrary->usesHardwareResolve = row.before;
        app.userConfig.hardwareResolve = row.value;
        Prism::PanelEdits edits;
        // Set for every row, so the configuration is pushed even where the resolve switch is not
        // to be touched.
        edits.userConfig = true;
        edits.hardwareResolve = row.changed;
        Prism::applyPanelEdits(app, edits);
        EXPECT_EQ(app.shaderLibrary->usesHardwareResolve, row.after);
        EXPECT_EQ(app.sharedState->userConfig.hardwareResolve, row.value) << "the setting itself is pushed";
    }
    // Frames still present after a switch.
    context->send_dummy_workload(0x80700000);
    context->update_screen();
    app.presentQueue->syncWithThread();
}

// The Textures tab's requests reach the texture cache; database edits only
// a pack loaded as one folder.
TEST_F(StatePanel, TexturePackEditsLoadUnloadEditAndSaveThroughTheCache) {
    Prism::Application& app = create(true);
    Prism::TextureCache& cache = *app.textureCache;
    using Op = Prism::ReplacementOperation;
    using Shift = Prism::ReplacementShift;
    // Entry 2 names no file: it is unused.
    const std::string database =
        R"({"configuration": {"hashVersion": 5, "defaultOperation": "stream", "defaultShift": "half"}, "textures": [)"
        R"({"path": "a", "hashes": {"prism": "0000000000000001"}, "operation": "auto", "shift": "auto"}, )"
        R"({"path": "", "hashes": {"prism": "0000000000000002"}, "operation": "auto", "shift": "auto"}]})";
    // The name, twoPacksBefore and edits set a row up; the remaining fields are the state expected
    // after the edits.
    struct Row {
        const char* name;
        bool twoPacksBefore;
        Prism::TexturePackEdits edits;
        size_t sources;
        bool editable;
        Op operation;
        Shift shift;
        size_t entries;
        bool saved;
    };
    const std::filesystem::path pack = dataRoot / "pack", other = dataRoot / "other";
    std::filesystem::create_directories(pack);
    std::filesystem::create_directories(other);
    Prism::TexturePackEdits unload, defaults, unused, save, reload;
    unload.unload = true;
    defaults.defaultShift = Shift::None;
    defaults.defaultOperation = Op::Stall;
    unused.removeUnusedEntries = true;
    save.save = true;
    // The new shift makes the saved database differ from the one on disk, so reading None back
    // proves that the edited version was written.
    save.defaultShift = Shift::None;
    reload.unload = true;
    // Both requests sit in one edit, and the unload has to be carried out first: in the other
    // order the row would end with no source instead of one.
    reload.load = std::vector<Prism::ReplacementSource>{{pack, ""}};
    const Row rows[] = {
        {"nothing asked", false, {}, 1, true, Op::Stream, Shift::Half, 2, false},
        {"unload", false, unload, 0, false, Op::Stream, Shift::Half, 0, false},
        {"defaults of one folder", false, defaults, 1, true, Op::Stall, Shift::None, 2, false},
        {"defaults of two folders change nothing", true, defaults, 2, false, Op::Stream, Shift::Half, 0, false},
        {"remove unused entries", false, unused, 1, true, Op::Stream, Shift::Half, 1, false},
        {"save writes the edited database", false, save, 1, true, Op::Stream, Shift::None, 2, true},
        {"save of two folders writes nothing", true, save, 2, false, Op::Stream, Shift::Half, 0, false},
        {"unload then load in one frame", false, reload, 1, true, Op::Stream, Shift::Half, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written again for every row because the save row changes this file. The .old file is
        // removed too, since its presence is the sign that this row saved.
        test::write_text(pack / "prism.json", database);
        std::filesystem::remove(pack / "prism.json.old");
        std::vector<Prism::ReplacementSource> sources{{pack, ""}};
        if (row.twoPacksBefore) sources.push_back({other, ""});
        ASSERT_TRUE(cache.loadReplacementDirectories(sources));

        Prism::applyTexturePackEdits(cache, row.edits);
        const Prism::ReplacementPackStatus status = cache.replacementPackStatus();
        EXPECT_EQ(status.sources.size(), row.sources);
        EXPECT_EQ(status.editable, row.editable);
        // Rows that are not editable still fill in an operation and a shift, but those are
        // placeholders and are not compared.
        if (row.editable) {
            EXPECT_EQ(status.defaultOperation, row.operation);
            EXPECT_EQ(status.defaultShift, row.shift);
        }
        // Removing unused entries takes the count from 2 to 1, as the second entry has an empty
        // path. Two folders report 0 because there is no single database to count.
        EXPECT_EQ(status.entryCount, row.entries);
        EXPECT_EQ(std::filesystem::exists(pack / "prism.json.old"), row.saved);
        if (row.saved) {
            const auto saved = Prism::parseReplacementDatabase(test::read_text(pack / "prism.json"));
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(saved->configuration.defaultShift, Shift::None);
        }
    }
    cache.clearReplacements();
}

TEST_F(StatePanel, StoppingTheTextureDumpStopsRectangleAndTextureDumpsAlike) {
    Prism::Application& app = create(true);
    Prism::State& state = *app.state;
    // A made-up hash stands for an earlier dump's record, so that the new dump has something to
    // clear.
    state.textureDump.dumpedHashes.insert(0x1234);
    Prism::startTextureDump(state, dataRoot / "dumps");
    EXPECT_TRUE(state.textureDump.dumpedHashes.empty()) << "a new dump writes every texture again";
    EXPECT_TRUE(state.textureDumpSource().dumping());
    Prism::stopTextureDump(state);
    // Both ends are checked: the folder that rectangle dumps use is emptied, and the source for
    // texture dumps no longer reports that it is dumping.
    EXPECT_TRUE(state.textureDumpDirectory.empty()) << "the rectangle dumps write only into this folder";
    EXPECT_FALSE(state.textureDumpSource().dumping());
}

} // namespace
