// The level object commands and queries, the object groups and the
// vertical-axis rotation, and the swaying billboards.
#include <cmath>
#include <numbers>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/characters/character_record.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/scripting/billboards.h"
#include "game/scripting/level_object_commands.h"
#include "dispatcher_fixture.h"
#include "support/game_maths.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/characters/character_services.h"
#include "game/chardraw/looks.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/framework/colour_blends.h"
#include "game/framework/room_music.h"

namespace level_object_commands_test {

using game::vaddr;
using test::Call;
namespace lo = game::level_object_commands;
namespace og = game::object_groups;

// Runs script commands and queries against emulated memory: a test plants fields at fixed offsets,
// calls a dispatcher or routine, then reads back the fields, the result and the recorded calls of
// faked neighbours. The level object tests go through the dispatchers in pairs of change and ask,
// while the group, rotation and billboard tests call their routines directly. State lives in the
// fixture's memory, so later steps of a test often build on what earlier ones wrote, and their
// order matters.
constexpr vaddr object = 0x80350000;
constexpr int32_t keep = lo::keep;

// One object stands at a fixed address and is found only under id 7. Both helpers pass code 0x307,
// so a dispatcher has to reduce it to 7 before the lookup; otherwise the fake answers 0 and
// nothing is written or read.
class LevelObjects : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        neighbours.fake(game::fn::dbobj_find, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 7 ? object : 0; });
        // Three different start values at 0x10, 0x12 and 0x14 show which component a command kept,
        // and they are the answers expected of queries 29 to 31.
        write_u16(object + 0x10, 11);
        write_u16(object + 0x12, 22);
        write_u16(object + 0x14, 33);
    }
    int32_t change(uint32_t sub, const std::vector<int32_t>& words) { return run_code(game::func_1509E900, 0x307, sub, words); }
    int32_t ask(uint32_t sub, const std::vector<int32_t>& words = {}) { return run_code(game::func_1509ED74, 0x307, sub, words); }
};

TEST_F(LevelObjects, CommandsWriteTheirFieldsAndKeepMarkedComponents) {
    // Sub-command 2 stores plain integers as halfwords; the keep word in the middle leaves the
    // planted 22 alone.
    EXPECT_EQ(change(2, {100, keep, -50}), 1);
    EXPECT_EQ(read_s16(object + 0x10), 100);
    EXPECT_EQ(read_s16(object + 0x12), 22);
    EXPECT_EQ(read_s16(object + 0x14), -50);

    // A value that no command here writes, so a kept component can be told from one written as
    // zero.
    write_f32(object + 0x80, 9.0f);
    // Sub-command 3 takes 16.16 fixed point: 65536 gives 1.0 and 32768 gives 0.5. Its keep mark is
    // 0x78000000, not the word that sub-command 2 uses.
    change(3, {65536, 0x78000000, 32768});
    EXPECT_EQ(read_f32(object + 0x7C), 1.0f);
    EXPECT_EQ(read_f32(object + 0x80), 9.0f);
    EXPECT_EQ(read_f32(object + 0x84), 0.5f);
    change(3, {keep, 0x78000001, 0});  // 0x7FFFFFFF is no keep value here; 0x78000001 converts to the keep value
    // As a float the keep word rounds up to 2^31, and 2^31 / 65536 is 32768, so it is stored like
    // an ordinary number. 0x78000001 needs more bits than a float has and rounds to 0x78000000, so
    // the comparison has to come after the conversion.
    EXPECT_EQ(read_f32(object + 0x7C), 32768.0f);
    EXPECT_EQ(read_f32(object + 0x80), 9.0f);
    // Sub-command 4 writes the same three fields as raw words, so 5 is read back as an integer,
    // and here the usual keep word works again.
    change(4, {keep, 5, keep});
    EXPECT_EQ(read_u32(object + 0x80), 5u);
    EXPECT_EQ(read_f32(object + 0x7C), 32768.0f);

    write_u32(object + 0x3C, 0x12345678);
    // Only the upper half of the word at 0x3C is replaced: 0x12345678 becomes 0x00035678. The
    // second argument goes whole to 0x7C.
    change(8, {3, 7});
    EXPECT_EQ(read_u32(object + 0x3C), 0x00035678u);
    EXPECT_EQ(read_u32(object + 0x7C), 7u);

    // Resume sets the behaviour's bits only when there is a behaviour.
    write_u8(object + 0x6E, 1);
    // The high bits make an OR visible: with a behaviour present, resume turns 0x30 into 0x3F, so
    // it adds the low four bits and keeps the rest.
    write_u8(object + 0x6F, 0x30);
    EXPECT_EQ(change(0, {}), 1);
    EXPECT_EQ(read_u8(object + 0x6E), 0);
    EXPECT_EQ(read_u8(object + 0x6F), 0x30);
    // A non-zero word at 0x38 is what counts as having a behaviour. Sub-command 1 then sets the
    // byte at 0x6E, so the second resume again has something to clear.
    write_u32(object + 0x38, game::fn::sound_startup.address);
    change(1, {});
    EXPECT_EQ(read_u8(object + 0x6E), 1);
    change(0, {});
    EXPECT_EQ(read_u8(object + 0x6F), 0x3F);

    // The byte at 0x73 is shared by two commands. Sub-command 6 replaces the low bits, 0xF1 to
    // 0xF2, and sub-command 7 puts its 1 at bit 2, giving 0xF6; neither may disturb the bits of
    // the other or the upper half.
    write_u8(object + 0x73, 0xF1);
    change(6, {2});
    EXPECT_EQ(read_u8(object + 0x73), 0xF2);
    change(7, {1});
    EXPECT_EQ(read_u8(object + 0x73), 0xF6);
    // The first argument is a mask to set and the second a mask to clear: 0x0F with 0x80 set and
    // 0x03 cleared is 0x8C.
    write_u8(object + 0x4F, 0x0F);
    EXPECT_EQ(change(13, {0x80, 0x03}), 0);
    EXPECT_EQ(read_u8(object + 0x4F), 0x8C);
    change(14, {1, keep, -3});
    EXPECT_EQ(read_s16(object + 0x5A), 1);
    EXPECT_EQ(read_s16(object + 0x5E), -3);
    // Unlike sub-command 3 this converts whole numbers, so 4 becomes 4.0 and not 4 / 65536.
    change(15, {2, keep, 4});
    EXPECT_EQ(read_f32(object + 0x68), 4.0f);
    change(16, {90, keep, keep});
    EXPECT_EQ(read_f32(object + 0x00), 90.0f);
    // Words too wide for their field lose the upper bits: the halfword keeps 0x2345 of 0x12345,
    // and the byte below keeps 0xFF of 0x1FF.
    change(17, {0x12345});
    EXPECT_EQ(read_u16(object + 0x88), 0x2345);
    change(18, {0x1FF});
    EXPECT_EQ(read_u8(object + 0x8A), 0xFF);
    EXPECT_EQ(change(5, {42}), 1);
    EXPECT_EQ(read_u32(object + 0x3C), 42u);
}

TEST_F(LevelObjects, PresetsMarkersAndForwards) {
    // Presets are 12 bytes apart, so preset 2 starts at 24. Its words go to 0x38 and 0x78, and of
    // the third only the low byte, 0x22 of 0x1122, reaches 0x92.
    write_u32(lo::behaviour_presets + 24, 0x15001234);
    write_u32(lo::behaviour_presets + 28, 0xABCD);
    write_u32(lo::behaviour_presets + 32, 0x1122);
    EXPECT_EQ(change(10, {2}), 0);
    EXPECT_EQ(read_u32(object + 0x38), 0x15001234u);
    EXPECT_EQ(read_u32(object + 0x78), 0xABCDu);
    EXPECT_EQ(read_u8(object + 0x92), 0x22);
    change(10, {-1});  // no such preset
    change(10, {0x7FFFFFF});
    EXPECT_EQ(read_u32(object + 0x38), 0x15001234u);

    // An index of 0xFF stands for no marker with that id; only id 4 is found.
    neighbours.fake(game::fn::room_marker_index_of_id, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 4 ? 2 : 0xFF; });
    neighbours.fake(game::fn::room_marker_position, [](uint8_t* m, recomp_context* x) {
        game::write_f32(m, U32(x->r5), 50.9f);
        game::write_f32(m, U32(x->r6), 10.0f);
        game::write_f32(m, U32(x->r7), -7.5f);
    });
    // With no marker the command still answers 1, so the untouched position is the only sign that
    // nothing moved.
    EXPECT_EQ(change(12, {5, 100}), 1);
    EXPECT_EQ(read_s16(object + 0x10), 11);
    EXPECT_EQ(change(12, {4, 100}), 1);
    // The marker's floats are truncated toward zero, 50.9 to 50 and -7.5 to -7, and the second
    // argument is added to the height: 10 + 100 = 110.
    EXPECT_EQ(read_s16(object + 0x10), 50);
    EXPECT_EQ(read_s16(object + 0x12), 110);
    EXPECT_EQ(read_s16(object + 0x14), -7);

    neighbours.fake(game::fn::dynamic_mesh_effect);
    neighbours.fake(game::fn::dbobj_draw_group);
    write_u8(object + 0x72, 7);
    EXPECT_EQ(change(9, {}), 0);
    // The whole list is compared, so this also pins the order: the lookup by id 7 comes first, and
    // the effect then receives the object's address instead of the id.
    EXPECT_EQ(calls(1), (std::vector<Call>{{game::fn::dbobj_find.address, {7}}, {game::fn::dynamic_mesh_effect.address, {object}}}));
    change(11, {3, 4});
    EXPECT_EQ(calls(3).back(), (Call{game::fn::dbobj_draw_group.address, {3, 4, 7}}));

    // No object, or a sub-command of the other dispatcher: nothing.
    EXPECT_EQ(run_code(game::func_1509E900, 8, 1, {}), 0);
    // Id 7 does exist here, so the 0 comes from the sub-command alone. Commands end at 18 and
    // queries begin at 19, and each dispatcher ignores the other's numbers.
    EXPECT_EQ(run_code(game::func_1509E900, 7, 19, {}), 0);
    EXPECT_EQ(run_code(game::func_1509ED74, 7, 18, {}), 0);
    // Sub-command 1 would have set this byte, so 0 shows that the run with the unknown id 8 wrote
    // nothing.
    EXPECT_EQ(read_u8(object + 0x6E), 0);
}

TEST_F(LevelObjects, QueriesReadStateAndContacts) {
    // The faked contact holds for slot 3 and for -1. Since placement 8 below resolves to -1, query
    // 20 still answers 1 for it.
    neighbours.fake(game::fn::dbobj_touched_by, [](uint8_t*, recomp_context* x) { x->r2 = S32(x->r5) == -1 || S32(x->r5) == 3; });
    neighbours.fake(game::fn::dbobj_first_toucher, 0);
    neighbours.fake(game::fn::char_slot_by_placement, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 9 ? 3 : -1; });
    write_u8(object + 0x4F, 0x84);
    write_u32(object + 0x3C, 0xFFFFFFFE);
    // In binary 110: the low two bits give query 27 its 2 and bit 2 gives query 28 its 1, matching
    // what sub-commands 6 and 7 write.
    write_u8(object + 0x73, 0x06);
    write_f32(object + 0x08, -45.7f);
    // Query 33 hands back a raw word by index from 0x7C, so index 2 reads 0x84 and index 3 is out
    // of range and gives 0. Query 34 converts the float instead, so index 0 gives 3.
    write_u32(object + 0x7C, 0x40400000);  // 3.0f
    write_u32(object + 0x80, 1);
    write_u32(object + 0x84, 0x40400000);
    // Slot 3 is the slot reported as touching, so query 21 answers 1 for the 77 stored here and 0
    // for 78.
    write_u32(game::character_of_slot(3), 77);
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        int32_t result;
    } cases[] = {
        {19, {}, 1}, {20, {0x2009}, 1}, {20, {8}, 1}, {21, {77}, 1}, {21, {78}, 0}, {22, {}, 1}, {23, {}, 0x2000},
        {24, {}, 0x84}, {25, {}, 1}, {26, {}, -2}, {27, {}, 2}, {28, {}, 1}, {29, {}, 11}, {30, {}, 22}, {31, {}, 33},
        {32, {}, -45}, {33, {2}, 0x40400000}, {33, {3}, 0}, {34, {0}, 3}, {34, {-1}, 0}, {35, {}, 1},
        {36, {}, 0}, {0, {}, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(ask(k.sub, k.words), k.result) << k.sub;
    EXPECT_EQ(run_code(game::func_1509ED74, 8, 19, {}), 0);
}

// Builds a table of three groups whose members are keys with the kind in the top four bits and the
// id below, so kind 2 with id 5 is 0x2005. Groups 1 and 2 share that key, which lets the tests
// tell the first match from a later one.
class ObjectGroups : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        write_u32(og::groups, groups);
        write_u32(og::group_count, 3);
        // Group 0 holds an unrelated member; group 1 {0x2005, 0x3001, 0x1007}; group 2 holds 0x2005 too.
        set_group(0, {0x2009});
        set_group(1, {0x2005, 0x3001, 0x1007});
        set_group(2, {0x2005, 0x3002});
        neighbours.fake(game::fn::dbobj_clear);
        neighbours.fake(game::fn::look_point_remove);
    }
    // A group takes 24 bytes: a halfword, the member count, a word, then the member halfwords from
    // offset 8, which leaves room for eight. The filler values in the header let a test see that
    // clearing zeroes it.
    void set_group(uint32_t g, const std::vector<uint16_t>& members) {
        const vaddr at = groups + 24 * g;
        write_u16(at, 0xAAAA);
        write_u16(at + 2, static_cast<uint16_t>(members.size()));
        write_u32(at + 4, 0xBBBBBBBB);
        for (size_t i = 0; i < members.size(); i++) write_u16(at + 8 + 2 * U32(i), members[i]);
    }
    int32_t partner(uint32_t kind, uint32_t id, uint32_t wanted) {
        return static_cast<int32_t>(call(game::dbobj_group_partner, kind, id, wanted));
    }
    static constexpr vaddr groups = 0x80370000;
};

TEST_F(ObjectGroups, ClearEmptiesTheFirstGroupHoldingTheKey) {
    // Key 0x2005 is first found in group 1, where the member of kind 3 is 0x3001, so the answer is
    // its id, 1.
    EXPECT_EQ(partner(2, 5, 3), 1);
    // The only member of kind 2 is the key itself, which does not count as its own partner.
    EXPECT_EQ(partner(2, 5, 2), -1);
    EXPECT_EQ(partner(2, 8, 3), -1);
    call(game::dbobj_group_clear, 2u, 5u);
    // Members are released in order by a routine chosen by kind, which receives the bare id. The
    // third member, 0x1007, adds no call to the list.
    EXPECT_EQ(calls(1), (std::vector<Call>{{game::fn::dbobj_clear.address, {5}}, {game::fn::look_point_remove.address, {1}}}));
    EXPECT_EQ(read_u16(groups + 24 + 2), 0);
    EXPECT_EQ(read_u16(groups + 24), 0);
    EXPECT_EQ(read_u32(groups + 24 + 4), 0u);
    EXPECT_EQ(read_u16(groups + 48 + 2), 2);  // later groups stay
    // The cleared group is passed over: the next one holding the key answers.
    EXPECT_EQ(partner(2, 5, 3), 2);

    // Direct calls do not go through fill, which empties the list before a dispatcher run, so it
    // is emptied by hand here.
    neighbours.clear_calls();
    call(game::dbobj_group_clear, 1u, 0x63u);  // held by no group
    EXPECT_TRUE(neighbours.calls().empty());
    // Both indices lie outside the three groups. The reads below look at where a fourth group
    // would start and at group 0, which must keep its one member.
    call(game::dbobj_group_reset, 3u);
    call(game::dbobj_group_reset, 0xFFFFFFFFu);
    EXPECT_EQ(read_u16(groups + 72 + 2), 0);
    EXPECT_EQ(read_u16(groups + 2), 1);
}

TEST_F(ObjectGroups, ACalleeThatEmptiesTheGroupEndsTheWalk) {
    // The fake zeroes the count of group 1 while its first member is being released. The walk must
    // therefore read the count again after each callee; with a count saved beforehand it would go
    // on to 0x3001 and call the look point routine.
    neighbours.fake(game::fn::dbobj_clear, [](uint8_t* m, recomp_context*) { game::write_u16(m, groups + 24 + 2, 0); });
    call(game::dbobj_group_clear, 2u, 5u);
    EXPECT_EQ(neighbours.count(game::fn::look_point_remove), 0u);
}

TEST_F(ObjectGroups, RotationAboutTheVerticalAxis) {
    test::plant_game_maths(rdram);
    write_f32(og::degrees_to_radians, std::numbers::pi_v<float> / 180.0f);
    // Point, centre and result lie back to back, 12 bytes each.
    const vaddr p = 0x80380000, c = p + 12, out = p + 24;
    struct Case {
        float point[3], centre[3], degrees, x, z;
    } cases[] = {
        {{1, 7, 0}, {0, 0, 0}, 90.0f, 0.0f, -1.0f},
        {{3, 7, 4}, {1, 2, 1}, 0.0f, 3.0f, 4.0f},
        {{3, 7, 5}, {1, 2, 1}, 90.0f, 5.0f, -1.0f},  // off both axes: x gains the z offset, z loses the x offset
        {{2, 0, 1}, {1, 0, 1}, 180.0f, 0.0f, 1.0f},
    };
    // The third case traced: the offsets from the centre are 2 in x and 4 in z, so a quarter turn
    // gives x = 1 + 4 = 5 and z = 1 - 2 = -1.
    for (const Case& k : cases) {
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(p + 4 * i, k.point[i]);
            write_f32(c + 4 * i, k.centre[i]);
        }
        // The height of the result must not be written, so this mark has to survive the call.
        write_f32(out + 4, -99.0f);
        call(game::vec3_rotate_y_about, p, c, game::float_bits(k.degrees), out);
        EXPECT_NEAR(read_f32(out), k.x, 1e-5f) << k.degrees;
        EXPECT_NEAR(read_f32(out + 8), k.z, 1e-5f) << k.degrees;
        EXPECT_EQ(read_f32(out + 4), -99.0f);
    }
    // In place.
    call(game::vec3_rotate_y_about, p, c, game::float_bits(180.0f), p);
    // The point and centre of the last case are still in memory: 2 turned halfway about 1 gives 0,
    // now written over the point itself.
    EXPECT_NEAR(read_f32(p), 0.0f, 1e-5f);
}

// Sets up an object with a placement, a template of four 16-byte vertices at 0xC0, and a faked
// scratch allocator. The two flags are read at call time through the captured fixture, so a test
// can change the frame or make allocation fail after SetUp.
class Billboards : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        test::plant_game_maths(rdram);
        write_u32(o + 0x160, placement);
        // Numbered words, so a vertex word copied from the wrong place is recognised by its value.
        for (uint32_t k = 0; k < 16; k++) write_u32(o + 0xC0 + 4 * k, 0xC0DE0000 + k);
        // Half the width and the full height: the quad reaches from -10 to 10 across and from 0 to
        // 20 upward.
        write_f32(o + 0x2C, 10.0f);
        write_f32(o + 0x30, 20.0f);
        // The placement: unit scales, no turn, no move.
        write_f32(placement + 0x18, 1.0f);
        write_f32(placement + 0x1C, 1.0f);
        neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* m, recomp_context* x) {
            const vaddr slot = U32(x->r4) + 4 * U32(x->r5);
            bool fresh = false;
            // An empty slot is filled once, and only that call reports a fresh block; later calls
            // find the address already stored.
            if (game::read_u32(m, slot) == 0 && !fail) {
                game::write_u32(m, slot, scratch);
                fresh = true;
            }
            const vaddr block = game::read_u32(m, slot);
            // The block holds two 64-byte halves, one for each frame parity. A missing block must
            // stay 0 and not become 64.
            game::write_u32(m, U32(x->r7), block != 0 ? block + (odd_frame ? 64 : 0) : 0);
            // The calling convention passes four arguments in registers, so the fifth, the address
            // of the fresh flag, is on the stack at 0x10.
            const vaddr fresh_at = game::read_u32(m, U32(x->r29) + 0x10);
            if (fresh_at != 0) game::write_u8(m, fresh_at, fresh ? 1 : 0);  // a byte, as the scratch routine writes it
        });
    }
    static constexpr vaddr o = 0x80390000, placement = 0x80391000, scratch = 0x80392000;
    bool fail = false, odd_frame = false;
};

TEST_F(Billboards, TheQuadFacesTheViewAndKeepsTheTemplateOnlyFromItsFirstFrame) {
    // View 1 reads its sine and cosine at offset 4, one float per view.
    write_f32(game::billboards::view_yaw_sin + 4, 0.0f);
    write_f32(game::billboards::view_yaw_cos + 4, 1.0f);
    odd_frame = true;
    const vaddr q = U32(call(game::billboard_quad_vertices, o, 1u));
    EXPECT_EQ(q, scratch + 64);
    const int16_t expected[4][3] = {{10, 0, 0}, {-10, 0, 0}, {-10, 20, 0}, {10, 20, 0}};
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(read_s16(q + 16 * v + 2 * k), expected[v][k]) << v << " " << k;
        EXPECT_EQ(read_u16(q + 16 * v + 6), 0);
        // Template word 4v + 2 belongs at offset 8 of vertex v. It must be in the other half as
        // well, because the fresh flag will not come again when that half is first used.
        EXPECT_EQ(read_u32(q + 16 * v + 8), 0xC0DE0002u + 4 * v);
        EXPECT_EQ(read_u32(scratch + 16 * v + 8), 0xC0DE0002u + 4 * v);  // both halves
    }
    // Later frames keep what the halves hold.
    write_u32(scratch + 8, 0x11111111);
    odd_frame = false;
    EXPECT_EQ(U32(call(game::billboard_quad_vertices, o, 1u)), scratch);
    EXPECT_EQ(read_u32(scratch + 8), 0x11111111u);
    EXPECT_EQ(read_s16(scratch), 10);

    // Turned a quarter: the quad lies along z.
    write_f32(game::billboards::view_yaw_sin + 4, 1.0f);
    write_f32(game::billboards::view_yaw_cos + 4, 0.0f);
    call(game::billboard_quad_vertices, o, 1u);
    EXPECT_EQ(read_s16(scratch), 0);
    // The first corner is 10 times the cosine in x and minus 10 times the sine in z, hence 0 and
    // -10.
    EXPECT_EQ(read_s16(scratch + 4), -10);
}

TEST_F(Billboards, ThePlacementAndTheBaseReachTheTransformInTheirPlaces) {
    // Eight different values, so two swapped arguments cannot go unnoticed. The offsets below have
    // a gap between the angles and the move.
    const float fields[8] = {1.5f, 2.5f, 10.0f, 20.0f, 30.0f, 4.0f, 5.0f, 6.0f};
    const uint32_t offsets[8] = {0x18, 0x1C, 0x20, 0x24, 0x28, 0x38, 0x3C, 0x40};
    for (uint32_t k = 0; k < 8; k++) write_f32(placement + offsets[k], fields[k]);
    for (uint32_t k = 0; k < 3; k++) write_f32(o + 0x34 + 4 * k, 1.0f + k);
    // These fakes pass on to the real routines, so the calls are recorded while the transform is
    // still computed.
    neighbours.fake(game::fn::rotation_from_angles_wrap,
                    [](uint8_t* m, recomp_context* x) { game::rotation_from_angles_wrap(m, x); });
    neighbours.fake(game::fn::mtx_xform_point, [](uint8_t* m, recomp_context* x) { game::mtx_xform_point(m, x); });
    call(game::billboard_quad_vertices, o, 1u);
    const auto bits = [](float f) { return game::float_bits(f); };
    const auto rotation = neighbours.calls_to(game::fn::rotation_from_angles_wrap);
    ASSERT_EQ(rotation.size(), 1u);
    EXPECT_EQ(rotation[0].words({"scale_s", "scale_t", "angle_1", "angle_2", "angle_3", "x", "y", "z"}),
              (std::vector<uint32_t>{bits(1.5f), bits(2.5f), bits(10.0f), bits(20.0f), bits(30.0f), bits(4.0f), bits(5.0f),
                                     bits(6.0f)}));
    const auto base = neighbours.calls_to(game::fn::mtx_xform_point);
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].words({"x", "y", "z"}), (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f)}));
}

TEST_F(Billboards, TheQuadStandsAtTheTransformedBaseTruncatedTowardZero) {
    // The view's yaw off the axes (a = 8, b = 6) and a base away from the
    // origin with fractions on both sides of zero.
    write_f32(game::billboards::view_yaw_sin + 8, 0.6f);
    write_f32(game::billboards::view_yaw_cos + 8, 0.8f);
    neighbours.fake(game::fn::mtx_xform_point, [this](uint8_t*, recomp_context*) {
        // The call being served is already recorded, so its output addresses can be looked up by
        // name.
        const auto c = neighbours.last(game::fn::mtx_xform_point);
        write_f32(c.address("out_x"), 100.6f);
        write_f32(c.address("out_y"), 40.3f);
        write_f32(c.address("out_z"), -7.8f);
    });
    const vaddr q = U32(call(game::billboard_quad_vertices, o, 2u));
    ASSERT_EQ(q, scratch);
    // The sums are truncated after adding: 100.6 + 8 gives 108, -7.8 - 6 = -13.8 gives -13, and
    // -7.8 + 6 = -1.8 gives -1. Rounding down would give -14 and -2.
    const int16_t expected[4][3] = {{108, 40, -13}, {92, 40, -1}, {92, 60, -1}, {108, 60, -13}};
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(read_s16(q + 16 * v + 2 * k), expected[v][k]) << v << " " << k;
    }
}

TEST_F(Billboards, AMissingScratchBlockGivesNoVertices) {
    // The slot then stays empty and the fake hands out address 0, which the routine must return
    // without writing vertices.
    fail = true;
    EXPECT_EQ(call(game::billboard_quad_vertices, o, 0u), 0u);
    EXPECT_EQ(read_u32(scratch + 8), 0u);
    EXPECT_EQ(call(game::object_callback_true, o), 1u);
}

TEST_F(Billboards, SwayAdvancesAndWrapsThePhases) {
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    write_f32(game::billboards::frame_time, 2.0f);
    write_f32(game::billboards::sway_rates, 100.0f);
    write_f32(game::billboards::sway_rates + 4, 45.0f);
    write_f32(game::billboards::sway_sizes, 3.0f);
    write_f32(game::billboards::sway_sizes + 4, 4.0f);
    write_f32(o + 0x178, 170.0f * std::numbers::pi_v<float> / 180.0f);
    // Rate 45 over a frame time of 2 adds 90, and 440 is past the span of 360, so the phase wraps
    // to 80. The first phase only reaches about 203 and does not wrap.
    write_f32(o + 0x17C, 350.0f);
    EXPECT_EQ(call(game::sway_offsets_update, o), 1u);
    const float a = 170.0f * std::numbers::pi_v<float> / 180.0f + 200.0f;
    EXPECT_NEAR(read_f32(o + 0x178), a, 1e-3f);
    EXPECT_NEAR(read_f32(o + 0x17C), 80.0f, 1e-3f);
    // The offset is the size times the sine of the new phase, and the phase goes into the sine as
    // it stands, without a conversion from degrees.
    EXPECT_NEAR(read_f32(o + 0x20), 3.0f * std::sin(a), 1e-3f);
    EXPECT_NEAR(read_f32(o + 0x28), 4.0f * std::sin(80.0f), 1e-3f);
}

} // namespace level_object_commands_test
