// The UI render interface on a recording kit: what it creates, uploads and
// records for the document layer's calls, on the 1-sample and the 8-sample
// paths.
#include <gtest/gtest.h>

#include <cstring>

#include "hostui/render_interface.h"
#include "recording_kit.h"

namespace {

using hostui::RmlRenderInterface_Prism_impl;
using hostui::test::KitLog;
using hostui::test::RecordingDevice;
using hostui::test::RecordingInterface;

// The masks say which sample counts the recording device offers. The first includes 4 samples as
// well as 1, so tests that use it show that a device offering 4 but not 8 still takes the plain
// path.
constexpr uint32_t oneSample = rhi::RenderSampleCount::COUNT_1 | rhi::RenderSampleCount::COUNT_4;
constexpr uint32_t eightSamples = oneSample | rhi::RenderSampleCount::COUNT_8;

// Each test calls make() with a sample mask, drives the interface through one or more start/end
// frames, and reads the outcome from the text lines in log. The log outlives each device and
// interface and is not cleared by make(), so a test takes log.mark() before a step and searches
// from there to see only what that step caused.
class UiRenderInterface : public ::testing::Test {
protected:
    // Safe to call again within a test only after ui.reset(): the device is replaced first, and an
    // interface still alive then would be left holding a pointer to a destroyed device. Object ids
    // run on from the earlier make() because the log keeps counting.
    void make(uint32_t sampleCounts) {
        device = std::make_unique<RecordingDevice>(log, sampleCounts);
        ui = std::make_unique<RmlRenderInterface_Prism_impl>(&kit, device.get());
        list = device->createList("list");
    }
    // The interface goes first because it holds a raw pointer to the device; the device goes last.
    void TearDown() override {
        ui.reset();
        list.reset();
        device.reset();
    }

    // A quad of `vertices` vertices (at least 3), all one colour.
    void draw(int vertices, uidoc::TextureHandle texture = 0, float tx = 0, float ty = 0) {
        // Only the number of uploaded vertices varies. The three indices always draw the first
        // triangle, so a large count tests buffer space without changing what is drawn. Fewer than
        // 3 would leave the indices pointing past the vertices.
        std::vector<uidoc::Vertex> v(static_cast<size_t>(vertices));
        for (int i = 0; i < vertices; i++) v[size_t(i)] = {float(i % 7), float(i % 5), {10, 20, 30, 40}, 0, 0};
        std::vector<uint32_t> indices = {0, 1, 2};
        ui->draw_geometry(v.data(), vertices, indices.data(), 3, texture, tx, ty);
    }
    // Expects exactly one line and returns it. The check is an EXPECT because gtest's ASSERT
    // macros need a function returning void, so the empty case must be handled here: it gives an
    // empty string, and with several lines the last one is returned.
    std::string only(const std::vector<std::string>& lines) {
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? "" : lines.back();
    }

    KitLog log;
    RecordingInterface kit;
    std::unique_ptr<RecordingDevice> device;
    std::unique_ptr<RmlRenderInterface_Prism_impl> ui;
    std::unique_ptr<rhi::RenderCommandList> list;
};

TEST_F(UiRenderInterface, ConstructionBuildsTheFixedObjects) {
    make(oneSample);
    EXPECT_FALSE(ui->multisampling());
    // Two dynamic buffers, the shaders from the build's programs, the
    // pipeline and the interface's copy queue; no target yet.
    EXPECT_EQ(log.find("buffer+"), (std::vector<std::string>{"buffer+ #1 10240 flags 1", "buffer+ #2 4096 flags 2"}));
    const auto shaders = log.find("shader ");
    ASSERT_EQ(shaders.size(), 2u);
    // The number after the entry name depends on the built shader, so the test pins only that it
    // is there and is not 0.
    EXPECT_TRUE(shaders[0].starts_with("shader VSMain ") && shaders[0] != "shader VSMain 0") << shaders[0];
    EXPECT_TRUE(shaders[1].starts_with("shader PSMain ") && shaders[1] != "shader PSMain 0") << shaders[1];
    EXPECT_EQ(log.find("pipeline+"), (std::vector<std::string>{"pipeline+ samples 1"}));
    EXPECT_TRUE(log.find("texture+").empty());

    const auto& sampler = device->last_sampler;
    EXPECT_EQ(sampler.addressU, rhi::RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(sampler.addressV, rhi::RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(sampler.mipLODBias, -0.5f);
    EXPECT_FALSE(sampler.anisotropyEnabled);
    const auto& layout = device->last_layout;
    ASSERT_EQ(layout.pushConstantRanges.size(), 1u);
    // 72 bytes are 18 floats: 16 for the matrix, then 2 for the translation of the draw. The
    // scissor and transform test below reads them back in that order.
    EXPECT_EQ(layout.pushConstantRanges[0].size, 72u);
    EXPECT_EQ(layout.pushConstantRanges[0].stageFlags, uint32_t(rhi::RenderShaderStageFlag::VERTEX));
    ASSERT_EQ(layout.descriptorSetDescs.size(), 2u);
    // The sampler sits alone in set 0 and the texture in set 1, so a change of texture needs only
    // set 1 bound again.
    ASSERT_EQ(layout.descriptorSetDescs[0].ranges.size(), 1u);
    EXPECT_EQ(layout.descriptorSetDescs[0].ranges[0].binding, 1u);
    EXPECT_NE(layout.descriptorSetDescs[0].ranges[0].immutableSampler, nullptr);
    EXPECT_EQ(layout.descriptorSetDescs[1].ranges[0].binding, 2u);
    EXPECT_EQ(layout.descriptorSetDescs[1].ranges[0].type, rhi::RenderDescriptorRangeType::TEXTURE);
}

TEST_F(UiRenderInterface, UntexturedDrawMakesTheWhiteTextureFirst) {
    make(oneSample);
    ui->start(list.get(), 64, 32);
    const size_t before = log.mark();
    draw(3);
    // 1x1 R8G8B8A8, uploaded and waited for before the draw is recorded.
    const auto created = only(log.find("texture+", before));
    EXPECT_TRUE(created.ends_with(" 1x1 samples 1 format 20")) << created;
    const auto staging = only(log.find("buffer+", before));
    // "buffer+ #" is 9 characters long, so the id starts at index 9; stoi stops at the space
    // before the size.
    const int stagingId = std::stoi(staging.substr(9));
    ASSERT_TRUE(log.buffers.contains(stagingId));
    EXPECT_EQ(std::vector<uint8_t>(log.buffers[stagingId]->begin(), log.buffers[stagingId]->begin() + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    const auto& lines = log.lines;
    // Index of the first line since the mark with this prefix, or lines.size() if there is none. A
    // missing line on the left of the EXPECT_LT checks below therefore fails them, since no
    // position is greater than lines.size().
    auto position = [&](const std::string& prefix) {
        for (size_t i = before; i < lines.size(); i++) {
            if (lines[i].starts_with(prefix)) return i;
        }
        return lines.size();
    };
    EXPECT_LT(position("wait"), position("list.drawIndexed"));
    EXPECT_LT(position("list.barrier"), position("list.drawIndexed")); // to shader read, once
    // The second draw finds the white texture ready, so the counts taken from the same mark stay
    // at one barrier and one texture.
    draw(3);
    EXPECT_EQ(log.find("list.barrier", before).size(), 1u);
    EXPECT_EQ(log.find("texture+", before).size(), 1u);

    // Handle 1, the transparent placeholder, comes into being the same way.
    const size_t placeholder = log.mark();
    draw(3, 1);
    EXPECT_EQ(log.find("texture+", placeholder).size(), 1u);
    // The placeholder's texel went through the same staging buffer as the white one, so the bytes
    // that held 255 now hold 0. Such reuse relies on each upload being waited for before the next
    // one writes.
    const auto& stagingBytes = *log.buffers[stagingId];
    EXPECT_EQ(std::vector<uint8_t>(stagingBytes.begin(), stagingBytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    ui->end(list.get(), nullptr);
}

TEST_F(UiRenderInterface, AFullVertexBufferIsReplacedWithinTheFrame) {
    make(oneSample);
    ui->start(list.get(), 64, 32);
    // Takes the first 60 bytes (3 vertices of 20) of the 10,240-byte buffer, so the next draw does
    // not start at offset 0.
    draw(3);
    const size_t before = log.mark();
    draw(600); // 12,000 bytes after 60: more than 10,240
    // The new size is one and a half times what the frame has needed so far: (60 + 12,000) * 3 / 2
    // = 18,090. The buffer is the newest object, so its id is next_id - 1.
    EXPECT_EQ(only(log.find("buffer+", before)), "buffer+ #" + std::to_string(log.next_id - 1) + " 18090 flags 1");
    const int grown = log.next_id - 1;
    EXPECT_EQ(only(log.find("list.vertices", before)), "list.vertices #" + std::to_string(grown) + " @0 12000 stride 20");
    EXPECT_TRUE(log.find("buffer- #1").empty()) << "the first buffer is still read by this frame";
    // The vertices landed at offset 0 of the new buffer.
    uidoc::Vertex first;
    std::memcpy(&first, log.buffers[grown]->data(), sizeof(first));
    EXPECT_EQ(first.colour[3], 40);
    // Later draws go on in the new buffer, straight after the 12,000 bytes already there.
    draw(3);
    EXPECT_EQ(log.find("list.vertices", before).back(), "list.vertices #" + std::to_string(grown) + " @12000 60 stride 20");
    ui->end(list.get(), nullptr);
    // Ending the frame does not free the old buffer either, because the recorded list still refers
    // to it. It is destroyed when the next frame starts.
    EXPECT_TRUE(log.find("buffer- #1").empty());
    ui->start(list.get(), 64, 32);
    EXPECT_EQ(log.find("buffer- #1").size(), 1u);

    // A fresh interface: 600 vertices need exactly 12,000 bytes, grown to 18,000.
    ui.reset();
    make(oneSample);
    ui->start(list.get(), 64, 32);
    const size_t fresh = log.mark();
    draw(600);
    // The first draw of a new interface also creates the staging buffer for the white texture, so
    // the vertex buffer is picked out by its flags.
    std::vector<std::string> vertexBuffers;
    for (const auto& line : log.find("buffer+", fresh)) {
        if (line.ends_with(" flags 1")) vertexBuffers.push_back(line);
    }
    ASSERT_EQ(vertexBuffers.size(), 1u);
    EXPECT_TRUE(vertexBuffers[0].ends_with(" 18000 flags 1")) << vertexBuffers[0];
    ui->end(list.get(), nullptr);
}

TEST_F(UiRenderInterface, TextureRowsAreStagedAt256BytePitches) {
    make(oneSample);
    // rowWidth is in texels, 4 bytes each. 64 texels fill 256 bytes exactly; 10 texels (40 bytes)
    // are padded to 256, which is 64 texels; 65 texels (260 bytes) need 512, which is 128.
    const struct {
        int width, height;
        uint32_t rowWidth;
    } cases[] = {{64, 3, 64}, {10, 3, 64}, {65, 2, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<uint8_t> pixels(size_t(c.width * c.height * 4));
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + 1);
        const size_t before = log.mark();
        uidoc::TextureHandle handle = 0;
        ASSERT_TRUE(ui->generate_texture(handle, pixels.data(), c.width, c.height));
        const auto copy = only(log.find("copy.copy", before));
        EXPECT_TRUE(copy.find(" " + std::to_string(c.width) + "x" + std::to_string(c.height) + " row " +
                              std::to_string(c.rowWidth) + " @0") != std::string::npos)
            << copy;
        const int staging = std::stoi(copy.substr(copy.find("from #") + 6));
        const std::vector<uint8_t>& bytes = *log.buffers.at(staging);
        // Source rows are packed but staged rows are padded. At width 10 the second row is read
        // from byte 40 and must be found at byte 256. The padding itself is not checked.
        const size_t pitch = c.rowWidth * 4, rowBytes = size_t(c.width) * 4;
        for (int row = 0; row < c.height; row++) {
            EXPECT_EQ(0, std::memcmp(bytes.data() + row * pitch, pixels.data() + row * rowBytes, rowBytes)) << row;
        }
        // Each texture is submitted and waited for on its own, before generate_texture returns.
        EXPECT_EQ(log.find("execute", before).size(), 1u);
        EXPECT_EQ(log.find("wait", before).size(), 1u);
    }
}

TEST_F(UiRenderInterface, HandlesAreNeverReusedAndReleasesOfFixedHandlesDoNothing) {
    make(oneSample);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    uidoc::TextureHandle handle = 99;
    // An image with no width counts as success but creates nothing. The handle starts at 99 so
    // that the 0 can only have been written by the call.
    EXPECT_TRUE(ui->generate_texture(handle, pixel, 0, 16));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(log.find("texture+").empty());
    ASSERT_TRUE(ui->generate_texture(handle, pixel, 1, 1));
    // Handles 0 (white) and 1 (transparent) are fixed, so the first generated texture gets 2.
    EXPECT_EQ(handle, 2u);

    ui->start(list.get(), 8, 8);
    // These draws bring both fixed textures into being, so that the releases below would have
    // something to destroy if they were not ignored.
    draw(3, 0);
    draw(3, 1);
    size_t before = log.mark();
    ui->release_texture(0);
    ui->release_texture(1);
    EXPECT_EQ(log.mark(), before);
    // Unlike an outgrown vertex buffer, a released texture and its descriptor set are destroyed at
    // once, even in the middle of a frame.
    ui->release_texture(2);
    EXPECT_EQ(log.find("set-", before).size(), 1u);
    EXPECT_EQ(log.find("texture-", before).size(), 1u);
    before = log.mark();
    ui->release_texture(2);
    EXPECT_EQ(log.mark(), before);
    ASSERT_TRUE(ui->generate_texture(handle, pixel, 1, 1));
    // The freed 2 is not given out again, so a stale handle cannot come to mean a newer texture.
    EXPECT_EQ(handle, 3u);
    // Handle 2 is gone: a draw with it is skipped, not recorded.
    before = log.mark();
    draw(3, 2);
    EXPECT_TRUE(log.find("list.drawIndexed", before).empty());
    ui->end(list.get(), nullptr);
}

TEST_F(UiRenderInterface, ScissorAndTransformReachEachDraw) {
    make(oneSample);
    ui->start(list.get(), 200, 100);
    // Projection: x' = 2x/200 - 1, y' = 1 - 2y/100, z' = z / 10,000.
    const std::vector<float> projection = {0.01f, 0, 0, 0, 0, -0.02f, 0, 0, 0, 0, 0.0001f, 0, -1, 1, 0, 1};
    const uidoc::Matrix4 shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    ui->set_transform(&shift);
    draw(3, 0, 3.0f, 4.0f);
    std::vector<float> pushed = log.push_constants;
    ASSERT_EQ(pushed.size(), 18u);
    // The shifted origin lands at 10 * 0.01 - 1 = -0.9 across and 1 - 20 * 0.02 = 0.6 up. In the
    // other order the shift would be added after scaling and give 9 and 21.
    EXPECT_FLOAT_EQ(pushed[12], 10 * 0.01f - 1) << "the transform applies before the projection";
    EXPECT_FLOAT_EQ(pushed[13], 1 - 20 * 0.02f);
    // The draw's translation travels in its own two floats and is not folded into the matrix.
    EXPECT_EQ(pushed[16], 3.0f);
    EXPECT_EQ(pushed[17], 4.0f);
    // A null transform means identity, which leaves the bare projection.
    ui->set_transform(nullptr);
    draw(3);
    pushed = log.push_constants;
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(pushed[size_t(i)], projection[size_t(i)]) << i;

    const struct {
        bool enable, store;
        int x, y, w, h;
        const char* scissor;
    } steps[] = {
        {false, true, 5, 6, 7, 8, "list.scissor 0,0,200,100"}, // stored but disabled
        {true, true, 5, 6, 7, 8, "list.scissor 5,6,12,14"},
        {false, false, 0, 0, 0, 0, "list.scissor 0,0,200,100"},
        {true, false, 0, 0, 0, 0, "list.scissor 5,6,12,14"},      // re-enabled: the last rectangle
        {true, true, -10, 90, 50, 40, "list.scissor 0,90,40,100"}, // kept inside the target
    };
    // The steps run in order within one frame and build on each other's state. Rectangles go in as
    // position and size and are recorded as left, top, right, bottom: 5,6 with size 7x8 becomes
    // 5,6,12,14. The last one spans -10 to 40 and 90 to 130, and is cut to 0 to 40 and 90 to 100.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.scissor);
        if (step.store) ui->set_scissor(step.x, step.y, step.w, step.h);
        ui->enable_scissor(step.enable);
        const size_t before = log.mark();
        draw(3);
        EXPECT_EQ(only(log.find("list.scissor", before)), step.scissor);
        EXPECT_EQ(only(log.find("list.viewport", before)), "list.viewport 200x100");
    }
    ui->end(list.get(), nullptr);
}

TEST_F(UiRenderInterface, EightSampleTargetsFollowTheFrameSize) {
    make(eightSamples);
    ASSERT_TRUE(ui->multisampling());
    // The page is drawn with the 8-sample pipeline; the 1-sample one draws the resolved picture
    // into the caller's framebuffer.
    EXPECT_EQ(log.find("pipeline+"), (std::vector<std::string>{"pipeline+ samples 1", "pipeline+ samples 8"}));
    EXPECT_TRUE(log.find("texture+").empty()) << "targets wait for the first frame";
    // Records one whole frame and returns the log mark from before it, so that each check below
    // sees that frame alone.
    auto frameFor = [&](int width, int height) {
        const size_t before = log.mark();
        ui->start(list.get(), width, height);
        draw(3);
        ui->end(list.get(), nullptr);
        return before;
    };
    size_t first = frameFor(320, 240);
    const auto targets = log.find("texture+", first);
    ASSERT_EQ(targets.size(), 3u); // resolve, multisample, then the white texture
    EXPECT_TRUE(targets[0].ends_with(" 320x240 samples 1 format 24")) << targets[0];
    EXPECT_TRUE(targets[1].ends_with(" 320x240 samples 8 format 24")) << targets[1];
    EXPECT_EQ(log.find("list.clear", first), (std::vector<std::string>{"list.clear 0 0.000000,0.000000"}));
    EXPECT_EQ(log.find("list.resolve", first).size(), 1u);
    // The space after "draw" keeps this prefix from matching the list.drawIndexed lines.
    EXPECT_EQ(log.find("list.draw 3", first).size(), 1u) << "the composite triangle";
    EXPECT_EQ(log.find("list.pipeline", first).front(), "list.pipeline samples 8 blend alpha");

    // The composite: the 8-sample target resolved, then drawn over the
    // caller's framebuffer by the plain pipeline as one full-screen triangle
    // with the identity matrix and no translation (not the matrix and the
    // translation the frame's last draw pushed).
    const auto id_of = [](const std::string& line) {
        const size_t hash = line.find('#');
        return line.substr(hash, line.find(' ', hash) - hash);
    };
    const std::string resolved = id_of(targets[0]), drawn = id_of(targets[1]);
    const std::vector<std::string> sets = log.find("set+"); // the sampler set, then the resolve set
    ASSERT_EQ(sets.size(), 3u);                              // and the white texture's
    // The composite triangle has a vertex buffer of its own, known by its size: 3 vertices of 20
    // bytes make 60.
    std::string triangle;
    for (const auto& line : log.find("buffer+")) {
        if (line.ends_with(" 60 flags 1")) triangle = id_of(line);
    }
    ASSERT_FALSE(triangle.empty());
    // The test makes the caller's framebuffer itself, so the newest framebuffer+ line gives the id
    // that the composite must bind.
    auto swapchain = device->createTexture(rhi::RenderTextureDesc::ColorTarget(320, 240, rhi::RenderFormat::B8G8R8A8_UNORM));
    auto presented = device->createFramebuffer({{swapchain.get()}});
    const std::string framebuffer = id_of(log.find("framebuffer+").back());
    const uidoc::Matrix4 shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    ui->start(list.get(), 320, 240);
    ui->set_transform(&shift);
    draw(3, 0, 5.0f, 6.0f);
    // Marked after the draw, so that only what end() records is compared.
    const size_t composite = log.mark();
    ui->end(list.get(), presented.get());
    std::vector<std::string> recorded;
    for (const auto& line : log.find("list.", composite)) {
        // Viewport lines are left out, so the list below does not pin where they come.
        if (!line.starts_with("list.viewport")) recorded.push_back(line);
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{
                            "list.barrier 4 " + drawn + " layout 8",    // to resolve source
                            "list.barrier 4 " + resolved + " layout 9", // to resolve destination
                            "list.resolve " + resolved + " from " + drawn,
                            "list.barrier 1 " + resolved + " layout 2", // to shader read
                            "list.framebuffer " + framebuffer,
                            "list.pipeline samples 1 blend alpha",
                            "list.layout",
                            "list.descriptors 0 " + id_of(sets[0]),
                            "list.descriptors 1 " + id_of(sets[1]),
                            "list.scissor 0,0,320,240",
                            "list.vertices " + triangle + " @0 60 stride 20",
                            "list.push 0 72",
                            "list.draw 3",
                        }));
    EXPECT_EQ(log.push_constants, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));
    ui->set_transform(nullptr);
    // The framebuffer goes before the texture it was made from, and both before the next mark, so
    // their destruction is not counted as the interface's own.
    presented.reset();
    swapchain.reset();

    size_t same = frameFor(320, 240);
    EXPECT_TRUE(log.find("texture+", same).empty());
    EXPECT_TRUE(log.find("texture-", same).empty());
    EXPECT_EQ(log.find("list.resolve", same).size(), 1u);

    size_t resized = frameFor(640, 360);
    const auto remade = log.find("texture+", resized);
    ASSERT_EQ(remade.size(), 2u);
    EXPECT_TRUE(remade[0].ends_with(" 640x360 samples 1 format 24"));
    EXPECT_TRUE(remade[1].ends_with(" 640x360 samples 8 format 24"));
    // Only the two sized targets and their framebuffer are replaced; the white texture does not
    // depend on the frame size and stays.
    EXPECT_EQ(log.find("texture-", resized).size(), 2u);
    EXPECT_EQ(log.find("framebuffer-", resized).size(), 1u);

    // Without 8 samples nothing is made per size and nothing resolved.
    ui.reset();
    make(oneSample);
    size_t plain = frameFor(320, 240);
    EXPECT_EQ(log.find("texture+", plain).size(), 1u); // the white texture only
    EXPECT_TRUE(log.find("list.resolve", plain).empty());
    EXPECT_TRUE(log.find("list.framebuffer", plain).empty());
}

// A layer draws into a target of its own, which is resolved (with eight
// samples) and composited back into the frame's target by the premultiplied
// pipeline, made with the first layer; later frames reuse both. Drawn
// straight into the caller's framebuffer, a frame has layers only when it
// names that framebuffer, to return to.
TEST_F(UiRenderInterface, LayersCompositeBackIntoTheFrameTarget) {
    make(eightSamples);
    auto layered = [&] {
        const size_t before = log.mark();
        ui->start(list.get(), 320, 240);
        // With 8 samples the frame is drawn into a target the interface owns, so it can return
        // there from a layer even though start() was given no framebuffer.
        EXPECT_TRUE(ui->has_layers());
        ui->push_layer();
        draw(3);
        ui->pop_layer(0.5f, nullptr);
        // Drawn after the pop, so this must land in the frame's target again.
        draw(3);
        ui->end(list.get(), nullptr);
        return before;
    };
    size_t first = layered();
    EXPECT_EQ(log.find("pipeline+", first), (std::vector<std::string>{"pipeline+ samples 8"}));
    const auto made = log.find("texture+", first);
    // The layer's pair is made multisample first, the reverse of the frame's pair. The white
    // texture comes last because the first draw happens inside the layer.
    ASSERT_EQ(made.size(), 5u); // the frame's two targets, the layer's two, the white texture
    EXPECT_TRUE(made[2].ends_with(" 320x240 samples 8 format 24")) << made[2];
    EXPECT_TRUE(made[3].ends_with(" 320x240 samples 1 format 24")) << made[3];
    EXPECT_EQ(log.find("list.resolve", first).size(), 2u) << "the layer, then the frame";
    EXPECT_EQ(log.find("list.drawIndexed 6", first).size(), 1u) << "the layer's composite";
    const auto framebuffers = log.find("list.framebuffer", first);
    ASSERT_GE(framebuffers.size(), 3u);
    EXPECT_NE(framebuffers[1], framebuffers[0]) << "into the layer";
    EXPECT_EQ(framebuffers[2], framebuffers[0]) << "back to the frame's target";

    size_t again = layered();
    EXPECT_TRUE(log.find("pipeline+", again).empty());
    EXPECT_TRUE(log.find("texture+", again).empty());

    ui.reset();
    make(oneSample);
    // With 1 sample and no framebuffer named, there is no target to return to after a layer, so
    // layers are refused.
    ui->start(list.get(), 320, 240);
    EXPECT_FALSE(ui->has_layers());
    ui->end(list.get(), nullptr);
}

} // namespace
