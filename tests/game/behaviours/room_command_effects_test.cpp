// The room-command effects: the type-46 set-piece burst, the class-42
// follower, the timed class-52 light and the lit particle with the object
// riding on it. The effect services record what they were handed, in one
// sequence across services so the order of the pieces shows.
#include <cmath>
#include <string>

#include "death_effect_fixture.h"
#include "declared_words.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/player_life.h"
#include "game/chardraw/model_parts.h"
#include "game/effects/emitters.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/lights/class52.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/spray_effects/object_trails.h"
#include "game/sprite_particles/particle_emitters.h"

namespace rd = game::room_command_data;

namespace test {

class RoomCommandFixture : public DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    // One recorded call. The tag is cut to its low byte when recorded; group stays 0 for lines,
    // since their recorder does not read one.
    struct Piece {
        std::string what;  // "ring -160" (its yaw minimum), "directed", "line 1" (its kind)
        uint32_t tag, group;
        Capture k;
    };

    void SetUp() override {
        DeathEffectFixture::SetUp();
        // Entry i holds 1000 + i, so an expected F(10) says that the field came from entry 10.
        // These whole numbers are exact as floats, which lets the tests compare with EXPECT_EQ.
        for (uint32_t i = 0; i < 16; i++) write_f32(rd::burst_floats + 4 * i, 1000.0f + static_cast<float>(i));
        // Argument 0 points at the ring's 136-byte block, argument 1 is the tag and argument 2 the
        // group. The signed halfword at 0x28 differs between the three rings, so it serves as
        // their name.
        record(game::fn::ring_burst_sin.address, 0, 136, [](const Capture& k) {
            return Piece{"ring " + std::to_string(k.shalf(0x28)), k.args[1] & 0xFF, k.args[2], k};
        });
        // Here the block is argument 1, and tag and group sit at arguments 3 and 4.
        record(game::fn::effect_burst_directed.address, 1, 0x40,
               [](const Capture& k) { return Piece{"directed", k.args[3] & 0xFF, k.args[4], k}; });
        // A size of 0 skips the memory copy: a line passes its values as arguments, so there is no
        // block to keep.
        record(game::fn::line_spawn_callback.address, 0, 0, [](const Capture& k) {
            return Piece{"line " + std::to_string(k.args[7]), k.args[11] & 0xFF, 0, k};
        });
        for (vaddr a : {game::fn::light_class52_create.address, game::fn::effect_class42_create.address,
                        game::fn::particle_spawn.address, game::fn::lit_object_with_effect.address,
                        game::fn::object_destroy.address, game::fn::destroy_retire_group.address,
                        game::fn::destroy_free_group.address}) {
            // The size is how many bytes are copied from the block at argument 0: 124 for a
            // particle, 28 for the follower, 8 for the others. A test that reads past its size
            // would look beyond the copy.
            capture_at(a, 0,
                       a == game::fn::particle_spawn.address          ? 124
                       : a == game::fn::effect_class42_create.address ? 28
                                                                      : 8);
        }
    }

    // Fakes a routine so that a call copies its arguments and, if size is not 0, the block that
    // argument pointer_arg points to; name then turns the copy into a Piece. The lambda holds name
    // and the sizes by value because it runs long after SetUp has returned.
    template <typename F>
    void record(vaddr routine, uint32_t pointer_arg, uint32_t size, F name) {
        neighbours.fake(routine, [this, pointer_arg, size, name](uint8_t* r, recomp_context* c) {
            Capture k;
            // The fake runs inside the call it stands for, so the newest entry in the call list is
            // this call.
            k.args = test::declared_args(neighbours.calls().back());
            if (size != 0) {
                k.record.resize(size);
                // The bytes are copied during the call, so later writes to that memory do not
                // alter the record.
                game::read_bytes(r, k.args[pointer_arg], k.record.data(), size);
            }
            pieces.push_back(name(k));
            // The faked routine answers 0 in r2, the MIPS return register.
            c->r2 = 0;
        });
    }
    // Reduces the list to its names, so that a wrong order fails with readable text.
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const Piece& p : pieces) out.push_back(p.what);
        return out;
    }
    // The value SetUp wrote to entry i of the float table; both must use the same formula.
    float F(uint32_t i) const { return 1000.0f + static_cast<float>(i); }

    std::vector<Piece> pieces;
};

} // namespace test

// Tests that call the spawning routines directly, without the dispatcher.
class RoomCommandEffects : public test::RoomCommandFixture {};
// Tests that enter through the dispatcher or the death routine, so the path from a command or
// character type to its effect is covered too.
class RoomCommandEffectsRun : public test::RoomCommandFixture {
protected:
    // Fixed scratch addresses in emulated memory, 0x100 bytes apart so that the command's 8 bytes
    // cannot run into the position.
    static constexpr vaddr command = 0x80583000, position = 0x80583100;
    // The dispatcher runs one category-5 command of `type` (no later command
    // on its track) for the fixture's character with tag `tag`.
    uint32_t dispatch(int16_t type, int8_t argument, int8_t subtype, uint32_t tag) {
        // The command is built byte by byte: category at 0, type as a halfword at 2, argument at
        // 4, subtype at 5 and a halfword at 6 that stays 0 here. A test needing another value at 6
        // has to build the command itself.
        write_u8(command, 5);
        write_u8(command + 1, 0);
        write_u16(command + 2, static_cast<uint16_t>(type));
        write_u8(command + 4, static_cast<uint8_t>(argument));
        write_u8(command + 5, static_cast<uint8_t>(subtype));
        write_u16(command + 6, 0);
        vec(position, 10.0f, 20.0f, 30.0f);
        // The time argument is -30, and the type-101 test expects it back as a duration of 30. A
        // change here must be matched there.
        return U32(call(game::func_150265CC, command, 0u, 0u, static_cast<uint32_t>(-30), 0u, make_character(5), 0u,
                        position, tag, 0u));
    }
};

namespace {

// The names carry the value that tells like pieces apart, so swapping two rings or the two lines
// changes this list.
const std::vector<std::string> six_pieces = {"ring -160", "ring -108", "directed", "ring -41", "line 1", "line 3"};

TEST_F(RoomCommandEffects, SetPieceBurstMakesItsSixPiecesInOrderWithTheTag) {
    // 0x117 & 0xFF is 0x17, the tag the two calls below pass. The recorders apply the same mask
    // before the tags are compared.
    call(game::type_spawn_ring_burst_b, 0x117u);  // only the low byte is the tag
    call(game::type_spawn_ring_burst, 0x17u);
    call(game::type_spawn_point_lines, 0x17u);
    ASSERT_EQ(order(), six_pieces);
    for (const Piece& p : pieces) EXPECT_EQ(p.tag, 0x17u) << p.what;
    // The loop stops after four because the last two pieces are lines, which have no recorded
    // group.
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(pieces[i].group, 1u) << pieces[i].what;
}

TEST_F(RoomCommandEffects, RingsShareOneCentreAndTheThirdHasItsOwn) {
    call(game::type_spawn_ring_burst_b, 3u);
    call(game::type_spawn_ring_burst, 3u);
    ASSERT_EQ(pieces.size(), 4u);
    // The directed burst was made between the second and third rings, so the third ring is at
    // index 3, not 2.
    const Capture &r1 = pieces[0].k, &r2 = pieces[1].k, &d = pieces[2].k, &r3 = pieces[3].k;
    for (const Capture* r : {&r1, &r2}) {
        EXPECT_EQ(r->real(0x00), F(0));
        EXPECT_EQ(r->real(0x04), 40.0f);
        EXPECT_EQ(r->real(0x08), F(1));
    }
    EXPECT_EQ(d.real(0x00), F(0));
    EXPECT_EQ(d.real(0x08), F(1));
    EXPECT_EQ(r3.real(0x00), F(10));
    EXPECT_EQ(r3.real(0x08), F(11));

    // Ring 1 against ring 2: every field the second column changes, the rest kept.
    const struct {
        uint32_t at;
        float one, two, three;
    } floats[] = {{0x0C, 9.0f, F(6), F(12)},  {0x10, F(4), 39.0f, 39.0f}, {0x14, F(5), F(7), F(13)},
                  {0x18, 0.5f, 1.0f, 1.0f},   {0x1C, F(2), 100.0f, 100.0f}, {0x20, F(3), 57.5f, 57.5f}};
    // Each row is one offset with its value in ring 1, 2 and 3. At 0x0C, for example, ring 1 has
    // the constant 9 while rings 2 and 3 take table entries 6 and 12.
    for (const auto& row : floats) {
        EXPECT_EQ(r1.real(row.at), row.one) << std::hex << row.at;
        EXPECT_EQ(r2.real(row.at), row.two) << std::hex << row.at;
        EXPECT_EQ(r3.real(row.at), row.three) << std::hex << row.at;
    }
    // Ten signed halfwords from 0x24 to 0x36, one row per ring. Rings 2 and 3 differ only in the
    // third, -108 against -41.
    const int16_t halves[3][10] = {{12, 13, -160, 69, -60, 67, 3, 5, 50, 31},
                                   {2, 3, -108, 21, -22, 22, 7, 0, 48, 21},
                                   {2, 3, -41, 21, -22, 22, 7, 0, 48, 21}};
    const Capture* rings[] = {&r1, &r2, &r3};
    for (uint32_t n = 0; n < 3; n++) {
        const Capture& r = *rings[n];
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(r.shalf(0x24 + 2 * i), halves[n][i]) << "ring " << n << " half " << i;
        // From here to the end of the loop the fields are the same in the three rings. Words are
        // big-endian, so the last byte of this one is the byte at 0x3B that the check below also
        // expects to be 0.
        EXPECT_EQ(r.word(0x38), 0x0B012800u);
        EXPECT_EQ(r.word(0x3C), 1u);
        EXPECT_EQ(r.word(0x40), 4u);
        EXPECT_EQ(r.word(0x54), 0xFFFF0000u);
        EXPECT_EQ(r.word(0x58), 3u);
        EXPECT_EQ(r.word(0x5C), 255u);
        EXPECT_EQ(r.word(0x64), 0x00220005u);
        EXPECT_EQ(r.word(0x68), 0x001D0600u);
        EXPECT_EQ(r.word(0x7C), 0x00070000u);
        EXPECT_EQ(r.word(0x80), 0x000C0015u);
        EXPECT_EQ(r.word(0x84), 0u);
        for (uint32_t at : {0x3Bu, 0x44u, 0x48u, 0x4Cu, 0x50u, 0x57u}) EXPECT_EQ(r.byte(at), 0) << "unwritten " << at;
    }

    // The directed burst with its angle record.
    const struct {
        uint32_t at;
        int16_t v;
    } dh[] = {{0x0C, 25}, {0x0E, 18}, {0x18, 25}, {0x1A, 25}};
    for (const auto& row : dh) EXPECT_EQ(d.shalf(row.at), row.v) << row.at;
    EXPECT_EQ(d.real(0x10), 40.0f);
    EXPECT_EQ(d.real(0x14), 35.0f);
    EXPECT_EQ(d.real(0x1C), F(8));
    EXPECT_EQ(d.real(0x20), F(9));
    EXPECT_EQ(d.half(0x24), 0x9B64);
    EXPECT_EQ(d.real(0x28), 1152.0f);
    EXPECT_EQ(d.real(0x2C), 848.0f);
    EXPECT_EQ(d.word(0x30), 0x00060000u);
    EXPECT_EQ(d.word(0x38), 0x01000000u);
    EXPECT_EQ(d.args[2], 0u) << "no contact";
}

TEST_F(RoomCommandEffects, DirectedBurstAnglesAreTheListedFour) {
    std::vector<int16_t> angles;
    // This fake takes the place of the recorder for the directed burst. The four halfwords are
    // read while the call is running, so whatever the caller does with that memory afterwards
    // cannot change them.
    neighbours.fake(game::fn::effect_burst_directed, [&angles, this](uint8_t* r, recomp_context* c) {
        const vaddr a = neighbours.last(game::fn::effect_burst_directed).address("angles");
        angles = {game::read_s16(r, a), game::read_s16(r, a + 2), game::read_s16(r, a + 4), game::read_s16(r, a + 6)};
    });
    // Only this routine is called, so the directed burst comes from it and not from
    // type_spawn_ring_burst.
    call(game::type_spawn_ring_burst_b, 3u);
    EXPECT_EQ(angles, (std::vector<int16_t>{-159, 68, -52, 38}));
}

TEST_F(RoomCommandEffects, PointLinesRunBetweenTheListedEnds) {
    // The unit draws are scripted before the call so that nothing random can disturb the exact
    // float comparisons below.
    draws->script_unit({0.5f, 1.0f});
    call(game::type_spawn_point_lines, 9u);
    ASSERT_EQ(pieces.size(), 2u);
    // The first seven arguments are floats passed as raw bits: x, y, z of one end, x, y, z of the
    // other, then one more value. They must be bit-cast, since a numeric conversion would give
    // huge wrong numbers.
    const auto line = [](const Piece& p) {
        const auto& a = p.k.args;
        return std::vector<float>{std::bit_cast<float>(a[0]), std::bit_cast<float>(a[1]), std::bit_cast<float>(a[2]),
                                  std::bit_cast<float>(a[3]), std::bit_cast<float>(a[4]), std::bit_cast<float>(a[5]),
                                  std::bit_cast<float>(a[6])};
    };
    // The first line keeps x and y and runs in z from -328 to 328; the second keeps y and z and
    // runs in x from entry 15 to 8117.
    EXPECT_EQ(line(pieces[0]), (std::vector<float>{F(14), -490.0f, -328.0f, F(14), -490.0f, 328.0f, 12.0f}));
    EXPECT_EQ(line(pieces[1]), (std::vector<float>{F(15), -560.0f, -580.0f, 8117.0f, -560.0f, -580.0f, 7.0f}));
    for (const Piece& p : pieces) {
        EXPECT_EQ(p.k.args[8], 0u);
        EXPECT_EQ(p.k.args[9], game::float_bits(0.0f));
        EXPECT_EQ(p.k.args[10], 0u);
        EXPECT_EQ(p.tag, 9u);
    }
}

TEST_F(RoomCommandEffects, LightBlockCarriesTheDuration) {
    // The low halfword of 0xFFFF0123 is 0x0123, or 291; the upper half must not reach the block.
    call(game::type_spawn_light52, 0xFFFF0123u, 0x2Au, 1u);  // the duration is a signed halfword
    ASSERT_EQ(calls(game::fn::light_class52_create), 1u);
    const Capture& k = captured(game::fn::light_class52_create)[0];
    // The duration fills bytes 4 and 5, high byte first: 0x01, 0x23.
    EXPECT_EQ(k.record, (std::vector<uint8_t>{1, 255, 2, 0, 0x01, 0x23, 0, 0}));
    EXPECT_EQ(k.u32("size"), 0u) << "no payload";
    EXPECT_EQ(k.u32("tag"), 0x2Au);
    EXPECT_EQ(k.u32("group"), 1u);
}

TEST_F(RoomCommandEffects, FollowerKeepsThePointersItFollows) {
    write_f32(rd::follower_floats, 3.5f);
    write_f32(rd::follower_floats + 4, -2.0f);
    capture(game::fn::effect_class42_create, 0, 28, 0x80400000);
    // The first three arguments are addresses, stored as they are without reading what they point
    // to. The created object's address must come back as the result.
    EXPECT_EQ(U32(call(game::type_spawn_class42_b, 0x80300014u, 0x80300018u, 0x8030001Cu, 0xFFFFu, 0x44u, 1u)),
              0x80400000u);
    const Capture& k = captured(game::fn::effect_class42_create)[0];
    EXPECT_EQ(k.word(0x00), 0x80300014u);
    EXPECT_EQ(k.word(0x08), 0x8030001Cu);
    EXPECT_EQ(k.real(0x0C), 3.5f);
    EXPECT_EQ(k.real(0x10), -2.0f);
    EXPECT_EQ(k.shalf(0x14), -1);
    // 0xFFFF fills the upper halfword, which reads as -1 when signed, and the bytes 5 and 6 follow
    // it.
    EXPECT_EQ(k.word(0x14), 0xFFFF0506u);
    EXPECT_EQ(k.word(0x18), 0x03FF0000u) << "the last bytes stay 0";
    EXPECT_EQ(k.words({"payload", "tag", "group"}), (std::vector<uint32_t>{0, 0x44, 1}));
    // Capturing again with an answer of 0 makes the creation fail.
    capture(game::fn::effect_class42_create, 0, 28, 0);
    EXPECT_EQ(U32(call(game::type_spawn_class42_b, 0u, 0u, 0u, 5u, 1u, 0u)), 0u) << "a refusal is passed on";
}

// The lit particle: nothing for a zero direction or a refused particle; the
// riding object's block names the particle; its destroy ends a held object
// only while that object is still listed with its tag.
class LitEffect : public test::RoomCommandFixture {
protected:
    static constexpr vaddr a = 0x80580000, b = 0x80580010, particle = 0x80590000, lit = 0x805A0000;
    void SetUp() override {
        RoomCommandFixture::SetUp();
        vec(a, 0.0f, 10.0f, 0.0f);
        vec(b, 3.0f, 6.0f, 12.0f);  // B - A = (3, -4, 12), 13 long: off every axis
        // One size is written here, and the particle test expects it in both size fields of the
        // template.
        write_f32(rd::lit_effect_size, 6.0f);
        for (uint32_t i = 0; i < 3; i++) write_f32(rd::lit_effect_spin + 4 * i, 1.0f + static_cast<float>(i));
        // Filled with a pattern that is not 0, so a word in this range that later reads as 0 was
        // written by the code under test.
        for (vaddr p = particle; p < particle + 0x180; p += 4) write_u32(p, 0xAAAAAAAA);
        // The particle's own tag. The destroy test compares it with the tag at the same offset,
        // 0x0C, in the listed object.
        write_u8(particle + 0x0C, 0x21);
        neighbours.fake(game::fn::lit_object_with_effect, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::lit_object_with_effect);
            // The two words of the data block are read during the call, followed by the kind, size
            // and tag arguments.
            riding = {game::read_u32(r, received.address("data")), game::read_u32(r, received.address("data") + 4),
                      received.u32("kind"), received.u32("size"), received.u32("tag")};
            // Read through this when the call happens, so a test can still change lit_answer after
            // SetUp.
            c->r2 = lit_answer;
        });
    }
    // The lit object listed in class 40, group 1, with `tag`.
    void list_lit(uint8_t tag) {
        write_u8(lit, 40);
        write_u8(lit + 1, 1);
        write_u32(lit + 4, 0);
        write_u32(lit + 8, 0);
        write_u8(lit + 0x0C, tag);
        write_u32(game::object_list_head(1, 40), lit);
    }
    std::vector<uint32_t> riding;
    uint32_t lit_answer = lit;
};

TEST_F(LitEffect, EqualPointsOrARefusedParticleMakeNothing) {
    // A equals B, so the direction is zero and has no unit vector; the routine must stop before it
    // asks for a particle.
    call(game::type_spawn_lit_effect, a, a, 3u, 1u);
    EXPECT_EQ(calls(game::fn::particle_spawn), 0u);
    // The particle is now asked for but refused with 0, so the second half checks the later exit.
    capture(game::fn::particle_spawn, 0, 124, 0);
    call(game::type_spawn_lit_effect, a, b, 3u, 1u);
    EXPECT_EQ(calls(game::fn::particle_spawn), 1u);
    EXPECT_TRUE(riding.empty()) << "no riding object without a particle";
}

TEST_F(LitEffect, ParticleFliesFromAToBWithTheObjectRidingOnIt) {
    capture(game::fn::particle_spawn, 0, 124, particle);
    call(game::type_spawn_lit_effect, a, b, 0x21u, 1u);
    const Capture& t = captured(game::fn::particle_spawn)[0];
    // Arguments 1 to 6 after the template pointer; the last two are the tag and the group.
    EXPECT_EQ((std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 7)),
              (std::vector<uint32_t>{3, 255, 0, 4, 0x21, 1}));
    EXPECT_EQ(t.real(0x08), 6.0f);
    EXPECT_EQ(t.real(0x0C), 6.0f);
    EXPECT_EQ((std::vector<float>{t.real(0x28), t.real(0x2C), t.real(0x30)}), (std::vector<float>{0.0f, 10.0f, 0.0f}));
    // The length is the root of 9 + 16 + 144 = 169, or 13, so x is 80 * 3 / 13, about 18.46. The
    // tolerance allows for rounding in the normalising.
    EXPECT_NEAR(t.real(0x34), 80.0f * 3.0f / 13.0f, 1e-4f) << "the unit vector from A to B, times 80";
    EXPECT_NEAR(t.real(0x38), 80.0f * -4.0f / 13.0f, 1e-4f);
    EXPECT_NEAR(t.real(0x3C), 80.0f * 12.0f / 13.0f, 1e-4f);
    EXPECT_EQ(t.real(0x40), 1.0f);
    EXPECT_EQ(t.real(0x48), 3.0f);
    EXPECT_EQ(t.word(0x50), 0x19A0u);
    // Two halfwords in one word, 300 in the upper and 210 in the lower.
    EXPECT_EQ(t.word(0x54), (300u << 16) | 210u);
    EXPECT_EQ(t.word(0x58), 0x07000000u);
    EXPECT_EQ(t.word(0x60), 0xFF080000u);
    EXPECT_EQ(t.word(0x68), 0x02000000u);
    EXPECT_EQ(t.word(0x70), 0x00000001u);
    EXPECT_EQ(t.word(0x74), 0x00FF0000u);
    EXPECT_EQ(t.word(0x78), 0u);
    // The rotation is the velocity's pitch (x) and yaw (y), as the angle
    // routine gives them for that vector.
    constexpr vaddr v = 0x805B0000, yaw = v + 0x10, pitch = v + 0x14;
    // The captured velocity is fed to the angle routine itself, so the expected angles carry the
    // same rounding and can be compared exactly.
    vec(v, t.real(0x34), t.real(0x38), t.real(0x3C));
    call(game::angles_from_vector, v, yaw, pitch);
    // Guards the two checks below: if pitch and yaw were nearly equal, swapping them would go
    // unnoticed.
    ASSERT_GT(std::fabs(read_f32(yaw) - read_f32(pitch)), 1.0f);
    EXPECT_EQ(t.real(0x10), read_f32(pitch));
    EXPECT_EQ(t.real(0x14), read_f32(yaw));
    EXPECT_EQ(t.real(0x18), 0.0f);
    EXPECT_EQ(riding, (std::vector<uint32_t>{particle, 0, 1, 8, 0x21}));
    // The riding object's address is kept in the particle, where the destroy handlers look for it.
    EXPECT_EQ(read_u32(particle + rd::lit_payload), lit);
}

// The destroy handler and its free form, each entered at its address as the
// particles' class tables enter them: the same release, then the group
// reference retired or freed with the particle.
TEST_F(LitEffect, DestroyAndFreeEndTheHeldObjectOnlyWhileItIsStillListed) {
    // Each row sets the held address, whether lit is in the list and under which tag. Only the
    // first meets the full condition; the third finds the right address but tag 0x05 instead of
    // 0x21.
    const struct {
        const char* what;
        uint32_t held;
        bool listed;
        uint8_t tag;
        size_t destroyed;
    } rows[] = {
        {"listed with the particle's tag", lit, true, 0x21, 1},
        {"already ended by someone else", lit, false, 0x21, 0},
        {"block reused under another tag", lit, true, 0x05, 0},
        {"no object", 0, false, 0x21, 0},
    };
    // Runs one handler over the rows. group is the routine that must be called once per run and
    // other_group the one that must not be called, so mixing up the two handlers fails.
    const auto check = [&](const char* handler, const auto& run, const auto& group, const auto& other_group) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(handler) + ": " + row.what);
            // Capturing anew in each row starts the counts over; otherwise the expected single
            // call would grow from row to row.
            capture(game::fn::object_destroy, 0, 0);
            capture(group, 0, 0);
            capture(other_group, 0, 0);
            // The list is emptied first, because the previous row may have left lit in it.
            write_u32(game::object_list_head(1, 40), 0);
            if (row.listed) list_lit(row.tag);
            write_u32(particle + rd::lit_payload, row.held);
            run(rdram, &ctx, game::into(particle));
            EXPECT_EQ(calls(game::fn::object_destroy), row.destroyed);
            // With no destroy call there is no captured entry 0 to look at.
            if (row.destroyed != 0) { EXPECT_EQ(captured(game::fn::object_destroy)[0].address("object"), lit); }
            ASSERT_EQ(calls(group), 1u);
            EXPECT_EQ(captured(group)[0].address("object"), particle);
            EXPECT_EQ(calls(other_group), 0u);
            EXPECT_EQ(read_u32(particle + rd::lit_payload), 0u) << "the reference is dropped";
        }
    };
    check("destroy", game::fn::lit_effect_particle_destroy, game::fn::destroy_retire_group,
          game::fn::destroy_free_group);
    check("free", game::fn::lit_effect_particle_free, game::fn::destroy_free_group, game::fn::destroy_retire_group);
}

TEST_F(LitEffect, FailedRidingObjectLeavesTheParticleAlone) {
    capture(game::fn::particle_spawn, 0, 124, particle);
    // The particle exists but its riding object does not. The payload must become 0 in place of
    // the fill pattern, or the destroy below would take the pattern for an object address.
    lit_answer = 0;
    call(game::type_spawn_lit_effect, a, b, 0x21u, 1u);
    EXPECT_EQ(read_u32(particle + rd::lit_payload), 0u);
    call(game::lit_effect_particle_destroy, particle);
    EXPECT_EQ(calls(game::fn::object_destroy), 0u);
}

// The landed dispatcher reaching the real handlers, nothing faked between.
TEST_F(RoomCommandEffectsRun, Type46MakesTheSixPiecesWhateverItsArguments) {
    // Argument 3 and subtype 7 are arbitrary; the six pieces must come out as in the direct calls.
    EXPECT_EQ(dispatch(46, 3, 7, 0x12), 1u);
    ASSERT_EQ(order(), six_pieces);
    for (const Piece& p : pieces) EXPECT_EQ(p.tag, 0x12u) << p.what;
}

TEST_F(RoomCommandEffectsRun, Type101StartsTheTimedLightAndTheEffectHandler) {
    // The object spawn is captured in the first half, so the light can be checked without a
    // handler object being made.
    capture(game::fn::spawn_simple_object, 0, 0);
    dispatch(101, 0, 11, 0x12);
    ASSERT_EQ(calls(game::fn::light_class52_create), 1u);
    const Capture& light = captured(game::fn::light_class52_create)[0];
    EXPECT_EQ(light.record, (std::vector<uint8_t>{1, 255, 2, 0, 0, 30, 0, 0})) << "the time to the track's end";
    EXPECT_EQ(light.u32("tag"), 0x12u);

    start_handler_objects();
    // The real spawn routine now goes in, so the object is built in emulated memory and can be
    // found through its list. The template effect stays captured and answers 0, yet the object is
    // still expected to exist.
    real(game::fn::spawn_simple_object, game::spawn_simple_object);
    capture(game::fn::effect_from_template, 0, 112, 0);
    dispatch(101, 0, 15, 0x12);
    const vaddr o = read_u32(game::object_list_head(1, game::simple_object::object_class));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + 0x13), game::char_effect_handler::kind);
    // The same 30 that the light got, from the time argument of -30.
    EXPECT_EQ(read_u16(o + 0x0E), 30);
    EXPECT_EQ(read_u8(o + 0x0C), 0x12);
    EXPECT_EQ(calls(game::fn::effect_from_template), 1u);
}

TEST_F(RoomCommandEffectsRun, Type27PlacesTheRealEmitterPair) {
    std::vector<uint32_t> z;
    neighbours.fake(game::fn::particle_emitter_create, [&z, this](uint8_t* r, recomp_context* c) {
        z.push_back(neighbours.last(game::fn::particle_emitter_create).u32("z"));
    });
    // Built by hand because dispatch() writes 0 to the halfword at 6, and this case uses 1.
    write_u16(command + 6, 1);
    write_u8(command, 5);
    write_u16(command + 2, 27);
    write_u8(command + 4, 0);
    EXPECT_EQ(U32(call(game::func_150265CC, command, 0u, 0u, static_cast<uint32_t>(-30), 0u, make_character(5), 0u,
                       position, 0x12u, 0u)),
              1u);
    // One call places two emitters, at z 380 and then -380; the negative one is compared in its
    // unsigned form.
    EXPECT_EQ(z, (std::vector<uint32_t>{380, static_cast<uint32_t>(-380)}));
}

TEST_F(RoomCommandEffectsRun, Type121DeathRunsTheRealDebrisBursts) {
    neighbours.fake(game::fn::char_part_mask_add);
    // The burst routines at the end of the path are captured, and the routines between them and
    // the death call are the ones being tested.
    capture(game::fn::particle_burst_sprite_list, 0, 0x44);
    capture(game::fn::debris_burst_from_ranges, 1, 0x44);
    call(game::func_1507D754, make_character(121));
    ASSERT_EQ(calls(game::fn::particle_burst_sprite_list), 1u);
    EXPECT_EQ(captured(game::fn::particle_burst_sprite_list)[0].word(0x00), 10u);
    EXPECT_EQ(captured(game::fn::particle_burst_sprite_list)[0].u32("tag"), 255u) << "the death dispatcher's tag";
    EXPECT_EQ(calls(game::fn::particle_burst_from_ranges), 1u);
    EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), 3u);
}

TEST_F(RoomCommandEffectsRun, Type57FollowsThePositionOnlyAtItsStart) {
    // The dispatcher answers 1 here although no follower is made, so its result does not tell
    // whether an effect was started.
    EXPECT_EQ(dispatch(57, 1, 0, 0x12), 1u);
    EXPECT_EQ(calls(game::fn::effect_class42_create), 0u) << "argument byte 1 makes nothing";
    dispatch(57, 0, 0, 0x12);
    ASSERT_EQ(calls(game::fn::effect_class42_create), 1u);
    const Capture& k = captured(game::fn::effect_class42_create)[0];
    // The follower gets the addresses of x, y and z, 4 bytes apart, not the values 10, 20 and 30,
    // so the position must stay valid as long as it is followed.
    EXPECT_EQ(k.word(0x00), position);
    EXPECT_EQ(k.word(0x04), position + 4);
    EXPECT_EQ(k.word(0x08), position + 8);
    EXPECT_EQ(k.u32("tag"), 0x12u);
}

} // namespace
