// Images handed to the UI by name: the queue from any thread, the name map
// and loading through the renderer's decoders, on the recording kit. The
// bytes are outside input: damaged files and wrong sizes must be refused.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <thread>

#include "hostui/render_interface.h"
#include "recording_kit.h"

namespace {

using hostui::RmlRenderInterface_Prism;
using hostui::RmlRenderInterface_Prism_impl;
using hostui::test::KitLog;
using hostui::test::RecordingDevice;
using hostui::test::RecordingInterface;

// Builds a real PNG file in memory, every channel 0x80. The writer may hand over its output in
// several pieces, so the callback appends to the vector passed as context instead of replacing it.
std::vector<uint8_t> png(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width * height * 4), 0x80);
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

// Raw pixels, four bytes each, with no size stored in them. The caller names the size separately,
// which lets a test pass one that disagrees with the bytes.
std::vector<uint8_t> rgba(int width, int height) { return std::vector<uint8_t>(size_t(width * height * 4), 0x7F); }

struct Loaded {
    bool ok;
    uidoc::TextureHandle handle;
    int width, height;
};

// Each test gets an interface of its own, so texture handles start afresh and the tests can name
// the exact handle they expect.
class UiImageQueue : public ::testing::Test {
protected:
    void SetUp() override { ui = std::make_unique<RmlRenderInterface_Prism_impl>(&kit, &device); }
    void TearDown() override { ui.reset(); }
    Loaded load(const std::string& name) {
        // The start values differ from what the tests expect of a load, so an output that a load
        // left untouched shows up in the comparisons.
        Loaded result{false, 99, -1, -1};
        result.ok = ui->load_texture(result.handle, result.width, result.height, name);
        return result;
    }

    // The order of these members matters: the device is built with the log, and the interface is
    // given pointers to the kit and the device. Declared last, `ui` would also be destroyed first,
    // even without the reset in TearDown.
    KitLog log;
    RecordingInterface kit;
    RecordingDevice device{log, rhi::RenderSampleCount::COUNT_1};
    std::unique_ptr<RmlRenderInterface_Prism_impl> ui;
};

TEST_F(UiImageQueue, NamesLoadTheFirstImageQueuedUnderThem) {
    ui->queue_image_from_bytes_rgba32("pair", rgba(2, 1), 2, 1);
    ui->queue_image_from_bytes_rgba32("pair", rgba(3, 1), 3, 1); // dropped: the first stays
    ui->queue_image_from_bytes("thumb", png(5, 3));
    ui->queue_image_from_bytes_rgba32("dot", rgba(1, 1), 1, 1);

    // A name nobody queued is no error: the load succeeds with the shared 1 x 1 placeholder,
    // handle 1. An image that was queued but cannot be used makes the load fail instead, as the
    // next test shows.
    const Loaded missing = load("never queued");
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.handle, 1u);
    EXPECT_EQ(missing.width, 1);
    EXPECT_EQ(missing.height, 1);
    EXPECT_TRUE(log.find("texture+").empty()) << "the placeholder comes into being at its first draw";

    const struct {
        const char* name;
        int width, height;
    } rows[] = {{"pair", 2, 1}, {"thumb", 5, 3}, {"dot", 1, 1}};
    // Handle 1 belongs to the placeholder, so textures of real images count up from 2.
    uidoc::TextureHandle expected = 2;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The mark limits the searches below to what this one load adds to the log.
        const size_t before = log.mark();
        const Loaded loaded = load(row.name);
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.handle, expected++);
        EXPECT_EQ(loaded.width, row.width);
        EXPECT_EQ(loaded.height, row.height);
        // Uploaded and waited for; the staging buffer is gone once it ran.
        EXPECT_EQ(log.find("execute", before).size(), 1u);
        EXPECT_EQ(log.find("wait", before).size(), 1u);
        EXPECT_EQ(log.find("buffer-", before).size(), 1u);
    }

    // Queued after the name was loaded: dropped, loads keep the first image.
    ui->queue_image_from_bytes_rgba32("pair", rgba(4, 4), 4, 4);
    // The three rows took handles 2, 3 and 4, so this load gets 5. Its width of 2 shows that
    // neither the 3 x 1 nor the 4 x 4 image replaced the first.
    const Loaded again = load("pair");
    EXPECT_EQ(again.width, 2);
    EXPECT_EQ(again.handle, 5u) << "each load makes a texture of its own";
    const size_t before = log.mark();
    // Handle 2 came from the first load of "pair". Releasing it removes that texture only; the
    // image stays under its name and can be loaded again.
    ui->release_texture(2);
    EXPECT_EQ(log.find("texture-", before).size(), 1u);
    EXPECT_TRUE(load("pair").ok);

    // Queued after its name was asked for: only a new load finds it.
    EXPECT_EQ(load("late").handle, 1u);
    ui->queue_image_from_bytes_rgba32("late", rgba(2, 2), 2, 2);
    // Asking for a missing name does not use the name up: the image queued afterwards counts as
    // the first one under it.
    EXPECT_EQ(load("late").width, 2);
}

TEST_F(UiImageQueue, DamagedOrMismatchedImagesAreRefusedWithAMessage) {
    std::vector<uint8_t> truncated = png(8, 8);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> badCrcFree = png(8, 8);
    // Byte 20 is the top byte of the height, after 8 bytes of signature, 8 of chunk length and
    // type and 4 of width. Flipping it turns a height of 8 into 0xFF000008, and the chunk's
    // checksum no longer fits either.
    badCrcFree[20] ^= 0xFF; // inside the header chunk
    // Encoded rows carry no size, as the file should tell it. In the pixel rows the size and the
    // byte count are at odds or the size itself is unusable: 4 x 4 needs 64 bytes and gets 48 or
    // 80. The negative sides multiply to a positive 4, 0x10000 x 0x10000 is 2^32 and becomes 0 in
    // 32 bits, and 0 x 7 agrees with its empty bytes, so checking the product alone would not be
    // enough.
    const struct {
        const char* name;
        hostui::ImageFromBytesKind kind;
        std::vector<uint8_t> bytes;
        int width, height;
    } rows[] = {
        {"not an image", hostui::ImageFromBytesKind::Encoded, {'G', 'I', 'F', '8', '9', 'a'}, 0, 0},
        {"empty", hostui::ImageFromBytesKind::Encoded, {}, 0, 0},
        {"magic only", hostui::ImageFromBytesKind::Encoded, {0x89, 'P', 'N', 'G'}, 0, 0},
        {"truncated png", hostui::ImageFromBytesKind::Encoded, truncated, 0, 0},
        {"damaged png header", hostui::ImageFromBytesKind::Encoded, badCrcFree, 0, 0},
        {"dds header cut", hostui::ImageFromBytesKind::Encoded, {'D', 'D', 'S', ' ', 124, 0, 0, 0}, 0, 0},
        {"short pixels", hostui::ImageFromBytesKind::Rgba32, rgba(4, 3), 4, 4},
        {"long pixels", hostui::ImageFromBytesKind::Rgba32, rgba(4, 5), 4, 4},
        {"negative size", hostui::ImageFromBytesKind::Rgba32, rgba(1, 1), -1, -4},
        {"overflowing size", hostui::ImageFromBytesKind::Rgba32, rgba(1, 1), 0x10000, 0x10000},
        {"zero size", hostui::ImageFromBytesKind::Rgba32, {}, 0, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.kind == hostui::ImageFromBytesKind::Encoded) {
            ui->queue_image_from_bytes(row.name, row.bytes);
        } else {
            ui->queue_image_from_bytes_rgba32(row.name, row.bytes, row.width, row.height);
        }
        // The capture starts after the image was queued, so the message must come from the load.
        testing::internal::CaptureStderr();
        const Loaded loaded = load(row.name);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded.ok);
        // Position 0 means that the message begins with this text; the reason after the colon is
        // left open. The count below makes sure it is a single line.
        EXPECT_EQ(message.find(std::string("[hostui] Image \"") + row.name + "\" not loaded: "), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    }
    // Nothing was given a handle: the next good image gets 2.
    ui->queue_image_from_bytes_rgba32("good", rgba(1, 1), 1, 1);
    EXPECT_EQ(load("good").handle, 2u);
}

TEST_F(UiImageQueue, ImagesFromManyThreadsAllArriveAtTheNextLoad) {
    // Every image has a name of its own, so none may be dropped as a repeat and all 400 must be
    // there afterwards.
    constexpr int threads = 4, perThread = 100;
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; t++) {
        producers.emplace_back([this, t] {
            for (int i = 0; i < perThread; i++) {
                ui->queue_image_from_bytes_rgba32("t" + std::to_string(t) + "-" + std::to_string(i), rgba(1, 2), 1, 2);
            }
        });
    }
    // All producers must be done before the load below, or images queued later would not be
    // covered by it.
    for (auto& producer : producers) producer.join();
    EXPECT_EQ(load("none").handle, 1u); // drains everything
    const size_t before = log.mark();
    for (int t = 0; t < threads; t++) {
        for (int i = 0; i < perThread; i++) {
            const Loaded loaded = load("t" + std::to_string(t) + "-" + std::to_string(i));
            ASSERT_TRUE(loaded.ok);
            // The height tells a real image from the placeholder: a lost image would still load
            // with success, but with a height of 1.
            ASSERT_EQ(loaded.height, 2);
        }
    }
    // One texture for each of the 400 loads. The placeholder adds none, as nothing was drawn with
    // it.
    EXPECT_EQ(log.find("texture+", before).size(), size_t(threads * perThread));
}

TEST(UiImageQueueOwner, ImagesWithoutAnInterfaceAreDroppedWithALogLine) {
    // The log, kit and device are declared before the owner, so they outlive the interface that
    // `init` builds on them.
    KitLog log;
    RecordingInterface kit;
    RecordingDevice device{log, rhi::RenderSampleCount::COUNT_1};
    RmlRenderInterface_Prism owner;
    EXPECT_EQ(owner.get_rml_interface(), nullptr);
    testing::internal::CaptureStderr();
    owner.queue_image_from_bytes("early", png(2, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[hostui] Image \"early\" dropped: the UI is not set up\n");

    owner.init(&kit, &device);
    ASSERT_NE(owner.get_rml_interface(), nullptr);
    owner.queue_image_from_bytes_rgba32("kept", rgba(3, 1), 3, 1);
    uidoc::TextureHandle handle = 0;
    int width = 0, height = 0;
    EXPECT_TRUE(owner.get_rml_interface()->load_texture(handle, width, height, "kept"));
    EXPECT_EQ(width, 3);
    // The load succeeds because an unknown name gives the placeholder; the handle of 1 is what
    // proves the image was dropped and not kept for later.
    EXPECT_TRUE(owner.get_rml_interface()->load_texture(handle, width, height, "early"));
    EXPECT_EQ(handle, 1u) << "the early image was never queued";

    // Queuing while the interface is reset from another thread is safe.
    std::thread producer([&] {
        for (int i = 0; i < 200; i++) owner.queue_image_from_bytes_rgba32("race", rgba(1, 1), 1, 1);
    });
    testing::internal::CaptureStderr();
    // Calls of the producer that come after the reset each print a dropped line. How many do
    // depends on timing, so the captured text is thrown away unchecked.
    owner.reset();
    // Joined before the capture ends, so no line of the thread can slip past it or into the next
    // one.
    producer.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(owner.get_rml_interface(), nullptr);
    testing::internal::CaptureStderr();
    // After a reset the owner behaves as it did before `init`: the image is dropped with the same
    // message.
    owner.queue_image_from_bytes("late", png(2, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[hostui] Image \"late\" dropped: the UI is not set up\n");
}

} // namespace
