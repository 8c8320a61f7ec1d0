#pragma once
// Mod events: the process-wide table of callbacks, indexed by global event
// number (the base program's events first, then each loaded code mod's, in
// mod index order), and the dispatcher mod code calls to trigger one. The
// table is written while the mods are linked, before console threads run,
// and only read afterwards.
#include <cstddef>
#include <cstdint>

#include "recomp.h"
#include "recomp/mods/code_handle.h"

namespace recomp::mods {

struct EventCallback {
    size_t mod_index;
    GenericFunction func;
};

void reset_events();
// New events have no callbacks; shrinking drops the events past n.
void set_event_count(size_t n);
// The event must exist.
void add_event_callback(size_t event_index, size_t mod_index, GenericFunction func);
// Orders each event's callbacks by their mods' load-order positions.
void sort_event_callbacks(const ModContext& context);

// Runs the event's callbacks in order, each with the registers the trigger
// had: the context is put back after every callback, so neither the next
// callback nor the trigger sees register changes (memory writes stay). An
// event number that linking never gave out ends the program with status 1.
void recomp_trigger_event(uint8_t* rdram, recomp_context* ctx, uint32_t event_index);

} // namespace recomp::mods
