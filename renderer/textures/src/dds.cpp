/*
 * Decodes the header of a DDS file into a DDSDescriptor, and from that tells which render format
 * and dimension the image needs and where each mip and slice lies in its data. Whatever way the
 * header states its pixel format, as a DXGI number, a FourCC or channel masks, it is first reduced
 * to one DXGI number, which formatRanges then turns into a kit format, a bit count and a block
 * size. Sizes are summed in bits and offsets count from the end of the header. The tables are
 * constant and nothing else is shared, so decodeDDSHeader only has to run before the functions
 * that take its descriptor.
 */
#include "prism/dds.h"

#include <algorithm>
#include <limits>

namespace Prism {
namespace {

using rhi::RenderFormat;

// Both ends are inclusive. A number's kit format is kitFirst plus its distance from first: 71 lies
// in 70 to 72, so it is the format one after BC1_TYPELESS. The ranges do not overlap, so at most
// one row matches a number.
struct FormatRange {
    uint32_t first, last;
    RenderFormat kitFirst; // UNKNOWN: no kit format for the range
    // Bits of one whole block; for a 1 by 1 block that is one texel. Format 71 has 64 bits for 4
    // by 4 texels, format 107 has 32 bits for two texels side by side.
    uint32_t bits;
    uint32_t blockWidth, blockHeight;
};

// Consecutive DXGI numbers whose kit formats are consecutive too.
constexpr FormatRange formatRanges[] = {
    {1, 4, RenderFormat::R32G32B32A32_TYPELESS, 128, 1, 1},
    {5, 8, RenderFormat::R32G32B32_TYPELESS, 96, 1, 1},
    {9, 14, RenderFormat::R16G16B16A16_TYPELESS, 64, 1, 1},
    {15, 18, RenderFormat::R32G32_TYPELESS, 64, 1, 1},
    {24, 24, RenderFormat::UNKNOWN, 32, 1, 1}, // R10G10B10A2_UNORM
    {27, 28, RenderFormat::R8G8B8A8_TYPELESS, 32, 1, 1},
    {29, 29, RenderFormat::UNKNOWN, 32, 1, 1}, // R8G8B8A8_UNORM_SRGB
    {30, 32, RenderFormat::R8G8B8A8_UINT, 32, 1, 1},
    {33, 38, RenderFormat::R16G16_TYPELESS, 32, 1, 1},
    {39, 40, RenderFormat::R32_TYPELESS, 32, 1, 1},
    {41, 43, RenderFormat::R32_FLOAT, 32, 1, 1},
    {48, 52, RenderFormat::R8G8_TYPELESS, 16, 1, 1},
    {53, 54, RenderFormat::R16_TYPELESS, 16, 1, 1},
    {55, 55, RenderFormat::D16_UNORM, 16, 1, 1},
    {56, 59, RenderFormat::R16_UNORM, 16, 1, 1},
    {60, 64, RenderFormat::R8_TYPELESS, 8, 1, 1},
    {65, 65, RenderFormat::UNKNOWN, 8, 1, 1},  // A8_UNORM
    {68, 69, RenderFormat::UNKNOWN, 32, 2, 1}, // R8G8_B8G8, G8R8_G8B8: pairs of texels
    {70, 72, RenderFormat::BC1_TYPELESS, 64, 4, 4},
    {73, 75, RenderFormat::BC2_TYPELESS, 128, 4, 4},
    {76, 78, RenderFormat::BC3_TYPELESS, 128, 4, 4},
    {79, 81, RenderFormat::BC4_TYPELESS, 64, 4, 4},
    {82, 84, RenderFormat::BC5_TYPELESS, 128, 4, 4},
    {85, 86, RenderFormat::UNKNOWN, 16, 1, 1}, // B5G6R5, B5G5R5A1
    {87, 87, RenderFormat::B8G8R8A8_UNORM, 32, 1, 1},
    {88, 88, RenderFormat::UNKNOWN, 32, 1, 1}, // B8G8R8X8
    {94, 96, RenderFormat::BC6H_TYPELESS, 128, 4, 4},
    {97, 99, RenderFormat::BC7_TYPELESS, 128, 4, 4},
    {107, 107, RenderFormat::UNKNOWN, 32, 2, 1}, // YUY2
    {115, 115, RenderFormat::UNKNOWN, 16, 1, 1}, // B4G4R4A4
};

// Null for a number in no range, such as the 0 that legacyFormat returns when nothing matches;
// each caller has its own answer for that.
const FormatRange* rangeOf(uint32_t dxgiFormat) {
    for (const FormatRange& range : formatRanges) {
        if (dxgiFormat >= range.first && dxgiFormat <= range.last) return &range;
    }
    return nullptr;
}

// The first character goes to the lowest byte, the order in which le32 reads the field: "DXT1"
// becomes 0x31545844. The parameter type admits four characters and the terminator, so a literal
// of another length does not compile.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Pairs of field value and DXGI number. The plain numbers cannot clash with the character codes,
// whose upper bytes are not zero.
constexpr uint32_t fourCCFormats[][2] = {
    {fourCC("DXT1"), 71}, {fourCC("DXT2"), 74}, {fourCC("DXT3"), 74}, {fourCC("DXT4"), 77},
    {fourCC("DXT5"), 77}, {fourCC("ATI1"), 80}, {fourCC("BC4U"), 80}, {fourCC("BC4S"), 81},
    {fourCC("ATI2"), 83}, {fourCC("BC5U"), 83}, {fourCC("BC5S"), 84}, {fourCC("RGBG"), 68},
    {fourCC("GRGB"), 69}, {fourCC("YUY2"), 107},
    // Direct3D 9 format numbers written in the FourCC field.
    {23, 85}, {25, 86}, {26, 115}, {28, 61}, {31, 24}, {36, 11}, {110, 13},
    {111, 54}, {112, 34}, {113, 10}, {114, 41}, {115, 16}, {116, 2},
};

constexpr uint32_t pfFourCC = 0x4, pfRGB = 0x40, pfLuminance = 0x20000, pfAlpha = 0x2, pfBumpDuDv = 0x80000;

// Masks a rule compares: red, green, blue, alpha.
enum : uint8_t { testR = 1, testG = 2, testB = 4, testA = 8, testRGB = 7, testAll = 15 };

// A rule matches when the flag and the bit count are equal and each tested mask is identical. Bit
// c of tested stands for masks[c]; with tested at 0, as in the pfAlpha rule, the masks are
// ignored.
struct MaskRule {
    uint32_t flag, bitCount;
    uint32_t masks[4];
    uint8_t tested;
    uint32_t format;
};

// Within the group of the first pixel-format flag set, the first rule that
// matches gives the format.
constexpr MaskRule maskRules[] = {
    {pfRGB, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, testAll, 86},
    {pfRGB, 16, {0xF800, 0x7E0, 0x1F, 0}, testAll, 85},
    {pfRGB, 16, {0xF00, 0xF0, 0xF, 0xF000}, testAll, 115},
    {pfRGB, 24, {0xFF0000, 0xFF00, 0xFF, 0}, testRGB, 88},
    {pfRGB, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, testAll, 28},
    {pfRGB, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, testAll, 87},
    {pfRGB, 32, {0xFF0000, 0xFF00, 0xFF, 0}, testAll, 88},
    {pfRGB, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, testAll, 24},
    {pfRGB, 32, {0xFFFF, 0xFFFF0000, 0, 0}, testAll, 35},
    {pfRGB, 32, {0xFFFFFFFF, 0, 0, 0}, testAll, 41},
    {pfLuminance, 8, {0xFF, 0, 0, 0}, testAll, 61},
    {pfLuminance, 16, {0xFFFF, 0, 0, 0}, testAll, 56},
    {pfLuminance, 8, {0xFF, 0, 0, 0xFF00}, testAll, 49},
    {pfLuminance, 16, {0xFF, 0, 0, 0xFF00}, testAll, 49},
    {pfAlpha, 8, {0, 0, 0, 0}, 0, 65},
    {pfBumpDuDv, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, testAll, 31},
    {pfBumpDuDv, 32, {0xFFFF, 0xFFFF0000, 0, 0}, testAll, 37},
    {pfBumpDuDv, 16, {0xFF, 0xFF00, 0, 0}, testAll, 51},
};

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters. The
// last byte is widened first because a value from 0x80 up, shifted by 24 as an int, would reach
// the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Gives the DXGI number for a header without the DX10 extension, or 0 if none fits. Offsets count
// from the start of the file, magic included, and the caller must have checked that 108 bytes are
// there.
uint32_t legacyFormat(const uint8_t* header) {
    const uint32_t flags = le32(header + 80), code = le32(header + 84), bitCount = le32(header + 88);
    const uint32_t masks[4] = {le32(header + 92), le32(header + 96), le32(header + 100), le32(header + 104)};
    // With this flag the code alone decides: an unlisted one gives 0 and the masks are not tried.
    if (flags & pfFourCC) {
        for (const auto& [fourcc, format] : fourCCFormats) {
            if (fourcc == code) return format;
        }
        return 0;
    }
    uint32_t group = 0;
    // The order settles headers with several flags. Flags of 0x42 hold pfRGB and pfAlpha, and
    // pfRGB must win, or the alpha rule, which compares no masks, could take an 8-bit colour
    // image. With none set, group stays 0 and no rule matches.
    for (uint32_t flag : {pfRGB, pfLuminance, pfAlpha, pfBumpDuDv}) {
        if (flags & flag) {
            group = flag;
            break;
        }
    }
    for (const MaskRule& rule : maskRules) {
        if (rule.flag != group || rule.bitCount != bitCount) continue;
        bool match = true;
        for (int c = 0; c < 4; c++) {
            // With 32 bits, masks 0xFF0000, 0xFF00, 0xFF and an alpha mask of 0, the rule for 87
            // fails on alpha alone and the next one gives 88.
            if ((rule.tested >> c & 1) && masks[c] != rule.masks[c]) match = false;
        }
        if (match) return rule.format;
    }
    return 0;
}

uint32_t orOne(uint32_t v) { return v == 0 ? 1 : v; }

// max(v >> level, 1), for any level.
uint64_t levelExtent(uint32_t v, uint64_t level) { return level >= 32 ? 1 : std::max<uint32_t>(v >> level, 1); }

// Sizes in bits saturate: a header may claim extents no file can hold.
constexpr uint64_t saturated = std::numeric_limits<uint64_t>::max();
// A saturated operand stays saturated unless the other factor is 0, which still gives 0.
uint64_t mul(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? saturated : r;
}
uint64_t add(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? saturated : r;
}

// Bits of one level of one slice (all depth slices for a volume).
uint64_t levelBits(const DDSDescriptor& d, uint64_t level, bool wholeVolume) {
    // Extents round up to whole blocks. A 10 by 10 image in 4 by 4 blocks of 64 bits has 3 columns
    // and 3 rows, so 576 bits; its level 2, 2 by 2 texels, still takes one full block.
    const uint64_t bw = orOne(d.blockWidth), bh = orOne(d.blockHeight);
    const uint64_t columns = (levelExtent(d.width, level) + bw - 1) / bw;
    const uint64_t rows = (levelExtent(d.height, level) + bh - 1) / bh;
    const uint64_t bits = mul(mul(columns, rows), d.bitsPerPixelOrBlock);
    return wholeVolume ? mul(bits, levelExtent(d.depth, level)) : bits;
}

// Bits of the first `count` levels; every level from 32 on is one block.
uint64_t levelsBits(const DDSDescriptor& d, uint64_t count, bool wholeVolume) {
    uint64_t total = 0;
    for (uint64_t level = 0; level < std::min<uint64_t>(count, 32); level++) {
        total = add(total, levelBits(d, level, wholeVolume));
    }
    // Multiplied, not looped, since the header's level count can be any 32-bit number.
    if (count > 32) total = add(total, mul(count - 32, levelBits(d, 32, wholeVolume)));
    return total;
}

} // namespace

// Returns true when the header is refused and false when it was decoded. A refusal for a short
// file or a wrong magic leaves d untouched; a later one leaves it partly filled. An unknown format
// is not refused here.
bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& d) {
    constexpr uint32_t magic = 0x20534444; // "DDS "
    constexpr uint32_t headerDepth = 0x800000, capsVolume = 0x200000, capsCubemap = 0x200, capsAllFaces = 0xFE00;
    // The magic and the base header take 128 bytes, which covers each fixed offset read below
    // outside the DX10 branch. The size must be tested first.
    if (size < 128 || le32(bytes) != magic) return true;
    // Fields that the branches below do not set keep their defaults instead of values from an
    // earlier decode.
    d = DDSDescriptor();
    d.height = orOne(le32(bytes + 12));
    d.width = orOne(le32(bytes + 16));
    d.depth = orOne(le32(bytes + 24));
    d.mipCount = orOne(le32(bytes + 28));
    const bool dx10 = (le32(bytes + 80) & pfFourCC) && le32(bytes + 84) == fourCC("DX10");
    if (dx10) {
        // The DX10 extension adds 20 bytes after the first 128.
        if (size < 148) return true;
        d.format = le32(bytes + 128);
        d.arraySize = le32(bytes + 140);
        switch (le32(bytes + 132)) {
            case 2: d.depth = 1; d.type = DDSTextureType::Texture1D; break;
            case 3:
                d.depth = 1;
                d.type = (le32(bytes + 136) & 0x4) ? DDSTextureType::Cubemap : DDSTextureType::Texture2D;
                break;
            case 4: d.arraySize = 1; d.type = DDSTextureType::Texture3D; break;
            default: break;
        }
        d.headerSize = 148;
    } else {
        d.format = legacyFormat(bytes);
        const uint32_t caps2 = le32(bytes + 112);
        // The volume test comes first, so a header that carries both marks is read as a volume.
        if ((le32(bytes + 8) & headerDepth) || (caps2 & capsVolume)) {
            d.type = DDSTextureType::Texture3D;
        } else if (caps2 & capsCubemap) {
            // The mask covers the cubemap bit and the six face bits, so a cubemap with only some
            // faces, such as 0x600, is refused.
            if ((caps2 & capsAllFaces) != capsAllFaces) return true;
            d.type = DDSTextureType::Cubemap;
            d.depth = 1;
        }
    }
    d.bitsPerPixelOrBlock = ddsBitsPerPixelOrBlock(d.format);
    ddsBlockSize(d.format, d.blockWidth, d.blockHeight);
    return false;
}

// Also UNKNOWN for numbers whose size is known but which have no kit counterpart, such as 88. The
// addition relies on the kit's enumerators following the DXGI order within a range: 77 gives the
// one after BC3_TYPELESS.
rhi::RenderFormat toRenderFormat(uint32_t dxgiFormat) {
    const FormatRange* range = rangeOf(dxgiFormat);
    if (range == nullptr || range->kitFirst == RenderFormat::UNKNOWN) return RenderFormat::UNKNOWN;
    return RenderFormat(uint32_t(range->kitFirst) + (dxgiFormat - range->first));
}

rhi::RenderTextureDimension toRenderDimension(DDSTextureType type) {
    switch (type) {
        case DDSTextureType::Texture1D: return rhi::RenderTextureDimension::TEXTURE_1D;
        case DDSTextureType::Texture2D: return rhi::RenderTextureDimension::TEXTURE_2D;
        case DDSTextureType::Texture3D: return rhi::RenderTextureDimension::TEXTURE_3D;
        // Cubemaps end here too, so planDDSStaging refuses them.
        default: return rhi::RenderTextureDimension::UNKNOWN;
    }
}

uint32_t ddsBitsPerPixelOrBlock(uint32_t dxgiFormat) {
    const FormatRange* range = rangeOf(dxgiFormat);
    return range ? range->bits : 0;
}

// An unknown format gets 1 by 1 blocks, never 0, as block sizes are used as divisors.
void ddsBlockSize(uint32_t dxgiFormat, uint32_t& blockWidth, uint32_t& blockHeight) {
    const FormatRange* range = rangeOf(dxgiFormat);
    blockWidth = range ? range->blockWidth : 1;
    blockHeight = range ? range->blockHeight : 1;
}

// Bytes of one row of blocks, without padding. A width of 10 in 4-wide blocks of 64 bits gives 3
// blocks, so 24 bytes; at mip 2 the width is 2 and the row is one block of 8 bytes.
uint64_t ddsRowPitch(uint32_t width, uint32_t bitsPerPixelOrBlock, uint32_t blockWidth, uint32_t mip) {
    const uint64_t bw = orOne(blockWidth);
    return ((levelExtent(width, mip) + bw - 1) / bw * bitsPerPixelOrBlock + 7) / 8;
}

uint64_t ddsRowPitch(const DDSDescriptor& d, uint32_t mip) {
    return ddsRowPitch(d.width, d.bitsPerPixelOrBlock, d.blockWidth, mip);
}

// A volume stores all depth slices of a mip before the next mip; other types store the full mip
// chain of one slice before the next slice. For 8 by 8 texels in 4 by 4 blocks of 64 bits with 4
// mips, a chain is 256 + 64 + 64 + 64 = 448 bits, so mip 1 of slice 1 starts at 448 + 256 = 704
// bits, byte 88.
uint64_t ddsSubresourceOffset(const DDSDescriptor& d, uint32_t mip, uint32_t slice) {
    uint64_t bits;
    if (d.type == DDSTextureType::Texture3D) {
        bits = add(levelsBits(d, mip, true), mul(levelBits(d, mip, false), slice));
    } else {
        bits = add(mul(slice, levelsBits(d, d.mipCount, false)), levelsBits(d, mip, false));
    }
    // The saturated value is passed on undivided: an eighth of it would look like a real offset,
    // while the full value exceeds the size of any file.
    return bits == saturated ? saturated : bits / 8;
}

} // namespace Prism
