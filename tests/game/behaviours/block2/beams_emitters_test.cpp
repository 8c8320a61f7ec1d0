// Class-70 beams, the joint emitter pair, the body burst emitter and the
// following sparks and glow, with the object lists, creators and render
// state recording and the game's maths real: the beam quad and its
// degenerate sides, the bounded per-kind tables, the emitters' templates
// and draw order, the rates and the glow's fade.
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "declared_words.h"
#include "game/behaviours/block2/class70_beam.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/block2/following_sparks.h"
#include "game/behaviours/block2/joint_emitter_pair.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/effects/emitters.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "support/library_copies.h"
#include "support/vertex_gap.h"
#include "game/behaviours/common/vectors.h"

namespace beams_emitters_test {

using game::vaddr;
using game::Vec3;
namespace cb = game::class70_beam;
namespace bd = game::class70_beam_data;
namespace cr = game::character_record;

// Fixed addresses in the emulated memory, spaced so that the records do not overlap. The two
// characters lie 0x400 apart, and the beam descriptor built in make sits 0x1000 past the beam
// itself.
constexpr vaddr owner = 0x80500000, other = 0x80500400, data = 0x80510000;
constexpr vaddr beam = 0x80520000, cameras = 0x80530000, dl = 0x80600000;
// Blocks are 0x200 bytes apart and a full burst takes sixteen, so they end at effects + 0x2000.
// Scratch vectors must lie beyond that; the template test uses effects + 0x4000.
constexpr vaddr effects = 0x80540000;  // blocks the creators hand out

// Turns a vector into a list so that EXPECT_EQ can compare and print all three components at once.
// The comparison is exact, so expected values must be formed with the same float steps as the
// routine under test.
std::vector<float> xyz(const Vec3& v) { return {v.x, v.y, v.z}; }

// Common ground for all the suites here: two characters with different ids, a clock of one tick,
// and faked neighbours. A derived SetUp has to call this one first, because it creates the draws
// and the fakes that the suites and tests then extend or replace.
class Block2Effects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // A nonzero first word marks the character as present. Clearing it later is how the spark
        // test makes an update report that the effect is over.
        write_u32(owner, 1);
        write_u8(owner + cr::id.offset, 7);
        write_u8(other + cr::id.offset, 9);
        // One tick, one unit of time and its inverse. The two floats must stay reciprocal: a test
        // that sets the step to 0.5 also sets the inverse to 2 when the routine under test uses
        // both.
        write_u32(0x800BE9E4, 1);
        write_f32(0x800BE9A4, 1.0f);
        write_f32(0x800BE9A8, 1.0f);
        // Destruction is only recorded, so the record stays readable after the call and a test can
        // go on using it.
        neighbours.fake(game::fn::object_destroy);
        // The faked state writers add no words to the display list, so whatever a draw routine
        // writes itself starts exactly at the list address it was given.
        test::fake_list_writers(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_combine, game::fn::rs_set_env_color, game::fn::rs_set_prim_color,
                                game::fn::rs_set_othermode);
    }
    // Optional because it is built from the neighbours inside SetUp, once the fixture is ready,
    // and not when the fixture object is constructed.
    std::optional<test::RandomDraws> draws;
};

// Beams.

class ClassBeam : public Block2Effects {
protected:
    void SetUp() override {
        Block2Effects::SetUp();
        // The creator hands out the same address on every call, so a second make in one test
        // overwrites the first beam instead of adding another.
        neighbours.fake(game::fn::object_create, beam);
        write_u32(game::camera_records, cameras);
        // A half width of 10 puts the corners at whole numbers in the axis-aligned cases, so those
        // can be compared exactly.
        write_f32(bd::half_width, 10.0f);
    }
    // Builds a creation descriptor and runs the real creator on it: the two ends at +0 and +12,
    // the follower index at +0x18, the texture repeat at +0x1C and the kind at +0x20. Owner and id
    // are stored afterwards straight into the finished record, because the descriptor built here
    // does not carry them. A follower of -1 is written as the byte 0xFF and means that neither end
    // moves.
    vaddr make(const Vec3& a, const Vec3& b, int8_t follower = -1, float repeat = 0.5f, uint8_t kind = 0) {
        constexpr vaddr desc = 0x80521000;
        game::write_vec3(rdram, desc, a);
        game::write_vec3(rdram, desc + 12, b);
        write_u8(desc + 0x18, static_cast<uint8_t>(follower));
        write_f32(desc + 0x1C, repeat);
        write_u8(desc + 0x20, kind);
        const vaddr made = U32(call(game::class70_effect_create, desc, 20u));
        game::store(rdram, made, cb::owner, owner);
        game::store(rdram, made, cb::id, uint8_t{7});
        return made;
    }
    // Reads one 16-byte vertex as x, y, z, s, t. The halfword at +6 is skipped, and each value is
    // cast to signed 16 bits because positions can be negative.
    std::vector<int> vertex(vaddr v) {
        return {static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                static_cast<int16_t>(read_u16(v + 4)), static_cast<int16_t>(read_u16(v + 8)),
                static_cast<int16_t>(read_u16(v + 10))};
    }
    // Draws for view 0 and returns the advanced list pointer. The parity picks one of two sets of
    // four vertices: 0 uses the set at cb::vertices, 1 the set 64 bytes further on. A test must
    // read back the set that matches the parity it passed.
    vaddr draw(uint8_t parity = 0) {
        write_u8(game::frame_parity, parity);
        return U32(call(game::beam_draw, dl, beam, 0u));
    }
};

// With the eye at the origin, the beam direction (100, 0, 0) crossed with B - eye = (100, 0, -100)
// gives (0, 10000, 0). The side therefore points straight up, and each end is split into corners
// at y = 10 and y = -10.
TEST_F(ClassBeam, TheQuadFacesTheCameraAndRepeatsAlongTheLength) {
    make({0, 0, -100}, {100, 0, -100});
    // The second argument of the creator, 20, is added to the beam's own 0xC8 bytes, so the caller
    // can ask for extra room behind the record.
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).at(0).words({"cls", "group", "size", "alignment", "tag", "request"}),
              (std::vector<uint32_t>{cb::object_class, 0, 0xC8u + 20, 1, 0xFF, 1}));
    EXPECT_EQ(game::load(rdram, beam, cb::length), 100.0f);
    // The beam writes six words of its own, 24 bytes, and returns the address just past them.
    ASSERT_EQ(draw(1), dl + 24);
    const vaddr v = beam + cb::vertices + 64;
    // The second word is the address of the vertex set, so choosing the wrong set for the parity
    // fails here as well as in the vertex comparison below.
    const uint32_t commands[6] = {0x01004008, v, 0x05000204, 0, 0x05000406, 0};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u32(dl + 4 * i), commands[i]) << i;
    // The corners run round the quad: B + side, B - side, A - side, A + side. The first texture
    // coordinate changes across the width, 0 to 960, and the second along the length, from 0 at B
    // to 100 x 0.5 x 64 = 3200 at A. Swapping the last two corners would cross the quad over
    // itself.
    const std::vector<std::vector<int>> expected = {
        {100, 10, -100, 0, 0}, {100, -10, -100, 960, 0}, {0, -10, -100, 960, 3200}, {0, 10, -100, 0, 3200}};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(vertex(v + 16 * i), expected[i]) << i;
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 0x13u) << "no view tint";
}

// The side of a slanted beam seen from off every axis, (B - A) x (B - eye),
// is its half width long, measured across all three axes.
TEST_F(ClassBeam, TheSideOfASlantedBeamIsItsHalfWidthLong) {
    // A wide beam keeps the loss from whole-number vertex positions small beside the width, which
    // is why a tolerance of 1 is enough.
    write_f32(bd::half_width, 40.0f);
    make({10, 20, -100}, {100, -30, -140});
    draw();
    const vaddr v = beam + cb::vertices;
    // Vertices 0 and 1 are the two corners at B, 2 and 3 the two at A, so half the gap within each
    // pair is the length of the side there.
    EXPECT_NEAR(test::half_gap(rdram, v, v + 16), 40.0f, 1.0f) << "at B";
    EXPECT_NEAR(test::half_gap(rdram, v + 32, v + 48), 40.0f, 1.0f) << "at A";
}

// A view whose camera has bit 0 of +0x5F0 takes its own two colours (the
// tables hold three bytes per view) and combine 0x1E; the render words are
// the same for every view.
// The side is n x w / |n| per component: at these ends and this eye the
// B - n corner lands on y = -17; scaling by w / |n| formed first rounds its
// y to -18.
TEST_F(ClassBeam, TheSideIsScaledBeforeItIsDividedByItsLength) {
    // The ends and the eye are chosen together: moving any of them can lose the one component on
    // which the two orders of arithmetic disagree.
    game::write_vec3(rdram, cameras + game::camera_record::eye.offset, {3, 40, 7});
    make({9, -10, -100}, {32, -9, -90});
    draw();
    const Vec3 a{9, -10, -100}, b{32, -9, -90}, eye{3, 40, 7};
    // Here d = (23, 1, 10) and e = (29, -49, -97), so n = (393, 2521, -1156) with a length of
    // about 2801.1116. The side's y is 25210 / 2801.1116, just under 9, and -9 minus that is just
    // short of -18, which is cut to -17. A rounding that reaches 9 exactly would give -18.
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z}, e{b.x - eye.x, b.y - eye.y, b.z - eye.z};
    const Vec3 n{d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Multiply first, then divide, in single precision. Rewriting this as a multiplication by a
    // ready-made 10 / length would change the expected values and defeat the test.
    const Vec3 side{n.x * 10.0f / length, n.y * 10.0f / length, n.z * 10.0f / length};
    // The cast to int drops the fraction towards zero, for negative coordinates too, and the
    // expected corners rely on that: -17.99 becomes -17, not -18.
    const auto corner = [](const Vec3& p, const Vec3& s, float sign) {
        return std::vector<int>{static_cast<int>(p.x + sign * s.x), static_cast<int>(p.y + sign * s.y),
                                static_cast<int>(p.z + sign * s.z)};
    };
    const std::vector<std::vector<int>> expected = {corner(b, side, 1), corner(b, side, -1), corner(a, side, -1),
                                                    corner(a, side, 1)};
    // Guards the test itself: if the numbers above were changed so that both orders agree, this
    // fails instead of letting the test pass without proving anything.
    EXPECT_EQ(expected[1][1], -17) << "the fixture sits where the two forms differ";
    const vaddr v = beam + cb::vertices;
    for (uint32_t i = 0; i < 4; i++) {
        // Only the position is compared; the two texture values at the end are left out because
        // they do not depend on how the side is formed.
        const std::vector<int> full = vertex(v + 16 * i);
        EXPECT_EQ(std::vector<int>(full.begin(), full.begin() + 3), expected[i]) << i;
    }
}

TEST_F(ClassBeam, ATintedViewTakesItsOwnColours) {
    // The camera of view 1 is the second record, one record size past the first, and the draw call
    // below passes 1 to match.
    const vaddr camera = cameras + game::camera_record::size;
    // Bit 4 is set beside bit 0, so the routine has to test bit 0 alone; comparing the whole word
    // with 1 would miss the tint.
    write_u32(camera + game::camera_record::condition_flags.offset, 0x11);
    game::write_vec3(rdram, camera + game::camera_record::eye.offset, {0, 0, 0});
    // Every byte differs, so a wrong stride or start shows up in the result. View 1 starts at byte
    // 3 and must read 0x13, 0x14, 0x15 from the first table and 0x23, 0x24, 0x25 from the second.
    for (uint32_t i = 0; i < 6; i++) {
        write_u8(bd::env_colours + i, static_cast<uint8_t>(0x10 + i));
        write_u8(bd::prim_colours + i, static_cast<uint8_t>(0x20 + i));
    }
    write_u32(0x800D2C9C, 0x00004000);
    // The low mode word expected below is these two words merged: 0x0C180000 and 0x00000050 give
    // 0x0C180050.
    write_u32(bd::render_mode_a, 0x00000050);
    write_u32(bd::render_mode_b, 0x0C180000);
    make({0, 0, -100}, {100, 0, -100});
    write_u8(game::frame_parity, 0);
    EXPECT_EQ(U32(call(game::beam_draw, dl, beam, 1u)), dl + 24) << "the list goes on from the state commands";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_env_color).at(0).words({"r", "g", "b", "a"}),
              (std::vector<uint32_t>{0x13, 0x14, 0x15, 255}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_prim_color).at(0).words({"min_level", "fraction", "r", "g", "b", "a"}),
              (std::vector<uint32_t>{0xF2, 0, 0x23, 0x24, 0x25, 255}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 0x1Eu);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x00086CA0, 0x0C180050}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{1, 0x600}));
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(texture.address("sprite_header"), bd::texture);
    EXPECT_EQ(texture.words({"frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind", "retention"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 54, 0, 3}));
}

// Two ways to get a zero cross product. In the first case the ends coincide, so the direction is
// zero; in the second the beam points along the line of sight, so (0, 0, -100) and (0, 0, -200)
// are parallel. Dividing by the length of that product would be a division by zero, so the side
// has to become zero instead and each pair of corners meet at its end.
TEST_F(ClassBeam, NoLengthOrAnEndOnViewCollapsesTheQuad) {
    struct Case {
        Vec3 a, b;
    };
    const Case cases[] = {{{50, 0, -100}, {50, 0, -100}}, {{0, 0, -100}, {0, 0, -200}}};
    for (const Case& c : cases) {
        make(c.a, c.b);
        draw();
        const vaddr v = beam + cb::vertices;
        const auto position = [&](vaddr at) {
            const std::vector<int> full = vertex(at);
            return std::vector<int>(full.begin(), full.begin() + 3);
        };
        EXPECT_EQ(position(v), position(v + 16)) << "no side at B";
        EXPECT_EQ(position(v + 32), position(v + 48)) << "no side at A";
        EXPECT_EQ(position(v), (std::vector<int>{static_cast<int>(c.b.x), 0, static_cast<int>(c.b.z)}));
    }
    // The record still holds the second case of the loop, whose length is 100, so the coordinate
    // at A is again 100 x 0.5 x 64 = 3200 although the quad has no width.
    EXPECT_EQ(vertex(beam + cb::vertices + 32)[4], 3200) << "the end-on beam keeps its length";
    // Rebuilds the zero-length beam, since the loop left the other one in the record. No length
    // means no repeat, and the coordinate at A is 0.
    make({50, 0, -100}, {50, 0, -100});
    draw();
    EXPECT_EQ(vertex(beam + cb::vertices + 32)[4], 0);
}

// Each table has two entries. A kind beyond them must fall back to entry 0, not index past the
// end.
TEST_F(ClassBeam, KindsPastTheTablesUseTheirFirstEntry) {
    constexpr vaddr first = 0x15300000, second = 0x15300100;
    // The different results, 5 and 6, tell which entry was called and also show that the first
    // call form passes the routine's result back.
    neighbours.fake(first, 5);
    neighbours.fake(second, 6);
    // All three tables get the same two routines, so a single count per routine covers the three
    // entry points.
    for (vaddr table : {bd::kind_calls_a, bd::kind_calls_b, bd::kind_messages}) {
        write_u32(table, first);
        write_u32(table + 4, second);
    }
    // The word after the message table is other data; a kind of 2 must not call it.
    write_u32(bd::kind_messages + 8, 0x12345678);
    const std::pair<uint8_t, vaddr> cases[] = {{0, first}, {1, second}, {2, first}, {200, first}};
    for (const auto& [kind, routine] : cases) {
        SCOPED_TRACE(int{kind});
        make({0, 0, 0}, {0, 0, 1}, -1, 1.0f, kind);
        // Creating the beam is a recorded call too; clearing here leaves only the dispatches in
        // the log.
        neighbours.clear_calls();
        EXPECT_EQ(call(game::beam_kind_call_a, beam, 11u, 12u), routine == first ? 5u : 6u);
        call(game::beam_kind_call_b, beam, 11u, 12u);
        call(game::beam_kind_message, beam, data, 45u);
        // One call from each of the three entry points. With a kind of 200 all three must land on
        // the first routine.
        ASSERT_EQ(neighbours.count(routine), 3u);
        // Entry 0 of the log is the first call form, whose last argument, 12, must arrive
        // unchanged as the routine's third.
        EXPECT_EQ(neighbours.calls_to(routine)[0].args[2], 12u);
    }
}

TEST_F(ClassBeam, FollowersMoveTheFarEndOrEndTheBeam) {
    // The beam keeps an index into this table, not an address: entry 0 follows the owner's
    // position and entry 1 one of its joints. Both must be filled before beam_update runs with a
    // follower of 0 or 1.
    write_u32(bd::followers, 0x150C5B88);
    write_u32(bd::followers + 4, 0x150C5BD4);
    game::write_vec3(rdram, owner + cr::pos.offset, {30, 40, 50});
    make({0, 0, 0}, {0, 0, 10}, 0);
    call(game::beam_update, beam);
    EXPECT_EQ(xyz(game::read_vec3(rdram, beam + cb::end_b)), xyz(Vec3{30, 40, 50}));
    // The length is worked out again after the end has moved: from the origin to (30, 40, 50) is
    // the root of 900 + 1600 + 2500 = 5000. A stale 10 here would stretch the texture.
    EXPECT_EQ(game::load(rdram, beam, cb::length), std::sqrt(5000.0f));
    // The joint follower also checks the id; no joints: the position.
    make({0, 0, 0}, {0, 0, 10}, 1);
    call(game::beam_update, beam);
    EXPECT_EQ(xyz(game::read_vec3(rdram, beam + cb::end_b)), xyz(Vec3{30, 40, 50}));
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    // The owner's record is still in place but its id no longer matches the 7 stored in the beam,
    // and that mismatch alone ends the beam.
    write_u8(owner + cr::id.offset, 8);
    call(game::beam_update, beam);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    // With joints: the local offset through the beam's joint.
    write_u8(owner + cr::id.offset, 7);
    // Makes a fresh beam after the id is restored, because the destroy before it was only recorded
    // and left the old end in the record.
    make({0, 0, 0}, {0, 0, 10}, 1);
    const vaddr joints = 0x80550000;
    write_u32(owner + cr::joints.offset, joints);
    game::store(rdram, beam, cb::joint, uint8_t{2});
    game::write_vec3(rdram, beam + cb::local_offset, {1, 2, 3});
    // Stands in for the transform and checks its inputs: the offset is passed by its address
    // inside the beam, and the matrix is entry 2 of an array of 64-byte matrices. The point
    // written to out must then become end B.
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::joint_point_to_world);
        EXPECT_EQ(got.address("offset"), beam + cb::local_offset);
        EXPECT_EQ(got.address("matrix"), joints + 64 * 2);
        game::write_vec3(r, got.address("out"), {7, 8, 9});
    });
    call(game::beam_update, beam);
    EXPECT_EQ(xyz(game::read_vec3(rdram, beam + cb::end_b)), xyz(Vec3{7, 8, 9}));
    write_u32(owner + cr::joints.offset, 0);
    // No follower: both ends stay.
    make({0, 0, 0}, {0, 0, 10}, -1);
    call(game::beam_update, beam);
    EXPECT_EQ(xyz(game::read_vec3(rdram, beam + cb::end_b)), xyz(Vec3{0, 0, 10}));
}

// Message 45 swaps two characters: their records are at +0 and +4, their ids at +8 and +9. The
// beam's owner is the second one, so the beam takes the first one's record and id, other and 9.
// The two fields have to change together, since a follower checks the id against the owner.
TEST_F(ClassBeam, MessagesEndOrHandOverTheBeam) {
    make({0, 0, 0}, {0, 0, 10});
    write_u32(data, other);
    write_u32(data + 4, owner);
    write_u8(data + 8, 9);
    write_u8(data + 9, 7);
    call(game::beam_message, beam, data, 45u);
    EXPECT_EQ(game::load(rdram, beam, cb::owner), other);
    EXPECT_EQ(game::load(rdram, beam, cb::id), 9);
    // The record word is 0 and matches nothing, so the id byte at +4 alone must be enough to end
    // the beam. It is 9, the id taken in the exchange just before, not the original 7.
    write_u32(data, 0);
    write_u8(data + 4, 9);
    call(game::beam_message, beam, data, 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

// The destroy forms: the beam's attachment to its owner goes first in the
// two full forms; the plain forms only retire or free it.
TEST_F(ClassBeam, TheFourDestroyForms) {
    make({0, 0, 0}, {0, 0, 10});
    neighbours.fake_all(game::fn::char_attachment_remove, game::fn::object_retire, game::fn::object_unlink_free);
    const struct {
        recomp_func_t* form;
        bool removes;
        // The call expected last. Together with the count of two it proves that the attachment is
        // removed before the beam is retired or freed.
        vaddr last;
    } forms[] = {{game::beam_destroy_retire, true, game::fn::object_retire.address},
                 {game::beam_destroy_free, true, game::fn::object_unlink_free.address},
                 {game::beam_retire, false, game::fn::object_retire.address},
                 {game::beam_unlink_free, false, game::fn::object_unlink_free.address}};
    for (const auto& f : forms) {
        neighbours.clear_calls();
        call(f.form, beam);
        ASSERT_EQ(neighbours.calls().size(), f.removes ? 2u : 1u);
        if (f.removes) {
            // The names belong to the attachment list, not to the beam: its "owner" is the beam,
            // and its "character" is the beam's own owner.
            EXPECT_EQ(neighbours.calls_to(game::fn::char_attachment_remove).at(0).words({"owner", "character"}),
                      (std::vector<uint32_t>{beam, owner}));
        }
        EXPECT_EQ(neighbours.calls().back().vram, f.last);
        EXPECT_EQ(neighbours.calls().back().args[0], beam);
    }
}

TEST_F(ClassBeam, TheKind21TestsSendTheirOperations) {
    // The faked answer of 1 must come back through both tests unchanged.
    neighbours.fake(game::fn::attach_kind_message, 1);
    EXPECT_EQ(call(game::attach_kind_test_21b, owner), 1u);
    EXPECT_EQ(call(game::attach_kind_test_21, owner), 1u);
    const auto calls = neighbours.calls_to(game::fn::attach_kind_message);
    EXPECT_EQ(test::declared_words(calls[0], 0, 4), (std::vector<uint32_t>{owner, 21, 1, 0}));
    EXPECT_EQ(test::declared_words(calls[1], 0, 4), (std::vector<uint32_t>{owner, 21, 2, 0}));
}

// The joint emitter pair.

class JointEmitters : public Block2Effects {
protected:
    // What one emitter template held at the moment of the call. The fake fills it by position, so
    // the order of the fields here must match the order of the reads in SetUp.
    struct Made {
        uint8_t id, joint, flags;
        uint32_t owner;
        Vec3 from, towards;
        int16_t on, off, life;
        int8_t emit;
    };
    void SetUp() override {
        Block2Effects::SetUp();
        neighbours.fake(game::fn::object_broadcast_about);
        // Copies the template while the creator is being called, so that later writes to the same
        // memory cannot alter what a test checks.
        neighbours.fake(game::fn::effect_class41_create, [this](uint8_t* r, recomp_context* c) {
            const vaddr t = neighbours.last(game::fn::effect_class41_create).address("source");
            made.push_back({game::read_u8(r, t), game::read_u8(r, t + 8), game::read_u8(r, t + 0x24),
                            game::read_u32(r, t + 4), game::read_vec3(r, t + 0x0C), game::read_vec3(r, t + 0x18),
                            game::read_s16(r, t + 0x26), game::read_s16(r, t + 0x28), game::read_s16(r, t + 0x2A),
                            game::read_s8(r, t + 0x2F)});
            order.push_back('C');
        });
        neighbours.fake(game::fn::object_broadcast_about, [this](uint8_t*, recomp_context*) { order.push_back('B'); });
    }
    // One entry per created emitter, in creation order.
    std::vector<Made> made;
    // The sequence of calls as letters, B for the broadcast that ends old emitters and C for a
    // creation. Separate counts could not show which came first.
    std::string order;
};

TEST_F(JointEmitters, APairOfMirroredJointsReplacesTheOldPair) {
    // Each emitter takes two draws, one for its on time and one for its off time. The first gets
    // 35 + 65 = 100 and 25 + 25 = 50; the second draws zeros and gets the bare 35 and 25.
    draws->script_u32({65, 25, 0, 0});
    // The upper half of the word is set on purpose: only 0x01F4 = 500 may reach the emitters as
    // their life.
    call(game::effect_class41_pair, owner, 0x000101F4u, 255u, 1u);  // duration 500 in the low half
    EXPECT_EQ(order, "BCC") << "the old pair ends before the new one is made";
    const auto b = neighbours.calls_to(game::fn::object_broadcast_about).at(0);
    EXPECT_EQ(test::declared_words(b, 0, 3), (std::vector<uint32_t>{41, owner, 18}));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].joint, 13);
    EXPECT_EQ(made[1].joint, 12);
    EXPECT_EQ(xyz(made[0].from), xyz(Vec3{2, 0, 34}));
    EXPECT_EQ(xyz(made[1].towards), xyz(Vec3{15, 0, 34}));
    EXPECT_EQ(made[0].on, 100);
    EXPECT_EQ(made[0].off, 50);
    EXPECT_EQ(made[1].on, 35);
    EXPECT_EQ(made[1].off, 25);
    for (const Made& m : made) {
        EXPECT_EQ(m.flags, game::ribbon_emitter::timed);
        EXPECT_EQ(m.life, 500);
        EXPECT_EQ(m.owner, owner);
        EXPECT_EQ(m.id, 7);
        EXPECT_EQ(m.emit, 1);
    }
}

TEST_F(JointEmitters, WithoutADurationThePairIsUntimedAndNoCharacterMakesNone) {
    // A duration of 0 leaves the timed flag clear and the life at 300.
    call(game::effect_class41_pair, owner, 0u, 0u, 0u);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].flags, 0);
    EXPECT_EQ(made[0].life, 300);
    made.clear();
    call(game::effect_class41_pair, 0u, 500u, 0u, 0u);
    EXPECT_TRUE(made.empty());
    // The one broadcast comes from the first call. Without a character the routine returns before
    // it ends any old pair, not just before it creates a new one.
    EXPECT_EQ(neighbours.count(game::fn::object_broadcast_about), 1u);
}

TEST_F(JointEmitters, ALaunchFadesOverItsWholeLife) {
    neighbours.fake(game::fn::effect_burst_random);
    constexpr vaddr a = 0x80550000, b = 0x80550010, emitter = 0x80550100;
    // The launch velocity is the way from a to b times the launch speed: (10, 20, 30) x 0.5 = (5,
    // 10, 15). It is not normalised, so a farther target gives a faster launch.
    game::write_vec3(rdram, a, {0, 0, 0});
    game::write_vec3(rdram, b, {10, 20, 30});
    write_f32(game::joint_emitter_data::launch_speed, 0.5f);
    // The emitter's tag at +0x0C and group at +0x01 are passed on to the burst, which ties the
    // particles to the emitter that threw them.
    write_u8(emitter + 0x0C, 0x21);
    write_u8(emitter + 0x01, 3);
    namespace jd = game::joint_emitter_data;
    write_f32(jd::size_range, 8.0f);
    write_f32(jd::size_base, 3.0f);
    write_f32(jd::rise_range, 4.0f);
    write_f32(jd::rise_base, -1.0f);
    // Each pair is a draw and the alpha step it leads to. The life is 42 plus the draw, and the
    // steps agree with 255 / 42 and 255 / 72 cut to whole numbers, 6 and 3, so a longer life fades
    // more slowly.
    const std::pair<uint32_t, uint32_t> lives[] = {{0, 6}, {30, 3}};  // n 42 and 72
    for (const auto& [drawn, step] : lives) {
        neighbours.clear_calls();
        draws->script_u32({drawn, 0});
        // In the order they are used: scale 30 + 70 x 0.5 = 65, size 0.25 x 8 + 3 = 5, rise 0.75 x
        // 4 - 1 = 2. Three different values would expose a swapped order.
        draws->script_unit({0.5f, 0.25f, 0.75f});
        call(game::effect_launch_toward, a, b, 0u, 0u, 0u, emitter);
        const auto c = neighbours.calls_to(game::fn::effect_burst_random).at(0);
        EXPECT_EQ(c.u32("lifetime"), 42 + drawn);  // life
        EXPECT_EQ(c.u32("value_f"), 42 + drawn);  // fade start
        EXPECT_EQ(c.u32("value_g"), step);       // alpha step
        EXPECT_EQ(c.words({"colour_set", "alpha", "wobble", "tag", "group"}), (std::vector<uint32_t>{0, 155, 1, 0x21, 3}));
        // Scale 30 + 70 u1, size factor u2 x 8 + 3, no damping, rise u3 x 4 - 1.
        EXPECT_EQ((std::vector<float>{c.f32("size"), c.f32("scalar_d"), c.f32("drag"), c.f32("scalar_e")}),
                  (std::vector<float>{65.0f, 5.0f, 1.0f, 2.0f}));
        EXPECT_EQ(c.address("position"), a);
        EXPECT_EQ(xyz(game::read_vec3(rdram, c.address("velocity"))), xyz(Vec3{5, 10, 15}));
    }
}

// The body burst emitter.

class BodyBurst : public Block2Effects {
protected:
    static constexpr vaddr object = 0x80560000;
    void SetUp() override {
        Block2Effects::SetUp();
        // Gives the character fixed bounds. Puffs start (30 + 50) x 0.5 = 40 units out from the
        // centre, which is the distance the tests below work with.
        neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::char_bounds);
            game::write_vec3(r, received.address("centre"), {100, 200, 300});
            game::write_f32(r, received.address("radius"), 30.0f);
            game::write_f32(r, received.address("height"), 50.0f);
        });
        neighbours.fake(game::fn::floor_contact_from_object);
        neighbours.fake(game::fn::drop_effect_create);
        game::store(rdram, object, game::body_burst::owner, owner);
        game::store(rdram, object, game::body_burst::id, uint8_t{7});
        // Any nonzero joint pointer counts as posed. Without one the update does nothing, so the
        // puff tests depend on this line.
        game::store(rdram, owner, cr::joints, 0x80570000u);
        write_f32(game::body_burst_data::rate_base, 2.5f);
    }
};

// (3.5 + 0.5 x 3) x 0.5 = 2.5 owed: two puffs, 0.5 kept.
TEST_F(BodyBurst, WhilePosedItThrowsOnePuffPerWholeUnit) {
    write_f32(game::body_burst_data::rate_base, 3.5f);
    write_f32(game::body_burst_data::rate_range, 3.0f);
    write_f32(0x800BE9A4, 0.5f);
    draws->script_unit({0.5f});
    draws->script_u32({0, 0, 0, 20, 155});  // yaw 0, pitch -64: straight up, out 40
    call(game::char_body_burst_update, object);
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), 2u);
    // The fraction is carried to the next update; dropping it would make the number of puffs
    // depend on the frame rate.
    EXPECT_EQ(game::load(rdram, object, game::body_burst::accumulator), 0.5f);
    const auto first = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    const Vec3 at = game::read_vec3(rdram, first.address("position"));
    // Straight up from the centre: 200 + 40 = 240. The tolerance allows for the error of the angle
    // routines.
    EXPECT_NEAR(at.y, 240.0f, 1e-3f);
    EXPECT_EQ(first.u32("kind"), 5u);
    EXPECT_EQ(first.u32("lifetime"), 50u) << "life 30 + 20";
    EXPECT_EQ(first.u32("alpha"), 255u) << "alpha 100 + 155";
    // Only the first nine letters belong to the rate and the first puff; the tenth is the second
    // puff's yaw. The rate is thus drawn once per update, not once per puff.
    EXPECT_EQ(draws->order().substr(0, 10), "RUUURRUURU") << "rate, then yaw, pitches, speed, size, life, alpha, scale";
}

// The words after the position: the launch along the same yaw at pitch
// u % 54 - 56 and the speed from its floats, the size from its floats, the
// scale 48 + 50 u, the fixed words, the floor contact and the object's tag
// and group.
TEST_F(BodyBurst, APuffFliesOutAlongItsYawWithTheDrawnSizeAndScale) {
    write_f32(game::body_burst_data::speed_base, 4.0f);
    write_f32(game::body_burst_data::speed_range, 8.0f);
    write_f32(game::body_burst_data::size_base, 3.0f);
    write_f32(game::body_burst_data::size_range, 2.0f);
    // With a rate draw of 0 and a time step of 1 the amount owed is 1.5, so exactly one puff comes
    // out and every scripted draw belongs to it.
    write_f32(game::body_burst_data::rate_base, 1.5f);
    write_u8(object + 0x0C, 0x21);
    write_u8(object + 0x01, 3);
    Vec3 launched{}, placed{};
    // Reads both vectors during the call, before the direct calls to dir_from_angles further down
    // can write over the memory they were passed in.
    neighbours.fake(game::fn::drop_effect_create, [&](uint8_t* r, recomp_context*) {
        launched = game::read_vec3(r, neighbours.last(game::fn::drop_effect_create).address("velocity"));
        placed = game::read_vec3(r, neighbours.last(game::fn::drop_effect_create).address("position"));
    });
    // Speed 0.5 x 8 + 4 = 8, size 0.25 x 2 + 3 = 3.5, scale 0.5 x 50 + 48 = 73.
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.5f});  // rate, speed, size, scale
    draws->script_u32({64, 10, 3, 20, 155});         // yaw 64, pitches -54 and -53
    call(game::char_body_burst_update, object);
    ASSERT_EQ(neighbours.count(game::fn::drop_effect_create), 1u);
    const auto puff = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    constexpr vaddr out = 0x80571000;
    // Runs the real direction routine on the expected words instead of repeating its arithmetic,
    // so the result can be compared exactly. The pitch 3 - 56 = -53 is passed as its 32-bit
    // pattern.
    call(game::dir_from_angles, 64u, static_cast<uint32_t>(3 - 56), game::float_bits(0.5f * 8.0f + 4.0f), out);
    EXPECT_EQ(xyz(launched), xyz(game::read_vec3(rdram, out)));
    // Out from the centre (100, 200, 300) by (30 + 50) x 0.5 at pitch 10 - 64.
    call(game::dir_from_angles, 64u, static_cast<uint32_t>(10 - 64), game::float_bits(40.0f), out);
    const Vec3 off = game::read_vec3(rdram, out);
    EXPECT_EQ(xyz(placed), (std::vector<float>{100 + off.x, 200 + off.y, 300 + off.z}));
    EXPECT_EQ(puff.f32("acceleration"), 0.25f * 2.0f + 3.0f) << "the drawn size";
    EXPECT_EQ(puff.f32("size"), 0.5f * 50.0f + 48.0f) << "the drawn scale";
    EXPECT_EQ(puff.words({"callback", "splat_scale", "splash_scale", "lit", "wobble", "bounce", "tag", "group"}),
              (std::vector<uint32_t>{1, game::float_bits(1.0f), game::float_bits(1.0f), 0, 1, 0, 0x21, 3}));
    EXPECT_NE(puff.address("contact"), 0u);
}

// Removal by the owner's record or its id byte at +4; an exchange naming the
// owner as A gives it B's record and id (+9), as B gives it A's (+8).
TEST_F(BodyBurst, RemovalsAndExchangesFollowTheOwner) {
    const struct {
        vaddr first;
        uint8_t id;
        bool ends;
    } removals[] = {{owner, 0, true}, {0x80500800, 7, true}, {0x80500800, 9, false}};
    for (const auto& r : removals) {
        neighbours.clear_calls();
        write_u32(data, r.first);
        write_u8(data + 4, r.id);
        call(game::char_body_burst_message, object, data, 0u);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), r.ends ? 1u : 0u) << r.first << " " << int{r.id};
    }
    const struct {
        vaddr a, b, taker;
        // The id that comes with the taker: 9 from +9 when the owner is the first character, 5
        // from +8 when it is the second.
        uint8_t id;
    } exchanges[] = {{owner, other, other, 9}, {other, owner, other, 5}};
    for (const auto& x : exchanges) {
        // Resets owner and id on every pass, because the exchange before it has already handed the
        // burst to the other character.
        game::store(rdram, object, game::body_burst::owner, owner);
        game::store(rdram, object, game::body_burst::id, uint8_t{7});
        write_u32(data, x.a);
        write_u32(data + 4, x.b);
        write_u8(data + 8, 5);
        write_u8(data + 9, 9);
        call(game::char_body_burst_message, object, data, 45u);
        EXPECT_EQ(game::load(rdram, object, game::body_burst::owner), x.taker);
        EXPECT_EQ(game::load(rdram, object, game::body_burst::id), x.id);
    }
}

TEST_F(BodyBurst, UnposedOwnersOweNothingAndStrangersChangeNothing) {
    game::store(rdram, owner, cr::joints, 0u);
    // A nonzero remainder shows that an unposed owner neither adds to it nor clears it. The empty
    // draw order also proves that not even the rate is drawn, which keeps the random sequence
    // unchanged.
    game::store(rdram, object, game::body_burst::accumulator, 0.75f);
    call(game::char_body_burst_update, object);
    EXPECT_EQ(game::load(rdram, object, game::body_burst::accumulator), 0.75f);
    EXPECT_EQ(draws->order(), "");
    write_u32(data, 0x80500800);
    write_u32(data + 4, other);
    call(game::char_body_burst_message, object, data, 45u);
    EXPECT_EQ(game::load(rdram, object, game::body_burst::owner), owner);
    // The stored id is still 7, so the owner no longer matches. The object then gets a timer of
    // -1; its end is marked there.
    write_u8(owner + cr::id.offset, 1);
    call(game::char_body_burst_update, object);
    EXPECT_EQ(game::load(rdram, object, game::simple_object::timer), -1);
}

// The following sparks and glow.

class FollowingSparks : public Block2Effects {
protected:
    void SetUp() override {
        Block2Effects::SetUp();
        // Hands out a new block per effect, in creation order, and returns its address in r2, the
        // result register. A test that replaces this fake must keep doing both, since the routine
        // writes its tail into the returned block.
        neighbours.fake(game::fn::effect_from_template,
                        [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(effects + 0x200 * made++); });
        // Effects sit 60 units above this point, which is why the tests expect an anchor of (10,
        // 80, 30).
        game::write_vec3(rdram, owner + cr::pos.offset, {10, 20, 30});
        write_f32(game::following_spark_data::damping, 0.5f);
    }
    // Counts the effects made and also picks the next block, so block i always belongs to effect
    // i.
    uint32_t made = 0;
};

TEST_F(FollowingSparks, TheBurstMakesSparksAndOneGlowAboveTheCharacter) {
    namespace sf = game::spark_follow;
    namespace gf = game::glow_follow;
    draws->script_u32({0});  // 15 sparks
    // Has to be set up before the burst runs, so that the copies made during it are recorded.
    test::watch_library_copies(neighbours);
    namespace et = game::effect_template;
    std::vector<std::vector<uint32_t>> looks;
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* r, recomp_context* c) {
        const vaddr source = neighbours.last(game::fn::effect_from_template).address("source");
        looks.push_back({game::load(r, source, et::geometry_set), game::load(r, source, et::combiner),
                         game::load(r, source, et::render_mode)});
        c->r2 = game::reg_of(effects + 0x200 * made++);
    });
    call(game::char_spark_glow_burst, owner, 0xFFu, 1u);
    // Fifteen sparks and then the glow, so the glow is always in block 15.
    ASSERT_EQ(made, 16u);
    // Each tail is built once on the stack and copied in with memcpy.
    std::vector<std::string> tails;
    for (uint32_t i = 0; i < 15; i++) tails.push_back(test::library_copy(effects + 0x200 * i + sf::tail, test::on_stack, sf::size));
    tails.push_back(test::library_copy(effects + 0x200 * 15 + gf::tail, test::on_stack, gf::size));
    EXPECT_EQ(test::library_copies(neighbours, stack_top), tails);
    const auto calls = neighbours.calls_to(game::fn::effect_from_template);
    EXPECT_EQ(calls[0].u32("payload"), sf::size);
    EXPECT_EQ(calls[15].u32("payload"), gf::size);
    EXPECT_EQ(xyz(game::read_vec3(rdram, calls[0].address("source") + 0x30)), xyz(Vec3{10, 80, 30}));
    // The templates as handed over: the sparks' combiner, then the glow's.
    EXPECT_EQ(looks.front(), (std::vector<uint32_t>{0x00200005, 0x51, 3}));
    EXPECT_EQ(looks.back(), (std::vector<uint32_t>{0x00200005, 0x44, 3}));
    for (uint32_t i = 0; i < 15; i++) {
        EXPECT_EQ(game::load(rdram, effects + 0x200 * i, sf::owner), owner);
        EXPECT_EQ(game::load(rdram, effects + 0x200 * i, sf::id), 7);
        EXPECT_EQ(game::load(rdram, effects + 0x200 * i, sf::damping), 0.5f);
    }
    const vaddr glow = effects + 0x200 * 15;
    const float t = game::load(rdram, glow, gf::duration), a = game::load(rdram, glow, gf::start_alpha);
    // The duration is 9 plus up to 3 from a unit draw that never reaches 1, so 12 itself is
    // excluded.
    EXPECT_GE(t, 9.0f);
    EXPECT_LT(t, 12.0f);
    // With this rate, A - rate x age x age is exactly 0 when the age reaches T, which is what the
    // glow's update relies on to end at full transparency.
    EXPECT_EQ(game::load(rdram, glow, gf::alpha_rate), a / (t * t));
    EXPECT_EQ(game::load(rdram, glow, gf::age), 0.0f);
    // Count, then each spark: alpha, life, size, yaw, pitch, length, rise, two coins.
    EXPECT_EQ(draws->order().substr(0, 10), "UUURUURRUU");
}

// The first spark's and the glow's templates as handed over, from scripted
// draws; the spark's direction against the real direction routine given
// the words its steps give (yaw u1 & 0xFF, pitch u2 % 36 - 25, length
// r x 30 + 25). The two take their mirror bits in opposite orders.
TEST_F(FollowingSparks, TheFirstSparkAndTheGlowTakeEachDrawWhereItBelongs) {
    namespace fd = game::following_spark_data;
    write_f32(fd::spark_resize, 0.75f);
    write_f32(fd::glow_size, 3.0f);
    game::write_vec3(rdram, fd::default_offset, {7, 8, 9});
    std::vector<std::vector<uint8_t>> handed;
    // Keeps every template byte for byte during the call, so the first and the last can be
    // compared in full after the burst is over.
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* r, recomp_context* c) {
        const vaddr t = neighbours.last(game::fn::effect_from_template).address("source");
        handed.emplace_back();
        for (uint32_t i = 0; i < game::effect_template::size; i++) handed.back().push_back(game::read_u8(r, t + i));
        c->r2 = game::reg_of(effects + 0x200 * made++);
    });
    // After the count come the first spark's alpha, life, yaw, pitch and two coins. Yaw 0x1234 &
    // 0xFF = 0x34, and pitch 30 % 36 - 25 = 5.
    draws->script_u32({0, 200, 20, 0x1234, 30, 1, 2});  // 15 sparks; the first's draws
    // Size, length and rise. The length is 0.5 x 30 + 25 = 40, the value given to the direction
    // routine below.
    draws->script_unit({0.5f, 0.5f, 0.5f});
    // Uses up the draws of the other fourteen sparks, six whole numbers and three units each. If a
    // spark took one more or one fewer, the glow would get the wrong values.
    for (int i = 1; i < 15; i++) {
        draws->script_u32({0, 0, 0, 0, 0, 0});
        draws->script_unit({0, 0, 0});
    }
    // The spark's coins above were also odd then even, yet its flags hold 0x80 where the glow's
    // hold 0x40: this is how the opposite orders show.
    draws->script_u32({3, 4});         // the glow's coins: 0x40 for the odd, then none
    draws->script_unit({0.5f, 0.25f});  // T = 10.5, A = 120
    call(game::char_spark_glow_burst, owner, 0xFFu, 1u);
    ASSERT_EQ(handed.size(), 16u);
    constexpr vaddr aim = effects + 0x4000;
    call(game::dir_from_angles, 0x34u, 5u, game::float_bits(40.0f), aim);
    struct Look {
        std::vector<uint8_t> colours;
        uint32_t life, resize_start;
        float resize, size;
        std::vector<float> offset, velocity;
        uint32_t flags;
        std::vector<uint8_t> ends;
    };
    const Vec3 v = game::read_vec3(rdram, aim);
    // The expected spark, then the expected glow. The spark starts with no offset and flies along
    // the direction computed above, while the glow takes the default vector (7, 8, 9) for both
    // offset and velocity.
    const Look looks[] = {
        {{75, 75, 75, 255, 20, 20, 20, 144, 255, 108, 0, 15, 0, 17}, 14, 14, 0.75f, 341.5f, {0, 0, 0}, {v.x, v.y, v.z}, 0x0084DE81,
         {8, 6, 30, 0xFF, 0xFF, 8, 255}},
        {{255, 255, 255, 255, 255, 255, 223, 120, 255, 121, 0, 1, 0, 255}, 300, 1, 1.0f, 0.0f, {7, 8, 9}, {7, 8, 9}, 0x0004C040,
         {6, 6, 31, 0xFF, 0xFF, 9, 255}},
    };
    for (uint32_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k == 0 ? "spark" : "glow");
        const std::vector<uint8_t>& b = handed[k == 0 ? 0 : 15];
        // The game's words are big-endian, so the first byte is the highest one.
        const auto word = [&](uint32_t o) { return uint32_t{b[o]} << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]; };
        const auto f32 = [&](uint32_t o) { return std::bit_cast<float>(word(o)); };
        const Look& w = looks[k];
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x14, b.begin() + 0x22), w.colours);
        // The life is the lower halfword of the word at +0x08, so the upper half is masked off;
        // the same goes for the resize start at +0x20.
        EXPECT_EQ(word(0x08) & 0xFFFF, w.life);
        EXPECT_EQ(word(0x20) & 0xFFFF, w.resize_start);
        EXPECT_EQ(f32(0x24), w.resize);
        EXPECT_EQ((std::vector<float>{f32(0x28), f32(0x2C)}), (std::vector<float>{w.size, w.size}));
        EXPECT_EQ((std::vector<float>{f32(0x3C), f32(0x40), f32(0x44)}), w.offset);
        EXPECT_EQ((std::vector<float>{f32(0x48), f32(0x4C), f32(0x50)}), w.velocity);
        EXPECT_EQ(f32(0x54), 0.0f);
        EXPECT_EQ(word(0x58), w.flags);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x60, b.begin() + 0x67), w.ends);
    }
}

TEST_F(FollowingSparks, TheGlowFadesToZeroAtItsEndAndNeverBelow) {
    namespace gf = game::glow_follow;
    constexpr vaddr glow = effects;
    game::store(rdram, glow, gf::owner, owner);
    game::store(rdram, glow, gf::id, uint8_t{7});
    game::store(rdram, glow, gf::duration, 10.0f);
    game::store(rdram, glow, gf::start_alpha, 100.0f);
    game::store(rdram, glow, gf::alpha_rate, 1.0f);
    game::store(rdram, glow, gf::size_factor, 2.0f);
    write_f32(0x800BE9A4, 2.5f);
    const int alphas[] = {100, 93, 75, 43, 0};
    for (uint32_t i = 0; i < 5; i++) {
        const uint32_t goes_on = U32(call(game::glow_follow_update, glow, 0u));
        EXPECT_EQ(read_u8(glow + game::following_effect::alpha.offset), alphas[i]) << i;
        // The update returns 1 while the glow lives and 0 on the pass where the alpha reaches
        // zero.
        EXPECT_EQ(goes_on, i < 4 ? 1u : 0u) << i;
    }
    // The width grows with the square root of the age, times the size factor; at age 10 it is
    // about 6.32.
    EXPECT_EQ(game::load(rdram, glow, game::following_effect::width), std::sqrt(10.0f) * 2.0f);
    EXPECT_EQ(xyz(game::read_vec3(rdram, glow + game::following_effect::anchor)), xyz(Vec3{10, 80, 30}));
}

TEST_F(FollowingSparks, SparksSlowDownAndStillWithoutTime) {
    namespace sf = game::spark_follow;
    namespace fe = game::following_effect;
    constexpr vaddr spark = effects;
    game::store(rdram, spark, sf::owner, owner);
    game::store(rdram, spark, sf::id, uint8_t{7});
    game::store(rdram, spark, sf::damping, 0.5f);
    game::write_vec3(rdram, spark + fe::velocity, {10, 0, 0});
    EXPECT_EQ(call(game::spark_follow_update, spark, 0u), 1u);
    EXPECT_EQ(xyz(game::read_vec3(rdram, spark + fe::velocity)), xyz(Vec3{5, 0, 0}));
    // The speed falls from 10 to 5 within one time unit, so the spark moves (10 + 5) / 2 = 7.5.
    EXPECT_EQ(xyz(game::read_vec3(rdram, spark + fe::offset)), xyz(Vec3{7.5f, 0, 0})) << "the mean of the two speeds";
    // A paused clock: no ticks, no time and an infinite inverse. No change in velocity times
    // infinity would be NaN and spoil the offset for good, so the update has to leave the offset
    // alone.
    write_u32(0x800BE9E4, 0);
    write_f32(0x800BE9A4, 0.0f);
    write_f32(0x800BE9A8, INFINITY);
    call(game::spark_follow_update, spark, 0u);
    EXPECT_EQ(xyz(game::read_vec3(rdram, spark + fe::offset)), xyz(Vec3{7.5f, 0, 0}));
    // The owner's first word is now 0, so the update returns 0 and the spark ends.
    write_u32(owner, 0);
    EXPECT_EQ(call(game::spark_follow_update, spark, 0u), 0u);
}

// Half a time unit (inverse 2) of one tick: the rise is added to the old
// velocity before the damping, and the offset moves by the old velocity
// times dt plus half the change per unit of time times dt x dt.
TEST_F(FollowingSparks, ASparkRisesThenDampsAndMovesByBothVelocities) {
    namespace sf = game::spark_follow;
    namespace fe = game::following_effect;
    constexpr vaddr spark = effects;
    game::store(rdram, spark, sf::owner, owner);
    game::store(rdram, spark, sf::id, uint8_t{7});
    game::store(rdram, spark, sf::damping, 0.5f);
    game::store(rdram, spark, fe::rise, 4.0f);
    game::write_vec3(rdram, spark + fe::velocity, {8, 3, 6});
    game::write_vec3(rdram, spark + fe::offset, {1, 1, 1});
    // Half a time unit but still one tick. The damping is applied in full, 8 to 4 in x, so it goes
    // by ticks and not by the time step.
    write_f32(0x800BE9A4, 0.5f);
    write_f32(0x800BE9A8, 2.0f);
    // The y component is the telling one: the rise lifts 3 to 5 and damping halves that to 2.5,
    // while the offset still starts from the old 3.
    EXPECT_EQ(call(game::spark_follow_update, spark, 0u), 1u);
    EXPECT_EQ(xyz(game::read_vec3(rdram, spark + fe::velocity)), xyz(Vec3{4, 2.5f, 3})) << "(3 + 4 x 0.5) x 0.5 in y";
    // a = (w - u) x 2 = (-8, -1, -6); u x 0.5 + a x 0.125.
    EXPECT_EQ(xyz(game::read_vec3(rdram, spark + fe::offset)), xyz(Vec3{1 + 4 - 1, 1 + 1.5f - 0.125f, 1 + 3 - 0.75f}));
}

// The glow's handler and the spark's are run on one and the same record, so both kinds must keep
// owner and id at the same places in their tails.
TEST_F(FollowingSparks, HandOversMoveBothKindsAndRemovalEndsThem) {
    namespace sf = game::spark_follow;
    constexpr vaddr spark = effects;
    game::store(rdram, spark, sf::owner, owner);
    game::store(rdram, spark, sf::id, uint8_t{7});
    write_u32(data, owner);
    write_u32(data + 4, other);
    write_u8(data + 8, 7);
    write_u8(data + 9, 9);
    call(game::glow_message, spark, data, 45u);
    EXPECT_EQ(game::load(rdram, spark, sf::owner), other);
    EXPECT_EQ(game::load(rdram, spark, sf::id), 9);
    // No record is named, only the id 9 that the exchange has just stored, so the removal also
    // proves that the new id is the one being compared.
    write_u32(data, 0);
    write_u8(data + 4, 9);
    call(game::spark_message, spark, data, 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

} // namespace beams_emitters_test
