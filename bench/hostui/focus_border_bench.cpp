// One UI frame of a menu with 1,000 focus rings, one of whose owners has the
// focus: every ring hears the context's update, looks up its owner's state,
// sets its colour when it changed and asks for the next update. Two
// references in the same run: the same update pass over elements that only
// ask for the next update (the pass's own cost), and the one colour write
// made by hand on the document elements.
#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

#include "hostui/borders.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/pulse_color.h"
#include "hostui/ui_state.h"
#include "idler.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace focus_border_bench {

constexpr int ring_count = 1000;

using bench::Idler;

template <class Ring>
struct Menu {
    Menu() {
        hostui::set_library_context(&library);
        context = hostui::create_context();
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        for (int i = 0; i < ring_count; ++i) {
            auto* owner = context.create_element<hostui::Element>(context.get_root_element());
            owner->set_height(20, hostui::Unit::Dp);
            if constexpr (std::is_same_v<Ring, hostui::FocusBorder>) {
                rings.push_back(context.create_element<Ring>(owner, true));
            } else {
                rings.push_back(context.create_element<Ring>(owner));
            }
            owners.push_back(owner);
        }
        owners[ring_count / 2]->set_style_enabled("focus", true);
        context.process_updates();
        library.update();
    }
    ~Menu() {
        context.close();
        hostui::destroy_all_contexts();
        hostui::set_library_context(nullptr);
    }

    uidoc::Context library{"main", 1920, 1080};
    hostui::ContextId context;
    std::vector<hostui::Element*> owners;
    std::vector<hostui::Element*> rings;
};

template <class Ring>
void BM_UpdatePass(benchmark::State& state) {
    Menu<Ring> menu;
    for (auto _ : state) {
        menu.context.process_updates();
    }
}
BENCHMARK(BM_UpdatePass<hostui::FocusBorder>)->Name("BM_FocusBorderFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePass<Idler>)->Name("BM_IdleUpdatePass")->Unit(benchmark::kMicrosecond);

void BM_FocusRingsByHand(benchmark::State& state) {
    Menu<hostui::FocusBorder> menu;
    using P = uidoc::PropertyId;
    std::vector<bool> focused(ring_count, false);
    focused[ring_count / 2] = true;
    for (auto _ : state) {
        for (int i = 0; i < ring_count; ++i) {
            if (focused[i]) {
                const hostui::Color c = hostui::get_pulse_color(hostui::focus_pulse_period_ms);
                const uidoc::Property colour = uidoc::Property::colour({c.r, c.g, c.b, c.a});
                uidoc::Element* ring = menu.rings[i]->get_base();
                for (P side : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor}) {
                    ring->set_property(side, colour);
                }
            }
        }
    }
}
BENCHMARK(BM_FocusRingsByHand)->Unit(benchmark::kMicrosecond);

} // namespace focus_border_bench
