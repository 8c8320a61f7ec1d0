// Framebuffer operations on the software device: uploads of changed console
// memory, tile copies cut out of a known target, the depth-to-colour copy
// of a framebuffer last written as depth, and reinterpretations compared
// with a reference written from the console's decoding rules.
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "console_pixels_reference.h"
#include "library_fixture.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"
#include "recording_command_list.h"

namespace {

using namespace Prism;
using prismtest::Bytes4;
using prismtest::colorOfRGBA16;

// Stands in for the texture cache: palette images by content hash.
struct FakeTextureCache : TextureCacheLookup {
    // Ordered by hash, and the index that lookupTextureScaled() hands out is a position in that
    // order. An index is therefore good only until a smaller hash is inserted, which would move
    // the later textures up by one.
    std::map<uint64_t, rhi::RenderTexture*> textures;
    std::vector<uint64_t> stamps;

    // A miss returns before the stamp is stored and leaves index as it was, so stamps lists the
    // hits alone, in the order of the lookups.
    bool lookupTextureScaled(uint64_t hash, uint64_t useStamp, uint32_t& index) override {
        auto found = textures.find(hash);
        if (found == textures.end()) return false;
        stamps.push_back(useStamp);
        index = uint32_t(std::distance(textures.begin(), found));
        return true;
    }
    // Steps from the beginning by index without a range check, so the index has to come from a
    // successful lookup on the unchanged map.
    rhi::RenderTexture* textureAt(uint32_t index) override { return std::next(textures.begin(), index)->second; }
};

// A colour per target pixel that differs in every channel.
Bytes4 patternAt(uint32_t x, uint32_t y) {
    // Sums wrap at 256. Pixel (16, 8) gives 16 * 3 + 8 = 56, 8 * 5 + 7 = 47, 16 ^ 8 = 24 and 16 +
    // 8 * 11 = 104, while a red sum of 300 is stored as 44. A copy taken from the wrong column or
    // row thus shows up as a different colour.
    return {uint8_t(x * 3 + y), uint8_t(y * 5 + 7), uint8_t(x ^ y), uint8_t(x + y * 11)};
}

// Holds the managers that a test drives by hand, with helpers that fill targets and tile copies
// before an operation and read them back after it. Tests may replace a manager in mid-test to
// start again with no framebuffers, copies or targets.
class FramebufferOperationsFixture : public prismtest::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        // The base set-up can end without a device. Returning from it does not end this function,
        // so the check is needed here too, and the managers then stay null.
        if (!device) return;
        manager = std::make_unique<FramebufferManager>();
        targets = std::make_unique<RenderTargetManager>();
        pool = std::make_unique<TexturePool>();
    }
    // Resetting an empty pointer does nothing, so this also works after a set-up that stopped for
    // lack of a device.
    void releaseTestObjects() override {
        textures.clear();
        manager.reset();
        targets.reset();
        pool.reset();
    }

    void run(const std::function<void()>& record) {
        // The execution object has to live across record(), since its scope is what brackets the
        // recording on the worker. Tests read textures back after run() has returned, not from
        // inside the callback.
        QueueWorkerExecution execution(worker.get());
        record();
    }

    // What `record` asks of the worker's list, with nothing sent to the GPU.
    rhitest::RecordingCommandList recordOnly(const std::function<void()>& record) {
        auto recording = std::make_unique<rhitest::RecordingCommandList>();
        // The raw pointer keeps the recorder reachable once the worker owns it.
        rhitest::RecordingCommandList* recorder = recording.get();
        std::unique_ptr<rhi::RenderCommandList> real = std::exchange(worker->commandList, std::move(recording));
        record();
        // Copied out before the real list is moved back, because that assignment destroys the
        // recorder the worker still owns.
        rhitest::RecordingCommandList result = *recorder;
        worker->commandList = std::move(real);
        return result;
    }

    void toShaderRead(rhi::RenderTexture* texture) {
        // Uses the fixture's own list and waits for it, so a texture can be prepared outside run()
        // and is in its new layout when this returns.
        list->begin();
        list->barriers(rhi::RenderBarrierStage::COMPUTE,
                       rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::SHADER_READ));
        list->end();
        executeAndWait(list.get());
    }

    // A colour target of the framebuffer, filled with the pattern.
    RenderTarget& patternTarget(const Framebuffer& fb, uint32_t width, uint32_t height) {
        // The key is address, width in pixels, pixel size and kind, so a colour and a depth target
        // can exist for the same framebuffer. The size given to resize() is independent of the
        // framebuffer's, which lets a test ask for a scaled target or one that is too small.
        RenderTarget& target = targets->get({fb.addressStart, fb.width, fb.siz, RenderTarget::Color}, true);
        target.resize(worker.get(), width, height);
        std::vector<Bytes4> texels(width * height);
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++) texels[y * width + x] = patternAt(x, y);
        upload(target.texture.get(), texels.data(), width, height, 4);
        return target;
    }

    // A tile copy holding `texels` (width x height), as a copy draw leaves it.
    TileCopy& sourceCopy(uint64_t id, uint32_t width, uint32_t height, const std::vector<Bytes4>& texels) {
        // Goes into the map directly instead of through acquireTileCopy(), so the test picks the
        // id. An entry already stored under that id would be reused and its texture replaced.
        TileCopy& copy = manager->tileCopies[id];
        copy.id = id;
        copy.width = width;
        copy.height = height;
        // The texture may be larger than the copy it holds. Code that reads it must step rows by
        // textureWidth, not by width.
        copy.textureWidth = tileCopyTextureSize(width);
        copy.textureHeight = tileCopyTextureSize(height);
        copy.texture = device->createTexture(rhi::RenderTextureDesc::ColorTarget(
            copy.textureWidth, copy.textureHeight, rhi::RenderFormat::R8G8B8A8_UNORM, {},
            rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS));
        // Starts zeroed, so the padding right of and below the copy has a known content. The loop
        // below spreads the tightly packed rows to the texture's row length.
        std::vector<Bytes4> full(copy.textureWidth * copy.textureHeight);
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++) full[y * copy.textureWidth + x] = texels[y * width + x];
        upload(copy.texture.get(), full.data(), copy.textureWidth, copy.textureHeight, 4);
        // The copy is about to be the source of a reinterpretation, which reads it in a shader.
        toShaderRead(copy.texture.get());
        return copy;
    }

    // A texture-memory image (4096 bytes) as the texture cache keeps memory
    // it does not decode, which is what a palette is registered as.
    rhi::RenderTexture* tmemImage(const std::vector<uint8_t>& bytes) {
        // One byte a texel in a single row, so a texel's column is its byte address in texture
        // memory. The vector passed in must hold at least 4096 bytes. The fixture keeps ownership,
        // and the returned pointer is valid until textures is cleared.
        textures.push_back(device->createTexture(rhi::RenderTextureDesc::Texture2D(4096, 1, 1, rhi::RenderFormat::R8_UNORM)));
        upload(textures.back().get(), bytes.data(), 4096, 1, 1);
        toShaderRead(textures.back().get());
        return textures.back().get();
    }

    std::vector<Bytes4> readTexels(rhi::RenderTexture* texture) {
        const std::vector<uint8_t> bytes = readTexture(texture);
        // Assumes a format of four bytes a texel. The result covers the whole texture, padding
        // included, which is why callers index it by the texture's width.
        std::vector<Bytes4> texels(bytes.size() / 4);
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        return texels;
    }

    std::unique_ptr<FramebufferManager> manager;
    std::unique_ptr<RenderTargetManager> targets;
    std::unique_ptr<TexturePool> pool;
    std::vector<std::unique_ptr<rhi::RenderTexture>> textures;
};

// One suite per part of the manager, on one fixture.
class FramebufferManagerOnDevice : public FramebufferOperationsFixture {};
class TileCopiesOnDevice : public FramebufferOperationsFixture {};
class TileReinterpretationOnDevice : public FramebufferOperationsFixture {};

// Console memory with 16-bit pixels of a framebuffer written in.
struct ConsoleImage {
    // Sized for the addresses the tests use: the highest write starts at 0x800 and takes 32 * 16 *
    // 2 = 0x400 bytes, so it ends at 0xC00.
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x1000, 0);

    // Five bits each of red, green and blue above one alpha bit. At (1, 2) red is 13, green 11 and
    // blue 2, which packs to 0x6AC5. The alpha bit is set in each word, so no pixel equals the
    // zeroed memory around it.
    uint16_t wordAt(uint32_t x, uint32_t y) const { return uint16_t(((x * 7 + y * 3) & 31) << 11 | ((x + y * 5) & 31) << 6 | (y & 31) << 1 | 1); }
    void write(uint32_t address, uint32_t width, uint32_t height) {
        const ConsoleMemory memory{ram.data(), uint32_t(ram.size())};
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const uint16_t w = wordAt(x, y);
                // The console stores the high byte first. Writing through ConsoleMemory leaves the
                // arrangement inside ram to that class, so ram should not be indexed directly for
                // pixels.
                const uint8_t bytes[2] = {uint8_t(w >> 8), uint8_t(w)};
                memory.write(address + (y * width + x) * 2, bytes, 2);
            }
        }
    }
    // A view of ram, not a copy, so the image must outlive its use.
    ConsoleBytes bytes() const { return {ram.data(), uint32_t(ram.size())}; }
};

// Two framebuffers with equal changes differ only in RAMBytes, which puts one on the discard limit
// and the other just past it. The queued operation is then performed to see that the console's
// pixels reach the target.
TEST_F(FramebufferManagerOnDevice, UploadsAreDiscardedAtAQuarterChangedAndOtherwiseWrittenIntoTheTarget) {
    ConsoleImage image;
    image.write(0x100, 16, 8);
    image.write(0x400, 16, 8);
    Framebuffer& discarded = manager->get(0x100, 2, 16, 8);
    Framebuffer& written = manager->get(0x400, 2, 16, 8);
    // A first upload finds all 128 pixels (256 bytes) changed.
    discarded.RAMBytes = 1024;
    // The limit is a quarter of RAMBytes: 256 * 4 = 1024 reaches it for the first framebuffer, but
    // falls short of 1028 for this one. The sizes are set by hand to sit on either side of that
    // edge.
    written.RAMBytes = 1028;
    Framebuffer* records[] = {&discarded, &written};
    // A stale operation and a stale discard go in on purpose. The two lists are treated
    // differently: the operations are replaced, while the discards keep what they held.
    std::vector<FramebufferOperation> operations{FramebufferOperation::makeWriteChanges(1, 1)};
    std::vector<uint32_t> discards{0x40};
    run([&] { manager->uploadRAM(worker.get(), records, 2, pool.get(), image.bytes(), true, operations, discards, library.get()); });
    EXPECT_EQ(discards, (std::vector<uint32_t>{0x40, 0x100})) << "appended to";
    ASSERT_EQ(operations.size(), 1u) << "emptied first";
    EXPECT_EQ(operations[0].type, FramebufferOperation::WriteChanges);
    EXPECT_EQ(operations[0].writeChanges.address, 0x400u);
    EXPECT_EQ(discarded.cpuChangedBytes, 256u);
    EXPECT_EQ(written.cpuChangedBytes, 256u);
    ASSERT_EQ(pool->entries.count(operations[0].writeChanges.textureId), 1u);

    // Changes are written to the target that matches the last write, so the record needs a type
    // before the operation is performed.
    written.lastWriteType = Framebuffer::WriteColor;
    RenderTarget& target = targets->get({0x400, 16, 2, RenderTarget::Color}, true);
    target.resize(worker.get(), 16, 8);
    run([&] {
        // Gives the new target a defined content first, in the same recording, so the comparison
        // below sees just what the operation wrote.
        target.clearColorTarget(worker.get());
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, operations, *targets, 0, 0);
    });
    const std::vector<Bytes4> texels = readTexels(target.texture.get());
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 16; x++) ASSERT_EQ(texels[y * 16 + x], colorOfRGBA16(image.wordAt(x, y))) << x << "," << y;

    // Without discardChanged the same change is queued.
    operations.clear();
    // A count of 1 selects the first record alone, the one that was discarded above, so the flag
    // is what makes the difference.
    run([&] { manager->uploadRAM(worker.get(), records, 1, pool.get(), image.bytes(), false, operations, discards, library.get()); });
    EXPECT_EQ(operations.size(), 1u);
    // Messages left in the log at the end count as failures, even when the pixels matched.
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

// An operation that can't be carried out must leave no trace in the command list. The list holds
// four such operations, each for a different reason, and one that becomes possible halfway through
// the test.
TEST_F(FramebufferManagerOnDevice, ListsOfOnlyWriteChangesRecordNothingButTheirCopies) {
    ConsoleImage image;
    // Its last write type is left at the default, so there is no target kind to write the changes
    // to.
    Framebuffer& none = manager->get(0x100, 2, 16, 8);
    // Has a write type but gets no target, which is the second reason to skip an operation.
    Framebuffer& noTexture = manager->get(0x400, 2, 16, 8);
    noTexture.lastWriteType = Framebuffer::WriteColor;
    Framebuffer& written = manager->get(0x800, 2, 16, 8);
    written.lastWriteType = Framebuffer::WriteColor;
    Framebuffer* records[] = {&none, &noTexture, &written};
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> discards;
    run([&] { manager->uploadRAM(worker.get(), records, 3, pool.get(), image.bytes(), false, operations, discards, library.get()); });
    // The image is blank here, yet each record yields an operation: a first upload counts as a
    // change whatever the bytes are.
    ASSERT_EQ(operations.size(), 3u);
    operations.push_back(FramebufferOperation::makeWriteChanges(0x900, 1)); // no record there
    operations.push_back({});                                               // an unknown kind

    const auto skipped = recordOnly([&] {
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr,
                                   std::span(operations).first(2), *targets, 0, 0);
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr,
                                   std::span(operations).last(2), *targets, 0, 0);
    });
    EXPECT_TRUE(skipped.barrierCalls.empty());
    EXPECT_TRUE(skipped.pipelines.empty());
    EXPECT_EQ(skipped.draws, 0u);

    // Now the third framebuffer has a target with a texture. The full list below therefore holds
    // one operation that can be carried out among four that are skipped.
    targets->get({0x800, 16, 2, RenderTarget::Color}, true).resize(worker.get(), 16, 8);
    const auto all = recordOnly([&] {
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, operations, *targets, 0, 0);
    });
    EXPECT_EQ(all.barrierCalls.size(), 1u) << "the one copy's own";
    // Comparing the whole list also proves that the pipeline is set once and that the skipped
    // operations set none.
    EXPECT_EQ(all.pipelines, (std::vector<const rhi::RenderPipeline*>{library->ramChangesDrawColor.pipeline.get()}));
    EXPECT_EQ(all.draws, 1u);
}

// The copy's width and left edge follow the horizontal scale, its height
// and top edge the vertical one.
TEST_F(TileCopiesOnDevice, HoldTheRegionAtEachScale) {
    // The 128 x 96 framebuffer's target, then the copy of the key's 64 x 48
    // pixels from (16, 8), in target pixels.
    const struct {
        // The last row tells the axes apart: at 2.0 by 1.5 the width is 64 * 2 = 128 and the left
        // edge 16 * 2 = 32, while the height is 48 * 1.5 = 72 and the top edge 8 * 1.5 = 12.
        // Swapped scales would pass the first two rows.
        float2 scale;
        uint32_t targetWidth, targetHeight, width, height, left, top;
    } rows[] = {
        {{1.0f, 1.0f}, 128, 96, 64, 48, 16, 8},
        {{2.0f, 2.0f}, 256, 192, 128, 96, 32, 16},
        {{2.0f, 1.5f}, 256, 144, 128, 72, 32, 12},
    };
    for (const auto& row : rows) {
        const float2 scale = row.scale;
        SCOPED_TRACE(testing::Message() << scale.x << " x " << scale.y);
        // Fresh managers for each row, so no target or copy from the previous scale can be picked
        // up.
        manager = std::make_unique<FramebufferManager>();
        targets = std::make_unique<RenderTargetManager>();
        Framebuffer& fb = manager->get(0x2000, 2, 128, 96);
        fb.lastWriteType = Framebuffer::WriteColor;
        patternTarget(fb, row.targetWidth, row.targetHeight);
        TileCopyKey key;
        key.address = 0x2000;
        key.siz = 2;
        key.left = 16;
        key.top = 8;
        // Right and bottom are exclusive: 80 - 16 = 64 and 56 - 8 = 48, the size asked for below.
        key.right = 80;
        key.bottom = 56;
        key.lineWidth = 64;
        key.ditherPattern = 1;
        // The size is given in console pixels. The scale comes in with the operations, so the
        // copy's own width and height are settled there.
        const uint64_t id = manager->acquireTileCopy(64, 48);
        const FramebufferOperation operations[] = {FramebufferOperation::makeCreateTileCopy(id, key)};
        RenderTargetSet resized;
        run([&] {
            manager->uploadAndPerformOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, operations, *targets,
                                                scale, 0, 0, &resized);
        });
        EXPECT_TRUE(resized.empty()) << "the target was large enough";
        const TileCopy& copy = manager->tileCopies.at(id);
        EXPECT_EQ(copy.width, row.width);
        EXPECT_EQ(copy.height, row.height);
        EXPECT_EQ(copy.left, row.left);
        EXPECT_EQ(copy.top, row.top);
        // The copy remembers where it was cut out, in target pixels, so a later reinterpretation
        // can continue the dither pattern in step with the target instead of restarting it at the
        // copy's corner.
        EXPECT_EQ(copy.ditherOffset[0], copy.left);
        EXPECT_EQ(copy.ditherOffset[1], copy.top);
        EXPECT_EQ(copy.ditherPattern, 1u);
        EXPECT_EQ(copy.textureWidth, tileCopyTextureSize(copy.width));
        EXPECT_EQ(copy.textureHeight, tileCopyTextureSize(copy.height));
        // Set when the texture is created and cleared once the copy has been recorded.
        EXPECT_FALSE(copy.textureIsNew);
        const std::vector<Bytes4> texels = readTexels(copy.texture.get());
        for (uint32_t y = 0; y < copy.height; y++)
            for (uint32_t x = 0; x < copy.width; x++)
                ASSERT_EQ(texels[y * copy.textureWidth + x], patternAt(copy.left + x, copy.top + y)) << x << "," << y;
    }
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

// The target starts at 8 x 8 for a 32 x 16 framebuffer. Growing it loses nothing that counts,
// because the pixels come from the change set and not from the old texture.
TEST_F(TileCopiesOnDevice, ACopyOfATargetTooSmallGrowsItAndRefillsItFromConsoleMemory) {
    Framebuffer& fb = manager->get(0x2000, 2, 32, 16);
    fb.lastWriteType = Framebuffer::WriteColor;
    ConsoleImage image;
    image.write(0x2000 - 0x1800, 32, 16); // the change set holds a copy taken from 0x800
    RdramChangeSet changes;
    // The 3 has to match the one passed with the operations below, which picks the saved memory to
    // refill from. The length is the whole framebuffer: 32 * 16 pixels of 2 bytes.
    changes.addChange(3, 0x2000, image.ram.data() + 0x800, 1024);
    // The pattern differs from the console image, so leftovers of the old target in the copy would
    // fail the comparison.
    patternTarget(fb, 8, 8);
    TileCopyKey key;
    key.address = 0x2000;
    key.siz = 2;
    key.right = 32;
    key.bottom = 16;
    const FramebufferOperation operations[] = {FramebufferOperation::makeCreateTileCopy(manager->acquireTileCopy(32, 16), key)};
    RenderTargetSet resized;
    run([&] {
        manager->uploadAndPerformOperations(worker.get(), pool.get(), &changes, library.get(), nullptr, operations, *targets,
                                            {1.0f, 1.0f}, 3, 0, &resized);
    });
    // The caller learns which targets were replaced through this set. A framebuffer used as colour
    // alone contributes one.
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ((*resized.begin())->width, 32u);
    const TileCopy& copy = manager->tileCopies.at(1);
    EXPECT_TRUE(copy.readColorFromStorage);
    const std::vector<Bytes4> texels = readTexels(copy.texture.get());
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 32; x++) ASSERT_EQ(texels[y * copy.textureWidth + x], colorOfRGBA16(image.wordAt(x, y))) << x << "," << y;
}

// Two copies from one framebuffer in one batch: the first makes the depth-to-colour conversion
// necessary, the second has to find it done. The conversion is limited to the rectangle last
// written, so the rest of the colour target must keep its pattern.
TEST_F(TileCopiesOnDevice, AFramebufferLastWrittenAsDepthIsCopiedToColourOncePerBatch) {
    Framebuffer& fb = manager->get(0x3000, 2, 64, 32);
    fb.lastWriteType = Framebuffer::WriteDepth;
    fb.everUsedAsDepth = true;
    fb.lastWriteRect = FixedRect(0, 0, 32 * 4 + 1, 16 * 4); // the right edge rounds up to 33
    patternTarget(fb, 64, 32);
    // Same address, width and pixel size as the colour target. Only the kind in the key separates
    // them.
    RenderTarget& depth = targets->get({0x3000, 64, 2, RenderTarget::Depth}, true);
    depth.resize(worker.get(), 64, 32);
    TileCopyKey whole, part;
    whole.address = part.address = 0x3000;
    whole.siz = part.siz = 2;
    whole.right = 64;
    whole.bottom = 32;
    // Placed across both edges of the depth rectangle. Cut from (8, 4), the copy shows depth in
    // its first 25 columns and 12 rows, up to x = 33 and y = 16 in the target, and the pattern
    // beyond them.
    part.left = 8;
    part.top = 4;
    part.right = 40;
    part.bottom = 20;
    const FramebufferOperation operations[] = {FramebufferOperation::makeCreateTileCopy(manager->acquireTileCopy(64, 32), whole),
                                               FramebufferOperation::makeCreateTileCopy(manager->acquireTileCopy(32, 16), part)};
    RenderTargetSet resized;
    run([&] {
        // Recorded before the operations in the same callback, so the conversion reads a depth of
        // 1.0 throughout.
        depth.clearDepthTarget(worker.get());
        manager->uploadAndPerformOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, operations, *targets,
                                            {1.0f, 1.0f}, 0, 0, &resized);
    });
    EXPECT_EQ(fb.lastWriteType, Framebuffer::WriteNone) << "the last write is forgotten";
    EXPECT_TRUE(fb.lastWriteRect.isNull());
    // Depth becomes colour by way of the console's 16-bit word: the depth is encoded, and the same
    // bits are then read as RGBA16.
    const Bytes4 farColor = colorOfRGBA16(prismtest::wordOfDepth(1.0f));
    for (uint64_t id : {1u, 2u}) {
        const TileCopy& copy = manager->tileCopies.at(id);
        const std::vector<Bytes4> texels = readTexels(copy.texture.get());
        for (uint32_t y = 0; y < copy.height; y++) {
            for (uint32_t x = 0; x < copy.width; x++) {
                const uint32_t tx = copy.left + x, ty = copy.top + y;
                const Bytes4 expected = tx < 33 && ty < 16 ? farColor : patternAt(tx, ty);
                ASSERT_EQ(texels[y * copy.textureWidth + x], expected) << id << ": " << tx << "," << ty;
            }
        }
    }

    // Recorded again with the depth write back: one conversion, one copy pass.
    fb.lastWriteType = Framebuffer::WriteDepth;
    // Rectangles are in quarter pixels, so this is 16 x 16 pixels. The conversion above cleared
    // it, and without a rectangle and a type there would be nothing left to convert.
    fb.lastWriteRect = FixedRect(0, 0, 64, 64);
    const auto recorded = recordOnly([&] {
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, operations, *targets, 0, 0);
    });
    EXPECT_EQ(std::count(recorded.pipelines.begin(), recorded.pipelines.end(), library->colorFromDepth.pipeline.get()), 1);
    EXPECT_EQ(std::count(recorded.pipelines.begin(), recorded.pipelines.end(), library->textureCopy.pipeline.get()), 1);
    // One draw for the conversion and one for each of the two copies, which share a single
    // pipeline change.
    EXPECT_EQ(recorded.draws, 3u);
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

// Both targets too small: grown, each is refilled from the console memory
// saved for the pair, the depth one as depth, before the depth write is
// converted into the colour the copy takes.
TEST_F(TileCopiesOnDevice, ADepthWriteReadBackAfterItsTargetsGrowComesFromConsoleMemory) {
    // The framebuffer needs both targets, the depth one because it was last written as depth, the
    // colour one because the copy is cut from it.
    Framebuffer& fb = manager->get(0x2000, 2, 32, 16);
    fb.lastWriteType = Framebuffer::WriteDepth; // as a depth pair leaves it
    fb.fmt = Framebuffer::DepthFormat;
    fb.everUsedAsDepth = true;
    fb.lastWriteRect = FixedRect(0, 0, 32 * 4, 16 * 4);
    // One word for all pixels. Neither the pattern in the colour target nor an unfilled depth
    // target would give this colour, so a match means the saved memory was used.
    const uint16_t word = prismtest::wordOfDepth(0.5f);
    std::vector<uint8_t> ram(1024);
    const ConsoleMemory memory{ram.data(), uint32_t(ram.size())};
    for (uint32_t i = 0; i < 32 * 16; i++) {
        const uint8_t bytes[2] = {uint8_t(word >> 8), uint8_t(word)};
        memory.write(i * 2, bytes, 2);
    }
    RdramChangeSet changes;
    changes.addChange(3, 0x2000, ram.data(), uint32_t(ram.size()));
    patternTarget(fb, 8, 8);
    // Too small like the colour target, so both have to grow: that makes the two entries expected
    // in resized.
    targets->get({0x2000, 32, 2, RenderTarget::Depth}, true).resize(worker.get(), 8, 8);
    TileCopyKey key;
    key.address = 0x2000;
    key.siz = 2;
    key.right = 32;
    key.bottom = 16;
    const FramebufferOperation operations[] = {FramebufferOperation::makeCreateTileCopy(manager->acquireTileCopy(32, 16), key)};
    RenderTargetSet resized;
    run([&] {
        manager->uploadAndPerformOperations(worker.get(), pool.get(), &changes, library.get(), nullptr, operations, *targets,
                                            {1.0f, 1.0f}, 3, 0, &resized);
    });
    EXPECT_EQ(resized.size(), 2u);
    const TileCopy& copy = manager->tileCopies.at(1);
    EXPECT_TRUE(copy.readDepthFromStorage);
    const std::vector<Bytes4> texels = readTexels(copy.texture.get());
    // The word goes from memory to a depth value, back to a word and then to colour. The exact
    // comparison also requires that this round trip changes no bit.
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 32; x++) ASSERT_EQ(texels[y * copy.textureWidth + x], colorOfRGBA16(word)) << x << "," << y;
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

// A framebuffer can be gone at two moments: before the setup, which marks the copy as ignored, or
// between setup and recording, when the mark is still false and the recording has to look for the
// framebuffer again.
TEST_F(TileCopiesOnDevice, ThoseWhoseFramebufferWentAwayAreSkipped) {
    manager->get(0x3000, 2, 64, 32).lastWriteType = Framebuffer::WriteColor;
    TileCopyKey key;
    key.address = 0x3000;
    key.siz = 2;
    key.right = key.bottom = 8;
    // The lambda is called on the spot, as the key has to be filled in field by field inside the
    // initialiser. No framebuffer was made at its address.
    const FramebufferOperation missing[] = {FramebufferOperation::makeCreateTileCopy(1, [] {
        TileCopyKey k;
        k.address = 0x9000;
        k.right = k.bottom = 8;
        return k;
    }())};
    const FramebufferOperation present[] = {FramebufferOperation::makeCreateTileCopy(2, key)};
    RenderTargetSet resized;
    manager->setupOperations(worker.get(), missing, {1.0f, 1.0f}, *targets, &resized);
    manager->setupOperations(worker.get(), present, {1.0f, 1.0f}, *targets, &resized);
    // The entry exists although nothing was copied, so later operations that name this id find the
    // mark instead of a missing copy.
    EXPECT_TRUE(manager->tileCopies.at(1).ignore);
    EXPECT_FALSE(manager->tileCopies.at(2).ignore);
    const uint32_t discards[] = {0x3000};
    manager->discardFramebuffers(discards); // between setting up and recording
    const auto recorded = recordOnly([&] {
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, missing, *targets, 0, 0);
        manager->performOperations(worker.get(), pool.get(), nullptr, library.get(), nullptr, present, *targets, 0, 0);
    });
    EXPECT_EQ(recorded.draws, 0u);
    EXPECT_TRUE(recorded.barrierCalls.empty());
}

// Reinterpretation.

struct ReinterpretCase {
    const char* what;
    // Sizes are the console's codes, each step doubling the bits: 0 is 4 bits a pixel, 1 is 8, 2
    // is 16 and 3 is 32. Formats in the table are 0 for RGBA, 2 for indices, 3 for intensity with
    // alpha and 4 for intensity.
    uint8_t srcSiz, srcFmt, dstSiz, dstFmt;
    uint64_t tlutHash;
    // Palette type: 0x8000 is RGBA16 and 0xC000 is IA16. Zero means that no palette is applied.
    uint32_t tlut;
};

// The console's RGBA16 word of an 8-bit colour with a dither value.
uint16_t ditheredWord(const Bytes4& c, uint32_t dither) {
    // The sum is capped before the low three bits are dropped. For 250 with a dither of 7 the cap
    // gives 255 >> 3 = 31, whereas 257 >> 3 = 32 would need a sixth bit and spill into the next
    // field.
    const auto field = [dither](uint8_t v) { return uint32_t(std::min(uint32_t(v) + dither, 255u) >> 3); };
    // Alpha takes no dither. Its single bit is bit 2 of the 8-bit value, so 255 gives 1 and 3
    // gives 0.
    return uint16_t(field(c[0]) << 11 | field(c[1]) << 6 | field(c[2]) << 1 | ((c[3] & 7u) >> 2));
}

// The pattern repeats every four pixels both ways: (5, 2) reads entry 2 * 4 + 1 = 9. The values
// stay below 8, the size of the step lost when a channel drops to five bits.
uint32_t magicSquare(uint32_t x, uint32_t y) {
    static const uint8_t table[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    return table[((y & 3) << 2) + (x & 3)];
}

Bytes4 expectedTexel(const ReinterpretCase& row, const std::vector<Bytes4>& source, uint32_t sourceWidth,
                     const std::vector<uint8_t>& tmem, const uint32_t offset[2], uint32_t x, uint32_t y) {
    // A 16-bit pixel holds two 8-bit ones, so columns 2 and 3 both come from source column 1.
    // Halving is enough for the cases in the table, which go down one size at most.
    const uint32_t sx = row.dstSiz < row.srcSiz ? x / 2 : x;
    const Bytes4& c = source[y * sourceWidth + sx];
    if (row.dstSiz == 1 && row.tlut != 0) {
        // The dither position counts source pixels from the framebuffer's origin, hence sx and not
        // x. Both halves of a word must come from the same dithered value.
        const uint16_t word = ditheredWord(c, magicSquare(sx + offset[0], y + offset[1]));
        // The even column is the high byte. Palette entries lie 8 bytes apart in texture memory,
        // so the second half of 0x1234 gives 0x34 * 8 = 416.
        const uint32_t j = ((x & 1) ? (word & 255u) : (word >> 8)) * 8;
        if (row.tlutHash != 0x77) return {0, 0, 0, 0}; // the substitute palette: entry 0
        // Palettes sit in the upper half of texture memory, from byte 2048, high byte first.
        // Continuing the example, the entry is read from bytes 2464 and 2465.
        const uint16_t p = uint16_t(tmem[(j + 2049) & 4095] | tmem[(j + 2048) & 4095] << 8);
        if (row.tlut == 0x8000) return colorOfRGBA16(p);
        const uint8_t i = uint8_t(p >> 8);
        return {i, i, i, uint8_t(p)};
    }
    if (row.srcSiz == 1 && row.dstSiz == 1) {
        // An 8-bit image holds one byte a pixel: red for an even column,
        // green for an odd one. IA8 splits it into intensity and alpha.
        const uint8_t b = c[x & 1];
        // Plain intensity and indices without a palette both repeat the byte in all four channels.
        if (row.dstFmt != 3) return {b, b, b, b};
        // Multiplying by 0x11 repeats the four bits, which maps 15 to 255 exactly. The byte 0xA5
        // gives intensity 0xAA and alpha 0x55.
        const uint8_t i = uint8_t((b >> 4) * 0x11), a = uint8_t((b & 15) * 0x11);
        return {i, i, i, a};
    }
    // RGBA16 read as IA16: the colour quantised to 10 bits a channel.
    uint32_t q[4];
    for (int k = 0; k < 4; k++) q[k] = uint32_t(std::nearbyint(float(c[k]) / 255.0f * 1023.0f));
    // Packed as 10, 10, 10 and 2 bits from the top. The upper half, read as intensity, is all of
    // red and the top six bits of green. The lower half, read as alpha, is the other four bits of
    // green, then blue, then two bits that are set if the source alpha is not zero.
    const uint32_t w = q[0] << 22 | q[1] << 12 | q[2] << 2 | (q[3] > 0 ? 3u : 0u);
    const auto unorm8 = [](uint32_t v16) { return uint8_t(std::nearbyint(float(v16) / 65535.0f * 255.0f)); };
    const uint8_t i = unorm8(w >> 16);
    return {i, i, i, unorm8(w & 0xFFFF)};
}

// Each row turns the same random source into another format and compares each texel of the result
// with expectedTexel(). The palette rows give images twice as wide as the source, the others keep
// its width.
TEST_F(TileReinterpretationOnDevice, ReinterpretationsMatchTheConsoleDecoding) {
    const ReinterpretCase rows[] = {
        {"16-bit colour as 8-bit indices, RGBA16 palette", 2, 0, 1, 2, 0x77, 0x8000},
        {"16-bit colour as 8-bit indices, IA16 palette", 2, 0, 1, 2, 0x77, 0xC000},
        {"a palette the cache does not hold", 2, 0, 1, 2, 0x99, 0x8000},
        {"RGBA16 as IA16", 2, 0, 2, 3, 0, 0},
        {"8-bit intensity as 8-bit indices", 1, 4, 1, 2, 0, 0},
        {"8-bit indices as 8-bit intensity", 1, 2, 1, 4, 0, 0},
        {"8-bit intensity as IA8", 1, 4, 1, 3, 0, 0},
    };
    // A fixed seed, so a failing texel is the same in each run.
    std::mt19937 random(5);
    std::vector<uint8_t> tmem(4096);
    for (uint8_t& b : tmem) b = uint8_t(random());
    FakeTextureCache cache;
    // Just this hash is registered, which makes the row with 0x99 fall back to the substitute
    // palette.
    cache.textures[0x77] = tmemImage(tmem);
    const uint32_t width = 24, height = 6;
    std::vector<Bytes4> source(width * height);
    for (Bytes4& c : source) c = {uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};

    for (const ReinterpretCase& row : rows) {
        manager = std::make_unique<FramebufferManager>();
        TileCopy& src = sourceCopy(1, width, height, source);
        // Neither offset is a multiple of four, the period of the dither pattern, so a shader that
        // ignored them would produce other indices.
        src.ditherOffset[0] = 3;
        src.ditherOffset[1] = 1;
        // No shift and a mask with all bits set leave the texel coordinates as they are.
        const int32_t shift[2] = {0, 0}, mask[2] = {-1, -1};
        const FramebufferOperation operations[] = {FramebufferOperation::makeReinterpretTile(
            1, row.srcSiz, row.srcFmt, 2, row.dstSiz, row.dstFmt, true, true, shift, mask, row.tlutHash, row.tlut)};
        run([&] {
            manager->uploadAndPerformOperations(worker.get(), pool.get(), nullptr, library.get(), &cache, operations, *targets,
                                                {1.0f, 1.0f}, 0, 42, nullptr);
        });
        const TileCopy& dst = manager->tileCopies.at(2);
        const std::vector<Bytes4> texels = readTexels(dst.texture.get());
        const bool approximate = row.dstSiz == 2; // 16-bit fractions of a float round either way
        for (uint32_t y = 0; y < dst.height; y++) {
            for (uint32_t x = 0; x < dst.width; x++) {
                const Bytes4 expected = expectedTexel(row, source, width, tmem, src.ditherOffset, x, y);
                const Bytes4& got = texels[y * dst.textureWidth + x];
                for (int k = 0; k < 4; k++) {
                    ASSERT_NEAR(got[k], expected[k], approximate ? 1 : 0) << row.what << ": " << x << "," << y << " channel " << k;
                }
            }
        }
    }
    // Two stamps for seven rows: the two that use 0x77. The row with the unknown palette leaves
    // none, and neither do the rows without a palette.
    EXPECT_EQ(cache.stamps, (std::vector<uint64_t>{42, 42})) << "found palettes are stamped";
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

// The width changes by the ratio of the pixel sizes, so the same bytes fill a line, and the sample
// scale is the inverse ratio. The height stays.
TEST_F(TileReinterpretationOnDevice, DestinationSizesFollowThePixelSizes) {
    const struct {
        // The limits are covered as well: 9000 * 2 = 18000 is cut to 16384, and one 8-bit pixel
        // read as 32-bit would be a quarter of a pixel wide but stays at 1. The sample scale keeps
        // the plain ratio in both cases, 0.5 and 4.0.
        uint32_t sourceWidth;
        uint8_t srcSiz, dstSiz;
        uint32_t width;
        float sampleScale;
    } rows[] = {
        {100, 2, 1, 200, 0.5f}, {100, 1, 2, 50, 2.0f}, {100, 2, 2, 100, 1.0f},
        {9000, 2, 1, 16384, 0.5f}, {100, 3, 0, 800, 0.125f}, {1, 1, 3, 1, 4.0f},
    };
    for (const auto& row : rows) {
        manager = std::make_unique<FramebufferManager>();
        sourceCopy(1, row.sourceWidth, 4, std::vector<Bytes4>(row.sourceWidth * 4)).ditherPattern = 2;
        // Four different values, so a mix-up of shift with mask, or of the two axes, shows in the
        // checks below.
        const int32_t shift[2] = {1, 2}, mask[2] = {3, 4};
        const FramebufferOperation op =
            FramebufferOperation::makeReinterpretTile(1, row.srcSiz, 0, 2, row.dstSiz, 2, false, true, shift, mask, 0, 0);
        // Setup alone, with nothing recorded. That is why textureIsNew is still true at the end of
        // the loop.
        manager->setupReinterpretTile(worker.get(), op, false);
        const TileCopy& dst = manager->tileCopies.at(2);
        EXPECT_EQ(dst.width, row.width) << row.sourceWidth << " " << int(row.srcSiz) << "->" << int(row.dstSiz);
        EXPECT_EQ(dst.height, 4u);
        EXPECT_EQ(dst.sampleScale, row.sampleScale);
        EXPECT_EQ(dst.textureWidth, tileCopyTextureSize(row.width));
        EXPECT_FALSE(dst.ulScale[0]);
        EXPECT_EQ(dst.texelShift[1], 2);
        EXPECT_EQ(dst.texelMask[0], 3);
        EXPECT_EQ(dst.ditherPattern, 2u);
        EXPECT_TRUE(dst.textureIsNew);
    }
    // A source without texture (its framebuffer was gone) is skipped.
    manager = std::make_unique<FramebufferManager>();
    // Id 5 is unknown to the fresh manager. The setup leaves an ignored entry for it and creates
    // no destination, so an operation that in turn reads id 6 would find no copy either.
    const int32_t shift[2] = {0, 0}, mask[2] = {-1, -1};
    const FramebufferOperation orphan = FramebufferOperation::makeReinterpretTile(5, 2, 0, 6, 1, 2, true, true, shift, mask, 0, 0);
    manager->setupReinterpretTile(worker.get(), orphan, false);
    EXPECT_TRUE(manager->tileCopies.at(5).ignore);
    EXPECT_EQ(manager->tileCopies.count(6), 0u);
}

// Covers what recording shares between operations: the descriptor sets, taken by a running count,
// the substitute palette, and the list of textures recorded for the first time.
TEST_F(TileReinterpretationOnDevice, ReinterpretationsTakeDescriptorSetsInOrderAndTheirPalette) {
    sourceCopy(1, 16, 4, std::vector<Bytes4>(64));
    // Has a texture like the other source, so the ignore mark alone must stop the operation.
    sourceCopy(3, 16, 4, std::vector<Bytes4>(64)).ignore = true;
    const int32_t shift[2] = {0, 0}, mask[2] = {-1, -1};
    const auto op = [&](uint64_t src, uint64_t dst, uint64_t hash) {
        return FramebufferOperation::makeReinterpretTile(src, 2, 0, dst, 1, 2, true, true, shift, mask, hash, 0x8000);
    };
    // Both ask for the same palette type. The first has no hash and the second one that the empty
    // cache can't find, so they reach the substitute palette by different ways.
    const FramebufferOperation two[] = {op(1, 10, 0), op(1, 11, 0x55)};
    // Recording relies on the destination that the setup creates, so this has to come first.
    for (const FramebufferOperation& o : two) manager->setupReinterpretTile(worker.get(), o, false);
    manager->setupReinterpretTile(worker.get(), op(3, 12, 0), false);
    FakeTextureCache cache;
    std::vector<ReinterpretDispatch> dispatches;
    std::vector<rhi::RenderTexture*> created;
    run([&] {
        // Wider than 32 bits on purpose: the seed expected below uses the low half, 5, plus the
        // destination's id, 10.
        manager->writeTimestamp = 0x100000005;
        for (const FramebufferOperation& o : two)
            manager->recordReinterpretTile(worker.get(), o, &cache, 0, true, dispatches, created);
        manager->recordReinterpretTile(worker.get(), op(3, 12, 0), &cache, 0, true, dispatches, created);
    });
    ASSERT_EQ(dispatches.size(), 2u) << "the ignored source dispatches nothing";
    // The ignored operation also takes no descriptor set, so the count matches the dispatches.
    EXPECT_EQ(manager->operationCount, 2u);
    EXPECT_NE(dispatches[0].descriptorSet, dispatches[1].descriptorSet);
    EXPECT_EQ(dispatches[0].constants.tlutFormat, 0u) << "no palette hash";
    EXPECT_EQ(dispatches[1].constants.tlutFormat, 0x8001u);
    EXPECT_EQ(dispatches[0].constants.ditherRandomSeed, 5u + 10u);
    EXPECT_EQ(dispatches[0].constants.usesHDR, 1u);
    // The destination's width: 16 pixels of 16 bits become 32 of 8 bits.
    EXPECT_EQ(dispatches[0].constants.resolution[0], 32u);
    EXPECT_EQ(created.size(), 2u);
    ASSERT_NE(manager->dummyTLUTTexture, nullptr) << "bound for both: none asked for, none held";
    EXPECT_EQ(manager->dummyTLUTTexture->getDesc().width, 4u);

    // Starts the count again, so the next operation takes the first set even though two[1] used
    // the second one before. Sets belong to a position in the recording, not to an operation.
    manager->resetOperationCount();
    dispatches.clear();
    run([&] { manager->recordReinterpretTile(worker.get(), two[1], &cache, 0, false, dispatches, created); });
    ASSERT_EQ(dispatches.size(), 1u);
    EXPECT_EQ(dispatches[0].descriptorSet, manager->operationDescriptorSets[0].get());
    // The sets made earlier are reused, so the pool grows with the largest number of operations
    // between two resets and not with each recording.
    EXPECT_EQ(manager->operationDescriptorSets.size(), 2u);
    // The list was not cleared, unlike dispatches. It stays at two because recording two[1] the
    // first time ended its texture's state as new.
    EXPECT_EQ(created.size(), 2u) << "textures are new once";
    for (const std::string& message : log.take()) ADD_FAILURE() << message;
}

} // namespace
