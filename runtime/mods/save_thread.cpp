// The save thread: takes save requests, waits until they stop coming for the
// save delay, then writes each changed mod configuration once and the mod
// list file at most once, with no lock held while writing. The batch in
// progress when the manager is destroyed is written before the thread ends.
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/thread.h"
#include "recomp/mods/context.h"

namespace recomp::mods {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

struct Batch {
    std::unordered_set<std::string> mod_ids;
    bool mod_list = false;
    // A change of the list itself (a mod enabled, the order), not only the
    // game mode a start records.
    bool list_changed = false;
    bool end = false;
};

void add_to_batch(Batch& batch, ModConfigQueueItem&& item) {
    std::visit(Overloaded{
                   [&](ModConfigQueueSaveMod& save) { batch.mod_ids.insert(std::move(save.mod_id)); },
                   [&](ModConfigQueueSave&) { batch.mod_list = batch.list_changed = true; },
                   [&](ModConfigSetLatestGamemode&) { batch.mod_list = true; },
                   [&](ModConfigQueueEnd&) { batch.end = true; },
               },
               item);
}

} // namespace

void ModContext::queue_save(ModConfigQueueItem item) {
    mod_config_queue.enqueue(std::move(item));
}

void ModContext::save_loop() {
    platform::set_thread_name("Mod Config Save");
    while (true) {
        Batch batch;
        ModConfigQueueItem item;
        mod_config_queue.wait_dequeue(item);
        add_to_batch(batch, std::move(item));
        while (!batch.end && mod_config_queue.wait_dequeue_timed(item, save_delay)) {
            add_to_batch(batch, std::move(item));
        }
        if (batch.end) {
            // The manager is going away: changes made in its last moments,
            // queued by any thread and so in any order, are written now or
            // never.
            while (mod_config_queue.try_dequeue(item)) {
                add_to_batch(batch, std::move(item));
            }
        }
        write_saves(batch.mod_ids, batch.mod_list, batch.list_changed);
        if (batch.end) {
            return;
        }
    }
}

void ModContext::write_saves(const std::unordered_set<std::string>& mod_ids_to_save, bool mod_list,
                             bool list_changed) {
    struct Snapshot {
        std::shared_ptr<config::Config> config;
        nlohmann::json document;
    };
    std::vector<Snapshot> snapshots;
    std::set<std::string> enabled_copy;
    std::vector<std::string> order_copy;
    std::string game_mode_copy;
    std::filesystem::path list_path;
    std::string list_held;
    std::string list_other_members;
    std::string list_unread_taken;
    {
        std::lock_guard lock{mod_ops_mutex};
        for (const std::string& mod_id : mod_ids_to_save) {
            if (const ModHandle* mod = find_mod(mod_id)) {
                std::lock_guard storage_lock{mod_config_storage_mutex};
                snapshots.push_back({mod->config, mod->config->to_json()});
            }
        }
        if (mod_list) {
            enabled_copy = listed_enabled_mods();
            order_copy = listed_mod_order();
            game_mode_copy = latest_game_mode;
            list_path = mods_config_path;
            list_held = mods_config_held;
            list_other_members = listed_other_members;
            list_unread_taken = listed_unread_taken;
        }
    }
    for (Snapshot& snapshot : snapshots) {
        snapshot.config->write_json_file(snapshot.document);
    }
    // The game mode a start records is no change of the player's: a list
    // file held for the run, already told at its load, is passed over without
    // a word of a change that could not be saved.
    if (mod_list && !list_path.empty() && (list_changed || list_held.empty())) {
        save_mods_config(list_path, game_mode_copy, enabled_copy, order_copy, list_held, list_other_members,
                         list_unread_taken);
    }
}

} // namespace recomp::mods
