// The light sets of one frame: 64 lights for the scene pass, 26 characters
// and 100 lit objects in each of 4 views (every set chosen, written and
// emitted as commands), against the same number of plain passes over the
// light list that only measure distances. Reported per frame.
#include <benchmark/benchmark.h>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/lights/lights.h"
#include "game/sections.h"
#include "game/tables.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace lights_bench {

using game::vaddr;
namespace lr = game::light_record;

// Plants a grid of lights as a linked list, with cameras and matrices for four views, then builds
// a frame's light sets into one display list. frame rewinds the list and resets the game's light
// state once, and emit passes the write position from call to call. The reference visits the same
// number of sets and the same light list, but only compares distances, so the gap between the two
// is the cost of choosing and writing.
constexpr uint32_t light_count = 64, characters = 26, objects = 100, views = 4;

class LitScene : public bench::GameConsole {
public:
    LitScene() {
        register_game_routines();
        for (uint32_t i = 0; i < 16; i++) {
            // Elements 0, 5, 10 and 15 are the diagonal, so every view gets an identity matrix.
            for (uint32_t v = 0; v < views; v++) game::write_f32(rdram, 0x800D9C10 + 64 * v + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        }
        // Cameras looking along +z from above the lit area.
        game::write_u32(rdram, game::camera_records, cameras);
        for (uint32_t v = 0; v < views; v++) {
            const vaddr cam = cameras + game::camera_record_size * v;
            for (uint32_t i = 0; i < 3; i++) {
                game::store(rdram, cam, game::camera_record::eye[i], i == 1 ? 300.0f : 0.0f);
                game::store(rdram, cam, game::camera_record::lookat[i], i == 2 ? 100.0f : 0.0f);
            }
        }
        // link is the address of the pointer to fill next: first the list head, then the next
        // field of the light just added. The lights are thus chained in index order, and the zero
        // written after the loop ends the walk.
        vaddr link = game::light_globals::light_list;
        for (uint32_t i = 0; i < light_count; i++) {
            const vaddr l = lights + 64 * i;
            // Mask 3 shares a bit with both groups that frame asks for, mask 2 only with group 2:
            // 16 lights overlap group 1, all 64 overlap group 2.
            game::store(rdram, l, lr::group_mask, i % 4 == 0 ? 3 : 2);
            // Eight lights a row, 100 apart in x and z: light 13 stands at (500, 50, 100).
            game::store(rdram, l, lr::pos[0], static_cast<int16_t>(100 * (i % 8)));
            game::store(rdram, l, lr::pos[1], static_cast<int16_t>(50 * (i % 3)));
            game::store(rdram, l, lr::pos[2], static_cast<int16_t>(100 * (i / 8)));
            game::store(rdram, l, lr::strength, static_cast<uint8_t>(2 + i % 6));
            for (uint32_t c = 0; c < 3; c++) game::store(rdram, l, lr::colour[c], static_cast<uint8_t>(40 * c + i));
            game::write_u32(rdram, link, l);
            link = l + lr::next;
        }
        game::write_u32(rdram, link, 0);
    }

    // One lit model's set: (slots, group, flags) at a position.
    void emit(uint32_t v, uint32_t i, uint32_t slots, uint32_t group, uint32_t flags) {
        const uint32_t x = 37 * i % 800, z = 53 * i % 800;
        // A view uses indices 0 to 126, so the 128 buffers are never shared within it, but the
        // next view reuses them. The returned address is where the following set must write.
        dl = U32(game::call(rdram, &ctx, game::light_set_emit, dl, v, x, 40u, z, 0u, sets + 1056 * (i % 128), slots,
                            ambient + 8 * (i % 128), counts + i % 128, group, previous + 4 * (i % 128), flags,
                            i == 0 ? game::light_globals::chosen_lights : 0u));
    }

    void frame() {
        dl = list;
        game::call(rdram, &ctx, game::light_frame_reset);
        for (uint32_t v = 0; v < views; v++) {
            // Index 0 is the scene, 1 to 26 the characters and 27 to 126 the objects: 127 sets a
            // view, 508 a frame.
            emit(v, 0, 11, 1, 0x25);
            for (uint32_t c = 0; c < characters; c++) emit(v, 1 + c, 5, 2, 2);
            for (uint32_t o = 0; o < objects; o++) emit(v, 1 + characters + o, 3, 2, 8);
        }
    }

    // The least any choice of lights costs: every light's squared distance.
    uint32_t distances_only() {
        uint32_t near = 0;
        for (uint32_t v = 0; v < views; v++) {
            for (uint32_t i = 0; i < 1 + characters + objects; i++) {
                const int32_t x = static_cast<int32_t>(37 * i % 800), z = static_cast<int32_t>(53 * i % 800);
                for (vaddr l = game::read_u32(rdram, game::light_globals::light_list); l != 0;
                     l = game::load(rdram, l, lr::next)) {
                    const int32_t dx = game::load(rdram, l, lr::pos[0]) - x, dz = game::load(rdram, l, lr::pos[2]) - z;
                    // Height is left out of the distance. A strength of 2 gives a limit of 262144,
                    // or 512 squared. Counting the hits gives the caller a result to keep, so the
                    // loop can't be optimised away.
                    near += dx * dx + dz * dz < (game::load(rdram, l, lr::strength) << 17);
                }
            }
        }
        return near;
    }

    static constexpr vaddr lights = 0x80200000, sets = 0x80300000, ambient = 0x80240000, counts = 0x80241000,
                           previous = 0x80242000, list = 0x80400000, cameras = 0x80500000;
    vaddr dl = list;
};

void BM_LightSetsPerFrame(benchmark::State& state) {
    LitScene scene;
    for (auto _ : state) scene.frame();
    // Since frame rewinds dl, this counts the last frame alone, at 8 bytes a command.
    state.counters["commands"] = static_cast<double>((scene.dl - LitScene::list) / 8);
}
BENCHMARK(BM_LightSetsPerFrame)->Unit(benchmark::kMicrosecond);

void BM_LightSetsPerFrameReference(benchmark::State& state) {
    LitScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.distances_only());
}
BENCHMARK(BM_LightSetsPerFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace lights_bench
