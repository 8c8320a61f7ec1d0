// Class-51 ribbons on the real heap, lists, frame scratch and maths: their
// creation, the update's hook protocol, the band decoded from a guarded
// scratch block, the chain shapes, and the endpoint, colour, message and
// destroy hooks of joint-pair ribbons, all reached through hook tables
// planted as the game's data holds them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/spray_effects/ribbons.h"
#include "game/spray_effects/tether.h"
#include "game/spray_effects/stretch_band.h"
#include "game/behaviours/common/handler_objects.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/joint_matrices.h"
#include "support/object_classes.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/behaviours/common/vectors.h"
#include "game/hud/trig.h"
#include "support/length_spy.h"
#include "support/vertex_gap.h"

namespace ribbons_test {

using game::vaddr;
using game::Vec3;
namespace cr = game::character_record;
namespace rb = game::ribbon;
namespace rt = game::ribbon_template;
namespace jt = game::joint_pair_tail;
namespace rd = game::ribbon_data;
namespace so = game::simple_object;
namespace tw = game::tether_watcher;
namespace js = game::joint_strip;
namespace td = game::tether_data;
namespace sb = game::stretch_band;
namespace sbd = game::stretch_band_data;

// Tests ribbons, the tether watcher with its joint strip, and the stretch band on the game's heap,
// object lists and maths, with render-state setters and some hooks faked. The base fixture plants
// hook tables which the ribbon code indexes with small numbers from a template, so a test chooses
// behaviour by writing indices, creates the object and then fills its tail by hand. An update
// places both ends and runs the shape over ten points; a draw turns those points into vertices in
// a scratch block. Later fixtures build on this one and add the simple-object tables, then the
// band's data. The tables must be planted before creation, and the tail filled before the first
// update.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
// Character records are 812 bytes apart, so these are slots 2 and 4. The slot matters in the
// tether tests, where an owner byte holds the slot plus 1.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, other = 0x800CC2D0 + 812 * 4;
constexpr vaddr joints = 0x80680000, other_joints = 0x80680800, source = 0x80681000, owner = 0x80681400;
constexpr vaddr message = 0x80681800, colour_out = 0x80681C00, cameras = 0x80682000;
constexpr vaddr list = 0x80700000, scratch_block = 0x80690000;
constexpr uint8_t id = 5, other_id = 9, tag = 0x31;
constexpr float scale = 0.0015f;

// Hook indices the fixture's tables hold.
enum : int8_t { end_origin = 0, end_pair = 1 };
// These values index the shape table, so their order must match the shapes array in SetUp.
enum : int8_t { shape_line, shape_arc, shape_hang, shape_spring, shape_x_line, shape_fixed_line };
// Entry 3 of the colour table is left free; a draw test plants its own hook there.
enum : uint8_t { colour_default = 0, colour_tint = 1, colour_refusing = 2 };
// The kind selects the message hook and the destroy hook together, as both tables are indexed by
// it.
enum : uint8_t { kind_joint_pair = 0, kind_recorded = 1 };
// Addresses that stand for hooks in the tables; the fakes registered on them in SetUp answer or
// record the calls.
constexpr vaddr refusing_colour = 0x15FF0010, recorded_message = 0x15FF0020, recorded_destroy = 0x15FF0030;

// Shared ground for the tests: two characters with known joint positions, an owner record with
// child slots, a template to create from, and helpers that read ribbons back from game memory.
class RibbonFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The heap has to exist before the first create call, which takes its object from it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // Destruction goes through the class descriptor, so without these two words a ribbon ended
        // by update or message would not reach its own destroy and free routines.
        const vaddr desc = game::object_class_descriptor_of(rb::object_class);
        write_u32(desc + game::object_class_descriptor::destroy, game::fn::ribbon_destroy.address);
        write_u32(desc + game::object_class_descriptor::free, game::fn::ribbon_free.address);
        const vaddr endpoint_hooks[] = {game::fn::ribbon_end_char_origin.address, game::fn::ribbon_end_joint_pair.address};
        const vaddr shapes[] = {game::fn::ribbon_shape_line.address, game::fn::ribbon_shape_arc.address, game::fn::ribbon_shape_hang.address, game::fn::ribbon_shape_spring.address, game::fn::ribbon_shape_x_line.address, game::fn::ribbon_shape_fixed_line.address};
        for (uint32_t i = 0; i < 2; i++) write_u32(rd::endpoint_hooks + 4 * i, endpoint_hooks[i]);
        for (uint32_t i = 0; i < 6; i++) write_u32(rd::shape_hooks + 4 * i, shapes[i]);
        write_u32(rd::colour_hooks, game::fn::ribbon_colour_default.address);
        write_u32(rd::colour_hooks + 4, game::fn::ribbon_colour_tint.address);
        write_u32(rd::colour_hooks + 8, refusing_colour);
        write_u32(rd::message_hooks, game::fn::ribbon_joint_pair_message.address);
        write_u32(rd::message_hooks + 4, recorded_message);
        write_u32(rd::destroy_hooks, game::fn::ribbon_owner_slot_clear.address);
        write_u32(rd::destroy_hooks + 4, recorded_destroy);
        // An answer of 0 from a colour hook means the ribbon is not drawn this frame.
        neighbours.fake(refusing_colour, gpr{0});
        neighbours.fake(recorded_message);
        neighbours.fake(recorded_destroy);
        // With a divisor of 2 the stored square is the plain length × length: 2 × 60 × 60 / 2 =
        // 3600, the number the hang tests rely on.
        write_f32(rd::length_divisor, 2.0f);
        // Nine steps separate ten points, so 1/9 on each axis takes point 0 to the start and point
        // 9 to the end.
        game::write_vec3(rdram, rd::line_steps, {1.0f / 9.0f, 1.0f / 9.0f, 1.0f / 9.0f});
        write_f32(rd::arc_threshold, 1.0f);
        write_f32(rd::arc_start, 0.5f);
        write_f32(rd::arc_step, 0.25f);
        write_f32(rd::origin_height, 77.0f);
        write_f32(rd::hang_threshold, 1.0f);
        // k × π/9 runs from 0 at point 0 to π at point 9, half a turn over the chain.
        write_f32(rd::hang_step, static_cast<float>(M_PI / 9.0));
        write_f32(rd::spring_threshold, 1.0f);
        write_f32(rd::spring_step, static_cast<float>(M_PI / 9.0));
        write_f32(rd::x_line_step, 0.1f);
        write_f32(rd::fixed_line_step, 25.0f);
        // Records are cleared whole before the few fields below are set, so fields the hooks read
        // but no test writes are 0.
        for (vaddr c : {character, other}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        }
        make_character(character, id, joints, {100.0f, 0.0f, 0.0f});
        make_character(other, other_id, other_joints, {300.0f, 0.0f, 0.0f});
        // Clears the child slots too, so a slot reads non-zero only after a test has put a ribbon
        // in it.
        for (uint32_t i = 0; i < 0x60; i += 4) write_u32(owner + i, 0);
    }
    void make_character(vaddr c, uint8_t cid, vaddr matrices, const Vec3& at) {
        // A class word other than 0 marks the record as in use; tests write 0 here to make the
        // character disappear.
        write_u32(c + cr::class_word, 7);
        write_u8(c + cr::id, cid);
        write_u32(c + cr::joints, matrices);
        game::write_vec3(rdram, c + cr::pos.offset, at);
        for (uint32_t j = 0; j < 12; j++) {
            // Joint j sits at (x + j, y + 10j, z), a different place for each joint, so a wrong
            // joint index shows up. Joint 5 of the first character is at (105, 50, 0) and joint 10
            // of the other at (310, 100, 0).
            test::write_float_matrix(rdram, matrices + 64 * j, test::translation_matrix(at.x + j, at.y + 10.0f * j, at.z));
        }
    }
    // An untimed template with no hooks; tests set what they need.
    void plain_template(float length = 60.0f) {
        for (uint32_t i = 0; i < rt::size; i += 4) write_u32(source + i, 0);
        // -1 means no hook. Plain zero would not do, since index 0 is a real entry in these
        // tables.
        write_s8(source + rt::first_hook.offset, -1);
        write_s8(source + rt::second_hook.offset, -1);
        write_s8(source + rt::shape_hook.offset, -1);
        write_f32(source + rt::half_width.offset, 5.0f);
        write_f32(source + rt::length.offset, length);
        // Selects the recording hooks, so a test can count messages and destructions without a
        // joint-pair tail being filled in.
        write_u8(source + rt::kind.offset, kind_recorded);
    }
    vaddr create(uint32_t tail = jt::size, uint32_t group = 0) {
        // The template is read at creation, so changes to `source` must come before this call. The
        // tail size decides how much room follows the ribbon's own fields.
        return U32(call(game::ribbon_create, source, game::float_bits(scale), tail, uint32_t{tag}, group));
    }
    // A joint-pair ribbon between joint 5 of the character and joint 10 of
    // the other (or the character again), owned in slot 2.
    vaddr joint_pair(vaddr second = other, uint8_t second_id = other_id) {
        // The template starts plain and is then changed to two joint-pair ends, a line shape and
        // the kind whose hooks understand this tail.
        plain_template();
        write_s8(source + rt::first_hook.offset, end_pair);
        write_s8(source + rt::second_hook.offset, end_pair);
        write_s8(source + rt::shape_hook.offset, shape_line);
        write_u8(source + rt::kind.offset, kind_joint_pair);
        const vaddr r = create();
        // Creation knows nothing of the characters, so the tail is written by hand and must be
        // complete before the first update looks at it.
        const vaddr t = r + rb::tail;
        write_u32(t + jt::first.offset, character);
        write_u8(t + jt::first_id.offset, id);
        write_u8(t + jt::first_joint.offset, 5);
        // Offsets of 1 and 2 on z mark the ends apart from each other, as the joints themselves
        // all have z = 0.
        game::write_vec3(rdram, t + jt::first_offset.offset, {0.0f, 0.0f, 1.0f});
        write_u32(t + jt::second.offset, second);
        write_u8(t + jt::second_id.offset, second_id);
        write_u8(t + jt::second_joint.offset, 10);
        game::write_vec3(rdram, t + jt::second_offset.offset, {0.0f, 0.0f, 2.0f});
        // The link runs both ways: the ribbon names its owner and slot 2, and the owner's slot, 8
        // bytes in, holds the ribbon. The destroy hook compares the two before clearing.
        write_u32(t + jt::owner.offset, owner);
        write_u8(t + jt::owner_slot.offset, 2);
        write_u32(owner + jt::owner_slots + 8, r);
        return r;
    }
    void write_s8(vaddr a, int8_t v) { write_u8(a, static_cast<uint8_t>(v)); }
    uint8_t flags(vaddr r) { return read_u8(r + rb::flags.offset); }
    std::vector<vaddr> ribbons(uint32_t group = 0) {
        // Reads the live list rather than remembering what was created, so a destroyed ribbon
        // drops out of the answer.
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, rb::object_class)); o != 0;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
    // A point is a position of 12 bytes followed by a velocity of 12 bytes.
    Vec3 point(vaddr r, uint32_t k) { return game::read_vec3(rdram, rb::point_at(r, k)); }
    Vec3 velocity(vaddr r, uint32_t k) { return game::read_vec3(rdram, rb::point_at(r, k) + 12); }
    void set_ends(vaddr r, const Vec3& s, const Vec3& e) {
        game::write_vec3(rdram, r + rb::start.offset, s);
        game::write_vec3(rdram, r + rb::end.offset, e);
    }
    void set_points(vaddr r, const Vec3& p, const Vec3& v) {
        // Fills the chain with recognisable stale values, so a shape that skips a point or leaves
        // a velocity can be told from one that writes it.
        for (uint32_t k = 0; k < 10; k++) {
            game::write_vec3(rdram, rb::point_at(r, k), p);
            game::write_vec3(rdram, rb::point_at(r, k) + 12, v);
        }
    }
    // Vertex coordinates and timers are signed half-words; without the cast -5 would read as
    // 65531.
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
};

using RibbonObject = RibbonFixture;

TEST_F(RibbonObject, CreationCopiesTheTemplateAndHidesTheChain) {
    struct Case {
        float length;
        int32_t step;
    };
    // The step is length × scale × 4096 with the fraction cut off: 80 × 0.0015 × 4096 = 491.52
    // gives 491, and 180 gives 1105.92 and so 1105, which rounding would make 1106.
    for (const Case& c : {Case{80.0f, 491}, Case{170.0f, 1044}, Case{180.0f, 1105}}) {
        SCOPED_TRACE(c.length);
        plain_template(c.length);
        write_u8(source + rt::flags.offset, rb::timed);
        write_u16(source + rt::lifetime.offset, 1000);
        const vaddr r = create(48, 1);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(read_u8(r + 0x0C), tag);
        const auto listed = ribbons(1);
        EXPECT_NE(std::find(listed.begin(), listed.end(), r), listed.end()) << "listed in class 51 of its group";
        // The template's flag is kept and the hidden bits are added, so a new ribbon cannot be
        // drawn until an update has placed its ends.
        EXPECT_EQ(flags(r), rb::timed | rb::hidden);
        EXPECT_EQ(read_u16(r + rb::lifetime.offset), 1000u);
        EXPECT_EQ(read_f32(r + rb::length.offset), c.length);
        EXPECT_EQ(static_cast<int32_t>(read_u32(r + rb::texture_step.offset)), c.step);
        EXPECT_EQ(read_f32(r + rb::length_squared.offset), c.length * c.length) << "2 f f / 2";
        // Four empty words: no scratch block belongs to the ribbon yet.
        for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(read_u32(r + rb::scratch_slots.offset + i), 0u);
    }
}

TEST_F(RibbonObject, TheLifetimeCountsOnlyOnTimedRibbons) {
    plain_template();
    // Negative from the start, so an update that counted or tested it without the timed flag would
    // end this ribbon at once.
    write_u16(source + rt::lifetime.offset, static_cast<uint16_t>(-5));
    const vaddr untimed = create();
    write_u8(source + rt::flags.offset, rb::timed);
    write_u16(source + rt::lifetime.offset, 2);
    const vaddr timed = create();
    // Two ticks take the timed ribbon from 2 to exactly 0. Only going below 0 ends it, which the
    // next single tick does.
    write_u32(frame_ticks, 2);
    call(game::ribbon_update, untimed);
    call(game::ribbon_update, timed);
    EXPECT_EQ(static_cast<int16_t>(read_u16(untimed + rb::lifetime.offset)), -5);
    EXPECT_EQ(read_u16(timed + rb::lifetime.offset), 0u) << "zero left is still alive";
    EXPECT_EQ(ribbons().size(), 2u);
    write_u32(frame_ticks, 1);
    call(game::ribbon_update, timed);
    // The untimed ribbon is still listed with its -5 unchanged, while the timed one is gone.
    EXPECT_EQ(ribbons(), std::vector<vaddr>{untimed});
    EXPECT_EQ(neighbours.count(recorded_destroy), 1u) << "destruction runs the kind's destroy hook";
}

TEST_F(RibbonObject, AMissingSecondEndpointHookNeverShowsTheRibbon) {
    plain_template();
    // The first end gets a hook and the second stays at -1 from the plain template, so one pending
    // bit can never clear.
    write_s8(source + rt::first_hook.offset, end_origin);
    write_s8(source + rt::shape_hook.offset, shape_line);
    game::write_vec3(rdram, source + rt::end.offset, {1.0f, 2.0f, 3.0f});
    const vaddr r = create();
    write_u32(r + rb::tail + jt::first.offset, character);
    write_u8(r + rb::tail + jt::first_id.offset, id);
    // Several updates show that the ribbon stays hidden rather than being merely one frame late.
    for (int frame = 0; frame < 3; frame++) call(game::ribbon_update, r);
    EXPECT_EQ(game::read_vec3(rdram, r + rb::end.offset).z, 3.0f) << "the template's end point kept";
    EXPECT_EQ(game::read_vec3(rdram, r + rb::start.offset).x, 100.0f) << "the character's position";
    // The first end's pending bit has cleared. The second bit and the rebuild bit hold back both
    // the shape and the drawing.
    EXPECT_EQ(flags(r), rb::second_pending | rb::rebuild);
    EXPECT_EQ(point(r, 9).x, 0.0f) << "the shape never ran";
    // Returning the list pointer it was given means that the draw added no commands.
    EXPECT_EQ(U32(call(game::ribbon_draw, list, r, 0u)), list);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_geometry_mode), 0u);
}

TEST_F(RibbonObject, BothEndpointsRefusingDestroyTheRibbonOnce) {
    const vaddr r = joint_pair();
    // The tail remembers the id beside the pointer, so a record slot taken over by another
    // character is not mistaken for the old one.
    write_u8(character + cr::id, 6);  // both endpoints now fail the id check
    call(game::ribbon_update, r);
    // One refused end is enough to destroy the ribbon, so the update must not go on to use it for
    // the second.
    EXPECT_TRUE(ribbons().empty());
    EXPECT_EQ(read_u32(owner + jt::owner_slots + 8), 0u) << "the destroy hook cleared the owner's slot";
}

TEST_F(RibbonObject, EndpointsPlacedThenTheShapeRunsAndAPoseGapHidesItAgain) {
    const vaddr r = joint_pair();
    call(game::ribbon_update, r);
    EXPECT_EQ(flags(r), 0u) << "both ends placed, the line shape cleared the rebuild bit";
    const Vec3 s = game::read_vec3(rdram, r + rb::start.offset), e = game::read_vec3(rdram, r + rb::end.offset);
    // Joint 5 stands at (100 + 5, 10 × 5, 0), and the offset adds 1 on z.
    EXPECT_EQ(s.x, 105.0f);
    EXPECT_EQ(s.y, 50.0f);
    EXPECT_EQ(s.z, 1.0f) << "joint 5's matrix applied to the offset";
    EXPECT_EQ(e.x, 310.0f);
    EXPECT_EQ(e.z, 2.0f);
    // Point 9 is the start plus nine ninths of the difference, which lands on 310 up to float
    // rounding.
    EXPECT_FLOAT_EQ(point(r, 9).x, 310.0f);

    // A null joint pointer means the character exists but has no pose yet. Unlike a failed id this
    // is temporary, so the ribbon is hidden and kept.
    write_u32(other + cr::joints, 0);
    call(game::ribbon_update, r);
    EXPECT_EQ(flags(r), rb::hidden) << "not posed: both ends pending, the chain to rebuild";
    EXPECT_EQ(ribbons().size(), 1u) << "waiting, not ended";
    write_u32(other + cr::joints, other_joints);
    call(game::ribbon_update, r);
    // Nothing had to be created again: once the pose is back, a single update places the ends and
    // rebuilds the chain.
    EXPECT_EQ(flags(r), 0u);
}

TEST_F(RibbonObject, MessagesAndReleaseGoToTheKindsHooks) {
    plain_template();
    const vaddr r = create();
    call(game::ribbon_message, r, message, 45u);
    ASSERT_EQ(neighbours.count(recorded_message), 1u);
    // The kind's hook receives the same three arguments as the outer routine: ribbon, message
    // block and message number.
    EXPECT_EQ(neighbours.calls_to(recorded_message)[0].args[0], r);
    EXPECT_EQ(neighbours.calls_to(recorded_message)[0].args[1], message);
    EXPECT_EQ(neighbours.calls_to(recorded_message)[0].args[2], 45u);
    // Release reaches the same destroy hook that ending a ribbon does.
    call(game::ribbon_release, r);
    EXPECT_EQ(neighbours.count(recorded_destroy), 1u);

    // A kind past the tables' end has no hooks.
    write_u8(r + rb::kind.offset, 7);
    call(game::ribbon_message, r, message, 0u);
    call(game::ribbon_release, r);
    EXPECT_EQ(neighbours.count(recorded_message), 1u);
    EXPECT_EQ(neighbours.count(recorded_destroy), 1u);
}

// The band, decoded.
class RibbonDraw : public RibbonFixture {
protected:
    void SetUp() override {
        RibbonFixture::SetUp();
        // The faked setters hand the display-list cursor back unmoved, so the length of the list
        // counts just the commands the draw writes itself.
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                    game::fn::rs_set_othermode);
        write_u32(rd::camera_records, cameras);
        write_u8(frame_parity, 0);
        // Shows up in the high other-mode word: 0x00082CB0 here against 0x00082CA0 in the
        // stretch-band test, which leaves this word unset.
        write_u32(rd::palette_mode, 0x00000010);
        // Render-mode entries are two words, so entry 5 starts at byte 40. The values share no
        // bits, and their union 0x005049D8 proves that both words were used.
        write_u32(rd::render_modes + 40, 0x00500000);
        write_u32(rd::render_modes + 44, 0x000049D8);
        plain_template();
        write_u8(source + rt::colour_hook.offset, colour_default);
        ribbon = create();
        // Clears the hidden bits directly; these tests set the points themselves and run no
        // update.
        write_u8(ribbon + rb::flags.offset, 0);
        // Twenty vertices of 16 bytes take 320 of the 400 bytes. The guard around the block
        // reveals a write past it.
        scratch.emplace(rdram, ribbon + rb::scratch_slots.offset, 0, scratch_block, 400, 0);
    }
    void eye(const Vec3& e) { game::write_vec3(rdram, cameras + rd::camera_eye, e); }
    // Vertices come in pairs, 2k and 2k + 1, one on each side of point k.
    Vec3 vertex(uint32_t i) {
        const vaddr v = scratch->current() + 16 * i;
        return {static_cast<float>(s16(v)), static_cast<float>(s16(v + 2)), static_cast<float>(s16(v + 4))};
    }
    vaddr ribbon = 0;
    std::optional<test::GuardedScratch> scratch;
};

TEST_F(RibbonDraw, TenPairsFacingTheEye) {
    eye({0.0f, 0.0f, 1000.0f});
    // The ribbon runs along x and the eye looks down z, so the width must lie along y: +5 and -5
    // for the half width of 5.
    for (uint32_t k = 0; k < 10; k++) game::write_vec3(rdram, rb::point_at(ribbon, k), {10.0f * k, 0.0f, 0.0f});
    const vaddr end = U32(call(game::ribbon_draw, list, ribbon, 0u));
    // Nine segments of three 8-byte commands make 216 bytes.
    ASSERT_EQ(end - list, 9u * 3 * 8) << "a vertex load and two triangles per segment";
    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        const vaddr v = scratch->current() + 32 * k;
        EXPECT_EQ(vertex(2 * k).x, 10.0f * k);
        EXPECT_EQ(vertex(2 * k).y, 5.0f);
        EXPECT_EQ(vertex(2 * k + 1).y, -5.0f);
        EXPECT_EQ(s16(v + 8), 0);
        EXPECT_EQ(s16(v + 16 + 8), 960);
        // 60 × 0.0015 × 4096 is 368.64, cut to a step of 368, so the last pair stands at 3312.
        EXPECT_EQ(s16(v + 10), static_cast<int16_t>(368 * k)) << "t steps by the length 60 x 0.0015 x 4096";
        EXPECT_EQ(read_u32(v + 12), 0xFF6464FFu);
        EXPECT_EQ(read_u32(v + 16 + 12), 0xFF6464FFu);
    }
    for (uint32_t k = 1; k < 10; k++) {
        const vaddr c = list + 24 * (k - 1);
        EXPECT_EQ(read_u32(c), 0x01004008u);
        // Neighbouring segments share a pair: each load starts 32 bytes, two vertices, after the
        // last. The mask drops the top byte, so the form in which the address is written does not
        // matter.
        EXPECT_EQ(read_u32(c + 4) & 0x00FFFFFF, (scratch->current() + 32 * (k - 1)) & 0x00FFFFFF);
        EXPECT_EQ(read_u32(c + 8), 0x05000204u);
        EXPECT_EQ(read_u32(c + 16), 0x05020604u);
    }
    // Checked after the draw, since the vertices have been written by then.
    EXPECT_TRUE(scratch->intact());

    // The state the default colour hook asks for.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode)[0].u32("set"), 0x00220005u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode)[0].u32("clear"), 0x00040600u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 43u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].address("sprite_header"), 0x80090DE8u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].words({"frame", "clamp_mode", "s_offset", "t_offset", "selector",
                                                                        "source_kind", "retention"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 54, 0, 3}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("high"), 0x00082CB0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x005049D8u) << "render-mode entry 5, both words";
    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_prim_color)),
              (std::vector<std::string>{"rs_set_prim_color min_level=0 fraction=0 r=255 g=255 b=255 a=255"}));
}

// A slanted ribbon seen from off every axis: each pair's side, shared by
// the strip drawings, is the half width long, measured across all three
// axes.
TEST_F(RibbonDraw, TheSidesOfASlantedRibbonAreTheHalfWidthLong) {
    eye({300.0f, -200.0f, 1000.0f});
    // A half width of 40 keeps the rounding of vertices to whole numbers small beside the width
    // measured; the tolerance of 1 allows for it.
    write_f32(ribbon + rb::half_width.offset, 40.0f);
    // The direction (10, 6, -8) and the eye both have parts on all three axes, so a side measured
    // over two axes alone would come out at the wrong length.
    for (uint32_t k = 0; k < 10; k++) game::write_vec3(rdram, rb::point_at(ribbon, k), {10.0f * k, 6.0f * k, -8.0f * k});
    ASSERT_NE(U32(call(game::ribbon_draw, list, ribbon, 0u)), list);
    for (uint32_t k = 0; k < 10; k++) {
        const vaddr v = scratch->current() + 32 * k;
        EXPECT_NEAR(test::half_gap(rdram, v, v + 16), 40.0f, 1.0f) << k;
    }
}

// Every output of the colour hook distinct, and the second viewport's
// camera: each word reaches its own state argument, and the band faces the
// eye of camera record 1 rather than record 0.
TEST_F(RibbonDraw, EachColourOutputReachesItsStateAndTheViewportPicksTheCamera) {
    constexpr vaddr distinct_colour = 0x15FF0040;
    // Byte 12 is entry 3, the first one the fixture leaves free.
    write_u32(rd::colour_hooks + 12, distinct_colour);
    neighbours.fake(distinct_colour, [](uint8_t* m, recomp_context* c) {
        // Arguments 1 to 11 are words: geometry bits to set and clear, four prim and four
        // environment components, and a word that ends up in the high other mode. Arguments 12 and
        // 13 are single bytes: the render-mode entry, 3, and the combine mode, 9. Values that all
        // differ expose any two that are swapped.
        const uint32_t words[] = {0x00000101, 0x00000202, 11, 12, 13, 14, 21, 22, 23, 24, 0x00400000};
        for (uint32_t i = 0; i < 11; i++) game::write_u32(m, game::arg_word(m, c, 1 + i), words[i]);
        game::write_u8(m, game::arg_word(m, c, 12), 3);
        game::write_u8(m, game::arg_word(m, c, 13), 9);
        c->r2 = 1;
    });
    write_u8(ribbon + rb::colour_hook.offset, 3);
    // Entry 3 starts at byte 24. Its words 0x100 and 2 join to the 0x102 expected below.
    write_u32(rd::render_modes + 24, 0x00000100);
    write_u32(rd::render_modes + 28, 0x00000002);
    eye({0.0f, 0.0f, 1000.0f});
    // Camera record 1 looks from above and record 0 from the front, so the direction of the width
    // tells which one was read.
    game::write_vec3(rdram, cameras + game::camera_record::size + rd::camera_eye, {0.0f, 1000.0f, 0.0f});
    // The block is bound again for viewport 1, because the draw looks for its scratch under the
    // viewport it is given.
    scratch.emplace(rdram, ribbon + rb::scratch_slots.offset, 1, scratch_block, 400, 0);
    for (uint32_t k = 0; k < 10; k++) game::write_vec3(rdram, rb::point_at(ribbon, k), {10.0f * k, 0.0f, 0.0f});
    call(game::ribbon_draw, list, ribbon, 1u);

    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                                               game::fn::rs_set_prim_color, game::fn::rs_set_combine)),
              (std::vector<std::string>{"rs_set_geometry_mode set=257 clear=514",
                                        "rs_set_env_color r=21 g=22 b=23 a=24",
                                        "rs_set_prim_color min_level=0 fraction=0 r=11 g=12 b=13 a=14",
                                        "rs_set_combine mode=9"}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("high"), 0x00482CB0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x00000102u) << "render-mode entry 3";
    // Seen from above, the band spreads across z, not y.
    EXPECT_EQ(vertex(2).y, 0.0f);
    // From above the side lies along z. The sign is left open, and the next check only asks that
    // the two vertices are opposite.
    EXPECT_EQ(std::fabs(vertex(2).z), 5.0f);
    EXPECT_EQ(vertex(2).z, -vertex(3).z);
}

TEST_F(RibbonDraw, TheColourHooksPrimAndEnvironmentColoursReachTheRenderState) {
    // A hook answering the slots prim r, g, b, a then env r, g, b, a with 1..8.
    constexpr vaddr painting_colour = 0x15FF0040;
    neighbours.fake(painting_colour, [](uint8_t* rd, recomp_context* c) {
        // Arguments 3 to 10 are the eight colour words. The rest are not written, so this test
        // looks at the two colour calls alone.
        for (uint32_t i = 0; i < 8; i++) game::write_u32(rd, game::arg_word(rd, c, 3 + i), i + 1);
        c->r2 = 1;
    });
    // Replaces entry 0, which the ribbon made in SetUp already uses, so no index has to change.
    write_u32(rd::colour_hooks, painting_colour);
    eye({0.0f, 0.0f, 1000.0f});
    for (uint32_t k = 0; k < 10; k++) game::write_vec3(rdram, rb::point_at(ribbon, k), {10.0f * k, 0.0f, 0.0f});
    call(game::ribbon_draw, list, ribbon, 0u);
    // The environment colour is set before the prim colour, although the hook answers with prim
    // first.
    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_prim_color, game::fn::rs_set_env_color)),
              (std::vector<std::string>{"rs_set_env_color r=5 g=6 b=7 a=8",
                                        "rs_set_prim_color min_level=0 fraction=0 r=1 g=2 b=3 a=4"}));
}

TEST_F(RibbonDraw, ASegmentAlongTheLineOfSightHasNoWidth) {
    // Point 3 steps straight away from an eye right above it in z.
    eye({20.0f, 0.0f, 1000.0f});
    for (uint32_t k = 0; k < 10; k++) game::write_vec3(rdram, rb::point_at(ribbon, k), {10.0f * k, 0.0f, 0.0f});
    // Point 2 is at (20, 0, 0) and the eye at x = 20, so the step to (20, 0, -10) runs along the
    // line of sight. The side then has no direction, and both vertices must fall on the point
    // itself.
    game::write_vec3(rdram, rb::point_at(ribbon, 3), {20.0f, 0.0f, -10.0f});
    call(game::ribbon_draw, list, ribbon, 0u);
    EXPECT_EQ(vertex(6).x, 20.0f);
    EXPECT_EQ(vertex(6).y, vertex(7).y);
    EXPECT_EQ(vertex(6).z, -10.0f);
    EXPECT_EQ(vertex(7).z, -10.0f);
    EXPECT_NE(vertex(8).y, vertex(9).y) << "the next pair keeps its width";
}

TEST_F(RibbonDraw, HiddenRefusedOrWithoutScratchDrawsNothing) {
    eye({0.0f, 0.0f, 1000.0f});
    // The rebuild bit alone is enough to keep a ribbon from being drawn, even with both ends
    // placed.
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    EXPECT_EQ(U32(call(game::ribbon_draw, list, ribbon, 0u)), list);
    write_u8(ribbon + rb::flags.offset, 0);
    write_u8(ribbon + rb::colour_hook.offset, colour_refusing);
    EXPECT_EQ(U32(call(game::ribbon_draw, list, ribbon, 0u)), list);
    EXPECT_EQ(neighbours.count(refusing_colour), 1u);
    // The refusal comes before any render state is touched, so nothing needs to be put back.
    EXPECT_EQ(neighbours.count(game::fn::rs_set_geometry_mode), 0u);
    EXPECT_EQ(ribbons().size(), 1u) << "skipped for the frame, still alive";
}

// The chain shapes.
class RibbonShapes : public RibbonFixture {
protected:
    void SetUp() override {
        RibbonFixture::SetUp();
        plain_template();
        ribbon = create();
    }
    // Shapes are called directly with the ribbon alone, without an update; each answers 1 whether
    // or not it moved the chain.
    void run(recomp_func_t* shape) { EXPECT_EQ(U32(call(shape, ribbon)), 1u); }
    vaddr ribbon = 0;
};

TEST_F(RibbonShapes, TheLineStepsFromStartToEndAndStopsTheChain) {
    // Each axis has its own step factor: 1/9 for x, 1/3 for y, 1/18 for z.
    game::write_vec3(rdram, rd::line_steps, {1.0f / 9.0f, 1.0f / 3.0f, 1.0f / 18.0f});
    set_ends(ribbon, {0.0f, 9.0f, 18.0f}, {90.0f, 0.0f, -9.0f});
    // The stale velocity of 1 has to become 0, which is how the line stops a chain that was
    // moving.
    set_points(ribbon, {5.0f, 5.0f, 5.0f}, {1.0f, 1.0f, 1.0f});
    run(game::ribbon_shape_line);
    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(point(ribbon, k).x, 10.0f * k, 1e-3);
        EXPECT_NEAR(point(ribbon, k).y, 9.0f - 3.0f * k, 1e-4);
        EXPECT_NEAR(point(ribbon, k).z, 18.0f - 1.5f * k, 1e-3);
        EXPECT_EQ(velocity(ribbon, k).y, 0.0f);
    }
    EXPECT_EQ(flags(ribbon) & rb::rebuild, 0u);
}

TEST_F(RibbonShapes, EndpointsAboveOneAnotherLeaveTheChain) {
    struct Case {
        recomp_func_t* shape;
        bool clears;
    };
    // Where the arc and the hang give up they leave the rebuild bit set. The spring clears it even
    // though it has not moved a point.
    for (const Case& c : {Case{game::ribbon_shape_arc, false}, Case{game::ribbon_shape_hang, false},
                          Case{game::ribbon_shape_spring, true}}) {
        write_u8(ribbon + rb::flags.offset, rb::rebuild);
        // The ends are 100 apart in y but only 1 in x and -1 in z, no more than the threshold of 1
        // from SetUp on either axis. No usable direction across the ground is left for the curve.
        set_ends(ribbon, {0.0f, 0.0f, 0.0f}, {1.0f, 100.0f, -1.0f});
        set_points(ribbon, {5.0f, 6.0f, 7.0f}, {1.0f, 2.0f, 3.0f});
        run(c.shape);
        EXPECT_EQ(point(ribbon, 4).y, 6.0f);
        EXPECT_EQ(velocity(ribbon, 4).z, 3.0f);
        EXPECT_EQ(flags(ribbon) & rb::rebuild, c.clears ? 0u : rb::rebuild);
    }
}

// A quarter of 200 × 200 is 10000, well over 3600, so the ribbon is too short to sag and the
// square root for the depth would be of a negative number.
TEST_F(RibbonShapes, AStretchedRibbonHangsStraight) {
    // Length 60: L2 = 3600, below a quarter of the 200-unit chord squared.
    for (recomp_func_t* shape : {game::ribbon_shape_hang, game::ribbon_shape_spring}) {
        set_ends(ribbon, {0.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 0.0f});
        set_points(ribbon, {5.0f, 6.0f, 7.0f}, {1.0f, 2.0f, 3.0f});
        write_u8(ribbon + rb::flags.offset, rb::rebuild);
        run(shape);
        // Point 3 of the straight line is three ninths of 200, about 66.7.
        EXPECT_NEAR(point(ribbon, 3).x, 200.0f / 3.0f, 1e-3);
        EXPECT_EQ(point(ribbon, 3).y, 0.0f);
        EXPECT_EQ(velocity(ribbon, 3).z, 0.0f);
        // The hang clears the bit on this straight path, though it leaves it set when it draws the
        // curve.
        EXPECT_EQ(flags(ribbon) & rb::rebuild, 0u);
    }
}

TEST_F(RibbonShapes, TheHangIsAHalfEllipseBelowTheChord) {
    // Chord 100 along z, length 60: a = 50, b = sqrt(3600 - 2500).
    set_ends(ribbon, {0.0f, 20.0f, 0.0f}, {0.0f, 20.0f, 100.0f});
    set_points(ribbon, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    // The bit is set beforehand so that the last check can tell a shape that leaves it from one
    // that clears it.
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    run(game::ribbon_shape_hang);
    const double b = std::sqrt(1100.0);
    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        const double phi = k * M_PI / 9.0;
        // The cosine starts at 1, so point 0 is at the end, z = 100, and point 9 at the start, z =
        // 0: the opposite order to the line shape.
        EXPECT_NEAR(point(ribbon, k).z, 50.0 + 50.0 * std::cos(phi), 1e-3);
        // b is about 33.17. The curve is lowest around points 4 and 5, where sin(80°) gives a
        // height of about 20 - 32.7 = -12.7.
        EXPECT_NEAR(point(ribbon, k).y, 20.0 - b * std::sin(phi), 1e-3);
        EXPECT_NEAR(point(ribbon, k).x, 0.0, 1e-4);
        EXPECT_EQ(velocity(ribbon, k).y, 2.0f) << "velocities untouched";
    }
    EXPECT_EQ(flags(ribbon) & rb::rebuild, rb::rebuild) << "the hang leaves the flags alone";
}

TEST_F(RibbonShapes, TheArcRunsOnTheCircleThroughBothEnds) {
    // The ends are a 60-80-100 triangle apart, so the circle has its centre at (30, 40) and a
    // radius of 50.
    set_ends(ribbon, {0.0f, 0.0f, 0.0f}, {60.0f, 80.0f, 0.0f});
    run(game::ribbon_shape_arc);
    for (uint32_t k = 0; k < 10; k++) {
        const Vec3 p = point(ribbon, k);
        EXPECT_NEAR(std::hypot(p.x - 30.0f, p.y - 40.0f), 50.0, 1e-3) << k;
        EXPECT_NEAR(p.z, 0.0, 1e-4);
    }
    // The first point sits half a radian before the end point's angle.
    const double theta = std::atan2(80.0, 60.0) - 0.5;
    EXPECT_NEAR(point(ribbon, 0).x, 30.0 + 50.0 * std::cos(theta), 1e-2);
}

TEST_F(RibbonShapes, TheSpringSettlesOnTheHangAndFollowsTheCamera) {
    set_ends(ribbon, {0.0f, 20.0f, 0.0f}, {0.0f, 20.0f, 100.0f});
    set_points(ribbon, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    // The bit makes this first run place the points outright. Without it the spring would treat
    // the zeroed chain as displaced points with a velocity.
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    run(game::ribbon_shape_spring);
    std::vector<Vec3> targets;
    for (uint32_t k = 0; k < 10; k++) {
        // The settled points serve as the targets for the rest of the test, since the ends do not
        // move again.
        targets.push_back(point(ribbon, k));
        EXPECT_EQ(velocity(ribbon, k).x, 0.0f) << "a rebuild lands on the targets at rest";
    }
    EXPECT_EQ(flags(ribbon) & rb::rebuild, 0u);

    // Factor 0 and no velocity: every point stays on its target.
    run(game::ribbon_shape_spring);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(point(ribbon, k).y, targets[k].y);
        EXPECT_EQ(velocity(ribbon, k).y, 0.0f);
    }

    // A displaced point: F = 10 sin(phi) kf, acc = F ka, one frame of 0.5.
    write_f32(ribbon + rb::spring_factor.offset, 0.5f);
    write_f32(ribbon + rb::spring_gain.offset, -2.0f);
    write_f32(frame_time, 0.5f);
    game::write_vec3(rdram, rb::point_at(ribbon, 4), {targets[4].x, targets[4].y + 10.0f, targets[4].z});
    game::write_vec3(rdram, rb::point_at(ribbon, 4) + 12, {0.0f, 4.0f, 0.0f});
    run(game::ribbon_shape_spring);
    // sin(80°) is 0.985, so f is about 4.92 and acc about -9.85. The point goes to its target +
    // 4.92 + 2 - 1.23, about 5.69 above it, and its speed falls from 4 to about -0.92.
    const double f = 10.0 * std::sin(4.0 * M_PI / 9.0) * 0.5, acc = -2.0 * f;
    EXPECT_NEAR(point(ribbon, 4).y, targets[4].y + f + 4.0 * 0.5 + 0.5 * acc * 0.25, 1e-3);
    EXPECT_NEAR(velocity(ribbon, 4).y, 4.0 + acc * 0.5, 1e-4);
    // At point 0 the angle is 0, and the sine takes the whole force with it.
    EXPECT_EQ(point(ribbon, 0).y, targets[0].y) << "the first point never leaves its target";

    // A running camera timer pins every point with the camera's velocity.
    game::write_vec3(rdram, rd::camera_velocity, {0.0f, -3.0f, 0.0f});
    // A running timer takes the place of the spring step, so even the point displaced above goes
    // straight back to its target.
    write_u8(rd::camera_timers + 2, 1);
    run(game::ribbon_shape_spring);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(point(ribbon, k).y, targets[k].y);
        EXPECT_EQ(velocity(ribbon, k).y, -3.0f);
    }
}

// The spring step's arithmetic in its own order, at a factor, gain, time step and
// displacement where no product is exact: F = ((old - T) sin phi) kf, then
// T + F + v dt + (0.5 acc)(dt dt), v + acc dt, acc = F ka.
TEST_F(RibbonShapes, TheSpringStepKeepsItsGrouping) {
    set_ends(ribbon, {0.0f, 20.0f, 0.0f}, {0.0f, 20.0f, 100.0f});
    set_points(ribbon, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    // The first run is a rebuild: it exists to place the point on its target, which is then read
    // back as the base for the arithmetic.
    run(game::ribbon_shape_spring);
    constexpr uint32_t k = 4;
    const Vec3 target = point(ribbon, k);
    const float kf = 0.9f, ka = -61.3f, dt = 0.37f;
    write_f32(ribbon + rb::spring_factor.offset, kf);
    write_f32(ribbon + rb::spring_gain.offset, ka);
    write_f32(frame_time, dt);
    // A different shift and speed on each axis keeps one axis from passing with another's numbers.
    const float shift[3] = {0.7f, 10.3f, -2.9f}, v[3] = {0.9f, 4.1f, -1.3f};
    const float t[3] = {target.x, target.y, target.z};
    float old[3];
    for (int i = 0; i < 3; i++) old[i] = t[i] + shift[i];
    game::write_vec3(rdram, rb::point_at(ribbon, k), {old[0], old[1], old[2]});
    game::write_vec3(rdram, rb::point_at(ribbon, k) + 12, {v[0], v[1], v[2]});
    // The sine is taken from the game's routine with the angle formed as a float. std::sin could
    // differ in the last bit and fail the exact comparison.
    const float sine = game::fn::sinf(rdram, &ctx, static_cast<float>(k) * read_f32(rd::spring_step));
    run(game::ribbon_shape_spring);
    const Vec3 p = point(ribbon, k), nv = velocity(ribbon, k);
    const float got_p[3] = {p.x, p.y, p.z}, got_v[3] = {nv.x, nv.y, nv.z};
    for (int i = 0; i < 3; i++) {
        const float f = ((old[i] - t[i]) * sine) * kf;
        const float acc = f * ka;
        // The comparison is exact, so the brackets matter: adding the terms in another order, or
        // keeping the sum in double, can change the last bit of the result.
        EXPECT_EQ(got_p[i], ((t[i] + f) + v[i] * dt) + (0.5f * acc) * (dt * dt)) << "axis " << i;
        EXPECT_EQ(got_v[i], v[i] + acc * dt) << "axis " << i;
    }
}

TEST_F(RibbonShapes, TheXAxisLines) {
    set_ends(ribbon, {10.0f, 5.0f, 5.0f}, {110.0f, 5.0f, 5.0f});
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    run(game::ribbon_shape_x_line);
    // Nine steps of a tenth cover 90 of the 100 units, so the last point stops at 100, short of
    // the end at 110.
    EXPECT_NEAR(point(ribbon, 9).x, 100.0f, 1e-4);
    // The shape works along the x axis alone; the ends have y = 5, yet the point is put at 0.
    EXPECT_EQ(point(ribbon, 9).y, 0.0f);
    EXPECT_EQ(flags(ribbon) & rb::rebuild, 0u);
    write_u8(ribbon + rb::flags.offset, rb::rebuild);
    run(game::ribbon_shape_fixed_line);
    EXPECT_EQ(point(ribbon, 0).x, -1000.0f);
    // This line ignores the ends altogether: -1000 + 9 × 25 = -775.
    EXPECT_EQ(point(ribbon, 9).x, -775.0f);
    EXPECT_EQ(flags(ribbon) & rb::rebuild, 0u);
}

// The endpoint, colour, message and destroy hooks.
using RibbonHooks = RibbonFixture;

TEST_F(RibbonHooks, TheCharacterOriginEndpoints) {
    plain_template();
    const vaddr r = create();
    write_u32(r + rb::tail + jt::first.offset, character);
    write_u8(r + rb::tail + jt::first_id.offset, id);
    // The message block is free memory in this test and serves as the output vector.
    const vaddr out = message;
    // The last argument names the end: 1 for the first, 0 for the second. The first takes the
    // character's position.
    EXPECT_EQ(U32(call(game::ribbon_end_char_origin, r, out, 1u)), 1u);
    EXPECT_EQ(game::read_vec3(rdram, out).x, 100.0f);
    // Placing one end clears its own pending bit and no other; the rebuild bit stays until a shape
    // has run.
    EXPECT_EQ(flags(r), rb::rebuild | rb::second_pending);
    EXPECT_EQ(U32(call(game::ribbon_end_char_origin, r, out, 0u)), 1u);
    // The second end is not the character's position but a point at the planted height of 77 with
    // x = 0.
    EXPECT_EQ(game::read_vec3(rdram, out).y, 77.0f);
    EXPECT_EQ(game::read_vec3(rdram, out).x, 0.0f);
    EXPECT_EQ(flags(r), rb::rebuild);

    write_u32(character + cr::class_word, 0);
    EXPECT_EQ(U32(call(game::ribbon_end_char_origin, r, out, 1u)), 0u);
    // A gone character makes the hook answer 0, and both ends count as pending again.
    EXPECT_EQ(flags(r), rb::hidden);
}

TEST_F(RibbonHooks, JointPairPointsRefuseAGoneCharacter) {
    const vaddr r = joint_pair();
    const vaddr tail = r + rb::tail;
    struct Case {
        const char* what;
        vaddr second;
        uint8_t second_id;
        uint32_t result;
    };
    // The refused cases come first, so the position read after the loop was written by the last,
    // accepted one. 0x10 must be turned down by its value before anything is read through it.
    for (const Case& c : {Case{"another character in the slot", other, 3, 0}, Case{"a pointer outside memory", 0x10, other_id, 0},
                          Case{"the character itself", character, id, 1}}) {
        SCOPED_TRACE(c.what);
        write_u32(tail + jt::second.offset, c.second);
        write_u8(tail + jt::second_id.offset, c.second_id);
        // The final 0 asks for the second end, whose fields the loop varies; the first end stays
        // valid throughout.
        EXPECT_EQ(U32(call(game::ribbon_joint_pair_point, r, tail, message, 0u)), c.result);
    }
    // The joint index of 10 stayed in the tail while the character changed, giving 100 + 10 = 110.
    EXPECT_EQ(game::read_vec3(rdram, message).x, 110.0f) << "joint 10 of the character";
    EXPECT_EQ(game::read_vec3(rdram, message).z, 2.0f);
}

TEST_F(RibbonHooks, RemovalOfTheCharacterAtBothEndsDestroysOnceAndClearsTheSlotOnce) {
    // Both ends name the same character and id, so one removal message matches twice. The second
    // match must not touch a ribbon already destroyed.
    const vaddr r = joint_pair(character, id);
    write_u32(message, character);
    // The id byte is 0, so the match has to come from the address alone.
    write_u8(message + 4, 0);
    call(game::ribbon_message, r, message, 0u);
    EXPECT_TRUE(ribbons().empty());
    EXPECT_EQ(read_u32(owner + jt::owner_slots + 8), 0u);

    // Named by id alone.
    const vaddr again = joint_pair();
    // The reverse case: this address is neither character, and the id byte alone, 9, names the
    // second end.
    write_u32(message, 0x80001234);
    write_u8(message + 4, other_id);
    call(game::ribbon_message, again, message, 0u);
    EXPECT_TRUE(ribbons().empty());
}

// Each endpoint goes to the owner routine with its own fields, the second
// only while the first has left the ribbon standing.
TEST_F(RibbonHooks, EachEndpointIsHandedToTheOwnerRoutine) {
    namespace fn = game::fn;
    // Records the call and then runs the real routine, so the test sees the arguments as well as
    // the effect on the ribbon.
    neighbours.fake(fn::object_message_owner_helper,
                    [](uint8_t* r, recomp_context* c) { game::object_message_owner_helper(r, c); });
    const vaddr r = joint_pair();
    const vaddr tail = r + rb::tail;
    const auto asked = [this] {
        std::vector<std::vector<uint32_t>> seen;
        for (const test::DeclaredCall& c : neighbours.calls_to(fn::object_message_owner_helper)) {
            seen.push_back({c.address("data"), c.u32("message"), c.address("owner_word"), c.address("owner_id"),
                            c.address("object")});
        }
        // Forgetting the calls after each look keeps one message's list out of the next
        // comparison.
        neighbours.clear_calls();
        return seen;
    };
    using Asked = std::vector<std::vector<uint32_t>>;
    const vaddr first = tail + jt::first.offset, first_id = tail + jt::first_id.offset;
    const vaddr second = tail + jt::second.offset, second_id = tail + jt::second_id.offset;
    // Neither this address nor the id 0x55 belongs to an end, so the ribbon survives the first
    // messages and both ends are asked about.
    write_u32(message, 0x80001234);
    write_u8(message + 4, 0x55);
    write_u32(message + 8, 0);
    call(game::ribbon_joint_pair_message, r, message, 45u);
    EXPECT_EQ(asked(), (Asked{{message, 45, first, first_id, r}, {message, 45, second, second_id, r}}));
    call(game::ribbon_joint_pair_message, r, message, 0u);
    EXPECT_EQ(asked(), (Asked{{message, 0, first, first_id, r}, {message, 0, second, second_id, r}}))
        << "naming neither endpoint";
    call(game::ribbon_joint_pair_message, r, message, 3u);
    EXPECT_EQ(asked(), Asked{}) << "not a message of the owner routine";
    // Now the first end matches and the ribbon is destroyed within the first call. Asking about
    // the second end would then read a freed object.
    write_u32(message, character);
    call(game::ribbon_joint_pair_message, r, message, 0u);
    EXPECT_EQ(asked(), (Asked{{message, 0, first, first_id, r}})) << "the first endpoint ended the ribbon";
    EXPECT_TRUE(ribbons().empty());
}

TEST_F(RibbonHooks, ExchangesFollowTheCharacters) {
    const vaddr r = joint_pair();
    const vaddr tail = r + rb::tail;
    constexpr vaddr third = 0x800CC2D0 + 812 * 6, fourth = 0x800CC2D0 + 812 * 7;
    // Message 45 carries two characters, X at +0 and Y at +4, with the id byte of X at +8 and that
    // of Y at +9.
    write_u32(message, third);
    write_u32(message + 4, fourth);
    write_u8(message + 8, 1);
    write_u8(message + 9, 2);
    call(game::ribbon_message, r, message, 45u);
    EXPECT_EQ(read_u32(tail + jt::first.offset), character) << "neither endpoint named: nothing changes";
    EXPECT_EQ(read_u32(tail + jt::second.offset), other);

    // X is the first end, so that end moves on to Y and takes the id stored for Y, 22.
    write_u32(message, character);
    write_u32(message + 4, third);
    write_u8(message + 8, 21);
    write_u8(message + 9, 22);
    call(game::ribbon_message, r, message, 45u);
    EXPECT_EQ(read_u32(tail + jt::first.offset), third);
    EXPECT_EQ(read_u8(tail + jt::first_id.offset), 22u);
    // Here the second end is Y, so the exchange runs the other way. The id bytes are still 21 and
    // 22 from the message before.
    write_u32(message, fourth);
    write_u32(message + 4, other);
    call(game::ribbon_message, r, message, 45u);
    EXPECT_EQ(read_u32(tail + jt::second.offset), fourth);
    EXPECT_EQ(read_u8(tail + jt::second_id.offset), 21u) << "Y replaced by X takes X's id";
    // Following an exchange changes the tail in place; the ribbon itself is kept.
    EXPECT_EQ(ribbons().size(), 1u);
}

TEST_F(RibbonHooks, TheOwnerSlotIsClearedOnlyWhileItHoldsThisRibbon) {
    const vaddr r = joint_pair();
    // The slot already belongs to something else, and a late clear must not lose that child.
    write_u32(owner + jt::owner_slots + 8, 0x80123450);
    call(game::ribbon_owner_slot_clear, r);
    EXPECT_EQ(read_u32(owner + jt::owner_slots + 8), 0x80123450u);
    write_u32(owner + jt::owner_slots + 8, r);
    call(game::ribbon_owner_slot_clear, r);
    EXPECT_EQ(read_u32(owner + jt::owner_slots + 8), 0u);
    // With no owner there is no slot to look up, even though the old owner's slot still names this
    // ribbon.
    write_u32(r + rb::tail + jt::owner.offset, 0);
    write_u32(owner + jt::owner_slots + 8, r);
    call(game::ribbon_owner_slot_clear, r);
    EXPECT_EQ(read_u32(owner + jt::owner_slots + 8), r) << "no owner, nothing written";
}

TEST_F(RibbonHooks, TheColourColumns) {
    const vaddr r = joint_pair();
    neighbours.fake(game::fn::func_1502EC34, [this](uint8_t* m, recomp_context* c) {
        // The routine answers through four output pointers, which the declared call gives by name.
        const test::DeclaredCall received = neighbours.last(game::fn::func_1502EC34);
        game::write_u32(m, received.address("red"), 200);
        game::write_u32(m, received.address("green"), 100);
        game::write_u32(m, received.address("blue"), 50);
        game::write_u32(m, received.address("alpha"), 30);
    });
    auto colours = [&](recomp_func_t* hook) {
        // Filling the outputs first makes one that the hook leaves unwritten visible as
        // 0xEEEEEEEE.
        for (uint32_t i = 0; i < 13 * 4; i += 4) write_u32(colour_out + i, 0xEEEEEEEE);
        std::vector<uint32_t> out;
        EXPECT_EQ(U32(call(hook, r, colour_out, colour_out + 4, colour_out + 8, colour_out + 12, colour_out + 16,
                           colour_out + 20, colour_out + 24, colour_out + 28, colour_out + 32, colour_out + 36,
                           colour_out + 40, colour_out + 44, colour_out + 48)),
                  1u);
        // Eleven outputs are words. The last two, at +44 and +48, are single bytes, and reading
        // them as words would take in the filler.
        for (uint32_t i = 0; i < 11; i++) out.push_back(read_u32(colour_out + 4 * i));
        out.push_back(read_u8(colour_out + 44));
        out.push_back(read_u8(colour_out + 48));
        return out;
    };
    const std::vector<uint32_t> plain{0x00220005, 0x00040600, 255, 255, 255, 255, 255, 255, 255, 255, 0, 5, 43};
    EXPECT_EQ(colours(game::ribbon_colour_default), plain);
    EXPECT_EQ(colours(game::ribbon_colour_tint), plain) << "colour mode bit 0 clear: exactly the default";
    EXPECT_EQ(neighbours.count(game::fn::func_1502EC34), 0u);
    // The value 3 has bit 0 set, the bit that decides whether the tint is used.
    write_u8(character + cr::tint_mode.offset, 3);
    // The answered red, green and blue become the prim colour, and the answered alpha of 30 fills
    // the three environment components. The bit 0x00020000 moves from the set word to the clear
    // word, and the combine mode goes from 43 to 47.
    EXPECT_EQ(colours(game::ribbon_colour_tint),
              (std::vector<uint32_t>{0x00200005, 0x00060600, 200, 100, 50, 255, 30, 30, 30, 255, 0x00100000, 5, 47}));
    ASSERT_EQ(neighbours.count(game::fn::func_1502EC34), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1502EC34)[0].address("character"), character);
}


// The tether watcher and its joint strip, with the real ribbons, simple
// objects and character look-up.
class TetherFixture : public RibbonFixture {
protected:
    static constexpr vaddr b = 0x800CC2D0 + 812 * 6;
    void SetUp() override {
        RibbonFixture::SetUp();
        namespace sd = game::simple_object_data;
        test::bind_class_routines(rdram, so::object_class, test::simple_object_class_routines);
        // Gives each kind ordinary destroy and free routines and no message handler. The watcher's
        // and strip's own entries are written afterwards, since this loop would overwrite them.
        for (uint32_t k = 0; k < sd::kind_count; k++) {
            write_u32(sd::kind_destroy + 4 * k, game::fn::simple_object_destroy_retire.address);
            write_u32(sd::kind_free + 4 * k, game::fn::simple_object_destroy_free.address);
            write_u32(sd::kind_message + 4 * k, 0);
        }
        write_u32(sd::update_handlers + 4 * tw::update_handler, game::fn::tether_watcher_update.address);
        write_u32(sd::kind_destroy + 4 * tw::kind, game::fn::tether_watcher_destroy.address);
        write_u32(sd::kind_free + 4 * tw::kind, game::fn::tether_watcher_free.address);
        write_u32(sd::kind_message + 4 * tw::kind, game::fn::tether_watcher_message.address);
        write_u32(sd::kind_destroy + 4 * js::kind, game::fn::joint_strip_destroy.address);
        write_u32(sd::kind_free + 4 * js::kind, game::fn::joint_strip_free.address);
        write_u32(sd::kind_message + 4 * js::kind, game::fn::joint_strip_message.address);
        for (uint32_t i = 0; i < 812; i += 4) write_u32(b + i, 0);
        // The watcher looks for its second character by id, and 1 is the id it looks for.
        make_character(b, 1, other_joints, {300.0f, 0.0f, 0.0f});
        write_u32(other + cr::class_word, 0);  // b stands in for the other character
        for (vaddr o : {0x800AA320u, 0x800AA32Cu, 0x800AA338u, 0x800AA344u, 0x800AA350u, 0x800AA35Cu, 0x800AA368u, 0x800AA374u}) {
            // Each offset is marked with the low byte of its own address: the one at 0x800AA368
            // gets x = 0x68, or 104. A test can then tell which offset a ribbon was given.
            game::write_vec3(rdram, o, {static_cast<float>(o & 0xFF), 0.0f, 0.0f});
        }
        // Each spring is a pair of floats, the gain first and the factor after it.
        write_f32(td::carried_spring, -0.5f);
        write_f32(td::carried_spring + 4, 0.25f);
        write_f32(td::loop_spring, -0.75f);
        write_f32(td::loop_spring + 4, 0.125f);
    }
    vaddr start_watcher() {
        call(game::tether_watcher_spawn, character);
        const auto made = simple_objects(tw::kind);
        // Answers 0 when nothing was made, so a refused spawn can be checked with the same helper.
        return made.empty() ? 0 : made[0];
    }
    std::vector<vaddr> simple_objects(uint8_t kind) {
        std::vector<vaddr> out;
        // Both groups are searched, so the answer does not depend on which one the object was
        // listed in.
        for (uint32_t group = 0; group < 2; group++) {
            for (vaddr o = read_u32(game::object_list_head(group, so::object_class)); o != 0;
                 o = read_u32(o + game::listed_object::next)) {
                // The class list is shared by the different kinds, so the kind byte has to be
                // compared.
                if (read_u8(o + so::kind.offset) == kind) out.push_back(o);
            }
        }
        return out;
    }
    // The four child slots follow each other from payload + 0x10: ribbons in 0 to 2 and the strip
    // in 3, at + 0x1C.
    vaddr slot(vaddr w, uint32_t n) { return read_u32(w + so::payload + 0x10 + 4 * n); }
    void carry(bool carried) {
        write_u8(b + cr::owner.offset, carried ? 3 : 0);  // the character's slot 2, plus 1
        // The link mode stays 1 in both cases; taking the owner away is enough to release.
        write_u32(b + cr::link_arg.offset, 1);
    }
    // Goes through the simple-object update, so the watcher's handler is reached through the table
    // as it is in play.
    void update(vaddr w) { call(game::simple_object_update, w); }
};

using TetherWatcher = TetherFixture;

TEST_F(TetherWatcher, StartsUnlessTheCharacterIsNone) {
    call(game::tether_watcher_spawn, 0u);
    EXPECT_TRUE(simple_objects(tw::kind).empty());
    const vaddr w = start_watcher();
    ASSERT_NE(w, 0u);
    const vaddr p = w + so::payload;
    EXPECT_EQ(read_u8(w + so::update.offset), tw::update_handler);
    EXPECT_EQ(read_u8(w + so::flags.offset) & so::counts_down, 0u) << "untimed";
    EXPECT_EQ(read_u32(p + tw::a.offset), character);
    EXPECT_EQ(read_u8(p + tw::a_id.offset), id);
    EXPECT_EQ(read_u32(p + tw::b.offset), b);
    EXPECT_EQ(read_u8(p + tw::b_id.offset), 1u);
    EXPECT_EQ(read_u8(p + tw::state.offset), 0u);
    // The state starts at 0, neither joined nor apart, so the first update finds a difference and
    // builds a set.
    EXPECT_TRUE(ribbons().empty()) << "children come with the first update";
}

// Refused objects leave their slots empty; the watcher still ends what it
// has when its character goes.
TEST_F(TetherWatcher, RefusedObjectsLeaveTheirSlotsEmpty) {
    neighbours.fake(game::fn::spawn_simple_object_nq, 0);
    EXPECT_EQ(start_watcher(), 0u);
    // Puts the real spawn routine back in place of the refusing fake, so the watcher itself can be
    // made.
    enter(game::fn::spawn_simple_object_nq.address, game::spawn_simple_object_nq);
    const vaddr w = start_watcher();
    ASSERT_NE(w, 0u);
    int made = 0;
    neighbours.fake(game::fn::ribbon_create, [&](uint8_t* m, recomp_context* c) {
        // Refuses the first creation alone. Slot 1 comes out empty and slot 0 filled, which also
        // shows that slot 1 is built first.
        if (made++ == 0) {
            c->r2 = 0;
            return;
        }
        game::ribbon_create(m, c);
    });
    neighbours.fake(game::fn::spawn_simple_object, 0);
    update(w);  // on its own: the two loops and the strip, the first loop refused
    EXPECT_EQ(slot(w, 1), 0u);
    EXPECT_NE(slot(w, 0), 0u);
    EXPECT_EQ(slot(w, 3), 0u) << "no strip";
    EXPECT_EQ(ribbons().size(), 1u);
    write_u32(character, 0);
    // Ending the watcher has to pass over the empty slots and still destroy the one child that
    // exists.
    update(w);
    EXPECT_TRUE(simple_objects(tw::kind).empty());
    EXPECT_TRUE(ribbons().empty());
}

TEST_F(TetherWatcher, CarriedAndReleasedSwitchesWholeSets) {
    const vaddr w = start_watcher();
    update(w);
    // State 2 is the set for characters that are apart: two loops on the first character and a
    // strip.
    EXPECT_EQ(read_u8(w + so::payload + tw::state.offset), 2u);
    // Kept as a lambda because the same set must be found again after a carry and a release.
    auto check_apart = [&] {
        EXPECT_EQ(ribbons().size(), 2u);
        EXPECT_EQ(slot(w, 2), 0u);
        ASSERT_NE(slot(w, 1), 0u);
        const vaddr r = slot(w, 1), tail = r + rb::tail;
        EXPECT_EQ(read_f32(r + rb::length.offset), 180.0f);
        EXPECT_EQ(read_u8(r + rb::colour_hook.offset), 1u) << "tinted";
        EXPECT_EQ(read_f32(r + rb::spring_gain.offset), -0.75f);
        EXPECT_EQ(read_u32(tail + jt::second.offset), character);
        EXPECT_EQ(read_u8(tail + jt::second_joint.offset), 2u);
        EXPECT_EQ(read_f32(tail + jt::second_offset.offset), static_cast<float>(0x68));
        EXPECT_EQ(read_u32(tail + jt::owner.offset), w);
        EXPECT_EQ(read_u8(tail + jt::owner_slot.offset), 1u);
        const auto strips = simple_objects(js::kind);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(slot(w, 3), strips[0]);
        const vaddr sp = strips[0] + so::payload;
        EXPECT_EQ(read_u32(sp + js::owner.offset), w);
        EXPECT_EQ(read_u8(sp + js::joint.offset), 2u);
        EXPECT_EQ(read_f32(sp + js::half_width.offset), 5.0f);
    };
    check_apart();

    carry(true);
    // A change of state destroys the old children before the new ones are made, so the count is 3
    // and not 5.
    update(w);
    EXPECT_EQ(read_u8(w + so::payload + tw::state.offset), 1u);
    const auto carried = ribbons();
    ASSERT_EQ(carried.size(), 3u) << "no ribbon of the old set left";
    // Matching the slots against the list shows that each slot holds a live ribbon rather than a
    // leftover address.
    for (uint32_t n = 0; n < 3; n++) EXPECT_NE(std::find(carried.begin(), carried.end(), slot(w, n)), carried.end()) << n;
    EXPECT_TRUE(simple_objects(js::kind).empty()) << "the strip went with the old set";
    EXPECT_EQ(slot(w, 3), 0u);
    const vaddr r2 = slot(w, 2);
    EXPECT_EQ(read_f32(r2 + rb::length.offset), 80.0f);
    EXPECT_EQ(read_u32(r2 + rb::tail + jt::first.offset), b);
    EXPECT_EQ(read_u8(r2 + rb::tail + jt::first_id.offset), 1u);
    EXPECT_EQ(read_u8(r2 + rb::tail + jt::second_joint.offset), 10u);
    EXPECT_EQ(static_cast<int32_t>(read_u32(r2 + rb::texture_step.offset)), 491);
    EXPECT_EQ(read_f32(slot(w, 0) + rb::spring_factor.offset), 0.25f);

    update(w);
    // The same addresses in the same order: an unchanged state keeps the ribbons, and with them
    // the motion of their springs.
    EXPECT_EQ(ribbons(), carried) << "no change, nothing rebuilt";
    carry(false);
    update(w);
    check_apart();
}

// Every ribbon of both sets, slot by slot: its ends (character, id, joint and
// the offset, planted as the low byte of its own address), length, lifetime,
// colour, spring and the start and end it is made with.
TEST_F(TetherWatcher, EachSlotGetsItsOwnEndsAndSpring) {
    // `offset` is the low byte of the address of the expected offset, which SetUp planted as its x
    // value.
    struct End {
        vaddr character;
        uint8_t id, joint, offset;
    };
    struct Ribbon {
        uint32_t slot;
        End first, second;
        float length;
        int16_t lifetime;
        uint8_t colour;
        float gain, factor;
    };
    const End a5_20{character, id, 5, 0x20}, a5_2c{character, id, 5, 0x2C};
    // Slot 2 joins two joints of the carried character itself; slots 1 and 0 run to those same
    // joints from the one carrying it.
    const Ribbon carried[] = {
        {2, {b, 1, 5, 0x50}, {b, 1, 10, 0x5C}, 80.0f, 1000, 0, -0.5f, 0.25f},
        {1, a5_20, {b, 1, 5, 0x38}, 170.0f, 1000, 0, -0.5f, 0.25f},
        {0, a5_2c, {b, 1, 10, 0x44}, 170.0f, 1000, 0, -0.5f, 0.25f},
    };
    // Slot 2 has no row here because it stays empty while the characters are apart.
    const Ribbon apart[] = {
        {1, a5_20, {character, id, 2, 0x68}, 180.0f, 100, 1, -0.75f, 0.125f},
        {0, a5_2c, {character, id, 2, 0x74}, 180.0f, 100, 1, -0.75f, 0.125f},
    };
    auto check = [&](vaddr w, const Ribbon& e) {
        SCOPED_TRACE(e.slot);
        const vaddr r = slot(w, e.slot), tail = r + rb::tail;
        ASSERT_NE(r, 0u);
        const struct {
            const End& end;
            uint32_t at;
            // An end's fields have the same layout in both halves of the tail: pointer, id at +4,
            // joint at +5 and offset at +8.
            vaddr position;
        } ends[] = {{e.first, 0, r + rb::start.offset}, {e.second, jt::second.offset, r + rb::end.offset}};
        for (const auto& end : ends) {
            EXPECT_EQ(read_u32(tail + end.at), end.end.character);
            EXPECT_EQ(read_u8(tail + end.at + 4), end.end.id);
            EXPECT_EQ(read_u8(tail + end.at + 5), end.end.joint);
            EXPECT_EQ(read_f32(tail + end.at + 8), static_cast<float>(end.end.offset));
            // No ribbon update has run yet, so start and end still hold the positions given at
            // creation, x = 300 for one character and 100 for the other.
            EXPECT_EQ(read_f32(end.position), end.end.character == b ? 300.0f : 100.0f) << "the character's position";
        }
        EXPECT_EQ(read_f32(r + rb::length.offset), e.length);
        EXPECT_EQ(static_cast<int16_t>(read_u16(r + rb::lifetime.offset)), e.lifetime);
        EXPECT_EQ(read_u8(r + rb::colour_hook.offset), e.colour);
        EXPECT_EQ(read_f32(r + rb::spring_gain.offset), e.gain);
        EXPECT_EQ(read_f32(r + rb::spring_factor.offset), e.factor);
        EXPECT_EQ(read_u8(tail + jt::owner_slot.offset), e.slot);
    };
    const vaddr w = start_watcher();
    update(w);
    for (const Ribbon& e : apart) check(w, e);
    const vaddr strip = slot(w, 3) + so::payload;
    // The strip lies between the same two offsets at which the loops end, 0x68 and 0x74.
    EXPECT_EQ(read_f32(strip + js::first_offset.offset), static_cast<float>(0x68));
    EXPECT_EQ(read_f32(strip + js::second_offset.offset), static_cast<float>(0x74));
    carry(true);
    update(w);
    for (const Ribbon& e : carried) check(w, e);
}

// Only B held by A in link mode 1 joins the two: held by A in any other mode
// (a word whose low byte alone is 1 among them), or in mode 1 by another
// character, keeps the loop on A. The fields at their places in the record:
// the owner-link mode word at +0x5C, the owner byte (slot + 1) at +0x65.
TEST_F(TetherWatcher, OnlyModeOneByThisCharacterJoinsThem) {
    struct Case {
        uint8_t owner;
        uint32_t mode;
        uint8_t state;
    };
    constexpr uint8_t by_a = 3, by_another = 2;  // slot 2 (the character) plus 1; slot 1 plus 1
    // 0x101 has a low byte of 1 and must still not count, so the whole word is compared. The row
    // after the joined one checks that another mode takes the set apart again.
    const Case cases[] = {{by_a, 2, 2},          {by_a, 0, 2}, {by_a, 0x101, 2}, {by_another, 1, 2},
                          {by_a, 1, 1},          {by_a, 3, 2}, {0, 1, 2}};
    const vaddr w = start_watcher();
    for (const Case& c : cases) {
        // The plain numbers 0x65 and 0x5C fix the place of these fields in the record, which the
        // named constants used elsewhere would not.
        write_u8(b + 0x65, c.owner);
        write_u32(b + 0x5C, c.mode);
        update(w);
        EXPECT_EQ(read_u8(w + so::payload + tw::state.offset), c.state) << "owner " << int{c.owner} << ", mode " << c.mode;
        EXPECT_EQ(ribbons().size(), c.state == 1 ? 3u : 2u) << "owner " << int{c.owner} << ", mode " << c.mode;
    }
}

TEST_F(TetherWatcher, AGoneCharacterEndsTheWatcherAndItsChildren) {
    struct Case {
        const char* what;
        vaddr record;
        uint32_t field;
        uint32_t value;
    };
    for (const Case& c : {Case{"A's slot empty", character, 0, 0}, Case{"B's type none", b, cr::type.offset, 0xFF},
                          Case{"A's id changed", character, cr::id.offset, 6}}) {
        SCOPED_TRACE(c.what);
        // Repairs what the previous case broke, so each case starts from two valid characters.
        make_character(character, id, joints, {100.0f, 0.0f, 0.0f});
        make_character(b, 1, other_joints, {300.0f, 0.0f, 0.0f});
        write_u8(b + cr::type.offset, 0);
        const vaddr w = start_watcher();
        // The first update builds the children; without it the empty lists at the end would prove
        // nothing.
        update(w);
        ASSERT_FALSE(ribbons().empty());
        // The class word is a full word at offset 0, while the type and the id are single bytes.
        if (c.field == 0) write_u32(c.record, c.value);
        else write_u8(c.record + c.field, static_cast<uint8_t>(c.value));
        update(w);
        EXPECT_TRUE(simple_objects(tw::kind).empty());
        EXPECT_TRUE(simple_objects(js::kind).empty());
        EXPECT_TRUE(ribbons().empty());
    }
}

TEST_F(TetherWatcher, WithoutACharacterOfId1ItEndsAtOnce) {
    write_u32(b + cr::class_word, 0);
    const vaddr w = start_watcher();
    ASSERT_NE(w, 0u);
    // Spawning does not fail when the partner is missing; the pointer stays 0 and the first update
    // ends the watcher before it builds a child.
    EXPECT_EQ(read_u32(w + so::payload + tw::b.offset), 0u);
    update(w);
    EXPECT_TRUE(simple_objects(tw::kind).empty());
    EXPECT_TRUE(ribbons().empty()) << "nothing built";
}

TEST_F(TetherWatcher, AnExchangeFollowsTheCharacter) {
    const vaddr w = start_watcher();
    const vaddr p = w + so::payload;
    constexpr vaddr third = 0x800CC2D0 + 812 * 7;
    write_u32(message, third);
    // The followed character is Y here, so it is replaced by X, with the id byte 44 of X.
    write_u32(message + 4, character);
    write_u8(message + 8, 44);
    write_u8(message + 9, 45);
    call(game::simple_object_message, w, message, 45u);
    EXPECT_EQ(read_u32(p + tw::a.offset), third);
    EXPECT_EQ(read_u8(p + tw::a_id.offset), 44u);
    EXPECT_EQ(read_u32(p + tw::b.offset), b) << "B named by neither";
    constexpr vaddr fourth = 0x800CC2D0 + 812 * 8;
    write_u32(message, b);
    write_u32(message + 4, fourth);
    write_u8(message + 9, 46);
    call(game::simple_object_message, w, message, 45u);
    EXPECT_EQ(read_u32(p + tw::b.offset), fourth) << "B was the first named: it becomes the second";
    EXPECT_EQ(read_u8(p + tw::b_id.offset), 46u) << "the second's id byte";
    EXPECT_EQ(read_u32(p + tw::a.offset), third);
    // The watcher notices a removed character by checking in its own update, so it has no use for
    // the removal message.
    call(game::simple_object_message, w, message, 0u);
    EXPECT_EQ(simple_objects(tw::kind).size(), 1u) << "message 0 is not the watcher's";
}

// Freeing at once: the strip clears its slot in the watcher, and the freed
// watcher takes its children with it.
TEST_F(TetherWatcher, FreedWatcherAndStripTakeTheirChildrenAndTheirSlots) {
    const vaddr w = start_watcher();
    update(w);
    const vaddr strip = slot(w, 3);
    ASSERT_NE(strip, 0u);
    // Freeing skips the ordinary end through an update, so the free routine itself must clear the
    // watcher's slot. Otherwise the watcher would later destroy an object that is gone.
    call(game::object_free, strip);
    EXPECT_EQ(slot(w, 3), 0u);
    EXPECT_TRUE(simple_objects(js::kind).empty());
    EXPECT_EQ(ribbons().size(), 2u);
    call(game::tether_children_destroy_call, w);
    EXPECT_TRUE(ribbons().empty());

    // The state still says apart, and an update would see no change. Setting it to 0 makes the
    // next update build the set again.
    write_u8(w + so::payload + tw::state.offset, 0);
    update(w);
    ASSERT_EQ(ribbons().size(), 2u);
    ASSERT_EQ(simple_objects(js::kind).size(), 1u);
    call(game::object_free, w);
    EXPECT_TRUE(simple_objects(tw::kind).empty());
    EXPECT_TRUE(simple_objects(js::kind).empty());
    EXPECT_TRUE(ribbons().empty());
}

using JointStrip = TetherFixture;

TEST_F(JointStrip, TheQuadOnOneJoint) {
    const vaddr w = start_watcher();
    update(w);
    const vaddr strip = slot(w, 3);
    const vaddr sp = strip + so::payload;
    // Replaces the planted offsets with round ones, so the corners can be worked out from the
    // joint alone.
    game::write_vec3(rdram, sp + js::first_offset.offset, {0.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, sp + js::second_offset.offset, {40.0f, 0.0f, 0.0f});
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                game::fn::rs_set_othermode);
    write_u32(rd::camera_records, cameras);
    game::write_vec3(rdram, cameras + rd::camera_eye, {122.0f, 20.0f, 1000.0f});  // facing the strip's middle
    write_u8(frame_parity, 0);
    // Four vertices of 16 bytes fill the 64-byte block exactly.
    test::GuardedScratch scratch(rdram, strip + so::scratch_slots, 0, scratch_block, 64, 0);
    // A pattern in the whole block shows which bytes the draw writes; the colour word is expected
    // to keep it.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(scratch.current() + i, 0x11223344);

    const vaddr end = U32(call(game::joint_strip_draw, list, strip, 0u));
    ASSERT_EQ(end - list, 24u);
    EXPECT_EQ(read_u32(list), 0x01004008u);
    EXPECT_EQ(read_u32(list + 8), 0x05000204u);
    EXPECT_EQ(read_u32(list + 16), 0x05000406u);
    const vaddr v = scratch.current();
    // Joint 2 of the character sits at (102, 20, 0).
    const int16_t expect[4][5] = {{142, 25, 0, 0, 0}, {142, 15, 0, 960, 0}, {102, 15, 0, 960, 960}, {102, 25, 0, 0, 960}};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s16(v + 16 * i), expect[i][0]);
        EXPECT_EQ(s16(v + 16 * i + 2), expect[i][1]);
        EXPECT_EQ(s16(v + 16 * i + 4), expect[i][2]);
        EXPECT_EQ(s16(v + 16 * i + 8), expect[i][3]);
        EXPECT_EQ(s16(v + 16 * i + 10), expect[i][4]);
        EXPECT_EQ(read_u32(v + 16 * i + 12), 0x11223344u) << "colour bytes left as they were";
    }
    EXPECT_TRUE(scratch.intact());
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 43u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode)[0].u32("clear"), 0x00060600u);
    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_prim_color)),
              (std::vector<std::string>{"rs_set_prim_color min_level=0 fraction=0 r=255 g=255 b=255 a=255"}));
    EXPECT_EQ((std::vector<int>{static_cast<int8_t>(read_u8(strip + so::expire.offset)),
                                static_cast<int8_t>(read_u8(strip + so::update.offset)),
                                static_cast<int8_t>(read_u8(strip + so::draw.offset))}),
              (std::vector<int>{-1, -1, 0}))
        << "drawn by handler 0, no expire or update handler";

    // Slanted and seen from off every axis, the side is the half width
    // long, measured across all three axes.
    {
        // The strip now has the direction (40, 30, -25), and the larger half width keeps the
        // rounding of the vertices small beside it.
        game::write_vec3(rdram, sp + js::second_offset.offset, {40.0f, 30.0f, -25.0f});
        write_f32(sp + js::half_width.offset, 40.0f);
        call(game::joint_strip_draw, list, strip, 0u);
        EXPECT_NEAR(test::half_gap(rdram, v, v + 16), 40.0f, 1.0f) << "at the second point";
        EXPECT_NEAR(test::half_gap(rdram, v + 32, v + 48), 40.0f, 1.0f) << "at the first point";
        write_f32(sp + js::half_width.offset, 5.0f);
    }

    // Equal offsets: zero length, zero width, all four corners on the point.
    game::write_vec3(rdram, sp + js::second_offset.offset, {0.0f, 0.0f, 0.0f});
    call(game::joint_strip_draw, list, strip, 0u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(s16(v + 16 * i + 2), 20) << i;

    // Not posed: skipped and alive. Gone: ended by the update.
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(U32(call(game::joint_strip_draw, list, strip, 0u)), list);
    // The timer is untouched at 300: a missing pose costs the strip this frame and nothing more.
    EXPECT_EQ(read_u16(strip + so::timer.offset), 300u);
    write_u32(character + cr::joints, joints);
    write_u8(character + cr::id, 6);
    EXPECT_EQ(U32(call(game::joint_strip_draw, list, strip, 0u)), list);
    // With the id no longer matching, the draw sets the timer to -1 and leaves the object in the
    // list for the update to end.
    EXPECT_EQ(static_cast<int16_t>(read_u16(strip + so::timer.offset)), -1);
}

TEST_F(JointStrip, RemovalDestroysItAndClearsOnlyItsOwnSlot) {
    const vaddr w = start_watcher();
    update(w);
    const vaddr strip = slot(w, 3);
    write_u32(message, 0x80001230);
    // The address names nobody, so the match comes from the id byte.
    write_u8(message + 4, id);
    call(game::simple_object_message, strip, message, 0u);
    EXPECT_TRUE(simple_objects(js::kind).empty());
    EXPECT_EQ(slot(w, 3), 0u);
    EXPECT_EQ(ribbons().size(), 2u) << "the ribbons end through their own messages, not the strip's";

    // An unhook after the watcher moved on leaves its new strip.
    write_u32(w + so::payload + 0x1C, 0x80123450);
    call(game::joint_strip_unhook, strip);
    EXPECT_EQ(slot(w, 3), 0x80123450u);
    // Empties the slot, so nothing later takes the planted address for a child.
    write_u32(w + so::payload + 0x1C, 0);
}


// The stretch band between the characters of ids 23 and 22.
class StretchBandFixture : public TetherFixture {
protected:
    static constexpr vaddr c23 = 0x800CC2D0 + 812 * 8, c22 = 0x800CC2D0 + 812 * 9;
    static constexpr vaddr m23 = 0x80683000, m22 = 0x80683800;
    void SetUp() override {
        TetherFixture::SetUp();
        namespace sd = game::simple_object_data;
        write_u32(sd::kind_message + 4 * sb::kind, game::fn::stretch_band_message.address);
        for (vaddr c : {c23, c22}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        }
        // Joint 1 adds (1, 10, 0), so from y = -10 the two joints come to (1, 0, 0) and (251, 0,
        // 0), level and exactly 250 apart.
        make_character(c23, 23, m23, {0.0f, -10.0f, 0.0f});
        make_character(c22, 22, m22, {250.0f, -10.0f, 0.0f});
        write_u8(sbd::first_joint, 1);
        write_u8(sbd::second_joint, 1);
        game::write_vec3(rdram, sbd::first_offset, {0.0f, 0.0f, 0.0f});
        game::write_vec3(rdram, sbd::second_offset, {0.0f, 0.0f, 0.0f});
        write_f32(sbd::full_pinch, 0.5f);
        // A tenth of the length per segment gives ten segments, and π/10 per segment takes the
        // pinch through half a sine wave from one end to the other.
        write_f32(sbd::segment_step, 0.1f);
        write_f32(sbd::pinch_step, static_cast<float>(M_PI / 10.0));
        write_f32(sbd::t_step, 100.0f);
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                    game::fn::rs_set_othermode);
        write_u32(rd::camera_records, cameras);
        game::write_vec3(rdram, cameras + rd::camera_eye, {125.0f, 0.0f, 1000.0f});
        // Parity 1 selects the vertex buffer 704 bytes into the payload, the one half_at reads.
        write_u8(frame_parity, 1);
    }
    // The arguments are the time, 30, the tag, 0x21, and the group, 0.
    vaddr spawn() { return U32(call(game::type_spawn_char_pair_handler, 30u, 0x21u, 0u)); }
    // Half the band's width at the start of segment i.
    int half_at(vaddr band, uint32_t i) { return s16(band + so::payload + 704 + 64 * i + 2); }
};

using StretchBand = StretchBandFixture;

TEST_F(StretchBand, MadeBetweenTheTwoCharacters) {
    const vaddr band = spawn();
    ASSERT_NE(band, 0u);
    const vaddr p = band + so::payload;
    EXPECT_EQ(read_u8(band + so::kind.offset), sb::kind);
    EXPECT_EQ((std::vector<int>{static_cast<int8_t>(read_u8(band + so::expire.offset)),
                                static_cast<int8_t>(read_u8(band + so::update.offset)),
                                static_cast<int8_t>(read_u8(band + so::draw.offset))}),
              (std::vector<int>{-1, -1, 1}))
        << "drawn by handler 1, no expire or update handler";
    EXPECT_EQ(read_u8(band + so::flags.offset) & so::counts_down, so::counts_down) << "timed";
    // The time passed to the spawn routine becomes the timer.
    EXPECT_EQ(read_u16(band + so::timer.offset), 30u);
    EXPECT_EQ(read_u8(band + 0x0C), 0x21u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(band + so::expire.offset)), -1);
    EXPECT_EQ(static_cast<int8_t>(read_u8(band + so::update.offset)), -1);
    EXPECT_EQ(read_u8(band + so::draw.offset), 1u);
    EXPECT_EQ(read_u32(p + sb::first.offset), c23);
    EXPECT_EQ(read_u32(p + sb::second.offset), c22);
    EXPECT_EQ(read_u8(p + sb::first_char_id.offset), 23u);
    EXPECT_EQ(read_f32(p + sb::half_width.offset), 18.0f);
    EXPECT_EQ(read_f32(p + sb::pinch_amount.offset), 0.5f);
}

TEST_F(StretchBand, ACharacterMissingEndsItAtItsFirstDraw) {
    // The partner is removed before the spawn, so the look-up by id finds nobody. The band is made
    // all the same, with 0 as its second character.
    write_u32(c22, 0);
    const vaddr band = spawn();
    ASSERT_NE(band, 0u);
    EXPECT_EQ(read_u32(band + so::payload + sb::second.offset), 0u);
    EXPECT_EQ(U32(call(game::stretch_band_draw, list, band, 0u)), list);
    // The draw writes no commands and sets the timer to -1, so that the band ends.
    EXPECT_EQ(static_cast<int16_t>(read_u16(band + so::timer.offset)), -1);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_geometry_mode), 0u);
}

TEST_F(StretchBand, PinchedByTheDistance) {
    const vaddr band = spawn();
    const vaddr p = band + so::payload;
    write_u32(rd::render_modes + 40, 0x00500000);  // render-mode entry 5, both words
    write_u32(rd::render_modes + 44, 0x000049D8);
    // 250 apart: the full pinch, 1 - 0.5 sin(i pi / 10) of the width.
    const vaddr end = U32(call(game::stretch_band_draw, list, band, 0u));
    ASSERT_EQ(end - list, 10u * 24);
    EXPECT_EQ(read_u32(list + 16), 0x05000406u);
    for (uint32_t i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        // At the ends the sine is 0 and the width is the full 18; at i = 5 it is 18 × (1 - 0.5) =
        // 9. Vertices hold whole numbers, hence the tolerance of 1.
        EXPECT_NEAR(half_at(band, i), 18.0 * (1.0 - 0.5 * std::sin(i * M_PI / 10.0)), 1.0);
        const vaddr v = p + 704 + 64 * i;
        EXPECT_EQ(s16(v), static_cast<int16_t>(1 + 25 * i)) << "ten steps of a tenth from joint 1";
        EXPECT_EQ(s16(v + 16 + 8), 1984);
        EXPECT_EQ(s16(v + 32 + 10), static_cast<int16_t>(100 * (i + 1)));
        EXPECT_EQ(read_u32(v + 12), 0xFF0000FFu);
        // Loads are 64 bytes apart, where a ribbon's are 32: segments of the band do not share
        // vertices.
        EXPECT_EQ(read_u32(list + 24 * i + 4) & 0xFFFFFF, v & 0xFFFFFF);
    }
    EXPECT_EQ(half_at(band, 5), 9) << "half the width in the middle";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 46u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].address("sprite_header"), 0x80090F68u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].words({"frame", "clamp_mode", "s_offset", "t_offset", "selector"}),
              (std::vector<uint32_t>{0, 0, 0, 0, sbd::sprite_index}));
    // White and opaque, from the band's own texture.
    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                                               game::fn::rs_set_prim_color, game::fn::rs_set_othermode)),
              (std::vector<std::string>{"rs_set_geometry_mode set=0x200005 clear=0x60600",
                                        "rs_set_env_color r=255 g=255 b=255 a=255",
                                        "rs_set_prim_color min_level=0 fraction=0 r=255 g=255 b=255 a=255",
                                        "rs_set_othermode high=0x82CA0 low=0x5049D8"}));

    // Closer than the start distance: full width throughout.
    write_f32(p + sb::pinch_start.offset, 300.0f);
    // Switching the parity sends this draw to the first buffer, and the old 9 in the other one
    // shows that it was not written.
    write_u8(frame_parity, 0);
    call(game::stretch_band_draw, list, band, 0u);
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(s16(p + 64 * i + 2), 18) << i;
    EXPECT_EQ(half_at(band, 5), 9) << "the other frame's buffer untouched";

    // Slanted: the band's length, which the pinch tests, is the length
    // routine's; its side's length only divides and is worked out in place.
    {
        // The first point moves to (1, -10, 30) while the second stays at (251, 0, 0), so the
        // vector between them has a part on each axis.
        game::write_vec3(rdram, sbd::first_offset, {0.0f, -10.0f, 30.0f});
        // Records each vector given to the length routine while the real routine stays in use.
        test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
        call(game::stretch_band_draw, list, band, 0u);
        ASSERT_EQ(lengths.seen().size(), 1u) << "the length alone";
        const game::Vec3 d = lengths.seen()[0];
        EXPECT_TRUE(d.x != 0.0f && d.y != 0.0f && d.z != 0.0f) << d.x << " " << d.y << " " << d.z;
    }

    // Unposed: skipped, alive.
    write_u32(c22 + cr::joints, 0);
    // Checked once more with the timer still at 30: a missing pose is waited out, unlike a missing
    // character.
    EXPECT_EQ(U32(call(game::stretch_band_draw, list, band, 0u)), list);
    EXPECT_EQ(read_u16(band + so::timer.offset), 30u);
}

// Each character's own joint and offset (joint 2 of 23 and joint 3 of 22,
// placed 148 apart on x), and a distance between the start and the full
// pinch: (148 - 50) / 250 of the full amount 0.5.
TEST_F(StretchBand, BetweenTheDistancesThePinchGrowsFromTheStart) {
    write_u8(sbd::first_joint, 2);
    write_u8(sbd::second_joint, 3);
    game::write_vec3(rdram, sbd::first_offset, {0.0f, -10.0f, 0.0f});    // joint 2 at (2, 10, 0)
    // After its offset the second point is (150, 0, 0) and the first (2, 0, 0), level again and
    // 148 apart.
    game::write_vec3(rdram, sbd::second_offset, {-103.0f, -20.0f, 0.0f});  // joint 3 at (253, 20, 0)
    const vaddr band = spawn();
    const vaddr p = band + so::payload;
    write_f32(p + sb::pinch_start.offset, 50.0f);
    call(game::stretch_band_draw, list, band, 0u);
    const vaddr v = p + 704;
    EXPECT_EQ(s16(v), 2);
    EXPECT_EQ(s16(v + 64 * 5), 2 + 74) << "five steps of a tenth of 148";
    // Byte 48 is the fourth vertex of the segment, on its far side: 2 + 148 = 150.
    EXPECT_EQ(s16(v + 64 * 9 + 48), 150) << "the last segment ends on the second point";
    EXPECT_EQ(half_at(band, 0), 18);
    const double pinch = (148.0 - 50.0) / 250.0 * 0.5;
    // The pinch is 98 / 250 × 0.5 = 0.196, and 18 × 0.804 = 14.47 is stored as 14. The sine is 1
    // at segment 5, so it drops out.
    EXPECT_EQ(half_at(band, 5), static_cast<int>(18.0 * (1.0 - pinch)));
}

// The band turns its width to the viewport's own eye: seen from above by
// camera 1 it lies across z, where camera 0 in front sees it across y. The
// viewport is the low half of its word.
TEST_F(StretchBand, EachViewportSeesItFromItsOwnEye) {
    const vaddr band = spawn();
    const vaddr v = band + so::payload + 704;
    game::write_vec3(rdram, cameras + game::camera_record::size + rd::camera_eye, {125.0f, 1000.0f, 0.0f});
    // Beyond the distance of 250, so the half width is a plain 18 and just its direction differs
    // between the views.
    write_f32(band + so::payload + sb::pinch_start.offset, 300.0f);  // no pinch
    struct Row {
        uint32_t view;
        std::vector<int> across;  // the first two vertices' y and z
    } rows[] = {{0u, {18, 0, -18, 0}}, {1u, {0, -18, 0, 18}}, {0xFFFF0001u, {0, -18, 0, 18}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.view);
        call(game::stretch_band_draw, list, band, r.view);
        EXPECT_EQ((std::vector<int>{s16(v + 2), s16(v + 4), s16(v + 16 + 2), s16(v + 16 + 4)}), r.across);
    }
}

TEST_F(StretchBand, MessagesFollowAndEndIt) {
    const vaddr band = spawn();
    const vaddr p = band + so::payload;
    constexpr vaddr third = 0x800CC2D0 + 812 * 10;
    // The second character is X in this exchange, so it is replaced by Y with the id 40; the first
    // is named by neither word and stays.
    write_u32(message, c22);
    write_u32(message + 4, third);
    write_u8(message + 8, 22);
    write_u8(message + 9, 40);
    call(game::simple_object_message, band, message, 45u);
    EXPECT_EQ(read_u32(p + sb::second.offset), third);
    EXPECT_EQ(read_u8(p + sb::second_char_id.offset), 40u);
    EXPECT_EQ(read_u32(p + sb::first.offset), c23);

    write_u32(message, 0x80001230);
    // No end has the id 7, so the band must live through this removal. The same message with 23
    // then names its first character and destroys it.
    write_u8(message + 4, 7);
    call(game::simple_object_message, band, message, 0u);
    EXPECT_EQ(simple_objects(sb::kind).size(), 1u) << "neither named";
    write_u8(message + 4, 23);
    call(game::simple_object_message, band, message, 0u);
    EXPECT_TRUE(simple_objects(sb::kind).empty());
}

} // namespace ribbons_test
