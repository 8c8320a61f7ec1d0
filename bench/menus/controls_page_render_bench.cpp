// One UI frame in which the single-player controls page renders its whole
// binding list again (24 rows, about 500 elements, then restyle and layout),
// as after the device switch picked the other profile. The reference, in the
// same run, is a frame of the same page with nothing to render: the page's
// own poll, the update pass and the layout of the list as it stands.
#include <benchmark/benchmark.h>

#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/ui_state.h"
#include "menus/controls_page.h"
#include "osemu/clock.h"
#include "support/frozen_clock.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace {

struct Page {
    Page() {
        osemu::set_host_clock(&clock);
        hostui::set_library_context(&library);
        hostinput::create_sp_profiles();
        hostinput::set_single_player_mode(true);
        context = hostui::create_context();
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        page = context.create_element<hostui::ConfigPageControls>(context.get_root_element());
        frame();
    }
    ~Page() {
        context.close();
        hostui::destroy_all_contexts();
        hostui::set_library_context(nullptr);
        osemu::set_host_clock(nullptr);
    }
    void frame() {
        context.process_updates();
        library.update();
    }

    bench::FrozenClock clock;
    uidoc::Context library{"main", 1920, 1080};
    hostui::ContextId context;
    hostui::ConfigPageControls* page = nullptr;
};

void BM_ControlsPageRenderAfterProfileChange(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.page->queue_render();
        page.frame();
    }
    state.counters["rows"] = double(page.page->get_input_rows().size());
}
BENCHMARK(BM_ControlsPageRenderAfterProfileChange)->Unit(benchmark::kMicrosecond);

void BM_ControlsPageIdleFrameReference(benchmark::State& state) {
    Page page;
    for (auto _ : state) page.frame();
}
BENCHMARK(BM_ControlsPageIdleFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace
