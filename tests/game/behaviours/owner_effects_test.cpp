// Owner-bound effects: the six owner-message handlers over every code and
// kind of match, the dust trail and aura glow following their owner, the
// tint objects; and the shot targets, their explosions and the swinging
// scenery object. Destroys, tints and the effect creators record.
#include <cmath>

#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/gfx/matrix.h"
#include "game/characters/character_services.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/scripting/entity_volumes.h"
#include "game/setpieces/swings.h"

using game::float_bits;

// Base for the owner-bound effect tests. The services these effects call are replaced by
// recorders, so a handler that destroys its object only leaves a record, and the same object
// memory can serve case after case without being set up anew.
class OwnerEffects : public test::ExplosionFixture {
protected:
    // The message block handed to the handlers, the separate record a trail object points to from
    // +0x60, and the character that takes over in a handover.
    static constexpr vaddr block = 0x80380000, tail = 0x80381000, other = 0x80301000;
    // The base set-up must come first, because the recorders go in on top of the environment it
    // builds.
    void SetUp() override {
        ExplosionFixture::SetUp();
        for (vaddr a : {game::fn::object_destroy.address, game::fn::effect_message_default.address, game::fn::char_tint_set.address, game::fn::object_message_owner_helper.address,
                        game::fn::explosion_floor_ring.address, game::fn::entity_set_state.address, game::fn::char_lookup.address, game::fn::swing_bounce_update_x.address}) {
            capture_at(a, 0, 0);
        }
        write_u32(0x800BE9E4, 1);
    }
    // Counts recorded destroys of one object, adding each comparison as 0 or 1. Records pile up
    // over a test, so a caller that loops must compare with a count taken before the call.
    size_t destroyed(vaddr o) {
        size_t n = 0;
        for (const auto& k : captured(game::fn::object_destroy)) n += k.address("object") == o;
        return n;
    }
};

// Adds a table of 52-byte entities and a scripted segment test, so that a test decides by number
// which entity a shot hits and can read back the order in which entities were tried.
class ShotTargets : public OwnerEffects {
protected:
    static constexpr vaddr entities = 0x80400000, holder = 0x80410000;
    void SetUp() override {
        OwnerEffects::SetUp();
        // The entity table is reached through this pointer, so entity n lies at entities + 52 x n.
        write_u32(0x800D3098, entities);
        // Two adjoining lists of entity numbers: four targets, 10 to 13, and right after them
        // eight blockers, 20 to 27. The ranges are kept apart so that a recorded number tells
        // which list it came from.
        for (uint32_t i = 0; i < 4; i++) write_u32(0x80088AA0 + 4 * i, 10 + i);
        for (uint32_t i = 0; i < 8; i++) write_u32(0x80088AB0 + 4 * i, 20 + i);
        // Turns the entity address back into its number, notes it, and reports a hit just for the
        // number in touched. For example, an address 624 bytes into the table is 624 / 52 = entity
        // 12.
        neighbours.fake(game::fn::entity_segment_test, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::entity_segment_test);
            tested.push_back((received.address("entity") - entities) / 52);
            c->r2 = (received.address("entity") - entities) / 52 == touched ? 1 : 0;
        });
    }
    // The entity that reports a hit. The default 0xFFFF is in neither list, so until a test sets
    // it, shots miss the listed entities.
    uint32_t touched = 0xFFFF;
    std::vector<uint32_t> tested;
};

namespace {

// Runs 6 handlers x 3 codes x 3 kinds of match, 54 cases, against one table of expected answers.
// Code 0 uses the gone column, 45 the swap column and 67 the stop column.
TEST_F(OwnerEffects, SixHandlersByCodeAndMatch) {
    enum Answer { ignore, destroy, hand_over, by_default };
    const struct {
        const char* name;
        recomp_func_t* handler;
        // The owner's address is the word here and the owner's id is the byte 4 further on. For
        // the trail this is the tail record and not the object itself, so the handler has to go
        // through the pointer at +0x60.
        vaddr ref;  // where the object keeps its reference
        Answer gone, swap, stop;
    } handlers[] = {
        {"composite", game::beam_composite_message, object + 0x110, destroy, hand_over, destroy},
        {"trail", game::beam_trail_message, tail, destroy, hand_over, ignore},
        {"glow sprite", game::beam_glow_sprite_message, object + 0x170, destroy, hand_over, ignore},
        {"aura", game::char_aura_glow_message, object + 0xA8, destroy, hand_over, destroy},
        {"dust", game::char_dust_trail_message, object + 0x28, by_default, by_default, destroy},
        {"light", game::char_light_message, object + 0x18, ignore, ignore, destroy},
    };
    // by_word gives the owner's address with a wrong id, by_id the right id with a wrong address,
    // and none has both wrong. This shows which half of the reference each answer depends on.
    enum Match { by_word, by_id, none };
    for (const auto& h : handlers) {
        for (uint8_t code : {0, 45, 67}) {
            for (Match m : {by_word, by_id, none}) {
                SCOPED_TRACE(testing::Message() << h.name << " code " << int{code} << " match " << m);
                // The references are written again for each case because a handover in an earlier
                // case replaces them.
                write_u32(object + 0x60, tail);
                write_u32(h.ref, character);
                write_u8(h.ref + 4, 7);
                // The composite's beam index has to equal the second byte of the stop message,
                // which is 1 below. With another index the composite would ignore code 67 even for
                // its own character.
                write_u8(object + 0x11D, 1);
                for (vaddr a = block; a < block + 12; a += 4) write_u32(a, 0);
                // A handover carries the old address, the new address at +4, the old id at +8 and
                // the new id at +9. The other two codes carry one address, with the id at +4 and
                // one further byte at +5.
                if (code == 45) {
                    write_u32(block, m == by_word ? character : 0x80302000);
                    write_u32(block + 4, other);
                    write_bytes(block + 8, {m == by_id ? uint8_t{7} : uint8_t{8}, 9});
                } else {
                    write_u32(block, m == by_word ? character : 0x80302000);
                    write_bytes(block + 4, {m == by_id ? uint8_t{7} : uint8_t{99}, 1});
                }
                // Baselines for this case, since the recorders keep the calls of earlier cases.
                const size_t before = destroyed(object), defaults = calls(game::fn::effect_message_default);
                call(h.handler, object, block, uint32_t{code});
                const Answer want = code == 0 ? h.gone : code == 45 ? h.swap : h.stop;
                // For a destroy, either half of the reference is enough: a match by address alone
                // or by id alone ends the object.
                EXPECT_EQ(destroyed(object) - before, want == destroy && m != none ? 1u : 0u);
                // Handlers that answer by default pass the message on whether or not it matches,
                // so the match is left to the default routine.
                EXPECT_EQ(calls(game::fn::effect_message_default) - defaults, want == by_default ? 1u : 0u);
                // A handover is stricter than a destroy: only an address match swaps the
                // reference, and an id match alone leaves the old owner in place. Address and id
                // change together, to other and 9.
                const bool swapped = want == hand_over && m == by_word;
                EXPECT_EQ(read_u32(h.ref), swapped ? other : character);
                EXPECT_EQ(read_u8(h.ref + 4), swapped ? 9u : 7u);
            }
        }
    }
    // The first record comes from the dust handler with code 0. It passes the addresses of its
    // reference word and id byte, not their values, which lets the default routine change them in
    // place.
    const auto& d = captured(game::fn::effect_message_default).at(0);
    EXPECT_EQ(std::vector<uint32_t>(d.args.begin(), d.args.begin() + 5),
              (std::vector<uint32_t>{block, 0, object + 0x28, object + 0x2C, object}));
}

// A composite keeps two references, at +0x110 and +0x118, and each has to be matched on its own.
// The beam index at +0x11D tells apart two beams of one character.
TEST_F(OwnerEffects, CompositeMessagesCoverTheSecondReferenceAndTheBeamIndex) {
    write_u32(object + 0x110, character);
    write_u8(object + 0x114, 7);
    write_u32(object + 0x118, other);
    write_u8(object + 0x11C, 18);
    write_u8(object + 0x11D, 0);
    // A handover of the second character only.
    write_u32(block, other);
    write_u32(block + 4, 0x80305000);
    write_bytes(block + 8, {18, 21});
    call(game::beam_composite_message, object, block, 45u);
    // The first reference names another character and must come through a handover of the second
    // unchanged.
    EXPECT_EQ(read_u32(object + 0x110), character);
    EXPECT_EQ(read_u32(object + 0x118), 0x80305000u);
    EXPECT_EQ(read_u8(object + 0x11C), 21u);
    // Stopping beam 1 leaves beam 0 of the same character alone.
    write_u32(block, character);
    write_bytes(block + 4, {7, 1});
    call(game::beam_composite_message, object, block, 67u);
    EXPECT_EQ(destroyed(object), 0u);
    // The same message with beam index 0 now equals the object's index, and the one destroy
    // counted here belongs to this call, as the count before it was 0.
    write_u8(block + 5, 0);
    call(game::beam_composite_message, object, block, 67u);
    EXPECT_EQ(destroyed(object), 1u);
}

// One update with every random draw scripted, so each puff value can be traced to its draw,
// followed by the two ways the trail ends. The order of the scripted draws is part of what is
// tested.
TEST_F(OwnerEffects, DustTrailFollowsItsOwnerAndEndsWhenTheSlotEmpties) {
    make_character(20);
    // The credit's rate and spread where (rate + u x spread) x t differs
    // from the other groupings.
    write_f32(0x800A1878, 0.8f);
    write_f32(0x800A187C, 0.4f);
    write_f32(xd::frame_time, 2.5f);
    write_f32(0x800A1880, 6.5f);    // the puff tail's float
    write_f32(0x800A1884, 0.875f);  // the template's +0x24
    write_f32(0x800A188C, 3.0f);    // spread and base of +0x54
    write_f32(0x800A1890, 0.25f);
    write_f32(0x800A1894, 40.0f);   // the size's spread
    // The puff speed's two factors where d x the first, then the second,
    // differs from d x their product.
    write_f32(0x800BE9A8, 2.3f);
    write_f32(0x800A1888, 0.61f);
    capture_answers(game::fn::spawn_simple_object, 0, 0, {object});
    call(game::char_dust_trail_create, character);
    // The timer is 300 and the payload 24 bytes, which covers +0x28 to +0x3F: the owner's address
    // and id, the credit at +0x30 and the last position at +0x34.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::spawn_simple_object)[0].args.begin(),
                                    captured(game::fn::spawn_simple_object)[0].args.begin() + 9),
              (std::vector<uint32_t>{300, 0xFFFFFFFF, 76, 0xFFFFFFFF, 0, 58, 24, 255, 1}));
    EXPECT_EQ(read_u32(object + 0x28), character);
    EXPECT_EQ(read_u8(object + 0x2C), 7u);
    test::expect_vec_near(vec(object + 0x34), {100.0f, 50.0f, -200.0f}, 0.0f);
    // Values unlike the 255 given at creation, so that 33 and 1 among the puff's arguments show
    // that they were taken from the emitter.
    write_u8(object + 0x0C, 33);
    write_u8(object + 0x01, 1);

    // A move of 10 units along x since creation. Puffs are placed between the stored position and
    // this one.
    vec(character + 0x14, 110.0f, 50.0f, -200.0f);
    constexpr vaddr puff = 0x80370000;
    // 112 bytes, or 0x70, of each template are kept, enough for the last word read in these tests
    // at +0x6C. The two answers are the addresses of the two puffs.
    capture_answers(game::fn::effect_from_template, 0, 112, {puff, puff + 0x100});
    // Per puff: the point on the move, two tail floats, +0x54, the size.
    draws->script_unit({0.5f, 0.5f, 0.75f, 0.125f, 0.5f, 0.25f, 1.0f / 4, 0.0f, 0.0f, 0.0f, 0.0f});
    // Two tail bytes, two counts, two mirror bits, the alpha, the lifetime.
    draws->script_u32({0x1234ABCD, 0x56, 7, 13, 1, 0, 50, 45, 0, 0, 0, 0, 0, 0, 0, 0});
    call(game::char_dust_trail_update, object);
    const auto& puffs = captured(game::fn::effect_from_template);
    ASSERT_EQ(puffs.size(), 2u) << "2.5 of credit: two puffs";
    const auto& t = puffs[0];
    EXPECT_EQ(t.word(0x00), 0x00200005u);
    EXPECT_EQ(t.word(0x04), 0u);
    EXPECT_EQ(t.half(0x08), 0x5103u);
    EXPECT_EQ(t.half(0x0A), 74u) << "60 + 45 mod 31";
    EXPECT_EQ(t.word(0x18), 0x57555A82u) << "the second colour, alpha 80 + 50 mod 71";
    EXPECT_EQ(t.word(0x1C), 0xFF6C0023u);
    EXPECT_EQ(t.word(0x20), 0x00070023u);
    EXPECT_EQ(t.real(0x24), 0.875f);
    EXPECT_EQ(t.real(0x28), 414.0f);
    EXPECT_EQ(t.real(0x2C), 414.0f);
    // Base 0.25 plus the draw 0.5 x the spread 3.0. Swapping the two constants would give 3.125.
    EXPECT_EQ(t.real(0x54), 1.75f);
    EXPECT_EQ(t.word(0x58), 0x0090DE87u) << "an odd first draw mirrors by 0x80";
    EXPECT_EQ(t.word(0x60), 0x080620FFu);
    EXPECT_EQ(t.half(0x64), 0xFF00u);
    EXPECT_EQ(read_u32(puff + 0xA8), 0xCD560607u) << "the tail copied to the puff";
    EXPECT_EQ(read_f32(puff + 0xAC), 29.25f);
    EXPECT_EQ(read_f32(puff + 0xB0), 4.875f);
    EXPECT_EQ(read_f32(puff + 0xB4), 6.5f);
    // The draw is the share of the move covered: 100 + 0.5 x 10 = 105 here and 100 + 0.25 x 10 =
    // 102.5 for the second puff.
    test::expect_vec_near(floats3(puffs[0], 0x30), {105.0f, 50.0f, -200.0f}, 0.0f, "a point on the last move");
    test::expect_vec_near(floats3(puffs[1], 0x30), {102.5f, 50.0f, -200.0f}, 0.0f);
    // The move of 10 x 2.3 x 0.61. The tolerance is zero, so the order of the multiplications
    // matters to the last bit.
    test::expect_vec_near(floats3(puffs[0], 0x48), {14.030000686645508f, 0.0f, 0.0f}, 0.0f, "velocity along the move");
    EXPECT_EQ(puffs[0].word(0x14), 0xDDD3CDFFu);
    EXPECT_EQ(std::vector<uint32_t>(puffs[0].args.begin() + 1, puffs[0].args.begin() + 6),
              (std::vector<uint32_t>{1, 0, 16, 33, 1}));
    // The part of the credit below one puff is carried to the next frame, and the stored position
    // moves up to the owner so that the next move starts there.
    EXPECT_EQ(read_f32(object + 0x30), 0.5f);
    test::expect_vec_near(vec(object + 0x34), {110.0f, 50.0f, -200.0f}, 0.0f);

    // The owner's slot empties: the emitter ends this frame, its credit unspent.
    write_u32(character, 0);
    // An unchanged draw count shows that the owner is checked before any random number is taken.
    // Drawing first would shift the sequence for whatever draws next.
    const size_t draws_before = draws->order().size();
    call(game::char_dust_trail_update, object);
    EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x0E)), -1);
    EXPECT_EQ(read_f32(object + 0x30), 0.5f);
    EXPECT_EQ(draws->order().size(), draws_before);
    // A reused slot with another id ends it too.
    write_u32(character, 2);
    write_u8(character + 0x3B, 8);
    // The previous check left -1 here, so it is set back to 300 to make the second ending visible.
    write_u16(object + 0x0E, 300);
    call(game::char_dust_trail_update, object);
    EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x0E)), -1);
}

// Checks the glow's template and starting phases, then runs it long enough for the phases to wrap,
// and last checks what ends it.
TEST_F(OwnerEffects, AuraGlowPulsesWithinItsRanges) {
    make_character(20);
    capture_answers(game::fn::effect_from_template, 0, 112, {object});
    const float ranges[] = {100.0f, 140.0f, 170.0f};
    for (uint32_t k = 0; k < 3; k++) write_f32(0x800A1864 + 4 * k, ranges[k]);
    vec(0x800A5480, 0.25f, -0.5f, 0.75f);
    write_f32(0x800A1860, 3.5f);
    draws->script_u32({1, 0});
    // One draw for each phase, scaled by twice its range: 2 x 0.5 x 100 = 100, 2 x 0.25 x 140 = 70
    // and 2 x 0.125 x 170 = 42.5.
    draws->script_unit({0.5f, 0.25f, 0.125f});
    call(game::char_aura_glow_create, character);
    const auto& t = captured(game::fn::effect_from_template).at(0);
    EXPECT_EQ(t.word(0x58), 0x0004C040u);
    EXPECT_EQ(t.word(0x00), 0x00200005u);
    EXPECT_EQ(t.word(0x04), 0x00070600u);
    EXPECT_EQ(t.half(0x08), 0x4403u);
    EXPECT_EQ(t.half(0x0A), 300u);
    EXPECT_EQ(t.word(0x14), 0xFFFFFFFFu);
    EXPECT_EQ(t.word(0x18), 0xFFD9A0FFu);
    EXPECT_EQ(t.word(0x1C), 0xFF2B0001u);
    EXPECT_EQ(t.word(0x20), 0x00FF0001u);
    EXPECT_EQ(t.real(0x24), 1.0f);
    EXPECT_EQ(t.real(0x28), 250.0f);
    EXPECT_EQ(t.real(0x2C), 250.0f);
    test::expect_vec_near(floats3(t, 0x3C), {0.25f, -0.5f, 0.75f}, 0.0f, "the draw offset");
    test::expect_vec_near(floats3(t, 0x48), {0.25f, -0.5f, 0.75f}, 0.0f, "the velocity");
    EXPECT_EQ(t.word(0x60), 0x060625FFu);
    EXPECT_EQ(t.word(0x64), 0xFF0AFF00u);
    EXPECT_EQ(t.real(0x6C), 3.5f);
    test::expect_vec_near(floats3(t, 0x30), {100.0f, 50.0f, -200.0f}, 0.0f);
    // The 20 payload bytes run from +0xA8 to +0xBB: the owner's address, the id and the three
    // phases.
    EXPECT_EQ(std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 6), (std::vector<uint32_t>{1, 0, 20, 255, 1}));
    EXPECT_EQ(read_u32(object + 0xA8), character);
    EXPECT_EQ(read_u8(object + 0xAC), 7u);
    EXPECT_EQ(read_f32(object + 0xB0), 100.0f) << "2 x 0.5 of the first range";
    EXPECT_EQ(read_f32(object + 0xB4), 70.0f);
    EXPECT_EQ(read_f32(object + 0xB8), 42.5f);

    write_f32(0x800A1870, 7.0f);
    write_f32(0x800A1874, 11.0f);
    write_f32(xd::frame_time, 1.0f);
    vec(character + 0x14, 1.0f, 2.0f, 3.0f);
    // At a step of 7 a phase starting at 100 would reach 1500 after 200 frames, so the bounds of 0
    // and 360 are checked across several wraps.
    for (int frame = 0; frame < 200; frame++) {
        ASSERT_EQ(U32(call(game::char_aura_glow_update, object)), 1u);
        const float p1 = read_f32(object + 0xB0), p3 = read_f32(object + 0xB8);
        EXPECT_GE(p1, 0.0f);
        // With a phase of 100, sin(100 radians) is about -0.506 and the size about 657, while 100
        // degrees would give about 1019. Converting the phase to radians would therefore fail
        // here.
        EXPECT_LE(p1, 360.0f);
        // The phase is in degrees but taken as radians.
        EXPECT_NEAR(read_f32(object + 0x38), std::sin(p1) * 243.0f + 780.0f, 0.5f);
        // The value is stored as a byte, so it may differ from the float by up to 1.
        EXPECT_NEAR(read_u8(object + 0x2B), std::sin(p3) * 50.0f + 200.0f, 1.0f);
        EXPECT_GE(read_u8(object + 0x2B), 150u);
        EXPECT_LE(read_u8(object + 0x2B), 250u);
    }
    test::expect_vec_near(vec(object + 0x40), {1.0f, 2.0f, 3.0f}, 0.0f);
    // Unlike the dust trail, the glow goes on when the slot's first word is 0, because the id byte
    // at +0x3B still matches.
    write_u32(character, 0);
    EXPECT_EQ(U32(call(game::char_aura_glow_update, object)), 1u) << "only a changed id ends the glow";
    write_u32(character, 2);
    write_u8(character + 0x3B, 8);
    EXPECT_EQ(U32(call(game::char_aura_glow_update, object)), 0u) << "the owner's id changed";
}

// Creates tint objects with an endless and a limited life, then follows one through its update, a
// change of owner and a message, and ends with the scripted tint that comes with a ring.
TEST_F(OwnerEffects, TintObjectsKeepTheirOwnerTinted) {
    make_character(20);
    capture_answers(game::fn::spawn_simple_object, 0, 0, {object, object + 0x100});
    call(game::char_tint_object_create, character, 10u, 20u, 30u, 40u, 5u, 0xFFFFFFFFu, 9u, 1u);
    call(game::char_tint_object_create, character, 10u, 20u, 30u, 40u, 5u, 77u, 9u, 1u);
    const auto& made = captured(game::fn::spawn_simple_object);
    EXPECT_EQ(std::vector<uint32_t>(made[0].args.begin(), made[0].args.begin() + 9),
              (std::vector<uint32_t>{300, 0xFFFFFFFF, 93, 0xFFFFFFFF, 0, 69, 12, 9, 1}))
        << "life -1: timer 300, stopped";
    EXPECT_EQ(made[1].u32("timer"), 77u);
    EXPECT_EQ(made[1].u32("flags"), 1u);
    EXPECT_EQ(read_u32(object + 0x28), character);
    // The owner's id 7 is packed with the first three tint values, 10, 20 and 30. The next word
    // holds 40 and 5 in its two top bytes.
    EXPECT_EQ(read_u32(object + 0x2C), 0x070A141Eu);
    EXPECT_EQ(read_u32(object + 0x30), 0x28050000u);

    call(game::char_tint_object_update, object);
    const auto& tint = captured(game::fn::char_tint_set).at(0);
    // The stored bytes come back in order, with a 0 put in before the last value, 5.
    EXPECT_EQ(std::vector<uint32_t>(tint.args.begin(), tint.args.begin() + 7),
              (std::vector<uint32_t>{character, 10, 20, 30, 40, 0, 5}));
    // Another id at the same address stands for a reused slot. The object must end without
    // touching the newcomer.
    write_u8(character + 0x3B, 8);
    call(game::char_tint_object_update, object);
    EXPECT_EQ(calls(game::fn::char_tint_set), 1u) << "a new character in the slot is not tinted";
    EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x0E)), -1);

    call(game::char_tint_object_message, object, block, 45u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::object_message_owner_helper)[0].args.begin(),
                                    captured(game::fn::object_message_owner_helper)[0].args.begin() + 5),
              (std::vector<uint32_t>{block, 45, object + 0x28, object + 0x2C, object}));

    capture_answers(game::fn::spawn_simple_object, 0, 0, {object});
    neighbours.clear_calls();
    call(game::script_char_ring_tint, character, 9u, 1u);
    EXPECT_EQ(order({game::fn::explosion_floor_ring.address, game::fn::spawn_simple_object.address}),
              (std::vector<vaddr>{game::fn::explosion_floor_ring.address, game::fn::spawn_simple_object.address}));
    // The top byte is 8 because the character's id was changed above. The tint values are 0, 255,
    // 0 and 255, with 4 in the byte after them.
    EXPECT_EQ(read_u32(object + 0x2C), 0x0800FF00u);
    EXPECT_EQ(read_u32(object + 0x30), 0xFF040000u);
}

// Five shots: a target hit, a blocker hit and a miss with character 9 present, then a hit and a
// miss on entity 76 without that character.
TEST_F(ShotTargets, SegmentsSwitchTargetsOffAndBlockersStopThem) {
    // One answer for each of the five shots in turn, so adding or removing a shot above the last
    // two changes which of them find the character.
    capture_answers(game::fn::char_lookup, 0, 0, {holder, holder, holder, 0, 0});
    vec(point, 1.0f, 2.0f, 3.0f);
    vec(point + 12, 5.0f, 5.0f, 5.0f);
    vec(entities + 52 * 12, 100.0f, 0.0f, 0.0f);
    write_u16(entities + 52 * 12, 100);
    touched = 12;
    EXPECT_EQ(U32(call(game::room_shot_entity_hook, point, point + 12, point + 24)), 1u);
    // Entities are tried in list order and the search stops at the first hit, so 13 and the
    // blockers are never reached.
    EXPECT_EQ(std::vector<uint32_t>(tested.begin(), tested.end()), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::entity_set_state).at(0).args.begin(),
                                    captured(game::fn::entity_set_state).at(0).args.begin() + 2),
              (std::vector<uint32_t>{12, 1}));
    EXPECT_EQ(read_u32(holder + 0x2E8), 3u);
    EXPECT_EQ(calls(game::fn::simple_object_with_payload), 1u) << "the target explodes";
    const auto segment = neighbours.calls_to(game::fn::entity_segment_test).at(0);
    EXPECT_EQ(segment.address("start"), point);
    EXPECT_EQ(segment.address("out"), point + 24);

    tested.clear();
    touched = 25;
    EXPECT_EQ(U32(call(game::entity_shot_test, point, point + 12, point + 24)), 1u);
    // The 4 targets and then the blockers 20 to 25, 4 + 6 = 10. The targets come first, so a
    // target on the segment is found before any blocker.
    EXPECT_EQ(tested.size(), 10u);
    EXPECT_EQ(calls(game::fn::simple_object_with_payload), 1u) << "a blocker ends the shot without effect";
    touched = 99;
    EXPECT_EQ(U32(call(game::entity_shot_test, point, point + 12, point + 24)), 0u);

    // Without character 9 only entity 76 counts, and the shot flies on.
    touched = 76;
    tested.clear();
    // The result is 0 even though entity 76 is hit. The hit shows only in the flag at +0x18, and
    // neither list is searched.
    EXPECT_EQ(U32(call(game::entity_shot_test, point, point + 12, point + 24)), 0u);
    EXPECT_EQ(tested, (std::vector<uint32_t>{76}));
    EXPECT_EQ(read_u32(entities + 52 * 76 + 0x18), 1u);
    touched = 99;
    write_u32(entities + 52 * 76 + 0x18, 0);
    call(game::entity_shot_test, point, point + 12, point + 24);
    EXPECT_EQ(read_u32(entities + 52 * 76 + 0x18), 0u);
}

// The entity keeps its position and height as signed halfwords, and -30 checks that the sign
// survives the change to float.
TEST_F(ShotTargets, EntityExplosionAtTheBaseAndHalfWayUp) {
    const vaddr e = entities;
    write_u16(e + 0, 100);
    write_u16(e + 2, 20);
    write_u16(e + 4, static_cast<uint16_t>(-30));
    write_u16(e + 8, 80);
    write_f32(0x800A14FC, 2.0f);
    capture(game::fn::light_flash_random, 0, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    draws->script_u32({100, 20});
    call(game::entity_explosion, e, 9u, 1u);
    const auto& marker = captured(game::fn::simple_object_with_payload).at(0);
    test::expect_vec_near(floats3(marker, 0), {100.0f, 20.0f, -30.0f}, 0.0f);
    EXPECT_EQ(marker.u32("lifetime"), 400u);
    const auto& rumble = captured(game::fn::rumble_start).at(0);
    EXPECT_EQ(rumble.word(0), 0x01000023u);
    EXPECT_EQ(rumble.word(4), 0x0001FF00u) << "strength 0, controller 0, no envelope";
    EXPECT_EQ(rumble.words({"block_size", "tag", "group"}), (std::vector<uint32_t>{0, 9, 1}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::func_15164F0C).at(0).args.begin(),
                                    captured(game::fn::func_15164F0C).at(0).args.begin() + 5),
              (std::vector<uint32_t>{0, 0, 0, 9, 1}));
    const auto& flashes = captured(game::fn::light_flash_random);
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].real(4), 20.0f);
    // Half the height above the base: 20 + 80 / 2 = 60. The bursts and rings also come in twos,
    // one for each point.
    EXPECT_EQ(flashes[1].real(4), 60.0f);
    EXPECT_EQ(calls(game::fn::burst_preset_spawn), 2u);
    ASSERT_EQ(calls(game::fn::particle_ring_spawn), 2u);
    EXPECT_EQ(game::float_bits(captured(game::fn::particle_ring_spawn)[0].f32("growth")), float_bits(2.0f));
}

// This explosion takes its places from fixed tables, not from an entity, and its tag and group are
// the constants 255 and 1.
TEST_F(ShotTargets, ScriptedExplosionThrowsFourParticles) {
    write_u32(xd::shake_viewport, 0x103);  // viewport 3, apart from the shake's kind 2
    // Each particle gets its own position and its own byte, so a mixed-up index would show. The
    // four 12-byte vectors end exactly where the byte table begins.
    for (uint32_t i = 0; i < 4; i++) {
        vec(0x800A14A8 + 12 * i, 10.0f * i, 0.0f, 0.0f);
        write_u8(0x800A14D8 + i, static_cast<uint8_t>(50 + i));
    }
    capture(game::fn::dir_from_angles, 0, 0);
    call(game::scripted_explosion);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::func_15164F0C).at(0).args.begin(),
                                    captured(game::fn::func_15164F0C).at(0).args.begin() + 5),
              (std::vector<uint32_t>{2, 3, 0, 255, 1}));
    EXPECT_EQ(captured(game::fn::simple_object_with_payload).at(0).address("position"), 0x800A149Cu);
    EXPECT_EQ(captured(game::fn::burst_preset_spawn).at(0).address("position"), 0x800A1490u);
    EXPECT_EQ(game::float_bits(captured(game::fn::particle_ring_spawn).at(0).f32("growth")), xd::ring_curve_bits);
    const auto& particles = captured(game::fn::particle_spawn);
    ASSERT_EQ(particles.size(), 4u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(particles[i].real(0x28), 10.0f * i);
        EXPECT_EQ(particles[i].half(0x56), 50u + i);
        EXPECT_EQ(particles[i].real(0x00), 9.0f);
        EXPECT_EQ(particles[i].word(0x60), 0xFF0D000Cu);
        EXPECT_EQ(particles[i].half(0x72), 25u);
        EXPECT_EQ(particles[i].words({"light_sets", "light_word", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 255, 0, 255, 1}));
        const auto& dir = captured(game::fn::dir_from_angles).at(i);
        // The angles are drawn at random and not scripted here, so only their ranges are checked:
        // yaw 45 to 70 and pitch -25 to -10. Pitch has to be read as a signed byte.
        EXPECT_GE(dir.u32("yaw"), 45u);
        EXPECT_LE(dir.u32("yaw"), 70u);
        EXPECT_LE(static_cast<int8_t>(dir.u32("pitch")), -10);
        EXPECT_GE(static_cast<int8_t>(dir.u32("pitch")), -25);
        // The direction is written straight into the particle's source record at +0x34, so the
        // angles must be worked out before the particle is spawned.
        EXPECT_EQ(dir.address("out"), particles[i].address("source") + 0x34);
    }
}

// One object is taken through its modes in order: a spring, a drop, a bouncing swing and rest.
// Each stage starts from the state left by the one before, so the stages cannot be reordered
// freely.
TEST_F(ShotTargets, SwingingSceneryByMode) {
    const vaddr o = object;
    write_f32(0x800A14E4, 0.5f);
    write_f32(o + 0x7C, 0.75f);  // damping and gain apart, so a swap shows
    write_f32(o + 0x80, 0.25f);
    // Mode 0, not following the player: a spring toward -40.
    call(game::dbobj_angle_spring_update, o);
    EXPECT_EQ(read_f32(o + 0x84), -7.5f) << "(0 - 40 x 0.25) x 0.75";
    EXPECT_EQ(read_f32(o + 0x00), 0.0f);
    call(game::dbobj_angle_spring_update, o);
    // The distance left is taken from -7.5, giving -32.5, and not from the wrapped 352.5, which
    // would drive the spring the long way round.
    EXPECT_EQ(read_f32(o + 0x84), -11.71875f) << "(-7.5 - 32.5 x 0.25) x 0.75";
    EXPECT_EQ(read_f32(o + 0x00), 352.5f) << "brought into [0, 360)";
    // Close enough: at rest on the target.
    write_f32(o + 0x00, -39.9f);
    write_f32(o + 0x84, 0.0f);
    call(game::dbobj_angle_spring_update, o);
    // The angle snaps to the target itself and is left at -40, without being brought into [0,
    // 360).
    EXPECT_EQ(read_f32(o + 0x00), -40.0f);
    EXPECT_EQ(read_f32(o + 0x84), 0.0f);

    // Following the player, who is beyond 740 units, and the player event drops it.
    const vaddr player = 0x800CC2D0, state = 0x80420000;
    write_u8(o + 0x4F, 4);
    write_f32(0x800A14E0, 0.1f);
    write_f32(0x800A14DC, 3.0f);
    vec(player + 0x14, 5000.0f, 0.0f, 0.0f);
    write_u32(player + 0x31C, state);
    write_u8(state + 0x57, 0);
    write_f32(o + 0x00, 34.0f);
    write_f32(o + 0x84, 0.0f);
    // The target is 0.1 x the distance - 40, with the distance capped at 740, so 5000 units still
    // give 34. Starting at 34 means the spring has nothing to do.
    call(game::dbobj_angle_spring_update, o);
    EXPECT_EQ(read_f32(o + 0x00), 34.0f) << "740 units: target 34";
    // Nearer, the whole distance in three dimensions, through vec3_length
    // (the distance is capped at 740, so the length itself is tested): 70
    // units give a target of -33, the spring's first step -33 x 0.25 x 0.75.
    write_u16(o + 0x10, 10);
    write_u16(o + 0x12, 20);
    write_u16(o + 0x14, 30);
    // The offsets from the object are 20, 30 and 60, whose length is the square root of 400 + 900
    // + 3600, or 70. Leaving out any axis would give another length.
    vec(player + 0x14, 30.0f, 50.0f, 90.0f);
    write_f32(o + 0x00, 0.0f);
    std::vector<game::Vec3> measured;
    // Records the vector and then runs the real routine, so the spring still gets a true length.
    // The fake holds a reference to measured and stays in place for later updates, so measured has
    // to live until the test ends.
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* r, recomp_context* c) {
        measured.push_back(game::read_vec3(r, neighbours.last(game::fn::vec3_length).address("v")));
        game::vec3_length(r, c);
    });
    call(game::dbobj_angle_spring_update, o);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].x, 20.0f);
    EXPECT_EQ(measured[0].y, 30.0f);
    EXPECT_EQ(measured[0].z, 60.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x84), -6.1875f);
    write_u16(o + 0x10, 0);
    write_u16(o + 0x12, 0);
    write_u16(o + 0x14, 0);
    vec(player + 0x14, 5000.0f, 0.0f, 0.0f);
    write_u8(state + 0x57, 1);
    // A nonzero value, so that the clearing done by the drop can be seen.
    write_u32(o + 0x3C, 0x1234);
    write_f32(o + 0x84, 0.0f);
    call(game::dbobj_angle_spring_update, o);
    // The mode is the low two bits of this byte, so the other bits are masked off before
    // comparing.
    EXPECT_EQ(read_u8(o + 0x73) & 3, 2u);
    EXPECT_EQ(read_u32(o + 0x3C), 0u);
    EXPECT_EQ(read_f32(o + 0x7C), 0.5f);
    EXPECT_EQ(read_f32(o + 0x80), 3.0f);

    // Mode 2: the swing step; an unchanged angle comes to rest at 0 for good.
    write_f32(o + 0x00, 12.0f);
    neighbours.fake(game::fn::swing_bounce_update_x, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::swing_bounce_update_x);
        game::write_f32(r, received.address("object"), game::read_f32(r, received.address("object")) * 0.5f);
    });
    call(game::dbobj_angle_spring_update, o);
    EXPECT_EQ(read_f32(o + 0x00), 6.0f);
    EXPECT_EQ(read_u8(o + 0x73) & 3, 2u);
    // The plain fake leaves the angle alone, so the update finds 6 before and after the step. It
    // takes that as the end of the swing, sets the angle to 0 and goes to mode 3.
    neighbours.fake(game::fn::swing_bounce_update_x);
    call(game::dbobj_angle_spring_update, o);
    EXPECT_EQ(read_u8(o + 0x73) & 3, 3u);
    EXPECT_EQ(read_f32(o + 0x00), 0.0f);
    write_f32(o + 0x00, 5.0f);
    call(game::dbobj_angle_spring_update, o);
    EXPECT_EQ(read_f32(o + 0x00), 5.0f) << "mode 3: nothing";
}

} // namespace
