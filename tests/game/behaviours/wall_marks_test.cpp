// Wall hit marks over the character motion fixture: the segment test, the
// entity and mark-bit lookups, the decal and the spray are fakes keeping
// what they were given; once through the real ground probe of a character
// pushed back by a wall.
#include <bit>
#include <vector>

#include "declared_words.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block1/wall_marks.h"
#include "game/behaviours/common/entities.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/effects/decals.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/collision_probe.h"
#include "game/scripting/entity_volumes.h"
#include "motion_fixture.h"
#include "recomp/overlays.h"

namespace {

namespace wd = game::wall_mark_data;
using game::vaddr;
namespace cr = game::character_record;

// One recorded call: its argument words and a copy of the structure its first argument pointed to.
// The readers build values from big-endian bytes, and at() throws when an offset lies past the
// copied size instead of reading stray memory.
struct Record {
    test::DeclaredWords args;
    std::vector<uint8_t> bytes;
    uint8_t byte(uint32_t o) const { return bytes.at(o); }
    uint16_t half(uint32_t o) const { return static_cast<uint16_t>(bytes.at(o) << 8 | bytes.at(o + 1)); }
    int16_t shalf(uint32_t o) const { return static_cast<int16_t>(half(o)); }
    uint32_t word(uint32_t o) const { return uint32_t{half(o)} << 16 | half(o + 2); }
    float real(uint32_t o) const { return std::bit_cast<float>(word(o)); }
    // Float arguments are kept as raw words, so they are reinterpreted here and not converted.
    float arg_float(size_t i) const { return std::bit_cast<float>(args.at(i)); }
};

// Replaces what the wall marks call with fakes steered by entity_kind_, wall_ and marks_. The
// fakes read these members when they are called, so a test can change them between calls without
// installing anything again.
class WallMarkFixture : public test::MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        // Installs a fake that copies the structure at the moment of the call, since the caller
        // may build it in memory that is reused afterwards. The size and the target pointer are
        // captured by value because they go out of scope when keep returns; the vectors are
        // members and outlive the fakes.
        const auto keep = [this](vaddr routine, uint32_t size, std::vector<Record>* into) {
            neighbours.fake(routine, [this, size, into](uint8_t* r, recomp_context*) {
                Record k;
                k.args = test::declared_args(neighbours.calls().back());
                k.bytes.resize(size);
                game::read_bytes(r, k.args[0], k.bytes.data(), size);
                into->push_back(std::move(k));
            });
        };
        // The sizes reach just past the last field the tests read: the halfword at 0x26 ends at
        // 0x28, and the float at 0x70 ends at 0x74.
        keep(game::fn::decal_on_surface.address, 0x28, &decals_);
        keep(game::fn::surface_sprite_burst.address, 0x74, &sprays_);
        neighbours.fake(game::fn::entity_find_for_object, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall call = neighbours.last(game::fn::entity_find_for_object);
            lookups_.push_back(
                {static_cast<int32_t>(call.u32("sub_kind")), static_cast<int16_t>(call.u32("x")),
                 static_cast<int16_t>(call.u32("y"))});
            // Any nonzero address counts as an entity found. The default entity_kind_ of 0 matches
            // neither of the kinds asked for, 2 and 1, so the character is then inside no entity.
            c->r2 = call.u32("sub_kind") == entity_kind_ ? 0x80700000u : 0u;
        });
        neighbours.fake(game::fn::dbobj_flag_test, [this](uint8_t*, recomp_context* c) {
            flag_index_ = neighbours.last(game::fn::dbobj_flag_test).u32("index");
            c->r2 = marks_ ? 1 : 0;
        });
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall call = neighbours.last(game::fn::col_segment_test);
            segment_ = {call.f32("x"), call.f32("y"), call.f32("z"), call.f32("dx"), call.f32("dy"), call.f32("dz")};
            unasked_ = {call.address("out_tri"), call.address("out_distance"), call.address("out_word")};
            // The result is set before the early return, so a miss reports 0 and leaves all the
            // outputs unwritten.
            c->r2 = 0;
            if (!wall_) return;
            // Nine halfwords, 10 to 90, stand for three corners of three coordinates. As they all
            // differ, a swapped or skipped one would be seen in the spray record.
            for (uint32_t i = 0; i < 9; i++)
                game::write_u16(r, call.address("out_vertices") + 2 * i, static_cast<uint16_t>(10 * (i + 1)));
            game::write_f32(r, call.address("out_x"), 50.0f);
            game::write_f32(r, call.address("out_y"), 80.0f);
            game::write_f32(r, call.address("out_z"), -3.0f);
            game::write_u32(r, call.address("out_object"), 5);
            c->r2 = 1;
        });
        // Fills the seven floats with 1.5, 2.5 and so on up to 7.5, so that a value found in the
        // spray record tells which entry it came from.
        for (uint32_t i = 0; i < 7; i++) write_f32(wd::spray_floats + 4 * i, 1.5f + i);
    }

    std::vector<Record> decals_, sprays_;
    std::vector<std::array<int32_t, 3>> lookups_;
    std::array<float, 6> segment_{};
    // Starts as ones so that the zeros expected later can come only from the segment test having
    // been called with null outputs.
    std::array<uint32_t, 3> unasked_{1, 1, 1};  // the surface record, distance and surface word outputs
    uint32_t entity_kind_ = 0, flag_index_ = 99;
    bool marks_ = true, wall_ = true;
};

class WallMarks : public WallMarkFixture {};
class GroundImpactsRunWalls : public WallMarkFixture {};

// Follows one hit from start to end: two entity lookups, the segment test, the mark bit, then the
// decal and the spray. The character stands at (60.5, -20, 4) and the position passed in is x
// 40.5, z 10, which gives the direction (-20, 0, 6).
TEST_F(WallMarks, MarkAndSprayOfAMarkedWall) {
    const vaddr c = character(3, 12, {60.5f, -20.0f, 4.0f});
    // The draws are handed out in a fixed order and repeat after five, so the expected values
    // depend on how many draws are made and in which order. An extra draw in the routine would
    // shift all that follow.
    neighbours.fake(game::fn::rand_u32, [n = 0u](uint8_t*, recomp_context* k) mutable {
        static constexpr uint32_t values[] = {50, 100, 0x1FF, 3, 2};
        k->r2 = values[n++ % 5];
    });
    neighbours.fake(game::fn::rand_unit, [n = 0](uint8_t*, recomp_context* k) mutable { k->f0.fl = n++ == 0 ? 0.5f : 0.25f; });
    // The 0x1AA is deliberately wider than a byte: both effects must receive 0xAA, its low eight
    // bits. The last argument, 3, is passed on to them unchanged.
    call(game::char_wall_hit_marks, c, game::float_bits(40.5f), game::float_bits(10.0f), 0x1AAu, 3u);
    EXPECT_EQ(lookups_.size(), 2u);
    // Kind 2 is asked for before kind 1, and the position is cut to whole numbers, 60.5 becoming
    // 60.
    EXPECT_EQ(lookups_[0], (std::array<int32_t, 3>{2, 60, -20}));
    EXPECT_EQ(lookups_[1][0], 1);
    // Horizontal, 80 above the character, towards the new position.
    EXPECT_EQ(segment_, (std::array<float, 6>{60.5f, 60.0f, 4.0f, -20.0f, 0.0f, 6.0f}));
    EXPECT_EQ(unasked_, (std::array<uint32_t, 3>{0, 0, 0})) << "only the triangle, hit point and object are asked for";
    // The mark bit is looked up by the object number the segment test wrote, not by anything of
    // the character.
    EXPECT_EQ(flag_index_, 5u);
    // Asserted rather than expected, because the next line indexes the vector and would read past
    // its end if no decal had been made.
    ASSERT_EQ(decals_.size(), 1u);
    const Record& d = decals_[0];
    EXPECT_EQ(d.word(0x00), 0x9F01u);
    EXPECT_EQ(d.shalf(0x04), 150);
    EXPECT_EQ(d.half(0x06), 0x0600);
    EXPECT_EQ(d.byte(0x10), 255);
    EXPECT_EQ(d.word(0x14), 0xFFFF0007u);
    EXPECT_EQ(d.word(0x18), 0x003B0002u);
    EXPECT_EQ(d.word(0x1C), 0u);
    EXPECT_EQ(d.shalf(0x22), 25);
    EXPECT_EQ(d.shalf(0x24), 10);
    EXPECT_EQ(d.half(0x26), 0);
    EXPECT_EQ(d.arg_float(4), 50.0f);
    EXPECT_EQ(d.arg_float(6), -3.0f);
    EXPECT_EQ(d.arg_float(7), 50.0f);
    EXPECT_EQ(d.arg_float(8), 45.0f);
    // Rotation u1 & 0xFF; mirror (u3 & 1) + 2 (u2 & 1); 3 lights, 255, no tail.
    EXPECT_EQ((std::vector<uint32_t>(d.args.begin() + 9, d.args.begin() + 16)), (std::vector<uint32_t>{0xFF, 2, 3, 255, 0, 0xAA, 3}));

    ASSERT_EQ(sprays_.size(), 1u);
    const Record& s = sprays_[0];
    EXPECT_EQ(s.shalf(0x00), 15);
    EXPECT_EQ(s.shalf(0x02), 10);
    EXPECT_EQ(s.real(0x04), 50.0f);
    // The spray flies back along the segment: (-20, 0, 6) negated is (20, -0.0, -6). The middle
    // part is compared as a word because a float comparison could not tell -0.0 from 0.0.
    EXPECT_EQ(s.real(0x10), 20.0f);
    EXPECT_EQ(s.word(0x14), 0x80000000u);  // -0.0
    EXPECT_EQ(s.real(0x18), -6.0f);
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(s.shalf(0x1C + 2 * i), 10 * static_cast<int>(i + 1));
    EXPECT_EQ(s.half(0x2E), 0);
    // The planted floats are spread over the record: the first lands here, the second at 0x4C, the
    // fifth at 0x58 and the last two at 0x6C and 0x70.
    EXPECT_EQ(s.real(0x30), 1.5f);
    EXPECT_EQ(s.word(0x34), 0x07003B01u);
    EXPECT_EQ(s.word(0x38), 0x001A0014u);
    EXPECT_EQ(s.real(0x3C), 7.0f);
    EXPECT_EQ(s.real(0x40), 10.0f);
    EXPECT_EQ(s.word(0x44), 0x005C0001u);
    EXPECT_EQ(s.word(0x48), 0x649B0000u);
    EXPECT_EQ(s.real(0x4C), 2.5f);
    EXPECT_EQ(s.real(0x58), 5.5f);
    EXPECT_EQ(s.word(0x5C), 0x00070000u);
    EXPECT_EQ(s.word(0x60), 3u);
    EXPECT_EQ(s.word(0x64), 255u);
    EXPECT_EQ(s.word(0x68), 0x000A0019u);
    EXPECT_EQ(s.real(0x6C), 6.5f);
    EXPECT_EQ(s.real(0x70), 7.5f);
    EXPECT_EQ((std::vector<uint32_t>{s.args[1], s.args[2]}), (std::vector<uint32_t>{0xAA, 3}));
}

// The mark bit holds back the decal alone, while an entity of either kind or a missed segment
// stops both effects.
TEST_F(WallMarks, WhatEachRefusalLeaves) {
    struct Case {
        const char* what;
        uint32_t entity_kind;
        bool wall, marks;
        size_t decals, sprays;
    } const cases[] = {
        {"a wall without the mark bit: the spray only", 0, true, false, 0, 1},
        {"inside an entity of kind 2", 2, true, true, 0, 0},
        {"inside an entity of kind 1", 1, true, true, 0, 0},
        {"no wall", 0, false, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The fakes only append, so without clearing, the counts of one case would run into the
        // next.
        decals_.clear();
        sprays_.clear();
        entity_kind_ = k.entity_kind;
        wall_ = k.wall;
        marks_ = k.marks;
        call(game::char_wall_hit_marks, character(3, 12, {0, 0, 0}), game::float_bits(1.0f), 0u, 255u, 0u);
        EXPECT_EQ(decals_.size(), k.decals);
        EXPECT_EQ(sprays_.size(), k.sprays);
    }
    sprays_.clear();
    entity_kind_ = 0;
    call(game::char_wall_hit_marks, 0u, 0u, 0u, 255u, 0u);
    EXPECT_TRUE(sprays_.empty());
}

// The ground probe of a type-12 character a wall pushed back runs the real
// marks with its position before the push.
TEST_F(GroundImpactsRunWalls, GroundProbeIntoWallMarks) {
    // Makes the real routine reachable at the address through which the ground probe calls it, so
    // that the two run together here.
    recomp::overlays::add_loaded_function(0x150B9ED0, game::char_wall_hit_marks);
    neighbours.fake(game::fn::col_find_floor, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::col_find_floor).address("floor_out"), 0.0f);
    });
    // Stands in for the wall: it moves the character by 10 along x in the middle of the probe,
    // from -5 to 5.
    neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* r, recomp_context* c) {
        const vaddr ch = neighbours.last(game::fn::char_col_probe_sets).address("character");
        game::store(r, ch, cr::pos[0], game::load(r, ch, cr::pos[0]) + 10.0f);
    });
    const vaddr c = character(4, 12, {-5, 0, 0});
    game::store(rdram, c, cr::prev_pos[0], 0.0f);
    game::store(rdram, c, cr::flags, 0x1004);
    game::store(rdram, c, cr::wall_hit_key, 6);
    call(game::char_ground_probe, c, game::float_bits(0.0f));
    // The segment starts at the pushed position, x 5, and runs -10 back to x -5, where the
    // character stood before the push. The previous position of 0 plays no part in it; using that
    // would give -5.
    EXPECT_EQ(segment_[0], 5.0f);
    EXPECT_EQ(segment_[1], 80.0f);
    EXPECT_EQ(segment_[3], -10.0f);
    EXPECT_EQ(decals_.size(), 1u);
    ASSERT_EQ(sprays_.size(), 1u);
    // The push of 10 comes out as the spray's x direction, the segment's -10 negated.
    EXPECT_EQ(sprays_[0].real(0x10), 10.0f);
    EXPECT_EQ(sprays_[0].args[1], 255u);
}

} // namespace
