// One room built end to end: a tiled floor split into a tree, four walls, a
// ceiling and a platform object; the probe, the character passes run set by
// set as the character probe runs them, and the segment test, all on the
// real routines, the gather of the level objects included.
#include <gtest/gtest.h>

#include "collision/collision_fixture.h"
#include "game/characters/character_record.h"
#include "game/collision/character_passes.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/framework/level_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/hud/collision_probe.h"

namespace {

using game::float_bits;
using game::vaddr;
using test::ColTriangle;
namespace cr = game::character_record;
namespace d = game::dbobj;

// Every test starts from this same world, with level geometry in set 0 and the platform in set 2.
// The probe and the passes leave their results in game memory and in the character's record, so
// the tests read those back after each call.
class CollisionRoom : public test::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        std::vector<ColTriangle> room;
        // Ten steps each way give 100 floor squares of side 100, all at height 0 with surface 3,
        // the value a floor hit must report.
        for (int16_t x = -500; x < 500; x += 100) {
            for (int16_t z = -500; z < 500; z += 100) {
                for (const ColTriangle& t : test::floor_square(x, z, x + 100, z + 100, 0, 3)) room.push_back(t);
            }
        }
        // The last argument picks the side a wall can be met from: true at 500 and false at -500
        // turn both x walls inwards. A wall seen from its back would not stop the character.
        for (const auto& wall : {test::wall_x(500, -500, 500, -100, 400, true), test::wall_x(-500, -500, 500, -100, 400, false),
                                 test::wall_z(500, -500, 500, -100, 400, true), test::wall_z(-500, -500, 500, -100, 400, false)}) {
            room.insert(room.end(), wall.begin(), wall.end());
        }
        for (const ColTriangle& t : test::ceiling_square(-500, -500, 500, 500, 400)) room.push_back(t);
        world->static_set(0, room);

        // A platform 150 high over [100, 300] x [100, 300]: its top carries
        // the ledge flags, its south face is a wall.
        test::DbObjectSpec platform;
        platform.pos = {200, 0, 200};
        platform.vertices = {{-100, 150, -100}, {-100, 150, 100}, {100, 150, 100}, {100, 150, -100},
                             {-100, 0, -100},   {100, 0, -100}};
        // The first two triangles are the top, the last two the south face, which lies at z = 200
        // - 100 = 100 in the world. Surfaces follow the same order, so 6 identifies the face.
        platform.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 3, 5}, {4, 0, 3}};
        platform.surfaces = {game::ledge_surface_flags | 5, game::ledge_surface_flags | 5, 6, 6};
        platform.half_extent = 200;
        world->add_object(platform);
        world->dynamic_set();
        ch = world->character(0, 20, {0, 0, 0});
        world->finish();
        // With this byte at 0, move() passes over set 1 in both of its loops.
        write_u8(game::collision_set_enabled + 1, 0);
        write_f32(game::level_reset_data::col_probe_reach, 50.0f);
        write_f32(game::probe_body_height, 180.0f);
        write_f32(game::probe_data::probe_centre_height, 90.0f);
    }

    struct Floor {
        float floor;
        int16_t set;
        uint32_t surface;
    };
    Floor probe(float x, float y, float z) {
        const vaddr out = 0x80300000;
        // Words 2 to 5 are the addresses the probe writes its results to. Of these, the floor
        // height is read back at out, the surface at out + 8 and the set, as a halfword, at out +
        // 12.
        const uint32_t words[15] = {0, 0, out, out + 4, out + 8, out + 12, float_bits(x), float_bits(y), float_bits(z),
                                    float_bits(y), 0, ch, float_bits(-10000), float_bits(10000), 0};
        game::call_function(rdram, &ctx, game::col_probe, words, 15);
        return {read_f32(out), static_cast<int16_t>(read_u16(out + 12)), read_u32(out + 8)};
    }

    // The character probe's passes: walls for the enabled sets 3 to 0, the
    // ledge search for sets 0 to 2 when asked; set 0 selected at the end.
    int32_t move(const game::Vec3& from, const game::Vec3& to, bool ledges = false) {
        // The passes take the wanted position from the record and correct it there, so a push from
        // one set is the starting point for the next, while from stays the same throughout.
        game::store(rdram, ch, cr::pos[0], to.x);
        game::store(rdram, ch, cr::pos[1], to.y);
        game::store(rdram, ch, cr::pos[2], to.z);
        int32_t contacts = 0;
        auto pass = [&](recomp_func_t* routine, uint32_t set) {
            if (read_u8(game::collision_set_enabled + set) != 1) return 0;
            select(set);
            // The start's x and y go in the float registers as well as in the argument words, and
            // are loaded again for each pass because the previous routine may have changed them.
            ctx.f12.fl = from.x;
            ctx.f14.fl = from.y;
            return static_cast<int32_t>(
                game::call(rdram, &ctx, routine, float_bits(from.x), float_bits(from.y), float_bits(from.z), ch, 0u));
        };
        for (uint32_t set : {3u, 2u, 1u, 0u}) contacts += pass(game::col_sweep_dynamic, set);
        // This runs after the walls so that the search sees the corrected position. Its return
        // values are not added to the contacts.
        if (ledges) {
            for (uint32_t set : {0u, 1u, 2u}) pass(game::ledge_search, set);
        }
        select(0);
        return contacts;
    }
    game::Vec3 pos() {
        return {game::load(rdram, ch, cr::pos[0]), game::load(rdram, ch, cr::pos[1]), game::load(rdram, ch, cr::pos[2])};
    }

    vaddr ch = 0;
};

TEST_F(CollisionRoom, TheProbeFindsTheFloorThePlatformAndTheCeiling) {
    // With a single node, the queries below would never have to walk from one part of the tree to
    // another.
    ASSERT_GT(world->nodes(0).size(), 1u) << "the room's tree is split";
    Floor f = probe(-250.5f, 100, 40.25f);
    EXPECT_EQ(f.floor, 0.0f);
    EXPECT_EQ(f.set, 0);
    EXPECT_EQ(f.surface, 3u);
    EXPECT_EQ(game::load(rdram, ch, cr::ceiling_y), 400.0f);
    f = probe(150, 155, 150);
    EXPECT_EQ(f.floor, 150.0f);
    EXPECT_EQ(f.set, 2);
    EXPECT_EQ(f.surface, game::ledge_surface_flags | 5);
    EXPECT_EQ(game::load(rdram, ch, cr::stood_object), 1u);
    EXPECT_EQ(read_u8(world->object(0) + d::collision_flags), 0x84);
    // The masks hold one word per object and one bit per character slot: object 0 and slot 0 give
    // 1 << 0.
    EXPECT_EQ(read_u32(read_u32(game::dbobj_contact_masks)), 1u);
    EXPECT_EQ(game::load(rdram, ch, cr::ceiling_y), 400.0f);
}

TEST_F(CollisionRoom, TheWallPassesKeepTheCharacterInsideTheRoom) {
    EXPECT_EQ(move({430, 0, 0}, {480, 0, 0}), 1);
    // The wall at 500 less the radius of 30. The step of 50 is below the limit of 60, so it is not
    // cut first.
    EXPECT_NEAR(pos().x, 470.0f, 1e-3);
    EXPECT_NEAR(pos().z, 0.0f, 1e-3);
    // Into the platform's south face from the open floor.
    EXPECT_EQ(move({200, 0, 40}, {200, 0, 90}), 1);
    // The face at z = 100 less the radius of 30. The contact comes from set 2, and at 70 the
    // character touches nothing in set 0, so the total stays 1.
    EXPECT_NEAR(pos().z, 70.0f, 1e-3);
    EXPECT_EQ(read_u32(game::col_active_set), 0u);
    // Across the open floor nothing is touched.
    EXPECT_EQ(move({-100, 0, -100}, {-50, 0, -60}), 0);
    // This step is about 64 long, over the limit of 60, yet without a contact the wanted position
    // is kept whole.
    EXPECT_NEAR(pos().x, -50.0f, 1e-3);
}

TEST_F(CollisionRoom, AFallingCharacterFindsThePlatformsEdge) {
    // A rising character gets no ledge search, so the speed must not be positive.
    game::store(rdram, ch, cr::speed_y, -2.0f);
    game::store(rdram, ch, cr::facing, 0.0f);  // facing +z, towards the platform
    write_f32(game::ledge_height_front, -32768.0f);
    // The top at 150 is 64.5 above the new feet (more than 64) and 64 above the old ones (less
    // than 65), so it is inside the hands' window. Its edge at z = 100 is 30 ahead. The body
    // centre, at 175.5, is about 39 from that edge, beyond the radius, so the wall passes do not
    // push the character away first.
    move({200, 86, 70}, {200, 85.5f, 70}, true);
    EXPECT_EQ(read_u16(game::ledge_found), 1u);
    // The height lies 54 below the top at 150. The preset -32768 would still be here if the search
    // had published nothing.
    EXPECT_EQ(read_f32(game::ledge_height_front), 96.0f);
}

TEST_F(CollisionRoom, TheSegmentTestSeesWallsAndThePlatform) {
    const vaddr out = 0x80300000;
    // Each direction used below has length 1, so the value at out can be read as a distance.
    auto cast = [&](float x, float y, float z, float dx, float dy, float dz) {
        const uint32_t words[15] = {float_bits(x), float_bits(y), float_bits(z), float_bits(dx), float_bits(dy),
                                    float_bits(dz), 0, 0, 0, 0, 0, out, out + 4, out + 8, 0};
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        return static_cast<uint32_t>(game::call_function(rdram, &ctx, game::col_segment_test, words, 15));
    };
    ASSERT_EQ(cast(0.5f, 100, -200.5f, 1, 0, 0), 1u);
    EXPECT_FLOAT_EQ(read_f32(out), 499.5f) << "the east wall, across several leaves";
    // The word at out + 4 names the object hit: -1 for level geometry, 0 for the platform.
    EXPECT_EQ(static_cast<int32_t>(read_u32(out + 4)), -1);
    ASSERT_EQ(cast(200, 100, -300, 0, 0, 1), 1u);
    // From z = -300 to the face at z = 100.
    EXPECT_FLOAT_EQ(read_f32(out), 400.0f) << "the platform's south face";
    EXPECT_EQ(read_u32(out + 4), 0u);
    EXPECT_EQ(read_u32(out + 8), 6u);
    ASSERT_EQ(cast(-250.5f, 200, -230.25f, 0, -1, 0), 1u);
    EXPECT_FLOAT_EQ(read_f32(out), 200.0f) << "the floor straight down";
    EXPECT_EQ(read_u32(out + 8), 3u);
}

} // namespace
