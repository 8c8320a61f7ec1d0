#pragma once
// Small synthetic zip archives for tests: stored, deflated and Zstandard
// members, with the knobs that build damaged or unusual archives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/cartridge.h"

namespace test {

struct ZipMember {
    std::string name;
    Bytes data;
    // 0 stored, 8 deflated, 93 Zstandard; any other method writes `data`
    // as it is.
    uint16_t method = 0;
    // Written as the entry's data in place of `data` compressed by `method`.
    std::optional<Bytes> payload;
    // Recorded as the uncompressed size in place of data.size().
    std::optional<uint64_t> recorded_size;
    uint16_t made_by = 20; // high byte 3: Unix attributes in the upper half
    uint32_t external_attributes = 0;
    uint16_t flags = 0;
};

struct ZipOptions {
    bool zip64 = false;             // zip64 end records and extra fields for every member
    std::string comment;            // archive comment after the end record
    std::vector<size_t>* local_headers = nullptr; // receives each member's local header offset
};

Bytes zip_archive(const std::vector<ZipMember>& members, const ZipOptions& options = {});
Bytes zstd_compress(const Bytes& data, int level = 3);

// Unix mode bits as a member's external attributes (made_by must be 0x3xx).
constexpr uint32_t unix_mode(uint32_t mode) { return mode << 16; }

} // namespace test
