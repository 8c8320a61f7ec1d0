// Particle physics, the simple mover's floor search, the landing routines
// with their seeded sounds, the owner's removal and the class broadcast.
#include <bit>
#include <vector>

#include "game/audio/positioned_sounds.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_messages.h"
#include "particle_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
using game::Vec3;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pr = game::particle;
namespace pd = game::particle_data;
namespace fc = game::floor_contact;

using Words = std::vector<uint32_t>;

// Recorded arguments and display list words are raw 32-bit values, so floats are compared by bit
// pattern: 1.0f is 0x3F800000. This is exact, where EXPECT_FLOAT_EQ lets close neighbours through.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The floor search and the sound call are replaced by recording fakes. A test sets floor_found and
// floor_object, runs a particle routine and then reads what was asked for from floor_query and the
// recorded calls. The base SetUp has to run before the fakes are installed.
class ParticleMotion : public test::ParticleFixture {
protected:
    static constexpr vaddr scenery = 0x80630000;

    void SetUp() override {
        ParticleFixture::SetUp();
        // The call in progress is already the last recorded one when its fake runs, which is how
        // the handler reaches its own arguments by name.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::floor_find_cached).back();
            floor_query = {game::read_vec3(r, call.address("point")), call.f32("limit")};
            // Height and object are written even when floor_found is false, so only the returned 0
            // says that there is no floor. A mover that went by the contact alone would land in
            // the "no floor below" case.
            game::store(r, call.address("contact"), fc::height, -1.0f);
            game::store(r, call.address("contact"), fc::object, floor_object);
            c->r2 = floor_found ? 1 : 0;
        });
        neighbours.fake(game::fn::sound_play_3d);
    }

    // Radius 2, rebound 0.5, falling from (0, 10, 0).
    void falling(Vec3 velocity, float gravity = 0) {
        set(pt::radius, 2.0f);
        set(pt::rebound, 0.5f);
        set(pt::flags, pf::floor | pf::gravity | pf::move | pf::spin | pf::ages);
        set_vec(pt::position, {0, 10, 0});
        set_vec(pt::velocity, velocity);
        // Each component halves exactly under the rebound of 0.5, with both signs present: a
        // bounce leaves {4, -4, 1}.
        set_vec(pt::spin, {8, -8, 2});
        set(pt::gravity, gravity);
    }
    // Passes a landing routine what a mover passes: the particle, the previous position (1.5, 12,
    // -2.5) and the floor height as float bits, then a triangle address. The fractions in x and z
    // make truncation visible in the sound position.
    int32_t land(recomp_func_t* routine, float floor = 1.0f) {
        return S32(call(routine, particle, bits(1.5f), bits(12.0f), bits(-2.5f), bits(floor), 0x80600114u));
    }

    bool floor_found = true;
    vaddr floor_object = 0;
    // Overwritten at each search and not cleared between cases, so it may only be read after a
    // case that did search.
    struct {
        Vec3 from;
        float lowest;
    } floor_query{};
};

TEST_F(ParticleMotion, IntegrationOverTheFrameTime) {
    // Values at which y + (vy dt + g dt dt / 2) and (y + vy dt) + g dt dt / 2
    // are two different floats (7.0490003 and 7.0490007).
    const float dt = 1.3f, vy = 4.1f, g = -9.8f;
    falling({2, vy, -6}, g);
    set_vec(pt::angles, {30, -45, 12});
    // Two ticks but 1.3 of frame time: x moves 2 x 1.3 = 2.6, where counting ticks would give 4.
    set_frame(2, dt);
    EXPECT_EQ(S32(call(game::particle_integrate, particle)), 1);
    const Vec3 p = vec(pt::position);
    EXPECT_FLOAT_EQ(p.x, 2.6f);
    // Compared bit for bit because the two orders of adding lie so close together that
    // EXPECT_FLOAT_EQ would accept either.
    EXPECT_EQ(bits(p.y), bits(10.0f + (vy * dt + g * dt * dt * 0.5f)));
    EXPECT_FLOAT_EQ(p.z, -7.8f);
    EXPECT_FLOAT_EQ(vec(pt::velocity).y, vy + g * dt);
    const Vec3 a = vec(pt::angles);
    EXPECT_EQ((std::vector<float>{a.x, a.y, a.z}), (std::vector<float>{30 + 8 * dt, -45 + -8 * dt, 12 + 2 * dt}));

    // A frame of no time changes nothing, whatever the flags say.
    set(pt::flags, 0u);
    // The particle still stands where the first step left it, so p.y and the same velocity formula
    // serve as the expected values.
    set_frame(1, 0.0f);
    call(game::particle_integrate, particle);
    EXPECT_FLOAT_EQ(vec(pt::position).y, p.y);
    EXPECT_FLOAT_EQ(vec(pt::velocity).y, vy + g * dt);
}

// A landing needs all of these: downward velocity, the floor flag, a non-zero landing index, a
// floor that is found, and scenery that does not let particles through. Each case after the first
// few takes one of them away.
TEST_F(ParticleMotion, SimpleMoverLandsOnlyWhenFallingOntoAFloor) {
    struct Case {
        const char* name;
        float vy;
        uint8_t landing;
        uint32_t flags;
        bool found;
        uint8_t scenery_flags;
        // As wide as a register, so that a case can return 0x1FF: its low byte 0xFF, read as
        // signed, is the -1 the mover must hand on.
        gpr landing_result;
        // Kept apart because a search need not end in a landing: there may be no floor, or the
        // scenery lets the particle through.
        bool searched, landed;
        int32_t result;
    };
    const Case cases[] = {
        {"falling onto a floor", -4, 2, pf::floor, true, 0, 1, true, true, 1},
        {"landing routine ends it", -4, 2, pf::floor, true, 0, 0, true, true, 0},
        {"landing result is a signed byte", -4, 2, pf::floor, true, 0, 0x1FF, true, true, -1},
        {"rising", 4, 2, pf::floor, true, 0, 0, false, false, 1},
        {"level", 0, 2, pf::floor, true, 0, 0, false, false, 1},
        {"no landing routine", -4, 0, pf::floor, true, 0, 0, false, false, 1},
        {"no floor collision", -4, 2, pf::wall, true, 0, 0, false, false, 1},
        {"no floor below", -4, 2, pf::floor, false, 0, 0, true, false, 1},
        {"scenery lets particles through", -4, 2, pf::floor, true, 0x40 | 0x1F, 0, true, false, 1},
        {"scenery catches particles", -4, 2, pf::floor, true, 0x60, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // Entry 2 is planted in every case, also for landing index 0, where it must stay uncalled.
        const vaddr landing = plant_routine(pd::landing_routines, 2, c.landing_result);
        set(pt::radius, 2.0f);
        set(pt::flags, c.flags);
        set(pt::landing, c.landing);
        set(pt::gravity, 0.0f);
        // x and z apart from each other and from where the frame takes them.
        set_vec(pt::position, {3, 10, -5});
        set_vec(pt::velocity, {1, c.vy, -2});
        floor_found = c.found;
        floor_object = c.scenery_flags != 0 ? scenery : 0;
        // Bit 0x40 is set in both scenery cases, so it does not decide alone: 0x5F lets the
        // particle through and 0x60 catches it. They differ in 0x20 and the low five bits.
        write_u8(scenery + 0x4F, c.scenery_flags);
        EXPECT_EQ(S32(call(game::particle_move_simple, particle)), c.result);
        EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), c.searched ? 1u : 0u);
        ASSERT_EQ(neighbours.count(landing), c.landed ? 1u : 0u);
        if (c.searched) {
            // At the new x and z, from a radius above the previous height down
            // to a radius below the new one.
            EXPECT_EQ((std::vector<float>{floor_query.from.x, floor_query.from.y, floor_query.from.z}),
                      (std::vector<float>{4, 12, -7}));
            // For vy -4 this is 10 - 4 - 2 = 4, so the whole search runs from 12 down to 4.
            EXPECT_FLOAT_EQ(floor_query.lowest, 10.0f + c.vy - 2.0f);
        }
        if (c.landed) {
            // The first four arguments arrive in registers, the fifth and sixth on the stack. The
            // position is the (3, 10, -5) from before the move.
            const test::NeighbourCall l = neighbours.calls_to(landing).at(0);
            // The previous position, the floor and the contact's triangle.
            EXPECT_EQ((Words{l.args[0], l.args[1], l.args[2], l.args[3], l.stack[0], l.stack[1]}),
                      (Words{particle, bits(3.0f), bits(10.0f), bits(-5.0f), bits(-1.0f), particle + pr::contact + 4}));
        }
    }
}

TEST_F(ParticleMotion, LandingRoutinesRestOnTheFloor) {
    struct Case {
        const char* name;
        recomp_func_t* routine;
        Vec3 velocity, velocity_after, spin_after;
        float gravity_after;
        uint32_t flags_after;
    };
    // The same set that falling() gives the particle, so a case that expects it expects the flags
    // untouched.
    const uint32_t flying = pf::floor | pf::gravity | pf::move | pf::spin | pf::ages;
    // With rebound 0.5 a fall at 10 rises at 5, and one at 8 rises at exactly 4 and flies on. A
    // speed of 7 leaves 3.5, under the limit of 4, so bounce clears velocity, spin and gravity and
    // keeps only the ageing flag.
    const Case cases[] = {
        {"rebound", game::particle_floor_rebound, {2, -10, 4}, {1, 5, 2}, {4, -4, 1}, -3, flying},
        {"stick", game::particle_floor_stick, {2, -10, 4}, {0, 0, 0}, {0, 0, 0}, -3, flying},
        {"bounce", game::particle_floor_bounce, {2, -10, 4}, {1, 5, 2}, {4, -4, 1}, -3, flying},
        {"bounce at exactly 4", game::particle_floor_bounce, {2, -8, 4}, {1, 4, 2}, {4, -4, 1}, -3, flying},
        {"bounce settles below 4", game::particle_floor_bounce, {2, 7, 4}, {0, 0, 0}, {0, 0, 0}, 0, pf::ages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets everything anew, as the previous case's routine changed the particle. Gravity is
        // non-zero so that a settling bounce can be seen to clear it.
        falling(c.velocity, -3);
        EXPECT_EQ(land(c.routine, 1.0f), 1);
        EXPECT_FLOAT_EQ(vec(pt::position).y, 3.0f);  // floor plus radius
        const Vec3 v = vec(pt::velocity), s = vec(pt::spin);
        EXPECT_FLOAT_EQ(v.x, c.velocity_after.x);
        EXPECT_FLOAT_EQ(v.y, c.velocity_after.y);
        EXPECT_FLOAT_EQ(v.z, c.velocity_after.z);
        EXPECT_FLOAT_EQ(s.x, c.spin_after.x);
        EXPECT_FLOAT_EQ(s.y, c.spin_after.y);
        EXPECT_FLOAT_EQ(s.z, c.spin_after.z);
        EXPECT_FLOAT_EQ(get(pt::gravity), c.gravity_after);
        EXPECT_EQ(get(pt::flags), c.flags_after);
    }
}

// The first draw decides: odd is heard, even is silent. Only a heard bounce draws again to choose
// the sound, so 3 then 17 gives 734 + 8 = 742, and 1 then 29 gives 440 + 9 = 449.
TEST_F(ParticleMotion, BounceSoundsOnOneDrawInTwo) {
    struct Case {
        const char* name;
        recomp_func_t* routine;
        std::initializer_list<uint32_t> draws;
        uint32_t sound, volume;
    };
    const Case cases[] = {
        {"a, heard", game::particle_floor_bounce_sound_a, {3, 17}, 734 + 17 % 9, 12000},
        {"a, silent", game::particle_floor_bounce_sound_a, {2}, 0, 0},
        {"b, heard", game::particle_floor_bounce_sound_b, {1, 29}, 440 + 29 % 10, 24000},
    };
    test::RandomDraws draws(neighbours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws.clear();
        draws.script_u32(c.draws);
        falling({2, -10, 4}, -3);
        EXPECT_EQ(land(c.routine), 1);
        EXPECT_FLOAT_EQ(vec(pt::velocity).y, 5.0f);  // bounced first
        // No draw left over and the count of draws together pin the number exactly: a silent
        // bounce takes one draw, not two.
        EXPECT_EQ(draws.unused(), 0u);
        EXPECT_EQ(draws.u32_draws(), c.draws.size());
        // land() gives (1.5, 12, -2.5) as the previous position, so the sound plays at (1, 12,
        // -2). Rounding down would put z at -3.
        const auto sounds = neighbours.calls_to(game::fn::sound_play_3d);
        ASSERT_EQ(sounds.size(), c.sound != 0 ? 1u : 0u);
        if (c.sound == 0) continue;
        const auto s = sounds.at(0);
        // The previous position, truncated toward zero.
        EXPECT_EQ((Words{s.u32("id"), s.u32("volume"), s.u32("pitch"), s.u32("fx"), s.u32("spare"), s.u32("x"), s.u32("y"),
                         s.u32("z"), s.u32("near"), s.u32("far")}),
                  (Words{c.sound, c.volume, 0, 0, 0, 1, 12, static_cast<uint32_t>(-2), 500, 1000}));
    }
}

TEST_F(ParticleMotion, AFrameThroughTheRoutineTablesAtTheGameAddresses) {
    // Moves simply, bounces, builds a plain matrix, binds a texture.
    write_u32(pd::motion_routines + 4, 0x15133894);
    // Table entries are four bytes each, so byte 8 is entry 2 and matches the landing index set
    // below; the matrix and draw entries follow the same rule with 3 and 4.
    write_u32(pd::landing_routines + 8, 0x15133B98);
    write_u32(pd::matrix_routines + 12, 0x15133760);
    write_u32(pd::draw_callbacks + 16, 0x15133E84);
    // The address the texture load returns, expected again in the display list as the segment's
    // base.
    neighbours.fake(game::fn::asset_load_inflate, 0x80700000);
    write_u32(game::effect_data::effect_sprites, 0x80690000);  // texture 0: its asset id word
    // From height 10 at speed -10 the particle reaches 0. The search goes a radius further to -2
    // and so meets the floor at -1.
    falling({0, -10, 0}, 0);
    set(pt::flags, pf::floor | pf::move | pf::draw_callback);
    set(pt::motion, 1);
    set(pt::landing, 2);
    set(pt::matrix, 3);
    set(pt::draw_callback, int8_t{4});
    set(pt::alpha, 255);
    set(pt::width, 1.0f);
    set(pt::height, 1.0f);
    // A segment command carries the segment number times four: 7 x 4 = 0x1C, the low byte of
    // 0xDB06001C.
    write_u8(particle + pr::payload + 2, 7);  // texture segment

    call(game::particle_update, particle);
    EXPECT_FLOAT_EQ(vec(pt::position).y, 1.0f);  // rests a radius above the floor at -1
    EXPECT_FLOAT_EQ(vec(pt::velocity).y, 5.0f);
    call(game::particle_prepare_frame, particle);
    constexpr vaddr list = 0x80680000;
    // The draw returns the address after its last word, which bounds the words read back below.
    const vaddr end = U32(call(game::particle_draw, list, particle, 0u));
    Words words;
    for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
    ASSERT_GE(words.size(), 8u);
    EXPECT_EQ(Words(words.begin() + 2, words.begin() + 4), (Words{0xDB06001C, 0x80700000}));
    // The last command calls the group's display list, so all state set up before it applies to
    // the sprite.
    EXPECT_EQ(Words(words.end() - 2, words.end()), (Words{0xDE000000, group_list}));
    EXPECT_FALSE(destroyed());
}

// Message 0 ends the particle when either the record address or the id byte matches its owner; one
// match is enough. Message 3 carries both matches and must still do nothing.
TEST_F(ParticleMotion, OwnerRemovalEndsTheParticle) {
    constexpr vaddr data = 0x80670000, owner = 0x80611000;
    struct Case {
        const char* name;
        uint8_t message;
        vaddr word;
        uint8_t id;
        bool ends;
    };
    const Case cases[] = {
        {"by record", 0, owner, 1, true},
        {"by id byte", 0, 0x80612000, 7, true},
        {"another character", 0, 0x80612000, 1, false},
        {"another message", 3, owner, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A destroy recorded by an earlier case must not count for the next one.
        neighbours.clear_calls();
        set(pt::owner, owner);
        set(pt::owner_id, 7);
        write_u32(data, c.word);
        write_u8(data + 4, c.id);
        call(game::particle_owner_message, particle, data, uint32_t{c.message});
        EXPECT_EQ(destroyed(), c.ends);
    }
}

TEST_F(ParticleMotion, BroadcastReachesBothParticleClasses) {
    write_u32(pd::classes, 25);
    write_u32(pd::classes + 4, 72);
    std::vector<uint32_t> classes;
    // The class list is copied while the call runs, since the caller need not keep it in place
    // afterwards.
    neighbours.fake(game::fn::object_broadcast_classes, [&](uint8_t* r, recomp_context* c) {
        const auto call = neighbours.calls_to(game::fn::object_broadcast_classes).back();
        for (uint32_t i = 0; i < call.u32("count"); i++) {
            classes.push_back(game::read_u32(r, call.address("classes") + 4 * i));
        }
    });
    // No data and message 69 must be passed on unchanged; the classes come from the table, not
    // from the caller.
    call(game::broadcast_particle_classes, 0u, 69u);
    EXPECT_EQ(classes, (std::vector<uint32_t>{25, 72}));
    const auto b = neighbours.calls_to(game::fn::object_broadcast_classes).at(0);
    EXPECT_EQ((Words{b.address("data"), b.u32("message")}), (Words{0, 69}));
}

} // namespace
