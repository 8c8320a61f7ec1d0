// One room entry's level-entity pass over 1,000 entities of mixed kinds
// (slot registrations, volume objects, scenery sets that search the table
// for a partner, turned axes, the second-level parameter table, ground
// sprites, columns and entities without set-up), with the real init
// routines, handler objects, object lists and heap; the sound, ground
// sprite and column creators are plain stand-ins. Goal: well inside a
// frame. Between entries the level's blocks and object lists are emptied
// as the room change does, outside the timing.
#include <benchmark/benchmark.h>

#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/entity_effects.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/framework/state_resets.h"
#include "game/kernel/heap.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/level_entities.h"

namespace level_entity_pass_bench {

using game::vaddr;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

class EntityRoom : public bench::GameConsole {
public:
    static constexpr uint32_t entities = 1000;
    static constexpr vaddr table_at = 0x80600000;

    EntityRoom() {
        register_game_routines();
        for (const vaddr a : {game::fn::sound_play_at_position.address, game::fn::ground_sprite_effect.address, game::fn::hanging_rope_create.address}) {
            recomp::overlays::add_loaded_function(a, nothing);
        }
        test::init_game_heap(rdram, &ctx, 1u << 20);
        test::plant_game_maths(rdram);
        namespace tables = game::level_entity_tables;
        const vaddr kinds[] = {0, 0x150142AC, 0x150139AC, 0x15011D60, 0x15013778, 0x15013FC4, 0x15013DE8, 0x150156F4};
        for (uint32_t k = 0; k < 8; k++) game::write_u32(rdram, tables::kind_init + 4 * k, kinds[k]);
        game::write_u32(rdram, tables::param_init + 4 * 2, 0x1501407C);
        test::LevelEntities table(rdram, table_at, entities);
        for (uint32_t i = 0; i < entities; i++) {
            const auto c = static_cast<int16_t>(i % 200);
            table.place(i, {static_cast<int16_t>(5 * c), 0, static_cast<int16_t>(-3 * c), 20, static_cast<int16_t>(10 + c % 7), 15,
                            static_cast<uint8_t>(i % 4)});
            // One entity in twenty is a scenery set: each searches the table.
            constexpr uint32_t cycle[] = {1, 2, 4, 5, 6, 7, 0};
            const uint32_t kind = i % 20 == 3 ? 3 : cycle[i % 7];
            table.set_kind(i, kind, static_cast<uint8_t>(i % 23));
            game::write_u32(rdram, table[i] + 0x18, i % 3);
            game::write_u32(rdram, table[i] + 0x1C, i % 9);
        }
    }

    // The room change's clean-up before the next entry.
    void leave_room() {
        game::call(rdram, &ctx, game::heap_free_level_blocks);
        game::call_address(rdram, &ctx, game::fn::object_lists_clear.address, 1u);
    }
};

void BM_LevelEntityPassPerRoomEntry(benchmark::State& state) {
    EntityRoom room;
    for (auto _ : state) {
        game::call(room.rdram, &room.ctx, game::level_entities_init);
        state.PauseTiming();
        room.leave_room();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EntityRoom::entities);
}
BENCHMARK(BM_LevelEntityPassPerRoomEntry)->Unit(benchmark::kMicrosecond);

} // namespace level_entity_pass_bench
