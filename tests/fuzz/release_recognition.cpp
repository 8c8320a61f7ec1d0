// The player's dump examined as the release: whatever the file holds, the
// examination says yes or no and reads nothing outside it. The inputs are
// edits to a made-up release laid out as the real one, so that they reach
// its chunk table, its compressed code, the header word that names the
// packed data and the routine ends:
//   one byte: the image loses that many 4 KiB blocks at its end;
//   then edits: a region byte (0 the chunk table, 1-3 a chunk's start, 4 the
//   overlay's code, 5 the header word at 0x42450, 6 the boot section, 7
//   the asset tree's root directory, anything else the whole image in
//   32-byte steps), a two-byte offset
//   (little-endian), a length byte and that many bytes.
#include <cstdint>
#include <vector>

#include "host/release_recognition.h"
#include "image_edits.h"
#include "synthetic_release.h"

namespace {

namespace layout = fennik::release_layout;

// A few routines in each code section, as the game's tables would list them.
const std::vector<fennik::RoutineExtent> routines = {
    {0x10001000, 0x40}, {0x10001040, 0x88}, {0x100010C8, 0x20},
    {0x15000000, 0x100}, {0x15000100, 0x2C}, {0x1500A000, 0x60},
    {0x16000000, 0x28}, {0x16000028, 0x30}, {0x16001000, 0x1CC},
};

const test::SyntheticRelease& release() {
    static const test::SyntheticRelease r = test::make_synthetic_release(test::release_shape(routines));
    return r;
}

uint64_t region_base(uint8_t region, uint16_t offset) {
    if (const auto base = fuzz::release_region(release().chunk_starts, region, offset)) return *base;
    if (region == 5) return layout::chunk_base + (offset & 3);
    if (region == 6) return layout::boot_code_rom + offset;
    if (region == 7) return layout::asset_root + offset % 64;
    return uint64_t{offset} * 32;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> image = fuzz::edited_image(release().image, data, size, region_base);
    fennik::recognise_release(image, routines);
    return 0;
}
