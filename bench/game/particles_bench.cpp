// The effects of a busy frame: the update pass over 301 falling and
// bouncing particles and 300 moving, fading template effects, and the draw
// pass over 300 lit particles through the shared render-state cache (each
// particle's matrix built, its state and lights set and its group's list
// called). Each against a reference in the same run: the same motion on
// host arrays, and the same number of commands copied into a list.
// Reported per frame, with the display-list bytes the draw writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_frame.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace particles_bench {

using game::vaddr;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pr = game::particle;
namespace pd = game::particle_data;
namespace et = game::effect_template;
namespace ef = game::effect_flags;

constexpr uint32_t particles = 301, drawn = 300, effects = 300;
// The regions must stay apart. 301 particles of 0x180 bytes end at 0x8041C380, below the effects,
// and 300 effects of 0xC0 bytes end at 0x8048E100, below the group at 0x804F0000. Check these sums
// again when a count or a stride grows.
constexpr vaddr particle_base = 0x80400000, effect_base = 0x80480000, list = 0x80500000;
constexpr uint32_t particle_stride = 0x180, effect_stride = 0xC0;
constexpr vaddr group = 0x804F0000, asset = 0x804F0010;

// Answers 1 for the world-bounds test, so no particle is reported as having left the world,
// however far it drifts over a long run.
void keep(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
// The floor at height 0 everywhere.
void floor_at_zero(uint8_t* rdram, recomp_context* ctx) {
    // The contact record's address arrives in r7, the fourth argument. Height and object are both
    // written, so nothing left from an earlier probe is read back.
    game::store(rdram, U32(ctx->r7), game::floor_contact::height, 0.0f);
    game::store(rdram, U32(ctx->r7), game::floor_contact::object, 0u);
    ctx->r2 = 1;
}
// Two light commands, as a lit particle's set would add.
void two_lights(uint8_t* rdram, recomp_context* ctx) {
    // The list address comes in through r4. Four words make two commands of 8 bytes, so the result
    // must be dl + 16; a smaller step would let the next command overwrite the lights.
    const vaddr dl = U32(ctx->r4);
    for (uint32_t i = 0; i < 4; i++) game::write_u32(rdram, dl + 4 * i, 0xDC080000 + i);
    ctx->r2 = game::reg_of(dl + 16);
}

// Owns the planted world for one benchmark. Both passes use the same rdram and ctx, so a scene is
// built outside the timed loop and kept for the whole run.
class EffectScene : public bench::GameConsole {
public:
    EffectScene() {
        register_game_routines();
        for (vaddr a : {game::fn::pos_in_world_bounds.address}) recomp::overlays::add_loaded_function(a, keep);
        recomp::overlays::add_loaded_function(game::fn::floor_find_cached.address, floor_at_zero);
        recomp::overlays::add_loaded_function(game::fn::object_lights_emit.address, two_lights);
        recomp::overlays::add_loaded_function(game::fn::object_destroy.address, nothing);
        // Offset 4 is entry 1 of a table of 4-byte addresses, matching the motion and landing
        // values of 1 that plant_particle stores. The matrix table gets its entry 0, as no matrix
        // choice is stored there.
        game::write_u32(rdram, pd::motion_routines + 4, 0x15133894);   // particle_move_simple
        game::write_u32(rdram, pd::landing_routines + 4, 0x15133B98);  // particle_floor_bounce
        game::write_u32(rdram, pd::matrix_routines, 0x15133510);       // particle_matrix_scaled
        // Two steps lead to the drawn list: a particle's group field points to the group, whose
        // first word points to the asset, whose first word is the list address.
        game::write_u32(rdram, group, asset);
        game::write_u32(rdram, asset, 0x06000000);
        // One tick and a frame time of 1.0 match the reference loop, which adds whole velocities
        // and takes 1 from life at each step.
        game::write_u32(rdram, game::character_frame::frame_ticks, 1);
        game::write_f32(rdram, game::character_frame::frame_time, 1.0f);
        for (uint32_t i = 0; i < particles; i++) plant_particle(i);
        for (uint32_t i = 0; i < effects; i++) plant_effect(i);
    }

    void plant_particle(uint32_t i) {
        const vaddr p = particle_base + particle_stride * i, body = p + pr::body;
        game::store(rdram, p, pr::group, group);
        game::store(rdram, body, pt::radius, 2.0f);
        game::store(rdram, body, pt::rebound, 0.6f);
        game::store(rdram, body, pt::width, 1.0f);
        game::store(rdram, body, pt::height, 1.0f);
        game::write_vec3(rdram, body + pt::scale, {1, 1, 1});
        // Lays the particles out in rows of 20, 10 units apart, with seven starting heights so
        // that they do not all land in the same pass. Particle 45 starts at x 50, y 53, z 20.
        game::write_vec3(rdram, body + pt::position, {float(i % 20) * 10, 50.0f + float(i % 7), float(i / 20) * 10});
        game::write_vec3(rdram, body + pt::velocity, {1.0f, 3.0f, -1.0f});
        game::write_vec3(rdram, body + pt::spin, {5, 3, 1});
        game::store(rdram, body, pt::gravity, -0.5f);
        game::store(rdram, body, pt::flags, pf::floor | pf::lit | pf::ages | pf::fades);
        game::store(rdram, body, pt::life, int16_t{30000});
        game::store(rdram, body, pt::fade_start, int16_t{10});
        // Even particles get 200 and odd ones 255, so two neighbours in the draw pass never start
        // with the same alpha.
        game::store(rdram, body, pt::alpha, uint8_t(i % 2 ? 255 : 200));
        game::store(rdram, body, pt::motion, 1);
        game::store(rdram, body, pt::landing, 1);
    }

    void plant_effect(uint32_t i) {
        const vaddr e = effect_base + effect_stride * i, body = e + game::template_effect::body;
        game::store(rdram, body, et::flags, ef::timed | ef::gravity | ef::moves | ef::fades | ef::resizes);
        game::store(rdram, body, et::timer, int16_t{30000});
        game::store(rdram, body, et::fade_start, int16_t{10});
        game::store(rdram, body, et::fade_rate, int16_t{20});
        // Lies above the timer's 30000, so the timer is already below it on the first pass, while
        // fade_start at 10 is reached only near the end of the timer.
        game::store(rdram, body, et::resize_start, int16_t{30001});
        game::store(rdram, body, et::resize_factor, 0.01f);
        game::store(rdram, body, et::width, 4.0f);
        game::store(rdram, body, et::height, 4.0f);
        game::store(rdram, body, et::update_callback, int8_t{-1});
        game::store(rdram, body, et::expire_callback, int8_t{-1});
        game::write_vec3(rdram, body + et::velocity, {0.5f, 1.0f, 0.25f});
        game::store(rdram, body, et::vertical_acceleration, -0.01f);
    }

    void update_pass() {
        for (uint32_t i = 0; i < particles; i++) game::call(rdram, &ctx, game::particle_update, particle_base + particle_stride * i);
        for (uint32_t i = 0; i < effects; i++) game::call(rdram, &ctx, game::template_effect_update, effect_base + effect_stride * i);
    }

    // Returns the address just past the last command. Each particle is prepared before it is
    // drawn, and the one at index 300 is updated by the other pass but never drawn here.
    vaddr draw_pass() {
        // Every pass writes its list again from the start, so the cache must forget the pass
        // before; otherwise the first particle could find its state already recorded and the list
        // would lack those commands.
        game::render_state_cache_reset(rdram);
        vaddr dl = list;
        for (uint32_t i = 0; i < drawn; i++) {
            const vaddr p = particle_base + particle_stride * i;
            game::call(rdram, &ctx, game::particle_prepare_frame, p);
            dl = U32(game::call(rdram, &ctx, game::particle_draw, dl, p, 0u));
        }
        return dl;
    }
};

void BM_EffectUpdatePass(benchmark::State& state) {
    EffectScene scene;
    for (auto _ : state) scene.update_pass();
    state.counters["objects"] = particles + effects;
}
BENCHMARK(BM_EffectUpdatePass)->Unit(benchmark::kMicrosecond);

// The same motion on host arrays: integration, a floor at 0, fade.
void BM_EffectUpdatePassReference(benchmark::State& state) {
    struct Mover {
        float p[3], v[3], a[3], s[3];
        int life;
        int alpha;
    };
    std::vector<Mover> movers(particles + effects);
    for (size_t i = 0; i < movers.size(); i++) movers[i] = {{float(i), 50, 0}, {1, 3, -1}, {}, {5, 3, 1}, 30000, 255};
    for (auto _ : state) {
        for (Mover& m : movers) {
            // Keeps the height before the move, which the floor test below needs to tell falling
            // from rising.
            const float y = m.p[1];
            for (int k = 0; k < 3; k++) m.p[k] += m.v[k];
            // Half of the -0.5 acceleration over one whole step. From y 50 and speed 3 the first
            // step gives 52.75 and speed 2.5, the second 55 and speed 2.
            m.p[1] += -0.25f;
            m.v[1] += -0.5f;
            for (int k = 0; k < 3; k++) m.a[k] += m.s[k];
            // Bounces only when the mover came down in this step and is under the radius of 2. A
            // vertical speed of -10 becomes 6, and the sideways speeds keep 0.6 of their size.
            if (m.p[1] < y && m.p[1] < 2.0f) {
                m.p[1] = 2.0f;
                for (float& v : m.v) v *= 0.6f;
                m.v[1] = -m.v[1];
            }
            // The fade starts once life drops to 9, after 29,991 steps, with 9 * 20 = 180. Taking
            // the smaller value keeps alpha from rising again.
            if (--m.life < 10) m.alpha = m.life * 20 < m.alpha ? m.life * 20 : m.alpha;
        }
        benchmark::DoNotOptimize(movers.data());
    }
    state.counters["objects"] = particles + effects;
}
BENCHMARK(BM_EffectUpdatePassReference)->Unit(benchmark::kMicrosecond);

void BM_ParticleDrawPass(benchmark::State& state) {
    EffectScene scene;
    vaddr end = list;
    for (auto _ : state) {
        // Written before each pass so that all passes run with the same parity and their byte
        // counts can be compared.
        game::write_u8(scene.rdram, game::frame_parity, 0);
        end = scene.draw_pass();
    }
    // Bytes of the last pass only, not a sum over the iterations, because each pass starts again
    // at `list`.
    state.counters["bytes"] = static_cast<double>(end - list);
}
BENCHMARK(BM_ParticleDrawPass)->Unit(benchmark::kMicrosecond);

// The same number of commands per particle copied into a list.
void BM_ParticleDrawPassReference(benchmark::State& state) {
    // Fourteen words are seven 8-byte commands, or 56 bytes a particle, which makes 16,800 bytes
    // for 300 particles.
    constexpr size_t words_per_particle = 14;
    std::vector<uint32_t> out(drawn * words_per_particle);
    const uint32_t commands[words_per_particle] = {0xDB060020, 0x80083740, 0xFB000000, 255, 0xD9FFFFFF, 0x220005,
                                                   0xDC080000, 1, 0xDC080002, 3, 0xDA380003, 0x80400090,
                                                   0xDE000000, 0x06000000};
    for (auto _ : state) {
        for (size_t i = 0; i < drawn; i++) std::memcpy(&out[i * words_per_particle], commands, sizeof commands);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size() * 4);
}
BENCHMARK(BM_ParticleDrawPassReference)->Unit(benchmark::kMicrosecond);

} // namespace particles_bench
