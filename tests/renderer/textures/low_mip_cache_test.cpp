// Low-mip cache files read into textures on the software device: mip
// shapes and placement, row widths from the stated pitches, and damaged
// files refused whole without reading past their end.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack_fixtures.h"
#include "prism/low_mip_cache.h"

namespace {

using LowMipMap = std::unordered_map<std::string, Prism::ReplacementMap::LowMipTexture>;
using test::LowMipRecord;

// Mip shapes, placement and copy row widths as read, without a device.
TEST(LowMipCacheLayout, MipShapesOffsetsAndRowWidths) {
    const LowMipRecord five{"five.png", 5, 3, 28, {256, 256, 256},
                            {test::pattern(256 * 2 + 20, 1), test::pattern(8, 2), test::pattern(4, 3)}};
    const LowMipRecord bc1{"bc1.dds", 128, 8, 71, {256}, {test::pattern(512, 4)}};
    const std::vector<uint8_t> file = test::low_mip_file({five, bc1});
    std::vector<Prism::LowMipCacheRecord> records;
    ASSERT_TRUE(Prism::parseLowMipCache(file.data(), file.size(), {}, records));
    ASSERT_EQ(records.size(), 2u);
    const struct {
        size_t record, level;
        uint32_t width, height, rowWidth;
    } rows[] = {
        {0, 0, 5, 3, 64}, {0, 1, 2, 1, 64}, {0, 2, 1, 1, 64}, // RGBA8: 256 / 4 texels
        {1, 0, 128, 8, 128},                                 // BC1: 4 x 256 / 8 texels
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.record << "/" << row.level);
        const Prism::LowMipCacheLevel& level = records[row.record].levels.at(row.level);
        EXPECT_EQ(level.width, row.width);
        EXPECT_EQ(level.height, row.height);
        EXPECT_EQ(level.rowWidth, row.rowWidth);
        EXPECT_EQ(level.offset % 512, 0u);
    }
    EXPECT_EQ(records[0].levels[1].offset - records[0].levels[0].offset, 1024u); // 532 bytes, then aligned
    EXPECT_EQ(records[1].format, rhi::RenderFormat::BC1_UNORM);
}

class LowMipCache : public rhitest::GpuTest {
protected:
    void releaseDeviceObjects() override {
        textures.clear();
        staging.reset();
    }
    // Reads the file and runs the recorded uploads.
    bool read(const std::vector<uint8_t>& file) {
        list->begin();
        const bool read = Prism::loadLowMipCache(device.get(), list.get(), file.data(), file.size(), staging, textures,
                                                 memory);
        list->end();
        executeAndWait(list.get());
        return read;
    }
    // Moves a texture to a copy source state the readback expects.
    std::vector<uint8_t> texels(const std::string& path) { return readTexture(textures.at(path).texture->texture.get()); }
    // Mip `level` of a four-byte-texel texture, rows packed.
    std::vector<uint8_t> levelTexels(const std::string& path, uint32_t level) {
        rhi::RenderTexture* texture = textures.at(path).texture->texture.get();
        const rhi::RenderTextureDesc& desc = texture->getDesc();
        const uint32_t width = std::max(1u, desc.width >> level), height = std::max(1u, desc.height >> level);
        auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(256 * height));
        list->begin();
        list->barriers(rhi::RenderBarrierStage::COPY,
                       rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::COPY_SOURCE));
        list->copyTextureRegion(
            rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, width, height, 1, 64),
            rhi::RenderTextureCopyLocation::Subresource(texture, level));
        list->end();
        executeAndWait(list.get());
        std::vector<uint8_t> out;
        const auto* bytes = static_cast<const uint8_t*>(readback->map());
        for (uint32_t y = 0; y < height; y++) out.insert(out.end(), bytes + y * 256, bytes + y * 256 + width * 4);
        readback->unmap();
        return out;
    }

    LowMipMap textures;
    std::unique_ptr<rhi::RenderBuffer> staging;
    uint64_t memory = 0;
};

TEST_F(LowMipCache, RecordsBecomeTexturesWithTheirTexels) {
    LowMipRecord threeMips{"Sub\\five.png", 5, 3, 28, {256, 256, 256},
                           {test::pattern(256 * 2 + 20, 1), test::pattern(8, 2), test::pattern(4, 3)}};
    // BC1 (DXGI 71): 8-byte blocks, 32 blocks a row, so a 128-texel row width.
    LowMipRecord blocks{"bc1.dds", 128, 8, 71, {256}, {test::pattern(512, 4)}};
    const LowMipRecord small = test::rgba_low_mip("two.png", 2, 5);
    ASSERT_TRUE(read(test::low_mip_file({threeMips, blocks, small})));

    ASSERT_EQ(textures.size(), 3u);
    const Prism::Texture& five = *textures.at("Sub/five.png").texture;
    EXPECT_EQ(five.texture->getDesc().mipLevels, 3u);
    EXPECT_EQ(five.width, 5u);
    EXPECT_EQ(five.height, 3u);
    EXPECT_EQ(five.mipmaps, 3u);
    EXPECT_EQ(five.memorySize, 256u * 2 + 20 + 8 + 4);
    EXPECT_FALSE(textures.at("Sub/five.png").transitioned);
    EXPECT_EQ(memory, five.memorySize + 512 + small.mips[0].size());

    // Rows 256 bytes apart at a 512-aligned offset after the other records.
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < 2; y++) {
        expected.insert(expected.end(), small.mips[0].begin() + y * 256, small.mips[0].begin() + y * 256 + 8);
    }
    EXPECT_EQ(texels("two.png"), expected);
    expected.clear();
    for (uint32_t y = 0; y < 3; y++) {
        expected.insert(expected.end(), threeMips.mips[0].begin() + y * 256, threeMips.mips[0].begin() + y * 256 + 20);
    }
    EXPECT_EQ(texels("Sub/five.png"), expected);
    // Each further mip from its own place in the file into its own level.
    EXPECT_EQ(levelTexels("Sub/five.png", 1), threeMips.mips[1]);
    EXPECT_EQ(levelTexels("Sub/five.png", 2), threeMips.mips[2]);
}

TEST_F(LowMipCache, APathAlreadyReadKeepsItsTexture) {
    ASSERT_TRUE(read(test::low_mip_file({test::rgba_low_mip("a.png", 2, 1)})));
    const Prism::Texture* first = textures.at("a.png").texture.get();
    ASSERT_TRUE(read(test::low_mip_file({test::rgba_low_mip("a.png", 4, 2), test::rgba_low_mip("a.png", 3, 2)})));
    EXPECT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures.at("a.png").texture.get(), first);
}

TEST_F(LowMipCache, DamagedFilesAreRefusedWhole) {
    const LowMipRecord good = test::rgba_low_mip("good.png", 2, 1);
    auto with = [&](const std::function<void(LowMipRecord&)>& change) {
        LowMipRecord bad = test::rgba_low_mip("bad.png", 2, 2);
        change(bad);
        return test::low_mip_file({good, bad});
    };
    const std::vector<uint8_t> whole = test::low_mip_file({good, good});
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } rows[] = {
        {"a newer version", with([](LowMipRecord& r) { r.version = 4; })},
        {"a wrong magic", with([](LowMipRecord& r) { r.magic = "LOMX"; })},
        {"a format the kit lacks", with([](LowMipRecord& r) { r.format = 0; })},
        {"a pitch shorter than a row", with([](LowMipRecord& r) { r.pitches = {4}; })},
        {"rows past the mip", with([](LowMipRecord& r) { r.mips[0].resize(200); })},
        {"more mips than the size allows", with([](LowMipRecord& r) {
             r.mips.push_back(test::pattern(4, 1));
             r.mips.push_back(test::pattern(4, 1));
             r.pitches = {256, 256, 256};
         })},
        {"a truncated header", std::vector<uint8_t>(whole.begin(), whole.begin() + 20)},
        {"a path past the end", std::vector<uint8_t>(whole.begin(), whole.begin() + 40)},
        {"a mip past the end", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        textures.clear();
        memory = 0;
        // Exactly the file's bytes, so a read past them shows under the sanitizer.
        const auto copy = std::make_unique<uint8_t[]>(row.file.size());
        std::memcpy(copy.get(), row.file.data(), row.file.size());
        list->begin();
        EXPECT_FALSE(Prism::loadLowMipCache(device.get(), list.get(), copy.get(), row.file.size(), staging, textures,
                                            memory));
        list->end();
        EXPECT_TRUE(textures.empty());
        EXPECT_EQ(memory, 0u);
    }
}

} // namespace
