// The texture-decode program against a CPU reference written from the
// decoding rules: every format and pixel size, without a palette and with
// each palette kind, on random texture memory, at tile layouts that swap the
// words of odd rows, wrap around a half of texture memory and have no stride.
#include <cmath>
#include <cstring>
#include <random>

#include "library_fixture.h"
#include "shaders/library_constants.h"
#include "support/texture_decode_reference.h"

namespace {

using namespace Prism;
using rhi::RenderFormat;
using test::referenceTexel;
using test::Texel;

class TextureDecodeTest : public prismtest::LibraryGpuTest {
protected:
    // The set is filled with pointers to both textures, so it is released before them.
    void releaseTestObjects() override {
        set.reset();
        tmem.reset();
        output.reset();
    }

    std::unique_ptr<TextureCacheDescriptorSet> set;
    std::unique_ptr<rhi::RenderTexture> tmem, output;
};

TEST_F(TextureDecodeTest, EveryFormatAndPaletteMatchesTheReferenceOnRandomTextureMemory) {
    constexpr uint32_t width = 16, height = 6, texelBytes = 16;
    // 16 * 6 * 16 = 1536 bytes per case, in rows of 256. Where the backend is D3D12, this meets
    // its 256-byte row pitch and 512-byte placement alignment, so results pack without padding; a
    // new width or height has to keep that true.
    constexpr uint32_t caseBytes = width * height * texelBytes;
    // The fixed seed gives the same memory on every run, so a reported mismatch can be reproduced.
    std::mt19937 random(0x7E3D);
    std::vector<uint8_t> memory(4096);
    for (uint8_t& byte : memory) byte = uint8_t(random());

    // (address, stride, palette): plain rows; rows near the end of the lower
    // half with a stride that is not a multiple of 8; no stride at all.
    const uint32_t layouts[][3] = {{0x100, 32, 3}, {0x7E8, 20, 15}, {0x40, 0, 9}};
    // 3 layouts * 4 palette modes * 6 formats * 5 sizes make 360 cases. A case's index here also
    // picks its slice of the readback buffer, so the order must not change between recording and
    // checking.
    std::vector<TextureDecodeCB> cases;
    for (const auto& layout : layouts) {
        for (uint32_t tlut : {0u, 0x8000u, 0xC000u, 0x4000u}) {
            for (uint32_t fmt : {0u, 1u, 2u, 3u, 4u, 7u}) {
                for (uint32_t siz = 0; siz < 5; siz++) {
                    TextureDecodeCB c;
                    c.Resolution[0] = width;
                    c.Resolution[1] = height;
                    c.fmt = fmt;
                    c.siz = siz;
                    c.address = layout[0];
                    c.stride = layout[1];
                    c.palette = layout[2];
                    c.tlut = tlut;
                    cases.push_back(c);
                }
            }
        }
    }

    // One R8_UINT texel stands for one byte of texture memory, so a texel index is a byte address.
    tmem = device->createTexture(rhi::RenderTextureDesc::Texture1D(4096, 1, RenderFormat::R8_UINT));
    output = device->createTexture(rhi::RenderTextureDesc::Texture2D(width, height, 1, RenderFormat::R32G32B32A32_FLOAT,
                                                                     rhi::RenderTextureFlag::STORAGE));
    auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(4096));
    std::memcpy(upload->map(), memory.data(), 4096);
    upload->unmap();
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(caseBytes * cases.size()));
    set = std::make_unique<TextureCacheDescriptorSet>(device.get());
    set->get()->setTexture(set->TMEM, tmem.get(), rhi::RenderTextureLayout::SHADER_READ);
    set->get()->setTexture(set->RGBA32, output.get(), rhi::RenderTextureLayout::GENERAL);

    list->begin();
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(tmem.get(), rhi::RenderTextureLayout::COPY_DEST));
    list->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(tmem.get()),
                            rhi::RenderTextureCopyLocation::PlacedFootprint(upload.get(), RenderFormat::R8_UINT, 4096, 1, 1, 4096));
    // The memory is uploaded once and stays in this layout for all the dispatches that follow.
    list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderTextureBarrier::Layout(tmem.get(), rhi::RenderTextureLayout::SHADER_READ));
    list->setPipeline(library->textureDecode.pipeline.get());
    list->setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
    list->setComputeDescriptorSet(set->get(), 0);
    for (size_t i = 0; i < cases.size(); i++) {
        // All cases share one output texture, so each result has to be copied out before the next
        // dispatch overwrites it. The layout therefore goes to GENERAL for the write and to
        // COPY_SOURCE for the copy on each turn.
        list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderTextureBarrier::Layout(output.get(), rhi::RenderTextureLayout::GENERAL));
        list->setComputePushConstants(0, &cases[i]);
        // Rounds up to groups of 8 by 8 texels: 16 by 6 texels need 2 by 1 groups.
        list->dispatch((width + 7) / 8, (height + 7) / 8, 1);
        list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(output.get(), rhi::RenderTextureLayout::COPY_SOURCE));
        // Each case lands in its own slice: case 2 starts at byte 3072.
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R32G32B32A32_FLOAT, width,
                                                                                height, 1, width, i * caseBytes),
                                rhi::RenderTextureCopyLocation::Subresource(output.get()));
    }
    list->end();
    // The GPU has to finish before the readback buffer is mapped, or the floats below would not be
    // the results yet.
    executeAndWait(list.get());

    const auto* texels = static_cast<const float*>(readback->map());
    size_t mismatches = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const TextureDecodeCB& c = cases[i];
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const Texel expected = referenceTexel(memory.data(), c, x, y);
                // The index counts floats, four per texel: case 1, texel (3, 2) is (96 + 32 + 3) *
                // 4 = 524, which is byte 2096 = 1536 + 2 * 256 + 3 * 16.
                const float* got = texels + (i * width * height + y * width + x) * 4;
                for (int ch = 0; ch < 4; ch++) {
                    // The driver may divide by 255 to within an ulp or so:
                    // the 8-bit value is what must be exact.
                    if (std::abs(got[ch] * 255.0f - float(expected[ch])) < 0.01f) continue;
                    // Every wrong channel is counted but only the first ten are printed, as a
                    // broken decoder could otherwise report up to 138240 of them.
                    if (++mismatches <= 10) {
                        ADD_FAILURE() << "fmt " << c.fmt << " siz " << c.siz << " tlut 0x" << std::hex << c.tlut << " address 0x"
                                      << c.address << std::dec << " stride " << c.stride << " texel (" << x << ", " << y
                                      << ") channel " << ch << ": " << got[ch] * 255.0f << " instead of " << int(expected[ch]);
                    }
                }
            }
        }
    }
    readback->unmap();
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
