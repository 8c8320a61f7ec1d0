#pragma once
// Shared pieces of the widget tests: an open context with a shown document,
// a manual clock for the pulse, and readers of the lengths and colours a
// widget set on its document element.
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "hostui/theme.h"
#include "osemu/clock.h"
#include "support/manual_clock.h"
#include "uidoc/factory.h"
#include "uidoc/picture_elements.h"
#include "ui_fixture.h"

namespace hostui::test {

// The dp length a widget set for the property; NaN when it set none or
// another unit.
inline float dp(const Element* element, uidoc::PropertyId property) {
    const uidoc::Property* value = element->get_base()->local_property(property);
    return value != nullptr && value->unit == uidoc::Unit::Dp ? value->get_float()
                                                              : std::numeric_limits<float>::quiet_NaN();
}

inline Color as_color(const uidoc::Property* value) {
    if (value == nullptr || value->unit != uidoc::Unit::Colour) {
        return Color{1, 2, 3, 4};  // stands out in a failure message
    }
    const uidoc::Colour c = value->get_colour();
    return {c.red, c.green, c.blue, c.alpha};
}

// The colour a widget (or a state style of it) set for the property.
inline Color colour_of(const Element* element, uidoc::PropertyId property) {
    return as_color(element->get_base()->local_property(property));
}
inline Color colour_of(const Style& style, uidoc::PropertyId property) {
    const auto found = style.get_property_map().find(property);
    return as_color(found == style.get_property_map().end() ? nullptr : &found->second);
}

inline std::string describe(Color c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class WidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        osemu::set_host_clock(&clock);
        uidoc::clear_svg_cache();
        uidoc::set_log_handler([this](std::string_view message) { library_log.emplace_back(message); });
        context = open_new_context();
        root = context.get_root_element();
    }
    void TearDown() override {
        try_close_current_context();
        UiTest::TearDown();
        uidoc::set_log_handler(nullptr);
        uidoc::clear_svg_cache();
        osemu::set_host_clock(nullptr);
    }

    // Moves the clock to `ms` milliseconds after start.
    void set_time_ms(std::int64_t ms) {
        const std::int64_t now = osemu::time_since_start();
        clock.advance(std::chrono::nanoseconds(ms * 1'000'000 - now));
    }

    // The context's update pass, then the UI library's style and layout.
    void update() {
        context.process_updates();
        library.update();
    }

    ::test::ManualClock clock;
    // What the UI library logged (unreadable icons and pictures).
    std::vector<std::string> library_log;
    ContextId context;
    Document* root = nullptr;
};

} // namespace hostui::test

namespace hostui {
// For gtest's failure messages.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << test::describe(c);
}
} // namespace hostui
