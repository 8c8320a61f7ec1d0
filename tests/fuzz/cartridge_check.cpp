// The cartridge is the player's file: a damaged or altered image is accepted
// or refused, and the check reads nothing outside it. The inputs are edits to
// a made-up release the check accepts, so that they reach its chunk table and
// compressed code:
//   one byte: the image loses that many 4 KiB blocks at its end;
//   then edits: a region byte (0 the chunk table, 1-3 a chunk's start, 4 the
//   overlay's code, anything else the whole image in 32-byte steps), a
//   two-byte offset (little-endian), a length byte and that many bytes.
#include <cstdint>
#include <vector>

#include "host/rom_check.h"
#include "image_edits.h"
#include "synthetic_release.h"

namespace {

const test::SyntheticRelease& release() {
    static const test::SyntheticRelease r = test::make_synthetic_release();
    return r;
}

uint64_t region_base(uint8_t region, uint16_t offset) {
    return fuzz::release_region(release().chunk_starts, region, offset).value_or(uint64_t{offset} * 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> image = fuzz::edited_image(release().image, data, size, region_base);
    fennik::rom_acceptance_check(image, *release().profile);
    return 0;
}
