// The beam composite of cues 62 and 63: its parent and five children as
// made, the parent's per-frame routine with the ray it casts, the three
// child routines, and the teardown in slot order, with the creators, the
// ray, the tint, the hit and the object ends recording.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/characters/attacks.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_services.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/bolts.h"

using game::float_bits;

class BeamComposites : public test::ExplosionFixture {
protected:
    // The blocks lie in separate 0x1000 pages, and the second trail sits 0x100 above the first.
    // The target is at 0x80318000, apart from the rest.
    static constexpr vaddr parent = 0x80380000, trails = 0x80381000, sparks = 0x80382000, glow = 0x80383000;
    static constexpr vaddr light = 0x80384000, target = 0x80310000 + 0x8000, hit = 0x80386000;
    static constexpr vaddr glow_image = 0x15FF0000, ray_filter = 0x800A1638;

    void SetUp() override {
        ExplosionFixture::SetUp();
        // Clears 0x80380000 up to 0x80387000, which takes in the parent, the children and the hit
        // character. The target lies outside this range and gets its own clearing further down.
        for (vaddr a = parent; a < parent + 0x7000; a += 4) write_u32(a, 0);
        capture(game::fn::sprite_effect_create, 0, 88, parent);
        // Answers alternate between the two trail addresses. A creation asks for two trails, so a
        // later creation in the same test gets the same pair in the same order again.
        neighbours.fake(game::fn::class45_effect_create,
                        [this](uint8_t*, recomp_context* c) { c->r2 = trails + 0x100 * (trails_made++ % 2); });
        write_u32(trails + 0x60, trails + 0x80);
        write_u32(trails + 0x160, trails + 0x180);
        capture(game::fn::spawn_simple_object, 0, 0, sparks);
        capture(game::fn::halo_create, 0, 108, glow);
        capture(game::fn::light_at_position, 0, 6, light);
        capture(game::fn::char_lookup, 0, 0, target);
        for (vaddr a : {game::fn::char_tint_set.address, game::fn::char_hit_from_object.address, game::fn::lit_piece_spawn.address, game::fn::lit_piece_burst.address,
                        game::fn::broadcast_halo_classes.address, game::fn::object_destroy.address, game::fn::object_free.address, game::fn::sprite_effect_destroy_retire.address,
                        game::fn::sprite_effect_destroy_free.address, game::fn::simple_object_destroy_retire.address, game::fn::simple_object_destroy_free.address,
                        game::fn::sprite_destroy_retire_wrap.address, game::fn::sprite_destroy_free_wrap.address, game::fn::light_controller_destroy_retire.address,
                        game::fn::light_controller_destroy_free.address}) {
            capture_at(a, 0, 0);
        }
        // Captured a second time with 0x74 bytes of its block, because the start test reads that
        // block as far as +0x70.
        capture(game::fn::lit_piece_burst, 0, 0x74);
        neighbours.fake(glow_image, [](uint8_t*, recomp_context* c) { c->r2 = 0x40 + U32(c->r5); });
        write_u32(0x8008FD00, glow_image);
        write_f32(0x800A1814, 360.0f);
        // One joint number per beam: beam 0 uses joint 5 and beam 1 joint 6. The trail test relies
        // on this when it expects the matrix at joints + 64 * 6.
        write_bytes(0x800A1638, {5, 6});
        // One item mask per beam, 0x10 for beam 0 and 0x20 for beam 1. When the owner's flags at
        // +0x94 contain a beam's mask, that beam does not start, and a running one ends at its
        // next update.
        write_bytes(0x800A163C, {0x10, 0x20});
        // Start offsets relative to the joint, 12 bytes per beam, so beam 1 reads the second
        // vector at 0x800A15FC.
        vec(0x800A15F0, 1.0f, 2.0f, 3.0f);
        vec(0x800A15FC, 4.0f, 5.0f, 6.0f);
        // The target: id 18, at (100, 50, -100).
        for (vaddr a = target; a < target + 812; a += 4) write_u32(a, 0);
        write_u32(target, 2);
        write_u8(target + 0x3B, 18);
        vec(target + 0x14, 100.0f, 50.0f, -100.0f);
    }
    // Makes a fresh character and then beam k. The closing 9 and 1 come back as the last two
    // arguments of the parent's creator and of the child creators, which is how the creation test
    // sees them passed on.
    vaddr create(uint32_t k = 0) {
        make_character(30);
        return U32(call(game::beam_composite_create, character, k, 9u, 1u));
    }
    // The beam's own data starts 0x110 into the parent. Bit 0 of its byte +0x18 says whether the
    // beam is active, and the children read it to decide whether to show themselves.
    vaddr q() const { return parent + 0x110; }
    // Five child pointers inside the payload, from its +0x1C to +0x2F: the two trails, the spark
    // emitter, the glow sprite and the light, in that order. Teardown walks them in the same
    // order.
    vaddr slot(uint32_t k) const { return parent + 0x12C + 4 * k; }
    // Counts over the whole test without a reset. Two trails per creation keep it even, so slot 0
    // receives the first trail address after repeated creations too.
    uint32_t trails_made = 0;
};

namespace {

TEST_F(BeamComposites, CreationFillsThePayloadAndFiveSlots) {
    // Replaces the alternating answer from SetUp with one that also keeps 80 bytes of each trail's
    // block, while still returning the two trail addresses in turn.
    capture_answers(game::fn::class45_effect_create, 0, 80, {trails, trails + 0x100});
    // These become the two starting phases in degrees: 0.5 x 360 = 180 for the width and 0.25 x
    // 360 = 90 for the alpha.
    draws->script_unit({0.5f, 0.25f});
    EXPECT_EQ(create(1), parent);
    const auto& t = captured(game::fn::sprite_effect_create).at(0);
    // The first argument is the template pointer and is left out of the comparison. The 68 reaches
    // exactly to the end of the payload's last checked field, the float at +0x40.
    EXPECT_EQ(std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 12),
              (std::vector<uint32_t>{0x800A4AA0, 29, 0, 0, 28, 0, 0, 0, 68, 9, 1}));
    EXPECT_EQ(t.word(0x00), 0x94072203u);
    EXPECT_EQ(t.half(0x04), 300u);
    EXPECT_EQ(t.word(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(t.real(0x14), 100.0f);
    EXPECT_EQ(t.word(0x40), 0x046C0008u);
    EXPECT_EQ(t.word(0x44), 0xFFFF0007u);
    EXPECT_EQ(t.word(0x4C), 0xFF000000u) << "bytes +0x4D..+0x4F stay zero";
    EXPECT_EQ(t.word(0x54), 0x000100FFu);

    EXPECT_EQ(read_u32(q() + 0x00), character);
    EXPECT_EQ(read_u8(q() + 0x04), 7u);
    // The target is looked up once at creation, and its pointer is stored beside its id, 18, which
    // SetUp put at the target's +0x3B.
    EXPECT_EQ(read_u32(q() + 0x08), target);
    EXPECT_EQ(read_u8(q() + 0x0C), 18u);
    EXPECT_EQ(read_u8(q() + 0x0D), 1u);
    EXPECT_EQ(read_f32(q() + 0x10), 180.0f);
    EXPECT_EQ(read_f32(q() + 0x14), 90.0f);
    // A new beam starts inactive; the first update that finds joint matrices sets bit 0.
    EXPECT_EQ(read_u8(q() + 0x18), 0u);
    EXPECT_EQ(read_f32(q() + 0x40), 1.0f);
    const vaddr want[5] = {trails, trails + 0x100, sparks, glow, light};
    for (uint32_t k = 0; k < 5; k++) EXPECT_EQ(read_u32(slot(k)), want[k]) << k;

    const auto& trail = captured(game::fn::class45_effect_create).at(0);
    EXPECT_EQ(std::vector<uint32_t>(trail.args.begin() + 1, trail.args.begin() + 4), (std::vector<uint32_t>{16, 9, 1}));
    EXPECT_EQ(trail.word(0x00), 0x012C0009u);
    EXPECT_EQ(trail.word(0x14), 0xFFDCA0C8u);
    EXPECT_EQ(trail.byte(0x4C), 1u);
    EXPECT_EQ(trail.byte(0x0D), 0u);
    // Both trails carry the owner, the parent and their own number. The parent link and the number
    // are what a trail needs to find its slot when it ends.
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr tail = trails + 0x100 * i + 0x80;
        EXPECT_EQ(read_u32(tail), character);
        EXPECT_EQ(read_u8(tail + 4), 7u);
        EXPECT_EQ(read_u32(tail + 8), parent);
        EXPECT_EQ(read_u8(tail + 12), i);
    }
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::spawn_simple_object)[0].args.begin(),
                                    captured(game::fn::spawn_simple_object)[0].args.begin() + 9),
              (std::vector<uint32_t>{300, 0xFFFFFFFF, 34, 0xFFFFFFFF, 0, 32, 8, 9, 1}));
    // The emitter's link back to the parent. The other children hold one too, at +8 of a trail's
    // tail, +0x178 of the glow and +0x18 of the light, and their slot clearing depends on it.
    EXPECT_EQ(read_u32(sparks + 0x28), parent);

    const auto& g = captured(game::fn::halo_create).at(0);
    EXPECT_EQ(std::vector<uint32_t>(g.args.begin() + 1, g.args.begin() + 2), (std::vector<uint32_t>{108}));
    EXPECT_EQ(std::vector<uint32_t>(g.args.begin() + 3, g.args.begin() + 10),
              (std::vector<uint32_t>{30, 0, 0, 0, 0xFFFFFFFF, 9, 1}));
    EXPECT_EQ(g.real(0x00), 160.0f);
    EXPECT_EQ(g.word(0x24), 0xFFFFFFFFu);
    EXPECT_EQ(g.byte(0x58), 10u);
    // The sprite template is a different block from the 108 captured bytes, so it is read from the
    // recorded call. Word 4 is the colour at +0x10.
    EXPECT_EQ(neighbours.calls_to(game::fn::halo_create).at(0).held<uint32_t>("sprite_template", 5).at(4), 0xFFD9A0FFu)
        << "red, green, blue as the parent hands them, then opaque";
    // The glow's 108 tail bytes are 96 common ones at +0x110 and 12 of its own from +0x170: owner,
    // the byte 7, the beam number and the parent.
    EXPECT_EQ(read_u32(glow + 0x170), character);
    EXPECT_EQ(read_u8(glow + 0x174), 7u);
    EXPECT_EQ(read_u8(glow + 0x175), 1u);
    EXPECT_EQ(read_u32(glow + 0x178), parent);
    const auto& l = captured(game::fn::light_at_position).at(0);
    // Laid out like the start flash: 2 in the top byte and a duration of 0x012C = 300 in the low
    // half.
    EXPECT_EQ(l.word(0), 0x02FF012Cu);
    EXPECT_EQ(l.byte(4), 33u);
    EXPECT_EQ(std::vector<uint32_t>(l.args.begin() + 2, l.args.begin() + 11),
              (std::vector<uint32_t>{70, 255, 130, 0, 255, 0, 4, 9, 1}));
    EXPECT_EQ(read_u32(light + 0x18), parent);

    // Only beams 0 and 1 exist; a refused parent makes no children.
    neighbours.clear_calls();
    // The recorder was just cleared, so the empty call list proves that beam number 2 is turned
    // down before any creator is asked.
    make_character(30);
    EXPECT_EQ(U32(call(game::beam_composite_create, character, 2u, 9u, 1u)), 0u);
    EXPECT_TRUE(neighbours.calls().empty());
    // With a parent creator that answers 0, creation must return 0 before it asks for the first
    // trail, since there would be no payload to hold the slots.
    capture(game::fn::sprite_effect_create, 0, 0, 0);
    EXPECT_EQ(U32(call(game::beam_composite_create, character, 0u, 9u, 1u)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::class45_effect_create), 0u);
}

// One beam goes through its states in turn: active with a hit, idle without matrices, and ended by
// the item flags. Update returns 1 while the beam lives and 0 when it is over.
TEST_F(BeamComposites, UpdateFollowsTheJointHitsWhatItCrossesAndEnds) {
    create(1);  // the second beam: its own start offset
    // The update reaches the light's settings through this pointer. Byte +9 there is 0 while the
    // light is on and 1 while it is off.
    write_u32(light + 0x14, hit + 0x100);
    // A zero frame time holds the two pulse phases still, so this test sees geometry alone.
    write_f32(xd::frame_time, 0.0f);
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
        game::write_f32(r, received.address("out"), 100.5f);
        game::write_f32(r, received.address("out") + 4, 50.0f);
        game::write_f32(r, received.address("out") + 8, 0.0f);
    });
    // The ray reports a character other than the target, so the checks can tell that tint and hit
    // go to whatever the beam crosses and not to the character it aims at.
    neighbours.fake(game::fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) {
        const vaddr result = neighbours.last(game::fn::ray_cast_world_chars).address("hit");
        game::write_u32(r, result + 0x00, hit);
        game::store(r, result, game::ray_hit::kind, game::ray_hit::body);
    });
    write_u8(hit + 0x3B, 3);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 1u);
    EXPECT_EQ(neighbours.last(game::fn::joint_point_to_world).address("offset"), 0x800A15F0u + 12);  // the second of the two start offsets
    EXPECT_EQ(read_u8(q() + 0x18) & 1, 1u);
    test::expect_vec_near(vec(parent + 0x40), {100.0f, 50.0f, -100.0f}, 0.0f, "end at the target");
    // The target minus the start is (-0.5, 0, -100), whose length is about 100.001. Dividing by it
    // gives the unit direction (-0.005, 0, -1), hence the small tolerances.
    EXPECT_NEAR(read_f32(q() + 0x3C), 100.0f, 1e-2) << "beam length";
    test::expect_vec_near(vec(q() + 0x30), {-0.005f, 0.0f, -1.0f}, 1e-3f, "unit direction");
    EXPECT_EQ(read_u8(hit + 0x100 + 9), 0u);
    EXPECT_EQ(read_u16(hit + 0x100 + 0x0E), 100u);
    const auto ray = neighbours.calls_to(game::fn::ray_cast_world_chars).at(0);
    EXPECT_EQ(ray.address("caster"), character);
    test::expect_vec_near({ray.f32("x"), ray.f32("y"), ray.f32("z")}, {100.5f, 50.0f, 0.0f}, 0.0f, "ray from the joint");
    test::expect_vec_near({ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}, {-0.005f, 0.0f, -1.0f}, 1e-3f, "along the beam");
    EXPECT_EQ(test::declared_words(ray, 9, 15), (std::vector<uint32_t>{1, 0, 1, 4, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::char_tint_set).at(0).args.begin(),
                                    captured(game::fn::char_tint_set).at(0).args.begin() + 7),
              (std::vector<uint32_t>{hit, 255, 0, 0, 144, 0, 1}));
    const auto& h = captured(game::fn::char_hit_from_object).at(0);
    EXPECT_EQ(h.address("target"), hit);
    EXPECT_EQ(h.u32("flags"), 0x000A0038u);
    EXPECT_EQ(h.u32("yaw"), 0u);
    // The owner goes out as an index and not a pointer: the character's distance from the table at
    // 0x800CC2D0, divided by the record size of 812 bytes.
    EXPECT_EQ(static_cast<int32_t>(h.u32("owner")), static_cast<int32_t>((character - 0x800CC2D0) / 812));

    // Without joint matrices it never becomes active: no ray, the light off.
    write_u32(character + 0x1D4, 0);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 1u);
    EXPECT_EQ(read_u8(q() + 0x18) & 1, 0u);
    EXPECT_EQ(read_u8(hit + 0x100 + 9), 1u);
    EXPECT_EQ(neighbours.count(game::fn::ray_cast_world_chars), 1u);

    // The owner's item flags take the beam's mask (the second beam's, 0x20): it ends.
    write_u32(character + 0x94, 0x10);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 1u) << "the first beam's mask";
    write_u32(character + 0x94, 0x20);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 0u);
    // Cleared so that the final update can end for one reason only, the missing target. Creation
    // itself does not refuse a beam whose lookup answers 0.
    write_u32(character + 0x94, 0);
    // No character with id 18 when the beam started: the first update ends it.
    capture(game::fn::char_lookup, 0, 0, 0);
    create(0);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 0u);
}

// The width and alpha pulse each frame: the phase steps by its own speed times
// the frame time, wraps at a full turn and goes to the sine as radians.
TEST_F(BeamComposites, WidthAndAlphaPulseByTheirOwnPhaseSpeeds) {
    create(0);
    write_u32(character + 0x1D4, 0);  // no joint matrices: the pulses alone
    write_f32(xd::frame_time, 1.5f);
    write_f32(0x800A181C, 2.0f);   // width phase speed
    write_f32(0x800A1820, 3.0f);   // alpha phase speed
    write_f32(0x800A56A4, 360.0f); // a full turn
    // Overwrites the random starting phases from creation with values whose sums are exact in
    // binary, which allows comparison without a tolerance.
    write_f32(q() + 0x10, 358.5f);
    write_f32(q() + 0x14, 10.25f);
    EXPECT_EQ(U32(call(game::beam_composite_update, parent)), 1u);
    // Uses the game's own sine routine, so the expected values carry the same rounding as the
    // update's.
    const auto sine = [&](float x) { return game::fn::sinf(rdram, &ctx, x); };
    EXPECT_EQ(read_f32(q() + 0x10), 1.5f) << "358.5 + 2 x 1.5, wrapped";
    // 10.25 + 3 x 1.5 = 14.75, which is below a full turn and so stays as it is.
    EXPECT_EQ(read_f32(q() + 0x14), 14.75f);
    // The width swings between 11 and 21. Here the sine of 1.5 is about 0.997, giving nearly 21.
    EXPECT_EQ(read_f32(parent + 0x2C), 5.0f * sine(1.5f) + 16.0f);
    // The alpha stays between 205 and 255 and therefore fits its byte without wrapping. The sine
    // of 14.75 is about 0.818, so 250.4 is cut to 250.
    EXPECT_EQ(read_u8(parent + 0x5C), static_cast<uint8_t>(25.0f * sine(14.75f) + 230.0f));
}

// Sets by hand the state that a parent update would leave behind, so each child routine can be
// checked on its own against easy numbers.
TEST_F(BeamComposites, ChildrenFollowTheActiveBeam) {
    create(1);
    write_u8(q() + 0x18, 1);
    // The parent holds the beam's start at +0x34 and its end at +0x40.
    vec(parent + 0x34, 1.0f, 2.0f, 3.0f);
    vec(parent + 0x40, 7.0f, 8.0f, 9.0f);
    vec(q() + 0x30, 0.0f, 1.0f, 0.0f);
    write_f32(q() + 0x3C, 11.0f);
    write_f32(q() + 0x40, 12.0f);
    // Glow sprite: 500 units along the payload direction, shown.
    EXPECT_EQ(U32(call(game::beam_glow_sprite_update, glow)), 1u);
    // Start (1, 2, 3) plus 500 times the direction (0, 1, 0) gives (1, 502, 3). The beam length of
    // 11 plays no part.
    test::expect_vec_near(vec(glow + 0x40), {1.0f, 502.0f, 3.0f}, 0.0f);
    EXPECT_EQ(read_u32(glow + 0x58) & 6, 6u);
    // Trail: the beam's points, and its joint point relative to the start.
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++)
            game::write_f32(r, neighbours.last(game::fn::joint_point_to_world).address("out") + 4 * k, 10.0f);
    });
    EXPECT_EQ(U32(call(game::beam_trail_update, trails)), 1u);
    test::expect_vec_near(vec(trails + 0x3C), {7.0f, 8.0f, 9.0f}, 0.0f);
    // The joint point (10, 10, 10) minus the start (1, 2, 3).
    test::expect_vec_near(vec(trails + 0x48), {9.0f, 8.0f, 7.0f}, 0.0f);
    EXPECT_EQ(read_f32(trails + 0x58), 12.0f);
    EXPECT_EQ(read_u8(trails + 0x1C) & 2, 2u);
    const auto joint = neighbours.calls_to(game::fn::joint_point_to_world).at(0);
    // This is trail number 0 of beam 1, so the step of 12 comes from the beam number. The matrix
    // agrees: joint 6 belongs to beam 1.
    EXPECT_EQ(joint.address("offset"), 0x800A1620u + 12);
    EXPECT_EQ(joint.address("matrix"), joints + 64 * 6);

    // Idle children are hidden by clearing their draw bits; they are not ended.
    write_u8(q() + 0x18, 0);
    call(game::beam_glow_sprite_update, glow);
    EXPECT_EQ(read_u32(glow + 0x58) & 6, 0u);
    call(game::beam_trail_update, trails);
    EXPECT_EQ(read_u8(trails + 0x1C) & 2, 0u);
}

TEST_F(BeamComposites, SparkEmitterSpendsWholeCredits) {
    create(0);
    write_f32(0x800A1824, 0.0f);  // no new credit: the rows' credits are what the update sees
    const struct {
        float credit;
        bool active;
        size_t pieces;
        float left;
    } rows[] = {{2.0f, true, 1, 1.0f}, {2.5f, true, 2, 0.5f}, {1.0f, true, 0, 1.0f}, {3.5f, false, 0, 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.credit);
        write_u8(q() + 0x18, row.active ? 1 : 0);
        write_f32(sparks + 0x2C, row.credit);
        draws->clear();
        capture(game::fn::lit_piece_spawn, 0, 28);
        // The single unit draw for new credit. It is taken even when the beam is idle, which keeps
        // the random sequence the same length for that step.
        draws->script_unit({0.0f});
        call(game::beam_spark_emitter_update, sparks);
        EXPECT_EQ(calls(game::fn::lit_piece_spawn), row.pieces);
        EXPECT_EQ(read_f32(sparks + 0x2C), row.left);
        if (!row.active) { EXPECT_EQ(draws->order(), "R") << "an idle beam draws nothing more"; }
    }
    write_u8(q() + 0x18, 1);
    vec(parent + 0x40, 7.0f, 8.0f, 9.0f);
    write_f32(sparks + 0x2C, 2.0f);
    write_u8(sparks + 0x0C, 0x21);  // the emitter's tag and group, handed on to each piece
    write_u8(sparks + 0x01, 3);
    capture(game::fn::lit_piece_spawn, 0, 28);
    call(game::beam_spark_emitter_update, sparks);
    const auto& d = captured(game::fn::lit_piece_spawn).at(0);
    EXPECT_EQ(d.words({"extra", "tag", "group"}), (std::vector<uint32_t>{0, 0x21, 3}));
    test::expect_vec_near(floats3(d, 0), {7.0f, 8.0f, 9.0f}, 0.0f, "at the beam's end");
    EXPECT_EQ(d.half(0x0E), 5u);
    EXPECT_EQ(d.word(0x10), 10u);
    EXPECT_EQ(std::vector<uint32_t>(d.args.begin() + 1, d.args.begin() + 4),
              (std::vector<uint32_t>{0, d.address("params"), 0}));
}

// Each piece takes its draws in order: part count, timer, speed, yaw, pitch,
// length, the block's value +0x10 and colour A's fourth byte; the rest of the
// block is constant.
TEST_F(BeamComposites, EachSparkPieceTakesItsDrawsInOrder) {
    create(0);
    write_f32(0x800A1824, 0.0f);
    write_f32(0x800A1828, 3.0f);
    write_f32(0x800A182C, 0.5f);
    write_u8(q() + 0x18, 1);
    write_f32(sparks + 0x2C, 2.0f);  // one piece
    // Both blocks are copied while the call is running, because the caller may reuse their memory
    // as soon as it returns.
    std::vector<uint8_t> descriptor(28), block(60);
    neighbours.fake(game::fn::lit_piece_spawn, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_piece_spawn);
        game::read_bytes(r, received.address("descriptor"), descriptor.data(), 28);
        game::read_bytes(r, received.address("params"), block.data(), 60);
        c->r2 = 0;
    });
    neighbours.fake(game::fn::dir_from_angles);
    // Creation has already drawn the two starting phases; clearing drops them from the recorded
    // order.
    draws->clear();
    draws->script_unit({0.0f, 0.25f, 0.5f, 0.75f});  // credit, speed, length, value +0x10
    draws->script_u32({7, 0x2D, 0x1C3, 40, 250});     // count, timer, yaw, pitch, colour
    call(game::beam_spark_emitter_update, sparks);
    // R is a unit draw and U an integer draw. The first R is the credit; then for the piece come
    // count, timer, speed, yaw, pitch, length, the value at +0x10 and the colour byte. Swapping
    // two draws of the same kind would show in the values checked below.
    EXPECT_EQ(draws->order(), "R" "UURUURRU");
    ASSERT_EQ(neighbours.count(game::fn::lit_piece_spawn), 1u);
    // Emulated memory is big-endian, so the high byte comes first.
    const auto half = [](const std::vector<uint8_t>& b, uint32_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; };
    const auto word = [&](const std::vector<uint8_t>& b, uint32_t at) { return half(b, at) << 16 | half(b, at + 2); };
    EXPECT_EQ(descriptor[0x15], 3 + 7 % 3);
    // 0x2D & 15 is 13, so the timer is 53; it ranges from 40 to 55.
    EXPECT_EQ(half(descriptor, 0x0C), 40u + (0x2D & 15));
    EXPECT_EQ(std::bit_cast<float>(word(block, 0x00)), 22.0f + 10.0f * 0.25f);
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles).at(0);
    // The yaw keeps its low byte, 0x1C3 becoming 0xC3. The pitch is 40 % 31 - 55 = -46, handed on
    // as the byte 210; it ranges from -55 to -25.
    EXPECT_EQ(dir.words({"yaw", "pitch"}), (std::vector<uint32_t>{0xC3, static_cast<uint8_t>(40 % 31 - 55)}));
    EXPECT_EQ(dir.f32("length"), 25.0f + 15.0f * 0.5f);
    // 740 x 0.75 + 3 = 558, halved to 279. The 3 and the one half are the two settings written at
    // the start of this test.
    EXPECT_EQ(std::bit_cast<float>(word(block, 0x10)), (740.0f * 0.75f + 3.0f) * 0.5f);
    // The drawn byte is 155 + 250 % 101 = 203. Its range, 155 to 255, fits a byte.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 0x14, block.begin() + 0x22),
              (std::vector<uint8_t>{4, 2, 3, 157, 114, 46, 155 + 250 % 101, 0, 0, 0, 0, 255, 3, 36}));
    EXPECT_EQ((std::vector<uint32_t>{word(block, 0x24), word(block, 0x28), half(block, 0x2C), half(block, 0x2E),
                                     half(block, 0x30), block[0x32], word(block, 0x34), block[0x38], block[0x39]}),
              (std::vector<uint32_t>{0x00200005, 0x00060600, 12, 21, 1, 0, std::bit_cast<uint32_t>(1.0f), 0xFF, 0}));
}

TEST_F(BeamComposites, TeardownEndsEachLiveChildOnceInSlotOrder) {
    create(0);
    std::vector<vaddr> ended;
    // Each child's own routine clears its slot, as the class handlers do.
    const auto child_end = [&](vaddr object) {
        ended.push_back(object);
        if (object == trails || object == trails + 0x100) call(game::beam_trail_destroy_hook, object);
        if (object == sparks) call(game::beam_spark_emitter_slot_clear, object);
        if (object == glow) call(game::beam_glow_sprite_slot_clear, object);
        if (object == light) call(game::beam_light_slot_clear, object);
    };
    neighbours.fake(game::fn::object_destroy, [&](uint8_t*, recomp_context* c) {
        child_end(neighbours.last(game::fn::object_destroy).address("object"));
    });
    neighbours.fake(game::fn::object_free, [&](uint8_t*, recomp_context* c) {
        child_end(neighbours.last(game::fn::object_free).address("object"));
    });

    // The spark emitter ends first, by its own destroy routine.
    call(game::beam_spark_emitter_destroy, sparks);
    EXPECT_EQ(read_u32(slot(2)), 0u);
    EXPECT_EQ(calls(game::fn::simple_object_destroy_retire), 1u);

    call(game::beam_composite_destroy, parent);
    EXPECT_EQ(ended, (std::vector<vaddr>{trails, trails + 0x100, glow, light}));
    for (uint32_t k = 0; k < 5; k++) EXPECT_EQ(read_u32(slot(k)), 0u) << k;
    EXPECT_EQ(captured(game::fn::sprite_effect_destroy_retire).at(0).address("object"), parent);
    EXPECT_EQ(neighbours.count(game::fn::object_free), 0u);

    ended.clear();
    call(game::beam_composite_destroy, parent);
    EXPECT_TRUE(ended.empty()) << "a parent whose slots are all empty ends only itself";

    // A new creation fills the five slots again, so the free path meets the emitter that the
    // destroy path skipped.
    create(0);
    ended.clear();
    neighbours.clear_calls();
    call(game::beam_composite_free, parent);
    EXPECT_EQ(ended, (std::vector<vaddr>{trails, trails + 0x100, sparks, glow, light}));
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u) << "freeing uses only object_free";
    EXPECT_EQ(captured(game::fn::sprite_effect_destroy_free).at(0).address("object"), parent);

    // The children's destroy and free routines clear their slot, then end themselves.
    create(0);
    // A zero ender marks a routine for which only the slot clearing is checked.
    const struct {
        recomp_func_t* routine;
        vaddr object, ender;
        uint32_t slot;
    } rows[] = {
        {game::beam_trail_free_hook, trails + 0x100, 0, 1},
        {game::beam_spark_emitter_free, sparks, game::fn::simple_object_destroy_free.address, 2},
        {game::beam_glow_sprite_destroy, glow, game::fn::sprite_destroy_retire_wrap.address, 3},
        {game::beam_glow_sprite_free, glow, game::fn::sprite_destroy_free_wrap.address, 3},
        {game::beam_light_destroy, light, game::fn::light_controller_destroy_retire.address, 4},
        {game::beam_light_free, light, game::fn::light_controller_destroy_free.address, 4},
    };
    for (const auto& row : rows) {
        // The slot is filled again for each row, because the glow and the light appear twice and
        // the previous row has emptied theirs.
        write_u32(slot(row.slot), row.object);
        if (row.ender != 0) capture_at(row.ender, 0, 0);
        call(row.routine, row.object);
        EXPECT_EQ(read_u32(slot(row.slot)), 0u) << row.slot;
        if (row.ender != 0) { EXPECT_EQ(captured(row.ender).at(0).args[0], row.object); }
    }
    EXPECT_EQ(read_u32(slot(0)), trails) << "each clears only its own slot";
}

TEST_F(BeamComposites, StartFlashesAndSparksAtTheJointAndTheStopCueBroadcasts) {
    make_character(30);
    write_u32(character + 0x94, 0x20);
    // The owner's flags hold 0x20, the mask of beam 1, so nothing is made. Beam 0 tests 0x10 and
    // starts below with the same flags still set.
    call(game::beam_start, character, 1u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), 0u) << "the item mask blocks beam 1";
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++)
            game::write_f32(r, neighbours.last(game::fn::joint_point_to_world).address("out") + 4 * k, 10.5f + k);
    });
    // The two unit draws are the starting phases of the composite; the integer draw is the flash's
    // extra duration.
    draws->script_unit({0.0f, 0.0f});
    draws->script_u32({2});
    call(game::beam_start, character, 0u);
    EXPECT_EQ(calls(game::fn::sprite_effect_create), 1u);
    // The composite makes its own lasting light first, so the flash is the most recent light call.
    const auto& flash = captured(game::fn::light_at_position).back();
    EXPECT_EQ(flash.word(0), 0x03FF0006u) << "flag 3, duration 4 + 2";
    EXPECT_EQ(flash.byte(4), 0u);
    EXPECT_EQ(std::vector<uint32_t>(flash.args.begin() + 2, flash.args.begin() + 11),
              (std::vector<uint32_t>{255, 255, 255, 255, 255, 0, 0, 255, 1}));
    const auto& burst = captured(game::fn::lit_piece_burst).at(0);
    test::expect_vec_near(floats3(burst, 0x08), {10.5f, 11.5f, 12.5f}, 0.0f);
    EXPECT_EQ(burst.word(0x00), 9u);
    EXPECT_EQ(burst.word(0x04), 6u);
    EXPECT_EQ(burst.word(0x2C), 0x000000FFu);
    EXPECT_EQ(burst.word(0x30), 0xFFE10050u);
    EXPECT_EQ(burst.word(0x54), 0x00FF0003u);
    EXPECT_EQ(burst.word(0x5C), 0x00200005u);
    EXPECT_EQ(burst.byte(0x70), 0xFFu);
    EXPECT_EQ(std::vector<uint32_t>(burst.args.begin() + 1, burst.args.begin() + 3), (std::vector<uint32_t>{255, 1}));

    capture(game::fn::broadcast_halo_classes, 0, 6);
    // The beam number is cut to a byte: 0x101 arrives as 1 at +5 of the broadcast block, behind
    // the owner and the byte 7.
    call(game::broadcast_message4_code67, character, 0x101u);
    const auto& stop = captured(game::fn::broadcast_halo_classes).at(0);
    EXPECT_EQ(stop.word(0), character);
    EXPECT_EQ(stop.byte(4), 7u);
    EXPECT_EQ(stop.byte(5), 1u);
    EXPECT_EQ(stop.u32("message"), 67u);

    EXPECT_EQ(U32(call(game::char_is_type40, character, 0u, 0u)), 0u);
    // Nothing but byte +4 changes between the two calls, so that byte alone turns the answer from
    // 0 to 1.
    write_u8(character + 4, 40);
    EXPECT_EQ(U32(call(game::char_is_type40, character, 0u, 0u)), 1u);
}

} // namespace
