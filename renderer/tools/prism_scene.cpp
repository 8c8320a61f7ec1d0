// prism-render's scene and the renderer that draws it; see prism_scene.h.
#include "prism_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/gfx/display_list.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/rdp/queue_workload_source.h"
#include "prism/texture_cache.h"
#include "rhi/vulkan.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_library.h"

namespace prism_scene {

using game::DisplayListWriter;
namespace dl = game::dl;

namespace {

// Turns a physical address into the console's direct-mapped virtual one, so 0x1000 becomes
// 0x80001000. The game:: writers and the task record take this form, while the display-list
// commands below carry plain physical addresses.
constexpr game::vaddr at(uint32_t physical) { return 0x80000000u + physical; }

void writeMatrix(uint8_t* rdram, uint32_t address, const float (&m)[4][4]) {
    for (int i = 0; i < 16; i++) {
        const int32_t fixed = int32_t(m[i / 4][i % 4] * 65536.0f);
        game::write_u16(rdram, at(address) + 2 * uint32_t(i), uint16_t(uint32_t(fixed) >> 16));
        game::write_u16(rdram, at(address) + 32 + 2 * uint32_t(i), uint16_t(fixed));
    }
}

// Fills a range with a pattern that wraps modulo 256: factor 7 and offset 1 give 1, 8, 15 and so
// on. The callers use a different factor and offset for each text and data block, so the two
// tasks' microcodes differ in content.
void writeBytes(uint8_t* rdram, uint32_t address, uint32_t size, uint8_t factor, uint8_t offset) {
    for (uint32_t i = 0; i < size; i++) game::write_u8(rdram, at(address + i), uint8_t(i * factor + offset));
}

// A light of the game's microcode: colour, direction, intensity, position.
void writeLight(uint8_t* rdram, uint32_t address, uint8_t grey, int8_t dx, int8_t dy, int8_t dz) {
    for (uint32_t k = 0; k < 3; k++) game::write_u8(rdram, at(address + k), grey);
    const int8_t direction[3] = {dx, dy, dz};
    // The cast keeps the two's complement bits of a signed component; 127 is the largest positive
    // one. Bytes of the light that are not written here keep what the memory held.
    for (uint32_t k = 0; k < 3; k++) game::write_u8(rdram, at(address + 8 + k), uint8_t(direction[k]));
    game::write_u8(rdram, at(address + 12), 16);
}

// Writes one 16-byte vertex: x, y, then z, flag and texture coordinates all zero, and the colour
// (or normal) word at byte 12. Consecutive vertices must therefore lie 16 bytes apart.
void writeVertex(uint8_t* rdram, uint32_t address, int16_t x, int16_t y, uint32_t rgba) {
    const int16_t fields[6] = {x, y, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 6; k++) game::write_u16(rdram, at(address) + 2 * k, uint16_t(fields[k]));
    game::write_u32(rdram, at(address) + 12, rgba);
}

} // namespace

void buildScene(uint8_t* rdram) {
    writeBytes(rdram, UcodeText, UcodeTextSize, 7, 1);
    writeBytes(rdram, UcodeData, UcodeDataSize, 13, 5);
    // Texel i has i in both bytes, and the low bit is forced on to make it opaque: texel 2 is
    // 0x0203. The last one, 255, gives 0xFFFF, so the product still fits in 16 bits.
    for (uint32_t i = 0; i < 16 * 16; i++) game::write_u16(rdram, at(Texture + 2 * i), uint16_t(i * 0x0101 | 1));
    // Scale first, then translation, with two fractional bits: for a width of 320, 640 means 160
    // pixels, half the image. A clip x of 0 thus lands on the middle column.
    const int16_t viewport[8] = {Width * 2, -Height * 2, 511, 0, Width * 2, Height * 2, 511, 0};
    for (uint32_t k = 0; k < 8; k++) game::write_u16(rdram, at(Viewport) + 2 * k, uint16_t(viewport[k]));
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Brings model units of up to 100 into the -1 to 1 clip range under the identity projection: x
    // = 60 becomes about 0.6, which the viewport puts near column 256.
    const float scale[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
    writeMatrix(rdram, Projection, identity);
    writeMatrix(rdram, ModelView, scale);
    writeVertex(rdram, Vertices, -60, -50, 0xFF0000FF);
    writeVertex(rdram, Vertices + 16, 60, -50, 0x00FF00FF);
    writeVertex(rdram, Vertices + 32, 0, 70, 0x0000FFFF);
    // A lit object: normals in the colour bytes, a main light, an ambient
    // light and the two look-at directions of its texture generation.
    writeVertex(rdram, LitVertices, -90, 60, 0x7F0000FF);
    // With lighting on, the first three colour bytes are read as a signed normal, so 0x7F in one
    // of them points along that axis. The three vertices face x, y and z in turn and are shaded
    // differently.
    writeVertex(rdram, LitVertices + 16, -30, 60, 0x007F00FF);
    writeVertex(rdram, LitVertices + 32, -60, 100, 0x00007FFF);
    // The four entries lie 48 bytes apart in the order the upload loop below sends them. Changing
    // the spacing or order here means changing that loop and the light count with it.
    writeLight(rdram, Lights, 0, 127, 0, 0);        // look-at x
    writeLight(rdram, Lights + 48, 0, 0, 127, 0);   // look-at y
    writeLight(rdram, Lights + 96, 200, 0, 0, 127); // main light
    writeLight(rdram, Lights + 144, 64, 0, 0, 0);   // ambient light

    DisplayListWriter out(rdram, at(SceneList));
    constexpr uint32_t fillCycle = 3u << 20, copyCycle = 2u << 20;
    // RGB dither "none" throughout: the write-back dithers the whole image by
    // the mode most draws chose, and the copied texels must come back as
    // they are.
    constexpr uint32_t noDither = 3u << 6;
    // Rectangle corners have two fractional bits, and in fill and copy mode the lower right pixel
    // is drawn too, hence the minus one: 319 << 2 is 1276. The scissor's far edge is exclusive and
    // uses the full size.
    constexpr uint32_t lastX = (Width - 1) << 2, lastY = (Height - 1) << 2;
    out.put(dl::scissor(0, 0, 0, Width << 2, Height << 2));
    // Clear the depth image, then fill the colour image.
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, DepthImage));
    out.put(dl::other_mode(fillCycle | noDither, 0));
    // The fill colour word holds two 16-bit pixels, so the value appears twice. The depth image is
    // bound as the colour image for this clear because a fill writes only to the colour image.
    out.put(0xF7000000, 0xFFFCFFFC);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    // The fill must finish before the colour image is switched, or pixels still in the pipeline
    // could be drawn with the new setting.
    out.put(dl::pipe_sync());
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, ColorImage));
    // Binds the image just cleared as the depth image, which the z-buffered triangle later tests
    // against and updates.
    out.put(0xFE000000, DepthImage);
    // 0xF801 is red 31, green 0, blue 0 with the coverage bit set: an opaque red, again twice for
    // two pixels.
    out.put(0xF7000000, 0xF801F801);
    out.put(dl::fill_rect(0, 0, lastX, lastY));
    // A 16 x 16 texture drawn 1:1 in copy mode; its 32-byte rows are four
    // texture-memory words.
    out.put(dl::pipe_sync());
    out.put(dl::other_mode(copyCycle | noDither, 0));
    out.put(dl::texture_image(dl::fmt_rgba, dl::size_16b, 16, Texture));
    // Tile 7 serves only for the load; tile 0, set up below over the same texture memory,
    // describes the rows for drawing.
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 0, 0, 7));
    out.put(dl::load_sync());
    // The count is the index of the last texel, 255 for 256 texels.
    game::DlCommand load = dl::load_block(7, 16 * 16 - 1);
    // The block load's row step is a fraction with 2048 as one: at four 64-bit words a row, 2048 /
    // 4 = 512 advances the row after every fourth word. The hardware swaps word halves on odd
    // rows, so a wrong step would scramble them.
    load.w1 |= 2048 / 4;
    out.put(load);
    out.put(dl::set_tile(dl::fmt_rgba, dl::size_16b, 4, 0, 0));
    out.put(dl::tile_size(0, 0, 0, 15 << 2, 15 << 2));
    // Pixels 32 to 47 inclusive make 16 each way. Copy mode emits four 16-bit pixels a cycle, so
    // the horizontal step is 4.0 (4 << 10) for a 1:1 picture, while the vertical step stays 1.0.
    dl::texture_rectangle(out, 0, 32 << 2, 32 << 2, 47 << 2, 47 << 2, 0, 0, 4 << 10, 1 << 10);
    // A z-buffered, shaded triangle.
    out.put(dl::pipe_sync());
    // Zero cycle bits select one-cycle mode, which copy mode's successor needs for shading; 0x30
    // joins depth compare (0x10) and depth update (0x20).
    out.put(dl::other_mode(noDither, 0x30));
    // Each group of four is a, b, c, d of (a - b) * c + d. The first three select zero and the
    // last the shade, for colour and alpha and alike in both cycles, so the vertex colour passes
    // through.
    const uint8_t shade[16] = {15, 15, 31, 4, 7, 7, 7, 4, 15, 15, 31, 4, 7, 7, 7, 4};
    out.put(dl::combine_inputs(shade));
    out.put(dl::geometry_mode(0, 0x00200005));
    out.put(0xDC080008, Viewport);
    out.put(dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, Projection));
    // The list holds only the matrix's address, so its contents are read when the list runs. That
    // lets writeTurnedModel() animate the scene without rebuilding the list.
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, ModelView));
    out.put(dl::vertex(3, 0, Vertices));
    out.put(dl::triangle(0, 1, 2));
    // The lit, texture-generated object (lighting and generation bits).
    constexpr uint32_t lightingBits = (1u << 17) | (1u << 18);
    out.put(dl::geometry_mode(0xFFFFFF, lightingBits));
    // The light count is given in bytes: 48 is one 48-byte light, the main one. The ambient light
    // follows it and is not counted.
    out.put(dl::move_word(2, 0, 48));
    // The command takes the destination offset in units of 8 bytes at bit 8, which equals a shift
    // by 5: for k = 2, 96 / 8 = 12 and 96 << 5 is 0x0C00. The offsets must stay multiples of 8.
    for (uint32_t k = 0; k < 4; k++) out.put(0xDC000000 | ((48 * k) << 5) | 10, Lights + 48 * k);
    // Reuses vertex slots 0 to 2, which is fine because the first triangle was already issued from
    // them.
    out.put(dl::vertex(3, 0, LitVertices));
    out.put(dl::triangle(0, 1, 2));
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
}

// Writes the second task: a 64 x 32 image drawn in copy mode at column 100, row 80 of the same
// colour image. The list clears nothing, so the first task's picture stays around it.
void buildBackground(uint8_t* rdram) {
    writeBytes(rdram, SpriteText, UcodeTextSize, 5, 3);
    writeBytes(rdram, SpriteData, UcodeDataSize, 11, 9);
    for (uint32_t i = 0; i < 64 * 32; i++) game::write_u16(rdram, at(BackgroundImage + 2 * i), uint16_t(i * 3 | 1));
    // Image x and width, frame x and width, then the same for y. Sizes and frame positions have
    // two fractional bits, so column 100 is stored as 400. Only these eight halfwords are copied;
    // the later fields are written one by one.
    const uint16_t record[16] = {0, 64 << 2, 100 << 2, 64 << 2, 0, 32 << 2, 80 << 2, 32 << 2};
    for (uint32_t k = 0; k < 8; k++) game::write_u16(rdram, at(BackgroundRecord) + 2 * k, record[k]);
    game::write_u32(rdram, at(BackgroundRecord) + 16, BackgroundImage);
    game::write_u8(rdram, at(BackgroundRecord) + 22, uint8_t(dl::fmt_rgba));
    game::write_u8(rdram, at(BackgroundRecord) + 23, uint8_t(dl::size_16b));
    game::write_u16(rdram, at(BackgroundRecord) + 28, 64 << 2); // tmemW
    game::write_u16(rdram, at(BackgroundRecord) + 30, 32 << 2); // tmemH: the whole image

    DisplayListWriter out(rdram, at(BackgroundList));
    out.put(dl::scissor(0, 0, 0, Width << 2, Height << 2));
    out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, Width, ColorImage));
    out.put(dl::other_mode(2u << 20, 0)); // copy mode
    // Hands the whole record to the sprite microcode, which does the texture loads and rectangles
    // itself; that is why this list has no tile commands.
    out.put(0x0A000000, BackgroundRecord);
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
}

// Replaces the model matrix with a turn about z at the same 0.01 scale; angle 0 gives
// buildScene()'s matrix again. The lit object is drawn under this matrix too, so it circles the
// centre along with the triangle. Call it before sending the task that should show the new angle.
void writeTurnedModel(uint8_t* rdram, float angle) {
    const float c = 0.01f * std::cos(angle), s = 0.01f * std::sin(angle);
    const float turned[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
    writeMatrix(rdram, ModelView, turned);
}

// The order is the drawing order: the first task fills the whole colour image and would wipe out
// the sprite background if it came second.
const SceneTask SceneTasks[2] = {
    {UcodeText, UcodeData, SceneList, "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)"},
    {SpriteText, SpriteData, BackgroundList, "S2DEX2.fifo 2.04"},
};

OSTask osTask(const SceneTask& scene) {
    OSTask task{};
    task.type = osemu::graphics_task_type;
    task.ucode = at(scene.text);
    task.ucode_size = UcodeTextSize;
    task.ucode_data = at(scene.data);
    task.ucode_data_size = UcodeDataSize;
    task.data_ptr = at(scene.list);
    return task;
}

// Builds both tasks' memory before registering their microcodes from it, then points the setup at
// this object's own members. Because of those pointers the object must stay at its address once
// set up.
SceneRun::SceneRun() {
    uint8_t* rdram = memory.data();
    buildScene(rdram);
    buildBackground(rdram);
    for (const SceneTask& scene : SceneTasks) {
        Prism::GBIDatabase::addMicrocode(rdram, scene.text, UcodeTextSize, scene.data, UcodeDataSize,
                                         Prism::GBIDatabase::findVersion(scene.version));
    }
    userConfig.developerMode = true;
    setup.interpreter = &interpreter;
    setup.workloadQueue = &workloads;
    setup.textureCache = &noTextures;
    setup.userConfig = &userConfig;
    setup.emulatorConfig = &emulatorConfig;
    setup.enhancementConfig = &enhancementConfig;
}

// Hands the setup to the state, so a caller that wants other parts in it, as DeviceScene::Parts
// does, must put them there before this runs. The processor exists only from here on, and
// sendTask() needs it.
void SceneRun::begin() {
    state.setup(setup);
    state.workload().begin(state.workloadCounter++); // the tasks' workloads are numbered from 0
    interpreter.setState(&state);
    Prism::DisplayListProcessorSetup processorSetup;
    processorSetup.state = &state;
    processorSetup.interpreter = &interpreter;
    processor = std::make_unique<Prism::DisplayListProcessor>(processorSetup);
    begun = true;
}

// The task is read from console memory, so the record is copied there first. Both tasks use the
// same slot, and sending one overwrites the other's record; n must index SceneTasks.
void SceneRun::sendTask(uint32_t n) {
    const OSTask task = osTask(SceneTasks[n]);
    std::memcpy(memory.data() + TaskRecord, &task, sizeof task);
    processor->sendDisplayList(*reinterpret_cast<const OSTask*>(memory.data() + TaskRecord));
}

// Made in this order and ended in the reverse one: the scene first, then the
// workload thread's parts, then the device's.
struct DeviceScene::Parts {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::string error;
    int status = 0;

    std::unique_ptr<Prism::QueueWorker> worker, textureWorker, copyWorker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::RasterShaderCache> shaders;
    std::array<std::unique_ptr<Prism::BufferUploader>, 3> uploaders;
    std::unique_ptr<Prism::TextureCache> textures;
    Prism::QueueSharedState shared;
    std::unique_ptr<Prism::QueueWorker> workloadWorker;
    std::array<std::unique_ptr<Prism::BufferUploader>, 3> queueUploaders;
    Prism::WorkloadQueue queue;
    std::unique_ptr<Prism::QueueWorkloadSource> workloadSource;
    // Stays null unless setUp() ran, which is what valid() tests.
    std::unique_ptr<SceneRun> scene;
    bool finished = false;

    // Finds the device without building anything on it. On failure it returns false with a message
    // and an exit status: 2 for an unknown name, as for bad arguments, and 1 when no device can be
    // made.
    bool open(const std::string& deviceName) {
        rhi::VulkanInterfaceOptions options;
        options.windowSurfaces = false;
        renderInterface = rhi::CreateVulkanInterface(options);
        // A device asked for by name is that device: drawing on another one
        // would pass off its picture as the named one's.
        if (renderInterface && !deviceName.empty()) {
            const std::vector<std::string> names = renderInterface->getDeviceNames();
            if (std::find(names.begin(), names.end(), deviceName) == names.end()) {
                std::string known;
                // Builds a quoted list: after A it is 'A', after B it is 'A', 'B'. The separator
                // is left out while the string is still empty.
                for (const std::string& name : names) known += (known.empty() ? "'" : ", '") + name + "'";
                error = "no graphics device is named '" + deviceName + "' (the devices: " +
                        (known.empty() ? std::string("none") : known) + ")";
                status = 2;
                return false;
            }
        }
        // An empty name skips the check above and leaves the choice to the interface.
        device = renderInterface ? renderInterface->createDevice(deviceName) : nullptr;
        if (!device) {
            error = "no usable graphics device";
            status = 1;
            return false;
        }
        return true;
    }

    // Needs the device from open(). Each part is made after those whose pointers it takes, ending
    // with the scene, so the order of these steps cannot be changed freely.
    void setUp() {
        rhi::RenderMultisampling singleSample;
        singleSample.sampleCount = 1;
        worker = std::make_unique<Prism::QueueWorker>(device.get(), "Framebuffer Graphics",
                                                      rhi::RenderCommandListType::DIRECT);
        textureWorker = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Direct",
                                                             rhi::RenderCommandListType::DIRECT);
        copyWorker =
            std::make_unique<Prism::QueueWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), singleSample);
        shaders = std::make_unique<Prism::RasterShaderCache>(1, 2);
        shaders->setup(device.get(), renderInterface->getCapabilities().shaderFormat, library.get(), singleSample);
        shaders->getUbershader()->waitForPipelineCreation();
        for (auto& uploader : uploaders) uploader = std::make_unique<Prism::BufferUploader>(device.get());
        textures = std::make_unique<Prism::TextureCache>(textureWorker.get(), copyWorker.get(), 1, library.get());

        // The workload thread draws each submitted frame again at the output
        // size, as the application's does: a 16:9 output widens the scene's
        // views, which FENNIK_PRISM_FBLOG shows as "[proj N]" lines.
        Prism::UserConfiguration output;
        output.aspectRatio = Prism::UserConfiguration::AspectRatio::Manual;
        output.aspectTarget = 16.0 / 9.0;
        output.idleWorkActive = false;
        shared.setUserConfig(output, false);
        workloadWorker = std::make_unique<Prism::QueueWorker>(device.get(), "Workload Graphics",
                                                              rhi::RenderCommandListType::DIRECT);
        // The workload thread gets its own worker and uploaders, apart from those the scene draws
        // with. The shader cache, texture cache and shader library are shared by both sides.
        for (auto& uploader : queueUploaders) uploader = std::make_unique<Prism::BufferUploader>(device.get());
        Prism::WorkloadQueue::External queueSetup;
        queueSetup.device = device.get();
        queueSetup.workloadWorker = workloadWorker.get();
        queueSetup.uploaderA = queueUploaders[0].get();
        queueSetup.uploaderB = queueUploaders[1].get();
        queueSetup.uploaderC = queueUploaders[2].get();
        queueSetup.sharedState = &shared;
        queueSetup.shaderCache = shaders.get();
        queueSetup.textureCache = textures.get();
        queueSetup.shaderLibrary = library.get();
        queue.setup(queueSetup);
        workloadSource = std::make_unique<Prism::QueueWorkloadSource>(queue);

        scene = std::make_unique<SceneRun>();
        // Replaces the plain queue and empty texture cache that SceneRun's constructor put in the
        // setup, so that submitted frames reach the workload thread.
        scene->setup.workloadQueue = workloadSource.get();
        scene->setup.device = device.get();
        scene->setup.framebufferGraphicsWorker = worker.get();
        scene->setup.shaderLibrary = library.get();
        for (size_t k = 0; k < uploaders.size(); k++) scene->setup.bufferUploaders[k] = uploaders[k].get();
        scene->setup.rasterShaderCache = shaders.get();
        scene->setup.textureCache = textures.get();
        scene->setup.renderTextureCache = textures.get();
    }

    // Lets the last submitted frame complete before stopping the thread. Repeated calls do
    // nothing, so the destructor can call it after a caller already has. The scene and its memory
    // stay readable afterwards, but no more frames may be drawn.
    void finish() {
        if (finished || !scene) return;
        queue.waitForWorkloadId(scene->state.workloadStampCounter);
        queue.syncWithThread();
        queue.shutdown();
        finished = true;
    }
};

// A failure does not throw: the scene stays null, and the caller must check valid() before calling
// frame() or memory(), which use it unchecked.
DeviceScene::DeviceScene(const std::string& deviceName) : parts(std::make_unique<Parts>()) {
    if (parts->open(deviceName)) parts->setUp();
}

DeviceScene::~DeviceScene() {
    if (!parts->scene) return;
    parts->finish();
    // The scene's State goes before the renderer parts it points at.
    parts->scene.reset();
}

bool DeviceScene::valid() const { return parts->scene != nullptr; }
const std::string& DeviceScene::error() const { return parts->error; }
int DeviceScene::status() const { return parts->status; }

// Runs both tasks with nothing to do after each, then blocks until the workload thread has
// finished the newest workload, so frames never pile up.
void DeviceScene::frame() {
    parts->scene->run([](uint32_t) {});
    parts->queue.waitForWorkloadId(parts->scene->state.workloadStampCounter);
}

void DeviceScene::finish() { parts->finish(); }

// A reference into the scene, good only while this object lives; copy what is needed before it
// goes.
const std::vector<uint8_t>& DeviceScene::memory() const { return parts->scene->memory; }

} // namespace prism_scene
