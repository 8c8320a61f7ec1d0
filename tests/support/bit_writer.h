#pragma once
// Builds a byte stream field by field, most significant bit first, as the
// speech stream's headers, side information and main data are laid out.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test {

class BitWriter {
public:
    // Appends the low n bits of value (n up to 32).
    BitWriter& put(uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_ % 8));
            bit_++;
        }
        return *this;
    }
    BitWriter& bytes(std::initializer_list<uint8_t> list) {
        for (const uint8_t b : list) put(b, 8);
        return *this;
    }
    // Pads with zero bits to the next byte.
    BitWriter& align() {
        bit_ = (bit_ + 7) / 8 * 8;
        return *this;
    }
    const std::vector<uint8_t>& data() const { return bytes_; }
    size_t bits() const { return bit_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};

} // namespace test
