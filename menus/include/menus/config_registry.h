#pragma once
// The registry of configuration tabs: every settings tab in the order its
// button will show, most of them backed by a configuration store created
// here and kept at one address for the life of the program. Stores are
// registered on the UI thread during start-up and loaded once by finalize;
// lookups may come from any thread.
#include <string>
#include <vector>

#include "hostui/tabs.h"
#include "recomp/config.h"

namespace hostui::config {

struct TabRecord {
    std::string title;
    std::string id;
    TabContext::ContentBuilder content_builder;
    TabContext::CanClose can_close;
    TabContext::OnClose on_close;
    bool disabled = false;
};

// Registers a tab backed by a new store (title, id, requires_confirmation:
// edits stay pending until applied). Duplicate ids and calls after finalize
// are accepted; lookups find the first. Its page shows the store's options;
// leaving it saves a store that needs no confirmation when it was changed,
// and is refused with the apply-or-discard prompt while a store that needs
// one has staged edits.
recomp::config::Config& create_config_tab(const std::string& title, const std::string& id,
                                          bool requires_confirmation);
// A tab without a store of its own (controls, mods).
void register_tab(const std::string& title, const std::string& id, TabContext::ContentBuilder content_builder = {},
                  TabContext::CanClose can_close = {}, TabContext::OnClose on_close = {});

// Loads every registered store from its file, in registration order (change
// callbacks run with the load context), then the input profiles from
// "controls.json" in the data folder. A second call throws
// "Configurations have already been loaded.".
void finalize();
bool is_finalized();
// Once the start has set what it sets: each store written once where its
// file does not hold its values (a first start's defaults among them), a
// file held for the run passed over without a word.
void save_stores_after_start();
// At the program's end: each store whose last write was refused written
// once more (its committed values).
void save_refused_writes();

// The first store registered under the id; none throws
// "Could not find config with ID '<id>'.".
recomp::config::Config& get_config(const std::string& id);

// The same lookup for the tabs' pages; none throws "No config with ID
// '<id>' has been added to the config modal.".
recomp::config::Config& find_config(const std::string& id);

// The same lookup for readers that must not fail (game threads): null when
// no store has the id.
recomp::config::Config* lookup_config(const std::string& id);

// The tabs in registration order.
std::vector<TabRecord> registered_tabs();
// Marks the first tab with the id disabled or enabled; false when none has it.
bool set_registered_tab_disabled(const std::string& id, bool disabled);

// Tests only: forgets every tab and store, the loaded state and the modal.
// No store may be in use meanwhile.
void clear_registry();

} // namespace hostui::config
