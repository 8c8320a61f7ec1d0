#pragma once
// The point query's bounds test: a point (x, z) against a triangle's xz
// bounds entry with the margin of 2. An entry is two console words, min x
// over min z and max x over max z (s16 each); read as host words, its four
// 16-bit lanes are min z, min x, max z, max x. The point plus and minus 2
// are saturated to s16, which decides as the margin does for points that
// can lie near s16 bounds at all (reachable()).
#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace game::collision_kit {

class XzMargin {
public:
    XzMargin(int32_t x, int32_t z) : x_(x), z_(z) {
#if defined(__SSE2__)
        const auto sat = [](int32_t v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
        const short lz = sat(z + 2), lx = sat(x + 2), hz = sat(z - 2), hx = sat(x - 2);
        above_ = _mm_setr_epi16(lz, lx, 32767, 32767, lz, lx, 32767, 32767);
        below_ = _mm_setr_epi16(-32768, -32768, hz, hx, -32768, -32768, hz, hx);
#endif
    }

    // Whether the point can lie within the margin of any s16 bounds.
    bool reachable() const { return x_ >= -32770 && x_ <= 32769 && z_ >= -32770 && z_ <= 32769; }

    // One entry by its two console words.
    bool holds(int32_t lo, int32_t hi) const {
        return (x_ >= (lo >> 16) - 2) & (x_ <= (hi >> 16) + 2) & (z_ >= static_cast<int16_t>(lo) - 2) &
               (z_ <= static_cast<int16_t>(hi) + 2);
    }

#if defined(__SSE2__)
    // Two entries' host words in one register: a lane is all ones where a
    // minimum exceeds the point plus 2 or a maximum falls below the point
    // minus 2, so an entry passes when its four lanes are zero.
    __m128i fails(__m128i two_entries) const {
        return _mm_or_si128(_mm_cmpgt_epi16(two_entries, above_), _mm_cmpgt_epi16(below_, two_entries));
    }
#endif

private:
    int32_t x_, z_;
#if defined(__SSE2__)
    __m128i above_, below_;
#endif
};

} // namespace game::collision_kit
