// The parts a breaking character falls into, staying on joint 12 or flying
// off, and the generic body piece with its extra pieces.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "emitter_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/decompose.h"
#include "game/effects/break_pieces.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace dd = game::debris_class_data;
namespace pt = game::particle_template;
namespace pr = game::particle_ranges;

// Calls the routines that break a character apart and checks the template of each part they spawn.
// The neighbouring routines are faked with answers that can be recognised later, so a finished
// template shows which input a field came from. A test plants the game-data tables, scripts the
// random draws in the order the routine takes them, makes the call, and then sorts the recorded
// spawns by the routine that made them. Records pile up across calls within one test, so a loop
// over cases clears the ones it counts.
class BreakPieces : public test::EmitterFixture {
protected:
    // SetUp writes coordinates at point. Nothing is written at contact, since the tests follow it
    // only as an address handed on to the spawns and effects.
    static constexpr vaddr point = 0x80640000, contact = 0x80640100;
    static constexpr vaddr snapshots = 0x80680000;  // a copy of each template as it was spawned
    static constexpr vaddr particles = 0x806A0000;  // what the faked spawns answer

    // One recorded spawn. The first of the words is the address of the caller's template, so
    // comparisons of the other arguments start at index 1. The particle stays 0 when the spawn was
    // refused.
    struct Spawn {
        bool simple;
        vaddr t;                      // the snapshot
        std::vector<uint32_t> words;  // as the spawn's declaration takes them
        vaddr particle;
    };

    void SetUp() override {
        EmitterFixture::SetUp();
        // One fake serves both spawn routines. It captures the address by value, because that
        // address is the only thing that tells a simple spawn from a full one once the fake runs.
        for (vaddr a : {game::fn::particle_spawn.address, game::fn::particle_spawn_simple.address}) {
            neighbours.fake(a, [this, a](uint8_t*, recomp_context* c) {
                const test::NeighbourCall& call = neighbours.calls().back();
                // The snapshot's place comes from the number of spawns so far, taken before this
                // one is pushed: the first lands at 0x80680000, the second at 0x80680080. A
                // template must fit in 0x80 bytes, or the next snapshot would overwrite its end.
                Spawn s{a == game::fn::particle_spawn_simple.address, snapshots + 0x80 * uint32_t(spawns.size()),
                        test::declared_words(call, game::declared_routine(a)->words), 0};
                // The bytes are copied during the call, so a routine that fills the same template
                // again for its next part cannot alter what an earlier record shows.
                for (uint32_t i = 0; i < pt::size; i++) write_u8(s.t + i, read_u8(s.words[0] + i));
                // Refusal touches simple spawns alone. The routine then gets 0 as its answer, yet
                // the attempt is still recorded below and counts in staying().
                if (!(s.simple && refuse_staying)) s.particle = particles + 0x200 * uint32_t(spawns.size());
                // r2 is the MIPS return register, so this is the particle address the routine
                // under test sees as the spawn's result.
                c->r2 = game::reg_of(s.particle);
                spawns.push_back(s);
            });
        }
        neighbours.fake_all(game::fn::particle_burst_wrap, game::fn::effect_template_random);
        // Keeps the descriptor of the latest burst as plain words. Clearing first matters, because
        // a second burst would otherwise be appended and the comparison with one expected list
        // would fail.
        neighbours.fake(game::fn::particle_burst_from_ranges, [this](uint8_t*, recomp_context*) {
            ranges.clear();
            const vaddr d = neighbours.calls_to(game::fn::particle_burst_from_ranges).back().address("ranges");
            for (uint32_t i = 0; i < pr::size / 4; i++) ranges.push_back(read_u32(d + 4 * i));
        });
        // Parts land where their offset says: the joint is a translation by 0.
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t*, recomp_context*) {
            // The world point equals the offset, so a part's position can be compared directly
            // with the entry planted for it: part 1 with offset (1, 1, 2) must spawn at (1, 1, 2).
            const auto call = neighbours.calls_to(game::fn::joint_point_to_world).back();
            write_point(call.address("out"), point_at(call.address("offset")));
        });
        // The direction carries its own angles and length, to be read back.
        neighbours.fake(game::fn::dir_from_angles, [this](uint8_t*, recomp_context*) {
            // The pitch passes through int8_t so that its low byte reads as signed: 0xAD comes
            // back as -83. A velocity of (255, -83, 5) therefore means yaw 255, pitch -83 and
            // speed 5.
            const auto call = neighbours.calls_to(game::fn::dir_from_angles).back();
            write_point(call.address("out"),
                        {float(call.u32("yaw")), float(int8_t(call.u32("pitch"))), call.f32("length")});
        });
        // Answers the angles 10, 20 and 30 whatever the matrix holds, and notes the matrix
        // address, so a test can check separately which joint was taken and where the angles went.
        neighbours.fake(game::fn::mtx_decompose_fixed, [this](uint8_t*, recomp_context*) {
            const auto call = neighbours.calls_to(game::fn::mtx_decompose_fixed).back();
            decomposed = call.address("m");
            const vaddr angles[] = {call.address("angle_x"), call.address("angle_y"), call.address("angle_z")};
            for (uint32_t i = 0; i < 3; i++) write_f32(angles[i], 10.0f * (i + 1));
        });
        // Finds an attachment for one chosen kind and answers 0 for the others. With
        // attachment_kind empty the character carries none at all.
        neighbours.fake(game::fn::char_find_attachment, [this](uint8_t*, recomp_context* c) {
            const uint32_t kind = neighbours.calls_to(game::fn::char_find_attachment).back().u32("set");
            c->r2 = attachment_kind && kind == *attachment_kind ? 0x80650000 : 0;
        });
        // The two scales differ, so a width of 1.5 can come from their mean but not from either of
        // them alone.
        game::store(rdram, character, cr::scale_x, 1.0f);
        game::store(rdram, character, cr::scale_y, 2.0f);
        write_point(point, {5, 6, 7});
    }

    // A member's tables of `entries` parts: sprites 0x100 + i staying and
    // 0x200 + i flying, in the low halves of words whose high halves must be
    // dropped; offsets (i, 1, 2); the variant picked by a draw of 7 keeps
    // part 0 on the body, every other variant keeps all parts.
    void plant_member(vaddr masks, uint32_t variants, vaddr staying, vaddr flying, vaddr offsets,
                      uint32_t entries = 4) {
        // A draw of 7 picks entry 1 of 6, 1 of 3 or 3 of 4, whose mask has bit 0 alone. A draw of
        // 0 picks entry 0 with mask 0xF, where four parts stay.
        for (uint32_t v = 0; v < variants; v++) write_u8(masks + v, v == 7 % variants ? 0x1 : 0xF);
        for (uint32_t i = 0; i < entries; i++) {
            write_u32(staying + 4 * i, 0xABCD0100 + i);
            write_u32(flying + 4 * i, 0xABCD0200 + i);
            write_point(offsets + 12 * i, {float(i), 1, 2});
        }
    }
    // Fills the range with 1, 2, 3 and so on, the last address included, so a number in a result
    // tells which word it was read from: from 0x800A4970, the word at 0x800A4978 holds 3.
    void plant_floats(vaddr from, vaddr to) {
        for (vaddr a = from; a <= to; a += 4) write_f32(a, float(a - from) / 4 + 1);
    }

    // Parts made by the full spawn, in spawn order. The records are copied out, so the result
    // outlives a later clearing of spawns.
    std::vector<Spawn> flying() const {
        std::vector<Spawn> v;
        for (const Spawn& s : spawns) {
            if (!s.simple) v.push_back(s);
        }
        return v;
    }
    // Parts made by the simple spawn, refused ones included. The generic piece's extras also come
    // through this spawn, so that test reads spawns directly instead.
    std::vector<Spawn> staying() const {
        std::vector<Spawn> v;
        for (const Spawn& s : spawns) {
            if (s.simple) v.push_back(s);
        }
        return v;
    }
    // Reads from the snapshot rather than from the caller's template, which may hold another part
    // by now.
    template <typename T>
    T field(const Spawn& s, game::RecordField<T> f) { return game::load(rdram, s.t, f); }
    // For single components of a point, which have no typed field: scale + 4 is the y scale, spin
    // + 8 the spin about z.
    float at_offset(const Spawn& s, uint32_t offset) { return read_f32(s.t + offset); }

    std::vector<Spawn> spawns;
    std::vector<uint32_t> ranges;  // the last burst descriptor, as words
    bool refuse_staying = false;
    // Address of the matrix most recently decomposed, or 0 while none has been.
    vaddr decomposed = 0;
    std::optional<uint32_t> attachment_kind;
};

// Follows one call through both kinds of part. The template fields, the spawn arguments, the order
// of the draws and the single burst are all checked, so a change in any of them shows here first.
TEST_F(BreakPieces, FourPartsStayOrFly) {
    plant_member(0x800A4278, 6, 0x800A4280, 0x800A4290, 0x800A42A0);
    write_u8(0x800A4278 + 1, 0x5);  // parts 0 and 2 stay, 1 and 3 fly
    plant_floats(0x800A4970, 0x800A4984);
    write_f32(0x800A4970, 0.625f);  // the flying parts' rebound, apart from the staying parts' 1.0
    // The script covers the variant and the first flying part. The yaw keeps the low byte of its
    // draw, so 0x1FF gives 255.
    draws().script_u32({1, 0x1FF, 36, 70});       // variant 1; part 1: yaw 255, pitch -83, life 130
    draws().script_unit({0.5f, 0.25f, 0.75f, 0.5f});
    call(game::break_pieces_four, character, point, contact, 21u, 1u);

    const auto stay = staying();
    ASSERT_EQ(stay.size(), 2u);
    const uint16_t staying_sprites[] = {0x100, 0x102};
    for (size_t i = 0; i < stay.size(); i++) {
        const Spawn& s = stay[i];
        EXPECT_EQ(field(s, pt::sprite), staying_sprites[i]);
        EXPECT_EQ(field(s, pt::flags), 0x00101900u);
        EXPECT_EQ(field(s, pt::life), 100);
        EXPECT_EQ(field(s, pt::variant), 5u);
        EXPECT_EQ(field(s, pt::matrix), 5u);
        EXPECT_EQ(field(s, pt::motion), 0u);
        EXPECT_EQ(field(s, pt::width), 1.5f);
        EXPECT_EQ(field(s, pt::rebound), 1.0f);
        EXPECT_EQ(field(s, pt::owner), character);
        EXPECT_EQ(field(s, pt::owner_id), character_id);
        EXPECT_EQ(at_offset(s, pt::angles), 0.0f);
        // The third word after the template is 1 here, where spawns without a payload pass 0. A
        // staying part needs that payload to hold its joint number. The tag and group after it are
        // left out of this comparison.
        EXPECT_EQ(std::vector<uint32_t>(s.words.begin() + 1, s.words.begin() + 4), (std::vector<uint32_t>{3, 255, 1}));
        // The routine writes this byte into the particle the spawn returned, so it can do so only
        // after the spawn and only when the answer was not 0.
        EXPECT_EQ(read_u8(s.particle + game::particle::payload), 12u);  // the joint it rides
    }

    const auto fly = flying();
    ASSERT_EQ(fly.size(), 2u);
    const Spawn& f = fly[0];
    EXPECT_EQ(field(f, pt::sprite), 0x201);
    EXPECT_EQ(point_at(f.t + pt::position), (test::Point{1, 1, 2}));
    // The speed is a base of 3 plus half of the range 4, which makes 5, and the faked direction
    // hands it back as z.
    EXPECT_EQ(point_at(f.t + pt::velocity), (test::Point{255, -83, 3.0f + 0.5f * 4}));
    // The draws 0.25 and 0.75 differ so that swapped axes would show: 5 + 1.5 is 6.5 about x, 5 +
    // 4.5 is 9.5 about z, and y gets no spin.
    EXPECT_EQ(point_at(f.t + pt::spin), (test::Point{5 + 0.25f * 6, 0, 5 + 0.75f * 6}));
    EXPECT_EQ(field(f, pt::gravity), 2 + 0.5f * 3);
    EXPECT_EQ(field(f, pt::life), 60 + 70);
    // The flying part starts with the angles decomposed from the joint, while a staying part keeps
    // 0 because it turns with the joint matrix.
    EXPECT_EQ(point_at(f.t + pt::angles), (test::Point{10, 20, 30}));
    EXPECT_EQ(point_at(f.t + pt::scale), (test::Point{1, 0, 1}));
    EXPECT_EQ(field(f, pt::rebound), 0.625f);
    EXPECT_EQ(field(f, pt::flags), 0x001039E9u);
    EXPECT_EQ(field(f, pt::motion), 13u);
    EXPECT_EQ(field(f, pt::landing), 9u);
    EXPECT_EQ(field(f, pt::matrix), 2u);
    EXPECT_EQ(field(f, pt::variant), 0u);
    EXPECT_EQ(field(f, pt::fade_factor), 21);
    EXPECT_EQ(f.words[3], contact);
    EXPECT_EQ(std::vector<uint32_t>(f.words.begin() + 4, f.words.end()), (std::vector<uint32_t>{0, 21, 1}));
    EXPECT_EQ(field(fly[1], pt::sprite), 0x203);
    // Joint matrices are 64 bytes each, so joint 12 begins 768 bytes into the array.
    EXPECT_EQ(decomposed, joints + 12 * 64);
    // One draw picks the variant, and then each flying part takes seven: two integers, four unit
    // floats, one integer. Staying parts draw nothing. The order is part of the result, since a
    // reordered draw would hand its value to another field.
    EXPECT_EQ(draws().order(), "U" "UURRRRU" "UURRRRU");
    const auto burst = neighbours.calls_to(game::fn::particle_burst_from_ranges);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0].address("ids"), 0x800A4268u);
}

TEST_F(BreakPieces, WhatAPoseAndTheParticleLimitLeave) {
    plant_member(0x800A4278, 6, 0x800A4280, 0x800A4290, 0x800A42A0);
    // Without joint matrices only the staying parts come.
    game::store(rdram, character, cr::joints, 0u);
    // Variant 0 has mask 0xF, so the four parts stay and four simple spawns are expected.
    draws().script_u32({0});  // all stay
    call(game::break_pieces_four, character, point, contact, 21u, 1u);
    EXPECT_EQ(staying().size(), 4u);
    EXPECT_EQ(flying().size(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::particle_burst_from_ranges), 0u);
    EXPECT_EQ(neighbours.count(game::fn::mtx_decompose_fixed), 0u);

    // A refused staying part is skipped and the others still come.
    spawns.clear();
    game::store(rdram, character, cr::joints, joints);
    refuse_staying = true;
    draws().script_u32({7});  // part 0 stays, 1..3 fly
    call(game::break_pieces_four, character, point, contact, 21u, 1u);
    // The refused attempt is what is counted here. Its particle is 0, so the routine has to pass
    // over the payload write for it and go on to parts 1 to 3.
    EXPECT_EQ(staying().size(), 1u);
    EXPECT_EQ(flying().size(), 3u);
}

// Runs the sibling routines through one body of checks, because they differ in their tables,
// number of parts, lifetime, y scale and accompanying burst, but share the way a mask sorts parts
// into staying and flying.
TEST_F(BreakPieces, FamilyMembers) {
    struct Case {
        const char* name;
        std::function<void()> run;
        vaddr masks, staying, flying, offsets;
        // first is the table index where the chosen set begins. It is 0 except for set 1 of the
        // two-set routine, whose parts are entries 2 and 3.
        uint32_t variants, parts, first;
        int16_t staying_life;
        // The y scale expected on the flying parts.
        float mark;
        uint32_t opening;  // the call before the variant draw or after the joint check
    };
    const Case cases[] = {
        {"three", [&] { call(game::break_pieces_three, character, point, contact, 21u, 1u); },
         0x800A4218, 0x800A421C, 0x800A4228, 0x800A4234, 3, 3, 0, 400, 0.0f,
          game::fn::particle_burst_from_ranges.address},
        {"two sets, set 1", [&] { call(game::break_pieces_two_sets, character, point, 1u, contact, 21u, 1u); },
         0x800A42D0, 0x800A42D4, 0x800A42E4, 0x800A42F4, 3, 2, 2, 100, 0.0f,
          game::fn::particle_burst_from_ranges.address},
        {"two", [&] { call(game::break_pieces_two, character, point, contact, 21u, 1u); },
         0x800A4324, 0x800A4328, 0x800A4330, 0x800A4338, 3, 2, 0, 100, 2.0f, game::fn::particle_burst_wrap.address},
        {"scaled", [&] { call(game::break_pieces_scaled, character, point, game::float_bits(1.0f), contact, 21u, 1u); },
         0x800A41C4, 0x800A41C8, 0x800A41D8, 0x800A41E8, 4, 4, 0, 100, 1.0f, game::fn::effect_template_random.address},
        {"four with the extra piece off", [&] {
             call(game::break_pieces_four_extra, character, point, 0u, contact, 21u, 1u);
         },
         0x800A4160, 0x800A4168, 0x800A4178, 0x800A4188, 6, 4, 0, 100, 0.0f,
          game::fn::particle_burst_from_ranges.address},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawns.clear();
        neighbours.clear_calls();
        // The tables must reach past the skipped set: for set 1 that is 2 + 2 entries, giving the
        // sprites 0x102 and 0x103 for its staying parts.
        plant_member(c.masks, c.variants, c.staying, c.flying, c.offsets, c.first + c.parts);
        if (c.first != 0) {  // set 1 reads the second pair of entries
            // Overwriting set 0 makes a read from the wrong set show up as sprite 0x0F0F. The
            // offsets are left alone, because their x already tells the entries apart.
            for (uint32_t i = 0; i < 2; i++) {
                write_u32(c.staying + 4 * i, 0x0F0F0F0F);
                write_u32(c.flying + 4 * i, 0x0F0F0F0F);
            }
        }
        // Part 0 of the set stays and the rest fly. The mask bits count from the start of the set,
        // so in set 1 bit 0 stands for entry 2.
        draws().script_u32({7});
        c.run();
        const auto stay = staying(), fly = flying();
        ASSERT_EQ(stay.size(), 1u);
        ASSERT_EQ(fly.size(), c.parts - 1);
        EXPECT_EQ(field(stay[0], pt::sprite), 0x100 + c.first);
        EXPECT_EQ(field(stay[0], pt::life), c.staying_life);
        for (uint32_t i = 0; i < fly.size(); i++) {
            // The first flyer is the set's second part: 0x201 normally, 0x203 for set 1, with x
            // offsets of 1 and 3 to match.
            EXPECT_EQ(field(fly[i], pt::sprite), 0x201 + c.first + i);
            EXPECT_EQ(read_f32(fly[i].t + pt::position), float(c.first + 1 + i));
            EXPECT_EQ(read_f32(fly[i].t + pt::scale + 4), c.mark);
        }
        ASSERT_GE(neighbours.calls().size(), 1u);
        EXPECT_GE(neighbours.count(c.opening), 1u);
        if (c.opening == game::fn::particle_burst_wrap.address) {
            // Its burst comes before anything else is drawn or made.
            EXPECT_EQ(neighbours.calls()[0].vram, game::fn::particle_burst_wrap.address);
            EXPECT_EQ(neighbours.count(game::fn::particle_burst_from_ranges), 0u);
        }
        // Shows that the routine did take the scripted variant draw. Without this, a routine that
        // ignored the draw could leave it behind for the next case.
        EXPECT_EQ(draws().unused(), 0u);
    }
}

// With the extra argument set to 1 a fifth piece flies off, built from its own offset and its own
// constants. Choosing a variant in which the four ordinary parts stay leaves it as the only full
// spawn.
TEST_F(BreakPieces, TheExtraPieceOfClassThree) {
    plant_member(0x800A4160, 6, 0x800A4168, 0x800A4178, 0x800A4188);
    plant_floats(0x800A48C4, 0x800A48F4);
    write_point(0x800A41B8, {40, 41, 42});
    draws().script_u32({2, 0x3F0, 0x1F, 60});  // all stay; yaw 0xF0, pitch 15 - 60, life 100 + 60
    draws().script_unit({0.5f, 0.5f, 0.5f, 0.5f});
    call(game::break_pieces_four_extra, character, point, 1u, contact, 21u, 1u);
    EXPECT_EQ(staying().size(), 4u);
    const auto fly = flying();
    ASSERT_EQ(fly.size(), 1u);
    const Spawn& x = fly[0];
    // Gives the number that plant_floats left at an address, so the expectations below name
    // constants by place: 0x800A48DC is 24 bytes in and holds 7.
    auto k = [](vaddr a) { return float(a - 0x800A48C4) / 4 + 1; };
    EXPECT_EQ(field(x, pt::sprite), 72);
    EXPECT_EQ(field(x, pt::landing), 11u);
    EXPECT_EQ(field(x, pt::rebound), k(0x800A48DC));
    EXPECT_EQ(point_at(x.t + pt::scale), (test::Point{1, 1, 1}));
    EXPECT_EQ(point_at(x.t + pt::position), (test::Point{40, 41, 42}));
    // In this data the range lies one word before its base: 9 + 0.5 * 8 gives a speed of 13. Spin
    // and gravity below follow the same layout and come to 16 and 19.
    EXPECT_EQ(point_at(x.t + pt::velocity), (test::Point{0xF0, -45, k(0x800A48E4) + 0.5f * k(0x800A48E0)}));
    EXPECT_EQ(read_f32(x.t + pt::spin), k(0x800A48EC) + 0.5f * k(0x800A48E8));
    EXPECT_EQ(field(x, pt::gravity), k(0x800A48F4) + 0.5f * k(0x800A48F0));
    EXPECT_EQ(field(x, pt::life), 160);
}

TEST_F(BreakPieces, ScaledPartsAndTheirTemplatedEffects) {
    plant_member(0x800A41C4, 4, 0x800A41C8, 0x800A41D8, 0x800A41E8);
    write_f32(0x800A4904, 3.0f);
    write_f32(0x800A4900, 4.0f);
    std::vector<float> sizes;
    // The same draws are replayed at both scales. The effect checks inside the loop expect equal
    // values each time, so the scale argument must reach the width of the parts and leave these
    // effect values alone.
    for (float scale : {1.0f, 0.6f}) {
        spawns.clear();
        neighbours.clear_calls();
        draws().script_u32({0, 2});  // all stay; 5 + 2 effects
        draws().script_u32({0x105, 72, 66 + 10, 45 + 20});
        draws().script_unit({0.5f, 0.25f, 0.5f});
        call(game::break_pieces_scaled, character, point, game::float_bits(scale), contact, 21u, 1u);
        sizes.push_back(field(staying().at(0), pt::width));
        const auto effects = neighbours.calls_to(game::fn::effect_template_random);
        ASSERT_EQ(effects.size(), 7u);
        // The scripted values end with the first effect, so its arguments are the ones compared.
        // The acceleration is 3 + 0.25 * 4, which is 4.
        const auto& e = effects[0];
        EXPECT_EQ(e.address("position"), point);
        EXPECT_EQ(game::float_bits(e.f32("acceleration")), game::float_bits(3.0f + 0.25f * 4.0f));
        EXPECT_EQ(game::float_bits(e.f32("tail")), 0x3F736BE3u);
        EXPECT_EQ((std::vector<uint32_t>{e.u32("alpha"), e.u32("lifetime"), game::float_bits(e.f32("size")), e.u32("flag"),
                                         e.address("floor"), e.u32("tag"), e.u32("group")}),
                  (std::vector<uint32_t>{200, 64, game::float_bits(60.0f), 0, contact, 21, 1}));
    }
    EXPECT_EQ(sizes[0], 1.5f);
    // The scale argument multiplies the character's own mean scale: 1.5 * 0.6 is 0.9.
    EXPECT_EQ(sizes[1], 1.5f * 0.6f);
}

// Checks which extra pieces follow the body piece. Classes 5 and 6 add a piece for each mask that
// shares no bit with the character's part flags, while class 4 adds one for an attachment that is
// found. The two conditions run in opposite directions.
TEST_F(BreakPieces, GenericBodyPieceAndExtras) {
    constexpr vaddr mask5 = 0x800A4130, mask6 = 0x800A4150;
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(0x800A4118 + 4 * i, 30 + i);     // attachment kinds
        write_u32(0x800A4124 + 4 * i, 0x300 + i);  // their sprites
    }
    for (uint32_t i = 0; i < 4; i++) {
        write_u32(mask5 + 4 * i, 1u << i);
        write_u32(0x800A4140 + 4 * i, 0x500 + i);
    }
    for (uint32_t i = 0; i < 2; i++) {
        write_u32(mask6 + 4 * i, 0x10u << i);
        write_u32(0x800A4158 + 4 * i, 0x600 + i);
    }
    // The size factor for class 15, which turns the usual width of 1.5 into 0.75.
    write_f32(0x800A4848, 0.5f);
    for (uint8_t c = 0; c < 20; c++) {
        game::store(rdram, dd::info_of(c), dd::info_body_sprite, int16_t(0x40 + c));
        game::store(rdram, dd::info_of(c), dd::info_mode, uint8_t{0});
    }
    // Mode 2 gives the body piece a y scale of 2. The other classes keep mode 0 and a y scale of
    // 0.
    game::store(rdram, dd::info_of(6), dd::info_mode, uint8_t{2});
    struct Case {
        const char* name;
        uint8_t c;
        uint32_t items;
        std::optional<uint32_t> attachment;
        // Sprites of the extras in table order. With flags 0x5, the masks 1 and 4 are matched, so
        // entries 1 and 3 remain and give 0x501 and 0x503.
        std::vector<uint16_t> extras;
        float size, mark;
    } cases[] = {
        {"class 5 lacking every mask", 5, 0, {}, {0x500, 0x501, 0x502, 0x503}, 1.5f, 0.0f},
        {"class 5 sharing a bit with each", 5, 0xF, {}, {}, 1.5f, 0.0f},
        {"class 5 sharing with two", 5, 0x5, {}, {0x501, 0x503}, 1.5f, 0.0f},
        {"class 6", 6, 0x10, {}, {0x601}, 1.5f, 2.0f},
        {"class 4, second kind only", 4, 0, 31, {0x301}, 1.5f, 0.0f},
        {"class 4, none", 4, 0, {}, {}, 1.5f, 0.0f},
        {"class 15", 15, 0, {}, {}, 0.75f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawns.clear();
        game::store(rdram, character, cr::part_flags, c.items);
        attachment_kind = c.attachment;
        draws().script_u32({50, 0x1FF, 20});  // life 300; yaw 255, pitch -63
        draws().script_unit({0.5f, 0.5f, 0.0f, 0.0f});
        call(game::break_pieces_generic, character, point, uint32_t{c.c}, contact, 21u, 1u);
        // The body comes first and the extras after it, an order the indexing below relies on.
        ASSERT_EQ(spawns.size(), 1 + c.extras.size());
        const Spawn& body = spawns[0];
        EXPECT_FALSE(body.simple);
        EXPECT_EQ(std::vector<uint32_t>(body.words.begin() + 1, body.words.end()),
                  (std::vector<uint32_t>{3, 255, contact, 0, 21, 1}))
            << "three light sets, the contact, no payload, the call's tag and group";
        EXPECT_EQ(field(body, pt::sprite), 0x40 + c.c);
        EXPECT_EQ(field(body, pt::radius), 20.0f);
        EXPECT_EQ(field(body, pt::width), c.size);
        EXPECT_EQ(read_f32(body.t + pt::scale + 4), c.mark);
        EXPECT_EQ(field(body, pt::flags), 0x39E9u);
        EXPECT_EQ(field(body, pt::landing), 8u);
        EXPECT_EQ(field(body, pt::life), 300);
        // The body piece starts at the given point itself, not at an offset from a joint, though
        // its angles still come from a decomposed matrix.
        EXPECT_EQ(point_at(body.t + pt::position), (test::Point{5, 6, 7}));
        EXPECT_EQ(point_at(body.t + pt::velocity), (test::Point{255, -63, 9.0f + 0.5f * 8}));
        EXPECT_EQ(point_at(body.t + pt::angles), (test::Point{10, 20, 30}));
        for (size_t i = 0; i < c.extras.size(); i++) {
            const Spawn& e = spawns[1 + i];
            EXPECT_TRUE(e.simple);
            EXPECT_EQ(std::vector<uint32_t>(e.words.begin() + 1, e.words.end()), (std::vector<uint32_t>{3, 255, 0, 21, 1})) << "no payload; the call's tag and group";
            EXPECT_EQ(field(e, pt::sprite), c.extras[i]);
            // The extras carry the same life as the body.
            EXPECT_EQ(field(e, pt::life), 300);
        }
    }
}

// The body piece's fall and spins from its game-data floats, each base,
// range and factor apart, and its rebound; the draws come in the order
// life, fall, yaw, pitch, speed, spin about x, spin about z.
TEST_F(BreakPieces, GenericBodyPieceFallsAndSpinsByItsData) {
    const std::pair<vaddr, float> floats[] = {
        {0x800A4844, 0.35f},  {0x800A484C, 37.0f}, {0x800A4850, -0.0137f}, {0x800A4854, 11.5f},
        {0x800A4858, -3.25f}, {0x800A485C, 0.731f}, {0x800A4860, 7.75f},   {0x800A4864, 2.5f},
        {0x800A4868, 1.37f},
    };
    for (auto [at, value] : floats) write_f32(at, value);
    draws().script_u32({50, 0x1FF, 20});
    draws().script_unit({0.61f, 0.5f, 0.29f, 0.83f});
    call(game::break_pieces_generic, character, point, 0u, contact, 21u, 1u);
    EXPECT_EQ(draws().order(), "URUURRR");
    ASSERT_EQ(spawns.size(), 1u);
    const Spawn& body = spawns[0];
    // The drawn value is scaled and shifted before the factor applies: 0.61 * 292 + 37 is 215.12,
    // and times -0.0137 that is about -2.95.
    const float fall = (0.61f * 292.0f + 37.0f) * -0.0137f;
    const float spin_x = (0.29f * 11.5f + -3.25f) * 0.731f, spin_z = (0.83f * 7.75f + 2.5f) * 1.37f;
    // Guards the chosen numbers rather than the routine: if a wrong grouping, or a swapped base
    // and range, gave the same float, the comparisons below would prove nothing.
    ASSERT_NE(fall, 0.61f * (292.0f + 37.0f) * -0.0137f);
    ASSERT_NE(spin_x, (0.29f * -3.25f + 11.5f) * 0.731f);
    // Compared bit for bit, so the routine must round as the expression above does. Regrouping the
    // arithmetic can change the last bit.
    EXPECT_EQ(game::float_bits(field(body, pt::gravity)), game::float_bits(fall));
    EXPECT_EQ(game::float_bits(at_offset(body, pt::spin)), game::float_bits(spin_x));
    EXPECT_EQ(at_offset(body, pt::spin + 4), 0.0f);
    EXPECT_EQ(game::float_bits(at_offset(body, pt::spin + 8)), game::float_bits(spin_z));
    EXPECT_EQ(field(body, pt::rebound), 0.35f);
}

TEST_F(BreakPieces, FixedBursts) {
    // Eight words holding 1 to 8. The small burst reads the lower four and the break burst the
    // upper four, so a constant taken from the other group shows at once.
    plant_floats(0x800A4950, 0x800A496C);
    struct Case {
        recomp_func_t* routine;
        vaddr sprites, sizes;
        uint32_t entries;
        // The words 0x40A00000, 0x40C00000 and 0x40E00000 are the floats 5, 6 and 7, the
        // coordinates at point.
        std::vector<uint32_t> words;  // the descriptor from its count
    } cases[] = {
        {game::break_point_burst, 0x800A4268, 0x800A4270, 2,
         {7, 7, 0x40A00000, 0x40C00000, 0x40E00000, 0x000000FF, 0xFFCE001B, 0x40800000, 0x40800000,
          game::float_bits(6), game::float_bits(7), 0x00190028, game::float_bits(5), game::float_bits(5),
          game::float_bits(8)}},
        {game::small_piece_burst, 0x800A4260, 0x800A4264, 1,
         {8, 4, 0x40A00000, 0x40C00000, 0x40E00000, 0x000000FF, 0xFFC90020, 0x41200000, 0x41100000,
          game::float_bits(2), game::float_bits(3), 0x00280014, game::float_bits(1), game::float_bits(1),
          game::float_bits(4)}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        call(c.routine, point, 21u, 1u);
        EXPECT_EQ(ranges, c.words);
        const auto burst = neighbours.calls_to(game::fn::particle_burst_from_ranges);
        ASSERT_EQ(burst.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{burst[0].address("ids"), burst[0].address("scales"), burst[0].u32("n")}),
                  (std::vector<uint32_t>{c.sprites, c.sizes, c.entries}));
        EXPECT_EQ((std::vector<uint32_t>{game::float_bits(burst[0].f32("start_offset")), burst[0].u32("switch_100000"), burst[0].u32("tag"),
                                         burst[0].u32("group")}), (std::vector<uint32_t>{0, 1, 21, 1}));
    }
    // Class 4's generator is this burst alone.
    neighbours.clear_calls();
    call(game::break_pieces_burst_only, character, point, contact, 21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::particle_burst_from_ranges), 1u);
    // The spawns were not cleared in this test, so the empty list covers the two bursts above as
    // well.
    EXPECT_TRUE(spawns.empty());
}

} // namespace
