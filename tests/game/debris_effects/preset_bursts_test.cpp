// Ready-made bursts over recording burst, particle, light and sound
// routines: the death cry's three descriptors, the preset burst byte for
// byte, the blast's order, the random flash light, joint sprays and the
// room-bound burst.
#include <bit>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block2/following_sparks.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_record.h"
#include "game/chardraw/decompose.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "record_bytes.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace preset_bursts_tests {

using game::bits_float;
using game::float_bits;
using game::Vec3;
using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace pb = game::preset_burst_data;

constexpr vaddr records = game::character_data::character_records;

using debris_effect_test::Record;

// Reads a big-endian value from a copied block. The bytes are gathered in 32 bits, so T may have
// four bytes at most. Narrowing restores the sign: FF C4 read as int16_t is -60. An offset past
// the block throws from at() instead of reading stray memory.
template <typename T>
T be(const Bytes& b, uint32_t o) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < sizeof(T); i++) v = (v << 8) | b.at(o + i);
    // The four bytes are the float's own bits, so they are reinterpreted and not converted as a
    // number.
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(v);
    else return static_cast<T>(v);
}

// Runs the real burst routines while fakes copy the descriptor blocks they pass on. Input data is
// planted as runs of distinct values, so a number found in a block tells which table entry or
// which fake it came from.
class PresetBurstTest : public test::GameFixture {
protected:
    // The character is entry 3 of the real table, so its address is one that the record layout
    // allows. The points a and b lie just behind the 12 bytes of position.
    static constexpr vaddr c = records + 3 * cr::size, position = 0x80600000, joints = 0x80640000;
    static constexpr vaddr a = 0x80600010, b = 0x80600020;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Copies the block behind the first argument, r4, while the call is running, since the
        // caller may reuse that memory afterwards. Blocks are kept by routine address, so a second
        // call to the same routine replaces the first one's bytes.
        const auto capture = [this](vaddr routine, uint32_t size) {
            neighbours.fake(routine, [this, routine, size](uint8_t* r, recomp_context* x) {
                Bytes bytes(size);
                game::read_bytes(r, U32(x->r4), bytes.data(), size);
                blocks[routine] = bytes;
            });
        };
        capture(game::fn::particle_burst_sprite_list.address, 0x44);
        capture(game::fn::particle_burst_from_ranges.address, 0x3C);
        capture(game::fn::ring_burst_sin.address, 0x88);
        capture(game::fn::burst_spawn_ranged.address, 0x5C);
        capture(game::fn::particle_spawn_simple.address, 124);
        // Takes the template and the position apart: the position is read as three whole numbers
        // and not as floats, which shows how the caller converted it.
        neighbours.fake(game::fn::light_at_position, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
            Bytes bytes(8);
            game::read_bytes(r, received.address("templ"), bytes.data(), bytes.size());
            blocks[game::fn::light_at_position.address] = bytes;
            for (uint32_t i = 0; i < 3; i++)
                light_at.push_back(static_cast<int32_t>(game::read_u32(r, received.address("position") + 4 * i)));
        });
        neighbours.fake_all(game::fn::sound_play_character_voice, game::fn::sound_stop_character_effect,
                            game::fn::floor_contact_from_object, game::fn::particle_ring_spawn,
                            game::fn::char_spark_glow_burst);
        // The centre 1, 2, 3 turns up again in the death cry's descriptors, one value for each
        // axis.
        neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context* x) {
            game::write_vec3(r, neighbours.last(game::fn::char_bounds).address("centre"), {1.0f, 2.0f, 3.0f});
        });
        // Every part of the matrix its own value: place 1, 2, 3, angles 10,
        // 20, 30, scale 4, 5, 6.
        neighbours.fake(game::fn::mtx_decompose_fixed, [this](uint8_t* r, recomp_context*) {
            const test::DeclaredCall received = neighbours.last(game::fn::mtx_decompose_fixed);
            const std::pair<const char*, float> parts[] = {{"x", 1.0f},        {"y", 2.0f},        {"z", 3.0f},
                                                           {"angle_x", 10.0f}, {"angle_y", 20.0f}, {"angle_z", 30.0f},
                                                           {"scale_x", 4.0f},  {"scale_y", 5.0f},  {"scale_z", 6.0f}};
            for (const auto& [name, value] : parts) game::write_f32(r, received.address(name), value);
        });
        // Offsets and outputs are lists of pointers, so each point takes two reads. Moving x alone
        // by 1000 tells a converted point from a raw one and leaves the distance between two
        // points unchanged.
        neighbours.fake(game::fn::joint_points_to_world, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_points_to_world);
            for (uint32_t i = 0; i < received.u32("count"); i++) {
                const Vec3 o = game::read_vec3(r, game::read_u32(r, received.address("offsets") + 4 * i));
                game::write_vec3(r, game::read_u32(r, received.address("outputs") + 4 * i), {o.x + 1000, o.y, o.z});
            }
        });
        game::store(rdram, c, cr::scale_x, 4.0f);
        game::store(rdram, c, cr::scale_y, 8.0f);
        game::store(rdram, c, cr::id, 0x19);
        // Fractions and a negative value are needed to tell truncation from rounding: -20.5 must
        // become -20 and 30.9 must become 30.
        game::write_vec3(rdram, position, {10.5f, -20.5f, 30.9f});
        // Three tables with separate ranges: from 100 for the death cry, from 1 for the spray and
        // from 50 for the preset burst.
        for (uint32_t i = 0; i < 10; i++) write_f32(pb::death_floats + 4 * i, 100.0f + i);
        for (uint32_t i = 0; i < 10; i++) write_f32(pb::spray_floats + 4 * i, 1.0f + i);
        for (uint32_t i = 0; i < 7; i++) write_f32(pb::preset_floats + 4 * i, 50.0f + i);
    }

    // Lists the called routines in order but leaves the random draws out, so a test of the
    // sequence does not depend on how many draws lie in between.
    std::vector<uint32_t> order() const {
        std::vector<uint32_t> out;
        for (const test::NeighbourCall& x : neighbours.calls())
            if (x.vram != game::fn::rand_u32.address && x.vram != game::fn::rand_unit.address)
                out.push_back(x.vram);
        return out;
    }

    std::optional<test::RandomDraws> draws;
    std::map<vaddr, Bytes> blocks;
    std::vector<int32_t> light_at;
};

// The null check comes before everything else. With a character, the sounds come first, then the
// centre and the floor contact, which the three bursts need.
TEST_F(PresetBurstTest, DeathCryAndItsThreeBursts) {
    call(game::type_death_voice_burst, 0u, 1u, 2u);
    EXPECT_TRUE(neighbours.calls().empty()) << "no character, not even the sound";

    call(game::type_death_voice_burst, c, 0x21u, 5u);
    EXPECT_EQ(order(), (std::vector<uint32_t>{game::fn::sound_play_character_voice.address, game::fn::sound_stop_character_effect.address,
                                              game::fn::char_bounds.address, game::fn::floor_contact_from_object.address,
                                              game::fn::particle_burst_sprite_list.address, game::fn::particle_burst_from_ranges.address,
                                              game::fn::ring_burst_sin.address}));
    const auto voice = neighbours.calls_to(game::fn::sound_play_character_voice)[0];
    EXPECT_EQ(test::declared_words(voice, 0, 4), (std::vector<uint32_t>{170, c, 0x7FFF, 1000}));
    EXPECT_EQ(voice.u32("far"), 3000u);
    const auto grouped = neighbours.calls_to(game::fn::particle_burst_sprite_list)[0];
    EXPECT_EQ(test::declared_words(grouped, 1, 4), (std::vector<uint32_t>{0x800AB0B0, 0x800AB0E0, 12}));
    // The first burst must be given the same contact block that the floor routine was asked to
    // fill, so the address is taken from that call.
    const uint32_t contact = neighbours.calls_to(game::fn::floor_contact_from_object)[0].address("contact");
    EXPECT_EQ(test::declared_words(grouped, 4, 15),
              (std::vector<uint32_t>{0, 0, 0, 1, 0xFFFFFFFF, contact, float_bits(20.0f), 0, 0, 0x21, 5}));
    const Bytes& g = blocks[game::fn::particle_burst_sprite_list.address];
    EXPECT_EQ(be<float>(g, 0x08), 1.0f);
    EXPECT_EQ(be<float>(g, 0x10), 3.0f);
    EXPECT_EQ(be<int16_t>(g, 0x18), -60);
    // Entry 0 of the planted table. The next bursts read on from it: 103 and 107 are entries 3 and
    // 7, and the ring's 108 and 109 are entries 8 and 9.
    EXPECT_EQ(be<float>(g, 0x24), 100.0f);
    EXPECT_EQ(be<float>(g, 0x30), 6.0f);
    EXPECT_EQ(g.at(0x40), 11);
    const auto ranged = neighbours.calls_to(game::fn::particle_burst_from_ranges)[0];
    EXPECT_EQ(test::declared_words(ranged, 1, 4), (std::vector<uint32_t>{0x800AB110, 0x800AB114, 1}));
    EXPECT_EQ(test::declared_words(ranged, 4, 8), (std::vector<uint32_t>{0, 0, 0x21, 5}));
    const Bytes& r = blocks[game::fn::particle_burst_from_ranges.address];
    EXPECT_EQ(be<int32_t>(r, 0x00), 15);
    EXPECT_EQ(be<float>(r, 0x24), 103.0f);
    EXPECT_EQ(be<float>(r, 0x38), 107.0f);
    const Bytes& s = blocks[game::fn::ring_burst_sin.address];
    EXPECT_EQ(be<float>(s, 0x04), 2.0f);
    EXPECT_EQ(be<float>(s, 0x14), 108.0f);
    EXPECT_EQ(be<float>(s, 0x18), 109.0f);
    EXPECT_EQ(s.at(0x55), 200);
    EXPECT_EQ(be<int16_t>(s, 0x80), 12);
    EXPECT_EQ(be<uint32_t>(s, 0x84), 0u);
}

// Compares the whole block at once, so a stray write between the named fields fails as well. The
// tag 0x1FF has to be cut to 0xFF.
TEST_F(PresetBurstTest, PresetBurstByteForByte) {
    call(game::burst_preset_spawn, position, 0x1FFu, 9u);
    const auto spawned = neighbours.calls_to(game::fn::burst_spawn_ranged);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].u32("tag"), 0xFFu);
    EXPECT_EQ(spawned[0].u32("group"), 9u);
    Record d(0x5C);
    d.u16(0x02, 255).u16(0x04, 0xFFC0).u16(0x06, 74).u32(0x08, 9).u32(0x0C, 3);
    // All seven planted floats appear in this block, 50 here and 51 to 56 in the fields that
    // follow.
    d.f32(0x10, 10.5f).f32(0x14, -20.5f).f32(0x18, 30.9f).f32(0x1C, 50.0f).f32(0x20, 214.0f).f32(0x24, 203.0f);
    d.f32(0x28, 51.0f).f32(0x2C, 52.0f).f32(0x30, 53.0f).u32(0x34, 7).u32(0x38, 3).f32(0x3C, 45.0f);
    d.f32(0x40, 54.0f).f32(0x44, 55.0f).f32(0x48, 56.0f);
    d.u16(0x4C, 15).u16(0x4E, 15).u16(0x50, 100).u16(0x52, 100).u16(0x54, 12).u16(0x56, 20);
    EXPECT_EQ(blocks[game::fn::burst_spawn_ranged.address], d.bytes);
}

// The draws are handed out in the order they are asked for, so the script fixes the order inside
// the blast too: light duration, light range, then the ring's alpha.
TEST_F(PresetBurstTest, BlastIsBurstLightThenRing) {
    draws->script_u32({4, 55, 10});  // duration, range, ring alpha
    draws->script_unit({0.5f});
    call(game::type_spawn_blast, position, 7u, 2u);
    EXPECT_EQ(order(), (std::vector<uint32_t>{game::fn::burst_spawn_ranged.address, game::fn::light_at_position.address, game::fn::particle_ring_spawn.address}));
    const auto ring = neighbours.calls_to(game::fn::particle_ring_spawn)[0];
    // The third draw, 10, comes out as the ring's alpha of 210.
    EXPECT_EQ(test::declared_words(ring, 0, 4),
              (std::vector<uint32_t>{position, float_bits(14.0f), 0x3FD20C49, float_bits(210.0f)}));
    EXPECT_EQ(test::declared_words(ring, 4, 7), (std::vector<uint32_t>{float_bits(0.0f), 7, 2}));
    const auto light = neighbours.calls_to(game::fn::light_at_position)[0];
    // The range is 34 plus a remainder below 24, so 55 gives 34 + 7 = 41.
    EXPECT_EQ(test::declared_words(light, 2, 4), (std::vector<uint32_t>{34 + 55 % 24, 255}));
    EXPECT_EQ(test::declared_words(light, 4, 11), (std::vector<uint32_t>{161, 162, 255, 0, 0, 7, 2}));
    const Bytes& t = blocks[game::fn::light_at_position.address];
    // The first draw, 4, shows up as 24 in the template's fourth byte. The last two of the eight
    // copied bytes are not compared.
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 6), (Bytes{3, 0xFF, 0, 24, 0, 0}));
    EXPECT_EQ(light_at, (std::vector<int32_t>{10, -20, 30})) << "whole units, truncated";
}

// The character counts as idle only when all four low bits are set; the high nibble has no say. So
// 0xFF blocks the spray just as 0x0F does, while 0x07 and 0xF0 let it through.
TEST_F(PresetBurstTest, SprayAtJointsOnlyWithASkeletonNotIdle) {
    struct Case {
        const char* name;
        vaddr joints;
        uint8_t idle_bits;
        bool sprays;
    };
    const Case cases[] = {{"no skeleton", 0, 0, false},
                          {"idle nibble all set", joints, 0x0F, false},
                          {"idle nibble all set, high bits too", joints, 0xFF, false},
                          {"three idle bits", joints, 0x07, true},
                          {"high bits only", joints, 0xF0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        game::store(rdram, c, cr::joints, k.joints);
        game::store(rdram, c, cr::idle_bits, k.idle_bits);
        call(game::char_spray_at_joints, c, a, b, 0x102u, float_bits(2.0f), 3u, 4u);
        EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), k.sprays ? 1u : 0u);
        if (k.sprays) {
            // The joint number 0x102 is cut to 2, and each joint matrix takes 64 bytes.
            EXPECT_EQ(neighbours.calls_to(game::fn::joint_points_to_world)[0].address("matrix"), joints + 2 * 64);
        }
    }
    // The calls left here are those of the last case, which has to be one that sprays.
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple)[0].words({"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 255, 0, 3, 4}));
}

TEST_F(PresetBurstTest, SpraySpeedGrowsWithTheJointPointsDistance) {
    game::store(rdram, c, cr::joints, joints);
    // A draw, a factor and distances where the distance times the bracket,
    // then the factor, differs from the distance times their product.
    write_f32(0x800AB1D8, 2.3f);
    std::vector<float> speeds;
    for (float length : {3.7f, 10.0f}) {
        // One point at the origin and the other on the y axis make the distance equal to length.
        game::write_vec3(rdram, a, {0, 0, 0});
        game::write_vec3(rdram, b, {0, length, 0});
        // The first draw sets the speed. The three zeros feed the spins and the gravity, which
        // this test leaves out.
        draws->script_unit({0.3f, 0.0f, 0.0f, 0.0f});
        call(game::char_spray_at_joints, c, a, b, 0u, float_bits(2.0f), 3u, 4u);
        const Bytes& t = blocks[game::fn::particle_spawn_simple.address];
        speeds.push_back(be<float>(t, 0x38));
        EXPECT_EQ(be<float>(t, 0x28), 1000.0f) << "from the first point on the joint";
        // The size datum is entry 0 of the planted spray table, 1.0, so 2 x 1 = 2.
        EXPECT_EQ(be<float>(t, 0x08), 2.0f) << "size scale x the size datum";
        EXPECT_EQ(be<float>(t, 0x10), 190.0f) << "the first angle turned half round";
        EXPECT_EQ(be<float>(t, 0x14), 20.0f) << "the other two as they are";
        EXPECT_EQ(be<float>(t, 0x18), 30.0f);
        EXPECT_EQ(be<uint32_t>(t, 0x50), 0x29E8u);
        EXPECT_EQ(be<uint16_t>(t, 0x56), pb::spray_sprite);
        EXPECT_EQ(be<uint32_t>(t, 0x6C), c);
        EXPECT_EQ(t.at(0x70), 0x19);
        EXPECT_EQ(be<int16_t>(t, 0x74), 42);
    }
    // For 3.7 the bracket is 230.5, the product 852.85, and times 2.3 about 1961.555. The exact
    // float is expected, so the order of the multiplications counts.
    EXPECT_EQ(speeds, (std::vector<float>{1961.5550537109375f, 5301.5f})) << "(D x (0.3 x 105 + 199)) x 2.3";
}

TEST_F(PresetBurstTest, SpraySpinsGravityAndLifeInTheirDrawOrder) {
    // The speed draw, then the two spins, then the gravity, each off 0 so
    // that (r x a + b) x c differs from r x a + b x c; the size and spread
    // data are 1, 2, ... 10 from 0x800AB1D4 on.
    game::store(rdram, c, cr::joints, joints);
    game::write_vec3(rdram, a, {0, 0, 0});
    game::write_vec3(rdram, b, {0, 4.0f, 0});
    draws->script_unit({0.3f, 0.25f, 0.5f, 0.75f});
    draws->script_u32({13});
    call(game::char_spray_at_joints, c, a, b, 0u, float_bits(2.0f), 3u, 4u);
    const Bytes& t = blocks[game::fn::particle_spawn_simple.address];
    // The result is 23.75; without the bracket it would be 20.75. The three numbers are entries 2
    // to 4 of the spray table, the other spin uses entries 5 to 7, and between them the field at
    // 0x44 stays 0.
    EXPECT_EQ(be<float>(t, 0x40), (0.25f * 3.0f + 4.0f) * 5.0f);
    EXPECT_EQ(be<float>(t, 0x44), 0.0f);
    EXPECT_EQ(be<float>(t, 0x48), (0.5f * 6.0f + 7.0f) * 8.0f);
    // The 320 is the routine's own number; only the 9 and the 10 come from the table, its last two
    // entries.
    EXPECT_EQ(be<float>(t, 0x4C), (0.75f * 320.0f + 9.0f) * 10.0f);
    // Only the low three bits of the draw count: 13 & 7 = 5 gives a life of 33, within a range of
    // 28 to 35.
    EXPECT_EQ(be<int16_t>(t, 0x54), 28 + (13 & 7));
    EXPECT_EQ(be<float>(t, 0x0C), 2.0f) << "both sizes scaled";
    EXPECT_EQ(std::vector<uint8_t>({t.at(0x60), t.at(0x61), t.at(0x68), t.at(0x6A)}),
              (std::vector<uint8_t>{0xFF, 8, 2, 1}));
    EXPECT_EQ(be<int16_t>(t, 0x72), 6);
}

// Tries both rooms and the neighbour on either side, so a range that is off by one at either end
// fails.
TEST_F(PresetBurstTest, RoomBurstOnlyInRooms50And51) {
    for (uint32_t room : {49u, 50u, 51u, 52u}) {
        neighbours.clear_calls();
        write_u32(pb::current_room, room);
        call(game::char_burst_rooms_50_51, c, 0x1234u);
        const auto bursts = neighbours.calls_to(game::fn::char_spark_glow_burst);
        ASSERT_EQ(bursts.size(), room == 50 || room == 51 ? 1u : 0u) << room;
        // The burst gets fixed values: the 0x1234 passed in does not appear in its first three
        // arguments.
        if (!bursts.empty()) { EXPECT_EQ(test::declared_words(bursts[0], 0, 3), (std::vector<uint32_t>{c, 0xFF, 1})); }
    }
}

} // namespace preset_bursts_tests
