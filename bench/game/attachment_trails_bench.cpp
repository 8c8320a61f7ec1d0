// Four thrust-attachment trails seen by four views: each frame the four
// owners move along a circle, every trail takes its new point and is trimmed
// to its length and tapered, then each view draws the four ribbons (24
// points, three vertices a point) into its frame-scratch half. The render
// state calls answer the list unchanged, so the time is the trails' own.
// Against a reference in the same run: the same side vectors and vertex
// writes on host arrays. Reported per frame, with the list bytes written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/behaviours/block2/attachment_trail.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/attachment_nodes.h"

namespace attachment_trails_bench {

using game::vaddr;
namespace lo = game::lit_object;
namespace tl = game::attach_trail_tail;
namespace td = game::attach_trail_data;
namespace cr = game::character_record;

constexpr uint32_t trails = 4, views = 4, half = td::capacity * 48 + 240;
constexpr vaddr object_base = 0x80400000, scratch_base = 0x80440000, list = 0x80500000;
constexpr vaddr eye = 0x804F0000, trackers = 0x804F1000;

void same_list(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }
void at_eye(uint8_t*, recomp_context* ctx) { ctx->r2 = game::reg_of(eye); }

class TrailScene : public bench::GameConsole {
public:
    TrailScene() {
        register_game_routines();
        for (vaddr rs : {game::fn::rs_set_texture.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_combine.address, game::fn::rs_set_env_color.address,
                         game::fn::rs_set_othermode.address}) {
            recomp::overlays::add_loaded_function(rs, same_list);
        }
        recomp::overlays::add_loaded_function(game::fn::camera_eye_position.address, at_eye);
        game::write_vec3(rdram, eye, {0, 300, 900});
        game::write_f32(rdram, td::width_easing, 0.25f);
        game::write_f32(rdram, td::length_scale, 1.0f / 60.0f);
        game::write_u32(rdram, 0x800BE9E4, 1);
        for (uint32_t i = 0; i < trails; i++) plant(i);
        for (int i = 0; i < 30; i++) update_pass();
    }

    static vaddr object(uint32_t i) { return object_base + 0x800 * i; }
    static vaddr owner(uint32_t i) { return game::character_data::character_records + cr::size * i; }

    void plant(uint32_t i) {
        const vaddr o = object(i), tail = o + lo::header_size, points = tail + tl::size;
        game::write_u32(rdram, owner(i), 1);
        game::store(rdram, owner(i), cr::id, static_cast<uint8_t>(i + 1));
        // Each owner moves 40 units a frame along z: its trail is trimmed to 300 units.
        test::plant_drift(rdram, owner(i), trackers + 0x100 * i, trackers + 0x100 * i + 0x20, {0, 0, 40});
        game::store(rdram, o, lo::flags, uint16_t{0x16});
        game::store(rdram, o, lo::part_count, td::capacity);
        game::store(rdram, o, lo::parts, points);
        game::store(rdram, o, lo::tail, tail);
        game::store(rdram, tail, tl::owner, owner(i));
        game::store(rdram, tail, tl::id, static_cast<uint8_t>(i + 1));
        game::store(rdram, tail, tl::half_width, 20.0f);
        game::store(rdram, tail, tl::target_half_width, 20.0f);
        for (uint32_t v = 0; v < views; v++) {
            game::write_u32(rdram, o + lo::scratch_slots + 4 * v, scratch_base + 2 * half * (views * i + v));
        }
    }

    // The owners are posed only for the draw: their points come from their
    // positions, as before a character's first pose.
    void update_pass() {
        step_++;
        for (uint32_t i = 0; i < trails; i++) {
            const float a = 0.05f * static_cast<float>(step_) + 1.5f * static_cast<float>(i);
            game::write_vec3(rdram, owner(i) + cr::pos.offset, {400.0f * std::sin(a), 0.0f, 400.0f * std::cos(a)});
            game::store(rdram, owner(i), cr::joints, 0u);
            game::call(rdram, &ctx, game::attach_trail_update, object(i));
            game::call(rdram, &ctx, game::attach_trail_trim, object(i));
        }
    }

    vaddr draw_pass() {
        vaddr dl = list;
        for (uint32_t i = 0; i < trails; i++) game::store(rdram, owner(i), cr::joints, 0x80480000u);
        for (uint32_t v = 0; v < views; v++) {
            for (uint32_t i = 0; i < trails; i++) dl = U32(game::call(rdram, &ctx, game::attach_trail_draw, object(i), dl, v));
        }
        return dl;
    }

private:
    uint32_t step_ = 0;
};

void BM_AttachmentTrailFrame(benchmark::State& state) {
    TrailScene scene;
    vaddr end = list;
    for (auto _ : state) {
        game::write_u8(scene.rdram, game::frame_parity, 0);
        scene.update_pass();
        end = scene.draw_pass();
    }
    state.counters["bytes"] = static_cast<double>(end - list);
}
BENCHMARK(BM_AttachmentTrailFrame)->Unit(benchmark::kMicrosecond);

// The same work on host arrays: 24 points a trail, a side per point and view,
// three vertices and, from the second point on, three commands.
void BM_AttachmentTrailFrameReference(benchmark::State& state) {
    constexpr uint32_t points = 24;
    std::vector<float> p(points * 3);
    for (uint32_t k = 0; k < points; k++) p[3 * k] = 10.0f * static_cast<float>(k);
    std::vector<int16_t> vertices(trails * views * points * 3 * 8);
    std::vector<uint32_t> commands(trails * views * (points - 1) * 6);
    for (auto _ : state) {
        size_t vi = 0, ci = 0;
        for (uint32_t t = 0; t < trails * views; t++) {
            for (uint32_t k = 0; k < points; k++) {
                const float ex = k == 0 ? p[0] - p[3] : p[3 * k - 3] - p[3 * k], dy = p[3 * k + 1] - 300, dz = p[3 * k + 2] - 900;
                const float nx = 0, ny = -ex * dz, nz = ex * dy;
                const float len = std::sqrt(ny * ny + nz * nz), s = len != 0 ? 20.0f / len : 0.0f;
                for (int side = -1; side <= 1; side++) {
                    vertices[vi++] = static_cast<int16_t>(p[3 * k] + side * nx * s);
                    vertices[vi++] = static_cast<int16_t>(p[3 * k + 1] + side * ny * s);
                    vertices[vi++] = static_cast<int16_t>(p[3 * k + 2] + side * nz * s);
                    vi += 5;
                }
                if (k > 0) {
                    const uint32_t words[6] = {0x0100600C, 0x80440000u + 48 * k, 0x06000206, 0x00020806, 0x0604020A, 0x0002080A};
                    for (uint32_t w : words) commands[ci++] = w;
                }
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(commands.data());
    }
    state.counters["bytes"] = static_cast<double>(commands.size() * 4);
}
BENCHMARK(BM_AttachmentTrailFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace attachment_trails_bench
