#pragma once
// The user's cartridge: checked against a registered game, brought to
// big-endian order, kept as "<game id>.z64" in the data folder, re-checked at
// every start and loaded as the runtime's cartridge image when the game starts.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "recomp/game.h"

namespace recomp {

enum class CartridgeSelectResult : uint32_t {
    accepted = 0,
    open_failed = 1,     // the file did not open, is empty or could not be read
    not_a_cartridge = 2, // byte order not recognised, or larger than any cartridge
    wrong_game = 3,      // the header name differs
    not_supported = 4,   // part of the set; never produced
    wrong_version = 5,   // right header name, but the check fails
    other_error = 6,     // unregistered game id, or the accepted image could not be stored
};

// No cartridge is larger; bigger files are refused without being read.
constexpr uint64_t max_rom_file_size = 64ull << 20;

CartridgeSelectResult select_rom(const std::filesystem::path& path, const std::string& game_id);
// Re-checks the stored cartridge of every registered game; each that passes
// joins the valid set (nothing leaves it during a run).
void check_all_stored_roms();
bool is_rom_valid(const std::string& game_id);
// Makes the stored cartridge the runtime's cartridge image; on false the image
// is left as it was.
bool load_stored_rom(const std::string& game_id);
// The running game's image as its prepare_image makes it from the cartridge
// image, or a copy of the cartridge image.
std::vector<uint8_t> get_prepared_rom_image();

std::filesystem::path stored_rom_path(const std::string& game_id);
bool check_rom(std::span<const uint8_t> bytes, const GameEntry& entry);
// Whether the game's stored copy can be checked now (GameEntry::stored_rom_checkable).
bool stored_rom_checkable(const GameEntry& entry);
// A refused stored copy is removed; one that cannot be checked now is kept
// and not valid.
bool check_stored_rom(const GameEntry& entry);
// Empty when the file is missing, unreadable or larger than max_rom_file_size.
std::vector<uint8_t> read_whole_file(const std::filesystem::path& path);
// Writes "<path>.temp" and renames it over the path; false when any step
// failed (the target then keeps its old content).
bool write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// 0 big-endian, 1 words byte-reversed, 2 halves byte-swapped, 3 unknown.
int detect_rom_byte_order(std::span<const uint8_t> bytes);
// Byte k of every 4-byte group moves to k XOR pattern (3: reverse words,
// 1: swap halves). The size must be a multiple of 4.
void swap_rom_bytes(std::span<uint8_t> bytes, uint32_t pattern);

} // namespace recomp
