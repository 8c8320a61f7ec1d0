/*
 * Keeps two process-wide states in function-local statics: the installed system interface, with a
 * built-in fallback, and the debugger's context and visibility.
 */
#include "uidoc/debugger.h"
#include "uidoc/system.h"

namespace uidoc {
namespace {
SystemInterface*& installed() {
  static SystemInterface* system = nullptr;
  return system;
}

struct DebuggerState {
  bool bound = false, visible = false;
  Context* context = nullptr;
};
DebuggerState& debugger_state() {
  static DebuggerState state;
  return state;
}
}  // namespace

// The pointer is not owned, so its object must outlive its use; null brings back the built-in.
void set_system_interface(SystemInterface* system) { installed() = system; }

SystemInterface& system_interface() {
  static SystemInterface built_in;
  return installed() ? *installed() : built_in;
}

namespace debugger {
bool initialise(Context* context) {
  auto& s = debugger_state();
  // A second call before shutdown() fails and keeps the first context.
  if (s.bound) return false;
  s = {true, false, context};
  return true;
}
void shutdown() { debugger_state() = {}; }
Context* context() { return debugger_state().context; }
void set_visible(bool visible) {
  auto& s = debugger_state();
  // Ignored while unbound, so a debugger always starts hidden.
  if (s.bound) s.visible = visible;
}
bool is_visible() { return debugger_state().visible; }
}  // namespace debugger

}  // namespace uidoc
