/*
 * Keeps one cartridge image per game in the app folder and decides whether an image belongs to a
 * game. A new file goes through select_rom, which brings it to big-endian order, checks it and
 * stores it. Later, load_stored_rom reads the stored copy, checks it again and hands the bytes to
 * set_rom. Both paths rely on check_rom, so an image must be in its final byte order before that
 * test. is_rom_valid reads no file; it looks in the set that check_all_stored_roms adds to.
 */
#include "recomp/rom_store.h"

#include <cstring>
#include <xxhash.h>

#include "game_registry.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/pi.h"
#include "recomp/start.h"

namespace recomp {

namespace {

constexpr size_t header_name_offset = 0x20;

// First four bytes of each known layout, in detect_rom_byte_order's order.
constexpr uint8_t byte_order_marks[3][4] = {
    {0x80, 0x37, 0x12, 0x40},
    {0x40, 0x12, 0x37, 0x80},
    {0x37, 0x80, 0x40, 0x12},
};

// An empty name matches every image. The bytes must already be in big-endian order, and the size
// test keeps the comparison inside the image: a 10-character name needs at least 0x2A bytes.
bool header_name_matches(std::span<const uint8_t> bytes, const std::string& name) {
    if (name.empty()) {
        return true;
    }
    return bytes.size() >= header_name_offset + name.size() &&
           std::memcmp(bytes.data() + header_name_offset, name.data(), name.size()) == 0;
}

// Reads the game's stored copy and checks it; a copy read whole that the
// check refuses is removed (the only copy ever removed), one that cannot be
// read is kept.
StoredRomCheck check_stored_copy(const GameEntry& entry, std::vector<uint8_t>* accepted) {
    const std::filesystem::path path = stored_rom_path(entry.game_id);
    // When the check cannot be made, only the file's presence is reported. The copy is not read,
    // handed out or removed, and an error while looking counts as missing.
    if (!stored_rom_checkable(entry)) {
        std::error_code ignored;
        return {entry.game_id, std::filesystem::exists(path, ignored) ? StoredRomState::unchecked : StoredRomState::missing,
                path, {}};
    }
    FileRead file = read_file(path, max_rom_file_size);
    if (file.outcome == FileRead::Outcome::missing) return {entry.game_id, StoredRomState::missing, path, {}};
    if (file.outcome == FileRead::Outcome::unreadable) return {entry.game_id, StoredRomState::unreadable, path, file.reason()};
    // `accepted` is filled only for a valid copy, so a caller must look at the state before using
    // it.
    if (check_rom(file.bytes, entry)) {
        if (accepted != nullptr) *accepted = std::move(file.bytes);
        return {entry.game_id, StoredRomState::valid, path, {}};
    }
    // With the error code, a failed removal becomes the refused state with its reason instead of
    // an exception.
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) return {entry.game_id, StoredRomState::refused, path, error.message()};
    return {entry.game_id, StoredRomState::removed, path, {}};
}

} // namespace

// The id's bytes are taken as UTF-8, so the file name does not depend on the system's narrow
// character encoding.
std::filesystem::path stored_rom_path(const std::string& game_id) {
    const std::u8string name{reinterpret_cast<const char8_t*>(game_id.data()), game_id.size()};
    return get_app_folder_path() / std::filesystem::path{name + u8".z64"};
}

// A game's own check takes precedence over the digest. The digest covers the whole image, so byte
// order and padding both affect it.
bool check_rom(std::span<const uint8_t> bytes, const GameEntry& entry) {
    if (entry.rom_check != nullptr) {
        return entry.rom_check(bytes);
    }
    return XXH3_64bits(bytes.data(), bytes.size()) == entry.rom_digest;
}

// A missing, unreadable or empty file all give an empty result. check_stored_copy calls read_file
// directly because it has to tell these apart.
std::vector<uint8_t> read_whole_file(const std::filesystem::path& path) {
    FileRead file = read_file(path, max_rom_file_size);
    return file.outcome == FileRead::Outcome::read ? std::move(file.bytes) : std::vector<uint8_t>{};
}

// `problem` may be null and is written only on failure.
bool write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string* problem) {
    std::string why;
    if (replace_file(path, temp_file_path(path), bytes, why) == FileReplacement::replaced) return true;
    if (problem != nullptr) *problem = why;
    return false;
}

// Returns 0 for big-endian, 1 for fully reversed words, 2 for swapped byte pairs, and 3 for an
// unknown mark or fewer than four bytes.
int detect_rom_byte_order(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) {
        return 3;
    }
    for (int order = 0; order < 3; order++) {
        if (std::memcmp(bytes.data(), byte_order_marks[order], 4) == 0) {
            return order;
        }
    }
    return 3;
}

// Moves byte k of each group to k ^ pattern. Pattern 3 turns 40 12 37 80 into 80 37 12 40, and
// pattern 1 does the same for 37 80 40 12. Bytes after the last whole group stay as they are.
void swap_rom_bytes(std::span<uint8_t> bytes, uint32_t pattern) {
    for (size_t group = 0; group + 4 <= bytes.size(); group += 4) {
        uint8_t word[4];
        for (uint32_t k = 0; k < 4; k++) {
            // The group is built aside because writing in place would overwrite bytes not yet
            // read.
            word[k ^ pattern] = bytes[group + k];
        }
        std::memcpy(bytes.data() + group, word, 4);
    }
}

CartridgeSelectResult select_rom(const std::filesystem::path& path, const std::string& game_id, std::string* problem) {
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr) {
        return CartridgeSelectResult::other_error;
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Testing the size first reports an oversized file as not a cartridge rather than as a failed
    // read. If the size cannot be had, the read below decides.
    if (!ec && size > max_rom_file_size) {
        return CartridgeSelectResult::not_a_cartridge;
    }
    std::vector<uint8_t> bytes = read_whole_file(path);
    if (bytes.empty()) {
        return CartridgeSelectResult::open_failed;
    }
    // Pads with zeros to a multiple of 4, so 5 bytes become 8; otherwise the swap would skip the
    // last partial word. The check and the stored copy both use the padded image.
    bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
    switch (detect_rom_byte_order(bytes)) {
        case 1: swap_rom_bytes(bytes, 3); break;
        case 2: swap_rom_bytes(bytes, 1); break;
        case 3: return CartridgeSelectResult::not_a_cartridge;
        default: break;
    }
    if (check_rom(bytes, *entry)) {
        // An accepted image that could not be kept is not accepted: the next
        // start would find no cartridge.
        return write_whole_file(stored_rom_path(game_id), bytes, problem) ? CartridgeSelectResult::accepted
                                                                          : CartridgeSelectResult::other_error;
    }
    // The check has failed here, so the header name only chooses the explanation: the right game
    // in another version, or a different game.
    return header_name_matches(bytes, entry->internal_name) ? CartridgeSelectResult::wrong_version
                                                             : CartridgeSelectResult::wrong_game;
}

bool stored_rom_checkable(const GameEntry& entry) {
    return entry.stored_rom_checkable == nullptr || entry.stored_rom_checkable();
}

// This does more than look: a stored copy that fails the check is deleted.
StoredRomCheck check_stored_rom(const GameEntry& entry) {
    return check_stored_copy(entry, nullptr);
}

std::vector<StoredRomCheck> check_all_stored_roms() {
    std::vector<StoredRomCheck> checks;
    for (const GameEntry* entry : registered_games()) {
        checks.push_back(check_stored_rom(*entry));
        if (checks.back().state == StoredRomState::valid) {
            // Ids are only added here; a game whose copy is no longer valid is not taken out of
            // the set.
            valid_rom_set().insert(entry->game_id);
        }
    }
    return checks;
}

bool is_rom_valid(const std::string& game_id) {
    return valid_rom_set().contains(game_id);
}

StoredRomCheck load_stored_rom(const std::string& game_id) {
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr) {
        return {game_id, StoredRomState::missing, {}, {}};
    }
    std::vector<uint8_t> bytes;
    StoredRomCheck check = check_stored_copy(*entry, &bytes);
    if (check.state == StoredRomState::valid) {
        // The loaded image is replaced only by a valid copy; in the other states the previous one
        // stays.
        set_rom(std::move(bytes));
    }
    return check;
}

std::string describe_stored_rom(const StoredRomCheck& check) {
    const GameEntry* entry = find_game(check.game_id);
    const std::string display_name = entry != nullptr ? entry->display_name : check.game_id;
    const std::string path = check.path.string();
    switch (check.state) {
        case StoredRomState::unreadable:
            return "The stored ROM " + path + " could not be read (" + check.problem + "). It is kept as it is.";
        case StoredRomState::removed:
            return "The stored ROM " + path + " is no longer " + display_name +
                   " (it does not pass the ROM check), so it was removed.";
        case StoredRomState::refused:
            return "The stored ROM " + path + " is no longer " + display_name +
                   " (it does not pass the ROM check), and it could not be removed (" + check.problem + ").";
        // Valid, missing and unchecked copies need no message, so the text is empty.
        default: return {};
    }
}

// Returns a separate copy, changed by the game's prepare_image if it has one. The loaded image
// stays as it was read.
std::vector<uint8_t> get_prepared_rom_image() {
    const GameEntry* entry = find_game(get_current_game_id());
    const std::span<const uint8_t> rom = get_rom();
    if (entry == nullptr || entry->prepare_image == nullptr) {
        return {rom.begin(), rom.end()};
    }
    std::vector<uint8_t> out;
    entry->prepare_image(out, rom);
    return out;
}

} // namespace recomp
