// The character frame pass over 25 live characters whose kind routines do
// nothing: the cost of the pass itself (timing values, gates, the steps
// around each routine, texture animation and hang marks). The reference
// only looks up and calls the 25 kind routines. Goal: the pass under 50 us.
#include <benchmark/benchmark.h>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/talk.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "game/scripting/entity_volumes.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"

namespace character_frame_pass_bench {

using game::vaddr;
namespace cr = game::character_record;

// Serves as a key only: the call by address finds the function registered for it, and no code has
// to be present in memory there.
constexpr vaddr kind_routine = 0x15600000;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

class CharacterWorld : public bench::GameConsole {
public:
    CharacterWorld() {
        register_game_routines();
        stand_ins(game::fn::set_interrupt_mask_recomp, game::fn::talk_dialogue_watch, game::fn::func_150A11C4,
                  game::fn::char_expression_is_idle, game::fn::char_reset_expression, game::fn::rand_u32);
        recomp::overlays::add_loaded_function(kind_routine, nothing);
        test::init_game_heap(rdram, &ctx, 1u << 20);

        game::write_u8(rdram, game::character_data::player_count, 1);
        game::write_u32(rdram, game::character_frame::frame_ticks, 2);
        game::write_f32(rdram, game::character_frame::frame_time, 1.0f);
        // The table holds one word a kind, indexed by a record's class word. Only kinds 1 and 4
        // are filled because the slots below use no others; a new kind needs its own entry.
        game::write_u32(rdram, game::frame_pass_data::kind_routines + 4 * 1, kind_routine);
        game::write_u32(rdram, game::frame_pass_data::kind_routines + 4 * 4, kind_routine);
        const vaddr pads = 0x80700000;
        // Four pointers to pads of eight bytes, the last at 0x80700118, well past the pointer
        // table itself.
        for (uint32_t p = 0; p < 4; p++) game::write_u32(rdram, pads + 4 * p, 0x80700100 + 8 * p);
        game::write_u32(rdram, game::frame_pass_data::pad_table, pads);
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) {
            const vaddr r = game::character_of_slot(slot);
            // Slot 0 is the single player, with player number 0 and a player state; the others are
            // kind 4 with 0xFF for no player. This has to agree with the player count of 1 above.
            game::write_u32(rdram, r + cr::class_word, slot == 0 ? 1 : 4);
            game::write_u8(rdram, r + cr::type, 12);
            game::write_u8(rdram, r + cr::player, slot == 0 ? 0 : 0xFF);
            game::write_u8(rdram, r + cr::active, 1);
            game::write_f32(rdram, r + cr::anim_speed, 1.0f);
            // The field is a signed half-word: the cast stores 55536, which reads back as -10000.
            game::write_u16(rdram, r + cr::low_height, static_cast<uint16_t>(-10000));
            // Points at the record's own type byte, a variant list of one entry, so no separate
            // table is needed.
            game::write_u32(rdram, r + cr::variants, r + cr::type);
            game::write_u8(rdram, r + cr::variant_count, 1);
        }
        // Only slot 0 gets a state block, being the only one set up as a player.
        game::write_u32(rdram, game::character_of_slot(0) + cr::player_state,
                        game::heap::alloc(rdram, &ctx, {game::player_state::size, game::heap::Owner::level}));
    }
};

void BM_CharacterFramePass(benchmark::State& state) {
    CharacterWorld w;
    // The world is not reset between iterations, so timers and animation run on from one pass to
    // the next.
    for (auto _ : state) game::call(w.rdram, &w.ctx, game::player_frame_update);
}
BENCHMARK(BM_CharacterFramePass)->Unit(benchmark::kMicrosecond);

void BM_CharacterFramePassReference(benchmark::State& state) {
    CharacterWorld w;
    for (auto _ : state) {
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) {
            const vaddr r = game::character_of_slot(slot);
            // The kind is read from the record and the routine from the table on each call, so the
            // reference carries the same lookup as a real dispatch and the difference is the
            // pass's own work.
            const uint32_t kind = game::read_u32(w.rdram, r + cr::class_word);
            game::call_address(w.rdram, &w.ctx, game::read_u32(w.rdram, game::frame_pass_data::kind_routines + 4 * kind), r);
        }
    }
}
BENCHMARK(BM_CharacterFramePassReference)->Unit(benchmark::kMicrosecond);

} // namespace character_frame_pass_bench
