#pragma once
// Process-wide registrations of the document layer: custom element
// instancers by tag, the instancer for inline event attributes, plugins
// that see every document load, and the log sink. Register at start-up,
// before documents are built.

#include <functional>
#include <string>
#include <string_view>

#include "uidoc/element.h"

namespace uidoc {

class Document;
class EventListenerInstancer;

using ElementInstancer = std::function<ElementPtr(std::string_view tag)>;
void register_element_instancer(std::string tag, ElementInstancer instancer);  // empty instancer removes
ElementPtr instance_element(std::string_view tag);

void set_event_listener_instancer(EventListenerInstancer* instancer);  // not owned; null removes
EventListenerInstancer* event_listener_instancer();

class Plugin {
 public:
  virtual ~Plugin() = default;
  // After a document is created or loaded, before anything is shown.
  virtual void on_document_load(Document* document) {}
  virtual void on_document_unload(Document* document) {}
};
void register_plugin(Plugin* plugin);  // not owned
void unregister_plugin(Plugin* plugin);
void notify_document_load(Document* document);
void notify_document_unload(Document* document);

// Messages of the layer itself (style-sheet and markup errors). The
// default sink prints "[uidoc] message" to standard error.
using LogHandler = std::function<void(std::string_view message)>;
void set_log_handler(LogHandler handler);  // empty restores the default
void log_message(std::string_view message);

}  // namespace uidoc
