#pragma once
// The registry of configuration tabs: every settings tab in the order its
// button will show, most of them backed by a configuration store created
// here and kept at one address for the life of the program. Stores are
// registered on the UI thread during start-up and loaded once by finalize;
// lookups may come from any thread.
#include <string>
#include <vector>

#include "recomp/config.h"

namespace hostui::config {

struct TabRecord {
    std::string title;
    std::string id;
};

// Registers a tab backed by a new store (title, id, requires_confirmation:
// edits stay pending until applied). Duplicate ids and calls after finalize
// are accepted; lookups find the first.
recomp::config::Config& create_config_tab(const std::string& title, const std::string& id,
                                          bool requires_confirmation);
// A tab without a store of its own (controls, mods).
void register_tab(const std::string& title, const std::string& id);

// Loads every registered store from its file, in registration order (change
// callbacks run with the load context), then the input profiles from
// "controls.json" in the data folder. A second call throws
// "Configurations have already been loaded.".
void finalize();
bool is_finalized();

// The first store registered under the id; none throws
// "Could not find config with ID '<id>'.".
recomp::config::Config& get_config(const std::string& id);

// The same lookup for readers that must not fail (game threads): null when
// no store has the id.
recomp::config::Config* lookup_config(const std::string& id);

// The tabs in registration order.
std::vector<TabRecord> registered_tabs();

// Tests only: forgets every tab and store and the loaded state. No store may
// be in use meanwhile.
void clear_registry();

} // namespace hostui::config
