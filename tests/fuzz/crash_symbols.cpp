// The crash report names a frame from the file of the object it lies in,
// which another program may have cut, rewritten or never made well: whatever
// its bytes, the search reads nothing outside them, and a name it gives is
// bytes of the file, cut to its room. The input's last 8 bytes also name an
// address to look up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "../../platform/src/crash_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace symbols = platform::crash_symbols;
    // A copy of exactly the input's size, so a read past it is caught.
    const std::vector<uint8_t> image(data, data + size);
    uint64_t named = 0;
    if (size >= sizeof named) std::memcpy(&named, data + size - sizeof named, sizeof named);
    for (const uint64_t address : {uint64_t{0x1000}, named}) {
        symbols::FrameSymbol symbol;
        if (!symbols::find_in_image(image, address, symbol)) continue;
        if (symbol.name == nullptr || symbol.name_size >= symbols::max_found_name_size) std::abort();
        const auto* name = reinterpret_cast<const uint8_t*>(symbol.name);
        if (std::search(image.begin(), image.end(), name, name + symbol.name_size) == image.end()) std::abort();
    }
    return 0;
}
