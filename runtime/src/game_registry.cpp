/*
 * Keeps the registered games in one process-wide map by game id, beside the set of ids with a
 * valid cartridge. Registration fills the map under a mutex and then tells the mod context under
 * that context's own lock. Lookups take no lock and hand out pointers into the map, so
 * registration has to be over before other threads look games up.
 */
#include <mutex>
#include <unordered_map>

#include "game_registry.h"
#include "osemu/errors.h"

namespace recomp {

namespace {
std::mutex registry_mutex;
// Never destroyed: console threads may still look up the running game at exit.
auto& registry = *new std::unordered_map<std::string, GameEntry>();
auto& valid_roms = *new std::unordered_set<std::string>();
} // namespace

bool register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        osemu::show_error_message("Game display name was not set.");
        osemu::fatal_exit("runtime/src/game_registry", __LINE__, "register_game", 1);
    }
    {
        std::lock_guard lock(registry_mutex);
        // The first entry for an id stays: a repeated registration changes nothing here, yet still
        // returns true.
        registry.emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(mods::mod_mutex());
        mods::mod_context().register_game(entry.mod_game_id);
    }
    return true;
}

const GameEntry* find_game(const std::string& game_id) {
    const auto found = registry.find(game_id);
    return found == registry.end() ? nullptr : &found->second;
}

std::vector<const GameEntry*> registered_games() {
    std::vector<const GameEntry*> games;
    for (const auto& [id, entry] : registry) {
        games.push_back(&entry);
    }
    return games;
}

std::unordered_set<std::string>& valid_rom_set() {
    return valid_roms;
}

namespace testing {
// Every pointer handed out by find_game or registered_games dangles after this.
void clear_game_registry() {
    std::lock_guard lock(registry_mutex);
    registry.clear();
    valid_roms.clear();
}
} // namespace testing

} // namespace recomp
