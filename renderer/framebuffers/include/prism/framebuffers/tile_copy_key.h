#pragma once
#include <cstdint>

namespace Prism {

// The rectangle a texture load read from a framebuffer; hashed as its 32
// raw bytes (the spare bytes stay zero).
struct TileCopyKey {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint8_t spare[2] = {};
    uint32_t left = 0, top = 0, right = 0, bottom = 0; // console pixels, right and bottom exclusive
    uint32_t lineWidth = 0;
    uint32_t ditherPattern = 0;

    uint64_t hash() const;
    bool isValid() const { return left < right && top < bottom; }
};
static_assert(sizeof(TileCopyKey) == 32);

} // namespace Prism
