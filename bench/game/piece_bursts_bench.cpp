// Two bursts with their real creators on the real heap and object lists: a
// sprite-list particle burst of 300 particles (the particle cap), each sprite
// of a 300-entry list once, and a burst of 25 lit pieces. Console memory is
// put back between runs outside the timing, so every run starts from the
// same empty world. Reported in µs per burst (a regression guard).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/attach_effects/piece_bursts.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "game/modes/object_lists.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"

namespace piece_bursts_bench {

using game::vaddr;
namespace gl = game::particle_globals;

constexpr uint32_t sprites = 300, pieces = 25;
constexpr vaddr record = 0x80600000, ids = 0x80601000, scales = 0x80602000;
constexpr uint32_t ram_size = 8u << 20;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
// Each sprite's particle group gets a loaded asset: one word, its list.
void asset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = game::heap::alloc(rdram, ctx, {16, game::heap::Owner::level});
    game::write_u32(rdram, a, 0x06000000);
    ctx->r2 = game::reg_of(a);
}

class BurstWorld : public bench::GameConsole {
public:
    BurstWorld() {
        register_game_routines();
        recomp::overlays::add_loaded_function(game::fn::set_interrupt_mask_recomp.address, nothing);
        recomp::overlays::add_loaded_function(game::fn::asset_download.address, asset);
        for (vaddr a : {game::fn::gfx_dl_load_textures.address, game::fn::gfx_dl_relocate.address}) {
            recomp::overlays::add_loaded_function(a, nothing);
        }
        test::init_game_heap(rdram, &ctx, 2u << 20);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, gl::last_view_index, 1);
        game::write_f32(rdram, game::rand_unit_scale, 1.0f / 65536);
        game::write_u64(rdram, game::rand_state, 0x12345678ull);
        for (uint32_t i = 0; i < 0x80; i += 4) game::write_u32(rdram, record + i, 0);
    }
    // Console memory as the set-up left it, put back before every run.
    void keep() { saved.assign(rdram, rdram + ram_size); }
    void restore() { std::memcpy(rdram, saved.data(), ram_size); }

    std::vector<uint8_t> saved;
};

void BM_SpriteListBurst300(benchmark::State& state) {
    BurstWorld w;
    game::write_u32(w.rdram, record + 0x00, sprites);   // count, range 0
    game::write_u16(w.rdram, record + 0x16, 255);       // any yaw
    game::write_u16(w.rdram, record + 0x1A, 128);       // pitches of a half turn
    game::write_f32(w.rdram, record + 0x1C, 40.0f);     // speed
    game::write_u16(w.rdram, record + 0x2C, 300);       // life
    game::write_f32(w.rdram, record + 0x30, 1.0f);      // size
    game::write_f32(w.rdram, record + 0x3C, 0.5f);      // floor tests
    for (uint32_t i = 0; i < sprites; i++) {
        game::write_u32(w.rdram, ids + 4 * i, 1 + i % 60);
        game::write_f32(w.rdram, scales + 4 * i, 1.0f);
    }
    w.keep();
    uint32_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.restore();
        state.ResumeTiming();
        game::call(w.rdram, &w.ctx, game::particle_burst_sprite_list, record, ids, scales, sprites, 0u, 0u, 0u, 1u,
                   static_cast<uint32_t>(-1), 0u, game::float_bits(0.0f), 0u, 0u, 0xFFu, 0u);
        made = game::read_u32(w.rdram, gl::particle_count);
    }
    state.counters["particles"] = made;
}
BENCHMARK(BM_SpriteListBurst300)->Unit(benchmark::kMicrosecond);

void BM_LitPieceBurst25(benchmark::State& state) {
    BurstWorld w;
    game::write_u32(w.rdram, record + 0x00, pieces);
    game::write_f32(w.rdram, record + 0x14, 1.0f);
    game::write_f32(w.rdram, record + 0x24, 30.0f);
    game::write_u16(w.rdram, record + 0x2E, 255);
    game::write_u16(w.rdram, record + 0x32, 43);
    game::write_u32(w.rdram, record + 0x34, 4);  // slot counts 4 to 9
    game::write_u32(w.rdram, record + 0x38, 5);
    game::write_u16(w.rdram, record + 0x3C, 30);
    for (uint32_t i = 0; i < 8; i++) game::write_u8(w.rdram, record + 0x49 + i, 100);  // colour ranges
    w.keep();
    for (auto _ : state) {
        state.PauseTiming();
        w.restore();
        state.ResumeTiming();
        game::call(w.rdram, &w.ctx, game::lit_piece_burst, record, 0xFFu, 1u);
    }
}
BENCHMARK(BM_LitPieceBurst25)->Unit(benchmark::kMicrosecond);

} // namespace piece_bursts_bench
