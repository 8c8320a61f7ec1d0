// One engaged frame of the free camera (follow report, orbit update and
// end-of-frame smoothing) in a corridor: a floor, and a wall 25 units ahead
// of the look point that leaves the way open 45 degrees to the side, so
// every frame runs the side search. With the game's real collision probe
// and floor query over a synthetic level (goal: well under 1 ms a frame);
// the reference is the same frame with both answered at once by stand-ins.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "game/kit.h"
#include "game/sections.h"
#include "host/hooks/free_camera.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "support/collision_world.h"
#include "support/game_maths.h"

namespace {

constexpr uint32_t camera = 0x80200000;
constexpr uint32_t player = 0x800CC2D0;

void answer_nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

class Corridor {
public:
    explicit Corridor(bool real_collision) {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        recomp::overlays::clear_registry();
        for (const game::FunctionTable& table : game::game_function_tables()) {
            for (const game::GameFunction& f : table) recomp::overlays::add_loaded_function(f.vram, f.func);
        }
        if (!real_collision) {
            recomp::overlays::add_loaded_function(0x15044380, answer_nothing);
            recomp::overlays::add_loaded_function(0x1510E8BC, answer_nothing);
        }
        ctx.r29 = game::reg_of(0x807FFF00);
        ctx.f_odd = &ctx.f0.u32h;
        test::plant_game_maths(rdram);
        test::plant_collision_constants(rdram);
        std::vector<test::ColTriangle> level = test::floor_square(-2000, -2000, 2000, 2000, 0);
        for (const test::ColTriangle& t : test::wall_x(25, -20, 20, -100, 400, true)) level.push_back(t);
        world.emplace(rdram);
        world->static_set(0, level);
        world->finish();
        plant_camera();
        fennik::reset_free_camera();
        fennik::reset_game_clock();
        // A stick just off centre keeps the camera engaged facing the wall.
        fennik::input_script_sticks(0.001f, 0.0f);
    }
    ~Corridor() {
        fennik::input_script_sticks(0.0f, 0.0f);
        fennik::reset_free_camera();
        recomp::overlays::clear_registry();
        platform::release_memory(rdram, window_size);
    }

    // One retrace a frame, so the input and the easing see time pass.
    void frame() {
        fennik::advance_game_clock();
        ctx.r16 = game::reg_of(camera);
        fennik::free_camera_note_follow(rdram, &ctx);
        ctx.r4 = game::reg_of(camera);
        fennik::free_camera_update(rdram, &ctx);
        fennik::camera_follow_smoothing(rdram, &ctx);
    }

    bool engaged() const { return fennik::free_camera_slot(0).engaged; }

private:
    void plant_camera() {
        game::write_u32(rdram, 0x800DBFF0, camera);
        game::write_u8(rdram, camera + 573, 0);
        game::write_f32(rdram, camera + 680, 0.0f);
        game::write_vec3(rdram, camera + 700, {0, 50, 0});
        game::write_vec3(rdram, camera + 748, {200, 60, 0});
        game::write_vec3(rdram, camera + 760, {200, 60, 0});
        game::write_f32(rdram, camera + 836, 60.0f);
        game::write_f32(rdram, camera + 884, 200.0f);
        for (uint32_t i = 0; i < 4; i++) {
            game::write_f32(rdram, 0x800A34B0 + 8 * i, 100.0f * static_cast<float>(i + 1));
            game::write_f32(rdram, 0x800A34B0 + 8 * i + 4, 60.0f);
        }
        game::write_u8(rdram, player + 0x100, 1);
        game::write_vec3(rdram, player + 0x14, {0, 0, 0});
    }

    static constexpr uint64_t window_size = 1ULL << 32;
    uint8_t* rdram;
    recomp_context ctx{};
    std::optional<test::CollisionWorldBuilder> world;
};

void run_frames(benchmark::State& state, bool real_collision) {
    Corridor corridor(real_collision);
    for (auto _ : state) corridor.frame();
    if (!corridor.engaged()) state.SkipWithError("the free camera did not engage");
}

void BM_FreeCameraCorridorFrame(benchmark::State& state) { run_frames(state, true); }
void BM_FreeCameraCorridorFrameReference(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_FreeCameraCorridorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeCameraCorridorFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace
