/*
 * Keeps the process-wide hooks in one registry built on first use: element creators by tag, a
 * listener instancer, plugins and a log handler. Setters change that shared state without locking,
 * and later calls read it. Listener instancer and plugins are held as raw pointers that are never
 * deleted here.
 */
#include "uidoc/factory.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "uidoc/document.h"
#include "uidoc/form_controls.h"
#include "uidoc/picture_elements.h"

namespace uidoc {
namespace {

struct FactoryRegistry {
  std::unordered_map<std::string, ElementInstancer> instancers;
  EventListenerInstancer* listener_instancer = nullptr;
  std::vector<Plugin*> plugins;
  LogHandler log;
};

FactoryRegistry& factory_registry() {
  static FactoryRegistry r;
  return r;
}

}  // namespace

// An empty instancer removes the tag's entry; registering a tag again replaces the earlier
// instancer.
void register_element_instancer(std::string tag, ElementInstancer instancer) {
  if (instancer) factory_registry().instancers.insert_or_assign(std::move(tag), std::move(instancer));
  else factory_registry().instancers.erase(tag);
}

// A registered instancer is asked first, so it can override even img or input. If it returns null,
// the choices below still apply, ending in a plain Element.
ElementPtr instance_element(std::string_view tag) {
  auto& map = factory_registry().instancers;
  auto it = map.find(std::string(tag));
  if (it != map.end())
    if (auto e = it->second(tag)) return e;
  // Tags the layer itself gives behaviour to.
  if (tag == "img") return std::make_unique<ImageElement>();
  if (tag == "svg") return std::make_unique<SvgElement>();
  if (tag == "input") return std::make_unique<InputElement>();
  if (tag == "select") return std::make_unique<SelectElement>();
  return std::make_unique<Element>(std::string(tag));
}

void set_event_listener_instancer(EventListenerInstancer* instancer) { factory_registry().listener_instancer = instancer; }
EventListenerInstancer* event_listener_instancer() { return factory_registry().listener_instancer; }

void register_plugin(Plugin* plugin) {
  auto& p = factory_registry().plugins;
  if (plugin && std::find(p.begin(), p.end(), plugin) == p.end()) p.push_back(plugin);
}

void unregister_plugin(Plugin* plugin) {
  auto& p = factory_registry().plugins;
  p.erase(std::remove(p.begin(), p.end(), plugin), p.end());
}

// Loops over a copy, so a callback may register or unregister plugins without invalidating the
// iteration. A plugin removed meanwhile is still called in this round and must stay alive until
// then.
void notify_document_load(Document* document) {
  for (auto* p : std::vector<Plugin*>(factory_registry().plugins)) p->on_document_load(document);
}

void notify_document_unload(Document* document) {
  for (auto* p : std::vector<Plugin*>(factory_registry().plugins)) p->on_document_unload(document);
}

void set_log_handler(LogHandler handler) { factory_registry().log = std::move(handler); }

void log_message(std::string_view message) {
  if (auto& h = factory_registry().log) h(message);
  else std::fprintf(stderr, "[uidoc] %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace uidoc
