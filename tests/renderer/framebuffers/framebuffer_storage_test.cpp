// Framebuffer storage on the software device: console rows uploaded,
// drawn into a target, downloaded and written back give the same bytes; the
// comparing upload counts changed pixels; slots and readbacks follow their
// rules; dither patterns and console-memory bounds.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "console_pixels_reference.h"
#include "library_fixture.h"
#include "prism/framebuffers/framebuffer.h"
#include "prism/framebuffers/render_target.h"
#include "prism/framebuffers/texture_pool.h"

namespace {

using namespace Prism;

constexpr uint32_t framebufferAddress = 0x10000;

class FramebufferStorageTest : public prismtest::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        memoryBytes.assign(0x80000, 0);
        std::mt19937 random(0x51A7);
        for (uint8_t& byte : memoryBytes) byte = uint8_t(random());
    }
    void releaseTestObjects() override {
        framebuffers.clear();
        targets.clear();
        pool.reset();
    }

    ConsoleMemory memory() { return {memoryBytes.data(), uint32_t(memoryBytes.size())}; }

    Framebuffer& framebuffer(uint32_t address, uint32_t width, uint32_t height, uint8_t siz, uint8_t fmt) {
        framebuffers.push_back(std::make_unique<Framebuffer>());
        Framebuffer& fb = *framebuffers.back();
        fb.addressStart = address;
        fb.width = width;
        fb.height = height;
        fb.siz = siz;
        fb.fmt = fmt;
        fb.addressEnd = address + fb.imageRowBytes(width) * height;
        fb.accumulateCounters(0, 0, 0, 1); // drawn without dither
        return fb;
    }

    RenderTarget& target(uint32_t type, uint32_t width, uint32_t height, uint32_t samples = 1) {
        targets.push_back(std::make_unique<RenderTarget>(0, type, prismtest::multisampling(samples), false));
        targets.back()->resize(worker.get(), width, height);
        return *targets.back();
    }

    void run(const std::function<void()>& record) {
        QueueWorkerExecution execution(worker.get());
        record();
    }

    // Uploads the framebuffer's rows 0 .. rows - 1 and draws them into the target.
    void load(Framebuffer& fb, RenderTarget& t, uint32_t rows) {
        PoolTexture* entry = fb.uploadRamToPoolTexture(worker.get(), pool.get(), t.type, fb.fmt, memory(), fb.addressStart, rows,
                                                       library.get());
        ASSERT_NE(entry, nullptr);
        t.copyFromRAM(worker.get(), entry, fb.width, rows, 0, library.get());
    }

    // The pixels a comparing upload of a 16 x 8 framebuffer's rows finds
    // changed against its newest slot.
    uint32_t changesAgainstNewestSlot(Framebuffer& fb) {
        uint32_t count = 0;
        run([&] {
            PoolTexture* entry = pool->acquire(worker.get(), PoolTexture::Color, 16, 8, false);
            count = fb.copyRAMToPoolTexture(worker.get(), entry, memory(), fb.addressStart, 8, 0, false, library.get());
        });
        return count;
    }

    std::vector<uint8_t> consoleBytes(uint32_t address, uint32_t length) {
        std::vector<uint8_t> bytes(length);
        ConsoleBytes(memory()).read(address, bytes.data(), length);
        return bytes;
    }

    std::vector<uint8_t> memoryBytes;
    std::vector<std::unique_ptr<Framebuffer>> framebuffers;
    std::vector<std::unique_ptr<RenderTarget>> targets;
    std::unique_ptr<TexturePool> pool = std::make_unique<TexturePool>();
};

TEST_F(FramebufferStorageTest, ColorRowsComeBackAsTheyWereAndChangedPixelsAreCounted) {
    Framebuffer& fb = framebuffer(framebufferAddress, 320, 240, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 320, 240);
    const std::vector<uint8_t> before = memoryBytes;
    run([&] {
        load(fb, t, 240);
        fb.copyRenderTargetToRAM(worker.get(), &t, 320, 0, 240, 0, 1, library.get());
    });
    std::fill_n(memoryBytes.begin() + framebufferAddress, 320 * 240 * 2, 0);
    fb.readRamRows(memory(), 320, 0, 240);
    EXPECT_TRUE(memoryBytes == before) << "every byte of the image is restored and no other is touched";

    // 37 pixels changed by the CPU, compared with the written-back image.
    std::mt19937 random(37);
    std::vector<uint32_t> pixels(320 * 240);
    for (uint32_t i = 0; i < pixels.size(); i++) pixels[i] = i;
    std::shuffle(pixels.begin(), pixels.end(), random);
    for (uint32_t i = 0; i < 37; i++) {
        const uint32_t address = framebufferAddress + pixels[i] * 2;
        memoryBytes[address ^ 3] ^= 0x5A; // the pixel's first byte
    }
    fb.storage.resetSlots();
    uint32_t changed = 0, plain = 0;
    run([&] {
        PoolTexture* entry = pool->acquire(worker.get(), PoolTexture::Color, 320, 240, false);
        changed = fb.copyRAMToPoolTexture(worker.get(), entry, memory(), framebufferAddress, 240, 0, false, library.get());
        plain = fb.copyRAMToPoolTexture(worker.get(), entry, memory(), framebufferAddress, 240, 0, true, library.get());
    });
    EXPECT_EQ(changed, 37u);
    EXPECT_EQ(plain, 320u * 240u) << "without comparison every pixel counts";
    EXPECT_EQ(fb.storage.ramSlotCount, 3u);
}

TEST_F(FramebufferStorageTest, RowsOfEveryPixelKindComeBackForTheDownloadedRowsOnly) {
    const struct {
        const char* name;
        uint8_t siz, fmt;
        uint32_t targetType;
        uint8_t keptBits; // of each console byte pair: the depth slope bits read back as 0
        uint32_t samples;
    } kinds[] = {
        {"RGBA32", 3, 0, RenderTarget::Color, 0xFF, 1},
        {"I8", 1, 4, RenderTarget::Color, 0xFF, 1},
        {"RGBA16", 2, 0, RenderTarget::Color, 0xFF, 1},
        {"depth", 2, Framebuffer::DepthFormat, RenderTarget::Depth, 0xFC, 1},
        {"4-sample RGBA16", 2, 0, RenderTarget::Color, 0xFF, 4},
        {"4-sample depth", 2, Framebuffer::DepthFormat, RenderTarget::Depth, 0xFC, 4},
    };
    constexpr uint32_t width = 40, height = 16, rowStart = 3, rowEnd = 11;
    uint32_t librarySamples = 1;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Multisampled targets need the change-drawing pipelines built for their count.
        if (kind.samples != librarySamples) library = makeLibrary(false, librarySamples = kind.samples);
        Framebuffer& fb = framebuffer(framebufferAddress, width, height, kind.siz, kind.fmt);
        RenderTarget& t = target(kind.targetType, width, height, kind.samples);
        const uint32_t rowBytes = fb.imageRowBytes(width);
        const std::vector<uint8_t> original = consoleBytes(framebufferAddress, rowBytes * height);
        run([&] {
            load(fb, t, height);
            fb.copyRenderTargetToRAM(worker.get(), &t, width, rowStart, rowEnd, kind.fmt, 7, library.get());
        });
        std::fill_n(memoryBytes.begin() + framebufferAddress, rowBytes * height, 0);
        fb.readRamRows(memory(), width, rowStart, rowEnd);
        const std::vector<uint8_t> after = consoleBytes(framebufferAddress, rowBytes * height);
        for (uint32_t i = 0; i < after.size(); i++) {
            const uint32_t row = i / rowBytes;
            const bool downloaded = row >= rowStart && row < rowEnd;
            const uint8_t mask = i % 2 == 1 ? kind.keptBits : 0xFF;
            ASSERT_EQ(after[i], downloaded ? uint8_t(original[i] & mask) : 0) << "byte " << i << " row " << row;
        }
    }
}

TEST_F(FramebufferStorageTest, DownloadsLandAtTheirConsoleBytePositions) {
    // Two 16-bit pixels a row: the rows start at word boundaries and half-words.
    Framebuffer& fb = framebuffer(framebufferAddress, 3, 4, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 3, 4);
    const std::vector<uint8_t> original = consoleBytes(framebufferAddress, 24);
    run([&] {
        load(fb, t, 4);
        fb.copyRenderTargetToRAM(worker.get(), &t, 3, 1, 3, 0, 0, library.get());
        fb.copyRenderTargetToRAM(worker.get(), &t, 1, 0, 1, 0, 0, library.get());
    });
    std::fill_n(memoryBytes.begin() + framebufferAddress, 24, 0xEE);
    fb.readRamRows(memory(), 3, 1, 3); // console bytes 6 .. 17
    fb.readRamRows(memory(), 1, 0, 1); // a 2-byte region: the word's other half stays
    for (uint32_t i = 0; i < 24; i++) {
        const bool written = (i >= 6 && i < 18) || i < 2;
        const uint8_t host = memoryBytes[(framebufferAddress + i) ^ 3];
        EXPECT_EQ(host, written ? original[i] : 0xEE) << "console byte " << i;
    }
    // A read with no download left writes nothing.
    fb.readRamRows(memory(), 3, 0, 4);
    EXPECT_EQ(memoryBytes[(framebufferAddress + 20) ^ 3], 0xEE);
}

// Of a download's rows only the columns asked for reach console memory: the
// other bytes of those rows keep what console memory holds. Column 3 of a
// 16-bit image starts in the middle of a word.
TEST_F(FramebufferStorageTest, OnlyTheAskedColumnsOfADownloadsRowsReachConsoleMemory) {
    Framebuffer& fb = framebuffer(framebufferAddress, 8, 4, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 8, 4);
    const std::vector<uint8_t> original = consoleBytes(framebufferAddress, 64);
    run([&] {
        load(fb, t, 4);
        fb.copyRenderTargetToRAM(worker.get(), &t, 8, 1, 3, 0, 0, library.get());
    });
    std::fill_n(memoryBytes.begin() + framebufferAddress, 64, 0xEE);
    fb.readRamRows(memory(), 8, 1, 3, 3, 6);
    for (uint32_t i = 0; i < 64; i++) {
        const uint32_t row = i / 16, column = i % 16 / 2;
        const bool written = row >= 1 && row < 3 && column >= 3 && column < 6;
        EXPECT_EQ(memoryBytes[(framebufferAddress + i) ^ 3], written ? original[i] : 0xEE) << "console byte " << i;
    }
}

TEST_F(FramebufferStorageTest, FramebuffersPastTheEndOfConsoleMemoryAreClipped) {
    // 64 16-bit pixels a row, 4 rows from 0x7FF00: the last 256 bytes lie
    // outside the 0x80000 bytes of memory; guard bytes follow.
    memoryBytes.resize(0x80000 + 64, 0xC3);
    const ConsoleMemory clipped{memoryBytes.data(), 0x80000};
    Framebuffer& fb = framebuffer(0x7FF00, 64, 4, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 64, 4);
    std::vector<uint8_t> inside(256);
    ConsoleBytes(clipped).read(0x7FF00, inside.data(), 256);
    run([&] {
        PoolTexture* entry = fb.uploadRamToPoolTexture(worker.get(), pool.get(), 1, 0, clipped, 0x7FF00, 4, library.get());
        t.copyFromRAM(worker.get(), entry, 64, 4, 0, library.get());
        fb.copyRenderTargetToRAM(worker.get(), &t, 64, 0, 4, 0, 0, library.get());
    });
    std::fill_n(memoryBytes.begin() + 0x7FF00, 256, 0);
    std::fill(memoryBytes.begin() + 0x80000, memoryBytes.end(), 0x11);
    fb.readRamRows(clipped, 64, 0, 4);
    std::vector<uint8_t> back(256);
    ConsoleBytes(clipped).read(0x7FF00, back.data(), 256);
    EXPECT_EQ(back, inside);
    for (uint32_t i = 0x80000; i < memoryBytes.size(); i++) ASSERT_EQ(memoryBytes[i], 0x11) << "guard byte " << i;
}

TEST_F(FramebufferStorageTest, DitherPatternsOfTheRGBAEncoding) {
    // One colour whose three 8-bit levels (198, 66, 132) reach the next
    // 5-bit value at dither values 2, 6 and 4.
    constexpr uint32_t width = 8, height = 4;
    constexpr uint8_t magicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    constexpr uint8_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    constexpr uint8_t none[16] = {};
    const uint32_t fields[3] = {24, 8, 16};
    const uint16_t color = uint16_t(fields[0] << 11 | fields[1] << 6 | fields[2] << 1 | 1);
    for (uint32_t i = 0; i < width * height; i++) {
        memoryBytes[(framebufferAddress + 2 * i) ^ 3] = uint8_t(color >> 8);
        memoryBytes[(framebufferAddress + 2 * i + 1) ^ 3] = uint8_t(color);
    }
    struct Pattern {
        const char* name;
        std::array<int32_t, 4> counters;
        const uint8_t* values; // null: noise
    };
    const Pattern patterns[] = {{"Bayer", {3, 7, 7, 1}, bayer},   {"magic square", {5, 0, 0, 5}, magicSquare},
                                {"Bayer", {0, 9, 2, 9}, bayer},   {"none", {0, 0, 0, 4}, none},
                                {"noise", {0, 0, 6, 0}, nullptr}, {"noise", {0, 0, 6, 0}, nullptr}};
    std::vector<std::vector<uint16_t>> noiseImages;
    uint32_t seed = 1;
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        Framebuffer& fb = framebuffer(framebufferAddress, width, height, 2, 0);
        fb.ditherCounters = pattern.counters;
        RenderTarget& t = target(RenderTarget::Color, width, height);
        run([&] {
            load(fb, t, height);
            fb.copyRenderTargetToRAM(worker.get(), &t, width, 0, height, 0, seed++, library.get());
        });
        const std::vector<uint8_t> saved = memoryBytes;
        fb.readRamRows(memory(), width, 0, height);
        const std::vector<uint8_t> encoded = consoleBytes(framebufferAddress, width * height * 2);
        memoryBytes = saved;
        std::vector<uint16_t> words;
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const uint32_t i = y * width + x;
                const uint16_t word = uint16_t(encoded[2 * i] << 8 | encoded[2 * i + 1]);
                words.push_back(word);
                EXPECT_EQ(word & 1, 1) << x << ", " << y;
                const uint32_t got[3] = {uint32_t(word >> 11), uint32_t((word >> 6) & 31), uint32_t((word >> 1) & 31)};
                for (int c = 0; c < 3; c++) {
                    const uint32_t level = prismtest::widen5(fields[c]);
                    if (pattern.values != nullptr) {
                        EXPECT_EQ(got[c], (level + pattern.values[(y & 3) * 4 + (x & 3)]) >> 3) << x << ", " << y << " field " << c;
                    } else {
                        EXPECT_TRUE(got[c] == level >> 3 || got[c] == (level + 7) >> 3) << x << ", " << y << " field " << c;
                    }
                }
            }
        }
        if (pattern.values == nullptr) noiseImages.push_back(words);
    }
    // Noise changes with the seed.
    ASSERT_EQ(noiseImages.size(), 2u);
    EXPECT_NE(noiseImages[0], noiseImages[1]);
}

// Which encoding program a download takes: two pixels an invocation for
// 16-bit RGBA without noise and single-sampled depth of an even width, eight
// for a width that divides by 8.
TEST(FramebufferDownloadProgram, PixelPairsOnlyForEvenWidthsOfTheirKinds) {
    using P = FramebufferStorage::DownloadProgram;
    const struct {
        uint32_t fmt, siz, dither;
        bool multisampled;
        uint32_t width;
        P expected;
    } rows[] = {
        {0, 2, 0, false, 320, P::ColorRGBA16Wide},  {0, 2, 3, false, 8, P::ColorRGBA16Wide},
        {0, 2, 0, false, 324, P::ColorRGBA16Pairs}, {0, 2, 3, false, 2, P::ColorRGBA16Pairs},
        {0, 2, 1, false, 319, P::ColorRGBA16},      {0, 2, 2, false, 320, P::Color}, // noise
        {0, 3, 0, false, 320, P::Color},            {4, 1, 0, false, 320, P::Color},
        {0, 2, 0, true, 320, P::ColorRGBA16Wide},   // the resolved colour is read
        {5, 2, 0, false, 320, P::DepthWide},        {5, 2, 0, false, 12, P::DepthPairs},
        {5, 2, 0, false, 1, P::Depth},              {5, 2, 0, true, 320, P::DepthMultisampled},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FramebufferStorage::downloadProgram(row.fmt, row.siz, row.dither, row.multisampled, row.width), row.expected)
            << row.fmt << " " << row.siz << " " << row.dither << " " << row.multisampled << " " << row.width;
    }
}

// Targets of arbitrary texels (colours off the 5-bit levels, depths
// anywhere) encoded at a width that divides by 8 (eight pixels an
// invocation), an even one (two) and an odd one (one a pixel), over rows
// starting at an odd row, against the console
// rules: each dither pattern of the 16-bit form, and depth. Bytes of rows
// outside the download stay as they were.
TEST_F(FramebufferStorageTest, DownloadsOfEvenAndOddWidthsEncodeEveryPixelByTheRules) {
    constexpr uint8_t magicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    constexpr uint8_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    constexpr uint8_t none[16] = {};
    const struct {
        const char* name;
        std::array<int32_t, 4> counters;
        const uint8_t* dither; // null: depth
    } kinds[] = {
        {"magic square", {1, 0, 0, 0}, magicSquare},
        {"Bayer", {0, 1, 0, 0}, bayer},
        {"none", {0, 0, 0, 1}, none},
        {"depth", {0, 0, 0, 1}, nullptr},
    };
    constexpr uint32_t height = 12, rowStart = 3, rowEnd = 11;
    std::mt19937 random(0x0D0D);
    for (const auto& kind : kinds) {
        for (const uint32_t width : {40u, 42u, 41u}) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(width);
            const bool depth = kind.dither == nullptr;
            Framebuffer& fb = framebuffer(framebufferAddress, width, height, 2, depth ? Framebuffer::DepthFormat : 0);
            fb.ditherCounters = kind.counters;
            RenderTarget& t = target(depth ? RenderTarget::Depth : RenderTarget::Color, width, height);
            std::vector<uint8_t> colours(width * height * 4);
            std::vector<float> depths(width * height);
            for (uint8_t& c : colours) c = uint8_t(random());
            for (float& d : depths) d = float(random() % 1000001) / 1000000.0f;
            if (depth) upload(t.texture.get(), depths.data(), width, height, 4);
            else upload(t.texture.get(), colours.data(), width, height, 4);
            run([&] { fb.copyRenderTargetToRAM(worker.get(), &t, width, rowStart, rowEnd, fb.fmt, 5, library.get()); });
            std::fill_n(memoryBytes.begin() + framebufferAddress, width * height * 2, 0xEE);
            fb.readRamRows(memory(), width, rowStart, rowEnd);
            const std::vector<uint8_t> after = consoleBytes(framebufferAddress, width * height * 2);
            uint32_t wrong = 0;
            for (uint32_t y = 0; y < height; y++) {
                for (uint32_t x = 0; x < width; x++) {
                    const uint32_t i = y * width + x;
                    const uint16_t got = uint16_t(after[2 * i] << 8 | after[2 * i + 1]);
                    uint16_t expected = 0xEEEE;
                    if (y >= rowStart && y < rowEnd && depth) {
                        expected = prismtest::wordOfDepth(depths[i]);
                    } else if (y >= rowStart && y < rowEnd) {
                        const uint32_t d = kind.dither[(y & 3) * 4 + (x & 3)];
                        const uint8_t* c = &colours[4 * i];
                        auto field = [&](int k) { return std::min<uint32_t>(c[k] + d, 255) >> 3; };
                        expected = uint16_t(field(0) << 11 | field(1) << 6 | field(2) << 1 | ((c[3] & 7) >> 2));
                    }
                    if (got != expected && wrong++ < 4) ADD_FAILURE() << x << ", " << y << ": " << got << " not " << expected;
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// 8-bit intensity and palette images and 32-bit colour images against the
// console rules, both ways. A target of texels whose channels all differ
// encodes one byte a pixel, red for an even column and green for an odd
// one, or four bytes, red first; console bytes decode into a target as one
// intensity in every channel, or as red, green, blue and alpha from the
// pixel's first byte on. An odd width starts rows inside words.
TEST_F(FramebufferStorageTest, EightAndThirtyTwoBitImagesConvertByTheRules) {
    const struct {
        const char* name;
        uint8_t siz, fmt;
    } kinds[] = {{"I8", 1, 4}, {"CI8", 1, 2}, {"RGBA32", 3, 0}};
    constexpr uint32_t width = 41, height = 12, rowStart = 3, rowEnd = 11;
    std::mt19937 random(0x0832);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Framebuffer& fb = framebuffer(framebufferAddress, width, height, kind.siz, kind.fmt);
        const uint32_t pixelBytes = kind.siz == 3 ? 4 : 1, rowBytes = fb.imageRowBytes(width);
        RenderTarget& drawn = target(RenderTarget::Color, width, height);
        std::vector<uint8_t> colours(width * height * 4);
        for (uint8_t& c : colours) c = uint8_t(random());
        upload(drawn.texture.get(), colours.data(), width, height, 4);
        run([&] { fb.copyRenderTargetToRAM(worker.get(), &drawn, width, rowStart, rowEnd, kind.fmt, 5, library.get()); });
        std::fill_n(memoryBytes.begin() + framebufferAddress, rowBytes * height, 0xEE);
        fb.readRamRows(memory(), width, rowStart, rowEnd);
        const std::vector<uint8_t> encoded = consoleBytes(framebufferAddress, rowBytes * height);
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const uint8_t* c = &colours[4 * (y * width + x)];
                for (uint32_t b = 0; b < pixelBytes; b++) {
                    const bool downloaded = y >= rowStart && y < rowEnd;
                    const uint8_t expected = !downloaded ? 0xEE : pixelBytes == 4 ? c[b] : c[x % 2];
                    const uint8_t got = encoded[y * rowBytes + x * pixelBytes + b];
                    if (got != expected && wrong++ < 4)
                        ADD_FAILURE() << "encoded " << x << ", " << y << " byte " << b << ": " << int(got) << " not " << int(expected);
                }
            }
        }
        EXPECT_EQ(wrong, 0u);

        wrong = 0;
        for (uint32_t i = 0; i < rowBytes * height; i++) memoryBytes[(framebufferAddress + i) ^ 3] = uint8_t(random());
        const std::vector<uint8_t> console = consoleBytes(framebufferAddress, rowBytes * height);
        RenderTarget& decoded = target(RenderTarget::Color, width, height);
        run([&] { load(fb, decoded, height); });
        const std::vector<uint8_t> texels = readTexture(decoded.texture.get());
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                for (uint32_t k = 0; k < 4; k++) {
                    const uint8_t expected = console[y * rowBytes + x * pixelBytes + (pixelBytes == 4 ? k : 0)];
                    const uint8_t got = texels[4 * (y * width + x) + k];
                    if (got != expected && wrong++ < 4)
                        ADD_FAILURE() << "decoded " << x << ", " << y << " channel " << k << ": " << int(got) << " not " << int(expected);
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(FramebufferStorageTest, ResetSlotsKeepsTheNewestImageToCompareWith) {
    Framebuffer& fb = framebuffer(framebufferAddress, 16, 8, 2, 0);
    const uint32_t bytes = 16 * 8 * 2;
    const std::vector<uint8_t> first = memoryBytes;
    std::vector<uint32_t> counts;
    const rhi::RenderBuffer* third = nullptr;
    run([&] {
        PoolTexture* entry = pool->acquire(worker.get(), PoolTexture::Color, 16, 8, false);
        for (uint32_t image = 0; image < 3; image++) {
            // Each image changes the first `image + 1` pixels of the one before.
            for (uint32_t p = 0; p <= image; p++) memoryBytes[(framebufferAddress + 2 * p) ^ 3] ^= uint8_t(0x80 >> image);
            counts.push_back(fb.copyRAMToPoolTexture(worker.get(), entry, memory(), framebufferAddress, 8, 0, false, library.get()));
        }
        third = fb.storage.ramSlots[2].buffer.get();
    });
    EXPECT_EQ(counts, (std::vector<uint32_t>{16 * 8, 2, 3}));
    fb.storage.resetSlots();
    EXPECT_EQ(fb.storage.ramSlotCount, 1u);
    EXPECT_EQ(fb.storage.ramSlots[0].buffer.get(), third);
    EXPECT_EQ(fb.storage.ramSlots.size(), 3u) << "slots stay for reuse";

    // Back to the first image: its pixels 0, 1 and 2 differ from the third.
    std::memcpy(memoryBytes.data() + framebufferAddress, first.data() + framebufferAddress, bytes);
    EXPECT_EQ(changesAgainstNewestSlot(fb), 3u);
}

TEST_F(FramebufferStorageTest, ADownloadPastTheNewestSlotStartsALargerSlotWithItsBytes) {
    Framebuffer& loader = framebuffer(framebufferAddress, 16, 8, 2, 0);
    Framebuffer& fb = framebuffer(framebufferAddress, 16, 8, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 16, 8);
    run([&] {
        load(loader, t, 8);
        // The newest slot holds rows 0 .. 3 only; the download needs rows up to 7.
        fb.uploadRamToPoolTexture(worker.get(), pool.get(), 1, 0, memory(), framebufferAddress, 4, library.get());
        fb.copyRenderTargetToRAM(worker.get(), &t, 16, 2, 8, 0, 0, library.get());
    });
    EXPECT_EQ(fb.storage.ramSlotCount, 2u);
    EXPECT_EQ(fb.storage.ramSlots[1].capacity, 16u * 8u * 2u);
    fb.readRamRows(memory(), 16, 2, 8);
    fb.storage.resetSlots();
    // Rows 0 and 1 came from the smaller slot, rows 2 .. 7 from the target:
    // the new slot equals console memory.
    EXPECT_EQ(changesAgainstNewestSlot(fb), 0u);
}

// A first download into a framebuffer without slots writes rows 2 .. 7 of
// a new slot; its rows 0 and 1 are zero, not what the heap held: an upload
// compared with it counts no change where console memory holds zeros too.
TEST_F(FramebufferStorageTest, AFirstDownloadsSlotHoldsZerosOutsideItsRows) {
    Framebuffer& loader = framebuffer(framebufferAddress, 16, 8, 2, 0);
    Framebuffer& fb = framebuffer(framebufferAddress, 16, 8, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 16, 8);
    run([&] {
        load(loader, t, 8);
        fb.copyRenderTargetToRAM(worker.get(), &t, 16, 2, 8, 0, 0, library.get());
    });
    ASSERT_EQ(fb.storage.ramSlotCount, 1u);
    fb.readRamRows(memory(), 16, 2, 8);
    fb.storage.resetSlots();
    std::fill_n(memoryBytes.begin() + framebufferAddress, 2 * 16 * 2, uint8_t{0});
    EXPECT_EQ(changesAgainstNewestSlot(fb), 0u);
}

TEST_F(FramebufferStorageTest, UploadsFromChangeRecordsAndEmptyRegions) {
    Framebuffer& fb = framebuffer(framebufferAddress, 8, 4, 2, 0);
    RenderTarget& t = target(RenderTarget::Color, 8, 4);
    RdramChangeSet changes;
    // Rows 1 .. 3 captured under stamp 5, but only one row of them later under 9.
    const uint32_t rowAddress = framebufferAddress + 16;
    changes.addChange(5, rowAddress, memoryBytes.data() + rowAddress, 48);
    std::vector<uint8_t> zeros(16, 0);
    changes.addChange(9, rowAddress, zeros.data(), 16);
    PoolTexture* none = nullptr;
    PoolTexture* early = nullptr;
    PoolTexture* empty = nullptr;
    run([&] {
        t.clearColorTarget(worker.get());
        none = fb.uploadRamChanges(worker.get(), &changes, pool.get(), 1, 0, 4, 1, 3, library.get());
        early = fb.uploadRamChanges(worker.get(), &changes, pool.get(), 1, 0, 8, 1, 3, library.get());
        t.copyFromRAM(worker.get(), early, 8, 3, 1, library.get());
        empty = fb.uploadRamToPoolTexture(worker.get(), pool.get(), 1, 0, memory(), framebufferAddress, 0, library.get());
    });
    EXPECT_EQ(none, nullptr) << "nothing captured by stamp 4";
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(pool->entries.size(), 1u) << "an empty region takes no entry";
    const std::vector<uint8_t> pixels = readTexture(t.texture.get());
    for (uint32_t y = 1; y < 4; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            const uint32_t a = framebufferAddress + y * 16 + x * 2;
            const uint16_t word = uint16_t(memoryBytes[a ^ 3] << 8 | memoryBytes[(a + 1) ^ 3]);
            const prismtest::Bytes4 expected = prismtest::colorOfRGBA16(word);
            for (int c = 0; c < 4; c++) EXPECT_EQ(pixels[(y * 8 + x) * 4 + c], expected[c]) << x << ", " << y;
        }
    }
}

} // namespace
