// ROM patches come from mods: any patch applies to an image or is refused,
// and a refusal leaves the image as it was. Input: the source's length (one
// byte), the source, then the patch without its three checksums. The source
// and patch checksums are made right, so the fuzzer reaches the actions; the
// target checksum is 0, so only a target whose CRC-32 is 0 may apply.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <zlib.h>

#include "recomp/mods/bps.h"

namespace {

uint32_t crc(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

void append_word(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> sealed(std::vector<uint8_t> body, uint32_t source_crc, uint32_t target_crc) {
    append_word(body, source_crc);
    append_word(body, target_crc);
    append_word(body, crc(body));
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t source_size = std::min<size_t>(data[0], size - 1);
    const std::vector<uint8_t> source(data + 1, data + 1 + source_size);
    const std::vector<uint8_t> body(data + 1 + source_size, data + size);
    using recomp::mods::BpsResult;

    std::vector<uint8_t> output{0xEE};
    const std::vector<uint8_t> patch = sealed(body, crc(source), 0);
    const BpsResult result = recomp::mods::apply_bps_patch(source, patch, output);
    if (result != BpsResult::Applied && output != std::vector<uint8_t>{0xEE}) std::abort();
    if (result == BpsResult::Applied && crc(output) != 0) std::abort();

    // Raw input as a whole patch: its checksums are whatever the bytes hold.
    std::vector<uint8_t> raw_output{0xEE};
    const std::vector<uint8_t> raw(data, data + size);
    if (recomp::mods::apply_bps_patch(source, raw, raw_output) != BpsResult::Applied &&
        raw_output != std::vector<uint8_t>{0xEE}) {
        std::abort();
    }
    return 0;
}
