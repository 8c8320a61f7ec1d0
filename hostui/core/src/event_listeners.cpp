/*
 * Turns event attribute text into listeners: the part before the first colon picks a registered
 * callback, and equal texts share one listener.
 */
#include "hostui/event_listeners.h"

namespace hostui {

void UiEventListener::process_event(uidoc::Event& event) {
    callback(argument, event);
}

void UiEventListenerInstancer::register_event(const std::string& name, UiEventCallback callback) {
    // The first callback registered under a name stays; a second one is ignored.
    callbacks.emplace(name, callback);
}

uidoc::EventListener* UiEventListenerInstancer::instance_event_listener(const std::string& value, uidoc::Element*) {
    if (const auto made = listeners.find(value); made != listeners.end()) {
        return &made->second;
    }
    const std::size_t colon = value.find(':');
    const auto callback = callbacks.find(value.substr(0, colon));
    // Nothing is cached for an unknown name, so a later registration still works.
    if (callback == callbacks.end()) {
        return nullptr;
    }
    const std::string argument = colon == std::string::npos ? std::string() : value.substr(colon);
    return &listeners.try_emplace(value, callback->second, argument).first->second;
}

} // namespace hostui
