// The room change with the level-entity pass and the asset count reset
// real: the pass reaches the init routines through the kind table (planted
// with three kinds: volume objects, scenery sets and, through the parameter
// table, the slot registry), the routines make their handler objects on the
// real object lists and heap, and the next room change frees them with the
// room's level blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/behaviours/common/entity_effects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/chardraw/model_assets.h"
#include "game/framework/room_data.h"
#include "game/framework/room_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "room_run_fixture.h"
#include "support/heap_walk.h"

namespace level_entities_run_test {

using namespace room_run;
using game::vaddr;
namespace so = game::simple_object;

struct LoopLeft {};

constexpr uint32_t volume_kind = 4, scenery_set_kind = 5, by_parameter_kind = 6;

test::Bytes entity_of(uint32_t kind, int16_t x, uint32_t parameter = 0) {
    return Record(52).u16(0, static_cast<uint16_t>(x)).u16(6, 30).u16(8, 40).u8(0x15, static_cast<uint8_t>(kind << 2)).u32(0x18, parameter);
}

class LevelEntitiesRun : public RoomRunFixture {
protected:
    LevelEntitiesRun() {
        level.records(test::level_path::room_table(room_a, 5),
                      {entity_of(volume_kind, 10), entity_of(scenery_set_kind, 20), entity_of(volume_kind, 30), entity_of(1, 40),
                       entity_of(by_parameter_kind, 50, 1)});
    }

    void SetUp() override {
        RoomRunFixture::SetUp();
        using namespace game;
        for (const FunctionTable table : {level_entity_pass_functions, entity_effect_functions,
                                          handler_object_functions, entity_helper_functions, behaviour_scalar_functions,
                                          object_list_functions}) {
            for (const GameFunction& f : table) enter(f.vram, f.func);
        }
        write_u32(level_entity_tables::kind_init + 4 * volume_kind, game::fn::entity_volume_object.address);
        write_u32(level_entity_tables::kind_init + 4 * scenery_set_kind, game::fn::entity_dbobj_set_object.address);
        // The third kind goes on by its parameter byte to the slot registry.
        write_u32(level_entity_tables::kind_init + 4 * by_parameter_kind, game::fn::entity_init_by_param_byte.address);
        write_u32(level_entity_tables::param_init + 4 * 1, game::fn::entity_slot_register.address);
        // An asset held in the room before: its count goes with the change.
        write_u8(model_cache::model_asset_refcounts + 17, 2);
        neighbours.fake(game::fn::heap_free_level_blocks, [this](uint8_t* rdram, recomp_context* c) {
            game::heap_free_level_blocks(rdram, c);
            for (const auto& b : test::heap_blocks(rdram)) {
                for (const vaddr o : objects_seen) EXPECT_FALSE(b.at == o - 12 && b.owner == 1) << "object block left at " << std::hex << o;
            }
        });
        neighbours.fake(game::fn::game_frame_sync, [this](uint8_t* rdram, recomp_context*) { frame(rdram); });
    }

    // The handler objects of both groups, by kind.
    std::vector<std::pair<uint8_t, vaddr>> handler_objects() {
        std::vector<std::pair<uint8_t, vaddr>> out;
        for (uint32_t group = 0; group < 2; group++) {
            for (vaddr o = read_u32(game::object_list_head(group, so::object_class)); o != 0;
                 o = read_u32(o + game::listed_object::next)) {
                out.push_back({read_u8(o + so::kind.offset), o});
            }
        }
        return out;
    }

    void frame(uint8_t* rdram) {
        const size_t n = frames++;
        const auto objects = handler_objects();
        kinds_at_frame.push_back({});
        for (const auto& [kind, o] : objects) {
            kinds_at_frame.back().push_back(kind);
            entities_served.push_back(read_u32(o + so::payload));
            if (n == 0) objects_seen.push_back(o);
        }
        if (n == 0) room_a_entities = read_u32(game::room_data::entities);
        slot_at_frame.push_back(read_u32(game::level_entity_registers::site_entities + 4));
        refcount_at_frame.push_back(read_u8(game::model_cache::model_asset_refcounts + 17));
        for (uint32_t p = 0; p < 2; p++) {
            game::heap::free(rdram, &ctx, read_u32(game::room_resets::frame_display_lists + 4 * p));
        }
        if (n == 0) {
            write_u8(game::main_loop_data::game_transition, 3);
            write_u32(game::room_state::pending_room, room_b);
            return;
        }
        throw LoopLeft{};
    }

    size_t frames = 0;
    std::vector<std::vector<uint8_t>> kinds_at_frame;
    std::vector<vaddr> objects_seen, entities_served;
    std::vector<uint32_t> refcount_at_frame;
    vaddr room_a_entities = 0;
    std::vector<vaddr> slot_at_frame;
};

TEST_F(LevelEntitiesRun, RoomEntitiesGetTheirObjectsAndTheNextRoomFreesThem) {
    EXPECT_THROW(call(game::func_15007830), LoopLeft);
    ASSERT_EQ(kinds_at_frame.size(), 2u);
    // Room A: two volume objects (kind 10) and one scenery set (kind 56).
    std::vector<uint8_t> kinds = kinds_at_frame[0];
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<uint8_t>{10, 10, 56}));
    std::sort(entities_served.begin(), entities_served.end());
    const vaddr e = room_a_entities;
    EXPECT_EQ(entities_served, (std::vector<vaddr>{e, e + 52, e + 104}));
    // The last entity reached the registry through the second table.
    EXPECT_EQ(slot_at_frame[0], e + 4 * 52);
    // Room B has none, and the room-A blocks were freed with the level.
    EXPECT_TRUE(kinds_at_frame[1].empty());
    EXPECT_EQ(refcount_at_frame, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(test::heap_consistent(rdram));
}

} // namespace level_entities_run_test
