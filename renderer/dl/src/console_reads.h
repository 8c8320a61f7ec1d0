#pragma once
// Console values in the host's view of console memory: 32-bit words are in
// host order, so a big-endian halfword at address a lies at a ^ 2 and a
// byte at a ^ 3.
#include <cstdint>
#include <cstring>

namespace Prism {

inline int16_t consoleHalf(const uint8_t* rdram, uint32_t address) {
    uint16_t v;
    std::memcpy(&v, rdram + (address ^ 2), sizeof v);
    return int16_t(v);
}
inline uint8_t consoleByte(const uint8_t* rdram, uint32_t address) { return rdram[address ^ 3]; }
inline uint32_t consoleWord(const uint8_t* rdram, uint32_t address) {
    uint32_t v;
    std::memcpy(&v, rdram + address, sizeof v);
    return v;
}

} // namespace Prism
