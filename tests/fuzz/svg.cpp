// Icons and pictures come from mods: any text is a picture or a refusal with
// a reason, and a picture rasterises within its image.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uidoc/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto picture = uidoc::parse_svg(text, &error);
    if (!picture) {
        if (error.empty()) std::abort();
        return 0;
    }
    const uidoc::Image image = uidoc::rasterise_svg(*picture, 24, 16, {10, 20, 30, 255});
    if (image.width != 24 || image.height != 16 || image.pixels.size() != 24u * 16u * 4u) std::abort();
    return 0;
}
