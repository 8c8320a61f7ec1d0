/*
 * Keeps one process-wide list of config stores and tabs behind a mutex, and ties each store to a
 * tab that builds its page and settles its changes when it is left. Stores are created first, then
 * `finalize` loads them together with the input profiles. Functions that load or save copy the
 * store pointers under the lock and work after releasing it, since a store's callbacks may look
 * stores up again and the mutex cannot be locked twice by one thread. References and pointers
 * handed out stay valid until `clear_registry` destroys the stores.
 */
#include "menus/config_registry.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "hostinput/profile_file.h"
#include "hostui/prompt.h"
#include "menus/config_modal.h"
#include "menus/options_page.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"

namespace hostui::config {

namespace {

// The store sits behind a `unique_ptr` so that its address stays the same when the vector grows.
// The references and raw pointers handed out depend on that.
struct Entry {
    std::string id;
    std::unique_ptr<recomp::config::Config> config;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> configs;
    std::vector<TabRecord> tabs;
    bool finalized = false;
};

// Built on first use, so a tab can be registered even while other static objects are still being
// constructed.
Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

recomp::config::Config& create_config_tab(const std::string& title, const std::string& id,
                                          bool requires_confirmation) {
    Registry& r = registry();
    auto config = std::make_unique<recomp::config::Config>(title, id, requires_confirmation);
    // Taken before the pointer is moved into the registry, after which `config` is null.
    recomp::config::Config& result = *config;
    {
        // The block releases the lock before `register_tab` takes the same mutex; holding it until
        // then would deadlock.
        std::lock_guard lock{r.mutex};
        r.configs.push_back({id, std::move(config)});
    }
    // The callbacks here run long after this function has returned, so they capture the strings by
    // value and look the store up by id each time.
    auto build_page = [id, title](ContextId context, Element* body) {
        auto* page = context.create_element<ConfigPageOptionsMenu>(body, &find_config(id), true);
        page->set_title(title);
    };
    // True lets the tab go at once. With changes pending in a store that requires confirmation it
    // opens the prompt and refuses; the answer then carries out the close or the switch later.
    auto can_close = [id, title](TabCloseContext close_context) {
        recomp::config::Config& config = get_config(id);
        if (!config.get_requires_confirmation() || !config.has_pending_changes()) return true;
        // After either answer the modal does what was asked: it closes, or
        // it goes to the tab asked for.
        auto then_go_on = [close_context] {
            if (close_context == TabCloseContext::CloseModal) {
                close();
                return;
            }
            TabbedModal* modal = get_modal();
            const ContextOpenScope open(modal->get_context());
            modal->continue_refused_switch();
        };
        open_prompt(
            title + " options have unapplied changes.", "Would you like to apply or discard the changes?", "Apply",
            "Discard",
            [id, then_go_on] {
                // Saved, or reverted in the other answer, before going on, so the tab is not left
                // with the changes still pending.
                get_config(id).save_config();
                then_go_on();
            },
            [id, then_go_on] {
                get_config(id).revert_temp_config();
                then_go_on();
            },
            ButtonStyle::Success, ButtonStyle::Danger, true);
        return false;
    };
    // A store that needs no confirmation is written when its tab is left
    // with a change made.
    auto on_close = [id](TabCloseContext) {
        recomp::config::Config& config = get_config(id);
        if (!config.get_requires_confirmation()) config.save_config_if_changed();
    };
    register_tab(title, id, build_page, can_close, on_close);
    return result;
}

void register_tab(const std::string& title, const std::string& id, TabContext::ContentBuilder content_builder,
                  TabContext::CanClose can_close, TabContext::OnClose on_close) {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    r.tabs.push_back({title, id, std::move(content_builder), std::move(can_close), std::move(on_close), false});
}

void finalize() {
    Registry& r = registry();
    std::vector<recomp::config::Config*> configs;
    {
        std::lock_guard lock{r.mutex};
        // A second call throws until `clear_registry` resets the flag. The flag is set only after
        // everything has loaded, so `is_finalized` stays false during loading and after a load
        // that throws.
        if (r.finalized) throw std::runtime_error("Configurations have already been loaded.");
        for (const Entry& entry : r.configs) configs.push_back(entry.config.get());
    }
    // Loading runs change callbacks, which may look stores up again.
    for (recomp::config::Config* config : configs) config->load_config();
    // The controls tab's file: its id, "controls", names it.
    hostinput::load_input_profiles(recomp::get_app_folder_path() / "controls.json");
    std::lock_guard lock{r.mutex};
    r.finalized = true;
}

void save_stores_after_start() {
    std::vector<recomp::config::Config*> configs;
    {
        std::lock_guard lock{registry().mutex};
        for (const Entry& entry : registry().configs) configs.push_back(entry.config.get());
    }
    for (recomp::config::Config* config : configs) {
        // A store whose file is held drops its unsaved changes, so that this call does not write
        // them.
        if (config->is_file_held()) {
            config->forget_unsaved_changes();
        } else {
            config->save_config_if_changed();
        }
    }
}

void save_refused_writes() {
    std::vector<recomp::config::Config*> configs;
    {
        std::lock_guard lock{registry().mutex};
        for (const Entry& entry : registry().configs) configs.push_back(entry.config.get());
    }
    for (recomp::config::Config* config : configs) config->save_refused_write();
}

bool is_finalized() {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    return r.finalized;
}

// Throws on an unknown id, as `find_config` does with another message. Use `lookup_config` where a
// missing store is a normal case: it returns null.
recomp::config::Config& get_config(const std::string& id) {
    if (recomp::config::Config* config = lookup_config(id)) return *config;
    throw std::runtime_error("Could not find config with ID '" + id + "'.");
}

recomp::config::Config& find_config(const std::string& id) {
    if (recomp::config::Config* config = lookup_config(id)) return *config;
    throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
}

recomp::config::Config* lookup_config(const std::string& id) {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    for (const Entry& entry : r.configs) {
        if (entry.id == id) return entry.config.get();
    }
    return nullptr;
}

// Returns a copy, which the caller can walk without the lock. A tab disabled later does not show
// in a copy taken before.
std::vector<TabRecord> registered_tabs() {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    return r.tabs;
}

bool set_registered_tab_disabled(const std::string& id, bool disabled) {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    for (TabRecord& tab : r.tabs) {
        if (tab.id == id) {
            tab.disabled = disabled;
            return true;
        }
    }
    return false;
}

// Destroys the stores, so no reference to one may be used afterwards. The lock is released before
// the calls that forget the tabs and the modal.
void clear_registry() {
    Registry& r = registry();
    {
        std::lock_guard lock{r.mutex};
        r.configs.clear();
        r.tabs.clear();
        r.finalized = false;
    }
    forget_standard_tabs();
    forget_config_modal();
}

} // namespace hostui::config
