#pragma once
// Inline event attributes of documents (onclick="name:argument"): the
// instancer turns each value into a listener that calls the function
// registered under the name, with the text from the first ":" on. Unknown
// names attach nothing. Install with `uidoc::set_event_listener_instancer`.
#include <string>
#include <unordered_map>

#include "uidoc/event.h"

namespace hostui {

using UiEventCallback = void (*)(const std::string& argument, uidoc::Event& event);

class UiEventListener : public uidoc::EventListener {
public:
    UiEventListener(UiEventCallback callback, std::string argument)
        : callback(callback), argument(std::move(argument)) {}
    void process_event(uidoc::Event& event) override;

private:
    UiEventCallback callback;
    std::string argument;  // from the first ":" on, the ":" included; empty without one
};

class UiEventListenerInstancer : public uidoc::EventListenerInstancer {
public:
    // The first registration of a name stays.
    void register_event(const std::string& name, UiEventCallback callback);
    // Equal values share one listener, kept (at a fixed address) until the
    // instancer is destroyed. The element is not used.
    uidoc::EventListener* instance_event_listener(const std::string& value, uidoc::Element* element) override;

private:
    std::unordered_map<std::string, UiEventCallback> callbacks;
    std::unordered_map<std::string, UiEventListener> listeners;
};

} // namespace hostui
