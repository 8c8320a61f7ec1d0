// The callers that reach the level-object and room routines, run for real
// into them: the object pass into the lift and the sinking pair, the script
// command dispatcher into the decal slots, and the world pass in room 19
// into its texture segments.
#include <gtest/gtest.h>

#include "game/behaviours/block1/level_objects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/emitters/level_effects.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/gfx/world_pass.h"
#include "game/modes/object_lists.h"
#include "game/scripting/object_commands.h"
#include "level_object_fixture.h"
#include "support/display_list_decoder.h"
#include "tests/game/gfx/frame_fixture.h"

namespace level_object_passes_test {

namespace fn = game::fn;

using namespace level_object_test;

namespace {

// Runs the real object pass and script dispatcher over the eight objects planted by
// LevelObjectFixture; just four routines (sound update, sound retune, streak burst and particle
// ring) are replaced by fakes here.
class LevelObjectPasses : public LevelObjectFixture {
protected:
    void SetUp() override {
        LevelObjectFixture::SetUp();
        neighbours.fake_all(fn::object_sound_update, fn::dbobj_sounds_retune, fn::scenery_streak_burst,
                            fn::palette_particle_ring);
        // Cleared on all eight objects of the table, so each one enters its first pass in the same
        // known condition.
        for (uint32_t i = 0; i < 8; i++) object(i).u8(db::set_up_byte, 0);
    }
};

TEST_F(LevelObjectPasses, ObjectPassRunsTheLiftAndTheSinkingPair) {
    const float data[] = {0.1f, 1000.0f, 0.2f, 0.1f, 0.5f};
    for (uint32_t i = 0; i < 5; i++) write_f32(game::level_object_data::lift_floats + 4 * i, data[i]);
    // The lift's only vertex has a source height of 10. The lift travels 40, the word at 0x3C, so
    // the buffer height checked at the end is 10 + 40 = 50, with a tolerance of 2 for the rocking.
    vertices_of(0, {{0, 10, 0}});
    object(0).routine(0x150BF21C).u32(0x3C, 40);
    object(2).routine(0x150BFA7C).position(0, 500, 0);
    // Both objects run the same routine, and the 1 at 0x3C is what sets this one apart. Only
    // object 2 is put in state 2 below, yet this one must sink as well.
    object(3).routine(0x150BFA7C).position(0, 600, 0).u16(0x3C, 1);
    for (uint32_t i : {1u, 4u, 5u, 6u, 7u}) object(i).u8(db::state, 0);  // no routine: not due
    call(game::dbobj_update_all);
    // The first pass records the starting height in the low bits with the top bit set: 500 for
    // object 2, 600 for object 3.
    EXPECT_EQ(object(2).u32(0x7C), 0x80000000u | 500);
    EXPECT_EQ(object(3).u32(0x7C), 0x80000000u | 600);
    object(2).state(2).u32(0x80, 40);
    // The limit of 100 passes turns a pair that never settles into failed checks instead of an
    // endless loop. The lift is updated by the same passes, so it too must have arrived by the
    // time object 2 reaches state 3.
    for (int f = 0; f < 100 && object(2).state() != 3; f++) call(game::dbobj_update_all);
    EXPECT_EQ(object(0).f32(0x7C), 40.0f) << "the lift arrived";
    EXPECT_EQ(object(0).state(), 3u);
    EXPECT_NEAR(buffer_coordinate(0, 0, 0, 1), 50, 2) << "rocking gently at rest";
    EXPECT_EQ(object(2).state(), 3u);
    // The two drops differ: object 2 ends 210 below its start of 500, object 3 130 below its 600.
    EXPECT_EQ(object(2).y(), 290);
    EXPECT_EQ(object(3).y(), 600 - 130) << "the partner went down with it";
}

// Both planted slots must be handed to object_destroy and then zeroed. The destroy is a fake, so
// the slot values need not point at real objects.
TEST_F(LevelObjectPasses, ScriptCommandTenClearsTheRoomDecals) {
    neighbours.fake(fn::object_destroy);
    write_u32(0x800D98D4, 0x80560000);
    write_u32(0x800D98DC, 0x80561000);
    const vaddr block = 0x80562000;
    write_u32(block, 0);
    EXPECT_EQ(call(game::func_1509D780, 10, block), 0u);
    EXPECT_EQ(neighbours.count(fn::object_destroy), 2u);
    EXPECT_EQ(read_u32(0x800D98D4), 0u);
    EXPECT_EQ(read_u32(0x800D98DC), 0u);
}

class Room19WorldPass : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        using namespace game::world_pass_state;
        write_u8(game::frame_parity, 1);
        write_u32(room_geometry_lists, 0x80250000);
        write_u8(col_trees_ready, 1);
        write_u32(game::current_room, 19);
        enter(0x150DFBD0, game::block3_assets_load);
        // The walk copies one command of the room's list.
        on("world_dl_build_visible", [](uint8_t* mem, recomp_context* c) {
            // One eight-byte command is written at the cursor in r5, and the cursor past it is
            // returned, so whatever the pass emits next follows it.
            game::write_u32(mem, U32(c->r5), 0xDE000000);
            game::write_u32(mem, U32(c->r5) + 4, 0x12345678);
            c->r2 = (gpr)(int32_t)(U32(c->r5) + 8);
        });
    }
};

TEST_F(Room19WorldPass, ReachesTheRoomsSegmentsAndTheLoader) {
    const vaddr entities = 0x80540000;
    write_u32(0x800D3098, entities);
    for (uint32_t n = 0; n < 3; n++) write_u8(0x80088984 + n, static_cast<uint8_t>(n + 1));
    write_u8(entities + 52 * 2 + 0x14, 1);  // flow 1 runs
    for (uint32_t i = 0; i < 5; i++) write_u32(0x80090344 + 4 * i, 600 + i);
    write_u8(0x800DD405, 3);
    std::vector<uint32_t> loaded;
    // The address returned encodes the asset number, so a segment's base tells which asset it came
    // from: 600 is 0x258 and gives 0x80725800, 604 gives 0x80725C00.
    on("asset_load_inflate", [&loaded](uint8_t*, recomp_context* c) {
        loaded.push_back(U32(c->r4));
        c->r2 = 0x80700000 + (U32(c->r4) << 8);
    });
    const vaddr end = U32(call(game::func_1510B9D0, list1, 0));
    const auto cmds = test::decode_display_list(rdram, list1, end);
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    for (const auto& c : cmds) {
        // Keeps the move-word commands that set a segment base. Their low half is the segment
        // number times four, so 0x08, 0x0C and 0x10 are segments 2, 3 and 4.
        if ((c.w0 & 0xFFFF0000) == 0xDB060000) segments.push_back({c.w0, c.w1});
    }
    EXPECT_EQ(segments, (std::vector<std::pair<uint32_t, uint32_t>>{
                            {0xDB060008, 0x80700000 + (600 << 8)},
                            {0xDB06000C, 0x80700000 + (604 << 8)},
                            {0xDB060010, 0x80700000 + (600 << 8)}}));
    // Asset 600 is loaded twice, once for segment 2 and again for segment 4, so the order and the
    // repeat are both part of the result.
    EXPECT_EQ(loaded, (std::vector<uint32_t>{600, 604, 600}));
}

} // namespace

} // namespace level_object_passes_test
