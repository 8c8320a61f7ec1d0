// One UI frame of a page the size of the controls page: 48 binding buttons
// in rows (one focused, one recording) and 10 toggles whose knobs are on
// their way. The clock stands still, so the knobs never arrive and every
// frame does the same work. The reference, in the same run, is the same page
// at rest with as many elements asking for an update each frame as the busy
// page delivers: the update pass's own cost. With argument 1 each frame also
// runs the UI library's restyle and layout.
#include <benchmark/benchmark.h>

#include <vector>

#include "hostui/basic_elements.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/pill_buttons.h"
#include "hostui/toggle.h"
#include "hostui/ui_state.h"
#include "idler.h"
#include "osemu/clock.h"
#include "support/frozen_clock.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace controls_page_bench {

constexpr int binding_count = 48;
constexpr int bindings_per_row = 4;
constexpr int toggle_count = 10;
// Updates the busy page hears each frame besides the toggles' focus rings:
// the focused and the recording button, and each moving knob.
constexpr int busy_updates = 2 + toggle_count;

using bench::Idler;

struct ControlsPage {
    explicit ControlsPage(bool busy) {
        osemu::set_host_clock(&clock);
        hostui::set_library_context(&library);
        context = hostui::create_context();
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        hostui::Element* root = context.get_root_element();
        auto* column = context.create_element<hostui::Container>(root, hostui::FlexDirection::Column,
                                                                 hostui::JustifyContent::FlexStart, 0u);
        hostui::Element* row = nullptr;
        for (int i = 0; i < binding_count; ++i) {
            if (i % bindings_per_row == 0) {
                row = context.create_element<hostui::Container>(column, hostui::FlexDirection::Row,
                                                                hostui::JustifyContent::FlexStart, 0u);
            }
            bindings.push_back(context.create_element<hostui::BindingButton>(row, "A"));
        }
        for (int i = 0; i < toggle_count; ++i) {
            toggles.push_back(context.create_element<hostui::Toggle>(column, hostui::ToggleSize::Large));
        }
        if (busy) {
            bindings[5]->focus();
            bindings[9]->set_is_binding(true);
            for (hostui::Toggle* toggle : toggles) {
                toggle->set_checked(true, true, false, false);
            }
        } else {
            for (int i = 0; i < busy_updates; ++i) {
                context.create_element<Idler>(column);
            }
        }
        context.process_updates();
        library.update();
    }
    ~ControlsPage() {
        context.close();
        hostui::destroy_all_contexts();
        hostui::set_library_context(nullptr);
        osemu::set_host_clock(nullptr);
    }

    bench::FrozenClock clock;
    uidoc::Context library{"main", 1920, 1080};
    hostui::ContextId context;
    std::vector<hostui::BindingButton*> bindings;
    std::vector<hostui::Toggle*> toggles;
};

void run_frames(benchmark::State& state, bool busy) {
    ControlsPage page(busy);
    const bool layout = state.range(0) != 0;
    for (auto _ : state) {
        page.context.process_updates();
        if (layout) {
            page.library.update();
        }
    }
}

void BM_ControlsPageUpdatePass(benchmark::State& state) {
    run_frames(state, true);
}
BENCHMARK(BM_ControlsPageUpdatePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ControlsPageAtRestReference(benchmark::State& state) {
    run_frames(state, false);
}
BENCHMARK(BM_ControlsPageAtRestReference)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace controls_page_bench
