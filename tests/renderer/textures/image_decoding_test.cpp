// Images held in memory made into textures on the software Vulkan device:
// staging layouts, uploads read back, and refusal of damaged files (a
// seeded mutation run over PNG and DDS bytes).
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstring>

#include "gpu_fixture.h"
#include "prism/texture_cache.h"
#include "support/mutator.h"
#include "texture_fixtures.h"

namespace {

using Prism::Texture;
using Prism::TextureCache;
using test::dds;
using test::pattern;

std::vector<uint8_t> png(int width, int height, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

class ImageDecoding : public rhitest::GpuTest {
protected:
    void releaseDeviceObjects() override {
        textures.clear();
        staging.reset();
    }
    // Records the load, runs it and keeps the texture (none when refused).
    Texture* load(const std::vector<uint8_t>& bytes) {
        list->begin();
        auto texture = TextureCache::loadTextureFromBytes(device.get(), list.get(), bytes, staging);
        list->end();
        executeAndWait(list.get());
        if (!texture) return nullptr;
        textures.push_back(std::move(texture));
        return textures.back().get();
    }

    std::unique_ptr<rhi::RenderBuffer> staging;
    std::vector<std::unique_ptr<Texture>> textures;
};

TEST_F(ImageDecoding, PngAndDdsFilesUploadAndReadBack) {
    const std::vector<uint8_t> pixels = pattern(7 * 5 * 4, 3);
    Texture* fromPng = load(png(7, 5, pixels));
    ASSERT_NE(fromPng, nullptr);
    EXPECT_EQ(fromPng->width, 7u);
    EXPECT_EQ(fromPng->height, 5u);
    EXPECT_EQ(fromPng->format, rhi::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(fromPng->memorySize, 256u * 5);
    EXPECT_EQ(readTexture(fromPng->texture.get()), pixels);

    // 3x3 RGBA8 with 2 levels: offsets 0 and 1024, pitch 256, rows 3 and 1.
    const std::vector<uint8_t> level0 = pattern(3 * 3 * 4, 9), level1 = pattern(4, 77);
    std::vector<uint8_t> data = level0;
    data.insert(data.end(), level1.begin(), level1.end());
    Texture* fromDds = load(dds(28, 3, 3, 2, data));
    ASSERT_NE(fromDds, nullptr);
    EXPECT_EQ(fromDds->memorySize, 1280u);
    EXPECT_EQ(fromDds->mipmaps, 2u);
    EXPECT_EQ(readTexture(fromDds->texture.get()), level0);
    auto* bytes = static_cast<uint8_t*>(staging->map());
    EXPECT_EQ(0, std::memcmp(bytes + 1024, level1.data(), 4)) << "level 1 at its 512-aligned offset";
    staging->unmap();

    // A 1x1 DXT1 file is one 4x4 block, in a texture of its own size.
    Texture* block = load(dds(71, 1, 1, 1, pattern(8, 1)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->width, 1u);
    EXPECT_EQ(block->height, 1u);
    EXPECT_EQ(block->memorySize, 256u);
    EXPECT_TRUE(log.take().empty());
}

// Block data is copied unchanged: every level of a BC1 file reads back as
// the file holds it (llvmpipe samples BC formats).
TEST_F(ImageDecoding, Bc1LevelsReadBackAsTheFileHoldsThem) {
    const std::vector<uint8_t> level0 = pattern(4 * 8, 11), level1 = pattern(8, 5);
    std::vector<uint8_t> data = level0;
    data.insert(data.end(), level1.begin(), level1.end());
    Texture* texture = load(dds(71, 8, 8, 2, data));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->format, rhi::RenderFormat::BC1_UNORM);
    // Each level into its own 256-byte-pitch rows of the readback buffer.
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(1024));
    list->begin();
    list->barriers(rhi::RenderBarrierStage::COPY,
                   rhi::RenderTextureBarrier::Layout(texture->texture.get(), rhi::RenderTextureLayout::COPY_SOURCE));
    for (uint32_t level = 0; level < 2; level++) {
        const uint32_t size = 8 >> level;
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), texture->format, size,
                                                                                size, 1, 128, level * 512),
                                rhi::RenderTextureCopyLocation::Subresource(texture->texture.get(), level));
    }
    list->end();
    executeAndWait(list.get());
    const auto* bytes = static_cast<const uint8_t*>(readback->map());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(level0.begin(), level0.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 256, bytes + 272), std::vector<uint8_t>(level0.begin() + 16, level0.end()));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 512, bytes + 520), level1);
    readback->unmap();
}

// Sides that are not whole blocks: the texture has the file's size and
// levels, and every block of every level reads back as the file holds it.
class DdsOddSizes : public ImageDecoding {};

TEST_F(DdsOddSizes, EveryLevelReadsBackAsTheFileHoldsIt) {
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 7}, {9, 9}, {13, 6}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::vector<test::BlockLevel> levels = test::blockLevels(size.width, size.height);
        std::vector<size_t> starts;
        std::vector<uint8_t> data;
        for (const test::BlockLevel& level : levels) {
            starts.push_back(data.size());
            const std::vector<uint8_t> blocks = pattern(size_t(level.columns) * level.rows * 8, int(data.size()) + 1);
            data.insert(data.end(), blocks.begin(), blocks.end());
        }
        Texture* texture = load(dds(71, size.width, size.height, uint32_t(levels.size()), data));
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->width, size.width) << name;
        EXPECT_EQ(texture->height, size.height) << name;
        ASSERT_EQ(texture->mipmaps, levels.size()) << name;

        // Each level into 1024 bytes of its own, block rows 256 bytes apart.
        auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(1024 * levels.size()));
        list->begin();
        list->barriers(rhi::RenderBarrierStage::COPY,
                       rhi::RenderTextureBarrier::Layout(texture->texture.get(), rhi::RenderTextureLayout::COPY_SOURCE));
        for (uint32_t i = 0; i < levels.size(); i++) {
            list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(
                                        readback.get(), texture->format, levels[i].width, levels[i].height, 1, 128,
                                        i * 1024),
                                    rhi::RenderTextureCopyLocation::Subresource(texture->texture.get(), i));
        }
        list->end();
        executeAndWait(list.get());
        const auto* bytes = static_cast<const uint8_t*>(readback->map());
        for (uint32_t i = 0; i < levels.size(); i++) {
            const size_t rowBytes = size_t(levels[i].columns) * 8;
            for (uint32_t row = 0; row < levels[i].rows; row++) {
                const uint8_t* got = bytes + i * 1024 + row * 256;
                const uint8_t* want = data.data() + starts[i] + row * rowBytes;
                EXPECT_EQ(std::vector<uint8_t>(got, got + rowBytes), std::vector<uint8_t>(want, want + rowBytes))
                    << name << " level " << i << " block row " << row;
            }
        }
        readback->unmap();
        for (const std::string& message : log.take()) ADD_FAILURE() << name << ": " << message;
    }
}

TEST_F(ImageDecoding, RawPixelsAreStagedAt256BytePitches) {
    const struct {
        uint32_t width, height, pitch, stagingSize;
    } rows[] = {{100, 10, 400, 5120}, {64, 3, 256, 768}, {10, 4, 48, 1024}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        // Source rows `pitch` apart; only the first width x 4 bytes are pixels.
        const std::vector<uint8_t> source = pattern(size_t(row.pitch) * row.height, int(row.width));
        Texture texture;
        list->begin();
        ASSERT_TRUE(texture.setRGBA32(device.get(), list.get(), source.data(), source.size(), row.width, row.height,
                                      row.pitch, staging));
        list->end();
        executeAndWait(list.get());
        EXPECT_EQ(texture.memorySize, row.stagingSize);
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < row.height; y++) {
            expected.insert(expected.end(), source.begin() + y * row.pitch, source.begin() + y * row.pitch + row.width * 4);
        }
        EXPECT_EQ(readTexture(texture.texture.get()), expected);
        texture.texture.reset();
    }
    // Fewer bytes than the rows need: nothing is made or read.
    Texture refused;
    const std::vector<uint8_t> shortRows = pattern(400 * 9, 0);
    list->begin();
    EXPECT_FALSE(refused.setRGBA32(device.get(), list.get(), shortRows.data(), shortRows.size(), 100, 10, 400, staging));
    list->end();
    EXPECT_EQ(refused.texture, nullptr);
}

TEST_F(ImageDecoding, OtherAndDamagedFilesGiveNoTexture) {
    const std::vector<uint8_t> good = png(4, 4, pattern(64, 5));
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 20);
    const std::vector<uint8_t> level = pattern(16 * 16 * 4, 2);
    std::vector<uint8_t> shortLevels = dds(28, 16, 16, 1, level);
    shortLevels.resize(shortLevels.size() - 1);
    std::vector<uint8_t> headerCut = dds(28, 4, 4, 1, {});
    headerCut.resize(100);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"empty", {}},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
        {"BMP", {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}},
        {"PNG magic only", {0x89, 'P', 'N', 'G'}},
        {"truncated PNG", cut},
        {"DDS header cut", headerCut},
        {"DDS shorter than its level", shortLevels},
        {"DDS of a format the kit lacks (sRGB)", dds(29, 4, 4, 1, pattern(64, 0))},
        {"DDS cube map", [] { auto cube = dds(28, 4, 4, 1, pattern(6 * 64, 0)); cube[136] = 4; return cube; }()},
        {"DDS with 40 levels", dds(28, 4, 4, 40, pattern(4096, 0))},
        // 4 x 4 halves into three levels; a fourth 1 x 1 level has its data.
        {"DDS with more levels than its size halves into", dds(28, 4, 4, 4, pattern(64 + 16 + 4 + 4, 0))},
    };
    auto* kept = staging.get();
    for (const auto& row : rows) {
        EXPECT_EQ(load(row.bytes), nullptr) << row.what;
        EXPECT_EQ(staging.get(), kept) << row.what << ": the staging slot is left as it was";
    }
    EXPECT_TRUE(log.take().empty());
}

TEST_F(ImageDecoding, MutatedFilesNeverReadPastTheirEnd) {
    const std::vector<uint8_t> seeds[] = {
        png(5, 3, pattern(60, 1)),
        dds(28, 5, 3, 2, pattern(5 * 3 * 4 + 2 * 1 * 4, 4)),
        dds(71, 8, 8, 3, pattern(4 * 8 + 8 + 8, 6)),
    };
    test::Mutator mutator(0x5EED);
    int made = 0;
    for (int i = 0; i < 300; i++) {
        const auto& seed = seeds[size_t(i) % 3];
        const std::string mutated = mutator.mutate(std::string(seed.begin(), seed.end()), {}, 4096);
        const std::vector<uint8_t> bytes(mutated.begin(), mutated.end());
        list->begin();
        auto texture = TextureCache::loadTextureFromBytes(device.get(), list.get(), bytes, staging);
        list->end();
        executeAndWait(list.get());
        if (texture) {
            made++;
            EXPECT_GT(texture->width, 0u);
            EXPECT_GT(texture->height, 0u);
        }
    }
    EXPECT_GT(made, 0) << "some mutations keep a valid file";
    EXPECT_TRUE(log.take().empty());
}

} // namespace
