// Follow streaks over a recording sprite and effect maker, the real joint
// transform and closest-point routines, and a scripted generator: the
// sprite template, follow block and companion template byte for byte, the
// null and refused cases, the per-frame points, and the camera-facing quad.
#include <array>
#include <optional>

#include <gtest/gtest.h>

#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/joint_sprays.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/modes/object_messages.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "support/library_copies.h"

namespace follow_streaks_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace fs = game::follow_streak;
constexpr vaddr character = 0x80600000, joints = 0x80601000, points = 0x80602000, sprite = 0x80610000;
// The makers' fakes copy the templates they are given to the two seen_ blocks during the call,
// because a source need not outlive the call that passes it.
constexpr vaddr seen_template = 0x80620000, seen_companion = 0x80620100, eye = 0x80620200, scratch = 0x80630000;

// Holds one character with a joint table, the local points of a streak, and fakes for the two
// makers, the camera eye and the per-frame scratch. The sprite is a fixed block of memory that the
// faked maker does not fill in, so tests that update or draw it write the sprite fields they need
// by hand.
class FollowStreaks : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // Keeps a copy of the template and answers with the fixed sprite, or with 0 to stand for a
        // refused creation.
        neighbours.fake(fn::sprite_effect_create, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < fs::template_size; i += 4)
                write_u32(seen_template + i, read_u32(neighbours.last(fn::sprite_effect_create).address("source") + i));
            c->r2 = sprite_made ? sprite : 0;
        });
        neighbours.fake(fn::effect_from_template_std, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < fs::companion_size; i += 4)
                write_u32(seen_companion + i, read_u32(neighbours.last(fn::effect_from_template_std).address("source") + i));
            c->r2 = 0x80640000;
        });
        neighbours.fake(fn::camera_eye_position, eye);
        // Models a scratch block of two 64-byte halves, each big enough for four 16-byte vertices.
        // The slot is filled on first use and fresh is 1 for that call alone; the parity byte then
        // picks the half, 0 giving scratch + 64 and anything else scratch. The half is returned
        // through the result pointer, not in r2.
        neighbours.fake(fn::frame_scratch_get, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::frame_scratch_get);
            const vaddr slot = received.address("slots") + 4 * received.u32("index");
            const vaddr fresh = received.address("fresh");
            write_u8(fresh, 0);
            if (read_u32(slot) == 0) write_u32(slot, scratch), write_u8(fresh, 1);
            write_u32(received.address("result"), read_u8(0x800BE9C0) == 0 ? scratch + 64 : scratch);
        });
        // A non-zero first word marks the slot as occupied, and the byte at 0x3B identifies the
        // occupant. The streak remembers both, so tests can empty the slot or change its occupant
        // separately.
        write_u32(character, 1);
        write_u8(character + 0x3B, 0x42);
        write_u32(character + 0x1D4, joints);
        // A new follow block takes this point, (7, 8, 9), for both world ends until the first
        // update places them.
        for (uint32_t i = 0; i < 3; i++) write_f32(fs::start_point + 4 * i, 7.0f + i);
        for (uint32_t i = 0; i < 4; i++) write_u32(fs::companion_sprites + 4 * i, 0x1100 + 0x10 * i);
        // Laid out as spawn passes them: end A (1, 2, 3), end B (4, 5, 6), the pair 0.5 and 0.25
        // at byte 24, and the companion's position (10, 20, 30) at byte 32.
        const float p[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f, 0.25f, 10.0f, 20.0f, 30.0f};
        for (uint32_t i = 0; i < 11; i++) write_f32(points + 4 * i, p[i]);
    }
    // Joint 3, with 0xFFFF for no attachment, tag 6 and group 2. The values differ from one
    // another, so a swapped argument shows up in the byte comparisons.
    gpr spawn(vaddr c) {
        return call(game::sprite_follow_spawn, c, 3u, points, points + 12, points + 24, 12u, 200u, float_bits(9.0f),
                    points + 32, 255u, 0u, 0xFFFFu, 6u, 2u);
    }
    std::vector<uint8_t> bytes(vaddr at, uint32_t n) {
        std::vector<uint8_t> v(n);
        for (uint32_t i = 0; i < n; i++) v[i] = read_u8(at + i);
        return v;
    }
    // Guest memory is big-endian, so each word is split from its top byte down: 0x000C0000 becomes
    // 00 0C 00 00.
    static std::vector<uint8_t> be(std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> v;
        for (uint32_t w : words)
            for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(w >> s));
        return v;
    }

    // Writes the world ends straight into the follow block, along x, so drawing can be tested
    // without an update.
    void put_points(float ax, float bx) {
        const vaddr b = sprite + fs::block;
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(b + fs::world_a + 4 * i, i == 0 ? ax : 0.0f);
            write_f32(b + fs::world_b + 4 * i, i == 0 ? bx : 0.0f);
        }
    }

    // Read when the faked maker runs, so a test may clear it after SetUp has installed the fake.
    bool sprite_made = true;
    // Optional because it has to be built on the neighbours during SetUp, not with the fixture
    // object.
    std::optional<test::RandomDraws> draws;
};

TEST_F(FollowStreaks, TemplatesAndFollowBlockByteForByte) {
    draws->script_u32({3, 2, 1, 0});  // flip odd; companion sprite 2, mirror S only
    test::watch_library_copies(neighbours);
    EXPECT_EQ(U32(spawn(character)), sprite);
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{sprite + fs::block, fs::block_size}))
        << "the follow block by memcpy";
    // The spawn arguments can be followed into the words: 12 is the halfword in 0x000C0000, 200 is
    // the byte 0xC8, the pair 0.5 and 0.25 starts at byte 0x14, and A and B follow at 0x1C and
    // 0x28.
    EXPECT_EQ(bytes(seen_template, fs::template_size),
              be({0x5F052203, 0x000C0000, 0, 0, 0xFFFFFFFF, float_bits(0.5f), float_bits(0.25f), float_bits(1.0f),
                  float_bits(2.0f), float_bits(3.0f), float_bits(4.0f), float_bits(5.0f), float_bits(6.0f), 0, 0, 0,
                  0x40CC0009, 0xC8FF0007, 0, 0xFF000000, 0, 0}));
    // In order: the owner, its id byte 0x42, the byte offset of joint 3's matrix (3 x 64 = 192),
    // the attachment kind 0xFFFF, the joint itself, and the start point twice. The valid bit
    // starts clear, so a streak is not drawn before its first update.
    EXPECT_EQ(bytes(sprite + fs::block, fs::block_size),
              be({character, 0x42000000, 3 * 64, 0xFFFF0000, 3, 0, float_bits(7.0f), float_bits(8.0f), float_bits(9.0f),
                  float_bits(7.0f), float_bits(8.0f), float_bits(9.0f)}));
    const auto s = neighbours.calls_to(fn::sprite_effect_create).at(0);
    EXPECT_EQ(s.address("colours"), 0x800A4AA0u);
    EXPECT_EQ(s.u32("motion"), 41u);
    EXPECT_EQ(s.u32("builder"), 22u);
    EXPECT_EQ(s.u32("flip"), 3u);   // always mirrored along, across on an odd draw
    EXPECT_EQ(s.u32("tail"), 48u);  // the follow block and no extra bytes
    EXPECT_EQ(s.u32("tag"), 6u);
    EXPECT_EQ(s.u32("group"), 2u);
    // Again 200 appears as the byte 0xC8, at 0x1B; the size 9.0 fills two words from 0x28 and the
    // position starts at 0x30.
    EXPECT_EQ(bytes(seen_companion, fs::companion_size),
              be({0x00200005, 0x00020000, 0x2203000D, 0, 0, 0xFFFFFFFF, 0xFFFFFFC8, 0xFF200003, 0x00550001,
                  float_bits(1.0f), float_bits(9.0f), float_bits(9.0f), float_bits(10.0f), float_bits(20.0f),
                  float_bits(30.0f), 0, 0, 0, 0, 0, 0, 0, 0x0084C241, 0, 0x0608FFFF, 0xFF00FF00, 0, 0}));
    const auto e = neighbours.calls_to(fn::effect_from_template_std).at(0);
    EXPECT_EQ(e.u32("kind"), 1u);
    EXPECT_EQ(e.u32("payload"), 0u);
    EXPECT_EQ(e.u32("tag"), 6u);
    EXPECT_EQ(e.u32("group"), 2u);
}

TEST_F(FollowStreaks, NullCharacterAndRefusedSprite) {
    EXPECT_EQ(U32(spawn(0)), 0u);
    EXPECT_EQ(neighbours.count(fn::sprite_effect_create) + neighbours.count(fn::effect_from_template_std), 0u);
    // The null check comes before the random draws, so a call without a character leaves the
    // generator's sequence alone.
    EXPECT_EQ(draws->order(), "");
    sprite_made = false;
    // A marker where the follow block would go: with no sprite the copy must be skipped, not aimed
    // at an offset from null.
    write_u32(sprite + fs::block, 0xDEADBEEF);
    EXPECT_EQ(U32(spawn(character)), 0u);
    EXPECT_EQ(neighbours.count(fn::effect_from_template_std), 1u);  // the flash still comes
    EXPECT_EQ(read_u32(sprite + fs::block), 0xDEADBEEFu);
}

TEST_F(FollowStreaks, UpdateCarriesThePointsWhileTheCharacterStays) {
    spawn(character);
    // Joint 3: a translation by (100, 0, 0).
    const vaddr m = joints + 3 * 64;
    // Every fifth float is on the diagonal, which makes an identity matrix; the translation sits
    // in the last row, from byte 48.
    for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    write_f32(m + 48, 100.0f);
    // Local x of A and B. The sprite keeps its template 0x18 bytes in, so template offsets 0x1C
    // and 0x28 are 0x34 and 0x40 here. Through the joint they become 1 + 100 = 101 and 4 + 100 =
    // 104.
    write_f32(sprite + 0x34, 1.0f);
    write_f32(sprite + 0x40, 4.0f);
    EXPECT_EQ(U32(call(game::follow_sprite_update, sprite)), 1u);
    EXPECT_EQ(read_u8(sprite + fs::block + fs::flags) & 1, 1u);
    EXPECT_FLOAT_EQ(read_f32(sprite + fs::block + fs::world_a), 101.0f);
    EXPECT_FLOAT_EQ(read_f32(sprite + fs::block + fs::world_b), 104.0f);

    write_u8(character + 0x74, 0x1F);  // not drawn: alive, points not valid
    EXPECT_EQ(U32(call(game::follow_sprite_update, sprite)), 1u);
    EXPECT_EQ(read_u8(sprite + fs::block + fs::flags) & 1, 0u);
    write_u8(character + 0x74, 0);
    // The slot's first word is still 1, so it is the changed id byte alone that ends the sprite.
    write_u8(character + 0x3B, 0x43);  // the slot now holds someone else
    EXPECT_EQ(U32(call(game::follow_sprite_update, sprite)), 0u);
}

// A streak on an attachment's joint: the first attachment of its kind carries
// the two points; no such attachment, or no points from it, ends the sprite.
// An emptied slot ends it too; messages go to the owner helper.
TEST_F(FollowStreaks, AttachmentStreaksFollowTheNamedAttachment) {
    const vaddr attachment = 0x80650000;
    vaddr found = 0;
    uint32_t placed = 0;
    // Both fakes capture by reference, so each row below changes their answers without installing
    // them again.
    neighbours.fake(fn::char_find_attachment, [&](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(found); });
    neighbours.fake(fn::char_attachment_world_positions, [&](uint8_t*, recomp_context* c) { c->r2 = placed; });
    call(game::sprite_follow_spawn, character, 3u, points, points + 12, points + 24, 12u, 200u, float_bits(9.0f),
         points + 32, 255u, 0u, 130u, 6u, 2u);
    const vaddr b = sprite + fs::block;
    EXPECT_EQ(read_u16(b + fs::attachment_kind), 130u);
    struct Row {
        vaddr found;
        uint32_t placed, keeps, valid;
    } rows[] = {{0, 1, 0, 0}, {attachment, 0, 0, 0}, {attachment, 1, 1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.found + r.placed);
        neighbours.clear_calls();
        found = r.found;
        placed = r.placed;
        // Set beforehand, so a row that expects 0 proves that the update cleared the bit.
        write_u8(b + fs::flags, 1);
        EXPECT_EQ(U32(call(game::follow_sprite_update, sprite)), r.keeps);
        EXPECT_EQ(read_u8(b + fs::flags) & 1, r.valid);
        const auto f = neighbours.calls_to(fn::char_find_attachment).at(0);
        EXPECT_EQ(f.address("character"), character);
        EXPECT_EQ(f.u32("set"), 130u);
        EXPECT_EQ(f.u32("n"), 0u);
        // The character's own joints are left out: on this path the world points come from the
        // attachment.
        EXPECT_EQ(neighbours.count(fn::joint_points_to_world), 0u);
        if (r.found == 0) {
            EXPECT_EQ(neighbours.count(fn::char_attachment_world_positions), 0u);
            continue;
        }
        const auto w = neighbours.calls_to(fn::char_attachment_world_positions).at(0);
        EXPECT_EQ(w.address("attachment"), attachment);
        EXPECT_EQ(w.u32("joint"), 3u);
        EXPECT_EQ(w.u32("count"), 2u);
        // The call takes two arrays of pointers, and the outputs point into the follow block
        // itself, so the world points arrive there without a further copy.
        EXPECT_EQ((std::vector<uint32_t>{read_u32(w.address("offsets")), read_u32(w.address("offsets") + 4),
                                         read_u32(w.address("outputs")), read_u32(w.address("outputs") + 4)}),
                  (std::vector<uint32_t>{sprite + 0x34, sprite + 0x40, b + fs::world_a, b + fs::world_b}));
    }
    write_u32(character, 0);  // the slot emptied, the id byte left
    EXPECT_EQ(U32(call(game::follow_sprite_update, sprite)), 0u);

    neighbours.fake(fn::object_message_owner_helper);
    // The helper gets the addresses of the owner word and id byte inside the block, not their
    // values.
    call(game::follow_sprite_message, sprite, 0x80651000u, 45u);
    const auto m = neighbours.calls_to(fn::object_message_owner_helper).at(0);
    EXPECT_EQ((std::vector<uint32_t>{m.address("data"), m.u32("message"), m.address("owner_word"), m.address("owner_id"),
                                     m.address("object")}),
              (std::vector<uint32_t>{0x80651000u, 45, b, b + 4, sprite}));
}

TEST_F(FollowStreaks, CameraFacingQuadInTheParityHalf) {
    spawn(character);
    const vaddr b = sprite + fs::block;
    // Four template vertices of 16 bytes with a different value in each word, so a vertex copied
    // from the wrong place is noticed.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(sprite + 0xC0 + i, 0x01020304 + i);
    write_u8(b + fs::flags, 1);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    struct Case {
        uint8_t parity;
        // Selects the eye's height rather than holding a coordinate: 0 puts the eye on the line,
        // any other value puts it at y = 40.
        float eye_z;
        // With the eye on the line the cross product is zero and the quad must fold to no width
        // instead of dividing by zero. With the eye at (15, 40, 0), D x (Q - eye) is (10, 0, 0) x
        // (0, -40, 0) = (0, 0, -400), scaled to -2.5, so the first two corners get z = -2 and the
        // others 2.
        int16_t w;  // the quad's half-width (along z here)
    } cases[] = {{0, 0.0f, 0}, {1, 50.0f, 2}};
    // A along x from (10.7, 0, 0) to (30.7, 0, 0) at fraction 0.5: P = (20.7, 0, 0).
    put_points(10.7f, 30.7f);
    write_f32(sprite + 0x30, 0.5f);
    write_f32(sprite + 0x2C, 2.5f);  // 2.5 truncates to 2 either side
    for (const Case& k : cases) {
        SCOPED_TRACE(k.parity);
        write_u8(0x800BE9C0, k.parity);
        // Eye straight above the line (cross product along z) or on the line.
        write_f32(eye, 15.0f);
        write_f32(eye + 4, k.eye_z == 0.0f ? 0.0f : 40.0f);
        write_f32(eye + 8, 0.0f);
        const vaddr v = U32(call(game::follow_sprite_vertices, sprite, 1u));
        ASSERT_EQ(v, k.parity == 0 ? scratch + 64 : scratch);
        const int16_t xs[4] = {10, 20, 20, 10};
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i)), xs[i]) << i;  // truncated toward zero
            EXPECT_EQ(read_u16(v + 16 * i + 2), 0u);
            const int16_t z = static_cast<int16_t>(read_u16(v + 16 * i + 4));
            EXPECT_EQ(z, (i == 0 || i == 1) ? static_cast<int16_t>(-k.w) : k.w) << i;
            // The template has a non-zero value in this halfword, so a zero here shows that the
            // draw writes it along with the position.
            EXPECT_EQ(read_u16(v + 16 * i + 6), 0u);
            EXPECT_EQ(read_u32(v + 16 * i + 8), read_u32(sprite + 0xC0 + 16 * i + 8));  // copied once
        }
    }
    // Both halves were filled from the template on the first draw, by memcpy.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(scratch, sprite + 0xC0, 64),
                                        test::library_copy(scratch + 64, sprite + 0xC0, 64)}));
    EXPECT_EQ(read_u32(scratch + 64 + 12), read_u32(sprite + 0xC0 + 12));
    EXPECT_EQ(read_u32(scratch + 12), read_u32(sprite + 0xC0 + 12));
    // A line at z = 100 seen from (10, 0, 0): the nearest point on the drawn
    // part is (10, 0, 100), straight ahead of the eye, so the quad opens along y.
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(b + fs::world_a + 4 * i, i == 2 ? 100.0f : 0.0f);
        write_f32(b + fs::world_b + 4 * i, i == 0 ? 40.0f : i == 2 ? 100.0f : 0.0f);
    }
    // D = (20, 0, 0) and Q - eye = (0, 0, 100) give (0, -2000, 0), scaled to -2.5 along y: corners
    // 0 and 1 fall at -2, corners 2 and 3 at 2.
    for (uint32_t i = 0; i < 3; i++) write_f32(eye + 4 * i, i == 0 ? 10.0f : 0.0f);
    const vaddr ahead = U32(call(game::follow_sprite_vertices, sprite, 1u));
    ASSERT_NE(ahead, 0u);
    const int16_t ys[4] = {-2, -2, 2, 2};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(static_cast<int16_t>(read_u16(ahead + 16 * i + 2)), ys[i]) << i;
        EXPECT_EQ(static_cast<int16_t>(read_u16(ahead + 16 * i + 4)), 100) << i;
    }
    // Without valid points the builder returns 0 instead of a quad at stale positions.
    write_u8(b + fs::flags, 0);
    EXPECT_EQ(U32(call(game::follow_sprite_vertices, sprite, 1u)), 0u);
}

// A streak in general position: every component of N = D x (Q - eye) counts.
// A = 0, B = (40, 20, 10) at fraction 0.5 gives D = P = (20, 10, 5); the eye
// at (30, -20, 40) lies beyond P, so Q = P and N = (-500, 650, 700); with
// h = 30, W = N x (30 / |N|) = (-13.91, 18.09, 19.48).
TEST_F(FollowStreaks, ASlantedStreakOpensAlongTheCrossOfItsLineAndTheEye) {
    spawn(character);
    const vaddr b = sprite + fs::block;
    write_u8(b + fs::flags, 1);
    const float a[3] = {0.0f, 0.0f, 0.0f}, bb[3] = {40.0f, 20.0f, 10.0f}, e[3] = {30.0f, -20.0f, 40.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(b + fs::world_a + 4 * i, a[i]);
        write_f32(b + fs::world_b + 4 * i, bb[i]);
        write_f32(eye + 4 * i, e[i]);
    }
    write_f32(sprite + 0x30, 0.5f);
    write_f32(sprite + 0x2C, 30.0f);
    const vaddr v = U32(call(game::follow_sprite_vertices, sprite, 0u));
    ASSERT_NE(v, 0u);
    // The corners run A + W, P + W, P - W, A - W, each truncated toward zero. For the second, (20
    // - 13.91, 10 + 18.09, 5 + 19.48) = (6.09, 28.09, 24.48) gives (6, 28, 24); in the first,
    // -13.91 becomes -13, not -14.
    const int16_t want[4][3] = {{-13, 18, 19}, {6, 28, 24}, {33, -8, -14}, {13, -18, -19}};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i + 2 * k)), want[i][k]) << k;
    }
}

// The joint-14 spray: a streak through the real joint streak and spawner,
// and the spray along the joint's line.
TEST_F(FollowStreaks, JointSprayStreakAndSpray) {
    namespace js = game::joint_spray_data;
    neighbours.fake(fn::char_spray_effect);
    const vaddr m = joints + 14 * 64;
    for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    // The joint only moves points by 1000 in x, so L2 = (2, -3, 4) becomes W2 = (1002, -3, 4) and
    // L3 = (7, 5, -6) becomes W3 = (1007, 5, -6). Their difference is (5, 8, -10).
    write_f32(m + 48, 1000.0f);
    const float l[12] = {1, 1, 1, 9, 9, 9, 2, -3, 4, 7, 5, -6};  // L1, V, L2, L3
    for (uint32_t i = 0; i < 12; i++) write_f32(js::points + 4 * i, l[i]);
    // Used as scale and base pairs for the unit draws: 0.5 gives 2 x 0.5 + 1 = 2 for the fraction,
    // and 0.25 gives 4 x 0.25 + 3 = 4 for the half-width.
    const float k[5] = {2.0f, 1.0f, 4.0f, 3.0f, 30.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(js::sprite_floats + 4 * i, k[i]);
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({7, 0});
    draws->script_unit({1.0f});
    draws->script_u32({0});  // the streak's flip
    call(game::type_spawn_joint_spray, character, 9u, 4u);
    // Just the spray's own five draws are compared; the streak's flip and later draws come after
    // them.
    EXPECT_EQ(draws->order().substr(0, 5), "RRUUR");
    ASSERT_EQ(neighbours.count(fn::sprite_effect_create), 1u);
    EXPECT_FLOAT_EQ(read_f32(seen_template + 0x14), 4.0f * 0.25f + 3.0f);  // half-width
    EXPECT_FLOAT_EQ(read_f32(seen_template + 0x18), 2.0f * 0.5f + 1.0f);
    EXPECT_EQ(read_u16(seen_template + 0x04), 6u + 3u);
    EXPECT_FLOAT_EQ(read_f32(seen_template + 0x1C), 1.0f);  // local L1 and V
    EXPECT_FLOAT_EQ(read_f32(seen_template + 0x28), 9.0f);
    EXPECT_EQ(read_u32(sprite + fs::block + fs::joint), 14u);
    EXPECT_FLOAT_EQ(read_f32(seen_companion + 0x28), 300.0f);
    EXPECT_FLOAT_EQ(read_f32(seen_companion + 0x30), 1001.0f);  // at W1
    EXPECT_EQ(read_u8(seen_companion + 0x1B), 255u) << "the companion opaque";
    const auto streak = neighbours.calls_to(fn::sprite_effect_create).at(0);
    const auto companion = neighbours.calls_to(fn::effect_from_template_std).at(0);
    EXPECT_EQ((std::vector<uint32_t>{streak.u32("tag"), streak.u32("group"), companion.u32("tag"), companion.u32("group")}),
              (std::vector<uint32_t>{9, 4, 9, 4}));
    const auto s = neighbours.calls_to(fn::char_spray_effect).at(0);
    const auto vec3_of = [this](vaddr a) { return std::array<float, 3>{read_f32(a), read_f32(a + 4), read_f32(a + 8)}; };
    EXPECT_EQ(vec3_of(s.address("start")), (std::array<float, 3>{1002, -3, 4})) << "W2";
    EXPECT_EQ(vec3_of(s.address("direction")), (std::array<float, 3>{5, 8, -10})) << "W3 - W2, not normalised";
    EXPECT_EQ(s.address("matrix"), m);
    EXPECT_EQ(s.address("owner"), character);
    EXPECT_EQ(s.f32("scale"), 1.0f);
    EXPECT_EQ(s.u32("tag"), 9u);
    EXPECT_EQ(s.u32("group"), 4u);

    // The earlier calls must be forgotten first, since the counts below have to be zero. A null
    // joint table then stops both the streak and the spray.
    neighbours.clear_calls();
    write_u32(character + 0x1D4, 0);
    call(game::type_spawn_joint_spray, character, 9u, 4u);
    EXPECT_EQ(neighbours.count(fn::sprite_effect_create) + neighbours.count(fn::char_spray_effect), 0u);
}

} // namespace follow_streaks_test
