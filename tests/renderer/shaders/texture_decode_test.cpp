// The texture-decode program against a CPU reference written from the
// decoding rules: every format and pixel size, without a palette and with
// each palette kind, on random texture memory, at tile layouts that swap the
// words of odd rows, wrap around a half of texture memory and have no stride.
#include <cmath>
#include <cstring>
#include <random>

#include "library_fixture.h"
#include "shaders/library_constants.h"

namespace {

using namespace Prism;
using rhi::RenderFormat;

using Texel = std::array<uint8_t, 4>;

// One texel as the decoding rules give it, as 8-bit channels.
Texel referenceTexel(const uint8_t* tmem, const TextureDecodeCB& c, uint32_t x, uint32_t y) {
    const Texel black{0, 0, 0, 255};
    if (c.siz > 3) return black;
    const bool rgba32 = c.fmt == 0 && c.siz == 3;
    const bool palettized = c.tlut > 0;
    const uint32_t mask = rgba32 || palettized ? 2047 : 4095;
    const uint32_t shift = rgba32 ? 2 : c.siz;
    const uint32_t offset = y * c.stride + ((x << shift) >> 1);
    const auto byteAt = [&](uint32_t o, uint32_t base) -> uint32_t {
        uint32_t address = c.address + o;
        if (y % 2 == 1) {
            const uint32_t rowStart = c.stride == 0 ? 0 : (o / c.stride) * c.stride;
            address = c.address + rowStart + (((o - rowStart) / 4) ^ 1) * 4 + (o & 3);
        }
        return tmem[((address & mask) | base) & 4095];
    };
    const uint32_t b0 = byteAt(offset, 0), b1 = byteAt(offset + 1, 0);
    const uint32_t n = x % 2 == 0 ? b0 >> 4 : b0 & 15;
    const auto rgba16 = [](uint32_t v) -> Texel {
        const auto widen = [](uint32_t f) { return uint8_t((f << 3) | (f >> 2)); };
        return {widen((v >> 11) & 31), widen((v >> 6) & 31), widen((v >> 1) & 31), uint8_t(v & 1 ? 255 : 0)};
    };
    const auto all = [](uint32_t v) { return Texel{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)}; };

    if (palettized) {
        const uint32_t entry = c.siz == 0 ? 2048 + c.palette * 128 + n * 8 : 2048 + b0 * 8;
        const uint32_t v = (tmem[entry & 4095] << 8) | tmem[(entry + 1) & 4095];
        if (c.tlut == 0x8000) return rgba16(v);
        if (c.tlut == 0xC000) return {uint8_t(v >> 8), uint8_t(v >> 8), uint8_t(v >> 8), uint8_t(v & 255)};
        return black;
    }
    const uint32_t o2 = rgba32 ? offset : offset + 2, base2 = rgba32 ? 2048 : 0;
    const uint32_t b2 = byteAt(o2, base2), b3 = byteAt(o2 + 1, base2);
    switch (c.siz) {
    case 0:
        if (c.fmt == 0 || c.fmt == 4) return all(n * 17);
        if (c.fmt == 3) {
            const uint32_t i = n & 14, intensity = (i << 4) | (i << 1) | (i >> 2);
            return {uint8_t(intensity), uint8_t(intensity), uint8_t(intensity), uint8_t(n & 1 ? 255 : 0)};
        }
        if (c.fmt == 2) return all(((c.palette << 4) | n) & 255);
        return black;
    case 1:
        if (c.fmt == 0 || c.fmt == 2 || c.fmt == 4) return all(b0);
        if (c.fmt == 3) return {uint8_t((b0 >> 4) * 17), uint8_t((b0 >> 4) * 17), uint8_t((b0 >> 4) * 17), uint8_t((b0 & 15) * 17)};
        return black;
    case 2:
        if (c.fmt == 0) return rgba16((b0 << 8) | b1);
        if (c.fmt == 3) return {uint8_t(b0), uint8_t(b0), uint8_t(b0), uint8_t(b1)};
        if (c.fmt == 2 || c.fmt == 4) return {uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)};
        return black;
    default:
        if (c.fmt == 0) return {uint8_t(b0), uint8_t(b1), uint8_t(b2), uint8_t(b3)};
        if (c.fmt >= 2 && c.fmt <= 4) {
            return x % 2 == 1 ? Texel{uint8_t(b0), uint8_t(b1), uint8_t(b0), uint8_t(b1)}
                              : Texel{uint8_t(b2), uint8_t(b3), uint8_t(b2), uint8_t(b3)};
        }
        return black;
    }
}

class TextureDecodeTest : public prismtest::LibraryGpuTest {
protected:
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
    constexpr uint32_t caseBytes = width * height * texelBytes;
    std::mt19937 random(0x7E3D);
    std::vector<uint8_t> memory(4096);
    for (uint8_t& byte : memory) byte = uint8_t(random());

    // (address, stride, palette): plain rows; rows near the end of the lower
    // half with a stride that is not a multiple of 8; no stride at all.
    const uint32_t layouts[][3] = {{0x100, 32, 3}, {0x7E8, 20, 15}, {0x40, 0, 9}};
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
    list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderTextureBarrier::Layout(tmem.get(), rhi::RenderTextureLayout::SHADER_READ));
    list->setPipeline(library->textureDecode.pipeline.get());
    list->setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
    list->setComputeDescriptorSet(set->get(), 0);
    for (size_t i = 0; i < cases.size(); i++) {
        list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderTextureBarrier::Layout(output.get(), rhi::RenderTextureLayout::GENERAL));
        list->setComputePushConstants(0, &cases[i]);
        list->dispatch((width + 7) / 8, (height + 7) / 8, 1);
        list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(output.get(), rhi::RenderTextureLayout::COPY_SOURCE));
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R32G32B32A32_FLOAT, width,
                                                                                height, 1, width, i * caseBytes),
                                rhi::RenderTextureCopyLocation::Subresource(output.get()));
    }
    list->end();
    executeAndWait(list.get());

    const auto* texels = static_cast<const float*>(readback->map());
    size_t mismatches = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const TextureDecodeCB& c = cases[i];
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const Texel expected = referenceTexel(memory.data(), c, x, y);
                const float* got = texels + (i * width * height + y * width + x) * 4;
                for (int ch = 0; ch < 4; ch++) {
                    // The driver may divide by 255 to within an ulp or so:
                    // the 8-bit value is what must be exact.
                    if (std::abs(got[ch] * 255.0f - float(expected[ch])) < 0.01f) continue;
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
