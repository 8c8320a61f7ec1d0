// Particle emitters: the 49 creation arguments, volleys by interval and
// ticks, life, the draws each candidate makes per flag combination, the
// position sources and the arguments handed to the particle.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/modes/object_lists.h"
#include "game/sprite_particles/particle_bursts.h"
#include "sprite_particle_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace pe = game::particle_emitter;
namespace fl = game::emitter_flags;
namespace ped = game::particle_emitter_data;
using Args = std::vector<uint32_t>;

// Keeps one emitter record in emulated memory and swaps particle creation for a recorder, so a
// test sets fields, calls update() and compares how many particles were asked for and with which
// words. The defaults (plain class, no character, endless life, count 1, the rest zero) make one
// update yield one particle at the fixed point.
class ParticleEmitters : public test::SpriteParticleFixture {
protected:
    static constexpr vaddr emitter = 0x80600100;

    void SetUp() override {
        SpriteParticleFixture::SetUp();
        random.emplace(neighbours);  // over the generator the routines' entry planted
        // Zero is the quiet value of the fields a test leaves alone: interval 0 gives one volley a
        // frame, chance 0 makes no chance draw, and flags 0 select the fixed point.
        for (uint32_t i = 0; i < pe::size; i += 4) write_u32(emitter + i, 0);
        write_u8(emitter, pe::class_plain);
        write_u8(emitter + 0x0C, 0x21);  // tag
        write_u8(emitter + 0x01, 1);     // group
        e(pe::character_slot, pe::no_character);
        e(pe::life, pe::endless);
        e(pe::count, 1);
        // Each request is kept as 31 raw argument words. Where a value is signed and halfword
        // wide, some tests narrow it to int16_t before comparing, so that the upper half of the
        // word does not matter.
        neighbours.fake(game::fn::emitter_particle_create, [this](uint8_t* r, recomp_context* c) {
            Args a;
            for (unsigned i = 0; i < 31; i++) a.push_back(game::arg_word(r, c, i));
            particles.push_back(a);
        });
        // Destruction is only counted here, so the record stays readable afterwards and a test can
        // check the life left in an emitter that has just ended.
        neighbours.fake(game::fn::object_destroy);
    }

    template <typename T, typename V>
    void e(game::RecordField<T> field, V value) { game::store(rdram, emitter, field, value); }
    template <typename T>
    T e(game::RecordField<T> field) { return game::load(rdram, emitter, field); }

    // Returns the particles made by this one call, not the total. The list keeps growing across
    // calls, so a test that reads particles[0] after earlier updates clears the list first.
    size_t update() {
        const size_t before = particles.size();
        call(game::particle_emitter_update, emitter);
        return particles.size() - before;
    }

    // Empty until SetUp has run the base set-up, because the draws must be laid over the generator
    // that is planted there. draws() dereferences it unchecked and is valid only after that point.
    std::optional<test::RandomDraws> random;
    test::RandomDraws& draws() { return *random; }
    std::vector<Args> particles;
};

// Gives every argument a value that tells its index, then checks where each one lands. Argument 27
// is 0x11B, so a halfword field shows 0x11B, while a byte field fed by argument 39 (0x127) shows
// 0x27.
TEST_F(ParticleEmitters, CreateStoresEachArgument) {
    struct Case {
        const char* name;
        uint32_t class_flag, count;
        uint8_t expected_class, expected_count;
    };
    const Case cases[] = {
        {"class 0x11 keeps its count", 0, 10, 0x11, 10},
        {"class 0x66 runs at most 3", 1, 10, 0x66, 3},
        {"class 0x66 below the cap", 1, 2, 0x66, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xAA fill makes a field that create does not write stand out. It also proves that
        // countdown is set to 0 rather than merely found at 0.
        for (uint32_t i = 0; i < pe::size; i++) write_u8(emitter + i, 0xAA);
        neighbours.fake(game::fn::object_create, emitter);
        neighbours.clear_calls();
        uint32_t a[49];
        for (uint32_t i = 0; i < 49; i++) a[i] = 0x100 + i;  // bytes keep the low 8 bits
        // Life is wider than a byte to show its two copies: the life field keeps 0x1234, and the
        // initial life keeps only the low byte, 0x34.
        a[31] = 0x1234;  // life
        a[41] = c.count;
        a[44] = c.class_flag;
        EXPECT_EQ(U32(game::call_function(rdram, &ctx, game::particle_emitter_create, a, 49)), emitter);
        const auto made = neighbours.calls_to(game::fn::object_create).at(0);
        EXPECT_EQ((Args{made.u32("cls"), made.u32("group"), made.u32("size"), made.u32("alignment"), made.u32("tag"),
                        made.u32("request")}),
                  (Args{c.expected_class, 0x130, 76, 0, 0x2F, 1}));
        EXPECT_EQ(e(pe::position[2]), 0x102);
        for (uint32_t i = 0; i < 24; i++) EXPECT_EQ(read_u8(emitter + 0x24 + i), 3 + i) << "byte " << i;
        EXPECT_EQ((Args{uint32_t(e(pe::width)), uint32_t(e(pe::height_range)), e(pe::life), e(pe::initial_life),
                        e(pe::scatter_radius), e(pe::particle_timer), uint32_t(e(pe::speed_y)), e(pe::speed_y_range),
                        e(pe::flags), e(pe::interval), e(pe::chance), e(pe::count), e(pe::launch_speed),
                        e(pe::launch_offset), e(pe::joint), e(pe::timed_action), e(pe::countdown)}),
                  (Args{0x11B, 0x11E, 0x1234, 0x34, 0x20, 0x23, 0x124, 0x125, 0x126, 0x27, 0x28, c.expected_count,
                        0x2A, 0x2B, 0x2D, 0x2E, 0}));
    }
    // When object creation hands back 0, create has no record to fill and must return 0 itself.
    neighbours.fake(game::fn::object_create, 0);
    uint32_t a[49] = {};
    EXPECT_EQ(U32(game::call_function(rdram, &ctx, game::particle_emitter_create, a, 49)), 0u);
}

// Volleys fall on a tick grid that starts at the first frame. With interval 3 they are due at
// ticks 0, 3, 6, 9 and 12; at 2 ticks a frame, frame 1 covers ticks 0 and 1, frame 2 covers 2 and
// 3, and frame 3 covers 4 and 5 and so gets none. One long frame can hold several: interval 2 over
// 6 ticks fires at 0, 2 and 4.
TEST_F(ParticleEmitters, VolleysFollowIntervalAndTicks) {
    struct Case {
        const char* name;
        uint8_t interval;
        int32_t ticks;
        std::vector<size_t> volleys;  // per frame
    };
    const Case cases[] = {
        {"interval 3 at 2 ticks: frames 1, 2, 4, 5, 7", 3, 2, {1, 1, 0, 1, 1, 0, 1}},
        {"interval 2 at 6 ticks: 3 in one frame", 2, 6, {3, 3}},
        {"interval 0: one a frame whatever the ticks", 0, 6, {1, 1, 1}},
        {"interval 4 at 1 tick", 4, 1, {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e(pe::interval, c.interval);
        // The previous case leaves its remainder in the countdown; without this reset the first
        // frame of the next case might not fire.
        e(pe::countdown, 0);
        set_ticks(c.ticks);
        std::vector<size_t> volleys;
        for (size_t i = 0; i < c.volleys.size(); i++) volleys.push_back(update());
        EXPECT_EQ(volleys, c.volleys);
    }
    // Each volley runs count candidates.
    e(pe::count, 4);
    // Interval 0 limits the frame to a single volley, so the 4 particles can only come from the
    // count.
    e(pe::interval, 0);
    e(pe::countdown, 0);
    EXPECT_EQ(update(), 4u);
}

// Life drops by the frame's ticks, and the emitter is destroyed once nothing would be left. The
// ending frame still makes its particle and does not store the reduced life: life 2 at 6 ticks
// stays 2 instead of wrapping below zero.
TEST_F(ParticleEmitters, LifeCountsDownByTicks) {
    struct Case {
        const char* name;
        uint16_t life;
        int32_t ticks;
        uint16_t life_after;
        bool destroyed;
    };
    const Case cases[] = {
        {"endless never counts", 0xFFFF, 6, 0xFFFF, false},
        {"life 5 at 2 ticks", 5, 2, 3, false},
        {"life 1 spawns, then ends", 1, 1, 1, true},
        {"life 2 at 6 ticks ends", 2, 6, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        e(pe::life, c.life);
        e(pe::countdown, 0);
        set_ticks(c.ticks);
        EXPECT_EQ(update(), 1u);
        EXPECT_EQ(e(pe::life), c.life_after);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed ? 1u : 0u);
    }
}

// A joints address of 0 suppresses the particles but not the clocks. Over three 1-tick frames with
// interval 2, volleys fall due on frames 1 and 3, which leaves the countdown at 1, and life goes
// from 10 to 7.
TEST_F(ParticleEmitters, CharacterWithoutJointsMakesNoParticles) {
    const uint8_t slot = 5;
    const vaddr character = ped::character_records + game::character_record::size * slot;
    write_u32(character + ped::character_joints, 0);
    e(pe::character_slot, slot);
    e(pe::interval, 2);
    e(pe::life, 10);
    set_ticks(1);
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(e(pe::countdown), 1);
    EXPECT_EQ(e(pe::life), 7);
}

// The order of draws is part of the behaviour: every other user of the
// generator sees the sequence that is left.
TEST_F(ParticleEmitters, DrawsPerCandidateByFlags) {
    struct Case {
        const char* name;
        uint16_t flags;
        uint8_t chance;
        // One U for each expected draw, written as a sum of the groups: a scatter takes two draws
        // for the radius and two for the height, so the plain case has 4 + 2 + 1 + 4 = 11.
        std::string order;
    };
    // Every range and scatter is set; the chance, when given, passes.
    const Case cases[] = {
        {"plain: scatter, width, height, speed, four motion bytes", 0, 0, std::string(4 + 2 + 1 + 4, 'U')},
        {"chance first", 0, 200, std::string(1 + 4 + 2 + 1 + 4, 'U')},
        {"uniform size: one size draw", fl::uniform_size, 0, std::string(4 + 1 + 1 + 4, 'U')},
        {"launch: direction, one unused, no speed or motion draws", fl::launch, 0, std::string(3 + 4 + 2, 'U')},
        {"launch upper half", fl::launch | fl::upper_half, 0, std::string(3 + 4 + 2, 'U')},
        {"keep attach motion", fl::keep_attach_motion, 0, std::string(4 + 2, 'U')},
    };
    // These stay set through all the cases, so a group missing from the expected order was dropped
    // by the flag and not by an empty range.
    e(pe::scatter_radius, 10);
    e(pe::scatter_height, 10);
    e(pe::width_range, 3);
    e(pe::height_range, 3);
    e(pe::speed_y_range, 3);
    for (uint32_t i = 0; i < 4; i++) e(pe::motion_range[i], 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e(pe::flags, c.flags);
        e(pe::chance, c.chance);
        // In the chance case the first draw must pass, and 0 is below 200. In the other cases the
        // same value simply feeds whichever draw comes first.
        draws().script_u32({0});
        // The log runs on across cases, so only the part added by this update is compared.
        const size_t before = draws().order().size();
        EXPECT_EQ(update(), 1u);
        EXPECT_EQ(draws().order().substr(before), c.order);
    }
    // A failed chance draws nothing more.
    e(pe::flags, 0);
    e(pe::chance, 10);
    draws().script_u32({0xFF});
    const size_t before = draws().order().size();
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(draws().order().substr(before), "U");
}

// A candidate is made when its drawn byte is below the limit. With chance_by_life the limit is
// chance x life / initial life: 200 x 50 / 100 = 100, so 99 passes and 100 fails. For an endless
// emitter even chance 1 gives 65535 / 255 = 257, above any byte.
TEST_F(ParticleEmitters, ChanceThresholds) {
    struct Case {
        const char* name;
        uint16_t flags, life;
        uint8_t initial, chance;
        uint32_t draw;
        bool made;
    };
    const Case cases[] = {
        {"255 fails only at 255", 0, 0xFFFF, 0xFF, 255, 254, true},
        {"255 at 255", 0, 0xFFFF, 0xFF, 255, 255, false},
        {"by life: 50 of 100 halves 200", fl::chance_by_life, 50, 100, 200, 99, true},
        {"by life: 100 is past half", fl::chance_by_life, 50, 100, 200, 100, false},
        {"by life, endless: every byte passes", fl::chance_by_life, 0xFFFF, 0xFF, 1, 255, true},
        {"by life, initial 0: the chance unscaled", fl::chance_by_life, 0x200, 0, 100, 99, true},
        {"by life, initial 0: and its limit", fl::chance_by_life, 0x200, 0, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e(pe::flags, c.flags);
        // Written again for each case because an update counts life down, which would shift the
        // next case's limit.
        e(pe::life, c.life);
        e(pe::initial_life, c.initial);
        e(pe::chance, c.chance);
        e(pe::countdown, 0);
        draws().script_u32({c.draw});
        EXPECT_EQ(update(), c.made ? 1u : 0u);
    }
}

// The three position sources share every other argument, so one expected list serves them all:
// words 0 to 2 position, 3 to 12 looks, 13 to 16 motion, 17 to 22 behaviour bytes, then size,
// timer, vertical speed, class choice, timed action, tag and group.
TEST_F(ParticleEmitters, ParticleArgumentsBySource) {
    const vaddr source = 0x80650000;
    write_u16(source, static_cast<uint16_t>(-30));
    write_u16(source + 2, 40);
    write_u16(source + 4, 50);
    write_f32(source + 8, -7.9f);
    write_f32(source + 12, 8.9f);
    write_f32(source + 16, 1000.5f);
    struct Case {
        const char* name;
        uint16_t flags;
        vaddr where;
        Args position;  // x, y, z as the particle gets them
    };
    const Case cases[] = {
        {"fixed point", 0, 0, {10, 20, 5}},
        {"halfwords at an address, height offset", fl::follow_halfwords, source, {uint32_t(-30), 45, 50}},
        {"floats at an address, toward zero", fl::follow_floats, source + 8, {uint32_t(-7), 13, 1000}},
    };
    for (uint32_t i = 0; i < 10; i++) e(pe::looks[i], 0x60 + i);
    for (uint32_t i = 0; i < 6; i++) e(pe::behaviour_bytes[i], 0x70 + i);
    for (uint32_t i = 0; i < 4; i++) e(pe::motion_base[i], 250);
    e(pe::motion_range[1], 20);  // 250 + 19 is capped at 255
    e(pe::width, 8);
    e(pe::height, 9);
    e(pe::speed_y, -3);
    e(pe::particle_timer, 12);
    e(pe::timed_action, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e(pe::flags, c.flags);
        if (c.where != 0) {
            // When following an address, the first two position halfwords carry its upper and
            // lower halves: 0x80650008 is stored as 0x8065 and 0x0008.
            e(pe::position[0], static_cast<int16_t>(c.where >> 16));
            e(pe::position[1], static_cast<int16_t>(c.where & 0xFFFF));
        } else {
            e(pe::position[0], 10);
            e(pe::position[1], 20);
        }
        // This field has two meanings: z for the fixed point, and a height added to y when an
        // address is followed. So 40 becomes 45, and 8.9 becomes 13 after truncation.
        e(pe::position[2], 5);
        draws().script_u32({19});
        particles.clear();
        ASSERT_EQ(update(), 1u);
        const Args& a = particles[0];
        EXPECT_EQ((Args{uint32_t(int16_t(a[0])), uint32_t(int16_t(a[1])), uint32_t(int16_t(a[2]))}), c.position);
        EXPECT_EQ(Args(a.begin() + 3, a.begin() + 13), (Args{0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69}));
        EXPECT_EQ(Args(a.begin() + 13, a.begin() + 23),
                  (Args{250, 255, 250, 250, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75}));
        EXPECT_EQ((Args{a[23], a[24], a[25], uint32_t(int16_t(a[26])), a[27], a[28], a[29], a[30]}),
                  (Args{8, 9, 12, uint32_t(-3), 0, 4, 0x21, 1}));
    }
    // Class 0x66 makes class-0x67 particles; keep-attach motion without a
    // character leaves speed and motion bytes at 0.
    write_u8(emitter, pe::class_alt);
    e(pe::flags, fl::keep_attach_motion);
    particles.clear();
    ASSERT_EQ(update(), 1u);
    EXPECT_EQ(particles[0][27], 1u);
    // The motion bases are still 250 and the vertical speed still -3 in the record, so the zeros
    // show that this flag ignores them.
    EXPECT_EQ((Args{particles[0][13], particles[0][14], particles[0][15], particles[0][16], particles[0][26]}),
              (Args{0, 0, 0, 0, 0}));
}

// The scatter: an angle from the low byte of one draw and a distance below
// the amount from the low halfword of the next, round the point in x and z
// by the radius, then up by the height.
TEST_F(ParticleEmitters, ScatterMovesThePointByItsDrawnAngleAndDistance) {
    std::vector<uint32_t> sines, cosines;
    // The fakes return values no single angle would give together, so each coordinate reveals
    // which function scaled it.
    neighbours.fake(game::fn::byte_angle_sinf, [&](uint8_t*, recomp_context* c) {
        sines.push_back(neighbours.last(game::fn::byte_angle_sinf).u32("angle"));
        c->f0.fl = 0.375f;
    });
    neighbours.fake(game::fn::byte_angle_cosf, [&](uint8_t*, recomp_context* c) {
        cosines.push_back(neighbours.last(game::fn::byte_angle_cosf).u32("angle"));
        c->f0.fl = -0.625f;
    });
    e(pe::position[0], 100);
    e(pe::position[1], 200);
    e(pe::position[2], 300);
    e(pe::scatter_radius, 40);
    e(pe::scatter_height, 24);
    // The first pair is the radius: angle 0x1C, then 0x8000 / 0x10000 of 40 = 20. The second is
    // the height: angle 0xF5, then 0xC000 / 0x10000 of 24 = 18. The bits above the byte and the
    // halfword are set to show that they are dropped. The results 107.5, 206.75 and 287.5 are cut
    // to whole numbers.
    draws().script_u32({0x3A1C, 0x18000, 0x1F5, 0xC000});
    ASSERT_EQ(update(), 1u);
    const Args& a = particles[0];
    // 20 round: x 100 + 20 x 0.375, z 300 - 20 x 0.625; 18 up: y 200 + 18 x 0.375.
    EXPECT_EQ((Args{uint32_t(int16_t(a[0])), uint32_t(int16_t(a[1])), uint32_t(int16_t(a[2]))}),
              (Args{107, 206, 287}));
    EXPECT_EQ(sines, (std::vector<uint32_t>{0x1C, 0xF5}));
    // The height takes only the sine of its angle, hence one cosine call against two sine calls.
    EXPECT_EQ(cosines, (std::vector<uint32_t>{0x1C}));
    EXPECT_EQ(draws().unused(), 0u);
}

// From a character's joint: the start at the joint-carried attach point A,
// the motion 8 x (B' - A') less the character's own forward motion.
TEST_F(ParticleEmitters, AJointedCharacterSpawnsAtItsAttachPointWithItsMotion) {
    constexpr uint32_t slot = 2, point = 3;
    constexpr vaddr joints = 0x80660000;
    const vaddr character = ped::character_records + game::character_record::size * slot;
    write_u32(character + ped::character_joints, joints);
    write_u16(character + ped::character_heading, 0x10FF);
    write_f32(character + ped::character_speed, 2.0f);
    const vaddr p = ped::emitter_attach_points + ped::attach_point_size * point;
    const int16_t words[7] = {1, 2, 3, 5, 10, 20, 0x0003};  // A, B, mask
    for (uint32_t i = 0; i < 7; i++) write_u16(p + 2 * i, static_cast<uint16_t>(words[i]));
    neighbours.fake(game::fn::mtx_xform_point, [this](uint8_t*, recomp_context*) {
        const auto c = neighbours.last(game::fn::mtx_xform_point);
        // Joint matrices are 64 bytes each and the emitter's joint is 1, so the second one must be
        // used.
        EXPECT_EQ(c.address("matrix"), joints + 64 * 1);
        write_f32(c.address("out_x"), c.f32("x") + 100.0f);
        write_f32(c.address("out_y"), c.f32("y") + 200.0f);
        write_f32(c.address("out_z"), c.f32("z") + 300.0f);
    });
    std::vector<uint32_t> angles;
    neighbours.fake(game::fn::byte_angle_sinf, [&](uint8_t*, recomp_context* c) {
        angles.push_back(neighbours.last(game::fn::byte_angle_sinf).u32("angle"));
        c->f0.fl = 0.5f;
    });
    neighbours.fake(game::fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.25f; });
    e(pe::character_slot, static_cast<uint8_t>(slot));
    // With a character slot set, the first position field is the index of an attach point and not
    // a coordinate.
    e(pe::position[0], static_cast<int16_t>(point));
    e(pe::joint, 1);
    e(pe::flags, fl::keep_attach_motion);
    draws().script_u32({7});  // the mask keeps 3 of it: B.z = 23
    ASSERT_EQ(update(), 1u);
    const Args& a = particles[0];
    EXPECT_EQ((Args{a[0], a[1], a[2]}), (Args{101, 202, 303}));
    // 8 x (4, 8, 20), less 2 x (0.5, 0.25) x 64: x -32, z 128.
    EXPECT_EQ(static_cast<int16_t>(a[26]), 64) << "the vertical speed";
    // Each horizontal speed travels as a signed halfword split over two motion bytes, high byte
    // first: -32 is 0xFF, 0xE0 and 128 is 0x00, 0x80.
    EXPECT_EQ((Args{a[13], a[14], a[15], a[16]}), (Args{0xFF, 0xE0, 0x00, 0x80}));
    // Only the heading's high byte counts, taken from a quarter turn: 0x10FF gives 0x40 - 0x10 =
    // 0x30.
    EXPECT_EQ(angles, (std::vector<uint32_t>{(64 - 0x10) & 0xFF}));
    EXPECT_EQ(draws().unused(), 0u);
}

// A launch and a spark burst take their direction from random_unit_direction's
// entry, so a mod's replacement there aims them.
TEST_F(ParticleEmitters, LaunchAndSparksTakeTheirDirectionFromItsEntry) {
    std::vector<uint32_t> flags_handed;
    neighbours.fake(game::fn::random_unit_direction, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall call = neighbours.last(game::fn::random_unit_direction);
        flags_handed.push_back(call.u32("flags"));
        write_f32(call.address("x"), 0.25f);
        write_f32(call.address("y"), 0.5f);
        write_f32(call.address("z"), -0.75f);
    });
    e(pe::flags, fl::launch | fl::upper_half);
    e(pe::launch_speed, 10);  // 160 along the direction
    e(pe::launch_offset, 8);
    e(pe::position[0], 100);
    e(pe::position[1], 200);
    e(pe::position[2], 300);
    ASSERT_EQ(update(), 1u);
    const Args& a = particles[0];
    // The start is pushed 8 along the direction: 8 x (0.25, 0.5, -0.75) = (2, 4, -6).
    EXPECT_EQ((Args{a[0], a[1], a[2]}), (Args{102, 204, 294}));
    // 160 along the direction gives x 40, vertical 80 and z -120, which is 0xFF, 0x88 as two
    // bytes.
    EXPECT_EQ((Args{a[13], a[14], a[15], a[16], a[26]}), (Args{0, 40, 0xFF, 0x88, 80}));

    // Sparks reach the same recorder as emitter particles, so the launch's entry has to go first.
    particles.clear();
    game::fn::particle_spark_burst(rdram, &ctx, 10, 20, 30, 1, 100.0f, 9, 1u);
    ASSERT_EQ(particles.size(), 1u);
    const Args& s = particles[0];
    // x speed 25, z speed -75, vertical speed twice 50.
    EXPECT_EQ((Args{s[13], s[14], s[15], s[16], s[26]}), (Args{0, 25, 0xFF, 0xB5, 100}));
    // The launch hands over the emitter's flags whole, while the spark burst passes a fixed 0x40.
    EXPECT_EQ(flags_handed, (std::vector<uint32_t>{fl::launch | fl::upper_half, 0x40}));
}

// Tries all 256 polar bytes at one azimuth, with and without the flag. The unflagged pass is the
// control: it must point down at least once, or the flagged result would prove nothing.
TEST_F(ParticleEmitters, UpperHalfDirectionsNeverPointDown) {
    const vaddr out = 0x80650000;
    bool any_down = false;
    for (uint32_t polar = 0; polar < 256; polar++) {
        for (uint32_t flags : {uint32_t{fl::upper_half}, 0u}) {
            draws().script_u32({polar, 0x40});
            call(game::random_unit_direction, flags, out, out + 4, out + 8);
            if (flags != 0) {
                EXPECT_GE(read_f32(out + 4), 0.0f) << polar;
            } else {
                any_down |= read_f32(out + 4) < 0.0f;
            }
        }
    }
    EXPECT_TRUE(any_down);
    // Polar 64 (level), azimuth 64: along x.
    draws().script_u32({64, 64});
    call(game::random_unit_direction, 0u, out, out + 4, out + 8);
    // 64 of 256 is a quarter turn, where sine is 1 and cosine 0. The tolerance allows for the
    // rounding of the float sine and cosine.
    EXPECT_NEAR(read_f32(out), 1.0f, 1e-6);
    EXPECT_NEAR(read_f32(out + 4), 0.0f, 1e-6);
    EXPECT_NEAR(read_f32(out + 8), 0.0f, 1e-6);
}

} // namespace
