#pragma once
// What the decoding stages share: the bit reader over a frame's main data and
// the side-information element. Each stage's body stays in its own file: the
// frame driver and the stages reach one another through the routines.
#include <algorithm>
#include <array>

#include "game/dialogue/speech.h"

namespace game::speech {

// The bit reservoir as the Huffman stage reads it: a copy of in_buf in which
// the bytes from in_fill on read as zero bits, so that no position a clip can
// produce reaches past the bytes the frames delivered.
class MainDataBits {
public:
    // The buffer at in_buf (its fill word follows it in the decoder's
    // record), from the bit the position word holds.
    MainDataBits(uint8_t* rdram, vaddr in_buf, vaddr position_word);

    // The next n bits (0..25), most significant first.
    uint32_t peek(uint32_t n) const {
        if (n == 0) return 0;
        const int64_t byte = position >> 3;
        uint32_t window = 0;
        for (int64_t i = byte; i < byte + 4; i++) window = window << 8 | (i >= 0 && i < fill_ ? bytes_[i] : 0);
        return (window << (position & 7)) >> (32 - n);
    }
    uint32_t take(uint32_t n) {
        const uint32_t v = peek(n);
        position += n;
        return v;
    }
    // Back into the position word.
    void store(uint8_t* rdram) const;

    int64_t position;

private:
    vaddr position_word_;
    std::array<uint8_t, speech_state::in_buf_bytes> bytes_;
    int64_t fill_;
};

// Side-information element g + c, kept to the record's two.
inline uint32_t element(uint32_t granule, uint32_t channel) { return std::min(granule + channel, 1u); }

} // namespace game::speech
