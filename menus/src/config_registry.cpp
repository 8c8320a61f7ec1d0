#include "menus/config_registry.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "hostinput/profile_file.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"

namespace hostui::config {

namespace {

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

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

recomp::config::Config& create_config_tab(const std::string& title, const std::string& id,
                                          bool requires_confirmation) {
    Registry& r = registry();
    auto config = std::make_unique<recomp::config::Config>(title, id, requires_confirmation);
    recomp::config::Config& result = *config;
    {
        std::lock_guard lock{r.mutex};
        r.configs.push_back({id, std::move(config)});
    }
    register_tab(title, id);
    return result;
}

void register_tab(const std::string& title, const std::string& id) {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    r.tabs.push_back({title, id});
}

void finalize() {
    Registry& r = registry();
    std::vector<recomp::config::Config*> configs;
    {
        std::lock_guard lock{r.mutex};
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

bool is_finalized() {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    return r.finalized;
}

recomp::config::Config& get_config(const std::string& id) {
    if (recomp::config::Config* config = lookup_config(id)) return *config;
    throw std::runtime_error("Could not find config with ID '" + id + "'.");
}

recomp::config::Config* lookup_config(const std::string& id) {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    for (const Entry& entry : r.configs) {
        if (entry.id == id) return entry.config.get();
    }
    return nullptr;
}

std::vector<TabRecord> registered_tabs() {
    Registry& r = registry();
    std::lock_guard lock{r.mutex};
    return r.tabs;
}

void clear_registry() {
    Registry& r = registry();
    {
        std::lock_guard lock{r.mutex};
        r.configs.clear();
        r.tabs.clear();
        r.finalized = false;
    }
    forget_standard_tabs();
}

} // namespace hostui::config
