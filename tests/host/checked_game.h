#pragma once
// The game registered as the program registers it for its cartridge: the
// host's check (the release data's, or the examination of a selection as the
// release) and its answer to whether a stored copy can be checked. The
// registry holds nothing else.
#include <string>

#include "host/release.h"
#include "host/release_source.h"
#include "recomp/game.h"

namespace test {

inline void register_checked_game(const std::string& game_id, const std::string& display_name) {
    recomp::testing::clear_game_registry();
    recomp::GameEntry entry;
    entry.display_name = display_name;
    entry.game_id = game_id;
    entry.internal_name = fennik::release_layout::internal_name;
    entry.rom_check = fennik::check_cartridge;
    entry.stored_rom_checkable = fennik::stored_cartridge_checkable;
    recomp::register_game(entry);
}

} // namespace test
