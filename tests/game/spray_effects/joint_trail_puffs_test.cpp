// The joint trail starters on the real joint-effect creator's arguments
// (recorded), their emission callbacks' branches, and the puffs and chips
// they hand the debris and effect spawners (recording fakes).
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/modes/object_messages.h"

namespace joint_trail_puffs_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace jd = game::joint_trail_puff_data;

constexpr vaddr cos_table = 0x8009A220;
// The record is four 812-byte steps above 0x800CC2D0, so that address can serve as the second
// character in the owned-trail checks.
constexpr vaddr character = 0x800CC2D0 + 812 * 4, emitter = 0x80540000;

uint32_t f(float v) { return game::float_bits(v); }
// Cosine over the full turn of 256 units. The mask makes unsigned wrap-around harmless, so table(a
// - 64) gives the sine of a even when a is below 64.
float table(uint32_t a) { return static_cast<float>(std::cos((a & 0xFF) * 3.14159265358979 / 128.0)); }

// Replaces the emitter creator and both particle spawners with recorders, so the starters can be
// checked by the blocks they build and the callbacks by the positions, velocities and arguments
// they pass on.
class JointTrailPuffs : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // The stored table covers a quarter turn only, with its last entry forced to an exact 0;
        // the helper table() computes the whole turn separately for the expected values.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        neighbours.fake(game::fn::object_broadcast_about);
        // The 48-byte block is copied during the call, so several starts can be compared
        // afterwards. The returned address is what a successful starter is expected to hand back.
        neighbours.fake(game::fn::joint_effect_create, [this](uint8_t* rd, recomp_context* cx) {
            Bytes b(48);
            for (uint32_t i = 0; i < 48; i++)
                b[i] = game::read_u8(rd, neighbours.last(game::fn::joint_effect_create).address("source") + i);
            blocks.push_back(b);
            cx->r2 = game::reg_of(0x80560000);
        });
        // Position and velocity arrive as addresses, so the vectors are read before the call
        // returns. The drop and chunk fakes share both lists, which therefore follow call order
        // and not the kind of particle.
        neighbours.fake(game::fn::drop_effect_create, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::drop_effect_create);
            points.push_back(game::read_vec3(rd, received.address("position")));
            velocities.push_back(game::read_vec3(rd, received.address("velocity")));
        });
        neighbours.fake(game::fn::debris_chunk_spawn, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::debris_chunk_spawn);
            points.push_back(game::read_vec3(rd, received.address("position")));
            velocities.push_back(game::read_vec3(rd, received.address("velocity")));
        });
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u8(character + cr::id.offset, 6);
        // The 42 is expected back near the end of the argument words of each puff that this
        // emitter makes.
        write_u8(emitter + 0x0C, 42);
        write_f32(jd::spread_a, 3.0f);
        write_f32(jd::spread_b, 4.0f);
        write_f32(jd::rate_b, 0.75f);
        // These two thresholds steer the mixed trail: a first draw below 0.1 makes nothing, and a
        // puff's second draw must exceed 0.5 to set its flag.
        write_f32(jd::idle_below, 0.1f);
        write_f32(jd::flag_above, 0.5f);
        // Neighbouring entries differ by 1, so a routine that picks the wrong one gives a wrong
        // number instead of passing by chance.
        for (uint32_t i = 0; i < 3; i++) write_f32(jd::puff_a + 4 * i, 2.0f + static_cast<float>(i));
        for (uint32_t i = 0; i < 4; i++) write_f32(jd::puff_b + 4 * i, 6.0f + static_cast<float>(i));
        for (uint32_t i = 0; i < 4; i++) write_f32(jd::chip + 4 * i, 0.5f + static_cast<float>(i));
    }
    // One emission at (1, 2, 3) with the point having moved by -(dx, dy, dz).
    void emit(recomp_func_t* callback, float dx, float dy, float dz) {
        // The MIPS calling convention passes the first two floats in f12 and f14; the remaining
        // ones travel as plain words, hence their bit patterns in the call below.
        ctx.f12.fl = 1.0f;
        ctx.f14.fl = 2.0f;
        game::call_with_float_pair(rdram, &ctx, callback, 1.0f, 2.0f, f(3.0f), f(dx), f(dy), f(dz), emitter);
    }
    std::optional<test::RandomDraws> draws;
    std::vector<Bytes> blocks;
    std::vector<game::Vec3> points, velocities;
};

TEST_F(JointTrailPuffs, TheStartersTemplates) {
    // The null cases run first, while the call log is still empty, so the check on it covers both
    // starters.
    EXPECT_EQ(call(game::joint_trail_start_a, 0u, f(0.6f), 90u, 255u, 1u), 0);
    EXPECT_EQ(call(game::joint_trail_start_b, 0u, 255u, 1u), 0);
    EXPECT_TRUE(neighbours.calls().empty()) << "no character: no message, no emitter";

    EXPECT_EQ(U32(call(game::joint_trail_start_a, character, f(0.6f), 90u, 255u, 1u)), 0x80560000u);
    // A lifetime of 0 changes two fields of the block: the 16-bit value at 0x28 becomes 300
    // instead of 90, and the byte at 0x2A becomes 2 instead of 6.
    call(game::joint_trail_start_a, character, f(0.6f), 0u, 255u, 1u);
    call(game::joint_trail_start_b, character, 9u, 2u);
    ASSERT_EQ(blocks.size(), 3u);
    // Picks out the fields that matter from a block. Of the floats at 0x20 and 0x24 only the upper
    // two bytes are read, so the expected values are cut to their upper halves as well.
    const auto row = [](const Bytes& b) {
        return std::vector<uint32_t>{b[0x08], uint32_t(b[0x0C]) << 24 | uint32_t(b[0x0D]) << 16 | uint32_t(b[0x0E]) << 8 | b[0x0F],
                                     b[0x10], uint32_t(b[0x20]) << 24 | uint32_t(b[0x21]) << 16, uint32_t(b[0x24]) << 24 | uint32_t(b[0x25]) << 16,
                                     uint32_t(b[0x28]) << 8 | b[0x29], b[0x2A], b[0x2B], b[0x2C], b[0x2D]};
    };
    // The mask matters for 0.6f, whose bits are 0x3F19999A and become 0x3F190000; 3.0, 4.0 and
    // 0.75 already have a zero lower half.
    const uint32_t hi = [](float v) { return f(v) & 0xFFFF0000u; }(0.6f);
    EXPECT_EQ(row(blocks[0]), (std::vector<uint32_t>{6, character, 1, f(3.0f) & 0xFFFF0000u, hi, 90, 6, 6, 0xFF, 5}));
    EXPECT_EQ(row(blocks[1]), (std::vector<uint32_t>{6, character, 1, f(3.0f) & 0xFFFF0000u, hi, 300, 2, 6, 0xFF, 5}))
        << "lifetime 0: untimed, field 300";
    EXPECT_EQ(row(blocks[2]), (std::vector<uint32_t>{6, character, 1, f(4.0f) & 0xFFFF0000u, f(0.75f) & 0xFFFF0000u, 320, 6, 10, 0xFF, 9}));
    const auto messages = neighbours.calls_to(game::fn::object_broadcast_about);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>{messages[0].u32("cls"), messages[0].address("character"), messages[0].u32("message"), messages[2].u32("message")}),
              (std::vector<uint32_t>{40, character, 17, 22}));
    const auto made = neighbours.calls_to(game::fn::joint_effect_create);
    EXPECT_EQ((std::vector<uint32_t>{made[2].u32("payload"), made[2].u32("tag"), made[2].u32("group")}), (std::vector<uint32_t>{0, 9, 2}));
}

TEST_F(JointTrailPuffs, TheMixedTrailIdlesChipsOrPuffsByItsDraw) {
    const struct {
        float r, second;
        size_t chips, puffs;
        // The first draws sit around the limits: 0.05 idles, 0.1 is no longer below the idle limit
        // and chips, 0.2 still chips, and 0.25 already puffs. For puffs, a second draw of exactly
        // 0.5 leaves the flag at 0 and 0.6 sets it.
        uint32_t flag;
    } cases[] = {{0.05f, 0.0f, 0, 0, 0}, {0.1f, 0.0f, 1, 0, 0}, {0.2f, 0.3f, 1, 0, 1},
                 {0.25f, 0.5f, 0, 1, 0}, {0.9f, 0.6f, 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        // Each case reads call 0 of its spawner, so the calls of the case before must be gone.
        neighbours.clear_calls();
        draws->script_unit({c.r});
        // The idle case scripts no second draw; the check that nothing is left unused then shows
        // that the other cases really consumed theirs.
        if (c.chips + c.puffs) draws->script_unit({c.second});
        emit(game::trail_emit_puff_or_chip, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(draws->unused(), 0u);
        EXPECT_EQ(neighbours.count(game::fn::debris_chunk_spawn), c.chips);
        EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), c.puffs);
        if (c.chips) {
            EXPECT_EQ(neighbours.calls_to(game::fn::debris_chunk_spawn).at(0).u32("second_motion"), c.flag);
        }
        if (c.puffs) {
            EXPECT_EQ(neighbours.calls_to(game::fn::drop_effect_create).at(0).u32("callback"), c.flag);
        }
    }
    for (const auto& p : points) EXPECT_EQ(p.z, 3.0f) << "at the emission point";
    // The last case is a puff, so back() is its velocity. Negating a zero displacement may give
    // -0.0, which still compares equal to 0.
    EXPECT_EQ(velocities.back().y, 0.0f) << "a point that did not move throws a still puff";
}

TEST_F(JointTrailPuffs, PuffArgumentsOfBothTrails) {
    // The first 0.5 selects a puff and the second leaves its flag clear. Then 0.25 gives an
    // acceleration of 0.25 * 3 + 4 = 4.75, and the last 0.5 gives 77 + 109.5 = 186.5.
    draws->script_unit({0.5f, 0.5f, 0.25f, 0.5f});
    draws->script_u32({40, 300});
    emit(game::trail_emit_puff_or_chip, 1.0f, -2.0f, 0.5f);
    draws->script_u32({3, 0x1F, 100});
    draws->script_unit({0.5f, 0.5f});
    emit(game::trail_emit_puff_b, 1.0f, 0.0f, 0.0f);
    const auto a = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    // The displacement is the negated argument times the first value of puff_a: -1 * 2 = -2 for x
    // and 2 * 2 = 4 for y.
    EXPECT_EQ(velocities[0].x, -2.0f);
    EXPECT_EQ(velocities[0].y, 4.0f);
    EXPECT_EQ(a.u32("kind"), 0u);
    EXPECT_EQ(a.f32("acceleration"), 0.25f * 3.0f + 4.0f);
    // The range covers words 4 to 15, with the end left out. The draws reduce to 60 + 9 = 69 and
    // 155 + 98 = 253.
    EXPECT_EQ((test::declared_words(a, 4, 16)),
              (std::vector<uint32_t>{60 + 40 % 31, 155 + 300 % 101, f(77.0f + 219.0f * 0.5f), 0, f(1.0f), f(1.0f), 0, 0,
                                     1, 0, 42, 1}));
    const auto b = neighbours.calls_to(game::fn::drop_effect_create).at(1);
    EXPECT_EQ(velocities[1].x, -6.0f);
    EXPECT_EQ(b.f32("acceleration"), 0.5f * 8.0f + 9.0f);
    // Here 0x1F keeps only its low four bits, giving 10 + 15 = 25, and 100 % 45 = 10 gives 147.
    // The repeated 7 is the second value of puff_b.
    EXPECT_EQ((test::declared_words(b, 4, 16)),
              (std::vector<uint32_t>{10 + (0x1F & 15), 137 + 100 % 45, f(142.0f + 202.0f * 0.5f), 1, f(7.0f), f(7.0f),
                                     0, 0, 1, 0, 42, 1}));
}

TEST_F(JointTrailPuffs, ChipsFlyIntoTheUpperHalf) {
    // Taken in the order UURRUURU, the values are used as 0x140, 0x85, 0.5, 0.25, 40, 100, 0.75,
    // 9.
    draws->script_u32({0x140, 0x85, 40, 100, 9});
    draws->script_unit({0.5f, 0.25f, 0.75f});
    const vaddr point = 0x80570000;
    game::write_vec3(rdram, point, {5.0f, 6.0f, 7.0f});
    call(game::trail_chip_emit, point, 1u, 8u);
    EXPECT_EQ(draws->order(), "UURRUURU");
    // Yaw keeps the low byte of 0x140. The pitch is 5 - 63 = -58, which wraps to 198; its sine is
    // about -0.99, and the minus sign in the y formula turns that into upward motion of about 29.7
    // at speed 30.
    const uint32_t yaw = 0x40, pitch = (5 - 63) & 0xFF;
    const float speed = (20.0f + 40.0f) * 0.5f;
    ASSERT_EQ(velocities.size(), 1u);
    EXPECT_FLOAT_EQ(velocities[0].x, speed * table(pitch) * table(yaw - 64));
    EXPECT_FLOAT_EQ(velocities[0].y, -speed * table(pitch - 64));
    // At yaw 0x40 the z part is a cosine of a quarter turn. The stored table has an exact 0 there
    // while std::cos leaves a tiny remainder, so an absolute tolerance is used instead of a
    // relative one.
    EXPECT_NEAR(velocities[0].z, speed * table(pitch) * table(yaw), 1e-5);
    const auto c = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
    EXPECT_EQ(c.f32("scalar_b"), 2.5f + 1.5f * 0.25f);
    EXPECT_EQ(c.u32("lifetime"), 60u + 40 % 41);
    // The drawn values give 155 + 100 = 255, 3.5 + 3 = 6.5 and 3 + 4 = 7; the 8 passed to the
    // routine shows up next to last.
    EXPECT_EQ((test::declared_words(c, 4, 18)),
              (std::vector<uint32_t>{155 + 100 % 101, f(3.5f + 4.0f * 0.75f), 3 + 9 % 5, 1, f(1.0f), f(1.0f), 0, 0, 0,
                                     16, 15, 0, 8, 1}));
}

TEST_F(JointTrailPuffs, ClassTrailsFollowTheDebrisClassAndOwnedTrailsTheTypes) {
    uint32_t cls = 99;
    // The fake captures cls by reference, so assigning to it changes the class that the next call
    // sees.
    neighbours.fake(game::fn::func_15134070, [&](uint8_t*, recomp_context* cx) { cx->r2 = cls; });
    // The entries are 16 bytes apart. A first byte of 2 stops the trail, 1 starts one marked as a
    // variant, and 7 starts one with the mark at 0.
    write_u8(jd::class_bytes + 16 * 3, 2);
    write_u8(jd::class_bytes + 16 * 4, 1);
    write_u8(jd::class_bytes + 16 * 5, 7);
    write_f32(jd::variant_rate, 0.5f);
    write_f32(jd::plain_spread, 9.0f);
    // The byte starts as neither 0 nor 1, so the 1 read after the first start must have been
    // stored by the routine.
    write_u8(0x80560000 + jd::variant, 0xEE);
    EXPECT_EQ(call(game::joint_effect_by_class, character, 255u, 1u), 0) << "class 99";
    cls = 3;
    EXPECT_EQ(call(game::joint_effect_by_class, character, 255u, 1u), 0) << "trail byte 2";
    EXPECT_EQ(neighbours.count(game::fn::object_broadcast_about), 0u);
    EXPECT_TRUE(blocks.empty());
    cls = 4;
    draws->script_u32({25});
    EXPECT_EQ(U32(call(game::joint_effect_by_class, character, 255u, 1u)), 0x80560000u);
    EXPECT_EQ(read_u8(0x80560000 + jd::variant), 1u);
    cls = 5;
    call(game::joint_effect_by_class, character, 255u, 1u);
    EXPECT_EQ(read_u8(0x80560000 + jd::variant), 0u);
    ASSERT_EQ(blocks.size(), 2u);
    const Bytes& v = blocks[0];
    EXPECT_EQ(v[0x10], 2u);
    EXPECT_EQ((Bytes(v.begin() + 0x18, v.begin() + 0x1C)), (Bytes{0xC1, 0xD8, 0, 0})) << "offset y -27";
    EXPECT_EQ((Bytes{v[0x20], v[0x21], v[0x24], v[0x25]}), (Bytes{0x41, 0x70, 0x3F, 0x00})) << "spread 15, rate 0.5";
    EXPECT_EQ((Bytes{v[0x28], v[0x29], v[0x2A], v[0x2B], v[0x2C], v[0x2D]}), (Bytes{0, 44, 6, 8, 0xFF, 7})) << "40 + 25 % 21";
    EXPECT_EQ(neighbours.calls_to(game::fn::joint_effect_create)[0].u32("payload"), 1u) << "a one-byte tail";
    EXPECT_EQ(neighbours.calls_to(game::fn::object_broadcast_about)[0].u32("message"), 22u);
    // The older emitters are told first; the lifetime is drawn after them.
    std::vector<uint32_t> order;
    // The log is reduced to the two calls of interest. Two successful starts must give the same
    // pair twice, so a draw made before the broadcast would show up as a swapped pair.
    for (const auto& call : neighbours.calls()) {
        if (call.vram == game::fn::object_broadcast_about.address || call.vram == game::fn::rand_u32.address) {
            order.push_back(call.vram);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{game::fn::object_broadcast_about.address, game::fn::rand_u32.address,
                                            game::fn::object_broadcast_about.address, game::fn::rand_u32.address}));

    neighbours.clear_calls();
    blocks.clear();
    write_u8(character + cr::type.offset, 22);
    write_u8(0x800CC2D0 + cr::type.offset, 83);
    call(game::owned_trail_83_22, character, 0x800CC2D0u);
    EXPECT_TRUE(blocks.empty()) << "owner 22, owned 83";
    // Only the type 83 owner with the type 22 character starts a trail. The null owner adds
    // nothing, so these two calls leave one block, and its id byte 6 belongs to the owned
    // character.
    call(game::owned_trail_83_22, 0x800CC2D0u, character);
    call(game::owned_trail_83_22, 0u, character);
    ASSERT_EQ(blocks.size(), 1u);
    const Bytes& p = blocks[0];
    EXPECT_EQ((Bytes{p[0x08], p[0x10], p[0x20], p[0x28], p[0x29], p[0x2A], p[0x2B], p[0x2D]}),
              (Bytes{6, 2, 0x41, 0x01, 0x2C, 2, 9, 8})) << "plain: spread 9.0, 300 ticks untimed";
    EXPECT_EQ(neighbours.count(game::fn::object_broadcast_about), 0u);
    const auto made = neighbours.calls_to(game::fn::joint_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("payload"), made.u32("tag"), made.u32("group")}), (std::vector<uint32_t>{0, 255, 1}));
}

TEST_F(JointTrailPuffs, VariantAndPlainPuffsDrawInTheirOrder) {
    // The two tables hold 2 to 5 and 6 to 9, so a routine that read the other trail's values would
    // give clearly different velocities.
    for (uint32_t i = 0; i < 4; i++) write_f32(jd::variant_kv + 4 * i, 2.0f + static_cast<float>(i));
    for (uint32_t i = 0; i < 4; i++) write_f32(jd::plain_kv + 4 * i, 6.0f + static_cast<float>(i));
    write_u8(emitter + jd::variant, 1);
    draws->script_unit({0.5f, 0.5f});
    draws->script_u32({40, 300, 3});
    // Three different components, so a swap of two of them shows.
    emit(game::trail_puff_by_variant, 1.0f, -2.0f, 0.5f);
    EXPECT_EQ(draws->order(), "RUURU");
    // Without this the second order string would also hold the variant puff's draws. The two
    // callbacks draw in different orders, RUURU and URUUR, so a shared sequence would not serve
    // both.
    draws->clear();
    draws->script_u32({2, 0x1F, 100});
    draws->script_unit({0.5f, 0.5f});
    emit(game::trail_puff_plain, 0.75f, 1.0f, -3.0f);
    EXPECT_EQ(draws->order(), "URUUR");
    const auto v = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ((std::vector<float>{velocities[0].x, velocities[0].y, velocities[0].z}), (std::vector<float>{-2.0f, 4.0f, -1.0f}))
        << "the point's displacement times Kv";
    EXPECT_EQ(v.u32("kind"), 1u) << "the emitter's variant";
    EXPECT_EQ(v.f32("acceleration"), 0.5f * 4.0f - 1.0f);
    // Traced through, the draws give 20 + 9 = 29, 155 + 98 = 253 and 185; the repeated 3 is the
    // second variant value.
    EXPECT_EQ((test::declared_words(v, 4, 16)), (std::vector<uint32_t>{20 + 40 % 31, 155 + 300 % 101, f(109.0f + 76.0f),
                                                                       1, f(3.0f), f(3.0f), 0, 0, 1, 0, 42, 1}));
    const auto p = neighbours.calls_to(game::fn::drop_effect_create).at(1);
    // The negated displacement times 6: -0.75 gives -4.5, -1 gives -6 and 3 gives 18.
    EXPECT_EQ((std::vector<float>{velocities[1].x, velocities[1].y, velocities[1].z}), (std::vector<float>{-4.5f, -6.0f, 18.0f}));
    EXPECT_EQ(p.u32("kind"), 0u);
    EXPECT_EQ(p.f32("acceleration"), 0.5f * 8.0f + 9.0f);
    EXPECT_EQ((test::declared_words(p, 4, 16)), (std::vector<uint32_t>{10 + 15, 137 + 100 % 45, f(142.0f + 101.0f), 0,
                                                                       f(7.0f), f(7.0f), 0, 0, 1, 0, 42, 1}));
}

} // namespace joint_trail_puffs_test
