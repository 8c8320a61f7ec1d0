// A joint stream of 60 points and a joint chain of 40 seen by four views.
// Each stream frame the joint moves along a circle, the stream ages its
// points and lays one more (its ring is full, so the oldest goes); each chain
// frame its points sway and the chain pass measures, fades and scrolls them.
// Then each view draws the camera-facing band into its frame-scratch half.
// The render state calls answer the list unchanged, so the time is the
// effect's own. Reported per frame, with the display-list bytes written.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "game/type_effects/joint_effects.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace joint_streams_bench {

using game::vaddr;
namespace fn = game::fn;
namespace lo = game::lit_object;
namespace js = game::joint_stream;
namespace jp = game::joint_stream_point;
namespace cr = game::character_record;
namespace jc = game::joint_chain;
namespace sh = game::joint_chain_shape_fields;

constexpr uint32_t views = 4, capacity = 61, room = (capacity * 2 + 10) * 16;
constexpr vaddr stream = 0x80400000, tail = stream + lo::header_size, points = tail + js::tail_size;
constexpr vaddr scratch_base = 0x80440000, list = 0x80500000, joints = 0x80480000, cameras = 0x80490000;
constexpr vaddr character = 0x800CC2D0 + 812 * 2;

void same_list(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }

// Four cameras, render states that write nothing, one tick of one second.
class ViewScene : public bench::GameConsole {
public:
    ViewScene() {
        register_game_routines();
        for (vaddr rs : {fn::rs_set_texture.address, fn::rs_set_geometry_mode.address, fn::rs_set_combine.address,
                         fn::rs_set_env_color.address, fn::rs_set_othermode.address}) {
            recomp::overlays::add_loaded_function(rs, same_list);
        }
        game::write_u32(rdram, 0x800BE9E4, 1);
        game::write_f32(rdram, 0x800BE9A4, 1.0f);
        game::write_u32(rdram, 0x800DBFF0, cameras);
        for (uint32_t v = 0; v < views; v++) {
            game::write_vec3(rdram, cameras + 2464 * v + 0x2F8, {300.0f * static_cast<float>(v), 300.0f, 900.0f});
        }
    }

    // Each view draws the object with `draw` after the last.
    vaddr draw_pass(recomp_func_t* draw, vaddr object) {
        vaddr dl = list;
        for (uint32_t v = 0; v < views; v++) dl = U32(game::call(rdram, &ctx, draw, object, dl, v));
        return dl;
    }

protected:
    void give_scratch(vaddr object, uint32_t bytes) {
        for (uint32_t v = 0; v < views; v++) game::write_u32(rdram, object + lo::scratch_slots + 4 * v, scratch_base + 2 * bytes * v);
    }
    uint32_t step_ = 0;
};

class StreamScene : public ViewScene {
public:
    StreamScene() {
        give_scratch(stream, room);
        game::write_u32(rdram, character, 7);
        game::store(rdram, character, cr::joints, joints);
        game::store(rdram, stream, lo::part_count, static_cast<uint8_t>(capacity));
        game::store(rdram, stream, lo::parts, points);
        game::store(rdram, stream, lo::tail, tail);
        game::store(rdram, tail, js::character, character);
        game::store(rdram, tail, js::spread_fn, int8_t{-1});
        game::store(rdram, tail, js::rate, 1.0f);
        game::store(rdram, tail, js::size, 6.0f);
        game::store(rdram, tail, js::life, uint8_t{200});
        game::store(rdram, tail, js::grey, uint8_t{200});
        for (auto hook : {js::post_create, js::emitter, js::destroy_b, js::start, js::frame_a, js::destroy_a, js::frame_b}) {
            game::store(rdram, tail, hook, int8_t{-1});
        }
        game::store(rdram, tail, js::spark_below, uint8_t{0});
        game::store(rdram, tail, js::owed, 0.5f);
        for (int i = 0; i < 70; i++) frame_step();
    }

    void frame_step() {
        step_++;
        const float a = 0.05f * static_cast<float>(step_);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 400.0f * std::sin(a), 50.0f, 400.0f * std::cos(a), 1};
        for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, joints + 4 * i, m[i]);
        game::call(rdram, &ctx, game::joint_stream_particles_step, stream);
        game::call(rdram, &ctx, game::joint_stream_emit, stream);
        // Keep every point alive and lit: the bench measures a full ring.
        for (uint32_t i = 0; i < capacity; i++) game::write_u16(rdram, points + js::point_size * i + jp::life, 200);
    }
};

// A chain of 40 points hanging from its live head, long enough that the
// pass never trims it, fading over its far half, its texture scrolling.
constexpr uint32_t chain_points = 40, chain_capacity = chain_points + 1;
constexpr vaddr chain = 0x80600000, chain_tail = chain + lo::header_size, chain_parts = chain_tail + jc::tail_size;

class ChainScene : public ViewScene {
public:
    ChainScene() {
        give_scratch(chain, chain_capacity * 32 + 160);
        game::store(rdram, chain, lo::flags, uint16_t{0x1A});
        game::store(rdram, chain, lo::part_count, static_cast<uint8_t>(chain_capacity));
        game::store(rdram, chain, lo::parts, chain_parts);
        game::store(rdram, chain, lo::tail, chain_tail);
        game::store(rdram, chain, lo::live, static_cast<int8_t>(chain_points));
        game::store(rdram, chain, lo::end_part, static_cast<int8_t>(chain_points));
        for (auto hook : {sh::chain_hook, jc::destroy_b, jc::update_hook, jc::destroy_a, jc::keep_alive}) {
            game::store(rdram, chain_tail, hook, int8_t{-1});
        }
        game::store(rdram, chain_tail, sh::max_length, 1.0e6f);
        game::store(rdram, chain_tail, sh::fade_start, 0.5f);
        game::store(rdram, chain_tail, sh::scroll_speed, 300.0f);
        game::store(rdram, chain_tail, sh::texture_per_length, 20.0f);
        game::store(rdram, chain_tail, sh::alpha, uint8_t{200});
        game::store(rdram, chain_tail, jc::particle_byte_float, 200.0f);
        game::store(rdram, chain_tail, jc::head_width, 6.0f);
        game::write_f32(rdram, 0x800A8AE8, 16384.0f);  // the texture scroll's turn
        frame_step();
    }

    void frame_step() {
        step_++;
        const float sway = 20.0f * std::sin(0.05f * static_cast<float>(step_));
        for (uint32_t i = 0; i < chain_points; i++) {
            const vaddr p = chain_parts + jc::point_size * (chain_points - 1 - i);
            const float along = 10.0f * static_cast<float>(i + 1);
            game::write_vec3(rdram, p, {sway * static_cast<float>(i) / chain_points, -along, 0.1f * along});
            game::write_f32(rdram, p + sh::half_width, 6.0f);
        }
        game::call(rdram, &ctx, game::joint_chain_shape, chain);
    }
};

void BM_JointStreamFrame(benchmark::State& state) {
    StreamScene scene;
    vaddr end = list;
    for (auto _ : state) {
        game::write_u8(scene.rdram, game::frame_parity, 0);
        scene.frame_step();
        end = scene.draw_pass(game::joint_stream_draw, stream);
    }
    state.counters["points"] = static_cast<double>(game::read_u8(scene.rdram, stream + lo::live));
    state.counters["bytes"] = static_cast<double>(end - list);
}
BENCHMARK(BM_JointStreamFrame)->Unit(benchmark::kMicrosecond);

void BM_JointChainFrame(benchmark::State& state) {
    ChainScene scene;
    vaddr end = list;
    for (auto _ : state) {
        game::write_u8(scene.rdram, game::frame_parity, 0);
        scene.frame_step();
        end = scene.draw_pass(game::joint_chain_draw, chain);
    }
    state.counters["points"] = static_cast<double>(game::read_u8(scene.rdram, chain + lo::live));
    state.counters["bytes"] = static_cast<double>(end - list);
}
BENCHMARK(BM_JointChainFrame)->Unit(benchmark::kMicrosecond);

} // namespace joint_streams_bench
