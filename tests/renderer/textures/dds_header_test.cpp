// DDS headers built field by field: formats, shapes, refusals, and where
// the levels of the image data lie.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "prism/dds.h"

namespace {

using namespace Prism;
using rhi::RenderFormat;

// Packs four characters with the first in the lowest byte, the order they have in a little-endian
// file: "DDS " becomes 0x20534444. The array of 5 takes the literal's null into account, so a code
// of another length does not compile. The inner cast keeps a negative char from spreading its sign
// into the higher bytes.
constexpr uint32_t code(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 | uint32_t(uint8_t(c[3])) << 24;
}

// The defaults describe a single plain 2-D image in format 28; a case overrides just what it
// tests. As the shape cases show, dimension 2 is 1-D, 3 is 2-D and 4 is 3-D.
struct Dx10 {
    uint32_t format = 28, dimension = 3, misc = 0, arraySize = 1;
};

// The cases use designated initializers, which must name fields in declaration order, so
// reordering these members breaks the tables below. The defaults give a 4 by 4 image with one
// level and no pixel format.
struct Header {
    uint32_t flags = 0, height = 4, width = 4, depth = 0, mips = 1;
    uint32_t pfFlags = 0, fourcc = 0, bitCount = 0, masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    std::optional<Dx10> dx10;

    std::vector<uint8_t> bytes() const {
        // 4 bytes of magic and a 124-byte header make 128; the extension adds 20 more. Fields that
        // are not written stay zero, and no image data follows.
        std::vector<uint8_t> out(dx10 ? 148 : 128, 0);
        // Copies the value in host byte order, so the bytes match the file format on a
        // little-endian machine.
        auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        put(0, code("DDS "));
        // The header states its own size, which leaves out the four magic bytes.
        put(4, 124);
        put(8, flags);
        put(12, height);
        put(16, width);
        put(24, depth);
        put(28, mips);
        // The pixel format block starts here and opens with its own size of 32 bytes.
        put(76, 32);
        // With the extension present, the flags and code that announce it replace whatever the
        // case put in pfFlags and fourcc.
        put(80, dx10 ? 0x4 : pfFlags);
        put(84, dx10 ? code("DX10") : fourcc);
        put(88, bitCount);
        for (int i = 0; i < 4; i++) put(92 + 4 * i, masks[i]);
        put(112, caps2);
        if (dx10) {
            put(128, dx10->format);
            put(132, dx10->dimension);
            put(136, dx10->misc);
            put(140, dx10->arraySize);
        }
        return out;
    }
};

// A truthy result from decodeDDSHeader means refusal, so it becomes nullopt and the tests can
// check success and contents through one value.
std::optional<DDSDescriptor> decode(const std::vector<uint8_t>& bytes) {
    DDSDescriptor d;
    if (decodeDDSHeader(bytes.data(), bytes.size(), d)) return std::nullopt;
    return d;
}

// Flag bits for pfFlags. In an initializer such as {.pfFlags = fourcc, .fourcc = ...} the first
// fourcc is this constant and the second is the field of Header.
constexpr uint32_t rgb = 0x40, luminance = 0x20000, alpha = 0x2, bump = 0x80000, fourcc = 0x4;

TEST(DdsHeader, FormatsFromTheExtensionOrTheLegacyPixelFormat) {
    struct Case {
        const char* what;
        Header header;
        // The expected DXGI number, and below it the render format that number maps to. A header
        // can decode well and still give UNKNOWN, as format 29 does; an unrecognised legacy pixel
        // format gives number 0 rather than a refusal.
        uint32_t format;
        RenderFormat kit;
    };
    // Some rows fix a precedence or a tolerance. DXT2 and DXT4 share the numbers of DXT3 and DXT5.
    // Small numeric FourCC values are D3D9 format numbers and can meet a mask layout at the same
    // result: 23 and the B5G6R5 masks both give 85. With the RGB and luminance flags both set, RGB
    // decides, so an 8-bit 0xFF mask gives 0 where luminance alone gives 61. The A8 row has
    // meaningless masks because they must not matter there.
    const Case cases[] = {
        {"DX10 28", {.dx10 = Dx10{.format = 28}}, 28, RenderFormat::R8G8B8A8_UNORM},
        {"DX10 29 (sRGB)", {.dx10 = Dx10{.format = 29}}, 29, RenderFormat::UNKNOWN},
        {"DX10 ASTC", {.dx10 = Dx10{.format = 134}}, 134, RenderFormat::UNKNOWN},
        {"DXT1", {.pfFlags = fourcc, .fourcc = code("DXT1")}, 71, RenderFormat::BC1_UNORM},
        {"DXT3", {.pfFlags = fourcc, .fourcc = code("DXT3")}, 74, RenderFormat::BC2_UNORM},
        {"DXT5", {.pfFlags = fourcc, .fourcc = code("DXT5")}, 77, RenderFormat::BC3_UNORM},
        {"BC4S", {.pfFlags = fourcc, .fourcc = code("BC4S")}, 81, RenderFormat::BC4_SNORM},
        {"ATI2", {.pfFlags = fourcc, .fourcc = code("ATI2")}, 83, RenderFormat::BC5_UNORM},
        {"DXT2", {.pfFlags = fourcc, .fourcc = code("DXT2")}, 74, RenderFormat::BC2_UNORM},
        {"DXT4", {.pfFlags = fourcc, .fourcc = code("DXT4")}, 77, RenderFormat::BC3_UNORM},
        {"ATI1", {.pfFlags = fourcc, .fourcc = code("ATI1")}, 80, RenderFormat::BC4_UNORM},
        {"BC4U", {.pfFlags = fourcc, .fourcc = code("BC4U")}, 80, RenderFormat::BC4_UNORM},
        {"BC5U", {.pfFlags = fourcc, .fourcc = code("BC5U")}, 83, RenderFormat::BC5_UNORM},
        {"BC5S", {.pfFlags = fourcc, .fourcc = code("BC5S")}, 84, RenderFormat::BC5_SNORM},
        {"RGBG", {.pfFlags = fourcc, .fourcc = code("RGBG")}, 68, RenderFormat::UNKNOWN},
        {"GRGB", {.pfFlags = fourcc, .fourcc = code("GRGB")}, 69, RenderFormat::UNKNOWN},
        {"YUY2", {.pfFlags = fourcc, .fourcc = code("YUY2")}, 107, RenderFormat::UNKNOWN},
        {"D3D9 23", {.pfFlags = fourcc, .fourcc = 23}, 85, RenderFormat::UNKNOWN},
        {"D3D9 25", {.pfFlags = fourcc, .fourcc = 25}, 86, RenderFormat::UNKNOWN},
        {"D3D9 26", {.pfFlags = fourcc, .fourcc = 26}, 115, RenderFormat::UNKNOWN},
        {"D3D9 28", {.pfFlags = fourcc, .fourcc = 28}, 61, RenderFormat::R8_UNORM},
        {"D3D9 31", {.pfFlags = fourcc, .fourcc = 31}, 24, RenderFormat::UNKNOWN},
        {"D3D9 36", {.pfFlags = fourcc, .fourcc = 36}, 11, RenderFormat::R16G16B16A16_UNORM},
        {"D3D9 110", {.pfFlags = fourcc, .fourcc = 110}, 13, RenderFormat::R16G16B16A16_SNORM},
        {"D3D9 111", {.pfFlags = fourcc, .fourcc = 111}, 54, RenderFormat::R16_FLOAT},
        {"D3D9 112", {.pfFlags = fourcc, .fourcc = 112}, 34, RenderFormat::R16G16_FLOAT},
        {"D3D9 113", {.pfFlags = fourcc, .fourcc = 113}, 10, RenderFormat::R16G16B16A16_FLOAT},
        {"D3D9 114", {.pfFlags = fourcc, .fourcc = 114}, 41, RenderFormat::R32_FLOAT},
        {"D3D9 115", {.pfFlags = fourcc, .fourcc = 115}, 16, RenderFormat::R32G32_FLOAT},
        {"D3D9 116", {.pfFlags = fourcc, .fourcc = 116}, 2, RenderFormat::R32G32B32A32_FLOAT},
        {"B5G5R5A1", {.pfFlags = rgb, .bitCount = 16, .masks = {0x7C00, 0x3E0, 0x1F, 0x8000}}, 86, RenderFormat::UNKNOWN},
        {"B5G6R5", {.pfFlags = rgb, .bitCount = 16, .masks = {0xF800, 0x7E0, 0x1F, 0}}, 85, RenderFormat::UNKNOWN},
        {"B4G4R4A4", {.pfFlags = rgb, .bitCount = 16, .masks = {0xF00, 0xF0, 0xF, 0xF000}}, 115, RenderFormat::UNKNOWN},
        {"R10G10B10A2", {.pfFlags = rgb, .bitCount = 32, .masks = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}}, 24,
         RenderFormat::UNKNOWN},
        {"BGRX8", {.pfFlags = rgb, .bitCount = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0}}, 88, RenderFormat::UNKNOWN},
        {"unknown FourCC", {.pfFlags = fourcc, .fourcc = code("XYZW")}, 0, RenderFormat::UNKNOWN},
        {"RGBA8", {.pfFlags = rgb | 0x1, .bitCount = 32, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, 28,
         RenderFormat::R8G8B8A8_UNORM},
        {"BGRA8", {.pfFlags = rgb, .bitCount = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, 87,
         RenderFormat::B8G8R8A8_UNORM},
        {"RGB8 in 32 bits", {.pfFlags = rgb, .bitCount = 32, .masks = {0xFF, 0xFF00, 0xFF0000, 0}}, 0, RenderFormat::UNKNOWN},
        {"RGB 24, alpha ignored", {.pfFlags = rgb, .bitCount = 24, .masks = {0xFF0000, 0xFF00, 0xFF, 0x1}}, 88,
         RenderFormat::UNKNOWN},
        {"R16G16", {.pfFlags = rgb, .bitCount = 32, .masks = {0xFFFF, 0xFFFF0000, 0, 0}}, 35, RenderFormat::R16G16_UNORM},
        {"R32", {.pfFlags = rgb, .bitCount = 32, .masks = {0xFFFFFFFF, 0, 0, 0}}, 41, RenderFormat::R32_FLOAT},
        {"RGB before luminance", {.pfFlags = rgb | luminance, .bitCount = 8, .masks = {0xFF, 0, 0, 0}}, 0,
         RenderFormat::UNKNOWN},
        {"L8", {.pfFlags = luminance, .bitCount = 8, .masks = {0xFF, 0, 0, 0}}, 61, RenderFormat::R8_UNORM},
        {"L16", {.pfFlags = luminance, .bitCount = 16, .masks = {0xFFFF, 0, 0, 0}}, 56, RenderFormat::R16_UNORM},
        {"L8A8", {.pfFlags = luminance, .bitCount = 16, .masks = {0xFF, 0, 0, 0xFF00}}, 49, RenderFormat::R8G8_UNORM},
        {"A8", {.pfFlags = alpha, .bitCount = 8, .masks = {1, 2, 3, 4}}, 65, RenderFormat::UNKNOWN},
        {"V8U8", {.pfFlags = bump, .bitCount = 16, .masks = {0xFF, 0xFF00, 0, 0}}, 51, RenderFormat::R8G8_SNORM},
        {"Q8W8V8U8", {.pfFlags = bump, .bitCount = 32, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, 31,
         RenderFormat::R8G8B8A8_SNORM},
        {"V16U16", {.pfFlags = bump, .bitCount = 32, .masks = {0xFFFF, 0xFFFF0000, 0, 0}}, 37,
         RenderFormat::R16G16_SNORM},
        {"L8A8 in 8 bits", {.pfFlags = luminance, .bitCount = 8, .masks = {0xFF, 0, 0, 0xFF00}}, 49,
         RenderFormat::R8G8_UNORM},
        {"no flags", {}, 0, RenderFormat::UNKNOWN},
    };
    for (const Case& c : cases) {
        const auto d = decode(c.header.bytes());
        // Stops the test here on a refusal, since the lines below dereference d.
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->format, c.format) << c.what;
        EXPECT_EQ(toRenderFormat(d->format), c.kit) << c.what;
        // The image data starts right after the header, so this size has to grow by 20 with the
        // extension.
        EXPECT_EQ(d->headerSize, c.header.dx10 ? 148u : 128u) << c.what;
    }
}

TEST(DdsHeader, KitFormatsAndSizesFollowTheDxgiNumbers) {
    struct Case {
        uint32_t dxgi;
        RenderFormat kit;
        // Bits count one pixel, or one whole block where blockWidth is 4: number 70 has 64 bits
        // for 16 pixels, which is 4 bits a pixel.
        uint32_t bits, blockWidth;
    };
    // The last three rows are numbers without a render format. They report zero bits but a block
    // of 1 by 1, so dividing by the block size stays defined. Number 100 lies just past the last
    // BC7 entry, 99.
    const Case cases[] = {
        {1, RenderFormat::R32G32B32A32_TYPELESS, 128, 1}, {8, RenderFormat::R32G32B32_SINT, 96, 1},
        {18, RenderFormat::R32G32_SINT, 64, 1},           {27, RenderFormat::R8G8B8A8_TYPELESS, 32, 1},
        {30, RenderFormat::R8G8B8A8_UINT, 32, 1},         {38, RenderFormat::R16G16_SINT, 32, 1},
        {39, RenderFormat::R32_TYPELESS, 32, 1},          {40, RenderFormat::D32_FLOAT, 32, 1},
        {43, RenderFormat::R32_SINT, 32, 1},              {52, RenderFormat::R8G8_SINT, 16, 1},
        {54, RenderFormat::R16_FLOAT, 16, 1},             {55, RenderFormat::D16_UNORM, 16, 1},
        {59, RenderFormat::R16_SINT, 16, 1},              {64, RenderFormat::R8_SINT, 8, 1},
        {70, RenderFormat::BC1_TYPELESS, 64, 4},          {81, RenderFormat::BC4_SNORM, 64, 4},
        {84, RenderFormat::BC5_SNORM, 128, 4},            {94, RenderFormat::BC6H_TYPELESS, 128, 4},
        {97, RenderFormat::BC7_TYPELESS, 128, 4},         {99, RenderFormat::BC7_UNORM_SRGB, 128, 4},
        {0, RenderFormat::UNKNOWN, 0, 1},                 {19, RenderFormat::UNKNOWN, 0, 1},
        {100, RenderFormat::UNKNOWN, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toRenderFormat(c.dxgi), c.kit) << c.dxgi;
        EXPECT_EQ(ddsBitsPerPixelOrBlock(c.dxgi), c.bits) << c.dxgi;
        // Starting from zero shows that the call itself writes both sizes, also for unknown
        // numbers.
        uint32_t w = 0, h = 0;
        ddsBlockSize(c.dxgi, w, h);
        EXPECT_EQ(w, c.blockWidth) << c.dxgi;
        // The blocks in the table are square, so one expected value serves for both sides.
        EXPECT_EQ(h, c.blockWidth) << c.dxgi;
    }
}

TEST(DdsHeader, ShapesAndSizes) {
    using T = DDSTextureType;
    struct Case {
        const char* what;
        Header header;
        T type;
        // The values expected after decoding, which differ from the header's where a field is zero
        // or does not apply to the shape.
        uint32_t width, height, depth, mips, arraySize;
    };
    // Depth is forced to 1 for the 1-D, 2-D and cube rows, and the array size to 1 for 3-D, where
    // 9 is dropped. An unlisted dimension falls back to 2-D but keeps its depth of 2 and array
    // size of 4. A cube's array size counts cubes, not faces. Either volume bit, in flags or in
    // caps2, is enough by itself. 0xFE00 is the cube bit 0x200 plus the six face bits 0xFC00.
    const Case cases[] = {
        {"zeros read as one", {.height = 0, .width = 0, .depth = 0, .mips = 0}, T::Texture2D, 1, 1, 1, 1, 1},
        {"DX10 2-D", {.width = 8, .depth = 5, .dx10 = Dx10{.arraySize = 3}}, T::Texture2D, 8, 4, 1, 1, 3},
        {"DX10 cube", {.dx10 = Dx10{.misc = 0x4, .arraySize = 2}}, T::Cubemap, 4, 4, 1, 1, 2},
        {"DX10 1-D", {.height = 1, .depth = 7, .dx10 = Dx10{.dimension = 2}}, T::Texture1D, 4, 1, 1, 1, 1},
        {"DX10 3-D", {.depth = 6, .mips = 3, .dx10 = Dx10{.dimension = 4, .arraySize = 9}}, T::Texture3D, 4, 4, 6, 3, 1},
        {"DX10 other dimension", {.depth = 2, .dx10 = Dx10{.dimension = 9, .arraySize = 4}}, T::Texture2D, 4, 4, 2, 1, 4},
        {"legacy volume by flag", {.flags = 0x800000, .depth = 4}, T::Texture3D, 4, 4, 4, 1, 1},
        {"legacy volume by caps", {.depth = 4, .caps2 = 0x200000}, T::Texture3D, 4, 4, 4, 1, 1},
        {"legacy cube", {.depth = 3, .caps2 = 0xFE00}, T::Cubemap, 4, 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const auto d = decode(c.header.bytes());
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->type, c.type) << c.what;
        EXPECT_EQ(d->width, c.width) << c.what;
        EXPECT_EQ(d->height, c.height) << c.what;
        EXPECT_EQ(d->depth, c.depth) << c.what;
        EXPECT_EQ(d->mipCount, c.mips) << c.what;
        EXPECT_EQ(d->arraySize, c.arraySize) << c.what;
    }
    EXPECT_EQ(toRenderDimension(T::Texture3D), rhi::RenderTextureDimension::TEXTURE_3D);
    // Cube maps have no dimension of their own in this mapping, so code that uses the result has
    // to deal with them separately.
    EXPECT_EQ(toRenderDimension(T::Cubemap), rhi::RenderTextureDimension::UNKNOWN);
}

TEST(DdsHeader, RefusesWhatIsNotAWholeHeader) {
    std::vector<uint8_t> legacy = Header{}.bytes();
    std::vector<uint8_t> dx10 = Header{.dx10 = Dx10{}}.bytes();
    // Both headers must pass unchanged, so that each refusal below can only come from the one
    // thing altered.
    EXPECT_TRUE(decode(legacy));
    EXPECT_TRUE(decode(dx10));
    EXPECT_FALSE(decode(std::vector<uint8_t>(legacy.begin(), legacy.end() - 1)));
    // These 147 bytes would be enough for a legacy header; they are refused because the DX10 code
    // promises an extension that is cut short.
    EXPECT_FALSE(decode(std::vector<uint8_t>(dx10.begin(), dx10.end() - 1)));
    // Zero bytes must be refused before the magic is read.
    EXPECT_FALSE(decode({}));
    // Replaces the space that ends "DDS ", so all four bytes of the magic are shown to count.
    legacy[3] = 'X';
    EXPECT_FALSE(decode(legacy));
    // Clearing 0x2000 takes away one of the six face bits and leaves 0xDE00. A legacy cube is
    // accepted only with all its faces.
    EXPECT_FALSE(decode(Header{.caps2 = 0x200 | (0xFE00 & ~0x2000)}.bytes())) << "cube with five faces";
    EXPECT_FALSE(decode(Header{.caps2 = 0x200}.bytes())) << "cube without faces";
}

// Offsets count from the start of the image data. All levels of one array slice come first,
// largest to smallest, and then those of the next slice.
TEST(DdsHeader, LevelsAndSlicesArePackedInOrder) {
    const auto dxt1 = decode(Header{.height = 256, .width = 256, .mips = 9, .pfFlags = fourcc, .fourcc = code("DXT1")}.bytes());
    ASSERT_TRUE(dxt1);
    EXPECT_EQ(dxt1->bitsPerPixelOrBlock, 64u);
    EXPECT_EQ(dxt1->blockWidth, 4u);
    EXPECT_EQ(dxt1->blockHeight, 4u);
    // Levels 0 to 2 have 64 * 64, 32 * 32 and 16 * 16 blocks of 8 bytes: 32768 + 8192 + 2048 =
    // 43008.
    EXPECT_EQ(ddsSubresourceOffset(*dxt1, 3, 0), 43008u);
    // 256 texels are 64 blocks of 8 bytes. The pitch is for a row of blocks, which covers four
    // rows of texels.
    EXPECT_EQ(ddsRowPitch(*dxt1, 0), 512u);
    EXPECT_EQ(ddsRowPitch(*dxt1, 7), 8u); // 2 texels still fill a block
    // Level 40 is far past the nine levels, and shifting a 32-bit width by 40 is undefined in C++.
    // The width has to stop at one texel, which still takes one block.
    EXPECT_EQ(ddsRowPitch(*dxt1, 40), 8u);

    const auto bc7 = decode(Header{.dx10 = Dx10{.format = 97}}.bytes());
    ASSERT_TRUE(bc7);
    EXPECT_EQ(bc7->bitsPerPixelOrBlock, 128u);

    const auto array = decode(Header{.height = 64, .width = 64, .mips = 3, .dx10 = Dx10{.format = 71, .arraySize = 2}}.bytes());
    ASSERT_TRUE(array);
    // 64, 32 and 16 texels a side give 256, 64 and 16 blocks, so slice 1 starts after a whole
    // chain of 336 * 8 = 2688 bytes.
    EXPECT_EQ(ddsSubresourceOffset(*array, 0, 1), (256u + 64u + 16u) * 8u);
    // Level 2 of slice 1 adds that slice's own first two levels: 2688 + 2560 = 5248.
    EXPECT_EQ(ddsSubresourceOffset(*array, 2, 1), (256u + 64u + 16u) * 8u + (256u + 64u) * 8u);

    const auto volume = decode(Header{.depth = 4, .mips = 3, .dx10 = Dx10{.dimension = 4}}.bytes());
    ASSERT_TRUE(volume);
    // Level 0 of a volume holds all its depth slices: 4 * 4 * 4 texels of 4 bytes are 256 bytes.
    EXPECT_EQ(ddsSubresourceOffset(*volume, 1, 0), 4u * 4u * 4u * 4u);
    // In a volume the last argument is a depth slice inside the level, not a step over a whole
    // chain. Level 1 is 2 by 2 by 2, so its second slice lies 16 bytes in, at 272.
    EXPECT_EQ(ddsSubresourceOffset(*volume, 1, 1), 256u + 2u * 2u * 4u);
    // Halving rounds down: a width of 5 at level 1 is 2 texels of 32 bits, or 8 bytes.
    EXPECT_EQ(ddsRowPitch(5, 32, 1, 1), 8u);

    // Headers may claim sizes no file has; offsets saturate and stay quick.
    const auto huge = decode(Header{.height = 0xFFFFFFFF, .width = 0xFFFFFFFF, .mips = 0xFFFFFFFF,
                                    .dx10 = Dx10{.format = 2, .arraySize = 0xFFFFFFFF}}.bytes());
    ASSERT_TRUE(huge);
    EXPECT_EQ(ddsSubresourceOffset(*huge, 0xFFFFFFFF, 0xFFFFFFFF), std::numeric_limits<uint64_t>::max());
    // Each level is a single 4-byte texel, so the sum never saturates and must be exact:
    // 17179869180. A product in 32 bits would wrap to 4294967292, and adding level by level would
    // take over four billion steps.
    const auto tiny = decode(Header{.height = 1, .width = 1, .mips = 0xFFFFFFFF, .dx10 = Dx10{.format = 28}}.bytes());
    ASSERT_TRUE(tiny);
    EXPECT_EQ(ddsSubresourceOffset(*tiny, 0xFFFFFFFF, 0), uint64_t(0xFFFFFFFF) * 4);
}

} // namespace
