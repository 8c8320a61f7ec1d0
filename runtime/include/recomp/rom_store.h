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

// What a look at a game's stored cartridge found. Only a copy read whole
// that the game's check refuses is ever removed; one that cannot be read is
// the player's as it stands and is kept.
enum class StoredRomState {
    valid,      // read whole and accepted
    missing,    // nothing stored
    unchecked,  // kept, not valid: it cannot be checked now (GameEntry::stored_rom_checkable)
    unreadable, // kept, not valid: it is there and cannot be read
    removed,    // read whole, refused by the check, removed
    refused,    // read whole, refused, and it could not be removed
};
struct StoredRomCheck {
    std::string game_id;
    StoredRomState state = StoredRomState::missing;
    std::filesystem::path path;
    // Why it cannot be read ("it is a folder", "Permission denied"), or
    // why the refused copy could not be removed.
    std::string problem;
};

// `problem` (when given) says, for an accepted image that could not be
// stored (other_error), why: write_whole_file's words.
CartridgeSelectResult select_rom(const std::filesystem::path& path, const std::string& game_id,
                                 std::string* problem = nullptr);
// Re-checks the stored cartridge of every registered game, in registry
// order; each that passes joins the valid set (nothing leaves it during a
// run). Prints nothing: the caller tells what the checks found.
std::vector<StoredRomCheck> check_all_stored_roms();
bool is_rom_valid(const std::string& game_id);
// Makes the stored cartridge the runtime's cartridge image when it is
// valid; otherwise the image is left as it was (an unregistered game id is
// `missing`).
StoredRomCheck load_stored_rom(const std::string& game_id);
// What the player is told of a stored cartridge that is unreadable, was
// removed or could not be removed: one or two sentences naming the file and
// the game; empty for the other states.
std::string describe_stored_rom(const StoredRomCheck& check);
// The running game's image as its prepare_image makes it from the cartridge
// image, or a copy of the cartridge image.
std::vector<uint8_t> get_prepared_rom_image();

std::filesystem::path stored_rom_path(const std::string& game_id);
bool check_rom(std::span<const uint8_t> bytes, const GameEntry& entry);
// Whether the game's stored copy can be checked now (GameEntry::stored_rom_checkable).
bool stored_rom_checkable(const GameEntry& entry);
StoredRomCheck check_stored_rom(const GameEntry& entry);
// Empty when the file is missing, unreadable or larger than max_rom_file_size.
std::vector<uint8_t> read_whole_file(const std::filesystem::path& path);
// Puts the bytes in place through "<path>.temp" (replace_file); false when
// any step failed (the target then keeps its old content, and no temporary
// file is left), and `problem` (when given) says why: "it is a folder",
// "Permission denied", ...
bool write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                      std::string* problem = nullptr);

// 0 big-endian, 1 words byte-reversed, 2 halves byte-swapped, 3 unknown.
int detect_rom_byte_order(std::span<const uint8_t> bytes);
// Byte k of every 4-byte group moves to k XOR pattern (3: reverse words,
// 1: swap halves). The size must be a multiple of 4.
void swap_rom_bytes(std::span<uint8_t> bytes, uint32_t pattern);

} // namespace recomp
