/*
 * Parses a low-mip cache, a run of records that each hold a header, a table of mip sizes, a table
 * of row pitches, a path and then the mips' bytes. Every length is compared with the bytes left
 * before it is used, and planLevel checks each mip's layout for the copy to the GPU. Records of
 * paths already known are walked through but not returned.
 */
#include "prism/low_mip_cache_file.h"

#include <algorithm>
#include <cstring>

#include "prism/dds.h"

namespace Prism {
namespace {

constexpr uint32_t recordMagic = 0x434D4F4C; // "LOMC"
constexpr size_t headerSize = 28;
constexpr uint32_t largestSide = 16384;

uint32_t readWord(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Checks one level's footprint against its stated bytes: the copy then
// reads nothing outside the mip.
bool planLevel(LowMipCacheLevel& level, uint32_t mipSize, uint32_t rowPitch, uint32_t texelBytes, bool blocks) {
    const uint32_t block = blocks ? 4 : 1;
    const uint64_t rows = ceilDiv(level.height, block);
    // For block formats texelBytes is the size of a block. A width of 10 in blocks of 8 bytes
    // makes 3 blocks, so 24 bytes.
    const uint64_t rowBytes = ceilDiv(level.width, block) * texelBytes;
    const uint64_t rowUnits = ceilDiv(rowPitch, texelBytes);
    // The last row needs only its own bytes, not the padding: 3 rows of 24 bytes at a pitch of 32
    // need 2 * 32 + 24 = 88.
    if (rowPitch < rowBytes || rowPitch % texelBytes != 0 || (rows - 1) * rowPitch + rowBytes > mipSize) return false;
    level.size = mipSize;
    // The copy wants the pitch in texels: 32 bytes are 4 blocks of 8 bytes, so 16 texels.
    level.rowWidth = uint32_t(rowUnits * block);
    return true;
}

} // namespace

// False means a malformed file, and records may then already hold the ones before the fault. An
// empty file gives true and no records.
bool parseLowMipCache(const uint8_t* bytes, size_t byteCount, const std::function<bool(const std::string&)>& known,
                      std::vector<LowMipCacheRecord>& records) {
    uint64_t offset = 0;
    while (offset < byteCount) {
        if (byteCount - offset < headerSize) return false;
        const uint8_t* header = bytes + offset;
        const uint32_t version = readWord(header + 4);
        if (readWord(header) != recordMagic || version > lowMipCacheVersion) return false;
        LowMipCacheRecord record;
        record.width = readWord(header + 8);
        record.height = readWord(header + 12);
        const uint32_t dxgiFormat = readWord(header + 16);
        const uint32_t mipCount = readWord(header + 20);
        const uint32_t pathLength = readWord(header + 24);
        const uint64_t tables = uint64_t(mipCount) * 8;
        // The sum is made in 64 bits, so large counts in the header cannot wrap round and pass.
        if (byteCount - offset - headerSize < tables + pathLength) return false;
        const uint8_t* sizes = header + headerSize;
        const uint8_t* pitches = sizes + uint64_t(mipCount) * 4;
        record.path.assign(reinterpret_cast<const char*>(pitches + uint64_t(mipCount) * 4), pathLength);
        std::replace(record.path.begin(), record.path.end(), '\\', '/');
        offset += headerSize + tables + pathLength;

        // Of two records with the same path the first wins. A skipped record's mips must still be
        // stepped over below to reach the next header.
        const bool skipped = (known && known(record.path)) ||
                             std::any_of(records.begin(), records.end(),
                                         [&](const LowMipCacheRecord& r) { return r.path == record.path; });
        record.format = toRenderFormat(dxgiFormat);
        const uint32_t texelBytes = rhi::renderFormatSize(record.format);
        const bool blocks = rhi::renderFormatIsBlockCompressed(record.format);
        // The limit on mipCount also keeps the shifts by i below in range. A skipped record may
        // have any format, since none of its levels is planned.
        if (!skipped && (record.format == rhi::RenderFormat::UNKNOWN || texelBytes == 0 || record.width == 0 ||
                         record.height == 0 || record.width > largestSide || record.height > largestSide ||
                         mipCount == 0 || mipCount > mipChainLevels(record.width, record.height))) {
            return false;
        }
        for (uint32_t i = 0; i < mipCount; i++) {
            const uint32_t mipSize = readWord(sizes + i * 4);
            // Alignment counts from the start of the file and applies to mips only; the next
            // header follows the last mip directly. Rounding up can pass the end, so the next line
            // tests that before it subtracts.
            offset = ceilDiv(offset, lowMipAlignment) * lowMipAlignment;
            if (offset > byteCount || byteCount - offset < mipSize) return false;
            if (!skipped) {
                LowMipCacheLevel level;
                level.offset = offset;
                level.width = std::max(1u, record.width >> i);
                level.height = std::max(1u, record.height >> i);
                if (!planLevel(level, mipSize, readWord(pitches + i * 4), texelBytes, blocks)) return false;
                record.levels.push_back(level);
            }
            offset += mipSize;
        }
        if (!skipped) records.push_back(std::move(record));
    }
    return true;
}

} // namespace Prism
