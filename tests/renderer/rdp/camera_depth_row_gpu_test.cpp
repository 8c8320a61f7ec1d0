// The camera's depth row through the renderer: the list the depth-row screen
// pass writes runs through the display-list interpreter with the game's
// microcode on the software device, render to RAM writes the frame back at
// its full sync, and the occlusion scan reads the row from the camera's row
// buffer in the same console memory.
#include <gtest/gtest.h>

#include <functional>

#include "camera_fixture.h"
#include "dl_fixture.h"
#include "game/framework/depth_samples.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/scripting/level_object_commands.h"
#include "prism/dl/display_list_interpreter.h"
#include "render_to_ram_fixture.h"
#include "support/needs.h"

namespace camera_depth_row_gpu_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;
namespace dl = game::dl;

constexpr uint32_t width = 320, height = 240, line = 50;
constexpr vaddr row = 0x80260000, list_address = 0x80262000;
constexpr vaddr depth_image = 0x80300000, frame_image = 0x80340000;
constexpr int32_t target_x = 100, target_depth = 0x4000;
constexpr uint16_t far_sample = 0xFFFC, sentinel = 0x1234;

class CameraDepthRowOnTheDevice : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        renderer.open(rdram);
        if (!renderer.device) return;
        renderer.useTextureCache();
        interpreter.setState(renderer.state.get());
        renderer.state->ext.interpreter = &interpreter;
        DisplayListFixture::plant_microcode(rdram, game_ucode, ucode_text, ucode_data);
        interpreter.loadMicrocode(ucode_text, ucode_data, true);

        write_u32(game::screen_width, width);
        write_u32(game::screen_height, height);
        write_u32(cd::depth_image_address, depth_image);
        write_u32(game::framebuffer_table, frame_image);
        const vaddr vp = viewport_array;
        write_f32(vp + game::viewport_record::right, float(width));
        write_f32(vp + game::viewport_record::bottom, float(height));
        c = camera(0);
        put(c, cam::depth_row_buffer, row);
        put(c, cam::depth_row_line, line);
        for (uint32_t x = 0; x <= width; x++) write_u16(row + 2 * x, sentinel);
    }
    void TearDown() override {
        renderer.close();
        CameraFixture::TearDown();
    }

    vaddr depth_row() const { return depth_image + 2 * line * width; }
    // The screen pass after what the frame drew before it, the full sync
    // ending the frame: the workload of the next frame is empty again.
    void draw_frame(const std::function<void(game::DisplayListWriter&)>& before = {}) {
        game::DisplayListWriter out(rdram, list_address);
        if (before) before(out);
        game::DisplayListWriter tail(rdram, static_cast<vaddr>(call(game::camera_screen_pass_draw, out.position(), c)));
        tail.put(dl::full_sync());
        tail.put(dl::end_display_list());
        interpreter.runHLE(list_address & 0x1FFFFFFF,
                           reinterpret_cast<const Prism::DisplayList*>(rdram + (list_address & 0x1FFFFFFF)));
        renderer.workloads.cursor = 0;
        renderer.workloads.workload.begin(1);
    }

    prismtest::RenderToRamOver renderer;
    Prism::DisplayListInterpreter interpreter;
    vaddr c = 0;
};

TEST_F(CameraDepthRowOnTheDevice, TheRequestedRowReachesTheRowBufferAsPlanted) {
    if (!renderer.device) SKIP_FOR_MISSING_NEED("no software device");
    // Every row of the depth image but the requested one says "far"; the
    // requested one holds a different sample at each x, both values of the
    // low bit among them.
    for (uint32_t i = 0; i < width * height; i++) write_u16(depth_image + 2 * i, far_sample);
    auto sample = [](uint32_t x) { return static_cast<uint16_t>((x * 0x0842u + 0x0123u) ^ (x & 1)); };
    for (uint32_t x = 0; x < width; x++) write_u16(depth_row() + 2 * x, sample(x));
    draw_frame();

    // The load's line step (26 for 80 words) passes a whole line on the
    // row's last word, which lands as an odd line's, its texel pairs
    // swapped, as on the console.
    auto copied = [&](uint32_t x) { return sample(x < width - 4 ? x : x ^ 2); };
    uint32_t wrong = 0;
    for (uint32_t x = 0; x < width; x++) {
        if (read_u16(row + 2 * x) != copied(x) && wrong++ < 6) {
            ADD_FAILURE() << "x " << x << ": " << std::hex << read_u16(row + 2 * x) << " for " << copied(x);
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(read_u16(row + 2 * width), sentinel) << "nothing past the row";
    EXPECT_EQ(renderer.interrupts.callbacks, 1) << "the frame ended at its full sync";
}

// The frame clears the depth image and draws a near blocker into it, as
// fill rectangles with the depth image as the colour image; the screen pass
// copies the target's row, and the next occlusion step turns the eye away
// from the side the blocker is on.
TEST_F(CameraDepthRowOnTheDevice, ABlockerTheFrameDrewTurnsTheEye) {
    if (!renderer.device) SKIP_FOR_MISSING_NEED("no software device");
    // The console's depth format: exponent e shifts the mantissa by 6 - e
    // (at least 0) above 0x40000 - (0x40000 >> e).
    for (uint32_t e = 0; e < 8; e++) {
        write_u32(game::depth_sample::decode_table + 8 * e, e < 6 ? 6 - e : 0);
        write_u32(game::depth_sample::decode_table + 8 * e + 4, 0x40000 - (0x40000 >> e));
    }
    write_f32(cd::occlusion_width_ease, 1.0f);
    const vaddr preset = cd::occlusion_preset_source;  // width 8: offsets 2..7, near limit 6
    write_u16(preset, 8), write_u16(preset + 2, 8), write_u16(preset + 4, 50), write_u16(preset + 6, 0);
    call(game::camera_init_level);
    neighbours.fake(game::fn::view_project_point, [](uint8_t* m, recomp_context* x) {
        const vaddr sp = static_cast<uint32_t>(x->r29);
        game::write_f32(m, game::read_u32(m, sp + 0x10), float(target_x));
        game::write_f32(m, game::read_u32(m, sp + 0x14), float(line));
        game::write_f32(m, game::read_u32(m, sp + 0x18), float(target_depth));
    });
    put(c, cam::mode_flags, 0x1u);
    put(c, cam::behaviour_flags, 0x8u);
    put(c, cam::time_step, 1.0f);

    // A blocker at offset o on the left asks a turn of (w + 1) - (o + 1)
    // degrees, one on the right the same turn the other way.
    const struct {
        const char* what;
        int32_t blocker_x;  // the first of two near columns
        size_t turns;
        float yaw;
    } cases[] = {
        {"a blocker 3 pixels left of the target", target_x - 4, 1, 9.0f - 4.0f},
        {"a blocker 3 pixels right of it", target_x + 3, 1, 4.0f - 9.0f},
        {"a blocker past the scan", target_x + 20, 0, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t x = 0; x < width; x++) write_u16(row + 2 * x, far_sample);
        put(c, cam::occlusion_yaw, 0.0f);
        put(c, cam::depth_row_line, 0);
        call(game::camera_occlusion_update, c);
        ASSERT_EQ(get(c, cam::depth_row_line), line) << "the step asks for the target's row";
        const size_t before = neighbours.calls_to(game::fn::vec3_rotate_y_about).size();

        draw_frame([&](game::DisplayListWriter& out) {
            auto fill = [&](uint32_t colour, uint32_t x0, uint32_t x1) {
                out.put(0xF7000000, colour);  // the fill colour
                out.put(dl::fill_rect(x0 << 2, 0, x1 << 2, (height - 1) << 2));
            };
            out.put(dl::pipe_sync());
            out.put(dl::color_image(dl::fmt_rgba, dl::size_16b, width, depth_image));
            out.put(dl::scissor(0, 0, 0, width << 2, height << 2));
            out.put(dl::other_mode(3u << 20 | 3u << 6, 0));  // fill mode, no dither
            fill(uint32_t(far_sample) << 16 | far_sample, 0, width - 1);
            out.put(dl::pipe_sync());
            fill(0, uint32_t(k.blocker_x), uint32_t(k.blocker_x) + 1);
            out.put(dl::pipe_sync());
        });
        ASSERT_EQ(read_u16(row + 2 * uint32_t(k.blocker_x)), 0u) << "the blocker in the row buffer";
        ASSERT_EQ(read_u16(row + 2 * uint32_t(target_x)), far_sample);

        call(game::camera_occlusion_update, c);
        const auto turns = neighbours.calls_to(game::fn::vec3_rotate_y_about);
        ASSERT_EQ(turns.size() - before, k.turns);
        if (k.turns != 0) {
            EXPECT_FLOAT_EQ(turns.back().f32("angle"), k.yaw);
        }
        EXPECT_EQ(get(c, cam::occlusion_idle), k.turns == 0 ? 1 : 0);
    }
}

} // namespace camera_depth_row_gpu_test
