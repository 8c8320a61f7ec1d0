#pragma once
// The games the runtime can run. The host fills one GameEntry per game and
// registers it before the runtime starts; the registry is only read after.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recomp.h"
#include "recomp/run_state.h"

namespace recomp {

struct GameEntry {
    // XXH3 64-bit of the whole supported cartridge image (big-endian order);
    // used when rom_check is null.
    uint64_t rom_digest = 0;
    // The name the cartridge header carries at offset 0x20.
    std::string internal_name;
    // Shown to users; must not be empty.
    std::string display_name;
    // The registry key; also names the stored cartridge and the save file.
    std::string game_id;
    // The id mods name this game by; empty: the game takes no mods.
    std::string mod_game_id;
    SaveMemoryType save_type = SaveMemoryType::none;
    std::array<uint8_t, 16> reserved{};
    bool reserved_flag = false;
    // Turns the stored cartridge into the image the game's code is read from.
    std::vector<uint8_t>& (*prepare_image)(std::vector<uint8_t>& out, std::span<const uint8_t> stored) = nullptr;
    bool mods_use_prepared_image = false;
    // Sign-extended console address of the entry routine.
    uint64_t entry_address = 0;
    recomp_func_t* entry_function = nullptr;
    // Run on every fresh register context before a console thread's first routine.
    recomp_func_t* thread_init_callback = nullptr;
    // Run once per game start, after the boot state is prepared.
    recomp_func_t* game_init_callback = nullptr;
    // The cartridge check; null: compare the digest.
    bool (*rom_check)(std::span<const uint8_t> image) = nullptr;
    // Whether a stored cartridge can be checked now; null: always. While it
    // cannot (the host has no release data yet, and takes it from the next
    // cartridge the user selects), stored copies are neither loaded nor
    // removed. Selecting a cartridge always runs rom_check.
    bool (*stored_rom_checkable)() = nullptr;
};

// Keeps the first entry for a game id; an empty display name is fatal.
// Always true when it returns.
bool register_game(const GameEntry& entry);
// Null when the id is not registered.
const GameEntry* find_game(const std::string& game_id);
// Every registered game, in the registry's own order.
std::vector<const GameEntry*> registered_games();

namespace testing {
// Forgets every game and every valid stored cartridge.
void clear_game_registry();
} // namespace testing

} // namespace recomp
