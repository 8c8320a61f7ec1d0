#pragma once
// A release made up for tests: an image laid out as the real one (boot area,
// keyed chunk table, raw-deflate chunks of the game code, the overlay's code
// uncompressed) with code words of its own, and the profile that describes it.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/release.h"

namespace test {

struct SyntheticRelease {
    std::vector<uint8_t> image;
    std::shared_ptr<fennik::ReleaseProfile> profile;
    std::vector<uint32_t> chunk_starts; // image offsets, in table order
};

struct ReleaseShape {
    // How the game code is cut into chunks: byte counts, the rest in the last.
    std::vector<size_t> chunk_sizes = {700'000, 700'000};
    // Bytes of one more chunk, inflated past the end of the code.
    size_t extra_chunk_bytes = 0;
    // Cut the code short by this many bytes.
    size_t missing_bytes = 0;
};

SyntheticRelease make_synthetic_release(const ReleaseShape& shape = {});
// The release of the default shape, made once for the whole program: making
// one deflates megabytes, and tests that only read it can share it.
const SyntheticRelease& synthetic_release();

// Big-endian word access on an image.
uint32_t read_be32(const std::vector<uint8_t>& image, uint64_t offset);
void write_be32(std::vector<uint8_t>& image, uint64_t offset, uint32_t word);

} // namespace test
