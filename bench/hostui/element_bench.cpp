// One UI frame of a menu of 1,000 elements: every element gets a pulse
// colour and one state change (hover on or off, which switches a state
// style), then the context's update pass; with argument 1 also the UI
// library's restyle and layout. The reference makes the same changes on the
// document elements directly, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/ui_state.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace element_bench {

constexpr int element_count = 1000;

hostui::Color pulse(int frame) {
    return {static_cast<std::uint8_t>(frame * 7), 64, 128, 255};
}

struct Menu {
    Menu() {
        hostui::set_library_context(&library);
        context = hostui::create_context();
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        hover = context.create_style();
        hover->set_color(hostui::Color{255, 255, 255, 255});
        hover->set_border_color(hostui::Color{200, 200, 255, 255});
        for (int i = 0; i < element_count; ++i) {
            hostui::Element* row = context.create_element<hostui::Element>(
                context.get_root_element(), hostui::Events(hostui::EventType::Hover), "div", false);
            row->set_height(20, hostui::Unit::Dp);
            row->set_color(hostui::Color{180, 180, 180, 255});
            row->add_style(hover, "hover");
            rows.push_back(row);
        }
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
    hostui::Style* hover = nullptr;
    std::vector<hostui::Element*> rows;
};

void BM_ElementStateChangePass(benchmark::State& state) {
    Menu menu;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (hostui::Element* row : menu.rows) {
            row->set_background_color(pulse(frame));
            row->set_style_enabled("hover", frame % 2 != 0);
        }
        menu.context.process_updates();
        if (state.range(0) != 0) {
            menu.library.update();
        }
    }
}
BENCHMARK(BM_ElementStateChangePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same writes straight on the document elements: the colour, the state
// class, and the properties the hover style sets or gives back.
void BM_LibraryStateChangePass(benchmark::State& state) {
    Menu menu;
    using P = uidoc::PropertyId;
    const uidoc::Property own = uidoc::Property::colour({180, 180, 180, 255});
    const uidoc::Property hovered = uidoc::Property::colour({255, 255, 255, 255});
    const uidoc::Property border = uidoc::Property::colour({200, 200, 255, 255});
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const bool on = frame % 2 != 0;
        const hostui::Color c = pulse(frame);
        for (hostui::Element* row : menu.rows) {
            uidoc::Element* base = row->get_base();
            base->set_property(P::BackgroundColor, uidoc::Property::colour({c.r, c.g, c.b, c.a}));
            base->set_class("state-hover", on);
            base->set_property(P::Color, on ? hovered : own);
            if (on) {
                for (P side : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor}) {
                    base->set_property(side, border);
                }
            }
        }
        if (state.range(0) != 0) {
            menu.library.update();
        }
    }
}
BENCHMARK(BM_LibraryStateChangePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace element_bench
