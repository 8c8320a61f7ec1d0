// One arrow-key press on a page shaped like the controls page: a scrolling
// column of 24 rows, each a label and a row of 5 focusable entries, so the
// Document rebuilds every list and then moves the focus to the next row,
// keeping the nearest entry. The reference is the document layer's own Tab
// step on the same page (a tab-order search and a focus change).
#include <benchmark/benchmark.h>

#include <vector>

#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/ui_state.h"
#include "uidoc/context.h"
#include "uidoc/document.h"
#include "uidoc/input.h"

namespace navigation_bench {

constexpr int row_count = 24;
constexpr int entries_per_row = 5;

struct ControlsPage {
    ControlsPage() {
        hostui::set_library_context(&library);
        context = hostui::create_context();
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        hostui::Element* column = context.create_element<hostui::Element>(context.get_root_element(), 0u, "div", false);
        column->set_as_navigation_container(hostui::NavigationType::Vertical);
        column->set_overflow_y(hostui::Overflow::Auto);
        column->set_height(100, hostui::Unit::Percent);
        for (int r = 0; r < row_count; ++r) {
            hostui::Element* line = context.create_element<hostui::Element>(column, 0u, "div", false);
            line->set_display(hostui::Display::Flex);
            line->set_height(48, hostui::Unit::Dp);
            context.create_element<hostui::Element>(line, 0u, "div", false)->set_width(200, hostui::Unit::Dp);
            hostui::Element* row = context.create_element<hostui::Element>(line, 0u, "div", false);
            row->set_as_navigation_container(hostui::NavigationType::Horizontal);
            row->set_display(hostui::Display::Flex);
            for (int e = 0; e < entries_per_row; ++e) {
                hostui::Element* entry = context.create_element<hostui::Element>(row, 0u, "div", false);
                entry->enable_focus();
                entry->set_width(120, hostui::Unit::Dp);
                entry->set_height(40, hostui::Unit::Dp);
                entries.push_back(entry);
            }
        }
        context.process_updates();
        library.update();
        entries[10 * entries_per_row + 2]->focus();
    }
    ~ControlsPage() {
        context.close();
        hostui::destroy_all_contexts();
        hostui::set_library_context(nullptr);
    }

    uidoc::Context library{"main", 1920, 1080};
    hostui::ContextId context;
    std::vector<hostui::Element*> entries;
};

// Down and Up in turn, so the focus stays in the middle of the page.
void BM_DocumentArrowKey(benchmark::State& state) {
    ControlsPage page;
    hostui::Element* before = page.context.get_focused_element();
    page.library.process_key_down(uidoc::Key::Down, 0);
    if (page.context.get_focused_element() == before) {
        state.SkipWithError("Down did not move the focus");
        return;
    }
    bool down = false;
    for (auto _ : state) {
        page.library.process_key_down(down ? uidoc::Key::Down : uidoc::Key::Up, 0);
        down = !down;
    }
}
BENCHMARK(BM_DocumentArrowKey)->Unit(benchmark::kMicrosecond);

void BM_LibraryTabKey(benchmark::State& state) {
    ControlsPage page;
    bool forward = true;
    for (auto _ : state) {
        page.library.process_key_down(uidoc::Key::Tab, forward ? 0 : uidoc::ModifierShift);
        forward = !forward;
    }
}
BENCHMARK(BM_LibraryTabKey)->Unit(benchmark::kMicrosecond);

} // namespace navigation_bench
