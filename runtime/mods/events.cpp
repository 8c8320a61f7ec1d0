/*
 * Keeps a table of callbacks per event index and runs them when recompiled code triggers that
 * event. The table must be sized with set_event_count before callbacks are added, since adding
 * does not check the index, and sorted before the first trigger if mod order is to count.
 */
#include "recomp/mods/events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "osemu/errors.h"
#include "recomp/mods/context.h"

namespace recomp::mods {

namespace {
std::vector<std::vector<EventCallback>> event_table;
} // namespace

void reset_events() {
    event_table.clear();
}

void set_event_count(size_t n) {
    event_table.resize(n);
}

void add_event_callback(size_t event_index, size_t mod_index, GenericFunction func) {
    event_table[event_index].push_back({mod_index, func});
}

void sort_event_callbacks(const ModContext& context) {
    for (std::vector<EventCallback>& callbacks : event_table) {
        // Stable, so callbacks of one mod keep the order in which they were added.
        std::stable_sort(callbacks.begin(), callbacks.end(), [&](const EventCallback& a, const EventCallback& b) {
            return context.get_mod_order_value(a.mod_index) < context.get_mod_order_value(b.mod_index);
        });
    }
}

void recomp_trigger_event(uint8_t* rdram, recomp_context* ctx, uint32_t event_index) {
    if (event_index >= event_table.size()) [[unlikely]] {
        std::printf("[mods] Event %u triggered, but only %zu events have been registered!\n", event_index,
                    event_table.size());
        std::fflush(stdout);
        osemu::show_error_message("Encountered an error with loaded mods: event index out of bounds");
        osemu::fatal_exit("runtime/mods/events", __LINE__, "recomp_trigger_event", EXIT_FAILURE);
    }
    // Each callback gets the registers the event was triggered with.
    const recomp_context saved = *ctx;
    // The list is walked in place, so callbacks must not be added while one runs. Registers are
    // restored after the last callback too; changes to rdram stay.
    for (const EventCallback& callback : event_table[event_index]) {
        std::get<recomp_func_t*>(callback.func)(rdram, ctx);
        *ctx = saved;
    }
}

} // namespace recomp::mods
