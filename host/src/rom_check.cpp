/*
 * Accepts an image at once when its whole digest equals the profile's, and otherwise checks it
 * part by part. The size, missing data and boot area CRC come first, then the overlay code where
 * it lies, and last the game code, which must be inflated before it can be compared. For that step
 * the profile's key decodes a table of chunk starts, and the chunks are inflated one after another
 * into a single buffer. Failure travels up as -1 from a chunk and as an empty vector from the
 * whole.
 */
#include "host/rom_check.h"

#include <xxhash.h>
#include <zlib.h>

namespace fennik {

namespace {

namespace layout = release_layout;

// The lengths must agree exactly, so 3 words need 12 bytes; this also keeps every image_word read
// in bounds.
bool words_match(std::span<const uint8_t> bytes, const std::vector<uint32_t>& words) {
    if (bytes.size() != words.size() * 4) {
        return false;
    }
    for (size_t i = 0; i < words.size(); i++) {
        if (image_word(bytes, 4 * i) != words[i]) {
            return false;
        }
    }
    return true;
}

// The code as the profile knows it: its words once it has them, else its digest.
bool code_matches(std::span<const uint8_t> bytes, const StoredCodeImage& image, uint64_t digest) {
    if (!image.words.empty()) {
        return words_match(bytes, image.words);
    }
    return XXH3_64bits(bytes.data(), bytes.size()) == digest;
}

// Chunk starts from the keyed table; it ends at a zero word or where a word
// would reach the overlay's code.
std::vector<uint64_t> chunk_starts(std::span<const uint8_t> image, uint32_t key) {
    std::vector<uint64_t> starts;
    for (uint64_t at = layout::chunk_table; at + 4 <= layout::overlay_code && at + 4 <= image.size(); at += 4) {
        const uint32_t word = image_word(image, at);
        if (word == 0) {
            break;
        }
        // The sum is taken in 64 bits, so a large decoded word cannot wrap round to a low start.
        starts.push_back((uint64_t)(word ^ key) + layout::chunk_base);
    }
    return starts;
}

} // namespace

// Reads big-endian: bytes 12 34 56 78 give 0x12345678. The caller must make sure that offset + 3
// lies inside the image.
uint32_t image_word(std::span<const uint8_t> image, uint64_t offset) {
    return (uint32_t)image[offset] << 24 | (uint32_t)image[offset + 1] << 16 | (uint32_t)image[offset + 2] << 8 |
           image[offset + 3];
}

int64_t inflate_chunk(std::span<const uint8_t> in, std::span<uint8_t> out) {
    z_stream stream{};
    // Negative window bits select raw deflate, with no zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return -1;
    }
    int64_t written = -1;
    // zlib counts in 32-bit units; chunks and room are far below that.
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = (uInt)in.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    // One call must finish the stream, so truncated input or too little room counts as failure.
    if (inflate(&stream, Z_FINISH) == Z_STREAM_END) {
        written = (int64_t)stream.total_out;
    }
    inflateEnd(&stream);
    return written;
}

std::vector<uint8_t> inflate_game_code(std::span<const uint8_t> image, uint32_t key) {
    const std::vector<uint64_t> starts = chunk_starts(image, key);
    // A table that cannot be right is refused before any room is made: a
    // wrong key gives starts all over the image.
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        // The last start only marks an end. Four bytes are skipped in each chunk, so after a start
        // of 0x100 the next must be at least 0x105.
        if (starts[i + 1] <= starts[i] + 4 || starts[i + 1] > image.size()) {
            return {};
        }
    }
    std::vector<uint8_t> code(layout::game_code_size, 0);
    size_t produced = 0;
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        const uint64_t from = starts[i];
        const uint64_t to = starts[i + 1];
        if (produced >= code.size()) {
            return {};
        }
        const int64_t written = inflate_chunk(image.subspan(from + 4, to - from - 4), std::span(code).subspan(produced));
        if (written < 0) {
            return {};
        }
        produced += (size_t)written;
    }
    if (produced != code.size()) {
        return {};
    }
    return code;
}

bool rom_acceptance_check(std::span<const uint8_t> image) {
    const ReleaseProfile* profile = release_profile();
    return profile != nullptr && rom_acceptance_check(image, *profile);
}

bool rom_acceptance_check(std::span<const uint8_t> image, const ReleaseProfile& profile) {
    if (XXH3_64bits(image.data(), image.size()) == profile.digest) {
        return true;
    }
    if (image.size() < layout::min_image_size || !missing_data_reason(image).empty()) {
        return false;
    }
    const std::span<const uint8_t> boot = image.subspan(layout::boot_area_start, layout::boot_area_end - layout::boot_area_start);
    if (crc32(0, boot.data(), (uInt)boot.size()) != profile.boot_crc) {
        return false;
    }
    const uint64_t overlay_bytes =
        profile.overlay_code.words.empty() ? layout::overlay_code_size : profile.overlay_code.words.size() * 4;
    // The size test runs first because subspan must not reach past the image.
    if (layout::overlay_code + overlay_bytes > image.size() ||
        !code_matches(image.subspan(layout::overlay_code, overlay_bytes), profile.overlay_code,
                      profile.overlay_code_digest)) {
        return false;
    }
    const std::vector<uint8_t> code = inflate_game_code(image, profile.chunk_key);
    return !code.empty() && code_matches(code, profile.game_code, profile.game_code_digest);
}

} // namespace fennik
