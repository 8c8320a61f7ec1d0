// The muzzle point with and without a skeleton, the player's shot ray over
// recording aim and cast routines, and the ray test against character
// records over the real sphere test.
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/debris_effects/shot_rays.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/player_state.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/player/context_actions.h"
#include "support/game_fixture.h"

namespace shot_rays_tests {

using game::bits_float;
using game::float_bits;
using game::Vec3;
using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace sd = game::shot_ray_data;

constexpr vaddr records = game::character_data::character_records;

// Turns a vector into a list, so that one exact comparison covers the three components and a
// failure prints them together.
std::vector<float> v3(const Vec3& v) { return {v.x, v.y, v.z}; }

// Sets up a character at (100, 10, -20) in record 1, without joints unless a test stores them. The
// fakes give recognisable vectors, so a result shows which routine it came through.
class MuzzleTest : public test::GameFixture {
protected:
    static constexpr vaddr c = records + 1 * cr::size, state = 0x80610000, joints = 0x80620000;
    static constexpr vaddr muzzle = 0x80600000, aim = 0x80600010, aim_long = 0x80600020, third = 0x80600030,
                           offset = 0x80600040;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The up and tilted outputs are optional, with a zero address meaning not wanted. Their
        // fixed values let a test check that each lands in the right caller's vector.
        neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::aim_offset_ahead);
            game::write_vec3(r, received.address("out"), aim_vector);
            if (received.address("up") != 0) game::write_vec3(r, received.address("up"), {0, 0, 1000});
            if (received.address("tilted") != 0) game::write_vec3(r, received.address("tilted"), {0, 1, 0});
        });
        // Offsets and outputs are arrays of addresses, not of vectors, hence the double read.
        // Adding 1000 to x marks a point as having gone through this routine.
        neighbours.fake(game::fn::joint_points_to_world, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_points_to_world);
            const uint32_t n = received.u32("count");
            for (uint32_t i = 0; i < n; i++) {
                const Vec3 o = game::read_vec3(r, game::read_u32(r, received.address("offsets") + 4 * i));
                game::write_vec3(r, game::read_u32(r, received.address("outputs") + 4 * i), {o.x + 1000, o.y, o.z});
            }
        });
        game::write_vec3(rdram, c + cr::pos, {100.0f, 10.0f, -20.0f});
        game::write_vec3(rdram, offset, {3, 4, 5});
        write_f32(sd::fallback_threshold, 0.01f);
        write_f32(sd::third_aim_pitch, 12.5f);
    }

    // Passes a real address for each output, so the optional vectors are asked for as well.
    Vec3 muzzle_for(uint32_t joint) {
        call(game::char_muzzle_point, c, muzzle, aim, aim_long, third, offset, joint);
        return game::read_vec3(rdram, muzzle);
    }

    Vec3 aim_vector{0, 0, 1};
};

TEST_F(MuzzleTest, WithoutJointsBesideTheBodyTurnedByTheAim) {
    struct Case {
        const char* name;
        Vec3 aim;
        Vec3 muzzle;
    };
    // The fallback point is 49 above the position and 34 to the side, along (-x, z) of the aim
    // scaled to length one. An aim close to vertical uses (0, 1) instead, giving z = -20 + 34 =
    // 14. In the second row the horizontal length is about 0.014, above the threshold of 0.01, yet
    // the squares add up to only 0.0002; comparing the plain length would fail that row.
    const Case cases[] = {
        {"vertical aim", {0.0f, -1.0f, 0.0f}, {100.0f, 59.0f, 14.0f}},
        {"just under the threshold", {0.01f, 1.0f, -0.01f}, {100.0f, 59.0f, 14.0f}},
        {"along +x", {2.0f, 0.0f, 0.0f}, {66.0f, 59.0f, -20.0f}},
        {"along -z", {0.0f, 0.5f, -3.0f}, {100.0f, 59.0f, -54.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        aim_vector = k.aim;
        EXPECT_EQ(v3(muzzle_for(2)), v3(k.muzzle));
    }
    // An aim with x, y and z all off zero: (u, v) is (-x, z) over the root
    // of x squared plus z squared, 5 here; a sum of magnitudes (7), the
    // larger one (4) or the length with y (the root of 74) move the point.
    aim_vector = {3.0f, 7.0f, -4.0f};
    const Vec3 turned = muzzle_for(2);
    // 3 / 5 and 4 / 5 have no exact float form, so these two are compared with a tolerance; the
    // expected point is about (79.6, 59, -47.2).
    EXPECT_NEAR(turned.x, 100.0f - 34.0f * 0.6f, 1e-4f);
    EXPECT_EQ(turned.y, 59.0f);
    EXPECT_NEAR(turned.z, -20.0f - 34.0f * 0.8f, 1e-4f);
    // While the character's joints pointer is zero, the joint routine must not be reached at all.
    EXPECT_EQ(neighbours.count(game::fn::joint_points_to_world), 0u);
    const auto aims = neighbours.calls_to(game::fn::aim_offset_ahead);
    ASSERT_FALSE(aims.empty());
    EXPECT_EQ(aims[0].f32("extra_pitch"), 12.5f) << "the third vector's extra pitch";
    EXPECT_EQ(v3(game::read_vec3(rdram, aim_long)), (std::vector<float>{0, 0, 1000})) << "the long aim";
    EXPECT_EQ(v3(game::read_vec3(rdram, third)), (std::vector<float>{0, 1, 0})) << "the tilted third vector";
}

TEST_F(MuzzleTest, WithJointsTheOffsetGoesThroughTheHandsJoint) {
    // A joints pointer that is not zero is what switches from the fallback to the skeleton.
    game::store(rdram, c, cr::joints, joints);
    EXPECT_EQ(v3(muzzle_for(0x103)), (std::vector<float>{1003, 4, 5}));
    const auto calls = neighbours.calls_to(game::fn::joint_points_to_world);
    ASSERT_EQ(calls.size(), 1u);
    // Joint matrices are 64 bytes apart, so 0x103 must select matrix 3 and not matrix 259.
    EXPECT_EQ(calls[0].address("matrix"), joints + 3 * 64) << "the joint is the low byte";
    EXPECT_EQ(calls[0].u32("count"), 1u);
}

// Adds a player state, the tables for hand 1 and a recording ray cast. Joints stay unset, so the
// ray starts from the fallback muzzle, which for an aim along +z is (100, 59, 14).
class WeaponRayTest : public MuzzleTest {
protected:
    static constexpr vaddr hand_offset = 0x80600080, joint_byte = 0x80600090;
    static constexpr vaddr aim_start = 0x806000A0, aim_dir = 0x806000B0;

    void SetUp() override {
        MuzzleTest::SetUp();
        game::store(rdram, c, cr::player_state, state);
        // Both tables hold 4-byte addresses indexed by hand, so + 4 is the entry for hand 1. The
        // joint entry points to a byte rather than holding the joint number itself.
        write_u32(sd::hand_offsets + 4, hand_offset);
        write_u32(sd::hand_joints + 4, joint_byte);
        game::write_vec3(rdram, hand_offset, {0, 0, 0});
        write_u8(joint_byte, 0);
        write_f32(sd::shot_length, 500.0f);
        write_f32(sd::ray_range_factor, 1.5f);
        aim_vector = {0, 0, 1};
        // Zero in both address words is how this routine reports that there is no aim line, and
        // the ray must then follow the gun.
        neighbours.fake(game::fn::aim_line_plane_point, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::aim_line_plane_point);
            const vaddr start_at = received.address("point_address"), dir_at = received.address("direction_address");
            game::write_u32(r, start_at, aiming ? aim_start : 0);
            game::write_u32(r, dir_at, aiming ? aim_dir : 0);
        });
        neighbours.fake(game::fn::ray_cast_world_chars);
        neighbours.fake(game::fn::player_target_state);
        // The aim line starts 100 units beyond the muzzle in z and runs along +x, so the shot's
        // end and the gun's own direction clearly differ.
        game::write_vec3(rdram, aim_start, {100.0f, 59.0f, 114.0f});
        game::write_vec3(rdram, aim_dir, {1.0f, 0.0f, 0.0f});
    }

    bool aiming = false;
};

TEST_F(WeaponRayTest, CastsFromTheMuzzleTowardsTheShotsEnd) {
    struct Case {
        const char* name;
        bool aiming;
        Vec3 end, direction;
        float reach;
    };
    // The fallback muzzle is (100, 59, 14) with an aim along +z.
    const Case cases[] = {
        {"not aiming: along the gun", false, {100, 59, 514}, {0, 0, 1}, 750.0f},
        {"aiming: towards the aim line's end", true, {600, 59, 114}, {500.0f / 509.901951f, 0, 100.0f / 509.901951f},
         509.901951f * 1.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        aiming = k.aiming;
        // Calls add up over the rows, and the checks below expect exactly one cast and one target
        // update for this row.
        neighbours.clear_calls();
        write_u8(state + sd::shot_ray_cast, 0);
        // The 1 in the low byte selects the hand; the 0x100 above it must be ignored.
        call(game::player_weapon_ray, c, 0x101u);
        EXPECT_EQ(read_u8(state + sd::shot_ray_cast), 1);
        // The end point is stored 8 bytes into the same block whose address is given to the cast
        // as its hit output.
        EXPECT_EQ(v3(game::read_vec3(rdram, state + sd::shot_ray + 8)), v3(k.end));
        const auto casts = neighbours.calls_to(game::fn::ray_cast_world_chars);
        ASSERT_EQ(casts.size(), 1u);
        EXPECT_EQ(casts[0].address("caster"), c);
        EXPECT_EQ(std::vector<float>({casts[0].f32("x"), casts[0].f32("y"), casts[0].f32("z")}),
                  (std::vector<float>{100, 59, 14}));
        const float direction[] = {casts[0].f32("dx"), casts[0].f32("dy"), casts[0].f32("dz")};
        for (int i = 0; i < 3; i++) EXPECT_NEAR(direction[i], v3(k.direction)[i], 1e-6f);
        EXPECT_EQ(casts[0].address("hit"), state + sd::shot_ray);
        EXPECT_NEAR(casts[0].f32("range"), k.reach, 1e-2f);
        EXPECT_EQ(test::declared_words(casts[0], 9, 15), (std::vector<uint32_t>{0, 0, 0, 0xFFFFFFFF, 0, 0}));
        EXPECT_EQ(neighbours.count(game::fn::player_target_state), 1u);
    }
}

// With no length there is no direction to scale to one, so the cast is skipped. The end, here the
// muzzle itself, the cast flag and the target update must still happen.
TEST_F(WeaponRayTest, ZeroLengthShotCastsNothingButKeepsItsEnd) {
    write_f32(sd::shot_length, 0.0f);
    call(game::player_weapon_ray, c, 1u);
    EXPECT_EQ(neighbours.count(game::fn::ray_cast_world_chars), 0u);
    EXPECT_EQ(v3(game::read_vec3(rdram, state + sd::shot_ray + 8)), (std::vector<float>{100, 59, 14}));
    EXPECT_EQ(read_u8(state + sd::shot_ray_cast), 1);
    EXPECT_EQ(neighbours.count(game::fn::player_target_state), 1u);
}

TEST_F(WeaponRayTest, NoPlayerStateOrAThirdHandDoesNothing) {
    // The player state is still set for this call, so it is the hand number 2 that stops it. The
    // second call has a valid hand and lacks the state instead.
    call(game::player_weapon_ray, c, 2u);
    game::store(rdram, c, cr::player_state, 0u);
    call(game::player_weapon_ray, c, 0u);
    EXPECT_TRUE(neighbours.calls().empty());
}

// Fills the character records so that each of the first slots fails for one reason of its own, and
// some later ones probe the limits of the sphere test.
class RayCharHitTest : public test::GameFixture {
protected:
    static constexpr vaddr origin = 0x80600000, direction = 0x80600010, filter_fake = 0x15FF0000;
    static constexpr uint32_t shooter_slot = 1;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // Returning 0 refuses a character, which this filter does only for slot 5. The third
        // argument is kept to show that the caller's last word reaches the filter unchanged.
        neighbours.fake(filter_fake, [this](uint8_t* r, recomp_context* x) {
            filter_words.push_back(game::arg_word(r, x, 2));
            x->r2 = U32(x->r4) == records + 5 * cr::size ? 0 : 1;
        });
        // Filters are found by number in a table of 4-byte addresses, and this one is number 2.
        write_u32(sd::ray_filters + 4 * 2, filter_fake);
        game::write_vec3(rdram, origin, {0, 0, 0});
        game::write_vec3(rdram, direction, {1, 0, 0});
        // Everyone stands on the ray's line unless moved.
        for (uint32_t i = 0; i < game::character_data::slot_count; i++) place(i, {100.0f + 50.0f * i, 0, 0});
        game::store(rdram, records + 0 * cr::size, cr::class_word, 0u);               // empty
        game::store(rdram, records + 2 * cr::size, cr::sub_kind, sd::ray_excluded_kind);
        game::store(rdram, records + 3 * cr::size, cr::type, cr::no_type);
        game::store(rdram, records + 4 * cr::size, cr::flags, 0u);                    // not hittable
        place(7, {-300.0f, 0, 0});                                                    // behind the origin
        // The radius is 2 x 10 = 20 and the centre is just 5 away, so the ray starts inside the
        // sphere. That counts as a hit.
        place(8, {5.0f, 0, 0});                                                       // the origin inside it
        place(9, {400.0f, 500.0f, 0});                                                // above the line
        // The sphere's radius is twice the larger half-size (12 here, so 24)
        // and its centre is raised by the centre height.
        place(10, {600.0f, 22.0f, 0});  // within 24, outside 2 x 10 and 12
        game::store(rdram, records + 10 * cr::size, cr::bounds_b_height, 12);
        place(11, {650.0f, -40.0f, 0});  // on the line once raised by 40
        game::store(rdram, records + 11 * cr::size, cr::bounds_b_centre, 40);
        place(12, {700.0f, 30.0f, 0});  // outside 24, inside 2 x (10 + 12)
        game::store(rdram, records + 12 * cr::size, cr::bounds_b_height, 12);
    }

    // Writes a record that passes the checks for class, type and flags. Its half-sizes of 10 and 5
    // give a sphere of radius 20 around the position.
    void place(uint32_t slot, Vec3 p) {
        const vaddr r = records + slot * cr::size;
        game::store(rdram, r, cr::class_word, 2u);
        game::store(rdram, r, cr::type, 7);
        game::store(rdram, r, cr::flags, sd::ray_hittable);
        game::write_vec3(rdram, r + cr::pos, p);
        game::store(rdram, r, cr::bounds_b_radius, 10);
        game::store(rdram, r, cr::bounds_b_height, 5);
        game::store(rdram, r, cr::bounds_b_centre, 0);
    }

    // The filter is a signed low byte. Number 2 is sent as 0xA02, so the bits above the byte must
    // be ignored, while -1 is all ones already and means no filter.
    uint32_t test(int8_t filter) {
        return U32(call(game::ray_char_hit_test, origin, direction, records + shooter_slot * cr::size,
                        U32(static_cast<int32_t>(filter)) | 0xA00u, 0x77u));
    }

    std::vector<uint32_t> filter_words;
};

TEST_F(RayCharHitTest, SkipsWhatMayNotBeHitAndReportsTheRest) {
    struct Case {
        const char* name;
        int8_t filter;
        uint32_t room;
        std::vector<uint32_t> reported;
    };
    std::vector<uint32_t> everyone;
    // Slots 0 to 4 are left out as empty, the shooter, the excluded kind, untyped and not
    // hittable. Slots 7, 9 and 12 are out because the ray misses them.
    for (uint32_t i = 5; i < 25; i++)
        if (i != 7 && i != 9 && i != 12) everyone.push_back(i);
    std::vector<uint32_t> filtered = everyone;
    filtered.erase(filtered.begin());  // slot 5
    std::vector<uint32_t> room35 = everyone;
    // In this room a record without a type is tested too, and slot 3 stands on the line at x =
    // 250.
    room35.insert(room35.begin(), 3);
    const Case cases[] = {
        {"no filter", -1, 0, everyone},
        {"filter 2 refuses slot 5", 2, 0, filtered},
        {"room 35 tests untyped records", -1, sd::untyped_room, room35},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u32(sd::current_room, k.room);
        // The mask works in reverse: it starts with all bits set, and a hit clears the bit of its
        // slot.
        uint32_t expected = 0xFFFFFFFFu;
        for (uint32_t i : k.reported) expected &= ~(1u << i);
        EXPECT_EQ(test(k.filter), expected);
    }
    // Without this check the loop below would pass even if the filter had never run.
    EXPECT_FALSE(filter_words.empty());
    for (uint32_t w : filter_words) EXPECT_EQ(w, 0x77u);
}

TEST_F(RayCharHitTest, TheShooterAndTheScratchRecordAreNeverReported) {
    const uint32_t mask = test(-1);
    // The shooter stands on the line at x = 150 and is hittable, so its bit stays set only because
    // it is the one shooting.
    EXPECT_NE(mask & (1u << shooter_slot), 0u);
    // Bits 25 to 31 must stay set, which is what 0x7F says after the shift.
    EXPECT_EQ(mask >> 25, 0x7Fu);
}

class WeaponWrapTest : public MuzzleTest {};

TEST_F(WeaponWrapTest, JointPointOrAPointAboveTheCharacter) {
    // Writes the matrix's distance from the start of the joints as x, so the point itself tells
    // which joint was used.
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
        game::write_vec3(r, received.address("out"), {float(received.address("matrix") - joints), 0, 0});
    });
    // The joints are still unset here, so the result is the position raised by the last argument,
    // and the joint and offset have no effect.
    call(game::joint_world_pos_wrap, c, muzzle, offset, 0x105u, float_bits(75.0f));
    EXPECT_EQ(v3(game::read_vec3(rdram, muzzle)), (std::vector<float>{100, 10 + 75, -20})) << "no skeleton";
    game::store(rdram, c, cr::joints, joints);
    call(game::joint_world_pos_wrap, c, muzzle, offset, 0x105u, float_bits(75.0f));
    // The low byte of 0x105 picks joint 5, whose matrix begins 320 bytes in.
    EXPECT_EQ(v3(game::read_vec3(rdram, muzzle)), (std::vector<float>{5 * 64, 0, 0}));
    EXPECT_EQ(neighbours.calls_to(game::fn::joint_point_to_world)[0].address("offset"), offset);
}

TEST_F(WeaponWrapTest, AreaAttackAtTheMidpointWithThePlayersAttackId) {
    struct Case {
        const char* name;
        bool player;
        int16_t base;
        uint32_t id;
    };
    // The id is the heading of 0x1234 less the player's aim_turn: minus 0x34 it is 0x1200, and
    // minus 0x1235 it is -1, kept as 0xFFFF. Without a player state the heading is used as it is.
    const Case cases[] = {{"no player state", false, 0, 0x1234}, {"minus the base", true, 0x34, 0x1200},
                          {"kept to 16 bits", true, 0x1235, 0xFFFF}};
    game::store(rdram, c, cr::heading, 0x1234);
    game::write_vec3(rdram, muzzle, {0, 10, 20});
    game::write_vec3(rdram, aim, {4, -10, 21});
    std::vector<std::vector<uint32_t>> attacks;
    neighbours.fake(game::fn::area_attack_at, [&](uint8_t* r, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(game::fn::area_attack_at);
        // Floats are stored as their bits, so that a whole call fits in one list of words and is
        // compared exactly.
        attacks.push_back({float_bits(received.f32("x")), float_bits(received.f32("y")),
                           game::float_bits(received.f32("z")), received.u32("number"), received.u32("launcher"),
                           received.u32("heading"), received.u32("link"), received.address("source")});
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        attacks.clear();
        game::store(rdram, c, cr::player_state, k.player ? state : 0u);
        game::store(rdram, state, ps::aim_turn, k.base);
        call(game::area_attack_wrap, c, muzzle, aim, 9u);
        ASSERT_EQ(attacks.size(), 1u);
        // The midpoint of (0, 10, 20) and (4, -10, 21) is (2, 0, 20.5). The launcher is 1 because
        // the character sits in record 1, and the two closing zeros are the link and a missing
        // reference point.
        EXPECT_EQ(attacks[0], (std::vector<uint32_t>{float_bits(2.0f), float_bits(0.0f), float_bits(20.5f), 9, 1,
                                                     k.id, 0, 0}));
    }
}

} // namespace shot_rays_tests
