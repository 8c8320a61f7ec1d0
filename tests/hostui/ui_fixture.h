#pragma once
// Shared pieces of the UI-context tests: the UI library's context "main"
// with no display (error boxes cannot block), an element that records what
// it hears, and a text view of a document element's content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/program_config.h"
#include "hostui/ui_state.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace hostui::test {

// "Click 3,4", "Focus 1", "Drag 5,6 start", "Update", ...
inline std::string describe(const Event& event) {
    auto number = [](float value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    };
    static const char* const phases[] = {"none", "start", "move", "end"};
    static const char* const buttons[] = {"left", "right", "middle"};
    static const char* const directions[] = {"up", "right", "down", "left"};
    static const char* const actions[] = {"none", "accept", "apply", "back", "toggle", "tab-left", "tab-right"};
    struct Visitor {
        decltype(number)& n;
        std::string operator()(const EventClick& e) const { return "Click " + n(e.x) + "," + n(e.y); }
        std::string operator()(const EventFocus& e) const { return std::string("Focus ") + (e.active ? "1" : "0"); }
        std::string operator()(const EventHover& e) const { return std::string("Hover ") + (e.active ? "1" : "0"); }
        std::string operator()(const EventEnable& e) const { return std::string("Enable ") + (e.active ? "1" : "0"); }
        std::string operator()(const EventDrag& e) const {
            return "Drag " + n(e.x) + "," + n(e.y) + " " + phases[static_cast<int>(e.phase)];
        }
        std::string operator()(const EventText& e) const { return "Text " + e.text; }
        std::string operator()(const EventNavigate& e) const {
            return std::string("Navigate ") + directions[static_cast<int>(e.direction)];
        }
        std::string operator()(const EventMouseButton& e) const {
            return std::string("MouseButton ") + buttons[static_cast<int>(e.button)] + (e.pressed ? " down " : " up ") +
                   n(e.x) + "," + n(e.y);
        }
        std::string operator()(const EventMenuAction& e) const {
            return std::string("MenuAction ") + actions[static_cast<int>(e.action)];
        }
        std::string operator()(std::monostate) const { return "Update"; }
    };
    return std::visit(Visitor{number}, event.payload);
}

// An element that logs every event it handles (as "name: event") into a
// shared log and may run a reaction afterwards.
class Recorder : public Element {
public:
    Recorder(ResourceId id, Element* parent, std::uint32_t events, std::vector<std::string>* log,
             std::string name, bool can_set_text = false)
        : Element(id, parent, events, "div", can_set_text), log(log), name(std::move(name)) {}

    void process_event(const Event& event) override {
        log->push_back(name + ": " + describe(event));
        if (on_event) {
            on_event(event);
        }
    }
    bool handle_navigation_key(uidoc::Event& event) override { return takes_keys; }
    ElementValue get_input_value() override { return value; }
    std::string_view get_type_name() const override { return "Recorder"; }

    std::vector<std::string>* log;
    std::string name;
    std::function<void(const Event&)> on_event;
    bool takes_keys = false;
    ElementValue value = std::monostate{};
};

// The content of a document element: text as it is, elements as
// <tag>content</tag>.
inline std::string content_of(const uidoc::Element& element) {
    std::string text;
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        const uidoc::Element& child = *element.child(i);
        text += child.is_text() ? static_cast<const uidoc::TextElement&>(child).text()
                                : "<" + child.tag() + ">" + content_of(child) + "</" + child.tag() + ">";
    }
    return text;
}

// A text as it is drawn: every line fragment of the text nodes under an
// element, in order, with the place of its left and right edges and of its
// baseline in the window.
struct DrawnPiece {
    std::string text;
    float left = 0, right = 0, baseline = 0;
};
inline void collect_drawn_pieces(const uidoc::Element& element, std::vector<DrawnPiece>& pieces) {
    if (element.is_text()) {
        const auto& words = static_cast<const uidoc::TextElement&>(element);
        for (const uidoc::TextFragment& fragment : words.layout().fragments) {
            const float left = words.box().left + fragment.x;
            pieces.push_back({std::string(words.fragment_text(fragment)), left, left + fragment.width,
                              words.box().top + fragment.baseline});
        }
    }
    for (std::size_t i = 0; i < element.child_count(); ++i) collect_drawn_pieces(*element.child(i), pieces);
}
inline std::vector<DrawnPiece> drawn_pieces(const uidoc::Element& element) {
    std::vector<DrawnPiece> pieces;
    collect_drawn_pieces(element, pieces);
    return pieces;
}
// Text without its spaces: the drawn pieces' texts so joined equal the
// text so squeezed when nothing of it was lost or repeated.
inline std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}
inline std::string without_spaces(const std::vector<DrawnPiece>& pieces) {
    std::string text;
    for (const DrawnPiece& piece : pieces) text += without_spaces(piece.text);
    return text;
}

// A property set on the element's document element, as text ("block",
// "5dp"), or "(none)".
inline std::string local(const Element* element, uidoc::PropertyId property) {
    const uidoc::Property* value = element->get_base()->local_property(property);
    if (value == nullptr) {
        return "(none)";
    }
    return value->unit == uidoc::Unit::Keyword ? std::string(uidoc::keyword_name(property, value->get_int()))
                                               : value->to_string();
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        programconfig::set_program_name("Fennik LNO: Encore");
        set_library_context(&library);
    }
    void TearDown() override {
        destroy_all_contexts();
        set_library_context(nullptr);
    }

    // A new context, opened on this thread, its document shown.
    ContextId open_new_context() {
        const ContextId id = create_context();
        id.open();
        id.get_document()->show(uidoc::FocusFlag::None);
        return id;
    }

    Recorder* recorder(ContextId context, Element* parent, std::string name, std::uint32_t events = 0,
                       bool can_set_text = false) {
        return context.create_element<Recorder>(parent, events, &log, std::move(name), can_set_text);
    }

    uidoc::Context library{"main", 400, 300};
    std::vector<std::string> log;
};

} // namespace hostui::test
