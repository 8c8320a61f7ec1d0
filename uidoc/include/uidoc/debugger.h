#pragma once
// The layer's debugger switch. There is no inspector window yet: the
// framework can bind it to a context and toggle it, and the state is kept
// so that a later inspector can pick it up.

namespace uidoc {
class Context;

namespace debugger {
// False when already bound to a context.
bool initialise(Context* context);
void shutdown();
Context* context();
void set_visible(bool visible);      // ignored before initialise
bool is_visible();
}  // namespace debugger

}  // namespace uidoc
