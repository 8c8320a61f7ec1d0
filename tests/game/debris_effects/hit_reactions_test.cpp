// A character's hit reaction over recording sound, hit-effect, drop and
// damage routines: the part-hit rule, who is sounded, the flags and facing
// handed on; and the death burst's particles, ring, splats and floor scatter.
#include <bit>
#include <optional>
#include <type_traits>
#include <vector>

#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/decompose.h"
#include "game/effects/break_apart.h"
#include "game/effects/particles.h"
#include "game/fire_effects/shot_trace.h"
#include "game/hud/angles.h"
#include "game/hud/floor_contact.h"
#include "game/spray_effects/area_emitters.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace hit_reactions_tests {

using game::float_bits;
using game::vaddr;
namespace cr = game::character_record;
namespace rh = game::ray_hit;
namespace hd = game::hit_reaction_data;

constexpr vaddr records = game::character_data::character_records;

// Each test prepares the victim and the ray hit in game memory, runs the real
// char_take_hit_effects through hit_with, and reads the recorded neighbour calls to see who was
// told what, and in which order.
class CharHitEffectsTest : public test::GameFixture {
protected:
    // The records sit at different indexes so that the two cannot be confused; the attacker's
    // index, 2, is also the owner slot expected later.
    static constexpr vaddr victim = records + 4 * cr::size, attacker = records + 2 * cr::size;
    static constexpr vaddr point = 0x80600000, second = 0x80600010, direction = 0x80600020, hit = 0x80600100;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake_all(game::fn::surface_hit_sound, game::fn::char_drop_items, game::fn::func_15138C80,
                            game::fn::func_15137610, game::fn::char_hit_from_object);
        // The returned angle is set by the test instead of computed, which lets facing be checked
        // with exact numbers. The arguments are kept so that their order can be checked
        // separately.
        neighbours.fake(game::fn::atan2f_positive, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::atan2f_positive);
            atan_arguments = {received.f32("y"), received.f32("x")};
            c->f0.fl = angle;
        });
        // A factor of 2 instead of 1 makes a skipped multiplication visible; the facing test
        // halves its angles to make up for it.
        write_f32(hd::yaw_to_steps, 2.0f);
        game::write_vec3(rdram, direction, {0.0f, 0.0f, 1.0f});
        // Type 42 is one of those that make a sound, so the surface sound appears in the call
        // lists of tests that leave the type alone.
        game::store(rdram, victim, cr::type, 42);
        game::store(rdram, victim, cr::life, 5);
        game::store(rdram, hit, rh::distance, 321.0f);
    }

    // The part number travels in the hit's priority field, and it counts only when the kind is
    // zone_hit.
    void part_hit(uint8_t kind, uint8_t part) {
        game::store(rdram, hit, rh::kind, kind);
        game::store(rdram, hit, rh::priority, part);
    }

    // Earlier calls are dropped first, so a loop over cases sees just the calls of its own hit. A
    // ray of 0 stands for a hit without a RayHit. The tag 0x33 and group 7 are distinctive values
    // that can be recognised where they are handed on.
    void hit_with(vaddr from, vaddr ray, uint32_t flags = 0x0005) {
        neighbours.clear_calls();
        call(game::char_take_hit_effects, victim, from, point, second, ray, flags, direction, 0x33u, 7u);
    }

    // The arc tangent is a calculation and not a reaction, so it is left out and the order of the
    // remaining calls can be compared exactly.
    std::vector<uint32_t> order() const {
        std::vector<uint32_t> out;
        for (const test::NeighbourCall& c : neighbours.calls())
            if (c.vram != game::fn::atan2f_positive.address) out.push_back(c.vram);
        return out;
    }

    float angle = 0.0f;
    std::pair<float, float> atan_arguments;
};

// A zone hit on part 10 costs one life while more than two remain, so 5 becomes 4 and 3 becomes 2.
// At 2 or 1 it goes straight to 0 and adds the drop and break-apart calls. Part 9, a body hit or a
// missing ray leaves life as it was.
TEST_F(CharHitEffectsTest, PartHitRuleAndWhatIsDelivered) {
    struct Case {
        const char* name;
        uint8_t life, kind, part;
        bool with_ray;
        uint8_t life_after;
        std::vector<uint32_t> calls;
        // A surviving victim gets the caller's 0x0005 with 0x000E0000 added. A fatal part hit
        // replaces the flags altogether with 0x00180020, in which the caller's bits are gone. The
        // last row's 0 is never compared, as nothing is delivered there.
        uint32_t flags;
    };
    const uint32_t s = game::fn::surface_hit_sound.address, fx = game::fn::func_15137610.address, hit_to = game::fn::char_hit_from_object.address;
    const uint32_t drop = game::fn::char_drop_items.address, apart = game::fn::func_15138C80.address;
    const Case cases[] = {
        {"part 10 on 5 HP", 5, rh::zone_hit, 10, true, 4, {s, fx, hit_to}, 0x000E0005},
        {"part 10 on 3 HP", 3, rh::zone_hit, 10, true, 2, {s, fx, hit_to}, 0x000E0005},
        {"part 10 on 2 HP", 2, rh::zone_hit, 10, true, 0, {s, drop, apart, fx, hit_to}, 0x00180020},
        {"part 10 on 1 HP", 1, rh::zone_hit, 10, true, 0, {s, drop, apart, fx, hit_to}, 0x00180020},
        {"another part", 2, rh::zone_hit, 9, true, 2, {s, fx, hit_to}, 0x000E0005},
        {"body hit, not a zone", 2, rh::body, 10, true, 2, {s, fx, hit_to}, 0x000E0005},
        {"no RayHit", 2, 0, 0, false, 2, {s, fx, hit_to}, 0x000E0005},
        {"down at entry: sound only", 0, rh::zone_hit, 10, true, 0, {s, drop, apart, fx}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The routine writes life back to the record, so it has to be set again for each row.
        game::store(rdram, victim, cr::life, c.life);
        part_hit(c.kind, c.part);
        hit_with(attacker, c.with_ray ? hit : 0);
        EXPECT_EQ(game::load(rdram, victim, cr::life), c.life_after);
        EXPECT_EQ(order(), c.calls);
        const auto delivered = neighbours.calls_to(game::fn::char_hit_from_object);
        // Delivery is missing in the row that starts at 0 life. The order check above already
        // fails if it is missing elsewhere, so this test merely protects the index.
        if (!delivered.empty()) {
            EXPECT_EQ(delivered[0].address("target"), victim);
            EXPECT_EQ(delivered[0].u32("flags"), c.flags);
        }
        const auto effect = neighbours.calls_to(game::fn::func_15137610);
        ASSERT_EQ(effect.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{effect[0].address("character"), effect[0].address("from"), effect[0].address("to"),
                                         effect[0].address("direction")}),
                  (std::vector<uint32_t>{victim, point, second, direction}));
        EXPECT_EQ(effect[0].u32("tag"), 0x33u);
        EXPECT_EQ(effect[0].u32("group"), 7u);
        // On a hit that takes the last life, the break-apart call gets its own tag 255 and group
        // 1, not the 0x33 and 7 that the hit effect receives.
        if (c.life_after == 0 && c.life != 0) {
            EXPECT_EQ(neighbours.calls_to(game::fn::func_15138C80)[0].u32("tag"), 255u);
            EXPECT_EQ(neighbours.calls_to(game::fn::func_15138C80)[0].u32("group"), 1u);
        }
    }
}

// Types 9, 42 and 180 sound, while 10 and the two ends of the byte range, 0 and 255, stay silent.
// The distance comes from the RayHit, and is 0 when there is none.
TEST_F(CharHitEffectsTest, SoundsForListedTypesWithTheRayDistance) {
    struct Case {
        uint8_t type;
        bool with_ray, sounds;
        float distance;
    };
    const Case cases[] = {{42, false, true, 0.0f}, {42, true, true, 321.0f}, {9, true, true, 321.0f},
                          {180, false, true, 0.0f}, {10, true, false, 0}, {0, true, false, 0}, {255, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        game::store(rdram, victim, cr::type, c.type);
        game::store(rdram, victim, cr::life, 5);
        // Kind and part 0 keep the part-hit rule out of the way, so the type alone separates the
        // cases.
        part_hit(0, 0);
        hit_with(attacker, c.with_ray ? hit : 0);
        const auto sounds = neighbours.calls_to(game::fn::surface_hit_sound);
        ASSERT_EQ(sounds.size(), c.sounds ? 1u : 0u);
        // A silent type has no recorded call, so reading sounds[0] below would run past the end of
        // an empty list.
        if (!c.sounds) continue;
        EXPECT_EQ(test::declared_words(sounds[0], 0, 4), (std::vector<uint32_t>{attacker, point, direction, 9u}));
        EXPECT_EQ(sounds[0].f32("distance"), c.distance);
    }
}

// Facing is the scaled angle cut to a whole number, less 0x3FFF, kept to 16 bits. An angle of 0
// gives 0xC001, 8192 gives 0xE001 and 16384 gives 1. Rounding 16384.75 would give 2, so that row
// pins truncation. The slot is the attacker's record index, or -1 without an attacker.
TEST_F(CharHitEffectsTest, FacingAndAttackerSlot) {
    struct Case {
        const char* name;
        float angle;
        vaddr from;
        uint32_t facing, slot;
    };
    const Case cases[] = {
        {"along +z, attacker 2", 0.0f, attacker, 0xC001, 2},
        {"a quarter turn", 16384.0f, attacker, 0x0001, 2},
        {"an eighth", 8192.0f, attacker, 0xE001, 2},
        {"fractions truncate", 16384.75f, records, 0x0001, 0},
        {"no attacker", 0.0f, 0, 0xC001, 0xFFFFFFFF},
    };
    // The components differ in size and sign, so swapping x and z in the arc tangent call would
    // show.
    game::write_vec3(rdram, direction, {0.25f, 0.0f, -1.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Halving cancels yaw_to_steps, and the values are chosen so that halving and doubling are
        // exact in a float.
        angle = c.angle / 2.0f;
        hit_with(c.from, 0);
        const auto delivered = neighbours.calls_to(game::fn::char_hit_from_object);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].u32("yaw"), c.facing);
        EXPECT_EQ(delivered[0].u32("owner"), c.slot);
        EXPECT_EQ(atan_arguments, std::make_pair(0.25f, -1.0f));
    }
}

// The fakes of this fixture copy the structures that char_death_burst passes by address while each
// call is running, so the tests can examine them after the routine has returned and its buffers
// are no longer valid.
class DeathBurstTest : public test::GameFixture {
protected:
    static constexpr vaddr c = records + 6 * cr::size, joints = 0x80640000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // The first two get a behaviour of their own below; floor_contact_from_object just records
        // its calls.
        neighbours.fake_all(game::fn::mtx_decompose_fixed, game::fn::joint_point_to_world,
                            game::fn::floor_contact_from_object);
        // The three outputs receive 10, 20 and 30, different values that show which one lands in
        // which particle field.
        neighbours.fake(game::fn::mtx_decompose_fixed, [](uint8_t* r, recomp_context* x) {
            for (uint32_t i = 0; i < 3; i++) game::write_f32(r, game::arg_word(r, x, 4 + i), 10.0f * (i + 1));
        });
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            game::write_vec3(r, received.address("out"),
                             game::read_vec3(r, received.address("offset")));  // identity joint
        });
        // The inputs are returned as the vector: yaw as x, pitch as a signed byte as y, and length
        // as z. The particle's velocity fields then show the drawn angles and speed directly, with
        // no trigonometry to undo.
        neighbours.fake(game::fn::dir_from_angles, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::dir_from_angles);
            game::write_vec3(
                r, received.address("out"),
                {float(received.u32("yaw")), float(int8_t(received.u32("pitch"))), received.f32("length")});
        });
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* r, recomp_context* x) {
            std::vector<uint8_t> t(124);
            game::read_bytes(r, neighbours.last(game::fn::particle_spawn_simple).address("source"), t.data(), t.size());
            particles.push_back(t);
        });
        neighbours.fake(game::fn::ring_burst_sin, [this](uint8_t* r, recomp_context* x) {
            ring.resize(0x88);
            game::read_bytes(r, neighbours.last(game::fn::ring_burst_sin).address("burst"), ring.data(), ring.size());
        });
        neighbours.fake(game::fn::splat_below_point, [this](uint8_t* r, recomp_context* x) {
            splats.resize(0x30);
            game::read_bytes(r, neighbours.last(game::fn::splat_below_point).address("burst"), splats.data(),
                             splats.size());
        });
        // The "word" argument is an address, and the byte it points to is read now, while the
        // caller's storage still holds it.
        neighbours.fake(game::fn::scatter_on_floor, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::scatter_on_floor);
            scatter_centre = game::read_vec3(r, received.address("centre"));
            scatter_byte = game::read_u8(r, received.u32("word"));
        });
        // A height of 0 means that the 200 expected later for the scatter centre is purely the
        // offset added by the burst.
        game::write_vec3(rdram, c + cr::pos, {100.0f, 0.0f, -50.0f});
        game::store(rdram, c, cr::scale_x, 3.0f);
        game::store(rdram, c, cr::scale_y, 5.0f);
        game::store(rdram, c, cr::id, 0x2A);
        game::store(rdram, c, cr::joints, joints);
        // The x of each offset is its own index, so a particle's position tells which table entry
        // it came from.
        for (uint32_t i = 0; i < 7; i++) {
            game::write_vec3(rdram, hd::body_offsets + 12 * i, {float(i), 1.0f, 2.0f});
            // The 0xABCD in the upper half must not reach the particle: entry 0 is expected as
            // plain 60 and entry 6 as 66.
            write_u32(hd::body_sprites + 4 * i, 0xABCD0000u + 60 + i);
        }
        write_f32(hd::body_speed_range, 10.0f);
        write_f32(hd::body_speed_base, 1.0f);
        write_f32(hd::body_rebound, 0.5f);
        write_f32(hd::chunk_second_min, 4.5f);
        write_f32(hd::chunk_second_range, 2.25f);
        write_f32(hd::splat_reach, 777.0f);
    }

    // Bytes are joined with the highest first and then cast, so a halfword 0xFFC0 read as int16_t
    // gives -64. T can be at most four bytes wide. Access through at() throws if the buffer was
    // never filled, instead of reading past its end.
    template <typename T>
    static T be(const std::vector<uint8_t>& b, uint32_t at) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < sizeof(T); i++) v = (v << 8) | b.at(at + i);
        if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(v);
        else return static_cast<T>(v);
    }

    // It stays empty until SetUp emplaces it, once the base fixture is ready.
    std::optional<test::RandomDraws> draws;
    std::vector<std::vector<uint8_t>> particles;
    std::vector<uint8_t> ring, splats;
    game::Vec3 scatter_centre{};
    uint8_t scatter_byte = 0;
};

// A null joints pointer has to end the routine before its first call, since the particle positions
// are worked out through the joints.
TEST_F(DeathBurstTest, NoSkeletonNoBurst) {
    game::store(rdram, c, cr::joints, 0u);
    call(game::char_death_burst, c, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(DeathBurstTest, SevenParticlesRingSplatsAndScatter) {
    // Per particle: yaw, pitch, speed, spin x, spin z, gravity, life.
    draws->script_u32({0x1FF, 24, 100});
    draws->script_unit({0.5f, 0.0f, 0.0f, 0.0f});
    call(game::char_death_burst, c, 0x44u, 3u);
    ASSERT_EQ(particles.size(), 7u);
    const auto& first = particles[0];
    EXPECT_EQ(be<float>(first, 0x04), 0.5f);
    // Both sizes are 4, the mean of scale_x 3 and scale_y 5.
    EXPECT_EQ(be<float>(first, 0x08), 4.0f);
    EXPECT_EQ(be<float>(first, 0x0C), 4.0f);
    EXPECT_EQ(be<float>(first, 0x10), 10.0f);
    EXPECT_EQ(be<float>(first, 0x18), 30.0f);
    EXPECT_EQ(be<float>(first, 0x20), 0.0f);
    // The draw 0x1FF keeps its low byte, 255.
    EXPECT_EQ(be<float>(first, 0x34), 255.0f);     // yaw byte
    EXPECT_EQ(be<float>(first, 0x38), -40.0f);     // 24 % 25 - 64
    EXPECT_EQ(be<float>(first, 0x3C), 6.0f);       // 0.5 x 10 + 1
    EXPECT_EQ(be<uint32_t>(first, 0x50), 0x39E9u);
    // The draw of 100 comes on top of a minimum of 100, which is why the loop further down demands
    // at least 100 of each particle.
    EXPECT_EQ(be<int16_t>(first, 0x54), 200);
    EXPECT_EQ(be<uint16_t>(first, 0x56), 60);
    EXPECT_EQ(be<uint32_t>(first, 0x60), 0xFF0D0007u);
    EXPECT_EQ(be<uint32_t>(first, 0x6C), c);
    EXPECT_EQ(first.at(0x70), 0x2A);
    EXPECT_EQ(be<int16_t>(first, 0x72), 12);
    EXPECT_EQ(be<int16_t>(first, 0x74), 21);
    EXPECT_EQ(be<float>(particles[6], 0x28), 6.0f);  // offset 6 through joint 0
    EXPECT_EQ(be<uint16_t>(particles[6], 0x56), 66);
    for (const auto& p : particles) EXPECT_GE(be<int16_t>(p, 0x54), 100);
    // The tag and group given to char_death_burst must reach each spawn unchanged; the scatter
    // call is held to the same values below.
    for (const auto& spawn : neighbours.calls_to(game::fn::particle_spawn_simple))
        EXPECT_EQ(spawn.words({"light_sets", "light_word", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 255, 0, 0x44, 3}));

    EXPECT_EQ(be<float>(ring, 0x04), 200.0f);
    EXPECT_EQ(be<float>(ring, 0x14), 4.5f);
    EXPECT_EQ(be<float>(ring, 0x18), 2.25f);
    EXPECT_EQ(be<int16_t>(ring, 0x2C), -64);
    EXPECT_EQ(be<uint32_t>(ring, 0x64), 0x00220005u);
    EXPECT_EQ(be<int16_t>(ring, 0x82), 25);
    EXPECT_EQ(be<uint32_t>(ring, 0x84), 0u) << "the word the game leaves unset is zero";
    EXPECT_EQ(be<int32_t>(splats, 0x00), 15);
    EXPECT_EQ(be<float>(splats, 0x0C), 200.0f);
    EXPECT_EQ(be<int16_t>(splats, 0x18), -29);
    EXPECT_EQ(be<float>(splats, 0x1C), 777.0f);
    EXPECT_EQ(splats.at(0x2C), 2);

    const auto scatter = neighbours.calls_to(game::fn::scatter_on_floor);
    ASSERT_EQ(scatter.size(), 1u);
    EXPECT_EQ(scatter_centre.y, 200.0f);
    EXPECT_EQ(scatter[0].f32("bottom"), -1800.0f);
    EXPECT_EQ(scatter[0].f32("radius"), 200.0f);
    // The draw behind this count is not scripted, so the test accepts the whole range from 7 to
    // 10.
    EXPECT_GE(scatter[0].u32("count"), 7u);
    EXPECT_LE(scatter[0].u32("count"), 10u);
    EXPECT_EQ(scatter[0].u32("handler"), 0u);
    EXPECT_EQ(scatter_byte, 2);
    EXPECT_EQ(scatter[0].u32("tag"), 0x44u);
    EXPECT_EQ(scatter[0].u32("group"), 3u);
    // Seven draws make up one particle, so this prefix fixes the order in which the scripted
    // values are consumed.
    EXPECT_EQ(draws->order().substr(0, 7), "UURRRRU");
}

} // namespace hit_reactions_tests
