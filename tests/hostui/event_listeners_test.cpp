/*
 * Checks how an attribute such as onclick="go:left" finds its handler. Handlers are registered by
 * name with the instancer, which is installed in the library as the source of listeners for such
 * attributes; a click on the element then runs the handler. The handlers write to the shared
 * `calls`, which has to be cleared before each round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostui/event_listeners.h"
#include "uidoc/context.h"
#include "uidoc/factory.h"

namespace hostui {
namespace {

std::vector<std::string> calls;

void first(const std::string& argument, uidoc::Event& event) {
    calls.push_back("first(" + argument + ") " + std::string(event.type()));
}
void second(const std::string& argument, uidoc::Event&) {
    calls.push_back("second(" + argument + ")");
}
void unnamed(const std::string& argument, uidoc::Event&) {
    calls.push_back("unnamed(" + argument + ")");
}

class NamedEventListeners : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        instancer.register_event("go", first);
        instancer.register_event("go", second);  // the first registration stays
        instancer.register_event("a", second);
        uidoc::set_event_listener_instancer(&instancer);
        document = library.create_document();
    }
    // The library was given a pointer to the instancer, which dies with this fixture, so it must
    // be taken back.
    void TearDown() override { uidoc::set_event_listener_instancer(nullptr); }

    // A button whose click attribute holds `value`, clicked once.
    void click_with(const std::string& value) {
        uidoc::Element* button = document->append_child(document->create_element("button"));
        button->set_attribute("onclick", value);
        button->click();
    }

    // Declared before the library so that it is destroyed after it, since the document's elements
    // may still hold listeners it made.
    UiEventListenerInstancer instancer;
    uidoc::Context library{"main", 100, 100};
    uidoc::Document* document = nullptr;
};

// The argument keeps its colon, so a handler can tell "go", with an empty argument, from "go:",
// with ":". An unknown name makes no call.
TEST_F(NamedEventListeners, NameBeforeTheFirstColonArgumentFromIt) {
    struct Case {
        const char* value;
        std::vector<std::string> calls;
    } cases[] = {
        {"go", {"first() click"}},
        {"go:left", {"first(:left) click"}},
        {"a:b:c", {"second(:b:c)"}},
        {"go:", {"first(:) click"}},
        {"missing:x", {}},
        {"", {}},
        {":x", {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        click_with(c.value);
        EXPECT_EQ(calls, c.calls) << '"' << c.value << '"';
    }
    // The empty name resolves once something is registered under it.
    instancer.register_event("", unnamed);
    calls.clear();
    click_with(":x");
    EXPECT_EQ(calls, (std::vector<std::string>{"unnamed(:x)"}));
}

TEST_F(NamedEventListeners, EqualValuesShareOneListener) {
    // The element passed in plays no part in the lookup: null and the document get the same
    // listener for "go:1". An unknown name gives null.
    uidoc::EventListener* made = instancer.instance_event_listener("go:1", nullptr);
    EXPECT_EQ(instancer.instance_event_listener("go:1", document), made);
    EXPECT_NE(instancer.instance_event_listener("go:2", document), made);
    EXPECT_EQ(instancer.instance_event_listener("nothing", document), nullptr);
    click_with("go:1");
    click_with("go:1");
    EXPECT_EQ(calls, (std::vector<std::string>{"first(:1) click", "first(:1) click"}));
}

} // namespace
} // namespace hostui
