#pragma once
// A release made up for tests: an image laid out as the real one (boot area,
// keyed chunk table, raw-deflate chunks of the game code, the overlay's code
// uncompressed) with code words of its own, and the profile that describes it.
// Its game code holds the words the patch rows replace in the release.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "host/release.h"
#include "host/release_recognition.h"

namespace test {

struct SyntheticRelease {
    std::vector<uint8_t> image;
    std::shared_ptr<fennik::ReleaseProfile> profile;
    std::vector<uint32_t> chunk_starts; // image offsets, in table order
    // Where what the game reads beyond its code ends, as its tables say: the
    // graphics bank's last header (laid out by the packed game data's size
    // table) and the first bytes of the asset tree's last root node.
    uint64_t bank_end = 0;
    uint64_t tree_end = 0;
};

struct ReleaseShape {
    // How the game code is cut into chunks: byte counts, the rest in the last.
    std::vector<size_t> chunk_sizes = {700'000, 700'000};
    // Bytes of one more chunk, inflated past the end of the code.
    size_t extra_chunk_bytes = 0;
    // Cut the code short by this many bytes.
    size_t missing_bytes = 0;
    // Where the first chunk starts, and the key XORed into the table.
    uint32_t first_chunk = 0x42600;
    uint32_t chunk_key = 0x5A17C0DE;
    // When not 0, the generated words repeat with this period inside each
    // 4 KiB page and carry the page's number, so that page-sized chunks
    // deflate well and a moved page still shows.
    uint32_t page_period = 0;
    // Words the code images hold at these console addresses in place of the
    // generated ones (data the game reads from its code sections).
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> code_words;
    // Routines whose ends are laid out as the release's: a return 8 bytes
    // before the end, in the boot section of the image, the game code and
    // the overlay's code. Code words must not cover one.
    std::vector<fennik::RoutineExtent> routines;
    // A change to the code once it is laid out (a hack, a broken dump); the
    // profile then holds the changed code.
    std::function<void(fennik::ReleaseProfile&)> change_code;
};

// The shape of the release itself: one chunk per 4 KiB page right after the
// table's closing word, and the ends of these routines.
ReleaseShape release_shape(std::vector<fennik::RoutineExtent> routines);

SyntheticRelease make_synthetic_release(const ReleaseShape& shape = {});

// Packs game data behind the release's last chunk and points the header
// word at it: zeros but for the graphics bank's size table, entry i of
// entry_size(i) bytes (the release's own differ from entry to entry, so that
// a table read at the wrong place measures another end); sets bank_end.
// The caller makes the profile's digests again where they matter.
void plant_game_data(std::vector<uint8_t>& image, SyntheticRelease& release, uint16_t (*entry_size)(uint32_t));
// Writes the return of every boot-section routine into an image's boot
// section (for a cartridge whose boot area is laid out after the release
// was made); returns how many words it replaced that were neither zero nor
// that return already.
size_t plant_boot_routine_ends(std::vector<uint8_t>& image, std::span<const fennik::RoutineExtent> routines);
// The release of the default shape, made once for the whole program: making
// one deflates megabytes, and tests that only read it can share it.
const SyntheticRelease& synthetic_release();

// The five constants of a profile, to compare in one go: digest, boot CRC,
// chunk key, game-code and overlay-code digests.
inline std::array<uint64_t, 5> release_constants(const fennik::ReleaseProfile& p) {
    return {p.digest, p.boot_crc, p.chunk_key, p.game_code_digest, p.overlay_code_digest};
}

// Big-endian word access on an image.
uint32_t read_be32(const std::vector<uint8_t>& image, uint64_t offset);
void write_be32(std::vector<uint8_t>& image, uint64_t offset, uint32_t word);

} // namespace test
