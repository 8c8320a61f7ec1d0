// Weapon helpers over recording attack, size, angle and light routines and
// the real vector routines: facings and reference points of area attacks,
// where the aim line meets a plane and when it is not asked, the shot
// counter, and the muzzle light's draws and arguments.
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/player_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/hud/angles.h"
#include "game/lights/light_controllers.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace {

using game::float_bits;
using game::Vec3;
using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace sd = game::shot_helper_data;

// The fakes set up here stand in for the routines the weapon helpers call. A test puts the wanted
// results in angle and height, makes the call, then reads what the fakes stored in attacks and
// atan_arguments.
class ShotHelperTest : public test::GameFixture {
protected:
    // The record's index matters: the tests expect an attack launched by this address to carry
    // slot 3.
    static constexpr vaddr attacker = game::character_data::character_records + 3 * cr::size;
    static constexpr vaddr target = game::character_data::character_records + 5 * cr::size;
    static constexpr vaddr point = 0x80600000, direction = 0x80600010, state = 0x80601000;

    // One area_attack_at call as the attack saw it.
    struct Attack {
        Vec3 at;
        // A reference_address of zero means the call passed no reference point, and reference is
        // then left at zeros.
        uint32_t kind, slot, facing, byte, reference_address;
        Vec3 reference;
    };

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // RandomDraws takes the fixture's neighbours, so it is held in an optional and built here
        // rather than with the class.
        draws.emplace(neighbours);
        // The reference vector is copied during the call, because the helper may pass the address
        // of a temporary that no longer holds the point once it returns.
        neighbours.fake(game::fn::area_attack_at, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::area_attack_at);
            const vaddr ref = received.address("source");
            attacks.push_back({{received.f32("x"), received.f32("y"), received.f32("z")},
                               received.u32("number"),
                               received.u32("launcher"),
                               received.u32("heading"),
                               received.u32("link"),
                               ref,
                               ref != 0 ? game::read_vec3(r, ref) : Vec3{}});
        });
        // The result goes into f0, where the calling convention returns a float. The arguments are
        // kept in the order y, x, so a swap of the two shows up.
        neighbours.fake(game::fn::atan2f_positive, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::atan2f_positive);
            atan_arguments = {received.f32("y"), received.f32("x")};
            c->f0.fl = angle;
        });
        // The height comes back through a pointer as 16 bits, so a negative value such as -3 is
        // stored as 0xFFFD.
        neighbours.fake(game::fn::func_1507C3E0, [this](uint8_t* r, recomp_context* c) {
            game::write_u16(r, neighbours.last(game::fn::func_1507C3E0).address("height"),
                            static_cast<uint16_t>(height));
        });
        game::write_vec3(rdram, point, {10.0f, 20.0f, 30.0f});
        // With both factors at 2, an angle of 8192 adds 0x4000 to the facing, a quarter of the
        // 16-bit circle.
        write_f32(sd::pair_facing_factor, 2.0f);
        write_f32(sd::single_facing_factor, 2.0f);
    }

    // The 7 and 9 are the kinds expected on the first and second attack. 0xDEAD must turn up in
    // none of the checked fields, and 0x1FF is wider than a byte to show that just 0xFF gets
    // through.
    void pair(vaddr dir, vaddr other) {
        call(game::area_attack_pair, point, dir, attacker, other, 0xDEADu, 7u, 9u, 0x1FFu);
    }

    float angle = 0.0f;
    int16_t height = 0;
    std::pair<float, float> atan_arguments;
    std::vector<Attack> attacks;
    std::optional<test::RandomDraws> draws;
};

TEST_F(ShotHelperTest, PairFacingAndReferencePoint) {
    struct Case {
        const char* name;
        Vec3 d;
        bool with_direction, with_target;
        float angle;
        int16_t height;
        uint32_t facing;
        Vec3 reference;
    };
    // With a direction the facing is 0xC001 plus twice the angle, kept to 16 bits: 0xC001 + 0x4000
    // gives 0x0001. The reference then lies 90 units back against the direction, as in 30 - 90 =
    // -60. With only a target it is raised by half the height, rounded down: 181 gives 90, and -3
    // gives -2, hence 18. Rows with a direction must stay ahead of target-only rows, since the
    // recorded calls are not cleared between rows.
    const Case cases[] = {
        {"nothing", {}, false, false, 0.0f, 0, 0, {10, 20, 30}},
        {"along z", {0, 0, 1}, true, false, 0.0f, 0, 0xC001, {10, 20, -60}},
        {"a quarter turn", {1, 0, 0}, true, true, 8192.0f, 0, 0x0001, {-80, 20, 30}},
        {"target's middle", {}, false, true, 0.0f, 181, 0, {10, 110, 30}},
        {"negative height", {}, false, true, 0.0f, -3, 0, {10, 18, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attacks.clear();
        // The vector is written even for rows that pass no direction; it is the zero address that
        // tells the helper there is none.
        game::write_vec3(rdram, direction, c.d);
        angle = c.angle;
        height = c.height;
        pair(c.with_direction ? direction : 0, c.with_target ? target : 0);
        ASSERT_EQ(attacks.size(), 2u);
        for (size_t i = 0; i < 2; i++) {
            const Attack& a = attacks[i];
            EXPECT_EQ(a.kind, i == 0 ? 7u : 9u);
            EXPECT_EQ(a.slot, 3u);
            EXPECT_EQ(a.facing, c.facing);
            EXPECT_EQ(a.byte, 0xFFu);
            EXPECT_EQ(a.at.x, 10.0f);
            EXPECT_EQ(a.at.z, 30.0f);
            // Both attacks of a pair must be given the same reference address, not merely equal
            // points.
            EXPECT_EQ(a.reference_address, attacks[0].reference_address);
            EXPECT_EQ(a.reference.x, c.reference.x);
            EXPECT_EQ(a.reference.y, c.reference.y);
            EXPECT_EQ(a.reference.z, c.reference.z);
        }
        if (c.with_direction) {
            // Passing x as the first argument and z as the second makes angle 0 lie along +z.
            EXPECT_EQ(atan_arguments, std::make_pair(c.d.x, c.d.z));
            EXPECT_EQ(neighbours.count(game::fn::func_1507C3E0), 0u) << "a direction wins over the target";
        }
    }
}

TEST_F(ShotHelperTest, FacingAttackIgnoresItsFourthArgument) {
    angle = 4096.0f;
    game::write_vec3(rdram, direction, {1, 0, 1});
    // Two very different values in the fourth argument must lead to identical attacks.
    for (uint32_t unread : {0u, 0x12345678u}) call(game::area_attack_facing, point, direction, attacker, unread, 4u);
    ASSERT_EQ(attacks.size(), 2u);
    for (const Attack& a : attacks) {
        EXPECT_EQ(a.kind, 4u);
        EXPECT_EQ(a.slot, 3u);
        // 0xC001 plus twice 4096 (0x2000) is 0xE001, the same rule as for the pair.
        EXPECT_EQ(a.facing, 0xE001u);
        EXPECT_EQ(a.byte, 0u);
        EXPECT_EQ(a.reference_address, 0u);
        EXPECT_EQ(a.at.y, 20.0f);
    }
}

// Puts a player in record 0 with an eye point, an aim direction and a level plane chosen so that
// the meeting points come out as whole numbers.
class AimLineTest : public ShotHelperTest {
protected:
    static constexpr vaddr character = game::character_data::character_records;
    static constexpr vaddr a = 0x80602000, u = 0x80602010, v = 0x80602020, w = 0x80602030, plane = 0x80602040;
    static constexpr vaddr out_point = 0x80602050, out_direction = 0x80602060, addresses = 0x80602070;

    void SetUp() override {
        ShotHelperTest::SetUp();
        game::store(rdram, character, cr::joints, 0x80700000u);
        game::store(rdram, character, cr::player_state, state);
        game::write_vec3(rdram, state + ps::aim_eye, {1, 2, 3});
        game::write_vec3(rdram, state + ps::aim_direction, {0, -2, 1});
        // (u x v) x w = (0, 0, 1) x (1, 0, 0) = (0, 1, 0): a level plane.
        game::write_vec3(rdram, a, {5, -4, 7});
        game::write_vec3(rdram, u, {1, 0, 0});
        game::write_vec3(rdram, v, {0, 1, 0});
        game::write_vec3(rdram, w, {1, 0, 0});
        game::write_vec3(rdram, plane, {0, 0, 0});
    }

    // The two address words start with different junk, so a test can tell a written zero or
    // address from a word left alone.
    void aim(vaddr plane_point) {
        write_u32(addresses, 0xAAAAAAAA);
        write_u32(addresses + 4, 0xBBBBBBBB);
        call(game::aim_line_plane_point, character, a, u, v, w, out_point, out_direction, addresses, addresses + 4,
             plane_point);
    }
};

TEST_F(AimLineTest, MeetsThePlaneThroughThePlanePointOrA) {
    game::store(rdram, state, ps::aim_look, 2);
    // A zero plane point makes the plane pass through a, at y = -4. From the eye (1, 2, 3) along
    // (0, -2, 1) the line gets there after 3 steps, at (1, -4, 6).
    aim(0);
    EXPECT_EQ(read_u32(addresses), out_point);
    EXPECT_EQ(read_u32(addresses + 4), out_direction);
    const Vec3 through_a = game::read_vec3(rdram, out_point);
    EXPECT_EQ(std::vector<float>({through_a.x, through_a.y, through_a.z}), (std::vector<float>{1, -4, 6}));
    // The direction comes out with its original length, not scaled to one.
    const Vec3 d = game::read_vec3(rdram, out_direction);
    EXPECT_EQ(std::vector<float>({d.x, d.y, d.z}), (std::vector<float>{0, -2, 1}));

    // The plane point's y of 0 replaces that of a, so one step is enough: (1, 0, 4).
    aim(plane);
    const Vec3 through_plane = game::read_vec3(rdram, out_point);
    EXPECT_EQ(std::vector<float>({through_plane.x, through_plane.y, through_plane.z}), (std::vector<float>{1, 0, 4}));
}

TEST_F(AimLineTest, OnlyAPlayerAimingOrScriptedGetsAPoint) {
    struct Case {
        const char* name;
        bool joints, state;
        uint8_t aim_look, scripted;
        bool computed;
    };
    // A point needs joints and a player state, and besides those either an aim_look of 2 or
    // scripted control. The last two rows meet the aiming conditions and lack one pointer each.
    const Case cases[] = {
        {"aiming, not scripted", true, true, 2, 0, true}, {"scripted", true, true, 1, 1, true},
        {"neither", true, true, 1, 0, false},             {"not drawn yet", false, true, 2, 1, false},
        {"no player state", true, false, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::store(rdram, character, cr::joints, c.joints ? 0x80700000u : 0u);
        game::store(rdram, character, cr::player_state, c.state ? state : 0u);
        game::store(rdram, state, ps::aim_look, c.aim_look);
        game::store(rdram, state, ps::scripted_control, c.scripted);
        // The 99 must survive when no point is computed: the helper then zeroes both addresses but
        // leaves the output vector untouched. A computed point has x = 1, the eye's own x, since
        // the aim has no x part.
        write_f32(out_point, 99.0f);
        aim(0);
        EXPECT_EQ(read_u32(addresses), c.computed ? out_point : 0u);
        EXPECT_EQ(read_u32(addresses + 4), c.computed ? out_direction : 0u);
        EXPECT_EQ(read_f32(out_point), c.computed ? 1.0f : 99.0f);
    }
}

TEST_F(ShotHelperTest, ShotCounter) {
    game::store(rdram, attacker, cr::player_state, state);
    struct Case {
        int16_t rounds, rounds_after;
    };
    // The rounds drop by one only while above zero, so 0 and -1 stay as they are, whereas the
    // count of shots goes up in each case.
    for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{0, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(c.rounds);
        game::store(rdram, state, ps::kind_timer, c.rounds);
        game::store(rdram, state, ps::shots_fired, 41);
        call(game::char_shot_count_tick, attacker);
        EXPECT_EQ(game::load(rdram, state, ps::kind_timer), c.rounds_after);
        EXPECT_EQ(game::load(rdram, state, ps::shots_fired), 42);
    }
    game::store(rdram, attacker, cr::player_state, 0u);
    call(game::char_shot_count_tick, attacker);  // no state: nothing read or written
}

TEST_F(ShotHelperTest, MuzzleLightDrawsLifetimeThenRange) {
    uint64_t light_template = 0;
    int32_t light_position[3] = {};
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
        // The shift drops the lowest 16 bits, which are not compared. The lifetime of 6 ticks is
        // the 0006 in the middle of what remains.
        light_template = game::read_u64(r, received.address("templ")) >> 16;
        for (uint32_t i = 0; i < 3; i++) light_position[i] = game::read_s32(r, received.address("position") + 4 * i);
    });
    game::write_vec3(rdram, point, {-2.7f, 3.9f, 100.5f});
    // The order of the draws shows in the results: 5 then 25 gives a lifetime of 6 and a range of
    // 32, while swapped draws would give 5 and 25.
    draws->script_u32({5, 25});
    call(game::light_flash_random_b, point, 0x1ABu, 6u);
    EXPECT_EQ(draws->order(), "UU");
    EXPECT_EQ(light_template, 0x03FF00060000ull) << "timed, no animation, 4 + 5 % 3 ticks";
    // Coordinates are cut towards zero, so -2.7 becomes -2 and not -3.
    EXPECT_EQ(std::vector<int32_t>(light_position, light_position + 3), (std::vector<int32_t>{-2, 3, 100}));
    const auto light = neighbours.calls_to(game::fn::light_at_position).at(0);
    EXPECT_EQ(test::declared_words(light, 2, 4), (std::vector<uint32_t>{20 + 25 % 13, 255}));
    // The 0x1AB passed in arrives as 0xAB, its low byte.
    EXPECT_EQ(test::declared_words(light, 4, 11), (std::vector<uint32_t>{232, 171, 255, 0, 0, 0xAB, 6}));
}

} // namespace
