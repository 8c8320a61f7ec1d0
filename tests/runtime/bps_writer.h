#pragma once
// Builds BPS patches for tests: the header, the actions as given and the
// three checksums, right unless a test asks for a wrong one.
#include <cstdint>
#include <span>
#include <vector>
#include <zlib.h>

namespace test::bps {

using Bytes = std::vector<uint8_t>;

inline void number(Bytes& out, uint64_t value) {
    for (;;) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | low);
            return;
        }
        out.push_back(low);
        value--;
    }
}

inline void signed_number(Bytes& out, int64_t value) {
    number(out, (uint64_t(value < 0 ? -value : value) << 1) | (value < 0 ? 1 : 0));
}

inline uint32_t crc(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

inline void word(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Action encodings: kind in the low two bits, length - 1 above.
inline void source_read(Bytes& out, uint64_t length) { number(out, (length - 1) << 2 | 0); }
inline void target_read(Bytes& out, const Bytes& bytes) {
    number(out, (bytes.size() - 1) << 2 | 1);
    out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void source_copy(Bytes& out, uint64_t length, int64_t move) {
    number(out, (length - 1) << 2 | 2);
    signed_number(out, move);
}
inline void target_copy(Bytes& out, uint64_t length, int64_t move) {
    number(out, (length - 1) << 2 | 3);
    signed_number(out, move);
}

struct Patch {
    Bytes source;
    Bytes target; // what the actions build; its size and checksum are declared
    Bytes actions;
    Bytes metadata;
    uint64_t declared_source_size = UINT64_MAX; // UINT64_MAX: the source's size
    uint64_t declared_target_size = UINT64_MAX; // UINT64_MAX: the target's size
    uint32_t source_crc_xor = 0;                // non-zero makes that checksum wrong
    uint32_t target_crc_xor = 0;
    uint32_t patch_crc_xor = 0;

    Bytes bytes() const {
        Bytes out{'B', 'P', 'S', '1'};
        number(out, declared_source_size == UINT64_MAX ? source.size() : declared_source_size);
        number(out, declared_target_size == UINT64_MAX ? target.size() : declared_target_size);
        number(out, metadata.size());
        out.insert(out.end(), metadata.begin(), metadata.end());
        out.insert(out.end(), actions.begin(), actions.end());
        word(out, crc(source) ^ source_crc_xor);
        word(out, crc(target) ^ target_crc_xor);
        word(out, crc(out) ^ patch_crc_xor);
        return out;
    }
};

// Reseals a patch's own checksum after a test changed its bytes.
inline void reseal(Bytes& patch) {
    if (patch.size() >= 4) {
        patch.resize(patch.size() - 4);
        word(patch, crc(patch));
    }
}

} // namespace test::bps
