// The player's save-state files come from disk and may be damaged or
// crafted: any bytes are taken whole or refused with a message, and what is
// taken lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "host/hooks/save_states.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is caught.
    const std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> image;
    std::string version;
    std::string error;
    if (fennik::savestate_parse(file, "fuzz.state", image, version, error)) {
        if (28 + version.size() + image.size() > size) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
