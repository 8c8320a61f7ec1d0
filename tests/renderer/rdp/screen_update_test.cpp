// Screen updates: when a present record is queued, what it carries, and the
// VI history the game's refresh rate is measured from.
#include <gtest/gtest.h>

#include <cstring>

#include "prism/frame/present_queue.h"
#include "prism/frame/render_hooks.h"
#include "prism/host_values.h"
#include "support/ntsc_vi.h"
#include "support/renderer_kit.h"

namespace screen_update_test {

using Prism::VI;

constexpr uint32_t Shown = 0x100000;
constexpr uint32_t ShownBytes = 320 * 240 * 2;


class ScreenUpdate : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        state->ext.presentQueue = &presents;
    }
    // Present records queued so far (the ring holds three before its
    // consumer must take one).
    uint32_t queued() const { return presents.writeCursor(); }
    const Prism::PresentQueue::Present& lastQueued() const { return presents.presents[presents.previousWriteCursor()]; }

    Prism::PresentQueue presents;
};

TEST_F(ScreenUpdate, OnlyAChangeOfRegistersOrShownBytesQueuesAPresent) {
    const VI vi = test::ntscVi(Shown);
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(lastQueued().vi, vi);
    EXPECT_EQ(lastQueued().rdramBytes.size(), ShownBytes);
    EXPECT_EQ(lastQueued().presentId, 1u);
    EXPECT_FALSE(lastQueued().paused);

    state->updateScreen(vi, false);
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 1u) << "nothing new to show";
    EXPECT_EQ(state->viUpdateCount, 2u);

    rdram[Shown + ShownBytes - 1] ^= 0xFF;
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(lastQueued().presentId, 2u);
    EXPECT_EQ(state->viUpdateCount, 0u);
    EXPECT_EQ(state->viHistory.intervals[size_t(state->viHistory.intervalCursor)], 3u)
        << "the frame was shown at three retraces";

    rdram[Shown + ShownBytes] ^= 0xFF; // past the shown area
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 2u);
}

TEST_F(ScreenUpdate, ARegisterChangePushesTheIntervalAndTheRecord) {
    const VI first = test::ntscVi(Shown);
    const VI second = test::ntscVi(Shown + ShownBytes);
    state->updateScreen(first, false);
    state->updateScreen(first, false);
    state->updateScreen(first, false);
    state->updateScreen(second, false);
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(state->viHistory.current().vi, second);
    EXPECT_EQ(state->viHistory.current().width, 320u);
    EXPECT_EQ(state->viHistory.intervals[size_t(state->viHistory.intervalCursor)], 3u);
    EXPECT_EQ(state->viUpdateCount, 0u);
}

TEST_F(ScreenUpdate, ABlankVideoModeComparesNoBytesAndPresentsOnlyWhenItChanges) {
    const VI blank = test::ntscVi(Shown, 0);
    state->updateScreen(blank, false);
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(lastQueued().rdramBytes.empty());
    std::memset(rdram + Shown, 0x77, 64);
    state->updateScreen(blank, false);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(state->viUpdateCount, 0u) << "an invisible update is not counted";
}

TEST_F(ScreenUpdate, InPresentEarlyModeOnlyTheFullSyncPresents) {
    enhancementConfig.presentationMode = Prism::EnhancementConfiguration::PresentationMode::PresentEarly;
    const VI vi = test::ntscVi(Shown);
    state->updateScreen(vi, false);
    std::memset(rdram + Shown, 0x77, 64);
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(state->viHistory.current().vi, vi);
    EXPECT_EQ(state->viUpdateCount, 1u);

    state->workloadStampCounter = 9;
    state->updateScreen(vi, true);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(lastQueued().workloadId, 9u);
    EXPECT_EQ(state->viUpdateCount, 1u) << "an early present keeps the count";
    state->updateScreen(vi, true);
    EXPECT_EQ(queued(), 2u) << "early presents always queue";
}

TEST_F(ScreenUpdate, AShownAreaReachingPastConsoleMemoryCopiesOnlyWhatLiesInside) {
    const uint32_t start = ram_size - 1000;
    state->updateScreen(test::ntscVi(start), false);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(lastQueued().rdramBytes.size(), 1000u);
    rdram[ram_size - 1] ^= 0xFF;
    state->updateScreen(test::ntscVi(start), false);
    EXPECT_EQ(queued(), 2u);
}

TEST_F(ScreenUpdate, WhileTheDebuggerPausesTheLastRecordsRepeatAndNothingNewIsQueued) {
    const VI vi = test::ntscVi(Shown);
    state->updateScreen(vi, false);
    state->submitWorkload();
    ASSERT_EQ(queued(), 1u);
    const uint64_t presentStamp = state->presentStampCounter, workloadStamp = state->workloadStampCounter;

    state->debuggerInspector.paused = true;
    std::memset(rdram + Shown, 0x55, 64); // would present a new frame
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(workloads.waitedFor, std::vector<uint64_t>{workloadStamp});
    EXPECT_EQ(workloads.repeats, 1u);
    EXPECT_TRUE(lastQueued().paused);
    EXPECT_EQ(lastQueued().presentId, presentStamp + 1);
    EXPECT_TRUE(workloads.workload.paused) << "the workload handed on last is stamped as a repeat";
    EXPECT_EQ(workloads.workload.submissionIndex, workloadStamp + 1);

    state->debuggerInspector.paused = false;
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 2u) << "the changed bytes present once the game runs again";
    EXPECT_FALSE(lastQueued().paused);
}

// The debugger's choice of image travels with every present record,
// repeats included, so the present step shows that image instead.
TEST_F(ScreenUpdate, APresentCarriesTheImageTheDebuggerViews) {
    const VI vi = test::ntscVi(Shown);
    state->updateScreen(vi, false);
    EXPECT_FALSE(lastQueued().frameHintValid) << "no image chosen";

    state->debuggerInspector.viewFramebufferIndex = 2;
    state->debuggerInspector.viewFramebufferAddress = 0x2A0000;
    rdram[Shown] ^= 0xFF;
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_TRUE(lastQueued().frameHintValid);
    EXPECT_EQ(lastQueued().frameHintAddress, 0x2A0000u);

    state->debuggerInspector.paused = true;
    state->debuggerInspector.viewFramebufferAddress = 0x2B0000;
    state->updateScreen(vi, false);
    EXPECT_TRUE(lastQueued().paused);
    EXPECT_EQ(lastQueued().frameHintAddress, 0x2B0000u) << "a repeat shows the current choice";

    state->debuggerInspector.paused = false;
    state->debuggerInspector.viewFramebufferIndex = -1;
    rdram[Shown] ^= 0xFF;
    state->updateScreen(vi, false);
    EXPECT_FALSE(lastQueued().frameHintValid);
}

TEST_F(ScreenUpdate, InPresentEarlyModeTheFullSyncPresentsTheLastPairTheVIShows) {
    enhancementConfig.presentationMode = Prism::EnhancementConfiguration::PresentationMode::PresentEarly;
    state->updateScreen(test::ntscVi(Shown), false);
    ASSERT_EQ(queued(), 0u);
    // Two pairs draw the shown image, one draws elsewhere.
    for (const uint32_t address : {Shown, 0x300000u, Shown}) {
        rdp().setColorImage(0, 2, 320, address);
        rdp().checkImageChanges();
        Prism::FramebufferPair& p = pair();
        p.drawCallCount = 1;
        p.drawColorRect = {0, 0, 1280, 960};
        state->submitFramebufferPair(3);
    }
    state->submitWorkload();
    ASSERT_EQ(queued(), 1u) << "one present for the shown image, however many pairs drew it";
    EXPECT_EQ(lastQueued().vi, test::ntscVi(Shown));

    state->submitWorkload();
    EXPECT_EQ(queued(), 1u) << "a frame that does not draw the shown image presents nothing";
}

// With the rendered framebuffers ignored (F3), console memory is what is
// shown: a picture the game's CPU draws without a display list reaches the
// screen from the video updates, and the full sync presents nothing early.
TEST_F(ScreenUpdate, InPresentEarlyModeWithRenderedFramebuffersIgnoredTheVideoUpdatesPresent) {
    enhancementConfig.presentationMode = Prism::EnhancementConfiguration::PresentationMode::PresentEarly;
    presents.ignoreRenderTargets = true;
    const VI vi = test::ntscVi(Shown);
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(lastQueued().rdramBytes.size(), ShownBytes);
    std::memset(rdram + Shown + 640 * 10, 0x5A, 640); // the CPU draws row 10
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(lastQueued().rdramBytes[640 * 10 + 3], 0x5A);

    rdp().setColorImage(0, 2, 320, Shown);
    rdp().checkImageChanges();
    pair().drawCallCount = 1;
    pair().drawColorRect = {0, 0, 1280, 960};
    state->submitFramebufferPair(3);
    state->submitWorkload();
    EXPECT_EQ(queued(), 2u) << "no early present while the rendered framebuffers are ignored";

    presents.ignoreRenderTargets = false; // F3 again: the full sync presents
    rdram[Shown] ^= 0xFF;
    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 2u);
}

// While the interface wants to be seen and the game shows nothing new, the
// last record is shown again at every sixth retrace without a present.
TEST_F(ScreenUpdate, AStillScreenIsShownAgainForTheInterfaceEverySixRetraces) {
    namespace hv = Prism::host_values;
    const VI vi = test::ntscVi(Shown);
    hv::ui_redraw_wanted = 1;
    state->updateScreen(vi, false);
    ASSERT_EQ(lastQueued().presentId, 1u);
    for (int retrace = 1; retrace < 6; retrace++) state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 1u) << "five retraces are within a game's frame";
    EXPECT_EQ(hv::ui_redraw_wanted.load(), 1) << "the wish waits for the sixth";

    state->updateScreen(vi, false);
    EXPECT_EQ(queued(), 1u) << "the last record again, not a new one";
    EXPECT_EQ(lastQueued().presentId, 2u);
    EXPECT_TRUE(lastQueued().paused) << "a repeat changes no history";
    EXPECT_EQ(hv::ui_redraw_wanted.load(), 0);

    // The repeat is no present of the game's: six more retraces pass before
    // the next.
    hv::ui_redraw_wanted = 1;
    for (int retrace = 1; retrace < 6; retrace++) state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 2u);
    state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 3u);

    // Without a wish nothing is repeated; one made after a long still spell
    // is answered at the next retrace.
    for (int retrace = 0; retrace < 8; retrace++) state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 3u);
    hv::ui_redraw_wanted = 1;
    state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 4u);

    // A new frame starts the count again.
    rdram[Shown] ^= 0xFF;
    state->updateScreen(vi, false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(lastQueued().presentId, 5u);
    hv::ui_redraw_wanted = 1;
    for (int retrace = 1; retrace < 6; retrace++) state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 5u);
    state->updateScreen(vi, false);
    EXPECT_EQ(lastQueued().presentId, 6u);
    hv::ui_redraw_wanted = 0;
}

// A menu the player opens is drawn only with a present: while one is shown,
// every screen update after which nothing else was presented presents the
// last frame again, though the game blanks its output (and in present-early
// mode, where screen updates otherwise present nothing at all).
class OpenMenu : public ScreenUpdate {
protected:
    static inline bool shown = false;
    static bool shownHook() { return shown; }
    void SetUp() override {
        ScreenUpdate::SetUp();
        shown = false;
        Prism::setRenderHooks(nullptr, nullptr, nullptr, shownHook);
    }
    void TearDown() override {
        Prism::setRenderHooks(nullptr, nullptr, nullptr);
        ScreenUpdate::TearDown();
    }

    // The game shows a picture, then blanks its output; the player opens
    // the menu, later closes it. `early`: the full sync presents.
    void blankOutputUnderTheMenu(bool early) {
        enhancementConfig.presentationMode = early ? Mode::PresentEarly : Mode::Console;
        const uint32_t blanking = early ? 0 : 1; // presents of the blanking itself
        state->updateScreen(picture, false);
        if (early) state->updateScreen(picture, true);
        ASSERT_EQ(queued(), 1u);
        state->updateScreen(blank, false);
        state->updateScreen(blank, false);
        ASSERT_EQ(queued(), 1u + blanking) << "no menu: nothing new to show";

        shown = true;
        state->updateScreen(blank, false);
        ASSERT_EQ(queued(), 2u + blanking) << "the open menu is presented";
        EXPECT_EQ(lastQueued().vi, early ? picture : blank) << "over the last frame presented";
        if (early) {
            state->updateScreen(picture, true);
            state->updateScreen(blank, false);
            EXPECT_EQ(queued(), 3u) << "the full sync presented since the last update";
        }
        shown = false;
        state->updateScreen(blank, false);
        EXPECT_EQ(queued(), 3u) << "a closed menu presents nothing more";
    }

    using Mode = Prism::EnhancementConfiguration::PresentationMode;
    const VI picture = test::ntscVi(Shown);
    const VI blank = test::ntscVi(Shown, 0);
};

TEST_F(OpenMenu, InPresentEarlyModeIsPresentedOverTheLastFrameWhileTheGameBlanksItsOutput) {
    blankOutputUnderTheMenu(true);
}

TEST_F(OpenMenu, AtRetracesIsPresentedWhileTheGameBlanksItsOutput) { blankOutputUnderTheMenu(false); }

} // namespace screen_update_test
