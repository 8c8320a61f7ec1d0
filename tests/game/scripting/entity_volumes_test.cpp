// The containment test, the point queries and setters, the tests for
// players and cameras, and the script dispatchers on entities.
#include <string>
#include <vector>

#include "entity_fixture.h"
#include "game/scripting/script_vm.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/wall_beams.h"

namespace entity_volumes_test {

using game::vaddr;
using namespace test;
namespace ent = game::level_entity;
namespace eg = game::entity_globals;

class EntityVolumes : public EntityFixture {
protected:
    // The volume test of slot 0's record against entity 0.
    uint32_t outside(bool pad = false) { return U32(call(game::entity_volume_test, character(0), table_at, pad ? 1u : 0u)); }
};

struct VolumeCase {
    const char* name;
    EntityShape shape;
    float x, y, z;
    int16_t pad;  // collision radius, added when nonzero
    bool inside;
};

TEST_F(EntityVolumes, ShapesHaveStrictBoundaries) {
    const VolumeCase cases[] = {
        {"cylinder middle", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 0, 10, 0, 0, true},
        {"cylinder base", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 0, 0, 0, 0, false},
        {"cylinder top", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 0, 20, 0, 0, false},
        {"cylinder radius", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 10, 10, 0, 0, false},
        {"cylinder radius padded", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 11, 10, 0, 2, true},
        {"cylinder radius + pad", {0, 0, 0, 10, 20, 0, ent::upright_cylinder}, 12, 10, 0, 2, false},
        {"cylinder offset base", {100, 50, -100, 10, 20, 0, ent::upright_cylinder}, 105, 69.9f, -100, 0, true},
        {"sphere inside", {0, 0, 0, 10, 0, 0, ent::sphere}, 0, -9, 0, 0, true},
        {"sphere radius", {0, 0, 0, 10, 0, 0, ent::sphere}, 0, 10, 0, 0, false},
        {"box corner", {0, 0, 0, 10, 20, 5, ent::box}, 9, 1, 4, 0, true},
        {"box half width", {0, 0, 0, 10, 20, 5, ent::box}, -10, 1, 0, 0, false},
        {"box half depth", {0, 0, 0, 10, 20, 5, ent::box}, 0, 1, 5, 0, false},
        {"box padded sides", {0, 0, 0, 10, 20, 5, ent::box}, 11, 1, 6, 2, true},
        {"box height never padded", {0, 0, 0, 10, 20, 5, ent::box}, 0, 20, 0, 2, false},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEntities t = table(1);
        t.place(0, c.shape);
        put(0, c.x, c.y, c.z);
        put_previous(0, c.x, c.y, c.z);
        write_u16(character(0) + 0xE4, static_cast<uint16_t>(c.pad));
        EXPECT_EQ(outside(c.pad != 0), c.inside ? 0u : 1u);
    }
}

TEST_F(EntityVolumes, TurnedBoxGroundedVolumesAndSwitchedOff) {
    LevelEntities t = table(1);
    t.place(0, {0, 0, 0, 10, 20, 2, ent::box});
    store(rdram, t[0], ent::yaw, 90.0f);
    call(game::entity_dir_from_angles, t[0]);
    // A quarter turn lays the box's width along z.
    put(0, 0, 1, 8);
    EXPECT_EQ(outside(), 0u);
    put(0, 8, 1, 0);
    EXPECT_EQ(outside(), 1u);

    // Grounded, floor 100: y counts in whole units, at most 5 above.
    t.place(0, {0, 100, 0, 1000, 0, 0, ent::sphere});
    store(rdram, t[0], ent::flags, uint8_t{1});
    write_f32(character(0) + 0x180, 100.0f);
    put(0, 0, 105.9f, 0);
    EXPECT_EQ(outside(), 0u);
    put(0, 0, 106.0f, 0);
    EXPECT_EQ(outside(), 1u);

    // Switched off, nothing is inside; null records neither.
    put(0, 0, 105.0f, 0);
    store(rdram, t[0], ent::state, uint8_t{1});
    EXPECT_EQ(outside(), 1u);
    EXPECT_EQ(U32(call(game::entity_volume_test, 0u, t[0], 0u)), 1u);
}

TEST_F(EntityVolumes, GatesCountOnlyCrossingsFromBehind) {
    struct Move {
        const char* name;
        float from_z, to_z, x;
        bool inside;
    } moves[] = {
        {"standing still in front", 5, 5, 0, false},
        {"standing still on the plane", 0, 0, 0, false},
        {"front to back", 5, -5, 0, false},
        {"back to front", -5, 5, 0, true},
        {"ending on the plane", -5, 0, 0, true},
        {"beside the rectangle", -5, 5, 10, false},
    };
    LevelEntities t = table(1);
    t.place(0, {0, 0, 0, 10, 20, 0, ent::gate});
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        put_previous(0, m.x, 5, m.from_z);
        put(0, m.x, 5, m.to_z);
        EXPECT_EQ(outside(), m.inside ? 0u : 1u);
    }
}

// Volumes turned by both angles, the heading in a unit of its own (half a
// degree) so the two factors differ. Each point lies where one wrong form of
// the frame change gives the other answer: a sign flipped in either turn, the
// tilt turned first, the two factors swapped, the box's z1 cut between the
// turns or the gate's left whole. The cylinder turns only for an angle above
// the threshold: by 45 degrees its approximate distance grows from 10 to 11.
TEST_F(EntityVolumes, TurnedVolumesTurnByHeadingThenTilt) {
    write_f32(eg::tilt_to_radians, degree);
    write_f32(eg::yaw_to_radians, degree / 2);
    struct Case {
        const char* name;
        EntityShape shape;
        float tilt, yaw, threshold;
        float from[3], to[3];
        bool inside;
    };
    const EntityShape box{100, -50, 200, 20, 40, 6, ent::box};
    const EntityShape gate{-300, 40, 500, 15, 30, 0, ent::gate};
    const EntityShape cylinder{-40, 10, 60, 11, 40, 0, ent::upright_cylinder};
    const Case cases[] = {
        {"box: tilt lifts the point above its base", box, 25, 70, 0, {108, -50, 198}, {108, -50, 198}, true},
        {"box: and leaves this one below", box, 25, 70, 0, {97, -47, 196}, {97, -47, 196}, false},
        {"gate: crossed from behind", gate, 20, 50, 0, {-295, 55, 503}, {-289, 54, 508}, true},
        {"gate: still behind", gate, 20, 50, 0, {-306, 46, 498}, {-300, 46, 502}, false},
        {"cylinder: heading at the threshold, world axes", cylinder, 0, 90, 90, {-30, 15, 60}, {-30, 15, 60}, true},
        {"cylinder: both angles at the threshold", cylinder, 90, 90, 90, {-30, 15, 60}, {-30, 15, 60}, true},
        {"cylinder: heading above it turns", cylinder, 0, 90, 89.5f, {-30, 15, 60}, {-30, 15, 60}, false},
        {"cylinder: tilt alone above it turns", cylinder, 90, 0, 89.5f, {-30, 15, 60}, {-30, 15, 60}, false},
        {"cylinder: both below it", cylinder, 0, 0, 89.5f, {-30, 15, 60}, {-30, 15, 60}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEntities t = table(1);
        t.place(0, c.shape);
        store(rdram, t[0], ent::tilt, c.tilt);
        store(rdram, t[0], ent::yaw, c.yaw);
        call(game::entity_dir_from_angles, t[0]);
        write_f32(eg::cylinder_turn_threshold, c.threshold);
        put_previous(0, c.from[0], c.from[1], c.from[2]);
        put(0, c.to[0], c.to[1], c.to[2]);
        EXPECT_EQ(outside(), c.inside ? 0u : 1u);
    }
}

TEST_F(EntityVolumes, SwitchingOffClearsTheIdFromEveryMask) {
    LevelEntities t = table(10);
    for (uint32_t slot = 0; slot < 16; slot++) {
        for (uint32_t w = 0; w < 3; w++) write_u64(eg::player_masks + 24 * slot + 8 * w, ~0ull);
    }
    call(game::entity_set_state, 5u, 1u);
    call(game::entity_set_state, 150u, 1u);      // past the count, still in the masks
    call(game::entity_set_state, 0x30BFu, 1u);   // 191 after the cut to 12 bits
    call(game::entity_set_state, 192u, 1u);      // no mask bits
    call(game::entity_set_state, 6u, 0u);        // switching on clears nothing
    for (uint32_t slot = 0; slot < 16; slot++) {
        EXPECT_EQ(read_u64(eg::player_masks + 24 * slot), ~(1ull << 5));
        EXPECT_EQ(read_u64(eg::player_masks + 24 * slot + 8), ~0ull);
        EXPECT_EQ(read_u64(eg::player_masks + 24 * slot + 16), ~((1ull << (150 - 128)) | (1ull << 63)));
    }
    EXPECT_EQ(load(rdram, t[5], ent::state), 1u);
    EXPECT_EQ(load(rdram, t[6], ent::state), 0u);
}

TEST_F(EntityVolumes, SettersAndParameters) {
    LevelEntities t = table(3);
    store(rdram, t[1], ent::param_a, 11u);
    store(rdram, t[1], ent::param_b, 22u);
    store(rdram, t[1], ent::sub_kind, uint8_t{4});
    call(game::entity_set_params, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(load(rdram, t[1], ent::param_a), 11u);
    EXPECT_EQ(load(rdram, t[1], ent::sub_kind), 4u);
    EXPECT_EQ(load(rdram, t[1], ent::param_b), 0u);
    call(game::entity_set_params, 0x1001u, 7u, 0x105u);
    EXPECT_EQ(load(rdram, t[1], ent::param_a), 7u);
    EXPECT_EQ(load(rdram, t[1], ent::sub_kind), 5u);
    call(game::entity_set_params, 3u, 9u, 9u);  // past the table: nothing
    EXPECT_EQ(read_u32(t[3] + 0x18), 0u);

    const vaddr out = 0x80740000;
    call(game::entity_set_params_masked, 2u, 0xAu, 9u, 100u, 200u, 300u);
    call(game::entity_get_params, 2u, out, out + 4, out + 8, out + 12);
    EXPECT_EQ(read_u32(out), 0u);
    EXPECT_EQ(read_u32(out + 4), 100u);
    EXPECT_EQ(read_u32(out + 8), 0u);
    EXPECT_EQ(read_u32(out + 12), 300u);
    // The other bits alone: the sub-kind and the second word change, the rest stays.
    call(game::entity_set_params_masked, 2u, 0x5u, 9u, 101u, 201u, 301u);
    call(game::entity_get_params, 2u, out, out + 4, out + 8, out + 12);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(out), read_u32(out + 4), read_u32(out + 8), read_u32(out + 12)}),
              (std::vector<uint32_t>{9, 100, 201, 300}));
    call(game::entity_find_by_position, 2u, 0xFFFFu, 5u, 0x8000u);
    EXPECT_EQ(load(rdram, t[2], ent::pos[0]), -1);
    EXPECT_EQ(load(rdram, t[2], ent::pos[2]), -32768);
}

TEST_F(EntityVolumes, PointQueriesFindTheLowestMatchingEntity) {
    LevelEntities t = table(4);
    for (uint32_t i = 0; i < 4; i++) {
        t.place(i, {0, 0, 0, 50, 0, 0, ent::sphere});
        t.set_kind(i, 3, 11);
    }
    store(rdram, t[0], ent::state, uint8_t{1});
    t.set_kind(1, 2, 11);
    EXPECT_EQ(U32(call(game::entity_find_at_point, 3u, 11u, 1u, 2u, 3u)), t[2]);
    EXPECT_EQ(U32(call(game::entity_find_at_point, 3u, 11u, 60u, 0u, 0u)), 0u);
    EXPECT_EQ(U32(call(game::entity_find_for_object, 11u, 0xFFF0u, 0u, 0u)), 1u);  // x = -16 as s16
    EXPECT_EQ(U32(call(game::entity_find_for_object, 12u, 0u, 0u, 0u)), 0u);
    EXPECT_EQ(U32(call(game::entity_contains_object, t[3], 49u, 0u, 0u)), 1u);
    EXPECT_EQ(U32(call(game::entity_contains_object, t[3], 50u, 0u, 0u)), 0u);
}

TEST_F(EntityVolumes, PlayersAnswerFromMasksOthersByPaddedVolume) {
    LevelEntities t = table(8);
    for (uint32_t i = 0; i < 8; i++) t.place(i, {0, 0, 0, 10, 0, 0, ent::sphere});
    write_u16(character(0) + 0xE4, 5);
    write_u16(character(1) + 0xE4, 5);
    write_u16(character(17) + 0xE4, 5);
    put(0, 100, 0, 0);  // far away, but the mask says inside
    make_player(0);
    write_u64(eg::player_masks, (1ull << 3) | (1ull << 7));
    EXPECT_EQ(U32(call(game::entity_test_for_player, 0u, 3u)), 0u);
    EXPECT_EQ(U32(call(game::entity_test_for_player, 0u, 4u)), 1u);
    EXPECT_EQ(U32(call(game::entity_test_for_player, 0u, 8u)), 1u);  // past the table
    const vaddr ids = 0x80740000;
    write_u32(ids, 7);
    write_u32(ids + 4, 3);
    EXPECT_EQ(S32(call(game::entity_list_test_for_player, 0u, 2u, ids)), 7);
    EXPECT_EQ(S32(call(game::entity_list_test_for_player, 0u, 0u, ids)), -1);
    EXPECT_EQ(S32(call(game::entity_first_player, 7u)), 0);

    // An inactive slot and a slot past 16: the centre 12 away, radius 10 + 5.
    put(1, 12, 0, 0);
    put(17, 12, 0, 0);
    EXPECT_EQ(U32(call(game::entity_test_for_player, 1u, 3u)), 0u);
    EXPECT_EQ(U32(call(game::entity_test_for_player, 17u, 3u)), 0u);
    put(17, 15, 0, 0);
    EXPECT_EQ(U32(call(game::entity_test_for_player, 17u, 3u)), 1u);
    write_u16(eg::active_players, 0);
    EXPECT_EQ(S32(call(game::entity_first_player, 7u)), -1);
}

TEST_F(EntityVolumes, CamerasGatesAndSegments) {
    LevelEntities t = table(3);
    t.place(0, {0, 0, 0, 10, 20, 0, ent::gate});
    t.place(1, {0, 0, 0, 10, 20, 0, ent::upright_cylinder});
    t.place(2, {0, 0, 0, 10, 0, 0, ent::sphere});
    // A camera whose eye crossed the gate during the last frame.
    eye(0, 0, 5, 1, 0, 5, -1);
    EXPECT_EQ(U32(call(game::camera_in_entity, 0u, 0u)), 0u);
    eye(0, 0, 5, 1, 0, 5, 1);
    EXPECT_EQ(U32(call(game::camera_in_entity, 0u, 0u)), 1u);
    EXPECT_EQ(U32(call(game::camera_in_entity, 0u, 3u)), 1u);

    // Plane side: on the plane counts as behind.
    EXPECT_EQ(U32(call(game::entity_plane_side, t[0], game::float_bits(3), game::float_bits(0), game::float_bits(0))), 1u);
    EXPECT_EQ(U32(call(game::entity_plane_side, t[0], game::float_bits(3), game::float_bits(0), game::float_bits(0.5f))), 0u);
    put(4, 0, 0, -2);
    EXPECT_EQ(U32(call(game::char_gate_side, 4u, 0u)), 1u);
    EXPECT_EQ(U32(call(game::char_gate_side, 4u, 1u)), 0u);   // not a gate
    EXPECT_EQ(U32(call(game::camera_gate_side, 0u, 9u)), 1u);  // past the table

    // A segment coming down through the top disc enters at local y = height.
    const vaddr start = 0x80740000, end = start + 12, out = start + 24;
    const float from[3] = {2, 40, 1}, to[3] = {4, 0, 1};
    for (uint32_t a = 0; a < 3; a++) {
        write_f32(start + 4 * a, from[a]);
        write_f32(end + 4 * a, to[a]);
        write_f32(out + 4 * a, -7.0f);
    }
    EXPECT_EQ(U32(call(game::entity_segment_test, t[1], start, end, out)), 1u);
    EXPECT_FLOAT_EQ(read_f32(out + 4), 20.0f);
    EXPECT_NEAR(read_f32(out), 3.0f, 1e-4);
    // A vertical segment never enters; one starting inside gives its start; a
    // sphere or a switched-off
    // cylinder is never entered and leaves out alone.
    write_f32(end, 2);
    EXPECT_EQ(U32(call(game::entity_segment_test, t[1], start, end, out)), 0u);
    write_f32(end, 4);
    write_f32(start + 4, 10);
    EXPECT_EQ(U32(call(game::entity_segment_test, t[1], start, end, out)), 1u);
    EXPECT_NEAR(read_f32(out + 4), 10.0f, 1e-4);
    write_f32(out, -7.0f);
    EXPECT_EQ(U32(call(game::entity_segment_test, t[2], start, end, out)), 0u);
    store(rdram, t[1], ent::state, uint8_t{1});
    EXPECT_EQ(U32(call(game::entity_segment_test, t[1], start, end, out)), 0u);
    EXPECT_EQ(read_f32(out), -7.0f);
}

// A cylinder and a gate turned by both angles, the heading in half degrees
// with its own factors for the cached turn and for the way back. A segment
// along a local line enters where that line meets the radius; one that
// starts inside gives its start back, which only the exact inverse of the
// turn does. The plane side's points each tell one term: the heading's sign,
// the tilt's, and a fraction no truncation may drop.
TEST_F(EntityVolumes, TurnedSegmentsAndPlaneSides) {
    write_f32(eg::tilt_to_radians, degree);
    write_f32(eg::segment_tilt_to_radians, degree);
    write_f32(eg::yaw_to_radians, degree / 2);
    write_f32(eg::segment_yaw_to_radians, degree / 2);
    LevelEntities t = table(2);
    t.place(0, {40, -20, 70, 12, 30, 0, ent::upright_cylinder});
    t.place(1, {-300, 40, 500, 15, 30, 0, ent::gate});
    for (uint32_t i = 0; i < 2; i++) {
        store(rdram, t[i], ent::tilt, 20.0f);
        store(rdram, t[i], ent::yaw, 50.0f);
        call(game::entity_dir_from_angles, t[i]);
    }
    // A point of the cylinder's own frame in world units: the tilt turned
    // back, then the heading, then the base added.
    const auto world = [&](float x, float y, float z) {
        const vaddr e = t[0];
        const double ts = load(rdram, e, ent::tilt_sin), tc = load(rdram, e, ent::tilt_cos);
        const double ys = load(rdram, e, ent::yaw_sin), yc = load(rdram, e, ent::yaw_cos);
        const double z1 = z * tc + y * ts, dy = y * tc - z * ts;
        return std::vector<float>{static_cast<float>(x * yc + z1 * ys + 40), static_cast<float>(dy - 20),
                                  static_cast<float>(z1 * yc - x * ys + 70)};
    };
    const vaddr start = 0x80740000, end = start + 12, out = start + 24;
    const struct {
        const char* name;
        std::vector<float> from, to, entry;
    } segments[] = {
        {"across the axis", world(-30, 10, 2), world(30, 10, 2), world(-std::sqrt(140.0f), 10, 2)},
        {"from inside", world(3, 10, 2), world(30, 25, -4), world(3, 10, 2)},
    };
    for (const auto& s : segments) {
        SCOPED_TRACE(s.name);
        for (uint32_t a = 0; a < 3; a++) {
            write_f32(start + 4 * a, s.from[a]);
            write_f32(end + 4 * a, s.to[a]);
        }
        ASSERT_EQ(U32(call(game::entity_segment_test, t[0], start, end, out)), 1u);
        for (uint32_t a = 0; a < 3; a++) EXPECT_NEAR(read_f32(out + 4 * a), s.entry[a], 2e-3f) << "axis " << a;
    }

    const struct {
        const char* name;
        float dx, dy, dz;
        uint32_t behind;
    } points[] = {
        {"the heading turns it in front", 10, 0, -4, 0},
        {"the tilt turns it behind", 0, 10, 3, 1},
        {"a fraction in front", 0.6f, 0, 0, 0},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(U32(call(game::entity_plane_side, t[1], game::float_bits(-300 + p.dx), game::float_bits(40 + p.dy),
                           game::float_bits(500 + p.dz))),
                  p.behind);
    }
}

TEST_F(EntityVolumes, ScriptChangesAndQueries) {
    static constexpr vaddr block = 0x80741000;
    const auto run = [&](recomp_func_t* dispatcher, uint32_t id, std::vector<uint32_t> args) {
        write_u32(game::script_vm::arg_count, static_cast<uint32_t>(args.size() + 1));
        write_u32(block, id);
        for (size_t k = 0; k < args.size(); k++) write_u32(block + 4 + 4 * static_cast<uint32_t>(k), args[k]);
        return U32(call(dispatcher, id, args[0], block));
    };
    LevelEntities t = table(4);
    t.place(1, {-1, -7, 2, 10, 20, 0, ent::upright_cylinder});
    store(rdram, t[1], ent::yaw, -45.9f);
    store(rdram, t[1], ent::param_b, 5u);
    store(rdram, t[1], ent::param_c, 6u);

    struct Query {
        std::vector<uint32_t> args;
        uint32_t result;
    } queries[] = {
        {{7}, 0},           {{10}, 0xFFFF0002},     {{14}, 0xFFFFFFF9}, {{17, 2}, 5}, {{17, 3}, 6},
        {{17, 4}, 0},       {{18}, 0xFFFFFFD3},     {{8}, 1},           {{9}, 0},     {{19}, 0},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.args[0]);
        EXPECT_EQ(run(game::func_150A04D8, 0x4001, q.args), q.result);
    }
    EXPECT_EQ(run(game::func_150A04D8, 9, {10}), 0u);  // past the table

    // Changes: parameters with -1 keep, param_b cleared; state; broadcasts.
    EXPECT_EQ(run(game::func_150A03B0, 1, {2, 0xFFFFFFFF, 5}), 1u);
    EXPECT_EQ(load(rdram, t[1], ent::sub_kind), 5u);
    EXPECT_EQ(load(rdram, t[1], ent::param_b), 0u);
    EXPECT_EQ(run(game::func_150A03B0, 1, {1}), 1u);
    EXPECT_EQ(run(game::func_150A04D8, 1, {7}), 1u);
    for (uint32_t a : {999u, 0u, 7u}) run(game::func_150A03B0, 2, {5, a});
    const auto broadcasts = neighbours.calls_to(game::fn::broadcast_message4_wrap);
    ASSERT_EQ(broadcasts.size(), 3u);
    EXPECT_EQ(broadcasts[0].u32("command"), 2u);
    EXPECT_EQ(broadcasts[1].u32("command"), 1u);
    EXPECT_EQ(broadcasts[2].u32("command"), 0u);
    EXPECT_EQ(broadcasts[0].u32("entity"), t[2]);
    EXPECT_EQ(run(game::func_150A03B0, 2, {6}), 0u);  // out of range: nothing

    // Moving and the masked setter take their words from the block in order.
    EXPECT_EQ(run(game::func_150A03B0, 0x4002, {3, 0x10011, 0x22, 0xFFFFFFCC}), 0u);
    EXPECT_EQ(load(rdram, t[2], ent::pos[0]), 0x11);
    EXPECT_EQ(load(rdram, t[2], ent::pos[1]), 0x22);
    EXPECT_EQ(load(rdram, t[2], ent::pos[2]), -0x34);
    EXPECT_EQ(run(game::func_150A03B0, 2, {4, 0x1000F, 0x107, 71, 72, 73}), 0u);
    EXPECT_EQ(load(rdram, t[2], ent::sub_kind), 7u);
    EXPECT_EQ(load(rdram, t[2], ent::param_a), 71u);
    EXPECT_EQ(load(rdram, t[2], ent::param_b), 72u);
    EXPECT_EQ(load(rdram, t[2], ent::param_c), 73u);
    run(game::func_150A03B0, 4, {3, 9, 9, 9});  // past the table: ignored
    run(game::func_150A03B0, 4, {4, 0xF, 9, 9, 9, 9});
    EXPECT_EQ(read_u32(t[3] + 4 * 13), 0u);  // the word after the table

    // Actors: a character by placement index, a camera by number.
    t.place(3, {0, 0, 0, 10, 20, 0, ent::upright_cylinder});
    put(2, 0, 5, 0);
    write_u32(character(2), 77);  // its class word
    write_u8(character(2) + 0x13F, 4);
    write_u8(character(2) + 0x3B, 3);
    neighbours.fake(game::fn::char_by_placement_index, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 4 ? 0x800CC2D0 + 812 * 2 : 0; });
    EXPECT_EQ(run(game::func_150A04D8, 3, {6, 0x2004}), 1u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {6, 0x2005}), 0u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {6, 0x5004}), 0u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {11, 77}), 0x2004u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {12, 77}), 3u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {11, 78}), 0u);
    eye(0, 0, 5, 0, 0, 5, 0);
    EXPECT_EQ(run(game::func_150A04D8, 3, {6, 0x9000}), 1u);

    // Operation 16: any camera of the players inside, unconditioned with only
    // the operation; with a second entity named, the camera must be in it too.
    write_u8(0x8008FD90, 1);
    write_u32(character(0) + 0x31C, 0x80742000);
    write_u8(0x80742000 + 0x78, 3);
    EXPECT_EQ(run(game::func_150A04D8, 3, {16}), 1u);
    EXPECT_EQ(run(game::func_150A04D8, 3, {16, 0x4000, 1}), 0u);  // weapon kind 3
    write_u8(0x80742000 + 0x78, 0);
    EXPECT_EQ(run(game::func_150A04D8, 3, {16, 0x4000, 1}), 0u);   // entity 0 is empty
    EXPECT_EQ(run(game::func_150A04D8, 3, {16, 0x4003, 1}), 1u);
    eye(0, 100, 5, 0, 100, 5, 0);
    EXPECT_EQ(run(game::func_150A04D8, 3, {16}), 0u);
}

// The queries answer through the tests of players, cameras and gates, and
// the gate sides through the plane side: replacements of them decide.
TEST_F(EntityVolumes, QueriesAskTheirTestRoutines) {
    namespace fn = game::fn;
    static constexpr vaddr block = 0x80741000;
    const auto run = [&](std::vector<uint32_t> args) {
        write_u32(game::script_vm::arg_count, static_cast<uint32_t>(args.size() + 1));
        for (size_t k = 0; k < args.size(); k++) write_u32(block + 4 + 4 * static_cast<uint32_t>(k), args[k]);
        return U32(call(game::func_150A04D8, 0x4003u, args[0], block));
    };
    LevelEntities t = table(4);
    write_u32(character(2), 77);  // its class word
    write_u8(character(2) + 0x13F, 4);
    neighbours.fake(fn::char_by_placement_index, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 4 ? 0x800CC2D0 + 812 * 2 : 0; });
    neighbours.fake(fn::entity_test_for_player, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(fn::entity_test_for_player).u32("slot") == 2 ? 0 : 1;
    });
    // Camera 0 is inside entities 1 and 3, camera 1 nowhere.
    neighbours.fake(fn::camera_in_entity, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall asked = neighbours.last(fn::camera_in_entity);
        c->r2 = asked.u32("camera") == 0 && (asked.u32("id") == 1 || asked.u32("id") == 3) ? 0 : 1;
    });
    neighbours.fake(fn::char_gate_side, 7);
    neighbours.fake(fn::camera_gate_side, 9);
    neighbours.fake(fn::entity_first_player, -1);
    using Words = std::vector<std::vector<uint32_t>>;
    const auto asked = [this](const auto& routine, std::initializer_list<std::string_view> names) {
        Words seen;
        for (const test::DeclaredCall& c : neighbours.calls_to(routine)) seen.push_back(c.words(names));
        return seen;
    };
    const struct {
        std::vector<uint32_t> args;
        uint32_t result;
        Words players, cameras, first, char_gates, camera_gates;
    } rows[] = {
        {{6, 0x2004}, 1, {{2, 3}}, {}, {}, {}, {}},
        {{6, 0x9001}, 0, {}, {{1, 3}}, {}, {}, {}},
        {{11, 77}, 0x2004, {{0, 3}, {2, 3}}, {}, {}, {}, {}},
        {{13, 0x2004}, 7, {}, {}, {}, {{2, 3}}, {}},
        {{13, 0x9001}, 9, {}, {}, {}, {}, {{1, 3}}},
        {{15}, 0, {}, {}, {{3}}, {}, {}},
        {{16, 0x4001, 1}, 1, {}, {{0, 3}, {0, 1}}, {{3}}, {}, {}},
    };
    write_u32(character(0), 77);
    write_u8(0x8008FD90, 1);
    write_u32(character(0) + 0x31C, 0x80742000);  // a player state without weapon kind 3
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0]);
        neighbours.clear_calls();
        EXPECT_EQ(run(row.args), row.result);
        EXPECT_EQ(asked(fn::entity_test_for_player, {"slot", "id"}), row.players);
        EXPECT_EQ(asked(fn::camera_in_entity, {"camera", "id"}), row.cameras);
        EXPECT_EQ(asked(fn::entity_first_player, {"id"}), row.first);
        EXPECT_EQ(asked(fn::char_gate_side, {"slot", "id"}), row.char_gates);
        EXPECT_EQ(asked(fn::camera_gate_side, {"camera", "id"}), row.camera_gates);
    }

    // The gate sides hand the gate and the point to the plane side.
    t.place(3, {0, 0, 0, 10, 20, 0, ent::gate});
    put(2, 1.5f, 2.5f, 3.5f);
    eye(1, 4.5f, 5.5f, 6.5f, 0, 0, 0);
    neighbours.fake(fn::entity_plane_side, 1);
    EXPECT_EQ(U32(call(game::char_gate_side, 2u, 0x4003u)), 1u);
    EXPECT_EQ(U32(call(game::camera_gate_side, 1u, 0x4003u)), 1u);
    const auto planes = neighbours.calls_to(fn::entity_plane_side);
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(planes[0].address("entity"), t[3]);
    EXPECT_EQ((std::vector<float>{planes[0].f32("x"), planes[0].f32("y"), planes[0].f32("z")}),
              (std::vector<float>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ((std::vector<float>{planes[1].f32("x"), planes[1].f32("y"), planes[1].f32("z")}),
              (std::vector<float>{4.5f, 5.5f, 6.5f}));
}

} // namespace entity_volumes_test
