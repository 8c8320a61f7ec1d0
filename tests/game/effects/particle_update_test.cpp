// The particle update around the template's routines, the general motion
// routine's floor and wall tests over recording world queries, and the
// impact squash with the game's byte-angle cosine.
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/collision_probe.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "particle_fixture.h"

namespace {

using game::vaddr;
using game::Vec3;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pr = game::particle;
namespace pd = game::particle_data;
namespace fc = game::floor_contact;
namespace cr = game::character_record;

// Reinterprets a recorded argument word as the float it holds, without converting its number:
// 0x3F800000 becomes 1.0.
float as_float(uint32_t w) { return std::bit_cast<float>(w); }

// Both world queries are fakes that answer from the members below and keep what they were asked. A
// test chooses a floor through floor_source and a wall through wall_push, calls move() or the
// whole update, and then checks the contact state, the routines called and the recorded query.
class ParticleUpdate : public test::ParticleFixture {
protected:
    void SetUp() override {
        ParticleFixture::SetUp();
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::floor_find_cached).back();
            const vaddr contact = call.address("contact");
            floor_point = game::read_vec3(r, call.address("point"));
            floor_lowest = call.f32("limit");
            // A source of 0 stands for no floor: the contact is left as it was and the query
            // returns 0.
            if (floor_source != 0) {
                game::store(r, contact, fc::source, floor_source);
                game::store(r, contact, fc::flags, floor_flags);
                game::store(r, contact, fc::height, floor_height);
            }
            c->r2 = floor_source != 0;
        });
        // The record being probed lies in the caller's stack frame, so its bytes and the stack
        // pointer are captured during the call; after the return that memory may be reused.
        neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* r, recomp_context* c) {
            const vaddr probe = neighbours.calls_to(game::fn::char_col_probe_sets).back().address("character");
            probe_at = probe;
            probe_sp = U32(c->r29);
            probe_seen.clear();
            for (uint32_t i = 0; i < cr::size; i++) probe_seen.push_back(game::read_u8(r, probe + i));
            // A wall answers by moving the position inside the record itself. The copy above is
            // taken first, so probe_seen shows the record as the particle routine filled it.
            if (wall_push) game::write_vec3(r, probe + cr::pos.offset, *wall_push);
            c->r2 = wall_push ? 1 : 0;
        });
    }

    int32_t move() { return S32(call(game::particle_move_collide, particle)); }

    uint8_t floor_source = 0, floor_flags = 0;
    float floor_height = 0;
    Vec3 floor_point{};
    float floor_lowest = 0;
    // Empty means no wall. A pushed point has to be optional because any vector, also zero, would
    // be a valid position.
    std::optional<Vec3> wall_push;
    vaddr probe_at = 0, probe_sp = 0;
    std::vector<uint8_t> probe_seen;
};

TEST_F(ParticleUpdate, EndOfLifeRunsTheEndRoutineBeforeTheDestroy) {
    const vaddr end = plant_routine(pd::end_routines, 2);
    set(pt::flags, pf::ages | pf::visible);
    set(pt::life, int16_t{2});
    set(pt::end, 2);
    // Life runs in ticks, not frame time: 2 - 3 = -1 ends the particle, while taking off the time
    // of 1.0 would leave 1.
    set_frame(3, 1.0f);
    call(game::particle_update, particle);
    EXPECT_EQ(get(pt::life), -1);
    EXPECT_EQ(get(pt::flags) & pf::visible, 0u);
    // Only the two calls of interest are kept, in the order they were made. The end routine
    // receives the particle, so it has to run before the object is destroyed.
    std::vector<uint32_t> order;
    for (const test::NeighbourCall& c : neighbours.calls()) {
        if (c.vram == end || c.vram == game::fn::object_destroy.address) order.push_back(c.vram);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{end, game::fn::object_destroy.address}));
    EXPECT_EQ(neighbours.calls_to(end).at(0).args[0], particle);

    // Life 0 with one tick still runs out; life 1 does not.
    for (int16_t life : {0, 1}) {
        neighbours.clear_calls();
        set(pt::life, life);
        // The ageing flag and end index set above are still in force. One tick takes life 0 to -1,
        // which ends it, and life 1 to 0, which does not: the end comes below zero.
        set_frame(1, 1.0f);
        call(game::particle_update, particle);
        EXPECT_EQ(destroyed(), life == 0) << life;
    }
}

// Below the fade start the new alpha is life times factor, taken only when it is lower than the
// present alpha. The 400 case also needs the comparison made before narrowing to a byte, where 400
// would become 144.
TEST_F(ParticleUpdate, FadeLowersAlphaBelowTheFadeStart) {
    struct Case {
        int16_t life, factor, start;
        uint8_t alpha, expected;
    };
    const Case cases[] = {
        {4, 50, 10, 255, 200},   // 4 x 50
        {4, 100, 10, 255, 255},  // 400 is not below 255
        {4, 50, 4, 255, 255},    // life not below the start
        {4, 10, 10, 30, 30},     // 40 is not below 30: the fade only lowers
    };
    // No ticks pass and the ageing flag is off, so the update works with exactly the life each
    // case sets.
    set_frame(0, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << " x " << c.factor);
        set(pt::flags, pf::fades);
        set(pt::life, c.life);
        set(pt::fade_factor, c.factor);
        set(pt::fade_start, c.start);
        set(pt::alpha, c.alpha);
        call(game::particle_update, particle);
        EXPECT_EQ(get(pt::alpha), c.expected);
    }
}

// A result of 0 from any routine ends the particle and skips the routines after it. A pending
// impact takes the motion's place only together with the squash flag, and leaving the world ends
// the particle unless its matrix is fixed.
TEST_F(ParticleUpdate, RoutineResultsDecideTheEnd) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t pending;
        gpr motion, extra, impact;
        bool in_bounds;
        // One letter for each call in the order made, so the comparison catches a wrong order or a
        // repeated call as well as a missing one.
        const char* ran;  // m motion, x extra, i impact
        bool ends;
    };
    const Case cases[] = {
        {"motion and extra keep", 0, 0, 1, 1, 1, true, "mx", false},
        {"motion ends, extra skipped", 0, 0, 0, 1, 1, true, "m", true},
        {"extra ends", 0, 0, 1, 0, 1, true, "mx", true},
        {"pending impact replaces the motion", pf::squash, pr::wall_impact, 1, 1, 1, true, "ix", false},
        {"impact ends", pf::squash, pr::floor_impact, 1, 1, 0, true, "i", true},
        {"pending impact without squash flag", 0, pr::floor_impact, 1, 1, 1, true, "mx", false},
        {"out of the world", 0, 0, 1, 1, 1, false, "mx", true},
        {"out of the world with a fixed matrix", pf::fixed_matrix, 0, 1, 1, 1, false, "mx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        const vaddr motion = plant_routine(pd::motion_routines, 3, c.motion);
        const vaddr extra = plant_routine(pd::extra_routines, 1, c.extra);
        // Impact index 0 is a real entry that gets called, unlike landing index 0, which means no
        // routine.
        const vaddr impact = plant_routine(pd::impact_routines, 0, c.impact);
        neighbours.fake(game::fn::pos_in_world_bounds, c.in_bounds ? 1 : 0);
        set(pt::flags, c.flags);
        set(pt::motion, 3);
        set(pt::extra, 1);
        set(pt::impact, 0);
        set(pt::end, 0);
        // Written anew for each case, since the state left by an earlier one would choose the
        // wrong branch.
        game::store(rdram, particle, pr::contact_state, c.pending);
        call(game::particle_update, particle);
        std::string ran;
        for (const test::NeighbourCall& call : neighbours.calls()) {
            if (call.vram == motion) ran += 'm';
            if (call.vram == extra) ran += 'x';
            if (call.vram == impact) ran += 'i';
        }
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(destroyed(), c.ends);
    }
}

// No floor or wall answers here, so both searches run and the move stands as integrated. This
// routine has no half step for gravity: the velocity becomes 6 - 2 = 4 and y rises by 4 x 0.5 = 2,
// where the simple integration would give 22.5.
TEST_F(ParticleUpdate, FreeFlightIntegratesAndLeavesTheStateAlone) {
    set(pt::flags, pf::floor | pf::wall | pf::gravity | pf::move | pf::spin);
    set_vec(pt::position, {10, 20, 30});
    set_vec(pt::velocity, {1, 6, 3});
    set_vec(pt::spin, {10, 0, -10});
    set(pt::gravity, -4.0f);
    set(pt::radius, 3.0f);
    set_frame(1, 0.5f);
    EXPECT_EQ(move(), 1);
    // Gravity first, then the movement with the new velocity.
    const Vec3 p = vec(pt::position);
    EXPECT_FLOAT_EQ(p.x, 10.5f);
    EXPECT_FLOAT_EQ(p.y, 22.0f);  // 20 + (6 - 4 x 0.5) x 0.5
    EXPECT_FLOAT_EQ(p.z, 31.5f);
    EXPECT_FLOAT_EQ(vec(pt::angles).z, -5.0f);
    EXPECT_EQ(state(), 0);
    // The floor is looked for from the previous height at the new x and z,
    // down to the radius below the new height.
    EXPECT_FLOAT_EQ(floor_point.x, 10.5f);
    // Starts at the old height itself, not a radius above it as the simple mover does.
    EXPECT_FLOAT_EQ(floor_point.y, 20.0f);
    EXPECT_FLOAT_EQ(floor_point.z, 31.5f);
    // New height 22 less the radius of 3.
    EXPECT_FLOAT_EQ(floor_lowest, 19.0f);
    // Asserted because the call is indexed next.
    ASSERT_EQ(neighbours.count(game::fn::char_col_probe_sets), 1u);
    const auto walls = neighbours.calls_to(game::fn::char_col_probe_sets)[0];
    EXPECT_EQ((std::vector<float>{walls.f32("x"), walls.f32("y"), walls.f32("z")}), (std::vector<float>{10, 20, 30}))
        << "walls are probed from where the particle was";

    // Without surface flags nothing is searched.
    neighbours.clear_calls();
    set(pt::flags, pf::move);
    EXPECT_EQ(move(), 1);
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
}

// The world floor and solid object floors go to the landing routine, the special surface to its
// own routine, and an object floor without the solid flag is ignored. The ignored and special
// cases move at speed 10, so it is the surface and not a slow hit that keeps the impact bit off.
TEST_F(ParticleUpdate, FloorContactsSetStateAndCallTheirRoutines) {
    struct Case {
        const char* name;
        uint8_t source, contact_flags;
        Vec3 velocity;
        uint8_t state;
        bool landing, surface;
    };
    const Case cases[] = {
        {"world floor, hard", fc::world, 0, {2, -6, 9}, pr::touched_floor | pr::floor_impact, true, false},
        {"world floor at speed 1.0", fc::world, 0, {0, -1, 0}, pr::touched_floor, true, false},
        {"solid object floor", fc::objects_a, fc::solid, {0, -0.5f, 0}, pr::touched_floor, true, false},
        {"object floor that carries nothing", fc::objects_a, 0, {0, -6, 8}, 0, false, false},
        {"special surface", fc::objects_b, 0, {0, -6, 8}, pr::touched_special, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // The planted routines do nothing to the particle, so whatever is read back afterwards is
        // the work of the motion routine alone.
        const vaddr landing = plant_routine(pd::landing_routines, 4);
        const vaddr surface = plant_routine(pd::surface_routines, 1);
        // One particle serves all cases, so the contact bits of the last one have to be cleared.
        game::store(rdram, particle, pr::contact_state, 0);
        set(pt::flags, pf::floor | pf::squash | pf::move);
        set(pt::landing, 4);
        set(pt::surface, 1);
        set_vec(pt::position, {1, 2, 3});
        set_vec(pt::velocity, c.velocity);
        floor_source = c.source;
        floor_flags = c.contact_flags;
        floor_height = -7.5f;
        EXPECT_EQ(move(), 1);
        EXPECT_EQ(state(), c.state);
        ASSERT_EQ(neighbours.count(landing), c.landing ? 1u : 0u);
        if (c.landing) {
            // The position before this frame's move, then the floor.
            const test::NeighbourCall l = neighbours.calls_to(landing).at(0);
            EXPECT_EQ(l.args[0], particle);
            EXPECT_EQ((std::vector<float>{as_float(l.args[1]), as_float(l.args[2]), as_float(l.args[3])}),
                      (std::vector<float>{1, 2, 3}));
            EXPECT_FLOAT_EQ(as_float(l.stack[0]), -7.5f);
            EXPECT_EQ(l.stack[1], particle + pr::contact + fc::triangle.offset);
            // The rest position is the place after the move, while the landing routine is given
            // the one before it. The squash later returns the particle here.
            const Vec3 rest = game::read_vec3(rdram, particle + pr::rest_position), now = vec(pt::position);
            EXPECT_EQ((std::vector<float>{rest.x, rest.y, rest.z}), (std::vector<float>{now.x, now.y, now.z}));
        }
        EXPECT_EQ(neighbours.count(surface), c.surface ? 1u : 0u);
        // Speed is the length of the whole velocity: (2, -6, 9) gives the root of 4 + 36 + 81,
        // which is 11. At exactly 1.0 the floor is touched without an impact.
        if (c.state & pr::floor_impact) {
            EXPECT_FLOAT_EQ(game::load(rdram, particle, pr::impact_speed), 11.0f);
            EXPECT_FLOAT_EQ(game::load(rdram, particle, pr::inverse_impact_speed), 1.0f / 11.0f);
        }
    }

    // A landing routine that ends the particle ends the motion.
    plant_routine(pd::landing_routines, 4, 0);
    // Flags, velocity and landing index are still those of the last case; only the floor changes
    // from the special surface to the world, which leads to the routine now returning 0.
    floor_source = fc::world;
    EXPECT_EQ(move(), 0);
}

// The general mover tests walls by building a character record in its own stack frame and handing
// it to the character probe. The test checks where that record lies, which fields are filled, and
// what the mover keeps when the probe reports a push.
TEST_F(ParticleUpdate, WallProbeIsACharacterRecordOnTheConsoleStack) {
    const vaddr wall = plant_routine(pd::wall_routines, 1);
    set(pt::flags, pf::wall | pf::squash | pf::move);
    set(pt::wall, 1);
    set(pt::radius, 3.75f);
    set_vec(pt::position, {100, 50, 200});
    set_vec(pt::velocity, {0, 0, 20});
    const vaddr contact = particle + pr::contact;
    // With the in-range flag set, the contact's height of 42 must become the probe's floor height.
    game::store(rdram, contact, fc::flags, fc::in_range);
    game::store(rdram, contact, fc::height, 42.0f);
    // Nine different halfwords stand for the triangle, so the check on the ninth shows that the
    // copy runs to its end.
    for (uint32_t i = 0; i < 9; i++) game::write_u16(rdram, contact + 4 + 2 * i, static_cast<uint16_t>(i + 1));
    write_f32(pd::wall_angle_factor, 40.75f);  // about 256 / 2 pi
    // The particle moves to z 205; the probe pushed the point out along -x.
    wall_push = Vec3{90, 50, 205};
    set_frame(1, 0.25f);
    // Read before the call, as the upper bound for the record's place on the stack.
    const uint32_t sp = U32(ctx.r29);
    EXPECT_EQ(move(), 1);

    // A frame of its own below the caller's stack pointer.
    EXPECT_LT(probe_at + cr::size, sp + 1);
    // Together with the line above, the record lies between the stack pointer at the time of the
    // probe and the caller's, so nothing called by the mover can overwrite it as its own frame.
    EXPECT_GE(probe_at, probe_sp);
    ASSERT_EQ(probe_seen.size(), cr::size);
    // Joins four captured bytes with the highest first, the console's byte order. It reads
    // probe_seen at each call, so the last check of the test sees the second probe's bytes.
    const auto word = [&](uint32_t o) {
        return uint32_t{probe_seen[o]} << 24 | uint32_t{probe_seen[o + 1]} << 16 | uint32_t{probe_seen[o + 2]} << 8 |
               probe_seen[o + 3];
    };
    EXPECT_EQ(word(cr::class_word.offset), 4u);
    EXPECT_FLOAT_EQ(as_float(word(cr::pos.offset)), 100.0f);
    EXPECT_FLOAT_EQ(as_float(word(cr::pos.offset + 4)), 50.0f);
    EXPECT_FLOAT_EQ(as_float(word(cr::pos.offset + 8)), 205.0f) << "the probe stands where the particle is";
    for (uint32_t o : {cr::floor_dist.offset, cr::scale_x.offset, cr::scale_y.offset}) {
        EXPECT_FLOAT_EQ(as_float(word(o)), 1.0f);
    }
    // Two halfwords, each 3.75 cut to 3.
    EXPECT_EQ(word(cr::bounds_radius.offset), 0x00030003u);  // radius and height, truncated
    EXPECT_EQ(word(cr::flags.offset), 0u);
    EXPECT_FLOAT_EQ(as_float(word(cr::floor_y.offset)), 42.0f);
    EXPECT_EQ(word(cr::floor_tri.offset), 0u);
    // The ninth halfword starts 8 x 2 = 16 bytes in and is the upper half of that word.
    EXPECT_EQ(word(cr::floor_probe.offset + 16) >> 16, 9u);

    EXPECT_EQ(state(), pr::touched_wall | pr::wall_impact);
    // The impact speed is the velocity's length, 20, and not the distance of 5 covered in this
    // quarter of a frame.
    EXPECT_FLOAT_EQ(game::load(rdram, particle, pr::impact_speed), 20.0f);
    const auto probed = neighbours.calls_to(game::fn::char_col_probe_sets).at(0);
    EXPECT_EQ((std::vector<float>{probed.f32("x"), probed.f32("y"), probed.f32("z")}), (std::vector<float>{100, 50, 200}))
        << "from where it was";
    // The wall routine gets the record, with the pushed point still in it, and the old position; z
    // is the fifth argument and so lies on the stack.
    const test::NeighbourCall w = neighbours.calls_to(wall).at(0);
    EXPECT_EQ(w.args[1], probe_at);
    EXPECT_EQ((std::vector<float>{as_float(w.args[2]), as_float(w.args[3]), as_float(w.stack[0])}),
              (std::vector<float>{100, 50, 200}));
    // The particle's own moved position, not the pushed x of 90: taking up the push is left to the
    // wall routine.
    const Vec3 rest = game::read_vec3(rdram, particle + pr::rest_position);
    EXPECT_EQ((std::vector<float>{rest.x, rest.y, rest.z}), (std::vector<float>{100, 50, 205}));
    // atan2f_positive(-10, 0) is three quarters of a turn in radians.
    EXPECT_EQ(game::load(rdram, particle, pr::wall_direction), 192);

    // Without a height in range the probe starts from the game-data floor.
    write_f32(pd::probe_floor_height, -30000.0f);
    // Clearing the in-range flag is enough to make the mover pass over the contact's height.
    game::store(rdram, contact, fc::flags, 0);
    wall_push.reset();
    EXPECT_EQ(move(), 1);
    EXPECT_FLOAT_EQ(as_float(word(cr::floor_y.offset)), -30000.0f);
}

// Sets up an impact by hand and calls the squash routine directly, so each step of the phase can
// be checked without a collision before it.
class ParticleSquash : public ParticleUpdate {
protected:
    // A floor impact at speed 10 with rebound 0.25 and radius 2, resting at
    // (3, 5, -4), away from where the particle stands.
    void impact(uint8_t pending, uint8_t wall_direction = 0) {
        set(pt::flags, pf::squash);
        set(pt::rebound, 0.25f);
        set(pt::radius, 2.0f);
        // The touched bit goes in beside the pending one, so a test can see that the end of the
        // squash clears only the pending bit.
        game::store(rdram, particle, pr::contact_state, static_cast<uint8_t>(pr::touched_floor | pending));
        game::store(rdram, particle, pr::inverse_impact_speed, 0.1f);
        game::store(rdram, particle, pr::wall_direction, wall_direction);
        game::store(rdram, particle, pr::squash_phase, 0);
        game::write_vec3(rdram, particle + pr::rest_position, {3, 5, -4});
        set_vec(pt::position, {-7, 9, 11});
        // Position and scale start at values unrelated to the result, which shows that both are
        // computed from the rest position and from 1 rather than built on what was there.
        set_vec(pt::scale, {7, 7, 7});
    }
    // Uses the game's own cosine, so expected values share its rounding. The mask brings negative
    // angles into a byte: 57 - 64 = -7 becomes 249.
    float cos_byte(uint32_t a) {
        call(game::cos_byte_angle, a & 0xFF);
        return ctx.f0.fl;
    }
    uint8_t phase() { return game::load(rdram, particle, pr::squash_phase); }
};

// Each call adds 57, which is 576 x 0.1 cut to a whole number. The second phase, from 64, is
// measured from its start: 114 - 64 = 50. The third call would reach 171, past the end at 128, so
// the squash finishes.
TEST_F(ParticleSquash, FloorImpactRunsTwoPhasesThenRests) {
    impact(pr::floor_impact);
    EXPECT_EQ(S32(call(game::particle_impact_squash, particle)), 1);
    EXPECT_EQ(phase(), 57);
    call(game::particle_impact_squash, particle);
    EXPECT_EQ(phase(), 114);
    const float a = 0.75f * 0.9f * cos_byte(50);
    // About 0.23 wider and as much flatter; the centre sinks by that share of the radius of 2, so
    // the underside stays on the floor.
    EXPECT_FLOAT_EQ(vec(pt::scale).x, 1 + a);
    EXPECT_FLOAT_EQ(vec(pt::scale).y, 1 - a);
    EXPECT_FLOAT_EQ(vec(pt::position).y, 5 - a * 2);
    EXPECT_FLOAT_EQ(vec(pt::position).x, -7.0f) << "a floor impact moves only the height";
    // Moves all three coordinates away, to show that the last step restores the whole rest
    // position and not just the height.
    set_vec(pt::position, {9, 9, 9});
    call(game::particle_impact_squash, particle);
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(state(), pr::touched_floor);
    EXPECT_FLOAT_EQ(vec(pt::position).x, 3.0f);
    EXPECT_FLOAT_EQ(vec(pt::position).y, 5.0f);
    EXPECT_FLOAT_EQ(vec(pt::position).z, -4.0f);
    EXPECT_FLOAT_EQ(vec(pt::scale).z, 1.0f);

    // Through the update: the pending impact keeps the motion routine out.
    impact(pr::floor_impact);
    set(pt::impact, 2);
    // Byte 8 is entry 2, the impact index set above, and leads to the real squash routine by its
    // game address.
    write_u32(pd::impact_routines + 8, 0x151332DC);
    const vaddr motion = plant_routine(pd::motion_routines, 1);
    set(pt::motion, 1);
    call(game::particle_update, particle);
    EXPECT_EQ(phase(), 57);
    EXPECT_EQ(neighbours.count(motion), 0u);
}

TEST_F(ParticleSquash, RateFollowsTheImpactSpeedAndTicks) {
    struct Case {
        float inverse;
        int32_t ticks;
        uint8_t phase;
    };
    // 576 x inverse, truncated, times the ticks, modulo 256; a phase of
    // exactly 128 (64 x 2) ends the squash, back to 0.
    const Case cases[] = {{0.1f, 2, 114}, {0.999f, 1, 63}, {0.5f, 1, 32}, {0.05f, 3, 84}, {0.1112f, 2, 0}};
    // Truncation comes before the ticks: 0.05 gives 28, and 28 x 3 = 84 rather than 86. Wrapping
    // comes before the end test: 0.999 gives 575, which is 63 in a byte, and the squash goes on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverse);
        impact(pr::floor_impact);
        game::store(rdram, particle, pr::inverse_impact_speed, c.inverse);
        set_frame(c.ticks, 1.0f);
        call(game::particle_impact_squash, particle);
        EXPECT_EQ(phase(), c.phase);
    }
}

TEST_F(ParticleSquash, SpinGoesOnByTheFrameTime) {
    impact(pr::floor_impact);
    set(pt::flags, pf::squash | pf::spin);
    set_vec(pt::angles, {10, 20, 30});
    set_vec(pt::spin, {4, -2, 6});
    // Angles follow the frame time of 0.25 and not the two ticks: 10 + 4 x 0.25 = 11.
    set_frame(2, 0.25f);
    call(game::particle_impact_squash, particle);
    const Vec3 angles = vec(pt::angles);
    EXPECT_EQ((std::vector<float>{angles.x, angles.y, angles.z}), (std::vector<float>{11.0f, 19.5f, 31.5f}));
    set(pt::flags, pf::squash);
    call(game::particle_impact_squash, particle);
    EXPECT_FLOAT_EQ(vec(pt::angles).x, 11.0f) << "no spin without its flag";
}

// Both impacts are pending at once and share one phase. The floor widens x and flattens y, the
// wall does the opposite, so each scale is a product of the two factors. With one call the phase
// is 57, still before 64, hence the angle 57 - 64.
TEST_F(ParticleSquash, WallImpactDeformsAlongTheWallDirection) {
    impact(pr::floor_impact | pr::wall_impact, 20);
    call(game::particle_impact_squash, particle);
    const float a = 0.75f * 0.9f * cos_byte(57 - 64);
    // The wall deformation multiplies into the floor deformation.
    EXPECT_FLOAT_EQ(vec(pt::scale).x, (1 + a) * (1 - a));
    EXPECT_FLOAT_EQ(vec(pt::scale).y, (1 - a) * (1 + a));
    // The wall shifts the centre sideways along direction 20, by the amplitude times the radius.
    EXPECT_FLOAT_EQ(vec(pt::position).x, 3 - a * 2 * cos_byte(20));
    // The cosine a quarter turn back is the sine of the same direction, which gives the z part.
    EXPECT_FLOAT_EQ(vec(pt::position).z, -4 + a * 2 * cos_byte(20 - 64));
}

} // namespace
