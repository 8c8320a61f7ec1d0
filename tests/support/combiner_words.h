#pragma once
// The colour combiner's set-combine words from the raw selectors of its two
// cycles, laid out as the console's command carries them.
#include <cstdint>

namespace test {

// One combiner cycle's raw selectors; the defaults select zero everywhere.
struct CombinerCycle {
    uint32_t a = 15, b = 15, c = 31, d = 7;
    uint32_t aa = 7, ab = 7, ac = 7, ad = 7;
};

// The command's first word (its selectors) in the low half, the second in
// the high half, as Prism::RDP::setCombine takes them.
inline uint64_t combineWord(const CombinerCycle& c0, const CombinerCycle& c1) {
    const uint32_t w0 = (c0.a << 20) | (c0.c << 15) | (c0.aa << 12) | (c0.ac << 9) | (c1.a << 5) | c1.c;
    const uint32_t w1 = (c0.b << 28) | (c1.b << 24) | (c1.aa << 21) | (c1.ac << 18) | (c0.d << 15) | (c0.ab << 12) |
                        (c0.ad << 9) | (c1.d << 6) | (c1.ab << 3) | c1.ad;
    return (uint64_t(w1) << 32) | w0;
}

} // namespace test
