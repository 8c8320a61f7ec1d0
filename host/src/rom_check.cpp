#include "host/rom_check.h"

#include <vector>
#include <xxhash.h>
#include <zlib.h>

namespace fennik {

namespace {

namespace layout = release_layout;

uint32_t read_be32(std::span<const uint8_t> image, uint64_t offset) {
    return (uint32_t)image[offset] << 24 | (uint32_t)image[offset + 1] << 16 | (uint32_t)image[offset + 2] << 8 |
           image[offset + 3];
}

bool words_match(std::span<const uint8_t> bytes, const std::vector<uint32_t>& words) {
    if (bytes.size() != words.size() * 4) {
        return false;
    }
    for (size_t i = 0; i < words.size(); i++) {
        if (read_be32(bytes, 4 * i) != words[i]) {
            return false;
        }
    }
    return true;
}

// Chunk starts from the keyed table; it ends at a zero word or where a word
// would reach the overlay's code.
std::vector<uint64_t> chunk_starts(std::span<const uint8_t> image, uint32_t key) {
    std::vector<uint64_t> starts;
    for (uint64_t at = layout::chunk_table; at + 4 <= layout::overlay_code; at += 4) {
        const uint32_t word = read_be32(image, at);
        if (word == 0) {
            break;
        }
        starts.push_back((uint64_t)(word ^ key) + layout::chunk_base);
    }
    return starts;
}

// Raw deflate data into `out`; the bytes written, or -1 when the data is bad
// or does not fit.
int64_t inflate_raw(std::span<const uint8_t> in, std::span<uint8_t> out) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return -1;
    }
    int64_t written = -1;
    // zlib counts in 32-bit units; chunks and room are far below that.
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = (uInt)in.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    if (inflate(&stream, Z_FINISH) == Z_STREAM_END) {
        written = (int64_t)stream.total_out;
    }
    inflateEnd(&stream);
    return written;
}

} // namespace

bool rom_acceptance_check(std::span<const uint8_t> image) {
    const ReleaseProfile* profile = release_profile();
    return profile != nullptr && rom_acceptance_check(image, *profile);
}

bool rom_acceptance_check(std::span<const uint8_t> image, const ReleaseProfile& profile) {
    if (XXH3_64bits(image.data(), image.size()) == profile.digest) {
        return true;
    }
    if (image.size() < layout::min_image_size) {
        return false;
    }
    const std::span<const uint8_t> boot = image.subspan(layout::boot_area_start, layout::boot_area_end - layout::boot_area_start);
    if (crc32(0, boot.data(), (uInt)boot.size()) != profile.boot_crc) {
        return false;
    }
    const uint64_t overlay_bytes = profile.overlay_code.words.size() * 4;
    if (layout::overlay_code + overlay_bytes > image.size() ||
        !words_match(image.subspan(layout::overlay_code, overlay_bytes), profile.overlay_code.words)) {
        return false;
    }

    const std::vector<uint64_t> starts = chunk_starts(image, profile.chunk_key);
    std::vector<uint8_t> code(profile.game_code.words.size() * 4, 0);
    size_t produced = 0;
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        const uint64_t from = starts[i];
        const uint64_t to = starts[i + 1];
        if (to <= from + 4 || to > image.size() || produced >= code.size()) {
            return false;
        }
        const int64_t written = inflate_raw(image.subspan(from + 4, to - from - 4), std::span(code).subspan(produced));
        if (written < 0) {
            return false;
        }
        produced += (size_t)written;
    }
    return produced == code.size() && words_match(code, profile.game_code.words);
}

} // namespace fennik
