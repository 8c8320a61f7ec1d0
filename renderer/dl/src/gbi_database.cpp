// Microcode detection: growing prefixes of the text and the data segment
// are hashed once each, the matching rows of both tables are intersected, and
// the family's record is set up on its first detection.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <xxhash.h>

#include "gbi_tables.h"
#include "prism/dl/rsp.h"

namespace Prism {
namespace {

using GBISetup = void (*)(GBI& gbi);

// Family set-ups by GBIUCode; families without one get the RDP commands only.
constexpr GBISetup familySetups[GBIUCodeCount] = {
    nullptr,
    nullptr,
    GBIDatabase::setupF3D,
    GBIDatabase::setupF3DTri4,
    GBIDatabase::setupF3DColorTable,
    GBIDatabase::setupF3DIndex5,
    GBIDatabase::setupF3DEX,
    GBIDatabase::setupF3DEX2,
    GBIDatabase::setupF3DZEX2,
    GBIDatabase::setupS2DEX,
    GBIDatabase::setupS2DEX2,
    GBIDatabase::setupL3DEX2,
    GBIDatabase::setupF3DEXGame,
};

// Indexed by GBIUCode like familySetups, so a new family needs its entry at the same position in
// both arrays.
const char* const ucodeNames[GBIUCodeCount] = {"None",   "RDP",    "F3D",    "F3DTri4", "F3DColorTable",
                                               "F3DIndex5", "F3DEX", "F3DEX2", "F3DZEX2", "S2DEX",
                                               "S2DEX2", "L3DEX2", "F3DEXGame"};

// The row of `table` (sorted by size) whose hash matches the segment's prefix
// of its size; the largest such row wins. Prefixes reaching past console
// memory are not hashed.
const GBISegmentHash* matchSegment(const std::vector<GBISegmentHash>& table, const uint8_t* rdram, uint32_t rdramSize,
                                   uint32_t address) {
    XXH3_state_t* hashState = XXH3_createState();
    XXH3_64bits_reset(hashState);
    // An address outside memory leaves nothing available, so the first row with a size ends the
    // loop and no match is returned.
    const uint64_t available = address < rdramSize ? uint64_t(rdramSize) - address : 0;
    uint32_t hashed = 0;
    uint64_t digest = 0;
    const GBISegmentHash* chosen = nullptr;
    for (const GBISegmentHash& row : table) {
        // The rows are sorted by size, so no later row can fit either.
        if (row.size > available) break;
        // Only the bytes beyond the last prefix are fed in, and taking a digest leaves the state
        // usable for more. With rows of 0x1390, 0x1390 and 0x1400 bytes, the second reuses the
        // digest of the first and the third adds 0x70 bytes.
        if (row.size > hashed) {
            XXH3_64bits_update(hashState, rdram + address + hashed, row.size - hashed);
            digest = XXH3_64bits_digest(hashState);
            hashed = row.size;
        }
        // The search goes on after a match, so a later row, of the same size or larger, replaces
        // it.
        if (digest == row.hash) chosen = &row;
        // A placeholder row prints the digest found at its size, which can then be entered as the
        // row's real hash.
        if (row.hash == GBIDatabase::PlaceholderHash) {
            std::printf("[prism] HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(digest), hashed);
        }
    }
    XXH3_freeState(hashState);
    return chosen;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

const char* gbiUCodeName(GBIUCode ucode) {
    const uint32_t index = uint32_t(ucode);
    return index < GBIUCodeCount ? ucodeNames[index] : "Unknown";
}

GBIDatabase::GBIDatabase() {
    buildExtendedTable();
    gbiHashTables(); // sorted once per process, before the first detection
}

// Returns null when no version fits, so the caller has to check. The record returned belongs to
// this database and is shared by all versions of a family: a later detection may change the flags
// seen through an earlier pointer.
GBI* GBIDatabase::detect(const uint8_t* rdram, uint32_t rdramSize, uint32_t text, uint32_t data) {
    const GBIVersion* version = nullptr;
    {
        GBIHashTables& tables = gbiHashTables();
        // Held until the versions have been compared, because both rows point into vectors that
        // addTextHash and addDataHash may reallocate and sort.
        std::lock_guard lock(tables.mutex);
        const GBISegmentHash* textRow = matchSegment(tables.text, rdram, rdramSize, text);
        const GBISegmentHash* dataRow = matchSegment(tables.data, rdram, rdramSize, data);
        if (textRow == nullptr || dataRow == nullptr) {
            std::fputs("[prism] The cartridge's graphics code is none this program knows: nothing of the game can be "
                       "drawn.\n",
                       stdout);
            detectName(rdram, rdramSize, data);
            return nullptr;
        }
        // One text can belong to several versions, and the data decides between them. The known
        // 0x1400-byte text row lists three, but the 0x800-byte data row lists only the SDK 2.0F
        // one, so that is chosen. Comparing pointers is enough because findVersion hands out
        // entries of a single table.
        for (const GBIVersion* candidate : textRow->versions) {
            for (const GBIVersion* shared : dataRow->versions) {
                if (candidate == shared) version = candidate;
            }
        }
    }
    if (version == nullptr) {
        std::fputs("[prism] The cartridge's graphics code is none this program knows (its code and its data belong "
                   "to different versions): nothing of the game can be drawn.\n",
                   stdout);
        return nullptr;
    }
    GBI& gbi = gbis[size_t(version->ucode)];
    // The ucode field also tells whether the record has been built. The common set-up comes first
    // so that the family's own entries can replace it.
    if (gbi.ucode == GBIUCode::None) {
        gbi.ucode = version->ucode;
        setupCommon(gbi, true);
        if (const GBISetup setup = familySetups[size_t(version->ucode)]; setup != nullptr) setup(gbi);
    }
    // These belong to the version and not to the family, so they are written on every detection,
    // even when the map is already built.
    gbi.flags = version->flags;
    gbi.pointLighting = version->pointLighting;
    return &gbi;
}

// Both ranges must lie inside rdram. The tables keep the version pointer itself, so the version
// has to outlive them, and a microcode can be detected only once both of its rows are in.
void GBIDatabase::addMicrocode(const uint8_t* rdram, uint32_t text, uint32_t textSize, uint32_t data,
                               uint32_t dataSize, const GBIVersion* version) {
    addTextHash(textSize, XXH3_64bits(rdram + text, textSize), {version});
    addDataHash(dataSize, XXH3_64bits(rdram + data, dataSize), {version});
}

GBI* GBIDatabase::rdpCommandTable() {
    GBI& gbi = gbis[size_t(GBIUCode::RDP)];
    if (gbi.ucode == GBIUCode::None) {
        gbi.ucode = GBIUCode::RDP;
        setupCommon(gbi, false);
    }
    return &gbi;
}

// Only prints hints for a microcode that was not recognised; it changes nothing in the database.
void GBIDatabase::detectName(const uint8_t* rdram, uint32_t rdramSize, uint32_t data) {
    constexpr uint32_t SearchBytes = 2048;
    if (data >= rdramSize) return;
    const uint32_t length = std::min(SearchBytes, rdramSize - data);
    char buffer[SearchBytes];
    for (uint32_t j = 0; j < length; j++) {
        // Console memory is held with the bytes of each 32-bit word reversed, so text is read at
        // the address with its low two bits flipped: 0 reads byte 3, 1 reads byte 2.
        const uint32_t at = (data + j) ^ 3;
        buffer[j] = at < rdramSize ? char(rdram[at]) : 0;
    }
    const std::string_view text(buffer, length);
    const size_t start = text.find("RSP");
    if (start == std::string_view::npos) return;
    size_t stop = start;
    while (stop < length && uint8_t(buffer[stop]) > 10) stop++;
    const std::string_view name = text.substr(start, stop - start);
    std::printf("[prism] Detected name in data: %.*s\n", int(name.size()), name.data());

    // Sizes the microcode's data records about itself, read only inside memory.
    auto half = [&](uint32_t offset) -> uint32_t {
        // Halves are swapped within a word too: offset 0x414 from an aligned start is read at
        // 0x416. An offset outside memory reads as 0.
        const uint32_t at = (data + offset) ^ 2;
        return uint64_t(at) + 2 <= rdramSize ? uint32_t(rdram[at] | (rdram[at + 1] << 8)) : 0;
    };
    auto word = [&](uint32_t offset) -> uint32_t {
        uint32_t value = 0;
        // A whole aligned word needs no address change, since its bytes are already in
        // little-endian order.
        if (uint64_t(data) + offset + 4 <= rdramSize) std::memcpy(&value, rdram + data + offset, 4);
        return value;
    };
    if (name.size() >= 5 && contains(name, "F3DEX") && contains(name, "2.")) {
        std::printf("[prism] Detected text size is 0x%X\n", word(0x410) + half(0x414) + 1);
        std::printf("[prism] Estimated data size is 0x%X\n", half(0x380));
    }
    if (name.size() >= 5 && contains(name, "S2DEX") && contains(name, "2.")) {
        std::printf("[prism] Detected text size is 0x%X\n", word(0x31C) + half(0x320) + 1);
    }
}

// The table is one static array for the whole process, so a handler entered through one database
// is seen by all. Its entries start as null.
std::array<GBIHandler, GBIDatabase::ExtendedOpCount>& GBIDatabase::extendedTable() {
    static std::array<GBIHandler, ExtendedOpCount> table{};
    return table;
}

// The low 24 bits of w0 choose the extended command; numbers beyond the table and empty entries
// are passed over.
void GBIDatabase::extendedHandler(State& state, const DisplayList*& cursor) {
    const uint32_t n = cursor->w0 & 0xFFFFFF;
    if (n >= ExtendedOpCount) return;
    if (const GBIHandler handler = extendedTable()[n]; handler != nullptr) handler(state, cursor);
}

GBIHandler GBIDatabase::extendedHandlerTable() { return &GBIDatabase::extendedHandler; }

// Has to be called again after a detection changes the record's flags, since the values are
// gathered only at this moment.
void RSP::setGBI(GBI& gbi) {
    RSPMicrocodeValues values;
    values.noNearClipping = gbi.flags.noN != 0;
    values.pointLighting = gbi.pointLighting != 0;
    // An id the family lacks reads as 0 and is added with that value.
    values.cullBothMask = gbi.constants[G_CULL_BOTH];
    values.cullFrontValue = gbi.constants[G_CULL_FRONT];
    values.projectionFlag = gbi.constants[G_MTX_PROJECTION];
    values.loadFlag = gbi.constants[G_MTX_LOAD];
    values.pushFlag = gbi.constants[G_MTX_PUSH];
    values.drawCallConstant = gbi.constants[G_SHADING_SMOOTH];
    setMicrocodeValues(values);
}

} // namespace Prism
